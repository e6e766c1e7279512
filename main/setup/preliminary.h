// Prelim_Setup: the preliminary calculations of a job, between the reading
// of the control file and the first cycle, with the report of the
// conditions of the run in the listing (unit 7) and the summary (unit 8).
//
// Preliminary_Calculations(m) runs the steps in their fixed order.  A fatal
// problem sets the job's error flag and message (`Main_Error`,
// `Main_Error_Mess`) and returns; the job shows the message in its stop box.
// A failed second decoding of the codes leaves the format reader's status
// set instead, as the reader's own errors do.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

void Preliminary_Calculations(Control_File_Model& m);

// ---- Steps of the patterns, also called on their own by tests ----------
// True for a background read from a file, by Fourier filtering and the
// 12-term polynomial.
bool Background_By_Function(const Run_Model::Pattern_Record& p);
// Step 9: the background-points table, heights fixed inside excluded
// regions, the excluded regions.
void Report_Background_Points(Control_File_Model& m, int n);
// Step 14: the additional background profiles of a pattern with MORE 2, 3.
bool Read_Additional_Backgrounds(Control_File_Model& m, int n);
// Step 15: the starting background BK at every point of pattern n.
bool Starting_Background(Control_File_Model& m, int n);

}  // namespace Prelim_Setup
