// Groups and cells for the reflection tests.
#pragma once

#include <optional>
#include <string>

#include "lib/crystal/reflct_util/reflections_utilities.h"

namespace refl_test {

namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;

// Errors are not returned from here; a test that depends on the symbol checks Symm_Error_Flag
// itself.
inline CS::Space_Group_Type group(const std::string& symbol, const std::optional<std::string>& mode = std::nullopt) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(symbol, sg, nullptr, std::nullopt, mode);
  return sg;
}

// Angles are in degrees and default to 90, so cell(4, 4, 4) is a cubic cell.
inline CM::Cell_Type cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90) {
  CM::Cell_Type cl;
  CM::Set_Crystal_Cell({a, b, c}, {al, be, ga}, cl);
  return cl;
}

}  // namespace refl_test
