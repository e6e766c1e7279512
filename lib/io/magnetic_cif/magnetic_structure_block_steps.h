// Steps of the magnetic-structure block reader, reachable for tests.
#pragma once

#include <string>
#include <vector>

#include "lib/symmetry/magnetic/magnetic_structure_record.h"

namespace TELK_Magnetic_Symmetry::detail {

// Counts in lines N_Ini..N_End (1-based): "symm" lines, the "msym" lines
// right after the first "symm" (the room of every operator), "matom" lines.
struct Block_Counts {
  int nsym = 0, nmsym = 0, natom = 0;
};
Block_Counts count_block(const std::vector<std::string>& L, int N_Ini, int N_End);

// A "magdomt" operator with a phase after its third comma: cuts the phase
// off op and returns it (0 when absent or unreadable).
float split_domain_phase(std::string& op);

// Lattice translations and multiplicity from MS.Lattice, MS.Centred and
// MS.NumOps.
void set_lattice_translations(Magnetic_Structure_Type& MS);

}  // namespace TELK_Magnetic_Symmetry::detail
