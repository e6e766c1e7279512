/*
 * Checks the routines that work on sets of points: polyhedron volume, barycentre, the centre
 * equidistant from given points, and planes through or fitted to points. Expected values come from
 * shapes whose answer is known in closed form. The routines report failure through the globals
 * Err_Math3D and Err_Math3D_Message, which describe the latest call, so those checks must follow
 * their call directly. Output variables are reused from call to call, and several checks rely on a
 * failed call clearing them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/maths/math3d/math_3d.h"

using namespace TELK_Math_3D;

using V = std::array<float, 3>;
using P4 = std::array<float, 4>;

TEST(Math3DPoints, PolyhedronVolume) {
  std::vector<V> cube;
  // The three bits of i are the x, y and z of a unit cube corner: i = 5 gives (1, 0, 1).
  for (int i = 0; i < 8; ++i) cube.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  EXPECT_NEAR(Polyhedron_Volume(8, cube, {0.5f, 0.5f, 0.5f}), 1.0f, 1e-5f);
  EXPECT_FALSE(Err_Math3D);
  // Alternate corners of a cube with edge 2: its volume 8 less four cut-off corners of 4/3 each
  // leaves 8/3.
  const std::vector<V> tet = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  EXPECT_NEAR(Polyhedron_Volume(4, tet, {0, 0, 0}), 8.0f / 3.0f, 1e-5f);
  // an octahedron with the mid-points of two edges added: collinear triples
  // have no face and must not spoil the sum
  std::vector<V> oct = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                        {0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}};
  // Two pyramids on a square of area 2, each of height 1, give 2 * 2/3 = 4/3; the added mid-points
  // leave the solid as it was.
  EXPECT_NEAR(Polyhedron_Volume(8, oct, {0, 0, 0}), 4.0f / 3.0f, 1e-5f);
  // hexagonal prism: faces with six vertices count once
  std::vector<V> hex;
  // The step 1.0471976 is pi/3, so the hexagon has radius 1 and area 3*sqrt(3)/2; times the height
  // 2 this is 3*sqrt(3).
  for (int i = 0; i < 6; ++i)
    for (float z : {-1.0f, 1.0f})
      hex.push_back({std::cos(float(i) * 1.0471976f), std::sin(float(i) * 1.0471976f), z});
  EXPECT_NEAR(Polyhedron_Volume(12, hex, {0, 0, 0}), 3.0f * std::sqrt(3.0f), 1e-4f);
  // The count argument decides, not the size of the vector: tet holds four points, but 3 is below
  // the minimum.
  EXPECT_EQ(Polyhedron_Volume(3, tet, {0, 0, 0}), 0.0f);
  EXPECT_EQ(Err_Math3D_Message, "The number of vertices for polyhedron volume is less than 4");
}

TEST(Math3DPoints, BaricenterAndCentroid) {
  const std::vector<V> p = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  const std::vector<V> s = {{0.1f, -0.2f, 0}, {0.3f, 0, 0}, {-0.2f, 0.4f, 0.3f}};
  // Nines in sc make a value that was left untouched show up in the checks below.
  V c, sc{9, 9, 9};
  Get_Baricenter(3, p, c, s, &sc);
  EXPECT_FLOAT_EQ(c[0], 2.0f / 3.0f);
  // Deviations are averaged by absolute value: (0.2 + 0 + 0.4) / 3 = 0.2. A signed mean would give
  // about 0.067.
  EXPECT_FLOAT_EQ(sc[1], 0.2f);
  EXPECT_FLOAT_EQ(sc[2], 0.1f);
  sc = {9, 9, 9};
  Get_Baricenter(3, p, c, {}, &sc);  // no deviations: sc stays zero
  EXPECT_EQ(sc, (V{0, 0, 0}));
  Get_Baricenter(0, p, c, s, &sc);
  EXPECT_EQ(c, (V{0, 0, 0}));
  EXPECT_EQ(Err_Math3D_Message, "Number of Points for Baricenter calculations was zero or negative!");

  V b;
  // c is the point at equal distance from the three corners, here the middle (1, 1, 0) of the
  // hypotenuse, while b is the plain mean with 2/3 in x and y.
  Get_Centroid_Coord(3, p, c, b);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_NEAR(c[0], 1, 1e-6f);
  EXPECT_NEAR(c[1], 1, 1e-6f);
  EXPECT_NEAR(c[2], 0, 1e-6f);
  EXPECT_FLOAT_EQ(b[1], 2.0f / 3.0f);
  struct Bad { std::vector<V> p; const char* msg; };
  // Too few points, three points on one line, and four points in one plane, which do not settle a
  // single sphere.
  const Bad bad[] = {{{{0, 0, 0}, {1, 1, 1}}, "Centroid calculation needs 3 vertives as minimum"},
                     {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, "Imposible to define a Plane with the three given points "},
                     {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, "Determinant is singular to calculate Centroid point"}};
  for (const Bad& x : bad) {
    Get_Centroid_Coord(static_cast<int>(x.p.size()), x.p, c, b);
    EXPECT_EQ(Err_Math3D_Message, x.msg);
    EXPECT_EQ(c, (V{0, 0, 0}));
    EXPECT_EQ(b, (V{0, 0, 0}));
  }
  // eight points on the sphere of radius 3 about (1, 2, 3)
  const float r = 3, q = 3 / std::sqrt(3.0f);
  std::vector<V> sph = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}, {q, q, q}, {-q, -q, -q}};
  for (V& v : sph) v = {v[0] + 1, v[1] + 2, v[2] + 3};
  Get_Centroid_Coord(8, sph, c, b);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_NEAR(c[0], 1, 1e-4f);
  EXPECT_NEAR(c[1], 2, 1e-4f);
  EXPECT_NEAR(c[2], 3, 1e-4f);
}

TEST(Math3DPoints, PlanesThroughPoints) {
  float a, b, c, d;
  // The plane is a*x + b*y + c*z + d = 0. The normal follows the order of the points: (1,0,0) x
  // (0,1,0) points to +z.
  Get_Plane_From_Points({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, a, b, c, d);
  EXPECT_EQ((P4{a, b, c, d}), (P4{0, 0, 1, 0}));

  P4 pl, spl;
  const std::vector<V> tri = {{1, 0, 3}, {0, 1, 3}, {0, 0, 3}};
  const std::vector<V> zero(3, V{0, 0, 0});
  Get_Plane_From_Points(3, tri, zero, pl, &spl);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_NEAR(pl[2], 1, 1e-6f);
  // The plane z = 3 reads z - 3 = 0, hence d = -3.
  EXPECT_NEAR(pl[3], -3, 1e-6f);
  EXPECT_EQ(spl, (P4{0, 0, 0, 0}));

  const std::vector<V> sq = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  const std::vector<V> sd(4, V{0.01f, 0.01f, 0.01f});
  Get_Plane_From_Points(4, sq, sd, pl, &spl);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_EQ(pl, (P4{0, 0, 1, -2}));
  // perturbed fits keep the side of the reference normal: small deviations
  for (float v : spl) EXPECT_LT(v, 0.05f);
  EXPECT_GT(spl[3], 0.0f);

  // points on the plane x = y: the first two rows of the scatter matrix are
  // parallel, the normal comes from another pair
  const std::vector<V> diag = {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}, {2, 2, 0.5f}};
  const std::vector<V> sd5(5, V{0.01f, 0.01f, 0.01f});
  Get_Plane_From_Points(5, diag, sd5, pl, &spl);
  EXPECT_FALSE(Err_Math3D) << Err_Math3D_Message;
  // The normal may come out as (1, -1, 0)/sqrt(2) or its opposite, so the test takes the absolute
  // value and the relation between components.
  EXPECT_NEAR(std::fabs(pl[0]), 0.70710678f, 1e-5f);
  EXPECT_NEAR(pl[0], -pl[1], 1e-5f);
  EXPECT_NEAR(pl[2], 0, 1e-5f);

  // zero deviations on four points: equal weights
  const std::vector<V> tilt = {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1.02f}};
  Get_Plane_From_Points(4, tilt, std::vector<V>(4, V{0, 0, 0}), pl, &spl);
  EXPECT_FALSE(Err_Math3D) << Err_Math3D_Message;
  // A weight made by dividing by a zero deviation would surface here as an infinity or NaN.
  EXPECT_TRUE(std::isfinite(pl[0]) && std::isfinite(pl[3]));
  EXPECT_NEAR(std::fabs(pl[0]), 0.70710678f, 0.01f);

  Get_Plane_From_Points(2, sq, sd, pl, &spl);
  EXPECT_EQ(Err_Math3D_Message, "The number of Points is less than 3!");
  // A leading blank is skipped and the first letter counts in either case. With no matrix passed
  // the call fails and clears the plane.
  for (const char* mode : {"f", " F", "Fractional"}) {
    Get_Plane_From_Points(4, sq, sd, pl, &spl, mode);
    EXPECT_EQ(Err_Math3D_Message, "You need pass the Metric array to convert Fractional to Orthogonal coordinates!")
        << mode;
    EXPECT_EQ(pl, (P4{0, 0, 0, 0}));
  }
  // fractional coordinates with a cell of c = 5: the plane z = 2/5 c
  const std::array<V, 3> m = {{{4, 0, 0}, {0, 4, 0}, {0, 0, 5}}};
  const std::vector<V> fr = {{0, 0, 0.4f}, {0.25f, 0, 0.4f}, {0.25f, 0.25f, 0.4f}, {0, 0.25f, 0.4f}};
  // The matrix scales 0.25 to 1 and 0.4 to 2, which gives the corners of sq and so the same plane.
  Get_Plane_From_Points(4, fr, sd, pl, &spl, "F", &m);
  EXPECT_FALSE(Err_Math3D);
  EXPECT_EQ(pl, (P4{0, 0, 1, -2}));
  Get_Plane_From_Points(4, fr, sd, pl, nullptr, "x", &m);  // Cartesian: M ignored
  EXPECT_NEAR(pl[3], -0.4f, 1e-6f);
}
