/*
 * Checks Write_Phase_Symmetry, which prints the symmetry of a phase and stores what it finds in
 * the model. The helper listing_of gives a call its own listing and returns the lines. Some tests
 * start from example control files, where the operators follow from the space group; the others
 * build small models with given_operators and add magnetic, displacement or basis function data.
 * Besides the lines, the tests look at Laue and Cen, at the error fields, and at the shared flag
 * Hexa, which has to match the axes of the phase.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/phase_symmetry.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Control_File_Model;

std::vector<std::string> listing_of(Control_File_Model& m, int n = 1) {
  Listing_Files files;
  Prelim_Setup::Write_Phase_Symmetry(m, n, 7);
  return files.out();
}

const std::string Table_Head = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";

TEST(PhaseSymmetry, GroupFromItsSymbolOnHexagonalAxes) {
  Control_File_Model m = example_model("brucite");
  // Cleared so that the 9 and 2 expected below have to come from the routine, not from what the
  // reader left.
  m.Phase(1).Laue = 0, m.Phase(1).Cen = 0;
  const auto out = listing_of(m);
  EXPECT_EQ(m.Phase(1).Laue, 9);  // -3m1
  EXPECT_EQ(m.Phase(1).Cen, 2);
  // Six operators are listed for a multiplicity of 12: the centre at the origin doubles them and
  // the P lattice adds nothing. The lattice line is 28 characters of text filled up with 39 blanks
  // to 67.
  const std::vector<std::string> want = {
      "",
      " => Symmetry information on space group: P -3 m 1",
      " -> The multiplicity of the general position is:  12",
      " -> The space group is Centric (-1 at origin)   ",
      " -> Lattice type  P: { 000 }" + std::string(39, ' '),
      " -> Reduced set of symmetry operators:",
      "",
      Table_Head,
      // The reduced set of a group centric at the origin: no inversion images.
      "   1: ( 1)   1            --> ( x  ,   y, z) + {  0.0000  0.0000  0.0000}",
      "   2: ( 2)  3+ ( 0, 0, z) --> (  -y, x-y, z) + {  0.0000  0.0000  0.0000}",
      "   3: ( 3)  3- ( 0, 0, z) --> (-x+y,-x  , z) + {  0.0000  0.0000  0.0000}",
      "   4: ( 7)   2 ( x, x, 0) --> (   y, x  ,-z) + {  0.0000  0.0000  0.0000}",
      "   5: ( 8)   2 ( x, 0, 0) --> ( x-y,  -y,-z) + {  0.0000  0.0000  0.0000}",
      "   6: ( 9)   2 ( 0, y, 0) --> (-x  ,-x+y,-z) + {  0.0000  0.0000  0.0000}",
  };
  EXPECT_EQ(out, want);
}

TEST(PhaseSymmetry, RhombohedralLatticeAndCentreCodes) {
  Control_File_Model m = example_model("zn2dobdc");
  const auto out = listing_of(m);
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[4], text::fit(" -> Lattice type  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+", 67));
  EXPECT_EQ(m.Phase(1).Laue, 8);  // -3 on hexagonal axes
  EXPECT_TRUE(TELK_Crystallographic_Symmetry::Hexa);
  // A record coded 0 (centre off the origin) is treated as non-centrosymmetric.
  m.Phase(1).SpG.Centred = 0;
  // The first call has already stored a Cen for the unchanged record, so this one has to overwrite
  // it; its lines are not needed.
  listing_of(m);
  EXPECT_EQ(m.Phase(1).Cen, 1);
}

TEST(PhaseSymmetry, IllegalSymbolStopsTheRun) {
  Control_File_Model m = example_model("brucite");
  // The group number is cleared along with the symbol, so that the record offers no valid group to
  // fall back on.
  m.Phase(1).SpG.Spg_Num = 0;
  m.Phase(1).SpG_Symbol = "P -3 q 1";
  const auto out = listing_of(m);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess, " Space Group Symbol P -3 q 1 is illegal: reflections cannot be generated!");
  EXPECT_EQ(out.size(), 2u);
}

// A phase with operators of its own: Isy 1, with NUMSPG, NMAGR and the
// operators' codes as the reader leaves them.
Control_File_Model given_operators(int jbt, int laue, std::vector<int> rot) {
  // Op_Rot, Op_Tr and Op_Matrices hold one entry per operator and Nsym is their count; tests that
  // edit an entry rely on this sizing. Cen = 1 means no centre unless the test changes it.
  Control_File_Model m;
  auto& ph = m.Phase(1);
  ph.Jbt = jbt, ph.Isy = 1, ph.Laue = laue, ph.Cen = 1;
  ph.Op_Rot = rot;
  ph.Nsym = static_cast<int>(rot.size());
  ph.Op_Tr.assign(rot.size(), {0.0f, 0.0f, 0.0f});
  ph.Op_Matrices.assign(rot.size(), {});
  return m;
}

TEST(PhaseSymmetry, MagneticOperatorsOnCubicAxes) {
  Control_File_Model m = given_operators(1, 3, {1, -2});
  auto& ph = m.Phase(1);
  // MagMat = 2 gives two moment lines under an operator, taken from the two entries of Mag_Rot and
  // Mag_Phase.
  ph.MagMat = 2;
  ph.Op_Tr[1] = {0.5f, 0.0f, 0.5f};
  ph.Op_Matrices[0].Mag_Rot = {1, -1};
  ph.Op_Matrices[0].Mag_Phase = {0.0f, 0.5f};
  ph.Op_Matrices[1].Mag_Rot = {2, -2};
  ph.Time_Rev = {1, 1, -1};  // the sign after the listed operators: no centre
  // On cubic axes code 2 is (-x,-y, z); -2 turns its signs to ( x, y,-z) and is numbered 24 + 2 =
  // 26. Moment codes work alike: -2 is ( Mx, My,-Mz).
  const std::vector<std::string> want = {
      "",
      " => Symmetry operators read from file",
      "",
      "  => NUMSPG:  3 NMAGR:  2",
      "",
      " -> The multiplicity of the general position is:   2",
      " -> The structure is treated as non-centrosymmetric",
      "",
      Table_Head,
      "   1: ( 1)   1            -->     ( x, y, z) + {  0.0000  0.0000  0.0000}",
      "      ( 1): ( Mx, My, Mz) MPhas:       0.0000",
      "      ( 2): (-Mx,-My,-Mz) MPhas:       0.5000",
      "   2: (26)   m ( x, y, 0) -->     ( x, y,-z) + {  0.5000  0.0000  0.5000}",
      "      ( 1): (-Mx,-My, Mz) MPhas:       0.0000",
      "      ( 2): ( Mx, My,-Mz) MPhas:       0.0000",
      "",
      " => The magnetic structure is non-centrosymmetric",
      "",
  };
  EXPECT_EQ(listing_of(m), want);
  EXPECT_FALSE(TELK_Crystallographic_Symmetry::Hexa);
}

TEST(PhaseSymmetry, ModulatedOperatorsOnHexagonalAxes) {
  Control_File_Model m = given_operators(15, 11, {25, -25});
  auto& ph = m.Phase(1);
  // Cen = 2 replaces the 1 set by given_operators. With one displacement and one moment matrix an
  // operator takes three lines, displacement before moment.
  ph.Cen = 2, ph.MagMat = 1, ph.DepMat = 1;
  ph.Op_Matrices[1].Dep_Rot[0] = -25;
  ph.Op_Matrices[1].Dep_Phase[0] = 0.25f;
  ph.Op_Matrices[1].Mag_Rot[0] = 25;
  const auto out = listing_of(m);
  EXPECT_TRUE(TELK_Crystallographic_Symmetry::Hexa);
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[6], " -> The structure is treated as centrosymmetric    ");
  // On hexagonal axes code 25 is the identity, and -25 is the inversion, numbered 12 + 1 = 13.
  EXPECT_EQ(out[12], "   2: (13)  -1            --> (-x  ,  -y,-z) + {  0.0000  0.0000  0.0000}");
  EXPECT_EQ(out[13], "      ( 1): (-Dx   ,   -Dy,-Dz) DPhas:       0.2500");
  EXPECT_EQ(out[14], "      ( 1): ( Mx   ,    My, Mz) MPhas:       0.0000");
}

TEST(PhaseSymmetry, BasisFunctionsAndTheirIndicators) {
  Control_File_Model m = given_operators(1, 3, {1});
  auto& ph = m.Phase(1);
  ph.Isy = -2, ph.MagMat = -1, ph.N_Bas = 2;
  ph.Coef_Imag[1] = 1;
  // Basis functions are stored by operator, then by function. The imaginary part of the second
  // function is not set and has to come out as zeros.
  m.Irreps.resize(1);
  m.Irreps[0].Bas_Real.resize(1);
  m.Irreps[0].Bas_Imag.resize(1);
  m.Irreps[0].Bas_Real[0][0] = {1.0f, 0.0f, 0.0f};
  m.Irreps[0].Bas_Real[0][1] = {0.0f, 1.0f, 0.0f};
  m.Irreps[0].Bas_Imag[0][0] = {0.0f, 0.0f, 1.0f};
  const auto out = listing_of(m);
  const std::vector<std::string> tail = {
      "   1: ( 1)   1            -->     ( x, y, z) + {  0.0000  0.0000  0.0000}",
      "  Basis Vectors (Real) : (  1.0000  0.0000  0.0000) (  0.0000  1.0000  0.0000) ",
      "  Basis Vectors (Imag) : (  0.0000  0.0000  1.0000) (  0.0000  0.0000  0.0000) ",
      "",
      " => Real(0)-Imaginary(1) indicators of basis functions coefficients",
      "      C1:0,  C2:1",
  };
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(out.end() - static_cast<long>(tail.size()), out.end()), tail);
  EXPECT_EQ(out[3], "  => NUMSPG:  3 NMAGR: -1");
}

TEST(PhaseSymmetry, ShubnikovLinesAsGiven) {
  Control_File_Model m = given_operators(1, 3, {1});
  auto& ph = m.Phase(1);
  ph.Isy = 2;
  // The lines are copied out behind six blanks with their trailing blanks cut, and a line of six
  // blanks follows them.
  ph.Sym_Lines = {"SHUB  x,y,z,+1   ", "SHUB  -x,-y,-z,-1"};
  ph.N_SymLines = 2;
  const auto out = listing_of(m);
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out[1], " => Symmetry operators read from file as a Shubnikov group");
  EXPECT_EQ(out[3], "      SHUB  x,y,z,+1");
  EXPECT_EQ(out[4], "      SHUB  -x,-y,-z,-1");
  EXPECT_EQ(out[5], "      ");
}

}  // namespace
