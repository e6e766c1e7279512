// TELK_Crystal_Metrics: two-fold axes of a lattice, the conventional cell
// built from them, and the crystal family allowed by a metric.
#include <cmath>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Crystal_Metrics {

using TELK_Math_General::Acosd_sp;
using TELK_Math_General::Co_Linear_I;
using TELK_Math_General::Co_Prime;

namespace {

Vec3 lattice_vector(const IVec3& u, const Vec3& a, const Vec3& b, const Vec3& c) {
  Vec3 t{};
  for (int i = 0; i < 3; ++i) t[i] = u[0] * a[i] + u[1] * b[i] + u[2] * c[i];
  return t;
}

float norm(const Vec3& v) { return std::sqrt(detail::dot(v, v)); }

}  // namespace

void Get_TwoFold_Axes(const Cell_Type& Cell, float Tol, Twofold_Axes_Type& TwoFold) {
  TwoFold = Twofold_Axes_Type{};
  Vec3 a{}, b{}, c{};
  for (int i = 0; i < 3; ++i) {
    a[i] = Cell.Cr_Orth_cel[i][0];
    b[i] = Cell.Cr_Orth_cel[i][1];
    c[i] = Cell.Cr_Orth_cel[i][2];
  }
  TwoFold.Cart_A = a;
  TwoFold.Cart_B = b;
  TwoFold.Cart_C = c;
  Vec3 as = TELK_Math_3D::Cross_Product_sp(b, c), bs = TELK_Math_3D::Cross_Product_sp(c, a),
       cs = TELK_Math_3D::Cross_Product_sp(a, b);
  for (int i = 0; i < 3; ++i) {
    as[i] /= Cell.Cell_Vol;
    bs[i] /= Cell.Cell_Vol;
    cs[i] /= Cell.Cell_Vol;
  }
  std::vector<IVec3> trip;  // the triples in enumeration order, co-prime
  for (int u = 2; u >= 0; --u)
    for (int v = 2; v >= -2; --v)
      for (int w = 2; w >= -2; --w) {
        IVec3 t{u, v, w};
        if (Co_Prime(t, 2)) trip.push_back(t);
      }
  struct Found {
    Vec3 cart;
    IVec3 dir, rec;
    int dot;
    float dev, len;
  };
  std::vector<Found> found;
  for (const IVec3& d : trip) {
    if (found.size() >= 12) break;
    for (const IVec3& h : trip) {
      const int s = std::abs(d[0] * h[0] + d[1] * h[1] + d[2] * h[2]);
      if (s != 1 && s != 2) continue;
      const Vec3 t = lattice_vector(d, a, b, c);
      const Vec3 r = lattice_vector(h, as, bs, cs);
      const float delta = TELK_Math_General::Atand_sp(norm(TELK_Math_3D::Cross_Product_sp(t, r)) / s);
      if (std::fabs(delta) > Tol) continue;
      bool known = false;
      for (const Found& f : found)
        if (TELK_Math_3D::Determ_V_I({17, 41, 71}, d, f.dir) == 0) {
          known = true;
          break;
        }
      if (known) continue;
      found.push_back({t, d, h, s, delta, norm(t)});
      break;  // this row is stored: every later plane finds it known
    }
  }
  std::vector<float> lens;
  for (const Found& f : found) lens.push_back(f.len);
  std::vector<int> order;  // 1-based
  TELK_Math_General::Sort_R(lens, static_cast<int>(lens.size()), order);
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Found& f = found[order[i] - 1];
    TwoFold.Cart_Axes[i] = f.cart;
    TwoFold.Dir_Axes[i] = f.dir;
    TwoFold.Rec_Axes[i] = f.rec;
    TwoFold.Dot_Prod[i] = f.dot;
    TwoFold.Ang_Dev[i] = f.dev;
    TwoFold.Axis_Len[i] = f.len;
  }
  TwoFold.N_Axes = static_cast<int>(found.size());
  TwoFold.Ang_Tol = Tol;
}

namespace {

// The lattice-vector search: [u v w] with u and v from -3 to 3, w from 0 to
// 3 (innermost), co-prime with prime limit 3.
std::vector<IVec3> search_vectors() {
  std::vector<IVec3> out;
  for (int u = -3; u <= 3; ++u)
    for (int v = -3; v <= 3; ++v)
      for (int w = 0; w <= 3; ++w) {
        IVec3 t{u, v, w};
        if (Co_Prime(t, 3)) out.push_back(t);
      }
  return out;
}

// One call of Get_Conventional_Cell: the axes it reads, the outputs it
// writes, and the tolerances.  Rows of tr are the conventional a, b, c.
struct Conventional_Search {
  const Twofold_Axes_Type& axes;
  Cell_Type& cell;
  IMat3& tr;
  std::string& message;
  bool& ok;
  float len_tol;  // lengths that must be equal
  float T;        // angles compared with 45, 60, 90, 120, 135 degrees
  float sT;       // |cosine| below it: perpendicular

  Vec3 unit(int k) const {
    Vec3 e = axes.Cart_Axes[k];
    for (float& x : e) x /= axes.Axis_Len[k];
    return e;
  }
  float angle(int i, int j) const { return Acosd_sp(detail::dot(unit(i), unit(j))); }
  Vec3 cart(const IVec3& u) const { return lattice_vector(u, axes.Cart_A, axes.Cart_B, axes.Cart_C); }
  float length_of(const IVec3& u) const { return norm(cart(u)); }
  float cos_to(const IVec3& u, const Vec3& e) const {
    const Vec3 t = cart(u);
    return detail::dot(t, e) / norm(t);
  }
  int det() const { return TELK_Math_3D::Determ_A_I(tr); }
  void negate(int i) {
    for (int& x : tr[i]) x = -x;
  }
  void refuse(const std::string& text) {
    message = text;
    ok = false;
  }
  // Whether factors times rows sum to a vector that Co_Prime (limit 3) rejects.
  bool centring(std::initializer_list<int> rows, std::initializer_list<int> factors) const {
    IVec3 s{};
    auto f = factors.begin();
    for (int r : rows) {
      for (int j = 0; j < 3; ++j) s[j] += *f * tr[r][j];
      ++f;
    }
    return !Co_Prime(s, 3);
  }
  bool sum_centring(std::initializer_list<int> rows) const {
    IVec3 s{};
    for (int r : rows)
      for (int j = 0; j < 3; ++j) s[j] += tr[r][j];
    return !Co_Prime(s, 3);
  }
  // Rows from three two-fold axes, the third negated for a right-handed set.
  void right_handed_rows(int ia, int ib, int ic) {
    tr[0] = axes.Dir_Axes[ia];
    tr[1] = axes.Dir_Axes[ib];
    tr[2] = axes.Dir_Axes[ic];
    if (det() < 0) negate(2);
  }
  // Orthorhombic and cubic cells: the centring told by the determinant and
  // the sums of rows; the message is kept when d is 2 and no sum is centred.
  void name_centring(const std::string& system) {
    const int d = det();
    if (d == 1) {
      message = system + ", Primitive cell";
    } else if (d == 2) {
      if (sum_centring({1, 2}))
        message = system + ", A-centred cell";
      else if (sum_centring({0, 1, 2}))
        message = system + ", I-centred cell";
      else if (sum_centring({0, 1}))
        message = system + ", C-centred cell";
      else if (sum_centring({0, 2}))
        message = system + ", B-centred cell";
    } else if (d >= 3) {
      message = system + ", F-centred cell";
    }
  }
  // The cell record from the lengths and angles of the three rows.
  void complete() {
    const Vec3 v[3] = {cart(tr[0]), cart(tr[1]), cart(tr[2])};
    const Vec3 len{norm(v[0]), norm(v[1]), norm(v[2])};
    const Vec3 ang{Acosd_sp(detail::dot(v[1], v[2]) / (len[1] * len[2])),
                   Acosd_sp(detail::dot(v[2], v[0]) / (len[2] * len[0])),
                   Acosd_sp(detail::dot(v[0], v[1]) / (len[0] * len[1]))};
    Set_Crystal_Cell(len, ang, cell);
    ok = true;
  }
};

// Monoclinic: the search vectors perpendicular to the axis, none collinear
// with one kept before.
std::vector<IVec3> perpendicular_vectors(const Conventional_Search& s, const Vec3& e) {
  std::vector<IVec3> kept;
  for (const IVec3& t : search_vectors()) {
    if (!(std::fabs(s.cos_to(t, e)) < s.sT)) continue;
    bool col = false;
    for (const IVec3& k : kept)
      if (Co_Linear_I(t, k, 3)) {
        col = true;
        break;
      }
    if (!col) kept.push_back(t);
  }
  return kept;
}

// a the shortest kept vector, c the shortest of the others (first wins a tie).
void choose_monoclinic_a_c(Conventional_Search& s, const std::vector<IVec3>& kept) {
  std::size_t ia = 0;
  for (std::size_t i = 1; i < kept.size(); ++i)
    if (s.length_of(kept[i]) < s.length_of(kept[ia])) ia = i;
  std::size_t ic = ia == 0 ? 1 : 0;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (i != ia && s.length_of(kept[i]) < s.length_of(kept[ic])) ic = i;
  s.tr[0] = kept[ia];
  s.tr[2] = kept[ic];
}

// A positive determinant, then beta obtuse.
void orient_monoclinic(Conventional_Search& s) {
  if (s.det() < 0) s.negate(1);
  if (detail::dot(s.cart(s.tr[0]), s.cart(s.tr[2])) > 0.0f) {
    s.negate(1);
    s.negate(2);
  }
}

// False after "Error in monoclinic cell".
bool name_monoclinic(Conventional_Search& s) {
  const int d = s.det();
  if (d == 1) {
    s.message = "Monoclinic, primitive cell";
  } else if (d == 2) {
    if (s.sum_centring({1, 2}))
      s.message = "Monoclinic, A-centred cell";
    else if (s.sum_centring({0, 1, 2}))
      s.message = "Monoclinic, I-centred cell";
    else if (s.sum_centring({0, 1}))
      s.message = "Monoclinic, C-centred cell";
  } else if (d >= 3) {
    s.message = "Error in monoclinic cell";
    return false;
  }
  return true;
}

void monoclinic_cell(Conventional_Search& s) {
  s.tr[1] = s.axes.Dir_Axes[0];
  const std::vector<IVec3> kept = perpendicular_vectors(s, s.unit(0));
  if (kept.size() < 2) return s.refuse("Basis vectors a-c of the monoclinic cell not found!");
  choose_monoclinic_a_c(s, kept);
  orient_monoclinic(s);
  const bool good = name_monoclinic(s);
  s.complete();
  if (!good) s.ok = false;
}

// Three axes: imin the first shortest, imax the first longest, the order
// 1, 2, 3 when all are equal.
std::array<int, 3> axes_by_length(const Twofold_Axes_Type& axes) {
  int imin = 0, imax = 0;
  for (int i = 1; i < 3; ++i) {
    if (axes.Axis_Len[i] < axes.Axis_Len[imin]) imin = i;
    if (axes.Axis_Len[i] > axes.Axis_Len[imax]) imax = i;
  }
  if (imin == imax) {
    imin = 0;
    imax = 2;
  }
  return {imin, 3 - imin - imax, imax};
}

void orthorhombic_cell(Conventional_Search& s) {
  if (s.det() < 0) s.negate(2);
  s.name_centring("Orthorhombic");
  s.complete();
}

constexpr const char* kRhombohedralFail = "Trigonal/Rhombohedral test failed! Supply only one two-fold axis";

// The two axes of the first angle (alpha, beta, gamma) within T of 120,
// else of 60 with b to be negated; false when there is none.
struct Rhombohedral_Pair {
  int ka = -1, kb = -1, sign = 1;
};
bool rhombohedral_pair(const Conventional_Search& s, const std::array<int, 3>& order, const float (&cosines)[3],
                       Rhombohedral_Pair& p) {
  const float angs[3] = {Acosd_sp(cosines[0]), Acosd_sp(cosines[1]), Acosd_sp(cosines[2])};
  int which = -1;
  for (int i = 0; i < 3 && which < 0; ++i)
    if (std::fabs(angs[i] - 120.0f) < s.T) which = i;
  if (which < 0) {
    p.sign = -1;
    for (int i = 0; i < 3 && which < 0; ++i)
      if (std::fabs(angs[i] - 60.0f) < s.T) which = i;
  }
  if (which < 0) return false;
  const int pairs[3][2] = {{order[1], order[2]}, {order[0], order[2]}, {order[0], order[1]}};
  p.ka = pairs[which][0];
  p.kb = pairs[which][1];
  return true;
}

// Row c: the first search vector (not the shortest) perpendicular to a and b.
bool rhombohedral_c(Conventional_Search& s, const Vec3& ua, const Vec3& ub) {
  for (const IVec3& t : search_vectors())
    if (std::fabs(s.cos_to(t, ua)) < s.sT && std::fabs(s.cos_to(t, ub)) < s.sT) {
      s.tr[2] = t;
      return true;
    }
  return false;
}

void rhombohedral_cell(Conventional_Search& s, const std::array<int, 3>& order, const float (&cosines)[3]) {
  Rhombohedral_Pair p;
  if (!rhombohedral_pair(s, order, cosines, p)) return s.refuse(kRhombohedralFail);
  s.tr[0] = s.axes.Dir_Axes[p.ka];
  for (int j = 0; j < 3; ++j) s.tr[1][j] = p.sign * s.axes.Dir_Axes[p.kb][j];
  const Vec3 ua = s.unit(p.ka);
  Vec3 ub = s.unit(p.kb);
  for (float& x : ub) x *= static_cast<float>(p.sign);
  s.ok = false;
  if (!rhombohedral_c(s, ua, ub)) return s.refuse(kRhombohedralFail);
  s.ok = true;
  if (s.det() < 0) s.negate(2);
  const int d = s.det();
  if (d == 1)
    s.message = "Primitive hexagonal cell";
  else if (d == 3)
    s.message = s.centring({0, 1, 2}, {2, 1, 1}) ? "Rhombohedral, obverse setting cell"
                                                 : "Rhombohedral, reverse setting cell";
  s.complete();
}

// Three axes: orthorhombic when they are perpendicular, else a rhombohedral
// lattice on its hexagonal axes.
void three_axes_cell(Conventional_Search& s) {
  const std::array<int, 3> order = axes_by_length(s.axes);
  s.tr[0] = s.axes.Dir_Axes[order[0]];
  s.tr[1] = s.axes.Dir_Axes[order[1]];
  s.tr[2] = s.axes.Dir_Axes[order[2]];
  const Vec3 ea = s.unit(order[0]), eb = s.unit(order[1]), ec = s.unit(order[2]);
  const float cosines[3] = {detail::dot(eb, ec), detail::dot(ec, ea), detail::dot(ea, eb)};
  if (std::fabs(cosines[0]) < s.sT && std::fabs(cosines[1]) < s.sT && std::fabs(cosines[2]) < s.sT)
    return orthorhombic_cell(s);
  rhombohedral_cell(s, order, cosines);
}

// Five axes: a and b the shorter axes of pairs at 45 or 135 degrees (a later
// pair replaces b), c the first axis in no such pair; false when one is unset.
bool tetragonal_axes(const Conventional_Search& s, int& ia, int& ib, int& ic) {
  bool marked[12] = {};
  for (int i = 0; i < 5; ++i)
    for (int j = i + 1; j < 5; ++j) {
      const float w = s.angle(i, j);
      if (std::fabs(w - 45.0f) < s.T || std::fabs(w - 135.0f) < s.T) {
        marked[i] = marked[j] = true;
        const int k = s.axes.Axis_Len[i] <= s.axes.Axis_Len[j] ? i : j;
        if (ia < 0)
          ia = k;
        else
          ib = k;
      }
    }
  for (int i = 0; i < 5 && ic < 0; ++i)
    if (!marked[i]) ic = i;
  return ia >= 0 && ib >= 0 && ic >= 0;
}

void tetragonal_cell(Conventional_Search& s) {
  int ia = -1, ib = -1, ic = -1;
  if (!tetragonal_axes(s, ia, ib, ic)) return s.refuse("Basis vectors a-b not found!");
  s.right_handed_rows(ia, ib, ic);
  const int d = s.det();
  if (d == 1)
    s.message = "Tetragonal, Primitive cell";
  else if (d == 2)
    s.message = "Tetragonal, I-centred cell";
  else if (d >= 3)
    return s.refuse("Error in tetragonal cell");
  s.complete();
}

// Seven axes: a and b the first pair at 120 degrees of equal lengths.
bool hexagonal_a_b(const Conventional_Search& s, int& ia, int& ib) {
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 7; ++j)
      if (std::fabs(s.angle(i, j) - 120.0f) < s.T &&
          std::fabs(s.axes.Axis_Len[i] - s.axes.Axis_Len[j]) < s.len_tol) {
        ia = i;
        ib = j;
        return true;
      }
  return false;
}

// c: the first axis at 90 degrees to both a and b (-1: none).
int hexagonal_c(const Conventional_Search& s, int ia, int ib) {
  for (int k = 0; k < 7; ++k)
    if (std::fabs(s.angle(k, ia) - 90.0f) < s.T && std::fabs(s.angle(k, ib) - 90.0f) < s.T) return k;
  return -1;
}

void hexagonal_cell(Conventional_Search& s) {
  int ia = -1, ib = -1;
  if (!hexagonal_a_b(s, ia, ib)) {
    s.ok = false;
    return;
  }
  const int ic = hexagonal_c(s, ia, ib);
  if (ic < 0) return s.refuse("The c-axis of a hexagonal cell was not found!");
  s.right_handed_rows(ia, ib, ic);
  const int d = s.det();
  if (d == 1)
    s.message = "Hexagonal, Primitive cell";
  else if (d >= 2)
    s.message = "Hexagonal, centred cell? possible mistake";
  s.complete();
}

// Nine axes: the first triple pairwise at 90 degrees and of equal lengths.
bool cubic_axes(const Conventional_Search& s, int& ia, int& ib, int& ic) {
  const auto& L = s.axes.Axis_Len;
  const auto right = [&](int i, int j) { return std::fabs(s.angle(i, j) - 90.0f) < s.T; };
  const auto equal = [&](int i, int j) { return std::fabs(L[i] - L[j]) < s.len_tol; };
  for (int i = 0; i < 7; ++i)
    for (int j = i + 1; j < 8; ++j)
      for (int k = j + 1; k < 9; ++k)
        if (right(i, j) && right(i, k) && right(j, k) && equal(i, j) && equal(i, k) && equal(j, k)) {
          ia = i;
          ib = j;
          ic = k;
          return true;
        }
  return false;
}

void cubic_cell(Conventional_Search& s) {
  int ia = -1, ib = -1, ic = -1;
  if (!cubic_axes(s, ia, ib, ic)) return s.refuse("Pseudo-cubic but tolerance too small ... ");
  s.right_handed_rows(ia, ib, ic);
  s.name_centring("Cubic");
  s.complete();
}

}  // namespace

void Get_Conventional_Cell(const Twofold_Axes_Type& Twofold, Cell_Type& Cell, IMat3& Tr, std::string& Message,
                           bool& Ok, std::optional<float> Told) {
  Tr = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Ok = true;
  Conventional_Search s{Twofold, Cell, Tr, Message, Ok, Told.value_or(0.2f), Twofold.Ang_Tol,
                        TELK_Math_General::Sind_sp(Twofold.Ang_Tol)};
  switch (Twofold.N_Axes) {
    case 1: return monoclinic_cell(s);
    case 3: return three_axes_cell(s);
    case 5: return tetragonal_cell(s);
    case 7: return hexagonal_cell(s);
    case 9: return cubic_cell(s);
    default: return s.refuse("Wrong number of two-fold axes! " + fortran_io::write_I(Twofold.N_Axes, 3));
  }
}

void Get_Cryst_Family(const Cell_Type& Cell, std::string& Car_Family, std::string& Car_Symbol,
                      std::string& Car_System) {
  Car_Family.assign(Car_Family.size(), ' ');
  Car_Symbol.assign(Car_Symbol.size(), ' ');
  Car_System.assign(Car_System.size(), ' ');
  const Vec3& l = Cell.Cell_Len;
  const Vec3& g = Cell.Cell_Ang;
  auto eq = [](float x, float y) { return std::fabs(x - y) <= 1.0e-4f; };
  const int nA = 1 + (eq(g[1], g[0]) ? 1 : 0) + (eq(g[2], g[0]) ? 1 : 0);
  const int nL = 1 + (eq(l[1], l[0]) ? 1 : 0) + (eq(l[2], l[0]) ? 1 : 0);
  const char* family = nullptr;
  const char* symbol = nullptr;
  const char* system = nullptr;
  auto set = [&](const char* f, const char* s, const char* y) {
    family = f;
    symbol = s;
    system = y;
  };
  if (nA == 1) {
    set("Triclinic", "a", "Triclinic");
  } else if (nA == 2 && eq(g[1], g[0])) {
    if (eq(g[0], 90.0f)) {
      if (eq(g[2], 120.0f)) {
        if (eq(l[1], l[0])) set("Hexagonal", "h", "Hexagonal");
      } else {
        set("Monoclinic", "m", "Monoclinic");
      }
    }
  } else if (nA == 2) {
    if (eq(g[0], 90.0f)) set("Monoclinic", "m", "Monoclinic");
  } else if (eq(g[0], 90.0f)) {
    if (nL == 1)
      set("Orthorhombic", "o", "Orthorhombic");
    else if (nL == 2) {
      if (eq(l[1], l[0])) set("Tetragonal", "t", "Tetragonal");
    } else {
      set("Cubic", "c", "Cubic");
    }
  } else if (nL == 3) {
    set("Hexagonal", "h", "Trigonal");
  }
  if (!family) {
    detail::fail(" Error obtaining Crystal Familiy");
    return;
  }
  Car_Family = family;
  Car_Symbol = symbol;
  Car_System = system;
}

}  // namespace TELK_Crystal_Metrics
