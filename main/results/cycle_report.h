// Cycle_Report: the report of one refinement cycle.  It applies the shift of
// every refined parameter to the model (multipliers, relaxation factors,
// limits, range repairs, the cell rebuilt from its metric coefficients) and
// writes the cycle's blocks to the listing, the summary, the keyword file and
// the screen.  What it leaves in the model starts the next cycle.
//
// The cycle driver calls it from its report hook:
//   hooks.report = [&](int c, int status) {
//     state.Global_Chi2 = ...;  // the cycle's Chi2
//     return Cycle_Report::Write_Cycle_Results(m, state, c, status);
//   };
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/cycle/profile_cw.h"
#include "main/model/control_model.h"
#include "main/results/parameter_shifts.h"
#include "main/results/pattern_statistics.h"

namespace Cycle_Report {

// What the cycle hands to its report.  The pointers stay owned by the caller.
struct Cycle_State {
  // Solution of the cycle: RJAC the scaled inverse (row-major, leading
  // dimension ld), VX the damped shifts, both indexed by number - 1.  When
  // null, the model's run arrays RJAC and VX are used.
  const float* RJAC = nullptr;
  int ld = 0;
  const float* VX = nullptr;
  float Global_Chi2 = 0.0f;
  float Weighted_Residual_Total = 0.0f;  // S2: Sum{w(yobs-ycal)**2} of the profile patterns
  float Condition_Number = 0.0f;
  // Per pattern, [pattern - 1]: the statistics records of the cycle and the
  // set-up rows of the profile pass (for the Bragg R-factors; the R-factors
  // are skipped when null).
  std::vector<Cycle_Statistics::Pattern_Statistics>* Statistics = nullptr;
  const std::vector<Profile_Cw::Pattern_Work>* Work = nullptr;
  // Output channels; a null stream is not written.  rpa is the keyword file.
  std::ostream* Listing = nullptr;
  std::ostream* Summary = nullptr;
  std::ostream* Rpa = nullptr;

  // Kept by the report for the next cycle and the final output.
  Cycle_Shifts::Shift_State Shifts;  // stored flags, limit hits
  // Per phase and pattern, [phase - 1][pattern - 1]: cell volume V, its
  // variance estimate V^2 (sa^2/a^2 + sb^2/b^2 + sc^2/c^2), the variance of
  // the scale factor.
  std::vector<std::vector<std::array<float, 3>>> Cell_Volume_Terms;
  std::vector<std::string> Fit_Label;  // "L.S." or "M.L." per pattern
  // Why the report returned false.
  std::string Error;
};

// The report of cycle `cycle`; status 123 is the extra report after
// convergence, 124 the one after a last cycle that did not converge (it
// prepares no background for a next cycle).  Returns false when the model cannot go on (a rebuilt cell is
// refused), with the reason in s.Error.
bool Write_Cycle_Results(Run_Model::Control_File_Model& m, Cycle_State& s, int cycle, int status);

// The direct cell of phase p in pattern n from its metric coefficients A..F
// (slots 6..11) with standard deviations: v is the 6 x 6 covariance block of
// A..F (row-major) whose diagonal is replaced by the deviations of a, b, c,
// alpha, beta, gamma.
void Cell_Covariance(const Run_Model::Control_File_Model& m, const float* rjac, int ld, int n, float v[36],
                     float cell[6], int p);

}  // namespace Cycle_Report
