// FindFMT on caller lines: the first line holds the field codes, the others
// are data lines.
#include "lib/maths/strings/findfmt.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace su = TELK_String_Utilities;
  std::string fields;
  std::string rest;
  fuzz_input::split_first(data, size, fields, rest);
  const auto lines = fuzz_input::lines(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  su::Init_FindFMT(0);
  for (const auto& l : lines) {
    std::string line = l;
    std::string fmt;
    su::FindFMT(0, line, fields, fmt);
    int ncol = 0;
    su::NumCol_from_NumFmt(fmt, ncol);
  }
  return 0;
}
