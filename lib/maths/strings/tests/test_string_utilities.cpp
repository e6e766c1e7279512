/*
 * Checks text helpers that often treat strings as blank-padded fields of fixed length, where a
 * result is padded or cut to the old length. Several tests run a table of inputs and expected
 * texts, so a new case is one more row. The error flag and its message are global, not part of a
 * result. The unit test at the end changes the process-wide table of open units and has to give
 * its units back.
 */
#include "lib/maths/strings/string_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/maths/strings/fortran_io.h"

using namespace TELK_String_Utilities;

TEST(StringUtilities, InitErrClearsState) {
  Err_String = true;
  Err_String_Message = "x";
  Init_Err_String();
  EXPECT_FALSE(Err_String);
  EXPECT_TRUE(Err_String_Message.empty());
}

TEST(StringUtilities, CaseConversion) {
  EXPECT_EQ(L_Case("Cu2+ FE  "), "cu2+ fe  ");
  // These characters stand right next to the letters in ASCII ([ after Z, ` before a, { after z),
  // so a range check off by one would change them.
  EXPECT_EQ(U_Case("ab[z]`{ "), "AB[Z]`{ ");
  // Bytes above 127, negative where char is signed, must pass unchanged.
  const std::string high = "A\xC9z";
  EXPECT_EQ(L_Case(high), "a\xC9z");
  EXPECT_EQ(U_Case(high), "A\xC9Z");
  std::string t = "MiXeD";
  Lcase(t);
  EXPECT_EQ(t, "mixed");
  Ucase(t);
  EXPECT_EQ(t, "MIXED");
}

TEST(StringUtilities, PackAndStrip) {
  // The length without trailing blanks is kept: the first text is 6 long without its last blank,
  // so the three letters get three blanks back. A tab does not count as a blank.
  EXPECT_EQ(Pack_String("a b  c "), "abc   ");
  EXPECT_EQ(Pack_String("    "), "");
  EXPECT_EQ(Pack_String("a\tb c"), "a\tbc ");
  // The text is cut from the last match on and filled up to its trimmed length: data.tar.gz has 11
  // characters, so data.tar gets 3 blanks.
  EXPECT_EQ(Strip_String("data.tar.gz", "."), "data.tar   ");
  EXPECT_EQ(Strip_String("a.b.c", "."), "a.b  ");
  EXPECT_EQ(Strip_String("abc", "x"), "abc");
  EXPECT_EQ(Strip_String(".abc  ", "."), "    ");
  EXPECT_EQ(Strip_String("abc  ", " "), "abc");
}

// Matches may overlap: aa is found at 1 and 2 of aaa. Trailing blanks of the pattern are dropped,
// leading ones count.
TEST(StringUtilities, StringCount) {
  struct Case {
    const char* text;
    const char* pattern;
    int count;
  } cases[] = {
      {"aaa", "aa", 2},   {"abcabc", "abc", 2}, {"aaaa", "aa", 3},  {"abc", "d", 0},
      {"ab ab", "ab  ", 2}, {"ab ab", " ab", 1}, {"", "ab", 0},
      // one character and blank patterns end and count each occurrence once
      {"banana", "a", 3}, {"aaaa", "a", 4},     {"a b c", " ", 0},  {"abc", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(String_Count(c.text, c.pattern), c.count) << c.text << " / " << c.pattern;
}

// The text never changes length, so a longer replacement can push its end out. With a for ab, abb
// becomes first ab and then a, because the search starts again at the front.
TEST(StringUtilities, SStringReplace) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* repl;
    const char* result;
  } cases[] = {
      {"ab ab", "ab", "x", "x x  "},           // replacement without the pattern
      {"ab ab   ", "ab", "abc", "abcabc  "},   // with it: inner blanks dropped
      {"ab ab", "ab", "abc", "abcab"},         // cut at the text's length
      {"x ab y", "ab", "abc", "xabc y"},
      {"abb", "ab", "a", "a  "},               // search restarts at position 1
      {"a.b.c", ".", "..", "a..b."},           // one character, replacement holds it
      {"a b c", " ", "_", "a_b_c"},            // a blank pattern is replaced like any other
      {"a b  ", " ", "_", "a_b__"},            // trailing blanks of the text included
      {"a b", " ", "", "ab "},                 // removed, the text padded again
      {"a b", " ", "_ _", "a b"},              // blank within blanks: no change
      {"a b", "", "x", "a b"},                 // empty pattern: no change
      {"ab  ", "b ", "b", "ab  "},             // a step that changes nothing ends
      {"nothing", "zz", "q", "nothing"},
  };
  for (const auto& c : cases) {
    std::string t = c.text;
    std::string warning = "old";
    SString_Replace(t, c.pattern, c.repl, warning);
    EXPECT_EQ(t, c.result) << c.text << " / " << c.pattern << " / " << c.repl;
    EXPECT_TRUE(warning.empty());
  }
  std::string t = "a.b.c";
  t.resize(9, ' ');
  std::string w;
  SString_Replace(t, ".", "..", w);
  EXPECT_EQ(t, "a..b..c  ");
}

TEST(StringUtilities, SStringReplaceKeepsLongPiecesWhole) {
  const std::string middle(1100, 'x');
  std::string t = "ab" + middle + "ab";
  // 1104 characters become 1106 after both replacements, so 4 of the 1110 are blank at the end.
  t.resize(1110, ' ');
  std::string w;
  SString_Replace(t, "ab", "abc", w);
  EXPECT_EQ(w, "");
  EXPECT_EQ(t, "abc" + middle + "abc    ");
}

TEST(StringUtilities, EqualSetsText) {
  const std::vector<std::string> a8 = {"a       ", "b       "};
  const std::vector<std::string> b8 = {"b       ", "a       "};
  const std::vector<std::string> a10 = {"a         ", "b         "};
  EXPECT_TRUE(Equal_Sets_Text(a8, 2, b8, 2));
  EXPECT_TRUE(Equal_Sets_Text(a8, 2, a10, 2));  // trailing blanks do not count
  EXPECT_FALSE(Equal_Sets_Text(a8, 2, b8, 1));
  EXPECT_TRUE(Equal_Sets_Text({"x"}, 0, {"y"}, 0));
  // Compared both ways: a text missing from either list makes them differ.
  EXPECT_FALSE(Equal_Sets_Text({"a", "a"}, 2, {"a", "b"}, 2));
  EXPECT_FALSE(Equal_Sets_Text({"a", "b"}, 2, {"a", "a"}, 2));
  // Repeats do not count, only whether each text occurs in the other list.
  EXPECT_TRUE(Equal_Sets_Text({"a", "b", "a"}, 3, {"b", "a", "b"}, 3));
}

// The text fills w characters of a 40 character result. A minus sign takes one of them, so
// -12345678 has room for one digit fewer than 12345678: -0.1E+08 against 0.12E+08.
TEST(StringUtilities, RealToString) {
  struct Case {
    float v;
    int w;
    const char* text;
  } cases[] = {
      {1.5f, 8, " 1.50000"},  {-0.5f, 8, " -0.5000"},   {123.456f, 8, " 123.456"},
      {-0.0005f, 8, "-0.00050"}, {12345678.0f, 8, "0.12E+08"}, {-12345678.0f, 8, "-0.1E+08"},
      {0.0f, 8, " 0.00000"},  {7.0f, 6, " 7.000"},
  };
  for (const auto& c : cases) {
    const std::string s = Real_To_String(c.v, c.w);
    ASSERT_EQ(s.size(), 40u);
    EXPECT_EQ(s.substr(0, static_cast<std::size_t>(c.w)), c.text) << c.v;
    EXPECT_EQ(s.find_first_not_of(' ', static_cast<std::size_t>(c.w)), std::string::npos);
  }
  EXPECT_EQ(Real_To_String(std::numeric_limits<float>::quiet_NaN(), 8).substr(0, 8), "     NaN");
  EXPECT_EQ(Real_To_String(-std::numeric_limits<float>::infinity(), 8).substr(0, 8), "     INF");
}

TEST(StringUtilities, FileNameParts) {
  std::string s;
  Get_Basename("c:\\data\\run1.dat", "\\", s);
  EXPECT_EQ(s, "run1.dat");
  Get_Basename("c:\\data\\run1.dat", "/", s);
  EXPECT_EQ(s, "c:\\data\\run1.dat");
  // The trailing blank of the separator is ignored, but a separator of blanks alone gives an empty
  // name.
  Get_Basename("/home/u/run1.dat", "/ ", s);
  EXPECT_EQ(s, "run1.dat");
  Get_Basename("a/b", " ", s);
  EXPECT_EQ(s, "");

  // The cut is at the last slash or backslash, whichever comes later. Without either the whole
  // name comes back, while a file in the root gives an empty text.
  struct Dir {
    const char* name;
    const char* dir;
  } dirs[] = {
      {"c:\\data\\run1.dat", "c:\\data"}, {"run1.dat", "run1.dat"}, {"/home/u/run1.dat", "/home/u"},
      {"/run1.dat", ""},                  {"d/e\\f.dat", "d/e"},   {"d\\e/f.dat", "d\\e"},
  };
  for (const auto& d : dirs) {
    Get_Dirname(d.name, s);
    EXPECT_EQ(s, d.dir) << d.name;
  }

  Get_Extension("run1.dat", s);
  EXPECT_EQ(s, ".dat");
  Get_Extension("run1.dat", s, false);
  EXPECT_EQ(s, "dat");
  Get_Extension("run1", s);
  EXPECT_EQ(s, "");
  Get_Extension("a.b.c", s);
  EXPECT_EQ(s, ".c");
}

TEST(StringUtilities, GetLogUnitAnswersFromTheUnitTable) {
  const std::string path = ::testing::TempDir() + "telk_logunit.txt";
  int lun = 0;
  Get_LogUnit(lun);
  EXPECT_EQ(lun, 1);
  for (int u = 1; u <= 10; ++u) ASSERT_TRUE(fortran_io::open_unit(u, path, fortran_io::UnitMode::Write));
  Get_LogUnit(lun);
  EXPECT_EQ(lun, 11);
  // Asking does not reserve a unit: the answer stays 11 until that unit is opened.
  Get_LogUnit(lun);
  EXPECT_EQ(lun, 11);
  for (int u = 11; u <= 499; ++u)
    if (!fortran_io::unit_is_open(u)) {
      ASSERT_TRUE(fortran_io::open_unit(u, path, fortran_io::UnitMode::Write));
    }
  Get_LogUnit(lun);
  EXPECT_EQ(lun, -1);
  // Units left open would change the answer for later tests in the same process.
  for (int u = 1; u <= 499; ++u)
    if (u != 5 && u != 6) fortran_io::close_unit(u);
  Get_LogUnit(lun);
  EXPECT_EQ(lun, 1);
  std::remove(path.c_str());
}
