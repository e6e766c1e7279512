// Read_Pattern's dispatch, the writers read back, and the pattern operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "lib/io/pattern_files/pattern_files.h"

namespace PF = TELK_Pattern_Files;
namespace fs = std::filesystem;
using PF::Diffraction_Pattern;

namespace {

std::string data(const std::string& name) { return std::string(TELK_TEST_DATA_DIR) + "/" + name; }

std::string scratch(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / ("telk_pattern_tests_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return (d / name).string();
}

std::string write_text(const std::string& name, const std::string& text) {
  const std::string p = scratch(name);
  std::ofstream(p) << text;
  return p;
}

std::string slurp(const std::string& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Diffraction_Pattern grid(int n, float x0, float step, float (*f)(float)) {
  Diffraction_Pattern p;
  PF::Allocate_Diffraction_Pattern(p, n);
  p.x_min = x0;
  p.step = step;
  p.constant_step = true;
  for (int i = 0; i < n; ++i) {
    p.x[i] = x0 + step * static_cast<float>(i);
    p.y[i] = f(p.x[i]);
    p.sigma[i] = std::fabs(p.y[i]);
  }
  p.x_max = p.x[n - 1];
  p.y_max = *std::max_element(p.y.begin(), p.y.end());
  return p;
}

}  // namespace

TEST(ReadPattern, NamesTextsAndDispatch) {
  Diffraction_Pattern p;
  PF::Read_Pattern(data("PSI_DMC.dat"), p, std::string("hrpt"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.file_name, "PSI_DMC.dat");
  EXPECT_EQ(p.file_path, std::string(TELK_TEST_DATA_DIR) + "/");
  EXPECT_EQ(p.instrument, "  8  - hrpt");
  EXPECT_EQ(p.diffraction_kind, "neutrons_cw");
  EXPECT_TRUE(p.sigma_is_variance);

  PF::Read_Pattern(data("nacl01.dat"), p, std::string("XYSIGMA"), nullptr, true);
  EXPECT_EQ(p.instrument, " 10  - XYSIGMA");
  EXPECT_EQ(p.scat_var, "2theta");
  EXPECT_FALSE(p.sigma_is_variance);
  EXPECT_FLOAT_EQ(p.sigma[0], std::sqrt(31.0f));

  // A free-format file without legends in TOF.
  std::string body;
  for (int i = 0; i < 11; ++i) body += "7 ";
  Diffraction_Pattern t;
  PF::Read_Pattern(write_text("tof.dat", "1000 200 3000\n" + body + "\n"), t);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(t.legend_x, "TOF(micro-seconds)");
  EXPECT_EQ(t.instrument, "  0  - Free format");

  PF::Read_Pattern(write_text("scan.raw", "x\n"), p, std::string("PANALYTICAL"));
  EXPECT_TRUE(PF::ERR_Patt);  // an unknown extension is not a success
  PF::Read_Pattern(scratch("missing.dat"), p);
  EXPECT_EQ(PF::ERR_Patt_Mess, " The file " + scratch("missing.dat") + " doesn't exist");
}

TEST(ReadPattern, BackslashPathsAndLayoutWords) {
  Diffraction_Pattern p;
  const std::string dir = scratch("");
  std::string body;
  for (int i = 0; i < 11; ++i) body += "7 ";
  write_text("bs.dat", "10 1 20\n" + body + "\n");
  PF::Read_Pattern(dir + "bs.dat", p, std::string("NLSX"));  // not a format word: free format
  EXPECT_EQ(p.file_path, dir);
  EXPECT_EQ(PF::Layout_Word("fl2"), "FL2");
  PF::Read_Pattern(data("D1A5.dat"), p, std::string("fl2"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 1680);
  EXPECT_EQ(p.instrument, "  5  - fl2");
}

// An XRDML file of two measurements: the scans of the first are added.
TEST(ReadPattern, XrdmlScansOfTheFirstMeasurement) {
  auto scan = [](const std::string& counts) {
    return "<scan><dataPoints><positions axis=\"2Theta\" unit=\"deg\"><startPosition>10</startPosition>"
           "<endPosition>10.08</endPosition></positions><intensities unit=\"counts\">" +
           counts + "</intensities></dataPoints></scan>";
  };
  const std::string f = write_text(
      "two.xrdml",
      "<?xml version=\"1.0\"?><xrdMeasurements><xrdMeasurement><usedWavelength>"
      "<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1><kAlpha2 unit=\"Angstrom\">1.544</kAlpha2>"
      "<kBeta unit=\"Angstrom\">1.39</kBeta><ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1></usedWavelength>" +
          scan("1 2 3 4 5") + scan("10 20 30 40 50") + "</xrdMeasurement><xrdMeasurement>" +
          scan("100 200 300 400 500") + "</xrdMeasurement></xrdMeasurements>\n");
  Diffraction_Pattern p;
  PF::Read_Pattern(f, p, std::string("PANALYTICAL"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(p.npts, 5);
  EXPECT_FLOAT_EQ(p.y[0], 11.0f);
  EXPECT_FLOAT_EQ(p.y[4], 55.0f);
  EXPECT_FLOAT_EQ(p.sigma[4], 55.0f);
  EXPECT_FLOAT_EQ(p.x[4], 10.08f);
}

// The time-of-flight bank is the number after GSASTOF (bank 1 without one).
TEST(ReadPattern, GsasTofBankFromTheWord) {
  const std::string f = write_text("tof.gsa",
                                   "two banks\n"
                                   "BANK 1 3 1 CONST 1000.0 5.0 0 0 STD\n"
                                   "     100     200     300\n"
                                   "BANK 12 2 1 CONST 2000.0 5.0 0 0 STD\n"
                                   "     400     500\n");
  struct Case {
    const char* word;
    int npts;
    float x_min;
  } cases[] = {{"GSASTOF", 3, 1000.0f}, {"gsastof1", 3, 1000.0f}, {"GSASTOF12", 2, 2000.0f}};
  for (const Case& c : cases) {
    Diffraction_Pattern p;
    PF::Read_Pattern(f, p, std::string(c.word));
    ASSERT_FALSE(PF::ERR_Patt) << c.word << ": " << PF::ERR_Patt_Mess;
    EXPECT_EQ(p.npts, c.npts) << c.word;
    EXPECT_FLOAT_EQ(p.x_min, c.x_min) << c.word;
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_EQ(p.instrument, std::string(" 12  - ") + c.word);
  }
  Diffraction_Pattern p;
  PF::Read_Pattern(f, p, std::string("GSASTOF3"));
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, BANK number:  3 not found!");
}

TEST(Writers, RoundTripThroughTheReaders) {
  Diffraction_Pattern p = grid(25, 10.0f, 0.5f, [](float x) { return 100.0f + 10.0f * x; });
  p.title = "round trip";
  p.y[3] = 123.5f;
  p.sigma[3] = 4.0f;
  const std::string f1 = scratch("w.dat"), f2 = scratch("w.fl2"), f3 = scratch("w.xys");
  PF::Write_Pattern_Free(f1, p);
  PF::Write_Pattern_FL2(f2, p, nullptr, std::nullopt, std::nullopt, true);
  PF::Write_Pattern_XYSigma(f3, p);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  const auto lines = slurp(f1);
  EXPECT_NE(lines.find("     124"), std::string::npos);  // halves away from zero
  Diffraction_Pattern a, b, c;
  PF::Read_Pattern(f1, a);
  PF::Read_Pattern(f2, b, std::string("FL2"));
  PF::Read_Pattern(f3, c, std::string("XYSIGMA"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  for (const auto* q : {&a, &b, &c}) {
    ASSERT_EQ(q->npts, 25);
    EXPECT_FLOAT_EQ(q->x[24], 22.0f);
    EXPECT_NEAR(q->y[10], 250.0f, 1e-3f);
  }
  EXPECT_EQ(a.title, "round trip");
  EXPECT_NEAR(b.sigma[3], 4.0f, 1e-3f);
  EXPECT_NEAR(c.sigma[3], 4.0f, 1e-3f);
  EXPECT_TRUE(c.constant_step);

  // Excluded points: interpolated into the file, the pattern unchanged;
  // the XYSigma writer leaves them out and lists them.
  std::vector<bool> ex(25, false);
  ex[5] = true;
  const float y5 = p.y[5];
  PF::Write_Pattern_FL2(f2, p, &ex, 11.0f, 20.0f);
  EXPECT_FLOAT_EQ(p.y[5], y5);
  PF::Read_Pattern(f2, b, std::string("FL2"));
  EXPECT_EQ(b.npts, 19);
  EXPECT_FLOAT_EQ(b.x_min, 11.0f);
  EXPECT_NEAR(b.y[3], 0.5f * (p.y[4] + p.y[6]), 1e-2f);
  PF::Write_Pattern_XYSigma(f3, p, &ex);
  EXPECT_NE(slurp(f3).find("! Excluded points (absent in the file):     6"), std::string::npos);
  PF::Read_Pattern(f3, c, std::string("XYSIGMA"));
  EXPECT_EQ(c.npts, 24);
}

TEST(PeakWidth, TriangleAndEdges) {
  Diffraction_Pattern p = grid(41, 0.0f, 0.1f, [](float x) { return std::max(0.0f, 100.0f - 150.0f * std::fabs(x - 2.0f)); });
  EXPECT_NEAR(PF::Calculate_Peak_FWHM(p, 2.0f, 100.0f, 0.0f), 2.0f / 3.0f, 1e-4f);
  // A peak at the first point: the crossings stay inside the pattern.
  Diffraction_Pattern q = grid(10, 0.0f, 1.0f, [](float) { return 50.0f; });
  const float w = PF::Calculate_Peak_FWHM(q, 0.0f, 100.0f, 0.0f, 3.0f);
  EXPECT_TRUE(std::isfinite(w));
  EXPECT_FALSE(PF::ERR_Patt);
}

TEST(AddPatterns, AverageInsideOwnRangesWithScaledVariances) {
  Diffraction_Pattern a = grid(11, 0.0f, 1.0f, [](float x) { return 10.0f + x; });
  Diffraction_Pattern b = grid(6, 5.0f, 1.0f, [](float x) { return 2.0f * (10.0f + x); });
  std::vector<Diffraction_Pattern> v{a, b};
  bool active[2] = {true, true};
  Diffraction_Pattern n;
  PF::Add_Diffraction_Patterns(v, 2, active, n, 20.0f);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(n.npts, 11);
  EXPECT_EQ(n.contributions[2], 1);  // b does not reach below 5
  EXPECT_EQ(n.contributions[7], 2);
  EXPECT_NEAR(n.y[2], 20.0f / 20.0f * 12.0f, 1e-4f);
  // Both scaled to m = 20: a by 20/20, b by 20/40, its variance by (20/40)^2;
  // the variances are those of the bisection point, below x = 7 (at x = 6).
  EXPECT_NEAR(n.y[7], 0.5f * (17.0f + 0.5f * 34.0f), 1e-3f);
  EXPECT_NEAR(n.sigma[7], (16.0f + 0.25f * 32.0f) / 4.0f, 1e-3f);
  // Each variance is that of the pattern's bisection point for x, at or below
  // it: at x = 5 the point of c at 4.4 (variance 100, not 400 at 5.4).
  Diffraction_Pattern c = grid(10, 0.4f, 1.0f, [](float x) { return 10.0f + x; });
  for (int i = 0; i < c.npts; ++i) c.sigma[static_cast<std::size_t>(i)] = i == 4 ? 100.0f : 400.0f;
  Diffraction_Pattern a1 = grid(11, 0.0f, 1.0f, [](float x) { return 10.0f + x; });
  for (auto& sg : a1.sigma) sg = 400.0f;
  c.y_max = a1.y_max;
  std::vector<Diffraction_Pattern> w{a1, c};
  PF::Add_Diffraction_Patterns(w, 2, active, n);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(n.contributions[5], 2);
  EXPECT_NEAR(n.sigma[5], (400.0f + 100.0f) / 4.0f, 1e-3f);
  // One pattern left out: nothing is summed, and that is no error.
  bool one[2] = {false, true};
  PF::Add_Diffraction_Patterns(v, 2, one, n);
  EXPECT_EQ(n.npts, 0);
  EXPECT_TRUE(n.x.empty());
  EXPECT_FALSE(PF::ERR_Patt);
  v[1].y_max = 0.0f;
  PF::Add_Diffraction_Patterns(v, 2, active, n);
  EXPECT_TRUE(PF::ERR_Patt);
}

TEST(Background, PassesRefusalsAndFromPoints) {
  Diffraction_Pattern p = grid(20, 0.0f, 1.0f, [](float x) { return x == 9.0f ? 500.0f : 10.0f + x; });
  PF::Calc_Background_Points(p, 1, 0);
  EXPECT_TRUE(PF::ERR_Patt);
  PF::Calc_Background_Points(p, 2, 2, 0.5f);
  EXPECT_EQ(PF::ERR_Patt_Mess, "Error in total numbers of points into the defined range");
  PF::Calc_Background_Points(p, 1, 2);
  ASSERT_FALSE(PF::ERR_Patt);
  EXPECT_LT(p.background[9], 60.0f);  // the peak is clipped and smoothed away

  // Points (10,100) and (20,200) on 5..30: the last point gets the last value.
  Diffraction_Pattern q = grid(26, 5.0f, 1.0f, [](float) { return 0.0f; });
  const float bx[2] = {10.0f, 20.0f}, by[2] = {100.0f, 200.0f};
  PF::Set_Background_Inter(q, by, bx, 2);
  EXPECT_FLOAT_EQ(q.background[0], 100.0f);
  EXPECT_FLOAT_EQ(q.background[10], 150.0f);
  EXPECT_FLOAT_EQ(q.background[25], 200.0f);
  const float b[2] = {10.0f, 2.0f};
  PF::Set_Background_Poly(q, 50.0f, b, 2);
  EXPECT_FLOAT_EQ(q.background[20], 10.0f + 2.0f * (25.0f / 50.0f - 1.0f));

  const std::string f = write_text("bg.txt", "! points\n10 100\n20, 200\n");
  PF::Read_Background_File(f, "interpolate", q);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(q.background[25], 200.0f);
  PF::Read_Background_File(f, "pol", q);
  EXPECT_FLOAT_EQ(q.background[0], 10.0f + 20.0f * (5.0f / 50.0f - 1.0f));
  PF::Read_Background_File(f, "xyz", q);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Not a valid mode");
  // A comment after the numbers of a point, or an indented comment line,
  // costs no point: the last one still holds the end of the pattern.
  const std::string g = write_text("bg2.txt", "10 100 ! first point\n   # indented\n20 200\n");
  PF::Read_Background_File(g, "INT", q);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_FLOAT_EQ(q.background[10], 150.0f);
  EXPECT_FLOAT_EQ(q.background[25], 200.0f);
}

// Reads the file with little more address space than the process holds now
// and ends the process: 0 when the reader set its error, the message on stderr.
[[noreturn]] void read_background_short_of_memory(const std::string& f, Diffraction_Pattern& q) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t most = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
  rlimit lim{};
  lim.rlim_cur = lim.rlim_max = most;
  ::setrlimit(RLIMIT_AS, &lim);
  PF::Read_Background_File(f, "INT", q);
  std::fprintf(stderr, "[%s]\n", PF::ERR_Patt_Mess.c_str());
  std::_Exit(PF::ERR_Patt ? 0 : 1);
}

// Without memory for the points the reader says so in its own words.
TEST(BackgroundFile, NoMemoryForThePoints) {
  std::string lines;
  for (int i = 0; i < 400000; ++i) lines += "10.0 100.0\n";  // 4.4 MB
  const std::string f = write_text("bg_big.txt", lines);
  Diffraction_Pattern q = grid(51, 0.0f, 1.0f, [](float) { return 1.0f; });
  EXPECT_EXIT(read_background_short_of_memory(f, q), ::testing::ExitedWithCode(0),
              "\\[ Allocation error reading background points\\]");
}

TEST(NoisyPoints, SpikeReplacedAndReported) {
  Diffraction_Pattern p = grid(9, 0.0f, 1.0f, [](float x) { return x == 4.0f ? 100.0f : 1.0f; });
  p.title = "spiky";
  const fs::path old = fs::current_path();
  fs::current_path(scratch(""));
  int n = 0;
  PF::Purge_Noisy_Points(p, n, true);
  const std::string rep = slurp("NoisyPoints.inf");
  fs::current_path(old);
  EXPECT_EQ(n, 1);
  EXPECT_FLOAT_EQ(p.y[4], 1.0f);
  EXPECT_NE(rep.find(" => Analysis of Noisy points of Pattern spiky"), std::string::npos);
  EXPECT_NE(rep.find("   Counts-left:      1     1 Counts:    100 (     1) Counts-right:      1     1"),
            std::string::npos);
  EXPECT_NE(rep.find(" => Only one noisy point was found for this Pattern!"), std::string::npos);
  Diffraction_Pattern r = grid(9, 0.0f, 1.0f, [](float x) { return 1.0f + x * x; });
  PF::Purge_Noisy_Points(r, n);
  EXPECT_EQ(n, 0);
}

TEST(ReadPattern, XrdmlCountsFormEqualsIntensitiesForm) {
  Diffraction_Pattern a, b;
  PF::Read_Pattern(data("empyrean.xrdml"), a, std::string("PANALYTICAL"));
  PF::Read_Pattern(data("empyrean_counts.xrdml"), b, std::string("Panalytical"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(a.npts, 196);
  ASSERT_EQ(b.npts, 196);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.x, b.x);
  EXPECT_FLOAT_EQ(b.wavelengths[0], 1.5405980f);
  EXPECT_FLOAT_EQ(b.sigma[10], 2.0f * a.y[10]);  // attenuated by 2: variance counts x 4
}

TEST(MultiplePatterns, NamesTextsAndModes) {
  std::vector<Diffraction_Pattern> pats(3);
  const std::string f = write_text("banks.dat", "t\nBANK 1\n1 1 1\n2 2 2\n");
  int n = 3;
  PF::Read_Multiple_Patterns(f, pats, n, std::string("isis"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pats[2].file_name, "banks.dat");
  EXPECT_EQ(pats[2].instrument, " 14  - isis");
  EXPECT_EQ(pats[0].npts, 2);
  PF::Read_Multiple_Patterns(f, pats, n, std::string("PRF"));
  EXPECT_EQ(PF::ERR_Patt_Mess, "Invalid Mode");
}

TEST(Writers, Fl2WarnsOnHugeCountsAndStillWrites) {
  Diffraction_Pattern p = grid(12, 1.0f, 1.0f, [](float x) { return x * 1.0e9f; });
  const std::string f = scratch("huge.fl2");
  PF::Write_Pattern_FL2(f, p);
  EXPECT_TRUE(PF::ERR_Patt);
  EXPECT_EQ(PF::ERR_Patt_Mess, " Too high counts ... format error in the file: " + f + " at writing!");
  EXPECT_NE(slurp(f).find("!  Warning! Maximum number of counts above the allowed format"), std::string::npos);
}

// The diffractometer a UDF file names after "DiffrType," and two blanks (a
// name right after the comma is no such line), and an XRDML file's system.
TEST(ReadPattern, DiffractometerOfUdfAndXrdml) {
  std::ifstream in(data("scan.udf"));
  std::string first, rest;
  std::getline(in, first);
  std::getline(in, rest, '\0');
  const std::pair<std::string, std::string> udf[] = {{"DiffrType,  PW1710 BASED,/\n", "PW1710"},
                                                     {"DiffrType,PW1710,/\n", ""}};
  for (const auto& [line, want] : udf) {
    Diffraction_Pattern p;
    PF::Read_Pattern(write_text("d.udf", first + "\n" + line + rest), p, std::string("PANALYTICAL"));
    ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
    EXPECT_EQ(p.diffractometer, want) << line;
  }
  Diffraction_Pattern x;
  PF::Read_Pattern(data("empyrean.xrdml"), x, std::string("PANALYTICAL"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(x.diffractometer, "EMPYREAN");
}

// A scan that stops short of its _STEPCOUNT is the counts it holds.
TEST(ReadPattern, UxdScanShorterThanItsStepCount) {
  Diffraction_Pattern p;
  PF::Read_Pattern(write_text("short.uxd", "_TEMPERATURE = 300\n_START = 10\n_STEPSIZE = 0.02\n_STEPTIME = 2\n_STEPCOUNT = 10\n_COUNTS\n"
                                           "1 2 3 4 5\n"),
                   p, std::string("SOCABIM"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(p.npts, 5);
  EXPECT_FLOAT_EQ(p.x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.x_max, 10.08f);
  EXPECT_FLOAT_EQ(p.x[4], 10.08f);
  EXPECT_FLOAT_EQ(p.y_min, 1.0f);
  EXPECT_FLOAT_EQ(p.y_max, 5.0f);
  EXPECT_FLOAT_EQ(p.sigma[4], 5.0f);
  EXPECT_EQ(p.t_sample, 0.0f);  // no keyword of a single scan
}

// Numbers missing at the end of an XYSigma data line are 0: x alone is a
// point of no counts with unit variance.
TEST(ReadPattern, XySigmaLineWithoutItsLastNumbers) {
  Diffraction_Pattern p;
  PF::Read_Pattern(write_text("x_only.dat", "Title line\n10.0 100 5\n10.1 110 5\n10.2\n10.3 130 5\n"), p,
                   std::string("XYSIGMA"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(p.npts, 4);
  EXPECT_EQ(p.title, "Title line");
  EXPECT_FLOAT_EQ(p.x[2], 10.2f);
  EXPECT_FLOAT_EQ(p.y[2], 0.0f);
  EXPECT_FLOAT_EQ(p.sigma[2], 1.0f);
  EXPECT_FLOAT_EQ(p.sigma[3], 25.0f);
  EXPECT_FLOAT_EQ(p.x_max, 10.3f);
}

// The range line sizes the pattern: an HRPT file that ends early keeps zeros
// up to its count; a free-format file may give its counts by repeat counts.
TEST(ReadPattern, RangeCountsWhateverTheFileLength) {
  std::string hrpt = "HRPT short\nline two\n10 0.1 109.9\n";
  for (int line = 0; line < 2; ++line) {
    for (int k = 0; k < 10; ++k) hrpt += "     9.0";
    hrpt += "\n";
  }
  hrpt += "     9.0     9.0     9.0\n";  // a short last line: its blank fields are 0
  Diffraction_Pattern p;
  PF::Read_Pattern(write_text("short.hrpt", hrpt), p, std::string("HRPT"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(p.npts, 1000);
  EXPECT_FLOAT_EQ(p.y[22], 9.0f);
  EXPECT_FLOAT_EQ(p.y[23], 0.0f);
  EXPECT_FLOAT_EQ(p.y[999], 0.0f);
  EXPECT_FLOAT_EQ(p.sigma[22], 9.0f);  // no sigma block: the variance is the count
  EXPECT_FLOAT_EQ(p.x[999], 109.9f);
  EXPECT_FLOAT_EQ(p.y_max, 9.0f);

  Diffraction_Pattern f;
  PF::Read_Pattern(write_text("repeat.dat", "10.0 0.05 100.0 sample\n1800*5 7\n"), f, std::string("DEFAULT"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(f.npts, 1801);
  EXPECT_EQ(f.title, "sample");
  EXPECT_FLOAT_EQ(f.y[1799], 5.0f);
  EXPECT_FLOAT_EQ(f.y[1800], 7.0f);
  // One count short: refused, the record keeps the range's count.
  PF::Read_Pattern(write_text("repeat_short.dat", "10.0 0.05 100.0 sample\n1799*5 7\n"), f, std::string("DEFAULT"));
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in Intensity file, Number of intensities values is wrong!!");
  EXPECT_EQ(f.npts, 1801);
}

// An NLS file may end after npts/10 - 1 blocks: the points after them have
// no counts and variance 1.
TEST(ReadPattern, NlsFileEndingAfterTheBlocksItMustHold) {
  std::string nls = "! synchrotron run\n10 0.1 12.4\n";
  for (int k = 0; k < 10; ++k) nls += "   100.0";
  nls += "\n";
  for (int k = 0; k < 10; ++k) nls += "     3.0";
  nls += "\n";
  Diffraction_Pattern p;
  PF::Read_Pattern(write_text("one_block.nls", nls), p, std::string("NLS"));
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  ASSERT_EQ(p.npts, 25);
  EXPECT_FLOAT_EQ(p.y[9], 100.0f);
  EXPECT_FLOAT_EQ(p.sigma[9], 9.0f);
  EXPECT_FLOAT_EQ(p.y[10], 0.0f);
  EXPECT_FLOAT_EQ(p.sigma[24], 1.0f);
  // A file that ends before the blocks it must hold is refused.
  PF::Read_Pattern(write_text("no_block.nls", "! synchrotron run\n10 0.1 12.4\n"), p, std::string("NLS"));
  EXPECT_EQ(PF::ERR_Patt_Mess, " Error in (NLS) Intensity file, check your instr parameter!1");
}
