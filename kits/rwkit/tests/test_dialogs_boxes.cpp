// Message boxes, selectors, choosers and help of the call-back kit, answered
// by the first kit's script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/os.h"
#include "kits/rwkit/rwkit_dialogs.h"
#include "kits/rwkit/rwkit_system.h"
#include "kits/wkit/wkit.h"

namespace fs = std::filesystem;
using namespace rwkit;
using K = wkit::ScriptStep::Kind;

namespace {

// Each test works in its own temporary folder, named by process id, with three small input files
// under data.v2. TearDown turns a script that was not followed into a test failure, so the tests
// need not check that themselves.
class RwkitBoxes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Must come before WInitialise so that Qt can start without a display. A platform already
    // chosen in the environment is kept.
    if (!platform::get_env("QT_QPA_PLATFORM")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(wkit::WInitialise());
  }
  void SetUp() override {
    // The open selector changes the current directory, so the starting one is saved here for
    // TearDown.
    home = platform::current_directory();
    dir = fs::temp_directory_path() / ("rwkit_boxes_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data.v2");
    for (const char* n : {"fe.sat", "fe.pic", "fe.dat"}) std::ofstream(dir / "data.v2" / n) << "x\n";
  }
  void TearDown() override {
    // Read before end_script, which clears the failure.
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    // Leave the folder before deleting it, since some systems refuse to remove a current
    // directory.
    platform::change_directory(home);
    fs::remove_all(dir);
  }
  std::string home;
  fs::path dir;
};

}  // namespace

TEST_F(RwkitBoxes, MessageBoxFlagsAndAnswers) {
  // The flags add up: 4 + 32 = 36, and below 1 + 16 + 256 = 273.
  EXPECT_EQ(add_bit_2(MB_YESNO, MB_ICONQUESTION), 36);
  EXPECT_EQ(add_bit_3(MB_OKCANCEL, MB_ICONSTOP, MB_DEFBUTTON2), 273);
  struct Case {
    int flags, scripted, answer;
  };
  // The scripted number is the button's position counted from 1, not its ID: 2 gives IDNO in a
  // yes/no box but IDCANCEL in an OK/Cancel box.
  for (const Case& c : {Case{MB_OK, 1, IDOK}, Case{add_bit_2(MB_YESNO, MB_ICONQUESTION), 1, IDYES},
                        Case{add_bit_2(MB_YESNO, MB_ICONQUESTION), 2, IDNO},
                        Case{add_bit_2(MB_OKCANCEL, MB_ICONEXCLAMATION), 2, IDCANCEL}}) {
    wkit::set_script({wkit::script_step(K::Box, c.scripted, 0, "Fit all points ?")});
    EXPECT_EQ(message_box("Fit all points ?", "Cardomex", c.flags), c.answer) << c.flags;
  }
}

TEST_F(RwkitBoxes, OpenSelectorTakesFilterPairsAndMovesToTheChosenFolder) {
  const std::vector<FileFilter> filters = {{"Input Habrinel files", "*.sat; *.pic"}};
  std::string file;
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, (dir / "data.v2" / "fe.pic").string())});
  ASSERT_TRUE(get_open_file_name(file, filters, "Select input Habrinel file:", dir.string()));
  EXPECT_EQ(file, (dir / "data.v2" / "fe.pic").string());
  // The temporary path may run through a symbolic link, so it is resolved before the comparison.
  EXPECT_EQ(fs::path(platform::current_directory()), fs::canonical(dir / "data.v2"));
  // The results name of the picked file: cut at the name's first dot only.
  EXPECT_EQ(platform::path_before_first_dot(file) + ".hbn", (dir / "data.v2" / "fe.hbn").string());
  // Cancelled: false and the name kept.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, "")});
  EXPECT_FALSE(get_open_file_name(file, filters, "Select input Habrinel file:", dir.string()));
  EXPECT_EQ(file, (dir / "data.v2" / "fe.pic").string());
  // A file the filter does not show cannot be chosen.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, (dir / "data.v2" / "fe.dat").string())});
  // fe.dat exists, so only the filter can refuse it. The refusal also marks the script as failed,
  // and end_script must clear that or TearDown would fail the test.
  EXPECT_FALSE(get_open_file_name(file, filters, "Select input Habrinel file:", dir.string()));
  EXPECT_TRUE(wkit::script_failed());
  wkit::end_script();
}

TEST_F(RwkitBoxes, SaveSelectorAndChoosers) {
  std::string file = "plot.bmp";
  const std::string chosen = (dir / "out.bmp").string();
  // The steps are used up in call order: save, colour, cancelled colour, font, cancelled font. A
  // colour is written as a decimal number, a font as face|size|style letters.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, chosen), wkit::script_step(K::Selector, 0, 0, "65280"),
                    wkit::script_step(K::Selector, 0, 0, ""), wkit::script_step(K::Selector, 0, 0, "Courier New|11|bi"),
                    wkit::script_step(K::Selector, 0, 0, "")});
  ASSERT_TRUE(get_save_file_name(file, {{"Bitmap files", "*.bmp"}}, "Save as BMP file", dir.string()));
  EXPECT_EQ(file, chosen);
  EXPECT_EQ(choose_colour(-1, "Select color for background:"), 65280);
  EXPECT_EQ(last_chooser_title(), "Select color for background:");
  // Cancelling returns -1, not the 255 passed in, and a call without a title leaves an empty one
  // instead of the previous title.
  EXPECT_EQ(choose_colour(255), -1);
  EXPECT_EQ(last_chooser_title(), "");
  const int font = choose_font({"Arial", 9}, "Select a font for the title: ");
  EXPECT_EQ(last_chooser_title(), "Select a font for the title: ");
  // A chosen font comes back as a positive number to look up with chosen_font; 0 means cancelled
  // and finds nothing.
  ASSERT_GT(font, 0);
  const auto f = chosen_font(font);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->face, "Courier New");
  EXPECT_EQ(f->size, 11);
  EXPECT_TRUE(f->bold && f->italic && !f->underline && !f->strike_out);
  EXPECT_EQ(choose_font(), 0);
  EXPECT_FALSE(chosen_font(0));
}

TEST_F(RwkitBoxes, HelpShowsThePageOfTheSameNameOrABoxNamingTheFile) {
  const std::string hlp = (dir / "cardomex.hlp").string();
  std::ofstream(hlp) << "x\n";
  // With no cardomex.html yet, the call shows a box naming the help file and returns false.
  wkit::set_script({wkit::script_step(K::Box, 1, 0, "cardomex.hlp")});
  EXPECT_FALSE(start_win_help(hlp));
  std::ofstream(dir / "cardomex.html") << "<p>help</p>\n";
  const std::string browser = wkit::help_browser();
  // The command "true" just exits with success, so no real browser opens. The empty script then
  // allows no box.
  wkit::help_browser("true");
  wkit::set_script({});
  EXPECT_TRUE(start_win_help(hlp));
  wkit::help_browser(browser);
}
