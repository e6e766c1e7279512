// Steps of the magnetic kernels that tests reach on their own.
#pragma once

#include <vector>

#include "main/kernels/magnetic_kernels.h"

namespace Structure_Kernels::detail {

// One operator {R|t} of a Shubnikov group acting on a reflection h: hg = h R,
// ht = h.t and the moment matrix M (times the domain's rotation for a
// domain that is not a twin) on the unit axis vectors of lengths l.
struct Crystal_Magnetic_Op {
  Run_Model::Vec3 hg{};
  float ht = 0.0f;
  Run_Model::RMat3 M{};
};
void Crystal_Magnetic_Operators(const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type& G, const Run_Model::Vec3& h,
                                const Domain_Op* dom, const Run_Model::Vec3& l, std::vector<Crystal_Magnetic_Op>& ops);

}  // namespace Structure_Kernels::detail
