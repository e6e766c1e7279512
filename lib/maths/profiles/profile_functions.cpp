/*
 * Evaluates peak shapes at an offset x from the peak centre and converts between a
 * Gaussian/Lorentzian width pair and the width and mixing of a pseudo-Voigt. Derivatives of the
 * plain and TCH pseudo-Voigts both come from pv_der; the TCH form first turns its two widths into
 * H and eta, then applies the chain rule. The Ikeda-Carpenter and split shapes hold their formula
 * once, in the derivative form, which the value form calls with a null dpar. Nothing is kept
 * between calls, and the point functions divide by widths or sums of parameters without checking
 * them, so callers must pass usable values.
 */
#include "lib/maths/profiles/profile_functions.h"

#include <algorithm>
#include <cmath>

namespace TELK_Profile_Functions {

float Pseudo_Voigt_Point(float x, const float par[2]) {
  const float H = par[0];
  // The unit-width shape is divided by H to restore unit area. For x = 1 and H = 2, x2 is 0.25,
  // where both components are at half their peak, so H really is the full width at half maximum
  // for every eta.
  return Pseudo_Voigt_Norm(par[1], x * x / (H * H)) / H;
}

void Tch_Fwhm_Eta(float HG, float HL, float& H, float& eta) {
  const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG, g5 = g4 * HG;
  const float l2 = HL * HL, l3 = l2 * HL, l4 = l3 * HL, l5 = l4 * HL;
  const float P = g5 + 2.69269f * g4 * HL + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * HG * l4 + l5;
  H = std::pow(P, 0.2f);
  // Two zero widths give H = 0; the test then makes q 0 instead of 0/0, and eta ends at its 1e-6
  // floor.
  const float q = H > 0.0f ? HL / H : 0.0f;
  // The coefficients sum to 1, so a pure Lorentzian (HG = 0, q = 1) gives eta = 1. For HG = HL =
  // 1, P is 11.671, H about 1.635, q about 0.612 and eta about 0.683.
  eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-6f);
}

void Voigt_From_Pseudo_Voigt(float H, float eta, float& HG, float& HL) {
  constexpr float two_over_pi = 0.63661975f;
  constexpr float pi = 3.1415927f;
  constexpr float gauss_ratio = 2.1289341f;  // 2 / gauss_ratio: FWHM over integral breadth of a Gaussian
  // phi is the FWHM divided by the integral breadth, running from about 0.939 at eta = 0 down to
  // 2/pi at eta = 1.
  const float phi = 2.0f * (eta / pi + (1.0f - eta) / gauss_ratio);
  const float beta = H / phi;
  float beta_g = beta, beta_l = 0.0f;
  // Guards the square root below, whose argument would otherwise be negative.
  if (phi >= two_over_pi) {
    beta_g = beta * ((1.8706f * phi - 2.2043f) * phi + 0.642f + 1.4187f * std::sqrt(phi - two_over_pi));
    beta_l = beta * ((-1.7756f * phi - 0.4803f) * phi + 2.0207f);
  }
  HG = 2.0f * beta_g / gauss_ratio;
  HL = two_over_pi * beta_l;
}

void Tch_Derivatives(float HG, float HL, float H, float& dH_dHG, float& dH_dHL, float& deta_dHG, float& deta_dHL) {
  // Written as a negated test so that a NaN H also takes this exit, as well as zero, before the
  // divisions by H.
  if (!(H > 0.0f)) {
    dH_dHG = dH_dHL = deta_dHG = deta_dHL = 0.0f;
    return;
  }
  const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG;
  const float l2 = HL * HL, l3 = l2 * HL, l4 = l3 * HL;
  // H is the fifth root of P, so dH = dP / (5 H^4); the brackets below are the derivatives of P
  // and must follow any change to its coefficients.
  const float h4 = H * H * H * H;
  dH_dHG = 0.2f / h4 * (5.0f * g4 + 10.77076f * g3 * HL + 7.2852902f * g2 * l2 + 8.94326f * HG * l3 + 0.07842f * l4);
  dH_dHL = 0.2f / h4 * (2.69269f * g4 + 4.85686f * g3 * HL + 13.41489f * g2 * l2 + 0.31368f * HG * l3 + 5.0f * l4);
  const float q = HL / H;
  const float deta_dq = 1.36603f - (0.95438f - 0.33348f * q) * q;
  // q = HL / H depends on HG only through H, hence the single term here; HL also enters directly,
  // which adds the 1 in the next line.
  deta_dHG = -deta_dq * q * dH_dHG / H;
  deta_dHL = deta_dq * (1.0f - q * dH_dHL) / H;
}

float Pseudo_Voigt_DX2(float eta, float x2) {
  const float d = 1.0f + 4.0f * x2;
  // 2.546479 is 4 times lorentz_norm and 2.6046731 is four_ln2 times gauss_norm, the factors
  // brought down by differentiating in x2.
  return 2.546479f * eta / (d * d) + (1.0f - eta) * 2.6046731f * detail::gauss_exp(x2);
}
float Pseudo_Voigt_DEta(float x2) {
  return detail::lorentz_norm / (1.0f + 4.0f * x2) - detail::gauss_norm * detail::gauss_exp(x2);
}
float Pseudo_Voigt_Unit(float eta, float x2) {
  // Both components are 1 at x2 = 0, so the height is 1 whatever eta is, and the derivative in eta
  // vanishes there.
  return (1.0f - eta) * detail::gauss_exp(x2) + eta / (1.0f + 4.0f * x2);
}
float Pseudo_Voigt_Unit_DEta(float x2) { return 1.0f / (1.0f + 4.0f * x2) - detail::gauss_exp(x2); }

}  // namespace TELK_Profile_Functions

namespace TELK_Profile_Functions {

namespace {

// These repeat the values in detail. Pseudo_Voigt_Point uses that set and pv_der this one, so they
// must stay equal for values and derivatives to agree.
constexpr float FOUR_LN2 = 2.7725887f, G_NORM = 0.93943727f, L_NORM = 0.63661975f;

float gauss(float x, float H) { return (G_NORM / H) * std::exp(-FOUR_LN2 * x * x / (H * H)); }
float lorentz(float x, float H) { return (L_NORM / H) / (1.0f + 4.0f * x * x / (H * H)); }

// Value and derivatives of the pseudo-Voigt in x, H and eta.
void pv_der(float x, float H, float eta, float& v, float& dx, float& dH, float& deta) {
  const float G = gauss(x, H), L = lorentz(x, H), H2 = H * H;
  v = (1.0f - eta) * G + eta * L;
  // L * L / (L_NORM / H) is the peak height over the squared denominator, which reuses L instead
  // of recomputing the denominator.
  dx = -(1.0f - eta) * 2.0f * (FOUR_LN2 / H2) * x * G - eta * (8.0f * x / H2) * L * L / (L_NORM / H);
  dH = ((1.0f - eta) * (2.0f * (FOUR_LN2 / H2) * x * x - 1.0f) * G +
        eta * (8.0f * x * x / H2 * L / (L_NORM / H) - 1.0f) * L) /
       H;
  deta = L - G;
}

// The TCH width and mixing of the TCH peak shape: the fifth root of the
// absolute value of the sum, so that a negative width gives a number.
void tch_width(float HG, float HL, float& H, float& eta) {
  const float g2 = HG * HG, g3 = g2 * HG, g4 = g3 * HG, g5 = g4 * HG;
  const float l2 = HL * HL, l3 = l2 * HL, l4 = l3 * HL, l5 = l4 * HL;
  const float P = g5 + 2.69269f * g4 * HL + 2.42843f * g3 * l2 + 4.47163f * g2 * l3 + 0.07842f * HG * l4 + l5;
  H = std::pow(std::fabs(P), 0.2f);
  const float q = H > 0.0f ? HL / H : 0.0f;
  eta = std::max(1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q, 1e-6f);
}

// TCH width and mixing with their derivatives in HG and HL.
void tch(float HG, float HL, float& H, float& eta, float& dH_g, float& dH_l, float& deta_g, float& deta_l) {
  // The width must come first, because Tch_Derivatives takes the finished H as an input.
  tch_width(HG, HL, H, eta);
  Tch_Derivatives(HG, HL, H, dH_g, dH_l, deta_g, deta_l);
}

}  // namespace

float Back_To_Back_Exponential_Point(float x, const float* par) {
  // Unit area: N (1/alpha + 1/beta) = 1.
  const float a = par[0], b = par[1], N = a * b / (a + b);
  return x < 0 ? N * std::exp(a * x) : N * std::exp(-b * x);
}
void Back_To_Back_Exponential_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float a = par[0], b = par[1], s = a + b, N = a * b / s;
  const float dNa = b * b / (s * s), dNb = a * a / (s * s);
  if (x < 0) {
    const float e = std::exp(a * x);
    v = N * e;
    // The commas keep all three assignments under the one null test; splitting them into
    // statements needs braces.
    if (dpar) dpar[0] = a * v, dpar[1] = dNa * e + N * x * e, dpar[2] = dNb * e;
  } else {
    const float e = std::exp(-b * x);
    v = N * e;
    if (dpar) dpar[0] = -b * v, dpar[1] = dNa * e, dpar[2] = dNb * e - N * x * e;
  }
}

float Exponential_Point(float x, const float* par) { return x < 0 ? 0.0f : par[0] * std::exp(-par[0] * x); }
void Exponential_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float a = par[0];
  if (x < 0) {
    v = 0;
    if (dpar) dpar[0] = dpar[1] = 0;
    return;
  }
  const float e = std::exp(-a * x);
  v = a * e;
  if (dpar) dpar[0] = -a * v, dpar[1] = e - a * x * e;
}

float Gaussian_Point(float x, const float* par) { return gauss(x, par[0]); }
void Gaussian_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float H = par[0];
  v = gauss(x, H);
  if (dpar) dpar[0] = -2.0f * FOUR_LN2 * x / (H * H) * v, dpar[1] = (2.0f * FOUR_LN2 * x * x / (H * H) - 1.0f) * v / H;
}

float Hat_Point(float x, const float* par) {
  const float H = par[0];
  return (x >= -0.5f * H && x <= 0.5f * H) ? 1.0f / H : 0.0f;
}
void Hat_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float H = par[0];
  const bool in = x >= -0.5f * H && x <= 0.5f * H;
  v = in ? 1.0f / H : 0.0f;
  // The edges move with H, but only the change in height is differentiated: for H = 2 the value
  // inside is 0.5 and the slope in H is -0.25.
  if (dpar) dpar[0] = 0, dpar[1] = in ? -1.0f / (H * H) : 0.0f;
}

float Ikeda_Carpenter_Point(float x, const float* par) {
  float v = 0;
  Ikeda_Carpenter_Point_Der(x, par, v, nullptr);
  return v;
}
void Ikeda_Carpenter_Point_Der(float x, const float* par, float& v, float* dpar) {
  if (x < 0) {
    v = 0;
    if (dpar) dpar[0] = dpar[1] = dpar[2] = dpar[3] = 0;
    return;
  }
  // In double: the bracket is a difference of nearly equal terms.
  const double a = par[0], b = par[1], R = par[2], d = a - b, X = x;
  const double ea = std::exp(-a * X), eb = std::exp(-b * X);
  const double poly = 1 + d * X + d * d * X * X / 2;
  // S is ea times what remains of exp(d X) after its first three series terms, so it shrinks like
  // d cubed and offsets the d cubed under K. That division requires alpha and beta to differ.
  const double S = eb - ea * poly;
  const double K = 2 * R * b / (d * d * d);
  const double br = (1 - R) * X * X * ea + K * S;
  const double c = a * a * a / 2;
  v = static_cast<float>(c * br);
  if (!dpar) return;
  // d/dx
  const double dS_x = -b * eb + a * ea * poly - ea * (d + d * d * X);
  dpar[0] = static_cast<float>(c * ((1 - R) * (2 * X - a * X * X) * ea + K * dS_x));
  // d/dalpha (d depends on alpha)
  const double dS_a = X * ea * poly - ea * (X + d * X * X);
  const double dK_a = -3 * K / d;
  // alpha acts through the prefactor c, through ea and through d; the first term is the
  // prefactor's share, with dc/dalpha = 1.5 alpha^2.
  dpar[1] = static_cast<float>(1.5 * a * a * br + c * ((1 - R) * X * X * (-X) * ea + dK_a * S + K * dS_a));
  // d/dbeta
  const double dS_b = -X * eb - ea * (-X - d * X * X);
  const double dK_b = 2 * R / (d * d * d) + 3 * K / d;
  dpar[2] = static_cast<float>(c * (dK_b * S + K * dS_b));
  // d/dR
  dpar[3] = static_cast<float>(c * (-X * X * ea + 2 * b / (d * d * d) * S));
}

float Lorentzian_Point(float x, const float* par) { return lorentz(x, par[0]); }
void Lorentzian_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float H = par[0], H2 = H * H;
  v = lorentz(x, H);
  if (dpar) dpar[0] = -(8.0f * x / H2) * v * v / (L_NORM / H), dpar[1] = (8.0f * x * x / H2 * v / (L_NORM / H) - 1.0f) * v / H;
}

void Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar) {
  float dx, dH, de;
  pv_der(x, par[0], par[1], v, dx, dH, de);
  if (dpar) dpar[0] = dx, dpar[1] = dH, dpar[2] = de;
}

float Split_Pseudo_Voigt_Point(float x, const float* par) {
  float v = 0;
  Split_Pseudo_Voigt_Point_Der(x, par, v, nullptr);
  return v;
}
void Split_Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar) {
  const float H1 = par[0], H2 = par[1], e1 = par[2], e2 = par[3];
  const bool left = x < 0;
  const float H = left ? H1 : H2, eta = left ? e1 : e2;
  // D is the area of the two unit-height halves together. With eta1 = eta2 = 0, H1 = 1 and H2 = 3
  // it is 2.128934, for a peak of about 0.47. Sharing one D keeps the curve continuous at x = 0.
  const float D = 0.25f * (H1 * (1.0126586f * e1 + 2.128934f) + H2 * (1.0126586f * e2 + 2.128934f));
  const float u = x * x / (H * H);
  const float g = std::exp(-FOUR_LN2 * u), l = 1.0f / (1.0f + 4.0f * u);
  const float N = (1.0f - eta) * g + eta * l;
  v = N / D;
  if (!dpar) return;
  // dN/du, then u's derivatives in x and in the side's width.
  const float dN_u = -(1.0f - eta) * FOUR_LN2 * g - eta * 4.0f * l * l;
  const float du_x = 2.0f * x / (H * H), du_H = -2.0f * u / H;
  const float dD_H1 = 0.25f * (1.0126586f * e1 + 2.128934f), dD_H2 = 0.25f * (1.0126586f * e2 + 2.128934f);
  const float dD_e1 = 0.25f * H1 * 1.0126586f, dD_e2 = 0.25f * H2 * 1.0126586f;
  dpar[0] = dN_u * du_x / D;
  // A parameter of the opposite side still changes v through D, so the -v * dD term is present on
  // both sides while the shape term is added only on its own.
  dpar[1] = ((left ? dN_u * du_H : 0.0f) - v * dD_H1) / D;
  dpar[2] = ((left ? 0.0f : dN_u * du_H) - v * dD_H2) / D;
  dpar[3] = ((left ? l - g : 0.0f) - v * dD_e1) / D;
  dpar[4] = ((left ? 0.0f : l - g) - v * dD_e2) / D;
}

float TCH_Pseudo_Voigt_Point(float x, const float* par) {
  float H, eta;
  tch_width(par[0], par[1], H, eta);
  const float p[2] = {H, eta};
  return Pseudo_Voigt_Point(x, p);
}
void TCH_Pseudo_Voigt_Point_Der(float x, const float* par, float& v, float* dpar) {
  float H, eta, dHg, dHl, deg, del;
  tch(par[0], par[1], H, eta, dHg, dHl, deg, del);
  float dx, dH, de;
  pv_der(x, H, eta, v, dx, dH, de);
  // Each width moves the profile through both H and eta, so each derivative sums the two paths.
  if (dpar) dpar[0] = dx, dpar[1] = dH * dHg + de * deg, dpar[2] = dH * dHl + de * del;
}

}  // namespace TELK_Profile_Functions
