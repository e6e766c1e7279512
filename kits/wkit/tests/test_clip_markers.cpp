// Clip rectangles in graphics units, and markers in character cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
constexpr unsigned kWhite = 0xffffffu, kRed = 0x0000ffu;

unsigned pixel(const wkit::Picture& p, int x, int y) { return p.pixels[std::size_t(y) * p.width + x]; }

class ClipAndMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    wkit::clear_error();
    bitmap = wkit::WBitmapCreate(200, 100);
    ASSERT_GT(bitmap, 0);
    ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
    ASSERT_TRUE(wkit::IGrUnits(0, 0, 200, 100));
    wkit::IGrColourN(kRed);
  }
  void TearDown() override {
    wkit::IGrClipOff();
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
    wkit::WBitmapDestroy(bitmap);
  }
  int bitmap = 0;
};

TEST_F(ClipAndMarkers, ClipShowsOnlyItsRectangleAndAnEmptyOneShowsNothing) {
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrClipRectangle(40, 20, 120, 60));  // pixels x 40-120, y 40-80 (y down)
  ASSERT_TRUE(wkit::IGrRectangle(0, 0, 200, 100));
  wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 80, 60), kRed);
  for (auto [x, y] : {std::pair{20, 60}, {140, 60}, {80, 20}, {80, 90}}) EXPECT_EQ(pixel(p, x, y), kWhite) << x << "," << y;
  // Clearing is not clipped.
  ASSERT_TRUE(wkit::IGrAreaClear());
  EXPECT_EQ(wkit::selected_picture().pixels, std::vector<unsigned>(200 * 100, kWhite));
  // A clip off the picture hides everything (not the same as no clip).
  ASSERT_TRUE(wkit::IGrClipRectangle(300, 300, 400, 400));
  ASSERT_TRUE(wkit::IGrRectangle(0, 0, 200, 100));
  EXPECT_EQ(wkit::selected_picture().pixels, std::vector<unsigned>(200 * 100, kWhite));
  wkit::IGrClipOff();
  ASSERT_TRUE(wkit::IGrRectangle(0, 0, 200, 100));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 20, 90), kRed);
  EXPECT_FALSE(wkit::IGrClipRectangle(0, 0, std::numeric_limits<float>::infinity(), 1));
}

// A marker spans one character cell: a share of the picture for a relative
// character size, so it grows with the picture; IGrMarkers keeps pixels.
TEST_F(ClipAndMarkers, PlotMarkersAreOneCharacterCell) {
  ASSERT_TRUE(wkit::IPgArea(0, 0, 1, 1));
  ASSERT_TRUE(wkit::IPgUnits(0, 0, 200, 100));
  ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.1f, 0.3f));  // 20 x 30 pixels
  ASSERT_TRUE(wkit::IPgMarkerPlot({100}, {50}));
  const auto extent = [](const wkit::Picture& p, int& across, int& down) {
    int x0 = p.width, x1 = -1, y0 = p.height, y1 = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (pixel(p, x, y) == kRed) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    across = x1 - x0, down = y1 - y0;
  };
  int across = 0, down = 0;
  extent(wkit::selected_picture(), across, down);
  EXPECT_NEAR(across, 20, 1);
  EXPECT_NEAR(down, 30, 1);
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::IGrMarkers({100}, {50}, 6));
  extent(wkit::selected_picture(), across, down);
  EXPECT_NEAR(across, 6, 1);
  EXPECT_NEAR(down, 6, 1);
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::WGrTextFont(101, 12));  // a font in pixels: its own cell
  ASSERT_TRUE(wkit::IPgMarkerPlot({100}, {50}));
  extent(wkit::selected_picture(), across, down);
  EXPECT_GT(down, across);
  EXPECT_NEAR(down, 12, 4);
}

}  // namespace
