// Line lists, the CELL line and the CIF item readers.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"

namespace sf = TELK_Structure_Files;

namespace {

using sf_test::temp_file;

std::vector<std::string> L(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(LineList, FileReadWholeAndReplaced) {
  sf::Line_List_Type F;
  const std::string big(300, 'x');
  const std::string f1 = temp_file("a.txt", "one\n\n" + big + "\nlast\n");
  sf::Init_Err_XtalFile();
  sf::File_To_Line_List(f1 + "   ", F);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(F.nlines, 4);
  EXPECT_EQ(F.line[0], "one");
  EXPECT_EQ(F.line[1], "");
  EXPECT_EQ(F.line[2], big);  // kept whole
  const std::string f2 = temp_file("b.txt", " \n");
  sf::File_To_Line_List(f2, F);
  ASSERT_EQ(F.nlines, 1);
  EXPECT_EQ(F.line.size(), 1u);
  EXPECT_FALSE(sf::Err_XtalFile);
}

TEST(LineList, EmptyAndMissingFiles) {
  sf::Line_List_Type F;
  F.nlines = 1;
  F.line = {"old"};
  const std::string e = temp_file("empty.txt", "");
  for (const std::string& name : {e, std::string("/nonexistent/zz.cif")}) {
    sf::Init_Err_XtalFile();
    sf::File_To_Line_List(name + "  ", F);
    EXPECT_TRUE(sf::Err_XtalFile);
    EXPECT_EQ(sf::Err_XtalFile_Mess, "The file " + name + " contains nothing");
    EXPECT_EQ(F.nlines, 0);
    EXPECT_TRUE(F.line.empty());
  }
}

TEST(CellLine, KeywordAndCount) {
  std::array<float, 6> cell{9, 9, 9, 9, 9, 9};
  std::string l = "cells 5.1 5.2 5.3 90 91 92";
  sf::Read_Cell_Line(l, cell);
  EXPECT_FALSE(sf::Err_XtalFile);
  EXPECT_FLOAT_EQ(cell[1], 5.2f);
  EXPECT_FLOAT_EQ(cell[5], 92.0f);
  std::array<float, 6> keep = cell;
  l = "CELL 1 2 3 90 90";
  sf::Read_Cell_Line(l, cell);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Error reading the Cell Parameters");
  l = "CELL 1 2 3 90 90 90 7";
  sf::Read_Cell_Line(l, cell);
  EXPECT_TRUE(sf::Err_XtalFile);
  l = "CEL 1 2 3 90 90 90";
  sf::Read_Cell_Line(l, cell);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Error reading the CELL keyword");
  EXPECT_EQ(cell, keep);
}

TEST(CifItems, CellWithDeviationsAndDefaults) {
  auto lines = L({"data_x", "_cell_length_a 5.4307(2)", "_cell_angle_gamma 120", "_cell_length_c 7.1",
                  "_cell_angle_beta ?"});
  std::array<float, 6> c{};
  std::array<float, 6> s{};
  int n = 1;
  sf::Read_CIF_Cell(lines, n, 5, c, &s);
  EXPECT_FLOAT_EQ(c[0], 5.4307f);
  EXPECT_NEAR(s[0], 0.0002f, 1e-7);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
  EXPECT_FLOAT_EQ(c[2], 7.1f);
  EXPECT_FLOAT_EQ(c[4], 90.0f);  // "?" keeps the default
  EXPECT_FLOAT_EQ(c[5], 120.0f);
  EXPECT_EQ(n, 3);  // left where gamma was found
  // A line of two numbers keeps the default but is still where the item was found.
  lines = L({"data_x", "_cell_length_a 5.4", "_cell_angle_gamma 90 120"});
  n = 1;
  sf::Read_CIF_Cell(lines, n, 3, c, &s);
  EXPECT_FLOAT_EQ(c[5], 90.0f);
  EXPECT_EQ(n, 3);
  float tt = 0, dt = 0;
  lines = L({"data_x", "_diffrn_ambient_temperature 100 200"});
  n = 1;
  sf::Read_CIF_Temperature(lines, n, 2, tt, dt);
  EXPECT_FLOAT_EQ(tt, 298.0f);
  EXPECT_EQ(n, 2);
}

TEST(CifItems, HermannMauguinSuffixRules) {
  struct Case {
    const char* value;
    const char* want;
  };
  const Case cases[] = {{"'P 21/c'", "P 21/c"},       {"P 21/c", ""},           {"'R -3 m H'", "R -3 m"},
                        {"'R -3 m :H'", "R -3 m"},    {"'R -3 m R'", "R -3 m :R"}, {"'R -3 m :R'", "R -3 m :R"},
                        {"'P n n n S'", "P n n n"},  {"'P n n n S1'", "P n n n :1"}, {"'P n n n :2'", "P n n n :2"},
                        {"?", ""},                    {"\"F d -3 m\"", "F d -3 m"}};
  for (const auto& c : cases) {
    auto lines = L({"data_a", "_cell_length_a 3"});
    lines.push_back(std::string("_symmetry_space_group_name_H-M ") + c.value);
    int n = 1;
    std::string hm = "junk";
    sf::Read_CIF_HM(lines, n, 3, hm);
    EXPECT_EQ(hm, c.want) << c.value;
  }
  // the newer item, with its value on the next line
  auto lines = L({"_space_group_name_H-M_alt", "'I 41/a m d :2'", "_x"});
  int n = 1;
  std::string hm;
  sf::Read_CIF_HM(lines, n, 3, hm);
  EXPECT_EQ(hm, "I 41/a m d :2");
  // Hall symbol: second item tried
  lines = L({"_space_group_name_Hall '-P 2ybc'"});
  n = 1;
  sf::Read_CIF_Hall(lines, n, 1, hm);
  EXPECT_EQ(hm, "-P 2ybc");
}

TEST(CifItems, Formula) {
  struct Case {
    const char* value;
    std::vector<std::string> sym;
    std::vector<float> cnt;
  };
  const Case cases[] = {{"'C6 H12 O6'", {"C", "H", "O"}, {6, 12, 6}},
                        {"'Fe2 O3'", {"Fe", "O"}, {2, 3}},
                        {"'Ca0.5 Sr0.5 Ti O3'", {"Ca", "Sr", "Ti", "O"}, {0.5f, 0.5f, 1, 3}},
                        {"'Ce'", {"Ce"}, {1}},
                        {"C6 H12 O6", {}, {}}};
  for (const auto& c : cases) {
    std::vector<std::string> lines{std::string("_chemical_formula_sum ") + c.value};
    std::array<std::string, 15> sym;
    std::array<float, 15> cnt{};
    int n = 1;
    int ne = -1;
    sf::Read_CIF_Formula(lines, n, 1, ne, sym, cnt);
    ASSERT_EQ(ne, static_cast<int>(c.sym.size())) << c.value;
    for (int k = 0; k < ne; ++k) {
      EXPECT_EQ(sym[static_cast<std::size_t>(k)], c.sym[static_cast<std::size_t>(k)]);
      EXPECT_FLOAT_EQ(cnt[static_cast<std::size_t>(k)], c.cnt[static_cast<std::size_t>(k)]);
    }
  }
  // a caller's array smaller than the formula is never overrun
  std::vector<std::string> lines{"_chemical_formula_sum 'C6 H12 O6 N2'"};
  std::array<std::string, 2> sym;
  int n = 1;
  int ne = 0;
  sf::Read_CIF_Formula(lines, n, 1, ne, sym);
  EXPECT_EQ(ne, 2);
  EXPECT_EQ(sym[1], "H");
}

TEST(CifItems, TitleNameAndNumbers) {
  auto lines = L({"_publ_section_title", ";", "  Crystal structure of X", ";", "_chemical_name_common ?",
                  "_chemical_name_systematic 'sodium chloride'", "_diffrn_ambient_pressure 101.3(2)",
                  "_cell_formula_units_Z 4", "_diffrn_radiation_wavelength 1.5406"});
  int n = 1;
  std::string t;
  sf::Read_CIF_Title(lines, n, 9, t);
  EXPECT_EQ(t, "Crystal structure of X");
  n = 1;
  sf::Read_CIF_Chemical_Name(lines, n, 9, t);
  EXPECT_EQ(t, "?");  // "?" is a value of the first item, kept as written
  float p = 0;
  float dp = 0;
  n = 1;
  sf::Read_CIF_Pressure(lines, n, 9, p, dp);
  EXPECT_NEAR(p, 1.013e-4f, 1e-9);
  EXPECT_NEAR(dp, 2.0e-7f, 1e-11);
  int z = 0;
  n = 1;
  sf::Read_CIF_Z(lines, n, 9, z);
  EXPECT_EQ(z, 4);
  float w = 0;
  n = 1;
  sf::Read_CIF_Wavelength(lines, n, 9, w);
  EXPECT_FLOAT_EQ(w, 1.5406f);
  float tt = 0;
  float dt = 0;
  n = 1;
  sf::Read_CIF_Temperature(lines, n, 9, tt, dt);
  EXPECT_FLOAT_EQ(tt, 298.0f);
  EXPECT_FLOAT_EQ(dt, 1.0f);
}

TEST(CifItems, SymmetryLoop) {
  auto lines = L({"loop_", "_symmetry_equiv_pos_as_xyz", "'x, y, z'", "'-x, y+1/2, -z'", "", "'x,x,x'"});
  int n = 1;
  int no = 0;
  std::vector<std::string> ops;
  sf::Read_CIF_Symm(lines, n, 6, no, ops);
  ASSERT_EQ(no, 2);
  EXPECT_EQ(ops[1], "-x, y+1/2, -z");
  EXPECT_EQ(n, 6);
  // unquoted rows are not read; the newer item; the loop ends at the next item
  lines = L({"loop_", "_space_group_symop_id", "_space_group_symop_operation_xyz", "1 x,y,z", "2 '-x,-y,-z'",
             "_atom_site_label 'Q1'", "'y,x,z'"});
  n = 1;
  sf::Read_CIF_Symm(lines, n, 7, no, ops);
  ASSERT_EQ(no, 1);
  EXPECT_EQ(ops[0], "-x,-y,-z");
  // more operators than the caller's list holds: the list grows
  std::vector<std::string> many{"loop_", "_symmetry_equiv_pos_as_xyz"};
  for (int k = 0; k < 300; ++k) many.push_back("'x,y,z+" + std::to_string(k) + "'");
  ops.assign(4, "");
  n = 1;
  sf::Read_CIF_Symm(many, n, static_cast<int>(many.size()), no, ops);
  EXPECT_EQ(no, 300);
  EXPECT_EQ(ops[299], "x,y,z+299");
}
