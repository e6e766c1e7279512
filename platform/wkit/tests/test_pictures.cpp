// Off-screen bitmaps, drawing areas, and pictures saved by kind or extension.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "platform/os.h"
#include "platform/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Set while the program's static objects are built, before any test runs, because Qt reads its
// platform name when the application object is created. The result is kept so that the suite's
// set-up can check it.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// Binary mode keeps the leading bytes of picture files unaltered for comparison. A file that
// cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Pixels lie row by row from the top: in a picture 60 wide, (15, 25) is element 25 * 60 + 15 =
// 1515. The position is not checked, so it must lie inside the picture.
unsigned pixel(const wkit::Picture& p, int x, int y) { return p.pixels[std::size_t(y) * p.width + x]; }

class Pictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
  }
  void SetUp() override {
    wkit::clear_error();
    // The process number keeps test programs running side by side out of each other's folder.
    dir = fs::temp_directory_path() / ("telk_wkit_pictures_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Selection outlives a test, so it is put back here even when an assertion ended the test with
    // a bitmap selected.
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
    fs::remove_all(dir);
  }
  fs::path dir;
};

// Follows one rectangle from a bitmap to a window, into a saved file and into a second bitmap,
// then checks the refusals.
TEST_F(Pictures, BitmapsAreDrawnOffScreenAndPutIntoAWindowInOneStep) {
  const int win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 200, 100, "bitmap");
  ASSERT_GT(win, 0);
  const int bmp = wkit::WBitmapCreate(60, 40);
  ASSERT_GT(bmp, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bmp));
  EXPECT_EQ(wkit::selected_bitmap(), bmp);
  // One unit per pixel, with y counted upwards: the rectangle from y 10 to 20 covers rows 20 to 30
  // of the 40, so (15, 25) is inside it and (30, 25) is to its right.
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
  // The same position as in the bitmap, although the window is 100 high and the bitmap 40: the
  // bitmap is placed from the top left corner.
  EXPECT_EQ(wkit::picture_pixel(win, 15, 25), 0x0000ff);
  // The window's record now holds the bitmap's rectangle, clipped to the bitmap.
  ASSERT_TRUE(wkit::save_picture((dir / "put.svg").string()));
  const std::string svg = slurp(dir / "put.svg");
  // Colour numbers hold red in the low byte, so 0x0000ff is written as #ff0000 in the file.
  EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<clipPath"), std::string::npos);
  // A copy of the window as a new bitmap.
  const int copy = wkit::WBitmapGet();
  ASSERT_GT(copy, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, copy));
  EXPECT_EQ(pixel(wkit::selected_picture(), 15, 25), 0x0000ffu);
  // Errors: sizes, unknown handles, putting the selected bitmap.
  EXPECT_FALSE(wkit::WBitmapPut(copy));
  // A refused creation gives 0, which is why the successful ones above are tested with a handle
  // greater than 0.
  EXPECT_EQ(wkit::WBitmapCreate(0, 10), 0);
  EXPECT_EQ(wkit::WBitmapCreate(10, 20000), 0);
  EXPECT_TRUE(wkit::error_flag());
  // The copy is still selected here, so destroying it must also end the selection. After that its
  // handle is unknown both to a second destroy and to a select.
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
  // Area fractions count from the lower left, so on this bitmap the area is columns 50 to 100 and
  // rows 0 to 50.
  ASSERT_TRUE(wkit::IGrArea(0.5f, 0.5f, 1.0f, 1.0f));  // the upper right quarter
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1, 1));
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  // Clipped to the area, the rectangle keeps the lower half of it, rows 25 to 50: row 40 is filled
  // and row 10 is not.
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
  // Four areas to be refused: no width, right edge before left edge, a start below 0 and an end
  // above 1.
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
  // The names in mixed case check that the extension is matched without regard to case. The last
  // two rows give a kind outright, which must win over the name: plot.png comes out as PostScript.
  const Case cases[] = {
      {"a.png", wkit::PictureKind::ByExtension, "\x89PNG"},
      {"a.PNG", wkit::PictureKind::ByExtension, "\x89PNG"},
      {"a.jpg", wkit::PictureKind::ByExtension, "\xff\xd8\xff"},
      {"a.Jpeg", wkit::PictureKind::ByExtension, "\xff\xd8\xff"},
      {"a.svg", wkit::PictureKind::ByExtension, "<?xml"},
      {"a.ps", wkit::PictureKind::ByExtension, "%!PS"},
      {"a.eps", wkit::PictureKind::ByExtension, "%!PS"},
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
  // Height 30 less y 5 gives row 25, and half a pixel is added to reach the pixel's centre: 25.5,
  // with x running from 5.5 to 35.5.
  EXPECT_NE(svg.find("d=\"M5.5 25.5L35.5 25.5\""), std::string::npos) << svg;
  EXPECT_NE(svg.find(">a&lt;b &amp; (c) \\ d</text>"), std::string::npos) << svg;
  // PostScript needs its parentheses and backslash escaped but leaves < and & alone, the reverse
  // of the SVG text above.
  EXPECT_NE(ps.find("(a<b & \\(c\\) \\\\ d)"), std::string::npos) << ps;
  // No kind in the name, or no such folder: an error and no file.
  for (const fs::path& f : {dir / "a.txt", dir / "plot", dir / "no" / "a.svg"}) {
    // Cleared for each name, so the flag tested below was raised by this save and not by the one
    // before.
    wkit::clear_error();
    EXPECT_FALSE(wkit::save_picture(f.string())) << f;
    EXPECT_TRUE(wkit::error_flag());
    EXPECT_FALSE(fs::exists(f));
  }
  // A cleared picture records nothing.
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::save_picture((dir / "clear.svg").string()));
  // The line drawn earlier was saved as a path, so finding none shows that clearing empties the
  // drawing record as well as the pixels.
  EXPECT_EQ(slurp(dir / "clear.svg").find("<path"), std::string::npos);
  EXPECT_TRUE(wkit::WBitmapDestroy(bmp));
}

}  // namespace
