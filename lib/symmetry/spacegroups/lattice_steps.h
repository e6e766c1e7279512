// Steps of the closure and classification of centring vectors, reachable
// by tests.
#pragma once

#include <span>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry::detail {

// The lattice letter of a closed set of non-null centring vectors: "P"
// for none, "A", "B", "C", "I", "R", "F" for the conventional sets (any
// order, within the centring tolerance), "Z" for any other.
std::string centring_letter(std::span<const Vec3> v);

}  // namespace TELK_Crystallographic_Symmetry::detail
