// Magnetic space groups from the database and their change of setting.
#include <gtest/gtest.h>

#include "lib/symmetry/magnetic/magnetic_database.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"
#include "lib/symmetry/magnetic/tests/magnetic_test_support.h"

namespace db = TELK_Magnetic_Database;
using namespace TELK_Magnetic_Symmetry;
using magnetic_test::Env_Guard;

// Builds magnetic space groups from the database with Set_Magnetic_Space_Group, by number or by
// symbol, and re-expresses them in other cells with Change_Magnetic_Setting. Failure is read from
// the shared Err_MagSym and its text, so a test checks the flag after the call it concerns. The
// database tables are shared too: a call whose sixth argument is true leaves them loaded for the
// next one, and a test that kept them releases them at its end. The last test checks one rule for
// the moment matrices over all 1651 groups.
TEST(MagneticGroups, RecordDefaultsAndInit) {
  Magnetic_Space_Group_Type g;
  EXPECT_TRUE(g.M_cell);
  EXPECT_FALSE(g.MxMyMz);
  g.Num_Lat = 2;
  g.CrystalSys = "Cubic";
  g.SymOp.resize(3);
  // The values put in above must outlive the call, while the two flags end up opposite to what
  // construction gave them.
  Init_Magnetic_Space_Group(g);
  EXPECT_FALSE(g.M_cell);
  EXPECT_TRUE(g.MxMyMz);
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.CrystalSys, "Cubic");
  EXPECT_EQ(g.SymOp.size(), 3u);
}

TEST(MagneticGroups, UnsetVariableGivesTheLoadersMessage) {
  Env_Guard env("ZANDROVI", std::nullopt);
  Magnetic_Space_Group_Type g;
  // A stale value, so that the 0 expected below proves the failed call reset the record and did
  // not just leave it alone.
  g.Multip = 7;
  Set_Magnetic_Space_Group("Pnma", "", g);
  EXPECT_TRUE(Err_MagSym);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message is held only to the length limit below.
  EXPECT_EQ(Err_MagSym_Mess.rfind(" => The ZANDROVI environment variable is not defined!", 0), 0u);
  EXPECT_LE(Err_MagSym_Mess.size(), 150u);
  EXPECT_EQ(g.Multip, 0);
  EXPECT_FALSE(db::magnetic_db_allocated);
}

TEST(MagneticGroups, ByNumberAndSymbol) {
  Magnetic_Space_Group_Type g, h;
  Set_Magnetic_Space_Group("62", "", g);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  EXPECT_EQ(g.Sh_number, 62);
  EXPECT_FALSE(db::magnetic_db_allocated);  // released without keep_database
  // Text after the number is passed over: "5 x" selects group 5.
  Set_Magnetic_Space_Group("5 x", "", g, nullptr, std::nullopt, true);
  EXPECT_EQ(g.Sh_number, 5);
  EXPECT_TRUE(db::magnetic_db_allocated);
  // Pnma (62.441) and its OG symbol give the same group.
  Set_Magnetic_Space_Group("Pnma", "", g, nullptr, std::nullopt, true);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  EXPECT_EQ(g.BNS_num, "62.441");
  EXPECT_EQ(g.MagType, 1);
  EXPECT_EQ(g.Parent_num, 62);
  EXPECT_EQ(g.Parent_spg, "Pnma");
  EXPECT_EQ(g.CrystalSys, "Orthorhombic");
  // Multip is the product of the three counts below: NumOps 4 x Centred 2 x Num_Lat 1 = 8.
  EXPECT_EQ(g.Multip, 8);
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Centre, "Centrosymmetric, -1@the origin");
  EXPECT_EQ(g.NumOps, 4);
  EXPECT_TRUE(g.Standard_setting);
  EXPECT_EQ(g.trn_to_standard, "a,b,c;0,0,0");
  EXPECT_EQ(g.SymopSymb[0], "x,y,z");
  EXPECT_EQ(g.MSymopSymb[0], "u,v,w");
  // A type 4 group by its OG symbol: lattice part of the BNS symbol, parent
  // from the OG number and symbol.
  Set_Magnetic_Space_Group("P_2s1", "", g, nullptr, std::nullopt, true);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  EXPECT_EQ(g.BNS_symb, "P_S1");
  EXPECT_EQ(g.Lat_type, "P_S");
  EXPECT_EQ(g.Parent_spg, "P1");
  // The one anti-translation is half of c, a translation combined with time reversal.
  EXPECT_EQ(g.Num_aLat, 1);
  EXPECT_FLOAT_EQ(g.aLatt_trans[0][2], 0.5f);
  // Parent given: symbol, number, transformation.
  const std::string parent = "Pmmm 47 a,2b,c;0,0,0";
  Set_Magnetic_Space_Group("62", "", h, &parent, std::nullopt, true);
  EXPECT_EQ(h.Parent_spg, "Pmmm");
  EXPECT_EQ(h.Parent_num, 47);
  EXPECT_EQ(h.trn_from_parent, "a,2b,c;0,0,0");
  // With no number between symbol and transformation the parent number stays 0; it is not looked
  // up from "Pmmm".
  const std::string parent2 = "Pmmm a,2b,c;0,0,0";
  Set_Magnetic_Space_Group("62", "", h, &parent2, std::nullopt, true);
  EXPECT_EQ(h.Parent_num, 0);
  EXPECT_EQ(h.trn_from_parent, "a,2b,c;0,0,0");
  // Magnetic-CIF notation of the operator texts.
  Set_Magnetic_Space_Group("Pnma", "", h, nullptr, true, true);
  // The fifth argument changes the moment text alone; the position text is the same in both
  // notations.
  EXPECT_EQ(h.SymopSymb[0], "x,y,z");
  EXPECT_EQ(h.MSymopSymb[0], "mx,my,mz");
  db::release_magnetic_tables();
}

TEST(MagneticGroups, IllegalNumbersAndSymbols) {
  Magnetic_Space_Group_Type g;
  // One past the last group, 1651.
  Set_Magnetic_Space_Group("1652", "", g);
  EXPECT_TRUE(Err_MagSym);
  EXPECT_EQ(Err_MagSym_Mess, " => The number of the Shubnikov group: 1652 is illegal!");
  // Valid as a BNS number, but text with a point is taken as a symbol; it is not cut down to group
  // 62 the way "5 x" is to 5.
  Set_Magnetic_Space_Group("62.441", "", g);
  EXPECT_EQ(Err_MagSym_Mess, " => The BNS symbol: 62.441 is illegal! ");
  Set_Magnetic_Space_Group("pnma", "", g);  // case matters
  EXPECT_TRUE(Err_MagSym);
  EXPECT_EQ(g.Multip, 0);
}

TEST(MagneticGroups, SettingChanges) {
  Magnetic_Space_Group_Type std_g, g;
  Set_Magnetic_Space_Group("Pnma", "", std_g, nullptr, std::nullopt, true);
  // The identity given directly.
  Change_Magnetic_Setting("a,b,c;0,0,0", std_g, g);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  // Even the identity counts as a change: the flag drops although the operators and their order
  // stay the same.
  EXPECT_FALSE(g.Standard_setting);
  EXPECT_EQ(g.Multip, std_g.Multip);
  EXPECT_EQ(g.trn_from_standard, "a,b,c;0,0,0   -> det:   1.00");
  EXPECT_TRUE(g.trn_from_parent.empty());
  for (int i = 0; i < g.Multip; ++i) EXPECT_EQ(g.SymopSymb[i], std_g.SymopSymb[i]);
  // Doubling c: twice the operators, one new centring, lattice Z.
  Set_Magnetic_Space_Group("Pnma", "a,b,2c;0,0,0", g, nullptr, std::nullopt, true);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  // The cell volume doubles, so 8 operators become 16 and one lattice point becomes two. The old c
  // axis is (0,0,1/2) in the new cell and turns into the centring checked below.
  EXPECT_EQ(g.Multip, 16);
  EXPECT_EQ(g.Num_Lat, 2);
  EXPECT_EQ(g.Lat_type, "Z");
  EXPECT_FLOAT_EQ(g.Latt_trans[1][2], 0.5f);
  EXPECT_EQ(g.trn_to_standard, "a,b,c/2;0,0,0");
  // An origin shift moves the centre off the origin.
  Change_Magnetic_Setting("a,b,c;1/4,1/4,1/4", std_g, g);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  // Moving the origin by 1/4 on each axis gives the inversion a translation of 1/2 on each, which
  // is no lattice vector of P. The centre can then no longer be factored out: 4 operators x 2
  // become 8 x 1, with Multip unchanged.
  EXPECT_EQ(g.Centred, 1);
  EXPECT_EQ(g.NumOps, 8);
  // A C-centred group doubled along c: all four centrings are listed.
  Set_Magnetic_Space_Group("Cmcm", "a,b,2c;0,0,0", g, nullptr, std::nullopt, true);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  // C gives (0,0,0) and (1/2,1/2,0), and the old c adds (0,0,1/2) to both. Multip is then 4
  // operators x 2 for the centre x 4 centrings = 32.
  EXPECT_EQ(g.Num_Lat, 4);
  EXPECT_EQ(g.Multip, 32);
  EXPECT_EQ(g.NumOps, 4);
  // Refusals.
  Change_Magnetic_Setting("  ", std_g, g);
  EXPECT_EQ(Err_MagSym_Mess, " => The string containing the setting change is empty!");
  Change_Magnetic_Setting("a/2,b,c;0,0,0", std_g, g);
  EXPECT_EQ(Err_MagSym_Mess, " => The transformation matrix should have a positive determinant!");
  // Swapping two axes gives determinant -1, a left-handed cell.
  Change_Magnetic_Setting("b,a,c;0,0,0", std_g, g);
  EXPECT_TRUE(Err_MagSym);
  Change_Magnetic_Setting("a,b,q;0,0,0", std_g, g);
  EXPECT_TRUE(Err_MagSym);
  db::release_magnetic_tables();
}

// Every group of the database, grey ones included, acts on moments by
// Phas det(R) R; the grey groups' tables hold zeros there.
TEST(MagneticGroups, MomentActionOfEveryGroup) {
  Magnetic_Space_Group_Type g;
  int grey = 0;
  for (int h = 1; h <= 1651; ++h) {
    // The tables stay loaded while h < 1651, and the call for the last group releases them.
    // Without this each of the 1651 calls would load them again.
    Set_Magnetic_Space_Group(std::to_string(h), "", g, nullptr, std::nullopt, h < 1651);
    ASSERT_FALSE(Err_MagSym) << h << ": " << Err_MagSym_Mess;
    // The comparison adds 1 for a grey group, so the sum should reach one per space group type,
    // 230.
    grey += g.MagType == 2;
    for (int k = 0; k < g.Multip; ++k) {
      const auto& r = g.SymOp[k].Rot;
      const int det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
      // A moment is an axial vector, hence the determinant, and time reversal adds its own sign.
      // For the inversion without time reversal f = 1 x -1, and f times minus the unit matrix is
      // the unit matrix.
      const int f = static_cast<int>(g.MSymOp[k].Phas) * det;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ASSERT_EQ(g.MSymOp[k].Rot[i][j], f * r[i][j]) << g.BNS_num << " operator " << k + 1;
    }
  }
  EXPECT_EQ(grey, 230);
  // P-11' (2.5): the inversion leaves a moment as it is.
  Set_Magnetic_Space_Group("5", "", g);
  ASSERT_FALSE(Err_MagSym) << Err_MagSym_Mess;
  EXPECT_EQ(g.MagType, 2);
  // The identity and the inversion only: the time-reversed copy of each, which would read
  // -u,-v,-w, is not listed.
  ASSERT_EQ(g.Multip, 2);
  EXPECT_EQ(g.MSymopSymb[0], "u,v,w");
  EXPECT_EQ(g.MSymopSymb[1], "u,v,w");
}
