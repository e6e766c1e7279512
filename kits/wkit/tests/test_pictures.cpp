// Off-screen bitmaps, drawing areas, and pictures saved by kind or extension.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

unsigned pixel(const wkit::Picture& p, int x, int y) { return p.pixels[std::size_t(y) * p.width + x]; }

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
  }
  void SetUp() override {
    wkit::clear_error();
    dir = fs::temp_directory_path() / ("telk_wkit_pictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(Pictures, BitmapsAreDrawnOffScreenAndPutIntoAWindowInOneStep) {
  const int win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 200, 100, "bitmap");
  ASSERT_GT(win, 0);
  const int bmp = wkit::WBitmapCreate(60, 40);
  ASSERT_GT(bmp, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  EXPECT_EQ(wkit::selected_bitmap(), bmp);
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 60, 40));
  wkit::IGrColourN(0x0000ffu);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrRectangle(10, 10, 20, 20));
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const wkit::Picture drawn = wkit::selected_picture();
  ASSERT_EQ(drawn.width, 60);
  EXPECT_EQ(pixel(drawn, 15, 25), 0x0000ffu);
  EXPECT_EQ(pixel(drawn, 30, 25), 0xffffffu);
  // The window is untouched until the bitmap is put into it.
  EXPECT_EQ(wkit::picture_pixel(win, 15, 25), 0xffffff);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Window, win));
  EXPECT_EQ(wkit::selected_bitmap(), 0);
  EXPECT_FALSE(wkit::WBitmapPut(bmp, 1));
  ASSERT_TRUE(wkit::WBitmapPut(bmp));
  EXPECT_EQ(wkit::picture_pixel(win, 15, 25), 0x0000ff);
  // The window's record now holds the bitmap's rectangle, clipped to the bitmap.
  ASSERT_TRUE(wkit::save_picture((dir / "put.svg").string()));
  const std::string svg = slurp(dir / "put.svg");
  EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<clipPath"), std::string::npos);
  // A copy of the window as a new bitmap.
  const int copy = wkit::WBitmapGet();
  ASSERT_GT(copy, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, copy));
  EXPECT_EQ(pixel(wkit::selected_picture(), 15, 25), 0x0000ffu);
  // Errors: sizes, unknown handles, putting the selected bitmap.
  EXPECT_FALSE(wkit::WBitmapPut(copy));
  EXPECT_EQ(wkit::WBitmapCreate(0, 10), 0);
  EXPECT_EQ(wkit::WBitmapCreate(10, 20000), 0);
  EXPECT_TRUE(wkit::error_flag());
  EXPECT_TRUE(wkit::WBitmapDestroy(copy));
  EXPECT_EQ(wkit::selected_bitmap(), 0);
  EXPECT_FALSE(wkit::WBitmapDestroy(copy));
  EXPECT_FALSE(wkit::IGrSelect(wkit::SelectKind::Bitmap, copy));
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
  EXPECT_TRUE(wkit::WindowCloseChild(win));
}

TEST_F(Pictures, UnitsMapOntoTheDrawingAreaAndDrawingIsClippedToIt) {
  const int bmp = wkit::WBitmapCreate(100, 100);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  ASSERT_TRUE(wkit::IGrArea(0.5f, 0.5f, 1.0f, 1.0f));  // the upper right quarter
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrRectangle(-1, -1, 2, 0.5f));  // reaches far outside the area
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 75, 40), 0u);          // inside the area, below its middle
  EXPECT_EQ(pixel(p, 75, 10), 0xffffffu);   // inside, above the rectangle
  EXPECT_EQ(pixel(p, 25, 40), 0xffffffu);   // left of the area
  EXPECT_EQ(pixel(p, 75, 60), 0xffffffu);   // below the area
  // Clearing clears the area only.
  ASSERT_TRUE(wkit::IGrAreaClear());
  EXPECT_EQ(pixel(wkit::selected_picture(), 75, 40), 0xffffffu);
  for (const auto& a : {std::array<float, 4>{0, 0, 0, 1}, {0.5f, 0, 0.2f, 1}, {-0.1f, 0, 1, 1}, {0, 0, 1, 1.5f}})
    EXPECT_FALSE(wkit::IGrArea(a[0], a[1], a[2], a[3])) << a[0] << " " << a[1] << " " << a[2] << " " << a[3];
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
}

TEST_F(Pictures, SaveCallPicksTheWriterByKindOrExtension) {
  const int bmp = wkit::WBitmapCreate(40, 30);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 40, 30));
  wkit::IGrColourN(0x00ff00u);
  wkit::IGrMoveTo(5, 5);
  ASSERT_TRUE(wkit::IGrLineTo(35, 5));
  wkit::WGrTextFont(102, 10);
  ASSERT_TRUE(wkit::WGrTextString(2, 15, "a<b & (c) \\ d"));
  struct Case {
    const char* name;
    wkit::PictureKind kind;
    std::string magic;
  };
  const Case cases[] = {
      {"a.png", wkit::PictureKind::ByExtension, "\x89PNG"},
      {"a.PNG", wkit::PictureKind::ByExtension, "\x89PNG"},
      {"a.jpg", wkit::PictureKind::ByExtension, "\xff\xd8\xff"},
      {"a.Jpeg", wkit::PictureKind::ByExtension, "\xff\xd8\xff"},
      {"a.svg", wkit::PictureKind::ByExtension, "<?xml"},
      {"a.ps", wkit::PictureKind::ByExtension, "%!PS"},
      {"a.eps", wkit::PictureKind::ByExtension, "%!PS-Adobe-3.0 EPSF-3.0\n"},
      {"plot.out", wkit::PictureKind::Svg, "<?xml"},
      {"plot.png", wkit::PictureKind::PostScript, "%!PS"},
  };
  for (const Case& c : cases) {
    const fs::path f = dir / c.name;
    ASSERT_TRUE(wkit::save_picture(f.string(), c.kind)) << c.name << ": " << wkit::error_text();
    EXPECT_EQ(slurp(f).substr(0, c.magic.size()), c.magic) << c.name;
  }
  // The line at pixel row 25 and the escaped text.
  const std::string svg = slurp(dir / "a.svg"), ps = slurp(dir / "a.ps");
  EXPECT_NE(svg.find("d=\"M5.5 25.5L35.5 25.5\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">a&lt;b &amp; (c) \\ d</text>"), std::string::npos) << svg;
  EXPECT_NE(ps.find("(a<b & \\(c\\) \\\\ d)"), std::string::npos) << ps;
  EXPECT_NE(ps.find("setpagedevice"), std::string::npos);
  EXPECT_EQ(slurp(dir / "a.eps").find("setpagedevice"), std::string::npos);
  // No kind in the name, or no such folder: an error and no file.
  for (const fs::path& f : {dir / "a.txt", dir / "plot", dir / "no" / "a.svg"}) {
    wkit::clear_error();
    EXPECT_FALSE(wkit::save_picture(f.string())) << f;
    EXPECT_TRUE(wkit::error_flag());
    EXPECT_FALSE(fs::exists(f));
  }
  // A cleared picture records nothing.
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::save_picture((dir / "clear.svg").string()));
  EXPECT_EQ(slurp(dir / "clear.svg").find("<path"), std::string::npos);
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
}

}  // namespace

namespace {

// Named colours are the numbers of the kit's table, in every writer.
TEST_F(Pictures, NamedColoursReachTheRasterAndBothVectorWriters) {
  struct Case {
    const char* name;
    long rgb;  // 0x00BBGGRR
  };
  const Case cases[] = {{"Red", 0x0000ff},   {"red", 0x0000ff},   {" BLUE ", 0xff0000}, {"Green", 0x008000},
                        {"Lime", 0x00ff00},  {"Yellow", 0x00ffff}, {"Cyan", 0xffff00},  {"Magenta", 0xff00ff},
                        {"Grey", 0x808080},  {"Gray", 0x808080},  {"White", 0xffffff}, {"Black", 0},
                        {"Navy", 0x800000},  {"Maroon", 0x000080}, {"Mauve", -1},       {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(wkit::colour_number(c.name), c.rgb) << c.name;
  const int bmp = wkit::WBitmapCreate(40, 20);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 40, 20));
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrColour("Teal"));
  ASSERT_TRUE(wkit::IGrRectangle(2, 2, 18, 18));
  // An unknown name is an error and keeps the colour.
  EXPECT_FALSE(wkit::IGrColour("Mauve"));
  EXPECT_TRUE(wkit::error_flag());
  EXPECT_NE(wkit::error_text().find("Mauve"), std::string::npos);
  wkit::clear_error();
  ASSERT_TRUE(wkit::IGrRectangle(22, 2, 38, 18));
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const wkit::Picture pic = wkit::selected_picture();
  EXPECT_EQ(pixel(pic, 10, 10), 0x808000u);
  EXPECT_EQ(pixel(pic, 30, 10), 0x808000u);
  ASSERT_TRUE(wkit::save_picture((dir / "teal.svg").string()));
  ASSERT_TRUE(wkit::save_picture((dir / "teal.ps").string()));
  EXPECT_NE(slurp(dir / "teal.svg").find("fill=\"#008080\""), std::string::npos);
  EXPECT_NE(slurp(dir / "teal.ps").find("0 0.502 0.502 setrgbcolor"), std::string::npos) << slurp(dir / "teal.ps");
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
}

// A band drawn in overlay is shown over the picture without changing it, and
// drawing it again removes it: the window is shown as before, pixel for pixel.
TEST_F(Pictures, OverlayShapesAreShownOverThePictureAndRemovedByDrawingThemAgain) {
  const int win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 120, 80, "overlay");
  ASSERT_GT(win, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Window, win));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 120, 80));
  wkit::IGrColourN(0xff0000u);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrRectangle(10, 10, 110, 70));
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  ASSERT_TRUE(wkit::save_picture((dir / "before.svg").string()));
  const wkit::Picture before = wkit::shown_picture(win);
  ASSERT_EQ(before.width, 120);

  wkit::overlay_drawing(true);
  ASSERT_TRUE(wkit::IGrColour("Red"));
  wkit::IGrLineType(wkit::LineType::DotDash);
  ASSERT_TRUE(wkit::IGrRectangle(20, 20, 60, 50));
  ASSERT_TRUE(wkit::IGrMoveTo(0, 0));
  ASSERT_TRUE(wkit::IGrLineTo(119, 79));
  const wkit::Picture banded = wkit::shown_picture(win);
  EXPECT_EQ(pixel(banded, 20, 80 - 20 - 1), 0x0000ffu);  // a corner of the band
  EXPECT_NE(banded.pixels, before.pixels);
  // The picture and its record are untouched.
  EXPECT_EQ(wkit::selected_picture().pixels, before.pixels);
  ASSERT_TRUE(wkit::save_picture((dir / "banded.svg").string()));
  EXPECT_EQ(slurp(dir / "banded.svg"), slurp(dir / "before.svg"));
  // Drawn again, in the other order: both removed.
  ASSERT_TRUE(wkit::IGrMoveTo(0, 0));
  ASSERT_TRUE(wkit::IGrLineTo(119, 79));
  ASSERT_TRUE(wkit::IGrRectangle(60, 50, 20, 20));
  EXPECT_EQ(wkit::shown_picture(win).pixels, before.pixels);
  // Bitmaps have no overlay.
  const int bmp = wkit::WBitmapCreate(10, 10);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  EXPECT_FALSE(wkit::IGrRectangle(0, 0, 1, 1));
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();
  wkit::overlay_drawing(false);
  wkit::IGrLineType(wkit::LineType::Solid);
  EXPECT_TRUE(wkit::IGrRectangle(0, 0, 1, 1));
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
  EXPECT_TRUE(wkit::WindowCloseChild(win));
}

}  // namespace

namespace {

// Plot units map onto the plotting area inside the graphics units; a range
// with equal ends falls back to 0 to 1 with the error set; axes have ticks
// and numbers only for a range that is not empty or inverted.
TEST_F(Pictures, PresentationGraphicsMapPlotUnitsOntoTheirArea) {
  const int bmp = wkit::WBitmapCreate(200, 100);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 2, 1));
  ASSERT_TRUE(wkit::IPgArea(0.25f, 0.2f, 0.75f, 0.8f));
  EXPECT_FALSE(wkit::IPgArea(0.5f, 0, 0.4f, 1));
  wkit::clear_error();
  ASSERT_TRUE(wkit::IPgUnits(10, -50, 20, 250));
  struct Case {
    float x, y, gx, gy;
  };
  for (const Case c : {Case{10, -50, 0.5f, 0.2f}, Case{20, 250, 1.5f, 0.8f}, Case{15, 100, 1, 0.5f}}) {
    float gx = 0, gy = 0, x = 0, y = 0;
    wkit::IPgUnitsToGrUnits(c.x, c.y, gx, gy);
    EXPECT_NEAR(gx, c.gx, 1e-6);
    EXPECT_NEAR(gy, c.gy, 1e-6);
    wkit::IPgUnitsFromGrUnits(gx, gy, x, y);
    EXPECT_NEAR(x, c.x, 1e-4);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
  // A line plot lands on its pixels: plot (15, 100) is graphics (1, 0.5), pixel (100, 50).
  wkit::IGrColourN(0x0000ffu);
  ASSERT_TRUE(wkit::IPgLinePlot({12, 18}, {100, 100}));
  EXPECT_EQ(pixel(wkit::selected_picture(), 100, 50), 0x0000ffu);
  ASSERT_TRUE(wkit::IPgAxes());
  ASSERT_TRUE(wkit::IPgBorder());
  ASSERT_TRUE(wkit::save_picture((dir / "axes.svg").string()));
  const std::string axes = slurp(dir / "axes.svg");
  EXPECT_NE(axes.find(">250</text>"), std::string::npos) << axes;
  EXPECT_NE(axes.find(">20</text>"), std::string::npos);
  EXPECT_FALSE(wkit::IPgUnits(5, 0, 5, 1));
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();
  float gx = 0, gy = 0;
  wkit::IPgUnitsToGrUnits(1, 1, gx, gy);
  EXPECT_NEAR(gx, 1.5f, 1e-6);
  EXPECT_NEAR(gy, 0.8f, 1e-6);
  // Inverted units: no ticks, no numbers.
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::IPgUnits(1e10f, 1e10f, -1e10f, -1e10f));
  ASSERT_TRUE(wkit::IPgAxes());
  ASSERT_TRUE(wkit::save_picture((dir / "none.svg").string()));
  EXPECT_EQ(slurp(dir / "none.svg").find("<text"), std::string::npos);
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
  wkit::IPgArea(0, 0, 1, 1);
  wkit::IPgUnits(0, 0, 1, 1);
}

}  // namespace

namespace {

// A character size in fractions of the drawing area: the cell height and the
// average width follow the picture's size, in the raster and the vector writers.
TEST_F(Pictures, RelativeCharacterSizesFollowThePicture) {
  EXPECT_FALSE(wkit::WGrTextFont(105, 0, 0.01f, 0.04f));
  EXPECT_FALSE(wkit::WGrTextFont(101, 16, 0.01f, 0.04f));
  EXPECT_FALSE(wkit::WGrTextFont(101, 0, 0.01f, 0));
  wkit::clear_error();
  struct Ink {
    int width = 0, height = 0;
  };
  const auto ink = [](const wkit::Picture& p) {
    int l = p.width, r = -1, t = p.height, b = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (pixel(p, x, y) != 0xffffffu) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    return Ink{r - l + 1, b - t + 1};
  };
  Ink ink_of[2];
  for (int k = 0; k < 2; ++k) {
    const int scale = k + 1;  // the second picture is twice as large
    const int bmp = wkit::WBitmapCreate(400 * scale, 200 * scale);
    ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
    wkit::IGrColourN(0);
    ASSERT_TRUE(wkit::WGrTextFont(101, 0, 0.02f, 0.1f));  // cells of 8 x 20 pixels
    ASSERT_TRUE(wkit::WGrTextString(0.1f, 0.5f, "HHHHHHHHHH"));
    ink_of[k] = ink(wkit::selected_picture());
    if (k == 0) {
      ASSERT_TRUE(wkit::save_picture((dir / "text.svg").string()));
      ASSERT_TRUE(wkit::save_picture((dir / "text.ps").string()));
    }
    EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
  }
  // Ten fixed-width cells of 8 pixels, capitals about 60% of the cell high.
  EXPECT_NEAR(ink_of[0].width, 80, 8);
  EXPECT_NEAR(ink_of[0].height, 12, 3);
  EXPECT_NEAR(ink_of[1].width, 2 * ink_of[0].width, 4);
  EXPECT_NEAR(ink_of[1].height, 2 * ink_of[0].height, 3);
  const std::string svg = slurp(dir / "text.svg"), ps = slurp(dir / "text.ps");
  EXPECT_NE(svg.find("font-family=\"Liberation Mono\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(" scale("), std::string::npos) << svg;
  EXPECT_NE(ps.find(" 0 0] "), std::string::npos) << ps;
  wkit::WGrTextFont(102, 12);
}

}  // namespace
