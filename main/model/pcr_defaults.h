// Set_Pcr_Defaults: the control-file model put into the state of an empty
// control file, for the programs that fill a model themselves (the editor,
// the converters) before they hand it to the writer.
#pragma once

#include "main/model/control_model.h"

namespace Run_Model {

// Every field its default: one phase, no atoms, no background point, every
// code zero, Job 2 and Npr 7 for every pattern, Cu K-alpha1/2 with ratio 0.5,
// 1 to 150 in steps of 0.02 and the starting profile of phase 1 in pattern 1.
// Kept: the number of patterns, the title, the control-file code, the data and
// resolution file names of the patterns, the screen and answer source, and
// the run arrays (zeroed).  Running it twice gives the state of running it once.
void Set_Pcr_Defaults(Control_File_Model& m);

}  // namespace Run_Model
