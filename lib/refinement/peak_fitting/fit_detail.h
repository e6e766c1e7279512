// Pieces shared by the two peak-fit engines: the parameter vector and the
// Levenberg-Marquardt run over a point model.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace TELK_Peak_Fitting::detail {

// Calculated intensity at fitted point i (0-based, tables at i = 0) for the
// values of v; with derivs the Derivatives of v are filled.
using Point_Model = std::function<float(int i, float x, LSQ_State_Vector_Type& v, bool derivs)>;

// The first peak (from 1) of v whose width is not positive, 0 when every
// width is: values outside the model's bounds.
using Bounds_Check = std::function<int(const LSQ_State_Vector_Type& v)>;

int Free_Count(const LSQ_State_Vector_Type& v);
// Parameter `index` (from 1) with its value, refinement code (0 or 1) and name.
void Set_Param(LSQ_State_Vector_Type& v, int index, float value, int code, const std::string& name);
// One LM_Der run from the current values: iteration lines below the best
// chi2 shown, the message naming a singular parameter and the last chi2 of
// a run that did not converge, the calculated points at the end.  Trial
// values outside the bounds give residuals so large that the step is
// refused; a run that ends outside them has not converged.
void Run_LM(Fit_State_Base& f, const Point_Model& point, const std::function<void(const std::string&)>& progress,
            const Bounds_Check& bounds = {});

// A run, then further runs while the fit has not converged, chi2 still
// moves by more than the tolerance and the caller asks for more cycles.
template <class Fit, class Run>
void Run_Cycles(Fit& f, const Run& run, const std::function<bool(const Fit&)>& more_cycles) {
  run();
  float previous = 1.0e8f;
  while (!f.Cond.Reached && std::fabs(previous - f.Chi2) > f.Cond.Tol && more_cycles) {
    previous = f.Chi2;
    if (!more_cycles(f)) break;
    run();
  }
}

}  // namespace TELK_Peak_Fitting::detail
