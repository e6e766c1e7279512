// Run_Model: a phase copied or taken out of a loaded model, for an editing
// front end (the main program's own road never does either).
//
// Phase numbers are the control file's (from 1).  Neither routine changes
// `Nph`: the caller raises or lowers it after the call.
#pragma once

#include "main/model/control_model.h"

namespace Run_Model {

// Phase k (1..Nph) taken out: the records of the phases behind it (their
// phase-in-pattern records too) move one place forward, the last slot
// keeping a copy of the former last, and its atoms leave the atom list, the
// later atoms moving down over them.  With no phase, a message and nothing
// changes.
void Delete_Phase(Control_File_Model& m, int k);
// Phase ip (1..Nph) copied into entry Nph + 1: its whole record, its
// phase-in-pattern records and, behind the atoms of phase Nph, its atoms
// with their species in every pattern.  Names, symmetry and codes are kept,
// so the copy refines the source's parameter numbers.  False, with a
// message and nothing changed, when Nph + 1 would pass `limit` or the atoms
// would pass NATS.
bool Copy_Phase(Control_File_Model& m, int ip, int limit = NPHT);

}  // namespace Run_Model
