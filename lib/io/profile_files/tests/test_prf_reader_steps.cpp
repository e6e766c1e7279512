// The phase of a reflection from the tick row it is written on.
#include <gtest/gtest.h>

#include "lib/io/profile_files/prf_reader_steps.h"

TEST(PrfReaderSteps, NearestTickRow) {
  struct Case {
    int marker, P, step, phase;
  };
  const Case cases[] = {
      {0, 3, 100, 1},     {-100, 3, 100, 2}, {-99, 3, 100, 2},   {-201, 3, 100, 3}, {-150, 3, 100, 2},
      {-1000, 3, 100, 3}, {50, 2, 100, 1},   {-100, 1, 100, 1},  {-300, 3, 0, 1},   {-2000000000, 16, 200000000, 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TELK_Profile_Files::detail::nearest_tick_row(c.marker, c.P, c.step), c.phase)
        << c.marker << ' ' << c.P << ' ' << c.step;
}
