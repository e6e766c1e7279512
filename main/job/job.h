// Refinement_Job: one complete job of the refinement program, its files by
// kind, the stop file, the timer and date lines, and the console program.
//
// The job owns its run model; a front end fills the codes first:
//   Refinement_Job::Job job;                 // screen: job.Screen (std::cout by default)
//   Run_Model::Control_File_Model m;
//   m.Job_Code = "zn2dobdc";                 // control-file code
//   m.Pattern(1).Dat_Name = "zn2dobdc";      // data-file code and extension
//   Refinement_Job::Job_End end = Refinement_Job::Run_Refinement_Job(job, m, 0);
// A job that cannot go on ends with end.Stopped and the stop text, which
// the front end shows in its stop box; the files of the job are closed.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "main/model/control_model.h"
#include "platform/os.h"

namespace Refinement_Job {

using Run_Model::Control_File_Model;

// File kinds of Open_Job_File that are opened by this program.
inline constexpr int Kind_New_Control = -1, Kind_Control = 1, Kind_Reports = 2, Kind_Rpa = 4, Kind_Data = 5,
                     Kind_Profile = 11, Kind_New_File = 16, Kind_Numbering = 1000;

// The composition of message lines with a value: each build has its own.
enum class Message_Form { Console, Windowed };

struct Job {
  // Screen channel: console or log file.
  std::ostream* Screen = nullptr;  // std::cout when null
  std::function<std::string()> Read_User_Line;
  // The windowed text pane: an empty line stays empty and the leading
  // blanks of a text that gets " => " are dropped.
  bool Pane_Form = false;
  Message_Form Value_Form = Message_Form::Console;
  // Error state of the job.
  bool Job_Error_Flag = false;
  std::string Job_Error_Text;
  // The cycles began: a run that ends in error or by a stop request after
  // that keeps its listing and summary, which say how it ended.
  bool Cycles_Begun = false;
  // Job file names: numbering of pattern-specific names, the last file.
  bool Numbering = false;
  std::string File_Name;
  int Channel = 0;
  int Reflection_Fallback = 0;
  // The control file as the run read it: one saved again meanwhile is kept.
  std::string Control_Read;
  platform::FileVersion Control_Version;
  // Timer and stop-file state.
  double Timer_Start = 0.0;  // steady-clock seconds at the start of the job
  std::filesystem::file_time_type Job_Start{};
  // Steps of a run that other parts of the program provide; a missing one
  // ends the job with a message naming it.  Cycles return false on an
  // abnormal end.
  std::function<bool(Control_File_Model&, Job&)> Least_Squares_Cycles;
  std::function<void(Control_File_Model&, Job&)> Write_Final_Results;
  // |Cry| 2 or 3: the search for a starting configuration, in place of the cycles.
  std::function<bool(Control_File_Model&, Job&)> Configuration_Search;
  // The live plot after each temperature of an annealing (windowed build).
  std::function<void(Control_File_Model&, int)> Search_Plot;
};

struct Job_End {
  bool Stopped = false;  // the job ended through the stop box
  std::string Text;      // its message
};

// ---- Files by kind ----------------------------------------------------
// The pattern suffix: "_n" when numbering is on, else blank.
std::string Pattern_Suffix(const Job& job, int n);
// The file name of a kind for pattern n and phase m (first name of kinds
// with fallbacks); blank for kinds without a file.
std::string Job_File_Name(const Job& job, const Control_File_Model& m, int kind, int n, int phase);
// Opens the file of a kind on its unit; on failure Job_Error_Flag and
// Job_Error_Text are set.  Result files are written to a temporary file
// renamed over the old one when the unit is closed.
void Open_Job_File(Job& job, Control_File_Model& m, int kind, int n, int phase);
void Set_Open_Error(Job& job, int channel);

// ---- Services ------------------------------------------------------------
// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss" of now; date "ccyymmdd",
// time "hhmmss.sss".
std::string Date_Time_Text(std::string* date = nullptr, std::string* time = nullptr);
// " => START Date:dd/mm/yyyy  Time => hh:mm:ss.sss" from those texts.
std::string Stamp_Line(const std::string& head, const std::string& date, const std::string& time);
// 1: start the clock; 2: report the elapsed wall-clock time since then
// (labelled CPU time) on the screen, unit 7 and 8.
void Cpu_Timer(Job& job, int action);

// The stop file "zandrovi.tmp": in the folder $ZANDROVI names when it is set
// (there only, so jobs that share one suite folder share it), else in the
// working directory.
// A request counts only when the file was modified after the job started:
// 0 none, 1 FINISH (the counter becomes NCY + 1), 2 STOP.
std::string Stop_File_Path();
int Check_Stop_File(const Job& job, const Control_File_Model& m, int& cycle_counter);

// ---- The job ------------------------------------------------------------
// The message line of a text: blank text "  " (pane: empty); a text with "="
// in its first two characters unchanged; else " => " and the text (pane: its
// leading blanks dropped).  Without trailing blanks.
std::string Screen_Line_Text(const std::string& text, bool pane_form);
void Write_Screen_Line(Job& job, const std::string& text);
// The line of Write_Message_Value, composed the same way for every channel:
//   Console:  " => " (or one blank before a text with "=" in its first two
//             characters), the text, then by selector 1 the integer (I8),
//             2 the real (F16.4), 3 both joined by " and ";
//   Windowed: " =>" (or three blanks), the text, then I8, G14.6, or both
//             joined by "and "; at most 132 characters, no trailing blanks.
std::string Message_Value_Line(const std::string& text, int ivalue, float rvalue, int selector, Message_Form form);
// The line in the job's form, to the job's screen.
void Write_Message_Value(Job& job, const std::string& text, int ivalue, float rvalue, int selector);
Job_End Run_Refinement_Job(Job& job, Control_File_Model& m, int new_file);

}  // namespace Refinement_Job
