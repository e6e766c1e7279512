// TELK_Optimization_LSQ: least-squares fitting of a model to observations.
//
// - Levenberg-Marquardt drivers LM_Der, LM_DerV (analytic Jacobian) and
//   LM_Dif (forward differences) over MINPACK's lmder/lmdif, with the
//   standard deviations and the curvature and correlation matrices of the
//   result; the reports Info_LSQ_LM_V, Info_LSQ_LM_VS and Info_LSQ_Output.
// - The gradient-expansion Marquardt fits Marquardt_Fit_v1/v2 with their
//   cycle routines Curfit_v1/v2 and the cycle table Output_Cyc.
// - Fchisq and Box_Constraints.
//
// Conventions of this header:
// - Single precision throughout the interface.  MINPACK is Debian's cminpack,
//   built in double precision only: the drivers convert at the call.
// - Parameter numbers, codes and report numbers keep their 1-based values;
//   arrays are 0-based (code k refers to free parameter k, element k-1).
// - Module matrices are row-major Matrix<float>: element (i, j) of the leading
//   n x n block is M(i-1, j-1).  They are sized to the largest fit so far; a
//   smaller fit leaves the entries beyond its n as they were.
// - Err_LSQ is only ever set by the Levenberg-Marquardt drivers, never
//   cleared: a caller that tests it for one fit sets it false before the
//   fit.  (The Marquardt fits clear it at their start.)
// - Output units are streams; texts are std::string without fixed padding.
#pragma once

#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/maths/general/matrix.h"

namespace TELK_Optimization_LSQ {

using TELK_Math_General::Matrix;

constexpr int LSQ_Max_Params = 3000;

// How the last run of a Levenberg-Marquardt driver ended: MINPACK's tests
// (1 to 8), and the driver's own ends.
enum class LM_Status : int {
  Not_Run = 0,               // improper input (or not run yet)
  Chi2_Converged = 1,        // relative reduction of the sum of squares at most Tol
  X_Converged = 2,           // relative step at most Tol
  Both_Converged = 3,        // both of the above
  Orthogonal = 4,            // residuals orthogonal to the Jacobian's columns
  Budget_Spent = 5,          // Maxfun evaluations made
  Chi2_Tolerance_Small = 6,  // no further reduction of the sum of squares possible
  X_Tolerance_Small = 7,     // no further improvement of x possible
  Singular = 8,              // LM_Der: the final curvature matrix is singular
  Stopped = 9,               // the model ended the fit (iflag negative)
};
// A convergence test ended the run.
constexpr bool LM_Converged(LM_Status s) { return s >= LM_Status::Chi2_Converged && s <= LM_Status::Orthogonal; }

struct LSQ_Conditions_Type {
  bool Box_Constrained = false;
  bool Reached = false;
  int Corrmax = 50;
  int Iteration_Count = 0;
  int Jacobian_Count = 0;
  int Maxfun = 0;
  int Free_Count = 0;
  int Weighting = 0;
  int Nprint = 0;
  float Tol = 1.0e-5f;
  float Box_Percent = 0.0f;
  LM_Status Status = LM_Status::Not_Run;  // set by the Levenberg-Marquardt drivers
};

struct LSQ_Data_Type {
  int Nobs = 0;
  std::vector<float> X;
  std::vector<float> Y_Obs;
  std::vector<float> Sigma;
  std::vector<float> Y_Calc;
};

// Every per-parameter array has LSQ_Max_Params entries.
struct LSQ_State_Vector_Type {
  int Param_Count = 0;
  bool Code_Numbers = false;
  int Spare = 0;
  std::vector<float> Multipliers = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> Values = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> Sigmas = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<float> Derivatives = std::vector<float>(LSQ_Max_Params, 0.0f);
  std::vector<short> Codes = std::vector<short>(LSQ_Max_Params, 0);
  std::vector<std::string> Param_Names = std::vector<std::string>(LSQ_Max_Params);
};

// ---- Module state ------------------------------------------------------------
extern bool Err_LSQ;
extern std::string Err_LSQ_Mess;         // at most 150 characters
extern Matrix<float> Curvature_Matrix;   // J^T J of the last fit, leading n x n block
extern Matrix<float> Correl;             // inverse / correlations of the last fit
extern std::vector<std::string> Free_Names;  // names of the free parameters
extern std::vector<float> New_Values;    // per state-vector parameter, last cycle
extern std::vector<float> Value_Shifts;  // per state-vector parameter, last cycle
extern const std::string Row_Format;     // "(100g10.3)"

// ---- Levenberg-Marquardt drivers ----------------------------------------------
// Model with an analytic Jacobian: iflag 1 fills fvec (m weighted residuals),
// 2 fills fjac (m x n, fjac(i, j) = d fvec(i) / d x(j)), 0 is a print request.
// Setting iflag negative ends the fit.
using LM_Der_Model = std::function<void(int m, int n, std::span<const float> x, std::span<float> fvec,
                                        Matrix<float>& fjac, int& iflag)>;
// Model for forward differences: iflag 1 or 2 fill fvec, 0 prints.
using LM_Dif_Model =
    std::function<void(int m, int n, std::span<const float> x, std::span<float> fvec, int& iflag)>;

// LM_Der's text of an end: "Convergence reached: ..." led by five blanks
// (the driver puts its "Initial Chi2:" head before it), or the whole
// "Convergence NOT reached: ..." text; maxfev is the budget named.  Empty
// for Not_Run, Singular and Stopped, whose texts name what went wrong.
std::string LM_Der_Status_Text(LM_Status s, float tol, int maxfev);

void LM_Der(const LM_Der_Model& Model_Function, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
            float& chi2, bool derivatives_flag, std::string& info_text, std::vector<float>* residuals = nullptr);
// x and sx hold at least Free_Count values; sx is cleared over its whole length.
void LM_DerV(const LM_Der_Model& Model_Function, int m, LSQ_Conditions_Type& c, std::span<float> x,
             std::span<float> sx, float& chi2, bool derivatives_flag, std::string& info_text,
             std::vector<float>* residuals = nullptr);
void LM_Dif(const LM_Dif_Model& Model_Function, int m, LSQ_Conditions_Type& c, LSQ_State_Vector_Type& vs,
            float& chi2, std::string& info_text, std::vector<float>* residuals = nullptr,
            std::ostream* lun = nullptr);

// ---- Reports ----------------------------------------------------------------------
void Info_LSQ_LM_V(float chi2, std::ostream& lun, const LSQ_Conditions_Type& c, std::span<const float> v,
                   std::span<const float> sv, std::span<const std::string> names);
void Info_LSQ_LM_VS(float chi2, std::ostream& lun, const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs);
// w is the weight 1/sigma^2 of each point; write_file asks for "LM_fit.xy"
// in the working directory (replaced whole).
void Info_LSQ_Output(float chi2, float lambda, int nobs, std::span<const float> x, std::span<const float> y_obs,
                     std::span<const float> y_calc, std::span<const float> w, std::ostream& lun,
                     const LSQ_Conditions_Type& c, const LSQ_State_Vector_Type& vs, bool write_file = false);

// ---- Weighted chi-square and box constraints -----------------------------------
float Fchisq(int nfree, int n, std::span<const float> a, std::span<const float> w, std::span<const float> b);
// Restores the free parameters a(k) that moved by more than Box_Percent per
// cent of their start value Values(j), relative to its magnitude.
void Box_Constraints(std::span<float> a, std::span<float> sa, bool& restored, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs);

// ---- Marquardt fits (gradient expansion) -----------------------------------------
// Codes of the state vector are the positions 1..Free_Count of the refined
// parameters.  v1 models get the refined values a (Free_Count of them) and,
// when dyda is not null, fill the derivatives; v2 models read the whole
// vector and, when want_derivatives, fill Derivatives of the refined ones.
using Marquardt_Model_v1 =
    std::function<void(int i, float x, float& ycalc, std::span<const float> a, std::span<float>* dyda)>;
using Marquardt_Model_v2 =
    std::function<void(int i, float x, float& ycalc, LSQ_State_Vector_Type& vs, bool want_derivatives)>;

// One cycle.  ifail: 0 accepted (or last pass), 1 Lambda or trials at limit,
// 2 singular matrix.
void Curfit_v1(const Marquardt_Model_v1& model, std::span<const float> x, std::span<const float> y,
               std::span<float> w, int nobs, const LSQ_Conditions_Type& c, std::span<float> a, std::span<float> sa,
               float& lambda, std::span<float> yc, float& chi2, int& ifail, int& ntrials);
void Curfit_v2(const Marquardt_Model_v2& model, LSQ_Data_Type& d, const LSQ_Conditions_Type& c,
               LSQ_State_Vector_Type& vs, float& lambda, float& chi2, int& ifail, int& ntrials);

// text, when given, receives the echo lines instead of standard output; it
// grows when it has fewer elements than lines.
void Marquardt_Fit_v1(const Marquardt_Model_v1& model, std::span<const float> x, std::span<const float> y,
                      std::span<float> w, std::span<float> yc, int nobs, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, std::ostream& lun, float& chi2,
                      std::vector<std::string>* text = nullptr);
void Marquardt_Fit_v2(const Marquardt_Model_v2& model, LSQ_Data_Type& d, LSQ_Conditions_Type& c,
                      LSQ_State_Vector_Type& vs, std::ostream& lun, float& chi2,
                      std::vector<std::string>* text = nullptr);

void Output_Cyc(int cycle, std::ostream& lun, float chi2, const LSQ_State_Vector_Type& vs);

}  // namespace TELK_Optimization_LSQ
