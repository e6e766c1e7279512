// Final_Outputs (magnetic part): the reflection file of a magnetic phase with
// its F^2(obs), F^2(calc) and RF2, and the magnetic structure-factor file
// (.mstf) with the structure-factor and interaction vectors of every
// reflection.  The model is read only; failures are reported through the
// returned text (empty: written).
#pragma once

#include <string>
#include <vector>

#include "main/cycle/integrated_cycle.h"
#include "main/model/control_model.h"

namespace Final_Outputs {

// The reflection file CODEn[_p].hkl of phase ph in pattern p and, for the
// first pattern of a phase with SAVE_MAG_STRF, CODE_phn.mstf.  Returns the
// lines to report (a file that could not be written), one per file.
std::string Write_Mstf_File(const Run_Model::Control_File_Model& m, int p, int ph, const std::string& code);

// The magnetic CIF of a phase described by its Shubnikov group: the group,
// the cell, the sites with their occupancies and the moments along the cell
// axes with their deviations after the last cycle.
std::string Write_Mcif_File(const Run_Model::Control_File_Model& m, int ph, const std::string& name);

// The magnetic CIF in P1 of a Fourier-coefficient phase: the magnetic cell
// of its propagation vectors (multipliers up to 8), every site of the cell
// with the real moment of its first vector.
std::string Write_P1_Mcif(const Run_Model::Control_File_Model& m, int ph, const std::string& name);

// The block of phase ph in the magnetic-domain contributions file
// (CODE_mdom.hkl, first cycle of a pattern with Hkl 10): the domains with
// their populations and matrices, the column heading, then per reflection
// of the phase the scattering vector, the magnetic F^2 and that of each
// domain (and chiral mate), list-directed.
std::string Domain_Contributions_Block(const Run_Model::Control_File_Model& m, int ph,
                                       const std::vector<Integrated_Cycle::Work::Domain_Row>& rows);

}  // namespace Final_Outputs
