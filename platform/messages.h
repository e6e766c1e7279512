// Message boxes and text windows.  Callers talk to one MessageService; the
// console body is the default, a windowed body replaces it in windowed
// programs and tests inject their own.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class ButtonSet { Ok = 0, YesNo = 3 };
enum class BoxIcon { Stop = 1, Question = 2, Exclamation = 3, Information = 4 };
enum class BoxAnswer { None, Ok, Yes, No };
// Editor of a text window: none, or one of two settings (word-wrapped, or
// with long lines kept whole).
enum class TextEditor { None, Wrapped, Unwrapped };

class MessageService {
 public:
  virtual ~MessageService() = default;
  // A modal box; returns the button pressed.  The default button counts from 1.
  virtual BoxAnswer message_box(ButtonSet buttons, BoxIcon icon, int default_button,
                                const std::string& text, const std::string& title) = 0;
  // Height of the screen in the units of open_text_window.
  virtual int screen_height() = 0;
  // Opens a child text window; returns its handle (> 0).
  virtual int open_text_window(const std::string& title, int height, TextEditor editor) = 0;
  // Appends one line at the end of the window's text.
  virtual void append_line(int handle, const std::string& line) = 0;
  virtual void close_text_window(int handle) = 0;
};

// The service in use; the console body unless another was set.
MessageService& message_service();
// Installs a service (not owned); nullptr restores the console body.
void set_message_service(MessageService* service);

// Shows a box through the service in use and records the answer.
BoxAnswer message_box(ButtonSet buttons, BoxIcon icon, int default_button,
                      const std::string& text, const std::string& title);
// The button pressed in the last box shown by message_box (None before any).
BoxAnswer last_message_box_answer();

// The five kinds of box.
BoxAnswer info_box(const std::string& text, const std::string& title);
BoxAnswer warning_box(const std::string& text, const std::string& title);
BoxAnswer error_box(const std::string& text, const std::string& title);
BoxAnswer question_box(const std::string& text, const std::string& title);  // Yes/No
BoxAnswer stop_box(const std::string& text, const std::string& title);      // Yes/No

// Console body: boxes are lines on the output; a Yes/No box reads its answer
// from the input when that is interactive, else (or at end of input) takes
// the default button.  Text windows keep their lines and echo each one.
class ConsoleMessages : public MessageService {
 public:
  ConsoleMessages();  // std::cin / std::cout; interactive when stdin is a terminal
  ConsoleMessages(std::istream& in, std::ostream& out, bool interactive);

  BoxAnswer message_box(ButtonSet buttons, BoxIcon icon, int default_button,
                        const std::string& text, const std::string& title) override;
  int screen_height() override { return 24; }
  int open_text_window(const std::string& title, int height, TextEditor editor) override;
  void append_line(int handle, const std::string& line) override;
  void close_text_window(int handle) override;

  struct TextWindow {
    std::string title;
    int height = 0;
    TextEditor editor = TextEditor::None;
    bool open = false;
    std::vector<std::string> lines;  // kept only when the window has an editor
  };
  // The window of a handle (closed ones stay listed), or nullptr.
  const TextWindow* text_window(int handle) const;

 private:
  std::istream* in_;
  std::ostream* out_;
  bool interactive_;
  int next_handle_ = 1;
  std::map<int, TextWindow> windows_;
};

}  // namespace platform
