// TELK_Crystal_Metrics: Niggli reduction (Krivy-Gruber steps with a
// tolerance scaled by the cell) and the search of small integer
// transformation matrices between two cells.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Crystal_Metrics {

namespace {

// Parameters that Set_Crystal_Cell would store for the metric M G M^T.
void candidate_params(const Mat3& m, const Mat3& g, Vec3& len, Vec3& ang) {
  detail::params_from_metric(detail::transform_metric(m, g), len, ang);
  for (float& x : ang)
    if (x < 1.0e-5f) x = 90.0f;
}

// The first integer matrix (entries -2..2, filled column by column, the
// first entry varying slowest) of determinant +1 that turns the metric g
// into a cell within tol (sum of absolute differences of the six
// parameters) of (len, ang).  trm holds the last candidate examined.
bool search_transform(const Mat3& g, const Vec3& lenB, const Vec3& angB, float tol, Mat3& trm) {
  int t[3][3];  // t[row][col]
  for (t[0][0] = -2; t[0][0] <= 2; ++t[0][0])
    for (t[1][0] = -2; t[1][0] <= 2; ++t[1][0])
      for (t[2][0] = -2; t[2][0] <= 2; ++t[2][0])
        for (t[0][1] = -2; t[0][1] <= 2; ++t[0][1])
          for (t[1][1] = -2; t[1][1] <= 2; ++t[1][1])
            for (t[2][1] = -2; t[2][1] <= 2; ++t[2][1]) {
              // cofactors of the third column: det = sum t(i,3) x(i)
              const int x0 = t[1][0] * t[2][1] - t[2][0] * t[1][1];
              const int x1 = t[2][0] * t[0][1] - t[0][0] * t[2][1];
              const int x2 = t[0][0] * t[1][1] - t[1][0] * t[0][1];
              if (x0 == 0 && x1 == 0 && x2 == 0) continue;
              for (t[0][2] = -2; t[0][2] <= 2; ++t[0][2])
                for (t[1][2] = -2; t[1][2] <= 2; ++t[1][2]) {
                  const int partial = t[0][2] * x0 + t[1][2] * x1;
                  for (t[2][2] = -2; t[2][2] <= 2; ++t[2][2]) {
                    if (partial + t[2][2] * x2 != 1) continue;
                    Mat3 m{};
                    for (int i = 0; i < 3; ++i)
                      for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(t[i][j]);
                    trm = m;
                    Vec3 len{}, ang{};
                    candidate_params(m, g, len, ang);
                    float s = 0.0f;
                    for (int i = 0; i < 3; ++i) s += std::fabs(len[i] - lenB[i]);
                    if (!(s < tol)) continue;  // the sum only grows
                    for (int i = 0; i < 3; ++i) s += std::fabs(ang[i] - angB[i]);
                    if (s < tol) return true;
                  }
                }
            }
  return false;
}

// The reduction works in double precision on the metric of the input
// lattice and an integer transformation T: every step changes T, and A, B,
// C, xi, eta, zeta are read from T G T^T afresh, so the result is always a
// basis of the input lattice.
using DMat = std::array<std::array<double, 3>, 3>;
using ITrans = std::array<std::array<int, 3>, 3>;

// A positive-definite metric: finite, positive diagonal and leading minors.
bool positive_metric(const DMat& g) {
  for (const auto& r : g)
    for (double x : r)
      if (!std::isfinite(x)) return false;
  if (!(g[0][0] > 0.0 && g[1][1] > 0.0 && g[2][2] > 0.0)) return false;
  if (!(g[0][0] * g[1][1] - g[0][1] * g[0][1] > 0.0)) return false;
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  return det > 0.0;
}

DMat metric_of_niggli(const Niggli_Mat& n) {
  return {{{n[0][0], n[1][2], n[1][1]}, {n[1][2], n[0][1], n[1][0]}, {n[1][1], n[1][0], n[0][2]}}};
}

// Metric of six cell parameters, in double precision.
DMat metric_of_params(const std::array<double, 6>& p) {
  constexpr double rad = 3.14159265358979323846 / 180.0;
  auto cosd = [](double x) { return std::fabs(x - 90.0) < 1e-12 ? 0.0 : std::cos(x * rad); };
  const double a = p[0], b = p[1], c = p[2];
  const double ca = cosd(p[3]), cb = cosd(p[4]), cg = cosd(p[5]);
  return {{{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}}};
}

DMat transformed(const ITrans& t, const DMat& g) { return detail::transform_metric(t, g); }

int determinant(const ITrans& t) {
  return t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) - t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
         t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
}

// Basis flips (a, b, c by i, j, k) that give xi, eta, zeta the signs f
// (xi' = j k xi, eta' = i k eta, zeta' = i j zeta), with determinant +1.
void apply_signs(ITrans& tr, int fxi, int feta) {
  int s[3] = {feta, fxi, 1};
  if (s[0] * s[1] * s[2] < 0)
    for (int& x : s) x = -x;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tr[i][j] *= s[i];
}

// Cell parameters of a metric, computed in double precision.
void cell_of_metric(const DMat& g, Cell_Type& cell) {
  constexpr double deg = 180.0 / 3.14159265358979323846;
  const double a = std::sqrt(g[0][0]), b = std::sqrt(g[1][1]), c = std::sqrt(g[2][2]);
  auto ang = [&](double x, double l1, double l2) {
    return static_cast<float>(std::acos(std::clamp(x / (l1 * l2), -1.0, 1.0)) * deg);
  };
  Set_Crystal_Cell({static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)},
                   {ang(g[1][2], b, c), ang(g[0][2], a, c), ang(g[0][1], a, b)}, cell);
}

struct Reduced {
  DMat g{};  // T G T^T
  ITrans t{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  bool done = false;
};

// The Krivy-Gruber steps with the tolerance of the input cell, from the
// basis t0 of the input lattice.
Reduced reduce_from(const DMat& g0, const ITrans& t0) {
  Reduced r;
  r.t = t0;
  // The tolerance is set once from the input cell: 1e-4 of the geometric
  // mean of its three lengths.
  const double eps = 1.0e-4 * std::pow(g0[0][0] * g0[1][1] * g0[2][2], 1.0 / 6.0);
  auto exceeds = [&eps](double x, double y) { return x - eps > y; };
  auto equal = [&](double x, double y) { return !exceeds(x, y) && !exceeds(y, x); };
  auto negative = [&eps](double x) { return x < -eps; };
  auto sgn = [&](double x) { return negative(x) ? -1 : 1; };
  auto tri = [&](double x) { return std::fabs(x) < eps ? 0 : (negative(x) ? -1 : 1); };
  ITrans& tr = r.t;
  auto add_row = [&tr](int dst, int src, int f) {
    for (int j = 0; j < 3; ++j) tr[dst][j] += f * tr[src][j];
  };
  double A = 0, B = 0, C = 0, xi = 0, eta = 0, zeta = 0;
  auto read = [&]() {
    r.g = transformed(tr, g0);
    A = r.g[0][0], B = r.g[1][1], C = r.g[2][2];
    xi = 2.0 * r.g[1][2], eta = 2.0 * r.g[0][2], zeta = 2.0 * r.g[0][1];
  };
  read();
  std::vector<ITrans> seen;
  for (int pass = 0; pass < 100; ++pass) {
    // 1: a' = -b, b' = -a, c' = -c
    if (exceeds(A, B) || (equal(A, B) && exceeds(std::fabs(xi), std::fabs(eta)))) {
      std::swap(tr[0], tr[1]);
      for (auto& row : tr)
        for (int& x : row) x = -x;
      read();
    }
    // 2: a' = -a, b' = -c, c' = -b
    if (exceeds(B, C) || (equal(B, C) && exceeds(std::fabs(eta), std::fabs(zeta)))) {
      std::swap(tr[1], tr[2]);
      for (auto& row : tr)
        for (int& x : row) x = -x;
      read();
      continue;
    }
    // 3: all three scalar products of one sign
    const int txi = tri(xi), teta = tri(eta), tzeta = tri(zeta);
    if (txi * teta * tzeta > 0) {
      apply_signs(tr, txi, teta);
    } else {
      // wanted flips: -t for the clear signs; a zero is free and takes the
      // value that keeps the product of the three at +1
      int f[3] = {-txi, -teta, -tzeta};
      int prod = 1, first_free = -1;
      for (int i = 0; i < 3; ++i) {
        if (f[i] == 0) {
          if (first_free < 0) first_free = i;
          f[i] = 1;
        }
        prod *= f[i];
      }
      if (prod < 0 && first_free >= 0) f[first_free] = -1;
      apply_signs(tr, f[0], f[1]);
    }
    read();
    // Values within the tolerance of a boundary of the reduced domain can
    // send the steps round a cycle of cells that are all reduced within
    // it: a basis met before at this point ends the reduction.
    if (std::find(seen.begin(), seen.end(), tr) != seen.end()) {
      r.done = true;
      break;
    }
    seen.push_back(tr);
    // 4: c' = c - s b
    if (exceeds(std::fabs(xi), B) || (equal(xi, B) && exceeds(zeta, 2.0 * eta)) ||
        (equal(xi, -B) && negative(zeta))) {
      add_row(2, 1, -sgn(xi));
      read();
      continue;
    }
    // 5: c' = c - s a
    if (exceeds(std::fabs(eta), A) || (equal(eta, A) && exceeds(zeta, 2.0 * xi)) ||
        (equal(eta, -A) && negative(zeta))) {
      add_row(2, 0, -sgn(eta));
      read();
      continue;
    }
    // 6: b' = b - s a
    if (exceeds(std::fabs(zeta), A) || (equal(zeta, A) && exceeds(eta, 2.0 * xi)) ||
        (equal(zeta, -A) && negative(eta))) {
      add_row(1, 0, -sgn(zeta));
      read();
      continue;
    }
    // 7: c' = c + a + b
    const double S = A + B + xi + eta + zeta;
    if (S < -eps || (std::fabs(S) < eps && 2.0 * (A + eta) + zeta > eps)) {
      add_row(2, 0, 1);
      add_row(2, 1, 1);
      read();
      continue;
    }
    r.done = true;
    break;
  }
  return r;
}

// The steps from the input basis, at most 100 passes.
Reduced reduce(const DMat& g0) { return reduce_from(g0, ITrans{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}); }

Niggli_Mat niggli_of(const DMat& g) {
  return {{{static_cast<float>(g[0][0]), static_cast<float>(g[1][1]), static_cast<float>(g[2][2])},
           {static_cast<float>(g[1][2]), static_cast<float>(g[0][2]), static_cast<float>(g[0][1])}}};
}

// The reduced matrix: a cell of the second type (not all three products
// positive) writes its zero products as non-positive zeros.
Niggli_Mat reduced_niggli(const DMat& g) {
  Niggli_Mat n = niggli_of(g);
  if (!(n[1][0] > 0.0f && n[1][1] > 0.0f && n[1][2] > 0.0f))
    for (float& x : n[1])
      if (x == 0.0f) x = -0.0f;
  return n;
}

// Reduction of a double-precision metric with the outputs of the entry
// forms; N_Mat receives the reduced (or unfinished) Niggli matrix.
void reduce_metric(const DMat& g, Niggli_Mat& N_Mat, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  if (!positive_metric(g)) {
    detail::fail(" The Niggli matrix is not a positive-definite metric!");
    return;
  }
  Cell_Type cell_in;
  const bool want_search = Trans != nullptr && Cell != nullptr;
  if (want_search) cell_of_metric(g, cell_in);
  const Reduced r = reduce(g);
  N_Mat = reduced_niggli(r.g);
  if (!r.done) {
    detail::fail(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return;
  }
  // The reduced metric is T G T^T of a unimodular T by construction.
  if (determinant(r.t) != 1 || !positive_metric(r.g)) {
    detail::fail(" The Niggli reduction lost the lattice of the input cell!");
    return;
  }
  const double C = r.g[2][2];
  if (Niggli_Point_Out)
    *Niggli_Point_Out = {static_cast<float>(r.g[0][0] / C), static_cast<float>(r.g[1][1] / C),
                         static_cast<float>(2.0 * r.g[1][2] / C), static_cast<float>(2.0 * r.g[0][2] / C),
                         static_cast<float>(2.0 * r.g[0][1] / C)};
  if (Cell) cell_of_metric(r.g, *Cell);
  if (want_search) {
    // A small matrix found by the search is kept when it gives the reduced
    // metric itself; else the transformation followed through the steps.
    Mat3 found{};
    bool exact = search_transform(cell_in.GD, Cell->Cell_Len, Cell->Cell_Ang, 0.3f, found);
    if (exact) {
      ITrans m{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<int>(std::lround(found[i][j]));
      const DMat gm = transformed(m, g);
      const double scale = std::max({r.g[0][0], r.g[1][1], r.g[2][2]});
      for (int i = 0; i < 3 && exact; ++i)
        for (int j = 0; j < 3 && exact; ++j) exact = std::fabs(gm[i][j] - r.g[i][j]) <= 1.0e-10 * scale;
    }
    if (!exact)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) found[i][j] = static_cast<float>(r.t[i][j]);
    *Trans = found;
  }
}

}  // namespace

void Niggli_Cell_NiggliMat(Niggli_Mat& N_Mat, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  reduce_metric(metric_of_niggli(N_Mat), N_Mat, Niggli_Point_Out, Cell, Trans);
}

namespace {

template <class T>
void niggli_abc(std::array<T, 6>& Ad, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  const DMat g = metric_of_params({static_cast<double>(Ad[0]), static_cast<double>(Ad[1]), static_cast<double>(Ad[2]),
                                   static_cast<double>(Ad[3]), static_cast<double>(Ad[4]), static_cast<double>(Ad[5])});
  Niggli_Mat n = niggli_of(g);
  Cell_Type work;
  reduce_metric(g, n, Niggli_Point_Out, &work, Trans);
  if (Crys_Err_Flag) return;
  if (Cell) *Cell = work;
  Ad = {work.Cell_Len[0], work.Cell_Len[1], work.Cell_Len[2], work.Cell_Ang[0], work.Cell_Ang[1], work.Cell_Ang[2]};
}

template <class T>
void niggli_params(T& A, T& B, T& C, T& Alpha, T& Beta, T& Gamma, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell,
                   Mat3* Trans) {
  Init_Err_Crys();
  // Each angle at least one degree below the sum of the other two; then
  // the metric must be positive definite.
  const double al = static_cast<double>(Alpha), be = static_cast<double>(Beta), ga = static_cast<double>(Gamma);
  if (ga + 1.0 > al + be || be + 1.0 > al + ga || al + 1.0 > be + ga) {
    detail::fail(" The provided angles cannot set a unit cell!");
    return;
  }
  const DMat g = metric_of_params({static_cast<double>(A), static_cast<double>(B), static_cast<double>(C),
                                   static_cast<double>(Alpha), static_cast<double>(Beta), static_cast<double>(Gamma)});
  // Angles that pass the test but close no cell, and lengths that are not
  // positive, are what Set_Crystal_Cell refuses: its message stands.
  if (!(A > 0 && B > 0 && C > 0) || !positive_metric(g)) {
    detail::fail(" Bad cell parameters ");
    return;
  }
  // The input is not built as a record: a skewed basis of a good lattice
  // may be too close to singular for one in single precision.
  Cell_Type work;
  Niggli_Mat n = niggli_of(g);
  reduce_metric(g, n, Niggli_Point_Out, &work, Trans);
  if (Crys_Err_Flag) return;
  if (Cell) {
    *Cell = work;
  } else {
    A = work.Cell_Len[0];
    B = work.Cell_Len[1];
    C = work.Cell_Len[2];
    Alpha = work.Cell_Ang[0];
    Beta = work.Cell_Ang[1];
    Gamma = work.Cell_Ang[2];
  }
}

}  // namespace

void Niggli_Cell_ABC(std::array<float, 6>& Ad, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  niggli_abc(Ad, Niggli_Point_Out, Cell, Trans);
}

void Niggli_Cell_ABC(std::array<double, 6>& Ad, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  niggli_abc(Ad, Niggli_Point_Out, Cell, Trans);
}

void Niggli_Cell_Params(float& A, float& B, float& C, float& Alpha, float& Beta, float& Gamma,
                        Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  niggli_params(A, B, C, Alpha, Beta, Gamma, Niggli_Point_Out, Cell, Trans);
}

void Niggli_Cell_Params(double& A, double& B, double& C, double& Alpha, double& Beta, double& Gamma,
                        Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  niggli_params(A, B, C, Alpha, Beta, Gamma, Niggli_Point_Out, Cell, Trans);
}

void Niggli_Cell_Type(Cell_Type& CellT, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  Init_Err_Crys();
  Cell_Type work = CellT;
  const DMat g = metric_of_params({CellT.Cell_Len[0], CellT.Cell_Len[1], CellT.Cell_Len[2], CellT.Cell_Ang[0],
                                   CellT.Cell_Ang[1], CellT.Cell_Ang[2]});
  Niggli_Mat n = niggli_of(g);
  reduce_metric(g, n, Niggli_Point_Out, &work, Trans);
  if (Crys_Err_Flag) return;
  if (Cell)
    *Cell = work;
  else
    CellT = work;
}

void Niggli_Cell_Vect(const Vec3& A, const Vec3& B, const Vec3& C, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell,
                      Mat3* Trans) {
  if (!(std::fabs(TELK_Math_3D::Determ_V_R(A, B, C)) >= 1.0e-4f)) {
    detail::fail(" The three input vectors are nor linearly independent!");
    return;
  }
  auto dot = [](const Vec3& u, const Vec3& v) {
    return static_cast<double>(u[0]) * v[0] + static_cast<double>(u[1]) * v[1] + static_cast<double>(u[2]) * v[2];
  };
  const DMat g{{{dot(A, A), dot(A, B), dot(A, C)}, {dot(A, B), dot(B, B), dot(B, C)}, {dot(A, C), dot(B, C), dot(C, C)}}};
  Niggli_Mat n = niggli_of(g);
  Cell_Type work;
  reduce_metric(g, n, Niggli_Point_Out, &work, Trans);
  if (!Crys_Err_Flag && Cell) *Cell = work;
}

void Get_Transfm_Matrix(const Cell_Type& CellA, const Cell_Type& CellB, Mat3& Trm, bool& Ok, std::optional<float> Tol) {
  Ok = false;
  const float tol = Tol.value_or(0.3f);
  Ok = search_transform(CellA.GD, CellB.Cell_Len, CellB.Cell_Ang, tol, Trm);
}

}  // namespace TELK_Crystal_Metrics
