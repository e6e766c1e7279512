/*
 * Replaces the platform's message service with a recording fake, calls the message routines, and
 * then inspects the boxes, windows and unit lines they produced. Most tests hold an Installed
 * object, which puts the fake in place and removes it at scope end. This matters because both the
 * installed service and the scroll window state outlive a single test. The fatal case runs in a
 * child process, and the last test uses the platform's console service instead of the fake.
 */
#include "lib/maths/messages/messages.h"
#include "tests/support/lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/messages.h"

using namespace TELK_Messages;
using platform::BoxAnswer;
using platform::BoxIcon;
using platform::ButtonSet;
using platform::TextEditor;

namespace {

// A message service that records what it is asked to show.
class FakeService : public platform::MessageService {
 public:
  struct Box {
    ButtonSet buttons;
    BoxIcon icon;
    int default_button;
    std::string text, title;
  };
  // Closing a window only clears its open flag, so its lines and settings can still be checked
  // afterwards.
  struct Window {
    std::string title;
    int height;
    TextEditor editor;
    std::vector<std::string> lines;
    bool open = true;
  };
  std::vector<Box> boxes;
  std::vector<Window> windows;  // handle h is windows[h - 1]
  // Returned for boxes that are not plain Ok boxes; a test sets it before the call.
  BoxAnswer answer = BoxAnswer::No;
  // An odd height, so that halving shows which way it rounds.
  int screen = 801;

  BoxAnswer message_box(ButtonSet b, BoxIcon i, int d, const std::string& text,
                        const std::string& title) override {
    boxes.push_back({b, i, d, text, title});
    return b == ButtonSet::Ok ? BoxAnswer::Ok : answer;
  }
  int screen_height() override { return screen; }
  int open_text_window(const std::string& title, int height, TextEditor editor) override {
    windows.push_back({title, height, editor, {}});
    // The new size serves as the handle: the first window gets 1, and since entries are never
    // removed, older handles stay valid.
    return static_cast<int>(windows.size());
  }
  // at() throws for a handle that was never given out, such as the -1 that stands for no window,
  // so a wrong handle cannot pass unnoticed.
  void append_line(int h, const std::string& line) override { windows.at(h - 1).lines.push_back(line); }
  void close_text_window(int h) override { windows.at(h - 1).open = false; }
};

// Installs the fake for the lifetime of the object. The destructor closes the scroll window while
// the fake is still installed, because the handle belongs to it, and only then uninstalls it. The
// member fake is destroyed after the destructor body, so the service pointer never outlasts it.
struct Installed {
  FakeService fake;
  Installed() { platform::set_message_service(&fake); }
  ~Installed() {
    Close_Scroll_Window();
    platform::set_message_service(nullptr);
  }
};

using test_support::lines_of;

}  // namespace

TEST(Messages, InfoAndWarningBoxesAndUnitCopies) {
  Installed s;
  std::ostringstream unit;
  // This call takes the reference overload and the next one the pointer overload; both must copy
  // to the unit.
  Info_Message("Cell refined   ", unit);
  Warning_Message("Negative Biso  ", &unit);
  Info_Message("no copy");
  // Fatal assertion: the indexing below would be out of range with fewer boxes.
  ASSERT_EQ(s.fake.boxes.size(), 3u);
  const auto& info = s.fake.boxes[0];
  EXPECT_EQ(info.buttons, ButtonSet::Ok);
  EXPECT_EQ(info.icon, BoxIcon::Information);
  EXPECT_EQ(info.default_button, 1);
  EXPECT_EQ(info.text, "Cell refined");
  EXPECT_EQ(info.title, "Information Message");
  const auto& warn = s.fake.boxes[1];
  EXPECT_EQ(warn.icon, BoxIcon::Exclamation);
  EXPECT_EQ(warn.title, "Warning Message");
  // Each expected line starts with the blank that the unit copy adds. The call without a unit
  // leaves no trace here.
  EXPECT_EQ(lines_of(unit.str()), (std::vector<std::string>{
                                      "  ", "  Cell refined", "  ",
                                      " ****", " **** WARNING: Negative Biso", " ****",
                                  }));
}

// The first error has no routine, so its lines end with the blank record. The second adds the
// subroutine line, its name trimmed, and Fatal false lets the test go on.
TEST(Messages, ErrorMessageLines) {
  Installed s;
  std::ostringstream unit;
  Error_Message("Singular matrix  ", unit);
  Error_Message("Bad cell", unit, std::string("Set_Crystal_Cell  "), false);
  EXPECT_EQ(lines_of(unit.str()), (std::vector<std::string>{
                                      " ****", " **** ERROR: Singular matrix", " ****", " ",
                                      " ****", " **** ERROR: Bad cell", " ****", " ",
                                      " **** Subroutine: Set_Crystal_Cell",
                                  }));
  ASSERT_EQ(s.fake.boxes.size(), 2u);
  EXPECT_EQ(s.fake.boxes[0].title, "Error Message");
  EXPECT_EQ(s.fake.boxes[0].icon, BoxIcon::Exclamation);
  EXPECT_EQ(s.fake.boxes[0].buttons, ButtonSet::Ok);
}

TEST(Messages, FatalErrorWithoutAUnitGoesOn) {
  Installed s;
  Error_Message("no unit", nullptr, std::string("Here"), true);
  EXPECT_EQ(s.fake.boxes.size(), 1u);  // the box was shown and the program went on
}

TEST(MessagesDeathTest, FatalErrorEndsWithNonZeroStatus) {
  // The error is raised in a child process whose memory this test cannot read, so the lines are
  // passed back through a file.
  const std::string path = ::testing::TempDir() + "messages_fatal.txt";
  EXPECT_EXIT(
      {
        FakeService fake;
        platform::set_message_service(&fake);
        std::ofstream unit(path);
        Error_Message("Cannot go on", unit, std::nullopt, true);
      },
      ::testing::ExitedWithCode(1), "");
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  // The record of one blank and the empty line after it are different lines. Finding the last line
  // in the file also shows that the unit was flushed before the exit.
  EXPECT_EQ(lines_of(all.str()), (std::vector<std::string>{
                                     " ****", " **** ERROR: Cannot go on", " ****", " ", "",
                                     " **** The Program Will Stop Here.",
                                 }));
}

TEST(Messages, QuestionAndStopBoxes) {
  Installed s;
  s.fake.answer = BoxAnswer::No;
  Question_Message("Overwrite the file?", std::string("Confirm  "));
  EXPECT_EQ(platform::last_message_box_answer(), BoxAnswer::No);
  s.fake.answer = BoxAnswer::Yes;
  Stop_Message("Stop the refinement?");
  EXPECT_EQ(platform::last_message_box_answer(), BoxAnswer::Yes);
  // 100 characters go in and 80 are expected back as the title.
  Question_Message("Long", std::string(100, 't'));

  ASSERT_EQ(s.fake.boxes.size(), 3u);
  EXPECT_EQ(s.fake.boxes[0].buttons, ButtonSet::YesNo);
  EXPECT_EQ(s.fake.boxes[0].icon, BoxIcon::Question);
  EXPECT_EQ(s.fake.boxes[0].default_button, 1);
  EXPECT_EQ(s.fake.boxes[0].title, "Confirm");
  EXPECT_EQ(s.fake.boxes[1].buttons, ButtonSet::YesNo);
  EXPECT_EQ(s.fake.boxes[1].icon, BoxIcon::Stop);
  EXPECT_EQ(s.fake.boxes[1].title, "");  // no title: an empty caption
  EXPECT_EQ(s.fake.boxes[2].title, std::string(80, 't'));
}

TEST(Messages, ScrollWindowOpensOnceAndAppends) {
  Installed s;
  // The fake has handed out no handle yet, so a close request passed on to it would throw.
  Close_Scroll_Window();  // none open: only resets
  EXPECT_TRUE(s.fake.windows.empty());

  Write_Scroll_Text("first line   ");
  Write_Scroll_Text("second", 1);  // the mode counts only when the window opens
  ASSERT_EQ(s.fake.windows.size(), 1u);
  EXPECT_EQ(s.fake.windows[0].title, "Info Window");
  EXPECT_EQ(s.fake.windows[0].height, 401);  // half of 801, halves upward
  EXPECT_EQ(s.fake.windows[0].editor, TextEditor::Wrapped);
  EXPECT_EQ(s.fake.windows[0].lines, (std::vector<std::string>{"first line", "second"}));

  Close_Scroll_Window();
  EXPECT_FALSE(s.fake.windows[0].open);
  s.fake.screen = 600;
  // After the close this text opens a second window, so mode 1 and the new screen height now
  // count.
  Write_Scroll_Text("again", 1);
  ASSERT_EQ(s.fake.windows.size(), 2u);
  EXPECT_EQ(s.fake.windows[1].height, 300);
  EXPECT_EQ(s.fake.windows[1].editor, TextEditor::Unwrapped);
  Close_Scroll_Window();

  // No close follows in this test; the Installed destructor does it.
  Write_Scroll_Text("no editor", 2);
  ASSERT_EQ(s.fake.windows.size(), 3u);
  EXPECT_EQ(s.fake.windows[2].editor, TextEditor::None);
}

TEST(Messages, ConsoleBodyShowsTexts) {
  // With no input to read, the question is expected to settle on the offered Yes.
  std::istringstream in;
  std::ostringstream out;
  platform::ConsoleMessages console(in, out, false);
  platform::set_message_service(&console);
  Info_Message("Phase 1 read");
  Question_Message("Continue?", std::string("Question"));
  Write_Scroll_Text("scroll text  ");
  Close_Scroll_Window();
  // Must come before the end of the scope, where console is destroyed.
  platform::set_message_service(nullptr);
  EXPECT_EQ(platform::last_message_box_answer(), BoxAnswer::Yes);
  EXPECT_EQ(out.str(),
            " Information Message: Phase 1 read\n"
            " Question: Continue?\n (Yes/No) [Yes]: Yes\n"
            "scroll text\n");
}
