// Atom and anisotropic lines of .tkr files.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace at = TELK_Atoms;
using namespace detail;

namespace {

// Exactly 20 characters, cut or filled with blanks, for the atom name in messages: "Fe1" gets 17
// blanks.
std::string pad20(const std::string& s) {
  std::string r = s.substr(0, 20);
  r.resize(20, ' ');
  return r;
}

// Charge written in a species text such as Fe3+, O2-, O-2 or Na+1.
float charge_of_species(const std::string& s) {
  auto digit_at = [&](std::size_t pos1, int& v) {  // 1-based position
    // Positions outside the text read as 0 and count as success, so a bare sign as in "O-" gives
    // charge 0 without a try elsewhere.
    if (pos1 < 1 || pos1 > s.size()) {
      v = 0;
      return true;  // a blank reads as 0
    }
    const char c = s[pos1 - 1];
    if (c == ' ') {
      v = 0;
      return true;
    }
    if (c < '0' || c > '9') return false;
    v = c - '0';
    return true;
  };
  // '+' is looked for before '-', and the first sign found decides; a text with both is taken as
  // positive.
  for (char sign : {'+', '-'}) {
    const std::size_t p = s.find(sign);
    if (p == std::string::npos) continue;
    const std::size_t pos = p + 1;
    int v = 0;
    bool ok = false;
    // The place of the sign tells where the digit is. "O-2" has it at 2 and the digit at 3, giving
    // -2.
    if (pos == 2) {
      ok = digit_at(3, v);
    } else if (pos == 3) {
      // With the sign at 3 the digit may stand on either side: "O2-" has it at 2, giving -2; in
      // "Na+1" position 2 is a letter, so position 4 is tried, giving 1.
      ok = digit_at(2, v);
      if (!ok) ok = digit_at(4, v);
    } else if (pos == 4) {
      // "Fe3+" has the sign at 4 and the digit before it, giving 3. A sign at any other position
      // gives 0.
      ok = digit_at(3, v);
    }
    if (!ok) v = 0;
    return sign == '+' ? static_cast<float>(v) : -static_cast<float>(v);
  }
  return 0.0f;
}

bool is_atom_line(const std::string& l) { return upper(head(l, 4)) == "ATOM"; }

}  // namespace

// Takes the words off the front of line one by one, so the caller's string is used up and should
// be a copy. Order on the line: ATOM, label, species, then x, y, z, Biso, occupancy, moment and
// charge. The first three numbers are required.
void Read_TKR_Atom(std::string& line, at::Atom_Type& atom) {
  Init_Err_XtalFile();
  at::Init_Atom_Type(atom);
  const std::size_t hash = line.find('#');
  // The remark after '#' is kept, at most 40 characters of it.
  if (hash != std::string::npos) atom.Info = line.substr(hash + 1, 40);
  std::string w;
  su::Cutst(line, nullptr, &w, nullptr);
  if (upper(head(w, 4)) != "ATOM") {
    set_error(" Error reading the ATOM keyword");
    return;
  }
  su::Cutst(line, nullptr, &w, nullptr);
  atom.Label = w.substr(0, 20);
  su::Cutst(line, nullptr, &w, nullptr);
  const std::string s = w.substr(0, 5);
  if (!s.empty()) {
    atom.Chem_Symbol = std::string(1, upper_char(s[0]));
    // A second letter joins the symbol unless it is a digit or sign: "FE3+" gives Fe, "O2-" gives
    // O.
    if (s.size() >= 2 && std::string("0123456789+-").find(s[1]) == std::string::npos) atom.Chem_Symbol += lower_char(s[1]);
  }
  // Unlike the chemical symbol, this keeps the case and the charge as written, up to four
  // characters.
  atom.Sfac_Symbol = s.substr(0, 4);
  std::array<float, 10> v{};
  std::array<float, 10> d{};
  int n = 0;
  su::Getnum_Std(line, v, d, n);
  if (n < 1) {
    set_error("Error reading parameters of atom:" + pad20(atom.Label));
    return;
  }
  if (n < 3) {
    set_error("Error reading Coordinates of atom:" + pad20(atom.Label));
    return;
  }
  atom.Coord = {v[0], v[1], v[2]};
  atom.Coord_Sigma = {d[0], d[1], d[2]};
  // Numbers missing from the end of the line leave the values of Init_Atom_Type in place.
  if (n >= 4) {
    atom.Biso = v[3];
    atom.Biso_Sigma = d[3];
  }
  if (n >= 5) {
    atom.Occ = v[4];
    atom.Occ_Sigma = d[4];
  }
  if (n >= 6) atom.Moment = v[5];
  if (n >= 7) atom.Charge = v[6];
  // A charge of 0, written or left out, is replaced by the one in the species text: Fe3+ gives 3.
  if (std::abs(atom.Charge) < 1.0e-5f) atom.Charge = charge_of_species(s);
}

// Expects an atom already read, since the error text uses its label. Like Read_TKR_Atom it uses up
// the line; the first word, the keyword, is dropped.
void Read_TKR_Aniso(std::string& line, at::Atom_Type& atom, const std::string& u_type) {
  Init_Err_XtalFile();
  atom.Aniso_Type = u_type;
  std::string w;
  su::Cutst(line, nullptr, &w, nullptr);
  std::array<float, 7> v{};  // a spare slot tells a seventh number
  std::array<float, 7> d{};
  int n = 0;
  su::Getnum_Std(line, v, d, n);
  // Exactly six: with only six slots a line of seven numbers could not be told from a good one.
  if (n != 6) {
    set_error("  Error reading the anisotropic thermal parameters of atom:" + pad20(atom.Label));
    return;
  }
  for (std::size_t k = 0; k < 6; ++k) {
    atom.Aniso[k] = v[k];
    atom.Aniso_Sigma[k] = d[k];
  }
  // Set last, so that a line that fails does not mark the atom as anisotropic. Read_TKR_Structure
  // converts only atoms with this mark.
  atom.Therm_Type = "aniso";
}

namespace {
// The atom of line i (1-based); false when it is no atom line or does not
// read (module error set, with the line number).
bool atom_of_line(Lines lines, int i, at::Atom_Type& a) {
  const std::string& l = lines[static_cast<std::size_t>(i - 1)];
  if (!is_atom_line(l)) return false;
  // Read_TKR_Atom eats its argument, and the list has to stay whole for the look at the following
  // line.
  std::string copy = l;
  Read_TKR_Atom(copy, a);
  if (Err_XtalFile) {
    set_error(Err_XtalFile_Mess + " (line " + std::to_string(i) + ")");
    return false;
  }
  return true;
}
}  // namespace

namespace detail {
// Atom lines of the range, each with its anisotropic line; the list grows.
void read_tkr_atom_lines(Lines lines, int n_ini, int n_end, at::Atom_List_Type& atom_list) {
  const int last = last_of(lines, n_end);
  int stored = 0;
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    at::Atom_Type a;
    if (!atom_of_line(lines, i, a)) continue;
    // i counts from 1, so as an index it is the line after the atom line. The test is against the
    // whole list, not the range: an anisotropic line just past n_end still goes to the last atom.
    if (static_cast<std::size_t>(i) < lines.size()) {
      const std::string next = lines[static_cast<std::size_t>(i)];
      const std::string key = upper(head(next, 4));
      if (key == "U_IJ" || key == "B_IJ" || key == "BETA") {
        std::string c2 = next;
        // The keyword in lower case becomes the atom's type: u_ij, b_ij or beta.
        Read_TKR_Aniso(c2, a, lower(key));
        if (Err_XtalFile) {
          set_error(Err_XtalFile_Mess + " (line " + std::to_string(i + 1) + ")");
          // The atom is left out altogether when its anisotropic line does not read.
          continue;
        }
      }
    }
    if (atom_list.Atoms.size() <= static_cast<std::size_t>(stored)) atom_list.Atoms.resize(static_cast<std::size_t>(stored) + 1);
    atom_list.Atoms[static_cast<std::size_t>(stored++)] = a;
  }
  // Existing slots are reused from the front, and this drops what an earlier, longer list left
  // behind.
  atom_list.Atoms.resize(static_cast<std::size_t>(stored));
  atom_list.Natoms = stored;
}
}  // namespace detail

void Read_TKR_Atoms(Lines lines, int n_ini, int n_end, at::Atom_List_Type& atom_list) {
  try {
    read_tkr_atom_lines(lines, n_ini, n_end, atom_list);
  } catch (const std::exception& ex) {
    set_error(std::string("Error reading the atom lines: ") + ex.what());
  }
}

// Reads the same atom lines but keeps just the label, cut to 12 characters, and the coordinates.
void Read_TKR_Points(Lines lines, int n_ini, int n_end, TELK_Geometry_Calc::Position_List_Type& positions) {
  try {
    const int last = last_of(lines, n_end);
    int stored = 0;
    for (int i = std::max(n_ini, 1); i <= last; ++i) {
      at::Atom_Type a;
      if (!atom_of_line(lines, i, a)) continue;
      const auto k = static_cast<std::size_t>(stored++);
      if (positions.Labels.size() <= k) positions.Labels.resize(k + 1);
      if (positions.Tags.size() <= k) positions.Tags.resize(k + 1);
      if (positions.Positions.size() <= k) positions.Positions.resize(k + 1);
      positions.Labels[k] = a.Label.substr(0, 12);
      positions.Tags[k] = 0;
      positions.Positions[k] = a.Coord;
    }
    // The three vectors grow and are never shortened here, so Num_Points, not their size, tells
    // how many entries are valid.
    positions.Num_Points = stored;
  } catch (const std::exception& ex) {
    set_error(std::string("Error reading the atom lines: ") + ex.what());
  }
}

}  // namespace TELK_Structure_Files
