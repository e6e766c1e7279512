/*
 * Checks functions that read a text file line by line and others that look for a keyword in lines
 * already held in memory. The keyword readers share one rule: ini goes in as the first line to
 * search, counted from 1, and comes back as the line of the keyword only when the call takes that
 * line. Numbers behind the keyword come back in arrays with their count, and failures in the
 * global error state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"

using namespace TELK_String_Utilities;

namespace {

// Binary mode keeps the line ends as given on any platform. The unnamed stream is destroyed at the
// end of its statement, so the file is written and closed before the path is returned; the caller
// removes it.
std::string write_file(const std::string& name, const std::string& body) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << body;
  return path;
}

}  // namespace

TEST(StringKeys, NumberLines) {
  const std::string path = write_file("telk_nl.txt", "first\n\n  END of data\n");
  int n = -1;
  Number_Lines(path, n);
  EXPECT_EQ(n, 3);
  // Case and leading blanks of the line do not matter, and the line that stops the count is not
  // counted: 2 of 3.
  Number_Lines(path, n, "end");
  EXPECT_EQ(n, 2);
  Number_Lines(path, n, "   ");  // a blank stop text stops at once
  EXPECT_EQ(n, 0);
  Number_Lines(path, n, "first line");  // the line is shorter than the stop text
  EXPECT_EQ(n, 3);
  Number_Lines(::testing::TempDir() + "telk_no_such_file.txt", n);
  EXPECT_EQ(n, 0);
  int lun = 0;
  Get_LogUnit(lun);
  EXPECT_EQ(lun, 1);  // the unit was closed again
  std::remove(path.c_str());
}

TEST(StringKeys, NumberLinesComparesWholeLongLines) {
  // The stop text lies beyond column 256 of a long line, and in a later short one.
  const std::string pad(300, 'x');
  const std::string path = write_file("telk_nl_long.txt", "a\r\n" + pad + "STOP\r\n" + pad + "\r\nb\r\n");
  int n = -1;
  Number_Lines(path, n, pad + "stop");
  EXPECT_EQ(n, 1);
  // The line only has to begin with the stop text.
  Number_Lines(path, n, pad + "s");
  EXPECT_EQ(n, 1);
  Number_Lines(path, n);
  EXPECT_EQ(n, 4);
  std::remove(path.c_str());
}

TEST(StringKeys, ReadingLines) {
  const std::string longline(400, 'y');
  const std::string path = write_file("telk_rl.txt", "one\r\n  two  \n" + longline + "\n");
  // The filler shows which elements were not written: a short file is no error and leaves the rest
  // as it was.
  std::vector<std::string> lines(5, "keep");
  Reading_Lines(path, 5, lines);  // more lines asked for than the file has
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(lines[0], "one");
  EXPECT_EQ(lines[1], "  two  ");
  EXPECT_EQ(lines[2], longline);
  EXPECT_EQ(lines[3], "keep");
  EXPECT_EQ(lines[4], "keep");

  std::vector<std::string> two(2);
  Reading_Lines(path, 3, two);  // never past the array
  EXPECT_EQ(two[1], "  two  ");

  std::vector<std::string> untouched(1, "same");
  const std::string missing = ::testing::TempDir() + "telk_missing.dat";
  // Blanks behind the name are cut off, also in the message.
  Reading_Lines(missing + "   ", 1, untouched);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "The file " + missing + " does not exist ");
  EXPECT_EQ(untouched[0], "same");
  std::remove(path.c_str());
}

TEST(StringKeys, ReadKeyStr) {
  const std::vector<std::string> f = {"! cell 1 2 3", "Title CELL test", "CELL 5.4 5.4 5.4"};
  int ini = 1;
  std::string s = "old";
  Read_Key_Str(f, ini, 3, "cell", s);
  EXPECT_EQ(s, "test");
  EXPECT_EQ(ini, 2);

  ini = 3;
  Read_Key_Str(f, ini, 3, "Cell", s);
  EXPECT_EQ(s, "5.4 5.4 5.4");
  EXPECT_EQ(ini, 3);

  // Empty searches: a start behind the end, a start behind the last of the 3 lines, and an end of
  // 0. Each has to clear the text and leave ini alone.
  struct Range {
    int ini, end;
  } empty_ranges[] = {{3, 2}, {4, 9}, {1, 0}};
  for (const auto& r : empty_ranges) {
    ini = r.ini;
    s = "old";
    Read_Key_Str(f, ini, r.end, "cell", s);
    EXPECT_EQ(s, "");
    EXPECT_EQ(ini, r.ini);
  }

  // A second comment character, and a keyword inside a longer word.
  const std::vector<std::string> g = {"# atom skip", "  natoms 4 5", "atom Fe"};
  ini = 1;
  Read_Key_Str(g, ini, 3, "atom", s, '#');
  EXPECT_EQ(s, "4 5");
  EXPECT_EQ(ini, 2);
  // Trailing blanks of the keyword are part of it; the line end counts as blank.
  ini = 1;
  Read_Key_Str(g, ini, 3, "atom ", s, '#');
  EXPECT_EQ(s, "Fe");
  EXPECT_EQ(ini, 3);
  const std::vector<std::string> h = {"xatom", "data"};
  ini = 1;
  // The leading blank needs a real blank in the line; the x before atom does not serve.
  Read_Key_Str(h, ini, 2, " atom ", s);
  EXPECT_EQ(s, "");
  EXPECT_EQ(ini, 1);
}

TEST(StringKeys, ReadKeyStrFindsBeyondColumn256) {
  const std::vector<std::string> f = {std::string(300, ' ') + "wave 1.54"};
  int ini = 1;
  std::string s;
  Read_Key_Str(f, ini, 1, "wave", s);
  EXPECT_EQ(s, "1.54");
}

TEST(StringKeys, ReadKeyStrVal) {
  const std::vector<std::string> f = {"Title My Sample", "wave 1.5406 1.5444 0.5", "spgr P 1"};
  int ini = 1;
  std::string s;
  std::vector<float> v(4, 9.0f);
  std::vector<int> iv(4, 9);
  int n = -1;
  Read_Key_StrVal(f, ini, 3, "WAVE", s, v, iv, n);
  EXPECT_EQ(s, "1.5406 1.5444 0.5");
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(v[1], 1.5444f);
  EXPECT_EQ(ini, 2);

  ini = 1;
  // The numbers fail, yet text and ini are set; Read_Key_Value leaves ini alone in the same case.
  Read_Key_StrVal(f, ini, 3, "spgr", s, v, iv, n);
  EXPECT_EQ(s, "P 1");
  EXPECT_TRUE(Err_String);  // GETNUM's error on 'P'
  EXPECT_EQ(n, 0);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(ini, 3);  // set all the same

  ini = 1;
  Read_Key_StrVal(f, ini, 3, "title", s);
  EXPECT_EQ(s, "My Sample");
}

TEST(StringKeys, ReadKeyValue) {
  const std::vector<std::string> f = {"Cell 5.431 5.431 5.431 90 90 90", "title", "cell a b c"};
  int ini = 1;
  std::vector<float> v(6);
  std::vector<int> iv(6);
  int n = 0;
  std::string rest;
  // The comment character has to be given to reach the optional last argument, which takes the
  // text behind the keyword.
  Read_Key_Value(f, ini, 3, "cell", v, iv, n, ' ', &rest);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(rest, "5.431 5.431 5.431 90 90 90");
  EXPECT_FLOAT_EQ(v[0], 5.431f);
  EXPECT_EQ(iv[3], 90);
  EXPECT_EQ(ini, 1);

  ini = 2;
  Read_Key_Value(f, ini, 3, "cell", v, iv, n, ' ', &rest);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "The variable cannot be computed as a number in GETNUM ");
  EXPECT_EQ(ini, 2);  // the line with the error is not taken
  EXPECT_EQ(n, 0);

  std::vector<float> small(3);
  std::vector<int> ismall(3);
  ini = 1;
  // The first 3 of the 6 numbers are kept and counted, and the error tells that some did not fit.
  Read_Key_Value(f, ini, 1, "cell", small, ismall, n);
  EXPECT_TRUE(Err_String);  // more numbers than elements
  EXPECT_EQ(n, 3);
}

TEST(StringKeys, ReadKeyValueStd) {
  const std::vector<std::string> f = {"! cell 1 2 3", "cell 5.4310(2) 90", "title", "cell", "cell 1(2"};
  int ini = 1;
  std::vector<float> v(4), s(4);
  int n = 0;
  // The number in brackets counts units of the last decimal: 5.4310(2) means a deviation of
  // 0.0002. A number without brackets gets 0.
  Read_Key_ValueSTD(f, ini, 5, "cell", v, s, n);
  EXPECT_FALSE(Err_String);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(v[0], 5.431f);
  EXPECT_FLOAT_EQ(s[0], 0.0002f);
  EXPECT_FLOAT_EQ(v[1], 90.0f);
  EXPECT_FLOAT_EQ(s[1], 0.0f);
  EXPECT_EQ(ini, 2);

  ini = 3;
  Read_Key_ValueSTD(f, ini, 5, "cell", v, s, n);
  EXPECT_TRUE(Err_String);
  EXPECT_EQ(Err_String_Message, "Blank line");
  EXPECT_EQ(ini, 3);

  ini = 5;
  Read_Key_ValueSTD(f, ini, 5, "cell", v, s, n);
  EXPECT_EQ(Err_String_Message, "Wrong format using Standard values");
  EXPECT_EQ(ini, 5);
}
