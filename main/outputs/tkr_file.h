// The library input of a phase (CODE_n.tkr) with the instructions of the
// distance and bond-valence calculation, read back and run in process:
// the distance file CODE_n.dis, with Rpa -1/-4/-5 the geometry CIF
// CODE_n_dis.cif, and with Jdi 3 the restraints file TELK_Restraints_n.tpcr.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The species an atom of phase ph is given in the library input file: with
// the bond-valence switch BVS the name of its ion (cations first, then
// anions, by its ion number), else its scattering code.
std::string Tkr_Species(const Run_Model::Phase_Record& ph, const Run_Model::Atom_Record& a);

// The text of the library input file of phase ph.
std::string Tkr_File_Text(const Run_Model::Control_File_Model& m, int ph);
void Write_Tkr_Bond_Valence(Run_Model::Control_File_Model& m, int ph);

}  // namespace Final_Outputs
