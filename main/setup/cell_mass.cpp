// Mass of the cell content and ATZ of a phase.
#include <cmath>
#include <string>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/setup/preliminary.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

// Two-character element of an atom: from the species, or the label for
// form-factor atoms; upper case, a second character not a letter a blank.
std::string element_of(const Run_Model::Atom_Record& a) {
  const std::string typ = text::fit(a.Atom_Typ, 4);
  // For N_type 1 the element stands in characters 2 and 3 of the species instead of 1 and 2. A
  // label such as "O1" passes through here whole and loses its digit in the letter test below.
  std::string e = a.N_type == 1 ? typ.substr(1, 2) : a.N_type == 4 ? text::fit(a.Atom_Lab, 2) : typ.substr(0, 2);
  e = text::upper(e);
  if (e[1] < 'A' || e[1] > 'Z') e[1] = ' ';
  return e;
}

}  // namespace

// The occupancies are normalised to the first site. With M = 8 and atom 1 of occupancy 0.5 and
// multiplicity 4, c = 8 * 0.5 / 4 = 1, j = 0.5 / (4 / 8) = 1 and Chem_Occ is 1.
void Write_Atomic_Masses(Control_File_Model& m, int n, float& mass, float& atz, bool list) {
  namespace CS = TELK_Crystallographic_Symmetry;
  Run_Model::Phase_Record& ph = m.Phase(n);
  mass = 0.0f;
  atz = 0.0f;
  const int off = m.Atom_Offset(n);
  // Without atoms both results stay 0 and Occ_Normaliser keeps its earlier value.
  if (ph.Nat < 1) return;
  auto pos = [&](int i) {
    const auto& s = m.Atom(off + i).Slots;
    return CS::Vec3{s.Par(1), s.Par(2), s.Par(3)};
  };
  const int M = ph.SpG.General_Multip;
  float t = m.Atom(off + 1).Slots.Par(5);
  if (ph.Nat >= 2) {
    const auto a = pos(1), b = pos(2);
    // A second atom on the same position shares the site, so its occupancy joins the normaliser:
    // 0.3 and 0.2 give t = 0.5.
    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 0.001f) t += m.Atom(off + 2).Slots.Par(5);
  }
  const int m1 = CS::Get_Multip_Pos(pos(1), ph.SpG);
  const float c = m1 > 0 ? static_cast<float>(M) * t / static_cast<float>(m1) : 0.0f;
  ph.Occ_Normaliser = c;
  for (int i = 1; i <= ph.Nat; ++i) {
    Run_Model::Atom_Record& a = m.Atom(off + i);
    a.Mult = CS::Get_Multip_Pos(pos(i), ph.SpG);
    const float j = M > 0 ? a.Slots.Par(5) / (static_cast<float>(a.Mult) / static_cast<float>(M)) : 0.0f;
    const std::string e = element_of(a);
    float factor = 1.0f;
    // Par(20) scales the tabulated mass of an N_type 4 atom, except when its species is MULT.
    if (a.N_type == 4 && text::rtrim(a.Atom_Typ) != "MULT") factor = a.Slots.Par(20);
    a.Chem_Occ = c != 0.0f ? j / c : 0.0f;
    float am = 0.0f;
    TELK_Scattering_Chemical_Tables::Get_Atomic_Mass(text::rtrim(e), am);
    const float mi = factor * am;
    mass += static_cast<float>(a.Mult) * a.Chem_Occ * mi;
    if (list)
      W7("      -> Atom: " + text::fit(a.Atom_Typ, 4) + ",  Chemical element: " + e + "  Atomic Mass: " +
         fortran_io::write_F(mi, 10, 4));
  }
  // The mass was summed with occupancies already divided by c, and c enters squared here: c = 2
  // and a mass of 100 give 400.
  atz = c * c * mass;
}

}  // namespace Prelim_Setup
