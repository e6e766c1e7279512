// Steps of the singular-value decomposition on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "lib/maths/general/svd_steps.h"

using TELK_Math_General::Matrix;
namespace detail = TELK_Math_General::detail;

// The bidiagonal form is an orthogonal transform of a: same Frobenius norm
// and, for a square a, the same |det|.
TEST(MathGenSVDSteps, BidiagonalKeepsNormAndDeterminant) {
  struct Case {
    Matrix<double> a;
    double det;  // |det a|, or -1 for a non-square a
  };
  const Case cases[] = {
      {Matrix<double>{{4, 1, -2}, {1, 2, 0}, {-2, 0, 3}}, 13.0},
      {Matrix<double>{{1, 2}, {3, 4}, {5, 6}, {7, 8}}, -1.0},
      {Matrix<double>{{1, 2, 3}, {4, 5, 6}}, -1.0},
      {Matrix<double>{{0, 0}, {0, 0}}, 0.0},
  };
  for (const Case& c : cases) {
    Matrix<double> a = c.a;
    std::vector<double> w, e;
    detail::svd_bidiagonalise_dp(a, w, e);
    const int n = c.a.cols();
    ASSERT_EQ(w.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(e.size(), static_cast<std::size_t>(n) + 1);
    EXPECT_EQ(e[1], 0.0);
    double fro = 0, bfro = 0, prod = 1;
    for (int i = 0; i < c.a.rows(); ++i)
      for (int j = 0; j < n; ++j) fro += c.a(i, j) * c.a(i, j);
    for (int i = 0; i < n; ++i) {
      bfro += w[static_cast<std::size_t>(i)] * w[static_cast<std::size_t>(i)] +
              e[static_cast<std::size_t>(i) + 1] * e[static_cast<std::size_t>(i) + 1];
      prod *= std::fabs(w[static_cast<std::size_t>(i)]);
    }
    EXPECT_NEAR(bfro, fro, 1e-12 * std::max(1.0, fro));
    if (c.det >= 0) {
      EXPECT_NEAR(prod, c.det, 1e-12 * std::max(1.0, c.det));
    }
  }
}

// Diagonalising a bidiagonal from u = v = I: the singular values (numpy's
// for the same bidiagonal) and u diag(w) v^T rebuilds it.
TEST(MathGenSVDSteps, DiagonaliseBidiagonal) {
  struct Case {
    std::vector<double> w, e, sv;
  };
  const Case cases[] = {
      {{3, 2, 1}, {0, 0, 1, 1}, {3.27307286, 2.13263749, 0.85956463}},
      {{1, 1e-20, 2}, {0, 0, 0.5, 0.25}, {2.01556444, 1.11803399, 8.87520314e-21}},
      {{-2, 0, 4}, {0, 0, 3, -1}, {4.12310563, 3.60555128, 0.0}},
      {{-5}, {0, 0}, {5.0}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.w.size());
    Matrix<double> u(n, n), v(n, n), b(n, n);
    for (int i = 0; i < n; ++i) {
      u(i, i) = v(i, i) = 1;
      b(i, i) = c.w[static_cast<std::size_t>(i)];
      if (i > 0) b(i - 1, i) = c.e[static_cast<std::size_t>(i) + 1];
    }
    std::vector<double> w = c.w, e = c.e;
    ASSERT_TRUE(detail::svd_diagonalise_dp(u, w, v, e));
    std::vector<double> sorted = w;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(w[static_cast<std::size_t>(i)], 0.0);
      EXPECT_NEAR(sorted[static_cast<std::size_t>(i)], c.sv[static_cast<std::size_t>(i)], 1e-8);
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double r = 0;
        for (int k = 0; k < n; ++k) r += u(i, k) * w[static_cast<std::size_t>(k)] * v(j, k);
        EXPECT_NEAR(r, b(i, j), 1e-12) << i << "," << j;
      }
  }
}
