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

}  // namespace TELK_Profile_Functions
