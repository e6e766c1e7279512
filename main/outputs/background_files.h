// The background and difference-pattern files (.bac) of the final output,
// chosen by the pattern's Ppl: 2 the background, 3 the difference
// Y - background - YC, 4 the difference with the background left in (an
// XYDATA file).  Written while YC holds the Bragg part only.
#pragma once

#include <ostream>
#include <string>

#include "main/model/control_model.h"

namespace Refinement_Job {
struct Job;
}

namespace Final_Outputs {

// The lines of the file of pattern n (Ppl 2, 3 or 4) on `out`; false for any
// other Ppl.  Abscissae are zero-corrected; equal-step files carry reals, so
// that normalised data keep their values.
bool Write_Background_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n);

// The name the file of pattern n is written under: CODE<suffix>.bac, or
// CODE<suffix>_out.bac when that is a file the run read a background from
// (Nba 1 and -2 read <data file>.bac, additional profiles their own files).
std::string Background_File_Name(const Refinement_Job::Job& job, const Run_Model::Control_File_Model& m, int n);

// The step of the final output for pattern n: writes the file when Ppl is
// 2, 3 or 4 (the old file is replaced only when the new one is complete),
// says in the listing when the name had to change, and reports a file that
// cannot be written (the job's error is then set).
void Background_File_Step(Refinement_Job::Job& job, Run_Model::Control_File_Model& m, int n);

}  // namespace Final_Outputs
