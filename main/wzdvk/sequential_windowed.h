// Sequential_Windowed: the windowed body of the sequential runs.  The series
// comes from the sequential command line, or from the options dialog 101 when
// the line is blank; it runs on the console's engine (Sequential_Runs), with
// the runs' screen on the log CODE.log and the banner, progress and end lines
// on the text pane.  Both forms keep the starting control file as
// CODE_init_save.pcr.
#pragma once

#include <functional>
#include <string>

#include "main/job/sequential_runs.h"

namespace Sequential_Windowed {

// Dialog 101.  False when cancelled (or when the script has no answer).
// A first or last number that is not a whole number is shown in a box and
// the dialog stays open.
bool Sequential_Options_Dialog(Sequential_Runs::Series_Options& o);

// The series of a sequential line, or of the dialog when the line is blank.
// multi_pattern is the program's flag: it goes on when the dialog's
// data-file code holds "multi_pattern".  A command-line error ends the
// program through the stop box, with the reason.  False when there is no
// series (cancelled).
bool Choose_Series(const std::string& line, bool& multi_pattern, ::Sequential_Runs::Series_Options& o);

// Runs a chosen series (line: the sequential line it came from, or blank).
// go_on is asked before every run (false: the series ends there).
void Run_Series(const std::string& line, const ::Sequential_Runs::Series_Options& o,
                const ::Sequential_Runs::Job_Runner& run, const std::function<bool()>& go_on = {});

// Both: the series of the line (or the dialog), then its runs.
void Sequential_Runs(const std::string& line, bool& multi_pattern, const ::Sequential_Runs::Job_Runner& run,
                     const std::function<bool()>& go_on = {});

}  // namespace Sequential_Windowed
