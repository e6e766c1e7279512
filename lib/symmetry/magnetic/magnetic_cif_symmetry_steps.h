// Steps of the completion of a magnetic CIF operator list, reachable for
// tests. n is the multiplicity; every list of g holds at least n entries.
#pragma once

#include <cstddef>

#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace TELK_Magnetic_Symmetry::detail {

// Orders the first n operators (with their texts) by |t1|+|t2|+|t3| of their
// translations (the order of Sort_R).
void sort_by_translation(Magnetic_Space_Group_Type& g, std::size_t n);

// Puts the identity (x,y,z with +1) first, swapping it with the operator
// there; false when the list has none.
bool move_identity_first(Magnetic_Space_Group_Type& g, std::size_t n);

}  // namespace TELK_Magnetic_Symmetry::detail
