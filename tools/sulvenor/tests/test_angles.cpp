// The diffractometer operations the reduction builds on: bisecting angles of
// the twin-law overlap test and Z1 of the normal-beam (flipping-ratio) layout.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"
#include "tools/sulvenor/twin_law.h"

namespace DG = TELK_Diffractometer_Geometry;

// Checks diffractometer angles against values that can be worked out by hand, all at wavelength 1.
// The first two tests call the geometry library directly, and the last calls the twin law's own
// Bisecting_Angles with an identity UB matrix, so that h is itself the scattering vector. For a
// vector of length 0.5 the sine of omega is 0.5 / 2 = 0.25, giving omega 14.4775 and two-theta
// 28.9550.
TEST(SulvenorAngles, BisectingSettings) {
  struct Case {
    DG::Vec3 z;
    float tth, om, chi, phi;
    int flag;
  };
  const Case cases[] = {
      {{0.5f, 0, 0}, 28.9550f, 14.4775f, 0, 0, 0},  {{0, 0.5f, 0}, 28.9550f, 14.4775f, 0, 90, 0},
      {{0, 0, 0.5f}, 28.9550f, 14.4775f, 90, 0, 0}, {{-0.5f, 0, 0}, 28.9550f, 14.4775f, 0, 180, 0},
      {{2.1f, 0, 0}, 0, 0, 0, 0, 2},                 {{0, 0, 0}, 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    float tth = -1, om = -1, chi = -1, phi = -1;
    int flag = -1;
    DG::Bisecting_Angles(1.0f, c.z, tth, om, chi, phi, flag);
    EXPECT_EQ(flag, c.flag);
    EXPECT_NEAR(tth, c.tth, 2e-4);
    EXPECT_NEAR(om, c.om, 1e-4);
    EXPECT_NEAR(chi, c.chi, 1e-4);
    EXPECT_NEAR(std::fabs(phi), c.phi, 1e-4);  // 180 or -180
  }
}

// At gamma 90 the vector has length sqrt(2) = 2 sin(45). Turning omega by 90 takes (1, -1, 0) to
// (1, 1, 0), which fixes the sense of rotation.
TEST(SulvenorAngles, NormalBeamZ1) {
  struct Case {
    float gamma, omega, nu;
    DG::Vec3 z;
  };
  const Case cases[] = {{0, 0, 0, {0, 0, 0}}, {90, 0, 0, {1, -1, 0}}, {90, 90, 0, {1, 1, 0}}};
  for (const Case& c : cases) {
    const DG::Vec3 z = DG::Z1_From_Normal_Beam(1.0f, c.gamma, c.omega, c.nu);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(z[i], c.z[i], 1e-6) << c.gamma << " " << c.omega << " " << c.nu;
  }
}

// The overlap test's own angles: both settings, the range rules of the
// second, and the resolution-sphere message with zero angles.
TEST(SulvenorAngles, OverlapAnglesBothSettings) {
  const TELK_Sulvenor::Twin_Law::Mat3 ub{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const float d2r = 3.14159265f / 180.0f;
  struct Case {
    TELK_Sulvenor::Twin_Law::Vec3 h;
    int geom;
    float chi, phi;
  };
  // In setting 2 chi becomes 180 - chi: an elevation of -10 gives 190, which must not be folded to
  // -170, and one of +30 gives 150.
  const Case cases[] = {
      {{0.5f, 0, 0}, 0, 0, 0},
      {{0, 0.5f, 0}, 0, 0, 90},
      {{0.5f, 0, 0}, 2, 180, 180},
      {{0.5f * std::cos(10 * d2r), 0, -0.5f * std::sin(10 * d2r)}, 2, 190, 180},
      {{0.5f * std::cos(30 * d2r), 0, 0.5f * std::sin(30 * d2r)}, 2, 150, 180},
      {{0, 4e-5f, 0}, 0, 0, 90},  // short, but not below 1e-5
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that the function writes its outputs, since several expected values
    // are 0.
    float tth = -1, om = -1, chi = -1, phi = -1;
    std::ostringstream said;
    TELK_Sulvenor::Bisecting_Angles(ub, c.h, 1.0f, tth, om, chi, phi, c.geom, &said);
    EXPECT_NEAR(chi, c.chi, 1e-3) << c.h[0] << " " << c.h[2] << " " << c.geom;
    EXPECT_NEAR(std::fabs(phi), c.phi, 1e-3) << c.h[0] << " " << c.h[2] << " " << c.geom;
    EXPECT_NEAR(tth, 2 * om, 1e-5);
    EXPECT_EQ(said.str(), "");
  }
  float tth = -1, om = -1, chi = -1, phi = -1;
  std::ostringstream said;
  // Length 2.1 gives a sine of 1.05, for which no angle exists.
  TELK_Sulvenor::Bisecting_Angles(ub, {2.1f, 0, 0}, 1.0f, tth, om, chi, phi, 0, &said);
  EXPECT_EQ(said.str(), " => Message Error:  => Reciprocal vector outside resolution sphere!\n");
  EXPECT_EQ(tth + om + std::fabs(chi) + std::fabs(phi), 0.0f);
  TELK_Sulvenor::Bisecting_Angles(ub, {5e-6f, 0, 0}, 1.0f, tth, om, chi, phi, 0, &said);
  EXPECT_EQ(tth + om + std::fabs(chi) + std::fabs(phi), 0.0f);
}
