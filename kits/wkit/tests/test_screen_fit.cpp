// Windows and dialogs inside the screen (offscreen: 1280 x 1024, no frames):
// centred on their parent, cut to the screen, a tall dialog scrolling so that
// every field can be brought into view.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "kits/wkit/kit_state.h"
#include "kits/wkit/wkit.h"

namespace {

using wkit::FieldKind;

// Centres within a pixel (QRect rounds its centre down).
bool near(QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; }

// Gives a rectangle as position and size for failure messages: x 30, y 40, width 200, height 100
// prints as 30,40 200x100.
std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}
using wkit::WindowOption;

// Numbers the String fields from 1000 and adds an OK button with id 1, so table(301, 80) holds ids
// 1000 to 1079 plus 1. The title carries the field count and shown() finds a dialog by it, so
// tables registered together need different counts.
wkit::DialogTable table(int resource, int fields) {
  wkit::DialogTable t;
  t.resource = resource;
  t.title = "Fields " + std::to_string(fields);
  for (int i = 0; i < fields; ++i) {
    wkit::DialogField f;
    f.id = 1000 + i;
    f.kind = FieldKind::String;
    f.caption = "Field " + std::to_string(i + 1);
    t.fields.push_back(f);
  }
  wkit::DialogField ok;
  ok.id = 1;
  ok.kind = FieldKind::PushButton;
  ok.caption = "OK";
  t.fields.push_back(ok);
  return t;
}

// Matches the exact title among Qt's visible top-level dialogs. A hidden dialog or an unknown
// title gives nullptr, so callers assert on the result before using it.
QDialog* shown(const std::string& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == QString::fromStdString(title))
      return d;
  return nullptr;
}

class ScreenFit : public ::testing::Test {
 protected:
  // Runs once for both tests, so the two tables stay registered while each test opens and closes
  // its own root window.
  static void SetUpTestSuite() {
    ASSERT_TRUE(wkit::WInitialise());
    ASSERT_TRUE(wkit::register_dialogs({table(301, 80), table(302, 3)}));
  }
  void SetUp() override {
    ASSERT_TRUE(wkit::WindowOpen(WindowOption::SystemMenu, wkit::DefaultPosition, wkit::DefaultPosition, 400, 300, 0,
                                 "root"));
    area = QGuiApplication::primaryScreen()->availableGeometry();
    // Read only after WindowOpen, since every test has a new root. The plain pointer must not be
    // used after TearDown closes that window.
    root = wkit::detail::state().root.data();
  }
  void TearDown() override { wkit::WindowClose(); }
  QRect area;
  QWidget* root = nullptr;
};

TEST_F(ScreenFit, RootCentredChildrenInsideAndCentredOnTheRoot) {
  EXPECT_TRUE(near(root->frameGeometry().center(), area.center())) << text(root->frameGeometry());
  // A child asked for off the screen comes inside it; one without a place is centred on the root.
  const int far = wkit::WindowOpenChild(WindowOption::SystemMenu, 5000, 5000, 300, 200, "far");
  const int centred = wkit::WindowOpenChild(WindowOption::SystemMenu, wkit::DefaultPosition, wkit::DefaultPosition,
                                            200, 100, "centred");
  const int given = wkit::WindowOpenChild(WindowOption::SystemMenu, 30, 40, 200, 100, "given");
  QWidget* f = wkit::detail::find_window(far)->top;
  EXPECT_TRUE(area.contains(f->frameGeometry())) << f->x() << "," << f->y();
  EXPECT_TRUE(near(wkit::detail::find_window(centred)->top->frameGeometry().center(), root->frameGeometry().center()));
  // This place is already on the screen, so it must be kept to the pixel, unlike 5000, 5000 above.
  EXPECT_EQ(wkit::detail::find_window(given)->top->pos(), QPoint(30, 40));
  // Taller than the screen: cut to it.
  const int tall = wkit::WindowOpenChild(WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 600,
                                         3000, "tall");
  QWidget* t = wkit::detail::find_window(tall)->top;
  EXPECT_TRUE(area.contains(t->frameGeometry())) << text(t->frameGeometry()) << " in " << text(area);
}

TEST_F(ScreenFit, TallDialogScrollsToEveryFieldShortOneKeepsItsSize) {
  ASSERT_TRUE(wkit::WDialogLoad(301));
  // Modeless, so the call returns with the dialog still open and the test can measure it.
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* d = shown("Fields 80");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(area.contains(d->frameGeometry())) << text(d->frameGeometry()) << " in " << text(area);
  // Proves that the dialog really was cut: its wanted height is larger than the height it got.
  EXPECT_LT(d->height(), d->sizeHint().height());
  EXPECT_LE(std::abs(d->frameGeometry().center().x() - root->frameGeometry().center().x()), 1);
  auto* scroll = d->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // First, middle and last of the 80 String fields.
  for (int id : {1000, 1040, 1079}) {
    QWidget* w = wkit::detail::dialog_field_widget(301, id);
    ASSERT_NE(w, nullptr);
    scroll->ensureWidgetVisible(w);
    QCoreApplication::processEvents();
    // isVisible() would also hold for a field scrolled out of sight; the visible region is empty
    // once the scroll area clips the whole field.
    EXPECT_FALSE(w->visibleRegion().isEmpty()) << id;
  }
  // Checked right after scrolling to the last field and without scrolling to the button itself.
  QWidget* ok = wkit::detail::dialog_field_widget(301, 1);
  EXPECT_FALSE(ok->visibleRegion().isEmpty()) << "the exit buttons stay in view";
  wkit::WDialogUnload(301);

  ASSERT_TRUE(wkit::WDialogLoad(302));
  ASSERT_TRUE(wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless));
  QDialog* s = shown("Fields 3");
  ASSERT_NE(s, nullptr);
  // expandedTo takes the larger width and the larger height, so equality means the dialog is at
  // least as big as its hint both ways. A 200x150 dialog with a 180x160 hint would give 200x160
  // and fail.
  EXPECT_EQ(s->size().expandedTo(s->sizeHint()), s->size());
  EXPECT_FALSE(s->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
  EXPECT_TRUE(near(s->frameGeometry().center(), root->frameGeometry().center()));
  wkit::WDialogUnload(302);
}

}  // namespace
