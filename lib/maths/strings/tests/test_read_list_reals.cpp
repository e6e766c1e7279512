// read_list_reals gives what read_list gives with float targets.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "lib/maths/strings/fortran_io.h"

TEST(ReadListReals, SameAsTheGeneralPath) {
  const char* lines[] = {"1 2 3",        "  -1.5e3\t+0.25 7.",  "3.4028235e38 1e-45 0.1", "1.0d2 3 4",
                         "1,2, 3",       "2*5 6",               "1 2 / 9",                "1 x 3",
                         "1.5-3 2 3",    "0.123456789012345678901 2 3", "16777217 3e-12 -0", "",
                         "1 2",          ".5 5. -.5",           "1e 2 3",                 "'a' 2 3"};
  for (const char* l : lines) {
    std::array<float, 3> a{9, 9, 9}, b{9, 9, 9};
    const auto r = fortran_io::read_list(l, {&a[0], &a[1], &a[2]});
    const auto s = fortran_io::read_list_reals(l, b);
    EXPECT_EQ(r.status, s.status) << l;
    EXPECT_EQ(r.count, s.count) << l;
    if (r.status == 0) {
      EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << l;
    }
  }
}
