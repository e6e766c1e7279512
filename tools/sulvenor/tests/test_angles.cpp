// The diffractometer operations the reduction builds on: bisecting angles of
// the twin-law overlap test and Z1 of the normal-beam (flipping-ratio) layout.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/io/diffractometer_geometry/diffractometer_geometry.h"

namespace DG = TELK_Diffractometer_Geometry;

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
