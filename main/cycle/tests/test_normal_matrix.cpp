#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "main/cycle/normal_matrix.h"

namespace {

struct Rows {
  int n, points;
  std::vector<float> d, w, r;
};

Rows random_rows(int n, int points, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  Rows x{n, points, {}, {}, {}};
  for (int p = 0; p < points; ++p) {
    for (int j = 0; j < n; ++j) x.d.push_back(u(g));
    x.w.push_back(0.5f + 0.5f * std::fabs(u(g)));
    x.r.push_back(u(g));
  }
  return x;
}

void accumulate(const Rows& x, int panel, int threads, std::vector<float>& a, std::vector<float>& b, int ld) {
  a.assign(static_cast<std::size_t>(ld) * x.n, 0.0f);
  b.assign(x.n, 0.0f);
  Normal_Matrix::Normal_Accumulator acc(x.n, panel, threads);
  acc.Bind(a.data(), ld, b.data());
  for (int p = 0; p < x.points; ++p) acc.Add_Point(&x.d[static_cast<std::size_t>(p) * x.n], x.w[p], x.r[p]);
  acc.Flush();
}

}  // namespace

// Sizes across tile edges, partial panels and a single parameter.
TEST(NormalMatrix, UpperTriangleAndRightHandSideMatchDirectSums) {
  for (auto [n, points, panel] : {std::tuple{1, 5, 4}, {7, 33, 8}, {64, 100, 256}, {130, 301, 64}}) {
    const Rows x = random_rows(n, points, 11u + n);
    const int ld = n + 3;
    std::vector<float> a, b;
    accumulate(x, panel, 1, a, b, ld);
    for (int i = 0; i < n; ++i) {
      double bi = 0;
      for (int p = 0; p < points; ++p) bi += double(x.w[p]) * x.r[p] * x.d[p * n + i];
      EXPECT_NEAR(b[i], bi, 1e-4 * (1 + std::fabs(bi))) << n << " b " << i;
      for (int j = 0; j < n; ++j) {
        if (j < i) {
          EXPECT_EQ(a[i * ld + j], 0.0f) << "lower triangle touched " << i << "," << j;
          continue;
        }
        double aij = 0;
        for (int p = 0; p < points; ++p) aij += double(x.w[p]) * x.d[p * n + i] * x.d[p * n + j];
        EXPECT_NEAR(a[i * ld + j], aij, 1e-4 * (1 + std::fabs(aij))) << n << " a " << i << "," << j;
      }
    }
  }
}

TEST(NormalMatrix, SameBitsForAnyThreadCount) {
  const Rows x = random_rows(150, 700, 5u);
  std::vector<float> a1, b1;
  accumulate(x, 128, 1, a1, b1, 150);
  for (int threads : {2, 3, 8}) {
    std::vector<float> a, b;
    accumulate(x, 128, threads, a, b, 150);
    EXPECT_EQ(std::memcmp(a.data(), a1.data(), a.size() * sizeof(float)), 0) << threads;
    EXPECT_EQ(std::memcmp(b.data(), b1.data(), b.size() * sizeof(float)), 0) << threads;
  }
}

TEST(NormalMatrix, AddsToWhatTheMatrixAlreadyHolds) {
  const Rows x = random_rows(3, 4, 2u);
  std::vector<float> a, b;
  accumulate(x, 2, 1, a, b, 3);
  std::vector<float> a2(9, 1.0f), b2(3, 1.0f);
  Normal_Matrix::Normal_Accumulator acc(3, 2, 1);
  acc.Bind(a2.data(), 3, b2.data());
  for (int p = 0; p < 4; ++p) acc.Add_Point(&x.d[p * 3], x.w[p], x.r[p]);
  acc.Flush();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(b2[i], b[i] + 1.0f);
    for (int j = i; j < 3; ++j) EXPECT_FLOAT_EQ(a2[i * 3 + j], a[i * 3 + j] + 1.0f);
  }
}
