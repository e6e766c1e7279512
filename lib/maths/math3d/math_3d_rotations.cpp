// Active right-handed rotations about the axes, angles in degrees.
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Math_3D {

using TELK_Math_General::Cosd_sp;
using TELK_Math_General::Sind_sp;

std::array<float, 3> Rotate_OX(const std::array<float, 3>& v, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

std::array<float, 3> Rotate_OY(const std::array<float, 3>& v, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

std::array<float, 3> Rotate_OZ(const std::array<float, 3>& v, float angle) {
  const float c = Cosd_sp(angle), s = Sind_sp(angle);
  return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

}  // namespace TELK_Math_3D
