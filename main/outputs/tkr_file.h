// The library input of a phase (CODE_n.tkr) with the instructions of the
// distance and bond-valence calculation, read back and run in process:
// the distance file CODE_n.dis, with Rpa -1/-4/-5 the geometry CIF
// CODE_n_dis.cif, and with Jdi 3 the restraints file TELK_Restraints_n.tpcr.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The text of the library input file of phase ph.
std::string Tkr_File_Text(const Run_Model::Control_File_Model& m, int ph);
void Write_Tkr_Bond_Valence(Run_Model::Control_File_Model& m, int ph);

}  // namespace Final_Outputs
