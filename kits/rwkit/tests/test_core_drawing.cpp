// Recorded and direct drawing, pens, shapes, fonts, bitmaps and printing of
// the call-back kit.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "kits/rwkit/tests/core_helpers.h"
#include "kits/wkit/wkit.h"

namespace {

using namespace rwkit;
using rwkit_test::matches_reference;
using rwkit_test::out;

// Checks drawing by its pixels: recorded and direct drawing in windows, shapes and text in
// bitmaps, and printing to a file. A target has to be started before drawing and ended before its
// result is read. Bitmaps come back through pixels_of, and extent then measures the area of one
// colour; window pictures are saved as files and compared with references or with each other.
// TearDown removes windows and scripts, so that nothing a test leaves open reaches the next one.
class CoreDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Reading the constant confirms that the platform variable was set during static
    // initialisation, before initialise_kit starts Qt.
    ASSERT_TRUE(rwkit_test::kOffscreen);
    ASSERT_TRUE(initialise_kit());
  }
  void TearDown() override {
    // The tests keep no list of their windows, so the handles 1 to 399 are tried in turn. A test
    // that stopped at a failed assertion is tidied up this way too.
    for (int h = 1; h < 400; ++h)
      if (window_exists(h)) destroy_window(h);
    wkit::end_script();
    process_events();
  }
};

// A bitmap's pixels, read back through save_dib and Qt's BMP reader.
QImage pixels_of(int bitmap) {
  // The DIB is a second handle made from the bitmap and is freed here; the bitmap itself stays
  // with the caller.
  const int dib = bitmap_to_dib(bitmap);
  static int calls = 0;  // tests run in processes of their own, side by side
  const std::string file = out("pixels_" + std::to_string(::getpid()) + "_" + std::to_string(++calls) + ".bmp");
  EXPECT_NE(save_dib(dib, file), 0);
  free_global(dib);
  return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// Columns and rows holding a pixel of the colour.
QRect extent(const QImage& img, QRgb colour) {
  // Starts as a null rectangle, which united ignores, so a colour that does not occur gives a null
  // result. The match is exact: blended edge pixels do not count. QRect includes both ends, so
  // columns 20 to 120 have width 101.
  QRect r;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == colour) r = r.united(QRect(x, y, 1, 1));
  return r;
}

// Text takes the font last chosen on the target, hence a use_font before each line. The target
// must already be started; the window's paint routine hands it in.
void start_screen(Target& paint) {
  const int big = select_font("Calibri", 50, true, false, false, true);
  use_font(paint, big);
  write_text(paint, "Cardomex,", 0.5, 0.3, rgb(0, 0, 128), Transparent, -1, true);
  use_font(paint, select_font("Calibri", 20, true, false, false, true));
  write_text(paint, "a graphic tool for powder diffraction", 0.5, 0.5, rgb(0, 0, 128), Transparent, -1, true);
  use_font(paint, select_font("Calibri", 16, false, false, false, true));
  write_text(paint, "[Version: May 2016]", 0.5, 0.7, rgb(0, 0, 128), Transparent, -1, true);
}

TEST_F(CoreDrawing, TheWindowRepaintsFromTheRecordNotItsPaintRoutine) {
  MainWindowSpec spec;
  spec.title = "Cardomex";
  spec.left = 0.05, spec.top = 0.05, spec.width = 0.5, spec.height = 0.5;
  spec.background = rgb(255, 255, 255);
  spec.paint = [](Target& t) {
    start_screen(t);
    return 0;
  };
  const int w = create_main_window(spec);
  ASSERT_NE(w, 0);
  const std::string intro = out("start_screen.png");
  ASSERT_TRUE(save_drawing_picture(w, intro));
  // With nothing recorded yet, the picture has to come from the paint routine.
  EXPECT_GT(paint_calls(w), 0);
  EXPECT_TRUE(matches_reference(intro, "start_screen.png"));

  Target t;
  ASSERT_TRUE(start_autopaint(w, t));
  new_pen(t, rgb(0, 0, 0), 0, 0, 2);
  new_brush(t, rgb(255, 255, 255));
  draw_rectangle(t, 0.1, 0.1, 0.9, 0.85);
  new_pen(t, rgb(255, 0, 0));
  draw_line(t, 0.1, 0.8, 0.2, 0.3);
  draw_line(t, 0.3, 0.7);  // from the pen position
  // The pen stands at x = 0.3 after the line before, so this one is vertical, from y = 0.7 up to
  // 0.2.
  draw_line(t, std::nullopt, 0.2);  // x from the pen position too
  ASSERT_TRUE(end_autopaint(t));
  Target more;
  // Restarting adds to the record instead of emptying it; the empty restart further down relies on
  // this to get the first picture back.
  ASSERT_TRUE(restart_autopaint(w, more));
  new_brush(more, rgb(192, 192, 192));
  draw_polygon(more, {{0.5, 0.5}, {0.7, 0.4}, {0.8, 0.7}, {0.55, 0.75}}, 4);
  use_font(more, select_font("arial", 12));
  write_text(more, "2Theta", 0.8, 0.87, rgb(0, 0, 0));
  ASSERT_TRUE(end_autopaint(more));
  EXPECT_FALSE(end_autopaint(more));  // the target is gone

  const std::string first = out("recorded_drawing.png");
  ASSERT_TRUE(save_drawing_picture(w, first));
  // Zero here means that the saved picture came from the record alone, without a call of the paint
  // routine.
  EXPECT_EQ(paint_calls(w), 0);
  EXPECT_TRUE(matches_reference(first, "recorded_drawing.png"));
  // covered by another window, minimised, exposed again
  const int cover = create_window("Cover", 0.05, 0.05, 0.3, 0.3);
  set_foreground(cover);
  destroy_window(cover);
  QWidget* top = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->windowTitle() == "Cardomex") top = tw;
  ASSERT_NE(top, nullptr);
  // Hiding and showing makes the window paint its whole area again.
  top->hide();
  process_events();
  top->show();
  const std::string again = out("recorded_again.png");
  ASSERT_TRUE(save_drawing_picture(w, again));
  EXPECT_EQ(paint_calls(w), 0);
  // Exact equality, not the tolerance of the reference check: the same record in the same window
  // must give the same pixels.
  EXPECT_EQ(QImage(QString::fromStdString(again)), QImage(QString::fromStdString(first)));

  // direct drawing shows until the window repaints from its record
  Target d;
  ASSERT_TRUE(start_direct_draw(w, d));
  new_pen(d, rgb(0, 0, 255), 0, 0, 3);
  draw_line(d, 0.0, 0.0, 1.0, 1.0);
  ASSERT_TRUE(end_direct_draw(d));
  const std::string direct = out("direct.png");
  save_drawing_picture(w, direct);
  EXPECT_NE(QImage(QString::fromStdString(direct)), QImage(QString::fromStdString(first)));
  Target clear;
  // Nothing is drawn between restart and end. The repaint this causes uses the old record, and the
  // direct line disappears.
  restart_autopaint(w, clear);
  end_autopaint(clear);
  save_drawing_picture(w, direct);
  EXPECT_EQ(QImage(QString::fromStdString(direct)), QImage(QString::fromStdString(first)));
  // a resize ends direct drawing: later calls are refused, nothing breaks
  ASSERT_TRUE(start_direct_draw(w, d));
  top->resize(top->width() + 40, top->height());
  process_events();
  EXPECT_FALSE(draw_line(d, 0.0, 0.0, 1.0, 1.0));
  EXPECT_FALSE(end_direct_draw(d));
}

TEST_F(CoreDrawing, PensRectanglesAndCirclesInPixels) {
  const int bm = create_bitmap(400, 200);
  ASSERT_NE(bm, 0);
  Target t;
  ASSERT_TRUE(start_bitmap_draw(bm, t));
  int w = 0, h = 0;
  ASSERT_TRUE(target_size(t, w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  // a square: the right edge at the left edge plus the height
  new_pen(t, rgb(255, 0, 0));
  new_brush(t, rgb(0, 255, 0));
  // In pixels: left 0.05 * 400 = 20, top 0.1 * 200 = 20, bottom 0.6 * 200 = 120. The height of 100
  // puts the right edge at 120.
  draw_rectangle(t, 0.05, 0.1, std::nullopt, 0.6);
  // round: the radius a fraction of the width, in x and in y
  new_pen(t, rgb(0, 0, 255));
  new_brush(t, rgb(0, 0, 255));
  // The radius is 0.1 * 400 = 40 pixels around x = 0.6 * 400 = 240, so the extent is 81 both ways
  // with the centre pixel counted.
  draw_circle(t, 0.6, 0.5, 0.1);
  // thickness as a fraction of the mean of width and height: 0.02 * 300 = 6
  new_pen(t, rgb(255, 0, 255), 0, 0.02);
  draw_line(t, 0.8, 0.1, 0.8, 0.9);
  ASSERT_TRUE(end_bitmap_draw(t));
  const QImage img = pixels_of(bm);
  const QRect square = extent(img, qRgb(255, 0, 0));
  EXPECT_EQ(square.left(), 20);
  EXPECT_EQ(square.top(), 20);
  EXPECT_NEAR(square.width(), 101, 1);
  EXPECT_NEAR(square.height(), 101, 1);
  // A point well inside the square has the brush colour: the shape is filled, not just outlined.
  EXPECT_EQ(img.pixel(60, 60), qRgb(0, 255, 0));
  const QRect circle = extent(img, qRgb(0, 0, 255));
  EXPECT_NEAR(circle.width(), 81, 1);
  EXPECT_NEAR(circle.height(), 81, 1);
  EXPECT_NEAR(circle.center().x(), 240, 1);
  const QRect thick = extent(img, qRgb(255, 0, 255));
  EXPECT_NEAR(thick.width(), 6, 1);
  EXPECT_TRUE(delete_bitmap(bm));
}

TEST_F(CoreDrawing, BitmapSizesAndWholeFiles) {
  // a settings file's height fraction of 0 or a tiny one asks for these
  for (auto [w, h] : std::vector<std::pair<int, int>>{{1024, 0}, {0, 768}, {-5, 10}, {20000, 768}, {1024, 16385}}) {
    EXPECT_EQ(create_bitmap(w, h), 0) << w << " x " << h;
    EXPECT_NE(last_error().find("cannot be made"), std::string::npos);
  }
  // The limit itself is accepted: a height of 16384 works, while 16385 in the list above is
  // refused.
  EXPECT_NE(create_bitmap(1, 16384), 0);
  const int bm = create_bitmap(64, 32);
  const int dib = bitmap_to_dib(bm);
  ASSERT_NE(dib, 0);
  // an existing file is replaced whole; a folder that is not there gives 0 and no file
  const std::string file = out("whole.bmp");
  { std::ofstream(file) << "old contents"; }
  // The name is passed with three trailing blanks and a length that includes them; they must not
  // become part of the file name.
  EXPECT_EQ(save_dib(dib, file + "   ", int(file.size()) + 3), 1);
  // 54 bytes of BMP headers and 32 rows of 64 * 3 = 192 bytes make 6198. 192 is a multiple of 4,
  // so the rows need no padding.
  EXPECT_EQ(std::filesystem::file_size(file), 54u + 64u * 3u * 32u);
  const std::string nowhere = out("no/such/folder/x.bmp");
  EXPECT_EQ(save_dib(dib, nowhere), 0);
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_TRUE(free_global(dib));
  // A freed handle is refused both for saving and for a second release.
  EXPECT_EQ(save_dib(dib, file), 0);
  EXPECT_FALSE(free_global(dib));
  EXPECT_EQ(bitmap_to_dib(9999), 0);
  Target none;
  EXPECT_FALSE(start_bitmap_draw(9999, none));
  EXPECT_FALSE(draw_line(none, 0.5, 0.5));
  EXPECT_EQ(last_error(), "Invalid drawing target in DRAW_LINE");
}

TEST_F(CoreDrawing, FontsReadBackAndTextExtents) {
  // The four flags are italic, underline, strike-out and bold in that order, followed by the
  // angle.
  const int f = select_font("Courier New", 11, true, false, true, true, 30);
  std::string face;
  int size = 0;
  // Each flag starts as the opposite of the expected value, so a flag that get_font_data leaves
  // alone fails its check.
  bool italic = false, underline = true, strike = false, bold = false;
  ASSERT_TRUE(get_font_data(f, face, size, italic, underline, strike, bold));
  EXPECT_EQ(face, "Courier New");
  EXPECT_EQ(size, 11);
  EXPECT_TRUE(italic);
  EXPECT_FALSE(underline);
  EXPECT_TRUE(strike);
  EXPECT_TRUE(bold);
  EXPECT_EQ(font_angle(f), 30);
  EXPECT_FALSE(get_font_data(424242, face, size, italic, underline, strike, bold));
  EXPECT_EQ(fixed_face(), "Liberation Mono");

  const int bm = create_bitmap(300, 100);
  Target t;
  start_bitmap_draw(bm, t);
  use_font(t, select_font("courier", 8));
  int one = 0, ten = 0;
  get_text_extent(t, "W", one);
  get_text_extent(t, "WWWWWWWWWW", ten);
  EXPECT_GT(one, 0);
  // Widths are whole pixels: half a pixel of rounding in one grows to 5 in 10 * one.
  EXPECT_NEAR(ten, 10 * one, 5);  // a fixed font
  use_font(t, select_font("arial", 30));
  int wide = 0;
  get_text_extent(t, "W", wide);
  EXPECT_GT(wide, 2 * one);
  // an opaque background behind the text, the next text right after it
  write_text(t, "ab", 0.1, 0.2, rgb(0, 0, 0), rgb(0, 255, 0));
  write_text_after(t, "cd", rgb(0, 0, 0), rgb(255, 0, 0));
  end_bitmap_draw(t);
  const QImage img = pixels_of(bm);
  const QRect green = extent(img, qRgb(0, 255, 0)), red = extent(img, qRgb(255, 0, 0));
  ASSERT_FALSE(green.isNull());
  ASSERT_FALSE(red.isNull());
  // 0.1 * 300 = 30 and 0.2 * 100 = 20: the given point is the top left corner of the text's
  // background.
  EXPECT_EQ(green.left(), 30);
  EXPECT_EQ(green.top(), 20);
  // right() is the last green column, so the adjoining red box begins one further on.
  EXPECT_NEAR(red.left(), green.right() + 1, 1);
}

TEST_F(CoreDrawing, ACancelledPrintDialogGivesNoTarget) {
  const int w = create_window("Plot", 0.1, 0.1, 0.3, 0.3);
  // A selector step without a file name stands for a cancelled dialog. The script counts it as
  // used, so script_failed stays false.
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Selector)});  // cancelled
  Target p;
  EXPECT_FALSE(start_print(w, p));
  EXPECT_EQ(p.id, 0);
  EXPECT_FALSE(new_pen(p, 0));
  EXPECT_FALSE(end_print(p));
  EXPECT_FALSE(wkit::script_failed());
  // printed to a PostScript file
  const std::string ps = out("printed.ps");
  // A file left by an earlier run would otherwise satisfy the checks below.
  std::filesystem::remove(ps);
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Selector, 0, 0, ps)});
  ASSERT_TRUE(start_print(w, p));
  int small = 0, big = 0;
  use_font(p, select_font("arial", 8));
  get_text_extent(p, "Brucite", small);
  use_font(p, select_font("arial", 12));
  get_text_extent(p, "Brucite", big);
  EXPECT_GT(big, small);  // the printer's extent follows its font
  write_text(p, "Brucite", 0.2, 0.2, rgb(0, 0, 0));
  draw_line(p, 0.1, 0.9, 0.9, 0.1);
  ASSERT_TRUE(end_print(p));
  std::ifstream in(ps);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind from position 0 is a test for the beginning of the text; PostScript files open with
  // these characters.
  EXPECT_EQ(body.rfind("%!PS", 0), 0u);
  // The word must be in the file as a PostScript string, so the text was printed as text and not
  // as a picture.
  EXPECT_NE(body.find("(Brucite)"), std::string::npos);
}

}  // namespace
