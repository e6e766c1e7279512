// cardomex's data-file readers by format number on any text: the first byte
// chooses the format (formats 0 to 22, the multi-counter, multi-analyser,
// counter and scan files 51 to 58 and the multi-column file), the second
// the file's extension, the rest is the file.
#include <array>
#include <cstdint>
#include <string>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "tests/fuzz/cardomex_state.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::array<int, 32> formats = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                  16, 17, 18, 19, 20, 21, 22, 51, 52, 53, 54, 55, 56, 57, 58, -2};
  static const std::array<const char*, 8> extensions = {".dat", ".dql", "", ".chi", ".xrdml", ".uxd", ".txt", ".raw"};
  if (size < 2) return 0;
  cardomex::Cardomex c = fuzz_cardomex::fresh();
  const int format = formats[data[0] % formats.size()];
  c.current_file = fuzz_input::write_scratch(data + 2, size - 2, std::string("data") + extensions[data[1] % extensions.size()]);
  c.current_format = format;
  if (format == -2)
    cardomex::lecture_fichier_xyy(c);
  else if (cardomex::format_readable(format))
    cardomex::lecture_fichier(c);
  fuzz_cardomex::check_patterns(c);
  return 0;
}
