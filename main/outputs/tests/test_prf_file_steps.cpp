// The intensity scale of a profile file: factor, written maximum, mark step
// and decimals, also where the factor takes several powers of ten.
#include <gtest/gtest.h>

#include "main/outputs/prf_file_steps.h"

TEST(PrfFileSteps, IntensityScale) {
  struct Row {
    float ymax, h, E;
    int step, d;
  };
  const Row rows[] = {
      {0.0f, 1.0f, 0.0f, 0, 4},          {99.9f, 1.0f, 99.9f, 6, 4},        {100.0f, 1.0f, 100.0f, 6, 3},
      {9999.0f, 1.0f, 9999.0f, 624, 2},  {99999.0f, 1.0f, 99999.0f, 6249, 1}, {999999.0f, 1.0f, 999999.0f, 62499, 0},
      {2.5e6f, 0.1f, 2.5e5f, 15625, 0},  {3.0e8f, 0.001f, 3.0e5f, 18750, 0},
  };
  for (const Row& r : rows) {
    const auto sc = Final_Outputs::detail::prf_scale(r.ymax);
    EXPECT_NEAR(sc.h, r.h, 1e-6f * r.h) << r.ymax;
    EXPECT_NEAR(sc.E, r.E, 1e-4f * (r.E + 1.0f)) << r.ymax;
    EXPECT_EQ(sc.step, r.step) << r.ymax;
    EXPECT_EQ(sc.d, r.d) << r.ymax;
  }
}
