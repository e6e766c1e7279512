// Spherical Bessel functions by backward recurrence and the closed-form
// radial integrals of Slater-type functions.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/maths/harmonics/spherical_harmonics.h"

namespace TELK_Spherical_Harmonics {
namespace {

// Secant search for the order k where the envelope reaches the target.
int secant_order(double a, int k0, double target) {
  // The two starting points of the secant are k0 and k0 + 5, each paired with its distance from
  // the target.
  int k1 = k0 + 5;
  double f0 = Bessel_Envelope(k0, a) - target;
  double f1 = Bessel_Envelope(k1, a) - target;
  int k = k1;
  for (int trial = 1; trial <= 20; ++trial) {
    // Secant step for the zero of envelope minus target, rounded down to a whole order by the cast
    // below. With k0 = 10, k1 = 15, f0 = -4 and f1 = -2 it gives 15 - 5 / (1 - 2) = 20.
    const double next = static_cast<double>(k1) - static_cast<double>(k1 - k0) / (1.0 - f0 / f1);
    // Equal f0 and f1 make the step infinite. The test must come before the cast, since converting
    // an out-of-range double to int is undefined.
    if (!std::isfinite(next) || std::fabs(next) > 2.0e9) break;  // no usable step: keep k1
    k = static_cast<int>(next);
    if (k == k1) break;
    const double f = Bessel_Envelope(k, a) - target;
    if (trial == 20) break;
    k0 = k1;
    f0 = f1;
    k1 = k;
    f1 = f;
  }
  return k;
}

// First trial order trunc(1.1 a) + 1, kept within the integer range.
int first_trial(double a) { return static_cast<int>(std::min(1.1 * a, 2.0e9)) + 1; }

}  // namespace

// Order at which the envelope reaches mp, meaning function values near 10^-mp. The sign of x does
// not matter.
int Start_Order_Magnitude(double x, int mp) {
  const double a = std::fabs(x);
  return secant_order(a, first_trial(a), static_cast<double>(mp));
}

// Starting order for the backward recurrence so that orders up to n carry about mp digits. With mp
// = 15 the half is 7.5: an envelope of 3 at n uses the target 15, one of 20 uses 27.5. The 10
// added orders are a margin.
int Start_Order_Digits(double x, int n, int mp) {
  const double a = std::fabs(x);
  const double half = 0.5 * mp;
  const double e = Bessel_Envelope(n, a);
  if (e <= half) return secant_order(a, first_trial(a), static_cast<double>(mp)) + 10;
  return secant_order(a, n, half + e) + 10;
}

// Fills sj with orders 0 to nm and dj with their derivatives. nm can end up below n when high
// orders are too small, so callers must read results only up to nm.
void Spherical_Bessel_Jn(int n, double x, int& nm, std::vector<double>& sj, std::vector<double>& dj) {
  // At least two entries are needed even for n = 0, because sj[1] and dj[1] are written
  // regardless.
  const std::size_t need = static_cast<std::size_t>(std::max(n, 1)) + 1;
  try {
    if (sj.size() < need) sj.resize(need, 0.0);
    if (dj.size() < need) dj.resize(need, 0.0);
  } catch (const std::exception&) {
    nm = -1;  // no room for the orders asked for: nothing computed
    return;
  }
  // Near zero the formulas below would divide by x, so the limits are stored directly: j0 = 1, j1'
  // = 1/3, everything else 0.
  if (std::fabs(x) <= 1.0e-30) {
    nm = n;
    for (int k = 0; k <= n; ++k) {
      sj[k] = 0.0;
      dj[k] = 0.0;
    }
    sj[0] = 1.0;
    dj[1] = 1.0 / 3.0;
    return;
  }
  const double s0 = std::sin(x) / x;
  const double s1 = (s0 - std::cos(x)) / x;
  sj[0] = s0;
  sj[1] = s1;
  if (n < 2) {
    nm = n;
  } else {
    int m = Start_Order_Magnitude(x, 200);
    if (m < n) {
      nm = m;
    } else {
      nm = n;
      m = Start_Order_Digits(x, n, 15);
    }
    // Runs the recurrence downwards from an arbitrary tiny value, since running upwards amplifies
    // rounding errors once the order exceeds x. The results are right only up to a common factor.
    double f0 = 0.0, f1 = 1.0e-100, f = 0.0;
    for (int k = m; k >= 0; --k) {
      f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj[k] = f;
      f0 = f1;
      f1 = f;
    }
    // After the loop f holds the unscaled order 0 and f0 the unscaled order 1. The larger known
    // value fixes the scale: at x = pi, s0 is almost 0 while s1 is about 0.318.
    const double c = std::fabs(s0) > std::fabs(s1) ? s0 / f : s1 / f0;
    for (int k = 0; k <= nm; ++k) sj[k] *= c;
  }
  dj[0] = (std::cos(x) - s0) / x;
  // Uses j_k' = j_(k-1) - (k + 1) j_k / x, so sj must already be scaled.
  for (int k = 1; k <= nm; ++k) dj[k] = sj[k - 1] - (k + 1.0) * sj[k] / x;
}

// Integral over r from 0 to infinity of r^(n+2) exp(-z r) j_l(s r), for z > 0. Orders l - 1 and l
// have closed forms; higher ones follow by recurrence. For l = 0 and z = s = 1, g is 2, the first
// two values are 0.5, and n = 1 gives (2 - 1) / 2 = 0.5.
float Slater_Bessel_Integral(int n, int l, float z, float s) {
  if (n < -1 || l < 0 || l > n + 1) return 0.0f;
  // l! in double: exact up to l = 22, and no integer overflow above 12.
  double fact = 1.0;
  for (int k = 2; k <= l; ++k) fact *= k;
  const float g = s * s + z * z;
  // (2s/g)^l by repeated squaring in double.
  double base = static_cast<double>(2.0f * s / g), h = 1.0;
  // Walks the bits of l: for l = 5, binary 101, h collects base and base^4.
  for (int e = l; e > 0; e >>= 1) {
    if (e & 1) h *= base;
    base *= base;
  }
  const float fh = static_cast<float>(fact * static_cast<double>(static_cast<float>(h)));
  const float i_lm1 = fh / g;
  if (n == l - 1) return i_lm1;
  const float i_l = static_cast<float>(2 * l + 2) * fh * z / g / g;
  if (n == l) return i_l;
  float prev2 = i_lm1, prev1 = i_l, cur = i_l;
  for (int p = l + 1; p <= n; ++p) {
    cur = (2.0f * z * static_cast<float>(p + 1) * prev1 - static_cast<float>((p + l + 1) * (p - l)) * prev2) / g;
    prev2 = prev1;
    prev1 = cur;
  }
  return cur;
}

// Double version of Slater_Bessel_Integral with the same recurrence. The factorial and the power
// are built in one product, which avoids a separate large factorial.
double Slater_Bessel_Integral_dp(int n, int l, double z, double s) {
  if (n < -1 || l < 0 || l > n + 1) return 0.0;
  const double g = s * s + z * z, inv_g = 1.0 / g, u = 2.0 * s * inv_g;
  double fh = 1.0;  // l! (2 s / g)^l without pow
  for (int k = 1; k <= l; ++k) fh *= k * u;
  const double i_lm1 = fh * inv_g;
  if (n == l - 1) return i_lm1;
  const double i_l = static_cast<double>(2 * l + 2) * fh * z * inv_g * inv_g;
  if (n == l) return i_l;
  double prev2 = i_lm1, prev1 = i_l, cur = i_l;
  for (int p = l + 1; p <= n; ++p) {
    cur = (2.0 * z * static_cast<double>(p + 1) * prev1 - static_cast<double>((p + l + 1) * (p - l)) * prev2) * inv_g;
    prev2 = prev1;
    prev1 = cur;
  }
  return cur;
}

// Stores every order from l - 1 to nmax, order p at out[p - l + 1]; l = 2 and nmax = 4 fill out[0]
// to out[3]. out needs room for nmax - l + 2 values and is left untouched when the arguments are
// out of range.
void Slater_Bessel_Integral_Run_dp(int nmax, int l, double z, double s, double* out) {
  if (l < 0 || nmax < l - 1) return;
  const double g = s * s + z * z, inv_g = 1.0 / g, u = 2.0 * s * inv_g;
  double fh = 1.0;
  for (int k = 1; k <= l; ++k) fh *= k * u;
  out[0] = fh * inv_g;
  if (nmax == l - 1) return;
  out[1] = static_cast<double>(2 * l + 2) * fh * z * inv_g * inv_g;
  for (int p = l + 1; p <= nmax; ++p)
    out[p - l + 1] = (2.0 * z * static_cast<double>(p + 1) * out[p - l] - static_cast<double>((p + l + 1) * (p - l)) * out[p - l - 1]) * inv_g;
}

// Gives orders n and n + 1 from one pass of the recurrence. When n = l - 2 only n + 1 is in range,
// and i_n keeps its initial 0.
void Slater_Bessel_Integral_Pair_dp(int n, int l, double z, double s, double& i_n, double& i_n1) {
  i_n = i_n1 = 0.0;
  if (n + 1 < -1 || l < 0 || l > n + 2) return;
  const double g = s * s + z * z, inv_g = 1.0 / g, u = 2.0 * s * inv_g;
  double fh = 1.0;  // l! (2 s / g)^l without pow
  for (int k = 1; k <= l; ++k) fh *= k * u;
  const double i_lm1 = fh * inv_g;
  if (n + 1 == l - 1) {
    i_n1 = i_lm1;
    return;
  }
  const double i_l = static_cast<double>(2 * l + 2) * fh * z * inv_g * inv_g;
  if (n + 1 == l) {
    i_n = i_lm1, i_n1 = i_l;
    return;
  }
  // The loop starts at l + 1, so order l has to be stored here when it is the one asked for.
  if (n == l) i_n = i_l;
  double prev2 = i_lm1, prev1 = i_l, cur = i_l;
  for (int p = l + 1; p <= n + 1; ++p) {
    cur = (2.0 * z * static_cast<double>(p + 1) * prev1 - static_cast<double>((p + l + 1) * (p - l)) * prev2) * inv_g;
    prev2 = prev1;
    prev1 = cur;
    if (p == n) i_n = cur;
  }
  i_n1 = cur;
}

}  // namespace TELK_Spherical_Harmonics
