/*
 * Edits a list of numbered groups in place, turning 1-based group and member numbers into vector
 * positions. A deletion renumbers what follows, so an identifier held from before may then name
 * another member. Deleting a group's only member hands over to the group deletion, which also
 * lowers the caller's count.
 */
#include "editor/refinement/constraint_groups.h"

namespace Ovrin {
namespace {

std::string padded(const std::string& text) {
  std::string t = text.substr(0, 50);
  t.resize(50, ' ');
  return t;
}

bool held(const Constraint_Group_List& list, int group, int last) {
  return group >= 1 && group <= last && group <= static_cast<int>(list.size());
}

}  // namespace

bool Constraint_Group_Add_Member(const std::string& text, int group, Constraint_Group_List& list) {
  if (group < 1 || group > static_cast<int>(list.size())) return false;
  auto& g = list[static_cast<std::size_t>(group - 1)];
  if (g.Member_Count >= Constraint_Group_Members) return false;
  const std::size_t k = static_cast<std::size_t>(g.Member_Count++);
  // Member_Count is already raised here, so the second member of group 3 gets 3002.
  g.Member_Id[k] = group * 1000 + g.Member_Count;
  g.Member_Text[k] = padded(text);
  return true;
}

void Constraint_Group_Delete_Member(int group, int& last, int member, Constraint_Group_List& list) {
  if (!held(list, group, last)) return;
  auto& g = list[static_cast<std::size_t>(group - 1)];
  if (g.Member_Count < 2) return Constraint_Group_Delete(group, last, list);
  if (member < 1 || member > g.Member_Count) return;
  const int c = g.Member_Count;
  // Only the texts move down; identifiers follow from position, so clearing the last one is
  // enough.
  for (int k = member; k < c; ++k) g.Member_Text[static_cast<std::size_t>(k - 1)] = g.Member_Text[static_cast<std::size_t>(k)];
  g.Member_Text[static_cast<std::size_t>(c - 1)] = std::string(50, ' ');
  g.Member_Id[static_cast<std::size_t>(c - 1)] = 0;
  g.Member_Count = c - 1;
}

void Constraint_Group_Delete(int group, int& last, Constraint_Group_List& list) {
  if (!held(list, group, last)) return;
  list.erase(list.begin() + (group - 1));
  --last;
  for (int p = group; p <= last; ++p) {
    auto& g = list[static_cast<std::size_t>(p - 1)];
    g.Group_Number = p;
    for (int k = 1; k <= g.Member_Count; ++k) g.Member_Id[static_cast<std::size_t>(k - 1)] = p * 1000 + k;
  }
}

}  // namespace Ovrin
