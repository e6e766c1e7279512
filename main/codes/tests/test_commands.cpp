// Refinement commands of a phase name and its COMMANDS lines, applied by the
// symmetry-constraint pass.
#include <gtest/gtest.h>

#include <sstream>

#include "main/codes/constraint_commands.h"
#include "main/codes/refinement_codes.h"

namespace {

namespace MC = Main_Codes;
using Run_Model::Control_File_Model;

// Checks how refinement commands are read from a phase name and its command lines, and how DLIM
// entries reach the pattern records. Each test builds a two-pattern model through one helper,
// which fills phase 1, then runs the reader or the DLIM routine and inspects the returned record
// or the changed model. The screen stream is static, so the pointer held by a returned model stays
// valid.
Control_File_Model phase_with(const std::string& name, std::vector<std::string> lines) {
  Control_File_Model m;
  static std::ostringstream sink;
  m.Screen = &sink;
  m.Npatt = 2;
  m.Phase(1).Phase_Name = name;
  m.Phase(1).Command_Lines = std::move(lines);
  return m;
}

TEST(PhaseCommands, NameRegionsAndMultipliers) {
  struct Case {
    std::string name;
    bool vxyz, vb, fxyz, fb;
    float mxyz;
  };
  const Case cases[] = {
      {"Ni VARY xyz 0.5 FIX b", true, false, false, true, 0.5f},
      {"Ni FIX xyz VARY b", false, false, true, true, 0.0f},  // the VARY region is empty
      {"Ni VARY xyz", true, false, false, false, 1.0f},
      {"Ni vary xyz", false, false, false, false, 0.0f},
  };
  // The command words are case-sensitive, so the lower-case row sets nothing. A VARY xyz without a
  // number takes multiplier 1, and 0.5 after it replaces that.
  for (const Case& c : cases) {
    Control_File_Model m = phase_with(c.name, {});
    const auto cmd = MC::Read_Phase_Commands(m, 1);
    EXPECT_EQ(cmd.vary_xyz, c.vxyz) << c.name;
    EXPECT_EQ(cmd.vary_b, c.vb) << c.name;
    EXPECT_EQ(cmd.fix_xyz, c.fxyz) << c.name;
    EXPECT_EQ(cmd.fix_b, c.fb) << c.name;
    EXPECT_FLOAT_EQ(cmd.mult_xyz, c.mxyz) << c.name;
  }
}

TEST(PhaseCommands, LinesLabelsSpeciesAndSame) {
  Control_File_Model m = phase_with("Fe oxide", {"VARY xyz_Fe1234 b_O1 x_O2 cell", "Vary xyz", "FIX_   Fe O",
                                                 "SAME     Fe -0.6 O 0.4", "FIX  z_O3 b"});
  // New numbers continue from the highest in use: starting at 7, the two SAME pairs get 8 and 9.
  m.Maximum_Lcode = 7;
  const auto c = MC::Read_Phase_Commands(m, 1);
  EXPECT_FALSE(c.vary_xyz);  // only "xyz_" on the VARY line, and "Vary" is no command
  EXPECT_TRUE(c.vary_cell);
  EXPECT_TRUE(MC::In_List(c.vary_labels[MC::Lab_xyz], "Fe1234"));
  EXPECT_TRUE(MC::In_List(c.vary_labels[MC::Lab_b], "O1"));
  EXPECT_TRUE(MC::In_List(c.vary_labels[MC::Lab_x], "O2"));
  EXPECT_FALSE(MC::In_List(c.vary_labels[MC::Lab_x], "Fe1234"));
  ASSERT_EQ(c.fix_species.size(), 2u);
  EXPECT_EQ(c.fix_species[1], "O");
  ASSERT_EQ(c.same_pairs.size(), 2u);
  EXPECT_EQ(c.same_numbers, (std::vector<int>{8, 9}));
  // The reader edits the stored line itself, putting a blank in place of the sign so that the
  // columns do not shift.
  EXPECT_EQ(m.Phase(1).Command_Lines[3], "SAME     Fe  0.6 O 0.4");  // the minus sign is gone
  EXPECT_TRUE(MC::In_List(c.fix_labels[MC::Lab_z], "O3"));
  EXPECT_TRUE(c.fix_b);
}

TEST(PhaseCommands, DlimEntriesAndPatternsOutsideTheJob) {
  Control_File_Model m = phase_with("Zn DLIM 2 1.5 DLIM 3 0.9 DLIM x", {});
  MC::Apply_Dlim(m, 1, m.Phase(1).Phase_Name);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 2).Dlim, 1.5f);
  int warnings = 0;
  // The comparison binds before the addition, so each log line equal to the whole text adds 1.
  for (const auto& l : m.Screen_Log) warnings += l == " => W A R N I N G: Dlim not applied!";
  EXPECT_EQ(warnings, 2);  // pattern 3 of two, and the entry that does not read
}

}  // namespace
