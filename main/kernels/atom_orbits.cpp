/*
 * Lists, for the atoms of one phase, the positions that the space group generates from each. The
 * stored coordinates go through Get_Orbit, and the label text is built once per atom and repeated
 * on each of its lines.
 */
#include "main/kernels/atom_orbits.h"

#include <array>
#include <string>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Structure_Kernels {

void Write_Atom_Orbits(const Run_Model::Control_File_Model& m, int phase, int atom_offset, std::ostream& out) {
  namespace CS = TELK_Crystallographic_Symmetry;
  namespace fio = fortran_io;
  const auto& ph = m.Phase(phase);
  out << "   \n";
  std::array<CS::Vec3, 192> orb{};
  for (int i = atom_offset + 1; i <= atom_offset + ph.Nat; ++i) {
    const auto& a = m.Atom(i);
    const CS::Vec3 x{a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)};
    int mult = 0;
    CS::Get_Orbit(x, ph.SpG, mult, orb);
    const std::string name = text::fit(text::fit(a.Atom_Typ, 4) + "  " + text::strip(a.Atom_Lab), 16);
    // mult is set by the symmetry code, so the second test keeps the reads inside the 192 entries
    // of orb.
    for (int k = 0; k < mult && k < static_cast<int>(orb.size()); ++k) {
      for (int c = 0; c < 3; ++c) out << fio::write_F(orb[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], 14, 8);
      out << std::string(10, ' ') << name << '\n';
    }
  }
}

}  // namespace Structure_Kernels
