// The "Atoms information:" report.
#include <gtest/gtest.h>

#include <sstream>

#include "lib/crystal/atoms/atoms.h"
#include "tests/support/lines.h"

namespace AT = TELK_Atoms;
namespace CM = TELK_Crystal_Metrics;

namespace {

// Compares the text that Write_Atom_List puts into a string stream with literal expected output,
// so spacing and column positions are part of what is fixed. two_atoms() feeds the layout and
// anisotropic tests: its first atom is plain, its second strains the columns with a long label, a
// huge coordinate and the inactive flag. The second argument picks the layout, and the optional
// cell adds the lines that need cell metrics. Longer reports are split with lines_of and checked
// by line index.
AT::Atom_List_Type two_atoms() {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(2, l);
  l.Atoms[0].Label = "Fe1";
  l.Atoms[0].Chem_Symbol = "Fe";
  l.Atoms[0].Coord = {0.1f, 0.2f, 0.3f};
  l.Atoms[0].Biso = 0.5f;
  l.Atoms[0].Occ = 1.0f;
  l.Atoms[0].Mult = 4;
  // The symbol is printed over the label, eleven characters after its start: "O " replaces "l_"
  // and the tail "12" stays, which gives "O_long_labeO 12".
  l.Atoms[1].Label = "O_long_label_12";
  l.Atoms[1].Chem_Symbol = "O";
  // 123456.0000 needs eleven characters but the field has ten, so the row shows ten asterisks.
  l.Atoms[1].Coord = {-0.25f, 0.5f, 123456.0f};
  l.Atoms[1].Occ = 0.5f;
  l.Atoms[1].Mult = 8;
  l.Atoms[1].Moment = 2.5f;
  l.Atoms[1].Charge = -2.0f;
  l.Atoms[1].Active = false;
  l.Atoms[1].Info = "apical";
  return l;
}

// The leading newline counts as entry 0 after splitting, which puts the column titles at entry 4
// and the first atom at entry 6.
const std::string Head =
    "\n        Atoms information:\n        ------------------\n\n";

using test_support::lines_of;

}  // namespace

TEST(WriteAtomList, EmptyList) {
  AT::Atom_List_Type l;
  std::ostringstream os;
  AT::Write_Atom_List(l, 0, &os);
  EXPECT_EQ(os.str(), "\n  => No atoms provided!\n\n");
}

TEST(WriteAtomList, LayoutZero) {
  std::ostringstream os;
  AT::Write_Atom_List(two_atoms(), 0, &os);
  EXPECT_EQ(os.str(),
            Head +
                "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult\n"
                "    " + std::string(75, '=') + "\n"
                "    Fe1        Fe       0.1000    0.2000    0.3000    0.5000    1.0000        4  None\n"
                "    O_long_labeO 12    -0.2500    0.5000**********    0.0000    0.5000        8  apical\n");
}

TEST(WriteAtomList, LayoutOneMarksInactiveAtoms) {
  std::ostringstream os;
  AT::Write_Atom_List(two_atoms(), 1, &os);
  const auto v = lines_of(os.str());
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[4], "    Atom      Chem        x/a       y/b       z/c       Biso      Occ     Moment    Charge   Active   "
                  "Mult");
  EXPECT_EQ(v[5], "    " + std::string(102, '='));
  EXPECT_EQ(v[6], "    Fe1        Fe       0.1000    0.2000    0.3000    0.5000    1.0000    0.0000    0.0000"
                  "              4  None");
  EXPECT_EQ(v[7], "    O_long_labeO 12    -0.2500    0.5000**********    0.0000    0.5000    2.5000   -2.0000"
                  "     -        8  apical");
  // Index 95 lies beyond the Charge field (80 to 89); a blank there on the active row keeps Mult
  // aligned at 104.
  EXPECT_EQ(v[7][95], '-');
  EXPECT_EQ(v[6][95], ' ');
}

TEST(WriteAtomList, OtherLayoutsPrintNoAtomLines) {
  std::ostringstream os;
  AT::Write_Atom_List(two_atoms(), 3, &os);
  EXPECT_EQ(os.str(), Head);
}

TEST(WriteAtomList, AnisotropicSection) {
  auto l = two_atoms();
  l.Atoms[1].Therm_Type = "aniso";
  l.Atoms[1].Aniso_Type = "u_ij";
  l.Atoms[1].Aniso = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  std::ostringstream os;
  AT::Write_Atom_List(l, 0, &os);
  const std::string aniso_head =
      "\n\n    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23\n"
      "    " + std::string(85, '=') + "\n";
  const std::string term =
      "    O_long_labeu_ij    0.010000    0.020000    0.030000    0.000000    0.000000    0.000000\n";
  // B is 8 pi^2 U, so 0.01 x 78.9568 gives 0.789568.
  const std::string bij =
      "               B_ij    0.789568    1.579137    2.368705    0.000000    0.000000    0.000000\n";
  const auto v0 = os.str();
  // Sizes are unsigned: a report shorter than the expected tail would make the subtraction below
  // wrap round.
  ASSERT_GT(v0.size(), aniso_head.size() + term.size() + bij.size());
  EXPECT_EQ(v0.substr(v0.size() - aniso_head.size() - term.size() - bij.size()), aniso_head + term + bij);

  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, cell);
  std::ostringstream os2;
  AT::Write_Atom_List(l, 0, &os2, &cell);
  const std::string s = os2.str();
  const auto at = s.find(term + bij);
  ASSERT_NE(at, std::string::npos) << s;
  const auto v = lines_of(s.substr(at + term.size() + bij.size()));
  ASSERT_EQ(v.size(), 8u) << s;
  // Beta is B times a*^2 / 4; with a* = 1/5 that is 0.789568 x 0.01 = 0.007896.
  EXPECT_EQ(v[0], "               Beta    0.007896    0.015791    0.023687    0.000000    0.000000    0.000000");
  EXPECT_EQ(v[1], "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  EXPECT_EQ(v[2], "                  0.01000          ---(    1.00000    0.00000    0.00000)       0.10000");
  // With orthogonal axes the diagonal terms are the eigenvalues, and the last column is their
  // square root: sqrt(0.02) = 0.14142.
  EXPECT_EQ(v[3], "                  0.02000          ---(    0.00000    1.00000    0.00000)       0.14142");
  EXPECT_EQ(v[4], "                  0.03000          ---(    0.00000    0.00000    1.00000)       0.17321");
  // The mean of the three eigenvalues, (0.01 + 0.02 + 0.03) / 3; Bequiv is 78.9568 times it.
  EXPECT_EQ(v[5], "               Isotropic temperature factor Uequiv(A**2):   0.0200");
  EXPECT_EQ(v[6], "               Isotropic temperature factor Bequiv(A**2):   1.5791");
  EXPECT_EQ(v[7], "");
}

TEST(WriteAtomList, NonPositiveDefiniteAndUnknownKind) {
  AT::Atom_List_Type l;
  AT::Allocate_Atom_List(2, l);
  l.Atoms[0].Label = "A";
  l.Atoms[0].Therm_Type = "aniso";
  l.Atoms[0].Aniso_Type = "b_ij";
  // The negative T_22 gives one negative eigenvalue, which is enough to make the matrix
  // non-positive definite.
  l.Atoms[0].Aniso = {1.0f, -1.0f, 1.0f, 0, 0, 0};
  l.Atoms[1].Label = "B";
  l.Atoms[1].Therm_Type = "aniso";
  l.Atoms[1].Aniso_Type = "U_IJ";  // not one of the three kinds: term line only
  CM::Cell_Type cell;
  CM::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cell);
  std::ostringstream os;
  AT::Write_Atom_List(l, 0, &os, &cell);
  const auto v = lines_of(os.str());
  int bad = 0;
  for (const auto& line : v)
    if (line.find("   -> Matrix U non-positive definite!") != std::string::npos) {
      ++bad;
      EXPECT_EQ(line.substr(25, 14), "          --- ");
    }
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(v.back(), "    B          U_IJ    0.000000    0.000000    0.000000    0.000000    0.000000    0.000000");
}
