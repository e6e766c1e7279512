/*
 * Builds small one-phase models, or reads example control files, runs Initial_Atom_Tables on phase
 * 1 and compares the atom table it lists with literal expected lines. A test fills the model
 * first, then creates a Listing_Files so that units 7 and 8 are open, makes the call, and reads
 * the listing back through out(), which closes the units. The phase's Jbt and the atom's N_type
 * are varied to bring out different headings and rows. Besides the text, the tests check what the
 * call leaves behind: site multiplicities, covalent radii, the used propagation vectors and the
 * library-wide tolerance Epsg.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/setup/atom_tables.h"
#include "main/setup/tests/setup_fixture.h"

namespace {

using namespace setup_test;
using Run_Model::Atom_Record;
using Run_Model::Control_File_Model;

// The indent of the rows below an atom's first row. A seven-character tag such as "Codes: "
// follows it, so the values begin at index 24.
const std::string B17(17, ' ');

// Looks the radius up in the same library table instead of fixing a number here, so a change of
// the table data does not break the tests. A lookup that leaves r alone yields 0.
float covalent(const std::string& symbol) {
  float r = 0.0f;
  TELK_Scattering_Chemical_Tables::Get_Covalent_Radius(symbol, r);
  return r;
}

// The lines from the table's title to the line before the first content line.
std::vector<std::string> table_of(const std::vector<std::string>& out) {
  // If the title is missing, both iterators end at out.end() and the result is empty, which the
  // callers' size or equality checks then report.
  auto b = std::find(out.begin(), out.end(), " => Initial parameters ==>");
  // The search starts at the title. A listing without this content line gives everything from the
  // title to the end.
  auto e = std::find(b, out.end(), " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  // The test e != b must come first: with an empty range e[-1] could lie before the start of the
  // listing.
  if (e != b && e[-1].empty()) --e;  // the blank line that opens the content
  return {b, e};
}

// A one-phase model of the given kind and group with no atoms yet.
Control_File_Model phase_of(int jbt, const std::string& group) {
  Control_File_Model m;
  m.Nph = 1;
  auto& ph = m.Phase(1);
  ph.Jbt = jbt;
  ph.SpG_Symbol = group;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(group, ph.SpG);
  // EXPECT is used because the ASSERT macros need a function returning void. A symbol that gives
  // no group is therefore reported, but the test runs on.
  EXPECT_GT(ph.SpG.General_Multip, 0) << group;
  return m;
}

// Appends an atom to phase 1 and fills its parameter slots from 1 upwards: x, y, z, B, occupancy,
// then whatever the phase kind keeps there. Slots beyond the given values are not touched. Taking
// the new Nat as the atom number works because these models have a single phase. The tests finish
// with one returned record before adding the next.
Atom_Record& add_atom(Control_File_Model& m, const std::string& lab, const std::string& typ,
                      std::vector<float> par) {
  auto& ph = m.Phase(1);
  Atom_Record& a = m.Atom(++ph.Nat);
  a.Atom_Lab = lab;
  a.Atom_Typ = typ;
  // The vector counts from 0 and the slots from 1, so par[4], the occupancy, goes to Par(5).
  for (std::size_t k = 0; k < par.size(); ++k) a.Slots.Par(static_cast<int>(k) + 1) = par[k];
  return a;
}

TEST(AtomTables, Zn2dobdcGeneralPositionsOfRMinus3) {
  Control_File_Model m = example_model("zn2dobdc");
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  // Epsg is a global of the maths library, so a value left changed would carry over into later
  // symmetry comparisons.
  EXPECT_FLOAT_EQ(TELK_Math_General::Epsg, 1.0e-5f);  // restored
  const auto t = table_of(files.out());
  // The title and two heading lines come first, then a value row and a code row for each of the
  // nine atoms. Atom i starts at index 3 + 2(i - 1), so H, the ninth, is at 19.
  ASSERT_GE(t.size(), 3u + 2u * 9u);
  EXPECT_EQ(t[1], " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult");
  EXPECT_EQ(t[3], " Zn1    ZN                 0.38330   0.35340   0.13940   1.65809   1.00000"
                  "           0    0    0   18");
  EXPECT_EQ(t[4], B17 + "Codes: " + "   0.00000   0.00000   0.00000   0.00000   0.00000");
  EXPECT_EQ(t[19], " H      H                  0.36510   0.19420  -0.15800   4.10576   1.00000"
                   "           0    0    0   18");
  const float zn = covalent("ZN"), h = covalent("H");
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(m.Atom(i).Mult, 18) << i;
  EXPECT_FLOAT_EQ(m.Atom(1).Cov_Rad, zn);
  EXPECT_FLOAT_EQ(m.Atom(9).Cov_Rad, h);
  // Guards the two radius checks above: if the lookup gave 0 for both elements, they could pass
  // without showing anything.
  EXPECT_NE(zn, h);
  // The cell content follows the table.
  EXPECT_TRUE(contains(files.out(), " => The chemical content of the unit cell is: "));
}

TEST(AtomTables, BruciteSpecialPositionsAndContent) {
  Control_File_Model m = example_model("brucite");
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  EXPECT_EQ(m.Atom(1).Mult, 1);  // 1a
  EXPECT_EQ(m.Atom(2).Mult, 2);  // 2d
  EXPECT_EQ(m.Atom(3).Mult, 2);
  const auto out = files.out();
  EXPECT_TRUE(contains(out, " Mg     MG                 0.00000   0.00000   0.00000   0.60000   0.08333"
                            "           0    0    0    1"));
  // Only the third column, z, carries a code. The search covers the whole listing, so this does
  // not tie the row to a particular atom.
  EXPECT_TRUE(contains(out, B17 + "Codes: " + "   0.00000   0.00000 141.00000   0.00000   0.00000"));
  // Occupancies given as m/M: one formula unit in the cell, Z = 1.
  EXPECT_TRUE(contains(out, "       1.0000 MG +   2.0001 O +   2.0001 H   "));  // 0.16667 is rounded
}

// Two atoms of different N_type share one table: 2 adds a row of betas, 4 adds two rows of seven
// form-factor values, and each added row has its own code row. In P m -3 m the site 1/2,1/2,1/2
// has multiplicity 1 and 1/4,0,0 has 6, the last number of each atom row.
TEST(AtomTables, NuclearLayoutsWithBetasAndFormFactors) {
  Control_File_Model m = phase_of(0, "P m -3 m");
  Atom_Record& o = add_atom(m, "O1", "O", {0.5f, 0.5f, 0.5f, 0.3f, 1.0f});
  o.N_type = 2;
  // Only the three diagonal betas are set; the expected row shows B12, B13 and B23 as zero.
  for (int k = 13; k <= 15; ++k) o.Slots.Par(k) = 0.001f, o.Slots.Code(k) = 21.0f;
  Atom_Record& f = add_atom(m, "Fe1", "FE", {0.25f, 0.0f, 0.0f, 0.4f, 0.5f});
  f.N_type = 4;
  f.Spc = 2;
  f.In_Fin = {1, 3};
  // Slots 19 to 32 get 0.5, 1.0 up to 7.0, all different, so a value printed in the wrong column
  // or row shows up.
  for (int k = 19; k <= 32; ++k) f.Slots.Par(k) = 0.5f * static_cast<float>(k - 18);
  // Slot 20 is the second form-factor value, so its code must appear in the second column of the
  // first "Formf" code row.
  f.Slots.Code(20) = 31.5f;
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  const auto t = table_of(files.out());
  const std::vector<std::string> want = {
      " => Initial parameters ==>",
      " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult",
      "                             B11       B22       B33       B12       B13       B23",
      " O1     O                  0.50000   0.50000   0.50000   0.30000   1.00000           0    0    0    1",
      B17 + "Codes: " + "   0.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Betas: " + "   0.00100   0.00100   0.00100   0.00000   0.00000   0.00000",
      B17 + "Codes: " + "  21.00000  21.00000  21.00000   0.00000   0.00000   0.00000",
      " Fe1    FE                 0.25000   0.00000   0.00000   0.40000   0.50000           1    3    2    6",
      B17 + "Codes: " + "   0.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Formf: " + "   0.50000   1.00000   1.50000   2.00000   2.50000   3.00000   3.50000",
      B17 + "Codes: " + "   0.00000  31.50000   0.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Formf: " + "   4.00000   4.50000   5.00000   5.50000   6.00000   6.50000   7.00000",
      B17 + "Codes: " + "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
  };
  // Comparing the whole table also catches an extra or a missing row, which a search for single
  // lines would not.
  EXPECT_EQ(t, want);
}

TEST(AtomTables, MagneticLayoutsAndPropagationVectorFlags) {
  Control_File_Model m = phase_of(1, "P 1");
  m.Phase(1).Nvk = 2;
  // The last value goes to slot 12 and is expected in the seventh column of the " Imm-> " row,
  // under "Magnetic Phase". Plain slot order from 9 would put it fourth, so the row is not printed
  // in slot order.
  Atom_Record& a = add_atom(m, "Mn1", "MN3", {0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 1.5f, -2.0f, 3.0f, 0, 0, 0, 0.25f});
  a.N_type = 1, a.Mag = 1, a.Vek = 2;
  a.Slots.Code(6) = 11.0f;
  Atom_Record& b = add_atom(m, "Mn2", "MN3", {0.6f, 0.2f, 0.3f, 0.4f, 1.0f});
  b.N_type = 1, b.Mag = 0, b.Vek = 1;
  {
    // The block ends the life of this Listing_Files before the loop below creates others, which
    // use the same two units and the same file names.
    Listing_Files files;
    ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
    const auto t = table_of(files.out());
    ASSERT_GE(t.size(), 7u);
    const std::vector<std::string> want = {
        " => Initial parameters ==>",
        " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr",
        "                             Mxi       Myi       Mzi       b11       b22      b33    Magnetic Phase",
        " Mn1    MN3       1   2    0.10000   0.20000   0.30000   0.40000   1.00000   1.50000  -2.00000   3.00000",
        B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00     11.00      0.00      0.00",
        B17 + " Imm-> " + "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.25000",
        B17 + "Codes: " + "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
    };
    // Only the headings and the first atom are compared; the rows of Mn2 follow them.
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 7), want);
    EXPECT_EQ(m.Atom(1).Mult, 1);
  }
  const auto& used = m.Phase(1).Kvec_Used;
  // The flags are indexed by vector number counted from 1, so two vectors need at least three
  // entries.
  ASSERT_GE(used.size(), 3u);
  EXPECT_EQ(used[2], 1);  // Mn1 names vector 2
  EXPECT_EQ(used[1], 0);  // Mn2 has Mag 0
  EXPECT_EQ(m.Atom(1).Cov_Rad, 0.0f);  // magnetic phases compute no distances

  // The other magnetic headers and tags.
  struct Case {
    // The three switches that select a magnetic layout, and the texts expected for it.
    int jbt, isy, hel;
    std::string title, columns, tag;
  };
  const std::vector<Case> cases = {
      {1, -2, 0, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>",
       " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ", "       "},
      {-1, 0, 2, " => Initial parameters ==>",
       " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi", "       "},
      {-1, 0, 0, " => Initial parameters ==>",
       " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr", " Imm-> "},
      {5, 0, 0, " => Initial parameters ==>",
       " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ", "P9-15->"},
  };
  for (const auto& c : cases) {
    // The model is reused, so all three switches are set on every pass; otherwise a value from the
    // previous case would select the wrong layout.
    m.Phase(1).Jbt = c.jbt, m.Phase(1).Isy = c.isy, m.Phase(1).Hel = c.hel;
    Listing_Files files;
    ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
    const auto out = files.out();
    auto it = std::find(out.begin(), out.end(), c.title);
    ASSERT_NE(it, out.end()) << c.jbt;
    // Makes sure that the lines indexed below, up to it[5], exist.
    ASSERT_LT(std::distance(out.begin(), it) + 6, static_cast<long>(out.size()));
    EXPECT_EQ(it[1], c.columns) << c.jbt;
    // After the title come two heading lines, the atom row and its codes, so it[5] is the second
    // value row. Its tag fills the seven characters after the 17-character indent.
    EXPECT_EQ(it[5].substr(17, 7), c.tag) << c.jbt;
  }
}

// This kind has one heading line instead of two, and with N_type 3 the atom row is followed by
// magnetic parameters and betas. "Mag Par " is one character longer than the other tags and is
// indented by 16 instead of 17, which keeps the value columns aligned.
TEST(AtomTables, CrystalAndMagneticRow) {
  Control_File_Model m = phase_of(10, "P 1");
  Atom_Record& a = add_atom(m, "Co", "CO", {0.0f, 0.0f, 0.0f, 0.2f, 1.0f, 1.0f, 2.0f, 3.0f, 0, 0, 0, 0});
  a.N_type = 3, a.Mag = 1, a.Vek = 1, a.Spc = 1;
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  const auto out = files.out();
  auto it = std::find(out.begin(), out.end(), " => Initial parameters ==>");
  ASSERT_NE(it, out.end());
  const std::vector<std::string> want = {
      " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod  Spc  Mult",
      " Co     CO        1   1    0.00000   0.00000   0.00000   0.20000   1.00000       3    1    1",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00",
      std::string(16, ' ') + "Mag Par " + "   1.00000   2.00000   3.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00      0.00      0.00",
      B17 + "Betas: " + "   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00      0.00",
  };
  ASSERT_GE(std::distance(it, out.end()), 8);
  EXPECT_EQ(std::vector<std::string>(it + 1, it + 8), want);
  // Here the radius is filled in, unlike in the purely magnetic phase tested above, where it stays
  // 0.
  EXPECT_FLOAT_EQ(m.Atom(1).Cov_Rad, covalent("CO"));
}

// A modulated atom: Icod, the number of waves and m after the occupancy;
// each wave a "depla: " line with its displacement set and vector.
TEST(AtomTables, ModulatedRowAndItsWaves) {
  Control_File_Model m = phase_of(15, "P 1");
  std::vector<float> par(33, 0.0f);
  par[3] = 0.2f, par[4] = 1.0f;
  // Indices 18 to 24 are slots 19 to 25, the seven values of the first wave.
  for (int k = 0; k < 7; ++k) par[static_cast<std::size_t>(18 + k)] = 0.01f * static_cast<float>(k + 1);
  Atom_Record& a = add_atom(m, "Mn", "MN", par);
  a.N_type = 0, a.Mag = 1, a.Vek = 1;
  a.N_Dep_Lines = 1;
  // Displacement set 2 and vector 1 differ on purpose in value, so the closing "2   1" of the wave
  // row also fixes their order.
  a.Wave_Dep[0] = 2, a.Wave_Vek[0] = 1;
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  const auto out = files.out();
  auto it = std::find(out.begin(), out.end(), " => Initial parameters ==>");
  ASSERT_NE(it, out.end());
  const std::vector<std::string> want = {
      " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult ",
      " Mn     MN        1   1    0.00000   0.00000   0.00000   0.20000   1.00000   0   1    1",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00",
      B17 + "depla: " + "   0.01000   0.02000   0.03000   0.04000   0.05000   0.06000   0.07000   2   1",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00      0.00      0.00",
  };
  ASSERT_GE(std::distance(it, out.end()), 6);
  EXPECT_EQ(std::vector<std::string>(it + 1, it + 6), want);
}

// A rigid body with its angles in radians (DEG 0): every value with 5 decimals.
TEST(AtomTables, RigidBodyRowsInRadians) {
  Control_File_Model m = phase_of(4, "P 1");
  Atom_Record& a = add_atom(m, "C1", "C", {0.1f, 0.2f, 0.3f, 1.0f, 1.0f, 0.0f, 1.5f, 0.25f, 1.4f, 1.9f, 2.1f});
  a.Vek = 0, a.Mag = 1, a.Spc = 1;
  // Slot 7 belongs to the first row of eight values, so the code is expected in its seventh
  // column.
  a.Slots.Code(7) = 21.0f;
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  const auto out = files.out();
  auto it = std::find(out.begin(), out.end(), " => Initial parameters ==>");
  // Also covers a missing title: the distance is then 0 and the test stops before it[2] is read.
  ASSERT_GE(std::distance(it, out.end()), 14);
  EXPECT_EQ(it[2], " => The meaning of the following list of 15 (Pi,i=1,15) atomic parameters");
  // A legend of the 15 parameters stands between the title and the table. The blank line at index
  // 9 closes it, and the atom rows start at 10.
  EXPECT_EQ(it[9], "");
  const std::vector<std::string> want = {
      " C1     C                  0.10000   0.20000   0.30000   1.00000   1.00000   0.00000   1.50000   0.25000"
      "    1    1",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00      0.00     21.00      0.00",
      B17 + " P9--> " + "   1.40000   1.90000   2.10000   0.00000   0.00000   0.00000   0.00000   0.00000",
      B17 + "Codes: " + "      0.00      0.00      0.00      0.00      0.00      0.00      0.00",
  };
  EXPECT_EQ(std::vector<std::string>(it + 10, it + 14), want);
  EXPECT_FLOAT_EQ(m.Atom(1).Cov_Rad, covalent("C"));
}

// The comparison tolerance is 0.001 while the multiplicities are computed.
TEST(AtomTables, SiteToleranceIsLoosenedAndRestored) {
  Control_File_Model m = phase_of(0, "P -1");
  // Inversion takes x = 0.0004 to -0.0004, a distance of 0.0008, which is inside 0.001 but far
  // outside the usual 0.00001. The z of 1/2 returns to itself after a lattice translation, so x
  // alone decides.
  add_atom(m, "A", "C", {0.0004f, 0.0f, 0.5f, 0.0f, 1.0f});
  // The image is 0.0040 away, beyond even the loosened tolerance, so the atom and its image count
  // as two.
  add_atom(m, "B", "C", {0.0020f, 0.0f, 0.5f, 0.0f, 1.0f});
  Listing_Files files;
  ASSERT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
  EXPECT_EQ(m.Atom(1).Mult, 1);  // 0.0008 from its image: on the centre
  EXPECT_EQ(m.Atom(2).Mult, 2);
  EXPECT_FLOAT_EQ(TELK_Math_General::Epsg, 1.0e-5f);
}

TEST(AtomTables, PhasesWithoutAtomPartAndFormFactorRows) {
  {
    // A phase with Jbt 3 is accepted but gets no table: the call returns true, the listing stays
    // empty and Mult keeps its initial 0.
    Control_File_Model m = phase_of(3, "P 1");
    add_atom(m, "A", "C", {0.1f, 0.2f, 0.3f, 0.0f, 1.0f});
    Listing_Files files;
    EXPECT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
    EXPECT_TRUE(files.out().empty());
    EXPECT_EQ(m.Atom(1).Mult, 0);
  }
  // A refinable magnetic form factor in a nuclear phase is a row with its
  // form-factor lines.
  {
    Control_File_Model m = phase_of(0, "P 1");
    add_atom(m, "A", "C", {0.1f, 0.2f, 0.3f, 0.0f, 1.0f});
    m.Atom(1).N_type = 4, m.Atom(1).Atom_Typ = "MULT";
    m.Atom(1).Slots.Par(19) = 0.75f;
    Listing_Files files;
    EXPECT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1));
    // The model's error flag is checked as well as the return value, and its message is shown if
    // the flag is set.
    EXPECT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const auto out = files.out();
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& l) { return l.find("Formf:    0.75000") != std::string::npos; }));
  }
  // A mode phase lists its vectors and amplitudes after the table, and
  // warns of a vector whose atom is not in the asymmetric unit.
  {
    Control_File_Model m = phase_of(6, "P 1");
    add_atom(m, "A", "C", {0.1f, 0.2f, 0.3f, 0.0f, 1.0f});
    auto& md = m.Phase(1).Modes;
    // The label "B" matches no atom of the phase. That must produce a warning line in the listing
    // while the call still returns true.
    md.Vectors = {{1, "A     ", "GM1+", 0.5f, {1.0f, 0.0f, 0.0f}, 0}, {1, "B     ", "GM1+", 1.0f, {0.0f, 0.0f, 1.0f}, 0}};
    md.N_Amp = 1, md.States = {1};
    m.Phase(1).Furth = 1;
    m.Phase(1).Further_Name = {"GM1+_1"};
    m.In_Pattern(1, 1).Slots.Reserve(98);
    // The amplitude is read from slot 98 of the phase's record in the pattern, reserved just
    // above. Its code is not set, hence the 0.0000 after 0.250000.
    m.In_Pattern(1, 1).Slots.Par(98) = 0.25f;
    Listing_Files files;
    EXPECT_TRUE(Prelim_Setup::Initial_Atom_Tables(m, 1)) << m.Main_Error_Mess;
    std::string out;
    // The lines are joined so that an expected text ending in a line break also proves that
    // nothing follows it on its line. The warning text has no break and is matched only as far as
    // it goes.
    for (const auto& l : files.out()) out += l + "\n";
    for (const char* want : {" ==>  Polarisation Vectors of Symmetry Modes for each atom \n",
                             "       1        A             GM1+              1.000000  0.000000  0.000000    0.500000\n",
                             "  The atom label B      is not in the asymmetric unit!",
                             "      GM1+_1                 0.250000              0.0000\n"})
      EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  }
}

}  // namespace
