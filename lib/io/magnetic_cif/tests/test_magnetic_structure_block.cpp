// Reader of the magnetic-structure block of library input files.
#include <gtest/gtest.h>

#include "lib/io/magnetic_cif/magnetic_structure_block.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_symmetry.h"

namespace {

namespace ms = TELK_Magnetic_Symmetry;

// The count is taken from the split lines themselves, so nlines and line agree whatever text a
// test passes in.
TELK_Structure_Files::Line_List_Type lines(std::string_view text) {
  TELK_Structure_Files::Line_List_Type l;
  l.line = text::split_lines(text);
  l.nlines = static_cast<int>(l.line.size());
  return l;
}

// Holds what a read fills in. MS, A and D are not cleared here, so a second call on the same
// object also shows that the reader replaces what the first call left behind.
struct Read {
  ms::Magnetic_Structure_Type MS;
  TELK_Atoms::MAtom_List_Type A;
  ms::Magnetic_Domain_Set_Type D;
  int ni = 0, ne = 0;
  void operator()(std::string_view text, const TELK_Crystal_Metrics::Cell_Type* cell = nullptr) {
    // Every read starts from 0, so the line numbers found by an earlier call do not carry over
    // into the next one.
    ni = ne = 0;
    ms::Read_Magnetic_Structure_Block(lines(text), ni, ne, MS, A, nullptr, &D, cell);
  }
};

// One block with both descriptions of a moment: msym with skp for Fe1, basr and basi with bfcoef
// for Fe2. Keywords in upper case, leading blanks, a blank line and a comment inside a run are
// mixed in on purpose, since the expected counts below depend on how each of them is treated.
constexpr std::string_view Block = R"(title
MAG_STRUCTURE
magmod Fe_model
lattice -P
kvect 0.5 0 0
kvect 0 0.5 0

kvect 0 0 0.5
irreps 2 2 -1
icomp 0 0
icomp 1
symm x,y,z
msym u,v,w,0.0
basr 1 0 0 0 1 0
basr 0 0 1
basi 0 0 0.5
symm -x,y+1/2,-z
! a comment inside the run
msym -u,v,-w,0.25
basr 1 0 0 0 -1 0
basr 0 0 -1
basi 0 0 -0.5
symm x+1/2,-y,z
msym u,-v,w,0.5
  MATOM Fe1 MFE3 0.1 0.2 0.3 0.5 1.0
skp 1 1 1 0 0 0 0 0 0.25
skp 2 1 0 1 0 0 0 0 0
chi 1 1 1 0 0 0.1
matom Fe2 XX 0 0 0 0.5 0.5
bfcoef 1 2 0.5 0.0
magdom -u,-v,-w,0.5: 0.3 0.2
magdom u,v,w,0.5 : 0.4 0.1
end_mag
)";

TEST(MagneticStructureBlock, ReadsTheWholeBlock) {
  Read r;
  r(Block);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(r.ni, 2);
  EXPECT_EQ(r.ne, 33);
  // The model name comes back in lower case, whereas the lattice letter comes back in upper case,
  // as "lattice c" shows in the next test.
  EXPECT_EQ(r.MS.Model_Name, "fe_model");
  // "-P" is split in two: the letter goes to Lattice and the minus sign sets Centred to 2. Without
  // the sign Centred is 1.
  EXPECT_EQ(r.MS.Lattice, "P");
  EXPECT_EQ(r.MS.Centred, 2);
  EXPECT_EQ(r.MS.N_kv, 2);  // the run after the blank line is ignored
  EXPECT_FLOAT_EQ(r.MS.Kv[1][1], 0.5f);
  EXPECT_EQ(r.MS.N_irreps, 2);
  // "irreps 2 2 -1" means two irreps with 2 and -1 basis functions. The negative count marks
  // complex functions, so only the second irrep has a basi line after its basr line.
  EXPECT_EQ(r.MS.N_basis[1], -1);
  // There is one icomp line per irrep, so the first index is the irrep and the second the
  // coefficient.
  EXPECT_EQ(r.MS.Basis_imag[0][1], 0);
  EXPECT_EQ(r.MS.Basis_imag[1][0], 1);
  EXPECT_EQ(r.MS.NumOps, 3);
  EXPECT_EQ(r.MS.N_MSym, 1);
  // Three symm lines, one lattice point and the factor 2 for the centre give 3 * 1 * 2 = 6.
  EXPECT_EQ(r.MS.Multip, 6);
  // The indices run irrep, operator, function, component. Here irrep 1, operator 2, function 2, y
  // comes from "basr 1 0 0 0 -1 0". The next check joins the z values -1 of basr and -0.5 of basi
  // into one complex number.
  EXPECT_EQ(r.MS.Basis_fun[0][1][1][1], std::complex<float>(-1.0f, 0.0f));
  EXPECT_EQ(r.MS.Basis_fun[1][1][0][2], std::complex<float>(-1.0f, -0.5f));
  // operator 2 and its inverse -x,-y+1/2,z with negated magnetic part
  EXPECT_FLOAT_EQ(r.MS.MSymOp[1][0].Phas, 0.25f);
  // The inverted operators follow the three listed ones, so operator 2 at index 1 has its partner
  // at 1 + 3 = 4. Inverting -x,y+1/2,-z turns the y translation into -1/2, which is kept as 1/2.
  EXPECT_EQ(r.MS.SymOp[4].Rot[0][0], 1);
  EXPECT_EQ(r.MS.SymOp[4].Rot[1][1], -1);
  EXPECT_FLOAT_EQ(r.MS.SymOp[4].Tr[1], 0.5f);
  EXPECT_EQ(r.MS.MSymOp[4][0].Rot[0][0], 1);
  // The phase changes sign with the matrix and, unlike the translation above, is not brought back
  // into the range 0 to 1.
  EXPECT_FLOAT_EQ(r.MS.MSymOp[4][0].Phas, -0.25f);

  ASSERT_EQ(r.A.Natoms, 2);
  const auto& a = r.A.Atoms[0];
  EXPECT_EQ(a.Label, "Fe1");
  EXPECT_EQ(a.Sfac_Symbol, "MFE3");
  // The form-factor entry goes into the second auxiliary index.
  EXPECT_EQ(a.Aux_Index[1], 27);
  EXPECT_EQ(a.Aux_Index[0], 0);
  // No form-factor entry is found for the name XX, which is no error: the index just stays 0.
  EXPECT_EQ(r.A.Atoms[1].Aux_Index[1], 0);
  // Each skp line adds one coefficient. Its fields are the propagation vector, the msym number,
  // three real parts, three imaginary parts and the phase.
  EXPECT_EQ(a.Num_K, 2);
  EXPECT_FLOAT_EQ(a.Fourier_Re[1][1], 1.0f);
  EXPECT_FLOAT_EQ(a.Phase[0], 0.25f);
  EXPECT_EQ(a.Chi_Type, "aniso");
  // "bfcoef 1 2 0.5 0.0" names vector 1 and irrep 2. That irrep has one function, so one
  // coefficient is read and the last number is the phase.
  EXPECT_EQ(r.A.Atoms[1].Mag_Set[0], 2);
  EXPECT_FLOAT_EQ(r.A.Atoms[1].Basis_Coef[0][0], 0.5f);

  EXPECT_EQ(r.D.N_Domains, 2);
  // Two populations after the colon, as in "0.3 0.2", switch chirality on. The blank before the
  // second colon must not matter.
  EXPECT_TRUE(r.D.Chirality);
  EXPECT_EQ(r.D.Domain_Matrix[0][0][0], -1);
  EXPECT_FLOAT_EQ(r.D.Population[1][1], 0.1f);
  // Labels are numbered through the pairs: 01 and 02 for the first domain, 03 and 04 for the
  // second.
  EXPECT_EQ(r.D.Domain_Label[1][1], "magdom04");
}

TEST(MagneticStructureBlock, LatticeCentringAndMagneticCentre) {
  Read r;
  r("mag_structure\nlattice c\nmagcent\nsymm x,y,z\nmsym u,v,w,0\nsymm -x,-y,z\nmsym -u,-v,w,0.5\nend_mag\n");
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(r.MS.Lattice, "C");
  EXPECT_EQ(r.MS.Centred, 1);
  EXPECT_EQ(r.MS.Num_Lat, 2);
  // Two operators times two lattice points of C, with no centre: 2 * 2 * 1 = 4.
  EXPECT_EQ(r.MS.Multip, 4);
  r("mag_structure\nlattice -I\nmagcent\nsymm -x,-y,z\nmsym -u,-v,w,0.5\nend_mag\n");
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(r.MS.Multip, 4);
  // With magcent the magnetic part of the inverted operator keeps its sign. In the whole-block
  // test, which has no magcent, it is negated. Index 1 is the inverted copy, as there is a single
  // listed operator.
  EXPECT_EQ(r.MS.MSymOp[1][0].Rot[0][0], -1);  // copied, not negated
  EXPECT_FLOAT_EQ(r.MS.MSymOp[1][0].Phas, 0.5f);
}

TEST(MagneticStructureBlock, DomainTranslationIsKept) {
  Read r;
  r("mag_structure\nmagdomt x+1/2,y,z: 0.7\nend_mag\n");
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_TRUE(r.D.Domain_Translations);
  EXPECT_FLOAT_EQ(r.D.Domain_Translation[0][0], 0.5f);
  EXPECT_FLOAT_EQ(r.D.Population[0][0], 0.7f);
}

TEST(MagneticStructureBlock, SphericalComponents) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4, 4, 4}, {90, 90, 90}, cell);
  // The three values after the two skp numbers are modulus, phi and theta in degrees: 2, 0 and 90
  // point along x, which gives (2, 0, 0) in this cubic cell.
  const std::string_view text = "mag_structure\nspherical\nmatom Fe1 FE3 0 0 0 0 1\nskp 1 1 2 0 90 0 0 0 0\nend_mag\n";
  Read r;
  r(text, &cell);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  const auto& a = r.A.Atoms[0];
  EXPECT_NEAR(a.Fourier_Re[0][0], 2.0f, 1e-5);
  EXPECT_NEAR(a.Fourier_Re[0][2], 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(a.Fourier_Re_Spher[0][2], 90.0f);
  // The object still holds (2, 0, 0) from the first read, so the zeros expected below also prove
  // that old components do not survive a failed conversion.
  r(text);  // no cell: the error stands, the crystal components stay zero
  EXPECT_TRUE(ms::Err_MagSym);
  EXPECT_NE(ms::Err_MagSym_Mess.find("Cell argument is needed"), std::string::npos);
  EXPECT_EQ(r.A.Atoms[0].Fourier_Re[0], (TELK_Atoms::Vec3{0, 0, 0}));
}

TEST(MagneticStructureBlock, Errors) {
  // Thirteen skp lines for one atom. The last one repeats number 12, because 13 would run into the
  // range check of the set number before the limit on the count could be reached.
  const std::string skp12 = [] {
    std::string s = "mag_structure\nmatom Fe1 FE3 0 0 0 0 1\n";
    for (int i = 1; i <= 13; ++i) s += "skp " + std::to_string(i > 12 ? 12 : i) + " 1 1 0 0 0 0 0 0\n";
    return s + "end_mag\n";
  }();
  struct Case {
    std::string text;
    std::string message;
  };
  // Atom # 0 in the chi case means that no matom line came before it. In the BASI case a comment
  // stands between basr and basi, and the wrong row length 3 fits one function.
  const Case cases[] = {
      {"mag_structure\nkvect 0 0 0\n", " No magnetic phase found in file!"},
      {"mag_structure\nkvect 0 x 0\nend_mag\n", " Error reading propagation vectors"},
      {"mag_structure\nchi 1 1 1 0 0 0\nend_mag\n", " Error reading Local Susceptibility Coefficient for atom #  0"},
      {"mag_structure\nirreps 5\nend_mag\n", " Too many irreducible representations"},
      {"mag_structure\nirreps 1 -1\nsymm x,y,z\nbasr 1 0 0\n! c\nbasi 0 0 0\nend_mag\n",
       " Lacking BASI keyword of irrep   1 for symmetry operator #   1"},
      {"mag_structure\nsymm x,y,z\nmsym u,v,w,0\nsymm -x,y,z\nmsym u,v,w,0\nmsym -u,v,w,0\nend_mag\n",
       " Too many MSYM lines"},
      {"mag_structure\nmatom Fe1 FE3 0 0 0 0 1\nskp 13 1 1 0 0 0 0 0 0\nend_mag\n", " Set number out of range"},
      {"mag_structure\nirreps 1 1\nmatom Fe1 FE3 0 0 0 0 1\nbfcoef 1 2 0.5 0\nend_mag\n", " Set or irrep number"},
      {skp12, " Too many Fourier Coefficients, the maximum allowed is 12! "},
      {"mag_structure\nmatom Fe1 FE3 0 0\nend_mag\n", " Error reading magnetic atom #   1"},
      {"mag_structure\nsymm x,q,z\nend_mag\n", " Error reading symmetry: "},
      // a wrong operator is reported also when the ones after it read well
      {"mag_structure\nsymm x,q,z\nsymm -x,y,z\nend_mag\n", " Error reading symmetry: "},
      {"mag_structure\nsymm x,y,z\nmsym u,q,w,0\nsymm -x,y,z\nmsym u,v,w,0\nend_mag\n",
       " Error reading symmetry: "},
      {"mag_structure\nmagdom u,q,w,0: 1.0\nsymm x,y,z\nend_mag\n", " Error reading symmetry: "},
  };
  for (const auto& c : cases) {
    Read r;
    r(c.text);
    EXPECT_TRUE(ms::Err_MagSym) << c.text;
    // Only the start of the message is compared, as some messages go on with the offending text.
    EXPECT_EQ(ms::Err_MagSym_Mess.substr(0, c.message.size()), c.message) << c.text;
  }
  Read r;
  // An assignment yields the variable itself, so the call can still change ni and ne. Both must
  // come back as 0 when the text has no block.
  ms::Read_Magnetic_Structure_Block(lines("a\nb\n"), r.ni = 2, r.ne = 1, r.MS, r.A);
  EXPECT_EQ(r.ni, 0);
  EXPECT_EQ(r.ne, 0);
  EXPECT_TRUE(ms::Err_MagSym);
}

TEST(MagneticStructureBlock, ShubnikovSymbolAndMissingGroup) {
  Read r;
  ms::Shubnikov_Group_Type g;
  int ni = 0, ne = 0;
  ms::Read_Magnetic_Structure_Block(lines("mag_structure\nmagmod x\nshubnikov P m' m' m\nsymm x,y,z\nend_mag\n"), ni,
                                    ne, r.MS, r.A, &g);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(g.Shubnikov_Symbol.substr(0, 9), "P m' m' m");
  // With a group passed and a shubnikov line present, neither the magmod name nor the symm line of
  // the block is taken over.
  EXPECT_EQ(r.MS.Model_Name, "Unnamed Model");
  EXPECT_EQ(r.MS.NumOps, 0);
  // after leading blanks, as every keyword may stand
  ni = ne = 0;
  ms::Read_Magnetic_Structure_Block(lines("mag_structure\n   SHUBNIKOV P 21'/c'\nend_mag\n"), ni, ne, r.MS, r.A, &g);
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(text::rtrim(g.Shubnikov_Symbol), "P 21'/c'");
  EXPECT_EQ(g.SpG.Spg_Num, 14);
  ni = ne = 0;
  // A group is passed but the block names none. That is an error, yet the rest of the block is
  // still read, hence the one operator.
  ms::Read_Magnetic_Structure_Block(lines("mag_structure\nsymm x,y,z\nend_mag\n"), ni, ne, r.MS, r.A, &g);
  EXPECT_EQ(ms::Err_MagSym_Mess, " Shubnikov Group has not been provided ");
  EXPECT_EQ(r.MS.NumOps, 1);
}

// An applied field builds the operators from the space-group line and sets
// the counts; the propagation vector read stays.
TEST(MagneticStructureBlock, FieldKeepsThePropagationVector) {
  Read r;
  r("spgr P -1\nmag_structure\nmag_field 2.0 0 0 1\nkvect 0.5 0.25 0\nmatom Fe1 MFE3 0 0 0 0.5 1\nend_mag\n");
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_TRUE(r.A.Suscept);
  EXPECT_EQ(r.MS.N_kv, 1);
  EXPECT_EQ(r.MS.N_MSym, 1);
  EXPECT_EQ(r.MS.NumOps, 1);
  EXPECT_FLOAT_EQ(r.MS.Kv[0][0], 0.5f);
  EXPECT_FLOAT_EQ(r.MS.Kv[0][1], 0.25f);
}

// The echo of a run of bfcoef lines starts at its second examined line: the
// line that ends a run of one is echoed, a comment line is not.
TEST(MagneticStructureBlock, EchoOfBasisCoefficientRuns) {
  const std::string head = "mag_structure\nirreps 1 1\nicomp 0\nsymm x,y,z\nmsym u,v,w,0\nbasr 1 0 0\n"
                           "matom Fe1 MFE3 0 0 0 0.5 1\n";
  Read r;
  ::testing::internal::CaptureStdout();
  r(head + "bfcoef 1 1 0.5 0\nend_mag\n");
  // The capture is ended before the ASSERT, which leaves the test at once on failure and would
  // otherwise keep the output captured.
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(out, "") << "the run ends at the block's end, which is not examined";
  ::testing::internal::CaptureStdout();
  r(head + "bfcoef 1 1 0.5 0\nkvect 0 0 0\nend_mag\n");
  out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(out, "     9  -> kvect 0 0 0\n");
  ::testing::internal::CaptureStdout();
  r(head + "bfcoef 1 1 0.5 0\n! note\nbfcoef 2 1 0.25 0\nkvect 0 0 0\nend_mag\n");
  out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(ms::Err_MagSym) << ms::Err_MagSym_Mess;
  EXPECT_EQ(out, "    10  -> bfcoef 2 1 0.25 0\n    11  -> kvect 0 0 0\n");
}

}  // namespace
