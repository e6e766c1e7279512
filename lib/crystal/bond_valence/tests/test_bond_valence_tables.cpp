#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "lib/crystal/bond_valence/bond_valence_tables.h"

using namespace TELK_Bond_Valence_Tables;

namespace {

template <class Row>
const Row* row_of(const std::vector<Row>& t, const std::string& key) {
  for (const Row& r : t)
    if (Equal_Key(r.Cation_Key, key)) return &r;
  return nullptr;
}

}  // namespace

TEST(BondValenceTables, SetRefillsInPlaceAndRemoveFrees) {
  Remove_BVS_Table();
  Remove_BVS_Table();  // not built: nothing happens
  EXPECT_TRUE(BVS_Table.empty());
  Set_BVS_Table();
  ASSERT_EQ(BVS_Table.size(), 247u);
  const auto* storage = BVS_Table.data();
  BVS_Table[0].d0[0] = 9.0f;
  Set_BVS_Table();
  EXPECT_EQ(BVS_Table.data(), storage);
  EXPECT_FLOAT_EQ(BVS_Table[0].d0[0], 2.24f);
  Remove_BVS_Table();
  EXPECT_TRUE(BVS_Table.empty());

  Set_SBVS_Table();
  const auto first = SBVS_Table;
  Remove_SBVS_Table();
  Set_SBVS_Table();
  ASSERT_EQ(SBVS_Table.size(), 168u);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(SBVS_Table[i].d0, first[i].d0);
  Remove_SBVS_Table();
}

TEST(BondValenceTables, KeysAndListedRows) {
  EXPECT_EQ(BV_References[0], "Unknown");
  EXPECT_NE(BV_References[2].find("(extrapolated)"), std::string::npos);
  for (const auto& r : BV_References) EXPECT_LE(r.size(), 80u);
  EXPECT_FLOAT_EQ(BV_Anion_Radii[0], 1.4f);
  EXPECT_FLOAT_EQ(BV_Anion_Radii[12], 1.35f);

  Set_BVS_Table();
  EXPECT_EQ(BVS_Table.front().Cation_Key, "AC+3");
  EXPECT_EQ(BVS_Table.back().Cation_Key, "ZR+4");
  const auto* b = row_of(BVS_Table, "B+3 ");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b - BVS_Table.data(), 17);  // row 18
  EXPECT_EQ(row_of(BVS_Table, "B+3"), b);
  EXPECT_EQ(row_of(BVS_Table, "FE+3") - BVS_Table.data(), 71);  // row 72, not FE+9
  const auto* h = row_of(BVS_Table, "H+1 ");
  EXPECT_FLOAT_EQ(h->d0[0], 0.569f);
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
  int ox = -1, oxx = -1;
  for (int i = 0; i < 183; ++i) {
    if (Atomic_Prop_Table[i].Species == "O-2 ") ox = i;
    if (Atomic_Prop_Table[i].Species == "OX-2") oxx = i;
  }
  EXPECT_EQ(Atomic_Prop_Table[ox].Charge, -2);
  EXPECT_FLOAT_EQ(Atomic_Prop_Table[oxx].Softness, Atomic_Prop_Table[ox].Softness);

  Set_BVEL_Table();
  ASSERT_EQ(BVEL_Table.size(), 132u);
  std::set<std::string> keys;
  for (const auto& r : BVEL_Table) {
    keys.insert(r.Cation_Key);
    EXPECT_EQ(r.Cation_Key.size(), 5u);
    EXPECT_EQ(r.Ref_Code, 33);
  }
  EXPECT_EQ(keys.size(), 132u);
  EXPECT_EQ(row_of(BVEL_Table, "LI+1") - BVEL_Table.data(), 1);
  EXPECT_EQ(row_of(BVEL_Table, "H+1 ") - BVEL_Table.data(), 0);
  EXPECT_EQ(row_of(BVEL_Table, "Li+1"), nullptr);
  EXPECT_EQ(row_of(BVEL_Table, "TI+2"), nullptr);
  const auto* cs = row_of(BVEL_Table, "CS+1");
  EXPECT_FLOAT_EQ(cs->Av_Coord, 11.79f);
  EXPECT_FLOAT_EQ(cs->D0, 0.23307f);

  // The energy-landscape rows agree with the soft oxide cells of the same cation.
  Set_SBVS_Table();
  int agree = 0;
  for (const auto& r : BVEL_Table) {
    const auto* s = row_of(SBVS_Table, r.Cation_Key == "NH4+1" ? "NH+1" : r.Cation_Key.substr(0, 4));
    ASSERT_NE(s, nullptr) << r.Cation_Key;
    if (s->d0[0] == 0.0f) continue;
    EXPECT_FLOAT_EQ(s->d0[0], r.R0) << r.Cation_Key;
    EXPECT_FLOAT_EQ(s->Av_Coord[0], r.Av_Coord) << r.Cation_Key;
    EXPECT_FLOAT_EQ(s->R_Cutoff[0], r.R_Cutoff) << r.Cation_Key;
    EXPECT_NEAR(r.Alpha * s->B0[0], 1.0, 1e-5) << r.Cation_Key;
    ++agree;
  }
  EXPECT_EQ(agree, 131);
  Remove_SBVS_Table();
  Remove_BVEL_Table();
  Remove_Atomic_Prop_Table();
}
