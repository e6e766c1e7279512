// Space groups from a Hermann-Mauguin or Hall symbol, and from generator lists.
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cs = TELK_Crystallographic_Symmetry;
  // Inputs over 4096 bytes are passed over, which bounds the cost of one run.
  if (size > 4096) return 0;
  const auto lines = fuzz_input::lines(data, size);
  if (lines.empty()) return 0;
  cs::Space_Group_Type g;
  cs::Init_Err_Symm();
  cs::Set_SpaceGroup(lines[0], g);
  cs::Init_Err_Symm();
  // The same symbol goes into the already filled g, so building over an earlier result is
  // exercised too.
  cs::Set_SpaceGroup(lines[0], g, nullptr, std::nullopt, std::nullopt, true);
  if (lines.size() > 1) {
    std::vector<std::string> gens(lines.begin() + 1, lines.end());
    if (gens.size() > 24) gens.resize(24);
    cs::Init_Err_Symm();
    cs::Set_SpaceGroup("  ", g, gens, static_cast<int>(gens.size()), "GEN");
  }
  return 0;
}
