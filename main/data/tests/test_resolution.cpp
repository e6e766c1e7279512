/*
 * Exercises the reading of instrument resolution files and the use made of what was read. A test
 * builds a Job, which points the patterns of a control model at one file, taken from the data
 * directory or written on the spot by temp_file, and then calls read. The results are looked up in
 * the pattern, its Resolution and the profile slots, or passed on to the table and interpolation
 * functions. When a read is refused, Main_Error_Mess is compared instead. Reading goes through
 * unit 13, so some tests also check that it is closed afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/data/resolution.h"

namespace {

namespace fs = std::filesystem;
namespace IR = Instrument_Resolution_Files;
using Run_Model::Control_File_Model;

std::string data(const std::string& name) { return std::string(TELK_TEST_DATA_DIR) + "/" + name; }

// The directory carries the suite and test name and the counter numbers the files, so one test can
// hold several at once. The stream is a temporary that closes at the end of its statement, so the
// text is written out before the path is returned.
std::string temp_file(const std::string& text) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path d = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(d);
  static int count = 0;
  const std::string path = (d / ("res" + std::to_string(++count) + ".irf")).string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The patterns, counted from 1, share one file, kind and uni, which is what lets a second pattern
// read on where the first stopped. The constructor only fills the model; the file is first needed
// in read.
struct Job {
  Control_File_Model m;
  Job(const std::string& file, int res, int uni, int npatt = 1) {
    m.Npatt = npatt;
    m.Nph = 1;
    for (int k = 1; k <= npatt; ++k) {
      m.Pattern(k).Irf_Name = file;
      m.Pattern(k).Res = res;
      m.Pattern(k).Uni = uni;
    }
  }
  bool read(int n = 1) { return IR::Read_Instrument_Resolution(m, n); }
};

TEST(ResolutionFile, ConstantWavelengthKeywords) {
  Job j(data("cw_keywords.irf"), 1, 0);
  j.m.Pattern(1).Job = 3;
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  const auto& p = j.m.Pattern(1);
  const auto& r = p.Resolution;
  EXPECT_EQ(p.Job, 3);  // NEUT leaves a neutron calculation alone
  EXPECT_FLOAT_EQ(p.Lambda[1], 1.5444f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
  EXPECT_TRUE(r.wave_given && r.range_given && r.cthm_given && r.rpolarz_given && r.asym_given);
  EXPECT_FLOAT_EQ(p.Cthm, 0.0f);  // neutrons
  EXPECT_EQ(p.Ilo, 3);
  EXPECT_FLOAT_EQ(p.Rpolarz, 0.8f);
  EXPECT_EQ(p.Npr, 5);
  EXPECT_FLOAT_EQ(j.m.In_Pattern(1, 1).Slots.Par(17), 0.3f);
  EXPECT_FLOAT_EQ(j.m.In_Pattern(1, 1).Slots.Par(16), 0.002f);
  EXPECT_FLOAT_EQ(r.U_inst[1], 0.004f);  // no second line: wavelength 2 as 1
  EXPECT_FLOAT_EQ(r.Z_inst[1], 0.005f);
  EXPECT_FALSE(fortran_io::unit_is_open(13));
}

// Job starts at 1, so a row expecting 1 says that the line left it alone, while JOBT XRC gives 2
// and JOBT xr gives 0. A zero in npr stands for 7, which is expected even where there is no PROF
// line.
TEST(ResolutionFile, KeywordEdgeCases) {
  struct Case {
    std::string line;
    int job, ilo, npr;
    float psd;
  } cases[] = {
      {"JOBT XRC", 2, 0, 0, 0.0f},          {"JOBT xr", 0, 0, 0, 0.0f},
      {"GEOM TRMF 0.3", 1, 4, 0, 0.3f},     {"GEOM Sync 0.8", 1, 0, 0, 0.0f},
      {"PROF 7", 1, 0, 0, 0.0f},            {"PROF 7 0.1 0.2 0.3", 1, 0, 7, 0.0f},
  };
  for (const auto& c : cases) {
    Job j(temp_file("title\n" + c.line + "\n1 2 3 4 5 6\n7 8 9 10 11 12\n"), 2, 0);
    j.m.Pattern(1).Job = 1;
    ASSERT_TRUE(j.read()) << c.line;
    const auto& p = j.m.Pattern(1);
    EXPECT_EQ(p.Job, c.job) << c.line;
    EXPECT_EQ(p.Ilo, c.ilo) << c.line;
    EXPECT_EQ(p.Npr, c.npr == 0 ? 7 : c.npr) << c.line;
    EXPECT_FLOAT_EQ(p.PSD, c.psd) << c.line;
    // The second number line begins with 7, so this fails if the keyword line makes the reader
    // lose or skip a number line.
    EXPECT_FLOAT_EQ(p.Resolution.U_inst[1], 7.0f);
    // Holds for PROF 7 0.1 0.2 0.3 as well: with profile 7 the first shape is not passed to the
    // slot.
    EXPECT_FLOAT_EQ(j.m.In_Pattern(1, 1).Slots.Par(17), 0.0f) << c.line;
  }
}

// Pattern 1 has to use up both lines of 1 2 3 4 5 6, or pattern 2 would start with U 1 instead of
// 9. The file stays open between the two calls, so the patterns must be read in order, and the
// last one closes it.
TEST(ResolutionFile, TwoPatternsReadConsecutiveBlocks) {
  const std::string f = temp_file("title\n1 2 3 4 5 6\n1 2 3 4 5 6\nWAVE 1 1 0\n9 8 7 6 5 4\n");
  Job j(f, 1, 0, 2);
  ASSERT_TRUE(j.read(1));
  EXPECT_TRUE(j.m.Data_Reader.Resolution_File_Open);
  ASSERT_TRUE(j.read(2)) << j.m.Main_Error_Mess;
  EXPECT_FALSE(j.m.Data_Reader.Resolution_File_Open);
  EXPECT_FLOAT_EQ(j.m.Pattern(2).Resolution.U_inst[0], 9.0f);
  EXPECT_TRUE(j.m.Pattern(2).Resolution.Title.empty());  // only the first block reads the title
}

TEST(ResolutionFile, TimeOfFlightKeywordsTableAndReport) {
  Job j(data("tof_keywords.irf"), 5, 1);
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  auto& p = j.m.Pattern(1);
  auto& r = p.Resolution;
  EXPECT_EQ(p.Job, -1);
  EXPECT_EQ(p.Npr, 9);
  EXPECT_FLOAT_EQ(p.Zero_i, -9.5f);  // three items after D2TOF
  EXPECT_FLOAT_EQ(p.Tof_Range_Min, 5000.0f);
  EXPECT_FLOAT_EQ(r.Sig2_i, 12.0f);  // the SIGMA after END is not read
  EXPECT_TRUE(r.sig_gam_table && r.alf_bet_table && r.shift_table);
  EXPECT_EQ(r.Table.n_points, 4);
  const auto t = IR::Interpolate_Tof_Resolution(p, 1.0f);
  EXPECT_FLOAT_EQ(t.GGI, 20.0f);  // at a table point: that point's values
  EXPECT_FLOAT_EQ(t.SL_I, 2.0f);
  const auto below = IR::Interpolate_Tof_Resolution(p, 0.1f);
  EXPECT_FLOAT_EQ(below.BETI, 0.010f);
  // The empty file only supplies a path. Unit 7 must be closed before the file is read back, as
  // lines could still be waiting in its buffer.
  const std::string out = temp_file("");
  fortran_io::open_unit(7, out, fortran_io::UnitMode::Write);
  IR::Report_Instrument_Resolution(j.m, 1);
  fortran_io::close_unit(7);
  // The report sets single values to zero where tables replace them: Sig2_i was 12 after the read
  // and is 0 here. Checks of the values as read therefore have to come before the report.
  EXPECT_FLOAT_EQ(r.Sig2_i, 0.0f);
  EXPECT_FLOAT_EQ(r.Beta1_i, 0.0f);
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has(" => The resolution function is IRESOL:   5 for profile function #   9"));
  EXPECT_TRUE(has("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:"));
  EXPECT_TRUE(has("            1.00000       20.000000        0.200000        0.250000        0.020000        2.000000"));
  EXPECT_TRUE(has("  => Time of flight limited to the range: [     5000.00 ,     19000.00] microseconds"));
}

TEST(ResolutionFile, TablesAtTheirEdges) {
  Job j(data("res4_table.irf"), 4, 0);
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  const auto& p = j.m.Pattern(1);
  EXPECT_TRUE(p.Resolution.wave_given);
  auto at = [&](float s) { return IR::Resolution_Table_Widths(p, 1, s, 0, 0, 1); };
  // The width column is squared on the way out: 0.025 in the table becomes 0.000625.
  EXPECT_FLOAT_EQ(at(40.0f).GGI, 0.025f * 0.025f);
  EXPECT_FLOAT_EQ(at(130.0f).CCI, 0.05f);
  EXPECT_FLOAT_EQ(at(5.0f).CCI, 0.01f);
  // A table of one row has no interval to interpolate in, so any abscissa gets that row: 0.02
  // squared is 0.0004.
  Job one(temp_file("t\n1\n20 0.02 0.01\n"), 4, 0);
  ASSERT_TRUE(one.read());
  EXPECT_FLOAT_EQ(IR::Resolution_Table_Widths(one.m.Pattern(1), 1, 77.0f, 0, 0, 1).GGI, 0.0004f);
}

// The table rule written out: point 1 below the table, point n at or above
// its end, else the first interval from the start that holds s; HG and HL of
// Res 8 with S_L and D_L; widths false when no interval holds s.
IR::Resolution_Terms scan_rule(const Run_Model::Resolution_Table& t, float s) {
  IR::Resolution_Terms out;
  const int n = t.n_points;
  // Counted from 1, so row k sits at index k - 1 and 0 means that no row was found.
  int k = 0;
  float f = 0.0f;
  if (s < t.x[0]) {
    k = 1;
  } else if (s >= t.x[n - 1]) {
    k = n;
  } else {
    // The strict upper bound passes over a repeated abscissa, so the division is never by zero.
    // With 5, 7.5, 7.5, 20 and s = 7.5 the first two intervals fail and the third gives k = 3, f =
    // 0, the later of the twin rows.
    for (int j = 1; j < n && k == 0; ++j)
      if (t.x[j - 1] <= s && s < t.x[j]) k = j, f = (s - t.x[j - 1]) / (t.x[j] - t.x[j - 1]);
    // Reached by NaN, for which each comparison above is false.
    if (k == 0) return out;
  }
  // With f = 0 only row k is read; at k = n the next element would lie beyond the counted rows.
  auto v = [&](const auto& c) { return f == 0.0f ? c[k - 1] : c[k - 1] + f * (c[k] - c[k - 1]); };
  // Interpolated first, squared after. Halfway between 0.1 and 0.2 this gives 0.0225, where
  // squaring first would give 0.025.
  out.GGI = v(t.sig2) * v(t.sig2);
  out.CCI = v(t.gam);
  out.SL_I = v(t.sl);
  out.DL_I = v(t.dl);
  out.widths = true;
  return out;
}

TEST(ResolutionFile, TableTermsFollowTheScanRuleOnAnyColumn) {
  // An uneven increasing column (with a repeated abscissa) and one that does
  // not increase: the same terms as the scan from the start, bit for bit.
  for (const std::string& rows : {std::string("7\n5 .1 .01 .5 .6\n7.5 .2 .02 .4 .5\n7.5 .25 .03 .3 .4\n"
                                             "20 .3 .04 .2 .3\n61 .5 .05 .1 .2\n62 .6 .07 .0 .1\n150 .9 .09 .1 .0\n"),
                                 std::string("5\n10 .1 .01 .5 .6\n30 .2 .02 .4 .5\n20 .3 .03 .3 .4\n40 .4 .04 .2 .3\n"
                                             "35 .5 .05 .1 .2\n")}) {
    Job j(temp_file("t\n" + rows), 8, 0);
    ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
    const auto& p = j.m.Pattern(1);
    std::vector<float> at{std::nanf(""), 1.0f, 5.0f, 7.5f, 150.0f, 200.0f, 35.0f, 40.0f};
    // Runs from 4 to about 150.13 and so crosses both ends of the first table, 5 and 150. In the
    // second, s = 32 skips the falling step from 30 to 20 and lands between 20 and 40 with f =
    // 0.6.
    for (int i = 0; i < 2000; ++i) at.push_back(4.0f + 0.0731f * static_cast<float>(i));
    for (float s : at) {
      const auto got = IR::Resolution_Table_Widths(p, 1, s, 0, 0, 1);
      const auto want = scan_rule(p.Resolution.Table, s);
      ASSERT_EQ(got.widths, want.widths) << s;
      if (!want.widths) continue;
      EXPECT_EQ(got.GGI, want.GGI) << s;
      EXPECT_EQ(got.CCI, want.CCI) << s;
      EXPECT_EQ(got.SL_I, want.SL_I) << s;
      EXPECT_EQ(got.DL_I, want.DL_I) << s;
    }
  }
}

TEST(ResolutionFile, FilesThatGiveNoValueStopNamingTheFile) {
  struct Case {
    std::string text;
    int res, uni;
    std::string message;
    int line;
  } cases[] = {
      {"title\n! only comments\n", 1, 0, " No parameter line in the resolution file: ", 2},
      {"title\nWAVE 1 1 0\n1 2 3\n", 1, 0, " Unreadable instrumental parameters in the resolution file: ", 3},
      {"title\n0\n", 4, 0, " Table count not within 1 to 400 in the resolution file: ", 2},
      {"title\n401\n", 8, 0, " Table count not within 1 to 400 in the resolution file: ", 2},
      {"title\n3\n10 1 1\n20 1 1\n", 4, 0, " Short or unreadable lookup table in the resolution file: ", 4},
      {"title\n3\n10 1 1\n20 x 1\n30 1 1\n", 4, 0, " Short or unreadable lookup table in the resolution file: ", 4},
      {"title\nLIST_SIG_GAM_ALF_BET 2\n1 2 3 4 5\n", 5, 1,
       " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta in the resolution file: ",
       3},
      {"", 1, 0, " Empty resolution file: ", 1},
      {"title\nPROF 1e30 0 0 0\n0 0.004 0.002 0.04 0 0\n", 1, 0,
       " Profile number out of range in the resolution file: ", 2},
      {"title\n! tof\nNPROF -3e9\n", 5, 1, " Profile number out of range in the resolution file: ", 3},
  };
  for (const auto& c : cases) {
    const std::string f = temp_file(c.text);
    Job j(f, c.res, c.uni);
    EXPECT_FALSE(j.read()) << c.text;
    EXPECT_EQ(j.m.Main_Error_Mess, c.message + f + ", line " + std::to_string(c.line)) << c.text;
    EXPECT_FALSE(fortran_io::unit_is_open(13));
  }
  Job missing("/nonexistent/none.irf", 1, 0);
  EXPECT_FALSE(missing.read());
  EXPECT_EQ(missing.m.Main_Error_Mess, "Error opening Instrumental Resolution File: /nonexistent/none.irf");
  // Tables on different d grids are each interpolated on their own grid.
  Job grids(temp_file("t\nLISTSIGGAM 2\n1 0.1 0.2\n2 0.3 0.4\nLISTALFBET 2\n10 1 2\n20 3 4\n"), 5, 1);
  ASSERT_TRUE(grids.read());
  // At 1.5 the first grid gives 0.1 + 0.5 * 0.2 = 0.2, not squared here, while the second starts
  // at 10 and so gives its first row, ALFI 1. At 15 BETI is halfway from 2 to 4.
  const auto g = IR::Interpolate_Tof_Resolution(grids.m.Pattern(1), 1.5f);
  EXPECT_FLOAT_EQ(g.GGI, 0.2f);
  EXPECT_FLOAT_EQ(g.CCI, 0.3f);
  EXPECT_FLOAT_EQ(g.ALFI, 1.0f);
  EXPECT_FLOAT_EQ(IR::Interpolate_Tof_Resolution(grids.m.Pattern(1), 15.0f).BETI, 3.0f);
  // A free-format table that cannot be read leaves its flag down.
  Job free(temp_file("t\nLISTSIGGAM 3\n1 2 3 4 x\n"), 5, 1);
  // The read itself still succeeds, unlike the short LIST_SIG_GAM_ALF_BET table above, so a caller
  // has to look at the flag before using the table.
  EXPECT_TRUE(free.read());
  EXPECT_FALSE(free.m.Pattern(1).Resolution.sig_gam_table);
  EXPECT_EQ(IR::Count_Line_Items("  1 2   3 "), 3);
  EXPECT_EQ(IR::Count_Line_Items("1,2", ','), 2);
}

}  // namespace
