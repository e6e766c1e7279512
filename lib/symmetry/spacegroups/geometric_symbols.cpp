// Geometric symbols of operators (kind, sense, intrinsic translation and
// location of the symmetry element) and representatives of the components
// of a Hermann-Mauguin symbol.
#include <cmath>

#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sym_detail.h"

namespace TELK_Crystallographic_Symmetry {

namespace {

// Derives an operator's geometric symbol from its rotation matrix and translation, and finds
// operators matching the components of a Hermann-Mauguin symbol. Symmetry_Symbol_Str picks a
// branch by the signed rotation order, splits off any glide or screw translation, solves for the
// points left fixed and has Get_String_Resolv write them as coordinates. Get_Gener_from_HMS runs
// each listed operator through that same path and compares only the leading word of the result, so
// a change in how symbols begin also changes which generators are found.
constexpr float kTol = 2.0e-4f;

// Coordinate i of the element is ts[i] + x[i] times the variable numbered ix[i] (1 for x, 2 for y,
// 3 for z); ix 0 marks a constant. With ts {0, 1/4, 0}, x {1, 0, 0} and ix {1, 0, 0} this is the
// line x,1/4,0.
struct Triple {
  Vec3 ts{};
  Vec3 x{};
  IVec3 ix{};
};

std::string fraction(float v) {
  std::string f;
  TELK_String_Utilities::Get_Fraction_2Dig(v, f);
  return text::strip(f);
}

std::string resolv(const Triple& t) {
  std::string s;
  Get_String_Resolv(t.ts, t.x, t.ix, s);
  return s;
}

std::string resolv_point(const Vec3& p) { return resolv(Triple{p, Vec3{}, IVec3{}}); }

// Solution set of (W - I) X = -t.
Triple fixed_points(const IMat3& w, const Vec3& t) {
  // A fixed point satisfies W X + t = X. Callers first take out any glide or screw part, since
  // with it no point stays fixed and the system has no solution.
  IMat3 a = w;
  for (int i = 0; i < 3; ++i) a[i][i] -= 1;
  const Vec3 b{-t[0], -t[1], -t[2]};
  Triple r;
  TELK_Math_3D::Resolv_Sist_3x3(a, b, r.ts, r.x, r.ix);
  return r;
}

Vec3 apply(const IMat3& w, const Vec3& v) {
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(w[i][0]) * v[0] + static_cast<float>(w[i][1]) * v[1] + static_cast<float>(w[i][2]) * v[2];
  return r;
}

IMat3 mul(const IMat3& a, const IMat3& b) {
  IMat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

bool near0(const Vec3& v) { return std::fabs(v[0]) <= kTol && std::fabs(v[1]) <= kTol && std::fabs(v[2]) <= kTol; }

// Sense of rotation about the axis of the triple: the sign of
// det(p2 - p1, q - p1, W q + t - p1) for a point q off the axis.
bool positive_turn(const Triple& axis, const IMat3& w, const Vec3& t) {
  // p1 and p2 are the points of the axis for the free variable at 0 and at 1. These starting
  // values stand in for a variable whose own coordinate comes later in the loop.
  Vec3 p1{0.0f, 0.0f, 0.0f}, p2{1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    if (axis.ix[i] == 0) {
      p1[i] = p2[i] = axis.ts[i];
    } else {
      const int j = std::clamp(axis.ix[i], 1, 3) - 1;
      p1[i] = axis.ts[i] + axis.x[i] * p1[j];
      p2[i] = axis.ts[i] + axis.x[i] * p2[j];
    }
  }
  int k = -1;
  for (int i = 0; i < 3 && k < 0; ++i)
    if (p2[i] > 0.0f) k = i;
  Vec3 q{};
  if (k == 0) {
    q[1] = 0.7f * p2[1];
    q[2] = 0.5f * p2[2];
    // Makes the component product of q and p2 zero; the division is allowed because k was chosen
    // with p2[k] positive.
    q[0] = -(q[1] * p2[1] + q[2] * p2[2]) / p2[0];
  } else if (k == 1) {
    q[0] = 0.5f * p2[0];
    q[2] = 0.7f * p2[2];
    q[1] = -(q[0] * p2[0] + q[2] * p2[2]) / p2[1];
  } else if (k == 2) {
    q[0] = 0.5f * p2[0];
    q[1] = 0.7f * p2[1];
    q[2] = -(q[0] * p2[0] + q[1] * p2[1]) / p2[2];
  } else {
    // no positive component: step from p1 along the cell edge least
    // aligned with the axis, which cannot lie on the axis
    const Vec3 d{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    int j = 0;
    for (int i = 1; i < 3; ++i)
      if (std::fabs(d[i]) < std::fabs(d[j])) j = i;
    q = p1;
    q[j] += 1.0f;
  }
  // Moves q away from p1 where they agree. For the axis 0,0,z the steps above give q = p1 = (0, 0,
  // 0), which becomes (0.5, 1, 1.5); a quarter turn x,y to -y,x sends it to (-1, 0.5, 1.5) and the
  // determinant is 1.25, a positive turn.
  if (k >= 0) {
    const Vec3 c{0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i)
      if (std::fabs(q[i] - p1[i]) <= kTol) q[i] = q[i] * q[i] + c[i];
  }
  const Vec3 wq = apply(w, q);
  std::array<std::array<float, 3>, 3> m{};
  for (int i = 0; i < 3; ++i) {
    m[0][i] = p2[i] - p1[i];
    m[1][i] = q[i] - p1[i];
    m[2][i] = wq[i] + t[i] - p1[i];
  }
  return TELK_Math_3D::Determ_A_R(m) > 0.0f;
}

char glide_letter(const Vec3& u) {
  auto is = [&](float a, float b, float c) {
    return std::fabs(u[0] - a) <= kTol && std::fabs(u[1] - b) <= kTol && std::fabs(u[2] - c) <= kTol;
  };
  // Stays 'g' unless a later test replaces it.
  char l = 'g';
  if (is(0.5f, 0, 0)) l = 'a';
  if (is(0, 0.5f, 0)) l = 'b';
  if (is(0, 0, 0.5f)) l = 'c';
  if (is(0.5f, 0.5f, 0) || is(0, 0.5f, 0.5f) || is(0.5f, 0, 0.5f) || is(0.5f, 0.5f, 0.5f) ||
      is(-0.5f, 0.5f, 0.5f) || is(0.5f, -0.5f, 0.5f) || is(0.5f, 0.5f, -0.5f))
    l = 'n';
  Vec3 r{};
  for (int i = 0; i < 3; ++i) {
    // Brings each component into the range above -1/2 up to 1/2, so that 3/4 becomes -1/4 and
    // passes as a quarter. The added 10 keeps moderately negative values positive before
    // truncation.
    r[i] = (u[i] + 10.0f) - std::trunc(u[i] + 10.0f);
    if (r[i] > 0.5f) r[i] -= 1.0f;
  }
  auto eq = [&](int i, float v) { return std::fabs(r[i] - v) <= kTol; };
  auto q = [&](int i) { return std::fabs(std::fabs(r[i]) - 0.25f) <= kTol; };
  const float f = 0.25f;
  if ((eq(0, f) && q(1) && eq(2, 0)) || (eq(1, f) && q(2) && eq(0, 0)) || (eq(2, f) && q(0) && eq(1, 0)) ||
      (eq(0, f) && q(2) && eq(1, f)) || (eq(1, f) && q(0) && eq(2, f)) || (eq(0, f) && q(1) && eq(2, f)) ||
      (eq(0, -f) && q(2) && eq(1, f)) || (eq(1, -f) && q(0) && eq(2, f)) || (eq(2, -f) && q(1) && eq(0, f)))
    l = 'd';
  return l;
}

}  // namespace

void Get_String_Resolv(const Vec3& t, const Vec3& x, const IVec3& ix, std::string& symb) {
  // A multiplier of one half is avoided by doubling all three, which only rescales the free
  // variable: multipliers 1/2, 1, 0 become 1, 2, 0 and describe the same line. The constants must
  // not be doubled.
  Vec3 xx = x;
  for (int i = 0; i < 3; ++i) {
    if (fraction(x[i]).find("1/2") != std::string::npos) {
      for (int k = 0; k < 3; ++k) xx[k] = 2.0f * x[k];
      break;
    }
  }
  static const char kLetter[3] = {'x', 'y', 'z'};
  std::string s;
  for (int j = 0; j < 3; ++j) {
    if (std::fabs(xx[j]) <= kTol) {
      std::string f = fraction(t[j]);
      if (!f.empty() && f[0] == '+') f.erase(0, 1);
      s += f;
    } else {
      std::string f = fraction(xx[j]);
      // A unit multiplier is written as its sign alone: "+1" becomes nothing and "-1" becomes "-",
      // giving x or -x.
      if (std::fabs(std::fabs(xx[j]) - 1.0f) <= kTol) {
        if (f.compare(0, 2, "+1") == 0) f.erase(0, 2);
        if (f.compare(0, 2, "-1") == 0) f.erase(1, 1);
      } else if (!f.empty() && f[0] == '+') {
        f.erase(0, 1);
      }
      s += f;
      if (ix[j] >= 1 && ix[j] <= 3) s += kLetter[ix[j] - 1];
      if (t[j] != 0.0f) {
        const std::string c = fraction(t[j]);
        // a constant that rounds to zero is not written
        if (c != "0" && c != "+0" && c != "-0") s += c;
      }
    }
    if (j < 2) s += ",";
  }
  symb.clear();
  for (char c : s)
    if (c != ' ') symb += c;
}

void Symmetry_Symbol_Str(const IMat3& rot, const Vec3& tr, std::string& symb) {
  symb.clear();
  const int n = Axes_Rotation(rot);
  const Vec3 t = tr;
  Init_Err_Symm();
  switch (n) {
    case 1:
      // The limit on the sum is three times kTol, one share for each component.
      if (std::fabs(t[0]) + std::fabs(t[1]) + std::fabs(t[2]) <= 0.0006f)
        symb = "1";
      else
        symb = "t (" + resolv_point(t) + ")";
      return;
    case -1:
      // The inversion sends X to t - X, so its centre is at t/2: a translation of 1/2 along x puts
      // it at x = 1/4.
      symb = "-1 " + resolv_point({t[0] / 2.0f, t[1] / 2.0f, t[2] / 2.0f});
      return;
    case -2: {
      // A reflection applied twice leaves the pure translation Wt + t, twice the glide vector. For
      // x,-y,z+1/2 this is (0, 0, 1), so the glide is (0, 0, 1/2) and the letter 'c'. Zero means a
      // mirror, whose whole translation only shifts the plane.
      const Vec3 wt = apply(rot, t);
      const Vec3 g{wt[0] + t[0], wt[1] + t[1], wt[2] + t[2]};
      if (near0(g)) {
        symb = "m " + resolv(fixed_points(rot, t));
        return;
      }
      const Vec3 u{g[0] / 2.0f, g[1] / 2.0f, g[2] / 2.0f};
      const Vec3 tp{t[0] - u[0], t[1] - u[1], t[2] - u[2]};
      const std::string loc = resolv(fixed_points(rot, tp));
      const char l = glide_letter(u);
      // The letters a, b and c already fix the glide vector; n, d and g do not, so it is written
      // out.
      if (l == 'n' || l == 'd' || l == 'g')
        symb = std::string(1, l) + " (" + resolv_point(u) + ") " + loc;
      else
        symb = std::string(1, l) + " " + loc;
      return;
    }
    case 2:
    case 3:
    case 4:
    case 6: {
      // Sums t, Wt and so on up to the power n - 1, the translation of the operator applied n
      // times. Divided by n, it is the screw part: a four-fold about z with t = (0, 0, 1/4) sums
      // to (0, 0, 1) and gives back 1/4.
      Vec3 g = t, p = t;
      for (int k = 1; k < n; ++k) {
        p = apply(rot, p);
        for (int i = 0; i < 3; ++i) g[i] += p[i];
      }
      const bool screw = !near0(g);
      Vec3 u{}, tp = t;
      if (screw) {
        for (int i = 0; i < 3; ++i) {
          u[i] = g[i] / static_cast<float>(n);
          tp[i] = t[i] - u[i];
        }
      }
      const Triple axis = fixed_points(rot, tp);
      symb = std::to_string(n);
      // A half turn has no sense: the image of q lies in the plane of q and the axis, and the
      // determinant vanishes.
      if (n != 2) symb += positive_turn(axis, rot, t) ? '+' : '-';
      symb += ' ';
      if (screw) symb += "(" + resolv_point(u) + ") ";
      symb += resolv(axis);
      return;
    }
    case -3:
    case -4:
    case -6: {
      // These operators fix a single point, so no translation is split off. The axis comes from
      // the square, a proper rotation with translation Wt + t that also fixes the centre.
      const Triple centre = fixed_points(rot, t);
      const IMat3 w2 = mul(rot, rot);
      const Vec3 wt = apply(rot, t);
      const Triple axis = fixed_points(w2, {wt[0] + t[0], wt[1] + t[1], wt[2] + t[2]});
      symb = std::to_string(n);
      // The signs are swapped because the inversion in the operator reverses the determinant; the
      // sense written is that of the rotation part.
      symb += positive_turn(axis, rot, t) ? '-' : '+';
      symb += " " + resolv(axis) + "; " + resolv(centre);
      return;
    }
    default:
      // For an order outside the cases symb stays empty, as cleared on entry.
      return;
  }
}

void Symmetry_Symbol_Op(const Sym_Oper_Type& op, std::string& symb) { Symmetry_Symbol_Str(op.Rot, op.Tr, symb); }

void Symmetry_Symbol_Xyz(const std::string& info, std::string& symb) {
  Sym_Oper_Type op;
  Read_Xsym(info, 1, op.Rot, op.Tr);
  Symmetry_Symbol_Str(op.Rot, op.Tr, symb);
}

// ptr receives 1-based positions in SymopSymb, 0 for a component without a match. ngen counts the
// components kept, even those not found or beyond the size of the spans.
void Get_Gener_from_HMS(const Space_Group_Type& spacegroup, std::span<std::string> gen, std::span<int> ptr,
                        int& ngen) {
  for (int& p : ptr) p = 0;
  ngen = 0;
  // Skips the lattice letter in front.
  std::string hm = spacegroup.HM_Symbol.size() > 1 ? spacegroup.HM_Symbol.substr(1, 19) : std::string();
  hm = text::strip(hm);
  const std::size_t colon = hm.find(':');
  if (colon != std::string::npos) hm = detail::rtrim(hm.substr(0, colon));

  std::vector<std::string> comp;
  auto split_slash = [&](const std::string& w) {
    const std::size_t sl = w.find('/');
    if (sl == std::string::npos) {
      comp.push_back(w.substr(0, 6));
    } else {
      comp.push_back(w.substr(0, std::min<std::size_t>(sl, 6)));
      comp.push_back(text::strip(w.substr(sl + 1)).substr(0, 6));
    }
  };
  auto first_word = [](std::string& rest) {
    rest = text::strip(rest);
    const std::size_t b = rest.find(' ');
    std::string w = rest.substr(0, b);
    rest = b == std::string::npos ? std::string() : rest.substr(b);
    return w;
  };
  std::string rest = hm;
  if (!text::strip(rest).empty()) split_slash(first_word(rest));
  if (!text::strip(rest).empty()) split_slash(first_word(rest));
  // The third piece takes all that is left, blanks included, instead of one word.
  if (!text::strip(rest).empty()) split_slash(text::strip(rest));

  std::vector<std::string> kept;
  // Drops the placeholders: "1 21/c 1" splits into 1, 21, c, 1 and keeps 21 and c. "-1" stays, as
  // it starts with the minus sign.
  for (const std::string& c : comp)
    if (!c.empty() && c[0] != '1') kept.push_back(c);
  // Parallel to kOrder, entry by entry. Screw axes are reduced to their order because the symbols
  // compared below begin with "2" or "4+" and show the screw part only in brackets.
  static const char* kScrew[] = {"21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"};
  static const char kOrder[] = "23344466666";
  for (std::string& c : kept)
    for (int s = 0; s < 11; ++s)
      if (c == kScrew[s]) c = std::string(1, kOrder[s]);
  ngen = static_cast<int>(kept.size());
  if (ngen == 0) return;

  std::vector<bool> found(kept.size(), false);
  std::vector<int> pos(kept.size(), 0);
  const int nops = std::min<int>(spacegroup.General_Multip, static_cast<int>(spacegroup.SymopSymb.size()));
  int nfound = 0;
  for (int i = 2; i <= nops && nfound < ngen; ++i) {
    Sym_Oper_Type op;
    Read_Xsym(spacegroup.SymopSymb[static_cast<std::size_t>(i - 1)], 1, op.Rot, op.Tr);
    std::string sym;
    Symmetry_Symbol_Str(op.Rot, op.Tr, sym);
    // Only the part before the first blank is compared; digits in the location, as in 1/4, would
    // otherwise match a component.
    const std::string word = sym.substr(0, std::min<std::size_t>(sym.find(' '), 6));
    for (std::size_t j = 0; j < kept.size(); ++j) {
      if (found[j]) continue;
      // A substring test, so "3" accepts "3+" and "-3+" alike, and the first such operator in the
      // list wins.
      if (word.find(text::strip(kept[j])) != std::string::npos) {
        found[j] = true;
        pos[j] = i;
        ++nfound;
        // One operator serves one component, so the components 2, 2, 2 are given three different
        // operators.
        break;
      }
    }
  }
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (j < ptr.size()) ptr[j] = pos[j];
    if (j < gen.size())
      gen[j] = pos[j] > 0 ? spacegroup.SymopSymb[static_cast<std::size_t>(pos[j] - 1)] : std::string();
  }
}

}  // namespace TELK_Crystallographic_Symmetry
