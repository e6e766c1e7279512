// Every reader on every prefix of the test files and on mangled lines: no
// crash, no read past the lines, and a failure is reported, never thrown.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "lib/io/structure_files/structure_files.h"

namespace sf = TELK_Structure_Files;

namespace {

// Lines of a fixture, cut to at most max_lines. The cap bounds the cost of tests that read the
// list many times.
std::vector<std::string> file_lines(const std::string& name, std::size_t max_lines) {
  sf::Line_List_Type F;
  sf::File_To_Line_List(std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/" + name, F);
  if (F.line.size() > max_lines) F.line.resize(max_lines);
  return F.line;
}

// Runs each reader and looks at no result: returning at all is what is tested. Error states are
// therefore cleared between structure readers but never inspected here.
void read_all_kinds(const std::vector<std::string>& lines) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
  const int n = static_cast<int>(lines.size());
  sf::Init_Err_XtalFile();
  // n is 0 for the empty prefix, so every reader also meets a list without lines.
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
  // The end n + 10 lies beyond the list, so the reader has to clamp it to the lines present.
  sf::Read_CIF_HM(lines, first, n + 10, t);
  // Starting on the last line leaves almost nothing to search. For an empty list this start is 0,
  // below the 1-based range.
  first = n;
  sf::Read_CIF_Title(lines, first, n + 10, t);
  int nop = 0;
  std::vector<std::string> ops;
  first = 1;
  sf::Read_CIF_Symm(lines, first, n + 10, nop, ops);
}

// Outcome of one reader: its error state as it stood on return, and the cell as three lengths
// followed by three angles.
struct Read {
  std::string kind;
  bool failed = false;
  std::string message;
  std::array<float, 6> cell{};
};

// The CIF, SHELX and control-file readers, each from a cleared error state.
std::vector<Read> read_each_kind(const std::vector<std::string>& lines) {
  std::vector<Read> out;
  const int n = static_cast<int>(lines.size());
  // Each reader gets a new cell, group and atom list, so nothing read by one kind can hide a
  // failure of the next.
  auto take = [&](const char* kind, auto&& read) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    sf::Init_Err_XtalFile();
    read(cell, spg, atoms);
    // The error state is global and is cleared for the next kind, so it is copied out at once. The
    // cell is copied after a failure too; callers check failed before they use it.
    Read r{kind, sf::Err_XtalFile, sf::Err_XtalFile_Mess, {}};
    for (int i = 0; i < 3; ++i) r.cell[static_cast<std::size_t>(i)] = cell.Cell_Len[static_cast<std::size_t>(i)];
    for (int i = 0; i < 3; ++i) r.cell[static_cast<std::size_t>(i + 3)] = cell.Cell_Ang[static_cast<std::size_t>(i)];
    out.push_back(r);
  };
  take("CIF", [&](auto& c, auto& g, auto& a) { sf::Read_CIF_Structure(lines, n, c, g, a); });
  take("SHX", [&](auto& c, auto& g, auto& a) { sf::Read_SHX_Structure(lines, n, c, g, a); });
  take("PCR", [&](auto& c, auto& g, auto& a) { sf::Read_PCR_Structure(lines, n, c, g, a); });
  return out;
}

}  // namespace

TEST(TruncatedFiles, EveryPrefixOfEveryFixture) {
  for (const char* name : {"thpp.cif", "thpp.ins", "riding.ins", "cu3182sup1.cif", "1517474.cif"}) {
    const auto lines = file_lines(name, 320);
    ASSERT_FALSE(lines.empty()) << name;
    // k = 0 is the empty file. Lists of more than 150 lines go in steps of 7 to keep the run
    // short: 320 lines give 46 prefixes, of 0 to 315 lines.
    for (std::size_t k = 0; k <= lines.size(); k += (lines.size() > 150 ? 7 : 1)) {
      const std::vector<std::string> prefix(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k));
      read_all_kinds(prefix);
    }
  }
}

// Random damage: whatever a reader makes of it, its error state is whole (a
// raised flag carries a message, a cleared one none) and a read cell stays finite.
TEST(TruncatedFiles, MangledLines) {
  auto lines = file_lines("thpp.cif", 200);
  auto ins = file_lines("thpp.ins", 200);
  // CIF and SHELX lines stand in one list, so each reader also meets the keywords of the other
  // format.
  lines.insert(lines.end(), ins.begin(), ins.end());
  // A fixed seed gives the same damage on every run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 rng(11);
  const std::string junk = "'\"()#!?_=;: .-+0123456789eE";
  for (int round = 0; round < 60; ++round) {
    // Each round starts from the intact lines; damage does not pile up.
    auto m = lines;
    for (auto& l : m) {
      // About one line in four is damaged. The empty test comes first: the character replacement
      // below takes a remainder by l.size(), which must not be 0.
      if (l.empty() || rng() % 4 != 0) continue;
      switch (rng() % 3) {
        case 0:
          // The new length runs from 0 to the full size, so a line may vanish or stay whole. The +
          // 1 also allows insertion at the very end in the last case.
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
    for (const Read& r : read_each_kind(m)) {
      // The flag and the message must agree in both directions: no silent failure, and no message
      // left behind by a read that passed.
      EXPECT_EQ(r.failed, !r.message.empty()) << "round " << round << ", " << r.kind << ": " << r.message;
      if (!r.failed) {
        for (float v : r.cell) EXPECT_TRUE(std::isfinite(v)) << "round " << round << ", " << r.kind;
      }
    }
  }
}

// One damaged line in an otherwise sound file: the reader of that kind says so.
TEST(TruncatedFiles, DamagedLineIsReported) {
  struct Case {
    const char* file;
    const char* kind;
    const char* line;   // the start of the line replaced
    const char* with;   // what replaces it
  };
  // The damage covers a missing value, a number with a letter in it, a line cut short and too few
  // operator parts. Each leaves the keyword or label intact, so the reader still recognises the
  // line and has to reject its content.
  const Case cases[] = {
      {"thpp.cif", "CIF", "_cell_length_a", "_cell_length_a                    abc"},
      {"thpp.cif", "CIF", "_cell_length_b", "_cell_length_b"},
      {"thpp.cif", "CIF", "  F1   F  0.167193", "  F1   F  0.167193"},
      {"thpp.cif", "CIF", "  F2   F  0.131029", "  F2   F  0.13x029  0.314999  -0.012822  0.031125  Uani  1.000000"},
      {"thpp.ins", "SHX", "CELL", "CELL 0.71073 6.9196 14.5749"},
      {"thpp.ins", "SHX", "CELL", "CELL 0.71073 6.9196 x 9.7248 90 90.637 90"},
      {"thpp.ins", "SHX", "SYMM", "SYMM 0.5-X,0.5+Y"},
      {"thpp.ins", "SHX", "F1 ", "F1    3     0.16726  0.4x638 -0.23772  11.00000  0.03596"},
  };
  for (const Case& c : cases) {
    auto lines = file_lines(c.file, 400);
    bool replaced = false;
    // Only the first match is replaced, and it must match from column 1, leading blanks included.
    for (auto& l : lines)
      if (!replaced && l.rfind(c.line, 0) == 0) l = c.with, replaced = true;
    // If the fixture no longer holds such a line, the test stops here instead of judging an
    // undamaged file.
    ASSERT_TRUE(replaced) << c.line;
    for (const Read& r : read_each_kind(lines)) {
      // All three readers run, but only the one meant for this format is held to the result.
      if (r.kind != std::string(c.kind)) continue;
      EXPECT_TRUE(r.failed) << c.file << ": \"" << c.with << "\" read without a word";
      EXPECT_FALSE(r.message.empty()) << c.with;
    }
  }
}
