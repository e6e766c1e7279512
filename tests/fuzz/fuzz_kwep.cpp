// The stacking-fault control file (.kwep): sections, layers, stacking and
// the refinement block.
#include <sstream>

#include "tests/fuzz/fuzz_input.h"
#include "tools/stacking-faults/control/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz_input::write_scratch(data, size, "fz.kwep");
  std::ostringstream out;
  Strafex_Control::Stacking_Model_Type m;
  Strafex_Control::Read_Kwep_File(file, m, out);
  return 0;
}
