// Phase blocks beyond the NaCl file: soft constraints, CONN comments, the
// shift, size and strain lines, propagation vectors with chiral fractions,
// operators given as matrices and as Shubnikov lines, the sections of Cry.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;

// The NaCl file up to the phase, with a phase block of the caller.
std::string head(const std::string& job = "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0") {
  // Some tests edit this text by its content. The annealing test cuts at "  0.00000  11.00" and at
  // " 1.540560", and the test of a Shubnikov group as text overwrites the first nine characters,
  // "test file". A change to these numbers, their spacing or the title has to be carried over to
  // those places.
  return "test file\n" + job +
         "\n"
         "   0   0   1   0   1   0   0   0   0   1  10   0   0   0   0   0   0\n"
         " 1.540560 1.544390  0.50000  40.000  8.0000  0.9100  0.0000   0.00    0.0000  0.0000\n"
         " 10  0.10  1.00  1.00  1.00  1.00     20.000    0.0200    120.000   0.000   0.000\n"
         "   11    !Number of refined parameters\n"
         "  0.00000  11.00  0.00000   0.00  0.00000   0.00 1.540560   0.00   0\n"
         "   100.00   0.000   0.000   0.000   0.000   0.000\n"
         "    21.00   31.00    0.00    0.00    0.00    0.00\n";
}
// The model numbers that end the first and third lines are both 0, so no strain or size-axis lines
// have to follow the cell. A test that wants those lines writes its own profile with other numbers
// there, as the shift, size and strain test does with 14 and 1.
const std::string kProfile =
    "  1.0000       0.5000   0.00000   0.00000   0.00000   0.00000       0\n"
    "    61.000      71.000     0.000     0.000     0.000     0.000\n"
    "   0.010000  -0.005000   0.005000   0.000000   0.000000   0.000000   0.000000    0\n"
    "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n";
// Two lines for the cell and its codes, then two for the asymmetry values and theirs. Six
// asymmetry values suit Npr 5; the Npr 7 test needs eight and so spells out its own lines. The
// first two lines are 67 characters long with their newlines, a length the annealing test relies
// on when it cuts this string.
const std::string kCubicCell =
    "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000\n"
    "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
    "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
    "     0.00     0.00     0.00     0.00     0.00     0.00\n";

// A failed ASSERT here returns from this helper only, and the calling test then goes on with the
// model as far as it was filled, so the first failure reported is the one to look at. status() and
// messages() take no model, which is why they are asked straight after the read they belong to.
void read_ok(Control_File_Model& m, const std::string& text) {
  pcr_test::read_text(m, text);
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
}

TEST(PhaseBlocks, SoftConstraintsAndConnComments) {
  Control_File_Model m;
  // The second and third numbers of the phase line, 1 and 1, announce one distance and one angle
  // restraint. Their lines come after the cell and asymmetry lines, in that order.
  read_ok(m, head() +
                 "NaCl\n"
                 "   2   1   1 0.0 0.0 1.0   0   0   0   0   0        0.000     0   5   0\n"
                 "F m -3 m\n"
                 "Na     Na      0.00000  0.00000  0.00000  1.00000  0.02083   0   0   0    0  #conn na+1 cl-1 0.0 3.0\n"
                 "                  0.00     0.00     0.00     0.00     0.00\n"
                 "Cl     Cl      0.50000  0.50000  0.50000  1.00000  0.02083   0   0   0    0  #Conn mn2+ o\n"
                 "                  0.00     0.00     0.00     0.00     0.00\n" +
                 kProfile + kCubicCell +
                 "! Soft distance constraints\n"
                 "Na     Cl       1   0.0 0.0 0.0   2.82   0.0\n"
                 "! Soft angle constraints\n"
                 "Cl  Na  Cl    1   2   0.0 0.0 0.0 0.0 0.0 0.0   90.0  0.0\n");
  const auto& ph = m.Phase(1);
  ASSERT_EQ(ph.Dis_Restraints.size(), 1u);
  // The restraint lines name atoms by label, and the reader stores their numbers within the phase:
  // Na is 1 and Cl is 2, so the angle Cl-Na-Cl begins 2, 1. Both sigmas are written as 0.0 and
  // come back as small positive values, 1.0e-5 for the distance and 1.0e-4 for the angle.
  const auto& d = ph.Dis_Restraints[0];
  EXPECT_EQ(d.Dis_Atom[0], 1);
  EXPECT_EQ(d.Dis_Atom[1], 2);
  EXPECT_FLOAT_EQ(d.Dis_Val, 2.82f);
  EXPECT_FLOAT_EQ(d.Dis_Sig, 1.0e-5f);
  const auto& a = ph.Ang_Restraints[0];
  EXPECT_EQ(a.Ang_Atom[0], 2);
  EXPECT_EQ(a.Ang_Atom[1], 1);
  EXPECT_FLOAT_EQ(a.Ang_Sig, 1.0e-4f);
  EXPECT_EQ(m.Soft_Cons_Flag, -1);
  // Species names are rewritten in place: the first letter becomes a capital and the charge turns
  // into blanks, so the columns behind it do not move. "na+1" becomes "Na  " and "cl-1" becomes
  // "Cl  ", while the keyword keeps the case it was typed in. In "mn2+" only the sign is blanked.
  EXPECT_EQ(m.Atom(1).Atom_Line_Rest.substr(0, 22), "#conn Na   Cl   0.0 3.");
  EXPECT_EQ(m.Atom(2).Atom_Line_Rest.substr(0, 12), "#Conn Mn2  o");  // the digit counts as the second symbol
}

TEST(PhaseBlocks, ShiftSizeStrainAndFurtherLines) {
  // Sol 1 with a quartic shift form (ModS 113), a platelet size axis, cubic
  // strain (Str 1, Strain-Model 14) and a Lorentzian strain line (Npr 7).
  Control_File_Model m;
  // The order of the optional lines is fixed: eight asymmetry values for Npr 7, the shifts, the
  // size axis, the strain and last the Lorentzian strain. Each block is switched on by a number
  // further up, so a number changed without its lines would make the reader take the next block
  // for the missing one.
  read_ok(m, head() +
                 "NaCl\n"
                 "   0   0   0 0.0 0.0 1.0   2   0   0   1   0        0.000     0   7   1\n"
                 "   0   0   0   1   0   0  0.0 0.0 0.0 0.0   0   0   0   0\n"
                 "F m -3 m\n"
                 "  1.0000       0.5000   0.00000   0.00000   0.00000   0.00000      14\n"
                 "    61.000      71.000     0.000     0.000     0.000     0.000\n"
                 "   0.010000  -0.005000   0.005000   0.000000   0.000000   0.000000   0.000000    1\n"
                 "      0.000      0.000      0.000      0.000      0.000      0.000      0.000\n"
                 "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000\n"
                 "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
                 "  0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n"
                 "  0 0 0 0 0 0 0 0\n"
                 "! shifts\n"
                 "  0.01 0.02 0.03  113\n"
                 "  0 0 0\n"
                 "  1.5\n"
                 "  0\n"
                 "  2.5 3.5\n"
                 "  0 0\n"
                 "! platelet axis\n"
                 "  0.0 0.0 1.0\n"
                 "! cubic strain\n"
                 "  11 12 13 14 15\n"
                 "  0 0 0 0 0\n"
                 "! Lorentzian strain\n"
                 "  0.75  81.0\n");
  const auto& ph = m.Phase(1);
  const auto& s = m.In_Pattern(1, 1).Slots;
  EXPECT_EQ(ph.ModS, 113);
  // The shift values do not lie side by side. ModS 113 brings three lines of values, with 3, 1 and
  // 2 numbers; the first number of the first line goes to slot 38, the single 1.5 to slot 64 and
  // the 3.5 that ends the last line to slot 71.
  EXPECT_FLOAT_EQ(s.Par(38), 0.01f);
  EXPECT_FLOAT_EQ(s.Par(64), 1.5f);
  EXPECT_FLOAT_EQ(s.Par(71), 3.5f);
  EXPECT_FLOAT_EQ(ph.Platelet_Axis[2], 1.0f);
  // The file gives three components; the fourth element is derived from them and the cell. For the
  // axis 0 0 1 it is the squared length of that reciprocal vector, 1/5.64^2 or about 0.03144, so
  // it depends on the metric of the cell lines above.
  EXPECT_NEAR(ph.Platelet_Axis[3], 1.0f / (5.64f * 5.64f), 1e-6f);
  // The five cubic strain values run from 11 to 15; the first is found in slot 18 and the last in
  // slot 22.
  EXPECT_FLOAT_EQ(s.Par(18), 11.0f);
  EXPECT_FLOAT_EQ(s.Par(22), 15.0f);
  EXPECT_FLOAT_EQ(s.Par(33), 0.75f);
  EXPECT_FLOAT_EQ(s.Code(33), 81.0f);
  EXPECT_FLOAT_EQ(s.Par(41), 0.7f);  // S_L of the Npr 7 asymmetry line
  EXPECT_EQ(ph.Last_Par_Slot, 97);
}

TEST(PhaseBlocks, ChiralFractionsAndTheKMessage) {
  // The operator is given as numbers, in two lines: three rotation rows, each followed by its
  // translation, then the nine elements of the magnetic matrix with a phase. NVK marks the field
  // that the cases below fill in differently.
  const std::string phase =
      "Magnetic\n"
      "   1   0   0 0.0 0.0 1.0   1   0   1   0   0        0.000    NVK   5   0\n"
      "P 1\n"
      "   1   1   1   1\n"
      "   1  0  0  0.00   0  1  0  0.00   0  0  1  0.00\n"
      "   1  0  0  0  1  0  0  0  1  0.00\n"
      "Fe   MFE3   1  1  0.00000 0.00000 0.00000 0.50000 1.00000 4.00000 0.00000 0.00000\n"
      "                   0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
      "          0.000  0.000  0.000  0.000  0.000  0.000  0.00000\n"
      "           0.00   0.00   0.00   0.00   0.00   0.00   0.00\n" +
      kProfile +
      "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
      "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
      "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
      "     0.00     0.00     0.00     0.00     0.00     0.00\n"
      "   0.1000000   0.0000000   0.0000000\n"
      "    0.000000    0.000000    0.000000\n";
  // The replacement has three characters, like the mark, so the fields after it keep their
  // columns. The tail lands directly behind the codes of the propagation vector, where the reader
  // looks for the optional chiral line.
  auto with_nvk = [&](const std::string& nvk, const std::string& tail) {
    std::string p = phase;
    p.replace(p.find("NVK"), 3, nvk);
    return head() + p + tail;
  };
  Control_File_Model m;
  // k = (0.1 0 0) and -k differ by (0.2 0 0), which is not a reciprocal lattice vector, so the two
  // are not equivalent and the pair has to be requested with Nvk -1. A plain 1 gives status -2
  // with that advice, not the 100 of the malformed input in other tests.
  pcr_test::read_text(m, with_nvk("  1", ""));
  EXPECT_EQ(pcr_test::status(), -2);
  EXPECT_TRUE(pcr_test::messages().find("put Nvk=-1!") != std::string::npos) << pcr_test::messages();
  Control_File_Model b;
  // The heading announces the extra line, whose first number, 0.4, goes to slot 39. With Nvk -1
  // the file still lists one vector; the reader appends its opposite, so Nvk ends as 2 and the
  // first component of the added vector is -0.1.
  read_ok(b, with_nvk(" -1", "! Chiral fraction + code\n  0.4  91.0\n"));
  const auto& ph = b.Phase(1);
  EXPECT_TRUE(ph.Chiral_Flag);
  EXPECT_EQ(ph.K_Equiv_Flag, "Y");
  EXPECT_FLOAT_EQ(b.In_Pattern(1, 1).Slots.Par(39), 0.4f);
  ASSERT_EQ(ph.Nvk, 2);  // the -k partner added after reading
  EXPECT_FLOAT_EQ(ph.Kvec[1][0], -0.1f);
  EXPECT_EQ(ph.Op_Rot.size(), 1u);
  EXPECT_EQ(ph.Op_Matrices[0].Mag_Rot[0], 1);
  // Without the chiral line nothing after the vectors is consumed.
  Control_File_Model c;
  read_ok(c, with_nvk(" -1", "  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  30.0 100.0 1\n"));
  EXPECT_FALSE(c.Phase(1).Chiral_Flag);
  // The scan range in head() starts at 20.0, so 30.0 can only come from the plot line. Had the
  // search for a chiral heading used up one of the two lines in the tail, this value would not
  // arrive.
  EXPECT_FLOAT_EQ(c.Pattern(1).Plot_Min, 30.0f);
}

TEST(PhaseBlocks, ShubnikovOperatorLines) {
  Control_File_Model m;
  // The phase has no atoms, so the profile follows the two operator lines at once. The first
  // operator gives only a time-reversal sign, the second spells out how the moment transforms;
  // both forms are accepted after SHUB.
  read_ok(m, head() +
                 "Magnetic\n"
                 "   0   0   0 0.0 0.0 1.0   1   0   2   0   0        0.000     0   5   0\n"
                 "P -1\n"
                 "   2   1   1   1\n"
                 "SHUB  x,y,z,+1\n"
                 "SHUB  -x,-y,-z   -u,-v,-w\n" +
                 kProfile +
                 "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
                 "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
                 "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                 "     0.00     0.00     0.00     0.00     0.00     0.00\n");
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Nsym, 2);
  EXPECT_EQ(ph.Op_Matrices[0].Mag_Rot[0], 1);   // det(1) * (+1) * 1
  // This case tells the two forms apart. An inversion with the sign +1 would leave the moment as
  // it is, (-1) * (+1) * (-1) = 1, because a moment is an axial vector. The result -1 shows that
  // the written -u,-v,-w is what counts.
  EXPECT_EQ(ph.Op_Matrices[1].Mag_Rot[0], -1);  // -u,-v,-w
  Control_File_Model b;
  // SHUB with nothing behind it gives status 100 and a message that names the line and the phase.
  // No profile or cell is supplied, since the error comes at the operator.
  pcr_test::read_text(b, head() +
                             "Magnetic\n"
                             "   0   0   0 0.0 0.0 1.0   1   0   2   0   0        0.000     0   5   0\n"
                             "P 1\n"
                             "   1   1   1   1\n"
                             "SHUB\n");
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(pcr_test::messages().find(" Error in Shubnikov operator: SHUB, for phase:  1") != std::string::npos)
      << pcr_test::messages();
}

TEST(PhaseBlocks, MonteCarloAnnealingAndSingleCrystalSections) {
  auto with_cry = [](int cry) {
    // Cry is the fifteenth of the nineteen fields of the job line, each four characters wide.
    // Fourteen fields stand before it and four after it, and write_I with width 4 keeps that
    // layout.
    std::string job = "   0   5   1   0   0   0   0   0   0   0   0   0   0   0" + fortran_io::write_I(cry, 4) + "   0   0   0   0";
    std::string t = head(job);
    // With Cry not 0 there is no wavelength line and no pattern block.
    t.erase(t.find("  0.00000  11.00"));
    // The zero-shift line also contains " 1.540560", but the erase above removed it together with
    // everything behind it. What is found is the wavelength line, from its first character; the +
    // 1 takes its newline along so that no empty line remains.
    const auto w = t.find(" 1.540560");
    t.erase(w, t.find('\n', w) + 1 - w);
    return t;
  };
  const std::string phase = "NaCl\n   0   0   0 0.0 0.0 1.0   2   4   0   0   0        0.000     0   5   0\nF m -3 m\n";
  // The 136 characters taken from kCubicCell are its two lines of 67 for the cell and the codes,
  // plus the two blanks that open the next line. Those blanks only widen the indent of the
  // five-value line added after them, which stands in place of the six asymmetry values.
  const std::string ii =
      "  1.0  0.0 0.0 0.0 0.0 0.0  0\n  0 0 0 0 0 0\n  0 0 0 0 0 0 0  0\n  0 0 0 0 0 0 0\n" + kCubicCell.substr(0, 136) +
      "  0 0 0 0 0\n  0 0 0 0 0\n";
  Control_File_Model m;
  read_ok(m, with_cry(3) + phase + ii + "  10.0 0.9 -0.5  20 3 1 77\n  100 5 0 0 2\n  1 0\n");
  // The file holds -0.5: the minus sign selects the chi-squared cost, and Accept keeps the
  // magnitude. The 77 that ends the same line is found again in Seed_Random[7], and the 2 that
  // ends the next line is NAlgor.
  EXPECT_FLOAT_EQ(m.Accept, 0.5f);
  EXPECT_TRUE(m.Chi2_Cost);
  EXPECT_EQ(m.Seed_Random[7], 77);
  EXPECT_EQ(m.NAlgor, 2);
  EXPECT_EQ(m.In_Pattern(1, 1).Irf, 4);  // Cry not 0 observes through integrated data
  EXPECT_EQ(m.Arrays.Y_SimAnneal.size(), 140000u);
  Control_File_Model s;
  // With Cry 4 the section after the phase is the single-crystal one: a line that starts with the
  // wavelength, 0.84, then three rows for the UB matrix, here the identity.
  read_ok(s, with_cry(4) + phase + ii + "  0.84 1 0 0.0 0.0 1\n 1 0 0\n 0 1 0\n 0 0 1\n");
  EXPECT_TRUE(s.Phase(1).UB_mat);
  EXPECT_FLOAT_EQ(s.Phase(1).UB_Matrix[1][1], 1.0f);
  EXPECT_FLOAT_EQ(s.In_Pattern(1, 1).SX_Lambda, 0.84f);
  EXPECT_EQ(s.Int_Data_Flag, 1);
  Control_File_Model a;
  // The last line now ends in 13 where the accepted file above had 0. That is out of range for
  // Var_Real_Imag and gives status 100; the positive 0.5 is not the cause.
  pcr_test::read_text(a, with_cry(3) + phase + ii + "  10.0 0.9 0.5  20 3 1 77\n  100 5 0 0 2\n  1 13\n");
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(pcr_test::messages().find("Var_Real_Imag") != std::string::npos);
}

}  // namespace

namespace {

TEST(PhaseBlocks, ReflectionFileGivesSymbolAndCell) {
  const std::string dir = pcr_test::test_dir();
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before read_ok lets the reader open it. It has to exist by then, because the phase
  // below refers to it with FILE_HKL.
  std::ofstream(dir + "phase.hkl") << "reflections of the phase\nSPGR: P 21 3; CELL: 4.0 4.0 4.0 90 90 90\n";
  Control_File_Model m;
  read_ok(m, head() +
                 "Profile matching\n"
                 "COMMANDS\n"
                 "FILE_HKL 1 phase.hkl\n"
                 "END COMMANDS\n"
                 "   0   0   0 0.0 0.0 1.0   3   0   0   0   0        0.000     0   5   0\n"
                 "P m -3 m\n" +
                 kProfile +
                 "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000\n"
                 "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
                 "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                 "     0.00     0.00     0.00     0.00     0.00     0.00\n");
  const auto& ph = m.Phase(1);
  EXPECT_EQ(m.In_Pattern(1, 1).Hkl_File, "phase.hkl");
  // The control file says P m -3 m with a = 5.64, but the symbol and the cell of the reflection
  // file win. The symbol is also looked up afresh, which gives group 198. Each edge differs by
  // 1.64, or 4.92 over the three.
  EXPECT_EQ(ph.SpG_Symbol, "P 21 3");
  EXPECT_EQ(ph.SpG.Spg_Num, 198);
  EXPECT_FLOAT_EQ(m.In_Pattern(1, 1).Phase_Cell[0], 4.0f);  // the file's cell differs by more than 4
  Control_File_Model b;
  // head() describes a job with one pattern, so pattern 2 in the command lies outside 1 to NPATT.
  // The reader stops with status 100 instead of storing a file name for a pattern that does not
  // exist.
  pcr_test::read_text(b, head() + "P\nCOMMANDS\nFILE_HKL 2 phase.hkl\nEND\n"
                                  "   0   0   0 0.0 0.0 1.0   3   0   0   0   0        0.000     0   5   0\n");
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(pcr_test::messages().find("FILE_HKL pattern number outside 1 to NPATT") != std::string::npos);
}

}  // namespace

namespace {

TEST(PhaseBlocks, BasisFunctionsOfIrreducibleRepresentations) {
  // The operator line ends in -2 and 3: two representations with three basis functions each. A
  // BASR or BASI line therefore needs nine numbers, three components for each function. The
  // parameter replaces the real part of the second representation, so that a test can make it too
  // short.
  auto phase = [](const std::string& basr2) {
    return "Basis functions\n"
           "   1   0   0 0.0 0.0 1.0  -1   0  -2   0   0        0.000     1   5   0\n"
           "P 1\n"
           "   1   1   1  -2   3\n"
           "   0   1   0\n"
           "SYMM x,y,z\n"
           "BASR 1 0 0  0 1 0  0 0 1\n"
           "BASI 0 0 0  0 0 0  0 0 0.5\n"
           "BASR " + basr2 + "\n"
           "BASI 0 0 0  0 0 0  0 0 0\n"
           "Fe   MFE3   1  1  0.00000 0.00000 0.00000 0.50000 1.00000 1.00000 0.00000 0.00000\n"
           "                   0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
           "          0.000  0.000  0.000  0.000  0.000  0.000  0.00000\n"
           "           0.00   0.00   0.00   0.00   0.00   0.00   0.00\n" +
           kProfile +
           "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
           "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
           "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
           "     0.00     0.00     0.00     0.00     0.00     0.00\n"
           "   0.5000000   0.0000000   0.0000000\n"
           "    0.000000    0.000000    0.000000\n";
  };
  Control_File_Model m;
  read_ok(m, head() + phase("2 0 0  0 2 0  0 0 2"));
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Jbt, 1);  // Isy -2 with Jbt -1
  EXPECT_EQ(ph.MagMat, -2);
  EXPECT_EQ(ph.Coef_Imag[1], 1);
  EXPECT_EQ(m.N_Irreps_Total, 2);
  ASSERT_EQ(m.Irreps.size(), 2u);
  // The indices are operator, basis function and component, all from 0. [0][2][2] is the last of
  // the nine numbers on the first BASI line, 0.5, and [0][1][1] the fifth on the second BASR line,
  // 2.0.
  EXPECT_FLOAT_EQ(m.Irreps[0].Bas_Imag[0][2][2], 0.5f);
  EXPECT_FLOAT_EQ(m.Irreps[1].Bas_Real[0][1][1], 2.0f);
  // The SYMM line plus a BASR and a BASI line for each of the two representations: 1 + 2 * 2 = 5.
  EXPECT_EQ(ph.N_SymLines, 5);
  Control_File_Model b;
  // Six numbers make two basis functions where three are asked for, so the second BASR line is
  // refused.
  pcr_test::read_text(b, head() + phase("2 0 0  0 2 0"));
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(pcr_test::messages().find(" Error Reading BASR! ...less Basis Functions than asked. Phase:  1") !=
              std::string::npos)
      << pcr_test::messages();
  // Nine representations fit the job's table but not one phase.
  std::string nine = phase("2 0 0  0 2 0  0 0 2");
  // The text replaced is five fields of four characters, hence the 20, and its substitute is just
  // as long. Only the number of representations changes, from -2 to 9.
  nine.replace(nine.find("   1   1   1  -2   3"), 20, "   1   1   1   9   3");
  Control_File_Model c;
  pcr_test::read_text(c, head() + nine);
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_NE(pcr_test::messages().find(" Too many magnetic rotation matrices in phase  1"), std::string::npos)
      << pcr_test::messages();
}

}  // namespace

namespace {

// A form-factor object among crystal-and-magnetic atoms: its SASH block
// follows its two pairs of form-factor lines.
TEST(PhaseBlocks, SashBlockOfACrystalAndMagneticAtom) {
  // The header 4 2 1 1 announces four operators, one centring vector and one anti-centring vector,
  // and the lines below must match these counts. Fe has N_t 3 and four lines of values and codes;
  // Sa has N_t 4 with the same number of such lines and then its SASH block.
  Control_File_Model m;
  pcr_test::read_text(m, head() +
                             "Magnetic by its Shubnikov group\n"
                             "   2   0   0 0.0 0.0 1.0  10   0   2   0   0        0.000     0   5   0\n"
                             "P_C n'm'a'  number:62.455     <--Magnetic Space group symbol (BNS symbol & number)\n"
                             "Transform to standard: a,b,c;0,0,0   <--Basis transformation\n"
                             "Parent Space Group: P n m a  IT_number:   62    <--Non-magnetic Parent Space group\n"
                             "Transform from Parent: a,b,c;0,0,0\n"
                             "! Nsym   Cen  N_Clat N_Ant\n"
                             "   4      2     1     1\n"
                             "! Centring vectors\n"
                             " 0.50000 0.50000 0.00000\n"
                             "! Anti-Centring vectors\n"
                             " 0.00000 0.00000 0.50000\n"
                             "! Symmetry operators\n"
                             "  1  x,y,z              u,v,w        +1\n"
                             "  2  -x+1/2,-y,z+1/2    -u,-v,w      +1\n"
                             "  3  -x,y+1/2,-z        -u,v,-w      +1\n"
                             "  4  x+1/2,-y+1/2,-z+1/2  u,-v,-w    +1\n"
                             "!Atom Typ  Mag Vek    X      Y      Z\n"
                             "Fe   MFE3   1  0  0.00000 0.00000 0.00000 0.50000 1.00000   3   0\n"
                             "                  0.00    0.00    0.00    0.00    0.00\n"
                             "     1.5 -0.5 2.0 0.0 0.0 0.0 0.0\n"
                             "     0.0 0.0 21.0 0.0 0.0 0.0 0.0\n"
                             "     0.001 0.002 0.003 0.0 0.0 0.0\n"
                             "     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                             "Sa   SASH   0  0  0.25000 0.25000 0.25000 0.50000 1.00000   4   0\n"
                             "                  0.00    0.00    0.00    0.00    0.00\n"
                             "     1.2 0.3 0.0 0.0 0.0 0.0 0.0\n"
                             "     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                             "     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                             "     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
                             "ylmp   2   1 0 0  0 1 0  0 0 1\n"
                             "   0 0 1   2 0 1\n" +
                             kProfile +
                             "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
                             "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
                             "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                             "     0.00     0.00     0.00     0.00     0.00     0.00\n");
  EXPECT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const auto& sa = m.Atom(2);
  EXPECT_EQ(sa.N_type, 4);
  EXPECT_FLOAT_EQ(sa.Slots.Par(20), 0.3f);
  ASSERT_EQ(m.Sash.size(), 1u);
  // Spc counts SASH blocks from 1, not atoms: Sa is the second atom but owns the first block,
  // Sash[0]. The 2 after ylmp gives the number of terms, read as triples from the last line, 0 0 1
  // and 2 0 1, so Terms[1][0] is 2.
  EXPECT_EQ(sa.Spc, 1);
  EXPECT_EQ(m.Sash[0].Type, "ylmp");
  EXPECT_EQ(m.Sash[0].N, 2);
  EXPECT_EQ(m.Sash[0].Terms[1][0], 2);
}

TEST(PhaseBlocks, ShubnikovGroupWrittenAsText) {
  Control_File_Model m;
  std::string echoed_head = head();
  // print_pcr in the title asks for the echo file examined further down. The 9 is the length of
  // "test file", the title that head() writes.
  echoed_head.replace(0, 9, "test file print_pcr");
  pcr_test::read_text(m, echoed_head +
                             "Magnetic by its Shubnikov group\n"
                             "   1   0   0 0.0 0.0 1.0  10   0   2   0   0        0.000     0   5   0\n"
                             "P_C n'm'a'  number:62.455     <--Magnetic Space group symbol (BNS symbol & number)\n"
                             "Transform to standard: a,b,c;0,0,0   <--Basis transformation\n"
                             "Parent Space Group: P n m a  IT_number:   62    <--Non-magnetic Parent Space group\n"
                             "Transform from Parent: a,b,c;0,0,0\n"
                             "! Nsym   Cen  N_Clat N_Ant\n"
                             "   4      2     1     1\n"
                             "! Centring vectors\n"
                             " 0.50000 0.50000 0.00000\n"
                             "! Anti-Centring vectors\n"
                             " 0.00000 0.00000 0.50000\n"
                             "! Symmetry operators\n"
                             "  1  x,y,z              u,v,w        +1\n"
                             "  2  -x+1/2,-y,z+1/2    -u,-v,w      +1\n"
                             "  3  -x,y+1/2,-z        -u,v,-w      +1\n"
                             "  4  x+1/2,-y+1/2,-z+1/2  u,-v,-w    +1\n"
                             "!Atom Typ  Mag Vek    X      Y      Z\n"
                             "Fe   MFE3   1  0  0.00000 0.00000 0.00000 0.50000 1.00000   3   0\n"
                             "                  0.00    0.00    0.00    0.00    0.00\n"
                             "     1.5 -0.5 2.0 0.0 0.0 0.0 0.0\n"
                             "     0.0 0.0 21.0 0.0 0.0 0.0 0.0\n"
                             "     0.001 0.002 0.003 0.0 0.0 0.0\n"
                             "     0.0 0.0 0.0 0.0 0.0 0.0 0.0\n" +
                             kProfile +
                             "   5.000000   6.000000   7.000000  90.000000  90.000000  90.000000\n"
                             "     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000\n"
                             "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                             "     0.00     0.00     0.00     0.00     0.00     0.00\n");
  // The group and the crystal-and-magnetic atom line: moment and betas (N_t 3).
  EXPECT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  const auto& fe = m.Atom(1);
  EXPECT_EQ(fe.N_type, 3);
  // The first pair of lines under Fe holds the moment and its codes, the second the betas. -0.5 is
  // the second moment component, in slot 7; the code 21 stands under the third, in slot 8; 0.003
  // is the third beta, in slot 15.
  EXPECT_FLOAT_EQ(fe.Slots.Par(7), -0.5f);
  EXPECT_FLOAT_EQ(fe.Slots.Code(8), 21.0f);
  EXPECT_FLOAT_EQ(fe.Slots.Par(15), 0.003f);
  const auto& ph = m.Phase(1);
  EXPECT_EQ(ph.Shub_Group, -1);
  // Headings count as well: four lines from the symbol to the transformation from the parent, two
  // for the counts, two for each kind of centring vector, one heading for the operators and the
  // four operators make 15. The atom heading is not among them.
  EXPECT_EQ(ph.N_SymLines, 15);
  EXPECT_EQ(ph.Sym_Lines[0].substr(0, 10), "P_C n'm'a'");
  EXPECT_EQ(ph.MSpG.Parent_num, 62);
  EXPECT_EQ(ph.Cen, 2);
  // Anti-centring vectors multiply the structure factor just as the ordinary centring vectors do,
  // and the 2 is the inversion centre, Cen. The ordinary space-group record is filled from the
  // magnetic group too: the number comes from the parent, 62, and its lattice count also takes in
  // both kinds of vector.
  EXPECT_FLOAT_EQ(ph.Fac_SF, 2.0f * (ph.MSpG.Num_Lat + ph.MSpG.Num_aLat));
  EXPECT_EQ(ph.SpG.Spg_Num, 62);
  EXPECT_EQ(ph.SpG.General_Multip, ph.MSpG.Multip);
  EXPECT_EQ(ph.SpG.Lattice_Symbol, "P_");
  EXPECT_EQ(ph.SpG.Num_Lat, ph.MSpG.Num_Lat + ph.MSpG.Num_aLat);
  // The echo holds the group's lines after the space-group line, not that line.
  std::ifstream echo(pcr_test::test_dir() + "debug_PCR.lst");
  std::string all((std::istreambuf_iterator<char>(echo)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("Transform to standard: a,b,c;0,0,0"), std::string::npos);
  EXPECT_EQ(all.find("P_C n'm'a'"), std::string::npos);
  // Without a line holding "Atom" the block cannot be read.
  Control_File_Model b;
  // The text ends right after the group symbol. The "!Atom" heading is thus more than a remark in
  // this format: it marks the end of the group block, and a file that drops it gives status 100.
  pcr_test::read_text(b, head() +
                             "Magnetic\n"
                             "   1   0   0 0.0 0.0 1.0  10   0   2   0   0        0.000     0   5   0\n"
                             "P_C n'm'a'\n");
  EXPECT_EQ(pcr_test::status(), 100);
  EXPECT_TRUE(pcr_test::messages().find("Error trying to read Shubnikov Group information ") != std::string::npos);
}

}  // namespace
