#include "main/outputs/ins_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/outputs/final_outputs.h"

namespace Final_Outputs {

namespace fio = fortran_io;
namespace cm = TELK_Crystal_Metrics;

namespace {

// The chemical symbol at the head of a scattering type ("ZN", "Mg+2", "O-2").
std::string element_of(const std::string& type) {
  std::string e;
  for (char c : text::strip(type)) {
    if (!std::isalpha(static_cast<unsigned char>(c)) || e.size() == 2) break;
    e += c;
  }
  return e.empty() ? text::strip(type) : e;
}

// Z: the formula units of the cell contents, the largest number that divides
// every count of the UNIT line (1 when there is none).
int formula_units(const std::vector<double>& count) {
  long long z = 0;
  for (double c : count) z = std::gcd(z, std::llabs(std::lround(c)));
  return z > 0 ? static_cast<int>(z) : 1;
}

}  // namespace

bool Ins_File_Lines(const Run_Model::Control_File_Model& m, int p, std::string& text_out, std::string& why) {
  const auto& phase = m.Phase(1);
  const auto& pp = m.In_Pattern(1, p);
  const auto& sg = phase.SpG;
  why.clear();
  const bool origin_centre = sg.Centred == 2;
  // Operators without the centring translations (a centring SHELX has no
  // number for keeps them); without the inversion only when the centre is at
  // the origin (a positive LATT adds it there).
  std::vector<int> cards;
  const int latt = TELK_Structure_Files::Shx_Symmetry_Cards(sg, origin_centre, cards);
  std::ostringstream o;
  std::string title = text::rtrim(m.Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  o << "TITL " << title << '\n';
  const float lambda = std::abs(pp.Irf) == 4 || m.Cry == 4 ? pp.SX_Lambda : m.Pattern(p).Lambda[0];
  o << "CELL " << fio::write_F(lambda, 8, 4);
  for (float c : pp.Phase_Cell) o << fio::write_F(c, 10, 4);
  // Scattering types in order of first appearance, with the cell contents.
  const int off = m.Atom_Offset(1);
  std::vector<std::string> types;
  std::vector<double> count;
  std::vector<int> number(static_cast<std::size_t>(std::max(phase.Nat, 0)));
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const std::string e = element_of(a.Atom_Typ);
    std::size_t t = 0;
    while (t < types.size() && types[t] != e) ++t;
    if (t == types.size()) types.push_back(e), count.push_back(0.0);
    count[t] += static_cast<double>(sg.General_Multip) * a.Slots.Par(5);
    number[static_cast<std::size_t>(j - 1)] = static_cast<int>(t) + 1;
  }
  o << "\nZERR " << fio::write_I(formula_units(count), 4);
  // The cell's s.u.s as the summary gives them.
  for (const auto* e : {&phase.Cell_Rec.Len_Sigma, &phase.Cell_Rec.Ang_Sigma})
    for (float v : *e) o << fio::write_F(v, 10, 4);
  o << "\nLATT " << fio::write_I(origin_centre ? latt : -latt, 3) << '\n';
  for (int i : cards) o << "SYMM " << text::fit(sg.SymopSymb[static_cast<std::size_t>(i)], 50) << '\n';
  o << "SFAC";
  for (const auto& t : types) o << "  " << t;
  o << "\nUNIT ";
  for (double c : count) o << fio::write_I(std::lround(c), 4);
  o << '\n';
  // HKLF ends the instructions a SHELX reader takes: it goes after the atoms.
  for (const char* l : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ", "FMAP  2  -3  28  60  0 ",
                        "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
    o << l << '\n';
  // Site occupation factors on the scale of the first atom; a first atom of
  // zero occupancy leaves them as given.
  float s = 1.0f;
  if (phase.Nat >= 1) {
    const auto& a1 = m.Atom(off + 1);
    const float q = static_cast<float>(sg.General_Multip) * a1.Slots.Par(5) / static_cast<float>(std::max(1, a1.Mult));
    if (q != 0.0f) s = 1.0f / q;
  }
  cm::Cell_Type cell;
  cm::Set_Crystal_Cell({pp.Phase_Cell[0], pp.Phase_Cell[1], pp.Phase_Cell[2]},
                       {pp.Phase_Cell[3], pp.Phase_Cell[4], pp.Phase_Cell[5]}, cell);
  const bool iso_only = std::abs(phase.Jbt) == 4;
  for (int j = 1; j <= phase.Nat; ++j) {
    const auto& a = m.Atom(off + j);
    const auto& sl = a.Slots;
    o << text::fit(a.Atom_Lab, 6) << ' ' << fio::write_I(number[static_cast<std::size_t>(j - 1)], 2) << ' ';
    for (int k = 1; k <= 3; ++k) o << fio::write_F(sl.Par(k), 12, 5);
    o << fio::write_F(sl.Par(5) * s + 10.0f, 12, 5);
    if (a.N_type != 2 || iso_only) {
      o << fio::write_F(sl.Par(4) / 78.95683f, 12, 5) << '\n';
    } else {
      const cm::Tensor6 u = cm::Convert_Betas_U({sl.Par(13), sl.Par(14), sl.Par(15), sl.Par(16), sl.Par(17), sl.Par(18)}, cell);
      o << fio::write_F(u[0], 12, 5) << fio::write_F(u[1], 12, 5) << " = \n"
        << std::string(10, ' ') << fio::write_F(u[2], 12, 5) << fio::write_F(u[5], 12, 5) << fio::write_F(u[4], 12, 5)
        << fio::write_F(u[3], 12, 5) << '\n';
    }
  }
  o << "HKLF 3\nEND  \n";
  text_out = o.str();
  return true;
}

void Write_Ins_File(Run_Model::Control_File_Model& m, int p) {
  if (m.Phase_Count() < 1) return;
  const std::string name = text::rtrim(m.Job_Code) + ".ins";
  std::string body, why;
  if (!Ins_File_Lines(m, p, body, why)) {
    Report_Line(m, "The SHELX file " + name + " is not written: " + why);
    return;
  }
  const int unit = 19;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) {
    Report_Line(m, "The SHELX file " + name + " is not written: " + why);
    return;
  }
  *fio::unit_stream(unit) << body;
  if (!fio::close_unit(unit, &why)) Report_Line(m, "The SHELX file " + name + " is not written: " + why + " (the old file is kept)");
}

}  // namespace Final_Outputs
