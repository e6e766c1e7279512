// Screen clearing and the closing prompt of the console programs.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/maths/messages/console_messages.h"
#include "lib/maths/messages/console_screen.h"

namespace {

namespace C = TELK_Messages::Console;

TEST(ConsoleScreen, NoControlCodesIntoAReplacedConsoleAndOneLineReadAtTheEnd) {
  std::ostringstream out;
  std::istringstream in("\nnext\n");
  C::Set_Console(&out, &in);
  // The console is a string stream here, not standard output, so Clear_Screen is expected to add
  // nothing to out; a control code would show up in the comparison of the whole text below.
  C::Clear_Screen();
  C::Press_Enter_To_Finish(" => Press <enter> to close the program ...");
  C::Set_Console(nullptr, nullptr);
  EXPECT_EQ(out.str(), " => Press <enter> to close the program ...\n");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "next");
}

}  // namespace
