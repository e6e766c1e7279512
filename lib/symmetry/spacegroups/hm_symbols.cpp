// Hermann-Mauguin symbols: the syntax check of the direction table and the
// operators of a group built from the characters of its symbol.
#include <cmath>
#include <string>
#include <string_view>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/symmetry/spacegroups/sg_builders_detail.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

constexpr std::string_view kAxisDigits = "123456";
constexpr std::string_view kPlanes = "ABCDMN";
// The blank belongs to the set because unused cells of the direction table hold blanks. A zero
// byte is not in it, so a table that was not filled with blanks first fails the check.
constexpr std::string_view kAllowed = "123456ABCDMNP/- ";

bool in(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

std::string without_trailing_blanks(const std::string& s) { return detail::rtrim(s); }

}  // namespace

// Trailing blanks are dropped and leading ones are not: "2 " is an axis, while " 2" and "21" are
// two characters long and are not.
bool Is_Axis(const std::string& c) {
  std::string s = without_trailing_blanks(c);
  return s.size() == 1 && in(kAxisDigits, s[0]);
}

bool Is_Plane(const std::string& c) {
  std::string s = without_trailing_blanks(c);
  return s.size() == 1 && in(kPlanes, s[0]);
}

bool Is_Xyz(const std::string& c) {
  std::string s = without_trailing_blanks(c);
  return s.size() == 1 && in("xXyYzZ", s[0]);
}

bool Is_Digit(const std::string& c) {
  // An empty string has to be refused here, since find reports an empty pattern as present at
  // position 0. Nothing is trimmed, so "3 " is no digit, unlike in the tests above.
  if (c.empty() || c[0] == ' ') return false;
  return std::string_view("0123456789").find(c) != std::string_view::npos;
}

// Runs passes over the table (characters, repeats and neighbours, planes, screw axes) and stops at
// the first violation. There is no return value: Get_SO_from_HMS reads the outcome from
// Symm_Error_Flag, which is why the error state is reset first.
void Check_Symbol_HM(const HM_Direction_Table& d) {
  Init_Err_Symm();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      char c = d[i][j];
      if (!in(kAllowed, c)) {
        detail::set_error(std::string(" The symbol: ") + c + " is not allowed");
        return;
      }
      // A 5 is refused only as the leading character; further on it can be a screw digit, as in
      // "65".
      if (c == '5' && j == 0) {
        detail::set_error(" The fivefold axis is not allowed");
        return;
      }
    }
  // j ends at 2 because the neighbour d[i][j + 1] is read below.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      char c = d[i][j];
      // Without this skip the padding blanks would count as repeated symbols.
      if (c == ' ') continue;
      for (int k = j + 1; k < 4; ++k)
        if (d[i][k] == c) {
          detail::set_error(std::string(" The symbol: ") + c + " has been repeated within the same symmetry direction");
          return;
        }
      char n = d[i][j + 1];
      // Only direct neighbours clash: "4M" is refused, while in "4/M" the slash stands between the
      // two.
      if (in(kAxisDigits, c) && in(kPlanes, n)) {
        detail::set_error(std::string(" A rotation axis cannot be immediately followed by a plane") + '\r' +
                          " within the same symmetry direction");
        return;
      }
      if (in(kPlanes, c) && in(kAxisDigits, n)) {
        detail::set_error(std::string(" A mirror plane cannot be immediately followed by a rotation axis") + '\r' +
                          " within the same symmetry direction");
        return;
      }
    }
  for (int i = 0; i < 3; ++i) {
    int np = 0;
    for (int j = 0; j < 4; ++j)
      if (in(kPlanes, d[i][j])) ++np;
    // Equal letters were caught as repeats above, so this finds two different planes in one
    // direction, such as "M/C".
    if (np > 1) {
      detail::set_error(" There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (int i = 0; i < 3; ++i) {
    int na = 0;
    for (int j = 0; j < 4; ++j)
      if (in(kAxisDigits, d[i][j])) ++na;
    // A screw digit must be below the order of its axis: "21" and "63" pass, "23" is refused
    // because '2' < '3'. Equal digits have already gone as repeats.
    if (na > 1 && static_cast<unsigned char>(d[i][0]) < static_cast<unsigned char>(d[i][1])) {
      detail::set_error(std::string(" Screw axis: ") + d[i][0] + " " + d[i][1] + " not allowed");
      return;
    }
  }
}

namespace {

enum class Family { Triclinic, Monoclinic, Orthorhombic, Tetragonal, TrigHex, Cubic };

// Working state of one construction.
struct HM_Work {
  HM_Direction_Table d{};
  // -1 until the lattice letter is read, 0 right after it, then the number of directions begun, up
  // to 3.
  int ndir = -1;
  char lat = 'P';
  // Becomes 0 for a centrosymmetric group. The inversion is then not among the operators in r: the
  // builders store one operator of each pair related by it, and the flag goes to Mod_Trans.
  int acen = 1;
  int nsym = 1;
  // Entry 0 is the identity with a zero translation; the builders fill from entry 1 and rely on
  // it.
  std::array<IMat3, 24> r{};
  std::array<Vec3, 24> t{};
  Vec3 shift{0.25f, 0.25f, 0.25f};
  std::array<int, 3> mflag{};
  // The matrix M and, below it, the translation u that product_step composes with the operators
  // built so far.
  IMat3 m{};  // second generator
  Vec3 u{};
  // Set by a builder that has already reported its error, so that no half-built operators are
  // copied out.
  bool failed = false;
};

int next_axis(int k) { return (k + 1) % 3; }
// Adding 2 instead of subtracting 1 keeps the remainder non-negative: axis 0 gives 2.
int prev_axis(int k) { return (k + 2) % 3; }

IMat3 diag(int p, int q, int r) { return {{{p, 0, 0}, {0, q, 0}, {0, 0, r}}}; }

Vec3 rvec(const IMat3& a, const Vec3& v) {
  Vec3 w{};
  for (int i = 0; i < 3; ++i)
    w[i] = static_cast<float>(a[i][0]) * v[0] + static_cast<float>(a[i][1]) * v[1] + static_cast<float>(a[i][2]) * v[2];
  return w;
}

// Appends (M, u) composed with operators 1..K as operators K+1..2K.
void product_step(HM_Work& w, int K) {
  // K may be at most 12, as the arrays hold 24 operators. Operator 1 is the identity, so entry K
  // becomes (M, u) itself. The translations M t + u are not brought back into the cell here.
  for (int k = 0; k < K; ++k) {
    w.r[K + k] = sgb::mat_mul(w.m, w.r[k]);
    Vec3 mt = rvec(w.m, w.t[k]);
    for (int i = 0; i < 3; ++i) w.t[K + k][i] = mt[i] + w.u[i];
  }
}

// "1" and "-1" both have the identity as their single stored operator; the inversion shows only in
// acen.
void build_triclinic(HM_Work& w) {
  w.nsym = 1;
  if (w.d[0][0] == '-') w.acen = 0;
}

// Stores one operator besides the identity, for the one direction that is not "1". Short symbols
// arrive already expanded by Get_SO_from_HMS, "P 21/C" as "1", "21/C", "1", which makes b the
// unique axis.
void build_monoclinic(HM_Work& w) {
  w.nsym = 2;
  int q = -1;
  for (int i = 0; i < 3; ++i)
    if (w.d[i][0] != '1') q = i;
  // "P 1 1 1" ends here: three directions beginning with 1 are classed as monoclinic, yet none of
  // them names an element.
  if (q < 0) {
    detail::set_error(" The monoclinic symbol has no unique axis");
    w.failed = true;
    return;
  }
  // "2/M" also takes this branch: the twofold rotation is stored and the mirror follows from it
  // with the inversion. For the axis b this is diag(-1, 1, -1).
  if (w.d[q][0] == '2') {
    w.r[1] = diag(-1, -1, -1);
    w.r[1][q][q] = 1;
  } else {
    w.r[1] = diag(1, 1, 1);
    w.r[1][q][q] = -1;
  }
  // Screw and glide parts add up in the same translation. "21/C" along b gives 1/2 on y from the
  // screw and 1/2 on z from the glide, hence -x, y+1/2, -z+1/2.
  Vec3& t = w.t[1];
  for (int i = 0; i < 3; ++i) {
    if (w.d[i][0] == '2' && w.d[i][1] == '1') t[i] = 0.5f;
    for (int j = 0; j < 4; ++j) {
      switch (w.d[i][j]) {
        case 'A': t[0] = 0.5f; break;
        case 'B': t[1] = 0.5f; break;
        case 'C': t[2] = 0.5f; break;
        // A diagonal glide moves by half a cell along both axes lying in the plane, those other
        // than its normal i.
        case 'N':
          t[next_axis(i)] = 0.5f;
          t[prev_axis(i)] = 0.5f;
          break;
        default: break;
      }
    }
  }
}

// Operator k + 1 belongs to direction k. Its translation first gets what the symbol states; the
// second half of the function adds the components that place the elements relative to each other
// so that the operators close into a group.
void build_orthorhombic(HM_Work& w) {
  w.nsym = 4;
  bool any2 = w.d[0][0] == '2' || w.d[1][0] == '2' || w.d[2][0] == '2';
  // The sign chooses between rotations and planes. With a 2 in the symbol, its directions become
  // twofold rotations and the others mirrors. With planes only ("MMM") the sign is reversed and
  // the twofold rotations are stored, the mirrors following from the inversion.
  int sw = any2 ? 1 : -1;
  if (!any2) w.acen = 0;
  bool dglide = false;
  for (int k = 0; k < 3; ++k) {
    int e = w.d[k][0] == '2' ? -1 : 1;
    w.r[k + 1] = diag(sw * e, sw * e, sw * e);
    w.r[k + 1][k][k] = -w.r[k + 1][k][k];
    Vec3& t = w.t[k + 1];
    if (w.d[k][0] == '2' && w.d[k][1] == '1') t[k] = 0.5f;
    for (int j = 0; j < 4; ++j) {
      switch (w.d[k][j]) {
        case 'A': t[0] = 0.5f; break;
        case 'B': t[1] = 0.5f; break;
        case 'C': t[2] = 0.5f; break;
        case 'N': t[next_axis(k)] = t[prev_axis(k)] = 0.5f; break;
        // The quarter along the normal is added only without a centre: a D along a in "F D D 2"
        // gives (1/4, 1/4, 1/4), in "F D D D" it gives (0, 1/4, 1/4).
        case 'D':
          if (w.acen == 1)
            t = {0.25f, 0.25f, 0.25f};
          else
            t[next_axis(k)] = t[prev_axis(k)] = 0.25f;
          dglide = true;
          break;
        default: break;
      }
    }
  }
  // The corrections below reckon in halves and must not touch quarter translations.
  if (dglide) return;
  auto& t = w.t;
  if (w.acen == 1) {
    using TELK_Math_3D::Determ_A_I;
    bool all_rot = Determ_A_I(w.r[1]) == 1 && Determ_A_I(w.r[2]) == 1 && Determ_A_I(w.r[3]) == 1;
    if (all_rot) {
      // Each screw axis contributes 1/2 along itself, so s is 0, 0.5, 1 or 1.5 for none, one, two
      // or three of them. Plain 222 needs nothing more.
      float s = t[1][0] + t[2][1] + t[3][2];
      if (std::fabs(s) < 2e-4f) return;
      for (int k = 0; k < 3; ++k) {
        int n = next_axis(k), p = prev_axis(k);
        // Three screw axes: the half on the following axis makes the translations (1/2, 1/2, 0),
        // (0, 1/2, 1/2) and (1/2, 0, 1/2), the group P 21 21 21.
        if (s > 1.0f) {
          t[k + 1][n] = 0.5f;
        } else if (s > 0.5f) {
          // Two screw axes: k is the plain twofold. For "21 21 2" it is c, and both screw axes end
          // up with (1/2, 1/2, 0).
          if (std::fabs(t[k + 1][k]) < 1e-6f) {
            t[n + 1][p] = 0.5f;
            t[p + 1][n] = 0.5f;
          }
        } else {
          // One screw axis: its half is repeated on the preceding operator. "2 2 21" gives the
          // second operator (0, 0, 1/2).
          if (std::fabs(t[k + 1][k]) >= 2e-4f) t[p + 1][k] = 0.5f;
        }
      }
      return;
    }
    // Two planes and one twofold axis remain; r is the direction of that axis, the operator with
    // determinant 1.
    int r = -1;
    for (int k = 0; k < 3; ++k)
      if (TELK_Math_3D::Determ_A_I(w.r[k + 1]) == 1) r = k;
    auto starts = [&](int dir, char c) { return w.d[dir][0] == c; };
    for (int k = 0; k < 3; ++k) {
      // The three operators multiply to a lattice translation only if their components along k sum
      // to a whole number. A sum of 0 or 1 is left alone, otherwise a half is missing.
      float sg = t[1][k] + t[2][k] + t[3][k];
      if (std::fabs(sg) < 2e-4f || std::fabs(sg - 1.0f) < 2e-4f) continue;
      if ((starts(0, 'M') && starts(1, 'N')) || (starts(1, 'M') && starts(2, 'N')) ||
          (starts(2, 'M') && starts(0, 'N'))) {
        // A mirror followed by N keeps its place and the half goes to one operator. In "P M N 21"
        // the sum on x is 0.5, and the screw axis becomes (1/2, 0, 1/2).
        t[prev_axis(k) + 1][k] = 0.5f;
      } else {
        // Otherwise both planes take the half. "P N A 21" ends with planes (1/2, 1/2, 1/2) and
        // (1/2, 1/2, 0), while the axis keeps (0, 0, 1/2).
        for (int j = 0; j < 3; ++j)
          if (j != r) t[j + 1][k] = 0.5f;
      }
    }
    return;
  }
  // Centrosymmetric: screw components of the twofold axes.
  float a = t[2][0] + t[3][0];
  float b = t[1][1] + t[3][1];
  float c = t[1][2] + t[2][2];
  // The component along its own axis is derived from the other two operators and replaces what
  // stood there, a sum of 1 counting as 0. For "P N M A", a, b and c are all 0.5, which gives
  // (1/2, 1/2, 1/2), (0, 1/2, 0) and (1/2, 0, 1/2).
  t[1][0] = std::fabs(a - 1.0f) <= 2e-4f ? 0.0f : a;
  t[2][1] = std::fabs(b - 1.0f) <= 2e-4f ? 0.0f : b;
  t[3][2] = std::fabs(c - 1.0f) <= 2e-4f ? 0.0f : c;
  if (w.lat == 'P' || w.lat == 'F') return;
  int nm = 0;
  for (int k = 0; k < 3; ++k) {
    w.mflag[k] = 0;
    for (int j = 0; j < 4; ++j)
      if (w.d[k][j] == 'M') w.mflag[k] = 1;
    nm += w.mflag[k];
  }
  Vec3 s = w.shift;
  // For I, A, B and C the origin may have to move to another inversion centre, depending on which
  // directions carry a mirror M.
  if (w.lat == 'I') {
    if (nm != 2) return;
  } else if (w.lat == 'A' || w.lat == 'B' || w.lat == 'C') {
    int k = w.lat - 'A';
    if (nm == 0 || nm == 3 || w.mflag[k] == 1) return;
    // The quarter shift stays in the centred face: lattice C, k = 2, gives (1/4, 1/4, 0). Twice
    // the shift is a centring vector, as it is for I, so the inversion stays at the origin modulo
    // the lattice.
    s[k] = 0.0f;
  } else {
    return;
  }
  for (int j = 0; j < 4; ++j) {
    Vec3 rs = rvec(w.r[j], s);
    for (int i = 0; i < 3; ++i) {
      // Moving the origin by s turns t into t + s - R s. The wrap keeps values between 0 and 1,
      // and exactly 1 is left as it is.
      float v = t[j][i] + s[i] - rs[i];
      if (v > 1.0f) v -= 1.0f;
      if (v < 0.0f) v += 1.0f;
      t[j][i] = v;
    }
  }
}

// Operators 1 to 4 are the powers of the fourfold generator. With three directions a second
// generator doubles them to 8.
void build_tetragonal(HM_Work& w) {
  const auto& d = w.d;
  w.nsym = w.ndir == 3 ? 8 : 4;
  auto& R = w.r;
  auto& T = w.t;
  R[1] = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  // In "4/N" the plane is the third character, in "42/N" the fourth, hence the two flags. s is the
  // screw digit, or a slash or blank when there is none.
  char s = d[0][1];
  bool g3 = d[0][2] == 'N';
  bool g4 = d[0][3] == 'N';
  if (d[0][0] == '-') {
    R[1] = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}}};
    T[1] = {0, 0, 0};
  } else {
    if (s == '1') T[1][2] = 0.25f;
    if (s == '2') T[1][2] = 0.5f;
    if (s == '3') T[1][2] = 0.75f;
    // These halves place the axis relative to the origin: "P 4/N" gets (1/2, 0, 0), "P 42/N" (0,
    // 1/2, 1/2) and "I 41" (0, 1/2, 1/4).
    if (g3 || (g4 && w.ndir == 3)) T[1][0] = 0.5f;
    if ((g4 && w.ndir == 1) || (s == '1' && w.acen == 1 && w.lat == 'I')) T[1][1] = 0.5f;
    // Replaces both in-plane components: (3/4, 1/4, 1/4) for "I 41/A", (1/4, 3/4, 1/4) for symbols
    // with more directions, such as "I 41/A M D".
    if (s == '1' && w.acen == 0 && w.lat == 'I') {
      if (w.ndir == 1) {
        T[1][0] = 0.75f;
        T[1][1] = 0.25f;
      } else {
        T[1][0] = 0.25f;
        T[1][1] = 0.75f;
      }
    } else if (d[1][1] == '1' || (!g4 && d[1][0] == 'N' && d[2][0] == 'M')) {
      T[1][0] = T[1][1] = 0.5f;
    }
  }
  // The square of the generator, written out for either form of R[1]. Its translation is R T + T,
  // the cube's R T[2] + T. These sums are not reduced: a 43 axis gives 0.75, 1.5 and 2.25 on z.
  R[2] = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  Vec3 rt = rvec(R[1], T[1]);
  for (int i = 0; i < 3; ++i) T[2][i] = rt[i] + T[1][i];
  R[3] = sgb::mat_mul(R[1], R[2]);
  rt = rvec(R[1], T[2]);
  for (int i = 0; i < 3; ++i) T[3][i] = rt[i] + T[1][i];
  if (w.ndir != 3) return;
  Vec3& u = w.u;
  auto glide_u = [&](char c) {
    if (c == 'C') u = {0, 0, 0.5f};
    else if (c == 'N') u = {0.5f, 0.5f, 0.5f};
    else if (c == 'B') u = {0.5f, 0.5f, 0};
    else u = {0, 0, 0};
  };
  if (w.acen == 0) {
    w.m = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    glide_u(d[1][0]);
    // Added to the glide rather than assigned, so "P 4/N M M" gets (1/2, 0, 0).
    if (g3 || g4) u[0] += 0.5f;
  } else if (d[1][0] == '2' && d[2][0] == '2') {
    w.m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    u = {0, 0, 0};
    if (d[1][1] == ' ' && w.lat != 'I' && s != ' ') {
      if (s == '1') u[2] = 0.75f;
      if (s == '2') u[2] = 0.5f;
      if (s == '3') u[2] = 0.25f;
    }
  } else if (d[1][0] == '2') {
    // A 2 followed by a plane, as in "-4 2 M": the generator is the twofold along a, and the
    // letter of the plane supplies the height, for D (0, 1/2, 1/4).
    w.m = {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
    u = {0, 0, 0};
    if (d[2][0] == 'C') u[2] = 0.5f;
    if (d[2][0] == 'D') {
      u[2] = 0.25f;
      u[1] = 0.5f;
    }
    if (d[1][1] == '1') u[0] = u[1] = 0.5f;
  } else {
    w.m = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    glide_u(d[1][0]);
  }
  product_step(w, 4);
}

void build_trighex(HM_Work& w) {
  const auto& d = w.d;
  auto& R = w.r;
  auto& T = w.t;
  char f = d[0][0], g = d[0][1];
  // K counts the operators of the principal axis. "-3" contains the inversion, so three are stored
  // and acen is cleared; "-6" does not, so its six are stored in full.
  int K = 0;
  bool sixfold = false;
  if (f == '3') {
    K = 3;
  } else if (f == '-' && g == '3') {
    K = 3;
    w.acen = 0;
  } else if (f == '-' && g == '6') {
    K = 6;
  } else if (f == '6') {
    K = 6;
    sixfold = true;
  } else {
    detail::set_error(" The principal axis of the symbol cannot be read");
    w.failed = true;
    return;
  }
  if (!sixfold) {
    R[1] = {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}};
    if (g == '1') T[1][2] = 1.0f / 3.0f;
    if (g == '2') T[1][2] = 2.0f / 3.0f;
    R[2] = {{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    float t3 = 2.0f * T[1][2];
    // Twice 2/3 exceeds the cell: a 32 axis has 2/3 and then 4/3 - 1 = 1/3.
    if (t3 >= 1.0f) t3 -= 1.0f;
    T[2][2] = t3;
    // "-6" is a threefold axis with a mirror across it: the three rotations are repeated with z
    // reversed. A C in a later direction puts that mirror at z = 1/4, which is the translation
    // 1/2.
    if (g == '6') {
      bool c = d[1][0] == 'C' || d[2][0] == 'C';
      for (int k = 0; k < 3; ++k) {
        R[k + 3] = R[k];
        R[k + 3][2][2] = -R[k + 3][2][2];
        T[k + 3] = {0, 0, c ? 0.5f : 0.0f};
      }
    }
  } else {
    R[1] = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
    static const float screw[5] = {1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
    // The screw part of 6 with digit g is g/6. The range test also passes over the slash of "6/M"
    // and the blank of a plain 6.
    if (g >= '1' && g <= '5') T[1][2] = screw[g - '1'];
    for (int k = 1; k <= 4; ++k) {
      R[k + 1] = sgb::mat_mul(R[1], R[k]);
      Vec3 rt = rvec(R[1], T[k]);
      for (int i = 0; i < 3; ++i) {
        float v = rt[i] + T[1][i];
        // Keeps the powers within one cell, with exactly 1 left alone: a 63 axis runs 0.5, 1, 0.5,
        // 1, 0.5.
        if (v > 1.0f) v -= 1.0f;
        T[k + 1][i] = v;
      }
    }
  }
  if (w.ndir == 1) {
    w.nsym = K;
    return;
  }
  w.nsym = 2 * K;
  Vec3& u = w.u;
  u = {0, 0, 0};
  // A "1" in the second direction means that the element stands in the third, so "3 1 2" and "3 2
  // 1" need different generators.
  if (d[1][0] == '1') {
    if (d[2][0] == '2') {
      w.m = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}};
      // The twofold height is twice the screw part modulo 1: 2/3 for "P 31 1 2" and 1/3 for "P 32
      // 1 2".
      float v = 2.0f * T[1][2];
      u[2] = v - std::floor(v);
    } else {
      w.m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
      if (d[2][0] == 'C') u[2] = 0.5f;
    }
  } else if (d[1][0] == '2') {
    w.m = {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}};
    u[2] = 2.0f * T[1][2];
    // With 31 and 32 the twofold of this direction passes through the origin, so the height just
    // computed applies to the sixfold screws.
    if (f == '3' && (g == '1' || g == '2')) u[2] = 0.0f;
  } else {
    w.m = {{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    if (d[1][0] == 'C') u[2] = 0.5f;
  }
  product_step(w, K);
}

void build_cubic(HM_Work& w) {
  const auto& d = w.d;
  auto& R = w.r;
  auto& T = w.t;
  w.nsym = w.ndir == 3 ? 24 : 12;
  // A plane letter in the first direction, as in "M 3", implies the inversion even though no slash
  // was read.
  if (d[0][0] != '2' && d[0][0] != '4' && d[0][0] != '-') w.acen = 0;
  // Twelve operators come from these twofold rotations along the cell edges and the cyclic
  // permutations of the coordinates; a third direction doubles them.
  R[1] = diag(1, -1, -1);
  R[2] = diag(-1, 1, -1);
  R[3] = diag(-1, -1, 1);
  if (d[0][0] == 'N' || d[0][0] == 'D') {
    float a = d[0][0] == 'N' ? 0.5f : 0.25f;
    T[1] = {0, a, a};
    T[2] = {a, 0, a};
    T[3] = {a, a, 0};
  }
  if ((d[0][0] == 'A' || d[2][0] == 'D' || d[0][1] == '3' || d[0][1] == '1') && w.lat != 'F') {
    T[1][0] = T[1][1] = 0.5f;
    T[2][1] = T[2][2] = 0.5f;
    T[3][2] = T[3][0] = 0.5f;
  }
  // Permuting the rows applies a threefold axis through the origin after operator k, so the
  // translation is permuted in the same way: (1/2, 1/2, 0) becomes (1/2, 0, 1/2).
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) {
      R[k + 4][i] = R[k][(i + 1) % 3];
      T[k + 4][i] = T[k][(i + 1) % 3];
      R[k + 8][i] = R[k][(i + 2) % 3];
      T[k + 8][i] = T[k][(i + 2) % 3];
    }
  }
  if (w.ndir != 3) return;
  w.m = d[2][0] == '2' ? IMat3{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}} : IMat3{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Vec3& u = w.u;
  u = {0, 0, 0};
  if (d[2][0] == 'C') u[2] = 0.5f;
  if (d[2][0] == 'N' || d[0][1] == '2') u = {0.5f, 0.5f, 0.5f};
  if (d[2][0] == 'D' || d[0][1] == '1' || d[0][1] == '3') {
    u = {0.25f, 0.25f, 0.25f};
    if (d[0][1] == '1' && w.lat == 'P') u[0] = 0.75f;
    if (d[0][1] == '1' && w.lat == 'I') u[1] = u[2] = 0.75f;
    if (d[0][1] == '3' && w.lat == 'P') u[1] = u[2] = 0.75f;
  }
  product_step(w, 12);
}

}  // namespace

// Splits the symbol into the lattice letter and up to three directions, derives the crystal
// system, checks the table and lets one builder make the operators. Errors go through the shared
// error state. After an error rot and tr hold the identity followed by zeros, as far as the lists
// reach, and nsym is 1; ncrys, ncent and latsym may not have been set.
void Get_SO_from_HMS(int& ncrys, int& ncent, int& nlat, int& nsym, std::span<IMat3> rot, std::span<Vec3> tr,
                     std::string& latsym, const std::string& symbol) {
  HM_Work w;
  for (auto& d : w.d) d.fill(' ');
  w.r[0] = sgb::identity_rot();
  nsym = 1;
  nlat = 0;
  // Bounded by the list sizes, because lists that are too short are refused only further down.
  for (std::size_t k = 0; k < rot.size() && k < 24; ++k) rot[k] = IMat3{};
  for (std::size_t k = 0; k < tr.size() && k < 24; ++k) tr[k] = Vec3{};
  if (!rot.empty()) rot[0] = w.r[0];
  std::string sym = symbol.substr(0, 20);
  sym.resize(20, ' ');
  TELK_String_Utilities::Ucase(sym);
  Init_Err_Symm();
  if (rot.size() < 24 || tr.size() < 24) {
    detail::set_error(" The operator lists of Get_SO_from_HMS must hold 24 operators");
    return;
  }

  static constexpr std::string_view kLetters = "PABCFIR";
  static constexpr int kCodes[7] = {1, 2, 3, 4, 7, 5, 6};
  bool prev_blank = true;
  int p = 0;
  std::size_t last = sym.find_last_not_of(' ');
  // A blank symbol has no last character: the loop does not run, ndir stays -1 and the error after
  // the loop reports it.
  for (std::size_t i = 0; last != std::string::npos && i <= last; ++i) {
    char c = sym[i];
    if (c == ' ') {
      prev_blank = true;
      p = 0;
      continue;
    }
    if (w.ndir < 0) {
      std::size_t pos = kLetters.find(c);
      if (pos == std::string_view::npos) break;
      w.lat = c;
      nlat = kCodes[pos];
      w.ndir = 0;
      // Makes "P21/C" and "P 21/C" read alike.
      prev_blank = true;  // the first direction starts after the letter
      continue;
    }
    // A fifth character in one direction would be written over the fourth
    // ("P42/mmc" read as one direction): such a symbol is refused.
    if (!prev_blank && p == 4) {
      detail::set_error(" Wrong space-group symbol: " + text::strip(symbol));
      return;
    }
    if (prev_blank && w.ndir < 3) ++w.ndir;
    if (w.ndir == 0) w.ndir = 1;
    ++p;
    w.d[w.ndir - 1][p - 1] = c;
    if (c == '/') w.acen = 0;
    prev_blank = false;
  }
  if (w.ndir < 0) {
    nlat = 0;
    detail::set_error(" Wrong space-group symbol: " + symbol);
    return;
  }

  // A slash stands between an axis and a plane ("21/c", "4/m"), nowhere else.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      if (w.d[i][j] == '/' && (j == 0 || j == 3 || !in(kAxisDigits, w.d[i][j - 1]) || !in(kPlanes, w.d[i][j + 1]))) {
        detail::set_error(" Wrong space-group symbol: " + text::strip(symbol) +
                          " (a slash must stand between an axis and a plane)");
        return;
      }
  Family fam = Family::Triclinic;
  char letter = 'a';
  bool found = false;
  ncrys = 0;
  // The scan goes by character position, and the order of the tests matters. "P 43 3 2" is cubic
  // because the second direction is tested first, and "P 63 M C" stops at the 6 before its screw
  // digit 3 is looked at.
  for (int j = 0; j < 4 && !found; ++j) {
    if (w.d[1][j] == '3') {
      ncrys = 7, fam = Family::Cubic, letter = 'c', found = true;
    } else if (w.d[0][j] == '3') {
      ncrys = 5, fam = Family::TrigHex, letter = 'h', found = true;
    } else if (w.d[0][j] == '6') {
      ncrys = 6, fam = Family::TrigHex, letter = 'h', found = true;
    } else if (w.d[0][j] == '4') {
      ncrys = 4, fam = Family::Tetragonal, letter = 't', found = true;
    }
  }
  if (!found) {
    // Without a 3, 4 or 6, a "1" in the first or second direction separates "P 1 2 1" from the
    // orthorhombic symbols.
    if (w.ndir < 2) {
      if (w.d[0][0] == '1' || w.d[0][0] == '-')
        ncrys = 1, fam = Family::Triclinic, letter = 'a';
      else
        ncrys = 2, fam = Family::Monoclinic, letter = 'm';
    } else if (w.d[0][0] == '1' || w.d[1][0] == '1') {
      ncrys = 2, fam = Family::Monoclinic, letter = 'm';
    } else {
      ncrys = 3, fam = Family::Orthorhombic, letter = 'o';
    }
  }
  latsym = ncrys == 6 ? std::string("hP") : std::string{letter, w.lat};

  if (fam == Family::Monoclinic && w.ndir == 1) {
    // The copy must come before the first direction is blanked.
    w.d[1] = w.d[0];
    w.d[0].fill(' ');
    w.d[2].fill(' ');
    w.d[0][0] = '1';
    w.d[2][0] = '1';
  }

  // Checked after the expansion and before the builders, which take a well-formed table for
  // granted.
  Check_Symbol_HM(w.d);
  if (Symm_Error_Flag) return;

  Latsym(std::string(1, w.lat));

  switch (fam) {
    case Family::Triclinic: build_triclinic(w); break;
    case Family::Monoclinic: build_monoclinic(w); break;
    case Family::Orthorhombic: build_orthorhombic(w); break;
    case Family::Tetragonal: build_tetragonal(w); break;
    case Family::TrigHex: build_trighex(w); break;
    case Family::Cubic: build_cubic(w); break;
  }
  if (w.failed) return;
  for (int k = 0; k < 24; ++k) {
    rot[k] = w.r[k];
    tr[k] = w.t[k];
  }
  nsym = w.nsym;
  Mod_Trans(nsym, w.acen, tr, &ncent);
}

}  // namespace TELK_Crystallographic_Symmetry

namespace TELK_Crystallographic_Symmetry::sgb {

namespace {

// Compares the difference with its nearest whole number, so 0.75 equals -0.25 and 0.9999 equals 0.
bool same_mod1(float a, float b) {
  const float d = a - b;
  return std::fabs(d - std::round(d)) < 1.0e-3f;
}

// Whether the group holds the element one direction of an orthorhombic or
// monoclinic symbol names along axis i: "1", "2", "21", a plane letter, or
// an axis and a plane written "21/c".
bool direction_present(const std::string& d, int i, const Space_Group_Type& sg) {
  if (d == "1") return true;
  std::string axis, plane;
  const std::size_t slash = d.find('/');
  if (slash != std::string::npos) {
    axis = d.substr(0, slash);
    plane = d.substr(slash + 1);
  } else if (!d.empty() && d[0] == '2') {
    axis = d;
  } else {
    plane = d;
  }
  // Guards against a multiplicity larger than the stored operator list.
  const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymOp.size()));
  auto diag = [](int i, int s) {
    IMat3 r{};
    for (int k = 0; k < 3; ++k) r[k][k] = k == i ? s : -s;
    return r;
  };
  if (!axis.empty()) {
    if (axis != "2" && axis != "21") return false;
    const float screw = axis == "21" ? 0.5f : 0.0f;
    const IMat3 w = diag(i, 1);
    bool found = false;
    // Only the component along the axis is compared; the other two depend on where the axis lies,
    // not on its kind.
    for (int k = 0; k < n && !found; ++k)
      found = sg.SymOp[k].Rot == w && same_mod1(sg.SymOp[k].Tr[i], screw);
    if (!found) return false;
  }
  if (!plane.empty()) {
    if (plane.size() != 1) return false;
    // Glide of the plane letter, on the two axes in the plane.
    const int j = (i + 1) % 3, l = (i + 2) % 3;
    std::vector<std::array<float, 2>> glides;
    switch (plane[0]) {
      case 'M': glides = {{0.0f, 0.0f}}; break;
      case 'N': glides = {{0.5f, 0.5f}}; break;
      case 'D': glides = {{0.25f, 0.25f}, {0.25f, -0.25f}}; break;
      case 'A': case 'B': case 'C': {
        const int a = plane[0] - 'A';
        // A glide along the normal of its own plane does not exist, so "B" along b is refused.
        if (a == i) return false;
        // For "C" along b, j is c and l is a, which gives the glide (1/2, 0).
        glides = {{a == j ? 0.5f : 0.0f, a == l ? 0.5f : 0.0f}};
        break;
      }
      default: return false;
    }
    const IMat3 w = diag(i, -1);
    bool found = false;
    for (int k = 0; k < n && !found; ++k) {
      if (sg.SymOp[k].Rot != w) continue;
      // The translation along the normal is left out, as it only tells the height of the plane.
      for (const auto& g : glides)
        if (same_mod1(sg.SymOp[k].Tr[j], g[0]) && same_mod1(sg.SymOp[k].Tr[l], g[1])) found = true;
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

// Tests a symbol against finished operators, cheapest first: the expected number of operators,
// then the inversion, then the element of each direction. The text up to the first blank, the
// lattice letter, is skipped. orthorhombic can be true even when the result is false.
bool hm_elements_present(const std::string& base, const Space_Group_Type& sg, bool& orthorhombic) {
  orthorhombic = false;
  std::vector<std::string> dirs;
  std::size_t i = base.find(' ');
  while (i != std::string::npos && i + 1 < base.size()) {
    const std::size_t e = base.find(' ', i + 1);
    dirs.push_back(base.substr(i + 1, e == std::string::npos ? std::string::npos : e - i - 1));
    i = e;
  }
  for (const std::string& d : dirs)
    if (d.find_first_of("346") != std::string::npos) return false;
  int order = 0;
  if (dirs.size() == 1 && (dirs[0] == "1" || dirs[0] == "-1")) {
    order = dirs[0] == "1" ? 1 : 2;
    // Leaves no direction to test: the count, and for "-1" the inversion, decide.
    dirs.clear();
  } else {
    if (dirs.size() == 1) dirs = {"1", dirs[0], "1"};
    if (dirs.size() != 3) return false;
    int ones = 0, planes = 0;
    bool both = false;
    for (const std::string& d : dirs) {
      if (d == "1") ++ones;
      if (d.find_first_of("ABCDMN") != std::string::npos) ++planes;
      if (d.find('/') != std::string::npos) both = true;
    }
    // Order of the point group: "1 2/M 1" has 4, "2 2 2" and "M M 2" have 4, "M M M" has 8.
    if (ones == 2)
      order = both ? 4 : 2;
    else if (ones == 0)
      order = both || planes == 3 ? 8 : 4, orthorhombic = true;
    else
      return false;
  }
  // Centring multiplies the operators: "C 1 2/M 1" needs 4 * 2 = 8. A lattice count of 0 is taken
  // as 1.
  if (sg.General_Multip != order * std::max(sg.Num_Lat, 1)) return false;
  // A centrosymmetric symbol has its inversion at the origin.
  const bool centric = order == 2 * (dirs.empty() ? 1 : dirs[0] == "1" || dirs[1] == "1" ? 2 : 4);
  // Centric means twice the order of the rotations alone, which is 1, 2 or 4: "M M M" has 8 = 2 *
  // 4, "M M 2" only 4.
  if (centric) {
    bool at_origin = false;
    for (int k = 0; k < sg.General_Multip && k < static_cast<int>(sg.SymOp.size()); ++k)
      if (sg.SymOp[k].Rot == minus_identity_rot() && same_mod1(sg.SymOp[k].Tr[0], 0.0f) &&
          same_mod1(sg.SymOp[k].Tr[1], 0.0f) && same_mod1(sg.SymOp[k].Tr[2], 0.0f))
        at_origin = true;
    if (!at_origin) return false;
  }
  for (std::size_t k = 0; k < dirs.size(); ++k)
    if (!direction_present(dirs[k], static_cast<int>(k), sg)) return false;
  return true;
}

}  // namespace TELK_Crystallographic_Symmetry::sgb
