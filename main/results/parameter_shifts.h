// Cycle_Shifts: application of one cycle's least-squares shifts to the
// values of the model, with multipliers, relaxation factors and the limits
// of the control file, and the warning block of the values set to a limit.
//
// Refinement numbers k are 1-based; the run arrays hold k at index k - 1,
// except VALX and SVALX, which start at 0 and hold k at index k.
// RJAC is the scaled inverse left by the solution, row-major with leading
// dimension ld.
#pragma once

#include <iosfwd>
#include <vector>

#include "main/model/run_arrays.h"

namespace Cycle_Shifts {

// Per-cycle state of the report.
struct Shift_State {
  Run_Model::Run_Arrays* arrays = nullptr;
  int NFIT = 0;  // refined parameters
  int Nre = 0;   // parameters with limits
  int ld = 0;    // leading dimension of RJAC
  // The solution when it is not in the run arrays (RJAC and VX of arrays).
  const float* rjac = nullptr;
  const float* vx = nullptr;
  std::vector<char> Param_Stored;      // by refinement number - 1
  std::vector<int> Out_Of_Limits_List; // -k lower limit, +k upper limit
  int Out_Of_Limits_Count = 0;
};

// Start of a cycle's report: clears the list, the settled flags and the
// stored flags.
void Begin_Cycle(Shift_State& st);

// One value against its limits.  change is the proposed change (shift x
// multiplier x relaxation); multiplier the value's own.  The settled change
// is kept per unit multiplier, so other values of number k move by it times
// their own multiplier.
void Apply_Limited_Shift(Shift_State& st, float& value, float change, float multiplier, int k, int& count);

// The warning block: to the listing, and in the final cycle to the summary.
void Write_Out_Of_Limits(const Shift_State& st, bool final, int count, std::ostream& listing, std::ostream* summary);

struct Shift_Result {
  float shift = 0.0f, sigma = 0.0f;
};

// Shift of one value with number k (0: not refined), multiplier m and
// relaxation r.  Records VALX, SVALX, DVX of k from its first value with a
// positive multiplier.  atom_table caps the returned sigma below 1.
Shift_Result Apply_Parameter_Shift(Shift_State& st, float& value, int k, float m, float r, bool atom_table = false);

// What Apply_Parameter_Shift would give value, without applying it or
// recording anything: the sigma and shift, and in `shifted` the new value.
Shift_Result Peek_Parameter_Shift(const Shift_State& st, float value, int k, float m, float r, float& shifted);

}  // namespace Cycle_Shifts
