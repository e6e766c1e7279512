/*
 * Converts the six anisotropic betas of an atom into equivalent displacement values and the
 * principal axes of its ellipsoid. Equivalent_B works straight from the metric tensor of the cell
 * and also gives a standard uncertainty. Analyse_Ellipsoid instead builds the Cartesian U matrix
 * and diagonalises it, and Thermal_Ellipsoid_Report prints that result. The two routes differ in
 * scale: only the second multiplies by 1e-4, so it expects betas multiplied by 10^4.
 */
#include "main/results/thermal_ellipsoid.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "lib/maths/general/math_general.h"
#include "lib/maths/math3d/math_3d.h"
#include "main/results/report_lines.h"

namespace Cycle_Report {

namespace {

using Mat3 = std::array<std::array<float, 3>, 3>;
constexpr float pi = 3.14159265f;

}  // namespace

Equivalent_Displacement Equivalent_B(const TELK_Crystal_Metrics::Cell_Type& cell, const Beta_Set& b) {
  static constexpr int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
  std::array<double, 6> g{}, part{};  // coefficient of each beta; s.u. part of each parameter
  double sum = 0.0;
  for (std::size_t k = 0; k < 6; ++k) {
    const auto i = static_cast<std::size_t>(ij[k][0]), j = static_cast<std::size_t>(ij[k][1]);
    // B is 4/3 of the sum of beta_ij (a_i . a_j) over all nine terms; an off-diagonal beta stands
    // for two of them, hence 8/3. In a cubic cell of edge 5 with diagonal betas of 0.008, 3 * 4/3
    // * 25 * 0.008 = 0.8.
    g[k] = (i == j ? 4.0 : 8.0) / 3.0 * cell.GD[i][j];
    sum += g[k] * b.Beta[k];
  }
  double var = 0.0;
  std::array<bool, 6> done{};
  for (std::size_t k = 0; k < 6; ++k) {
    // Number 0 marks a beta that is not refined and has no part in the uncertainty.
    if (done[k] || b.Number[k] == 0) continue;
    // The slot sigma is |mult| times the parameter's: signs come from the multipliers.
    for (std::size_t q = k; q < 6; ++q)
      if (b.Number[q] == b.Number[k]) {
        // Slots driven by one parameter vary together, so their parts add with sign before
        // squaring: three parts of 1 give a variance of 9, not 3. Marking them keeps a later k
        // from counting them again.
        done[q] = true;
        part[k] += g[q] * (b.Mult[q] < 0.0f ? -1.0 : 1.0) * b.Sigma[q];
      }
    var += part[k] * part[k];
  }
  return {sum, std::sqrt(var)};
}

Ellipsoid_Analysis Analyse_Ellipsoid(const TELK_Crystal_Metrics::Cell_Type& cell, const std::array<float, 6>& beta) {
  // Symmetric beta over 2 pi^2, then U = A beta A^T in the Cartesian frame.
  const float k = 1.0f / (2.0f * pi * pi);
  // The betas come in the order 11, 22, 33, 12, 13, 23.
  const Mat3 b{{{beta[0] * k, beta[3] * k, beta[4] * k},
                {beta[3] * k, beta[1] * k, beta[5] * k},
                {beta[4] * k, beta[5] * k, beta[2] * k}}};
  const Mat3& A = cell.Cr_Orth_cel;
  Mat3 u{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) s += A[i][p] * b[p][q] * A[j][q];
      u[i][j] = s;
    }
  Ellipsoid_Analysis r;
  // Eigenvectors are read as columns below: E[q][i] is component q of axis i.
  TELK_Math_3D::Matrix_DiagEigen(u, r.U, r.E);
  float sum = 0.0f;
  for (auto& l : r.U) {
    l *= 1.0e-4f;
    sum += l;
    // An eigenvalue of exactly 0 still counts as positive.
    if (l < 0.0f) r.Positive = false;
  }
  r.Uequiv = sum / 3.0f;
  r.Bequiv = 8.0f * pi * pi * r.Uequiv;
  // Uequiv and Bequiv are already set here, but the angles are not computed for such a matrix.
  if (!r.Positive) return r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Column j of A is cell edge j in the Cartesian frame, so this dot product over the edge
      // length is the cosine of the angle between them.
      float c = 0.0f;
      for (int q = 0; q < 3; ++q) c += r.E[q][i] * A[q][j];
      const float len = cell.Cell_Len[static_cast<std::size_t>(j)];
      c = len > 0.0f ? c / len : 0.0f;
      // Rounding can push the cosine slightly past 1, where the arc cosine is undefined.
      c = std::clamp(c, -1.0f, 1.0f);
      r.Angle[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = TELK_Math_General::Acosd_sp(c);
    }
  return r;
}

void Thermal_Ellipsoid_Report(const Run_Model::Control_File_Model& m, int phase, const std::array<float, 6>& beta,
                              std::ostream& listing) {
  using report_lines::put;
  using V = fortran_io::Value;
  const auto r = Analyse_Ellipsoid(m.Phase(phase).Cell_Rec, beta);
  std::ostream* o = &listing;
  const auto d = [](float x) { return V(static_cast<double>(x)); };
  put(o, "(/A)", {std::string("    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)")});
  for (int i = 0; i < 3; ++i)
    put(o, "(5X,F10.5,A,3(1X,F10.5))",
        {d(r.U[i]), std::string("          ----"), d(r.E[0][i]), d(r.E[1][i]), d(r.E[2][i])});
  for (int i = 0; i < 3; ++i)
    if (r.U[i] < 0.0f) put(o, "(/A)", {std::string("   -> Matrix U non-positive definite! ")});
  put(o, "(/A,F8.4)", {std::string("    Isotropic temperature factor Uequiv(A**2): "), d(r.Uequiv)});
  put(o, "(A,F8.4/)", {std::string("    Isotropic temperature factor Bequiv(A**2): "), d(r.Bequiv)});
  // Stopping here avoids the square root of a negative eigenvalue and the angles left uncomputed.
  if (!r.Positive) return;
  put(o, "(A)", {std::string("     R.M.S. in ANGSTROMS ------       Angles with A, B, C")});
  for (int i = 0; i < 3; ++i)
    put(o, "(5X,F10.5,A,3(1X,F10.3))",
        {d(std::sqrt(r.U[i])), std::string("          ----"), d(r.Angle[i][0]), d(r.Angle[i][1]), d(r.Angle[i][2])});
}

}  // namespace Cycle_Report
