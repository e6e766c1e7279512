#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <tuple>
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

void accumulate(const Rows& x, int panel, int threads, std::vector<float>& a, std::vector<float>& b, int ld,
                bool wide = true) {
  a.assign(static_cast<std::size_t>(ld) * x.n, 0.0f);
  b.assign(x.n, 0.0f);
  Normal_Matrix::Normal_Accumulator acc(x.n, panel, threads);
  acc.Use_Wide_Kernel(wide);
  ASSERT_EQ(acc.Wide_Kernel(), wide && Normal_Matrix::Normal_Accumulator::Wide_Kernel_Available());
  acc.Bind(a.data(), ld, b.data());
  for (int p = 0; p < x.points; ++p) acc.Add_Point(&x.d[static_cast<std::size_t>(p) * x.n], x.w[p], x.r[p]);
  acc.Flush();
}

}  // namespace

// Sizes across tile and block edges, partial panels and a single parameter,
// with both kernels and several threads.
TEST(NormalMatrix, UpperTriangleAndRightHandSideMatchDirectSums) {
  for (auto [n, points, panel, threads] :
       {std::tuple{1, 5, 4, 1}, {7, 33, 8, 1}, {64, 100, 256, 2}, {130, 301, 64, 3}, {17, 40, 7, 1}, {97, 90, 30, 8}})
  for (bool wide : {false, true}) {
    const Rows x = random_rows(n, points, 11u + n);
    const int ld = n + 3;
    std::vector<float> a, b;
    accumulate(x, panel, threads, a, b, ld, wide);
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

// Each element is one chain over the points of a panel in arrival order,
// started from zero and added to the matrix once per panel: w d_i times d_j
// fused into the chain by the wide kernel, rounded first by the baseline one;
// the right-hand side likewise in double (fused on whole column blocks).
TEST(NormalMatrix, EachPanelSummedInArrivalOrder) {
  const int n = 61, points = 700, panel = 256;
  const Rows x = random_rows(n, points, 3u);
  for (bool wide : {false, true}) {
    if (wide && !Normal_Matrix::Normal_Accumulator::Wide_Kernel_Available()) continue;
    std::vector<float> a, b;
    accumulate(x, panel, 3, a, b, n, wide);
    std::vector<float> ea(static_cast<std::size_t>(n) * n, 0.0f), eb(n, 0.0f);
    for (int p0 = 0; p0 < points; p0 += panel) {
      const int p1 = std::min(points, p0 + panel);
      for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int p = p0; p < p1; ++p) {
          const double wr = x.w[p] * x.r[p], d = x.d[p * n + i];
          s = wide && i < n / 8 * 8 ? std::fma(wr, d, s) : s + wr * d;
        }
        eb[i] += static_cast<float>(s);
        for (int j = i; j < n; ++j) {
          float c = 0.0f;
          for (int p = p0; p < p1; ++p) {
            const float wd = x.w[p] * x.d[p * n + i], d = x.d[p * n + j];
            c = wide ? std::fma(wd, d, c) : c + wd * d;
          }
          ea[i * n + j] += c;
        }
      }
    }
    EXPECT_EQ(std::memcmp(a.data(), ea.data(), a.size() * sizeof(float)), 0) << "wide " << wide;
    EXPECT_EQ(std::memcmp(b.data(), eb.data(), b.size() * sizeof(float)), 0) << "wide " << wide;
  }
}

TEST(NormalMatrix, SameBitsForAnyThreadCount) {
  const Rows x = random_rows(150, 700, 5u);
  for (bool wide : {false, true}) {
    std::vector<float> a1, b1;
    accumulate(x, 128, 1, a1, b1, 150, wide);
    for (int threads : {2, 3, 8}) {
      std::vector<float> a, b;
      accumulate(x, 128, threads, a, b, 150, wide);
      EXPECT_EQ(std::memcmp(a.data(), a1.data(), a.size() * sizeof(float)), 0) << threads << " wide " << wide;
      EXPECT_EQ(std::memcmp(b.data(), b1.data(), b.size() * sizeof(float)), 0) << threads << " wide " << wide;
    }
  }
}

// The workers are kept between panels and between cycles; a new thread count
// takes effect at the next panel without changing the bits.
TEST(NormalMatrix, WorkersKeptAcrossPanelsAndCycles) {
  const Rows x = random_rows(100, 300, 9u);
  std::vector<float> a1, b1;
  accumulate(x, 64, 1, a1, b1, 100);
  std::vector<float> a(a1.size()), b(b1.size());
  Normal_Matrix::Normal_Accumulator acc(100, 64, 4);
  acc.Use_Wide_Kernel(true);  // the kernel of accumulate()
  acc.Bind(a.data(), 100, b.data());
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::fill(a.begin(), a.end(), 0.0f);
    std::fill(b.begin(), b.end(), 0.0f);
    for (int p = 0; p < x.points; ++p) {
      if (p == 150) acc.Set_Threads(cycle + 1);
      acc.Add_Point(&x.d[static_cast<std::size_t>(p) * x.n], x.w[p], x.r[p]);
    }
    acc.Flush();
    EXPECT_EQ(std::memcmp(a.data(), a1.data(), a.size() * sizeof(float)), 0) << cycle;
    EXPECT_EQ(std::memcmp(b.data(), b1.data(), b.size() * sizeof(float)), 0) << cycle;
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

namespace {

void accumulate_double(const Rows& x, int panel, int threads, std::vector<double>& a, std::vector<double>& b, int ld,
                       bool wide) {
  a.assign(static_cast<std::size_t>(ld) * x.n, 0.0);
  b.assign(x.n, 0.0);
  Normal_Matrix::Normal_Accumulator acc(x.n, panel, threads);
  acc.Use_Wide_Kernel(wide);
  acc.Bind_Double(a.data(), ld, b.data());
  ASSERT_TRUE(acc.Double_Precision());
  for (int p = 0; p < x.points; ++p) acc.Add_Point(&x.d[static_cast<std::size_t>(p) * x.n], x.w[p], x.r[p]);
  acc.Flush();
}

}  // namespace

// In double precision every product and sum is formed in double: the matrix
// and right-hand side match long-double sums of the single-precision rows to
// double rounding, the same bits for any thread count, with either kernel.
TEST(NormalMatrix, DoublePrecisionSumsTheRowsInDouble) {
  for (auto [n, points, panel] : {std::tuple{1, 5, 4}, {17, 300, 64}, {61, 700, 256}, {130, 301, 1024}})
    for (bool wide : {false, true}) {
      const Rows x = random_rows(n, points, 7u + n);
      const int ld = n + 2;
      std::vector<double> a, b;
      accumulate_double(x, panel, 1, a, b, ld, wide);
      for (int i = 0; i < n; ++i) {
        long double bi = 0, si = 0;
        for (int p = 0; p < points; ++p) {
          const long double t = static_cast<long double>(x.w[p]) * x.r[p] * x.d[p * n + i];
          bi += t, si += std::fabs(t);
        }
        EXPECT_NEAR(b[i], static_cast<double>(bi), 1e-14 * static_cast<double>(si)) << n << " b " << i;
        for (int j = 0; j < n; ++j) {
          if (j < i) {
            EXPECT_EQ(a[i * ld + j], 0.0) << "lower triangle touched " << i << "," << j;
            continue;
          }
          long double aij = 0, sij = 0;
          for (int p = 0; p < points; ++p) {
            const long double t = static_cast<long double>(x.w[p]) * x.d[p * n + i] * x.d[p * n + j];
            aij += t, sij += std::fabs(t);
          }
          EXPECT_NEAR(a[i * ld + j], static_cast<double>(aij), 1e-14 * static_cast<double>(sij))
              << n << " a " << i << "," << j << " wide " << wide;
        }
      }
      for (int threads : {3, 8}) {
        std::vector<double> at, bt;
        accumulate_double(x, panel, threads, at, bt, ld, wide);
        EXPECT_EQ(std::memcmp(a.data(), at.data(), a.size() * sizeof(double)), 0) << n << " threads " << threads;
        EXPECT_EQ(std::memcmp(b.data(), bt.data(), b.size() * sizeof(double)), 0) << n << " threads " << threads;
      }
    }
}

// One accumulator goes from single to double precision and back between
// cycles: each cycle gives the bits of a fresh accumulator of its precision.
TEST(NormalMatrix, PrecisionChangesBetweenCycles) {
  const Rows x = random_rows(70, 500, 4u);
  std::vector<float> fa, fb;
  accumulate(x, 128, 2, fa, fb, 70);
  std::vector<double> da, db;
  accumulate_double(x, 128, 2, da, db, 70, true);
  Normal_Matrix::Normal_Accumulator acc(70, 128, 2);
  acc.Use_Wide_Kernel(true);  // the kernel of accumulate()
  std::vector<float> a(fa.size()), b(fb.size());
  std::vector<double> a2(da.size()), b2(db.size());
  for (int cycle = 0; cycle < 3; ++cycle) {
    const bool dp = cycle == 1;
    std::fill(a.begin(), a.end(), 0.0f), std::fill(b.begin(), b.end(), 0.0f);
    std::fill(a2.begin(), a2.end(), 0.0), std::fill(b2.begin(), b2.end(), 0.0);
    if (dp)
      acc.Bind_Double(a2.data(), 70, b2.data());
    else
      acc.Bind(a.data(), 70, b.data());
    EXPECT_EQ(acc.Double_Precision(), dp);
    for (int p = 0; p < x.points; ++p) acc.Add_Point(&x.d[static_cast<std::size_t>(p) * x.n], x.w[p], x.r[p]);
    acc.Flush();
    if (dp) {
      EXPECT_EQ(std::memcmp(a2.data(), da.data(), da.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(b2.data(), db.data(), db.size() * sizeof(double)), 0);
    } else {
      EXPECT_EQ(std::memcmp(a.data(), fa.data(), fa.size() * sizeof(float)), 0) << cycle;
      EXPECT_EQ(std::memcmp(b.data(), fb.data(), fb.size() * sizeof(float)), 0) << cycle;
    }
  }
}

// The installed OpenBLAS's products (where there is one, when selected):
// direct sums across the library's tiles and panels, the
// lower triangle left alone, the same bits for any thread count, a change of
// kernel between points that applies the rows buffered first, and a
// negative weight (no square root) handed to the own kernels.
TEST(NormalMatrix, LibraryKernelMatchesDirectSums) {
  if (!Normal_Matrix::Normal_Accumulator::Library_Kernel_Available()) GTEST_SKIP() << "no OpenBLAS here";
  for (auto [n, points, panel] :
       {std::tuple{1, 5, 4}, {7, 33, 8}, {49, 100, 256}, {130, 301, 64}, {97, 90, 30}, {300, 60, 16}}) {
    Rows x = random_rows(n, points, 21u + n);
    if (n == 49) x.w[points * 3 / 4] = -0.3f;
    const int ld = n + 3;
    std::vector<float> a1, b1;
    for (int threads : {1, 3, 8}) {
      std::vector<float> a(static_cast<std::size_t>(ld) * n, 0.0f), b(n, 0.0f);
      Normal_Matrix::Normal_Accumulator acc(n, panel, threads);
      EXPECT_FALSE(acc.Library_Kernel());  // only when selected
      acc.Use_Library_Kernel(true);
      ASSERT_TRUE(acc.Library_Kernel());
      acc.Bind(a.data(), ld, b.data());
      for (int p = 0; p < points; ++p) {
        // Halfway through, the wide kernel and back: the panels stay whole.
        if (p == points / 2) acc.Use_Wide_Kernel(true);
        if (p == points / 2 + 1) acc.Use_Library_Kernel(true);
        acc.Add_Point(&x.d[static_cast<std::size_t>(p) * n], x.w[p], x.r[p]);
      }
      acc.Flush();
      for (int i = 0; i < n; ++i) {
        double bi = 0;
        for (int p = 0; p < points; ++p) bi += double(x.w[p]) * x.r[p] * x.d[p * n + i];
        EXPECT_NEAR(b[i], bi, 1e-4 * (1 + std::fabs(bi))) << n << " b " << i;
        for (int j = 0; j < ld; ++j) {
          if (j < i || j >= n) {
            EXPECT_EQ(a[i * ld + j], 0.0f) << "outside the upper triangle " << i << "," << j;
            continue;
          }
          double aij = 0;
          for (int p = 0; p < points; ++p) aij += double(x.w[p]) * x.d[p * n + i] * x.d[p * n + j];
          EXPECT_NEAR(a[i * ld + j], aij, 1e-4 * (1 + std::fabs(aij))) << n << " a " << i << "," << j;
        }
      }
      if (threads == 1) {
        a1 = a, b1 = b;
      } else {
        EXPECT_EQ(std::memcmp(a.data(), a1.data(), a.size() * sizeof(float)), 0) << n << " threads " << threads;
        EXPECT_EQ(std::memcmp(b.data(), b1.data(), b.size() * sizeof(float)), 0) << n << " threads " << threads;
      }
    }
  }
}

// OpenBLAS starts a pool of threads as it is loaded: a process that uses the
// accumulator has none until the library kernel is selected, and that kernel
// runs its calls on the calling thread.
TEST(BlasThreads, NoneUntilTheLibraryKernelIsSelectedAndNoneAfter) {
  if (std::getenv("OPENBLAS_NUM_THREADS") != nullptr) GTEST_SKIP() << "OPENBLAS_NUM_THREADS is set";
  const auto threads = [] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  ASSERT_EQ(threads(), 1);
  Normal_Matrix::Normal_Accumulator acc(40, 64, 1);
  EXPECT_FALSE(acc.Library_Kernel());
  EXPECT_EQ(threads(), 1);
  if (!Normal_Matrix::Normal_Accumulator::Library_Kernel_Available()) GTEST_SKIP() << "no OpenBLAS here";
  acc.Use_Library_Kernel(true);
  EXPECT_TRUE(acc.Library_Kernel());
  EXPECT_EQ(threads(), 1);
}
