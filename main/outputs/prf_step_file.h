// The profile file in the step layout (Prf 1): the x axis by its limits
// and step, the observed and calculated blocks, the packed reflection
// codes, their stored positions and the excluded regions.
#pragma once

#include <ostream>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the file of pattern n on `out`: n_ref reflections (all phases),
// n_vk propagation vectors of all phases, the largest profile value ymax.
// YC holds the background.  False when the stream failed.
bool Write_Prf_Step_File(const Run_Model::Control_File_Model& m, std::ostream& out, int n, int n_ref, int n_vk,
                         float ymax);

}  // namespace Final_Outputs
