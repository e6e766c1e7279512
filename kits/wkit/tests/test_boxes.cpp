// Message boxes and selectors, answered by hand (timers acting on the shown
// box) and by the script driver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

namespace fs = std::filesystem;
using K = wkit::ScriptStep::Kind;
using wkit::BoxButtons;
using wkit::BoxIcon;
using wkit::SelectOption;

// Finds the box by scanning the application's top-level widgets for the first visible one that
// casts to T, and gives null when there is none. Qt promises no order for that list, so the tests
// show one box of a type at a time.
template <class T>
T* shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// Runs fn on the first visible T once the event loop shows it.  A box that
// never appears fails the test and closes the modal window instead of
// leaving the test waiting.
template <class T, class F>
void when_shown(F fn) {
  // The timer has no parent and frees itself after its last tick. The count sits behind a shared
  // pointer because a lambda that is not mutable cannot change an int it captured by value.
  auto* timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, fn] {
    T* t = shown<T>();
    // Up to 1999 empty ticks return here; the 2000th falls through with t still null. At 5 ms a
    // tick that is a wait of about ten seconds.
    if (!t && ++*waited < 2000) return;
    // Stopped before fn runs, so an event loop turning inside fn cannot fire it a second time. The
    // timer is deleted later, not here, because this code runs inside its own signal.
    timer->stop();
    timer->deleteLater();
    if (t) {
      fn(t);
    } else {
      ADD_FAILURE() << "the box was never shown";
      if (QWidget* m = QApplication::activeModalWidget()) m->close();
    }
  });
  // Returns at once, so it has to be called before the call that opens the box: that call blocks,
  // and the tick arrives through the event loop running inside it.
  timer->start();
}

class Boxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(wkit::WInitialise()); }
  void SetUp() override {
    // The selectors change the working directory of the whole process, so TearDown goes back here
    // first and only then removes the folder the process may be standing in.
    home = platform::current_directory();
    // The process id keeps test runs going on at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("telk_wkit_boxes_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "brucite.pcr") << "x\n";
  }
  void TearDown() override {
    wkit::end_script();
    platform::change_directory(home);
    fs::remove_all(dir);
  }
  std::string home;
  fs::path dir;
};

// The filter string alternates text and pattern, split by bars. Semicolons between patterns become
// spaces, the closing bar may be left out, and an empty string gives an empty list.
TEST(SelectorFilters, PairsOfTextAndPatterns) {
  struct Case {
    const char* filter;
    std::vector<std::string> qt;
  };
  const Case cases[] = {
      {"Data files|*.dat; *.xys; *.uxd|", {"Data files (*.dat *.xys *.uxd)"}},
      {"Control files|*.pcr|All files|*.*|", {"Control files (*.pcr)", "All files (*.*)"}},
      {"Control files|*.pcr", {"Control files (*.pcr)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(wkit::selector_filters(c.filter), c.qt) << c.filter;
}

TEST_F(Boxes, MessageBoxAnswersByHand) {
  struct Case {
    BoxButtons set;
    int default_button;
    int key;
    int answer;
  };
  // Return gives the default button, so YesNo with default 2 answers 2. Escape answers 2 on YesNo
  // even when the default is 1, but 1 on a box that has only OK.
  const Case cases[] = {
      {BoxButtons::Ok, 1, Qt::Key_Return, 1},   {BoxButtons::Ok, 1, Qt::Key_Escape, 1},
      {BoxButtons::YesNo, 1, Qt::Key_Return, 1}, {BoxButtons::YesNo, 2, Qt::Key_Return, 2},
      {BoxButtons::YesNo, 1, Qt::Key_Escape, 2},
  };
  for (const Case& c : cases) {
    const int key = c.key;
    when_shown<QMessageBox>([key](QMessageBox* b) { QTest::keyClick(b, Qt::Key(key)); });
    EXPECT_EQ(wkit::WMessageBox(c.set, BoxIcon::Question, c.default_button, "Go on?", "Question"), c.answer);
    EXPECT_EQ(wkit::dialog_exit_button(), c.answer);
  }
  when_shown<QMessageBox>([](QMessageBox* b) {
    EXPECT_EQ(b->icon(), QMessageBox::Critical);
    EXPECT_EQ(b->windowTitle(), "Stop/Warning Box");
    EXPECT_EQ(b->text(), "Fatal: no phase");
    b->accept();
  });
  wkit::WMessageBox(BoxButtons::Ok, BoxIcon::Stop, 1, "Fatal: no phase", "Stop/Warning Box");
}

// No timer is set here: a scripted box has to return without waiting for a user, whether its step
// fits or not.
TEST_F(Boxes, ScriptAnswersBoxesOrFailsThemAtOnce) {
  wkit::set_script({wkit::script_step(K::Box, 2), wkit::script_step(K::Box, 2)});
  EXPECT_EQ(wkit::WMessageBox(BoxButtons::YesNo, BoxIcon::Question, 1, "q", "t"), 2);
  EXPECT_FALSE(wkit::script_failed());
  // An OK box cannot be answered No.
  EXPECT_EQ(wkit::WMessageBox(BoxButtons::Ok, BoxIcon::Information, 1, "i", "t"), 2);
  // A failed step also returns 2, the same value as a real No, so only script_failed tells the two
  // apart.
  EXPECT_TRUE(wkit::script_failed());

  // An empty script still counts as a script: the box fails at once instead of being shown.
  wkit::set_script({});
  EXPECT_EQ(wkit::WMessageBox(BoxButtons::Ok, BoxIcon::Information, 1, "i", "t"), 2);
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_NE(wkit::script_failure().find("no scripted answer"), std::string::npos);
}

TEST_F(Boxes, FileSelectorByHandEntersTheChosenFolder) {
  const std::string want = (dir / "sub" / "brucite.pcr").string();
  when_shown<QFileDialog>([want](QFileDialog* d) {
    EXPECT_EQ(d->nameFilters(), QStringList({"Control files (*.pcr)", "All files (*.*)"}));
    d->selectFile(QString::fromStdString(want));
    // QFileDialog declares accept protected, while QDialog has it public; the virtual call through
    // the base still reaches the file dialog's version.
    static_cast<QDialog*>(d)->accept();  // the dialog's own accept, as its Open button
  });
  std::string path = "start";
  ASSERT_TRUE(wkit::WSelectFile("Control files|*.pcr|All files|*.*|", SelectOption::MustExist, path, "Load"));
  // Both sides are made canonical because the temporary folder may be reached through a symbolic
  // link.
  EXPECT_EQ(fs::canonical(path), fs::canonical(want));
  EXPECT_EQ(fs::canonical(platform::current_directory()), fs::canonical(dir / "sub"));
  EXPECT_EQ(wkit::dialog_exit_button(), 1);

  // Rejecting the dialog returns false, leaves path as it was and sets the exit button to 2.
  when_shown<QFileDialog>([](QFileDialog* d) { d->reject(); });
  path = "unchanged";
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::MustExist, path, "Load"));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(wkit::dialog_exit_button(), 2);
}

TEST_F(Boxes, ScriptedSelectorsCheckExistenceAndAskBeforeOverwriting) {
  const std::string pcr = (dir / "sub" / "brucite.pcr").string();
  const std::string missing = (dir / "none.pcr").string();
  // Steps are used up in order: the first load takes pcr, the empty text cancels the second, each
  // save takes a selector step and then a box step for the overwrite question (2 is No, 1 is Yes),
  // and the last step answers the folder selector.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, pcr), wkit::script_step(K::Selector, 0, 0, ""),
                    wkit::script_step(K::Selector, 0, 0, pcr), wkit::script_step(K::Box, 2),
                    wkit::script_step(K::Selector, 0, 0, pcr), wkit::script_step(K::Box, 1),
                    wkit::script_step(K::Selector, 0, 0, dir.string())});
  std::string path;
  ASSERT_TRUE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::MustExist, path, "Load"));
  EXPECT_EQ(path, pcr);
  EXPECT_EQ(fs::canonical(platform::current_directory()), fs::canonical(dir / "sub"));
  path = "kept";
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::MustExist, path, "Load"));
  EXPECT_EQ(path, "kept");
  const auto save = SelectOption::Save | SelectOption::OverwritePrompt;
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", save, path, "Save")) << "answered No";
  EXPECT_TRUE(wkit::WSelectFile("Control files|*.pcr|", save, path, "Save")) << "answered Yes";
  std::string folder;
  ASSERT_TRUE(wkit::WSelectDir(SelectOption::MustExist, folder, "Folder"));
  EXPECT_EQ(fs::canonical(platform::current_directory()), fs::canonical(dir));
  // Neither the cancelled selector nor the No to overwriting counts as a script failure.
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();

  // A box answered only when it shows the text; a file the filter hides
  // cannot be chosen.
  wkit::set_script({wkit::script_step(K::Box, 1, 0, "no phase"), wkit::script_step(K::Box, 1, 0, "no phase")});
  // The step's text need only be part of what the box shows: "no phase" is found in "Fatal: no
  // phase" but not in "Fatal: no atom", which fails the script and returns 2.
  EXPECT_EQ(wkit::WMessageBox(BoxButtons::Ok, BoxIcon::Stop, 1, "Fatal: no phase", "Stop"), 1);
  EXPECT_EQ(wkit::WMessageBox(BoxButtons::Ok, BoxIcon::Stop, 1, "Fatal: no atom", "Stop"), 2);
  EXPECT_NE(wkit::script_failure().find("shows \"Fatal: no atom\""), std::string::npos) << wkit::script_failure();
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, pcr), wkit::script_step(K::Selector, 0, 0, pcr)});
  // The pattern *.PCR lets brucite.pcr through, so letter case does not matter when a file is
  // matched against the filter.
  EXPECT_TRUE(wkit::WSelectFile("Data files|*.dat; *.PCR|", SelectOption::MustExist, path, "Data"));
  EXPECT_FALSE(wkit::WSelectFile("Data files|*.dat; *.xy|", SelectOption::MustExist, path, "Data"));
  EXPECT_NE(wkit::script_failure().find("does not show"), std::string::npos) << wkit::script_failure();

  wkit::set_script({wkit::script_step(K::Selector, 0, 0, missing)});
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::MustExist, path, "Load"));
  EXPECT_TRUE(wkit::script_failed());
  // The file exists, so the save asks about overwriting, and the one step has already gone to the
  // selector.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, pcr)});
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", save, path, "Save"));
  EXPECT_TRUE(wkit::script_failed()) << "the overwrite question had no answer";
}

// A choose step answers through the selector itself: shown over the root
// window, run modally, the file picked in it.
TEST_F(Boxes, ChooseStepPicksTheFileInTheShownSelector) {
  const std::string pcr = (dir / "sub" / "brucite.pcr").string();
  wkit::Script steps;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("choose " + pcr + "\nchoose " + pcr + "|" + pcr + "\n", steps, why)) << why;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].kind == K::Selector && steps[0].shown && steps[0].text == pcr);
  EXPECT_FALSE(wkit::parse_script("choose\n", steps, why)) << "a choose step names its file";
  // Parsed again because the failed parse above was given the same steps.
  ASSERT_TRUE(wkit::parse_script("choose " + pcr + "\nchoose " + pcr + "|" + pcr + "\n", steps, why));
  wkit::set_script(steps);
  QString title;
  // Only reads the title and leaves the dialog alone, so the file has to be picked by the script
  // step. The title stays empty if no selector appears.
  when_shown<QFileDialog>([&title](QFileDialog* d) { title = d->windowTitle(); });
  std::string path = "start";
  ASSERT_TRUE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::MustExist, path, "Load"))
      << wkit::script_failure();
  EXPECT_EQ(title, "Load") << "the selector was not shown";
  EXPECT_EQ(fs::canonical(path), fs::canonical(pcr));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  std::vector<std::string> several;
  // The second step names two files joined by a bar; a choose step refuses that even though the
  // selector allows several.
  EXPECT_FALSE(wkit::WSelectFile("Control files|*.pcr|", SelectOption::Multiple, several, "Load"));
  EXPECT_NE(wkit::script_failure().find("picks one file"), std::string::npos) << wkit::script_failure();
}

}  // namespace
