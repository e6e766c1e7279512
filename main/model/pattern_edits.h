// Run_Model: a pattern added to or taken out of a loaded model, for an
// editing front end (the main program's own road never does either).
//
// Pattern numbers are the control file's (from 1).  None of these routines
// changes `Npatt`: the caller raises or lowers it after the call.  Their
// messages go through Write_Screen_Line.
#pragma once

#include "main/model/control_model.h"

namespace Run_Model {

// The per-pattern run arrays (weighting records, reflection rows, species
// tables) grown by one pattern behind the Npatt held, the existing ones
// kept; Allocated_Memory grows by the approximate bytes of a pattern column
// (121 MaxREFLX + 24 MaxPOINT, and 4 MaxPOINT more when Npatt is 2 or more).
// False, with a message and nothing changed, when Npatt + 1 would pass
// `limit` or the memory for the new column cannot be had.
bool Extend_Pattern_Arrays(Control_File_Model& m, int limit = NPATT);
// Pattern k (1..Npatt) copied into slot Npatt + 1: its whole record, its
// phase-in-pattern records of every phase and its run-array blocks, codes
// and all.  False, with a message and nothing changed, when Npatt + 1 would
// pass `limit`.
bool Copy_Pattern(Control_File_Model& m, int k, int limit = NPATT);
// Their block of `pattern` removed, the later ones moved up, and
// Allocated_Memory lowered by the counted bytes of one pattern's blocks
// (165 MaxREFLX + 24 MaxPOINT, and 4 MaxPOINT more when Npatt is 3 or more).  False, with a message, when the model holds one
// pattern or none.
bool Reduce_Pattern_Arrays(Control_File_Model& m, int pattern);
// Pattern `pattern` (1..Npatt) taken out: the records of the patterns behind
// it (their phase-in-pattern records too) move one place forward, the last
// slot keeping a copy of the former last, then the run arrays shrink.
void Delete_Pattern(Control_File_Model& m, int pattern);

}  // namespace Run_Model
