/*
 * Builds the text of a structure-drawing input file for one phase and writes it to disk. The
 * phase's Jvi value picks one of two layouts: 1 lists atoms, symmetry operators and duplication
 * lines, while 2 gives the space-group symbol, fixed drawing settings and atoms split into element
 * and number. The text is composed completely before the output unit is opened, and failures on
 * opening or closing end up as report lines, not as a return value.
 */
#include "main/outputs/drawing_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

// Lattice letter of a symbol: its first character that is neither a blank nor "-".
char lattice_letter(const std::string& symbol) {
  // "-P 2yb" gives P and "f d -3 m" gives F; an empty or blank symbol falls back to P, which adds
  // no centring lines.
  for (char c : symbol)
    if (c != ' ' && c != '-') return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return 'P';
}

std::string cell_line(const Run_Model::Control_File_Model& m, int ph) {
  std::string s = "CELL ";
  // The cell comes from the phase's entry for pattern 1, whichever patterns the job holds.
  for (float c : m.In_Pattern(ph, 1).Phase_Cell) s += fio::write_F(c, 10, 4);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Any Jvi other than 1 or 2 yields an empty string.
std::string Drawing_File_Text(const Run_Model::Control_File_Model& m, int ph) {
  const auto& phase = m.Phase(ph);
  const auto& sg = phase.SpG;
  const int off = m.Atom_Offset(ph);
  const std::string symbol = text::fit(phase.SpG_Symbol, 20);
  const char letter = lattice_letter(phase.SpG_Symbol);
  std::ostringstream o;
  if (phase.Jvi == 1) {
    o << "TITL " << text::fit(phase.Phase_Name, 70) << '\n' << "Remark: " << symbol << '\n' << cell_line(m, ph) << '\n';
    if (phase.Nat < 1) o << '\n';
    for (int j = 1; j <= phase.Nat; ++j) {
      const auto& a = m.Atom(off + j);
      o << "ATOM " << text::fit(a.Atom_Lab, 6) << ' ';
      for (int k = 1; k <= 3; ++k) o << fio::write_F(a.Slots.Par(k), 10, 5);
      o << '\n';
    }
    // The operators without the centring translations; the inversion is left
    // to a DUPL line only when the centre is at the origin.
    const int nlat = std::max(1, sg.Num_Lat);
    const bool origin_centre = sg.Centred == 2;
    // With General_Multip 192, four lattice points and an origin centre, 192 / 4 / 2 = 24
    // operators are written. This relies on SymOp listing those operators first; the outer min
    // keeps the loop inside the list.
    const int nops = std::min<int>(static_cast<int>(sg.SymOp.size()),
                                   std::max(1, sg.General_Multip / nlat / (origin_centre ? 2 : 1)));
    for (int i = 0; i < nops; ++i) {
      const auto& op = sg.SymOp[static_cast<std::size_t>(i)];
      o << "SYMM ";
      for (int k = 0; k < 3; ++k) {
        o << fio::write_F(op.Tr[static_cast<std::size_t>(k)], 12, 6);
        for (int j = 0; j < 3; ++j) o << fio::write_I(op.Rot[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)], 4);
      }
      o << '\n';
    }
    if (origin_centre) o << "DUPL  1-X,1-Y,1-Z\n";
    switch (letter) {
      case 'A': o << "DUPL X, 1/2+Y, 1/2+Z    \n"; break;
      case 'B': o << "DUPL 1/2+X, Y, 1/2+Z    \n"; break;
      case 'C': o << "DUPL 1/2+X, 1/2+Y, Z    \n"; break;
      case 'I': o << "DUPL 1/2+X, 1/2+Y, 1/2+Z\n"; break;
      case 'R':
        // An R symbol with a single lattice point per cell needs no centring translations, so none
        // are written.
        if (nlat == 3) o << "DUPL 1/3+X, 2/3+Y, 2/3+Z\nDUPL 2/3+X, 1/3+Y, 1/3+Z\n";
        break;
      case 'F': o << "DUPL X, 1/2+Y, 1/2+Z    \nDUPL 1/2+X, Y, 1/2+Z    \nDUPL 1/2+X, 1/2+Y, Z    \n"; break;
      default: break;
    }
    o << "BOX    0.05  0.05  0.05\nADD\nEND\n";
  } else if (phase.Jvi == 2) {
    o << "TITL " << text::fit(phase.Phase_Name, 70) << "   " << letter << '\n'
      << cell_line(m, ph) << '\n'
      << "SPGR " << symbol << '\n';
    for (const char* l : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20", "OCTA 90 10 2.1 0.1",
                          "TETR 109 10 1.7 0.36", "SHAD -1 ", "BZRR 3.25 !Put here the correct information",
                          "PARA 1 1 1 1 1 1 1 3.3", "END"})
      o << l << '\n';
    for (int j = 1; j <= phase.Nat; ++j) {
      const auto& a = m.Atom(off + j);
      std::string lab = text::fit(a.Atom_Lab, 4);
      std::string element, number;
      // The first digit in the label ends the element: "O12" splits into "O" and "12", "Fe1" into
      // "Fe" and "1", and a label with no digit in second or third place gets number 1. The
      // indexing needs fit to return at least three characters.
      if (is_digit(lab[1])) {
        element = lab.substr(0, 1), number = lab.substr(1, 3);
      } else if (is_digit(lab[2])) {
        element = lab.substr(0, 2), number = lab.substr(2, 2);
      } else {
        element = lab.substr(0, 2), number = " 1";
      }
      o << element << ' ' << number;
      for (int k = 1; k <= 3; ++k) o << fio::write_F(a.Slots.Par(k), 10, 5);
      o << '\n';
    }
  }
  return o.str();
}

// Job code "abc" and phase 2 give "abc2.sch".
void Write_Drawing_File(Run_Model::Control_File_Model& m, int ph) {
  const std::string name = text::rtrim(m.Job_Code) + std::to_string(ph) + ".sch";
  const std::string body = Drawing_File_Text(m, ph);
  std::string why;
  const int unit = 33;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    Report_Line(m, "The structure-drawing file " + name + " is not written: " + why);
    return;
  }
  *fio::unit_stream(unit) << body;
  // Success is known only once the close succeeds, so its result is checked as well as that of the
  // open.
  if (!fio::close_unit(unit, &why))
    Report_Line(m, "The structure-drawing file " + name + " is not written: " + why + " (the old file is kept)");
}

}  // namespace Final_Outputs
