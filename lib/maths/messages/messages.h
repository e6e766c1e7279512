// TELK_Messages: the library's message windows.  Texts go to message boxes
// and to the "Info Window" through platform::message_service() (the console
// body unless a windowed program or a test installs another); information,
// warning and error texts can also be copied to an output unit.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace TELK_Messages {

void Info_Message(const std::string& Mess, std::ostream* iunit = nullptr);
void Info_Message(const std::string& Mess, std::ostream& iunit);

void Warning_Message(const std::string& Mess, std::ostream* iunit = nullptr);
void Warning_Message(const std::string& Mess, std::ostream& iunit);

// With a unit, the error lines are copied to it, and when Fatal is true the
// program then ends with exit status 1.  Without a unit nothing is written
// and the program goes on.
void Error_Message(const std::string& Mess, std::ostream* iunit = nullptr,
                   const std::optional<std::string>& Routine = std::nullopt,
                   std::optional<bool> Fatal = std::nullopt);
void Error_Message(const std::string& Mess, std::ostream& iunit,
                   const std::optional<std::string>& Routine = std::nullopt,
                   std::optional<bool> Fatal = std::nullopt);

// Yes/No boxes; the answer is platform::last_message_box_answer().
void Question_Message(const std::string& Mess, const std::optional<std::string>& Title = std::nullopt);
void Stop_Message(const std::string& Mess, const std::optional<std::string>& Title = std::nullopt);

// Appends a line to the "Info Window", opening it on first use.  Mode 0 and
// 1 choose the window's editor (wrapped or not); another mode opens it
// without an editor.
void Write_Scroll_Text(const std::string& Mess, std::optional<int> ICmd = std::nullopt);
void Close_Scroll_Window();

}  // namespace TELK_Messages
