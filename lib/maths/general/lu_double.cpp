/*
 * Solves dense linear systems in two independent steps, factoring a matrix in place and then
 * solving with the factors and the pivot list, once for real and once for complex elements. LUDCMP
 * feeds LU_SOLVE and CMPLX_LU_FACTOR feeds CMPLX_LU_SOLVE; the pairs cannot be mixed, since their
 * triangular factors are stored differently. The complex pair does its column work through the
 * small vector routines, and pivots are sized by |Re| + |Im|.
 */
#include "lib/maths/general/lu_double.h"

#include <cmath>
#include <ostream>
#include <utility>

namespace TELK_Math_General {

namespace {
double cabs1(zdouble z) { return std::fabs(z.real()) + std::fabs(z.imag()); }
// Division through the reciprocal of |d|^2.
zdouble cdiv(zdouble n, zdouble d) {
  // One reciprocal serves both parts, so d must be nonzero. For 1 / (3 + 4i), r is 1/25 and the
  // result is 0.12 - 0.16i.
  const double r = 1.0 / (d.real() * d.real() + d.imag() * d.imag());
  return {(n.real() * d.real() + n.imag() * d.imag()) * r, (n.imag() * d.real() - n.real() * d.imag()) * r};
}
}  // namespace

bool LUDCMP(double* a, int* indx, int n, int lda, double& det, std::span<double> scale, std::ostream& out,
            int* zero_pivots) {
  if (zero_pivots) *zero_pivots = 0;
  det = 1.0;
  if (n > MAX_LU || static_cast<int>(scale.size()) < n) {
    out << " Matrix too large for LUDCMP\n";
    return false;
  }
  if (n < 1) return true;
  auto A = [&](int i, int j) -> double& { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  for (int i = 1; i <= n; ++i) {
    double big = 0.0;
    for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(A(i, j)));
    if (big != 0.0) scale[i - 1] = 1.0 / big;
  }
  // For rows (1, 2) and (3, 4) the scales are 1/2 and 1/4, so column 1 compares 0.5 with 0.75 and
  // row 2 moves up. The multiplier is 1/3, the second pivot 2 - 4/3 = 2/3, and det = -(3 * 2/3) =
  // -2.
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double s = A(i, j);
      for (int k = 1; k < i; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
    }
    double big = 0.0;
    int r = j;
    for (int i = j; i <= n; ++i) {
      double s = A(i, j);
      for (int k = 1; k < j; ++k) s -= A(i, k) * A(k, j);
      A(i, j) = s;
      const double v = scale[i - 1] * std::fabs(s);
      if (v >= big) {
        big = v;
        r = i;
      }
    }
    if (r != j) {
      // Whole rows move, multipliers included, so the stored lower factor already has its final
      // row order.
      for (int k = 1; k <= n; ++k) std::swap(A(r, k), A(j, k));
      det = -det;
      // Row j is finished and its scale is not read again, so only the displaced row's scale has
      // to be carried along.
      scale[r - 1] = scale[j - 1];
    }
    indx[j - 1] = r;
    if (A(j, j) == 0.0) {
      A(j, j) = 1e-20;
      if (zero_pivots) ++*zero_pivots;
    }
    if (j < n) {
      const double d = 1.0 / A(j, j);
      for (int i = j + 1; i <= n; ++i) A(i, j) *= d;
    }
    det *= A(j, j);
  }
  return true;
}

void LU_SOLVE(const double* a, const int* indx, double* b, int n, int lda) {
  if (n < 1) return;
  auto A = [&](int i, int j) { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  // m is the first row with a nonzero value, 0 until one is found; earlier terms would add nothing
  // to the sums.
  int m = 0;
  for (int i = 1; i <= n; ++i) {
    const int p = indx[i - 1];
    double s = b[p - 1];
    b[p - 1] = b[i - 1];
    if (m != 0) {
      for (int k = m; k < i; ++k) s -= A(i, k) * b[k - 1];
    } else if (!(s == 0.0)) {
      m = i;
    }
    b[i - 1] = s;
  }
  for (int i = n; i >= 1; --i) {
    double s = b[i - 1];
    for (int k = i + 1; k <= n; ++k) s -= A(i, k) * b[k - 1];
    b[i - 1] = s / A(i, i);
  }
}

void CMPLX_AXPY(int n, zdouble za, const zdouble* zx, int incx, zdouble* zy, int incy) {
  if (n <= 0 || cabs1(za) == 0.0) return;
  for (int i = 0; i < n; ++i) zy[i * incy] += za * zx[i * incx];
}

zdouble CMPLX_DOTC(int n, const zdouble* zx, int incx, const zdouble* zy, int incy) {
  zdouble s{};
  for (int i = 0; i < n; ++i) s += std::conj(zx[i * incx]) * zy[i * incy];
  return s;
}

void CMPLX_SCAL(int n, zdouble za, zdouble* zx, int incx) {
  for (int i = 0; i < n; ++i) zx[i * incx] = za * zx[i * incx];
}

int CMPLX_IAMAX(int n, const zdouble* zx, int incx) {
  if (n < 1) return 0;
  int best = 1;
  double m = cabs1(zx[0]);
  // The strict comparison keeps the first of equal magnitudes, unlike the pivot search of LUDCMP.
  for (int i = 2; i <= n; ++i) {
    const double v = cabs1(zx[(i - 1) * incx]);
    if (v > m) {
      m = v;
      best = i;
    }
  }
  return best;
}

void CMPLX_LU_FACTOR(zdouble* a, int lda, int n, int* ipvt, int& info) {
  auto A = [&](int i, int j) -> zdouble& { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  info = 0;
  for (int k = 1; k <= n - 1; ++k) {
    // The search returns a position within the column from row k down; position 2 at k = 3 means
    // row 4.
    const int l = CMPLX_IAMAX(n - k + 1, &A(k, k), 1) + k - 1;
    ipvt[k - 1] = l;
    if (cabs1(A(l, k)) == 0.0) {
      info = k;
      // The column is already zero from row k down, so there is nothing to eliminate. The zero
      // stays on the diagonal, where CMPLX_LU_SOLVE would divide by it, so check info first.
      continue;
    }
    if (l != k) std::swap(A(l, k), A(k, k));
    // Multipliers are stored negated, which lets elimination and forward substitution add through
    // CMPLX_AXPY.
    const zdouble t = -cdiv(zdouble(1.0, 0.0), A(k, k));
    CMPLX_SCAL(n - k, t, &A(k + 1, k), 1);
    for (int j = k + 1; j <= n; ++j) {
      // Only columns right of k are exchanged. Earlier multipliers keep their old rows, so the
      // solver must interleave exchanges with elimination.
      zdouble tj = A(l, j);
      if (l != k) {
        A(l, j) = A(k, j);
        A(k, j) = tj;
      }
      CMPLX_AXPY(n - k, tj, &A(k + 1, k), 1, &A(k + 1, j), 1);
    }
  }
  if (n >= 1) {
    ipvt[n - 1] = n;
    if (cabs1(A(n, n)) == 0.0) info = n;
  }
}

void CMPLX_LU_SOLVE(const zdouble* a, int lda, int n, const int* ipvt, zdouble* b, int job) {
  auto A = [&](int i, int j) { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  auto P = [&](int i, int j) { return &a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  if (job == 0) {
    for (int k = 1; k <= n - 1; ++k) {
      const int l = ipvt[k - 1];
      zdouble t = b[l - 1];
      if (l != k) {
        b[l - 1] = b[k - 1];
        b[k - 1] = t;
      }
      CMPLX_AXPY(n - k, t, P(k + 1, k), 1, &b[k], 1);
    }
    for (int k = n; k >= 1; --k) {
      b[k - 1] = cdiv(b[k - 1], A(k, k));
      CMPLX_AXPY(k - 1, -b[k - 1], P(1, k), 1, &b[0], 1);
    }
    return;
  }
  // The conjugate-transposed system reverses the factors: the upper one is solved first, going
  // down, then the multipliers are applied going up.
  for (int k = 1; k <= n; ++k) {
    const zdouble t = CMPLX_DOTC(k - 1, P(1, k), 1, &b[0], 1);
    b[k - 1] = cdiv(b[k - 1] - t, std::conj(A(k, k)));
  }
  for (int k = n - 1; k >= 1; --k) {
    b[k - 1] += CMPLX_DOTC(n - k, P(k + 1, k), 1, &b[k], 1);
    const int l = ipvt[k - 1];
    // The exchange follows the sum here, undoing the factorization steps in reverse order.
    if (l != k) std::swap(b[l - 1], b[k - 1]);
  }
}

}  // namespace TELK_Math_General
