#include "lib/maths/strings/fortran_io.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/os.h"

namespace fio = fortran_io;

TEST(FortranIo, NintRoundsHalvesAwayFromZero) {
  EXPECT_EQ(fio::nint(2.5), 3);
  EXPECT_EQ(fio::nint(-2.5), -3);
  EXPECT_EQ(fio::nint(0.49), 0);
  EXPECT_EQ(fio::nint(0.49999999999999994), 0);  // x + 0.5 would round up
  EXPECT_EQ(fio::nint(-0.5), -1);
  EXPECT_EQ(fio::nint(4503599627370497.0), 4503599627370497LL);
}

TEST(FortranIo, NamedOutputExamples) {
  EXPECT_EQ(fio::write_E(1.0, 12, 5), " 0.10000E+01");
  EXPECT_EQ(fio::write_F(0.5, 3, 2), ".50");
  EXPECT_EQ(fio::write_F(-0.00001, 8, 4), " -0.0000");
  EXPECT_EQ(fio::write_F(123.0, 5, 2), "*****");
  EXPECT_EQ(fio::write_I(-42, 6, 4), " -0042");
  EXPECT_EQ(fio::write_I(12345, 4), "****");
  EXPECT_EQ(fio::write_I(0, 3, 0), "   ");
  EXPECT_EQ(fio::write_A("abc", 5), "  abc");
  EXPECT_EQ(fio::write_A("abcdef", 3), "abc");
  EXPECT_EQ(fio::write_ES(123.456, 10, 3), " 1.235E+02");
  EXPECT_EQ(fio::write_G(123.456, 12, 4), "   123.5    ");
  EXPECT_EQ(fio::write_G(1e10, 12, 4), "  0.1000E+11");
  EXPECT_EQ(fio::write_E(1.5e-300, 10, 3), " 0.150-299");
  EXPECT_EQ(fio::write_E(1.5e-300, 12, 3, 3), "  0.150E-299");
}

TEST(FortranIo, AppendWritesInPlace) {
  std::string line = "x=";
  fio::append_F(line, 3.14159, 8, 3);
  fio::append_I(line, 7, 3);
  EXPECT_EQ(line, "x=   3.142  7");
}

// Separated output: a value that would fill its field after a non-blank
// gives up decimals; the same value after a blank, or written plainly, does
// not.  A number too wide for its field is written wide, not as asterisks.
TEST(FortranIo, SeparatedFieldsKeepABlank) {
  const struct {
    const char* fmt;
    std::vector<fio::Value> v;
    const char* plain;
    const char* separated;
  } cases[] = {
      {"(2F9.5)", {1.4, 115.0}, "  1.40000115.00000", "  1.40000 115.0000"},
      {"(2F9.5)", {1.4, -115.0}, "  1.40000*********", "  1.40000 -115.000"},
      {"(2F9.5)", {1.4, 12345.0}, "  1.40000*********", "  1.40000 12345.00"},
      {"(F9.5,1X,F9.5)", {1.4, 115.0}, "  1.40000 115.00000", "  1.40000 115.00000"},
      {"(F9.5)", {115.0}, "115.00000", "115.00000"},
      {"(A,F4.1)", {std::string("x"), 999.5}, "x****", "x 999.5"},
      {"(F12.3,F6.1)", {-36021868.0, 1.0}, "************   1.0", "-36021868.000   1.0"},
      {"(2I4)", {1000LL, -1000LL}, "1000****", "1000 -1000"},
      {"(2I4)", {1000LL, 1000LL}, "10001000", "1000 1000"},
      {"(A,F8.2)", {std::string("!"), 1.5e12}, "!********", "! 0.15000000000000000E+13"},
      {"(F8.2)", {2.0e10f}, "********", "0.200000000E+11"},
      {"(G10.4)", {1.0e-30}, "0.1000E-29", "0.1000E-29"},
      {"(2F9.5)", {1.4, 2.5}, "  1.40000  2.50000", "  1.40000  2.50000"},
  };
  for (const auto& c : cases) {
    std::string plain, sep;
    fio::append_format(plain, c.fmt, c.v);
    fio::append_format(sep, c.fmt, c.v, true);
    EXPECT_EQ(plain, c.plain) << c.fmt;
    EXPECT_EQ(sep, c.separated) << c.fmt;
  }
}

TEST(FortranIo, FixedFieldInput) {
  double v = -1;
  ASSERT_TRUE(fio::read_F("  123", 2, v));
  EXPECT_DOUBLE_EQ(v, 1.23);
  ASSERT_TRUE(fio::read_F("     ", 2, v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(fio::read_F(" 1 2.5", 3, v));  // blanks count as nothing
  EXPECT_DOUBLE_EQ(v, 12.5);
  ASSERT_TRUE(fio::read_F("1.5D2", 0, v));
  EXPECT_DOUBLE_EQ(v, 150.0);
  ASSERT_TRUE(fio::read_F("-25-1", 1, v));  // exponent without a letter
  EXPECT_DOUBLE_EQ(v, -0.25);
  EXPECT_FALSE(fio::read_F("1.2.3", 0, v));
  EXPECT_FALSE(fio::read_F("abc", 0, v));
  long long i = -1;
  ASSERT_TRUE(fio::read_I(" -1 2", i));
  EXPECT_EQ(i, -12);
  ASSERT_TRUE(fio::read_I("   ", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(fio::read_I("1.0", i));
}

TEST(FortranIo, ListDirectedInput) {
  double a = 0, b = -7;
  int i = 5;
  std::string s;
  bool l = false;
  auto r = fio::read_list("1.5D2, , 'it''s' .true.", {&a, &b, &s, &l});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(a, 150.0);
  EXPECT_EQ(b, -7);  // null value leaves it
  EXPECT_EQ(s, "it's");
  EXPECT_TRUE(l);

  double x[4] = {0, 0, 9, 9};
  r = fio::read_list("2*1.25\t3 /", {&x[0], &x[1], &x[2], &x[3]});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(x[0], 1.25);
  EXPECT_EQ(x[1], 1.25);
  EXPECT_EQ(x[2], 3.0);
  EXPECT_EQ(x[3], 9.0);

  r = fio::read_list("3.5", {&i});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.message.find("3.5"), std::string::npos);
  EXPECT_EQ(i, 5);

  r = fio::read_list(" 4 ", {&i, &a});
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(i, 4);
  EXPECT_FALSE(r.message.empty());

  float f = 0;
  r = fio::read_list("2* 0.1", {&i, &a, &f});  // "2*" then blank: two nulls
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f, 0.1f);

  r = fio::read_list("F t", {&l, &l});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(l);
}

TEST(FortranIo, UnitsReadWholeLinesAndStripCr) {
  const std::string path = ::testing::TempDir() + "fio_unit.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string longline(5000, 'x');
    std::fprintf(f, "first\r\n%s\nlast", longline.c_str());
    std::fclose(f);
  }
  std::string msg;
  ASSERT_TRUE(fio::open_unit(17, path, fio::UnitMode::Read, &msg)) << msg;
  EXPECT_TRUE(fio::unit_is_open(17));
  std::string line;
  EXPECT_EQ(fio::read_line(17, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(fio::read_line(17, line), 0);
  EXPECT_EQ(line.size(), 5000u);
  EXPECT_EQ(fio::read_line(17, line), 0);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(fio::read_line(17, line), -1);
  fio::close_unit(17);
  EXPECT_FALSE(fio::unit_is_open(17));
  EXPECT_GT(fio::read_line(17, line), 0);
  EXPECT_FALSE(fio::open_unit(18, "/nonexistent/dir/x", fio::UnitMode::Read, &msg));
  EXPECT_FALSE(msg.empty());
  EXPECT_TRUE(fio::unit_is_open(5));
  EXPECT_NE(fio::unit_stream(6), nullptr);
  EXPECT_EQ(fio::unit_stream(5), nullptr);
}

TEST(FortranIo, GChoosesFormByKind) {
  // gfortran's thresholds for G are computed in the value's own precision.
  EXPECT_EQ(fio::write_G(9.9995, 12, 4), "   10.00    ");
  EXPECT_EQ(fio::write_G(0.0, 12, 4), "   0.000    ");
  EXPECT_EQ(fio::write_G(0.09995, 12, 4), "  0.9995E-01");
  EXPECT_EQ(fio::write_G(1.5f, 10, 3), "  1.50    ");
  EXPECT_EQ(fio::write_G(3, 10, 3), "  3.00    ");  // an integer argument takes the double form
}

TEST(FortranIo, MalformedFixedFieldsThatGfortranReadsAsZero) {
  // gfortran takes these for 0 or -0; they are typing errors, so we refuse them.
  double v = 7;
  for (const char* f : {"e5", ".e5", "-e5", "--1", "+-1"}) EXPECT_FALSE(fio::read_F(f, 3, v)) << f;
  // A lone sign or point is an empty number, as in gfortran.
  for (const char* f : {"-", "+", ".", "  .  "}) {
    ASSERT_TRUE(fio::read_F(f, 3, v)) << f;
    EXPECT_EQ(v, 0.0) << f;
  }
}

TEST(FortranIo, FormatWritesRecords) {
  struct Case {
    const char* fmt;
    std::vector<fio::Value> values;
    const char* expected;
  };
  const std::string nm = "name";
  const Case cases[] = {
      {"(1x,a,t16,i3,4(tr6,f8.4))", {nm, 12LL, 1.0, 2.0, 3.5, -4.25},
       " name           12        1.0000        2.0000        3.5000       -4.2500"},
      {"('x=',3i4)", {1LL, 2LL, 3LL, 4LL, 5LL}, "x=   1   2   3\nx=   4   5"},
      {"(f4.0,2(f5.1,1x))", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, "  1.  2.0   3.0\n  4.0   5.0\n  6.0"},
      {"(a,t2,'XY',tl2,a)", {std::string("abcdef"), std::string("Q")}, "aQYdef"},
      {"('n=',i3,:,' more')", {1LL}, "n=  1"},
      {"('n=',i3,' more')", {1LL}, "n=  1 more"},
      {"(a,3x)", {std::string("ab")}, "ab"},
      {"(i3/i3)", {1LL, 2LL}, "  1\n  2"},
      {"(2f8.3/2e12.4)", {1.5, -2.25, 1e5, -1e-5}, "   1.500  -2.250\n  0.1000E+06 -0.1000E-04"},
      {"(g12.4,a3,l2)", {3LL, std::string("abcd"), true}, "           3abc T"},
      {"(i3)", {2.5}, "***"},  // type mismatch is visible, not converted
      {"(i3,('x'))", {1LL, 2LL}, "  1x"},  // reversion to a part without data stops
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fio::format(c.fmt, c.values), c.expected) << c.fmt;
    // appended behind what the text holds, the same records
    std::string text = "head\n";
    fio::append_format(text, c.fmt, c.values);
    EXPECT_EQ(text, std::string("head\n") + c.expected) << c.fmt;
  }
  // a bad format appends nothing
  std::string text = "head";
  fio::append_format(text, "(i3,q)", {1LL});
  EXPECT_EQ(text, "head");
  EXPECT_FALSE(fio::Format::parse("(i3").write_joined(text, {1LL}));
  EXPECT_EQ(text, "head");
}

TEST(FortranIo, FormatParseErrors) {
  const std::string deep = std::string(1000, '(') + "i3" + std::string(1000, ')');
  for (const char* f : {"(i3,q)", "(i3", "(f8)", "(2(i3)", "i3)", "(t)", "('abc)", "(0i3)", deep.c_str()}) {
    const auto p = fio::Format::parse(f);
    EXPECT_FALSE(p.ok()) << f;
    EXPECT_FALSE(p.error().empty()) << f;
    EXPECT_TRUE(p.write({1LL}).empty()) << f;
  }
  // formats whose records would run to hundreds of megabytes are refused
  for (const char* f : {"(i99999999)", "(99999999(99999999x,'a'))", "(t99999999,a)", "(50000(50000('ab')))"}) {
    const auto p = fio::Format::parse(f);
    EXPECT_FALSE(p.ok()) << f;
    EXPECT_NE(p.error().find("would exceed"), std::string::npos) << p.error();
  }
  EXPECT_TRUE(fio::Format::parse("(1000(i8,f12.4))").ok());
  // a wide exponent field is written whole
  EXPECT_EQ(fio::format("(e30.3e20)", {1.5}), "   0.150E+00000000000000000001");
}

TEST(FortranIo, FormatReadsFixedColumns) {
  const auto f = fio::Format::parse("(i2,f5.0,tr1,a3,i3)");
  ASSERT_TRUE(f.ok()) << f.error();
  int a = 0, d = 0;
  double b = 0;
  std::string c;
  auto r = f.read({"12  3.5 abc -4"}, {&a, &b, &c, &d});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 3.5);
  EXPECT_EQ(c, "abc");
  EXPECT_EQ(d, -4);

  // short record: the missing fields read as 0 and blank
  a = d = 9;
  b = 9;
  r = fio::Format::parse("(i1,i1,f1.0,a2)").read({"5"}, {&a, &d, &b, &c});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(c, "  ");

  // implied decimals, records, tabs
  float x = 0, y = 0;
  r = fio::Format::parse("(f5.2/t3,f4.1)").read({"12345", "xx 125"}, {&x, &y});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(x, 123.45f);
  EXPECT_EQ(y, 12.5f);

  // the message names the field, its columns and its text
  r = fio::Format::parse("(f8.3,i3)").read({"   12345 x"}, {&b, &a});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.count, 1);
  EXPECT_NE(r.message.find("field 2"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("columns 9-11"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("' x '"), std::string::npos) << r.message;

  std::string whole;
  r = fio::Format::parse("(a)").read({"  a whole line  "}, {&whole});
  EXPECT_EQ(whole, "  a whole line  ");
}

TEST(FortranIo, ListDirectedOutput) {
  EXPECT_EQ(fio::write_list({}), "");
  EXPECT_EQ(fio::write_list({std::string("a"), std::string("b"), 1LL, std::string("c"), 2.5f, std::string("d")}),
            " ab           1 c   2.50000000     d");
  EXPECT_EQ(fio::write_list({1.5, -1e-5}), "   1.5000000000000000       -1.0000000000000001E-005");
  EXPECT_EQ(fio::write_list({5000000000LL, true}), "           5000000000 T");
}

TEST(FortranIo, ReplaceUnitAppearsWholeOnClose) {
  const std::string path = ::testing::TempDir() + "fio_replace.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old\n", f);
    std::fclose(f);
  }
  std::string msg;
  ASSERT_TRUE(fio::open_unit(21, path, fio::UnitMode::Replace, &msg)) << msg;
  std::ostream* os = fio::unit_stream(21);
  ASSERT_NE(os, nullptr);
  *os << fio::write_F(1.5, 6, 2) << '\n';
  std::string line;
  ASSERT_TRUE(fio::open_unit(22, path, fio::UnitMode::Read, &msg)) << msg;
  EXPECT_EQ(fio::read_line(22, line), 0);
  EXPECT_EQ(line, "old");  // the old file stays until the unit is closed
  fio::close_unit(22);
  EXPECT_TRUE(fio::close_unit(21, &msg)) << msg;
  ASSERT_TRUE(fio::open_unit(22, path, fio::UnitMode::Read, &msg)) << msg;
  EXPECT_EQ(fio::read_line(22, line), 0);
  EXPECT_EQ(line, "  1.50");
  EXPECT_EQ(fio::read_line(22, line), -1);
  fio::close_unit(22);
  EXPECT_FALSE(fio::open_unit(23, "/nonexistent/dir/out.txt", fio::UnitMode::Replace, &msg));
  EXPECT_FALSE(fio::unit_is_open(23));
}

namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

std::set<std::string> names_in(const fs::path& d) {
  std::set<std::string> n;
  for (const auto& e : fs::directory_iterator(d)) n.insert(e.path().filename().string());
  return n;
}

// A fresh folder holding the earlier set: a.txt, b.txt, c.txt and d.pcr.
fs::path earlier_set(const std::string& name) {
  const fs::path d = fs::path(::testing::TempDir()) / name;
  fs::remove_all(d);
  fs::create_directories(d);
  for (const char* f : {"a.txt", "b.txt", "c.txt", "d.pcr"}) put(d / f, std::string("old ") + f + "\n");
  return d;
}

}  // namespace

// Files written while a result set is open (whole-file writes, Replace and
// Append units) keep the earlier copies until the set is renamed; a unit
// reading a file the set holds reads the new text.
TEST(ResultSet, TheFilesOfASetReplaceTheirOldCopiesTogether) {
  const fs::path d = earlier_set("result_set_commit");
  const std::set<std::string> before = names_in(d);
  std::string msg;
  platform::begin_result_set();
  ASSERT_TRUE(platform::replace_file((d / "a.txt").string(), "new a\n", &msg)) << msg;
  ASSERT_TRUE(fio::open_unit(71, (d / "b.txt").string(), fio::UnitMode::Replace, &msg)) << msg;
  *fio::unit_stream(71) << "new b\n";
  ASSERT_TRUE(fio::close_unit(71, &msg)) << msg;
  for (const char* more : {"more\n", "again\n"}) {
    ASSERT_TRUE(fio::open_unit(72, (d / "c.txt").string(), fio::UnitMode::Append, &msg)) << msg;
    *fio::unit_stream(72) << more;
    ASSERT_TRUE(fio::close_unit(72, &msg)) << msg;
  }
  ASSERT_TRUE(platform::replace_file((d / "d.pcr").string(), "new pcr\n", &msg)) << msg;
  std::string line;
  ASSERT_TRUE(fio::open_unit(73, (d / "b.txt").string(), fio::UnitMode::Read, &msg)) << msg;
  EXPECT_EQ(fio::read_line(73, line), 0);
  EXPECT_EQ(line, "new b");
  fio::close_unit(73);
  for (const char* f : {"a.txt", "b.txt", "c.txt", "d.pcr"}) EXPECT_EQ(text_of(d / f), std::string("old ") + f + "\n");
  EXPECT_EQ(names_in(d).size(), before.size() + 4);  // one temporary file beside each
  ASSERT_TRUE(platform::commit_result_set({(d / "d.pcr").string()}, &msg)) << msg;
  EXPECT_EQ(text_of(d / "a.txt"), "new a\n");
  EXPECT_EQ(text_of(d / "b.txt"), "new b\n");
  EXPECT_EQ(text_of(d / "c.txt"), "old c.txt\nmore\nagain\n");
  EXPECT_EQ(text_of(d / "d.pcr"), "new pcr\n");
  EXPECT_EQ(names_in(d), before);
  EXPECT_FALSE(platform::result_set_open());
}

// A set given up leaves every earlier file, also under a unit still open
// then and closed later, and removes its temporary files.
TEST(ResultSet, ASetGivenUpLeavesTheEarlierFiles) {
  const fs::path d = earlier_set("result_set_discard");
  const std::set<std::string> before = names_in(d);
  std::string msg;
  platform::begin_result_set();
  ASSERT_TRUE(platform::replace_file((d / "a.txt").string(), "new a\n", &msg)) << msg;
  ASSERT_TRUE(fio::open_unit(74, (d / "c.txt").string(), fio::UnitMode::Append, &msg)) << msg;
  *fio::unit_stream(74) << "more\n";
  ASSERT_TRUE(fio::open_unit(75, (d / "b.txt").string(), fio::UnitMode::Replace, &msg)) << msg;
  *fio::unit_stream(75) << "half of b";
  ASSERT_TRUE(fio::close_unit(74, &msg)) << msg;
  platform::discard_result_set();
  fio::close_unit(75);
  for (const char* f : {"a.txt", "b.txt", "c.txt", "d.pcr"}) EXPECT_EQ(text_of(d / f), std::string("old ") + f + "\n");
  EXPECT_EQ(names_in(d), before);
}

// A file of the set that cannot be written (here a file-size limit stands
// for a full disk) fails the commit: no file of the set replaces its old
// copy, through a whole-file write or through a unit.
namespace {

// The child of the test below: writes a set in which b.txt does not fit.
[[noreturn]] void write_set_past_a_size_limit(const fs::path& d, bool via_unit) {
  ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim;
  lim.rlim_cur = lim.rlim_max = 4096;
  ::setrlimit(RLIMIT_FSIZE, &lim);
  std::string msg;
  platform::begin_result_set();
  bool ok = platform::replace_file((d / "a.txt").string(), "new a\n", &msg);
  const std::string big(20000, 'x');
  if (via_unit) {
    ok = ok && fio::open_unit(76, (d / "b.txt").string(), fio::UnitMode::Replace, &msg);
    if (ok) *fio::unit_stream(76) << big;
    ok = ok && !fio::close_unit(76, &msg);
  } else {
    ok = ok && !platform::replace_file((d / "b.txt").string(), big, &msg);
  }
  ok = ok && platform::replace_file((d / "d.pcr").string(), "new pcr\n", &msg);
  ok = ok && !platform::commit_result_set({(d / "d.pcr").string()}, &msg);
  // The failure names the file and its cause, through either path.
  ok = ok && msg.find("b.txt") != std::string::npos && msg.find("the file-size limit of 4096 bytes is reached") != std::string::npos;
  std::exit(ok ? 0 : 1);
}

}  // namespace

TEST(ResultSet, AFileThatCannotBeWrittenFailsTheWholeSet) {
  for (int via_unit = 0; via_unit < 2; ++via_unit) {
    const fs::path d = earlier_set("result_set_write_error" + std::to_string(via_unit));
    const std::set<std::string> before = names_in(d);
    EXPECT_EXIT(write_set_past_a_size_limit(d, via_unit != 0), ::testing::ExitedWithCode(0), "");
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.pcr"})
      EXPECT_EQ(text_of(d / f), std::string("old ") + f + "\n") << via_unit;
    EXPECT_EQ(names_in(d), before) << "no temporary file left";
  }
}

TEST(FortranIo, BackspaceAndRewindReturnEarlierLines) {
  const std::string path = ::testing::TempDir() + "fio_back.txt";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "one\r\ntwo\nthree");
    std::fclose(f);
  }
  ASSERT_TRUE(fio::open_unit(18, path, fio::UnitMode::Read));
  std::string line;
  EXPECT_FALSE(fio::backspace_unit(18));  // nothing read yet
  ASSERT_EQ(fio::read_line(18, line), 0);
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_TRUE(fio::backspace_unit(18));
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_EQ(line, "two");
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_EQ(fio::read_line(18, line), -1);
  // After the end of file the last line read is stepped back over.
  EXPECT_TRUE(fio::backspace_unit(18));
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_EQ(line, "three");
  EXPECT_TRUE(fio::backspace_unit(18));
  EXPECT_TRUE(fio::backspace_unit(18));
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_EQ(line, "two");
  EXPECT_TRUE(fio::rewind_unit(18));
  ASSERT_EQ(fio::read_line(18, line), 0);
  EXPECT_EQ(line, "one");
  fio::close_unit(18);
  EXPECT_FALSE(fio::backspace_unit(18));
}

// Fw.d of many values and decimals against the exact decimal expansion.
TEST(FortranIo, FixedFieldsRoundLikeTheExactExpansion) {
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-8, 13), dec(0, 12);
  char want[512];
  for (int n = 0; n < 300000; ++n) {
    double v = mant(g) * std::pow(10.0, expo(g));
    if (n % 7 == 0) v = std::round(v * 8.0) / 8.0;  // exact halves and quarters: ties
    if (n % 11 == 0) v = static_cast<float>(v);      // the writers' float values
    const int d = dec(g);
    auto r = std::to_chars(want, want + sizeof want, std::fabs(v), std::chars_format::fixed, d);
    std::string w(want, r.ptr);
    if (std::signbit(v)) w = "-" + w;
    if (d == 0) w += '.';  // Fw.0 keeps its point
    const std::string got = fortran_io::write_F(v, 0, d);
    // F0.d drops the leading zero of a fraction.
    std::string alt = w;
    if (alt.rfind("0.", 0) == 0) alt.erase(0, 1);
    if (alt.rfind("-0.", 0) == 0) alt.erase(1, 1);
    ASSERT_TRUE(got == w || got == alt) << v << " d " << d << ": " << got << " against " << w;
  }
}

// Digits output: a value its decimals would lose gets more decimals in its
// width (or an exponent form); exact and five-digit values keep the format.
TEST(FortranFormat, DigitsKeepWhatTheDecimalsWouldLose) {
  struct Case {
    const char* fmt;
    fio::Value v;
    const char* text;
  };
  const Case cases[] = {
      {"(F12.3)", 0.0218094f, "    0.021809"},
      {"(F12.3)", -0.0002769f, "  -0.0002769"},
      {"(F12.3)", 50.0f, "      50.000"},
      {"(F12.3)", 123.4567f, "     123.457"},
      {"(F8.2)", 11.0f, "   11.00"},
      {"(F8.2)", 20.33333f, "  20.333"},
      {"(F8.4)", 0.33333334f, " 0.33333"},
      {"(F10.5)", 0.051f, "   0.05100"},
      {"(F12.3)", 1.25e-9f, ".00000000125"},
      {"(F8.4)", -4.5e-12, "-.45E-11"},
      {"(F12.3)", 0.0, "       0.000"},
  };
  for (const Case& c : cases) {
    std::string out;
    fio::append_format(out, c.fmt, {c.v}, true, 5);
    EXPECT_EQ(out, c.text) << c.fmt;
    const double back = std::strtod(out.c_str(), nullptr);
    const double x = c.v.index() == 4 ? std::get<4>(c.v) : std::get<1>(c.v);
    EXPECT_LE(std::fabs(back - x), 5e-5 * std::fabs(x)) << out;
    // Written again from what was read: the same text.
    std::string again;
    fio::append_format(again, c.fmt, {c.v.index() == 4 ? fio::Value(static_cast<float>(back)) : fio::Value(back)}, true, 5);
    EXPECT_EQ(again, out);
  }
}
