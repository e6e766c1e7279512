// The time-of-flight peak fit: back-to-back exponentials convolved with a
// pseudo-Voigt on a background through points; its report and final lines.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/profiles/tof_profiles.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/peak_fitting/fit_detail.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Peak_Fitting {

namespace fio = fortran_io;
using fio::write_F;
using fio::write_I;

namespace {

// Ratio of full width at half maximum to sigma for a Gaussian, 2*sqrt(2 ln 2). A variance of 4
// gives sigma 2 and so a width H of 4.70964.
constexpr float Fwhm_Of_Sigma = 2.35482f;

// Values holds six global parameters, then Nbac background heights, then six values for each
// active peak. With Nbac = 3 the first peak starts at index 9 and the second at 15. The code that
// lays out, evaluates and stores back the vector relies on this order.
int first_peak(const TOF_Fit& f) { return 6 + f.Nbac; }  // 0-based first value of the first peak

// Caches per peak what depends on the parameters but not on x: the Gaussian variance from the
// global widths, its derivative factors and the intensity. The tables describe v as it was at this
// call, so they must be rebuilt once v changes.
void peak_tables(TOF_Fit& f, const LSQ_State_Vector_Type& v) {
  const auto& V = v.Values;
  const auto& C = v.Codes;
  const int p0 = first_peak(f);
  // The Lorentzian part is switched on when the global eta or some peak's eta shift is non-zero,
  // or when its code is 1. The code test matters for an eta that starts at 0 and is being refined,
  // since its derivative is needed to move it.
  bool lor = std::fabs(V[5]) > 1.0e-5f || C[5] == 1;
  f.Sig2_Peak.assign(static_cast<std::size_t>(f.Nact), 0);
  f.Int_Peak.assign(static_cast<std::size_t>(f.Nact), 0);
  f.Sig_Factors.assign(static_cast<std::size_t>(f.Nact), {0, 0, 0});
  for (int k = 0; k < f.Nact; ++k) {
    const int i = p0 + 6 * k;
    if (std::fabs(V[i + 5]) > 1.0e-5f || C[i + 5] == 1) lor = true;
    f.Int_Peak[k] = V[i + 1];
    // The variance is Sig-2*d^4 + Sig-1*d^2 + Sig-0, with d the peak position divided by d2tof. A
    // position of 20000 with d2tof 10000 gives d = 2 and d2 = 4, so the factors for the three
    // global widths are 16, 4 and 1. The peak's own sigma shift is not in Sig2_Peak; users of the
    // table add it.
    const float d = V[i] / f.d2tof, d2 = d * d;
    f.Sig2_Peak[k] = (V[2] * d2 + V[3]) * d2 + V[4];
    // The global widths take no share of a peak of (near) zero variance.
    if (f.Sig_Floor_Derivatives && !(f.Sig2_Peak[k] > 1.0e-4f))
      f.Sig_Factors[k] = {0, 0, 0};
    else
      f.Sig_Factors[k] = {d2 * d2, d2, 1};
  }
  f.Lorentzian = lor;
}

// The smallest Gaussian variance a peak with refined widths may take: at
// zero the width and its derivatives vanish and the fit cannot come back.
constexpr float Min_Variance = 1.0e-4f;

// The first active peak (from 1) whose variance is refined and at or below
// Min_Variance; 0 when there is none.
int variance_bound(TOF_Fit& f, const LSQ_State_Vector_Type& v) {
  // The tables are rebuilt first because the test below reads Sig2_Peak, which must belong to the
  // v passed in. This also changes the cached state in f.
  peak_tables(f, v);
  const auto& C = v.Codes;
  // A refined global width reaches all active peaks, so each is then tested, even one whose own
  // sigma shift is fixed.
  const bool global = C[2] != 0 || C[3] != 0 || C[4] != 0;
  const int p0 = first_peak(f);
  for (int k = 0; k < f.Nact; ++k) {
    const int p = p0 + 6 * k;
    // Written as a negated greater-than, so a NaN variance also counts as being at the bound. The
    // total is tested: a table variance of 5 with a shift of -5 gives 0 and reports the peak.
    if ((global || C[p + 2] != 0) && !(f.Sig2_Peak[k] + v.Values[p + 2] > Min_Variance)) return k + 1;
  }
  return 0;
}


}  // namespace

// Names go by 1-based index in the same order as the values: globals at 1 to 6, backgrounds from
// 7, peaks from 7 + nbac. Existing names are blanked first, so none is left over from a longer
// layout.
void Set_TOF_Parameter_Names(TOF_Fit& f, int nbac, int nact, bool two_digit_names) {
  auto& v = f.Fit_Vector;
  v.Code_Numbers = false;
  std::fill(v.Param_Names.begin(), v.Param_Names.end(), std::string());
  static const char* glb[] = {"Global-alpha", "Global-beta", "Global-Sig-2", "Global-Sig-1", "Global-Sig-0", "Global-eta"};
  const std::string pk[] = {f.Position_Name, "Intensity_", "Shf_Sigma_", "Shf_Alpha_", "Shf__Beta_", "Shf___Eta_"};
  const auto name = [&v](int index, const std::string& n) {
    // An index beyond the name table is dropped silently, so nbac and nact may ask for more names
    // than there is room for.
    if (index >= 1 && index <= static_cast<int>(v.Param_Names.size())) v.Param_Names[index - 1] = n;
  };
  for (int g = 0; g < 6; ++g) name(1 + g, glb[g]);
  for (int j = 0; j < nbac; ++j) name(7 + j, "background_" + detail::Name_Number(j + 1, two_digit_names));
  for (int l = 0; l < nact; ++l) {
    const std::string n = detail::Name_Number(l + 1, two_digit_names);
    for (int c = 0; c < 6; ++c) name(7 + nbac + 6 * l + c, pk[c] + n);
  }
}

void set_nampar(TOF_Fit& f, int nb, int npk, bool two_digits) {
  Set_TOF_Parameter_Names(f, nb, npk, two_digits);
}

// Turns the setup into the parameter vector and fit conditions. It returns false with the reason
// in why when a check fails, and the values and codes are filled in only after the checks have
// passed.
bool TOF_Layout(const TOF_Fit_Setup& s, TOF_Fit& f, std::string& why) {
  const int nbac = static_cast<int>(s.Bac_Points.size());
  if (!detail::Check_Background_And_Range(nbac, s.Tof_init, s.Tof_fin, why)) return false;
  // The peak widths divide by d2tof. The negated comparison turns away NaN as well as 0, while a
  // negative coefficient passes.
  if (!(std::fabs(s.d2tof) > 0)) {
    why = "The d to T.O.F. coefficient is 0: the peak widths cannot be computed";
    return false;
  }
  // Peaks count as active here when Active > 0. The copying loop below and TOF_Store_Back use the
  // same test, and the three must agree or values would land in the wrong peak.
  if (!detail::Place_Background(s.Bac_Points, s.Tof_init, s.Tof_fin, f, why) ||
      !detail::Check_Active_Peaks(static_cast<int>(std::count_if(s.Peaks.begin(), s.Peaks.end(),
                                                                 [](const TOF_Peak& p) { return p.Active > 0; })),
                                  f, why, s.Background_Only, s.Max_Peaks))
    return false;
  f.d2tof = s.d2tof;
  f.Sig_Floor_Derivatives = s.Sig_Floor_Derivatives;
  f.Window_Ln4 = s.Window_Ln4;
  auto& v = f.Fit_Vector;
  v.Param_Count = 6 + nbac + 6 * f.Nact;
  std::fill(v.Sigmas.begin(), v.Sigmas.end(), 0.0f);
  f.Position_Name = s.Position_Name;
  // Names have to be in place before the values are set, because Set_Param hands the stored name
  // back along with each value and code.
  Set_TOF_Parameter_Names(f, nbac, f.Nact, s.Two_Digit_Names);
  // the values and codes; the names are Set_TOF_Parameter_Names's
  const auto Set_Param = [&v](int index, float value, int code) {
    detail::Set_Param(v, index, value, code, v.Param_Names[index - 1]);
  };
  for (int g = 0; g < 6; ++g) Set_Param(1 + g, s.Glb_Par[g], s.Glb_Flags[g]);
  // A flag list shorter than the background list is allowed: points without a flag get code 0.
  for (int j = 0; j < nbac; ++j)
    Set_Param(7 + j, s.Bac_Points[j][1], j < static_cast<int>(s.Bac_Flags.size()) ? s.Bac_Flags[j] : 0);
  int l = 0;
  for (const auto& p : s.Peaks) {
    if (p.Active <= 0) continue;
    // The counter l moves on for active peaks only, so the vector has no gaps. With nbac = 3 the
    // second active peak starts at 1-based index 16, whatever inactive peaks lie between.
    const int i = 7 + nbac + 6 * l++;
    const float val[6] = {p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta};
    for (int c = 0; c < 6; ++c) Set_Param(i + c, val[c], p.Flags[c]);
  }
  // Counted after the codes are stored, since the count is taken from v.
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

// Computes the model at x as background plus the sum of peaks and, when derivs is set, fills
// v.Derivatives for the same parameters. Point index i selects the Fit_Bgr entry and also controls
// the cache, so the order of calls matters.
float TOF_Profile_Derivatives(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs) {
  // Point 0 starts a new pass and rebuilds the tables; later points reuse them. After a change of
  // v a pass must therefore begin at i = 0, or widths and intensities would come from the earlier
  // values. A table of the wrong size is rebuilt at whatever point comes first.
  if (i == 0 || static_cast<int>(f.Int_Peak.size()) != f.Nact) peak_tables(f, v);
  auto& V = v.Values;
  auto& D = v.Derivatives;
  if (derivs) std::fill(D.begin(), D.begin() + v.Param_Count, 0.0f);
  // Finds the background segment holding x, stopping at the last one, so x outside the points is
  // extrapolated along the end segment. With points at 1000, 2000 and 3000, x = 2500 gives j = 1
  // and t = 0.5, while x = 2000 stays in segment 0 with t = 1. At least two points are needed.
  int j = 0;
  while (j < f.Nbac - 2 && !(x <= f.Bac_Pos[j + 1])) ++j;
  const float t = (x - f.Bac_Pos[j]) / (f.Bac_Pos[j + 1] - f.Bac_Pos[j]);
  const float B = V[6 + j] + t * (V[7 + j] - V[6 + j]);
  // An index outside Fit_Bgr, such as -1, evaluates the model without recording the background.
  if (i >= 0 && i < static_cast<int>(f.Fit_Bgr.size())) f.Fit_Bgr[i] = B;
  if (derivs) D[6 + j] = 1 - t, D[7 + j] = t;
  // The profile routine takes this switch from tof_profiles rather than as an argument, so it is
  // set before the peak loop.
  tof_profiles::Lorentzian_Component = f.Lorentzian;
  float sum = 0;
  const int p0 = first_peak(f);
  for (int k = 0; k < f.Nact; ++k) {
    const int p = p0 + 6 * k;
    const float dt = x - V[p];
    const float alpha = V[0] + V[p + 3], beta = V[1] + V[p + 4];
    const float s2 = f.Sig2_Peak[k] + V[p + 2];
    // A refinement may push the variance below 0. The absolute value keeps the root real, and the
    // sign is put back in the derivative dH_ds2.
    const float H = Fwhm_Of_Sigma * std::sqrt(std::fabs(s2));
    const float eta = V[5] + V[p + 5];
    // The cut-off is 15 times the Gaussian width plus an exponential term, using alpha on the side
    // before the peak and beta after it. With H = 10 and an exponential term of 2, points more
    // than 180 away are skipped and add neither intensity nor derivatives.
    const float reach = 15 * (H + f.Window_Ln4 / (dt <= 0 ? alpha : beta));
    if (std::fabs(dt) > reach) continue;
    float value = 0;
    tof_profiles::Tof_Derivatives dd;
    tof_profiles::Tof_Jorgensen_VonDreele(dt, alpha, beta, H, eta, value, derivs ? &dd : nullptr);
    // Intensity comes from the cached table and not from V, which lets
    // tof_sub_profile_jorgensen_vondreele switch peaks off by zeroing table entries.
    const float I = f.Int_Peak[k];
    sum += I * value;
    if (!derivs) continue;
    // Alpha, beta and eta are each a global value plus a peak shift, so both parameters receive
    // the same derivative. The global entry sums over peaks; the shift entry belongs to one peak.
    D[0] += I * dd.d_alpha, D[p + 3] += I * dd.d_alpha;
    D[1] += I * dd.d_beta, D[p + 4] += I * dd.d_beta;
    D[5] += I * dd.d_eta, D[p + 5] += I * dd.d_eta;
    // H = 2.35482 sqrt|s2|: the chain through the variance.
    const float dH_ds2 = H > 0 ? Fwhm_Of_Sigma * Fwhm_Of_Sigma / (2 * H) * (s2 < 0 ? -1.0f : 1.0f) : 0.0f;
    const float dS = I * dd.d_gamma * dH_ds2;
    // The global widths take the variance derivative times d^4, d^2 and 1 from the table, or 0
    // where peak_tables applied the floor. The peak's own shift on the next line keeps its full
    // derivative either way.
    D[2] += dS * f.Sig_Factors[k][0], D[3] += dS * f.Sig_Factors[k][1], D[4] += dS * f.Sig_Factors[k][2];
    D[p + 2] += dS;
    // The minus sign comes from dt = x - position: moving the peak up lowers dt.
    D[p] -= I * dd.d_dt;
    D[p + 1] += value;
  }
  return B + sum;
}

// Variant with five values per peak and no eta, so its peak stride differs from
// TOF_Profile_Derivatives. It works out widths at each call instead of using the cached tables,
// and sums the peaks without a distance cut-off.
float sum_jorgensen_peaks(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs) {
  const auto& V = v.Values;
  auto& D = v.Derivatives;
  const int count = std::min(v.Param_Count, static_cast<int>(V.size()));
  // Reading past the parameter count gives 0 and add ignores such indices, so an incomplete last
  // peak needs no special handling.
  const auto val = [&](int k) { return k < count ? V[k] : 0.0f; };
  if (derivs) std::fill(D.begin(), D.begin() + count, 0.0f);
  const auto add = [&](int k, float d) {
    if (derivs && k < count) D[k] += d;
  };
  int j = 0;
  while (j < f.Nbac - 2 && !(x <= f.Bac_Pos[j + 1])) ++j;
  const float t = (x - f.Bac_Pos[j]) / (f.Bac_Pos[j + 1] - f.Bac_Pos[j]);
  const float B = val(6 + j) + t * (val(7 + j) - val(6 + j));
  if (i >= 0 && i < static_cast<int>(f.Fit_Bgr.size())) f.Fit_Bgr[i] = B;
  // five values a peak, the last one perhaps short; every peak everywhere
  const int p0 = first_peak(f);
  // Rounds up so that a partial peak counts. With count = 20 and p0 = 9 there are 11 values,
  // giving (11 + 4) / 5 = 3 peaks; the third has just a position, so its intensity reads as 0.
  const int peaks = std::max(0, (count - p0 + 4) / 5);
  float sum = 0;
  for (int k = 0; k < peaks; ++k) {
    const int p = p0 + 5 * k;
    const float d = val(p) / f.d2tof, d2 = d * d;
    const float sig2 = (val(2) * d2 + val(3)) * d2 + val(4);
    const bool floor = f.Sig_Floor_Derivatives && !(sig2 > 1.0e-4f);
    const float factors[3] = {floor ? 0.0f : d2 * d2, floor ? 0.0f : d2, floor ? 0.0f : 1.0f};
    const float alpha = val(0) + val(p + 3), beta = val(1) + val(p + 4);
    const float I = val(p + 1);
    float value = 0;
    tof_profiles::Tof_Derivatives dd;
    // This profile takes the variance itself, not the width H, so its derivative needs no chain
    // through a square root.
    tof_profiles::Tof_Jorgensen(x - val(p), alpha, beta, val(p + 2) + sig2, value, derivs ? &dd : nullptr);
    sum += I * value;
    if (!derivs) continue;
    add(0, I * dd.d_alpha), add(p + 3, I * dd.d_alpha);
    add(1, I * dd.d_beta), add(p + 4, I * dd.d_beta);
    for (int g = 0; g < 3; ++g) add(2 + g, I * dd.d_sigma2 * factors[g]);
    add(p + 2, I * dd.d_sigma2);
    add(p, -I * dd.d_dt);
    add(p + 1, value);
  }
  add(6 + j, 1 - t), add(7 + j, t);
  return B + sum;
}

// Fills sub[k] with the model at the x values for peak k alone, background included. It relies on
// tables cached in f by an earlier evaluation; if their size does not match Nact the rows stay at
// 0. At most Nact rows are produced.
void tof_sub_profile_jorgensen_vondreele(const TOF_Fit& f, int n, std::span<const float> x, int npk,
                                          std::vector<std::vector<float>>& sub) {
  const int peaks = std::max(0, std::min(npk, f.Nact));
  sub.assign(static_cast<std::size_t>(peaks), std::vector<float>(static_cast<std::size_t>(std::max(0, n)), 0.0f));
  if (peaks == 0 || static_cast<int>(f.Int_Peak.size()) != f.Nact) return;
  // the model with the cached intensities of every other peak at 0
  TOF_Fit one = f;
  one.Fit_Bgr.clear();
  LSQ_State_Vector_Type v = f.Fit_Vector;
  for (int k = 0; k < peaks; ++k) {
    // Only the intensities change from row to row; the widths cached in the copy stay as they are.
    for (int l = 0; l < f.Nact; ++l) one.Int_Peak[l] = l == k ? f.Int_Peak[l] : 0.0f;
    // Index -1 is essential: 0 would rebuild the tables from v and restore the intensities that
    // were just zeroed.
    for (int i = 0; i < n; ++i) sub[k][i] = TOF_Profile_Value(one, -1, x[i], v);
  }
}

float TOF_Profile_Value(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v) {
  return TOF_Profile_Derivatives(f, i, x, v, false);
}

float sum_jorgensen_vondreele_peaks(TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs) {
  return TOF_Profile_Derivatives(f, i, x, v, derivs);
}

// Hands the shared least-squares driver this model in three callables: the profile at a point, the
// function that fills residuals and Jacobian, and the variance bound. They capture f by reference,
// so the tables are shared among them.
void TOF_Run(TOF_Fit& f, const std::function<void(const std::string&)>& progress) {
  detail::Run_LM(
      f,
      [&f](int i, float x, LSQ_State_Vector_Type& v, bool d) {
        return d ? TOF_Profile_Derivatives(f, i, x, v) : TOF_Profile_Value(f, i, x, v);
      },
      [&f, &progress](int m, int n, std::span<const float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag,
                      Model_Work* w) { TOF_Model_Function(f, m, n, x, fvec, fjac, iflag, progress, w); },
      progress, [&f](const LSQ_State_Vector_Type& v) { return variance_bound(f, v); });
}

// Lays out the parameters, selects the points, then runs the cycles. False means that one of the
// first two steps failed, with the reason in why; true says the cycles were run, not that they
// converged. The setup is left unchanged, and TOF_Store_Back copies the results into it.
bool TOF_Peak_Fit(const TOF_Fit_Setup& s, std::span<const float> x, std::span<const float> y,
                  std::span<const float> variance, TOF_Fit& f, std::string& why,
                  const std::function<bool(const TOF_Fit&)>& more_cycles,
                  const std::function<void(const std::string&)>& progress) {
  if (!TOF_Layout(s, f, why) || !Select_Fit_Points(x, y, variance, f, why)) return false;
  detail::Run_Cycles(f, [&] { TOF_Run(f, progress); }, more_cycles, s.Ask_Every_Run);
  return true;
}

// Copies the fitted values back by walking the vector in layout order. The setup must have the
// same active peaks, in the same order, as when f was laid out, and at least Nbac background
// points.
void TOF_Store_Back(const TOF_Fit& f, TOF_Fit_Setup& s) {
  const auto& v = f.Fit_Vector.Values;
  for (int g = 0; g < 6; ++g) s.Glb_Par[g] = v[g];
  for (int j = 0; j < f.Nbac; ++j) s.Bac_Points[j] = {f.Bac_Pos[j], v[6 + j]};
  // The range is reset to the first and last background positions, replacing the limits the setup
  // held.
  s.Tof_init = f.Bac_Pos.front(), s.Tof_fin = f.Bac_Pos.back();
  int i = first_peak(f);
  for (auto& p : s.Peaks) {
    // Inactive peaks keep their values and use no vector entries. With Nbac = 3 and the middle one
    // of three peaks inactive, the first reads from index 9 and the third from 15.
    if (p.Active <= 0) continue;
    p.Position = v[i], p.Intensity = v[i + 1], p.Shift_Sigma = v[i + 2];
    p.Shift_Alpha = v[i + 3], p.Shift_Beta = v[i + 4], p.Shift_Eta = v[i + 5];
    i += 6;
  }
}

// Writes the setup as fixed-width control text: title, range and counts, global parameters,
// background, then one line per peak. The flag older changes label wording, not the numbers or
// their widths.
std::string TOF_Pik_Text(const TOF_Fit_Setup& s, const TOF_Pik_Control& k, bool older) {
  static const char* const glb_newer[6] = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ",
                                           " <= Sig-2        &       ", " <= Sig-1        &       ",
                                           " <= Sig-0        &       ", " <= Eta          &       "};
  static const char* const glb_older[6] = {" <= Global-Alpha &  Flag  ", " <= Global-Beta  &   ''   ",
                                           " <= Sig-2        &   ''   ", " <= Sig-1        &   ''   ",
                                           " <= Sig-0        &   ''   ", " <= Global-Eta   &   ''   "};
  // The count must use the same test as the peak loop further down, so that the Npeak field equals
  // the number of reflection lines written.
  const int active = static_cast<int>(std::count_if(s.Peaks.begin(), s.Peaks.end(), [](const TOF_Peak& p) { return p.Active != 0; }));
  std::string t = text::rtrim(k.Title) + "\n";
  t += "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
  t += write_F(s.Tof_init, 15, 4) + write_F(s.Tof_fin, 15, 4);
  // The fields follow the order of the heading above them, six columns each. Percent is rounded to
  // the nearest integer to fit that form.
  for (long long v : {static_cast<long long>(s.Bac_Points.size()), static_cast<long long>(active),
                      static_cast<long long>(k.Ncyc), static_cast<long long>(k.Inst), static_cast<long long>(k.Jobt),
                      static_cast<long long>(k.Cont), static_cast<long long>(k.Weight), static_cast<long long>(k.Corr),
                      static_cast<long long>(k.Constr), fio::nint(k.Percent)})
    t += write_I(v, 6);
  t += "\n" + write_F(s.d2tof, 14, 6) + "  <=  d to T.O.F. coefficient\n!  Global Profile Parameters:\n";
  for (std::size_t g = 0; g < 6; ++g)
    t += write_F(s.Glb_Par[g], 14, 4) + "    " + write_I(s.Glb_Flags[g], 2) + "     " + (older ? glb_older : glb_newer)[g] + "\n";
  t += "!  Background Parameters:\n!       TOF        Background   Flag \n";
  for (std::size_t j = 0; j < s.Bac_Points.size(); ++j)
    t += write_F(s.Bac_Points[j][0], 14, 4) + write_F(s.Bac_Points[j][1], 14, 4) +
         write_I(j < s.Bac_Flags.size() ? s.Bac_Flags[j] : 0, 6) + "\n";
  t += std::string("!  Reflection Parameters:\n!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    ") +
       (older ? " Shift-Eta" : "Shift-eta") + "   Flags\n";
  for (const auto& p : s.Peaks) {
    if (p.Active == 0) continue;
    for (float v : {p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta}) t += write_F(v, 14, 4);
    t += "  ";
    for (int f : p.Flags) t += write_I(f, 2);
    t += "\n";
  }
  return t;
}

void TOF_Report_Header(const TOF_Fit& f, const TOF_Fit_Setup& s, const std::string& title, std::ostream& o,
                       bool in_cardomex_2006, const TOF_Fit_Setup* given) {
  const auto& v = f.Fit_Vector;
  // The limits and background positions are taken from given only when its background has as many
  // points as the fit, which keeps bac_pos in range. Otherwise they come from f. Heights and codes
  // are read from the fit vector in both cases.
  const bool as_given = given && given->Bac_Points.size() == static_cast<std::size_t>(f.Nbac);
  const float first = as_given ? given->Tof_init : f.Bac_Pos.front(), last = as_given ? given->Tof_fin : f.Bac_Pos.back();
  auto bac_pos = [&](int j) { return as_given ? given->Bac_Points[static_cast<std::size_t>(j)][0] : f.Bac_Pos[j]; };
  o << (in_cardomex_2006 ? " \n" : " \n \n") << "            ------------------------------------ \n"
    << (in_cardomex_2006 ? "     --- PROGRAM: MORDAX-TOF (Embedded in Cardomex-2006 ---\n" : "                --- PROGRAM: MORDAX-TOF ---\n")
    << (in_cardomex_2006 ? "              (Author: the Cardomex-2006 developers)\n" : "              (Author: the Cardomex developers)\n")
    << "                 (version 4.0 June - 2015) \n"
    << "            ------------------------------------ \n";
  o << "\n => TITLE: " << (in_cardomex_2006 ? detail::Title_Field(title) : title) << "\n";
  o << "\n => TOF range, peaks and cycles read \n";
  o << " => TOF(init)       : " << write_F(first, 14, 3) << "\n";
  o << " => TOF(fin )       : " << write_F(last, 14, 3) << "\n";
  o << " => Number of peaks : " << write_I(f.Nact, 5) << "\n";
  o << " => Number of background points : " << write_I(f.Nbac, 5) << "\n";
  o << " => Number of cycles: " << write_I(s.Ncyc, 5) << "\n";
  o << "\n => Global parameters          Flag\n";
  // These labels are paired by index with the first six values and codes, so their order must
  // follow the vector layout.
  static const char* g[] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                            " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int n = 0; n < 6; ++n) o << g[n] << write_F(v.Values[n], 14, 6) << write_I(v.Codes[n], 3) << "\n";
  o << "\n => Background parameters\n      Scatt. Variable     Background  Flag\n";
  for (int j = 0; j < f.Nbac; ++j)
    o << write_F(bac_pos(j), 18, 4) << write_F(v.Values[6 + j], 18, 4) << write_I(v.Codes[6 + j], 4) << "\n";
  o << "\n    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags\n\n";
  for (int k = 0; k < f.Nact; ++k) {
    const int i = first_peak(f) + 6 * k;
    o << write_F(v.Values[i], 14, 6) << write_F(v.Values[i + 1], 14, 2);
    for (int c = 2; c < 6; ++c) o << write_F(v.Values[i + c], 14, 6);
    o << "     ";
    for (int c = 0; c < 6; ++c) o << write_I(v.Codes[i + c], 2);
    o << "\n";
  }
  o << "\n => Total number of refined parameters: " << write_I(f.Fit_Cond.Free_Count, 4) << "\n\n";
}

void TOF_Report_Final(const TOF_Fit& f, std::ostream& o, bool with_message) {
  detail::Report_Final(f, o, with_message);
}

std::vector<std::string> TOF_Final_Report(const TOF_Fit& f) {
  static const char* const g[] = {"     Global-Alpha  : ", "     Global-Beta   : ", "        Sig-2      : ",
                                  "        Sig-1      : ", "        Sig-0      : ", "  Eta (PV-function): "};
  // The shared report writer gets the global labels in vector order and the number of values per
  // peak, 6, which must match both the layout and the column heading.
  return detail::Final_Report(f, g, "        TOF        Background",
                              "         TOF-Bragg         Intensity       Shift-sigma       Shift-alpha        Shift-beta"
                              "         Shift-eta",
                              6);
}

}  // namespace TELK_Peak_Fitting
