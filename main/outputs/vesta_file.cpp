/*
 * Builds the drawing file of a structure by filling the library's record from the job title, the
 * CIF name and the free texts of phase 1 and its atoms, then letting the library format it. The
 * texts are searched for the keywords BOX, CONN and POLY in any letter case. Bonds and polyhedra
 * are collected in one pass over the atoms and joined afterwards. The writer builds the whole text
 * before it opens the output unit.
 */
#include "main/outputs/vesta_file.h"

#include <algorithm>
#include <vector>

#include "lib/io/structure_writers/vesta_file.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

// The piece of s after the first blank, left-justified ("" when none).
std::string after_word(const std::string& s, std::string& word) {
  // Without a blank the whole of s becomes the word. A leading blank would give an empty word, so
  // callers trim s on the left first.
  const auto b = s.find(' ');
  word = s.substr(0, b);
  return b == std::string::npos ? std::string() : text::ltrim(s.substr(b + 1));
}

}  // namespace

std::string Vesta_File_Text(const Run_Model::Control_File_Model& m, const std::string& cif) {
  TELK_Structure_Files::Vesta_File_Type v;
  std::string title = text::rtrim(m.Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  v.Title = title;
  v.Structure_File = cif;
  // The spin-density map of phase 1 refined on flipping ratios (Fou 4).
  if (m.Pattern_Count() >= 1 && m.In_Pattern(1, 1).itypd == 2 && m.Pattern(1).Fou == 4)
    v.Density_File = platform::file_name_part(text::rtrim(m.Job_Code)) + "_dens.pgrid";
  // Range, bonds and polyhedra come from the texts of phase 1 and its atoms,
  // in the file of a magnetic-group phase too.
  const auto& phase = m.Phase(1);
  const std::string info = text::fit(phase.Cell_Info, 80);
  // The upper-case copy serves only to find the keyword; the position is then used in the text as
  // typed.
  if (const auto box = text::upper(info).find("BOX"); box != std::string::npos) v.Bound = info.substr(box + 3);
  std::vector<std::string> poly;
  const int off = m.Atom_Offset(1);
  for (int i = 1; i <= phase.Nat; ++i) {
    const std::string t = text::fit(m.Atom(off + i).Atom_Line_Rest, 80);
    if (text::rtrim(t).empty()) continue;
    const std::string u = text::upper(t);
    // "CONN Ni O 0.0 2.3" gives the words Ni and O and the remainder "0.0 2.3", joined to the rule
    // "Ni  O   0.0 2.3" and padded to 80.
    if (const auto k = u.find("CONN"); k != std::string::npos) {
      std::string w, second;
      std::string rest = after_word(text::ltrim(t.substr(k + 4)), w);
      const std::string remainder = after_word(rest, second);
      v.Bonds.push_back({text::fit(text::fit(w, 2) + "  " + second + " " + "  " + remainder, 80), false});
    }
    // This is tested apart from CONN, so one atom text may ask for both; two characters after the
    // keyword are taken as the symbol.
    if (const auto k = u.find("POLY"); k != std::string::npos) {
      v.Polyhedra = true;
      poly.push_back(text::rtrim(text::fit(text::ltrim(t.substr(k + 4)), 2)));
    }
  }
  // The marking waits until all atoms are seen, since a POLY may stand on a later atom than the
  // bond it concerns.
  for (auto& b : v.Bonds) {
    const std::string w = b.Rule.substr(0, b.Rule.find(' '));
    b.Polyhedra = std::find(poly.begin(), poly.end(), w) != poly.end();
  }
  return TELK_Structure_Files::Vesta_File_Text(v);
}

bool Write_Vesta_File(const Run_Model::Control_File_Model& m, const std::string& cif, std::string& why, int ph) {
  const std::string body = Vesta_File_Text(m, cif);
  const std::string name = text::rtrim(m.Job_Code) + (ph == 0 ? std::string() : std::to_string(ph)) + ".vesta";
  const int unit = 62;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  // The result of closing counts too, so a failure met there reaches the caller with its reason.
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs
