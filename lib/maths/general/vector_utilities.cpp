// TELK_Math_General: small vector and matrix utilities.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "lib/maths/general/math_general.h"

namespace TELK_Math_General {

namespace {
// Each k is tried against the primes already found, up to the one whose square exceeds k. For k =
// 9, 2 leaves a remainder, then 3 (3 * 3 <= 9) divides it, so 9 is rejected.
constexpr std::array<int, 1000> make_primes() {
  std::array<int, 1000> p{};
  int count = 0;
  for (int k = 2; count < 1000; ++k) {
    bool prime = true;
    for (int i = 0; i < count && p[i] * p[i] <= k; ++i)
      if (k % p[i] == 0) {
        prime = false;
        break;
      }
    if (prime) p[count++] = k;
  }
  return p;
}
}  // namespace

const std::array<int, 1000> Primes = make_primes();
// Co_Prime and Co_Prime_Vector use the limits 7920 and 7919, which hold only while the last table
// entry is 7919.
static_assert(make_primes()[999] == 7919);

// ---------------------------------------------------------------------------
// Collinearity
// ---------------------------------------------------------------------------
namespace {
// Bounds a caller's n by the shorter of two lengths so that the loops stay inside both spans:
// clamp_n(5, 3, 4) gives 3. The sign is tested first because a negative n cast to size_t would
// become huge.
int clamp_n(int n, std::size_t a, std::size_t b) {
  const std::size_t m = std::min(a, b);
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) > m ? static_cast<int>(m) : n;
}
}  // namespace

// Takes the first non-zero component of each vector, forms their ratio c there and requires a = c
// * b within Epsg in every compared component. (2, 4, 0) and (1, 2, 0) give c = 2 and true. A
// vector that is all zero over the compared range, or n <= 0, gives false.
bool Co_Linear_I(std::span<const int> a, std::span<const int> b, int n) {
  n = clamp_n(n, a.size(), b.size());
  int ia = -1, ib = -1;
  for (int i = 0; i < n; ++i)
    if (a[i] != 0) {
      ia = i;
      break;
    }
  for (int i = 0; i < n; ++i)
    if (b[i] != 0) {
      ib = i;
      break;
    }
  // Different leading positions mean that one vector is zero where the other is not, so no common
  // factor exists. The test also keeps the divisor below from being zero.
  if (ia < 0 || ib < 0 || ia != ib) return false;
  // Both operands are converted before dividing; integer division would turn a ratio of 1/2 into
  // 0.
  const float c = static_cast<float>(a[ia]) / static_cast<float>(b[ib]);
  for (int i = 0; i < n; ++i)
    if (std::fabs(static_cast<float>(a[i]) - c * static_cast<float>(b[i])) > Epsg) return false;
  return true;
}

// Same method as Co_Linear_I, but a component counts as non-zero only above Epsg, which keeps
// rounding noise from becoming the divisor. The final tolerance is absolute and does not scale
// with the length of the vectors.
bool Co_Linear_R(std::span<const float> a, std::span<const float> b, int n) {
  n = clamp_n(n, a.size(), b.size());
  int ia = -1, ib = -1;
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i]) > Epsg) {
      ia = i;
      break;
    }
  for (int i = 0; i < n; ++i)
    if (std::fabs(b[i]) > Epsg) {
      ib = i;
      break;
    }
  if (ia < 0 || ib < 0 || ia != ib) return false;
  const float c = a[ia] / b[ib];
  for (int i = 0; i < n; ++i)
    if (std::fabs(a[i] - c * b[i]) > Epsg) return false;
  return true;
}

// The ratio is complex, so vectors that differ by a phase are also collinear: (i) and (1) give c =
// i and true. Moduli are computed in double from the float components.
bool Co_Linear_C(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n) {
  n = clamp_n(n, a.size(), b.size());
  auto modulus = [](std::complex<double> z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); };
  const double eps = Epsg;
  int ia = -1, ib = -1;
  for (int i = 0; i < n; ++i)
    if (modulus(a[i]) > eps) {
      ia = i;
      break;
    }
  for (int i = 0; i < n; ++i)
    if (modulus(b[i]) > eps) {
      ib = i;
      break;
    }
  if (ia < 0 || ib < 0 || ia != ib) return false;
  // The quotient is formed in double and rounded once to float; the comparison below then runs in
  // float.
  const std::complex<float> c(std::complex<double>(a[ia]) / std::complex<double>(b[ib]));
  for (int i = 0; i < n; ++i) {
    const std::complex<float> d = a[i] - c * b[i];
    if (modulus(std::complex<double>(d)) > eps) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Co-primality
// ---------------------------------------------------------------------------
namespace {
// Largest magnitude, 0 for an empty span. llabs works in 64 bits, so the lowest int gives
// 2147483648 instead of overflowing.
std::int64_t max_abs(std::span<const int> v) {
  std::int64_t m = 0;
  for (int x : v) m = std::max<std::int64_t>(m, std::llabs(x));
  return m;
}
}  // namespace

// Looks for a prime that divides every component and returns false on the first one found. (6, 10,
// 15) is co-prime because 2 fails on 15, 3 on 10 and 5 on 6, whereas (6, 10) fails at 2.
bool Co_Prime(std::span<const int> v, std::optional<int> imax) {
  const std::int64_t m = max_abs(v);
  // A component of magnitude 1 as the largest leaves nothing for a prime to divide. Zero means an
  // empty or all-zero vector, reported as not co-prime; past this point v has a non-zero
  // component, so the divisibility loop cannot succeed vacuously.
  if (m == 1) return true;
  if (m == 0) return false;
  // A common divisor cannot exceed the largest magnitude, so m is enough as the default bound;
  // imax replaces it.
  const std::int64_t limit = imax ? *imax : m;
  int np = 1000;
  // np counts the primes up to and including the first one >= limit: limit 6 stops at 7, the
  // fourth prime, so np = 4. Up to 7919 the search is sure to find an entry; above that, all 1000
  // primes are tried.
  if (limit < 7920) {
    np = 1;
    for (int k = 0; k < 1000; ++k)
      if (Primes[k] >= limit) {
        np = k + 1;
        break;
      }
  }
  for (int k = 0; k < np; ++k) {
    const int p = Primes[k];
    bool all = true;
    for (int x : v)
      if (x % p != 0) {
        all = false;
        break;
      }
    if (all) return false;
  }
  return true;
}

// Copies v into cop, divides out every tabulated prime common to all components, and reports the
// product in f, which may be null. (12, 18, -30) becomes (6, 9, -15) after 2 and (2, 3, -5) after
// 3, with f = 6. Only the length shared by both spans is handled.
void Co_Prime_Vector(std::span<const int> v, std::span<int> cop, int* f) {
  const std::size_t n = std::min(v.size(), cop.size());
  std::copy_n(v.begin(), n, cop.begin());
  if (f) *f = 1;
  const std::int64_t m = max_abs(v.first(n));
  // The lower test is needed for termination as well: with all components zero every remainder is
  // 0 and the division loop would not end. From 7919 upwards cop stays a plain copy and f stays 1.
  if (m < 2 || m >= 7919) return;
  int factor = 1;
  for (int p : Primes) {
    // The same prime is retried until it fails, so that powers come out too: (8, 4) is halved
    // twice to (2, 1) and factor becomes 4.
    for (;;) {
      bool all = true;
      for (std::size_t i = 0; i < n; ++i)
        if (cop[i] % p != 0) {
          all = false;
          break;
        }
      if (!all) break;
      for (std::size_t i = 0; i < n; ++i) cop[i] /= p;
      factor *= p;
    }
    // A prime above the largest original magnitude cannot divide a non-zero component, so the
    // remaining primes need no test.
    if (p > m) break;
  }
  if (f) *f = factor;
}

// ---------------------------------------------------------------------------
// Equality
// ---------------------------------------------------------------------------
bool Equal_Matrix_I(const Matrix<int>& a, const Matrix<int>& b, int n) {
  // Compares the leading square block that fits in both matrices. Different dimensions do not make
  // the result false, and n <= 0 gives true.
  n = std::min({n, a.rows(), a.cols(), b.rows(), b.cols()});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (a(i, j) != b(i, j)) return false;
  return true;
}

bool Equal_Matrix_R(const Matrix<float>& a, const Matrix<float>& b, int n) {
  n = std::min({n, a.rows(), a.cols(), b.rows(), b.cols()});
  // The test is written as !(difference <= Epsg) so that a NaN element makes the matrices differ;
  // a plain > test would let it through.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!(std::fabs(a(i, j) - b(i, j)) <= Epsg)) return false;
  return true;
}

// Only the first n shared components are compared, so spans of different length can be equal and
// an empty comparison is true.
bool Equal_Vector_I(std::span<const int> a, std::span<const int> b, int n) {
  n = clamp_n(n, a.size(), b.size());
  for (int i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool Equal_Vector_R(std::span<const float> a, std::span<const float> b, int n) {
  n = clamp_n(n, a.size(), b.size());
  for (int i = 0; i < n; ++i)
    if (!(std::fabs(a[i] - b[i]) <= Epsg)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Euclidean norm, scaled against overflow and underflow
// ---------------------------------------------------------------------------
float Euclidean_Norm(int n, std::span<const float> x) {
  // Components strictly between rdwarf and agiant are squared directly; larger and smaller ones go
  // into sums scaled by their own maximum. rgiant squared is about 1.7e38, still below the largest
  // float, about 3.4e38.
  const float rdwarf = 3.834e-20f, rgiant = 1.304e19f;
  n = clamp_n(n, x.size(), x.size());
  if (n == 0) return 0.0f;
  float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, x1max = 0.0f, x3max = 0.0f;
  // Dividing by n leaves room for the whole sum: n squares, each below (rgiant / n)^2, stay below
  // rgiant^2.
  const float agiant = rgiant / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float xabs = std::fabs(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;
    } else if (xabs > rdwarf) {
      // s1 is the sum of (x / x1max)^2. A new maximum rescales the old sum and contributes 1
      // itself: 3e19 then 4e19 gives s1 = 1, then 1 + 0.75^2 = 1.5625, and the norm 4e19 * 1.25 =
      // 5e19.
      if (xabs > x1max) {
        const float r = x1max / xabs;
        s1 = 1.0f + s1 * r * r;
        x1max = xabs;
      } else {
        const float r = xabs / x1max;
        s1 += r * r;
      }
    } else if (xabs > x3max) {
      const float r = x3max / xabs;
      s3 = 1.0f + s3 * r * r;
      x3max = xabs;
    } else if (xabs != 0.0f) {
      // Zeros never get here; with x3max still 0 they would produce 0 / 0.
      const float r = xabs / x3max;
      s3 += r * r;
    }
  }
  // With large components present the small ones are negligible and s3 is dropped. s2 is divided
  // by x1max twice because x1max squared could overflow.
  if (s1 != 0.0f) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0.0f) {
    // The larger of s2 and x3max is factored out, which keeps the quotient of the two at or below
    // 1.
    if (s2 >= x3max) return std::sqrt(s2 * (1.0f + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// ---------------------------------------------------------------------------
// Locations of extremes
// ---------------------------------------------------------------------------
int Imaxloc_I(std::span<const int> a) {
  // Positions are 1-based and the strict comparison keeps the first of equal maxima: (3, 7, 7)
  // gives 2. An empty span gives 1, so callers must check for it themselves.
  int best = std::numeric_limits<int>::min(), k = 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] > best) {
      best = a[i];
      k = static_cast<int>(i) + 1;
    }
  return k;
}
// Same scan as Imaxloc_I. A NaN fails the comparison and is passed over; if nothing exceeds minus
// infinity the result is 1.
int Imaxloc_R(std::span<const float> a) {
  float best = -std::numeric_limits<float>::infinity();
  int k = 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] > best) {
      best = a[i];
      k = static_cast<int>(i) + 1;
    }
  return k;
}
// Mirror of Imaxloc_I: (4, 1, 1) gives 2, the first minimum, and an empty span gives 1.
int Iminloc_I(std::span<const int> a) {
  int best = std::numeric_limits<int>::max(), k = 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] < best) {
      best = a[i];
      k = static_cast<int>(i) + 1;
    }
  return k;
}
int Iminloc_R(std::span<const float> a) {
  float best = std::numeric_limits<float>::infinity();
  int k = 1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] < best) {
      best = a[i];
      k = static_cast<int>(i) + 1;
    }
  return k;
}

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------
namespace {
// Row 0 of limits holds the lower bounds and row 1 the upper ones, one column per component; both
// ends are inclusive. The negated test also rejects a NaN.
template <class T>
bool in_limits(int n, const Matrix<T>& limits, std::span<const T> x) {
  // Without two rows there are no bounds to read, so only a request for no components passes.
  if (limits.rows() < 2) return n <= 0;
  n = std::min({n, limits.cols(), static_cast<int>(x.size())});
  for (int i = 0; i < n; ++i)
    if (!(limits(0, i) <= x[i] && x[i] <= limits(1, i))) return false;
  return true;
}
}  // namespace

bool In_Limits_Int(int n, const Matrix<int>& limits, std::span<const int> x) { return in_limits(n, limits, x); }
bool In_Limits_sp(int n, const Matrix<float>& limits, std::span<const float> x) { return in_limits(n, limits, x); }
bool In_Limits_dp(int n, const Matrix<double>& limits, std::span<const double> x) {
  return in_limits(n, limits, x);
}

// ---------------------------------------------------------------------------
// Bisection
// ---------------------------------------------------------------------------
namespace {
// For ascending xx, returns the 1-based j with xx(j) < x <= xx(j+1), 1 at or below the first
// value, n at or above the last, and 0 for an empty table. In (1, 3, 5), x = 3 gives 1.
template <class T>
int locate(std::span<const T> xx, int n, T x) {
  n = clamp_n(n, xx.size(), xx.size());
  if (n == 0) return 0;
  if (x <= xx[0]) return 1;
  if (x >= xx[n - 1]) return n;
  // lo and hi are 1-based and start just outside the table; values at or before lo are below x,
  // those from hi on are not. mid lies strictly between them, so mid - 1 is a valid index.
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (xx[mid - 1] < x)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}
}  // namespace

int Locate_I(std::span<const int> xx, int n, int x) { return locate(xx, n, x); }
int Locate_R(std::span<const float> xx, int n, float x) { return locate(xx, n, x); }
int Locate_Ib(std::span<const int> xx, int x) { return locate(xx, static_cast<int>(xx.size()), x); }
int Locate_Rb(std::span<const float> xx, float x) { return locate(xx, static_cast<int>(xx.size()), x); }

// ---------------------------------------------------------------------------
// Triangular parts
// ---------------------------------------------------------------------------
namespace {
// Copies the chosen triangle, diagonal included, into an n x n result. Elements outside it, or
// beyond the size of a, keep whatever the Matrix constructor gives them.
template <class T>
Matrix<T> triangle(const Matrix<T>& a, int n, bool lower) {
  Matrix<T> r(n, n);
  const int m = std::min({n, a.rows(), a.cols()});
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (lower ? i >= j : i <= j) r(i, j) = a(i, j);
  return r;
}
}  // namespace

Matrix<int> Lower_Triangular_I(const Matrix<int>& a, int n) { return triangle(a, n, true); }
Matrix<float> Lower_Triangular_R(const Matrix<float>& a, int n) { return triangle(a, n, true); }
Matrix<int> Upper_Triangular_I(const Matrix<int>& a, int n) { return triangle(a, n, false); }
Matrix<float> Upper_Triangular_R(const Matrix<float>& a, int n) { return triangle(a, n, false); }

// ---------------------------------------------------------------------------
// Metric norm and scalar product
// ---------------------------------------------------------------------------
namespace {
// Returned in place of a result when the dimensions do not fit. norm recognises it by exact
// equality, so it must be passed on unchanged.
constexpr float metric_error = 1.1754944e-38f;

// g is a rows x cols row-major block; x and y have n = rows components.
template <class X>
float scalar(std::span<const X> x, std::span<const X> y, const float* g, int rows, int cols) {
  // Computes x * g * y in two stages: s = g * y, then the dot product of x and s. With g = diag(4,
  // 9), x = (1, 1) and y = (2, 0), s is (8, 0) and the result 8.
  const std::size_t n = x.size();
  if (y.size() != n || n * n != static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) ||
      static_cast<std::size_t>(rows) != n)
    return metric_error;
  std::vector<float> s(n, 0.0f);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) s[i] += g[i * n + j] * static_cast<float>(y[j]);
  float r = 0.0f;
  for (std::size_t i = 0; i < n; ++i) r += static_cast<float>(x[i]) * s[i];
  return r;
}
// Square root of the scalar product of x with itself. The error marker skips the root, otherwise
// callers could no longer recognise it.
template <class X>
float norm(std::span<const X> x, const float* g, int rows, int cols) {
  const float r = scalar(x, x, g, rows, cols);
  return r == metric_error ? r : std::sqrt(r);
}
}  // namespace

float Norm_I(std::span<const int> x, const Matrix<float>& g) { return norm(x, g.data(), g.rows(), g.cols()); }
float Norm_R(std::span<const float> x, const Matrix<float>& g) { return norm(x, g.data(), g.rows(), g.cols()); }
float Scalar_I(std::span<const int> x, std::span<const int> y, const Matrix<float>& g) {
  return scalar(x, y, g.data(), g.rows(), g.cols());
}
float Scalar_R(std::span<const float> x, std::span<const float> y, const Matrix<float>& g) {
  return scalar(x, y, g.data(), g.rows(), g.cols());
}
// The overloads taking a 3 x 3 array need exactly three components; other lengths give
// metric_error.
float Norm_I(std::span<const int> x, const std::array<std::array<float, 3>, 3>& g) {
  return norm(x, g[0].data(), 3, 3);
}
float Norm_R(std::span<const float> x, const std::array<std::array<float, 3>, 3>& g) {
  return norm(x, g[0].data(), 3, 3);
}
float Scalar_I(std::span<const int> x, std::span<const int> y, const std::array<std::array<float, 3>, 3>& g) {
  return scalar(x, y, g[0].data(), 3, 3);
}
float Scalar_R(std::span<const float> x, std::span<const float> y, const std::array<std::array<float, 3>, 3>& g) {
  return scalar(x, y, g[0].data(), 3, 3);
}

// ---------------------------------------------------------------------------
// Median
// ---------------------------------------------------------------------------
void Am_Median(std::span<float> x, int n, float& xmed) {
  n = clamp_n(n, x.size(), x.size());
  if (n < 1) {
    xmed = 0.0f;
    return;
  }
  if (n == 1) {
    xmed = x[0];
    return;
  }
  if (n == 2) {
    xmed = (x[0] + x[1]) / 2.0f;
    return;
  }
  const auto first = x.begin(), last = x.begin() + n;
  const int k = n / 2;  // 0-based position of the upper middle element
  // Reorders the caller's first n values: the k-th sorted value lands at k, with nothing larger
  // before it. This costs less than a full sort.
  std::nth_element(first, first + k, last);
  if (n % 2 == 1) {
    xmed = x[k];
  } else {
    // For an even count the lower middle value is the largest one before k: (4, 1, 3, 2) gives 3
    // at k = 2 and 2 below it, so the median is 2.5.
    const float lower = *std::max_element(first, first + k);
    xmed = (lower + x[k]) / 2.0f;
  }
}

}  // namespace TELK_Math_General
