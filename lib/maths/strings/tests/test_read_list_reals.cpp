// read_list_reals gives what read_list gives with float targets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"

// Both results start as 9 in each element, so an element that one path writes and the other leaves
// alone shows up as a difference. The samples reach the float limits, the Fortran exponent forms
// 1.0d2 and 1.5-3, the repeat 2*5 for 5 5, and the slash that ends a list; 16777217 is 2^24 + 1,
// which no float holds exactly.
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
      // Bytes are compared because == would take -0 and 0 as equal.
      EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0) << l;
    }
  }
}

TEST(ReadListReals, LongOutputOnTheGeneralPath) {
  std::vector<float> out(100000, 9.0f);
  const auto r = fortran_io::read_list_reals("1.0d0, 2*3 4", out);
  // The text gives four values, 1 3 3 4, for 100000 elements, so the read ends with -1 and the
  // rest keep their 9.
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.count, 4);
  EXPECT_FLOAT_EQ(out[2], 3.0f);
  EXPECT_FLOAT_EQ(out[4], 9.0f);
}

// Decimals of up to 16 digits, among them the ones nearest the midpoints
// between two floats (where reading through double could round twice):
// bit for bit what the general path reads.
TEST(ReadListReals, ManyDigitsAndFloatMidpoints) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int checked = 0;
  for (int k = 0; k < 200000; ++k) {
    float f;
    const std::uint32_t b = (next() % 0x7F000000u) + 0x00800000u;  // positive normal floats
    std::memcpy(&f, &b, sizeof f);
    if (f > 1e30f || f < 1e-30f) continue;
    // A midpoint of neighbouring floats needs one bit more than a float has, so a double holds it
    // exactly.
    const double mid = 0.5 * (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f)));
    char text[64];
    // Even k prints f itself with the first or third format, odd k the midpoint with the second or
    // fourth.
    const char* formats[] = {"%.15e", "%.9g", "%.6f", "%.16g"};
    std::snprintf(text, sizeof text, formats[k % 4], k % 2 ? mid : static_cast<double>(f));
    float a = 9, c = 9;
    const auto r = fortran_io::read_list(text, {&a});
    std::array<float, 1> v{9};
    const auto s = fortran_io::read_list_reals(text, v);
    c = v[0];
    ASSERT_EQ(r.status, s.status) << text;
    if (r.status == 0) {
      ASSERT_EQ(std::memcmp(&a, &c, sizeof a), 0) << text << ": " << a << " against " << c;
      ++checked;
    }
  }
  // About 157000 of the 200000 bit patterns lie between 1e-30 and 1e30, so the bound fails once
  // more than some thousands of reads end with a bad status.
  EXPECT_GT(checked, 150000);
}

// read_plain_real takes a word only when the list read gives it the same
// value, and stops where the word ends; whole numbers of any length and
// random decimals bit for bit.
TEST(ReadPlainReal, SameAsTheListReadOrRefused) {
  std::vector<std::string> words = {"0",        "7",     "9999999", "16777216", "16777217", "99999999",
                                    "0000001",  "-0",    "+5",      "1.",       ".5",       "1e5",
                                    "1E-3",     "1d5",   "1.5-3",   "12/",      "12,",      "12 x",
                                    "12\t3",    "12\r",  "inf",     "nan",      "1e39",     "1e-46",
                                    "3.4028235e38", "",  " 5",      "5x",       "-",        ".",
                                    "0.1",      "123456789012345678901", "2*5", "'5'"};
  std::uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int k = 0; k < 20000; ++k) {
    char text[40];
    if (k % 2) std::snprintf(text, sizeof text, "%u", next() % 200000000u);
    else std::snprintf(text, sizeof text, "%.*f", static_cast<int>(next() % 7), (next() % 100000000u) / 997.0);
    words.push_back(text);
  }
  int taken = 0;
  for (const std::string& w : words) {
    std::size_t pos = 0;
    float v = 9.0f;
    const bool ok = fortran_io::read_plain_real(w, pos, v);
    // A refusal must leave position and value as they were, so that the same word can still go to
    // the list read from its start.
    if (!ok) {
      EXPECT_EQ(pos, 0u) << w;
      EXPECT_EQ(v, 9.0f) << w;
      continue;
    }
    ++taken;
    std::array<float, 1> b{9};
    ASSERT_EQ(fortran_io::read_list_reals(w, b).status, 0) << w;
    EXPECT_EQ(std::memcmp(&v, &b[0], sizeof v), 0) << w << ": " << v << " against " << b[0];
    // The position stops on the blank, tab, line end or slash, not behind it; a word without one
    // of these gives its length.
    EXPECT_EQ(pos, w.find_first_of(" \t\r\n/") == std::string::npos ? w.size() : w.find_first_of(" \t\r\n/")) << w;
  }
  // 34 words are listed and 20000 made, so at most 33 may be refused; a reader that refused
  // everything would otherwise pass.
  EXPECT_GT(taken, 20000);
}
