// Windowed_Messages: the library's message boxes and the "Info Window" on
// the windowing kit.  A close box hides a text window with its text; the
// next line shows it again; only close_text_window destroys it.
#pragma once

#include <set>

#include "platform/messages.h"
#include "kits/wkit/wkit.h"

namespace Windowed_Messages {

class Kit_Messages : public platform::MessageService {
 public:
  platform::BoxAnswer message_box(platform::ButtonSet buttons, platform::BoxIcon icon, int default_button,
                                  const std::string& text, const std::string& title) override;
  int screen_height() override;
  int open_text_window(const std::string& title, int height, platform::TextEditor editor) override;
  void append_line(int handle, const std::string& line) override;
  void close_text_window(int handle) override;
  // A close request of one of its text windows hides it; true when taken.
  bool Take_Close_Request(const wkit::Message& message);

 private:
  std::set<int> windows_;
};

}  // namespace Windowed_Messages
