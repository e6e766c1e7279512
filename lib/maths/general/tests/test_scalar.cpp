/*
 * Checks the scalar helpers one group at a time: degree trigonometry, quadrant arctangent,
 * factorials, gcd and lcm, integrality tests and reduction modulo one. The library keeps an error
 * flag, its message and the tolerance Epsg as global state. The first test changes that state and
 * restores the default tolerance before it ends, because the NegligibleC checks further down
 * depend on the small default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;

TEST(MathGenFrame, ErrorStateAndTolerance) {
  Err_MathGen = true;
  Err_MathGen_Message = "x";
  Init_Err_MathGen();
  EXPECT_FALSE(Err_MathGen);
  EXPECT_TRUE(Err_MathGen_Message.empty());
  // Widening a float to double is exact, so this literal is the float nearest 1e-5 written out in
  // full.
  EXPECT_EQ(static_cast<double>(Epsg), 9.999999747378752e-6);
  // The argument equals the default tolerance itself, so the bound is inclusive.
  EXPECT_TRUE(NegligibleR(1.0e-5f));
  EXPECT_FALSE(NegligibleR(0.0005f));
  Set_Epsg(0.001f);
  EXPECT_TRUE(NegligibleR(0.0005f));
  Set_Epsg_Default();
  EXPECT_FALSE(NegligibleR(0.0005f));
}

TEST(MathGenDegrees, ClampedInverseFunctions) {
  // Arguments beyond [-1, 1], often left by rounding, are clamped to the nearer end; std::acos
  // would return NaN for them.
  EXPECT_EQ(Acosd_dp(1.0000001), 0.0);
  EXPECT_EQ(Acosd_dp(-1.5), 180.0);
  EXPECT_EQ(Acosd_dp(1.0), 0.0);
  EXPECT_EQ(Asind_sp(2.0f), 90.0f);
  EXPECT_EQ(Asind_sp(-2.0f), -90.0f);
  EXPECT_NEAR(Acosd_sp(0.5f), 60.0f, 1e-5);
  EXPECT_NEAR(Atan2d_dp(-1.0, -1.0), -135.0, 1e-12);
  EXPECT_NEAR(Atan2d_sp(1.0f, -1.0f), 135.0f, 1e-5);
  EXPECT_NEAR(Atand_dp(1.0), 45.0, 1e-12);
  EXPECT_NEAR(Sind_dp(30.0), 0.5, 1e-15);
  EXPECT_NEAR(Tand_sp(45.0f), 1.0f, 1e-6);
}

TEST(MathGenDegrees, SinglePrecisionDirectFunctionsRoundFromDouble) {
  const float c = Cosd_sp(90.0f);
  // Pi/2 is not exact in double, so the cosine is about 6e-17, not zero. Working in float
  // throughout would leave an error near 4e-8 and break the 1e-16 bound below.
  EXPECT_EQ(c, static_cast<float>(std::cos(90.0 * 0.017453292519943295)));
  EXPECT_NE(c, 0.0f);
  EXPECT_LT(std::fabs(c), 1e-16f);
}

TEST(MathGenRtan, Quadrants) {
  const double pi = 3.141592653589793;
  struct Case {
    // The pair 5e-6, 5e-6 expects 0 instead of pi/4: with both parts under the tolerance the point
    // counts as the origin.
    double y, x, rad;
  } cases[] = {{0, 0, 0}, {1, 0, pi / 2}, {0, -1, pi}, {5e-6, 5e-6, 0}, {-1, -1, -3 * pi / 4}, {1, 1, pi / 4}};
  for (const auto& c : cases) {
    double a;
    Rtan_dp(c.y, c.x, a);
    EXPECT_NEAR(a, c.rad, 1e-14) << c.y << " " << c.x;
    Rtan_dp(c.y, c.x, a, "deg");
    EXPECT_NEAR(a, c.rad * 57.29577951308232, 1e-12);
    float s;
    Rtan_sp(static_cast<float>(c.y), static_cast<float>(c.x), s);
    EXPECT_NEAR(s, c.rad, 1e-6);
  }
  double a;
  // A tiny negative y must keep its sign when x is negative: the angle stays just above -pi and
  // does not jump to +pi.
  Rtan_dp(-1e-6, -1.0, a);
  EXPECT_LT(a, -pi + 1e-5);
  EXPECT_GT(a, -pi);
}

TEST(MathGenScalar, Factorials) {
  // 12! is the largest factorial a 32-bit int holds; 13! is 6227020800, and 0 reports the
  // overflow.
  EXPECT_EQ(Factorial(12), 479001600);
  EXPECT_EQ(Factorial(13), 0);
  EXPECT_EQ(Factorial(0), 1);
  EXPECT_EQ(Factorial(-3), 1);
  EXPECT_TRUE(std::isfinite(Factorial_sp(34)));
  EXPECT_TRUE(std::isinf(Factorial_sp(35)));
  EXPECT_TRUE(std::isfinite(Factorial_dp(170)));
  EXPECT_TRUE(std::isinf(Factorial_dp(171)));
  EXPECT_TRUE(std::isinf(Factorial_dp(std::numeric_limits<int>::max())));
  EXPECT_EQ(Factorial_dp(5), 120.0);
}

TEST(MathGenScalar, GcdAndLcm) {
  struct Case {
    int a, b, gcd;
  } g[] = {{12, 18, 6}, {7, 5, 1}, {0, 5, 5}, {5, 0, 5}, {0, -4, 4}, {-12, 18, 6}, {0, 0, 0}};
  for (const auto& c : g) EXPECT_EQ(Pgcd(c.a, c.b), c.gcd) << c.a << "," << c.b;
  struct Lcm {
    // 46341 and 46343 have no common factor, and their product 2147580963 exceeds the int maximum,
    // which yields 0. A zero operand gives back the other number.
    int a, b, lcm;
  } l[] = {{4, 6, 12}, {2, 3, 6}, {2, 7, 14}, {1, 7, 7}, {0, 5, 5}, {46341, 46343, 0}};
  for (const auto& c : l) EXPECT_EQ(Ppcm(c.a, c.b), c.lcm) << c.a << "," << c.b;
}

TEST(MathGenScalar, IntegralityTests) {
  EXPECT_FALSE(ZbelongN(-2.5f));
  EXPECT_TRUE(ZbelongN(3.000004f));
  EXPECT_TRUE(ZbelongN(-4.0f));
  // Large values are integers too: no 32-bit conversion is involved.
  EXPECT_TRUE(ZbelongN(3.0e9f));
  EXPECT_TRUE(ZbelongN(-1.0e20f));
  EXPECT_FALSE(ZbelongN(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(ZbelongN(std::numeric_limits<float>::infinity()));
  EXPECT_TRUE(ZbelongV(std::vector<float>{}));
  EXPECT_FALSE(ZbelongV(std::vector<float>{1.0f, 0.5f}));
  EXPECT_TRUE(ZbelongM(Matrix<float>{{1, -2}, {0, 3}}));
  EXPECT_FALSE(ZbelongM(std::array<std::array<float, 3>, 3>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}}}));
  // Both parts of the second value lie under 1e-5, yet it is not negligible: the parts count
  // together, not one by one.
  EXPECT_TRUE(NegligibleC({3e-6f, 4e-6f}));
  EXPECT_FALSE(NegligibleC({6e-6f, 9e-6f}));
}

TEST(MathGenScalar, ModuloLat) {
  const std::vector<float> r = Modulo_Lat(std::vector<float>{-0.25f, 1.5f, -10.5f});
  ASSERT_EQ(r.size(), 3u);
  // -0.25 moves up into the unit cell, but -10.5 ends at -0.5, so a result can be negative.
  EXPECT_FLOAT_EQ(r[0], 0.75f);
  EXPECT_FLOAT_EQ(r[1], 0.5f);
  EXPECT_FLOAT_EQ(r[2], -0.5f);
  const std::array<float, 3> a = Modulo_Lat(std::array<float, 3>{1e-7f, 0.0f, 2.0f});
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[2], 0.0f);
}
