// G(r) of every pattern with its derivatives by the refined parameters: the
// Jacobian that a least-squares step needs, from the refinement codes of the
// non-atomic list and of the asymmetric-unit atoms.  The run's own G(r) is
// Calculate_Gr's; this one has no sharpening and no size envelope.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using Dm3 = std::array<std::array<double, 3>, 3>;
using Dv3 = std::array<double, 3>;
constexpr double Four_Pi = 12.566370614359172;
// Cell angles are held in degrees, so a derivative taken per radian is multiplied by this to
// become one per degree.
constexpr double Per_Degree = 3.141592653589793 / 180.0;

// The metric G of a cell, P = G N with N = diag(a*, b*, c*), and their
// derivatives by a, b, c (per A) and alpha, beta, gamma (per degree).
struct Cell_Metric {
  // Lengths, cosines and sines are in the order a, b, c and alpha, beta, gamma. M is the cell's
  // orthogonalising matrix, used for distances, while G and P serve the widths and the
  // derivatives.
  Dv3 len{}, ca{}, sa{};
  Dm3 G{}, P{}, M{};
  // Index 0 to 2 is the derivative by a length and 3 to 5 the one by an angle, the same order as
  // the cell entries of the parameter list.
  std::array<Dm3, 6> dG{}, dP{};
  double V = 0.0;
};

// The cosines and sines come from the caller and are not recomputed from the cell angles, so they
// must belong to the same cell.
Cell_Metric cell_metric(const Cell_Type& cell, const std::array<float, 3>& cosv, const std::array<float, 3>& sinv) {
  Cell_Metric c;
  for (std::size_t i = 0; i < 3; ++i) {
    c.len[i] = cell.Cell_Len[i];
    c.ca[i] = cosv[i];
    c.sa[i] = sinv[i];
    for (std::size_t j = 0; j < 3; ++j) c.M[i][j] = cell.Cr_Orth_cel[i][j];
  }
  const double a = c.len[0], b = c.len[1], e = c.len[2];
  const double cA = c.ca[0], cB = c.ca[1], cG = c.ca[2], sA = c.sa[0], sB = c.sa[1], sG = c.sa[2];
  // This is the square of V/(abc): 1 for three right angles, and 1 - 0.25 = 0.75 when only gamma
  // is 120 degrees. Rounding may take a flat cell below zero, so the root is clamped; N and dlr
  // then stay zero instead of dividing by it.
  const double root2 = 1.0 - cA * cA - cB * cB - cG * cG + 2.0 * cA * cB * cG;
  const double root = std::sqrt(std::max(0.0, root2));
  c.V = a * b * e * root;
  c.G = {{{a * a, a * b * cG, a * e * cB}, {a * b * cG, b * b, b * e * cA}, {a * e * cB, b * e * cA, e * e}}};
  Dv3 N{};
  if (root > 0.0) N = {sA / (a * root), sB / (b * root), sG / (e * root)};
  // d ln(root) by each angle, and the reciprocal lengths' derivatives.
  const Dv3 dlr = root2 > 0.0 ? Dv3{sA * (cA - cB * cG) / root2, sB * (cB - cA * cG) / root2, sG * (cG - cA * cB) / root2}
                              : Dv3{};
  std::array<Dv3, 6> dN{};
  for (std::size_t k = 0; k < 3; ++k) {
    // N[k] is sin/(length * root), so only its own length enters, as -N/length. The angles act
    // through the root on all three N, and an angle also acts through its own sine, which gives
    // the cosine over sine term for i == k.
    dN[k][k] = -N[k] / c.len[k];
    for (std::size_t i = 0; i < 3; ++i)
      dN[3 + k][i] = -N[i] * dlr[k] + (i == k && c.sa[k] != 0.0 ? N[i] * c.ca[k] / c.sa[k] : 0.0);
  }
  // Writes both halves, because the metric derivatives are symmetric and the products below read
  // the full matrix.
  auto sym = [](Dm3& m, std::size_t i, std::size_t j, double v) { m[i][j] = m[j][i] = v; };
  sym(c.dG[0], 0, 0, 2.0 * a), sym(c.dG[0], 0, 1, b * cG), sym(c.dG[0], 0, 2, e * cB);
  sym(c.dG[1], 1, 1, 2.0 * b), sym(c.dG[1], 0, 1, a * cG), sym(c.dG[1], 1, 2, e * cA);
  sym(c.dG[2], 2, 2, 2.0 * e), sym(c.dG[2], 0, 2, a * cB), sym(c.dG[2], 1, 2, b * cA);
  // The entry b e cos(alpha) is the one place where alpha occurs in G, so its derivative has a
  // single off-diagonal pair; the next two lines do the same for beta and gamma.
  sym(c.dG[3], 1, 2, -b * e * sA);
  sym(c.dG[4], 0, 2, -a * e * sB);
  sym(c.dG[5], 0, 1, -a * b * sG);
  for (std::size_t q = 0; q < 6; ++q) {
    const double unit = q < 3 ? 1.0 : Per_Degree;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        c.P[i][j] = c.G[i][j] * N[j];
        c.dP[q][i][j] = unit * (c.dG[q][i][j] * N[j] + c.G[i][j] * dN[q][j]);
        // This scaling must follow the dP line, which reads dG still per radian and applies unit
        // itself. Scaled earlier, the angle derivatives in dP would carry the degree factor twice.
        c.dG[q][i][j] *= unit;
      }
  }
  return c;
}

// The six values are in the order 11, 22, 33, 12, 13, 23, the order that ia6 and ib6 in
// pair_derivatives spell out again.
Dm3 sym_of(const std::array<float, 6>& u) {
  return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
}

// X Y Z^T
Dm3 triple(const Dm3& X, const Dm3& Y, const Dm3& Z) {
  Dm3 t{}, out{};
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) t[i][j] += X[i][k] * Y[k][j];
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k) out[i][j] += t[i][k] * Z[j][k];
  return out;
}

double quad(const Dm3& X, const Dv3& d) {
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) s += d[i] * X[i][j] * d[j];
  return s;
}

Dv3 times(const Dm3& X, const Dv3& d) {
  return {X[0][0] * d[0] + X[0][1] * d[1] + X[0][2] * d[2], X[1][0] * d[0] + X[1][1] * d[1] + X[1][2] * d[2],
          X[2][0] * d[0] + X[2][1] * d[1] + X[2][2] * d[2]};
}

double dot(const Dv3& x, const Dv3& y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

// Any type other than this exact word is treated as anisotropic, so its six U values are read
// instead of Biso.
bool isotropic(const TELK_Atoms::Atom_Type& at) { return at.Therm_Type == "isotr"; }

// Tells whether the atom part of pair_derivatives can be skipped for the phase. One non-zero code
// on any atom is enough, and the search stops there.
bool has_atom_codes(const Atom_List_Type& A) {
  for (int a = 0; a < A.Natoms; ++a) {
    const auto& at = A.Atoms[static_cast<std::size_t>(a)];
    if (at.Occ_Code != 0 || at.Biso_Code != 0) return true;
    for (int c : at.Coord_Code)
      if (c != 0) return true;
    for (int c : at.Aniso_Code)
      if (c != 0) return true;
  }
  return false;
}

// The derivative columns of one phase before finishing (rows: grid points).
struct Phase_Columns {
  int n = 0, ncols = 0;
  // The columns lie one after another: column c starts at (c - 1) * n, and each holds one value
  // per grid point.
  std::vector<double> v;
  std::vector<bool> used;
  void reset(int rows, int cols) {
    n = rows;
    ncols = cols;
    v.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(std::max(0, cols)), 0.0);
    used.assign(static_cast<std::size_t>(std::max(0, cols)), false);
  }
  // Column of code c, or null when c has no column.
  double* col(int c) {
    if (c < 1 || c > ncols) return nullptr;
    // Asking for a column marks it used, even if what is added is zero. The finishing step passes
    // over unmarked columns, so writing to v without going through col would lose the terms.
    used[static_cast<std::size_t>(c - 1)] = true;
    return v.data() + static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(n);
  }
};

// One pair at one translation: its distance, width and window, and the
// Gaussian on the window.
struct Pair_Point {
  Dv3 d{};
  // u2 is the mean-square displacement along the pair vector, f the factor that multiplies it in
  // the squared width, dfdr the derivative of f by r, and sige the Gaussian's sigma.
  double r = 0.0, u2 = 0.0, f = 0.0, sige = 0.0, dfdr = 0.0;
  // The window is 1-based and includes both ends; the defaults describe an empty one.
  int kmin = 0, kmax = -1;
  // Sized once for the whole grid and reused for each pair, so only the first kmax - kmin + 1
  // entries belong to the current one.
  std::vector<float> x, g;
};

// Adds w dG/dp of the pair into column c on its window: a move dr of the
// distance and d ln(sigma) dls of the width, plus dw g for a weight change.
void add_pair_term(Phase_Columns& cols, int c, const Pair_Point& q, double w, double dr, double dls, double dw) {
  double* col = cols.col(c);
  if (!col) return;
  const double s2 = q.sige * q.sige;
  for (int k = q.kmin; k <= q.kmax; ++k) {
    const std::size_t e = static_cast<std::size_t>(k - q.kmin);
    const double x = q.x[e], g = q.g[e];
    // With x = R - r, a Gaussian g changes by g x/s2 per unit of r and by g (x x/s2 - 1) per unit
    // of ln(sigma). At x = 0 a wider pair only lowers the peak, and at x = sigma the width term
    // vanishes. dw is a change of the weight itself and so is not multiplied by w.
    col[k - 1] += w * g * (x / s2 * dr + (x * x / s2 - 1.0) * dls) + dw * g;
  }
}

// Positions in Nonatomic_Params (0-based) of pattern i and phase j.
int pattern_base(int i) { return 3 * i; }
// Each pattern has three entries and each phase eleven after them: with two patterns the second
// phase (j = 1) starts at 6 + 11 = 17. Calculate_Gr_Deriv repeats this arithmetic, so a change of
// layout has to reach both.
int phase_base(const PDF_Model& m, int j) { return 3 * m.N_Patt + 11 * j; }

// A position outside the list gives 0, the value that means not refined, so callers need no range
// check of their own.
int na_code(const PDF_Model& m, int pos) {
  const auto& par = m.Nonatomic_Params.Par;
  return pos >= 0 && pos < static_cast<int>(par.size()) ? par[static_cast<std::size_t>(pos)].Code : 0;
}

// Everything one phase pass reads.
struct Phase_Job {
  // The members are references into the model and into locals of the calling loop, so a job must
  // not outlive the phase pass it was made for.
  PDF_Model& m;
  int i, j;
  const PDF_Pattern& pat;
  const Cell_Metric& cm;
  bool per_pair, atom_codes;
  Phase_Columns& cols;
};

// Step 10: the derivative terms of one pair at one translation.
void pair_derivatives(const Phase_Job& J, int ia, int ib, const Pair_Point& q, double w, const Dm3& U, double uiso,
                      const Dm3& T) {
  const PDF_Model& m = J.m;
  const PDF_Phase& ph = m.Phase[static_cast<std::size_t>(J.j)];
  const Atom_List_Type& A = m.A[static_cast<std::size_t>(J.j)];
  const auto& link = m.Sup_Symop[static_cast<std::size_t>(J.j)][static_cast<std::size_t>(ib)];
  const auto& aa = A.Atoms[static_cast<std::size_t>(ia)];
  const auto& ap = A.Atoms[static_cast<std::size_t>(link.Parent)];
  const auto& ab = m.A_Sup[static_cast<std::size_t>(J.j)].Atoms[static_cast<std::size_t>(ib)];
  const bool iso = isotropic(aa) && isotropic(ab);
  const double r = q.r, r2 = r * r, u2 = q.u2;
  // The squared width is proportional to u2 * f, so d ln(sigma) is half the relative change of
  // each: u2 = 0.01 with du2 = 0.0002 gives 0.01. Both divisors are positive here, because
  // phase_pairs drops pairs without a positive width.
  auto dls_of = [&](double du2, double dr) { return du2 / (2.0 * u2) + q.dfdr * dr / (2.0 * q.f); };
  // Non-atomic parameters, in list order.
  const float Qb = J.pat.Qbroad;
  const int pb = pattern_base(J.i), fb = phase_base(m, J.j);
  const auto& par = m.Nonatomic_Params.Par;
  const auto& cm = J.cm;
  const Dv3& L = cm.len;
  const Dv3& d = q.d;
  for (int e = 0; e < static_cast<int>(par.size()); ++e) {
    const int c = par[static_cast<std::size_t>(e)].Code;
    if (c == 0) continue;
    // Only three kinds of entry have a pair term: this pattern's Qbroad, the phase's two deltas
    // and its six cell values. Scale, damping and fraction are finished in Calculate_Gr_Deriv, and
    // the entries of other patterns and phases fall through.
    if (e == pb + 2) {
      add_pair_term(J.cols, c, q, w, 0.0, Qb * r2 / q.f, 0.0);
    } else if (e == fb + 1) {
      add_pair_term(J.cols, c, q, w, 0.0, -0.5 / (r * q.f), 0.0);
    } else if (e == fb + 2) {
      add_pair_term(J.cols, c, q, w, 0.0, -0.5 / (r2 * q.f), 0.0);
    } else if (e >= fb + 3 && e <= fb + 8) {
      const int p = e - fb - 3;
      double dr = 0.0;
      // From r2 = d^T G d each case is d^T dG d / (2 r). A cubic cell with a = 4 and d = (0.5, 0,
      // 0) has r = 2, and its first case gives 4 * 0.5 * 0.5 / 2 = 0.5.
      switch (p) {
        case 0: dr = (L[0] * d[0] + cm.ca[2] * L[1] * d[1] + cm.ca[1] * L[2] * d[2]) * d[0] / r; break;
        case 1: dr = (L[1] * d[1] + cm.ca[2] * L[0] * d[0] + cm.ca[0] * L[2] * d[2]) * d[1] / r; break;
        case 2: dr = (L[2] * d[2] + cm.ca[1] * L[0] * d[0] + cm.ca[0] * L[1] * d[1]) * d[2] / r; break;
        case 3: dr = -L[1] * L[2] * cm.sa[0] * d[1] * d[2] / r * Per_Degree; break;
        case 4: dr = -L[0] * L[2] * cm.sa[1] * d[0] * d[2] / r * Per_Degree; break;
        default: dr = -L[0] * L[1] * cm.sa[2] * d[0] * d[1] / r * Per_Degree; break;
      }
      double du2 = 0.0;
      // For two isotropic atoms u2 is uiso whatever the cell is, so the cell moves the width only
      // through r and f.
      if (!iso) {
        const std::size_t s = static_cast<std::size_t>(p);
        const Dm3 t1 = triple(cm.dP[s], U, cm.P), t2 = triple(cm.P, U, cm.dP[s]);
        Dm3 dT{};
        for (std::size_t x = 0; x < 3; ++x)
          for (std::size_t y = 0; y < 3; ++y) dT[x][y] = t1[x][y] + t2[x][y] + uiso * cm.dG[s][x][y];
        // u2 is d^T T d divided by r2, so the change of r2 enters as well and takes away 2 u2 dr /
        // r.
        du2 = quad(dT, d) / r2 - 2.0 * u2 * dr / r;
      }
      add_pair_term(J.cols, c, q, w, dr, dls_of(du2, dr), 0.0);
    }
  }
  if (!J.atom_codes) return;
  // Atom parameters of the first atom (a) and of the parent of b (p).
  const int M = std::max(1, m.SpG[static_cast<std::size_t>(J.j)].General_Multip);
  const auto& R = m.SpG[static_cast<std::size_t>(J.j)].SymOp[static_cast<std::size_t>(std::max(1, link.Symop) - 1)].Rot;
  const auto& n = ph.Supcel;
  const Dv3 Gd = times(cm.G, d), Td = times(T, d);
  const double wkind = m.Pair_Kinds[static_cast<std::size_t>(J.i)][static_cast<std::size_t>(J.j)]
                           .Weights[static_cast<std::size_t>(
                               m.Pair_Kinds[static_cast<std::size_t>(J.i)][static_cast<std::size_t>(J.j)].index(link.Parent, ia) - 1)];
  // The two sides are the first atom and the parent of the second. When both are the same atom, or
  // share a code, their terms add up in one column.
  for (int side = 0; side < 2; ++side) {
    const bool first = side == 0;
    const auto& at = first ? aa : ap;
    for (std::size_t k = 0; k < 3; ++k) {
      const int c = at.Coord_Code[k];
      if (c == 0) continue;
      Dv3 dd{};
      // The vector runs from a to b, so moving a shifts it backwards along one axis, while moving
      // the parent shifts it along column k of the symmetry rotation. Dividing by n converts to
      // super-cell fractions.
      for (std::size_t x = 0; x < 3; ++x)
        dd[x] = first ? (x == k ? -at.Coord_Multiplier[k] / n[x] : 0.0)
                      : at.Coord_Multiplier[k] * static_cast<double>(R[x][k]) / n[x];
      const double dr = dot(Gd, dd) / r;
      const double du2 = iso ? 0.0 : 2.0 * dot(Td, dd) / r2 - 2.0 * u2 * dr / r;
      add_pair_term(J.cols, c, q, w, dr, dls_of(du2, dr), 0.0);
    }
    if (at.Occ_Code != 0) {
      // w = Mult_a (Occ_a / f_a) (Occ_p / f_p) W
      const double dw = first ? aa.Mult / aa.Occ_Multiplier * ab.Occ * wkind
                              : aa.Mult * (aa.Occ / aa.Occ_Multiplier) * wkind * M / std::max(1, ap.Mult);
      add_pair_term(J.cols, at.Occ_Code, q, w, 0.0, 0.0, dw);
    }
    if (at.Biso_Code != 0 && isotropic(at))
      add_pair_term(J.cols, at.Biso_Code, q, w, 0.0, dls_of(at.Biso_Multiplier * 0.012665148, 0.0), 0.0);
    if (isotropic(at)) continue;
    static const int ia6[6] = {0, 1, 2, 0, 0, 1}, ib6[6] = {0, 1, 2, 1, 2, 2};
    for (std::size_t u = 0; u < 6; ++u) {
      const int c = at.Aniso_Code[u];
      if (c < 1) continue;
      Dm3 E{};
      // Both halves are written since one U code moves two elements of the symmetric tensor; for a
      // diagonal one the two writes meet.
      E[static_cast<std::size_t>(ia6[u])][static_cast<std::size_t>(ib6[u])] = at.Aniso_Multiplier[u];
      E[static_cast<std::size_t>(ib6[u])][static_cast<std::size_t>(ia6[u])] = at.Aniso_Multiplier[u];
      if (!first) {
        Dm3 Rd{};
        for (std::size_t x = 0; x < 3; ++x)
          for (std::size_t y = 0; y < 3; ++y) Rd[x][y] = R[x][y];
        // The parent's U reaches the second atom through the symmetry rotation, so a unit change
        // has to be turned the same way.
        E = triple(Rd, E, Rd);
      }
      add_pair_term(J.cols, c, q, w, 0.0, dls_of(quad(triple(cm.P, E, cm.P), d) / r2, 0.0), 0.0);
    }
  }
}

// Steps 5-10 for one phase: the pair sum S on the grid (and the raw columns).
void phase_pairs(const Phase_Job& J, std::vector<double>& S) {
  PDF_Model& m = J.m;
  const std::size_t fs = static_cast<std::size_t>(J.j);
  const PDF_Phase& ph = m.Phase[fs];
  const PDF_Pattern& pat = J.pat;
  // Not const, because the occupancy multipliers are rewritten in the model below.
  Atom_List_Type& A = m.A[fs];
  const Atom_List_Type& B = m.A_Sup[fs];
  const auto& links = m.Sup_Symop[fs];
  // Without pair kinds for every atom (Set_Pair_Weights not run) there is no pair to weigh.
  if (static_cast<std::size_t>(J.i) >= m.Pair_Kinds.size() || fs >= m.Pair_Kinds[static_cast<std::size_t>(J.i)].size() ||
      m.Pair_Kinds[static_cast<std::size_t>(J.i)][fs].Na != A.Natoms)
    return;
  const PDF_Pair_Kinds& pk = m.Pair_Kinds[static_cast<std::size_t>(J.i)][fs];
  const int n = std::min(pat.Npts, static_cast<int>(pat.R.size())), M = std::max(1, m.SpG[fs].General_Multip);
  const int n_ops = static_cast<int>(m.SpG[fs].SymOp.size());
  // The range is widened by 0.5 on both sides so that pairs centred just outside still add their
  // tails. The floor of 0.1 also keeps out an atom's zero distance to itself: Rmin = 1 gives 0.5,
  // and Rmin = 0.2 gives 0.1.
  const float lo = std::max(pat.Rmin - 0.5f, 0.1f), hi = pat.Rmax + 0.5f;
  const double r2min = static_cast<double>(lo * lo), r2max = static_cast<double>(hi * hi);
  const auto& cm = J.cm;
  for (int a = 0; a < A.Natoms; ++a) {
    auto& at = A.Atoms[static_cast<std::size_t>(a)];
    // The share of the general position: 4 of 8 sites gives 0.5, and an Occ of 0.5 is then full
    // occupancy. pair_derivatives divides by this value, so it must be set before the pair loop.
    at.Occ_Multiplier = static_cast<float>(std::max(1, at.Mult)) / static_cast<float>(M);
  }
  Pair_Point q;
  q.x.resize(static_cast<std::size_t>(std::max(0, n)));
  q.g.resize(q.x.size());
  for (int a = 0; a < A.Natoms; ++a) {
    const auto& aa = A.Atoms[static_cast<std::size_t>(a)];
    const double occ_a = aa.Occ / aa.Occ_Multiplier;
    // The atoms of A are in fractions of the single cell and those of B in fractions of the
    // super-cell, so 0.5 in a doubled cell becomes 0.25.
    const Dv3 xa{static_cast<double>(aa.Coord[0]) / ph.Supcel[0], static_cast<double>(aa.Coord[1]) / ph.Supcel[1],
                 static_cast<double>(aa.Coord[2]) / ph.Supcel[2]};
    for (int b = 0; b < B.Natoms && b < static_cast<int>(links.size()); ++b) {
      const auto& ab = B.Atoms[static_cast<std::size_t>(b)];
      const int p = links[static_cast<std::size_t>(b)].Parent;
      // pair_derivatives indexes the atoms by Parent and the operators by Symop without looking
      // again, so links out of range have to stop here.
      if (p < 0 || p >= A.Natoms || links[static_cast<std::size_t>(b)].Symop > n_ops) continue;
      const int kind = pk.index(p, a);
      if (kind < 1 || kind > static_cast<int>(pk.Weights.size())) continue;
      const double w = static_cast<double>(aa.Mult) * occ_a * ab.Occ * pk.Weights[static_cast<std::size_t>(kind - 1)];
      // The pair's displacement tensor: U of the anisotropic atoms, B of the isotropic ones.
      Dm3 U{};
      double uiso = 0.0;
      // The contributions of the two ends add: two isotropic atoms of Biso 0.5 give uiso =
      // 0.012665.
      for (const auto* x : {&aa, &ab}) {
        if (isotropic(*x)) {
          uiso += x->Biso * 0.012665148;
        } else {
          const Dm3 u = sym_of(x->Aniso);
          for (std::size_t s = 0; s < 3; ++s)
            for (std::size_t t = 0; t < 3; ++t) U[s][t] += u[s][t];
        }
      }
      const bool iso = isotropic(aa) && isotropic(ab);
      Dm3 T = triple(cm.P, U, cm.P);
      // Since d^T G d is r2, adding uiso G makes quad(T, d) / r2 the sum of the anisotropic part
      // along the pair and uiso. T does not depend on the translation, so one is enough for the
      // loop below.
      for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t t = 0; t < 3; ++t) T[s][t] += uiso * cm.G[s][t];
      for (int t = 0; t < m.N_Cells; ++t) {
        const auto& cv = m.Cell_Vectors[static_cast<std::size_t>(t)];
        for (std::size_t s = 0; s < 3; ++s) q.d[s] = static_cast<double>(ab.Coord[s]) - xa[s] + cv[s];
        const Dv3 rc = times(cm.M, q.d);
        const double r2 = dot(rc, rc);
        if (r2 < r2min || r2 > r2max) continue;
        q.r = std::sqrt(r2);
        q.u2 = iso ? uiso : quad(T, q.d) / r2;
        if (q.u2 < 0.0) continue;
        // The deltas narrow near pairs and Qbroad widens far ones: Delta2 = 2 alone at r = 2 gives
        // 1 - 0.5 = 0.5, a width 0.71 times as large. A negative f has no real width, and the pair
        // is dropped.
        q.f = 1.0 - ph.Delta1 / q.r - ph.Delta2 / r2 + static_cast<double>(pat.Qbroad) * pat.Qbroad * r2;
        if (q.f < 0.0) continue;
        float fwhm = 2.35482f * static_cast<float>(std::sqrt(q.u2 * q.f));
        // Sratio is a constant factor below Rcut, so it enters the derivatives only through sige
        // and leaves d ln(sigma) as it is.
        if (q.r < ph.Rcut) fwhm *= ph.Sratio;
        if (!(fwhm > 0.0f)) continue;  // no width: no Gaussian
        const float rf = static_cast<float>(q.r);
        // The window reaches 2.12 widths to each side in 1-based points. With Rmin = 1, Dr = 0.01,
        // r = 3 and fwhm = 0.1 it ends at 222.2, so 222, and starts at 179.8, so 180.
        q.kmax = std::min(n, static_cast<int>(fortran_io::nint((rf - pat.Rmin + 2.12f * fwhm) / pat.Dr + 1.0f)));
        q.kmin = static_cast<int>(fortran_io::nint((rf - pat.Rmin - 2.12f * fwhm) / pat.Dr + 1.0f));
        if (q.kmin < 2) q.kmin = 1;
        if (q.kmin > q.kmax) continue;
        const int len = q.kmax - q.kmin + 1;
        for (int k = 0; k < len; ++k)
          q.x[static_cast<std::size_t>(k)] = static_cast<float>(pat.R[static_cast<std::size_t>(q.kmin - 1 + k)] - q.r);
        Gauss_Array(q.x.data(), len, fwhm, q.g.data());
        for (int k = 0; k < len; ++k) S[static_cast<std::size_t>(q.kmin - 1 + k)] += w * q.g[static_cast<std::size_t>(k)];
        if (!J.per_pair) continue;
        // Taken from the final fwhm, after Sratio, so the derivatives describe the Gaussian that
        // was added to S.
        q.sige = fwhm / 2.35482;
        q.dfdr = ph.Delta1 / r2 + 2.0 * ph.Delta2 / (r2 * q.r) + 2.0 * static_cast<double>(pat.Qbroad) * pat.Qbroad * q.r;
        pair_derivatives(J, a, b, q, w, U, uiso, T);
      }
    }
  }
}

}  // namespace

// With a null Deriv only Gcalc is computed. Otherwise column c - 1 belongs to refinement code c,
// and the pair and density terms are added to what Deriv already holds.
void Calculate_Gr_Deriv(PDF_Model& m, TELK_Math_General::Matrix<float>* Deriv) {
  const bool deriv = Deriv != nullptr;
  const int NR = TELK_Refinement_Codes::Refinable_Count;
  const int ncols = deriv ? std::min(NR, Deriv->cols()) : 0;
  auto code_col = [&](int c) { return c >= 1 && c <= ncols; };
  Phase_Columns cols;
  for (int i = 0; i < m.N_Patt; ++i) {
    PDF_Pattern& pat = m.Pattern[static_cast<std::size_t>(i)];
    const int n = std::max(0, std::min(pat.Npts, static_cast<int>(pat.R.size())));
    const std::size_t nu = static_cast<std::size_t>(n);
    const int rows = deriv ? std::min(n, Deriv->rows()) : 0;
    // Steps 1-2: the damping envelope; Gcalc from zero.
    std::vector<float> env(nu, 1.0f);
    // A Qdamp of zero or less leaves the envelope at 1. For Qdamp = 0.05 at R = 20 the product is
    // 1 and the envelope exp(-0.5) = 0.61.
    if (pat.Qdamp > 0.0f)
      for (std::size_t k = 0; k < nu; ++k) env[k] = std::exp(-0.5f * (pat.Qdamp * pat.R[k]) * (pat.Qdamp * pat.R[k]));
    pat.Gcalc.assign(nu, 0.0f);
    std::vector<float> last;  // G of the last phase
    const float s = pat.Scalef;
    for (int j = 0; j < m.N_Phases; ++j) {
      const std::size_t fs = static_cast<std::size_t>(j);
      const PDF_Phase& ph = m.Phase[fs];
      const Cell_Type& cell = m.Cell[fs];
      // Step 4: translations, cell metric, atom codes.
      Cells_Within_Radius(cell, pat.Rmin, pat.Rmax, m.N_Cells, m.Cell_Vectors);
      std::array<float, 3> cosv{}, sinv{};
      for (std::size_t k = 0; k < 3; ++k) {
        // The stored tables are used only when both of them reach this phase; otherwise the values
        // come from the cell angles directly.
        const bool table = fs < m.Cos_Angles.size() && fs < m.Sin_Angles.size();
        const float ang = cell.Cell_Ang[k] * static_cast<float>(Per_Degree);
        cosv[k] = table ? m.Cos_Angles[fs][k] : std::cos(ang);
        sinv[k] = table ? m.Sin_Angles[fs][k] : std::sin(ang);
      }
      const Cell_Metric cm = cell_metric(cell, cosv, sinv);
      const bool atom_codes = has_atom_codes(m.A[fs]);
      // Cleared for each phase, because the finishing factor F holds that phase's own fraction and
      // atom count.
      if (deriv) cols.reset(n, ncols);
      const Phase_Job job{m, i, j, pat, cm, deriv && NR != 0 && ncols > 0, atom_codes, cols};
      std::vector<double> S(nu, 0.0);
      phase_pairs(job, S);
      // Step 11: the phase's G(r), from the atoms of one cell of its super-cell list.
      const int cells = std::max(1, ph.Supcel[0] * ph.Supcel[1] * ph.Supcel[2]);
      // A super-cell list of 64 atoms over 2 x 2 x 2 cells gives 8. The lower bound of 1 keeps an
      // empty list from dividing by zero.
      const double Nj = std::max(1.0, static_cast<double>(m.A_Sup[fs].Natoms) / cells);
      std::vector<float> Gj(nu, 0.0f), F(nu, 0.0f);
      for (std::size_t k = 0; k < nu; ++k) {
        const double r = pat.R[k];
        const float dens = static_cast<float>(Four_Pi * ph.Num_Dens * r);
        Gj[k] = r > 0.0 ? static_cast<float>(S[k] / Nj / r) - dens : 0.0f;
        pat.Gcalc[k] += ph.Xfract * Gj[k];
        // The raw columns lack scale, envelope, fraction and normalisation, and F supplies them in
        // one factor. Gcalc gets its scale and envelope only after the phase loop, so the two must
        // not be finished the same way.
        F[k] = r > 0.0 ? static_cast<float>(env[k] * s * ph.Xfract / (Nj * r)) : 0.0f;
      }
      // Kept without its fraction, because step 14 needs the change of G per unit of fraction.
      if (j + 1 == m.N_Phases) last = Gj;
      if (!deriv) continue;
      // Column finishing: each column of the phase's pair terms once, then
      // the density terms of the cell parameters and the phase fraction.
      for (int c = 1; c <= ncols; ++c) {
        if (!cols.used[static_cast<std::size_t>(c - 1)]) continue;
        const double* v = cols.v.data() + static_cast<std::size_t>(c - 1) * nu;
        for (int k = 0; k < rows; ++k) (*Deriv)(k, c - 1) += static_cast<float>(v[k] * F[static_cast<std::size_t>(k)]);
      }
      const int fb = 3 * m.N_Patt + 11 * j;
      if (code_col(na_code(m, fb))) {
        const int c = na_code(m, fb);
        // The column holds the bare G of the phase for now; for phases before the last, step 14
        // subtracts the last one and applies scale and envelope.
        for (int k = 0; k < rows; ++k) (*Deriv)(k, c - 1) += Gj[static_cast<std::size_t>(k)];
      }
      // The number density follows the cell volume when no density was given.
      if (ph.Dns < 0.0f) {
        const double abc = cm.len[0] * cm.len[1] * cm.len[2];
        // abc/V is 1/root, so this is the density over root squared, the divisor that the angle
        // derivative of ln V needs.
        const double rho_p = cm.V > 0.0 ? ph.Num_Dens * abc * abc / (cm.V * cm.V) : 0.0;
        for (int p = 0; p < 6; ++p) {
          const int c = na_code(m, fb + 3 + p);
          if (!code_col(c)) continue;
          double t = 0.0;
          if (p < 3) {
            // The density goes as 1/length and is subtracted in G, so its derivative comes out
            // positive. For an angle the term vanishes when all three are right angles, as the
            // cosines are then zero.
            t = Four_Pi * ph.Num_Dens / cm.len[static_cast<std::size_t>(p)];
          } else {
            // The other two angles follow in cyclic order: p = 4 gives x = 1, y = 2, z = 0.
            const std::size_t x = static_cast<std::size_t>(p - 3), y = (x + 1) % 3, z = (x + 2) % 3;
            t = Four_Pi * rho_p * cm.sa[x] * (cm.ca[x] - cm.ca[y] * cm.ca[z]) * Per_Degree;
          }
          for (int k = 0; k < rows; ++k) {
            const std::size_t e = static_cast<std::size_t>(k);
            (*Deriv)(k, c - 1) += static_cast<float>(env[e] * s * ph.Xfract * t * pat.R[e]);
          }
        }
      }
    }
    // Step 12: the scale column; step 13: scale and envelope.
    const int pb = 3 * i;
    // Has to run before Gcalc is multiplied by the scale: the derivative by the scale is the
    // enveloped G without it.
    if (deriv && code_col(na_code(m, pb)))
      for (int k = 0; k < rows; ++k)
        (*Deriv)(k, na_code(m, pb) - 1) = env[static_cast<std::size_t>(k)] * pat.Gcalc[static_cast<std::size_t>(k)];
    for (std::size_t k = 0; k < nu; ++k) pat.Gcalc[k] *= s * env[k];
    // Step 14: a fraction moves its phase against the last one.
    if (deriv && m.N_Phases > 1)
      for (int j = 0; j + 1 < m.N_Phases; ++j) {
        const int c = na_code(m, 3 * m.N_Patt + 11 * j);
        if (!code_col(c)) continue;
        for (int k = 0; k < rows; ++k) {
          const std::size_t e = static_cast<std::size_t>(k);
          (*Deriv)(k, c - 1) = env[e] * s * ((*Deriv)(k, c - 1) - last[e]);
        }
      }
    // Step 15: the damping column.
    if (deriv && code_col(na_code(m, pb + 1)))
      for (int k = 0; k < rows; ++k) {
        const std::size_t e = static_cast<std::size_t>(k);
        (*Deriv)(k, na_code(m, pb + 1) - 1) = -pat.Gcalc[e] * pat.Qdamp * pat.R[e] * pat.R[e];
      }
    // Step 16: the termination at Qmax of G(r) and of every column.
    if (pat.Use_Qmax) {
      detail::termination_filter(pat, pat.Gcalc);
      std::vector<float> y(nu);
      for (int c = 1; c <= ncols && rows == n; ++c) {
        for (int k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] = (*Deriv)(k, c - 1);
        detail::termination_filter(pat, y);
        for (int k = 0; k < n; ++k) (*Deriv)(k, c - 1) = y[static_cast<std::size_t>(k)];
      }
    }
  }
}

}  // namespace Harvend
