// TELK_Magnetic_Symmetry: magnetic CIF files, read into a cell, a magnetic
// space group and magnetic atoms, and written from them.
//
// Fields of the magnetic-atom record filled here: Label, Chem_Symbol,
// Sfac_Symbol (the scattering or form-factor symbol), Wyckoff, Mult (site
// multiplicity), Coord and Coord_Sigma, Occ and Occ_Sigma, Biso and
// Biso_Sigma, Uequiv (isotropic U), Aniso_Type, Moment (99 marks an atom that
// carries a moment), Info (the moment-constraint row), Fourier_Re[0] and
// Fourier_Re_Sigma[0] (the moment), Fourier_Im[0] (cleared) and Aux_Index[1]
// (entry number, from 1, in the <j0> magnetic form-factor table).
#pragma once

#include <iosfwd>
#include <string>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace TELK_Magnetic_Symmetry {

// Failures set Err_MagSym and Err_MagSym_Mess; the records then hold what was
// read up to the failure.
void Read_Magnetic_CIF(const std::string& filenam, TELK_Crystal_Metrics::Cell_Type& Cell,
                       Magnetic_Space_Group_Type& MGp, TELK_Atoms::MAtom_List_Type& Am);

// The cell written is mCell when MGp.M_cell is true, otherwise Cell when given.
void Write_Magnetic_CIF(std::ostream& Ipr, const TELK_Crystal_Metrics::Cell_Type& mCell,
                        const Magnetic_Space_Group_Type& MGp, const TELK_Atoms::MAtom_List_Type& Am,
                        const TELK_Crystal_Metrics::Cell_Type* Cell = nullptr);

}  // namespace TELK_Magnetic_Symmetry
