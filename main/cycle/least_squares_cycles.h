// Refinement_Cycle: the refinement cycles of a job.  One cycle zeroes the
// normal equations, runs the profile pass (which accumulates them), forms the
// global Chi2, tests for divergence, solves, hands the shifts to the report
// and tests for convergence.  The driver never changes a parameter itself.
//
// A cycle accumulates in single precision; where the normal matrix proves
// ill-conditioned for it (Normal_Equations::Largest_Variance_Inflation above
// Double_Precision_Inflation) the profile pass runs again accumulating in
// double, the matrix is solved from that, and the later cycles accumulate in
// double; the listing says so once.
//
// The driver reaches the profile calculation, the statistics and the report
// through the hooks below, so that it runs the same against the whole chain
// or a synthetic model.  RJAC is the caller's n x n block, row-major with
// leading dimension ld; VX its n values.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/cycle/normal_matrix.h"

namespace Run_Model {
struct Control_File_Model;
}

namespace Refinement_Cycle {

// What the cycle reads of one profile pattern.
struct Pattern_Pass {
  float W_PAT = 1.0f;         // pattern weight
  float Residual = 0.0f;      // Bragg_Points.Residual, left by the statistics hook
  int Points_With_Peaks = 0;  // N of Bragg_Points, counted by the profile pass
  std::string name;           // for messages
  int Number = 0;             // pattern number in the control file (0: its place in the list)
  // Set by the profile pass: some reflection had a negative Gaussian
  // (squared) or Lorentzian width, fixed to 1e-10.
  bool Neg_G = false, Neg_L = false;
};

struct Cycle_Hooks {
  // Profile pass of cycle c: add every point to acc (bound to RJAC and VX),
  // fill Points_With_Peaks and the negative-width flags.  Returns false to
  // end the run as failed.
  std::function<bool(int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<Pattern_Pass>& patterns)> profile;
  // The profile pass of cycle c once more with the same parameters, into acc
  // now accumulating in double precision, without the listing and screen
  // lines of the first pass; unset, profile runs again.
  std::function<bool(int c, Normal_Matrix::Normal_Accumulator& acc, std::vector<Pattern_Pass>& patterns)> repeat_profile;
  // Statistics of cycle c (the reliability sums of every pattern) with the
  // report status; fills Residual.  With Converged_Status or Final_Status
  // the profile is first calculated again with the current values.
  std::function<void(int c, int status, std::vector<Pattern_Pass>& patterns)> statistics;
  // The report of cycle c: applies the shifts in VX with the e.s.d.s from
  // RJAC.  Returns false when the model cannot go on (the run fails).  The
  // report of the last cycle run (status 0) is always followed by one with
  // Converged_Status or Final_Status, which is the final one.
  std::function<bool(int c, int status)> report;
  // Between the solution of cycle c and its report: may set current_cycle
  // past NCY (the cycles end after this one), false to end the run as failed.
  std::function<bool(int& current_cycle)> stop_request;
  // After the Chi2 step of a cycle and before its solution: the soft
  // constraints, then (after the dump of the matrix) the linear restraints
  // add their observations to RJAC and VX with weights scaled by the Chi2.
  std::function<void(float chi2)> soft_constraints, linear_restraints;
  std::function<void(const std::string&)> screen;
};

struct Cycle_Settings {
  int NCY = 1;
  int N_Refined = 0;
  float Eps = 0.1f;
  int Dum = 0;
  int Mat = 0;
  bool Calculation_Only = false;       // |Job| of pattern 1 is 2 or more, not 4
  bool Profile_Pass = true;            // Cry 0: the cycles calculate profiles
  bool Shift_Convergence_Test = true;
  float Initial_Chi2 = 0.0f;           // from the control file
  const std::vector<std::string>* NAMPAR = nullptr;
  int threads = 1;
  // Screen lines after each cycle's number: the control file and every
  // pattern in use.
  std::vector<std::string> Cycle_Headers;
};

struct Cycle_Outcome {
  int Cycles_Failed = 0;
  int Current_Cycle = 0;
  float Global_Chi2 = 0.0f, Initial_Chi2 = 0.0f;
  float Weighted_Residual_Total = 0.0f;
  bool Converged = false;
  bool Program_Stop = false;  // a singular pivot or a divergence stop
  // The lowest global Chi2 of a cycle and its cycle: after convergence the
  // final Chi2 (Global_Chi2, with the last shifts) is compared with it.
  float Best_Chi2 = 0.0f;
  int Best_Cycle = 0;
};

// Report status of the extra report after convergence.
inline constexpr int Converged_Status = 123;

// Report status of the extra report after a last cycle that did not
// converge (the last of NCY, or a finish request): as after convergence the
// shifts are zero and the statistics and the global Chi2 are those of one
// more pass with the values the last report left, which are the values the
// final output writes.
inline constexpr int Final_Status = 124;

// A converged run whose final Chi2 is above this factor times the lowest
// Chi2 of its cycles says so (screen, listing; the caller's summary).
inline constexpr float Worse_Final_Chi2 = 1.01f;

// The warning line for such a run; empty when the final Chi2 is not worse.
std::string Worse_Final_Warning(const Cycle_Outcome& out);

Cycle_Outcome Least_Squares_Cycles(const Cycle_Settings& set, const Cycle_Hooks& hooks, std::vector<Pattern_Pass>& patterns,
                                   float* rjac, int ld, float* vx, std::ostream& listing);

// The global Chi2 of the profile patterns: sum of W_PAT Residual /
// (Points_With_Peaks - n div patterns).  A pattern without degrees of freedom
// divides by 1 and gets one warning.
float Global_Chi2_Of(const std::vector<Pattern_Pass>& patterns, int n, float& weighted_total,
                     const std::function<void(const std::string&)>& warn);

// The first magnetic phase whose kind (Jbt, Isy) no structure-factor
// calculation takes, named with both (empty when none): such a file is
// refused before the first cycle.
std::string Refused_Feature(const Run_Model::Control_File_Model& m);

}  // namespace Refinement_Cycle
