// The atom count of a phase changed: rows dropped at the end or added
// blank, the atoms of the later phases moved with the table.
#include <algorithm>
#include <cmath>
#include <set>

#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"
#include "main/codes/refinement_codes.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

// The restraint or parameter reference of the model that names the atom
// (global slot s of phase ph) and would be left dangling without it; blank: none.
std::string what_names(const Run_Model::Control_File_Model& m, int ph, int s) {
  const auto& a = m.Atom(s);
  const std::string label = text::rtrim(a.Atom_Lab);
  const auto& phase = m.Phase(ph);
  // Labels are compared without trailing blanks and only within this phase; the first restraint
  // that matches is the one reported.
  for (const auto& d : phase.Dis_Restraints)
    for (const auto& l : d.Dis_Lab)
      if (text::rtrim(l) == label)
        return "the distance restraint " + text::rtrim(d.Dis_Lab[0]) + "-" + text::rtrim(d.Dis_Lab[1]);
  for (const auto& g : phase.Ang_Restraints)
    for (const auto& l : g.Ang_Lab)
      if (text::rtrim(l) == label)
        return "the angle restraint " + text::rtrim(g.Ang_Lab[0]) + "-" + text::rtrim(g.Ang_Lab[1]) + "-" + text::rtrim(g.Ang_Lab[2]);
  for (const auto& r : phase.Mom_Restraints)
    if (text::rtrim(r.Mom_Lab) == label) return "the moment restraint of " + label;
  // Parameter numbers that only this atom carries.
  std::set<int> own;
  // Numbers of 0 or less are not collected, and the set merges a number that the atom carries in
  // several slots.
  for (int p = 1; p <= Run_Model::NAT_P; ++p)
    if (const int n = Main_Codes::Decode_Code(a.Slots.Code(p)).number; n > 0) own.insert(n);
  const int atoms = m.Atom_Offset(m.Nph + 1);
  // Strikes out each number that another atom, of whichever phase, also carries. If this atom
  // carries 7 and 9 and another one carries 9, only 7 stays: a linear restraint on 9 does not hold
  // the atom back, one on 7 does.
  for (int i = 1; i <= atoms && !own.empty(); ++i) {
    // Without this skip the atom would strike out its own numbers and the set would end up empty.
    if (i == s) continue;
    for (int p = 1; p <= Run_Model::NAT_P; ++p) own.erase(Main_Codes::Decode_Code(m.Atom(i).Slots.Code(p)).number);
  }
  // A number also used by a pattern's global codes or by a phase's codes in a pattern outlives the
  // atom, so it is struck out too.
  for (int k = 1; k <= m.Npatt && !own.empty(); ++k) {
    for (float c : m.Pattern(k).Glb_Code) own.erase(Main_Codes::Decode_Code(c).number);
    for (int n = 1; n <= m.Nph; ++n) {
      const auto& t = m.In_Pattern(n, k).Slots;
      for (int p = 1; p <= t.Size(); ++p) own.erase(Main_Codes::Decode_Code(t.Code(p)).number);
    }
  }
  for (const auto& r : m.Linear_Restraints)
    for (int p : r.LR_Par)
      if (own.count(p)) return "the linear restraint " + text::rtrim(r.LR_Ident) + " (parameter " + std::to_string(p) + ")";
  for (int k = 1; k <= m.Nre && k <= static_cast<int>(m.Arrays.ILI.size()); ++k)
    if (own.count(m.Arrays.ILI[static_cast<std::size_t>(k - 1)]))
      return "the limits of parameter " + std::to_string(m.Arrays.ILI[static_cast<std::size_t>(k - 1)]);
  return {};
}

}  // namespace

// Here i counts from 1 within the phase, while what_names takes the slot in the table of all
// phases. An empty result means the atom may go.
std::string Atom_Deletion_Refusal(const Run_Model::Control_File_Model& m, int ph, int i) {
  const int s = m.Atom_Offset(ph) + i;
  const std::string named = what_names(m, ph, s);
  return named.empty() ? named : "The atom " + text::rtrim(m.Atom(s).Atom_Lab) + " cannot be deleted: " + named + " names it";
}

// The resize comes first because it can refuse, and it does so before a record is overwritten;
// after it the table has exactly n places for this phase.
bool Commit_Phase_Atoms(Editor_State& E, int ph, const std::vector<Run_Model::Atom_Record>& atoms, std::string& why) {
  auto& m = E.Model;
  const int n = static_cast<int>(atoms.size());
  const int old = m.Phase(ph).Nat;
  if (!Resize_Phase_Atoms(m, ph, n, why)) return false;
  // Needed apart from the comparison below: when only rows at the end were dropped, the remaining
  // atoms all compare equal.
  if (n != old) E.Changed = true;
  const int b = m.Atom_Offset(ph);
  for (int i = 1; i <= n; ++i) {
    auto& a = m.Atom(b + i);
    const auto& w = atoms[static_cast<std::size_t>(i - 1)];
    bool same = a.Atom_Lab == w.Atom_Lab && a.Atom_Typ == w.Atom_Typ && a.N_type == w.N_type && a.Spc == w.Spc &&
                a.Mag == w.Mag && a.Vek == w.Vek;
    for (int p = 1; p <= Run_Model::NAT_P && same; ++p)
      same = a.Slots.Par(p) == w.Slots.Par(p) && a.Slots.Code(p) == w.Slots.Code(p);
    if (!same) E.Changed = true;
    a = w;
  }
  Number_Page_Codes(m);
  return true;
}

// The returned cell points into the slots of a, so it must not be used once that record is gone.
Grid_Value Atom_Cell(const Editor_State& E, int ph, int i, Run_Model::Atom_Record& a, int grid, int column, int row,
                     int slot) {
  a.Slots.Reserve(Run_Model::NAT_P);
  Grid_Value g;
  g.grid = grid, g.column = column, g.row = row;
  g.value = &a.Slots.Par(slot), g.code = &a.Slots.Code(slot);
  // A row beyond the phase's Nat has no atom in the model to name it from: with Nat 4, atom 5 gets
  // the plain text instead.
  g.name = i <= E.Model.Phase(ph).Nat ? Main_Codes::Atom_Parameter_Name(E.Model, E.Model.Atom_Offset(ph) + i, slot, ph)
                                      : "Atom #" + fortran_io::write_I(i, 3) + " parameter " + std::to_string(slot);
  if (slot == 5) g.min = 0.0;
  return g;
}

bool Resize_Phase_Atoms(Run_Model::Control_File_Model& m, int ph, int n, std::string& why) {
  auto& phase = m.Phase(ph);
  const int b = m.Atom_Offset(ph), old = phase.Nat;
  if (n == old) return true;
  if (n < 0) return why = "A phase cannot have fewer than 0 atoms", false;
  const int total = m.Atom_Offset(m.Nph + 1);
  // The limit holds for the sum over all phases: with 100 atoms in total, growing this phase from
  // 20 to 30 tests 110.
  if (total - old + n > Run_Model::NATS)
    return why = "The atoms of all phases would pass " + std::to_string(Run_Model::NATS), false;
  // All the dropped atoms are checked before the erase, so a refusal removes none of them.
  for (int i = n + 1; i <= old; ++i)
    if (std::string no = Atom_Deletion_Refusal(m, ph, i); !no.empty()) return why = std::move(no), false;
  if (total > 0 && m.Atom_Count() < total) m.Atom(total);
  // Taken after the call above, since growth of the vector would invalidate the iterator.
  auto at = m.atoms.begin() + b;
  // With b = 10 and old = 6, n = 4 erases indices 14 and 15, while n = 8 inserts two blank records
  // at index 16, ahead of the next phase's first atom.
  if (n < old) m.atoms.erase(at + n, at + old);
  else m.atoms.insert(at + old, static_cast<std::size_t>(n - old), Run_Model::Atom_Record());
  phase.Nat = n;
  return true;
}

}  // namespace Ovrin
