// cardomex's single-pattern exports through keyword command files: the XY
// file and the instrument-format-0 file read back and checked against the
// data, their names (the extension is the file name's), the bitmap's name
// next to a folder with a dot, and a write that fails leaving the earlier
// file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/readers/buffer_files.h"
#include "plot-classic/readers/control_file.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/series/series.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  return true;
}();

// A scratch folder that is the current directory while it lives.
struct Here {
  fs::path dir, before = fs::current_path();
  Here() {
    dir = fs::temp_directory_path() / ("cardomex_exports_" + std::to_string(::getpid()) + "_" + std::to_string(rand()));
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~Here() {
    fs::current_path(before);
    fs::remove_all(dir);
  }
  std::string write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  }
};

Cardomex quiet_run() {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  return c;
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

const std::string cpi = std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/sample.cpi";

}  // namespace

TEST(CardomexExports, NumberFormatsAndNames) {
  const std::pair<float, const char*> formats[] = {{0.5f, "F18.8"}, {1, "F18.8"}, {9.99f, "F18.8"}, {10, "F17.7"},
                                                   {5000, "F15.5"}, {2e7f, "F11.1"}, {1e8f, "F10.0"},
                                                   {2e8f, "F18.8"}, {0, "F18.8"},    {-3, "F18.8"}};
  for (const auto& [v, want] : formats) EXPECT_EQ(get_yformat(v), want) << v;
  const std::array<const char*, 3> names[] = {{"/d/run12.dat", "run12", "dat"},
                                              {"/d/data.set/run12", "", "run12"},
                                              {"a.b.xy", "a.b", "xy"}};
  for (const auto& [path, stem, ext] : names) {
    std::string s, e;
    stem_and_extension(path, s, e);
    EXPECT_EQ(s, stem) << path;
    EXPECT_EQ(e, ext) << path;
  }
}

TEST(CardomexExports, XyAndInstrm0FilesFromACommandFile) {
  Here h;
  const std::string cmd = h.write("run.cmd", "FILE " + cpi + " 12\nSAVE_AS_XY\nSAVE_AS_XY 20.0 30.0\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  const Pattern p = c.pat[0];
  ASSERT_EQ(p.nombre_de_points, 3501);
  // The second SAVE_AS_XY replaced the first: the points from 20 to 30, both ends included.
  auto xy = lines_of(h.dir / "sample_cpi.XY");
  ASSERT_GE(xy.size(), 8u);
  EXPECT_EQ(xy[0], "! Initial file:   " + cpi);
  EXPECT_EQ(xy[1], "! Initial format:  12");
  EXPECT_EQ(xy[2], "! WAVE (A):      1.54056     1.54439     0.50000");
  EXPECT_EQ(xy[3], "! REM : data have been multiplied by     1.0000");
  EXPECT_EQ(xy[4].size(), 11u + 256u);
  EXPECT_EQ(xy[6], "!     X         Y");
  EXPECT_EQ(xy[7], "!" + std::string(80, '-'));
  std::vector<std::pair<float, float>> rows;
  for (std::size_t i = 8; i < xy.size(); ++i) {
    std::istringstream in(xy[i]);
    float x = 0, y = 0;
    ASSERT_TRUE(in >> x >> y) << xy[i];
    rows.emplace_back(x, y);
  }
  ASSERT_EQ(rows.size(), 501u);
  EXPECT_FLOAT_EQ(rows.front().first, 20.0f);
  EXPECT_FLOAT_EQ(rows.back().first, 30.0f);
  for (const auto& [x, y] : rows) {
    const int i = static_cast<int>(std::lround((x - 10.0f) / 0.02f));
    EXPECT_NEAR(y, p.Y[i], 1e-3f) << x;
  }

  const std::string cmd0 = h.write("run0.cmd", "FILE " + cpi + " 12\nSAVE_AS_INSTRM_0\n");
  Cardomex c0 = quiet_run();
  ASSERT_TRUE(run_command_file(c0, cmd0));
  auto in0 = lines_of(h.dir / "sample_INSTRM0.dat");
  ASSERT_GT(in0.size(), 8u);
  EXPECT_EQ(in0[0], "! INSTRM_0 file created by Cardomex:");
  std::size_t k = 0;
  while (k < in0.size() && in0[k].rfind("!", 0) == 0) ++k;
  std::istringstream grid(in0[k]);
  float start = 0, step = 0, end = 0;
  ASSERT_TRUE(grid >> start >> step >> end) << in0[k];
  EXPECT_NEAR(start, 10.0f, 1e-4f);
  EXPECT_NEAR(step, 0.02f, 1e-5f);
  EXPECT_NEAR(end, 80.0f, 1e-3f);
  std::vector<long> counts;
  for (std::size_t i = k + 1; i < in0.size(); ++i) {
    EXPECT_LE(in0[i].size(), 80u);
    std::istringstream in(in0[i]);
    for (long v; in >> v;) counts.push_back(v);
  }
  ASSERT_EQ(counts.size(), 3501u);  // 350 lines of ten and one of one
  EXPECT_EQ(in0.back().size(), 8u);
  for (int i = 0; i < 3501; i += 7) EXPECT_EQ(counts[i], std::lround(p.Y[i])) << i;
}

// An equal-step pattern of steep counts (1e7 and 1e9 by turns) exported
// to INSTRM_0 from a command file gives back every count read, on its step.
TEST(CardomexExports, Instrm0KeepsTheCountsOfEveryPoint) {
  Here h;
  std::string t;
  for (int i = 0; i < 120; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "%.2f %d\n", 10.0 + 0.02 * i, i % 2 ? 1000000000 + 64 * i : 10000000 + 37 * i);
    t += row;
  }
  h.write("ALT.XY", t);
  const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "ALT.XY").string() + " 1\nSAVE_AS_INSTRM_0\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  const auto in0 = lines_of(h.dir / "ALT_INSTRM0.dat");
  std::size_t k = 0;
  while (k < in0.size() && in0[k].rfind("!", 0) == 0) ++k;
  ASSERT_LT(k, in0.size());
  std::istringstream grid(in0[k]);
  float start = 0, step = 0, end = 0;
  ASSERT_TRUE(grid >> start >> step >> end) << in0[k];
  EXPECT_NEAR(step, 0.02f, 1e-6f);
  EXPECT_NEAR(end, 12.38f, 1e-5f);
  std::vector<long long> counts;
  for (std::size_t i = k + 1; i < in0.size(); ++i) {
    std::istringstream in(in0[i]);
    for (long long v; in >> v;) counts.push_back(v);
  }
  ASSERT_EQ(counts.size(), 120u);
  int off = 0;
  for (int i = 0; i < 120; ++i) off += counts[i] != std::llround(c.pat[0].Y[i]);
  EXPECT_EQ(off, 0) << "counts changed on export, e.g. at 12.36: " << counts[118];
}

// A command file's XY export writes the standard deviations when the XY
// dialog's "Save esd's" was last left ticked, and not otherwise.
TEST(CardomexExports, CommandFileXyTakesTheLastSaveEsdsChoice) {
  for (const bool esd : {true, false}) {
    Here h;
    char line4[80];
    std::snprintf(line4, sizeof line4, "%6d %10.3f%10.3f%5d%10.1f%10.1f", 3, 0.0, 0.0, 1, 0.0, 0.0);
    h.write("run.dat", std::string("title six\nline 2\nline 3\n") + line4 + "\n10 0.5 11\n100 200 300\n" +
                           "    10.00    14.00    17.00\n");
    const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "run.dat").string() + " 6\nSAVE_AS_XY\n");
    Cardomex c = quiet_run();
    c.save_esd = esd;
    ASSERT_TRUE(run_command_file(c, cmd)) << esd;
    ASSERT_TRUE(c.pat[0].sigma) << esd;
    const auto lines = lines_of(h.dir / "run_dat.XY");
    ASSERT_FALSE(lines.empty()) << esd;
    std::istringstream last(lines.back());
    std::vector<double> v;
    for (double d; last >> d;) v.push_back(d);
    ASSERT_EQ(v.size(), esd ? 3u : 2u) << lines.back();
    if (esd) {
      EXPECT_NEAR(v[2], c.pat[0].sigY[2], 1e-4);
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), esd ? "!     X         Y        sig_Y" : "!     X         Y"), lines.end());
  }
}

TEST(CardomexExports, FailedWriteKeepsTheEarlierFile) {
  Here h;
  const std::string data = h.write("run12.dat", "10 5\n11 6\n12 7\n");
  // A folder where the export goes: the write fails, nothing is replaced.
  fs::create_directories(h.dir / "run12_dat.XY");
  const std::string cmd = h.write("bad.cmd", "FILE " + data + " 1\nSAVE_AS_XY\n");
  Cardomex c = quiet_run();
  EXPECT_FALSE(run_command_file(c, cmd));
  EXPECT_TRUE(fs::is_directory(h.dir / "run12_dat.XY"));
  // Without data the keywords do nothing and write nothing.
  const std::string none = h.write("none.cmd", "SAVE_AS_INSTRM_0\nSAVE_AS_XY\nBITMAP\n");
  Cardomex c2 = quiet_run();
  EXPECT_TRUE(run_command_file(c2, none));
  EXPECT_EQ(std::distance(fs::directory_iterator(h.dir), fs::directory_iterator()), 4);
}

TEST(CardomexExports, BitmapNamedFromTheFileNameOnly) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Here h;
  const std::string data = h.write("data.set/run12", "10 5\n11 6\n12 7\n");
  const std::string cmd = h.write("bmp.cmd", "FILE " + data + " 1\nBITMAP\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  EXPECT_TRUE(fs::exists(h.dir / "data.set" / "run12.BMP"));
  EXPECT_FALSE(fs::exists(h.dir / "data.BMP"));
  // the PostScript plot of a command file the same: beside its data file
  const std::string eps = h.write("eps.cmd", "FILE " + data + " 1\nEPS\n");
  Cardomex c2 = quiet_run();
  ASSERT_TRUE(run_command_file(c2, eps));
  EXPECT_TRUE(fs::exists(h.dir / "data.set" / "run12.EPS"));
  EXPECT_FALSE(fs::exists(h.dir / "cardomex_eps.EPS"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "cardomex_eps.EPS"));
}

TEST(CardomexExports, ConstantTimeNormalisationOfXrdmlScans) {
  Here h;
  // Two scans of ten points at 1 s and 3 s a step; the second starts on the
  // last angle of the first, whose two points are averaged.
  std::string xml =
      "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
      "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n";
  const char* scans[2][3] = {{"10.0", "10.9", "1.0"}, {"10.9", "11.8", "3.0"}};
  for (int k = 0; k < 2; ++k) {
    xml += std::string("<scan><dataPoints><positions axis=\"2Theta\"><startPosition>") + scans[k][0] +
           "</startPosition><endPosition>" + scans[k][1] + "</endPosition></positions><commonCountingTime>" +
           scans[k][2] + "</commonCountingTime><counts>";
    for (int i = 0; i < 10; ++i) xml += std::to_string(k == 0 ? 100 : 300) + " ";
    xml += "</counts></dataPoints></scan>\n";
  }
  xml += "</xrdMeasurement></xrdMeasurements>\n";
  const std::string data = h.write("two.xrdml", xml);
  const std::string cmd = h.write("norm.cmd", "FILE " + data + " 58\nNORM_XRDML\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].file.short_name, "scan_#2");
  const auto lines = lines_of(h.dir / "two_INSTRM10.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "! file created from: two.xrdml");
  bool mean_line = false;
  std::vector<std::array<float, 3>> rows;
  for (const auto& l : lines) {
    if (l.find("constant acquisition time:") != std::string::npos)
      mean_line = l.find("        2.00000 sec.") != std::string::npos;
    if (l.empty() || l[0] == '!') continue;
    std::istringstream in(l);
    std::array<float, 3> v{};
    ASSERT_TRUE(in >> v[0] >> v[1] >> v[2]) << l;
    rows.push_back(v);
  }
  EXPECT_TRUE(mean_line);
  ASSERT_EQ(rows.size(), 19u);  // 20 points, one angle shared
  EXPECT_NEAR(rows[0][1], 200.0f, 1e-3f);       // 100 counts in 1 s, at 2 s
  EXPECT_NEAR(rows[0][2], 20.0f, 1e-3f);
  EXPECT_NEAR(rows[9][0], 10.9f, 1e-4f);
  EXPECT_NEAR(rows[9][1], 200.0f, 1e-3f);       // (200 + 300 x 2/3) / 2
  EXPECT_NEAR(rows[18][1], 200.0f, 1e-3f);      // 300 counts in 3 s, at 2 s
  // Not a multi-scan file: refused, and the lines after it still run (the status says so).
  const std::string single = h.write("one.cmd", "FILE " + cpi + " 12\nNORM_UXD\nSAVE_AS_XY\n");
  Cardomex c1 = quiet_run();
  EXPECT_FALSE(run_command_file(c1, single));
  EXPECT_TRUE(fs::exists(h.dir / "sample_cpi.XY"));
}

TEST(CardomexExports, ConstantTimeNormalisationOfUxdScans) {
  Here h;
  const std::string data = std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/scans.uxd";
  fs::copy_file(data, h.dir / "scans.uxd");
  const std::string cmd = h.write("norm.cmd", "FILE " + (h.dir / "scans.uxd").string() + " 56\nUXD_NORMALISATION\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  ASSERT_EQ(c.nb_patterns, 2);
  const auto lines = lines_of(h.dir / "scans_INSTRM10.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "! file created from: scans.uxd");
  int data_lines = 0, scan_lines = 0;
  float last = -1;
  bool sorted = true, mean = false;
  for (const auto& l : lines) {
    if (l.rfind("!     #", 0) == 0) ++scan_lines;
    if (l.find("constant acquisition time:") != std::string::npos) mean = l.find("2.20000 sec.") != std::string::npos;
    if (l.empty() || l[0] == '!') continue;
    const float x = std::stof(l);
    sorted = sorted && x >= last;
    last = x;
    ++data_lines;
  }
  EXPECT_EQ(scan_lines, 2);
  EXPECT_TRUE(mean);  // (600 x 1 s + 900 x 3 s) / 1500
  EXPECT_TRUE(sorted);
  EXPECT_GE(data_lines, 1400);  // 1500 points, those at one angle joined
  EXPECT_LE(data_lines, 1500);
}

// The scan lines ("!     #") of a normalised file's table.
static std::vector<std::string> scan_table(const fs::path& file) {
  std::vector<std::string> table;
  for (const auto& l : lines_of(file))
    if (l.rfind("!     #", 0) == 0) table.push_back(l);
  return table;
}

// The scan table gives each scan's step as the file declares it: a scan of
// one point keeps its step.
TEST(CardomexExports, ConstantTimeNormalisationTableKeepsTheDeclaredStep) {
  Here h;
  const std::string data = h.write("steps.uxd",
                                   "_FILEVERSION=1\n_SAMPLE='steps'\n_WL1=1.540600\n"
                                   "_DRIVE='COUPLED'\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_START=10.000000\n"
                                   "_STEPCOUNT=4\n_COUNTS\n100 110 120 130\n"
                                   "_DRIVE='COUPLED'\n_STEPTIME=2.000000\n_STEPSIZE=0.050000\n_START=20.000000\n"
                                   "_STEPCOUNT=1\n_COUNTS\n200\n");
  const std::string cmd = h.write("norm.cmd", "FILE " + data + " 56\nUXD_NORMALISATION\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  ASSERT_EQ(c.nb_patterns, 2);
  const std::vector<std::string> table = scan_table(h.dir / "steps_INSTRM10.dat");
  ASSERT_EQ(table.size(), 2u);
  // #, 5X, then 2X,F15.5 for Xmin, Xmax, step and time
  EXPECT_EQ(table[0].substr(49, 17), "          0.02000") << table[0];
  EXPECT_EQ(table[1].substr(49, 17), "          0.05000") << table[1];
  EXPECT_EQ(table[1].substr(66, 17), "          2.00000") << table[1];
}

// A scan that runs downwards: its smallest and largest angles in the table.
TEST(CardomexExports, ConstantTimeNormalisationTableOfADownwardScan) {
  Here h;
  const std::string data = h.write("down.uxd",
                                   "_FILEVERSION=1\n_SAMPLE='down'\n_WL1=1.540600\n"
                                   "_DRIVE='COUPLED'\n_STEPTIME=1.000000\n_STEPSIZE=-0.020000\n_START=20.000000\n"
                                   "_STEPCOUNT=4\n_COUNTS\n100 110 120 130\n"
                                   "_DRIVE='COUPLED'\n_STEPTIME=1.000000\n_STEPSIZE=0.020000\n_START=30.000000\n"
                                   "_STEPCOUNT=2\n_COUNTS\n200 210\n");
  const std::string cmd = h.write("norm.cmd", "FILE " + data + " 56\nUXD_NORMALISATION\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  const std::vector<std::string> table = scan_table(h.dir / "down_INSTRM10.dat");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].substr(15, 17), "         19.94000") << table[0];
  EXPECT_EQ(table[0].substr(32, 17), "         20.00000") << table[0];
  EXPECT_EQ(table[0].substr(49, 17), "         -0.02000") << table[0];
}

// An XRDML scan that runs downwards: its start and end positions in the table.
TEST(CardomexExports, ConstantTimeNormalisationTableOfADownwardXrdmlScan) {
  Here h;
  std::string xml =
      "<?xml version=\"1.0\"?>\n<xrdMeasurements xmlns=\"http://www.xrdml.com/XRDMeasurement/1.5\">\n"
      "<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1></usedWavelength>\n";
  const char* scans[2][2] = {{"20.0", "19.1"}, {"30.0", "30.9"}};
  for (const auto& s : scans)
    xml += std::string("<scan><dataPoints><positions axis=\"2Theta\"><startPosition>") + s[0] +
           "</startPosition><endPosition>" + s[1] +
           "</endPosition></positions><commonCountingTime>1.0</commonCountingTime><counts>"
           "1 2 3 4 5 6 7 8 9 10</counts></dataPoints></scan>\n";
  xml += "</xrdMeasurement></xrdMeasurements>\n";
  const std::string data = h.write("down.xrdml", xml);
  const std::string cmd = h.write("norm.cmd", "FILE " + data + " 58\nNORM_XRDML\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  const std::vector<std::string> table = scan_table(h.dir / "down_INSTRM10.dat");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].substr(15, 17), "         20.00000") << table[0];
  EXPECT_EQ(table[0].substr(32, 17), "         19.10000") << table[0];
  EXPECT_EQ(table[0].substr(49, 17), "         -0.10000") << table[0];
}

TEST(CardomexExports, MultiPatternColumnFilesReadBack) {
  Here h;
  const std::string a = h.write("a.dat", "10 5\n11 6\n12 7\n13 8\n");
  const std::string b = h.write("b.dat", "10.5 50\n11.5 60\n");
  Cardomex c = quiet_run();
  for (const std::string& f : {a, b}) {
    c.current_file = f;
    c.current_format = 1;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << f;
  }
  ASSERT_EQ(c.nb_patterns, 2);
  Columns_Export e;
  e.path = (h.dir / "both").string();
  e.y = {true, true};
  e.xmax = 12.5f;  // the last point of a.dat is outside the plot
  testing::internal::CaptureStderr();
  ASSERT_TRUE(save_as_xyy_file(c, e));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(" The multicolumns both.XYY file has been created"),
            std::string::npos)
      << "the name with the extension it was given";
  EXPECT_EQ(c.selected_short_name, "both.XYY");
  ASSERT_TRUE(fs::exists(h.dir / "both.XYY"));
  Cardomex r = quiet_run();
  r.current_file = (h.dir / "both.XYY").string();
  r.current_format = -2;
  lecture_fichier_xyy(r);
  ASSERT_TRUE(r.data_read_ok);
  ASSERT_EQ(r.nb_patterns, 2);
  EXPECT_EQ(r.pat[0].nombre_de_points, 3);
  EXPECT_EQ(r.pat[1].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(r.pat[0].Y[2], 7.0f);
  EXPECT_FLOAT_EQ(r.pat[1].X[1], 11.5f);
  EXPECT_FLOAT_EQ(r.pat[1].Y[1], 60.0f);

  e.path = (h.dir / "side").string();
  e.x = {true, true};
  e.xmax = 3.4e38f;
  ASSERT_TRUE(save_as_multi_file(c, e));
  const auto lines = lines_of(h.dir / "side.XYN");
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "! XYN file created by Cardomex");
  // four rows: the shorter pattern's cells are missing values after its end
  std::vector<std::string> rows;
  for (const auto& l : lines)
    if (!l.empty() && l[0] != '!') rows.push_back(l);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "        10.00000         5.00000        10.50000        50.00000");
  EXPECT_EQ(rows[3], "        13.00000         8.00000 000000000000000 000000000000000");

  // A Y cell is a value only strictly inside the plot's X range: the points
  // on its edges give missing values, a row of them alone is left out.
  e.x = {false, false};
  e.xmin = 11.0f, e.xmax = 12.0f;
  e.path = (h.dir / "edges").string();
  ASSERT_TRUE(save_as_multi_file(c, e));
  rows.clear();
  for (const auto& l : lines_of(h.dir / "edges.XYN"))
    if (!l.empty() && l[0] != '!') rows.push_back(l);
  EXPECT_EQ(rows, (std::vector<std::string>{" 000000000000000        60.00000"}));

  // A title's leading blanks are part of its column labels, its trailing ones not.
  c.pat[0].file.short_name = "  ab  ";
  c.error_bars_on = true;
  e.y = {true, false};
  e.xmin = -3.4e38f, e.xmax = 3.4e38f;
  e.path = (h.dir / "blanks").string();
  ASSERT_TRUE(save_as_multi_file(c, e));
  bool found = false;
  for (const auto& l : lines_of(h.dir / "blanks.XYN"))
    if (l.rfind("!  ", 0) == 0 && l.find("sig(") != std::string::npos) {
      found = true;
      EXPECT_EQ(l, "!" + std::string(12, ' ') + "  ab" + std::string(7, ' ') + "sig(  ab)") << l;
    }
  EXPECT_TRUE(found);
  ASSERT_TRUE(save_as_xyy_file(c, e));
  found = false;
  for (const auto& l : lines_of(h.dir / "blanks.XYY"))
    if (l.find("sig(") != std::string::npos) {
      found = true;
      EXPECT_NE(l.find("\t" + std::string(11, ' ') + "  ab\t" + std::string(6, ' ') + "sig(  ab)"), std::string::npos)
          << l;
    }
  EXPECT_TRUE(found);
  c.error_bars_on = false;
}

// Column-file headers keep the leading blanks of a legend; an X label after
// a blank Y label still follows "!" by ten blanks; an XYY file of the
// operation result alone has its header and no rows.
TEST(CardomexExports, ColumnFileHeadersAndAnOperationResultAlone) {
  Here h;
  const std::string a = h.write("a.dat", "10 5\n11 6\n");
  Cardomex c = quiet_run();
  c.current_file = a;
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  Pattern& op = c.pat[1];
  op.X = {10, 11}, op.Y = {1, 2}, op.sigY = {1, 1}, op.nombre_de_points = 2;
  op.file.short_name = "a.dat derivative_curve";
  c.nb_calculated_patterns = 1;
  c.x_legend = " sinTheta / lambda (A-1)";
  Columns_Export e;
  e.xmin = -3.4e38f, e.xmax = 3.4e38f;
  const std::string title = c.pat[0].file.short_name;
  c.pat[0].file.short_name = "";
  e.x = {false, true}, e.y = {true, false};
  e.path = (h.dir / "blank").string();
  ASSERT_TRUE(save_as_multi_file(c, e));
  const auto xyn = lines_of(h.dir / "blank.XYN");
  EXPECT_NE(std::find(xyn.begin(), xyn.end(), "!" + std::string(10, ' ') + "  X_2"), xyn.end());
  c.pat[0].file.short_name = title;

  // a sequential run's result: the X legend as it stands
  Series_State& s = series_state();
  const Series_State before = s;
  s = Series_State{};
  const int format = c.pat[0].file.format_number;
  c.pat[0].file.format_number = -10;
  c.nb_selected_patterns = c.selected_pattern = 1;
  e.path = (h.dir / "seqlegend").string();
  ASSERT_TRUE(save_as_multi_file(c, e));
  s = before;
  c.pat[0].file.format_number = format;
  const auto seq = lines_of(h.dir / "seqlegend.XYN");
  EXPECT_NE(std::find(seq.begin(), seq.end(), "! X legend:              sinTheta / lambda (A-1)"), seq.end());

  e.x = {}, e.y = {false, true};
  e.path = (h.dir / "op").string();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(save_as_xyy_file(c, e));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(" The multicolumns op.XYY file has been created"),
            std::string::npos);
  const auto op_lines = lines_of(h.dir / "op.XYY");
  ASSERT_FALSE(op_lines.empty());
  EXPECT_EQ(op_lines.back(), "!  sinTheta / la") << "the legend cut to 14 with its leading blank, no column";
  for (const auto& l : op_lines) EXPECT_EQ(l.rfind('!', 0), 0u) << l;
}

TEST(CardomexControlFile, CellWavelengthAndGroup) {
  const std::string ex = std::string(TELK_SOURCE_DIR) + "/examples/brucite/";
  Cardomex c = quiet_run();
  for (const char* k : {"CELL", "WAVE", "SPACE_GROUP"}) read_pcr_file(c, ex + "brucite_pm.pcr", k);
  const std::array<float, 6> cell = {3.15f, 3.15f, 4.77f, 90.0f, 90.0f, 120.0f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(c.hkl_cell[i], cell[i], 1e-2f) << i;
    EXPECT_FLOAT_EQ(c.cell_parameters[i], c.hkl_cell[i]);
  }
  EXPECT_GT(c.gen_wavelength, 0.5f);
  EXPECT_EQ(c.gen_spg_symbol, "P -3 m 1");
  EXPECT_EQ(c.gen_spg_number, 164);
  // A long symbol is cut to 20 characters; a missing file or marker changes nothing.
  Here h;
  const std::string pcr = h.write("x.pcr", "F d -3 m                      <--Space group symbol\n");
  read_pcr_file(c, pcr, "SPACE_GROUP");
  EXPECT_EQ(c.gen_spg_symbol, "F d -3 m");
  EXPECT_EQ(c.gen_spg_number, 227);
  EXPECT_EQ(c.gen_spacegroup.Spg_Num, 227);
  read_pcr_file(c, (h.dir / "none.pcr").string(), "CELL");
  read_pcr_file(c, pcr, "WAVE");
  EXPECT_NEAR(c.hkl_cell[2], 4.77f, 1e-2f);
  EXPECT_GT(c.gen_wavelength, 0.5f);
}

// Two phases: only the first marker of each kind counts; the cell may run
// over two lines; a lambda line gives its first number only; a cell that
// cannot be read leaves the cell, which still goes to the reflection list.
TEST(CardomexControlFile, FirstPhaseAndUnreadableValues) {
  Here h;
  const std::string mark = "!     a          b         c        alpha      beta       gamma\n";
  const std::string pcr = h.write(
      "two.pcr", "COMM two phases\n! lambda1 Lambda2    Ratio\n 1.540560 1.544390 0.5000\n"
                 "F d -3 m             <--Space group symbol\n" +
                     mark + "  5.4310 5.4310 5.4310\n 90.000 90.000 90.000\n"
                     "P 63/m m c           <--Space group symbol\n" + mark +
                     " 3.1 3.1 5.0 90 90 120\n! lambda1\n 0.7093\n");
  Cardomex c = quiet_run();
  c.gen_wavelength = 0;
  for (const char* k : {"CELL", "WAVE", "SPACE_GROUP"}) read_pcr_file(c, pcr, k);
  EXPECT_EQ(c.cell_parameters, (std::array<float, 6>{5.431f, 5.431f, 5.431f, 90, 90, 90}));
  EXPECT_EQ(c.hkl_cell, c.cell_parameters);
  EXPECT_FLOAT_EQ(c.gen_wavelength, 1.54056f);
  EXPECT_EQ(c.gen_spg_symbol, "F d -3 m");
  EXPECT_EQ(c.gen_spg_number, 227);
  // a long symbol is cut to its first 20 characters, leading blanks dropped
  read_pcr_file(c, h.write("long.pcr", "   P 63/m m c P 63/m m c <--Space group symbol\n"), "SPACE_GROUP");
  EXPECT_EQ(c.gen_spg_symbol, "P 63/m m c P 63/m");
  // unreadable values change nothing, but the cell still reaches hkl_cell
  c.cell_parameters = {4, 4, 4, 90, 90, 90};
  const std::string bad = h.write("bad.pcr", mark + " 3.1 3.1 abc 90 90 120\n! lambda1\n lambda\n");
  for (const char* k : {"CELL", "WAVE", "SPACE_GROUP", "OTHER"}) read_pcr_file(c, bad, k);
  EXPECT_EQ(c.hkl_cell, (std::array<float, 6>{4, 4, 4, 90, 90, 90}));
  EXPECT_EQ(c.cell_parameters, c.hkl_cell);
  EXPECT_FLOAT_EQ(c.gen_wavelength, 1.54056f);
  EXPECT_EQ(c.gen_spg_symbol, "P 63/m m c P 63/m");
}

// Dashes head the list as a comment and end it after a name; names are
// left-adjusted, a quoted one keeps its blanks, a name with a folder is
// put under the list's folder too.
TEST(CardomexBufferFiles, DashesQuotesAndIndentedNames) {
  Here h;
  const std::string buf = h.write("runs.buf",
                                  "-----\n# runs\n   COMMENT  of May\n  a.dat 300.0\n\"my run.dat\" 310\nsub/c.dat,4\n"
                                  "-----\nd.dat\n");
  Cardomex c = quiet_run();
  c.working_directory = h.dir.string();
  c.current_file = buf;
  lecture_fichier_tampon(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_selected_patterns, 3);
  EXPECT_EQ(c.pat[0].file.file_name, (h.dir / "a.dat").string());
  EXPECT_EQ(c.pat[1].file.file_name, (h.dir / "my run.dat").string());
  EXPECT_EQ(c.pat[2].file.file_name, (h.dir / "sub/c.dat").string());
  EXPECT_EQ(c.buffer_title, " of May") << "from column 9 of the left-adjusted line";
  EXPECT_TRUE(c.room_for_results);
  EXPECT_TRUE(c.file_list_mode);
  // a missing list: the message, nothing read
  Cardomex m = quiet_run();
  m.current_file = (h.dir / "none.buf").string();
  testing::internal::CaptureStderr();
  lecture_fichier_tampon(m);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(m.data_read_ok);
  EXPECT_NE(err.find("! ERROR OPENING THE " + m.current_file + " FILE !"), std::string::npos) << err;
  EXPECT_EQ(m.nb_selected_patterns, 0);
}

TEST(CardomexBufferFiles, ListReadAndEveryFileLoaded) {
  Here h;
  h.write("a.dat", "10 5\n11 6\n");
  h.write("b.dat", "10 7\n11 8\n12 9\n");
  const std::string buf = h.write("plot.buf", "! two runs\nTITLE  two runs of the day\n\na.dat\nb.dat  ignored\n-\nc.dat\n");
  Cardomex c = quiet_run();
  c.working_directory = h.dir.string();
  c.current_file = buf;
  lecture_fichier_tampon(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_selected_patterns, 0) << "the empty line ends the header and the list";
  // Without the empty line: two names, up to the "-" line.
  h.write("plot.buf", "! two runs\nTITLE  two runs of the day\na.dat\nb.dat  ignored\n-\nc.dat\n");
  lecture_fichier_tampon(c);
  ASSERT_EQ(c.nb_selected_patterns, 2);
  EXPECT_EQ(c.pat[1].file.file_name, (h.dir / "b.dat").string());
  c.current_format = 1;
  read_listed_files(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].nombre_de_points, 3);
  EXPECT_EQ(c.title, " two runs of the day") << "taken from column 7, the second blank kept";
  EXPECT_FALSE(c.file_list_mode);
  // The last header line gives the title: a COMMENT after the TITLE.
  h.write("plot.buf", "TITLE  first\nCOMMENT the runs of May\na.dat\n");
  c.current_file = buf;
  lecture_fichier_tampon(c);
  EXPECT_EQ(c.buffer_title, "the runs of May");
  // After a reset a list without a title line gives a blank title, not the
  // older list's nor the one a listed file holds.
  h.write("titled.dat", "XYDATA\nTITLE my run\nx\nx\nx\nx\n10 5\n11 6\n");
  h.write("plot.buf", "titled.dat\n");
  init_param(c);
  EXPECT_TRUE(c.buffer_title.empty());
  c.working_directory = h.dir.string();
  c.current_file = buf;
  lecture_fichier_tampon(c);
  c.current_format = 1;
  read_listed_files(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.title, "");
  // A listed file that is missing: no pattern stays.
  h.write("bad.buf", "a.dat\nmissing.dat\n");
  Cardomex d = quiet_run();
  d.working_directory = h.dir.string();
  d.current_file = (h.dir / "bad.buf").string();
  lecture_fichier_tampon(d);
  d.current_format = 1;
  read_listed_files(d);
  EXPECT_FALSE(d.data_read_ok);
  EXPECT_EQ(d.nb_patterns, 0);
}

namespace {

// The x and y columns of an XY file, its comment lines passed over.
std::vector<std::pair<float, float>> xy_rows(const fs::path& p) {
  std::vector<std::pair<float, float>> rows;
  for (const auto& l : lines_of(p)) {
    if (l.empty() || l[0] == '!') continue;
    std::istringstream in(l);
    float x = 0, y = 0;
    if (in >> x >> y) rows.emplace_back(x, y);
  }
  return rows;
}

// 501 points from 10 to 20 degrees, step 0.02, y = 1000 + x.
std::string ramp() {
  std::string t;
  char b[64];
  for (int i = 0; i <= 500; ++i) {
    std::snprintf(b, sizeof b, "%.2f %.1f\n", 10.0 + 0.02 * i, 1000.0 + 10.0 + 0.02 * i);
    t += b;
  }
  return t;
}

// What a run prints on the error stream.
struct Err_Capture {
  std::ostringstream text;
  std::streambuf* before = std::cerr.rdbuf(text.rdbuf());
  ~Err_Capture() { std::cerr.rdbuf(before); }
};

}  // namespace

// A pattern without a data file (a computed curve) names its exports after
// its own title, not the plot's.
TEST(CardomexExports, ExportsOfAPatternWithoutDataFile) {
  Here h;
  Cardomex c = quiet_run();
  store(c.pat[0], {10, 11, 12, 13}, {5, 6, 7, 8}, {1, 1, 1, 1});
  c.pat[0].file = {1, "", "smooth", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.title = "A plot";
  Xy_Export xy;
  xy.cmd = false, xy.xmin = 0, xy.xmax = 100;
  EXPECT_EQ(save_as_xy_file(c, xy), "smooth.XY");
  EXPECT_TRUE(fs::exists(h.dir / "smooth.XY"));
  Instrm0_Export in0 = instrm0_from_data(c);
  in0.cmd = false;
  EXPECT_EQ(save_as_instrm_0_file(c, in0), "smooth_INSTRM0.dat");
  const auto lines = lines_of(h.dir / "smooth_INSTRM0.dat");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find("A plot"), std::string::npos) << "the data line carries the plot's title";
}

// The INSTRM_0 grid becomes the export range: its upper limit the last grid
// point, which the XY dialog then starts from.
TEST(CardomexExports, Instrm0GridIsTheExportRange) {
  Here h;
  Cardomex c = quiet_run();
  std::vector<float> x, y;
  for (int i = 0; i <= 20; ++i) x.push_back(10.0f + 0.5f * i), y.push_back(100.0f + i);
  store(c.pat[0], x, y, std::vector<float>(x.size(), 1.0f));
  c.pat[0].file = {1, "", "grid", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  Instrm0_Export in0;
  in0.cmd = false, in0.xmin = 10.0f, in0.xmax = 19.2f, in0.step = 1.0f;
  ASSERT_EQ(save_as_instrm_0_file(c, in0), "grid_INSTRM0.dat");
  EXPECT_FLOAT_EQ(c.dlg.x_min_save, 10.0f);
  EXPECT_FLOAT_EQ(c.dlg.x_max_save, 19.0f) << "the last of the 10 grid points";
  EXPECT_FLOAT_EQ(c.dlg.x_step_save, 1.0f);
  // from a command file: the whole pattern's range
  c.dlg.x_min_save = c.dlg.x_max_save = 0;
  Instrm0_Export cmd = instrm0_from_data(c);
  cmd.cmd = true;
  c.current_file = (h.dir / "grid.dat").string();
  ASSERT_FALSE(save_as_instrm_0_file(c, cmd).empty());
  EXPECT_FLOAT_EQ(c.dlg.x_min_save, 10.0f);
  EXPECT_FLOAT_EQ(c.dlg.x_max_save, 20.0f);
}

// SAVE_AS_XY writes the pattern as it is plotted: after a change of its x
// values (an x-space conversion, an offset) the whole pattern in its new x.
TEST(CardomexExports, SaveAsXyAfterTheXValuesChanged) {
  Here h;
  const std::string data = h.write("ramp.dat", ramp());
  h.write("d.cmd", "FILE " + data + " 1\nTRANSF_2THETA_TO_D\nSAVE_AS_XY\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, (h.dir / "d.cmd").string()));
  auto rows = xy_rows(h.dir / "ramp_dat.XY");
  ASSERT_EQ(rows.size(), 501u);
  const float w = c.pat[0].longueur_d_onde;
  auto d_of = [&](double tth) { return w / (2 * std::sin(tth * M_PI / 360)); };
  float lo = 1e9f, hi = -1e9f;
  for (const auto& [x, y] : rows) lo = std::min(lo, x), hi = std::max(hi, x);
  EXPECT_NEAR(lo, d_of(20.0), 1e-3);
  EXPECT_NEAR(hi, d_of(10.0), 1e-3);

  h.write("o.cmd", "FILE " + data + " 1\nOFFSET_X 0.1\nSAVE_AS_XY\n");
  Cardomex c2 = quiet_run();
  ASSERT_TRUE(run_command_file(c2, (h.dir / "o.cmd").string()));
  rows = xy_rows(h.dir / "ramp_dat.XY");
  ASSERT_EQ(rows.size(), 501u);
  EXPECT_NEAR(rows.front().first, 10.1f, 1e-4f);
  EXPECT_NEAR(rows.back().first, 20.1f, 1e-4f);
  EXPECT_NEAR(rows.front().second, 1010.0f, 1e-3f);

  // Limits that hold no point write nothing and fail the run.
  fs::remove(h.dir / "ramp_dat.XY");
  h.write("none.cmd", "FILE " + data + " 1\nSAVE_AS_XY 40 50\n");
  Cardomex c3 = quiet_run();
  Err_Capture err;
  EXPECT_FALSE(run_command_file(c3, (h.dir / "none.cmd").string()));
  EXPECT_FALSE(fs::exists(h.dir / "ramp_dat.XY"));
  EXPECT_NE(err.text.str().find("No point of the pattern lies between"), std::string::npos) << err.text.str();
}

// The x-space keywords of every spelling: each chain from 2theta through the
// other spaces ends on the values the formulas give; a conversion to 2theta
// spelt with TO is no keyword and changes nothing.
TEST(CardomexExports, XSpaceKeywordsOfEverySpelling) {
  Here h;
  const std::string data = h.write("ramp.dat", ramp());
  const double w = 1.54056;
  const auto stl = [&](double tth) { return std::sin(tth * M_PI / 360) / w; };
  struct Case {
    const char* lines;
    double (*of)(double stl);  // the last space from sin(theta)/lambda
  };
  const Case cases[] = {
      {"TRANSF_2THETA_TO_S\nTRANSF_S_TO_STL\n", [](double v) { return v; }},
      {"TRANSF_2THETA_S\nTRANSF_S_STL\n", [](double v) { return v; }},
      {"TRANSF_2THETA_Q\nTRANSF_Q_TO_S\n", [](double v) { return 2 * v; }},
      {"TRANSF_2THETA_TO_D\nTRANSF_D_STL\n", [](double v) { return v; }},
      {"TRANSF_2THETA_TO_STL\nTRANSF_STL_TO_D\n", [](double v) { return 1 / (2 * v); }},
      {"TRANSF_2THETA_TO_STL\nTRANSF_STL_TO_Q\n", [](double v) { return 4 * M_PI * v; }},
      {"TRANSF_2THETA_TO_S\nTRANSF_S_TO_D\n", [](double v) { return 1 / (2 * v); }},
      {"TRANSF_2THETA_TO_D\nTRANSF_D_TO_S\nTRANSF_S_Q\n", [](double v) { return 4 * M_PI * v; }},
      {"TRANSF_2THETA_TO_Q\nTRANSF_Q_STL\nTRANSF_STL_S\n", [](double v) { return 2 * v; }},
      {"TRANSF_2THETA_TO_Q\nTRANSF_Q_D\nTRANSF_D_Q\n", [](double v) { return 4 * M_PI * v; }},
      {"TRANSF_2THETA_TO_S\nTRANSF_S_2THETA\nTRANSF_2THETA_TO_STL\n", [](double v) { return v; }},
      {"TRANSF_2THETA_TO_D\nTRANSF_D_TO_2THETA\n", [](double v) { return 1 / (2 * v); }},
      {"TRANSF_2THETA_TO_STL\nTRANSF_STL_TO_2THETA\n", [](double v) { return v; }},
  };
  for (const Case& k : cases) {
    fs::remove(h.dir / "ramp_dat.XY");
    h.write("t.cmd", "FILE " + data + " 1\nWAVE 1.54056\n" + k.lines + "SAVE_AS_XY\n");
    Cardomex c = quiet_run();
    ASSERT_TRUE(run_command_file(c, (h.dir / "t.cmd").string())) << k.lines;
    const auto rows = xy_rows(h.dir / "ramp_dat.XY");
    ASSERT_EQ(rows.size(), 501u) << k.lines;
    float lo = 1e9f, hi = -1e9f;
    for (const auto& [x, y] : rows) lo = std::min(lo, x), hi = std::max(hi, x);
    const double a = k.of(stl(10.0)), b = k.of(stl(20.0));
    EXPECT_NEAR(lo, std::min(a, b), 2e-4 * std::max(a, b)) << k.lines;
    EXPECT_NEAR(hi, std::max(a, b), 2e-4 * std::max(a, b)) << k.lines;
  }
}

// An x-space conversion that cannot be made (time-of-flight banks without a
// coefficient, nobody to ask) is named; the lines after it still run.
TEST(CardomexExports, ConversionThatCannotBeMadeLeavesTheLaterLinesRunning) {
  Here h;
  const std::string data = h.write("banks.dat", "title\nBANK 1\n1000 2 0.1\n1010 3 0.2\n");
  h.write("t.cmd", "FILE " + data + " 14\nTRANSF_2THETA_TO_D\nSAVE_AS_XY\n");
  Cardomex c = quiet_run();
  Err_Capture err;
  EXPECT_FALSE(run_command_file(c, (h.dir / "t.cmd").string()));
  EXPECT_NE(err.text.str().find("x-space conversion could not be made"), std::string::npos) << err.text.str();
  const auto rows = xy_rows(h.dir / "banks_dat.XY");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows.front().first, 1000.0f, 1e-3f) << "the times of flight as read";
}

// SUBSTRACT with its files writes file_1 - file_2 (times the factor) to
// stem1-stem2.xy; without its three arguments it stops the run.
TEST(CardomexExports, SubstractWritesTheDifference) {
  Here h;
  const std::string a = h.write("a.dat", "14.9 1000\n15.0 1100\n15.1 1200\n");
  const std::string b = h.write("b.dat", "14.9 300\n15.0 330\n15.1 360\n");
  h.write("s.cmd", "SUBSTRACT " + a + " " + b + " 1\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, (h.dir / "s.cmd").string()));
  auto rows = xy_rows(h.dir / "a-b.xy");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FLOAT_EQ(rows[1].first, 15.0f);
  EXPECT_FLOAT_EQ(rows[1].second, 770.0f);
  const auto head = lines_of(h.dir / "a-b.xy");
  EXPECT_EQ(head[0], "! File 1 : " + a);
  EXPECT_EQ(head[1], "! File 2 : " + b);
  EXPECT_EQ(c.nb_patterns, 0) << "the patterns are given up";

  // With a factor, and after a file read before: still a - b.
  h.write("f.cmd", "FILE " + b + " 1\nSUBSTRACT " + a + " " + b + " 1 2.0\n");
  Cardomex c2 = quiet_run();
  ASSERT_TRUE(run_command_file(c2, (h.dir / "f.cmd").string()));
  rows = xy_rows(h.dir / "a-b.xy");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FLOAT_EQ(rows[1].second, 1540.0f);

  // Quoted names with blanks are one argument each.
  const std::string qa = h.write("my a.dat", "14.9 1000\n15.0 1100\n15.1 1200\n");
  const std::string qb = h.write("my b.dat", "14.9 300\n15.0 330\n15.1 360\n");
  h.write("q.cmd", "SUBSTRACT \"" + qa + "\" \"" + qb + "\" 1\n");
  Cardomex c3 = quiet_run();
  ASSERT_TRUE(run_command_file(c3, (h.dir / "q.cmd").string()));
  EXPECT_EQ(xy_rows(h.dir / "my a-my b.xy").size(), 3u);

  // The argument errors stop the run with their message.
  const std::pair<std::string, const char*> bad[] = {
      {"FILE " + a + " 1\nFILE " + b + " 1\nSUBSTRACT", "\"SUBSTRACT\" keyword needs at least 3 arguments"},
      {"SUBSTRACT " + a + " " + b, "\"SUBSTRACT\" keyword needs at least 3 arguments"},
      {"SUBSTRACT " + a + " " + b + " one", "Error reading 'REMOVE_FILES' argument in bad.cmd"},
      {"SUBSTRACT " + a + " " + b + " 14", "Wrong format (#14) for SUBSTRACT routine"},
      {"SUBSTRACT " + a + " " + b + " 77", "Erroneous Cardomex format number"},
      {"SUBSTRACT " + (h.dir / "gone.dat").string() + " " + b + " 1", "gone.dat does not exist"},
      // file_1 is looked for first
      {"SUBSTRACT " + (h.dir / "first.dat").string() + " " + (h.dir / "gone.dat").string() + " 1",
       "first.dat does not exist"},
  };
  for (const auto& [line, want] : bad) {
    h.write("bad.cmd", line + "\n");
    Cardomex k = quiet_run();
    Err_Capture err;
    EXPECT_FALSE(run_command_file(k, (h.dir / "bad.cmd").string())) << line;
    EXPECT_NE(err.text.str().find(want), std::string::npos) << line << "\n" << err.text.str();
  }

  // file_2 is not looked for first: its reader refuses it, nothing is
  // written and the later lines still run.
  fs::remove(h.dir / "a-gone.xy");
  fs::remove(h.dir / "b_dat.XY");
  h.write("two.cmd", "SUBSTRACT " + a + " " + (h.dir / "gone.dat").string() + " 1\nFILE " + b + " 1\nSAVE_AS_XY\n");
  Cardomex k = quiet_run();
  Err_Capture err;
  EXPECT_FALSE(run_command_file(k, (h.dir / "two.cmd").string()));
  EXPECT_EQ(err.text.str().find("gone.dat does not exist in the current directory"), std::string::npos) << err.text.str();
  EXPECT_FALSE(fs::exists(h.dir / "a-gone.xy"));
  EXPECT_TRUE(fs::exists(h.dir / "b_dat.XY")) << err.text.str();

  // A difference that cannot be written is said; the patterns are given up
  // and the later lines still run.
  fs::remove(h.dir / "a-b.xy");
  fs::create_directory(h.dir / "a-b.xy");
  fs::remove(h.dir / "b_dat.XY");
  h.write("w.cmd", "SUBSTRACT " + a + " " + b + " 1\nFILE " + b + " 1\nSAVE_AS_XY\n");
  Cardomex w = quiet_run();
  EXPECT_FALSE(run_command_file(w, (h.dir / "w.cmd").string()));
  EXPECT_TRUE(fs::is_directory(h.dir / "a-b.xy"));
  EXPECT_EQ(w.nb_patterns, 1) << "the file read after the difference alone";
  EXPECT_TRUE(fs::exists(h.dir / "b_dat.XY"));

  // Files of other x values give no difference: said, nothing written, the
  // later lines still run.
  const std::string o = h.write("other.dat", "20.0 10\n20.1 11\n20.2 12\n");
  fs::remove(h.dir / "b_dat.XY");
  h.write("x.cmd", "SUBSTRACT " + a + " " + o + " 1\nFILE " + b + " 1\nSAVE_AS_XY\n");
  Cardomex x = quiet_run();
  Err_Capture xerr;
  EXPECT_FALSE(run_command_file(x, (h.dir / "x.cmd").string()));
  EXPECT_NE(xerr.text.str().find("X values are not identical"), std::string::npos) << xerr.text.str();
  EXPECT_FALSE(fs::exists(h.dir / "a-other.xy"));
  EXPECT_EQ(x.nb_patterns, 1);
  EXPECT_TRUE(fs::exists(h.dir / "b_dat.XY"));
}

// Keywords whose numbers do not read take their fallbacks, an unknown
// keyword is passed over, a blank line ends the run and FILE takes its
// first two items.
TEST(CardomexExports, KeywordFallbacksAndTheEndOfTheRun) {
  Here h;
  const std::string data = h.write("ramp.dat", ramp());
  struct Case {
    std::string lines;
    bool written;
    float y0, wave;  // first y written; wavelength of the pattern (0: the default)
  };
  const Case cases[] = {
      {"file " + data + " 1 extra\nshift_x abc\nmultiply_y two\nwave 1.54x\nzoomx 1 2\nsave_as_xy\n", true, 1010, 0},
      {"FILE " + data + " 1\nMULTIPLY_Y 2\nSHIFT_Y 0.0000005\nWAVE 0\nSAVE_AS_XY\n", true, 2020, 0},
      {"FILE " + data + " 1\nWAVE 1.2\nSAVE_AS_XY\n\nMULTIPLY_Y 2\nSAVE_AS_XY\n", true, 1010, 1.2f},
      {"FILE " + data + " 1\n   \nSAVE_AS_XY\n", false, 0, 0},
  };
  for (const Case& k : cases) {
    fs::remove(h.dir / "ramp_dat.XY");
    h.write("k.cmd", k.lines);
    Cardomex c = quiet_run();
    Err_Capture err;
    ASSERT_TRUE(run_command_file(c, (h.dir / "k.cmd").string())) << k.lines << err.text.str();
    ASSERT_EQ(fs::exists(h.dir / "ramp_dat.XY"), k.written) << k.lines;
    ASSERT_EQ(c.nb_patterns, 1);
    EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, k.wave > 0 ? k.wave : c.default_wavelength) << k.lines;
    if (!k.written) continue;
    const auto rows = xy_rows(h.dir / "ramp_dat.XY");
    ASSERT_EQ(rows.size(), 501u);
    EXPECT_NEAR(rows.front().first, 10.0f, 1e-4f) << k.lines;
    EXPECT_NEAR(rows.front().second, k.y0, 1e-3f) << k.lines;
  }
}

// The arguments of a keyword are counted as the columns of a data line:
// commas do not separate them, so a comma list is one argument; a -NaN
// word is named and the run goes on.  FILE reads its two items from the line.
TEST(CardomexExports, KeywordArgumentsCountedAsColumns) {
  Here h;
  const std::string data = h.write("ramp.dat", ramp());
  struct Case {
    std::string lines;
    std::size_t rows;  // rows of the XY file written
    const char* said;  // on the error stream
  };
  const Case cases[] = {
      {"FILE " + data + ",1\nSAVE_AS_XY 12 14\n", 101, ""},
      {"FILE " + data + " 1\nSAVE_AS_XY 12,14\n", 501, ""},  // one argument: no range
      {"FILE " + data + " 1\nSHIFT_X 1,2,3,4,5,6,7,8,9,10,11\nSAVE_AS_XY\n", 501, ""},
      {"FILE " + data + " 1\nSHIFT_X -NaN\nSAVE_AS_XY\n", 501, " ==> Error reading: string  1 is -NaN !!"},
      {"FILE \"" + data + "\" 1\nSAVE_AS_XY 12 14\n", 101, ""},  // a quoted name is one argument
  };
  for (const Case& k : cases) {
    fs::remove(h.dir / "ramp_dat.XY");
    h.write("k.cmd", k.lines);
    Cardomex c = quiet_run();
    Err_Capture err;
    ASSERT_TRUE(run_command_file(c, (h.dir / "k.cmd").string())) << k.lines << err.text.str();
    EXPECT_NE(err.text.str().find(k.said), std::string::npos) << k.lines << err.text.str();
    ASSERT_TRUE(fs::exists(h.dir / "ramp_dat.XY")) << k.lines;
    EXPECT_EQ(xy_rows(h.dir / "ramp_dat.XY").size(), k.rows) << k.lines;
  }
}

// A fit that cannot be made is named with its place, and the lines after it
// still run; the run then ends as failed.
TEST(CardomexExports, FailedFitLeavesTheLaterLinesRunning) {
  Here h;
  const std::string data = h.write("ramp.dat", ramp());
  h.write("fit.cmd", "FILE " + data + " 1\nFIT_SINGLE_PEAK 1000 2000\nSAVE_AS_XY\n");
  Cardomex c = quiet_run();
  Err_Capture err;
  EXPECT_FALSE(run_command_file(c, (h.dir / "fit.cmd").string()));
  EXPECT_NE(err.text.str().find("fit.cmd, line 2, keyword FIT_SINGLE_PEAK"), std::string::npos) << err.text.str();
  EXPECT_TRUE(fs::exists(h.dir / "ramp_dat.XY")) << "the line after the fit";
}

namespace {

// The pixels of a 24-bit BMP file, rows from the top, 0xRRGGBB.
std::vector<std::vector<int>> bmp_pixels(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto u32 = [&](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
                            static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 3]) << 24);
  };
  if (b.size() < 54) return {};
  const int off = u32(10), w = u32(18), h = std::abs(u32(22));
  const bool bottom_up = u32(22) > 0;
  const std::size_t row = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  std::vector<std::vector<int>> px(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at = off + (bottom_up ? h - 1 - y : y) * row + 3 * static_cast<std::size_t>(x);
      if (at + 2 >= b.size()) return {};
      px[y][x] = static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<unsigned char>(b[at + 1]) << 8 |
                 static_cast<unsigned char>(b[at]);
    }
  return px;
}

}  // namespace

// The zero line of a profile's difference curve, zoomed in: from the first
// to the last point of the curve drawn, not from the frame's edges.
TEST(CardomexDrawing, ZeroLineSpansTheDrawnDifferencePoints) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Here h;
  Cardomex c = quiet_run();
  c.rietveld_plot = c.prf_main_program = true;
  c.nb_patterns = c.nb_selected_patterns = 4;
  for (int k = 0; k < 4; ++k) {
    Pattern& p = c.pat[static_cast<std::size_t>(k)];
    p = Pattern{};
    p.X = {10, 17, 23, 30, 37, 43, 50};
    p.Y.assign(7, k == 2 ? 0.0f : 90.0f);
    p.sigY.assign(7, 0.0f);
    p.nombre_de_points = k == 3 ? 0 : 7;
    p.trace_pattern = k < 3;
    p.file.format_number = 101;
  }
  c.pat[0].file.file_name = (h.dir / "run7.prf").string();
  c.zero_difference_line = true;
  c.PRF_pattern[2].colour = 16711680, c.plot_area_color = 16777215;
  c.difference_offset = -53;  // the zero of the difference at Y = 53, off the ticks
  c.zoom_xmin = 15, c.zoom_xmax = 45, c.zoom_ymin = 0, c.zoom_ymax = 100, c.zoom_on = true;
  dessin(c);
  const std::string bmp = (h.dir / "zero.BMP").string();
  ASSERT_TRUE(create_bmp_file(c, false, bmp));
  const auto px = bmp_pixels(bmp);
  ASSERT_GT(px.size(), 100u);
  const int height = static_cast<int>(px.size()), width = static_cast<int>(px[0].size());
  const int row = static_cast<int>(window_y(c, 53.0f) * height);
  const int left = static_cast<int>((c.frame_left + 0.015) * width), first = static_cast<int>(window_x(c, 17.0f) * width) - 3;
  const int background = px[row - 12][(left + first) / 2];
  int before = 0, along = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int x = left; x < first; ++x) before += px[row + dy][x] != background;
    for (int x = static_cast<int>(window_x(c, 20.0f) * width); x < static_cast<int>(window_x(c, 40.0f) * width); ++x)
      along += px[row + dy][x] != background;
  }
  EXPECT_GT(along, 50) << "the line is drawn";
  EXPECT_EQ(before, 0) << "left of the first point drawn";
}

// A plot drawn as narrow as the window of a 1024 x 768 screen (the BITMAP
// keyword draws the main window's plot): the long title is shown whole
// (smaller, or on two lines), and the names block, whose place leaves it too
// little room, is moved to end inside the frame.
TEST(CardomexDrawing, NarrowPlotShowsTheWholeTitleAndKeepsTheNamesInTheFrame) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Here h;
  const std::string title =
      "Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, March-Dollase (001)    CELL:    3.15024   3.15024   "
      "4.77032   90.0000   90.0000  120.0000  SPGR: P -3 m 1         TEMP:      0.0";
  const std::string data = h.write("a_pattern_with_a_long_name.dat", "XYDATA\n" + title + "\n!\n!\n!\n!\n" + ramp());
  h.write("bmp.cmd", "FILE " + data + " 1\nBITMAP\n");
  Cardomex c;  // started as the program starts, its settings' colours and fonts
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  read_cardomex_set(c, false);
  definition_couleurs(c);
  c.main_window_position = {0.1f, 0.1f, 0.56f, 0.7f};  // a bitmap of 819 x 768
  ASSERT_TRUE(run_command_file(c, (h.dir / "bmp.cmd").string()));
  ASSERT_EQ(c.title, title);
  const auto px = bmp_pixels(h.dir / "a_pattern_with_a_long_name.BMP");
  ASSERT_GT(px.size(), 100u);
  const int height = static_cast<int>(px.size()), width = static_cast<int>(px[0].size());
  ASSERT_LT(width, 1000) << "a narrow window";
  // Right of the frame, beside the names block, only the background.
  const int x0 = static_cast<int>(c.frame_right * width) + 4;
  const int y0 = static_cast<int>((c.names_pos[1] - 0.04) * height), y1 = static_cast<int>((c.names_pos[1] + 0.06) * height);
  const int background = px[y0][width - 2];
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < width - 1; ++x) ink += px[y][x] != background;
  EXPECT_EQ(ink, 0) << "pixels of the names block right of the frame";
  int inside = 0;  // the block is drawn, inside the frame
  for (int y = y0; y < y1; ++y)
    for (int x = width / 2; x < x0 - 8; ++x) inside += px[y][x] != px[y0][x0 - 8];
  EXPECT_GT(inside, 50);
  // The title on a drawing of the same size: every word shown, each line inside the width.
  const int bitmap = rwkit::create_bitmap(width, height);
  ASSERT_NE(bitmap, 0);
  rwkit::Target t;
  ASSERT_TRUE(rwkit::start_bitmap_draw(bitmap, t));
  const Title_Layout l = title_layout(c, t);
  std::string shown;
  for (const auto& line : l.lines) {
    int tw = 0;
    ASSERT_TRUE(rwkit::get_text_extent(t, line, tw));
    EXPECT_LE(tw, 0.96 * width) << line;
    shown += (shown.empty() ? "" : " ") + line;
  }
  rwkit::end_bitmap_draw(t);
  rwkit::delete_bitmap(bitmap);
  EXPECT_EQ(free_items(shown), free_items(title)) << "every word of the title is shown";
  EXPECT_GE(l.size, c.fonts[Font_Main_Title].size * 7 / 10);
}

// The instrument the XRDML file names heads the normalised file.
TEST(CardomexExports, NormalisedXrdmlNamesItsDiffractometer) {
  Here h;
  fs::copy_file(std::string(TELK_SOURCE_DIR) + "/plot-classic/tests/data/empyrean.xrdml", h.dir / "empyrean.xrdml");
  const std::string cmd = h.write("norm.cmd", "FILE " + (h.dir / "empyrean.xrdml").string() + " 58\nNORM_XRDML\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  EXPECT_EQ(c.pat[0].diffractometer, "EMPYREAN");
  const auto lines = lines_of(h.dir / "empyrean_INSTRM10.dat");
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[4], "! DIFFRACTOMETER:    EMPYREAN");
}

// A plotted result of a sequential series heads both column files with the
// run's files and its x legend instead of a data file's lines.
TEST(CardomexExports, ColumnFilesOfASequentialRun) {
  Here h;
  Cardomex c = quiet_run();
  store(c.pat[0], {1, 2, 3}, {4.5f, 4.6f, 4.7f}, {0.1f, 0.1f, 0.1f});
  c.pat[0].file = {-10, "a_1", "a_1", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.x_legend = "File order";
  Series_State& s = series_state();
  const Series_State before = s;
  s.pcr_file = "run.pcr", s.data_file_code = "scan", s.first_data_file = "scan1.dat", s.last_data_file = "scan3.dat";
  s.nb_data_files = 3;
  Columns_Export e;
  e.y = {true};
  e.x = {true};
  e.path = (h.dir / "seq").string();
  ASSERT_TRUE(save_as_multi_file(c, e));
  e.x = {false};
  ASSERT_TRUE(save_as_xyy_file(c, e));
  s = before;
  const std::vector<std::string> want = {"! Results of sequential run of Zandrovi:", "! Initial PCR file:     run.pcr",
                                         "! Data code:            scan", "! First data file:      scan1.dat",
                                         "! Last data file:       scan3.dat", "! Number of data files:    3",
                                         "! X legend:             File order"};
  for (const char* name : {"seq.XYN", "seq.XYY"}) {
    const auto lines = lines_of(h.dir / name);
    ASSERT_GT(lines.size(), want.size()) << name;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + static_cast<long>(want.size())), want)
        << name;
  }
}

// A WAVE header line with one value sets lambda1, with three all of the
// wavelengths; a zero lambda1 gives the defaults.
TEST(CardomexExports, WaveHeaderLineReachesTheSavedWavelengths) {
  const std::pair<const char*, const char*> cases[] = {
      {"! WAVE: 1.3000 1.3500 0.4", "! WAVE (A):      1.30000     1.35000     0.40000"},
      {"! WAVE = 1.3000", "! WAVE (A):      1.30000     1.54439     0.50000"},
      {"! WAVE = 0", "! WAVE (A):      1.54060     1.54439     0.50000"},
      // one blank-separated column: its first number is lambda1 only
      {"! WAVE = 1.3000,1.3500,0.4", "! WAVE (A):      1.30000     1.54439     0.50000"},
      {"! WAVE: 1.3000 1.3500", "! WAVE (A):      1.30000     1.54439     0.50000"}};
  for (const auto& [head, want] : cases) {
    Here h;
    std::string data = std::string(head) + "\n";
    for (int i = 0; i < 11; ++i) data += std::to_string(20 + i) + ".0 " + std::to_string(100 + i) + "\n";
    h.write("w.xy", data);
    const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "w.xy").string() + " 1\nSAVE_AS_XY\n");
    Cardomex c = quiet_run();
    ASSERT_TRUE(run_command_file(c, cmd)) << head;
    const auto xy = lines_of(h.dir / "w_xy.XY");
    ASSERT_GE(xy.size(), 3u) << head;
    EXPECT_EQ(xy[2], want) << head;
  }
}

// The header's wavelength is the program's: a file read next without one
// takes it, and a WAVE of zero gives all three defaults back.
TEST(CardomexExports, WaveHeaderLineSetsTheProgramWavelength) {
  const std::pair<const char*, const char*> cases[] = {
      {"! WAVE = 1.2345\n", "! WAVE (A):      1.23450     1.54439     0.50000"},
      {"! WAVE: 1.3000 1.3500 0.4\n", "! WAVE (A):      1.30000     1.35000     0.40000"},
      {"! WAVE: 1.3000 1.3500 0.4\n! WAVE = 0\n", "! WAVE (A):      1.54060     1.54439     0.50000"}};
  for (const auto& [head, want] : cases) {
    Here h;
    std::string rows;
    for (int i = 0; i < 11; ++i) rows += std::to_string(20 + i) + ".0 " + std::to_string(100 + i) + "\n";
    h.write("a.dat", head + rows);
    h.write("b.dat", rows);
    const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "a.dat").string() + " 1\nFILE " +
                                                   (h.dir / "b.dat").string() + " 1\nSAVE_AS_XY\n");
    Cardomex c = quiet_run();
    ASSERT_TRUE(run_command_file(c, cmd)) << head;
    const auto xy = lines_of(h.dir / "b_dat.XY");
    ASSERT_GE(xy.size(), 3u) << head;
    EXPECT_EQ(xy[2], want) << head;
  }
}

// A file of the multi-counter format 3 (two counters a point, a count of 0
// among them): its INSTRM_0 export writes the counts as counted, twice those
// plotted, and says so in its header.
TEST(CardomexExports, Instrm0OfMultiCounterDataCounted) {
  Here h;
  std::string t = "10.0 0.1 11.0\n";
  for (int i = 0; i < 11; ++i) {
    char pair[16];
    std::snprintf(pair, sizeof pair, "%2d%6d", 2, i == 1 ? 0 : 100 + i);
    t += pair;
    if (i == 9) t += "\n";
  }
  h.write("run.dat", t + "\n");
  const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "run.dat").string() + " 3\nSAVE_AS_INSTRM_0\n");
  Cardomex c = quiet_run();
  ASSERT_TRUE(run_command_file(c, cmd));
  ASSERT_EQ(c.pat[0].nombre_de_points, 11);
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 100.0f);
  EXPECT_TRUE(c.pat[0].raw_sigma);
  const auto in0 = lines_of(h.dir / "run_INSTRM0.dat");
  EXPECT_NE(std::find(in0.begin(), in0.end(), "!   Initial data have been multiplied by the mean number of detector"),
            in0.end());
  std::size_t k = 0;
  while (k < in0.size() && (in0[k].empty() || in0[k][0] == '!')) ++k;
  ASSERT_LT(k + 1, in0.size());
  std::istringstream counts(in0[k + 1]);
  long long first = 0, second = 1, third = 0;
  ASSERT_TRUE(counts >> first >> second >> third) << in0[k + 1];
  EXPECT_EQ(first, 200);
  EXPECT_EQ(second, 2) << "a point of no counts is read as one count";
  EXPECT_EQ(third, 204) << "the mean of the counter numbers, the point of 0 counts too";
}

// The INSTRM_0 header's sigma warning follows the last pattern held, as the
// menu's warning does, whichever pattern is written.
TEST(CardomexExports, Instrm0SigmaWarningOfTheLastPattern) {
  for (const bool last_raw : {true, false}) {
    Here h;
    Cardomex c = quiet_run();
    for (int k = 0; k < 2; ++k) {
      Pattern& p = c.pat[static_cast<std::size_t>(k)];
      p.X = {10, 10.5f, 11}, p.Y = {100, 200, 300}, p.sigY = {10, 14, 17}, p.nombre_de_points = 3;
      p.file = {1, (h.dir / "run.dat").string(), "run.dat", {}};
    }
    c.pat[0].raw_sigma = !last_raw, c.pat[1].raw_sigma = last_raw;
    c.nb_patterns = 2, c.selected_pattern = 1;
    c.current_file = (h.dir / "run.dat").string();
    ASSERT_FALSE(save_as_instrm_0_file(c, instrm0_from_data(c)).empty());
    const auto in0 = lines_of(h.dir / "run_INSTRM0.dat");
    EXPECT_EQ(std::find(in0.begin(), in0.end(), "! !! Warning: Sigmas will not be rigourously right !!") != in0.end(),
              last_raw);
  }
}

// Format 6 with its block of standard deviations: the INSTRM_0 export warns
// that they will not be rigorously right; without the block it does not.
TEST(CardomexExports, Instrm0OfFormatSixWithItsSigmas) {
  for (const int flag : {1, 0}) {
    Here h;
    char line4[80];
    std::snprintf(line4, sizeof line4, "%6d %10.3f%10.3f%5d%10.1f%10.1f", 3, 0.0, 0.0, flag, 0.0, 0.0);
    h.write("run.dat", std::string("title six\nline 2\nline 3\n") + line4 + "\n10 0.5 11\n100 200 300\n" +
                           (flag ? "    10.00    14.00    17.00\n" : ""));
    const std::string cmd = h.write("run.cmd", "FILE " + (h.dir / "run.dat").string() + " 6\nSAVE_AS_INSTRM_0\n");
    Cardomex c = quiet_run();
    ASSERT_TRUE(run_command_file(c, cmd)) << flag;
    ASSERT_EQ(c.pat[0].nombre_de_points, 3);
    EXPECT_EQ(c.pat[0].raw_sigma, flag == 1);
    const auto in0 = lines_of(h.dir / "run_INSTRM0.dat");
    EXPECT_EQ(std::find(in0.begin(), in0.end(), "! !! Warning: Sigmas will not be rigourously right !!") != in0.end(),
              flag == 1);
  }
}

