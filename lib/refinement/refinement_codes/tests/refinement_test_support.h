// Fixtures of the refinement-code tests: a clean module, small atom lists,
// space groups and line lists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace rc_test {

namespace RC = TELK_Refinement_Codes;
namespace CS = TELK_Crystallographic_Symmetry;

// Every test starts from an empty parameter list and no restraints.
class ModuleTest : public ::testing::Test {
 protected:
  // The parameter list and counters live at namespace scope and outlast a test object, so they are
  // reset here. Tests that loop over cases call this again by hand for the same reason.
  void SetUp() override {
    RC::Refinable_Count = 0;
    RC::Constraint_Count = 0;
    RC::Allocate_Refinable_Parameters(4);
    RC::Allocate_Restraint_Arrays(RC::Line_List_Type{});
    RC::Init_Err_Refinement_Codes();
  }
};

struct AtomSpec {
  std::string label;
  RC::Vec3 x;
};

// Values differ from atom to atom so that a mix-up shows: the second atom has occupancy 0.6 and
// Biso 2. Tests rely on these numbers.
inline RC::Atom_List_Type atoms(const std::vector<AtomSpec>& specs) {
  RC::Atom_List_Type list;
  TELK_Atoms::Allocate_Atom_List(static_cast<int>(specs.size()), list);
  for (std::size_t i = 0; i < specs.size(); ++i) {
    list.Atoms[i].Label = specs[i].label;
    list.Atoms[i].Coord = specs[i].x;
    list.Atoms[i].Occ = 0.5f + 0.1f * static_cast<float>(i);
    list.Atoms[i].Biso = 1.0f + static_cast<float>(i);
    for (int t = 0; t < 6; ++t) list.Atoms[i].Aniso[static_cast<std::size_t>(t)] = 0.001f * static_cast<float>(t + 1);
  }
  RC::Init_Refinement_Codes(&list);
  return list;
}

// EXPECT is used because a fatal assertion cannot return from a function with a result; the group
// is returned even after a failure.
inline CS::Space_Group_Type group(const std::string& symbol) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(symbol, sg);
  EXPECT_FALSE(CS::Symm_Error_Flag) << symbol << ": " << CS::Symm_Error_Text;
  return sg;
}

inline RC::Line_List_Type lines(const std::vector<std::string>& text) {
  RC::Line_List_Type l;
  l.line = text;
  l.nlines = static_cast<int>(text.size());
  return l;
}

// The line range counts from 1 and includes its end. Errors are left for the caller to check.
inline void read(const std::vector<std::string>& text, RC::Atom_List_Type& list,
                 const CS::Space_Group_Type* sg = nullptr) {
  const RC::Line_List_Type l = lines(text);
  RC::Read_Refinement_Codes_File(l, 1, l.nlines, list, sg);
}

// Parameter numbers count from 1, so n must not be 0. It may exceed Refinable_Count while the
// vector still has that entry.
inline std::string name(int n) { return RC::Refinable_Names[static_cast<std::size_t>(n - 1)]; }

}  // namespace rc_test
