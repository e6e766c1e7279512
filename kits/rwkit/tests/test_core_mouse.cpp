// Mouse call-backs of the call-back kit driven by QTest: clicks, moves,
// the rubber band and its rectangle, masks, cursors, pixel fractions.
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include "kits/rwkit/tests/core_helpers.h"

namespace {

using namespace rwkit;

// Sends synthetic Qt mouse events to the central widget of a main window and checks what the kit's
// mouse call-back receives. SetUp makes the window and finds the widget, capture installs a
// call-back that stores its arguments, and the tests compare the stored events with the input.
// Moves are left out unless record_moves is set, since a drag would otherwise add its own to the
// counts.
struct Event {
  int event;
  Point p1, p2;
  Rect rect;
  int keys;
};

class CoreMouse : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(rwkit_test::kOffscreen);
    ASSERT_TRUE(initialise_kit());
  }
  void SetUp() override {
    MainWindowSpec spec;
    spec.title = "Mouse";
    spec.left = 0.1, spec.top = 0.1, spec.width = 0.5, spec.height = 0.5;
    window = create_main_window(spec);
    ASSERT_NE(window, 0);
    // The kit gives out a handle, not a widget, so the view is found as the centre of the visible
    // QMainWindow.
    for (QWidget* tw : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMainWindow*>(tw); m && m->isVisible()) view = m->centralWidget();
    ASSERT_NE(view, nullptr);
    Target t;
    // Records an empty drawing, so the pixel checks start from an unmarked area.
    start_autopaint(window, t);
    end_autopaint(t);
  }
  void TearDown() override {
    // A call-back may already have closed the window.
    if (window_exists(window)) destroy_window(window);
    process_events();
  }
  void capture(int mask) {
    // The routine refers to this fixture. A second call for the same window replaces the routine
    // and its mask.
    ASSERT_TRUE(capture_mouse_events(window, [this](int e, Point a, Point b, int w, Rect r, int k) {
      EXPECT_EQ(w, window);
      if (e != MouseMove || record_moves) events.push_back({e, a, b, r, k});
      return 0;
    }, mask));
  }
  // The button stays down on return, so a test can look at the rubber band first. The caller must
  // send the release.
  void drag(QPoint from, QPoint mid, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, mid);
    QTest::mouseMove(view, to);
  }
  int window = 0;
  QWidget* view = nullptr;
  std::vector<Event> events;
  bool record_moves = false;
};

TEST_F(CoreMouse, ClicksMovesAndTheZoomRectangle) {
  capture(39424);  // the zoom mask: click, right click, move, rectangle
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 80));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, MouseLeftClick);
  EXPECT_EQ(events[0].p1.x, 100);
  EXPECT_EQ(events[0].p1.y, 80);
  // a press that moves less than the drag distance is still a click
  QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseMove(view, QPoint(51, 50));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(51, 50));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].event, MouseLeftClick);
  // The click is reported at the press, x = 50, not at the release, x = 51.
  EXPECT_EQ(events[1].p1.x, 50);

  // dragged up and to the left: the rubber band inverts the white, the
  // rectangle comes normalised
  drag(QPoint(300, 200), QPoint(280, 190), QPoint(120, 60));
  const QImage during = view->grab().toImage();
  // Column 120 is the band's left edge, inverted from white to black. The next pixel checked,
  // (200, 130), lies inside and stays white: just the outline is drawn.
  EXPECT_EQ(during.pixel(120, 130), qRgb(0, 0, 0));
  EXPECT_EQ(during.pixel(200, 130), qRgb(255, 255, 255));
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 60));
  ASSERT_EQ(events.size(), 3u);
  const Event& z = events[2];
  EXPECT_EQ(z.event, MouseRectangle);
  EXPECT_EQ(z.rect.left, 120);
  EXPECT_EQ(z.rect.top, 60);
  EXPECT_EQ(z.rect.right, 300);
  EXPECT_EQ(z.rect.bottom, 200);
  // The two points follow the normalised rectangle as well: p1 is its top left corner, although
  // the drag ended there.
  EXPECT_EQ(z.p1.x, 120);
  EXPECT_EQ(z.p2.y, 200);
  // the band is gone after the release
  EXPECT_EQ(view->grab().toImage().pixel(120, 130), qRgb(255, 255, 255));

  QTest::mouseClick(view, Qt::RightButton, Qt::ShiftModifier, QPoint(10, 20));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[3].event, MouseRightClick);
  // Shift held during the click sets bit 4 of the keys.
  EXPECT_EQ(events[3].keys & 4, 4);
  record_moves = true;
  QTest::mouseMove(view, QPoint(320, 100));
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[4].event, MouseMove);
  double fx = 0, fy = 0;
  point_to_portion(window, events[4].p1, fx, fy);
  // Pixel 320 is divided by the whole width, so a pixel equal to the width gives exactly 1.
  EXPECT_DOUBLE_EQ(fx, 320.0 / view->width());
  EXPECT_DOUBLE_EQ(fy, 100.0 / view->height());
  EXPECT_DOUBLE_EQ(x_pixel_to_portion(window, view->width()), 1.0);
  EXPECT_DOUBLE_EQ(y_pixel_to_portion(window, 0), 0.0);
}

TEST_F(CoreMouse, MasksFilterTheEvents) {
  capture(6656);  // the picking tools: click, right click, move; no rectangle
  drag(QPoint(300, 200), QPoint(280, 190), QPoint(120, 60));
  EXPECT_EQ(view->grab().toImage().pixel(120, 130), qRgb(255, 255, 255));  // no band
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 60));
  ASSERT_EQ(events.size(), 1u);
  // With rectangles masked out, even a long drag counts as a left click at the press point, x =
  // 300.
  EXPECT_EQ(events[0].event, MouseLeftClick);
  EXPECT_EQ(events[0].p1.x, 300);

  events.clear();
  capture(MouseRightClick);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(view, QPoint(30, 30));
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
  // Three inputs, one event: the left click and the move are filtered out.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, MouseRightClick);

  ASSERT_TRUE(release_mouse(window));
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(CoreMouse, ACallBackMayCloseItsWindow) {
  ASSERT_TRUE(capture_mouse_events(window, [](int, Point, Point, int w, Rect, int) {
    // The window goes away while its own mouse event is still being handled; neither the return
    // from here nor the later event processing may touch it.
    destroy_window(w);
    return 0;
  }, MouseLeftClick));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(window_exists(window));
  process_events();
}

TEST_F(CoreMouse, ACallBackMayReplaceItselfAndCursorsFollow) {
  int second = 0;
  ASSERT_TRUE(capture_mouse_events(window, [&](int, Point, Point, int w, Rect, int) {
    // Replaces the routine that is running at this moment. The first click installs the new one
    // and the second reaches it, so second ends at 1, not 2.
    capture_mouse_events(w, [&](int, Point, Point, int, Rect, int) { return ++second, 0; }, MouseLeftClick);
    return 0;
  }, MouseLeftClick));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(second, 1);
  ASSERT_TRUE(redefine_window(window, load_cursor(32515)));
  EXPECT_EQ(window_cursor(window), 32515);
  EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
  ASSERT_TRUE(redefine_window(window, load_cursor(32512)));
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
