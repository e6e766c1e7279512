// cardomex's reflection files, the list of reflection positions and the
// zoom-mode clicks on single-crystal plots and on plot files whose points
// carry comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <tuple>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/readers/reflection_files.h"
#include "plot-classic/shell/cardomex.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/shell/reflection_commands.h"
#include "plot-classic/tests/plot_pixels.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/plot_file.h"

namespace fs = std::filesystem;
using namespace cardomex;
using cardomex_tests::pixel_at;

namespace {

// The x of the points the last click holds as the marker pattern.
std::vector<float> marked_x(const Cardomex& c) {
  if (!marker_pattern_held(c)) return {};
  const Pattern& m = c.pat[static_cast<std::size_t>(c.marker_pattern - 1)];
  return std::vector<float>(m.X.begin(), m.X.begin() + m.nombre_de_points);
}


const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  return true;
}();

struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() / ("cardomex_reflections_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Folder() { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
};

std::string text_of(const std::string& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Cardomex quiet_run() {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  return c;
}

// One pattern of x 10..40, a peak at 25.
void one_pattern(Cardomex& c, float wavelength) {
  Pattern& p = c.pat[0];
  for (int i = 0; i <= 300; ++i) {
    const float x = 10 + 0.1f * i;
    p.X.push_back(x), p.Y.push_back(100 + 1000 * std::exp(-(x - 25) * (x - 25))), p.sigY.push_back(1);
  }
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.longueur_d_onde = wavelength;
  p.file = {1, "run.dat", "run.dat", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
}

// A single-crystal profile file: sinTheta/lambda, F2obs, F2calc, two more
// values, h k l and a text (four blanks, then "ok").
std::string crystal_file(const Folder& f) {
  std::string t = "YMnO3 single crystal\n Sinthet/lamb   F2obs       F2calc    sigma     extra      h   k   l  text\n";
  const struct { float stl, obs, calc; int h, k, l; } rows[] = {
      {0.10f, 500, 480, 1, 0, 0}, {0.20f, 300, 320, 1, 1, 0}, {0.30f, 150, 140, 2, 0, 0}};
  for (const auto& r : rows) {
    char line[160];
    std::snprintf(line, sizeof line, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d    ok\n", r.stl, r.obs, r.calc, 10.0, 0.0,
                  r.h, r.k, r.l);
    t += line;
  }
  return f.write("crystal.prf", t);
}

// A click at the plot values (x, y) of the main window, with the pop-up
// menu answered; the information window's text.
std::string click(Cardomex& c, float x, float y, bool menu_expected = true) {
  wkit::Script script;
  std::string why;
  EXPECT_TRUE(wkit::parse_script(menu_expected ? "menu 0\n" : "", script, why)) << why;
  wkit::set_script(script);
  const rwkit::Point p = pixel_at(c.main_window, window_x(c, x), window_y(c, y));
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, p, c.main_window));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  return c.dlg.reflections_window ? rwkit::window_text(c.dlg.reflections_window) : std::string();
}

}  // namespace

TEST(CardomexReflectionFiles, LinesOfAReflectionFile) {
  const struct {
    std::vector<std::string> lines;
    bool ok;
    std::vector<std::pair<float, std::string>> want;
    std::size_t bad;
  } cases[] = {
      {{"12.345 (1 1 0)"}, true, {{12.345f, "(1 1 0)"}}, 0},
      {{"  20.5\t\t(0 0 1)  first  ", "", "30  second"}, true, {{20.5f, "(0 0 1)  first"}, {30.0f, "second"}}, 0},
      {{"44.0"}, true, {{44.0f, ""}}, 0},
      {{"10 a", "(1 0 0) 12.0", "13 b"}, false, {}, 2},
  };
  for (const auto& k : cases) {
    std::vector<Reflection_Line> out;
    std::size_t bad = 0;
    std::string why;
    ASSERT_EQ(parse_reflections(k.lines, 0, out, bad, why), k.ok) << k.lines[0];
    if (!k.ok) {
      EXPECT_EQ(bad, k.bad);
      EXPECT_NE(why.find("\"(1\" is not a number"), std::string::npos) << why;
      continue;
    }
    ASSERT_EQ(out.size(), k.want.size()) << k.lines[0];
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i].x, k.want[i].first);
      EXPECT_EQ(out[i].label, k.want[i].second);
    }
  }
}

// A good file sets the texts on; a bad or missing one names the file and the
// line and leaves what was read before.
TEST(CardomexReflectionFiles, ReadingKeepsTheEarlierListOnError) {
  Folder f;
  Cardomex c = quiet_run();
  one_pattern(c, 1.5406f);
  c.max_refl = 3;
  c.current_file = f.write("refl.txt", "! reflections of brucite\n# Wavelength: 0.7093\n18.6 (0 0 1)\n32.9 (1 0 0)\n");
  read_reflections_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.reflections_file_read);
  EXPECT_EQ(c.reflection_file_x, (std::vector<float>{18.6f, 32.9f}));
  EXPECT_EQ(c.reflection_file_labels, (std::vector<std::string>{"(0 0 1)", "(1 0 0)"}));
  EXPECT_TRUE(c.dlg.write_indices && c.dlg.reflexion_comments && !c.dlg.write_positions);
  EXPECT_EQ(c.nb_patterns, 1) << "the reflections are no pattern";
  EXPECT_FLOAT_EQ(c.pat[0].longueur_d_onde, 1.5406f) << "a wavelength in the comments is not the pattern's";

  const struct { std::string name, text, message; } bad[] = {
      {"bad.txt", "! x\n18.6 (0 0 1)\nnan? (1 0 0)\n", "bad.txt, line 3: the position \"nan?\" is not a number"},
      {"missing.txt", "", "ERROR OPENING THE"}};
  for (const auto& b : bad) {
    c.current_file = b.text.empty() ? (f.dir / b.name).string() : f.write(b.name, b.text);
    testing::internal::CaptureStderr();
    read_reflections_file(c);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(c.data_read_ok) << b.name;
    EXPECT_NE(err.find(b.message), std::string::npos) << err;
    EXPECT_EQ(c.reflection_file_x.size(), 2u) << b.name << ": the list read before stays";
  }
  // a file of comments only: the notice, then an empty list with the texts on
  c.current_file = f.write("empty.txt", "! no reflections\n\n# none\n");
  c.dlg.reflexion_comments = false;
  testing::internal::CaptureStderr();
  read_reflections_file(c);
  const std::string none = testing::internal::GetCapturedStderr();
  EXPECT_NE(none.find("empty.txt file contains no data !!"), std::string::npos) << none;
  EXPECT_TRUE(c.data_read_ok && c.reflections_file_read && c.dlg.reflexion_comments);
  EXPECT_TRUE(c.reflection_file_x.empty());
  // beyond the table's room: the first reflections kept, with a notice
  c.current_file = f.write("long.txt", "10 a\n11 b\n12 c\n13 d\n14 e\n");
  testing::internal::CaptureStderr();
  read_reflections_file(c);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.reflection_file_labels, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NE(err.find("the first 3 are kept"), std::string::npos) << err;
}

// A file that opens but whose lines cannot be read (a folder here): the
// input-error box, titled by the line last read, and its log line; the list
// read before stays.
TEST(CardomexReflectionFiles, InputErrorReportedAsAnInputError) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_file = f.write("refl.txt", "18.6 (0 0 1)\n");
  read_reflections_file(c);
  ASSERT_TRUE(c.data_read_ok);
  fs::create_directories(f.dir / "runs");
  c.current_file = (f.dir / "runs").string();
  c.log_window_on = true;
  c.log_file_name = (f.dir / "cardomex.log").string();
  testing::internal::CaptureStderr();
  read_reflections_file(c);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(c.data_read_ok);
  EXPECT_NE(err.find("cardomex: Cardomex message: ERROR in file"), std::string::npos) << err;
  EXPECT_NE(text_of(c.log_file_name).find(" => ERROR in file  :\n"), std::string::npos) << text_of(c.log_file_name);
  EXPECT_EQ(c.reflection_file_x, (std::vector<float>{18.6f}));
}

// The list of positions: angles and d-spacings with a wavelength, the
// positions and intensities without; refusals keep the header only; the
// reflections outside the visible range are left out.
TEST(CardomexReflectionFiles, PositionsListAndItsRefusals) {
  Cardomex c = quiet_run();
  c.rietveld_plot = true;
  c.nb_patterns = c.nb_selected_patterns = 4;
  for (int k = 0; k < 3; ++k) c.pat[k].X = {10, 20, 30}, c.pat[k].Y = {0, 100, 0}, c.pat[k].nombre_de_points = 3;
  for (int k = 0; k < 4; ++k) c.pat[k].longueur_d_onde = 1.5406f, c.pat[k].file.format_number = 101;
  c.pat[3].X = {18.5f, 18.55f, 60.0f}, c.pat[3].Y = {-10, -10, -10}, c.pat[3].nombre_de_points = 3, c.pat[3].phase = {1, 1, 1};
  c.refl_labels = {" (  0  0  1) ph: 1  Lambda:  1", " (  0  0  1) ph: 1  Lambda:  2", " (  1  1  0) ph: 1  Lambda:  1"};
  c.prf_wavelength2 = 1.54439f;
  c.gx.axis_min = 5, c.gx.axis_max = 40;
  std::string refusal;
  std::istringstream in(reflections_positions_text(c, refusal));
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  EXPECT_TRUE(refusal.empty());
  ASSERT_EQ(l.size(), 4u) << "two reflections in view after the header and its rule";
  EXPECT_EQ(l[0].substr(l[0].size() - 4), "wave");
  EXPECT_EQ(l[1], std::string(110, '-'));
  double x = 0, d = 0, q = 0, s = 0, inv = 0, w = 0;
  int n = 0;
  ASSERT_EQ(std::sscanf(l[3].c_str(), "%d %lf %lf %lf %lf %lf %lf", &n, &x, &d, &q, &s, &inv, &w), 7) << l[3];
  EXPECT_EQ(n, 2);
  EXPECT_NEAR(w, 1.54439, 1e-5) << "the second line of the doublet has its own wavelength";
  EXPECT_NEAR(d, 1.54439 / (2 * std::sin(18.55 * M_PI / 360)), 1e-4);
  EXPECT_NEAR(inv * d, 1.0, 1e-4);
  EXPECT_EQ(l[2].substr(0, 6), "   1  ");

  // a reflection of an excluded region is left out, the region drawn or not
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = 18.52f, c.dlg.excluded_max[0] = 18.6f;
  for (const bool drawn : {true, false}) {
    c.dlg.excluded_regions_on = !drawn;
    const std::string t = reflections_positions_text(c, refusal);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 3) << t;
    EXPECT_EQ(t.find("\n   2 "), std::string::npos) << t;
  }
  c.dlg.nb_excluded_regions = 0, c.dlg.excluded_regions_on = false;

  c.x_space = 3;  // on a d axis the angle formulas do not hold: positions as they are
  const std::string d_axis = reflections_positions_text(c, refusal);
  EXPECT_EQ(d_axis.substr(0, d_axis.find('\n')), " number  2Theta(deg.)        intensity");
  c.x_space = 1;
  c.pat[0].longueur_d_onde = 0;
  const std::string bare = reflections_positions_text(c, refusal);
  EXPECT_EQ(bare.substr(0, bare.find('\n')), " number  2Theta(deg.)        intensity");
  EXPECT_NE(bare.find("\n   1         18.50000        -10.00000\n"), std::string::npos) << bare;

  const std::pair<int, const char*> refused[] = {{103, "! Option not available with Rietan2000 data !"},
                                                 {102, "! Option not available with Jana2000/Jana2006 data !"},
                                                 {0, "! Option not available with single crystal data !"}};
  for (const auto& [format, text] : refused) {
    c.pat[0].file.format_number = format ? format : 101;
    c.crystal_prf_plot = format == 0;
    const std::string t = reflections_positions_text(c, refusal);
    EXPECT_EQ(refusal, text);
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 2) << "the header only";
  }

  // A refusal leaves the list shown before on the screen; the next list replaces it.
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  c.working_directory = f.dir.string() + "/";
  c.crystal_prf_plot = false, c.pat[0].file.format_number = 101, c.pat[0].longueur_d_onde = 1.5406f;
  display_liste_reflexions(c);
  const int shown = c.reflections_list_window;
  ASSERT_TRUE(shown && rwkit::window_exists(shown));
  EXPECT_EQ(rwkit::window_icon(shown), rwkit::load_icon("cardomex_icon"));  // the program's icon
  c.pat[0].file.format_number = 103;
  display_liste_reflexions(c);
  EXPECT_TRUE(rwkit::window_exists(shown));
  EXPECT_EQ(c.reflections_list_window, shown);
  const std::string refused_file = text_of(f.dir / "reflections_positions.lst");
  EXPECT_EQ(std::count(refused_file.begin(), refused_file.end(), '\n'), 2) << "the header only";
  c.pat[0].file.format_number = 101;
  display_liste_reflexions(c);
  EXPECT_FALSE(rwkit::window_exists(shown));
  // the file's header in the Latin-1 code page, the window's lines as listed
  const std::string listed_file = text_of(f.dir / "reflections_positions.lst");
  EXPECT_EQ(listed_file.substr(0, listed_file.find('\n')),
            " number  2Theta(deg.)             d(\xC5)           Q(\xC5-1)   sin_Th/l (A-1)        1/d (A-1)        wave");
  const std::string shown_text = rwkit::window_text(c.reflections_list_window);
  EXPECT_NE(shown_text.find("d(\u00c5)           Q(\u00c5-1)"), std::string::npos) << shown_text;
  EXPECT_NE(shown_text.find(std::string(110, '-')), std::string::npos) << shown_text;
  // The menu command closes the list shown before, also when it refuses the new one.
  const int listed = c.reflections_list_window;
  ASSERT_TRUE(listed && rwkit::window_exists(listed));
  c.pat[0].file.format_number = 103;
  EXPECT_EQ(rw_control(c, 802), 1);
  EXPECT_FALSE(rwkit::window_exists(listed));
  EXPECT_EQ(c.reflections_list_window, 0);
  c.pat[0].file.format_number = 101;
  EXPECT_EQ(rw_control(c, 802), 1);
  EXPECT_TRUE(c.reflections_list_window && rwkit::window_exists(c.reflections_list_window));
  rwkit::destroy_window(c.reflections_list_window);
}

// A reflection file over a plain pattern: the list of positions lists the
// file's reflections (the labels on the picture: reflection_sessions.py).
TEST(CardomexReflectionFiles, ListOfAReflectionFileOverAPattern) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  Cardomex c = quiet_run();
  one_pattern(c, 1.5406f);
  c.working_directory = f.dir.string() + "/";
  rw_main(c, false);
  dessin(c);
  c.current_file = f.write("refl.txt", "25.0 (1 1 1) peak\n38 (2 2 0)\n");
  read_reflections_file(c);
  ASSERT_TRUE(c.data_read_ok);
  dessin(c);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 802), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Position list is stored in the \"reflections_positions.lst\" file"), std::string::npos) << err;
  const std::string list = text_of((f.dir / "reflections_positions.lst").string());
  EXPECT_NE(list.find("\n   1         25.00000          3.55896"), std::string::npos) << list;
  EXPECT_NE(list.find("\n   2         38.00000"), std::string::npos) << list;
  EXPECT_TRUE(rwkit::window_exists(c.reflections_list_window));
  // Saved as a graphics file, the positions follow the pattern as one more
  // pattern of texts: x, the labels' height, x.
  const std::string pgf = pgf_text(c);
  EXPECT_NE(pgf.find("# NUMBER OF PATTERNS:            2\n"), std::string::npos) << pgf;
  const auto at = pgf.find("#   DATA: X Y TEXT\n");
  ASSERT_NE(at, std::string::npos) << pgf;
  std::istringstream rows(pgf.substr(at + 19));
  for (const float x : {25.0f, 38.0f}) {
    float a = 0, y = 0, b = 0;
    ASSERT_TRUE(rows >> a >> y >> b);
    EXPECT_FLOAT_EQ(a, x);
    EXPECT_FLOAT_EQ(b, x);
    EXPECT_FLOAT_EQ(y, label_height(c, x));
  }
  rwkit::destroy_window(c.reflections_list_window);
  rwkit::destroy_window(c.main_window);
}

// Points selected with the mouse make the peak list: the list of positions
// lists them, with their angles and d-spacings.
TEST(CardomexReflectionFiles, PositionsListOfSelectedPoints) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  Cardomex c = quiet_run();
  one_pattern(c, 1.5406f);
  c.working_directory = f.dir.string() + "/";
  rw_main(c, false);
  dessin(c);
  c.room_for_results = true;  // as a reader leaves it
  EXPECT_EQ(rw_control(c, 408), 1);  // Select points
  for (const float x : {20.0f, 25.0f}) {
    const rwkit::Point p = pixel_at(c.main_window, window_x(c, x), window_y(c, 500));
    EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, p, c.main_window));
  }
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseRightClick, {10, 10}, c.main_window));
  ASSERT_EQ(c.dlg.select_point_X.size(), 2u);
  EXPECT_TRUE(c.peak_list_on);
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 802), 1);
  testing::internal::GetCapturedStderr();
  std::istringstream in(text_of((f.dir / "reflections_positions.lst").string()));
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  ASSERT_EQ(l.size(), 4u) << "the two points after the header and its rule";
  for (int k = 0; k < 2; ++k) {
    int n = 0;
    double x = 0, d = 0;
    ASSERT_EQ(std::sscanf(l[2 + k].c_str(), "%d %lf %lf", &n, &x, &d), 3) << l[2 + k];
    EXPECT_EQ(n, k + 1);
    EXPECT_NEAR(x, c.dlg.select_point_X[k], 1e-4);
    EXPECT_NEAR(d, 1.5406 / (2 * std::sin(x * M_PI / 360)), 1e-4);
  }
  rwkit::destroy_window(c.reflections_list_window);
  rwkit::destroy_window(c.main_window);
}

// Clicks on the three single-crystal plots and on a plot file with comments:
// the points under the pointer described and marked, none between points.
// The reflection buttons a click switched on, and the buttons of a profile
// series, are shown again by every redraw (the profile reloaded clears the
// screen and its toolbar buttons first).
TEST(CardomexReflectionFiles, EveryRedrawShowsTheReflectionAndSeriesButtons) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  Cardomex c = quiet_run();
  c.plot_F2_F2 = true, c.plot_I_stl = c.plot_flipping_ratio = false;
  c.current_file = crystal_file(f);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok && c.crystal_prf_plot);
  rw_main(c, false);
  dessin(c);
  for (int id : {2013, 2014, 2015, 2016}) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolHidden) << id;
  click(c, 300, 320);
  ASSERT_EQ(marked_x(c), std::vector<float>{300.0f});
  EXPECT_EQ(rwkit::toolbar_item_state(2013), rwkit::ToolEnabled);
  EXPECT_EQ(rw_control(c, 703), 1);  // Reload PRF file
  ASSERT_TRUE(c.data_read_ok);
  for (int id : {2013, 2014}) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolEnabled) << id;
  for (int id : {2015, 2016}) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolHidden) << "no series: " << id;
  // a series of profile files: its buttons at the next redraw, whatever hid them
  c.prf_series_list = true;
  dessin(c);
  for (int id : {2015, 2016}) EXPECT_EQ(rwkit::toolbar_item_state(id), rwkit::ToolEnabled) << id;
  modif_toolbar(c, "prf");
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolHidden);
  dessin(c);
  EXPECT_EQ(rwkit::toolbar_item_state(2015), rwkit::ToolEnabled);
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

TEST(CardomexReflectionFiles, ClicksOnCrystalAndCommentPlots) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  const std::string crystal = crystal_file(f);
  const struct {
    bool f2, flipping;
    float x, y;
    std::string line;
  } plots[] = {
      {true, false, 300, 320, "      2     300.0000     320.0000   (  1  1  0)    ok  1    "},
      {false, false, 0.2f, 300, "      2       0.2000     300.0000     320.0000   (  1  1  0)    ok  1    "},
      {false, true, 3, 150, "      3       3.0000     150.0000     140.0000   (  2  0  0)    ok  1    "},
  };
  for (const auto& k : plots) {
    Cardomex c = quiet_run();
    c.plot_F2_F2 = k.f2, c.plot_flipping_ratio = k.flipping, c.plot_I_stl = !k.f2 && !k.flipping;
    c.current_file = crystal;
    c.current_format = 101;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok && c.crystal_prf_plot);
    rw_main(c, false);
    dessin(c);
    // the intensities drawn as open circles of 2.5 without lines
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(c.PRF_pattern[p].style, 0) << p;
      EXPECT_EQ(c.PRF_pattern[p].marker, 4) << p;
      EXPECT_FLOAT_EQ(c.PRF_pattern[p].size, 2.5f) << p;
    }
    if (k.f2) {
      // line styles and symbols the user chose stay, whatever a later cancelled dialog says
      const Plot_Style kept = c.PRF_pattern[0];
      c.styles_changed = c.markers_changed = true;
      c.dlg.marker_changed = false;
      c.PRF_pattern[0].style = 1, c.PRF_pattern[0].marker = 6, c.PRF_pattern[0].size = 1.5f;
      ASSERT_TRUE(create_bmp_file(c, false, (f.dir / "u.bmp").string()));
      EXPECT_EQ(c.PRF_pattern[0].style, 1);
      EXPECT_EQ(c.PRF_pattern[0].marker, 6);
      EXPECT_FLOAT_EQ(c.PRF_pattern[0].size, 1.5f);
      c.styles_changed = c.markers_changed = false;
      c.PRF_pattern[0] = kept;
    }
    const std::string text = click(c, k.x, k.y);
    EXPECT_NE(text.find(k.line), std::string::npos) << text;
    EXPECT_EQ(marked_x(c), (std::vector<float>{k.x}));
    // the menu item is the line without its trailing blanks, the leading one kept
    ASSERT_EQ(rwkit::last_pop_up_menu().items.size(), 1u);
    EXPECT_EQ(rwkit::last_pop_up_menu().items[0].text, text::rtrim(k.line));
    EXPECT_EQ(c.pat[c.marker_pattern - 1].file.short_name, "selected_(hkl)");
    const Plot_Style ms = get_plot_features(c, c.marker_pattern).style;
    EXPECT_EQ(ms.colour, 255);
    EXPECT_EQ(ms.marker, 5);
    EXPECT_EQ(ms.style, 0);
    const std::string between = click(c, k.f2 ? 400 : k.flipping ? 2.5f : 0.15f, k.f2 ? 400 : 400, false);
    EXPECT_EQ(between, text) << "nothing under the pointer: no line and no menu";
    EXPECT_TRUE(marked_x(c).empty());
    if (k.f2) {
      // no room for the marker pattern: the line written, nothing marked, no menu
      c.room_for_results = false;
      const std::string again = click(c, k.x, k.y, false);
      EXPECT_NE(again.find(k.line, text.find(k.line) + 1), std::string::npos) << again;
      EXPECT_TRUE(marked_x(c).empty()) << "nothing stored";
      // a reflection with a propagation vector lists its text
      c.vecteur_k = {{"   0.5000   0.5000   0.0000"}};
      c.pat[3].phase.assign(3, 1), c.pat[3].kvec = {0, 1, 0};
      c.room_for_results = true;
      EXPECT_NE(click(c, k.x, k.y).find("   (  1  1  0)    ok  1       0.5000   0.5000   0.0000"), std::string::npos);
    }
    rwkit::destroy_window(c.dlg.reflections_window);
    rwkit::destroy_window(c.main_window);
  }

  // a plot file whose second pattern carries comments
  const std::string pgf = f.write("marks.pgf",
                                  "# .PGF (Cardomex Graphics file) created by Cardomex:\n# NUMBER OF PATTERNS:      2\n"
                                  "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     3\n#   DATA: X Y \n"
                                  "10 5\n20 50\n30 5\n"
                                  "# >>>>>>>> PATTERN #:      2\n#  NUMBER OF POINTS :     2\n#   DATA: X Y COMMENT\n"
                                  "   15.0  20.0     first mark\n   25.0  30.0     (1 1 0)  second\n# END OF FILE\n");
  Cardomex c = quiet_run();
  c.current_file = pgf;
  lecture_fichier_pgf(c, "PGF");
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.pgf_reflections);
  EXPECT_EQ(c.pgf_reflection_pattern, 2);
  EXPECT_EQ(c.pgf_reflection_texts, (std::vector<std::string>{"first mark", "(1 1 0)  second"}));
  EXPECT_FALSE(c.dlg.write_indices) << "comments are shown on a click, not as labels";
  // Saved again, the comments stay with their points.
  {
    const std::string again = f.write("again.pgf", pgf_text(c));  // as save_as_pgf writes it
    EXPECT_NE(text_of(again).find("     25.0000000     30.0000000     (1 1 0)  second"), std::string::npos) << text_of(again);
    Cardomex back = quiet_run();
    back.current_file = again;
    lecture_fichier_pgf(back, "PGF");
    ASSERT_TRUE(back.data_read_ok);
    EXPECT_EQ(back.pgf_reflection_pattern, 2);
    EXPECT_EQ(back.pgf_reflection_texts, c.pgf_reflection_texts);
  }
  rw_main(c, false);
  dessin(c);
  const std::array<Plot_Style, 2> styles_before = {get_plot_features(c, 1).style, get_plot_features(c, 2).style};
  c.x_width = -1;  // a full redraw would set it again
  const std::string text = click(c, 25, 30);
  EXPECT_NE(text.find("      2      25.0000   (1 1 0)  second"), std::string::npos) << text;
  EXPECT_EQ(marked_x(c), (std::vector<float>{25.0f}));
  EXPECT_EQ(c.pat[c.marker_pattern - 1].file.short_name, "selected_point");
  EXPECT_EQ(c.x_width, -1.0f) << "the mark drawn over the plot, the plot not drawn again";
  // the picked point is pattern 3: a line of the file names, in the exports,
  // red in the line style of pattern 2; the curves keep their styles
  EXPECT_EQ(c.marker_pattern, 3);
  const Plot_Style two = get_plot_features(c, 2).style, mark = get_plot_features(c, 3).style;
  EXPECT_EQ(mark.colour, two.colour == 255 ? 16711680 : 255);
  EXPECT_EQ(mark.marker, two.marker);
  EXPECT_EQ(mark.style, two.style);
  c.write_file_names = true;
  dessin(c);
  for (int k : {1, 2}) {
    const Plot_Style now = get_plot_features(c, k).style;
    EXPECT_EQ(now.colour, styles_before[k - 1].colour) << k;
    EXPECT_EQ(now.marker, styles_before[k - 1].marker) << k;
    EXPECT_EQ(now.style, styles_before[k - 1].style) << k;
  }
  const fs::path ps = f.dir / "marked.ps";
  ASSERT_TRUE(rwkit::save_window_drawing(c.main_window, ps.string(), rwkit::DrawingFile::PostScript));
  EXPECT_NE(text_of(ps).find("3. selected_point"), std::string::npos) << "a line of the file names";
  Columns_Export columns;
  columns.path = (f.dir / "marked.xyn").string();
  columns.x = columns.y = {true, true, true};
  ASSERT_TRUE(save_as_multi_file(c, columns));
  EXPECT_NE(text_of(f.dir / "marked.xyn").find("selected_point"), std::string::npos) << text_of(f.dir / "marked.xyn");
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

// A plot file of a single-crystal plot type: its picked points are red
// squares without a line, in each of the three types.
TEST(CardomexReflectionFiles, CrystalPlotFilePicksRedSquares) {
  Folder f;
  for (const char* space : {"-1", "4", "-2"}) {
    const std::string pgf = f.write("crystal.pgf", std::string("# .PGF (Cardomex Graphics file) created by Cardomex:\n"
                                                               "# X SPACE:         ") +
                                                       space +
                                                       "  0\n# NUMBER OF PATTERNS:      1\n"
                                                       "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     2\n"
                                                       "#            MARKER :      2\n#             STYLE :      1\n"
                                                       "#   DATA: X Y COMMENT\n   15.0  20.0     (1 0 0)\n"
                                                       "   25.0  30.0     (1 1 0)\n# END OF FILE\n");
    Cardomex c = quiet_run();
    c.current_file = pgf;
    lecture_fichier_pgf(c, "PGF");
    ASSERT_TRUE(c.data_read_ok) << space;
    rw_main(c, false);
    dessin(c);
    const std::string text = click(c, 25, 30);
    EXPECT_NE(text.find("(1 1 0)"), std::string::npos) << text;
    ASSERT_EQ(marked_x(c), (std::vector<float>{25.0f})) << space;
    const Plot_Style one = get_plot_features(c, 1).style, mark = get_plot_features(c, c.marker_pattern).style;
    EXPECT_EQ(mark.colour, 255) << space;
    EXPECT_EQ(mark.marker, 5) << space;
    EXPECT_EQ(mark.style, 0) << space;
    EXPECT_EQ(mark.size, one.size) << space;
    rwkit::destroy_window(c.dlg.reflections_window);
    rwkit::destroy_window(c.main_window);
  }
}

// A plot file that fails after a pattern with comments leaves no texts: a
// pattern read next is written and marked without them.
TEST(CardomexReflectionFiles, FailedPlotFileLeavesNoPointTexts) {
  Folder f;
  const std::string head = "# .PGF (Cardomex Graphics file) created by Cardomex:\n# NUMBER OF PATTERNS:      2\n"
                           "# >>>>>>>> PATTERN #:      1\n#  NUMBER OF POINTS :     2\n#   DATA: X Y COMMENT\n"
                           "   15.0  20.0     first mark\n   25.0  30.0     second mark\n";
  const struct {
    const char* name;
    std::string tail;
  } files[] = {{"bad_line.pgf", "# >>>>>>>> PATTERN #:      2\n#  NUMBER OF POINTS :     2\n#   DATA: X Y \n10 x\n"},
               {"no_end.pgf", ""},
               {"no_points.pgf", "# >>>>>>>> PATTERN #:      2\n#  NUMBER OF POINTS :     2\n# END OF FILE\n"}};
  for (const auto& file : files) {
    Cardomex c = quiet_run();
    c.current_file = f.write(file.name, head + file.tail);
    lecture_fichier_pgf(c, "PGF");
    EXPECT_FALSE(c.data_read_ok) << file.name;
    EXPECT_EQ(c.nb_patterns, 0) << file.name;
    EXPECT_FALSE(c.pgf_reflections) << file.name;
    EXPECT_EQ(c.pgf_reflection_pattern, 0) << file.name;
    EXPECT_TRUE(c.pgf_reflection_texts.empty()) << file.name;
    // a plain pattern in its place is saved without the file's comments
    Pattern& p = c.pat[0];
    p.X = {15.0f, 25.0f}, p.Y = {20.0f, 30.0f}, p.nombre_de_points = 2, p.trace_pattern = true;
    c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
    const std::string text = pgf_text(c);
    EXPECT_EQ(text.find("COMMENT"), std::string::npos) << file.name << "\n" << text;
    EXPECT_EQ(text.find("first mark"), std::string::npos) << file.name;
  }
}

// ---- reflection texts, lists and stepping on each kind of plot

namespace {

// A profile file of the main program with one propagation vector: (1 1 1)
// at 20 without it, (1 1 1) at 25 with it and the second-wavelength line
// of (0 0 2) at 26 with it.
std::string magnetic_prf(const Folder& f) {
  std::string t = "MnO magnetic test    CELL:    4.44   4.44   4.44   90.0000   90.0000   90.0000   SPGR: F m -3 m\n"
                  "  1     21     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
                  "     3     1     0\n"
                  "   0.50000   0.50000   0.50000\n"
                  " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char line[160];
  for (int i = 0; i <= 20; ++i) {
    const double x = 18 + 0.5 * i, y = 100 + 1000 * std::exp(-(x - 25) * (x - 25));
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", x, y, 0.9 * y, 0.1 * y - 500, 50.0);
    t += line;
  }
  const struct { double x; int h, k, l, vector, wave; } refl[] = {{20, 1, 1, 1, 0, 1}, {25, 1, 1, 1, 1, 1}, {26, 0, 0, 2, 1, 2}};
  for (const auto& r : refl) {
    std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n", r.x, 0,
                  r.h, r.k, r.l, r.vector, r.wave);
    t += line;
  }
  return f.write("mno.prf", t);
}

std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// An information window's lines without their trailing blanks.
std::vector<std::string> info_lines(int window) {
  auto l = lines_of(window ? rwkit::window_text(window) : std::string());
  for (auto& s : l) s.erase(s.find_last_not_of(' ') + 1);
  return l;
}

// A window of the kit with that title is open.
bool window_titled(const std::string& title) {
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle().toStdString() == title) return true;
  return false;
}

}  // namespace

// The propagation vector of a reflection in the Bragg list, the stepping's
// description lines, the line of a click and the label on the plot; a
// reflection without one lists blanks.
TEST(CardomexReflectionTexts, PropagationVectors) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  Cardomex c = quiet_run();
  c.working_directory = f.dir.string() + "/";
  c.current_file = magnetic_prf(f);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[3].kvec, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(c.pat[3].wave, (std::vector<int>{1, 1, 2}));
  ASSERT_EQ(c.vecteur_k.size(), 1u);
  EXPECT_EQ(c.vecteur_k[0], (std::vector<std::string>{"[   0.50000   0.50000   0.50000]"}));
  rw_main(c, false);
  dessin(c);

  const std::string k = "[   0.50000   0.50000   0.50000]";
  rw_control(c, 701);
  EXPECT_EQ(lines_of(text_of(f.dir / "bragg.hkl")),
            (std::vector<std::string>{"      1      20.0000   (  1  1  1)               1",
                                      "      2      25.0000   (  1  1  1)               1    " + k,
                                      "      3      26.0000   (  0  0  2)               1    " + k}));

  for (int i = 0; i < 3; ++i) rw_control(c, 2014);
  EXPECT_TRUE(window_titled(" number  Bragg position     (h k l)       phase    kx  ky  kz     wave_id"));
  EXPECT_EQ(info_lines(c.dlg.reflections_window),
            (std::vector<std::string>{"      1      20.0000   (  1  1  1)  1", "      2      25.0000   (  1  1  1)  1    " + k,
                                      "      3      26.0000   (  0  0  2)  1    " + k}));

  // on red marks the marker keeps its own colour
  const std::size_t m = static_cast<std::size_t>(c.nb_patterns);
  EXPECT_EQ(c.marker_style.colour, 255);
  EXPECT_EQ(get_plot_features(c, static_cast<int>(m) + 1).style.colour, 255);
  c.PRF_pattern[3].colour = 255, c.style[m].colour = 0x00ff00;
  c.PRF_pattern[3].pen_width = 1, c.style[m].pen_width = 4;
  rw_control(c, 2013);
  EXPECT_EQ(c.marker_style.colour, 0x00ff00);
  EXPECT_EQ(c.marker_style.marker, c.PRF_pattern[3].marker);
  EXPECT_EQ(c.marker_style.pen_width, 4) << "the marker keeps its own pen width";
  EXPECT_EQ(c.style[m].colour, 0x00ff00) << "the style table is left as it is";

  const std::vector<std::string> under = reflections_under(c, window_x(c, 25.0f), window_y(c, c.pat[3].Y[1]));
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0], "      2      25.0000   (  1  1  1)  1    " + k + "  1");
  // a reflection in an excluded region is never found, also while the regions are drawn
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = 24.5f, c.dlg.excluded_max[0] = 25.5f;
  for (const bool drawn : {true, false}) {
    c.dlg.excluded_regions_on = !drawn;
    EXPECT_TRUE(reflections_under(c, window_x(c, 25.0f), window_y(c, c.pat[3].Y[1])).empty()) << drawn;
  }
  c.dlg.excluded_regions_on = false, c.dlg.nb_excluded_regions = 0;

  // Labels: " + k" and the vector's number after the indices; the second
  // wavelength's line has none; with the comments on, no suffix.
  c.dlg.write_indices = true, c.dlg.write_positions = false, c.dlg.reflexion_comments = false;
  std::vector<std::string> texts;
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(  1  1  1)", "(  1  1  1) + k1"}));
  // Two reflections 0.000005 apart: one label with both texts; with the
  // comments on, no vector suffix.
  c.pat[3].X[2] = c.pat[3].X[1] + 5e-6f, c.pat[3].wave[2] = 1;
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(  1  1  1)", "(  1  1  1)  (  0  0  2) + k1"}));
  c.dlg.reflexion_comments = true;
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(  1  1  1)", "(  1  1  1)  (  0  0  2)"}));
  c.dlg.reflexion_comments = false;
  // a reflection in an excluded region is not labelled, the regions drawn or not
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = 24.5f, c.dlg.excluded_max[0] = 25.5f;
  for (const bool drawn : {false, true}) {
    c.dlg.excluded_regions_on = !drawn;
    const auto kept = reflection_labels(c);
    ASSERT_EQ(kept.size(), 1u) << "regions drawn: " << drawn;
    EXPECT_EQ(kept[0].text, "(  1  1  1)");
  }
  // Out of 2theta the positions are written even where the phase's
  // position and d switches are both off.
  c.dlg.excluded_regions_on = false, c.dlg.nb_excluded_regions = 0;
  c.dlg.write_indices = false, c.dlg.write_positions = true;
  c.dlg.write_position_reflexion = {0}, c.dlg.write_d_reflexion = {0};
  c.x_space = 3;
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  ASSERT_EQ(texts.size(), 3u);
  // a position keeps the leading blanks of its F12.4 field on the screen,
  // after the indices too; the plot files write it left-adjusted
  EXPECT_EQ(texts[0], "     20.0000");
  EXPECT_EQ(reflection_labels(c, true)[0].text, "20.0000");
  c.dlg.write_indices = true;
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  EXPECT_EQ(texts[0], "(  1  1  1)       20.0000");
  // a main-program profile keeps a phase's indices while positions are
  // written, and leaves the phase out without them
  c.dlg.write_indices_reflexion = {0};
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  EXPECT_EQ(texts[0], "(  1  1  1)       20.0000");
  EXPECT_EQ(reflection_labels(c, true, true)[0].text, "      20.0000") << "the plot files leave the indices out";
  c.dlg.write_positions = false;
  EXPECT_TRUE(reflection_labels(c).empty());
  c.dlg.write_positions = true;
  c.dlg.write_indices_reflexion.clear(), c.dlg.write_indices = false;
  c.x_space = 1;
  EXPECT_TRUE(reflection_labels(c).empty()) << "in 2theta the switches decide";
  // indices and positions: two blanks, then the position as F12.4
  c.dlg.write_position_reflexion = {1};
  c.dlg.write_indices = true;
  texts.clear();
  for (const auto& l : reflection_labels(c)) texts.push_back(l.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "(  1  1  1)       20.0000");
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.bragg_list_window);
  rwkit::destroy_window(c.main_window);
}

// A graphics file of a profile plot: each reflection's comment ends with
// its propagation vector; the d-spacings of the texts take the wavelength
// of the first plotted pattern when several files are shown.
TEST(CardomexReflectionTexts, GraphicsFileLabelsWithVectors) {
  Folder f;
  Cardomex c = quiet_run();
  c.working_directory = f.dir.string() + "/";
  c.current_file = magnetic_prf(f);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  const std::string k = "[   0.50000   0.50000   0.50000]";
  std::string pgf = pgf_text(c);
  EXPECT_NE(pgf.find("     (  1  1  1)  1    \n"), std::string::npos) << pgf;
  EXPECT_NE(pgf.find("     (  1  1  1)  1    " + k + "\n"),
            std::string::npos)
      << pgf;
  EXPECT_NE(pgf.find("     (  0  0  2)  1    " + k + "\n"),
            std::string::npos)
      << pgf;

  c.dlg.write_indices = c.dlg.write_positions = true;
  c.dlg.write_position_reflexion = {0}, c.dlg.write_d_reflexion = {1};
  c.nb_selected_patterns = 2;
  c.pat[0].trace_pattern = false, c.pat[1].longueur_d_onde = 2.0f;
  pgf = pgf_text(c);
  EXPECT_NE(pgf.find("(  1  1  1)  1    " + k + "   [d = 4.6202 A]\n"), std::string::npos) << pgf;
}

// The reflections of a profile file are labelled "(  h  k  l)" alone (a
// plot file keeps no longer text); a time-of-flight profile file gives its
// patterns the conversion constant GLB8, so that they go to d without a
// question.
TEST(CardomexReflectionTexts, ProfileLabelsAndTimeOfFlightConstant) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  Cardomex c = quiet_run();
  c.current_file = magnetic_prf(f);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.refl_labels, (std::vector<std::string>{"(  1  1  1)", "(  1  1  1)", "(  0  0  2)"}));
  EXPECT_EQ(c.pat[3].wave, (std::vector<int>{1, 1, 2}));
  c.dlg.write_indices = true;
  const std::string pgf = pgf_text(c);
  EXPECT_NE(pgf.find("(  0  0  2)  1    "), std::string::npos) << pgf;
  EXPECT_EQ(pgf.find("ph:"), std::string::npos) << pgf;

  std::string t = "tof test " + std::string(140, 'x') + "\n  1      3     0.00000     0.00000     0.00000  5000.00000     0.00000\n     1     0     0\n"
                  " T.O.F.\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char line[160];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", 10000.0 + 10 * i, 100.0, 90.0, 10.0, 5.0);
    t += line;
  }
  std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n", 10010.0, 0, 1,
                1, 0, 0, 1);
  t += line;
  Cardomex d = quiet_run();
  d.current_file = f.write("tof.prf", t);
  d.current_format = 101;
  lecture_rietveld_file(d);
  ASSERT_TRUE(d.data_read_ok);
  ASSERT_TRUE(d.x_is_tof);
  EXPECT_EQ(d.title, "tof test " + std::string(119, 'x')) << "the title's first 128 characters";
  ASSERT_TRUE(transf_x_space(d, "tof", "d"));
  EXPECT_EQ(d.x_space, 3);
  EXPECT_FLOAT_EQ(d.pat[0].X[0], 2.0f) << "t / GLB8";
  EXPECT_FLOAT_EQ(d.pat[3].X[0], 10010.0f / 5000.0f);
  // A time-of-flight file without its constant leaves none of the file before.
  std::string z = t;
  z.replace(z.find("  5000.00000     0.00000\n"), 25, "     0.00000     0.00000    1\n");
  Cardomex e = quiet_run();
  e.dlg.p1.assign(4, 3000.0f);
  e.current_file = f.write("tof0.prf", z);
  e.current_format = 101;
  lecture_rietveld_file(e);
  ASSERT_TRUE(e.data_read_ok);
  ASSERT_TRUE(e.x_is_tof);
  EXPECT_FLOAT_EQ(e.dlg.p1[0], 0.0f);
  EXPECT_FLOAT_EQ(e.dlg.p1[3], 0.0f);
}

// Combined lines (a column-title line of 52 characters) with more
// reflections than points: the reflections beside the points are read, the
// others are not in the file.
TEST(CardomexReflectionTexts, CombinedLinesWithMoreReflectionsThanPoints) {
  Folder f;
  std::string t = "combined\n  1      3     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     5     0     0\n"
                  " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\tXXXXX\n";
  char line[200];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\t%12.4f\t%8.1f\t\t%3d%3d%3d\t\t%3d\n", 20 + 0.5 * i,
                  100.0, 90.0, 10.0, 5.0, 20.2 + 0.3 * i, -10.0, 1, i, 0, 0);
    t += line;
  }
  Cardomex c = quiet_run();
  c.current_file = f.write("combined.prf", t);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].nombre_de_points, 3);
  ASSERT_EQ(c.pat[3].nombre_de_points, 3);
  EXPECT_FLOAT_EQ(c.pat[3].X[2], 20.8f);
  EXPECT_EQ(c.refl_labels[2], "(  1  2  0)");
}

// Separate lists (46 characters) cut after the points: the file loads with
// the reflections that stand in it, none at all when it ends with its points.
TEST(CardomexReflectionTexts, SeparateListsCutAfterThePoints) {
  Folder f;
  std::string t = "cut\n  1      3     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     4     0     0\n"
                  " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char line[200];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", 20 + 0.5 * i, 100.0, 90.0, 10.0, 5.0);
    t += line;
  }
  const std::string points = t;
  for (int j = 0; j < 2; ++j) {
    std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n",
                  20.1 + 0.5 * j, 0, 1, j, 0, 0, 1);
    t += line;
  }
  for (const auto& [text, marks] : {std::pair{t, 2}, std::pair{points, 0}}) {
    Cardomex c = quiet_run();
    c.current_file = f.write("cut.prf", text);
    c.current_format = 101;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << marks;
    EXPECT_EQ(c.pat[0].nombre_de_points, 3);
    ASSERT_EQ(c.pat[3].nombre_de_points, marks);
    if (marks == 0) continue;
    EXPECT_FLOAT_EQ(c.pat[3].X[1], 20.6f);
    EXPECT_EQ(c.refl_labels[1], "(  1  1  0)");
  }
}

// A Rietan plot file whose data block comes twice: the points are the last
// block's.
TEST(CardomexReflectionTexts, RietanDataBlockReadAgain) {
  Folder f;
  const std::string block = "WAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n";
  Cardomex c = quiet_run();
  c.current_file = f.write("twice.pat", "IGOR\n" + block + "10.0 1 2 0 0\n10.2 3 4 0 0\n10.4 5 6 0 0\nEND\n" + block +
                                            "20.0 7 8 0 0\n20.2 9 10 0 0\nEND\nX end\n");
  c.current_format = 103;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[0].X, (std::vector<float>{20.0f, 20.2f}));
  EXPECT_EQ(c.pat[1].Y, (std::vector<float>{8, 10}));
}

// A line of a Rietan plot file outside its blocks that no block begins, a
// blank one too, refuses the file.
TEST(CardomexReflectionTexts, RietanLineOutsideTheBlocksRefused) {
  Folder f;
  const std::string data = "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 1 2 0 0\n10.2 3 4 0 0\nEND\n";
  for (const char* between : {"\n", "   \n", "SetScale x\n"}) {
    Cardomex c = quiet_run();
    c.current_file = f.write("gap.pat", data + between + "WAVES/O xphase_1\nBEGIN\n10.1 0 0\nEND\nX end\n");
    c.current_format = 103;
    testing::internal::CaptureStderr();
    lecture_rietveld_file(c);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(c.data_read_ok) << between;
    // the one box is the caller's
    EXPECT_NE(err.find("Problem reading the data file: erroneous format ?"), std::string::npos) << err;
    EXPECT_EQ(err.find("\n", err.find("\n") + 1), std::string::npos) << "one box only: " << err;
  }
}

// Result files without reflections have no phase rows: the difference
// curve stands right below the curves (Rietan without phase blocks, Jana
// without reflections, XND with an empty reflection file).
TEST(CardomexReflectionTexts, ResultFilesWithoutReflectionsHaveNoPhases) {
  Folder f;
  const std::string rietan = "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 100 90 0 0\n10.2 300 280 0 0\n"
                             "10.4 200 210 0 0\nEND\nX end\n";
  const std::string jana = "2 0 0 1 3\n 999\n 0 100 90 1 10.0 1\n 0 300 280 1 10.2 1\n 0 200 210 1 10.4 1\n999.\n";
  f.write("none.hkl", "head\nhead\n");
  const std::string xnd = "# no reflections\n10.0 100 90\n10.2 300 280\n10.4 200 210\n10.6 100 95\n";
  for (const auto& [format, name, text] : {std::tuple{103, "none.pat", rietan}, std::tuple{102, "none.prf", jana},
                                           std::tuple{106, "none.plg", xnd}}) {
    Cardomex c = quiet_run();
    c.current_file = f.write(name, text);
    c.current_format = format;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << name;
    EXPECT_EQ(c.pat[3].nombre_de_points, 0) << name;
    EXPECT_EQ(c.prf_phases, 0) << name;
  }
}

// The XND reflection file is named after the plot file's name up to its
// ".PLG", also where more follows it; a folder's ".plg" names none.
TEST(CardomexReflectionTexts, XndReflectionFileNamedUpToPlg) {
  Folder f;
  const std::string refl = std::string(6, ' ') + "0   1  1  0  1  20.1000\n";
  f.write("scan.hkl", "XND reflections\n  ph  h  k  l  w  pos\n" + refl);
  const std::string plot = "# scan\n20.0 100 90\n20.1 300 280\n20.2 200 210\n20.3 100 95\n";
  Cardomex c = quiet_run();
  c.current_file = f.write("scan.PLG.dat", plot);
  c.current_format = 106;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[3].nombre_de_points, 1);
  EXPECT_FLOAT_EQ(c.pat[3].X[0], 20.1f);
  EXPECT_EQ(c.refl_labels[0], "(  1  1  0)");
  EXPECT_EQ(c.prf_phases, 1);
  // a folder named like a plot file: the data file's own name has no ".PLG"
  fs::create_directories(f.dir / "run.plg");
  f.write("run.hkl", "XND reflections\n  ph  h  k  l  w  pos\n" + refl);
  Cardomex d = quiet_run();
  d.current_file = (f.dir / "run.plg" / "data.xnd").string();
  std::ofstream(d.current_file) << "# run\n20.0 100 90 5\n20.1 300 280 5\n20.2 200 210 5\n";
  d.current_format = 106;
  lecture_rietveld_file(d);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_TRUE(d.background_pattern4);
  EXPECT_EQ(d.pat[3].file.short_name, "Background_points");
  EXPECT_TRUE(c.xnd_hkl_found);
  EXPECT_FALSE(d.xnd_hkl_found);
}

// The inclusion code of each Jana point is kept: given in the six-value
// form, 0 for a point without sigma in the five-value form; another
// format leaves none.
TEST(CardomexReflectionTexts, JanaInclusionCodeOfEachPoint) {
  Folder f;
  const std::pair<const char*, std::vector<int>> cases[] = {
      {" 0 100 90 1 10.0 1\n 0 300 280 1 10.2 0\n 0 200 210 1 10.4 0\n 0 200 210 1 10.6 1\n", {1, 0, 0, 1}},
      {" 0 100 90 1 10.0\n 0 300 280 0 10.2\n 0 200 210 1 10.4\n", {1, 0, 1}}};
  for (const auto& [points, code] : cases) {
    Cardomex c = quiet_run();
    c.current_file = f.write("code.prf", std::string("2 0 0 1 3\n 999\n") + points + "999.\n");
    c.current_format = 102;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << points;
    EXPECT_EQ(c.code, code) << points;
    EXPECT_EQ(c.dlg.nb_excluded_regions, 1) << points;
    c.current_file = f.write("code.pat", "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 1 2 0 0\n10.2 3 4 0 0\nEND\nX end\n");
    c.current_format = 103;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_TRUE(c.code.empty());
  }
}

// A Jana file whose points all lie out of the fit has no excluded region,
// and every region limit is 0.
TEST(CardomexReflectionTexts, JanaWithoutFittedPointsClearsTheRegions) {
  Folder f;
  const std::string jana = "2 0 0 1 3\n   1   0   0    1   1   10.2000    0.0000    0.0000\n 999\n"
                           " 0 100 90 1 10.0 0\n 0 300 280 1 10.2 0\n 0 200 210 1 10.4 0\n999.\n";
  Cardomex c = quiet_run();
  c.dlg.nb_excluded_regions = 2;
  c.dlg.excluded_min[0] = 5, c.dlg.excluded_max[0] = 6, c.dlg.excluded_min[1] = 7, c.dlg.excluded_max[1] = 8;
  c.dlg.excluded_min[2] = 9, c.dlg.excluded_max[2] = 9.5f;
  c.current_file = f.write("out.prf", jana);
  c.current_format = 102;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.dlg.nb_excluded_regions, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(c.dlg.excluded_min[k] + c.dlg.excluded_max[k], 0.0f) << k;
  EXPECT_EQ(c.pat[3].nombre_de_points, 1);
}

// An IGOR text profile file of the main program keeps the x range the
// user fixed; a Rietan file (an IGOR file of another program) takes its own.
TEST(CardomexReflectionTexts, IgorProfileKeepsTheRangeTheUserFixed) {
  Folder f;
  const std::string igor = "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n10.0 1 2 0\n10.2 3 4 0\n"
                           "10.4 5 6 0\n10.6 7 8 0\nEND\nX end\n";
  for (const int format : {101, 103}) {
    Cardomex c = quiet_run();
    c.zoom_on = true, c.zoom_xmin = 10.1f, c.zoom_xmax = 10.5f;
    c.current_file = f.write(format == 101 ? "igor.prf" : "igor.pat",
                             format == 101 ? igor
                                           : "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 1 2 0 0\n"
                                             "10.2 3 4 0 0\n10.4 5 6 0 0\n10.6 7 8 0 0\nEND\nX end\n");
    c.current_format = format;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok) << format;
    ASSERT_EQ(c.pat[0].nombre_de_points, 4) << format;
    EXPECT_FLOAT_EQ(c.zoom_xmin, format == 101 ? 10.1f : 10.0f) << format;
    EXPECT_FLOAT_EQ(c.zoom_xmax, format == 101 ? 10.5f : 10.6f) << format;
  }
}

// Powder CIF reflections list and describe their F2_obs, F2_calc and F_phase
// (CIF's unknown "?" read as 0).
TEST(CardomexReflectionTexts, PowderCifStructureFactors) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  std::string cif = "data_si\n_pd_block_id\n 'si'\n_diffrn_radiation_wavelength 1.5406\n\nloop_\n"
                    "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n_pd_calc_intensity_total\n";
  for (int i = 0; i <= 80; ++i) cif += std::to_string(20 + 0.5 * i) + " 100.0 98.0\n";
  cif += "\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_pd_refln_phase_id\n_refln_d_spacing\n"
         "_refln_F_squared_meas\n_refln_F_squared_calc\n_refln_phase_calc\n"
         "1 1 1 1 3.13582 120.5(3) 118.25 0.0\n2 2 0 1 1.92024 ? 80.1 180.0\n";
  Cardomex c = quiet_run();
  c.working_directory = f.dir.string() + "/";
  c.current_file = f.write("si.cif", cif);
  c.current_format = 105;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[3].f2.size(), 2u);
  EXPECT_EQ(c.pat[3].f2[1], (std::array<float, 3>{0.0f, 80.1f, 180.0f}));
  rw_main(c, false);
  dessin(c);
  rw_control(c, 701);
  const auto list = lines_of(text_of(f.dir / "bragg.hkl"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].substr(20), "   (   1   1   1)            1    " + std::string(32, ' ') + " 120.50000 118.25000   0.00000");
  EXPECT_EQ(list[1].substr(20), "   (   2   2   0)            1    " + std::string(32, ' ') + "   0.00000  80.10000 180.00000");
  rw_control(c, 2014);
  rw_control(c, 2014);
  EXPECT_TRUE(window_titled(" number  Bragg position     (h k l)       phase     F2_obs     F2_calc     F_phase"));
  const auto steps = info_lines(c.dlg.reflections_window);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].substr(20), "   (   1   1   1)  1     120.50000 118.25000   0.00000");
  EXPECT_EQ(steps[1].substr(20), "   (   2   2   0)  1       0.00000  80.10000 180.00000");
  // The pointer on the first tick: the CIF's own line, with its structure factors.
  const std::vector<std::string> under = reflections_under(c, window_x(c, c.pat[3].X[0]), window_y(c, c.pat[3].Y[0]));
  ASSERT_EQ(under.size(), 1u);
  EXPECT_EQ(under[0].substr(20), "   (   1   1   1)  1     120.50000 118.25000   0.00000");
  // A pair-distribution profile: the label alone; an XND file: phase and wavelength.
  c.gr_prf = true;
  EXPECT_EQ(reflections_under(c, window_x(c, c.pat[3].X[0]), window_y(c, c.pat[3].Y[0]))[0].substr(20),
            "   (   1   1   1)");
  c.gr_prf = false;
  c.pat[0].file.format_number = 106;
  EXPECT_EQ(reflections_under(c, window_x(c, c.pat[3].X[0]), window_y(c, c.pat[3].Y[0]))[0].substr(20),
            "   (   1   1   1)    1    1");
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.bragg_list_window);
  rwkit::destroy_window(c.main_window);
}

// Stepping on a peak-fit file (its own window), a micro-structure plot and
// a single-crystal plot: the first two reflections described and the marker
// on the second.
TEST(CardomexReflectionTexts, SteppingOnEachKindOfPlot) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  const fs::path data = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";
  const struct {
    int format;
    std::string file, title;
    std::vector<std::string> lines;
    float marker_x;
  } plots[] = {
      {100, (data / "sample.xrf").string(),
       " number  Bragg position     Integr_int.     FWHM(\u00b0)        Eta         HG(\u00b0)        HL(\u00b0)     "
       "betaG(\u00b0)     betaL(\u00b0)      beta(\u00b0)",
       {"      1    28.4400      1520.50  0.0810  0.4500", "      2    28.6000        40.20  0.0850  0.5000"}, 28.6f},
      {202, f.write("wh.whp", "! data file: x\n! WH\n!---\n  0.10000   1.50000   1 0 0\n  0.14142   1.90000   1 1 0\n"
                              "  0.20000   2.10000   2 0 0\n"),
       " number  1/d (\u00c5-1)          beta_star x1000      (h k l)",
       {"      1       0.1000       1.5000     (  1  0  0)", "      2       0.1414       1.9000     (  1  1  0)"}, 0.14142f},
      {101, crystal_file(f), " number   sinTheta/lambda       F2obs        F2calc    (h k l)       phase    kx  ky  kz",
       {"      1       0.1000     500.0000     480.0000   (  1  0  0)    ok  1",
        "      2       0.2000     300.0000     320.0000   (  1  1  0)    ok  1"},
       0.2f},
  };
  for (const auto& k : plots) {
    SCOPED_TRACE(k.file);
    Cardomex c = quiet_run();
    c.current_file = k.file;
    c.current_format = k.format;
    k.format >= 100 && k.format <= 106 ? lecture_rietveld_file(c) : lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    rw_main(c, false);
    dessin(c);
    ASSERT_TRUE(reflection_stepping(c));
    rw_control(c, 2014);
    rw_control(c, 2014);
    const int window = k.format == 100 ? c.dlg.fit_reflections_window : c.dlg.reflections_window;
    ASSERT_NE(window, 0);
    EXPECT_TRUE(window_titled(k.title)) << k.title;
    EXPECT_EQ(info_lines(window), k.lines);
    const Pattern& m = c.pat[c.nb_patterns];
    EXPECT_EQ(m.file.short_name, "selected_(hkl)");
    ASSERT_EQ(m.nombre_de_points, 1);
    EXPECT_FLOAT_EQ(m.X[0], k.marker_x);
    for (int w : {c.dlg.fit_reflections_window, c.dlg.reflections_window})
      if (w) rwkit::destroy_window(w);
    rwkit::destroy_window(c.main_window);
  }
}

// Labels of the peaks of a peak-fit file (their positions), of the points of
// a micro-structure plot (their indices, at their own height) and of the
// peak list of a search (the d-spacing switch alone gives "[d = ...]").
TEST(CardomexReflectionTexts, LabelsOnEachKindOfPlot) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  const fs::path data = fs::path(TELK_SOURCE_DIR) / "plot-classic" / "tests" / "data";
  const auto texts = [](const Cardomex& c) {
    std::vector<std::string> t;
    for (const auto& l : reflection_labels(c)) t.push_back(l.text);
    return t;
  };
  {
    Cardomex c = quiet_run();
    c.current_file = (data / "sample.xrf").string();
    c.current_format = 100;
    lecture_rietveld_file(c);
    ASSERT_TRUE(c.data_read_ok);
    rw_main(c, false);
    dessin(c);
    c.dlg.write_indices = false, c.dlg.write_positions = true;
    EXPECT_EQ(texts(c), (std::vector<std::string>{"     28.4400", "     28.6000"})) << "the peaks, not the background points";
    rwkit::destroy_window(c.main_window);
  }
  {
    Cardomex c = quiet_run();
    c.current_file = f.write("wh.whp", "! data file: x\n! WH\n!---\n  0.10000   1.50000   1 0 0\n  0.20000   2.10000   2 0 0\n");
    c.current_format = 202;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    rw_main(c, false);
    dessin(c);
    c.dlg.write_indices = true, c.dlg.write_positions = false;
    const auto labels = reflection_labels(c);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].text, "(  2  0  0)");
    EXPECT_NEAR(labels[0].y, window_y(c, 1.5f) - 0.025, 1e-6) << "above its own point";
    rwkit::destroy_window(c.main_window);
  }
  {
    // a micro-structure file without indices: its points' positions
    Cardomex c = quiet_run();
    c.current_file = f.write("wh2.whp", "! data file: x\n! WH\n!---\n  0.10000   1.50000\n  0.20000   2.10000\n");
    c.current_format = 202;
    lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
    rw_main(c, false);
    dessin(c);
    c.dlg.write_indices = false, c.dlg.write_positions = true;
    const auto labels = reflection_labels(c);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "      0.1000");
    EXPECT_NEAR(labels[1].y, window_y(c, 2.1f) - 0.025, 1e-6) << "above its own point";
    c.dlg.write_indices = true;
    EXPECT_EQ(reflection_labels(c)[1].text, "        0.2000") << "no indices, the position after the gap";
    rwkit::destroy_window(c.main_window);
  }
  {
    Cardomex c = quiet_run();
    one_pattern(c, 1.5406f);
    Pattern& peaks = c.pat[1];
    peaks.X = {25.0f}, peaks.Y = {1100.0f}, peaks.sigY = {1.0f}, peaks.nombre_de_points = 1;
    c.nb_patterns = 2;
    c.calc.search_peaks_on = true, c.calc.search_pattern = 2;
    rw_main(c, false);
    dessin(c);
    c.dlg.write_indices = false, c.dlg.write_positions = false, c.dlg.write_dhkl = true;
    EXPECT_EQ(texts(c), (std::vector<std::string>{"[d = 3.5590 A]"}));
    c.dlg.write_positions = true;
    EXPECT_EQ(texts(c), (std::vector<std::string>{"     25.0000 [d = 3.5590 A]"}));
    // with the indices switch on, the d-spacing follows the position only
    c.dlg.write_indices = true;
    EXPECT_EQ(texts(c), (std::vector<std::string>{"       25.0000 [d = 3.5590 A]"}));
    c.dlg.write_positions = false;
    EXPECT_TRUE(texts(c).empty()) << "no position, so no d-spacing after the (empty) indices";
    c.dlg.write_indices = false, c.dlg.write_positions = true;
    // a peak's label stands above the profile around it, not at the peak's own height
    const auto labels = reflection_labels(c);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_NEAR(labels[0].y, window_y(c, label_height(c, 25.0f)) - 0.025, 1e-6);
    c.pat[1].Y[0] = 500.0f;
    EXPECT_NEAR(reflection_labels(c)[0].y, labels[0].y, 1e-9);
    // a height above the frame: the label at 1.2 times the frame's top
    c.gy.scale *= 100;
    EXPECT_NEAR(reflection_labels(c)[0].y, 1.2 * c.frame_top - 0.025, 1e-6);
    // over a profile of one or two points: the observed and calculated
    // values just after the position and the observed one before it
    Cardomex d = quiet_run();
    d.pat[0].X = {10.0f, 20.0f}, d.pat[0].Y = {5.0f, 7.0f}, d.pat[0].nombre_de_points = 2;
    d.pat[1].X = {10.0f, 20.0f}, d.pat[1].Y = {1.0f, 9.0f}, d.pat[1].nombre_de_points = 2;
    EXPECT_FLOAT_EQ(label_height(d, 12.0f), 9.0f);
    d.pat[1].Y[1] = 2.0f;
    EXPECT_FLOAT_EQ(label_height(d, 12.0f), 7.0f);
    d.pat[0].nombre_de_points = d.pat[1].nombre_de_points = 1;
    d.pat[1].Y[0] = 6.0f;
    EXPECT_FLOAT_EQ(label_height(d, 12.0f), 6.0f);
    rwkit::destroy_window(c.main_window);
  }
}

// A pair-distribution file: its distances listed with their texts only,
// and described under the information window's distance title.
TEST(CardomexReflectionTexts, DistanceList) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  std::string gr = "NiO at 300 K\n# R  G(r) obs  G(r) calc\nPairs file: nio.pairs\nNPOINTS: 30\nLegend_X: r\nLegend_Y: G\n";
  for (int i = 0; i < 30; ++i) {
    const double r = 0.5 + 9.5 * i / 29;
    gr += std::to_string(r) + " " + std::to_string(std::sin(r) / r) + " 0.0 " + std::to_string(std::sin(r) / r + 0.001) + "\n";
  }
  f.write("nio.pairs", "pairs of NiO\nNumber of pairs: 1\n  n\n       2\n Label    bi\nNi-O  0.5\n Num   Rij\n"
                       "  1  2.0840  0.0  6\n  2  3.6100  0.0  8\n");
  Cardomex c = quiet_run();
  c.working_directory = f.dir.string() + "/";
  c.current_file = f.write("nio.prf", gr);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.gr_prf);
  rw_main(c, false);
  dessin(c);
  rw_control(c, 701);
  EXPECT_EQ(lines_of(text_of(f.dir / "bragg.hkl")),
            (std::vector<std::string>{"      1       2.0840    d=  2.0840 Ni-O mult=", "      2       3.6100    d=  3.6100 Ni-O mult="}));
  // The pointer on the first distance: its label as read, leading blank kept.
  EXPECT_EQ(reflections_under(c, window_x(c, c.pat[3].X[0]), window_y(c, c.pat[3].Y[0])),
            (std::vector<std::string>{"      1       2.0840    d=  2.0840 Ni-O mult=   6"}));
  rw_control(c, 2014);
  EXPECT_TRUE(window_titled(" number  distance r(A)"));
  // its label on the plot keeps it as well
  c.dlg.write_indices = true, c.dlg.write_positions = false;
  ASSERT_FALSE(reflection_labels(c).empty());
  EXPECT_EQ(reflection_labels(c)[0].text, " d=  2.0840 Ni-O mult=   6");
  // stepping describes the distance with its leading blank too
  ASSERT_FALSE(info_lines(c.dlg.reflections_window).empty());
  EXPECT_EQ(info_lines(c.dlg.reflections_window)[0].substr(0, 26), "      1       2.0840    d=");
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.bragg_list_window);
  rwkit::destroy_window(c.main_window);
}

// The main program's pair-distribution, single-crystal and IGOR profile
// files: the file's own title stands before "CELL:", the plot's is the
// first line (cut there when asked); an IGOR file keeps the plot's title.
TEST(CardomexReflectionTexts, OwnProfileKindsTakeTheirTitles) {
  Folder f;
  const std::string head = "NiO at 300 K   CELL: 4.17 4.17 4.17 90 90 90  SPGR: F m -3 m";
  std::string crystal = head + "\n Sinthet/lamb   F2obs       F2calc\n";
  char line[160];
  std::snprintf(line, sizeof line, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.1, 500.0, 480.0, 10.0, 0.0, 1, 0, 0);
  crystal += line;
  const std::string gr = head + "\n# R  G(r)\nPairs file: none.pairs\nNPOINTS: 2\nr\nG\n1.0 0.5 0 0.4\n1.1 0.6 0 0.5\n";
  const std::string igor = "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n10.0 1 2 0\n10.2 3 4 0\nEND\nX end\n";
  const struct {
    std::string text;
    bool exclude;
    const char *title, *prf_title;
  } cases[] = {{crystal, false, head.c_str(), "NiO at 300 K"},
               {gr, false, head.c_str(), "NiO at 300 K"},
               {gr, true, "NiO at 300 K", "NiO at 300 K"},
               {igor, false, "held before", "IGOR"}};
  for (const auto& k : cases) {
    Cardomex c = quiet_run();
    c.title = c.prf_title = "held before";
    c.exclude_cell_from_title = k.exclude;
    c.current_file = f.write("own.prf", k.text);
    c.current_format = 101;
    testing::internal::CaptureStderr();
    lecture_rietveld_file(c);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(c.data_read_ok) << k.text;
    EXPECT_EQ(c.title, k.title) << k.text;
    EXPECT_EQ(c.prf_title, k.prf_title) << k.text;
  }
}

// A current-layout file whose "CELL" stands beyond the 128 characters of its
// title: the title keeps its 128 characters, cut or not.
TEST(CardomexReflectionTexts, LongTitleCutWithinItsField) {
  Folder f;
  std::ifstream in(std::string(TELK_SOURCE_DIR) + "/tests/fuzz/corpus/profiles/brucite.prf", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string long_title = std::string(130, 'T');
  std::string text = s.str();
  text.replace(0, text.find("CELL:"), long_title + "  ");
  for (bool exclude : {false, true}) {
    Cardomex c = quiet_run();
    c.exclude_cell_from_title = exclude;
    c.current_file = f.write("long.prf", text);
    c.current_format = 101;
    testing::internal::CaptureStderr();
    lecture_rietveld_file(c);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.title, std::string(128, 'T')) << exclude;
    EXPECT_EQ(c.prf_title, std::string(128, 'T')) << exclude;
  }
}

// A single-crystal profile file with a line that does not read: the
// line's box, then the box naming the kind of file.
TEST(CardomexReflectionTexts, DamagedSingleCrystalFileNamedByItsKind) {
  Folder f;
  Cardomex c = quiet_run();
  c.current_file = f.write("bad.prf", "crystal\n Sinthet/lamb   F2obs       F2calc\n     0.10000      abc\n");
  c.current_format = 101;
  testing::internal::CaptureStderr();
  lecture_rietveld_file(c);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(c.data_read_ok);
  const auto problem = err.find("! Problem ! (bad.prf, line 3)");
  const auto kind = err.find("Cardomex warning! Error reading the " + (f.dir / "bad.prf").string() + "      file (crystal DATA)");
  ASSERT_NE(problem, std::string::npos) << err;
  ASSERT_NE(kind, std::string::npos) << err;
  EXPECT_LT(problem, kind) << err;
}

// An old-form Jana file takes its number of indices from the column of the
// first point: two indices read, a point between index columns refuses.
TEST(CardomexReflectionTexts, JanaOldFormIndexCountFromThePoint) {
  Folder f;
  for (const bool good : {true, false}) {
    std::string t = "1 0\n";
    char line[200];
    for (int j = 0; j < 2; ++j) {
      std::snprintf(line, sizeof line, good ? "%4d%4d%4d.%4d%10.4f%10.4f%10.4f%15.6E\n" : "%4d%4d%2d.%4d%10.4f%10.4f%10.4f%15.6E\n",
                    j + 1, 2, j + 1, 1, 20.0 + j, 0.5, 1.5, 100.0);
      t += line;
    }
    t += " 999\n";
    for (int i = 0; i < 10; ++i) {
      std::snprintf(line, sizeof line, "%5d %10.3f %10.3f %8.3f %9.4f 1\n", i + 1, 100.0, 98.0, 10.0, 15 + 0.5 * i);
      t += line;
    }
    t += "999.\n";
    Cardomex c = quiet_run();
    c.current_file = f.write("two.prf", t);
    c.current_format = 102;
    testing::internal::CaptureStderr();
    lecture_rietveld_file(c);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!good) {
      EXPECT_FALSE(c.data_read_ok);
      EXPECT_NE(err.find("Error reading first line of Jana      file !"), std::string::npos) << err;
      continue;
    }
    ASSERT_TRUE(c.data_read_ok) << err;
    ASSERT_EQ(c.pat[3].nombre_de_points, 2);
    EXPECT_FLOAT_EQ(c.pat[3].X[1], 20.5f);
    EXPECT_EQ(c.refl_labels, (std::vector<std::string>{"(  1  2)", "(  2  2)"}));
    EXPECT_EQ(c.pat[0].nombre_de_points, 10);
  }
}

// A Jana file with two wavelengths: each reflection gives a mark per
// wavelength, the second's without a label; the information window's title
// names the wavelength column.
TEST(CardomexReflectionTexts, JanaDoublet) {
  ASSERT_TRUE(rwkit::initialise_kit());
  Folder f;
  std::string t = "2 1 0 1 3\n";
  char line[200];
  std::snprintf(line, sizeof line, "%4d%4d%4d%5d%4d%10.4f%10.4f%10.4f%15.6E%10.4f%10.4f%10.4f%15.6E\n", 1, 1, 1, 1, 1,
                25.0, 0.0, 1.5, 1234.5, 25.07, 0.0, 1.5, 617.0);
  t += line;
  t += " 999\n";
  for (int i = 0; i <= 40; ++i) {
    std::snprintf(line, sizeof line, "%5d %10.3f %10.3f %8.3f %9.4f 1\n", i + 1, 100.0, 98.0, 10.0, 15 + 0.5 * i);
    t += line;
  }
  t += "999.\n";
  Cardomex c = quiet_run();
  c.current_file = f.write("doublet.prf", t);
  c.current_format = 102;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.pat[3].wave, (std::vector<int>{1, 2}));
  rw_main(c, false);
  dessin(c);
  c.dlg.write_indices = true, c.dlg.write_positions = false, c.dlg.reflexion_comments = false;
  const auto labels = reflection_labels(c);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].text, "(  1  1  1)");
  // the phase's indices off: its position after the two blanks of the indices
  c.dlg.write_positions = true, c.dlg.write_indices_reflexion = {0}, c.dlg.write_position_reflexion = {1}, c.dlg.write_d_reflexion = {0};
  const auto positions = reflection_labels(c);
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0].text, "  " + fortran_io::write_F(c.pat[3].X[0], 12, 4));
  c.dlg.write_positions = false, c.dlg.write_indices_reflexion.clear(), c.dlg.write_position_reflexion.clear(), c.dlg.write_d_reflexion.clear();
  rw_control(c, 2014);
  EXPECT_TRUE(window_titled(" number  Bragg position     (h k l)       phase     wave_id"));
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

// The blocks of an IGOR text profile file of the main program: the
// calculated block alone gives equal patterns 1 and 2, the reflections of
// the phase blocks accumulate with the phases of their digits, a region
// written upper-first is held lower-first, and the starts of the lines are
// compared column for column (an indented line is no block and no end).
TEST(CardomexReflectionTexts, IgorProfileBlocks) {
  Folder f;
  const auto phase = [](int digit, int n) {
    std::string b = "WAVES     Phase" + std::to_string(digit) + " reflections\nBEGIN\n";
    for (int i = 0; i < n; ++i) b += std::to_string(10.0 + 0.1 * i) + " -5\n";
    return b + "END\n";
  };
  const std::string file = "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n10.0 1\n10.2 3\n10.4 5\nEND\n" + phase(1, 5) +
                           "  X indented\n" + phase(2, 7) + "  WAVES     Phase3\nBEGIN\n10.3 -5\nEND\n" +
                           "WAVES Excrg1\nBEGIN\n10.4 0\n10.1 0\nEND\nX end\n" + phase(4, 2);
  Cardomex c = quiet_run();
  c.current_file = f.write("blocks.prf", file);
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.pat[0].nombre_de_points, 3);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.pat[0].Y[i], c.pat[1].Y[i]) << i;
  ASSERT_EQ(c.pat[3].nombre_de_points, 12);
  EXPECT_EQ(c.pat[3].phase[4], 1);
  EXPECT_EQ(c.pat[3].phase[5], 2);
  EXPECT_EQ(c.pat[3].phase[11], 2);
  EXPECT_EQ(c.prf_phases, 2);
  ASSERT_EQ(c.dlg.nb_excluded_regions, 1);
  EXPECT_FLOAT_EQ(c.dlg.excluded_min[0], 10.1f);
  EXPECT_FLOAT_EQ(c.dlg.excluded_max[0], 10.4f);
  // without a phase block the phases are none: the difference curve's offset counts no phase
  Cardomex d = quiet_run();
  d.current_file = f.write("calc.prf", "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n10.0 1\n10.2 3\nEND\nX end\n");
  d.current_format = 101;
  lecture_rietveld_file(d);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.prf_phases, 0);
  // the end of the file after a block's first line ends the reading: what was read stays
  Cardomex e = quiet_run();
  e.current_file = f.write("cut.prf", "IGOR\nWAVES     TwoTheta,       Icalc\nBEGIN\n10.0 1\n10.2 3\nEND\nWAVES     Phase1\n");
  e.current_format = 101;
  lecture_rietveld_file(e);
  ASSERT_TRUE(e.data_read_ok);
  EXPECT_EQ(e.pat[0].nombre_de_points, 2);
  // an indented BEGIN is no BEGIN: the notice, and the block is read
  Cardomex g = quiet_run();
  g.current_file = f.write("indented.prf", "IGOR\nWAVES     TwoTheta,       Icalc\n BEGIN\n10.0 1\n10.2 3\nEND\nX end\n");
  g.current_format = 101;
  std::ostringstream err;
  std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
  lecture_rietveld_file(g);
  std::cerr.rdbuf(before);
  ASSERT_TRUE(g.data_read_ok);
  EXPECT_EQ(g.pat[0].nombre_de_points, 2);
  EXPECT_NE(err.str().find("! Erroneous format!"), std::string::npos) << err.str();
}
