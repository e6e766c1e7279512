/*
 * Folds display commands into a Vesta_File_Type, lays the record out as VESTA scene text and
 * writes that text to disk. The commands only add to the record, so fields set beforehand survive
 * unless a command replaces them. The text is built completely in memory before the file is
 * replaced.
 */
#include "lib/io/structure_writers/vesta_file.h"

#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Structure_Files {
namespace {

// "Fe O 0.0 2.5" -> "Fe  O   0.0 2.5": the central species in two
// characters, two blanks, the ligand and a blank, two blanks, the limits.
std::string bond_rule(const std::string& after_conn) {
  const std::string t = text::ltrim(after_conn);
  const auto b = t.find(' ');
  const std::string s = text::fit(t.substr(0, b), 2);
  // A species with nothing after it leaves r empty, so "Fe" alone gives the rule "Fe" once the
  // blanks are trimmed.
  const std::string r = b == std::string::npos ? "" : text::ltrim(t.substr(b));
  const auto m = r.find(' ');
  const std::string head = m == std::string::npos ? r + " " : r.substr(0, m + 1);
  const std::string tail = m == std::string::npos ? "" : r.substr(m + 1);
  return text::rtrim(text::fit(s + "  " + head + "  " + tail, 80));
}

}  // namespace

std::string Vesta_File_Text(const Vesta_File_Type& V) {
  using fortran_io::write_I;
  std::ostringstream o;
  o << "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n";
  o << "  " << text::rtrim(V.Title) << "\n \n";
  o << "IMPORT_STRUCTURE\n" << V.Structure_File << "\n \n";
  // Without a grid the density block's place is one more blank line.
  if (!V.Density_File.empty())
    o << "IMPORT_DENSITY 1\n+1.000000E+000 " << V.Density_File << "\n \n";
  else if (V.Density_Place)
    o << " \n";
  o << "BOUND\n";
  const std::string bound = text::rtrim(V.Bound);
  // A BOX command with nothing but blanks after it also ends up here and gets the default range.
  if (bound.empty())
    o << "    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n";
  else
    o << bound << "\n";
  o << "  0   0   0   0  0\nSBOND\n";
  for (std::size_t l = 0; l < V.Bonds.size(); ++l) {
    o << write_I(static_cast<long long>(l + 1), 3) << "  " << text::rtrim(V.Bonds[l].Rule);
    // Rule 1 with polyhedra reads "  1  Fe  O   0.0 2.5  0  1  1  0  1"; only the third flag
    // varies.
    for (int v : {0, 1, V.Bonds[l].Polyhedra ? 1 : 0, 0, 1}) o << write_I(v, 3);
    o << "\n";
  }
  o << "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\n";
  o << "POLYS  " << (V.Polyhedra ? 1 : 0) << "\n";
  return o.str();
}

void Vesta_Display_Commands(const std::vector<std::string>& commands, Vesta_File_Type& V) {
  bool have_box = false;
  std::vector<std::string> poly;
  for (const std::string& full : commands) {
    const std::string cmd = full.substr(0, 80);
    const std::string u = text::upper(cmd);
    const auto box = u.find("BOX");
    if (!have_box && box != std::string::npos) {
      V.Bound = cmd.substr(box + 3);
      have_box = true;
    }
    // Keywords are found anywhere in the command and in either case. CONN takes precedence, so a
    // command holding both words adds no POLY species.
    if (const auto c = u.find("CONN"); c != std::string::npos) {
      V.Bonds.push_back(Vesta_Bond_Rule{bond_rule(cmd.substr(c + 4)), false});
    } else if (const auto p = u.find("POLY"); p != std::string::npos) {
      V.Polyhedra = true;
      poly.push_back(text::strip(text::ltrim(cmd.substr(p + 4)).substr(0, 2)));
    }
  }
  // Matching waits until all commands are read, so a POLY may come before its CONN. Species
  // compare as typed: "FE" does not match "Fe".
  for (auto& b : V.Bonds) {
    // For "O   H" the blank at index 1 ends the species; for "Fe  O" both limits are 2.
    const std::string sp = text::strip(b.Rule.substr(0, std::min<std::size_t>(2, b.Rule.find(' '))));
    for (const auto& p : poly)
      if (p == sp) b.Polyhedra = true;
  }
}

bool Write_Vesta_File(const std::string& Filename, const Vesta_File_Type& V, std::string* error) {
  return platform::replace_file(Filename, Vesta_File_Text(V), error);
}

}  // namespace TELK_Structure_Files
