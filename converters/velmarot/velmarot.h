// Velmarot: one structure file, or a buffer file listing up to 16, turned
// into a starting control file (.pcr) of the refinement program: one phase
// per structure file, one pattern, fixed starting values.
//
// The control-file model and its writer are the refinement program's own
// (Run_Model, Pcr_Writer).  The file is written once everything has been
// read, through a temporary file renamed into place: a run that stops keeps
// the control file that was there.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "main/model/structure_import.h"

namespace Velmarot {

// The whole program: 0 when the control file was written with every phase
// read, 1 otherwise (a file with failed phases left empty is still written).
int Velmarot_Main(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

}  // namespace Velmarot
