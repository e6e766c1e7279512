/*
 * Builds the control texts that the map programs read for the job's first phase and passes them to
 * the result writer. The builders read phase 1 unconditionally, so the writers return early when
 * the job has no phase. Small helpers for the title, cell, operator list and cell content are
 * shared, which keeps the charge-flipping and density-analysis inputs in agreement. Those two are
 * also tied by a file name: the first asks for superflip.xplor as output and the second takes it
 * as input. Pattern and atom numbers count from 1.
 */
#include "main/outputs/map_inputs.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

// A leading "COMM" is dropped but the blank after it stays, so "COMM My job" gives " My job". The
// test is case-sensitive and looks at the start of the title only.
std::string title_text(const Run_Model::Control_File_Model& m) {
  const std::string t = text::rtrim(m.Title);
  return t.rfind("COMM", 0) == 0 ? t.substr(4) : t;
}

// Takes the cell that phase 1 has in pattern p. Each value fills a ten-character field with four
// decimals, and nothing else separates the numbers.
std::string cell_fields(const Run_Model::Control_File_Model& m, int p) {
  std::string s;
  for (float c : m.In_Pattern(1, p).Phase_Cell) s += fio::write_F(c, 10, 4);
  return s;
}

// "symmetry", every operator of the general position with its commas turned
// into two blanks in a 48-character field, "endsymmetry".
void symmetry_block(std::ostream& o, const Run_Model::Control_File_Model& m) {
  const auto& sg = m.Phase(1).SpG;
  o << "symmetry\n";
  // The smaller of the general multiplicity and the stored symbols is used, so a short symbol list
  // is not read past its end.
  const int n = std::min<int>(sg.General_Multip, static_cast<int>(sg.SymopSymb.size()));
  for (int i = 0; i < n; ++i) {
    // The padding has to come before the replacement, which keeps the length: "x,y,z" turns into
    // "x  y  z" by using up two trailing blanks. At its bare length of five it would lose the
    // final z.
    std::string line = text::fit(text::rtrim(sg.SymopSymb[static_cast<std::size_t>(i)]), 48);
    Replace_Substring(line, ",", "  ");
    o << line << '\n';
  }
  o << "endsymmetry\n";
}

// A blank cell content gives a line starting with "#", like the remark lines of these inputs,
// instead of a composition keyword with nothing behind it.
std::string composition_line(const Run_Model::Control_File_Model& m, int p) {
  const std::string c = Composition_Text(m, p);
  return text::strip(c).empty() ? "#composition C62 H46 N14 (cell content !)" : "composition " + c;
}


}  // namespace

// Each pass replaces the first match and then cuts or pads back to the starting length n, so a
// longer replacement can push text off the end. A replacement that contains old_text returns at
// once, because every pass would create a new match and the loop would not end. A match that
// begins in the trailing blanks stops the loop.
void Replace_Substring(std::string& s, const std::string& old_text, const std::string& new_text) {
  const std::size_t n = s.size();
  const std::size_t L = text::len_trim(old_text);
  if (old_text.empty() || new_text.find(old_text) != std::string::npos) return;
  for (;;) {
    const std::size_t at = s.find(old_text);
    if (at == std::string::npos || at >= text::len_trim(s)) break;
    s = s.substr(0, at) + new_text + s.substr(std::min(s.size(), at + L));
    s = text::fit(s, n);
  }
}

// Makes one pass over the atoms of phase 1 and keeps three parallel lists (number, label, count)
// with one entry per species. Pattern p only selects the scattering table; when that table is
// absent or has no valid species for an atom, the atom's own type serves instead.
std::string Composition_Text(const Run_Model::Control_File_Model& m, int p) {
  const auto& phase = m.Phase(1);
  const auto& sg = phase.SpG;
  const int off = m.Atom_Offset(1);
  const auto q = static_cast<std::size_t>(p - 1);
  const bool tables = q < m.Scattering.Atom.size() && q < m.Scattering.Pattern.size();
  std::vector<std::string> labels;
  std::vector<double> counts;
  std::vector<int> numbers;
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto ia = static_cast<std::size_t>(off + j - 1);
    int s = tables && ia < m.Scattering.Atom[q].size() ? std::abs(m.Scattering.Atom[q][ia][0]) : 0;
    std::string symbol;
    if (s >= 1 && s <= static_cast<int>(m.Scattering.Pattern[q].Species.size()))
      symbol = m.Scattering.Pattern[q].Species[static_cast<std::size_t>(s - 1)].Spe_Symb;
    else
      symbol = a.Atom_Typ, s = -j;  // no species table: the atom's own type
    auto it = std::find(numbers.begin(), numbers.end(), s);
    // An atom without a table entry carries -j as its number, so off - numbers[k] leads back to
    // the atom that opened the species, whose type can then be compared without regard to case.
    if (s < 0) {
      // Without a table, atoms of the same type are one species.
      for (std::size_t k = 0; k < labels.size(); ++k)
        if (numbers[k] < 0 && text::upper(text::strip(a.Atom_Typ)) ==
                                  text::upper(text::strip(m.Atom(off - numbers[k]).Atom_Typ)))
          it = numbers.begin() + static_cast<std::ptrdiff_t>(k);
    }
    if (it == numbers.end()) {
      const std::string sym = text::strip(text::fit(symbol, 4));
      // "FE" becomes "Fe" and "o" becomes "O"; the symbol has already been cut to four characters.
      std::string label = sym.size() < 2 ? text::upper(sym) : std::string(1, text::upper_char(sym[0])) + text::lower(sym.substr(1));
      numbers.push_back(s), labels.push_back(label), counts.push_back(0.0);
      it = numbers.end() - 1;
    }
    // The cell content: all operators of the general position times the
    // occupancy (site multiplicity over general multiplicity times the
    // chemical occupancy).
    counts[static_cast<std::size_t>(it - numbers.begin())] += static_cast<double>(sg.General_Multip) * a.Slots.Par(5);
  }
  std::string c;
  // Rounding is done on the totals, so partial atoms of one species add up first. With a general
  // multiplicity of 8 and 0.0625 in slot 5, one atom counts 0.5 and two of them give 1.
  for (std::size_t k = 0; k < labels.size(); ++k)
    c += "  " + labels[k] + std::to_string(std::lround(counts[k]));
  return c;
}

std::string Quendal_Template_Text(const Run_Model::Control_File_Model& m, int p, const std::string& fou_name) {
  const auto& phase = m.Phase(1);
  const auto& sg = phase.SpG;
  const int fou = m.Pattern(p).Fou;
  const int off = m.Atom_Offset(1);
  std::ostringstream o;
  o << "  ! Template file to be used with the program QUENDAL\n"
    << "  ! Title of the job\n"
    << "Titl  " << title_text(m) << "\n\n"
    << "  ! Cell parameters\n"
    << "Cell  " << cell_fields(m, p) << "\n\n";
  if (phase.Nat >= 1) {
    // Chemical occupancies on the scale of the first site (the first two
    // atoms when they share it); a first site without occupancy keeps them.
    const float multip = static_cast<float>(std::max(1, sg.General_Multip));
    std::vector<float> c(static_cast<std::size_t>(phase.Nat));
    for (int j = 1; j <= phase.Nat; ++j) {
      const auto& sl = m.Atom(off + j).Slots;
      const int mult = std::max(1, TELK_Crystallographic_Symmetry::Get_Multip_Pos({sl.Par(1), sl.Par(2), sl.Par(3)}, sg));
      // Slot 5 holds the chemical occupancy times site over general multiplicity, and this divides
      // the ratio out again. A full site of multiplicity 4 in a group of 8 has 0.5 there, and 0.5
      // / (4/8) gives 1.
      c[static_cast<std::size_t>(j - 1)] = sl.Par(5) / (static_cast<float>(mult) / multip);
    }
    float r = c[0];
    // Two atoms at the same place are scaled by their sum: 0.7 and 0.3 give r = 1 and keep their
    // values, where scaling by the first alone would turn them into 1 and 0.43.
    if (phase.Nat >= 2) {
      const auto& s1 = m.Atom(off + 1).Slots;
      const auto& s2 = m.Atom(off + 2).Slots;
      if (std::abs(s1.Par(1) - s2.Par(1)) + std::abs(s1.Par(2) - s2.Par(2)) + std::abs(s1.Par(3) - s2.Par(3)) < 0.001f)
        r = c[0] + c[1];
    }
    if (r == 0.0f) r = 1.0f;
    o << "  ! Atoms in the asymmetric unit \n";
    for (int j = 1; j <= phase.Nat; ++j) {
      const auto& a = m.Atom(off + j);
      o << "Atom  " << text::fit(a.Atom_Lab, 6);
      for (int k = 1; k <= 3; ++k) o << fio::write_F(a.Slots.Par(k), 10, 5);
      o << fio::write_F(c[static_cast<std::size_t>(j - 1)] / r, 10, 5) << '\n';
    }
  }
  o << "\n  ! Space group symbol\n"
    << "Spgr " << text::fit(phase.SpG_Symbol, 20) << "\n\n"
    << "  ! Type of Fourier synthesis \n";
  // Phase types 2 and 3 of either sign are tested first, so the sign of Fou matters for the
  // remaining types only: negative asks for the difference map.
  const int a = std::abs(phase.Jbt);
  o << (a == 2 || a == 3 ? "Fourier Patt FOSQ" : fou < 0 ? "Fourier Diff " : "Fourier Fobs ") << "\n\n";
  o << "  ! Name of the Fourier-reflection file\n"
    << "File  fou " << fou_name << "\n\n"
    << "  ! Format of the Fourier-reflection file\n";
  // The Form line tells the map program how to read the columns of the reflection file, so it has
  // to follow the layout in which that file is written.
  if (std::abs(fou) == 3) o << "Form    h k l   A  B  fo \n\n";
  if (std::abs(fou) == 4) o << "Form    h k l fo fc phase\n\n";
  o << "  ! List distances\n"
    << "List   dist  0.6  2.6\n\n"
    << "  ! Standard output binary file\n"
    << "File   bin\n\n"
    << "  ! Peak search \n"
    << "Scan " << fio::write_I(std::max(5, phase.Nat), 3) << "\n\n"
    << "  ! End of file\n"
    << "End \n";
  return o.str();
}

std::string Superflip_Input_Text(const Run_Model::Control_File_Model& m, int p, const std::string& fou_name) {
  std::ostringstream o;
  o << "# Superflip input file from Zandrovi\n\n"
    << "title " << title_text(m) << '\n'
    << "perform CF\n"
    << "terminal yes\n"
    << "# keywords describing the file output\n\n"
    << "outputfile superflip.xplor\n"
    << "outputformat xplor\n\n"
    << "# keywords describing crystallographic data\n\n"
    << "dimension 3\n"
    << "realdimension 3\n"
    << "voxel  AUTO\n"
    << "cell " << cell_fields(m, p) << "\n\n"
    << "# Space group  " << text::rtrim(m.Phase(1).SpG_Symbol)
    << "\n\n";
  symmetry_block(o, m);
  o << "\n# keywords influencing the algorithm\n\n"
    << "derivesymmetry yes\n"
    << "searchsymmetry average\n"
    << "delta AUTO\n"
    << "weakratio   0.00\n"
    << "biso        2.500\n"
    << "randomseed  AUTO\n"
    << "maxcycles 10000\n"
    << "normalize no\n"
    << composition_line(m, p) << '\n'
    << "polish yes\n"
    << "coverage yes\n"
    << "convergencemode normal       0.80\n"
    << "expandedlog no\n"
    << "bestdensities 1\n"
    << "repeatmode  1\n\n"
    << "# Reflection list, as intensities (F**2)\n\n"
    << "dataformat shelx\n"
    << "fbegin  " << fou_name << '\n'
    << "endf\n";
  return o.str();
}

std::string Edma_Input_Text(const Run_Model::Control_File_Model& m, int p) {
  std::ostringstream o;
  o << "# EDMA input file from Zandrovi\n\n"
    << "title " << title_text(m) << '\n'
    << "# keywords describing the file output\n\n"
    << "inputfile superflip.xplor\n"
    << "outputbase superflip\n"
    << "export edma.ins\n"
    << "centerofcharge yes\n"
    << composition_line(m, p) << '\n'
    << "numberofatoms composition\n"
    << "plimit 1.5 sigma\n\n"
    << "# keywords describing crystallographic data\n"
    << "cell " << cell_fields(m, p) << "\n\n"
    << "# Space group  " << text::rtrim(m.Phase(1).SpG_Symbol)
    << "\n\n";
  symmetry_block(o, m);
  return o.str();
}

void Write_Quendal_Template(Run_Model::Control_File_Model& m, int p, const std::string& name, const std::string& fou_name) {
  if (m.Phase_Count() < 1) return;
  Write_Result_Text(m, 31, name, "The map-engine control file", Quendal_Template_Text(m, p, fou_name));
}

void Write_Superflip_Input(Run_Model::Control_File_Model& m, int p, const std::string& name, const std::string& fou_name) {
  if (m.Phase_Count() < 1) return;
  Write_Result_Text(m, 31, name, "The charge-flipping input file", Superflip_Input_Text(m, p, fou_name));
}

// The file name is fixed here, unlike in the other two writers, so a call for another pattern
// replaces the earlier file.
void Write_Edma_Input(Run_Model::Control_File_Model& m, int p) {
  if (m.Phase_Count() < 1) return;
  Write_Result_Text(m, 32, "edma.input", "The density-analysis input file", Edma_Input_Text(m, p));
}

}  // namespace Final_Outputs
