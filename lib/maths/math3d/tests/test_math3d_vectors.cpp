/*
 * Checks the vector and matrix basics: cross and tensor products, determinants, inverses,
 * coordinate conversions and rotations about the axes. Results are compared with values worked out
 * by hand, with a second route to the same value, or with the input after a round trip. Integer
 * routines are held to saturate at the int limits rather than wrap. The conversions depend on the
 * global tolerance Eps, so a test that changes it has to restore it before later checks.
 */
#include <gtest/gtest.h>

#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Math_3D;

using V = std::array<float, 3>;
using M = std::array<V, 3>;

TEST(Math3DVectors, SkewAndCrossProducts) {
  const V u{1.5f, -2.0f, 0.25f}, w{0.5f, 3.0f, -1.0f};
  // The order of the factors depends on the side from which the matrix is applied; the loop forms
  // both products by hand to pin that down.
  const M m = Mat_Cross_sp(u);
  V mw{}, wm{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      mw[i] += m[i][j] * w[j];
      wm[j] += w[i] * m[i][j];
    }
  const V uw = Cross_Product_sp(u, w);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(mw[i], -uw[i]);  // M.w = w x u
    EXPECT_FLOAT_EQ(wm[i], uw[i]);   // w^T.M = u x w
  }
  // The sign pattern is the transpose of the usual cross-product matrix, which is why M.w gives w
  // x u and not u x w.
  const auto mi = Mat_Cross_In({1, 2, 3});
  EXPECT_EQ(mi, (std::array<std::array<int, 3>, 3>{{{0, 3, -2}, {-3, 0, 1}, {2, -1, 0}}}));
  // complex twins: no conjugation; a real vector gives the real product
  using C = std::complex<double>;
  const auto c = Cross_Product_Cmpl_dp({C(1), C(2), C(3)}, {C(-1), C(0.5), C(4)});
  const auto d = Cross_Product_dp({1, 2, 3}, {-1, 0.5, 4});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(c[i].real(), d[i]);
    EXPECT_EQ(c[i].imag(), 0.0);
  }
  using CF = std::array<std::complex<float>, 3>;
  // Conjugating one factor would give +1 here instead of -1.
  const auto ci = Cross_Product_Cmpl_sp(CF{std::complex<float>(0, 1), 0.0f, 0.0f},
                                        CF{0.0f, std::complex<float>(0, 1), 0.0f});
  EXPECT_EQ(ci[2], std::complex<float>(-1, 0));  // i * i
  // Element [i][j] is u[i] * w[j]: [2][0] is 3*4 = 12, where a transposed result would have 6.
  const auto t = Tensor_Product_In({1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(t[2][0], 12);
  EXPECT_EQ(t[0][2], 6);
}

TEST(Math3DVectors, IntegerOverflowSaturates) {
  const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
  // 64-bit intermediates: exact where the result fits, saturated where not
  EXPECT_EQ(Cross_Product_In({65536, 0, 0}, {0, 32768, 0}), (std::array<int, 3>{0, 0, big}));
  // 65536 * -32769 is 65536 below the smallest int, so it is clamped. The case before it reaches
  // 2^31, one above the largest.
  EXPECT_EQ(Cross_Product_In({65536, 0, 0}, {0, -32769, 0}), (std::array<int, 3>{0, 0, small}));
  // Both products are near 2^62, beyond int but within 64 bits, and their difference is exactly
  // zero.
  EXPECT_EQ(Cross_Product_In({big, big, 0}, {big, big, 0}), (std::array<int, 3>{0, 0, 0}));
  // The product of the diagonal is near 2^93, which does not fit in 64 bits either, yet the result
  // must still clamp with the right sign.
  EXPECT_EQ(Determ_A_I({{{big, 0, 0}, {0, big, 0}, {0, 0, big}}}), big);
  EXPECT_EQ(Determ_A_I({{{big, 0, 0}, {0, big, 0}, {0, 0, -big}}}), small);
  // huge terms that cancel exactly
  EXPECT_EQ(Determ_A_I({{{big, big, 1}, {big, big, 2}, {small, small, 3}}}), 0);
  // big*big - (big-1)*big is exactly big, so the answer fits although the terms do not. Clamping
  // each term first would give 0.
  EXPECT_EQ(Determ_A_I({{{big, big - 1, 0}, {big, big, 0}, {0, 0, 1}}}), big);
  EXPECT_EQ(Determ_V_I({2, 0, 0}, {0, 3, 0}, {0, 0, 4}), 24);
  // This element is the negated first component, and -small is one more than an int can hold.
  EXPECT_EQ(Mat_Cross_In({small, 0, 0})[2][1], big);
}

TEST(Math3DVectors, DeterminantsAndInverses) {
  const M a{{{2, 1, 0}, {0, 3, 1}, {1, 0, 4}}};
  // Expanding along the first row: 2*(3*4 - 1*0) - 1*(0*4 - 1*1) = 24 + 1 = 25.
  EXPECT_FLOAT_EQ(Determ_A_R(a), 25.0f);
  EXPECT_FLOAT_EQ(Determ_V_R(a[0], a[1], a[2]), 25.0f);
  const M inv = Invert_sp(a);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-6f);
    }
  const M zero{};
  // A singular matrix gives the zero matrix as its result, so a caller can recognise it by that
  // value.
  EXPECT_EQ(Invert_sp({{{1, 2, 3}, {0, 0, 0}, {4, 5, 6}}}), zero);
  const M id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Invert_sp(id), id);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN determinant ends in the same zero matrix instead of spreading NaN through the result.
  EXPECT_EQ(Invert_sp({{{nan, 0, 0}, {0, 1, 0}, {0, 0, 1}}}), zero);
  // tiny but normal determinant still inverts in double precision
  const auto dinv = Invert_dp({{{1e-100, 0, 0}, {0, 1e-100, 0}, {0, 0, 1e-100}}});
  EXPECT_DOUBLE_EQ(dinv[1][1], 1e100);
  // The matrix is applied before the length is taken: (3, 0, 4) becomes (6, 0, 8), whose length is
  // 10.
  EXPECT_FLOAT_EQ(Veclength({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}, {3, 0, 4}), 10.0f);
}

TEST(Math3DVectors, CoordinateConversions) {
  struct Cyl { V x; std::string mode; float rho, phi, z; };
  // In the second case x and y are both below the default Eps of 1e-5, so phi is set to 0 where
  // the arc tangent would give -pi/4; rho keeps its small value.
  const Cyl cyl[] = {{{0, 0, 5}, "", 0, 0, 5},
                     {{5e-6f, -5e-6f, 1}, "", 7.0710678e-6f, 0, 1},
                     {{-1, 0, 2}, "D", 1, 180, 2},
                     {{0, -2, 0}, "d", 2, -90, 0},
                     {{0, -2, 0}, " D", 2, -1.5707964f, 0}};  // a blank first: radians
  for (const Cyl& c : cyl) {
    float rho, phi, z;
    Get_Cylindr_Coord_sp(c.x, rho, phi, z, c.mode);
    EXPECT_FLOAT_EQ(rho, c.rho);
    EXPECT_FLOAT_EQ(phi, c.phi) << c.mode;
    EXPECT_FLOAT_EQ(z, c.z);
  }
  struct Sph { V x; std::string mode; float r, th, ph; };
  // Theta is measured from +z, so the negative axis gives pi or 180. Phi has no meaning on the
  // axis and is returned as 0.
  const Sph sph[] = {{{0, 0, 0}, "D", 0, 0, 0},
                     {{0, 0, -2}, "", 2, 3.1415927f, 0},
                     {{0, 0, -2}, "Deg", 2, 180, 0},
                     {{1, 1, 0}, "D", 1.4142135f, 90, 45},
                     {{1e-3f, 0, 1e8f}, "", 1e8f, 0, 0}};  // on the axis within Eps
  for (const Sph& c : sph) {
    float r, th, ph;
    Get_Spheric_Coord_sp(c.x, r, th, ph, c.mode);
    EXPECT_FLOAT_EQ(r, c.r);
    EXPECT_NEAR(th, c.th, 1e-5f);
    EXPECT_NEAR(ph, c.ph, 1e-5f);
  }
  // Eps is now larger than 0.05, so x and y count as zero and phi becomes 0. Once the default is
  // back, the same point gives pi/4.
  Set_Eps(0.1f);
  float rho, phi, z;
  Get_Cylindr_Coord_sp({0.05f, 0.05f, 1}, rho, phi, z);
  EXPECT_EQ(phi, 0.0f);
  Set_Eps_Default();
  EXPECT_EQ(Eps, 1.0e-5f);
  Get_Cylindr_Coord_sp({0.05f, 0.05f, 1}, rho, phi, z);
  EXPECT_FLOAT_EQ(phi, 0.78539819f);
  // round trip for theta inside (0, pi) and phi in (-pi, pi]
  for (double th : {0.1, 1.0, 2.0, 3.0})
    for (double ph : {-3.0, -1.0, 0.5, 3.14159}) {
      std::array<double, 3> x;
      // The angles stay clear of theta = 0 and pi, where phi is lost, and of the jump in phi at
      // pi, so the inverse must return the same values.
      Get_Cart_From_Spher_dp(2.5, th, ph, x);
      double r, t, p;
      Get_Spheric_Coord_dp(x, r, t, p);
      EXPECT_NEAR(r, 2.5, 1e-14);
      EXPECT_NEAR(t, th, 1e-13);
      EXPECT_NEAR(p, ph, 1e-13);
    }
  std::array<float, 3> x;
  Get_Cart_From_Cylin_sp(2, 90, -1, x, "D");
  // The cosine of 90 degrees leaves a tiny remainder, and EXPECT_FLOAT_EQ against 0 would reject
  // it, so an absolute bound is used.
  EXPECT_NEAR(x[0], 0, 1e-6f);
  EXPECT_FLOAT_EQ(x[1], 2);
  EXPECT_FLOAT_EQ(x[2], -1);
}

TEST(Math3DVectors, Rotations) {
  // Angles are in degrees, and a positive one turns x to y about OZ, y to z about OX and z to x
  // about OY.
  const V x = Rotate_OZ({1, 0, 0}, 90);
  EXPECT_NEAR(x[0], 0, 1e-7f);
  EXPECT_FLOAT_EQ(x[1], 1);
  // The component along the rotation axis must pass through unchanged, so it is compared exactly.
  EXPECT_EQ(x[2], 0);
  const V y = Rotate_OX({0, 1, 0}, 90);
  EXPECT_NEAR(y[1], 0, 1e-7f);
  EXPECT_FLOAT_EQ(y[2], 1);
  const V z = Rotate_OY({0, 0, 1}, 90);  // z turns to x
  EXPECT_FLOAT_EQ(z[0], 1);
  EXPECT_NEAR(z[2], 0, 1e-7f);
}
