// TELK_Math_General: singular-value decomposition (Golub-Reinsch).
#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"
#include "lib/maths/general/svd_steps.h"

namespace TELK_Math_General {

namespace {
// Computes sqrt(a*a + b*b) by factoring out the larger magnitude, so only a ratio of at most 1 is
// squared and large inputs do not overflow on the way. For (3, 4): q = 4, the ratio is 0.75, and 4
// * sqrt(1.5625) = 5.
template <class T>
T pythag(T a, T b) {
  const T p = std::fabs(a), q = std::fabs(b);
  if (p > q) return p * std::sqrt(T(1) + (q / p) * (q / p));
  // Reached only when p is not above q, so for ordinary numbers both are below the smallest normal
  // value here. Returning 0 avoids 0/0 in the next line.
  if (q < std::numeric_limits<T>::min()) return T(0);
  return q * std::sqrt(T(1) + (p / q) * (p / q));
}

// Magnitude of x with the sign of y. A zero y counts as positive, so a Householder step whose
// leading element is 0 still gets a nonzero g.
template <class T>
T sign(T x, T y) {
  return y >= T(0) ? std::fabs(x) : -std::fabs(x);
}

template <class T>
Matrix<T> outerprod(std::span<const T> a, std::span<const T> b) {
  Matrix<T> c(static_cast<int>(a.size()), static_cast<int>(b.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) c(static_cast<int>(i), static_cast<int>(j)) = a[i] * b[j];
  return c;
}

// The steps below work on 1-based views of the Fortran original: a(i,j),
// v(i,j), w(i) and the work vectors e, d, u with index 0 unused.

// Householder reduction of a to bidiagonal form: the diagonal goes to w, the
// superdiagonal to e (e(1) = 0). Returns the last g, which starts the
// right-hand accumulation.
template <class T>
static inline T householder_bidiagonal(Matrix<T>& am, std::vector<T>& wv, std::vector<T>& ev,
                                       std::vector<T>& dv, std::vector<T>& uv) {
  const int m = am.rows(), n = am.cols();
  // Smallest normal value of T. A column or row whose magnitudes sum to no more than this gets no
  // reflection, and its w or e entry becomes 0.
  const T t = std::numeric_limits<T>::min();
  auto a = [&am](int i, int j) -> T& { return am(i - 1, j - 1); };
  auto w = [&wv](int i) -> T& { return wv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&ev](int i) -> T& { return ev[static_cast<std::size_t>(i)]; };
  auto d = [&dv](int i) -> T& { return dv[static_cast<std::size_t>(i)]; };
  auto u = [&uv](int i) -> T& { return uv[static_cast<std::size_t>(i)]; };
  T g = 0, scale = 0, s, f, h;
  for (int i = 1; i <= n; ++i) {
    const int l = i + 1;
    // scale and g still hold the result of the previous pass's row step, so the superdiagonal is
    // stored one pass late. On the first pass both are 0, which gives e(1) = 0.
    e(i) = scale * g;
    g = 0;
    scale = 0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale += std::fabs(a(k, i));
      if (scale > t) {
        for (int k = i; k <= m; ++k) a(k, i) /= scale;
        s = 0;
        for (int k = i; k <= m; ++k) s += a(k, i) * a(k, i);
        f = a(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes without cancellation and h is
        // negative. For the column (3, 4): scale = 7, f = 3/7, s = 25/49, g = -5/7, h = -40/49,
        // and w becomes 7 * -5/7 = -5.
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          T sum = 0;
          for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
          // h is negative, so adding a(k,i) * d(j) below subtracts the projection on the
          // Householder vector. Holding the factors in d lets the update run row by row.
          d(j) = sum / h;
        }
        for (int k = i; k <= m; ++k)
          for (int j = l; j <= n; ++j) a(k, j) += a(k, i) * d(j);
        // Undo the scaling. The vector stays in column i, where accumulate_left reads it together
        // with the unscaled w(i).
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = 0;
    scale = 0;
    // The last column has nothing to its right. With m < n, row m is still reduced, which puts a
    // value in e(m+1).
    if (i <= m && i != n) {
      for (int j = l; j <= n; ++j) scale += std::fabs(a(i, j));
      if (scale > t) {
        for (int j = l; j <= n; ++j) a(i, j) /= scale;
        s = 0;
        for (int j = l; j <= n; ++j) s += a(i, j) * a(i, j);
        f = a(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        a(i, l) = f - g;
        // e(l..n) serves as scratch for the row vector over h. This loses nothing, since each e(j)
        // gets its final value only at the start of pass j.
        for (int j = l; j <= n; ++j) e(j) = a(i, j) / h;
        for (int k = l; k <= m; ++k) {
          T sum = 0;
          for (int j = l; j <= n; ++j) sum += a(k, j) * a(i, j);
          u(k) = sum;
        }
        for (int k = l; k <= m; ++k)
          for (int j = l; j <= n; ++j) a(k, j) += u(k) * e(j);
        for (int j = l; j <= n; ++j) a(i, j) *= scale;
      }
    }
  }
  return g;
}

// Accumulates the right-hand transformations into v.
template <class T>
static inline void accumulate_right(const Matrix<T>& am, Matrix<T>& vm, const std::vector<T>& ev,
                                    std::vector<T>& dv, T g) {
  const int n = am.cols();
  const T t = std::numeric_limits<T>::min();
  auto a = [&am](int i, int j) -> T { return am(i - 1, j - 1); };
  auto v = [&vm](int i, int j) -> T& { return vm(i - 1, j - 1); };
  auto e = [&ev](int i) -> T { return ev[static_cast<std::size_t>(i)]; };
  auto d = [&dv](int i) -> T& { return dv[static_cast<std::size_t>(i)]; };
  // Runs backwards so that v(l..n, l..n) already holds the product of the later reflections when
  // reflection i is applied to it.
  for (int i = n; i >= 1; --i) {
    const int l = i + 1;
    if (i < n) {
      if (std::fabs(g) > t) {
        // g is e(l) here, and a(i,l) * g equals h times the squared scale of the reduction.
        // Dividing twice avoids forming that product, which could underflow. Column i of v holds
        // the scaled vector only until it is zeroed below.
        for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; ++j) {
          T sum = 0;
          for (int k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
          d(j) = sum;
        }
        for (int k = l; k <= n; ++k)
          for (int j = l; j <= n; ++j) v(k, j) += v(k, i) * d(j);
      }
      for (int j = l; j <= n; ++j) {
        v(i, j) = 0;
        v(j, i) = 0;
      }
    }
    v(i, i) = 1;
    // Hand e(i) to the next pass, where it is the superdiagonal element that belongs to row i-1.
    g = e(i);
  }
}

// Accumulates the left-hand transformations into a, which becomes U.
template <class T>
static inline void accumulate_left(Matrix<T>& am, const std::vector<T>& wv, std::vector<T>& dv) {
  const int m = am.rows(), n = am.cols();
  const T t = std::numeric_limits<T>::min();
  auto a = [&am](int i, int j) -> T& { return am(i - 1, j - 1); };
  auto w = [&wv](int i) -> T { return wv[static_cast<std::size_t>(i - 1)]; };
  auto d = [&dv](int i) -> T& { return dv[static_cast<std::size_t>(i)]; };
  // Only min(m, n) column reflections exist. With m < n, the columns past m end up zero because
  // each row is cleared to the right of its diagonal.
  for (int i = std::min(m, n); i >= 1; --i) {
    const int l = i + 1;
    T g = w(i);
    for (int j = l; j <= n; ++j) a(i, j) = 0;
    if (std::fabs(g) > t) {
      g = T(1) / g;
      for (int j = l; j <= n; ++j) {
        T sum = 0;
        for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
        // The sum may start at l because a(i,j) was just set to 0. Dividing by a(i,i) and
        // multiplying by the inverted w(i) stands for the division by h.
        d(j) = (sum / a(i, i)) * g;
      }
      for (int k = i; k <= m; ++k)
        for (int j = l; j <= n; ++j) a(k, j) += a(k, i) * d(j);
      for (int k = i; k <= m; ++k) a(k, i) *= g;
    } else {
      for (int k = i; k <= m; ++k) a(k, i) = 0;
    }
    // Adds the identity part of the reflection. For the 1x1 matrix (5) the stored vector is 10 and
    // w is -5, so 10 * -0.2 + 1 = -1. After a skipped reflection the column becomes a unit vector.
    a(i, i) += 1;
  }
}

// Plane rotation of columns cj and ci (1-based) of the first rows rows.
template <class T>
static inline void rotate_columns(Matrix<T>& mat, int rows, int cj, int ci, T c, T s) {
  for (int r = 0; r < rows; ++r) {
    const T p = mat(r, cj - 1), q = mat(r, ci - 1);
    mat(r, cj - 1) = p * c + q * s;
    mat(r, ci - 1) = -p * s + q * c;
  }
}

// |x| is negligible beside anorm in working precision.
template <class T>
static inline bool negligible_beside(T x, T anorm) {
  // volatile forces the sum to be rounded to T; extra register precision could otherwise keep a
  // tiny x visible. A NaN x never compares equal, so it never counts as negligible.
  volatile T sum = std::fabs(x) + anorm;
  return sum == anorm;
}

// Looks for the split point l of the block ending at k; where w(l-1) is
// negligible, cancels e(l..k) by rotations applied to a.
template <class T>
static inline int split_and_cancel(Matrix<T>& am, std::vector<T>& wv, std::vector<T>& ev, int k, T anorm) {
  const int m = am.rows();
  auto w = [&wv](int i) -> T& { return wv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&ev](int i) -> T& { return ev[static_cast<std::size_t>(i)]; };
  int l;
  for (l = k; l >= 1; --l) {
    // Testing l == 1 first also keeps w(l - 1) below from reading before the start of wv.
    if (l == 1 || negligible_beside(e(l), anorm)) break;  // e(1) is always 0
    if (negligible_beside(w(l - 1), anorm)) {
      // c = 0 and s = 1 move all of e(l) into f and zero it. Each rotation folds f into w(i) and
      // passes the remainder on to e(i+1), until it is negligible or the block ends.
      T c = 0, s = 1;
      for (int i = l; i <= k; ++i) {
        const T f = s * e(i);
        e(i) = c * e(i);
        if (negligible_beside(f, anorm)) break;
        const T g = w(i);
        T h = pythag(f, g);
        w(i) = h;
        h = T(1) / h;
        c = g * h;
        s = -f * h;
        rotate_columns(am, m, l - 1, i, c, s);
      }
      break;
    }
  }
  return l;
}

// One shifted QR sweep over the block l..k of the bidiagonal form.
template <class T>
static inline void qr_sweep(Matrix<T>& am, std::vector<T>& wv, Matrix<T>& vm, std::vector<T>& ev, int l,
                            int k) {
  const int m = am.rows(), n = am.cols();
  const T t = std::numeric_limits<T>::min();
  auto w = [&wv](int i) -> T& { return wv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&ev](int i) -> T& { return ev[static_cast<std::size_t>(i)]; };
  // Called only with l < k, so the split search found neither e(k) nor w(k-1) negligible and the
  // division by h * y below has a nonzero divisor.
  T z = w(k);
  T x = w(l);
  T y = w(k - 1);
  T g = e(k - 1);
  T h = e(k);
  T f = ((y - z) * (y + z) + (g - h) * (g + h)) / (T(2) * h * y);
  g = pythag(f, T(1));
  // Shift taken from the trailing 2x2 part of the block. Giving the root the sign of f avoids
  // cancellation in f + sign(g, f).
  f = ((x - z) * (x + z) + h * ((y / (f + sign(g, f))) - h)) / x;
  T c = 1, s = 1;
  for (int j = l; j <= k - 1; ++j) {
    const int i = j + 1;
    g = e(i);
    y = w(i);
    h = s * g;
    g = c * g;
    z = pythag(f, h);
    e(j) = z;
    c = f / z;
    s = h / z;
    f = x * c + g * s;
    g = -x * s + g * c;
    h = y * s;
    y = y * c;
    // The first rotation of each pass acts from the right and goes into v; the second acts from
    // the left and goes into a.
    rotate_columns(vm, n, j, i, c, s);
    z = pythag(f, h);
    w(j) = z;
    // With z at zero any rotation will do, so c and s keep their values from the right-hand
    // rotation instead of dividing by 0.
    if (std::fabs(z) > t) {
      z = T(1) / z;
      c = f * z;
      s = h * z;
    }
    f = c * g + s * y;
    x = -s * g + c * y;
    rotate_columns(am, m, j, i, c, s);
  }
  // Discards the z that the first pass stored in e(l), because the block is decoupled from what
  // lies above it.
  e(l) = 0;
  e(k) = f;
  w(k) = x;
}

// Diagonalises the bidiagonal form (w, e), updating a (U) and v; singular
// values come out non-negative. False when a block does not converge.
template <class T>
static inline bool diagonalise_bidiagonal(Matrix<T>& am, std::vector<T>& wv, Matrix<T>& vm,
                                          std::vector<T>& ev) {
  const int n = am.cols();
  // Largest |w(i)| + |e(i)|, taken once before the sweeps, so that every negligibility test uses
  // the same yardstick.
  T anorm = 0;
  for (int i = 1; i <= n; ++i)
    anorm = std::max(anorm, std::fabs(wv[static_cast<std::size_t>(i - 1)]) + std::fabs(ev[static_cast<std::size_t>(i)]));
  // Values settle from the bottom up, and each is left in the slot where it converged; nothing
  // sorts them.
  for (int k = n; k >= 1; --k) {
    for (int its = 1; its <= 500; ++its) {
      const int l = split_and_cancel(am, wv, ev, k, anorm);
      const T z = wv[static_cast<std::size_t>(k - 1)];
      if (l == k) {
        if (z < 0) {
          wv[static_cast<std::size_t>(k - 1)] = -z;
          // Flipping the column of v together with w(k) leaves the product U * W * V^T unchanged,
          // so U needs no change.
          for (int r = 0; r < n; ++r) vm(r, k - 1) = -vm(r, k - 1);
        }
        break;
      }
      // The last pass only tests for convergence, so at most 499 sweeps are made per value.
      if (its == 500) return false;
      qr_sweep(am, wv, vm, ev, l, k);
    }
  }
  return true;
}

// Replaces am by U and fills wv and vm, which the caller must size beforehand to n and n x n. The
// order is fixed: both accumulations read the Householder vectors kept in am, and accumulate_left
// overwrites them, so it runs second.
template <class T>
void svdcmp(Matrix<T>& am, std::vector<T>& wv, Matrix<T>& vm, const char* name) {
  Init_Err_MathGen();
  const int m = am.rows(), n = am.cols();
  if (static_cast<int>(wv.size()) != n || vm.rows() != n || vm.cols() != n) {
    detail::set_error(std::string(" => Physical dimensions of arguments in ") + name + " are not compatible ");
    return;
  }
  // No columns means nothing to compute. Zero rows need no such exit: the loops then give zero
  // singular values and an identity v.
  if (n == 0) return;
  std::vector<T> ev(static_cast<std::size_t>(n) + 1), dv(static_cast<std::size_t>(n) + 1),
      uv(static_cast<std::size_t>(m) + 1);
  const T g = householder_bidiagonal(am, wv, ev, dv, uv);
  accumulate_right(am, vm, ev, dv, g);
  accumulate_left(am, wv, dv);
  // On failure am, wv and vm keep the partly iterated state, so the error flag must be checked
  // before they are used.
  if (!diagonalise_bidiagonal(am, wv, vm, ev))
    detail::set_error(std::string(" => ") + name + ": convergence not reached ! ");
}
}  // namespace

namespace detail {
// Sizes w and e itself, unlike svdcmp, and drops the scratch vectors. The result is the final g of
// the reduction.
double svd_bidiagonalise_dp(Matrix<double>& a, std::vector<double>& w, std::vector<double>& e) {
  const std::size_t n = static_cast<std::size_t>(a.cols());
  w.assign(n, 0.0);
  e.assign(n + 1, 0.0);
  std::vector<double> d(n + 1), u(static_cast<std::size_t>(a.rows()) + 1);
  return householder_bidiagonal(a, w, e, d, u);
}
// Rotates whatever u and v hold on entry, so they must already contain the accumulated
// transformations if the full decomposition is wanted.
bool svd_diagonalise_dp(Matrix<double>& u, std::vector<double>& w, Matrix<double>& v, std::vector<double>& e) {
  return diagonalise_bidiagonal(u, w, v, e);
}
}  // namespace detail

double Pythag_dp(double a, double b) { return pythag(a, b); }
float Pythag_sp(float a, float b) { return pythag(a, b); }
Matrix<double> Outerprod_dp(std::span<const double> a, std::span<const double> b) {
  Matrix<double> c;
  detail::guarded("Outerprod_dp", [&] { c = outerprod(a, b); });
  return c;
}
Matrix<float> Outerprod_sp(std::span<const float> a, std::span<const float> b) {
  Matrix<float> c;
  detail::guarded("Outerprod_sp", [&] { c = outerprod(a, b); });
  return c;
}
void SVDcmp_dp(Matrix<double>& a, std::vector<double>& w, Matrix<double>& v) {
  detail::guarded("SVDcmp_dp", [&] { svdcmp(a, w, v, "SVDcmp_dp"); });
}
void SVDcmp_sp(Matrix<float>& a, std::vector<float>& w, Matrix<float>& v) {
  detail::guarded("SVDcmp_sp", [&] { svdcmp(a, w, v, "SVDcmp_sp"); });
}

}  // namespace TELK_Math_General
