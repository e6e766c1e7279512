#include <gtest/gtest.h>

#include <cmath>

#include "main/cycle/integrated_cycle_steps.h"
#include "main/cycle/profile_cw_steps.h"
#include "main/cycle/profile_tof_steps.h"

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

// Profile 10's time of flight: the epithermal line at small d, the thermal
// curve at large d, and slopes that agree with central differences.
TEST(ProfileSteps, CrossoverTimeLimitsAndSlopes) {
  const float zero = 5.0f, D1 = 6000.0f, zt = -3.0f, D1t = 5900.0f, D2t = 40.0f, xc = 1.2f, W = 8.0f, spec2 = 0.5f;
  const auto at = [&](float d) { return Profile_Tof::detail::Crossover_Time_Of(d, zero, D1, zt, D1t, D2t, xc, W, spec2); };
  const auto epi = at(0.3f), th = at(4.0f);
  EXPECT_NEAR(epi.ne, 1.0f, 1e-6f);
  EXPECT_NEAR(epi.T, spec2 + zero + D1 * 0.3f, 1e-2f);
  EXPECT_NEAR(th.ne, 0.0f, 1e-6f);
  EXPECT_NEAR(th.T, spec2 + zt + D1t * 4.0f - D2t / 4.0f, 1e-2f);
  for (const float d : {0.75f, 0.8333f, 0.95f}) {
    const float h = 1e-3f;
    const auto x = at(d), lo = at(d - h), hi = at(d + h);
    EXPECT_GT(x.ne, 0.01f);
    EXPECT_LT(x.ne, 0.99f);
    EXPECT_NEAR(x.dT_dd, (hi.T - lo.T) / (2 * h), 0.01f * std::fabs(x.dT_dd)) << d;
    EXPECT_NEAR(x.dn_dd, (hi.ne - lo.ne) / (2 * h), 0.02f * std::fabs(x.dn_dd) + 1e-3f) << d;
  }
}

// The lambda/2 companion doubles both sets of indices, is the second
// component and keeps everything else the row holds.
TEST(IntegratedSteps, HalfWavelengthRowDoublesIndicesOnly) {
  Run_Model::Reflection_Row row;
  row.H = {1, -2, 3};
  row.H_Eff = {1.25f, -2.0f, 3.0f};
  row.Component = 1, row.Phase = 2, row.IHKL = 1, row.ICOD = -3;
  row.FOBS = 12.5f, row.SIGM = 0.5f;
  row.REFS[4] = 1.1f;
  const auto half = Integrated_Cycle::detail::Half_Wavelength_Row(row);
  EXPECT_EQ(half.H, (std::array<int, 3>{2, -4, 6}));
  EXPECT_EQ(half.H_Eff, (std::array<float, 3>{2.5f, -4.0f, 6.0f}));
  EXPECT_EQ(half.Component, 2);
  auto back = half;
  back.H = row.H, back.H_Eff = row.H_Eff, back.Component = row.Component;
  EXPECT_TRUE(back == row);
}

}  // namespace
