// The IGOR text-wave file (Prf 2) written in place of the profile file:
// the profile, one tick wave per phase, the excluded regions and the
// commands that display them.
#pragma once

#include <ostream>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the file of pattern n on `out` (n_ref reflections of all phases;
// YC with the background).  False when the stream failed.
bool Write_Igor_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref);

}  // namespace Final_Outputs
