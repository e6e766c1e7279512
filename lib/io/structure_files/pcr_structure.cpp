// One phase of a control file.
#include <algorithm>
#include <cmath>
#include <exception>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/xtalfile_detail.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace TELK_Structure_Files {

namespace su = TELK_String_Utilities;
namespace at = TELK_Atoms;
namespace cs = TELK_Crystallographic_Symmetry;
namespace cm = TELK_Crystal_Metrics;
using namespace detail;

namespace {

}  // namespace

namespace detail {
// Reads one structure from a file or from lines already in memory and hands it to the reader for
// its format; the control-file reader itself is here too. Read_Xtal_Structure is the entry: it
// gets the lines through reader_lines, which takes a filled list as it is and reads the file
// otherwise, and read_structure_kind then chooses by kind. A CIF whose lines nobody wants kept
// goes round the line list and is parsed from the file's text. The readers report through the
// module error, and name_file adds the file's name to the message. Read_PCR_Structure finds the
// phase's block of lines first, then scans it separately for cell, group and atoms, with the group
// ahead of the atoms because their multiplicities depend on it.
const Line_List_Type* reader_lines(const std::string& filename, Line_List_Type& own, Line_List_Type* file_list,
                                   bool& from_file) {
  from_file = false;
  if (file_list && file_list->nlines != 0) return file_list;
  from_file = true;
  File_To_Line_List(filename, own);
  if (Err_XtalFile) return nullptr;
  if (!file_list) return &own;
  *file_list = std::move(own);
  return file_list;
}

void read_structure_kind(Lines lines, int n, const std::string& kind, cm::Cell_Type& cell,
                         cs::Space_Group_Type& spg, at::Atom_List_Type& atoms, const std::string* frame, int phase,
                         Job_Info_Type* job_info) {
  // The readers that take a plain string get "A" when the caller gave no frame.
  const std::string fr = frame ? *frame : std::string("A");
  if (kind == "cif") {
    Read_CIF_Structure(lines, n, cell, spg, atoms, fr, phase);
  } else if (kind == "pcr") {
    // The pointer itself is passed, because this reader hands a missing frame to the cell as no
    // value and not as "A".
    Read_PCR_Structure(lines, n, cell, spg, atoms, frame, phase);
  } else if (kind == "shx") {
    Read_SHX_Structure(lines, n, cell, spg, atoms, fr);
  } else {
    // Any other kind lands here, including the three blanks used when no mode was given. Only this
    // reader fills job_info.
    Read_TKR_Structure(lines, n, cell, spg, atoms, fr, phase, job_info);
  }
}

// Adds the file's name to a reader's message.
void name_file(const std::string& filename) {
  const std::string name = text::rtrim(filename, detail::blanks);
  // A message that already names the file is left alone, so repeated calls do not stack the name.
  if (Err_XtalFile_Mess.find(name) != std::string::npos) return;
  // the file's name is kept whole; a long message gives way to it
  const std::string tail = " (file " + name + ")";
  const std::string body = text::rtrim(Err_XtalFile_Mess, detail::blanks);
  // The whole message is held to 150 characters as long as the name allows it. A name of 20
  // characters makes a tail of 28 and leaves 122 for the message; a tail of 150 or more leaves
  // none, and only the tail remains.
  const std::size_t room = tail.size() < 150 ? 150 - tail.size() : 0;
  set_error(body.substr(0, room) + tail);
}
}  // namespace detail

namespace {

// Works on stripped lines: a comment indented by blanks would otherwise pass as data.
bool usable(const std::string& l) { return !l.empty() && l[0] != '!'; }

// The line cut before a "#" that stands after its first character.
std::string cut_hash(const std::string& l) {
  // The search starts at the second character, so a line that begins with '#' is not emptied by
  // its own first character.
  const std::size_t h = l.find('#', 1);
  return h == std::string::npos ? l : l.substr(0, h);
}

}  // namespace

void Read_PCR_Structure(Lines lines, int nlines, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                        at::Atom_List_Type& atoms, const std::string* frame, int phase) {
  at::Deallocate_Atom_List(atoms);
  cs::detail::clear_space_group(spg);
  try {
    const int n = last_of(lines, nlines);
    std::vector<std::string> text;
    // Each line is stripped once here, because the tests for '!' at the start of a line rely on
    // it. Line numbers count from 1 and the vector from 0, hence the i - 1 in the accesses.
    for (int i = 1; i <= n; ++i) text.push_back(text::strip(line_at(lines, i), detail::blanks));
    const int nphases = pcr_phase_count(text);
    if (nphases <= 0) {
      set_error(" No Phase information was found in this PCR file. Please, check it! ");
      return;
    }
    std::vector<int> start;
    bool after_mark = false;
    for (int i = 1; i <= n && static_cast<int>(start.size()) < nphases; ++i) {
      const std::string& l = text[static_cast<std::size_t>(i - 1)];
      if (!after_mark) {
        if (l.find("Data for PHASE") != std::string::npos) after_mark = true;
        continue;
      }
      // Comment lines between the mark and the phase are passed over, but a blank line is accepted
      // as the phase's first line. pcr_phases applies the same rule, so both count phases alike.
      if (!l.empty() && l[0] == '!') continue;
      start.push_back(i);
      after_mark = false;
    }
    // The count announced in the file and the marks found must agree before any phase is chosen,
    // even if the wanted one was located.
    if (static_cast<int>(start.size()) < nphases) {
      set_error(" Locating Phases failed in this PCR. Please, check it!");
      return;
    }
    if (phase < 1 || phase > nphases) {
      set_error(" => Phase " + std::to_string(phase) + " not in this PCR file: it has " + std::to_string(nphases) +
                " phase(s)");
      return;
    }
    const int b0 = start[static_cast<std::size_t>(phase - 1)];
    const int b1 = phase < nphases ? start[static_cast<std::size_t>(phase)] : n;
    auto L = [&](int i) -> const std::string& { return text[static_cast<std::size_t>(i - 1)]; };

    std::array<float, 30> v{};
    std::array<int, 30> iv{};
    int nv = 0;
    // cell: the line after the "alpha ... gamma" comment header
    for (int i = b0; i <= b1; ++i) {
      if (L(i).find("alpha") == std::string::npos || L(i).find("gamma") == std::string::npos) continue;
      if (i == b1) break;
      int j = i + 1;
      while (j <= b1 && !usable(L(j))) ++j;
      if (j > b1) break;
      su::GETNUM(cut_hash(L(j)), v, iv, nv);
      // Exactly six numbers must remain once the text after '#' is cut off. A block without the
      // header line sets no error and leaves the cell as it was.
      if (nv != 6) {
        set_error(" => Problems reading Cell Parameters on PCR file (line " + std::to_string(j) + ")");
        return;
      }
      cm::Set_Crystal_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, cell,
                           frame ? std::optional<std::string>(*frame) : std::nullopt);
      break;
    }
    // space group
    for (int i = b0; i <= b1; ++i) {
      if (!usable(L(i))) continue;
      const std::size_t p = L(i).find("<--Space");
      if (p == std::string::npos) continue;
      // The symbol is what stands before the marker: "P 63/m m c   <--Space" gives "P 63/m m c".
      // Blanks are stripped before the cut to 20 characters, so they do not use up that room.
      const std::string symbol = text::strip(L(i).substr(0, p), detail::blanks).substr(0, 20);
      if (symbol.empty()) {
        set_error(" => Problems reading Space group on PCR file (line " + std::to_string(i) + ")");
        return;
      }
      cs::Init_Err_Symm();
      cs::Set_SpaceGroup(symbol, spg);
      break;
    }
    // number of atoms
    int natoms = 0;
    for (int i = b0; i <= b1 && natoms == 0; ++i) {
      if (!starts_with(L(i), "!Nat")) continue;
      for (int j = i + 1; j <= b1; ++j) {
        if (!usable(L(j))) continue;
        // Only the first five characters of the stripped line are read, and the first number in
        // them is the atom count.
        su::GETNUM(head(L(j), 5), v, iv, nv);
        natoms = nv >= 1 ? iv[0] : 0;
        break;
      }
      break;
    }
    // A phase without atoms is not an error: cell and group stand and the list stays empty.
    if (natoms < 1) return;
    at::Allocate_Atom_List(natoms, atoms);
    int header = 0;
    for (int i = b0; i <= b1 && header == 0; ++i)
      if (L(i).find("!Atom") != std::string::npos && L(i).find("Typ") != std::string::npos) header = i;
    if (header == 0) return;
    // An atom takes two lines, and the second is not read as an atom; this flag passes over it.
    // Blank and comment lines do not use the flag up.
    bool skip = false;
    int count = 0;
    for (int i = header + 1; i <= b1 && count < natoms; ++i) {
      if (!usable(L(i))) continue;
      if (skip) {
        skip = false;
        continue;
      }
      std::string l = cut_hash(L(i));
      std::string label;
      std::string species;
      // The order matters: the first call takes the label off the line, the second the species,
      // and the numbers are read from what remains.
      su::Cutst(l, nullptr, &label, nullptr);
      su::Cutst(l, nullptr, &species, nullptr);
      su::GETNUM(l, v, iv, nv);
      skip = true;
      // This also drops the line of betas below an anisotropic atom: of its six numbers two went
      // to label and species, four are left, and 4 is less than 5. As skip is already set, the
      // line after it is passed over as well.
      if (nv < 5) continue;
      at::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(count++)];
      a.Label = label.substr(0, 20);
      a.Chem_Symbol.clear();
      // Built from at most two characters of the species, so "FE3" gives "Fe" and "O" gives "O".
      if (!species.empty()) a.Chem_Symbol = std::string(1, upper_char(species[0]));
      if (species.size() >= 2) a.Chem_Symbol += lower_char(species[1]);
      a.Coord = {v[0], v[1], v[2]};
      a.Mult = cs::Get_Multip_Pos(a.Coord, spg);
      a.Biso = v[3];
      // Stored as written; the scaling by multiplicity that the CIF reader applies is not done
      // here.
      a.Occ = v[4];
      a.Therm_Type = "isotr";
      a.Aniso_Type = "beta";
      // A 2 as the eighth number after label and species marks an anisotropic atom. Its betas are
      // taken from two lines below, past the atom's own second line.
      if (nv >= 8 && v[7] == 2.0f) {
        a.Therm_Type = "aniso";
        int j = i + 2;
        if (j <= b1) {
          std::array<float, 30> b{};
          std::array<int, 30> ib{};
          int nb = 0;
          su::GETNUM(cut_hash(L(j)), b, ib, nb);
          for (std::size_t k = 0; k < 6; ++k) a.Aniso[k] = b[k];
        }
      }
    }
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atoms);
    set_error(std::string("Error reading the control-file phase: ") + ex.what());
  }
}

void Read_Xtal_Structure(const std::string& filename, cm::Cell_Type& cell, cs::Space_Group_Type& spg,
                         at::Atom_List_Type& atoms, const std::string* mode, const int* phase, Job_Info_Type* job_info,
                         Line_List_Type* file_list, const std::string* frame) {
  if (job_info) *job_info = Job_Info_Type{};
  at::Deallocate_Atom_List(atoms);
  cs::detail::clear_space_group(spg);
  Init_Err_XtalFile();
  try {
    // Three characters decide, in either case, so "CIF" and "cif" choose the same reader.
    const std::string kind = mode ? lower(head(*mode, 3)) : std::string("   ");
    const int p = phase ? *phase : 1;
    if (kind == "cif" && !file_list) {
      // nobody keeps the lines: the tokenizer reads the file's text at once
      CIF_File f;
      if (read_cif_file(filename, f)) read_cif_file_structure(f, cell, spg, atoms, p, frame);
      return;
    }
    Line_List_Type own;
    bool from_file = false;
    const Line_List_Type* text = reader_lines(filename, own, file_list, from_file);
    if (!text) return;
    // The smaller of the stated count and the real size, so that the view does not reach past the
    // stored lines.
    const int n = std::min<int>(text->nlines, static_cast<int>(text->line.size()));
    // A view into own or into the caller's list; both outlive the read below.
    Lines lines(text->line.data(), static_cast<std::size_t>(n));
    read_structure_kind(lines, n, kind, cell, spg, atoms, frame, p, job_info);
    // The name is added only when the lines were read from the file in this call; for lines the
    // caller supplied, the file name need not be their source.
    if (Err_XtalFile && from_file) name_file(filename);
  } catch (const std::exception& ex) {
    at::Deallocate_Atom_List(atoms);
    set_error("Error reading " + text::rtrim(filename, detail::blanks) + ": " + ex.what());
  }
}

}  // namespace TELK_Structure_Files
