/*
 * Report lines go either to the text pane or to a numbered output stream, as the current channel
 * says. Whole lines and characters gathered by the stream buffer meet in one writer, which then
 * runs the after-line hook. Channel, pane and hooks are static objects handed out by reference, so
 * callers set them by assignment.
 */
#include "main/wzdvk/pane_output.h"

#include <cstdlib>
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/job/job.h"
#include "kits/wkit/wkit.h"

namespace Pane_Output {

namespace fio = fortran_io;

int& Output_Channel() {
  static int c = Screen_Channel;
  return c;
}

// Stays -1 until a pane is opened; pane text appended before then is dropped.
int& Text_Pane() {
  static int h = -1;
  return h;
}

std::function<void(int)>& Program_End() {
  static std::function<void(int)> f = [](int status) { std::exit(status); };
  return f;
}

// The handle is stored before the editor opens, so it stays set even when this returns false.
bool Open_Text_Pane(int pane) {
  Text_Pane() = pane;
  const int keep = wkit::selected_window();
  const bool ok = wkit::WindowSelect(pane) &&
                  wkit::WEditFile("", wkit::EditorOption::ReadOnly | wkit::EditorOption::WordWrap,
                                  wkit::EditorFont::Fixed);
  wkit::WindowSelect(keep);
  return ok;
}

void Append_Pane_Text(const std::string& text) {
  if (Text_Pane() < 0) return;
  const int keep = wkit::selected_window();
  wkit::WindowSelect(Text_Pane());
  // Insertion is one past the end: with 10 characters held, the text goes in at 11.
  const int n = wkit::editor_length(Text_Pane());
  wkit::WEditPutTextPart(text::rtrim(text) + "\n", n + 1);
  wkit::WindowSelect(keep);
}

std::function<void()>& After_Line() {
  static std::function<void()> f;
  return f;
}

// Without an open stream the line is lost, yet the hook still runs.
void Write_Channel_Line(const std::string& line) {
  if (Output_Channel() == Screen_Channel) {
    Append_Pane_Text(line);
  } else if (std::ostream* o = fio::unit_stream(Output_Channel())) {
    *o << line << '\n';
    o->flush();
  }
  if (After_Line()) After_Line()();
}

std::ostream& Pane_Stream() {
  static Pane_Buffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

void Write_Screen_Line(const std::string& text) {
  Write_Channel_Line(Refinement_Job::Screen_Line_Text(text, Output_Channel() == Screen_Channel));
}

void Write_Message_Value(const std::string& text, int ivalue, float rvalue, int selector) {
  Write_Channel_Line(
      Refinement_Job::Message_Value_Line(text, ivalue, rvalue, selector, Refinement_Job::Message_Form::Windowed));
}

// With a nonzero flag this returns only if Program_End() has been replaced by a function that
// returns.
void Stop_Warning_Box(const std::string& text, int stop_flag) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1, text::rtrim(text), "Stop/Warning Box");
  if (stop_flag != 0) Program_End()(1);
}

void Error_Message_Box(const std::string& text, const std::string& title) {
  const std::string t = title.empty() ? std::string("Error Message") : text::rtrim(title.substr(0, 80));
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Exclamation, 1, text::rtrim(text), t);
}

std::string Read_User_Line() { return std::string(); }

int Pane_Buffer::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  if (c == '\n') {
    Write_Channel_Line(line_);
    line_.clear();
  } else {
    line_.push_back(static_cast<char>(c));
  }
  return c;
}

// Flushing leaves an unfinished line in line_, so "ab", flush, "c\n" still comes out as the single
// line "abc".
int Pane_Buffer::sync() { return 0; }

}  // namespace Pane_Output
