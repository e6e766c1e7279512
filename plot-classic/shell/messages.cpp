// Message boxes and the log (file and scrolling window).
#include <cstdio>
#include <fstream>
#include <iostream>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

std::string date_line() {
  const auto t = platform::local_date_time();
  char buf[80];
  std::snprintf(buf, sizeof buf, " Date: %02d/%02d/%04d     Time: %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                t.minute, t.second);
  return buf;
}

// The log file is opened for appending and closed again on every call, so its lines are on disk
// even if the program later stops abruptly. An empty log_file_name leaves the stream unopened and
// the text goes to the window alone. The window is created again here when the user has closed it.
// The function does not look at log_window_on, so callers must test it first.
void write_log_file(Cardomex& c, const std::string& text) {
  std::ofstream log;
  if (!c.log_file_name.empty()) log.open(c.log_file_name, std::ios::app);
  if (!c.log_window || !rwkit::window_exists(c.log_window)) {
    const int font = rwkit::select_font("courier", 8);
    c.log_window = rwkit::create_window("Log file:", 0.55, 0.05, 0.4, 0.35, {}, rwkit::load_icon("cardomex_icon"), font);
  }
  // Trailing blanks go first, so a text of blanks only, such as the " " that message() sends,
  // takes the empty-line branch.
  std::string t = text;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty()) {
    if (log) log << " \n";
    rwkit::write_scroll_line(c.log_window, "", 0);
  } else if (t[0] == '>') {
    // A text starting with '>' is a command's echo line and gets a blank line before it, which
    // sets each command's block apart. The file receives Latin-1 while the window keeps the UTF-8
    // text.
    if (log) log << " \n " << text::latin1_from_utf8(t) << "\n";
    rwkit::write_scroll_line(c.log_window, "", 0);
    rwkit::write_scroll_line(c.log_window, t);
  } else {
    if (log) log << " " << text::latin1_from_utf8(t) << "\n";
    rwkit::write_scroll_line(c.log_window, t);
  }
  rwkit::bring_to_front(c.log_window);
}

// A scripted run counts as having someone to answer, whatever the display. Otherwise the
// "offscreen" Qt platform means nobody even if DISPLAY is set, and without it one of the two
// display variables must exist.
bool nobody_to_answer() {
  if (wkit::scripted()) return false;
  if (platform::get_env("QT_QPA_PLATFORM").value_or("") == "offscreen") return true;
  return !platform::get_env("DISPLAY") && !platform::get_env("WAYLAND_DISPLAY");
}

namespace {

int show_box(Cardomex& c, const std::string& text, const std::string& title, int flags) {
  // Counted before the unattended return, so boxes_shown also includes messages that only reached
  // standard error.
  ++c.boxes_shown;
  if (c.command_file_mode) std::cerr << "cardomex: " << trim(title) << " " << trim(text) << "\n";
  // An unattended command-file run (no screen, no script) has its messages
  // on standard error only: a box there would wait for ever.
  if (c.command_file_mode && nobody_to_answer()) return rwkit::IDOK;
  return rwkit::message_box(text, title, flags);
}

}  // namespace

int message(Cardomex& c, const std::string& text, const std::string& title, int flags) {
  // Only flags whose low four bits are zero are logged here: 64 passes (64 & 15 = 0), 4 does not.
  if (c.log_window_on && (flags & 15) == 0) {
    // the text as shown, its leading blanks kept (line ends before it dropped)
    std::string t = text::rtrim(text, " \t\r\n");
    // With nothing but line ends the whole text is erased. Otherwise "\n  Done \n" becomes "
    // Done", its indentation kept.
    t.erase(0, t.find_first_not_of("\r\n") == std::string::npos ? t.size() : t.find_first_not_of("\r\n"));
    write_log_file(c, " => " + t);
    write_log_file(c, " ");
  }
  return show_box(c, text, title, flags);
}

int message_unlogged(Cardomex& c, const std::string& text, const std::string& title, int flags) {
  return show_box(c, text, title, flags);
}

void input_error(Cardomex& c, const std::string& file, const std::string& text) {
  message_logged_as(c, trim(text), "Cardomex message: ERROR in file " + trim(file),
                    " => ERROR in file " + trim(file) + " : " + trim(text));
}

// Unlike message(), this logs whatever the flags are, and the log line may be worded differently
// from the box.
void message_logged_as(Cardomex& c, const std::string& text, const std::string& title, const std::string& log,
                       int flags) {
  if (c.log_window_on) {
    write_log_file(c, log);
    write_log_file(c, " ");
  }
  show_box(c, text, title, flags);
}

// Zero and negative statuses both count as a good read; only a positive one reports an error. The
// flag data_read_ok is set in either case, and a missing text gives the general "! Problem !"
// message.
void gestion_des_erreurs(Cardomex& c, int io_status, const std::string& file, const std::optional<std::string>& text) {
  c.data_read_ok = io_status <= 0;
  if (c.data_read_ok) return;
  if (text) return input_error(c, file, *text);
  message_logged_as(c, "! Problem !", "Cardomex message:" + trim(file), " => ! Problem !");
}

std::string detail::operating_system_text(bool win32s, bool windows_95, bool windows_98, bool windows_nt, bool nt_4_0,
                                          bool nt_3_51) {
  std::string text = "Your operating system is";
  if (win32s) text += " Win32S";
  // Windows 98 takes precedence when both flags are set, so only one of the two names appears. The
  // other parts simply add up: NT with 4.0 gives "Your operating system is Windows NT 4.0".
  if (windows_98) text += " Windows 98";
  else if (windows_95) text += " Windows 95";
  if (windows_nt) text += " Windows NT";
  if (nt_4_0) text += " 4.0";
  if (nt_3_51) text += " 3.51";
  return text.substr(0, 255);
}

void get_operating_system(Cardomex& c) {
  const rwkit::PlatformKind k = rwkit::platform_kind();
  message(c, detail::operating_system_text(k.win32s, k.windows_95, k.windows_98, k.windows_nt, k.nt_4_0, k.nt_3_51),
          "Cardomex message: OS Information");
}

// This calls the message box directly instead of going through show_box, so it has to repeat the
// unattended test itself and leaves boxes_shown alone.
void warning_no_file(Cardomex& c) {
  if (c.log_window_on) write_log_file(c, " => WARNING: ! No data on screen!"), write_log_file(c, "");
  if (c.command_file_mode) std::cerr << "cardomex: ! No data on screen!\n";
  if (c.command_file_mode && nobody_to_answer()) return;
  rwkit::message_box("! No data on screen!", "CARDOMEX WARNING !");
}

}  // namespace cardomex
