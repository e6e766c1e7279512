// Blanks cut off by the text helpers, for the default blank and for sets of
// blank characters.
#include <gtest/gtest.h>

#include <string>

#include "lib/maths/strings/text_helpers.h"
#include "lib/maths/strings/operator_text.h"

namespace {

TEST(TextHelpers, BlanksCutOff) {
  struct Case {
    std::string in, blanks, left, right, both;
    std::size_t len;
  };
  const Case cases[] = {
      {"  ab c  ", " ", "ab c  ", "  ab c", "ab c", 6},
      {"", " ", "", "", "", 0},
      {"    ", " ", "", "", "", 0},
      {"\t ab\t", " ", "\t ab\t", "\t ab\t", "\t ab\t", 5},  // a tab is no blank by default
      {"\t ab \t\r", " \t\r", "ab \t\r", "\t ab", "ab", 4},
      {"xxaxx", "x", "axx", "xxa", "a", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::ltrim(c.in, c.blanks), c.left) << c.in;
    EXPECT_EQ(text::rtrim(c.in, c.blanks), c.right) << c.in;
    EXPECT_EQ(text::strip(c.in, c.blanks), c.both) << c.in;
    EXPECT_EQ(text::len_trim(c.in, c.blanks), c.len) << c.in;
  }
  EXPECT_EQ(text::strip("  a b  "), "a b");
}

}  // namespace

TEST(TextHelpers, CifOperatorText) {
  const std::pair<const char*, const char*> cases[] = {
      {"x-2y,-y,z", "x-2*y,-y,z"},     {"2x-y,x+1/2,-z+1/3", "2*x-y,x+1/2,-z+1/3"},
      {"x,y,z", "x,y,z"},             {"-x+y,-x,z+2/3", "-x+y,-x,z+2/3"},
      {"x+12/13,y,z", "x+12/13,y,z"}, {"2*x,y,z", "2*x,y,z"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::cif_operator_text(in), out) << in;
}
