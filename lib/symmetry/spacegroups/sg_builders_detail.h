// Integer operators of the group builders: rotation and translation in
// twelfths of a cell edge, and the lattice they are reduced by.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/math3d/math_3d.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry::sgb {

struct Seitz12 {
  IMat3 r{};
  IVec3 t{};  // twelfths, reduced into 0-11
  bool operator==(const Seitz12&) const = default;
};

inline int mod12(int x) {
  int m = x % 12;
  return m < 0 ? m + 12 : m;
}

inline IMat3 identity_rot() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
inline IMat3 minus_identity_rot() { return {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}; }
inline bool is_zero_rot(const IMat3& r) { return r == IMat3{}; }
// a == b entry by entry, inline (the closures compare rotations for every
// product).
inline bool same_rot(const IMat3& a, const IMat3& b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d |= (a[i][0] ^ b[i][0]) | (a[i][1] ^ b[i][1]) | (a[i][2] ^ b[i][2]);
  return d == 0;
}

// A hash of a rotation's entries, to find rotations in a list before the
// entries are compared.
inline std::uint64_t rot_hash(const IMat3& r) {
  std::uint64_t h = 0;
  for (const auto& row : r)
    for (int e : row) h = h * 1000003u + static_cast<std::uint32_t>(e);
  return h;
}

using TELK_Math_3D::mat_mul;
using TELK_Math_3D::mat_vec;
// The closures call these for every pair of operators: inline.
inline IVec3 reduce12(const IVec3& t) { return {mod12(t[0]), mod12(t[1]), mod12(t[2])}; }
// a after b, translation reduced into 0-11.
inline Seitz12 product(const Seitz12& a, const Seitz12& b) {
  Seitz12 c;
  c.r = mat_mul(a.r, b.r);
  const IVec3 t = mat_vec(a.r, b.t);
  for (int i = 0; i < 3; ++i) c.t[i] = mod12(t[i] + a.t[i]);
  return c;
}
// Nearest whole number, halves away from zero, as std::lround: x - trunc(x)
// is exact in float, so the fraction decides without a library call.
inline int round_half_away(float x) {
  if (!(std::fabs(x) < 1.0e9f)) return static_cast<int>(std::lround(x));
  const int i = static_cast<int>(x);
  const float f = x - static_cast<float>(i);
  return f >= 0.5f ? i + 1 : (f <= -0.5f ? i - 1 : i);
}
// Nearest twelfths of a real translation (halves away from zero), not reduced.
inline IVec3 twelfths(const Vec3& t) {
  return {round_half_away(12.0f * t[0]), round_half_away(12.0f * t[1]), round_half_away(12.0f * t[2])};
}
Vec3 to_real(const IVec3& t);

// The lattice translations in twelfths (null vector first), reduced into 0-11.
struct Lattice12 {
  std::vector<IVec3> vec{IVec3{0, 0, 0}};
  bool contains(const IVec3& t) const {
    const IVec3 r = reduce12(t);
    for (const IVec3& v : vec)
      if (v[0] == r[0] && v[1] == r[1] && v[2] == r[2]) return true;
    return false;
  }
  // Same rotation and translations differing by a lattice vector.
  bool same(const Seitz12& a, const Seitz12& b) const { return same_rot(a.r, b.r) && contains(reduce12(sub(a.t, b.t))); }
  static IVec3 sub(const IVec3& a, const IVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
};

// Conventional lattice of code 1-7 ("PABCIRF" order of the lattice codes).
Lattice12 conventional_lattice(int code);

// Lowering of a translation (0-11) by a centring vector of the lattice code:
// the representative the builders keep.  Code 8 keeps the smallest image.
IVec3 lower_by_centring(const IVec3& t, int code, const Lattice12& lat);

// Whether a group built from a Hermann-Mauguin symbol outside the settings
// table holds what the symbol names: the order of its point group, the
// inversion at the origin of a centrosymmetric symbol and, for the
// triclinic, monoclinic and orthorhombic families, the axis and plane of
// every direction.  Symbols of the other families are not checked here and
// give false.  `base` is upper case with single blanks, without suffix.
// The symbol's elements fix the group only up to where its planes lie,
// which the orthorhombic symbols leave open: `orthorhombic` tells them.
bool hm_elements_present(const std::string& base, const Space_Group_Type& sg, bool& orthorhombic);

// A Hermann-Mauguin spelling that the settings table does not list: the
// row of the table with its group, or (row 0) the Hall symbol of a setting
// outside the table.  Upper case.
struct Hm_Alias {
  std::string_view hm;
  std::string_view hall;
  int number;
  int row;
};
extern const std::array<Hm_Alias, 19> Hm_Aliases;

}  // namespace TELK_Crystallographic_Symmetry::sgb
