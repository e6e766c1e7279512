/*
 * Checks the real, tabulated and cubic harmonics, the Bessel functions and the Slater integrals
 * against known values and against each other. Where two entry points compute the same quantity,
 * one serves as reference for the other: angle form against vector form, table form against plain
 * form, pair and run forms against single integrals. EXPECT_EQ on floating values marks results
 * that must agree exactly, while EXPECT_NEAR allows for rounding. The tests share only the
 * library's global error state, and those that read it first set it themselves through a library
 * call or by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <sstream>

#include "lib/maths/harmonics/spherical_harmonics.h"

using namespace TELK_Spherical_Harmonics;
using V3 = std::array<float, 3>;

// P(2, 0, 0.5) = (3 * 0.25 - 1) / 2 = -0.125 fixes the scale, and P(1, 1, 0) = -1 fixes the sign
// factor for odd m. The zeros cover m > l, |x| > 1 and negative m.
TEST(RealHarmonics, LegendreValuesAndDomain) {
  EXPECT_FLOAT_EQ(Associated_Legendre(2, 0, 0.5f), -0.125f);
  EXPECT_FLOAT_EQ(Associated_Legendre(1, 1, 0.0f), -1.0f);
  for (float x : {-1.0f, 0.3f, 1.0f}) EXPECT_EQ(Associated_Legendre(3, 4, x), 0.0f);
  EXPECT_EQ(Associated_Legendre(2, 1, 1.5f), 0.0f);
  EXPECT_EQ(Associated_Legendre(2, -1, 0.5f), 0.0f);
}

TEST(RealHarmonics, VectorFormValuesSignsAndPoles) {
  // For l = 0 the direction is irrelevant, so even a zero vector gives 1 / sqrt(4 pi) = 0.2820948.
  EXPECT_FLOAT_EQ(Real_Spherical_Harmonic(0, 0, -1, V3{0, 0, 0}), 0.28209478f);
  // With m = 0 the sine type contains sin(0), so it vanishes in every direction.
  for (V3 v : {V3{0, 0, 1}, V3{1, 2, 3}, V3{0, 0, 0}}) EXPECT_EQ(Real_Spherical_Harmonic(1, 0, -1, v), 0.0f);
  EXPECT_NEAR(Real_Spherical_Harmonic(1, 0, 1, V3{0, 0, 1}), 0.4886025f, 1e-7f);
  EXPECT_NEAR(Real_Spherical_Harmonic(1, 1, 1, V3{1, 0, 0}), -0.4886025f, 1e-7f);
  // Within 1e-5 of a pole the azimuth is 0.
  EXPECT_NEAR(Real_Spherical_Harmonic(1, 1, 1, V3{0.001f, 0.001f, 0.999999f}), -0.000696f, 2e-6f);
  for (int l = 1; l <= 4; ++l)
    for (int m = 0; m <= l; ++m) EXPECT_EQ(Real_Spherical_Harmonic(l, m, 1, V3{0, 0, 0}), 0.0f);
  // (1, 2, 2) and (0.5, 1, 1) point the same way with lengths 3 and 1.5, so a missing
  // normalisation would show up here.
  for (int m = 0; m <= 2; ++m)
    for (int p : {-1, 1})
      EXPECT_NEAR(Real_Spherical_Harmonic(2, m, p, V3{1, 2, 2}), Real_Spherical_Harmonic(2, m, p, V3{0.5f, 1, 1}),
                  1e-6f);
  // Parity 0 is the sine type, 5 the cosine type; m > l gives 0.
  const V3 v{0.3f, 0.5f, -0.2f};
  EXPECT_EQ(Real_Spherical_Harmonic(3, 2, 0, v), Real_Spherical_Harmonic(3, 2, -1, v));
  EXPECT_EQ(Real_Spherical_Harmonic(3, 2, 5, v), Real_Spherical_Harmonic(3, 2, 1, v));
  EXPECT_EQ(Real_Spherical_Harmonic(1, 2, 1, v), 0.0f);
  EXPECT_EQ(Real_Spherical_Harmonic_Ang(1, 2, 1, 30.0f, 40.0f), 0.0f);
}

TEST(RealHarmonics, AngleFormMatchesVectorForm) {
  EXPECT_NEAR(Real_Spherical_Harmonic_Ang(0, 0, 1, 12.0f, 77.0f), 0.2820948f, 1e-7f);
  // Unlike the vector form, the angle form gives 0 for the sine type at l = 0, which is why the
  // comparison loop below skips that case.
  EXPECT_EQ(Real_Spherical_Harmonic_Ang(0, 0, -1, 12.0f, 77.0f), 0.0f);
  const double d = 0.017453292519943295;
  for (float theta : {10.0f, 63.0f, 120.0f, 171.0f})
    for (float phi : {-150.0f, 20.0f, 95.0f}) {
      // The direction is built in double and rounded once to float, so the tolerance below mainly
      // covers the library's own single-precision rounding. The chosen angles stay clear of the
      // poles, where the vector form replaces the azimuth by 0.
      const V3 v{static_cast<float>(std::sin(theta * d) * std::cos(phi * d)),
                 static_cast<float>(std::sin(theta * d) * std::sin(phi * d)), static_cast<float>(std::cos(theta * d))};
      for (int l = 0; l <= 6; ++l)
        for (int m = 0; m <= l; ++m)
          for (int p : {-1, 1}) {
            if (l == 0 && p < 0) continue;  // the vector form returns the constant for any parity
            EXPECT_NEAR(Real_Spherical_Harmonic_Ang(l, m, p, theta, phi), Real_Spherical_Harmonic(l, m, p, v), 3e-6f)
                << l << m << p;
          }
    }
}

TEST(RealHarmonics, BesselEnvelopeAndErrorReset) {
  // The expected numbers agree with 0.5 log10(6.28 n) - n log10(1.36 x / n). For n = 1, x = 1 this
  // is 0.39898 - 0.13354 = 0.26544.
  EXPECT_NEAR(Bessel_Envelope(1, 1.0), 0.26544091, 5e-8);
  EXPECT_NEAR(Bessel_Envelope(10, 1.0), 9.5635907, 5e-7);
  Err_Spher = true;
  Err_Spher_Mess = "x";
  Init_Err_Spher();
  EXPECT_FALSE(Err_Spher);
  EXPECT_TRUE(Err_Spher_Mess.empty());
}

TEST(TabulatedHarmonics, FactorsAndRange) {
  // The density factor is applied on top of the normalised harmonic: at l = 0 the product is
  // 0.2820948 * 0.2820948 = 1 / (4 pi), and for (1, 0) along z it is 1 / pi.
  EXPECT_NEAR(Real_Spherical_Harmonic_Tab(0, 0, 1, V3{0, 0, 0}), 0.079577476f, 1e-9f);
  EXPECT_EQ(Real_Spherical_Harmonic_Tab(0, 0, -1, V3{1, 0, 0}), 0.0f);
  EXPECT_NEAR(Real_Spherical_Harmonic_Tab(1, 0, 1, V3{0, 0, 1}), 0.31830987f, 1e-7f);
  EXPECT_NEAR(Real_Spherical_Harmonic_Tab(1, 1, 1, V3{1, 0, 0}), -0.31830984f, 1e-7f);
  const V3 v{0.2f, -0.7f, 0.4f};
  EXPECT_EQ(Real_Spherical_Harmonic_Tab(11, 0, 1, v), 0.0f);
  EXPECT_EQ(Real_Spherical_Harmonic_Tab(10, 11, 1, v), 0.0f);
  EXPECT_EQ(Real_Spherical_Harmonic_Tab(3, 4, 1, v), 0.0f);
  for (int l = 1; l <= 10; ++l) EXPECT_EQ(Real_Spherical_Harmonic_Tab(l, 0, -1, v), 0.0f);
  // The sine column differs from the cosine column at (3, 1).
  EXPECT_EQ(Density_Norm_Table[3][1][0], 0.70087814);
  EXPECT_EQ(Density_Norm_Table[3][1][1], 0.7008782);
  for (int l = 1; l <= 10; ++l)
    for (int m = 0; m <= l; ++m)
      for (int p : {-1, 1}) {
        const double f = Density_Norm_Table[l][m][p > 0 ? 0 : 1];
        // Exact equality holds only if the float harmonic is widened, multiplied in double and
        // rounded once; a product formed in float could differ in the last bit.
        EXPECT_EQ(Real_Spherical_Harmonic_Tab(l, m, p, v),
                  static_cast<float>(static_cast<double>(Real_Spherical_Harmonic(l, m, p, v)) * f));
      }
}

TEST(CubicHarmonics, OrdersIndicesAndAxes) {
  EXPECT_FLOAT_EQ(Cubic_Harmonic(0, 5, V3{0, 0, 0}), 0.28209478f);
  for (int l : {4, 6, 8, 10, 12, 14, 16, 20}) EXPECT_EQ(Cubic_Harmonic(l, 1, V3{0, 0, 0}), 0.0f);
  const V3 v{0.3f, -0.8f, 0.5f};
  // Order 4 has a single harmonic, so j is ignored. Order 6 has two, and any j other than 1
  // selects the second.
  EXPECT_EQ(Cubic_Harmonic(4, 1, v), Cubic_Harmonic(4, 2, v));
  EXPECT_EQ(Cubic_Harmonic(4, 0, v), Cubic_Harmonic(4, 2, v));
  EXPECT_EQ(Cubic_Harmonic(6, 0, v), Cubic_Harmonic(6, 2, v));
  EXPECT_EQ(Cubic_Harmonic(6, 7, v), Cubic_Harmonic(6, 2, v));
  EXPECT_NE(Cubic_Harmonic(6, 1, v), Cubic_Harmonic(6, 2, v));
  EXPECT_EQ(Cubic_Harmonic(14, 1, v), Cubic_Harmonic(14, 2, v));
  for (int l : {1, 2, 5, 11, 13, 21, -4}) EXPECT_EQ(Cubic_Harmonic(l, 1, v), 0.0f) << l;
  EXPECT_NEAR(Cubic_Harmonic(4, 1, V3{0, 0, 1}), 0.6463603f, 1e-6f);
  EXPECT_EQ(Cubic_Harmonic(4, 1, V3{0, 0, 2}), Cubic_Harmonic(4, 1, V3{0, 0, 1}));
  // The three axes are equivalent under cubic symmetry, so one value per order must hold for x, y
  // and z alike; a mistyped exponent in one coordinate would break that.
  const std::vector<std::pair<int, float>> axial{{4, 0.6463603f}, {6, 0.3596017f}, {12, 0.9809883f}, {20, 1.212769f}};
  for (V3 axis : {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}}) {
    for (auto [l, want] : axial) EXPECT_NEAR(Cubic_Harmonic(l, 1, axis), want, 2e-6f) << l;
    for (int l : {6, 10, 12, 16, 18, 20}) EXPECT_NEAR(Cubic_Harmonic(l, 2, axis), 0.0f, 1e-6f) << l;
    for (int l : {3, 7, 9}) EXPECT_NEAR(Cubic_Harmonic(l, 1, axis), 0.0f, 1e-6f) << l;
    EXPECT_NEAR(Cubic_Harmonic(9, 2, axis), 0.0f, 1e-6f);
  }
  const V3 diag{1, 1, 1}, v123{1, 2, 3};
  // K(3, 1) is sqrt(105 / (4 pi)) x y z, which at (1, 1, 1) / sqrt(3) gives 2.89061 * 0.19245 =
  // 0.5563.
  EXPECT_NEAR(Cubic_Harmonic(3, 1, diag), 0.5562984f, 1e-6f);
  // K(4, 1) is proportional to x^4 + y^4 + z^4 - 3/5, that is 2/5 on an axis and -4/15 on the
  // diagonal, so the value is -2/3 of 0.6463603.
  EXPECT_NEAR(Cubic_Harmonic(4, 1, diag), -0.4309069f, 1e-6f);
  EXPECT_NEAR(Cubic_Harmonic(6, 1, diag), 0.639292f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic(12, 2, diag), -0.5806932f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic(20, 2, diag), -0.9407709f, 3e-6f);
  EXPECT_NEAR(Cubic_Harmonic(9, 2, v123), -0.5500984f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic(10, 2, v123), 0.3640044f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic(20, 1, v123), 0.4109847f, 3e-6f);
}

TEST(CubicHarmonics, AngleForm) {
  EXPECT_NEAR(Cubic_Harmonic_Ang(0, 3, 40.0f, 10.0f), 0.2820948f, 1e-7f);
  for (auto [t, f] : {std::pair{0.0f, 0.0f}, {90.0f, 0.0f}, {90.0f, 90.0f}})
    EXPECT_NEAR(Cubic_Harmonic_Ang(4, 1, t, f), 0.64636034f, 2e-6f);
  // theta = acos(1 / sqrt(3)) = 54.73561 with phi = 45 is the (1, 1, 1) direction, so the vector
  // form's diagonal values apply.
  EXPECT_NEAR(Cubic_Harmonic_Ang(4, 1, 54.73561f, 45.0f), -0.43090692f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic_Ang(3, 1, 0.0f, 0.0f), 0.0f, 1e-7f);
  EXPECT_NEAR(Cubic_Harmonic_Ang(3, 1, 54.73561f, 45.0f), 0.5562984f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic_Ang(6, 1, 0.0f, 0.0f), 0.3596017f, 2e-6f);
  EXPECT_NEAR(Cubic_Harmonic_Ang(6, 1, 90.0f, 0.0f), 0.3596017f, 2e-6f);
  EXPECT_EQ(Cubic_Harmonic_Ang(6, 2, 33.0f, 21.0f), Cubic_Harmonic_Ang(6, 7, 33.0f, 21.0f));
  EXPECT_NEAR(Cubic_Harmonic_Ang(6, 2, 90.0f, 0.0f), 0.0f, 1e-6f);
  // Order 12 is rejected here although the vector form accepts it.
  for (int l : {1, 2, 5, 11, 12, -1}) EXPECT_EQ(Cubic_Harmonic_Ang(l, 1, 33.0f, 21.0f), 0.0f) << l;
}

TEST(CubicHarmonics, AllowedListsAndErrors) {
  std::vector<std::array<int, 2>> pairs;
  int count = -1;
  // Trailing blanks in the symbol are ignored, whereas the leading blank in " 23" further down
  // makes it unknown.
  pikout_lj_cubic("m3m  ", pairs, count);
  EXPECT_FALSE(Err_Spher);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(pairs, (std::vector<std::array<int, 2>>{{0, 1}, {4, 1}, {6, 1}, {8, 1}, {10, 1}}));

  std::ostringstream out;
  pikout_lj_cubic("m3m", pairs, count, &out);
  EXPECT_EQ(out.str(),
            " => Allowed cubic harmonics for point group < Oh, m3m >\n => Five coefficients\n"
            "  (  0  1)  (  4  1)  (  6  1)  (  8  1)  ( 10  1)\n");
  std::ostringstream out23;
  pikout_lj_cubic("23", pairs, count, &out23);
  EXPECT_EQ(count, 11);
  // The search starts before the final newline and so isolates the last line. Each pair takes 10
  // characters, two blanks plus "(lll jjj)" with width-3 numbers, so 11 pairs and the newline make
  // 111: all pairs stand on one line.
  EXPECT_EQ(out23.str().substr(out23.str().rfind('\n', out23.str().size() - 2) + 1).size(), 111u);

  const std::vector<std::pair<const char*, int>> known{{"m3", 7}, {"432", 6}, {"-43m", 8}};
  for (auto [g, n] : known) {
    pikout_lj_cubic(g, pairs, count);
    EXPECT_EQ(count, n) << g;
  }
  for (const char* bad : {"m-3m", "M3M", " 23", ""}) {
    // Recognisable values are loaded first, so that any write to count or pairs on the error path
    // is detected.
    count = 6;
    pairs.assign(2, {7, 7});
    pikout_lj_cubic(bad, pairs, count, &out);
    EXPECT_TRUE(Err_Spher) << bad;
    EXPECT_EQ(Err_Spher_Mess, " Wrong cubic point group passed to subroutine: pikout_lj_cubic ");
    EXPECT_EQ(count, 6);
    EXPECT_EQ(pairs, (std::vector<std::array<int, 2>>(2, {7, 7})));
  }
  // A valid call after a failed one must clear the error flag.
  pikout_lj_cubic("432", pairs, count);
  EXPECT_FALSE(Err_Spher);
}

TEST(SphericalBessel, ZeroSmallAndClosedForms) {
  std::vector<double> sj, dj;
  int nm = -1;
  Spherical_Bessel_Jn(3, 0.0, nm, sj, dj);
  EXPECT_EQ(nm, 3);
  EXPECT_EQ(std::vector<double>(sj.begin(), sj.begin() + 4), (std::vector<double>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<double>(dj.begin(), dj.begin() + 4), (std::vector<double>{0, 1.0 / 3.0, 0, 0}));
  sj.clear();
  dj.clear();
  // An argument this small takes the x = 0 values. The vectors were emptied, so dj[1] = 1/3 shows
  // that index 1 is filled even when only order 0 is requested.
  Spherical_Bessel_Jn(0, 1e-31, nm, sj, dj);
  EXPECT_EQ(nm, 0);
  EXPECT_EQ(dj[1], 1.0 / 3.0);

  Spherical_Bessel_Jn(1, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 1);
  EXPECT_NEAR(sj[0], 0.841470985, 1e-9);
  EXPECT_NEAR(sj[1], 0.301168679, 1e-9);
  // These follow from j0' = -j1 and j1' = j0 - 2 j1 / x, here 0.841471 - 0.602337 = 0.239134.
  EXPECT_NEAR(dj[0], -0.301168679, 1e-9);
  EXPECT_NEAR(dj[1], 0.239133627, 1e-9);

  Spherical_Bessel_Jn(10, 1.0, nm, sj, dj);
  EXPECT_EQ(nm, 10);
  EXPECT_NEAR(sj[0], std::sin(1.0), 1e-15);
  EXPECT_NEAR(sj[1], std::sin(1.0) - std::cos(1.0), 1e-15);
  // This is the three-term recurrence at x = 1. Its right side subtracts two nearly equal numbers,
  // so the tolerance scales with the larger term sj[k - 1], not with the result.
  for (int k = 1; k < 10; ++k) EXPECT_NEAR(sj[k + 1], (2 * k + 1) * sj[k] - sj[k - 1], 1e-12 * std::fabs(sj[k - 1]));

  // x = 1e-3, n = 60: orders above 44 are not computed and stay as they were.
  sj.assign(61, -7.0);
  dj.assign(61, -7.0);
  Spherical_Bessel_Jn(60, 1e-3, nm, sj, dj);
  EXPECT_EQ(nm, 44);
  EXPECT_EQ(Start_Order_Magnitude(1e-3, 200), 44);
  for (int k = 45; k <= 60; ++k) {
    EXPECT_EQ(sj[k], -7.0);
    EXPECT_EQ(dj[k], -7.0);
  }
  EXPECT_GT(Start_Order_Digits(1.0, 10, 15), 10);
}

TEST(SlaterBessel, ClosedFormsRangeAndHighOrders) {
  // With s^2 + z^2 = 6.25 the l = 0 integrals are 1 / 6.25 = 0.16, 2z / 6.25^2 = 0.1024 and (6z^2
  // - 2s^2) / 6.25^3 = 0.079872.
  EXPECT_NEAR(Slater_Bessel_Integral(-1, 0, 2.0f, 1.5f), 0.16f, 1e-7f);
  EXPECT_NEAR(Slater_Bessel_Integral(0, 0, 2.0f, 1.5f), 0.1024f, 1e-7f);
  EXPECT_NEAR(Slater_Bessel_Integral(1, 0, 2.0f, 1.5f), 0.079872f, 1e-7f);
  EXPECT_NEAR(Slater_Bessel_Integral(2, 2, 3.0f, 0.7f), 0.0086995f, 1e-7f);
  // The integral is computed only for l >= 0 and n >= l - 1; these three calls each break one of
  // the conditions.
  EXPECT_EQ(Slater_Bessel_Integral(-2, 0, 2.0f, 1.5f), 0.0f);
  EXPECT_EQ(Slater_Bessel_Integral(0, 2, 2.0f, 1.5f), 0.0f);
  EXPECT_EQ(Slater_Bessel_Integral(3, -1, 2.0f, 1.5f), 0.0f);
  // l = 13: l!(2s)^l / (s^2+z^2)^(l+1), beyond a 32-bit l!.
  const double l13 = 6227020800.0 * std::pow(2.0 * 1.5, 13) / std::pow(1.5 * 1.5 + 4.0, 14);
  EXPECT_NEAR(Slater_Bessel_Integral(12, 13, 2.0f, 1.5f), l13, 1e-5 * l13);
}

// Orders n and n + 1 at once are the two single values exactly, at the ends
// of the range (n = l - 2, l - 1, l) and beyond.
TEST(SlaterBessel, PairEqualsTwoSingleValues) {
  for (int l = -1; l <= 6; ++l)
    for (int n = -3; n <= 12; ++n) {
      // Starting from -1 shows that both outputs are written even when the order is out of range
      // and the result is 0.
      double a = -1.0, b = -1.0;
      Slater_Bessel_Integral_Pair_dp(n, l, 2.3, 1.7, a, b);
      EXPECT_EQ(a, Slater_Bessel_Integral_dp(n, l, 2.3, 1.7)) << n << " " << l;
      EXPECT_EQ(b, Slater_Bessel_Integral_dp(n + 1, l, 2.3, 1.7)) << n << " " << l;
    }
  // A run of orders l - 1 .. nmax: each the single value exactly.
  for (int l = 0; l <= 6; ++l)
    for (int nmax = l - 1; nmax <= 12; ++nmax) {
      // The shortest run, nmax = l - 1, holds one value, and order n sits at index n - l + 1.
      std::vector<double> run(static_cast<std::size_t>(nmax - l + 2), -1.0);
      Slater_Bessel_Integral_Run_dp(nmax, l, 2.3, 1.7, run.data());
      for (int n = l - 1; n <= nmax; ++n) EXPECT_EQ(run[static_cast<std::size_t>(n - l + 1)], Slater_Bessel_Integral_dp(n, l, 2.3, 1.7)) << n << " " << l;
    }
}
