// Sequential_Runs: one control file refined over a numbered series of data
// files (scan12.dat, scan13.dat, ...), upwards or downwards, each run starting
// from the control file that the run before rewrote.
//
// The engine has no windowing code: the console program calls
// `Sequential_Runs`, and a windowed front end composes the same steps
// (`Parse_Command_Line`, `Find_Number_Width`, `Run_Series`) with its own
// prompts and boxes.  Files are copied and deleted directly (platform layer);
// every copy is written to a temporary file renamed over the old one, and
// so is the log `CODE.log` (unit 34), renamed into place when it is closed.
//
//   Refinement_Job::Job job;
//   Sequential_Runs::Series_End e =
//       Sequential_Runs::Sequential_Runs(job, "code data.xy 5 3 y", false, std::cin, std::cout);
//   ... write e.Stop_Text to *job.Screen (the log), then Close_Series_Log(std::cout).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "main/job/job.h"
#include "main/model/series_names.h"

namespace Sequential_Runs {

using Run_Model::Control_File_Model;

// Unit of the series log.
inline constexpr int Log_Unit = 34;

// The command-line form "CODE DATA FIRST LAST [switches] [count] [-temp FILE]".
// With pause_character (console) one character after the five switches turns
// the pause off when it is "n" or "N".  False on an error, with the text that
// follows "cmd_line=" in the error line and, in why, what is wrong with it.
bool Parse_Command_Line(const std::string& text, bool pause_character, Series_Options& o, std::string& shown,
                        std::string* why = nullptr);

// The windowed command-line form keeps the starting control file CODE.pcr as
// CODE_init_save.pcr before the runs rewrite it.
bool Save_Starting_Control_File(const std::string& code, std::string* error = nullptr);

// The log's header: banner, "L O G   F I L E", the data-file code, the
// numbers and the control-file code.  The windowed log has its own banner.
void Write_Log_Header(std::ostream& log, const Series_Options& o, bool windowed = false);

// One job of the series on a fresh model whose codes are set; the default is
// Refinement_Job::Run_Refinement_Job(job, m, 0).
using Job_Runner = std::function<Refinement_Job::Job_End(Refinement_Job::Job&, Control_File_Model&)>;

struct Series_Result {
  int Processed = 0;              // the count after the series
  Refinement_Job::Job_End Stop;   // a run that ended the program
};

// The runs, with the job's screen on the log (which must be open on
// Log_Unit); progress lines go to console.  width as from Find_Number_Width.
// go_on is asked before every run: false ends the series there (a windowed
// front end whose window was closed).  The progress line shows the Chi2 of
// the run's first pattern, the figure of its live plot.
Series_Result Run_Series(Refinement_Job::Job& job, const Series_Options& o, int width, std::ostream& console,
                         const Job_Runner& run = {}, const std::function<bool()>& go_on = {});

struct Series_End {
  bool Failed = false;    // command-line error, no data file or nothing processed
  std::string Stop_Text;  // "END ", a job's stop text, or blank when the program ends silently
};

// The console body: the command-line form, or prompts on in and console when
// text is blank.  The job's screen is left on the series log.
Series_End Sequential_Runs(Refinement_Job::Job& job, const std::string& text, bool multi_pattern, std::istream& in,
                           std::ostream& console, const Job_Runner& run = {});

// Closes the log, renaming it into place; a failure is reported on console.
bool Close_Series_Log(std::ostream& console);

}  // namespace Sequential_Runs
