// TELK_Math_General: eigenvalues and eigenvectors of real symmetric and
// complex Hermitian matrices (Householder reduction and implicit-shift QL).
#include <algorithm>
#include <cmath>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

namespace {
// Solves an eigenproblem in three stages that must run in order: tred reduces a working copy to a
// diagonal d and off-diagonal e, tqli turns d into eigenvalues while destroying e, and sort_desc
// orders them largest first. When vectors are wanted, one matrix passes through all three: tred
// leaves its transformation there, tqli rotates the columns, and sort_desc moves them along with
// the values. The Hermitian case goes through the same stages as a real problem of twice the
// order. The stages index from 1 through small lambdas, while the matrices and vectors underneath
// are 0-based.
constexpr float tiny = 1.0e-12f;
constexpr int max_sweeps = 200;

// Only ever lengthens v, so a caller's longer vector keeps its size and its entries past n.
void grow(std::vector<float>& v, int n) {
  if (n > 0 && v.size() < static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n), 0.0f);
}

// Householder reduction; with_q keeps the transformation in a.
void tred(Matrix<float>& am, int n, std::vector<float>& dv, std::vector<float>& ev, bool with_q) {
  if (n < 1) return;
  n = std::min({n, am.rows(), am.cols()});
  grow(dv, n);
  grow(ev, n);
  auto a = [&am](int i, int j) -> float& { return am(i - 1, j - 1); };
  auto d = [&dv](int i) -> float& { return dv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&ev](int i) -> float& { return ev[static_cast<std::size_t>(i - 1)]; };
  // Works from the last row upwards; each pass clears row i left of its subdiagonal element. Only
  // the lower triangle and the diagonal are read as input.
  for (int i = n; i >= 2; --i) {
    const int l = i - 1;
    float h = 0.0f, scale = 0.0f;
    if (l > 1) {
      for (int k = 1; k <= l; ++k) scale += std::fabs(a(i, k));
    }
    // With nothing to eliminate the reflection is skipped, and h stays 0 to tell the accumulation
    // below to skip this row too.
    if (l == 1 || std::fabs(scale) <= tiny) {
      e(i) = a(i, l);
    } else {
      for (int k = 1; k <= l; ++k) {
        // Scaling by the sum of magnitudes keeps the squares in h within float range; e(i)
        // multiplies the scale back in.
        a(i, k) /= scale;
        h += a(i, k) * a(i, k);
      }
      float f = a(i, l);
      // g takes the sign opposite to f, so f - g adds magnitudes and cannot cancel. For a row (3,
      // 4): scale = 7, h = 25/49, f = 4/7, g = -5/7, giving e(i) = -5 and a reduced h of 45/49.
      float g = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e(i) = scale * g;
      h -= f * g;
      a(i, l) = f - g;
      f = 0.0f;
      for (int j = 1; j <= l; ++j) {
        // Column i of the upper triangle keeps the vector divided by h, which the accumulation
        // reads as a(k, i).
        if (with_q) a(j, i) = a(i, j) / h;
        g = 0.0f;
        // Two loops form one matrix-vector product from the lower triangle alone, switching to
        // a(k, j) past the diagonal.
        for (int k = 1; k <= j; ++k) g += a(j, k) * a(i, k);
        for (int k = j + 1; k <= l; ++k) g += a(k, j) * a(i, k);
        // Entries 1..l of e are still free at this point and serve as scratch space; their final
        // values are set in later passes.
        e(j) = g / h;
        f += e(j) * a(i, j);
      }
      const float hh = f / (h + h);
      for (int j = 1; j <= l; ++j) {
        f = a(i, j);
        // e(j) must be updated before the inner loop, which reads e(k) up to and including k = j.
        e(j) = g = e(j) - hh * f;
        for (int k = 1; k <= j; ++k) a(j, k) -= (f * e(k) + g * a(i, k));
      }
    }
    d(i) = h;
  }
  e(1) = 0.0f;
  if (!with_q) {
    for (int i = 1; i <= n; ++i) d(i) = a(i, i);
    return;
  }
  d(1) = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int l = i - 1;
    // d(i) still holds h from the reduction here. Passes run upwards because the leading l x l
    // block must already contain the product of the earlier transformations.
    if (std::fabs(d(i)) > tiny) {
      for (int j = 1; j <= l; ++j) {
        float g = 0.0f;
        for (int k = 1; k <= l; ++k) g += a(i, k) * a(k, j);
        for (int k = 1; k <= l; ++k) a(k, j) -= g * a(k, i);
      }
    }
    d(i) = a(i, i);
    a(i, i) = 1.0f;
    // Row and column i become those of the identity, ready for the next, larger pass.
    for (int j = 1; j <= l; ++j) a(j, i) = a(i, j) = 0.0f;
  }
}

// QL with implicit shifts; z is rotated when given.
void tqli(std::vector<float>& dv, std::vector<float>& ev, int n, Matrix<float>* zm, const char* message) {
  Init_Err_MathGen();
  if (n < 1) return;
  grow(dv, n);
  grow(ev, n);
  auto d = [&dv](int i) -> float& { return dv[static_cast<std::size_t>(i - 1)]; };
  auto e = [&ev](int i) -> float& { return ev[static_cast<std::size_t>(i - 1)]; };
  int zrows = 0;
  if (zm) {
    zrows = std::min(n, zm->rows());
    if (zm->cols() < n) zm = nullptr;  // too small to carry the vectors
  }
  // On entry e(i) couples rows i-1 and i; after the shift it couples i and i+1, and e(n) = 0 ends
  // the last block.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int iter = 0;
    for (;;) {
      int m;
      for (m = l; m <= n - 1; ++m) {
        // e(m) is negligible beside |d(m)| + |d(m+1)|.  The two diagonal
        // terms are added first: subtracting them one by one from the sum
        // leaves a rounding residue that never falls below the threshold.
        const float dd = std::fabs(d(m)) + std::fabs(d(m + 1));
        const float sum = std::fabs(e(m)) + dd;
        // With dd = 4, an e(m) of 1e-8 is lost in the sum and the difference is 0; with dd = 0,
        // e(m) itself must be down to 1e-12. If no element passes, m ends as n.
        if (std::fabs(sum - dd) <= tiny) break;
      }
      if (m == l) break;
      // Giving up on one eigenvalue records the error but goes on to the next l, so d is still
      // filled with unconverged values among the rest.
      if (iter == max_sweeps) {
        detail::set_error(message);
        break;
      }
      ++iter;
      // e(l) cannot be zero here, since it has just failed the negligibility test.
      float g = (d(l + 1) - d(l)) / (2.0f * e(l));
      float r = std::sqrt(g * g + 1.0f);
      // g becomes d(m) minus the shift, and matching the sign of r to g keeps the divisor at least
      // 1 in magnitude. For d = (2, 2) and e(l) = 1: g = 0, r = 1, the shift is 1, and this single
      // sweep yields the eigenvalues 1 and 3.
      g = d(m) - d(l) + e(l) / (g + (g < 0.0f ? -r : r));
      float s = 1.0f, c = 1.0f, p = 0.0f;
      bool restarted = false;
      for (int i = m - 1; i >= l; --i) {
        const float f = s * e(i);
        const float b = c * e(i);
        r = std::sqrt(f * f + g * g);
        e(i + 1) = r;
        // A vanishing r would make the divisions below fail. The pending p is taken off d(i + 1),
        // the block is split at m, and the search starts again, with the sweep still counted.
        if (std::fabs(r) <= tiny) {
          d(i + 1) -= p;
          e(m) = 0.0f;
          restarted = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0f * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        if (zm) {
          Matrix<float>& z = *zm;
          for (int k = 0; k < zrows; ++k) {
            // i is 1-based but z is 0-based, so columns i-1 and i here belong to d(i) and d(i +
            // 1).
            const float t = z(k, i);
            z(k, i) = s * z(k, i - 1) + c * t;
            z(k, i - 1) = c * z(k, i - 1) - s * t;
          }
        }
      }
      if (restarted) continue;
      d(l) -= p;
      e(l) = g;
      // The first rotation of the sweep stored its r in e(m), outside the block, so it is cleared
      // again.
      e(m) = 0.0f;
    }
  }
}

// Selection sort into descending order; the columns of v (rows 0..rows-1) follow.
void sort_desc(std::vector<float>& dv, int n, Matrix<float>* v) {
  n = std::min(n, static_cast<int>(dv.size()));
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    float p = dv[i];
    for (int j = i + 1; j < n; ++j)
      if (dv[j] >= p) {
        k = j;
        p = dv[j];
      }
    if (k != i) {
      dv[k] = dv[i];
      dv[i] = p;
      if (v && v->cols() > k) {
        const int rows = std::min(n, v->rows());
        for (int r = 0; r < rows; ++r) std::swap((*v)(r, i), (*v)(r, k));
      }
    }
  }
}

bool check_extents(int rows, int cols, int n, const char* message) {
  if (rows < n || cols < n) {
    detail::set_error(message);
    return false;
  }
  return true;
}
}  // namespace

void Tred1(Matrix<float>& a, int n, std::vector<float>& d, std::vector<float>& e) {
  detail::guarded("Tred1", [&] { tred(a, n, d, e, false); });
}
void Tred2(Matrix<float>& a, int n, std::vector<float>& d, std::vector<float>& e) {
  detail::guarded("Tred2", [&] { tred(a, n, d, e, true); });
}
void TQLI1(std::vector<float>& d, std::vector<float>& e, int n) {
  detail::guarded("TQLI1", [&] { tqli(d, e, n, nullptr, " Too many iterations in TQLI1"); });
}
// z should come in as the matrix Tred2 left, or as the identity if d and e already describe the
// matrix itself. e uses Tred2's layout, with e[0] unused.
void TQLI2(std::vector<float>& d, std::vector<float>& e, int n, Matrix<float>& z) {
  detail::guarded("TQLI2", [&] { tqli(d, e, n, &z, " Too many iterations in TQLI2"); });
}
void Eigsrt(std::vector<float>& d, Matrix<float>& v, int n, int io) { sort_desc(d, n, io == 1 ? &v : nullptr); }

namespace {
void diag_symm(const Matrix<float>& a, int n, std::vector<float>& ev, Matrix<float>* eigen) {
  // Clearing before the extent check means a rejected call returns zeros rather than old values,
  // and entries past n stay 0.
  std::fill(ev.begin(), ev.end(), 0.0f);
  grow(ev, n);
  Init_Err_MathGen();
  if (!check_extents(a.rows(), a.cols(), n,
                     " Diagonalize_SYMM: Error in dimension of input matrix: A(m,m) with m < n "))
    return;
  if (n < 1) return;
  // The stages overwrite their matrix, so they get a copy; this also lets eigen be the same object
  // as a.
  Matrix<float> w(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) w(i, j) = a(i, j);
  std::vector<float> e(static_cast<std::size_t>(n), 0.0f);
  if (!eigen) {
    Tred1(w, n, ev, e);
    TQLI1(ev, e, n);
    sort_desc(ev, n, nullptr);
    return;
  }
  Tred2(w, n, ev, e);
  TQLI2(ev, e, n, w);
  sort_desc(ev, n, &w);
  if (eigen->rows() < n || eigen->cols() < n) eigen->assign(std::max(n, eigen->rows()), std::max(n, eigen->cols()));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) (*eigen)(i, j) = w(i, j);
}

void diag_herm(const Matrix<std::complex<float>>& a, int n, std::vector<float>& ev,
               Matrix<std::complex<float>>* eigen) {
  std::fill(ev.begin(), ev.end(), 0.0f);
  grow(ev, n);
  Init_Err_MathGen();
  if (!check_extents(a.rows(), a.cols(), n,
                     " Diagonalize_HERM: Error in dimension of input matrix: A(m,m) with m < n "))
    return;
  if (n < 1) return;
  const int n2 = 2 * n;
  Matrix<float> m(n2, n2);
  // Builds the real matrix [[Re, -Im], [Im, Re]]. A complex eigenvector x + iy corresponds to the
  // real column with x above y, which is how the result is read back at the end.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float re = a(i, j).real(), im = a(i, j).imag();
      m(i, j) = re;
      m(n + i, j) = im;
      m(i, n + j) = -im;
      m(n + i, n + j) = re;
    }
  std::vector<float> d(static_cast<std::size_t>(n2), 0.0f), e(static_cast<std::size_t>(n2), 0.0f);
  if (!eigen) {
    Tred1(m, n2, d, e);
    TQLI1(d, e, n2);
    sort_desc(d, n2, nullptr);
  } else {
    Tred2(m, n2, d, e);
    TQLI2(d, e, n2, m);
    sort_desc(d, n2, &m);
  }
  // Each eigenvalue occurs twice in the doubled problem and sorting puts the copies side by side:
  // eigenvalues 3 and 1 give d = {3, 3, 1, 1}, of which entries 0 and 2 are kept.
  for (int j = 0; j < n; ++j) ev[j] = d[2 * j];
  if (!eigen) return;
  if (eigen->rows() < n || eigen->cols() < n) eigen->assign(std::max(n, eigen->rows()), std::max(n, eigen->cols()));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) (*eigen)(i, j) = {m(i, 2 * j), m(n + i, 2 * j)};
}
}  // namespace

void Diagonalize_SYMM(const Matrix<float>& a, int n, std::vector<float>& e) {
  detail::guarded("Diagonalize_SYMM", [&] { diag_symm(a, n, e, nullptr); });
}
void Diagonalize_SYMM(const Matrix<float>& a, int n, std::vector<float>& e, Matrix<float>& eigen) {
  detail::guarded("Diagonalize_SYMM", [&] { diag_symm(a, n, e, &eigen); });
}
void Diagonalize_HERM(const Matrix<std::complex<float>>& a, int n, std::vector<float>& e) {
  detail::guarded("Diagonalize_HERM", [&] { diag_herm(a, n, e, nullptr); });
}
void Diagonalize_HERM(const Matrix<std::complex<float>>& a, int n, std::vector<float>& e,
                      Matrix<std::complex<float>>& eigen) {
  detail::guarded("Diagonalize_HERM", [&] { diag_herm(a, n, e, &eigen); });
}

}  // namespace TELK_Math_General
