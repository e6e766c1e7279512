// The symmetry listing of a phase: the space group built from its symbol or
// the operators the control file gave, with their magnetic, displacive and
// basis-function parts.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

// Writes the block of phase n to unit (when open).  For a phase given by its
// symbol (Isy 0) it also sets the phase's Laue-class number (`Laue`) and
// centre code (`Cen`, 1 for a record coded 0), the lattice type (Latsym)
// and the hexagonal-axes switch; for operators given explicitly (Isy not 0
// or 2) the switch follows the Laue class.  A symbol whose record has the
// number 0 stops the run: the job's error state is set and nothing follows.
void Write_Phase_Symmetry(Control_File_Model& m, int n, int unit);

}  // namespace Prelim_Setup
