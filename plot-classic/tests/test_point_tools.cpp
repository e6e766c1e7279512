// The point tools and the zoom-mode picking through the plot's mouse
// call-back, offscreen: points added to the list of the last series and
// removed from it, the list sorted and its window rewritten; the widths of
// the reflections of a peak-fit file and the orders of a micro-structure
// reflection under a left click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iostream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/session_fixture.h"

namespace fs = std::filesystem;
using namespace cardomex;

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
  unsetenv("ZANDROVI");
  return true;
}();

rwkit::Point pixel_at(int window, double fx, double fy) {
  rwkit::Point p{0, 0};
  double best = 1e9;
  for (int x = 0; x < 3000; ++x)
    if (const double d = std::fabs(rwkit::x_pixel_to_portion(window, x) - fx); d < best) best = d, p.x = x;
  best = 1e9;
  for (int y = 0; y < 3000; ++y)
    if (const double d = std::fabs(rwkit::y_pixel_to_portion(window, y) - fy); d < best) best = d, p.y = y;
  return p;
}

class PointTools : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(rwkit::initialise_kit()); }
  void SetUp() override {
    dir = fs::temp_directory_path() / ("cardomex_tools_" + std::to_string(::getpid()) + "_" + std::to_string(rand()));
    fs::create_directories(dir);
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
  }
  void TearDown() override {
    wkit::end_script();
    // the lists, reports and log the test opened go too: later tests count them
    cardomex_tests::close_every_window();
    fs::remove_all(dir);
  }
  void show() {
    c.data_read_ok = true;
    rw_main(c, false);
    dessin(c);
  }
  rwkit::Point at(float x, float y) {
    return pixel_at(c.main_window, c.frame_left + (x - c.gx.axis_min) * c.gx.scale,
                    c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  }
  bool mouse(int event, rwkit::Point p) { return picking_mouse(c, event, p, c.main_window); }
  void read(int format, const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    c.current_format = format;
    c.current_file = (dir / name).string();
    format >= 100 && format <= 106 ? lecture_rietveld_file(c) : lecture_fichier(c);
    ASSERT_TRUE(c.data_read_ok);
  }
  // The pop-up menu answered by the script (nothing chosen).
  void menu_answer() {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script("menu 0\n", s, why)) << why;
    wkit::set_script(s);
  }
  Cardomex c;
  fs::path dir;
};

// A BMP file: whether the pixel at (px, py), counted from the top, is dark.
struct Bmp {
  std::string d;
  int offset = 0, w = 0, h = 0, bytes = 0, row = 0;
  explicit Bmp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    d.assign(std::istreambuf_iterator<char>(in), {});
    if (d.size() <= 54) return;
    offset = u32(10), w = u32(18), h = u32(22), bytes = std::uint8_t(d[28]) / 8, row = (w * bytes + 3) / 4 * 4;
  }
  int u32(int at) const {
    return int(std::uint8_t(d[at])) | int(std::uint8_t(d[at + 1])) << 8 | int(std::uint8_t(d[at + 2])) << 16 |
           int(std::uint8_t(d[at + 3])) << 24;
  }
  bool dark(int px, int py) const {
    const int r = h > 0 ? std::abs(h) - 1 - py : py;
    const std::size_t at = std::size_t(offset) + std::size_t(r) * row + std::size_t(px) * bytes;
    bool k = false;
    for (int j = 0; j < 3; ++j) k |= std::uint8_t(d[at + j]) < 200;
    return k;
  }
};

}  // namespace

// Selecting background points (or points) again goes on with the points
// of that kind still held as the last pattern.
TEST_F(PointTools, SelectingAgainGoesOnWithThePointsHeld) {
  c.nb_patterns = c.nb_selected_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 406);
  mouse(rwkit::MouseLeftClick, at(20, 5));
  mouse(rwkit::MouseLeftClick, at(60, 8));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(c.nb_background_points, 2);
  ASSERT_EQ(c.nb_patterns, 2);
  rw_control(c, 406);
  mouse(rwkit::MouseLeftClick, at(80, 9));
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_EQ(c.nb_background_points, 3);
  EXPECT_EQ(c.nb_patterns, 2) << "the same pattern";
  EXPECT_EQ(c.pat[1].nombre_de_points, 3);
  EXPECT_EQ(c.dlg.background_x.size(), 3u);
  // the points picked the same way, once the background points are given up
  rw_control(c, 419);
  ASSERT_EQ(c.nb_patterns, 1);
  rw_control(c, 408);
  mouse(rwkit::MouseLeftClick, at(30, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_EQ(c.nb_selected_points, 1);
  ASSERT_EQ(c.nb_patterns, 2);
  rw_control(c, 408);
  mouse(rwkit::MouseLeftClick, at(70, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_EQ(c.nb_selected_points, 2);
  EXPECT_EQ(c.nb_patterns, 2);
  EXPECT_EQ(c.pat[1].nombre_de_points, 2);
  ASSERT_EQ(c.dlg.select_point_X.size(), 2u);
  EXPECT_NEAR(c.dlg.select_point_X[0], 30, 1.0);
  EXPECT_NEAR(c.dlg.select_point_X[1], 70, 1.0);
}

// A background series of three points, two added (a click outside the
// frame is not), then three points near one x removed by one click; the
// list stays sorted by x and its window lists it whole.
TEST_F(PointTools, AddAndRemovePoints) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  c.log_window_on = true, c.log_file_name = (dir / "cardomex.log").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 417), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No selected points or background points to edit"),
            std::string::npos);
  EXPECT_FALSE(c.dlg.add_points_mode) << "no list: nothing to add to";
  std::ifstream log_in(dir / "cardomex.log");
  const std::string log((std::istreambuf_iterator<char>(log_in)), {});
  EXPECT_EQ(log.rfind(" \n > Add reflexions to the automatic peaks list:\n", 0), 0u)
      << "the command is logged before its refusal";
  c.log_window_on = false;
  rw_control(c, 406);
  for (auto [x, y] : {std::pair{80.0f, 5.0f}, std::pair{20.0f, 8.0f}, std::pair{60.0f, 2.0f}}) mouse(rwkit::MouseLeftClick, at(x, y));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(c.nb_background_points, 3);
  const Plot_Style data_style_before = get_plot_features(c, 1).style;

  EXPECT_EQ(rw_control(c, 417), 1);
  EXPECT_TRUE(c.dlg.add_points_mode);
  EXPECT_EQ(rwkit::status_texts(c.main_window).at(0), "Mouse: Left: select position & intensity  / Right: Valid & exit");
  // the pointer's X and Y in fields 2 and 3 of the mouse tools' bar
  point_tool_mouse(c, rwkit::MouseMove, at(40, 6), c.main_window);
  const std::vector<std::string> panes = rwkit::status_texts(c.main_window);
  ASSERT_EQ(panes.size(), 3u);
  EXPECT_EQ(panes[0], "Mouse: Left : select point / Right: Valid & exit");
  EXPECT_EQ(panes[1].rfind("X =     39.9", 0), 0u) << panes[1];
  EXPECT_EQ(panes[2].rfind("Y = ", 0), 0u) << panes[2];
  mouse(rwkit::MouseLeftClick, at(40, 6));
  mouse(rwkit::MouseLeftClick, pixel_at(c.main_window, 0.02, 0.5));  // outside the frame
  mouse(rwkit::MouseLeftClick, at(10, 3));
  EXPECT_EQ(c.dlg.tool_x.size(), 2u);
  EXPECT_EQ(c.pat[1].nombre_de_points, 3) << "the list grows only when the mode ends";
  // the added points are the pattern after those held, titled "_": red
  // symbols of the background list without a line; the data keep their style
  ASSERT_TRUE(marker_pattern_held(c));
  EXPECT_EQ(c.marker_pattern, 3);
  EXPECT_EQ(c.pat[2].file.short_name, "_");
  EXPECT_EQ(marked_x(c).size(), 2u);
  const Plot_Style added = get_plot_features(c, 3).style, list = get_plot_features(c, 2).style;
  EXPECT_EQ(added.colour, 255);
  EXPECT_EQ(added.marker, list.marker);
  EXPECT_FLOAT_EQ(added.size, list.size);
  EXPECT_EQ(added.style, 0);
  EXPECT_EQ(get_plot_features(c, 1).style.colour, data_style_before.colour);
  EXPECT_EQ(get_plot_features(c, 1).style.style, data_style_before.style);
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_FALSE(marker_pattern_held(c)) << "the tool's pattern goes when it ends";
  EXPECT_EQ(c.nb_calculated_patterns, 0);
  EXPECT_FALSE(c.dlg.add_points_mode);
  ASSERT_EQ(c.dlg.background_x.size(), 5u);
  for (std::size_t i = 1; i < 5; ++i) EXPECT_LT(c.dlg.background_x[i - 1], c.dlg.background_x[i]);
  EXPECT_NEAR(c.dlg.background_x[0], 10.0f, 0.5f);
  EXPECT_NEAR(c.dlg.background_y[0], 3.0f, 0.2f);
  EXPECT_EQ(c.pat[1].nombre_de_points, 5);
  EXPECT_EQ(c.nb_background_points, 5);
  // the list's window made anew: a blank line, the heading, the points sorted
  const std::string text = rwkit::window_text(c.dlg.background_window);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
  EXPECT_EQ(text.rfind("\n!         background_position   background_value\n    1       9.9", 0), 0u) << text;
  EXPECT_NE(text.find("\n    5      79.9"), std::string::npos) << text;

  // three points within the tolerance of one click, all marked
  rw_control(c, 418);
  c.pat[1].X = {10, 20, 20.05f, 20.1f, 80}, c.pat[1].Y = {3, 8, 8, 8, 5};
  EXPECT_EQ(rwkit::status_texts(c.main_window).at(0), "Mouse: Left: select peak to remove / Right: Valid & exit");
  mouse(rwkit::MouseLeftClick, at(20.05f, 50));
  EXPECT_EQ(c.dlg.tool_marked, (std::vector<int>{1, 2, 3}));
  // the marked points are the "_" pattern, in the plot's background colour
  ASSERT_TRUE(marker_pattern_held(c));
  EXPECT_EQ(marked_x(c), (std::vector<float>{20, 20.05f, 20.1f}));
  EXPECT_EQ(get_plot_features(c, c.marker_pattern).style.colour, c.plot_area_color);
  EXPECT_EQ(get_plot_features(c, c.marker_pattern).style.style, 0);
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_EQ(c.dlg.background_x, (std::vector<float>{10, 80}));
  EXPECT_EQ(c.pat[1].nombre_de_points, 2);
  EXPECT_EQ(c.nb_patterns, 2);

  // every point removed: the list's pattern is dropped, the tools greyed
  rw_control(c, 418);
  mouse(rwkit::MouseLeftClick, at(10, 0));
  mouse(rwkit::MouseLeftClick, at(80, 0));
  mouse(rwkit::MouseRightClick, at(50, 5));
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_TRUE(c.dlg.background_x.empty());
  for (int id : {417, 418, 419}) EXPECT_NE(rwkit::menu_item_state(id) & rwkit::MenuGrey, 0) << id;
}

// A selected point marked for removal loses its stick at once.
TEST_F(PointTools, MarkedStickDrawnOver) {
  c.plot_area_color = 16777215;  // a white plot
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 408);
  for (float x : {30.0f, 70.0f}) mouse(rwkit::MouseLeftClick, at(x, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  rw_control(c, 418);
  mouse(rwkit::MouseLeftClick, at(70, 5));
  ASSERT_EQ(c.dlg.tool_marked.size(), 1u);
  const fs::path bmp = dir / "marked.bmp";
  ASSERT_TRUE(create_bmp_file(c, false, bmp.string()));
  const Bmp b(bmp);
  ASSERT_GT(b.d.size(), 54u);
  const auto ink = [&](float x, float y0, float y1) {  // pixels not white in the column at x
    int n = 0;
    const double fx = c.frame_left + (x - c.gx.axis_min) * c.gx.scale;
    for (double fy = c.frame_bottom - (y1 - c.gy.axis_min) * c.gy.scale;
         fy <= c.frame_bottom - (y0 - c.gy.axis_min) * c.gy.scale; fy += 0.5 / std::abs(b.h))
      for (int px = int(fx * b.w) - 1; px <= int(fx * b.w) + 1; ++px) n += b.dark(px, int(fy * std::abs(b.h))) ? 1 : 0;
    return n;
  };
  EXPECT_GT(ink(30, 1.5f, 4), 0) << "the other stick stays";
  EXPECT_EQ(ink(70, 1.5f, 4), 0) << "the marked one is drawn over";
  mouse(rwkit::MouseRightClick, at(50, 5));
}

// A point added to selected points (sticks, symbol of size 0): a red stick
// without a symbol across it.
TEST_F(PointTools, AddedStickWithoutSymbol) {
  c.plot_area_color = 16777215;  // a white plot
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 408);
  mouse(rwkit::MouseLeftClick, at(30, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  rw_control(c, 417);
  mouse(rwkit::MouseLeftClick, at(70, 5));
  const fs::path bmp = dir / "added.bmp";
  ASSERT_TRUE(create_bmp_file(c, false, bmp.string()));
  const Bmp b(bmp);
  ASSERT_GT(b.d.size(), 54u);
  const auto dark = [&](double fx, double fy) { return b.dark(int(fx * b.w), int(fy * std::abs(b.h))); };
  const double fx = c.frame_left + (70 - c.gx.axis_min) * c.gx.scale;
  const double fy = c.frame_bottom - (5 - c.gy.axis_min) * c.gy.scale;
  EXPECT_TRUE(dark(fx, fy + 0.01)) << "the stick";
  int across = 0;
  for (double dx = 2.0 / b.w; dx <= 6.0 / b.w; dx += 1.0 / b.w)
    for (double dy = -1.0 / std::abs(b.h); dy <= 1.0 / std::abs(b.h); dy += 1.0 / std::abs(b.h))
      across += dark(fx + dx, fy + dy) + dark(fx - dx, fy + dy);
  EXPECT_EQ(across, 0) << "no symbol across the stick";
  mouse(rwkit::MouseRightClick, at(50, 5));
}

// Background points picked for the crystallinity from right to left: the
// status bar tells the mouse's use while they are picked, the list is
// sorted by x, the rate computed.
TEST_F(PointTools, CrystallinityPointsSortedByX) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 627);
  EXPECT_TRUE(c.calc.crystallinity_mode && c.dlg.mouse_background_points);
  const std::vector<std::string> panes = rwkit::status_texts(c.main_window);
  ASSERT_EQ(panes.size(), 3u);
  EXPECT_EQ(panes[0], "Mouse: Left : select point / Right: Valid & exit");
  testing::internal::CaptureStderr();
  for (float x : {90.0f, 10.0f}) mouse(rwkit::MouseLeftClick, at(x, 1));
  mouse(rwkit::MouseRightClick, at(50, 5));
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_EQ(c.dlg.background_x.size(), 2u);
  EXPECT_LT(c.dlg.background_x[0], c.dlg.background_x[1]);
  EXPECT_NE(said.find("crystallinity rate"), std::string::npos) << said;
  EXPECT_FALSE(c.calc.crystallinity_mode);
}

// A crystallinity selection ended without a background point: no rate,
// whatever pattern stands last.
TEST_F(PointTools, CrystallinityWithoutBackgroundPointsGivesNoRate) {
  c.nb_patterns = 2;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  c.pat[1] = c.pat[0];
  c.pat[1].Y = {0, 5, 10};
  show();
  rw_control(c, 627);
  c.calc.last_crystallinity = -1;
  testing::internal::CaptureStderr();
  mouse(rwkit::MouseRightClick, at(50, 5));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Estimated crystallinity"), std::string::npos) << said;
  EXPECT_NE(said.find("two background points"), std::string::npos) << said;
  EXPECT_EQ(c.calc.last_crystallinity, -1.0f);
  EXPECT_FALSE(c.calc.crystallinity_mode);
  EXPECT_EQ(c.nb_patterns, 2);
}

// The crystallinity box comes up over the zoomed plot, the full redraw
// after it.
TEST_F(PointTools, CrystallinityBoxBeforeTheRedraw) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  c.zoom_on = true, c.zoom_xmin = 0, c.zoom_xmax = 60, c.zoom_ymin = 0, c.zoom_ymax = 20;
  show();
  const double zoomed = c.gx.axis_max;
  rw_control(c, 627);
  for (float x : {10.0f, 50.0f}) mouse(rwkit::MouseLeftClick, at(x, 1));
  std::vector<double> shown;
  wkit::set_script_probe([&](const std::string&) { shown.push_back(c.gx.axis_max); });
  wkit::Script script;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("probe box\nbox 1 crystallinity rate\n", script, why)) << why;
  wkit::set_script(script);
  mouse(rwkit::MouseRightClick, at(30, 5));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], zoomed) << "the plot as it stood under the box";
  EXPECT_GT(c.gx.axis_max, zoomed) << "redrawn over the data extent after it";
}

// The second integration limit is drawn before the integration speaks:
// under its box the plot already shows both limits.
TEST_F(PointTools, IntegrationLimitsDrawnBeforeTheReport) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  const fs::path here = fs::current_path();
  fs::current_path(dir);  // the integration's results file
  rw_control(c, 611);
  fs::current_path(here);
  ASSERT_TRUE(c.calc.integration_mode);
  const auto drawing = [&](const std::string& name) {
    const fs::path f = dir / name;
    EXPECT_TRUE(rwkit::save_window_drawing(c.main_window, f.string(), rwkit::DrawingFile::PostScript));
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  calc_mouse(c, rwkit::MouseLeftClick, at(60, 5), c.main_window);
  const std::string one = drawing("one.ps");
  std::string under;
  wkit::set_script_probe([&](const std::string&) { under = drawing("under.ps"); });
  wkit::Script script;
  std::string why;
  // both limits on the point at 50: nothing to integrate, said in a box
  ASSERT_TRUE(wkit::parse_script("probe box\nbox 1 same point\n", script, why)) << why;
  wkit::set_script(script);
  calc_mouse(c, rwkit::MouseLeftClick, at(30, 15), c.main_window);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  wkit::end_script();
  ASSERT_FALSE(under.empty());
  EXPECT_TRUE(under != one) << "the second limit drawn before the box";
  EXPECT_TRUE(under == drawing("after.ps")) << "nothing drawn after the box";
  calc_mouse(c, rwkit::MouseRightClick, at(50, 5), c.main_window);
}

// The crystallinity command stays enabled with no data held: it starts the
// background picking there too, and ending it without points only says so.
TEST_F(PointTools, CrystallinityWithNoDataStartsThePicking) {
  c.nb_patterns = 0;
  show();
  testing::internal::CaptureStderr();
  rw_control(c, 627);
  EXPECT_TRUE(c.calc.crystallinity_mode && c.dlg.mouse_background_points);
  mouse(rwkit::MouseRightClick, at(50, 5));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("No data on screen"), std::string::npos) << said;
  EXPECT_FALSE(c.calc.crystallinity_mode);
}

// What the remove tool leaves of a list: selected points as red sticks,
// background points as circles in their own colour.
TEST_F(PointTools, RemovedPointsLeaveTheListStyle) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background);
    c.nb_patterns = 1;
    c.room_for_results = true;  // as a reader leaves it
    c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
    show();
    rw_control(c, background ? 406 : 408);
    for (float x : {20.0f, 60.0f, 80.0f}) mouse(rwkit::MouseLeftClick, at(x, 5));
    mouse(rwkit::MouseRightClick, at(50, 5));
    ASSERT_EQ(c.nb_patterns, 2);
    const int colour = get_plot_features(c, 2).style.colour;
    rw_control(c, 418);
    mouse(rwkit::MouseLeftClick, at(60, 5));
    mouse(rwkit::MouseRightClick, at(50, 5));
    ASSERT_EQ(c.pat[1].nombre_de_points, 2);
    const Plot_Style st = get_plot_features(c, 2).style;
    EXPECT_EQ(st.colour, background ? colour : 255);
    EXPECT_EQ(st.marker, background ? 5 : 1);
    if (!background) {
      EXPECT_EQ(st.style, 4);
      EXPECT_FLOAT_EQ(st.size, 0.0f);
    }
    // the tool ended with no point marked leaves the list so too
    if (!background) {
      set_program_style(c, 2, Plot_Style{32768, 1, 0.0f, 4, 1});
      rw_control(c, 418);
      mouse(rwkit::MouseRightClick, at(50, 5));
      EXPECT_EQ(c.pat[1].nombre_de_points, 2);
      EXPECT_EQ(get_plot_features(c, 2).style.colour, 255);
      EXPECT_EQ(c.nb_selected_points, 2);
      // an added point gives the list back its green sticks
      rw_control(c, 417);
      mouse(rwkit::MouseLeftClick, at(40, 5));
      mouse(rwkit::MouseRightClick, at(50, 5));
      ASSERT_EQ(c.pat[1].nombre_de_points, 3);
      const Plot_Style back = get_plot_features(c, 2).style;
      EXPECT_EQ(back.colour, 32768);
      EXPECT_EQ(back.marker, 1);
      EXPECT_EQ(back.style, 4);
      // while points are marked for removal the red list shows green sticks again
      set_program_style(c, 2, Plot_Style{255, 1, 0.0f, 4, 1});
      rw_control(c, 418);
      mouse(rwkit::MouseLeftClick, at(40, 5));
      EXPECT_EQ(get_plot_features(c, 2).style.colour, 32768);
      mouse(rwkit::MouseRightClick, at(50, 5));
      EXPECT_EQ(get_plot_features(c, 2).style.colour, 255);
    }
    rwkit::destroy_window(c.main_window);
    c = Cardomex{};
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
  }
}

// A series' pattern takes its style from the settings twin of its slot,
// pen width included; what the user chose for all curves stays in use.
TEST_F(PointTools, SeriesStyleKeepsTheUsersChoices) {
  for (bool background : {true, false})
    for (bool chosen : {false, true}) {
      SCOPED_TRACE(std::string(background ? "background" : "selected") + (chosen ? ", user styles" : ""));
      c.nb_patterns = 1;
      c.room_for_results = true;
      c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
      c.set_pattern.resize(2), c.style.resize(2);
      c.set_pattern[1].pen_width = 3;
      c.style[1] = Plot_Style{16711680, 6, 1.5f, 2, 2};  // the user's choice for curve 2
      c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = chosen;
      show();
      rw_control(c, background ? 406 : 408);
      mouse(rwkit::MouseLeftClick, at(20, 5));
      ASSERT_EQ(c.nb_patterns, 2);
      const Plot_Style st = get_plot_features(c, 2).style;
      const Plot_Style want = chosen       ? Plot_Style{16711680, 6, 1.5f, 2, 2}
                              : background ? Plot_Style{32768, 5, 3.0f, 1, 3}
                                           : Plot_Style{32768, 1, 0.0f, 4, 3};
      EXPECT_EQ(st.colour, want.colour);
      EXPECT_EQ(st.marker, want.marker);
      EXPECT_FLOAT_EQ(st.size, want.size);
      EXPECT_EQ(st.style, want.style);
      EXPECT_EQ(st.pen_width, want.pen_width);
      mouse(rwkit::MouseRightClick, at(50, 5));
      rwkit::destroy_window(c.main_window);
      c = Cardomex{};
      c.command_file_mode = true;
      allocate_arrays(c);
      init_param(c);
      definition_couleurs(c);
    }
}

// The background points of the automatic search are the list the tools
// edit: a point added and points removed, the subtraction using the list
// as edited; every point removed drops the list and its pattern.
TEST_F(PointTools, AutomaticBackgroundPointsEdited) {
  c.nb_patterns = 1;
  Pattern& p = c.pat[0];
  for (int i = 0; i <= 400; ++i) {
    const float x = 20 + 0.025f * i;
    p.X.push_back(x), p.Y.push_back(100 + 2000 * std::exp(-0.5f * std::pow((x - 25) / 0.08f, 2)));
  }
  p.nombre_de_points = static_cast<int>(p.X.size());
  p.sigY.assign(p.X.size(), 1.0f);
  c.selected_pattern = c.nb_selected_patterns = 1;
  c.room_for_results = true;
  show();
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Enter}});
  EXPECT_EQ(rw_control(c, 405), 1);
  rwkit::end_dialog_answers();
  ASSERT_EQ(c.nb_patterns, 2);
  ASSERT_EQ(c.pat[1].file.short_name, "background");
  const int n = c.pat[1].nombre_de_points;
  ASSERT_GE(n, 2);
  EXPECT_EQ(rw_control(c, 417), 1);
  ASSERT_TRUE(c.dlg.add_points_mode) << "the automatic points are a list to edit";
  const float between = 0.5f * (c.pat[1].X[0] + c.pat[1].X[1]);
  mouse(rwkit::MouseLeftClick, at(between, 150));
  mouse(rwkit::MouseRightClick, at(between, 150));
  ASSERT_EQ(c.pat[1].nombre_de_points, n + 1);
  EXPECT_NEAR(c.pat[1].X[1], between, 0.05f) << "sorted in";
  EXPECT_EQ(c.nb_background_points, n + 1);
  ASSERT_EQ(c.calc.background_X.size(), static_cast<std::size_t>(n + 1));
  EXPECT_NEAR(c.calc.background_X[1], between, 0.05f);
  EXPECT_NEAR(c.calc.background_Y[1], 150, 2);
  EXPECT_EQ(c.pat[1].file.short_name, "background") << "the list stays the search's";
  // one background window: the list edited replaces the search's
  int background_windows = 0;
  for (int w = 1; w < 2000; ++w)
    if (rwkit::window_exists(w) &&
        rwkit::window_text(w).find("!         background_position   background_value") != std::string::npos)
      ++background_windows;
  EXPECT_EQ(background_windows, 1);
  // every point removed, one click each
  const std::vector<float> xs = c.pat[1].X;
  EXPECT_EQ(rw_control(c, 418), 1);
  ASSERT_TRUE(c.dlg.remove_points_mode);
  for (float x : xs) mouse(rwkit::MouseLeftClick, at(x, 150));
  mouse(rwkit::MouseRightClick, at(30, 150));
  EXPECT_EQ(c.nb_patterns, 1);
  EXPECT_TRUE(c.calc.background_X.empty());
  EXPECT_EQ(c.nb_background_points, 0);
  for (int id : {417, 418, 419}) EXPECT_NE(rwkit::menu_item_state(id) & rwkit::MenuGrey, 0) << id;
}

// Selected points: added points draw as red vertical lines until the mode
// ends; the picture changes where they are.
TEST_F(PointTools, AddedPointsAreDrawn) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 408);
  mouse(rwkit::MouseLeftClick, at(30, 5));
  mouse(rwkit::MouseRightClick, at(30, 5));
  rw_control(c, 417);
  const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
  ASSERT_TRUE(rwkit::save_drawing_picture(c.main_window, before));
  c.x_width = -1;  // a full redraw would set it again
  mouse(rwkit::MouseLeftClick, at(70, 15));
  EXPECT_EQ(c.x_width, -1.0f) << "the point drawn over the plot, the plot not drawn again";
  ASSERT_TRUE(rwkit::save_drawing_picture(c.main_window, after));
  EXPECT_NE(fs::file_size(before), 0u);
  std::ifstream a(before, std::ios::binary), b(after, std::ios::binary);
  const std::string pa((std::istreambuf_iterator<char>(a)), {}), pb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_NE(pa, pb) << "the added point is shown at once";
  mouse(rwkit::MouseRightClick, at(30, 5));
  EXPECT_EQ(c.dlg.select_point_X.size(), 2u);
  EXPECT_EQ(c.nb_selected_points, 2);
  // the selection listed with its heading and numbered lines
  const std::string listed = rwkit::window_text(c.calc.peaks_window);
  EXPECT_NE(listed.find("! peak    peak_position   peak_intensity\n    1  "), std::string::npos) << listed;
  EXPECT_NE(listed.find("\n    2  "), std::string::npos) << listed;
}

// A click on the reflections of a peak-fit file: the widths split into
// Gaussian and Lorentzian parts, asterisks for a mixing above 1.
TEST_F(PointTools, PeakFitReflections) {
  read(100, "fit.xrf",
       " => TITLE: test fit\n => Data file name: x.dat\n => Instrm        :    0\n => Lambda(1&2)   :    1.54056   1.54439\n"
       " => Numb.of.points:      6\n => Numb.of.peaks :      2\n"
       "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n"
       "   28.0000    103.00     99.91      3.09    100.00   28.4400   9100.00    1520.50  0.0810  0.4500\n"
       "   28.2000    203.00    196.91      6.09    100.00   28.6000    300.00      40.20  0.0850  1.2000\n"
       "   28.4000   8045.00   7803.65    241.35    100.00\n"
       "   28.6000   1321.00   1281.37     39.63    100.00\n"
       "   28.8000    103.00     99.91      3.09    100.00\n"
       "   29.0000    103.00     99.91      3.09    100.00\n");
  ASSERT_EQ(c.Profile_parameter.size(), 2u);
  show();
  // the reflection marks lie at Posr; the background of pattern 4 is no reflection list
  EXPECT_TRUE(reflections_under(c, c.frame_left + (28.44 - c.gx.axis_min) * c.gx.scale, 0.5).empty());
  menu_answer();
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(28.44f, 9100.0f)));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(marked_x(c), (std::vector<float>{28.44f}));
  std::string text = rwkit::window_text(c.dlg.fit_reflections_window);
  EXPECT_EQ(rwkit::window_icon(c.dlg.fit_reflections_window), rwkit::load_icon("cardomex_icon"));
  float HG = 0, HL = 0;
  ASSERT_TRUE(TELK_Peak_Fitting::Tch_Split(0.081f, 0.45f, HG, HL));
  const double pi = 3.14159265358979;
  char want[160];
  std::snprintf(want, sizeof want, "      1    28.4400      1520.50  0.0810  0.4500%8.4f%8.4f%8.4f%8.4f%8.4f", HG, HL,
                0.5 * HG * std::sqrt(pi / std::log(2.0)), 0.5 * pi * HL,
                0.5 * pi * 0.081 / (0.45 + 0.55 * std::sqrt(pi * std::log(2.0))));
  EXPECT_NE(text.find(want), std::string::npos) << text << "\n" << want;
  menu_answer();
  mouse(rwkit::MouseLeftClick, at(28.6f, 300.0f));
  text = rwkit::window_text(c.dlg.fit_reflections_window);
  EXPECT_NE(text.find("      2    28.6000        40.20  0.0850  1.2000  ******  ******"), std::string::npos) << text;
  // between the two, farther than the tolerance from both: nothing, no menu
  mouse(rwkit::MouseLeftClick, at(28.52f, 4000.0f));
  EXPECT_TRUE(marked_x(c).empty());
  EXPECT_EQ(rwkit::window_text(c.dlg.fit_reflections_window), text);
}

// A click on (2 0 0) of a Williamson-Hall plot with (1 0 0) and (4 0 0):
// the reflection, its second order, and the orders of (1 0 0).
TEST_F(PointTools, MicroStructureOrders) {
  read(202, "wh.whp",
       "! data file: x\n! WH\n!---\n"
       "  0.10000   1.50000   1 0 0\n  0.14142   1.90000   1 1 0\n  0.20000   2.10000   2 0 0\n"
       "  0.40000   3.00000   4 0 0\n");
  ASSERT_EQ(c.mic_hkl.size(), 4u);
  EXPECT_EQ(c.dlg.h_ref[2], "(  2  0  0)");
  c.selected_pattern = c.nb_patterns;
  show();
  menu_answer();
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(0.2f, 0.0f))) << "the x alone decides";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  const std::string text = rwkit::window_text(c.dlg.reflections_window);
  EXPECT_NE(text.find("      3       0.2000       2.1000     (  2  0  0)\n"
                      "      4       0.4000       3.0000     (  4  0  0)      << n = 2\n"
                      "      1       0.1000       1.5000     (  1  0  0)      << n = 1/2\n"
                      "      4       0.4000       3.0000     (  4  0  0)      << n = 4/2\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(marked_x(c), (std::vector<float>{0.2f, 0.4f, 0.1f, 0.4f}));
  EXPECT_EQ(c.hkl_pair_toggle, 1) << "the hkl button is on";
  // the menu items: the lines without trailing blanks, their leading blanks kept
  const auto& items = rwkit::last_pop_up_menu().items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, "      3       0.2000       2.1000     (  2  0  0)");
  EXPECT_EQ(items[3].text, "      4       0.4000       3.0000     (  4  0  0)      << n = 4/2");
  // no room for the marker pattern: the lines written, nothing marked, no menu
  c.room_for_results = false;
  wkit::Script none;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("", none, why)) << why;
  wkit::set_script(none);
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(0.2f, 0.0f)));
  EXPECT_FALSE(wkit::script_failed()) << "no menu: " << wkit::script_failure();
  EXPECT_EQ(marked_x(c), (std::vector<float>{0.2f, 0.4f, 0.1f, 0.4f})) << "nothing stored: the last marks stay";
  const std::string again = rwkit::window_text(c.dlg.reflections_window);
  EXPECT_NE(again.find("      1       0.1000       1.5000     (  1  0  0)      << n = 1/2", text.size() - 1),
            std::string::npos)
      << again;
}

// The picked points of a micro-structure plot are red, on a red pattern too
// (only a peak-fit file's red reflections get blue marks).
TEST_F(PointTools, MicroStructureMarksRed) {
  read(202, "wh.whp", "! data file: x\n! WH\n!---\n  0.10000   1.50000   1 0 0\n  0.20000   2.10000   2 0 0\n");
  c.selected_pattern = c.nb_patterns;
  show();
  c.style[c.selected_pattern - 1].colour = 255;
  dessin(c);
  const fs::path before = dir / "before.ps", after = dir / "after.ps";
  ASSERT_TRUE(rwkit::save_window_drawing(c.main_window, before.string(), rwkit::DrawingFile::PostScript));
  menu_answer();
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(0.2f, 0.0f)));
  EXPECT_EQ(marked_x(c), (std::vector<float>{0.2f, 0.1f}));
  ASSERT_TRUE(rwkit::save_window_drawing(c.main_window, after.string(), rwkit::DrawingFile::PostScript));
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string blue = "0 0 1 setrgbcolor";
  EXPECT_EQ(slurp(before).find(blue), std::string::npos);
  EXPECT_EQ(slurp(after).find(blue), std::string::npos) << "the marks are red";
  EXPECT_GT(slurp(after).size(), slurp(before).size()) << "the marks are drawn";
}

// The marks of a click are drawn over the curves also in the descending
// plot order: the last colour drawn is the marks' red.
TEST_F(PointTools, MarksOverTheCurvesInEitherOrder) {
  read(202, "wh.whp", "! data file: x\n! WH\n!---\n  0.10000   1.50000   1 0 0\n  0.20000   2.10000   2 0 0\n");
  c.selected_pattern = c.nb_patterns;
  show();
  // black filled circles joined by a line, in the descending order
  c.own_styles = true;
  c.style[0] = Plot_Style{0, 5, 3.0f, 1, 1};
  c.plot_order_positive = false;
  dessin(c);
  menu_answer();
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(0.2f, 0.0f)));
  EXPECT_FALSE(c.plot_order_positive) << "the plot keeps its order";
  EXPECT_EQ(marked_x(c), (std::vector<float>{0.2f, 0.1f}));
  const fs::path after = dir / "after.ps";
  ASSERT_TRUE(rwkit::save_window_drawing(c.main_window, after.string(), rwkit::DrawingFile::PostScript));
  std::ifstream in(after, std::ios::binary);
  const std::string ps((std::istreambuf_iterator<char>(in)), {});
  const auto last = ps.rfind("setrgbcolor");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(ps.substr(ps.rfind('\n', last) + 1, last - ps.rfind('\n', last) - 1), "1 0 0 ") << ps.substr(ps.size() > 2000 ? ps.size() - 2000 : 0);
}

// The points of an intrinsic-profile file with indices are picked as those
// of the other micro-structure files.
TEST_F(PointTools, IntrinsicProfilePointsPicked) {
  std::string ipc = "! intrinsic profile components\n";
  const float d[2] = {0.2f, 0.4f};
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < 19; ++k) ipc += " " + std::to_string(k == 0 ? d[r] : k == 14 ? 1.0f + r : 0.5f);
    ipc += r == 0 ? " 1 0 0\n" : " 2 0 0\n";
  }
  c.dlg.whp_plot = true;
  read(204, "run_PF.IPC", ipc);
  ASSERT_EQ(c.mic_hkl.size(), 2u);
  c.selected_pattern = c.nb_patterns;
  show();
  menu_answer();
  EXPECT_TRUE(mouse(rwkit::MouseLeftClick, at(0.2f, 0.0f)));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_TRUE(c.dlg.reflections_window);
  const std::string text = rwkit::window_text(c.dlg.reflections_window);
  EXPECT_NE(text.find("      1       0.2000       1.0000     (  1  0  0)\n"
                      "      2       0.4000       2.0000     (  2  0  0)      << n = 2\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(marked_x(c), (std::vector<float>{0.2f, 0.4f}));
}

// After a peak search the tools edit its peak list: an added peak joins
// the list (sorted, the mean background of the others) and the fit model;
// a removed one leaves both.
TEST_F(PointTools, PeakListOfASearchEdited) {
  c.nb_patterns = 2;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  Pattern& q = c.pat[1];
  q.X = {20, 80}, q.Y = {12, 16}, q.sigY = {0, 0}, q.nombre_de_points = 2;
  Calc_State& s = c.calc;
  s.search_peaks_on = true, s.search_pattern = 2;
  s.position_pic = {20, 80}, s.intensite_pic = {12, 16}, s.background_pic = {2, 4};
  s.search_fit.Peaks.resize(2);
  c.nb_selected_points = 2;
  show();
  EXPECT_EQ(rw_control(c, 417), 1);
  ASSERT_TRUE(c.dlg.add_points_mode);
  mouse(rwkit::MouseLeftClick, at(50, 14));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(s.position_pic.size(), 3u);
  EXPECT_NEAR(s.position_pic[1], 50.0f, 0.6f);
  EXPECT_NEAR(s.intensite_pic[1], 14.0f, 0.3f);
  EXPECT_EQ(s.background_pic, (std::vector<float>{2, 4, 3})) << "the background levels keep their places";
  EXPECT_EQ(c.nb_selected_points, 3);
  EXPECT_EQ(c.pat[1].nombre_de_points, 3);
  ASSERT_EQ(s.search_fit.Peaks.size(), 3u);
  EXPECT_NEAR(s.search_fit.Peaks[2].Position, 50.0f, 0.6f);
  EXPECT_EQ(s.search_fit.Peaks[2].Flags[1], 1);
  EXPECT_EQ(rw_control(c, 418), 1);
  mouse(rwkit::MouseLeftClick, at(80, 16));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(s.position_pic.size(), 2u);
  EXPECT_FLOAT_EQ(s.position_pic[0], 20.0f);
  EXPECT_EQ(c.nb_selected_points, 2);
  ASSERT_EQ(s.search_fit.Peaks.size(), 2u);
  EXPECT_FLOAT_EQ(s.search_fit.Peaks[0].Position, 20.0f);
}

// On a peak-fit file the tools edit its reflections (pattern 5): an added
// reflection joins them and the fit's peaks, its intensity refined; a
// removed one leaves both, the others keeping their intensities.
TEST_F(PointTools, PeakFitReflectionsEdited) {
  read(100, "fit.xrf",
       " => TITLE: test fit\n => Data file name: x.dat\n => Instrm        :    0\n => Lambda(1&2)   :    1.54056   1.54439\n"
       " => Numb.of.points:      6\n => Numb.of.peaks :      2\n"
       "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n"
       "   28.0000    103.00     99.91      3.09    100.00   28.1000   9100.00    1520.50  0.0810  0.4500\n"
       "   28.2000    203.00    196.91      6.09    100.00   28.9000   9100.00      40.20  0.0850  1.2000\n"
       "   28.4000   8045.00   7803.65    241.35    100.00\n"
       "   28.6000   1321.00   1281.37     39.63    100.00\n"
       "   28.8000    103.00     99.91      3.09    100.00\n"
       "   29.0000    103.00     99.91      3.09    100.00\n");
  show();
  auto& peaks = cwl_module(c).setup.Peaks;
  peaks.resize(2);
  peaks[0].Position = 28.1f, peaks[0].Shift_Fwhm = 0.01f, peaks[1].Position = 28.9f;
  EXPECT_EQ(rw_control(c, 417), 1);
  ASSERT_TRUE(c.dlg.add_points_mode) << "the reflections are the list";
  mouse(rwkit::MouseLeftClick, at(28.5f, 500));
  mouse(rwkit::MouseRightClick, at(28.5f, 500));
  ASSERT_EQ(c.pat[4].nombre_de_points, 3);
  EXPECT_NEAR(c.pat[4].X[1], 28.5f, 0.01f);
  ASSERT_EQ(c.calc.intensite_pic.size(), 3u);
  EXPECT_FLOAT_EQ(c.calc.intensite_pic[0], 1520.5f) << "the fitted intensity";
  EXPECT_NEAR(c.calc.intensite_pic[1], 500.0f, 10.0f);
  EXPECT_EQ(c.calc.background_pic, (std::vector<float>{0, 0, 0}));
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_NEAR(peaks[1].Position, 28.5f, 0.01f);
  EXPECT_NEAR(peaks[1].Intensity, 500.0f, 10.0f);
  EXPECT_EQ(peaks[1].Flags[1], 1);
  EXPECT_FLOAT_EQ(peaks[0].Shift_Fwhm, 0.01f) << "a fitted peak keeps its other values";
  ASSERT_EQ(c.Profile_parameter.size(), 3u);
  EXPECT_FLOAT_EQ(c.Profile_parameter[2][0], 40.2f) << "the profile parameters follow their reflections";

  EXPECT_EQ(rw_control(c, 418), 1);
  mouse(rwkit::MouseLeftClick, at(28.1f, 500));
  mouse(rwkit::MouseRightClick, at(28.5f, 500));
  ASSERT_EQ(c.pat[4].nombre_de_points, 2);
  EXPECT_NEAR(c.pat[4].X[0], 28.5f, 0.01f);
  EXPECT_EQ(c.pat[4].Y, (std::vector<float>{0, 0}));
  ASSERT_EQ(c.calc.intensite_pic.size(), 2u);
  EXPECT_FLOAT_EQ(c.calc.intensite_pic[1], 40.2f);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_FLOAT_EQ(peaks[1].Position, 28.9f);
  EXPECT_FLOAT_EQ(peaks[1].Intensity, 40.2f);
  EXPECT_EQ(peaks[1].Flags[1], 1);
  EXPECT_EQ(c.nb_selected_points, 2);
}

// Selected points are peaks of the fit model: an added point becomes a
// peak (its intensity refined), a removed one leaves the model.
TEST_F(PointTools, SelectedPointsEnterTheFitModel) {
  c.nb_patterns = 1;
  c.room_for_results = true;  // as a reader leaves it
  c.pat[0].X = {0, 50, 100}, c.pat[0].Y = {0, 10, 20}, c.pat[0].nombre_de_points = 3;
  show();
  rw_control(c, 408);
  for (float x : {30.0f, 70.0f}) mouse(rwkit::MouseLeftClick, at(x, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(c.dlg.select_point_X.size(), 2u);
  auto& peaks = cwl_module(c).setup.Peaks;
  EXPECT_EQ(rw_control(c, 417), 1);
  mouse(rwkit::MouseLeftClick, at(50, 8));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(c.dlg.select_point_X.size(), 3u);
  ASSERT_EQ(peaks.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j) {
    EXPECT_FLOAT_EQ(peaks[j].Position, c.dlg.select_point_X[j]) << j;
    EXPECT_FLOAT_EQ(peaks[j].Intensity, c.dlg.select_point_Y[j]) << j;
    EXPECT_EQ(peaks[j].Flags[1], 1) << j;
  }
  EXPECT_NEAR(peaks[1].Position, 50.0f, 0.6f);
  EXPECT_EQ(cwl_module(c).n_fit_peaks, 3);
  EXPECT_EQ(rw_control(c, 418), 1);
  mouse(rwkit::MouseLeftClick, at(30, 5));
  mouse(rwkit::MouseRightClick, at(50, 5));
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_NEAR(peaks[0].Position, 50.0f, 0.6f);
  EXPECT_NEAR(peaks[1].Position, 70.0f, 0.6f);
  EXPECT_EQ(c.dlg.select_point_X.size(), 2u);
}

// A profile file read as on the command line leaves room for the points
// picked on it; without room a click of the background, add, remove and
// integration tools stores nothing.
TEST_F(PointTools, PickedPointsNeedRoomAfterTheReader) {
  std::string t = "Test phase    CELL:    4.0   4.0   4.0   90.0000   90.0000   90.0000   SPGR: P m -3 m\n"
                  "  1     21     1.54056     1.54439     0.00000     0.00000     0.00000    0\n"
                  "     1     0     0\n"
                  " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  char line[160];
  for (int i = 0; i <= 20; ++i) {
    const double x = 18 + 0.5 * i, y = 100 + 1000 * std::exp(-(x - 25) * (x - 25));
    std::snprintf(line, sizeof line, "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f\n", x, y, 0.9 * y, 0.1 * y - 500, 50.0);
    t += line;
  }
  std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n", 25.0, 0, 1,
                1, 1, 0, 1);
  t += line;
  c.room_for_results = false;  // as at start-up
  c.command_line_plot = true;
  read(101, "test.prf", t);
  EXPECT_TRUE(c.room_for_results);
  show();
  const int held = c.nb_patterns;
  rw_control(c, 406);
  mouse(rwkit::MouseLeftClick, at(22, 200));
  mouse(rwkit::MouseLeftClick, at(28, 200));
  EXPECT_EQ(c.nb_background_points, 2);
  mouse(rwkit::MouseRightClick, at(25, 200));
  ASSERT_EQ(c.dlg.background_x.size(), 2u);
  EXPECT_EQ(c.nb_patterns, held + 1);

  c.room_for_results = false;
  rw_control(c, 417);
  ASSERT_TRUE(c.dlg.add_points_mode);
  mouse(rwkit::MouseLeftClick, at(24, 200));
  EXPECT_TRUE(c.dlg.tool_x.empty());
  mouse(rwkit::MouseRightClick, at(25, 200));
  EXPECT_EQ(c.dlg.background_x.size(), 2u);
  rw_control(c, 418);
  mouse(rwkit::MouseLeftClick, at(22, 200));
  EXPECT_TRUE(c.dlg.tool_marked.empty());
  mouse(rwkit::MouseRightClick, at(25, 200));
  EXPECT_EQ(c.dlg.background_x.size(), 2u);
  const int before = c.nb_patterns;
  rw_control(c, 406);
  mouse(rwkit::MouseLeftClick, at(23, 200));
  EXPECT_EQ(c.nb_background_points, 2) << "the points held go on; without room none is added";
  EXPECT_EQ(c.nb_patterns, before) << "no new pattern without room";
  mouse(rwkit::MouseRightClick, at(25, 200));
  const fs::path here = fs::current_path();
  fs::current_path(dir);  // the integration's results file
  rw_control(c, 611);
  fs::current_path(here);
  ASSERT_TRUE(c.calc.integration_mode);
  calc_mouse(c, rwkit::MouseLeftClick, at(22, 200), c.main_window);
  EXPECT_EQ(c.calc.integration_clicks, 0);
  EXPECT_EQ(c.nb_calculated_patterns, 0);
  calc_mouse(c, rwkit::MouseRightClick, at(25, 200), c.main_window);
}

// Plot values and window fractions, both ways.
TEST(PointToolsCoordinates, CoordPixelAndPositionCurseur) {
  Cardomex c;
  c.frame_left = 0.1f, c.frame_bottom = 0.9f, c.frame_top = 0.1f;
  c.gx.axis_min = 10.0f, c.gx.scale = 0.01f;
  c.gy.axis_min = 0.0f, c.gy.scale = 0.001f;
  struct { const char* axis; double value, want; } to_window[] = {
      {"X", 50.0, 0.5}, {"X  ", 0.0, 0.0}, {"X", 200.0, 2.0},  // X is not clamped
      {"Y", 400.0, 0.5}, {"Y", 2000.0, 0.1}, {"Y", -100.0, 0.9}, {"Z", 1.0, -7.0}, {"XY", 1.0, -7.0}};
  for (const auto& k : to_window) {
    double f = -7.0;
    get_coord_pixel(c, k.axis, k.value, f);
    EXPECT_NEAR(f, k.want, 1e-6) << k.axis << " " << k.value;
  }
  struct { const char* axis; double fraction, want; } to_value[] = {
      {"X", 0.5, 50.0}, {"Xaxis", 2.0, 200.0}, {"Y", 0.5, 400.0}, {"Y", 0.0, 900.0}, {"z", 0.5, -7.0}, {"", 0.5, -7.0}};
  for (const auto& k : to_value) {
    double v = -7.0;
    get_position_curseur(c, k.axis, k.fraction, v);
    EXPECT_NEAR(v, k.want, 1e-3) << k.axis << " " << k.fraction;
  }
}
