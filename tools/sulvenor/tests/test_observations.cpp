// Steps of the reflection-file reader on small cases.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/sulvenor/observations_steps.h"

namespace {

TEST(SulvenorObservations, IntensityAndSigmaGuards) {
  const struct {
    int code;
    float I, sg, I_kept, sg_kept;
  } cases[] = {
      {0, 25.0f, 0.0f, 25.0f, 5.0f},        // no sigma: sqrt(I)
      {1, -3.0f, 2.0f, 0.0001f, 2.0f},      // negative intensity raised
      {7, -3.0f, -1.0f, 0.0001f, 0.01f},    // both
      {4, -3.0f, -1.0f, 0.001f, 0.004f},    // other codes: the floor values
      {4, 0.0f, 0.000001f, 0.001f, 0.000001f},
      {9, 12.5f, 0.5f, 12.5f, 0.5f},
  };
  for (const auto& c : cases) {
    float I = c.I, sg = c.sg;
    TELK_Sulvenor::detail::Guard_Intensity(c.code, I, sg);
    EXPECT_FLOAT_EQ(I, c.I_kept) << c.code << " " << c.I << " " << c.sg;
    EXPECT_FLOAT_EQ(sg, c.sg_kept) << c.code << " " << c.I << " " << c.sg;
  }
}

}  // namespace
