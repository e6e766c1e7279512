// The atom part of the per-phase pass of the set-up: site multiplicities,
// covalent radii and the listing table of the initial atom parameters in the
// layout of the phase's kind, followed by the cell content of the phase.
#pragma once

#include "main/model/control_model.h"

namespace Prelim_Setup {

using Run_Model::Control_File_Model;

// Atom part of phase n: for every atom its multiplicity (`Mult`) and, for the
// kinds that compute distances, its covalent radius (`Cov_Rad`); the table
// " => Initial parameters ==>" in the listing; then Report_Cell_Content.
// The comparison tolerance is 0.001 throughout and the default again on
// return.  With Sym 1 the site-symmetry record of every atom (stabiliser and
// orbit) goes to the symmetry file before its row; with |Jdi| 2 the
// multiple-cell matrix follows the table.  Phases without an atom part
// (|Jbt| 3, |Jbt| 2 with no atoms) do nothing.  Pieces this program does not
// write yet (rigid-body angles in degrees, modulated
// atoms, form-factor objects) stop the run before anything is written:
// false, with the job's error state set.
bool Initial_Atom_Tables(Control_File_Model& m, int n);

}  // namespace Prelim_Setup
