// Molecular-crystal .tkr writers: the lines written, and files read back
// through the .tkr readers (cell, group, free atoms, molecules).
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/test_support.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"
#include "lib/io/structure_writers/writers_detail.h"
#include "lib/molecules/mol_types/molecules.h"

namespace {

namespace sf = TELK_Structure_Files;
namespace mo = TELK_Molecules;
using writers_test::lines_of;

// One atom of a test molecule. What coor means depends on the molecule's coordinate type:
// Cartesian x, y, z for "C", but distance, bond angle and torsion angle for "Z". There conn holds
// the 1-based numbers of the atoms these refer to, with 0 for none.
struct Atom_Row {
  const char* label;
  const char* species;
  mo::Vec3 coor;
  mo::IVec3 conn;
  float biso;
  float occ;
};

// Builds a molecule from rows. Init_Molecule gets the atom count first because the loop then
// assigns by index into the per-atom arrays. The rotation type "P" and thermal type "NNN" are
// starting values that tests overwrite where they need others.
mo::Molecule_Type molecule(const std::string& name, const std::string& coor_type, const std::vector<Atom_Row>& rows) {
  mo::Molecule_Type m;
  mo::Init_Molecule(m, static_cast<int>(rows.size()));
  m.Name = name;
  m.Coordinate_Type = coor_type;
  m.Rotation_Type = "P";
  m.Thermal_Type = "NNN";
  m.In_Crystal = true;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    m.Atom_Label[k] = rows[k].label;
    m.Atom_Species[k] = rows[k].species;
    m.Atom_Coor[k] = rows[k].coor;
    m.Conn[k] = rows[k].conn;
    m.Atom_Biso[k] = rows[k].biso;
    m.Atom_Occ[k] = rows[k].occ;
  }
  return m;
}

// Free atoms Fe1 and the beta-tensor O2 of the writer fixture, a Cartesian
// water and a Z-matrix water in Euler angles.
mo::Molecular_Crystal_Type crystal() {
  mo::Molecular_Crystal_Type mc;
  mc.Cell = writers_fixture::cell();
  mc.SpG = writers_fixture::group();
  const auto A = writers_fixture::atoms();
  mc.Free_Atom = {A.Atoms[0], A.Atoms[3]};
  // The counts N_Free and N_Mol are fields of their own beside the arrays, so they are set by hand
  // whenever an array changes.
  mc.N_Free = 2;
  mo::Molecule_Type w = molecule("Water", "C",
                                 {{"O1", "O", {0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
                                  {"H1", "H", {0.9572f, 0, 0}, {0, 0, 0}, 2.5f, 1.0f},
                                  {"H2", "H", {-0.24f, 0.927f, 0}, {0, 0, 0}, 2.5f, 0.5f}});
  w.Centre = {0.25f, 0.5f, 0.125f};
  w.Orientation = {10.0f, 20.5f, -30.0f};
  // Refinement codes for the centre and the angles. They differ from each other so that a swapped
  // column or a mix-up of the two triples shows in the codes line.
  w.Centre_Mult = {1, 2, 3};
  w.Orientation_Mult = {0, 0, 11};
  // In the Z-matrix H1 lies 0.9572 from atom 1, and H2 lies 0.9572 from atom 1 with an angle of
  // 104.52 degrees to atom 2. The first atom needs no references.
  mo::Molecule_Type z = molecule("WaterZ", "Z",
                                 {{"O1", "O", {0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},
                                  {"H1", "H", {0.9572f, 0, 0}, {1, 0, 0}, 2.5f, 1.0f},
                                  {"H2", "H", {0.9572f, 104.52f, 0}, {1, 2, 0}, 2.5f, 1.0f}});
  // Replaces the "P" set by molecule(), so that the crystal holds one molecule of each rotation
  // type.
  z.Rotation_Type = "E";
  z.Centre = {-0.5f, 0.75f, 0.0f};
  z.Orientation = {90.0f, 45.0f, 180.0f};
  mc.Molecule = {w, z};
  mc.N_Mol = 2;
  return mc;
}

// Reads a .tkr text as Read_Molecular_Xtal_Structure does a file.
mo::Molecular_Crystal_Type read_back(const std::string& text) {
  // The text is handed over as a line list in memory, with nlines set to match the lines. This
  // helper neither clears nor checks the error flag: callers run Init_Err_XtalFile before it and
  // look at Err_XtalFile after it.
  sf::Line_List_Type F;
  F.line = lines_of(text);
  F.nlines = static_cast<int>(F.line.size());
  mo::Molecular_Crystal_Type mc;
  sf::Read_Molecular_Xtal_Structure("written.tkr", mc, nullptr, nullptr, nullptr, &F);
  return mc;
}

std::string molcrys_text(const mo::Molecular_Crystal_Type& mc) {
  std::ostringstream out;
  // The title ends in two blanks on purpose: the expected first line is "TITLE Waters" without
  // them.
  sf::Write_TKR_Molcrys(out, mc, std::string("Waters  "));
  return out.str();
}

// Atom values take 12 columns with five decimals and connection numbers take 4 columns each, so
// these constants must keep their exact widths.
const std::string kZero = "     0.00000";
const std::string kOne = "     1.00000";
const std::string kNoConn = "   0   0   0";

TEST(TkrMolcrysWriter, WholeFile) {
  const auto L = lines_of(molcrys_text(crystal()));
  // The 29 lines are 6 of title, cell and group, 5 of free atoms and 9 for each molecule. Figures
  // in brackets are standard uncertainties in the last digits: 101.250(15) stands for 101.250 with
  // 0.015. The commented U_ij line is derived from the Beta line above it and the cell, for
  // instance U22 = 0.00610 * 6.789^2 / (2 pi^2) = 0.0142.
  const std::vector<std::string> want = {
      "TITLE Waters",
      "!  Automatically generated TKR file (Write_TKR)",
      "!         a               b               c            alpha           beta            gamma",
      "Cell  5.4321(5)       6.7890(12)      8.12340         90.0000         101.250(15)     90.0000        ",
      "!     Space Group #  14",
      "Spgr  P 1 21/c 1          ",
      "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge"
      "    Info",
      "Atom     Fe1  Fe    0.12340(20)   0.23450(15)   0.34560       0.80(5)       0.600(10)        0.00    0.00"
      "   # None                                    ",
      "Atom      O2  O    -0.25000(20)   0.75000(15)   0.12500       0.00(5)       1.000(10)        0.00    0.00"
      "   # None                                    ",
      "Beta    0.0102(3)     0.00610(20)   0.00420(10)   0.00110(10)  -0.00080(10)   0.00050(10)  ",
      "!U_ij   0.0147(4)     0.0142(5)     0.0135(3)     0.00202(18)  -0.0017(2)     0.0014(3)    ",
      "",
      "MOLEX    3  Water  C",
      "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
      "    0.25000    0.50000    0.12500   10.00000   20.50000  -30.00000      P          NNN",
      "         1         2         3         0         0        11   ! Refinemencodes",
      "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ",
      "O1                    O   " + kZero + kZero + kZero + kNoConn + kOne + kOne,
      "H1                    H   " + std::string("     0.95720") + kZero + kZero + kNoConn + "     2.50000" + kOne,
      "H2                    H   " + std::string("    -0.24000     0.92700") + kZero + kNoConn + "     2.50000" +
          "     0.50000",
      "",
      "MOLEX    3  WaterZ  Z",
      "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles TypeThermal",
      "   -0.50000    0.75000    0.00000   90.00000   45.00000  180.00000      E          NNN",
      "         0         0         0         0         0         0   ! Refinemencodes",
      "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ",
      "O1                    O   " + kZero + kZero + kZero + kNoConn + kOne + kOne,
      "H1                    H   " + std::string("     0.95720") + kZero + kZero + "   1   0   0" + "     2.50000" +
          kOne,
      "H2                    H   " + std::string("     0.95720   104.52000") + kZero + "   1   2   0" +
          "     2.50000" + kOne,
  };
  // This has to stop the test on a mismatch, because the loop below indexes L up to the size of
  // want.
  ASSERT_EQ(L.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(L[i], want[i]) << "line " << i + 1;
}

TEST(TkrMolcrysWriter, ReadsBackThroughTheTkrReaders) {
  const auto mc = crystal();
  // The error flag is shared by the whole process, so one left over from an earlier test would
  // fail this one.
  sf::Init_Err_XtalFile();
  const auto r = read_back(molcrys_text(mc));
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  for (int k = 0; k < 3; ++k) {
    // The tolerances follow the digits written. A length given as 5.4321 can be off by 0.00005,
    // and an angle given as 101.250 by 0.0005, each half of what is allowed here.
    EXPECT_NEAR(r.Cell.Cell_Len[k], mc.Cell.Cell_Len[k], 1e-4f);
    EXPECT_NEAR(r.Cell.Cell_Ang[k], mc.Cell.Cell_Ang[k], 1e-3f);
  }
  EXPECT_EQ(r.SpG.Spg_Num, 14);
  EXPECT_EQ(text::rtrim(r.SpG.HM_Symbol), "P 1 21/c 1");

  ASSERT_EQ(r.N_Free, 2);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& a = r.Free_Atom[i];
    const auto& b = mc.Free_Atom[i];
    EXPECT_EQ(text::rtrim(a.Label), b.Label);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.Coord[k], b.Coord[k], 1e-5f) << b.Label;
    // The uncertainty has to come back from the bracket: 0.600(10) means 0.010, not 10.
    EXPECT_NEAR(a.Occ_Sigma, b.Occ_Sigma, 1e-6f) << b.Label;
    EXPECT_NEAR(a.Biso, b.Biso, 1e-5f) << b.Label;
  }
  // The atom has both a Beta line and a commented U_ij line. Type and values must come from the
  // first, so the line starting with "!" may not replace them.
  EXPECT_EQ(text::rtrim(r.Free_Atom[1].Aniso_Type), "beta");
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(r.Free_Atom[1].Aniso[k], mc.Free_Atom[1].Aniso[k], 1e-6f);

  ASSERT_EQ(r.N_Mol, 2);
  for (std::size_t m = 0; m < 2; ++m) {
    const auto& a = r.Molecule[m];
    const auto& b = mc.Molecule[m];
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Coordinate_Type, b.Coordinate_Type);
    EXPECT_EQ(a.Rotation_Type, b.Rotation_Type);
    EXPECT_EQ(a.Thermal_Type, b.Thermal_Type);
    EXPECT_TRUE(a.In_Crystal);
    // The file holds only the three angles, so the reader must have built the matrix itself.
    EXPECT_TRUE(a.Has_Orient_Matrix);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(a.Centre[k], b.Centre[k], 1e-5f);
      EXPECT_NEAR(a.Orientation[k], b.Orientation[k], 1e-4f);
      EXPECT_EQ(a.Centre_Mult[k], b.Centre_Mult[k]);  // codes come back as read
      EXPECT_EQ(a.Orientation_Mult[k], b.Orientation_Mult[k]);
    }
    ASSERT_EQ(a.Natoms, 3) << b.Name;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(a.Atom_Label[i], b.Atom_Label[i]);
      EXPECT_EQ(a.Atom_Species[i], b.Atom_Species[i]);
      // For the Z-matrix molecule these are still distances and angles: reading must leave them as
      // written and not turn them into Cartesian coordinates.
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(a.Atom_Coor[i][k], b.Atom_Coor[i][k], 1e-5f);
      EXPECT_EQ(a.Conn[i], b.Conn[i]);
      EXPECT_NEAR(a.Atom_Biso[i], b.Atom_Biso[i], 1e-6f);
      EXPECT_NEAR(a.Atom_Occ[i], b.Atom_Occ[i], 1e-6f);
    }
  }
  // the orientation matrix rebuilt from the written angles
  mo::Mat3 e{};
  // These are the angles, in degrees, that crystal() gives to the second molecule, so a change
  // there has to be repeated here.
  mo::Set_Euler_Matrix("E", 90.0f, 45.0f, 180.0f, e);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(r.Molecule[1].Orient_Matrix[i][j], e[i][j], 1e-5f);
}

TEST(TkrMolcrysWriter, AtomHeaderByCoordinateType) {
  struct Case {
    const char* letter;
    const char* header;
  };
  const char* cart = "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ";
  const char* frac = "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        Occ ";
  const char* sph = "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        Occ ";
  const char* zm = "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ ";
  const char* other = "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
  // Both cases of each known letter must choose the same header, while a letter outside the four
  // kinds gets neutral column names.
  for (const Case& c : {Case{"C", cart}, Case{"c", cart}, Case{"F", frac}, Case{"f", frac}, Case{"S", sph},
                        Case{"s", sph}, Case{"Z", zm}, Case{"z", zm}, Case{"Q", other}}) {
    mo::Molecular_Crystal_Type mc;
    mc.Molecule = {molecule("m", c.letter, {{"C1", "C", {0, 0, 0}, {0, 0, 0}, 0.5f, 1.0f}})};
    mc.N_Mol = 1;
    std::ostringstream out;
    sf::Write_TKR_Molcrys_Content(mc, &out);
    const auto L = lines_of(out.str());
    // With no free atoms the block is a blank line, the MOLEX line, a heading, the position line,
    // the codes line, the atom header and one atom. That puts the atom header at index 5.
    ASSERT_EQ(L.size(), 7u) << c.letter;
    // The letter is written as it was given: "c" picks the Cartesian header but stays lower case
    // here.
    EXPECT_EQ(L[1], std::string("MOLEX    1  m  ") + c.letter);
    EXPECT_EQ(L[5], c.header) << c.letter;
    EXPECT_EQ(L[5].size(), 82u);
  }
}

TEST(TkrMolcrysWriter, FreeAtomsAndMissingParts) {
  auto mc = crystal();
  std::ostringstream atoms;
  sf::Write_TKR_Molcrys_Atoms(mc, &atoms);  // the crystal's cell converts the beta tensor
  auto L = lines_of(atoms.str());
  // One header, two Atom lines, the Beta line and its commented conversion.
  ASSERT_EQ(L.size(), 5u);
  EXPECT_EQ(L[4].substr(0, 7), "!U_ij  ");

  mc.Free_Atom.clear();
  mc.N_Free = 0;
  std::ostringstream none;
  sf::Write_TKR_Molcrys_Atoms(mc, &none);
  EXPECT_EQ(none.str(), "!  No atoms ...\n");
  std::ostringstream content;
  // Here the writers differ: with no free atoms the atom writer leaves a "No atoms" remark, while
  // the content writer says nothing and goes straight to the molecules. That leaves 2 * 9 = 18
  // lines, the first of them blank.
  sf::Write_TKR_Molcrys_Content(mc, &content);  // no atom block at all
  L = lines_of(content.str());
  ASSERT_EQ(L.size(), 18u);
  EXPECT_EQ(L[0], "");
  EXPECT_EQ(L[1], "MOLEX    3  Water  C");

  mc.Molecule.clear();
  mc.N_Mol = 0;
  std::ostringstream empty;
  sf::Write_TKR_Molcrys_Content(mc, &empty);
  EXPECT_EQ(empty.str(), "");
  std::ostringstream untitled;
  // Without the title argument there is no TITLE line, so the file opens with the remark. Cell and
  // group are still written when the crystal has neither atoms nor molecules.
  sf::Write_TKR_Molcrys(untitled, mc);
  L = lines_of(untitled.str());
  ASSERT_EQ(L.size(), 5u);
  EXPECT_EQ(L.front(), "!  Automatically generated TKR file (Write_TKR)");
  EXPECT_EQ(L.back(), "Spgr  P 1 21/c 1          ");
}

TEST(TkrMolcrysWriter, StandardOutputWithoutUnit) {
  const auto mc = crystal();
  std::ostringstream captured;
  // Sends std::cout into a string while the two writers run without a stream argument. The old
  // buffer must be put back before captured goes out of scope, or std::cout would keep pointing at
  // a destroyed buffer. For that reason no check that could leave the test early stands in
  // between.
  auto* old = std::cout.rdbuf(captured.rdbuf());
  sf::Write_TKR_Molcrys_Atoms(mc);
  // A copy taken between the two calls, since captured goes on collecting and later holds both
  // outputs.
  const std::string atoms = captured.str();
  sf::Write_TKR_Molcrys_Content(mc);
  std::cout.rdbuf(old);
  std::ostringstream a, c;
  sf::Write_TKR_Molcrys_Atoms(mc, &a);
  sf::Write_TKR_Molcrys_Content(mc, &c);
  EXPECT_EQ(atoms, a.str());
  EXPECT_EQ(captured.str(), a.str() + c.str());
}

TEST(TkrMolcrysWriter, CountsBeyondTheArraysAreNotRead) {
  auto mc = crystal();
  // The counts claim 5 free atoms, 4 molecules and 9 atoms where the arrays hold 2, 2 and 3. The
  // writers must stop at the array sizes, as trusting the counts would read past the end.
  mc.N_Free = 5;
  mc.N_Mol = 4;
  mc.Molecule[0].Natoms = 9;
  std::ostringstream out;
  sf::Write_TKR_Molcrys_Content(mc, &out);
  const auto L = lines_of(out.str());
  // The same 23 lines as with correct counts: 5 for the free atoms and 9 for each of the two
  // molecules.
  ASSERT_EQ(L.size(), 5u + 2u * 9u);
  EXPECT_EQ(L[6], "MOLEX    3  Water  C");  // the count of atoms that are there
  sf::Init_Err_XtalFile();
  const auto r = read_back(molcrys_text(mc));
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.N_Free, 2);
  EXPECT_EQ(r.N_Mol, 2);
}

// A MOLE block placed by an XYZ_FRAME line has neither a rotation nor a
// thermal type: the MOLEX line written for it must still read back.
TEST(TkrMolcrysWriter, MoleculePlacedByAFrameReadsBack) {
  sf::Init_Err_XtalFile();
  const auto mc = read_back(
      "cell 10 11 12 90 90 90\nspgr P 1\nMOLE 2 CO c\nC1 C 0 0 0\nO1 O 1.128 0 0\n"
      "XYZ_FRAME 0.6 0.5 0.5 0.5 0.6 0.5 0.5 0.5 0.5\n");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(mc.N_Mol, 1);
  // Makes sure the case is the intended one: if the reader filled in a thermal type itself, the
  // writer's fallback would go untested.
  ASSERT_EQ(text::rtrim(mc.Molecule[0].Thermal_Type), "");
  const std::string text = molcrys_text(mc);
  const auto L = lines_of(text);
  ASSERT_GE(L.size(), 10u);
  // No free atoms, so the position line comes at index 9, after six header lines, the blank, the
  // MOLEX line and the heading. Its six numbers take 11 columns each, hence the types start at
  // column 66. The blank ones are written as "P" and "NNN".
  EXPECT_EQ(L[9].substr(66), "      P          NNN");
  const auto r = read_back(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.N_Mol, 1);
  const auto& a = r.Molecule[0];
  const auto& b = mc.Molecule[0];
  // The first read worked out centre and angles from the frame points, and the second takes them
  // from the written numbers. Comparing the matrices as well shows that the written angles still
  // describe the same orientation.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(a.Centre[k], b.Centre[k], 1e-5f);
    EXPECT_NEAR(a.Orientation[k], b.Orientation[k], 1e-4f);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(a.Orient_Matrix[k][j], b.Orient_Matrix[k][j], 1e-5f);
  }
  EXPECT_NEAR(a.Atom_Coor[1][0], 1.128f, 1e-6f);
}

// Names with blanks go in quotes; a thermal type asking for tensors gets
// them, so that the atom lines are not taken for tensor lines.
TEST(TkrMolcrysWriter, QuotedNamesAndTlsTensorsReadBack) {
  auto mc = crystal();
  auto& w = mc.Molecule[0];
  w.Name = "Heavy water";
  w.Thermal_Type = "TLS";
  // All the numbers of a tensor differ, signs included, so a changed order of components cannot
  // pass unnoticed.
  w.T_Tensor = {0.01f, 0.02f, 0.03f, 0.001f, -0.002f, 0.003f};
  w.T_Mult = {1, 2, 3, 4, 5, 6};
  w.L_Tensor = {1.5f, 2.5f, 3.5f, 0.25f, -0.5f, 0.75f};
  w.S_Tensor = {{{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, -0.9f}}};
  w.S_Mult = {{{1, 0, 0}, {0, 2, 0}, {0, 0, 31}}};
  // The position of the letter counts: the blank in front leaves T out and asks for L alone.
  mc.Molecule[1].Thermal_Type = " L";
  mc.Molecule[1].L_Tensor = {4.0f, 5.0f, 6.0f, 0.0f, 0.0f, 0.5f};
  const std::string text = molcrys_text(mc);
  const auto L = lines_of(text);
  // The eleven lines of header and free atoms and one blank come first, which puts the first MOLEX
  // line at index 12.
  EXPECT_EQ(L[12], "MOLEX    3  \"Heavy water\"  C");
  EXPECT_EQ(L[14].substr(66), "      P          TLS");
  // Tensor lines follow the codes line in the order T, L, S, each with its own line of codes
  // below. So T is at 16 and 17, L at 18 and 19, and S at 20 and 21.
  EXPECT_EQ(L[16], "    0.01000    0.02000    0.03000    0.00100   -0.00200    0.00300");
  EXPECT_EQ(L[17], "         1         2         3         4         5         6");
  // The nine S components run row by row on a single line, and so do their codes.
  EXPECT_EQ(L[20], "    0.10000    0.20000    0.30000    0.40000    0.50000    0.60000    0.70000    0.80000   -0.90000");
  EXPECT_EQ(L[21], "         1         0         0         0         2         0         0         0        31");

  sf::Init_Err_XtalFile();
  const auto r = read_back(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.N_Mol, 2);
  const auto& a = r.Molecule[0];
  EXPECT_EQ(a.Name, "Heavy water");
  EXPECT_EQ(a.Thermal_Type, "TLS");
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(a.T_Tensor[k], w.T_Tensor[k], 1e-6f);
    EXPECT_EQ(a.T_Mult[k], w.T_Mult[k]);
    EXPECT_NEAR(a.L_Tensor[k], w.L_Tensor[k], 1e-6f);
  }
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_NEAR(a.S_Tensor[i][j], w.S_Tensor[i][j], 1e-6f);
      EXPECT_EQ(a.S_Mult[i][j], w.S_Mult[i][j]);
    }
  // If the reader took one tensor line too many or too few, the atoms would shift and the third
  // label would not be H2.
  EXPECT_EQ(a.Atom_Label[2], "H2");
  const auto& z = r.Molecule[1];
  // The type comes back with "N" in the place of the missing T. Only L was written for this
  // molecule, so T stays zero and the three atoms are still found.
  EXPECT_EQ(z.Thermal_Type, "NL ");
  EXPECT_NEAR(z.L_Tensor[5], 0.5f, 1e-6f);
  EXPECT_EQ(z.T_Tensor[0], 0.0f);
  EXPECT_EQ(z.Natoms, 3);
}

// The codes the block reader keeps (fractional ones and atom codes
// included) are written back, so read-write-read loses none.
TEST(TkrMolcrysWriter, RefinementCodesReadBack) {
  auto mc = crystal();
  auto& w = mc.Molecule[0];
  // The fractions 0.5, 0.25 and 0.75 are exact in binary, so the codes can be compared with
  // EXPECT_EQ once enough decimals are written. A code such as 0.1 would make a poorer test value.
  w.Centre_Mult = {21.5f, -31.25f, 0.0f};
  w.Orientation_Mult = {41.0f, 0.0f, 1.75f};
  // Coordinate codes go on the second atom only and an occupancy code on the third only. The loop
  // below compares all three, so a code that lands on a neighbour is noticed.
  w.Atom_Coor_Mult[1] = {11.0f, 0.0f, -21.5f};
  w.Atom_Occ_Mult[2] = 51.0f;
  const std::string text = molcrys_text(mc);
  sf::Init_Err_XtalFile();
  const auto r = read_back(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.N_Mol, 2);
  const auto& a = r.Molecule[0];
  ASSERT_EQ(a.Natoms, 3);
  EXPECT_EQ(a.Centre_Mult, w.Centre_Mult);
  EXPECT_EQ(a.Orientation_Mult, w.Orientation_Mult);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.Atom_Label[i], w.Atom_Label[i]);
    EXPECT_EQ(a.Atom_Coor_Mult[i], w.Atom_Coor_Mult[i]);
    EXPECT_EQ(a.Atom_Biso_Mult[i], w.Atom_Biso_Mult[i]);
    EXPECT_EQ(a.Atom_Occ_Mult[i], w.Atom_Occ_Mult[i]);
    EXPECT_EQ(a.Atom_Occ[i], w.Atom_Occ[i]);
  }
  // a second writing gives the same molecule blocks
  const std::string again = molcrys_text(r);
  // Only the text from the first MOLEX line on is compared. Header and free atoms come before it
  // and are left out of this check.
  EXPECT_EQ(again.substr(again.find("MOLEX")), text.substr(text.find("MOLEX")));
}

}  // namespace
