// Every reader on every prefix of the test files and on mangled lines: no
// crash, no read past the lines, and a failure is reported, never thrown.
#include <gtest/gtest.h>

#include <random>

#include "lib/io/structure_files/structure_files.h"

namespace sf = TELK_Structure_Files;

namespace {

std::vector<std::string> file_lines(const std::string& name, std::size_t max_lines) {
  sf::Line_List_Type F;
  sf::File_To_Line_List(std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/" + name, F);
  if (F.line.size() > max_lines) F.line.resize(max_lines);
  return F.line;
}

void read_all_kinds(const std::vector<std::string>& lines) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  const int n = static_cast<int>(lines.size());
  sf::Init_Err_XtalFile();
  sf::Read_CIF_Structure(lines, n, cell, spg, atoms);
  sf::Init_Err_XtalFile();
  sf::Read_SHX_Structure(lines, n, cell, spg, atoms);
  sf::Init_Err_XtalFile();
  sf::Read_PCR_Structure(lines, n, cell, spg, atoms);
  sf::Job_Info_Type job;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Structure(lines, n, cell, spg, atoms, "A", 1, &job);
  TELK_Molecules::Molecular_Crystal_Type mc;
  sf::Read_TKR_Molecules(lines, n, mc);
  // the callers' ranges may run past the lines
  int first = 1;
  std::string t;
  sf::Read_CIF_HM(lines, first, n + 10, t);
  first = n;
  sf::Read_CIF_Title(lines, first, n + 10, t);
  int nop = 0;
  std::vector<std::string> ops;
  first = 1;
  sf::Read_CIF_Symm(lines, first, n + 10, nop, ops);
}

}  // namespace

TEST(TruncatedFiles, EveryPrefixOfEveryFixture) {
  for (const char* name : {"thpp.cif", "thpp.ins", "riding.ins", "cu3182sup1.cif", "1517474.cif"}) {
    const auto lines = file_lines(name, 320);
    ASSERT_FALSE(lines.empty()) << name;
    for (std::size_t k = 0; k <= lines.size(); k += (lines.size() > 150 ? 7 : 1)) {
      const std::vector<std::string> prefix(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k));
      read_all_kinds(prefix);
    }
  }
}

TEST(TruncatedFiles, MangledLines) {
  auto lines = file_lines("thpp.cif", 200);
  auto ins = file_lines("thpp.ins", 200);
  lines.insert(lines.end(), ins.begin(), ins.end());
  std::mt19937 rng(11);
  const std::string junk = "'\"()#!?_=;: .-+0123456789eE";
  for (int round = 0; round < 60; ++round) {
    auto m = lines;
    for (auto& l : m) {
      if (l.empty() || rng() % 4 != 0) continue;
      switch (rng() % 3) {
        case 0:
          l.resize(rng() % (l.size() + 1));
          break;
        case 1:
          l[rng() % l.size()] = junk[rng() % junk.size()];
          break;
        default:
          l.insert(rng() % (l.size() + 1), 1, junk[rng() % junk.size()]);
      }
    }
    read_all_kinds(m);
  }
  SUCCEED();
}
