// The conditions report of one phase: its header and output option, what it
// is in each pattern it contributes to (with the JBT/IRF check), its kind,
// its magnetic domains, the counts of atoms and constraints and its space
// group in the listing and, with Sym 1, in the symmetry file (unit 3).
#pragma once

#include <vector>

#include "main/model/control_model.h"

namespace Prelim_Setup {

// False when the run stops (job error state set).
bool Report_Phase_Conditions(Run_Model::Control_File_Model& m, int n);

// Occupancy scaling, layered coordinates to fractions, cell mass, the ATZ
// in use, the chemical content, site occupations and density of phase n.
void Report_Cell_Content(Run_Model::Control_File_Model& m, int n);

// The parameters of phase n in every pattern it contributes to, with the
// corrections made before the cycles, the code words, the size, strain and
// shift models, and at its first pattern the cell.  False when the run stops.
bool Report_Phase_In_Patterns(Run_Model::Control_File_Model& m, int n);
// The code words of phase n in pattern k (nothing when it does not
// contribute).
void Write_Profile_Codewords(Run_Model::Control_File_Model& m, int n, int k);

// The formula of strain model 1..11 (nothing for other numbers) and the
// description of hkl-dependent shift model ModS, to the listing.
void Write_Strain_Model(int model);
void Write_Shift_Model(int model);
// The description of size model Size-Model; nothing for numbers without one.
void Write_Size_Model(int model);

// The calculation mode of every pattern (0 general, 1 plain neutron, 5
// plain X-ray, plus 10 when every contributing phase has the T-C-H
// pseudo-Voigt), with its report in the listing.  Index k-1 for pattern k.
std::vector<int> Set_Calculation_Modes(const Run_Model::Control_File_Model& m);

}  // namespace Prelim_Setup
