// Pcr_Writer: the symmetry-mode blocks of a phase of type +-6 (V_MODES,
// M_MODES, A_MODES with its switches, Max_Amplitude, the amplitudes and their
// codes, MA_MODES), in the layouts the reader reads back.
#pragma once

#include <string>

#include "main/model/control_model.h"

namespace Pcr_Writer {

// The lines (each ending in a newline) of phase n; empty for other phases.
std::string Mode_Block_Text(const Run_Model::Control_File_Model& m, int n);

// The A_MODES line of these switches: a shortcut where one holds, else the
// whole list, which the reader takes as the switches themselves.
std::string Amplitude_Line(const std::vector<int>& states);

}  // namespace Pcr_Writer
