// cardomex's own readers on any text, in a run without a screen (their
// messages go nowhere): an input beginning with "J" is read as a Jana
// profile file from its second byte on, one beginning with "I" as a profile
// file of the main program (its IGOR, G(r) and single-crystal forms), "M" as
// an intrinsic-profile file, "C" as a plot file, "T" as a PRF template,
// "W" as a Williamson-Hall file turned to its size-strain form and "R" as a
// reflection file; any other as a graphics file.
#include <cstdlib>
#include <iostream>

#include "plot-classic/readers/readers.h"
#include "plot-classic/readers/reflection_files.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/rietveld_options.h"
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
  if (size > 0 && (data[0] == 'J' || data[0] == 'I')) {
    c.current_file = fuzz_input::write_scratch(data + 1, size - 1, "plot.prf");
    c.current_format = data[0] == 'J' ? 102 : 101;
    cardomex::lecture_rietveld_file(c);
  } else if (size > 0 && data[0] == 'M') {
    c.current_file = fuzz_input::write_scratch(data + 1, size - 1, "plot.ipc");
    c.current_format = 204;
    cardomex::lecture_fichier(c);
  } else if (size > 0 && data[0] == 'T') {
    c.prf_template_file = fuzz_input::write_scratch(data + 1, size - 1, "look.TPL");
    cardomex::lecture_fichier_pgf(c, "TPL");
  } else if (size > 0 && data[0] == 'W') {
    c.current_file = fuzz_input::write_scratch(data + 1, size - 1, "plot.whp");
    c.current_format = 202;
    cardomex::lecture_fichier(c);
    std::string why;
    if (c.data_read_ok) cardomex::change_from_whp_to_ass(c, why);
  } else if (size > 0 && data[0] == 'C') {
    c.cdmx_file_name = fuzz_input::write_scratch(data + 1, size - 1, "plot.cdmx");
    std::vector<cardomex::Cdmx_File> files;
    std::string context;
    cardomex::lecture_fichier_cdmx(c, files, context);
  } else if (size > 0 && data[0] == 'R') {
    c.current_file = fuzz_input::write_scratch(data + 1, size - 1, "reflections.txt");
    cardomex::read_reflections_file(c);
  } else {
    c.current_file = fuzz_input::write_scratch(data, size, "plot.pgf");
    cardomex::lecture_fichier_pgf(c);
  }
  return 0;
}
