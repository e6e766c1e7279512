#include "main/model/phase_edits.h"

#include <algorithm>

namespace Run_Model {

void Delete_Phase(Control_File_Model& m, int k) {
  if (m.Nph == 0) {
    Write_Screen_Line(m, " => Error deleting Phase. None phase is defined at the moment!");
    return;
  }
  if (k < 1 || k > m.Nph) return;
  // The rows of the phase's atoms, fixed before anything moves.
  const int first = m.Atom_Offset(k), count = m.Phase(k).Nat;
  for (int n = k; n < m.Nph; ++n) m.Phase(n) = m.Phase(n + 1);
  if (k < static_cast<int>(m.in_pattern.size())) {
    const int last = std::min(m.Nph, static_cast<int>(m.in_pattern.size()));
    for (int n = k; n < last; ++n)
      m.in_pattern[static_cast<std::size_t>(n - 1)] = m.in_pattern[static_cast<std::size_t>(n)];
  }
  const int held = m.Atom_Count();
  const int from = std::min(first, held), to = std::min(first + count, held);
  m.atoms.erase(m.atoms.begin() + from, m.atoms.begin() + to);
  // The atoms' species indices of every pattern move with the atom rows.
  for (auto& species : m.Scattering.Atom) {
    const int n = static_cast<int>(species.size());
    species.erase(species.begin() + std::min(first, n), species.begin() + std::min(first + count, n));
  }
}

namespace {

// The special-reflection slots of phase `to` in every pattern, copied from
// where phase `from` keeps them: their place follows the reflections of
// the phases in front.
void place_special_slots(Control_File_Model& m, int from, int to) {
  for (int k = 1; k <= static_cast<int>(m.in_pattern[static_cast<std::size_t>(to - 1)].size()); ++k) {
    auto& t = m.In_Pattern(to, k).Slots;
    const int count = 5 * m.In_Pattern(to, k).Nsp_Ref;
    if (count <= 0) continue;
    const int a = m.Special_Slot(from, k, 1), b = m.Special_Slot(to, k, 1);
    if (a == b || b + count - 1 > t.Limit()) continue;
    t.Reserve(b + count - 1);
    for (int i = count - 1; i >= 0; --i) {  // b > a: from the top down
      t.Par(b + i) = t.Par(a + i);
      t.Code(b + i) = t.Code(a + i);
      t.Num(b + i) = t.Num(a + i);
    }
  }
}

}  // namespace

bool Copy_Phase(Control_File_Model& m, int ip, int limit) {
  if (m.Nph + 1 > limit) {
    Write_Screen_Line(m, " => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (ip < 1 || ip > m.Nph) return false;
  const int n = m.Nph + 1;
  const int used = m.Atom_Offset(n), first = m.Atom_Offset(ip), count = m.Phase(ip).Nat;
  if (used + count > NATS) {
    Write_Screen_Line(m, " => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  // Taken by value first: growing the tables may move what they hold.
  const Phase_Record source = m.Phase(ip);
  m.Phase(n) = source;
  if (static_cast<int>(m.in_pattern.size()) >= ip) {
    const auto row = m.in_pattern[static_cast<std::size_t>(ip - 1)];
    for (int k = 1; k <= static_cast<int>(row.size()); ++k) m.In_Pattern(n, k) = row[static_cast<std::size_t>(k - 1)];
    place_special_slots(m, ip, n);
  }
  if (count > 0) {
    std::vector<Atom_Record> atoms;
    for (int i = 1; i <= count; ++i) atoms.push_back(m.Atom(first + i));
    for (int i = 1; i <= count; ++i) m.Atom(used + i) = atoms[static_cast<std::size_t>(i - 1)];
    for (auto& species : m.Scattering.Atom) {
      if (static_cast<int>(species.size()) < first + count) continue;
      if (static_cast<int>(species.size()) < used + count) species.resize(static_cast<std::size_t>(used + count));
      for (int i = 1; i <= count; ++i)
        species[static_cast<std::size_t>(used + i - 1)] = species[static_cast<std::size_t>(first + i - 1)];
    }
  }
  return true;
}

}  // namespace Run_Model
