// The edges of the in-place data loops: lines split across the word steps of
// the newline search, CR LF endings, a last line without a newline, counts
// cut short, words that only the list read takes, numbers of XRDML texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"

namespace PF = TELK_Pattern_Files;
using PF::Diffraction_Pattern;
using PF::Pattern_Unit;

namespace {

// The lines of a text as getline gives them, one trailing CR removed.
std::vector<std::string> split_lines(const std::string& text) {
  // getline gives an unterminated last line too and adds no empty line after a final LF, so the
  // size of this list is the number of lines the reader must give.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // At most one CR comes off: a line ended by CR CR LF keeps the other as its last character.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// An empty y selects the failure branch of check, and only there is message compared, as the exact
// text.
struct Reader_Case {
  const char* name;
  std::string text;
  std::vector<float> y;     // the counts read (empty: the read fails)
  std::string message = "";  // the failure
};

// Runs one reader on a text in memory and compares the pattern or the global error state it
// leaves. A failed ASSERT returns from check alone, so the table loop of the calling test goes on
// with its next case.
void check(const Reader_Case& t, void (*reader)(Pattern_Unit&, Diffraction_Pattern&)) {
  Diffraction_Pattern p;
  Pattern_Unit u(t.text);
  reader(u, p);
  if (t.y.empty()) {
    EXPECT_TRUE(PF::ERR_Patt) << t.name;
    EXPECT_EQ(PF::ERR_Patt_Mess, t.message) << t.name;
    return;
  }
  ASSERT_FALSE(PF::ERR_Patt) << t.name << ": " << PF::ERR_Patt_Mess;
  ASSERT_EQ(p.npts, static_cast<int>(t.y.size())) << t.name;
  EXPECT_EQ(p.y, t.y) << t.name;
  EXPECT_EQ(p.x.size(), t.y.size()) << t.name << ": the arrays hold the points read";
  EXPECT_EQ(p.status.size(), t.y.size()) << t.name;
  // sigma is expected to hold the count without its sign: -0.5 gives 0.5.
  for (std::size_t i = 0; i < t.y.size(); ++i) EXPECT_EQ(p.sigma[i], std::fabs(t.y[i])) << t.name;
}

}  // namespace

TEST(PatternUnitLines, EveryLengthAcrossTheWordSteps) {
  // Lengths up to past the 64 bytes searched eight at a time, with bytes
  // next to a newline's value and with the high bit set.
  const char fill[] = {'x', '\x0b', '\x8a', '\t', '\x09'};
  // The start moves by 7 and the lines of one text by 5, modulo 90, so newlines fall at varied
  // offsets of an eight-byte step. A start of 84 gives lengths 84, 89, then 4.
  for (int start = 0; start < 90; start += 7) {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      text += std::string(static_cast<std::size_t>((start + 5 * k) % 90), fill[k % 5]);
      text += k % 4 == 1 ? "\r\n" : k % 4 == 3 ? "\r\r\n" : "\n";
    }
    // The twelfth line (k = 11) ends in CR CR LF. Cutting off the final LF therefore leaves an
    // unterminated line with two CRs, of which one must still be removed.
    for (const std::string& t : {text, text + "no newline", text.substr(0, text.size() - 1)}) {
      const std::vector<std::string> want = split_lines(t);
      Pattern_Unit u(t);
      std::string_view line;
      std::size_t k = 0;
      while (u.read_view(line)) {
        // Has to be an ASSERT: a surplus line would index past the end of want.
        ASSERT_LT(k, want.size()) << start;
        EXPECT_EQ(line, want[k]) << start << " line " << k;
        ++k;
      }
      EXPECT_EQ(k, want.size()) << start;
      EXPECT_EQ(u.lines_read(), u.line_count()) << start;
      // One step back from the end of the text gives the last line again; the second argument of
      // read_view caps its length.
      u.backspace();
      ASSERT_TRUE(u.read_view(line, 3));
      EXPECT_EQ(line, want.back().substr(0, 3)) << start << ": the last line again, cut";
    }
  }
}

TEST(PatternReaders, CpiCountsInPlace) {
  const std::string head = "SIETRONICS XRD SCAN\n10\n10.5\n0.1\nCu\n1.54\nSCANDATA\n";  // six points
  // Each line that is not blank gives one count, its first: 4,5 gives 4 and 2*7 gives 7. 1.5-1 is
  // an exponent without its letter, 0.15, and 16777217 becomes 16777216 because a float has 24
  // significant bits.
  const Reader_Case cases[] = {
      {"plain", head + "1\n2\n3\n4\n5\n6\n", {1, 2, 3, 4, 5, 6}},
      {"CR LF", head + "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", {1, 2, 3, 4, 5, 6}},
      {"no last newline", head + "1\n2\n3\n4\n5\n6", {1, 2, 3, 4, 5, 6}},
      {"ends before the count", head + "1\n2\n3", {1, 2, 3}},
      {"more than the count", head + "1\n2\n3\n4\n5\n6\n7\n8\n", {1, 2, 3, 4, 5, 6}},
      {"blanks and blank lines", head + "  1\n\n\t2 \n \t \n3 9\n12345678\n-0.5\n1.5e1\n", {1, 2, 3, 12345678, -0.5f, 15}},
      {"words of the list read", head + "4,5\n1.5d1\n2*7\n+8\n1.5-1\n16777217\n", {4, 15, 7, 8, 0.15f, 16777216}},
      {"a word that is no number", head + "1\n2\nx\n", {}, " Error reading the counts (line 10)"},
      {"one count", head + "1\n", {}, " Fewer than two counts after SCANDATA (line 8)"},
  };
  for (const auto& t : cases) check(t, PF::Read_Pattern_CPI);
}

TEST(PatternReaders, RigakuAscCountsInPlace) {
  auto head = [](int n) {
    // The range stays at six points while n varies, so head(4) and head(100) show that *COUNT
    // decides how many counts are wanted.
    return "*TYPE\t\t=  Raw\n*START\t\t=  10\n*STOP\t\t=  10.5\n*STEP\t\t=  0.1\n*COUNT\t\t=  " + std::to_string(n) + "\n";
  };
  const Reader_Case cases[] = {
      {"plain", head(6) + "1,  2,  3,  4\n5,  6\n*END\n", {1, 2, 3, 4, 5, 6}},
      {"CR LF", head(6) + "1,  2,  3,  4\r\n5,  6\r\n*END\r\n", {1, 2, 3, 4, 5, 6}},
      {"no end line, no last newline", head(6) + "1, 2, 3, 4\n5, 6", {1, 2, 3, 4, 5, 6}},
      {"more than the count", head(6) + "1 2 3 4 5 6 7 8\n*END\n", {1, 2, 3, 4, 5, 6}},
      {"signs, points, exponents", head(6) + "1.5e1, -2, .5, 4.\n+5,\t6\n*END\n", {15, -2, 0.5f, 4, 5, 6}},
      {"repeat counts past the file's size", head(100) + "100*2\n*END\n", std::vector<float>(100, 2.0f)},
      {"comment lines among the counts", head(4) + "1, 2\n! note\n# note\n3, 4\n", {1, 2, 3, 4}},
      {"a header line among the counts", head(4) + "1, 2\n*GROUP = 0\n3, 4\n", {}, " Error reading Y data (line 7)"},
      {"a word that is no number", head(6) + "1, 2, x\n", {}, " Error reading Y data (line 6)"},
      {"fewer than the count", head(6) + "1, 2\n*END\n", {}, " *COUNT = 6 but 2 counts read (line 7)"},
  };
  for (const auto& t : cases) check(t, PF::Read_Pattern_Rigaku_Asc);
}

TEST(PatternReaders, SocabimCountsInPlace) {
  // The step count is no bound here: eight counts are kept where six are declared, and a short
  // scan or a bad word gives the counts before it without an error.
  const std::string head = "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=6\n_COUNTS\n";
  const Reader_Case cases[] = {
      {"plain", head + "1 2 3 4\n5 6\n", {1, 2, 3, 4, 5, 6}},
      {"CR LF", head + "1 2 3 4\r\n5 6\r\n", {1, 2, 3, 4, 5, 6}},
      {"no last newline", head + "1 2 3 4\n5 6", {1, 2, 3, 4, 5, 6}},
      {"tabs", head + "1\t2\t3\n4\t5\t6\n", {1, 2, 3, 4, 5, 6}},
      {"semicolons, blanks inside fields", head + "1; 2 ;3\n4;5;6.5e0\n", {1, 2, 3, 4, 5, 6.5f}},
      {"many blanks, decimals", head + "  1   2.5  -3\n1.5d1 +5 6\n", {1, 2.5f, -3, 15, 5, 6}},
      {"beyond the step count", head + "1 2 3 4 5 6 7 8\n", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"a word that is no number before the step count", head + "1 2 x 4\n5 6\n", {1, 2}},
      {"a scan cut short of its step count", head + "1 2 3 4\n5\n", {1, 2, 3, 4, 5}},
      {"CR alone", "_START=10\r_STEPSIZE=0.1\r_STEPCOUNT=6\r_COUNTS\r1 2 3 4\r5 6\r", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& t : cases) check(t, PF::Read_Pattern_Socabim);
}

TEST(PatternReaders, XrdmlNumbersAsStrtodReadsThem) {
  // Covers integers too long for the 53 bits of a double, overflow to infinity, underflow to zero,
  // the smallest subnormal and a hexadecimal number.
  const char* texts[] = {"1 2 3",
                         "  007\n-0\t12345678901234567 123456789012345",
                         "+5 1.5 -2.25e3 1e999 1e-400 4.9e-324 0x10",
                         "1500 1501\r\n1502 -1503 .5 5. 1E+02"};
  for (const char* t : texts) {
    const std::string xml =
        "<xrdMeasurements><xrdMeasurement><usedWavelength><kAlpha1>1.54</kAlpha1></usedWavelength><scan><dataPoints>"
        "<positions axis=\"2Theta\"><startPosition>10</startPosition><endPosition>20</endPosition></positions>"
        "<counts>" + std::string(t) + "</counts></dataPoints></scan></xrdMeasurement></xrdMeasurements>";
    const PF::scan::Xrdml_Data d = PF::scan::scan_xrdml(xml);
    ASSERT_TRUE(d.error.empty()) << t << ": " << d.error;
    std::vector<double> want;
    std::string norm(t);  // the parser gives CR LF as LF
    for (std::size_t p; (p = norm.find("\r\n")) != std::string::npos;) norm.erase(p, 1);
    const char* p = norm.c_str();
    for (char* e = nullptr;; p = e) {
      const double v = std::strtod(p, &e);
      // strtod leaves e at p when it finds no number, which ends the loop at the end of the text.
      if (e == p) break;
      want.push_back(v);
    }
    const std::vector<double>& got = d.scans.at(0).counts;
    ASSERT_EQ(got.size(), want.size()) << t;
    // Comparing bytes tells -0 from 0, which == on doubles would let pass.
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(double)), 0) << t;
  }
}

// A text whose lines end with a CR alone (no LF in it) has its lines; in a
// text with LFs a CR stays what it was.
TEST(PatternUnitLines, CrAloneEndsALine) {
  // A single LF anywhere switches the rule for the whole text: the first text splits at each CR,
  // with an empty line between two of them, while the second keeps the CR inside "a\rb".
  for (const auto& [text, want] : {std::pair<std::string, std::vector<std::string>>{"a\rb\r\rd", {"a", "b", "", "d"}},
                                   {"a\rb\r\nc\r\r\nd", {"a\rb", "c\r", "d"}}}) {
    Pattern_Unit u(text);
    std::vector<std::string> got;
    for (std::string l; u.read(l);) got.push_back(l);
    EXPECT_EQ(got, want);
    EXPECT_EQ(u.line_count(), static_cast<int>(want.size()));
  }
}

// A value read as Infinity or NaN refuses the file, at the line that holds it.
TEST(PatternReaders, InfinityAndNanRefusedWithTheirLine) {
  const std::string path = testing::TempDir() + "non_finite_" + std::to_string(::getpid()) + ".xy";
  const struct {
    const char* word;
    std::string text;
    int line;
  } cases[] = {
      {"XYSIGMA", "! x y\n10 5 1\n11 NaN 1\n12 7 1\n", 3},
      {"XYSIGMA", "10 5 1\n11 6 inf\n", 2},
      {"SOCABIM", "_START=10\n_STEPSIZE=0.1\n_COUNTS\n1 2 -Infinity\n", 4},
      {"XYSIGMA", "10 5 1\n11 1e39 1\n", 2},
  };
  for (const auto& k : cases) {
    { std::ofstream(path, std::ios::binary) << k.text; }
    // The block above has closed its stream, so the whole text is in the file before the reader
    // opens it.
    Diffraction_Pattern p;
    PF::Read_Pattern(path, p, std::string(k.word));
    ASSERT_TRUE(PF::ERR_Patt) << k.text;
    EXPECT_EQ(PF::ERR_Patt_Mess, " A value is infinite or not a number (NaN) (line " + std::to_string(k.line) + ")") << k.text;
    EXPECT_EQ(PF::ERR_Patt_Line, k.line) << k.text;
  }
  EXPECT_EQ(PF::scan::non_finite_line("INFO 1\nnanometre 2\n<y>3</y>\n<y>nan</y>\n"), 4) << "words that only begin like one";
  std::remove(path.c_str());
}

// Decimal commas are told from commas between values.
TEST(ReadingEdges, DecimalCommasToldFromSeparators) {
  // A comma counts as decimal when digits touch it and a blank sets off another value. "10,147"
  // alone stays two values, and so does "10, 147", where a blank follows the comma.
  const std::pair<const char*, bool> cases[] = {
      {"10,0250 147,0", true},   {"10,0250\t147", true}, {"  10,5  3", true},
      {"10.02,147", false},      {"10,147", false},      {"10, 147", false},
      {"10.0250 147.0", false},  {"", false}};
  for (const auto& [line, commas] : cases) EXPECT_EQ(PF::scan::decimal_commas(line), commas) << line;
}
