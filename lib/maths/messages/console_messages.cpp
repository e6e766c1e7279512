/*
 * Formats message lines and writes them to a caller's channel or to a shared console stream.
 * Prompts and keyboard waits go through the shared pair of streams even when the text itself went
 * to a channel. The pair is module state, so a replacement made with Set_Console stays in force
 * until the next call to it.
 */
#include "lib/maths/messages/console_messages.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "lib/maths/strings/text_helpers.h"

namespace TELK_Messages::Console {

namespace {

// Borrowed, not owned: a replacement stream must outlive its use here, or be reset to null first.
std::ostream* console_out = nullptr;
std::istream* console_in = nullptr;

std::ostream& out() { return console_out ? *console_out : std::cout; }
std::istream& in() { return console_in ? *console_in : std::cin; }

void wait_line() {
  std::string answer;
  std::getline(in(), answer);
}

}  // namespace

void Set_Console(std::ostream* o, std::istream* i) {
  console_out = o;
  console_in = i;
}

void Info_Message(const std::string& Mess, std::ostream* channel) {
  (channel ? *channel : out()) << " => " << Mess << '\n';
}

void Error_Message(const std::string& Mess, std::ostream* channel, const std::optional<std::string>& Routine,
                   std::optional<bool> Fatal) {
  std::ostream& o = channel ? *channel : out();
  if (Routine) o << " => Error in Subroutine: " << text::rtrim(*Routine) << '\n';
  o << " => Message Error: " << text::rtrim(Mess) << '\n';
  if (!Fatal.value_or(false)) return;
  o << " => Fatal error: the program stops here." << '\n';
  // std::exit does not destroy the caller's local streams, so a buffered channel has to be flushed
  // before the program ends.
  o.flush();
  out() << '\n' << " => Press <enter> to finish " << '\n';
  out().flush();
  wait_line();
  std::exit(EXIT_FAILURE);
}

void Write_Scroll_Text(const std::string& Mess) { out() << text::rtrim(Mess) << '\n'; }

void Pause_Message(const std::optional<std::string>& Mess) {
  out() << ' ' << '\n';
  if (Mess) out() << *Mess;
  out().flush();
  wait_line();
}

void Write_Console_Line(const std::string& Mess) {
  const std::string t = text::rtrim(Mess);
  // Trimming comes first, so a text of blanks alone also lands here. The size test below keeps
  // t[1] from being read as a character of a one-character text.
  if (t.empty()) out() << "  \n";
  else if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) out() << t << '\n';
  else out() << " =>" << t << '\n';
}

void Press_Enter_To_Finish(const std::string& prompt, int status) {
  out() << '\n' << prompt << std::endl;
  wait_line();
  out().flush();
  std::exit(status);
}

}  // namespace TELK_Messages::Console
