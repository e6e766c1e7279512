// The constant-wavelength peak fit: layout of the parameter vector, the
// fitted points, the profile at one point with its derivatives and the
// Levenberg-Marquardt runs.
#include <algorithm>
#include <cmath>

#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace TELK_Peak_Fitting {

namespace fio = fortran_io;
namespace lsq = TELK_Optimization_LSQ;
using TELK_Optimization_LSQ::Matrix;

namespace {

constexpr float Rad = 57.29578f;

int free_count(const LSQ_State_Vector_Type& v) {
  int n = 0;
  for (int j = 0; j < v.Param_Count; ++j)
    if (v.Codes[j] != 0) ++n;
  return n;
}

void set(LSQ_State_Vector_Type& v, int index, float value, int code, const std::string& name) {
  v.Values[index - 1] = value;
  v.Codes[index - 1] = static_cast<short>(code != 0 ? 1 : 0);
  v.Param_Names[index - 1] = name;
}

// FWHM and its derivative factors for U, V, W, Z at theta (radians).
float caglioti(const LSQ_State_Vector_Type& v, float theta, float shift, std::array<float, 4>& der) {
  const float t = std::tan(theta), c = std::cos(theta);
  const float U = v.Values[3], V = v.Values[4], W = v.Values[5], Z = v.Values[6];
  const float d = std::sqrt(std::max(0.0f, (U * t + V) * t + W));
  der = {0, 0, 0, 0};
  if (d > 1.0e-4f) der = {t * t / (2 * d), t / (2 * d), 1 / (2 * d), 0};
  if (Z > 1.0e-6f) der[3] = 1 / c;
  return Z / c + d + shift;
}

void peak_tables(CW_Fit& f, const LSQ_State_Vector_Type& v) {
  const int first = f.Nbac + 9;
  const float R = v.Values[0], Eta0 = v.Values[7], X = v.Values[8];
  f.Work.resize(static_cast<std::size_t>(f.Nact));
  for (int k = 0; k < f.Nact; ++k) {
    const int i = first + 4 * k;
    const float P = v.Values[i], A = v.Values[i + 1], s = v.Values[i + 2], e = v.Values[i + 3];
    auto& w = f.Work[k];
    const float theta = 0.5f * P / Rad;
    w.Fwhm = caglioti(v, theta, s, w.Der);
    w.Eta = X * P + Eta0 + e;
    w.I1 = A / (1 + R);
    if (f.Doublet) {
      const float s2 = std::clamp(std::sin(theta) * f.Lambda_Ratio, -1.0f, 1.0f);
      const float theta2 = std::asin(s2);
      w.P2 = 114.59156f * theta2;
      w.Eta2 = X * w.P2 + Eta0 + e;
      w.Fwhm2 = caglioti(v, theta2, s, w.Der2);
      w.I2 = w.I1 * R;
      w.dP2 = f.Lambda_Ratio * std::cos(theta) / std::cos(theta2);
    } else {
      w.P2 = P, w.I2 = 0, w.dP2 = 1, w.Fwhm2 = 0, w.Eta2 = w.Eta;
      w.Der2 = {0, 0, 0, 0};
    }
  }
}

struct Component {
  float p = 0, dP = 0, dG = 0, dE = 0, dS = 0, dD = 0;
};

// Profile value of one component at x; false outside its 40-FWHM window.
bool component(const CW_Fit& f, const LSQ_State_Vector_Type& v, float x, float pos, float eta, float fwhm, bool strict,
               Component& c) {
  if (!(fwhm > 0)) return false;
  const float u = std::fabs(2 * (x - pos) / fwhm);
  if (strict ? !(u < 80) : !(u <= 80)) return false;
  TELK_PowderProfiles_Finger::Prof_Val(eta, fwhm, v.Values[1], v.Values[2], x, pos, c.dP, c.dG, c.dE, c.dS, c.dD, c.p,
                                       f.Use_Asymmetry, f.Asym_Split);
  return true;
}

// The first free parameter (index among the free ones) whose Jacobian column
// adds nothing to the columns before it, at the current values; -1 when
// the normal matrix is regular.  Cholesky in double precision on the
// matrix scaled to a unit diagonal.
int singular_parameter(CW_Fit& f, LSQ_State_Vector_Type& work, const std::vector<int>& free) {
  const int n = static_cast<int>(free.size()), m = f.Data.Nobs;
  for (int k = 0; k < n; ++k) work.Values[free[k]] = f.Vector.Values[free[k]];
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), col(static_cast<std::size_t>(n));
  for (int i = 0; i < m; ++i) {
    CW_Profile_Point(f, i, f.Data.X[i], work, true);
    for (int k = 0; k < n; ++k) col[k] = work.Derivatives[free[k]] / f.Data.Sigma[i];
    for (int r = 0; r < n; ++r)
      for (int c = 0; c <= r; ++c) a[r * n + c] += col[r] * col[c];
  }
  std::vector<double> d(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    if (!(a[k * n + k] > 0)) return k;
    d[k] = 1 / std::sqrt(a[k * n + k]);
  }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c <= r; ++c) a[r * n + c] *= d[r] * d[c];
  for (int j = 0; j < n; ++j) {
    double s = a[j * n + j];
    for (int k = 0; k < j; ++k) s -= a[j * n + k] * a[j * n + k];
    if (s < 1.0e-9) return j;
    a[j * n + j] = std::sqrt(s);
    for (int r = j + 1; r < n; ++r) {
      double t = a[r * n + j];
      for (int k = 0; k < j; ++k) t -= a[r * n + k] * a[j * n + k];
      a[r * n + j] = t / a[j * n + j];
    }
  }
  return -1;
}

}  // namespace

bool CW_Layout(const CW_Fit_Setup& s, CW_Fit& f, std::string& why) {
  const int nbac = static_cast<int>(s.Bac_Points.size());
  if (nbac < 2) {
    why = "At least two background points are needed for a fit";
    return false;
  }
  if (nbac > Max_Bac_Points) {
    why = "Too many background points: " + std::to_string(nbac) + " (at most " + std::to_string(Max_Bac_Points) + ")";
    return false;
  }
  if (!(s.Ang_fin > s.Ang_init)) {
    why = "The fit range is empty: the upper limit must be above the lower one";
    return false;
  }
  f.Bac_Pos.assign(static_cast<std::size_t>(nbac), 0);
  for (int j = 0; j < nbac; ++j) f.Bac_Pos[j] = s.Bac_Points[j][0];
  f.Bac_Pos.front() = s.Ang_init, f.Bac_Pos.back() = s.Ang_fin;
  for (int j = 1; j < nbac; ++j)
    if (!(f.Bac_Pos[j] > f.Bac_Pos[j - 1])) {
      why = "The background points are not in increasing order inside the range (point " + std::to_string(j + 1) + ")";
      return false;
    }
  f.Nbac = nbac;
  f.Nact = 0;
  for (const auto& p : s.Peaks)
    if (p.Active > 0) ++f.Nact;
  if (f.Nact == 0) {
    why = "No active peak to fit";
    return false;
  }
  if (f.Nact > Max_Fit_Peaks) {
    why = "Too many peaks: " + std::to_string(f.Nact) + " (at most " + std::to_string(Max_Fit_Peaks) + ")";
    return false;
  }
  f.Doublet = std::fabs(s.Lambda2 - s.Lambda1) >= 1.0e-6f;
  f.Lambda_Ratio = f.Doublet && s.Lambda1 > 0 ? s.Lambda2 / s.Lambda1 : 1.0f;
  if (f.Doublet && std::fabs(1 + s.Ka_Ratio) < 1.0e-6f) {
    why = "The Kalpha2/Kalpha1 ratio cannot be -1";
    return false;
  }
  auto& v = f.Vector;
  v.Code_Numbers = false;
  v.Param_Count = 9 + nbac + 4 * f.Nact;
  std::fill(v.Sigmas.begin(), v.Sigmas.end(), 0.0f);
  set(v, 1, f.Doublet ? s.Ka_Ratio : 0.0f, f.Doublet ? s.Ka_Ratio_Flag : 0, "Ka2/Ka1-ratio");
  f.Use_Asymmetry = s.S_L + s.D_L >= 1.0e-5f;
  f.Asym_Split = s.D_L <= 1.0e-5f;
  set(v, 2, s.S_L, s.Asym_Flags[0], "Asym-1(S_L)");
  set(v, 3, f.Asym_Split ? 0.0f : s.D_L, s.Asym_Flags[1], "Asym-2(D_L)");
  static const char* glb[] = {"U-Caglioti", "V-Caglioti", "W-Caglioti", "Z-parameter", "Eta0-PV", "X-PV"};
  for (int g = 0; g < 6; ++g) set(v, 4 + g, s.Glb_Par[g], s.Glb_Flags[g], glb[g]);
  for (int j = 0; j < nbac; ++j)
    set(v, 10 + j, s.Bac_Points[j][1], j < static_cast<int>(s.Bac_Flags.size()) ? s.Bac_Flags[j] : 0,
        "background_" + std::to_string(j + 1));
  int l = 0;
  for (const auto& p : s.Peaks) {
    if (p.Active <= 0) continue;
    const int i = 10 + nbac + 4 * l;
    const std::string n = std::to_string(++l);
    set(v, i, p.Position, p.Flags[0], "Bragg_Pos_" + n);
    set(v, i + 1, p.Intensity, p.Flags[1], "Intensity_" + n);
    set(v, i + 2, p.Shift_Fwhm, p.Flags[2], "Shf_Gamma_" + n);
    set(v, i + 3, p.Shift_Eta, p.Flags[3], "Shf_EtaPV_" + n);
  }
  f.Cond.Free_Count = free_count(v);
  f.Cond.Corrmax = 70;
  f.Cond.Tol = s.Tolerance;
  f.Cond.Maxfun = s.Ncyc;
  f.Cond.Reached = false;
  f.Chi2 = 0;
  return true;
}

bool CW_Select_Points(std::span<const float> x, std::span<const float> y, std::span<const float> variance, CW_Fit& f,
                      std::string& why) {
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  auto& d = f.Data;
  d.X.clear(), d.Y_Obs.clear(), d.Sigma.clear(), f.Weights.clear();
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (!(x[i] > lo && x[i] < hi)) continue;
    float var = i < variance.size() ? variance[i] : 0.0f;
    if (!(var > 0)) var = std::max(std::fabs(y[i]), 1.0f);
    d.X.push_back(x[i]);
    d.Y_Obs.push_back(y[i]);
    d.Sigma.push_back(std::sqrt(var));
    f.Weights.push_back(1 / var);
  }
  d.Nobs = static_cast<int>(d.X.size());
  d.Y_Calc.assign(d.X.size(), 0.0f);
  f.Bgr.assign(d.X.size(), 0.0f);
  if (d.Nobs <= f.Cond.Free_Count) {
    why = "The fit range holds " + std::to_string(d.Nobs) + " points for " + std::to_string(f.Cond.Free_Count) +
          " refined parameters: widen the range or fix parameters";
    return false;
  }
  return true;
}

float CW_Profile_Point(CW_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool derivs, float* peak_sum) {
  if (derivs) std::fill(v.Derivatives.begin(), v.Derivatives.begin() + v.Param_Count, 0.0f);
  if (i == 0 || static_cast<int>(f.Work.size()) != f.Nact) peak_tables(f, v);
  // Background: linear between the two points around x.
  int j = 0;
  while (j < f.Nbac - 2 && !(x <= f.Bac_Pos[j + 1])) ++j;
  const float t = (x - f.Bac_Pos[j]) / (f.Bac_Pos[j + 1] - f.Bac_Pos[j]);
  const float B = v.Values[9 + j] + t * (v.Values[10 + j] - v.Values[9 + j]);
  if (i >= 0 && i < static_cast<int>(f.Bgr.size())) f.Bgr[i] = B;
  if (derivs) v.Derivatives[9 + j] = 1 - t, v.Derivatives[10 + j] = t;
  const float R = v.Values[0];
  float sum = 0;
  for (int k = 0; k < f.Nact; ++k) {
    const auto& w = f.Work[k];
    const int p = f.Nbac + 9 + 4 * k;
    const float P = v.Values[p], A = v.Values[p + 1];
    Component c1, c2;
    const bool on1 = component(f, v, x, P, std::max(1.0e-6f, w.Eta), w.Fwhm, true, c1);
    const bool on2 = f.Doublet && component(f, v, x, w.P2, w.Eta2, w.Fwhm2, false, c2);
    if (on1) sum += w.I1 * c1.p;
    if (on2) sum += w.I2 * c2.p;
    if (!derivs) continue;
    auto add = [&](const Component& c, float I, float dpos, float pos, const std::array<float, 4>& der) {
      auto& D = v.Derivatives;
      D[p] += I * c.dP * dpos;
      if (A != 0) D[p + 1] += I * c.p / A;
      D[p + 2] += I * c.dG;
      D[p + 3] += I * c.dE;
      D[1] += I * c.dS;
      D[2] += I * c.dD;
      D[7] += I * c.dE;
      D[8] += I * c.dE * pos;
      for (int g = 0; g < 4; ++g) D[3 + g] += I * c.dG * der[g];
    };
    if (on1) add(c1, w.I1, 1, P, w.Der);
    if (on2) add(c2, w.I2, w.dP2, w.P2, w.Der2);
    if (f.Doublet) v.Derivatives[0] += A * ((on2 ? c2.p : 0) - (on1 ? c1.p : 0)) / ((1 + R) * (1 + R));
  }
  if (peak_sum) *peak_sum = sum;
  return B + sum;
}

void CW_Run(CW_Fit& f, const std::function<void(const std::string&)>& progress) {
  LSQ_State_Vector_Type work = f.Vector;
  std::vector<int> free;
  for (int j = 0; j < f.Vector.Param_Count; ++j)
    if (f.Vector.Codes[j] != 0) free.push_back(j);
  auto model = [&](int m, int n, std::span<const float> x, std::span<float> fvec, Matrix<float>& fjac, int& iflag) {
    for (int k = 0; k < n; ++k) work.Values[free[k]] = x[k];
    const auto& d = f.Data;
    if (iflag == 1) {
      double chi2 = 0;
      for (int i = 0; i < m; ++i) {
        const float yc = CW_Profile_Point(f, i, d.X[i], work, false);
        fvec[i] = (d.Y_Obs[i] - yc) / d.Sigma[i];
        chi2 += static_cast<double>(fvec[i]) * fvec[i];
      }
      chi2 /= std::max(1, m - n);
      if (chi2 <= f.Best_Chi2_Shown) {
        ++f.Iter_Count;
        f.Best_Chi2_Shown = static_cast<float>(chi2);
        if (progress)
          progress(" => Iteration number: " + fio::write_I(f.Iter_Count, 6) + "  Chi2=" + fio::write_F(chi2, 16, 6));
      }
    } else if (iflag == 2) {
      for (int i = 0; i < m; ++i) {
        CW_Profile_Point(f, i, d.X[i], work, true);
        for (int k = 0; k < n; ++k) fjac(i, k) = -work.Derivatives[free[k]] / d.Sigma[i];
      }
      ++f.Cond.Jacobian_Count;
    }
  };
  std::string text;
  lsq::LM_Der(model, f.Data.Nobs, f.Cond, f.Vector, f.Chi2, true, text);
  // The singular parameter by its name as well as its number among the free ones.
  const auto h = text.find("problem with parameter #");
  if (h != std::string::npos) {
    const int k = std::atoi(text.c_str() + h + 24);
    if (k >= 1 && k <= static_cast<int>(free.size())) text += " (" + f.Vector.Param_Names[free[k - 1]] + ")";
  }
  f.Message = text;
  if (h == std::string::npos)
    if (const int k = singular_parameter(f, work, free); k >= 0)
      f.Message += " Singular matrix: no information on parameter #" + std::to_string(k + 1) + " (" +
                   f.Vector.Param_Names[free[k]] + ")";
  if (!f.Cond.Reached && text.find("Convergence NOT reached") == std::string::npos &&
      text.find("Singular") == std::string::npos && text.find("Improper") == std::string::npos)
    f.Message = "Convergence NOT reached: " + text;
  if (!f.Cond.Reached) f.Message += " (last Chi2 = " + fio::write_F(f.Chi2, 15, 5) + ")";
  // The calculated pattern and background at the values found.
  for (int i = 0; i < f.Data.Nobs; ++i) f.Data.Y_Calc[i] = CW_Profile_Point(f, i, f.Data.X[i], f.Vector, false);
}

bool CW_Peak_Fit(const CW_Fit_Setup& s, std::span<const float> x, std::span<const float> y,
                 std::span<const float> variance, CW_Fit& f, std::string& why,
                 const std::function<bool(const CW_Fit&)>& more_cycles,
                 const std::function<void(const std::string&)>& progress) {
  if (!CW_Layout(s, f, why) || !CW_Select_Points(x, y, variance, f, why)) return false;
  CW_Run(f, progress);
  float previous = 1.0e8f;
  while (!f.Cond.Reached && std::fabs(previous - f.Chi2) > f.Cond.Tol && more_cycles) {
    previous = f.Chi2;
    if (!more_cycles(f)) break;
    CW_Run(f, progress);
  }
  return true;
}

void CW_Store_Back(const CW_Fit& f, CW_Fit_Setup& s) {
  const auto& v = f.Vector.Values;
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

void CW_Peak_Curve(const CW_Fit& f, int k, std::span<const float> x, std::vector<float>& y) {
  y.assign(x.size(), 0.0f);
  const auto& v = f.Vector;
  const auto& w = f.Work[k];
  const float P = v.Values[f.Nbac + 9 + 4 * k];
  for (std::size_t n = 0; n < x.size(); ++n) {
    Component c;
    if (component(f, v, x[n], P, std::max(1.0e-6f, w.Eta), w.Fwhm, true, c)) y[n] += w.I1 * c.p;
    if (f.Doublet && component(f, v, x[n], w.P2, w.Eta2, w.Fwhm2, false, c)) y[n] += w.I2 * c.p;
  }
}

}  // namespace TELK_Peak_Fitting
