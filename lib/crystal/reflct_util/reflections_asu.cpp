// Asymmetric unit of reciprocal space by Laue class.
#include <algorithm>
#include <array>
#include <cctype>

#include "lib/crystal/reflct_util/reflections_detail.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Reflections_Utilities {

namespace detail {

// Decides whether a reflection h k l lies in the asymmetric unit of reciprocal space, and finds an
// equivalent that does. The Asu_Hkl functions choose a Rule from the space group number, an axis
// letter or a Laue class text and pass it to apply, which first settles on h or -h and then tests
// inequalities on the indices. A reflection that fails comes back as (0,0,0), which callers must
// read as a rejection. Get_Hequiv_Asu sends the image of h under one operator after another
// through Asu_Hkl until one is accepted.
char setting_axis(const std::string& setting, bool adjust) {
  char c0 = setting.size() > 0 ? setting[0] : ' ';
  char c1 = setting.size() > 1 ? setting[1] : ' ';
  if (adjust && c0 == ' ') {
    c0 = c1;
    c1 = ' ';
  }
  return c0 == '-' ? c1 : c0;
}

}  // namespace detail

namespace {

// Doubles as the rejection mark, so an input of (0,0,0) cannot be told from a rejected reflection.
constexpr IVec3 Zero{0, 0, 0};

// Of h and -h the one whose first non-zero index, in the order i, j, k, is positive.
IVec3 representative(const IVec3& h, int i, int j, int k) {
  // The order decides which index settles the sign: (1,-2,0) is kept in the order 0, 1, 2 but
  // becomes (-1,2,0) in the order 2, 1, 0.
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

namespace {

enum class Rule { None, Tric, MonoB, MonoC, MonoA, Ortho, Tetra4m, Tetra4mmm, Tri3, Tri3m, Tri31m, Hex6m, Hex6mmm, Cub3, Cub3m };

// The order given to representative and the test that follows belong together. The monoclinic
// tests leave out signs the order has already settled, so changing one without the other moves the
// boundary of the unit.
IVec3 apply(Rule rule, const IVec3& h) {
  switch (rule) {
    case Rule::Tric:
      return representative(h, 2, 0, 1);
    case Rule::MonoB: {
      const IVec3 r = representative(h, 2, 1, 0);
      // With l != 0 the representative has l > 0, so only k is tested: (1,-2,3) is rejected and
      // its mirror image (1,2,3) is accepted.
      return accept(r, (r[2] == 0 && r[0] >= 0) || (r[2] != 0 && r[1] >= 0));
    }
    case Rule::MonoC: {
      const IVec3 r = representative(h, 2, 1, 0);
      return accept(r, (r[1] == 0 && r[0] >= 0) || (r[1] > 0 && r[2] >= 0));
    }
    case Rule::MonoA: {
      const IVec3 r = representative(h, 0, 2, 1);
      return accept(r, (r[2] == 0 && r[1] >= 0) || (r[2] != 0 && r[0] >= 0 && r[2] >= 0));
    }
    default:
      break;
  }
  const IVec3 r = representative(h, 0, 1, 2);
  const int a = r[0], b = r[1], c = r[2];
  switch (rule) {
    case Rule::Ortho:
      return accept(r, a >= 0 && b >= 0 && c >= 0);
    case Rule::Tetra4m:
    case Rule::Hex6m:
      // The edges k = 0 and h = 0 are equivalent, so only one is kept: (2,0,1) is rejected and
      // (0,2,1) accepted.
      return accept(r, (a == 0 && b >= 0 && c >= 0) || (a >= 1 && b >= 1 && c >= 0));
    case Rule::Tetra4mmm:
    case Rule::Hex6mmm:
      return accept(r, a >= b && b >= 0 && c >= 0);
    case Rule::Tri3:
      // Of the threefold images (1,0,2), (0,-1,2) and (-1,1,2) only the first passes; the other
      // two turn into (0,1,-2) and (1,-1,-2), where l is negative.
      return accept(r, (c >= 1 && (a + b >= 1 || (a == 0 && b == 0))) || (c == 0 && a >= 1 && b >= 0));
    case Rule::Tri3m:
      return accept(r, b >= 0 && (a >= b || c >= 1));
    case Rule::Tri31m:
      return accept(r, (a >= b && b >= 1) || (b == 0 && c >= 0));
    case Rule::Cub3:
      // Picks one of three cyclic permutations: (3,2,1) passes, while (2,1,3) and (1,3,2) fail on
      // l <= h. The b == c branch admits (2,1,1) and (1,1,1), which the strict comparisons would
      // drop.
      return accept(r, c >= 0 && c <= a && (b == c || (c < a && c < b)));
    case Rule::Cub3m:
      return accept(r, a >= b && b >= c && c >= 0);
    default:
      // Rule::None ends here, so an unrecognised class rejects all reflections.
      return Zero;
  }
}

Rule rule_of(const std::string& t, Rule r1, const char* n1, Rule r2, const char* n2, Rule r3 = Rule::None,
             const char* n3 = nullptr) {
  if (t == n1) return r1;
  if (t == n2) return r2;
  // The null test must come first, because comparing a std::string with a null pointer is
  // undefined.
  if (n3 && t == n3) return r3;
  return Rule::None;
}

Rule rule_by_number(const Space_Group_Type& sg) {
  // Callers pass only 1 to 230. Each test relies on the ones above it having returned, so the
  // order of the limits matters.
  const int n = sg.Spg_Num;
  if (n <= 2) return Rule::Tric;
  if (n <= 15) {
    switch (detail::setting_axis(sg.Setting_Choice, true)) {
      case 'c': return Rule::MonoC;
      case 'a': return Rule::MonoA;
      default: return Rule::MonoB;
    }
  }
  if (n <= 74) return Rule::Ortho;
  if (n <= 88) return Rule::Tetra4m;
  if (n <= 142) return Rule::Tetra4mmm;
  if (n <= 148) return Rule::Tri3;
  if (n <= 167) {
    switch (n) {
      case 149: case 151: case 153: case 157: case 159: case 162: case 163:
        return Rule::Tri31m;
      default:
        return Rule::Tri3m;
    }
  }
  if (n <= 176) return Rule::Hex6m;
  if (n <= 194) return Rule::Hex6mmm;
  if (n <= 206) return Rule::Cub3;
  return Rule::Cub3m;
}

Rule rule_by_laue(const std::string& text) {
  const std::string laue = detail::rtrim(text);
  static const std::array<std::pair<const char*, Rule>, 11> table = {{{"-1", Rule::Tric},
                                                                      {"2/m", Rule::MonoB},
                                                                      {"mmm", Rule::Ortho},
                                                                      {"4/m", Rule::Tetra4m},
                                                                      {"4/mmm", Rule::Tetra4mmm},
                                                                      {"-3", Rule::Tri3},
                                                                      {"-3m", Rule::Tri3m},
                                                                      {"6/m", Rule::Hex6m},
                                                                      {"6/mmm", Rule::Hex6mmm},
                                                                      {"m-3", Rule::Cub3},
                                                                      {"m-3m", Rule::Cub3m}}};
  for (const auto& [name, rule] : table)
    if (laue == name) return rule;
  return Rule::None;
}

}  // namespace

IVec3 Asu_Hkl_Triclinic(const IVec3& h) { return apply(Rule::Tric, h); }

IVec3 Asu_Hkl_Monoclinic(const IVec3& h, const std::optional<std::string>& Axis) {
  char ax = 'b';
  if (Axis) {
    // A missing or blank axis means b; a letter other than a, b or c gives (0,0,0).
    const std::string t = class_text(*Axis, Axis->size());
    if (!t.empty()) ax = t[0];
  }
  switch (ax) {
    case 'b': return apply(Rule::MonoB, h);
    case 'c': return apply(Rule::MonoC, h);
    case 'a': return apply(Rule::MonoA, h);
    default: return Zero;
  }
}

IVec3 Asu_Hkl_Orthorhombic(const IVec3& h) { return apply(Rule::Ortho, h); }

IVec3 Asu_Hkl_Tetragonal(const IVec3& h, const std::string& Laue) {
  return apply(rule_of(class_text(Laue, 5), Rule::Tetra4m, "4/m", Rule::Tetra4mmm, "4/mmm"), h);
}

IVec3 Asu_Hkl_Hexagonal(const IVec3& h, const std::string& Laue) {
  return apply(rule_of(class_text(Laue, 5), Rule::Hex6m, "6/m", Rule::Hex6mmm, "6/mmm"), h);
}

IVec3 Asu_Hkl_Trigonal(const IVec3& h, const std::string& Laue) {
  return apply(rule_of(class_text(Laue, 4), Rule::Tri3, "-3", Rule::Tri3m, "-3m", Rule::Tri31m, "-31m"), h);
}

IVec3 Asu_Hkl_Cubic(const IVec3& h, const std::string& Laue) {
  return apply(rule_of(class_text(Laue, 4), Rule::Cub3, "m-3", Rule::Cub3m, "m-3m"), h);
}

IVec3 Asu_Hkl(const IVec3& h, const Space_Group_Type& Spacegroup) {
  const int n = Spacegroup.Spg_Num;
  if (n >= 1 && n <= 230) return apply(rule_by_number(Spacegroup), h);
  if (n == 231) return Zero;
  return apply(rule_by_laue(Spacegroup.Laue_Class), h);
}

// The -3m rule takes two members of some sets of equivalents outside
// l >= 0, such as (0,4,1) and (4,0,-1); of those the equivalent search keeps
// the one with h >= k and, on h = k, l >= 0, so that every set has one
// member in the asymmetric unit.
IVec3 Get_Hequiv_Asu(const IVec3& h, const Space_Group_Type& Spacegroup) {
  const int num = Spacegroup.Spg_Num;
  // Repeats the choice made inside Asu_Hkl, because the loop needs to know whether the -3m
  // tie-break applies. The two must change together.
  const Rule rule = num >= 1 && num <= 230 ? rule_by_number(Spacegroup)
                    : num == 231           ? Rule::None
                                           : rule_by_laue(Spacegroup.Laue_Class);
  IVec3 k = h;
  const int n = detail::op_count(Spacegroup, Spacegroup.Num_Ops);
  for (int i = 0; i < n; ++i) {
    k = Hr_I(h, Spacegroup.SymOp[i]);
    const IVec3 r = Asu_Hkl(k, Spacegroup);
    if (r == Zero) continue;
    // Of (0,4,1) and (4,0,-1) the first is skipped because 0 < 4; of (2,2,-1) and (2,2,1) the
    // first is skipped for its negative l.
    if (rule == Rule::Tri3m && (r[0] < r[1] || (r[0] == r[1] && r[2] < 0))) continue;
    return r;
  }
  // Reached when no image was accepted: k is the image under the last operator, or h itself if
  // there were none.
  return k;
}

}  // namespace TELK_Reflections_Utilities
