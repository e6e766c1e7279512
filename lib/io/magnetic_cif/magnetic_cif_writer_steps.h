// Rows of the magnetic CIF writer, reachable for tests.
#pragma once

#include <cstddef>
#include <string>

#include "lib/crystal/atoms/atoms.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

// Row l (0-based) of the irreps loop: id, dimension(s), direction, action
// and the number of modes when there are any.
std::string irrep_row(const Magnetic_Space_Group_Type& MGp, std::size_t l);

// Row l (0-based) of the operators loop: number, operator, time-reversal
// sign and the moment part.
std::string operator_row(const Magnetic_Space_Group_Type& MGp, std::size_t l);

// Row of the atom-site loop; Uiso from Biso, occupancy scaled by
// Multip / multiplicity.
std::string atom_site_row(const TELK_Atoms::MAtom_Type& a, int Multip);

}  // namespace TELK_Magnetic_Symmetry::detail
