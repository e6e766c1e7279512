// TELK_Messages::Console: the console body of the message module, for
// console programs: plain lines on the console (or a given stream) and
// waits at the keyboard where the windowed body waits for a button.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace TELK_Messages::Console {

// The console and keyboard (std::cout and std::cin unless replaced, for
// tests); nullptr restores them.
void Set_Console(std::ostream* out, std::istream* in);

// " => " and the whole text to the channel, or the console.
void Info_Message(const std::string& Mess, std::ostream* channel = nullptr);
// " => Error in Subroutine: " name, " => Message Error: " text; with Fatal
// true, " => Fatal error: the program stops here.", a prompt on the console,
// one line read, and the program ends with status 1.
void Error_Message(const std::string& Mess, std::ostream* channel = nullptr,
                   const std::optional<std::string>& Routine = std::nullopt,
                   std::optional<bool> Fatal = std::nullopt);
void Write_Scroll_Text(const std::string& Mess);
// A blank line, the text without ending the line, then one line read.
void Pause_Message(const std::optional<std::string>& Mess = std::nullopt);
// Two blanks for an empty text; the text when its first or second
// character is "="; otherwise " =>" and the text.
void Write_Console_Line(const std::string& Mess);
// An empty line and the prompt on the console, one line read (end of input
// counts as the answer), then the program ends with the status given.
[[noreturn]] void Press_Enter_To_Finish(const std::string& prompt = " => Press <Enter> to finish ...",
                                       int status = 0);

}  // namespace TELK_Messages::Console
