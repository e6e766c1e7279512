// CIF and SHELX structure readers on small made-up files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/io/structure_files/structure_files.h"
#include "tests/support/lines.h"

namespace sf = TELK_Structure_Files;
namespace cs = TELK_Crystallographic_Symmetry;

namespace {

using test_support::lines_of;

// Feeds short texts to the CIF and SHELX readers and checks the cell, group and atoms that come
// back. The builders kSites, block and aniso_loop put CIF text together, read_cif and read_shx run
// it, and the tests alter single tags or cards to reach one rule at a time. Both runners clear the
// global error state first and leave the outcome there, so it belongs to the latest read only and
// has to be checked before another one starts.
struct Read {
  TELK_Crystal_Metrics::Cell_Type cell;
  cs::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type atoms;
};

// The default phase of 1 asks for the first ordinary block. The values are returned even after a
// failure, which lets tests check what a failed read leaves in them.
Read read_cif(const std::string& text, int phase = 1) {
  const auto lines = lines_of(text);
  Read r;
  sf::Init_Err_XtalFile();
  sf::Read_CIF_Structure(lines, static_cast<int>(lines.size()), r.cell, r.spg, r.atoms, "A", phase);
  return r;
}

Read read_shx(const std::string& text) {
  const auto lines = lines_of(text);
  Read r;
  sf::Init_Err_XtalFile();
  sf::Read_SHX_Structure(lines, static_cast<int>(lines.size()), r.cell, r.spg, r.atoms);
  return r;
}

// Seven columns, so a row is: label, type, x, y, z, occupancy, U. The reader counts words rather
// than lines, and a row may therefore be broken across lines.
const char* kSites =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
    "_atom_site_fract_z\n_atom_site_occupancy\n_atom_site_U_iso_or_equiv\n";

// Gives no alpha or gamma, so the tests built on it also cover a cell with angles left out. The
// symbol is quoted because it contains blanks; tests that replace it search for that exact quoted
// text.
std::string block(const std::string& name, const std::string& hm, const std::string& rows) {
  return "data_" + name + "\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n_cell_angle_beta 100\n" +
         "_symmetry_space_group_name_H-M '" + hm + "'\n" + kSites + rows + "\n";
}

// An anisotropic loop of label and U11 U22 U33 U12 U13 U23 rows.
std::string aniso_loop(const std::string& rows) {
  return "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
         "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n" +
         rows;
}

}  // namespace

TEST(CifStructure, BlocksAndPhases) {
  // The data_global in front of the first ordinary block is not counted, so phase 1 is the block
  // "phase1" and phase 3 does not exist and must be an error.
  const std::string text = "data_global\n_publ_x 1\n" + block("phase1", "P 1", "A1 C 0.1 0.2 0.3 1.0 0.01\n") +
                           block("phase2", "P -1", "B1 N 0.1 0.2 0.3 1.0 0.01\nB2 N 0.4 0.5 0.6 1.0 0.02\n");
  Read r1 = read_cif(text, 1);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r1.atoms.Natoms, 1);
  EXPECT_EQ(r1.atoms.Atoms[0].Label, "A1");
  Read r2 = read_cif(text, 2);
  ASSERT_EQ(r2.atoms.Natoms, 2);
  EXPECT_EQ(r2.spg.General_Multip, 2);
  EXPECT_FLOAT_EQ(r2.cell.Cell_Ang[1], 100.0f);
  read_cif(text, 3);
  EXPECT_TRUE(sf::Err_XtalFile);
  // a data_global after the first ordinary block counts as a block of its own
  const std::string t2 = block("a", "P 1", "A1 C 0 0 0 1 0.01\n") + "data_global\n_x 1\n" +
                         block("b", "P 1", "Q1 O 0 0 0 1 0.01\n");
  // The blocks count as a, global, b, so Q1 is in phase 3.
  Read r3 = read_cif(t2, 3);
  ASSERT_EQ(r3.atoms.Natoms, 1);
  EXPECT_EQ(r3.atoms.Atoms[0].Label, "Q1");
  // no data_ line at all: one block of every line
  std::string t3 = block("x", "P 1", "Z1 Zn 0 0 0 1 0.01\n");
  // Cuts the text up to and including the first newline, which removes just the data_x line.
  t3.erase(0, t3.find('\n') + 1);
  EXPECT_EQ(read_cif(t3).atoms.Natoms, 1);
  // 300 blocks: the table grows
  std::string many;
  // Each atom's label carries its block number, so reading a neighbouring block by mistake would
  // show in the label.
  for (int k = 1; k <= 300; ++k) many += block("p" + std::to_string(k), "P 1", "X" + std::to_string(k) + " C 0 0 0 1 0.01\n");
  Read r4 = read_cif(many, 300);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r4.atoms.Atoms[0].Label, "X300");
}

TEST(CifStructure, OccupancySymbolsAndDisplacements) {
  // P 2/m: general multiplicity 4; (0,0,0) has multiplicity 1
  const std::string rows =
      "O1 O2- 0.0 0.0 0.0 1.0 0.01\nFe1 FE3+ 0.1 0.2 0.3 0.0 0.02\n"
      "# a comment inside the loop\nCa1\n  Ca 0.5 0.5 0.5 0.5(1) 0.03\n";
  Read r = read_cif(block("occ", "P 1 2/m 1", rows));
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.atoms.Natoms, 3);
  const auto& o = r.atoms.Atoms[0];
  EXPECT_EQ(o.Chem_Symbol, "O");
  // The scattering symbol keeps the file's spelling and charge, as "FE3+" below shows, while
  // Chem_Symbol is reduced to the element in normal case.
  EXPECT_EQ(o.Sfac_Symbol, "O2-");
  EXPECT_EQ(o.Mult, 1);
  // Occupancy times multiplicity over group order: 1.0 * 1/4.
  EXPECT_FLOAT_EQ(o.Occ, 0.25f);
  // B = 8 pi^2 U = 78.95683 * 0.01.
  EXPECT_NEAR(o.Biso, 0.7895683f, 1e-6);
  const auto& fe = r.atoms.Atoms[1];
  EXPECT_EQ(fe.Chem_Symbol, "Fe");
  EXPECT_EQ(fe.Sfac_Symbol, "FE3+");
  // A zero occupancy is read as a full site, here 4/4 = 1.
  EXPECT_FLOAT_EQ(fe.Occ, 1.0f);  // occupancy 0 in the file: m/M
  const auto& ca = r.atoms.Atoms[2];  // row split over two lines, comment passed over
  EXPECT_EQ(ca.Label, "Ca1");
  EXPECT_FLOAT_EQ(ca.Occ, 0.5f * 1.0f / 4.0f);
  // 0.5(1) has an s.u. of 0.1, and the factor 1/4 applies to it as to the value, giving 0.025
  // beside 0.125.
  EXPECT_NEAR(ca.Occ_Sigma, 0.1f / 4.0f, 1e-6);  // scaled with the occupancy
  // B iso column, labels for symbols
  const std::string b =
      "data_b\n_cell_length_a 4\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
      "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
      "Ca1 0 0 0 1.0\nO12 0.5 0.5 0.5 2.0\n";
  // With no type column the element comes from the leading letters of the label, so "Ca1" gives Ca
  // and "O12" gives O.
  Read rb = read_cif(b);
  ASSERT_EQ(rb.atoms.Natoms, 2);
  EXPECT_EQ(rb.atoms.Atoms[0].Chem_Symbol, "Ca");
  EXPECT_EQ(rb.atoms.Atoms[1].Chem_Symbol, "O");
  EXPECT_EQ(rb.atoms.Atoms[1].Sfac_Symbol, "O");
  // U = B / (8 pi^2) = 1/78.95683.
  EXPECT_NEAR(rb.atoms.Atoms[0].Uequiv, 0.012665f, 1e-6);
  EXPECT_FLOAT_EQ(rb.atoms.Atoms[0].Biso, 1.0f);
}

TEST(CifStructure, ChargesOfTypeSymbolsAndAtomTypes) {
  struct Case {
    const char* type;
    float charge;
  } cases[] = {{"Ti4+", 4}, {"O2-", -2}, {"TI+4", 4}, {"O-2", -2}, {"Na+", 1}, {"Cl1-", -1}, {"Fe3+", 3},
               {"O", 0},    {"OW1", 0},  {"C1", 0},   {"H+1", 1}, {"Si4+a", 0}, {"Ca2+", 2}};
  std::string rows;
  // All rows share the label X, so the atoms are told apart by their position in the list alone,
  // which must follow the order of the cases.
  for (const Case& c : cases) rows += std::string("X ") + c.type + " 0.1 0.2 0.3 1.0 0.01\n";
  Read r = read_cif(block("q", "P 1", rows));
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  // The sign may stand before or after the digit, and a sign alone counts as 1. A digit without a
  // sign, as in C1 or OW1, is no charge, and a trailing character, as in "Si4+a", cancels it.
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_FLOAT_EQ(r.atoms.Atoms[k].Charge, cases[k].charge) << cases[k].type;
  // The atom-type list names the charge (it wins over the symbol's); an atom
  // without a type symbol takes the one type of its element.
  const std::string types =
      "loop_\n_atom_type_symbol\n_atom_type_oxidation_number\nSi 4\nO -2.000\nFe2+ 3\nCa ?\n";
  // Five ways to a charge: Si takes 4 from the list; the lower-case o still finds O and -2; Fe2+
  // is listed with 3, which replaces its own 2; Ca is listed as ?, so the 2 of Ca2+ stands; Mg is
  // neither listed nor signed and gets 0.
  Read t = read_cif(block("t", "P 1", "Si1 Si 0 0 0 1 0.01\nO1 o 0.3 0 0 1 0.01\nFe1 Fe2+ 0.5 0 0 1 0.01\n"
                                      "Ca1 Ca2+ 0 0.5 0 1 0.01\nMg1 Mg 0 0 0.5 1 0.01\n") +
                 types);
  ASSERT_EQ(t.atoms.Natoms, 5);
  const float want[] = {4, -2, 3, 2, 0};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(t.atoms.Atoms[k].Charge, want[k]) << t.atoms.Atoms[k].Label;
  const std::string bare =
      "data_b\n_cell_length_a 4\n_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
      "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nSi1 0 0 0\nO1 0.5 0.5 0.5\n";
  Read u = read_cif(bare + types);
  EXPECT_FLOAT_EQ(u.atoms.Atoms[0].Charge, 4.0f);
  EXPECT_FLOAT_EQ(u.atoms.Atoms[1].Charge, -2.0f);
  Read v = read_cif(bare + "loop_\n_atom_type_symbol\n_atom_type_oxidation_number\nSi4+ 4\nSi2+ 2\n");
  EXPECT_FLOAT_EQ(v.atoms.Atoms[0].Charge, 0.0f);  // two types of silicon: none chosen
}

TEST(CifStructure, AnisotropicLoop) {
  // Si1_a and Si1_b agree in their first four characters, so a full label match has to be tried
  // before the four-character one, or the row of Si1_b would go to Si1_a. The bond loop has seven
  // columns, as many as the anisotropic loop, and starts its row with a real atom label, so only
  // the tags tell the two apart.
  const std::string text = block("an", "P 1", "Si1_a Si 0 0 0 1 0.01\nSi1_b Si 0.5 0.5 0.5 1 0.01\nO1 O 0.2 0.2 0.2 1 0.01\n") +
                           aniso_loop("Si1_b 0.02 0.02 0.02 0 0 0\nO1 0.01 0.01 0.01 0 0 0\n") +
                           "loop_\n_geom_bond_atom_site_label_1\n"
                           "_geom_bond_atom_site_label_2\n_geom_bond_distance\n_geom_bond_site_symmetry_2\n"
                           "_geom_bond_publ_flag\n_geom_bond_x\n_geom_bond_y\n"
                           "O1 Si1_a 1.61(1) . ? 1 2\n";
  Read r = read_cif(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.atoms.Natoms, 3);
  const auto& a = r.atoms.Atoms[0];
  EXPECT_EQ(a.Therm_Type, "isotr");  // Si1_b's row goes to Si1_b; the bond rows are not read
  const auto& b = r.atoms.Atoms[1];
  EXPECT_EQ(b.Therm_Type, "aniso");
  EXPECT_EQ(b.Aniso_Type, "beta");
  const float as = r.cell.RCell_Len[0];
  // beta11 = 2 pi^2 U11 a*^2, with a* taken from the reciprocal cell of the same read.
  EXPECT_NEAR(b.Aniso[0], 2.0 * M_PI * M_PI * 0.02 * as * as, 1e-6);
  // The site row gave U 0.01, but an atom with an anisotropic row keeps no isotropic B.
  EXPECT_FLOAT_EQ(b.Biso, 0.0f);
  EXPECT_EQ(r.atoms.Atoms[2].Therm_Type, "aniso");
}

// Rows out of order, a label given twice (the first atom takes the row) and
// a row label known only by its first four characters.
TEST(CifStructure, AnisotropicRowsFindTheirAtoms) {
  const std::string text =
      block("lab", "P 1", "C1 C 0 0 0 1 0.01\nC1 C 0.5 0 0 1 0.01\nN1 N 0 0.5 0 1 0.01\nO1AB O 0 0 0.5 1 0.01\n") +
      aniso_loop("N1 0.03 0.03 0.03 0 0 0\nC1 0.02 0.02 0.02 0 0 0\nO1ABCD 0.04 0.04 0.04 0 0 0\n");
  Read r = read_cif(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.atoms.Natoms, 4);
  // The factor from U11 to beta11 is the same for all atoms. Each row has its own U, so a row
  // given to the wrong atom changes the number.
  const double as2 = 2.0 * M_PI * M_PI * r.cell.RCell_Len[0] * r.cell.RCell_Len[0];
  const auto& at = r.atoms.Atoms;
  EXPECT_EQ(at[0].Therm_Type, "aniso");
  EXPECT_NEAR(at[0].Aniso[0], 0.02 * as2, 1e-6);
  // The second C1 gets no row, since the only C1 row went to the first, and it stays isotropic.
  EXPECT_EQ(at[1].Therm_Type, "isotr");
  EXPECT_NEAR(at[2].Aniso[0], 0.03 * as2, 1e-6);
  // "O1ABCD" equals no label in full; its first four characters are those of O1AB.
  EXPECT_NEAR(at[3].Aniso[0], 0.04 * as2, 1e-6);
}

TEST(CifStructure, Failures) {
  std::string upper = block("u", "P 1", "A1 C 0 0 0 1 0.01\n");
  // 18 is the length of the tag, so only the name changes and the row layout stays intact.
  upper.replace(upper.find("_atom_site_fract_x"), 18, "_ATOM_SITE_FRACT_X");
  Read r = read_cif(upper);  // tags are not case-sensitive
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.atoms.Natoms, 1);
  std::string nox = block("u", "P 1", "A1 C 0 0 0 1 0.01\n");
  // Without an x column the atoms cannot be read: the error is set and the list stays empty.
  nox.replace(nox.find("_atom_site_fract_x"), 18, "_atom_site_fract_q");
  r = read_cif(nox);
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind(" Error reading atoms", 0), 0u);
  EXPECT_EQ(r.atoms.Natoms, 0);
  std::string nosym = block("n", "P 1", "A1 C 0 0 0 1 0.01\n");
  nosym.replace(nosym.find("_symmetry_space_group_name_H-M 'P 1'"), 36, "_symmetry_space_group_name_H-M ?");
  Read r2 = read_cif(nosym);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " => No Space Group/No Symmetry information in this file ");
  // The missing group is an error, yet the atom has been read. An error therefore does not mean an
  // empty atom list.
  EXPECT_EQ(r2.atoms.Natoms, 1);
  // the operators win over any symbol
  for (const char* hm : {"?", "'Q 9 9'", "'P 1'"}) {
    std::string ops = block("o", "P 1", "A1 C 0.1 0.1 0.1 1 0.01\n");
    // In turn no symbol, one that names no group, and a valid one that contradicts the operators.
    // The multiplicity of 2 comes from x,y,z and -x,-y,-z in all three.
    ops.replace(ops.find("'P 1'"), 5, hm);
    ops += "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n\n";
    Read r3 = read_cif(ops);
    EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
    EXPECT_EQ(r3.spg.General_Multip, 2) << hm;
  }
}

TEST(ShxStructure, LatticeCodesAndGroups) {
  // A positive LATT adds a centre of symmetry and a negative one does not, so the same cards give
  // 2 operators here and 1 for LATT -1 below.
  Read p = read_shx("TITL x\nCELL 1 5 6 7 90 90 90\nLATT 1\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n");
  EXPECT_EQ(p.spg.General_Multip, 2);  // P-1
  Read p1 = read_shx("TITL x\nCELL 1 5 6 7 90 90 90\nLATT -1\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n");
  EXPECT_EQ(p1.spg.General_Multip, 1);
  Read f = read_shx(
      "TITL Fdd2\nCELL 1 8 9 10 90 90 90\nLATT -4\nSYMM -X,-Y,Z\nSYMM 1/4-X,1/4+Y,1/4+Z\nSFAC Si O\nFVAR 1\n"
      "Si1 1 0.1 0.2 0.3 11 0.01\n");
  // The cards leave out the identity, and the product of the two SYMM cards, 1/4+X,1/4-Y,1/4+Z, is
  // not given either. The builder has to complete the set to 4, and the F lattice multiplies it by
  // 4.
  EXPECT_EQ(f.spg.General_Multip, 16);
  EXPECT_NE(f.spg.Centred, 2);
  EXPECT_EQ(f.spg.Lattice_Letter.substr(0, 1), "F");
  ASSERT_EQ(f.atoms.Natoms, 1);
  EXPECT_FLOAT_EQ(f.cell.Len_Sigma[0], 0.0f);  // no ZERR
  // SYMM cards the group builder refuses make the read fail, not a P1 file
  for (const char* symm : {"SYMM 2*X,Y,Z\n", "SYMM X+1/5,Y,Z\n", "SYMM X,Y\n"}) {
    // The three cards fail for different reasons: a coefficient of 2 that does not keep the
    // volume, a shift of 1/5, and a missing third component.
    Read bad = read_shx(std::string("TITL x\nCELL 1 5 6 7 90 90 90\nLATT -1\n") + symm +
                        "SFAC C\nC1 1 0.1 0.2 0.3 11 0.02\n");
    EXPECT_TRUE(sf::Err_XtalFile) << symm;
    EXPECT_NE(sf::Err_XtalFile_Mess.find("SYMM and LATT cards give no space group"), std::string::npos)
        << symm << sf::Err_XtalFile_Mess;
    EXPECT_EQ(bad.atoms.Natoms, 0) << symm;
  }
}

TEST(ShxStructure, AtomLines) {
  const std::string text =
      "TITL atoms\nCELL 1 10 10 10 90 90 90\nLATT -1\nSFAC C H\nUNIT 8 16 4 2\nFVAR 0.5 0.3\n"
      "C1 1 0.1 0.2 10.25 11.0 0.05\n"
      "C2 1 0.1 0.2 0.3 11.0 0.01 0.02 0.03 0.001 0.002 0.003\n"  // one line, twelve words
      "C3 1 0.1 0.2 0.3 11.0 0.01 0.02 =\n  0.03 0.001 0.002 0.003\n"
      "X9 7 0.1 0.2 0.3 11.0 0.05\n"  // type outside SFAC
      "C4 1 0.3 0.3 0.3 31.0 0.05\n"  // names a third free variable
      "C5 1 0.4 0.4 0.4 -21.0 0.05\n"
      "H5 2 0.4 0.4 0.5 11.0 -1.5\n";
  Read r = read_shx(text);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  // Seven atom entries less X9, which is skipped with a warning. C4 stays in the list although its
  // occupancy code also warns, so it is atom 3 below.
  ASSERT_EQ(r.atoms.Natoms, 6);
  const auto& c1 = r.atoms.Atoms[0];
  // Adding 10 marks a fixed parameter: 10.25 means 0.25, and likewise the code 11.0 means an
  // occupancy of 1.
  EXPECT_FLOAT_EQ(c1.Coord[2], 0.25f);
  EXPECT_FLOAT_EQ(c1.Occ, 1.0f);
  EXPECT_NEAR(c1.Biso, 3.94784f, 1e-5);
  // C2 and C3 hold the same numbers, once on one line and once continued with "=", and must give
  // the same result.
  for (int k : {1, 2}) {
    const auto& a = r.atoms.Atoms[static_cast<std::size_t>(k)];
    EXPECT_EQ(a.Therm_Type, "aniso");
    EXPECT_NEAR(a.Aniso[2], 2.0 * M_PI * M_PI * 0.03 / 100.0, 1e-7);  // U33
    // SHELX writes the last three as U23 U13 U12, whereas Aniso stores 12 first, so element 3
    // takes the last word. With a* = b* = 0.1 the factor is 2 pi^2 / 100.
    EXPECT_NEAR(a.Aniso[3], 2.0 * M_PI * M_PI * 0.003 / 100.0, 1e-7);  // U12 is the last word
  }
  // FVAR has two values, so variable 3 does not exist. Only the 10 is taken off, 31 - 10 = 21, and
  // a warning is added.
  EXPECT_FLOAT_EQ(r.atoms.Atoms[3].Occ, 21.0f);
  // A negative code uses one minus the variable: -21.0 is 1 * (1 - 0.3), with 0.3 the second FVAR
  // value.
  EXPECT_NEAR(r.atoms.Atoms[4].Occ, 0.7f, 1e-6);
  // A negative U between an H and its carrier is a multiplier: 1.5 * 0.05 of C5, the atom just
  // before.
  EXPECT_NEAR(r.atoms.Atoms[5].Uequiv, 0.075f, 1e-6);  // rides on C5
  ASSERT_TRUE(sf::Warn_XtalFile);
  ASSERT_EQ(sf::Warn_XtalFile_Mess.size(), 2u);  // the X9 line, the code 31.0
  EXPECT_NE(sf::Warn_XtalFile_Mess[0].find("line 11: atom X9 of type 7 outside the SFAC list"), std::string::npos)
      << sf::Warn_XtalFile_Mess[0];
  EXPECT_NE(sf::Warn_XtalFile_Mess[1].find("occupancy code 31"), std::string::npos);
  // instructions are never atoms, even when their numbers would fit an atom line
  Read u = read_shx("CELL 1 10 10 10 90 90 90\nSFAC C H\nUNIT 1 2 3 4\nC1 1 0 0 0 11 0.01\n");
  // "UNIT 1 2 3 4" could pass for a label, a type and three coordinates, so the card name has to
  // be recognised first.
  EXPECT_EQ(u.atoms.Natoms, 1);
  // The two warnings of the previous read must be gone by now.
  EXPECT_FALSE(sf::Warn_XtalFile);
}
