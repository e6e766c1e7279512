// The empty-control-file state that the converters and the editor start from.
#include <gtest/gtest.h>

#include "main/model/pcr_defaults.h"

namespace {

// Fills the model with values unlike the defaults, resets it and checks what survives: pattern
// count, titles and file names stay, the other checked fields go back.
TEST(PcrDefaults, EmptyControlFileKeepsNamesAndPatternCount) {
  Run_Model::Control_File_Model m;
  m.Npatt = 2;
  m.Title = "COMM kept";
  m.Job_Code = "job";
  m.Pattern(1).Dat_Name = "d1";
  m.Pattern(2).Irf_Name = "inst.irf";
  m.Pattern(1).Job = 1;
  m.Pattern(2).Res = 3;
  m.Nph = 4;
  m.Phase(3).Nat = 7;
  m.Atom(5).Atom_Lab = "O1";
  m.Aut = true;
  m.Global_Chi2 = 3.0f;
  // The reset brings Nph down to 1, so this slot of phase 2 shows that phases beyond the new count
  // are cleared too.
  m.In_Pattern(2, 2).Slots.Par(1) = 9.0f;
  Run_Model::Set_Pcr_Defaults(m);
  // The first pass checks the call above, the second the call that ends the first pass: a repeated
  // reset must change nothing.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(m.Npatt, 2);
    EXPECT_EQ(m.Title, "COMM kept");
    EXPECT_EQ(m.Job_Code, "job");
    EXPECT_EQ(m.Pattern(1).Dat_Name, "d1");
    EXPECT_EQ(m.Pattern(2).Irf_Name, "inst.irf");
    EXPECT_EQ(m.Nph, 1);
    EXPECT_EQ(m.Pcr, 1);
    EXPECT_EQ(m.NCY, 1);
    EXPECT_FLOAT_EQ(m.Eps, 0.1f);
    EXPECT_FALSE(m.Aut);
    EXPECT_EQ(m.Atom_Count(), 0);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(m.Pattern(k).Job, 2);
      EXPECT_EQ(m.Pattern(k).Npr, 7);
      EXPECT_EQ(m.Pattern(k).Res, 0);
      EXPECT_FLOAT_EQ(m.Pattern(k).Thmax, 150.0f);
    }
    EXPECT_FLOAT_EQ(m.Pattern(1).Lambda[0], 1.54056f);
    EXPECT_FLOAT_EQ(m.Pattern(1).Lambda_Weight[1], 0.5f);
    // Pattern 1 gets a default wavelength, pattern 2 stays at zero.
    EXPECT_FLOAT_EQ(m.Pattern(2).Lambda[0], 0.0f);
    EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Slots.Par(3), 0.004133f);
    EXPECT_EQ(m.In_Pattern(1, 1).Jtyp, 2);
    EXPECT_FLOAT_EQ(m.In_Pattern(2, 2).Slots.Par(1), 0.0f);
    Run_Model::Set_Pcr_Defaults(m);
  }
}

}  // namespace
