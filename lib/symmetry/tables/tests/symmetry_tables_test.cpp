/*
 * Checks the symmetry tables against fixed expectations: generator texts, settings, equivalent
 * settings and Wyckoff entries. The tables are shared globals, so a test that reads rows through a
 * view first calls the fill routine, whatever state an earlier test left. The search helpers loop
 * up to size(), which is 0 for a released table, and so return 0 both for an unknown text and for
 * a table that is not filled. Generator texts need no such preparation.
 */
#include "lib/symmetry/tables/symmetry_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ST = TELK_Symmetry_Tables;

namespace {

// Texts longer than n are cut to n, shorter ones are filled with blanks.
std::string padded(std::string_view s, std::size_t n) {
  std::string out(s);
  out.resize(n, ' ');
  return out;
}

}  // namespace

// ---------------------------------------------------------------- generators

TEST(Generators, NumberAndSymbolGiveTheSameText) {
  std::string gen;
  ST::Get_Generators("14          ", gen);
  EXPECT_FALSE(ST::Err_Sym_Tables);
  // The blank at the front is column 12 of the entry and belongs to the output. The 109 characters
  // taken from the entry are followed by 21 blanks.
  EXPECT_EQ(gen, padded(" -x,y+1/2,-z+1/2; -x,-y,-z", 130));
  // Leading blanks are accepted before a number only; a symbol may differ in case and in trailing
  // blanks.
  for (const char* text : {"   14", "P 21/c", "p 21/c", "P 21/C", "P 21/c        "}) {
    std::string g2;
    ST::Get_Generators(text, g2);
    EXPECT_FALSE(ST::Err_Sym_Tables) << text;
    EXPECT_EQ(g2, gen) << text;
  }
  std::string a, b;
  // 120 exceeds the 109 characters available, so both outputs end in at least 11 blanks.
  ST::Get_Generators("230", a, 120);
  ST::Get_Generators("I a -3 d", b, 120);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.size(), 120u);
  EXPECT_EQ(a.substr(0, 20), " x+1/2,y+1/2,z+1/2; ");
}

TEST(Generators, EveryEntryFollowsTheLayout) {
  std::set<std::string> symbols;
  int centro = 0;
  for (int n = 1; n <= 230; ++n) {
    std::string_view e = ST::IT_Gen_Table(n);
    ASSERT_EQ(e.size(), 120u);
    // Offsets 10 and 11 are columns 11 and 12, so the blank after the colon is also the first
    // character Get_Generators returns.
    EXPECT_EQ(e.substr(10, 2), ": ") << n;
    std::string sym(e.substr(0, 10));
    while (!sym.empty() && sym.back() == ' ') sym.pop_back();
    // The search by symbol stops at the first match, so a repeated symbol would make the later
    // entry unreachable.
    EXPECT_TRUE(symbols.insert(sym).second) << sym;
    // every symbol finds its own entry
    std::string g;
    // 109 is 120 - 11, the exact rest of the entry, so nothing is cut or filled in the comparison.
    ST::Get_Generators(sym, g, 109);
    EXPECT_EQ(g, std::string(e.substr(11))) << sym;
    // Counts the entries whose text contains the inversion through the origin; 92 of the 230 space
    // groups are centrosymmetric.
    if (e.find("-x,-y,-z") != std::string_view::npos) ++centro;
  }
  EXPECT_EQ(centro, 92);
  EXPECT_EQ(std::string(ST::IT_Gen_Table(64).substr(0, 10)), "C m c a   ");
  EXPECT_EQ(ST::IT_Gen_Table(227).find_last_not_of(' '), 113u);  // ends in column 114
}

TEST(Generators, FailuresAndOutputLength) {
  // These read as whole numbers, the sign included, and fail only on the range 1..230. That path
  // still writes the output, using entry 1.
  for (const char* bad : {"0", "231", "-5"}) {
    std::string g = "untouched";
    ST::Get_Generators(bad, g);
    EXPECT_TRUE(ST::Err_Sym_Tables) << bad;
    EXPECT_EQ(ST::Err_Sym_Tables_Mess, " Error in the symbol or number of the space group");
    EXPECT_EQ(g, padded(" x,y,z", 130)) << bad;
  }
  // None of these reads as a number, so they are tried as symbols. A leading blank, a lost inner
  // blank or the full form of the symbol prevents a match, and an empty key is refused outright.
  for (const char* bad : {" P 21/c", "P21/c", "", "      ", "P 1 21/c 1"}) {
    std::string g = "untouched";
    ST::Get_Generators(bad, g);
    EXPECT_TRUE(ST::Err_Sym_Tables) << bad;
    EXPECT_EQ(g, "untouched") << bad;
  }
  // a later success clears the flag, the message stays
  std::string g;
  ST::Get_Generators("2", g, 140);
  EXPECT_FALSE(ST::Err_Sym_Tables);
  EXPECT_EQ(ST::Err_Sym_Tables_Mess, " Error in the symbol or number of the space group");
  // The 109 characters of the entry are followed by 31 blanks.
  EXPECT_EQ(g, padded(" -x,-y,-z", 140));
  // short outputs are cut: entry 227 inside its fourth generator
  ST::Get_Generators("227", g, 60);
  EXPECT_EQ(g, std::string(ST::IT_Gen_Table(227).substr(11, 60)));
  EXPECT_TRUE(ST::IT_Gen_Filled);
}

// ---------------------------------------------------------------- settings table

namespace {

// The comparison is exact, case included. When a symbol occurs in several rows the lowest one is
// returned.
int first_row_hm(std::string_view hm) {
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i)
    if (ST::Spgr_Info(i).HM == hm) return i;
  return 0;
}
int first_row_hall(std::string_view hall) {
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i)
    if (ST::Spgr_Info(i).Hall == hall) return i;
  return 0;
}
// Gives the first setting listed for a group number, which need not be the one with the plain
// symbol: 48 leads to row 283, "P N N N:1".
int first_row_num(int n) {
  for (int i = 1; i <= ST::Spgr_Info.size(); ++i)
    if (ST::Spgr_Info(i).NumSpg == n) return i;
  return 0;
}

}  // namespace

TEST(SettingsTable, FillReleaseAndRefill) {
  // Starts from the released state, since another test may have filled the table before.
  ST::Remove_Spgr_Info();
  EXPECT_FALSE(ST::Spgr_Info.allocated());
  EXPECT_EQ(ST::Spgr_Info.size(), 0);
  ST::Remove_Spgr_Info();  // twice: nothing
  ST::Set_Spgr_Info();
  ASSERT_TRUE(ST::Spgr_Info.allocated());
  ASSERT_EQ(ST::Spgr_Info.size(), 612);
  const ST::Spgr_Info_Type* first = &ST::Spgr_Info(1);
  ST::Set_Spgr_Info();
  // A second fill must leave the rows where they are, so that references taken earlier stay
  // usable.
  EXPECT_EQ(&ST::Spgr_Info(1), first);
  ST::Remove_Spgr_Info();
  ST::Set_Spgr_Info();
  EXPECT_EQ(ST::Spgr_Info.size(), 612);
  EXPECT_EQ(ST::Spgr_Info(1).HM, "P 1");
  // The last row holds the cubic symbol without the bar; row 611 is the same setting written "I A
  // -3 D".
  EXPECT_EQ(ST::Spgr_Info(612).HM, "I A 3 D");
  EXPECT_EQ(ST::Spgr_Info(612).Hall, "-I 4bd 2c 3");
  EXPECT_EQ(ST::Spgr_Info(612).NumSpg, 230);
}

TEST(SettingsTable, RowsAndSearches) {
  ST::Set_Spgr_Info();
  // numbers ascend, every number present, widths respected
  int last = 0;
  // The range is empty while the table is released, and the check of last after the loop would
  // then fail.
  for (const auto& r : ST::Spgr_Info) {
    // last starts at 0 and may rise by one at most, so together with the final value of 230 no
    // number can be passed over.
    EXPECT_TRUE(r.NumSpg == last || r.NumSpg == last + 1) << r.HM;
    last = r.NumSpg;
    EXPECT_LE(r.HM.size(), 12u);
    EXPECT_LE(r.Hall.size(), 16u);
    EXPECT_LE(r.Table_Setting.size(), 5u);
    EXPECT_GE(r.Laue, 1);
    EXPECT_LE(r.Laue, 14);
    EXPECT_GE(r.Pg, 1);
    EXPECT_LE(r.Pg, 39);
    for (int k = 0; k < 3; ++k) {
      // In 24ths of the cell edge the limits are -1/2 and 5/4. Row 557 reaches the lower one along
      // z and row 526 the upper one along x and y.
      EXPECT_GE(r.Asu[k], -12);
      EXPECT_LE(r.Asu[k + 3], 30);
      EXPECT_LT(r.Asu[k], r.Asu[k + 3]) << r.HM;
    }
  }
  EXPECT_EQ(last, 230);
  EXPECT_EQ(first_row_num(13), 111);
  // Row 113 has the same symbol, and the search returns the lower row.
  EXPECT_EQ(first_row_hm("P 1 2/C 1"), 111);
  EXPECT_EQ(first_row_hall("-P 2y"), 87);
  EXPECT_EQ(first_row_num(48), 283);
  // The plain symbol belongs to origin choice 2, which stands one row after its ":1" partner.
  EXPECT_EQ(first_row_hm("P N N N"), 284);
  EXPECT_EQ(first_row_hm("P N N N:1"), 283);
  EXPECT_EQ(first_row_hm("P M 3 M"), 590);
  EXPECT_EQ(first_row_hm("R 3"), 498);
  EXPECT_EQ(first_row_hm("R 3:R"), 499);
  // One group in two settings: the hexagonal axes carry Laue code 8, the rhombohedral axes code 6.
  EXPECT_EQ(ST::Spgr_Info(498).Laue, 8);
  EXPECT_EQ(ST::Spgr_Info(499).Laue, 6);
  EXPECT_EQ(ST::Spgr_Info(499).Hall, "P 3*");
  EXPECT_EQ(first_row_hm("P 42/N B C:1"), 478);
  EXPECT_EQ(first_row_hall("P 32 2c (0 0 -1)"), 507);
  // The double quote is part of the Hall symbol, and only the backslash belongs to the C++
  // literal.
  EXPECT_EQ(ST::Spgr_Info(504).Hall, "P 3 2\"");
  EXPECT_EQ(ST::Spgr_Info(375).HM, "B A M B");
  // row 113 repeats row 111 in every field
  const auto& a = ST::Spgr_Info(111);
  const auto& b = ST::Spgr_Info(113);
  EXPECT_TRUE(a.HM == b.HM && a.Hall == b.Hall && a.Laue == b.Laue && a.Pg == b.Pg &&
              a.Asu == b.Asu && a.Table_Setting == b.Table_Setting);
  // the unbarred cubic rows and short monoclinic rows repeat all but HM
  for (int i = 2; i <= 612; ++i) {
    const auto& p = ST::Spgr_Info(i - 1);
    const auto& r = ST::Spgr_Info(i);
    // Neighbours that agree in these three fields are one setting under two spellings, as rows 611
    // and 612 are, so box and codes must agree too.
    if (r.Hall == p.Hall && r.NumSpg == p.NumSpg && r.Table_Setting == p.Table_Setting) {
      EXPECT_EQ(r.Asu, p.Asu) << i;
      EXPECT_EQ(r.Laue, p.Laue) << i;
      EXPECT_EQ(r.Pg, p.Pg) << i;
    }
  }
}

TEST(SettingsTable, PrintedRowsWithAllFields) {
  ST::Set_Spgr_Info();
  // One expected table row. asu lists the three lower limits first and then the three upper ones,
  // in 24ths: in row 284 y runs from -6 to 6, that is from -1/4 to 1/4.
  struct Row {
    int row, num;
    const char *hm, *ts, *hall;
    int laue, pg;
    std::array<int, 6> asu;
  };
  // Row 429 keeps its published codes but not its published box, which leaves
  // points of the cell without an image inside it.
  const Row rows[] = {
      {1, 1, "P 1", "", "P 1", 1, 1, {0, 0, 0, 24, 24, 24}},
      {8, 2, "P -1", "", "-P 1", 1, 2, {0, 0, 0, 12, 24, 24}},
      {15, 3, "P 1 2 1", "b", "P 2y", 2, 3, {0, 0, 0, 24, 24, 12}},
      {17, 3, "P 1 1 2", "c", "P 2", 2, 3, {0, 0, 0, 12, 24, 24}},
      {18, 3, "P 2 1 1", "a", "P 2x", 2, 3, {0, 0, 0, 24, 12, 24}},
      {111, 13, "P 1 2/C 1", "b1", "-P 2yc", 2, 5, {0, 0, 0, 12, 24, 12}},
      {181, 25, "P 2 M M", "cab", "P -2 2", 3, 9, {0, 0, 0, 24, 12, 12}},
      {182, 25, "P M 2 M", "bca", "P -2 -2", 3, 8, {0, 0, 0, 12, 24, 12}},
      {283, 48, "P N N N:1", "1", "P 2 2 -1n", 3, 10, {0, 0, 0, 6, 12, 24}},
      {284, 48, "P N N N", "2", "-P 2ab 2bc", 3, 10, {0, -6, 0, 6, 6, 24}},
      {349, 62, "P M N B:1", "", "P 2ac 2ab -1ab", 3, 10, {0, 0, 0, 6, 12, 24}},
      {375, 66, "B A M B", "bca", "-B 2b 2b", 3, 10, {0, 0, 0, 12, 12, 6}},
      {429, 90, "C 4 2 21", "", "C 4b 2", 5, 14, {0, -6, 0, 12, 6, 12}},
      {457, 117, "C -4 B 2", "", "C -4 2b", 5, 17, {0, 0, 0, 12, 12, 12}},
      {463, 122, "F -4 D 2", "", "F -4 -2cd", 5, 16, {0, 0, 0, 12, 24, 3}},
      {495, 143, "P 3", "", "P 3", 8, 19, {0, 0, 0, 16, 16, 24}},
      {498, 146, "R 3", "H", "R 3", 8, 19, {0, 0, 0, 16, 16, 8}},
      {499, 146, "R 3:R", "R", "P 3*", 6, 19, {0, 0, 0, 24, 24, 24}},
      {503, 149, "P 3 1 2", "", "P 3 2", 10, 24, {0, 0, 0, 16, 16, 12}},
      {504, 150, "P 3 2 1", "", "P 3 2\"", 9, 21, {0, 0, 0, 16, 16, 12}},
      {526, 167, "R -3 C:R", "R", "-P 3* 2n", 7, 23, {6, 6, 6, 30, 30, 18}},
      {537, 178, "P 61 2 2", "", "P 61 2 (0 0 -1)", 12, 30, {0, 0, 0, 24, 24, 2}},
      {557, 198, "P 21 3", "", "P 2ac 2ab 3", 13, 35, {0, 0, -12, 12, 12, 12}},
      {589, 221, "P M -3 M", "", "-P 4 2 3", 14, 39, {0, 0, 0, 12, 12, 12}},
      {604, 227, "F D -3 M", "2", "-F 4vw 2vw 3", 14, 39, {-3, -3, -6, 9, 0, 0}},
      {611, 230, "I A -3 D", "", "-I 4bd 2c 3", 14, 39, {-3, -3, 0, 3, 3, 6}},
  };
  for (const Row& x : rows) {
    const auto& r = ST::Spgr_Info(x.row);
    EXPECT_EQ(r.NumSpg, x.num) << x.row;
    // HM is a string_view, so the comparison is by characters, not by pointer, and an expected ""
    // matches an empty text.
    EXPECT_EQ(r.HM, x.hm) << x.row;
    EXPECT_EQ(r.Table_Setting, x.ts) << x.row;
    EXPECT_EQ(r.Hall, x.hall) << x.row;
    EXPECT_EQ(r.Laue, x.laue) << x.row;
    EXPECT_EQ(r.Pg, x.pg) << x.row;
    EXPECT_EQ(r.Asu, x.asu) << x.row;
  }
}

// ---------------------------------------------------------------- equivalent settings

TEST(EquivalentSettings, FillAndContent) {
  ST::Remove_System_Equiv();
  EXPECT_FALSE(ST::System_Equiv.allocated());
  ST::Set_System_Equiv();
  // The second call finds the table filled and must change nothing.
  ST::Set_System_Equiv();
  ASSERT_EQ(ST::System_Equiv.size(), 230);
  EXPECT_EQ(ST::System_Equiv(1).Schoenflies, "C1_1");
  EXPECT_EQ(ST::System_Equiv(14).Schoenflies, "C5_2h");
  EXPECT_EQ(ST::System_Equiv(195).Schoenflies, "T1");
  EXPECT_EQ(ST::System_Equiv(230).Schoenflies, "O10_h");
  for (int n : {1, 2}) {
    EXPECT_EQ(ST::System_Equiv(n).ML, "x,y,z");
    // The leading blank is part of the stored text here and in the BC and ZA columns, while ML has
    // none in these rows. The comparison is exact, so it has to be written out.
    EXPECT_EQ(ST::System_Equiv(n).KO, " x,y,z");
    EXPECT_EQ(ST::System_Equiv(n).BC, " x,y,z");
    EXPECT_EQ(ST::System_Equiv(n).ZA, " x,y,z");
  }
  EXPECT_EQ(ST::System_Equiv(3).ML, "z,x,y");
  EXPECT_EQ(ST::System_Equiv(3).KO, "-z,x,-y");
  EXPECT_EQ(ST::System_Equiv(3).BC, "-x,z,y");
  EXPECT_EQ(ST::System_Equiv(5).BC, " z,-x+y,-x-y");
  EXPECT_EQ(ST::System_Equiv(70).BC, " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
  EXPECT_EQ(ST::System_Equiv(146).ZA, " y,-x+y,3z");
  EXPECT_EQ(ST::System_Equiv(57).KO, " -z,-y-1/4,-x");
  int identity = 0;
  for (const auto& e : ST::System_Equiv) {
    EXPECT_LE(e.Schoenflies.size(), 6u);
    EXPECT_LE(e.ML.size(), 17u);
    EXPECT_LE(e.KO.size(), 18u);
    EXPECT_LE(e.BC.size(), 32u);
    EXPECT_LE(e.ZA.size(), 18u);
    // Counts the groups for which all four conventions keep the axes and origin of the
    // International Tables setting; the blanks must match here as well.
    if (e.ML == "x,y,z" && e.KO == " x,y,z" && e.BC == " x,y,z" && e.ZA == " x,y,z") ++identity;
  }
  EXPECT_EQ(identity, 68);
  ST::Remove_System_Equiv();
  ST::Remove_System_Equiv();
  ST::Set_System_Equiv();
  EXPECT_EQ(ST::System_Equiv(230).Schoenflies, "O10_h");
}

// ---------------------------------------------------------------- Wyckoff table

namespace {

// The caller's look-up: the first 12 characters of the symbol against each key,
// blanks counting, no case folding.
int wyckoff_entry(std::string_view symbol) {
  // Padding to 20 first makes the cut at 12 valid for short symbols. "P 1" is compared as itself
  // plus nine blanks, and characters after the twelfth have no influence.
  const std::string s = padded(symbol, 20).substr(0, 12);
  for (int i = 1; i <= ST::Wyckoff_Info.size(); ++i)
    if (padded(ST::Wyckoff_Info(i).HM_Symbol, 12) == s) return i;
  return 0;
}

}  // namespace

TEST(WyckoffTable, FillReleaseAndCounts) {
  ST::Remove_Wyckoff_Info();
  // "P 1" is the first key, but the loop has no rows to visit while the table is released.
  EXPECT_EQ(wyckoff_entry("P 1"), 0);
  ST::Set_Wyckoff_Info();
  ST::Set_Wyckoff_Info();
  ASSERT_EQ(ST::Wyckoff_Info.size(), 273);
  // Needed for first_row_hm below, which would otherwise return 0 for the keys.
  ST::Set_Spgr_Info();
  int total = 0, empty = 0;
  std::set<std::string_view> keys;
  for (const auto& w : ST::Wyckoff_Info) {
    // The look-up returns the first match, so a repeated key would hide the entry behind it.
    EXPECT_TRUE(keys.insert(w.HM_Symbol).second) << w.HM_Symbol;
    // A key has to be spelled as in the settings table, otherwise no symbol taken from there could
    // reach the entry.
    EXPECT_EQ(first_row_hm(w.HM_Symbol) > 0, true) << w.HM_Symbol;
    EXPECT_GE(w.Num_Orbits, 0);
    EXPECT_LE(w.Num_Orbits, 26);
    total += w.Num_Orbits;
    if (w.Num_Orbits == 0) ++empty;
    std::set<std::string_view> texts;
    for (int k = 0; k < 26; ++k) {
      if (k < w.Num_Orbits) {
        EXPECT_FALSE(w.Orbit_Text[k].empty()) << w.HM_Symbol << k;
        EXPECT_LE(w.Orbit_Text[k].size(), 12u);
        // Five characters is the shortest possible triplet, as in "0,0,0".
        EXPECT_GE(w.Orbit_Text[k].size(), 5u);
        EXPECT_EQ(w.Orbit_Text[k].find(' '), std::string_view::npos);
        EXPECT_TRUE(texts.insert(w.Orbit_Text[k]).second) << w.HM_Symbol << k;
      } else {
        EXPECT_TRUE(w.Orbit_Text[k].empty()) << w.HM_Symbol << k;
      }
    }
  }
  // The sum over the table shows a text lost or added in an entry that no other test looks at.
  EXPECT_EQ(total, 1783);
  // Entries without special positions, "P 1" and "P 21 21 21" among them, are present with a count
  // of 0.
  EXPECT_EQ(empty, 13);
  ST::Remove_Wyckoff_Info();
  ST::Remove_Wyckoff_Info();
  ST::Set_Wyckoff_Info();
  EXPECT_EQ(ST::Wyckoff_Info.size(), 273);
}

TEST(WyckoffTable, LookUps) {
  ST::Set_Wyckoff_Info();
  // An empty text means that letter a is not compared; the count is compared for all cases but
  // one.
  struct Case {
    const char* symbol;
    int entry;
    int count;
    const char* text;  // letter a, or empty
  };
  const Case cases[] = {
      {"P 1", 1, 0, ""},
      {"P 21/N", 23, 4, "0,0,0"},
      {"P M M M", 59, 26, "0,0,0"},
      {"P N N N:1", 60, 12, "0,0,0"},
      {"P N N N", 61, 12, "1/4,1/4,1/4"},
      {"P 21 21 21", 31, 0, ""},
      {"P 21 21 2", 30, 2, ""},
      {"P 2 2 21", 29, 4, ""},
      {"C 2 2 2", 33, 11, "0,0,0"},
      {"P 41", 93, 0, ""},
      {"P 4/N:1", 102, 6, "0,0,0"},
      {"P 4/N", 103, 6, "1/4,3/4,0"},
      {"P 42/N B C:1", 157, 10, ""},
      {"P 42/N B C", 158, 10, ""},
      {"P 4/N N C", 148, 10, "1/4,1/4,1/4"},
      {"P 31", 174, 0, ""},
      {"R 3", 176, 1, "0,0,z"},
      {"R 3:R", 177, 1, "x,x,x"},
      {"P 6", 205, 3, ""},
      {"P 63", 210, 2, ""},
      {"P N -3", 239, 7, "1/4,1/4,1/4"},
      {"F D -3 M:1", 268, 8, "0,0,0"},
      {"I A -3 D", 273, 0, ""},
  };
  for (const Case& c : cases) {
    int e = wyckoff_entry(c.symbol);
    EXPECT_EQ(e, c.entry) << c.symbol;
    if (e == 0) continue;
    // For entry 273 only the place in the table is checked, and the 0 in its row is not an
    // expected count.
    if (c.entry != 273) {
      EXPECT_EQ(ST::Wyckoff_Info(e).Num_Orbits, c.count) << c.symbol;
    }
    if (*c.text) {
      EXPECT_EQ(ST::Wyckoff_Info(e).Orbit_Text[0], c.text) << c.symbol;
    }
  }
  // Entry 59 fills all 26 slots, so index 25 is both its last text and the end of the array.
  EXPECT_EQ(ST::Wyckoff_Info(59).Orbit_Text[25], "x,y,1/2");
  EXPECT_EQ(ST::Wyckoff_Info(23).Orbit_Text[3], "1/2,0,0");
  // settings without an entry
  for (const char* s : {"P N", "P A", "A N", "I A", "P 1 2 1", "P 1 1 2", "P 21 2 2", "B M M 2",
                        "C 4 2 21", "F 4/M M M", "P N 3", "p 21/c", "A 1"})
    EXPECT_EQ(wyckoff_entry(s), 0) << s;
}

TEST(WyckoffTable, OriginChoiceRowsOfGroups48_50_59) {
  ST::Set_Wyckoff_Info();
  // Unlike the look-ups above, these rows give the complete list of texts, in letter order.
  struct Row {
    int entry;
    const char* key;
    std::vector<std::string_view> texts;
  };
  const Row rows[] = {
      {60, "P N N N:1", {"0,0,0", "1/2,0,0", "0,0,1/2", "0,1/2,0", "1/4,1/4,1/4", "3/4,3/4,3/4",
                         "x,0,0", "x,0,1/2", "0,y,0", "1/2,y,0", "0,0,z", "0,1/2,z"}},
      {63, "P B A N:1", {"0,0,0", "1/2,0,0", "1/2,0,1/2", "0,0,1/2", "1/4,1/4,0", "1/4,1/4,1/2",
                         "x,0,0", "x,0,1/2", "0,y,0", "0,y,1/2", "0,0,z", "0,1/2,z"}},
      {73, "P M M N:1", {"0,0,z", "0,1/2,z", "1/4,1/4,0", "1/4,1/4,1/2", "0,y,z", "x,0,z"}},
  };
  for (const Row& r : rows) {
    const auto& w = ST::Wyckoff_Info(r.entry);
    EXPECT_EQ(w.HM_Symbol, r.key);
    // This must stop the test on a mismatch, because the loop below takes its length from the
    // expected list.
    ASSERT_EQ(w.Num_Orbits, static_cast<int>(r.texts.size())) << r.key;
    for (std::size_t k = 0; k < r.texts.size(); ++k) EXPECT_EQ(w.Orbit_Text[k], r.texts[k]) << r.key << k;
    // origin choice 2 follows with the same count
    EXPECT_EQ(ST::Wyckoff_Info(r.entry + 1).Num_Orbits, w.Num_Orbits) << r.key;
  }
  EXPECT_EQ(ST::Wyckoff_Info(118).HM_Symbol, "I 41 2 2");
  // Index 4 is letter e.
  EXPECT_EQ(ST::Wyckoff_Info(118).Orbit_Text[4], "-x,x,0");
}
