// The minimal NaCl control file (X-ray, one phase, one-pattern layout): the
// fields as the line formats give them.
#include <gtest/gtest.h>

#include <cmath>

#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;

// Each TEST_F runs on a fresh fixture, so the file is read anew for each one and a test cannot see
// changes that another made to m. A failed ASSERT in SetUp keeps the test body from running, so
// the bodies below may take a completed read for granted.
class NaclFile : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("nacl-min.pcr"));
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  }
  Control_File_Model m;
};

TEST_F(NaclFile, HeadAndGeneralSection) {
  EXPECT_EQ(m.Title, "NaCl X-ray Cu Ka, minimal single-pattern test");
  EXPECT_TRUE(m.Single_Format);
  EXPECT_EQ(m.Npatt, 1);
  EXPECT_EQ(m.Nph, 1);
  const auto& p = m.Pattern(1);
  EXPECT_EQ(p.Job, 0);
  EXPECT_EQ(p.Npr, 5);
  EXPECT_EQ(p.Nba, 0);
  EXPECT_EQ(p.Nba_Sign, 1);
  EXPECT_FALSE(p.Neutron_Like);
  EXPECT_EQ(p.Ioc, 1);
  EXPECT_EQ(m.Pcr, 1);
  EXPECT_EQ(p.Prf, 1);
  EXPECT_EQ(p.Ins, 10);
  // A value the reader sets for the plot, not a plain copy of a file field; the two-pattern
  // fixture expects the same 4 for its plotted pattern.
  EXPECT_EQ(p.Ls2, 4);  // the single-run plot request
  EXPECT_FLOAT_EQ(p.Lambda[0], 1.540560f);
  EXPECT_FLOAT_EQ(p.Lambda[1], 1.544390f);
  EXPECT_FLOAT_EQ(p.Lambda_Weight[1], 0.5f);
  EXPECT_FLOAT_EQ(p.Bkpos, 40.0f);
  EXPECT_FLOAT_EQ(p.Wdt, 8.0f);
  EXPECT_FLOAT_EQ(p.Cthm, 0.91f);
  EXPECT_EQ(m.NCY, 10);
  EXPECT_FLOAT_EQ(m.Eps, 0.1f);
  EXPECT_FLOAT_EQ(p.Thmin, 20.0f);
  EXPECT_FLOAT_EQ(p.Step, 0.02f);
  EXPECT_FLOAT_EQ(p.Thmax, 120.0f);
  EXPECT_FLOAT_EQ(p.Plot_Min, 20.0f);
  EXPECT_FLOAT_EQ(p.Plot_Max, 120.0f);
  EXPECT_FALSE(p.Vary_Flag);
  EXPECT_FALSE(p.Fix_Flag);
  EXPECT_EQ(m.N_Refined, 11);
}

TEST_F(NaclFile, InstrumentAndBackgroundBlock) {
  const auto& p = m.Pattern(1);
  EXPECT_FLOAT_EQ(p.Glb[0], 0.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[0], 11.0f);
  EXPECT_FLOAT_EQ(p.Glb[8], 1.540560f);
  EXPECT_EQ(p.MORE, 0);
  EXPECT_FLOAT_EQ(p.Glb[13], 100.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[13], 21.0f);
  EXPECT_FLOAT_EQ(p.Glb_Code[14], 31.0f);
}

TEST_F(NaclFile, PhaseAtomsAndSymmetry) {
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Phase_Name, "NaCl");
  EXPECT_EQ(ph.Nat, 2);
  EXPECT_EQ(ph.Jbt, 0);
  EXPECT_EQ(ph.Isy, 0);
  EXPECT_EQ(ph.K_Equiv_Flag, "N");
  EXPECT_EQ(ph.SpG_Symbol, "F m -3 m");
  EXPECT_EQ(ph.SpG.Spg_Num, 225);
  EXPECT_EQ(ph.Laue, 14);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.Nsym, 24);  // 192 / 4 centring / 2 inversion
  // The two factors that reduce the operator list come back here: 4 lattice points times 2 for the
  // inversion centre (Cen 2) gives 8. The integer on the next line is its square, 8 * 8 = 64.
  EXPECT_FLOAT_EQ(ph.Fac_SF, 8.0f);
  EXPECT_EQ(ph.Fac_SF2, 64);
  const auto& pp = m.In_Pattern(1, 1);
  EXPECT_EQ(pp.Npr_Phase, 5);
  EXPECT_EQ(pp.Phase_Contrib, 1);
  EXPECT_EQ(pp.Jtyp, 0);
  EXPECT_FLOAT_EQ(pp.Pref_hkl[0][2], 1.0f);
  EXPECT_FLOAT_EQ(pp.Brind, 1.0f);
  ASSERT_EQ(m.Atom_Count(), 2);
  const auto& na = m.Atom(1);
  const auto& cl = m.Atom(2);
  EXPECT_EQ(na.Atom_Lab, "Na");
  EXPECT_EQ(cl.Atom_Typ, "Cl");
  EXPECT_FLOAT_EQ(cl.Slots.Par(1), 0.5f);
  EXPECT_FLOAT_EQ(na.Slots.Par(4), 1.0f);
  EXPECT_FLOAT_EQ(na.Slots.Par(5), 0.02083f);
  // The occupancies of Na and Cl carry separate codes, 41 and 51, so they are refined as two
  // parameters and no constraint ties them.
  EXPECT_FLOAT_EQ(na.Slots.Code(4), 41.0f);
  EXPECT_FLOAT_EQ(cl.Slots.Code(4), 51.0f);
}

TEST_F(NaclFile, ProfileCellAndMetric) {
  const auto& s = m.In_Pattern(1, 1).Slots;
  EXPECT_FLOAT_EQ(s.Par(1), 1.0f);
  EXPECT_FLOAT_EQ(s.Code(1), 61.0f);
  EXPECT_FLOAT_EQ(s.Par(17), 0.5f);
  EXPECT_FLOAT_EQ(s.Code(17), 71.0f);
  EXPECT_FLOAT_EQ(s.Par(3), 0.01f);
  EXPECT_FLOAT_EQ(s.Par(4), -0.005f);
  EXPECT_FLOAT_EQ(s.Code(5), 101.0f);
  // With all angles at 90 degrees the reciprocal metric is diagonal, and each diagonal term is
  // 1/a^2 = 1/31.8096, about 0.03144. Slots 6 to 8 hold these terms and slots 9 to 11 the cross
  // terms, which vanish.
  const float g = 1.0f / (5.64f * 5.64f);
  for (int sl = 6; sl <= 8; ++sl) EXPECT_NEAR(s.Par(sl), g, 1e-7f) << sl;
  for (int sl = 9; sl <= 11; ++sl) EXPECT_NEAR(s.Par(sl), 0.0f, 1e-7f) << sl;
  // The cubic constraint gives the three edges one shared code. 111.0 stands for parameter 11 with
  // multiplier 1.0, which agrees with the Maximum_Lcode of 11 checked at the end of this test.
  for (int sl = 6; sl <= 8; ++sl) EXPECT_FLOAT_EQ(s.Code(sl), 111.0f);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Phase_Cell[0], 5.64f);
  EXPECT_TRUE(m.Phase(1).Cell_Done);
  EXPECT_NEAR(m.Phase(1).Cell_Rec.Cell_Vol, 5.64f * 5.64f * 5.64f, 0.01f);
  EXPECT_EQ(m.Maximum_Lcode, 11);
}

TEST_F(NaclFile, RunArraysAndSmallModel) {
  EXPECT_EQ(m.Dims.MaxPARAM, 500);
  EXPECT_EQ(m.Allocated_Memory, 110233729);
  // One element more than MaxPARAM: 500 + 1.
  EXPECT_EQ(m.Arrays.VALX.size(), 501u);
  // The model of one small phase stays small, run arrays aside.
  std::size_t bytes = sizeof(m) + m.patterns.size() * sizeof(Run_Model::Pattern_Record) +
                      m.phases.size() * sizeof(Run_Model::Phase_Record) + m.atoms.size() * sizeof(Run_Model::Atom_Record);
  // sizeof counts only the fixed part of a record, so the slots are added by their number, at 12
  // bytes a slot, for the phases here and for the atoms below. The limit they are held to is 1u <<
  // 20, or 1048576 bytes.
  for (const auto& row : m.in_pattern)
    for (const auto& pp : row) bytes += sizeof(pp) + 12u * static_cast<std::size_t>(pp.Slots.Size());
  for (const auto& a : m.atoms) bytes += 12u * static_cast<std::size_t>(a.Slots.Size());
  EXPECT_LT(bytes, 1u << 20);
}

}  // namespace
