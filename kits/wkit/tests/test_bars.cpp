// Status bars, toolbars, menu prompts and accelerators, windows kept on
// top, the wheel; OK/Cancel boxes, selections of several files and the
// colour chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <fstream>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
// Initialised with the namespace's other globals, before any test runs, because Qt picks its
// platform when the application object is made. The suite's set-up asserts that it worked.
const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

using wkit::MessageKind;
using K = wkit::ScriptStep::Kind;

// Makes a plain item without children; a submenu is made by filling children afterwards, as SetUp
// does for "File" with id 0.
wkit::MenuItem item(int id, const std::string& text, const std::string& prompt = {}, const std::string& key = {}) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.prompt = prompt;
  m.shortcut = key;
  return m;
}

// Waits for the next message that is not an Expose or Resize, which windows cause by themselves
// and at times a test cannot foresee. Other kinds are returned, even unexpected ones, so that the
// test sees them.
wkit::Message next() {
  auto m = wkit::wait_message();
  while (m.kind == MessageKind::Expose || m.kind == MessageKind::Resize) m = wkit::wait_message();
  return m;
}

// A 24 x 24 PNG of one colour.
std::string image(const fs::path& dir, const char* name, Qt::GlobalColor c) {
  // A format without transparency, so that the toolbar test can count pixels of the exact colour.
  QImage img(24, 24, QImage::Format_RGB32);
  img.fill(c);
  const std::string path = (dir / name).string();
  img.save(QString::fromStdString(path));
  return path;
}

// Gives each test a fresh root window, number 0, 640 by 480 and kept on top, with menu 30001: Open
// (40001), Help (40002) and Run (40003). The library is initialised once for the suite and stays
// so between tests.
class Bars : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(wkit::WInitialise());
  }
  void SetUp() override {
    wkit::MenuItem file = item(0, "File");
    file.children = {item(40001, "Open", "Opens a control file", "Ctrl+O"), item(40002, "Help", "", "F1")};
    ASSERT_TRUE(wkit::register_menus({{30001, {file, item(40003, "Run", "Runs the refinement")}}}))
        << wkit::error_text();
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::OnTop, 0, 0, 640, 480, 30001,
                                 "Bars"));
    // Drops what opening the window has queued, so that a test reads only messages it caused
    // itself.
    wkit::clear_messages();
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT does not reach its own end_script; ending the script
    // here keeps leftover steps out of the next test.
    wkit::end_script();
    wkit::WindowClose();
  }
  test_support::TempDir dir{"wkit-bars"};
};

// The first key names no key at all; the second is well formed but already belongs to item 1 of
// the same table. Each refusal must give its own reason.
TEST_F(Bars, MenuTablesRefuseBadOrTakenKeys) {
  for (auto [key, why] : {std::pair{"Ctrl+Nothing", "no key"}, std::pair{"Ctrl+O", "is taken"}}) {
    std::string reason;
    wkit::MenuTable t{30009, {item(1, "A", "", "Ctrl+O"), item(2, "B", "", key)}};
    EXPECT_FALSE(wkit::validate_menu(t, reason));
    EXPECT_NE(reason.find(why), std::string::npos) << reason;
  }
}

TEST_F(Bars, StatusBarPartsTextsAndMenuPrompts) {
  // Three parts, numbered from 1, so that 4 is the first number refused below.
  ASSERT_TRUE(wkit::status_bar_parts(0, {120, 80, -1}, {0, 1, 0}));
  ASSERT_TRUE(wkit::status_bar_text(0, 1, "Cycle 3"));
  ASSERT_TRUE(wkit::status_bar_text(0, 3, "Rwp 12.1"));
  // With a text the call writes a part; without one it reads the part back.
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Cycle 3");
  EXPECT_EQ(wkit::status_bar_text(0, 3), "Rwp 12.1");
  EXPECT_FALSE(wkit::status_bar_text(0, 4, "x"));
  EXPECT_NE(wkit::error_text().find("no status part 4"), std::string::npos);
  // A part of width 0 is refused, and the old bar stays: "Cycle 3" is still read after this.
  EXPECT_FALSE(wkit::status_bar_parts(0, {0}));
  const wkit::Panes panes = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1, 1);
  EXPECT_EQ(wkit::status_bar_text(panes.plot, 1), "Cycle 3") << "the panes share the root's bar";
  EXPECT_TRUE(wkit::window_exists(0));

  // A highlighted menu item shows its prompt over the parts.
  auto* root = qobject_cast<QMainWindow*>(QApplication::topLevelWidgets().front()->window());
  // The order of the top-level widgets is not fixed, so the main window is searched for by type.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w)) root = m;
  ASSERT_NE(root, nullptr);
  // The flag comes from WindowOption::OnTop in SetUp.
  EXPECT_TRUE(root->windowFlags() & Qt::WindowStaysOnTopHint);
  QAction* open = nullptr;
  for (QAction* a : root->findChildren<QAction*>())
    if (a->text() == "Open") open = a;
  ASSERT_NE(open, nullptr);
  // Sends the status tip that pointing at the item would send, so no pointer has to be moved over
  // an open menu.
  open->showStatusText(root);
  EXPECT_EQ(wkit::status_bar_prompt(0), "Opens a control file");
  EXPECT_EQ(open->shortcut().toString(), "Ctrl+O");
  // Qt gives shortcuts to the active window, so the root is made active before the keys are
  // pressed.
  root->activateWindow();
  QApplication::setActiveWindow(root);
  QTest::keyClick(root, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(root, Qt::Key_F1);
  std::vector<int> commands;
  // Peeking gives None once the queue is empty, which ends the loop without waiting. Messages of
  // other kinds are dropped, and the commands must come in the order of the keys.
  for (auto m = wkit::peek_message(); m.kind != MessageKind::None; m = wkit::peek_message())
    if (m.kind == MessageKind::Command) commands.push_back(m.value1);
  EXPECT_EQ(commands, (std::vector<int>{40001, 40002})) << "the keys are the items' commands";

  // Child windows carry bars of their own.
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 300, 200, "Detector");
  ASSERT_TRUE(wkit::status_bar_parts(child, {100, -1}));
  ASSERT_TRUE(wkit::status_bar_text(child, 2, "x = 1.5"));
  EXPECT_EQ(wkit::status_bar_text(child, 2), "x = 1.5");
  // Writing part 2 of the child's bar must leave the root's texts alone.
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Cycle 3");
  const std::string shot = (dir.path / "status.png").string();
  ASSERT_TRUE(wkit::save_status_bar_picture(child, shot));
  // The window was opened 300 wide; the bound leaves room for borders.
  EXPECT_GT(QImage(QString::fromStdString(shot)).width(), 250);
  // Parts given as shares of the width keep them at any width, with their texts.
  ASSERT_TRUE(wkit::status_bar_parts_shared(child, {5000, 2500, -1}));
  ASSERT_TRUE(wkit::status_bar_text(child, 2, "x = 1.5"));
  for (int width : {600, 1200, 400}) {
    ASSERT_TRUE(wkit::window_resize(child, width, 200));
    const double bar = wkit::window_width(child);
    // Shares are in ten-thousandths: 5000 is half the bar and 2500 a quarter. The tolerance is 3%
    // of the whole bar, so a bar 600 wide allows 300 and 150, each give or take 18.
    EXPECT_NEAR(wkit::status_bar_part_width(child, 1), 0.5 * bar, 0.03 * bar) << width;
    EXPECT_NEAR(wkit::status_bar_part_width(child, 2), 0.25 * bar, 0.03 * bar) << width;
  }
  EXPECT_EQ(wkit::status_bar_text(child, 2), "x = 1.5");
  // A share of 0 is refused like a width of 0. The three parts set before remain, so part 4 below
  // does not exist and its width reads -1.
  EXPECT_FALSE(wkit::status_bar_parts_shared(child, {0, -1}));
  EXPECT_EQ(wkit::status_bar_part_width(child, 4), -1);
  // An empty list takes the bar away; writing to it and saving its picture must then fail.
  ASSERT_TRUE(wkit::status_bar_parts(child, {}));
  EXPECT_FALSE(wkit::status_bar_text(child, 1, "gone"));
  EXPECT_FALSE(wkit::save_status_bar_picture(child, shot));
}

// Follows one toolbar from its table to the screen: checks of the table, a disabled button, states
// set through the menu calls, the prompt, the image drawn, and last an image that cannot be read.
TEST_F(Bars, ToolbarButtonsAreCommandsThatFollowTheMenuState) {
  const std::string red = image(dir.path, "open.png", Qt::red), blue = image(dir.path, "run.png", Qt::blue);
  wkit::ToolbarTable t{30101, 24, {}};
  // 40001 and 40003 are also items of the fixture's menu; 40010 is on the toolbar alone and starts
  // disabled.
  t.buttons = {{40001, "Open a file", red}, {0, {}, {}, false, false, true, true}, {40003, "Run", blue, true},
               {40010, "Zoom", "", false, false, false}};
  ASSERT_TRUE(wkit::register_toolbars({t})) << wkit::error_text();
  std::string why;
  // Each bad table is a copy of the good one with a single fault, so that the reason can only be
  // about that fault. The copy is renewed before the second fault.
  wkit::ToolbarTable bad = t;
  bad.size = 20;
  EXPECT_FALSE(wkit::validate_toolbar(bad, why));
  EXPECT_NE(why.find("16, 24 or 32"), std::string::npos);
  bad = t;
  // Index 2 is the "Run" button, as the entry with id 0 stands between the two.
  bad.buttons[2].id = 40001;
  EXPECT_FALSE(wkit::validate_toolbar(bad, why));
  EXPECT_NE(why.find("repeated command 40001"), std::string::npos);

  ASSERT_TRUE(wkit::WMenuToolbar(30101, 0)) << wkit::error_text();
  ASSERT_TRUE(wkit::status_bar_parts(0, {-1}));
  QToolBar* bar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    for (QToolBar* b : w->findChildren<QToolBar*>()) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->iconSize(), QSize(24, 24));
  QAction* zoom = nullptr;
  // The zoom action is kept for the rest of the test: enabling the command must change this same
  // action, not only one made later.
  for (QAction* a : bar->actions())
    if (a->toolTip() == "Zoom") zoom = a;
  ASSERT_NE(zoom, nullptr);
  EXPECT_FALSE(zoom->isEnabled());

  // A click is a command message; the check mark is the program's to set.
  wkit::set_script({wkit::script_step(K::Menu, 40010)});
  // The press is refused and sends no command to wait for, so the loop watches for the script's
  // failure and gives up after five messages.
  for (int i = 0; i < 5 && !wkit::script_failed(); ++i) wkit::wait_message();
  EXPECT_TRUE(wkit::script_failed()) << "a disabled button cannot be pressed";
  wkit::end_script();
  // The menu call reaches 40010 although no menu has it: toolbar buttons share the state calls
  // with menu items.
  ASSERT_TRUE(wkit::WMenuSetState(40010, wkit::MenuState::Enabled, 1));
  EXPECT_TRUE(zoom->isEnabled());
  wkit::set_script({wkit::script_step(K::Menu, 40010)});
  auto m = next();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40010);
  // Set once by command number, the mark must show both in the menu's state and on the button.
  ASSERT_TRUE(wkit::WMenuSetState(40003, wkit::MenuState::Checked, 1));
  EXPECT_EQ(wkit::WMenuGetState(40003, wkit::MenuState::Checked), 1);
  for (QAction* a : bar->actions()) {
    if (a->toolTip() == "Run") {
      EXPECT_TRUE(a->isChecked()) << "the button follows its menu item";
    }
  }
  // Its tooltip is the prompt in the status bar.
  zoom->showStatusText(bar);
  EXPECT_EQ(wkit::status_bar_prompt(0), "Zoom");

  const std::string shot = (dir.path / "toolbar.png").string();
  ASSERT_TRUE(wkit::save_toolbar_picture(30101, shot));
  const QImage img(QString::fromStdString(shot));
  ASSERT_FALSE(img.isNull());
  // The image has 24 x 24 = 576 red pixels. More than 300 proves that it is drawn at about its own
  // size and leaves room for pixels that the style changes.
  int reds = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) reds += img.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(reds, 300) << "the button shows its image";

  // An image that cannot be read is named; the button shows its tooltip.
  wkit::ToolbarTable missing{30102, 32, {{40020, "Fit", (dir.path / "none.png").string()}}};
  // Registering accepts the table although its image does not exist; the file is missed when the
  // toolbar is put into a window.
  ASSERT_TRUE(wkit::register_toolbars({missing}));
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 300, 200, "Fit");
  EXPECT_FALSE(wkit::WMenuToolbar(30102, child));
  EXPECT_NE(wkit::error_text().find("none.png"), std::string::npos) << wkit::error_text();
  // The call above returned false, yet the bar must be in place and its button must send its
  // command.
  wkit::set_script({wkit::script_step(K::Menu, 40020)});
  EXPECT_EQ(next().value1, 40020) << "the toolbar is there all the same";
  wkit::end_script();
  ASSERT_TRUE(wkit::status_bar_parts(child, {-1}));
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Fit")
      for (QToolBar* b : w->findChildren<QToolBar*>()) b->actions().front()->showStatusText(b);
  EXPECT_EQ(wkit::status_bar_prompt(child), "Fit") << "a child window's buttons prompt in its own bar";
  // The second removal fails because the bar is already gone; 39999 was never registered.
  ASSERT_TRUE(wkit::remove_toolbar(30102, child));
  EXPECT_FALSE(wkit::remove_toolbar(30102, child));
  EXPECT_FALSE(wkit::WMenuToolbar(39999, 0));
}

// A command names the window whose menu or toolbar gave it, so that a
// window's own loop can leave the others' commands alone.
TEST_F(Bars, CommandsCarryTheirWindow) {
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 300, 200, "Model");
  ASSERT_GT(child, 0);
  ASSERT_TRUE(wkit::register_menus({{30009, {item(40041, "Exit")}}}));
  ASSERT_TRUE(wkit::window_menu(child, 30009)) << wkit::error_text();
  ASSERT_TRUE(wkit::register_toolbars({{30160, 24, {{40042, "Turn", ""}}}, {30161, 24, {{40043, "Root", ""}}}}));
  ASSERT_TRUE(wkit::WMenuToolbar(30160, child)) << wkit::error_text();
  ASSERT_TRUE(wkit::WMenuToolbar(30161, 0)) << wkit::error_text();
  // Pairs of a command and the window expected with it, 0 being the root: menu and toolbar
  // commands of the root, then those of the child. The root's ones are sent while the child is
  // open, so naming the newest window would fail.
  const std::pair<int, int> cases[] = {{40003, 0}, {40001, 0}, {40043, 0}, {40041, child}, {40042, child}};
  for (const auto& [id, window] : cases) {
    wkit::set_script({wkit::script_step(K::Menu, id)});
    const auto m = next();
    EXPECT_EQ(m.kind, MessageKind::Command) << id;
    EXPECT_EQ(m.value1, id);
    EXPECT_EQ(m.window, window) << id;
    wkit::end_script();
  }
  wkit::remove_toolbar(30161, 0);
  wkit::WindowCloseChild(child);
}

// A toolbar wider than its window (the suite's toolbar on a 1024 x 768
// screen) keeps every button in view with smaller images; one that fits
// keeps its own.
TEST_F(Bars, ToolbarTooWideForItsWindowShowsEveryButton) {
  const std::string red = image(dir.path, "wide.png", Qt::red);
  auto table = [&](int resource, int buttons) {
    // A separator goes before buttons 4, 9, 14 and 19, so 24 buttons have four separators and a
    // table of four buttons has none.
    wkit::ToolbarTable t{resource, 32, {}};
    for (int i = 0; i < buttons; ++i) {
      if (i % 5 == 4) t.buttons.push_back(wkit::toolbar_separator());
      t.buttons.push_back({41000 + i, "Program " + std::to_string(i), red});
    }
    return t;
  };
  ASSERT_TRUE(wkit::register_toolbars({table(30150, 24), table(30151, 4)})) << wkit::error_text();
  // At 32 pixels the 24 images alone need 768, more than the 640 of the root and the 700 of this
  // child; four images need 128 and fit.
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 700, 120, "Narrow");
  // Finds a toolbar by the tooltip of its last button, which differs between the two tables:
  // "Program 23" and "Program 3". Null if there is none.
  auto bar_of = [](const std::string& last) -> QToolBar* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* b = qobject_cast<QToolBar*>(w); b && !b->actions().isEmpty() && b->actions().back()->toolTip() == QString::fromStdString(last))
        return b;
    return nullptr;
  };
  for (int window : {0, child}) {
    ASSERT_TRUE(wkit::WMenuToolbar(30150, window)) << wkit::error_text();
    QToolBar* bar = bar_of("Program 23");
    ASSERT_NE(bar, nullptr);
    // The width the bar asks for must fit its parent, or Qt would hide the last buttons behind an
    // extension arrow.
    EXPECT_LE(bar->sizeHint().width(), bar->parentWidget()->width()) << "window " << window;
    // Smaller than the table's 32, but not below 16, the smallest size a table may have.
    EXPECT_LT(bar->iconSize().width(), 32);
    EXPECT_GE(bar->iconSize().width(), 16);
    // Both windows use the same table, so the bar is removed before the next round, where bar_of
    // might otherwise find this one.
    ASSERT_TRUE(wkit::remove_toolbar(30150, window));
  }
  ASSERT_TRUE(wkit::WMenuToolbar(30151, child)) << wkit::error_text();
  QToolBar* small = bar_of("Program 3");
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->iconSize(), QSize(32, 32));
}

// Buttons may have no tooltip: one with an image shows its image and no tip
// or prompt; one with neither shows its command number on its face, and no
// tip either.  Both send their commands.
TEST_F(Bars, ButtonsWithoutTooltip) {
  const std::string green = image(dir.path, "plain.png", Qt::green);
  wkit::ToolbarTable t{30160, 16, {{40127, "", green}, wkit::toolbar_separator(), {40103, ""}, {40126, "Set"}}};
  std::string why;
  ASSERT_TRUE(wkit::validate_toolbar(t, why)) << why;
  ASSERT_TRUE(wkit::register_toolbars({t})) << wkit::error_text();
  const int child = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu, 0, 0, 300, 200, "Plain");
  ASSERT_TRUE(wkit::WMenuToolbar(30160, child)) << wkit::error_text();
  ASSERT_TRUE(wkit::status_bar_parts(child, {-1}));
  QToolBar* bar = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Plain")
      for (QToolBar* b : w->findChildren<QToolBar*>()) bar = b;
  ASSERT_NE(bar, nullptr);
  // A separator is an action too: it has index 1, which is why the faces below are 0, 2 and 3.
  const auto acts = bar->actions();
  ASSERT_EQ(acts.size(), 4);
  struct Face {
    int action;
    bool icon;
    QString text, tip;
  } faces[] = {{0, true, "", ""}, {2, false, "40103", ""}, {3, false, "Set", "Set"}};
  for (const auto& f : faces) {
    // The face is read from the widget, since what the button shows can differ from its action:
    // 40103 has no tooltip and shows its number.
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(acts[f.action]));
    ASSERT_NE(button, nullptr) << f.action;
    EXPECT_EQ(!acts[f.action]->icon().isNull(), f.icon) << f.action;
    EXPECT_EQ(button->text(), f.text) << f.action;
    EXPECT_EQ(acts[f.action]->statusTip(), f.tip) << f.action;
    // The tip that the pointer resting on the button would show.
    QToolTip::hideText();
    // Qt sends this event itself once the pointer has rested for a while; sending it directly
    // spares the test the delay.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    // With no tip on show the empty text is compared, which is what the first two faces expect.
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), f.tip) << f.action;
  }
  QToolTip::hideText();
  // The table asks for images of 16 pixels; a button kept to that size would cut off the five
  // digits.
  EXPECT_GT(bar->widgetForAction(acts[2])->sizeHint().width(), 20) << "the number is readable";
  acts[0]->showStatusText(bar);
  EXPECT_EQ(wkit::status_bar_prompt(child), "");
  for (int id : {40127, 40103}) {
    wkit::set_script({wkit::script_step(K::Menu, id)});
    EXPECT_EQ(next().value1, id);
    wkit::end_script();
  }
}

// One notch is a press and a release of button 4 for a positive count and 5 for a negative one.
// The script's 2 and -1 thus make three pairs, six messages, with the presses at even i.
TEST_F(Bars, WheelNotchesAreButtonsFourAndFive) {
  wkit::WMessageEnable(MessageKind::ButtonDown, true);
  wkit::WMessageEnable(MessageKind::ButtonUp, true);
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("wheel 0 2 0.5 0.5\nwheel 0 -1 0.5 0.5\n", steps, why)) << why;
  wkit::set_script(steps);
  std::vector<int> buttons;
  for (int i = 0; i < 6; ++i) {
    auto m = next();
    EXPECT_EQ(m.kind, i % 2 ? MessageKind::ButtonUp : MessageKind::ButtonDown);
    EXPECT_NEAR(m.x, 0.5, 0.01);
    buttons.push_back(m.value1);
  }
  EXPECT_EQ(buttons, (std::vector<int>{4, 4, 4, 4, 5, 5}));
  // A wheel step of no notches is refused when the script is read.
  EXPECT_FALSE(wkit::parse_script("wheel 0 0 0.5 0.5", steps, why));
  // Turned off again because the suite shares one initialised library.
  wkit::WMessageEnable(MessageKind::ButtonDown, false);
  wkit::WMessageEnable(MessageKind::ButtonUp, false);
}

TEST_F(Bars, OkCancelBoxes) {
  // The step carries the answer, 1 for OK and 2 for Cancel, and a part of the text expected in the
  // box: "Discard" is found in "Discard the changes?".
  for (auto [answer, expect] : {std::pair{1, 1}, std::pair{2, 2}}) {
    wkit::set_script({wkit::script_step(K::Box, answer, 0, "Discard")});
    EXPECT_EQ(wkit::WMessageBox(wkit::BoxButtons::OkCancel, wkit::BoxIcon::Question, 1, "Discard the changes?", "Edit"),
              expect);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  }
  wkit::end_script();
  // The box holds up the test until it is closed, so the timer is set first and fires while the
  // box is waiting. The script has ended by then, which leaves the box to be answered by the key.
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
        EXPECT_EQ(b->buttons().size(), 2);
        QTest::keyClick(b, Qt::Key_Escape);
      }
  });
  EXPECT_EQ(wkit::WMessageBox(wkit::BoxButtons::OkCancel, wkit::BoxIcon::Question, 1, "Sure?", "Edit"), 2)
      << "Esc is Cancel";
}

TEST_F(Bars, SeveralFilesInOneSelection) {
  const fs::path d = dir.path;
  // c.dat exists as well, so that its refusal at the end is due to the filter and not to a missing
  // file.
  for (const char* n : {"a.xy", "b.xy", "c.dat"}) std::ofstream(d / n) << "1 2\n";
  const std::string a = (d / "a.xy").string(), b = (d / "b.xy").string();
  const auto several = wkit::SelectOption::MustExist | wkit::SelectOption::Multiple;
  std::vector<std::string> paths;
  // In a script step a bar separates the paths of one selection.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, a + "|" + b)});
  ASSERT_TRUE(wkit::WSelectFile("Patterns|*.xy|", several, paths, "Patterns"));
  EXPECT_EQ(paths, (std::vector<std::string>{a, b}));
  std::string text;
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, a + "|" + b)});
  ASSERT_TRUE(wkit::WSelectFile("Patterns|*.xy|", several, text, "Patterns"));
  // The text form is the folder, then each name, with a null after each and one more at the end.
  // The length is given because the text holds nulls: 1 + 4 + 1 + 4 + 2 = 12.
  EXPECT_EQ(text, d.string() + std::string("\0a.xy\0b.xy\0\0", 12));
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, a)});
  ASSERT_TRUE(wkit::WSelectFile("Patterns|*.xy|", several, text, "Patterns"));
  EXPECT_EQ(text, a) << "one file is its path";
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();

  // The same two paths without the Multiple option: the call returns false and the script fails
  // with the reason.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, a + "|" + b)});
  EXPECT_FALSE(wkit::WSelectFile("Patterns|*.xy|", wkit::SelectOption::MustExist, text, "One pattern"));
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("takes one file"), std::string::npos);
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, a + "|" + (d / "c.dat").string())});
  EXPECT_FALSE(wkit::WSelectFile("Patterns|*.xy|", several, paths, "Patterns"));
  EXPECT_TRUE(wkit::script_failed()) << "the filter does not show c.dat";
}

TEST_F(Bars, ColourChooserInRgbOrder) {
  long rgb = 255;
  // 65280 is 256 x 255, full green; the script gives the colour as a decimal number.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, "65280")});
  ASSERT_TRUE(wkit::WSelectColour(rgb));
  EXPECT_EQ(rgb, 65280);
  // A selector step without a text cancels the chooser.
  wkit::set_script({wkit::script_step(K::Selector)});
  EXPECT_FALSE(wkit::WSelectColour(rgb));
  EXPECT_EQ(rgb, 65280) << "cancelled: unchanged";
  EXPECT_EQ(wkit::dialog_exit_button(), 2);
  wkit::end_script();
  // By hand: the chooser starts at the colour given, red + 256 green + 65536 blue.
  rgb = 0x0000FF;  // red
  // As with the message box, the timer is set before the call that waits, and works the chooser
  // while it is open.
  QTimer::singleShot(50, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<QColorDialog*>(w); c && c->isVisible()) {
        EXPECT_EQ(c->currentColor(), QColor(255, 0, 0));
        c->setCurrentColor(QColor(0, 0, 255));
        c->accept();
      }
  });
  ASSERT_TRUE(wkit::WSelectColour(rgb));
  // Full blue is 255 in the highest of the three bytes, 16711680. Red and blue swapped on the way
  // in would fail the check of the starting colour, and swapped on the way out would give 255
  // here.
  EXPECT_EQ(rgb, 65536L * 255);
}

}  // namespace
