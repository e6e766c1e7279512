/*
 * Checks the generated bond-valence tables by size, by single rows, by agreement between tables
 * and by counts over whole tables. The tables are global vectors that start empty, so a test calls
 * the Set function first, reads rows directly or through row_of, and finishes with the matching
 * Remove function. The counts act as a fingerprint: a changed, lost or shifted cell alters a total
 * even when no listed row touches it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "lib/crystal/bond_valence/bond_valence_tables.h"

using namespace TELK_Bond_Valence_Tables;

namespace {

// Searches from the top and returns the first match, or nullptr. Equal_Key ignores trailing
// blanks, so "B+3" finds "B+3 ", but it respects case. Subtracting data() from the result gives
// the row number counted from 0.
template <class Row>
const Row* row_of(const std::vector<Row>& t, const std::string& key) {
  for (const Row& r : t)
    if (Equal_Key(r.Cation_Key, key)) return &r;
  return nullptr;
}

}  // namespace

TEST(BondValenceTables, SetRefillsInPlaceAndRemoveFrees) {
  // Starts from an empty table, whatever ran before.
  Remove_BVS_Table();
  Remove_BVS_Table();  // not built: nothing happens
  EXPECT_TRUE(BVS_Table.empty());
  Set_BVS_Table();
  ASSERT_EQ(BVS_Table.size(), 247u);
  // The address and a spoiled value together show that a second Set writes over the existing rows:
  // 9.0 turns back into 2.24 without a new allocation, so pointers into the table stay valid.
  const auto* storage = BVS_Table.data();
  BVS_Table[0].d0[0] = 9.0f;
  Set_BVS_Table();
  EXPECT_EQ(BVS_Table.data(), storage);
  EXPECT_FLOAT_EQ(BVS_Table[0].d0[0], 2.24f);
  Remove_BVS_Table();
  EXPECT_TRUE(BVS_Table.empty());

  Set_SBVS_Table();
  // This is a copy, so it outlives the removal and can be compared with the rebuilt table.
  const auto first = SBVS_Table;
  Remove_SBVS_Table();
  Set_SBVS_Table();
  ASSERT_EQ(SBVS_Table.size(), 168u);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(SBVS_Table[i].d0, first[i].d0);
  Remove_SBVS_Table();
}

TEST(BondValenceTables, KeysAndListedRows) {
  // Code 0 is reserved for "Unknown", which lets the reference code of an empty cell index this
  // list too.
  EXPECT_EQ(BV_References[0], "Unknown");
  EXPECT_NE(BV_References[2].find("(extrapolated)"), std::string::npos);
  for (const auto& r : BV_References) EXPECT_LE(r.size(), 80u);
  EXPECT_FLOAT_EQ(BV_Anion_Radii[0], 1.4f);
  EXPECT_FLOAT_EQ(BV_Anion_Radii[12], 1.35f);

  Set_BVS_Table();
  EXPECT_EQ(BVS_Table.front().Cation_Key, "AC+3");
  EXPECT_EQ(BVS_Table.back().Cation_Key, "ZR+4");
  const auto* b = row_of(BVS_Table, "B+3 ");
  // The search must succeed before the pointer is used in the arithmetic below.
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b - BVS_Table.data(), 17);  // row 18
  EXPECT_EQ(row_of(BVS_Table, "B+3"), b);
  EXPECT_EQ(row_of(BVS_Table, "FE+3") - BVS_Table.data(), 71);  // row 72, not FE+9
  const auto* h = row_of(BVS_Table, "H+1 ");
  EXPECT_FLOAT_EQ(h->d0[0], 0.569f);
  // H+1 has a B0 of its own, far from the usual 0.37, so the default must not overwrite tabulated
  // values.
  EXPECT_FLOAT_EQ(h->B0[0], 0.94f);
  EXPECT_EQ(h->Ref_Code[1], 34);
  // empty cell: 0 / 0.37 / 0
  const auto* ac = row_of(BVS_Table, "AC+3");
  EXPECT_EQ(ac->d0[5], 0.0f);
  EXPECT_FLOAT_EQ(ac->B0[5], 0.37f);
  EXPECT_EQ(ac->Ref_Code[5], 0);
  // the Sm-Cl d0 of its cited source
  EXPECT_FLOAT_EQ(row_of(BVS_Table, "SM+3")->d0[2], 2.466f);
  for (const auto& r : BVS_Table)
    for (int j = 0; j < N_Anions; ++j) {
      // A cell counts as filled when d0 is positive, and a reference code must go with it in both
      // directions: no value without a source and no source without a value.
      const bool f = r.d0[j] > 0.0f;
      EXPECT_EQ(f, r.Ref_Code[j] >= 1) << r.Cation_Key << " column " << j + 1;
      if (!f) {
        EXPECT_FLOAT_EQ(r.B0[j], 0.37f);
      }
    }
  Remove_BVS_Table();
}

TEST(BondValenceTables, AtomicPropertiesAndEnergyLandscape) {
  Set_Atomic_Prop_Table();
  ASSERT_EQ(Atomic_Prop_Table.size(), 183u);
  const auto& h = Atomic_Prop_Table.front();
  EXPECT_EQ(h.Species, "H+1 ");
  EXPECT_EQ(h.Charge, 1);
  EXPECT_FLOAT_EQ(h.Mass, 1.0079f);
  EXPECT_FLOAT_EQ(h.Eff_Radius, 0.37f);
  EXPECT_EQ(Atomic_Prop_Table.back().Species, "DU-1");
  // Both positions are found by a scan because the checks below index the table with them; -1
  // means not found.
  int ox = -1, oxx = -1;
  for (int i = 0; i < 183; ++i) {
    if (Atomic_Prop_Table[i].Species == "O-2 ") ox = i;
    if (Atomic_Prop_Table[i].Species == "OX-2") oxx = i;
  }
  EXPECT_EQ(Atomic_Prop_Table[ox].Charge, -2);
  // OX-2 is a second entry for the oxide ion under another key and has to keep the same softness
  // as O-2.
  EXPECT_FLOAT_EQ(Atomic_Prop_Table[oxx].Softness, Atomic_Prop_Table[ox].Softness);

  Set_BVEL_Table();
  ASSERT_EQ(BVEL_Table.size(), 132u);
  // A set drops duplicates, so 132 entries after 132 insertions prove that the keys are unique.
  // They are five characters wide to make room for "NH4+1".
  std::set<std::string> keys;
  for (const auto& r : BVEL_Table) {
    keys.insert(r.Cation_Key);
    EXPECT_EQ(r.Cation_Key.size(), 5u);
    EXPECT_EQ(r.Ref_Code, 33);
  }
  EXPECT_EQ(keys.size(), 132u);
  EXPECT_EQ(row_of(BVEL_Table, "LI+1") - BVEL_Table.data(), 1);
  EXPECT_EQ(row_of(BVEL_Table, "H+1 ") - BVEL_Table.data(), 0);
  // Keys are upper case and matched as such, so a mixed-case name finds nothing.
  EXPECT_EQ(row_of(BVEL_Table, "Li+1"), nullptr);
  EXPECT_EQ(row_of(BVEL_Table, "TI+2"), nullptr);
  const auto* cs = row_of(BVEL_Table, "CS+1");
  EXPECT_FLOAT_EQ(cs->Av_Coord, 11.79f);
  EXPECT_FLOAT_EQ(cs->D0, 0.23307f);

  // The energy-landscape rows agree with the soft oxide cells of the same cation.
  Set_SBVS_Table();
  int agree = 0;
  for (const auto& r : BVEL_Table) {
    // The soft table has four-character keys. Cutting "LI+1 " to four drops the padding, but
    // "NH4+1" would become "NH4+", so it is mapped to "NH+1" by hand.
    const auto* s = row_of(SBVS_Table, r.Cation_Key == "NH4+1" ? "NH+1" : r.Cation_Key.substr(0, 4));
    ASSERT_NE(s, nullptr) << r.Cation_Key;
    // A cation without an oxide cell has nothing to compare with. This skips one row, which is why
    // 131 of the 132 agree.
    if (s->d0[0] == 0.0f) continue;
    EXPECT_FLOAT_EQ(s->d0[0], r.R0) << r.Cation_Key;
    EXPECT_FLOAT_EQ(s->Av_Coord[0], r.Av_Coord) << r.Cation_Key;
    EXPECT_FLOAT_EQ(s->R_Cutoff[0], r.R_Cutoff) << r.Cation_Key;
    // Alpha is the reciprocal of B0, so their product must be 1 up to rounding.
    EXPECT_NEAR(r.Alpha * s->B0[0], 1.0, 1e-5) << r.Cation_Key;
    ++agree;
  }
  EXPECT_EQ(agree, 131);
  Remove_SBVS_Table();
  Remove_BVEL_Table();
  Remove_Atomic_Prop_Table();
}

// The pattern of the bond-valence table: the suite's counts of codes and B0
// values, less the cells of BI+2, SN+3 and one of reference 1 that no source gives.
TEST(BondValenceTables, TablePatternCodesAndB0) {
  Set_BVS_Table();
  int filled = 0;
  std::map<int, int> codes;
  std::map<float, int> b0;
  std::vector<std::string> empty_rows;
  std::array<int, N_Anions> per_col{};
  for (const auto& r : BVS_Table) {
    int n = 0;
    // Each filled cell is counted by code, by B0 and by column in one pass. B0 is a float map key,
    // which works because the looked-up constants are the same literals and need no tolerance.
    for (int j = 0; j < N_Anions; ++j)
      if (r.d0[j] > 0.0f) ++n, ++filled, ++codes[r.Ref_Code[j]], ++b0[r.B0[j]], ++per_col[j];
    EXPECT_LE(n, 12) << r.Cation_Key;
    if (n == 0) empty_rows.push_back(r.Cation_Key);
  }
  EXPECT_EQ(filled, 1309);  // the suite's 1312 less BI+2, SN+3 and one cell of reference 1
  EXPECT_EQ(empty_rows, (std::vector<std::string>{"BI+2", "SN+3"}));
  EXPECT_EQ(codes[2], 797);  // SI+4 O-2 of reference 2 (its sum in quartz 4.17)
  EXPECT_EQ(codes[5], 264);
  EXPECT_EQ(codes[1], 129);
  EXPECT_EQ(codes[16], 68);
  EXPECT_EQ(codes[10], 19);
  // The five codes above cover 1277 cells, so the other 16 codes share the remaining 32. Code 32
  // is tested with count because operator[] would create a missing key.
  EXPECT_EQ(codes.size(), 21u);
  EXPECT_EQ(codes.count(32), 1u);
  // These three B0 values cover 1300 of the 1309 cells; nine cells have a value of their own.
  EXPECT_EQ(b0[0.37f], 1180);
  EXPECT_EQ(b0[0.35f], 64);
  EXPECT_EQ(b0[0.4f], 56);
  EXPECT_EQ(per_col[12], 1);
  EXPECT_EQ(per_col[13], 4);
  for (int j = 0; j < 12; ++j) EXPECT_TRUE(per_col[j] >= 68 && per_col[j] <= 182) << j;
  Remove_BVS_Table();
}

// The pattern of filled and empty soft cells, their codes and ranges.
TEST(BondValenceTables, SoftTablePatternCodesAndRanges) {
  Set_SBVS_Table();
  int filled = 0, positive = 0, rows_of_one = 0;
  std::array<int, N_Anions> per_col{}, pos_col{};
  std::map<int, int> codes;
  std::map<float, int> cutoffs;
  std::set<std::pair<std::string, int>> code33, code35;
  // The minima start above and the maxima below the values in the table, so the first filled cell
  // replaces them.
  float d0_min = 9, d0_max = 0, b_min = 9, b_max = 0, nc_min = 99, nc_max = 0;
  for (const auto& r : SBVS_Table) {
    int n = 0;
    for (int j = 0; j < N_Anions; ++j) {
      // An empty soft cell is zero throughout, unlike the bond-valence table, where B0 stays at
      // 0.37.
      if (r.d0[j] <= 0.0f) {
        EXPECT_TRUE(r.B0[j] == 0.0f && r.Av_Coord[j] == 0.0f && r.R_Cutoff[j] == 0.0f && r.Ref_Code[j] == 0)
            << r.Cation_Key << " column " << j + 1;
        continue;
      }
      ++n, ++filled, ++per_col[j], ++codes[r.Ref_Code[j]], ++cutoffs[r.R_Cutoff[j]];
      EXPECT_TRUE(r.B0[j] > 0.0f && r.R_Cutoff[j] > 0.0f) << r.Cation_Key << " column " << j + 1;
      // The oxide column is left out because code 33 is usual there: 114 of its 116 cells lie in
      // it, and just the two exceptions are collected.
      if (r.Ref_Code[j] == 33 && j > 0) code33.insert({r.Cation_Key, j + 1});
      if (r.Ref_Code[j] == 35) code35.insert({r.Cation_Key, j + 1});
      d0_min = std::min(d0_min, r.d0[j]), d0_max = std::max(d0_max, r.d0[j]);
      b_min = std::min(b_min, r.B0[j]), b_max = std::max(b_max, r.B0[j]);
      // A filled cell may lack a coordination number, which is then 0. This holds for 649 - 444 =
      // 205 cells, among them all those of GE+2, NB+2 and TA+2.
      if (r.Av_Coord[j] > 0.0f) {
        ++positive, ++pos_col[j];
        nc_min = std::min(nc_min, r.Av_Coord[j]), nc_max = std::max(nc_max, r.Av_Coord[j]);
        EXPECT_TRUE(r.Cation_Key != "GE+2" && r.Cation_Key != "NB+2" && r.Cation_Key != "TA+2") << r.Cation_Key;
      }
    }
    EXPECT_TRUE(n >= 1 && n <= 9) << r.Cation_Key;
    // The comparison adds 1 for a row with a single filled cell and 0 otherwise.
    rows_of_one += n == 1;
  }
  EXPECT_EQ(filled, 649);
  // The columns add up to 649, as do the code and cutoff counts below, so a cell moved between
  // groups shows up even if the total holds. The last five columns are empty.
  EXPECT_EQ(per_col, (std::array<int, N_Anions>{148, 103, 92, 54, 47, 88, 55, 41, 21, 0, 0, 0, 0, 0}));
  EXPECT_EQ(positive, 444);
  // Equal to the count of filled oxide cells, so each of these has a coordination number.
  EXPECT_EQ(pos_col[0], 148);
  EXPECT_EQ(pos_col[6], 2);
  EXPECT_EQ(pos_col[7], 2);
  EXPECT_EQ(pos_col[8], 0);
  EXPECT_EQ(rows_of_one, 44);
  EXPECT_EQ(codes, (std::map<int, int>{{33, 116}, {34, 524}, {35, 9}}));
  EXPECT_EQ(cutoffs, (std::map<float, int>{{4.0f, 5}, {4.5f, 6}, {5.0f, 53}, {5.5f, 209}, {6.0f, 173}, {6.5f, 90},
                                           {7.0f, 100}, {7.5f, 11}, {8.0f, 2}}));
  EXPECT_EQ(code33, (std::set<std::pair<std::string, int>>{{"B+3 ", 4}, {"SB+5", 6}}));
  EXPECT_EQ(code35, (std::set<std::pair<std::string, int>>{
                        {"H+1 ", 2}, {"H+1 ", 6}, {"MO+2", 3}, {"MO+2", 6}, {"MO+3", 2}, {"MO+3", 3}, {"MO+3", 4},
                        {"MO+3", 6}, {"MO+4", 3}}));
  EXPECT_FLOAT_EQ(d0_min, 0.66653f);
  EXPECT_FLOAT_EQ(d0_max, 2.82304f);
  EXPECT_FLOAT_EQ(b_min, 0.315f);
  EXPECT_FLOAT_EQ(b_max, 0.786f);
  EXPECT_FLOAT_EQ(nc_min, 1.0f);
  EXPECT_FLOAT_EQ(nc_max, 12.75f);
  // Listed cells: GA+1 has no oxide cell, LI+1 with N-3 no coordination number.
  const auto* ga = row_of(SBVS_Table, "GA+1");
  // The row exists although its first column is empty, so finding a cation does not mean that it
  // has an oxide value.
  EXPECT_EQ(ga->d0[0], 0.0f);
  EXPECT_FLOAT_EQ(ga->d0[4], 2.38769f);
  const auto* li = row_of(SBVS_Table, "LI+1");
  EXPECT_GT(li->d0[8], 0.0f);
  EXPECT_EQ(li->Av_Coord[8], 0.0f);
  EXPECT_EQ(row_of(SBVS_Table, "RE+3")->d0[0], 0.0f);
  Remove_SBVS_Table();
}
