// Run_Model: a phase taken out of a loaded model, for an editing front end
// (the main program's own road never does it).
//
// Phase numbers are the control file's (from 1).  The routine does not
// change `Nph`: the caller lowers it after the call.
#pragma once

#include "main/model/control_model.h"

namespace Run_Model {

// Phase k (1..Nph) taken out: the records of the phases behind it (their
// phase-in-pattern records too) move one place forward, the last slot
// keeping a copy of the former last, and its atoms leave the atom list, the
// later atoms moving down over them.  With no phase, a message and nothing
// changes.
void Delete_Phase(Control_File_Model& m, int k);

}  // namespace Run_Model
