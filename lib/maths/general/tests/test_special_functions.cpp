/*
 * Compares Bessel, Debye, Chebyshev and error functions with limits, symmetries and reference
 * values. Debye failures return zero and record a message in global state that later successes do
 * not clear, so the tests reset it before checking a fresh outcome.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/maths/general/math_general.h"

using namespace TELK_Math_General;

TEST(MathGenSpecial, BesselLimitsAndSymmetry) {
  EXPECT_EQ(BessJ0(0.000009f), 1.0f);
  // J1(x) is close to x/2, about 4.5e-6 here, but arguments this small return the limit exactly.
  EXPECT_EQ(BessJ1(0.000009f), 0.0f);
  EXPECT_EQ(BessJ1(-10.0f), -BessJ1(10.0f));
  EXPECT_EQ(BessJ(2, 0.0f), 0.0f);
  EXPECT_EQ(BessJ(3, -10.0f), -BessJ(3, 10.0f));  // upward branch
  EXPECT_EQ(BessJ(3, -2.0f), -BessJ(3, 2.0f));    // downward branch
  EXPECT_EQ(BessJ(4, -2.0f), BessJ(4, 2.0f));
  EXPECT_EQ(BessJ(0, 3.0f), BessJ0(3.0f));
  EXPECT_EQ(BessJ(1, 3.0f), BessJ1(3.0f));
  // J2(2) = 0.35283402861563773, J2(2.5) = 0.44605905843961735
  EXPECT_NEAR(BessJ(2, 2.0f), 0.35283402861563773, 2e-6);
  EXPECT_NEAR(BessJ(2, 2.5f), 0.44605905843961735, 2e-6);
  // Negative order: J(-n) = (-1)^n J(n).
  EXPECT_EQ(BessJ(-3, 2.0f), -BessJ(3, 2.0f));
  EXPECT_EQ(BessJ(-2, 2.0f), BessJ(2, 2.0f));
}

TEST(MathGenSpecial, DebyeErrors) {
  struct Case {
    int n;
    float x;
    const char* message;
  } cases[] = {{0, 1.0f, "The order for Debye function was ZERO!"},
               {-2, 1.0f, "The order for Debye function was ZERO!"},
               {5, 7.0f, "The argument was greater then 2Pi and the order >= 5!"},
               {2, -7.0f, "The argument is negative and less than 2Pi"}};
  for (const auto& c : cases) {
    Init_Err_MathGen();
    EXPECT_EQ(DEBYEN(c.n, c.x), 0.0f);
    EXPECT_TRUE(Err_MathGen);
    EXPECT_EQ(Err_MathGen_Message, c.message);
    // The reset ensures that the message checked next comes from the double overload, not from the
    // float call above.
    Init_Err_MathGen();
    EXPECT_EQ(DEBYEN(c.n, static_cast<double>(c.x)), 0.0);
    EXPECT_EQ(Err_MathGen_Message, c.message);
  }
  Init_Err_MathGen();
  EXPECT_EQ(DEBYE1(-0.1), 0.0);
  EXPECT_EQ(Err_MathGen_Message, "DEBYE1 doesn't work with negative Argument");
  // No reset is needed in between: a new error replaces the older message.
  EXPECT_EQ(DEBYE3(-0.1), 0.0);
  EXPECT_EQ(Err_MathGen_Message, "DEBYE3 doesn't work with negative Argument");
  // The state stays set after a later successful call.
  EXPECT_GT(DEBYE2(1.0), 0.0);
  EXPECT_TRUE(Err_MathGen);
  Init_Err_MathGen();
  // The series holds for |x| up to 2 pi, about 6.283, so 7 is refused.
  EXPECT_EQ(Debye_Series(3, 7.0), 0.0);
  EXPECT_EQ(Err_MathGen_Message, "The absolute value of argument for DEBYEN was greater than 2PI ");
}

TEST(MathGenSpecial, DebyeValues) {
  Init_Err_MathGen();
  EXPECT_EQ(DEBYE1(0.0), 1.0);
  // The square of 1e160 overflows a double, and the result must still be zero.
  EXPECT_EQ(DEBYE2(1e160), 0.0);
  // At 800 the exponential terms have vanished, leaving the limit (pi^2/6)/x.
  EXPECT_EQ(DEBYE1(800.0), 1.0 / (0.6079271018540267 * 800.0));
  EXPECT_EQ(DEBYEN(2, 7.0f), static_cast<float>(DEBYE2(7.0)));
  EXPECT_FALSE(Err_MathGen);
  // Negative arguments go through the series for any order.
  EXPECT_EQ(DEBYEN(2, -1.0), Debye_Series(2, -1.0));
  // The series and the Chebyshev form agree where both apply.
  for (double x : {0.5, 1.5, 3.0}) EXPECT_NEAR(Debye_Series(3, x), DEBYE3(x), 1e-9) << x;
  EXPECT_FALSE(Err_MathGen);
}

TEST(MathGenSpecial, ChebyshevSeries) {
  const std::vector<double> a{2.0, 3.0, 4.0};  // 1 + 3t + 4(2t^2 - 1)
  // The first coefficient counts half, so 2.0 contributes 1. The first argument is the highest
  // index used; -1 sums nothing.
  for (double t : {-0.9, -0.3, 0.0, 0.4, 0.8}) EXPECT_NEAR(Chebyshev_Series(2, a, t), 1 + 3 * t + 4 * (2 * t * t - 1), 1e-14);
  EXPECT_EQ(Chebyshev_Series(-1, a, 0.5), 0.0);
}

TEST(MathGenSpecial, ErfBranches) {
  EXPECT_EQ(Erf(0.0f), 0.0f);
  EXPECT_EQ(Erf(6.0f), 1.0f);
  EXPECT_EQ(Erf(-6.0f), -1.0f);
  // Points at 0.5 and just above it are both held to std::erf, so a jump between them would show.
  EXPECT_NEAR(Erf(0.5f), std::erf(0.5), 2e-7);
  EXPECT_NEAR(Erf(0.5000001f), std::erf(0.5000001), 2e-7);
  EXPECT_EQ(Erf(-1.3f), -Erf(1.3f));
  EXPECT_TRUE(std::isnan(Erf(NAN)));
}
