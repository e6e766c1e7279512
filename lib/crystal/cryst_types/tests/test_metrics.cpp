#include <gtest/gtest.h>

#include "lib/crystal/cryst_types/crystal_metrics.h"

using namespace TELK_Crystal_Metrics;

TEST(CellRecord, OrthorhombicFromZeroAngles) {
  Cell_Type c;
  Set_Crystal_Cell({5, 6, 7}, {0, 0, 0}, c);
  EXPECT_FALSE(Crys_Err_Flag);
  EXPECT_FLOAT_EQ(c.Cell_Ang[0], 90.0f);
  EXPECT_NEAR(c.Cell_Vol, 210.0f, 1e-3);
}
