// Helpers shared by the source files of TELK_Optimization_LSQ.
#pragma once

#include <string>

#include "lib/maths/general/guarded_call.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Optimization_LSQ::detail {

// Sets Err_LSQ with the message cut to 150 characters.
void set_error(const std::string& message);

// Grows the module matrices to at least n x n and Free_Names to n entries,
// keeping what they hold.
void ensure_matrices(int n);
// Grows New_Values and Value_Shifts to at least np entries.
void ensure_cycle_arrays(int np);

// Number of parameters of vs usable as an index range (Param_Count cut to
// the sizes of its arrays); -1 when Param_Count is outside 0..capacity.
int usable_param_count(const LSQ_State_Vector_Type& vs);

// Text up to its last non-blank character followed by mark, cut to 40.
std::string marked_name(const std::string& name, const std::string& mark);

// Standard-library exceptions become the module's error state.
template <class F>
void guarded(const char* routine, F&& f) {
  telk::guarded_call(routine, [](const std::string& m) { set_error(m); }, f);
}

}  // namespace TELK_Optimization_LSQ::detail
