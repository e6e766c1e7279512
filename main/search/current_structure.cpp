// The viewer scene of the current configuration of a phase described by
// symmetry modes: the atoms at their displaced positions, as the cost sees
// them, with their display texts.
#include <ostream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/kernels/modes_kernel.h"
#include "main/outputs/scene_file.h"
#include "main/search/configuration_search.h"

namespace Configuration_Search {

namespace {

namespace fio = fortran_io;
namespace ST = Final_Outputs::Scene_Text;

std::string coordinate(float v) {
  std::string t;
  TELK_String_Utilities::SetNum_Std(v, 0.0f, t, 12);
  return text::strip(t);
}

// The display part of an atom's text: after the "#", up to BOND, CONN or
// POLY (in that priority), with a colour name turned into its values.
std::string display_part(const std::string& rest) {
  const std::string t = text::fit(rest, 80), u = text::upper(t);
  const std::size_t h = ST::Position(u, "#");
  if (h == 0) return {};
  std::size_t e = 81;
  for (const char* key : {"BOND", "CONN", "POLY"})
    if (const std::size_t p = ST::Position(u, key)) {
      e = p;
      break;
    }
  std::string part = ST::Part(t, h + 1, e - 1);
  if (ST::Position(text::upper(part), "COLOR")) part = Final_Outputs::Replace_Colour_Name(part, true, false);
  return text::rtrim(part);
}

}  // namespace

void Write_Current_Structure(const Control_File_Model& m, int phase, std::ostream& o) {
  const auto& ph = m.Phase(phase);
  if (ph.Nat <= 0) return;
  const int offset = m.Atom_Offset(phase);
  const bool modes = Structure_Kernels::Mode_Phase(ph);
  const Run_Model::Mode_Build pos = modes ? Structure_Kernels::Build_Mode_Positions(m, phase) : Run_Model::Mode_Build{};
  o << "!Title: Current Structure output by Simulated Annealing\n";
  o << text::fit("SPACEG " + text::fit(ph.SpG_Symbol, 20), 80) << '\n';
  std::string cell = "CELL ";
  for (int i = 0; i < 3; ++i) cell += fio::write_F(ph.Cell_Rec.Cell_Len[static_cast<std::size_t>(i)], 12, 5);
  for (int i = 0; i < 3; ++i) cell += fio::write_F(ph.Cell_Rec.Cell_Ang[static_cast<std::size_t>(i)], 12, 3);
  o << text::fit(cell, 80) << '\n';
  o << "box -0.29 1.29  -0.31 1.31 -0.25 1.25\n";
  for (int i = 1; i <= ph.Nat; ++i) {
    const auto& a = m.Atom(offset + i);
    std::string l = "Atom " + text::fit(a.Atom_Lab, 6) + " " + text::fit(a.Atom_Typ, 4);
    for (int c = 0; c < 3; ++c) {
      const auto k = static_cast<std::size_t>(i - 1);
      const float v = modes && k < pos.Pos.size() ? pos.Pos[k][static_cast<std::size_t>(c)] : a.Slots.Par(c + 1);
      l += c < 2 ? text::fit(coordinate(v), 12) : coordinate(v);
    }
    l = text::rtrim(l);
    const std::string shown = display_part(a.Atom_Line_Rest);
    if (!shown.empty()) l += "  " + shown;
    o << l << '\n';
  }
  for (int i = 1; i <= ph.Nat; ++i) {
    const std::string t = text::fit(m.Atom(offset + i).Atom_Line_Rest, 80), u = text::upper(t);
    if (text::strip(t).empty()) continue;
    for (const char* key : {"BOND", "CONN", "POLY"})
      if (const std::size_t p = ST::Position(u, key)) o << ST::Part(t, p, 80) << '\n';
  }
}

}  // namespace Configuration_Search
