// The orbit of every atom of a phase under its space group, listed on a
// text unit: a line of three blanks, then one line per position (three
// F14.8 coordinates, ten blanks, the type, two blanks and the label in 16
// characters).
#pragma once

#include <ostream>

#include "main/model/control_model.h"

namespace Structure_Kernels {

// Atoms AtomOffset+1 .. AtomOffset+Nat of phase `phase`; at most 192
// positions per atom.
void Write_Atom_Orbits(const Run_Model::Control_File_Model& m, int phase, int atom_offset, std::ostream& out);

}  // namespace Structure_Kernels
