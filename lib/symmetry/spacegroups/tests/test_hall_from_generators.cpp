// Hall symbols worked out from the operators of a group: the worked examples,
// the table look-up, and the round trip (the derived symbol rebuilds the
// same group) over every tabulated setting, the 530 cctbx settings and groups
// given by random generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/symmetry/spacegroups/sym_detail.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace CS = TELK_Crystallographic_Symmetry;
namespace tab = TELK_Symmetry_Tables;

namespace {

using Key = std::array<int, 12>;

int tw(float x) {
  int v = static_cast<int>(std::lround(12.0f * x)) % 12;
  return v < 0 ? v + 12 : v;
}

// All operators of a record, translations in twelfths modulo 1.
std::vector<Key> ops_of(const CS::Space_Group_Type& sg) {
  std::vector<Key> ops;
  for (int i = 0; i < sg.General_Multip; ++i) {
    Key k{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k[3 * r + c] = sg.SymOp[i].Rot[r][c];
    for (int r = 0; r < 3; ++r) k[9 + r] = tw(sg.SymOp[i].Tr[r]);
    ops.push_back(k);
  }
  std::sort(ops.begin(), ops.end());
  return ops;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  std::istringstream in(s);
  while (std::getline(in, cur, sep)) out.push_back(cur);
  return out;
}

std::vector<std::vector<std::string>> read_rows(const std::string& name) {
#ifdef SG_BUILDERS_DATA_DIR
  const std::filesystem::path dir = SG_BUILDERS_DATA_DIR;
#else
  const std::filesystem::path dir = std::filesystem::path(__FILE__).parent_path() / "data";
#endif
  std::ifstream in(dir / name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') rows.push_back(split(line, '|'));
  return rows;
}

CS::Space_Group_Type by_hall(const std::string& hall) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup(hall, sg, nullptr, std::nullopt, std::string("HAL"));
  return sg;
}

// Derived symbol of a record (on a copy), and whether it rebuilds the group.
struct Trip {
  std::string symbol;
  bool error = false, same = false;
};

Trip round_trip(const CS::Space_Group_Type& sg) {
  Trip t;
  CS::Space_Group_Type work = sg;
  CS::Init_Err_Symm();
  CS::Get_HallSymb_from_Gener(work, &t.symbol);
  if (CS::Symm_Error_Flag) {
    t.error = true;
    return t;
  }
  const CS::Space_Group_Type back = by_hall(t.symbol.substr(t.symbol.find_first_not_of(' ')));
  t.same = !CS::Symm_Error_Flag && ops_of(back) == ops_of(sg);
  return t;
}

struct Tally {
  int total = 0, same = 0;
  std::vector<std::string> failed;
  void add(const std::string& what, const Trip& t) {
    ++total;
    if (t.same)
      ++same;
    else
      failed.push_back(what + " -> '" + t.symbol + "'" + (t.error ? " (error)" : ""));
  }
  std::string report(const std::string& name) const {
    std::ostringstream o;
    o << name << ": " << same << " of " << total << " round trips rebuild the group";
    for (const std::string& f : failed) o << "\n  " << f;
    return o.str();
  }
};

}  // namespace

// Settings whose tabulated Hall symbol needs a change of basis: the letters
// cannot write the translations of their two-folds (1/6, 1/3 along c).
const std::vector<int> kChangeOfBasisRows = {505, 507, 537, 538, 539, 540};

TEST(HallFromGener, RoundTripOfEveryTabulatedSetting) {
  if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
  Tally tally;
  std::vector<int> failed, unidentified, same_text, same_row;
  for (int i = 1; i <= 612; ++i) {
    const std::string hall(tab::Spgr_Info(i).Hall);
    const CS::Space_Group_Type sg = by_hall(hall);
    ASSERT_FALSE(CS::Symm_Error_Flag) << hall << ": " << CS::Symm_Error_Text;
    const Trip t = round_trip(sg);
    tally.add(std::to_string(i) + " " + hall, t);
    if (!t.same) {
      failed.push_back(i);
      continue;
    }
    // The look-up names a setting of the same group: the first entry with
    // the derived symbol, whose own operators are the record's.
    CS::Space_Group_Type work = sg;
    CS::Get_HallSymb_from_Gener(work);
    if (work.HM_Symbol == "Unknown") {
      unidentified.push_back(i);
      continue;
    }
    int found = 0;
    for (int j = 1; j <= 612 && !found; ++j)
      if (std::string(tab::Spgr_Info(j).HM) == work.HM_Symbol) found = j;
    ASSERT_GT(found, 0) << work.HM_Symbol;
    EXPECT_EQ(ops_of(by_hall(std::string(tab::Spgr_Info(found).Hall))), ops_of(sg)) << i << " " << hall;
    EXPECT_EQ(work.Spg_Num, tab::Spgr_Info(i).NumSpg) << i;
    // A derived text equal to the row's finds the first row of that text.
    if (t.symbol.substr(t.symbol.find_first_not_of(' ')) == hall) {
      same_text.push_back(i);
      int first = 1;
      while (std::string(tab::Spgr_Info(first).Hall) != hall) ++first;
      if (found == first) same_row.push_back(i);
    }
  }
  std::cout << tally.report("612 rows") << "\n  derived text equal to the row's: " << same_text.size()
            << ", identified as the first row of that symbol: " << same_row.size() << "\n";
  EXPECT_EQ(failed, kChangeOfBasisRows);
  // "B 2ab 2c -1ac" and "C 2bc 2n -1ab" have their centre at the origin (the
  // -1 translation is a centring vector): the symbols derived, -B 2ab 2c and
  // -C 2bc 2c, are not in the table.
  EXPECT_EQ(unidentified, (std::vector<int>{362, 365}));
  EXPECT_EQ(same_text.size(), 604u);
  EXPECT_EQ(same_row.size(), same_text.size());
}

TEST(HallFromGener, RoundTripOfTheCctbxSettingsAgainstCctbx) {
  // The group rebuilt from the derived symbol has cctbx's operators.
  Tally tally;
  std::vector<std::string> failed_other;
  for (const auto& f : read_rows("sg_builders_hall530_reference.txt")) {
    const CS::Space_Group_Type sg = by_hall(f[1]);
    ASSERT_FALSE(CS::Symm_Error_Flag) << f[1] << ": " << CS::Symm_Error_Text;
    Trip t = round_trip(sg);
    if (t.same) {
      std::vector<Key> ref;
      for (const std::string& o : split(f[7], ';')) {
        std::istringstream in(o);
        Key k{};
        for (int& v : k) in >> v;
        ref.push_back(k);
      }
      std::sort(ref.begin(), ref.end());
      t.same = ops_of(by_hall(t.symbol.substr(t.symbol.find_first_not_of(' ')))) == ref;
    }
    tally.add(f[0] + " " + f[1], t);
    if (!t.same && f[1].find('(') == std::string::npos) failed_other.push_back(f[1]);
  }
  std::cout << tally.report("530 settings") << "\n";
  EXPECT_TRUE(failed_other.empty()) << ::testing::PrintToString(failed_other);
  EXPECT_GE(tally.same, 524);
}

TEST(HallFromGener, GeneratorModeStoresOnlySymbolsOfTheGroup) {
  // Random generator sets of every setting (often subgroups in settings the
  // notation does not reach): the Hall symbol the constructor stores rebuilds
  // the group, and a group it names in the table is that group.
  Tally tally;
  int identified = 0, stored = 0;
  for (const auto& f : read_rows("sg_builders_generators_reference.txt")) {
    const std::vector<std::string> gens = split(f[1], ';');
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    ASSERT_FALSE(CS::Symm_Error_Flag) << f[1] << ": " << CS::Symm_Error_Text;
    const Trip t = round_trip(sg);
    tally.add(f[0] + " " + f[1], t);
    const std::string what = "row " + f[0] + " " + f[1];
    if (!sg.Hall_Symbol.empty()) {
      ++stored;
      const std::string h = sg.Hall_Symbol.substr(sg.Hall_Symbol.find_first_not_of(' '));
      EXPECT_EQ(ops_of(by_hall(h)), ops_of(sg)) << what;
      // A derived symbol is stored only when it rebuilds the group; a group
      // named by its operators takes the table's.
      if (CS::detail::rtrim(h) == CS::detail::rtrim(t.symbol.substr(std::min(t.symbol.find_first_not_of(' '), t.symbol.size())))) {
        EXPECT_TRUE(t.same) << what;
      }
    } else {
      EXPECT_FALSE(t.same) << what;
    }
    if (sg.HM_Symbol == "Unknown") {
      EXPECT_EQ(sg.Setting_Choice, "User-") << what;
      continue;
    }
    ++identified;
    int found = 0;
    for (int j = 1; j <= 612 && !found; ++j)
      if (tab::Spgr_Info(j).NumSpg == sg.Spg_Num &&
          CS::detail::rtrim(TELK_String_Utilities::U_Case(sg.HM_Symbol)) == tab::Spgr_Info(j).HM)
        found = j;
    ASSERT_GT(found, 0) << what << ": " << sg.HM_Symbol;
    EXPECT_EQ(ops_of(by_hall(std::string(tab::Spgr_Info(found).Hall))), ops_of(sg)) << what;
  }
  std::cout << tally.report("generator sets") << "\n  stored Hall symbols: " << stored
            << ", groups identified in the table: " << identified << "\n";
  EXPECT_GE(identified, 1250);
}

namespace {

// A record as the routine reads it: lattice letter, centre code and centre,
// and the reduced operators.
CS::Space_Group_Type record(const std::string& lattice, int centred, const std::vector<std::string>& ops,
                            CS::Vec3 centre = {0, 0, 0}) {
  CS::Space_Group_Type sg;
  sg.Lattice_Letter = lattice;
  sg.Centred = centred;
  sg.Centre_Coord = centre;
  sg.Num_Ops = static_cast<int>(ops.size());
  for (const std::string& t : ops) {
    CS::Sym_Oper_Type o;
    CS::Read_Xsym(t, 1, o.Rot, o.Tr);
    sg.SymOp.push_back(o);
  }
  return sg;
}

std::string derive(CS::Space_Group_Type& sg) {
  // The routine reads the settings table but leaves filling it to its callers.
  if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
  std::string h;
  CS::Init_Err_Symm();
  CS::Get_HallSymb_from_Gener(sg, &h);
  return h;
}

}  // namespace

TEST(HallFromGener, WorkedExamplesAndEdgeCases) {
  struct Case {
    CS::Space_Group_Type sg;
    std::string symbol;
    int number;  // 0: not in the table
  };
  std::vector<Case> cases = {
      {record("P", 2, {"x,y,z", "-x,y+1/2,-z+1/2"}), "-P 2ybc", 14},
      {record("P", 1, {"x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z+1/2", "x+1/2,-y+1/2,-z"}), " P 2ac 2ab", 19},
      {record("P", 1, {"x,y,z", "-y,x,z+1/4", "-x,-y,z+1/2", "y,-x,z+3/4"}), " P 4w", 76},
      {record("P", 1, {"x,y,z", "-y,x-y,z+1/3", "-x+y,-x,z+2/3"}), " P 31", 144},
      {record("P", 0, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, {0.25f, 0.25f, 0.25f}), " P 2 2 -1n", 48},
      {by_hall("P 6 2"), " P 6 2", 177},
      {by_hall("-F 4 2 3"), "-F 4 2 3", 225},
      {record("P", 1, {"x,y,z"}), " P 1", 1},
      {record("P", 2, {"x,y,z"}), "-P 1", 2},
      // An improper representative: -P -4 is written -P 4.
      {record("P", 2, {"x,y,z", "y,-x,-z", "-x,-y,z", "-y,x,-z"}), "-P 4", 83},
      // (1/2,1/2,1/2) lowered by the C centring to (0,0,1/2).
      {record("C", 2, {"x,y,z", "-x+1/2,y+1/2,-z+1/2"}), "-C 2yc", 15},
      {record("P", 1, {"x,y,z", "-x+3/4,-y,z"}), " P 2au", 0},
      {record("P", 1, {"x,y,z", "-x+1/2,-y+1/2,z+1/2"}), " P 2n", 0},
      {record("P", 1, {"x,y,z", "x-y,x,z+1/2", "-y,x-y,z", "-x,-y,z+1/2", "-x+y,-x,z", "y,-x+y,z+1/2"}), " P 6c", 173},
      {record("P", 1, {"x,y,z", "x-y,x,z+1/6", "-y,x-y,z+1/3", "-x,-y,z+1/2", "-x+y,-x,z+2/3", "y,-x+y,z+5/6"}),
       " P 61", 169},
      // A quarter translation along all three axes takes four letters.
      {record("P", 1, {"x,y,z", "-y+1/2,x+3/4,z+1/4", "-x-1/4,-y+5/4,z+1/2", "y-3/4,-x+1/2,z+3/4"}), " P 4abvw", 0},
      // A centre given at a negative coordinate, and one whose translation is
      // a lattice vector (the inversion at the origin is then in the group).
      {record("P", 0, {"x,y,z", "-x,-y,z"}, {-0.25f, -0.25f, 0.0f}), " P 2 -1ab", 0},
      {record("P", 0, {"x,y,z", "-x,-y,z"}, {0.5f, 0.0f, -0.5f}), "-P 2", 10},
      // Improper representatives of a centre off the origin stand for their
      // proper partners, never for a lost "-" of the -1 entry.
      {record("P", 0, {"x,y,z", "x+1/2,y+1/2,-z"}, {0.25f, 0.25f, 0.0f}), " P 2 -1ab", 0},
  };
  for (Case& c : cases) {
    c.sg.Spg_Num = -7;
    const std::string h = derive(c.sg);
    ASSERT_FALSE(CS::Symm_Error_Flag) << c.symbol << ": " << CS::Symm_Error_Text;
    EXPECT_EQ(h, c.symbol);
    if (c.number > 0) {
      EXPECT_EQ(c.sg.Spg_Num, c.number) << c.symbol;
      EXPECT_NE(c.sg.HM_Symbol, "Unknown") << c.symbol;
      EXPECT_EQ(c.sg.Hall_Symbol, h) << c.symbol;
    } else {
      EXPECT_EQ(c.sg.Spg_Num, -7) << c.symbol;
      EXPECT_EQ(c.sg.HM_Symbol, "Unknown") << c.symbol;
      EXPECT_EQ(c.sg.Setting_Choice, "User-") << c.symbol;
      EXPECT_EQ(c.sg.Hall_Symbol, h) << c.symbol;
    }
  }
  // Table fields of a match.
  CS::Space_Group_Type sg = cases[0].sg;
  EXPECT_EQ(sg.HM_Symbol, "P 1 21/C 1");
  EXPECT_EQ(sg.Laue_Class, "2/m");
  EXPECT_EQ(sg.Point_Group, "2/m");
  EXPECT_EQ(sg.Setting_Choice, "b1");
  EXPECT_EQ(cases[7].sg.Setting_Choice, "");
}

TEST(HallFromGener, SymbolsOfAnotherGroupAreNeitherStoredNorLookedUp) {
  // x-y,-y,-z is none of the rotations of the notation: the symbol is P 1,
  // which is not the group of the record.
  CS::Space_Group_Type sg = record("P", 1, {"x,y,z", "x-y,-y,-z"});
  sg.Hall_Symbol = "kept";
  sg.Spg_Num = 5;
  EXPECT_EQ(derive(sg), " P 1");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(sg.HM_Symbol, "Unknown");
  EXPECT_EQ(sg.Hall_Symbol, "kept");
  EXPECT_EQ(sg.Spg_Num, 5);
  // A four-fold along x is left out of the notation: "P 2x" would name the
  // subgroup P 2 1 1.
  sg = record("P", 1, {"x,y,z", "x,-z,y", "x,-y,-z", "x,z,-y"});
  EXPECT_EQ(derive(sg), " P 2x");
  EXPECT_EQ(sg.HM_Symbol, "Unknown");
  EXPECT_EQ(sg.Spg_Num, 0);
}

TEST(HallFromGener, FiveSymbolsFailAndLeaveTheRecord) {
  CS::Space_Group_Type sg =
      record("P", 1, {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,-y,z+1/2", "x,-y+1/2,-z", "-x+1/2,-y,z"});
  sg.HM_Symbol = "previous";
  std::string h = "untouched";
  CS::Init_Err_Symm();
  CS::Get_HallSymb_from_Gener(sg, &h);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " Error in generators");
  EXPECT_EQ(sg.HM_Symbol, "previous");
  EXPECT_EQ(h, "untouched");
}

TEST(HallFromGener, ErrorAndLatticeStateOfTheCaller) {
  // The error state is not cleared, and checking the symbol leaves the
  // lattice of the last construction in force.
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("-P 2ybc", sg);
  ASSERT_FALSE(CS::Symm_Error_Flag);
  CS::Space_Group_Type c = record("C", 2, {"x,y,z", "-x,y,-z"});
  if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
  CS::Symm_Error_Flag = true;
  CS::Symm_Error_Text = " earlier";
  std::string h;
  CS::Get_HallSymb_from_Gener(c, &h);
  EXPECT_EQ(h, "-C 2y");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " earlier");
  EXPECT_EQ(CS::Lattice_Char, 'P');
  EXPECT_EQ(CS::Lattice_Count, 1);
  CS::Init_Err_Symm();
}

TEST(HallFromGener, OlderFormKeepsTheHallFieldAndChecksTheOrder) {
  CS::detail::derive_generator_symbols = false;
  CS::Space_Group_Type sg = record("P", 2, {"x,y,z", "-x,y+1/2,-z+1/2"});
  sg.Hall_Symbol = "kept";
  EXPECT_EQ(derive(sg), "-P 2ybc");
  EXPECT_EQ(sg.Spg_Num, 14);
  EXPECT_EQ(sg.Hall_Symbol, "kept");
  // The generator mode of that form leaves the symbols blank.
  CS::Set_SpaceGroup("", sg, std::vector<std::string>{"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 2, "GEN");
  EXPECT_EQ(sg.HM_Symbol, "unknown");
  EXPECT_EQ(sg.Hall_Symbol, "");
  CS::detail::derive_generator_symbols = true;
}

TEST(HallFromGener, GeneratorModeNamesEveryTabulatedSetting) {
  // The whole operator list of each setting given as generators: the group
  // is named as the table names it, whatever its Hall symbol derives to.
  if (!tab::Spgr_Info.allocated()) tab::Set_Spgr_Info();
  std::vector<std::string> unnamed;
  for (int i = 1; i <= tab::Spgr_Info.size(); ++i) {
    const CS::Space_Group_Type ref = by_hall(std::string(tab::Spgr_Info(i).Hall));
    ASSERT_FALSE(CS::Symm_Error_Flag) << i;
    std::vector<std::string> gens(ref.SymopSymb.begin(), ref.SymopSymb.begin() + ref.General_Multip);
    CS::Space_Group_Type sg;
    CS::Set_SpaceGroup("", sg, gens, static_cast<int>(gens.size()), "GEN");
    ASSERT_FALSE(CS::Symm_Error_Flag) << i << ": " << CS::Symm_Error_Text;
    ASSERT_EQ(ops_of(sg), ops_of(ref)) << i;
    if (sg.Spg_Num != tab::Spgr_Info(i).NumSpg) {
      unnamed.push_back(std::to_string(i) + " " + std::string(tab::Spgr_Info(i).HM) + " -> " + sg.HM_Symbol);
      continue;
    }
    // The name given is a setting of the table with these operators.
    const std::string hm = TELK_String_Utilities::U_Case(CS::detail::rtrim(sg.HM_Symbol));
    bool same = false;
    for (int j = 1; j <= tab::Spgr_Info.size() && !same; ++j)
      same = CS::detail::rtrim(std::string(tab::Spgr_Info(j).HM)) == hm &&
             ops_of(by_hall(std::string(tab::Spgr_Info(j).Hall))) == ops_of(ref);
    EXPECT_TRUE(same) << i << " " << sg.HM_Symbol;
  }
  std::string list;
  for (const auto& u : unnamed) list += "\n  " + u;
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " settings not named:" << list;
  // P 32 1 2 and C m c a given by their operators.
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("", sg,
                     std::vector<std::string>{"x,y,z", "-y,x-y,z+2/3", "-x+y,-x,z+1/3", "-y,-x,-z+1/3", "-x+y,y,-z+2/3",
                                              "x,x-y,-z"},
                     6, "GEN");
  EXPECT_EQ(sg.Spg_Num, 153);
  EXPECT_EQ(TELK_String_Utilities::U_Case(sg.HM_Symbol), "P 32 1 2");
  const CS::Space_Group_Type cmca = by_hall("-C 2ac 2");
  CS::Set_SpaceGroup("", sg, std::vector<std::string>(cmca.SymopSymb.begin(), cmca.SymopSymb.begin() + 16), 16,
                     "GEN");
  EXPECT_EQ(sg.Spg_Num, 64);
  EXPECT_EQ(ops_of(by_hall(CS::detail::rtrim(sg.Hall_Symbol.substr(sg.Hall_Symbol.find_first_not_of(' '))))),
            ops_of(cmca));
}

TEST(HallFromGener, GeneratorModeOfTheConstructor) {
  CS::Space_Group_Type sg;
  CS::Set_SpaceGroup("", sg, std::vector<std::string>{"-x,y+1/2,-z+1/2", "-x,-y,-z"}, 2, "GEN");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.GHall_Symbol, "-P 2(0,1/2,0)");
  EXPECT_EQ(sg.Hall_Symbol, "-P 2ybc");
  EXPECT_EQ(sg.Spg_Num, 14);
  EXPECT_EQ(sg.HM_Symbol, "P 1 21/c 1");  // lower case past the first character
  EXPECT_EQ(sg.Setting_Choice, "b1");
  EXPECT_EQ(sg.Setting_Info, "Non-Conventional (user-given operators)");
  EXPECT_EQ(sg.Asym_Unit[1][1], 0.25f);
  // The short symbol of the Wyckoff table is found for the standard setting.
  CS::Set_SpaceGroup("", sg, std::vector<std::string>{"x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z"}, 3, "GEN");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.Hall_Symbol, "-C 2y");
  EXPECT_EQ(sg.Lattice_Letter, "C");
  EXPECT_EQ(CS::Lattice_Char, 'C');
  EXPECT_EQ(CS::Lattice_Count, 2);
  // A group the notation does not reach keeps blank symbols.
  CS::Set_SpaceGroup("", sg, std::vector<std::string>{"y,x,-z"}, 1, "GEN");
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sg.HM_Symbol, "Unknown");
  EXPECT_EQ(sg.Hall_Symbol, "");
}

TEST(HallFromGener, OperatorsBeyondTheCandidatesCount) {
  // A complete list of m-3m (48 operators) read as reduced: the symbol is
  // worked out from the first 24 only, and names no group of the record.
  const CS::Space_Group_Type full = by_hall("-P 4 2 3");
  ASSERT_EQ(full.General_Multip, 48);
  CS::Space_Group_Type sg = full;
  sg.Centred = 1;
  sg.Num_Ops = 48;
  sg.Hall_Symbol = "kept";
  derive(sg);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(sg.HM_Symbol, "Unknown");
  EXPECT_EQ(sg.Hall_Symbol, "kept");
}
