// Reports of refinable parameters, constraints and restraints, byte for byte
// against texts built with the text engine's formats.
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/refinement_codes/tests/refinement_test_support.h"
#include "tests/support/lines.h"

namespace rc_test {
namespace {

using fortran_io::format;
using Lines = std::vector<std::string>;

// Shared by the atom, molecule and magnetic tables. The non-atomic table ends in "Order in Model"
// over a longer rule of 125 signs, so its test spells out both.
const std::string kHeading =
    "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
    "Multiplier    N.Atom";
const std::string kRule = " " + std::string(123, '=');

// Builds one expected table row from the live parameter arrays, so it has to be called after the
// codes have been read. Values, bounds, conditions and owners are thus taken from the module,
// while the name, number and multiplier are fixed by the test. The name passed in is that of the
// coded quantity, whereas column 27 shows the parameter's own name: row("Y_Fe2", 1, -1.0f) prints
// Y_Fe2 next to X_Fe1, because both share parameter 1.
std::string row(const std::string& name, int p, float mult) {
  // Parameter numbers start at 1 and 0 means not refined, so parameter 1 sits at index 0 of the
  // arrays.
  const auto i = static_cast<std::size_t>(p - 1);
  return format("(t5,a,t16,i3,t27,a,t33,4(tr6,f8.4),tr8,i2,tr6,f8.3,i9)",
                {name, static_cast<long long>(p), RC::Refinable_Names[i], RC::Refinable_Values[i],
                 RC::Refinable_Bounds[i][0], RC::Refinable_Bounds[i][1], RC::Refinable_Bounds[i][2],
                 static_cast<long long>(RC::Refinable_Conditions[i]), mult,
                 static_cast<long long>(RC::Refinable_Owners[i])});
}

std::string title(const std::string& t, int n) { return format("(a,i5)", {t, static_cast<long long>(n)}); }

using Reports = ModuleTest;

// Three quantities are varied, then the equal line ties Y_Fe2 to X_Fe1 with factor -1. That
// removes one parameter and closes the gap in the numbering: Occ_O1 moves from 3 to 2 and the
// count falls from 3 to 2.
TEST_F(Reports, AtomListParametersConstraintsAndRestraints) {
  const auto sg = group("P 21/c");
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}, {"Fe2", {0.3f, 0.1f, 0.2f}}, {"O1", {0.4f, 0.4f, 0.1f}}});
  const std::vector<std::string> text = {"vary X_Fe1 0 1 0.01 1 Y_Fe2 Occ_O1", "equal X_Fe1 Y_Fe2 -1",
                                         "DFIX 2.0 0.01 Fe1 O1 Fe1 O1_2.555", "AFIX 90 0.5 O1 Fe1 Fe2_3"};
  // Has to come before the read, since DFIX and AFIX lines are passed over silently when there is
  // no array for them.
  RC::Allocate_Restraint_Arrays(lines(text));
  read(text, l, &sg);
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  ASSERT_EQ(RC::Refinable_Count, 2);
  std::ostringstream out;
  RC::Write_Refinable_Parameters(l, sg, out);
  std::string op2, op3;
  // The suffix _2.555 names the second operator, which is SymOp[1], and _3 names the third,
  // SymOp[2]. Taking their text from the group keeps the expected lines independent of the order
  // in which the operators are generated.
  CS::Get_SymSymbI(sg.SymOp[1].Rot, sg.SymOp[1].Tr, op2);
  CS::Get_SymSymbI(sg.SymOp[2].Rot, sg.SymOp[2].Tr, op3);
  // The single DFIX line holds two pairs and so gives restraints 1 and 2 with the same target and
  // sigma. An atom without a symmetry suffix ends in a bare colon; one with a suffix is followed
  // by the operator's text.
  const Lines want = {
      " ", title(" => Refinable Parameters: ", 2), " ", kHeading, kRule, row("X_Fe1", 1, 1.0f), row("Y_Fe2", 1, -1.0f),
      row("Occ_O1", 2, 1.0f),
      " ", title(" => Constraints relations: ", 1), " ", "       N.Constr     Name      Father    Factor",
      "    " + std::string(45, '='), format("(t10,i3,t21,a,t31,a,t39,f8.4)", {1LL, std::string("Y_Fe2"), std::string("X_Fe1"), -1.0}),
      " ", title(" => Distance Restraints relations: ", 2), " ",
      "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op", " " + std::string(63, '='),
      format("(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", {1LL, 2.0, 0.01f, std::string("Fe1"), std::string("O1:")}),
      format("(i7,tr3,f8.4,tr4,f6.3,t34,a,t43,a)", {2LL, 2.0, 0.01f, std::string("Fe1"), "O1: " + op2}),
      " ", title(" => Angle Restraints relations: ", 1), " ",
      "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle   Sigma",
      " " + std::string(94, '='),
      format("(i7,tr5,a,t22,a,t50,a,t75,f12.4,tr3,f7.4)",
             {1LL, std::string("O1"), std::string("Fe1:"), "Fe2: " + op3, 90.0, 0.5})};
  EXPECT_EQ(test_support::lines_of(out.str()), want);
}

// With no parameters and no restraints, even the titles and headings must be absent. One
// comparison at the end covers all five writers, so a failure does not tell which of them wrote.
TEST_F(Reports, NothingIsWrittenWithoutParameters) {
  auto l = atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  std::ostringstream out;
  RC::Write_Refinable_Parameters(l, group("P 1"), out);
  RC::Write_Refinable_Parameter_List(out);
  RC::Write_NonAtomic_Refinable_Parameters(RC::NonAtomic_Parameter_List_Type{}, out);
  RC::Write_Restraints_Report(l, out);
  RC::Write_Refinable_Parameters_Magnetic(RC::MAtom_List_Type{}, RC::Magnetic_Domain_Set_Type{},
                                          RC::Magnetic_Structure_Type{}, out);
  EXPECT_EQ(out.str(), "");
}

TEST_F(Reports, ParameterListAndNonAtomicTable) {
  RC::NonAtomic_Parameter_List_Type l;
  l.NPar = 3;
  // The fields are value, sigma, code, multiplier and name. The codes start at 0, so nothing is
  // refined until the two calls below.
  l.Par = {{1.0f, 0, 0, 0, "Scalef_01"}, {5.0f, 0, 0, 0, "Cell-a_01"}, {0.1f, 0, 0, 0, "Zero_01"}};
  // The first argument is the place in the list counted from 1: place 2, Cell-a_01, becomes
  // parameter 1 and place 3, Zero_01, becomes parameter 2. Lower bound, upper bound, step and
  // condition follow.
  RC::Add_NonAtomic_Refinable(2, 4.5f, 5.5f, 0.01f, 1, l);
  RC::Add_NonAtomic_Refinable(3, -1, 1, 0, 0, l);
  std::ostringstream out;
  RC::Write_NonAtomic_Refinable_Parameters(l, out);
  RC::Write_Refinable_Parameter_List(out);
  // The first title shows 3, the length of the list, though just two entries are refined;
  // Scalef_01 has code 0 and gets no row. The second title shows the 2 parameters. The last column
  // of both tables is the place in the list, 2 and 3.
  const Lines want = {
      " ", title(" => Non-atomic refinable Parameters: ", 3), " ",
      "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step    Condition   "
      "Multiplier   Order in Model",
      " " + std::string(125, '='), row("Cell-a_01", 1, 1.0f), row("Zero_01", 2, 1.0f), " ",
      title(" => Number of Refinable Parameters: ", 2), " ",
      format("(i6,5x,a20,4f14.5,i4,i6)", {1LL, std::string("Cell-a_01           "), 5.0f, 4.5f, 5.5f, 0.01f, 1LL, 2LL}),
      format("(i6,5x,a20,4f14.5,i4,i6)", {2LL, std::string("Zero_01             "), 0.1f, -1.0f, 1.0f, 0.0f, 0LL, 3LL})};
  EXPECT_EQ(test_support::lines_of(out.str()), want);
}

TEST_F(Reports, RestraintResidualsAndCosts) {
  auto l = atoms({{"C1", {0, 0, 0}}, {"Oxygen0001", {0, 0, 0}}});
  // Sizing goes by the number of words, so six placeholder names reserve the three places that the
  // next line fills.
  RC::Allocate_Restraint_Arrays(lines({"DFIX 1 a b c d e f"}));
  RC::Read_Distance_Restraints("1.5 0.1 C1 Oxygen0001_2.555 C1 Oxygen0001 C1 C1", l);
  ASSERT_EQ(RC::Distance_Restraint_Count, 3);
  // No distance is computed here; the test supplies the calculated values. The second restraint
  // meets its target exactly, and its row is still printed with a residual of 0.
  RC::Distance_Restraints[0].Calculated = 1.3f;
  RC::Distance_Restraints[1].Calculated = 1.5f;
  RC::Distance_Restraints[2].Sigma = 0.0f;  // left out
  std::ostringstream out;
  RC::Write_Restraints_Report(l, out);
  // Residual (1.5 - 1.3) / 0.1 = 2, so the cost is 4, as the second restraint adds 0 and the third
  // is skipped. The same single-precision arithmetic keeps the printed digits equal.
  const float d1 = (1.5f - 1.3f) / 0.1f;
  // The second atom has a column of 14 characters: Oxygen0001_2.555 is cut to Oxygen0001_2.5 and
  // the plain name is padded with four blanks.
  const Lines want = {
      " ", " " + std::string(60, '='), "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
      " " + std::string(60, '='), " ",
      " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
      "     1    C1            Oxygen0001_2.5" + format("(4f12.5)", {1.5f, 1.3f, 0.1f, d1}),
      "     2    C1            Oxygen0001    " + format("(4f12.5)", {1.5f, 1.5f, 0.1f, 0.0f}), " ",
      "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} = " + fortran_io::write_F(d1 * d1, 12, 5)};
  EXPECT_EQ(test_support::lines_of(out.str()), want);
}

TEST_F(Reports, MoleculeTablesAndConstraints) {
  RC::Molecule_Type m;
  TELK_Molecules::Init_Molecule(m, 2);
  m.Coordinate_Type = "C";
  m.Atom_Label = {"C1", "C2"};
  // Before the last line the centre has parameters 4, 5 and 6. Tying Yc_ to Xc_ drops 5 and moves
  // Zc_ down to it, which leaves five parameters.
  const auto text = lines({"vary occ C1", "vary biso C1", "vary X_C1 X_C2", "equal X_C1 X_C2 2", "vary cent", "equal Xc_ Yc_"});
  RC::Read_Molecule_Refinement_Codes(text, 1, text.nlines, m);
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  std::ostringstream out;
  // Rows follow the atoms and their fields, not the parameter numbers. The constraint title gives
  // 2, the seven coded values less the five parameters, yet three rows follow: the shared centre
  // parameter is named Xc_Mol, which differs from both Xc_entre and Yc_entre, so both are listed.
  RC::Write_Refinable_Parameters_Molec(m, out);
  // occ 1, biso 2, x 3, centre 4 and 5
  const Lines want = {" ",
                      title(" => Refinable Parameters: ", 5),
                      " ",
                      " ",
                      kHeading,
                      kRule,
                      row("X_C1", 3, 1.0f),
                      row("B_C1", 2, 1.0f),
                      row("Occ_C1", 1, 1.0f),
                      row("X_C2", 3, 2.0f),
                      " ",
                      row("Xc_entre", 4, 1.0f),
                      row("Yc_entre", 4, 1.0f),
                      row("Zc_entre", 5, 1.0f),
                      " ",
                      title(" => Constraints relations: ", 2),
                      " ",
                      "       N.Constr     Name      Father    Factor",
                      "    " + std::string(45, '='),
                      format("(t10,i3,t21,a,t31,a,t39,f8.4)", {1LL, std::string("X_C2"), std::string("X_C1"), 2.0}),
                      format("(t10,i3,t21,a,t31,a,t39,f8.4)", {2LL, std::string("Xc_entre"), std::string("Xc_Mol"), 1.0}),
                      format("(t10,i3,t21,a,t31,a,t39,f8.4)", {3LL, std::string("Yc_entre"), std::string("Xc_Mol"), 1.0})};
  EXPECT_EQ(test_support::lines_of(out.str()), want);
}

TEST_F(Reports, MolecularCrystalTableAndBothConstraintPasses) {
  RC::Molecular_Crystal_Type c;
  TELK_Molecules::Init_Mol_Crys(c, 2, 2);
  c.SpG = group("P 1");
  c.Free_Atom[0].Label = "Fe1";
  c.Free_Atom[1].Label = "Fe2";
  for (auto& m : c.Molecule) {
    TELK_Molecules::Init_Molecule(m, 1);
    m.Coordinate_Type = "C";
    m.Atom_Label[0] = "C1";
  }
  // MOL0 addresses all molecules and MOL1 the first. Two occupancies, six centre coordinates and
  // one biso make nine parameters, and the two equal lines take away one each, hence the 7
  // asserted below.
  const auto text = lines({"vary free occ Fe1 Fe2", "equal Occ_Fe1 Occ_Fe2 0.5", "vary MOL0 cent", "vary MOL1 biso C1",
                           "equal Xc_MOL1 Xc_MOL2"});
  RC::Read_Molecular_Refinement_Codes_File(text, 1, text.nlines, c);
  ASSERT_FALSE(RC::Err_RefCodes) << RC::Err_RefCodes_Mess;
  ASSERT_EQ(RC::Refinable_Count, 7);
  ASSERT_GE(RC::Refinable_Capacity, 8);
  // Number 8 is entered by hand, which is why the capacity is asserted first: the name goes to
  // index 7 of the arrays without a reallocation.
  c.Molecule[1].L_Code[0] = c.Molecule[1].L_Code[1] = 8;  // a tensor parameter named as its terms
  c.Molecule[1].L_Mult[0] = c.Molecule[1].L_Mult[1] = 1.0f;
  RC::Refinable_Count = 8;
  RC::Refinable_Names[7] = "Th_L_";
  std::ostringstream out;
  RC::Write_Refinable_Parameters_Molcrys(c, out);
  // occ 1 (Fe2 tied), centres 2-4 and 2, 5, 6 (x tied), biso of C1 7, L 8.
  const Lines got = test_support::lines_of(out.str());
  ASSERT_GE(got.size(), 6u);
  // This title has two blanks after the arrow, unlike those of the other reports.
  EXPECT_EQ(got[1], title(" =>  Refinable Parameters: ", 8));
  EXPECT_EQ(got[5], row("Occ_Fe1", 1, 1.0f));
  EXPECT_EQ(got[6], row("Occ_Fe2", 1, 0.5f));
  // Finds a complete line at whatever position, as this test pins selected lines and not the whole
  // report.
  const auto at = [&](const std::string& l) { return std::find(got.begin(), got.end(), l) != got.end(); };
  EXPECT_TRUE(at(title(" => Constraints relations: ", 2)));
  EXPECT_TRUE(at(format("(t10,i3,t21,a,t31,a,t39,f8.4)", {1LL, std::string("Occ_Fe2"), std::string("Occ_Fe1"), 0.5})));
  // Centre x of two molecules: each molecule counts it once, so no row; the
  // two L terms carry the parameter's own name: no row either.
  EXPECT_EQ(got.back(), format("(t10,i3,t21,a,t31,a,t39,f8.4)", {1LL, std::string("Occ_Fe2"), std::string("Occ_Fe1"), 0.5}));
}

TEST_F(Reports, MagneticNamesFollowTheFrame) {
  RC::MAtom_List_Type m;
  m.Natoms = 1;
  m.Atoms.resize(1);
  m.Atoms[0].Label = "Fe1";
  m.Atoms[0].Num_K = 1;
  RC::Magnetic_Domain_Set_Type d;
  d.Domain_Label[0][0] = "magdom01";
  const auto text = lines({"vary Rx_Fe1 C3_Fe1", "vary magd"});
  RC::Read_Magnetic_Refinement_Codes_File(text, 1, 2, m, d);
  ASSERT_EQ(RC::Refinable_Count, 3);
  RC::Magnetic_Structure_Type model;
  // Set after the codes are read, because the frame matters to the writer alone here: the quantity
  // entered as Rx_Fe1 is reported as Rm_Fe1, while C3_Fe1 keeps its name.
  model.Coef_Frame = "Spherical_Frame";
  std::ostringstream out;
  RC::Write_Refinable_Parameters_Magnetic(m, d, model, out);
  const Lines want = {" ",  title(" => Refinable Parameters: ", 3), " ", kHeading, kRule, row("Rm_Fe1", 1, 1.0f),
                      row("C3_Fe1", 2, 1.0f), row("magdom01", 3, 1.0f)};
  EXPECT_EQ(test_support::lines_of(out.str()), want);
}

}  // namespace
}  // namespace rc_test
