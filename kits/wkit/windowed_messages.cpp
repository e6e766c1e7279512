/*
 * Puts the message service's boxes and text windows onto wkit calls. Opening a text window records
 * its handle in windows_, and appending, closing and taking a close request act only on handles
 * found there. The kit's editor calls work on the selected window, so the code around them selects
 * the text window and then restores the earlier selection. Nothing here pulls messages; the caller
 * hands them to Take_Close_Request.
 */
#include "kits/wkit/windowed_messages.h"

#include <cmath>

namespace Windowed_Messages {

platform::BoxAnswer Kit_Messages::message_box(platform::ButtonSet buttons, platform::BoxIcon icon, int default_button,
                                              const std::string& text, const std::string& title) {
  const bool yes_no = buttons == platform::ButtonSet::YesNo;
  // The icon is cast by number, so both BoxIcon enums must keep the same values. A button set
  // other than YesNo is shown with OK alone.
  const int answer = wkit::WMessageBox(yes_no ? wkit::BoxButtons::YesNo : wkit::BoxButtons::Ok,
                                       static_cast<wkit::BoxIcon>(static_cast<int>(icon)), default_button, text, title);
  if (!yes_no) return answer == 1 ? platform::BoxAnswer::Ok : platform::BoxAnswer::None;
  return answer == 1 ? platform::BoxAnswer::Yes : platform::BoxAnswer::No;
}

int Kit_Messages::screen_height() { return wkit::screen_height(); }

int Kit_Messages::open_text_window(const std::string& title, int height, platform::TextEditor editor) {
  const int width = static_cast<int>(std::lround(wkit::screen_width() * 0.5));
  const int h = wkit::WindowOpenChild(wkit::WindowOption::SystemMenu | wkit::WindowOption::Resizable,
                                      wkit::DefaultPosition, wkit::DefaultPosition, width, height, title);
  // A failed open returns the negative handle unrecorded, so later calls with it do nothing.
  if (h < 0) return h;
  windows_.insert(h);
  if (editor != platform::TextEditor::None) {
    const int keep = wkit::selected_window();
    wkit::WindowSelect(h);
    wkit::WEditFile("", wkit::EditorOption::ReadOnly |
                            (editor == platform::TextEditor::Wrapped ? wkit::EditorOption::WordWrap
                                                                     : wkit::EditorOption::None),
                    wkit::EditorFont::Fixed);
    wkit::WindowSelect(keep);
  }
  return h;
}

void Kit_Messages::append_line(int handle, const std::string& line) {
  if (!windows_.count(handle) || !wkit::window_exists(handle)) return;
  if (!wkit::window_visible(handle)) wkit::window_show(handle, true);
  const int keep = wkit::selected_window();
  wkit::WindowSelect(handle);
  const int n = wkit::editor_length(handle);
  // Positions count from 1, so with 10 characters present the line goes in at 11. A length of -1
  // means no editor, and the line is dropped.
  if (n >= 0) wkit::WEditPutTextPart(line + "\n", n + 1);
  wkit::WindowSelect(keep);
}

void Kit_Messages::close_text_window(int handle) {
  if (windows_.erase(handle) && wkit::window_exists(handle)) wkit::WindowCloseChild(handle);
}

bool Kit_Messages::Take_Close_Request(const wkit::Message& message) {
  // The handle stays in windows_, so append_line can still find the hidden window.
  if (message.kind != wkit::MessageKind::CloseRequest || !windows_.count(message.window)) return false;
  wkit::window_show(message.window, false);
  return true;
}

}  // namespace Windowed_Messages
