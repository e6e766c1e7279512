// Numbered runs (numors) of the instrument database: the instrument
// chooser (dialog 180), the powder-instrument dialog with the input file of
// the retrieval program (dialog 182), loading runs as the profile list and
// the header viewer.  Runs are read by the library's raw-data readers.
#pragma once

#include <string>
#include <vector>

#include "plot/shell/plot_state.h"

namespace cardomex {

struct Powder_Numor_Choice {
  std::string Instrument, Data_Directory;
  int First = 999999, Last = 0;
  bool Compressed = false, Save_Only = false;
};

// The options of dialog 182 that make the retrieval program's command line.
struct Yelbrick_Options {
  std::string Instrument, Data_Directory, Code;
  int First = 0, Last = 0;
  float Monitor = 10000.0f;
  bool XY_Sigma = true, With_Code = false, With_Temperature = false;
  int Adding_Mode = 1;  // 1 each, 2 blocks of N, 3 all into one, 4 within +/- dT
  int Block = 0;
  float Interval = 0.5f;
};
std::string Yelbrick_Command_Line(const Yelbrick_Options& o);

// The smallest and largest run numbers among the names of a folder (first
// six characters read as I6); false when no name gives one.
bool Numor_Range_Of_Folder(const std::string& folder, int& first, int& last);
// The run number of a file name (its first six characters), 0 when none.
int Numor_Of_Name(const std::string& name);
// The file name of a run: six digits, ".Z" when compressed.
std::string Numor_File_Name(int numor, bool compressed);

void Register_Numor_Dialogs();
std::string Choose_Instrument();
Powder_Numor_Choice Select_Powder_Numors(Plot_State& S);
// Loads runs first..last of a directory as the new profile list; `names`
// picks the File_Name kind (true: the bare run name, as Open_Numor_File).
void Load_Numors(Plot_State& S, const std::string& instrument, const std::string& directory,
                 const std::vector<int>& runs, const std::vector<bool>& compressed, bool bare_names);
void Open_Instrument_Numors(Plot_State& S);
void Open_Numor_File(Plot_State& S);
void View_Numor_Header(Plot_State& S);
// The folder of the header listing, set the first time a numor command runs.
void Set_Numor_Directory_Once(Plot_State& S);

}  // namespace cardomex
