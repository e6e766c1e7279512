// The input file of a structure-drawing program for one phase (CODEn.sch):
// Jvi 1 the keyword-card variant (TITL, CELL, ATOM, SYMM, DUPL, BOX, ADD,
// END), Jvi 2 the variant of fixed drawing options and an atom list.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The file text of phase ph; empty for a Jvi other than 1 or 2.
std::string Drawing_File_Text(const Run_Model::Control_File_Model& m, int ph);
// Writes CODEn.sch through a temporary file; a failure gives a listing line.
void Write_Drawing_File(Run_Model::Control_File_Model& m, int ph);

}  // namespace Final_Outputs
