// The calculator driven from typed scripts: principal menu, log, space-group,
// reflections, atomistic and chemical menus, the Wyckoff checker.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/calculator/tests/calc_test_support.h"

using calc_test::CalculatorTest;
using calc_test::count;
using calc_test::read_file;

namespace {

bool has_line(const calc_test::Run_Result& r, const std::string& l) {
  for (const auto& x : r.lines)
    if (x == l) return true;
  return false;
}

}  // namespace

TEST_F(CalculatorTest, PrincipalMenuAndLog) {
  // A blank answer ends the run as 0 does; the log holds the header, closed
  // before the last prompt.
  auto r = run("\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find(" => Press <enter> to close the program ..."), std::string::npos);
  const auto log = text::split_lines(r.log);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], " LOG-file of the program: Obranth");
  EXPECT_EQ(log[1], " ===================================");
  EXPECT_EQ(log[2], "");
  EXPECT_EQ(log[3].rfind(" => Date: ", 0), 0u);
  EXPECT_EQ(log[4], "  ");
  // A second run appends its header after the first.
  r = run("0\n\n");
  EXPECT_EQ(count(read_file("Obranth.log"), " LOG-file of the program: Obranth"), 2);
  // Only the first two characters count; " 1" opens the space-group menu.
  r = run("1x\n01\n10\n3abc\n 1\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "     Principal Menu "), 6);
  EXPECT_EQ(count(r.screen, "     Space Groups Menu "), 1);
}

TEST_F(CalculatorTest, LogThatCannotBeOpenedIsReportedOnce) {
  std::filesystem::create_directory("Obranth.log");
  std::istringstream in("4\n1\nfe\n\n\n0\n0\n\n");
  std::ostringstream out;
  EXPECT_EQ(TELK_Calculator::Calculator_Main(in, out), 0);
  EXPECT_EQ(count(out.str(), "Obranth.log cannot be opened"), 1);
  EXPECT_NE(out.str().find("Name: Iron"), std::string::npos);
}

TEST_F(CalculatorTest, EndOfInputEndsCleanlyAtEveryKindOfPrompt) {
  // Menu, text answer, count answer, pause, free-format numbers: each ends
  // the run with status 0 and a complete log.
  for (const char* script : {"", "1\n", "1\n1\n", "1\n1\nP 21/c\n", "1\n3\nn\n", "2\n6\nP -1\n1 0", "5\n1\n1\n",
                             "5\n9\n", "3\n2\n"}) {
    const auto r = run(script);
    EXPECT_EQ(r.status, 0) << script;
    EXPECT_NE(r.screen.find(" => End of input: the program ends here."), std::string::npos) << script;
    EXPECT_NE(r.log.find(" LOG-file of the program: Obranth"), std::string::npos);
  }
}

TEST_F(CalculatorTest, GroupReportToScreenAndLogAndBadGroup) {
  auto r = run("1\n1\nP 21/c\n\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "Information on Space Group"), 1);
  EXPECT_EQ(count(r.log, "Information on Space Group"), 1);
  r = run("1\n1\nQ 7\n\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "Information on Space Group"), 0);
  EXPECT_EQ(count(r.screen, " => Press <enter> to continue ..."), 1);
  EXPECT_EQ(count(r.log, "Information on Space Group"), 0);
}

TEST_F(CalculatorTest, OperatorListFileHoldsEveryOperatorOfFm3m) {
  auto r = run("1\n2\nF m -3 m\nf\n0\n0\n\n");
  const auto l = text::split_lines(read_file("symoper.dat"));
  ASSERT_EQ(l.size(), 4u + 96u + 1u);
  EXPECT_EQ(l[0], " Full list of Symmetry Operators for space group: F m -3 m");
  EXPECT_EQ(l[2], " General Multiplicity:  192");
  EXPECT_EQ(l[99].substr(39, 15), " => SYMM(192): ");
  EXPECT_EQ(l[100], std::string(80, ' '));
  for (std::size_t i = 4; i < 100; ++i) EXPECT_EQ(l[i].size(), 80u);
  EXPECT_EQ(r.log.find("SYMM"), std::string::npos);
  // P 1 on the screen: one line with the identity alone.
  r = run("1\n2\n1\n\n\n0\n0\n\n");
  EXPECT_TRUE(has_line(r, text::fit(" => SYMM(  1): x,y,z", 80)));
}

TEST_F(CalculatorTest, LaueClassColumns) {
  const auto r = run("1\n6\nP 4/m m m\n\n\n0\n0\n\n");
  const std::string v = "      4/mmm          4/mmm             4/mmm          4/mmm";
  EXPECT_TRUE(has_line(r, v));
  EXPECT_EQ(count(r.log, v), 1);
  EXPECT_EQ(count(r.log, "     Determination of the Laue class and Point Group "), 2);
}

TEST_F(CalculatorTest, GeneratorsHallSymbolAndOperatorSymbols) {
  auto r = run("1\n3\ny\n14\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find("  => Generator #  1: "), std::string::npos);
  EXPECT_EQ(count(r.log, " Space Group generated from the set of generators:"), 1);
  EXPECT_EQ(count(r.log, "Information on Space Group"), 1);
  // Table generators are cut at each ";" as they stand: the blank after a ";" stays.
  r = run("1\n3\ny\nC 2\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find("  => Generator #  1: x+1/2,y+1/2,z                 \n"), std::string::npos);
  EXPECT_NE(r.screen.find("\n  => Generator #  2:  -x,y,-z                      \n"), std::string::npos);
  EXPECT_NE(r.log.find("\n  => Generator #  2:  -x,y,-z                      \n"), std::string::npos);
  r = run("1\n4\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find("  Calculated Hall Symbol : -P 2ybc"), std::string::npos);
  EXPECT_NE(r.log.find("  Calculated Hall Symbol : -P 2ybc"), std::string::npos);
  // The derived symbol of P 61 2 2 names another group: the checked one is shown.
  r = run("1\n4\ny\n178\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find("  Calculated Hall Symbol : P 61 2 (0 0 -1)"), std::string::npos);
  // A group of no lattice of the tables has no Hall symbol: reported.
  r = run("1\n4\nn\n2\n-x,y+1/2,-z+1/4\n-x,-y,-z\n\n\nn\n0\n0\n0\n\n");
  EXPECT_NE(r.screen.find(" -> The Hall symbol -Z 2ybw does not build the generated group"), std::string::npos);
  EXPECT_EQ(count(r.log, "Calculated Hall Symbol"), 0);
  r = run("1\n7\nn\n2\n-x,y+1/2,-z\nx,y,z+2/3\n\nn\n0\n0\n0\n\n");
  EXPECT_EQ(count(r.log, "    Symbol: "), 2);
  EXPECT_EQ(count(r.log, " Generator: "), 0);
  // A text that is no operator is reported, not shown with stale symbols.
  r = run("1\n7\nn\n1\nq,r,s\n\n\nn\n0\n0\n0\n\n");
  EXPECT_EQ(count(r.log, "    Symbol: "), 0);
}

TEST_F(CalculatorTest, ComparisonOfTwoGroups) {
  // Reordered generators give the same group.
  auto r = run("1\n5\n1\nn\n2\n-x,-y,-z\n-x,y+1/2,-z\nn\n2\n-x,y+1/2,-z\n-x,-y,-z\n\n \n0\n0\n\n");
  EXPECT_NE(r.screen.find("  These Space Groups are EQUAL"), std::string::npos);
  // Against the tables: P 21/m is group 11, not 14.
  r = run("1\n5\n2\nn\n2\n-x,y+1/2,-z\n-x,-y,-z\n11\n\n2\nn\n2\n-x,y+1/2,-z\n-x,-y,-z\np 1 21/c 1\n\n \n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "  These Space Groups are EQUAL"), 1);
  EXPECT_EQ(count(r.screen, "  These Space Groups are NOT EQUAL"), 1);
  // A second group that cannot be built is reported, not called NOT EQUAL.
  r = run("1\n5\n1\nn\n1\n-x,-y,-z\nn\n1\nx,y,z,w\n\n \n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "These Space Groups are"), 0);
  // A second group that no table entry matches starts the option again, silently.
  r = run("1\n5\n2\nn\n2\n-x,y+1/2,-z\n-x,-y,-z\nQ 9 9\n \n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "       Comparison of Two Space Groups"), 2);
  EXPECT_EQ(count(r.screen, " => Press <enter> to continue ..."), 0);
  EXPECT_EQ(count(r.screen, " -> No "), 0);
}

TEST_F(CalculatorTest, SettingsConventionsNonConventionalAndNewBase) {
  auto r = run("1\n8\n14\n\n\n\n\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "            Applied Transformation: "), 4);
  for (const char* c : {" IT -> ML", " IT -> KO", " IT -> ZA", " IT -> BC"}) EXPECT_NE(r.screen.find(c), std::string::npos);
  r = run("1\n9\n-x,y+1/2,-z;-x,-y,-z\n\na , b , c ; 0, 0, 0\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, " => Setting: "), 0);
  r = run("1\n9\n-x,y+1/2,-z;-x,-y,-z\n\na,b,c;0,0,1/4\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, " => Setting: "), 1);
  EXPECT_EQ(count(r.log, "SymmOp   2:  -x,y+1/2,-z+1/2"), 1);
  r = run("1\n10\nP 21/c\n1 0 0\n0 1 0\n1 0 1\n0 0 0\n\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "Information on Space Group"), 1);
}

TEST_F(CalculatorTest, ReflectionOptions) {
  auto r = run("2\n6\nP -1\n0 0 1\n\n0 0 0\n6\nP m -3 m\n1,0,0\n\n0 0 0\n0\n0\n\n");
  EXPECT_TRUE(has_line(r, "      Multiplicity of reflection:    0   0   1 :      2"));
  EXPECT_TRUE(has_line(r, "      Multiplicity of reflection:    1   0   0 :      6"));
  r = run("2\n3\nP 21/c\n0 1 0\n\n0 2\n0\n\n0 0 0\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, " This reflexion IS a Systematic Absence"), 1);
  EXPECT_EQ(count(r.screen, " This reflexion IS NOT a Systematic Absence"), 1);
  // 48 equivalents of 1 2 3 in F m -3 m: 24 lines, pauses after 12 and 24.
  r = run("2\n4\nF m -3 m\n1 2 3 0\n\n\n\n0 0 0 0\n0\n0\n\n");
  int entries = 0;
  for (const auto& l : r.lines)
    if (l.size() == 5 + 12 + 8 + 10 + 12 + 8 && l.compare(0, 5, "     ") == 0) ++entries;
  EXPECT_EQ(entries, 24);
  r = run("2\n1\nP m m m\n\n-1 2 -3\n1 2\n\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find(" Input reflection:   -1   2  -3   Equivalent reflection in A.U.:    1   2   3\n"),
            std::string::npos);
  EXPECT_EQ(count(r.screen, " Input reflection:"), 1);
  // -3m1: the answer is the one member of its set inside the printed rule,
  // l < 0 included
  r = run("2\n1\nP -3 m 1\n\n-3 -2 1\n-3 -3 1\n\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0"), 1);
  EXPECT_EQ(count(r.screen, " Input reflection:   -3  -2   1   Equivalent reflection in A.U.:    3   2  -1\n"), 1);
  EXPECT_EQ(count(r.screen, " Input reflection:   -3  -3   1   Equivalent reflection in A.U.:    3   3   1\n"), 1);
  // Text that is not three integers brings the prompt back without a word.
  EXPECT_EQ(count(r.screen, " Enter a reflection [3 integers] <cr> -> stops: "), 3);
  EXPECT_EQ(count(r.screen, " -> Error"), 0);
  // Text that is no reflection: the error line and the prompt again.
  r = run("2\n6\nP -1\na b c\n\n0 0 0\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, " -> Error in the reflection ... retry!"), 1);
}

TEST_F(CalculatorTest, UniqueReflectionsFileHoldsThemAll) {
  auto r = run("2\n5\nP 21 21 21\n40 40 40 90 90 90\n0 0.5\nrefl.txt\n0 0\n0\n0\n\n");
  const auto l = text::split_lines(read_file("refl.txt"));
  int n = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < l.size(); ++i)
    if (l[i] == "   ================================") first = i + 1;
  for (std::size_t i = first; i < l.size(); ++i) ++n;
  // All reflections with d >= 1 A (cctbx's build_set, by its rounding at the
  // limit, drops 3 of the 9 with d = 1 exactly and lists 35321).
  EXPECT_EQ(n, 35324);
  // The column titled 1/d holds 1/d; the last line is numbered.
  const std::string& last = l.back();
  const double inv_d = std::stod(last.substr(17, 10));
  EXPECT_LE(inv_d, 1.00001);
  EXPECT_GT(inv_d, 0.99);
  EXPECT_EQ(std::stoi(last.substr(27, 8)), 35324);
  // A refused cell and an unwritable file are reported and asked again.
  r = run("2\n5\nP 1\n1 1 1 120 120 120\n5 5 5 90 90 90\n0 1e9\n0 0.2\nno/such/dir/x.txt\nok.txt\n0 0\n0\n0\n\n");
  EXPECT_NE(r.screen.find(" reflections in this interval: more than 20000000 for one list ... retry!"), std::string::npos);
  EXPECT_NE(r.screen.find("cannot be written"), std::string::npos);
  const auto ok = text::split_lines(read_file("ok.txt"));
  EXPECT_GT(ok.size(), 10u);
}

TEST_F(CalculatorTest, StructureLoadShowAndMultiplicity) {
  write("nacl.tkr",
        "Title rock salt\nCell 5.64 5.64 5.64 90 90 90\nSpgr F m -3 m\nAtom Na Na+1 0 0 0 0.5 1.0\n"
        "Atom Cl Cl-1 0.5 0.5 0.5 0.5 1.0\n");
  write("Data.CIF", "x");
  auto r = run("3\n3\n\n2\nData.CIF\n\nnone.cif\n\nnacl.tkr\n\n3\n\n\n\n4\n\n0\n0\n\n");
  EXPECT_EQ(count(r.screen, " => A CIF or TKR file must read before using this option! "), 1);
  EXPECT_NE(r.screen.find(" => Illegal File name: Data.CIF"), std::string::npos);
  EXPECT_NE(r.screen.find(" => File: none.cif  does not exist!"), std::string::npos);
  EXPECT_NE(r.screen.find(" => File: nacl.tkr successfully read!"), std::string::npos);
  EXPECT_NE(r.log.find(" => Total positive charge per unit cell:       4.0000"), std::string::npos);
  EXPECT_NE(r.log.find(" => Total negative charge per unit cell:      -4.0000"), std::string::npos);
  // Rock salt: 14 and 13 points, both centres at the cell centre, no moment.
  EXPECT_NE(r.log.find("     Modified Multiplicity: 14"), std::string::npos);
  EXPECT_NE(r.log.find("     Modified Multiplicity: 13"), std::string::npos);
  EXPECT_NE(r.log.find(" => Ionic Dipolar Moment/UnitCell  (electron.Angstrom):   0.0000"), std::string::npos);
  EXPECT_EQ(count(r.log, "Angle of Polarisation"), 0);
  r = run("3\n1\nP m -3 m\n0 0 0\n\n0.1 0.2 0.3\n\n0.1 0.2\n\n\n\n0\n0\n\n");
  EXPECT_TRUE(has_line(r, " Multiplicity:    1     Occupancy(SHELX/Zandrovi) proportional to:  0.0208"));
  EXPECT_TRUE(has_line(r, " Multiplicity:   48     Occupancy(SHELX/Zandrovi) proportional to:  1.0000"));
  // Two numbers are no position: the position prompt again, no message, no pause.
  EXPECT_EQ(count(r.screen, " Position: "), 4);
  EXPECT_EQ(count(r.screen, " => Press <enter> to continue ..."), 2);
}

TEST_F(CalculatorTest, PolarisationUsesChargeWeightedCentres) {
  // Point charges: +1 at the corners and at (0.5,0.5,0.6), -2 at the centre:
  // sum of q r is 0.4 e.A along c.
  write("p1.tkr",
        "Title dipole\nCell 4 4 4 90 90 90\nSpgr P 1\nAtom A1 Na+1 0 0 0 0.5 1.0\nAtom A2 Na+1 0.5 0.5 0.6 0.5 1.0\n"
        "Atom O1 O-2 0.5 0.5 0.5 0.5 1.0\n");
  auto r = run("3\n2\np1.tkr\n\n4\n\n0\n0\n\n");
  EXPECT_NE(r.log.find(" => Ionic Dipolar Moment/UnitCell  (electron.Angstrom):   0.4000"), std::string::npos);
  EXPECT_NE(r.log.find(" => Cartesian Dipolar Moment vector(electron.Angstrom):(  0.0000  0.0000  0.4000 )"),
            std::string::npos);
  EXPECT_NE(r.log.find(" => Angle of Polarisation vector with c-axis          :    0.0 degrees"), std::string::npos);
  EXPECT_NE(r.log.find(" => Atom:   A1,  Charge:     1.00     Modified Multiplicity:  8"), std::string::npos);
  // Only cations: a message, no division by zero; a charged cell is warned.
  write("plus.tkr", "Title plus\nCell 4 4 4 90 90 90\nSpgr P 1\nAtom A1 Na+1 0.1 0.2 0.3 0.5 1.0\n");
  r = run("3\n2\nplus.tkr\n\n4\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find(" -> No negative charge in the cell"), std::string::npos);
  write("odd.tkr", "Title odd\nCell 4 4 4 90 90 90\nSpgr P 1\nAtom A1 Na+2 0.1 0.2 0.3 0.5 1.0\n"
                   "Atom O1 O-1 0.5 0.5 0.5 0.5 1.0\n");
  r = run("3\n2\nodd.tkr\n\n4\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find(" -> Warning: the cell is not neutral"), std::string::npos);
}

TEST_F(CalculatorTest, ElementLookup) {
  const auto r = run("4\n1\nfe\n\n26\n\nc\n\n1 2\n\nZz\n\n\n0\n0\n\n");
  EXPECT_NE(r.screen.find("\n               Symbol: FE\n"), std::string::npos);
  EXPECT_NE(r.screen.find("                 Name: Iron        \n"), std::string::npos);
  EXPECT_NE(r.screen.find("\n        Atomic Weight:  55.8470\n"), std::string::npos);    // by symbol
  EXPECT_NE(r.screen.find("\n        Atomic Weight:   55.84700\n"), std::string::npos);  // by number
  EXPECT_NE(r.screen.find("\n     Oxidation States:   2  3              \n"), std::string::npos);
  EXPECT_NE(r.screen.find("\n               Symbol: C \n"), std::string::npos);
  // An unknown element only pauses: no message, the prompt again.
  EXPECT_EQ(count(r.screen, " -> No element"), 0);
  EXPECT_EQ(count(r.screen, " => Press <enter> to continue ..."), 5);
  EXPECT_EQ(count(r.screen, " => Enter chemical symbol or atomic number of the Element: "), 6);
}

TEST_F(CalculatorTest, WyckoffCheckerWritesBothListsWhenCountsDiffer) {
  std::istringstream in("P 1\n\n");
  std::ostringstream out;
  TELK_Calculator::Calculator calc(in, out);
  TELK_Calculator::Wyckoff_Information_Screen(calc);
  EXPECT_EQ(read_file("Wyckoff_Positions.inf"), "");
  // P m m m: 26 tabulated special positions, all derived.
  std::istringstream in2("P m m m\n\n");
  TELK_Calculator::Calculator calc2(in2, out);
  TELK_Calculator::Wyckoff_Information_Screen(calc2);
  const std::string f = read_file("Wyckoff_Positions.inf");
  EXPECT_TRUE(f.empty()) << f;
  write("itgen.spg", "SPGR       P 2/m\n  SPGR     P 1\nSPGR       P 4/m m m\n");
  std::istringstream in3("\n");
  TELK_Calculator::Calculator calc3(in3, out);
  TELK_Calculator::Wyckoff_Information_Batch(calc3);
  EXPECT_EQ(count(out.str(), " Grupo Espacial: "), 2);
}
