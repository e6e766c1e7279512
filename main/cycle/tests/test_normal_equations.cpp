#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "main/cycle/normal_equations.h"

namespace NE = Normal_Equations;

namespace {

struct System {
  int n;
  std::vector<float> a, b;
  std::vector<std::string> names;
  std::vector<float> previous;
};

NE::Solution_Status solve(System& s, float chi2, std::string* listing_text = nullptr, int* bad = nullptr) {
  NE::Solution_Input in;
  in.n = s.n;
  in.rjac = s.a.data();
  in.ld = s.n;
  in.vx = s.b.data();
  in.names = &s.names;
  in.chi2 = chi2;
  in.previous_shift = &s.previous;
  std::ostringstream out;
  std::vector<std::string> screen;
  const auto st = NE::Solve_Cycle(in, out, [&](const std::string& t) { screen.push_back(t); }, bad);
  if (listing_text) *listing_text = out.str();
  return st;
}

}  // namespace

TEST(NormalEquations, SolvesFromTheUpperTriangleAndScalesByChi2) {
  // A = [[4,1,0],[1,3,1],[0,1,2]]; lower triangle left as garbage on purpose.
  for (float chi2 : {0.5f, 4.0f}) {
    System s{3, {4, 1, 0, 99, 3, 1, 99, 99, 2}, {1, 2, 3}, {"a", "b", "c"}, {}};
    ASSERT_EQ(solve(s, chi2), NE::Solution_Status::Solved);
    // Inverse times 18 (det = 18): [[5,-2,1],[-2,8,-4],[1,-4,11]].
    const float inv[9] = {5, -2, 1, -2, 8, -4, 1, -4, 11};
    const float scale = std::max(1.0f, chi2);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(s.a[k], inv[k] / 18.0f * scale, 1e-6f) << k;
    // x = A^-1 b = (4, 2, 26)/18, the first cycle stores every shift.
    EXPECT_NEAR(s.b[0], 4.0f / 18, 1e-6f);
    EXPECT_NEAR(s.b[1], 2.0f / 18, 1e-6f);
    EXPECT_NEAR(s.b[2], 26.0f / 18, 1e-6f);
    // Largest row sums: |A| 5, |A^-1| 16/18.
    EXPECT_NEAR(NE::Condition_Number, 5.0f * 16.0f / 18.0f, 1e-5f);
  }
}

TEST(NormalEquations, OneAndNoParameter) {
  System one{1, {4}, {2}, {"x"}, {}};
  ASSERT_EQ(solve(one, 9.0f), NE::Solution_Status::Solved);
  EXPECT_FLOAT_EQ(one.a[0], 9.0f / 4);
  EXPECT_FLOAT_EQ(one.b[0], 0.5f);
  EXPECT_FLOAT_EQ(NE::Condition_Number, 1.0f);
  System none{0, {}, {}, {}, {}};
  ASSERT_EQ(solve(none, 1.0f), NE::Solution_Status::Solved);
  EXPECT_FLOAT_EQ(NE::Condition_Number, 0.0f);
}

TEST(NormalEquations, SingularCases) {
  struct Case { std::vector<float> a; NE::Solution_Status status; int bad; };
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0, 0, 0, -1}, NE::Solution_Status::Singular_Diagonal, 2},  // lowest of 0 and -1
      {{1, 0, 0, 0, 1, 0, 0, 0, -2}, NE::Solution_Status::Singular_Diagonal, 3},
      {{1, 1, 2, 1, 1, 2, 2, 2, 5}, NE::Solution_Status::Singular_Pivot, 0},     // rows 1 and 2 equal
  };
  for (const auto& c : cases) {
    System s{3, c.a, {1, 1, 1}, {"Scale_ph1  ", "Zero", "B_ov"}, {}};
    std::string listing;
    int bad = 0;
    EXPECT_EQ(solve(s, 1.0f, &listing, &bad), c.status);
    EXPECT_EQ(bad, c.bad);
    if (c.status == NE::Solution_Status::Singular_Diagonal)
      EXPECT_EQ(listing, " ==> Singular matrix!!, problem with parameter no.:    " + std::to_string(c.bad) + " ->" +
                             (c.bad == 2 ? "Zero" : "B_ov") + "\n");
    else
      EXPECT_EQ(listing, " ==> Singular matrix!!, fix some parameters!\n");
  }
}

// Damping: +1 then -0.8 halved and not stored; -0.2 applied and stored.  A
// first negative shift with nothing stored is applied in full and stored.
TEST(NormalEquations, DampingOfOscillatingShifts) {
  struct Step { float t, u, t_after, u_after; };
  const Step steps[] = {
      {1.0f, 0.0f, 1.0f, 1.0f},  {-0.8f, 1.0f, -0.4f, 1.0f}, {-0.2f, 1.0f, -0.2f, -0.2f},
      {-0.3f, 0.0f, -0.3f, -0.3f}, {-0.3f, -0.3f, -0.3f, -0.3f}, {0.3f, -0.4f, 0.15f, -0.4f},
      {0.0f, -0.4f, 0.0f, 0.0f},  // zero counts as positive, below three quarters: stored
  };
  for (const auto& s : steps) {
    float t = s.t, u = s.u;
    NE::Damp_Shift(t, u);
    EXPECT_FLOAT_EQ(t, s.t_after) << s.t << " after " << s.u;
    EXPECT_FLOAT_EQ(u, s.u_after) << s.t << " after " << s.u;
  }
}

TEST(NormalEquations, DumpsHoldAnyNumberOfParameters) {
  const int n = 1001;
  std::vector<float> a(static_cast<std::size_t>(n) * n, 0.0f), b(n, 2.0f);
  for (int i = 0; i < n; ++i) a[i * n + i] = 1.0f;
  std::ostringstream out;
  NE::Write_Matrix_Dump(out, a.data(), n, b.data(), n);
  std::istringstream in(out.str());
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_EQ(line.size(), static_cast<std::size_t>(n * 10 + 14));
  }
  EXPECT_EQ(lines, n);
  std::ostringstream diag;
  NE::Write_Diagonal_Dump(diag, a.data(), n, 9);
  EXPECT_EQ(diag.str(), "  1: 0.10E+01  2: 0.10E+01  3: 0.10E+01  4: 0.10E+01  5: 0.10E+01  6: 0.10E+01  7: "
                        "0.10E+01  8: 0.10E+01\n  9: 0.10E+01\n");
}

TEST(CellFromMetric, CubicObtuseAndUnrefined) {
  {  // cubic, a = 4: A = B = C = 1/16; tied A, B, C of variance 1e-10
    float c[6] = {1 / 16.f, 1 / 16.f, 1 / 16.f, 0, 0, 0}, v[36] = {}, cell[6];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[i * 6 + j] = 1e-10f;
    NE::Cell_From_Metric(c, v, cell);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(cell[k], 4.0f, 1e-5f);
    for (int k = 3; k < 6; ++k) EXPECT_FLOAT_EQ(cell[k], 90.0f);
    // a = A^-1/2: sigma(a) = 0.5 A^-3/2 sigma(A) = 0.5 * 64 * 1e-5
    EXPECT_NEAR(v[0], 0.5f * 64 * 1e-5f, 1e-7f);
    EXPECT_FLOAT_EQ(v[0], v[7]);
    for (int k = 3; k < 6; ++k) EXPECT_FLOAT_EQ(v[k * 6 + k], 0.0f);
  }
  {  // monoclinic beta = 110 degrees, nothing refined
    const double a = 5, b = 6, cc = 7, beta = 110 * M_PI / 180, s = std::sin(beta);
    float c[6] = {float(1 / (a * a * s * s)), float(1 / (b * b)), float(1 / (cc * cc * s * s)), 0,
                  float(-2 * std::cos(beta) / (a * cc * s * s)), 0};
    float v[36] = {}, cell[6];
    NE::Cell_From_Metric(c, v, cell);
    EXPECT_NEAR(cell[0], 5.0f, 1e-4f);
    EXPECT_NEAR(cell[1], 6.0f, 1e-4f);
    EXPECT_NEAR(cell[2], 7.0f, 1e-4f);
    EXPECT_NEAR(cell[3], 90.0f, 1e-4f);
    EXPECT_NEAR(cell[4], 110.0f, 1e-3f);
    EXPECT_NEAR(cell[5], 90.0f, 1e-4f);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(v[k * 6 + k], 0.0f);
  }
}

TEST(CellFromMetric, CovarianceBlockFromTiedCoefficients) {
  // A and B share parameter 2, C is parameter 1, D..F fixed.
  const float rjac[4] = {4e-10f, 1e-10f, 1e-10f, 9e-10f};
  const int codes[6] = {2, 2, 1, 0, 0, 0};
  const float mult[6] = {1, 1, 0.5f, 1, 1, 1};
  float v[36];
  NE::Metric_Covariance_Block(rjac, 2, codes, mult, v);
  EXPECT_FLOAT_EQ(v[0], 9e-10f);
  EXPECT_FLOAT_EQ(v[1], 9e-10f);
  EXPECT_FLOAT_EQ(v[2], 0.5e-10f);
  EXPECT_FLOAT_EQ(v[14], 1e-10f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);
  // Tetragonal a = b = 4, c = 6: sigma(a) and sigma(b) agree.
  float c[6] = {1 / 16.f, 1 / 16.f, 1 / 36.f, 0, 0, 0}, cell[6];
  NE::Cell_From_Metric(c, v, cell);
  EXPECT_FLOAT_EQ(v[0], v[7]);
  EXPECT_GT(v[0], 0.0f);
  EXPECT_NEAR(v[14], 0.5f * 216 * std::sqrt(1e-10f), 1e-6f);  // c = C^-1/2
}

// In place: the cell over A..F, the deviations (times sqrt(factor)) on the
// diagonal with the covariances kept off it, the deviation of c returned; a
// negative-definite metric gives the cell of its magnitude.
TEST(CellFromMetricCoeffs, InPlaceWithFactorAndNegativeMetric) {
  const float c0[6] = {0.041f, 0.029f, 0.022f, -0.006f, 0.011f, 0.008f};
  float v0[36] = {};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) v0[i * 6 + j] = (i == j ? 4e-9f : 1e-9f) * (1 + 0.1f * (i + j));
  float v1[36], cell[6];
  std::copy(v0, v0 + 36, v1);
  NE::Cell_From_Metric(c0, v1, cell);
  for (float sign : {1.0f, -1.0f}) {
    float c[6], v[36];
    for (int k = 0; k < 6; ++k) c[k] = sign * c0[k];
    std::copy(v0, v0 + 36, v);
    const float sc = NE::Cell_From_Metric_Coeffs(c, v, 4.0f);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(c[k], cell[k], 1e-5f * cell[k]) << sign << " " << k;
      EXPECT_NEAR(v[k * 6 + k], 2.0f * v1[k * 6 + k], 1e-4f * v1[k * 6 + k]) << sign << " " << k;
      EXPECT_GT(v[k * 6 + k], 0.0f);
    }
    EXPECT_EQ(sc, v[14]);
    EXPECT_EQ(v[1], v0[1]);
    EXPECT_EQ(v[35 - 1], v0[35 - 1]);
  }
  // a = b with A and B refined apart: a takes b's deviation.
  float c[6] = {1 / 16.f, 1 / 16.f, 1 / 36.f, 0, 0, 0}, v[36] = {};
  v[0] = 4e-10f, v[7] = 9e-10f;
  NE::Cell_From_Metric_Coeffs(c, v, 1.0f);
  EXPECT_EQ(c[0], c[1]);
  EXPECT_NEAR(v[7], 0.5f * 64 * 3e-5f, 1e-7f);  // b = B^-1/2
  EXPECT_EQ(v[0], v[7]);
}

// The largest variance inflation: 1 / (1 - r^2) for two columns of
// correlation r whatever their scales, 1 for orthogonal columns, infinite
// where the factorisation fails.
TEST(NormalEquations, LargestVarianceInflation) {
  for (double r : {0.0, 0.5, 0.99, 0.99999}) {
    const double s1 = 1e6, s2 = 1e-3;  // column scales
    const std::vector<float> a = {static_cast<float>(s1 * s1), static_cast<float>(r * s1 * s2), -7.0f,
                                  static_cast<float>(s2 * s2)};
    // r in single precision: 1 - r^2 to 1e-7 / (1 - r^2) of itself.
    EXPECT_NEAR(NE::Largest_Variance_Inflation(a.data(), 2, 2) * (1.0 - r * r), 1.0, 1e-7 / (1.0 - r * r)) << r;
  }
  // Three columns, the third the mean of the first two plus a little: 1 + 1/(2 e^2) for it.
  const double e = 1e-2;
  const std::vector<float> b = {1, 0, 0.5f, 0, 1, 0.5f, 0, 0, static_cast<float>(0.5 + e * e)};
  EXPECT_NEAR(NE::Largest_Variance_Inflation(b.data(), 3, 3), (0.5 + e * e) / (e * e), 1.0);
  const float singular[] = {1, 1, 0, 1}, zero[] = {1, 0, 0, 0}, negative[] = {1, 2, 0, 1};
  for (const float* m : {singular, zero, negative}) EXPECT_TRUE(std::isinf(NE::Largest_Variance_Inflation(m, 2, 2)));
}

namespace {

// Gram matrix of the Chebyshev polynomials T0..T5 sampled on [-1, -0.4], the
// columns scaled by 1, 10, .. 1e5: the background of a pattern whose upper
// part is excluded.
void chebyshev_gram(std::vector<double>& a, int n) {
  a.assign(static_cast<std::size_t>(n) * n, 0.0);
  for (int p = 0; p < 2000; ++p) {
    const double u = -1.0 + 0.6 * p / 1999.0, t = std::acos(u);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) a[i * n + j] += std::cos(i * t) * std::cos(j * t) * std::pow(10.0, i + j);
  }
}

}  // namespace

// Solved from the double-precision matrix, an ill-conditioned system keeps
// its solution (b = A x formed in long double; x of the unit-diagonal system
// of order 1): to 1e-5 where the same matrix rounded to single precision and
// solved there misses by more than a tenth.
TEST(NormalEquations, DoublePrecisionSolveOfAnIllConditionedMatrix) {
  const int n = 6;
  std::vector<double> ad;
  chebyshev_gram(ad, n);
  const double y_true[n] = {1.0, -2.0, 0.5, 3.0, -1.5, 0.25};
  double x_true[n];
  for (int i = 0; i < n; ++i) x_true[i] = y_true[i] / std::pow(10.0, i);
  std::vector<double> bd(n);
  for (int i = 0; i < n; ++i) {
    long double s = 0;
    for (int j = 0; j < n; ++j) s += static_cast<long double>(ad[i * n + j]) * x_true[j];
    bd[i] = static_cast<double>(s);
  }
  std::vector<float> af(ad.begin(), ad.end()), bf(bd.begin(), bd.end());
  EXPECT_GT(NE::Largest_Variance_Inflation(af.data(), n, n), NE::Double_Precision_Inflation);

  System s{n, std::vector<float>(n * n, 0.0f), std::vector<float>(n, 0.0f), {"a", "b", "c", "d", "e", "f"}, {}};
  std::vector<double> upper = ad;  // the upper triangle only, as accumulated
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) upper[i * n + j] = 12345.0;
  NE::Solution_Input in;
  in.n = n, in.rjac = s.a.data(), in.ld = n, in.vx = s.b.data(), in.names = &s.names, in.chi2 = 2.0f;
  in.rjac_dp = upper.data(), in.vx_dp = bd.data();
  std::ostringstream out;
  ASSERT_EQ(NE::Solve_Cycle(in, out, [](const std::string&) {}), NE::Solution_Status::Solved);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(s.b[i] * std::pow(10.0, i), y_true[i], 1e-5) << i;
  // The inverse, scaled by Chi2 = 2, is symmetric with a positive diagonal.
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(s.a[i * n + i], 0.0f);
    for (int j = 0; j < i; ++j) EXPECT_NEAR(s.a[i * n + j], s.a[j * n + i], 1e-5 * std::fabs(s.a[j * n + i])) << i << j;
  }

  float cond = 0.0f;
  ASSERT_TRUE(NE::Solve_Normal_Equations(af.data(), n, bf.data(), n, cond));
  double worst = 0.0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(bf[i] * std::pow(10.0, i) - y_true[i]));
  EXPECT_GT(worst, 0.1);
}

// A vanishing diagonal is found in the double-precision matrix too.
TEST(NormalEquations, DoublePrecisionSingularDiagonal) {
  std::vector<double> ad = {4, 1, 0, 0, 0, 0, 0, 0, 2}, bd = {1, 1, 1};
  System s{3, std::vector<float>(9, 0.0f), std::vector<float>(3, 0.0f), {"Scale", "Zero", "B_ov"}, {}};
  NE::Solution_Input in;
  in.n = 3, in.rjac = s.a.data(), in.ld = 3, in.vx = s.b.data(), in.names = &s.names, in.chi2 = 1.0f;
  in.rjac_dp = ad.data(), in.vx_dp = bd.data();
  std::ostringstream out;
  int bad = 0;
  EXPECT_EQ(NE::Solve_Cycle(in, out, [](const std::string&) {}, &bad), NE::Solution_Status::Singular_Diagonal);
  EXPECT_EQ(bad, 2);
}
