// wzdvk_info_window FILE: the library's "Info Window" as wzdvk shows it
// (the message module on the kit's text window), with a few lines, saved as
// a PNG.  No menu of the program opens it, so the screenshots take it here.
#include <iostream>
#include <string>

#include "lib/maths/messages/messages.h"
#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"

namespace {

// The kit's messages, remembering the text window they open.
class Recording_Messages : public Windowed_Messages::Kit_Messages {
 public:
  int open_text_window(const std::string& title, int height, platform::TextEditor editor) override {
    return handle = Kit_Messages::open_text_window(title, height, editor);
  }
  int handle = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: wzdvk_info_window FILE\n";
    return 2;
  }
  if (!wkit::WInitialise()) {
    std::cerr << "wzdvk_info_window: no display can be opened\n";
    return 1;
  }
  wkit::WindowOpen(wkit::WindowOption::SystemMenu, wkit::DefaultPosition, wkit::DefaultPosition, 640, 480, 0,
                   "Zandrovi Program");
  Recording_Messages messages;
  platform::set_message_service(&messages);
  for (const char* l : {" => Info Window of the message module", " => Each line is added at the end",
                        " => Closing the window hides it with its text", " => The next line shows it again"})
    TELK_Messages::Write_Scroll_Text(l);
  wkit::peek_message();  // lets the kit lay out the new editor before the picture
  if (messages.handle < 0 || !wkit::save_window_picture(messages.handle, argv[1])) {
    std::cerr << "wzdvk_info_window: " << wkit::error_text() << "\n";
    return 1;
  }
  return 0;
}
