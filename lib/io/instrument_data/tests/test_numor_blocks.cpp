// Counting, locating and reading numor blocks on small in-memory files.
#include <gtest/gtest.h>

#include "lib/io/instrument_data/instrument_data.h"
#include "tests/support/lines.h"

namespace {

using namespace TELK_Instrument_Data;
using test_support::lines_of;

// Ten equal capitals at the start of a line mark a block. The trailing text shows that the rest of
// the line does not matter.
std::string h(char c) { return std::string(10, c) + " trailing text"; }
// Right-justifies each number in 8 columns, the layout of a count line. A number may have at most
// 8 characters; with more, the unsigned subtraction would wrap and the string constructor throw.
std::string counts(std::initializer_list<int> v) {
  std::string s;
  for (int x : v) {
    std::string f = std::to_string(x);
    s += std::string(8 - f.size(), ' ') + f;
  }
  return s;
}

TEST(NumorBlocks, CountAndLocate) {
  // Ten small letters are not a header, so nothing is counted or located.
  const auto none = lines_of("abc\nrrrrrrrrrr\n");
  Count_Numor_Blocks(none, 2);
  EXPECT_EQ(Block_Count, (std::array<int, 7>{}));
  Locate_Numor_Blocks(none, 2);
  EXPECT_TRUE(Block_Pos[0].empty());

  // R, A, R: the first R ends before the A header, the second runs to the end.
  const auto l = lines_of(h('R') + "\n" + counts({1, 0, 0}) + "\n" + h('A') + "\n" + counts({0, 0}) + "\n" +
                          h('R') + "\n" + counts({2, 0, 0}) + "\nx\n");
  Count_Numor_Blocks(l, 7);
  // Slot 0 counts the R blocks and slot 1 the A blocks.
  EXPECT_EQ(Block_Count, (std::array<int, 7>{2, 1, 0, 0, 0, 0, 0}));
  Locate_Numor_Blocks(l, 7);
  EXPECT_EQ(Block_Pos[0][0], (std::array<int, 2>{1, 2}));
  EXPECT_EQ(Block_Pos[0][1], (std::array<int, 2>{5, 7}));
  EXPECT_EQ(Block_Pos[1][0], (std::array<int, 2>{3, 4}));
  // There is one A block but two R blocks; the slot with no block behind it holds zeros.
  EXPECT_EQ(Block_Pos[1][1], (std::array<int, 2>{0, 0}));
}

TEST(NumorBlocks, IntegerAndRealValueLines) {
  std::string body = h('I') + "\n" + counts({25, 0}) + "\n";
  for (int line = 0; line < 3; ++line) {
    std::vector<int> v;
    for (int i = 1; i <= (line < 2 ? 10 : 5); ++i) v.push_back(line * 10 + i);
    std::string s;
    for (int x : v) s += counts({x});
    body += s + "\n";
  }
  const auto l = lines_of(body);
  Read_Block_I(l, 1, 5);
  ASSERT_FALSE(Err_Instrument_Data) << Err_Instrument_Data_Mess;
  ASSERT_EQ(N_IVal, 25);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(Block_IVal[i], i + 1);

  // F without value lines: n_v zeros; a field without a point has 8 decimals.
  const auto f0 = lines_of(h('F') + "\n" + counts({3, 0}) + "\n");
  Read_Block_F(f0, 1, 2);
  EXPECT_EQ(Block_RVal, (std::vector<float>{0, 0, 0}));
  // The second count announces one text line, which comes before the values. Real fields are 16
  // columns wide: 150000000 without a point is 150000000 / 10^8 = 1.5, while 2.5E+00 is read as it
  // stands.
  const auto f1 = lines_of(h('F') + "\n" + counts({2, 1}) + "\nname\n" + "       150000000   2.5E+00\n");
  Read_Block_F(f1, 1, 4);
  ASSERT_EQ(N_RVal, 2);
  EXPECT_FLOAT_EQ(Block_RVal[0], 1.5f);
  EXPECT_FLOAT_EQ(Block_RVal[1], 2.5f);
  EXPECT_EQ(Block_Text, (std::vector<std::string>{"name"}));

  // J fields are 10 columns wide, eight to a line. The 7 in column 10 is therefore the first
  // value, and the ninth value, 42, opens the second line.
  const auto j = lines_of(h('J') + "\n" + counts({9, 0}) + "\n" + std::string(80, ' ').replace(9, 1, "7") + "\n" +
                          "        42\n");
  Read_Block_J(j, 1, 4);
  ASSERT_EQ(N_IVal, 9);
  EXPECT_EQ(Block_IVal[0], 7);
  EXPECT_EQ(Block_IVal[8], 42);
}

TEST(NumorBlocks, MalformedBlocksAreErrorsNotOverruns) {
  // The type letter picks the reader in the switch below, and last is the closing line of the
  // block passed to it.
  struct Case {
    const char* what;
    std::string text;
    char type;
    int last;
    std::string message;
  };
  // Line numbers in the messages count from 1 at the header. Twelve reals at five to a line need
  // three value lines where the file has one. A count of 99999999 is refused at the count line
  // itself, before values are read.
  const std::vector<Case> cases = {
      {"wrong header", "IIIIIIIIIi\n" + counts({1, 0}), 'I', 2, " A bad Block I-Type has been found"},
      {"more value lines than n_v", h('I') + "\n" + counts({2, 0}) + "\n" + counts({1, 2}) + "\n" + counts({3}),
       'I', 4, " More values than the 2 announced in a Block I-Type: line 3"},
      {"unreadable count", h('F') + "\n     abc       0\n", 'F', 2, " Unreadable count line of a Block F-Type: line 2"},
      {"unreadable value", h('I') + "\n" + counts({2, 0}) + "\n       1     x.y", 'I', 3,
       " Unreadable value 2 of a Block I-Type: line 3"},
      {"values beyond the file", h('F') + "\n" + counts({12, 0}) + "\n1.0", 'F', 5,
       " The values of a Block F-Type run beyond the end of the file"},
      {"a count of more values than the file holds", h('I') + "\n" + counts({99999999, 0}) + "\n" + counts({1, 2}), 'I',
       3, " The count line of a Block I-Type announces 99999999 values, more than the file can hold: line 2"},
      {"R text lines beyond the block", h('R') + "\n" + counts({9, 3, 1}) + "\nt1\nt2\n" + h('A'), 'R', 4,
       "  Impossible to read a line for this block!"},
      {"A data beyond the file", h('A') + "\n" + counts({160, 0}) + "\nonly one line", 'A', 3,
       " The characters of a Block A-Type run beyond the end of the file"},
  };
  for (const auto& c : cases) {
    const auto l = lines_of(c.text);
    int a = 0, b = 0, d = 0, e = 0, f = 0;
    std::string text;
    switch (c.type) {
      case 'I': Read_Block_I(l, 1, c.last); break;
      case 'F': Read_Block_F(l, 1, c.last); break;
      case 'R': Read_Block_R(l, 1, c.last, a, b); break;
      case 'A': Read_Block_A(l, 1, c.last, a, text, 1024); break;
      default: Read_Block_S(l, 1, c.last, a, b, d, e, f);
    }
    EXPECT_TRUE(Err_Instrument_Data) << c.what;
    EXPECT_EQ(Err_Instrument_Data_Mess, c.message) << c.what;
    if (c.type == 'R') {
      EXPECT_EQ(a, 9);  // the numor number and the first two text lines stay
      EXPECT_EQ(Block_Text[1], "t2");
    }
  }
}

TEST(NumorBlocks, TextBlocks) {
  const std::string d1(80, 'x'), d2 = "second";
  const auto a = lines_of(h('A') + "\n" + counts({160, 0}) + "\n" + d1 + "\n" + d2 + "\n");
  int nc = 0;
  std::string text;
  Read_Block_A(a, 1, 4, nc, text, 1024);
  EXPECT_EQ(nc, 160);
  // Text lines are padded to 80 columns and each is closed by a newline: "second" has 6 characters
  // and gets 74 blanks.
  EXPECT_EQ(text, d1 + "\n" + d2 + std::string(74, ' ') + "\n");
  // The last argument limits the length of the text. With 80 there is room for the characters but
  // not for the newline.
  Read_Block_A(lines_of(h('A') + "\n" + counts({80, 0}) + "\n" + d1), 1, 3, nc, text, 80);
  EXPECT_EQ(text, d1);

  std::string v = h('V') + "\n";
  for (int i = 0; i < 9; ++i) v += "line" + std::to_string(i) + "\n";
  const auto vl = lines_of(v);
  Read_Block_V(vl, 6, 10);  // not a V header
  EXPECT_TRUE(Err_Instrument_Data);
  Read_Block_V(vl, 1, 5);
  EXPECT_EQ(N_Text, 4);
  EXPECT_EQ(Block_Text.back(), "line3");

  int s1, s2, s3, s4, s6;
  Read_Block_S(lines_of(h('S') + "\n" + counts({1, 2, 3, 4, 1, 6}) + "\ncomment\n"), 1, 3, s1, s2, s3, s4, s6);
  // The bad V block above raised the flag and nothing here calls Init_Err_Instrument_Data, so the
  // readers clear it themselves.
  EXPECT_FALSE(Err_Instrument_Data);
  // The fifth count is the number of text lines. It is not handed back, so the last output
  // receives the sixth count, 6.
  EXPECT_EQ((std::array<int, 5>{s1, s2, s3, s4, s6}), (std::array<int, 5>{1, 2, 3, 4, 6}));
  EXPECT_EQ(Block_Text, (std::vector<std::string>{"comment"}));
}

}  // namespace
