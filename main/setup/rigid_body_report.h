// The set-up report of a rigid-body phase (types +-4): the banner, the groups
// whose option word is negative with their atoms, satellites and TLS tensors
// (with the principal axes of T and L), the centre of mass of frame-defined
// groups, and every Z-matrix molecule in its three forms.  Listing (unit 7)
// and screen.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

// `first`: the first rigid-body phase of the job, which writes the banner.
void Report_Rigid_Body_Groups(Run_Model::Control_File_Model& m, int phase, bool first);

}  // namespace Prelim_Setup
