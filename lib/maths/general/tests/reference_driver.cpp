// Reads commands from standard input and prints the results of the general
// maths routines, one line per command, for comparison with numpy/scipy.
//   bess n x | erf x | debye n x | eigh n a(row-major) | herm n (re im)... |
//   lu n a... | svd m n a... | rank m n tol a... | spline n x... y... yp1 ypn k t... |
//   smooth n passes v...
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;

namespace {
// 17 significant digits let a double be read back exactly. Float, int and flag results widen to
// double, so all output has one format.
void put(double v) { std::printf(" %.17g", v); }

template <class T>
Matrix<T> read_matrix(int m, int n) {
  Matrix<T> a(m, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) std::cin >> a(i, j);
  return a;
}
}  // namespace

// Each command consumes its own operands, so a wrong operand count shifts everything that follows.
// An unknown command ends the run with status 2, since its operands could not be skipped.
int main() {
  std::string cmd;
  while (std::cin >> cmd) {
    if (cmd == "bess") {
      int n;
      float x;
      std::cin >> n >> x;
      // Orders 0 and 1 go through their dedicated routines and are then repeated through BessJ, so
      // the two paths can be compared. For other orders both numbers come from BessJ.
      put(n == 0 ? BessJ0(x) : n == 1 ? BessJ1(x) : BessJ(n, x));
      put(BessJ(n, x));
    } else if (cmd == "erf") {
      float x;
      std::cin >> x;
      put(Erf(x));
    } else if (cmd == "debye") {
      int n;
      double x;
      std::cin >> n >> x;
      // Cleared first so that the flag printed below does not stem from an earlier command.
      Init_Err_MathGen();
      put(DEBYEN(n, x));
      // Same point with x rounded to float first.
      put(DEBYEN(n, static_cast<float>(x)));
      put(Err_MathGen ? 1 : 0);
    } else if (cmd == "eigh") {
      int n;
      std::cin >> n;
      const Matrix<float> a = read_matrix<float>(n, n);
      std::vector<float> e, e2;
      Matrix<float> v;
      Diagonalize_SYMM(a, n, e, v);
      // Second run without eigenvectors, so the output carries both sets of eigenvalues. The flag
      // printed at the end is read after this run.
      Diagonalize_SYMM(a, n, e2);
      for (float x : e) put(x);
      for (float x : e2) put(x);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) put(v(i, j));
      put(Err_MathGen ? 1 : 0);
    } else if (cmd == "herm") {
      int n;
      std::cin >> n;
      Matrix<std::complex<float>> a(n, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          float re, im;
          std::cin >> re >> im;
          a(i, j) = {re, im};
        }
      std::vector<float> e;
      Matrix<std::complex<float>> v;
      Diagonalize_HERM(a, n, e, v);
      for (float x : e) put(x);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          put(v(i, j).real());
          put(v(i, j).imag());
        }
      // Real although the matrix is complex: the tests expect 25 for the 1x1 matrix 3+4i, the
      // squared modulus of the determinant.
      float dc;
      Determinant_C(a, n, dc);
      put(dc);
    } else if (cmd == "lu") {
      int n;
      std::cin >> n;
      const Matrix<float> a = read_matrix<float>(n, n);
      float det;
      Determinant_R(a, n, det);
      put(det);
      Matrix<float> b;
      bool singular;
      Invert_Matrix(a, b, singular);
      put(singular ? 1 : 0);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) put(b(i, j));
      // Matinv inverts in place, so it works on a copy and its result can be set beside that of
      // Invert_Matrix.
      Matrix<float> c = a;
      Matinv(c, n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) put(c(i, j));
      // Solve a x = (1, 2, ..., n).
      Matrix<float> f = a;
      float d;
      std::vector<int> indx;
      // Must precede Lu_Backsub, which needs the factors left in f and the row order in indx. x
      // enters as the right-hand side and leaves as the solution.
      Lu_Decomp(f, d, singular, indx);
      std::vector<float> x(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1);
      Lu_Backsub(f, indx, x);
      for (float v : x) put(v);
    } else if (cmd == "svd") {
      int m, n;
      std::cin >> m >> n;
      Matrix<double> a = read_matrix<double>(m, n);
      // The float copy is taken before SVDcmp_dp overwrites a with U.
      const Matrix<float> as = [&] {
        Matrix<float> s(m, n);
        for (int i = 0; i < m; ++i)
          for (int j = 0; j < n; ++j) s(i, j) = static_cast<float>(a(i, j));
        return s;
      }();
      // w and v must have their final sizes before the call, otherwise the routine reports a
      // dimension error.
      std::vector<double> w(static_cast<std::size_t>(n));
      Matrix<double> v(n, n);
      SVDcmp_dp(a, w, v);
      for (double x : w) put(x);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) put(a(i, j));
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) put(v(i, j));
      Matrix<float> us = as;
      std::vector<float> ws(static_cast<std::size_t>(n));
      Matrix<float> vs(n, n);
      SVDcmp_sp(us, ws, vs);
      for (float x : ws) put(x);
      // Reflects the float run only, because SVDcmp_sp resets the error state on entry.
      put(Err_MathGen ? 1 : 0);
    } else if (cmd == "rank") {
      int m, n;
      double tol;
      std::cin >> m >> n >> tol;
      const Matrix<double> a = read_matrix<double>(m, n);
      Matrix<float> as(m, n);
      for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) as(i, j) = static_cast<float>(a(i, j));
      int r, rs;
      Rank_dp(a, tol, r);
      // The tolerance is narrowed along with the matrix, so a singular value close to tol may
      // count in one precision and not in the other.
      Rank_sp(as, static_cast<float>(tol), rs);
      put(r);
      put(rs);
    } else if (cmd == "spline") {
      int n, k;
      std::cin >> n;
      std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n)), y2;
      for (float& v : x) std::cin >> v;
      for (float& v : y) std::cin >> v;
      float yp1, ypn;
      std::cin >> yp1 >> ypn >> k;
      // Computes y2 once; every Splint call below reuses it with the same x and y.
      Spline(x, y, n, yp1, ypn, y2);
      for (int i = 0; i < k; ++i) {
        float t, s;
        // Evaluation points are read one at a time, after both end slopes and the count k.
        std::cin >> t;
        Splint(x, y, y2, n, t, s);
        put(s);
      }
    } else if (cmd == "smooth") {
      int n, passes;
      std::cin >> n >> passes;
      std::vector<float> v(static_cast<std::size_t>(n));
      for (float& x : v) std::cin >> x;
      SmoothingVec(v, n, passes);
      for (float x : v) put(x);
    } else {
      // Goes to standard error so that standard output holds nothing but results.
      std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
      return 2;
    }
    std::printf("\n");
  }
  return 0;
}
