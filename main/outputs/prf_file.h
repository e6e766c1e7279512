// The profile file (.prf) of one pattern: observed and calculated profile,
// difference, background and the reflection marks of every phase.
#pragma once

#include <ostream>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the profile file of pattern n on `out`, which the caller has opened.
// n_ref reflections of the pattern's list are written (all phases), n_vk is
// the number of propagation vectors of all phases, bmin the smallest
// background and ymax the largest observed or calculated value of the
// pattern.  YC already holds the background.  The layout follows the
// pattern's Prf (3: points, then reflections; -3: side by side), falling
// back to 3 when the phases hold more reflections than there are points: a
// Prf of -3 is then set to 3 for the rest of the run.
bool Write_Prf_File(Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref, int n_vk,
                    float bmin, float ymax);

}  // namespace Final_Outputs

namespace Refinement_Job {
struct Job;
}

namespace Final_Outputs {

// The profile-file step of the final output for pattern n (Prf nonzero and
// no integrated intensities): Prf 3 or -3 writes CODE.prf (CODE_n.prf in a
// job with several patterns) through the job's profile unit; a kind whose
// writer this program does not have writes one screen and listing line
// naming the file not written; an unknown Prf writes no file.  A file that
// cannot be opened or completed keeps the old one and is reported.
void Profile_File_Step(Refinement_Job::Job& job, Run_Model::Control_File_Model& m, int n, int n_ref, float bmin,
                       float ymax);

}  // namespace Final_Outputs
