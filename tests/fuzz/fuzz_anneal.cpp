// The annealing program's input (.tkr): structure, cost terms, restraints,
// codes, driver keywords and the annealing conditions, up to the
// observations it names.
#include <sstream>

#include "lib/maths/messages/console_messages.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/quistrel/quistrel.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::write_scratch(data, size, "fz.tkr");
  std::ostringstream out;
  std::istringstream in;
  TELK_Messages::Console::Set_Console(&out, &in);
  TELK_Quistrel::Quistrel_Run r;
  r.Code = "fz";
  r.Code_Given = true;
  TELK_Quistrel::Prepare_Run(r);
  TELK_Messages::Console::Set_Console(nullptr, nullptr);
  return 0;
}
