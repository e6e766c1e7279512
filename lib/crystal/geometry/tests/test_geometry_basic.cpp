/*
 * Checks the angle, distance, rotation and standard-deviation routines against values that can be
 * worked out by hand. Small helpers build a cell and multiply matrices, so that composed rotations
 * can be compared with products of single ones. The routines report failure through the shared
 * Err_Geometry flag and Err_Geometry_Mess text. Several tests therefore call Init_Err_Geometry
 * between a call that is refused and the next check of that state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lib/crystal/geometry/geometry_calc.h"

using namespace TELK_Geometry_Calc;

namespace {

// Standard deviations default to zero, so a sigma computed with such a cell can come only from the
// coordinates.
Cell_Type make_cell(Vec3 len, Vec3 ang, Vec3 slen = {0, 0, 0}, Vec3 sang = {0, 0, 0}) {
  Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, c, std::string("A"), slen, sang);
  return c;
}

// Treats v as a column vector, which fixes the sense of rotation expected from Matrix_Rz below.
Vec3 apply(const Mat3& m, const Vec3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 mul(const Mat3& a, const Mat3& b) {
  // The zero start matters because the loops accumulate into r.
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

}  // namespace

TEST(GeometryBasic, DihedralSignsAndDegenerateCases) {
  const Vec3 p1{1, 0, 0}, p2{0, 0, 0}, p3{0, 0, 1};
  // The half turn is reported as -180, not +180; p1 and p4 lie on opposite sides of the p2-p3
  // axis.
  EXPECT_FLOAT_EQ(Dihedral_Angle(p1, p2, p3, {-1, 0, 1}), -180.0f);
  const float cis = Dihedral_Angle(p1, p2, p3, {1, 0, 1});
  EXPECT_EQ(cis, 0.0f);
  // EXPECT_EQ accepts both zeros, so the sign bit is needed to pin the result to -0.
  EXPECT_TRUE(std::signbit(cis));
  // Seen along p2-p3 (the z axis), p4 is turned 60 degrees from p1 from x towards y, and
  // Dihedral_Angle counts that as -60.
  const Vec3 p4{0.5f, std::sqrt(3.0f) / 2, 1};
  EXPECT_NEAR(Dihedral_Angle(p1, p2, p3, p4), -60.0f, 1e-4);
  // The same case as bond vectors: p2-p1, p3-p2 and p4-p3.
  EXPECT_NEAR(Dihedral_Angle_Vectors({-1, 0, 0}, {0, 0, 1}, {0.5f, std::sqrt(3.0f) / 2, 0}), -60.0f, 1e-4);
  // collinear points
  EXPECT_EQ(Dihedral_Angle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}), 0.0f);
  // torsion with sigma: opposite sign
  const Cell_Type c = make_cell({1, 1, 1}, {90, 90, 90});
  float t, s;
  // In a cubic cell of edge 1 the fractional coordinates equal the Cartesian ones, so p1 to p4 can
  // be reused as they are. Empty sigmas mean zero.
  Torsion_And_Sigma(c, p1, p2, p3, p4, {}, {}, {}, {}, t, s);
  EXPECT_FALSE(Err_Geometry);
  EXPECT_NEAR(t, 60.0f, 1e-3);
  EXPECT_EQ(s, 0.0f);
  Torsion_And_Sigma(c, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {}, {}, {}, {}, t, s);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, "Problem in Torsion and Sigma routine!. Please check!");
  EXPECT_EQ(t, 0.0f);
}

TEST(GeometryBasic, AnglesBetweenVectors) {
  const Vec3 x{1, 0, 0}, y{0, 1, 0}, z0{0, 0, 0};
  EXPECT_FLOAT_EQ(Angle_UvR(x, y), 90.0f);
  // A zero vector has no direction; the expected answer is 0, not NaN.
  EXPECT_EQ(Angle_UvR(x, z0), 0.0f);
  EXPECT_EQ(Angle_UvR(x, Vec3{3, 0, 0}), 0.0f);
  EXPECT_FLOAT_EQ(Angle_UvR(x, Vec3{-2, 0, 0}), 180.0f);
  const Vec3 a{0.1f, 0.1f, 0.1f};
  EXPECT_EQ(Angle_UvR(a, a), 0.0f);  // cosine may round above 1
  const Cell_Type hex = make_cell({3, 3, 5}, {90, 90, 120});
  // Integer indices need the metric tensor: a.b = 3 x 3 x cos 120 = -4.5, divided by 3 x 3 gives
  // -0.5, hence 120 degrees.
  EXPECT_NEAR(Angle_UvI(std::array<int, 3>{1, 0, 0}, std::array<int, 3>{0, 1, 0}, hex.GD), 120.0f, 1e-4);
  const std::vector<float> u4{1, 0, 0, 0}, v4{0, 0, 0, 1};
  EXPECT_FLOAT_EQ(Angle_UvR(u4, v4), 90.0f);
}

TEST(GeometryBasic, Reductions) {
  // 3 pi/2 less one full turn is -pi/2.
  EXPECT_NEAR(Reduce_Angle(3.0f * 3.14159265f / 2.0f), -3.14159265f / 2.0f, 1e-6);
  EXPECT_FLOAT_EQ(Reduce_Angle(7.0f), 0.7168147f);
  // At the ends of the range the sign flips: +pi comes back as -pi, and -pi as +pi.
  EXPECT_FLOAT_EQ(Reduce_Angle(3.14159265358979f), -3.1415925f);
  EXPECT_FLOAT_EQ(Reduce_Angle(-3.14159265358979f), 3.1415925f);
  // Three full turns are added: -25 + 6 pi = -6.150444.
  EXPECT_FLOAT_EQ(Reduce_Angle(-25.0f), -6.150444f);
  EXPECT_FLOAT_EQ(Reduce_Frac(-0.25f), 0.75f);
  EXPECT_EQ(Reduce_Frac(1.0f), 0.0f);
  EXPECT_FLOAT_EQ(Reduce_Frac(-10.5f), -0.5f);
  const std::vector<float> v{-0.25f, 1.0f, 2.5f};
  const auto r = Reduce_Frac_V(v);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_FLOAT_EQ(r[2], 0.5f);
  EXPECT_FLOAT_EQ(Reduce_Angle_V(std::vector<float>{7.0f})[0], 0.7168147f);
}

TEST(GeometryBasic, Distances) {
  const Cell_Type c = make_cell({4, 5, 6}, {90, 100, 90});
  const Vec3 x0{0.1f, 0.2f, 0.3f}, x1{0.4f, -0.1f, 0.8f};
  const float d = Cell_Distance(x0, x1, c);
  const double dd = Cell_Distance_dp({0.1, 0.2, 0.3}, {0.4, -0.1, 0.8}, c);
  // metric-tensor form
  double g = 0;
  // The difference x1 - x0; d squared is e G e = 1.44 + 2.25 + 9 - 1.25 = 11.44, so d is about
  // 3.38. The last term comes from the 100 degree angle between a and c.
  const double e[3] = {0.3, -0.3, 0.5};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g += e[i] * c.GD[i][j] * e[j];
  EXPECT_NEAR(d, std::sqrt(g), 1e-5);
  EXPECT_NEAR(dd, std::sqrt(g), 1e-5);
  EXPECT_FLOAT_EQ(Point_Distance({0, 0, 0}, {3, 4, 0}), 5.0f);
  EXPECT_FLOAT_EQ(Point_Distance({0, 0, 0}, {3, 4, 0}, std::string("c")), 5.0f);
  // An unknown coordinate code yields 0 instead of a distance.
  EXPECT_EQ(Point_Distance({0, 0, 0}, {3, 4, 0}, std::string("X")), 0.0f);
  // With "S" the triples are spherical with angles in degrees: two unit vectors at right angles,
  // sqrt(2) apart.
  EXPECT_NEAR(Point_Distance({1, 90, 0}, {1, 90, 90}, std::string("S")), std::sqrt(2.0f), 1e-6);
}

TEST(GeometryBasic, RotationMatrices) {
  const Vec3 r = apply(Matrix_Rz(90, std::string("D")), {1, 0, 0});
  EXPECT_NEAR(r[0], 0, 1e-7);
  EXPECT_NEAR(r[1], 1, 1e-7);
  // radians without a code or with another code
  const Mat3 a = Matrix_Rx(0.5f), b = Matrix_Rx(0.5f, std::string("R"));
  EXPECT_EQ(a, b);
  // Pins the order of the product: Rz(phi) Ry(theta) Rz(chi).
  const Mat3 p = Matrix_PhiTheChi(30, 40, 50, std::string("D"));
  const Mat3 q = mul(mul(Matrix_Rz(30, std::string("d")), Matrix_Ry(40, std::string("d"))),
                     Matrix_Rz(50, std::string("d")));
  // Takes degrees without a code, unlike Matrix_Rx above, which reads a bare number as radians.
  const Mat3 x = Matrix_RxRyRz(10, 20, 30);
  const Mat3 y = mul(mul(Matrix_Rx(10, std::string("D")), Matrix_Ry(20, std::string("D"))),
                     Matrix_Rz(30, std::string("D")));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(p[i][j], q[i][j], 1e-6);
      EXPECT_NEAR(x[i][j], y[i][j], 1e-6);
    }
}

TEST(GeometryFrames, PhiTheChiAndOmegaChiPhi) {
  const auto D = std::optional<std::string>("D");
  float f, t, c;
  Init_Err_Geometry();
  Get_PhiTheChi(Matrix_PhiTheChi(30, 40, 50, D), f, t, c, D);
  EXPECT_NEAR(f, 30, 1e-3);
  EXPECT_NEAR(t, 40, 1e-3);
  EXPECT_NEAR(c, 50, 1e-3);
  // theta 0 and 180 keep the sign of chi, so the angles rebuild the matrix
  Get_PhiTheChi(Matrix_Rz(-40, D), f, t, c, D);
  // At theta 0 both outer rotations turn about z and only their sum is fixed, so phi is set to 0
  // and chi carries the whole -40.
  EXPECT_NEAR(f, 0, 1e-4);
  EXPECT_NEAR(t, 0, 1e-4);
  EXPECT_NEAR(c, -40, 1e-3);
  Get_PhiTheChi(Matrix_PhiTheChi(0, 180, -70, D), f, t, c, D);
  EXPECT_NEAR(t, 180, 1e-3);
  EXPECT_NEAR(c, -70, 1e-3);
  Get_PhiTheChi(Matrix_PhiTheChi(0, 180, 70, D), f, t, c, D);
  EXPECT_NEAR(c, 70, 1e-3);
  float o, ch, ph;
  Get_OmegaChiPhi(Matrix_Rz(-40, D), o, ch, ph, D);
  EXPECT_NEAR(o, 0, 1e-4);
  EXPECT_NEAR(ch, 0, 1e-4);
  // The outer angles enter with opposite sign here, so Rz(-40) reads as phi = +40; the next case
  // shows the full product Rz(-omega) Ry(chi) Rz(-phi).
  EXPECT_NEAR(ph, 40, 1e-3);
  Get_OmegaChiPhi(mul(mul(Matrix_Rz(-10, D), Matrix_Ry(20, D)), Matrix_Rz(-30, D)), o, ch, ph, D);
  EXPECT_NEAR(o, 10, 1e-3);
  EXPECT_NEAR(ch, 20, 1e-3);
  EXPECT_NEAR(ph, 30, 1e-3);
  const Mat3 I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Get_PhiTheChi(I, f, t, c);
  EXPECT_EQ(f + t + c, 0.0f);
  EXPECT_FALSE(Err_Geometry);
  // a column scaled by 1.001: refused, angles unchanged
  Mat3 bad = Matrix_PhiTheChi(30, 40, 50, D);
  // The squared length of the column becomes 1.002, enough for the orthogonality check to refuse
  // the matrix.
  for (int i = 0; i < 3; ++i) bad[i][0] *= 1.001f;
  // A value no result would give, so that an untouched output can be recognised.
  f = t = c = 7;
  Get_PhiTheChi(bad, f, t, c, D);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, " Error in Get_PhiTheChi ... the input matrix is not orthogonal! ");
  EXPECT_EQ(f, 7);
  // Clears the first message, so the text checked next must come from Get_OmegaChiPhi.
  Init_Err_Geometry();
  Get_OmegaChiPhi(bad, o, ch, ph, D);
  EXPECT_EQ(Err_Geometry_Mess, " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal! ");
  Init_Err_Geometry();
}

TEST(GeometryFrames, EulerFromFrame) {
  const Cell_Type c = make_cell({5, 6, 7}, {90, 90, 90});
  Mat3 F;
  float f, t, ch;
  Get_Euler_From_Frame({0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0}, c.Cr_Orth_cel, f, t, ch, &F, std::string("D"));
  // z along x1-x0 (a), y along the normal (c), x = y x z (b)
  EXPECT_NEAR(F[0][2], 1, 1e-6);
  // The columns of F are the frame axes, so F[row][2] is z, F[row][1] is y and F[row][0] is x.
  EXPECT_NEAR(F[2][1], 1, 1e-6);
  EXPECT_NEAR(F[1][0], 1, 1e-6);
  const Mat3 M = Matrix_PhiTheChi(f, t, ch, std::string("D"));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(M[i][j], F[i][j], 1e-5);
  // coincident points give finite angles
  Get_Euler_From_Frame({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, c.Cr_Orth_cel, f, t, ch);
  EXPECT_TRUE(std::isfinite(f) && std::isfinite(t) && std::isfinite(ch));
  Init_Err_Geometry();
}

TEST(GeometryFrames, RotationOntoVectorAndAxisAngle) {
  Mat3 R;
  Vec3 ax;
  float ang;
  Rotation_Onto_Vector({1, 0, 0}, {0, 2, 0}, R, &ax, &ang);
  EXPECT_FLOAT_EQ(ang, 90);
  // The axis is the plain cross product (1,0,0) x (0,2,0), not scaled to unit length.
  EXPECT_EQ(ax, (Vec3{0, 0, 2}));
  const Mat3 rz = Matrix_Rz(90, std::string("D"));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(R[i][j], rz[i][j], 1e-6);
  Rotation_Onto_Vector({1, 0, 0}, {-3, 0, 0}, R, &ax, &ang);
  // For opposite vectors the cross product vanishes and gives no axis: R is minus the identity,
  // and axis and angle are zero.
  EXPECT_EQ(R, (Mat3{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}));
  EXPECT_EQ(ax, (Vec3{0, 0, 0}));
  EXPECT_EQ(ang, 0);
  Rotation_Onto_Vector({1, 0, 0}, {2, 0, 0}, R);
  EXPECT_EQ(R, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  Axis_Angle_From_Matrix(rz, ax, ang);
  EXPECT_NEAR(ang, 90, 1e-4);
  // The axis is not normalised and points against the turn: element [0][1] - [1][0] = -1 - 1 = -2.
  EXPECT_NEAR(ax[2], -2, 1e-6);
  Axis_Angle_From_Matrix(Matrix_Rx(180, std::string("D")), ax, ang);
  EXPECT_NEAR(ang, 180, 1e-4);
  // At 180 degrees the matrix is symmetric, so differences of off-diagonal elements carry no axis;
  // the length expected here is sqrt(2).
  EXPECT_NEAR(ax[0], 1.4142135f, 1e-6);
  EXPECT_NEAR(ax[1], 0, 1e-3);
  EXPECT_NEAR(ax[2], 0, 1e-3);
}

TEST(GeometrySigma, DistanceAngleSigmas) {
  const Cell_Type c = make_cell({10, 10, 10}, {90, 90, 90});
  TELK_Crystal_Metrics::Deriv3x3x6 D;
  TELK_Crystal_Metrics::Get_Deriv_Orth_Cell(c, D, std::string("A"));
  float d, s;
  Distance_And_Sigma(c, D, {0, 0, 0}, {0.1f, 0, 0}, {0.001f, 0, 0}, {0.001f, 0, 0}, d, s);
  EXPECT_NEAR(d, 1, 1e-6);
  // Each end contributes 0.001 x 10 = 0.01, and sqrt(0.01^2 + 0.01^2) = 0.01414.
  EXPECT_NEAR(s, 0.0141421f, 1e-6);
  Distance_And_Sigma(c, D, {0, 0, 0}, {0.1f, 0, 0}, {}, {}, d, s);
  EXPECT_EQ(s, 0);
  const Cell_Type cs = make_cell({10, 10, 10}, {90, 90, 90}, {0.001f, 0, 0});
  // D belongs to one cell and must be computed again for cs, or the error in the a edge would not
  // be taken from this cell.
  TELK_Crystal_Metrics::Get_Deriv_Orth_Cell(cs, D, std::string("A"));
  Distance_And_Sigma(cs, D, {0, 0, 0}, {1, 0, 0}, {}, {}, d, s);
  EXPECT_NEAR(d, 10, 1e-5);
  // The bond spans one whole a edge, so it inherits the full 0.001 of that edge.
  EXPECT_NEAR(s, 0.001f, 1e-7);
  Distance_And_Sigma(cs, D, {0.5f, 0, 0}, {0.5f, 0, 0}, {}, {}, d, s);
  EXPECT_EQ(d, 0);
  // With d = 0 a relative error would divide by zero; the sigma is expected to be 0.
  EXPECT_EQ(s, 0);
  float a;
  // The middle point is the vertex, which is why the next call fails once the first point
  // coincides with it.
  Angle_And_Sigma(c, D, {0.1f, 0, 0}, {0, 0, 0}, {0, 0.1f, 0}, {}, {}, {}, a, s);
  EXPECT_FALSE(Err_Geometry);
  EXPECT_NEAR(a, 90, 1e-4);
  Angle_And_Sigma(c, D, {0.1f, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0}, {}, {}, {}, a, s);
  EXPECT_TRUE(Err_Geometry);
  EXPECT_EQ(Err_Geometry_Mess, "Some of the distances between atoms are zero! ");
  EXPECT_EQ(a, 0);
  EXPECT_EQ(s, 0);
  Init_Err_Geometry();
}
