// Filled circles in their own colours: order, roundness, the record.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_graphics.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

TEST(CircleBatches, LaterCirclesCoverEarlierOnesAndStayRound) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::None, wkit::DefaultPosition, wkit::DefaultPosition, 400, 200, 0, "c"));
  const int w = wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 20).plot;
  ASSERT_TRUE(wkit::WindowSelect(w));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 4, 1));  // x units four times y units on a wide pane
  wkit::IGrAreaClear();
  wkit::IGrColourN(0x123456);
  const unsigned red = 255, blue = 16711680;
  const float nan = std::nanf("");
  // Red then blue on the same centre, a red one apart, one dropped.
  ASSERT_TRUE(wkit::filled_circles({1, 1, 3, nan}, {0.5f, 0.5f, 0.5f, 0.5f}, 0.2f, {red, blue, red, blue}));
  EXPECT_EQ(wkit::current_colour(), 0x123456u);
  double cx = 0, cy = 0, ex = 0, ey = 0;
  wkit::units_to_pixels(w, 1, 0.5f, cx, cy);
  wkit::units_to_pixels(w, 1.2f, 0.5f, ex, ey);
  const double pr = ex - cx;  // radius in pixels
  EXPECT_EQ(wkit::picture_pixel(w, int(cx), int(cy)), long(blue));
  wkit::units_to_pixels(w, 3, 0.5f, ex, ey);
  EXPECT_EQ(wkit::picture_pixel(w, int(ex), int(ey)), long(red));
  // Round in pixels: as far up as to the right.
  EXPECT_EQ(wkit::picture_pixel(w, int(cx), int(cy - pr + 2)), long(blue));
  EXPECT_EQ(wkit::picture_pixel(w, int(cx), int(cy - pr - 2)), 0xffffffL);
  // Three polygons in the record.
  const auto svg = (std::filesystem::temp_directory_path() / ("telk_circles_" + std::to_string(::getpid()) + ".svg")).string();
  ASSERT_TRUE(wkit::save_picture(svg));
  std::ifstream in(svg);
  std::stringstream body;
  body << in.rdbuf();
  std::size_t polygons = 0;
  for (std::size_t at = body.str().find("<polygon"); at != std::string::npos; at = body.str().find("<polygon", at + 1)) ++polygons;
  EXPECT_EQ(polygons, 3u);
  std::remove(svg.c_str());
  EXPECT_FALSE(wkit::filled_circles({1}, {1, 2}, 0.1f, {red}));
  EXPECT_FALSE(wkit::filled_circles({1}, {1}, -0.1f, {red}));
  wkit::WindowClose();
}

std::string saved_svg(const std::string& tag) {
  const auto svg = (std::filesystem::temp_directory_path() / ("telk_circles_" + tag + std::to_string(::getpid()) + ".svg")).string();
  if (!wkit::save_picture(svg)) return {};
  std::ifstream in(svg);
  std::stringstream body;
  body << in.rdbuf();
  std::remove(svg.c_str());
  return body.str();
}

// A batch after a clear fills the primitives of the picture cleared again:
// text, markers and lines among them leave nothing behind, and fewer shapes
// than before leave no old ones: the same picture record as a batch into a
// record that never held anything.
TEST(CircleBatches, BatchAfterAClearRecordsAsIntoANewPicture) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::None, wkit::DefaultPosition, wkit::DefaultPosition, 200, 150, 0, "r"));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  const std::vector<float> x{0.2f, 0.4f, 0.6f, 0.8f, 0.5f}, y{0.3f, 0.5f, 0.7f, 0.4f, 0.6f};
  const std::vector<unsigned> rgb{255u, 65280u, 16711680u, 65535u, 16776960u};
  auto later = [&] {
    wkit::IGrColourN(0);
    wkit::IGrRectangle(0.1f, 0.1f, 0.3f, 0.2f);
    EXPECT_TRUE(wkit::filled_circles(x, y, 0.03f, rgb));
  };
  wkit::IGrAreaClear();
  wkit::IGrColourN(255);
  wkit::IGrMoveTo(0, 0);
  wkit::IGrLineTo(1, 1);
  wkit::WGrTextString(0.5f, 0.5f, "old text");
  wkit::IGrMarker(0.3f, 0.3f, wkit::Marker::Plus);
  std::vector<float> many(40, 0.5f);
  EXPECT_TRUE(wkit::filled_circles(many, many, 0.05f, std::vector<unsigned>(many.size(), 255u)));
  wkit::IGrAreaClear();
  later();
  const std::string reused = saved_svg("reused");
  wkit::IGrAreaClear();
  wkit::IGrAreaClear();  // nothing left to fill again
  later();
  const std::string fresh = saved_svg("fresh");
  EXPECT_EQ(reused, fresh);
  std::size_t polygons = 0;
  for (std::size_t at = fresh.find("<polygon"); at != std::string::npos; at = fresh.find("<polygon", at + 1)) ++polygons;
  EXPECT_EQ(polygons, x.size());
  EXPECT_EQ(fresh.find("old text"), std::string::npos);
  wkit::WindowClose();
}

// A batch of small polygons, many overlapping, some on the edges and some off
// the picture, gives the very pixels of filling them one by one in order.
TEST(CircleBatches, BatchFillsThePixelsOfFillingInOrder) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  const int W = 160, H = 120;
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::None, wkit::DefaultPosition, wkit::DefaultPosition, W, H, 0, "a"));
  const int w = wkit::selected_window();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<QPointF> corners;
  std::vector<unsigned> rgb;
  const std::size_t per = 12;
  for (int i = 0; i < 3000; ++i) {
    // Radius 1.5 to 6 pixels, centres anywhere on and just off the picture, in units 0..1.
    const double r = 1.5 + 4.5 * u(gen), cx = -0.05 + 1.1 * u(gen), cy = -0.05 + 1.1 * u(gen);
    for (std::size_t k = 0; k < per; ++k)
      corners.emplace_back(cx + r / W * std::cos(2 * M_PI * double(k) / per), cy + r / H * std::sin(2 * M_PI * double(k) / per));
    rgb.push_back(unsigned(gen()) & 0xffffffu);
  }
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  wkit::IGrAreaClear();
  ASSERT_TRUE(wkit::detail::fill_polygon_batch(corners, per, rgb));
  std::vector<long> batch;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) batch.push_back(wkit::picture_pixel(w, x, y));
  wkit::IGrAreaClear();
  for (std::size_t i = 0; i < rgb.size(); ++i)
    ASSERT_TRUE(wkit::detail::fill_polygons({std::vector<QPointF>(corners.begin() + std::ptrdiff_t(i * per), corners.begin() + std::ptrdiff_t((i + 1) * per))}, rgb[i]));
  int differ = 0, painted = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const long a = batch[std::size_t(y * W + x)];
      differ += a != wkit::picture_pixel(w, x, y);
      painted += a != 0xffffffL;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(painted, W * H / 2);
  EXPECT_FALSE(wkit::detail::fill_polygon_batch(corners, per, {1u}));  // counts differ
  wkit::WindowClose();
}

// Corners exactly on the painter's roundings: halves of 1/64 pixel (rounded
// away from zero), row centres and pixel edges, on both sides of zero, in
// shapes moved by whole and half pixels; the batch fills what the painter does.
TEST(CircleBatches, CornersOnRoundingTiesFillAsThePainter) {
  ASSERT_TRUE(kOffscreen);
  ASSERT_TRUE(wkit::WInitialise());
  const int W = 64, H = 48;
  ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::None, wkit::DefaultPosition, wkit::DefaultPosition, W, H, 0, "t"));
  const int w = wkit::selected_window();
  ASSERT_TRUE(wkit::IGrUnits(0, 0, float(W), float(H)));  // a unit a pixel
  struct Shape {
    std::vector<QPointF> corners;  // about the origin, in pixels
  };
  const double h = 1.0 / 128;  // half a 1/64
  const std::vector<Shape> shapes = {
      {{{0, -1.5}, {1.5, 0}, {0, 1.5}, {-1.5, 0}}},                      // a diamond on row centres and pixel edges
      {{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}},                            // a square on pixel edges
      {{{-1.5 + h, -1 - h}, {2 + h, -0.5 + h}, {0.5 - h, 2 - h}}},       // a triangle on halves of 1/64
      {{{-3 * h, -2.5}, {2.5, 5 * h}, {7 * h, 2.5}, {-2.5, -9 * h}}},    // odd halves about zero
      {{{-0.5, -1}, {0.5, -1}, {1, 0}, {0.5, 1}, {-0.5, 1}, {-1, 0}}},  // a hexagon on pixel edges and centres
  };
  std::vector<QPointF> corners;
  std::vector<unsigned> rgb;
  std::size_t per = 0;
  for (std::size_t s = 0; s < shapes.size(); ++s) {
    SCOPED_TRACE(s);
    per = shapes[s].corners.size();
    corners.clear(), rgb.clear();
    // Centres on whole, half and quarter pixels, and on halves of 1/64.
    for (double cy = 3; cy < H - 3; cy += 3.25 + h)
      for (double cx = 3; cx < W - 3; cx += 2.5 - h) {
        for (const QPointF& c : shapes[s].corners) corners.emplace_back(cx + c.x(), cy + c.y());
        rgb.push_back(unsigned(rgb.size() * 2654435761u) & 0xffffffu);
      }
    wkit::IGrAreaClear();
    ASSERT_TRUE(wkit::detail::fill_polygon_batch(corners, per, rgb));
    std::vector<long> batch;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) batch.push_back(wkit::picture_pixel(w, x, y));
    wkit::IGrAreaClear();
    for (std::size_t i = 0; i < rgb.size(); ++i)
      ASSERT_TRUE(wkit::detail::fill_polygons({std::vector<QPointF>(corners.begin() + std::ptrdiff_t(i * per), corners.begin() + std::ptrdiff_t((i + 1) * per))}, rgb[i]));
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) differ += batch[std::size_t(y * W + x)] != wkit::picture_pixel(w, x, y);
    EXPECT_EQ(differ, 0);
  }
  wkit::WindowClose();
}

}  // namespace
