// 2-D drawing beyond lines and rectangles: palette, polygons and their fills,
// circles, arrows, widths, marker symbols, text styles and angles, images.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;

// Draws shapes, text and images on a small bitmap through the wkit calls, then checks the result
// by reading pixels back or by searching the files that wkit writes. The fixture selects a fresh
// 200 by 100 bitmap and a temporary folder before a test body runs, and puts shared drawing
// settings back afterwards. Pixel tests take a picture, then probe it with pixel or measure it
// with ink_box; file tests read the output back with slurp. The environment variable is set during
// static initialisation, ahead of WInitialise in SetUp, so Qt can run without a display.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");
// Colours hold red in the low byte and blue in the high one, so 0x0000ff is red and 0xff0000 is
// blue.
constexpr unsigned kWhite = 0xffffffu, kRed = 0x0000ffu, kBlue = 0xff0000u;

// Pixels are stored row by row with row 0 at the top, while drawing units grow upwards: in the
// fixture's units a point at y = 20 lands on row 80. There is no range check, so x and y must lie
// inside the picture.
unsigned pixel(const wkit::Picture& p, int x, int y) { return p.pixels[std::size_t(y) * p.width + x]; }

struct Box {
  // The start values make the first inked pixel replace all four sides. With no ink they stay, and
  // width and height come out negative.
  int l = 1 << 30, t = 1 << 30, r = -1, b = -1;
  // Both edges belong to the box, hence the + 1: ink in columns 10 to 12 gives a width of 3.
  int width() const { return r - l + 1; }
  int height() const { return b - t + 1; }
};
// Bounding box of the pixels that are not white, and their number.
Box ink_box(const wkit::Picture& p, int* count = nullptr, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  Box box;
  int n = 0;
  // The right and bottom limits are exclusive, and a negative one stands for the picture's edge.
  if (x1 < 0) x1 = p.width;
  if (y1 < 0) y1 = p.height;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (pixel(p, x, y) != kWhite) {
        ++n;
        box.l = std::min(box.l, x), box.r = std::max(box.r, x), box.t = std::min(box.t, y), box.b = std::max(box.b, y);
      }
  // The count is assigned, not added to, so a caller can reuse one variable for several
  // measurements.
  if (count) *count = n;
  return box;
}

std::string slurp(const fs::path& p) {
  // Binary mode keeps the bytes as written, which the size and offset checks on CGM and BMP need.
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Graphics : public ::testing::Test {
 protected:
  // One unit equals one pixel here, so expected positions can be read straight off the drawing
  // calls, apart from the flipped y. A failed ASSERT in this method makes GoogleTest skip the test
  // body.
  void SetUp() override {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    wkit::clear_error();
    bitmap = wkit::WBitmapCreate(200, 100);
    ASSERT_GT(bitmap, 0);
    ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap));
    ASSERT_TRUE(wkit::IGrUnits(0, 0, 200, 100));
    wkit::IGrColourN(kRed);
    // The process id keeps test processes running at the same time out of one another's folder.
    dir = fs::temp_directory_path() / ("telk_wkit_graphics_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  // These settings outlive the bitmap, so they are put back for the next test. GoogleTest also
  // calls this after a failed SetUp, when bitmap may still be 0 and dir empty. A setting not
  // listed here, such as line type, palette or colour model, has to be restored by the test that
  // changes it.
  void TearDown() override {
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::line_width(1);
    wkit::text_angle(0);
    wkit::text_style(0);
    wkit::WGrTextFont(102, 12);
    // Selects window 0 before the bitmap is destroyed, so the drawing target is no longer the
    // bitmap being removed.
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
    wkit::WBitmapDestroy(bitmap);
    fs::remove_all(dir);
  }
  int bitmap = 0;
  fs::path dir;
};

TEST_F(Graphics, PaletteEntriesAreSetReadAndDrawnIn) {
  EXPECT_EQ(wkit::palette_entry(0), 0);
  EXPECT_EQ(wkit::palette_entry(12), long(kBlue));
  EXPECT_EQ(wkit::palette_entry(255), 0xffffff);
  EXPECT_EQ(wkit::palette_entry(256), -1);
  ASSERT_TRUE(wkit::palette_set(120, 0x123456));
  EXPECT_EQ(wkit::palette_entry(120), 0x123456);
  ASSERT_TRUE(wkit::palette_colour(120));
  EXPECT_EQ(wkit::current_colour(), 0x123456u);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  ASSERT_TRUE(wkit::IGrRectangle(10, 10, 30, 30));
  // The rectangle spans y 10 to 30 in units, so its middle, y = 20, is row 100 - 20 = 80.
  EXPECT_EQ(pixel(wkit::selected_picture(), 20, 80), 0x123456u);
  EXPECT_FALSE(wkit::palette_set(-1, 0));
  // A colour has 24 bits, so 0x1000000 is the first value too large.
  EXPECT_FALSE(wkit::palette_set(3, 0x1000000));
  EXPECT_FALSE(wkit::palette_colour(300));
  EXPECT_TRUE(wkit::error_flag());
  // TearDown leaves the palette alone, so entry 120 is given a grey here, 0x787878, and the colour
  // model goes back to Rgb below.
  ASSERT_TRUE(wkit::palette_set(120, 120 | 120 << 8 | 120 << 16));
  ASSERT_TRUE(wkit::colour_model(wkit::ColourModel::Palette));
  EXPECT_EQ(wkit::colour_model(), wkit::ColourModel::Palette);
  ASSERT_TRUE(wkit::colour_model(wkit::ColourModel::Rgb));
}

TEST_F(Graphics, PolygonsAreOutlinedFilledOrHatchedAtTheirAngle) {
  // A triangle filled solid: inside red, outside white.
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  ASSERT_TRUE(wkit::IGrTriangle(10, 10, 90, 10, 50, 90));
  wkit::Picture p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 50, 50), kRed);
  // Row 20 is y = 80, where the left side has reached x = 10 + 40 * 70 / 80 = 45, so x = 15 is
  // well outside.
  EXPECT_EQ(pixel(p, 15, 20), kWhite);  // above the left side
  // Outline only: the inside stays white, the edge is drawn.
  wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
  ASSERT_TRUE(wkit::IGrPolygon({110, 190, 190, 110}, {10, 10, 90, 90}));
  p = wkit::selected_picture();
  EXPECT_EQ(pixel(p, 150, 50), kWhite);
  EXPECT_EQ(pixel(p, 110, 50), kRed);
  // Hatches: lines along the angle, `density` sets their spacing.
  struct Case {
    wkit::HatchAngle angle;
    // Pixel rows count downwards, so a rising line steps by (1, -1) and a falling one by (1, 1).
    int dx, dy;  // a step in pixels along the hatch lines
  };
  for (const Case c : {Case{wkit::HatchAngle::Horizontal, 1, 0}, Case{wkit::HatchAngle::Vertical, 0, 1},
                       Case{wkit::HatchAngle::Rising, 1, -1}, Case{wkit::HatchAngle::Falling, 1, 1}}) {
    wkit::IGrColourN(kWhite);
    // The wipe must be solid: the hatched style left by the previous round would leave old lines
    // showing between the new ones.
    wkit::IGrFillPattern(wkit::FillCode::Solid, 3, c.angle);
    wkit::IGrRectangle(0, 0, 200, 100);
    wkit::IGrColourN(kBlue);
    ASSERT_TRUE(wkit::IGrFillPattern(wkit::FillCode::Hatched, 2, c.angle));
    ASSERT_TRUE(wkit::IGrPolygon({110, 190, 190, 110}, {10, 10, 90, 90}));
    p = wkit::selected_picture();
    int inked = 0, along = 0;
    // The window of 40 by 40 pixels lies well inside the square, which keeps the outline out of
    // the count. One step along the hatch still stays inside the polygon.
    for (int y = 30; y < 70; ++y)
      for (int x = 130; x < 170; ++x)
        if (pixel(p, x, y) == kBlue) {
          ++inked;
          along += pixel(p, x + c.dx, y + c.dy) == kBlue;
        }
    EXPECT_GT(inked, 100) << int(c.angle);
    EXPECT_LT(inked, 1000) << int(c.angle);  // not solid
    // Most inked pixels must have an inked neighbour in the hatch direction: of 400, more than
    // 320. Lines at the wrong angle fail this even when their ink count fits.
    EXPECT_GT(along, inked * 8 / 10) << int(c.angle);
  }
  EXPECT_FALSE(wkit::IGrFillPattern(wkit::FillCode::Hatched, 6, wkit::HatchAngle::Rising));
  // Two points do not make a polygon.
  EXPECT_FALSE(wkit::IGrPolygon({1, 2}, {1, 2}));
  wkit::FillCode f{};
  EXPECT_TRUE(wkit::fill_code_of(2, f));
  EXPECT_EQ(f, wkit::FillCode::Hatched);
  EXPECT_FALSE(wkit::fill_code_of(3, f));
}

TEST_F(Graphics, HatchedBandsAreDrawnOnThePictureAndInTheOverlay) {
  wkit::IGrColourN(kBlue);
  ASSERT_TRUE(wkit::IGrFillPattern(wkit::FillCode::Hatched, 3, wkit::HatchAngle::Rising));
  ASSERT_TRUE(wkit::IGrRectangle(10, 10, 90, 90));
  int inked = 0;
  // Measures rows and columns 20 to 79, which leaves out the rectangle's own edge and gives 3600
  // pixels to compare with.
  ink_box(wkit::selected_picture(), &inked, 20, 20, 80, 80);
  EXPECT_GT(inked, 200);   // hatch lines inside
  EXPECT_LT(inked, 2000);  // not solid
  // The overlay of a window: a band over the picture, gone when drawn again.
  const int win = wkit::WindowOpenChild(wkit::WindowOption::None, 0, 0, 200, 100, "band");
  ASSERT_GT(win, 0);
  ASSERT_TRUE(wkit::IGrSelect(wkit::SelectKind::Window, win));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 200, 100));
  wkit::overlay_drawing(true);
  ASSERT_TRUE(wkit::IGrRectangle(50, 10, 150, 90));
  int shown = 0;
  ink_box(wkit::shown_picture(win), &shown, 60, 20, 140, 80);
  EXPECT_GT(shown, 200);
  EXPECT_LT(shown, 4000);
  // shown_picture includes the overlay, whereas picture_pixel reads the picture beneath it, which
  // must still be white.
  EXPECT_EQ(wkit::picture_pixel(win, 100, 50), 0xffffff);
  // Drawing the same band a second time removes it, so the coordinates have to match the first
  // call exactly.
  ASSERT_TRUE(wkit::IGrRectangle(50, 10, 150, 90));
  ink_box(wkit::shown_picture(win), &shown, 60, 20, 140, 80);
  EXPECT_EQ(shown, 0);
  wkit::overlay_drawing(false);
  wkit::WindowCloseChild(win);
}

TEST_F(Graphics, CirclesStayRoundUnderUnequalUnitsAndWidthsThicken) {
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 400, 100));  // two units a pixel across
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  // The radius counts in horizontal units: 60 units at 200 pixels per 400 units make 30 pixels, so
  // both diameters are about 61. Scaling y by its own units would give a height of about 121, cut
  // off by the bitmap.
  ASSERT_TRUE(wkit::IGrCircle(200, 50, 60));  // 30 pixels
  const Box b = ink_box(wkit::selected_picture());
  EXPECT_NEAR(b.width(), 61, 2);
  EXPECT_NEAR(b.height(), 61, 2);
  EXPECT_FALSE(wkit::IGrCircle(10, 10, -1));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 200, 100));
  wkit::IGrColourN(kWhite);
  wkit::IGrRectangle(0, 0, 200, 100);
  wkit::IGrColourN(kRed);
  ASSERT_TRUE(wkit::line_width(5));
  ASSERT_TRUE(wkit::IGrMoveTo(20, 50));
  ASSERT_TRUE(wkit::IGrLineTo(180, 50));
  const Box w = ink_box(wkit::selected_picture());
  // The line is horizontal, so the height of its ink is its width.
  EXPECT_EQ(w.height(), 5);
  EXPECT_FALSE(wkit::line_width(0));
  // A refused width leaves the earlier one in force.
  EXPECT_EQ(wkit::line_width(), 5);
  ASSERT_TRUE(wkit::line_setting(2));
  EXPECT_EQ(wkit::line_width(), 2);
  EXPECT_FALSE(wkit::line_setting(4));
  // Line type 4, dash and two dots: a run of ink, a gap, a dot, a gap, a dot.
  wkit::LineType t{};
  ASSERT_TRUE(wkit::line_type_of(4, t));
  EXPECT_FALSE(wkit::line_type_of(5, t));
  // The dash pattern is checked pixel by pixel, so the width of 2 set above must go first.
  wkit::line_width(1);
  wkit::IGrColourN(kWhite);
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  wkit::IGrRectangle(0, 0, 200, 100);
  wkit::IGrColourN(kRed);
  wkit::IGrLineType(t);
  ASSERT_TRUE(wkit::IGrMoveTo(0, 50));
  ASSERT_TRUE(wkit::IGrLineTo(200, 50));
  // TearDown does not reset the line type, so it is done here, once the line is drawn.
  wkit::IGrLineType(wkit::LineType::Solid);
  const wkit::Picture p = wkit::selected_picture();
  std::string row;
  // Turns the start of the line into text, so that a failure prints the pattern actually drawn.
  for (int x = 0; x < 24; ++x) row += pixel(p, x, 50) == kRed ? '#' : '.';
  // Searching, rather than comparing from column 0, accepts the pattern at whatever point it
  // begins.
  EXPECT_NE(row.find("####..#..#.."), std::string::npos) << row;
}

TEST_F(Graphics, ArrowHeadsSitAtTheEnd) {
  ASSERT_TRUE(wkit::IGrArrow(20, 50, 180, 50, 2, 0.1f));  // head of 22 pixels
  const wkit::Picture p = wkit::selected_picture();
  int near_end = 0, near_start = 0;
  for (int y = 40; y < 60; ++y) {
    // Column 170 is 10 pixels behind the tip and crosses the head; column 30 crosses just the
    // shaft, one pixel thick.
    near_end += pixel(p, 170, y) == kRed;
    near_start += pixel(p, 30, y) == kRed;
  }
  EXPECT_GT(near_end, 3);
  EXPECT_EQ(near_start, 1);
  EXPECT_FALSE(wkit::IGrArrow(0, 0, 1, 1, 3));
}

TEST_F(Graphics, MarkerCodesDrawTheirSymbols) {
  // The cell is given as fractions of the drawing area: 0.1 of 200 and 0.2 of 100 both make 20.
  ASSERT_TRUE(wkit::WGrTextFont(102, 0, 0.1f, 0.2f));  // cells of 20 x 20 pixels
  struct Case {
    int code;
    // Tells symbols with ink at the marked point from hollow ones.
    bool centre_inked;
  };
  const Case cases[] = {{0, true}, {1, true}, {221, false}, {222, false}, {223, false}, {224, true},
                        {225, true}, {226, true}, {227, true}, {33667, false}};
  for (const Case& c : cases) {
    wkit::IGrColourN(kWhite);
    wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
    wkit::IGrRectangle(0, 0, 200, 100);
    // Outline is set after the solid wipe, so a marker that needs a filled shape has to change the
    // style itself, and the check at the end of the round shows that it was put back.
    wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
    wkit::IGrColourN(kRed);
    wkit::Marker m{};
    ASSERT_TRUE(wkit::marker_of(c.code, m)) << c.code;
    ASSERT_TRUE(wkit::IGrMarker(100, 50, m));
    const wkit::Picture p = wkit::selected_picture();
    EXPECT_EQ(pixel(p, 100, 50) == kRed, c.centre_inked) << c.code;
    const Box b = ink_box(p);
    // Code 0 is exempt from the size check.
    if (c.code != 0) {
      EXPECT_GE(b.width(), 12) << c.code;
      EXPECT_LE(b.width(), 22) << c.code;
    }
    // The fill style is the caller's again.
    EXPECT_EQ(wkit::fill_code(), wkit::FillCode::Outline);
  }
  wkit::Marker m{};
  EXPECT_FALSE(wkit::marker_of(228, m));
}

TEST_F(Graphics, TextStylesAnglesAndExtents) {
  wkit::IGrColourN(0);
  ASSERT_TRUE(wkit::WGrTextFont(102, 0, 0.05f, 0.2f));
  int plain = 0, bold = 0;
  ASSERT_TRUE(wkit::text_at(10, 40, "Intensity"));
  ink_box(wkit::selected_picture(), &plain);
  ASSERT_TRUE(wkit::text_style(1));
  // The bold text goes over the plain one, so the second count covers both. It must exceed the
  // first by a tenth: above 550 for 500.
  ASSERT_TRUE(wkit::text_at(10, 40, "Intensity"));
  ink_box(wkit::selected_picture(), &bold);
  EXPECT_GT(bold, plain * 11 / 10);
  EXPECT_FALSE(wkit::text_style(16));
  EXPECT_EQ(wkit::text_style(), 1);
  // Opaque text blanks what lies under it.
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  // With colour 0 this inks all 20000 pixels, so white found afterwards comes from the background
  // of the opaque text. More than 500 pixels must have been blanked.
  wkit::IGrRectangle(0, 0, 200, 100);
  ASSERT_TRUE(wkit::text_style(8));
  ASSERT_TRUE(wkit::text_at(10, 40, "Intensity"));
  int inked = 0;
  ink_box(wkit::selected_picture(), &inked);
  EXPECT_LT(inked, 200 * 100 - 500);
  wkit::text_style(0);
  // The extent follows the text and the cell.
  float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  ASSERT_TRUE(wkit::text_extent("HHHH", w1, h1));
  ASSERT_TRUE(wkit::text_extent("HHHHHHHH", w2, h2));
  EXPECT_NEAR(w2, 2 * w1, 1);
  EXPECT_NEAR(h1, 20, 3);  // a cell of 0.2 of 100 units
  // Angles: a text at 90 degrees is tall and narrow, at 30 it rises.
  wkit::IGrColourN(kWhite);
  wkit::IGrRectangle(0, 0, 200, 100);
  wkit::IGrColourN(0);
  ASSERT_TRUE(wkit::WGrTextFont(102, 0, 0.04f, 0.15f));
  wkit::text_angle(90);
  ASSERT_TRUE(wkit::text_at(100, 10, "Intensity"));
  Box b = ink_box(wkit::selected_picture());
  EXPECT_GT(b.height(), 2 * b.width());
  // y = 10 is row 90; one row of slack is allowed.
  EXPECT_LE(b.b, 91);  // the base point at y = 90 pixels, the text upwards
  wkit::IGrColourN(kWhite);
  wkit::IGrRectangle(0, 0, 200, 100);
  wkit::IGrColourN(0);
  wkit::text_angle(30);
  ASSERT_TRUE(wkit::text_at(20, 10, "Intensity"));
  const wkit::Picture p = wkit::selected_picture();
  // Compares the top of the ink in columns 0 to 29 with that from column 42 on. A smaller row
  // number is higher up.
  const Box left = ink_box(p, nullptr, 0, 0, 30), right = ink_box(p, nullptr, 42, 0);
  EXPECT_LT(right.t, left.t - 10);  // higher at its end
  // Justification letters and a real number with an edit descriptor.
  wkit::TextAlign a{};
  EXPECT_TRUE(wkit::justification_of('R', a));
  EXPECT_EQ(a, wkit::TextAlign::Right);
  EXPECT_TRUE(wkit::justification_of('N', a));
  EXPECT_EQ(a, wkit::TextAlign::Left);
  EXPECT_FALSE(wkit::justification_of('X', a));
  wkit::text_angle(0);
  // f8.3 gives eight characters with three decimals, so 3.14159 becomes 3.142 behind three spaces.
  // The SVG check below includes those spaces.
  EXPECT_TRUE(wkit::real_at(10, 10, 3.14159, "(f8.3)"));
  EXPECT_FALSE(wkit::real_at(10, 10, 1, "(q8.3)"));
  ASSERT_TRUE(wkit::save_picture((dir / "t.svg").string()));
  const std::string svg = slurp(dir / "t.svg");
  EXPECT_NE(svg.find(">   3.142<"), std::string::npos) << svg;
  // SVG angles turn clockwise because its y axis points down, so a text rising at 30 degrees is
  // written with -30.
  EXPECT_NE(svg.find("rotate(-30"), std::string::npos);
  // The bold text was painted over long before, yet it is still in the file: the SVG keeps the
  // drawing calls, not the final pixels.
  EXPECT_NE(svg.find("font-weight=\"bold\""), std::string::npos);
}

TEST_F(Graphics, ImagesAreLoadedIntoARectangleAndSaved) {
  // The left two columns are red and the right two blue, so a mirrored or misplaced image shows
  // up.
  wkit::Picture img{4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}};
  ASSERT_TRUE(wkit::write_png((dir / "img.png").string(), img));
  ASSERT_TRUE(wkit::IGrLoadImage((dir / "img.png").string(), 100, 0, 200, 100));
  const wkit::Picture p = wkit::selected_picture();
  // Four columns stretched over x 100 to 200 take 25 pixels apiece, so red should end at 150.
  // Column 50 lies outside the rectangle.
  EXPECT_EQ(pixel(p, 120, 50), kRed);
  EXPECT_EQ(pixel(p, 180, 50), kBlue);
  EXPECT_EQ(pixel(p, 50, 50), kWhite);
  ASSERT_TRUE(wkit::save_picture((dir / "i.svg").string()));
  EXPECT_NE(slurp(dir / "i.svg").find("<image"), std::string::npos);
  ASSERT_TRUE(wkit::save_picture((dir / "i.ps").string()));
  EXPECT_NE(slurp(dir / "i.ps").find("colorimage"), std::string::npos);
  // Clears earlier errors so that the text checked below belongs to the failed load.
  wkit::clear_error();
  EXPECT_FALSE(wkit::IGrLoadImage((dir / "missing.png").string()));
  EXPECT_NE(wkit::error_text().find("missing.png"), std::string::npos) << wkit::error_text();
}

// The elements of a binary CGM as (class, id), walking the whole file.
bool cgm_elements(const std::string& b, std::vector<std::pair<int, int>>& out) {
  std::size_t i = 0;
  while (i + 2 <= b.size()) {
    // The big-endian header word holds class, id and length in 4, 7 and 5 bits. For example,
    // 0x4027 is class 4, id 1 and 7 bytes of data.
    const unsigned head = (unsigned char)b[i] << 8 | (unsigned char)b[i + 1];
    i += 2;
    std::size_t len = head & 31;
    bool more = false;
    do {
      // A length of 31 marks the long form: a further word carries the real length in its low 15
      // bits, and its top bit says that another such part follows.
      if (len == 31 || more) {
        if (i + 2 > b.size()) return false;
        const unsigned w = (unsigned char)b[i] << 8 | (unsigned char)b[i + 1];
        i += 2;
        more = w & 0x8000;
        len = w & 0x7fff;
      }
      // Data is padded to an even size, so 7 bytes advance by 8.
      i += len + len % 2;
    } while (more);
    out.emplace_back(int(head >> 12), int((head >> 5) & 127));
  }
  // A length that runs past the end, or a stray last byte, makes this false. An empty string
  // passes with no elements, so callers must check the count too.
  return i == b.size();
}

TEST_F(Graphics, WritersGiveWholeFilesByKindOrName) {
  wkit::IGrFillPattern(wkit::FillCode::Solid, 3, wkit::HatchAngle::Rising);
  ASSERT_TRUE(wkit::IGrTriangle(10, 10, 90, 10, 50, 90));
  wkit::IGrFillPattern(wkit::FillCode::Outline, 3, wkit::HatchAngle::Rising);
  ASSERT_TRUE(wkit::IGrMoveTo(100, 10));
  ASSERT_TRUE(wkit::IGrLineTo(190, 90));
  ASSERT_TRUE(wkit::WGrTextString(100, 50, "Fobs"));
  ASSERT_TRUE(wkit::export_picture((dir / "p.cgm").string()));
  std::vector<std::pair<int, int>> el;
  ASSERT_TRUE(cgm_elements(slurp(dir / "p.cgm"), el));
  // Also guards front and back below, which need a non-empty vector.
  ASSERT_GE(el.size(), 6u);
  EXPECT_EQ(el.front(), std::make_pair(0, 1));  // BEGIN METAFILE
  EXPECT_EQ(el.back(), std::make_pair(0, 2));   // END METAFILE
  // Polyline, polygon and text, one for each kind of thing drawn above.
  for (const auto& want : {std::make_pair(4, 1), std::make_pair(4, 7), std::make_pair(4, 4)})
    EXPECT_NE(std::find(el.begin(), el.end(), want), el.end()) << want.first << "," << want.second;
  ASSERT_TRUE(wkit::export_picture((dir / "p.bmp").string()));
  const std::string bmp = slurp(dir / "p.bmp");
  // A BMP file has 54 bytes of headers, 14 and 40, before any pixels.
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // The header stores the file size little-endian from byte 2. Three bytes are enough for a
  // picture this small.
  EXPECT_EQ(std::size_t((unsigned char)bmp[2] | (unsigned char)bmp[3] << 8 | (unsigned char)bmp[4] << 16), bmp.size());
  ASSERT_TRUE(wkit::export_picture((dir / "p.dxf").string()));
  const std::string dxf = slurp(dir / "p.dxf");
  EXPECT_NE(dxf.find("AC1009"), std::string::npos);
  EXPECT_NE(dxf.find("\nFobs\n"), std::string::npos);
  EXPECT_EQ(dxf.substr(dxf.size() - 4), "EOF\n");
  ASSERT_TRUE(wkit::export_picture((dir / "p.hpgl").string()));
  EXPECT_EQ(slurp(dir / "p.hpgl").substr(0, 3), "IN;");
  // A Windows metafile is written as SVG under the .svg name.
  ASSERT_TRUE(wkit::export_picture((dir / "m.emf").string()));
  EXPECT_TRUE(fs::exists(dir / "m.svg"));
  EXPECT_FALSE(fs::exists(dir / "m.emf"));
  // This call maps the name alone; no such file is involved.
  EXPECT_EQ(wkit::export_name("a/b.wmf"), "a/b.svg");
  // An unknown name, and a folder that cannot be written: nothing is left.
  EXPECT_FALSE(wkit::export_picture((dir / "p.xyz").string()));
  wkit::clear_error();
  // The folder does not exist, and a failed export must not create it.
  EXPECT_FALSE(wkit::export_picture((dir / "none" / "p.bmp").string()));
  EXPECT_NE(wkit::error_text().find("p.bmp"), std::string::npos) << wkit::error_text();
  EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST_F(Graphics, DeviceInformation) {
  // Codes 101 and 102 give the width and height of the selected bitmap, and an unknown code gives
  // -1.
  EXPECT_EQ(wkit::device_info(101), 200);
  EXPECT_EQ(wkit::device_info(102), 100);
  EXPECT_GT(wkit::device_info(91), 0);
  EXPECT_GT(wkit::device_info(92), wkit::device_info(91));
  EXPECT_EQ(wkit::device_info(7), -1);
}

}  // namespace
