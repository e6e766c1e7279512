// Independent reference for the irreps of G_k: splits the regular projective
// representation of the little group with an exact factor system.
#pragma once

#include <array>
#include <string>

#include "tools/representations/kirenza.h"

namespace TELK_Representations {
bool Reference_Little_Group_Irreps(const Space_Group_Type& SpG, const Vec3& k, Irreps_Record& rec,
                                   std::string& message);

namespace reference_detail {
// k in double precision, each component that is a fraction of denominator up
// to 48 (within 1e-5 per unit of the denominator) taken exactly.
std::array<double, 3> exact_k(const Vec3& k);
}  // namespace reference_detail
}
