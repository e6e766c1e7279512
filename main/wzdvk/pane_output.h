// Pane_Output: the windowed bodies of the main program's reporting routines.
// Lines go to the text pane of the main window when Output_Channel is 6,
// else to that file channel; boxes are the kit's message boxes.
#pragma once

#include <functional>
#include <streambuf>
#include <string>

namespace Pane_Output {

inline constexpr int Screen_Channel = 6;
int& Output_Channel();
// The pane (a window handle with an editor); -1 writes nowhere.
int& Text_Pane();
// Makes the pane the text pane: read-only, fixed font, long lines wrapped
// at the pane's width so that every line is seen whole.
bool Open_Text_Pane(int pane);

// Appends the text without its trailing blanks as a new line of the pane.
void Append_Pane_Text(const std::string& text);
// One message line with the job's prefix rule, in the pane form on the pane
// (leading blanks after " => " dropped) and the file form on a channel.
void Write_Screen_Line(const std::string& text);
// The windowed composition of the job's message line with a value
// (Refinement_Job::Message_Value_Line), on the pane or the channel.
void Write_Message_Value(const std::string& text, int ivalue, float rvalue, int selector);

// Stop icon, title "Stop/Warning Box"; a nonzero flag then ends the program
// through Program_End with status 1.
void Stop_Warning_Box(const std::string& text, int stop_flag);
// Exclamation icon, title "Error Message" unless one is given.
void Error_Message_Box(const std::string& text, const std::string& title = {});
// The windowed program never waits for typed input.
std::string Read_User_Line();

// How the program ends after a fatal box (std::exit unless a test sets it).
std::function<void(int)>& Program_End();

// A stream buffer that hands every complete line to Write_Channel_Line: the
// job's screen stream in the windowed build.
class Pane_Buffer : public std::streambuf {
 protected:
  int overflow(int c) override;
  int sync() override;

 private:
  std::string line_;
};
// A line already composed: to the pane or to the output channel.
void Write_Channel_Line(const std::string& line);
// Called after every line written (empty: nothing): the front end serves
// its window from here while a job runs.
std::function<void()>& After_Line();
// The stream over a Pane_Buffer.
std::ostream& Pane_Stream();

}  // namespace Pane_Output
