// Restraint arrays: sizing from the instruction lines and the DFIX, AFIX and
// TFIX readers.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

using Restraints = ModuleTest;

// Places are counted from the words of each line before any atom is looked up, so the names need
// not exist. Case and leading blanks do not matter, and the commented line adds nothing.
TEST_F(Restraints, ArraysAreSizedFromTheLines) {
  RC::Allocate_Restraint_Arrays(lines({"DFIX 1.54 C1 C2", "  dfix 2.1 0.01 Fe1 O1 Fe1 O2", "DFIX", "DFIXED 1.0 A B",
                                        "AFIX 109.5 C1 C2 C3", "TFIX 60 C1 C2 C3 C4", "! DFIX 1 a b", "vary xyz"}));
  EXPECT_EQ(RC::Distance_Restraints.size(), 4u);
  EXPECT_EQ(RC::Angle_Restraints.size(), 1u);
  EXPECT_EQ(RC::Torsion_Restraints.size(), 1u);
  EXPECT_EQ(RC::Distance_Restraint_Count, 0);
  // Fresh places hold atom number 0, which no atom has, since atoms are numbered from 1.
  EXPECT_EQ(RC::Distance_Restraints[3].Atoms, (std::array<int, 2>{0, 0}));

  // Each call sizes all three arrays anew, so kinds that do not occur in the new lines end up
  // empty.
  RC::Allocate_Restraint_Arrays(lines({"DFIX 1.54 C1 C2"}));
  EXPECT_EQ(RC::Distance_Restraints.size(), 1u);
  EXPECT_TRUE(RC::Angle_Restraints.empty());
  EXPECT_TRUE(RC::Torsion_Restraints.empty());
  RC::Allocate_Restraint_Arrays(lines({}));
  EXPECT_TRUE(RC::Distance_Restraints.empty());

  std::vector<RC::Line_List_Type> lists = {lines({"DFIX 1 a b", "DFIX 2 a b c d", "AFIX 90 a b c"}), lines({"TFIX 1 a b c d"})};
  std::vector<int> d, a, t;
  // The three vectors count instruction lines per list, while the shared arrays hold the
  // restraints of all lists together. The first list has 2 DFIX lines but 1 + 2 = 3 pairs, hence
  // {2, 0} beside a size of 3.
  RC::Allocate_Restraint_Arrays_Range(lists, d, a, t);
  EXPECT_EQ(d, (std::vector<int>{2, 0}));
  EXPECT_EQ(a, (std::vector<int>{1, 0}));
  EXPECT_EQ(t, (std::vector<int>{0, 1}));
  EXPECT_EQ(RC::Distance_Restraints.size(), 3u);
}

TEST_F(Restraints, ReadersAppendGroupsWithSigmasAndCodes) {
  auto l = atoms({{"Fe1", {0, 0, 0}}, {"O1", {0.2f, 0, 0}}, {"O2", {0, 0.2f, 0}}, {"C1", {0, 0, 0.2f}}});
  const std::vector<std::string> text = {"DFIX 1.54 C1 O1", "DFIX 2.1 0.01 Fe1 O1 fe1 O2_3.556 ! comment",
                                         "DFIX 2.0 -1 Fe1 O1", "AFIX 109.5 O1 Fe1 O2_2", "TFIX 60 0 C1 O1 Fe1 O2"};
  RC::Allocate_Restraint_Arrays(lines(text));
  read(text, l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  ASSERT_EQ(RC::Distance_Restraint_Count, 4);
  const auto& d = RC::Distance_Restraints;
  EXPECT_FLOAT_EQ(d[0].Target, 1.54f);
  // No sigma was given, so the distance default of 0.02 applies; the angle below gets 0.2.
  EXPECT_FLOAT_EQ(d[0].Sigma, 0.02f);
  // Atoms are stored as places in the list counted from 1: C1 is 4 and O1 is 2.
  EXPECT_EQ(d[0].Atoms, (std::array<int, 2>{4, 2}));
  EXPECT_FLOAT_EQ(d[2].Sigma, 0.01f);
  EXPECT_EQ(d[2].Atoms, (std::array<int, 2>{1, 3}));
  // The code keeps its underscore and belongs to the second atom. The first atom has no slot, as
  // it must lie in the asymmetric unit; an angle therefore has slot 1 for its third atom.
  EXPECT_EQ(d[2].Sym_Codes[0], "_3.556");
  EXPECT_TRUE(d[1].Sym_Codes[0].empty());
  // The sigma of -1 is replaced by 0.0001.
  EXPECT_FLOAT_EQ(d[3].Sigma, 0.0001f);
  ASSERT_EQ(RC::Angle_Restraint_Count, 1);
  EXPECT_EQ(RC::Angle_Restraints[0].Atoms, (std::array<int, 3>{2, 1, 3}));
  EXPECT_EQ(RC::Angle_Restraints[0].Sym_Codes[1], "_2");
  EXPECT_FLOAT_EQ(RC::Angle_Restraints[0].Sigma, 0.2f);
  ASSERT_EQ(RC::Torsion_Restraint_Count, 1);
  // A torsion sigma of 0 is replaced by 0.02.
  EXPECT_FLOAT_EQ(RC::Torsion_Restraints[0].Sigma, 0.02f);
  // More than was counted: the array grows.
  RC::Read_Distance_Restraints("1.0 Fe1 O1 Fe1 O2", l);
  // Four restraints were there already and this line appends two pairs.
  EXPECT_EQ(RC::Distance_Restraint_Count, 6);
  EXPECT_GE(RC::Distance_Restraints.size(), 6u);
}

TEST_F(Restraints, FailingInstructionsAddNothing) {
  auto l = atoms({{"Fe1", {0, 0, 0}}, {"O1", {0.2f, 0, 0}}});
  // Leaves room for several restraints of each kind, so that the failures below come from the
  // lines themselves and not from a missing array.
  RC::Allocate_Restraint_Arrays(lines({"DFIX 1 a b c d e f", "AFIX 1 a b c d e f", "TFIX 1 a b c d e f g h"}));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DFIX x Fe1 O1", "Error in DFIX line: x Fe1 O1"},
      {"DFIX 2.0", "Illegal DFIX command  2.0"},
      {"DFIX 2.0 0.1", "Illegal DFIX command  2.0 0.1"},
      {"DFIX 2.0 Fe1 O1 Fe1", "  Some atom names in 2.0 Fe1 O1 Fe1 not found in the asymmetric unit"},
      {"DFIX 2.0 Fe1_2 O1", " The first atom in DFIX command must belong to the asymmetric unit: 2.0 Fe1_2 O1"},
      {"AFIX 90 O1 Fe1 O9", "  Some atom names in 90 O1 Fe1 O9 not found in the asymmetric unit"},
      {"TFIX 60 O1_2 Fe1 O1 Fe1", " The first atom in TFIX must belong to the asymmetric unit: 60 O1_2 Fe1 O1 Fe1"},
  };
  // Each line is read alone, which makes it the last one and lets its message survive the read.
  for (const auto& [line, message] : cases) {
    read({line}, l);
    EXPECT_EQ(RC::Err_RefCodes_Mess, message) << line;
  }
  // Covers the fourth case as well: its first pair, Fe1 O1, is valid but is not kept when the rest
  // of the line fails.
  EXPECT_EQ(RC::Distance_Restraint_Count + RC::Angle_Restraint_Count + RC::Torsion_Restraint_Count, 0);
  // Without an array the line is passed over silently.
  RC::Allocate_Restraint_Arrays(lines({}));
  read({"DFIX 2.0 Fe1 O1"}, l);
  EXPECT_FALSE(RC::Err_RefCodes);
  EXPECT_EQ(RC::Distance_Restraint_Count, 0);
}

// The error state is that of the last instruction handled. A good line after a failing AFIX clears
// it, while an AFIX in last place leaves it set. The parameter count goes from 1 to 2 because a
// second read continues the numbering.
TEST_F(Restraints, FailingRestraintDoesNotStopTheReader) {
  auto l = atoms({{"Fe1", {0, 0, 0}}, {"O1", {0.2f, 0, 0}}});
  RC::Allocate_Restraint_Arrays(lines({"AFIX 1 a b c"}));
  read({"AFIX 90 O9 Fe1 O1", "vary occ Fe1"}, l);
  EXPECT_FALSE(RC::Err_RefCodes);
  EXPECT_EQ(RC::Refinable_Count, 1);
  read({"vary occ O1", "AFIX 90 O9 Fe1 O1"}, l);
  EXPECT_TRUE(RC::Err_RefCodes);
  EXPECT_EQ(RC::Refinable_Count, 2);
}

}  // namespace
}  // namespace rc_test
