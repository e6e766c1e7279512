// The SHELX instruction file CODE.ins of the job's first phase (Fou ±2).
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The lines of the file for pattern p (its wavelength); a centring without a
// SHELX lattice number is given by SYMM cards.  Always true (`why` cleared).
bool Ins_File_Lines(const Run_Model::Control_File_Model& m, int p, std::string& text, std::string& why);
// Writes CODE.ins; a file that cannot be written gives a listing line.
void Write_Ins_File(Run_Model::Control_File_Model& m, int p);

}  // namespace Final_Outputs
