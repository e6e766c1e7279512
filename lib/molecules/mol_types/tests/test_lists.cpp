// Atom lists, formulas, reports and the free-atom reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "lib/crystal/chem_tables/chem_tables.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/molecules/mol_types/molecules.h"
#include "tests/support/lines.h"

namespace {

using namespace TELK_Molecules;
namespace at = TELK_Atoms;
namespace fio = fortran_io;
using test_support::lines_of;

// A water molecule with its oxygen at the origin, so a placed one has the oxygen exactly at the
// centre. Biso differs for each atom (0.5, 1.5, 2.5), which shows up a mixed order. placed sets
// only In_Crystal; the centre is filled in either way.
Molecule_Type water(bool placed) {
  Molecule_Type m;
  Init_Molecule(m, 3);
  m.Name = "Water";
  m.Coordinate_Type = "C";
  m.In_Crystal = placed;
  m.Rotation_Type = "P";
  m.Centre = {0.5f, 0.5f, 0.5f};
  const char* lab[3] = {"O1", "H1", "H2"};
  const char* sp[3] = {"O2-", "H", "H"};
  const Vec3 c[3] = {{0, 0, 0}, {0.96f, 0, 0}, {-0.24f, 0.93f, 0}};
  for (std::size_t i = 0; i < 3; ++i) {
    m.Atom_Label[i] = lab[i];
    m.Atom_Species[i] = sp[i];
    m.Atom_Coor[i] = c[i];
    m.Atom_Occ[i] = 1.0f;
    m.Atom_Biso[i] = 0.5f + static_cast<float>(i);
  }
  return m;
}

Cell_Type cubic10() {
  Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 10}, {90, 90, 90}, c);
  return c;
}

TEST(MoleculeToAtomList, KindsCellsAndOrder) {
  const Cell_Type cell = cubic10();
  const auto m = water(true);
  at::Atom_List_Type A;
  Init_Err_Molec();
  Molecule_To_Atom_List(m, A);  // "F" wanted, no cell
  EXPECT_EQ(Err_Molec_Mess, "You need the Cell_Type on this routine");
  EXPECT_EQ(A.Natoms, 0);
  Init_Err_Molec();
  // Leading blanks are skipped and the first letter decides, so the whole word works like "F".
  Molecule_To_Atom_List(m, A, std::string("  Fractional"), &cell);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  ASSERT_EQ(A.Natoms, 3);
  EXPECT_EQ(A.Atoms[1].Label, "H1");
  // Chem_Symbol keeps the element alone, padded to two characters, while Sfac_Symbol keeps the
  // species with its charge.
  EXPECT_EQ(A.Atoms[0].Chem_Symbol, "O ");
  EXPECT_EQ(A.Atoms[0].Sfac_Symbol, "O2-");
  EXPECT_EQ(A.Atoms[2].Mult, 1);
  // 0.96 / 10 + 0.5 = 0.596.
  EXPECT_NEAR(A.Atoms[1].Coord[0], 0.596f, 1e-6f);
  EXPECT_EQ(A.Atoms[2].Biso, 2.5f);
  EXPECT_EQ(m.Coordinate_Type, "C");  // the molecule handed in is not changed
  // a letter in lower case, or none, asks for no conversion
  for (const char* t : {"c", "", "   "}) {
    Molecule_To_Atom_List(m, A, std::string(t));
    ASSERT_EQ(A.Natoms, 3);
    // The raw Cartesian value, compared exactly because no arithmetic may touch it; no cell is
    // needed for this.
    EXPECT_EQ(A.Atoms[1].Coord[0], 0.96f);
  }
  // an earlier error does not stop a sound conversion and stays reported
  Err_Molec = true;
  Err_Molec_Mess = "earlier";
  Molecule_To_Atom_List(m, A, std::string("S"));
  EXPECT_EQ(A.Natoms, 3);
  EXPECT_EQ(Err_Molec_Mess, "earlier");
}

TEST(MolCrysToAtomList, FreeAtomsThenPlacedMolecules) {
  Molecular_Crystal_Type mc;
  Init_Mol_Crys(mc, 2, 2);
  mc.Cell = cubic10();
  mc.Free_Atom[0].Label = "Fe1";
  mc.Free_Atom[1].Label = "Fe2";
  mc.Molecule[0] = water(false);  // not placed: left out
  mc.Molecule[1] = water(true);
  at::Atom_List_Type A;
  // The list starts with one atom in it, which must be replaced and not added to.
  A.Natoms = 1;
  A.Atoms.resize(1);
  Init_Err_Molec();
  Mol_Crys_To_Atom_List(mc, A);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  // Two free atoms plus the three of the placed molecule.
  ASSERT_EQ(A.Natoms, 5);
  ASSERT_EQ(A.Atoms.size(), 5u);
  EXPECT_EQ(A.Atoms[1].Label, "Fe2");
  EXPECT_EQ(A.Atoms[2].Label, "O1");
  EXPECT_NEAR(A.Atoms[2].Coord[0], 0.5f, 1e-6f);
  Molecular_Crystal_Type none;
  Mol_Crys_To_Atom_List(none, A);
  EXPECT_EQ(A.Natoms, 0);
  EXPECT_TRUE(A.Atoms.empty());
}

TEST(Formulas, CountsWeightsAndTheElementTable) {
  namespace ct = TELK_Scattering_Chemical_Tables;
  // Chem_Info is shared by the whole program, so the test starts from a known empty table.
  ct::Remove_Chem_Info();
  std::string f;
  float w = -1;
  at::Atom_List_Type A;
  at::Allocate_Atom_List(5, A);
  // Case and padding do not matter: "fe" and "FE" count as iron, "O " and "o" as oxygen. "Xx" is
  // no element and adds neither to the formula nor to the weight. The formula does not follow the
  // order of the list, as oxygen comes out before iron.
  const char* sym[5] = {"fe", "FE", "O ", "o", "Xx"};
  for (std::size_t i = 0; i < 5; ++i) A.Atoms[i].Chem_Symbol = sym[i];
  Formula_Of_Atom_List(A, f, &w);
  EXPECT_EQ(f, "O2Fe2");
  EXPECT_NEAR(w, 2 * 15.9994f + 2 * 55.847f, 0.02f);
  EXPECT_TRUE(ct::Chem_Info.empty());
  // a call with atoms releases the table also when the caller had loaded it
  ct::Set_Chem_Info();
  Formula_Of_Molecule(water(false), f, &w);
  EXPECT_EQ(f, "H2O1");
  EXPECT_TRUE(ct::Chem_Info.empty());
  // one without atoms leaves it as it was, loaded or not
  ct::Set_Chem_Info();
  Formula_Of_Molecule(Molecule_Type{}, f, &w);
  EXPECT_FALSE(ct::Chem_Info.empty());
  ct::Remove_Chem_Info();
  // the crystal reads molecule species as symbols, "O2-" included
  Molecular_Crystal_Type mc;
  Init_Mol_Crys(mc, 1, 1);
  mc.Free_Atom[0].Chem_Symbol = "Na";
  mc.Molecule[0] = water(false);
  // The molecule is not placed and is counted all the same, whereas Mol_Crys_To_Atom_List leaves
  // such a molecule out.
  Formula_Of_Mol_Crys(mc, f);
  EXPECT_EQ(f, "H2O1Na1");
  Formula_Of_Atom_List(at::Atom_List_Type{}, f, &w);
  EXPECT_EQ(f, "");
  // The weight is set to 0 even with no atoms, so no value from an earlier call remains.
  EXPECT_EQ(w, 0.0f);
}

// The expected report lines are built from the text engine's formats.
std::string fmt(const char* f, const std::vector<fio::Value>& v) { return fio::format(f, v); }
// Fills s with blanks up to n characters and cuts a longer one. The "a" format writes a string at
// its own length, so a column of fixed width needs this.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

TEST(Reports, MoleculeLayout) {
  auto m = water(true);
  // Without H2 the centre is the mean of O1 and H1: x = (0 + 0.96) / 2 = 0.48.
  m.Atom_Species[2] = "ZE";  // left out of the centre
  m.Centre_Mult = {11, 0, 0};
  // The codes of H1 and H2 lie on either side of the printing limit: 0.000011 gives H1 a line of
  // refinement codes, while 0.00001 in the next statement gives H2 none.
  m.Atom_Coor_Mult[1] = {0, 0.000011f, 0};
  m.Atom_Occ_Mult[2] = 0.00001f;
  m.Orient_Matrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Asks for both the T and the S tensor; each letter accounts for its own block in the report.
  m.Thermal_Type = "T S";
  std::ostringstream out;
  Write_Molecule(m, &out);
  const auto L = lines_of(out.str());
  // The whole report is compared line by line, so blank lines, their number and trailing spaces
  // belong to the layout.
  std::vector<std::string> want = {
      "",
      "",
      " =>  MOLECULE of name :  Water",
      "            Type of Molecular description: CARTESIAN COORDINATES",
      "                          Number of atoms:   3",
      fmt("(a,3f11.5)", {std::string("         Fractional coordinates of centre: "), 0.5, 0.5, 0.5}),
      fmt("(a,3f11.5)", {std::string("                         Refinement codes: "), 11.0, 0.0, 0.0}),
      fmt("(a,3f11.5,a,3f9.5,a)", {std::string("   Orientation POLAR angles (PHI,THE,CHI): "), 0.0, 0.0, 0.0,
                                   std::string(" (radians:"), 0.0, 0.0, 0.0, std::string(")")}),
      fmt("(a,3f11.5)", {std::string("                         Refinement codes: "), 0.0, 0.0, 0.0}),
      fmt("(a,6f11.5)", {std::string("       T-tensor (T11,T22,T33,T12,T13,T23): "), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
      fmt("(a,6f11.5)", {std::string("                         Refinement codes: "), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
      fmt("(a,3f11.5,5x,3f11.5)", {std::string("       S-tensor             (S11,S12,S13): "), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
      fmt("(a,3f11.5,5x,3f11.5)", {std::string("     + Refinement codes     (S21,S22,S23): "), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
      fmt("(a,3f11.5,5x,3f11.5)", {std::string("                            (S31,S32,S33): "), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}),
      fmt("(t29,a)", {std::string("Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ ")}),
      fmt("(t29,a,2x,a,3f12.5,3i4,2f12.5)",
          {pad("O1", 20), pad("O2-", 4), 0.0, 0.0, 0.0, 0LL, 0LL, 0LL, 0.5, 1.0}),
      fmt("(t29,a,2x,a,3f12.5,3i4,2f12.5)",
          {pad("H1", 20), pad("H", 4), 0.96, 0.0, 0.0, 0LL, 0LL, 0LL, 1.5, 1.0}),
      fmt("(t41,3f12.5,12x,2f12.5)", {0.0, 0.000011, 0.0, 0.0, 0.0}),
      fmt("(t29,a,2x,a,3f12.5,3i4,2f12.5)",
          {pad("H2", 20), pad("ZE", 4), -0.24, 0.93, 0.0, 0LL, 0LL, 0LL, 2.5, 1.0}),
      "",
      "",
      fmt("(a,3f10.5)", {std::string("  => Geometrical centre of molecule ( Water ):"), 0.48, 0.0, 0.0}),
      "",
      "  => Euler Matrix of molecule ( Water ):",
      fmt("(t29,3f10.5)", {1.0, 0.0, 0.0}),
      fmt("(t29,3f10.5)", {0.0, 1.0, 0.0}),
      fmt("(t29,3f10.5)", {0.0, 0.0, 1.0}),
  };
  EXPECT_EQ(L, want);

  // without atoms counted in the centre no centre line is written
  Molecule_Type e;
  // The report accepts the type letter in lower case, which the conversions refuse.
  e.Coordinate_Type = "f";
  std::ostringstream o2;
  Write_Molecule(e, &o2);
  EXPECT_EQ(o2.str().find("Geometrical centre"), std::string::npos);
  EXPECT_NE(o2.str().find("Type of Molecular description: FRACTIONAL COORDINATES"), std::string::npos);
}

TEST(Reports, FreeAtomsAndCrystal) {
  std::vector<at::Atom_Type> a(1);
  at::Init_Atom_Type(a[0]);
  // The label is 17 characters long to run past its column. The row shows characters 1 to 11, then
  // the symbol, then characters 14 to 16, which are "abe".
  a[0].Label = "Oxygen_long_label";
  a[0].Chem_Symbol = "O";
  a[0].Coord = {0.125f, -0.5f, 0.75f};
  a[0].Occ = 1;
  a[0].Biso = 0.8f;
  std::ostringstream out;
  Write_Free_Atoms(a, 1, &out);
  const auto L = lines_of(out.str());
  ASSERT_EQ(L.size(), 6u);
  EXPECT_EQ(L[1], " => Number of Free Atoms:    1");
  EXPECT_EQ(L[4], "    " + std::string(68, '='));
  EXPECT_EQ(L[5], fmt("(t5,a11,a2,a3,5f11.4)", {std::string("Oxygen_long"), std::string("O "), std::string("abe"),
                                                0.125, -0.5, 0.75, 1.0, 0.8}));
  Molecular_Crystal_Type mc;
  Init_Mol_Crys(mc);
  std::ostringstream c;
  Write_Mol_Crys(mc, &c);
  const auto C = lines_of(c.str());
  EXPECT_EQ(C[2], "      Molecular Crystal Information  ");
  // With no free atoms their section is left out altogether, heading included.
  EXPECT_EQ(c.str().find("Number of Free Atoms"), std::string::npos);
  EXPECT_EQ(C.back(), " ");
}

TEST(FreeAtoms, ReaderCasesAndGrowth) {
  // The process number in the name keeps test runs that go on at the same time from writing to one
  // file.
  const auto path = std::filesystem::temp_directory_path() / ("telk_free_atoms_" + std::to_string(::getpid()) + ".txt");
  auto read = [&](const std::string& text, std::vector<at::Atom_Type>& atoms, int& n) {
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the unit opens it. Unit 78 is closed after each read so that the next case
    // can open it again.
    std::ofstream(path) << text;
    EXPECT_TRUE(fio::open_unit(78, path.string(), fio::UnitMode::Read));
    Read_Free_Atoms(78, atoms, n);
    fio::close_unit(78);
  };
  std::vector<at::Atom_Type> atoms;
  int n = -1;
  // The keyword is found after other lines, with a leading blank and in lower case. The Fe line
  // lacks its third coordinate and keeps the initial values. The word vary makes the reader take
  // five codes from a following line, past the one that starts with "!". In the place of an atom
  // record, "!C" is a label and no remark.
  read("title\n atoms 3\nFe1_longer Fe3+ 0.1 0.2\nO1 O 0.1 0.2 0.3 0.7 vary 9 9\n! skipped\n1 2 3 4 5\n"
       "!C C 0.5 0.5 0.5 1.2 0.5\n",
       atoms, n);
  ASSERT_FALSE(Err_Molec) << Err_Molec_Mess;
  ASSERT_EQ(n, 3);
  ASSERT_EQ(atoms.size(), 3u);  // grown to the count, with initialised records
  EXPECT_EQ(atoms[0].Label, "Fe1_lo");
  EXPECT_EQ(atoms[0].Chem_Symbol, "Fe");
  EXPECT_EQ(atoms[0].Coord, (Vec3{0, 0, 0}));
  EXPECT_EQ(atoms[0].Occ, 1.0f);
  EXPECT_EQ(atoms[1].Biso, 0.7f);
  // Only the 0.7 before vary is read as a value; the 9 9 after it do not reach the occupancy.
  EXPECT_EQ(atoms[1].Occ, 1.0f);
  EXPECT_EQ(atoms[1].Coord_Multiplier, (Vec3{1, 2, 3}));
  EXPECT_EQ(atoms[1].Occ_Multiplier, 5.0f);
  EXPECT_EQ(atoms[2].Label, "!C");
  // Of the two numbers after the coordinates the second is the occupancy.
  EXPECT_EQ(atoms[2].Occ, 0.5f);
  // The count must be one single number, the atom records must be as many as it says, and VARY
  // needs a further line with five codes: no line and a line of four are both refused.
  const struct {
    const char* text;
    const char* message;
  } bad[] = {{"nothing here\n", "Atoms Information not found in file!"},
             {"ATOM\n", "Number of Free atoms not found in file!"},
             {"ATOM 1 2\n", "Number of Free atoms not found in file!"},
             {"ATOM 2\nA A 0 0 0\n", "Free atoms Information was incomplete"},
             {"ATOM 1\nA A 0 0 0 VARY\n", "Error reading the refinement codes of free atoms"},
             {"ATOM 1\nA A 0 0 0 VARY\n1 2 3 4\n", "Error reading the refinement codes of free atoms"}};
  for (const auto& b : bad) {
    read(b.text, atoms, n);
    EXPECT_TRUE(Err_Molec) << b.text;
    EXPECT_EQ(Err_Molec_Mess, b.message) << b.text;
  }
  // A negative count reads no atoms, raises no error and is handed back as it is, so a caller must
  // not take n for a size without a check. The flag is still up from the last bad case, and the
  // reader itself has to clear it.
  read("ATOM -2\nA A 0 0 0\n", atoms, n);
  EXPECT_FALSE(Err_Molec);
  EXPECT_EQ(n, -2);
  std::filesystem::remove(path);
}

}  // namespace
