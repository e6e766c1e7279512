// Helpers shared by the source files of TELK_Atoms.
#pragma once

#include <cstddef>

#include "lib/crystal/atoms/atoms.h"

namespace TELK_Atoms::detail {

// Grows every per-atom array of the in-cell record to at least n atoms,
// keeping what they hold; new neighbour rows get the record's capacity.
void grow_in_cell(Atoms_In_Cell_Type& Ac, std::size_t n);

}  // namespace TELK_Atoms::detail
