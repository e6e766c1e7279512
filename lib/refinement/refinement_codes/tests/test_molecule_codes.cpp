// Fix, vary and EQUAL lines on molecular crystals and single molecules.
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"

namespace rc_test {
namespace {

// Builds a molecule with one atom per label. Init_Molecule has to run first, because the loop
// writes into arrays by index. Coordinates are Cartesian ("C") unless the caller passes another
// type.
RC::Molecule_Type molecule(const std::vector<std::string>& labels, const std::string& type = "C") {
  RC::Molecule_Type m;
  TELK_Molecules::Init_Molecule(m, static_cast<int>(labels.size()));
  m.Coordinate_Type = type;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    m.Atom_Label[i] = labels[i];
    m.Atom_Coor[i] = {0.1f * static_cast<float>(i + 1), 0.2f, 0.3f};
    m.Atom_Biso[i] = 1.5f;
    m.Atom_Occ[i] = 1.0f;
  }
  m.Centre = {0.25f, 0.5f, 0.75f};
  m.Orientation = {10.0f, 20.0f, 30.0f};
  return m;
}

// A crystal with one free atom and molecules of three and two atoms. Atoms are numbered through
// the whole crystal: Fe1 is 1, C1, C2 and O1 of molecule 1 are 2 to 4, and N1 and O1 of molecule 2
// are 5 and 6. O1 occurs in both molecules on purpose here, as the tests check which one a bare
// label reaches.
class MolcrysCodes : public ModuleTest {
 protected:
  RC::Molecular_Crystal_Type c;
  void SetUp() override {
    ModuleTest::SetUp();
    TELK_Molecules::Init_Mol_Crys(c, 1, 2);
    c.SpG = group("P -1");
    c.Free_Atom[0].Label = "Fe1";
    c.Free_Atom[0].Coord = {0.1f, 0.2f, 0.3f};
    c.Molecule[0] = molecule({"C1", "C2", "O1"});
    c.Molecule[1] = molecule({"N1", "O1"});
    // This comes after the molecules are assigned, because each assignment replaces a whole
    // molecule, its code arrays included.
    RC::Init_Refinement_Codes(nullptr, nullptr, nullptr, &c);
  }
  void read(const std::vector<std::string>& text) {
    const auto l = lines(text);
    RC::Read_Molecular_Refinement_Codes_File(l, 1, l.nlines, c);
  }
};

TEST_F(MolcrysCodes, SelectorsChooseTheAtoms) {
  // Numbers are given in line order: 1-3 and 4 for Fe1, 5 and 6 for the occupancies of molecule 2,
  // then 7-9 for O1. Fixing C2, which was never varied, changes nothing and is no error.
  read({"vary free xyz Fe1 occ", "vary MOL2 occ", "Vary MOL xyz O1", "fix MOL1 xyz C2"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(c.Free_Atom[0].Coord_Code, (RC::IVec3{1, 2, 3}));
  EXPECT_EQ(c.Free_Atom[0].Occ_Code, 4);
  EXPECT_EQ(c.Molecule[1].Atom_Occ_Code, (std::vector<int>{5, 6}));
  EXPECT_EQ(RC::Refinable_Owners[4], 5);  // N1: one free atom, three of molecule 1, then 1
  // MOL alone: the last molecule that holds O1 is taken.
  EXPECT_EQ(c.Molecule[1].Atom_Coor_Code[1], (RC::IVec3{7, 8, 9}));
  EXPECT_EQ(c.Molecule[0].Atom_Coor_Code[2], (RC::IVec3{0, 0, 0}));
  EXPECT_EQ(name(7), "X_O1");
  EXPECT_EQ(RC::Refinable_Owners[6], 6);
}

TEST_F(MolcrysCodes, AtomsOfLaterMoleculesAreNotTouched) {
  RC::Set_Molcrys_Refinement_Codes(2, "var", 3, 0, 0, 0, 0, 0, c, 1);  // C2 of molecule 1
  EXPECT_EQ(c.Molecule[0].Atom_Occ_Code[1], 1);
  // The second atom of molecule 2 has the same position within its molecule as C2 and must stay
  // without a code.
  EXPECT_EQ(c.Molecule[1].Atom_Occ_Code[1], 0);
  EXPECT_EQ(RC::Refinable_Count, 1);
  RC::Set_Molcrys_Refinement_Codes(2, "var", 7, 0, 0, 0, 0, 0, c, 1);  // beyond every molecule
  EXPECT_EQ(RC::Refinable_Count, 1);
}

TEST_F(MolcrysCodes, RoutinesAnswerToTheirOtherNames) {
  // A molecule number of 0 means every molecule, so option 6 numbers both centres.
  RC::Fix_Vary_Molecular_Parameters(6, "var", 2, 0, 0, 0, 0, 0, c, 0);  // centres 1-3, 4-6
  ASSERT_EQ(RC::Refinable_Count, 6);
  // Parameters of a molecule as a whole carry the negative molecule number in place of an atom
  // number, here -2 for molecule 2.
  EXPECT_EQ(RC::Refinable_Atom_Index[3], -2);
  RC::Apply_Equal_Molecular_Crystal("Xc_MOL1 Xc_MOL2", c);
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // Xc of molecule 2 gives up parameter 4 for 1, and its Yc and Zc move from 5 and 6 to 4 and 5.
  EXPECT_EQ(c.Molecule[1].Centre_Code, (RC::IVec3{1, 4, 5}));
  // Parameter 4 is now Yc of molecule 2. Its code becomes 0 and Zc moves from 5 to 4.
  RC::Remove_Molecule_Parameter(4, c.Molecule[1]);
  EXPECT_EQ(c.Molecule[1].Centre_Code, (RC::IVec3{1, 0, 4}));
  EXPECT_EQ(RC::Refinable_Count, 4);
  RC::Init_Err_RefCodes();
  int n = 0;
  std::vector<std::string> f;
  RC::Split_Option_Fields("C1 xyz C2", n, f);
  // An option word opens a new field and keeps the label that follows it, while text ahead of the
  // first option word is a field of its own.
  EXPECT_EQ(f, (std::vector<std::string>{"C1", "xyz C2"}));
  EXPECT_EQ(RC::Atomic_Code_Names[15], "Theta_");
  EXPECT_EQ(RC::NonAtomic_Parameter_Names[0], "Scalef");
  EXPECT_EQ(sizeof(RC::Distance_Restraint_Type), sizeof(RC::Restraint_Distance_Type));
}

TEST_F(MolcrysCodes, CentreAndOrientationNamesAndOwners) {
  RC::Set_Molcrys_Refinement_Codes(6, "var", 2, 0, 0, 0, 0, 0, c, 0);
  ASSERT_EQ(RC::Refinable_Count, 6);
  EXPECT_EQ(name(1), "Xc_entre_Mol1");
  EXPECT_EQ(name(6), "Zc_entre_Mol2");
  EXPECT_EQ(RC::Refinable_Owners[5], -2);
  // Option 0 selects one parameter by the index in the fourth argument, here 17, instead of a
  // group.
  RC::Set_Molcrys_Refinement_Codes(0, "var", 2, 17, 0, 0, 0, 0, c, 1);
  EXPECT_EQ(name(7), "Phi_Orient_Mol1");
  // Index 13 with molecule 0 removes Xc of both molecules, so 7 parameters become 5. Varying it
  // again appends 6 and 7, and the names then read Xc_Mol1 instead of the Xc_entre_Mol1 that the
  // group option gives.
  RC::Set_Molcrys_Refinement_Codes(0, "fix", 2, 13, 0, 0, 0, 0, c, 0);
  EXPECT_EQ(RC::Refinable_Count, 5);
  RC::Set_Molcrys_Refinement_Codes(0, "var", 2, 13, 0, 0, 0, 0, c, 0);
  EXPECT_EQ(name(6), "Xc_Mol1");
  EXPECT_EQ(name(7), "Xc_Mol2");
  // ALL on a free atom without a molecule: the atom is done, then an error.
  RC::Set_Molcrys_Refinement_Codes(5, "var", 1, 0, 0, 0, 0, 0, c, -1);
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Option Not defined");
  // Seven parameters were there before, and the other terms are the eleven that Fe1 gains.
  EXPECT_EQ(RC::Refinable_Count, 7 + 3 + 1 + 1 + 6);
}

TEST_F(MolcrysCodes, Errors) {
  struct Case {
    int option, atom, index, molecule;
    std::string message;
  };
  // The columns are option, atom, index and molecule, where molecule -1 means none. The last two
  // rows ask for a centre without a molecule and for molecule 3 of a crystal that has two.
  const std::vector<Case> cases = {
      {1, 0, 0, -1, "Number of atom no defined"}, {0, 2, 0, -1, "Option Not defined"},
      {4, 2, 0, 1, "Option Not defined"},         {0, 2, 6, 1, "Option Not defined"},
      {6, 2, 0, -1, "Option Not defined"},        {6, 2, 0, 3, "Number of molecule no defined"},
  };
  for (const Case& k : cases) {
    RC::Set_Molcrys_Refinement_Codes(k.option, "var", k.atom, k.index, 0, 0, 0, 0, c, k.molecule);
    EXPECT_EQ(RC::Err_RefCodes_Mess, k.message) << k.option << " " << k.atom;
  }
  // A rejected call must not leave a parameter behind.
  EXPECT_EQ(RC::Refinable_Count, 0);
  read({"vary MOL3 xyz"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Number of molecule no defined: MOL3");
  read({"vary MOL1 xyz Q_C1"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "Code-name not found for Q_C1");
  // N1 exists in molecule 2, but the MOL1 selector limits the search to molecule 1.
  read({"vary MOL1 xyz N1"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, " Atom label not found for N1");
  read({"fix xyz C1"});  // xyz is the selector: C1 goes on without option
  EXPECT_EQ(RC::Err_RefCodes_Mess, " Atom label not found for C1");
}

TEST_F(MolcrysCodes, EqualTiesAcrossTheCrystal) {
  read({"vary free occ Fe1", "vary MOL0 cent", "vary MOL2 occ"});  // 1; centres 2-7; occ 8, 9
  ASSERT_EQ(RC::Refinable_Count, 9);
  // The first line gives N1 code 1 in place of 8. The second ties Yc of both molecules to Xc of
  // molecule 1, dropping 3 and 6. The third fails because no orientation is varied, and the ties
  // made before it remain.
  read({"equal Occ_Fe1 Occ_N1 -1.0 Occ_O1", "equal Xc_MOL1 Yc_MOL", "EQUAL Theta_MOL2 Theta_MOL1"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "No refinable parameter was selected for Theta_MOL2");
  EXPECT_EQ(c.Molecule[1].Atom_Occ_Code[0], 1);
  EXPECT_FLOAT_EQ(c.Molecule[1].Atom_Occ_Mult[0], -1.0f);
  EXPECT_EQ(c.Molecule[0].Atom_Occ_Code[2], 1);  // O1 of molecule 1 is found first
  EXPECT_EQ(c.Molecule[0].Centre_Code[1], c.Molecule[0].Centre_Code[0]);
  EXPECT_EQ(c.Molecule[1].Centre_Code[1], c.Molecule[0].Centre_Code[0]);
  EXPECT_EQ(RC::Constraint_Count, 2 + 2);
  // One parameter is lost with N1 and two with the Yc values. O1 of molecule 1 had no parameter of
  // its own, so tying it removes none.
  EXPECT_EQ(RC::Refinable_Count, 9 - 1 - 2);
  // These lines rely on the codes left above: Occ_Fe1 is still refined, so the last two cases get
  // past the master and fail on the dependent.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"equal Xc_C1 Yc_MOL1", "Option no valid"},
      {"equal Xc_MOLx Yc_MOL1", "Molecule number not valid in Xc_MOLx"},
      {"equal Xc_MOL5 Yc_MOL1", "Number of molecule no defined: Xc_MOL5"},
      {"equal X_Q9 Y_Fe1", "Incompatible option for parameter name: X_Q9"},
      {"equal Occ_Fe1 B11_C1", "Option no valid"},
      {"equal Occ_Fe1 Th_L_C1", "Code-name not found for Th_L_C1"},
  };
  for (const auto& [line, message] : cases) {
    read({line});
    EXPECT_EQ(RC::Err_RefCodes_Mess, message) << line;
  }
}

// MOL0, like MOL with nothing after it, names every molecule.
TEST_F(MolcrysCodes, EqualWithMolZeroTiesEveryMolecule) {
  read({"vary MOL0 cent"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // Zc had codes 3 and 6 and both become 1. Each molecule counts as one constraint, although the
  // line names a single dependent.
  read({"equal Xc_MOL1 Zc_MOL0"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(c.Molecule[0].Centre_Code[2], c.Molecule[0].Centre_Code[0]);
  EXPECT_EQ(c.Molecule[1].Centre_Code[2], c.Molecule[0].Centre_Code[0]);
  EXPECT_EQ(RC::Constraint_Count, 2);
}

// ---- A molecule alone

class MoleculeCodes : public ModuleTest {
 protected:
  // C1 is also the beginning of C12, so a label search that stopped at a prefix would pick the
  // wrong atom.
  RC::Molecule_Type m = molecule({"C1", "C2", "C12"});
  void read(const std::vector<std::string>& text, const RC::Space_Group_Type* sg = nullptr) {
    const auto l = lines(text);
    RC::Read_Molecule_Refinement_Codes(l, 1, l.nlines, m, sg);
  }
};

TEST_F(MoleculeCodes, FieldsAndOptions) {
  // The coordinates take 1-9 and Occ_C12 takes 10. Fixing Y_C2 removes 5, which brings Occ_C12
  // down to 9. "all C1" then skips the coordinates already varied and adds occupancy 10, Biso 11
  // and the centre and orientation of the molecule, 12-17.
  read({"vary xyz", "vary Occ_c12 0.5", "fix Y_C2", "vary all C1"});
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(m.Atom_Coor_Code[0], (RC::IVec3{1, 2, 3}));
  EXPECT_EQ(m.Atom_Coor_Code[1], (RC::IVec3{4, 0, 5}));
  EXPECT_EQ(m.Atom_Occ_Code[2], 9);
  // A single number is taken as the upper bound. The bound has moved from index 9 to 8 along with
  // its parameter.
  EXPECT_FLOAT_EQ(RC::Refinable_Bounds[8][1], 0.5f);
  EXPECT_EQ(name(9), "Occ_C12");
  EXPECT_EQ(m.Atom_Occ_Code[0], 9 + 1);
  EXPECT_EQ(m.Atom_Biso_Code[0], 11);
  EXPECT_EQ(name(12), "Xc_entre_Mol");
  EXPECT_EQ(name(17), "Chi_Orient_Mol");
  EXPECT_EQ(RC::Refinable_Count, 17);
}

TEST_F(MoleculeCodes, SiteSymmetryOnlyForFractionalCoordinates) {
  const auto sg = group("P -1");
  // The origin is an inversion centre of P -1, so symmetry leaves no coordinate of an atom there
  // free.
  m.Atom_Coor[0] = {0.0f, 0.0f, 0.0f};
  read({"vary X_C1"}, &sg);
  EXPECT_EQ(m.Atom_Coor_Code[0][0], 1);  // Cartesian: no site
  m.Coordinate_Type = "F";
  // Y_C1 is refused a code without being counted. The code that X_C1 got while the molecule was
  // Cartesian remains the one parameter.
  read({"vary Y_C1"}, &sg);
  EXPECT_EQ(m.Atom_Coor_Code[0][1], 0);
  EXPECT_EQ(RC::Refinable_Count, 1);
}

TEST_F(MoleculeCodes, BaniEndsTheReadingAndEqualTies) {
  // a "bani" field ends the reading without error: nothing after it is applied
  read({"vary occ C1", "vary bani C1", "vary xyz C12"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  EXPECT_EQ(m.Atom_Occ_Code[0], 1);
  EXPECT_EQ(m.Atom_Coor_Code[2], (RC::IVec3{0, 0, 0}));
  EXPECT_EQ(RC::Refinable_Count, 1);
  // Clears the last parameter, so that the numbers expected below start at 1 again.
  read({"fix occ C1"});
  ASSERT_EQ(RC::Refinable_Count, 0);
  // The three X coordinates get 1 to 3 and then share 1. The last line fails because no centre is
  // refined yet, and the ties of the line before it stand.
  read({"vary X_C1 X_C2 X_C12", "equal X_C1 X_C2 X_C12 0.5", "equal Xc_ Yc_"});
  EXPECT_EQ(RC::Err_RefCodes_Mess, "No refinable parameter was selected for Xc_");
  EXPECT_EQ(m.Atom_Coor_Code[1][0], 1);
  EXPECT_EQ(m.Atom_Coor_Code[2][0], 1);
  EXPECT_FLOAT_EQ(m.Atom_Coor_Mult[2][0], 0.5f);
  EXPECT_EQ(RC::Refinable_Count, 1);
  EXPECT_EQ(RC::Constraint_Count, 2);
  read({"vary cent", "equal Xc_ Yc_ -1 Xc_"});
  EXPECT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  // The centre was numbered 2-4. Yc gives up 3 for the 2 of Xc, and Zc moves from 4 to 3.
  EXPECT_EQ(m.Centre_Code, (RC::IVec3{2, 2, 3}));
  EXPECT_FLOAT_EQ(m.Centre_Mult[1], -1.0f);
  // The wording depends on the place of the name: a bad master is reported "for parameter name:",
  // a bad dependent just "for". B11_ is a known name that a molecule does not accept, whereas
  // Th_L_ is not known at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"equal X_C9 X_C1", "Incompatible relation: X_C9"},
      {"equal B11_C1 X_C1", "Incompatible Code-name for parameter name: B11_C1"},
      {"equal X_C1 B11_C2", "Incompatible Code-name for B11_C2"},
      {"equal Th_L_C1 X_C1", "Code-name not found for parameter name: Th_L_C1"},
  };
  for (const auto& [line, message] : cases) {
    read({line});
    EXPECT_EQ(RC::Err_RefCodes_Mess, message) << line;
  }
}

}  // namespace
}  // namespace rc_test
