/*
 * Shows texts through the platform's message boxes and, where a unit is given, writes a framed
 * copy to it after the box call returns. The scroll window works differently: its handle and open
 * flag are module state, the first text opens it, later texts reuse it, and closing resets both so
 * that the next text opens a new one. Texts lose their trailing blanks before they are shown or
 * copied.
 */
#include "lib/maths/messages/messages.h"

#include <cstdlib>
#include <ostream>

#include "platform/messages.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Messages {

namespace {

// Changes together with scroll_open; the handle has a meaning only for the service that opened the
// window, so close the window before installing another service.
int scroll_window = -1;     // handle of the "Info Window"; -1 when none
bool scroll_open = false;   // from the first Write_Scroll_Text to Close_Scroll_Window
std::string question_title; // title of the last Question_Message box
std::string stop_title;     // title of the last Stop_Message box

constexpr std::size_t kTitleLength = 80;

// One record of a unit: a blank, then the text.
void record(std::ostream& out, const std::string& text) { out << ' ' << text << '\n'; }

// The cut comes before the trim, so blanks left at the end of the first 80 characters go too. No
// title gives an empty caption.
std::string title_of(const std::optional<std::string>& title) {
  return title ? text::rtrim(title->substr(0, kTitleLength)) : std::string();
}

}  // namespace

void Info_Message(const std::string& Mess, std::ostream* iunit) {
  const std::string text = text::rtrim(Mess);
  platform::info_box(text, "Information Message");
  if (iunit) {
    // record adds its own leading blank, so this line holds two blanks, and the text below is
    // indented by two.
    record(*iunit, " ");
    record(*iunit, " " + text);
    record(*iunit, " ");
  }
}
void Info_Message(const std::string& Mess, std::ostream& iunit) { Info_Message(Mess, &iunit); }

void Warning_Message(const std::string& Mess, std::ostream* iunit) {
  const std::string text = text::rtrim(Mess);
  platform::warning_box(text, "Warning Message");
  if (iunit) {
    record(*iunit, "****");
    record(*iunit, "**** WARNING: " + text);
    record(*iunit, "****");
  }
}
void Warning_Message(const std::string& Mess, std::ostream& iunit) { Warning_Message(Mess, &iunit); }

void Error_Message(const std::string& Mess, std::ostream* iunit, const std::optional<std::string>& Routine,
                   std::optional<bool> Fatal) {
  const std::string text = text::rtrim(Mess);
  platform::error_box(text, "Error Message");
  // This return stands before the Fatal test, which is why a fatal error without a unit does not
  // end the program.
  if (!iunit) return;
  std::ostream& out = *iunit;
  record(out, "****");
  record(out, "**** ERROR: " + text);
  record(out, "****");
  record(out, "");
  if (Routine) record(out, "**** Subroutine: " + text::rtrim(*Routine));
  if (Fatal.value_or(false)) {
    // Written directly, not through record, so this line is truly empty, while the record of ""
    // above holds one blank.
    out << '\n';
    record(out, "**** The Program Will Stop Here.");
    // std::exit skips the destructors of the caller's local streams, so lines still buffered in a
    // local file stream would be lost without this flush.
    out.flush();
    std::exit(EXIT_FAILURE);
  }
}
void Error_Message(const std::string& Mess, std::ostream& iunit, const std::optional<std::string>& Routine,
                   std::optional<bool> Fatal) {
  Error_Message(Mess, &iunit, Routine, Fatal);
}

void Question_Message(const std::string& Mess, const std::optional<std::string>& Title) {
  question_title = title_of(Title);
  platform::question_box(text::rtrim(Mess), question_title);
}

void Stop_Message(const std::string& Mess, const std::optional<std::string>& Title) {
  stop_title = title_of(Title);
  platform::stop_box(text::rtrim(Mess), stop_title);
}

void Write_Scroll_Text(const std::string& Mess, std::optional<int> ICmd) {
  platform::MessageService& service = platform::message_service();
  if (!scroll_open) {
    // ICmd is looked at only while no window is open; a mode passed with later lines has no effect
    // until the window is closed and opened again.
    const int mode = ICmd.value_or(0);
    const int screen = service.screen_height();
    // A screen height of 801 gives 401, and 600 gives 300.
    const int height = (screen + 1) / 2;  // half the screen, halves upward
    platform::TextEditor editor = platform::TextEditor::None;
    if (mode == 0) editor = platform::TextEditor::Wrapped;
    if (mode == 1) editor = platform::TextEditor::Unwrapped;
    scroll_window = service.open_text_window("Info Window", height, editor);
    scroll_open = true;
  }
  service.append_line(scroll_window, text::rtrim(Mess));
}

void Close_Scroll_Window() {
  if (scroll_open) platform::message_service().close_text_window(scroll_window);
  // The reset runs even when no window was open, so repeated calls do no harm.
  scroll_window = -1;
  scroll_open = false;
}

}  // namespace TELK_Messages
