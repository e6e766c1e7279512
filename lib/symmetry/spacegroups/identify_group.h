// Part of TELK_Crystallographic_Symmetry: the space group of a record built
// from an operator list, found by its operators rather than by a symbol.
//
// The operators are compared modulo the lattice (as sets of rotations and
// translations in 24ths of the cell edges) with those of the settings table;
// a list in none of its settings is compared once more after changes of
// basis (small integer matrices, origin shifts in 24ths).  The symmetry
// error state is left as the caller had it.
#pragma once

#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry::detail {

// What the operators of a record are.  `setting` is the index in the settings
// table (0 when none).  With a change of basis `transform` gives it
// ("(a,-c,b; 0,0,0)": the basis and origin of the record's setting in terms
// of the table's, as a setting is named) and `standard` is false.
struct Group_Identity {
  int number = 0;
  int setting = 0;
  bool standard = false;
  std::string transform;
};

// Identifies the group of sg's General_Multip operators; number 0 when the
// operators are no space group of the table in any setting tried.
Group_Identity identify_group(const Space_Group_Type& sg);

// Builds the table of the settings' groups that identify_group compares
// with, once: the constructor calls it before it uses its work storage.
void prepare_identification();

// Fills the number, symbols, classes, setting and asymmetric unit of a record
// whose number is 0 from its operators.  In a setting of the table the record
// takes the table's symbols and Wyckoff positions; in another setting it takes
// the number, classes and crystal system, a Setting_Info that names the
// standard group and the change of basis, and keeps its symbols.  The
// operators, their order and texts are left as they are.  True when the group
// was identified.
bool complete_group_identity(Space_Group_Type& sg);

// The group of an operator list as the structure-file readers build it: the
// operators closed into a group, kept when only their Laue class and point
// group could not be named in this basis, then identified as above.  False
// when no group was built (sg cleared, the symmetry error text says why);
// true with the symmetry error state clear.
bool group_from_operators(const std::vector<std::string>& ops, Space_Group_Type& sg);

}  // namespace TELK_Crystallographic_Symmetry::detail
