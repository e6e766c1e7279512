// The space group of the group field of a representation input file: a
// symbol (SPGR), or generators separated by ";" (GEN).  One reading for the
// program and for its front end, which checks the field before it saves.
#pragma once

#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Representations {

// False with the reason (the symmetry module's message) when no group is built.
bool Space_Group_Of_Text(const std::string& text, bool generators,
                         TELK_Crystallographic_Symmetry::Space_Group_Type& group, std::string& why);

}  // namespace TELK_Representations
