// Defaults of the magnetic structure and domain records.
#include <gtest/gtest.h>

#include "lib/symmetry/magnetic/magnetic_structure_record.h"

namespace MS = TELK_Magnetic_Symmetry;

// Fills a magnetic structure record with values unlike its defaults, calls Init_Magnetic_Structure
// and checks which ones go back. The descriptive fields, counts, vectors and basis functions are
// reset, while the symmetry operators and their texts survive. The domain record is checked as
// constructed, with no init call.
TEST(MagneticStructureRecord, InitRestoresDefaultsAndKeepsOperators) {
  MS::Magnetic_Structure_Type ms;
  ms.Model_Name = "AFM";
  ms.Coef_Frame = "Spherical_Frame";
  ms.Lattice = "I";
  ms.Centred = 2;
  ms.MCentred = 2;
  ms.Num_Lat = 2;
  ms.N_kv = 1;
  ms.Kv[0] = {0.5f, 0.0f, 0.0f};
  ms.N_basis[1] = -3;
  ms.Basis_fun[0][2][1][0] = {1.0f, -1.0f};
  ms.Irrep_id[0] = "mGM1+";
  ms.SymopSymb = {"x,y,z", "-x,-y,z"};
  ms.SymOp.resize(2);
  ms.SymOp[1].Rot[0][0] = -1;
  ms.MSymopSymb = {{"u,v,w"}, {"-u,-v,w"}};
  // Same shape as the texts above: two outer entries with one inner each, so [1][0] belongs to the
  // second operator.
  ms.MSymOp.assign(2, std::vector<MS::MSym_Oper_Type>(1));
  ms.MSymOp[1][0].Phas = 0.5f;

  MS::Init_Magnetic_Structure(ms);

  EXPECT_EQ(ms.Model_Name, "Unnamed Model");
  EXPECT_EQ(ms.Coef_Frame, "Crystal_Frame");
  EXPECT_EQ(ms.Lattice, "P");
  EXPECT_EQ(ms.Centred, 1);
  EXPECT_EQ(ms.MCentred, 1);
  EXPECT_EQ(ms.Num_Lat, 1);
  EXPECT_EQ(ms.N_kv, 0);
  EXPECT_EQ(ms.Kv[0][0], 0.0f);
  EXPECT_EQ(ms.N_basis[1], 0);
  EXPECT_EQ(ms.Basis_fun[0][2][1][0], std::complex<float>(0.0f, 0.0f));
  EXPECT_TRUE(ms.Irrep_id[0].empty());
  // The size is asserted first because the checks below read entry 1; had the call emptied the
  // lists, they would run past the end.
  ASSERT_EQ(ms.SymopSymb.size(), 2u);
  EXPECT_EQ(ms.SymopSymb[1], "-x,-y,z");
  EXPECT_EQ(ms.SymOp[1].Rot[0][0], -1);
  EXPECT_EQ(ms.MSymopSymb[1][0], "-u,-v,w");
  EXPECT_EQ(ms.MSymOp[1][0].Phas, 0.5f);
}

TEST(MagneticStructureRecord, DomainDefaults) {
  MS::Magnetic_Domain_Set_Type d;
  // One domain, matching the arrays below: matrix 0 is the unit matrix and carries the whole
  // population, while the second slot checked is zero.
  EXPECT_EQ(d.N_Domains, 1);
  EXPECT_FALSE(d.Chirality || d.Domain_Translations || d.Twin);
  EXPECT_EQ(d.Domain_Matrix[0][0][0], 1);
  EXPECT_EQ(d.Domain_Matrix[0][1][1], 1);
  EXPECT_EQ(d.Domain_Matrix[0][2][2], 1);
  EXPECT_EQ(d.Domain_Matrix[0][0][1], 0);
  EXPECT_EQ(d.Domain_Matrix[1][0][0], 0);
  EXPECT_EQ(d.Population[0][0], 1.0f);
  EXPECT_EQ(d.Population[0][1], 0.0f);
  EXPECT_EQ(d.Population[1][0], 0.0f);
  EXPECT_EQ(d.Population_Code[0][0], 0);
  EXPECT_TRUE(d.Domain_Label[0][0].empty());
}
