// The space-group symbol as other programs read it.
#pragma once

#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry {

// The Hermann-Mauguin symbol as written for other programs: a setting of
// origin choice 2, whose table symbol is the plain one, gets ":2" (read
// elsewhere, the plain symbol names origin choice 1).  Blanks around it go.
std::string Written_HM_Symbol(const Space_Group_Type& sg);

}  // namespace TELK_Crystallographic_Symmetry
