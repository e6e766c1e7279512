// The list of constraint groups kept by the constraints dialog: each group
// ties refinable parameters (its members, one line of text each) together.
// Group g is at position g of the list; member k of group g has the
// identifier 1000 g + k.  The routines keep both numberings after a change.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace Ovrin {

inline constexpr int Constraint_Group_Members = 50;

struct Constraint_Group {
  int Group_Number = 0;
  int Member_Count = 0;
  std::array<int, Constraint_Group_Members> Member_Id{};
  std::array<std::string, Constraint_Group_Members> Member_Text{};  // 50 characters, blank-padded
};
using Constraint_Group_List = std::vector<Constraint_Group>;  // groups 1..last at [0..last-1]

// Appends the text (cut or padded to 50) after the group's last member;
// false when the group is not in the list or is full.
bool Constraint_Group_Add_Member(const std::string& text, int group, Constraint_Group_List& list);
// Deletes one member; a group of fewer than two members goes whole.
void Constraint_Group_Delete_Member(int group, int& last, int member, Constraint_Group_List& list);
// Deletes the group; the later groups move up and are renumbered.
void Constraint_Group_Delete(int group, int& last, Constraint_Group_List& list);

}  // namespace Ovrin
