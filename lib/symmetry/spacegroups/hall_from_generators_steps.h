// Steps of the Hall symbol worked out from generators, reachable by tests.
#pragma once

#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry::detail {

// The translation part of a rotation of order k about axis ('x', 'y', 'z',
// '\'', '"', '*') with translation t: the screw digit along a principal
// three- or six-fold axis, then the letters of what is left once reduced
// by the centring of the lattice letter.
std::string rotation_translation(int k, char axis, const Vec3& t, char lattice);

}  // namespace TELK_Crystallographic_Symmetry::detail
