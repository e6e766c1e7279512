// The call-back kit's main window, menus, toolbars, status bar, message
// loop and scrolling text windows, on the offscreen platform.
#include <cstdio>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>

#include "platform/os.h"
#include "kits/rwkit/line_view.h"
#include "kits/rwkit/tests/core_helpers.h"
#include "kits/wkit/wkit.h"

namespace {

using namespace rwkit;
using rwkit_test::matches_reference;
using rwkit_test::out;

// Builds main windows with menus, toolbars and status panes like those of the plotting programs,
// then acts on them through Qt or through a script and checks the kit's answers. The helpers
// describe the parts, make_main turns them into a window, and its dispatcher appends command ids
// to commands, which the tests compare in order. Text windows are created directly, and their
// LineView is found by the window title to receive keys and mouse events. TearDown closes what is
// left and ends the script, because windows and script outlive a single test.
MenuItem item(int id, const std::string& text, int state = 0, const std::string& hint = {}) {
  MenuItem m;
  define_menu_item(m, text, hint.empty() ? text : hint, {}, id, state);
  return m;
}
MenuItem sep() { return item(0, "", MenuSeparator); }
// A sub-menu has id 0, so it is recognised by its text and not by a number.
MenuItem pop(const std::string& text, std::vector<MenuItem> sub, const std::string& hint = {}) {
  MenuItem m;
  define_menu_item(m, text, hint.empty() ? text : hint, std::move(sub), 0, 0);
  return m;
}

// The tests reach entries by position, separators counted: in the first menu index 7 is Print and
// the last entry is Exit; in the second index 3 is command 212. Moving an entry means changing
// those tests.
std::vector<MenuItem> menu_tree() {
  return {pop("&File",
              {item(101, "&Open pattern file"), item(102, "Open &raw data file"),
               pop("Open &Microstructural file", {item(105, "Open &ZDVR_MIC file"), item(106, "Open &WHP file")}),
               item(113, "&Select files", MenuGrey), sep(),
               pop("save data as ...", {item(121, "save data as XY file", MenuGrey)}), sep(),
               item(130, "&Print", MenuGrey, "Print the current plot"), sep(),
               item(16385, "E&xit", 0, "Exit the Cardomex program")},
              "File and high-level functions"),
          pop("&Plot", {item(201, "&Focus", MenuGrey), item(202, "&Zoom", MenuGrey), sep(), item(212, "&Frame width")},
              "Plot on screen"),
          pop("&Text", {item(803, "&Filename (ON/OFF)", MenuChecked)}, "text display"),
          pop("&Help", {item(1125, "Help Files (ON/OFF)", MenuChecked), sep(), item(1139, "&About")}, "Help and About")};
}

// A button gets its picture from a name or from the number of a standard image; the callers leave
// the other empty or 0. Without a hint the image name is used.
ToolbarItem tool(int id, const std::string& image, int standard = 0, int state = ToolEnabled, const std::string& hint = {}) {
  ToolbarItem t;
  define_toolbar_item(t, image, standard, id, ToolButton, state, hint.empty() ? image : hint);
  return t;
}
// Separators carry id 0, so one of them can be changed later only through its slot.
ToolbarItem bar() {
  ToolbarItem t;
  define_toolbar_item(t, "", 0, 0, ToolSeparator, ToolEnabled, "");
  return t;
}

// The powder toolbar of the older plotting program: 62 items.
std::vector<ToolbarItem> powder_toolbar() {
  std::vector<ToolbarItem> t = {tool(101, "", 8, 4, "This button will open a file in a scrolling window"),
                                tool(129, "", 9, 4, "This button will save the Cardomex setings"), bar(),
                                tool(130, "", 15, 4, "This button will print a plot"), bar(),
                                tool(201, "", 10, 4, "Access to the focus option"),
                                tool(202, "", 13, 4, "Access to the zoom option"), tool(214, "frame_increase"),
                                tool(215, "frame_decrease")};
  const char* nav[] = {"left_stop", "left_arrow", "right_arrow", "right_stop", "right_left", "left_right",
                       "xmin_xmax", "bas_haut",   "haut_bas",    "ymin_ymax",  "up_arrow",   "down_arrow"};
  // The ids follow the order of the names: left_stop is 2001 and down_arrow 2012.
  for (int k = 0; k < 12; ++k) t.push_back(tool(2001 + k, nav[k], 0, ToolHidden));
  t.push_back(bar());
  // bar() gives an enabled separator. This one, slot 22, is hidden together with the group before
  // it: 9 items, 12 buttons, then the separator.
  t.back().state = ToolHidden;
  t.push_back(tool(612, "profile_fit", 0, ToolHidden));
  t.push_back(bar());
  const std::pair<int, const char*> mid[] = {{904, "edit_pcr"},   {927, "ovrin"},      {928, "vesmaran"},
                                             {929, "tandimor"},   {917, "zandrovi"},   {2017, "open_PRF"},
                                             {2020, "lumidor"},   {2021, "zdvr_toolbar"}, {2022, "sorvinel"},
                                             {948, "view_cif"},   {918, "zdvr_seq"},   {919, "zdvr_plot_seq"},
                                             {920, "zdvr_plot_seq_hkl"}, {921, "zdvr_plot_seq_dis"},
                                             {922, "zdvr_plot_seq_mic"}};
  for (auto [id, name] : mid) t.push_back(tool(id, name));
  t.push_back(bar());
  t.push_back(tool(923, "marbix"));
  t.push_back(bar());
  t.push_back(tool(2013, "hkl_moins", 0, ToolHidden));
  t.push_back(tool(2014, "hkl_plus", 0, ToolHidden));
  t.push_back(bar());
  t.push_back(tool(2015, "PRF_moins", 0, ToolHidden));
  t.push_back(tool(2016, "PRF_plus", 0, ToolHidden));
  t.push_back(bar());
  t.push_back(tool(2018, "DIST_moins", 0, ToolHidden));
  t.push_back(tool(2019, "DIST_plus", 0, ToolHidden));
  t.push_back(bar());
  t.push_back(tool(2023, "redo", 0, ToolHidden, "REDO button"));
  // The ids run from 2024 to 2028; the first two buttons get a different state from the other
  // three.
  for (int k = 1; k <= 5; ++k) t.push_back(tool(2023 + k, "link_exe_" + std::to_string(k), 0, k <= 2 ? 4 : 8));
  t.push_back(bar());
  t.push_back(tool(901, "DOS"));
  t.push_back(tool(902, "run_explorer"));
  t.push_back(tool(127, "RESET"));
  t.push_back(tool(16385, "", 6, 4, "Exit the Cardomex program"));
  return t;
}

// The single-crystal toolbar: 26 items.
std::vector<ToolbarItem> crystal_toolbar() {
  // Two separators stand side by side on purpose for the count: they are separate items among the
  // 26.
  return {tool(101, "", 8), tool(129, "", 9), bar(), tool(130, "", 15), bar(), tool(201, "", 10), tool(202, "", 13),
          tool(214, "frame_increase"), tool(215, "frame_decrease"), bar(), tool(612, "profile_fit"), bar(),
          tool(2013, "hkl_moins"), tool(2014, "hkl_plus"), bar(), bar(), tool(2023, "redo", 0, ToolHidden),
          tool(2024, "link_exe_1"), tool(2025, "link_exe_2"), tool(2026, "link_exe_3", 0, ToolHidden),
          tool(2027, "link_exe_4", 0, ToolHidden), tool(2028, "link_exe_5", 0, ToolHidden), tool(901, "DOS"),
          tool(902, "run_explorer"), tool(127, "RESET"), tool(16385, "", 6)};
}

std::vector<StatusPane> general_layout() {
  std::vector<StatusPane> s(6);
  // The widths are fractions and add up to 1: four times 0.1 and twice 0.3. The tests find the
  // date in the first pane, the time in the second, and NUM and CAPS in the next two.
  const double w[] = {0.1, 0.1, 0.1, 0.1, 0.3, 0.3};
  const int k[] = {7, 4, 1, 2, 12, 12};
  for (int i = 0; i < 6; ++i) define_status_pane(s[std::size_t(i)], "", w[i], k[i]);
  return s;
}

std::vector<StatusPane> mouse_layout() {
  std::vector<StatusPane> s(3);
  define_status_pane(s[0], "Mouse: Left : select point / Right: Valid & exit", 0.5, 12);
  define_status_pane(s[1], "", 0.25, 12);
  define_status_pane(s[2], "", 0.25, 12);
  return s;
}

// Null when no main window is visible, so the tests first check that make_main gave a handle.
QMainWindow* qmain() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible()) return m;
  return nullptr;
}

class CoreWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(rwkit_test::kOffscreen);
    ASSERT_TRUE(initialise_kit());
  }
  void TearDown() override {
    // Handles are tried from 1 to 399, which also covers windows of a test that stopped early.
    for (int h = 1; h < 400; ++h)
      if (window_exists(h)) destroy_window(h);
    wkit::end_script();
    process_events();
  }
  // Ids in the order in which the dispatcher got them, including those it hands back to the kit.
  std::vector<int> commands;
  // An empty close routine is the default. The toolbar and the routine are moved into the
  // specification, so the caller's temporaries are not copied again.
  int make_main(std::vector<ToolbarItem> toolbar, CloseRoutine close = {}) {
    MainWindowSpec spec;
    spec.title = "Cardomex [test]";
    spec.menu = menu_tree();
    spec.status = general_layout();
    spec.status_count = 6;
    spec.toolbar = std::move(toolbar);
    spec.left = 0.05, spec.top = 0.05, spec.width = 0.6, spec.height = 0.55;
    spec.background = rgb(255, 255, 255);
    spec.close = std::move(close);
    // The routine holds a pointer to the fixture, which must outlive the window; TearDown sees to
    // that by closing it.
    spec.control = [this](int id) {
      commands.push_back(id);
      // 0 hands a command back to the kit, which then closes the window or shows its help box
      // itself; 1 says that the command is dealt with.
      return id == CommandClose || id == CommandHelpOnHelp ? 0 : 1;
    };
    return create_main_window(spec);
  }
};

TEST_F(CoreWindows, ToolbarsOfBothKindsAndBothStatusLayouts) {
  const std::vector<ToolbarItem> powder = powder_toolbar(), crystal = crystal_toolbar();
  ASSERT_EQ(powder.size(), 62u);
  ASSERT_EQ(crystal.size(), 26u);
  const int w = make_main(powder);
  ASSERT_NE(w, 0);
  // Hidden buttons and separators count too: the number is that of the items given, not of those
  // in sight.
  EXPECT_EQ(toolbar_item_count(), 62);
  EXPECT_EQ(toolbar_item_state(2001), ToolHidden);
  EXPECT_EQ(toolbar_item_state(101), ToolEnabled);
  const std::vector<std::string> panes = status_texts(w);
  ASSERT_EQ(panes.size(), 6u);
  // The clock is read after the panes, so it may already show the next minute: a pane with 10:59
  // is accepted when now is 11:00.
  const QTime now = QTime::currentTime();  // the minute may turn in between
  EXPECT_TRUE(panes[1] == now.toString("HH:mm").toStdString() || panes[1] == now.addSecs(-60).toString("HH:mm").toStdString())
      << panes[1];
  EXPECT_EQ(panes[0].size(), 10u);  // MM/DD/YYYY
  const std::string six = out("main_powder_6.png");
  ASSERT_TRUE(save_window_picture(w, six));
  // The date and time panes differ from those in the stored picture; the comparison passes as long
  // as such differences stay within its share of pixels.
  EXPECT_TRUE(matches_reference(six, "main_powder_6.png"));

  ASSERT_TRUE(install_toolbar(w, crystal));
  std::vector<StatusPane> layout = mouse_layout();
  // Panes are numbered from 1, so this changes the middle one. The length of 15 cuts the text
  // after "12.50000".
  ASSERT_TRUE(set_status_item(layout, 2, "X =    12.50000  and more", 15));
  ASSERT_TRUE(set_status_bar(w, layout, 3));
  // The new toolbar takes the place of the first; the count falls from 62 to 26 instead of growing
  // to 88.
  EXPECT_EQ(toolbar_item_count(), 26);
  EXPECT_EQ(status_texts(w), (std::vector<std::string>{"Mouse: Left : select point / Right: Valid & exit",
                                                        "X =    12.50000", ""}));
  const std::string three = out("main_crystal_3.png");
  ASSERT_TRUE(save_window_picture(w, three));
  EXPECT_TRUE(matches_reference(three, "main_crystal_3.png"));
  // The layout has three panes, and a fourth is refused rather than added.
  EXPECT_FALSE(set_status_item(layout, 4, "x"));
}

TEST_F(CoreWindows, ToolbarStatesHintsAndCommands) {
  const int w = make_main(powder_toolbar());
  ASSERT_NE(w, 0);
  QToolBar* tb = qmain()->findChild<QToolBar*>();
  ASSERT_NE(tb, nullptr);
  // navigation group shown and hidden again, separator included
  for (int id = 2001; id <= 2012; ++id) ASSERT_TRUE(update_toolbar_item(id, ToolEnabled));
  // Slots count from 1 while Qt's action list counts from 0, so slot 22 is actions()[21] below.
  ASSERT_TRUE(update_toolbar_slot(22, ToolEnabled));
  EXPECT_EQ(toolbar_item_state(2005), ToolEnabled);
  EXPECT_TRUE(tb->actions()[21]->isVisible());
  ASSERT_TRUE(update_toolbar_item(2023, ToolEnabled, "REDO command: treor90 x.inp"));
  QAction* redo = nullptr;
  // The button has no image name to go by in Qt, so it is found by the hint that was just set.
  for (QAction* a : tb->actions())
    if (a->toolTip() == "REDO command: treor90 x.inp") redo = a;
  ASSERT_NE(redo, nullptr);
  EXPECT_TRUE(redo->isVisible());
  redo->trigger();
  // greyed: shown, not pressable
  ASSERT_TRUE(update_toolbar_item(2023, ToolGreyed));
  EXPECT_TRUE(redo->isVisible());
  EXPECT_FALSE(redo->isEnabled());
  ASSERT_TRUE(update_toolbar_item(2023, ToolEnabled));
  EXPECT_TRUE(redo->isEnabled());
  ASSERT_TRUE(update_toolbar_item(2023, ToolHidden));
  EXPECT_FALSE(redo->isVisible());
  EXPECT_EQ(redo->toolTip(), "REDO command: treor90 x.inp");  // a blank hint keeps the last one
  EXPECT_FALSE(update_toolbar_item(4242, ToolEnabled));
  // The single trigger above gave the single entry; changes of state do not reach the dispatcher.
  EXPECT_EQ(commands, std::vector<int>{2023});
}

TEST_F(CoreWindows, MenuStatesHintsAndTheDispatcher) {
  const int w = make_main({});
  ASSERT_NE(w, 0);
  EXPECT_EQ(menu_item_state(113), MenuGrey);
  EXPECT_EQ(menu_item_state(803), MenuChecked);
  MenuItem print = item(130, "&Print", MenuGrey);
  ASSERT_TRUE(update_menu_item(print, 0));
  EXPECT_EQ(menu_item_state(130), 0);
  // An empty list and id 0 leave the text to identify the entry in the menu.
  MenuItem sub = pop("save data as ...", {});
  ASSERT_TRUE(update_menu_item(sub, MenuGrey));
  ASSERT_TRUE(change_menu_item_enable(201, true));
  // Enabling clears the grey state, which leaves 0, the state of an ordinary item.
  EXPECT_EQ(menu_item_state(201), 0);
  MenuItem none = item(777, "none");
  EXPECT_FALSE(update_menu_item(none, 0));

  QMenu* file = qmain()->menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  QAction* open = file->actions()[0];
  // No hint was given for this entry, so item() used its text, ampersand included.
  EXPECT_EQ(open->toolTip(), "&Open pattern file");
  // Qt menus do not show tool tips unless told to.
  EXPECT_TRUE(file->toolTipsVisible());
  // a highlighted item's hint goes to the status bar
  file->popup(QPoint(10, 10));
  // Makes Print the highlighted entry, as a pointer resting on it would. It has a hint of its own,
  // different from its text.
  file->setActiveAction(file->actions()[7]);
  EXPECT_EQ(qmain()->statusBar()->currentMessage().toStdString(), "Print the current plot");
  file->hide();

  // a checked item keeps its check when chosen: the program sets it
  QAction* names = qmain()->menuBar()->actions()[2]->menu()->actions()[0];
  names->trigger();
  // Qt switches a checkable action when it is triggered, so the kit has to put the check back.
  EXPECT_TRUE(names->isChecked());
  open->trigger();
  EXPECT_EQ(commands, (std::vector<int>{803, 101}));
  commands.clear();
  // No menu entry has this id; the dispatcher still gets it, and its 1 comes back.
  EXPECT_EQ(send_command(4711), 1);
  // help on help, handed back by the dispatcher, is the kit's
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "Help on help")});
  // The dispatcher answered 0, yet the result is 1 because the kit handled the command itself.
  EXPECT_EQ(send_command(CommandHelpOnHelp), 1);
  EXPECT_FALSE(wkit::script_failed());
  // The step expects another title. It can fail only if a box really appears, which makes sure the
  // success above was not an idle one.
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1, 0, "no such box")});
  send_command(CommandHelpOnHelp);
  EXPECT_TRUE(wkit::script_failed());  // the box was shown: it is not the one the script awaits
}

// Once the main window is gone its menu items are gone with it: changing
// them fails without touching what was freed.
TEST_F(CoreWindows, MenuItemsOfADestroyedMainWindow) {
  const int w = make_main({});
  ASSERT_NE(w, 0);
  ASSERT_TRUE(change_menu_item_enable(201, true));
  ASSERT_TRUE(destroy_window(w));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the window's widgets freed
  EXPECT_FALSE(change_menu_item_enable(201, false));
  // -1 stands for no such item; 0 would be the state of an ordinary, enabled one.
  EXPECT_EQ(menu_item_state(201), -1);
}

TEST_F(CoreWindows, CloseRoutineKeepsTheWindowAndTheLoopEndsWithIt) {
  // Both variables are captured by reference, so the test can change the close routine's answer
  // while the window is open.
  int asked = 0;
  bool allow = false;
  const int w = make_main({}, [&](int window) {
    ++asked;
    EXPECT_EQ(window, main_window());
    return allow ? 1 : 0;
  });
  ASSERT_NE(w, 0);
  // Exit handed back by the dispatcher: the kit closes, the close routine says no
  EXPECT_EQ(send_command(CommandClose), 1);
  process_events();
  EXPECT_EQ(asked, 1);
  // The dispatcher handed the command back and the close routine was asked once, but its 0 keeps
  // the window.
  EXPECT_TRUE(window_exists(w));
  // the loop runs the dispatcher and ends when the window closes
  QTimer::singleShot(0, [&] {
    // Queued with a delay of 0, these triggers run inside message_loop, which would otherwise
    // block with nobody to end it.
    qmain()->menuBar()->actions()[1]->menu()->actions()[3]->trigger();  // 212
    // Has to be set before Exit is triggered, as the close routine is asked during that call.
    allow = true;
    qmain()->menuBar()->actions()[0]->menu()->actions().back()->trigger();  // 16385
  });
  message_loop();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(window_exists(w));
  EXPECT_EQ(main_window(), 0);
  // The first 16385 comes from send_command before the loop, then 212 and the second 16385 from
  // the two triggers.
  EXPECT_EQ(commands, (std::vector<int>{16385, 212, 16385}));
}

TEST_F(CoreWindows, AScriptDrivesTheLoop) {
  bool quit_asked = false;
  const int w = make_main({}, [&](int) {
    quit_asked = true;
    return 0;  // "No" to the quit question: the end of the script still ends the loop
  });
  std::vector<int> events;
  // Subtracting MouseMove takes its bit out of the mask, so the moves of the scripted drag do not
  // appear in events.
  ASSERT_TRUE(capture_mouse_events(w, [&](int e, Point, Point, int, Rect r, int) {
    events.push_back(e);
    if (e == MouseRectangle) {
      // The drag goes from 0.6 to 0.2, right to left. The difference is positive only for a
      // normalised rectangle, and 0.4 of the width is well over 50 pixels.
      EXPECT_GT(r.right - r.left, 50);
    }
    return 0;
  }, 39424 - MouseMove));
  const std::string shot = out("scripted.png");
  wkit::Script script;
  std::string why;
  // One step a line, run in this order. The snapshot step needs the handle as text, which is why
  // the script is put together after the window exists.
  ASSERT_TRUE(wkit::parse_script("menu 101\nclick 0 1 0.5 0.5\ndrag 0 0.6 0.6 0.2 0.2\nmenu 212\nsnapshot " +
                                     std::to_string(w) + " " + shot + "\n",
                                 script, why))
      << why;
  wkit::set_script(script);
  // Returns once the steps are used up; no step closes the window.
  message_loop();
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(commands, (std::vector<int>{101, 212}));
  EXPECT_EQ(events, (std::vector<int>{MouseLeftClick, MouseRectangle}));
  // The end of the script asks the close routine, although its answer does not hold the loop up.
  EXPECT_TRUE(quit_asked);
  EXPECT_TRUE(std::filesystem::exists(shot));
  // an answer step with nothing to take it fails the run
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Box, 1)});
  message_loop();
  EXPECT_TRUE(wkit::script_failed());
}

TEST_F(CoreWindows, PopUpMenuAtAScreenPoint) {
  const int w = make_main({});
  PopupMenu menu;
  const char* lines[] = {"  1   0   0  2Th=  18.5231  d=  4.7870  Phase 1", "  1   0   1  2Th=  37.9872  d=  2.3669  Phase 1",
                         "  0   0   2  2Th=  50.7931  d=  1.7960  Phase 1"};
  // Positions count from 1, so the first line goes in as number 1 and the scripted choice of 2
  // means the second reflection.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(set_menu_item(menu, i + 1, lines[i], 0));
  const std::string shot = out("popup_menu.png");
  wkit::Script script;
  wkit::ScriptStep snap = wkit::script_step(wkit::ScriptStep::Kind::Snapshot, 0, 0, shot);
  // The picture is wanted of the open pop-up and not of the window below it. The step must come
  // before the choice, which closes the menu.
  snap.window = wkit::ModalWindow;
  script.push_back(snap);
  script.push_back(wkit::script_step(wkit::ScriptStep::Kind::Menu, 2));
  wkit::set_script(script);
  // The pop-up takes screen coordinates, so the offsets of 60 and 80 are added to the window's own
  // position.
  const Rect r = get_rect(w);
  EXPECT_EQ(pop_up_menu(w, menu, r.left + 60, r.top + 80, 2 | 256), 2);
  EXPECT_FALSE(wkit::script_failed());
  EXPECT_TRUE(matches_reference(shot, "popup_menu.png"));
  ASSERT_TRUE(destroy_menu(menu, 3));
  EXPECT_TRUE(menu.items.empty());
  // An emptied menu gives 0, the answer for nothing chosen, and does not wait.
  EXPECT_EQ(pop_up_menu(w, menu, 0, 0), 0);
  EXPECT_EQ(pop_up_menu(999, menu, 0, 0), 0);
}

// Titles are cut at 128 characters, not bytes, and never inside a letter.
TEST_F(CoreWindows, TitlesCutAtCharacters) {
  std::string title;
  // The degree sign takes two bytes in UTF-8: 130 signs are 260 bytes. A cut at 128 bytes would
  // leave 64 signs.
  for (int k = 0; k < 130; ++k) title += "\u00b0";
  const int w = create_window(title, 0.1, 0.1, 0.3, 0.3);
  QWidget* top = nullptr;
  // The title is cut by now, so the window is looked for by its first character.
  for (QWidget* t : QApplication::topLevelWidgets())
    if (t->windowTitle().startsWith(QChar(0xb0))) top = t;
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->windowTitle(), QString(128, QChar(0xb0)));
  destroy_window(w);
}

// A window without caption is frameless; a modal dialog it owns records it.
TEST_F(CoreWindows, WindowWithoutCaptionOwnsADialog) {
  const int framed = create_window("Framed", 0.1, 0.1, 0.3, 0.3);
  const int bare = create_window("", 0.45, 0.45, 0.05, 0.05, {}, 0, 0, WindowNoCaption);
  EXPECT_TRUE(window_has_caption(framed));
  EXPECT_FALSE(window_has_caption(bare));
  EXPECT_FALSE(window_has_caption(0));
  DialogItems d(1);
  set_dialog_item(d[0], OK_BUTTON, "OK");
  // One answer for each of the two dialog_box calls below; both press button 1, which is then the
  // result.
  set_dialog_answers({{.press = 1}, {.press = 1}});
  EXPECT_EQ(dialog_box(d, {"Owned", std::nullopt, KitSize, KitSize, bare}), 1);
  EXPECT_EQ(last_dialog_owner().window, bare);
  EXPECT_FALSE(last_dialog_owner().caption);
  // The same dialog with the framed owner shows that the record is renewed by each dialog and not
  // kept from the first.
  EXPECT_EQ(dialog_box(d, {"Owned", std::nullopt, KitSize, KitSize, framed}), 1);
  EXPECT_EQ(last_dialog_owner().window, framed);
  EXPECT_TRUE(last_dialog_owner().caption);
  end_dialog_answers();
  destroy_window(bare);
  destroy_window(framed);
}

// The log window comes to the front over a window opened after it.
TEST_F(CoreWindows, BringToFrontActivatesTheWindow) {
  const int log = create_window("Log file:", 0.55, 0.05, 0.4, 0.35);
  const int other = create_window("Other", 0.1, 0.1, 0.3, 0.3);
  // The other window is made active first, so that bringing the log forward is a real change.
  ASSERT_TRUE(bring_to_front(other));
  // Activation arrives through the event loop, so the condition is tried again until it holds or
  // the time runs out.
  QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow()->windowTitle() == "Other");
  ASSERT_TRUE(bring_to_front(log));
  QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow()->windowTitle() == "Log file:");
  destroy_window(other);
  destroy_window(log);
  EXPECT_FALSE(bring_to_front(log));
}

TEST_F(CoreWindows, LogWindowLinesClipboardAndReopening) {
  const int font = select_font("courier", 8);
  const int icon = load_icon("cardomex_icon");
  int log = create_window("Log file:", 0.55, 0.05, 0.4, 0.35, {}, icon, font);
  ASSERT_NE(log, 0);
  const char* lines[] = {"", "       ******************************************", "       *                Cardomex                *",
                         "       ******************************************", "", "> Open pattern file",
                         " Data file: brucite.dat", "  points read:   7251"};
  // The length given is that of the whole text. An empty line has length 0 and still takes up a
  // line, which the index 5 used below depends on.
  for (const char* l : lines) ASSERT_TRUE(write_scroll_line(log, l, int(std::string(l).size())));
  ASSERT_TRUE(write_scroll_line(log, "cut after ten characters", 10));
  // The text after the last line break is the last line; ten characters include the blank after
  // "after".
  EXPECT_EQ(window_text(log).substr(window_text(log).rfind('\n') + 1), "cut after ");
  const std::string shot = out("log_window.png");
  ASSERT_TRUE(save_window_picture(log, shot));
  EXPECT_TRUE(matches_reference(shot, "log_window.png"));

  // a left-button drag marks a block; the call-back copies it and drops the mark
  int calls = 0;
  std::string marked;
  ASSERT_TRUE(capture_mouse_events(log, [&](int event, Point, Point, int window, Rect, int) {
    EXPECT_EQ(event, MouseTextDrag);
    ++calls;
    // The order matters: the text is read and copied while the mark exists, and the mark is
    // dropped last.
    marked = marked_text(window);
    copy_to_clipboard(window);
    cancel_drag_mark(window);
    return 0;
  }, MouseTextDrag));
  rwkit::detail::LineView* edit = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->windowTitle() == "Log file:") edit = tw->findChild<rwkit::detail::LineView*>();
  ASSERT_NE(edit, nullptr);
  const QRect first = edit->line_rect(5);
  // Two pixels from the left edge is before the middle of the first letter, so the block starts
  // with the whole line.
  const QPoint a(2, first.center().y());
  // One line further down, as far right as six characters of the fixed font: the block ends just
  // after " Data ".
  const QPoint b(edit->fontMetrics().horizontalAdvance("> Open"), first.center().y() + edit->fontMetrics().lineSpacing());
  QTest::mousePress(edit->viewport(), Qt::LeftButton, {}, a);
  QTest::mouseMove(edit->viewport(), b);
  QTest::mouseRelease(edit->viewport(), Qt::LeftButton, {}, b);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(marked.rfind("> Open pattern file\n Data", 0), 0u) << marked;
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), marked);
  // The call-back dropped the mark, so nothing is marked any more although the clipboard keeps the
  // text.
  EXPECT_EQ(marked_text(log), "");
  // the keyboard copies too
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), window_text(log));

  // scrolled, closed by the user, made again at the same place
  for (int i = 0; i < 200; ++i) write_scroll_line(log, "line " + std::to_string(i));
  ASSERT_TRUE(set_scroll_position(log, 40));
  EXPECT_EQ(scroll_position(log), 40);
  EXPECT_TRUE(flash_window(log));
  EXPECT_TRUE(set_foreground(log));
  // Read before closing, since the handle is of no use afterwards.
  const Rect before = get_rect(log);
  edit->window()->close();
  process_events();
  EXPECT_FALSE(window_exists(log));
  EXPECT_FALSE(write_scroll_line(log, "gone"));
  // Messages name the call in capitals, here for a handle whose window the user has closed.
  EXPECT_EQ(last_error(), "Invalid Window handle in WRITE_SCROLL_LINE");
  log = create_window("Log file:", 0.55, 0.05, 0.4, 0.35, {}, icon, font);
  // The same fractions lead to the same place on the screen; the new window starts without the old
  // text.
  EXPECT_EQ(get_rect(log).left, before.left);
  EXPECT_EQ(window_text(log), "");
}

// Lines written at the end keep the end in sight, at once and after the
// event loop; written while an earlier page is shown, they leave it there.
TEST_F(CoreWindows, WrittenLinesFollowTheEndOnlyFromTheEnd) {
  const int log = create_window("Follow log:", 0.1, 0.1, 0.4, 0.35, {}, 0, select_font("courier", 8));
  ASSERT_NE(log, 0);
  rwkit::detail::LineView* edit = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->windowTitle() == "Follow log:") edit = tw->findChild<rwkit::detail::LineView*>();
  ASSERT_NE(edit, nullptr);
  for (int i = 1; i <= 100; ++i) ASSERT_TRUE(write_scroll_line(log, "line " + std::to_string(i)));
  // Whole lines that fit in the view; at least 1, so that the sums below hold for a very low
  // window too.
  const int page = std::max(1, edit->viewport()->height() / edit->line_height());
  ASSERT_LT(page, 90);
  // Positions count from 1: with a page of 20 lines the top line is 81, and 81 to 100 are in
  // sight.
  EXPECT_EQ(scroll_position(log), 100 - page + 1);
  // Qt may adjust the scroll bar later, in the event loop; the position has to survive that.
  process_events();
  EXPECT_EQ(scroll_position(log), 100 - page + 1);
  EXPECT_EQ(edit->verticalScrollBar()->value(), edit->verticalScrollBar()->maximum());

  ASSERT_TRUE(set_scroll_position(log, 10));
  for (int i = 101; i <= 140; ++i) ASSERT_TRUE(write_scroll_line(log, "line " + std::to_string(i)));
  EXPECT_EQ(scroll_position(log), 10);
  process_events();
  EXPECT_EQ(scroll_position(log), 10);
  // The bar counts from 0, the position from 1: with 20 lines a page the maximum is 120, which is
  // position 121.
  EXPECT_EQ(edit->verticalScrollBar()->maximum(), 140 - page);

  // A line beyond the end is limited to the last page, and from there new lines are followed
  // again.
  ASSERT_TRUE(set_scroll_position(log, 1000));
  ASSERT_TRUE(write_scroll_line(log, "line 141"));
  EXPECT_EQ(scroll_position(log), 141 - page + 1);
  ASSERT_TRUE(set_scroll_position(log, 1));  // a scroll right after the lines sees them all
  ASSERT_TRUE(write_scroll_line(log, "line 142"));
  ASSERT_TRUE(set_scroll_position(log, 1000));
  EXPECT_EQ(scroll_position(log), 142 - page + 1);
  destroy_window(log);
}

// Pages scrolled faster than a frame are painted once, when the frame is
// over: what the window holds then is the last page.
TEST_F(CoreWindows, QuickScrollsEndOnTheLastPageOnTheScreen) {
  const int log = create_window("Quick log:", 0.1, 0.1, 0.4, 0.35, {}, 0, select_font("courier", 8));
  ASSERT_NE(log, 0);
  for (int i = 1; i <= 400; ++i) ASSERT_TRUE(write_scroll_line(log, "line " + std::to_string(i)));
  QWidget* top = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->windowTitle() == "Quick log:") top = tw;
  ASSERT_NE(top, nullptr);
  // The scrolls follow each other without waiting for a frame, so the earlier pages may never be
  // painted.
  for (int line : {1, 40, 80, 120, 160}) {
    ASSERT_TRUE(set_scroll_position(log, line));
    QCoreApplication::processEvents();
  }
  // grab paints the widget afresh and gives the expected page; grabWindow below reads what the
  // screen holds.
  const QImage page = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QImage shown;
  QElapsedTimer waited;
  waited.start();
  do {  // a loaded machine may run the frame's timer late
    // Tried every 20 ms for up to 3 seconds, so a slow machine takes longer but does not fail at
    // once.
    QTest::qWait(20);
    shown = top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  } while (shown != page && waited.elapsed() < 3000);
  ASSERT_EQ(shown.size(), page.size());
  EXPECT_TRUE(shown == page);
  // the page before is not what is shown
  ASSERT_TRUE(set_scroll_position(log, 120));
  // Makes sure that two pages differ in the comparison; otherwise the equality above would prove
  // nothing.
  EXPECT_FALSE(top->grab().toImage().convertToFormat(QImage::Format_RGB32) == shown);
  destroy_window(log);
}

TEST_F(CoreWindows, TypedLineAndAbandonedInput) {
  const int w = create_window("Habrinel", 0.2, 0.04, 0.6, 0.45, {}, 0, select_font("courier", 8));
  write_scroll_line(w, " ==> Results stored in the fe.hbn file ... press <enter> to close");
  rwkit::detail::LineView* edit = nullptr;
  for (QWidget* tw : QApplication::topLevelWidgets())
    if (tw->windowTitle() == "Habrinel") edit = tw->findChild<rwkit::detail::LineView*>();
  ASSERT_NE(edit, nullptr);
  // read_scroll_line waits for the line, so the keys have to be queued beforehand and arrive while
  // it waits.
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(edit, "yes 12");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
  });
  std::string line;
  EXPECT_EQ(read_scroll_line(w, line), 0);
  // The backspace took the 2 of "yes 12" away; the return key ends the line and is not part of it.
  EXPECT_EQ(line, "yes 1");
  // The typed line stays in the window on a line of its own after the prompt.
  EXPECT_NE(window_text(w).find("close\nyes 1"), std::string::npos);
  // earlier text cannot be typed over
  QTimer::singleShot(0, [&] {
    // A click near the top left corner would put an ordinary caret into the old text; the keys
    // must still go to the line being typed.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 3));
    QTest::keyClicks(edit, "ok");
    QTest::keyClick(edit, Qt::Key_Enter);
  });
  EXPECT_EQ(read_scroll_line(w, line), 0);
  EXPECT_EQ(line, "ok");
  EXPECT_EQ(window_text(w).rfind(" ==>", 0), 0u);
  // the window closed while a line is awaited
  QTimer::singleShot(0, [&] { edit->window()->close(); });
  // Filled beforehand to show that a failed read empties the line instead of leaving the old
  // value.
  line = "stale";
  EXPECT_NE(read_scroll_line(w, line), 0);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(window_exists(w));
  // The handle is dead by now, so the call must fail at once and not wait for a key.
  EXPECT_NE(read_scroll_line(w, line), 0);
  // under a script the line comes from it, and a missing answer never waits
  const int v = create_window("Habrinel", 0.2, 0.04, 0.6, 0.45);
  wkit::set_script({wkit::script_step(wkit::ScriptStep::Kind::Field, 0, v, "")});
  // An empty answer is a valid line: the result is 0, unlike the failure after it, where the
  // script has no step left.
  EXPECT_EQ(read_scroll_line(v, line), 0);
  EXPECT_EQ(line, "");
  EXPECT_NE(read_scroll_line(v, line), 0);
  EXPECT_TRUE(wkit::script_failed());
  // snapshot steps before the line photograph the window first
  const std::string pic = ::testing::TempDir() + "/scroll_wait_" + std::to_string(::getpid()) + ".png";
  std::remove(pic.c_str());
  wkit::ScriptStep snap = wkit::script_step(wkit::ScriptStep::Kind::Snapshot, 0, 0, pic);
  snap.window = v;
  // The snapshot stands first and is taken while the line is awaited; the field step then supplies
  // "n".
  wkit::set_script({snap, wkit::script_step(wkit::ScriptStep::Kind::Field, 0, v, "n")});
  EXPECT_EQ(read_scroll_line(v, line), 0);
  EXPECT_EQ(line, "n");
  EXPECT_FALSE(wkit::script_failed());
  EXPECT_TRUE(platform::file_exists(pic));
  wkit::end_script();
}

TEST_F(CoreWindows, LockKeysFillTheirPanesAndTheClockTicks) {
  const int w = make_main({});
  std::vector<std::string> panes = status_texts(w);
  ASSERT_EQ(panes.size(), 6u);
  EXPECT_EQ(panes[2], "");
  EXPECT_EQ(panes[3], "");
  const auto press = [](Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);  // as a keyboard gives it: to the focus widget
    // Without a focus widget the key goes to the main window, so the test does not depend on what
    // has the focus.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : qmain(), &e);
  };
  // Each press switches its lock, so the second pair below empties the panes and leaves both locks
  // as they were found.
  press(Qt::Key_NumLock);
  press(Qt::Key_CapsLock);
  panes = status_texts(w);
  EXPECT_EQ(panes[2], "NUM");
  EXPECT_EQ(panes[3], "CAPS");
  press(Qt::Key_NumLock);
  press(Qt::Key_CapsLock);
  EXPECT_EQ(status_texts(w)[2], "");
  EXPECT_EQ(status_texts(w)[3], "");
  // the clock pane is refreshed by a timer armed for the next minute
  QTimer* clock = qmain()->findChild<QTimer*>();
  ASSERT_NE(clock, nullptr);
  EXPECT_TRUE(clock->isActive());
  // The next full minute is never more than 60000 ms away.
  EXPECT_LE(clock->remainingTime(), 60000);
}

TEST_F(CoreWindows, AWindowShowingAFile) {
  const std::string file = out("shown.sat");
  { std::ofstream(file) << "TITLE Fe supercell\r\nCELL 5.43 5.43 5.43 90 90 90\n\nKVT 0\n"; }
  const int w = create_window("fe.sat", 0.1, 0.1, 0.4, 0.3, file);
  ASSERT_NE(w, 0);
  // CR LF becomes a plain line break and the blank line is kept, while the break at the end of the
  // file adds no further line.
  EXPECT_EQ(window_text(w), "TITLE Fe supercell\nCELL 5.43 5.43 5.43 90 90 90\n\nKVT 0");
  write_scroll_line(w, "appended");
  // 14 is the length of "KVT 0", a line break and "appended": the new line follows the file's last
  // one directly.
  EXPECT_EQ(window_text(w).substr(window_text(w).size() - 14), "KVT 0\nappended");
  // A file that cannot be read gives no window at all, not an empty one.
  EXPECT_EQ(create_window("none", 0.1, 0.1, 0.4, 0.3, out("no_such_file.sat")), 0);
  EXPECT_NE(last_error().find("cannot be read"), std::string::npos);
}

TEST_F(CoreWindows, TextColoursLoadedImagesAndAnEmptyClient) {
  const int w = create_window("Names", 0.1, 0.1, 0.3, 0.3, {}, 0, select_font("courier", 8));
  ASSERT_TRUE(redefine_window(w, 0, rgb(255, 0, 0)));
  write_scroll_line(w, "  1. brucite.dat");
  // The colour belongs to the lines written after it; the first line has to stay red.
  ASSERT_TRUE(redefine_window(w, 0, rgb(0, 0, 0)));
  write_scroll_line(w, "  2. brucite_2.dat");
  ASSERT_TRUE(update_window(w));
  const std::string shot = out("coloured.png");
  ASSERT_TRUE(save_window_picture(w, shot));
  const QImage img(QString::fromStdString(shot));
  int red_first = 0, red_second = 0;
  // The upper 14 rows are taken as the first line and the next 14 as the second; a lower picture
  // ends the loop earlier.
  for (int y = 0; y < 28 && y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      // Thresholds instead of an exact red also count the blended edges of the letters, but not
      // black or white.
      if (qRed(p) > 200 && qGreen(p) < 80) (y < 14 ? red_first : red_second)++;
    }
  EXPECT_GT(red_first, 20);
  EXPECT_EQ(red_second, 0);

  // a toolbar image from a loaded bitmap file, another from a named image
  QImage bmp(16, 16, QImage::Format_RGB32);
  bmp.fill(qRgb(0, 0, 255));
  const std::string file = out("tool.bmp");
  bmp.save(QString::fromStdString(file));
  ToolbarItem loaded = tool(3001, "");
  // The item has neither an image name nor a standard number, so its picture must come from this
  // file.
  loaded.bitmap = file;
  set_image_folder(rwkit_test::out_dir());
  QImage named(16, 16, QImage::Format_RGB32);
  named.fill(qRgb(0, 255, 0));
  // The picture has to be in the image folder before make_main builds the toolbar, which asks for
  // it by name.
  named.save(QString::fromStdString(out("frame_increase.png")));
  const int m = make_main({loaded, tool(214, "frame_increase")});
  QToolBar* tb = qmain()->findChild<QToolBar*>();
  ASSERT_NE(tb, nullptr);
  // The centre pixel shows which file the icon came from: blue for the loaded bitmap, green for
  // the named image.
  EXPECT_EQ(tb->actions()[0]->icon().pixmap(16, 16).toImage().pixel(8, 8), qRgb(0, 0, 255));
  EXPECT_EQ(tb->actions()[1]->icon().pixmap(16, 16).toImage().pixel(8, 8), qRgb(0, 255, 0));
  // The folder is a setting of the whole kit, not of this window, and would carry over to later
  // tests.
  set_image_folder(".");

  // a minimised window has an empty client: fractions are 0, not a division by 0
  EXPECT_GT(x_pixel_to_portion(m, 100), 0.0);
  qmain()->showMinimized();
  process_events();
  // Checked again because a platform may ignore the request to minimise; the two checks are then
  // left out.
  if (qmain() && qmain()->isMinimized()) {
    EXPECT_EQ(x_pixel_to_portion(m, 100), 0.0);
    EXPECT_EQ(y_pixel_to_portion(m, 100), 0.0);
  }
}

TEST_F(CoreWindows, UnknownHandlesGiveTheKitsMessages) {
  EXPECT_FALSE(capture_mouse_events(321, {}, 512));
  // The handle is rejected by name even with an empty routine.
  EXPECT_EQ(last_error(), "Invalid Window handle in CAPTURE_MOUSE_EVENTS");
  EXPECT_FALSE(destroy_window(321));
  EXPECT_FALSE(redefine_window(321, 32515));
  EXPECT_FALSE(set_status_bar(321, general_layout(), 6));
  // An unknown window gives the fraction 0, as an empty client does, so the number alone does not
  // tell them apart.
  EXPECT_EQ(x_pixel_to_portion(321, 10), 0.0);
  EXPECT_EQ(load_cursor(12345), 0);
  // A known cursor number is its own handle, and 0 means unknown.
  EXPECT_EQ(load_cursor(32515), 32515);
  // 192 * (1 + 256 + 65536) = 12632256: one byte for each colour. Grey gives the same number
  // whichever byte is red.
  EXPECT_EQ(rgb(192, 192, 192), 12632256);
}

}  // namespace

TEST_F(CoreWindows, DialogsTakeTheKitsWindowsAsParents) {
  const int w = make_main(powder_toolbar());
  ASSERT_NE(w, 0);
  DialogItems items(2);
  set_dialog_item(items[0], STATIC_TEXT, "Parented", 5, 5, 60, 10);
  set_dialog_item(items[1], OK_BUTTON, "", 5, 20);
  DialogSetting setting;
  setting.title = "Child of the main window";
  // The parent is given as the kit's window handle; the kit has to turn it into the Qt parent
  // checked below.
  setting.parent = w;
  const int d = dialog_box_modeless(items, setting);
  ASSERT_NE(d, 0);
  QWidget* dialog = nullptr;
  QWidget* main = nullptr;
  for (QWidget* t : QApplication::allWidgets()) {
    if (t->windowTitle() == "Child of the main window") dialog = t;
    // Limited to real windows, so a child widget with the same title cannot be taken for the main
    // one.
    if (t->windowTitle() == "Cardomex [test]" && t->isWindow()) main = t;
  }
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(main, nullptr);
  // The parent may be a widget inside the main window, so its window() is compared; a dialog
  // without parent gives null and fails.
  EXPECT_EQ(dialog->window()->parentWidget() ? dialog->window()->parentWidget()->window() : nullptr, main);
  EXPECT_TRUE(close_dialog(d));
}
