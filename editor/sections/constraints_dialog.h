// The constraints dialog (129): values tied by sharing one parameter number
// shown as trees, one relation per shared number, in four tabs (global,
// atom, profile and propagation-vector parameters); a relation started, a
// value added to it with its factor, a factor changed, a value or a whole
// relation removed.  The buttons write the code words at once; OK numbers
// them afresh, Cancel keeps them as the buttons left them.
//
// The lists of refined values that the restraints dialog offers are built
// here too: each entry a name and the place of its code word in the model.
#pragma once

#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"
#include "kits/wkit/wkit.h"

namespace Ovrin {

inline constexpr int Constraints_Dialog = 129, Constraint_Entry_Dialog = 246;

// The place of one code word: a global parameter (pattern, slot), an atom
// parameter (atom over all phases, slot, phase), a phase parameter in a
// pattern (phase, slot, pattern), a propagation-vector component (phase,
// vector, component) or a magnetic domain population (phase, slot 1 or 2 for
// the chiral one, domain).  A domain population may head a relation but is
// listed in no tab.
struct Code_Place {
  enum Kind { Global = 1, Atom = 2, Phase = 3, Vector = 4, Domain = 5 } kind = Global;
  int i = 0, j = 0, k = 0;
  bool operator==(const Code_Place&) const = default;
};
float& Code_At(Run_Model::Control_File_Model& m, const Code_Place& p);
std::string Name_At(const Run_Model::Control_File_Model& m, const Code_Place& p);
// The place of the value a symbolic name designates (X_Fe1_ph2,
// Scale_ph1_pat3 ...); false when the name does not decode or names no
// value the model holds.
bool Place_Of_Name(const Run_Model::Control_File_Model& m, const std::string& name, Code_Place& place);

struct Refined_Entry {
  std::string name;  // 20 characters at most
  Code_Place place;
};
// The refined values (parameter number not 0) of a category, by the key's
// first two letters: "gl", "xl", "pa", "nv" (any other: none).
std::vector<Refined_Entry> Build_Refined_Name_List(const Run_Model::Control_File_Model& m, const std::string& key);

struct Constraint_Relation {
  int number = 0;  // within its tab; the tree id of its item
  std::string text;
  Code_Place head;
  std::vector<Code_Place> children;  // at most 50
  std::vector<std::string> child_texts;
};
// The relations of a category: one per parameter number that another code
// word shares (at most 50 sharing), headed by the first value of that number
// in the naming order (magnetic domain populations included), its children
// the other values of the number in the four tabs' groups.
std::vector<Constraint_Relation> Build_Constraint_Relations(const Run_Model::Control_File_Model& m, const std::string& key);

void Dialog_Constraints(Editor_State& E);
std::vector<wkit::DialogTable> Constraints_Tables();

}  // namespace Ovrin
