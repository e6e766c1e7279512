// The windowing layer's start, windows, pull loop, menus, timers and script
// driver, run on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QImage>
#include <QMenuBar>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QSplitter>
#include <QStyle>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace {

// The tests never use a display, even where one is at hand.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

using wkit::MessageKind;

using K = wkit::ScriptStep::Kind;

wkit::MenuItem item(int id, const std::string& text, bool checked = false, bool enabled = true) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.checked = checked;
  m.enabled = enabled;
  return m;
}

// A popup carries item number 0 because it gives no command itself. Its children are what
// validate_menu accepts in place of a number.
wkit::MenuItem popup(const std::string& text, std::vector<wkit::MenuItem> children) {
  wkit::MenuItem m = item(0, text);
  m.children = std::move(children);
  return m;
}

wkit::ScriptStep step(K kind, int id = 0) { return wkit::script_step(kind, id); }

// The resource number 30001 is the one SetUp passes to WindowOpen. Tests rely on the states set
// here: 40006 starts checked, 40003 starts disabled, and 40005 sits inside a popup.
const wkit::MenuTable kMenu{30001,
                            {item(40001, "Load"), item(40007, "Edit PCR"),
                             popup("Mode", {item(40005, "Sequential"), item(40006, "Normal", true)}),
                             item(40003, "Run", false, false), item(40004, "Exit")}};

// The kit and its menus are started once for the suite, while each test gets a fresh root window
// split into a text and a plot pane. Message switches and scripts belong to wkit and not to the
// window, so TearDown resets them.
class Kit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
    // The table has to be registered before a window is opened with its number.
    ASSERT_TRUE(wkit::register_menus({kMenu}));
  }
  void SetUp() override {
    wkit::clear_error();
    const auto opts = wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable;
    ASSERT_TRUE(wkit::WindowOpen(opts, wkit::DefaultPosition, wkit::DefaultPosition, 800, 600,
                                 30001, "Zandrovi Program"));
    panes = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1024, 1024);
    // Repaints of the fresh window would mix with what each test looks for.
    wkit::WMessageEnable(MessageKind::Expose, false);
    // Cleared after Expose is switched off, so that neither the messages from opening the window
    // nor a late repaint is left in the queue.
    wkit::clear_messages();
  }
  void TearDown() override {
    wkit::end_script();
    wkit::WindowClose();
    // Mouse kinds off and Expose on is the state the next SetUp expects. A test that failed
    // halfway may have left them otherwise.
    wkit::WMessageEnable(MessageKind::ButtonDown, false);
    wkit::WMessageEnable(MessageKind::ButtonUp, false);
    wkit::WMessageEnable(MessageKind::MouseMove, false);
    wkit::WMessageEnable(MessageKind::Expose, true);
  }
  // The Qt widget behind the plot pane, for sending real Qt events to it and for reaching its
  // window and splitter.
  QWidget* plot_widget() const { return wkit::detail::drawable(panes.plot); }
  // Takes messages until the queue reports None and returns them in order of arrival. It does not
  // block, unlike wait_message, so an empty result is a valid outcome that tests check for.
  static std::vector<wkit::Message> drain() {
    std::vector<wkit::Message> out;
    for (auto m = wkit::peek_message(); m.kind != MessageKind::None; m = wkit::peek_message())
      out.push_back(m);
    return out;
  }
  wkit::Panes panes;
};

TEST_F(Kit, StartsHeadlessOnTheFixedScreenWithBundledFonts) {
  EXPECT_EQ(wkit::screen_width(), 1280);
  EXPECT_EQ(wkit::screen_height(), 1024);
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
  const auto families = QFontDatabase::families();
  for (const char* f : {"Liberation Mono", "Liberation Sans", "Liberation Serif", "DejaVu Sans"})
    EXPECT_TRUE(families.contains(f)) << f;
  // Handle 0 is the root window.
  EXPECT_EQ(wkit::window_title(0), "Zandrovi Program");
  // A program started from here inherits the plain platform, not the screen
  // file of this process (removed once read).
  EXPECT_EQ(platform::get_env("QT_QPA_PLATFORM").value_or(""), "offscreen");
  wkit::WCursorShape(wkit::CursorShape::Wait);
  EXPECT_EQ(wkit::cursor_shape(), wkit::CursorShape::Wait);
  // The shape is set on the top-level window, so the panes inside it show it as well.
  EXPECT_EQ(plot_widget()->window()->cursor().shape(), Qt::WaitCursor);
  wkit::WCursorShape(wkit::CursorShape::Drag);
  EXPECT_EQ(plot_widget()->window()->cursor().shape(), Qt::SizeAllCursor);
  // Put back to the arrow so that the shape does not carry over into another test.
  wkit::WCursorShape(wkit::CursorShape::Arrow);
}

TEST_F(Kit, SplitGivesTwoPanesThatShareTheWindow) {
  ASSERT_GT(panes.text, 0);
  ASSERT_GT(panes.plot, 0);
  EXPECT_NE(panes.text, panes.plot);
  const int sum = wkit::window_width(panes.text) + wkit::window_width(panes.plot);
  // The divider and frame take a few of the 800 pixels, so the panes add up to a little less than
  // the window.
  EXPECT_GT(sum, 780);
  EXPECT_LE(sum, 800);
  EXPECT_NEAR(wkit::window_width(panes.text), wkit::window_width(panes.plot), 10);
  EXPECT_EQ(wkit::window_panes().plot, panes.plot);
  // A second split keeps the panes.
  EXPECT_EQ(wkit::WindowSplit(wkit::SplitStyle::Stacked, 1, 1).plot, panes.plot);
  wkit::text_pane_append(" => first line");
  wkit::text_pane_append("second");
  // Appending puts a newline between lines and none after the last.
  EXPECT_EQ(wkit::text_pane_text(), " => first line\nsecond");
}

TEST_F(Kit, ChildWindowsSelectionAndErrors) {
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 10, 10, 300, 200, "Info Window");
  ASSERT_GT(child, panes.plot);
  EXPECT_EQ(wkit::window_width(child), 300);
  EXPECT_TRUE(wkit::WindowSelect(child));
  EXPECT_EQ(wkit::selected_window(), child);
  EXPECT_TRUE(wkit::WindowCloseChild(child));
  EXPECT_FALSE(wkit::window_exists(child));
  // Closing the selected window makes the root the selected one again.
  EXPECT_EQ(wkit::selected_window(), 0);

  EXPECT_FALSE(wkit::error_flag());
  // The handle of a closed window is refused and raises the error flag. The flag is cleared
  // between the cases so that each one has to raise it anew.
  EXPECT_FALSE(wkit::WindowSelect(child));
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();
  EXPECT_FALSE(wkit::WindowCloseChild(0));  // the root is not a child
  EXPECT_TRUE(wkit::error_flag());
  wkit::clear_error();
  // One root is already open from SetUp, so a second is refused.
  EXPECT_FALSE(wkit::WindowOpen(wkit::WindowOption::None, 0, 0, 10, 10, 0, "second root"));
  EXPECT_TRUE(wkit::error_flag());
}

TEST_F(Kit, EditorsInPanesAndChildWindows) {
  const int info = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 400, 300, "Info Window");
  ASSERT_TRUE(wkit::WindowSelect(info));
  // A name of a single blank opens an empty editor without reading a file.
  ASSERT_TRUE(wkit::WEditFile(" ", wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed));
  EXPECT_EQ(wkit::editor_length(info), 0);
  // Positions count from 1, so the length plus one is the place just after the last character.
  for (const char* line : {"first\n", "second\n"})
    ASSERT_TRUE(wkit::WEditPutTextPart(line, wkit::editor_length(info) + 1));
  ASSERT_TRUE(wkit::WEditPutTextPart(">", 1));
  // A position beyond the end is taken as the end.
  ASSERT_TRUE(wkit::WEditPutTextPart("end", 10000));
  // The parts add up to 1 for ">", 6 for "first" with its newline, 7 for "second" with its newline
  // and 3 for "end", which is 17.
  EXPECT_EQ(wkit::editor_length(info), 17);
  EXPECT_EQ(static_cast<QPlainTextEdit*>(wkit::detail::drawable(info))->toPlainText().toStdString(),
            ">first\nsecond\nend");

  const auto file = (std::filesystem::temp_directory_path() / ("telk_wkit_edit_" + std::to_string(::getpid()) + ".txt")).string();
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fputs("line 1\nline 2\n", f); std::fclose(f); }
  ASSERT_TRUE(wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Sans));
  // Two lines of six characters, each with a newline, make 14.
  EXPECT_EQ(wkit::editor_length(info), 14);
  std::remove(file.c_str());
  // The file was removed on the line before, so the same call now fails and raises the error flag.
  EXPECT_FALSE(wkit::WEditFile(file, wkit::EditorOption::None, wkit::EditorFont::Sans));
  EXPECT_TRUE(wkit::error_flag());

  ASSERT_TRUE(wkit::WindowSelect(panes.text));
  ASSERT_TRUE(wkit::WEditFile(" ", wkit::EditorOption::ReadOnly, wkit::EditorFont::Fixed));
  ASSERT_TRUE(wkit::WEditPutTextPart(" => START", 1));
  EXPECT_EQ(wkit::text_pane_text(), " => START");
  ASSERT_TRUE(wkit::WindowSelect(panes.plot));
  // The plot pane takes no editor, and its editor length reads as -1 rather than 0, which would
  // mean an empty editor.
  EXPECT_FALSE(wkit::WEditFile(" ", wkit::EditorOption::None, wkit::EditorFont::Fixed));
  EXPECT_EQ(wkit::editor_length(panes.plot), -1);
}

// A wrapped read-only pane as narrow as the main program's on a 1024 x 768
// screen breaks its lines between fields, never between a label and its
// figure; its text and what is copied from it are the text put in.
TEST_F(Kit, WrappedPaneKeepsEachLabelWithItsValue) {
  const int info = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 345, 300, "Info Window");
  ASSERT_TRUE(wkit::WindowSelect(info));
  ASSERT_TRUE(wkit::WEditFile(" ", wkit::EditorOption::ReadOnly | wkit::EditorOption::WordWrap,
                              wkit::EditorFont::Fixed));
  auto* editor = static_cast<QPlainTextEdit*>(wkit::detail::drawable(info));
  ASSERT_NE(editor, nullptr);
  // Sets the widget itself to the narrow width, so the wrapping checked below does not hang on the
  // window's frame.
  editor->resize(345, 300);
  const std::vector<std::string> lines = {
      " => R-Factors:   11.5      16.9     Chi2:  6.83     DW-Stat.:  0.3134   Patt#:  1",
      " => Rp:  14.0     Rwp:  19.2     Rexp:    7.36                        Chi2:  6.83",
      " => Global user-weigthed Chi2 (Bragg contrib.):         7.0759"};
  std::string all;
  for (const auto& l : lines) {
    ASSERT_TRUE(wkit::WEditPutTextPart(l + "\n", wkit::editor_length(info) + 1));
    all += l + "\n";
  }
  // Lets pending resize and layout work finish before the screen lines are read.
  QApplication::processEvents();
  int broken = 0;
  // A text block is one line of the text put in; its layout holds the screen lines that block was
  // broken into.
  for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    ASSERT_NE(layout, nullptr);
    const QString text = b.text();
    broken += layout->lineCount() > 1;
    // The last screen line of a block is left out, since the text ends there and no break follows
    // it.
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
      // Trimmed because a break can leave blanks after the colon, which would hide a label at the
      // end of the line.
      const QString end = text.mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).trimmed();
      EXPECT_FALSE(end.endsWith(':')) << "a screen line ends on a label: " << end.toStdString();
    }
  }
  // Without a single wrapped line the loop above would have checked nothing and still passed.
  EXPECT_GT(broken, 0) << "the pane is narrow enough to wrap";
  // Whatever keeps a label with its value must not show up in the text, so the editor has to give
  // back exactly the lines put in.
  EXPECT_EQ(wkit::detail::editor_text(*editor), all);
  editor->selectAll();
  editor->copy();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), all);
}

// Lines put into an editor while no event loop runs (a job inside a
// handler) are painted at once, and a burst of them only every 40 ms.
TEST_F(Kit, EditorLinesArePaintedAtOnceButThrottled) {
  // Counts paint events on their way to the viewport. Returning false lets them through, so the
  // editor still paints itself.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  ASSERT_TRUE(wkit::WindowSelect(panes.text));
  auto* editor = static_cast<QPlainTextEdit*>(wkit::detail::drawable(panes.text));
  ASSERT_NE(editor, nullptr);
  QApplication::processEvents();
  // Installed on the viewport because a scrolling Qt editor receives its paint events there and
  // not on the outer widget.
  editor->viewport()->installEventFilter(&counter);
  // Longer than the 40 ms between paints, so the next line is not held back by an earlier one.
  // Paints that arrive meanwhile are wiped by the reset that follows.
  QTest::qWait(60);
  counter.paints = 0;
  ASSERT_TRUE(wkit::WEditPutTextPart("first line\n", wkit::editor_length(panes.text) + 1));
  EXPECT_EQ(counter.paints, 1) << "painted without an event loop";
  for (int i = 0; i < 2000; ++i) wkit::text_pane_append("line " + std::to_string(i));
  // Fewer than one paint for ten lines. At one paint in 40 ms, 200 paints would need a burst of 8
  // seconds.
  EXPECT_LT(counter.paints, 200) << "a burst is throttled";
  QTest::qWait(60);
  const int before = counter.paints;
  wkit::text_pane_append("after a pause");
  // After another quiet spell a single line is again painted at once, and exactly once.
  EXPECT_EQ(counter.paints, before + 1);
  editor->viewport()->removeEventFilter(&counter);
}

TEST_F(Kit, DrawsInGraphicsUnitsWithRedInTheLowByte) {
  ASSERT_TRUE(wkit::WindowSelect(panes.plot));
  const int w = wkit::window_width(panes.plot), h = wkit::window_height(panes.plot);
  ASSERT_TRUE(wkit::IGrUnits(0, 0, float(w), float(h)));  // one unit a pixel, y upwards
  ASSERT_TRUE(wkit::IGrAreaClear());
  ASSERT_TRUE(wkit::IGrColourN(0x0000ffu));  // red
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  ASSERT_TRUE(wkit::IGrRectangle(10, 10, 20, 30));
  // Pixel rows count from the top, so row h - 20 is y = 20, inside the rectangle from 10 to 30.
  // Column 25 lies to the right of its edge at 20 and stays white.
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 15, h - 20), 0x0000ff);
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 25, h - 20), 0xffffff);
  ASSERT_TRUE(wkit::IGrColourN(0xff0000u));  // blue
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  ASSERT_TRUE(wkit::IGrMoveTo(40, 50));
  ASSERT_TRUE(wkit::IGrLineTo(90, 50));
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 60, h - 50), 0xff0000);
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 60, h - 60), 0xffffff);
  // A point outside the picture reads as -1, which no colour can be.
  EXPECT_EQ(wkit::picture_pixel(panes.plot, -1, 0), -1);
  // A coordinate that is not a number is refused rather than drawn somewhere.
  EXPECT_FALSE(wkit::IGrLineTo(std::nanf(""), 1));
  // One more than 0xffffff, the largest colour that fits in three bytes.
  EXPECT_FALSE(wkit::IGrColourN(0x1000000u));
  ASSERT_TRUE(wkit::WindowSelect(panes.text));
  // The selected window is now the text pane, which cannot be drawn on.
  EXPECT_FALSE(wkit::IGrRectangle(0, 0, 1, 1));
}

TEST_F(Kit, PolylinesMarkersAndTextDrawnWhileHeldShowAtOnce) {
  ASSERT_TRUE(wkit::WindowSelect(panes.plot));
  const int w = wkit::window_width(panes.plot), h = wkit::window_height(panes.plot);
  ASSERT_TRUE(wkit::IGrUnits(0, 0, float(w), float(h)));
  ASSERT_TRUE(wkit::IGrAreaClear());
  // The pixels below are read while the hold is still on, so they show that the picture itself is
  // up to date without waiting for the release.
  wkit::drawing_hold(true);
  ASSERT_TRUE(wkit::IGrColourN(0x008000u));
  // A point that is not a number breaks the line.
  ASSERT_TRUE(wkit::IGrPolyLine({10, 50, std::nanf(""), 70, 90}, {20, 20, 0, 40, 40}));
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 30, h - 20), 0x008000);
  // The point (60, 30) is halfway between (50, 20) and (70, 40), the ends on either side of the
  // gap. It would be coloured if the line had been joined across it.
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 60, h - 30), 0xffffff);
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 80, h - 40), 0x008000);
  // Coordinate lists of different lengths are refused.
  EXPECT_FALSE(wkit::IGrPolyLine({1, 2}, {1}));
  ASSERT_TRUE(wkit::IGrMarkers({100}, {100}, 5));
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 102, h - 100), 0x008000);
  // The marker has ink two pixels along its row but none two pixels along the diagonal, so neither
  // a filled shape nor a diagonal cross would pass.
  EXPECT_EQ(wkit::picture_pixel(panes.plot, 102, h - 102), 0xffffff);
  EXPECT_FALSE(wkit::WGrTextFont(105, 12));
  ASSERT_TRUE(wkit::WGrTextFont(102, 20));
  ASSERT_TRUE(wkit::WGrTextString(150, 150, "WWW", wkit::TextAlign::Left));
  // Counts pixels of exactly the drawing colour in the 20 rows above y = 150, so blended edges of
  // the letters add nothing.
  int ink = 0;
  for (int x = 150; x < 200; ++x)
    for (int y = h - 170; y < h - 150; ++y) ink += wkit::picture_pixel(panes.plot, x, y) == 0x008000;
  EXPECT_GT(ink, 20);
  // Released so that later drawing is not held.
  wkit::drawing_hold(false);
}

TEST(KitScriptText, StepsFromLinesAndBadLines) {
  using K = wkit::ScriptStep::Kind;
  wkit::Script s;
  std::string why;
  // Eleven lines give ten steps, as the comment yields none. The parser fills the script and, on
  // failure, the reason.
  ASSERT_TRUE(wkit::parse_script("# comment\nmenu 40001\nselector /tmp/a b.pcr\nselector\nbox 2\n"
                                 "drag 2 0.1 0.2 0.3 0.4\nclick 2 3 0.5 0.5\nsnapshot 0 /tmp/x y.png\n"
                                 "field 7 101 some text\nbutton 1 101\nclose 0\n",
                                 s, why))
      << why;
  ASSERT_EQ(s.size(), 10u);
  EXPECT_EQ(s[0].kind, K::Menu);
  EXPECT_EQ(s[0].id, 40001);
  // The text runs to the end of the line, so blanks within a file name are kept. A selector with
  // nothing after it gives an empty text.
  EXPECT_EQ(s[1].text, "/tmp/a b.pcr");
  EXPECT_EQ(s[2].text, "");
  EXPECT_EQ(s[3].id, 2);
  EXPECT_EQ(s[4].kind, K::Drag);
  EXPECT_FLOAT_EQ(s[4].y2, 0.4f);
  EXPECT_EQ(s[5].id, 3);
  EXPECT_EQ(s[6].text, "/tmp/x y.png");
  EXPECT_EQ(s[7].text, "some text");
  // The second number of a field line is the dialog, and the text starts after it.
  EXPECT_EQ(s[7].dialog, 101);
  EXPECT_EQ(s[9].kind, K::Close);
  for (const char* bad : {"menu x", "jump 3", "drag 1 2 3", "box", "click 1 1 a 2"}) {
    EXPECT_FALSE(wkit::parse_script(std::string("menu 1\n") + bad + "\n", s, why)) << bad;
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;
  }
}

TEST_F(Kit, MouseMessagesCarryButtonAndGraphicsUnitsOnlyWhenSwitchedOn) {
  QWidget* plot = plot_widget();
  ASSERT_NE(plot, nullptr);
  ASSERT_TRUE(wkit::WindowSelect(panes.plot));
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 100, 50));
  const int w = plot->width(), h = plot->height();
  // With units of 100 by 50, a quarter of the width is x = 25. A quarter of the height down from
  // the top is y = 50 - 12.5 = 37.5.
  const QPoint at(w / 4, h / 4);  // x = 25, y = 37.5

  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseMove(plot, QPoint(w / 2, h / 2));
  EXPECT_TRUE(drain().empty()) << "mouse kinds start switched off";

  for (auto k : {MessageKind::ButtonDown, MessageKind::ButtonUp, MessageKind::MouseMove})
    wkit::WMessageEnable(k, true);
  QTest::mousePress(plot, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(plot, Qt::RightButton, Qt::NoModifier, at);
  auto got = drain();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, MessageKind::ButtonDown);
  EXPECT_EQ(got[1].kind, MessageKind::ButtonUp);
  for (const auto& m : got) {
    EXPECT_EQ(m.window, panes.plot);
    // The right button is reported as 3 and the left as 1.
    EXPECT_EQ(m.value1, 3);
    // The tolerance is one pixel expressed in graphics units.
    EXPECT_NEAR(m.x, 25.0, 100.0 / w);
    EXPECT_NEAR(m.y, 37.5, 50.0 / h);
  }
  // Each kind has its own switch: with ButtonDown off, a full click still gives its ButtonUp.
  wkit::WMessageEnable(MessageKind::ButtonDown, false);
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at);
  got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::ButtonUp);
  EXPECT_EQ(got[0].value1, 1);
}

TEST_F(Kit, CloseResizeAndExposeMessages) {
  QCloseEvent ev;
  // Sent straight to the window, as a click on its close button would do. The kit turns it into a
  // message for the root and keeps the window open.
  QApplication::sendEvent(plot_widget()->window(), &ev);
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::CloseRequest);
  EXPECT_EQ(got[0].window, 0);
  EXPECT_TRUE(wkit::window_exists(0)) << "closing is the program's decision";

  ASSERT_TRUE(wkit::window_resize(0, 900, 650));
  bool resized = false;
  // Messages of other kinds may be queued alongside, so only the Resize ones are looked at, and
  // the flag shows that at least one came.
  for (const auto& m : drain())
    if (m.kind == MessageKind::Resize) {
      resized = true;
      EXPECT_EQ(m.window, 0);
      EXPECT_EQ(m.value1, 900);
      EXPECT_EQ(m.value2, 650);
    }
  EXPECT_TRUE(resized);

  // Dragging the divider between the panes resizes the plot pane alone.
  auto* split = qobject_cast<QSplitter*>(plot_widget()->parentWidget());
  ASSERT_NE(split, nullptr);
  split->setSizes({300, 600});
  // Setting the sizes from code does not emit the splitter's signal, which Qt keeps for a handle
  // being moved. It is raised by hand to stand for the drag.
  QMetaObject::invokeMethod(split, "splitterMoved", Q_ARG(int, 300), Q_ARG(int, 1));
  resized = false;
  for (const auto& m : drain())
    if (m.kind == MessageKind::Resize && m.window == panes.plot) {
      resized = true;
      EXPECT_EQ(m.value1, wkit::window_width(panes.plot));
      // The plot pane was given 600 of the 900 pixels; the bound leaves room for the divider.
      EXPECT_GT(m.value1, 500);
    }
  EXPECT_TRUE(resized);

  wkit::WMessageEnable(MessageKind::Expose, true);
  // The update only schedules a repaint. The paint, and with it the Expose message, comes about
  // while drain is taking messages.
  plot_widget()->update();  // as when another window uncovers it
  got = drain();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().kind, MessageKind::Expose);
  EXPECT_EQ(got.back().window, panes.plot);
  wkit::WMessageEnable(MessageKind::Expose, false);
  plot_widget()->update();
  EXPECT_TRUE(drain().empty());
}

TEST_F(Kit, MenusFromTables) {
  EXPECT_EQ(wkit::WMenuGetState(40006, wkit::MenuState::Checked), 1);
  EXPECT_EQ(wkit::WMenuGetState(40005, wkit::MenuState::Checked), 0);
  EXPECT_EQ(wkit::WMenuGetState(40003, wkit::MenuState::Enabled), 0);
  // An unknown item gives -1, distinct from the 0 of a state that is off.
  EXPECT_EQ(wkit::WMenuGetState(99999, wkit::MenuState::Enabled), -1);

  // A chosen item gives its command; its check mark stays the program's.
  QAction* seq = nullptr;
  // The action is looked up by its text among the actions of the whole window, which also reaches
  // items inside a popup.
  for (QAction* a : plot_widget()->window()->findChildren<QAction*>())
    if (a->text() == "Sequential") seq = a;
  ASSERT_NE(seq, nullptr);
  // Triggering the action does what choosing the item with the mouse would do.
  seq->trigger();
  auto got = drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, MessageKind::Command);
  EXPECT_EQ(got[0].value1, 40005);
  EXPECT_EQ(wkit::WMenuGetState(40005, wkit::MenuState::Checked), 0);
  ASSERT_TRUE(wkit::WMenuSetState(40005, wkit::MenuState::Checked, 1));
  EXPECT_EQ(wkit::WMenuGetState(40005, wkit::MenuState::Checked), 1);

  ASSERT_TRUE(wkit::WMenuSetString(40001, "Load file"));
  EXPECT_EQ(wkit::menu_string(40001), "Load file");
  ASSERT_TRUE(wkit::WMenuItemInsert(40005, 40010, "Cyclic"));
  EXPECT_EQ(wkit::menu_string(40010), "Cyclic");
  // The number 40006 already belongs to "Normal", and numbers must stay unique since a command
  // carries nothing else to tell items apart.
  EXPECT_FALSE(wkit::WMenuItemInsert(40005, 40006, "taken"));
}

TEST(KitMenuTables, Validation) {
  struct Case {
    wkit::MenuTable table;
    const char* why;  // part of the reason, empty when valid
  };
  // kMenu is valid although its popup has number 0; a plain item with 0 is refused. Numbers must
  // differ across the whole table, so the same number in two separate popups is still found.
  const Case cases[] = {
      {kMenu, ""},
      {{0, {item(1, "A")}}, "resource"},
      {{5, {}}, "empty"},
      {{5, {item(1, "A"), item(1, "B")}}, "twice"},
      {{5, {popup("P", {item(2, "A")}), popup("Q", {item(2, "B")})}}, "twice"},
      {{5, {item(0, "A")}}, "no item number"},
      {{5, {item(3, "")}}, "without text"},
  };
  for (const Case& c : cases) {
    std::string why;
    const bool ok = wkit::validate_menu(c.table, why);
    // An empty expected reason stands for a valid table, so the result must match whether one is
    // given.
    EXPECT_EQ(ok, std::string(c.why).empty()) << why;
    if (!ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST_F(Kit, TimersArriveThroughTheWaitAndStop) {
  ASSERT_TRUE(wkit::start_timer(7, 5, false));
  const auto m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::Timer);
  EXPECT_EQ(m.value1, 7);

  ASSERT_TRUE(wkit::start_timer(8, 1, true));
  // Stopped before any events are handled, so the 20 ms that follow must bring no message. A
  // second stop finds no such timer and gives false.
  EXPECT_TRUE(wkit::stop_timer(8));
  QTest::qWait(20);
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(wkit::stop_timer(8));
  EXPECT_FALSE(wkit::start_timer(9, -1, false));
}

TEST_F(Kit, ScriptFeedsMenuDragAndCloseThenEnds) {
  for (auto k : {MessageKind::ButtonDown, MessageKind::ButtonUp, MessageKind::MouseMove})
    wkit::WMessageEnable(k, true);
  ASSERT_TRUE(wkit::WindowSelect(panes.plot));
  // The drag below is given in these units, 10 to 20 across and 0 to 1 upwards, not in pixels.
  ASSERT_TRUE(wkit::IGrUnits(10, 0, 20, 1));
  const auto shot = (std::filesystem::temp_directory_path() / ("telk_wkit_shot_" + std::to_string(::getpid()) + ".png")).string();
  wkit::ScriptStep drag = step(K::Drag, 1);
  drag.window = panes.plot;
  drag.x1 = 12, drag.y1 = 0.25f, drag.x2 = 18, drag.y2 = 0.75f;
  wkit::ScriptStep snap = step(K::Snapshot);
  snap.text = shot;
  // The steps are played one after another as the program waits for messages, so the waits below
  // follow their order.
  wkit::set_script({step(K::Menu, 40001), drag, snap, step(K::Close)});

  auto m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40001);
  m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::MouseMove) << "the pointer comes to the point first";
  EXPECT_NEAR(m.x, 12, 0.05);
  m = wkit::wait_message();
  EXPECT_EQ(m.kind, MessageKind::ButtonDown);
  EXPECT_NEAR(m.x, 12, 0.05);
  EXPECT_NEAR(m.y, 0.25, 0.01);
  int moves = 0;
  // Counts the moves between press and release. The loop leaves the first message of another kind
  // in m, which has to be the release.
  for (m = wkit::wait_message(); m.kind == MessageKind::MouseMove; m = wkit::wait_message()) ++moves;
  EXPECT_GT(moves, 0);
  EXPECT_EQ(m.kind, MessageKind::ButtonUp);
  EXPECT_NEAR(m.x, 18, 0.05);
  EXPECT_NEAR(m.y, 0.75, 0.01);
  // A snapshot gives no message of its own, so a single wait covers both steps.
  m = wkit::wait_message();  // the snapshot, then the close step
  EXPECT_EQ(m.kind, MessageKind::CloseRequest);
  QImage img(QString::fromStdString(shot));
  // The picture is as wide as the root window opened in SetUp.
  EXPECT_EQ(img.width(), 800);
  std::remove(shot.c_str());
  // The script is used up: the program is asked to close, never left waiting.
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);
  EXPECT_FALSE(wkit::script_failed());
}

// A program computing lets the kit work: a wait step holds the steps after
// it until the pane shows its text, then they run there, up to an answer
// step, which stays for the question that asks for it.
TEST_F(Kit, WaitStepsRunWhileTheProgramComputes) {
  wkit::Script steps;
  std::string why;
  // Two steps follow the wait, then an answer, then a wait that is never met. The test takes them
  // apart stage by stage.
  ASSERT_TRUE(wkit::parse_script("wait CYCLE: 2\nmenu 40001\nclose 0\nbox 1 Stop\nwait never shown\n", steps, why))
      << why;
  wkit::set_script(steps);
  wkit::text_pane_append(" => CYCLE: 1");
  // Handling events is what drives the script here; the pane holds "CYCLE: 1" and the step looks
  // for "CYCLE: 2", so nothing is queued yet.
  wkit::process_events();
  EXPECT_EQ(wkit::queued_messages(), 0u) << "ran before the pane showed the text";
  wkit::text_pane_append(" => CYCLE: 2");
  wkit::process_events();
  const auto got = drain();
  // The menu and close steps ran in one go, and the box step gave no message because it is kept as
  // an answer.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, MessageKind::Command);
  EXPECT_EQ(got[1].kind, MessageKind::CloseRequest);
  wkit::ScriptStep answer;
  ASSERT_TRUE(wkit::take_script_answer(K::Box, answer));
  EXPECT_EQ(answer.text, "Stop");
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // Unmet when the program waits: nothing can show it any more.
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("never shown"), std::string::npos);
  wkit::text_pane_clear();
}

// A hold step keeps the script until its file exists: what an outside
// driver makes once it has seen the windows.
TEST_F(Kit, HoldStepWaitsForItsFile) {
  const std::string seen = ::testing::TempDir() + "wkit_hold_seen_" + std::to_string(::getpid());
  // A file left from an earlier run would end the hold at once.
  std::remove(seen.c_str());
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("hold " + seen + "\nmenu 40001\n", steps, why)) << why;
  wkit::set_script(steps);
  // Taken before the thread starts, so the measured time covers its whole sleep of 300 ms.
  const auto start = std::chrono::steady_clock::now();
  // The file has to come from another thread, as this one is blocked in wait_message until the
  // hold ends.
  std::thread maker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(seen) << "seen\n";
  });
  const auto m = wkit::wait_message();
  // The thread uses the local file name by reference and must have ended before the test returns;
  // destroying a thread that is still joinable ends the process.
  maker.join();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  std::remove(seen.c_str());
}

TEST_F(Kit, ScriptFailsOnADisabledItemOrAQuestionWithoutAnswer) {
  // Item 40003 is disabled in kMenu. The script stops at it, so the close request comes first and
  // the command of 40001 does not.
  wkit::set_script({step(K::Menu, 40003), step(K::Menu, 40001)});
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("disabled"), std::string::npos) << wkit::script_failure();

  wkit::set_script({step(K::Menu, 40001)});
  wkit::ScriptStep answer;
  // The next step is a menu choice, which cannot answer a box, so the question fails the script
  // instead of waiting for an answer.
  EXPECT_FALSE(wkit::take_script_answer(K::Box, answer));
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);

  // Answers are taken in order: the question gets the box with 6, and the one with 1 stays behind.
  wkit::set_script({step(K::Box, 6), step(K::Box, 1)});
  ASSERT_TRUE(wkit::take_script_answer(K::Box, answer));
  EXPECT_EQ(answer.id, 6);
  // An answer left over when the program waits was never asked for.
  EXPECT_EQ(wkit::wait_message().kind, MessageKind::CloseRequest);
  EXPECT_TRUE(wkit::script_failed());
}

}  // namespace
