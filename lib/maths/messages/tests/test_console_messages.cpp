// Console body of the message module: the lines as written.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/maths/messages/console_messages.h"

namespace {

namespace C = TELK_Messages::Console;

// Runs the line-writing routines against string streams and compares the complete output, so
// blanks and line ends count as well as words.
TEST(ConsoleMessages, LinesOfEachRoutine) {
  std::ostringstream out, file;
  std::istringstream in("typed and ignored\n");
  C::Set_Console(&out, &in);
  C::Info_Message("kept blanks  ");
  C::Info_Message("to a file", &file);
  C::Error_Message("bad value   ", nullptr, std::string("Read_Cell  "));
  // A Fatal of false acts like one not given: the line is written and the test goes on.
  C::Error_Message("no routine", &file, std::nullopt, false);
  C::Write_Scroll_Text("scroll   ");
  C::Write_Console_Line("");
  C::Write_Console_Line("=> as is  ");
  // Here "=" is the second character, after a blank, so no " =>" is put in front.
  C::Write_Console_Line(" => second character");
  C::Write_Console_Line("plain");
  C::Pause_Message(std::string("Press <enter>"));
  // The streams are locals of this test; leaving them installed would give later tests dangling
  // pointers.
  C::Set_Console(nullptr, nullptr);
  EXPECT_EQ(out.str(),
            " => kept blanks  \n"
            " => Error in Subroutine: Read_Cell\n"
            " => Message Error: bad value\n"
            "scroll\n"
            "  \n"
            "=> as is\n"
            " => second character\n"
            " =>plain\n"
            " \nPress <enter>");
  EXPECT_EQ(file.str(), " => to a file\n => Message Error: no routine\n");
  // Pause_Message took the single input line. std::getline stops at the newline without setting
  // eof, so peek is needed to show that nothing is left.
  EXPECT_TRUE(in.eof() || in.peek() == EOF);
}

// EXPECT_EXIT matches its pattern against the standard error of the child process, so the console
// is pointed at std::cerr. The empty input ends the wait at once instead of blocking.
TEST(ConsoleMessagesDeathTest, FatalErrorAsksOnTheConsoleAndEnds) {
  EXPECT_EXIT(
      {
        std::ostringstream file;
        std::istringstream in("");
        C::Set_Console(&std::cerr, &in);
        C::Error_Message("broken", &file, std::nullopt, true);
      },
      ::testing::ExitedWithCode(1), " => Press <enter> to finish ");
}

}  // namespace

namespace {

TEST(ConsoleMessages, PressEnterToFinishPromptsAndReadsOneLine) {
  std::ostringstream out;
  std::istringstream in("first\nsecond\n");
  C::Set_Console(&out, &in);
  C::Press_Enter_To_Finish();
  C::Press_Enter_To_Finish(" => Press <enter> to finish ");
  C::Press_Enter_To_Finish();  // end of input: returns all the same
  C::Set_Console(nullptr, nullptr);
  EXPECT_EQ(out.str(), " => Press <Enter> to finish ...\n => Press <enter> to finish \n => Press <Enter> to finish ...\n");
}

}  // namespace
