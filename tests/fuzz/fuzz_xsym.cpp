// The operator-text reader and its writer on every line of the input.
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cs = TELK_Crystallographic_Symmetry;
  for (const auto& l : fuzz_input::lines(data, size)) {
    cs::IMat3 r{};
    cs::Vec3 t{};
    cs::Init_Err_Symm();
    cs::Read_Xsym(l, 1, r, t);
    if (cs::Symm_Error_Flag) continue;
    std::string s;
    cs::Get_SymSymbI(r, t, s);
  }
  return 0;
}
