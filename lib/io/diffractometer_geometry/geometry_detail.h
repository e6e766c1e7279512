// Internals shared by the sources of TELK_Diffractometer_Geometry.
#pragma once

#include <cmath>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Diffractometer_Geometry::detail {

using TELK_Math_3D::mat_mul;
using TELK_Math_3D::mat_vec;
using TELK_Math_3D::transpose;
using TELK_Math_General::Acosd_sp;
using TELK_Math_General::Asind_sp;
using TELK_Math_General::Atan2d_sp;
using TELK_Math_General::Cosd_sp;
using TELK_Math_General::Sind_sp;

inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline float sign_of(float x) { return x < 0.0f ? -1.0f : 1.0f; }
// x - 360 int((x + 180 s)/360), s the sign of x: the angle brought into [-180, 180].
inline float reduce_turn(float x) {
  const float s = x >= 0.0f ? 1.0f : -1.0f;
  return x - 360.0f * std::trunc((x + 180.0f * s) / 360.0f);
}
// Goniometer matrix Omega X(chi) Phi.
Mat3 goniometer(float omega, float chi, float phi);

}  // namespace TELK_Diffractometer_Geometry::detail
