// cardomex's counter-file readers (formats 54 and 55) on any text, after the
// comment lines as the dispatcher passes them: an input beginning with "5"
// is read as a format-55 scan file from its second byte on, any other as a
// format-54 counter file.
#include <cstdlib>

#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "tests/fuzz/cardomex_state.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cardomex::Cardomex c = fuzz_cardomex::fresh();
  c.nb_patterns = c.nb_selected_patterns = 1;
  const bool scan = size > 0 && data[0] == '5';
  const auto lines = scan ? fuzz_input::lines(data + 1, size - 1) : fuzz_input::lines(data, size);
  const std::size_t first = cardomex::lecture_lignes_commentaires(c, lines);
  if (first < lines.size()) {
    if (scan)
      cardomex::read_format55_data(c, lines, first);
    else
      cardomex::data_format54(c, lines, first);
  }
  const cardomex::Pattern& p = c.pat[0];
  if (c.data_read_ok && (p.nombre_de_points > c.max_points || p.X.size() != static_cast<std::size_t>(p.nombre_de_points) ||
                         p.sigY.size() != p.Y.size()))
    std::abort();
  return 0;
}
