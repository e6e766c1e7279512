/*
 * Evaluates peak profiles as functions of the offset from the peak over the width H, and hands
 * results back through the return value and the shared `Peak_Eval_State`. `Profile_Function_Value`
 * picks the shape by code; the closed forms and the table also leave in `Dprdx2` minus the
 * derivative of ln(profile) with respect to x2 = (Delta/H)^2. Code 6 reads constants that
 * `Pearson_VII_Value` must have stored for the same `Cur_Shape1`. `Tch_Pseudo_Voigt` stands apart,
 * turning Gaussian and Lorentzian widths into one width and a mixing fraction.
 */
#include "main/cycle/peak_shape_functions.h"
#include "main/cycle/gamma_ratio_table.h"

#include <algorithm>
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/profiles/profile_functions.h"
#include "main/model/control_model.h"

namespace Peak_Shapes {

namespace {

using detail::four_ln2;
using detail::gauss_exp;
using detail::gauss_norm;
using detail::lorentz_norm;

// The user's table at x = Delta/H, blended between the two tables around the
// position (extrapolated beyond the outer ones); 0 at or beyond the last node.
float numerical_profile(Peak_Eval_State& st, float H) {
  const auto* t = st.Shape_Table;
  if (!t || t->NP < 2 || t->M < 1 || static_cast<int>(t->X.size()) < t->NP || static_cast<int>(t->P.size()) < t->M) return 0.0f;
  int j = 1;
  float h = 0.0f;
  if (t->M >= 2 && static_cast<int>(t->T.size()) >= t->M) {
    // The clamp keeps both j and j + 1 valid tables, so h may leave [0, 1]: with T = 10, 20 and a
    // peak at 25, j = 1, h = 1.5 and the weights are -0.5 and 1.5.
    j = std::clamp(TELK_Math_General::Locate_R(t->T, t->M, st.X_Peak), 1, t->M - 1);
    const float dt = t->T[static_cast<std::size_t>(j)] - t->T[static_cast<std::size_t>(j - 1)];
    h = dt != 0.0f ? (st.X_Peak - t->T[static_cast<std::size_t>(j - 1)]) / dt : 0.0f;
  }
  const float x = st.Delta / H;
  const int i = TELK_Math_General::Locate_R(t->X, t->NP, x);
  if (i >= t->NP || i < 1) return 0.0f;
  // n is 1-based; a node missing from a shorter table counts as zero.
  auto node = [&](int n) {
    const auto& a = t->P[static_cast<std::size_t>(j - 1)];
    const float v = static_cast<int>(a.size()) >= n ? a[static_cast<std::size_t>(n - 1)] : 0.0f;
    if (t->M < 2) return v;
    const auto& b = t->P[static_cast<std::size_t>(j)];
    return (1.0f - h) * v + h * (static_cast<int>(b.size()) >= n ? b[static_cast<std::size_t>(n - 1)] : 0.0f);
  };
  const float a = node(i), b = node(i + 1);
  const float dx = t->X[static_cast<std::size_t>(i)] - t->X[static_cast<std::size_t>(i - 1)];
  const float sl = dx != 0.0f ? (b - a) / dx : 0.0f;
  const float u = a + (x - t->X[static_cast<std::size_t>(i - 1)]) * sl;
  // d ln u / d(x^2) is sl / (2 x u), hence the -0.5. Near x = 0 or u = 0 the quotient is skipped
  // and the caller's zero stands.
  if (std::fabs(x) > 1e-5f && u > 1e-5f) st.Dprdx2 = -0.5f * sl / (x * u);
  return u / H;
}

}  // namespace

void Pearson_VII_Value(Peak_Eval_State& st) {
  const float m = st.Cur_Shape1;
  // Negated so that a NaN is refused too; the stored constants then stay as they were.
  if (!(m >= 0.6f)) {
    st.Error = true;
    st.Error_Mess = " Pearson VII M-value unacceptable!";
    st.Error_Listing = "\n\n => Unacceptable M value in calculating Pearson VII function" + fortran_io::write_F(m, 6, 2) + "\n\n\n";
    return;
  }
  // B = Gamma(m)/Gamma(m - 1/2) and A = dB/dm interpolated between the
  // nodes 0.60 .. 1.62 at d in [0.6, 1.6), then the upward recurrence.
  const int e = static_cast<int>(m - 0.6f);
  // For m = 2.75, e = 2 and d = 0.75, giving f = 8 (node 0.74) and v = 0.01, halfway to the next
  // node; two recurrence steps then lead back to m.
  const float d = m - static_cast<float>(e);
  // The extra 0.0001 keeps a d lying on a node from being rounded into the interval below.
  const int f = std::clamp(static_cast<int>((d - 0.6f) / 0.02f + 1.0001f), 1, 51);
  const float v = d - (0.58f + 0.02f * static_cast<float>(f));
  const auto& tb = detail::Gamma_Ratio_Table;
  const auto& ta = detail::Gamma_Ratio_Slope_Table;
  const auto i = static_cast<std::size_t>(f - 1);
  float B = tb[i] + (tb[i + 1] - tb[i]) * v / 0.02f;
  float A = ta[i] + (ta[i + 1] - ta[i]) * v / 0.02f;
  for (int c = 0; c < e; ++c) {
    const float t = static_cast<float>(c) + d, th = t - 0.5f;
    // A must be updated before B, because the derivative of B t / th needs the old B.
    A = A * t / th - 0.5f * B / (th * th);
    B = B * t / th;
  }
  auto& p = st.Pearson;
  // k makes H the full width at half maximum: at x2 = 0.25, g = 1 + k = 2^(1/m), and g^-m = 1/2.
  const float pw = std::pow(2.0f, 1.0f / m), k = pw - 1.0f;
  p.Norm = 2.0f * B * std::sqrt(k) / 1.7724538f;
  p.Half_Ln2_P_Over_K = 0.6931472f * pw / (2.0f * k);
  p.Dln_Norm_Dm = A / B - p.Half_Ln2_P_Over_K / (m * m);
  p.Four_K = 4.0f * k;
  p.Sqrt_K = std::sqrt(k);
  p.Four_Ln2_P_Over_M = four_ln2 * pw / m;
  p.Four_M_K = 4.0f * m * k;
}

void Tch_Pseudo_Voigt(int mode, float HG, float HL, float& H, float& q, float* eta, float* dH_dHG, float* dH_dHL,
                      float* deta_dq) {
  // Mode 0 sets H and q; mode 1 takes H as input and mode 2 takes q, so mode 0 comes first. With
  // HG = 0, H = HL, q = 1 and eta = 1.
  if (mode == 0) {
    const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG, g5 = g4 * HG;
    const float l2 = HL * HL, l3 = l2 * HL, l4 = l3 * HL, l5 = l4 * HL;
    const float P = g5 + 2.69269f * g4 * HL + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * HG * l4 + l5;
    H = std::pow(std::fabs(P), 0.2f);
    q = H > 0.0f ? HL / H : 0.0f;
    if (eta) *eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-6f);
  } else if (mode == 1) {
    if (!dH_dHG || !dH_dHL) return;
    float deg = 0.0f, del = 0.0f;
    Tch_Derivatives(HG, HL, H, *dH_dHG, *dH_dHL, deg, del);
  } else if (mode == 2) {
    if (deta_dq) *deta_dq = 1.36603f - (0.95438f - 0.33348f * q) * q;
  }
}

float Profile_Function_Value(Peak_Eval_State& st, int code, float x2) {
  // Cleared first, since several paths below leave it unset.
  st.Dprdx2 = 0.0f;
  const float H = st.Fwhm, eta1 = st.Cur_Shape1, eta2 = st.Cur_Shape2;
  switch (code) {
    case 0:
      st.Dprdx2 = four_ln2;
      return gauss_norm * gauss_exp(x2) / H;
    case 1: {
      const float d = 1.0f + 4.0f * x2;
      st.Dprdx2 = 4.0f / d;
      return lorentz_norm / d / H;
    }
    case 2: {
      const float d = 1.0f + 1.6568543f * x2;
      st.Dprdx2 = 3.3137085f / d;
      return 0.81944966f / (d * d) / H;
    }
    case 3: {
      const float d = 1.0f + 2.3496041f * x2;
      st.Dprdx2 = 3.5244062f / d;
      return 0.76642096f / (d * std::sqrt(d)) / H;
    }
    case 4: {
      const float xp = (st.Delta + st.Tri_D) / H, xm = (st.Delta - st.Tri_D) / H;
      // The central component takes the remaining weight, so the three weights sum to one.
      const float x2p = xp * xp, x2m = xm * xm, w0 = 1.0f - st.Tri_W1 - st.Tri_W2;
      const float u = st.Tri_W1 * Pseudo_Voigt_Norm(eta1, x2p) + w0 * Pseudo_Voigt_Norm(eta1, x2) +
                      st.Tri_W2 * Pseudo_Voigt_Norm(eta1, x2m);
      const float du = st.Tri_W1 * Pseudo_Voigt_DX2(eta1, x2p) + w0 * Pseudo_Voigt_DX2(eta1, x2) +
                       st.Tri_W2 * Pseudo_Voigt_DX2(eta1, x2m);
      if (u != 0.0f) st.Dprdx2 = du / u;
      return u / H;
    }
    case 5: {
      const float v = Pseudo_Voigt_Norm(eta1, x2);
      if (v != 0.0f) st.Dprdx2 = Pseudo_Voigt_DX2(eta1, x2) / v;
      return v / H;
    }
    case 6: {
      const float g = 1.0f + st.Pearson.Four_K * x2;
      st.Dprdx2 = st.Pearson.Four_M_K / g;
      return st.Pearson.Norm / std::pow(g, eta1) / H;
    }
    case 7:
    case 12: {
      float value = 0.0f;
      if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
      // `Prof_Val` receives H itself, so its value is not divided by H again; `Dprdx2` stays zero
      // here.
      TELK_PowderProfiles_Finger::Prof_Val(eta1, H, st.Axial_SL, st.Axial_DL, st.X_Point, st.X_Peak, st.Dprd_Pos,
                                           st.Dprd_Fwhm, st.Dprd_Eta, st.Dprd_SL, st.Dprd_DL, value, st.Asym_On,
                                           st.Hps_Flag);
      return value;
    }
    case 8: return numerical_profile(st, H);
    case 11: {
      const float eta = st.Delta <= 0.0f ? eta1 : eta2;
      const float L = 1.0f / (1.0f + 4.0f * x2), G = gauss_exp(x2);
      const float u = eta * L + (1.0f - eta) * G;
      // Each side contributes half the area of its own pseudo-Voigt. With both etas 1 and both
      // widths H, n4 = 1.5708 H, the area of a unit-height Lorentzian.
      const float n4 = (st.Fwhm * (1.0126586f * eta1 + 2.128934f) + st.Fwhm_Right * (1.0126586f * eta2 + 2.128934f)) * 0.25f;
      if (std::fabs(u) > 1e-6f) st.Dprdx2 = (4.0f * eta * L * L + (1.0f - eta) * four_ln2 * G) / u;
      return u / n4;
    }
    default:
      st.Error = true;
      st.Error_Mess = " Illegal profile function request";
      return 0.0f;
  }
}

}  // namespace Peak_Shapes
