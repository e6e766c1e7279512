// Magnetic space groups as magnetic structure records and back.
#include <gtest/gtest.h>

#include "lib/symmetry/magnetic/magnetic_structures.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;

// Checks the conversion between magnetic groups and structure records from three sides. One test
// sends 1651 numbered groups out and back and compares them operator by operator, in the same
// order. Another alters one group between calls, so that each refusal or success depends on the
// fields just set. The last converts a record filled in by hand.
TEST(StructureConversion, EveryDatabaseGroupRoundTrips) {
  int checked = 0;
  for (int n = 1; n <= 1651; ++n) {
    ms::Magnetic_Space_Group_Type g, back;
    ms::Set_Magnetic_Space_Group(std::to_string(n), "", g, nullptr, std::nullopt, n < 1651);
    ASSERT_FALSE(ms::Err_MagSym) << n << ms::Err_MagSym_Mess;
    ms::Magnetic_Structure_Type st;
    ms::Magnetic_Structure_From_Group(g, "MC", st);
    ASSERT_FALSE(ms::Err_MagSym) << n << ms::Err_MagSym_Mess;
    ASSERT_EQ(st.NumOps, g.Multip);
    ASSERT_EQ(st.N_kv, 1);
    ms::Magnetic_Group_From_Structure(st, back);
    ASSERT_FALSE(ms::Err_MagSym) << n << ms::Err_MagSym_Mess;
    // Stops the test before the loop below indexes back with the count of g.
    ASSERT_EQ(back.Multip, g.Multip) << n;
    EXPECT_EQ(back.BNS_symb, g.BNS_symb);
    for (int i = 0; i < g.Multip; ++i) {
      ASSERT_EQ(back.SymOp[i].Rot, g.SymOp[i].Rot) << n << " " << i;
      for (int j = 0; j < 3; ++j) {
        // Translations need to agree only up to whole cells: 0 against 1 gives d = -1, which
        // rounds to -1 and leaves 0.
        const float d = back.SymOp[i].Tr[j] - g.SymOp[i].Tr[j];
        ASSERT_NEAR(d - std::round(d), 0.0f, 1e-5f) << n << " " << i;
      }
      ASSERT_EQ(back.MSymOp[i].Rot, g.MSymOp[i].Rot) << n << " " << i;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 1651);
}

TEST(StructureConversion, ModesAndTheirRefusals) {
  ms::Magnetic_Space_Group_Type g;
  ms::Set_Magnetic_Space_Group("Pn'ma'", "", g);
  ms::Magnetic_Structure_Type st;
  // An unknown mode text is no error; the record just holds no operators.
  ms::Magnetic_Structure_From_Group(g, "xx", st);
  EXPECT_FALSE(ms::Err_MagSym);
  EXPECT_EQ(st.Model_Name, "Unnamed Model");
  EXPECT_EQ(st.NumOps, 0);
  g.M_cell = false;
  ms::Magnetic_Structure_From_Group(g, "Mc", st);
  EXPECT_TRUE(ms::Err_MagSym);
  g.Parent_num = 0;
  g.Parent_spg = "";
  g.trn_from_parent = "a,b,c;0,0,0";
  ms::Magnetic_Structure_From_Group(g, "cc", st);
  EXPECT_TRUE(ms::Err_MagSym);
  // The parent symbol alone lifts the refusal; Parent_num is still 0.
  g.Parent_spg = "P n m a";
  ms::Magnetic_Structure_From_Group(g, "CC", st);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(st.Model_Name, "Using the crystal cell and k-ve");
  EXPECT_EQ(st.Lattice, "P");
  if (g.MxMyMz) {
    EXPECT_EQ(st.MSymopSymb[0][0], "u,v,w, 0.0");
  }
}

TEST(StructureConversion, CentreAndCentringAreExpanded) {
  ms::Magnetic_Structure_Type st;
  st.NumOps = 1;
  st.N_MSym = 1;
  st.N_kv = 1;
  st.Centred = 2;
  st.MCentred = 1;  // the centre is primed
  st.Num_Lat = 2;
  st.Latt_trans[1] = {0.5f, 0.5f, 0.5f};
  st.SymOp = {TELK_Crystallographic_Symmetry::Sym_Oper_Type{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {}}};
  st.MSymOp = {{TELK_Crystallographic_Symmetry::MSym_Oper_Type{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 0.0f}}};
  ms::Magnetic_Space_Group_Type g;
  ms::Magnetic_Group_From_Structure(st, g);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  // One operator, doubled by the centre and doubled again by the centring.
  ASSERT_EQ(g.Multip, 4);
  EXPECT_EQ(g.SymopSymb[1], "-x,-y,-z");
  // Inversion leaves an axial moment unchanged, so these signs come from the prime.
  EXPECT_EQ(g.MSymopSymb[1], "-mx,-my,-mz");
  EXPECT_EQ(g.SymopSymb[3], "-x+1/2,-y+1/2,-z+1/2");
  // Only Kv differs from the accepted record above.
  st.Kv[0] = {0.5f, 0.0f, 0.0f};
  ms::Magnetic_Group_From_Structure(st, g);
  EXPECT_TRUE(ms::Err_MagSym);
}

}  // namespace
