// The plot graphics file reader of cardomex on any text, in a run without a
// screen: its messages go nowhere.
#include <cstdlib>
#include <iostream>

#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/plot_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::cerr.rdbuf(nullptr);
    return true;
  }();
  (void)quiet;
  static cardomex::Cardomex fresh = [] {
    cardomex::Cardomex c;
    c.command_file_mode = true;
    c.max_points = 2000;
    cardomex::allocate_arrays(c);
    cardomex::init_param(c);
    cardomex::definition_couleurs(c);
    return c;
  }();
  cardomex::Cardomex c = fresh;
  c.current_file = fuzz_input::write_scratch(data, size, "plot.pgf");
  cardomex::lecture_fichier_pgf(c);
  return 0;
}
