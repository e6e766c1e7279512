// cardomex's plot engine through its commands: the "bragg.hkl" list and the
// reflection marker stepped by the toolbar buttons, the warning when no data
// are plotted, the frame's ticks on the sides drawn and the minor ticks
// beyond the graduations, typed graduations with automatic intervals, and
// the sigma columns of a multi-column file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QWidget>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/series/series.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/plot_pixels.h"
#include "plot-classic/tests/session_fixture.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// brucite.prf made once by zdvk from the bundled example.
fs::path brucite_prf() {
  static const fs::path prf = [] {
    const fs::path d = fs::temp_directory_path() / ("cardomex_audit_engine_prf_" + std::to_string(::getpid()));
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

// A 24- or 32-bit BMP: the pixel at window fractions (fx, fy), as RGB.
struct Bitmap {
  int w = 0, h = 0, bpp = 0, offset = 0;
  std::string data;
  explicit Bitmap(const fs::path& p) : data(text_of(p)) {
    auto u32 = [&](int at) { return static_cast<int>(static_cast<std::uint8_t>(data[at]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
                                                     static_cast<std::uint8_t>(data[at + 2]) << 16 |
                                                     static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[at + 3])) << 24); };
    if (data.size() < 54) return;
    offset = u32(10), w = u32(18), h = u32(22);
    bpp = static_cast<std::uint8_t>(data[28]);
  }
  bool dark(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= std::abs(h)) return false;
    const int bytes = bpp / 8, row = (w * bytes + 3) / 4 * 4;
    const int r = h > 0 ? h - 1 - y : y;
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(r) * row + static_cast<std::size_t>(x) * bytes;
    const auto b = static_cast<std::uint8_t>(data[at]), g = static_cast<std::uint8_t>(data[at + 1]),
               rr = static_cast<std::uint8_t>(data[at + 2]);
    return b < 128 && g < 128 && rr < 128;
  }
  bool inked(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= std::abs(h)) return false;
    const int bytes = bpp / 8, row = (w * bytes + 3) / 4 * 4;
    const int r = h > 0 ? h - 1 - y : y;
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(r) * row + static_cast<std::size_t>(x) * bytes;
    for (int k = 0; k < 3; ++k)
      if (static_cast<std::uint8_t>(data[at + k]) < 200) return true;
    return false;
  }
  // Pixels of exactly the RGB integer `colour` (red in the low byte), and their box.
  int of_colour(int colour, int* x0 = nullptr, int* x1 = nullptr, int* y0 = nullptr, int* y1 = nullptr) const {
    const int bytes = bpp / 8, row = (w * bytes + 3) / 4 * 4;
    int n = 0;
    for (int y = 0; y < std::abs(h); ++y)
      for (int x = 0; x < w; ++x) {
        const int r = h > 0 ? h - 1 - y : y;
        const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(r) * row + static_cast<std::size_t>(x) * bytes;
        const int v = static_cast<std::uint8_t>(data[at + 2]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
                      static_cast<std::uint8_t>(data[at]) << 16;
        if (v != colour) continue;
        if (n++ == 0 && x0) *x0 = *x1 = x, *y0 = *y1 = y;
        if (x0) *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
      }
    return n;
  }
  // The RGB integer of a pixel (red in the low byte), -1 outside.
  int colour_at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= std::abs(h)) return -1;
    const int bytes = bpp / 8, row = (w * bytes + 3) / 4 * 4;
    const int r = h > 0 ? h - 1 - y : y;
    const std::size_t at = static_cast<std::size_t>(offset) + static_cast<std::size_t>(r) * row + static_cast<std::size_t>(x) * bytes;
    return static_cast<std::uint8_t>(data[at + 2]) | static_cast<std::uint8_t>(data[at + 1]) << 8 |
           static_cast<std::uint8_t>(data[at]) << 16;
  }
  // Pixels not white in the box of window fractions.
  int ink_in(double x0, double x1, double y0, double y1) const {
    int n = 0;
    for (int y = static_cast<int>(y0 * std::abs(h)); y <= static_cast<int>(y1 * std::abs(h)); ++y)
      for (int x = static_cast<int>(x0 * w); x <= static_cast<int>(x1 * w); ++x) n += inked(x, y) ? 1 : 0;
    return n;
  }
  // A dark pixel in the column at fx between the window fractions y0 and y1.
  bool dark_between(double fx, double y0, double y1) const {
    const int x = static_cast<int>(fx * w + 0.5);
    for (int y = static_cast<int>(y0 * std::abs(h)); y <= static_cast<int>(y1 * std::abs(h)); ++y)
      for (int dx = -1; dx <= 1; ++dx)
        if (dark(x + dx, y)) return true;
    return false;
  }
};

class AuditEngine : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_audit_engine_"); }
  Cardomex profile() {
    fs::copy_file(brucite_prf(), dir / "brucite.prf", fs::copy_options::overwrite_existing);
    Cardomex c = run();
    c.current_file = (dir / "brucite.prf").string();
    c.current_format = 101;
    lecture_rietveld_file(c);
    EXPECT_TRUE(c.data_read_ok);
    dessin(c);
    return c;
  }
};

// ---- the Bragg list

TEST_F(AuditEngine, BraggListFollowsTheVisibleRange) {
  Cardomex c = profile();
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.nombre_de_points, 10);
  rw_control(c, 701);
  const auto all = lines_of(text_of(dir / "bragg.hkl"));
  ASSERT_EQ(static_cast<int>(all.size()), r.nombre_de_points);  // the whole pattern is shown
  // (1X,I6,1X,F12.4,3X,A24,1X,I2,...): number, position, indices, phase
  for (int i : {0, r.nombre_de_points - 1}) {
    const std::string& l = all[static_cast<std::size_t>(i)];
    SCOPED_TRACE(l);
    EXPECT_EQ(std::stoi(l.substr(1, 6)), i + 1);
    EXPECT_NEAR(std::stod(l.substr(8, 12)), r.X[i], 5e-5);
    EXPECT_EQ(l[23], '(');
    EXPECT_EQ(std::stoi(l.substr(47, 3)), r.phase[i]);
    EXPECT_NE(l.back(), ' ');
  }
  EXPECT_TRUE(rwkit::window_exists(c.bragg_list_window));
  EXPECT_EQ(rwkit::window_text(c.bragg_list_window).find(all[0]), 0u);
  EXPECT_EQ(rwkit::window_icon(c.bragg_list_window), rwkit::load_icon("cardomex_icon"));  // the program's icon
  EXPECT_NE(std::find(c.session_files.begin(), c.session_files.end(), (dir / "bragg.hkl").string()),
            c.session_files.end());

  // The reflections of an excluded region are left out, the region drawn or not.
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_min[0] = r.X[3] - 1e-4f, c.dlg.excluded_max[0] = r.X[3] + 1e-4f;
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn);
    c.dlg.excluded_regions_on = !drawn;
    rw_control(c, 701);
    const auto kept = lines_of(text_of(dir / "bragg.hkl"));
    EXPECT_LT(kept.size(), all.size());
    for (const auto& l : kept) EXPECT_NE(std::stoi(l.substr(1, 6)), 4) << l;
  }
  c.dlg.nb_excluded_regions = 0, c.dlg.excluded_regions_on = false;

  // A zoom rewrites the list with the reflections it shows.
  c.zoom_xmin = r.X[2] - 0.01f, c.zoom_xmax = r.X[5] + 0.01f, c.zoom_on = true;
  dessin(c);
  const auto zoomed = lines_of(text_of(dir / "bragg.hkl"));
  ASSERT_FALSE(zoomed.empty());
  for (const auto& l : zoomed) {
    const double x = std::stod(l.substr(8, 12));
    EXPECT_GE(x, c.gx.axis_min - 1e-4);
    EXPECT_LE(x, c.gx.axis_max + 1e-4);
  }
  EXPECT_LT(zoomed.size(), all.size());
  EXPECT_EQ(zoomed[0], all[static_cast<std::size_t>(std::stoi(zoomed[0].substr(1, 6)) - 1)]);
}

// The list of a plot of data files alone: no reflections, so an empty list
// in its window (the data are on screen: no warning).
TEST_F(AuditEngine, BraggListOfAPlotWithoutReflectionsIsEmpty) {
  Cardomex c = profile();
  c.log_window_on = true;
  c.log_file_name = (dir / "cardomex.log").string();
  rw_control(c, 701);
  ASSERT_FALSE(text_of(dir / "bragg.hkl").empty());
  std::ofstream xy(dir / "plain.chi");
  xy << "plain run\n2-Theta Angle (Degrees)\nIntensity\n      50\n";
  for (int i = 0; i < 50; ++i) xy << " " << 10 + 0.1 * i << " " << 100 + i << "\n";
  xy.close();
  reinitialisation(c);  // as opening a data file over a profile does
  c.current_file = (dir / "plain.chi").string();
  c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_FALSE(c.rietveld_plot);
  dessin(c);
  rw_control(c, 701);
  EXPECT_EQ(text_of(dir / "bragg.hkl"), "");
  ASSERT_TRUE(rwkit::window_exists(c.bragg_list_window));
  EXPECT_EQ(trim(rwkit::window_text(c.bragg_list_window)), "");
  EXPECT_EQ(log().find("No data on screen"), std::string::npos) << log();
}

// A file that fails to read leaves the patterns held, and later redraws draw
// them: the failed read does not freeze the plot.
TEST_F(AuditEngine, RedrawsAfterAFailedReadDrawTheHeldPatterns) {
  Cardomex c = profile();
  std::ofstream(dir / "bad.dat") << "not a pattern\n";
  c.command_file_mode = true;
  c.current_file = (dir / "bad.dat").string();
  c.current_format = 0;
  std::ostringstream err;
  std::streambuf* before = std::cerr.rdbuf(err.rdbuf());
  lecture_fichier(c);
  std::cerr.rdbuf(before);
  ASSERT_FALSE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 4);
  c.frame_fraction = 0.5f;  // a frame-width change asks for a redraw
  dessin(c);
  EXPECT_FLOAT_EQ(c.frame_width, 0.5f);
}

TEST_F(AuditEngine, NoDataIsAWarning) {
  Cardomex c = run();
  c.log_window_on = true;
  c.log_file_name = (dir / "cardomex.log").string();
  script("box 1 CARDOMEX WARNING !\nbox 1 CARDOMEX WARNING !\n");
  rw_control(c, 701);
  EXPECT_FALSE(fs::exists(dir / "bragg.hkl"));
  rw_control(c, 2014);  // stepping with nothing plotted
  done();
  EXPECT_NE(log().find(" => WARNING: ! No data on screen!\n \n"), std::string::npos) << log();
}

// A profile whose pattern 4 is its background has three profile curves: the
// background takes the pattern's own style; a profile with reflections four.
TEST_F(AuditEngine, BackgroundOfAProfileTakesThePatternStyle) {
  Cardomex c = profile();
  for (std::size_t k = 0; k < 4; ++k) c.PRF_pattern[k].colour = 100 + static_cast<int>(k);
  c.colors_changed = true;
  c.style[3].colour = 777;
  EXPECT_EQ(get_plot_features(c, 4).style.colour, 103);
  c.background_pattern4 = true;
  EXPECT_EQ(get_plot_features(c, 3).style.colour, 102);
  EXPECT_EQ(get_plot_features(c, 4).style.colour, 777);
}

// ---- stepping through the reflections

// A reflection list of a series plotted before a profile file leaves the
// reflection buttons to the profile's reflections.
TEST_F(AuditEngine, StepThroughReflectionsAfterASeriesList) {
  Cardomex c = profile();
  series_state().list_kind = "hkl";
  const int m = c.nb_patterns + 1;
  rw_control(c, 2014);
  series_state().list_kind.clear();
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[m - 1].file.short_name, "selected_(hkl)");
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], c.pat[3].X[0]);
}

TEST_F(AuditEngine, StepThroughReflections) {
  Cardomex c = profile();
  Pattern& r = c.pat[3];
  // two reflections at one position
  r.X[2] = r.X[1];
  const int m = c.nb_patterns + 1;
  rw_control(c, 2014);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  EXPECT_EQ(c.pat[m - 1].file.short_name, "selected_(hkl)");
  EXPECT_EQ(c.pat[m - 1].nombre_de_points, 1);
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], r.X[0]);
  EXPECT_EQ(get_plot_features(c, m).style.colour, 255);
  EXPECT_EQ(get_plot_features(c, m).style.style, 0);
  rw_control(c, 2014);  // the pair: both described, the marker on the second
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], r.X[2]);
  auto info = lines_of(rwkit::window_text(c.dlg.reflections_window));
  EXPECT_EQ(rwkit::window_icon(c.dlg.reflections_window), rwkit::load_icon("cardomex_icon"));
  std::vector<int> numbers;
  for (const auto& l : info)
    if (l.size() > 8 && l.find("number") == std::string::npos && !l.substr(0, 7).empty() && std::isdigit(l[6]))
      numbers.push_back(std::stoi(l.substr(1, 6)));
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  rw_control(c, 2013);  // back to the first
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], r.X[0]);

  // Past the last reflection: the marker on the last, no line.
  for (int i = 0; i < r.nombre_de_points + 3; ++i) rw_control(c, 2014);
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], r.X[r.nombre_de_points - 1]);
  const std::size_t lines = lines_of(rwkit::window_text(c.dlg.reflections_window)).size();
  rw_control(c, 2014);
  EXPECT_EQ(lines_of(rwkit::window_text(c.dlg.reflections_window)).size(), lines);

  // On a d axis the next reflection is the one of smaller d.
  ASSERT_TRUE(transf_x_space(c, "2theta", "d"));
  c.x_space = 3;
  c.zoom_on = false;
  dessin(c);
  const float last = c.pat[m - 1].X[0];  // the marker converted with the patterns
  for (int i = 0; i < 3; ++i) rw_control(c, 2013);
  const float at = c.pat[m - 1].X[0];
  EXPECT_GT(at, last);
  rw_control(c, 2014);
  EXPECT_LT(c.pat[m - 1].X[0], at);
  rw_control(c, 2013);
  EXPECT_FLOAT_EQ(c.pat[m - 1].X[0], at);
}

// While the excluded regions are plotted a step passes over the reflections
// that lie in them; while they are left out of the plot it stops on them.
TEST_F(AuditEngine, SteppingOverExcludedRegionsWhileTheyArePlotted) {
  Cardomex c = profile();
  const Pattern& r = c.pat[3];
  int j = 1;  // a reflection alone at its position, after the first
  while (j + 1 < r.nombre_de_points && (r.X[j] - r.X[j - 1] < 0.01f || r.X[j + 1] - r.X[j] < 0.01f)) ++j;
  ASSERT_LT(j + 1, r.nombre_de_points);
  c.dlg.nb_excluded_regions = 1;
  c.dlg.excluded_min = {r.X[j] - 0.001f}, c.dlg.excluded_max = {r.X[j] + 0.001f};
  const int m = c.nb_patterns + 1;
  for (const bool plotted : {true, false}) {
    SCOPED_TRACE(plotted);
    c.dlg.excluded_regions_on = !plotted;
    c.nb_calculated_patterns = 0;  // no marker: the walk starts before the first reflection
    float at = -1;
    for (int k = 0; k < r.nombre_de_points && at < r.X[j] - 0.0005f; ++k) {
      rw_control(c, 2014);
      at = c.pat[m - 1].X[0];
    }
    EXPECT_FLOAT_EQ(at, plotted ? r.X[j + 1] : r.X[j]);
  }
}

// A step draws the marker over the kept plot: the Bragg list window stays
// as it was, the plot is not drawn again.
TEST_F(AuditEngine, SteppingDrawsTheMarkerAlone) {
  Cardomex c = profile();
  rw_main(c, false);
  dessin(c);
  rw_control(c, 701);
  const int list = c.bragg_list_window;
  ASSERT_NE(list, 0);
  c.gx.scale = -c.gx.scale;  // a full redraw would set it again
  rw_control(c, 2014);
  rw_control(c, 2014);
  EXPECT_EQ(c.bragg_list_window, list);
  EXPECT_TRUE(rwkit::window_exists(list));
  EXPECT_LT(c.gx.scale, 0);
  EXPECT_EQ(c.pat[c.nb_patterns].file.short_name, "selected_(hkl)");
  EXPECT_FALSE(c.marker_only_mode);
  rwkit::destroy_window(list);
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

// Each step draws the reflection marks with the marker over the kept plot,
// so the marker left on the last reflection takes its mark's colour again.
TEST_F(AuditEngine, SteppingRestoresTheMarkLeft) {
  Cardomex c = profile();
  rw_main(c, false);
  for (auto& st : c.PRF_pattern) st.colour = 0;  // only the marker red
  dessin(c);
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.nombre_de_points, 3);
  const auto red_near = [&](const char* name, float x) {
    const fs::path p = dir / name;
    EXPECT_TRUE(rwkit::save_drawing_picture(c.main_window, p.string()));
    const QImage im(QString::fromStdString(p.string()));
    const int px = static_cast<int>((c.frame_left + (x - c.gx.axis_min) * c.gx.scale) * im.width() + 0.5);
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int dx = -3; dx <= 3; ++dx)
        if (px + dx >= 0 && px + dx < im.width() && im.pixel(px + dx, y) == qRgb(255, 0, 0)) ++n;
    return n;
  };
  rw_control(c, 2014);
  ASSERT_FLOAT_EQ(c.pat[c.nb_patterns].X[0], r.X[0]);
  EXPECT_GT(red_near("first.png", r.X[0]), 0);
  const float away = r.X[0] + 0.05f * (c.gx.axis_max - c.gx.axis_min);
  for (int i = 0; i < r.nombre_de_points && c.pat[c.nb_patterns].X[0] < away; ++i) rw_control(c, 2014);
  const float at = c.pat[c.nb_patterns].X[0];
  ASSERT_GE(at, away);
  EXPECT_EQ(red_near("second.png", r.X[0]), 0) << "the marker left on the first reflection";
  EXPECT_GT(red_near("second.png", at), 0);
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

// A click on reflection marks describes them and marks them straight on the
// window: the plot is not drawn again, and the next full redraw shows no mark.
TEST_F(AuditEngine, ClickedReflectionMarksAreNotKept) {
  Cardomex c = profile();
  rw_main(c, false);
  for (auto& st : c.PRF_pattern) st.colour = 0;  // only the marks red
  dessin(c);
  const Pattern& r = c.pat[3];
  const double fx = window_x(c, r.X[0]);
  const double fy = std::clamp(window_y(c, r.Y[0]), double(c.frame_top), double(c.frame_bottom));
  const auto red_near = [&](const char* name) {
    const fs::path p = dir / name;
    EXPECT_TRUE(rwkit::save_drawing_picture(c.main_window, p.string()));
    const QImage im(QString::fromStdString(p.string()));
    const int px = static_cast<int>(fx * im.width() + 0.5);
    int n = 0;
    for (int y = 0; y < im.height(); ++y)
      for (int dx = -3; dx <= 3; ++dx)
        if (px + dx >= 0 && px + dx < im.width() && im.pixel(px + dx, y) == qRgb(255, 0, 0)) ++n;
    return n;
  };
  c.x_width = -1;  // a full redraw would set it again
  script("menu 0\n");
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, cardomex_tests::pixel_at(c.main_window, fx, fy), c.main_window));
  done();
  ASSERT_FALSE(c.dlg.marked_reflections.empty());
  EXPECT_EQ(c.x_width, -1.0f) << "no full redraw";
  dessin(c);
  EXPECT_EQ(red_near("after.png"), 0) << "the marks are not kept in the plot";
  rwkit::destroy_window(c.dlg.reflections_window);
  rwkit::destroy_window(c.main_window);
}

// ---- frame and graduations

TEST_F(AuditEngine, TicksOnTheSidesDrawnAndExtraMinorTicks) {
  Cardomex c = run();
  Pattern& p = c.pat[0];
  for (int i = 0; i <= 115; ++i) p.X.push_back(10.0f + i), p.Y.push_back(9.5f), p.sigY.push_back(1);
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.file = {1, "run.dat", "run.dat", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
  c.zoom_xmin = 10, c.zoom_xmax = 125, c.zoom_ymin = 0, c.zoom_ymax = 10, c.zoom_on = true;
  Axis_Graduations& g = c.gx;
  g.automatic = false, g.intervals = 4, g.auto_first = false, g.first = 20, g.auto_last = false, g.last = 100;
  g.minor_intervals = 5;
  const auto picture = [&](const std::string& name) {
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / name).string()));
    if (const char* keep = std::getenv("CARDOMEX_SHOTS"))  // CARDOMEX_SHOTS=DIR keeps the pictures
      fs::copy_file(dir / name, fs::path(keep) / (std::to_string(g.extra_minor) + std::to_string(c.dlg.draw_down_x_line) + name),
                    fs::copy_options::overwrite_existing);
    return Bitmap(dir / name);
  };
  const auto fx = [&](float x) { return c.frame_left + (x - c.gx.axis_min) * c.gx.scale; };
  const double b0 = c.frame_bottom - 0.006, b1 = c.frame_bottom - 0.003, t0 = c.frame_top + 0.003, t1 = c.frame_top + 0.006;
  struct Case {
    bool extra, bottom;
    bool minor_before, minor_after, major_bottom, major_top;
  };
  for (const Case k : {Case{false, true, false, false, true, true}, Case{true, true, true, true, true, true},
                       Case{true, false, false, false, false, true}}) {
    g.extra_minor = k.extra;
    c.dlg.draw_down_x_line = k.bottom;
    const Bitmap b = picture("frame.bmp");
    ASSERT_GT(b.w, 0);
    SCOPED_TRACE(std::to_string(k.extra) + " " + std::to_string(k.bottom));
    EXPECT_EQ(b.dark_between(fx(12), b0, b1), k.minor_before);
    EXPECT_EQ(b.dark_between(fx(112), b0, b1), k.minor_after);
    EXPECT_EQ(b.dark_between(fx(60), b0, b1), k.major_bottom);
    EXPECT_EQ(b.dark_between(fx(60), t0, t1), k.major_top);
    // between major graduations the minor ticks stay
    EXPECT_TRUE(b.dark_between(fx(36), t0, t1));
  }
  // A last graduation typed beyond the frame (140 over a range to 125): it is
  // drawn where it falls, its tick, its minor ticks and its label beyond the
  // frame's right edge.
  g.extra_minor = false, c.dlg.draw_down_x_line = true;
  g.intervals = 6, g.last = 140;
  const Bitmap b = picture("beyond.bmp");
  ASSERT_GT(b.w, 0);
  EXPECT_TRUE(b.dark_between(fx(124), b0, b1));
  EXPECT_TRUE(b.dark_between(fx(116), t0, t1));
  EXPECT_FALSE(b.dark_between(fx(122), b0, b1));
  ASSERT_LT(c.frame_right, fx(132));
  EXPECT_TRUE(b.dark_between(fx(140), b0, b1)) << "the major tick at 140";
  EXPECT_TRUE(b.dark_between(fx(132), b0, b1)) << "a minor tick below it";
  EXPECT_TRUE(b.dark_between(fx(140), c.frame_bottom + 0.02, c.frame_bottom + 0.05)) << "its label";
}

TEST_F(AuditEngine, TypedGraduationWithAutomaticIntervals) {
  Cardomex c = run();
  c.zoom_xmin = 10, c.zoom_xmax = 125, c.zoom_ymin = 0, c.zoom_ymax = 10;
  struct Case {
    bool auto_first, auto_last;
    float first, last;
    float start, end, axis_min, axis_max;
  };
  // step of the range 115: 20; the frame spans the requested limits on the typed side
  for (const Case k : {Case{false, true, 15, 0, 15, 135, 10, 135}, Case{true, false, 0, 120, 0, 120, 0, 125},
                       Case{false, false, 15, 118, 15, 115, 10, 125}}) {
    Axis_Graduations& g = c.gx;
    g.automatic = true, g.intervals = 0;
    g.auto_first = k.auto_first, g.auto_last = k.auto_last, g.first = k.first, g.last = k.last;
    new_graduations(c);
    SCOPED_TRACE(std::to_string(k.first) + " " + std::to_string(k.last));
    EXPECT_FLOAT_EQ(g.step, 20);
    if (!k.auto_first) {
      EXPECT_FLOAT_EQ(g.start, k.start);
    }
    EXPECT_FLOAT_EQ(g.end, k.end);
    EXPECT_NEAR(g.start + g.intervals * g.step, g.end, 1e-4);
    if (k.auto_first) {
      EXPECT_LE(g.start, c.zoom_xmin);
    } else {
      EXPECT_FLOAT_EQ(g.axis_min, k.axis_min);
    }
    EXPECT_FLOAT_EQ(g.axis_max, k.axis_max);
  }
}

// Y labels with the negative ones off: the graduation at zero, a rounding
// error below it in single precision (-3.9 + 3 * 1.3), keeps its label.
TEST_F(AuditEngine, ZeroGraduationKeepsItsLabelWithoutNegativeLabels) {
  Cardomex c = run();
  Pattern& p = c.pat[0];
  for (int i = 0; i <= 20; ++i) p.X.push_back(10.0f + i), p.Y.push_back(-3.8f + 0.3f * i), p.sigY.push_back(1);
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.file = {1, "run.dat", "run.dat", {}};
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.data_read_ok = true;
  c.zoom_xmin = 10, c.zoom_xmax = 30, c.zoom_ymin = -3.9f, c.zoom_ymax = 2.6f, c.zoom_on = true;
  Axis_Graduations& g = c.gy;
  g.automatic = false, g.intervals = 5, g.auto_first = false, g.first = -3.9f, g.auto_last = false, g.last = 2.6f;
  c.write_y_graduations = true, c.negative_graduations = false;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "labels.bmp").string()));
  const Bitmap b(dir / "labels.bmp");
  ASSERT_GT(b.w, 0);
  const auto label_ink = [&](float v) {
    const double y = c.frame_bottom - (v - c.zoom_ymin) / c.y_height * c.frame_height - 0.015;
    return b.ink_in(c.frame_left - 0.06, c.frame_left - 0.008, y - 0.01, y + 0.025);
  };
  EXPECT_EQ(label_ink(-1.3f), 0) << "a negative graduation has no label";
  EXPECT_GT(label_ink(1.3f), 0);
  EXPECT_GT(label_ink(0.0f), 0) << "the zero graduation is labelled";
}

// ---- multi-column files

TEST_F(AuditEngine, MultiColumnSigmaColumnsTurnOnErrorBars) {
  std::ofstream(dir / "two.xyy") << "! XYY file\n!2theta\ty1\tsig(y1)\ty2\n10\t5\t0.5\t\n11\t6\t0.6\t\n10\t\t\t7\n11\t\t\t8\n";
  Cardomex c = run();
  script("selector " + (dir / "two.xyy").string() + "\n");
  rw_control(c, 109);
  done();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_TRUE(c.error_bars_on);
  EXPECT_TRUE(c.pat[0].sigma);
  EXPECT_FALSE(c.pat[1].sigma);
  EXPECT_FLOAT_EQ(c.pat[0].sigY[1], 0.6f);
  EXPECT_EQ(c.pat[1].file.short_name, "y2");
  EXPECT_NE(wkit::last_selector_filter().find("*.xyy"), std::string::npos);
  EXPECT_EQ(wkit::last_selector_filter().rfind("XYY file", 0), 0u) << wkit::last_selector_filter();
}

// Opening a file without sigma columns keeps the error-bar choice; sigma
// columns turn the bars and their menu check on.
TEST_F(AuditEngine, MultiColumnFileKeepsTheErrorBarChoice) {
  std::ofstream(dir / "plain.xyy") << "!2theta\ty1\n10\t5\n11\t6\n";
  std::ofstream(dir / "sig.xyy") << "!2theta\ty1\tsig(y1)\n10\t5\t1\n11\t6\t1\n";
  const auto checked = [] { return (rwkit::menu_item_state(213) & rwkit::MenuChecked) != 0; };
  for (bool before : {true, false}) {
    Cardomex c = run();
    c.error_bars_on = before;
    script("selector " + (dir / "plain.xyy").string() + "\n");
    rw_control(c, 109);
    done();
    ASSERT_TRUE(c.data_read_ok);
    EXPECT_EQ(c.error_bars_on, before);
  }
  Cardomex c = run();
  check_menu_item(213, false);
  script("selector " + (dir / "sig.xyy").string() + "\n");
  rw_control(c, 109);
  done();
  EXPECT_TRUE(c.error_bars_on);
  EXPECT_TRUE(checked());
}

// The error-bar margin of the y range comes from the plotted patterns only.
TEST_F(AuditEngine, ErrorBarMarginFromPlottedPatternsOnly) {
  Cardomex c = run();
  for (int k = 0; k < 2; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i <= 10; ++i) p.X.push_back(10.0f + i), p.Y.push_back(100.0f + i), p.sigY.push_back(k ? 1000.0f : 5.0f);
    p.nombre_de_points = 11;
    p.sigma = true;
    p.trace_pattern = k == 0;
  }
  c.nb_patterns = c.nb_selected_patterns = c.selected_pattern = 1;
  c.nb_patterns = 2;
  c.data_read_ok = c.error_bars_on = true;
  calcul_extrema(c);
  EXPECT_FLOAT_EQ(c.data_y_min, 95.0f);
  EXPECT_FLOAT_EQ(c.data_y_max, 115.0f);
}

// The screen gives error bars to the patterns the plot files give them to:
// with the sigma arrays kept, each pattern its own; else the last one drawn
// only, with the sigmas of pattern 1.
TEST_F(AuditEngine, ScreenErrorBarsFollowTheSigmaArraysSwitch) {
  Cardomex c = run();
  const float level[2] = {100, 300}, sigma[2] = {20, 8};
  for (int k = 0; k < 2; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i <= 30; ++i) p.X.push_back(10.0f + i), p.Y.push_back(level[k]), p.sigY.push_back(sigma[k]);
    p.nombre_de_points = static_cast<int>(p.X.size());
    p.sigma = true;
    p.file = {1, "run" + std::to_string(k + 1) + ".dat", "run" + std::to_string(k + 1) + ".dat", {}};
    c.style[static_cast<std::size_t>(k)] = Plot_Style{0, 0, 0.0f, 1, 1};
  }
  c.nb_patterns = c.nb_selected_patterns = 2;
  c.selected_pattern = 1;
  c.data_read_ok = true;
  c.error_bars_on = true;
  struct Case {
    bool use_sigmas, positive_order;
    int half[2];  // the half length of each pattern's bars, 0: none
  };
  for (const Case k : {Case{true, true, {20, 8}}, Case{false, true, {0, 20}}, Case{false, false, {20, 0}}}) {
    c.use_sigmas = k.use_sigmas, c.plot_order_positive = k.positive_order;
    c.zoom_on = c.range_from_command = false;
    dessin(c);
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "bars.bmp").string()));
    const Bitmap b(dir / "bars.bmp");
    ASSERT_GT(b.w, 0);
    const double x = c.frame_left + (25 - c.gx.axis_min) * c.gx.scale;
    const auto ink = [&](float y0, float y1) {  // above the curve, in the column of the point at x = 25
      const auto fy = [&](float y) { return c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale; };
      return b.ink_in(x - 0.002, x + 0.002, fy(y1), fy(y0));
    };
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(std::to_string(k.use_sigmas) + std::to_string(k.positive_order) + " pattern " + std::to_string(p + 1));
      EXPECT_EQ(ink(level[p] + 3, level[p] + 6) > 0, k.half[p] > 0);
      EXPECT_EQ(ink(level[p] + 12, level[p] + 18) > 0, k.half[p] == 20);
    }
  }
}

// The 3-D lines are drawn after the curves and before the error bars: where
// both pass, the bar lies over the line.
TEST_F(AuditEngine, ErrorBarsLieOverTheThreeDLines) {
  Cardomex c = run();
  const float level[2] = {100, 300};
  for (int k = 0; k < 2; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i <= 30; ++i) p.X.push_back(10.0f + i), p.Y.push_back(level[k]), p.sigY.push_back(20);
    p.nombre_de_points = static_cast<int>(p.X.size());
    p.sigma = true;
    p.file = {1, "run" + std::to_string(k + 1) + ".dat", "run" + std::to_string(k + 1) + ".dat", {}};
    set_program_style(c, k + 1, Plot_Style{255, 0, 0.0f, 1, 1});
  }
  c.nb_patterns = c.nb_selected_patterns = 2;
  c.selected_pattern = 1;
  c.data_read_ok = c.error_bars_on = c.use_sigmas = true;
  c.dlg.plot_3dlines = true, c.dlg.step_3dlines = 5, c.dlg.color_3dlines = 0x00FF00, c.dlg.pen_width_3dlines = 5;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "bars3d.bmp").string()));
  const Bitmap b(dir / "bars3d.bmp");
  ASSERT_GT(b.w, 0);
  // the column of the point at x = 25, between the curve at 100 and the bar's end at 120
  const double x = c.frame_left + (25 - c.gx.axis_min) * c.gx.scale;
  const auto py = [&](float y) { return static_cast<int>((c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale) * std::abs(b.h)); };
  const int px = static_cast<int>(x * b.w);
  int red = 0, green = 0;
  for (int y = py(117); y <= py(104); ++y)
    for (int dx = -3; dx <= 3; ++dx) {
      const int at = b.colour_at(px + dx, y);
      red += at == 255, green += at == 0x00FF00;
    }
  EXPECT_GT(green, 0) << "the 3-D line passes there";
  EXPECT_GT(red, 0) << "the error bar lies over it";
}

// The error bars take the pattern's own style record, also where its curve
// takes the settings file's style.
TEST_F(AuditEngine, ErrorBarsTakeThePatternsOwnStyle) {
  Cardomex c = run();
  Pattern& p = c.pat[0];
  p = Pattern{};
  for (int i = 0; i <= 30; ++i) p.X.push_back(10.0f + i), p.Y.push_back(100), p.sigY.push_back(20);
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.sigma = true;
  p.file = {1, "run1.dat", "run1.dat", {}};
  set_program_style(c, 1, Plot_Style{0x00FF00, 0, 0.0f, 1, 1});  // the settings file's: the curve
  c.style[0] = Plot_Style{255, 0, 0.0f, 1, 1};                     // the pattern's own: the bars
  c.colors_changed = false;
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.selected_pattern = 1;
  c.data_read_ok = c.error_bars_on = c.use_sigmas = true;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "barstyle.bmp").string()));
  const Bitmap b(dir / "barstyle.bmp");
  ASSERT_GT(b.w, 0);
  const double x = c.frame_left + (25 - c.gx.axis_min) * c.gx.scale;
  const auto py = [&](float y) { return static_cast<int>((c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale) * std::abs(b.h)); };
  const int px = static_cast<int>(x * b.w);
  int red = 0, green = 0;
  for (int y = py(117); y <= py(104); ++y)
    for (int dx = -3; dx <= 3; ++dx) red += b.colour_at(px + dx, y) == 255;
  for (int y = py(101) - 2; y <= py(99) + 2; ++y)
    for (int dx = -10; dx <= 10; ++dx) green += b.colour_at(px + dx + 40, y) == 0x00FF00;
  EXPECT_GT(green, 0) << "the curve in the settings file's colour";
  EXPECT_GT(red, 0) << "the bar in the pattern's own colour";
}

// ---- stacked view and reference lines

// Two patterns of x 10..40 on a flat 100 with a peak at 25.
void two_patterns(Cardomex& c) {
  for (int k = 0; k < 2; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i <= 300; ++i) {
      const float x = 10 + 0.1f * i;
      p.X.push_back(x), p.Y.push_back(100 + 1000 * std::exp(-(x - 25) * (x - 25))), p.sigY.push_back(1);
    }
    p.nombre_de_points = static_cast<int>(p.X.size());
    p.longueur_d_onde = 1.5406f;
    p.file = {1, "run" + std::to_string(k + 1) + ".dat", "run" + std::to_string(k + 1) + ".dat", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = 2;
  c.selected_pattern = 1;
  c.data_read_ok = true;
  c.room_for_results = true;  // as a reader leaves it
}

// Points picked after a search: the search's result stays held (the next
// search takes it back) but is no longer drawn.
TEST_F(AuditEngine, PickingHidesTheSearchResult) {
  for (int id : {406, 408}) {
    SCOPED_TRACE(id);
    Cardomex c = run();
    two_patterns(c);
    c.nb_patterns = c.nb_selected_patterns = 1;
    c.style[0] = Plot_Style{16711680, 0, 0.0f, 1, 1};
    c.own_styles = true;
    c.write_file_names = false;
    dessin(c);
    rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Enter}});
    EXPECT_EQ(rw_control(c, 401), 1);
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    rwkit::end_dialog_answers();
    ASSERT_EQ(c.nb_patterns, 2);
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "found.bmp").string()));
    EXPECT_GT(Bitmap(dir / "found.bmp").of_colour(32768), 10) << "the peaks' green sticks";
    c.nb_selected_points = 0;  // nothing offered for saving
    EXPECT_EQ(rw_control(c, id), 1);
    EXPECT_EQ(c.nb_patterns, 2) << "held for the next search";
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "picking.bmp").string()));
    EXPECT_EQ(Bitmap(dir / "picking.bmp").of_colour(32768), 0) << "no peaks drawn while points are picked";
    // the next search replaces the result and shows it
    rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Enter}});
    EXPECT_EQ(rw_control(c, 401), 1);
    rwkit::end_dialog_answers();
    EXPECT_EQ(c.nb_patterns, 2);
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "again.bmp").string()));
    EXPECT_GT(Bitmap(dir / "again.bmp").of_colour(32768), 10);
    rwkit::destroy_window(c.main_window);
  }
}

TEST_F(AuditEngine, StackedViewKeepsTheShiftOfTheDialog) {
  Cardomex c = run();
  two_patterns(c);
  dessin(c);
  const float x2 = c.pat[1].X[0], y2 = c.pat[1].Y[0];
  // the X shift fixed in the shift dialog, the Y shift computed
  c.shift_x = 1.5f, c.dlg.x_shift_applied = true;
  rw_control(c, 208);
  EXPECT_FLOAT_EQ(c.shift_3d_x, 1.5f);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], x2 + 1.5f);
  EXPECT_NEAR(c.pat[1].Y[0], y2 + c.shift_3d_y, 1e-3);
  EXPECT_NEAR(c.shift_3d_y, 2 * c.shift_base_y / 2, 1e-3);
  EXPECT_FLOAT_EQ(c.pat[0].X[0], 10.0f);  // pattern 1 stays
  rw_control(c, 208);
  EXPECT_FLOAT_EQ(c.shift_3d_total_x, 3.0f);
  EXPECT_FLOAT_EQ(c.pat[1].X[0], x2 + 3.0f);
}

TEST_F(AuditEngine, ReferenceLinesBlackAndBeyondTheFrame) {
  Cardomex c = run();
  two_patterns(c);
  c.pat[1].trace_pattern = false;
  c.zoom_xmin = 10, c.zoom_xmax = 40, c.zoom_ymin = 0, c.zoom_ymax = 1200, c.zoom_on = true;
  c.dlg.draw_horizontal_line = c.dlg.draw_vertical_line = true;
  c.dlg.y_line_position = 600, c.dlg.x_line_position = 45;  // x beyond the plot limits
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "lines.bmp").string()));
  const Bitmap b(dir / "lines.bmp");
  const double y = window_y(c, 600), x = window_x(c, 45);
  ASSERT_GT(x, c.frame_right + 0.02);
  // solid: dark at several places along the line, in the frame and beyond
  for (float at : {11.3f, 13.7f, 16.1f, 34.9f})
    EXPECT_TRUE(b.dark_between(window_x(c, at), y - 0.002, y + 0.002)) << at;
  EXPECT_TRUE(b.dark_between(x, 0.3, 0.31));
  EXPECT_TRUE(b.dark_between(x, 0.6, 0.61));
  // over a red grid: the line stays black where a grid line crosses it
  c.frame_color = 255;
  c.gx.grid = true;
  c.gx.major_thickness = 3;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "grid.bmp").string()));
  const Bitmap g(dir / "grid.bmp");
  const double gx = window_x(c, c.gx.start + c.gx.step);
  EXPECT_TRUE(g.dark(static_cast<int>(gx * g.w + 0.5), static_cast<int>(y * std::abs(g.h) + 0.5)));
}

// Reflection marks coloured by phase keep their phase's outline inside an
// excluded region too; only the fill takes the regions' colour.
TEST_F(AuditEngine, PhaseColouredMarksInsideAnExcludedRegion) {
  Cardomex c = profile();
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.nombre_de_points, 2);
  const int phase_colour = 0x00C000;
  c.style[0].colour = phase_colour;
  c.colored_tics = true;
  c.excluded_regions_color = 255;
  c.zoom_on = true;
  const auto marks_in_phase_colour = [&](const char* name) {
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / name).string()));
    return Bitmap(dir / name).of_colour(phase_colour);
  };
  ASSERT_GT(marks_in_phase_colour("marks.bmp"), 0);
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_regions_on = false;  // the regions shown
  c.dlg.excluded_min = {r.X[0] - 1.0f}, c.dlg.excluded_max = {r.X[r.nombre_de_points - 1] + 1.0f};
  EXPECT_GT(marks_in_phase_colour("marks_excluded.bmp"), 0);
  c.colored_tics = false;
  EXPECT_EQ(marks_in_phase_colour("marks_plain.bmp"), 0);
}

// The lines of the stacked view join point i of every pattern, plotted or
// not; a point in an excluded region is passed over and the line goes on to
// the next pattern's point.
TEST_F(AuditEngine, StackedViewLinesJoinTheVisiblePointsOfAnIndex) {
  Cardomex c = run();
  for (int k = 0; k < 3; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i <= 10; ++i) p.X.push_back(float(i + k)), p.Y.push_back(100.0f * (k + 1)), p.sigY.push_back(1);
    p.nombre_de_points = 11;
    p.trace_pattern = false;  // the curves hidden: only the lines drawn
    p.file = {1, "run.dat", "run.dat", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = 3;
  c.selected_pattern = 1;
  c.data_read_ok = true;
  c.zoom_xmin = 0, c.zoom_xmax = 14, c.zoom_ymin = 0, c.zoom_ymax = 400, c.zoom_on = true;
  c.dlg.plot_3dlines = true, c.dlg.step_3dlines = 5, c.dlg.color_3dlines = 0, c.dlg.pen_width_3dlines = 2;
  c.dlg.nb_excluded_regions = 1, c.dlg.excluded_regions_on = true;
  c.dlg.excluded_min.assign(4, 0.0f), c.dlg.excluded_max.assign(4, 0.0f);
  c.dlg.excluded_min[0] = 5.5f, c.dlg.excluded_max[0] = 6.5f;  // point 6 of the second pattern
  c.pat[1].Y[5] = 350;  // off the line from point 6 of the first pattern to the third's
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "lines3d.bmp").string()));
  const Bitmap b(dir / "lines3d.bmp");
  ASSERT_GT(b.w, 0);
  const auto on_line = [&](float x, float y) {
    return b.dark_between(window_x(c, x), window_y(c, y) - 0.006, window_y(c, y) + 0.006);
  };
  EXPECT_TRUE(on_line(0.5f, 150)) << "point 1 of the first two patterns";
  EXPECT_TRUE(on_line(1.5f, 250)) << "point 1 of the last two";
  EXPECT_TRUE(on_line(5.5f, 150)) << "point 6 of the first pattern to the third's";
  EXPECT_TRUE(on_line(6.5f, 250));
  EXPECT_FALSE(on_line(5.5f, 225)) << "no line to the excluded point";
  EXPECT_FALSE(on_line(6.5f, 325)) << "nor from it";
  EXPECT_FALSE(on_line(3.0f, 150)) << "no line between the indices";
}

// In the reversed drawing order the lines run up to the point count of the
// pattern drawn last, pattern 1.
TEST_F(AuditEngine, StackedViewLinesOfTheReversedOrder) {
  Cardomex c = run();
  for (int k = 0; k < 3; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    const int n = k == 2 ? 6 : 11;
    for (int i = 0; i < n; ++i) p.X.push_back(float(i + k)), p.Y.push_back(100.0f * (k + 1)), p.sigY.push_back(1);
    p.nombre_de_points = n;
    p.trace_pattern = false;
    p.file = {1, "run.dat", "run.dat", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = 3;
  c.selected_pattern = 1;
  c.data_read_ok = true;
  c.plot_order_positive = false;
  c.zoom_xmin = 0, c.zoom_xmax = 14, c.zoom_ymin = 0, c.zoom_ymax = 400, c.zoom_on = true;
  c.dlg.plot_3dlines = true, c.dlg.step_3dlines = 5, c.dlg.color_3dlines = 0, c.dlg.pen_width_3dlines = 2;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "lines3d_reversed.bmp").string()));
  const Bitmap b(dir / "lines3d_reversed.bmp");
  ASSERT_GT(b.w, 0);
  const auto on_line = [&](float x, float y) {
    return b.dark_between(window_x(c, x), window_y(c, y) - 0.006, window_y(c, y) + 0.006);
  };
  EXPECT_TRUE(on_line(5.5f, 150)) << "point 6 of the first two patterns";
  EXPECT_TRUE(on_line(10.5f, 150)) << "point 11, beyond the third pattern's points";
}

// ---- the zoom-mode mouse

class AuditMouse : public AuditEngine {
 protected:
  Cardomex c;
  void SetUp() override {
    AuditEngine::SetUp();
    c = run();
    c.command_file_mode = true;
  }
  void TearDown() override {
    if (c.main_window) rwkit::destroy_window(c.main_window);
    AuditEngine::TearDown();
  }
  void show() {
    c.data_read_ok = true;
    rw_main(c, false);
    dessin(c);
  }
  rwkit::Point at(double fx, double fy) {
    rwkit::Point p{0, 0};
    double best = 1e9;
    for (int x = 0; x < 3000; ++x)
      if (const double d = std::fabs(rwkit::x_pixel_to_portion(c.main_window, x) - fx); d < best) best = d, p.x = x;
    best = 1e9;
    for (int y = 0; y < 3000; ++y)
      if (const double d = std::fabs(rwkit::y_pixel_to_portion(c.main_window, y) - fy); d < best) best = d, p.y = y;
    return p;
  }
  rwkit::Point value(float x, float y) { return at(window_x(c, x), window_y(c, y)); }
  void move(rwkit::Point p) { mouse_zoom(c, rwkit::MouseMove, p, p, c.main_window); }
  std::vector<std::string> panes() { return rwkit::status_texts(c.main_window); }
};

TEST_F(AuditMouse, CoordinatesOfThePointer) {
  two_patterns(c);
  show();
  // a wavelength neither the file gave nor the user entered: x alone
  move(value(25, 600));
  EXPECT_EQ(panes()[4].rfind("X = ", 0), 0u) << panes()[4];
  // an entered wavelength (the wavelength dialog): d with it
  rwkit::set_dialog_answers({{.values = {{2, "1.5406"}}, .press = 3}});
  select_longueurdonde(c, 1);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(c.wavelength_known);
  // 2theta with a known wavelength: d and the wavelength
  move(value(25, 600));
  auto s = panes();
  ASSERT_GE(s.size(), 6u);
  const double x = std::stod(s[4].substr(6, 12));
  EXPECT_NEAR(x, 25, 0.1);
  const double d = 1.5406 / (2 * std::sin(x * M_PI / 360));
  // "2Th = " F12.5 " (deg)  [d=" F10.5 " A (wl = " F10.5 " A)]"
  const std::string head = " (\u00b0)  [d=";
  ASSERT_EQ(s[4].substr(0, 6), "2Th = ");
  ASSERT_EQ(s[4].substr(18, head.size()), head) << s[4];
  EXPECT_NEAR(std::stod(s[4].substr(18 + head.size(), 10)), d, 2e-5);
  EXPECT_EQ(s[4].substr(18 + head.size() + 10), " A (wl =    1.54060 A)]");
  EXPECT_EQ(s[5].substr(0, 4), "Y = ");
  EXPECT_EQ(s[5].size(), 16u);  // E12.5
  EXPECT_NE(s[5].find("E+03"), std::string::npos) << s[5];
  // outside the frame: no values
  move(at(c.frame_left - 0.01, 0.5));
  EXPECT_EQ(panes()[4], "X = ");
  EXPECT_EQ(panes()[5], "Y = ");
  // log scale: "Y = y / I = e^y"; at y = 0, I = 1
  log_y_scale(c, "plot");
  c.zoom_ymin = -1, c.zoom_ymax = 8, c.zoom_on = true;
  dessin(c);
  move(value(25, 2.0f));
  s = panes();
  const double y = std::stod(s[5].substr(4, 12));
  ASSERT_EQ(s[5].substr(16, 7), " / I = ") << s[5];
  EXPECT_EQ(s[5].size(), 35u);
  EXPECT_NEAR(std::stod(s[5].substr(23)), std::exp(y), 2e-4 * std::exp(y));
  // no wavelength known (a reset): "X = "
  c.wavelength_known = false;
  move(value(25, 2.0f));
  EXPECT_EQ(panes()[4].substr(0, 4), "X = ");
  EXPECT_EQ(panes()[4].size(), 16u);
}

// A single-crystal profile file of the main program rewritten by a running
// refinement is read again at the next pointer move over the plot.
TEST_F(AuditMouse, RewrittenSingleCrystalProfileReadAgain) {
  const fs::path f = dir / "crystal.prf";
  const auto write = [&](double scale) {
    std::ofstream out(f);
    out << "crystal\n Sinthet/lamb   F2obs  F2calc\n";
    const double rows[3][3] = {{0.1, 300, 290}, {0.2, 100, 110}, {0.3, 200, 205}};
    for (const auto& r : rows) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d", r[0], scale * r[1], r[2], 1.0, 0.0, 1, 0, 0);
      out << buf << "\n";
    }
  };
  write(1);
  c.current_format = 101;
  c.current_file = f.string();
  c.plot_I_stl = true, c.plot_F2_F2 = c.plot_flipping_ratio = false;
  lecture_rietveld_file(c);  // quietly: the intensity plot
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_TRUE(c.crystal_prf_plot && c.plot_I_stl);
  show();
  ASSERT_FLOAT_EQ(c.pat[0].Y[1], 100);
  write(2);
  fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(5));
  move(value(0.2f, 150));
  EXPECT_FLOAT_EQ(c.pat[0].Y[1], 200) << "the file read again";
  EXPECT_EQ(c.nb_patterns, 3);
}

TEST_F(AuditMouse, RectangleZoomAndBackToTheData) {
  two_patterns(c);
  c.gx.automatic = false, c.gx.intervals = 3;  // typed graduations
  show();
  c.log_window_on = true;
  c.log_file_name = (dir / "cardomex.log").string();
  const auto rect = [&](float x1, float y1, float x2, float y2) {
    mouse_zoom(c, rwkit::MouseRectangle, value(x1, y1), value(x2, y2), c.main_window);
  };
  rect(30, 200, 20, 900);  // drawn from bottom right to top left
  EXPECT_EQ(log().find("> Zoom"), std::string::npos) << "the mouse writes no log line: " << log();
  EXPECT_TRUE(c.zoom_on);
  EXPECT_NEAR(c.zoom_xmin, 20, 0.1);
  EXPECT_NEAR(c.zoom_xmax, 30, 0.1);
  EXPECT_NEAR(c.zoom_ymin, 200, 3);
  EXPECT_NEAR(c.zoom_ymax, 900, 3);
  EXPECT_TRUE(c.gx.automatic && c.gx.auto_first && c.gx.auto_last);
  // a rectangle wholly left of the data: the data's X range, the zoomed Y kept
  c.zoom_xmin = 0, c.zoom_xmax = 60, c.zoom_ymin = 0, c.zoom_ymax = 1200;
  dessin(c);
  rect(1, 300, 5, 800);
  EXPECT_FLOAT_EQ(c.zoom_xmin, c.data_x_min);
  EXPECT_FLOAT_EQ(c.zoom_xmax, c.data_x_max);
  EXPECT_NEAR(c.zoom_ymin, 300, 5);
  // a flat band dragged along x: the x range zoomed, the y range taken at
  // the band's height
  c.zoom_xmin = 0, c.zoom_xmax = 60, c.zoom_ymin = 0, c.zoom_ymax = 1200;
  dessin(c);
  rwkit::Point a = value(15, 600), b = value(35, 600);
  b.y = a.y;
  mouse_zoom(c, rwkit::MouseRectangle, a, b, c.main_window);
  EXPECT_NEAR(c.zoom_xmin, 15, 0.2);
  EXPECT_NEAR(c.zoom_xmax, 35, 0.2);
  EXPECT_LT(c.zoom_ymin, c.zoom_ymax);
  EXPECT_NEAR(0.5f * (c.zoom_ymin + c.zoom_ymax), 600, 5);
  // right click: the whole data again
  mouse_zoom(c, rwkit::MouseRightClick, value(20, 200), value(20, 200), c.main_window);
  EXPECT_FALSE(c.zoom_on);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 10);
  EXPECT_NEAR(c.zoom_xmax, 40, 1e-4);
}

// A right click under a focus of the X range also gives back the whole
// data, and the focus then keeps that range.
TEST_F(AuditMouse, RightClickUnderAFocusShowsTheWholeData) {
  two_patterns(c);
  show();
  c.zoom_xmin = 20, c.zoom_xmax = 30, c.focus_active = true;
  calcul_yextrema_range(c);
  dessin(c);
  ASSERT_FLOAT_EQ(c.zoom_xmin, 20);
  mouse_zoom(c, rwkit::MouseRightClick, value(25, 200), value(25, 200), c.main_window);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 10);
  EXPECT_NEAR(c.zoom_xmax, 40, 1e-4);
  EXPECT_FLOAT_EQ(c.zoom_ymin, c.data_y_min);
  EXPECT_FLOAT_EQ(c.zoom_ymax, c.data_y_max);
  dessin(c);
  EXPECT_FLOAT_EQ(c.zoom_xmin, 10) << "the next redraw keeps the whole range";
}

// While a fit's peaks are picked the plot takes no rubber band: a drag
// there is a click where it began, and zooms nothing; back in zoom mode a
// drag zooms.
TEST_F(AuditMouse, DragWhileAFitPicksIsAClick) {
  two_patterns(c);
  show();
  QWidget* view = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(tw); m && m->isVisible()) view = m->centralWidget();
  ASSERT_NE(view, nullptr);
  const auto drag = [&](rwkit::Point a, rwkit::Point b) {
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(a.x, a.y));
    QTest::mouseMove(view, QPoint((a.x + b.x) / 2, (a.y + b.y) / 2));
    QTest::mouseMove(view, QPoint(b.x, b.y));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(b.x, b.y));
  };
  Cwl_Module& m = cwl_module(c);
  m.fit_requested = true, m.click_count = 0;
  dessin(c);
  drag(value(15, 300), value(30, 900));
  EXPECT_FALSE(c.zoom_on);
  EXPECT_EQ(m.click_count, 1) << "the left background taken where the drag began";
  EXPECT_NEAR(m.setup.Ang_init, 15, 0.2);
  m.fit_requested = false, m.clicks.clear();
  dessin(c);
  drag(value(15, 300), value(30, 900));
  EXPECT_TRUE(c.zoom_on);
  EXPECT_NEAR(c.zoom_xmin, 15, 0.2);
  EXPECT_NEAR(c.zoom_xmax, 30, 0.2);
}

// The integration command puts the three-pane mouse status up and its
// results file, named after the label, gets the column header.
TEST_F(AuditMouse, IntegrationModeStatusAndFile) {
  two_patterns(c);
  show();
  const fs::path d = fs::temp_directory_path() / ("cardomex_audit_integration_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "scan.dat";
  rw_control(c, 611);
  fs::current_path(here);
  const auto s = panes();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "Mouse: Left : select point / Right: Valid & exit");
  std::ifstream in(d / "scan._INT");
  std::string head;
  EXPECT_TRUE(std::getline(in, head));
  EXPECT_EQ(head.substr(0, 20), "        Xlow       X");
  // a scan's label without a dot: the file's name after its folder, and
  // the default name for a path without a folder
  for (const auto& [path, name] : {std::pair<std::string, std::string>{"/data/scans/hk07", "hk07_INT"},
                                   {"hk07", "cdmx_integration.int"}}) {
    c.pat[0].file.short_name = "hk07";
    c.pat[0].file.format_number = 57;
    c.pat[0].file.file_name = path;
    fs::current_path(d);
    rw_control(c, 611);
    fs::current_path(here);
    EXPECT_TRUE(fs::exists(d / name)) << path;
    EXPECT_EQ(c.calc.integration_file, (d / name).string()) << path;
  }
  fs::remove_all(d);
}

// The two integration limits are red circles joined by a line; the right
// click ends the mode with the six-pane status bar.
TEST_F(AuditMouse, IntegrationLimitsStyleAndEnd) {
  two_patterns(c);
  show();
  const fs::path d = fs::temp_directory_path() / ("cardomex_audit_limits_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "scan.dat";
  rw_control(c, 611);
  ASSERT_EQ(panes().size(), 3u);
  const float x0 = c.pat[0].X[100], x1 = c.pat[0].X[140];
  calc_mouse(c, rwkit::MouseLeftClick, value(x0, 300), c.main_window);
  calc_mouse(c, rwkit::MouseLeftClick, value(x1, 300), c.main_window);
  fs::current_path(here);
  fs::remove_all(d);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const Plot_Style& st = c.style[static_cast<std::size_t>(c.nb_patterns)];
  EXPECT_EQ(st.colour, 255);
  EXPECT_EQ(st.marker, 5);
  EXPECT_FLOAT_EQ(st.size, 2.5f);
  EXPECT_EQ(st.style, 1);
  // the end of the mode shows the whole data again, also under a focus
  c.focus_active = true;
  c.zoom_xmin = x0, c.zoom_xmax = x1;
  calc_mouse(c, rwkit::MouseRightClick, value(x1, 300), c.main_window);
  EXPECT_FALSE(c.calc.integration_mode);
  EXPECT_EQ(panes().size(), 6u);
  EXPECT_FLOAT_EQ(c.zoom_xmin, c.data_x_min);
  EXPECT_FLOAT_EQ(c.zoom_xmax, c.data_x_max);
  EXPECT_LT(c.zoom_xmin, x0);
}

// Integration limits clicked below the data keep the plot's limits.
TEST_F(AuditMouse, IntegrationLimitsKeepThePlotLimits) {
  two_patterns(c);
  for (auto& p : c.pat)
    for (float& y : p.Y) y += 37;  // the lowest count 137, the frame from 100
  show();
  const float ymin = c.gy.axis_min, ymax = c.gy.axis_max;
  const fs::path d = fs::temp_directory_path() / ("cardomex_audit_limits_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  c.selected_pattern = 1;
  rw_control(c, 611);
  calc_mouse(c, rwkit::MouseLeftClick, value(c.pat[0].X[120], 110), c.main_window);
  EXPECT_EQ(c.calc.integration_clicks, 1);
  EXPECT_FLOAT_EQ(c.gy.axis_min, ymin);
  calc_mouse(c, rwkit::MouseLeftClick, value(c.pat[0].X[180], 110), c.main_window);
  fs::current_path(here);
  fs::remove_all(d);
  EXPECT_EQ(c.calc.integration_clicks, 0);
  EXPECT_FLOAT_EQ(c.gy.axis_min, ymin);
  EXPECT_FLOAT_EQ(c.gy.axis_max, ymax);
  calc_mouse(c, rwkit::MouseRightClick, value(25, 200), c.main_window);
}

// A limit clicked exactly on a data point: the limits are taken from the
// first point beyond the click, the lower one point before it.
TEST_F(AuditMouse, IntegrationLimitOnADataPoint) {
  two_patterns(c);
  show();
  const fs::path d = fs::temp_directory_path() / ("cardomex_audit_onpoint_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  c.selected_pattern = 1;
  rw_control(c, 611);
  Pattern& p = c.pat[0];
  const rwkit::Point a = value(p.X[100], 300), b = value(p.X[140], 300);
  float xa = 0, xb = 0, y = 0;
  ASSERT_TRUE(plot_values(c, c.main_window, a, xa, y) && plot_values(c, c.main_window, b, xb, y));
  ASSERT_TRUE(p.X[99] < xa && xa < p.X[101] && p.X[139] < xb && xb < p.X[141]);
  p.X[100] = xa, p.X[140] = xb;  // the clicks fall on these two points
  calc_mouse(c, rwkit::MouseLeftClick, a, c.main_window);
  EXPECT_FLOAT_EQ(c.calc.limit_x[0], p.X[100]);
  calc_mouse(c, rwkit::MouseLeftClick, b, c.main_window);
  EXPECT_FLOAT_EQ(c.calc.limit_x[1], p.X[141]);
  fs::current_path(here);
  fs::remove_all(d);
  calc_mouse(c, rwkit::MouseRightClick, b, c.main_window);
}

// The integrated area is shaded over the plot until the next full redraw.
TEST_F(AuditMouse, IntegratedAreaUntilTheNextRedraw) {
  two_patterns(c);
  show();
  const fs::path d = fs::temp_directory_path() / ("cardomex_audit_area_" + std::to_string(::getpid()));
  fs::create_directories(d);
  const fs::path here = fs::current_path();
  fs::current_path(d);
  c.selected_pattern = 1;
  c.pat[0].file.short_name = "scan.dat";
  rw_control(c, 611);
  calc_mouse(c, rwkit::MouseLeftClick, value(c.pat[0].X[120], 150), c.main_window);
  calc_mouse(c, rwkit::MouseLeftClick, value(c.pat[0].X[180], 150), c.main_window);
  fs::current_path(here);
  fs::remove_all(d);
  const auto picture = [&](const std::string& name) {
    const fs::path p = dir / name;
    EXPECT_TRUE(rwkit::save_drawing_picture(c.main_window, p.string()));
    return text_of(p);
  };
  const std::string shaded = picture("shaded.png");
  dessin(c);
  const std::string again = picture("again.png");
  EXPECT_NE(shaded, again) << "the full redraw leaves the area out";
  dessin(c);
  EXPECT_EQ(again, picture("third.png"));
}

// While background points are picked a drag does not zoom, and a move
// only shows the pointer's values.
TEST_F(AuditMouse, PickedSeriesTakesNoZoom) {
  two_patterns(c);
  show();
  c.wavelength_known = true, c.file_wavelength = 1.5406f;
  start_point_series(c, true);
  // the series takes the drag and the move: the zoom callback gets neither
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseRectangle, value(15, 300), c.main_window));
  EXPECT_FALSE(c.zoom_on);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseMove, value(20, 500), c.main_window));
  EXPECT_EQ(panes()[4].rfind("2Th = ", 0), 0u) << panes()[4];
  picking_mouse(c, rwkit::MouseRightClick, value(20, 200), c.main_window);
}

// Each series has its own mouse mode: a click adds a point to it, a right
// click ends it.
TEST_F(AuditMouse, SeriesMouseModes) {
  two_patterns(c);
  show();
  start_point_series(c, true);
  EXPECT_TRUE(mouse_background(c, rwkit::MouseLeftClick, value(20, 200), c.main_window));
  EXPECT_TRUE(mouse_background(c, rwkit::MouseLeftClick, value(25, 210), c.main_window));
  mouse_background(c, rwkit::MouseRightClick, value(20, 200), c.main_window);
  EXPECT_EQ(c.nb_background_points, 2);
  start_point_series(c, false);
  EXPECT_TRUE(selected_points_proc(c, rwkit::MouseLeftClick, value(22, 300), c.main_window));
  selected_points_proc(c, rwkit::MouseRightClick, value(20, 200), c.main_window);
  EXPECT_EQ(c.nb_selected_points, 1);
  EXPECT_EQ(c.nb_background_points, 2);
}

// In integration mode a move over the ticks of a profile marks nothing.
TEST_F(AuditMouse, IntegrationMoveMarksNoTicks) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf", fs::copy_options::overwrite_existing);
  c.current_file = (dir / "brucite.prf").string();
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  show();
  rw_control(c, 611);
  ASSERT_TRUE(c.calc.integration_mode);
  const Pattern& r = c.pat[3];
  int i = 0;
  while (i + 1 < r.nombre_de_points && r.X[i] < c.gx.axis_min + 1) ++i;
  EXPECT_TRUE(calc_mouse(c, rwkit::MouseMove, value(r.X[i], r.Y[i]), c.main_window));
  EXPECT_EQ(c.mouse.n_marks, 0);
  calc_mouse(c, rwkit::MouseRightClick, value(r.X[i], r.Y[i]), c.main_window);
}

// A point of a series is drawn over the picture kept: a click below the
// data keeps the limits and the graduations until the series ends.
TEST_F(AuditMouse, SeriesPointKeepsThePlotLimits) {
  two_patterns(c);
  for (auto& p : c.pat)
    for (float& y : p.Y) y += 37;  // the lowest count 137, the frame from 100
  show();
  const float ymin = c.gy.axis_min, ymax = c.gy.axis_max, xmin = c.gx.axis_min;
  start_point_series(c, true);
  const float below = c.data_y_min - 0.4f * (c.data_y_min - ymin);  // inside the frame, under every point
  ASSERT_LT(below, c.data_y_min);
  ASSERT_GT(below, ymin);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, value(20, below), c.main_window));
  ASSERT_EQ(c.pat[2].nombre_de_points, 1);
  EXPECT_FLOAT_EQ(c.gy.axis_min, ymin);
  EXPECT_FLOAT_EQ(c.gy.axis_max, ymax);
  EXPECT_FLOAT_EQ(c.gx.axis_min, xmin);
  picking_mouse(c, rwkit::MouseRightClick, value(20, 200), c.main_window);
}

// The plot's cursor: an arrow for zooming, a cross while clicks pick points.
TEST_F(AuditMouse, CrossCursorWhileClicksPickPoints) {
  two_patterns(c);
  show();
  EXPECT_EQ(rwkit::window_cursor(c.main_window), 32512);
  start_point_series(c, true);  // background points with the mouse
  EXPECT_EQ(rwkit::window_cursor(c.main_window), 32515);
  picking_mouse(c, rwkit::MouseRightClick, value(20, 200), c.main_window);  // the series ended
  EXPECT_EQ(rwkit::window_cursor(c.main_window), 32512);
  c.calc.integration_mode = true;
  dessin(c);
  EXPECT_EQ(rwkit::window_cursor(c.main_window), 32515);
}

TEST_F(AuditMouse, SquareZoomOfTheF2Plot) {
  two_patterns(c);
  c.crystal_prf_plot = c.plot_F2_F2 = true;
  for (int i = 0; i < c.pat[0].nombre_de_points; ++i) c.pat[0].X[i] = c.pat[0].Y[i] = 40.0f * i / c.pat[0].nombre_de_points;
  c.pat[1].trace_pattern = false;
  show();
  mouse_zoom(c, rwkit::MouseRectangle, value(10, 5), value(20, 30), c.main_window);
  EXPECT_NEAR(c.zoom_xmin, 5, 0.2);
  EXPECT_NEAR(c.zoom_ymin, 5, 0.2);
  EXPECT_NEAR(c.zoom_xmax, 30, 0.2);
  EXPECT_NEAR(c.zoom_ymax, 30, 0.2);
  EXPECT_FLOAT_EQ(c.zoom_xmin, c.zoom_ymin);
  EXPECT_FLOAT_EQ(c.zoom_xmax, c.zoom_ymax);
}

TEST_F(AuditMouse, NarrowRangesWidened) {
  struct Case {
    float lo, hi, want_lo, want_hi;
  };
  for (const Case k : {Case{10, 10, 9.5f, 10.5f}, Case{0, 0, -1, 1}, Case{-10, -10, -10.5f, -9.5f},
                      Case{0.0002f, 0.0002f, 0.00019f, 0.00021f}, Case{5, 5.00005f, 4.75f, 5.2500525f}}) {
    float lo = k.lo, hi = k.hi;
    test_min_max(lo, hi, -100, 100);
    EXPECT_FLOAT_EQ(lo, k.want_lo) << k.lo;
    EXPECT_FLOAT_EQ(hi, k.want_hi) << k.lo;
  }
}

TEST_F(AuditMouse, ProfileRewrittenByARefinementIsReadAgain) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf", fs::copy_options::overwrite_existing);
  c.current_file = (dir / "brucite.prf").string();
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  show();
  const float y0 = c.pat[0].Y[100];
  move(value(30, 100));
  EXPECT_FLOAT_EQ(c.pat[0].Y[100], y0);  // not changed: not read again
  // the refinement writes the file anew: a changed Yobs
  std::string text = text_of(dir / "brucite.prf");
  auto lines = lines_of(text);
  std::string& l = lines[4 + 100];
  const auto tab = l.find('\t');
  l = l.substr(0, tab) + "\t 99999.0" + l.substr(l.find('\t', tab + 1));
  std::string out;
  for (const auto& x : lines) out += x + "\n";
  ::sleep(1);
  std::ofstream(dir / "brucite.prf", std::ios::binary) << out;
  move(value(30, 100));
  EXPECT_FLOAT_EQ(c.pat[0].Y[100], 99999.0f);
  // a file that cannot be read keeps the plot
  ::sleep(1);
  std::ofstream(dir / "brucite.prf", std::ios::binary) << "damaged\n";
  move(value(30, 100));
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_FLOAT_EQ(c.pat[0].Y[100], 99999.0f);
}

// The pointer over a reflection tick marks it on a profile of the main
// program; the result files of the other programs get no marks.
TEST_F(AuditMouse, TicksMarkedUnderThePointerOnMainProgramProfiles) {
  fs::copy_file(brucite_prf(), dir / "brucite.prf", fs::copy_options::overwrite_existing);
  c.current_file = (dir / "brucite.prf").string();
  c.current_format = 101;
  lecture_rietveld_file(c);
  ASSERT_TRUE(c.data_read_ok);
  show();
  const Pattern& r = c.pat[3];
  ASSERT_GT(r.nombre_de_points, 0);
  int i = 0;
  while (i + 1 < r.nombre_de_points && r.X[i] < c.gx.axis_min + 1) ++i;
  move(value(r.X[i], r.Y[i]));
  EXPECT_GE(c.mouse.n_marks, 1);
  c.mouse.n_marks = 0;
  // the same profiles as another program's result file: no marks
  c.prf_main_program = false;
  for (int k = 0; k < 4; ++k) c.pat[k].file.format_number = 102;
  move(value(r.X[i], r.Y[i]));
  EXPECT_EQ(c.mouse.n_marks, 0);
}

TEST_F(AuditMouse, LockedCursorShowsTheNearestPoint) {
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nlocked_cursor = y\n";
  c = run();
  ASSERT_TRUE(c.locked_cursor);
  two_patterns(c);
  c.pat[1].trace_pattern = false;
  show();
  const float x = c.pat[0].X[150];
  move(value(x, 500));
  EXPECT_EQ(c.mouse.n_marks, 1);  // the first catch only records the point
  move(value(c.pat[0].X[151], 500));
  ASSERT_EQ(c.mouse.n_marks, 1);
  EXPECT_FLOAT_EQ(c.mouse.marks[0].first, c.pat[0].X[151]);
  EXPECT_EQ(panes()[4], "X = " + trim(fortran_io::write_F(c.mouse.marks[0].first, 12, 5)));
  EXPECT_EQ(panes()[5].substr(0, 4), "Y = ");
  // the setting is written back
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, (dir / "again.set").string(), why)) << why;
  EXPECT_NE(text_of(dir / "again.set").find("\nlocked_cursor          = Y\n"), std::string::npos);
}

// ---- legends and file names

// The reflection labels are written after the legends: a legend under a
// label leaves every pixel of the label.
TEST_F(AuditEngine, ReflectionLabelsWrittenOverTheLegends) {
  Cardomex c = profile();
  const int label = 100 << 16 | 200 << 8, legend = 255;
  c.dlg.write_positions = true;
  c.text_colors[5] = label, c.text_colors[1] = legend;
  c.legends_changed = true, c.x_legend = " ";
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "labels.bmp").string()));
  const Bitmap a(dir / "labels.bmp");
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  const int alone = a.of_colour(label, &x0, &x1, &y0, &y1);
  ASSERT_GT(alone, 50);
  // a wide legend over the labels
  c.x_legend = std::string(40, 'W');
  c.fonts[Font_X_Legend].size = 40, c.fonts[Font_X_Legend].handle = 0;
  c.x_legend_pos = {static_cast<float>(x0) / a.w - 0.02f, static_cast<float>(y0 + y1) / 2 / std::abs(a.h), 0.0f};
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "labels2.bmp").string()));
  const Bitmap b(dir / "labels2.bmp");
  ASSERT_GT(b.of_colour(legend), 100) << "the legend is drawn";
  EXPECT_GE(b.of_colour(label), alone) << "no label pixel under the legend";
}

// The main legend is written after the X legend: over it where they meet.
TEST_F(AuditEngine, MainLegendWrittenOverTheXLegend) {
  const int xcolour = 255, tcolour = 200 << 8;
  const auto x_pixels = [&](bool with_title) {
    Cardomex c = run();
    two_patterns(c);
    c.write_file_names = false;
    c.legends_changed = true;
    c.x_legend = "WWWWWWWW";
    c.x_legend_pos = {0.3f, 0.45f, 0.0f};
    c.fonts[Font_X_Legend].size = 40, c.fonts[Font_X_Legend].handle = 0;
    c.title = with_title ? "MMMMMMMM" : "";
    c.title_pos = {0.3f, 0.45f, 0.0f};
    c.fonts[Font_Main_Title].size = 40, c.fonts[Font_Main_Title].handle = 0;
    c.text_colors[0] = tcolour, c.text_colors[1] = xcolour;
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / "legends.bmp").string()));
    const Bitmap b(dir / "legends.bmp");
    if (with_title) {
      EXPECT_GT(b.of_colour(tcolour), 100);
    }
    return b.of_colour(xcolour);
  };
  const int alone = x_pixels(false), under = x_pixels(true);
  ASSERT_GT(alone, 100);
  // (drawn under the title the legend loses only a few blended edge pixels)
  EXPECT_LT(under, alone * 9 / 10) << "the title covers part of the X legend";
}

TEST_F(AuditEngine, FileNamesBlockWithSamples) {
  Cardomex c = run();
  two_patterns(c);
  c.style[0] = Plot_Style{255, 5, 3.0f, 1, 1};
  c.style[1] = Plot_Style{16711680, 0, 0.0f, 1, 1};
  c.own_styles = true;
  c.write_file_names = true;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "names.bmp").string()));
  const Bitmap b(dir / "names.bmp");
  const double fx = c.names_pos[0], fy = c.names_pos[1];
  // one line each, 0.025 apart; the samples over the number's blank columns
  for (int line : {0, 1}) {
    const double y = fy + 0.025 * line;
    EXPECT_GT(b.ink_in(fx - 0.008, fx + 0.008, y + 0.008, y + 0.012), 0) << "sample " << line;
    EXPECT_GT(b.ink_in(fx + 0.02, fx + 0.12, y, y + 0.02), 20) << "text " << line;
  }
  EXPECT_EQ(b.ink_in(fx - 0.02, fx + 0.12, fy + 0.055, fy + 0.07), 0) << "no third line";
  EXPECT_EQ(b.ink_in(fx - 0.03, fx + 0.12, fy - 0.03, fy - 0.005), 0) << "no heading for data files";
  // a profile file: its name as the heading, then a line a curve
  Cardomex d = profile();
  ASSERT_TRUE(create_bmp_file(d, false, (dir / "prf.bmp").string()));
  const Bitmap e(dir / "prf.bmp");
  EXPECT_GT(e.ink_in(fx - 0.025, fx + 0.1, fy - 0.025, fy - 0.005), 20) << "heading";
  for (int line : {0, 1, 2, 3}) EXPECT_GT(e.ink_in(fx + 0.02, fx + 0.12, fy + 0.025 * line, fy + 0.025 * line + 0.02), 20) << line;
  if (const char* keep = std::getenv("CARDOMEX_SHOTS")) {
    fs::copy_file(dir / "names.bmp", fs::path(keep) / "names.bmp", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "prf.bmp", fs::path(keep) / "prf.bmp", fs::copy_options::overwrite_existing);
  }
}

// A pattern named "_" (a picked list) gets no sample, a name " _" does; a
// profile plot with no curve shown keeps the heading of its file.
TEST_F(AuditEngine, FileNamesSampleAndHeadingCases) {
  const auto sample_ink = [&](const std::string& name) {
    Cardomex c = run();
    two_patterns(c);
    c.style[0] = Plot_Style{255, 5, 3.0f, 1, 1};
    c.own_styles = true;
    c.write_file_names = true;
    c.pat[0].file.short_name = name;
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / "sample.bmp").string()));
    const Bitmap b(dir / "sample.bmp");
    return b.ink_in(c.names_pos[0] - 0.008, c.names_pos[0] + 0.008, c.names_pos[1] + 0.008, c.names_pos[1] + 0.012);
  };
  EXPECT_EQ(sample_ink("_"), 0);
  EXPECT_EQ(sample_ink("_   "), 0);
  EXPECT_GT(sample_ink(" _"), 0);
  Cardomex d = profile();
  for (int k = 0; k < 4; ++k) d.pat[k].trace_pattern = false;
  ASSERT_TRUE(create_bmp_file(d, false, (dir / "none.bmp").string()));
  const Bitmap e(dir / "none.bmp");
  const double fx = d.names_pos[0], fy = d.names_pos[1];
  EXPECT_GT(e.ink_in(fx - 0.025, fx + 0.1, fy - 0.025, fy - 0.005), 20) << "heading";
  EXPECT_EQ(e.ink_in(fx + 0.02, fx + 0.12, fy, fy + 0.02), 0) << "no line";
  // the heading keeps the leading blanks of the file's own name
  const auto heading_left = [&](const std::string& name) {
    d.pat[0].file.file_name = (dir / name).string();
    EXPECT_TRUE(create_bmp_file(d, false, (dir / "head.bmp").string()));
    const Bitmap b(dir / "head.bmp");
    for (int x = static_cast<int>((fx - 0.03) * b.w); x < static_cast<int>((fx + 0.1) * b.w); ++x)
      for (int y = static_cast<int>((fy - 0.025) * std::abs(b.h)); y <= static_cast<int>((fy - 0.005) * std::abs(b.h)); ++y)
        if (b.inked(x, y)) return x;
    return -1;
  };
  const int plain = heading_left("brucite.prf"), blanks = heading_left("   brucite.prf");
  ASSERT_GT(plain, 0);
  EXPECT_GT(blanks, plain + 3);
}

// The fourth line of the file names: a DEBVIN file's background named in the
// colour of the profiles' fourth curve, an XND file's reflections in the
// colour of a data pattern.
TEST_F(AuditEngine, FileNamesOfDebvinAndXndFourthPatterns) {
  const int profile_colour = 0x00c000, data_colour = 0xc00000;
  const auto colours = [&](int format, bool background) {
    Cardomex d = profile();
    d.pat[0].file.format_number = format;
    d.background_pattern4 = background;
    d.PRF_pattern[3].colour = profile_colour;
    d.style[3].colour = data_colour, d.colors_changed = true;
    d.write_file_names = true;
    EXPECT_TRUE(create_bmp_file(d, false, (dir / "fourth.bmp").string()));
    const Bitmap b(dir / "fourth.bmp");
    return std::pair{b.of_colour(profile_colour), b.of_colour(data_colour)};
  };
  EXPECT_GT(colours(104, true).first, 0) << "the DEBVIN background's name";
  EXPECT_GT(colours(106, false).second, 0) << "the XND reflections' name and sample";
}

// Fifteen data files and a computed curve: sixteen lines, the last one the
// computed curve's.
TEST_F(AuditEngine, FileNamesOfFifteenFilesAndAComputedCurve) {
  Cardomex c = run();
  two_patterns(c);
  c.max_patterns = 16;
  c.pat.resize(16);
  for (int k = 2; k < 16; ++k) {
    c.pat[k] = c.pat[0];
    c.pat[k].file.short_name = "run" + std::to_string(k + 1) + ".dat";
  }
  c.nb_patterns = c.nb_selected_patterns = 15;
  c.nb_calculated_patterns = 1;
  c.write_file_names = true;
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "sixteen.bmp").string()));
  const Bitmap b(dir / "sixteen.bmp");
  const double fx = c.names_pos[0], fy = c.names_pos[1];
  for (int line : {0, 15}) EXPECT_GT(b.ink_in(fx + 0.02, fx + 0.12, fy + 0.025 * line, fy + 0.025 * line + 0.02), 20) << line;
}

// A displayed name keeps its leading blanks in the file-names block: its
// line is wider by them.
TEST_F(AuditEngine, FileNamesKeepLeadingBlanks) {
  const auto span = [&](const std::string& name, const char* file) {
    Cardomex c = run();
    two_patterns(c);
    // the curves low on the right, clear of the names
    for (int k = 0; k < 2; ++k)
      for (int i = 0; i < c.pat[k].nombre_de_points; ++i) c.pat[k].Y[i] = i < 20 ? 1000.0f : 100.0f;
    c.pat[0].file.short_name = name;
    c.write_file_names = true;
    dessin(c);
    EXPECT_TRUE(create_bmp_file(c, false, (dir / file).string()));
    const Bitmap b(dir / file);
    const int y0 = static_cast<int>(c.names_pos[1] * std::abs(b.h)), y1 = static_cast<int>((c.names_pos[1] + 0.02) * std::abs(b.h));
    int lo = b.w, hi = -1;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < b.w; ++x)
        if (b.inked(x, y) && x > static_cast<int>((c.names_pos[0] - 0.2) * b.w) &&
            x < static_cast<int>((c.frame_right - 0.005) * b.w))
          lo = std::min(lo, x), hi = std::max(hi, x);
    return hi - lo;
  };
  const int plain = span("run1.dat", "plain.bmp"), blanks = span("          run1.dat  ", "blanks.bmp");
  EXPECT_GT(blanks, plain + 20) << plain << " " << blanks;
}

// A result file's plot shows the file names as its own setting says, and
// the plot keeps that choice afterwards.
TEST_F(AuditEngine, ResultFileNamesSettingTakesOver) {
  for (bool names : {false, true}) {
    Cardomex c = profile();
    c.write_file_names = !names;
    c.write_prf_filename = names;
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "names.bmp").string()));
    EXPECT_EQ(c.write_file_names, names);
  }
}

// The Y legend stands where its record places it, also right of the frame.
TEST_F(AuditEngine, YLegendAtItsOwnPlace) {
  Cardomex c = run();
  two_patterns(c);
  c.write_file_names = false;
  c.title.clear();
  c.x_legend.clear();
  c.y_legend = "Counts per channel";
  c.y_legend_pos = {0.92f, 0.7f, 90.0f};
  dessin(c);
  ASSERT_TRUE(create_bmp_file(c, false, (dir / "ylegend.bmp").string()));
  const Bitmap b(dir / "ylegend.bmp");
  EXPECT_GT(b.ink_in(0.87, 0.97, 0.0, 1.0), 20) << "the legend right of the frame";
  EXPECT_EQ(b.ink_in(0.0, 0.08, 0.0, 1.0), 0) << "nothing left of the graduations";
}

// The file names are listed in the drawing order: from the last pattern
// down when the order is reversed.
TEST_F(AuditEngine, FileNamesFollowTheDrawingOrder) {
  const auto blue_in = [](const Bitmap& b, double x0, double x1, double y0, double y1) {
    int n = 0;
    const int bytes = b.bpp / 8, row = (b.w * bytes + 3) / 4 * 4, h = std::abs(b.h);
    for (int y = static_cast<int>(y0 * h); y <= static_cast<int>(y1 * h); ++y)
      for (int x = static_cast<int>(x0 * b.w); x <= static_cast<int>(x1 * b.w); ++x) {
        const int r = b.h > 0 ? h - 1 - y : y;
        const std::size_t at = static_cast<std::size_t>(b.offset) + static_cast<std::size_t>(r) * row +
                               static_cast<std::size_t>(x) * bytes;
        // the kit's bitmap holds red, green, blue in that order
        const auto rd = static_cast<std::uint8_t>(b.data[at]), g = static_cast<std::uint8_t>(b.data[at + 1]),
                   bl = static_cast<std::uint8_t>(b.data[at + 2]);
        n += bl > 150 && g < 100 && rd < 100 ? 1 : 0;
      }
    return n;
  };
  for (bool positive : {true, false}) {
    Cardomex c = run();
    two_patterns(c);
    c.style[0] = Plot_Style{255, 0, 0.0f, 1, 1};
    c.style[1] = Plot_Style{16711680, 0, 0.0f, 1, 1};
    c.own_styles = true;
    c.write_file_names = true;
    c.plot_order_positive = positive;
    dessin(c);
    ASSERT_TRUE(create_bmp_file(c, false, (dir / "order.bmp").string()));
    const Bitmap b(dir / "order.bmp");
    const double fx = c.names_pos[0], fy = c.names_pos[1];
    SCOPED_TRACE(positive);
    // the blue pattern 2 on the second line, or on the first when reversed
    EXPECT_EQ(blue_in(b, fx + 0.02, fx + 0.12, fy, fy + 0.02) > 0, !positive);
    EXPECT_EQ(blue_in(b, fx + 0.02, fx + 0.12, fy + 0.025, fy + 0.045) > 0, positive);
  }
}

// ---- free-format files

TEST_F(AuditEngine, ChiFilesThroughTheDispatcher) {
  const std::string head = "run 12 of the detector\n2-Theta Angle (Degrees)\nIntensity\n       3\n";
  struct Case {
    std::string body;
    bool ok;
    std::string box;
  };
  for (const Case& k : {Case{" 10.0 5\n 10.5\t7\n 11.0 9\n", true, ""},
                        Case{" 10.0 5\n 10.0 7\n 11.0 9\n", false, "!! Continuous points have same X =     10.00000 values !!"},
                        Case{" 10.0 5\n 10.5 7\n", false, "line 7"},
                        Case{" 10.0 5\n 10.5 x\n 11.0 9\n", false, "Error reading X and Y data (s.chi, line 6)"}}) {
    std::ofstream(dir / "s.chi") << head << k.body;
    Cardomex c = run();
    if (!k.ok) script("box 1 " + k.box + "\n");
    c.current_file = (dir / "s.chi").string();
    c.current_format = 1;
    lecture_fichier(c);
    done();
    EXPECT_EQ(c.data_read_ok, k.ok) << k.body;
    if (!k.ok) {
      EXPECT_EQ(c.nb_patterns, 0);
      continue;
    }
    ASSERT_EQ(c.pat[0].nombre_de_points, 3);
    EXPECT_FLOAT_EQ(c.pat[0].X[1], 10.5f);
    EXPECT_FLOAT_EQ(c.pat[0].Y[2], 9.0f);
    EXPECT_FLOAT_EQ(c.pat[0].sigY[2], 3.0f);
  }
}

// ---- intensity scales

TEST_F(AuditEngine, LogScaleRefusedForNegativeDataInEveryScale) {
  Cardomex c = run();
  two_patterns(c);
  c.pat[1].Y[7] = -4;
  dessin(c);
  script("box 1 LOG(Y) can not be calculated\n");
  EXPECT_FALSE(log_y_scale(c, "plot"));
  EXPECT_TRUE(c.y_scale_linear);
  sqrt_y_scale(c, "plot");
  EXPECT_FLOAT_EQ(c.pat[1].Y[7], -2);
  script("box 1 LOG(Y) can not be calculated\n");
  EXPECT_FALSE(log_y_scale(c, "plot"));  // the sign kept by the square root
  EXPECT_TRUE(c.y_scale_sqrt);
  EXPECT_FLOAT_EQ(c.pat[1].Y[7], -2);
  linear_y_scale(c, "plot");
  EXPECT_FLOAT_EQ(c.pat[1].Y[7], -4);
  done();
  // a hidden pattern's negative value does not count: it goes to 0
  c.pat[1].trace_pattern = false;
  ASSERT_TRUE(log_y_scale(c, "plot"));
  EXPECT_FLOAT_EQ(c.pat[1].Y[7], 0.0f);
  linear_y_scale(c, "plot");
  // nor does one in an excluded region left out of the plot
  c.pat[1].trace_pattern = true;
  c.pat[1].Y[7] = -4;
  c.dlg.nb_excluded_regions = 1;
  c.dlg.excluded_min = {c.pat[1].X[7] - 0.01f};
  c.dlg.excluded_max = {c.pat[1].X[7] + 0.01f};
  c.dlg.excluded_regions_on = true;
  EXPECT_TRUE(log_y_scale(c, "plot"));
}

// ---- information windows

TEST_F(AuditEngine, FileInformationEndsWithTheSumOfTheIntensities) {
  Cardomex c = run();
  two_patterns(c);
  c.pat[1].nombre_de_points = 0, c.pat[1].X.clear(), c.pat[1].Y.clear();
  rw_control(c, 116);
  const auto lines = lines_of(rwkit::window_text(c.info_window));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(6, 9), "File_name");
  EXPECT_EQ(lines[0].substr(44, 6), "points");
  double sum = 0;
  for (int i = 0; i < c.pat[0].nombre_de_points; ++i) sum += c.pat[0].Y[i];
  const std::string& one = lines[2];
  ASSERT_EQ(one.size(), 135u) << one;
  EXPECT_EQ(std::stoi(one.substr(44, 6)), 301);
  EXPECT_NEAR(std::stod(one.substr(120, 15)), sum, 1e-5 * sum);
  EXPECT_NEAR(std::stod(lines[3].substr(120, 15)), 0.0, 1e-9);  // an empty pattern sums to 0
}

// The extents of a plotted pattern are those the plot takes: its points in
// the excluded regions are left out while the regions are not plotted; a
// pattern not plotted shows all its points.
TEST_F(AuditEngine, FileInformationExtentsLeaveOutTheExcludedRegions) {
  Cardomex c = run();
  two_patterns(c);
  c.pat[0].trace_pattern = true, c.pat[1].trace_pattern = false;
  c.dlg.nb_excluded_regions = 1;
  c.dlg.excluded_min = {20.0f};
  c.dlg.excluded_max = {30.0f};  // the peak at 25 inside
  const auto values = [&](int line) {
    const auto lines = lines_of(rwkit::window_text(c.info_window));
    std::vector<double> v;
    for (int k = 0; k < 4; ++k) v.push_back(std::stod(lines[static_cast<std::size_t>(line)].substr(52 + 17 * k, 15)));
    return v;
  };
  c.dlg.excluded_regions_on = true;
  rw_control(c, 116);
  auto v = values(2);
  EXPECT_LT(v[1], 200.0) << "the peak in the region is left out";
  EXPECT_NEAR(v[2], 10.0, 1e-4);
  EXPECT_NEAR(v[3], 40.0, 1e-4);
  EXPECT_GT(values(3)[1], 1000.0) << "a pattern not plotted shows all its points";
  c.dlg.excluded_regions_on = false;  // the regions plotted: every point counts
  rw_control(c, 116);
  EXPECT_GT(values(2)[1], 1000.0);
  rwkit::destroy_window(c.info_window);
}

// Without a pattern the window holds its heading and a blank line; with no
// data kind set its title is "Data file infos:"; a computed curve after the
// held patterns has no line.
TEST_F(AuditEngine, FileInformationWithoutDataOrDataKind) {
  const auto titled = [](const std::string& title) {
    for (const QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle().toStdString() == title) return true;
    return false;
  };
  Cardomex c = run();
  c.x_space = 1;
  rw_control(c, 116);
  ASSERT_TRUE(c.info_window);
  const std::string text = rwkit::window_text(c.info_window);
  EXPECT_EQ(text.substr(6, 9), "File_name");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << "the heading and an empty line";
  EXPECT_EQ(text.back(), '\n');
  EXPECT_TRUE(titled("Constant wavelength data: plot in 2theta (deg.) space:"));
  two_patterns(c);
  c.x_is_tof = true, c.x_is_2theta = false;
  rw_control(c, 116);
  EXPECT_TRUE(titled("Time of flight data: plot in t.o.f. (microsec.) space:"));
  c.pat[2] = c.pat[0];
  c.nb_calculated_patterns = 1;
  c.x_is_tof = false;
  rw_control(c, 116);
  EXPECT_TRUE(titled("Data file infos:"));
  EXPECT_EQ(lines_of(rwkit::window_text(c.info_window)).size(), 4u);
  rwkit::destroy_window(c.info_window);
}

// ---- the profile-file reader

TEST_F(AuditEngine, ProfileTitleWithoutItsCellAndTooFewPatterns) {
  Cardomex c = profile();
  EXPECT_NE(c.title.find("CELL:"), std::string::npos);
  // the setting, written and read back, cuts the title before its cell
  c.exclude_cell_from_title = true;
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, (dir / "cardomex.set").string(), why)) << why;
  EXPECT_NE(text_of(dir / "cardomex.set").find("\nexclude_CELL_from_title=1\n"), std::string::npos);
  Cardomex d = run();
  ASSERT_TRUE(d.exclude_cell_from_title);
  d.current_file = (dir / "brucite.prf").string();
  d.current_format = 101;
  lecture_rietveld_file(d);
  ASSERT_TRUE(d.data_read_ok);
  EXPECT_EQ(d.title, " Brucite Mg(OH)2, X-ray Cu K-alpha1/K-alpha2, March-Dollase (001)") << "its leading blank kept";
  // three patterns cannot hold a profile plot
  Cardomex e = run();
  e.max_patterns = 3;
  e.current_file = d.current_file;
  e.current_format = 101;
  script("box 1 !! Max_Patterns has to be greater than 4 in Cardomex.set !!\n"
         "box 1 Problem reading the data file: erroneous format ?\n");
  lecture_rietveld_file(e);
  done();
  EXPECT_FALSE(e.data_read_ok);
  // before anything is read: a damaged file gives the same box and no larger tables
  std::ofstream(dir / "cut.prf") << text_of(dir / "brucite.prf").substr(0, 300);
  e.current_file = (dir / "cut.prf").string();
  const int points = e.max_points;
  script("box 1 !! Max_Patterns has to be greater than 4 in Cardomex.set !!\n"
         "box 1 Problem reading the data file: erroneous format ?\n");
  lecture_rietveld_file(e);
  done();
  EXPECT_FALSE(e.data_read_ok);
  EXPECT_EQ(e.max_points, points);
  // the refusal logged once, for the current layout and for an IGOR file
  std::ofstream(dir / "igor.prf") << "IGOR\nWAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n10.0 1 2 0\n10.2 3 4 0\nEND\nX\n";
  e.log_window_on = true;
  e.log_file_name = (dir / "cardomex.log").string();
  for (const char* name : {"brucite.prf", "igor.prf"}) {
    fs::remove(dir / "cardomex.log");
    e.current_file = (dir / name).string();
    script("box 1 !! Max_Patterns has to be greater than 4 in Cardomex.set !!\n"
           "box 1 Problem reading the data file: erroneous format ?\n");
    lecture_rietveld_file(e);
    done();
    EXPECT_FALSE(e.data_read_ok);
    EXPECT_EQ(log(), "  => !! Max_Patterns has to be greater than 4 in Cardomex.set !!\n \n"
                     "  => Problem reading the data file: erroneous format ?\n \n") << name;
  }
}

// Reader refusals with a log line of their own: that line alone, once.
TEST_F(AuditEngine, ReaderRefusalsLoggedOnce) {
  std::string xml = "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<xrdMeasurement><usedWavelength><kAlpha1>1.5406</kAlpha1>"
                    "</usedWavelength>\n";
  for (int k = 0; k < 2; ++k)
    xml += "<scan><dataPoints><positions axis=\"2Theta\"><startPosition>10.0</startPosition><endPosition>10.2"
           "</endPosition></positions><commonCountingTime>1.0</commonCountingTime><counts>1 2 3</counts></dataPoints>"
           "</scan>\n";
  xml += "</xrdMeasurement></xrdMeasurements>\n";
  std::ofstream(dir / "two.xrdml") << xml;
  std::ofstream(dir / "one.pat") << "IGOR\nWAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n10.0 1 2 0 0\nEND\nX\n";
  std::ofstream(dir / "bad.prf") << "crystal\n Sinthet/lamb   F2obs       F2calc\n     0.10000      abc\n";
  std::ofstream(dir / "cw.dat") << "10 1\n11 2\n";
  std::ofstream(dir / "tof.dat") << "2000 1\n2010 2\n";
  std::ofstream(dir / "long.dat") << "1 1\n2 2\n3 3\n4 4\n";
  const std::string problem = "  => Problem reading the data file: erroneous format ?\n \n";
  const struct {
    int format;
    const char* name;
    int max_patterns;
    std::string log;
  } cases[] = {
      {58, "two.xrdml", 1, "  => WARNING: !! Max_Patterns =   1 in Cardomex.set !!\n \n"},
      {103, "one.pat", 15, "  => ! Erroneous format: NPTS = 1 !\n \n" + problem},
      {101, "bad.prf", 15,
       "  => Problem to read      file for single crystal data\n \n  => Error reading the " + (dir / "bad.prf").string() +
           "      file (crystal DATA)\n \n" + problem},
      {1, "tof.dat", 15, "  => ! Problem: constant wavelength data cannot be mixed with time of flight data !\n \n"},
      {1, "long.dat", 15, "  => ! Increase MaxPoints in \"Cardomex.set\" to plot all data points !\n \n"},
  };
  for (const auto& k : cases) {
    Cardomex c = run();
    c.max_patterns = k.max_patterns;
    allocate_arrays(c);
    if (std::string(k.name) == "long.dat") c.max_points = 3;
    if (std::string(k.name) == "tof.dat") {  // a pattern of constant wavelength held
      c.current_file = (dir / "cw.dat").string(), c.current_format = 1;
      lecture_fichier(c);
      ASSERT_TRUE(c.data_read_ok);
    }
    c.log_window_on = true;
    c.log_file_name = (dir / "cardomex.log").string();
    fs::remove(dir / "cardomex.log");
    c.current_file = (dir / k.name).string();
    c.current_format = k.format;
    if (k.format >= 100) lecture_rietveld_file(c);
    else lecture_fichier(c);
    EXPECT_EQ(log(), k.log) << k.name;
    if (c.log_window && rwkit::window_exists(c.log_window)) rwkit::destroy_window(c.log_window);
  }
}

// ---- the plot limits

TEST_F(AuditEngine, MarginsOfSeriesErrorBarsAndMicroStructurePlots) {
  Cardomex c = run();
  two_patterns(c);
  c.pat[1].trace_pattern = false;
  struct Case {
    int format;
    bool error_bars, micro;
    float xmin, xmax, ymin, ymax;
  };
  // x 10..40, y 100..1100; sigmas of 1 widen y by 1 before the margin
  for (const Case k : {Case{1, false, false, 10, 40, 100, 1100}, Case{-10, false, false, 7, 43.3f, 100, 1100},
                       Case{1, true, false, 10, 40, 99 - 100.2f, 1101 + 110.22f}, Case{201, false, true, 0, 40, 0, 1100}}) {
    c.pat[0].file.format_number = k.format;
    c.error_bars_on = k.error_bars;
    c.microstructure_plot = k.micro;
    c.zoom_on = c.range_from_command = false;
    dessin(c);
    SCOPED_TRACE(k.format);
    EXPECT_NEAR(c.zoom_xmin, k.xmin, 1e-3);
    EXPECT_NEAR(c.zoom_xmax, k.xmax, 1e-3);
    EXPECT_NEAR(c.zoom_ymin, k.ymin, 1e-2);
    EXPECT_NEAR(c.zoom_ymax, k.ymax, 1e-2);
  }
}

}  // namespace

// The first background point of a series takes the place of a computed
// pattern shown after the patterns held: no computed pattern follows it.
TEST_F(AuditMouse, SeriesPointDropsTheComputedPattern) {
  two_patterns(c);
  c.nb_patterns = 1, c.nb_calculated_patterns = 1;  // pattern 2 a computed one
  c.room_for_results = true;
  show();
  start_point_series(c, true);
  EXPECT_TRUE(picking_mouse(c, rwkit::MouseLeftClick, value(20, 200), c.main_window));
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.nb_calculated_patterns, 0);
  EXPECT_EQ(trim(c.pat[1].file.short_name), "background_points");
  EXPECT_EQ(c.pat[1].nombre_de_points, 1);
  picking_mouse(c, rwkit::MouseRightClick, value(20, 200), c.main_window);
}
