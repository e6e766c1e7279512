// TELK_Math_General: Bessel functions, Debye functions and the error function.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

using detail::set_error;

// ---------------------------------------------------------------------------
// Bessel functions of the first kind
// ---------------------------------------------------------------------------
float BessJ0(float x) {
  // J0 is even, so the sign of x can be dropped for good.
  const float ax = std::fabs(x);
  // Here the next term, x*x/4, is at most 2.5e-11 and would vanish when rounded to float.
  if (ax < 1.0e-5f) return 1.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 57568490574.0 +
                     y * (-13362590354.0 + y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double q = 57568490411.0 +
                     y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return static_cast<float>(p / q);
  }
  // From 8 upwards the large-argument form takes over: an amplitude falling as 1/sqrt(ax) times a
  // cosine and a sine of the shifted phase w, with corrections in z, which is at most 1 here.
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float w = ax - 0.7853982f;
  const double p1 =
      1.0 + y * (-0.001098628627 + y * (2.734510407e-05 + y * (-2.073370639e-06 + y * 2.093887211e-07)));
  const double q1 =
      -0.01562499995 + y * (0.0001430488765 + y * (-6.911147651e-06 + y * (7.621095161e-07 + y * (-9.34945152e-08))));
  const double bracket = static_cast<double>(std::cos(w)) * p1 - static_cast<double>(z) * static_cast<double>(std::sin(w)) * q1;
  return std::sqrt(0.63661975f / ax) * static_cast<float>(bracket);
}

float BessJ1(float x) {
  const float ax = std::fabs(x);
  // J1 behaves as x/2 near zero, so treating it as zero costs at most about 5e-6 in absolute
  // terms.
  if (ax < 1.0e-5f) return 0.0f;
  if (ax < 8.0f) {
    const double y = static_cast<double>(x * x);
    const double p = 72362614232.0 +
                     y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.4826 + y * (-30.16036606)))));
    const double q = 144725228442.0 +
                     y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    // The factor x, not ax, supplies the odd symmetry here. The large-argument branch works on ax
    // alone and has to restore the sign at its end.
    return static_cast<float>(static_cast<double>(x) * p / q);
  }
  const float z = 8.0f / ax;
  const double y = static_cast<double>(z * z);
  const float w = ax - 2.3561945f;
  const double p1 = 1.0 + y * (0.00183105 + y * (-3.516396496e-05 + y * (2.457520174e-06 + y * (-2.40337019e-07))));
  const double q1 =
      0.04687499995 + y * (-0.0002002690873 + y * (8.449199096e-06 + y * (-8.8228987e-07 + y * 1.05787412e-07)));
  const double bracket = static_cast<double>(std::cos(w)) * p1 - static_cast<double>(z) * static_cast<double>(std::sin(w)) * q1;
  float r = std::sqrt(0.63661975f / ax) * static_cast<float>(bracket);
  if (x < 0.0f) r = -r;
  return r;
}

float BessJ(int n, float x) {
  // A negative order uses J(-n) = (-1)^n J(n).
  if (n < 0) {
    // The 64-bit negation is needed because the lowest int has no positive counterpart. That one
    // order is answered with zero rather than passed on; as an example of the sign rule, order -3
    // returns minus the value of order 3.
    const std::int64_t m = -static_cast<std::int64_t>(n);
    const float r = m > std::numeric_limits<int>::max() ? 0.0f : BessJ(static_cast<int>(m), x);
    return (m % 2 == 1) ? -r : r;
  }
  if (n == 0) return BessJ0(x);
  if (n == 1) return BessJ1(x);
  const float ax = std::fabs(x);
  // Orders of two and more vanish at zero, and returning now avoids dividing by zero in the next
  // step.
  if (ax == 0.0f) return 0.0f;
  const float tox = 2.0f / ax;
  float result;
  // Above n the upward recurrence J(j+1) = (2j/ax) J(j) - J(j-1) is stable. For n = 3 two steps
  // lead from J1 through J2 to J3.
  if (ax > static_cast<float>(n)) {
    float bjm = BessJ0(ax), bj = BessJ1(ax);
    for (int j = 1; j < n; ++j) {
      const float bjp = static_cast<float>(j) * tox * bj - bjm;
      bjm = bj;
      bj = bjp;
    }
    result = bj;
  } else {
    // At or below n the upward direction would magnify rounding errors, so the recurrence runs
    // downwards from an even order well above n: n = 3 starts at 2 * ((3 + 10) / 2) = 12. The
    // start must be even for the summation below to pick the right orders.
    const std::int64_t m =
        2 * ((static_cast<std::int64_t>(n) + static_cast<std::int64_t>(std::sqrt(40.0f * static_cast<float>(n)))) / 2);
    bool jsum = false;
    // The starting values are arbitrary, so everything computed is off by one common factor, which
    // the final division removes.
    float bjp = 0.0f, ans = 0.0f, sum = 0.0f, bj = 1.0f;
    for (std::int64_t j = m; j >= 1; --j) {
      const float bjm = static_cast<float>(j) * tox * bj - bjp;
      bjp = bj;
      bj = bjm;
      // All four quantities shrink together; leaving one out would break the ratio ans / sum.
      if (std::fabs(bj) > 1.0e10f) {
        bj *= 1.0e-10f;
        bjp *= 1.0e-10f;
        ans *= 1.0e-10f;
        sum *= 1.0e-10f;
      }
      // After step j, bj holds order j-1. The toggle skips the first, odd order and then takes
      // every second one, so the sum collects the even orders down to 0.
      if (jsum) sum += bj;
      jsum = !jsum;
      // At this point bjp holds order j, hence the wanted unnormalised value.
      if (j == n) ans = bjp;
    }
    // Uses the identity J0 + 2 (J2 + J4 + ...) = 1. Order 0 was added once like the others, so
    // doubling the sum counts it twice and one copy is taken off.
    sum = 2.0f * sum - bj;
    result = ans / sum;
  }
  if (x < 0.0f && (n % 2) == 1) result = -result;
  return result;
}

// ---------------------------------------------------------------------------
// Chebyshev series and the Debye functions
// ---------------------------------------------------------------------------
double Chebyshev_Series(int n, std::span<const double> a, double t) {
  if (n < 0) return 0.0;
  // n is the index of the last coefficient, not a count. It is clipped to the span, and an empty
  // span gives n = -1 and the value 0.
  if (static_cast<std::size_t>(n) >= a.size()) n = static_cast<int>(a.size()) - 1;
  if (n < 0) return 0.0;
  // Plain Clenshaw recurrence for the middle of the interval. The result counts the first
  // coefficient at half weight: with n = 0 it is a[0] / 2.
  if (std::fabs(t) < 0.6) {
    double u0 = 0.0, u1 = 0.0, u2 = 0.0;
    for (int i = n; i >= 0; --i) {
      u2 = u1;
      u1 = u0;
      u0 = 2.0 * t * u1 + a[i] - u2;
    }
    return (u0 - u2) / 2.0;
  }
  double d1 = 0.0, d2 = 0.0, u1 = 0.0, u2 = 0.0;
  if (t >= 0.6) {
    // Near t = 1 the recurrence is rewritten in terms of t - 1 and running differences, which
    // limits the cancellation the plain form suffers there. The branch after it mirrors this near
    // t = -1 with t + 1. All three evaluate the same sum, so the half weight of a[0] holds
    // throughout.
    const double tt = 2.0 * ((t - 0.5) - 0.5);
    for (int i = n; i >= 0; --i) {
      d2 = d1;
      u2 = u1;
      d1 = tt * u2 + a[i] + d2;
      u1 = d1 + u2;
    }
    return (d1 + d2) / 2.0;
  }
  const double tt = 2.0 * ((t + 0.5) + 0.5);
  for (int i = n; i >= 0; --i) {
    d2 = d1;
    u2 = u1;
    d1 = tt * u2 + a[i] - d2;
    u1 = d1 - u2;
  }
  return (d1 - d2) / 2.0;
}

namespace {
constexpr double two_pi = 6.283185307179586;
// Entry k-1 holds the Bernoulli number of index 2k. The odd ones after the first are zero, and the
// first is covered by the linear term in bernoulli_series.
constexpr double bernoulli[12] = {1.0 / 6.0,          -1.0 / 30.0,         1.0 / 42.0,
                                  -1.0 / 30.0,        5.0 / 66.0,          -691.0 / 2730.0,
                                  7.0 / 6.0,          -3617.0 / 510.0,     43867.0 / 798.0,
                                  -174611.0 / 330.0,  854513.0 / 138.0,    -236364091.0 / 2730.0};

// One row per order from 1 to 4, read as cheb[order - 1]. The first entry of a row enters at half
// weight, as Chebyshev_Series expects.
constexpr double cheb[4][19] = {
    {2.400659719038141, 0.19372130421893602, -0.006232912455489577, 0.000351117477020648, -2.28222466701231e-05,
     1.580546787503e-06, -1.1353781970719e-07, 8.35833611875e-09, -6.2644247872e-10, 4.76033489e-11,
     -3.6574154e-12, 2.835431e-13, -2.214729e-14, 1.74092e-15, -1.3759e-16, 1.093e-17, -8.7e-19, 7e-20, -1e-20},
    {2.594381023257077, 0.286335720453072, -0.010206265615804672, 0.0006049109775346843, -4.052576589502104e-05,
     2.86338263288107e-06, -2.0863943030651e-07, 1.552378758264e-08, -1.17312800866e-09, 8.973585888e-11,
     -6.93176137e-12, 5.3980568e-13, -4.232405e-14, 3.33778e-15, -2.6455e-16, 2.106e-17, -1.68e-18, 1.3e-19,
     -1e-20},
    {2.707737068327441, 0.34006813521109175, -0.012945150184440868, 0.0007963755380173816, -5.463600095908238e-05,
     3.92430195988049e-06, -2.8940328235386e-07, 2.173176139625e-08, -1.65420999498e-09, 1.2727961892e-10,
     -9.87963459e-12, 7.725074e-13, -6.077972e-14, 4.80759e-15, -3.8204e-16, 3.048e-17, -2.44e-18, 2e-19,
     -2e-20},
    {2.7818694150205237, 0.37497678352689284, -0.014940907399031584, 0.0009456798114370427,
     -6.613291613893255e-05, 4.81563298214449e-06, -3.5880839587593e-07, 2.71601187416e-08, -2.08070991223e-09,
     1.6093838692e-10, -1.254709791e-11, 9.8472647e-13, -7.772369e-14, 6.16483e-15, -4.9107e-16, 3.927e-17,
     -3.15e-18, 2.5e-19, -2e-20}};

// Number of Chebyshev terms: the last index whose coefficient is above eps/100.
int cheb_terms(int order) {
  // The result is an index that can go straight to Chebyshev_Series as n. For order 1 it is 15:
  // that coefficient is 1.093e-17, and the next, 8.7e-19 in size, is below the threshold.
  int m = 0;
  for (int i = 0; i <= 18; ++i)
    if (std::fabs(cheb[order - 1][i]) > 2.220446049250313e-18) m = i;
  return m;
}

double bernoulli_series(int n, double x) {
  const double dn = n;
  double sum = 0.0, fact = 1.0;
  for (int k = 1; k <= 12; ++k) {
    // fact grows into (2k)! step by step: 2, then 24, then 720.
    fact *= static_cast<double>(2 * k - 1) * static_cast<double>(2 * k);
    sum += bernoulli[k - 1] * std::pow(x, 2 * k) / ((dn + 2.0 * k) * fact);
  }
  // The linear term is the only odd power, so negative x works as well. For n = 1 and x = 1 the
  // start is 1 - 0.25 + 1/36, about 0.7778. The full series converges only for |x| below 2 pi,
  // which the callers enforce.
  return 1.0 - x * dn / (2.0 * dn + 2.0) + dn * sum;
}

// Split points of debye_k: below xlow a quadratic is enough, above xlim_closed one exponential
// term is kept, and from xlim_exp on none is.
constexpr double xlow = 4.2146848510894035e-08;
constexpr double xlim_exp = 708.3964185322641;
constexpr double xlim_closed = 35.35050620855721;

double debye_k(int k, double x) {
  if (x < 0.0) {
    set_error("DEBYE" + std::to_string(k) + " doesn't work with negative Argument");
    return 0.0;
  }
  if (x <= 4.0) {
    if (x < xlow) {
      switch (k) {
        case 1: return ((x - 9.0) * x + 36.0) / 36.0;
        case 2: return ((x - 8.0) * x + 24.0) / 24.0;
        case 3: return ((x - 7.5) * x + 20.0) / 20.0;
        default: return ((2.5 * x - 18.0) * x + 45.0) / 45.0;
      }
    }
    // Maps x from 0..4 to -1..1, the interval of the Chebyshev series: x = 2 gives -0.5 and x = 4
    // gives 1.
    const double t = ((x * x / 8.0) - 0.5) - 0.5;
    // The series depends on x only through x * x, so the odd linear term is subtracted apart, with
    // c = k / (2 (k + 1)): order 3 gives 3/8.
    const double c = k == 1 ? 0.25 : k == 2 ? 1.0 / 3.0 : k == 3 ? 0.375 : 0.4;
    return Chebyshev_Series(cheb_terms(k), cheb[k - 1], t) - c * x;
  }
  static constexpr double limit[5] = {0.0, 0.0, 1.4700100144297856e154, 9.566689641864409e102,
                                      2.586240004747969e77};
  // Beyond limit[k] the value is returned as 0. Order 1 falls only as 1/x and has no such cut, so
  // the first two entries just keep the index equal to k.
  if (k >= 2 && x > limit[k]) return 0.0;
  double lead;
  // lead is the Debye integral taken to infinity, scaled by k / x^k. The code below works out the
  // part from x to infinity, which is subtracted at the end.
  switch (k) {
    case 1: lead = 1.0 / (0.6079271018540267 * x); break;
    case 2: lead = (4.808227612638377 / x) / x; break;
    case 3: lead = 1.0 / (0.05132991127342167 * x * x * x); break;
    default: lead = 99.54506449376352 / (x * x * x * x); break;
  }
  if (x >= xlim_exp) return lead;
  const double e = std::exp(-x);
  double s;
  // Same polynomial in 1/x as the loop's term for its last pass, where xk equals x; further powers
  // of exp(-x) are too small to matter here.
  if (x > xlim_closed) {
    switch (k) {
      case 1: s = 1.0 + 1.0 / x; break;
      case 2: s = ((x + 2.0) * x + 2.0) / (x * x); break;
      case 3: s = (((x + 3.0) * x + 6.0) * x + 6.0) / (x * x * x); break;
      default: s = ((((x + 4.0) * x + 12.0) * x + 24.0) * x + 24.0) / (x * x * x * x); break;
    }
  } else {
    // The tail is a sum over multiples m of x, from nexp down to 1, with r = m and xk = m * x. For
    // x = 5 that is 141 terms. Going downwards lets s * e build the powers of exp(-x) without
    // further exp calls; the last factor e is applied in the return line.
    const int nexp = static_cast<int>(xlim_exp / x);
    double r = nexp, xk = nexp * x;
    s = 0.0;
    for (int i = 0; i < nexp; ++i) {
      const double q = 1.0 / xk;
      double term;
      switch (k) {
        case 1: term = 1.0 + q; break;
        case 2: term = 1.0 + q * (2.0 + q * 2.0); break;
        case 3: term = 1.0 + q * (3.0 + q * (6.0 + q * 6.0)); break;
        default: term = 1.0 + q * (4.0 + q * (12.0 + q * (24.0 + q * 24.0))); break;
      }
      s = s * e + term / r;
      r -= 1.0;
      xk -= x;
    }
  }
  return lead - static_cast<double>(k) * s * e;
}

double debyen(int n, double x) {
  if (n <= 0) {
    set_error("The order for Debye function was ZERO!");
    return 0.0;
  }
  // debye_k rejects negative arguments, so for any positive order these go to the series, within
  // its range.
  if (x < 0.0) {
    if (std::fabs(x) > two_pi) {
      set_error("The argument is negative and less than 2Pi");
      return 0.0;
    }
    return bernoulli_series(n, x);
  }
  // Orders 1 to 4 accept every x from zero up. From order 5 only the series is available, so order
  // 5 at x = 7 sets an error and returns 0.
  if (n <= 4) return debye_k(n, x);
  if (x > two_pi) {
    set_error("The argument was greater then 2Pi and the order >= 5!");
    return 0.0;
  }
  return bernoulli_series(n, x);
}
}  // namespace

double DEBYE1(double x) { return debye_k(1, x); }
double DEBYE2(double x) { return debye_k(2, x); }
double DEBYE3(double x) { return debye_k(3, x); }
double DEBYE4(double x) { return debye_k(4, x); }

double Debye_Series(int n, double x) {
  // Unlike debyen, this uses the series for orders 1 to 4 as well and does not check n.
  if (std::fabs(x) > two_pi) {
    set_error("The absolute value of argument for DEBYEN was greater than 2PI ");
    return 0.0;
  }
  return bernoulli_series(n, x);
}

double DEBYEN(int n, double x) { return debyen(n, x); }

float DEBYEN(int n, float x) {
  const double v = debyen(n, static_cast<double>(x));
  // The range is tested on the double, before the cast, because converting a value beyond the
  // float range is undefined.
  if (v > 3.4028234663852886e38) {
    set_error("The value is greater than huge value for real case! in Debye Function");
    return 0.0f;
  }
  return static_cast<float>(v);
}

// ---------------------------------------------------------------------------
// Error function
// ---------------------------------------------------------------------------
float Erf(float x) {
  const float ax = std::fabs(x);
  // Near zero the result is x times a ratio in x * x, which keeps the sign and the relative
  // precision that 1 minus a number close to 1 would lose.
  if (ax <= 0.5f) {
    const double y = static_cast<double>(x * x);
    const float p = static_cast<float>(
        1.128379167095513 +
        y * (0.0479137145607681 + y * (0.0323076579225834 + y * (-0.00133733772997339 + y * 7.7105849500132e-05))));
    const float q =
        static_cast<float>(1.0 + y * (0.375795757275549 + y * (0.0538971687740286 + y * 0.00301048631703895)));
    return x * p / q;
  }
  // From here on the complement is computed from the magnitude and subtracted from 1, so the sign
  // of x has to be put back on return.
  if (ax <= 4.0f) {
    const double a = ax;
    const float p = static_cast<float>(
        300.459261020162 +
        a * (451.918953711873 +
             a * (339.320816734344 +
                  a * (152.98928504694 +
                       a * (43.1622272220567 + a * (7.21175825088309 + a * (0.564195517478974 + a * (-1.36864857382717e-07))))))));
    const float q = static_cast<float>(
        300.459260956983 +
        a * (790.950925327898 +
             a * (931.35409485061 +
                  a * (638.980264465631 + a * (277.585444743988 + a * (77.0001529352295 + a * (12.7827273196294 + a)))))));
    const float r = 1.0f - std::exp(-x * x) * p / q;
    return x < 0.0f ? -r : r;
  }
  // For larger arguments the complement uses an expansion in 1 / (x * x), with exp(-x2) / ax as
  // its leading factor.
  if (ax < 5.8f) {
    const float x2 = x * x;
    const double y = static_cast<double>(1.0f / x2);
    const float p = static_cast<float>(
        0.282094791773523 +
        y * (4.6580782871847 + y * (21.3688200555087 + y * (26.2370141675169 + y * 2.10144126479064))));
    const float q = static_cast<float>(
        1.0 + y * (18.0124575948747 + y * (99.0191814623914 + y * (187.11481179959 + y * 94.153775055546))));
    const float r = 1.0f - std::exp(-x2) * (0.5641896f - p / (x2 * q)) / ax;
    return x < 0.0f ? -r : r;
  }
  // The complement is now too small to change a float 1, and infinities end here too. The test
  // looks redundant but must stay: NaN fails every comparison and has to reach the last return.
  if (ax >= 5.8f) return x < 0.0f ? -1.0f : 1.0f;
  return x;  // NaN
}

}  // namespace TELK_Math_General
