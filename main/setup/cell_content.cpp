// Content of the unit cell, ATZ and density of a phase.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/setup/phase_report.h"
#include "main/setup/preliminary.h"
#include "main/setup/setup_report.h"

namespace Prelim_Setup {

namespace {

// Terms of a content list, ten to a line after the heading.
void term_lines(const std::vector<std::string>& terms, const std::string& lead) {
  std::string line;
  for (std::size_t i = 0; i < terms.size(); ++i) {
    // A line restarts at every tenth term and is written when full or at the last term, so 23
    // terms give lines of 10, 10 and 3, and an empty list writes nothing.
    if (i % 10 == 0) line = lead;
    line += terms[i];
    if (i % 10 == 9 || i + 1 == terms.size()) W7(line);
  }
}

}  // namespace

// Besides listing, this updates the phase: missing multiplicities, Occ_Normaliser, layer
// coordinates, ATZ and Cell_Mass. The normaliser is set before the masses are worked out, and the
// content and density lines come last.
void Report_Cell_Content(Control_File_Model& m, int n) {
  namespace CS = TELK_Crystallographic_Symmetry;
  namespace fio = fortran_io;
  Run_Model::Phase_Record& ph = m.Phase(n);
  const int ajbt = std::abs(ph.Jbt);
  if (!(ajbt == 0 || ajbt == 1 || ajbt == 4 || ajbt == 6 || ajbt == 10)) return;
  if (ph.Nat < 1) return;  // no atoms: nothing to list
  const int off = m.Atom_Offset(n);
  const int M = ph.SpG.General_Multip;
  auto pos = [&](int i) {
    const auto& s = m.Atom(off + i).Slots;
    return CS::Vec3{s.Par(1), s.Par(2), s.Par(3)};
  };
  std::vector<float> f(static_cast<std::size_t>(ph.Nat));
  float s = 0.0f;
  for (int i = 1; i <= ph.Nat; ++i) {
    Run_Model::Atom_Record& a = m.Atom(off + i);
    // A multiplicity already known is kept; only a value below 1 is worked out from the position.
    if (a.Mult < 1) a.Mult = CS::Get_Multip_Pos(pos(i), ph.SpG);
    // Turns the given occupation factor into a site occupancy where 1 is full: factor 0.25 with M
    // 8 and Mult 2 gives 0.25 * 8 / 2 = 1. A zero multiplicity gives 0 instead of a division by
    // zero.
    const float fi = a.Mult > 0 && M > 0 ? a.Slots.Par(5) * static_cast<float>(M) / static_cast<float>(a.Mult) : 0.0f;
    f[static_cast<std::size_t>(i - 1)] = fi;
    s += fi;
  }
  // The mean occupancy over all atoms serves only to choose between the two messages below.
  s /= static_cast<float>(ph.Nat);
  float z = f[0];
  if (ph.Nat >= 2) {
    const auto p1 = pos(1), p2 = pos(2);
    // Two atoms sharing the first site are summed, so 0.6 and 0.4 give 1.0. The coordinates are
    // compared as given, so a symmetry-equivalent position does not count as the same site.
    if (std::abs(p1[0] - p2[0]) + std::abs(p1[1] - p2[1]) + std::abs(p1[2] - p2[2]) < 0.001f) z += f[1];
  }
  ph.Occ_Normaliser = z;
  W7("");
  W7(" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  W7("    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
  W7("  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)");
  if (s < 0.9999999f)
    W7("    The phase contains sites partially occupied");
  else if (s >= 1.0f)
    W7("    The given occupation factors have been obtained mutiplying m/M by " + fio::write_F(z, 8, 4));
  // Layered structures: the coordinate along the layer axis from angstroms
  // to a fraction; in a rigid-body phase only the origin of each group (on
  // its first atom).
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3 && !ph.Layer_In_Fractions) {
    const float len = ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(ph.Layer_Axis - 1)];
    if (len > 0.0f) {
      for (int i = 1; i <= ph.Nat; ++i) {
        Run_Model::Atom_Record& a = m.Atom(off + i);
        const int slot = Run_Model::Layer_Slot(ph, a);
        // An atom at 5 on an axis of length 10 becomes 0.5. Atoms for which Layer_Slot gives no
        // positive slot are left alone.
        if (slot > 0) a.Slots.Par(slot) /= len;
      }
      // Keeps a second call from dividing the coordinates by the cell length again.
      ph.Layer_In_Fractions = true;
    }
  }
  float mass = 0.0f, atz = 0.0f;
  Write_Atomic_Masses(m, n, mass, atz, true);
  if (ph.Occ_Normaliser == 0.0f) {
    // An empty first site leaves the normalised content undefined.
    W7(" => W A R N I N G: the first site has occupancy 0: no cell content, the given ATZ" +
       fio::write_F(ph.ATZ, 14, 2) + " is kept");
    // Leaving here keeps ATZ and Cell_Mass at their earlier values and writes no density.
    return;
  }
  // A given ATZ of at least 2 wins only when Seq_Mode is 0; in every other case the calculated
  // value replaces it.
  if (ph.ATZ >= 2.0f && m.Seq_Mode == 0) {
    W7(" => The given value of ATZ is" + fio::write_F(ph.ATZ, 14, 2) + " the program has calculated: " +
       fio::write_F(atz, 14, 2));
    W7("    The value of ATZ given in the input PCR file will be used for quantitative analysis");
  } else {
    ph.ATZ = atz;
    W7(" => The suggested value of ATZ is" + fio::write_F(atz, 10, 2));
    W7("    This value will be used for quantitative analysis and ouput to the PCR/NEW file");
  }
  std::vector<std::string> content, occupation;
  for (int i = 1; i <= ph.Nat; ++i) {
    const Run_Model::Atom_Record& a = m.Atom(off + i);
    const bool last = i == ph.Nat;
    // Atoms per cell are the multiplicity times the normalised occupancy: Mult 4 with Chem_Occ 0.5
    // is listed as 2, and as 50 % in the occupation list.
    content.push_back(fio::write_F(static_cast<float>(a.Mult) * a.Chem_Occ, 8, 4) + " " + text::rtrim(a.Atom_Typ) +
                      (last ? "   " : " + "));
    occupation.push_back("     " + fio::write_F(100.0f * a.Chem_Occ, 8, 4) + " " + text::rtrim(a.Atom_Lab) +
                         (last ? "   " : " : "));
  }
  W7(" => The chemical content of the unit cell is: ");
  term_lines(content, "     ");
  W7(" => The normalized site occupation numbers in % are: ");
  term_lines(occupation, "");
  const float vol = ph.Cell_Rec.Cell_Vol;
  // The factor is the atomic mass unit in 1e-24 g, which cancels against cubic angstroms in 1e-24
  // cm3: mass 240 in a volume of 160 gives about 2.491 g/cm3. Without a positive volume the
  // density is reported as 0.
  const float rho = vol > 0.0f ? mass * 1.66058f / vol : 0.0f;
  W7(" => The density (volumic mass) of the compound is: " + fio::write_F(rho, 8, 3) + " g/cm3");
  W8(" => The density (volumic mass) of phase" + fio::write_I(n, 2) + " is: " + fio::write_F(rho, 8, 3) + " g/cm3");
  ph.Cell_Mass = mass;
}

}  // namespace Prelim_Setup
