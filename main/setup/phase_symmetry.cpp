// Symmetry listing of a phase.
#include "main/setup/phase_symmetry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/data/observed_data.h"

namespace Prelim_Setup {

namespace {

namespace fio = fortran_io;
namespace CS = TELK_Crystallographic_Symmetry;
using Run_Model::Phase_Record;

// Ties the unit number to the line writer, so the helpers take their target as w and a line is
// written by w(text).
struct Out {
  int unit;
  void operator()(const std::string& line) const { Observed_Data::Write_Unit_Line(unit, line); }
};

std::string F(float v, int w, int d) { return fio::write_F(v, w, d); }
std::string I(long long v, int w) { return fio::write_I(v, w); }

// Entry (1-based) of the holohedry's tables for an operator's rotation code;
// 0 when the code names none.
int operator_entry(int code, bool hexa) {
  // The magnitude picks the rotation and the sign the half of the table. Hexagonal codes 25..36
  // become entries 1..12, or 13..24 when negative, so -27 gives 27 - 24 + 12 = 15. Cubic codes
  // 1..24 become 1..24, or 25..48 when negative, so -3 gives 27. Entry 0 must be tested before it
  // is used as an index.
  const int a = std::abs(code);
  if (hexa) return a >= 25 && a <= 36 ? a - 24 + (code < 0 ? 12 : 0) : 0;
  return a >= 1 && a <= 24 ? a + (code < 0 ? 24 : 0) : 0;
}

// Moment (letter 'M') or displacement ('D') form of a matrix code: hexagonal
// tables for codes 25..36 with the switch on, cubic ones otherwise.
std::string matrix_form(int code, bool hexa, char letter) {
  const int a = std::abs(code);
  std::string s;
  // Unlike operator_entry, a code of 1..24 still finds its cubic form when the hexagonal switch is
  // on. The final -1 turns the 1-based entry into an array index. A code outside both ranges
  // leaves s empty, and the caller still writes its line.
  if (hexa && a >= 25 && a <= 36)
    s = std::string(CS::Hexa_Mag_Table[static_cast<std::size_t>(a - 24 + (code < 0 ? 12 : 0) - 1)]);
  else if (a >= 1 && a <= 24)
    s = std::string(CS::Cubic_Mag_Table[static_cast<std::size_t>(a + (code < 0 ? 24 : 0) - 1)]);
  // The tables are written with the letter M, so the displacement form comes from the same entry
  // with each M exchanged for D.
  for (char& c : s)
    if (c == 'M') c = letter;
  return text::fit(s, hexa ? 19 : 13);
}

std::string vec3(const std::array<float, 3>& v) { return F(v[0], 8, 4) + F(v[1], 8, 4) + F(v[2], 8, 4); }

// ---- Step 1: the head ----------------------------------------------------
// False when the symbol is illegal (the run stops).
bool head(Control_File_Model& m, Phase_Record& ph, const Out& w) {
  const std::string table = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";
  if (ph.Isy == 0) {
    w("");
    w(" => Symmetry information on space group: " + ph.SpG_Symbol);
    if (ph.SpG.Spg_Num == 0) {
      Observed_Data::Stop_Run(m, " Space Group Symbol " + text::rtrim(ph.SpG_Symbol) +
                                     " is illegal: reflections cannot be generated!");
      return false;
    }
    // From here the phase record itself is changed: Laue and Cen are stored in it, not just
    // printed. A Centred of 0 is stored as 1, the value the explicit-operator branch prints as
    // non-centrosymmetric.
    ph.Laue = CS::Get_Laue_Num(ph.SpG.Laue_Class);
    ph.Cen = ph.SpG.Centred == 0 ? 1 : ph.SpG.Centred;
    CS::Latsym(ph.SpG_Symbol);
    // This switch is shared state in CS. operator_table and basis_indicators read it later to
    // choose tables, widths and separators, so head has to run before them.
    CS::Hexa = ph.SpG.Hexagonal_Axes;
    const int code = CS::Lattice_Code;
    const std::string lattice =
        code >= 1 && code <= 8 ? std::string(CS::Bravais_Text[static_cast<std::size_t>(code)]) : std::string();
    w(" -> The multiplicity of the general position is:" + I(ph.SpG.General_Multip, 4));
    w(" -> The space group is " + text::fit(ph.SpG.Centre_Text, 25));
    w(" -> Lattice type" + text::fit(lattice, 51));
    w(" -> Reduced set of symmetry operators:");
    w("");
    w(table);
  } else if (ph.Isy == 2) {
    w("");
    w(" => Symmetry operators read from file as a Shubnikov group");
    w("");
    // The count is held to the lines really stored, as N_SymLines and the vector are separate
    // fields.
    for (int k = 0; k < std::min<int>(ph.N_SymLines, static_cast<int>(ph.Sym_Lines.size())); ++k)
      w(text::rtrim("      " + ph.Sym_Lines[static_cast<std::size_t>(k)]));
    w(std::string(6, ' '));
  } else {
    // Explicit operators come without a space-group record, so the axes are inferred from the Laue
    // number: 8..12 select the hexagonal tables, anything else the cubic ones.
    CS::Hexa = ph.Laue >= 8 && ph.Laue <= 12;
    w("");
    w(" => Symmetry operators read from file");
    w("");
    w("  => NUMSPG:" + I(ph.Laue, 3) + " NMAGR:" + I(ph.MagMat, 3));
    w("");
    w(" -> The multiplicity of the general position is:" + I(ph.Nsym, 4));
    w(" -> The structure is treated as" + text::fit(ph.Cen == 1 ? " non-centrosymmetric" : " centrosymmetric", 20));
    w("");
    w(table);
  }
  return true;
}

// ---- Step 2: the operators with their magnetic and displacive parts -------
// Representations of the phases before phase n, as the reader counts them.
int earlier_representations(const Control_File_Model& m, int n) {
  // The sum is the offset of phase n in m.Irreps, which holds the representations of the phases
  // one after the other. With MagMat 2 and -1 in phases 1 and 2, phase 3 starts at index 3. The
  // absolute value is needed because a negative MagMat only marks imaginary parts.
  int rt = 0;
  for (int p = 1; p < n; ++p) rt += std::abs(m.Phase(p).MagMat);
  return rt;
}

void basis_lines(const Control_File_Model& m, int n, int op, const Out& w) {
  const Phase_Record& ph = m.Phase(n);
  const int rt = earlier_representations(m, n);
  const int nb = std::clamp(ph.N_Bas, 0, Run_Model::NBASIS);
  auto part = [&](const std::string& lead, const std::vector<std::array<Run_Model::Vec3, Run_Model::NBASIS>>& tab) {
    std::string line = lead;
    for (int j = 0; j < nb; ++j) {
      // Six vectors go on a line. The full line is written when the seventh is about to be added,
      // so the write after the loop always has the last part, or the bare lead when there are no
      // vectors.
      if (j > 0 && j % 6 == 0) {
        w(line);
        line = std::string(26, ' ');
      }
      // An operator beyond the stored vectors is printed with zero vectors, which keeps the table
      // regular.
      const bool have = op <= static_cast<int>(tab.size());
      const Run_Model::Vec3 v = have ? tab[static_cast<std::size_t>(op - 1)][static_cast<std::size_t>(j)] : Run_Model::Vec3{};
      line += "(" + vec3(v) + ") ";
    }
    w(line);
  };
  for (int s = 1; s <= std::abs(ph.MagMat); ++s) {
    const std::size_t r = static_cast<std::size_t>(rt + s - 1);
    if (r >= m.Irreps.size()) break;
    part("  Basis Vectors (Real) : ", m.Irreps[r].Bas_Real);
    if (ph.MagMat < 0) part("  Basis Vectors (Imag) : ", m.Irreps[r].Bas_Imag);
  }
}

void operator_table(const Control_File_Model& m, int n, bool magnetic, bool modulated, bool basis, const Out& w) {
  const Phase_Record& ph = m.Phase(n);
  const bool hexa = CS::Hexa;
  // Nsym is cut to the shorter of the rotation and translation lists, so both can be indexed by k
  // - 1 below.
  const int nops = std::min<int>(ph.Nsym, static_cast<int>(std::min(ph.Op_Rot.size(), ph.Op_Tr.size())));
  for (int k = 1; k <= nops; ++k) {
    const std::size_t u = static_cast<std::size_t>(k - 1);
    const int e = operator_entry(ph.Op_Rot[u], hexa);
    std::string symbol(14, ' '), xyz(14, ' ');
    // For a code without an entry the line is still written, with number 0 and blank symbol and
    // rotation, so the operator numbering has no gaps.
    if (e > 0) {
      const std::size_t i = static_cast<std::size_t>(e - 1);
      symbol = text::fit(hexa ? CS::Hexa_SymEl_Table[i] : CS::Cubic_SymEl_Table[i], 14);
      xyz = hexa ? text::fit(CS::Hexa_Xyz_Table[i], 14) : "    " + text::fit(CS::Cubic_Xyz_Table[i], 10);
    }
    w(I(k, 4) + ": (" + I(e, 2) + ") " + symbol + " --> " + xyz + " + {" + vec3(ph.Op_Tr[u]) + "}");
    // With basis functions the vectors take the place of the matrices, and the rest of the loop
    // body is skipped.
    if (basis) {
      basis_lines(m, n, k, w);
      continue;
    }
    const Run_Model::Operator_Matrices om =
        u < ph.Op_Matrices.size() ? ph.Op_Matrices[u] : Run_Model::Operator_Matrices{};
    auto matrix_lines = [&](int count, const auto& rot, const auto& phase, char letter, const char* tag) {
      // A zero or negative count writes nothing, and NMAGM bounds the index into the fixed arrays.
      for (int i = 1; i <= std::min(count, Run_Model::NMAGM); ++i) {
        const std::size_t j = static_cast<std::size_t>(i - 1);
        w("      (" + I(i, 2) + "): " + matrix_form(rot[j], hexa, letter) + tag + F(phase[j], 12, 4));
      }
    };
    if (modulated) matrix_lines(ph.DepMat, om.Dep_Rot, om.Dep_Phase, 'D', " DPhas: ");
    if (magnetic) matrix_lines(ph.MagMat, om.Mag_Rot, om.Mag_Phase, 'M', " MPhas: ");
  }
}

// ---- Steps 3 and 4 -------------------------------------------------------
void basis_indicators(const Phase_Record& ph, const Out& w) {
  w("");
  w(" => Real(0)-Imaginary(1) indicators of basis functions coefficients");
  const std::string sep = CS::Hexa ? "  " : ",";
  const int nb = std::clamp(ph.N_Bas, 0, Run_Model::NBASIS);
  std::string line = "    ";
  for (int j = 1; j <= nb; ++j) {
    // Nine indicators go on a line. The tenth starts a new line and gets no separator before it.
    if (j > 1 && (j - 1) % 9 == 0) {
      w(line);
      line = "    ";
    } else if (j > 1) {
      line += sep;
    }
    line += "  C" + I(j, 1) + ":" + I(ph.Coef_Imag[static_cast<std::size_t>(j - 1)], 1);
  }
  w(line);
}

void magnetic_centre(const Phase_Record& ph, const Out& w) {
  // The flag of the centre is stored just after those of the operators: with Nsym 8 it is
  // Time_Rev[8], the ninth value. When it is absent, or neither 1 nor -1, nothing is written.
  const std::size_t k = static_cast<std::size_t>(std::max(ph.Nsym, 0));
  if (k >= ph.Time_Rev.size()) return;
  const int c = ph.Time_Rev[k];
  if (c != 1 && c != -1) return;
  w("");
  w(c == -1 ? " => The magnetic structure is non-centrosymmetric" : " => The magnetic structure is centrosymmetric");
  w("");
}

}  // namespace

void Write_Phase_Symmetry(Control_File_Model& m, int n, int unit) {
  Phase_Record& ph = m.Phase(n);
  const Out w{unit};
  const int a = std::abs(ph.Jbt);
  const bool magnetic = a == 1 || a == 5 || a == 10 || a == 15;
  const bool modulated = a == 15;
  const bool basis = magnetic && ph.Isy == -2;
  if (!head(m, ph, w)) return;
  // These phases carry a complete magnetic space group in MSpG, which is written in place of the
  // operator table.
  if ((ph.Isy == 2 && a == 10) || ph.Jbt == -6) {
    if (std::ostream* o = fio::unit_stream(unit)) CS::Write_Magnetic_Space_Group(ph.MSpG, o);
  } else {
    operator_table(m, n, magnetic, modulated, basis, w);
    if (basis) basis_indicators(ph, w);
  }
  magnetic_centre(ph, w);
}

}  // namespace Prelim_Setup
