// The constant-wavelength peak fit: layout of the parameter vector, the
// fitted points, the profile at one point with its derivatives and the
// Levenberg-Marquardt runs.
#include <algorithm>
#include <cmath>

#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/fit_detail.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace TELK_Peak_Fitting {

namespace fio = fortran_io;
namespace lsq = TELK_Optimization_LSQ;
using TELK_Optimization_LSQ::Matrix;

namespace {

// Degrees per radian, in single precision.
constexpr float Rad = 57.29578f;

// FWHM = sqrt((U t + V) t + W) + Z / c + shift and its derivative factors
// for U, V, W, Z: t = tan theta and c = cos theta on a 2theta axis, t = the
// peak's position and c = 1 on any other.
float width_law(const LSQ_State_Vector_Type& v, float t, float c, float shift, std::array<float, 4>& der) {
  // With t = 0.5, U = 0.04, V = -0.02 and W = 0.01 the radicand is 0.01, so d = 0.1 and the first
  // three factors are 1.25, 2.5 and 5. A negative radicand is raised to 0.
  const float U = v.Values[3], V = v.Values[4], W = v.Values[5], Z = v.Values[6];
  const float d = std::sqrt(std::max(0.0f, (U * t + V) * t + W));
  der = {0, 0, 0, 0};
  // The factors divide by 2d, so they stay 0 when the root vanishes; otherwise they would become
  // infinite.
  if (d > 1.0e-4f) der = {t * t / (2 * d), t / (2 * d), 1 / (2 * d), 0};
  if (Z > 1.0e-6f) der[3] = 1 / c;
  // A negative shift can bring the result to zero or below. That is not corrected here:
  // component() then gives no profile and width_bound() names the peak.
  return Z / c + d + shift;
}

// At theta (radians).
float caglioti(const LSQ_State_Vector_Type& v, float theta, float shift, std::array<float, 4>& der) {
  return width_law(v, std::tan(theta), std::cos(theta), shift, der);
}

// Derives the per-peak quantities that CW_Profile_Point reads at each point, so that they are
// computed once per pass. They belong to the values of v at the time of the call and must be
// rebuilt after any change. Peak k starts at Nbac + 9 + 4k: with 3 background points the second
// peak starts at index 16.
void peak_tables(CW_Fit& f, const LSQ_State_Vector_Type& v) {
  const int first = f.Nbac + 9;
  const float R = v.Values[0], Eta0 = v.Values[7], X = v.Values[8];
  f.Work.resize(static_cast<std::size_t>(f.Nact));
  for (int k = 0; k < f.Nact; ++k) {
    const int i = first + 4 * k;
    const float P = v.Values[i], A = v.Values[i + 1], s = v.Values[i + 2], e = v.Values[i + 3];
    auto& w = f.Work[k];
    // Half of 2theta in radians, by a product or by a quotient. The two can differ in the last
    // bit, which is why the choice is a setting and not a matter of style.
    const float theta = f.Degree_Factor_Product ? 0.5f * P * 0.017453292f : 0.5f * P / Rad;
    w.Fwhm = f.Angle_Axis ? caglioti(v, theta, s, w.Der) : width_law(v, P, 1.0f, s, w.Der);
    w.Eta = X * P + Eta0 + e;
    // The intensity is the sum of both lines: A = 300 with R = 0.5 gives 200 here and 100 for I2.
    // Without a doublet CW_Layout sets R to 0 and I1 is A.
    w.I1 = A / (1 + R);
    if (f.Doublet) {
      // In double: the single-precision sine and arcsine move the second
      // line by whole rounding steps as P changes, a jitter in chi2 far
      // above the tolerance that stalls the fit short of its minimum.
      const double t1 = 0.5 * static_cast<double>(P) * (3.14159265358979323846 / 180.0);
      // From sin(theta2) = ratio * sin(theta1). The clamp keeps the arcsine defined when the
      // product passes 1 at high angles; without it the position would be NaN.
      const double theta2d = std::asin(std::clamp(std::sin(t1) * static_cast<double>(f.Lambda_Ratio), -1.0, 1.0));
      const float theta2 = static_cast<float>(theta2d);
      w.P2 = static_cast<float>(theta2d * (360.0 / 3.14159265358979323846));
      w.Eta2 = X * w.P2 + Eta0 + e;
      w.Fwhm2 = caglioti(v, theta2, s, w.Der2);
      w.I2 = w.I1 * R;
      // Derivative of the second position with respect to the first, obtained by differentiating
      // the sine relation. It lets both lines contribute to the derivative of the single refined
      // position.
      w.dP2 = f.Lambda_Ratio * std::cos(theta) / std::cos(theta2);
    } else {
      w.P2 = P, w.I2 = 0, w.dP2 = 1, w.Fwhm2 = 0, w.Eta2 = w.Eta;
      w.Der2 = {0, 0, 0, 0};
    }
  }
}

// The profile value p and its derivatives with respect to position (dP), width (dG), mixing (dE)
// and the two asymmetry parameters (dS, dD). They are for unit area; the caller multiplies by the
// intensity of the line.
struct Component {
  float p = 0, dP = 0, dG = 0, dE = 0, dS = 0, dD = 0;
};

// Profile value of one component at x; false outside its window of
// |2 (x - pos) / fwhm| up to `window` (40 FWHM by default).
bool component(const CW_Fit& f, const LSQ_State_Vector_Type& v, float x, float pos, float eta, float fwhm, bool strict,
               Component& c, float window = 80) {
  // Written as a negation so that a NaN width is refused too.
  if (!(fwhm > 0)) return false;
  const float u = std::fabs(2 * (x - pos) / fwhm);
  // u counts half widths, so 80 means 40 FWHM. The strict form differs just for a point exactly on
  // the limit, which it leaves out.
  if (strict ? !(u < window) : !(u <= window)) return false;
  if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
  TELK_PowderProfiles_Finger::Prof_Val(eta, fwhm, v.Values[1], v.Values[2], x, pos, c.dP, c.dG, c.dE, c.dS, c.dD, c.p,
                                       f.Use_Asymmetry, f.Asym_Split);
  return true;
}

}  // namespace

void Set_CW_Parameter_Names(CW_Fit& f, int nbac, int nact, bool two_digit_names) {
  auto& v = f.Fit_Vector;
  v.Code_Numbers = false;
  std::fill(v.Param_Names.begin(), v.Param_Names.end(), std::string());
  static const char* glb[] = {"Ka2/Ka1-ratio", "Asym-1(S_L)", "Asym-2(D_L)", "U-Caglioti", "V-Caglioti",
                              "W-Caglioti",    "Z-parameter", "Eta0-PV",     "X-PV"};
  for (int g = 0; g < 9; ++g) v.Param_Names[static_cast<std::size_t>(g)] = glb[g];
  // j counts from 1, so the first background name lands at index 9, right after the nine globals.
  // For nbac = 2 the intensity of the second peak is at 9 + 2 + 4 + 1 = 16. The order must match
  // the one CW_Layout uses for the values.
  for (int j = 1; j <= nbac; ++j)
    v.Param_Names[static_cast<std::size_t>(8 + j)] = "background_" + detail::Name_Number(j, two_digit_names);
  static const char* pk[] = {"Bragg_Pos_", "Intensity_", "Shf_Gamma_", "Shf_EtaPV_"};
  for (int l = 1; l <= nact; ++l) {
    const std::string n = detail::Name_Number(l, two_digit_names);
    for (int c = 0; c < 4; ++c) v.Param_Names[static_cast<std::size_t>(9 + nbac + 4 * (l - 1) + c)] = pk[c] + n;
  }
}

void set_nampar(CW_Fit& f, int nb, int npk, bool two_digits) {
  Set_CW_Parameter_Names(f, nb, npk, two_digits);
}

// Turns the set-up into the parameter vector and conditions of a fit. The checks run first and
// stop at the first refusal, with the reason in why; Nact and Nbac are used for indexing after
// they have passed. Parameter order is nine globals, the backgrounds, then four values for each
// active peak.
bool CW_Layout(const CW_Fit_Setup& s, CW_Fit& f, std::string& why) {
  const int nbac = static_cast<int>(s.Bac_Points.size());
  if (!detail::Check_Background_And_Range(nbac, s.Ang_init, s.Ang_fin, why) ||
      !detail::Place_Background(s.Bac_Points, s.Ang_init, s.Ang_fin, f, why) ||
      !detail::Check_Active_Peaks(static_cast<int>(std::count_if(s.Peaks.begin(), s.Peaks.end(),
                                                                 [](const CW_Peak& p) { return p.Active > 0; })),
                                  f, why, s.Background_Only))
    return false;
  f.Angle_Axis = s.Angle_Axis;
  f.Eta_Floor_Derivative = s.Eta_Floor_Derivative;
  f.Outer_Span_Background = s.Outer_Span_Background;
  f.Degree_Factor_Product = s.Degree_Factor_Product;
  // A second line needs an angular axis. It then follows either the job's own flag or a wavelength
  // difference of at least 1e-6.
  f.Doublet = s.Angle_Axis && (s.Doublet_By_Job ? s.Job_Doublet : std::fabs(s.Lambda2 - s.Lambda1) >= 1.0e-6f);
  f.Lambda_Ratio = f.Doublet && s.Lambda1 > 0 ? s.Lambda2 / s.Lambda1 : 1.0f;
  // 1 + R is the divisor of the intensities in peak_tables() and of their derivatives, so a ratio
  // near -1 is refused before any of them is formed.
  if (f.Doublet && std::fabs(1 + s.Ka_Ratio) < 1.0e-6f) {
    why = "The Kalpha2/Kalpha1 ratio cannot be -1";
    return false;
  }
  auto& v = f.Fit_Vector;
  v.Code_Numbers = false;
  v.Param_Count = 9 + nbac + 4 * f.Nact;
  std::fill(v.Sigmas.begin(), v.Sigmas.end(), 0.0f);
  // Set_Param numbers from 1 while Values is indexed from 0: number 1 here is Values[0], and 10 +
  // j below is Values[9 + j].
  detail::Set_Param(v, 1, f.Doublet ? s.Ka_Ratio : 0.0f, f.Doublet ? s.Ka_Ratio_Flag : 0, {});
  // The axial asymmetry is one of 2theta.
  const float S_L = s.Angle_Axis ? s.S_L : 0.0f, D_L = s.Angle_Axis ? s.D_L : 0.0f;
  // The two rules can disagree: with a threshold of 0.02, S_L = 0.015 and D_L = 0.01, neither
  // value exceeds it, but their sum of 0.025 reaches it.
  f.Use_Asymmetry = s.Asym_Either ? S_L > s.Asym_Threshold || D_L > s.Asym_Threshold : S_L + D_L >= s.Asym_Threshold;
  f.Asym_Split = s.Asym_Zero_Below ? D_L < s.Asym_Threshold : D_L <= s.Asym_Threshold;
  detail::Set_Param(v, 2, S_L, s.Angle_Axis ? s.Asym_Flags[0] : 0, {});
  detail::Set_Param(v, 3, f.Asym_Split ? 0.0f : D_L, s.Angle_Axis ? s.Asym_Flags[1] : 0, {});
  for (int g = 0; g < 6; ++g) detail::Set_Param(v, 4 + g, s.Glb_Par[g], s.Glb_Flags[g], {});
  for (int j = 0; j < nbac; ++j)
    detail::Set_Param(v, 10 + j, s.Bac_Points[j][1], j < static_cast<int>(s.Bac_Flags.size()) ? s.Bac_Flags[j] : 0, {});
  int l = 0;
  for (const auto& p : s.Peaks) {
    if (p.Active <= 0) continue;
    // l advances for active peaks alone, so their blocks are contiguous whatever inactive ones lie
    // between. CW_Store_Back walks the peaks in the same way.
    const int i = 10 + nbac + 4 * l++;
    detail::Set_Param(v, i, p.Position, p.Flags[0], {});
    detail::Set_Param(v, i + 1, p.Intensity, p.Flags[1], {});
    detail::Set_Param(v, i + 2, p.Shift_Fwhm, p.Flags[2], {});
    detail::Set_Param(v, i + 3, p.Shift_Eta, p.Flags[3], {});
  }
  Set_CW_Parameter_Names(f, nbac, f.Nact, s.Two_Digit_Names);
  f.Fit_Cond.Free_Count = detail::Free_Count(v);
  f.Fit_Cond.Corrmax = s.Corr;
  f.Fit_Cond.Box_Constrained = s.Constr, f.Fit_Cond.Box_Percent = s.Percent;
  f.Fit_Cond.Weighting = s.Weight;
  f.Include_Ends = s.Include_Ends;
  f.Solver_Judges_Counts = s.Solver_Judges_Counts;
  f.Fit_Cond.Tol = s.Tolerance;
  f.Fit_Cond.Maxfun = s.Ncyc;
  f.Fit_Cond.Reached = false;
  f.Fit_Chi2 = 0;
  return true;
}

// Background plus peaks at x, with derivatives on request. A pass over the points must begin with
// i = 0, because that is when the peak tables are rebuilt from v; other points reuse them.
// peak_sum may be null.
float CW_Profile_Point(CW_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs, float* peak_sum) {
  if (derivs) std::fill(v.Derivatives.begin(), v.Derivatives.begin() + v.Param_Count, 0.0f);
  if (i == 0 || static_cast<int>(f.Work.size()) != f.Nact) peak_tables(f, v);
  // Background: linear between the two points around x.
  int j = 0;
  while (j < f.Nbac - 2 && !(x <= f.Bac_Pos[j + 1])) ++j;
  // The search stops at the last interval, so points beyond either end are extrapolated from the
  // nearest one. For positions 10, 20, 40 and x = 25, j = 1 and t = 0.25. At least two background
  // points are needed.
  float t = (x - f.Bac_Pos[j]) / (f.Bac_Pos[j + 1] - f.Bac_Pos[j]);
  if (f.Outer_Span_Background && f.Nbac > 2 && !(x >= f.Bac_Pos.front() && x <= f.Bac_Pos[f.Nbac - 1])) {
    j = 0;
    t = (x - f.Bac_Pos.front()) / (f.Bac_Pos[f.Nbac - 1] - f.Bac_Pos.front());
  }
  const float B = v.Values[9 + j] + t * (v.Values[10 + j] - v.Values[9 + j]);
  if (i >= 0 && i < static_cast<int>(f.Fit_Bgr.size())) f.Fit_Bgr[i] = B;
  if (derivs) v.Derivatives[9 + j] = 1 - t, v.Derivatives[10 + j] = t;
  const float R = v.Values[0];
  float sum = 0;
  for (int k = 0; k < f.Nact; ++k) {
    const auto& w = f.Work[k];
    const int p = f.Nbac + 9 + 4 * k;
    const float P = v.Values[p], A = v.Values[p + 1];
    Component c1, c2;
    // The mixing is held at 1e-6 or above for the profile call, even when a trial step takes it
    // lower.
    const bool on1 = component(f, v, x, P, std::max(1.0e-6f, w.Eta), w.Fwhm, true, c1);
    // Below its floor the mixing does not change the profile: no derivative,
    // unless the set-up keeps the one at the floor.
    if (w.Eta < 1.0e-6f && !f.Eta_Floor_Derivative) c1.dE = 0;
    const bool on2 = f.Doublet && component(f, v, x, w.P2, w.Eta2, w.Fwhm2, false, c2);
    if (on1) sum += w.I1 * c1.p;
    if (on2) sum += w.I2 * c2.p;
    if (!derivs) continue;
    // dI/dA of each line is its share of the area, also at A = 0.
    auto add = [&](const Component& c, float I, float dI, float dpos, float pos, const std::array<float, 4>& der) {
      auto& D = v.Derivatives;
      D[p] += I * c.dP * dpos;
      D[p + 1] += dI * c.p;
      D[p + 2] += I * c.dG;
      D[p + 3] += I * c.dE;
      D[1] += I * c.dS;
      D[2] += I * c.dD;
      D[7] += I * c.dE;
      // Since the mixing is X * pos + Eta0 + shift, its derivative with respect to X is the
      // position of the line, and 1 for the other two.
      D[8] += I * c.dE * pos;
      for (int g = 0; g < 4; ++g) D[3 + g] += I * c.dG * der[g];
    };
    if (on1) add(c1, w.I1, 1 / (1 + R), 1, P, w.Der);
    if (on2) add(c2, w.I2, R / (1 + R), w.dP2, w.P2, w.Der2);
    // R moves area between the lines at constant total: the derivative of A/(1+R) is -A/(1+R)^2
    // and that of A*R/(1+R) is the opposite. A line outside its window counts as 0.
    if (f.Doublet) v.Derivatives[0] += A * ((on2 ? c2.p : 0) - (on1 ? c1.p : 0)) / ((1 + R) * (1 + R));
  }
  if (peak_sum) *peak_sum = sum;
  return B + sum;
}

namespace {
// The first active peak whose FWHM (or its Kalpha2 FWHM) is not positive.
int width_bound(CW_Fit& f, const LSQ_State_Vector_Type& v) {
  // Work must describe the trial values in v, not those of the last pass. The result counts from
  // 1, so 0 is free to mean that no width failed.
  peak_tables(f, v);
  for (int k = 0; k < f.Nact; ++k)
    if (!(f.Work[k].Fwhm > 0) || (f.Doublet && !(f.Work[k].Fwhm2 > 0))) return k + 1;
  return 0;
}

// The first active peak whose position lies outside the fitted range or
// whose mixing (of either line) lies outside 0..1: the peak, the
// parameter and the value; empty when there is none.
std::string outside_model(CW_Fit& f, const LSQ_State_Vector_Type& v) {
  peak_tables(f, v);
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  for (int k = 0; k < f.Nact; ++k) {
    const int i = f.Nbac + 9 + 4 * k;
    const std::string n = std::to_string(k + 1);
    const float P = v.Values[i];
    // The negated test also catches a NaN position, as the one on eta below does.
    if (!(P >= lo && P <= hi))
      return "peak #" + n + " (" + v.Param_Names[i] + ") at " + text::strip(fio::write_F(P, 12, 4)) +
             " lies outside the fitted range " + text::strip(fio::write_F(lo, 12, 4)) + "-" +
             text::strip(fio::write_F(hi, 12, 4));
    const auto& w = f.Work[k];
    for (const float eta : {w.Eta, f.Doublet ? w.Eta2 : w.Eta})
      if (!(eta >= 0 && eta <= 1))
        return "peak #" + n + " (" + v.Param_Names[i + 3] + ") has the mixing eta = " +
               text::strip(fio::write_F(eta, 12, 4)) + ", outside 0-1";
  }
  return {};
}

}  // namespace

void CW_Run(CW_Fit& f, const std::function<void(const std::string&)>& progress) {
  // Gives the shared driver what is specific to this model: the value at a point, the residuals
  // with their Jacobian, and the two checks on widths and on position or mixing. The lambdas hold
  // references to f and progress and must not outlive this call.
  detail::Run_LM(
      f, [&f](int i, float x, LSQ_State_Vector_Type& v, bool d) { return CW_Profile_Point(f, i, x, v, d); },
      [&f, &progress](int m, int n, std::span<const float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag,
                      Model_Work* w) { CW_Model_Residuals(f, m, n, x, fvec, fjac, iflag, progress, w); },
      progress, [&f](const LSQ_State_Vector_Type& v) { return width_bound(f, v); },
      [&f](const LSQ_State_Vector_Type& v) { return outside_model(f, v); });
}

bool CW_Peak_Fit(const CW_Fit_Setup& s, std::span<const float> x, std::span<const float> y,
                 std::span<const float> variance, CW_Fit& f, std::string& why,
                 const std::function<bool(const CW_Fit&)>& more_cycles,
                 const std::function<void(const std::string&)>& progress) {
  // The layout comes first because selecting the points works on the fit it has prepared. Either
  // step can refuse, and why then tells the reason.
  if (!CW_Layout(s, f, why) || !CW_Select_Points(x, y, variance, f, why)) return false;
  detail::Run_Cycles(f, [&] { CW_Run(f, progress); }, more_cycles, s.Ask_Every_Run);
  return true;
}

// The reverse of CW_Layout, for the set-up the fit was built from: the same peaks must be active
// and in the same order, since the blocks are matched by counting. Inactive peaks keep their
// values. The range becomes that of the background points.
void CW_Store_Back(const CW_Fit& f, CW_Fit_Setup& s) {
  const auto& v = f.Fit_Vector.Values;
  for (int g = 0; g < 6; ++g) s.Glb_Par[g] = v[3 + g];
  s.Ka_Ratio = v[0], s.S_L = v[1], s.D_L = v[2];
  for (int j = 0; j < f.Nbac; ++j) s.Bac_Points[j] = {f.Bac_Pos[j], v[9 + j]};
  s.Ang_init = f.Bac_Pos.front(), s.Ang_fin = f.Bac_Pos.back();
  int i = 9 + f.Nbac;
  for (auto& p : s.Peaks) {
    if (p.Active <= 0) continue;
    p.Position = v[i], p.Intensity = v[i + 1], p.Shift_Fwhm = v[i + 2], p.Shift_Eta = v[i + 3];
    i += 4;
  }
}

void CW_Peak_Curve(const CW_Fit& f, int k, std::span<const float> x, std::vector<float>& y, float window) {
  y.assign(x.size(), 0.0f);
  const auto& v = f.Fit_Vector;
  const auto& w = f.Work[k];
  const float P = v.Values[f.Nbac + 9 + 4 * k];
  for (std::size_t n = 0; n < x.size(); ++n) {
    Component c;
    if (component(f, v, x[n], P, std::max(1.0e-6f, w.Eta), w.Fwhm, true, c, window)) y[n] += w.I1 * c.p;
    if (f.Doublet && component(f, v, x[n], w.P2, w.Eta2, w.Fwhm2, false, c, window)) y[n] += w.I2 * c.p;
  }
}

}  // namespace TELK_Peak_Fitting
