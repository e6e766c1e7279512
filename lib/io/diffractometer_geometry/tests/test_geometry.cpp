// Edge cases of the diffractometer geometry and of the orientation it reads
// (the transforms and angle routines are compared with xrayutilities and
// cctbx by the reference test).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/crystal/geometry/geometry_calc.h"
#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "lib/maths/math3d/math_3d.h"

namespace DG = TELK_Diffractometer_Geometry;
namespace ID = TELK_Instrument_Data;
namespace CM = TELK_Crystal_Metrics;
using DG::Mat3;
using DG::Vec3;

namespace {
// As a UB it leaves hkl unchanged, and as a start value it shows whether a refused call has
// written to its output.
const Mat3 I3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The reciprocal axes carry no factor of 2 pi: an edge of 5 gives 0.2 in BL_M, and the expected
// angles in the tests below rest on that.
CM::Cell_Type cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90) {
  CM::Cell_Type cl;
  CM::Set_Crystal_Cell({a, b, c}, {al, be, ga}, cl);
  return cl;
}
}  // namespace

TEST(GeometryBasics, ReductionPolarThetaAndFrames) {
  // Both ends of the interval are kept with their sign: 540 - 360 is 180 and -540 + 360 is -180,
  // neither folded onto the other.
  EXPECT_FLOAT_EQ(DG::Reduce_Angle_180(540.0f), 180.0f);
  EXPECT_FLOAT_EQ(DG::Reduce_Angle_180(-540.0f), -180.0f);
  float chi = 0, phi = 0, d = 0, th = 0;
  DG::Polar_Angles({0, 0, -2}, chi, phi);
  EXPECT_FLOAT_EQ(chi, -90.0f);
  int flag = 7;
  // sin theta would be lambda |z| / 2 = 2 * 1.2 / 2 = 1.2, so there is no theta and the flag is 2.
  // The spacing d = 1 / 1.2 is still delivered.
  DG::Theta_From_Vector(2.0f, {1.2f, 0, 0}, d, th, flag);
  EXPECT_EQ(flag, 2);
  EXPECT_NEAR(d, 0.8333f, 1e-4f);
  flag = 7;
  DG::Theta_From_Cell(1.0f, {1, 0, 0}, 4, 4, 4, 90, 90, 90, d, th, flag);
  EXPECT_EQ(flag, 0);  // success is reported, whatever the caller held
  EXPECT_FLOAT_EQ(d, 4.0f);
  // sin theta = 1 / (2 * 4) = 0.125 gives 7.181 degrees.
  EXPECT_NEAR(th, 7.181f, 1e-3f);
  // Three zero cell angles enclose no volume, so no metric can be formed.
  DG::Theta_From_Cell(1.0f, {1, 0, 0}, 4, 4, 4, 0, 0, 0, d, th, flag);
  EXPECT_EQ(flag, -1);
  Vec3 p{2, 0, 0}, q{4, 0, 0};
  Mat3 T = I3;
  // An off-diagonal 5 marks the matrix. With p and q parallel there is no frame and the mark must
  // survive, although p has by then been scaled from length 2 to 1.
  T[0][1] = 5;
  DG::Orthonormal_Frame(p, q, T, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_FLOAT_EQ(T[0][1], 5.0f);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  Vec3 a{}, b{};
  DG::Psi_Reference_Vectors({0, 0, 2}, I3, a, b, flag);
  EXPECT_FLOAT_EQ(a[1], 1.0f);  // b* when h is along c*
  const Vec3 v{0.3f, -0.2f, 0.5f};
  const Vec3 w = DG::Z4_From_Z1(DG::Z1_From_Z4(v, 20, 30, 40), 20, 30, 40);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], v[i], 1e-6f);
}

TEST(UBMatrix, ReachCollinearZoneAndReport) {
  const auto cl = cell(5, 5, 5);
  Mat3 UB = I3;
  bool ok = true;
  std::string msg;
  // (2,0,0) is a multiple of (1,0,0), so the pair fixes one direction and leaves the rotation
  // about it open. UB must keep the identity it came in with.
  DG::UB_From_Two_Reflections(1.0f, cl, {1, 0, 0}, {2, 0, 0}, 10.0f, UB, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The two provided reflections are co-linear, no UB-matrix can be calculated");
  EXPECT_EQ(UB, I3);
  // (9,0,0) of a = 5 needs lambda |z| / 2 = 1.8: out of reach, refused.
  DG::UB_From_Two_Reflections(2.0f, cl, {9, 0, 0}, {0, 1, 0}, 10.0f, UB, ok, msg);
  EXPECT_FALSE(ok);
  DG::UB_From_Two_Reflections(1.0f, cl, {0, 1, 0}, {1, 0, 0}, 10.0f, UB, ok, msg);
  ASSERT_TRUE(ok) << msg;
  // Both reflections lie in the horizontal plane, so c*, perpendicular to the two in this cubic
  // cell, stands along z with length 1 / 5.
  EXPECT_NEAR(UB[2][2], 0.2f, 1e-6f);  // c* vertical
  CM::Zone_Basis_Type zone;
  zone.UVW = {0, 0, 1};
  // A reflection belongs to the zone when hu + kv + lw = 0. (1,0,1) with [0,0,1] gives 1 and is
  // refused, (1,0,0) gives 0 and is taken.
  DG::UB_From_Zone_Axis(1.0f, cl, zone, {1, 0, 1}, 10.0f, UB, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The given reflection:    1.000   0.000   1.000 is not perpendicular to:    0.000   0.000   1.000");
  DG::UB_From_Zone_Axis(1.0f, cl, zone, {1, 0, 0}, 10.0f, UB, ok, msg);
  ASSERT_TRUE(ok) << msg;
  // The inverse transpose of UB has the direct axes as columns, so its product with (0,0,1) is the
  // direct c axis in the laboratory frame. The check takes the absolute value because up and down
  // are both vertical.
  const Vec3 up = TELK_Math_3D::mat_vec(TELK_Math_3D::Invert_sp(TELK_Math_3D::transpose(UB)), Vec3{0, 0, 1});
  EXPECT_NEAR(std::fabs(up[2]) / std::hypot(up[0], up[1], up[2]), 1.0f, 1e-5f);  // the zone axis is vertical
  std::ostringstream rep;
  // BL_M stands in for UB with no rotation, which puts a* along X. The angles of X to a*, b* and
  // c* are therefore 0, 90 and 90 in the report.
  DG::Cell_From_UB(cl.BL_M, &rep);
  EXPECT_NE(rep.str().find(" => Direct     cell dimensions:      5.00000     5.00000     5.00000      90.0000  90.0000  90.0000"),
            std::string::npos)
      << rep.str();
  EXPECT_NE(rep.str().find("    (A*-X  B*-X  C*-X)  (      0.0000     90.0000     90.0000)"), std::string::npos);
}

TEST(FourCircle, SettingsPsiAndScans) {
  float t = 0, o = 0, c = 0, p = 0;
  int flag = 0;
  // sin theta = 1 * 0.5 / 2 = 0.25, theta is 14.478 and 2theta twice that.
  DG::Bisecting_Angles(1.0f, {0.5f, 0, 0}, t, o, c, p, flag);
  EXPECT_NEAR(t, 28.955f, 1e-3f);
  const Mat3 UB = cell(4, 4, 4).BL_M;
  // The closing 2 asks for the turned setting, phi + 180 with 180 - chi. For (1,0,0) the bisecting
  // phi and chi are both 0, so both come out as 180.
  DG::Setting_Angles_HKL({1, 0, 0}, t, o, c, p, flag, 1.0f, &UB, 2);
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(p, 180.0f);
  EXPECT_FLOAT_EQ(c, 180.0f);
  // The turned angles beyond 180 come back into one turn: phi 90 + 180, chi 180 + 45.
  DG::Setting_Angles_HKL({0, 1, 1}, t, o, c, p, flag, 1.0f, &UB, 2);
  EXPECT_NEAR(p, -90.0f, 1e-4f);
  EXPECT_NEAR(c, 135.0f, 1e-4f);
  DG::Setting_Angles_HKL({0, 1, -1}, t, o, c, p, flag, 1.0f, &UB, 2);
  EXPECT_NEAR(p, -90.0f, 1e-4f);
  EXPECT_NEAR(c, -135.0f, 1e-4f);
  // Up to the chi limit (200) a chi of 190 is kept as 190, not -170.
  DG::Setting_Angles_HKL({0, 1, -0.17632698f}, t, o, c, p, flag, 1.0f, &UB, 2);
  // 0.17632698 is tan 10, so the bisecting chi is -10 and the turned one 180 + 10 = 190.
  EXPECT_NEAR(c, 190.0f, 1e-3f);
  // No orientation: the current UB is zero, the vector null.
  ID::Current_Orient = ID::Orientation_Type{};
  // Cleared first so that the 1 expected below can come from this call alone.
  flag = 0;
  DG::Setting_Angles_HKL({1, 0, 0}, t, o, c, p, flag);
  EXPECT_EQ(flag, 1);

  // psi of a setting, and the setting turned to that psi, give the setting back.
  const Vec3 h{1, 2, 1};
  // The vector is h / 4 with length 0.612, within reach at wavelength 1 since sin theta is 0.306.
  const Vec3 z4 = TELK_Math_3D::mat_vec(UB, h);
  DG::Bisecting_Angles(1.0f, z4, t, o, c, p, flag);
  float psi = 0;
  DG::Psi_Of_Setting(h, z4, o, c, p, UB, psi, flag);
  ASSERT_EQ(flag, 0);
  // The rotation writes its angles into these copies, which leaves o, c and p untouched for the
  // comparison.
  float o2 = o, c2 = c, p2 = p;
  DG::Psi_Rotated_Setting(h, z4, psi, UB, o2, c2, p2, flag);
  ASSERT_EQ(flag, 0);
  EXPECT_NEAR(o2, o, 2e-3f);
  EXPECT_NEAR(c2, c, 2e-3f);
  EXPECT_NEAR(p2, p, 2e-3f);

  // The first row holds the lower limits and the second the upper ones, with a column for each of
  // the three angles.
  TELK_Math_General::Matrix<float> lim{{-180, -180, -180}, {180, 180, 180}};
  std::vector<float> ps, om, ch, ph;
  std::vector<bool> in;
  TELK_Geometry_Calc::Err_Geometry = true;  // left set by an earlier call elsewhere
  // Five points over 360 degrees include both ends, so the step is 360 / 4 = 90. A single point
  // has no step and takes the start angle, 30 in the second call.
  DG::Psi_Scan({0.1f, 0.2f, 0.3f}, 10.0f, 0.0f, 360.0f, 5, lim, ps, om, ch, ph, in);
  EXPECT_FLOAT_EQ(ps[1], 90.0f);
  EXPECT_TRUE(in[4]);
  DG::Psi_Scan({0.1f, 0.2f, 0.3f}, 10.0f, 30.0f, 60.0f, 1, lim, ps, om, ch, ph, in);
  EXPECT_FLOAT_EQ(ps[0], 30.0f);
  EXPECT_TRUE(in[0]);

  // The direct axis lies horizontal, perpendicular to the diffracted beam.
  Vec3 uvw{0, 0, 1};
  float g = 0, nu = 0;
  const Vec3 z = TELK_Math_3D::mat_vec(UB, Vec3{1, 1, 0});
  DG::Setting_About_Direct_Axis(1.0f, z, UB, uvw, psi, c, p, g, o, nu, flag);
  ASSERT_EQ(flag, 0);
  // Turning z by omega, chi and phi must land on the vector that gamma and nu select at this
  // wavelength. Agreement of the two proves that the setting diffracts.
  const Vec3 z1 = DG::Z1_From_Z4(z, o, c, p);
  const Vec3 q = DG::Z1_From_Gamma_Nu(1.0f, g, nu);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(z1[i], q[i], 1e-4f);
}

TEST(NormalBeam, WorkedExamplesAndConversions) {
  float g = 0, o = 0, n = 0, lam = 0;
  int flag = 0;
  DG::Normal_Beam_Angles(1.0f, {0.5f, 0, 0}, g, o, n, flag);
  EXPECT_NEAR(g, 28.955f, 1e-3f);
  EXPECT_NEAR(o, 14.478f, 1e-3f);
  // A vector along the omega axis is not moved by omega, so no rotation can bring it to
  // diffraction.
  DG::Normal_Beam_Angles(1.0f, {0, 0, 0.5f}, g, o, n, flag);
  EXPECT_EQ(flag, -1);
  // With the beam along y, lambda = -2 y / |z|^2 = 1 / 0.5 = 2. The diffracted beam then points
  // along x, which is gamma 90.
  DG::Laue_Angles({0.5f, -0.5f, 0}, lam, g, n, flag);
  EXPECT_FLOAT_EQ(lam, 2.0f);
  EXPECT_NEAR(g, 90.0f, 1e-4f);
  // A solution number of 0 goes in and 1 must come back, so the argument is both read and written.
  int sol = 0;
  std::array<float, 4> ang{};
  DG::Normal_Beam_Setting_HKL(1.0f, cell(4, 4, 4).BL_M, {1, 1, 0}, sol, ang, flag);
  EXPECT_EQ(sol, 1);
  std::array<float, 3> nb{};
  // At chi 0 the omega and phi axes coincide and their angles add: 20 + 10 = 30. The way back
  // gives omega half of gamma, 20, and leaves 30 - 20 = 10 for phi.
  DG::Four_Circle_To_Normal_Beam({40, 20, 0, 10}, nb, flag);
  EXPECT_NEAR(nb[0], 40.0f, 1e-3f);
  EXPECT_NEAR(nb[1], 30.0f, 1e-3f);
  std::array<float, 4> fc{};
  DG::Normal_Beam_To_Four_Circle({40, 30, 0}, fc);
  EXPECT_NEAR(fc[0], 40.0f, 1e-3f);
  EXPECT_NEAR(fc[3], 10.0f, 1e-3f);
  float c = 0, p = 0;
  // At nu 90 the diffracted beam is perpendicular to the incident one, which needs |z| = 1.414 at
  // wavelength 1. A length of 0.5 cannot meet that.
  DG::Angles_Fixed_Nu(1.0f, {0.5f, 0, 0}, 90.0f, c, p, g, o, flag);
  EXPECT_EQ(flag, -1);
}

TEST(Detector, PixelsFlagsAndNumorFrames) {
  // The detector record is global and outlives a test, so it is cleared here to make the zero
  // geometry independent of the test order.
  DG::Detector_Geometry_Set = false;
  DG::Detector_Geometry = {};
  float g = 0, n = 0, x = 0, z = 0, px = 50, pz = 60;
  int flag = 0;
  DG::Convert_Detector_Pixel(1, 0.0f, g, n, x, z, px, pz, flag);
  EXPECT_EQ(flag, -1);  // zero geometry: no distance, no pixel size
  // The conversions read whatever the record holds, filled by hand too.
  DG::Detector_Geometry.Distance = 100.0f;
  DG::Detector_Geometry.Pixel_Width = DG::Detector_Geometry.Pixel_Height = 1.0f;
  DG::Detector_Geometry.N_Horiz = DG::Detector_Geometry.N_Vert = 101;
  DG::Detector_Geometry.Detector_Kind = 2;
  DG::Convert_Detector_Pixel(1, 10.0f, g, n, x, z, px, pz, flag);
  EXPECT_EQ(flag, 0);
  // The centre of 101 pixels is number 50, so pixel 60 lies 10 mm above it and nu = atan(10 / 100)
  // = 5.711.
  EXPECT_NEAR(n, 5.711f, 1e-3f);
  DG::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  DG::Convert_Detector_Pixel(1, 10.0f, g, n, x, z, px, pz, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(g, 10.0f, 1e-5f);
  EXPECT_NEAR(n, 5.711f, 1e-3f);
  px = 40, pz = 50;
  DG::Convert_Detector_Pixel(1, 10.0f, g, n, x, z, px, pz, flag);
  // Column 40 is 10 mm to the side of the centre where gamma grows, so 5.711 is added to the
  // detector's 10 degrees.
  EXPECT_NEAR(g, 15.711f, 1e-3f);
  float qx = 0, qz = 0;
  DG::Convert_Detector_Pixel(-1, 10.0f, g, n, x, z, qx, qz, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(qx, 40.0f, 1e-3f);
  // Gamma 80 is 70 degrees from the detector centre and would hit 275 mm out, far beyond the 50
  // pixels on that side.
  g = 80.0f;
  DG::Convert_Detector_Pixel(-1, 10.0f, g, n, x, z, qx, qz, flag);
  EXPECT_EQ(flag, -1);
  DG::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 1);
  px = 50, pz = 60;
  DG::Convert_Detector_Pixel(1, 0.0f, g, n, x, z, px, pz, flag);
  // Kind 1 measures the height along an arc: 10 / 100 rad is 5.730 degrees, not the 5.711 of a
  // flat plate, and the sign is opposite to kind 2.
  EXPECT_NEAR(n, -5.730f, 1e-3f);
  DG::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 7);
  DG::Convert_Detector_Pixel(1, 0.0f, g, n, x, z, px, pz, flag);
  EXPECT_EQ(flag, -1);

  DG::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 2);
  ID::Set_Instrm_UB(1.0f, I3);
  ID::SXTAL_Numor_Type num;
  // These header angles must not show up in the result: for this scan type the angles come from
  // the rows of the frame, as the comparison at the end proves.
  num.Angles = {1, 2, 3, 40, 0};
  num.Scan_Type = "q-scan";
  num.Per_Frame_Values.assign(7, 2, 0.0f);
  Vec3 z4{};
  DG::Pixel_To_Z4(50, 50, 3, num, z4, flag);
  EXPECT_EQ(flag, -1);  // frame outside the numor
  num.Per_Frame_Values.assign(5, 2, 0.0f);
  DG::Pixel_To_Z4(50, 50, 1, num, z4, flag);
  EXPECT_EQ(flag, -1);  // angle rows missing
  num.Per_Frame_Values.assign(7, 2, 0.0f);
  // Frames are counted from 1 in the call and columns from 0 here, so column 1 is frame 2. Row 3
  // holds gamma for this scan type.
  num.Per_Frame_Values(3, 1) = 30.0f;
  DG::Pixel_To_Z4(50, 50, 2, num, z4, flag);
  EXPECT_EQ(flag, 0);
  const Vec3 e = DG::Z4_From_Normal_Beam(1.0f, 0, 0, 30.0f, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(z4[i], e[i], 1e-6f);
}

TEST(InstrumentData, NumorListsAndOrientation) {
  std::vector<ID::SXTAL_Numor_Type> list;
  ID::Allocate_SXTAL_Numors(2, 64, 0, 2, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Counts.rows(), 64);
  EXPECT_TRUE(list[1].Per_Frame_Values.empty());
  // Asking for zero numors empties a list that held two.
  ID::Allocate_SXTAL_Numors(0, 64, 3, 2, list);
  EXPECT_TRUE(list.empty());
  std::vector<ID::Powder_Numor_Type> pl;
  // Zero frames leave the counts unallocated, yet the pixel number is still recorded.
  ID::Allocate_Powder_Numors(1, 5, 3, 0, pl);
  EXPECT_EQ(pl[0].Num_Pixels, 5);
  EXPECT_TRUE(pl[0].Counts.empty());

  ID::Init_Err_Instrument_Data();
  const Mat3 S{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const Mat3 UB{{{0.2f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.5f}}};
  // S swaps the first two rows of UB. The 0.1 moves to [0][1], and its inverse 10 to [1][0].
  ID::Set_Instrm_Orientation(1.5f, UB, &S);
  ASSERT_FALSE(ID::Err_Instrument_Data);
  EXPECT_TRUE(ID::Current_Orient.Orient_Set);
  EXPECT_FLOAT_EQ(ID::Current_Orient.UB[0][1], 0.1f);
  EXPECT_FLOAT_EQ(ID::Current_Orient.UB_Inv[1][0], 10.0f);
  // The determinant is 1e-6, which counts as singular although an inverse exists. The refused call
  // must leave the earlier orientation in place, hence wavelength 1.5 and not 2.
  const Mat3 small{{{1e-2f, 0, 0}, {0, 1e-2f, 0}, {0, 0, 1e-2f}}};
  ID::Set_Instrm_UB(2.0f, small);
  EXPECT_TRUE(ID::Err_Instrument_Data);
  EXPECT_EQ(ID::Err_Instrument_Data_Mess, "Singular UB or Setting Matrix");
  EXPECT_FLOAT_EQ(ID::Current_Orient.Wave, 1.5f);
}

TEST(Detector, RoundTripsOfTheTofAndVerticalConversions) {
  DG::TOF_Detector = DG::TOF_Detector_Type{1000.0f, 200.0f, 100.0f, 80.0f, 0.0f, 0.0f, 0.0f, 5.0f, 252.8f, 64, 48};
  float lam = 0, nu = 0, g = 0, x = 0, z = 0, px = 10.0f, pz = -7.0f, t = 4000.0f;
  int flag = 0;
  DG::Convert_TOF_Detector_Pixel(1, 30.0f, lam, nu, g, x, z, px, t, pz, flag);
  EXPECT_EQ(flag, 0);
  // The results start at zero, so the pixel and the time can match only if the backward conversion
  // really computes them.
  float qx = 0, qz = 0, t2 = 0;
  DG::Convert_TOF_Detector_Pixel(-1, 30.0f, lam, nu, g, x, z, qx, t2, qz, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(qx, 10.0f, 1e-3f);
  EXPECT_NEAR(qz, -7.0f, 1e-3f);
  EXPECT_NEAR(t2, 4000.0f, 0.05f);
  px = 40.0f;  // beyond half the width
  DG::Convert_TOF_Detector_Pixel(1, 30.0f, lam, nu, g, x, z, px, t, pz, flag);
  EXPECT_EQ(flag, -1);

  DG::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 101, 101, 1);
  g = 5.0f;
  px = 50.0f, pz = 70.0f;
  DG::Convert_Detector_Pixel_Vertical(1, g, nu, px, pz, flag);
  EXPECT_FLOAT_EQ(g, 5.0f);  // the centre column adds nothing to gamma
  flag = 0;
  float p2 = 0, z2 = 0;
  DG::Convert_Detector_Pixel_Vertical(-1, g, nu, p2, z2, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(z2, 70.0f, 1e-3f);
}

TEST(NormalBeam, SettingOfHklDiffracts) {
  // Beta of 100 makes UB non-diagonal, so a mix-up of rows and columns would show.
  const Mat3 UB = cell(4.1f, 5.3f, 6.2f, 90, 100, 90).BL_M;
  for (const Vec3& h : {Vec3{1, 1, 0}, Vec3{1, -2, 1}, Vec3{2, 0, -1}}) {
    int sol = 1, flag = 0;
    std::array<float, 4> a{}, b{};
    DG::Normal_Beam_Setting_HKL(1.2f, UB, h, sol, a, flag);
    ASSERT_EQ(flag, 0);
    // Turning the vector by omega alone must give the one that gamma and nu define. The array
    // holds gamma, omega, nu and theta in that order.
    const Vec3 z1 = DG::Z1_From_Z2(TELK_Math_3D::mat_vec(UB, h), a[1]);
    const Vec3 q = DG::Z1_From_Gamma_Nu(1.2f, a[0], a[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(z1[i], q[i], 2e-5f) << h[0] << h[1] << h[2];
    // The other solution: gamma, omega and theta change sign, nu stays.
    sol = -1;
    DG::Normal_Beam_Setting_HKL(1.2f, UB, h, sol, b, flag);
    EXPECT_NEAR(b[0], -a[0], 1e-4f);
    EXPECT_NEAR(b[1], -a[1], 1e-4f);
    EXPECT_NEAR(b[2], a[2], 1e-4f);
    EXPECT_NEAR(b[3], -a[3], 1e-4f);
  }
}
