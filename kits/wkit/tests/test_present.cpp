// Presentation graphics by kind: set styles, error bars, log axes, titles,
// legends, histograms, pies, polar and 3-D plots, contours, filled contours,
// surfaces and scattered points gridded.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <cstdio>
#include <iterator>
#include <regex>
#include <fstream>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
constexpr unsigned kWhite = 0xffffffu, kRed = 0x0000ffu, kBlue = 0xff0000u, kGreen = 0x00ff00u;

unsigned pixel(const wkit::Picture& p, int x, int y) { return p.pixels[std::size_t(y) * p.width + x]; }

class Present : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    wkit::clear_error();
    bitmap = wkit::WBitmapCreate(200, 200);
    ASSERT_GT(bitmap, 0);
    ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
    ASSERT_TRUE(wkit::IGrUnits(0, 0, 200, 200));  // one unit a pixel, y up
    wkit::pg_reset();
    ASSERT_TRUE(wkit::IPgArea(0.1f, 0.1f, 0.9f, 0.9f));  // pixels 20 to 180
    wkit::IGrColourN(0);
  }
  void TearDown() override {
    wkit::pg_reset();
    wkit::IPgArea(0, 0, 1, 1);
    wkit::IPgUnits(0, 0, 1, 1);
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
    wkit::WBitmapDestroy(bitmap);
  }
  wkit::SetStyle style(unsigned colour) {
    wkit::SetStyle s;
    s.colour = s.marker_colour = colour;
    return s;
  }
  int bitmap = 0;
};

TEST_F(Present, LogAxesMapDecadesEvenlyAndDropNonPositivePoints) {
  ASSERT_TRUE(wkit::IPgUnits(1, 0, 1000, 1));
  ASSERT_TRUE(wkit::pg_log_axes(true, false));
  float gx = 0, gy = 0, x = 0, y = 0;
  wkit::IPgUnitsToGrUnits(10, 0.5f, gx, gy);
  EXPECT_NEAR(gx, 20 + 160.0f / 3, 1e-3);
  EXPECT_NEAR(gy, 100, 1e-3);
  wkit::IPgUnitsFromGrUnits(gx, gy, x, y);
  EXPECT_NEAR(x, 10, 1e-3);
  wkit::IPgUnitsToGrUnits(-1, 0.5f, gx, gy);
  EXPECT_TRUE(std::isnan(gx));
  EXPECT_TRUE(wkit::pg_scale_x("NT"));
  EXPECT_FALSE(wkit::pg_scale_x("NX"));
  // A log axis needs positive units.
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 1, 1));
  EXPECT_FALSE(wkit::pg_log_axes(true, false));
}

TEST_F(Present, SetsAreDrawnInTheirStylesWithErrorBarsAndALegend) {
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Curves, 2, 3));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 10, 10));
  wkit::SetStyle s = style(kRed);
  s.markers = true;
  s.marker = wkit::Marker::FilledSquare;
  s.marker_colour = kBlue;
  ASSERT_TRUE(wkit::pg_set_style(1, s));
  EXPECT_EQ(wkit::pg_set_style(1).marker_colour, kBlue);
  ASSERT_TRUE(wkit::pg_draw_set(1, {0, 5, 10}, {5, 5, 5}));
  wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 60, 100), kRed);    // the line at y = 5
  EXPECT_EQ(pixel(p, 100, 100), kBlue);  // the marker over it
  // Error bars from y - err/2 to y + err/2: 5 +- 1 is 84 to 116 pixels up.
  wkit::IGrColourN(kGreen);
  ASSERT_TRUE(wkit::pg_error_bars({2}, {5}, {2}));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 52, 200 - 114), kGreen);
  EXPECT_EQ(pixel(p, 52, 200 - 86), kGreen);
  EXPECT_NE(pixel(p, 52, 200 - 120), kGreen);
  EXPECT_FALSE(wkit::pg_error_bars({1, 2}, {1}, {1}));
  // The legend: a box in its area with a sample of each set.
  ASSERT_TRUE(wkit::pg_legend_area(0.6f, 0.6f, 0.95f, 0.95f));
  ASSERT_TRUE(wkit::pg_legend({"observed", "calculated"}));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 150, 200 - 190), 0u);  // the box's top edge
  int red = 0;
  for (int y = 10; y < 80; ++y)
    for (int x = 120; x < 190; ++x) red += pixel(p, x, y) == kRed;
  EXPECT_GT(red, 5);
  EXPECT_FALSE(wkit::pg_legend_area(0.5f, 0.5f, 0.4f, 0.9f));
}

TEST_F(Present, HistogramBarsStandOnZero) {
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Histogram, 1, 4));
  ASSERT_TRUE(wkit::IPgUnits(0, -2, 5, 8));  // zero at 52 pixels up
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_histogram(1, {1, 2, 3, 4}, {2, 4, 6, 8}));
  const wkit::Picture p = wkit::selected_picture();
  // Bar 2 (x = 2, 64 pixels across) from 0 to 4 (52 to 116 pixels up).
  EXPECT_EQ(pixel(p, 84, 200 - 80), kRed);
  EXPECT_EQ(pixel(p, 84, 200 - 120), kWhite);
  EXPECT_EQ(pixel(p, 84, 200 - 48), kWhite);
  // Between bars the background shows.
  EXPECT_EQ(pixel(p, 100, 200 - 60), kWhite);
}

TEST_F(Present, PieSlicesStartAtTheirAngleGoingAnticlockwise) {
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Pie, 2, 0));
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_set_style(2, style(kBlue)));
  ASSERT_TRUE(wkit::pg_pie({1, 3}, 90));  // a quarter from 90 to 180 degrees, then the rest
  const wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 60, 60), kRed);    // upper left
  EXPECT_EQ(pixel(p, 140, 60), kBlue);  // upper right
  EXPECT_EQ(pixel(p, 60, 140), kBlue);  // lower left
  EXPECT_FALSE(wkit::pg_pie({1, -1}));
  EXPECT_FALSE(wkit::pg_pie({0, 0}));
}

TEST_F(Present, PolarUnitsAreRoundAndAnticlockwise) {
  ASSERT_TRUE(wkit::IPgUnitsPolar(10));
  float gx = 0, gy = 0;
  ASSERT_TRUE(wkit::pg_polar_to_units(10, 0, gx, gy));
  EXPECT_NEAR(gx, 180, 1e-3);
  EXPECT_NEAR(gy, 100, 1e-3);
  ASSERT_TRUE(wkit::pg_polar_to_units(5, 90, gx, gy));
  EXPECT_NEAR(gx, 100, 1e-3);
  EXPECT_NEAR(gy, 140, 1e-3);
  ASSERT_TRUE(wkit::pg_polar_axes(0, 0));
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_polar_plot(1, {5, 5}, {0, 90}));
  EXPECT_EQ(pixel(wkit::selected_picture(), 120, 200 - 120), kRed);  // halfway along the chord
  EXPECT_FALSE(wkit::IPgUnitsPolar(0));
}

TEST_F(Present, ProjectionTurnsAndTiltsTheUnitBox) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 2, 4));
  ASSERT_TRUE(wkit::IPgUnitsZ(-1, 1));
  struct Case {
    float rot, elev, x, y, z;
  };
  for (const Case c : {Case{30, 20, 2, 0, 1}, Case{-60, 75, 0.5f, 3, -0.2f}, Case{0, 90, 2, 4, 0}}) {
    ASSERT_TRUE(wkit::pg_view_angles(c.rot, c.elev));
    float gx = 0, gy = 0;
    ASSERT_TRUE(wkit::pg_project(c.x, c.y, c.z, gx, gy));
    const double u = c.x / 2 - 0.5, v = c.y / 4 - 0.5, w = (c.z + 1) / 2 - 0.5;
    const double a = c.rot * M_PI / 180, e = c.elev * M_PI / 180;
    const double ur = u * std::cos(a) - v * std::sin(a), vr = u * std::sin(a) + v * std::cos(a);
    EXPECT_NEAR(gx, 100 + ur * 160 / std::sqrt(3.0), 1e-3);
    EXPECT_NEAR(gy, 100 + (vr * std::sin(e) + w * std::cos(e)) * 160 / std::sqrt(3.0), 1e-3);
  }
  ASSERT_TRUE(wkit::pg_line_3d(1, {0, 2}, {0, 4}, {-1, 1}));
  ASSERT_TRUE(wkit::pg_box_3d());
  EXPECT_FALSE(wkit::pg_view_angles(0, 100));
  EXPECT_FALSE(wkit::IPgUnitsZ(1, 1));
}

TEST_F(Present, TitlesTakeTheirJustificationCodes) {
  ASSERT_TRUE(wkit::WGrTextFont(102, 0, 0.03f, 0.06f));
  for (const char* code : {"--", "TV", "TR", "T9", "CV", "CR", "C9", "BV", "BR", "B9"})
    EXPECT_TRUE(wkit::pg_y_title("Intensity", code)) << code;
  EXPECT_FALSE(wkit::pg_y_title("Intensity", "XV"));
  EXPECT_TRUE(wkit::pg_title("Title", wkit::TextAlign::Centre, 0.5f));
  EXPECT_TRUE(wkit::pg_x_title("2Theta", wkit::TextAlign::Right, 0.7f));
  wkit::WGrTextFont(102, 12);
}

// The texts of the selected picture's SVG and their rotations ("" for none).
std::vector<std::pair<std::string, std::string>> svg_texts() {
  // One file a process: ctest runs the tests of this program side by side.
  const std::string file = ::testing::TempDir() + "wkit_scale_texts_" + std::to_string(::getpid()) + ".svg";
  std::vector<std::pair<std::string, std::string>> out;
  if (!wkit::export_picture(file, wkit::ExportKind::Svg)) return out;
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex text("<text([^>]*)>([^<]*)</text>"), rotate("rotate\\((-?[0-9.]+)");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
    const std::string tag = (*it)[1].str();
    std::smatch r;
    out.emplace_back((*it)[2].str(), std::regex_search(tag, r, rotate) ? r[1].str() : std::string());
  }
  std::remove(file.c_str());
  return out;
}

TEST_F(Present, ScaleNumbersTakeTheirFormatAndAngle) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 1, 10));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.02f, 0.04f));
  // The kit's own format: decimals from the tick step, level numbers.
  ASSERT_TRUE(wkit::pg_number_format(wkit::ScaleAxis::X, 0, 0));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, 0));
  ASSERT_TRUE(wkit::pg_scale_x("N"));
  auto texts = svg_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), std::make_pair(std::string("0.0"), std::string()));
  // Two decimals, turned clockwise by 30 degrees, hanging below the axis.
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_number_format(wkit::ScaleAxis::X, 0, 2));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, -30));
  ASSERT_TRUE(wkit::pg_number_format(wkit::ScaleAxis::Y, 0, 1));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::Y, 30));
  ASSERT_TRUE(wkit::pg_scale_x("NT"));
  ASSERT_TRUE(wkit::pg_scale_y("NT"));
  texts = svg_texts();
  std::vector<std::string> xs, ys;
  for (const auto& [t, r] : texts) (r == "30" ? xs : r == "-30" ? ys : xs).push_back(t + "@" + r);
  ASSERT_GE(xs.size(), 6u);
  EXPECT_EQ(xs.front(), "0.00@30");   // SVG turns clockwise
  EXPECT_EQ(xs.back(), "1.00@30");
  ASSERT_GE(ys.size(), 6u);
  EXPECT_EQ(ys.front(), "0.0@-30");
  EXPECT_EQ(ys.back(), "10.0@-30");
  const wkit::Picture p = wkit::selected_picture();
  int above = 0, below = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 22; x < 200; ++x) (y < 178 ? above : below) += pixel(p, x, y) != kWhite;
  EXPECT_GT(below, 50);   // the x numbers under the area
  EXPECT_LT(above, 200);  // only the ticks inside it
  // Codes the kit does not know are refused; a reset gives the kit's own.
  EXPECT_FALSE(wkit::pg_number_format(wkit::ScaleAxis::X, 1, 0));
  EXPECT_FALSE(wkit::pg_number_format(wkit::ScaleAxis::X, 0, 10));
  EXPECT_FALSE(wkit::pg_label_angle(wkit::ScaleAxis(4), 0));
  wkit::pg_reset();
  ASSERT_TRUE(wkit::IPgArea(0.1f, 0.1f, 0.9f, 0.9f));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 1, 10));
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_scale_x("N"));
  texts = svg_texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front(), std::make_pair(std::string("0.0"), std::string()));
  wkit::WGrTextFont(102, 12);
}

TEST_F(Present, ScalesOfThe3dViewFollowTheBox) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 10));
  ASSERT_TRUE(wkit::pg_view_angles(30, 30));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.015f, 0.03f));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, -30));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::Y, 30));
  for (wkit::ScaleAxis a : {wkit::ScaleAxis::X, wkit::ScaleAxis::Y, wkit::ScaleAxis::Z})
    ASSERT_TRUE(wkit::pg_scale_3d(a, "TN"));
  EXPECT_FALSE(wkit::pg_scale_3d(wkit::ScaleAxis::X, "Q"));
  std::vector<std::string> x, y, z;
  for (const auto& [t, r] : svg_texts()) (r == "30" ? x : r == "-30" ? y : z).push_back(t);
  EXPECT_EQ(x, (std::vector<std::string>{"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"}));
  EXPECT_EQ(y, (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2", "1.4", "1.6", "1.8", "2.0"}));
  EXPECT_EQ(z, (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
  // The z numbers stand left of the box's leftmost upright.
  float gx = 0, gy = 0, left = 1e9f;
  for (float bx : {0.0f, 4.0f})
    for (float by : {0.0f, 2.0f}) {
      ASSERT_TRUE(wkit::pg_project(bx, by, 0, gx, gy));
      left = std::min(left, gx);
    }
  const wkit::Picture p = wkit::selected_picture();
  int left_of_box = 0;
  for (int yy = 0; yy < 200; ++yy)
    for (int xx = 0; xx < int(left) - 2; ++xx) left_of_box += pixel(p, xx, yy) != kWhite;
  EXPECT_GT(left_of_box, 20);
  wkit::WGrTextFont(102, 12);
}

TEST_F(Present, UserTicksReplaceTheKitsOnTheirAxis) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 10));
  ASSERT_TRUE(wkit::pg_view_angles(30, 30));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.015f, 0.03f));
  // Eleven values from the top down in tenths of the range, as floats; one
  // outside the axis is not drawn.
  std::vector<float> x, y;
  for (int i = 0; i <= 10; ++i) x.push_back(4.0f - 0.4f * float(i)), y.push_back(2.0f - 0.2f * float(i));
  x.push_back(5.0f);
  ASSERT_TRUE(wkit::pg_user_ticks(wkit::ScaleAxis::X, x));
  ASSERT_TRUE(wkit::pg_user_ticks(wkit::ScaleAxis::Y, y));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, -30));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::Y, 30));
  for (wkit::ScaleAxis a : {wkit::ScaleAxis::X, wkit::ScaleAxis::Y, wkit::ScaleAxis::Z})
    ASSERT_TRUE(wkit::pg_scale_3d(a, "TN"));
  ASSERT_TRUE(wkit::pg_title_3d(wkit::ScaleAxis::Z, "Density", 0.7f));
  std::vector<std::string> xs, ys, zs;
  for (const auto& [t, r] : svg_texts()) (r == "30" ? xs : r == "-30" ? ys : zs).push_back(t);
  EXPECT_EQ(xs, (std::vector<std::string>{"4.0", "3.6", "3.2", "2.8", "2.4", "2.0", "1.6", "1.2", "0.8", "0.4", "0.0"}));
  EXPECT_EQ(ys, (std::vector<std::string>{"2.0", "1.8", "1.6", "1.4", "1.2", "1.0", "0.8", "0.6", "0.4", "0.2", "0.0"}));
  EXPECT_EQ(zs, (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "Density"}));  // z keeps the kit's
  // The 2-D scales take them too; an empty list gives the kit's back, and a
  // reset forgets them.
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, 0));
  ASSERT_TRUE(wkit::pg_user_ticks(wkit::ScaleAxis::X, {0.5f, 3.5f}));
  ASSERT_TRUE(wkit::pg_scale_x("N"));
  std::vector<std::string> texts;
  for (const auto& [t, r] : svg_texts()) texts.push_back(t);
  EXPECT_EQ(texts, (std::vector<std::string>{"0.5", "3.5"}));
  // Values that are not round: one decimal more than their gap's.
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_user_ticks(wkit::ScaleAxis::X, {3.96460f, 0.07522f}));
  ASSERT_TRUE(wkit::pg_scale_x("N"));
  texts.clear();
  for (const auto& [t, r] : svg_texts()) texts.push_back(t);
  EXPECT_EQ(texts, (std::vector<std::string>{"4.0", "0.1"}));
  ASSERT_TRUE(wkit::pg_user_ticks(wkit::ScaleAxis::X, {}));
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_scale_x("N"));
  EXPECT_EQ(svg_texts().size(), 9u);  // 0 to 4 by 0.5
  EXPECT_FALSE(wkit::pg_user_ticks(wkit::ScaleAxis::Y, {1.0f, std::nanf("")}));
  EXPECT_FALSE(wkit::pg_user_ticks(wkit::ScaleAxis(4), {1.0f}));
  EXPECT_FALSE(wkit::pg_title_3d(wkit::ScaleAxis(0), "x"));
  wkit::pg_reset();
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_scale_y("N"));
  EXPECT_EQ(svg_texts().front().first, "0.0");
  wkit::WGrTextFont(102, 12);
}

// A 3-D axis title's justification code: the place along its edge and the
// turn of the text; "--" draws none, an unknown code is refused.
TEST_F(Present, TitleCodesOfThe3DView) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 10));
  ASSERT_TRUE(wkit::pg_view_angles(30, 30));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.015f, 0.03f));
  struct Case { std::string code, rotate; };
  for (const Case& c : {Case{" ", ""}, Case{"C", ""}, Case{"T", ""}, Case{"CV", "-90"}, Case{"C9", "90"},
                        Case{"BR", ""}, Case{"TV", "-90"}}) {
    wkit::IGrAreaClear();
    ASSERT_TRUE(wkit::pg_title_3d(wkit::ScaleAxis::Y, "Temperature", c.code)) << c.code;
    const auto texts = svg_texts();
    ASSERT_EQ(texts.size(), 1u) << c.code;
    EXPECT_EQ(texts.front(), std::make_pair(std::string("Temperature"), c.rotate)) << c.code;
  }
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_title_3d(wkit::ScaleAxis::Y, "Temperature", "--"));
  EXPECT_TRUE(svg_texts().empty());
  EXPECT_FALSE(wkit::pg_title_3d(wkit::ScaleAxis::Y, "Temperature", "XV"));
  EXPECT_FALSE(wkit::pg_title_3d(wkit::ScaleAxis::Y, "Temperature", "CQ"));
  // The place along the edge: T its far end, B its start, C (and a blank)
  // half-way, whatever the turn that follows (BR is placed as B).
  const auto anchor = [](const std::string& code) {
    wkit::IGrAreaClear();
    wkit::pg_title_3d(wkit::ScaleAxis::Z, "Intensity", code);
    const std::string file = ::testing::TempDir() + "wkit_title3d_" + std::to_string(::getpid()) + ".svg";
    wkit::export_picture(file, wkit::ExportKind::Svg);
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    std::regex_search(svg, m, std::regex("<text[^>]*translate\\((-?[0-9.]+) (-?[0-9.]+)"));
    return m.empty() ? -1.0 : std::stod(m[2].str());
  };
  const double top = anchor("T"), bottom = anchor("B"), centre = anchor("C");
  EXPECT_LT(top, bottom);  // the top of the upright is higher on the screen
  EXPECT_NEAR(centre, 0.5 * (top + bottom), 1.0);
  EXPECT_LT(top + 5, centre);
  EXPECT_NEAR(anchor(" "), centre, 0.01);
  EXPECT_NEAR(anchor("BR"), bottom, 0.01);
  EXPECT_NEAR(anchor("TR"), top, 0.01);
  wkit::WGrTextFont(102, 12);
}

// z = x on a 5 x 3 grid over plot units 0-4 by 0-2: level lines are upright.
std::vector<float> ramp() {
  std::vector<float> z;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 5; ++i) z.push_back(float(i));
  return z;
}

TEST_F(Present, ContourLinesOfARampAreUprightAtTheirLevels) {
  wkit::ContourSegments seg;
  ASSERT_TRUE(wkit::contour_segments(ramp(), 5, 3, 0, 0, 4, 2, {2.5f, 0.5f}, seg));
  ASSERT_FALSE(seg.level.empty());
  for (std::size_t s = 0; s < seg.level.size(); ++s) {
    const float want = seg.level[s] == 0 ? 2.5f : 0.5f;  // the caller's order of levels
    EXPECT_NEAR(seg.x[2 * s], want, 1e-5);
    EXPECT_NEAR(seg.x[2 * s + 1], want, 1e-5);
  }
  // Drawn: the level line 2.5 in the style of set 1.
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Contour, 2, 15));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_set_style(2, style(kBlue)));
  ASSERT_TRUE(wkit::pg_contour_lines(ramp(), 5, 3, {2.5f}));
  const wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 120, 100), kRed);  // x = 2.5 is 20 + 100 pixels
  EXPECT_FALSE(wkit::contour_segments({1, 2, 3}, 2, 2, 0, 0, 1, 1, {1}, seg));
  EXPECT_FALSE(wkit::contour_segments(ramp(), 5, 3, 0, 0, 4, 2, {}, seg));
}

TEST_F(Present, FilledBandsCoverTheAreaBetweenTheirLevels) {
  std::vector<wkit::BandPolygon> bands;
  ASSERT_TRUE(wkit::contour_bands(ramp(), 5, 3, 0, 0, 4, 2, {1.5f, 3}, bands));
  double area[3] = {0, 0, 0};
  for (const wkit::BandPolygon& b : bands) {
    double a = 0;
    for (std::size_t k = 0; k < b.x.size(); ++k) {
      const std::size_t n = (k + 1) % b.x.size();
      a += double(b.x[k]) * b.y[n] - double(b.x[n]) * b.y[k];
    }
    area[b.band] += std::abs(a) / 2;
  }
  EXPECT_NEAR(area[0], 1.5 * 2, 1e-5);
  EXPECT_NEAR(area[1], 1.5 * 2, 1e-5);
  EXPECT_NEAR(area[2], 1.0 * 2, 1e-5);
  // Drawn in the sets' colours, then the key.
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Contour, 3, 15));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_set_style(2, style(kGreen)));
  ASSERT_TRUE(wkit::pg_set_style(3, style(kBlue)));
  EXPECT_FALSE(wkit::pg_colour_key({"a"}));  // nothing filled yet
  ASSERT_TRUE(wkit::IPgConFill2(ramp(), 5, 3, {1.5f, 3}));
  wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 40, 100), kRed);     // x = 0.5
  EXPECT_EQ(pixel(p, 100, 100), kGreen);  // x = 2
  EXPECT_EQ(pixel(p, 170, 100), kBlue);   // x = 3.75
  EXPECT_EQ(pixel(p, 100, 30), kGreen);   // to the area's edge
  ASSERT_TRUE(wkit::IPgArea(0.1f, 0.1f, 0.7f, 0.9f));
  ASSERT_TRUE(wkit::pg_colour_key({"1 Min", "2", "3 Max"}, 'U'));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 147, 200 - 30), kRed);  // the key right of the area, lowest band at the bottom
  EXPECT_EQ(pixel(p, 147, 200 - 170), kBlue);
  EXPECT_FALSE(wkit::pg_colour_key({}, 'X'));
}

// z = x over 0-20 on a 21 x 3 grid, plot units the same.
std::vector<float> long_ramp() {
  std::vector<float> z;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i <= 20; ++i) z.push_back(float(i));
  return z;
}

TEST_F(Present, ContourMapsByStyleAndVariantCodes) {
  struct Code {
    int style, variant;
    std::size_t levels;  // over 0 to 20
  };
  for (const Code c : {Code{16, 0, 20}, Code{2064, 0, 10}, Code{16, 8, 9}, Code{2064, 8, 49}, Code{16, 33, 20},
                       Code{8, 0, 0}}) {
    wkit::ContourStyle st{};
    wkit::ContourVariant va{};
    ASSERT_TRUE(wkit::contour_style_of(c.style, st)) << c.style;
    ASSERT_TRUE(wkit::contour_variant_of(c.variant, va)) << c.variant;
    const std::vector<float> levels = wkit::pg_style_levels(st, va, 0, 20);
    ASSERT_EQ(levels.size(), c.levels) << c.style << " " << c.variant;
    // Evenly inside the range: the ends are never a level.
    for (std::size_t k = 0; k < levels.size(); ++k) EXPECT_NEAR(levels[k], 20.0 * (k + 1) / (c.levels + 1), 1e-4);
  }
  wkit::ContourStyle st{};
  wkit::ContourVariant va{};
  EXPECT_FALSE(wkit::contour_style_of(2048, st));
  EXPECT_FALSE(wkit::contour_variant_of(16, va));

  // The kit's levels in colours blended from set 1 to set 2, even with the
  // ten sets a map is started with; set 3 is not used.
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Contour, 10, 63));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 20, 2));
  ASSERT_TRUE(wkit::pg_set_style(1, style(kRed)));
  ASSERT_TRUE(wkit::pg_set_style(2, style(kBlue)));
  ASSERT_TRUE(wkit::pg_set_style(3, style(kGreen)));
  ASSERT_TRUE(wkit::pg_contour_map(wkit::ContourStyle::Gross, wkit::ContourVariant::Filled, long_ramp(), 21, 3));
  wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 21, 100), kRed);     // the lowest band, x = 0.1
  EXPECT_EQ(pixel(p, 179, 100), kBlue);   // the highest, x = 19.9
  const unsigned mid = pixel(p, 100, 100);  // x = 10: half way
  EXPECT_NEAR(double(mid & 0xff), 127.5, 4);
  EXPECT_NEAR(double(mid >> 16), 127.5, 4);
  for (unsigned v : p.pixels) EXPECT_NE(v, kGreen);
  // Its key follows the bands.
  ASSERT_TRUE(wkit::IPgArea(0.1f, 0.1f, 0.7f, 0.9f));
  ASSERT_TRUE(wkit::pg_colour_key({}, 'U'));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 147, 200 - 21), kRed);
  EXPECT_EQ(pixel(p, 147, 200 - 179), kBlue);
  ASSERT_TRUE(wkit::IPgArea(0.1f, 0.1f, 0.9f, 0.9f));

  // Custom: the caller's levels, band k in set k + 1.
  wkit::IGrAreaClear();
  EXPECT_FALSE(wkit::pg_contour_map(wkit::ContourStyle::Custom, wkit::ContourVariant::Filled, long_ramp(), 21, 3));
  ASSERT_TRUE(
      wkit::pg_contour_map(wkit::ContourStyle::Custom, wkit::ContourVariant::Filled, long_ramp(), 21, 3, {5, 15}));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 40, 100), kRed);     // x = 2.5
  EXPECT_EQ(pixel(p, 100, 100), kBlue);   // x = 10
  EXPECT_EQ(pixel(p, 160, 100), kGreen);  // x = 17.5

  // Fine lines: twenty upright lines; a flat map has none and is no error.
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_contour_map(wkit::ContourStyle::Fine, wkit::ContourVariant::Lines, long_ramp(), 21, 3));
  p = wkit::selected_picture();
  int crossings = 0;
  for (int x = 20; x < 180; ++x) crossings += pixel(p, x, 100) != kWhite && pixel(p, x + 1, 100) == kWhite;
  EXPECT_EQ(crossings, 20);
  wkit::IGrAreaClear();
  const std::vector<float> flat(63, 1.0f);
  ASSERT_TRUE(wkit::pg_contour_map(wkit::ContourStyle::Fine, wkit::ContourVariant::Lines, flat, 21, 3));
  p = wkit::selected_picture();
  for (unsigned v : p.pixels) EXPECT_EQ(v, kWhite);
  // The 3-D view of the same levels.
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 20));
  ASSERT_TRUE(wkit::pg_contour_map(wkit::ContourStyle::Fine, wkit::ContourVariant::View3d, long_ramp(), 21, 3));
  p = wkit::selected_picture();
  int drawn = 0;
  for (unsigned v : p.pixels) drawn += v != kWhite;
  EXPECT_GT(drawn, 200);
}

// A bump of two Gaussians in every style and variant, side by side, kept
// for a look when TELK_KEEP_PICTURES names a folder.
TEST(PresentPictures, ContourMapsOfEveryStyle) {
  ASSERT_TRUE(wkit::WInitialise());
  const int bitmap = wkit::WBitmapCreate(900, 600);
  ASSERT_GT(bitmap, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  wkit::IGrAreaClear();
  const int n = 41;
  std::vector<float> z;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = i / 40.0, y = j / 40.0;
      z.push_back(float(10 * std::exp(-((x - 0.35) * (x - 0.35) + (y - 0.4) * (y - 0.4)) / 0.03) +
                        6 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.65) * (y - 0.65)) / 0.02)));
    }
  struct Panel {
    wkit::ContourStyle style;
    wkit::ContourVariant variant;
    float x, y;
  };
  const Panel panels[] = {{wkit::ContourStyle::Fine, wkit::ContourVariant::Lines, 0.0f, 0.5f},
                          {wkit::ContourStyle::Gross, wkit::ContourVariant::Lines, 0.33f, 0.5f},
                          {wkit::ContourStyle::Fine, wkit::ContourVariant::View3d, 0.66f, 0.5f},
                          {wkit::ContourStyle::Fine, wkit::ContourVariant::Filled, 0.0f, 0.0f},
                          {wkit::ContourStyle::Gross, wkit::ContourVariant::Filled, 0.33f, 0.0f},
                          {wkit::ContourStyle::Custom, wkit::ContourVariant::Filled, 0.66f, 0.0f}};
  for (const Panel& p : panels) {
    wkit::pg_reset();
    ASSERT_TRUE(wkit::IPgArea(p.x + 0.04f, p.y + 0.06f, p.x + 0.26f, p.y + 0.44f));
    ASSERT_TRUE(wkit::IPgUnits(0, 0, 1, 1));
    ASSERT_TRUE(wkit::IPgUnitsZ(0, 10));
    ASSERT_TRUE(wkit::pg_view_angles(30, 30));
    ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Contour, p.style == wkit::ContourStyle::Custom ? 4 : 10, n * n));
    const unsigned colours[] = {0xff0000u, 0x00c0ffu, 0x00ff00u, 0x0000ffu};
    for (int k = 1; k <= 4; ++k) {
      wkit::SetStyle s;
      s.colour = s.marker_colour = colours[k - 1];
      ASSERT_TRUE(wkit::pg_set_style(k, s));
    }
    ASSERT_TRUE(wkit::pg_contour_map(p.style, p.variant, z, n, n, {2.5f, 5, 7.5f, 10}));
    wkit::IGrColourN(0);
    if (p.variant != wkit::ContourVariant::View3d) {
      ASSERT_TRUE(wkit::IPgBorder());
    }
    if (p.variant == wkit::ContourVariant::Filled) {
      ASSERT_TRUE(wkit::pg_colour_key({}, 'U'));
    }
  }
  if (const char* keep = std::getenv("TELK_KEEP_PICTURES")) {
    EXPECT_TRUE(wkit::save_picture(std::string(keep) + "/contour_styles.png"));
  }
  wkit::IGrSelect(wkit::SelectKind::Window, 0);
  wkit::WBitmapDestroy(bitmap);
  wkit::pg_reset();
}

// A surface with its three scales turned -30 and 30 degrees, and a 2-D
// frame with two-decimal numbers turned on both axes, kept for a look.
TEST(PresentPictures, TurnedScales) {
  ASSERT_TRUE(wkit::WInitialise());
  const int bitmap = wkit::WBitmapCreate(900, 450);
  ASSERT_GT(bitmap, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  wkit::IGrAreaClear();
  std::vector<float> z;
  for (int j = 0; j < 15; ++j)
    for (int i = 0; i < 20; ++i) z.push_back(float(5 + 4 * std::sin(i / 3.0) * std::cos(j / 4.0)));
  wkit::pg_reset();
  ASSERT_TRUE(wkit::IPgArea(0.05f, 0.1f, 0.45f, 0.9f));
  ASSERT_TRUE(wkit::IPgUnits(10, 100, 30, 250));
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 10));
  ASSERT_TRUE(wkit::pg_view_angles(30, 25));
  ASSERT_TRUE(wkit::pg_surface(z, 20, 15, 0, 0xff0000u, 0x0000ffu, wkit::SurfaceStyle::GraduatedShaded));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.01f, 0.03f));
  wkit::IGrColourN(0);
  ASSERT_TRUE(wkit::pg_box_3d());
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, -30));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::Y, 30));
  for (wkit::ScaleAxis a : {wkit::ScaleAxis::X, wkit::ScaleAxis::Y, wkit::ScaleAxis::Z})
    ASSERT_TRUE(wkit::pg_scale_3d(a, "TN"));
  wkit::pg_reset();
  ASSERT_TRUE(wkit::IPgArea(0.6f, 0.25f, 0.95f, 0.9f));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 1, 2000));
  ASSERT_TRUE(wkit::IPgBorder());
  ASSERT_TRUE(wkit::pg_number_format(wkit::ScaleAxis::X, 0, 2));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::X, 45));
  ASSERT_TRUE(wkit::pg_number_format(wkit::ScaleAxis::Y, 0, 1));
  ASSERT_TRUE(wkit::pg_label_angle(wkit::ScaleAxis::Y, -20));
  ASSERT_TRUE(wkit::pg_scale_x("NT"));
  ASSERT_TRUE(wkit::pg_scale_y("NT"));
  if (const char* keep = std::getenv("TELK_KEEP_PICTURES")) {
    EXPECT_TRUE(wkit::save_picture(std::string(keep) + "/turned_scales.png"));
  }
  wkit::IGrSelect(wkit::SelectKind::Window, 0);
  wkit::WBitmapDestroy(bitmap);
  wkit::pg_reset();
}

TEST_F(Present, SurfacesAndTheContourViewAreDrawn) {
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 4, 2));
  ASSERT_TRUE(wkit::IPgUnitsZ(0, 4));
  ASSERT_TRUE(wkit::pg_view_angles(30, 30));
  ASSERT_TRUE(wkit::pg_surface(ramp(), 5, 3, 0, kBlue, kRed));
  const wkit::Picture p = wkit::selected_picture();
  int coloured = 0;
  for (unsigned v : p.pixels) coloured += v != kWhite && v != 0;
  EXPECT_GT(coloured, 1000);
  ASSERT_TRUE(wkit::pg_contour_3d(ramp(), 5, 3, {1, 2, 3}));
  EXPECT_FALSE(wkit::pg_surface({1, 2}, 2, 2, 0, 0, 0));
  // The style codes: the lattice alone leaves the faces white; the three
  // colours given to the uniform style, and the graded colours, fill them.
  struct Case {
    int code;
    bool white_faces, greys, lattice;
  };
  for (const Case c : {Case{5, true, false, true}, Case{513, false, true, true}, Case{2065, false, false, true},
                       Case{33, false, false, true}, Case{17, false, false, false}}) {
    wkit::SurfaceStyle st{};
    ASSERT_TRUE(wkit::surface_style_of(c.code, st)) << c.code;
    wkit::IGrAreaClear();
    ASSERT_TRUE(wkit::pg_three_colours(4, 0x808080u, 0xa0a0a0u, 0xc0c0c0u));
    ASSERT_TRUE(wkit::pg_surface(ramp(), 5, 3, kGreen, kBlue, kRed, st));
    const wkit::Picture q = wkit::selected_picture();
    int grey = 0, graded = 0, lattice = 0;
    for (unsigned v : q.pixels) {
      grey += v == 0x808080u || v == 0xa0a0a0u || v == 0xc0c0c0u;
      lattice += v == kGreen;
      graded += v != kWhite && v != kGreen && v != 0x808080u && v != 0xa0a0a0u && v != 0xc0c0c0u;
    }
    EXPECT_EQ(graded == 0 && grey == 0, c.white_faces) << c.code;
    EXPECT_EQ(grey > 500, c.greys) << c.code;
    EXPECT_EQ(lattice > 50, c.lattice) << c.code;
  }
  wkit::SurfaceStyle st{};
  EXPECT_FALSE(wkit::surface_style_of(6, st));
  // A new plot forgets the three colours: the uniform faces are the low
  // colour in three shades.
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Contour, 2, 15));
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::pg_surface(ramp(), 5, 3, kGreen, 0xff0000u, kRed, wkit::SurfaceStyle::Uniform));
  std::map<unsigned, int> faces;
  for (unsigned v : wkit::selected_picture().pixels) ++faces[v];
  EXPECT_EQ(faces.count(0x808080u) + faces.count(0xa0a0a0u) + faces.count(0xc0c0c0u), 0u);
  EXPECT_GT(faces[0x800000u] + faces[0xa00000u] + faces[0xc00000u], 500);
  EXPECT_FALSE(wkit::pg_three_colours(3, 0, 0, 0));
  EXPECT_FALSE(wkit::pg_three_colours(4, 0x1000000u, 0, 0));
}

TEST_F(Present, ScatteredPointsAreGridded) {
  std::vector<float> grid;
  float dx = 0, dy = 0;
  // Four corners and a centre: nodes on points take their values.
  ASSERT_TRUE(wkit::grid_scattered({0, 2, 0, 2, 1}, {0, 0, 4, 4, 2}, {1, 2, 3, 4, 10}, 3, 3, grid, dx, dy));
  ASSERT_EQ(grid.size(), 9u);
  EXPECT_FLOAT_EQ(dx, 1);
  EXPECT_FLOAT_EQ(dy, 2);
  EXPECT_FLOAT_EQ(grid[0], 1);
  EXPECT_FLOAT_EQ(grid[2], 2);
  EXPECT_FLOAT_EQ(grid[4], 10);
  EXPECT_FLOAT_EQ(grid[8], 4);
  EXPECT_GT(grid[1], 1);  // between, weighted towards its neighbours
  EXPECT_LT(grid[1], 10);
  ASSERT_TRUE(wkit::grid_scattered({0, 1}, {0, 1}, {5, 5}, 50, 50, grid, dx, dy));
  for (float v : grid) EXPECT_FLOAT_EQ(v, 5);
  EXPECT_FALSE(wkit::grid_scattered({}, {}, {}, 50, 50, grid, dx, dy));
}

TEST_F(Present, PlotKindCodes) {
  wkit::PlotKind k{};
  for (int code : {1, 3, 4, 6, 7, 8}) EXPECT_TRUE(wkit::plot_kind_of(code, k)) << code;
  EXPECT_FALSE(wkit::plot_kind_of(2, k));
  ASSERT_TRUE(wkit::pg_new_plot(wkit::PlotKind::Polar, 3, 10));
  EXPECT_EQ(wkit::pg_plot_kind(), wkit::PlotKind::Polar);
  EXPECT_FALSE(wkit::pg_new_plot(wkit::PlotKind::Polar, 0, 10));
}

}  // namespace
