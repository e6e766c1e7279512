// The VESTA file of a map run: the generated CIF, the grid of the map and
// the BOX, CONN and POLY commands of the YKVX_CMD lines.
#include <string>

#include "lib/io/structure_writers/vesta_file.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/bond-valence/tesvalor.h"

namespace Tesvalor {
namespace {

// "CONN Fe O 0.0 2.5" -> "Fe  O   0.0 2.5" (after the CONN).
std::string bond_rule(const std::string& after_conn) {
  const std::string t = text::ltrim(after_conn);
  const auto b = t.find(' ');
  const std::string s = text::fit(t.substr(0, b), 2);
  const std::string r = b == std::string::npos ? "" : text::ltrim(t.substr(b));
  const auto m = r.find(' ');
  const std::string head = m == std::string::npos ? r + " " : r.substr(0, m + 1);
  const std::string tail = m == std::string::npos ? "" : r.substr(m + 1);
  return text::rtrim(text::fit(s + "  " + head + "  " + tail, 80));
}

}  // namespace

bool Write_Map_Vesta_File(const Run& r, std::string* error) {
  using TELK_Structure_Files::Vesta_Bond_Rule;
  TELK_Structure_Files::Vesta_File_Type v;
  const std::string code = text::strip(r.code);
  v.Title = r.set.title;
  v.Structure_File = code + "_gen.cif";
  v.Density_File = code + (r.set.bvs_map ? "_bvs.pgrid" : "_bvel.pgrid");
  bool have_box = false;
  std::vector<std::string> poly;
  for (const std::string& cmd : r.set.vesta_lines) {
    const std::string u = text::upper(cmd);
    const auto box = u.find("BOX");
    if (!have_box && box != std::string::npos) {
      v.Bound = text::fit(cmd, 80).substr(box + 3);
      have_box = true;
    }
    if (const auto c = u.find("CONN"); c != std::string::npos) {
      v.Bonds.push_back(Vesta_Bond_Rule{bond_rule(cmd.substr(c + 4)), false});
    } else if (const auto p = u.find("POLY"); p != std::string::npos) {
      v.Polyhedra = true;
      poly.push_back(text::strip(text::ltrim(cmd.substr(p + 4)).substr(0, 2)));
    }
  }
  for (auto& b : v.Bonds) {
    const std::string sp = text::strip(b.Rule.substr(0, std::min<std::size_t>(2, b.Rule.find(' '))));
    for (const auto& p : poly)
      if (p == sp) b.Polyhedra = true;
  }
  return TELK_Structure_Files::Write_Vesta_File(code + "_str.vesta", v, error);
}

}  // namespace Tesvalor
