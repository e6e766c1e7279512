// Pieces shared by the two peak-fit engines: the parameter vector and the
// Levenberg-Marquardt run over a point model.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace TELK_Peak_Fitting::detail {

// Calculated intensity at fitted point i (0-based, tables at i = 0) for the
// values of v; with derivs the Derivatives of v are filled.
using Point_Model = std::function<float(int i, float x, LSQ_State_Vector_Type& v, bool derivs)>;

// The first peak (from 1) of v whose width is not positive, 0 when every
// width is: values outside the model's bounds.
using Bounds_Check = std::function<int(const LSQ_State_Vector_Type& v)>;

// Why the values of v make no usable fit (a peak and its parameter), empty
// when they do.
using Usable_Check = std::function<std::string(const LSQ_State_Vector_Type& v)>;

int Free_Count(const LSQ_State_Vector_Type& v);
// The pattern title in its 180-character field of the report.
inline std::string Title_Field(const std::string& title) {
  std::string t = title.substr(0, 180);
  t.resize(180, ' ');
  return t;
}
// The set-up checks both engines share: two to Max_Bac_Points background
// points and a range whose end is above its start.
bool Check_Background_And_Range(int nbac, float init, float fin, std::string& why);
// The background positions with the range ends as first and last, which
// must increase; Nbac.
bool Place_Background(std::span<const std::array<float, 2>> bac, float init, float fin, Fit_State_Base& f,
                      std::string& why);
// Nact active peaks, 1 to max_peaks of them (or none, when allowed).
bool Check_Active_Peaks(int nact, Fit_State_Base& f, std::string& why, bool none_allowed = false,
                        int max_peaks = Max_Fit_Peaks);

// The end of the report file: the final chi2 and the least-squares
// summary, after the run's message when asked (the older plotting
// program's listing carries it).
void Report_Final(const Fit_State_Base& f, std::ostream& o, bool with_message);
// The final parameters in the scroll window: the globals (values 0 .. with
// their labels), the background, the peaks (per_peak values each from the
// first after the background, their intensities, the second, scaled to at
// most 10000).
std::vector<std::string> Final_Report(const Fit_State_Base& f, std::span<const char* const> globals,
                                      const std::string& bac_heading, const std::string& peak_heading, int per_peak);
// Parameter `index` (from 1) with its value, refinement code (0 or 1) and name.
void Set_Param(LSQ_State_Vector_Type& v, int index, float value, int code, const std::string& name);
// The number n of a parameter's name; with two_digits, 100 and more as "**".
std::string Name_Number(int n, bool two_digits);
// The engine's model routine (CW_Model_Residuals, TOF_Model_Function) with
// its work.
using Residuals_Model = std::function<void(int m, int n, std::span<const float> x, std::span<float> fvec,
                                           Matrix<float>& fjac, int& iflag, Model_Work* work)>;

// One LM_Der run from the current values: iteration lines below the best
// chi2 shown, the message naming a singular parameter and the last chi2 of
// a run that did not converge, the calculated points at the end.  The rows
// and the Jacobian come from `residuals`.  Trial values outside the bounds
// give residuals so large that the step is refused; a run that ends outside
// them has not converged, nor one that ends with values that `usable`
// refuses (its reason after the message).
void Run_LM(Fit_State_Base& f, const Point_Model& point, const Residuals_Model& residuals,
            const std::function<void(const std::string&)>& progress, const Bounds_Check& bounds = {},
            const Usable_Check& usable = {});

// The model routine of LM_Der on the plain rows: the free values x into a
// copy of the vector (or into the work vector handed in); iflag 1 the
// weighted residuals of the m points (a chi2 not above the best shown is the
// next iteration line), 2 their Jacobian (counted); any other request
// nothing.
void Model_Residuals(Fit_State_Base& f, const Point_Model& point, int m, int n, std::span<const float> x,
                     std::span<float> fvec, Matrix<float>& fjac, int& iflag,
                     const std::function<void(const std::string&)>& progress, Model_Work* work = nullptr);

// A reduced chi2 at or below the best one shown is the next iteration: its
// count and line.
void Show_Iteration(Fit_State_Base& f, double chi2, const std::function<void(const std::string&)>& progress);

// A run, then further runs while the fit has not converged, chi2 still
// moves by more than the tolerance (or, with `every_run`, whatever it did)
// and the caller asks for more cycles.
template <class Fit, class Run>
void Run_Cycles(Fit& f, const Run& run, const std::function<bool(const Fit&)>& more_cycles, bool every_run = false) {
  run();
  float previous = 1.0e8f;
  while (!f.Fit_Cond.Reached && (every_run || std::fabs(previous - f.Fit_Chi2) > f.Fit_Cond.Tol) && more_cycles) {
    previous = f.Fit_Chi2;
    if (!more_cycles(f)) break;
    run();
  }
}

}  // namespace TELK_Peak_Fitting::detail
