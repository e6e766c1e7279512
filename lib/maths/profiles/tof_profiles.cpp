/*
 * Computes time-of-flight peak shapes built from exponentials convolved with a Gaussian and, when
 * Lorentzian_Component is on, mixed by the weight eta with a Lorentzian convolution. An
 * exponential contributes exp(u) erfc(y) to the Gaussian part, where exp_split keeps large u
 * finite, and the imaginary part of Expi_E1 to the Lorentzian part. The shape functions write the
 * value first and return if no derivative record is passed; otherwise they reuse the same
 * intermediate terms for analytic derivatives. The width or variance must be above 0, since the
 * shapes divide by sqrt(2 s2).
 */
#include "lib/maths/profiles/tof_profiles.h"

#include <cmath>

namespace tof_profiles {

// One copy per thread, starting false: a thread that evaluates shapes has to set it itself, as
// setting it elsewhere has no effect there. Tof_Jorgensen does not read it.
thread_local bool Lorentzian_Component = false;

namespace {

constexpr double c_sig_h = 0.18033688011112042;   // 1/(8 ln2)
// ds2/dH = c_dsig_h * H, the link between the width and variance derivatives.
constexpr double c_dsig_h = 0.36067376022224085;  // 2/(8 ln2)
constexpr double c_two_pi = 0.6366197723675814;   // 2/pi
constexpr double c_one_pi = 0.3183098861837907;   // 1/pi
constexpr double c_sqrt_pi = 1.7724538509055159;
constexpr double c_euler = 0.5772156649015328;
constexpr double c_moder = 81.799;
constexpr double c_split = 0.003;
constexpr double c_pi = 3.141592653589793;

// The nine coefficients and the constant term of the rational erfc fit.
template <typename T>
inline T erfc_fit(T x) {
  const T z = std::abs(x);
  const T t = T(1) / (T(1) + T(0.5) * z);
  const T r =
      t * std::exp(-z * z - T(1.26551223) +
                   t * (T(1.00002368) +
                        t * (T(0.37409196) +
                             t * (T(0.09678418) +
                                  t * (T(-0.18628806) +
                                       t * (T(0.27886807) +
                                            t * (T(-1.13520398) +
                                                 t * (T(1.48851587) +
                                                      t * (T(-0.82215223) + t * T(0.17087277))))))))));
  // The fit is made for |x|; the reflection erfc(-z) = 2 - erfc(z) covers negative x, so
  // erfc(-0.7) = 2 - 0.3222 = 1.6778.
  return x >= T(0) ? r : T(2) - r;
}

// The Gaussian-convolution quantities shared by the two back-to-back shapes.
struct Bb_Gauss {
  double g, k, N, y, w, Ey, Ew;
  float u, v;
};

// The identities y^2 - u = w^2 - v = dt^2/(2 s2) tie the exponents to the erfc arguments, so a
// change to one must be matched in the other. With alpha 0.4, beta 0.05, s2 25 and dt 0: g = 7.07,
// N = 0.0222, u = 2, y = 1.414, v = 0.031, w = 0.177.
inline Bb_Gauss bb_gauss(float dt, float alpha, float beta, double s2) {
  Bb_Gauss b;
  const float s2f = static_cast<float>(s2);
  b.g = std::sqrt(2.0 * s2);
  b.k = 1.0 / b.g;
  b.N = static_cast<double>(alpha) * beta / (2.0 * (static_cast<double>(alpha) + beta));
  b.u = alpha / 2.0f * (alpha * s2f + 2.0f * dt);
  b.y = (alpha * s2 + dt) * b.k;
  b.v = beta / 2.0f * (beta * s2f - 2.0f * dt);
  b.w = (beta * s2 - dt) * b.k;
  b.Ey = detail::exp_split(b.u, Derfcc(b.y));
  b.Ew = detail::exp_split(b.v, Derfcc(b.w));
  return b;
}

}  // namespace

namespace detail {
double exp_split(double u, double g) {
  // One more factor per 333 of u keeps each exponent at or below about 500, under the 709 where
  // exp overflows a double. u = 900 rounds 2.7 to 3 factors exp(300). Counts below 2, negative
  // ones included, become one factor, since a very negative u merely underflows to 0.
  long m = std::lround(u * c_split);
  if (m < 2) m = 1;
  const double e = std::exp(u / static_cast<double>(m));
  double r = g * e;
  // Multiplies into g one factor at a time; forming the full exponential first would overflow
  // before a tiny g could bring it back.
  for (long i = 1; i < m; ++i) r *= e;
  return r;
}
}  // namespace detail

float Erfcc(float x) { return erfc_fit<float>(x); }

double Derfcc(double x) { return erfc_fit<double>(x); }

float Erfccp(float x) { return -1.1283792f * std::exp(-x * x); }

double Derfccp(double x) { return -1.128379167096 * std::exp(-x * x); }

// Returns e^z E1(z), not E1(z): for large positive z the product falls like 1/z, while its two
// factors would overflow and underflow.
std::complex<double> Expi_E1(std::complex<double> z) {
  const double r = std::abs(z);
  // log(z) diverges at 0, so a large finite real part is returned instead, with the imaginary part
  // 0.
  if (r == 0.0) return {1.0e300, 0.0};
  // On the left half-plane the series is kept up to 20, since the fraction converges slowly near
  // the negative real axis, the branch cut of E1. On the right it ends at 10, because its
  // alternating terms cancel and cost digits.
  if (r <= 10.0 || (z.real() <= 0.0 && r < 20.0)) {
    // Stop once |term| <= 1e-15 |s|, tested on the squared moduli; the
    // complex products are written out in real arithmetic.
    const double zr = z.real(), zi = z.imag();
    // Sum of (-z)^k / ((k+1) (k+1)!), built with the ratio -z k/(k+1)^2 from a first term of 1.
    // For z = 1 it is 1 - 1/4 + 1/18 - ... = 0.7966, and E1(1) = -0.5772 - 0 + 0.7966 = 0.2194.
    double sr = 1.0, si = 0.0, tr = 1.0, ti = 0.0;
    for (int k = 1; k <= 150; ++k) {
      const double kk = k;
      const double f = -kk / ((kk + 1.0) * (kk + 1.0));
      const double nr = (tr * zr - ti * zi) * f;
      const double ni = (tr * zi + ti * zr) * f;
      tr = nr;
      ti = ni;
      sr += tr;
      si += ti;
      if ((sr * sr + si * si) * 1.0e-30 >= tr * tr + ti * ti) break;
    }
    const std::complex<double> s(sr, si);
    return std::exp(z) * (-c_euler - std::log(z) + z * s);
  }
  // Continued fraction 1/(z+ 1/(1+ 1/(z+ 2/(1+ 2/(z+ ... 120/(1+ 120/z,
  // from level 120 down: t = k/(1 + k/(z + t)), the result 1/(z + t).  Each
  // division k/w is k conj(w)/|w|^2 (w is never near 0 or infinity here).
  const double zr = z.real(), zi = z.imag();
  double tr = 0.0, ti = 0.0;
  for (int k = 120; k >= 1; --k) {
    const double kk = k;
    const double wr = zr + tr, wi = zi + ti;
    const double a = kk / (wr * wr + wi * wi);
    const double vr = 1.0 + a * wr, vi = -a * wi;  // 1 + k/(z + t)
    const double b = kk / (vr * vr + vi * vi);
    tr = b * vr;
    ti = -b * vi;
  }
  const double wr = zr + tr, wi = zi + ti;
  const double a = 1.0 / (wr * wr + wi * wi);
  std::complex<double> res(a * wr, -a * wi);
  // On the negative real axis the fraction itself is real, so the imaginary part that log(z)
  // supplies in the series has to be added here.
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9)
    res -= std::complex<double>(0.0, c_pi) * std::exp(z);
  return res;
}

// The argument sigma is used as the variance s2 and is not squared. d_eta and d_kappa are not
// written on either path.
void Tof_Jorgensen(float dt, float alpha, float beta, float sigma, float& tof_theta,
                   Tof_Derivatives* deriv) {
  const double s2 = sigma;
  const Bb_Gauss b = bb_gauss(dt, alpha, beta, s2);
  const double omega = b.N * (b.Ey + b.Ew);
  tof_theta = static_cast<float>(omega);
  if (!deriv) return;
  // Writes zeros so that a reused record does not keep numbers from an earlier call.
  if (omega <= 1.0e-30) {
    deriv->d_alpha = deriv->d_beta = deriv->d_dt = deriv->d_sigma2 = deriv->d_gamma = 0.0f;
    return;
  }
  // By the identities of bb_gauss, Dy and Dw both equal -1.1284 exp(-dt^2/(2 s2)) up to rounding,
  // so their difference in d_dt is only a residue.
  const double Dy = detail::exp_split(b.u, Derfccp(b.y));
  const double Dw = detail::exp_split(b.v, Derfccp(b.w));
  const double a = alpha, be = beta, k3 = b.k * b.k * b.k;
  deriv->d_dt = static_cast<float>(b.N * (a * b.Ey - be * b.Ew + (Dy - Dw) * b.k));
  // dN/dalpha = 2 N^2/alpha^2 gives the first term; du/dalpha = g y and dy/dalpha = g/2 give the
  // second. beta mirrors this with v and w.
  deriv->d_alpha = static_cast<float>(b.N * (2.0 * omega / (a * a) + b.g * (b.y * b.Ey + 0.5 * Dy)));
  deriv->d_beta = static_cast<float>(b.N * (2.0 * omega / (be * be) + b.g * (b.w * b.Ew + 0.5 * Dw)));
  // Uses du/ds2 = alpha^2/2 and dy/ds2 = k^3 (alpha s2 - dt), where k^2 = 1/(2 s2).
  const double ds2 = 0.5 * b.N *
                     (a * a * b.Ey + be * be * b.Ew + 2.0 * k3 * (a * s2 - dt) * Dy +
                      2.0 * k3 * (be * s2 + dt) * Dw);
  deriv->d_sigma2 = static_cast<float>(ds2);
  // Chain rule through s2 = c_sig_h H^2: ds2/dH = 2 sqrt(s2 c_sig_h), which is 4.25 at s2 = 25.
  deriv->d_gamma = static_cast<float>(2.0 * ds2 * std::sqrt(s2 * c_sig_h));
}

void Tof_Jorgensen_VonDreele(float dt, float alpha, float beta, float gamma, float eta,
                             float& tof_theta, Tof_Derivatives* deriv) {
  const double H = gamma;
  const double s2 = H * H * c_sig_h;
  const Bb_Gauss b = bb_gauss(dt, alpha, beta, s2);
  const double a = alpha, be = beta, e = eta;
  const double G = b.N * (b.Ey + b.Ew);
  double L = 0.0, Lp = 0.0, Lq = 0.0, Rp = 0.0, Rq = 0.0;
  const bool lor = Lorentzian_Component;
  if (lor) {
    // The width enters as the imaginary part H/2 of the offset; the sign of dt flips between p and
    // q as it does between u and v.
    const std::complex<double> p(a * dt, a * H / 2.0);
    const std::complex<double> q(-be * dt, be * H / 2.0);
    const std::complex<double> fp = Expi_E1(p), fq = Expi_E1(q);
    Lp = -c_two_pi * fp.imag();
    Lq = -c_two_pi * fq.imag();
    Rp = -c_two_pi * fp.real();
    Rq = -c_two_pi * fq.real();
    L = b.N * (Lp + Lq);
    tof_theta = static_cast<float>((1.0 - e) * G + e * L);
  } else {
    tof_theta = static_cast<float>(G);
  }
  if (!deriv) return;

  double gT = 0.0, gA = 0.0, gB = 0.0, gH = 0.0;
  // If the Gaussian part has vanished its derivatives stay 0, but the Lorentzian ones are still
  // formed, as those tails fall far more slowly.
  if (G > 1.0e-30) {
    const double Dy = detail::exp_split(b.u, Derfccp(b.y));
    const double Dw = detail::exp_split(b.v, Derfccp(b.w));
    const double k3 = b.k * b.k * b.k;
    gT = b.N * (a * b.Ey - be * b.Ew + (Dy - Dw) * b.k);
    gA = b.N * (2.0 * G / (a * a) + b.g * (b.y * b.Ey + 0.5 * Dy));
    gB = b.N * (2.0 * G / (be * be) + b.g * (b.w * b.Ew + 0.5 * Dw));
    gH = c_sig_h * b.N * H *
         (a * a * b.Ey + be * be * b.Ew + 2.0 * k3 * (a * s2 - dt) * Dy + 2.0 * k3 * (be * s2 + dt) * Dw);
  }
  if (lor) {
    // The derivative of e^z E1(z) is itself minus 1/z. Those 1/z parts cancel between p and q for
    // dt and H, and are real for alpha and beta, so they never reach the imaginary part used here.
    const double lT = b.N * (a * Lp - be * Lq);
    const double lA = b.N * (2.0 * L / (a * a) + dt * Lp + 0.5 * H * Rp);
    const double lB = b.N * (2.0 * L / (be * be) - dt * Lq + 0.5 * H * Rq);
    const double lH = 0.5 * b.N * (a * Rp + be * Rq);
    deriv->d_dt = static_cast<float>((1.0 - e) * gT + e * lT);
    deriv->d_alpha = static_cast<float>((1.0 - e) * gA + e * lA);
    deriv->d_beta = static_cast<float>((1.0 - e) * gB + e * lB);
    deriv->d_gamma = static_cast<float>((1.0 - e) * gH + e * lH);
    deriv->d_eta = static_cast<float>(L - G);
  } else {
    deriv->d_dt = static_cast<float>(gT);
    deriv->d_alpha = static_cast<float>(gA);
    deriv->d_beta = static_cast<float>(gB);
    deriv->d_gamma = static_cast<float>(gH);
    deriv->d_eta = 0.0f;
  }
  // Taken from the finished d_gamma, so it includes the Lorentzian share when the flag is on.
  deriv->d_sigma2 = static_cast<float>(deriv->d_gamma / (c_dsig_h * H));
}

void Tof_Carpenter(float dt, float d, float alpha, float beta, float gamma, float eta, float kappa,
                   float f, float& tof_theta, Tof_Derivatives* deriv) {
  constexpr double c = 0.05;
  const double H = gamma, a = alpha, be = beta, e = eta, kap = kappa, T = dt;
  const double s2 = H * H * c_sig_h;
  const double g = std::sqrt(2.0 * s2);
  const double k = 1.0 / g;
  const double lambda = static_cast<double>(d * f);
  // R lies between 0 and 1 for positive kappa and grows with kappa and lambda: d = 1.2, f = 1.5,
  // kappa = 30 give lambda = 1.8 and R = exp(-0.842) = 0.431.
  const double R = std::exp(-c_moder / (kap * lambda * lambda));
  // With R = 0 the weights are 1, 1, -2 and 0: a second difference of exponentials in the rate,
  // close to (c alpha t)^2 e^(-alpha t). P0 = 99.75 alpha scales that small difference back up.
  const double rate[4] = {a * (1.0 - c), a * (1.0 + c), a, be};
  const double P0 = 0.25 * a * (1.0 - c * c) / (c * c);
  const double amb = static_cast<double>(alpha - beta);
  // beta must differ from alpha, 0.95 alpha and 1.05 alpha, because the weights divide by all
  // three differences.
  const double d1 = rate[0] - be, d2 = rate[1] - be;
  double Nw[4];
  Nw[0] = 1.0 - R * rate[0] / d1;
  Nw[1] = 1.0 - R * rate[1] / d2;
  Nw[2] = -2.0 * (1.0 - R * a / amb);
  // Makes the four weights sum to 0 in exact arithmetic: for alpha 0.25 and beta 0.05 the factors
  // of R are -1.26667, -1.23529, 2.5 and 0.00196. Changing one weight alone breaks the balance,
  // and P0 magnifies the error.
  Nw[3] = 2.0 * R * a * a * be * c * c / (d1 * amb * d2);

  double y[4], u[4], E[4];
  for (int i = 0; i < 4; ++i) {
    const double ai = rate[i];
    y[i] = (ai * s2 - T) * k;
    u[i] = ai / 2.0 * (ai * s2 - 2.0 * T);
    // Near y = 27 erfc is about exp(-729)/48, below the normal double range. The asymptotic series
    // joins both exponents first, and u - y^2 = -T^2/(2 s2) cannot overflow.
    if (y[i] >= 27.0) {
      const double t2 = 2.0 * y[i] * y[i];
      E[i] = std::exp(u[i] - y[i] * y[i]) / (c_sqrt_pi * y[i]) *
             (1.0 - 1.0 / t2 + 3.0 / (t2 * t2) - 15.0 / (t2 * t2 * t2));
    } else {
      E[i] = detail::exp_split(u[i], Derfcc(y[i]));
    }
  }
  const double G = Nw[0] * E[0] + Nw[1] * E[1] + Nw[2] * E[2] + Nw[3] * E[3];

  const bool lor = Lorentzian_Component;
  std::complex<double> fz[4];
  double Lz[4] = {0.0, 0.0, 0.0, 0.0};
  double L = 0.0;
  if (lor) {
    const std::complex<double> z3 = a * std::complex<double>(-T, H / 2.0);
    const std::complex<double> zi[4] = {(1.0 - c) * z3, (1.0 + c) * z3, z3,
                                        be * std::complex<double>(-T, H / 2.0)};
    for (int i = 0; i < 4; ++i) {
      fz[i] = Expi_E1(zi[i]);
      Lz[i] = -c_two_pi * fz[i].imag();
      L += Nw[i] * Lz[i];
    }
    tof_theta = static_cast<float>(P0 * ((1.0 - e) * G + e * L));
  } else {
    tof_theta = static_cast<float>(P0 * G);
  }
  if (!deriv) return;

  // Derivatives of the weights with respect to alpha and beta.
  const double amb2 = amb * amb, d12 = d1 * d1, d22 = d2 * d2;
  double Na[4], Nb[4];
  Na[0] = R * be * (1.0 - c) / d12;
  Na[1] = R * be * (1.0 + c) / d22;
  Na[2] = -2.0 * R * be / amb2;
  Na[3] = -2.0 * R * a * be * c * c *
          (a * a * a - 3.0 * a * be * be - a * a * a * c * c + 2.0 * be * be * be) / (d12 * amb2 * d22);
  Nb[0] = -R * rate[0] / d12;
  Nb[1] = -R * rate[1] / d22;
  Nb[2] = 2.0 * R * a / amb2;
  // Each weight depends only on the ratio alpha/beta, so alpha Na + beta Nb = 0 for every index;
  // this gives Nb[3] without a second long formula.
  Nb[3] = -Na[3] * a / be;
  const double kfac = c_moder / (kap * kap) / (lambda * lambda) * R;
  // wk is dNw/dR and kfac is dR/dkappa; kappa acts through R alone, so their product is the whole
  // kappa derivative.
  const double wk[4] = {-rate[0] / d1, -rate[1] / d2, 2.0 * a / amb, 2.0 * a * a * be * c * c / (d1 * amb * d2)};
  const double fac[3] = {1.0 - c, 1.0 + c, 1.0};

  double gT = 0.0, gA = 0.0, gB = 0.0, gH = 0.0, gK = 0.0;
  // G is compared without the factor P0; a tiny, zero or negative G leaves the Gaussian
  // derivatives at 0.
  if (G > 1.0e-35) {
    double Q[4];
    for (int i = 0; i < 4; ++i) Q[i] = detail::exp_split(u[i], Derfccp(y[i]));
    const double k3 = k * k * k;
    double sAE = 0.0, sQ = 0.0, sNaE = 0.0, sNbE = 0.0, sA2E = 0.0, sQH = 0.0, sK = 0.0, sA = 0.0;
    for (int i = 0; i < 4; ++i) {
      sAE += Nw[i] * rate[i] * E[i];
      sQ += Nw[i] * Q[i];
      sNaE += Na[i] * E[i];
      sNbE += Nb[i] * E[i];
      sA2E += Nw[i] * rate[i] * rate[i] * E[i];
      sQH += Nw[i] * (rate[i] * s2 + T) * Q[i];
      sK += wk[i] * E[i];
    }
    // Only the first three rates move with alpha, by 0.95, 1.05 and 1; the beta rate is handled
    // alone in gB.
    for (int i = 0; i < 3; ++i) sA += Nw[i] * fac[i] * (y[i] * E[i] + 0.5 * Q[i]);
    gT = -sAE - k * sQ;
    gA = sNaE + g * sA;
    gB = sNbE + g * Nw[3] * (y[3] * E[3] + 0.5 * Q[3]);
    gH = c_sig_h * H * sA2E + c_dsig_h * H * k3 * sQH;
    gK = kfac * sK;
  }

  const double value = tof_theta;
  if (lor) {
    // rate/z is this same number for all four terms, so the 1/z parts collapse to inv times the
    // sum of weights, which is 0 apart from rounding.
    const std::complex<double> inv = a / (a * std::complex<double>(-T, H / 2.0));
    const double rho = inv.real(), iota = inv.imag();
    double sAL = 0.0, sN = 0.0, sNaL = 0.0, sRe = 0.0, sK = 0.0, sA = 0.0;
    for (int i = 0; i < 4; ++i) {
      sAL += Nw[i] * rate[i] * Lz[i];
      sN += Nw[i];
      sNaL += Na[i] * Lz[i];
      sRe += Nw[i] * rate[i] * fz[i].real();
      sK += wk[i] * Lz[i];
    }
    for (int i = 0; i < 3; ++i) sA += Nw[i] * fac[i] * (-T * Lz[i] - (H / c_pi) * fz[i].real());
    double sNbL = 0.0;
    for (int i = 0; i < 4; ++i) sNbL += Nb[i] * Lz[i];
    const double lT = -sAL - c_two_pi * iota * sN;
    const double lA = sNaL + sA;
    const double lB = sNbL + Nw[3] * (-T * Lz[3] - (H / c_pi) * fz[3].real());
    const double lH = c_one_pi * (-sRe + sN * rho);
    const double lK = kfac * sK;
    deriv->d_dt = static_cast<float>(P0 * ((1.0 - e) * gT + e * lT));
    // P0 is proportional to alpha, so its own derivative adds value/alpha to the derivative of the
    // bracket.
    deriv->d_alpha = static_cast<float>(value / a + P0 * ((1.0 - e) * gA + e * lA));
    deriv->d_beta = static_cast<float>(P0 * ((1.0 - e) * gB + e * lB));
    deriv->d_gamma = static_cast<float>(P0 * ((1.0 - e) * gH + e * lH));
    deriv->d_kappa = static_cast<float>(P0 * ((1.0 - e) * gK + e * lK));
    deriv->d_eta = static_cast<float>(P0 * (L - G));
  } else {
    deriv->d_dt = static_cast<float>(P0 * gT);
    deriv->d_alpha = static_cast<float>(value / a + P0 * gA);
    deriv->d_beta = static_cast<float>(P0 * gB);
    deriv->d_gamma = static_cast<float>(P0 * gH);
    deriv->d_kappa = static_cast<float>(P0 * gK);
    deriv->d_eta = 0.0f;
  }
  deriv->d_sigma2 = static_cast<float>(deriv->d_gamma / (c_dsig_h * H));
}

}  // namespace tof_profiles
