// TELK_Crystal_Metrics: Niggli reduction (Krivy-Gruber steps with a
// tolerance scaled by the cell) and the search of small integer
// transformation matrices between two cells.
#include <cmath>
#include <utility>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/cryst_types/crystal_metrics_internal.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"

namespace TELK_Crystal_Metrics {

using TELK_Math_General::Acosd_sp;
using TELK_Math_General::Cosd_sp;

namespace {

// Cell of a Niggli matrix (A, B, C; b.c, a.c, a.b).
void cell_from_niggli(const Niggli_Mat& n, Cell_Type& cell) {
  Vec3 len{std::sqrt(n[0][0]), std::sqrt(n[0][1]), std::sqrt(n[0][2])};
  Vec3 ang{Acosd_sp(n[1][0] / (len[1] * len[2])), Acosd_sp(n[1][1] / (len[0] * len[2])),
           Acosd_sp(n[1][2] / (len[0] * len[1]))};
  Set_Crystal_Cell(len, ang, cell);
}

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

// A positive-definite metric: positive diagonal, positive leading minors.
bool positive_metric(const Niggli_Mat& n) {
  for (const auto& r : n)
    for (float x : r)
      if (!std::isfinite(x)) return false;
  const double A = n[0][0], B = n[0][1], C = n[0][2];
  const double bc = n[1][0], ac = n[1][1], ab = n[1][2];
  if (!(A > 0.0 && B > 0.0 && C > 0.0)) return false;
  if (!(A * B - ab * ab > 0.0)) return false;
  const double det = A * (B * C - bc * bc) - ab * (ab * C - bc * ac) + ac * (ab * bc - B * ac);
  return det > 0.0;
}

// Basis flips (a, b, c by i, j, k) that give xi, eta, zeta the signs f
// (xi' = j k xi, eta' = i k eta, zeta' = i j zeta), with determinant +1.
void apply_signs(int (&tr)[3][3], int fxi, int feta) {
  int s[3] = {feta, fxi, 1};
  if (s[0] * s[1] * s[2] < 0)
    for (int& x : s) x = -x;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) tr[i][j] *= s[i];
}

}  // namespace

void Niggli_Cell_NiggliMat(Niggli_Mat& N_Mat, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  if (!positive_metric(N_Mat)) {
    detail::fail(" The Niggli matrix is not a positive-definite metric!");
    return;
  }
  Cell_Type cell_in;
  const bool want_search = Trans != nullptr && Cell != nullptr;
  if (want_search) cell_from_niggli(N_Mat, cell_in);

  float A = N_Mat[0][0], B = N_Mat[0][1], C = N_Mat[0][2];
  float xi = 2.0f * N_Mat[1][0], eta = 2.0f * N_Mat[1][1], zeta = 2.0f * N_Mat[1][2];
  const float eps =
      static_cast<float>(1.0e-4 * std::pow(static_cast<double>(A) * B * C, 1.0 / 6.0));
  auto exceeds = [eps](float x, float y) { return x - eps > y; };
  auto equal = [&](float x, float y) { return !exceeds(x, y) && !exceeds(y, x); };
  auto negative = [eps](float x) { return x < -eps; };
  auto sgn = [&](float x) { return negative(x) ? -1.0f : 1.0f; };
  auto tri = [&](float x) { return std::fabs(x) < eps ? 0 : (negative(x) ? -1 : 1); };

  // Rows: the current basis vectors on the input ones.
  int tr[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  auto add_row = [&tr](int dst, int src, int f) {
    for (int j = 0; j < 3; ++j) tr[dst][j] += f * tr[src][j];
  };

  bool reduced = false;
  for (int pass = 0; pass < 100 && !reduced; ++pass) {
    // 1: a' = -b, b' = -a, c' = -c
    if (exceeds(A, B) || (equal(A, B) && exceeds(std::fabs(xi), std::fabs(eta)))) {
      std::swap(A, B);
      std::swap(xi, eta);
      for (int j = 0; j < 3; ++j) {
        const int r0 = tr[0][j];
        tr[0][j] = -tr[1][j];
        tr[1][j] = -r0;
        tr[2][j] = -tr[2][j];
      }
    }
    // 2: a' = -a, b' = -c, c' = -b
    if (exceeds(B, C) || (equal(B, C) && exceeds(std::fabs(eta), std::fabs(zeta)))) {
      std::swap(B, C);
      std::swap(eta, zeta);
      for (int j = 0; j < 3; ++j) {
        const int r1 = tr[1][j];
        tr[0][j] = -tr[0][j];
        tr[1][j] = -tr[2][j];
        tr[2][j] = -r1;
      }
      continue;
    }
    // 3: all three scalar products of one sign
    const int txi = tri(xi), teta = tri(eta), tzeta = tri(zeta);
    if (txi * teta * tzeta > 0) {
      apply_signs(tr, txi, teta);
      xi = std::fabs(xi);
      eta = std::fabs(eta);
      zeta = std::fabs(zeta);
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
      xi = -std::fabs(xi);
      eta = -std::fabs(eta);
      zeta = -std::fabs(zeta);
    }
    // 4: c' = c - s b
    if (exceeds(std::fabs(xi), B) || (equal(xi, B) && exceeds(zeta, 2.0f * eta)) ||
        (equal(xi, -B) && negative(zeta))) {
      const float s = sgn(xi);
      const float nC = B + C - s * xi, neta = eta - s * zeta, nxi = xi - 2.0f * s * B;
      C = nC;
      eta = neta;
      xi = nxi;
      add_row(2, 1, -static_cast<int>(s));
      continue;
    }
    // 5: c' = c - s a
    if (exceeds(std::fabs(eta), A) || (equal(eta, A) && exceeds(zeta, 2.0f * xi)) ||
        (equal(eta, -A) && negative(zeta))) {
      const float s = sgn(eta);
      const float nC = A + C - s * eta, nxi = xi - s * zeta, neta = eta - 2.0f * s * A;
      C = nC;
      xi = nxi;
      eta = neta;
      add_row(2, 0, -static_cast<int>(s));
      continue;
    }
    // 6: b' = b - s a
    if (exceeds(std::fabs(zeta), A) || (equal(zeta, A) && exceeds(eta, 2.0f * xi)) ||
        (equal(zeta, -A) && negative(eta))) {
      const float s = sgn(zeta);
      const float nB = A + B - s * zeta, nxi = xi - s * eta, nzeta = zeta - 2.0f * s * A;
      B = nB;
      xi = nxi;
      zeta = nzeta;
      add_row(1, 0, -static_cast<int>(s));
      continue;
    }
    // 7: c' = c + a + b
    const float S = A + B + xi + eta + zeta;
    if (S < -eps || (std::fabs(S) < eps && 2.0f * (A + eta) + zeta > eps)) {
      const float nC = A + B + C + xi + eta + zeta, nxi = 2.0f * B + xi + zeta, neta = 2.0f * A + eta + zeta;
      C = nC;
      xi = nxi;
      eta = neta;
      add_row(2, 0, 1);
      add_row(2, 1, 1);
      continue;
    }
    reduced = true;
  }

  N_Mat = {{{A, B, C}, {xi * 0.5f, eta * 0.5f, zeta * 0.5f}}};
  if (!reduced) {
    detail::fail(" The limit of iterations in Niggli_Cell_NiggliMat has been reached!");
    return;
  }
  if (Niggli_Point_Out) *Niggli_Point_Out = {A / C, B / C, xi / C, eta / C, zeta / C};
  if (Cell) cell_from_niggli(N_Mat, *Cell);
  if (want_search) {
    Mat3 found{};
    if (!search_transform(cell_in.GD, Cell->Cell_Len, Cell->Cell_Ang, 0.3f, found)) {
      // no small matrix fits: the transformation followed through the steps
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) found[i][j] = static_cast<float>(tr[i][j]);
    }
    *Trans = found;
  }
}

void Niggli_Cell_ABC(std::array<float, 6>& Ad, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  Niggli_Mat n{{{Ad[0] * Ad[0], Ad[1] * Ad[1], Ad[2] * Ad[2]},
                {Ad[1] * Ad[2] * Cosd_sp(Ad[3]), Ad[2] * Ad[0] * Cosd_sp(Ad[4]), Ad[0] * Ad[1] * Cosd_sp(Ad[5])}}};
  Cell_Type work;
  Niggli_Cell_NiggliMat(n, Niggli_Point_Out, &work, Trans);
  if (Crys_Err_Flag) return;
  if (Cell) *Cell = work;
  const float a = std::sqrt(n[0][0]), b = std::sqrt(n[0][1]), c = std::sqrt(n[0][2]);
  Ad = {a, b, c, Acosd_sp(n[1][0] / (b * c)), Acosd_sp(n[1][1] / (c * a)), Acosd_sp(n[1][2] / (a * b))};
}

namespace {
Niggli_Mat niggli_of_metric(const Mat3& g) { return {{{g[0][0], g[1][1], g[2][2]}, {g[1][2], g[0][2], g[0][1]}}}; }
}  // namespace

void Niggli_Cell_Params(float& A, float& B, float& C, float& Alpha, float& Beta, float& Gamma,
                        Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  Init_Err_Crys();
  if (Gamma + 1.0f > Alpha + Beta || Beta + 1.0f > Alpha + Gamma || Alpha + 1.0f > Beta + Gamma) {
    detail::fail(" The provided angles cannot set a unit cell!");
    return;
  }
  Cell_Type work;
  Set_Crystal_Cell({A, B, C}, {Alpha, Beta, Gamma}, work);
  if (Crys_Err_Flag) return;
  Niggli_Mat n = niggli_of_metric(work.GD);
  Niggli_Cell_NiggliMat(n, Niggli_Point_Out, &work, Trans);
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

void Niggli_Cell_Type(Cell_Type& CellT, Niggli_Point* Niggli_Point_Out, Cell_Type* Cell, Mat3* Trans) {
  Init_Err_Crys();
  Cell_Type work = CellT;
  Niggli_Mat n = niggli_of_metric(work.GD);
  Niggli_Cell_NiggliMat(n, Niggli_Point_Out, &work, Trans);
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
  Niggli_Mat n{{{detail::dot(A, A), detail::dot(B, B), detail::dot(C, C)},
                {detail::dot(B, C), detail::dot(C, A), detail::dot(A, B)}}};
  Cell_Type work;
  Niggli_Cell_NiggliMat(n, Niggli_Point_Out, &work, Trans);
  if (!Crys_Err_Flag && Cell) *Cell = work;
}

void Get_Transfm_Matrix(const Cell_Type& CellA, const Cell_Type& CellB, Mat3& Trm, bool& Ok, std::optional<float> Tol) {
  Ok = false;
  const float tol = Tol.value_or(0.3f);
  Ok = search_transform(CellA.GD, CellB.Cell_Len, CellB.Cell_Ang, tol, Trm);
}

}  // namespace TELK_Crystal_Metrics
