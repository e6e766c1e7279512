// The option reader of yelbrick on a table of command lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "tools/yelbrick/options_steps.h"
#include "tools/yelbrick/yelbrick.h"

namespace {

using TELK_Yelbrick::Read_Options;
using TELK_Yelbrick::Retrieval_Run;

struct Fixture {
  // The streams stand before run because members are built in order of declaration and run keeps
  // references to them.
  std::ostringstream out;
  std::istringstream in{""};
  Retrieval_Run run{out, in};
  Fixture() { run.instruments = TELK_Yelbrick::Load_Instrument_Kinds(); }
};

std::string dir() { return std::filesystem::temp_directory_path().string(); }

TEST(YelbrickOptions, NumorRangesAndSteps) {
  Fixture f;
  // The pair 1250 1200 is given in reverse and must come out in ascending order. The -3 asks to
  // leave out multiples of 3 and must not change the step, which stays 1. Without -cod the code
  // equals the instrument name in capitals.
  ASSERT_EQ(Read_Options(f.run, "-ins pl2 -dir " + dir() + " -num 1250 1200 -3"), 0) << f.out.str();
  // A reference into the run, so the checks after the later Read_Options calls see the new values.
  const auto& o = f.run.opt;
  EXPECT_EQ(o.instrument, "PL2");
  EXPECT_EQ(o.n_blocks, 1);
  EXPECT_EQ(o.num_first[0], 1200);
  EXPECT_EQ(o.num_last[0], 1250);
  EXPECT_EQ(o.num_step, 1);
  EXPECT_TRUE(o.skip_multiples);
  EXPECT_EQ(o.skip_modulus, 3);
  EXPECT_EQ(o.code, "PL2");
  EXPECT_EQ(o.data_dir.back(), '/');

  // A "-" inside a word is part of it: a folder named with one.
  const std::filesystem::path hyphen = std::filesystem::temp_directory_path() / ("yelbrick-run-" + std::to_string(::getpid()));
  std::filesystem::create_directories(hyphen);
  ASSERT_EQ(Read_Options(f.run, "-ins pl2 -dir " + hyphen.string() + " -num 1250 1200 -3"), 0) << f.out.str();
  EXPECT_EQ(o.data_dir, hyphen.string() + "/");
  EXPECT_EQ(o.skip_modulus, 3);
  std::filesystem::remove_all(hyphen);

  // Four numbers make two blocks, the second one reversed. The skipping of multiples set by the
  // command before must be gone, and the code keeps its lower case.
  ASSERT_EQ(Read_Options(f.run, "-ins PL2 -dir " + dir() + " -num 100 102 111 110 -cod x"), 0);
  EXPECT_EQ(o.n_blocks, 2);
  EXPECT_EQ(o.num_first[1], 110);
  EXPECT_EQ(o.num_last[1], 111);
  EXPECT_FALSE(o.skip_multiples);
  EXPECT_EQ(o.code, "x");
}

TEST(YelbrickOptions, ValuesAndInitialFields) {
  Fixture f;
  const auto& o = f.run.opt;
  // The increment 0.001 is expected to be raised to 0.01. Detectors and cells are numbered from 1
  // on the command line and from 0 in the flags: -dex 7 9 sets flags 6 and 8 and, being a list and
  // no range, leaves 7 clear; -cex 867 sets flag 866.
  ASSERT_EQ(Read_Options(f.run, "-ins SL4 -dir " + dir() +
                                    " -num 5 -add t 0.001 -tor 60 -zer -0.25 -xmin 1e-1 -dex 7 9 -cex 867 -yc 2014 3"),
            0)
      << f.out.str();
  EXPECT_FALSE(o.powder);
  EXPECT_FLOAT_EQ(o.add_dtemp, 0.01f);
  EXPECT_FLOAT_EQ(o.norm_value, 60.0f);
  // The counting time also appears with a negative sign, the convention by which
  // Integrate_2D_Powder_Detector tells a time from a monitor.
  EXPECT_FLOAT_EQ(o.norm_signed, -60.0f);
  EXPECT_FLOAT_EQ(o.zero_shift, -0.25f);
  EXPECT_FLOAT_EQ(o.xmin, 0.1f);
  EXPECT_TRUE(o.excl_det[6] && o.excl_det[8] && !o.excl_det[7]);
  EXPECT_TRUE(o.excl_cell[866]);
  EXPECT_TRUE(o.year_cycle);
  // The next command keeps the initial fields and resets the others.
  ASSERT_EQ(Read_Options(f.run, "-ins PL2 -dir " + dir() + " -num 5 -add n 0 -yc 2014 7"), 0);
  EXPECT_TRUE(o.powder);
  // The count 0 given with -add n is expected to become 1.
  EXPECT_EQ(o.add_count, 1);
  EXPECT_FLOAT_EQ(o.add_dtemp, 0.0f);
  // The two normalisation fields differ here: norm_value returns to -1 while norm_signed still
  // holds the -60 of the first command.
  EXPECT_FLOAT_EQ(o.norm_value, -1.0f);
  EXPECT_FLOAT_EQ(o.norm_signed, -60.0f);
  EXPECT_FLOAT_EQ(o.zero_shift, -0.25f);
  EXPECT_TRUE(o.excl_det[6]);
  EXPECT_FALSE(o.year_cycle);
}

TEST(YelbrickOptions, Refusals) {
  const std::string d = " -dir " + dir();
  std::string cells;
  // The numbers 1 to 101, one more than the 100 an option may carry.
  for (int i = 1; i <= 101; ++i) cells += " " + std::to_string(i);
  const struct {
    std::string text, message;
  } cases[] = {
      {"-ins PL2" + d + " -num 1 9 0", "cannot be 0"},
      {"-ins PL2" + d + " -num 1 -fmt 3", "Code not valid for Output Format! (3;"},
      {"-ins PL2" + d + " -num 1 -dex 7", ""},
      {"-ins PL2" + d + " -num 1 -dex 0 4", "Detector number 0"},
      {"-ins PL2" + d + " -num 1 -cex 6401", "Cell number 6401"},
      {"-ins PL2" + d + " -num 1 2 3 4 5", "The number of blocks for Numors are wrong!"},
      {"-ins PL2" + d + " -num 1 2 3 4 5 6 7 8 9 10 11 12", "At most 5 blocks"},
      {"-ins PL2" + d + " -num 0 5", "Numors numbers are not valid!"},
      {"-ins PL2" + d + " -num 1 -add x 3", "-add T dT  or -add N n"},
      {"-ins PL2" + d + " -num 1 -instr", " Command line: -instr"},
      {"-ins PL2" + d, "No numors were written!"},
      {"-ins PL2 -num 4", "have to be written!"},
      {"-num 4" + d, "Instrument name was not provided!"},
      {"nothing", "Not valid arguments on the command line"},
      {"-ins PL2" + d + " -num 1 -cex" + cells,
       "More than 100 numbers"},
  };
  // Each case has its own run, so no field or output of an earlier refusal can satisfy a later
  // one. The message is matched as a part of the output.
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(Read_Options(f.run, c.text), 1) << c.text;
    EXPECT_NE(f.out.str().find(c.message), std::string::npos) << c.text << "\n" << f.out.str();
  }
  std::string many = "-ins PL2" + d + " -num 1";
  // With -ins, -dir and -num these make 53 options, above the limit of 50.
  for (int i = 0; i < 50; ++i) many += " -ver";
  Fixture f;
  EXPECT_EQ(Read_Options(f.run, many), 1);
  EXPECT_NE(f.out.str().find("More than 50 options"), std::string::npos);
}

TEST(YelbrickOptions, QuotedDirectoryKeepsItsMinus) {
  // The name holds both a blank and a "-", and the quotes are those Run_Yelbrick puts around such
  // an argument. They must not appear in data_dir.
  const auto d = std::filesystem::temp_directory_path() / "yelbrick opt-2";
  std::filesystem::create_directories(d);
  Fixture f;
  ASSERT_EQ(Read_Options(f.run, "-ins PL2 -dir \"" + d.string() + "\" -num 3"), 0) << f.out.str();
  EXPECT_EQ(f.run.opt.data_dir, d.string() + "/");
  std::filesystem::remove(d);
}

// The cut of a command line into options: the texts of the segments and the
// count of option starts.
TEST(YelbrickOptions, SegmentsOfACommandLine) {
  // The count of starts includes the numbers that join the segment before, so it can exceed the
  // number of segments: "-ins PL2 -num 1 -3" has 3 starts and 2 segments. A segment reaches up to
  // the next "-" and so keeps its trailing blank. A tab counts as a blank, while the "-" in
  // "run-2" or "1e-3" starts nothing.
  const struct {
    std::string text;
    int starts;
    std::vector<std::string> segments;
  } cases[] = {
      {"-ins PL2 -num 1 -3", 3, {"-ins PL2 ", "-num 1 -3"}},
      {"-num -5 -2 -ver", 4, {"-num -5 -2 ", "-ver"}},
      {"-dir /data/run-2 -zer 1e-3", 2, {"-dir /data/run-2 ", "-zer 1e-3"}},
      {"-num 4\t-3", 2, {"-num 4\t-3"}},
      {"nothing-here", 0, {}},
      {"", 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<TELK_Yelbrick::detail::Option_Segment> seg;
    EXPECT_EQ(TELK_Yelbrick::detail::Option_Segments(c.text, seg), c.starts) << c.text;
    std::vector<std::string> got;
    for (const auto& s : seg) got.push_back(c.text.substr(s.a, s.b - s.a));
    EXPECT_EQ(got, c.segments) << c.text;
  }
  std::string many;
  // Here 51 starts, one above the limit, must give -1.
  for (int i = 0; i < 51; ++i) many += " -ver";
  std::vector<TELK_Yelbrick::detail::Option_Segment> seg;
  EXPECT_EQ(TELK_Yelbrick::detail::Option_Segments(many, seg), -1);
}

}  // namespace
