// The VESTA file CODE.vesta of a job with a structure CIF: which CIF to
// import, the drawing range and the bonds and polyhedra asked for in the
// information texts of phase 1 and its atoms.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The file text importing `cif` (the name the CIF was written under), with
// the drawing texts of phase 1.
std::string Vesta_File_Text(const Run_Model::Control_File_Model& m, const std::string& cif);
// Writes CODE.vesta (ph 0) or the file CODEn.vesta of phase n importing its
// magnetic CIF; false with a reason when the file is not written.
bool Write_Vesta_File(const Run_Model::Control_File_Model& m, const std::string& cif, std::string& why, int ph = 0);

}  // namespace Final_Outputs
