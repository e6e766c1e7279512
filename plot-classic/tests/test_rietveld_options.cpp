// cardomex's micro-structure plot commands and Rietveld plot options through
// the menu commands, offscreen: the Williamson-Hall and size-strain forms of
// the loaded points and what refuses them, the .WHP and .ASS files read back,
// the switches with their log lines, menu states and settings line, and the
// PRF templates (their lines, what applying one changes and keeps).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/rietveld_options.h"
#include "plot-classic/writers/plot_file.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("CARDOMEX_SCRIPT");
  return true;
}();

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class RietveldOptions : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rwkit::initialise_kit()); }
  void SetUp() override {
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_options_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    c.log_window_on = true;
    c.log_file_name = (dir / "cardomex.log").string();
  }
  void TearDown() override {
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    if (c.main_window) rwkit::destroy_window(c.main_window);
    fs::current_path(home);
    fs::remove_all(dir);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  void read(int format, const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    c.current_format = format;
    c.current_file = (dir / name).string();
    format >= 100 && format <= 106 ? lecture_rietveld_file(c) : lecture_fichier(c);
  }
  void show() {
    rw_main(c, false);
    dessin(c);
  }
  std::string log() { return text_of(dir / "cardomex.log"); }
  // A profile plot of four curves, held as the profile readers leave it.
  void profile(float x0, bool tof = false) {
    c.nb_patterns = c.nb_selected_patterns = 4;
    c.rietveld_plot = c.prf_main_program = true;
    c.x_is_tof = tof, c.x_is_2theta = !tof;
    const char* names[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"};
    for (int k = 0; k < 4; ++k) {
      Pattern& p = c.pat[k];
      p = Pattern{};
      for (int i = 0; i < 50; ++i) p.X.push_back(x0 + 0.5f * i), p.Y.push_back(k == 3 ? -5.0f : 100.0f + i * (k + 1));
      p.sigY.assign(50, 1.0f);
      p.nombre_de_points = 50;
      p.file = {101, (dir / "run.prf").string(), names[k], {}};
    }
    c.data_read_ok = true;
  }
  Cardomex c;
  fs::path dir, home;
};

const char* const whp_file =
    "! data file: sample.mic\n! beta_star (A-1) = f[d_star(A-1)]\n!----\n"
    "       0.25000       1.20000       1  0  0\n"
    "       0.50000       2.00000       2  0  0\n"
    "       0.60000      -0.90000       1  1  1\n";

}  // namespace

// A known point (0.5, 2.0) <-> (8.0, 16.0), every point through the
// formulas, a negative breadth kept through the round trip, the legends and
// the flags and menu items of each form.
TEST_F(RietveldOptions, WilliamsonHallAndSizeStrainForms) {
  read(202, "sample.whp", whp_file);
  ASSERT_TRUE(c.data_read_ok);
  show();
  EXPECT_EQ(micro_structure_kind(c), 1) << "a .WHP file is a Williamson-Hall plot";
  EXPECT_EQ(rwkit::menu_item_state(508) & rwkit::MenuGrey, rwkit::MenuGrey);
  EXPECT_EQ(rwkit::menu_item_state(510) & rwkit::MenuGrey, 0);
  const std::vector<float> x0 = c.pat[0].X, y0 = c.pat[0].Y;
  rw_control(c, 510);
  for (std::size_t i = 0; i < x0.size(); ++i) {
    EXPECT_FLOAT_EQ(c.pat[0].X[i], y0[i] / (x0[i] * x0[i])) << i;
    EXPECT_FLOAT_EQ(c.pat[0].Y[i], (y0[i] / x0[i]) * (y0[i] / x0[i])) << i;
  }
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 8.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 16.0f);
  EXPECT_TRUE(c.ass_plot && c.dlg.ass_plot && c.microstructure_plot);
  EXPECT_FALSE(c.dlg.whp_plot);
  EXPECT_EQ(c.x_legend, "beta* / d*2 (A)");
  EXPECT_EQ(c.y_legend, "(beta* / d*)2");
  EXPECT_EQ(rwkit::menu_item_state(508) & rwkit::MenuGrey, 0);
  EXPECT_EQ(rwkit::menu_item_state(510) & rwkit::MenuGrey, rwkit::MenuGrey);
  rw_control(c, 508);
  for (std::size_t i = 0; i < x0.size(); ++i) {
    EXPECT_NEAR(c.pat[0].X[i], x0[i], 1e-6f * x0[i]) << i;
    EXPECT_NEAR(c.pat[0].Y[i], y0[i], 1e-6f * std::fabs(y0[i])) << i;
  }
  EXPECT_FLOAT_EQ(c.pat[0].X[1], 0.5f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 2.0f);
  EXPECT_EQ(c.x_legend, "d* (A-1)");
  EXPECT_EQ(c.y_legend, "Beta* x1000 (A-1)");
  EXPECT_TRUE(c.dlg.whp_plot && !c.ass_plot && !c.dlg.ass_plot);
  const std::string l = log();
  EXPECT_LT(l.find(" > Change from a WHP to a ASS plot"), l.find(" > Change from a ASS to a WHP plot")) << l;
}

// What refuses a conversion leaves every point as it was.
TEST_F(RietveldOptions, ConversionsRefused) {
  testing::internal::CaptureStderr();
  rw_control(c, 510);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No data on screen"), std::string::npos);

  read(202, "zero.whp", "! x\n  0.00000  1.00000\n  0.20000  1.50000\n");
  ASSERT_TRUE(c.data_read_ok);
  const std::vector<float> x0 = c.pat[0].X, y0 = c.pat[0].Y;
  const std::string legend = c.x_legend;
  struct Case {
    int id;
    const char* said;
  } cases[] = {{510, "Point 1 of pattern 1 (x = 0.00000, y = 1.00000) can not be converted"},
               {508, "already a Williamson-Hall plot"}};
  for (const Case& k : cases) {
    testing::internal::CaptureStderr();
    rw_control(c, k.id);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(k.said), std::string::npos) << k.id << ": " << err;
    EXPECT_EQ(c.pat[0].X, x0) << k.id;
    EXPECT_EQ(c.pat[0].Y, y0) << k.id;
    EXPECT_EQ(c.x_legend, legend) << k.id;
  }
  // a diffraction pattern is no micro-structure plot
  init_param(c);
  read(1, "pattern.dat", "10 100\n10.5 120\n11 90\n");
  ASSERT_TRUE(c.data_read_ok);
  testing::internal::CaptureStderr();
  rw_control(c, 510);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a micro-structure plot"), std::string::npos);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 10.0f);
}

// A .MIC reflection read as a size-strain point; a saved .ASS file lists the
// points from the last with their indices and reads back (format 203) into
// the same points in reverse order with their labels; a .WHP file of three
// numbers a line is refused.
TEST_F(RietveldOptions, MicroStructureFilesReadBack) {
  char line[200];
  std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d  %8.4f%8.4f%8.4f%10.2f%10.2f%10.4f\n",
                0.5, 0.1, 0.05, 0.1, 0.05, 1.0, 1.5, 2.0, 2.1, 500.0, 12.0, 1, 0, 1, 30.0, 0.2, 0.5, 100.0, 98.0, 2.0);
  c.ass_plot = true;
  read(201, "sample.mic", std::string("! micro-structure\n") + line + line);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 8.0f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 16.0f);
  EXPECT_EQ(c.x_legend, "beta* / d*2 (A)") << "a .MIC file read as chosen: the size-strain legends";
  EXPECT_EQ(micro_structure_kind(c), 2);

  init_param(c);
  read(202, "sample.whp", whp_file);
  ASSERT_TRUE(c.data_read_ok);
  show();
  rw_control(c, 510);
  script("selector " + (dir / "out.ass").string() + "\n");
  rw_control(c, 511);
  wkit::end_script();
  EXPECT_EQ(text_of(dir / "out.ass"),
            "! data file: sample.whp\n! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]\n!" + std::string(64, '-') +
                "\n      -2.50000       2.25000       1  1  1\n       8.00000      16.00000       2  0  0\n"
                "      19.20000      23.04000       1  0  0\n");
  EXPECT_NE(log().find(" > Save data as a ASS file"), std::string::npos);
  // A name without extension takes the filter's.
  script("selector " + (dir / "plain").string() + "\n");
  rw_control(c, 511);
  wkit::end_script();
  EXPECT_TRUE(fs::exists(dir / "plain.ASS"));
  EXPECT_FALSE(fs::exists(dir / "plain"));
  EXPECT_EQ(text_of(dir / "plain.ASS"), text_of(dir / "out.ass"));
  const std::vector<float> x = c.pat[0].X, y = c.pat[0].Y;
  init_param(c);
  read(203, "out.ass", text_of(dir / "out.ass"));
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(micro_structure_kind(c), 2);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(c.pat[0].X[i], x[2 - i], 1e-5f) << i;
    EXPECT_NEAR(c.pat[0].Y[i], y[2 - i], 1e-5f) << i;
  }
  ASSERT_EQ(c.dlg.h_ref.size(), 3u);
  EXPECT_EQ(c.dlg.h_ref[0], "(  1  1  1)");
  EXPECT_EQ(c.dlg.h_ref[2], "(  1  0  0)");

  testing::internal::CaptureStderr();
  read(202, "three.whp", "! x\n  0.1  0.2  0.3\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cardomex: Cardomex message: !! Erroneous format !! (three.whp, line 2)"),
            std::string::npos);
  EXPECT_FALSE(c.data_read_ok);
}

// What the micro-structure readers take after the comment lines at the
// head: a .WHP file's columns from the first 132 characters of its first
// point, an .IPC line in 256 characters, and no comment line among the
// points of a .WHP, .MIC or .IPC file.
TEST_F(RietveldOptions, MicroStructureLinesAfterTheHead) {
  char row[200];
  std::snprintf(row, sizeof row, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d  %8.4f%8.4f%8.4f%10.2f%10.2f%10.4f\n",
                0.5, 0.1, 0.05, 0.1, 0.05, 1.0, 1.5, 2.0, 2.1, 500.0, 12.0, 1, 0, 1, 30.0, 0.2, 0.5, 100.0, 98.0, 2.0);
  std::string ipc;  // 19 values in 247 columns, then h, k, l beyond column 256
  for (int k = 0; k < 19; ++k) ipc += fortran_io::write_F(k == 0 ? 0.5 : k == 14 ? 2.0 : 0.1, 13, 4);
  ipc += std::string(12, ' ') + "  1  1  0\n";
  std::string ipc_row;  // 19 values
  for (int k = 0; k < 19; ++k) ipc_row += fortran_io::write_F(k == 0 ? 0.5 : k == 14 ? 2.0 : 0.1, 10, 4);
  ipc_row += "\n";
  const struct {
    int format;
    const char* name;
    std::string text;
    bool read;
    int points, labels;
  } cases[] = {
      {202, "wide.whp", "! x\n  0.5  2.0" + std::string(140, ' ') + "9\n  0.6  2.5\n", true, 2, 0},
      {202, "note.whp", "! x\n  0.5  2.0\n! a note\n  0.6  2.5\n", false, 0, 0},
      {204, "wide_PF.IPC", "! Position d* ...\n" + ipc, true, 1, 0},
      {204, "two_PF.IPC", "! Position d* ...\n" + ipc_row + ipc_row + "\n   >> Average apparent size\n", true, 2, 0},
      {204, "note_PF.IPC", "! Position d* ...\n" + ipc_row + "! a note\n" + ipc_row, false, 0, 0},
      {201, "lead.mic", std::string("  ! indented comment\n") + row + row, true, 2, 2},
      {201, "note.mic", std::string("! micro-structure\n") + row + "! a note\n" + row, false, 0, 0},
  };
  for (const auto& k : cases) {
    init_param(c);
    c.nb_patterns = c.nb_selected_patterns = 0;
    c.dlg.whp_plot = true, c.dlg.ass_plot = c.ass_plot = false;
    testing::internal::CaptureStderr();
    read(k.format, k.name, k.text);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.data_read_ok, k.read) << k.name << ": " << err;
    if (!k.read) {
      const char* why = k.format == 201   ? "!! Erroneous ZDVRMIC format !!"
                        : k.format == 204 ? "!! Erroneous IPC format !!"
                                          : "!! Erroneous format !!";
      EXPECT_NE(err.find(why), std::string::npos)
          << k.name << ": " << err;
      EXPECT_EQ(c.nb_patterns, 0) << k.name;
      continue;
    }
    if (c.nb_patterns != 1) {
      ADD_FAILURE() << k.name << ": " << c.nb_patterns << " patterns";
      continue;
    }
    EXPECT_EQ(c.pat[0].nombre_de_points, k.points) << k.name;
    EXPECT_FLOAT_EQ(c.pat[0].X[0], 0.5f) << k.name;
    EXPECT_FLOAT_EQ(c.pat[0].Y[0], 2.0f) << k.name;
    EXPECT_EQ(static_cast<int>(c.dlg.h_ref.size()), k.labels) << k.name;
  }
}

// The saved file names its data file without trailing blanks, its leading
// ones kept.
TEST_F(RietveldOptions, SavedMicroStructureFileNamesItsData) {
  read(202, " lead.whp", whp_file);
  ASSERT_TRUE(c.data_read_ok);
  show();
  script("selector " + (dir / "out.whp").string() + "\n");
  rw_control(c, 509);
  wkit::end_script();
  EXPECT_EQ(text_of(dir / "out.whp").substr(0, 23), "! data file:  lead.whp\n");
}

// A .MIC file read with no plot kind chosen (as from the command line)
// leaves the legends as they were; with a kind it takes that kind's. A
// micro-structure pattern leaves room for a result while the tables are not
// full.
TEST_F(RietveldOptions, MicroStructureLegendsAndRoom) {
  char line[200];
  std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.4f%10.2f%10.4f%6d%6d%6d  %8.4f%8.4f%8.4f%10.2f%10.2f%10.4f\n",
                0.5, 0.1, 0.05, 0.1, 0.05, 1.0, 1.5, 2.0, 2.1, 500.0, 12.0, 1, 0, 1, 30.0, 0.2, 0.5, 100.0, 98.0, 2.0);
  const std::string mic = std::string("! micro-structure\n") + line + line;
  const struct {
    bool whp, ass;
    const char *x, *y;
  } kinds[] = {{false, false, "", ""}, {true, false, "d* (A-1)", "Beta* x1000 (A-1)"},
               {false, true, "beta* / d*2 (A)", "(beta* / d*)2"}};
  for (const auto& k : kinds) {
    init_param(c);
    c.nb_patterns = c.nb_selected_patterns = 0;
    c.dlg.whp_plot = k.whp, c.dlg.ass_plot = c.ass_plot = k.ass;
    read(201, "sample.mic", mic);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.x_legend, k.x) << k.whp << k.ass;
    EXPECT_EQ(c.y_legend, k.y) << k.whp << k.ass;
  }
  const struct {
    int max_patterns;
    bool room;
  } rooms[] = {{3, true}, {2, true}, {1, false}};
  for (const auto& r : rooms) {
    c.nb_patterns = c.nb_selected_patterns = 0;
    c.max_patterns = r.max_patterns;
    read(201, "sample.mic", mic);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.room_for_results, r.room) << "Max_Patterns " << r.max_patterns;
  }
}

// Each switch twice: its flag, the log line of each way, the redraw; the
// tics' flag is kept by the settings file.
TEST_F(RietveldOptions, SwitchesAndTheirLogs) {
  profile(10.0f);
  show();
  struct Case {
    int id;
    std::function<bool()> flag;
    const char* on;
    const char* off;
  } cases[] = {{704, [&] { return c.dlg.excluded_regions_on; }, "> Don't plot in excluded regions", "> Plot in excluded regions"},
               {706, [&] { return c.colored_tics; }, nullptr, nullptr},
               {707, [&] { return !c.no_equi_f2_line; }, "> Plot the y = x line", "> Don't plot the y = x line"}};
  for (const Case& k : cases) {
    const bool before = k.flag();
    rw_control(c, k.id);
    EXPECT_NE(k.flag(), before) << k.id;
    rw_control(c, k.id);
    EXPECT_EQ(k.flag(), before) << k.id;
    if (k.on) {
      const std::string l = log();
      EXPECT_NE(l.find(k.on), std::string::npos) << k.id << "\n" << l;
      EXPECT_NE(l.find(k.off), std::string::npos) << k.id << "\n" << l;
    }
  }
  c.colored_tics = true;
  const std::string set = settings_text(c);
  EXPECT_NE(set.find("write_PRF_filename=1\nexclude_CELL_from_title=0\ncolored_tics=1\n"), std::string::npos) << set;
  std::ofstream(dir / "tics.set") << set;
  c.colored_tics = false;
  c.settings_file_name = (dir / "tics.set").string();
  read_cardomex_set(c, false);
  EXPECT_TRUE(c.colored_tics);
}

// Skipped excluded regions leave the data extent: the strong point inside
// the region no longer sets the y range.
TEST_F(RietveldOptions, SkippedRegionsLeaveTheExtent) {
  read(1, "pattern.dat", "10 100\n11 120\n12 5000\n13 90\n14 110\n");
  ASSERT_TRUE(c.data_read_ok);
  c.dlg.nb_excluded_regions = 1;
  c.dlg.excluded_min[0] = 11.5f, c.dlg.excluded_max[0] = 12.5f;
  show();
  EXPECT_FLOAT_EQ(c.data_y_max, 5000.0f) << "plotted regions count";
  rw_control(c, 704);
  EXPECT_FLOAT_EQ(c.data_y_max, 120.0f);
  EXPECT_FLOAT_EQ(c.data_x_min, 10.0f);
  EXPECT_TRUE(test_zone_exclue(c, 12.5f)) << "limits included";
  EXPECT_FALSE(test_zone_exclue(c, 12.51f));
}

// A template saved from a profile plot: its header, the four pattern blocks
// with their styles, no file names, points or data.  Applied onto another
// plot (of time of flight, of another range, with another title) it changes
// the curves' styles and the look, and brings its square-root scale onto
// the data once; the plot keeps its points, x variable, range and title.
TEST_F(RietveldOptions, TemplateRestylesAnotherPlot) {
  profile(10.0f);
  show();
  c.PRF_pattern[0] = {rgb(255, 0, 255), 4, 1.5f, 0, 1};
  c.PRF_pattern[2] = {rgb(255, 128, 0), 0, 0.0f, 1, 2};
  c.gx.grid = true;
  c.title = "First plot";
  rw_control(c, 304);  // the template in SQRT(Y)
  script("selector " + (dir / "look").string() + "\nbox 1 look.TPL file has been created\n");
  rw_control(c, 708);
  wkit::end_script();
  const std::string tpl = text_of(dir / "look.TPL");
  EXPECT_EQ(c.plot_file_name, (dir / "look.TPL").string()) << "the template is the current file name too";
  EXPECT_EQ(tpl.rfind("# PRF template file created by Cardomex:\n", 0), 0u) << tpl;
  for (const char* absent : {"FILE_NAME", "NUMBER OF POINTS", "DATA:"}) EXPECT_EQ(tpl.find(absent), std::string::npos) << absent;
  EXPECT_NE(tpl.find("#          RGBCOLOR : RGB(255,  0,255)"), std::string::npos);
  EXPECT_NE(tpl.find("# Y SCALE:         SQRT"), std::string::npos);
  EXPECT_NE(log().find("> Save as PRF template"), std::string::npos);

  rwkit::destroy_window(c.main_window);
  c.main_window = 0;
  init_param(c);
  definition_couleurs(c);
  c.PRF_pattern = c.set_PRF_pattern;
  c.gx.grid = false;
  profile(4000.0f, true);
  c.title = "Second plot";
  show();
  const std::vector<float> x = c.pat[0].X, y = c.pat[0].Y;
  const std::size_t write_text = tpl.find('\n', tpl.find("# WRITE TEXT"));
  ASSERT_NE(write_text, std::string::npos);
  const bool names_in_template = tpl[write_text - 1] == '1';
  c.write_file_names = true, c.write_prf_filename = !names_in_template;
  c.working_directory = "/elsewhere/";
  script("selector " + (dir / "look.TPL").string() + "\n");
  rw_control(c, 709);
  wkit::end_script();
  // its WRITE TEXT line clears both file-name switches and sets the
  // template's; the redraw of the result plot then takes that setting
  EXPECT_EQ(c.write_prf_filename, names_in_template);
  EXPECT_EQ(c.write_file_names, names_in_template);
  EXPECT_EQ(c.working_directory, (dir / "").string()) << "the template's folder is the working folder";
  EXPECT_EQ(c.PRF_pattern[0].colour, rgb(255, 0, 255));
  EXPECT_EQ(c.PRF_pattern[0].marker, 4);
  EXPECT_EQ(c.PRF_pattern[2].colour, rgb(255, 128, 0));
  EXPECT_EQ(c.PRF_pattern[2].pen_width, 2);
  EXPECT_FALSE(c.own_styles) << "the profile curves keep their own styles' place";
  EXPECT_TRUE(c.gx.grid);
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(c.pat[0].X, x);
  for (int i = 0; i < 50; ++i) EXPECT_FLOAT_EQ(c.pat[0].Y[i], std::sqrt(y[i])) << i;
  EXPECT_TRUE(c.y_scale_sqrt);
  EXPECT_TRUE(c.x_is_tof) << "the data keep their x variable";
  EXPECT_EQ(c.title, "Second plot");
  EXPECT_FALSE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.data_x_min, 4000.0f);
  EXPECT_EQ(c.prf_template_file, (dir / "look.TPL").string());
  EXPECT_NE(log().find("           PRF template file: " + (dir / "look.TPL").string() + "\n"), std::string::npos) << log();

  // a template cut before its end changes nothing of the data and says where
  std::ofstream(dir / "cut.TPL") << tpl.substr(0, tpl.find("# >>>>>>>> PATTERN #:      3"));
  script("selector " + (dir / "cut.TPL").string() + "\n");
  testing::internal::CaptureStderr();
  rw_control(c, 709);
  wkit::end_script();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cut.TPL file, line"), std::string::npos) << err;
  EXPECT_NE(err.find("END OF FILE"), std::string::npos) << err;
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_TRUE(c.data_read_ok) << "the data themselves were not touched";
}

// Save and Open PRF template, left enabled by a failed read of a profile
// file, work with no data held: the template holds the look alone, and it
// is applied as it is, with no warning of missing data.
TEST_F(RietveldOptions, TemplatesWithoutData) {
  c.gx.grid = true;
  script("selector " + (dir / "bare").string() + "\nbox 1 bare.TPL file has been created\n");
  rw_control(c, 708);
  wkit::end_script();
  ASSERT_TRUE(fs::exists(dir / "bare.TPL"));
  c.gx.grid = false;
  script("selector " + (dir / "bare.TPL").string() + "\n");
  rw_control(c, 709);
  wkit::end_script();
  const std::string l = text_of(dir / "cardomex.log");
  EXPECT_EQ(l.find("No data on screen"), std::string::npos) << l;
  EXPECT_NE(l.find("           PRF template file: " + (dir / "bare.TPL").string() + "\n"), std::string::npos) << l;
  EXPECT_TRUE(c.gx.grid) << "the template's grid";
  EXPECT_EQ(c.nb_patterns, 0);
}

// A profile plot saved as a graphics file: the reflections (pattern 4) with
// their labels and phases, and the texts shown on the plot as one more
// pattern of fixed style with the label, the position (F12.4, its leading
// blanks kept) and the d-spacing the phase's switches ask for; the file
// reads back with every point.
TEST_F(RietveldOptions, GraphicsFileReflectionTexts) {
  profile(30.0f);
  for (int i = 0; i < 50; ++i) {
    c.refl_labels.push_back("(" + std::to_string(i % 3) + " 0 1)");
    c.pat[3].phase.push_back(1 + i % 2);
  }
  c.pat[0].longueur_d_onde = 1.5406f;
  c.nb_selected_patterns = 1, c.selected_pattern = 1;
  Dialog_State& s = c.dlg;
  s.write_indices = s.write_positions = true;
  s.write_position_reflexion = {1, 0}, s.write_d_reflexion = {1, 1};
  c.title = "  Brucite at 300 K  ";  // its leading blanks stay, its trailing ones go
  c.pat[0].file.short_name = " obs ";
  const std::string text = pgf_text(c);
  EXPECT_NE(text.find("\n# MAIN LEGEND TEXT:   Brucite at 300 K\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n#            TITLE  :  obs\n"), std::string::npos) << text;
  const auto block = [&](int p) {
    const auto at = text.find("# >>>>>>>> PATTERN #: " + fortran_io::write_I(p, 6));
    return at == std::string::npos ? std::string() : text.substr(at, text.find("#---", at + 10) - at);
  };
  EXPECT_NE(text.find("# NUMBER OF PATTERNS:            5\n"), std::string::npos);
  EXPECT_NE(text.find("# (hkl) INDICES:  "), std::string::npos);
  const std::string marks = block(4);
  EXPECT_NE(marks.find("#   DATA: X Y COMMENT\n     30.0000000     -5.0000000     (0 0 1)  1    \n"
                       "     30.5000000     -5.0000000     (1 0 1)  2    \n"),
            std::string::npos)
      << marks;
  const std::string texts = block(5);
  EXPECT_EQ(texts.find("FILE_NAME"), std::string::npos);
  EXPECT_NE(texts.find("#          RGBCOLOR : RGB(  0,  0,  0)\n#             STYLE :      0\n"), std::string::npos) << texts;
  const auto d = [](double x) { return 1.5406 / (2 * std::sin(3.14159265358979 * x / 360)); };
  char want[3][200];
  std::snprintf(want[0], 200, "     30.0000000     -5.0000000     (0 0 1)  1       30.0000 [d = %.4f A]\n", d(30.0));
  std::snprintf(want[1], 200, "     30.5000000     -5.0000000     (1 0 1)  2   [d = %.4f A]\n", d(30.5));
  std::snprintf(want[2], 200, "#   DATA: X Y TEXT\n");
  for (const char* w : want) EXPECT_NE(texts.find(w), std::string::npos) << w << texts;

  std::ofstream(dir / "plot.pgf") << text;
  const std::vector<float> x = c.pat[3].X;
  init_param(c);
  c.current_file = (dir / "plot.pgf").string();
  lecture_fichier_pgf(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 5);
  EXPECT_EQ(c.pat[3].X, x);
  EXPECT_EQ(c.pat[4].X, x) << "the text pattern holds the reflections' points";
  EXPECT_EQ(c.pat[0].file.short_name, " obs") << "a title keeps its leading blanks";
}

// An intrinsic-profile file of 22 columns: position and Beta* make the
// point, h, k, l its label, and the saved Williamson-Hall file carries them.
TEST_F(RietveldOptions, IntrinsicProfileIndices) {
  std::string line;
  for (int k = 0; k < 19; ++k) line += k == 0 ? " 0.5000" : k == 14 ? " 2.0000" : " 0.1000";
  read(204, "fit_PF.IPC", "! Position d* ...\n" + line + "  1  1  0\n" + line + "  2  0  0\n");
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[0].nombre_de_points, 2);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 0.5f);
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 2.0f);
  ASSERT_EQ(c.dlg.h_ref.size(), 2u);
  EXPECT_EQ(c.dlg.h_ref[1], "(  2  0  0)");
  EXPECT_EQ(mic_file_text(c, 1, true).substr(mic_file_text(c, 1, true).rfind("!") + 66),
            "       0.50000       2.00000       2  0  0\n       0.50000       2.00000       1  1  0\n");
}
