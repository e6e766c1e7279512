// The fixture control files: a neutron pattern with background points, two
// patterns, a magnetic phase and two phases with commands, limits and a
// linear restraint.  Expected fields from the line formats, by hand.
#include <gtest/gtest.h>

#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;

void read_ok(Control_File_Model& m, const std::string& name) {
  pcr_test::read_file(m, pcr_test::data_path(name));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
}

TEST(NeutronFixture, GeneralSectionBackgroundAndSwitches) {
  Control_File_Model m;
  read_ok(m, "neutron.pcr");
  const auto& p = m.Pattern(1);
  EXPECT_FLOAT_EQ(m.Global_Chi2, 3.75f);
  EXPECT_TRUE(m.Aut);
  EXPECT_TRUE(p.Neutron_Like);
  EXPECT_FLOAT_EQ(p.Wdt, 3.0f);     // at least 3
  EXPECT_FLOAT_EQ(m.Eps, 0.01f);    // 0.0005 is raised
  EXPECT_EQ(m.NCY, 15);
  EXPECT_TRUE(p.Vary_Flag);
  EXPECT_EQ(p.Vary_Line, "VARY backgd zero");
  EXPECT_TRUE(p.Fix_Flag);
  EXPECT_EQ(p.Fix_Line, "FIX scale");
  ASSERT_EQ(p.Bkpos_Points.size(), 4u);
  EXPECT_FLOAT_EQ(p.Bkpos_Points[3], 140.0f);
  EXPECT_FLOAT_EQ(p.Glb[13], 200.0f);
  EXPECT_FLOAT_EQ(p.Glb[16], 160.0f);
  // VARY backgd: points outside the excluded region with a zero code.
  EXPECT_FLOAT_EQ(p.Glb_Code[13], 1.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[14], 11.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[15], 0.0f);  // 90 lies in 85..95
  EXPECT_FLOAT_EQ(p.Glb_Code[16], 1.0f);
  EXPECT_TRUE(p.Bkg_Refined);
  ASSERT_EQ(p.Excl_Low.size(), 1u);
  EXPECT_FLOAT_EQ(p.Excl_High[0], 95.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[0], 1.0f);  // VARY zero
  EXPECT_EQ(m.Plot_Pattern, 1);
  EXPECT_FLOAT_EQ(p.Plot_Min, 20.0f);
  EXPECT_FLOAT_EQ(p.Plot_Max, 140.0f);
  EXPECT_EQ(p.Ls2, 4);
}

TEST(NeutronFixture, PhaseAtomsAndCell) {
  Control_File_Model m;
  read_ok(m, "neutron.pcr");
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Phase_Name, "Ni  VARY xyz FIX b");
  ASSERT_EQ(m.Atom_Count(), 2);
  const auto& ni = m.Atom(1);
  EXPECT_EQ(ni.N_type, 2);
  EXPECT_FLOAT_EQ(ni.Slots.Par(13), 0.003f);
  // Aut: "VARY xyz" gives the coordinates codes that the site then fixes,
  // "FIX b" clears the displacement codes.
  for (int c = 1; c <= 3; ++c) EXPECT_FLOAT_EQ(ni.Slots.Code(c), 0.0f);
  EXPECT_FLOAT_EQ(ni.Slots.Code(15), 0.0f);
  EXPECT_FLOAT_EQ(ni.Slots.Par(18), 0.0f);
  const auto& h = m.Atom(2);
  EXPECT_EQ(h.Atom_Lab, "H1");
  EXPECT_EQ(h.Atom_Line_Rest.substr(0, 14), "# interstitial");
  const auto& pp = m.In_Pattern(1, 1);
  EXPECT_EQ(ph.Cell_Info.substr(0, 9), "# cubic N");
  EXPECT_EQ(ph.Cell_Info.size(), 80u);
  // The cubic constraint: b = c = a, their codes that of a.
  for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(pp.Phase_Cell[static_cast<std::size_t>(j)], 3.524f);
  EXPECT_FLOAT_EQ(pp.Slots.Code(7), 41.0f);
  EXPECT_FLOAT_EQ(pp.Slots.Code(8), 41.0f);
  EXPECT_EQ(m.Maximum_Lcode, 10);  // six numbers handed out, then left unused by the sites
}

TEST(TwoPatternFixture, LayoutWeightsFilesAndContributions) {
  Control_File_Model m;
  read_ok(m, "two-patterns.pcr");
  EXPECT_FALSE(m.Single_Format);
  EXPECT_EQ(m.Npatt, 2);
  EXPECT_NEAR(m.Pattern(1).W_PAT, 0.6667f, 1e-4f);
  EXPECT_NEAR(m.Pattern(2).W_PAT, 0.3333f, 1e-4f);
  EXPECT_EQ(m.Pattern(1).Dat_Name, "SiC_Zn");
  EXPECT_EQ(m.Pattern(1).Dat_Ext, ".dat");
  EXPECT_EQ(m.Pattern(2).Dat_Name, "D1A5");
  EXPECT_EQ(m.Pattern(2).Dat_Ext, ".dat");
  EXPECT_EQ(m.Pattern(1).Job, 0);
  EXPECT_EQ(m.Pattern(2).Job, 1);
  EXPECT_TRUE(m.Pattern(2).Neutron_Like);
  const auto& w = m.Arrays.WGHT[0];
  EXPECT_TRUE(w.Refine);
  EXPECT_FLOAT_EQ(w.Coef[0], 0.5f);
  EXPECT_FLOAT_EQ(w.Coef[5], 0.25f);
  EXPECT_FLOAT_EQ(m.Arrays.WGHT[1].Coef[0], 0.2f);  // allocated default
  EXPECT_EQ(m.Pattern(1).Ins, 10);
  EXPECT_EQ(m.Pattern(2).Ls2, 4);
  EXPECT_EQ(m.Pattern(1).Ls2, 4);  // the plotted pattern (1, no "Pattern to plot" line)
  EXPECT_FLOAT_EQ(m.Pattern(2).Lambda[0], 1.9114f);
  EXPECT_FLOAT_EQ(m.Pattern(2).Thmax, 150.0f);
  EXPECT_FLOAT_EQ(m.Pattern(2).Glb[0], -0.02f);
  EXPECT_FLOAT_EQ(m.Pattern(2).Glb_Code[13], 31.0f);
  EXPECT_EQ(m.In_Pattern(1, 1).Phase_Contrib, 1);
  EXPECT_EQ(m.In_Pattern(1, 2).Phase_Contrib, 0);
  EXPECT_EQ(m.In_Pattern(1, 1).Npr_Phase, 7);
  EXPECT_EQ(m.In_Pattern(1, 1).Jtyp, 0);
  EXPECT_EQ(m.In_Pattern(1, 2).Jtyp, 1);  // not contributing, More 0: the pattern's Job
  EXPECT_EQ(m.In_Pattern(1, 2).Npr_Phase, 5);
  // Hexagonal cell: the metric slots from the constrained cell.
  const auto& s = m.In_Pattern(1, 1).Slots;
  const float a = 2.665f, c = 4.947f;
  EXPECT_NEAR(s.Par(6), 4.0f / (3.0f * a * a), 1e-6f);
  EXPECT_NEAR(s.Par(8), 1.0f / (c * c), 1e-6f);
  EXPECT_NEAR(s.Par(11), 4.0f / (3.0f * a * a), 1e-6f);  // 2 G*12
  EXPECT_NEAR(s.Par(9), 0.0f, 1e-7f);
  EXPECT_EQ(m.In_Pattern(1, 2).Slots.Par(1), 0.0f);  // never read
  EXPECT_EQ(m.Phase(1).Laue, 12);
  EXPECT_EQ(m.Phase(1).Nsym, 12);
}

TEST(MagneticFixture, OperatorsMomentsAndPropagationVector) {
  Control_File_Model m;
  read_ok(m, "magnetic.pcr");
  ASSERT_EQ(m.Nph, 2);
  const auto& ph = m.Phase(2);
  EXPECT_EQ(ph.Jbt, 1);
  EXPECT_EQ(ph.Isy, -1);
  EXPECT_EQ(ph.Nsym, 2);
  EXPECT_EQ(ph.Cen, 1);
  EXPECT_EQ(ph.MagMat, 1);
  EXPECT_EQ(ph.User_Ops, -1);
  EXPECT_EQ(ph.N_SymLines, 4);
  EXPECT_EQ(ph.Sym_Lines[1], "MSYM u,v,w,0.0");
  ASSERT_EQ(ph.Op_Rot.size(), 2u);
  EXPECT_EQ(ph.Op_Rot[0], 1);
  EXPECT_EQ(ph.Op_Rot[1], -1);
  EXPECT_EQ(ph.Op_Matrices[0].Mag_Rot[0], 1);
  EXPECT_EQ(ph.Op_Matrices[1].Mag_Rot[0], 1);
  EXPECT_FLOAT_EQ(ph.Fac_SF, 1.0f);
  ASSERT_EQ(m.Atom_Count(), 3);
  const auto& mn = m.Atom(3);
  EXPECT_EQ(mn.Atom_Typ, "MMN2");
  EXPECT_EQ(mn.Mag, 1);
  EXPECT_EQ(mn.Vek, 1);
  EXPECT_EQ(mn.N_type, 1);
  EXPECT_FLOAT_EQ(mn.Slots.Par(6), 4.0f);
  EXPECT_FLOAT_EQ(mn.Slots.Code(6), 51.0f);
  EXPECT_FLOAT_EQ(mn.Slots.Par(8), 15.0f);
  ASSERT_GE(ph.Kvec_Used.size(), 2u);
  EXPECT_EQ(ph.Kvec_Used[1], 1);
  // A moment component above 14 gives the warning, nothing more.
  bool warned = false;
  for (const auto& l : m.Screen_Log) warned = warned || l.find("exceeds 14 muB!") != std::string::npos;
  EXPECT_TRUE(warned);
  ASSERT_EQ(ph.Kvec.size(), 1u);
  EXPECT_FLOAT_EQ(ph.Kvec[0][0], 0.5f);
  EXPECT_FALSE(ph.Chiral_Flag);                  // (1/2 0 0) is equivalent to its opposite
  EXPECT_EQ(m.In_Pattern(2, 1).Irf, -1);         // 0 becomes -1 with propagation vectors
  EXPECT_EQ(m.In_Pattern(1, 1).Irf, 0);
  EXPECT_EQ(m.Atom(1).Atom_Lab, "Mn");
  EXPECT_EQ(m.Phase(1).Nsym, 24);
}

TEST(TwoPhaseFixture, CommandsLimitsAndRestraint) {
  Control_File_Model m;
  read_ok(m, "sic-zn.pcr");
  const auto& sic = m.Phase(1);
  EXPECT_EQ(sic.N_Commands, 2);
  EXPECT_EQ(sic.Command_Lines[1], "DLIM 1 1.2");
  EXPECT_EQ(sic.Content_Flag, -1);
  EXPECT_EQ(m.N_Content, 2);
  EXPECT_EQ(m.Content_Symbol[0], "Si");
  EXPECT_EQ(m.Content_Z[0], 14);
  EXPECT_EQ(m.Content_Count[1], 4);
  EXPECT_EQ(m.Content_Z[1], 6);
  EXPECT_EQ(sic.Cen, 1);  // F -4 3 m has no centre
  EXPECT_EQ(sic.Nsym, 24);
  EXPECT_FLOAT_EQ(sic.Fac_SF, 4.0f);
  EXPECT_EQ(m.Atom_Offset(2), 2);
  EXPECT_EQ(m.Atom(3).Atom_Lab, "Zn");
  EXPECT_FLOAT_EQ(m.Atom(3).Slots.Code(4), 81.0f);
  // Limits.
  const auto& a = m.Arrays;
  EXPECT_EQ(a.ILI[0], 7);
  EXPECT_EQ(a.ILI[1], 11);
  EXPECT_FLOAT_EQ(a.VLIM1[6], 4.3f);
  EXPECT_FLOAT_EQ(a.VLIM2[10], 2.7f);
  EXPECT_EQ(a.NUMPAR[6], 1);
  EXPECT_EQ(a.NAMPAR[6], "Cell_A_p            ");  // eight characters, blank-filled to 20
  EXPECT_FLOAT_EQ(a.DVX[1], 0.01f);
  EXPECT_FLOAT_EQ(a.VX[1], 1.0f);
  EXPECT_EQ(a.JPOUT[0], 1);
  // The linear restraint.
  ASSERT_EQ(m.Linear_Restraints.size(), 1u);
  const auto& lr = m.Linear_Restraints[0];
  EXPECT_EQ(lr.LR_Ident, "Scales");
  EXPECT_EQ(lr.LR_Ncoef, 2);
  EXPECT_FLOAT_EQ(lr.LR_Sigma, 0.01f);
  EXPECT_EQ(lr.LR_Par[0], 5);
  EXPECT_EQ(lr.LR_Par[1], 9);
  // Zn's hexagonal constraint ties b and gamma to a's code.
  const auto& s = m.In_Pattern(2, 1).Slots;
  EXPECT_FLOAT_EQ(s.Code(7), 111.0f);
  EXPECT_FLOAT_EQ(s.Code(11), 111.0f);
  EXPECT_FLOAT_EQ(s.Code(8), 121.0f);
}

}  // namespace
