// cardomex's File menu opening, saving and printing commands, the (hkl)
// choice of single-crystal scans, the reloads of the data and profile files,
// the profile-file series buttons, Open PRF and the three program buttons:
// through the dispatcher under the kit's script (selectors, dialogs, boxes
// answered), the files written read back, the logs and the argument vectors
// that stubs on the PATH record; and a whole scripted run of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/session_fixture.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/writers/plot_file_detail.h"
#include "plot-classic/writers/save_menu.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const fs::path data_dir = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// brucite.prf made once by zdvk from the bundled example.
fs::path brucite_prf() {
  static const fs::path prf = [] {
    const fs::path d = fs::temp_directory_path() / ("cardomex_file_commands_prf_" + std::to_string(::getpid()));
    fs::create_directories(d);
    const fs::path ex = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
    for (const char* f : {"brucite.pcr", "brucite.xy", "brucite.irf"})
      fs::copy_file(ex / f, d / f, fs::copy_options::overwrite_existing);
    const fs::path here = fs::current_path();
    fs::current_path(d);
    const auto r = platform::run_program({ZDVK_PATH, "brucite", "brucite.xy"}, (d / "zdvk.out").string(), "/dev/null");
    fs::current_path(here);
    EXPECT_TRUE(r.ok && r.exit_status == 0) << r.error;
    return d / "brucite.prf";
  }();
  return prf;
}

class FileCommands : public cardomex_tests::Session_Folder {
 protected:
  std::string path_before;
  void SetUp() override {
    // The log stays on through the resets: the settings ask for it.
    open_folder("cardomex_file_commands_", "[OPTIONS]\nwrite_log_file = y\n", "bin");
    path_before = platform::get_env("PATH").value_or("/usr/bin:/bin");
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", path_before.c_str(), 1);
    Session_Folder::TearDown();
  }
  void stub(const std::string& name) {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string calls() {
    for (int i = 0; i < 200 && !fs::exists(dir / "calls.txt"); ++i) ::usleep(20000);
    ::usleep(50000);
    return text_of(dir / "calls.txt");
  }
  void copy(const std::string& name, const std::string& as = {}) {
    fs::copy_file(data_dir / name, dir / (as.empty() ? name : as), fs::copy_options::overwrite_existing);
  }
  // The plot file saved by command 125, its selector answered with `plot`.
  void save_plot(Cardomex& c, const std::string& plot) {
    script("selector " + plot + "\nbox 1 " + fs::path(plot).filename().string() + " file has been created\n");
    rw_control(c, 125);
    done();
  }
  // The plot file of a three-point pattern p.xy, saved as look.CDMX.
  std::string saved_plot_of_p() {
    std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
    Cardomex c = run();
    read(c, dir / "p.xy", 1);
    const std::string plot = (dir / "look.CDMX").string();
    save_plot(c, plot);
    return plot;
  }
  // A file read as the dispatcher reads it.
  static void read(Cardomex& c, const fs::path& file, int format) {
    c.current_file = file.string();
    c.current_format = format;
    if (format >= 100 && format <= 106) lecture_rietveld_file(c);
    else lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok) << file;
  }
};

// ---- Each opening command's own name in its selector

TEST_F(FileCommands, EachOpeningCommandReopensOnItsOwnFile) {
  copy("nacl01.dat");
  std::ofstream(dir / "two.xyy") << "! XYY file\n!2theta\ty1\ty2\n10\t5\t7\n11\t6\t8\n";
  const std::string pattern = (dir / "nacl01.dat").string(), xyy = (dir / "two.xyy").string();
  // Format 1 (item 3 of the format dialog, OK its button 19), then the selector.
  const std::string format_1 = "field 3 0 1\nbutton 19 0\n";
  const std::string extensions = "*.XY;*.DAT;*.BGR;*.EPF;*.XYN";
  Cardomex c = run();
  // Nothing chosen yet: the selector offers the format's extensions.
  script(format_1 + "selector " + pattern + "\n");
  rw_control(c, 101);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(platform::file_name_part(wkit::last_selector_name()), extensions);
  script("selector " + xyy + "\n");
  rw_control(c, 109);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_NE(wkit::last_selector_name(), pattern) << "the multi-column file has its own name";
  const int held = c.nb_patterns;
  // The pattern file's selector on the pattern file, not on the last file
  // chosen; cancelled, it starts from the extensions again.
  script(format_1 + "selector\n");
  rw_control(c, 101);
  done();
  EXPECT_EQ(wkit::last_selector_name(), pattern);
  script(format_1 + "selector\n");
  rw_control(c, 101);
  done();
  EXPECT_EQ(platform::file_name_part(wkit::last_selector_name()), extensions);
  EXPECT_EQ(c.nb_patterns, held) << "a cancelled choice leaves the plot";
  script("selector\n");
  rw_control(c, 109);
  done();
  EXPECT_EQ(wkit::last_selector_name(), xyy);
  // Another cancel keeps the multi-column file's name.
  script("selector\n");
  rw_control(c, 109);
  done();
  EXPECT_EQ(wkit::last_selector_name(), xyy);
}

// ---- Open raw data file and save UXD file as single scans

TEST_F(FileCommands, RawDataFileThenItsScansSavedOneByOne) {
  copy("scans.uxd");
  Cardomex c = run();
  script("field 8 0 1\nbutton 11 0\nselector " + (dir / "scans.uxd").string() + "\nbutton 3 0\nbutton 3 0\n");
  EXPECT_EQ(rw_control(c, 102), 1);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.raw_data_plot);
  const std::string l = log();
  EXPECT_NE(l.find("> Open a raw data file:"), std::string::npos);
  EXPECT_NE(l.find("          format:    56. UXD multiscans (Socabim)"), std::string::npos);
  EXPECT_NE(l.find("          file name: " + (dir / "scans.uxd").string()), std::string::npos);

  script("box 1    2 individual scan files have been created (INSTRM10 format).\n");
  EXPECT_EQ(rw_control(c, 123), 1);
  EXPECT_EQ(rwkit::last_box_title(), "Cardomex message:");
  // The list of the scan files beside them.
  std::ifstream list(dir / "scans_scans.buf");
  std::vector<std::string> listed;
  for (std::string l; std::getline(list, l);) listed.push_back(l);
  EXPECT_EQ(listed, (std::vector<std::string>{"scans_s1.dat", "scans_s2.dat"}));
  // Each file read back by the program's free-format reader holds its scan.
  for (int j = 1; j <= 2; ++j) {
    const fs::path f = dir / ("scans_s" + std::to_string(j) + ".dat");
    ASSERT_TRUE(fs::exists(f)) << f;
    std::ifstream in(f);
    std::vector<std::string> head(11);
    for (auto& l : head) std::getline(in, l);
    EXPECT_EQ(head[0], "! File created by Cardomex ");
    EXPECT_EQ(head[1], "! INITIAL .UXD FILE: " + (dir / "scans.uxd").string());
    EXPECT_EQ(head[2], "! SCAN #:               " + std::to_string(j));
    EXPECT_EQ(head[3], "! ZANDROVI format:   INSTRM_10 (X,Y,sig)");
    EXPECT_EQ(head[6], "! DIFFRACTOMETER:    ");
    EXPECT_EQ(head[7].rfind("! WAVE (A):            ", 0), 0u) << head[7];
    EXPECT_EQ(head[8], "! NUMBER OF DATA:    " + fortran_io::write_I(c.pat[j - 1].nombre_de_points, 6));
    EXPECT_EQ(head[9], "! ");
    Cardomex d = run();
    read(d, f, 1);
    const Pattern &a = c.pat[j - 1], &b = d.pat[0];
    ASSERT_EQ(b.nombre_de_points, a.nombre_de_points) << f;
    for (int i = 0; i < a.nombre_de_points; i += 7) {
      EXPECT_NEAR(b.X[i], a.X[i], 1e-4) << f << " point " << i;
      EXPECT_NEAR(b.Y[i], a.Y[i], 1e-3 * std::max(1.0f, a.Y[i])) << f << " point " << i;
      EXPECT_NEAR(b.sigY[i], a.sigY[i], 1e-3 * std::max(1.0f, a.sigY[i])) << f << " point " << i;
    }
  }
}

// A data file named without a dot has an empty stem: the scan files and
// their list are named by the endings alone.
TEST_F(FileCommands, ScansOfADataFileWithoutDotNamedByTheirEndings) {
  copy("scans.uxd", "scans");
  Cardomex c = run();
  read(c, dir / "scans", 56);
  ASSERT_EQ(c.nb_patterns, 2);
  c.working_directory = "/";
  script("box 1    2 individual scan files have been created (INSTRM10 format).\n");
  EXPECT_EQ(rw_control(c, 123), 1);
  for (const char* f : {"_s1.dat", "_s2.dat", "_scans.buf"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "scans_scans.buf"));
  EXPECT_EQ(fs::path(c.working_directory), fs::path(dir.string() + "/")) << "the data file's folder is the working one";
}

TEST_F(FileCommands, RawDataFileTakesTheScaleShown) {
  copy("scans.uxd");
  copy("nacl01.dat");
  Cardomex plain = run();
  read(plain, dir / "scans.uxd", 56);
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  sqrt_y_scale(c, "no_plot");
  script("field 8 0 1\nbutton 11 0\nselector " + (dir / "scans.uxd").string() + "\nbutton 3 0\nbutton 3 0\n");
  rw_control(c, 102);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.y_scale_sqrt);
  ASSERT_EQ(c.pat[1].nombre_de_points, plain.pat[1].nombre_de_points);
  for (int i = 0; i < c.pat[1].nombre_de_points; i += 11)
    EXPECT_NEAR(c.pat[1].Y[i], std::sqrt(plain.pat[1].Y[i]), 1e-3 * std::max(1.0f, c.pat[1].Y[i])) << i;
}

TEST_F(FileCommands, RawDataFileRefusals) {
  copy("scans.uxd");
  copy("nacl01.dat");
  // Time-of-flight data held: refused before any selector.
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  c.x_is_tof = true, c.x_is_2theta = false;
  script("field 8 0 1\nbutton 11 0\nbox 1 Constant wavelength data cannot be mixed with time of flight data: please reset\n");
  rw_control(c, 102);
  EXPECT_EQ(c.nb_patterns, 1);
  // A resolution file held with constant-wavelength data.
  c.x_is_tof = false, c.x_is_2theta = true;
  c.irf.irf_loaded = true;
  script("field 8 0 1\nbutton 11 0\nbox 1 Diffraction data can not be mixed with a IRF file\n");
  rw_control(c, 102);
  EXPECT_EQ(c.nb_patterns, 1);
  c.irf.irf_loaded = false;
  // Cancelled format dialog or selector: nothing read.
  script("key 0 Escape\nfield 8 0 1\nbutton 11 0\nselector\n");
  rw_control(c, 102);
  rw_control(c, 102);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_FALSE(c.raw_data_plot);
  // All the room taken.
  c.max_patterns = 1;
  script("box 1 !! Max_Patterns =   1 in Cardomex.set !!\n");
  rw_control(c, 102);
  // Single scans of any data held: one file per pattern and the list.
  script("box 1    1 individual scan files have been created (INSTRM10 format).\n");
  rw_control(c, 123);
  EXPECT_TRUE(fs::exists(dir / "nacl01_s1.dat"));
  EXPECT_TRUE(fs::exists(dir / "nacl01_scans.buf"));
}

// A single-crystal F2calc-F2obs plot (no profile plot flag) is replaced by
// the raw data file, not joined.
TEST_F(FileCommands, RawDataFileReplacesASingleCrystalProfile) {
  copy("scans.uxd");
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  c.crystal_prf_plot = c.plot_F2_F2 = true, c.rietveld_plot = false;
  script("field 8 0 1\nbutton 11 0\nselector " + (dir / "scans.uxd").string() + "\nbutton 3 0\nbutton 3 0\n");
  rw_control(c, 102);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_FALSE(c.crystal_prf_plot);
  EXPECT_EQ(trim(c.pat[0].file.file_name), (dir / "scans.uxd").string());
}

// ---- The four microstructure files

TEST_F(FileCommands, MicrostructureFilesOfEachKind) {
  copy("sample.mic");
  copy("sample.whp");
  std::ofstream(dir / "sample.ass") << "! size-strain\n 0.010 0.0040\n 0.020 0.0050\n 0.030 0.0065\n";
  {
    std::ofstream ipc(dir / "sample.ipc");
    for (int r = 1; r <= 3; ++r) {
      for (int k = 0; k < 19; ++k) ipc << " " << (k == 0 ? 0.2 * r : k == 14 ? 1.0 + 0.1 * r : 0.5);
      ipc << "\n";
    }
  }
  struct Case {
    int id;
    std::string file, answers;
    int points;
    bool whp, ass;
    float x0, y0;
  };
  const std::vector<Case> cases = {
      {105, "sample.mic", "field 1 0 1\nbutton 3 0\n", 6, true, false, 0.3189f, 1.4551f},
      {106, "sample.whp", "", 6, true, false, 0.2f, 1.3f},
      {107, "sample.ass", "", 3, false, true, 0.01f, 0.004f},
      // size-strain from the intrinsic profile: beta*/d*2 and (beta*/d*)2
      {108, "sample.ipc", "field 2 0 1\nbutton 3 0\n", 3, false, true, 1.1f / (0.2f * 0.2f), (1.1f / 0.2f) * (1.1f / 0.2f)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Cardomex c = run();
    script("selector " + (dir / k.file).string() + "\n" + k.answers);
    EXPECT_EQ(rw_control(c, k.id), 1);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.nb_patterns, 1);
    EXPECT_TRUE(c.microstructure_plot);
    EXPECT_EQ(c.dlg.whp_plot, k.whp);
    EXPECT_EQ(c.dlg.ass_plot, k.ass);
    ASSERT_EQ(c.pat[0].nombre_de_points, k.points);
    EXPECT_NEAR(c.pat[0].X[0], k.x0, 1e-3 * k.x0);
    EXPECT_NEAR(c.pat[0].Y[0], k.y0, 1e-3 * k.y0);
    EXPECT_EQ(c.x_space, 0);
    EXPECT_EQ(c.x_legend, k.ass ? "beta* / d*2 (A)" : "d* (A-1)");
  }
  // A second WHP file is added to a WHP plot; an ASS file replaces it.
  Cardomex c = run();
  script("selector " + (dir / "sample.whp").string() + "\nselector " + (dir / "sample.whp").string() + "\n");
  rw_control(c, 106);
  rw_control(c, 106);
  EXPECT_EQ(c.nb_patterns, 2);
  script("selector " + (dir / "sample.ass").string() + "\n");
  rw_control(c, 107);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_TRUE(c.dlg.ass_plot);
  EXPECT_FALSE(c.dlg.whp_plot);
  // Reset clears the plot kind: a Williamson-Hall plot may follow.
  rw_control(c, 127);
  EXPECT_FALSE(c.microstructure_plot || c.dlg.ass_plot || c.dlg.whp_plot);
  script("selector " + (dir / "sample.mic").string() + "\nfield 1 0 1\nbutton 3 0\n");
  rw_control(c, 105);
  EXPECT_TRUE(c.data_read_ok && c.dlg.whp_plot);
  // A damaged file: the reader names it, nothing is plotted.
  std::ofstream(dir / "bad.whp") << "0.2 1.3 1 0 0\n0.3 x 1 1 0\n";
  Cardomex d = run();
  script("selector " + (dir / "bad.whp").string() + "\nbox 1 bad.whp, line 2\n");
  rw_control(d, 106);
  EXPECT_EQ(d.nb_patterns, 0);
  EXPECT_FALSE(d.microstructure_plot);
  EXPECT_FALSE(d.dlg.whp_plot) << "the plot kind is set only by a good read";
  // A damaged ASS file (the WHP plot held is replaced) leaves no ASS plot.
  std::ofstream(dir / "bad.ass") << "0.2 1.3 1 0 0\n0.3 x 1 1 0\n";
  script("selector " + (dir / "sample.whp").string() + "\nselector " + (dir / "bad.ass").string() +
         "\nbox 1 bad.ass, line 2\n");
  rw_control(d, 106);
  rw_control(d, 107);
  done();
  EXPECT_FALSE(d.dlg.ass_plot || d.ass_plot);
}

// ---- Open buffer file

TEST_F(FileCommands, BufferFileReadsEveryListedFile) {
  copy("nacl01.dat", "a.dat");
  copy("nacl01.dat", "b.dat");
  std::ofstream(dir / "list.buf") << "! two runs\nTITLE NaCl runs\na.dat\nb.dat\n";
  Cardomex c = run();
  script("selector " + (dir / "list.buf").string() + "\nfield 3 0 1\nbutton 19 0\n");
  EXPECT_EQ(rw_control(c, 110), 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.title, "NaCl runs");
  EXPECT_EQ(c.pat[1].nombre_de_points, c.pat[0].nombre_de_points);
  const std::string l = log();
  EXPECT_NE(l.find("buffer file name: " + (dir / "list.buf").string()), std::string::npos);
  EXPECT_NE(l.find("file name: " + (dir / "b.dat").string()), std::string::npos);
  EXPECT_FALSE(c.file_list_mode);
  // A listed file missing: the plot stays empty, and the names after it are
  // neither read nor logged.
  std::ofstream(dir / "gap.buf") << "a.dat\nmissing.dat\nz.dat\n";
  script("selector " + (dir / "gap.buf").string() + "\nfield 3 0 1\nbutton 19 0\nbox 1 missing.dat\n");
  rw_control(c, 110);
  EXPECT_EQ(c.nb_patterns, 0);
  EXPECT_NE(log().find("file name: " + (dir / "missing.dat").string()), std::string::npos);
  EXPECT_EQ(log().find("z.dat"), std::string::npos);
  EXPECT_FALSE(c.file_list_mode);
  // A cancelled choice leaves the plot held as it is.
  read(c, dir / "a.dat", 1);
  script("selector\n");
  rw_control(c, 110);
  done();
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.file_list_mode);
}

// ---- View file, save Sup file, Print

TEST_F(FileCommands, ViewFileShowsItsText) {
  std::ofstream(dir / "notes.txt") << "first line\nsecond line\n";
  Cardomex c = run();
  script("selector " + (dir / "notes.txt").string() + "\n");
  EXPECT_EQ(rw_control(c, 115), 1);
  ASSERT_NE(c.view_window, 0);
  EXPECT_NE(rwkit::window_text(c.view_window).find("second line"), std::string::npos);
  EXPECT_NE(log().find("          file name: " + (dir / "notes.txt").string()), std::string::npos);
  const int before = c.view_window;
  script("selector\n");  // cancelled
  rw_control(c, 115);
  EXPECT_EQ(c.view_window, before);
}

TEST_F(FileCommands, SaveSupFileWritesTheCalculatedOrSelectedPattern) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  // A calculated pattern after the read ones is the one saved.
  Pattern calc = c.pat[0];
  for (auto& y : calc.Y) y *= 2;
  c.pat[1] = calc;
  c.nb_calculated_patterns = 1;
  c.calc.extra_curve_label = "nacl01.dat - blank.dat";
  script("selector " + (dir / "calc.xy").string() + "\nbox 1 The calc.xy has been created\n");
  EXPECT_EQ(rw_control(c, 117), 1);
  // Its header: the operation, the program, the folder and the name.
  std::ifstream saved(dir / "calc.xy");
  std::vector<std::string> head(7);
  for (auto& l : head) std::getline(saved, l);
  EXPECT_EQ(std::vector<std::string>(head.begin(), head.begin() + 6),
            (std::vector<std::string>{"! nacl01.dat - blank.dat", "!", "! Saved as Sup. File in Cardomex",
                                      "! Saved in Directory: " + c.working_directory, "! File: calc.xy",
                                      "!" + std::string(80, '-')}));
  EXPECT_EQ(head[6].substr(0, 12), std::string(12, ' ')) << head[6];
  Cardomex d = run();
  read(d, dir / "calc.xy", 1);
  ASSERT_EQ(d.pat[0].nombre_de_points, calc.nombre_de_points);
  EXPECT_NEAR(d.pat[0].Y[10], calc.Y[10], 1e-3 * calc.Y[10]);
  // No calculated pattern: the one selected.
  c.nb_calculated_patterns = 0;
  script("selector " + (dir / "one").string() + "\nbox 1 has been created\n");
  rw_control(c, 117);
  ASSERT_TRUE(fs::exists(dir / "one.XY"));
  EXPECT_EQ(wkit::last_selector_name(), (dir / "calc.xy").string()) << "the previous save's name is proposed";
  // A calculated curve of no points: its header alone.
  c.nb_calculated_patterns = 1;
  c.pat[1].nombre_de_points = 0;
  script("selector " + (dir / "empty.xy").string() + "\nbox 1 The empty.xy has been created\n");
  rw_control(c, 117);
  ASSERT_TRUE(fs::exists(dir / "empty.xy"));
  const std::string empty = cardomex_tests::file_text(dir / "empty.xy");
  EXPECT_EQ(empty.rfind("!" + std::string(80, '-')), empty.size() - 82) << empty;
  c.nb_calculated_patterns = 0;
  // Neither: nothing asked, nothing shown.
  c.nb_selected_patterns = 2;
  rw_control(c, 117);
  // A pattern's sigmas go in only while the sigma arrays are kept.
  c.nb_selected_patterns = 1;
  c.pat[0].sigma = true;
  c.pat[0].sigY.assign(c.pat[0].X.size(), 3.0f);
  for (const bool kept : {false, true}) {
    c.use_sigmas = kept;
    const fs::path out = dir / (kept ? "s3.xy" : "s2.xy");
    script("selector " + out.string() + "\nbox 1 has been created\n");
    rw_control(c, 117);
    done();
    std::ifstream in(out);
    std::string l;
    for (int k = 0; k < 7; ++k) std::getline(in, l);
    std::istringstream row(l);
    int values = 0;
    for (std::string v; row >> v;) ++values;
    EXPECT_EQ(values, kept ? 3 : 2) << l;
  }
}

// A multicolumn file with a sigma column makes the sigma arrays: its
// pattern saved as a pattern-operation file keeps them, and saved settings
// say so.
TEST_F(FileCommands, SaveSupFileOfAnXyyPatternKeepsItsSigmas) {
  std::ofstream(dir / "errs.xyy") << "!2theta\ty1\tsig(y1)\n10\t5\t0.5\n11\t6\t0.6\n";
  Cardomex c = run();
  ASSERT_FALSE(c.use_sigmas);
  script("selector " + (dir / "errs.xyy").string() + "\n");
  rw_control(c, 109);
  done();
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 1);
  script("selector " + (dir / "errs_sup.xy").string() + "\nbox 1 has been created\n");
  rw_control(c, 117);
  done();
  std::ifstream in(dir / "errs_sup.xy");
  std::string l;
  for (int k = 0; k < 7; ++k) std::getline(in, l);
  std::istringstream row(l);
  std::vector<float> v;
  for (float f; row >> f;) v.push_back(f);
  EXPECT_EQ(v, (std::vector<float>{10.0f, 5.0f, 0.5f})) << l;
  // Saved settings write the sigma arrays in use: the file made them.
  c.settings_file_name = (dir / "cardomex.set").string();
  script("box 1 Do you want to save settings ?\nbox 1 Cardomex.set file has been saved in\n");
  rw_control(c, 129);
  done();
  EXPECT_NE(cardomex_tests::file_text(dir / "cardomex.set").find("\nsigma_arrays           = Y\n"), std::string::npos);
}

TEST_F(FileCommands, PrintDrawsThePlotOnThePrinterPage) {
  copy("nacl01.dat");
  Cardomex c = run();
  script("box 1 ! No data on screen!\n");
  rw_control(c, 130);
  read(c, dir / "nacl01.dat", 1);
  dessin(c);
  script("selector " + (dir / "printed.ps").string() + "\nselector\n");
  rw_control(c, 130);
  rw_control(c, 130);  // the printer dialog cancelled: nothing printed
  const std::string ps = text_of(dir / "printed.ps");
  EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
  // the X legend printed as 2θ (°), the theta in the Symbol font
  EXPECT_NE(ps.find("[(2) false (q) true ( \\(\\260\\)) false ]"), std::string::npos) << "the X legend of the plot";
  if (fs::exists("/usr/bin/gs")) {
    const std::string cmd = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- " +
                            (dir / "printed.ps").string() + " > " + (dir / "printed.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(text_of(dir / "printed.txt").find("2\u03b8 (\u00b0)"), std::string::npos) << text_of(dir / "printed.txt");
  }
  EXPECT_FALSE(c.printing);
  EXPECT_NE(log().find("> Print current plot"), std::string::npos);
}

// On the printer the Y graduation labels end at one distance from the frame,
// whatever their width: each is placed by its width in the page's font.
TEST_F(FileCommands, PrintedYLabelsEndAtTheFrame) {
  if (!fs::exists("/usr/bin/gs")) GTEST_SKIP() << "no ghostscript";
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  dessin(c);
  script("selector " + (dir / "printed.ps").string() + "\n");
  rw_control(c, 130);
  const std::string cmd = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -dTextFormat=0 -sOutputFile=- " +
                          (dir / "printed.ps").string() + " > " + (dir / "printed.xml").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // the spans of text and their boxes
  struct Span {
    double left, right, y;
    std::string text;
  };
  std::vector<Span> spans;
  std::istringstream in(text_of(dir / "printed.xml"));
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("<span bbox=\"", 0) == 0) {
      Span s{};
      double bottom = 0;
      std::istringstream(l.substr(12)) >> s.left >> s.y >> s.right >> bottom;
      spans.push_back(s);
    } else if (l.rfind("<char ", 0) == 0 && !spans.empty()) {
      const auto at = l.find("c=\"");
      if (at != std::string::npos) spans.back().text += l[at + 3];
    }
  }
  std::vector<Span> y_labels;  // alone on their line, unlike the X labels
  for (const Span& s : spans)
    if (!s.text.empty() && s.text.find_first_not_of("0123456789.-") == std::string::npos &&
        std::count_if(spans.begin(), spans.end(), [&](const Span& o) { return o.y == s.y; }) == 1)
      y_labels.push_back(s);
  ASSERT_GE(y_labels.size(), 3u);
  std::size_t shortest = 0, longest = 0;
  for (std::size_t k = 0; k < y_labels.size(); ++k) {
    if (y_labels[k].text.size() < y_labels[shortest].text.size()) shortest = k;
    if (y_labels[k].text.size() > y_labels[longest].text.size()) longest = k;
    EXPECT_NEAR(y_labels[k].right, y_labels[0].right, 1.5) << y_labels[k].text;
  }
  EXPECT_LT(y_labels[shortest].text.size(), y_labels[longest].text.size());
}

// A bitmap saved from the menu: a name without a dot gets ".BMP", the file
// is the current one and its folder the working folder.
TEST_F(FileCommands, BitmapFromTheMenuMovesToItsFolder) {
  copy("nacl01.dat");
  fs::create_directories(dir / "pictures");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  dessin(c);
  script("selector " + (dir / "pictures" / "plot").string() + "\nbox 1 Bitmap plot.BMP file has been created\nbutton 4 0\n");
  rw_control(c, 134);  // no viewer
  EXPECT_TRUE(fs::exists(dir / "pictures" / "plot.BMP"));
  EXPECT_EQ(c.plot_file_name, (dir / "pictures" / "plot.BMP").string());
  EXPECT_EQ(fs::path(c.working_directory).lexically_normal(), (dir / "pictures" / "").lexically_normal());
  EXPECT_EQ(c.selected_short_name, "plot.BMP");
  // the plot saved as a graphics file: its name the current one too
  script("selector " + (dir / "pictures" / "again").string() + "\nbox 1 again.PGF file has been created\n");
  rw_control(c, 126);
  EXPECT_TRUE(fs::exists(dir / "pictures" / "again.PGF"));
  EXPECT_EQ(c.selected_short_name, "again.PGF");
}

// The standard x legends, or a leading part of one, printed with their
// Greek letters, the pieces one after the other; a legend typed otherwise,
// or a chosen X legend font, as written.
TEST_F(FileCommands, StandardXLegendsPrintWithGreekLetters) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  const struct {
    const char* legend;
    bool chosen_font;
    std::vector<std::string> pieces;  // in the PostScript file
    const char* read_back;            // by ghostscript, blanks squeezed
  } cases[] = {
      {"2 Theta", false, {"[(2) false (q) true ( \\(\\260\\)) false ]"}, "2\u03b8 (\u00b0)"},
      {"t.o.f. (microsec.)", false, {"(t.o.f. \\()", "[(m) true ( ) false ]", "(sec.\\))"}, "t.o.f. (\u00b5 sec.)"},  // ghostscript names mu the micro sign
      {"sinTheta / lambda (\u00c5-1)", false, {"(sin)", "[(q) true ( ) false ]", "(/)", "[(l) true ]", "(  \\(\\305-1\\))"},
       "sin\u03b8 /\u03bb (\u00c5\u22121)"},  // the hyphen of ISOLatin1Encoding is the minus
      {"2 Theta (degrees)", false, {"(2 Theta \\(degrees\\))"}, "2 Theta (degrees)"},
      {"2 Theta (deg.)", true, {"(2q \\(\\260\\))"}, "2q (\u00b0)"},
  };
  for (const auto& k : cases) {
    c.x_legend = k.legend;
    c.x_legend_font_set = k.chosen_font;
    dessin(c);
    const fs::path file = dir / "legend.ps";
    script("selector " + file.string() + "\n");
    rw_control(c, 130);
    const std::string ps = text_of(file);
    std::size_t at = 0;
    for (const std::string& piece : k.pieces) {
      at = ps.find(piece, at);
      EXPECT_NE(at, std::string::npos) << k.legend << ": " << piece;
      if (at == std::string::npos) break;
    }
    if (!fs::exists("/usr/bin/gs")) continue;
    const std::string cmd = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- " +
                            file.string() + " > " + (dir / "legend.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string text, squeezed;
    for (char ch : text_of(dir / "legend.txt"))
      if (ch != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += ch == '\n' ? ' ' : ch;
    std::string want;
    for (const char* q = k.read_back; *q; ++q)
      if (*q != ' ' || (!want.empty() && want.back() != ' ')) want += *q;
    EXPECT_NE(squeezed.find(want), std::string::npos) << k.legend << ": " << squeezed;
  }
}

// ---- (hkl) reflexion of single-crystal scans

TEST_F(FileCommands, ReflexionChosenInTheListOfScans) {
  copy("crystal.scn");
  Cardomex c = run();
  script("box 1 ! No data on screen!\n");
  rw_control(c, 220);
  // A series begins from the defaults, even with room enough for it.
  c.y_scale_linear = false, c.y_scale_log = true, c.dlg.nb_excluded_regions = 1;
  read(c, dir / "crystal.scn", 57);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.y_scale_linear);
  EXPECT_FALSE(c.y_scale_log);
  EXPECT_EQ(c.dlg.nb_excluded_regions, 0);
  c.selected_pattern = 1;
  script("field 1 0 2\nbutton 2 0\n");
  EXPECT_EQ(rw_control(c, 220), 1);
  EXPECT_EQ(c.selected_pattern, 2);
  EXPECT_TRUE(c.pat[1].trace_pattern);
  EXPECT_FALSE(c.pat[0].trace_pattern);
  EXPECT_EQ(c.nb_selected_patterns, 1);
  EXPECT_EQ(c.saved_first.nombre_de_points, c.pat[1].nombre_de_points) << "the scan shown is the active pattern";
  script("key 0 Escape\n");
  rw_control(c, 220);
  EXPECT_EQ(c.selected_pattern, 2);
  // The reflexion buttons step through the scans, held to the first and the last.
  rw_control(c, 2014);
  EXPECT_EQ(c.selected_pattern, 2);
  rw_control(c, 2013);
  EXPECT_EQ(c.selected_pattern, 1);
  EXPECT_TRUE(c.pat[0].trace_pattern);
  EXPECT_FALSE(c.pat[1].trace_pattern);
}

// A series of scans sizes the tables to twice its scans and twice the largest
// count of its headers (the last scan here cut short), never below the
// capacities held: a saved settings file would keep the smaller ones.
TEST_F(FileCommands, ScanSeriesSizesTheTablesFromItsHeaders) {
  std::string text;
  const int declared[3] = {41, 41, 61}, written[3] = {41, 41, 30};
  for (int k = 0; k < 3; ++k) {
    text += "FILE scan " + std::to_string(k + 1) + "\nx\n " + std::to_string(declared[k]) +
            "\nx\n type: 1\nx\nx\n 0 0 0 0 " + std::to_string(k + 1) + " 0 -2\n";
    for (int i = 0; i < written[k]; ++i) text += " " + std::to_string(1000 + 10 * i) + " 0 0 0 " + std::to_string(100 + i) + "\n";
  }
  std::ofstream(dir / "three.scn") << text;
  for (const auto& [patterns, points, want_patterns, want_points] :
       {std::tuple{5, 100, 6, 122}, std::tuple{15, 50000, 15, 50000}}) {
    std::ofstream(dir / "cardomex.set") << "[DIMENSIONS OF ARRAYS]\n Max_Patterns = " << patterns
                                        << "\n Max_Points   = " << points << "\n Max_Refl     = 6000\n";
    Cardomex c = run();
    c.max_patterns = patterns, c.max_points = points;  // the capacities read at the start
    allocate_arrays(c);
    read(c, dir / "three.scn", 57);
    ASSERT_EQ(c.nb_patterns, 3);
    EXPECT_EQ(c.max_patterns, want_patterns);
    EXPECT_EQ(c.max_points, want_points);
    EXPECT_EQ(c.pat[2].nombre_de_points, 30) << "the points read";
    EXPECT_EQ(c.pat[2].file.short_name, "#3 (   3   0  -2)");
    EXPECT_EQ(c.selected_pattern, 1);
    reinitialisation(c);
    EXPECT_EQ(c.max_patterns, patterns);
    EXPECT_EQ(c.max_points, points);
  }
}

TEST_F(FileCommands, ScansReadBesideOthersKeepTheirSlotAndSigmas) {
  const std::string all = text_of(data_dir / "crystal.scn");
  const auto second = all.find("FILE", all.find("FILE") + 4);
  std::ofstream(dir / "one.scn") << all.substr(0, second);
  Cardomex c = run();
  ASSERT_FALSE(c.use_sigmas);
  read(c, dir / "one.scn", 57);
  read(c, dir / "one.scn", 57);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].file.short_name, "#1 (   1   0  -2)");
  EXPECT_EQ(c.pat[1].file.short_name, "#2 (   1   0  -2)") << "labelled with the slot it was read into";
  EXPECT_TRUE(c.use_sigmas);
  // Scans read one a file are no series: both stay drawn.
  EXPECT_FALSE(c.scan_series_read);
  EXPECT_TRUE(c.pat[0].trace_pattern);
  EXPECT_TRUE(c.pat[1].trace_pattern);
  EXPECT_EQ(c.nb_selected_patterns, 2);
  // The sum of the two scans carries their counting sigmas, and so does the graphics file.
  c.pat[0].trace_pattern = c.pat[1].trace_pattern = true;
  rw_control(c, 601);
  const Pattern& sum = c.pat[2];
  ASSERT_EQ(sum.nombre_de_points, c.pat[0].nombre_de_points);
  EXPECT_TRUE(sum.sigma);
  EXPECT_NEAR(sum.sigY[10], std::sqrt(2.0f) * c.pat[0].sigY[10], 1e-3f * sum.sigY[10]);
  EXPECT_NE(pgf_text(c).find("#   DATA: X Y SIGY"), std::string::npos);
  // Out of a series the list moves by file number: one.scn has none, nothing moves.
  script("field 1 0 2\nbutton 2 0\n");
  c.selected_pattern = 1;
  EXPECT_EQ(rw_control(c, 220), 1);
  EXPECT_EQ(c.selected_pattern, 1);
  EXPECT_EQ(c.current_file, (dir / "one.scn").string());
  // A file that ends inside its scan keeps the points read.
  std::ofstream(dir / "cut.scn") << all.substr(0, all.find("  1.000  0.000 -2.070"));
  Cardomex d = run();
  read(d, dir / "cut.scn", 57);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.pat[0].nombre_de_points, 3);
  EXPECT_EQ(d.x_legend, " Ql (r.l.u.)");
}

// Every scan of a series sets the x space in file order: a 2theta scan after
// a Q scan keeps the Q legend, an omega scan after it gives its own.
TEST_F(FileCommands, ScanSeriesLegendFollowsTheScansInOrder) {
  const std::string all = text_of(data_dir / "crystal.scn");
  const std::string q_scan = all.substr(0, all.find("FILE", all.find("FILE") + 4));
  const auto scan = [](int type, int n) {
    std::string t = "FILE scan of type " + std::to_string(type) + "\nx\n" + std::to_string(n) + "\nx\nScan type: " +
                    std::to_string(type) + "\nx\nx\n0 0 0 0 1 1 0\n";
    for (int i = 0; i < n; ++i) t += std::to_string(1500 + 10 * i) + " " + std::to_string(2000 + 5 * i) + " 0 0 234\n";
    return t;
  };
  std::ofstream(dir / "q_tt.scn") << q_scan << scan(1, 4);
  std::ofstream(dir / "q_om.scn") << q_scan << scan(2, 4);
  Cardomex c = run();
  read(c, dir / "q_tt.scn", 57);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.x_legend, " Ql (r.l.u.)");
  EXPECT_EQ(c.x_space, 1);
  EXPECT_FALSE(c.x_is_2theta);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], 15.0f);
  Cardomex d = run();
  read(d, dir / "q_om.scn", 57);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.x_legend, " Omega (deg.)");
  EXPECT_EQ(d.x_space, 6);
  EXPECT_FLOAT_EQ(d.pat[1].X[1], 20.05f);
}

// The scan type after the colon is an integer: a text that reads as none
// (a real such as 1.5, a word, nothing) makes the scan a Q scan.  The
// number of points and the four leading values of a 2theta or omega point
// line are integers as well.
TEST_F(FileCommands, ScanTypeThatIsNoIntegerIsAQScan) {
  const std::string all = text_of(data_dir / "crystal.scn");
  const std::string first = all.substr(0, all.find("FILE", all.find("FILE") + 4));
  const auto typed = [&](const std::string& type) {
    std::string t = first;
    const auto at = t.find(" scan type: 0");
    return t.replace(at, 13, " scan type: " + type);
  };
  for (const char* type : {"1.5", "two", "", "0"}) {
    std::ofstream(dir / "typed.scn") << typed(type);
    Cardomex c = run();
    read(c, dir / "typed.scn", 57);
    ASSERT_TRUE(c.data_read_ok) << type;
    EXPECT_EQ(c.x_legend, " Ql (r.l.u.)") << type;
    EXPECT_EQ(c.x_space, 7) << type;
    EXPECT_FLOAT_EQ(c.pat[0].X[0], -2.1f) << type;
  }
  // an integer type still chooses the scan: 1 is a 2theta scan, whose point
  // lines begin with four integers (the Q lines here hold reals: refused)
  const auto refused = [&](const std::string& text) {
    std::ofstream(dir / "typed.scn") << text;
    Cardomex d = run();
    d.current_file = (dir / "typed.scn").string();
    d.current_format = 57;
    lecture_fichier(d);
    return !d.data_read_ok;
  };
  EXPECT_TRUE(refused(typed("1")));
  std::string two_theta = typed("1");
  const auto points = two_theta.find("  1.000  0.000 -2.100");
  two_theta = two_theta.substr(0, points);
  for (int i = 0; i < 21; ++i) two_theta += std::to_string(1500 + 10 * i) + " 0 0 0 234\n";
  std::ofstream(dir / "typed.scn") << two_theta;
  Cardomex c = run();
  read(c, dir / "typed.scn", 57);
  EXPECT_EQ(c.x_space, 1);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 15.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 234.0f);
  std::string real_angle = two_theta;
  real_angle.replace(real_angle.find("1500 0 0 0"), 10, "1500.5 0 0 0");
  EXPECT_TRUE(refused(real_angle)) << "a 2theta of 1500.5 hundredths";
  // the number of points is an integer too: 21.0 is a format error
  std::string real_count = first;
  real_count.replace(real_count.find("  21  points"), 12, "  21.0 points");
  EXPECT_TRUE(refused(real_count));
}

// The values of a 2theta point are read free over as many lines as they
// take; a file that ends inside a point keeps the points before it.  The
// label writes each index as I4.
TEST_F(FileCommands, TwoThetaPointOverTwoLinesAndLabelFields) {
  const std::string head = "FILE split\nx\n 3\nx\n type: 1\nx\nx\n 0 0 0 0 1 10000 -2.4\n";
  std::ofstream(dir / "split.scn") << head << " 1500 0 0 0 234\n 1510 0\n\n 0 0 240\n 1520 0 0 0 250\n";
  Cardomex c = run();
  read(c, dir / "split.scn", 57);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 15.1f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 240.0f);
  EXPECT_FLOAT_EQ(c.pat[0].X[2], 15.2f);
  EXPECT_EQ(c.pat[0].file.short_name, "#1 (   1****  -2)");
  std::ofstream(dir / "cut.scn") << head << " 1500 0 0 0 234\n 1510 0\n";
  Cardomex d = run();
  read(d, dir / "cut.scn", 57);
  EXPECT_EQ(d.pat[0].nombre_de_points, 1);
}

TEST_F(FileCommands, NumberedScanFilesFollowEachOther) {
  // The first scan of the series alone, as scan.009 and scan.010.
  const std::string all = text_of(data_dir / "crystal.scn");
  const auto second = all.find("FILE", all.find("FILE") + 4);
  for (const char* n : {"scan.009", "scan.010"}) std::ofstream(dir / n) << all.substr(0, second);
  Cardomex c = run();
  read(c, dir / "scan.009", 57);
  int finished = -1;
  plot_another_hkl(c, 1, finished);
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(c.current_file, (dir / "scan.010").string());
  EXPECT_EQ(c.nb_patterns, 1);
  plot_another_hkl(c, 1, finished);
  EXPECT_EQ(finished, 1) << "no scan.011";
  EXPECT_EQ(c.current_file, (dir / "scan.010").string());
  // scan.011 does not read: the plot is emptied and the results held are dropped
  std::ofstream(dir / "scan.011") << "FILE broken\n";
  c.nb_calculated_patterns = 1;
  c.calc.search_peaks_on = true;
  plot_another_hkl(c, 1, finished);
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
  EXPECT_EQ(c.nb_calculated_patterns, 0);
  EXPECT_FALSE(c.calc.search_peaks_on);
}

// A scan browsed to is saved as the scan reader shows it: the active name
// stays the one of the file chosen in the selector, not the last name a
// later dialog gave (here an export's).  A reset ends the scans.
TEST_F(FileCommands, BrowsedScanKeepsTheChosenFileAsActive) {
  const std::string all = text_of(data_dir / "crystal.scn");
  const auto second = all.find("FILE", all.find("FILE") + 4);
  for (const char* n : {"scan.001", "scan.002"}) std::ofstream(dir / n) << all.substr(0, second);
  Cardomex c = run();
  c.last_selected_file = (dir / "scan.001").string(), c.selected_short_name = "scan.001";
  read(c, dir / "scan.001", 57);
  EXPECT_TRUE(c.scan_data);
  c.selected_short_name = "peaks.aps";
  EXPECT_EQ(rw_control(c, 2014), 1);
  EXPECT_EQ(c.current_file, (dir / "scan.002").string());
  EXPECT_EQ(c.active_file_name, (dir / "scan.002").string());
  EXPECT_EQ(c.active_short_name, "scan.001");
  EXPECT_EQ(c.saved_first.file.file_name, (dir / "scan.002").string());
  reinitialisation(c);
  EXPECT_FALSE(c.scan_data);
}

// The wavelength the pointer's read-out takes: given by the scans of a
// multi-scan file, not by a plain data file.
TEST_F(FileCommands, ScansGiveTheReadOutItsWavelength) {
  copy("scans.xrdml");
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  EXPECT_FALSE(c.wavelength_known);
  Cardomex d = run();
  d.data_cps_given = true;
  read(d, dir / "scans.xrdml", 58);
  EXPECT_TRUE(d.wavelength_known);
  EXPECT_FLOAT_EQ(d.file_wavelength, d.pat[0].longueur_d_onde);
  EXPECT_GT(d.file_wavelength, 1.0f);
}

// XRDML scans beyond Max_Patterns: each scan that fits is asked for in
// counts or counts per second, then the warning comes at the next one.
TEST_F(FileCommands, XrdmlScansBeyondMaxPatternsWarnAfterTheirQuestions) {
  copy("scans.xrdml");
  Cardomex c = run();
  c.max_patterns = 2;
  c.data_cps_given = false;
  script("button 3 0\nbutton 3 0\nbox 1 !! Max_Patterns =   2 in Cardomex.set !!\n");
  read(c, dir / "scans.xrdml", 58);
  done();
  EXPECT_EQ(c.nb_patterns, 2);
}

// ---- Reload data file

TEST_F(FileCommands, ReloadGivesBackTheDataFile) {
  copy("nacl01.dat");
  Cardomex c = run();
  script("box 1 ! No data on screen!\n");
  rw_control(c, 613);
  read(c, dir / "nacl01.dat", 1);
  const Pattern original = c.pat[0];
  c.pat[0].Y[5] = -1;  // smoothed, fitted ...
  c.pat[1] = c.pat[0];
  c.nb_calculated_patterns = 1;
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_regions_on = true;
  c.dlg.excluded_min.assign(100, 0.0f), c.dlg.excluded_max.assign(100, 0.0f);
  c.dlg.excluded_min[0] = 30.5f, c.dlg.excluded_max[0] = 35.25f;
  c.default_wavelength = 0.7093f;
  c.pattern_file_name = (dir / "elsewhere.dat").string();
  EXPECT_EQ(rw_control(c, 613), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pattern_file_name, (dir / "nacl01.dat").string()) << "Open pattern file starts on the reloaded file";
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.nb_calculated_patterns, 0);
  EXPECT_EQ(c.pat[0].Y[5], original.Y[5]);
  EXPECT_EQ(c.pat[0].nombre_de_points, original.nombre_de_points);
  EXPECT_EQ(c.dlg.nb_excluded_regions, 1) << "the fit's excluded regions are kept";
  ASSERT_GE(c.dlg.excluded_min.size(), 1u);
  EXPECT_FLOAT_EQ(c.dlg.excluded_min[0], 30.5f) << "with their limits";
  EXPECT_FLOAT_EQ(c.dlg.excluded_max[0], 35.25f);
  EXPECT_TRUE(c.dlg.excluded_regions_on);
  EXPECT_FLOAT_EQ(c.default_wavelength, 0.7093f);
  const std::string l = log();
  EXPECT_NE(l.find("> Reload data file"), std::string::npos);
  EXPECT_NE(l.find("          format   :   1\n"), std::string::npos);
}

// The resolution file of the fit is read again by Reload: the values it
// holds now go to the fit.
TEST_F(FileCommands, ReloadReadsTheResolutionFileAgain) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  ASSERT_TRUE(c.data_read_ok);
  const fs::path irf = dir / "eta.irf";
  std::ofstream(irf) << "Made\nASYM 0.02 0.03\n 0.01 -0.004 0.009 0.2 0.001 0.0\n";
  c.irf.irf_file = irf.string();
  c.irf.IRESO = -1, c.irf.twotheta_data = true, c.irf.tof_data = false;
  read_irf_file(c, "no");
  ASSERT_FLOAT_EQ(cwl_module(c).setup.Glb_Par[0], 0.01f);
  cwl_module(c).fit_data_file = (dir / "nacl01.dat").string(), cwl_module(c).fit_data_format = 1;
  std::ofstream(irf) << "Made\nASYM 0.04 0.05\n 0.05 -0.004 0.009 0.2 0.001 0.0\n";  // edited since
  EXPECT_EQ(rw_control(c, 613), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.irf.irf_file, irf.string());
  EXPECT_EQ(c.irf.IRESO, -1);
  EXPECT_FLOAT_EQ(cwl_module(c).setup.Glb_Par[0], 0.05f);
  EXPECT_FLOAT_EQ(c.dlg.irf_u, 0.05f);
  EXPECT_FLOAT_EQ(cwl_module(c).setup.S_L, 0.04f);
}

// A pattern chosen alone in Select files after a fit is the one Reload reads;
// a fit begun after the choice takes its own data file back.
TEST_F(FileCommands, ReloadReadsThePatternChosenAlone) {
  copy("nacl01.dat", "a.dat");
  copy("nacl01.dat", "b.dat");
  Cardomex c = run();
  read(c, dir / "a.dat", 1);
  read(c, dir / "b.dat", 1);
  ASSERT_EQ(c.nb_patterns, 2);
  cwl_module(c).fit_data_file = (dir / "a.dat").string(), cwl_module(c).fit_data_format = 1;  // a fit of a.dat
  rwkit::set_dialog_answers({{.values = {{1, "0"}}, .press = 3}});
  EXPECT_EQ(rw_control(c, 113), 1);
  ASSERT_EQ(c.nb_selected_patterns, 1);
  ASSERT_EQ(c.selected_pattern, 2);
  EXPECT_EQ(rw_control(c, 613), 1);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(trim(c.pat[0].file.file_name), (dir / "b.dat").string());
  // b.dat chosen again, then a fit of c.dat begun: that fit's file
  copy("nacl01.dat", "c.dat");
  read(c, dir / "a.dat", 1);
  ASSERT_EQ(c.nb_patterns, 2);
  rwkit::set_dialog_answers({{.values = {{2, "0"}}, .press = 3}});
  EXPECT_EQ(rw_control(c, 113), 1);
  cwl_module(c).fit_data_file = (dir / "c.dat").string();
  EXPECT_EQ(rw_control(c, 613), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(trim(c.pat[0].file.file_name), (dir / "c.dat").string());
}

TEST_F(FileCommands, ReloadOfDataBanksKeepsNoExcludedRegion) {
  copy("banks.dat");
  Cardomex c = run();
  read(c, dir / "banks.dat", 14);
  const int banks = c.nb_patterns;
  ASSERT_GT(banks, 1);
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_regions_on = true;
  c.bank_file_name = (dir / "banks.dat").string();  // as Open raw data file names it
  rw_control(c, 613);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, banks) << "every bank read again";
  EXPECT_EQ(c.dlg.nb_excluded_regions, 0);
  EXPECT_NE(log().find("          format   :   14\n"), std::string::npos);
  // the data-bank file stays the one Reload reads, also after a reload
  EXPECT_EQ(trim(c.bank_file_name), (dir / "banks.dat").string());
}

TEST_F(FileCommands, ReloadAfterAFitResultFileReadsItsDataFile) {
  copy("sample.xrf");
  copy("sample.cpi");
  Cardomex c = run();
  read(c, dir / "sample.xrf", 100);
  EXPECT_EQ(rw_control(c, 613), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.rietveld_plot);
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(c.pat[0].file.format_number, 12);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "sample.cpi");
  Cardomex d = run();
  read(d, dir / "sample.cpi", 12);
  EXPECT_EQ(c.pat[0].nombre_de_points, d.pat[0].nombre_de_points);
  EXPECT_NE(log().find("          format   :   12\n"), std::string::npos);
}

// A fit-profile file draws and saves its five curves (observed, calculated,
// difference, background, peak positions) in the styles of its own section
// of the settings, the pattern after them in the plot's.
TEST_F(FileCommands, FitProfileCurvesTakeTheirOwnStyles) {
  copy("sample.xrf");
  Cardomex c = run();
  read(c, dir / "sample.xrf", 100);
  ASSERT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.title, " => TITLE: silicon test fit") << "the first line whole";
  const std::string pgf = pgf_text(c);
  for (int k = 1; k <= 5; ++k) {
    const Plot_Style want = c.set_XRF_pattern[static_cast<std::size_t>(k - 1)];
    const Plot_Style got = get_plot_features(c, k).style;
    EXPECT_EQ(got.colour, want.colour) << k;
    EXPECT_EQ(got.marker, want.marker) << k;
    EXPECT_FLOAT_EQ(got.size, want.size) << k;
    EXPECT_EQ(got.style, want.style) << k;
    // the saved plot carries them
    const auto block = pgf.find("# >>>>>>>> PATTERN #: " + fortran_io::write_I(k, 6));
    ASSERT_NE(block, std::string::npos) << k;
    EXPECT_NE(pgf.find("#            MARKER : " + fortran_io::write_I(want.marker, 6), block), std::string::npos) << k;
    EXPECT_EQ(pgf.find("#            MARKER : ", block), pgf.find("#            MARKER : " + fortran_io::write_I(want.marker, 6), block)) << k;
  }
  EXPECT_EQ(get_plot_features(c, 5).style.marker, 8) << "the peak positions as bars";
  // a colour given to the peak positions in the style dialog is drawn
  pattern_style(c, 5).colour = rgb(10, 20, 30);
  EXPECT_EQ(get_plot_features(c, 5).style.colour, rgb(10, 20, 30));
  // the styles chosen by the user win
  c.own_styles = true;
  EXPECT_EQ(&pattern_style(c, 5), &c.style[4]);
}

// A fit of one point is plotted; another program's result file of one point is refused.
TEST_F(FileCommands, OnePointResultFiles) {
  const std::string all = text_of(data_dir / "sample.xrf");
  std::string one;
  std::size_t at = 0;
  for (int k = 0; k < 8; ++k) {
    const auto e = all.find('\n', at);
    std::string l = all.substr(at, e - at + 1);
    if (k == 4) l = " => Numb.of.points:      1\n";
    if (k == 5) l = " => Numb.of.peaks :      1\n";
    one += l, at = e + 1;
  }
  std::ofstream(dir / "one.xrf") << one;
  Cardomex c = run();
  read(c, dir / "one.xrf", 100);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.pat[0].nombre_de_points, 1);
  dessin(c);
  std::ofstream(dir / "one.pat") << "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 100 90 10 5\nEND\nX end\n";
  Cardomex d = run();
  script("box 1 ! Erroneous format: NPTS = 1 !\nbox 1 Problem reading the data file: erroneous format ?\n");
  d.current_file = (dir / "one.pat").string(), d.current_format = 103;
  lecture_rietveld_file(d);
  done();
  EXPECT_FALSE(d.data_read_ok);
}

// ---- Reload PRF, Open PRF, the profile-file series

TEST_F(FileCommands, ReloadAndOpenProfileFile) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  Cardomex c = run();
  script("box 1 ! No data on screen!\n");
  rw_control(c, 703);
  read(c, dir / "brucite.prf", 101);
  const Pattern yobs = c.pat[0];
  c.pat[0].Y[3] = -1;
  EXPECT_EQ(rw_control(c, 703), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(c.pat[0].Y[3], yobs.Y[3]);
  EXPECT_NE(log().find("          format   :   101\n"), std::string::npos);
  // A reload that fails (the file away for a moment) leaves the command on the
  // same file: the next one reads it.
  fs::rename(dir / "brucite.prf", dir / "away.prf");
  script("box 1 ! ERROR OPENING THE " + (dir / "brucite.prf").string() + " FILE !\n");
  EXPECT_EQ(rw_control(c, 703), 1);
  done();
  ASSERT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
  fs::rename(dir / "away.prf", dir / "brucite.prf");
  EXPECT_EQ(rw_control(c, 703), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(c.pat[0].Y[3], yobs.Y[3]);
  // Reload data file on it reads the profile file as a profile file.
  c.pat[0].Y[3] = -1;
  rw_control(c, 613);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_EQ(c.pat[0].Y[3], yobs.Y[3]);

  Cardomex d = run();
  d.rietveld_file_name = (dir / "before.prf").string();
  d.last_selected_file = (dir / "p.dat").string();
  script("selector " + (dir / "brucite.prf").string() + "\n");
  EXPECT_EQ(rw_control(d, 2017), 1);
  EXPECT_EQ(wkit::last_selector_name(), (dir / "before.prf").string()) << "the profile file's own last name";
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_TRUE(d.rietveld_plot);
  EXPECT_EQ(d.pat[0].nombre_de_points, yobs.nombre_de_points);
  EXPECT_NE(wkit::last_selector_filter().find("*.PRF"), std::string::npos);
}

// The difference curve lies below the band of the observed and calculated
// curves strictly inside the plotted x range (its end points left out), by
// (prf_diff_shift x phases + 1) x 0.2 of the band; a zoom narrows the band.
TEST_F(FileCommands, DifferenceCurveBelowTheBandOfThePlottedRange) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  Cardomex c = run();
  read(c, dir / "brucite.prf", 101);
  const Pattern& o = c.pat[0];
  EXPECT_EQ(c.zoom_xmin, o.X.front());
  EXPECT_EQ(c.zoom_xmax, o.X.back());
  const auto band_offset = [&](float xmin, float xmax) {
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < o.nombre_de_points; ++i) {
        const float x = c.pat[k].X[i];
        if (x <= xmin || x >= xmax || test_zone_exclue(c, x)) continue;
        lo = std::min(lo, double(c.pat[k].Y[i])), hi = std::max(hi, double(c.pat[k].Y[i]));
      }
    return std::fabs(lo - (c.dlg.prf_diff_shift * c.prf_phases + 1.0) * (hi - lo) * 0.2);
  };
  EXPECT_NEAR(c.difference_offset, band_offset(o.X.front(), o.X.back()), 1e-3 * c.difference_offset);
  const int i = o.nombre_de_points / 2;
  EXPECT_FLOAT_EQ(c.pat[2].Y[i], o.Y[i] - c.pat[1].Y[i] - c.difference_offset);
  // End points made the lowest and the highest: a band that took them in
  // would differ.
  c.pat[0].Y.front() = -5000.0f, c.pat[1].Y.back() = 1.0e6f;
  position_y3y4(c);
  EXPECT_NEAR(c.difference_offset, band_offset(o.X.front(), o.X.back()), 1e-3 * c.difference_offset)
      << "the end points do not count";
  // Zoomed on 20-40 degrees.
  c.zoom_on = true, c.zoom_xmin = 20.0f, c.zoom_xmax = 40.0f;
  position_y3y4(c);
  EXPECT_NEAR(c.difference_offset, band_offset(20.0f, 40.0f), 1e-3 * c.difference_offset);
  // An excluded point stays out of the band with the excluded regions drawn
  // (704 off) as with them hidden.
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min = {30.0f}, c.dlg.excluded_max = {31.0f};
  for (int k = 0; k < o.nombre_de_points; ++k)
    if (o.X[k] > 30.2f && o.X[k] < 30.8f) c.pat[0].Y[k] = -9.0e5f;
  for (const bool hidden : {true, false}) {
    c.dlg.excluded_regions_on = hidden;
    position_y3y4(c);
    EXPECT_NEAR(c.difference_offset, band_offset(20.0f, 40.0f), 1e-3 * c.difference_offset) << hidden;
    EXPECT_LT(c.difference_offset, 1.0e5f) << hidden;
  }
}

// The main program's profile file places its rows of reflection marks
// itself (0 for phase 1): a zoom or a new scale moves the difference
// curve, never the marks.
TEST_F(FileCommands, MainProgramMarksStayOnTheFileRows) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  Cardomex c = run();
  read(c, dir / "brucite.prf", 101);
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.nombre_de_points, 3);
  const auto on_file_row = [&](const char* when) {
    for (int j = 0; j < r.nombre_de_points; ++j) ASSERT_FLOAT_EQ(r.Y[j], 0.0f) << when << " " << j;
  };
  on_file_row("read");
  const float diff_before = c.pat[2].Y[c.pat[0].nombre_de_points / 2];
  c.zoom_on = true, c.zoom_xmin = 20.0f, c.zoom_xmax = 40.0f;
  c.dlg.tics_shift = 3.0f, c.dlg.tics_interval = 2.0f;
  position_y3y4(c);
  EXPECT_NE(c.pat[2].Y[c.pat[0].nombre_de_points / 2], diff_before) << "the difference follows the zoom";
  on_file_row("zoomed");
  sqrt_y_scale(c, "no plot");
  on_file_row("square root");
  linear_y_scale(c, "no plot");
  on_file_row("linear");
  // a log scale cannot hold a row at or below zero: back to linear, the file's rows come back
  ASSERT_TRUE(log_y_scale(c, "no plot"));
  linear_y_scale(c, "no plot");
  on_file_row("linear after log");
  // the zoomed y range still holds them
  EXPECT_LE(c.zoom_ymin, 0.0f);
}

TEST_F(FileCommands, ProfileFilesOfTheFolderInTurn) {
  for (const char* n : {"a.prf", "b.prf", "c.prf"}) fs::copy_file(brucite_prf(), dir / n);
  Cardomex c = run();
  c.current_file = (dir / "b.prf").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 101, unknown);  // as from the command line
  ASSERT_TRUE(c.prf_series_list);
  EXPECT_EQ(c.prf_series_count, 3);
  EXPECT_EQ(c.prf_series_index, 2);
  rw_main(c, false);
  EXPECT_EQ(rwkit::toolbar_item_state(2016), rwkit::ToolEnabled) << "the series buttons shown with the window";
  rw_control(c, 2016);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "c.prf");
  EXPECT_EQ(c.nb_patterns, 4);
  const std::size_t logged = log().size();
  rw_control(c, 2016);  // the last file: nothing at all
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "c.prf");
  EXPECT_EQ(log().size(), logged) << "no log line at the end of the list";
  rw_control(c, 2015);
  rw_control(c, 2015);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "a.prf");
  EXPECT_EQ(c.prf_series_index, 1);
  const std::string l = log();
  EXPECT_NE(l.find("> Load next PRF file"), std::string::npos);
  EXPECT_NE(l.find("> Load previous PRF file"), std::string::npos);
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolEnabled);
  rwkit::destroy_window(c.main_window);
}

// Opened from the menu (not from a command file), a profile file makes the
// series of its folder's profile files too.
TEST_F(FileCommands, ProfileFileOpenedFromTheMenuMakesTheSeries) {
  for (const char* n : {"a.prf", "b.prf", "c.prf"}) fs::copy_file(brucite_prf(), dir / n);
  Cardomex c = run();
  c.command_file_mode = false;
  script("selector " + (dir / "b.prf").string() + "\n");
  EXPECT_EQ(rw_control(c, 2017), 1);
  done();
  ASSERT_TRUE(c.data_read_ok);
  // the reading box said "process" before the plot closed it
  ASSERT_FALSE(c.dlg.reading_items.empty());
  EXPECT_EQ(c.dlg.reading_items[0].text, "Processing data for plot. Please wait ...");
  ASSERT_TRUE(c.prf_series_list);
  EXPECT_EQ(c.prf_series_count, 3);
  EXPECT_EQ(c.prf_series_index, 2);
  rw_control(c, 2016);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "c.prf");
  EXPECT_EQ(c.prf_series_index, 3);
  // From a command file: no series, no reading box (even with someone to answer).
  Cardomex d = run();
  script("");
  read(d, dir / "b.prf", 101);
  done();
  EXPECT_FALSE(d.prf_series_list);
  EXPECT_TRUE(d.dlg.reading_items.empty());
  // A profile file named on the command line that is not among them stands before the first.
  fs::copy_file(brucite_prf(), dir / "run.out");
  Cardomex e = run();
  e.current_file = (dir / "run.out").string();
  bool unknown = false;
  lecture_fichier_cmd(e, 101, unknown);
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_TRUE(e.prf_series_list);
  EXPECT_EQ(e.prf_series_count, 3);
  EXPECT_EQ(e.prf_series_index, 0);
  rw_control(e, 2016);
  EXPECT_EQ(platform::file_name_part(e.pat[0].file.file_name), "a.prf");
  EXPECT_EQ(e.prf_series_index, 1);
}

// A profile file opened from the menu that does not read still takes its
// place among the folder's profile files: the next button goes on from it.
TEST_F(FileCommands, UnreadableProfileFileFromTheMenuKeepsItsPlaceInTheSeries) {
  for (const char* n : {"a.prf", "c.prf"}) fs::copy_file(brucite_prf(), dir / n);
  std::ofstream(dir / "b.prf") << "A damaged profile\nnot a second line\n";
  Cardomex c = run();
  c.command_file_mode = false;
  script("selector " + (dir / "b.prf").string() + "\nbox 1 Error reading the\nbox 1 Problem reading the data file\n");
  rw_control(c, 2017);
  done();
  ASSERT_FALSE(c.data_read_ok);
  ASSERT_TRUE(c.prf_series_list);
  EXPECT_EQ(c.prf_series_count, 3);
  EXPECT_EQ(c.prf_series_index, 2);
  rw_control(c, 2016);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "c.prf");
  EXPECT_EQ(c.prf_series_index, 3);
}

TEST_F(FileCommands, NumberedProfileSeries) {
  for (int k = 8; k <= 10; ++k) fs::copy_file(brucite_prf(), dir / ("cycle_" + std::to_string(k) + ".prf"));
  Cardomex c = run();
  read(c, dir / "cycle_8.prf", 101);
  numbered_prf_series(c);
  ASSERT_TRUE(c.prf_series_numbered);
  EXPECT_EQ(c.prf_series_index, 8);
  EXPECT_EQ(c.prf_series_last, 10);
  const std::size_t before = log().size();
  rw_control(c, 2016);
  // The step is logged on the file shown, then on the file read.
  const std::string step = log().substr(before);
  const std::string shown = "          file name: " + (dir / "cycle_8.prf").string();
  const std::string read = "          file name: " + (dir / "cycle_9.prf").string();
  const auto first = step.find("> Load next PRF file"), second = step.find("> Load next PRF file", first + 1);
  ASSERT_NE(second, std::string::npos) << step;
  EXPECT_NE(step.find("          format   :   101"), std::string::npos) << step;
  EXPECT_LT(step.find(shown), second) << step;
  EXPECT_GT(step.find(read), second) << step;
  rw_control(c, 2016);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "cycle_10.prf") << "cycle_9 is followed by cycle_10";
  rw_control(c, 2016);
  EXPECT_EQ(c.prf_series_index, 10);
  // A file of the series gone: named, the plot left empty.
  fs::remove(dir / "cycle_9.prf");
  script("box 1 cycle_9.prfdoesn't exist !\n");
  rw_control(c, 2015);
  EXPECT_EQ(c.nb_patterns, 0);
}

// ---- Lumidor, the Zandrovi toolbar, Sorvinel

TEST_F(FileCommands, ProgramButtonsStartTheSuitesPrograms) {
  stub("lumidor");
  stub("kvzq");
  Cardomex c = run();
  // No scene of a last run: the viewer alone; after a run, its scene file
  // (folder and code of zandrovi.dir, "1.ykvx") offered in the selector.
  setenv("ZANDROVI", dir.c_str(), 1);
  const std::string home_before = platform::get_env("HOME").value_or("");
  setenv("HOME", dir.c_str(), 1);  // the main program's record of its run
  rw_control(c, 2020);
  EXPECT_NE(calls().find("/lumidor \n"), std::string::npos) << calls();
  fs::remove(dir / "calls.txt");
  std::ofstream(dir / ".zandrovi_dir") << dir.string() << "\nsi\n";
  Cardomex after = run();
  launch_lumidor(after, "auto");
  EXPECT_EQ(calls(), "") << "no scene file: the after-run start says nothing and starts nothing";
  std::ofstream(dir / "si1.ykvx") << "scene\n";
  launch_lumidor(after, "auto");
  EXPECT_NE(calls().find("/lumidor " + (dir / "si1.ykvx").string()), std::string::npos) << calls();
  fs::remove(dir / "calls.txt");
  // A reset (as before the next run) forgets that scene: the next run's own.
  std::ofstream(dir / ".zandrovi_dir") << dir.string() << "\nso\n";
  std::ofstream(dir / "so1.ykvx") << "scene\n";
  EXPECT_EQ(rw_control(after, 127), 1);
  launch_lumidor(after, "auto");
  EXPECT_NE(calls().find("/lumidor " + (dir / "so1.ykvx").string()), std::string::npos) << calls();
  fs::remove(dir / "calls.txt");
  std::ofstream(dir / ".zandrovi_dir") << dir.string() << "\nsi\n";
  c.ykvx_file.clear();
  script("selector " + (dir / "si1.ykvx").string() + "\n");
  rw_control(c, 2020);
  unsetenv("ZANDROVI");
  setenv("HOME", home_before.c_str(), 1);
  EXPECT_NE(calls().find("/lumidor " + (dir / "si1.ykvx").string()), std::string::npos) << calls();
  EXPECT_EQ(c.redo_command, "lumidor " + (dir / "si1.ykvx").string());
  fs::remove(dir / "calls.txt");
  rw_control(c, 2021);
  EXPECT_NE(calls().find("/kvzq"), std::string::npos);
  EXPECT_EQ(c.redo_argv, std::vector<std::string>{"kvzq"}) << "REDO starts the toolbar again";
  // Not installed: named in a box, REDO kept.
  script("box 1 The program sorvinel is not installed\n");
  rw_control(c, 2022);
  EXPECT_EQ(c.redo_argv, std::vector<std::string>{"kvzq"});
  const std::string l = log();
  for (const char* t : {"> Launch Lumidor for structure visualisation", "> Launch Zandrovi toolbar",
                        "> Launch Sorvinel program"})
    EXPECT_NE(l.find(t), std::string::npos) << t;
}

// ---- The two toolbars and the user's tool buttons

TEST_F(FileCommands, ToolbarsFollowTheDataAndTheSettingsLinks) {
  stub("mytool");
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n\n[RUN PROGRAMS]\n@TOOL = "
                                      << (dir / "bin" / "mytool").string() << "\n\n";
  copy("crystal.scn");
  Cardomex c = run();
  rw_main(c, false);
  // The settings' one link: its button live with its hint, the other four hidden.
  EXPECT_EQ(rwkit::toolbar_item_count(), 62);
  EXPECT_EQ(rwkit::toolbar_item_state(2024), rwkit::ToolEnabled);
  for (int id = 2025; id <= 2028; ++id) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolHidden) << id;
  rw_control(c, 2024);
  EXPECT_NE(calls().find("/mytool"), std::string::npos) << calls();
  EXPECT_EQ(c.redo_argv, std::vector<std::string>{(dir / "bin" / "mytool").string()}) << "REDO starts it again";
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled);
  EXPECT_NE(log().find("> Run program defined by the user: " + (dir / "bin" / "mytool").string()), std::string::npos);
  // Single-crystal scans plotted: the single-crystal toolbar, with the scan buttons and the same link.
  read(c, dir / "crystal.scn", 57);
  dessin(c);
  EXPECT_FALSE(c.powder_toolbar_on);
  EXPECT_EQ(rwkit::toolbar_item_count(), 26);
  for (int id : {612, 2013, 2014, 2024}) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolEnabled) << id;
  EXPECT_EQ(rwkit::toolbar_item_state(2025), rwkit::ToolHidden);
  EXPECT_EQ(rwkit::toolbar_item_state(2001), -1) << "no navigation buttons on it";
  update_toolbar_redo(c, "mytool");
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled);
  // Reset: the powder toolbar again, as at start, its REDO button keeping the
  // last command; the REDO updates go to its button.
  rw_control(c, 127);
  EXPECT_TRUE(c.powder_toolbar_on);
  EXPECT_EQ(rwkit::toolbar_item_count(), 62);
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled);
  EXPECT_EQ(rwkit::toolbar_item_hint(2023), "REDO command: mytool");
  EXPECT_EQ(c.redo_command, "mytool");
  EXPECT_EQ(rwkit::toolbar_item_state(2024), rwkit::ToolEnabled);
  update_toolbar_redo(c, "mytool");
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled);
  rwkit::destroy_window(c.main_window);
}

// ---- A whole run of the program under the kit's script

TEST_F(FileCommands, ScriptedSessionOfTheProgram) {
  for (const char* n : {"a.prf", "b.prf"}) fs::copy_file(brucite_prf(), dir / n);
  std::ofstream(dir / "notes.txt") << "a note\n";
  std::ofstream(dir / "run.script") << "menu 2016\nmenu 703\nmenu 130\nselector " << (dir / "printed.pdf").string()
                                    << "\nmenu 115\nselector " << (dir / "notes.txt").string()
                                    << "\nclose 0\nbox 1 Do you really want to quit\n";
  setenv("CARDOMEX_SCRIPT", (dir / "run.script").c_str(), 1);
  setenv("CARDOMEX", dir.c_str(), 1);
  const auto r = platform::run_program({CARDOMEX_PATH, "a.prf"}, (dir / "out.txt").string(), "/dev/null");
  unsetenv("CARDOMEX_SCRIPT");
  unsetenv("CARDOMEX");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.exit_status, 0) << text_of(dir / "out.txt");
  const std::string l = log();
  for (const char* t : {"> Load next PRF file", "b.prf", "> Reload PRF file", "> Print current plot",
                        "> Open a file to view:", "notes.txt"})
    EXPECT_NE(l.find(t), std::string::npos) << t << "\n" << l;
  EXPECT_EQ(text_of(dir / "printed.pdf").rfind("%PDF", 0), 0u);
}

}  // namespace

// ---- Plot files keep the scale factors of their patterns

TEST_F(FileCommands, PlotFileKeepsTheScaleFactors) {
  std::ofstream(dir / "p.xy") << "10 100 10\n11 200 14\n12 150 12\n";
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\nsigma_arrays = y\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  ASSERT_TRUE(c.pat[0].sigma && c.use_sigmas);
  c.nb_selected_patterns = c.selected_pattern = 1;
  // Y multiplied by 2
  rwkit::set_dialog_answers({{.values = {{2, "1"}, {4, "2"}}, .end = rwkit::DialogAnswer::End::Enter}});
  rw_control(c, 604);
  rwkit::end_dialog_answers();
  ASSERT_FLOAT_EQ(c.pat[0].Y[1], 400.0f);
  const std::string plot = (dir / "look.CDMX").string();
  save_plot(c, plot);
  const std::string saved = text_of(plot);
  const auto row = saved.find("  p.xy");
  ASSERT_NE(row, std::string::npos) << saved;
  const std::string line = saved.substr(row, saved.find('\n', row) - row);
  EXPECT_NE(line.find("        1.00000        2.00000        0.00000        0.00000"), std::string::npos) << line;
  // Reopened: the data read again and scaled, the factor kept for the next save.
  script("selector " + plot + "\n");
  rw_control(c, 111);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_NE(log().find(" \n > Open a Cardomex file:\n \n           file name: " + plot + "\n"), std::string::npos) << log();
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 400.0f);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 28.0f) << "the sigmas scaled with Y";
  save_plot(c, plot);
  EXPECT_EQ(text_of(plot), saved);
  // After a reset the file read again carries no factor of the earlier one.
  rw_control(c, 127);
  read(c, dir / "p.xy", 1);
  save_plot(c, plot);
  EXPECT_NE(text_of(plot).find("        1.00000        1.00000        0.00000        0.00000"), std::string::npos)
      << text_of(plot);
}

// A plot file whose second data file is gone shows the first as it was read:
// the scale factors and offsets go with a whole reading only.
TEST_F(FileCommands, PlotFileWithAMissingDataFileKeepsTheFirstUnscaled) {
  std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
  std::ofstream(dir / "q.xy") << "10 10\n11 20\n12 15\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  read(c, dir / "q.xy", 1);
  ASSERT_EQ(c.nb_patterns, 2);
  per_pattern(c.calc.total_coef_mult_Y, 1) = 2.0f;
  per_pattern(c.dlg.total_offset_Y, 1) = 5.0f;
  const std::string plot = (dir / "look.CDMX").string();
  save_plot(c, plot);
  fs::remove(dir / "q.xy");
  script("selector " + plot + "\nbox 1 q.xy FILE !\nbox 1 data file of look.CDMX !\n");
  rw_control(c, 111);
  done();
  ASSERT_GE(c.nb_patterns, 1);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 200.0f) << "neither multiplied nor offset";
}

// The extra minor ticks of each axis are the seventh value of its range line
// and come back with the file; a range line of six values keeps them.
TEST_F(FileCommands, PlotFileKeepsTheExtraMinorTicks) {
  std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  c.nb_selected_patterns = c.selected_pattern = 1;
  c.gx.extra_minor = true, c.gy.extra_minor = false;
  const std::string plot = (dir / "look.CDMX").string();
  save_plot(c, plot);
  const std::string saved = text_of(plot);
  const auto x_line = saved.find("[Xmin Xmax]:"), y_line = saved.find("[Ymin Ymax]:");
  ASSERT_NE(x_line, std::string::npos) << saved;
  EXPECT_EQ(saved.substr(saved.find('\n', x_line) - 12, 12), "   1   1   1") << saved;
  EXPECT_EQ(saved.substr(saved.find('\n', y_line) - 12, 12), "   1   1   0") << saved;
  script("selector " + plot + "\n");
  rw_control(c, 111);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.gx.extra_minor);
  EXPECT_FALSE(c.gy.extra_minor);
  // six values on the x line: the ticks as they were before the reading
  std::string six = saved;
  six.replace(six.find('\n', x_line) - 4, 4, "");
  std::ofstream(plot, std::ios::trunc) << six;
  c.gx.extra_minor = false;
  script("selector " + plot + "\n");
  rw_control(c, 111);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.gx.extra_minor);
}

// The plot file and the graphics file name each curve from its data file's
// path: that folder becomes the working folder, not the folder they went to.
TEST_F(FileCommands, PlotFileSaveTakesTheDataFolder) {
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "plots");
  std::ofstream(dir / "data" / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "data" / "p.xy", 1);
  c.working_directory = (dir / "plots").string() + "/";
  save_plot(c, (dir / "plots" / "look.CDMX").string());
  ASSERT_TRUE(fs::exists(dir / "plots" / "look.CDMX"));
  EXPECT_EQ(fs::path(c.working_directory).lexically_normal(), (dir / "data" / "").lexically_normal());
  // The graphics file likewise.
  script("selector " + (dir / "plots" / "look.PGF").string() + "\nbox 1 look.PGF file has been created\n");
  EXPECT_TRUE(save_as_pgf(c, "save"));
  done();
  EXPECT_EQ(fs::path(c.working_directory).lexically_normal(), (dir / "data" / "").lexically_normal());
  EXPECT_EQ(c.current_file, (dir / "plots" / "look.PGF").string()) << "the file chosen is the current file";
  // a name without a dot takes the extension; a template likewise
  script("selector " + (dir / "plots" / "style").string() + "\nbox 1 style.TPL file has been created\n");
  EXPECT_TRUE(save_as_pgf(c, "PRF_template"));
  done();
  EXPECT_EQ(c.current_file, (dir / "plots" / "style.TPL").string());
  EXPECT_TRUE(fs::exists(dir / "plots" / "style.TPL"));
}

// Opening a plot file is a file choice: it becomes the last file chosen,
// and each data file it names with a folder makes that folder the working one.
TEST_F(FileCommands, PlotFileOpenedIsTheLastChoice) {
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "plots");
  fs::create_directories(dir / "elsewhere");
  std::ofstream(dir / "data" / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "data" / "p.xy", 1);
  c.nb_selected_patterns = c.selected_pattern = 1;
  const std::string plot = (dir / "plots" / "look.CDMX").string();
  save_plot(c, plot);
  c.working_directory = (dir / "elsewhere").string() + "/";
  c.last_selected_file = (dir / "data" / "p.xy").string();
  script("selector " + plot + "\n");
  rw_control(c, 111);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.last_selected_file, plot);
  EXPECT_EQ(fs::path(c.working_directory).lexically_normal(), (dir / "data" / "").lexically_normal());
  EXPECT_EQ(c.selected_short_name, "p.xy");
}

// The dialog-box font of a plot file becomes the font of the dialogs.
TEST_F(FileCommands, PlotFileDialogFontTakenByTheDialogs) {
  std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  c.fonts[Font_Dialog] = Font_Spec{"Courier", 15, false, false, false, true};
  const std::string plot = (dir / "look.CDMX").string();
  save_plot(c, plot);
  rwkit::set_dialog_font(rwkit::DialogFont{});
  Cardomex d = run();
  script("selector " + plot + "\n");
  rw_control(d, 111);
  done();
  const rwkit::DialogFont f = rwkit::dialog_font();
  rwkit::set_dialog_font(rwkit::DialogFont{});
  EXPECT_EQ(f.face, "Courier");
  EXPECT_EQ(f.size, 15);
  EXPECT_TRUE(f.bold);
  EXPECT_FALSE(f.italic);
}

// The dialog-box font of a graphics file becomes the font of the dialogs.
TEST_F(FileCommands, GraphicsFileDialogFontTakenByTheDialogs) {
  std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  c.fonts[Font_Dialog] = Font_Spec{"Courier", 15, false, false, false, true};
  std::ofstream(dir / "look.pgf") << pgf_text(c);
  rwkit::set_dialog_font(rwkit::DialogFont{});
  Cardomex d = run();
  d.current_file = (dir / "look.pgf").string();
  lecture_fichier_pgf(d);
  const rwkit::DialogFont f = rwkit::dialog_font();
  rwkit::set_dialog_font(rwkit::DialogFont{});
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(f.face, "Courier");
  EXPECT_EQ(f.size, 15);
  EXPECT_TRUE(f.bold);
}

// A graphics file that does not open fails the reading without a box.
TEST_F(FileCommands, GraphicsFileThatDoesNotOpenFailsUnsaid) {
  Cardomex d = run();
  d.current_file = (dir / "missing.pgf").string();
  d.data_read_ok = true;
  script("");
  lecture_fichier_pgf(d);
  done();
  EXPECT_FALSE(d.data_read_ok);
  EXPECT_EQ(d.nb_patterns, 0);
}

// More patterns than the arrays hold: the one notice, and the reading stops.
TEST_F(FileCommands, GraphicsFileOfTooManyPatternsGivesOneNotice) {
  Cardomex d = run();
  std::ofstream(dir / "many.pgf") << "# NUMBER OF PATTERNS: " << d.max_patterns + 1 << "\n# END OF FILE\n";
  d.current_file = (dir / "many.pgf").string();
  script("box 1 !! Increase MaxPoints in\n");
  lecture_fichier_pgf(d);
  done();
  EXPECT_FALSE(d.data_read_ok);
}

// A per-pattern line before any pattern stops the reading, saying so.
TEST_F(FileCommands, GraphicsFileLineBeforeAnyPatternIsRefused) {
  for (const char* line : {"# TITLE: early", "# NUMBER OF POINTS: 3", "# RGBCOLOR: 1 0 0"}) {
    Cardomex d = run();
    std::ofstream(dir / "early.pgf") << "# NUMBER OF PATTERNS: 1\n" << line << "\n# END OF FILE\n";
    d.current_file = (dir / "early.pgf").string();
    script("box 1 PATTERN NUMBER NOT DEFINED !\n");
    lecture_fichier_pgf(d);
    const std::string title = rwkit::last_box_title();
    done();
    EXPECT_FALSE(d.data_read_ok) << line;
    EXPECT_EQ(title, "Cardomex message: " + d.current_file) << line;
  }
}

// A pattern of no points, or a point block before its count: the box's own
// words, and the reading stops.
TEST_F(FileCommands, GraphicsFilePointCountFaultsSaySo) {
  struct Case {
    const char* lines;
    const char* text;
    bool titled;  // the title names the file
  } cases[] = {{"# NUMBER OF POINTS: 0\n# DATA: X Y\n1 2\n", "! NUMBER OF POINTS = 0 !", false},
               {"# DATA: X Y\n1 2\n", "NUMBER OF POINTS NOT DEFINED !", true},
               {"# DATA: X Y COMMENT\n1 2 a\n", "NUMBER OF POINTS NOT DEFINED !", true}};
  for (const Case& k : cases) {
    Cardomex d = run();
    std::ofstream(dir / "count.pgf") << "# NUMBER OF PATTERNS: 1\n# >>>>>>>> PATTERN #: 1\n" << k.lines
                                     << "# END OF FILE\n";
    d.current_file = (dir / "count.pgf").string();
    script(std::string("box 1 ") + k.text + "\n");
    lecture_fichier_pgf(d);
    const std::string title = rwkit::last_box_title();
    done();
    EXPECT_FALSE(d.data_read_ok) << k.text;
    EXPECT_EQ(title, k.titled ? "Cardomex message: " + d.current_file : "Cardomex message: ")
        << k.text;
  }
}

// A plot file whose graduation line holds no value is refused, naming it.
TEST_F(FileCommands, PlotFileGraduationLineWithoutValueRefused) {
  const std::string plot = saved_plot_of_p();
  std::string text = text_of(plot);
  const auto at = text.find("[X and Y graduations]: ");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, text.find('\n', at) - at, "[X and Y graduations]:   ");
  std::ofstream(plot, std::ios::trunc) << text;
  Cardomex d = run();
  script("selector " + plot + "\nbox 1 ! Error reading the look.CDMX file: line 9 (X and Y graduations) line !\n");
  rw_control(d, 111);
  done();
  EXPECT_EQ(d.nb_patterns, 0);
}

// A blank line in the pattern list is no pattern line: the file is refused.
TEST_F(FileCommands, PlotFileBlankPatternLineRefused) {
  const std::string plot = saved_plot_of_p();
  std::string text = text_of(plot);
  const auto at = text.find("offset_Y\n");
  ASSERT_NE(at, std::string::npos);
  const auto row = text.find('\n', at + 9);
  text.insert(row + 1, "\n");
  std::ofstream(plot, std::ios::trunc) << text;
  Cardomex d = run();
  script("selector " + plot +
         "\nbox 1 ! Error reading the look.CDMX file: \"File_name  format ...\" (line 17) line !\n");
  rw_control(d, 111);
  done();
  EXPECT_EQ(d.nb_patterns, 0);
}

// A plot file that ends in its pattern list is read; one that ends after the
// closing dashes of the list, where its colours belong, is refused.
TEST_F(FileCommands, PlotFileEndingAfterItsListDashesRefused) {
  const std::string plot = saved_plot_of_p();
  const std::string text = text_of(plot);
  const auto colours = text.find("[COLORS]:");
  ASSERT_NE(colours, std::string::npos);
  const auto dashes = text.rfind(std::string(180, '-'), colours);
  ASSERT_NE(dashes, std::string::npos);
  std::ofstream(plot, std::ios::trunc) << text.substr(0, dashes);
  Cardomex d = run();
  script("selector " + plot + "\n");
  rw_control(d, 111);
  done();
  EXPECT_TRUE(d.data_read_ok) << "the list without its closing dashes";
  EXPECT_EQ(d.nb_patterns, 1);
  std::ofstream(plot, std::ios::trunc) << text.substr(0, colours);
  Cardomex e = run();
  script("selector " + plot + "\nbox 1 ! Error reading the look.CDMX file: separator line !\n");
  rw_control(e, 111);
  done();
  EXPECT_EQ(e.nb_patterns, 0);
}

// A main title placed left of the window and turned takes its default place
// when the plot file is read.
TEST_F(FileCommands, PlotFileTurnedTitleLeftOfTheWindowTakesItsDefault) {
  std::ofstream(dir / "p.xy") << "10 100\n11 200\n12 150\n";
  Cardomex c = run();
  read(c, dir / "p.xy", 1);
  c.nb_selected_patterns = c.selected_pattern = 1;
  const std::string plot = (dir / "look.CDMX").string();
  for (const auto& [pos, want] : std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>>{
           {{-0.5f, 0.1f, 30.0f}, {-1.0f, 0.05f, 0.0f}}, {{-0.5f, 0.1f, 0.0f}, {-0.5f, 0.1f, 0.0f}},
           {{0.4f, 0.1f, 30.0f}, {0.4f, 0.1f, 30.0f}}}) {
    c.title_pos = pos;
    save_plot(c, plot);
    script("selector " + plot + "\n");
    rw_control(c, 111);
    done();
    ASSERT_TRUE(c.data_read_ok);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.title_pos[k], want[k], 1e-3) << pos[0] << " " << pos[2] << " " << k;
  }
}

// ---- PostScript and HP-GL names: the extension joins a chosen path that
// holds no dot at all; a dot in its folder's name counts as one

TEST_F(FileCommands, PlotFileNamesInADottedFolder) {
  fs::create_directories(dir / "run.2");
  fs::create_directories(dir / "run2");
  Cardomex c = run();
  c.pat[0].X = {10, 20, 30}, c.pat[0].Y = {1, 5, 2}, c.pat[0].sigY = {1, 1, 1}, c.pat[0].nombre_de_points = 3;
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
  // each viewer refused ("NO")
  script("selector " + (dir / "run.2" / "plot").string() + "\nbox 1 PostScript plot file has been created\nbutton 4 0\n" +
         "selector " + (dir / "run.2" / "hplot").string() + "\nbox 1 HPGL hplot file has been created\nbutton 4 0\n" +
         "selector " + (dir / "run2" / "plot").string() + "\nbox 1 PostScript plot.EPS file has been created\nbutton 4 0\n" +
         "selector " + (dir / "run2" / "plot").string() + "\nbox 1 HPGL plot.HGL file has been created\nbutton 4 0\n" +
         "selector " + (dir / "run2" / "kept.hp").string() + "\nbox 1 HPGL kept.hp file has been created\nbutton 4 0\n");
  c.selected_short_name = "data.xy";
  EXPECT_TRUE(create_postscript_file(c, ""));
  EXPECT_EQ(c.selected_short_name, "data.xy") << "a PostScript name is kept as the last PostScript file only";
  EXPECT_EQ(c.plot_file_name, (dir / "run.2" / "plot").string()) << "the current file name as chosen";
  EXPECT_EQ(c.postscript_file, (dir / "run.2" / "plot").string()) << "the folder's dot: no extension";
  EXPECT_TRUE(create_hpgl_file(c));
  EXPECT_EQ(c.selected_short_name, "hplot");
  EXPECT_TRUE(create_postscript_file(c, ""));
  EXPECT_EQ(c.postscript_file, (dir / "run2" / "plot.EPS").string()) << "the viewer's, the file written";
  // the log: a blank line and the export's own line, the box not echoed
  const std::string l = log();
  EXPECT_NE(l.find(" \n  > Save current plot as a PostScript file: plot.EPS\n"), std::string::npos) << l;
  EXPECT_EQ(l.find("PostScript plot.EPS file has been created"), std::string::npos) << l;
  EXPECT_TRUE(create_hpgl_file(c));
  EXPECT_EQ(c.selected_short_name, "plot") << "the HP-GL name as chosen is the current file name";
  EXPECT_TRUE(create_hpgl_file(c));
  EXPECT_EQ(c.selected_short_name, "kept.hp");
  done();
  EXPECT_TRUE(fs::exists(dir / "run.2" / "plot"));
  EXPECT_TRUE(fs::exists(dir / "run.2" / "hplot"));
  EXPECT_FALSE(fs::exists(dir / "run.2" / "plot.EPS"));
  EXPECT_FALSE(fs::exists(dir / "run.2" / "hplot.HGL"));
  EXPECT_TRUE(fs::exists(dir / "run2" / "plot.EPS"));
  EXPECT_TRUE(fs::exists(dir / "run2" / "plot.HGL"));
  EXPECT_TRUE(fs::exists(dir / "run2" / "kept.hp"));
  EXPECT_FALSE(fs::exists(dir / "run2" / "plot"));
}

// ---- Selected points of time-of-flight data: d, Q and sinTh/l from the
// conversion constant, in the file and in the log

TEST_F(FileCommands, SelectedPointsOfTimeOfFlightData) {
  Cardomex c = run();
  c.nb_patterns = 2, c.nb_selected_patterns = 1, c.selected_pattern = 1;
  c.x_is_tof = true, c.x_is_2theta = false, c.x_space = 1;
  c.pat[0].X = {5000, 10000}, c.pat[0].Y = {1, 2}, c.pat[0].sigY = {1, 1}, c.pat[0].nombre_de_points = 2;
  c.dlg.p1.assign(2, 0.0f);
  c.dlg.p1[0] = 5000.0f;  // microseconds a angstrom
  c.pat[1].X = {5000, 10000}, c.pat[1].Y = {10, 20}, c.pat[1].sigY = {0, 0}, c.pat[1].nombre_de_points = 2;
  c.dlg.series_pattern = 2, c.nb_selected_points = 2;
  const std::string pic = (dir / "tof.PIC").string();
  script("box 1 Save selected points ?\nselector " + pic + "\n");
  save_selected_points(c);
  done();
  const std::string text = text_of(pic);
  // the angstrom sign in the Latin-1 code page, in a field of 128 characters
  const std::string heading = "#    tof(micrsec.)        d(\xC5)       Q(\xC5-1)      sinTh/l    intensity";
  EXPECT_NE(text.find(heading + std::string(128 - heading.size(), ' ') + "\n"), std::string::npos) << text;
  const std::string first = "   1      5000.00000         1.00000         6.28319         0.50000        10.00000";
  EXPECT_NE(text.find(first + "\n"), std::string::npos) << text;
  EXPECT_NE(log().find(first), std::string::npos) << "the point lines are logged";
}

// The heading of energy data and the wave line of 2theta data: the
// program's wavelength pair and ratio, whatever the pattern's own.
TEST_F(FileCommands, SelectedPointsHeadingsOfEnergyAndWaveLine) {
  for (const bool energy : {true, false}) {
    Cardomex c = run();
    c.nb_patterns = 2, c.nb_selected_patterns = 1, c.selected_pattern = 1;
    c.x_is_energy = energy, c.x_is_2theta = !energy, c.x_space = 1;
    c.pat[0].X = {20, 40}, c.pat[0].Y = {1, 2}, c.pat[0].sigY = {1, 1}, c.pat[0].nombre_de_points = 2;
    c.pat[0].longueur_d_onde = 1.2f;
    c.default_wavelength = 1.540598f, c.second_wavelength = 1.54439f, c.lambda_ratio = 0.5f;
    c.dlg.p1.assign(2, 0.0f);
    c.dlg.p1[0] = 60.0f;  // keV angstrom
    c.pat[1].X = {20, 40}, c.pat[1].Y = {10, 20}, c.pat[1].sigY = {0, 0}, c.pat[1].nombre_de_points = 2;
    c.dlg.series_pattern = 2, c.nb_selected_points = 2;
    const std::string pic = (dir / (energy ? "e.PIC" : "w.PIC")).string();
    script("box 1 Save selected points ?\nselector " + pic + "\n");
    save_selected_points(c);
    done();
    const std::string text = text_of(pic);
    if (energy) {
      EXPECT_EQ(text.rfind("#    Energy (KeV)         d(\xC5)       Q(\xC5-1)      sinTh/l    intensity  ", 0), 0u) << text;
      EXPECT_NE(text.find("   1        20.00000         3.00000"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.rfind("#\n# Wave (A):      1.54060     1.54439     0.50000\n#\n", 0), 0u) << text;
      EXPECT_NE(text.find("\n#     2Theta(deg.)        d(\xC5)       Q(\xC5-1)"), std::string::npos) << text;
    }
  }
}

// The question on the selected points carries the program's title, the
// background question none; a No drops the series.
TEST_F(FileCommands, PointQuestionsTitles) {
  Cardomex c = run();
  c.nb_patterns = 2, c.selected_pattern = 1, c.nb_selected_points = 2, c.dlg.series_pattern = 2;
  c.dlg.picking_points = true;
  script("box 2 Cardomex message:\n");
  save_selected_points(c);
  done();
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_FALSE(c.dlg.picking_points);
  EXPECT_EQ(c.nb_selected_points, 2) << "a refused series keeps its count";
}

// An x of no known kind (an omega scan) converts to nothing: the block has
// its heading and no point line.
TEST_F(FileCommands, SelectedPointsOfAScanOfNoKnownVariable) {
  Cardomex c = run();
  c.nb_patterns = 2, c.nb_selected_patterns = 1, c.selected_pattern = 1;
  c.x_is_2theta = c.x_is_tof = c.x_is_energy = false, c.x_space = 1;
  c.pat[0].X = {20, 40}, c.pat[0].Y = {1, 2}, c.pat[0].sigY = {1, 1}, c.pat[0].nombre_de_points = 2;
  c.pat[0].longueur_d_onde = 1.5f;
  c.pat[1].X = {20, 40}, c.pat[1].Y = {10, 20}, c.pat[1].sigY = {0, 0}, c.pat[1].nombre_de_points = 2;
  c.dlg.series_pattern = 2, c.nb_selected_points = 2;
  const std::string pic = (dir / "omega.PIC").string();
  script("box 1 Save selected points ?\nselector " + pic + "\n");
  save_selected_points(c);
  done();
  const std::string text = text_of(pic);
  EXPECT_EQ(text.find("Wave"), std::string::npos) << text;
  EXPECT_EQ(text.find("   1  "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 82), "#" + std::string(80, '-') + "\n") << text;
  EXPECT_EQ(c.nb_selected_points, 0);
}

// A data file opened on a profile plot joins it as the next pattern; the
// profile's curves stay.
TEST_F(FileCommands, PatternFileJoinsAHeldProfilePlot) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "brucite.prf", 101);
  dessin(c);
  const int held = c.nb_patterns;
  const std::vector<float> yobs = c.pat[0].Y;
  script("field 3 0 1\nbutton 19 0\nselector " + (dir / "nacl01.dat").string() + "\n");
  rw_control(c, 101);
  done();
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, held + 1);
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_EQ(c.pat[0].Y, yobs);
  EXPECT_EQ(platform::file_name_part(c.pat[static_cast<std::size_t>(held)].file.file_name), "nacl01.dat");
  EXPECT_GT(c.pat[static_cast<std::size_t>(held)].nombre_de_points, 100);
}

// After a read the results of a peak or background search are no longer held.
TEST_F(FileCommands, ReadClearsTheSearchResults) {
  copy("nacl01.dat");
  Cardomex c = run();
  c.calc.search_peaks_on = c.calc.search_background_on = true;
  script("field 3 0 1\nbutton 19 0\nselector " + (dir / "nacl01.dat").string() + "\n");
  rw_control(c, 101);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.calc.search_peaks_on);
  EXPECT_FALSE(c.calc.search_background_on);
  // A multicolumn file too; a profile file also when it cannot be read.
  std::ofstream(dir / "m.xyy") << "X\tA\n10.0\t5\n10.1\t6\n";
  c.calc.search_peaks_on = c.calc.search_background_on = true;
  script("selector " + (dir / "m.xyy").string() + "\n");
  rw_control(c, 109);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(c.calc.search_peaks_on || c.calc.search_background_on);
  std::ofstream(dir / "bad.cif") << "not a profile file\n";
  c.calc.search_peaks_on = true;
  script("field 8 0 1\nbutton 10 0\nselector " + (dir / "bad.cif").string() + "\nbox 1 No profile data included\n"
         "box 1 Problem reading the data file: erroneous format ?\n");
  rw_control(c, 103);
  done();
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_FALSE(c.calc.search_peaks_on);
}

// A Williamson-Hall plot is saved as a plot file (x space 0, kind -1) and
// opened again as that plot.
TEST_F(FileCommands, MicrostructurePlotFileSavedAndOpened) {
  // the program folder, where last.pgf goes, outlives the reading's reset
  setenv("CARDOMEX", dir.c_str(), 1);
  struct Unset {
    ~Unset() { unsetenv("CARDOMEX"); }
  } unset;
  copy("sample.whp");
  Cardomex c = run();
  script("selector " + (dir / "sample.whp").string() + "\n");
  rw_control(c, 106);
  done();
  ASSERT_TRUE(c.data_read_ok && c.microstructure_plot);
  // As a graphics file at the end of the run: a Williamson-Hall plot again.
  ASSERT_TRUE(save_as_pgf(c, "last"));
  EXPECT_NE(text_of(dir / "last.pgf").find("\n# X SPACE:           0 -1\n"), std::string::npos);
  {
    Cardomex e = run();
    e.current_file = (dir / "last.pgf").string();
    lecture_fichier_pgf(e);
    ASSERT_TRUE(e.data_read_ok);
    EXPECT_TRUE(e.microstructure_plot);
    EXPECT_TRUE(e.dlg.whp_plot);
    EXPECT_EQ(e.x_space, 0);
  }
  const std::string plot = (dir / "whp.CDMX").string();
  script("selector " + plot + "\nbox 1 whp.CDMX file has been created\n");
  rw_control(c, 125);
  done();
  ASSERT_TRUE(fs::exists(plot));
  EXPECT_EQ(text_of(plot).rfind("[X_space]:   0 -1\n", 0), 0u) << text_of(plot).substr(0, 80);
  Cardomex d = run();
  script("selector " + plot + "\n");
  rw_control(d, 111);
  done();
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_TRUE(d.microstructure_plot);
  EXPECT_TRUE(d.dlg.whp_plot);
  ASSERT_EQ(d.nb_patterns, 1);
  EXPECT_EQ(d.pat[0].nombre_de_points, 6);
  EXPECT_NEAR(d.pat[0].X[0], 0.2f, 1e-4f);
}

// Reflection texts of a profile plot: the phases' box; with a peak search
// held, the box of a plain pattern.
TEST_F(FileCommands, ReflexionTextsOfAProfilePlotWithPeaks) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  for (const bool peaks : {false, true}) {
    SCOPED_TRACE(peaks);
    Cardomex c = run();
    read(c, dir / "brucite.prf", 101);
    ASSERT_GE(c.prf_phases, 1);
    c.calc.search_peaks_on = peaks;
    rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
    EXPECT_EQ(rw_control(c, 801), 1);
    rwkit::end_dialog_answers();
    EXPECT_EQ(c.dlg.refl_phase_items.empty(), peaks);
  }
  {
    // a profile file without phases: the phases' box all the same
    Cardomex c = run();
    read(c, dir / "brucite.prf", 101);
    c.prf_phases = 0;
    rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
    EXPECT_EQ(rw_control(c, 801), 1);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(c.dlg.refl_phase_items.empty());
  }
  // a reflection file: with comments the plain box, without them the phases'
  for (const bool comments : {true, false}) {
    SCOPED_TRACE(comments);
    Cardomex c = run();
    read(c, dir / "brucite.prf", 101);
    c.reflections_file_read = true;
    c.dlg.reflexion_comments = comments;
    rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
    EXPECT_EQ(rw_control(c, 801), 1);
    rwkit::end_dialog_answers();
    EXPECT_EQ(c.dlg.refl_phase_items.empty(), comments);
  }
}

// Every pattern starts with the main-program format -99; a reader that
// names none (format 16) leaves it so, a two-column file gets 10.
TEST_F(FileCommands, MainProgramFormatStartsAtMinus99) {
  Cardomex c = run();
  ASSERT_FALSE(c.pat.empty());
  for (const Pattern& p : c.pat) EXPECT_EQ(p.ZDVR_format, -99);
  std::ofstream(dir / "three.dat") << "10.0 100 7\n10.1 110 8\n10.2 120 9\n";
  std::ofstream(dir / "two.dat") << "10.0 100\n10.1 110\n10.2 120\n";
  read(c, dir / "three.dat", 16);
  read(c, dir / "two.dat", 1);
  ASSERT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[0].ZDVR_format, -99);
  EXPECT_EQ(c.pat[1].ZDVR_format, 10);
}

// A plain pattern with no peak list, fit or reflection file has no
// reflections: Write reflexions text shows no box.
TEST_F(FileCommands, ReflexionTextsOfAPlainPatternShowNoBox) {
  copy("nacl01.dat", "a.dat");
  Cardomex c = run();
  read(c, dir / "a.dat", 1);
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
  EXPECT_EQ(rw_control(c, 801), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 1u);
  rwkit::end_dialog_answers();
  // with a peak list the position boxes come
  c.calc.search_peaks_on = true;
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
  rw_control(c, 801);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
}

// With a peak list on two plotted patterns, the first one's wavelength
// chooses the box: none, the position box; one, the position and d box.
TEST_F(FileCommands, ReflexionTextsOfTwoPatternsTakeTheFirstWavelength) {
  copy("nacl01.dat", "a.dat");
  copy("nacl01.dat", "b.dat");
  for (const float first : {0.0f, 1.5406f}) {
    SCOPED_TRACE(first);
    Cardomex c = run();
    read(c, dir / "a.dat", 1);
    read(c, dir / "b.dat", 1);
    c.pat[0].longueur_d_onde = first, c.pat[1].longueur_d_onde = 1.5406f - first;
    c.pat[0].trace_pattern = c.pat[1].trace_pattern = true;
    c.nb_selected_patterns = 2, c.selected_pattern = 2;
    c.calc.search_peaks_on = true;
    rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
    EXPECT_EQ(rw_control(c, 801), 1);
    rwkit::end_dialog_answers();
    EXPECT_EQ(c.dlg.refl_2t_d_items.empty(), first == 0.0f);
    EXPECT_EQ(c.dlg.refl_one_items.empty(), first != 0.0f);
  }
}

// The reflection texts of a micro-structure plot: indices, position and d
// when the file gives the reflections' indices, else the position alone.
TEST_F(FileCommands, ReflexionTextsOfMicrostructurePlots) {
  copy("sample.whp");
  std::ofstream(dir / "bare.whp") << "   0.20000     1.30000\n   0.30000     1.35000\n";
  for (const char* name : {"sample.whp", "bare.whp"}) {
    SCOPED_TRACE(name);
    const bool indices = std::string(name) == "sample.whp";
    Cardomex c = run();
    script("selector " + (dir / name).string() + "\n");
    rw_control(c, 106);
    done();
    ASSERT_TRUE(c.data_read_ok && c.microstructure_plot);
    // the indices box of one phase ticked; or the position box
    rwkit::set_dialog_answers({{.values = {{indices ? 3 : 1, "1"}}, .press = indices ? 6 : 2}});
    EXPECT_EQ(rw_control(c, 801), 1);
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    rwkit::end_dialog_answers();
    EXPECT_EQ(c.dlg.refl_phase_items.size(), indices ? 7u : 0u);
    EXPECT_EQ(c.dlg.write_indices, indices);
    EXPECT_EQ(c.dlg.write_positions, !indices);
    if (indices) {
      const auto labels = reflection_labels(c);
      ASSERT_FALSE(labels.empty());
      EXPECT_NE(labels[0].text.find("(  1  0  0)"), std::string::npos) << labels[0].text;
    }
  }
}

// The font item of the (hkl) indices follows the labels at every redraw.
TEST_F(FileCommands, IndicesFontItemFollowsTheLabels) {
  copy("sample.whp");
  Cardomex c = run();
  rw_main(c, false);
  script("selector " + (dir / "sample.whp").string() + "\n");
  rw_control(c, 106);
  done();
  ASSERT_TRUE(c.data_read_ok);
  const auto grey = [] { return (rwkit::menu_item_state(820) & rwkit::MenuGrey) != 0; };
  for (const bool written : {true, false, true, false}) {
    c.dlg.write_indices = written;
    dessin(c);
    EXPECT_EQ(grey(), !written) << written;
  }
  rwkit::destroy_window(c.main_window);
}

// More than fifteen patterns shown: the file names are switched off.
TEST_F(FileCommands, FileNamesOffBeyondFifteenPatterns) {
  Cardomex c = run();
  c.max_patterns = 20;
  allocate_arrays(c);
  definition_couleurs(c);
  rw_main(c, false);
  for (const int n : {15, 16}) {
    c.nb_patterns = c.nb_selected_patterns = n;
    for (int k = 0; k < n; ++k) {
      Pattern& p = c.pat[static_cast<std::size_t>(k)];
      p.X = {10, 20, 30}, p.Y = {1, float(k + 2), 1}, p.nombre_de_points = 3, p.trace_pattern = true;
      p.file = {1, "run.dat", "run" + std::to_string(k) + ".dat", {}};
    }
    c.write_file_names = true, c.data_read_ok = true;
    dessin(c);
    EXPECT_EQ(c.write_file_names, n == 15) << n;
  }
  rwkit::destroy_window(c.main_window);
}

// A micro-structure file read by its format number, as the command line
// reads it: a micro-structure plot with its legends.
TEST_F(FileCommands, MicrostructureFileByItsFormatNumber) {
  copy("sample.whp");
  Cardomex c = run();
  c.current_file = (dir / "sample.whp").string();
  bool unknown = false;
  lecture_fichier_cmd(c, 202, unknown);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FALSE(unknown);
  EXPECT_TRUE(c.microstructure_plot);
  EXPECT_TRUE(c.dlg.whp_plot);
  EXPECT_EQ(c.x_space, 0);
  EXPECT_EQ(c.x_legend, "d* (A-1)");
}

// The main window's background brush follows the screen colour: chosen from
// the menu, and read with a graphics file; another colour of the excluded
// regions keeps it.
TEST_F(FileCommands, BackgroundBrushFollowsTheScreenColour) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  rw_main(c, false);
  dessin(c);
  ASSERT_NE(c.main_window, 0);
  script("selector 255\nselector 65280\n");
  rw_control(c, 312);
  EXPECT_EQ(c.screen_color, 255);
  EXPECT_EQ(rwkit::window_brush(c.main_window), 255);
  rw_control(c, 217);
  EXPECT_EQ(rwkit::window_brush(c.main_window), 255);
  done();
  script("selector " + (dir / "blue.pgf").string() + "\n");
  c.screen_color = 16711680;
  std::ofstream(dir / "blue.pgf") << pgf_text(c);
  c.screen_color = 255;
  rw_control(c, 112);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.screen_color, 16711680);
  EXPECT_EQ(rwkit::window_brush(c.main_window), 16711680);
  rwkit::destroy_window(c.main_window);
}

// A graphics file that cannot be opened (a link to a write-only kernel
// setting, unreadable even by root) is named in a box; nothing is plotted.
TEST_F(FileCommands, GraphicsFileThatCannotBeOpenedIsNamed) {
  const fs::path shut = "/proc/sys/vm/drop_caches";
  if (!platform::file_exists(shut.string()) || std::ifstream(shut)) GTEST_SKIP() << "no unreadable file at hand";
  fs::create_symlink(shut, dir / "shut.pgf");
  Cardomex c = run();
  script("selector " + (dir / "shut.pgf").string() + "\nbox 1 ! Error reading the shut.pgf file ! \n");
  rw_control(c, 112);
  done();
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
}

// A graphics file that reads without any pattern fails with the command's
// box; nothing is plotted.
TEST_F(FileCommands, GraphicsFileWithoutPatternsIsNamed) {
  std::ofstream(dir / "empty.pgf") << "# X SPACE: 1 0\n# END OF FILE\n";
  Cardomex c = run();
  script("selector " + (dir / "empty.pgf").string() + "\nbox 1 ! Error reading the empty.pgf file ! \n");
  rw_control(c, 112);
  done();
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 0);
}

// A colour, marker or style chosen on a micro-structure plot is the one drawn.
TEST_F(FileCommands, StylesChosenOnAMicrostructurePlot) {
  copy("sample.whp");
  Cardomex c = run();
  script("selector " + (dir / "sample.whp").string() + "\n");
  rw_control(c, 106);
  done();
  ASSERT_TRUE(c.data_read_ok && c.microstructure_plot);
  ASSERT_EQ(c.nb_patterns, 1);
  script("selector 65280\n");
  rw_control(c, 308);
  done();
  EXPECT_EQ(get_plot_features(c, 1).style.colour, 65280);
  rwkit::set_dialog_answers({{{{5, "1"}}, rwkit::DialogAnswer::End::Press, 8}});  // dotted
  rw_control(c, 310);
  rwkit::end_dialog_answers();
  EXPECT_EQ(get_plot_features(c, 1).style.style, 3);
}

// The ranges a plot file gives are the plot's full range; a range left out
// (minimum above maximum) comes from the points.
TEST_F(FileCommands, PlotFileRangesAreTheFullRange) {
  const auto pgf = [&](const std::string& xr, const std::string& yr) {
    std::ofstream(dir / "r.pgf") << "# X SPACE: 1 0\n# XMIN XMAX: " << xr << "\n# YMIN YMAX: " << yr
                                 << "\n# NUMBER OF PATTERNS: 1\n# >>>>>>>> PATTERN #: 1\n# NUMBER OF POINTS: 4\n"
                                    "#   DATA: X Y\n10 100\n12 300\n16 250\n20 50\n# END OF FILE\n";
  };
  struct Case {
    std::string xr, yr;
    float x0, x1, y0, y1;
    bool zoom, focus;
  } cases[] = {{"12 16", "0 400", 12, 16, 0, 400, true, false},
               {"12 16", "1 0", 12, 16, 50, 300, false, true}};
  for (const Case& k : cases) {
    pgf(k.xr, k.yr);
    Cardomex c = run();
    script("selector " + (dir / "r.pgf").string() + "\n");
    rw_control(c, 112);
    done();
    ASSERT_TRUE(c.data_read_ok) << k.xr;
    EXPECT_FLOAT_EQ(c.data_x_min, k.x0) << k.xr << " / " << k.yr;
    EXPECT_FLOAT_EQ(c.data_x_max, k.x1) << k.xr << " / " << k.yr;
    EXPECT_FLOAT_EQ(c.data_y_min, k.y0) << k.xr << " / " << k.yr;
    EXPECT_FLOAT_EQ(c.data_y_max, k.y1) << k.xr << " / " << k.yr;
    EXPECT_EQ(c.zoom_on, k.zoom) << k.xr << " / " << k.yr;
    EXPECT_EQ(c.focus_active, k.focus) << k.xr << " / " << k.yr;
  }
}

// Reset closes the windows beside the main window, gives back the general
// status bar and the start screen; another settings file brings its own
// background brush.
TEST_F(FileCommands, ResetGivesBackTheStartOfTheProgram) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  rw_main(c, false);
  dessin(c);
  rw_control(c, 804);
  const int names = c.names_window;
  ASSERT_TRUE(names && rwkit::window_exists(names));
  rw_control(c, 1123);  // the settings view, a window of the Help menu
  const int settings = guide_window();
  ASSERT_TRUE(settings && rwkit::window_exists(settings));
  rw_control(c, 406);  // background points with the mouse: the mode's status bar
  ASSERT_EQ(rwkit::status_texts(c.main_window).size(), 3u);
  rwkit::process_events();
  rwkit::paint_calls(c.main_window);
  EXPECT_EQ(rw_control(c, 127), 1);
  EXPECT_FALSE(rwkit::window_exists(names)) << "the Filenames window closed";
  EXPECT_EQ(c.names_window, 0);
  EXPECT_FALSE(rwkit::window_exists(settings)) << "the settings view closed";
  EXPECT_FALSE(rwkit::menu_item_state(804) & rwkit::MenuChecked);
  const std::vector<std::string> panes = rwkit::status_texts(c.main_window);
  ASSERT_EQ(panes.size(), 6u);
  for (std::size_t k = 4; k < 6; ++k) EXPECT_EQ(panes[k], "") << k;
  ASSERT_TRUE(rwkit::save_drawing_picture(c.main_window, (dir / "start.png").string()));
  EXPECT_GT(rwkit::paint_calls(c.main_window), 0) << "the start screen painted again";
  // A settings file of another screen colour, loaded from the menu.
  std::ofstream(dir / "red.set") << "[OPTIONS]\nwrite_log_file = y\n[BACKGROUND SCREEN]\nRGB(255,0,0)\n";
  script("selector " + (dir / "red.set").string() + "\n");
  rw_control(c, 128);
  done();
  EXPECT_EQ(c.screen_color, 255);
  EXPECT_EQ(rwkit::window_brush(c.main_window), 255);
  rwkit::destroy_window(c.main_window);
}

// A plot file that cannot be written is shown and named in the log.
TEST_F(FileCommands, UnwritablePlotFileIsLogged) {
  copy("nacl01.dat");
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  fs::create_directories(dir / "taken.PGF");  // a folder where the file would go
  script("selector " + (dir / "taken.PGF").string() + "\nbox 1 ! Problem !\n");
  std::ostringstream err;
  std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
  EXPECT_FALSE(save_as_pgf(c, "pgf"));
  std::cerr.rdbuf(before);
  done();
  EXPECT_NE(err.str().find("Cardomex message:taken.PGF ! Problem !"), std::string::npos) << err.str();  // titled with the file
  EXPECT_NE(log().find(" => ERROR in file  : " + (dir / "taken.PGF").string()), std::string::npos) << log();
  // the plot saved at the end says so too, though its success goes unsaid
  fs::create_directories(dir / "prog" / "last.pgf");
  c.program_directory = (dir / "prog").string() + "/";
  script("box 1 ! Problem !\n");
  EXPECT_FALSE(save_as_pgf(c, "last"));
  done();
  EXPECT_NE(log().find(" => ERROR in file  : " + (dir / "prog" / "last.pgf").string()), std::string::npos) << log();
}

// "Y SCALE" of a graphics file: the word's start in any case sets that scale
// alone; another word leaves the scale held (here the logarithmic one).
TEST(PgfYScale, WordSetsOneScale) {
  struct Case {
    const char* word;
    bool linear, log, sqrt;
  } cases[] = {{"Linear", true, false, false}, {"LOG10", false, true, false}, {"sqrt(I)", false, false, true},
               {"Q2", false, true, false},     {"", false, true, false}};
  for (const auto& k : cases) {
    cardomex::Cardomex c;
    c.y_scale_linear = c.y_scale_sqrt = false, c.y_scale_log = true;
    cardomex::pgf_detail::read_y_scale(c, k.word);
    EXPECT_EQ(c.y_scale_linear, k.linear) << k.word;
    EXPECT_EQ(c.y_scale_log, k.log) << k.word;
    EXPECT_EQ(c.y_scale_sqrt, k.sqrt) << k.word;
  }
}

// A profile plot saved as a plot file opens again: the profile read once for
// its curves, a data file joined to it read after it, and every curve drawn
// with the attributes the file gives; a micro-structure curve likewise.
TEST_F(FileCommands, ProfileAndMicrostructurePlotFilesOpenWithTheirAttributes) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf");
  copy("nacl01.dat");
  copy("sample.whp");
  const std::string plot = (dir / "look.CDMX").string();
  const auto save_and_open = [&](Cardomex& c) {
    save_plot(c, plot);
    Cardomex d = run();
    script("selector " + plot + "\n");
    rw_control(d, 111);
    done();  // no error box
    return d;
  };
  {
    Cardomex c = run();
    read(c, dir / "brucite.prf", 101);
    dessin(c);
    script("field 3 0 1\nbutton 19 0\nselector " + (dir / "nacl01.dat").string() + "\n");
    rw_control(c, 101);
    done();
    ASSERT_EQ(c.nb_patterns, 5);
    profile_style(c, 1)->colour = 12345;
    profile_style(c, 3)->marker = 6;
    Plot_Style st = get_plot_features(c, 5).style;
    st.colour = 777;
    set_program_style(c, 5, st);
    c.colors_changed = true;
    Cardomex d = save_and_open(c);
    ASSERT_TRUE(d.data_read_ok);
    ASSERT_EQ(d.nb_patterns, 5);
    EXPECT_TRUE(d.rietveld_plot);
    EXPECT_EQ(d.pat[0].Y, c.pat[0].Y);
    EXPECT_EQ(platform::file_name_part(d.pat[4].file.file_name), "nacl01.dat");
    EXPECT_EQ(d.pat[4].nombre_de_points, c.pat[4].nombre_de_points);
    EXPECT_EQ(get_plot_features(d, 1).style.colour, 12345);
    EXPECT_EQ(get_plot_features(d, 3).style.marker, 6);
    EXPECT_EQ(get_plot_features(d, 5).style.colour, 777);
  }
  {
    Cardomex c = run();
    script("selector " + (dir / "sample.whp").string() + "\n");
    rw_control(c, 106);
    done();
    ASSERT_TRUE(c.microstructure_plot);
    Plot_Style st = get_plot_features(c, 1).style;
    st.colour = 4242, st.marker = 7;
    c.MIC_pattern[0] = st;
    Cardomex d = save_and_open(c);
    ASSERT_TRUE(d.data_read_ok && d.microstructure_plot);
    EXPECT_EQ(get_plot_features(d, 1).style.colour, 4242);
    EXPECT_EQ(get_plot_features(d, 1).style.marker, 7);
  }
}

// The graphics file is logged by its whole name, as the plot file is.
TEST_F(FileCommands, GraphicsFileIsLoggedByItsWholeName) {
  copy("nacl01.dat");
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n";
  Cardomex c = run();
  read(c, dir / "nacl01.dat", 1);
  const std::string plot = (dir / "look.pgf").string();
  std::ofstream(plot) << pgf_text(c);
  script("selector " + plot + "\n");
  rw_control(c, 112);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_NE(log().find("> Open a Cardomex graphic file:\n \n           file name: " + plot + "\n"), std::string::npos) << log();
}
