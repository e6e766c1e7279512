// Result files of a run: the profile table (.prf), the VESTA file that
// imports the CIF and the viewer's scene file (.ykvx).
#include <cmath>
#include <ostream>

#include "lib/io/structure_writers/vesta_file.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/refinement_codes/refinement_codes.h"
#include "platform/os.h"
#include "tools/quistrel/quistrel.h"

namespace TELK_Quistrel {

using fortran_io::write_F;
using fortran_io::write_I;

// Cuts the text at each semicolon and keeps at most max_pieces pieces of up to 30 characters,
// blanks included. Empty text still gives one empty piece, and so does a closing semicolon, so
// callers must accept empty pieces.
std::vector<std::string> Split_Commands(const std::string& text, std::size_t max_pieces) {
  std::vector<std::string> pieces;
  std::string t = text;
  for (;;) {
    const auto p = t.find(';');
    if (pieces.size() == max_pieces) break;  // further commands are not held
    if (p == std::string::npos) {
      pieces.push_back(t.substr(0, 30));
      break;
    }
    pieces.push_back(t.substr(0, std::min<std::size_t>(p, 30)));
    t = t.substr(p + 1);
  }
  return pieces;
}

void Write_Profile_Prf(const Quistrel_Run& r) {
  const auto& P = r.Obs.Profile.Points;
  // The maximum covers observed and calculated values, the minimum only observed ones. With no
  // points the start values remain, but then no point row uses them.
  float ymax = -3.4028235e38f, ymin = 3.4028235e38f;
  for (const auto& p : P) {
    ymax = std::max({ymax, p.yobs, p.ycalc});
    ymin = std::min(ymin, p.yobs);
  }
  // Scales the largest value below 1.0e6 for the 8-character columns: 2500000 gives f = 0.1 and ym
  // = 250000. ym is recomputed from ymax on each pass, so it always equals ymax * f.
  double f = 1.0, ym = ymax;
  while (ym >= 1.0e6) {
    f *= 0.1;
    ym = ymax * f;
  }
  // The larger the maximum, the fewer the decimals, so that values fit their field: a maximum of
  // 150 gets three decimals and prints as 150.000.
  const int d = ym < 100 ? 4 : ym < 1000 ? 3 : ym < 10000 ? 2 : ym < 100000 ? 1 : 0;
  const float lambda = r.Obs.Lambda_Obs;
  const int nref = r.Obs.Reflex.NRef;
  const auto writer = [&](std::ostream& o) {
    o << " Observed and calculated profiles at the end of Quistrel\n";
    o << write_I(1, 3) << write_I(static_cast<long long>(P.size()), 7) << write_F(lambda, 12, 5)
      << write_F(lambda, 12, 5) << write_F(0.0, 12, 5) << write_F(0.0, 12, 5) << write_F(0.0, 12, 5) << write_I(0, 5)
      << "\n";
    o << write_I(nref, 6) << write_I(0, 6) << write_I(0, 6) << "\n";
    o << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    // The difference is lowered by a quarter of the scaled maximum to separate it from the
    // profile: 120 - 100 with a maximum of 150 gives -17.5.
    for (const auto& p : P)
      o << write_F(p.x, 12, 4) << '\t' << write_F(f * p.yobs, 8, d) << '\t' << write_F(f * p.ycalc, 8, d) << '\t'
        << write_F(f * (p.yobs - p.ycalc) - 0.25 * ym, 8, d) << '\t' << write_F(-0.25 * f * ymin, 8, d) << "\n";
    const std::string b8(8, ' ');
    for (int k = 0; k < nref; ++k) {
      const auto& h = r.Obs.Reflex.Ref[static_cast<std::size_t>(k)];
      float pos = k < static_cast<int>(r.Obs.Positions.size()) ? r.Obs.Positions[static_cast<std::size_t>(k)] : 0.0f;
      // Without a position in the file it follows from sin(theta)/lambda.
      if (pos == 0.0f && lambda > 0.0f && h.S * lambda <= 1.0f)
        pos = 2.0f * static_cast<float>(TELK_Math_General::Asind_dp(static_cast<double>(h.S) * lambda));
      o << write_F(pos, 12, 4) << '\t' << b8 << '\t' << b8 << '\t' << b8 << '\t' << b8 << '\t' << write_I(0, 8)
        << '\t' << "(" << write_I(h.H[0], 3) << write_I(h.H[1], 3) << write_I(h.H[2], 3) << ")" << '\t'
        << write_I(0, 3) << write_I(1, 3) << "\n";
    }
    return true;
  };
  platform::replace_file(text::rtrim(r.Code) + ".prf", writer);
}

bool Write_Vesta_Import_File(const Quistrel_Run& r) {
  namespace SF = TELK_Structure_Files;
  const std::vector<std::string> pieces = Split_Commands(r.Scene_Commands, 30);
  SF::Vesta_File_Type v;
  const std::string tb = text::fit(r.Title_Buffer, 80);
  // The buffer is brought to a fixed width first because substr throws when its start lies past
  // the end of the string.
  v.Title = text::rtrim(tb.substr(4));
  v.Structure_File = text::rtrim(r.Code) + "_gen.cif";
  // The first BOX wins. The upper-case copy serves the search only; the bounds are taken from the
  // piece as typed.
  for (const auto& p : pieces) {
    const auto b = text::upper(p).find("BOX");
    if (b != std::string::npos) {
      v.Bound = p.substr(b + 3);
      break;
    }
  }
  std::vector<std::string> poly;
  const auto atoms = static_cast<std::size_t>(std::max(r.Atoms.Natoms, 0));
  for (const auto& p : pieces) {
    const std::string u = text::upper(p);
    // CONN is tested before POLY, so a piece holding both words is read as a bond. Each list stops
    // growing at the number of atoms.
    if (const auto c = u.find("CONN"); c != std::string::npos) {
      if (v.Bonds.size() < atoms) v.Bonds.push_back({text::strip(p.substr(c + 4)), false});
    } else if (const auto q = u.find("POLY"); q != std::string::npos) {
      v.Polyhedra = true;
      if (poly.size() < atoms) poly.push_back(text::fit(text::ltrim(p.substr(q + 4)), 2));
    }
  }
  // Runs after all pieces are read, so POLY may come before or after its CONN. The rule "Fe O 0.0
  // 2.2" is matched by its first word, Fe, at the same two-character width as the poly entries.
  for (auto& b : v.Bonds) {
    const std::string sp = text::fit(b.Rule.substr(0, b.Rule.find(' ')), 2);
    for (const auto& q : poly)
      if (q == sp) b.Polyhedra = true;
  }
  return SF::Write_Vesta_File(text::rtrim(r.Code) + ".vesta", v);
}

void Write_YKVX(Quistrel_Run& r, const std::string& name, const TELK_Simulated_Annealing::Vec80& conf) {
  // The name may carry commands after its extension: "a.ykvx cell on;axes" gives the file a.ykvx
  // and two commands.
  const auto e = name.find(".ykvx");
  const std::string file = e == std::string::npos ? text::rtrim(name) + ".ykvx" : name.substr(0, std::min<std::size_t>(e + 5, 132));
  const std::string cmds = e == std::string::npos ? "" : text::fit(text::ltrim(name.substr(e + 5)), 132);
  const std::vector<std::string> pieces = Split_Commands(cmds, 10);
  // The atoms of the configuration passed, on a copy: the run's atoms stay
  // as last evaluated.
  namespace RC = TELK_Refinement_Codes;
  TELK_Atoms::Atom_List_Type atoms;
  TELK_Atoms::Copy_Atom_List(r.Atoms, atoms);
  // The atom update works from the global refinable values, so they are saved, overwritten with
  // conf and put back afterwards. Without the restore the run would continue from the drawn
  // configuration.
  std::vector<float> keep = RC::Refinable_Values;
  for (int i = 0; i < std::min<int>(RC::Refinable_Count, TELK_Simulated_Annealing::Max_Par); ++i)
    RC::Refinable_Values[static_cast<std::size_t>(i)] = conf[static_cast<std::size_t>(i)];
  RC::Set_Atoms_From_Refinable_Vector(atoms, "V");
  RC::Refinable_Values = keep;
  const auto writer = [&](std::ostream& o) {
    o << "TITLE  YKVX-file generated with Write_YKVX\n";
    o << "SPACEG " << text::rtrim(text::fit(text::strip(r.SpG.HM_Symbol), 20)) << "\n";
    o << "CELL ";
    for (int i = 0; i < 3; ++i) o << write_F(r.Cell.Cell_Len[i], 12, 5);
    for (int i = 0; i < 3; ++i) o << write_F(r.Cell.Cell_Ang[i], 8, 3);
    o << "\nBOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 \n";
    for (int i = 0; i < atoms.Natoms; ++i) {
      const auto& a = atoms.Atoms[static_cast<std::size_t>(i)];
      o << "Atom " << text::fit(a.Label, 20) << text::fit(a.Sfac_Symbol, 4);
      for (int k = 0; k < 3; ++k) o << write_F(a.Coord[k], 12, 5);
      o << "    " << text::fit(a.Info, 40) << "\n";
    }
    // Without commands there is still one empty piece, which leaves a blank line before the
    // closing mark.
    for (const auto& p : pieces) o << text::strip(p) << "\n";
    o << "!\n";
    return true;
  };
  platform::replace_file(file, writer);
}

}  // namespace TELK_Quistrel
