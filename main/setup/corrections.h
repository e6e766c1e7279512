// Numerical-profile and intensity-correction files of a job, and the
// corrections of a pattern's observed intensities and variances (inside the
// set-up module; see preliminary.h).  Failures stop the run through the
// job's error flag and message, naming the file.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

// The job's CODE.shp, else global.shp of the working directory, into the
// model's Shape_Table.
bool Read_Numerical_Profile(Control_File_Model& m);
// The pattern's .cor file (the control-file code with the pattern suffix and
// ".cor", else "cor" with the suffix and ".cor").
bool Read_Corrections(Control_File_Model& m, int n);
// Cor 2 of kind 2: every intensity divided by the correction function and
// its variance changed accordingly; points where the function or the
// intensity is 0 stay as they were (with a warning).
bool Correct_Intensities_By_Function(Control_File_Model& m, int n);
// Iwg 3: the variances scaled by values interpolated from the pattern's .wgt
// file (or corr_var.wgt); warnings only on failure.
void Read_Variance_Corrections(Control_File_Model& m, int n);

}  // namespace Prelim_Setup
