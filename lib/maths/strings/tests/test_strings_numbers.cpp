/*
 * Checks how a line is cut into words and turned into numbers, and how a value with its deviation
 * is written back as text. The readers fill arrays given by the caller, stop at their size, and
 * report a count along with the error state, so what was read before an error can still be used.
 * The number tables fill those arrays with 9 beforehand, which shows what a call really wrote.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lib/maths/strings/string_utilities.h"

using namespace TELK_String_Utilities;

TEST(StringNumbers, Cutst) {
  std::string t = "  CELL  5.4 5.4";
  int rest = -1, wl = -1;
  std::string word;
  // The first word is cut off and the rest moves to the front: 7 characters remain, and 8 blanks
  // keep t at its 15.
  Cutst(t, &rest, &word, &wl);
  EXPECT_EQ(word, "CELL");
  EXPECT_EQ(wl, 4);
  EXPECT_EQ(rest, 7);
  EXPECT_EQ(t, "5.4 5.4        ");  // keeps its length

  t = "   ";
  word = "old";
  // A blank text must also clear the word left from before.
  Cutst(t, &rest, &word, &wl);
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(wl, 0);
  EXPECT_EQ(word, "");

  t = "abc";
  Cutst(t, &rest, &word, &wl);
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(wl, 3);
  EXPECT_EQ(t, "   ");

  t = "x";
  Cutst(t, &rest, &word, &wl);
  EXPECT_EQ(word, "x");
  EXPECT_EQ(wl, 1);
  EXPECT_EQ(t, " ");
  t = "only";
  Cutst(t);  // every output optional
  EXPECT_EQ(t, "    ");
}

TEST(StringNumbers, Getword) {
  std::vector<std::string> dire(5);
  int ic = 0;
  // The quotes go and the blanks between them stay, so the line gives 4 words, not 6.
  Getword(" Fe1  Fe \"0.5 0  0\" tail", dire, ic);
  EXPECT_FALSE(Err_String);
  ASSERT_EQ(ic, 4);
  EXPECT_EQ(dire[0], "Fe1");
  EXPECT_EQ(dire[1], "Fe");
  EXPECT_EQ(dire[2], "0.5 0  0");
  EXPECT_EQ(dire[3], "tail");

  Getword("a b \"\" c", dire, ic);  // an empty quoted word ends the list
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(ic, 2);

  // The word before the open quote stays counted, so ic is 1.
  Getword("a \"b c", dire, ic);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "Non balanced quotes!");
  EXPECT_EQ(ic, 1);

  Getword("it's a\"b", dire, ic);  // quotes inside words are ordinary
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(ic, 2);
  EXPECT_EQ(dire[1], "a\"b");
}

TEST(StringNumbers, GetwordStopsAtCapacity) {
  std::vector<std::string> dire(2);
  int ic = 0;
  Getword("w1 w2 w3 w4", dire, ic);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "Dimension of DIRE exceeded");
  EXPECT_EQ(ic, 2);  // never more than the words stored
  EXPECT_EQ(dire[1], "w2");
}

TEST(StringNumbers, Getnum) {
  // The integer comes from the digits before the point and takes no account of the exponent: 3e2
  // gives 300 and 3, 2.5e-2 gives 0.025 and 2. A second point is skipped (1.2.3 reads as 1.23),
  // while a plus sign in front and the exponent letter D are refused.
  struct Case {
    const char* text;
    int count;
    std::vector<float> reals;
    std::vector<int> ints;
    const char* error;  // nullptr: none
  } cases[] = {
      {"1 -2.5 3e2", 3, {1.0f, -2.5f, 300.0f}, {1, -2, 3}, nullptr},
      {"1 2 x 4", 2, {1.0f, 2.0f}, {1, 2}, "The variable cannot be computed as a number in GETNUM "},
      {"1.0E+05", 1, {100000.0f}, {1}, nullptr},
      {"12.7 -3.9 1.5E2", 3, {12.7f, -3.9f, 150.0f}, {12, -3, 1}, nullptr},
      {"1.2.3", 1, {1.23f}, {1}, nullptr},
      {"2.5e-2", 1, {0.025f}, {2}, nullptr},
      {"+5", 0, {}, {}, "The variable cannot be computed as a number in GETNUM "},
      {"1D3", 0, {}, {}, "The variable cannot be computed as a number in GETNUM "},
      {"7 1-2", 1, {7.0f}, {7}, "Limits of digit variable exceeded in GETNUM"},
      {"1E2E3", 0, {}, {}, "Limits of digit variable exceeded in GETNUM"},
      {"   ", 0, {}, {}, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<float> v(6, 9.0f);
    std::vector<int> iv(6, 9);
    int n = -1;
    GETNUM(c.text, v, iv, n);
    EXPECT_EQ(n, c.count) << c.text;
    for (std::size_t k = 0; k < c.reals.size(); ++k) {
      EXPECT_FLOAT_EQ(v[k], c.reals[k]) << c.text;
      EXPECT_EQ(iv[k], c.ints[k]) << c.text;
    }
    // Elements behind the count must be zero, not the 9 they had before.
    for (std::size_t k = static_cast<std::size_t>(std::max(n, 0)); k < 6; ++k) {
      EXPECT_EQ(v[k], 0.0f);
      EXPECT_EQ(iv[k], 0);
    }
    EXPECT_EQ(Err_String, c.error != nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(Err_String_Message, c.error);
    }
  }
}

TEST(StringNumbers, GetnumBoundedByTheArrays) {
  std::array<float, 3> v{};
  std::array<int, 2> iv{};
  int n = 0;
  // The smaller array sets the limit, so 2 ints stop the read although a third real would fit.
  GETNUM("1 2 3 4 5", v, iv, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "More numbers than array elements in GETNUM (2)");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(iv[1], 2);
  EXPECT_EQ(v[2], 0.0f);
}

TEST(StringNumbers, GetnumStd) {
  // The deviation counts units of the last digit written: 12.1(13) gives 13 * 0.1 = 1.3, and
  // 1.2E2(5) gives 5 * 0.1 * 100 = 50. A line with only a comment is no error, a blank line is
  // one.
  struct Case {
    const char* text;
    int count;
    std::vector<float> values;
    std::vector<float> devs;
    const char* error;
  } cases[] = {
      {"5.431(2) 90 ! cell", 2, {5.431f, 90.0f}, {0.002f, 0.0f}, nullptr},
      {"1.2345(6) 12.1(13) 1234(5)", 3, {1.2345f, 12.1f, 1234.0f}, {0.0006f, 1.3f, 5.0f}, nullptr},
      {"1.2E2(5)", 1, {120.0f}, {50.0f}, nullptr},  // deviation of the mantissa, times the exponent
      {"12E2(5) 2.5E-3(12)", 2, {1200.0f, 0.0025f}, {500.0f, 0.0012f}, nullptr},
      {"3.0(4)x 7 # note", 2, {3.0f, 7.0f}, {0.4f, 0.0f}, nullptr},
      {"5.431(2", 0, {}, {}, "Wrong format using Standard values"},
      {"1 2)", 1, {1.0f}, {0.0f}, "Wrong format using Standard values"},
      {"1)(2", 0, {}, {}, "Wrong format using Standard values"},
      {"1.5(a) 3", 1, {1.5f}, {0.0f}, "Bad format"},
      {"(5)", 0, {}, {}, "Bad format"},
      {"1 x", 1, {1.0f}, {0.0f}, "Bad format"},
      {"! only a comment", 0, {}, {}, nullptr},
      {"    ", 0, {}, {}, "Blank line"},
  };
  for (const auto& c : cases) {
    std::vector<float> v(4, 9.0f), s(4, 9.0f);
    int n = -1;
    Getnum_Std(c.text, v, s, n);
    EXPECT_EQ(n, c.count) << c.text;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
      EXPECT_FLOAT_EQ(v[k], c.values[k]) << c.text;
      EXPECT_FLOAT_EQ(s[k], c.devs[k]) << c.text;
    }
    EXPECT_EQ(Err_String, c.error != nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(Err_String_Message, c.error) << c.text;
    }
  }
}

TEST(StringNumbers, GetnumStdBoundedByTheArrays) {
  std::vector<float> v(2), s(2);
  int n = 0;
  Getnum_Std("1(1) 2(2) 3(3)", v, s, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "More numbers than array elements in Getnum_Std (2)");
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(s[1], 2.0f);
  std::vector<float> none;
  // With arrays of size 0 even the first number is too many.
  Getnum_Std("4", none, none, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(n, 0);
}

TEST(StringNumbers, SetNumStd) {
  // The deviation decides how many decimals the value keeps: 0.0023 rounds to 2 in the third
  // decimal, so 1.2345 becomes 1.235(2), while 0.0015 is kept as 15 in the fourth. A deviation
  // that is zero or too small to show leaves the value alone, and a negative one counts by its
  // size.
  struct Case {
    float value, dev;
    const char* text;
  } cases[] = {
      {1.2345f, 0.0023f, " 1.235(2)"},  {1.2345f, 0.0015f, " 1.2345(15)"}, {-12.3f, 2.5f, "-12(3)"},
      {7.0f, 0.0f, " 7.00000"},         {1.5f, 0.00000005f, " 1.50000"},   {-0.5f, 0.0f, "-0.5000"},
      {5.4321f, 0.002f, " 5.432(2)"},   {5.4321f, 0.02f, " 5.432(20)"},    {1234.0f, 25.0f, " 1234(25)"},
      {5.4321f, 0.0005f, " 5.4321(5)"}, {5.4321f, -0.0005f, " 5.4321(5)"},
  };
  for (const auto& c : cases) {
    std::string t;
    SetNum_Std(c.value, c.dev, t);
    EXPECT_EQ(t, c.text) << c.value << " " << c.dev;
  }
  std::string t;
  // The full text, 1.2345(15) with its leading blank, takes 11 characters.
  SetNum_Std(1.2345f, 0.0015f, t, 8);  // no room for the digits: the value alone
  EXPECT_EQ(t, " 1.2345");
}
