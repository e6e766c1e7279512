// Independent reference for the irreps of G_k: splits the regular projective
// representation of the little group with an exact factor system.
#pragma once

#include <string>

#include "tools/representations/kirenza.h"

namespace TELK_Representations {
bool Reference_Little_Group_Irreps(const Space_Group_Type& SpG, const Vec3& k, Irreps_Record& rec,
                                   std::string& message);
}
