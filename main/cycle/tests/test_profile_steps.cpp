#include <gtest/gtest.h>

#include <cmath>

#include "main/cycle/profile_cw_steps.h"

namespace {

// The angles of a row, from the refined metric slots and from the cell when
// the slots are zero, against 2theta from an independent d-spacing (gemmi).
TEST(ProfileSteps, RowAnglesFromMetricSlotsAndCell) {
  struct Case {
    std::array<float, 3> cell, angles, h;
    float lam, twoth_deg;
  };
  const Case cases[] = {
      {{5.4309f, 5.4309f, 5.4309f}, {90, 90, 90}, {1, 1, 1}, 1.54056f, 28.441882f},
      {{3.21f, 3.21f, 5.21f}, {90, 90, 120}, {1, 0, 2}, 1.54056f, 47.810929f},
      {{7.1f, 5.2f, 9.3f}, {90, 104.5f, 90}, {2, -1, 3}, 1.2f, 37.104761f},
  };
  for (const auto& c : cases) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystal_Metrics::Set_Crystal_Cell(c.cell, c.angles, cell);
    for (const bool slots : {false, true}) {
      Run_Model::Slot_Table sl(Run_Model::MPAR, 97);
      if (slots) {
        const auto& g = cell.GR;
        const float abc[6] = {g[0][0], g[1][1], g[2][2], 2 * g[1][2], 2 * g[0][2], 2 * g[0][1]};
        for (int k = 0; k < 6; ++k) sl.Par(6 + k) = abc[k];
      }
      for (const bool cos2 : {false, true}) {
        Profile_Cw::detail::Row_Angles a;
        ASSERT_TRUE(Profile_Cw::detail::Row_Angles_Of(c.h, sl, cell, c.lam, cos2, a));
        EXPECT_NEAR(a.twoth * 57.29578f, c.twoth_deg, 2e-3f) << c.twoth_deg << " slots " << slots;
        EXPECT_NEAR(a.t, std::tan(a.twoth / 2), 1e-5f);
        EXPECT_NEAR(a.c1, cos2 ? std::cos(a.twoth) : std::cos(a.twoth / 2), 1e-6f);
        EXPECT_NEAR(a.s2, 0.25f * a.Q, 1e-9f);
      }
    }
  }
  // Beyond the reach of the wavelength (sin theta >= 1) and at hkl = 0 the row is not set up.
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({5.4309f, 5.4309f, 5.4309f}, {90, 90, 90}, cell);
  const Run_Model::Slot_Table sl(Run_Model::MPAR, 97);
  Profile_Cw::detail::Row_Angles a;
  EXPECT_FALSE(Profile_Cw::detail::Row_Angles_Of({1, 1, 1}, sl, cell, 10.0f, false, a));
  EXPECT_FALSE(Profile_Cw::detail::Row_Angles_Of({0, 0, 0}, sl, cell, 1.54f, false, a));
}

}  // namespace
