// TELK_Messages::Console screen routines of the console programs: clearing
// the screen (terminal control codes, only when the console is a terminal;
// no shell command).  The closing prompt is in console_messages.h.
#pragma once

#include <string>

namespace TELK_Messages::Console {

// Clears the console screen: the control codes go to the console only when
// it is the process's standard output and that is a terminal.
void Clear_Screen();

}  // namespace TELK_Messages::Console
