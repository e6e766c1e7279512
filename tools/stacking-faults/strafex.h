// strafex: the stacking-fault program.  One run: the control file read into
// the model, the model copied into the engine, one calculation mode, the
// listing and the mode's files.
#pragma once

#include <iosfwd>
#include <sstream>
#include <string>
#include <vector>

#include "tools/stacking-faults/control/model.h"
#include "tools/stacking-faults/engine/engine.h"
#include "tools/stacking-faults/refinement/refinement.h"

namespace Strafex {

struct Run {
  std::ostream* out = nullptr;  // the console
  std::istream* in = nullptr;   // the keyboard
  std::vector<std::string> arguments;
  std::string Input_File, Sf_Data_File, Base_Name, Output_Name, Output_Stem;
  bool Run_Ok = true, Run_Done = false;
  double Start_Time = 0;
  Strafex_Control::Stacking_Model_Type model;
  Strafex_Engine::Engine engine;
  std::ostringstream listing;  // the .out file, written whole at the end
  std::string listing_name;
  Strafex_Control::Observed_Data observed;
  std::vector<double> Phase_Percentages;  // main phase, then each background pattern
};

// The whole program; the exit status (0 only after a normal end).
int Strafex_Main(Run& run);

// Base name of a control file: the name less its last extension, cut before
// "_new" when the file name holds it.
std::string Base_Name_Of(const std::string& input_file);
// Name of an output of the run with the extension ext.
std::string Output_File(const Run& run, const std::string& ext);

// The simulation modes; each may set Run_Ok false.
void Simulate_Powder(Run& run);
void Simulate_Streak(Run& run);
void Simulate_Sadp(Run& run);

// The refinement against the observed data, its profile files and the new
// control file; may set Run_Ok false.
void Run_Refinement(Run& run);
// The phase percentages (and the stacked-structure files) after every mode.
void Write_Closing_Outputs(Run& run);
// Profile file of streak s (1-based) of the indices h, k.
std::string Streak_Profile_Name(const std::string& stem, int h, int k, int s);

// The powder pattern file: header and values as Simulate_Powder writes them.
std::string Powder_File_Text(const std::string& name, float th2_min, float step, float th2_max,
                             const std::vector<float>& values);

}  // namespace Strafex
