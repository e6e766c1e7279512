// The representation-analysis input (.smb): keywords, symmetry, k-vector,
// atoms and irreps given in the file.
#include <sstream>

#include "tests/fuzz/fuzz_input.h"
#include "tools/representations/kirenza.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream console;
  TELK_Representations::Run run;
  run.code = "fz";
  run.input_file = "fz.smb";
  run.lines = fuzz_input::lines(data, size);
  run.console = &console;
  TELK_Representations::Read_Input_File(run);
  return 0;
}
