// Structure_Kernels (symmetry modes): the atom positions of a phase of type
// +-6 built from its mode amplitudes, with the derivatives of each position
// with respect to the refined amplitudes.
//
// One record per phase (`Phase_Record::Modes.Built`), keyed by everything it
// is built from (reference positions, amplitudes, their parameter numbers and
// multipliers): `Ensure_Mode_Positions` rebuilds it when the key changed and
// is called where the rows of a pass are set up, before they run in
// parallel.  `Mode_Positions_Of` gives the kernels the positions to use: the
// record when it is current, otherwise a copy built on the spot, so a kernel
// never reads stale positions.
#pragma once

#include <array>
#include <vector>

#include "main/model/control_model.h"

namespace Structure_Kernels {

using Run_Model::Control_File_Model;

// Phases whose positions come from mode amplitudes (displacive modes).
bool Mode_Phase(const Run_Model::Phase_Record& ph);

// The record of a phase built from the model now.
Run_Model::Mode_Build Build_Mode_Positions(const Control_File_Model& m, int phase);

// Rebuilds the record of every mode phase whose key changed.
void Ensure_Mode_Positions(Control_File_Model& m);

// Positions and links to use for `phase`: its record, or `scratch` filled.
const Run_Model::Mode_Build& Mode_Positions_Of(const Control_File_Model& m, int phase, Run_Model::Mode_Build& scratch);

}  // namespace Structure_Kernels
