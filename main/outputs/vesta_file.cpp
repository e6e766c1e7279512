#include "main/outputs/vesta_file.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Final_Outputs {

namespace fio = fortran_io;

namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The piece of s after the first blank, left-justified ("" when none).
std::string after_word(const std::string& s, std::string& word) {
  const auto b = s.find(' ');
  word = s.substr(0, b);
  return b == std::string::npos ? std::string() : text::ltrim(s.substr(b + 1));
}

}  // namespace

std::string Vesta_File_Text(const Run_Model::Control_File_Model& m, const std::string& cif) {
  std::ostringstream o;
  const auto L = [&](const std::string& s) { o << s << '\n'; };
  L("#VESTA_FORMAT_VERSION 3.1.9");
  L(" "), L(" ");
  L("CRYSTAL");
  L("TITLE");
  std::string title = text::rtrim(m.Title);
  if (title.rfind("COMM", 0) == 0) title = title.substr(4);
  L("  " + text::rtrim(title));
  L(" ");
  L("IMPORT_STRUCTURE");
  L(cif);
  L(" ");
  // The program writes no density grid here: no IMPORT_DENSITY block.
  L("BOUND");
  const auto& phase = m.Phase(1);
  const std::string info = text::fit(phase.Cell_Info, 80);
  const auto box = upper(info).find("BOX");
  L(box == std::string::npos ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : info.substr(box + 3));
  L("  0   0   0   0  0");
  L("SBOND");
  std::vector<std::string> conn;
  std::vector<std::string> poly;
  int polys = 0;
  const int off = m.Atom_Offset(1);
  for (int i = 1; i <= phase.Nat; ++i) {
    const std::string t = text::fit(m.Atom(off + i).Atom_Line_Rest, 80);
    if (text::rtrim(t).empty()) continue;
    const std::string u = upper(t);
    if (const auto k = u.find("CONN"); k != std::string::npos) {
      std::string w, second;
      std::string rest = after_word(text::ltrim(t.substr(k + 4)), w);
      const std::string remainder = after_word(rest, second);
      const std::string line = text::fit(w, 2) + "  " + second + " " + "  " + remainder;
      conn.push_back(text::fit(line, 80));
    }
    if (const auto k = u.find("POLY"); k != std::string::npos) {
      polys = 1;
      poly.push_back(text::rtrim(text::fit(text::ltrim(t.substr(k + 4)), 2)));
    }
  }
  for (std::size_t j = 0; j < conn.size(); ++j) {
    const std::string w = conn[j].substr(0, conn[j].find(' '));
    const int p = std::find(poly.begin(), poly.end(), w) != poly.end() ? 1 : 0;
    L(fio::write_I(static_cast<long long>(j + 1), 3) + "  " + text::rtrim(conn[j]) + fio::write_I(0, 3) +
      fio::write_I(1, 3) + fio::write_I(p, 3) + fio::write_I(0, 3) + fio::write_I(1, 3));
  }
  L("  0 0 0 0");
  L(" ");
  L("STYLE");
  L("MODEL   2  1  0");
  L("SURFS   0  1  1");
  L("SECTS  96  0");
  L("POLYS  " + fio::write_I(polys, 1));
  return o.str();
}

bool Write_Vesta_File(const Run_Model::Control_File_Model& m, const std::string& cif, std::string& why) {
  const std::string body = Vesta_File_Text(m, cif);
  const std::string name = text::rtrim(m.Job_Code) + ".vesta";
  const int unit = 62;
  if (!fio::open_unit(unit, name, fio::UnitMode::Replace, &why)) return false;
  *fio::unit_stream(unit) << body;
  return fio::close_unit(unit, &why);
}

}  // namespace Final_Outputs
