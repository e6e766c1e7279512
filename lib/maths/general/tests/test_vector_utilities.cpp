/*
 * Checks vector and matrix helpers: collinearity, common factors, equality, norms, extreme
 * positions, limits, table lookup, triangular parts, metric products and medians. Many calls take
 * an explicit length n, which may be smaller than the container, so cases with a short or zero n
 * appear beside full ones. Positions are 1-based. The tests cover float comparison within a
 * tolerance, and results that signal unusable input by a special value instead of an exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;
using VI = std::vector<int>;
using VR = std::vector<float>;

TEST(MathGenVectors, CoLinear) {
  // The first pair is 0 and 0 and gives no ratio; the remaining pairs agree on 2. Two null
  // vectors, or n = 0, are not collinear.
  EXPECT_TRUE(Co_Linear_I(VI{0, 2, 4}, VI{0, 1, 2}, 3));
  EXPECT_FALSE(Co_Linear_I(VI{1, 2, 3}, VI{2, 4, 7}, 3));
  EXPECT_FALSE(Co_Linear_I(VI{0, 1, 0}, VI{1, 0, 0}, 3));
  EXPECT_FALSE(Co_Linear_I(VI{0, 0, 0}, VI{0, 0, 0}, 3));
  EXPECT_FALSE(Co_Linear_I(VI{1, 2}, VI{1, 2}, 0));
  EXPECT_TRUE(Co_Linear_R(VR{1, 2}, VR{-0.5f, -1}, 2));
  EXPECT_FALSE(Co_Linear_R(VR{1, 2}, VR{-0.5f, 1}, 2));
  using C = std::complex<float>;
  const std::vector<C> a{{1, 1}, {2, 0}}, b{{0, 1}, {1, 1}};  // a = (1 - i) b
  EXPECT_TRUE(Co_Linear_C(a, b, 2));
  // The component ratios are 1 - i and 2, so no single complex factor links the vectors.
  const std::vector<C> c{{0, 1}, {1, 0}};
  EXPECT_FALSE(Co_Linear_C(a, c, 2));
}

TEST(MathGenVectors, CoPrime) {
  // Zero is divisible by any number, so the 1 alone decides here; a null vector is not coprime.
  EXPECT_TRUE(Co_Prime(VI{1, 0, 0}));
  EXPECT_FALSE(Co_Prime(VI{0, 0, 0}));
  EXPECT_FALSE(Co_Prime(VI{2, 4, 6}));
  EXPECT_TRUE(Co_Prime(VI{2, 3}));
  EXPECT_FALSE(Co_Prime(VI{4, 6}, 1));
  // The second argument limits the divisors tried. With 2 the common factor 3 of 9 and 15 is not
  // reached and the answer is true; without a limit it is false.
  EXPECT_TRUE(Co_Prime(VI{9, 15}, 2));
  EXPECT_FALSE(Co_Prime(VI{9, 15}));
  EXPECT_FALSE(Co_Prime(VI{}));
  EXPECT_FALSE(Co_Prime(VI{7919 * 2, 0}));
  EXPECT_EQ(Primes[0], 2);
  EXPECT_EQ(Primes[999], 7919);
}

TEST(MathGenVectors, CoPrimeVector) {
  struct Case {
    VI v, cop;
    // The factor is positive and signs stay in the reduced vector: -8, 12 becomes -2, 3 with
    // factor 4. A null vector is returned unchanged with factor 1.
    int f;
  } cases[] = {{{0, 0, 4}, {0, 0, 1}, 4},   {{6, 9, 15}, {2, 3, 5}, 3}, {{1, 1}, {1, 1}, 1},
               {{7919, 0}, {7919, 0}, 1},   {{-8, 12}, {-2, 3}, 4},     {{0, 0}, {0, 0}, 1},
               {{7907 * 1, 0}, {1, 0}, 7907}};
  for (const auto& c : cases) {
    VI cop(c.v.size());
    int f = -1;
    Co_Prime_Vector(c.v, cop, &f);
    EXPECT_EQ(cop, c.cop);
    EXPECT_EQ(f, c.f);
  }
  std::array<int, 3> cop{};
  // The factor pointer may be left out when the reduced vector is enough.
  Co_Prime_Vector(std::array<int, 3>{4, 8, 12}, cop);
  EXPECT_EQ(cop, (std::array<int, 3>{1, 2, 3}));
}

TEST(MathGenVectors, Equality) {
  // The vectors differ at the second element, which n = 1 leaves out.
  EXPECT_TRUE(Equal_Vector_R(VR{1, 2}, VR{1, 2.5f}, 1));
  EXPECT_FALSE(Equal_Vector_R(VR{1, 2}, VR{1, 2.5f}, 2));
  EXPECT_TRUE(Equal_Vector_R(VR{1}, VR{7}, 0));
  EXPECT_TRUE(Equal_Vector_R(VR{1}, VR{1.000005f}, 1));
  EXPECT_FALSE(Equal_Vector_I(VI{1, 2}, VI{1, 3}, 2));
  EXPECT_TRUE(Equal_Matrix_I(Matrix<int>{{1, 2}, {3, 4}}, Matrix<int>{{1, 9}, {9, 9}}, 1));
  EXPECT_FALSE(Equal_Matrix_I(Matrix<int>{{1, 2}, {3, 4}}, Matrix<int>{{1, 2}, {3, 5}}, 2));
  EXPECT_TRUE(Equal_Matrix_R(Matrix<float>{{1, 2}, {3, 4}}, Matrix<float>{{1, 2}, {3, 4.000005f}}, 2));
  // With a negative size nothing is compared, so the matrices count as equal.
  EXPECT_TRUE(Equal_Matrix_R(Matrix<float>{{1}}, Matrix<float>{{2}}, -1));
  std::array<std::array<int, 3>, 3> r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, s = r;
  EXPECT_TRUE(Equal_Matrix_I(r, s, 3));
  s[2][2] = -1;
  EXPECT_FALSE(Equal_Matrix_I(r, s, 3));
}

TEST(MathGenVectors, EuclideanNormAvoidsOverflowAndUnderflow) {
  // Squaring 3e30 would exceed the float range and squaring 3e-25 would vanish, so the components
  // must be scaled before they are squared.
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, VR{3e30f, 4e30f}), 5e30f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, VR{3e-25f, 4e-25f}), 5e-25f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(3, VR{1, 2, 2}), 3.0f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(3, VR{3e30f, 1e-25f, 4e30f}), 5e30f);
  EXPECT_FLOAT_EQ(Euclidean_Norm(2, VR{3e-25f, 4.0f}), 4.0f);
  EXPECT_EQ(Euclidean_Norm(0, VR{}), 0.0f);
}

TEST(MathGenVectors, ExtremeLocations) {
  // Of equal extremes the first position wins. An empty vector, or one of NaNs as below, gives 1.
  EXPECT_EQ(Imaxloc_R(VR{1, 5, 5, 2}), 2);
  EXPECT_EQ(Iminloc_I(VI{3, 1, 1}), 2);
  EXPECT_EQ(Imaxloc_I(VI{}), 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Iminloc_R(VR{nan, nan}), 1);
  // The smallest int is a valid element, so the search must work when the data start at that
  // value.
  EXPECT_EQ(Imaxloc_I(VI{std::numeric_limits<int>::min(), 4}), 2);
}

TEST(MathGenVectors, Limits) {
  // Row 0 holds the lower bounds and row 1 the upper ones, with a column per component. Both
  // bounds are inclusive, and NaN is outside.
  EXPECT_TRUE(In_Limits_sp(1, Matrix<float>{{0}, {1}}, VR{1}));
  EXPECT_FALSE(In_Limits_sp(1, Matrix<float>{{0}, {1}}, VR{std::numeric_limits<float>::quiet_NaN()}));
  EXPECT_TRUE(In_Limits_Int(2, Matrix<int>{{-1, 0}, {1, 5}}, VI{-1, 5}));
  EXPECT_FALSE(In_Limits_Int(2, Matrix<int>{{-1, 0}, {1, 5}}, VI{-1, 6}));
  EXPECT_TRUE(In_Limits_dp(0, Matrix<double>{}, std::vector<double>{}));
}

TEST(MathGenVectors, Locate) {
  const VR t{1, 2, 3, 4};
  struct Case {
    float x;
    // A value equal to an inner node belongs to the interval on its left: 2 gives 1 and 3 gives 2.
    // Values below the table give 1; the last node and beyond give n.
    int j;
  } cases[] = {{0.5f, 1}, {1, 1}, {2, 1}, {2.5f, 2}, {3, 2}, {3.5f, 3}, {4, 4}, {9, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(Locate_R(t, 4, c.x), c.j) << c.x;
    EXPECT_EQ(Locate_Rb(t, c.x), c.j) << c.x;
  }
  EXPECT_EQ(Locate_I(VI{10, 20, 30}, 3, 25), 2);
  EXPECT_EQ(Locate_Ib(VI{10, 20, 30}, 30), 3);
  // With n = 2 the table ends at 20, so 25 lies past it and gives n.
  EXPECT_EQ(Locate_I(VI{10, 20, 30}, 2, 25), 2);
  // An empty table has no interval.
  EXPECT_EQ(Locate_R(VR{}, 0, 1.0f), 0);
  EXPECT_EQ(Locate_Rb(VR{}, 1.0f), 0);
  EXPECT_EQ(Locate_R(t, 0, 2.0f), 0);
  // An n beyond the table is cut to its four entries.
  EXPECT_EQ(Locate_R(t, 10, 3.5f), 3);
}

TEST(MathGenVectors, TriangularParts) {
  const Matrix<float> a{{1, 2}, {3, 4}};
  // The requested size exceeds the matrix, so the extra row and column are zero; a smaller size
  // takes the leading block.
  const Matrix<float> u = Upper_Triangular_R(a, 3);
  EXPECT_EQ(u, (Matrix<float>{{1, 2, 0}, {0, 4, 0}, {0, 0, 0}}));
  EXPECT_EQ(Lower_Triangular_I(Matrix<int>{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 2), (Matrix<int>{{1, 0}, {4, 5}}));
  EXPECT_EQ(Upper_Triangular_I(Matrix<int>{{1, 2}, {3, 4}}, 2), (Matrix<int>{{1, 2}, {0, 4}}));
  EXPECT_EQ(Lower_Triangular_R(a, 2), (Matrix<float>{{1, 0}, {3, 4}}));
}

TEST(MathGenVectors, MetricNormAndScalar) {
  const Matrix<float> unit{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  EXPECT_EQ(Norm_R(VR{1, 0, 0}, unit), 1.0f);
  // When vector and metric sizes disagree, the result is the smallest normal float, which a caller
  // can tell apart from a true zero.
  EXPECT_EQ(Norm_R(VR{1, 0, 0}, Matrix<float>{{1, 0}, {0, 1}}), 1.1754944e-38f);
  EXPECT_EQ(Scalar_R(VR{1, 0, 0}, VR{1, 0}, unit), 1.1754944e-38f);
  // Non-symmetric g: x.(g y) with g(1,2) = 2 picks x1 * g12 * y2.
  const Matrix<float> g{{1, 2}, {0, 1}};
  EXPECT_EQ(Scalar_R(VR{1, 0}, VR{0, 1}, g), 2.0f);
  EXPECT_EQ(Scalar_R(VR{0, 1}, VR{1, 0}, g), 0.0f);
  EXPECT_EQ(Scalar_I(VI{1, 0}, VI{0, 1}, g), 2.0f);
  const std::array<std::array<float, 3>, 3> metric{{{4, 0, 0}, {0, 9, 0}, {0, 0, 1}}};
  // The squared norm is 4*1 + 9*1 = 13 with this diagonal metric.
  EXPECT_FLOAT_EQ(Norm_I(std::array<int, 3>{1, 1, 0}, metric), std::sqrt(13.0f));
  EXPECT_FLOAT_EQ(Norm_R(std::array<float, 3>{0, 1, 0}, metric), 3.0f);
  EXPECT_EQ(Norm_I(VI{1, 2}, metric), 1.1754944e-38f);
}

TEST(MathGenVectors, Median) {
  struct Case {
    VR x;
    // Just the first n values count: 5, 4, 3 give 4. For even n the two middle values are
    // averaged: 3 and 8 give 5.5 in the six-value case.
    int n;
    float med;
  } cases[] = {{{3, 1, 2}, 3, 2},           {{4, 1, 3, 2}, 4, 2.5f},         {{5}, 1, 5}, {{}, 0, 0},
               {{1, 9}, 2, 5},              {{7, 7, 7, 1, 7}, 5, 7},         {{9, 8, 1, 2, 3, 100}, 6, 5.5f},
               {{5, 4, 3, 2, 1, 0}, 3, 4}};
  for (auto& c : cases) {
    float m = -1;
    Am_Median(c.x, c.n, m);
    EXPECT_EQ(m, c.med);
  }
}
