// Steps of the magnetic-structure report, reachable for tests.
#pragma once

#include <array>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

// A copy of an atom in a field: its local susceptibility tensor rotated by
// the operator, R Chi R^T, and the induced moment, that tensor times H.
struct Induced_Site {
  std::array<std::array<float, 3>, 3> Chi{};
  TELK_Crystallographic_Symmetry::Vec3 M{};
};
// chi: Chi11, Chi22, Chi33, Chi12, Chi13, Chi23.
Induced_Site induced_site(const std::array<float, 6>& chi, const TELK_Crystallographic_Symmetry::IMat3& R,
                          const TELK_Crystallographic_Symmetry::Vec3& H);

}  // namespace TELK_Magnetic_Symmetry::detail
