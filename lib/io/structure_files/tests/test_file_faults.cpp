// Small files that real files resemble and the readers once got wrong: a
// continuation mark alone, free variables outside the occupancies, PART
// occupancies, labels without type symbols, groups given by operators or by
// their number alone, occupancy s.u. on special positions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"

namespace sf = TELK_Structure_Files;

namespace {

const std::string kData = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/";

using sf_test::Read;

Read read_file(const std::string& name, const std::string& mode) { return sf_test::read_structure(kData + name, mode); }

}  // namespace

TEST(ShxFaults, ContinuationMarkAloneIsIgnored) {
  // the last line holds only "=": the item readers took the words after a first one of none
  sf::Line_List_Type F;
  sf::Init_Err_XtalFile();
  sf::File_To_Line_List(kData + "shx_faults/lone_continuation.ins", F);
  ASSERT_EQ(F.nlines, 13);
  int n_ini = 1;
  std::string title;
  sf::Read_SHX_Titl(F.line, n_ini, F.nlines, title);
  EXPECT_EQ(title, "a continuation mark alone on its line");
  n_ini = 1;
  std::array<float, 6> cell{};
  sf::Read_SHX_Cell(F.line, n_ini, F.nlines, cell);
  EXPECT_FLOAT_EQ(cell[2], 7.0f);

  const Read r = read_file("shx_faults/lone_continuation.ins", "SHX");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.spg.General_Multip, 1);
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_NEAR(r.atoms.Atoms[1].Uequiv, 0.03f, 1e-7);  // the line after "=" and the lone "=" continue O1
}

TEST(ShxFaults, FreeVariablesInEveryParameterAndPartOccupancies) {
  const Read r = read_file("shx_faults/free_variables.ins", "SHX");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.atoms.Natoms, 5);
  const auto& c1 = r.atoms.Atoms[0];
  EXPECT_NEAR(c1.Coord[0], 0.3f, 1e-6);   // 21.0: 1 x fv(2)
  EXPECT_NEAR(c1.Uequiv, 0.035f, 1e-7);   // 31.0: 1 x fv(3)
  const auto& o1 = r.atoms.Atoms[1];
  EXPECT_NEAR(o1.Coord[1], 0.25f, 1e-6);  // 10.25: fixed 0.25
  EXPECT_NEAR(o1.Uequiv, 0.965f, 1e-6);   // -31.0: -1 x (fv(3) - 1)
  // PART 1 41 and PART 2 -41 with fv(4) = 0.7; the atoms' own 11.0 is overridden
  EXPECT_NEAR(r.atoms.Atoms[2].Occ, 0.7f, 1e-6);
  EXPECT_NEAR(r.atoms.Atoms[3].Occ, 0.3f, 1e-6);
  EXPECT_NEAR(r.atoms.Atoms[4].Occ, 0.5f, 1e-6);  // after PART 0 the atom's 10.5 again

  const Read bad = read_file("shx_faults/free_variable_missing.ins", "SHX");
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind("line 6: the y of atom C1 names free variable 3", 0), 0u)
      << sf::Err_XtalFile_Mess;
  EXPECT_EQ(bad.atoms.Natoms, 0);
}

TEST(ShxFaults, IonicScatteringSymbolsAreKept) {
  const Read r = read_file("shx_faults/ionic.ins", "SHX");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(r.atoms.Natoms, 2);
  EXPECT_EQ(r.atoms.Atoms[0].Sfac_Symbol, "O1-");
  EXPECT_EQ(r.atoms.Atoms[1].Sfac_Symbol, "Fe3+");
  EXPECT_EQ(r.atoms.Atoms[1].Chem_Symbol, "Fe");
}

TEST(ShxFaults, GroupsOutsideTheTableNamedAlikeWhenReadAgain) {
  // SYMM lists of settings that only a change of origin takes to the table,
  // read in turn: each list keeps its own group however often it comes
  auto read = [](const std::vector<std::string>& symm) {
    std::vector<std::string> l{"TITL shifted", "CELL 0.71073 5 6 7 90 100 90", "LATT -1"};
    for (const std::string& s : symm) l.push_back("SYMM " + s);
    l.insert(l.end(), {"SFAC C", "UNIT 4", "C1 1 0.1 0.2 0.3 11.0 0.05", "END"});
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystallographic_Symmetry::Space_Group_Type spg;
    TELK_Atoms::Atom_List_Type atoms;
    sf::Init_Err_XtalFile();
    sf::Read_SHX_Structure(l, static_cast<int>(l.size()), cell, spg, atoms);
    EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
    return std::make_pair(spg.Spg_Num, spg.Setting_Info);
  };
  const std::vector<std::string> p21n{"-X+1/2,-Y,-Z", "-X,Y+1/2,-Z+1/2"};
  const std::vector<std::string> pman{"-X+1/2,-Y,-Z+1/2", "-X,-Y+1/2,Z", "X,-Y,-Z+1/2"};
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(read(p21n), std::make_pair(14, std::string("P 1 21/n 1 (No. 14) in the setting (a,b,c; 3/4,0,0)")));
    EXPECT_EQ(read(pman), std::make_pair(53, std::string("P m a n (No. 53) in the setting (a,b,c; 3/4,0,3/4)")));
  }
}

TEST(CifFaults, ElementsFromLabelsAreElements) {
  const Read r = read_file("cif_faults/labels_no_type.cif", "CIF");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  std::string s;
  for (const auto& a : r.atoms.Atoms) s += a.Chem_Symbol + " ";
  EXPECT_EQ(s, "O H O Ca Cl C ");
}

TEST(CifFaults, GroupsGivenByOperatorsAreIdentified) {
  struct Case {
    const char* file;
    int number;
    const char* hm;
    int mult;
  };
  for (const Case& c : {Case{"operators_39.cif", 39, "A b m 2", 8}, Case{"operators_151.cif", 151, "P 31 1 2", 6},
                        Case{"operators_226.cif", 226, "F m -3 c", 192}}) {
    const Read r = read_file(std::string("cif_faults/") + c.file, "CIF");
    ASSERT_FALSE(sf::Err_XtalFile) << c.file << ": " << sf::Err_XtalFile_Mess;
    EXPECT_EQ(r.spg.Spg_Num, c.number) << c.file;
    EXPECT_EQ(r.spg.HM_Symbol, c.hm) << c.file;
    EXPECT_FALSE(r.spg.Hall_Symbol.empty()) << c.file;
    EXPECT_EQ(r.spg.General_Multip, c.mult) << c.file;
  }
  // a setting outside the table: the number, and the change of basis named
  const Read s = read_file("cif_faults/operators_shifted_14.cif", "CIF");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(s.spg.Spg_Num, 14);
  EXPECT_EQ(s.spg.Crystal_Sys, "Monoclinic");
  EXPECT_EQ(s.spg.Setting_Info, "P 1 21/c 1 (No. 14) in the setting (a,b,c; 3/4,7/8,0)");
}

TEST(CifFaults, GroupFromItsNumberAlone) {
  const Read r = read_file("cif_faults/number_only.cif", "CIF");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(r.spg.Spg_Num, 62);
  EXPECT_EQ(r.spg.General_Multip, 8);
  ASSERT_EQ(r.atoms.Natoms, 1);
  EXPECT_EQ(r.atoms.Atoms[0].Mult, 4);  // on the mirror at y = 1/4

  const std::string bad = sf_test::temp_file("number_bad.cif", "data_x\n_cell_length_a 5\n_space_group_IT_number 231\n"
                                                               "loop_\n_atom_site_label\n_atom_site_fract_x\n"
                                                               "_atom_site_fract_y\n_atom_site_fract_z\nC1 0 0 0\n");
  sf_test::read_structure(bad, "CIF");
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind(" => The space-group number '231' at line 3 is not one of 1 to 230", 0), 0u)
      << sf::Err_XtalFile_Mess;
}

TEST(CifFaults, OccupancySuScalesWithTheOccupancy) {
  const Read r = read_file("cif_faults/occupancy_su_special.cif", "CIF");
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  const auto& fe = r.atoms.Atoms[0];
  ASSERT_EQ(fe.Mult, 4);  // 4e of C 2/c (M = 8)
  EXPECT_NEAR(fe.Occ, 0.910f * 0.5f, 1e-6);
  EXPECT_NEAR(fe.Occ_Sigma, 0.008f * 0.5f, 1e-7);
}
