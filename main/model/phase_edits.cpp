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
}

}  // namespace Run_Model
