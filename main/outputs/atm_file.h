// Final_Outputs: the atom file CODEn.atm of a phase with a nonzero Jdi: the
// cell and group, the propagation vectors of a magnetic phase, and one record
// per symmetry image of every atom (with its moment for magnetic phases).
// The model is read only.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Writes the file `name` for phase ph.  Returns the line to report when the
// file could not be written (empty: written).
std::string Write_Mag_Structure_File(const Run_Model::Control_File_Model& m, int ph, const std::string& name);

}  // namespace Final_Outputs
