// Hall symbols given with the mode HAL: the 530 settings of cctbx, spelled
// as cctbx spells them, are the groups of the table with their symbols and
// Wyckoff positions, as they are without a mode.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "lib/symmetry/spacegroups/sym_detail.h"
#include "lib/symmetry/spacegroups/tests/cctbx_fixture.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

CS::Space_Group_Type build(const std::string& symbol, std::optional<std::string> mode) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup(symbol, g, nullptr, std::nullopt, std::move(mode));
  return g;
}

std::set<std::string> op_set(const CS::Space_Group_Type& g) {
  std::set<std::string> s;
  for (int k = 0; k < g.General_Multip; ++k) s.insert(g.SymopSymb[k]);
  return s;
}

bool has_lower_case(const std::string& s) {
  for (char c : s)
    if (std::islower(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace

TEST(HallMode, CctbxSettingsAreTableGroups) {
  int n = 0;
  for (const auto& f : sg_test::cctbx_groups()) {
    const CS::Space_Group_Type hal = build(f.hall, std::string("HAL"));
    ASSERT_FALSE(CS::Symm_Error_Flag) << f.hall << ": " << CS::Symm_Error_Text;
    EXPECT_NE(hal.Spg_Num, 0) << f.hall;
    EXPECT_EQ(hal.General_Multip, f.n_smx * f.n_ltr * (f.centric ? 2 : 1)) << f.hall;
    // the Hall symbol now as the table spells it: the same group, symbols and positions
    const CS::Space_Group_Type table = build(hal.Hall_Symbol, std::string("HAL"));
    EXPECT_EQ(hal.Spg_Num, table.Spg_Num) << f.hall;
    EXPECT_EQ(hal.HM_Symbol, table.HM_Symbol) << f.hall;
    EXPECT_EQ(hal.Wyckoff_Block.Num_Orbits, table.Wyckoff_Block.Num_Orbits) << f.hall;
    EXPECT_EQ(op_set(hal), op_set(table)) << f.hall;
    ++n;
  }
  EXPECT_EQ(n, 530);
}

TEST(HallMode, OtherSpellingTakesTheTableSymbols) {
  const CS::Space_Group_Type g = build("-C 2ac 2", std::string("HAL"));
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(g.Spg_Num, 64);
  EXPECT_EQ(CS::detail::rtrim(g.HM_Symbol).substr(0, 1), "C");
  EXPECT_NE(CS::detail::rtrim(g.Hall_Symbol), "-C 2AC 2");
  EXPECT_TRUE(has_lower_case(g.Hall_Symbol)) << g.Hall_Symbol;
  EXPECT_GT(g.Wyckoff_Block.Num_Orbits, 0);
}

TEST(HallMode, SymbolOutsideTableSpelledAsHall) {
  // the table's -C 2bc 2 with its origin moved: no setting of the table
  for (auto mode : {std::optional<std::string>("HAL"), std::optional<std::string>()}) {
    const CS::Space_Group_Type g = build("-c 2AC 2 (0 0 3)", mode);
    ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
    EXPECT_EQ(g.General_Multip, 16);
    EXPECT_EQ(g.Spg_Num, 0);
    EXPECT_EQ(CS::detail::rtrim(g.Hall_Symbol), "-C 2ac 2 (0 0 3)");
  }
}
