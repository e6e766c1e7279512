// Steps of the moment constraints of a site, reachable for tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

// Identity plus the moment matrices of the stabilizer members after the
// first (sp: operator numbers from 1; numbers out of range are passed over).
TELK_Crystallographic_Symmetry::IMat3 summed_moment_matrix(const Magnetic_Space_Group_Type& Spg,
                                                          const std::vector<int>& sp);

// Labels ("a", "-a", " 2b", "0") and multipliers of the components that
// the rows of S allow; the parameter numbers and the moment follow them.
struct Moment_Relations {
  std::array<std::string, 3> lab{"a", "b", "c"};
  std::array<float, 3> d{1.0f, 1.0f, 1.0f};
};
Moment_Relations relate_components(const TELK_Crystallographic_Symmetry::IMat3& S, std::array<int, 3>& par,
                                   TELK_Crystallographic_Symmetry::Vec3& moment);

}  // namespace TELK_Magnetic_Symmetry::detail
