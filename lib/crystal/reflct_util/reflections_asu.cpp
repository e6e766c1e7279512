// Asymmetric unit of reciprocal space by Laue class.
#include <algorithm>
#include <cctype>

#include "lib/crystal/reflct_util/reflections_detail.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Reflections_Utilities {

namespace detail {

std::string rtrim(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

char setting_axis(const std::string& setting, bool adjust) {
  std::string two = setting.substr(0, std::min<std::size_t>(2, setting.size()));
  while (two.size() < 2) two += ' ';
  if (adjust) {
    const auto b = two.find_first_not_of(' ');
    two = b == std::string::npos ? std::string("  ") : two.substr(b);
    while (two.size() < 2) two += ' ';
  }
  return two[0] == '-' ? two[1] : two[0];
}

}  // namespace detail

namespace {

constexpr IVec3 Zero{0, 0, 0};

// Of h and -h the one whose first non-zero index, in the order i, j, k, is positive.
IVec3 representative(const IVec3& h, int i, int j, int k) {
  for (int idx : {i, j, k}) {
    if (h[idx] > 0) return h;
    if (h[idx] < 0) return {-h[0], -h[1], -h[2]};
  }
  return h;
}

// Left-adjusted, lower case, cut to n characters, trailing blanks dropped.
std::string class_text(const std::string& text, std::size_t n) {
  const auto b = text.find_first_not_of(' ');
  std::string t = b == std::string::npos ? std::string() : text.substr(b);
  t = TELK_String_Utilities::L_Case(t.substr(0, std::min(n, t.size())));
  return detail::rtrim(t);
}

IVec3 accept(const IVec3& r, bool ok) { return ok ? r : Zero; }

}  // namespace

IVec3 Asu_Hkl_Triclinic(const IVec3& h) { return representative(h, 2, 0, 1); }

IVec3 Asu_Hkl_Monoclinic(const IVec3& h, const std::optional<std::string>& Axis) {
  char ax = 'b';
  if (Axis) {
    const std::string t = class_text(*Axis, Axis->size());
    if (!t.empty()) ax = t[0];
  }
  switch (ax) {
    case 'b': {
      const IVec3 r = representative(h, 2, 1, 0);
      return accept(r, (r[2] == 0 && r[0] >= 0) || (r[2] != 0 && r[1] >= 0));
    }
    case 'c': {
      const IVec3 r = representative(h, 2, 1, 0);
      return accept(r, (r[1] == 0 && r[0] >= 0) || (r[1] > 0 && r[2] >= 0));
    }
    case 'a': {
      const IVec3 r = representative(h, 0, 2, 1);
      return accept(r, (r[2] == 0 && r[1] >= 0) || (r[2] != 0 && r[0] >= 0 && r[2] >= 0));
    }
    default:
      return Zero;
  }
}

IVec3 Asu_Hkl_Orthorhombic(const IVec3& h) {
  const IVec3 r = representative(h, 0, 1, 2);
  return accept(r, r[0] >= 0 && r[1] >= 0 && r[2] >= 0);
}

namespace {

IVec3 rule_4m_6m(const IVec3& h) {
  const IVec3 r = representative(h, 0, 1, 2);
  const int a = r[0], b = r[1], c = r[2];
  return accept(r, (a == 0 && b >= 0 && c >= 0) || (a >= 1 && b >= 1 && c >= 0));
}

IVec3 rule_4mmm_6mmm(const IVec3& h) {
  const IVec3 r = representative(h, 0, 1, 2);
  return accept(r, r[0] >= r[1] && r[1] >= 0 && r[2] >= 0);
}

}  // namespace

IVec3 Asu_Hkl_Tetragonal(const IVec3& h, const std::string& Laue) {
  const std::string t = class_text(Laue, 5);
  if (t == "4/m") return rule_4m_6m(h);
  if (t == "4/mmm") return rule_4mmm_6mmm(h);
  return Zero;
}

IVec3 Asu_Hkl_Hexagonal(const IVec3& h, const std::string& Laue) {
  const std::string t = class_text(Laue, 5);
  if (t == "6/m") return rule_4m_6m(h);
  if (t == "6/mmm") return rule_4mmm_6mmm(h);
  return Zero;
}

IVec3 Asu_Hkl_Trigonal(const IVec3& h, const std::string& Laue) {
  const std::string t = class_text(Laue, 4);
  const IVec3 r = representative(h, 0, 1, 2);
  const int a = r[0], b = r[1], c = r[2];
  if (t == "-3") return accept(r, (c >= 1 && (a + b >= 1 || (a == 0 && b == 0))) || (c == 0 && a >= 1 && b >= 0));
  if (t == "-3m") return accept(r, b >= 0 && (a >= b || c >= 1));
  if (t == "-31m") return accept(r, (a >= b && b >= 1) || (b == 0 && c >= 0));
  return Zero;
}

IVec3 Asu_Hkl_Cubic(const IVec3& h, const std::string& Laue) {
  const std::string t = class_text(Laue, 4);
  const IVec3 r = representative(h, 0, 1, 2);
  const int a = r[0], b = r[1], c = r[2];
  if (t == "m-3") return accept(r, c >= 0 && c <= a && (b == c || (c < a && c < b)));
  if (t == "m-3m") return accept(r, a >= b && b >= c && c >= 0);
  return Zero;
}

IVec3 Asu_Hkl(const IVec3& h, const Space_Group_Type& Spacegroup) {
  const int n = Spacegroup.Spg_Num;
  if (n >= 1 && n <= 230) {
    if (n <= 2) return Asu_Hkl_Triclinic(h);
    if (n <= 15) {
      const char ax = detail::setting_axis(Spacegroup.Setting_Choice, true);
      const char use = (ax == 'b' || ax == 'c' || ax == 'a') ? ax : 'b';
      return Asu_Hkl_Monoclinic(h, std::string(1, use));
    }
    if (n <= 74) return Asu_Hkl_Orthorhombic(h);
    if (n <= 88) return Asu_Hkl_Tetragonal(h, "4/m");
    if (n <= 142) return Asu_Hkl_Tetragonal(h, "4/mmm");
    if (n <= 148) return Asu_Hkl_Trigonal(h, "-3");
    if (n <= 167) {
      switch (n) {
        case 149: case 151: case 153: case 157: case 159: case 162: case 163:
          return Asu_Hkl_Trigonal(h, "-31m");
        default:
          return Asu_Hkl_Trigonal(h, "-3m");
      }
    }
    if (n <= 176) return Asu_Hkl_Hexagonal(h, "6/m");
    if (n <= 194) return Asu_Hkl_Hexagonal(h, "6/mmm");
    if (n <= 206) return Asu_Hkl_Cubic(h, "m-3");
    return Asu_Hkl_Cubic(h, "m-3m");
  }
  if (n == 231) return Zero;
  const std::string laue = detail::rtrim(Spacegroup.Laue_Class);
  if (laue == "-1") return Asu_Hkl_Triclinic(h);
  if (laue == "2/m") return Asu_Hkl_Monoclinic(h, std::string("b"));
  if (laue == "mmm") return Asu_Hkl_Orthorhombic(h);
  if (laue == "4/m" || laue == "4/mmm") return Asu_Hkl_Tetragonal(h, laue);
  if (laue == "-3" || laue == "-3m") return Asu_Hkl_Trigonal(h, laue);
  if (laue == "6/m" || laue == "6/mmm") return Asu_Hkl_Hexagonal(h, laue);
  if (laue == "m-3" || laue == "m-3m") return Asu_Hkl_Cubic(h, laue);
  return Zero;
}

IVec3 Get_Hequiv_Asu(const IVec3& h, const Space_Group_Type& Spacegroup) {
  IVec3 k = h;
  const int n = detail::op_count(Spacegroup, Spacegroup.Num_Ops);
  for (int i = 0; i < n; ++i) {
    k = Hr_I(h, Spacegroup.SymOp[i]);
    const IVec3 r = Asu_Hkl(k, Spacegroup);
    if (r != Zero) return r;
  }
  return k;
}

}  // namespace TELK_Reflections_Utilities
