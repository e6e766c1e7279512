// TELK_Math_General: cubic splines, derivatives, smoothing and traces.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

namespace {
int cut(int n, std::size_t a, std::size_t b) {
  const std::size_t m = std::min(a, b);
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) > m ? static_cast<int>(m) : n;
}

// Second derivatives; natural_lo/hi or the given end terms u1, un with
// y2(1) = -0.5 and qn = 0.5.
void spline_core(std::span<const float> x, std::span<const float> y, int n, bool clamp_lo, float u1, bool clamp_hi,
                 float un, std::vector<float>& y2) {
  if (n < 1) return;
  if (y2.size() < static_cast<std::size_t>(n)) y2.resize(static_cast<std::size_t>(n), 0.0f);
  if (n == 1) {
    y2[0] = 0.0f;
    return;
  }
  std::vector<float> u(static_cast<std::size_t>(n), 0.0f);
  y2[0] = clamp_lo ? -0.5f : 0.0f;
  u[0] = clamp_lo ? u1 : 0.0f;
  for (int i = 1; i < n - 1; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[i] = (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
                (x[i + 1] - x[i - 1]) -
            sig * u[i - 1]) /
           p;
  }
  const float qn = clamp_hi ? 0.5f : 0.0f;
  if (!clamp_hi) un = 0.0f;
  y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

// The bisection's interval for t: lo with (lo = 1 or x(lo) <= t) and
// (lo = n-1 or x(lo+1) > t) in increasing x.  Evaluations in order of t
// (resampling, derivatives) meet the last interval or one of its
// neighbours, which are tried first; the result is that of the bisection.
thread_local int last_lo = 1;
inline bool brackets(const float* x, int n, int lo, float t) {
  return lo >= 1 && lo <= n - 1 && (lo == 1 || x[lo - 1] <= t) && (lo == n - 1 || x[lo] > t);
}
int bracket(const float* x, int n, float t) {
  int lo = 1, hi = n;
  if (brackets(x, n, last_lo, t)) {
    lo = last_lo, hi = lo + 1;
  } else if (brackets(x, n, last_lo + 1, t)) {
    lo = last_lo + 1, hi = lo + 1;
  } else if (brackets(x, n, last_lo - 1, t)) {
    lo = last_lo - 1, hi = lo + 1;
  } else if (brackets(x, n, last_lo + 2, t)) {
    // First_Derivative's next point after its step back.
    lo = last_lo + 2, hi = lo + 1;
  } else {
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (x[mid - 1] > t)
        hi = mid;
      else
        lo = mid;
    }
  }
  last_lo = lo;
  return lo;
}
float splint(std::span<const float> xs, std::span<const float> ys, std::span<const float> y2s, int n, float t) {
  const float *x = xs.data(), *y = ys.data(), *y2 = y2s.data();
  const int lo = bracket(x, n, t), hi = lo + 1;
  const float h = x[hi - 1] - x[lo - 1];
  const float a = (x[hi - 1] - t) / h;
  const float b = (t - x[lo - 1]) / h;
  return a * y[lo - 1] + b * y[hi - 1] +
         ((a * a * a - a) * y2[lo - 1] + (b * b * b - b) * y2[hi - 1]) * (h * h) / 6.0f;
}

// First_Derivative at points 1, 2, ... eight at a time, where the half-step
// points above and below point i fall in the intervals (i, i+1) and
// (i-1, i), as they do on an increasing grid: the spline's value there in
// the same operations as splint, lane by lane.  Returns the first point
// not done (a block whose points fall elsewhere stops the blocks).
using v8 = float __attribute__((vector_size(32)));
inline void load8(v8& r, const float* p) { std::memcpy(&r, p, sizeof r); }

__attribute__((target_clones("avx2", "default"))) int derivative_blocks(const float* x, const float* y,
                                                                      const float* y2, int n, float* d1) {
  int i = 1;
  // Points i .. i+7 read x, y, y2 up to i+8, which must stay below n-1 so
  // that no upper interval is the last one.
  for (; i + 8 < n - 1; i += 8) {
    v8 xm, x0, xp, yl, y0, yh, cl, c0, ch;
    load8(xm, x + i - 1), load8(x0, x + i), load8(xp, x + i + 1);
    const v8 s = xp - x0;
    const v8 tu = x0 + s / 2.0f, td = x0 - s / 2.0f;
    // Inside the intervals as the bisection finds them: x0 <= tu < xp and
    // xm <= td < x0 (point 1's lower interval is the first: no lower test).
    bool ok = true;
    for (int k = 0; k < 8 && ok; ++k)
      ok = x0[k] <= tu[k] && tu[k] < xp[k] && (i + k == 1 || xm[k] <= td[k]) && td[k] < x0[k];
    if (!ok) break;
    load8(yl, y + i - 1), load8(y0, y + i), load8(yh, y + i + 1);
    load8(cl, y2 + i - 1), load8(c0, y2 + i), load8(ch, y2 + i + 1);
    const v8 hu = xp - x0, au = (xp - tu) / hu, bu = (tu - x0) / hu;
    const v8 up = au * y0 + bu * yh + ((au * au * au - au) * c0 + (bu * bu * bu - bu) * ch) * (hu * hu) / 6.0f;
    const v8 hd = x0 - xm, ad = (x0 - td) / hd, bd = (td - xm) / hd;
    const v8 dn = ad * yl + bd * y0 + ((ad * ad * ad - ad) * cl + (bd * bd * bd - bd) * c0) * (hd * hd) / 6.0f;
    const v8 d = (up - dn) / s;
    std::memcpy(d1 + i, &d, sizeof d);
  }
  return i;
}
}  // namespace

static void spline_impl(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn,
                        std::vector<float>& y2) {
  n = cut(n, x.size(), y.size());
  float u1 = 0.0f, un = 0.0f;
  const bool lo = !(yp1 > 1.0e30f), hi = !(ypn > 1.0e30f);
  if (n >= 2) {
    const float h1 = x[1] - x[0], hn = x[n - 1] - x[n - 2];
    if (lo) u1 = (3.0f / h1) * ((y[1] - y[0]) / h1 - yp1);
    if (hi) un = (3.0f / hn) * (ypn - (y[n - 1] - y[n - 2]) / hn);
  }
  spline_core(x, y, n, lo, u1, hi, un, y2);
}

static void second_derivative_impl(std::span<const float> x, std::span<const float> y, int n, std::vector<float>& y2) {
  n = cut(n, x.size(), y.size());
  spline_core(x, y, n, true, 0.0f, true, 0.0f, y2);
}

void Splint(std::span<const float> x, std::span<const float> y, std::span<const float> y2, int n, float t,
            float& value, float keep_within) {
  n = cut(n, std::min(x.size(), y.size()), y2.size());
  if (n < 1) {
    value = 0.0f;
    return;
  }
  if (n == 1) {
    value = y[0];
    return;
  }
  if (keep_within >= 0.0f) {
    const int lo = bracket(x.data(), n, t);
    if (std::fabs(x[lo] - x[lo - 1]) <= keep_within) return;
  }
  value = splint(x, y, y2, n, t);
}

static void first_derivative_impl(std::span<const float> x, std::span<const float> y, int n,
                                  std::span<const float> y2, std::vector<float>& d1) {
  n = cut(n, std::min(x.size(), y.size()), y2.size());
  if (n < 1) return;
  if (d1.size() < static_cast<std::size_t>(n)) d1.resize(static_cast<std::size_t>(n), 0.0f);
  if (n == 1) {
    d1[0] = 0.0f;
    return;
  }
  auto point = [&](int i) {
    const float s = i < n - 1 ? x[i + 1] - x[i] : x[n - 1] - x[n - 2];
    const float up = splint(x, y, y2, n, x[i] + s / 2.0f);
    const float down = splint(x, y, y2, n, x[i] - s / 2.0f);
    d1[i] = (up - down) / s;
  };
  point(0);
  int i = 1;
  if (n >= 11) i = derivative_blocks(x.data(), y.data(), y2.data(), n, d1.data());
  for (; i < n; ++i) point(i);
}

namespace {
// One pass of the binomial filter without the point itself; the divisor is
// the sum of the weights that fall inside the vector.  The two neighbours at
// distance 1 and at distance 2 are added before they are weighted, those at
// distance 3 are added one by one: 10 (c(i-1) + c(i+1)) + 5 (c(i-2) + c(i+2))
// + c(i-3) + c(i+3), left to right.
float smooth_edge(const float* c, int n, int i) {
  float sum = 0.0f, div = 0.0f;
  for (int k = 1; k <= 2; ++k) {
    const float weight = k == 1 ? 10.0f : 5.0f;
    const bool lo = i - k >= 0, hi = i + k < n;
    if (!lo && !hi) continue;
    const float pair = lo && hi ? c[i - k] + c[i + k] : (lo ? c[i - k] : c[i + k]);
    sum += weight * pair;
    div += (lo ? weight : 0.0f) + (hi ? weight : 0.0f);
  }
  if (i - 3 >= 0) {
    sum += c[i - 3];
    div += 1.0f;
  }
  if (i + 3 < n) {
    sum += c[i + 3];
    div += 1.0f;
  }
  return div > 0.0f ? sum / div : c[i];
}

__attribute__((target_clones("avx2", "default"))) void smooth_pass(const std::vector<float>& cv,
                                                                   std::vector<float>& wv) {
  const int n = static_cast<int>(cv.size());
  const float* __restrict c = cv.data();
  float* __restrict w = wv.data();
  const int lo = std::min(3, n), hi = std::max(lo, n - 3);
  for (int i = 0; i < lo; ++i) w[i] = smooth_edge(c, n, i);
  // Inside, all six weights fall in the vector: the same sums in the same
  // order, and the divisor 32 is a power of two, so the product is exact.
  // Eight points at a time (element-wise, so the same roundings).
  int i = lo;
  for (; i + 8 <= hi; i += 8) {
    v8 m1, p1, m2, p2, m3, p3;
    load8(m1, c + i - 1), load8(p1, c + i + 1), load8(m2, c + i - 2), load8(p2, c + i + 2);
    load8(m3, c + i - 3), load8(p3, c + i + 3);
    const v8 r = (((10.0f * (m1 + p1) + 5.0f * (m2 + p2)) + m3) + p3) * 0.03125f;
    std::memcpy(w + i, &r, sizeof r);
  }
  for (; i < hi; ++i)
    w[i] = (((10.0f * (c[i - 1] + c[i + 1]) + 5.0f * (c[i - 2] + c[i + 2])) + c[i - 3]) + c[i + 3]) * 0.03125f;
  for (int i = hi; i < n; ++i) w[i] = smooth_edge(c, n, i);
}

std::vector<float> smoothed(std::span<const float> v, int n, int niter) {
  std::vector<float> c(v.begin(), v.begin() + n), w(static_cast<std::size_t>(n));
  for (int it = 0; it < niter; ++it) {
    smooth_pass(c, w);
    c.swap(w);
  }
  return c;
}
}  // namespace

static void smoothing_impl(std::span<float> v, int n, int niter) {
  n = cut(n, v.size(), v.size());
  if (niter < 1 || n < 1) return;
  const std::vector<float> r = smoothed(v, n, niter);
  std::copy(r.begin(), r.end(), v.begin());
}

static void smoothing_into_impl(std::span<const float> v, int n, int niter, std::vector<float>& datY) {
  n = cut(n, v.size(), v.size());
  if (niter < 1 || n < 1) return;
  const std::vector<float> r = smoothed(v, n, niter);
  if (datY.size() < r.size()) datY.resize(r.size());
  std::copy(r.begin(), r.end(), datY.begin());
}

float Trace_R(const Matrix<float>& a) {
  float s = 0.0f;
  for (int i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
  return s;
}
int Trace_I(const Matrix<int>& a) {
  int s = 0;
  for (int i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
  return s;
}
std::complex<float> Trace_C(const Matrix<std::complex<float>>& a) {
  std::complex<float> s = 0.0f;
  for (int i = 0; i < std::min(a.rows(), a.cols()); ++i) s += a(i, i);
  return s;
}

// ---------------------------------------------------------------------------
// Counting sort of an index list and points on a line
// ---------------------------------------------------------------------------
static void in_sort_impl(std::span<const int> key, int n, std::span<const int> p, std::vector<int>& q) {
  n = cut(n, p.size(), p.size());
  if (n < 1 || key.empty()) {
    if (n >= 1) {
      if (q.size() < static_cast<std::size_t>(n)) q.resize(static_cast<std::size_t>(n));
      std::copy_n(p.begin(), n, q.begin());
    }
    return;
  }
  if (q.size() < static_cast<std::size_t>(n)) q.resize(static_cast<std::size_t>(n));
  const auto [mn, mx] = std::minmax_element(key.begin(), key.end());
  const long long kmin = *mn, kmax = *mx;
  const long long range = kmax - kmin + 1;
  auto valid = [&key](int j) { return j >= 1 && static_cast<std::size_t>(j) <= key.size(); };
  // Invalid entries go last, in their order.
  std::vector<int> bad;
  // Counters over the key range while it is small; a stable sort otherwise.
  const long long limit = std::max<long long>(1 << 16, 4LL * static_cast<long long>(n));
  if (range > limit) {
    std::vector<int> good;
    good.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) (valid(p[i]) ? good : bad).push_back(p[i]);
    std::stable_sort(good.begin(), good.end(), [&key](int a, int b) { return key[a - 1] < key[b - 1]; });
    std::copy(good.begin(), good.end(), q.begin());
    std::copy(bad.begin(), bad.end(), q.begin() + static_cast<std::ptrdiff_t>(good.size()));
    return;
  }
  std::vector<int> c(static_cast<std::size_t>(range), 0);
  int ngood = 0;
  for (int i = 0; i < n; ++i) {
    if (!valid(p[i])) continue;
    ++c[static_cast<std::size_t>(key[p[i] - 1] - kmin)];
    ++ngood;
  }
  int run = 0;
  for (int& k : c) {
    const int cnt = k;
    k = run;
    run += cnt;
  }
  for (int i = 0; i < n; ++i) {
    const int j = p[i];
    if (!valid(j)) {
      bad.push_back(j);
      continue;
    }
    int& slot = c[static_cast<std::size_t>(key[j - 1] - kmin)];
    q[static_cast<std::size_t>(slot)] = j;
    ++slot;
  }
  std::copy(bad.begin(), bad.end(), q.begin() + ngood);
}

static void points_impl(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n, Matrix<float>& xy) {
  if (xy.rows() < 2 || xy.cols() < n) xy.assign(std::max(2, xy.rows()), std::max(n, xy.cols()));
  xy.fill(0.0f);
  if (n < 2) return;
  const float x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1];
  const float dx = x2 - x1, dy = y2 - y1;
  const float l2 = dx * dx + dy * dy;
  if (std::sqrt(l2) <= 1.0e-4f) return;
  xy(0, 0) = x1;
  xy(1, 0) = y1;
  xy(0, n - 1) = x2;
  xy(1, n - 1) = y2;
  if (n == 2) return;
  if (std::fabs(dy) <= 1.0e-4f) {
    const float step = std::fabs(dx) / static_cast<float>(n - 1);
    for (int k = 1; k < n - 1; ++k) {
      xy(0, k) = x2 <= x1 ? xy(0, k - 1) - step : xy(0, k - 1) + step;
      xy(1, k) = y1;
    }
  } else if (std::fabs(dx) <= 1.0e-4f) {
    const float step = std::fabs(dy) / static_cast<float>(n - 1);
    for (int k = 1; k < n - 1; ++k) {
      xy(1, k) = y2 <= y1 ? xy(1, k - 1) - step : xy(1, k - 1) + step;
      xy(0, k) = x1;
    }
  } else {
    const float m = dy / dx, c = y1 - m * x1;
    const float a = m * m + 1.0f, b = 2.0f * ((c - y1) * m - x1);
    for (int k = 1; k < n - 1; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(n - 1);
      const float disc = b * b - 4.0f * a * (x1 * x1 + (y1 - c) * (y1 - c) - l2 * t * t);
      const float d = std::sqrt(std::max(disc, 0.0f));
      const float xp = (d - b) / (2.0f * a), xm = -(d + b) / (2.0f * a);
      const float x = (x1 <= xp && xp <= x2) ? xp : xm;
      xy(0, k) = x;
      xy(1, k) = m * x + c;
    }
  }
}

// Entry points: the module never throws.
void Spline(std::span<const float> x, std::span<const float> y, int n, float yp1, float ypn,
            std::vector<float>& y2) {
  detail::guarded("Spline", [&] { spline_impl(x, y, n, yp1, ypn, y2); });
}

void Second_Derivative(std::span<const float> x, std::span<const float> y, int n, std::vector<float>& y2) {
  detail::guarded("Second_Derivative", [&] { second_derivative_impl(x, y, n, y2); });
}

void First_Derivative(std::span<const float> x, std::span<const float> y, int n, std::span<const float> y2,
                      std::vector<float>& d1) {
  detail::guarded("First_Derivative", [&] { first_derivative_impl(x, y, n, y2, d1); });
}

void SmoothingVec(std::span<float> v, int n, int niter) {
  detail::guarded("SmoothingVec", [&] { smoothing_impl(v, n, niter); });
}

void SmoothingVec(std::span<const float> v, int n, int niter, std::vector<float>& datY) {
  detail::guarded("SmoothingVec", [&] { smoothing_into_impl(v, n, niter, datY); });
}

void In_Sort(std::span<const int> key, int n, std::span<const int> p, std::vector<int>& q) {
  detail::guarded("In_Sort", [&] { in_sort_impl(key, n, p, q); });
}

void Points_In_Line2D(const std::array<float, 2>& p1, const std::array<float, 2>& p2, int n, Matrix<float>& xy) {
  detail::guarded("Points_In_Line2D", [&] { points_impl(p1, p2, n, xy); });
}

}  // namespace TELK_Math_General
