// TELK_Peak_Fitting: fits of a region of a powder pattern with single peaks
// on a background through points, for the plotting programs.
//
// - Constant wavelength: asymmetric pseudo-Voigt peaks (the profile of
//   TELK_PowderProfiles_Finger) with Caglioti widths, optionally doubled by
//   the second wavelength, refined by Levenberg-Marquardt (LM_Der).
// - Its report file, final report lines, resolution (.irf) and control
//   (.pik) files, and the Brent root finder used for the resolution file.
// - The automatic search of peaks, satellites and background points.
//
// Conventions: angles in degrees 2theta; intensities are areas; parameter
// numbers in the vector are 1-based as in the reports (element k-1).
// Nothing here asks the user: a fit that did not converge says so in its
// message and the caller decides whether to run another cycle.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace TELK_Peak_Fitting {

using TELK_Optimization_LSQ::LSQ_Conditions_Type;
using TELK_Optimization_LSQ::LSQ_Data_Type;
using TELK_Optimization_LSQ::LSQ_State_Vector_Type;
using TELK_Optimization_LSQ::Matrix;

inline constexpr int Max_Bac_Points = 120;
inline constexpr int Max_Fit_Peaks = 300;

// ---- Starting values of a constant-wavelength fit --------------------------
struct CW_Peak {
  float Position = 0, Intensity = 0, Shift_Fwhm = 0, Shift_Eta = 0;
  int Active = 1;
  std::array<int, 4> Flags{1, 1, 1, 0};  // position, intensity, Shift-FWHM, Shift-Eta
};

struct CW_Fit_Setup {
  float Ang_init = 0, Ang_fin = 0;
  std::vector<std::array<float, 2>> Bac_Points;  // position, value
  std::vector<int> Bac_Flags;
  std::vector<CW_Peak> Peaks;
  float Lambda1 = 1.5406f, Lambda2 = 1.5406f, Ka_Ratio = 0.5f;
  int Ka_Ratio_Flag = 0;
  float S_L = 0, D_L = 0;
  std::array<int, 2> Asym_Flags{};
  std::array<float, 6> Glb_Par{};  // U, V, W, Z, Eta0, X
  std::array<int, 6> Glb_Flags{};
  int Ncyc = 30;  // largest number of model evaluations of one run
  // Of the least squares, relative, on chi2 and on the parameters: at 1e-5
  // positions near 70 degrees stop up to 6e-4 degrees short of the minimum.
  float Tolerance = 1.0e-7f;
  int Weight = 0;        // as in TOF_Fit_Setup
  bool Constr = false;  // box constraints, as in TOF_Fit_Setup
  float Percent = 0;
  // What the two plotting programs set differently: the asymmetry is used
  // from S_L + D_L of this size and D_L up to it is taken as 0; the
  // correlations reported from this percentage; the points at the range
  // ends fitted too.
  float Asym_Threshold = 1.0e-5f;
  bool Asym_Either = false;  // used when S_L or D_L exceeds the threshold, not their sum
  // D_L strictly below the threshold is taken as 0 (the older program's
  // parameter dialog), else D_L up to it.
  bool Asym_Zero_Below = false;
  // Every peak left out: the background alone is fitted (the newer
  // program), else the fit is refused.
  bool Background_Only = false;
  // As many refined parameters as fitted points or more: the least squares
  // runs and reports an improper input itself (the newer program), else the
  // fit is refused beforehand.  A range without points is always refused.
  bool Solver_Judges_Counts = false;
  int Corr = 70;
  bool Include_Ends = false;
  // A first-line mixing below its floor of 1e-6 keeps the derivative taken
  // at the floor (the older program), else it has none.
  bool Eta_Floor_Derivative = false;
  // A point outside every background interval takes the heights of the
  // first two points over the span from the first to the last position
  // (the older program), else the end interval is extended.
  bool Outer_Span_Background = false;
  // theta of a peak as 0.5 P times the single-precision 0.017453292 (the
  // older program), else as 0.5 P / 57.29578.
  bool Degree_Factor_Product = false;
  // The job says whether there is a second line (the older program's Jobt 1
  // or 3: Job_Doublet), also when the two wavelengths are equal; else there
  // is one when they differ.
  bool Doublet_By_Job = false, Job_Doublet = false;
  // The x axis is 2theta (or fitted as such): widths from tan and cos of
  // theta, the second wavelength's line and the axial asymmetry.  Any other
  // axis (energy, d, Q, s): FWHM = sqrt((U x + V) x + W) + Z + shift at the
  // peak's position x, one line and symmetric peaks (ratio, S_L and D_L
  // fixed at 0).
  bool Angle_Axis = true;
  bool Ask_Every_Run = false;  // as in TOF_Fit_Setup
  // The number in a parameter's name in two places at most (the older
  // program): 100 and more are written "**".
  bool Two_Digit_Names = false;
};

// Per active peak, at the last evaluation: FWHM, eta and Kalpha1 intensity,
// and the same for the second component (intensity 0 when it is off).
struct CW_Peak_Work {
  float Fwhm = 0, Eta = 0, I1 = 0;
  float P2 = 0, Eta2 = 0, Fwhm2 = 0, I2 = 0, dP2 = 1;
  std::array<float, 4> Der{};   // d FWHM / d U, V, W, Z
  std::array<float, 4> Der2{};  // the same for the second component
};

// What both kinds of fit keep: the least-squares state, the fitted points
// with their background and weights, the last run's chi2 and message.
struct Fit_State_Base {
  LSQ_State_Vector_Type Fit_Vector;
  LSQ_Conditions_Type Fit_Cond;
  LSQ_Data_Type Data;
  std::vector<float> Fit_Bgr, Fit_Weights;  // per fitted point
  std::vector<float> Bac_Pos;       // background positions (not parameters)
  int Nbac = 0, Nact = 0;
  float Fit_Chi2 = 0;
  std::string Message;  // of the last run
  bool End_Unusable = false;  // the last run's end found a width not positive or the values not usable
  int Iter_Count = 0;
  int Segment_Count = 0;  // runs of the solver in the last fit run
  float Best_Chi2_Shown = 1.0e30f;  // iteration lines only below it
  bool Include_Ends = false;        // points at the range ends are fitted
  bool Solver_Judges_Counts = false;  // of the set-up
};

// The state of one fit, kept for a repeated fit, the reports and the plot.
struct CW_Fit : Fit_State_Base {
  std::vector<CW_Peak_Work> Work;
  bool Doublet = false, Use_Asymmetry = false, Asym_Split = false;
  bool Angle_Axis = true;  // of the set-up
  bool Eta_Floor_Derivative = false;  // of the set-up
  bool Outer_Span_Background = false;  // of the set-up
  bool Degree_Factor_Product = false;  // of the set-up
  float Lambda_Ratio = 1;
};

// Lays out the vector from the set-up (values, codes, names) and applies the
// engine's adjustments: the range ends as first and last background
// positions, no ratio without a doublet, D_L 0 when at most 1e-5.
// False with the reason when the set-up cannot be fitted (fewer than two
// background points, positions not increasing, no active peak, a ratio of -1,
// too many points or peaks).
bool CW_Layout(const CW_Fit_Setup& s, CW_Fit& f, std::string& why);
// The names of the vector for nbac background points and nact active peaks
// (every other name blank); 100 and more written "**" with two_digit_names.
void Set_CW_Parameter_Names(CW_Fit& f, int nbac, int nact, bool two_digit_names = false);
// Set_CW_Parameter_Names under the name of the older plotting program: nb
// background points, npk peaks.
void set_nampar(CW_Fit& f, int nb, int npk, bool two_digits);
// The points strictly inside the range (ends included with Include_Ends)
// with sigma and weight; a point with
// no positive variance takes the variance max(|y|, 1).  False (nothing
// fitted) when fewer points than free parameters lie in the range.
bool Select_Fit_Points(std::span<const float> x, std::span<const float> y, std::span<const float> variance,
                       Fit_State_Base& f, std::string& why);
inline bool CW_Select_Points(std::span<const float> x, std::span<const float> y, std::span<const float> variance,
                             CW_Fit& f, std::string& why) {
  return Select_Fit_Points(x, y, variance, f, why);
}
// Calculated intensity at fitted point i (0-based) of abscissa x for the
// values of v; with derivs the Derivatives of v are filled.  The peak
// tables are recomputed at i = 0.  peak_sum receives the peaks alone.
float CW_Profile_Point(CW_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs, float* peak_sum = nullptr);
// One Levenberg-Marquardt run from the current values; progress receives the
// iteration lines.  The message says whether it converged, with the chi2; a
// singular matrix names the parameter.
void CW_Run(CW_Fit& f, const std::function<void(const std::string&)>& progress = {});
// What the fit engine hands the model routines besides the free values:
// the work vector they write them into (its fixed values those of the fit's
// vector) in place of a fresh copy of the fit's vector, where the reduced
// chi2 goes, residuals with the Jacobian (both from one evaluation of each
// point), and whether the call is the engine's own (no iteration line, no
// Jacobian counted).
struct Model_Work {
  LSQ_State_Vector_Type* Fit_Vector = nullptr;
  double Fit_Chi2 = -1;
  bool With_Residuals = false;  // iflag 2 fills fvec too
  bool Quiet = false;
};
// The model routines of LM_Der on the m fitted points for the n free values
// x: iflag 1 fills the residuals (y - ycalc) / sigma, a chi2 at or below the
// best one shown giving the next iteration line; 2 fills the Jacobian
// -d ycalc / d x / sigma and counts it; other requests do nothing.
void CW_Model_Residuals(CW_Fit& f, int m, int n, std::span<const float> x, std::span<float> fvec,
                        Matrix<float>& fjac, int& iflag, const std::function<void(const std::string&)>& progress = {},
                        Model_Work* work = nullptr);
// Layout, points and runs: after a run that did not converge, more_cycles
// (when given) decides on another one, as long as chi2 still changes.
bool CW_Peak_Fit(const CW_Fit_Setup& s, std::span<const float> x, std::span<const float> y,
                 std::span<const float> variance, CW_Fit& f, std::string& why,
                 const std::function<bool(const CW_Fit&)>& more_cycles = {},
                 const std::function<void(const std::string&)>& progress = {});
// The refined values back into the set-up (inactive peaks keep theirs).
void CW_Store_Back(const CW_Fit& f, CW_Fit_Setup& s);
// Unit-area profile of active peak k (0-based) at x: Kalpha1 component
// scaled by I1 plus the second one by I2 (areas), without background; a
// line counts where |2 (x - pos) / fwhm| is below `window`.
void CW_Peak_Curve(const CW_Fit& f, int k, std::span<const float> x, std::vector<float>& y, float window = 80);

// ---- Time of flight -------------------------------------------------------------
// Back-to-back exponentials convolved with a pseudo-Voigt; widths from
// sigma^2 = (Sig-2 d^2 + Sig-1) d^2 + Sig-0 with d = TOF / d2tof.
struct TOF_Peak {
  float Position = 0, Intensity = 0, Shift_Sigma = 0, Shift_Alpha = 0, Shift_Beta = 0, Shift_Eta = 0;
  int Active = 1;
  std::array<int, 6> Flags{1, 1, 1, 0, 0, 0};
};
struct TOF_Fit_Setup {
  float Tof_init = 0, Tof_fin = 0, d2tof = 0;
  std::vector<std::array<float, 2>> Bac_Points;
  std::vector<int> Bac_Flags;
  std::vector<TOF_Peak> Peaks;
  std::array<float, 6> Glb_Par{};  // Global-Alpha, Global-Beta, Sig-2, Sig-1, Sig-0, Eta
  std::array<int, 6> Glb_Flags{};
  int Ncyc = 30;
  float Tolerance = 1.0e-7f;
  // What the two plotting programs differ in: the name stem of the peak
  // positions ("TOF___Pos_" here, "Bragg_Pos_" in the older program) and
  // the correlation threshold of the report (the older program's control
  // file gives its own).
  std::string Position_Name = "TOF___Pos_";
  int Corr = 70;
  bool Include_Ends = false;  // the older program fits the points on the range ends too
  // Box constraints: no step moves a parameter by more than Percent per
  // cent of its value.
  bool Constr = false;
  float Percent = 0;
  int Weight = 0;  // 1: the points weighted by 1 / calculated value
  // The derivatives by Sig-2, Sig-1 and Sig-0 of a peak whose variance from
  // them is 1e-4 or less are 0, in both plotting programs' fits.
  bool Sig_Floor_Derivatives = true;
  // 2 ln 2 of the peak's window, 15 (H + 2 ln 2 / alpha or beta) around it:
  // the older program holds it to 1.3862944.
  float Window_Ln4 = 1.38629f;
  // The older program asks for more cycles after every run that has not
  // converged, also when chi2 no longer moves.
  bool Ask_Every_Run = false;
  // The most active peaks a fit takes (the older program: as many as its
  // vector of 3000 parameters holds).
  int Max_Peaks = Max_Fit_Peaks;
  bool Two_Digit_Names = false;       // as in CW_Fit_Setup
  bool Background_Only = false;       // as in CW_Fit_Setup
  bool Solver_Judges_Counts = false;  // as in CW_Fit_Setup
};
struct TOF_Fit : Fit_State_Base {
  float d2tof = 0;
  bool Lorentzian = false;
  bool Sig_Floor_Derivatives = true;  // of the set-up
  float Window_Ln4 = 1.38629f;        // of the set-up
  std::string Position_Name = "TOF___Pos_";  // of the set-up
  std::vector<float> Sig2_Peak, Int_Peak;
  std::vector<std::array<float, 3>> Sig_Factors;  // d^4, d^2, 1 of each active peak
};
// Layout as CW_Layout; false with the reason (also for a d2tof of 0).
bool TOF_Layout(const TOF_Fit_Setup& s, TOF_Fit& f, std::string& why);
// The calculated profile at fitted point i (0-based) of time of flight x for
// the values of v; the second also fills the Derivatives of v unless asked not to.
float TOF_Profile_Value(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v);
float TOF_Profile_Derivatives(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs = true);
// The names of the time-of-flight vector as Set_CW_Parameter_Names does
// them: six globals, the background from 7, six values a peak (the
// position's stem that of the set-up); code numbering off.
void Set_TOF_Parameter_Names(TOF_Fit& f, int nbac, int nact, bool two_digit_names = false);
// Set_TOF_Parameter_Names under the name of the older plotting program.
void set_nampar(TOF_Fit& f, int nb, int npk, bool two_digits);
// TOF_Profile_Derivatives under the name of the older plotting program.
float sum_jorgensen_vondreele_peaks(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs);
// The model of back-to-back exponentials on a Gaussian alone: five values a
// peak (position, intensity, variance, alpha and beta shifts) after the six
// globals (of which eta is not used) and the background; every peak at
// every point.
float sum_jorgensen_peaks(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs);
// The profile of each active peak alone on the background, peak k (from 0,
// at most npk) in sub[k], at the first n points of x; from the values and
// the peak tables of the last evaluation of the model (none before one).
void tof_sub_profile_jorgensen_vondreele(const TOF_Fit& f, int n, std::span<const float> x, int npk,
                                          std::vector<std::vector<float>>& sub);
void TOF_Run(TOF_Fit& f, const std::function<void(const std::string&)>& progress = {});
// The model routine of LM_Der as CW_Model_Residuals.
void TOF_Model_Function(TOF_Fit& f, int m, int n, std::span<const float> x, std::span<float> fvec,
                        Matrix<float>& fjac, int& iflag, const std::function<void(const std::string&)>& progress = {},
                        Model_Work* work = nullptr);
bool TOF_Peak_Fit(const TOF_Fit_Setup& s, std::span<const float> x, std::span<const float> y,
                  std::span<const float> variance, TOF_Fit& f, std::string& why,
                  const std::function<bool(const TOF_Fit&)>& more_cycles = {},
                  const std::function<void(const std::string&)>& progress = {});
void TOF_Store_Back(const TOF_Fit& f, TOF_Fit_Setup& s);
// The time-of-flight fit control file (.pik, .new) of a set-up: title,
// header, d to TOF coefficient, globals, background, active peaks.  The
// control values of the header line; the two plotting programs differ only
// in the comment texts after the values (older: true).
struct TOF_Pik_Control {
  std::string Title;
  int Ncyc = 0, Inst = 0, Jobt = 0, Cont = 0, Weight = 0, Corr = 0, Constr = 0;
  float Percent = 0;
};
std::string TOF_Pik_Text(const TOF_Fit_Setup& s, const TOF_Pik_Control& k, bool older_comments);
// The newer plotting program's report gives the title its 180-character
// field and names that program in the banner; the older program's listing
// opens with two blank lines, its own banner and the title as it stands.
// given: the range and background positions as they stood before the range
// was set on the data points (the older program lists those); none, the
// fit's own.
void TOF_Report_Header(const TOF_Fit& f, const TOF_Fit_Setup& s, const std::string& title, std::ostream& out,
                       bool in_cardomex_2006 = true, const TOF_Fit_Setup* given = nullptr);
// The message line before the final chi2 only when with_message is set.
void TOF_Report_Final(const TOF_Fit& f, std::ostream& out, bool with_message = false);
std::vector<std::string> TOF_Final_Report(const TOF_Fit& f);

// ---- Outputs -----------------------------------------------------------------
// base: the data file name up to its last "." (whole when none or first).
std::string Output_Base(const std::string& file_name);
// The listing's banner names the program it is embedded in: the newer
// plotting program, or (false) the older one, whose range lines give the
// setup's Ang_init and Ang_fin.
void CW_Report_Header(const CW_Fit& f, const CW_Fit_Setup& s, const std::string& title, std::ostream& out,
                      bool in_cardomex_2006 = true);
void CW_Report_Final(const CW_Fit& f, std::ostream& out, bool with_message = false);
std::vector<std::string> CW_Final_Report(const CW_Fit& f);
// The resolution lines of the active peaks (position, HG, HL, S_L, D_L).
std::vector<std::string> CW_Irf_Lines(const CW_Fit& f);
// Adds the lines to base_pf.irf, creating it with its header; the count line
// always gives the number of entries that follow.  Written whole.
bool Append_CW_Irf(const std::string& path, const std::vector<std::string>& lines, std::string& why);
std::string CW_Pik_Text(const CW_Fit& f, const CW_Fit_Setup& s, const std::string& title);
// base-iiii-ffff.pik: a second fit of the same range replaces the first's file.
std::string CW_Pik_Name(const std::string& base, const CW_Fit_Setup& s);
// Observed, calculated and the individual peaks, one line per point.
bool Write_Obscalc_File(const std::string& path, std::span<const float> x, std::span<const float> yobs,
                        std::span<const float> ycalc, const std::vector<std::vector<float>>& peaks);

float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tolerance, bool& bracketed);
// The Gaussian and Lorentzian widths of a pseudo-Voigt of width H and mixing
// eta by the Thompson-Cox-Hastings relations (HL/H the root in [0, 1] of the
// mixing, HG the root in [0, H] of the width formula, both to 1e-6); false,
// nothing set, when H < 1e-6 or eta lies outside [0, 1].
bool Tch_Split(float H, float eta, float& HG, float& HL);

// ---- Automatic search ----------------------------------------------------------
struct Search_Parameters {
  float peak_threshold = 0.02f, shoulder_threshold = 2.0f, bkg_threshold = 0.05f;
  int peak_type = 1;  // 1 single peaks; 2, 3, 4 doublets of Cu, Mo, Co
  int Iterations = 3;
  // The files' layout: the newer plotting program's (false) or the older
  // one's (true: "peak.aps" headed by "! " and the pattern's name, the format
  // in four columns); `file_offset` is taken from the intensities written.
  bool classic_files = false;
  std::string pattern_name;
  float file_offset = 0.0f;
  // The height check of the peaks on the data points rather than on the
  // spline grid (the older program's search on a profile plot).
  bool check_on_data = false;
  // The older program's walk to a rising-flank shoulder: towards lower
  // points while the second derivative there is not above its neighbour's
  // (the newer program compares with the point above).
  bool classic_shoulders = false;
};
struct Search_Result {
  int count = 0;
  std::vector<float> position, intensity, background;
  std::vector<float> background_x, background_y;  // the background points of either mode
  std::vector<float> no_background;  // peaks dropped, at or left of the first background point
};
// The working arrays of one search: the window (xw, f), the spline grid
// (xu, yu) with its derivatives, the background points and the peaks.
struct Search_Work {
  std::vector<float> xw, f, xu, yu, d1, d2;
  std::vector<float> Bkg_X, Bkg_Y;           // background points
  std::vector<float> Peak_Pos, Peak_Int, Peak_Bkg;  // peaks
  std::vector<float> no_background;          // peaks dropped: at or left of the first background point
  int o = 0, np = 0;                         // window points, grid derivative points
  // 1-based access, as the steps count.
  float& D1(int i) { return d1[i - 1]; }
  float& D2(int i) { return d2[i - 1]; }
  float XU(int i) const { return xu[i - 1]; }
  float YU(int i) const { return yu[i - 1]; }
};
// The steps of the search on the working arrays: the background points of
// the window, the peaks and shoulders on the grid (sorted by position), the
// background under each peak, the peaks clearly above it, and the second
// lines of doublets dropped (not for single peaks).
void Select_Background_Points(Search_Work& w);
void Detect_Peaks(Search_Work& w);
void Background_At_Peaks(Search_Work& w);
void Filter_Peaks_Above_Background(Search_Work& w);
void Remove_Doublets(Search_Work& w);
extern Search_Parameters Search_Pars;
extern bool Search_Error;
extern std::string Search_Message;

// mode "background", "satellites" or anything else for peaks; the window
// x_low..x_high of x, y (ycalc and bgr in satellites mode).  out_file: the
// file written ("background.xy" or "peak.aps" in the working directory
// unless given), header with the pattern's file name and format.
void Automatic_Peak_Search(std::span<const float> x, std::span<const float> y, std::span<const float> ycalc,
                           std::span<const float> bgr, float x_low, float x_high, const std::string& mode,
                           Search_Result& result, const std::string& file_name = {}, const std::string& format = {},
                           const std::string& out_dir = ".");
void Sort_Points_By_X(std::vector<float>& x, std::vector<float>& y, std::vector<float>* z = nullptr);

}  // namespace TELK_Peak_Fitting
