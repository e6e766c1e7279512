/*
 * Sends every box through one replaceable service and supplies the console one used when none is
 * installed. The box helpers fix the buttons and icon, then go through the free message_box, which
 * records the answer; a box shown directly on the service leaves that record unchanged.
 */
#include "platform/messages.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace platform {

namespace {

// Null selects the console body. An installed service must outlive its use here, or be unset
// before it is destroyed.
MessageService* g_service = nullptr;
BoxAnswer g_last_answer = BoxAnswer::None;

std::string trim_right(const std::string& s) {
  auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// Built on first use, so the terminal test on stdin runs then; its windows last until the program
// ends.
ConsoleMessages& console_body() {
  static ConsoleMessages body;
  return body;
}

}  // namespace

MessageService& message_service() { return g_service ? *g_service : console_body(); }

void set_message_service(MessageService* service) { g_service = service; }

BoxAnswer message_box(ButtonSet buttons, BoxIcon icon, int default_button,
                      const std::string& text, const std::string& title) {
  g_last_answer = message_service().message_box(buttons, icon, default_button, text, title);
  return g_last_answer;
}

BoxAnswer last_message_box_answer() { return g_last_answer; }

BoxAnswer info_box(const std::string& text, const std::string& title) {
  return message_box(ButtonSet::Ok, BoxIcon::Information, 1, text, title);
}
BoxAnswer warning_box(const std::string& text, const std::string& title) {
  return message_box(ButtonSet::Ok, BoxIcon::Exclamation, 1, text, title);
}
BoxAnswer error_box(const std::string& text, const std::string& title) {
  return message_box(ButtonSet::Ok, BoxIcon::Exclamation, 1, text, title);
}
// Default button 1 means a console run without a terminal answers Yes, here and in stop_box.
BoxAnswer question_box(const std::string& text, const std::string& title) {
  return message_box(ButtonSet::YesNo, BoxIcon::Question, 1, text, title);
}
BoxAnswer stop_box(const std::string& text, const std::string& title) {
  return message_box(ButtonSet::YesNo, BoxIcon::Stop, 1, text, title);
}

// ---- Console body

ConsoleMessages::ConsoleMessages()
    : in_(&std::cin), out_(&std::cout), interactive_(::isatty(STDIN_FILENO) == 1) {}

ConsoleMessages::ConsoleMessages(std::istream& in, std::ostream& out, bool interactive)
    : in_(&in), out_(&out), interactive_(interactive) {}

BoxAnswer ConsoleMessages::message_box(ButtonSet buttons, BoxIcon, int default_button,
                                       const std::string& text, const std::string& title) {
  std::string t = trim_right(title);
  std::ostream& out = *out_;
  out << ' ' << (t.empty() ? std::string() : t + ": ") << trim_right(text) << '\n';
  if (buttons == ButtonSet::Ok) {
    out.flush();
    return BoxAnswer::Ok;
  }
  // Any default_button other than 2 counts as Yes.
  const BoxAnswer dflt = default_button == 2 ? BoxAnswer::No : BoxAnswer::Yes;
  const char* dname = dflt == BoxAnswer::Yes ? "Yes" : "No";
  for (;;) {
    out << " (Yes/No) [" << dname << "]: ";
    // The input is left unread, and the answer taken is printed so that a log shows it.
    if (!interactive_) {
      out << dname << '\n';
      out.flush();
      return dflt;
    }
    out.flush();
    std::string line;
    // End of input must return here, or the loop would ask forever.
    if (!std::getline(*in_, line)) {
      out << dname << '\n';
      return dflt;
    }
    auto b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) return dflt;
    // Only the first non-blank character counts: "  yep" is Yes, while "maybe" asks again.
    char c = line[b];
    if (c == 'y' || c == 'Y') return BoxAnswer::Yes;
    if (c == 'n' || c == 'N') return BoxAnswer::No;
  }
}

int ConsoleMessages::open_text_window(const std::string& title, int height, TextEditor editor) {
  int h = next_handle_++;
  // Handles count up from 1 and are not reused, since closed windows stay in the map.
  TextWindow& w = windows_[h];
  w.title = title;
  w.height = height;
  w.editor = editor;
  w.open = true;
  return h;
}

void ConsoleMessages::append_line(int handle, const std::string& line) {
  *out_ << line << '\n';
  out_->flush();
  // The echo above happens even for an unknown or closed handle; only storing the line depends on
  // the window.
  auto it = windows_.find(handle);
  if (it != windows_.end() && it->second.open && it->second.editor != TextEditor::None)
    it->second.lines.push_back(line);
}

void ConsoleMessages::close_text_window(int handle) {
  auto it = windows_.find(handle);
  if (it != windows_.end()) it->second.open = false;
}

// The pointer stays valid while further windows open, because map insertions do not move entries.
const ConsoleMessages::TextWindow* ConsoleMessages::text_window(int handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : &it->second;
}

}  // namespace platform
