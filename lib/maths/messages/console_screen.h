// TELK_Messages::Console screen routines of the console programs: clearing
// the screen (terminal control codes, only when the console is a terminal;
// no shell command) and the closing prompt.
#pragma once

#include <string>

namespace TELK_Messages::Console {

// Clears the console screen: the control codes go to the console only when
// it is the process's standard output and that is a terminal.
void Clear_Screen();
// The text (without ending the line) on the console, then one line read.
void Press_Enter_To_Finish(const std::string& Mess = " => Press <enter> to finish ");

}  // namespace TELK_Messages::Console
