// Steps of the closure of generators into a group, reachable by tests.
#pragma once

#include "lib/symmetry/spacegroups/sg_builders_detail.h"

namespace TELK_Crystallographic_Symmetry::detail {

// Whether a power of a generator, translation t in twelfths reduced into
// 0-11, is a centring vector of the lattice of code 2-8 (A, B, C, I, R, F,
// and for 8 any vector but the null one of the given lattice): such powers
// are left to the closure of the pairs.
bool centring_power(const IVec3& t, int code, const sgb::Lattice12& lattice);

}  // namespace TELK_Crystallographic_Symmetry::detail
