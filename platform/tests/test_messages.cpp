/*
 * Checks the message boxes through the free functions that reach the installed message service,
 * and the text windows through the console body itself. A ConsoleFixture puts a console body on
 * string streams and installs it, so a test can feed the answers and compare the text written.
 * Only one body is installed at a time, so a fixture must end before the next one starts.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <sstream>

using platform::BoxAnswer;
using platform::ButtonSet;
using platform::ConsoleMessages;
using platform::TextEditor;

namespace {

// Installs a console body on string streams for one test.
struct ConsoleFixture {
  // The streams stand before body because members are built in this order and body is handed both.
  std::istringstream in;
  std::ostringstream out;
  ConsoleMessages body;
  ConsoleFixture(const std::string& input, bool interactive)
      : in(input), body(in, out, interactive) {
    platform::set_message_service(&body);
  }
  // Takes the service out before body is destroyed, so that no pointer to a dead object stays
  // installed.
  ~ConsoleFixture() { platform::set_message_service(nullptr); }
};

}  // namespace

TEST(PlatformMessages, OkBoxesWriteOneLine) {
  ConsoleFixture c("", true);
  EXPECT_EQ(platform::info_box("Cell read   ", "Information Message"), BoxAnswer::Ok);
  EXPECT_EQ(platform::warning_box("odd value", ""), BoxAnswer::Ok);
  EXPECT_EQ(platform::last_message_box_answer(), BoxAnswer::Ok);
  // Blanks at the end of the text are cut, and an empty title drops the "title: " part.
  EXPECT_EQ(c.out.str(), " Information Message: Cell read\n odd value\n");
}

TEST(PlatformMessages, QuestionAnswersFromInput) {
  struct Case {
    std::string input;
    bool interactive;
    // 1 is Yes and 2 is No: the answer taken on an empty line or at the end of input.
    int default_button;
    BoxAnswer expected;
  } cases[] = {
      {"y\n", true, 1, BoxAnswer::Yes},     {"No\n", true, 1, BoxAnswer::No},
      {"  n\n", true, 1, BoxAnswer::No},    {"\n", true, 1, BoxAnswer::Yes},
      {"\n", true, 2, BoxAnswer::No},       {"maybe\nY\n", true, 2, BoxAnswer::Yes},
      {"", true, 1, BoxAnswer::Yes},        {"", true, 2, BoxAnswer::No},
      {"n\n", false, 1, BoxAnswer::Yes},  // not a terminal: input is not read
  };
  for (const auto& k : cases) {
    ConsoleFixture c(k.input, k.interactive);
    auto a = platform::message_box(ButtonSet::YesNo, platform::BoxIcon::Question, k.default_button,
                                   "Continue?", "Question");
    EXPECT_EQ(a, k.expected) << k.input;
    EXPECT_EQ(platform::last_message_box_answer(), k.expected);
    // rfind from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(c.out.str().rfind(" Question: Continue?\n (Yes/No) [", 0), 0u) << c.out.str();
  }
}

TEST(PlatformMessages, StopBoxIsYesNo) {
  ConsoleFixture c("n\n", true);
  EXPECT_EQ(platform::stop_box("Stop the run?", "Stop"), BoxAnswer::No);
  EXPECT_EQ(platform::question_box("Again?", ""), BoxAnswer::Yes);  // end of input: default
  EXPECT_EQ(platform::last_message_box_answer(), BoxAnswer::Yes);
}

TEST(PlatformMessages, TextWindowKeepsAppendedLines) {
  ConsoleFixture c("", false);
  int h = c.body.open_text_window("Info Window", 12, TextEditor::Wrapped);
  c.body.append_line(h, "first");
  c.body.append_line(h, "second");
  int g = c.body.open_text_window("Other", 5, TextEditor::None);
  EXPECT_NE(g, h);
  c.body.append_line(g, "dropped: no editor");
  c.body.close_text_window(h);
  c.body.append_line(h, "after close");

  // A closed window can still be looked up and keeps its lines.
  const auto* w = c.body.text_window(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Info Window");
  EXPECT_EQ(w->height, 12);
  EXPECT_FALSE(w->open);
  EXPECT_EQ(w->lines, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(c.body.text_window(g)->lines.empty());
  EXPECT_EQ(c.body.text_window(999), nullptr);
  // The stream gets all four lines, also those the windows did not keep.
  EXPECT_EQ(c.out.str(), "first\nsecond\ndropped: no editor\nafter close\n");
}
