// TELK_Profile_Functions: normalised peak shapes at one point and the
// Thompson-Cox-Hastings combination of Gaussian and Lorentzian widths, in
// single precision, shared by the programs that broaden patterns.
#pragma once

#include <cmath>

namespace TELK_Profile_Functions {

namespace detail {
inline constexpr float four_ln2 = 2.7725887f;
inline constexpr float gauss_norm = 0.93943727f;    // 2 sqrt(ln 2 / pi)
inline constexpr float lorentz_norm = 0.63661975f;  // 2 / pi

// exp(-4 ln2 x2), with the 0 that exp gives beyond its underflow limit taken
// without exp's slow underflow path (the far tails of wide windows).
inline float gauss_exp(float x2) {
  const float a = four_ln2 * x2;
  return a >= 104.0f ? 0.0f : std::exp(-a);
}
}  // namespace detail

// The unit-width normalised pseudo-Voigt at x2 = (Delta/H)^2, times H:
// eta L + (1 - eta) G.  Inline: profile loops call it for every point.
inline float Pseudo_Voigt_Norm(float eta, float x2) {
  return eta * detail::lorentz_norm / (1.0f + 4.0f * x2) + (1.0f - eta) * detail::gauss_norm * detail::gauss_exp(x2);
}

// (1 - eta) G(x; H) + eta L(x; H), par = {H, eta}; no checks (H > 0).
float Pseudo_Voigt_Point(float x, const float par[2]);

// TCH: H = (HG^5 + 2.69269 HG^4 HL + ... + HL^5)^(1/5), q = HL/H and
// eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3, raised to 1e-6 when smaller.
void Tch_Fwhm_Eta(float HG, float HL, float& H, float& eta);
// dH/dHG, dH/dHL, deta/dHG, deta/dHL at the H of Tch_Fwhm_Eta; 0 when H is not positive.
void Tch_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dHG, float& deta_dHL);
// Gaussian and Lorentzian FWHM (HG, HL) of the Voigt function equivalent to a
// pseudo-Voigt of FWHM H and mixing eta, through the integral breadths.  An
// eta above 1 (FWHM over breadth below 2/pi) gives HL = 0.
void Voigt_From_Pseudo_Voigt(float H, float eta, float& HG, float& HL);

// The unit-width pseudo-Voigt at x2 = (Delta/H)^2: d(Pseudo_Voigt_Norm)/d(x2)
// with its sign turned (-dN/dx2), dN/deta, and the unit-height mixture
// eta L + (1 - eta) G with its d/deta.
float Pseudo_Voigt_DX2(float eta, float x2);
float Pseudo_Voigt_DEta(float x2);
float Pseudo_Voigt_Unit(float eta, float x2);
float Pseudo_Voigt_Unit_DEta(float x2);

// The other shapes, each of unit area.  par holds the parameters in order;
// the _Der forms also give, when dpar is not null, d/dx and then d/dpar(k)
// in dpar[0], dpar[1], ...  G and L are the unit-area Gaussian and
// Lorentzian of full width H.
//   Back_To_Back_Exponential  alpha, beta   N exp(alpha x) (x < 0), N exp(-beta x), N = alpha beta / (alpha + beta)
//   Exponential               alpha         alpha exp(-alpha x) for x >= 0, else 0
//   Gaussian, Lorentzian      H
//   Hat                       H             1/H for |x| <= H/2, else 0
//   Ikeda_Carpenter           alpha, beta, R  for x >= 0
//   Split_Pseudo_Voigt        H1, H2, eta1, eta2: the left (x < 0) and right halves, one normalisation
//   TCH_Pseudo_Voigt          HG, HL: the pseudo-Voigt of Tch_Fwhm_Eta
float Back_To_Back_Exponential_Point(float x, const float* par);
void Back_To_Back_Exponential_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Exponential_Point(float x, const float* par);
void Exponential_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Gaussian_Point(float x, const float* par);
void Gaussian_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Hat_Point(float x, const float* par);
void Hat_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Ikeda_Carpenter_Point(float x, const float* par);
void Ikeda_Carpenter_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Lorentzian_Point(float x, const float* par);
void Lorentzian_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
void Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float Split_Pseudo_Voigt_Point(float x, const float* par);
void Split_Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);
float TCH_Pseudo_Voigt_Point(float x, const float* par);
void TCH_Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar = nullptr);

}  // namespace TELK_Profile_Functions
