// The names of a sequential series: the numbered data-file names and the
// options of a series, shared by the main program and the plotting programs.
#pragma once

#include <string>

namespace Sequential_Runs {

// A name layout "(a,iW)" writing a text followed by n in exactly as many
// columns as n has digits (1 to 8); width 9 for 0, negative numbers and
// 100 000 000 or more.
std::string Int_Format_Width(int n, int& width);
std::string Int_Format(int n);
// text followed by n in the layout of Int_Format (zero-padded to pad digits
// when pad > 0).
std::string Numbered_Name(const std::string& text, int n, int pad = 0);

struct Series_Options {
  std::string Code;      // control-file code
  std::string Dat_Code;  // common beginning of the data-file names
  std::string Dat_Ext;   // extension with its dot
  int First = 0, Last = 0;
  bool Save_Prf = false, Save_Hkl = false, Save_Mic = false, Save_Dis = false, Save_Calc = false;
  bool Pause = true;  // wait for Enter at the end (console)
  int Start_Count = 0;
  std::string Temperature_File;  // "-temp" file; empty when not given
  bool Multi_Pattern = false;    // the control file names its data files
};

// Width of the numbers in the data-file names: 0 plain, else the zero-padded
// width.  -1 when no file is found, with the candidate name in candidate.
int Find_Number_Width(const Series_Options& o, std::string* candidate = nullptr);
// The names that were looked for when Find_Number_Width finds no file:
// "scan1.dat not found (nor scan01.dat ... scan00000001.dat)".
std::string Missing_Files_Text(const Series_Options& o);

namespace detail {
// An extension with its leading dot.
std::string dotted(const std::string& ext);
}  // namespace detail

}  // namespace Sequential_Runs
