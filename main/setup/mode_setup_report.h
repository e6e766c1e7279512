// The symmetry-mode blocks of a phase of type +-6 in the listing of the
// set-up, after its atom table: the polarisation vectors (with a warning for
// every vector whose atom label is not in the asymmetric unit) and the
// amplitudes with their codes; for type -6 the magnetic ones after them.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

void Report_Mode_Blocks(Run_Model::Control_File_Model& m, int n);

}  // namespace Prelim_Setup
