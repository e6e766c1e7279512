// cardomex's peak files of the automatic search (".APS", ".PRN") from the
// menu (in calls and in a run of the program), read back against the
// search's list; the counter files of formats 54 and 55 read by the
// dispatcher, the format dialog, a keyword command file and the command
// line of the program, refused with their line when they do not follow
// their layout; the profile-fitting backups written when a set-up is
// accepted after a read of a file with a header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/fit_backups.h"

namespace fs = std::filesystem;
using namespace cardomex;
using Answer = rwkit::DialogAnswer;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("CARDOMEX_SCRIPT");
  return true;
}();

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> v;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double d; in >> d;) v.push_back(d);
  return v;
}

float pv(float x, float c, float area, float fwhm, float eta) {
  const float d = x - c, ln2 = std::log(2.0f), pi = 3.14159265f;
  const float L = 2 / (pi * fwhm) / (1 + 4 * d * d / (fwhm * fwhm));
  const float G = 2 * std::sqrt(ln2 / pi) / fwhm * std::exp(-4 * ln2 * d * d / (fwhm * fwhm));
  return area * (eta * L + (1 - eta) * G);
}

class CardomexPeakFiles : public testing::Test {
 protected:
  fs::path dir, home;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_peaks_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  // The three-point time-of-flight pattern bank.xy read as pattern 1.
  void read_bank(Cardomex& c) {
    read(c, write("bank.xy", "5000 10\n5500 110\n6000 12\n"), 1);
    ASSERT_EQ(c.nb_patterns, 1);
  }
  // The program on the arguments in the test's folder, its person the
  // script; the exit status.
  int program(const std::vector<std::string>& args, const std::string& steps) {
    write("session.script", steps);
    const pid_t pid = ::fork();
    if (pid == 0) {
      setenv("CARDOMEX", dir.c_str(), 1);
      setenv("HOME", dir.c_str(), 1);
      setenv("CARDOMEX_SCRIPT", (dir / "session.script").c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(CARDOMEX_EXE)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(CARDOMEX_EXE, argv.data());
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  static Cardomex run() {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    return c;
  }
  // The file read with the format; the messages it gave (standard error of
  // a command-file run).
  static std::string read(Cardomex& c, const std::string& file, int format) {
    c.current_file = file;
    c.current_format = format;
    testing::internal::CaptureStderr();
    lecture_fichier(c);
    return testing::internal::GetCapturedStderr();
  }
};

// The peaks of one block of a peak file: (position, intensity, background).
std::vector<std::vector<double>> peak_rows(const std::vector<std::string>& lines, std::size_t from, std::size_t n) {
  std::vector<std::vector<double>> rows;
  for (std::size_t i = from; i < from + n && i < lines.size(); ++i) rows.push_back(numbers(lines[i]));
  return rows;
}

void expect_rows_are_the_peaks(const std::vector<std::vector<double>>& rows, const Calc_State& s, const char* what) {
  ASSERT_EQ(rows.size(), s.position_pic.size()) << what;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u) << what << " line " << i;
    const float v[3] = {s.position_pic[i], s.intensite_pic[i], s.background_pic[i]};
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(rows[i][j], v[j], 6e-6 + 2e-7 * std::fabs(v[j])) << what << " peak " << i;
  }
}

}  // namespace

// A search on brucite.xy, then "Save peaks" twice into one file (two
// blocks) and "Save peaks as .PRN file" (a cancelled selector first): the
// files hold the search's list; before any search the items do nothing.
TEST_F(CardomexPeakFiles, SearchOnBruciteSavedAsApsAndPrn) {
  Cardomex c = run();
  read(c, std::string(TELK_SOURCE_DIR) + "/examples/brucite/brucite.xy", 1);
  ASSERT_TRUE(c.data_read_ok);
  dessin(c);
  script("");  // no selector may be shown
  EXPECT_EQ(rw_control(c, 403), 1);
  EXPECT_EQ(rw_control(c, 404), 1);
  EXPECT_FALSE(wkit::script_failed()) << "nothing asked without a search";
  EXPECT_FALSE(c.prn_output);
  wkit::end_script();
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  EXPECT_EQ(rw_control(c, 401), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  const Calc_State& s = c.calc;
  ASSERT_TRUE(s.search_peaks_on);
  ASSERT_GE(s.position_pic.size(), 5u);
  const std::size_t n = s.position_pic.size();
  EXPECT_EQ(static_cast<std::size_t>(c.pat[c.nb_patterns - 1].nombre_de_points), n) << "the peaks pattern";

  c.pat[0].file.short_name = " brucite.xy  ";  // the title's leading blank stays
  script("selector " + (dir / "found").string() + "\nselector " + (dir / "found.aps").string() + "\n" +
         "selector\nselector " + (dir / "found").string() + "\n");
  EXPECT_EQ(rw_control(c, 403), 1);
  EXPECT_EQ(rw_control(c, 403), 1);
  EXPECT_EQ(rw_control(c, 404), 1);  // cancelled: nothing written
  EXPECT_FALSE(fs::exists(dir / "found.prn"));
  EXPECT_EQ(rw_control(c, 404), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(c.prn_output) << "cleared after the .PRN save";

  const auto aps = lines_of(dir / "found.aps");
  ASSERT_EQ(aps.size(), 2 * (n + 3));
  for (std::size_t b : {std::size_t{0}, n + 3}) {
    EXPECT_EQ(aps[b], "! data file:  brucite.xy");
    EXPECT_EQ(aps[b + 1], "! Results of the automatic peaks search:  position   intensity    background");
    EXPECT_EQ(aps[b + 2], "!" + std::string(76, '-'));
    expect_rows_are_the_peaks(peak_rows(aps, b + 3, n), s, "aps");
  }
  EXPECT_EQ(aps[3].substr(0, 12), std::string(12, ' ')) << "(10X,3(2X,F15.5))";
  EXPECT_EQ(aps[3].size(), 10u + 3 * 17);
  const auto prn = lines_of(dir / "found.prn");
  ASSERT_EQ(prn.size(), n) << "the peak lines alone";
  expect_rows_are_the_peaks(peak_rows(prn, 0, n), s, "prn");
  EXPECT_EQ(prn[0], aps[3]);
  // The peaks lie on brucite's reflections: (001) near 18.6 degrees.
  EXPECT_NEAR(s.position_pic[0], 18.6, 0.3);
}

// The same through the program's window: the search from the menu, its
// thresholds accepted, then both saves; the files hold the peaks of the
// search's own list (peak.aps, written by the search in the current folder).
TEST_F(CardomexPeakFiles, MenuSessionOnBrucite) {
  fs::copy_file(std::string(TELK_SOURCE_DIR) + "/examples/brucite/brucite.xy", dir / "brucite.xy");
  const std::string out = (dir / "menu_peaks").string();
  ASSERT_EQ(program({"brucite.xy"}, "menu 401\nkey 0 Return\nbox 1 peaks have been found\nmenu 403\nselector " + out +
                                        "\nmenu 404\nselector " + out +
                                        "\nclose 0\nbox 1 Do you really want to quit\nbox 2 Save selected points ?\n"),
            0);
  const auto listed = lines_of(dir / "peak.aps");
  ASSERT_GT(listed.size(), 2u);
  const auto aps = lines_of(dir / "menu_peaks.aps");
  const auto prn = lines_of(dir / "menu_peaks.prn");
  const std::size_t n = listed.size() - 2;
  ASSERT_EQ(aps.size(), n + 3);
  ASSERT_EQ(prn.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto want = numbers(listed[i + 2]);
    for (const auto& got : {numbers(aps[i + 3]), numbers(prn[i])}) {
      ASSERT_EQ(got.size(), 3u);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[j], want[j], 1e-4 * std::max(1.0, std::fabs(want[j]))) << i;
    }
  }
}

// A position-sensitive detector file: a title, six header lines, `lines`
// lines of an I3 and eight F9 counts (0, 1, 2, ...); 400 cells take their
// start from columns 19-25 of line 7 (+343 - 22300, hundredths of a degree),
// 800 from "DETEC. MOVE" of line 6.
static std::string psd(int lines, const std::string& line6, const std::string& line7) {
  std::string t = "PSD run 7\nh2\nh3\nh4\nh5\n" + line6 + "\n" + line7 + "\n";
  for (int l = 0; l < lines; ++l) {
    char row[128];
    std::snprintf(row, sizeof row, "%3d", l + 1);
    t += row;
    for (int j = 0; j < 8; ++j) {
      std::snprintf(row, sizeof row, "%9d", 8 * l + j);
      t += row;
    }
    t += "\n";
  }
  return t;
}
static const std::string psd_400 = psd(50, "h6", std::string(18, ' ') + "  22957");  // from 10 degrees

// Formats 54 and 55 through the dispatcher: the points and their sigmas,
// and every way a file can fail its layout, named with its line.
TEST_F(CardomexPeakFiles, CounterFilesAndTheirRefusals) {
  struct Good {
    int format;
    std::string text;
    std::vector<float> x, y, sig;
    int npts;
  };
  const Good good[] = {
      {54, psd_400, {10.0f, 10.2f}, {0, 1}, {1, 1}, 400},
      {54, psd(100, "DETEC. MOVE     2000", "h7"), {20.0f, 20.1f}, {0, 1}, {1, 1}, 800},
      {55, "# one counter\nFILE run.12\n1\n2\n3\n4\n5\n6\n1234 1 2 3 49\n\n1236 1 2 3 0 end\n", {12.34f, 12.36f},
       {49, 0}, {7, 1}, 2},
  };
  for (const Good& g : good) {
    Cardomex c = run();
    const std::string err = read(c, write("good.dat", g.text), g.format);
    ASSERT_TRUE(c.data_read_ok) << g.text << err;
    ASSERT_EQ(c.nb_patterns, 1);
    const Pattern& p = c.pat[0];
    ASSERT_EQ(p.nombre_de_points, g.npts);
    for (std::size_t i = 0; i < g.x.size(); ++i) {
      EXPECT_NEAR(p.X[i], g.x[i], 1e-4f) << g.format << " " << i;
      EXPECT_FLOAT_EQ(p.Y[i], g.y[i]) << g.format << " " << i;
      EXPECT_NEAR(p.sigY[i], g.sig[i], 1e-6f) << g.format << " " << i;
    }
    EXPECT_TRUE(p.sigma);
    EXPECT_EQ(p.file.format_number, g.format);
    if (g.format == 54) {
      EXPECT_EQ(c.title, "PSD run 7");
    }
    EXPECT_TRUE(c.header_features_read);
  }
  static const char elf[] = "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0\x01\0\0\0\n\x90\xff";
  const std::string binary(elf, sizeof elf - 1);
  struct Bad {
    int format;
    std::string text;
    const char* message;
    int line;  // 0: no line named
  };
  const Bad bad[] = {
      {54, "title\n1\n2\n3\n", "! Erroneous format: a title and six header lines expected !", 4},
      {54, psd(10, "h6", "h7"), "! 80 cells: a PSD file holds 400 or 800 !", 17},
      {54, psd(50, "h6", std::string(18, ' ') + "  abcde"), "! Erroneous format: no start angle in the header !", 7},
      {54, psd(2, "h6", "h7") + "  3       1x\n", "Error reading the counts", 10},
      {55, "FIL\n1 2 3 4 5\n", "=> Erroneous format !", 0},
      {55, "FILE\n1\n2\n3\n4\n5\n6\n1234 1 2 3 49\n1236 1 2 x 5\n", "! Problem !", 9},
      {55, "FILE\n1\n2\n3\n4\n5\n6\n1234 1 2 3\n", "! Problem !", 8},
      {55, "FILE\n1\n2\n3\n4\n5\n6\n1234 1 2 3 49\n1236 1 2.5 3 5\n", "! Problem !", 9},
      {54, "", "file contains no data !!", 0},
      {55, "\n\n! nothing\n", "file contains no data !!", 0},
      {54, binary, "! Erroneous format", 0},
      {55, binary, "Erroneous format !", 0},
  };
  for (const Bad& b : bad) {
    Cardomex c = run();
    const std::string file = write("bad.00", b.text);
    const std::string err = read(c, file, b.format);
    EXPECT_FALSE(c.data_read_ok) << b.text;
    EXPECT_EQ(c.nb_patterns, 0) << "the pattern slot given back: " << b.text;
    EXPECT_NE(err.find(b.message), std::string::npos) << b.text << " gave " << err;
    if (b.line) {
      EXPECT_NE(err.find("(bad.00, line " + std::to_string(b.line) + ")"), std::string::npos) << b.text << err;
    }
    EXPECT_FALSE(c.header_features_read);
  }
  // Beyond Max_Points: the notice, the first Max_Points points kept.
  for (int format : {54, 55}) {
    Cardomex c = run();
    c.max_points = 3;
    const std::string text = format == 54 ? psd_400 : "FILE\n1\n2\n3\n4\n5\n6\n100 0 0 0 10\n200 0 0 0 20\n300 0 0 0 30\n400 0 0 0 40\n500 0 0 0 50\n";
    const std::string err = read(c, write("long.dat", text), format);
    EXPECT_TRUE(c.data_read_ok) << format;
    EXPECT_NE(err.find(format == 54 ? "! NPTS = 400. Please increase MaxPoints in" : "! NPTS = 5. Please increase MaxPoints in"),
              std::string::npos)
        << err;
    ASSERT_EQ(c.pat[0].nombre_de_points, 3);
    EXPECT_FLOAT_EQ(c.pat[0].X[2], format == 54 ? 10.4f : 3.0f);
    EXPECT_FLOAT_EQ(c.pat[0].Y[2], format == 54 ? 2.0f : 30.0f);
  }
}

// "Open raw data file" reads both formats chosen in its format dialog; a
// keyword command file reads them by number and, with a ".00" name, the
// reader follows from the extension.
TEST_F(CardomexPeakFiles, CounterFilesFromTheFormatDialogAndACommandFile) {
  const std::string f54 = write("run7.00", psd_400);
  const std::string f55 = write("scan.4x8", "FILE\n1\n2\n3\n4\n5\n6\n2000 0 0 0 1\n2100 0 0 0 4\n");
  for (int format : {54, 55}) {
    Cardomex c = run();
    // "Open raw data file": the raw family, 51 to 58 from the third item on,
    // then the file.
    rwkit::set_dialog_answers({{{{3 + format - 51, "1"}}, Answer::End::Enter}});
    script("selector " + (format == 54 ? f54 : f55) + "\n");
    EXPECT_EQ(rw_control(c, 102), 1);
    EXPECT_NE(wkit::last_selector_filter().find(format == 54 ? "*.00" : "*.*"), std::string::npos)
        << wkit::last_selector_filter();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(c.dlg.numero_format, format);
    ASSERT_TRUE(c.data_read_ok) << format;
    ASSERT_EQ(c.nb_patterns, 1);
    EXPECT_EQ(c.pat[0].nombre_de_points, format == 54 ? 400 : 2);
    EXPECT_EQ(c.pat[0].file.format_number, format);
  }
  write("both.cmd", "FILE run7.00 54\nFILE scan.4x8 55\n");
  Cardomex c = run();
  testing::internal::CaptureStderr();
  const bool ran = run_command_file(c, (dir / "both.cmd").string());
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ran) << err;
  ASSERT_EQ(c.nb_patterns, 2) << err;
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 10.4f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[2], 2.0f);
  EXPECT_FLOAT_EQ(c.pat[1].X[1], 21.0f);
  EXPECT_FLOAT_EQ(c.pat[1].sigY[1], 2.0f);
  EXPECT_EQ(get_numero_format(c, f54, 999), 54);
}

// The program itself: "cardomex run7.00" and "cardomex scan.4x8 55" plot
// the file; the plot written at the quit (last.pgf) lists it and its points.
TEST_F(CardomexPeakFiles, CounterFilesFromTheCommandLine) {
  write("run7.00", psd_400);
  write("scan.4x8", "FILE\n1\n2\n3\n4\n5\n6\n2000 0 0 0 1\n2100 0 0 0 4\n");
  struct Case {
    std::vector<std::string> args;
    std::vector<float> x, y;
  };
  const Case cases[] = {{{"run7.00"}, {10, 10.2f, 10.4f}, {0, 1, 2}}, {{"scan.4x8", "55"}, {20, 21}, {1, 4}}};
  for (const Case& k : cases) {
    fs::remove(dir / "last.pgf");
    EXPECT_EQ(program(k.args, "close 0\nbox 1 Do you really want to quit\n"), 0) << k.args[0];
    const auto pgf = lines_of(dir / "last.pgf");
    ASSERT_FALSE(pgf.empty()) << k.args[0];
    std::size_t at = 0;
    while (at < pgf.size() && pgf[at].find(k.args[0]) == std::string::npos) ++at;
    ASSERT_LT(at, pgf.size()) << "the data file listed in last.pgf";
    // The points follow the pattern's lines: x and y of each.
    std::vector<std::vector<double>> points;
    for (std::size_t i = at + 1; i < pgf.size() && points.size() < k.x.size(); ++i) {
      const auto v = numbers(pgf[i]);
      if (v.size() >= 2 && std::fabs(v[0] - k.x[points.size()]) < 1e-4) points.push_back(v);
    }
    ASSERT_EQ(points.size(), k.x.size()) << k.args[0];
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i][1], k.y[i], 1e-4) << k.args[0];
  }
}

// A constant-wavelength set-up accepted in the fitting dialog after a read
// of an instrument file (INSTRM=0, a header line) is kept in
// old_mordax_CWL.pik; after a free-format file nothing is written.
TEST_F(CardomexPeakFiles, ConstantWavelengthBackupOfTheAcceptedSetUp) {
  std::ostringstream counts;
  counts << "20.0 0.01 40.0\n";
  for (int i = 0; i <= 2000; ++i) {
    const float x = 20.0f + 0.01f * static_cast<float>(i);
    // a little of 0.05 sigma either way: no fit ends at a Chi2 of zero
    const float y = 50 + 2 * x + pv(x, 30.0f, 120.0f, 0.25f, 0.4f);
    counts << y + (i % 2 ? 0.05f : -0.05f) * std::sqrt(y) << (i % 10 == 9 ? "\n" : " ");
  }
  write("made.dat", counts.str() + "\n");
  std::ostringstream xy;
  for (int i = 0; i <= 2000; ++i) {
    const float x = 20.0f + 0.01f * static_cast<float>(i);
    const float y = 50 + 2 * x + pv(x, 30.0f, 120.0f, 0.25f, 0.4f);
    xy << x << " " << y + (i % 2 ? 0.05f : -0.05f) * std::sqrt(y) << "\n";
  }
  write("made.xy", xy.str());
  for (int format : {2, 1}) {
    fs::remove(dir / "old_mordax_CWL.pik");
    Cardomex c = run();
    read(c, (dir / (format == 2 ? "made.dat" : "made.xy")).string(), format);
    ASSERT_TRUE(c.data_read_ok);
    c.selected_short_name = format == 2 ? "made.dat" : "made.xy";  // as chosen in the file dialog
    EXPECT_EQ(c.header_features_read, format == 2);
    rw_main(c, false);
    c.zoom_xmin = 28.5f, c.zoom_xmax = 31.5f, c.zoom_ymin = 0, c.zoom_ymax = 400, c.zoom_on = true;
    dessin(c);
    EXPECT_EQ(rw_control(c, 616), 1);  // the automatic fit of the peak
    auto& m = cwl_module(c);
    ASSERT_TRUE(m.fit_shown);
    EXPECT_FALSE(fs::exists(dir / "old_mordax_CWL.pik")) << "no dialog yet";
    rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
    EXPECT_EQ(rw_control(c, 612), 1);
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    rwkit::destroy_window(c.main_window);
    if (format == 1) {
      EXPECT_FALSE(fs::exists(dir / "old_mordax_CWL.pik")) << "free-format columns have no header";
      continue;
    }
    const auto pik = lines_of(dir / "old_mordax_CWL.pik");
    ASSERT_EQ(pik.size(), 5u);
    EXPECT_EQ(pik[0], "TITLE: made.dat");
    // (2F10.4,8I6): range, peaks, cycles, 1, Inte, Inst, Jobt, Cont, 0
    ASSERT_EQ(pik[1].size(), 20u + 8 * 6);
    const auto ctl = numbers(pik[1]);
    ASSERT_EQ(ctl.size(), 10u);
    EXPECT_NEAR(ctl[0], 28.5, 0.05);
    EXPECT_NEAR(ctl[1], 31.5, 0.05);
    EXPECT_EQ(ctl[2], 1);
    EXPECT_EQ(ctl[4], 1);
    EXPECT_EQ(ctl[6], 0) << "INSTRM=0";
    EXPECT_EQ(ctl[9], 0);
    // (8F12.6): wavelengths, background ends, asymmetry, width, eta0
    ASSERT_EQ(pik[2].size(), 8u * 12);
    const auto glb = numbers(pik[2]);
    ASSERT_EQ(glb.size(), 8u);
    EXPECT_NEAR(glb[2], 50 + 2 * 28.5, 3.0);
    EXPECT_NEAR(glb[6], 0.25, 0.02) << "the mean width of the peaks";
    EXPECT_EQ(pik[3].substr(0, 24), std::string(24, ' '));
    EXPECT_EQ(pik[3].size(), 24u + 2 * 10 + 4 * 8);
    EXPECT_EQ(numbers(pik[3])[4], 1);
    // (F14.6,F14.2,2F14.6,4I3): the peak
    ASSERT_EQ(pik[4].size(), 4u * 14 + 4 * 3);
    const auto pk = numbers(pik[4]);
    EXPECT_NEAR(pk[0], 30.0, 2e-3);
    // the accepted values; the dialog's program ratio makes the refit a doublet
    EXPECT_NEAR(pk[1], m.setup.Peaks[0].Intensity, 0.5);
  }
}

// The time-of-flight set-up accepted in its dialog is kept in
// old_mordax_TOF.pik: the control line of twelve values, the globals, the
// background and the peaks; with no peak the file ends on the two
// reflection header lines.
TEST_F(CardomexPeakFiles, TimeOfFlightBackup) {
  Cardomex c = run();
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5000, s.Tof_fin = 6000, s.d2tof = 4000;
  s.Bac_Points = {{5000, 10}, {6000, 12}};
  s.Bac_Flags = {1, 0};
  s.Glb_Par = {0.1f, 0.02f, 0, 0, 30, 0.5f};
  s.Glb_Flags = {0, 0, 0, 0, 1, 1};
  s.Ncyc = 20;
  T.fit_data_file = (dir / "bank1.dat").string();
  T.jobt = 1, T.weight = 0, T.corr = 50, T.percent = 3.6f;
  const auto empty = mordax_tof_backup_text(c);
  std::vector<std::string> l;
  for (std::istringstream in(empty); std::getline(in, l.emplace_back());) {}
  l.pop_back();
  ASSERT_EQ(l.size(), 17u) << empty;
  // the name last chosen in a dialog (none yet), its leading blanks kept
  EXPECT_EQ(l[0], "TITLE: ") << "no file chosen in a dialog yet";
  c.selected_short_name = "picked.PIC";
  EXPECT_EQ(mordax_tof_backup_text(c).substr(0, 18), "TITLE: picked.PIC\n") << "the name last chosen in a dialog";
  c.selected_short_name = "  picked.PIC  ";
  EXPECT_EQ(mordax_tof_backup_text(c).substr(0, 20), "TITLE:   picked.PIC\n");
  EXPECT_EQ(mordax_cwl_backup_text(c).substr(0, 20), "TITLE:   picked.PIC\n");
  c.selected_short_name.clear();
  EXPECT_EQ(mordax_cwl_backup_text(c).substr(0, 8), "TITLE: \n");
  EXPECT_EQ(l[1], "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  EXPECT_EQ(l[2].size(), 30u + 10 * 6) << "twelve values";
  EXPECT_EQ(numbers(l[2]), (std::vector<double>{5000, 6000, 2, 0, 20, 0, 1, 0, 0, 50, 0, 4}));
  EXPECT_EQ(l[3], "   4000.000000  <=  d to T.O.F. coefficient");
  EXPECT_EQ(l[9], "       30.0000     1      <= Sig-0        &   ''   ");
  EXPECT_EQ(l[15], "!  Reflection Parameters:");
  EXPECT_EQ(l[16].substr(0, 18), "!    TOF-Bragg    ");
  // Through the dialog of a fit shown: the peak, OK.
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 5500, p.Intensity = 100;
  s.Peaks = {p};
  T.fit_shown = true;
  c.header_features_read = true;
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  const auto pik = lines_of(dir / "old_mordax_TOF.pik");
  ASSERT_EQ(pik.size(), 18u);
  EXPECT_EQ(pik[17].substr(0, 28), "     5500.0000      100.0000");
  EXPECT_EQ(numbers(pik[2])[3], 1) << "one peak";
  // A profile file read afterwards lowers the switch.
  c.current_file = (dir / "none.prf").string();
  c.current_format = 101;
  testing::internal::CaptureStderr();
  lecture_rietveld_file(c);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(c.header_features_read);
}

// "Add peak(s)" is not available: the fit runs anyway, also when the range
// held no peak; the dialog is not shown again.
TEST_F(CardomexPeakFiles, TimeOfFlightAddPeaksRunsTheFit) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.selected_pattern = 1;
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5000, s.Tof_fin = 6000, s.d2tof = 4000;
  s.Bac_Points = {{5000, 10}, {6000, 12}};
  s.Bac_Flags = {1, 1};
  s.Peaks.clear();
  T.n_fit_peaks = 0;
  T.fit_shown = true;
  rwkit::set_dialog_answers({{{}, Answer::End::Press, 42}, {{}, Answer::End::Escape}});  // 42: "Add peak(s)"
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rwkit::dialog_answers_left(), 1u) << "the dialog came back";
  rwkit::end_dialog_answers();
  EXPECT_TRUE(T.fit_shown);
  EXPECT_FALSE(T.fit_requested);
}

// The d-to-TOF coefficient accepted in the time-of-flight fit dialog is the
// pattern's conversion coefficient too: with a coefficient accepted once
// before (1000 here), the change to d-spacing divides by the new one.
TEST_F(CardomexPeakFiles, TimeOfFlightCoefficientConvertsThePattern) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.selected_pattern = 1;
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5000, s.Tof_fin = 6000, s.d2tof = 4000;
  s.Bac_Points = {{5000, 10}, {6000, 12}};
  s.Bac_Flags = {1, 1};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 5500, p.Intensity = 100;
  s.Peaks = {p};
  T.fit_shown = true;
  c.dlg.p1.assign(1, 1000.0f);
  c.dlg.coef_ok = true;
  rwkit::set_dialog_answers({{{{6, "5000.0"}}, Answer::End::Enter}});  // item 6: d to TOF coeff.
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  ASSERT_GE(c.dlg.p1.size(), 1u);
  EXPECT_FLOAT_EQ(c.dlg.p1[0], 5000.0f);
  ASSERT_TRUE(passage_tof_d(c));
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 5500.0f / 5000.0f);
}

// A time-of-flight fit that fails still counts as the fit in hand: the next
// fitting command goes back to the parameter dialog, not to a new selection.
TEST_F(CardomexPeakFiles, FailedTimeOfFlightFitReopensTheDialog) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.selected_pattern = 1;
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5200, s.Tof_fin = 5300, s.d2tof = 4000;  // no data point in the range
  s.Bac_Points = {{5200, 10}, {5300, 12}};
  s.Bac_Flags = {1, 1};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 5250, p.Intensity = 100;
  s.Peaks = {p};
  T.n_fit_peaks = 1;
  T.fit_shown = true;
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  const std::string said = testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_NE(said.find("No data point in the fitted range"), std::string::npos) << said;
  EXPECT_TRUE(T.fit_shown);
  rwkit::set_dialog_answers({{{}, Answer::End::Escape}});
  testing::internal::CaptureStderr();
  start_tof_selection(c);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "the dialog of the fit in hand";
  rwkit::end_dialog_answers();
  EXPECT_FALSE(T.fit_shown) << "Cancel ends the fit";
}

// The time-of-flight parameter dialog closed with OK untouched keeps every
// value as it was, also those of more digits than a field shows.
TEST_F(CardomexPeakFiles, TimeOfFlightDialogUntouchedKeepsTheValues) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.selected_pattern = 1;
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5200.12345f, s.Tof_fin = 5300.98765f, s.d2tof = 4000.12345f;  // no data point in the range
  s.Bac_Points = {{s.Tof_init, 10.1234567f}, {s.Tof_fin, 12.3456789f}};
  s.Bac_Flags = {1, 1};
  s.Glb_Par = {0, 0, 0.000123456789f, 0.0123456789f, 31.2345678f, 0};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 5250.12345f, p.Intensity = 100.123456f;
  p.Shift_Sigma = 0.00987654321f, p.Shift_Alpha = 0.00123456789f, p.Shift_Beta = 0.000345678912f;
  p.Shift_Eta = 0.0456789123f;
  s.Peaks = {p};
  T.n_fit_peaks = 1;
  T.fit_shown = true;
  const auto before = s;
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_EQ(s.Tof_init, before.Tof_init);
  EXPECT_EQ(s.Tof_fin, before.Tof_fin);
  EXPECT_EQ(s.d2tof, before.d2tof);
  EXPECT_EQ(s.Bac_Points[0][1], before.Bac_Points[0][1]);
  EXPECT_EQ(s.Bac_Points[1][1], before.Bac_Points[1][1]);
  for (int g = 2; g < 5; ++g) EXPECT_EQ(s.Glb_Par[g], before.Glb_Par[g]) << g;
  ASSERT_EQ(s.Peaks.size(), 1u);
  const auto& q = s.Peaks[0];
  EXPECT_EQ(q.Position, p.Position);
  EXPECT_EQ(q.Intensity, p.Intensity);
  EXPECT_EQ(q.Shift_Sigma, p.Shift_Sigma);
  EXPECT_EQ(q.Shift_Alpha, p.Shift_Alpha);
  EXPECT_EQ(q.Shift_Beta, p.Shift_Beta);
  EXPECT_EQ(q.Shift_Eta, p.Shift_Eta);
}

// A time-of-flight dialog whose peaks all lie outside the range says so in
// one box and logs its line once; the dialog then comes back without peaks.
TEST_F(CardomexPeakFiles, TimeOfFlightRangeWithoutPeaksLogsOnce) {
  Cardomex c = run();
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 5000, s.Tof_fin = 6000, s.d2tof = 4000;
  s.Bac_Points = {{5000, 10}, {6000, 12}};
  s.Bac_Flags = {1, 1};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 6500, p.Intensity = 100;
  s.Peaks = {p};
  T.n_fit_peaks = 1;
  T.fit_shown = true;
  const fs::path log = dir / "cardomex.log";
  c.log_file_name = log.string(), c.log_window_on = true;
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}, {{}, Answer::End::Escape}});
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "the dialog came back";
  rwkit::end_dialog_answers();
  c.log_window_on = false;
  EXPECT_EQ(T.n_fit_peaks, 0);
  const auto lines = lines_of(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  => !! No reflexions in the TOF range !!"), 1);
}

// A first time-of-flight fit whose resolution file does not read is given
// up: the selection ends, the report of the resolution read before stays.
TEST_F(CardomexPeakFiles, TimeOfFlightUnreadResolutionKeepsTheReport) {
  Cardomex c = run();
  Tof_Fit_State& T = c.tof;
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 5500, p.Intensity = 100;
  T.setup.Peaks = {p};
  T.n_fit_peaks = 1;
  T.fit_requested = true, T.fit_shown = false;
  c.irf.irf_file = (dir / "missing.irf").string();
  c.irf.report_window = rwkit::create_window(" Instrumental Resolution Function:", 0.2, 0.05, 0.6, 0.35);
  ASSERT_TRUE(rwkit::window_exists(c.irf.report_window));
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(T.fit_requested);
  EXPECT_FALSE(T.fit_shown);
  EXPECT_TRUE(rwkit::window_exists(c.irf.report_window));
  rwkit::destroy_window(c.irf.report_window);
}

// Time-of-flight fit curves: each file is headed by the title of the pattern
// fitted as it stands when written ("Yobs" after the first); a curve whose
// pattern number would equal the table's size is skipped.
TEST_F(CardomexPeakFiles, TimeOfFlightFinalPlotTitlesAndTableSize) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.pat[0].file.short_name = "  " + trim(c.pat[0].file.short_name) + "  ";
  const std::string title = "  " + trim(c.pat[0].file.short_name);  // leading blanks stay
  c.selected_pattern = 1;
  c.working_directory = dir.string() + "/";
  c.max_patterns = 4;
  Tof_Fit_State& T = c.tof;
  T.x = {5000, 5500, 6000}, T.yobs = {10, 110, 12}, T.ycalc = {11, 109, 12};
  T.n_fit_peaks = 1;
  c.style.resize(4);
  c.style[1].pen_width = 3;  // chosen for the slot the calculated curve takes
  tof_fit_final_plot(c, 0);
  EXPECT_EQ(lines_of(dir / "cdmx_fit.dom").at(0), "! TITLE: " + title);
  EXPECT_EQ(lines_of(dir / "cdmx_fit.cal").at(0), "! TITLE: Yobs");
  EXPECT_EQ(c.nb_patterns, 3) << "no room for the markers";
  EXPECT_EQ(c.peak_marks_pattern, 0) << "no markers' pattern";
  EXPECT_EQ(c.style[1].pen_width, 3) << "the curves set colour, marker and line, not the pen width";
  EXPECT_EQ(c.style[1].colour, 0);
}

// After an interactive time-of-flight fit the plot holds the fit's curves,
// which grey the single-pattern items: the fitting item stays on, so that
// the next fitting command reaches the dialog of the fit shown.
TEST_F(CardomexPeakFiles, TimeOfFlightFitKeepsTheFittingItem) {
  Cardomex c = run();
  std::ostringstream o;
  const double a = 0.2, b = 0.03, pos = 15222, d = pos / 7480.0, s2 = 44 * d * d + 2, r = std::sqrt(2 * s2);
  for (double x = 14800; x <= 15700; x += 4) {
    const double dt = x - pos, n = a * b / (2 * (a + b));
    double y = 30 + 30000 * n * (std::exp(0.5 * a * (a * s2 + 2 * dt)) * std::erfc((a * s2 + dt) / r) +
                                 std::exp(0.5 * b * (b * s2 - 2 * dt)) * std::erfc((b * s2 - dt) / r));
    y += (static_cast<int>(x) % 8 ? 0.3 : -0.3) * std::sqrt(y);
    o << x << " " << y << " " << std::sqrt(y) << "\n";
  }
  read(c, write("tof.xy", o.str()), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  c.x_is_tof = true, c.x_is_2theta = false;
  c.irf.irf_alfbe = {0.2f, 0.03f, 0, 0};
  c.irf.irf_sigma = {0, 44, 2};
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 14800, s.Tof_fin = 15700, s.d2tof = 7480;
  s.Bac_Points = {{14800, 30}, {15700, 30}};
  s.Bac_Flags = {1, 1};
  s.Glb_Par = {0.2f, 0.03f, 0, 44, 2, 0};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 15220, p.Intensity = 28000, p.Flags = {1, 1, 0, 0, 0, 0};
  s.Peaks = {p};
  T.fit_shown = true;  // the dialog of a fit shown
  rw_main(c, false);
  dessin(c);
  modification_menus(c);
  ASSERT_EQ(rwkit::menu_item_state(612) & rwkit::MenuGrey, 0);
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 612), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(T.fit_shown) << T.fit.Message;
  EXPECT_GT(c.nb_selected_patterns, 1) << "the fit's curves";
  EXPECT_NE(rwkit::menu_item_state(605) & rwkit::MenuGrey, 0) << "a single-pattern item";
  EXPECT_EQ(rwkit::menu_item_state(612) & rwkit::MenuGrey, 0) << "the fitting item";
  rwkit::destroy_window(c.main_window);
}

// The listing of a time-of-flight fit made from the plot is titled with the
// fitted pattern's title (a GSAS bank's name), not its file's.
TEST_F(CardomexPeakFiles, TimeOfFlightListingTitledWithThePattern) {
  std::string text;
  for (int i = 0; i <= 875; ++i) {
    const double x = 12500 + 4.0 * i;
    text += std::to_string(x) + " " + std::to_string(30 + 2000 * std::exp(-0.5 * std::pow((x - 15222) / 12, 2)) + 3 * std::sin(1.3 * i)) + "\n";
  }
  Cardomex c = run();
  read(c, write("bank.xy", text), 1);
  ASSERT_EQ(c.nb_patterns, 1);
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "BANK_1";
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 12500, s.Tof_fin = 16000, s.d2tof = 7480, s.Ncyc = 30;
  s.Bac_Points = {{12500, 28}, {16000, 27}};
  s.Bac_Flags = {1, 1};
  s.Glb_Par = {0.2f, 0.03f, 0, 44, 2, 0};
  TELK_Peak_Fitting::TOF_Peak p;
  p.Position = 15222, p.Intensity = 50000, p.Flags = {0, 1, 0, 0, 0, 0};
  s.Peaks = {p};
  T.n_fit_peaks = 1;
  T.fit_shown = true;
  rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
  testing::internal::CaptureStderr();
  tof_mordax_procedure(c);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  const auto out = lines_of(dir / "bank_PF.OUT");
  EXPECT_NE(std::find(out.begin(), out.end(), " => TITLE: BANK_1"), out.end());
  EXPECT_EQ(lines_of(dir / "bank_PF.new").at(0), "TITLE: bank.xy") << "the control file keeps the file's name";
}

// A time-of-flight selection dropped with the right button gives back the
// general status bar: a pointer move afterwards keeps its six fields.
TEST_F(CardomexPeakFiles, TimeOfFlightSelectionEndsOnTheGeneralStatusBar) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  rw_main(c, false);
  dessin(c);
  rw_control(c, 406);  // background points with the mouse: the mode's three fields
  ASSERT_EQ(rwkit::status_texts(c.main_window).size(), 3u);
  start_tof_selection(c);
  EXPECT_TRUE(tof_mordax_proc(c, rwkit::MouseRightClick, 0.5, 0.5));
  EXPECT_FALSE(c.tof.fit_requested);
  status_coordinates(c, "5500.0", "110.0");
  EXPECT_EQ(rwkit::status_texts(c.main_window).size(), 6u);
  rwkit::destroy_window(c.main_window);
}

// A selection dropped before any peak leaves the resolution report open.
TEST_F(CardomexPeakFiles, TimeOfFlightSelectionDroppedKeepsTheResolutionReport) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  rw_main(c, false);
  dessin(c);
  c.irf.report_window = rwkit::create_window(" Instrumental Resolution Function:", 0.2, 0.05, 0.6, 0.35, {}, 0);
  ASSERT_TRUE(rwkit::window_exists(c.irf.report_window));
  start_tof_selection(c);
  c.tof.fit_shown = false;
  EXPECT_TRUE(tof_mordax_proc(c, rwkit::MouseRightClick, 0.5, 0.5));
  EXPECT_FALSE(c.tof.fit_requested);
  EXPECT_TRUE(rwkit::window_exists(c.irf.report_window)) << "no peak picked: the report stays";
  rwkit::destroy_window(c.irf.report_window);
  rwkit::destroy_window(c.main_window);
}

// A new time-of-flight selection starts without peaks or background
// points; the global values, their switches and the cycles of the fit
// module stay, so that its dialog offers them again.
TEST_F(CardomexPeakFiles, TimeOfFlightSelectionKeepsTheGlobalsAndCycles) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  auto& s = c.tof.setup;
  s.Glb_Par = {0.2f, 0.03f, 1.5f, 40.0f, 2.0f, 0.1f};
  s.Glb_Flags = {1, 0, 0, 1, 0, 1};
  s.Ncyc = 12;
  s.Peaks.assign(3, {});
  s.Bac_Points = {{5000, 1}, {5500, 2}, {6000, 3}};
  start_tof_selection(c);
  EXPECT_TRUE(c.tof.fit_requested);
  EXPECT_TRUE(s.Peaks.empty());
  EXPECT_EQ(s.Bac_Points.size(), 2u);
  EXPECT_EQ(s.Glb_Par[3], 40.0f);
  EXPECT_EQ(s.Glb_Flags, (std::array<int, 6>{1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(s.Ncyc, 12);
}

// A time-of-flight click on the frame itself is outside the plot: not
// counted; one inside is the left background point.
TEST_F(CardomexPeakFiles, TimeOfFlightClickOnTheFrameIsIgnored) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  rw_main(c, false);
  dessin(c);
  start_tof_selection(c);
  const double mx = 0.5 * (c.frame_left + c.frame_right), my = 0.5 * (c.frame_top + c.frame_bottom);
  const double left = c.frame_left, right = c.frame_right, top = c.frame_top, bottom = c.frame_bottom;
  for (const auto& [x, y] : {std::pair{left, my}, std::pair{right, my}, std::pair{mx, top}, std::pair{mx, bottom}})
    EXPECT_TRUE(tof_mordax_proc(c, rwkit::MouseLeftClick, x, y));
  EXPECT_EQ(c.tof.click_count, 0) << "a click on the frame";
  EXPECT_TRUE(tof_mordax_proc(c, rwkit::MouseLeftClick, mx, my));
  EXPECT_EQ(c.tof.click_count, 1);
  rwkit::destroy_window(c.main_window);
}

// The observed curve of a time-of-flight fit goes to cdmx_fit.dom in the
// current folder, its pattern keeping its data file; the other curves
// beside the data.
TEST_F(CardomexPeakFiles, TimeOfFlightObservedCurveInTheCurrentFolder) {
  Cardomex c = run();
  ASSERT_NO_FATAL_FAILURE(read_bank(c));
  c.selected_pattern = 1;
  fs::create_directories(dir / "data");
  c.working_directory = (dir / "data").string() + "/";
  Tof_Fit_State& T = c.tof;
  T.x = {5000, 5500, 6000}, T.yobs = {10, 110, 12}, T.ycalc = {11, 109, 12};
  T.n_fit_peaks = 1;
  tof_fit_final_plot(c, 0);
  EXPECT_TRUE(fs::exists(dir / "cdmx_fit.dom"));
  EXPECT_FALSE(fs::exists(dir / "data" / "cdmx_fit.dom"));
  for (const char* f : {"cdmx_fit.cal", "obs_calc.xy", "peaks.xy"}) EXPECT_TRUE(fs::exists(dir / "data" / f)) << f;
  EXPECT_EQ(lines_of(dir / "cdmx_fit.dom").size(), 4u);
  EXPECT_EQ(fs::path(c.pat[0].file.file_name).filename(), "bank.xy") << "pattern 1 keeps its data file";
  EXPECT_EQ(c.pat[0].file.short_name, "Yobs");
  EXPECT_EQ(c.peak_marks_pattern, 4) << "the markers' pattern is recorded";
}
