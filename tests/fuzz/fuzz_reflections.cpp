// cardomex's reflection-file reader on any text.
#include <cstdlib>

#include "plot-classic/readers/reflection_files.h"
#include "tests/fuzz/cardomex_state.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cardomex::Cardomex c = fuzz_cardomex::fresh();
  c.current_file = fuzz_input::write_scratch(data, size, "reflections.txt");
  cardomex::read_reflections_file(c);
  // a position and a label a reflection, no more than the room for them
  if (c.reflection_file_x.size() != c.reflection_file_labels.size() ||
      c.reflection_file_x.size() > static_cast<std::size_t>(std::min(c.max_points, c.max_refl)) ||
      (c.reflections_file_read && !c.data_read_ok))
    std::abort();
  return 0;
}
