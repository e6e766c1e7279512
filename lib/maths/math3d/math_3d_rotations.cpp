// Active right-handed rotations about the axes, angles in degrees.
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Math_3D {

using TELK_Math_General::Cosd_sp;
using TELK_Math_General::Sind_sp;

namespace detail {
// Axis values other than 1 and 2 turn about z, because the call operator falls through to that
// case.
axis_rotation axis_rotation_of(int axis, float angle) { return {axis, Cosd_sp(angle), Sind_sp(angle)}; }
}  // namespace detail

std::array<float, 3> Rotate_OX(const std::array<float, 3>& v, float angle) { return detail::axis_rotation_of(1, angle)(v); }
std::array<float, 3> Rotate_OY(const std::array<float, 3>& v, float angle) { return detail::axis_rotation_of(2, angle)(v); }
// Turning (1, 0, 0) by 90 degrees gives (0, 1, 0). The cosine and sine are worked out again on
// each call.
std::array<float, 3> Rotate_OZ(const std::array<float, 3>& v, float angle) { return detail::axis_rotation_of(3, angle)(v); }

}  // namespace TELK_Math_3D
