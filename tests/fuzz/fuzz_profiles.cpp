// cardomex's profile readers on any text, chosen by the first byte, the rest
// being the file: "I" a profile file of the main program (its IGOR, G(r) and
// single-crystal forms), "F" the fit-profile file, "J" a Jana, "E" a Rietan,
// "D" a DEBVIN, "X" an XND plot file and "P" a powder-profile CIF; "S" a
// micro-structure file, "M" an intrinsic-profile file, "W" a Williamson-Hall
// file turned to its size-strain form, "A" a saved size-strain plot; any
// other a plot file (.cdmx).
#include <string>
#include <vector>

#include "plot-classic/shell/rietveld_options.h"
#include "plot-classic/writers/plot_file.h"
#include "tests/fuzz/cardomex_state.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  cardomex::Cardomex c = fuzz_cardomex::fresh();
  const std::uint8_t* text = data + 1;
  const std::size_t n = size - 1;
  switch (data[0]) {
    case 'I':
    case 'F':
    case 'J':
    case 'E':
    case 'D':
    case 'X':
    case 'P': {
      static const std::string letters = "FIJEDPX";
      c.current_format = 100 + static_cast<int>(letters.find(static_cast<char>(data[0])));
      c.current_file = fuzz_input::write_scratch(text, n, data[0] == 'P' ? "plot.cif" : "plot.prf");
      cardomex::lecture_rietveld_file(c);
      break;
    }
    case 'S':
    case 'M':
    case 'A':
      c.current_format = data[0] == 'S' ? 201 : data[0] == 'M' ? 204 : 203;
      c.current_file = fuzz_input::write_scratch(text, n, data[0] == 'S' ? "plot.mic" : "plot.ipc");
      cardomex::lecture_fichier(c);
      break;
    case 'W': {
      c.current_file = fuzz_input::write_scratch(text, n, "plot.whp");
      c.current_format = 202;
      cardomex::lecture_fichier(c);
      std::string why;
      if (c.data_read_ok) cardomex::change_from_whp_to_ass(c, why);
      break;
    }
    default: {
      c.cdmx_file_name = fuzz_input::write_scratch(text, n, "plot.cdmx");
      std::vector<cardomex::Cdmx_File> files;
      std::string context;
      cardomex::lecture_fichier_cdmx(c, files, context);
      break;
    }
  }
  fuzz_cardomex::check_patterns(c);
  return 0;
}
