// Starting the main program on a control file, for the programs that run it
// (the editor, the plotting programs, the toolbar): what the control file's
// head says of its layout and job, the data file a single-pattern job needs,
// and the argument vector (never a shell string, so blanks in names work).
#pragma once

#include <string>
#include <vector>

namespace Refinement_Job {

struct Control_File_Head {
  bool Read = false;            // the file could be read
  bool Multi_Pattern = false;   // its head holds "NPATT"
  int Job = 0;                  // Job of pattern 1: the first number after the "!Job" line
};
// The first lines of <path>: the layout and the job of pattern 1.
Control_File_Head Scan_Control_File_Head(const std::string& path);

// The scan with the limits of one caller: "NPATT" in the first Npatt_Lines
// lines; then from the start again, up to Job_Lines lines, a line holding
// "!Job" anywhere; the free-format line after it gives the job (that line
// not counted), and the scan stops at a job of magnitude 2 or 3 (no data
// file), else looks on.
struct Head_Scan_Rules {
  int Npatt_Lines = 4;
  int Job_Lines = 6;
};
Control_File_Head Scan_Control_File_Head(const std::string& path, const Head_Scan_Rules& rules);
// How a caller's probe reads the head, where its program's rule differs
// from the default one above.
struct Head_Probe {
  int Lines = 40;          // lines looked at (the job-value line not counted when Job_Anywhere)
  int Columns = 0;         // each line cut to this width; 0: the whole line
  bool Job_Anywhere = false;  // "!Job" anywhere in the line, and a job value above 1 ends the probe
};
Control_File_Head Scan_Control_File_Head(const std::string& path, const Head_Probe& probe);
// A caller's own rules for the head.  After_Title: the first line (the
// title) is skipped, so are lines beginning "!" or "W_PAT"; an "NPATT" line
// gives Npatt (free format, after its first five characters); the job is
// the first integer of the first other line.  Job_Found tells that line was
// read; Job_Error that its first item is not an integer (the end of the
// file before it is neither).
struct Head_After_Title {
  bool After_Title = false;
};
struct Control_File_Job_Head {
  Control_File_Head Head;
  int Npatt = 0;
  bool Job_Found = false, Job_Error = false;
};
Control_File_Job_Head Scan_Control_File_Head(const std::string& path, const Head_After_Title& rules);

// <code>.dat, <code>.int or <code>.csv, the first that exists; blank when none.
std::string Find_Data_File(const std::string& code);
// A single-pattern refinement (|Job| <= 1) whose data file is not found
// beside the code needs one named on the command line.
bool Needs_Data_File(bool single_pattern, int job, const std::string& code);

// The main program, the code and (when not blank) the data-file code, each
// without its folder: the program runs in the control file's folder.
std::vector<std::string> Main_Program_Arguments(const std::string& program, const std::string& code,
                                                const std::string& data_code);

}  // namespace Refinement_Job
