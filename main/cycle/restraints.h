// Restraints: the extra observations that the least-squares cycle adds to
// its normal equations after the Chi2 step and before the solution: the soft
// distance, angle and moment constraints of every phase and the linear
// restraints between refined parameters.
//
// Each restraint is one observation y_obs with weight w = C / sigma^2 (C the
// cycle's global Chi2).  Its derivative row is formed over the refined
// parameters first (a parameter met through several coordinates or atoms
// sums its terms), then w g g^T goes to the upper triangle of RJAC and
// w r g to VX.  RJAC is row-major with leading dimension ld, parameter j
// (1-based) at index j - 1.  Calculated values and per-kind statistics are
// left in the model for the cycle report and the control-file writer.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "main/model/control_model.h"

namespace Restraints {

using Vec3d = std::array<double, 3>;

// The cell seen by the soft constraints of a phase: the lengths and the
// metric of unit vectors along the axes (1 on the diagonal, cosines off it).
struct Constraint_Cell {
  Vec3d abc{1.0, 1.0, 1.0};
  std::array<Vec3d, 3> G{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};
// The cell of phase n in the first pattern in use that it contributes to
// (its first pattern when none).
Constraint_Cell Phase_Constraint_Cell(const Run_Model::Control_File_Model& m, int n);

// Distance from x1 to s R(|k|) x2 + t: d, g1 = (a n_1, b n_2, c n_3) with
// n = G D, g2 = -s R^T g1 (both not divided by d) and s.  False when |k| is
// not 1..36.
bool Constraint_Distance(const Constraint_Cell& cell, const Vec3d& x1, const Vec3d& x2,
                         const Run_Model::Distance_Restraint& c, double& d, Vec3d& g1, Vec3d& g2, int& s);

// Angle at the second atom between x1 and the third atom, the second and
// third taken through their operations: theta in degrees and its
// derivatives with respect to the fractional coordinates of the three
// atoms.  False (theta still set, derivatives zero) when the angle has no
// derivative: an arm of zero length, or theta 0 or 180 degrees.
bool Constraint_Angle(const Constraint_Cell& cell, const Vec3d& x1, const Vec3d& x2, const Vec3d& x3,
                      const Run_Model::Angle_Restraint& c, double& theta, Vec3d& g1, Vec3d& g2, Vec3d& g3);

// The normal equations of the cycle, for both routines.
struct Normal_Block {
  int n = 0;  // refined parameters
  float* rjac = nullptr;
  int ld = 0;
  float* vx = nullptr;
};

// Soft constraints of every phase with the cycle's Chi2 C.  A constraint
// whose value has no derivative (zero distance, angle 0 or 180, zero moment)
// enters the sums only, with a warning; one with an unresolved atom is
// skipped with a warning.  Warnings go to screen.
void Apply_Soft_Constraints(Run_Model::Control_File_Model& m, float C, const Normal_Block& eq,
                            const std::function<void(const std::string&)>& screen);

// Linear restraints with the cycle's Chi2 C: LR_Calc of each and
// Restraint_Sum.  Terms with a parameter number outside 1..n enter the
// value (number 0 as VALX(0)) but not the normal equations.
void Apply_Linear_Restraints(Run_Model::Control_File_Model& m, float C, const Normal_Block& eq);

}  // namespace Restraints
