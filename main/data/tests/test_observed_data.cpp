/*
 * Checks the reading of observed data from end to end: a small data file is written as text,
 * Read_Intensity_Data reads it, and the points, variances, ranges and error messages in the model
 * are compared with values worked out by hand. A Job holds the model, the captured screen output
 * and the file, and its Ins value picks the layout under test. Jobs of one test share a directory,
 * and those with the same extension share a file name, so a Job has to finish reading before the
 * next one is built. Patterns of one Job are read in increasing order, since a later one may carry
 * on in the file left open by the one before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "main/data/observed_data.h"

namespace {

namespace fs = std::filesystem;
using Run_Model::Control_File_Model;

// Gives each test its own directory, named from suite and test, so that tests do not overwrite one
// another's files. It needs a running test, because the test info is null outside one. The
// trailing slash lets callers append a file name directly.
std::string test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path d = fs::path(::testing::TempDir()) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(d);
  return d.string() + "/";
}

// A model of npatt patterns, each reading the file "obs.dat" with format ins.
struct Job {
  Control_File_Model m;
  // The model keeps a pointer to this stream, so a copied Job would still write to the stream of
  // the one it was copied from.
  std::ostringstream screen;
  // Set before the constructor body runs, which uses it for both the data name and the file.
  std::string dir = test_dir();
  Job(int ins, const std::string& text, int npatt = 1, const std::string& ext = ".dat") {
    m.Screen = &screen;
    // Large enough for the data sets here, and small enough for the UXD test to exceed it with
    // 6000 points.
    m.Dims.MaxPOINT = 5000;
    m.Npatt = npatt;
    for (int k = 1; k <= npatt; ++k) {
      m.Pattern(k).Ins = ins;
      m.Pattern(k).Dat_Name = dir + "obs";
      m.Pattern(k).Dat_Ext = ext;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any read. Binary mode keeps the line ends as written.
    std::ofstream(dir + "obs" + ext, std::ios::binary) << text;
  }
  bool read(int n = 1) { return Observed_Data::Read_Intensity_Data(m, n); }
  const Run_Model::Pattern_Record& p(int n = 1) const { return m.Pattern(n); }
};

// Fills the six heading lines of format 10; the data lines start on the seventh.
const std::string six_comments = "c1\nc2\nc3\nc4\nc5\nc6\n";

TEST(FreeIntensities, HeaderLineBankLineAndFailures) {
  {
    // The header announces (150 - 10) / 0.05 + 1 = 2801 points, and the data part is all blanks.
    // NPTS and TSAMP are expected to be set although the read fails, since they come from the
    // header line.
    Job j(0, "! comment\n# comment\ntext line\n10.0 0.05 150.0 TSAMP 295.5\n" + std::string(2801 * 2, ' '));
    EXPECT_FALSE(j.read());  // blanks only: the intensities are missing
    EXPECT_EQ(j.m.Main_Error_Mess, " Error on Intensity file, check your instr parameter! (data file " + j.dir +
                                       "obs.dat: 0 of 2801 intensities could be read)");
    EXPECT_EQ(j.p().NPTS, 2801);
    EXPECT_FLOAT_EQ(j.p().TSAMP, 295.5f);
  }
  {
    // A bank line with fixed columns: BANK in the first four, then bank 1 and 2000 points, blanks
    // up to column 46, and after that the start 1000 and step 5. The last point is thus 1000 +
    // 1999 * 5 = 10995.
    std::string line(46, ' ');
    line.replace(4, 10, "   1 2000 ");
    line.replace(0, 4, "BANK");
    std::string ys;
    for (int i = 0; i < 2000; ++i) ys += std::to_string(i % 7) + (i % 10 == 9 ? "\n" : " ");
    Job j(0, line + "1000.0 5.0\n" + ys);
    ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
    EXPECT_EQ(j.p().NPTS, 2000);
    EXPECT_FLOAT_EQ(j.p().Thmax, 10995.0f);
    EXPECT_EQ(j.m.Data_Reader.Bank_Number, 1);
    EXPECT_FLOAT_EQ(j.p().VAR[9], j.p().Y[9]);
    EXPECT_FLOAT_EQ(j.p().TXV[2000], 11000.0f);  // one step beyond the last point
  }
  {
    // Eight text lines come before an otherwise valid header with its three points, and the file
    // is refused; the first case above gets past three such lines.
    Job j(0, "a\nb\nc\nd\ne\nf\ng\nh\n10 1 12\n1 2 3\n");
    EXPECT_FALSE(j.read());
    EXPECT_EQ(j.m.Main_Error_Mess, " Error on Intensity file, check your instr parameter! ");
  }
  {
    Job j(0, "10 0.1\n");
    EXPECT_FALSE(j.read());  // two numbers are no header line, then the file ends
    EXPECT_EQ(j.m.Main_Error_Mess, " End of file *.DAT ");
  }
}

// The header gives (14.95 - 10) / 0.05 + 1 = 100 points with counts 1 to 100. Every third one is
// kept, 100 / 3 = 33 rounded down, so the kept counts run 1, 4, ... 97, the step becomes 0.15 and
// the end 10 + 32 * 0.15 = 14.80. The count 100 would be the 34th and is left out.
TEST(FreeIntensities, ThinningKeepsEveryThirdPoint) {
  std::string ys;
  for (int i = 1; i <= 100; ++i) ys += std::to_string(i) + "\n";
  Job j(0, "10.00 0.05 14.95\n" + ys);
  j.m.Pattern(1).Ste = 3;
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  EXPECT_EQ(j.p().NPTS, 33);
  EXPECT_FLOAT_EQ(j.p().Step, 0.15f);
  EXPECT_NEAR(j.p().Thmax, 14.80f, 1e-5f);
  EXPECT_FLOAT_EQ(j.p().Y[1], 4.0f);
  EXPECT_FLOAT_EQ(j.p().Y[32], 97.0f);
  EXPECT_FLOAT_EQ(j.p().Ymax, 100.0f);  // over the whole column: rows beyond the kept points count
}

// The last record of the block layouts may hold values beyond NPTS: they are
// stored as read, uncorrected, and count in Ymax.
TEST(BlockLayouts, ValuesOfTheLastRecordBeyondThePointsCountInYmax) {
  {
    // The header 10 1 14 means five points, but the record of counts has six fields of eight
    // columns; the sixth, 99, lands in Y[5]. A record of six sigmas follows.
    std::string y, s;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 99.0f}) y += fortran_io::write_F(v, 8, 1);
    for (int k = 0; k < 6; ++k) s += fortran_io::write_F(1.0, 8, 1);
    Job j(4, "10 1 14\n" + y + "\n" + s + "\n");
    ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
    EXPECT_EQ(j.p().NPTS, 5);
    EXPECT_FLOAT_EQ(j.p().Y[5], 99.0f);
    EXPECT_FLOAT_EQ(j.p().Ymax, 99.0f);
  }
  {
    // Builds the wide numeric record of format 3: two fields of 13 and 9 columns, then fields 3 to
    // 12 of eight columns with a blank after each. Field 3 holds 10.0, field 9 holds 0.05 and the
    // others are zero.
    std::string h = fortran_io::write_F(0.0, 13, 0) + fortran_io::write_F(0.0, 9, 0) + " ";
    for (int k = 3; k <= 12; ++k) h += fortran_io::write_F(k == 3 ? 10.0 : k == 9 ? 0.05 : 0.0, 8, 3) + " ";
    // Ten pairs on one record, a two-column 1 followed by the count in eight columns. Just five
    // points are announced, so the 500 of the seventh pair lies beyond them, in Y[6].
    std::string pairs;
    for (int i = 1; i <= 10; ++i) pairs += " 1" + fortran_io::write_F(i == 7 ? 500.0 : 10.0 * i, 8, 0);
    Job j(3, "    1\n Eighteen-char-text TenCharTxt title\n 0 4711\n" + h + "\n   5 title\n" + pairs +
                 "\n         2\n");
    ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
    EXPECT_EQ(j.p().NPTS, 5);
    EXPECT_FLOAT_EQ(j.p().Y[4], 50.0f);
    EXPECT_FLOAT_EQ(j.p().Y[6], 500.0f);
    EXPECT_FLOAT_EQ(j.p().Ymax, 500.0f);
    // The number comes from the short record after the data, not from the 1 on the first line.
    EXPECT_EQ(j.m.Data_Reader.Bank_Number, 2);
  }
}

// Both patterns name the same file, so after the first read the file stays open, and the second
// read finds the header 20 1 21 with its two points. After the last pattern the file is closed.
TEST(FreeIntensities, TwoPatternsOfOneFileReadOnFromTheOpenFile) {
  Job j(0, "10 1 12\n1 2 3\n20 1 21\n7 8\n", 2);
  ASSERT_TRUE(j.read(1));
  EXPECT_TRUE(j.m.Data_Reader.Data_File_Open);
  ASSERT_TRUE(j.read(2));
  EXPECT_FALSE(j.m.Data_Reader.Data_File_Open);
  EXPECT_FLOAT_EQ(j.p(2).Thmin, 20.0f);
  EXPECT_FLOAT_EQ(j.p(2).Y[1], 8.0f);
  // With a blank extension the first open stores ".dat", the names differ
  // and the second pattern reads the file from its start.
  Job k(0, "10 1 12\n1 2 3\n20 1 21\n7 8\n", 2);
  k.m.Pattern(1).Dat_Ext.clear();
  k.m.Pattern(2).Dat_Ext.clear();
  ASSERT_TRUE(k.read(1));
  EXPECT_FALSE(k.m.Data_Reader.Data_File_Open);
  ASSERT_TRUE(k.read(2));
  // A start of 10 instead of 20 shows that the second pattern got the first block again.
  EXPECT_FLOAT_EQ(k.p(2).Thmin, 10.0f);
}

// The name is changed after the Job has written obs.dat, so no file exists under the new one. The
// error is expected to quote the data name without an extension.
TEST(FreeIntensities, MissingFileAndUnknownFormat) {
  Job j(0, "");
  j.m.Pattern(1).Dat_Name = j.dir + "none";
  EXPECT_FALSE(j.read());
  EXPECT_NE(j.m.Main_Error_Mess.find("CODEFIL=" + j.dir + "none Unit:"), std::string::npos);
  Job k(15, "10 1 12\n1 2 3\n");
  EXPECT_FALSE(k.read());
  EXPECT_EQ(k.m.Main_Error_Mess, " Invalid INSTR parameter ");
  // A refused format must also release unit 4, or the next job would find it in use.
  EXPECT_FALSE(fortran_io::unit_is_open(4));
}

// Of the lines after the heading, the blank one, the one starting with ! and the one of three
// zeros give no point, which leaves three. Step is the mean interval, (10.11 - 10.00) / 2 = 0.055,
// and Const_Step is 0 because the two intervals differ.
TEST(XYSigma, HeadinglessFileAndItsPointRules) {
  Job j(10, six_comments + "10.00 120 11\n10.05 130 11.4\n\n! skipped\n0 0 0\n10.11 -5 2\n");
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  const auto& p = j.p();
  EXPECT_EQ(p.NPTS, 3);
  EXPECT_FLOAT_EQ(p.Thmin, 10.0f);
  EXPECT_FLOAT_EQ(p.Thmax, 10.11f);
  EXPECT_NEAR(p.Step, 0.055f, 1e-6f);
  EXPECT_EQ(p.Const_Step, 0);
  EXPECT_FLOAT_EQ(p.VAR[0], 121.0f);
  EXPECT_FLOAT_EQ(p.Y[2], 1.0e-5f);  // a negative intensity
  // The negative intensity also resets the variance to 1; its sigma of 2 would have given 4.
  EXPECT_FLOAT_EQ(p.VAR[2], 1.0f);
  // The entry after the last point is one last interval further on, 10.11 + 0.06, and not one mean
  // step, which would give 10.165.
  EXPECT_NEAR(p.TXV[3], 10.17f, 1e-5f);

  Job z(10, six_comments + "10.00 120 0\n10.05 130 0\n");
  ASSERT_TRUE(z.read());
  EXPECT_FLOAT_EQ(z.p().VAR[1], 130.0f);  // no sigmas: variance = counts
  EXPECT_FLOAT_EQ(z.p().Var_Scale, 1.0f);
}

// The 101 points from 10 to 20 in steps of 0.1 are interpolated to the INTER step of 0.02, giving
// 10 / 0.02 + 1 = 501 points. Index 250 is the middle, x = 15, where the constant counts of 100
// and sigma of 10 must come through unchanged.
TEST(XYSigma, HeadingWithInterTempAndTimeOfFlightRange) {
  std::string pts;
  for (int i = 0; i <= 100; ++i) pts += std::to_string(10.0 + 0.1 * i) + " 100 10\n";
  Job j(10, "XYDATA\nINTER 1.0 1.0 1 0.02\nTEMP 295.3\nr\nr\nr\nColumns: x y s\n" + pts);
  j.m.Rpa = 0;
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  EXPECT_EQ(j.p().NPTS, 501);
  EXPECT_FLOAT_EQ(j.p().Step, 0.02f);
  EXPECT_NEAR(j.p().Thmax, 20.0f, 1e-4f);
  EXPECT_EQ(j.p().Const_Step, 1);
  EXPECT_FLOAT_EQ(j.p().TSAMP, 295.3f);
  EXPECT_EQ(j.p().Numor, 1);
  EXPECT_NEAR(j.p().Y[250], 100.0f, 1e-3f);
  EXPECT_NEAR(j.p().VAR[250], 100.0f, 1e-3f);

  // The first INTER value, 1000, multiplies x. The range is compared with x before that: 4000 is
  // below 5000 and goes, while after scaling it would be 4.0e6 and would stay.
  Job f(10, "XYDATA\nINTER 1000 -2 0 0\nr\nr\nr\nr\n4000 10 1\n6000 12 1\n8000 14 1\n");
  f.m.Pattern(1).Tof_Range_Min = 5000.0f;
  f.m.Pattern(1).Tof_Range_Max = 0.5f;
  ASSERT_TRUE(f.read()) << f.m.Main_Error_Mess;
  EXPECT_EQ(f.p().NPTS, 2);  // x as read below 5000 dropped, no upper limit
  EXPECT_FLOAT_EQ(f.p().Thmin, 6.0e6f);
  EXPECT_FLOAT_EQ(f.p().Thmax, 8.0e6f);
  EXPECT_FLOAT_EQ(f.p().Y[0], 12.0f);  // fac_y not positive: 1
}

// The cases run through the stages of format 10: a heading cut short without and with XYDATA, a
// full heading followed by no numeric line, and then one point and none, where at least two are
// needed. The messages are expected to end with the full file name.
TEST(XYSigma, FilesThatGiveNoPatternAreRefusedByName) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"c1\nc2\nc3\n", " End of file in the heading of the data file: "},
      {"XYDATA\nr\nr\n", " End of file in the heading of the data file: "},
      {"XYDATA\nr\nr\nr\nr\nr\nonly text\n", " No data lines in the data file: "},
      {"c1\nc2\nc3\nc4\nc5\nc6\n10 5 1\n", " Fewer than two data points in the file: "},
      {"c1\nc2\nc3\nc4\nc5\nc6\n", " Fewer than two data points in the file: "},
  };
  for (const auto& c : cases) {
    Job j(10, c.text);
    EXPECT_FALSE(j.read()) << c.text;
    EXPECT_EQ(j.m.Main_Error_Mess, c.message + j.dir + "obs.dat") << c.text;
  }
  // An unreadable number in a data line gives just a general message in the job's error text; the
  // cause has to be looked for in the screen log.
  Job bad(10, six_comments + "10 5 1\n10.1 x 1\n");
  EXPECT_FALSE(bad.read());
  EXPECT_EQ(bad.m.Main_Error_Mess, " Program interrupted");
  EXPECT_EQ(bad.m.Screen_Log.front(), " Error reading a profile DATA file:");
}

// With a 0 as fourth value on the parameter line the variances come from the monitors: the scale
// is 100000 / 50000 = 2, so 8 counts get a variance of 16.
TEST(HeadingAndMonitors, VariancesFromMonitorsOrSigmas) {
  const std::string head = "h1\nh2\nh3\n! note\n";
  Job j(5, head + "4 10.0 11.0 0 100000 50000\n10 0.1 10.3\n5 6 7 8\n");
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  EXPECT_FLOAT_EQ(j.p().Var_Scale, 2.0f);
  EXPECT_FLOAT_EQ(j.p().VAR[3], 16.0f);
  EXPECT_FLOAT_EQ(j.p().Y[3], 8.0f);
  // With a 1 in fourth place a record of sigmas follows the counts and is squared, so 2 gives 4. A
  // zero count is raised to 1.0e-4, and a sigma of 0 or 0.0005, whose square is near nothing,
  // gives a variance of 1.
  Job s(5, head + "3 10.0 11.0 1 1 1\n10 0.1 10.2\n0 4 9\n0 2 0.0005\n");
  ASSERT_TRUE(s.read()) << s.m.Main_Error_Mess;
  EXPECT_FLOAT_EQ(s.p().Y[0], 1.0e-4f);
  EXPECT_FLOAT_EQ(s.p().VAR[0], 1.0f);
  EXPECT_FLOAT_EQ(s.p().VAR[1], 4.0f);
  EXPECT_FLOAT_EQ(s.p().VAR[2], 1.0f);
  Job five(5, head + "3 10.0 11.0 1 1\n10 0.1 10.2\n1 2 3\n");
  EXPECT_FALSE(five.read());  // five values on the parameter line
}

TEST(IntensitySigmaBlocks, PointCountRules) {
  // Writes n right-aligned fields of eight columns, ten to a line, as both the counts and the
  // sigmas of format 8 are laid out. A line end is added at the close, so a multiple of ten leaves
  // an empty line after the block.
  auto block = [](int n, const char* v) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(8 - std::string(v).size(), ' ') + v + (i % 10 == 9 ? "\n" : "");
    return s + "\n";
  };
  // The end of the range is on the line after start and step, and the reader goes on to find it:
  // (20 - 10) / 0.05 + 1 = 201 points. Sigma 3 gives a variance of 9, and with 4 counts at every
  // point Var_Scale is 9 / 4 = 2.25.
  Job j(8, "title TSAMP 300.5\nsecond\n10.0 0.05\n20.0 rest\n" + block(201, "4.") + block(201, "3"));
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  EXPECT_EQ(j.p().NPTS, 201);
  EXPECT_FLOAT_EQ(j.p().TSAMP, 300.5f);
  EXPECT_FLOAT_EQ(j.p().VAR[200], 9.0f);
  EXPECT_FLOAT_EQ(j.p().Var_Scale, 2.25f);
  // Ranges that give 19 and 20 points mark the limit: fewer than 20 points are refused, exactly 20
  // are accepted.
  Job few(8, "t\ns\n10.0 0.5 19.0\n" + block(19, "4.") + block(19, "2."));
  EXPECT_FALSE(few.read());
  Job twenty(8, "t\ns\n10.0 0.5 19.5\n" + block(20, "4.") + block(20, "2."));
  EXPECT_TRUE(twenty.read());
}

TEST(UxdFile, CountsPerSecondSeparatorsAndRefusal) {
  // Counts per second are multiplied by the step time, 3 * 2 = 6. The step count is left blank, so
  // the three points are counted from the data lines, which end at the empty line. A zero count
  // stays zero here but gets a variance of 1.
  Job cps(9, "_START=10.0\n_STEPSIZE=0.5\n_STEPTIME=2\n_STEPCOUNT=\n_2THETACPS\n10.0;3\n10.5;0\n11.0;4\n\n");
  ASSERT_TRUE(cps.read()) << cps.m.Main_Error_Mess;
  EXPECT_EQ(cps.p().NPTS, 3);
  EXPECT_FLOAT_EQ(cps.p().Y[0], 6.0f);  // times the step time
  EXPECT_FLOAT_EQ(cps.p().Y[1], 0.0f);
  EXPECT_FLOAT_EQ(cps.p().VAR[1], 1.0f);
  EXPECT_FLOAT_EQ(cps.p().Thmax, 11.0f);
  // The lines before the bad one hold 3 + 2 values. The 6 that stands in front of the x is not
  // kept either.
  Job blanks(9, "_START=5\n_STEPSIZE=1\n_COUNTS\n 1 2 3\n 4 5\n 6 x\n 7\n");
  ASSERT_TRUE(blanks.read());
  EXPECT_EQ(blanks.p().NPTS, 5);  // the data end at the unreadable line
  Job none(9, "_START=5\n_STEPSIZE=1\n");
  EXPECT_FALSE(none.read());
  EXPECT_EQ(none.m.Main_Error_Mess, " Error on Socabim UXD Intensity file, check your instr parameter! ");
  // The announced 6000 points exceed MaxPOINT, and the file is refused on that number although
  // just one count follows.
  Job many(9, "_STEPCOUNT=6000\n_COUNTS\n1\n");
  EXPECT_FALSE(many.read());
  EXPECT_EQ(many.m.Main_Error_Mess, " Too many points ");
}

TEST(XrdmlFile, BlocksOfTheFirstMeasurementSummed) {
  const std::string head =
      "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
      "<endPosition>11.0</endPosition>\n";
  // The two blocks inside the measurement are added point by point: 1 + 10 = 11 and 0 + 30 = 30.
  // The first block fixes three points, so the 40 is dropped, and the block after the closing tag
  // is ignored. The step comes from the range, (11 - 10) / (3 - 1) = 0.5.
  Job j(13, "<xrdMeasurement>\n" + head + "<intensities unit=\"counts\">1 2 0</intensities>\n" +
                "<counts unit=\"counts\">10 20 30 40</counts>\n</xrdMeasurement>\n"
                "<intensities unit=\"counts\">100 100 100</intensities>\n",
        1, ".xrdml");
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  EXPECT_EQ(j.p().NPTS, 3);
  EXPECT_FLOAT_EQ(j.p().Step, 0.5f);
  EXPECT_FLOAT_EQ(j.p().Y[0], 11.0f);
  EXPECT_FLOAT_EQ(j.p().Y[2], 30.0f);
  Job one(13, head + "<intensities unit=\"counts\">5</intensities>\n", 1, ".xrdML");
  EXPECT_FALSE(one.read());
  EXPECT_EQ(one.m.Main_Error_Mess, " A single count in the XRDML file: " + one.dir + "obs.xrdML");
  Job split(13, head + "<intensities unit=\"counts\">5 6\n7</intensities>\n", 1, ".XRDML");
  EXPECT_FALSE(split.read());  // a block over several lines is empty
  EXPECT_EQ(split.m.Main_Error_Mess, " A single count in the XRDML file: " + split.dir + "obs.XRDML");
  // A later block may be longer than the first, as above, but not shorter: two counts cannot be
  // added to three points, and the read fails with the reason in the screen log.
  Job shorter(13, head + "<intensities unit=\"counts\">5 6 7</intensities>\n<intensities unit=\"counts\">5 6</intensities>\n",
              1, ".XRDML");
  EXPECT_FALSE(shorter.read());
  ASSERT_FALSE(shorter.m.Screen_Log.empty());
  EXPECT_EQ(shorter.m.Screen_Log.back(), " Error reading a profile XRDML-DATA file: error reading the intensities");
  // Upper and lower case matter in the extension: the spellings used above find the reader, this
  // mixed one does not.
  Job odd(13, head, 1, ".XrDmL");
  EXPECT_FALSE(odd.read());
  EXPECT_EQ(odd.m.Main_Error_Mess, " No PANalytical reader for the extension .XrDmL of the data file ");
}

TEST(PanalyticalFiles, CsvAndJcpLayouts) {
  const std::string csv =
      "Title 1, quartz\nK-Alpha1 wavelength,1.5406\nData angle range,10.00,10.08\nScan step size,0.02\n"
      "No. of points,5\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02 7\n10.04,0\n10.06,x\n10.08,9\n";
  // The header announces five points, yet three are kept: the line with x ends the data and the
  // valid one after it is not read. A blank between angle and intensity works as well as a comma,
  // and the zero count gets a variance of 1.
  Job c(13, csv, 1, ".Csv");
  ASSERT_TRUE(c.read()) << c.m.Main_Error_Mess;
  EXPECT_EQ(c.p().NPTS, 3);  // the unreadable intensity ends the data
  EXPECT_FLOAT_EQ(c.p().TXV[1], 10.02f);
  EXPECT_FLOAT_EQ(c.p().Y[1], 7.0f);
  EXPECT_FLOAT_EQ(c.p().VAR[2], 1.0f);
  EXPECT_EQ(c.p().Const_Step, 0);
  Job cut(13, "Title 1, x\n", 1, ".csv");
  EXPECT_FALSE(cut.read());
  EXPECT_EQ(cut.m.Screen_Log.back(), " Error reading a profile CSV-DATA file: end of file!");
  Job odd(13, csv, 1, ".cSV");
  EXPECT_FALSE(odd.read());  // a case pattern outside the table

  // One data record of the JCP layout: the angle of its first point in nine columns, a blank, then
  // the counts in fields of eleven columns.
  auto rec = [](float x, std::initializer_list<int> ys) {
    std::string r = fortran_io::write_F(x, 9, 3) + " ";
    for (int y : ys) r += fortran_io::write_F(y, 11, 3);
    return r + "\n";
  };
  const std::string jcp = "## TITLE= test\n## FIRSTX=10.0\n## LASTX= 10.2\n## DELTAX=0.02\n## NPOINTS=11\n"
                          "## XYDATA= X++<Y..Y>\n" +
                          rec(10.0f, {1, 2, 3, 4, 5}) + rec(10.1f, {6, 7, 8, 9, 10}) + rec(10.2f, {11, 0, 0, 0, 0}) +
                          "## END=\n";
  Job j(13, jcp, 1, ".jcp");
  ASSERT_TRUE(j.read()) << j.m.Main_Error_Mess;
  // The eleven points fill two records of five and one place of the third. The four zeros that pad
  // the last record must not become points.
  EXPECT_EQ(j.p().NPTS, 11);  // 5m + 1 keeps every point
  EXPECT_FLOAT_EQ(j.p().Thmax, 10.2f);
  EXPECT_NEAR(j.p().TXV[3], 10.06f, 1e-5f);  // from the record's angle and the step
  EXPECT_FLOAT_EQ(j.p().Y[10], 11.0f);
  // No data block: no point, and the header's count of points is not taken
  // for data.
  Job early(13, "## NPOINTS=11\n## END=\n", 1, ".JCP");
  EXPECT_FALSE(early.read());
  EXPECT_EQ(early.m.Main_Error_Mess, " No point was read from the data file " + early.dir + "obs.JCP");
}

// A bad field of a UDF record: the fields before it are kept, the rest of the
// record is not read, and the next record fills the next eight points.
TEST(PanalyticalFiles, UdfRecordWithABadField) {
  // Each field takes eight columns plus a separating blank, so a bad entry does not shift the ones
  // after it.
  auto f8 = [](std::initializer_list<const char*> v) {
    std::string r;
    for (const std::string t : v) r += std::string(8 - t.size(), ' ') + t + " ";
    return r + "\n";
  };
  // The range gives (10.18 - 10.00) / 0.02 + 1 = 10 points, eight on the first record and two on
  // the second. The third field is bad, so index 3 stays at zero although 400 stands in its place,
  // and 900 still goes to index 8.
  const std::string udf = "SampleIdent,quartz ,/\nDataAngleRange,10.00,10.18,/\nScanStepSize,0.02,/\nRawScan\n" +
                          f8({"100", "200", "x", "400", "500", "600", "700", "800"}) + f8({"900", "1000"});
  Job u(13, udf, 1, ".udf");
  ASSERT_TRUE(u.read()) << u.m.Main_Error_Mess;
  ASSERT_EQ(u.p().NPTS, 10);
  EXPECT_FLOAT_EQ(u.p().Y[0], 100.0f);
  EXPECT_FLOAT_EQ(u.p().Y[1], 200.0f);
  EXPECT_FLOAT_EQ(u.p().Y[3], 0.0f);
  EXPECT_FLOAT_EQ(u.p().Y[8], 900.0f);
  EXPECT_FLOAT_EQ(u.p().Y[9], 1000.0f);
}

// GSAS records: ten pairs (I2, F6.0) or fields of 8 columns per record.
std::string std_pairs(int n, int iww, int y) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // The first count is zero in every bank made here, to reach the rule for zero counts; the
    // others are all y.
    s += fortran_io::write_I(iww, 2) + fortran_io::write_F(i == 0 ? 0 : y, 6, 0);
    if (i % 10 == 9 || i == n - 1) s += "\n";
  }
  return s;
}

TEST(GsasFile, BanksOfEveryDataType) {
  // Twenty channels in two records, start 1000 and step 2 in hundredths of a degree, so 10.0 and
  // 0.02. No data type stands at the end of the line, and the pairs are read as in the bank marked
  // STD.
  const std::string bank = "BANK 1 20 2 CONST 1000 2 0 0";
  Job cw(12, "title\n" + bank + "\n" + std_pairs(20, 3, 300) + "BANK 2 20 2 CONST 2000 4 0 0 STD\n" + std_pairs(20, 0, 50),
         2);
  cw.m.Pattern(1).Job = 0;
  cw.m.Pattern(2).Job = 0;
  ASSERT_TRUE(cw.read(1)) << cw.m.Main_Error_Mess;
  EXPECT_FLOAT_EQ(cw.p().Thmin, 10.0f);
  EXPECT_FLOAT_EQ(cw.p().Step, 0.02f);
  EXPECT_FLOAT_EQ(cw.p().Y[0], 1.0f);  // zero counts
  // The zero count is raised to 1 and then divided by its 3 counters.
  EXPECT_FLOAT_EQ(cw.p().VAR[0], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(cw.p().VAR[5], 100.0f);  // 300 over 3 counters
  ASSERT_TRUE(cw.read(2)) << cw.m.Main_Error_Mess;  // the next bank, from the open file
  EXPECT_FLOAT_EQ(cw.p(2).Thmin, 20.0f);
  EXPECT_EQ(cw.p(2).IWW[3], 1);  // counter number 0 read as one

  // ESD data: pairs of count and sigma in fields of eight columns, with the variance as the square
  // of sigma, 3 * 3 = 9.
  std::string esd = "BANK 1 5 1 CONST 100 5 0 0 ESD\n";
  for (int i = 0; i < 5; ++i) esd += fortran_io::write_F(100.0 * (i + 1), 8, 0) + fortran_io::write_F(3.0, 8, 0);
  Job e(12, esd + "\n");
  e.m.Pattern(1).Job = -1;
  ASSERT_TRUE(e.read()) << e.m.Main_Error_Mess;
  EXPECT_FLOAT_EQ(e.p().Thmin, 100.0f);  // time of flight: no centidegrees
  EXPECT_FLOAT_EQ(e.p().VAR[4], 9.0f);

  // ALT data: time, intensity and sigma in 8, 7 and 5 columns, four sets to a record. Times are in
  // units of 1/32, so 32000 becomes 1000 and the spacing of 640 becomes 20.
  std::string ralf = "BANK 1 8 2 RALF 32000 64 0 0 ALT\n";
  for (int i = 0; i < 8; ++i) {
    ralf += fortran_io::write_F(32000.0 + 640.0 * i, 8, 0) + fortran_io::write_F(2.0, 7, 4) + fortran_io::write_F(1.0, 5, 2);
    if (i % 4 == 3) ralf += "\n";
  }
  Job r(12, ralf);
  r.m.Pattern(1).Job = -1;
  ASSERT_TRUE(r.read()) << r.m.Main_Error_Mess;
  EXPECT_EQ(r.p().NPTS, 7);  // the last time of flight has no interval
  EXPECT_FLOAT_EQ(r.p().TXV[0], 1000.0f);
  EXPECT_FLOAT_EQ(r.p().Y[0], 100.0f);  // 1000 * 2 / 20
  // Sigma is scaled in the same way as the intensity, 1000 * 1 / 20 = 50, and then squared.
  EXPECT_FLOAT_EQ(r.p().VAR[0], 2500.0f);
  // Variance over intensity is 2500 / 100 = 25 at the first point and stays 25 along the bank when
  // summed over seven points; the sum is divided by the eight channels of the bank line, not by
  // NPTS.
  EXPECT_FLOAT_EQ(r.p().Var_Scale, 7.0f * 25.0f / 8.0f);
  Job cut(12, ralf);
  cut.m.Pattern(1).Job = -1;
  // The points lie at 1000, 1020, ... 1120, so the lower limit of 1030 removes the first two, and
  // the upper limit removes those after 1080.
  cut.m.Pattern(1).Tof_Range_Min = 1030.0f;
  cut.m.Pattern(1).Tof_Range_Max = 1080.0f;
  ASSERT_TRUE(cut.read());
  EXPECT_EQ(cut.p().NPTS, 3);  // 1040, 1060, 1080: the limit is kept
  EXPECT_FLOAT_EQ(cut.p().Thmax, 1080.0f);
}

// The cases cover a BANK line that comes too late, on the eighth line, bank lines that are too
// short or without channels, data types combined with a binning they do not allow, and two equal
// times, whose interval of zero could not be divided by.
TEST(GsasFile, RefusedBanks) {
  struct Case {
    std::string text;
    std::string message;  // the file name follows when it ends in ": "
  } cases[] = {
      {"1\n2\n3\n4\n5\n6\n7\nBANK 1 2 1 CONST 1 1 0 0\n", " => Error in the input GSAS-file: BANK not found!"},
      {"BANK 1 20\n", " A BANK line of fewer than three items in the GSAS file: "},
      {"BANK 1 0 0 CONST 1 1 0 0\n", " A bank of no point (NCHAN 0) in the GSAS file: "},
      {"BANK 1 2 1 RALF 1 1 0 0 STD\n", " => Only BINTYP=CONST is allowed for standard data"},
      {"BANK 1 2 1 RALF 1 1 0 0 ESD\n", " => Only BINTYP=CONST is allowed for ESD data"},
      {"BANK 1 2 1 LOG 1 1 0 0 ALT\n", " => Only BINTYP=RALF or CONST is allowed for ALT data"},
      {"BANK 1 2 1 RALF 1 1 0 0 ALT\n   32000 2.0000 1.00   32000 2.0000 1.00\n",
       " Equal times of flight in the RALF bank of the GSAS file: "},
  };
  for (const auto& c : cases) {
    Job j(12, c.text);
    EXPECT_FALSE(j.read()) << c.text;
    // The ending of the expected text decides whether the path is appended, so a new case with a
    // file name must end in a colon and a blank.
    const bool named = c.message.size() > 2 && c.message.substr(c.message.size() - 2) == ": ";
    EXPECT_EQ(j.m.Main_Error_Mess, named ? c.message + j.dir + "obs.dat" : c.message) << c.text;
  }
}

}  // namespace
