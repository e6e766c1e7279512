// The time-of-flight range kept of a bank: points below it skipped, points
// from the first beyond it dropped, the rest moved to the front.
#include <gtest/gtest.h>

#include <vector>

#include "main/data/observed_data_steps.h"

TEST(ObservedDataSteps, TimeOfFlightRangeKept) {
  struct Case {
    float lo, hi;
    std::vector<float> kept_x;  // empty: none kept
  };
  const std::vector<float> x = {1000, 2000, 3000, 4000, 2500, 5000};
  const Case cases[] = {
      {1500, 4500, {2000, 3000, 4000, 2500}},  // the point back inside the range after 4000 is kept
      {2000, 3000, {2000, 3000}},              // the ends belong to the range; reading stops at 4000
      {500, 9000, {1000, 2000, 3000, 4000, 2500, 5000}},
      {4500, 4800, {}},
      {100, 900, {}},
  };
  for (const Case& c : cases) {
    Run_Model::Pattern_Record p;
    p.NPTS = static_cast<int>(x.size());
    p.TXV = x;
    p.Y.clear();
    p.VAR.clear();
    for (float v : x) p.Y.push_back(v / 10), p.VAR.push_back(v / 100);
    p.Tof_Range_Min = c.lo;
    p.Tof_Range_Max = c.hi;
    p.Thmin = -1;
    p.Thmax = -1;
    const int kept = Observed_Data::detail::keep_time_of_flight_range(p);
    ASSERT_EQ(kept, static_cast<int>(c.kept_x.size())) << c.lo << ' ' << c.hi;
    if (kept == 0) {
      EXPECT_EQ(p.NPTS, 6);
      EXPECT_EQ(p.Thmin, -1);
      continue;
    }
    EXPECT_EQ(p.NPTS, kept);
    for (int i = 0; i < kept; ++i) {
      EXPECT_EQ(p.TXV[i], c.kept_x[i]);
      EXPECT_EQ(p.Y[i], c.kept_x[i] / 10);
      EXPECT_EQ(p.VAR[i], c.kept_x[i] / 100);
    }
    EXPECT_EQ(p.Thmin, c.kept_x.front());
    EXPECT_EQ(p.Thmax, c.kept_x.back());
  }
}
