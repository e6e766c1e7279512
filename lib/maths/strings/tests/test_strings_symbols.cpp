/*
 * Checks the way between numbers and the symbols written for them: fractions, terms such as
 * x-y+1/2, and whole matrices with an origin. Each step widens the one before: a term is made of
 * letters with fractions as coefficients, three terms give a matrix, and a matrix with three
 * fractions gives a transformation. An error in a small part therefore shows up inside the message
 * of the wider function. The error state is global, so some tests clear it before each row.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/general/math_general.h"

using namespace TELK_String_Utilities;

namespace {
// The letters name the matrix columns in this order; the parts of a symbol give the rows.
const Codes3 kAbc = {'a', 'b', 'c'};
const Codes3 kXyz = {'x', 'y', 'z'};
const Mat3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}  // namespace

TEST(StringSymbols, FractionTexts) {
  // The first form has only single-digit fractions, the second allows two digits, so 1/12 is a
  // decimal in one and a fraction in the other. A sign is written for all but zero, and a number
  // too wide for its place turns into asterisks, also when it is beyond the range of a 32-bit int
  // (3e20).
  struct Case {
    float v;
    const char* one;
    const char* two;
  } cases[] = {
      {0.5f, "+1/2", "+1/2"},        {-1.0f / 12.0f, "-0.0833", "-1/12"}, {11.0f / 12.0f, "+0.917", "+11/12"},
      {2.0f, "+2", "+2"},            {0.0f, "0", "0"},                    {-2.0f, "-2", "-2"},
      {12.5f, "+12.500", "+12.5000"}, {0.3f, "+0.300", "+3/10"},           {-0.3f, "-0.3000", "-3/10"},
      {0.123f, "+0.123", "+0.1230"},        {-0.123f, "-0.1230", "-0.1230"},
      {100.0f, "+**", "+100"},       {-1000.0f, "***", "****"},           {2.0f / 3.0f, "+2/3", "+2/3"},
      {1.000004f, "+1", "+1"},       {-0.0000001f, "0", "0"},            {3.0e20f, "+**", "+***"},
      {-3.0e20f, "***", "****"},
  };
  for (const auto& c : cases) {
    std::string t;
    Get_Fraction_1Dig(c.v, t);
    EXPECT_EQ(t, c.one) << c.v;
    Get_Fraction_2Dig(c.v, t);
    EXPECT_EQ(t, c.two) << c.v;
  }
}

TEST(StringSymbols, VectorTexts) {
  std::string t;
  Frac_Trans_1Dig({0.5f, 0.5f, 0.0f}, t);
  EXPECT_EQ(t, "(1/2,1/2,0)");
  Frac_Trans_1Dig({1.0f / 3.0f, -2.0f / 3.0f, 1.5f}, t);
  EXPECT_EQ(t, "(1/3,-2/3,3/2)");
  // None of these is a single-digit fraction; 5.5 would need 11/2.
  Frac_Trans_1Dig({0.3f, -0.3f, 5.5f}, t);
  EXPECT_EQ(t, "(0.300,-0.3000,5.500)");
  Frac_Trans_1Dig({0.5f, 0.0f, -0.25f}, t);
  EXPECT_EQ(t, "(1/2,0,-1/4)");
  Frac_Trans_2Dig({1.0f / 24.0f, 23.0f / 24.0f, -5.0f / 12.0f}, t);
  EXPECT_EQ(t, "(1/24,23/24,-5/12)");
  Frac_Trans_2Dig({1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}, t);
  EXPECT_EQ(t, "(1/3,2/3,2/3)");
}

TEST(StringSymbols, ReadFract) {
  // A blank or a sign alone counts as 1 or -1, like the coefficient of a letter without a number.
  // A failure sets the value to 0, and the message quotes the piece that could not be taken, which
  // is empty for /2 and 1/.
  struct Case {
    const char* text;
    float value;
    const char* error;
  } cases[] = {
      {"   ", 1.0f, nullptr},  {"+", 1.0f, nullptr},  {" - ", -1.0f, nullptr},     {"3/4", 0.75f, nullptr},
      {"-1/3", -1.0f / 3.0f, nullptr}, {"0.25", 0.25f, nullptr}, {" 2 junk", 2.0f, nullptr},
      {"1.5d0", 1.5f, nullptr},
      {"x", 0.0f, " The provided symbol is illegal: x"},
      {"a/2", 0.0f, " The provided symbol is illegal: a"},
      {"1/b ", 0.0f, " The provided symbol is illegal: b"},
      {"/2", 0.0f, " The provided symbol is illegal: "},
      {"1/", 0.0f, " The provided symbol is illegal: "},
      {"1/0", 0.0f, " The provided symbol is illegal: 0"},  // no infinite translations
      {",5", 0.0f, " The provided symbol is illegal: ,5"},
  };
  for (const auto& c : cases) {
    Init_Err_String();
    float v = 99.0f;
    Read_Fract(c.text, v);
    EXPECT_FLOAT_EQ(v, c.value) << c.text;
    EXPECT_EQ(Err_String, c.error != nullptr) << c.text;
    if (c.error) {
      EXPECT_EQ(Err_String_Message, c.error) << c.text;
    }
  }
}

TEST(StringSymbols, GetNumString) {
  // Each letter may come once: a second x is an error and the first coefficient stays, so 2x-x
  // gives 2. Plain numbers such as +1/2 are left out of the vector, and 1/2x means half of x.
  struct Case {
    const char* text;
    Vec3 v;
    bool error;
  } cases[] = {
      {"-x+y", {-1, 1, 0}, false},   {"x-y+1/2", {1, -1, 0}, false}, {"2x-x", {2, 0, 0}, true},
      {"x/2", {0.5f, 0, 0}, false},  {"-x/2", {-0.5f, 0, 0}, false}, {"1/2x", {0.5f, 0, 0}, false},
      {"2x/3", {2.0f / 3.0f, 0, 0}, false}, {"+z-0.5y", {0, -0.5f, 1}, false},
      {"x+y+z-x+y", {1, 1, 1}, true},  // x twice
      {"-x-y+z+1/3", {-1, -1, 1}, false}, {"x-y+z-1/3+1/3", {1, -1, 1}, false},
      {"2*x+y-z+2/3", {2, 1, -1}, false}, {"1/2*z", {0, 0, 0.5f}, false},
      {"", {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    Init_Err_String();
    Vec3 v = {9, 9, 9};
    Get_Num_String(c.text, v, kXyz);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(v[static_cast<std::size_t>(k)], c.v[static_cast<std::size_t>(k)]) << c.text;
    EXPECT_EQ(Err_String, c.error) << c.text;
  }
  Init_Err_String();
  Vec3 v;
  Get_Num_String("2x-x", v, kXyz);
  EXPECT_EQ(Err_String_Message, " The provided symbol is illegal: 2x-x");
}

TEST(StringSymbols, MatrixFromSymbol) {
  Mat3 m;
  Get_Mat_From_Symb("a-b, a+b, c", m, kAbc);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(m, (Mat3{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}));
  // With a single comma the two parts go to the first and last row, and the middle row is zero.
  Get_Mat_From_Symb("b,a", m, kAbc);
  EXPECT_EQ(m, (Mat3{{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}}));
  Get_Mat_From_Symb("a,b,2a-a", m, kAbc);
  EXPECT_TRUE(Err_String);
}

TEST(StringSymbols, Transf) {
  Mat3 m;
  Vec3 o;
  // Outer brackets and capitals are accepted, and the origin may also come first, as in the next
  // call.
  Get_Transf("(A-B,A+B,C;1/2,0,0)", m, o);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(m, (Mat3{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(o, (Vec3{0.5f, 0, 0}));

  Get_Transf("0,0,1/4;a,b,c", m, o);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(m, kIdentity);
  EXPECT_EQ(o, (Vec3{0, 0, 0.25f}));

  // An empty origin part reads as 1, the same as a blank fraction.
  Get_Transf("a,b,c;0,,0", m, o);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(o, (Vec3{0, 1, 0}));

  // The last argument holds the three letters and then the separator.
  Get_Transf("x,y,z|0,0,1/2", m, o, "xyz|");
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(m, kIdentity);
  EXPECT_EQ(o, (Vec3{0, 0, 0.5f}));

  // Each level puts its own text in front of the message from below, so the matrix error of 2b-b
  // carries three; the part behind :: is the origin text.
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {
      {"a,b,c", " No appropriate separator (;) is present in the input string:a,b,c"},
      {"a,b,c;0,0", " Bad origin setting...: 0,0"},
      {"a,b,c;0,q,0", " Bad origing setting...:  The provided symbol is illegal: q :: 0,q,0"},
      {"a,2b-b,c;0,0,0",
       " Bad origing setting...:  Bad matrix setting...:  The provided symbol is illegal: 2b-b :: 0,0,0"},
  };
  for (const auto& b : bad) {
    Get_Transf(b.text, m, o);
    EXPECT_TRUE(Err_String) << b.text;
    EXPECT_EQ(Err_String_Message, b.message) << b.text;
  }
}

TEST(StringSymbols, SymbolFromMatrix) {
  // A coefficient of 1 is not written, a denominator goes behind the letter (3a/2), and a row of
  // zeros gives an empty part.
  struct Case {
    Mat3 m;
    const char* symb;
  } cases[] = {
      {kIdentity, "a,b,c"},
      {{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, "a-b,a+b,c"},
      {{{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}}, "a/2+b/2,-a/2+b/2,c"},
      {{{{1, 0, -1}, {0, 1, 0}, {0, 0, 1}}}, "a-c,b,c"},
      {{{{2, 0, 0}, {0, -2, 0}, {1.5f, 0, -11.0f / 12.0f}}}, "2a,-2b,3a/2-11c/12"},
      {{{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, ",b,c"},
  };
  for (const auto& c : cases) {
    std::string s;
    Get_Symb_From_Mat(c.m, s, kAbc);
    EXPECT_EQ(s, c.symb);
    // and back
    if (s[0] != ',') {
      Mat3 back;
      Get_Mat_From_Symb(s, back, kAbc);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          EXPECT_NEAR(back[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                      c.m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1e-6)
              << s;
    }
  }
}

TEST(StringSymbols, SeparatorAndSubstringPositions) {
  std::array<int, 4> pos{};
  int n = -1;
  Init_Err_String();
  // Positions count from 1, and a separator between double quotes is passed over: the comma at 5
  // is not reported, the one at 10 is.
  Get_Separator_Pos("p \"a,b\" q,r", ',', pos, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pos[0], 10);
  Get_Separator_Pos("   ", ',', pos, n);
  EXPECT_EQ(n, 0);
  Get_Separator_Pos("x;y;z", ';', pos, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos[1], 4);
  EXPECT_FALSE(Err_String);

  std::array<int, 2> two{};
  Get_Separator_Pos("1,2,3,4", ',', two, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(two[1], 4);

  Init_Err_String();
  Get_Substring_Positions("aaa", "aa", pos, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
  Get_Substring_Positions("ab  ", " ", pos, n);  // a blank substring matches everywhere
  EXPECT_EQ(n, 2);
  // Trailing blanks of the substring are dropped, so ab is found at 4.
  Get_Substring_Positions("xyzab", "ab  ", pos, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pos[0], 4);
  EXPECT_FALSE(Err_String);
  Get_Substring_Positions("aaaa", "a", two, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(n, 2);
}

TEST(StringSymbols, FractionDetectionFollowsTheGeneralTolerance) {
  std::string t;
  Get_Fraction_2Dig(0.5004f, t);
  EXPECT_EQ(t, "+0.5004");
  // 0.5004 is 0.0004 away from 1/2, too far for the default tolerance but near enough at 0.001.
  // The setting outlives this call, so it has to be put back before other tests run.
  TELK_Math_General::Set_Epsg(0.001f);
  Get_Fraction_2Dig(0.5004f, t);
  TELK_Math_General::Set_Epsg_Default();
  EXPECT_EQ(t, "+1/2");
}
