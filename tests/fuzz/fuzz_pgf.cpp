// cardomex's graphics-file reader on any text: an input beginning with "T"
// is read as a PRF template from its second byte on, any other as a
// graphics file (.pgf).
#include "plot-classic/writers/plot_file.h"
#include "tests/fuzz/cardomex_state.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cardomex::Cardomex c = fuzz_cardomex::fresh();
  if (size > 0 && data[0] == 'T') {
    c.prf_template_file = fuzz_input::write_scratch(data + 1, size - 1, "look.TPL");
    cardomex::lecture_fichier_pgf(c, "TPL");
  } else {
    c.current_file = fuzz_input::write_scratch(data, size, "plot.pgf");
    cardomex::lecture_fichier_pgf(c);
  }
  fuzz_cardomex::check_patterns(c);
  return 0;
}
