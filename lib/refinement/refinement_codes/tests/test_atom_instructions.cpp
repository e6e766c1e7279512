// Fix, vary and EQUAL lines on atom lists, the parameter list they build and
// the renumbering after removals.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

using AtomCodes = ModuleTest;

TEST_F(AtomCodes, ReaderSkipsCommentsAndUnknownLinesAndAcceptsKeywordForms) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}});
  read({"! a comment", "", "   ", "title Fe O", "   VARY xyz Fe1  ! the iron", "fixed xyz Fe1",
        "Vary occ O1 0.1 0.9 0.01 1", "variable xyz O1"},
       l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // The three Fe1 coordinates are added and then removed by "fixed", the O1 occupancy stays as the
  // one parameter, and the line starting with "variable" adds none.
  EXPECT_EQ(RC::Refinable_Count, 1);
  EXPECT_EQ(l.Atoms[0].Coord_Code, (RC::IVec3{0, 0, 0}));
  EXPECT_EQ(l.Atoms[1].Occ_Code, 1);
  EXPECT_EQ(l.Atoms[1].Occ_Multiplier, 1.0f);
  EXPECT_EQ(name(1), "Occ_O1");
  EXPECT_FLOAT_EQ(RC::Refinable_Values[0], 0.6f);
  // The numbers after a label are read in order as the three bounds entries and then the
  // condition, here 0.1, 0.9, 0.01 and 1.
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[0][0], 0.1f);
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[0][1], 0.9f);
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[0][2], 0.01f);
  EXPECT_EQ(RC::Refinable_Conditions[0], 1);
  // Owners are atom numbers counted from 1, so O1, at index 1, is owner 2.
  EXPECT_EQ(RC::Refinable_Owners[0], 2);
}

TEST_F(AtomCodes, NamesOptionsAndBoundsBuildDenseEntries) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}});
  read({"vary xyz Fe1 O1 occ Fe1", "vary B_o1 0 5 B11_Fe1 -1 1 0.1 2"}, l);
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // Entries are numbered in reading order: six coordinates, the Fe1 occupancy as 7, then B_o1 as 8
  // and B11_Fe1 as 9. B_o1 finds atom O1, so the case of a label does not matter.
  EXPECT_EQ(RC::Refinable_Count, 9);
  EXPECT_EQ(l.Atoms[0].Coord_Code, (RC::IVec3{1, 2, 3}));
  EXPECT_EQ(l.Atoms[1].Coord_Code, (RC::IVec3{4, 5, 6}));
  EXPECT_EQ(l.Atoms[0].Occ_Code, 7);
  EXPECT_EQ(l.Atoms[1].Biso_Code, 8);
  EXPECT_EQ(l.Atoms[0].Aniso_Code[0], 9);
  const std::vector<std::string> want = {"X_Fe1", "Y_Fe1", "Z_Fe1", "X_O1", "Y_O1", "Z_O1", "Occ_Fe1", "B_O1", "B11_Fe1"};
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(name(n), want[static_cast<std::size_t>(n - 1)]);
  // Only two numbers follow B_o1, so the third bounds entry stays 0.
  EXPECT_EQ(RC::Refinable_Bounds[7], (std::array<float, 3>{0.0f, 5.0f, 0.0f}));
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[8][1], 1.0f);
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[8][2], 0.1f);
  EXPECT_EQ(RC::Refinable_Conditions[8], 2);
  EXPECT_GE(RC::Refinable_Capacity, 9);  // grew past the four allocated entries
  // Vary again adds nothing.
  read({"vary all"}, l);
  // A field that already has a code is not added twice. The new ones are the Fe1 Biso, the O1
  // occupancy, the five remaining Fe1 tensor elements and all six of O1, which makes 22.
  EXPECT_EQ(RC::Refinable_Count, 9 + 1 + 1 + 5 + 6);
}

TEST_F(AtomCodes, FixRenumbersEveryHigherCodeAndLeavesShiftsAndSigmas) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}});
  read({"vary xyz Fe1", "vary occ Fe1 O1"}, l);
  ASSERT_EQ(RC::Refinable_Count, 5);
  // Each place gets its own marker value, so a shift or sigma moved along with its parameter would
  // be noticed.
  for (int n = 0; n < 5; ++n) {
    RC::Refinable_Shifts[static_cast<std::size_t>(n)] = 10.0f + n;
    RC::Refinable_Sigmas[static_cast<std::size_t>(n)] = 20.0f + n;
  }
  read({"fix Z_Fe1"}, l);
  // Z_Fe1 held code 3. Its removal closes the gap, so the occupancies move from 4 and 5 to 3 and
  // 4.
  EXPECT_EQ(RC::Refinable_Count, 4);
  EXPECT_EQ(l.Atoms[0].Coord_Code, (RC::IVec3{1, 2, 0}));
  EXPECT_EQ(l.Atoms[0].Coord_Multiplier[2], 0.0f);
  EXPECT_EQ(l.Atoms[0].Occ_Code, 3);
  EXPECT_EQ(l.Atoms[1].Occ_Code, 4);
  EXPECT_EQ(name(3), "Occ_Fe1");
  for (int n = 0; n < 5; ++n) {  // shifts and sigmas keep their places
    EXPECT_EQ(RC::Refinable_Shifts[static_cast<std::size_t>(n)], 10.0f + n);
    EXPECT_EQ(RC::Refinable_Sigmas[static_cast<std::size_t>(n)], 20.0f + n);
  }
  // After the names move down by one, the old last place is emptied.
  EXPECT_TRUE(name(5).empty());
  // Fixing what is fixed changes nothing.
  read({"fix Z_Fe1"}, l);
  EXPECT_EQ(RC::Refinable_Count, 4);
}

// A piece of a molecule option ends the reading without error: the pieces
// before it stay applied, nothing after it is read.
TEST_F(AtomCodes, MoleculeOptionPieceEndsTheReading) {
  // The counts show where reading stopped. In the first case xyz gives 3 and the occupancy line is
  // never reached; in the second the molecule piece comes first, so even xyz on the same line is
  // not applied.
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"vary xyz Fe1", "vary cent M1", "vary occ Fe1"}, 3},
      {{"vary cent M1 xyz Fe1", "vary occ Fe1"}, 0},
      {{"vary occ Fe1", "fix orie", "vary xyz Fe1"}, 1},
      {{"vary THER M1", "vary occ Fe1"}, 0},
  };
  for (const auto& [lines, count] : cases) {
    // The parameter list is shared by all cases, so it must be emptied before each one, or the
    // counts would add up.
    SetUp();
    auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
    read(lines, l);
    EXPECT_FALSE(RC::Err_RefCodes) << lines[0] << ": " << RC::Err_RefCodes_Mess;
    EXPECT_EQ(RC::Refinable_Count, count) << lines[0];
  }
}

struct ErrorCase {
  std::string line;
  std::string message;
  int count;  // parameters left
};

TEST_F(AtomCodes, ErrorsStopTheReadingWithTheirMessages) {
  // Each case is followed by "vary xyz Fe1", which would add three parameters if reading went on.
  // A count of 1 comes from the good label ahead of the bad one, such as occ Fe1 before X_O9.
  const std::vector<ErrorCase> cases = {
      {"vary X_Fe9", " Atom label not found for X_Fe9", 0},
      {"vary Q_Fe1", "Code-name not found for Q_Fe1", 0},
      {"vary 1 2 3 4 5", "Only numbers in 1 2 3 4 5", 0},
      {"vary Xc_Fe1", "Option Not defined by this type of variables", 0},
      {"fix Xc_Fe1", "Option not defined for this type of variable ", 0},
      {"vary Fe1", "Option not defined", 0},
      {"vary occ Fe1 X_O9", " Atom label not found for Fe1 X_O9", 1},
      {"vary X_Fe1 Y_Oxygen12", " Atom label not found for X_Fe1 Y_Oxygen12", 1},
  };
  for (const ErrorCase& c : cases) {
    SetUp();
    auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"Oxygen12", {0.3f, 0.3f, 0.1f}}});
    read({c.line, "vary xyz Fe1"}, l);
    EXPECT_TRUE(RC::Err_RefCodes) << c.line;
    EXPECT_EQ(RC::Err_RefCodes_Mess, c.message) << c.line;
    EXPECT_EQ(RC::Refinable_Count, c.count) << c.line;
  }
}

TEST_F(AtomCodes, BadAtomNumbersAreRefused) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  // The list holds one atom, so 0 and 2 are the nearest numbers on either side of the valid one.
  for (int atom : {0, 2}) {
    RC::Fix_Vary_Atom_Parameters(1, "var", atom, 0, 0, 0, 0, 0, l);
    EXPECT_EQ(RC::Err_RefCodes_Mess, "Number of atom no defined");
  }
  EXPECT_EQ(RC::Refinable_Count, 0);
}

TEST(SplitCodeOptions, PiecesBeginAtTheirOptionWords) {
  struct Case {
    std::string text;
    std::vector<std::string> pieces;
  };
  // Text ahead of the first option word becomes a piece of its own, as in "Fe1 XYZ O1". Option
  // words match in either case, the pieces keep their spelling, and outer blanks are dropped.
  const std::vector<Case> cases = {
      {"xyz Fe1 O1 occ Fe2", {"xyz Fe1 O1", "occ Fe2"}},
      {"Fe1 XYZ O1", {"Fe1", "XYZ O1"}},
      {"biso Fe1 xyz O1", {"biso Fe1", "xyz O1"}},
      {"  X_Fe1 0 1", {"X_Fe1 0 1"}},
      {"xyz a occ b all c bis d ban e cen f ori g the h", {"xyz a", "occ b", "all c", "bis d", "ban e", "cen f", "ori g", "the h"}},
      {"occ", {"occ"}},
  };
  for (const Case& c : cases) {
    int n = 0;
    std::vector<std::string> pieces;
    RC::Split_Code_Options(c.text, n, pieces);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    EXPECT_EQ(n, static_cast<int>(c.pieces.size()));
  }
}

// ---- EQUAL

class EqualAtoms : public ModuleTest {
 protected:
  // This initializer runs in the constructor, before SetUp. That order is fine because building
  // the list changes only the list, not the shared parameters.
  RC::Atom_List_Type l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"O1", {0.4f, 0.1f, 0.7f}}, {"O2", {0.5f, 0.3f, 0.2f}}});
  void SetUp() override {
    // The base reset has to come before the reading, since it would otherwise wipe the six
    // parameters just made.
    ModuleTest::SetUp();
    // Fe1 x = 1, Fe1 occ = 2, Fe1 B = 3, O1 x = 4, O1 y = 5, O2 x = 6
    read({"vary X_Fe1 Occ_Fe1 B_Fe1 X_O1 Y_O1 X_O2"}, l);
    // A multiplier other than 1 lets the tests tell a copied master multiplier from the default.
    l.Atoms[0].Coord_Multiplier[0] = 0.5f;
    ASSERT_EQ(RC::Refinable_Count, 6);
  }
};

TEST_F(EqualAtoms, DependentTakesTheMasterCodeAndMultiplier) {
  read({"equal X_Fe1 X_O1"}, l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(l.Atoms[1].Coord_Code[0], 1);
  EXPECT_EQ(l.Atoms[1].Coord_Multiplier[0], 0.5f);
  // O1 x gave up parameter 4, so the codes above it drop by one: O1 y from 5 to 4 and O2 x from 6
  // to 5.
  EXPECT_EQ(l.Atoms[1].Coord_Code[1], 4);
  EXPECT_EQ(l.Atoms[2].Coord_Code[0], 5);
  EXPECT_EQ(RC::Refinable_Count, 5);
  EXPECT_EQ(RC::Constraint_Count, 1);
}

TEST_F(EqualAtoms, MasterAfterTheDependentIsRenumbered) {
  read({"equal X_O1 x_fe1 0.25 X_O2"}, l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // Parameter 1 (Fe1 x) and then O2's x go; O1 x was 4, becomes 3.
  EXPECT_EQ(l.Atoms[1].Coord_Code[0], 3);
  EXPECT_EQ(l.Atoms[0].Coord_Code[0], 3);
  EXPECT_EQ(l.Atoms[0].Coord_Multiplier[0], 0.25f);
  EXPECT_EQ(l.Atoms[2].Coord_Code[0], 3);
  // No number follows X_O2, so it takes the multiplier of the master X_O1, which is 1. X_Fe1 had
  // its own number, 0.25, and used that instead.
  EXPECT_EQ(l.Atoms[2].Coord_Multiplier[0], 1.0f);
  EXPECT_EQ(RC::Refinable_Count, 4);
  EXPECT_EQ(RC::Constraint_Count, 2);
  EXPECT_EQ(name(3), "X_O1");
}

TEST_F(EqualAtoms, DependentAlreadyTiedOrTheMasterItselfKeepsTheParameter) {
  // The first line removes one parameter and leaves five. In the second, both dependents already
  // carry the master's code, so only their multipliers change; removing a parameter there would
  // delete the master itself.
  read({"equal X_Fe1 X_O1", "equal X_Fe1 X_O1 2.0 X_Fe1 -1"}, l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(RC::Refinable_Count, 5);
  EXPECT_EQ(l.Atoms[0].Coord_Code[0], 1);
  EXPECT_EQ(l.Atoms[1].Coord_Code[0], 1);
  EXPECT_EQ(l.Atoms[1].Coord_Multiplier[0], 2.0f);
  EXPECT_EQ(l.Atoms[0].Coord_Multiplier[0], -1.0f);
  EXPECT_EQ(name(1), "X_Fe1");
}

TEST_F(EqualAtoms, FixedDependentLosesNothing) {
  read({"equal Occ_Fe1 Occ_O2"}, l);
  EXPECT_FALSE(RC::Err_RefCodes);
  EXPECT_EQ(RC::Refinable_Count, 6);
  // Occ_O2 had code 0, so there is no parameter to remove and the count stays at 6 while it joins
  // code 2.
  EXPECT_EQ(l.Atoms[2].Occ_Code, 2);
}

TEST_F(EqualAtoms, AnisotropicTensorFollowsTheMasterAtom) {
  read({"vary bani Fe1 O1"}, l);  // Fe1 7-12, O1 13-18
  ASSERT_EQ(RC::Refinable_Count, 18);
  // The constraint count is taken after the vary line, so the difference below measures what EQUAL
  // alone adds.
  const int before = RC::Constraint_Count;
  read({"equal B11_Fe1 Bns_O1"}, l);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // Bns_O1 stands for the whole tensor, so all six O1 parameters go, 18 less 6, and each element
  // takes the code of the matching Fe1 element.
  EXPECT_EQ(RC::Refinable_Count, 12);
  EXPECT_EQ(l.Atoms[1].Aniso_Code, l.Atoms[0].Aniso_Code);
  EXPECT_EQ(RC::Constraint_Count, before + 6);
}

TEST_F(EqualAtoms, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"equal X_Fe1", "EQUAL keyword needs two labels: X_Fe1"},
      {"equal Fe1 X_O1", "The name Fe1 does not fit any known code-name of Telkora "},
      {"equal X_Fe9 X_O1", " Atom label not found for X_Fe9 X_O1"},
      {"equal Q_Fe1 X_O1", "Code-name not found for parameter name: Q_Fe1"},
      {"equal Xc_Fe1 X_O1", "Incompatible Code-name for parameter name: Xc_Fe1"},
      {"equal Z_Fe1 X_O1", "No refinable parameter was selected for Z_Fe1"},
      {"equal Bns_Fe1 X_O1", "No refinable parameter was selected for Bns_Fe1"},
      {"equal X_Fe1 O1", "No Telkora code-name was found for O1"},
      {"equal X_Fe1 X_O9", " Atom label not found for X_O9"},
      {"equal X_Fe1 Q_O1", "Code-name not found for Q_O1"},
      {"equal X_Fe1 Theta_O1", "Incompatible Code-name for parameter name: Theta_O1"},
  };
  for (const auto& [line, message] : cases) {
    // The list is not reset between these lines, so the count of 6 checked after the loop shows
    // that none of them removed or added a parameter.
    read({line}, l);
    EXPECT_TRUE(RC::Err_RefCodes) << line;
    EXPECT_EQ(RC::Err_RefCodes_Mess, message) << line;
  }
  EXPECT_EQ(RC::Refinable_Count, 6);
  // An error at the third label leaves the first dependent tied.
  read({"equal X_Fe1 X_O1 X_O9"}, l);
  EXPECT_EQ(l.Atoms[1].Coord_Code[0], 1);
  EXPECT_EQ(RC::Constraint_Count, 1);
}

}  // namespace
}  // namespace rc_test
