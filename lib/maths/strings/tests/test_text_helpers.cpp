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

// UTF-8 texts to the Latin-1 code page and back.
TEST(TextHelpers, Latin1CodePageBothWays) {
  struct Case {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"plain", "plain"},
      {"d (\xC3\x85)", "d (\xC5)"},
      {"2q (\xC2\xB0)", "2q (\xB0)"},
      {"TOF (\xC2\xB5sec)", "TOF (\xB5sec)"},
      {"\xC3\xBF", "\xFF"},
      {"1 \xE2\x82\xAC and \xF0\x9F\x98\x80", "1 ? and ?"},  // beyond U+00FF
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(text::latin1_from_utf8(c.utf8), c.latin1);
    EXPECT_EQ(text::utf8_from_latin1(c.utf8), c.utf8) << "UTF-8 is read as it is";
    if (std::string(c.latin1).find('?') == std::string::npos) {
      EXPECT_EQ(text::utf8_from_latin1(c.latin1), c.utf8);
    }
  }
  // A byte already in Latin-1 stays as it is; a cut sequence is a Latin-1 byte.
  EXPECT_EQ(text::latin1_from_utf8("A\xC5 B"), "A\xC5 B");
  EXPECT_EQ(text::utf8_from_latin1("end \xC3"), "end \xC3\x83");
}
