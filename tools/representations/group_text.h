// The space group of the group field of a representation input file: a
// symbol (SPGR), or generators separated by ";" (GEN).  One reading for the
// program and for its front end, which checks the field before it saves.
#pragma once

#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Representations {

// How the text is built: a symbol through the Hall symbol of its setting
// (a text that is no setting of the table is tried as a Hall symbol), a
// standard setting from the tables of the International Tables, or the
// generators.  Each route gives its own operator list and order.
enum class Group_Route { Symbol, Standard_Symbol, Generators };

// False with the reason (the symmetry module's message) when no group is built.
bool Space_Group_Of_Text(const std::string& text, Group_Route route,
                         TELK_Crystallographic_Symmetry::Space_Group_Type& group, std::string& why);
// A symbol, or generators when `generators`.
bool Space_Group_Of_Text(const std::string& text, bool generators,
                         TELK_Crystallographic_Symmetry::Space_Group_Type& group, std::string& why);

}  // namespace TELK_Representations
