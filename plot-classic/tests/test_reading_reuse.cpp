// Reads one after another in one run: the arrays that serve again from read
// to read never carry points of an earlier file into a pattern, nor take
// them from a pattern already held.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

Cardomex quiet_run() {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  return c;
}

std::string counts(int n, int from, const char* sep, int per_line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(from + 7 * i) + ((i + 1) % per_line ? sep : "\n");
  return s + "\n";
}

struct File {
  int format;
  std::string name, text;
};

// The pattern a fresh run reads from the file.
Pattern fresh_read(const std::string& path, int format) {
  Cardomex c = quiet_run();
  c.current_file = path;
  c.current_format = format;
  lecture_fichier(c);
  EXPECT_TRUE(c.data_read_ok) << path;
  return c.pat[0];
}

void expect_same(const Pattern& a, const Pattern& b, const std::string& what) {
  ASSERT_EQ(a.nombre_de_points, b.nombre_de_points) << what;
  EXPECT_EQ(a.X, b.X) << what;
  EXPECT_EQ(a.Y, b.Y) << what;
  EXPECT_EQ(a.sigY, b.sigY) << what;
  EXPECT_EQ(a.X.size(), static_cast<std::size_t>(a.nombre_de_points)) << what;
}

}  // namespace

TEST(CardomexReadingReuse, PatternsStayTheirOwn) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_reuse_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const File files[] = {
      {9, "big.uxd", "_START=10\n_STEPSIZE=0.01\n_STEPCOUNT=50\n_COUNTS\n" + counts(50, 100, " ", 8)},
      {12, "small.cpi", "SIETRONICS XRD SCAN\n10\n10.5\n0.1\nCu\n1.54\nSCANDATA\n" + counts(6, 3, "", 1)},
      {15, "mid.asc", "*START\t=  5\n*STOP\t=  6.9\n*STEP\t=  0.1\n*COUNT\t=  20\n" + counts(20, 40, ",  ", 4) + "*END\n"},
      {13, "few.xrdml",
       "<xrdMeasurements><xrdMeasurement><usedWavelength><kAlpha1>1.54</kAlpha1></usedWavelength><scan><dataPoints>"
       "<positions axis=\"2Theta\"><startPosition>10</startPosition><endPosition>10.08</endPosition></positions>"
       "<intensities>5 6 7 8 9</intensities></dataPoints></scan></xrdMeasurement></xrdMeasurements>"},
  };
  std::vector<std::string> paths;
  std::vector<Pattern> want;
  for (const File& f : files) {
    paths.push_back((dir / f.name).string());
    std::ofstream(paths.back()) << f.text;
    want.push_back(fresh_read(paths.back(), f.format));
  }
  Cardomex c = quiet_run();
  auto read = [&](std::size_t k) {
    c.current_file = paths[k];
    c.current_format = files[k].format;
    lecture_fichier(c);
    return c.data_read_ok;
  };
  // Each file after the others into the same first slot, largest first.
  for (std::size_t k : {0, 1, 2, 3, 0, 3}) {
    c.nb_patterns = c.nb_selected_patterns = 0;
    ASSERT_TRUE(read(k)) << files[k].name;
    expect_same(c.pat[0], want[k], files[k].name + " read again");
    expect_same(c.saved_first, want[k], files[k].name + ": the copy of pattern 1");
  }
  // Side by side: the patterns held keep their points while others are read.
  c.nb_patterns = c.nb_selected_patterns = 0;
  for (std::size_t k = 0; k < 4; ++k) ASSERT_TRUE(read(k)) << files[k].name;
  const std::string bad = (dir / "bad.cpi").string();
  std::ofstream(bad) << "SIETRONICS XRD SCAN\n10\n10.5\n0.1\nCu\n1.54\nSCANDATA\n1\n2\nx\n";
  c.current_file = bad;
  c.current_format = 12;
  testing::internal::CaptureStderr();
  lecture_fichier(c);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error reading the counts (line 10)"), std::string::npos);
  EXPECT_FALSE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 4);
  for (std::size_t k = 0; k < 4; ++k) expect_same(c.pat[k], want[k], files[k].name + " beside the others");
  fs::remove_all(dir);
}

// After the columns of a file the next read replaces the last column and
// keeps the others; a read that fails there leaves the column as it was.
// Columns of 2theta after time-of-flight data are refused.
TEST(CardomexReadingReuse, ColumnsKeptByTheNextRead) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_columns_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "cols.dat") << "10 1 2 3\n11 4 5 6\n12 7 8 9\n";
  std::ofstream(dir / "one.xy") << "20 100\n21 200\n";
  std::ofstream(dir / "bad.xy") << "20 100\n21 x\n";
  std::ofstream(dir / "tof.xy") << "1000 10\n1010 20\n";
  Cardomex c = quiet_run();
  const auto read = [&](const char* name) {
    c.current_file = (dir / name).string();
    c.current_format = 1;
    lecture_fichier(c);
    return c.data_read_ok;
  };
  ASSERT_TRUE(read("cols.dat"));
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_FALSE(read("bad.xy"));
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[2].Y, (std::vector<float>{3, 6, 9})) << "the column of a failed read is kept";
  ASSERT_TRUE(read("one.xy"));
  ASSERT_EQ(c.nb_patterns, 3);
  EXPECT_EQ(c.pat[0].Y, (std::vector<float>{1, 4, 7}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{2, 5, 8}));
  EXPECT_EQ(c.pat[2].Y, (std::vector<float>{100, 200}));
  Cardomex t = quiet_run();
  c = std::move(t);
  ASSERT_TRUE(read("tof.xy"));
  EXPECT_TRUE(c.x_is_tof);
  EXPECT_FALSE(read("cols.dat")) << "2theta columns after time-of-flight data";
  fs::remove_all(dir);
}
