// Helpers shared by the source files of the geometry module.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Geometry_Calc::detail {

inline void set_error(const std::string& msg) {
  Err_Geometry = true;
  Err_Geometry_Mess = msg.substr(0, 150);
}

using TELK_Math_3D::mat_vec;
inline float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float norm(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }

// Text cut or blank-padded to w characters.
inline std::string fixed(const std::string& s, std::size_t w) { return text::fit(s, w); }
using text::ltrim;
using text::rtrim;

// Six-character label of the listings: short labels shifted right.
inline std::string label6(const std::string& label) {
  std::string l = fixed(label, 6);
  const std::size_t n = rtrim(l).size();
  if (n == 1) return fixed("  " + l, 6);
  if (n >= 2 && n <= 5) return fixed(" " + l, 6);
  return l;
}

}  // namespace TELK_Geometry_Calc::detail
