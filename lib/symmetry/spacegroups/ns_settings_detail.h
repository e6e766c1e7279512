// Small real 3x3 helpers shared by the changes of setting of the space-group module.
#pragma once

#include <string>
#include <vector>

#include "lib/maths/math3d/math_3d.h"
#include "lib/symmetry/spacegroups/sg_settings_detail.h"

namespace TELK_Crystallographic_Symmetry::detail {

using TELK_Math_3D::transpose;
inline RMat3 matmul(const RMat3& a, const RMat3& b) { return TELK_Math_3D::mat_mul(a, b); }
inline Vec3 matvec(const RMat3& a, const Vec3& v) { return TELK_Math_3D::mat_vec(a, v); }
RMat3 to_real(const IMat3& r);
// "IT"/"it": the columns of the matrix are the new basis vectors.
bool is_it(const std::string& matkind);
// The setting matrix P (new basis vectors as columns).
RMat3 setting_matrix(const RMat3& mat, const std::string& matkind);
// P^-1 (t + R o - o), reduced into [0,1).
Vec3 new_translation(const RMat3& pinv, const RMat3& r, const Vec3& t, const Vec3& orig);
// Candidate centring vectors of the new cell: the old centring vectors and
// the old basis vectors in the new basis, then (ndet > 1) lattice points of
// the larger cell until ndet - 1 more are found.
void centring_search(const RMat3& pinv, const Space_Group_Type& spg, int ndet, std::vector<Vec3>& list);

}  // namespace TELK_Crystallographic_Symmetry::detail
