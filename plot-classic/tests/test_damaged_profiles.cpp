// Profile files whose counts, indices or phases are not numbers of a sane
// size (NaN, 1e30): the read is refused with the file (and its line where
// the reader reports one), never a count or label made of them; the
// fit-profile header's errors as input errors of the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include <unistd.h>

#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const fs::path data_dir = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The sample file with its first `from` replaced by `to`.
// A file read by `reader` as the program reads it: the message printed, if any.
std::string read_with(Cardomex& c, const fs::path& file, int format, void (*reader)(Cardomex&)) {
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  c.current_file = file.string();
  c.current_format = format;
  std::ostringstream err;
  std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
  reader(c);
  std::cerr.rdbuf(before);
  return err.str();
}

std::string read_profile(Cardomex& c, const fs::path& file, int format = 101) {
  return read_with(c, file, format, lecture_rietveld_file);
}

std::string changed(const std::string& sample, const std::string& from, const std::string& to) {
  std::string t = text_of(data_dir / sample);
  const auto at = t.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? t : t.replace(at, from.size(), to);
}

struct Case {
  const char* what;
  int format;
  const char* name;
  std::string text;
  const char* message;
};

}  // namespace

TEST(DamagedProfiles, RefusedWithTheirLine) {
  const Case cases[] = {
      {"a fit-profile point count of NaN", 100, "bad.xrf", changed("sample.xrf", "points:     20", "points:    NaN"),
       "cardomex: Cardomex message: ! Erroneous format !\n"},
      {"a fit-profile peak count of NaN", 100, "bad.xrf", changed("sample.xrf", "peaks :      2", "peaks :    nan"),
       "bad.xrf Error reading line 6: number of peaks\n"},
      {"a CIF reflection phase of NaN", 105, "bad.cif", changed("sample_pd.cif", "1 1 1 1 3.13582", "1 1 1 nan 3.13582"),
       "Error reading reflections in CIF file (bad.cif, line 370)"},
      {"a CIF reflection index of 1e30", 105, "bad.cif", changed("sample_pd.cif", "2 2 0 1 1.92024", "2 1e30 0 1 1.92024"),
       "Error reading reflections in CIF file (bad.cif, line 371)"},
      // the current layout's reads name what they read; a line 2 of 2 fields adds nothing to the box
      {"a profile file cut after its title", 101, "bad.prf", "title\n  1  bad\n", "bad.prf      file (IPL2=+/- 3)\n"},
      {"a line 2 of 7 fields that does not read", 101, "bad.prf",
       "title\n  1     10     1.5x056     1.54439     0.00000     0.00000     0.00000\n",
       "bad.prf      file (IPL2=+/- 3): Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9\n"},
      {"a line 2 of 8 fields that does not read", 101, "bad.prf",
       "title\n  1     10     1.5x056     1.54439     0.00000     0.00000     0.00000    0\n",
       "bad.prf      file (IPL2=+/- 3): Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9, space code\n"},
      {"reflection counts that do not read", 101, "bad.prf",
       "title\n  1      2     1.54056     1.54439     0.00000     0.00000     0.00000\n  x  0  0\n",
       "bad.prf      file (IPL2=+/- 3): Error reading num. of reflections & Propagation vectors\n"},
      {"a fit-profile file cut before its point count", 100, "cut.xrf", "t\nf\n1\n1.54\n",
       "cut.xrf Error reading line 5: number of points\n"},
      {"an older profile file cut after its title", 101, "old.prf", "title\n3111 x\n",
       "old.prf      file (IPL2 = 1): Error reading: THMAX,THMIN,STEP,IVERS"},
  };
  const fs::path dir = fs::temp_directory_path() / ("cardomex_damaged_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::ofstream(dir / k.name, std::ios::binary) << k.text;
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.current_file = (dir / k.name).string();
    c.current_format = k.format;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_rietveld_file(c);
    std::cerr.rdbuf(before);
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_NE(err.str().find(k.message), std::string::npos) << err.str();
  }
  // the sample files themselves read
  for (const auto& [format, name] : {std::pair{100, "sample.xrf"}, std::pair{105, "sample_pd.cif"}}) {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.current_file = (data_dir / name).string();
    c.current_format = format;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_rietveld_file(c);
    std::cerr.rdbuf(before);
    EXPECT_TRUE(c.data_read_ok) << name << ": " << err.str();
  }
  // Profile files longer than Max_Points: the capacities grow, the whole
  // file read.
  const fs::path corpus = fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles";
  for (const auto& [name, points] : {std::pair{"brucite.prf", 41}, std::pair{"gr.prf", 0}}) {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.max_points = 3, c.max_refl = 1;
    c.current_file = (corpus / name).string();
    c.current_format = 101;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_rietveld_file(c);
    std::cerr.rdbuf(before);
    ASSERT_TRUE(c.data_read_ok) << name << ": " << err.str();
    EXPECT_GT(c.pat[0].nombre_de_points, 3) << name;
    if (points) {
      EXPECT_EQ(c.pat[0].nombre_de_points, points);
    }
    EXPECT_GE(c.max_points, c.pat[0].nombre_de_points) << name;
    EXPECT_GE(c.max_points, c.pat[3].nombre_de_points) << name;
    EXPECT_EQ(err.str().find("MaxPoints"), std::string::npos) << err.str();
  }
  // An XND reflection file whose columns do not read: refused at its own
  // line, the reflections of the sample file as they stand.
  const std::string plg = text_of(data_dir / "sample.plg"), hkl = text_of(data_dir / "sample.hkl");
  const std::string row = "      0   2  2  0  1   47.300";
  ASSERT_NE(hkl.find(row), std::string::npos);
  for (const auto& [bad, said] : std::vector<std::pair<std::string, std::string>>{
           {"      x   2  2  0  1   47.300", "Error reading phase index! (x.hkl, line 4)"},
           {"      0   2  ?  0  1   47.300", "Error reading h, k, l indices! (x.hkl, line 4)"},
           {"      0   2  2  0  w   47.300", "Error reading wavelength index! (x.hkl, line 4)"},
           {row, ""}}) {
    std::ofstream(dir / "x.plg", std::ios::binary) << plg;
    std::ofstream(dir / "x.hkl", std::ios::binary) << std::string(hkl).replace(hkl.find(row), row.size(), bad);
    Cardomex c;
    const std::string err = read_profile(c, (dir / "x.plg"), 106);
    if (said.empty()) {
      EXPECT_TRUE(c.data_read_ok) << err;
      ASSERT_GE(c.refl_labels.size(), 2u);
      EXPECT_EQ(c.refl_labels[1], "(  2  2  0)");
    } else {
      EXPECT_FALSE(c.data_read_ok) << bad;
      EXPECT_NE(err.find(said), std::string::npos) << err;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

namespace {

// A data file read as the program reads it: the message printed, if any.
std::string read_data(Cardomex& c, const fs::path& file, int format) { return read_with(c, file, format, lecture_fichier); }

}  // namespace

// Infinity, NaN and a UXD header value that is no number are refused with the
// file and the line, whether the program's own reader or the library's reads
// the file.
TEST(DamagedData, InfinityNanAndCutScansRefused) {
  const std::string uxd_head = "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=8\n_COUNTS\n";
  const Case cases[] = {
      {"Infinity in an XY file", 1, "inf.dat", "10.0 5\n10.1 inf\n10.2 7\n",
       "A value is infinite or not a number (NaN) ! (inf.dat, line 2)"},
      {"NaN in an XY file", 1, "nan.dat", "! a comment\n10.0 5\n10.1 6\n10.2 NaN\n",
       "A value is infinite or not a number (NaN) ! (nan.dat, line 4)"},
      {"an overflow in an XY file", 1, "big.dat", "10.0 5\n10.1 1e39\n", "(big.dat, line 2)"},
      {"Infinity in a UXD scan", 9, "inf.uxd", uxd_head + "1 2 3 4\n5 -Infinity 7 8\n",
       "A value is infinite or not a number (NaN) (line 6) (inf.uxd)"},
      {"a UXD header value that is no number", 9, "letter.uxd", "_START=1O.0\n_STEPSIZE=0.1\n_STEPCOUNT=8\n_COUNTS\n1 2\n",
       "Error reading the value of _START: 1O.0 (letter.uxd, line 1)"},
      {"a UXD step count that is no number", 9, "count.uxd", "_START=10\n_STEPSIZE=0.1\n_STEPCOUNT=8a\n_COUNTS\n1 2\n",
       "Error reading the value of _STEPCOUNT: 8a (count.uxd, line 3)"},
      {"every scan: a header value that is no number", 56, "scans.uxd",
       uxd_head + "1 2\n; scan 2\n_STEPTIME=one\n_START=10\n_COUNTS\n1 2\n",
       "Error reading the value of _STEPTIME: one (scans.uxd, line 7)"},
  };
  const fs::path dir = fs::temp_directory_path() / ("cardomex_damaged_data_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::ofstream(dir / k.name, std::ios::binary) << k.text;
    Cardomex c;
    const std::string err = read_data(c, dir / k.name, k.format);
    EXPECT_FALSE(c.data_read_ok);
    EXPECT_EQ(c.nb_patterns, 0);
    EXPECT_NE(err.find(k.message), std::string::npos) << err;
  }
  // whole, the same files read; a scan that ends before its count keeps the counts read
  std::ofstream(dir / "ok.uxd", std::ios::binary) << uxd_head + "1 2 3 4\n5 6 7 8\n";
  std::ofstream(dir / "ok.dat", std::ios::binary) << "10.0 5\n10.1 6\n10.2 7\n";
  std::ofstream(dir / "cut.uxd", std::ios::binary) << uxd_head + "1 2 3 4\n5 6\n";
  // a data line that does not read ends the scan's data, the counts of the
  // lines before it kept; a ";"-separated field, the counts before the field
  std::ofstream(dir / "word.uxd", std::ios::binary) << uxd_head + "1 2 3 4\n5 6 7 x\n";
  std::ofstream(dir / "field.uxd", std::ios::binary) << uxd_head + "1;2;3;4\n5;6;7;x\n";
  std::ofstream(dir / "angle.uxd", std::ios::binary)
      << "_START=10\n_STEPSIZE=0.1\n_2THETACOUNTS\n10.0 1 2 3\n10.3 4 5 6\nl0.6 7 8 9\n";
  std::ofstream(dir / "cuts.uxd", std::ios::binary) << uxd_head + "1 2 3 4\n5 6\n; scan 2\n" + uxd_head + "9 8 7\n";
  for (const auto& [format, name, n] : {std::tuple{9, "ok.uxd", 8}, std::tuple{1, "ok.dat", 3}, std::tuple{9, "cut.uxd", 6}, std::tuple{9, "word.uxd", 4},
                                        std::tuple{9, "field.uxd", 7}, std::tuple{9, "angle.uxd", 6},
                                        std::tuple{56, "cuts.uxd", 6}}) {
    Cardomex c;
    const std::string err = read_data(c, dir / name, format);
    ASSERT_TRUE(c.data_read_ok) << name << ": " << err;
    EXPECT_EQ(c.pat[0].nombre_de_points, n) << name;
    EXPECT_FLOAT_EQ(c.pat[0].X[n - 1], 10.0f + 0.1f * static_cast<float>(n - 1)) << name;
    if (format == 56) {
      EXPECT_EQ(c.pat[1].nombre_de_points, 3) << name;
    }
    // the report of the line or field that does not read
    const std::map<std::string, std::string> said = {
        {"word.uxd", " >>  5 6 7 x"}, {"field.uxd", "n =      7"}, {"angle.uxd", " >>      6"}};
    if (said.count(name)) {
      EXPECT_NE(err.find(said.at(name)), std::string::npos) << name << ": " << err;
      EXPECT_NE(err.find("ERROR in file"), std::string::npos) << name << ": " << err;
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// UXD counts beyond Max_Points = 8: in blank-separated lines the line that
// would bring the count to 8 or beyond is not counted; lines of ";"-separated
// values keep the first 8; the notice comes in both.
TEST(DamagedData, UxdCountsBeyondMaxPoints) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_uxd_max_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string head = "_START=10\n_STEPSIZE=0.1\n_COUNTS\n";
  const std::string two = "_START=10\n_STEPSIZE=0.1\n_2THETACOUNTS\n";
  struct Uxd {
    int format;
    const char* name;
    std::string text;
    int kept, kept2;
  };
  const Uxd cases[] = {
      {9, "three.uxd", head + "1 2 3\n4 5 6\n7 8 9\n", 6, 0},
      {9, "full.uxd", head + "1 2 3 4\n5 6 7 8\n", 4, 0},
      {9, "angles.uxd", two + "10.0 1 2 3\n10.3 4 5 6\n10.6 7 8 9\n", 6, 0},
      {9, "semi.uxd", head + "1;2;3\n4;5;6\n7;8;9\n", 8, 0},
      {56, "scans.uxd", head + "1 2 3\n4 5 6\n7 8 9\n; scan 2\n" + head + "1 2\n3 4\n5 6 7 8 9\n", 6, 4},
  };
  for (const Uxd& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(dir / k.name, std::ios::binary) << k.text;
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    c.max_points = 8;
    allocate_arrays(c);
    c.current_file = (dir / k.name).string();
    c.current_format = k.format;
    std::ostringstream err;
    std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
    lecture_fichier(c);
    std::cerr.rdbuf(before);
    ASSERT_TRUE(c.data_read_ok) << err.str();
    EXPECT_EQ(c.pat[0].nombre_de_points, k.kept);
    EXPECT_FLOAT_EQ(c.pat[0].Y[k.kept - 1], static_cast<float>(k.kept));
    if (k.kept2) {
      EXPECT_EQ(c.pat[1].nombre_de_points, k.kept2);
    }
    EXPECT_NE(err.str().find("! NPTS = 8. Please increase MaxPoints"), std::string::npos) << err.str();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Lines ended by a CR alone (files of older Macintosh programs) are lines:
// every point is read, by the program's reader and by the library's.
TEST(DamagedData, CrOnlyLineEnds) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_cr_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string xy = "! 41 points\r";
  for (int i = 0; i <= 40; ++i) xy += std::to_string(20 + i) + ".0 " + std::to_string(100 + 3 * i) + "\r";
  std::ofstream(dir / "pesa.txt", std::ios::binary) << xy;
  std::ofstream(dir / "cr.uxd", std::ios::binary) << "_START=10\r_STEPSIZE=0.1\r_STEPCOUNT=6\r_COUNTS\r1 2 3 4\r5 6\r";
  for (const auto& [format, name, n] : {std::tuple{1, "pesa.txt", 41}, std::tuple{9, "cr.uxd", 6}}) {
    Cardomex c;
    const std::string err = read_data(c, dir / name, format);
    ASSERT_TRUE(c.data_read_ok) << name << ": " << err;
    ASSERT_EQ(c.pat[0].nombre_de_points, n) << name;
    EXPECT_FLOAT_EQ(c.pat[0].Y[n - 1], format == 1 ? 220.0f : 6.0f) << name;
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// An older profile file (IPL2 = 1) of five phases: its counts line holds
// ten fields of 5 columns, the last two phases with one propagation vector.
TEST(DamagedProfiles, OlderProfileCountsInFiveColumns) {
  auto I = [](int v, int w) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
  };
  std::string t = "five phases\n3111 old\n  10.040  10.000  0.02000       3\n";
  t += I(5, 3) + I(3, 7) + "   1.54056   1.54056   0.00000   0.00000   0.00000\n";
  for (int v : {1, 1, 1, 1, 1, 0, 0, 0, 1, 1}) t += I(v, 5);
  t += "\n  100.0   300.0   200.0 \n   98.0   310.0   190.0 \n";
  for (int p = 1; p <= 5; ++p) t += I((p << 27) + (1 << 24) + (129 << 16) + (128 << 8) + 128, 10);
  t += "\n";
  for (int p = 1; p <= 5; ++p) t += "  10.020";
  t += "\n       0\n   0.5000   0.0000   0.0000\n   0.0000   0.5000   0.0000\n";
  t += "  0  0  0  1  1\n";
  const fs::path dir = fs::temp_directory_path() / ("cardomex_ipl2_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "five.prf", std::ios::binary) << t;
  Cardomex c;
  const std::string err = read_profile(c, (dir / "five.prf"));
  fs::remove_all(dir);
  ASSERT_TRUE(c.data_read_ok) << err;
  ASSERT_EQ(c.pat[3].nombre_de_points, 5);
  ASSERT_EQ(c.pat[3].kvec.size(), 5u);
  EXPECT_EQ(c.pat[3].kvec[3], 1);
  EXPECT_EQ(c.pat[3].kvec[4], 1);
  // its lambda1 is the wavelength of the pointer's read-out
  EXPECT_TRUE(c.wavelength_known);
  EXPECT_FLOAT_EQ(c.file_wavelength, 1.54056f);
}

// The older profile file's lambda1 is the read-out's wavelength even when
// it is zero: the wavelength of the file read before goes.
TEST(DamagedProfiles, OlderProfileZeroWavelengthReplacesTheLast) {
  std::string t = "no wavelength\n3111 old\n  10.040  10.000  0.02000       3\n";
  t += "  0      3   0.00000   0.00000   0.00000   0.00000   0.00000\n\n";
  t += "  100.0   300.0   200.0 \n   98.0   310.0   190.0 \n       0\n";
  const fs::path dir = fs::temp_directory_path() / ("cardomex_ipl2w_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "nowl.prf", std::ios::binary) << t;
  std::string known = t;
  known.replace(known.find("0.00000   0.00000"), 17, "1.54060   1.54440");
  std::ofstream(dir / "known.prf", std::ios::binary) << known;
  Cardomex c;
  std::string err = read_profile(c, dir / "known.prf");  // the file read before
  ASSERT_TRUE(c.wavelength_known) << err;
  ASSERT_FLOAT_EQ(c.file_wavelength, 1.5406f);
  c.current_file = (dir / "nowl.prf").string();
  std::ostringstream out;
  std::streambuf* before = std::cerr.rdbuf(out.rdbuf());
  lecture_rietveld_file(c);
  std::cerr.rdbuf(before);
  fs::remove_all(dir);
  ASSERT_TRUE(c.data_read_ok) << out.str();
  EXPECT_TRUE(c.wavelength_known);
  EXPECT_FLOAT_EQ(c.file_wavelength, 0.0f);
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 0.0f);  // asked at the next x-space change
}

// The excluded regions of the older profile file replace those held.
TEST(DamagedProfiles, OlderProfileExcludedRegionsKept) {
  std::string t = "one phase\n3111 old\n  10.060  10.000  0.02000       3\n";
  t += "  1      4   1.54056   1.54056   0.01000   0.00000   0.00000\n";  // zero shift 0.01
  t += "    1    0\n  100.0   300.0   200.0   150.0 \n   98.0   310.0   190.0   140.0 \n";
  t += " " + std::to_string((1 << 27) + (1 << 24) + (129 << 16) + (128 << 8) + 128) + "\n  10.020\n";
  t += "       1\n  10.040  10.060\n";
  const fs::path dir = fs::temp_directory_path() / ("cardomex_ipl2x_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "excl.prf", std::ios::binary) << t;
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  c.dlg.nb_excluded_regions = 2;  // regions of the file read before
  c.current_file = (dir / "excl.prf").string();
  c.current_format = 101;
  std::ostringstream err;
  std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
  lecture_rietveld_file(c);
  std::cerr.rdbuf(before);
  fs::remove_all(dir);
  ASSERT_TRUE(c.data_read_ok) << err.str();
  ASSERT_EQ(c.pat[0].nombre_de_points, 4);
  EXPECT_NEAR(c.pat[0].X[0], 9.99f, 1e-5);  // the points lose the shift, the regions keep the limits written
  ASSERT_EQ(c.dlg.nb_excluded_regions, 1);
  EXPECT_FLOAT_EQ(c.dlg.excluded_min[0], 10.04f);
  EXPECT_FLOAT_EQ(c.dlg.excluded_max[0], 10.06f);
}

// An older profile file (IPL2 = 1) of no phases: an empty counts line, the
// two profiles and no reflection marks.
TEST(DamagedProfiles, OlderProfileWithoutPhases) {
  std::string t = "no phase\n3111 old\n  10.040  10.000  0.02000       3\n";
  t += "  0      3   1.54056   1.54056   0.00000   0.00000   0.00000\n\n";
  t += "  100.0   300.0   200.0 \n   98.0   310.0   190.0 \n       0\n";
  const fs::path dir = fs::temp_directory_path() / ("cardomex_ipl2n_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "none.prf", std::ios::binary) << t;
  Cardomex c;
  const std::string err = read_profile(c, dir / "none.prf");
  fs::remove_all(dir);
  ASSERT_TRUE(c.data_read_ok) << err;
  EXPECT_EQ(err.find("Error reading"), std::string::npos) << err;
  EXPECT_EQ(c.nb_patterns, 4);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  EXPECT_FLOAT_EQ(c.pat[0].Y[2], 200.0f);
  EXPECT_FLOAT_EQ(c.pat[1].Y[1], 310.0f);
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 10.04f);
  EXPECT_EQ(c.pat[3].nombre_de_points, 0);
  EXPECT_EQ(c.prf_phases, 0);
}

// A current-layout file of 2theta data gives its patterns lambda1 as
// written, a zero one too.
TEST(DamagedProfiles, CurrentProfileLambdaAsWritten) {
  const fs::path src = fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles" / "brucite.prf";
  const fs::path dir = fs::temp_directory_path() / ("cardomex_lambda_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& [lambda1, expected] : {std::pair{"     1.54056", 1.54056f}, std::pair{"     0.00000", 0.0f}}) {
    std::string t = text_of(src);
    t.replace(t.find("     1.54056"), 12, lambda1);
    std::ofstream(dir / "l.prf", std::ios::binary) << t;
    Cardomex c;
    const std::string err = read_profile(c, (dir / "l.prf"));
    ASSERT_TRUE(c.data_read_ok) << err;
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(c.pat[k].longueur_d_onde, expected) << lambda1 << " pattern " << k + 1;
  }
  fs::remove_all(dir);
}

// The separate lists of the current layout: each reflection's wavelength
// index is the file's, a reflection of a vector index without vectors too;
// a propagation-vector line is read as text; the column-title line's
// length alone gives the layout.
TEST(DamagedProfiles, CurrentProfileWavelengthIndexOfEachReflection) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_wave_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  char refl[2][128];
  for (int j = 0; j < 2; ++j)
    std::snprintf(refl[j], sizeof refl[j], "%12.4f%37s%8.1f\t\t%3d%3d%3d\t\t%3d%3d\n", 10.1 + j * 0.1, "", -5.0, 1, 0, j,
                  1 - j, 2);
  const std::string text = std::string("title\n  1      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n") +
                           "  2  0  0\n" + std::string(46, 'x') + "\n" +
                           "     10.0000\t   100.0\t    90.0\t    10.0\t     5.0\n" +
                           "     10.2000\t   200.0\t   190.0\t    10.0\t     5.0\n" + refl[0] + refl[1];
  // combined lines under a column-title line of 52 characters naming r.l.u.
  {
    char line[2][160];
    for (int j = 0; j < 2; ++j)
      std::snprintf(line[j], sizeof line[j], "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\t%12.4f\t%8.1f\t\t%3d%3d%3d\t\t%3d\n",
                    10.0 + j * 0.2, 100.0, 90.0, 10.0, 5.0, 10.1 + j * 0.1, -5.0, 1, 0, j, 0);
    const std::string combined =
        std::string("title\n  1      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n") +
        "  2  0  0\n r.l.u." + std::string(45, 'x') + "\n" + line[0] + line[1];
    std::ofstream(dir / "c.prf", std::ios::binary) << combined;
    Cardomex c;
    const std::string err = read_profile(c, (dir / "c.prf"));
    ASSERT_TRUE(c.data_read_ok) << err;
    EXPECT_EQ(c.pat[0].nombre_de_points, 2);
    ASSERT_EQ(c.pat[3].nombre_de_points, 2);
    EXPECT_FLOAT_EQ(c.pat[3].X[1], 10.2f);
  }
  std::ofstream(dir / "w.prf", std::ios::binary) << text;
  // a vector line that holds no numbers is kept as text
  std::string with_vector = text;
  with_vector.replace(with_vector.find("  2  0  0\n"), 10, "  2  1  0\nk = (1/2, 0, 0) mag.\n");
  std::ofstream(dir / "v.prf", std::ios::binary) << with_vector;
  {
    Cardomex c;
    const std::string err = read_profile(c, (dir / "v.prf"));
    ASSERT_TRUE(c.data_read_ok) << err;
    ASSERT_EQ(c.vecteur_k.size(), 1u);
    EXPECT_EQ(c.vecteur_k[0], (std::vector<std::string>{"[k = (1/2, 0, 0) mag.          ]"}));
    EXPECT_EQ(c.pat[3].wave, (std::vector<int>{2, 2}));
  }
  Cardomex c;
  const std::string err = read_profile(c, (dir / "w.prf"));
  ASSERT_TRUE(c.data_read_ok) << err;
  ASSERT_EQ(c.pat[3].nombre_de_points, 2);
  EXPECT_EQ(c.pat[3].wave, (std::vector<int>{2, 2}));
  EXPECT_EQ(c.pat[3].kvec, (std::vector<int>{1, 0}));
  EXPECT_EQ(c.refl_labels, (std::vector<std::string>{"(  1  0  0)", "(  1  0  1)"}));
  fs::remove_all(dir);
}

// The fixed fields of an older profile file (IPL2 = 1) as the program reads
// them: the step F8.6 and the line-4 reals F10.5 (implied decimals), 7
// columns of each 8 of the intensities, the propagation-vector lines as text,
// the two integers after the step, and lambda1 as written.
TEST(DamagedProfiles, OlderProfileFixedFields) {
  struct Case {
    const char *what, *line3, *line4, *yobs, *vector;
    bool ok;
    float x1, wave, y0;
    const char* kvec;
  };
  const Case cases[] = {
      {"written with decimal points", "  10.040  10.000  0.02000       3       0",
       "  1      3   1.54056   1.54056   0.00000   0.00000   0.00000", "  100.0   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", true, 10.02f, 1.54056f, 100.0f, "[    0.5000    0.0000    0.0000]"},
      {"a step and a wavelength without decimal point", "  10.040  10.000   20000       3",
       "  1      3    154056    154056         0         0         0", "  100.0   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", true, 10.02f, 1.54056f, 100.0f, "[    0.5000    0.0000    0.0000]"},
      {"a digit in the ignored column of the intensities", "  10.040  10.000  0.02000       3",
       "  1      3   1.54056   1.54056   0.00000   0.00000   0.00000", "    1005   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", true, 10.02f, 1.54056f, 100.0f, "[    0.5000    0.0000    0.0000]"},
      {"a vector line out of its columns", "  10.040  10.000  0.02000       3",
       "  1      3   1.54056   1.54056   0.00000   0.00000   0.00000", "  100.0   300.0   200.0 ", " 0.5 0.0 0.0 mag",
       true, 10.02f, 1.54056f, 100.0f, "[ 0.5 0.0 0.0 mag              ]"},
      {"no wavelength: none is taken for it", "  10.040  10.000  0.02000       3",
       "  1      3   0.00000   0.00000   0.00000   0.00000   0.00000", "  100.0   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", true, 10.02f, 0.0f, 100.0f, "[    0.5000    0.0000    0.0000]"},
      {"a version that is no integer", "  10.040  10.000  0.02000     3.5",
       "  1      3   1.54056   1.54056   0.00000   0.00000   0.00000", "  100.0   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", false, 0, 0, 0, ""},
      {"a further field that is no integer", "  10.040  10.000  0.02000       3     x.y",
       "  1      3   1.54056   1.54056   0.00000   0.00000   0.00000", "  100.0   300.0   200.0 ",
       "    0.5000    0.0000    0.0000", false, 0, 0, 0, ""},
  };
  const fs::path dir = fs::temp_directory_path() / ("cardomex_ipl2f_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& k : cases) {
    std::string t = std::string("fields\n3111 old\n") + k.line3 + "\n" + k.line4 + "\n    1    1\n";
    t += std::string(k.yobs) + "\n   98.0   310.0   190.0 \n";
    t += " " + std::to_string((1 << 27) + (1 << 24) + (129 << 16) + (128 << 8) + 128) + "\n  10.020\n       0\n";
    t += std::string(k.vector) + "\n  1\n";
    std::ofstream(dir / "f.prf", std::ios::binary) << t;
    Cardomex c;
    const std::string err = read_profile(c, (dir / "f.prf"));
    ASSERT_EQ(c.data_read_ok, k.ok) << k.what << ": " << err;
    if (!k.ok) {
      EXPECT_NE(err.find("Error reading: THMAX,THMIN,STEP,IVERS"), std::string::npos) << k.what << err;
      continue;
    }
    ASSERT_EQ(c.pat[0].nombre_de_points, 3) << k.what;
    EXPECT_NEAR(c.pat[0].X[1], k.x1, 1e-5) << k.what;
    EXPECT_NEAR(c.pat[0].longueur_d_onde, k.wave, 1e-6) << k.what;
    EXPECT_FLOAT_EQ(c.pat[0].Y[0], k.y0) << k.what;
    EXPECT_TRUE(c.x_is_2theta) << k.what;
    ASSERT_EQ(c.vecteur_k.size(), 1u) << k.what;
    ASSERT_EQ(c.vecteur_k[0].size(), 1u) << k.what;
    EXPECT_EQ(c.vecteur_k[0][0], k.kvec) << k.what;
    ASSERT_EQ(c.pat[3].kvec.size(), 1u) << k.what;
    EXPECT_EQ(c.pat[3].kvec[0], 1) << k.what;
  }
  fs::remove_all(dir);
}

// A fit-profile file whose peak-count line has no colon: the count is read
// from the whole line.
TEST(FitProfileFile, PeakCountLineWithoutColon) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_xrf_colon_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "nocolon.xrf";
  std::ofstream(file, std::ios::binary) << changed("sample.xrf", " => Numb.of.peaks :      2", "       2");
  Cardomex c;
  const std::string err = read_profile(c, file, 100);
  EXPECT_TRUE(c.data_read_ok) << err;
  EXPECT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.pat[0].nombre_de_points, 20);
  EXPECT_EQ(c.pat[4].nombre_de_points, 2);
  ASSERT_EQ(c.Profile_parameter.size(), 2u);
  EXPECT_FLOAT_EQ(c.Profile_parameter[1][0], 40.2f);
  EXPECT_FLOAT_EQ(c.pat[4].X[0], 28.44f);
  fs::remove_all(dir);
}

// A fit-profile file with more peaks than points, or whose data end early or
// hold an unreadable field: the peaks are the ones its lines carry, and a
// short or damaged file is refused with its line, nothing of an earlier plot
// taken for its points.
TEST(FitProfileFile, PeaksBeyondThePointsAndDamagedData) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_xrf_damaged_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const auto first_lines = [](int n) {
    std::istringstream in(text_of(data_dir / "sample.xrf"));
    std::string t, l;
    for (int k = 0; k < n && std::getline(in, l); ++k) t += l + "\n";
    return t;
  };
  struct Xrf {
    const char* what;
    std::string text;
    int points, peaks;    // read: the profile's points and the peaks of pattern 5
    const char* message;  // refused: the message
  };
  const Xrf cases[] = {
      {"25 peaks on 20 points", changed("sample.xrf", "peaks :      2", "peaks :     25"), 20, 20, ""},
      {"a file ending at its 5th point", first_lines(12), 0, 0,
       "Error reading the profile: the file ends before its points (p.xrf, line 12)"},
      {"an unreadable observed count", changed("sample.xrf", "   8045.00", "    80x5.0"), 0, 0,
       "Error reading the profile point 3 (p.xrf, line 10)"},
      {"a header ending at its 3rd line", first_lines(3), 0, 0, "Error reading line 4: wavelength"},
  };
  for (const auto& k : cases) {
    std::ofstream(dir / "p.xrf", std::ios::binary) << k.text;
    Cardomex c;
    const std::string err = read_profile(c, dir / "p.xrf", 100);
    ASSERT_EQ(c.data_read_ok, k.points > 0) << k.what << ": " << err;
    if (k.points == 0) {
      EXPECT_NE(err.find(k.message), std::string::npos) << k.what << ": " << err;
      continue;
    }
    EXPECT_EQ(c.pat[0].nombre_de_points, k.points) << k.what;
    EXPECT_EQ(c.pat[4].nombre_de_points, k.peaks) << k.what;
    EXPECT_EQ(c.Profile_parameter.size(), static_cast<std::size_t>(k.peaks)) << k.what;
    EXPECT_FLOAT_EQ(c.pat[4].X[1], 28.6f) << k.what;
    EXPECT_FLOAT_EQ(c.Profile_parameter[1][0], 40.2f) << k.what;
    EXPECT_FLOAT_EQ(c.pat[4].X[2], 0.0f) << k.what << ": a line of five fields has no peak";
  }
  fs::remove_all(dir);
}
