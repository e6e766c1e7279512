// The set-up report of a rigid-body phase (types +-4): the banner, the groups
// whose option word is negative with their atoms, satellites and TLS tensors
// (with the principal axes of T and L), the centre of mass of frame-defined
// groups, free atoms that ask for their lines (negative P6) or betas
// (negative PHI), and every Z-matrix molecule in its three forms.  Listing
// (unit 7) and screen; the TL tables of the last cycle also to the summary
// (unit 8).
#pragma once

#include <array>
#include <string>

#include "main/model/control_model.h"

namespace Prelim_Setup {

// At the set-up, standing for the first cycle's report; `first`: the first
// rigid-body phase of the job, which writes the banner.
void Report_Rigid_Body_Groups(Run_Model::Control_File_Model& m, int phase, bool first);

// The groups of negative option of every rigid-body phase again, placed from
// the values of cycle `cycle` (the second on); in the cycle numbered `ncy`
// the TL tables go to the summary as well.
void Report_Rigid_Body_Cycle(Run_Model::Control_File_Model& m, int cycle, int ncy);

// The principal axes of T (x 100) and L (square degrees) of a group to unit
// `unit`, and to `summary_unit` when `cycle` equals `ncy`.
void Write_TL_Diagonalization(const std::string& prefix, const std::array<float, 6>& T, const std::array<float, 6>& L, int group,
                              int unit, int summary_unit, int cycle, int ncy);

}  // namespace Prelim_Setup
