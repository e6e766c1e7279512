// TELK_Math_General: LU decomposition, inversion and determinants.
#include <algorithm>
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

namespace {
// Factors a square matrix in place with lu_decomp and builds the solving, inverting and
// determinant routines on the result. The factors share one matrix, multipliers below the diagonal
// and the upper factor on and above it, and they are usable only together with the pivot list and
// the sign d from the same call. Inversion and determinants factor a copy, so their input
// survives. matinv stands apart: it inverts in place by Gauss-Jordan elimination with full
// pivoting and uses none of the other helpers.
constexpr float vtiny = 1.0e-7f;

// Crout decomposition with implicit pivoting of the n x n matrix a;
// indx (0-based storage of 1-based row numbers) when given.
void lu_decomp(Matrix<float>& a, int n, float& d, bool& singular, std::vector<int>* indx) {
  singular = false;
  d = 1.0f;
  if (indx) {
    indx->assign(static_cast<std::size_t>(std::max(n, 0)), 0);
    // Starting from "no exchanges" leaves a valid pivot list even when the function returns early.
    for (int i = 0; i < n; ++i) (*indx)[i] = i + 1;
  }
  if (n < 1) return;
  if (a.cols() < n || a.rows() < n) {
    singular = true;
    return;
  }
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    float big = 0.0f;
    for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(a(i, j)));
    // The limit is absolute, so a matrix with a row of entries no larger than 1e-7 counts as
    // singular whatever its conditioning. a is still unmodified at this return.
    if (big <= vtiny) {
      singular = true;
      return;
    }
    v[i] = big;
  }
  for (int i = 0; i < n; ++i) v[i] = 1.0f / v[i];
  for (int j = 0; j < n; ++j) {
    int imax = j;
    float best = -1.0f;
    for (int i = j; i < n; ++i) {
      // Candidates are weighed against the largest entry of their row. For rows (1, 1000) and (1,
      // 1) the weights are 0.001 and 1, so the second row becomes the pivot. Ties keep the upper
      // row.
      const float t = v[i] * std::fabs(a(i, j));
      if (t > best) {
        best = t;
        imax = i;
      }
    }
    if (imax != j) {
      // Whole rows are exchanged, including the multipliers already stored on the left, so the
      // finished factors match the fully permuted matrix.
      for (int k = 0; k < n; ++k) std::swap(a(imax, k), a(j, k));
      d = -d;
      // Row j's scale is not needed again, so one copy is enough.
      v[imax] = v[j];
    }
    // Records the exchange made at step j, not a final permutation: swapping the rows of a 2 x 2
    // matrix gives {2, 2}. lu_backsub replays these steps in order.
    if (indx) (*indx)[j] = imax + 1;
    if (std::fabs(a(j, j)) <= vtiny) {
      // The substitute pivot keeps the divisions finite so the factorization can finish; singular
      // tells the caller about it.
      a(j, j) = vtiny;
      singular = true;
    }
    const float piv = a(j, j);
    for (int i = j + 1; i < n; ++i) {
      a(i, j) /= piv;
      const float f = a(i, j);
      for (int k = j + 1; k < n; ++k) a(i, k) -= f * a(j, k);
    }
  }
}

// Solves in place: b enters as the right-hand side and leaves as the solution. a and indx must
// come from the same lu_decomp call, one that did not report singular, so that the diagonal
// divisors are nonzero.
void lu_backsub(const Matrix<float>& a, int n, std::span<const int> indx, std::span<float> b) {
  n = std::min({n, static_cast<int>(indx.size()), static_cast<int>(b.size())});
  int ii = 0;  // 1-based; 0 while the leading elements are zero
  for (int i = 1; i <= n; ++i) {
    const int l = indx[i - 1];
    if (l < 1 || l > n) return;  // not a pivot list of this order
    float s = b[l - 1];
    b[l - 1] = b[i - 1];
    if (ii != 0) {
      // Starting at ii skips products with leading zeros, which pays off for the unit columns used
      // by invert. There is no division because the lower factor has an implied unit diagonal.
      for (int j = ii; j <= i - 1; ++j) s -= a(i - 1, j - 1) * b[j - 1];
    } else if (s != 0.0f) {
      ii = i;
    }
    b[i - 1] = s;
  }
  for (int i = n; i >= 1; --i) {
    float s = b[i - 1];
    for (int j = i + 1; j <= n; ++j) s -= a(i - 1, j - 1) * b[j - 1];
    b[i - 1] = s / a(i - 1, i - 1);
  }
}

// d * prod(sign(u_ii)) * exp(sum(log|u_ii|)), in single precision.
float log_determinant(const Matrix<float>& a, int n, float d) {
  float sign = d, logsum = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (a(i, i) < 0.0f) sign = -sign;
    // Summing logarithms avoids overflow in partial products: 1e20 * 1e20 * 1e-30 is 1e10, but the
    // first product alone exceeds float range.
    logsum += std::log(std::fabs(a(i, i)));
  }
  return sign * std::exp(logsum);
}

Matrix<float> leading_block(const Matrix<float>& a, int n) {
  Matrix<float> w(n, n);
  // Only the part a really has is copied; any remaining elements stay as the Matrix constructor
  // left them.
  const int r = std::min(n, a.rows()), c = std::min(n, a.cols());
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) w(i, j) = a(i, j);
  return w;
}

void invert(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::vector<int>* perm) {
  const int n = a.rows();
  if (a.cols() < n) {
    singular = true;
    if (perm) perm->clear();
    return;
  }
  // All further work uses this copy, so b may be the same object as a.
  Matrix<float> w = leading_block(a, n);
  std::vector<int> indx;
  float d;
  lu_decomp(w, n, d, singular, &indx);
  if (perm) *perm = indx;
  if (singular) {
    // On a singular result b holds the partly or fully factored work matrix, not an inverse, so
    // callers must test singular first.
    b = w;
    return;
  }
  const float det = log_determinant(w, n, d);
  // This limit depends on scale as well as on rank: thirteen diagonal entries of 1e-3 pass the
  // pivot test, yet their determinant of 1e-39 is reported as singular.
  if (std::fabs(det) <= 1.0e-36f) {
    singular = true;
    b = w;
    return;
  }
  b.assign(n, n, 0.0f);
  std::vector<float> col(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    std::fill(col.begin(), col.end(), 0.0f);
    col[j] = 1.0f;
    // Each solve against a unit column produces the matching column of the inverse.
    lu_backsub(w, n, indx, col);
    for (int i = 0; i < n; ++i) b(i, j) = col[i];
  }
}
}  // namespace

void Lu_Decomp(Matrix<float>& a, float& d, bool& singular) { lu_decomp(a, a.rows(), d, singular, nullptr); }
void Lu_Decomp(Matrix<float>& a, float& d, bool& singular, std::vector<int>& indx) {
  // Set before the guarded body so that an exception while allocating leaves the result marked
  // unusable.
  singular = true;
  detail::guarded("Lu_Decomp", [&] { lu_decomp(a, a.rows(), d, singular, &indx); });
}
void Lu_Backsub(const Matrix<float>& a, std::span<const int> indx, std::span<float> b) {
  lu_backsub(a, std::min(a.rows(), a.cols()), indx, b);
}
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular) {
  singular = true;
  detail::guarded("Invert_Matrix", [&] { invert(a, b, singular, nullptr); });
}
void Invert_Matrix(const Matrix<float>& a, Matrix<float>& b, bool& singular, std::vector<int>& perm) {
  singular = true;
  detail::guarded("Invert_Matrix", [&] { invert(a, b, singular, &perm); });
}

namespace {
void matinv(Matrix<float>& am, int n) {
  n = std::min({n, am.rows(), am.cols()});
  if (n < 1) return;
  auto a = [&am](int i, int j) -> float& { return am(i - 1, j - 1); };
  std::vector<int> p(static_cast<std::size_t>(n + 1)), q(static_cast<std::size_t>(n + 1));
  for (int k = 1; k <= n; ++k) {
    float amax = 0.0f;
    p[k] = k;
    q[k] = k;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(amax) - std::fabs(a(i, j)) <= 0.0f) {
          amax = a(i, j);
          p[k] = i;
          q[k] = j;
        }
    if (p[k] > k)
      for (int j = 1; j <= n; ++j) {
        const float t = a(k, j);
        a(k, j) = a(p[k], j);
        // One side of each exchange is negated, and the closing loop reverses both the exchange
        // and the sign.
        a(p[k], j) = -t;
      }
    if (q[k] > k)
      for (int i = 1; i <= n; ++i) {
        const float t = a(i, k);
        a(i, k) = a(i, q[k]);
        a(i, q[k]) = -t;
      }
    // The order of these updates matters: column k is scaled first, the remaining elements then
    // need row k still undivided, and only afterwards are row k and the pivot itself replaced.
    for (int i = 1; i <= n; ++i)
      if (i != k) a(i, k) = -a(i, k) / amax;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        if (i != k && j != k) a(i, j) += a(i, k) * a(k, j);
    for (int j = 1; j <= n; ++j)
      if (j != k) a(k, j) /= amax;
    a(k, k) = 1.0f / amax;
  }
  // Exchanges are undone last to first, with row exchanges undone on columns and column exchanges
  // on rows. For [[0, 2], [1, 0]] the elimination leaves diag(0.5, -1), and undoing the column
  // exchange gives the inverse [[0, 1], [0.5, 0]].
  for (int k = n; k >= 1; --k) {
    if (p[k] > k)
      for (int i = 1; i <= n; ++i) {
        const float t = a(i, k);
        a(i, k) = -a(i, p[k]);
        a(i, p[k]) = t;
      }
    if (q[k] > k)
      for (int j = 1; j <= n; ++j) {
        const float t = a(k, j);
        a(k, j) = -a(q[k], j);
        a(q[k], j) = t;
      }
  }
}

}  // namespace

void Matinv(Matrix<float>& a, int n) {
  detail::guarded("Matinv", [&] { matinv(a, n); });
}

namespace {
void determinant_r(const Matrix<float>& a, int n, float& determ) {
  determ = 0.0f;
  if (n < 1) {
    determ = 1.0f;  // empty product
    return;
  }
  Matrix<float> w = leading_block(a, n);
  float d;
  bool singular;
  lu_decomp(w, n, d, singular, nullptr);
  // A singular matrix keeps the 0 stored at the start.
  if (!singular) determ = log_determinant(w, n, d);
}

void determinant_c(const Matrix<std::complex<float>>& a, int n, float& determ) {
  determ = 0.0f;
  if (n < 1) {
    determ = 1.0f;
    return;
  }
  const int n2 = 2 * n;
  Matrix<float> m(n2, n2);
  const int r = std::min(n, a.rows()), c = std::min(n, a.cols());
  // Uses the real form [[Re, -Im], [Im, Re]], whose determinant is the squared magnitude of the
  // complex one. For the 1 x 1 matrix 3 + 4i it is 3*3 + 4*4 = 25.
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) {
      m(i, j) = a(i, j).real();
      m(n + i, j) = a(i, j).imag();
      m(i, n + j) = -a(i, j).imag();
      m(n + i, n + j) = a(i, j).real();
    }
  float d;
  bool singular;
  lu_decomp(m, n2, d, singular, nullptr);
  if (!singular) determ = log_determinant(m, n2, d);
}
}  // namespace

void Determinant_R(const Matrix<float>& a, int n, float& determ) {
  // Gives determ a defined value even if the guarded body fails before reaching its own
  // assignment.
  determ = 0.0f;
  detail::guarded("Determinant_R", [&] { determinant_r(a, n, determ); });
}
void Determinant_C(const Matrix<std::complex<float>>& a, int n, float& determ) {
  determ = 0.0f;
  detail::guarded("Determinant_C", [&] { determinant_c(a, n, determ); });
}

}  // namespace TELK_Math_General
