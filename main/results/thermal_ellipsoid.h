// Principal axes of an anisotropic displacement, for the cycle report.
// The six betas come in the control file's dimensionless form (beta11,
// beta22, beta33, beta12, beta13, beta23) multiplied by 10000; the tensor is
// turned into Cartesian U of the phase's cell and diagonalised, and the
// analysis goes to the listing: eigenvalues and eigenvectors, Uequiv and
// Bequiv, and for a positive definite tensor the R.M.S. displacements with
// the angles of the principal axes to a, b, c.
#pragma once

#include <array>
#include <iosfwd>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/model/control_model.h"

namespace Cycle_Report {

// What the analysis finds; the report prints it.
struct Ellipsoid_Analysis {
  std::array<float, 3> U{};                  // eigenvalues (A^2), in the order found
  std::array<std::array<float, 3>, 3> E{};   // column i: the unit eigenvector of U[i] (Cartesian)
  float Uequiv = 0.0f, Bequiv = 0.0f;
  bool Positive = true;                      // no negative eigenvalue
  std::array<std::array<float, 3>, 3> Angle{};  // [axis][a, b, c] in degrees, when positive
};

// Beq = 4/3 sum_ij beta_ij a_i.a_j of the dimensionless betas (beta11,
// beta22, beta33, beta12, beta13, beta23) in `cell`, with its s.u. from the
// betas' s.u.s: betas of one refined parameter (same number, multipliers
// `mult`) move together, distinct parameters are taken as independent.
// Ueq is Beq / 8 pi^2.
struct Equivalent_Displacement {
  double Beq = 0.0, Sigma_Beq = 0.0;
};
struct Beta_Set {
  std::array<float, 6> Beta{}, Sigma{}, Mult{};
  std::array<int, 6> Number{};  // refined-parameter number, 0 when not refined
};
Equivalent_Displacement Equivalent_B(const TELK_Crystal_Metrics::Cell_Type& cell, const Beta_Set& b);

Ellipsoid_Analysis Analyse_Ellipsoid(const TELK_Crystal_Metrics::Cell_Type& cell, const std::array<float, 6>& beta);

// The analysis of atom betas `beta` (x 10^4) of phase `phase` to `listing`.
void Thermal_Ellipsoid_Report(const Run_Model::Control_File_Model& m, int phase, const std::array<float, 6>& beta,
                              std::ostream& listing);

}  // namespace Cycle_Report
