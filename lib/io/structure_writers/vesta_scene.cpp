// VESTA scene files importing a CIF file.
#include "lib/io/structure_writers/vesta_scene.h"

#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Structure_Files {
namespace {

// The command after its keyword at pos (4 characters), within 80 characters.
std::string after(const std::string& cmd, std::size_t pos, std::size_t len) {
  const std::string c = cmd.substr(0, 80);
  return pos + len < c.size() ? c.substr(pos + len) : std::string();
}

// A CONN entry: first species in two characters, two blanks, the second
// species and its blank, two blanks, the rest (distance limits), 80 at most.
std::string bond_entry(const std::string& rest) {
  const std::string t = text::ltrim(rest);
  const auto b = t.find(' ');
  const std::string w1 = text::fit(t.substr(0, b), 2);
  const std::string t2 = b == std::string::npos ? std::string() : text::ltrim(t.substr(b));
  const auto s = t2.find(' ');
  const std::string e = s == std::string::npos ? w1 + "    " + t2 : w1 + "  " + t2.substr(0, s + 1) + "  " + t2.substr(s + 1);
  return e.substr(0, 80);
}

}  // namespace

std::string Vesta_Scene_Text(const std::string& title, const std::string& cif_file,
                             const std::vector<std::string>& commands) {
  std::string bound;
  for (const auto& c : commands) {
    const auto p = text::upper(c.substr(0, 80)).find("BOX");
    if (p != std::string::npos) {
      bound = after(c, p, 3);
      break;
    }
  }
  std::vector<std::string> bonds, polys;
  for (const auto& c : commands) {
    const std::string u = text::upper(c.substr(0, 80));
    if (const auto p = u.find("CONN"); p != std::string::npos) bonds.push_back(bond_entry(after(c, p, 4)));
    else if (const auto q = u.find("POLY"); q != std::string::npos) polys.push_back(text::fit(text::ltrim(after(c, q, 4)), 2));
  }
  std::ostringstream o;
  o << "#VESTA_FORMAT_VERSION 3.1.9\n \n \nCRYSTAL\nTITLE\n  " << text::rtrim(title) << "\n \nIMPORT_STRUCTURE\n"
    << text::rtrim(cif_file) << "\n \n \nBOUND\n"
    << (text::rtrim(bound).empty() ? std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ") : text::rtrim(bound))
    << "\n  0   0   0   0  0\nSBOND\n";
  for (std::size_t b = 0; b < bonds.size(); ++b) {
    const std::string first = text::fit(bonds[b].substr(0, bonds[b].find(' ')), 2);
    bool poly = false;
    for (const auto& p : polys) poly = poly || p == first;
    o << fortran_io::write_I(static_cast<long long>(b + 1), 3) << "  " << text::rtrim(bonds[b])
      << fortran_io::write_I(0, 3) << fortran_io::write_I(1, 3) << fortran_io::write_I(poly ? 1 : 0, 3)
      << fortran_io::write_I(0, 3) << fortran_io::write_I(1, 3) << '\n';
  }
  o << "  0 0 0 0\n \nSTYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\nPOLYS  " << (polys.empty() ? 0 : 1) << '\n';
  return o.str();
}

bool Write_Vesta_Scene(const std::string& path, const std::string& title, const std::string& cif_file,
                       const std::vector<std::string>& commands, std::string* error) {
  return platform::replace_file(path, Vesta_Scene_Text(title, cif_file, commands), error);
}

}  // namespace TELK_Structure_Files
