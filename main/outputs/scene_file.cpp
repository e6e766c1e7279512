/*
 * Writes the drawing description of a phase: header, symmetry, cell and box, atoms with their
 * bonds, and the magnetic block. Scene_File_Target first decides which phase's file takes the
 * output and gives the flag; Write_Ykvx_File then uses that flag to choose the parts. Drawing
 * options are read from free text in the model, namely the phase name, the cell information and
 * the rest of each atom line. They are found by key word in an upper-case copy, with 1-based
 * positions where 0 means absent.
 */
#include "main/outputs/scene_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "lib/io/structure_writers/scene_file.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/magnetic_scene.h"

namespace Final_Outputs {

namespace {

using fortran_io::append_F;

constexpr std::size_t kBuffer = 132;

constexpr auto position = Scene_Text::Position;
constexpr auto part = Scene_Text::Part;

}  // namespace

namespace Scene_Text {

// Returning 0 for a missing key lets callers use the result directly as a condition; they subtract
// 1 before using it with substr.
std::size_t Position(const std::string& s, const std::string& key) {
  const auto p = s.find(key);
  return p == std::string::npos ? 0 : p + 1;
}

// Both ends are inclusive and 1-based, and b may lie past the end: Part("ABCDE", 2, 9) gives
// "BCDE". A range with b < a gives an empty string, which callers rely on when a key stands first
// and the end becomes 0.
std::string Part(const std::string& s, std::size_t a, std::size_t b) {
  if (a < 1 || b < a || a > s.size()) return {};
  return s.substr(a - 1, std::min(b, s.size()) - a + 1);
}

// A magnetic form-factor name carries one letter before the element, so "MFE3" gives "Fe" with
// `magnetic` set. A digit in second place ends the symbol: "O2" gives "O".
std::string Element_Of(const std::string& species, bool magnetic) {
  const std::string sp = text::fit(species, 4);
  std::string e = magnetic ? sp.substr(1, 2) : sp.substr(0, 2);
  e[0] = text::upper_char(e[0]);
  if (e[1] >= '0' && e[1] <= '9') return text::fit(e.substr(0, 1), 4);
  e[1] = text::lower_char(e[1]);
  return text::fit(e, 4);
}

void View_And_Background(const std::string& phase_name, std::string& V, std::string& B) {
  const std::string name = text::fit(phase_name, 164);
  const std::string U = text::upper(name.substr(0, kBuffer));
  V.clear(), B.clear();
  // A later key overwrites an earlier one, so the order matters: in "SVIEW 1 0 0" the key VIEW is
  // found at 2, then SVIEW at 1, and V keeps its first letter.
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"})
    if (const std::size_t p = Position(U, key)) V = name.substr(p - 1, kBuffer);
  V = text::fit(V, kBuffer);
  // Without a view command the background is sought in the whole name. Otherwise it is taken from
  // the view text, and V is cut before BKG so that it is not written twice.
  if (text::len_trim(V) == 0) {
    if (const std::size_t p = Position(U, "BKG")) B = Part(U, p + 3, U.size());
  } else if (const std::size_t p = Position(V, "BKG")) {
    B = Part(V, p + 3, V.size());
    V = V.substr(0, p - 1);
  }
}

void Cell_Lines(const Run_Model::Phase_Record& ph, const std::string& V, const std::string& B, std::ostream& out) {
  const std::string T = text::fit(ph.Cell_Info, 80), TU = text::upper(T);
  // With "abc # DISPLAY BOX 0 1", '#' is at 5 and BOX at 15: characters 6 to 14 follow the cell
  // and the rest becomes the box line. Without '#', h is 0 and the text is taken from its first
  // character.
  const std::size_t b = Position(TU, "BOX"), h = Position(TU, "#");
  const auto &L = ph.Cell_Rec.Cell_Len, &A = ph.Cell_Rec.Cell_Ang;
  const std::string cell = Scene_File::Cell_Line({L[0], L[1], L[2], A[0], A[1], A[2]}, 12, 6, 9, 4) + "  ";
  const std::string box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  if (b == 0 && h == 0) {
    out << cell << " DISPLAY MULTIPLE\n" << box << '\n';
  } else if (b == 0) {
    out << cell << Part(T, h + 1, 80) << '\n' << box << '\n';
  } else {
    out << cell << Part(T, h + 1, b - 1) << '\n' << Part(T, b, 80) << '\n';
  }
  if (text::len_trim(V) != 0) out << text::rtrim(V) << '\n';
  if (text::len_trim(B) != 0) out << "BKG " << text::rtrim(Replace_Colour_Name(B, false, true)) << '\n';
}

}  // namespace Scene_Text

namespace {

// The crystal atoms and their bond, connection and polyhedron lines; with
// `magnetic_types` an atom of type 1 or 3 takes its element from the
// magnetic form-factor name.
void crystal_atoms(const Run_Model::Control_File_Model& m, const Run_Model::Phase_Record& ph, int offset,
                   bool magnetic_types, std::ostream& out) {
  // The phase's atoms are the Nat entries after `offset` in the model's 1-based atom list;
  // Atom_Count() also bounds the loop.
  for (int k = offset + 1; k <= offset + ph.Nat && k <= m.Atom_Count(); ++k) {
    const auto& a = m.Atom(k);
    const std::string t = text::fit(a.Atom_Line_Rest, 80), tu = text::upper(t);
    const std::size_t pB = position(tu, "BOND"), pC = position(tu, "CONN"), pP = position(tu, "POLY"),
                      ph_ = position(tu, "#");
    // The value 81 stands for no key, so that e - 1 takes the text up to character 80.
    const std::size_t e = pB ? pB : pC ? pC : pP ? pP : 81;
    const std::string shown = Replace_Colour_Name(part(t, ph_ + 1, e - 1), true, false);
    const bool mag = magnetic_types && (a.N_type == 1 || a.N_type == 3);
    out << Scene_File::Atom_Line("ATOM", a.Atom_Lab, Scene_Text::Element_Of(a.Atom_Typ, mag),
                                 {a.Slots.Par(1), a.Slots.Par(2), a.Slots.Par(3)}, {6, 4, 2, 9, 5})
        << "  " << text::rtrim(shown) << '\n';
  }
  // A second pass, so that every ATOM line of the phase stands before the lines that connect
  // atoms.
  for (int k = offset + 1; k <= offset + ph.Nat && k <= m.Atom_Count(); ++k) {
    const std::string t = text::fit(m.Atom(k).Atom_Line_Rest, 80), tu = text::upper(t);
    if (text::len_trim(t) == 0) continue;
    for (const char* key : {"BOND", "CONN", "POLY"})
      if (const std::size_t p = position(tu, key)) out << part(t, p, 80) << '\n';
  }
}

// The generator lines of a crystal-and-moments phase given by operator lines.
void generator_lines(const Run_Model::Phase_Record& ph, std::ostream& out) {
  for (int k = 0; k < ph.N_SymLines && k < static_cast<int>(ph.Sym_Lines.size()); ++k) {
    const std::string line = text::ltrim(ph.Sym_Lines[static_cast<std::size_t>(k)]);
    // Operators acting on the moments are left out, since only the crystal is generated here.
    if (line.find("MSYM") != std::string::npos) continue;
    // Drops the leading key word and all blanks: "SYMM -x, y+1/2, -z" becomes "-x,y+1/2,-z".
    const auto blank = line.find(' ');
    std::string rest = blank == std::string::npos ? std::string() : text::ltrim(line.substr(blank));
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    out << Scene_File::Genr_Line(rest) << '\n';
  }
  if (ph.Cen == 2) out << "GENR -x,-y,-z\n";
  // Lattice centring is added from the first letter of the symbol. For F two translations are
  // enough, as their sum gives the third, (0,1/2,1/2). P or an empty symbol adds nothing.
  switch (ph.SpG_Symbol.empty() ? ' ' : ph.SpG_Symbol[0]) {
    case 'A': out << "GENR x,y+1/2,z+1/2\n"; break;
    case 'B': out << "GENR x+1/2,y,z+1/2\n"; break;
    case 'C': out << "GENR x+1/2,y+1/2,z\n"; break;
    case 'I': out << "GENR x+1/2,y+1/2,z+1/2\n"; break;
    case 'R': out << "GENR x+2/3,y+1/3,z+1/3\nGENR x+1/3 ,y+2/3,z+2/3\n"; break;
    case 'F': out << "GENR x+1/2,y+1/2,z\nGENR x+1/2,y,z+1/2\n"; break;
    default: break;
  }
}

}  // namespace

Scene_Target Scene_File_Target(const Run_Model::Control_File_Model& m, int n, bool final) {
  const auto& ph = m.Phase(n);
  const int a = std::abs(ph.Jbt);
  if (a == 10 || (final && ph.Jbt == -6)) return {-10, n};
  if (a != 1 && a != 5) return {0, n};
  // The blank after a one-digit number keeps "magph1" from matching "magph12". The host's name is
  // padded to 164 characters below, so a key at its very end still finds that blank.
  const std::string key = "magph" + std::to_string(n) + (n < 10 ? " " : "");
  // Only phases before n can be hosts, and the first match wins. The positive flag h makes
  // Write_Ykvx_File add just the magnetic block.
  for (int h = 1; h < n; ++h) {
    const auto& host = m.Phase(h);
    // A host that gets no scene file of its own cannot take the block.
    const bool has_file = !final || (std::abs(host.Jbt) != 2 && std::abs(host.Jbt) != 3 && host.Jvi != 1 && host.Jvi != 2);
    if (has_file && text::fit(host.Phase_Name, 164).find(key) != std::string::npos) return {h, h};
  }
  // With no host the magnetic phase gets a file of its own, with header and cell but no crystal
  // atoms.
  return {-1, n};
}

// Flag 0 writes the crystal alone, -1 the header and cell followed by the magnetic block, and -10
// crystal and moments together. Any other value writes only the magnetic block, so the stream must
// already hold the host's scene.
bool Write_Ykvx_File(const Run_Model::Control_File_Model& m, int n, int offset, std::ostream& out, int flag) {
  const auto& ph = m.Phase(n);
  // Step 1: the view and background commands of the phase name.
  std::string V, B;
  Scene_Text::View_And_Background(ph.Phase_Name, V, B);
  const std::string symbol = text::fit(ph.SpG_Symbol, 20);
  if (flag == 0 || flag == -1) {
    // Step 2: header, cell and box.
    out << Scene_File::Header_Line() << '\n';
    out << "!Title: " << text::fit(ph.Phase_Name, 164) << '\n';
    // For flag -1 without Cen 2, only the lattice letter is kept: "P n m a" becomes "SPACEG P 1".
    if (flag == 0 || ph.Cen == 2)
      out << Scene_File::Spaceg_Line(symbol) << '\n';
    else
      out << "SPACEG " << symbol.substr(0, 1) << " 1\n";
    Scene_Text::Cell_Lines(ph, V, B, out);
    if (flag == 0) crystal_atoms(m, ph, offset, false, out);
  } else if (flag == -10) {
    out << Scene_File::Header_Line() << '\n';
    out << "!Title: " << text::rtrim(ph.Phase_Name) << '\n';
    // The symmetry source depends on Isy: -1 takes the phase's operator lines, 2 the listed
    // operators of the magnetic group, anything else the space-group symbol.
    if (ph.Isy == -1) {
      generator_lines(ph, out);
    } else if (ph.Isy == 2) {
      out << "!Symmetry Operators of the Shubnikov Group: " << text::rtrim(ph.MSpG.BNS_symb) << '\n';
      for (int j = 0; j < ph.SpG.General_Multip && j < static_cast<int>(ph.SpG.SymopSymb.size()); ++j)
        out << "SYMM  " << text::rtrim(ph.SpG.SymopSymb[static_cast<std::size_t>(j)]) << '\n';
    } else {
      out << Scene_File::Spaceg_Line(symbol) << '\n';
    }
    Scene_Text::Cell_Lines(ph, V, B, out);
    crystal_atoms(m, ph, offset, true, out);
  }
  if (flag != 0) Write_Magnetic_Block(m, n, offset, out, flag);
  // The stream's state is the result, so a write that failed anywhere above gives false.
  return static_cast<bool>(out);
}

}  // namespace Final_Outputs
