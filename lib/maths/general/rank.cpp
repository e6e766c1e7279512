// TELK_Math_General: numerical rank and linear dependence of vectors.
#include <algorithm>

#include "lib/maths/general/math_general.h"
#include "lib/maths/general/math_general_detail.h"

namespace TELK_Math_General {

namespace {
// Counts the singular values of a matrix above a tolerance, and uses that count to decide whether
// a vector depends linearly on the rows or columns of a matrix. The dependence tests place the
// matrix and the vector in a zero-filled work matrix and call Rank_dp; full rank of the combined
// set clears `dependent`. Real and integer input share one template, while complex input is first
// spread over a real matrix of twice the order. Failures travel through the shared flag
// Err_MathGen, so it is read after the steps that can set it.
template <class T, class Svd>
void rank_of(const Matrix<T>& a, T tol, int& rank, Svd svd) {
  rank = 0;
  detail::guarded("Rank", [&] {
    // The decomposition gets a writable copy, since the caller's matrix is const.
    Matrix<T> u = a;
    const int n = a.cols();
    std::vector<T> w(static_cast<std::size_t>(n));
    Matrix<T> v(n, n);
    svd(u, w, v);
    if (Err_MathGen || n < 1) return;
    // The comparison is strict and the tolerance absolute: with tol 1e-6 the singular values 3,
    // 0.5 and 1e-6 give rank 2.
    for (T x : w)
      if (x > tol) ++rank;
  });
}

// Real and integer dependence test; get(i, j) and vec(i) are 0-based.
template <class GetB, class GetA>
void linear_dependent(GetB getb, GetA geta, int na, int len_a, int brows, int bcols, int nr_rows, int nr_cols,
                      bool& dependent, const std::string& name) {
  Init_Err_MathGen();
  // Set first so that each early return, whether for an error or for too many vectors, reports
  // dependence.
  dependent = true;
  if (nr_rows < 0 || nr_cols < 0 || na < 0 || brows < nr_rows || bcols < nr_cols || len_a < na) {
    detail::set_error(" " + name + ": Error in dimension of input matrix or vector");
    return;
  }
  // One spare row and column leave room for the vector in either direction. A 2 by 3 block gives a
  // 4 by 4 work matrix, whose unused zeros add nothing to the rank.
  const int m = std::max(nr_rows, nr_cols);
  Matrix<double> work;
  detail::guarded(name.c_str(), [&] { work.assign(m + 1, m + 1, 0.0); });
  if (Err_MathGen) return;
  int rank = 0;
  if (na == nr_cols) {
    // More vectors than components cannot be independent: three rows of length 3 plus the vector
    // make four vectors in three dimensions. A square block comes here too, because the row case
    // is tested first.
    if (nr_cols < nr_rows + 1) return;
    for (int i = 0; i < nr_rows; ++i)
      for (int j = 0; j < nr_cols; ++j) work(i, j) = getb(i, j);
    for (int j = 0; j < na; ++j) work(nr_rows, j) = geta(j);
    Rank_dp(work, 1.0e-6, rank);
    // The whole set must be independent, so two equal rows in b keep `dependent` true whatever the
    // vector is. A failed Rank_dp leaves rank 0 and ends the same way.
    if (rank == nr_rows + 1) dependent = false;
  } else if (na == nr_rows) {
    if (nr_rows < nr_cols + 1) return;
    for (int i = 0; i < nr_rows; ++i)
      for (int j = 0; j < nr_cols; ++j) work(i, j) = getb(i, j);
    for (int i = 0; i < na; ++i) work(i, nr_cols) = geta(i);
    Rank_dp(work, 1.0e-6, rank);
    if (rank == nr_cols + 1) dependent = false;
  } else {
    detail::set_error(" " + name + ": input dimension of vector incompatible with matrix");
  }
}
}  // namespace

void Rank_sp(const Matrix<float>& a, float tol, int& rank) {
  rank_of(a, tol, rank, [](Matrix<float>& u, std::vector<float>& w, Matrix<float>& v) { SVDcmp_sp(u, w, v); });
}
void Rank_dp(const Matrix<double>& a, double tol, int& rank) {
  rank_of(a, tol, rank, [](Matrix<double>& u, std::vector<double>& w, Matrix<double>& v) { SVDcmp_dp(u, w, v); });
}

void Linear_DependentR(std::span<const float> a, int na, const Matrix<float>& b, int nr_rows, int nr_cols,
                       bool& dependent) {
  linear_dependent([&b](int i, int j) { return static_cast<double>(b(i, j)); },
                   [&a](int i) { return static_cast<double>(a[i]); }, na, static_cast<int>(a.size()), b.rows(),
                   b.cols(), nr_rows, nr_cols, dependent, "Linear_DependentR");
}

void Linear_DependentI(std::span<const int> a, int na, const Matrix<int>& b, int nr_rows, int nr_cols,
                       bool& dependent) {
  linear_dependent([&b](int i, int j) { return static_cast<double>(b(i, j)); },
                   [&a](int i) { return static_cast<double>(a[i]); }, na, static_cast<int>(a.size()), b.rows(),
                   b.cols(), nr_rows, nr_cols, dependent, "Linear_DependentI");
}

void Linear_DependentC(std::span<const std::complex<float>> a, int na, const Matrix<std::complex<float>>& b,
                       int nr_rows, int nr_cols, bool& dependent) {
  Init_Err_MathGen();
  dependent = true;
  if (nr_rows < 0 || nr_cols < 0 || na < 0 || b.rows() < nr_rows || b.cols() < nr_cols ||
      static_cast<int>(a.size()) < na) {
    detail::set_error(" Linear_DependentC: Error in dimension of input matrix or vector");
    return;
  }
  const int m = std::max(nr_rows, nr_cols);
  // Every complex entry fills a 2 by 2 real block, so the order doubles along with the spare row
  // and column.
  const int order = 2 * (m + 1);
  Matrix<double> work;
  detail::guarded("Linear_DependentC", [&] { work.assign(order, order, 0.0); });
  if (Err_MathGen) return;
  int rank = 0;
  if (na != nr_cols) {
    if (na != nr_rows) {
      detail::set_error(" Linear_DependentC: input dimension of vector incompatible with matrix");
      return;
    }
    // a against the columns of b: column x + iy becomes (x; y) and (-y; x).
    if (nr_rows <= nr_cols) return;
    // The two real columns stand for z and i times z, so real combinations of them reproduce
    // complex multiples. The entry 1+2i gives (1; 2) and (-2; 1).
    for (int j = 0; j < nr_cols; ++j)
      for (int i = 0; i < nr_rows; ++i) {
        const double re = b(i, j).real(), im = b(i, j).imag();
        work(i, j) = re;
        work(nr_rows + i, j) = im;
        work(i, nr_cols + j) = -im;
        work(nr_rows + i, nr_cols + j) = re;
      }
    for (int i = 0; i < na; ++i) {
      const double re = a[i].real(), im = a[i].imag();
      work(i, 2 * nr_cols) = re;
      work(nr_rows + i, 2 * nr_cols) = im;
      work(i, 2 * nr_cols + 1) = -im;
      work(nr_rows + i, 2 * nr_cols + 1) = re;
    }
    Rank_dp(work, 1.0e-6, rank);
    // Each independent complex column contributes two to the real rank. With 3 rows and 2 columns,
    // full rank is min(6, 6) = 6.
    if (rank == std::min(2 * nr_rows, 2 * nr_cols + 2)) dependent = false;
    return;
  }
  // a against the rows of b: row x + iy becomes (x, y) and (-y, x).
  if (nr_cols <= nr_rows) return;
  for (int i = 0; i < nr_rows; ++i)
    for (int j = 0; j < nr_cols; ++j) {
      const double re = b(i, j).real(), im = b(i, j).imag();
      work(i, j) = re;
      work(i, nr_cols + j) = im;
      work(nr_rows + i, j) = -im;
      work(nr_rows + i, nr_cols + j) = re;
    }
  // The vector takes the two rows after the 2 * nr_rows rows of b, in the same (x, y), (-y, x)
  // pattern.
  for (int j = 0; j < na; ++j) {
    const double re = a[j].real(), im = a[j].imag();
    work(2 * nr_rows, j) = re;
    work(2 * nr_rows, nr_cols + j) = im;
    work(2 * nr_rows + 1, j) = -im;
    work(2 * nr_rows + 1, nr_cols + j) = re;
  }
  Rank_dp(work, 1.0e-6, rank);
  if (rank == std::min(2 * nr_cols, 2 * nr_rows + 2)) dependent = false;
}

}  // namespace TELK_Math_General
