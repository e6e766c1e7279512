#include "lib/maths/strings/fortran_io.h"

#include <gtest/gtest.h>

TEST(FortranIo, NintRoundsHalvesAwayFromZero) {
  EXPECT_EQ(fortran_io::nint(2.5), 3);
  EXPECT_EQ(fortran_io::nint(-2.5), -3);
  EXPECT_EQ(fortran_io::nint(0.49), 0);
}
