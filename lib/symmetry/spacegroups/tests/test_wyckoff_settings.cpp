// The Wyckoff block of every setting of the settings table, built from its
// Hermann-Mauguin symbol and from its Hall symbol, against cctbx's Wyckoff
// tables with spglib's letters (fixture of
// scripts/generate/symmetry-tables/make_wyckoff_reference.py).
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace CS = TELK_Crystallographic_Symmetry;
namespace ST = TELK_Symmetry_Tables;

namespace {

struct Position {
  char letter = ' ';
  int mult = 0;
  std::array<double, 9> r{};  // projector onto the position
  std::array<double, 3> t{};
};

double fraction(const std::string& s) {
  const std::size_t slash = s.find('/');
  if (slash == std::string::npos) return std::stod(s);
  return std::stod(s.substr(0, slash)) / std::stod(s.substr(slash + 1));
}

std::vector<std::vector<Position>> read_reference() {
  std::ifstream f(std::string(TELK_SOURCE_DIR) + "/lib/symmetry/spacegroups/tests/data/wyckoff_settings_reference.txt");
  std::vector<std::vector<Position>> rows;
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "R") {
      rows.emplace_back();
    } else if (tag == "P") {
      Position p;
      char cl, sl;
      in >> p.letter >> cl >> sl >> p.mult;
      int num[9], den;
      for (int& x : num) in >> x;
      in >> den;
      for (int k = 0; k < 9; ++k) p.r[k] = static_cast<double>(num[k]) / den;
      for (double& x : p.t) {
        std::string s;
        in >> s;
        x = fraction(s);
      }
      rows.back().push_back(p);
    }
  }
  return rows;
}

// Whether some image of the point under the group, moved by whole cells,
// lies on the position: the projector leaves it in place.
bool on_position(const CS::Space_Group_Type& sg, const Position& p, const std::array<double, 3>& x) {
  for (int k = 0; k < sg.General_Multip; ++k) {
    const CS::Sym_Oper_Type& o = sg.SymOp[k];
    std::array<double, 3> y{};
    for (int i = 0; i < 3; ++i)
      y[i] = o.Rot[i][0] * x[0] + o.Rot[i][1] * x[1] + o.Rot[i][2] * x[2] + static_cast<double>(o.Tr[i]);
    for (int n = 0; n < 27; ++n) {
      const std::array<double, 3> w = {y[0] + n % 3 - 1, y[1] + (n / 3) % 3 - 1, y[2] + n / 9 - 1};
      bool fixed = true;
      for (int i = 0; i < 3 && fixed; ++i) {
        const double z = p.r[3 * i] * w[0] + p.r[3 * i + 1] * w[1] + p.r[3 * i + 2] * w[2] + p.t[i];
        fixed = std::fabs(z - w[i]) < 1e-4;
      }
      if (fixed) return true;
    }
  }
  return false;
}

// The point of a representative text at random values of x, y, z.
std::array<double, 3> point_of(const std::string& text, std::mt19937& rng) {
  CS::IMat3 r{};
  CS::Vec3 t{};
  CS::Read_Xsym(text, 1, r, t, false);
  std::uniform_real_distribution<double> u(0.05, 0.45);
  const std::array<double, 3> v = {u(rng), u(rng), u(rng)};
  std::array<double, 3> x{};
  for (int i = 0; i < 3; ++i) x[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] + static_cast<double>(t[i]);
  return x;
}

bool listed(std::string_view hm) {
  ST::Set_Wyckoff_Info();
  for (int i = 1; i <= 273; ++i)
    if (std::string_view(ST::Wyckoff_Info(i).HM_Symbol) == hm) return true;
  return false;
}

}  // namespace

TEST(WyckoffSettings, EverySettingByBothRoutes) {
  const auto ref = read_reference();
  ASSERT_EQ(ref.size(), 612u);
  ST::Set_Spgr_Info();
  std::mt19937 rng(11);
  int blocks = 0;
  for (int row = 1; row <= 612; ++row) {
    const ST::Spgr_Info_Type& e = ST::Spgr_Info(row);
    const std::vector<Position>& want = ref[static_cast<std::size_t>(row - 1)];
    for (const bool by_hall : {false, true}) {
      CS::Space_Group_Type sg;
      if (by_hall)
        CS::Set_SpaceGroup(std::string(e.Hall), sg, nullptr, std::nullopt, std::string("HAL"));
      else
        CS::Set_SpaceGroup(std::string(e.HM), sg);
      const std::string label = std::string(by_hall ? e.Hall : e.HM) + " (row " + std::to_string(row) + ")";
      ASSERT_FALSE(CS::Symm_Error_Flag) << label << ": " << CS::Symm_Error_Text;
      const CS::Wyckoff_Block_Type& wb = sg.Wyckoff_Block;
      // Only a record whose symbol keys the Wyckoff table has positions (a
      // Hall symbol finds the first setting that has it).
      std::string hm = sg.HM_Symbol.substr(0, 12);
      while (!hm.empty() && hm.back() == ' ') hm.pop_back();
      for (char& ch : hm) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (!listed(hm)) {
        EXPECT_EQ(wb.Num_Orbits, 0) << label;
        continue;
      }
      ASSERT_EQ(wb.Num_Orbits, static_cast<int>(want.size())) << label;
      // Each text is a reference position of its multiplicity, each position
      // taken once (the table's letter order may differ in the other cells).
      std::vector<bool> used(want.size(), false);
      for (int k = 0; k < wb.Num_Orbits; ++k) {
        const CS::Wyckoff_Orbit_Entry& o = wb.Orbits[k];
        const std::array<double, 3> x = point_of(o.Images[0], rng);
        bool found = false;
        for (std::size_t j = 0; j < want.size() && !found; ++j)
          if (!used[j] && want[j].mult == o.Multiplicity && on_position(sg, want[j], x)) used[j] = found = true;
        EXPECT_TRUE(found) << label << " position " << k + 1 << ": " << o.Images[0];
      }
      if (wb.Num_Orbits > 0 && !by_hall) ++blocks;
    }
  }
  int keyed = 0;
  for (int i = 1; i <= 273; ++i) keyed += ST::Wyckoff_Info(i).Num_Orbits > 0;
  EXPECT_EQ(blocks, keyed);  // every entry is found by its symbol
}

TEST(WyckoffSettings, MonoclinicBlocksOnlyUnderTheShortSymbol) {
  // The Wyckoff table keys the monoclinic cells by their short symbols, with
  // its own order of the positions; the full symbols and the Hall symbols of
  // the same settings find no entry.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"P 21/n", {"0,0,0", "0,0,1/2", "1/2,0,1/2", "1/2,0,0"}},
      {"P 21/c", {"0,0,0", "1/2,0,0", "0,0,1/2", "1/2,0,1/2"}},
      {"P 1 21/n 1", {}}, {"-P 2yn", {}}, {"P 1 21/c 1", {}}, {"-P 2ybc", {}}, {"14", {}}, {"P 1 2_1/c 1", {}}};
  for (const auto& [s, want] : cases) {
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup(s, sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << s << ": " << CS::Symm_Error_Text;
    std::vector<std::string> got;
    for (int k = 0; k < sg.Wyckoff_Block.Num_Orbits; ++k) got.push_back(sg.Wyckoff_Block.Orbits[k].Images[0]);
    EXPECT_EQ(got, want) << s;
  }
}
