#include "lib/maths/strings/string_utilities.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"

using namespace TELK_String_Utilities;

namespace {

struct Result {
  int status;
  std::string format;
  std::string line;
};

// FindFMT on a line handed over by the caller.
Result find_fmt(std::string line, const std::string& codes,
                std::size_t fmt_length = FindFMT_No_Length_Limit) {
  Init_FindFMT();
  std::string fmt;
  FindFMT(0, line, codes, fmt, nullptr, fmt_length);
  return {FindFMT_Status, fmt, line};
}

std::vector<std::string> messages() {
  return {FindFMT_Message.txt.begin(), FindFMT_Message.txt.begin() + FindFMT_Message.nlines};
}

// Opens a file with the given contents on a unit.
void open_on_unit(int unit, const std::string& name, const std::string& contents) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << contents;
  std::string msg;
  ASSERT_TRUE(fortran_io::open_unit(unit, path, fortran_io::UnitMode::Read, &msg)) << msg;
}

}  // namespace

TEST(FindFMT, BuildsFormatsOfGoodLines) {
  struct Case {
    const char* line;
    const char* codes;
    const char* format;
  } cases[] = {
      {"12  3.5 abc -4", "IF3I", "(i2,f5.0,tr1,a3,i3)"},
      {"12  3.5 abc -4", "if3i", "(i2,f5.0,tr1,a3,i3)"},
      {"  12  3.5 abc -4", "IF3I", "(i4,f5.0,tr1,a3,i3)"},  // not left-adjusted when handed over
      {"5", "IIF", "(i1,i1,f1.0)"},                          // missing numbers read as zero
      {"1.5-2.0", "FF", "(f3.0,f4.0)"},                      // the sign starts the next field
      {"12-4 +7", "III", "(i2,i2,i3)"},
      {"1.5e-3 -2.0D+02 .5", "FFF", "(f6.0,f9.0,f3.0)"},
      {"Fe1 0.125", "AF", "(a3,f6.0)"},
      {"Oxygen", "3", "(a3)"},                               // a text field takes at most its width
      {"7 ab", "I2A", "(i1,tr1,a2,tr1,a10)"},               // a missing text reads as blanks
      {"7 ab", "I2F", "(i1,tr1,a2,f1.0)"},
      {"   abc", "3", "(tr3,a3)"},
      {"", "5", "(a5)"},
      {"1\t2", "II", "(i1,i2)"},  // a tab opening a field counts as a blank
  };
  for (const auto& k : cases) {
    auto r = find_fmt(k.line, k.codes);
    EXPECT_EQ(r.status, 0) << k.line << " / " << k.codes << ": " << FindFMT_Message.txt[0];
    EXPECT_EQ(r.format, k.format) << k.line << " / " << k.codes;
    EXPECT_EQ(FindFMT_Message.nlines, 0);
  }
  // The tab was turned into a blank in the caller's line.
  EXPECT_EQ(find_fmt("1\t2", "II").line, "1 2");
}

TEST(FindFMT, StatusOfBadLines) {
  struct Case {
    const char* line;
    const char* codes;
    int status;
    int caret_column;  // column of the quoted line under the caret, 0 when none
  } cases[] = {
      {"12 3.4", "II", 3, 5},        // a point in an integer field
      {"1.2.3", "F", 4, 4},          // a second point
      {"1 +-2", "II", 4, 4},         // two signs
      {"1.0ee3", "F", 4, 5},         // doubled exponent letter
      {"1.0e+-3", "F", 4, 6},
      {"e5", "I", 5, 1},             // integer field opening with an exponent letter
      {"1 e5", "IF", 11, 3},         // real field opening with an exponent letter
      {"1.0 -e5", "FF", 11, 6},      // exponent letter right after a sign
      {"1 2", "IX", 6, 1},           // invalid field code
      {"1 2", "I0", 6, 1},
      {"1 2", "I I", 6, 1},
      {"1 x", "II", 7, 3},           // not a number
      {"12a", "I", 7, 3},
      {"abc12", "3I", 10, 4},        // no blank between text and number
      {"12-ab", "I2", 10, 3},        // no blank between number and text
      {"12 3abc", "II3", 7, 5},
      {"1 - 2", "II", 12, 4},        // a sign and a blank
      {"1 -\t2", "II", 12, 4},
      {"1 -", "II", 12, 3},          // a sign and the end of the line
      {"1.0e+", "F", 12, 5},
      {"12\t\tab", "I2", 8, 4},       // a tab where the text should start
  };
  for (const auto& k : cases) {
    auto r = find_fmt(k.line, k.codes);
    EXPECT_EQ(r.status, k.status) << k.line << " / " << k.codes;
    auto m = messages();
    ASSERT_EQ(m.size(), k.caret_column ? 4u : 3u) << k.line << " / " << k.codes;
    EXPECT_EQ(m[0], FindFMT_Texts[static_cast<std::size_t>(k.status + 2)]);
    EXPECT_EQ(m[1], std::string(" '") + k.line + "'");
    if (k.caret_column > 1) {
      EXPECT_EQ(m[2], " " + std::string(static_cast<std::size_t>(k.caret_column), '-') + "^")
          << k.line << " / " << k.codes;
    }
    EXPECT_EQ(m.back(), " => Please check your input file at line:      1 !");
  }
}

TEST(FindFMT, MessageBlockOfAnIntegerFoundReal) {
  auto r = find_fmt("12 3.4", "II");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "FindFMT: integer field found real !",
                            " '12 3.4'",
                            " -----^",
                            " => Please check your input file at line:      1 !",
                        }));
  // The caret stands under the point: column c of the line is column c+2.
  EXPECT_EQ(FindFMT_Message.txt[2].find('^'), FindFMT_Message.txt[1].find('.'));
  // The format stays as far as it was built.
  EXPECT_EQ(r.format, "(i2,");

  // A caret at column 1 of a short line.
  r = find_fmt("e5", "I");
  EXPECT_EQ(FindFMT_Message.txt[2], "   ^----");
  EXPECT_EQ(r.format, "()");
}

TEST(FindFMT, MessageBlockOfALongLine) {
  std::string line = "1 " + std::string(140, '2') + " x";  // the 'x' is in column 144
  auto r = find_fmt(line, "III");
  EXPECT_EQ(r.status, 7);
  auto m = messages();
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[1], (" " + line).substr(0, 132));  // cut at 132, not quoted
  EXPECT_EQ(m[2].size(), 132u);                   // never longer than a message line
  // A long line with the fault inside the first 131 columns: caret under column p.
  line = "1 2.5 " + std::string(140, '9');
  find_fmt(line, "II");
  EXPECT_EQ(FindFMT_Status, 3);
  EXPECT_EQ(FindFMT_Message.txt[2], " ---^");
  EXPECT_EQ(FindFMT_Message.txt[1][4], '.');
}

TEST(FindFMT, EmptyFields) {
  // An empty numeric field: status 8 and no message at all.
  auto r = find_fmt("", "I");
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(FindFMT_Message.nlines, 0);
  r = find_fmt("\t5", "I");
  EXPECT_EQ(r.status, 8);
  EXPECT_EQ(FindFMT_Message.nlines, 0);
  // Blank field codes: status 1 and the message block, without reading.
  Init_FindFMT(10);
  std::string line = "kept", fmt;
  FindFMT(99, line, "   ", fmt);
  EXPECT_EQ(FindFMT_Status, 1);
  EXPECT_EQ(line, "kept");
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "FindFMT: empty format descriptor (0 field) !",
                            " 'kept'",
                            " => Please check your input file at line:     11 !",
                        }));
  // A blank line counts as one column in the quoted line.
  line.clear();
  FindFMT(0, line, "", fmt);
  EXPECT_EQ(FindFMT_Message.txt[1], " ' '");
}

TEST(FindFMT, FormatLengthExceeded) {
  auto r = find_fmt("1 2 3", "III", 5);
  EXPECT_EQ(r.status, 9);
  EXPECT_EQ(r.format, "(i1,i");
  EXPECT_EQ(FindFMT_Message.txt[0], "FindFMT: format string length exceeded !");
  EXPECT_EQ(find_fmt("1 2 3", "III", 10).format, "(i1,i2,i2)");
  EXPECT_EQ(find_fmt("1 2 3", "III", 9).status, 9);  // the last comma needs the tenth
}

TEST(FindFMT, ReadsFromAUnitSkippingComments) {
  open_on_unit(41, "findfmt_a.txt", "! comment\r\n# comment\n   \n   12  3.5 abc -4\n5\n");
  Init_FindFMT();
  std::ostringstream echo;
  std::string line, fmt;
  FindFMT(41, line, "IF3I", fmt, &echo);
  EXPECT_EQ(FindFMT_Status, 0);
  EXPECT_EQ(fmt, "(i2,f5.0,tr1,a3,i3)");
  EXPECT_EQ(line, "12  3.5 abc -4");  // left-adjusted
  EXPECT_EQ(FindFMT_LineNum, 4);
  EXPECT_EQ(echo.str(), "! comment\n# comment\n\n12  3.5 abc -4\n");

  Inc_LineNum(10);
  FindFMT(41, line, "IIF", fmt);
  EXPECT_EQ(fmt, "(i1,i1,f1.0)");
  EXPECT_EQ(FindFMT_LineNum, 15);

  FindFMT(41, line, "I", fmt);
  EXPECT_EQ(FindFMT_Status, -1);
  EXPECT_EQ(messages(), (std::vector<std::string>{" => Non FATAL End of file !,  logical unit:   41"}));
  fortran_io::close_unit(41);
}

TEST(FindFMT, EndOfFileLinesStopAtFive) {
  open_on_unit(42, "findfmt_b.txt", "");
  Init_FindFMT();
  std::string line, fmt;
  for (int i = 0; i < 7; ++i) FindFMT(42, line, "I", fmt);
  EXPECT_EQ(FindFMT_Status, -1);
  EXPECT_EQ(FindFMT_Message.nlines, 5);
  for (const auto& t : FindFMT_Message.txt) EXPECT_EQ(t, " => Non FATAL End of file !,  logical unit:   42");
  // An error after the end-of-file lines starts the block again.
  line = "x";
  FindFMT(0, line, "I", fmt);
  EXPECT_EQ(FindFMT_Status, 7);
  EXPECT_EQ(FindFMT_Message.nlines, 4);
  fortran_io::close_unit(42);
}

TEST(FindFMT, ReadErrorOfAUnit) {
  Init_FindFMT();
  std::string line, fmt;
  FindFMT(43, line, "I", fmt);  // nothing is open on unit 43
  ASSERT_LT(FindFMT_Status, -100);
  const int e = -100 - FindFMT_Status;
  EXPECT_EQ(FindFMT_Message.txt[0], "FindFMT: data line FORTRAN read error nber: " + fortran_io::write_I(e, 4));
  EXPECT_EQ(FindFMT_Message.nlines, 3);
  EXPECT_EQ(FindFMT_Message.txt[2], " => Please check your input file at line:      1 !");
}

TEST(FindFMT, FieldCodeTranslation) {
  struct Case {
    char code;
    int kind;
  } cases[] = {{'I', -1}, {'F', -2}, {'1', 49}, {'9', 57}, {'A', 58}, {'E', 62}};
  for (const auto& k : cases) {
    int kind = 99, pos = 0;
    FindFMT_Status = 0;
    SGetFTMfield(kind, std::string(1, k.code), pos, 1);
    EXPECT_EQ(kind, k.kind) << k.code;
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(FindFMT_Status, 0);
  }
  int kind = 99, pos = 1;
  SGetFTMfield(kind, "I", pos, 1);  // beyond the last code
  EXPECT_EQ(kind, 0);
  for (const char* bad : {"i", "G", "0", " "}) {
    FindFMT_Status = 0;
    pos = 0;
    SGetFTMfield(kind, bad, pos, 1);
    EXPECT_EQ(FindFMT_Status, 6) << bad;
  }
}

TEST(FindFMT, NumColFromNumFmt) {
  struct Case {
    const char* format;
    int columns;
  } cases[] = {
      {"(2F10.4,3X,I5)", 28}, {"(I4,F5.0,I3)", 12}, {"(f8.0,i3)", 11},
      {"  ( 2 f10 . 4 , i 5 )", 25}, {"(3E12.5)", 36}, {"(10X)", 10},
  };
  for (const auto& k : cases) {
    Init_Err_String();
    int n = -1;
    NumCol_from_NumFmt(k.format, n);
    EXPECT_EQ(n, k.columns) << k.format;
    EXPECT_FALSE(Err_String) << k.format;
  }
  for (const char* bad : {"(A10)", "(I4,A3)", "()", "", "(I)"}) {
    Init_Err_String();
    int n = -1;
    NumCol_from_NumFmt(bad, n);
    EXPECT_EQ(n, 0) << bad;
    EXPECT_TRUE(Err_String) << bad;
    EXPECT_EQ(Err_String_Message, "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
  }
}

TEST(FindFMT, BuiltFormatsReadTheirLines) {
  // The format built for a line reads back the values the line shows.
  std::string line = "12  3.5 abc -4";
  auto r = find_fmt(line, "IF3I");
  ASSERT_EQ(r.status, 0);
  auto f = fortran_io::Format::parse(r.format);
  ASSERT_TRUE(f.ok()) << f.error();
  int i1 = 0, i2 = 0;
  double x = 0;
  std::string word;
  auto rr = f.read({line}, {&i1, &x, &word, &i2});
  ASSERT_EQ(rr.status, 0) << rr.message;
  EXPECT_EQ(i1, 12);
  EXPECT_EQ(x, 3.5);
  EXPECT_EQ(word, "abc");
  EXPECT_EQ(i2, -4);

  line = "1.5-2.0 1e3 Fe1";
  r = find_fmt(line, "FFFA");
  ASSERT_EQ(r.status, 0);
  double a = 0, b = 0, c = 0;
  f = fortran_io::Format::parse(r.format);
  rr = f.read({line}, {&a, &b, &c, &word});
  ASSERT_EQ(rr.status, 0) << rr.message;
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, -2.0);
  EXPECT_EQ(c, 1000.0);
  EXPECT_EQ(word, "Fe1");

  // Missing trailing fields read as zero and blank.
  line = "5";
  r = find_fmt(line, "IIF3");
  EXPECT_EQ(r.format, "(i1,i1,f1.0,tr1,a3)");
  i1 = i2 = 9;
  x = 9;
  word = "xyz";
  rr = fortran_io::Format::parse(r.format).read({line}, {&i1, &i2, &x, &word});
  ASSERT_EQ(rr.status, 0) << rr.message;
  EXPECT_EQ(i1, 5);
  EXPECT_EQ(i2, 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(word.find_first_not_of(' '), std::string::npos);
}
