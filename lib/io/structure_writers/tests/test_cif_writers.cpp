// CIF structure writer and powder-profile block: layouts, occupancies,
// read-back through the CIF reader, and failures.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/test_support.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"

namespace {

namespace sf = TELK_Structure_Files;
using writers_test::read_bytes;
using writers_test::read_lines;

// Writes CIF files into a scratch folder, reads them back as lines and compares them with fixed
// text, columns and sizes, so that a moved blank or an extra line shows up. Atom rows are found by
// the last column name of their loop; other checks go by line index or look for a whole line. One
// test sends a written file through the CIF reader and compares the structure with the one put in.
// The writers report failure through a global state, which is cleared before each test and again
// where one test provokes two failures.
class CifWriters : public writers_test::Scratch {
 protected:
  // The error state outlives a test in the same process, so a failure left by an earlier one would
  // upset the checks on Err_XtalFile below.
  void SetUp() override {
    Scratch::SetUp();
    sf::Init_Err_XtalFile();
  }
  // Rows of the atom-site loop (lines starting with a blank after the column names).
  std::vector<std::string> atom_rows(const std::vector<std::string>& L) {
    std::vector<std::string> rows;
    std::size_t k = 0;
    while (k < L.size() && L[k] != "    _atom_site_type_symbol") ++k;
    // The first step passes the column name itself. A line of one blank, an empty line or the end
    // of the file closes the loop. Without the column name k is already L.size(), and the rows
    // stay empty.
    for (++k; k < L.size() && L[k] != " " && !L[k].empty(); ++k) rows.push_back(L[k]);
    return rows;
  }
};

TEST_F(CifWriters, StructuralDataFile) {
  // The trailing blanks of the block name must not reach the data_ line.
  sf::Write_CIF_Template(path("s.cif"), 2, "fixture  ", writers_fixture::cell(), writers_fixture::group(),
                         writers_fixture::atoms());
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  const auto L = read_lines(path("s.cif"));
  // Stops here on a short file, since the checks below index L directly.
  ASSERT_GT(L.size(), 40u);
  EXPECT_EQ(L[0], std::string(66, '#'));
  EXPECT_EQ(L[1], "###    CIF file from Telkora, contains only structural data    ###");
  EXPECT_EQ(L[3], " ");
  EXPECT_EQ(L[4], "data_fixture");
  EXPECT_EQ(L[7], "#" + std::string(77, '='));
  EXPECT_EQ(L[9], "# 6. CRYSTAL DATA");
  EXPECT_EQ(L[12], "_symmetry_space_group_name_H-M       'P 1 21/c 1'");
  // Values start at column 37: the name has 30 characters and is padded with 7 blanks.
  EXPECT_EQ(L[12].find('\''), 37u);
  EXPECT_EQ(L[13], "_symmetry_space_group_name_Hall      '-P 2ybc'");
  EXPECT_EQ(L[16], "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  EXPECT_EQ(L[17], "'x,y,z'");
  EXPECT_EQ(L[18], "'-x,y+1/2,-z+1/2'");
  // The sigma in brackets counts units of the last digit shown: 5.4321(5) means 0.0005, and
  // 101.250(15) means 0.015.
  EXPECT_EQ(L[22], "_cell_length_a                       5.4321(5)");
  EXPECT_EQ(L[26], "_cell_angle_beta                     101.250(15)");
  EXPECT_EQ(L[28].substr(0, 31), "_cell_volume                   ");
  EXPECT_EQ(L[28].size(), 45u);
  const auto rows = atom_rows(L);
  ASSERT_EQ(rows.size(), 5u);
  // Shared first site: 0.6 + 0.4 is the divisor; the centre site O1 (m/M = 1/2) is full.
  EXPECT_EQ(rows[0], " Fe1  0.12340(20)  0.23450(15)  0.34560  0.0101(6)  0.600(10) Uiso Fe  ");
  // O1 is stored with its occupancy weighted by m/M, so 0.5 divided by 1/2 gives the 1.000
  // written. The displacement is U = B/(8 pi^2): a B of 1.0 gives 0.0127.
  EXPECT_EQ(rows[2], " O1  0.00000(20)  0.00000(15)  0.00000  0.0127(6)  1.000(20) Uiso O   ");
  EXPECT_EQ(rows[3].substr(0, 17), " O2 -0.25000(20) ");
  EXPECT_NE(rows[3].find(" Uani O   "), std::string::npos);
  // The anisotropic loop closes the file, so its last row is the last line: six values with their
  // sigmas, then the type symbol.
  EXPECT_EQ(L.back(), " S1  0.0210(10)  0.0180(10)  0.025(2)  0.0020(5)  0.0040(5) -0.0010(5)  S   ");
}

// Reading back shows that cell, operators and atoms survive the text form. The tolerances follow
// from the digits written, not from float precision.
TEST_F(CifWriters, ReadBackThroughTheCifReader) {
  const auto A0 = writers_fixture::atoms();
  sf::Write_CIF_Template(path("r.cif"), 2, "rt", writers_fixture::cell(), writers_fixture::group(), A0);
  sf::Line_List_Type F;
  sf::File_To_Line_List(path("r.cif"), F);
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type spg;
  TELK_Atoms::Atom_List_Type A;
  sf::Read_CIF_Structure(F.line, F.nlines, cell, spg, A);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_NEAR(cell.Cell_Len[1], 6.789f, 1e-4f);
  // The sigma comes back from the bracketed digits, (15) on three decimals.
  EXPECT_NEAR(cell.Ang_Sigma[1], 0.015f, 1e-5f);
  EXPECT_EQ(spg.General_Multip, 4);
  // Must hold before the loop, which indexes five atoms in both lists.
  ASSERT_EQ(A.Natoms, 5);
  for (int i = 0; i < 5; ++i) {
    const auto& a = A.Atoms[static_cast<std::size_t>(i)];
    const auto& b = A0.Atoms[static_cast<std::size_t>(i)];
    EXPECT_EQ(a.Label, b.Label);
    // Five decimals round by at most 0.000005, inside the 0.00001 allowed.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.Coord[k], b.Coord[k], 1e-5f) << a.Label;
    EXPECT_NEAR(a.Occ, b.Occ, 1e-4f) << a.Label;  // back to m/M weighting
    EXPECT_EQ(a.Mult, b.Mult) << a.Label;
  }
  // B went out as U = 0.0101; times 8 pi^2 (78.957) that is 0.797, so 0.8 comes back within 0.01
  // but not exactly.
  EXPECT_NEAR(A.Atoms[0].Biso, 0.8f, 0.01f);
  EXPECT_EQ(A.Atoms[3].Therm_Type, "aniso");
}

TEST_F(CifWriters, OccupancyDivisors) {
  const auto cell = writers_fixture::cell();
  const auto spg = writers_fixture::group();
  // Writes the list, then returns the occupancy column as text, one entry per atom row, so that
  // digits and sigma are compared as well as the value.
  auto occ_of = [&](const TELK_Atoms::Atom_List_Type& A) {
    sf::Write_CIF_Template(path("o.cif"), 2, "o", cell, spg, A);
    std::vector<std::string> occ;
    for (const auto& r : atom_rows(read_lines(path("o.cif")))) {
      std::vector<std::string> w;
      std::string t;
      // The blank added to the row flushes its last word; runs of several blanks give no empty
      // words.
      for (char c : r + " ")
        if (c == ' ') {
          if (!t.empty()) w.push_back(t);
          t.clear();
        } else {
          t += c;
        }
      // Word 5, counted from 0, follows label, x, y, z and U. A row with fewer words throws here
      // instead of being read out of range.
      occ.push_back(w.at(5));
    }
    return occ;
  };
  TELK_Atoms::Atom_List_Type one;
  one.Atoms.push_back(writers_fixture::atom("A", "Fe", 0.1f, 0.2f, 0.3f, 4, 0.25f, 1.0f));
  one.Atoms[0].Occ_Sigma = 0.005f;
  one.Natoms = 1;
  // A lone site at a general position (multiplicity 4 of 4) keeps its partial 0.25; it is not
  // scaled up to full.
  EXPECT_EQ(occ_of(one), std::vector<std::string>{"0.250(5)"});
  // Occupancies as read (m/M taken off), whatever the first sites hold.
  TELK_Atoms::Atom_List_Type full;
  full.Atoms.push_back(writers_fixture::atom("A", "Fe", 0.1f, 0.2f, 0.3f, 4, 1.0f, 1.0f));
  full.Atoms.push_back(writers_fixture::atom("B", "Fe", 0.3f, 0.2f, 0.3f, 4, 1.0f, 1.0f));
  full.Atoms.push_back(writers_fixture::atom("C", "O", 0.0f, 0.5f, 0.0f, 2, 0.5f, 1.0f));
  // Without a sigma a value is written with five plain decimals and no brackets.
  for (auto& a : full.Atoms) a.Occ_Sigma = 0.0f;
  full.Natoms = 3;
  // Atom C has multiplicity 2 of 4, so its stored 0.5 becomes 0.5 * 4 / 2 = 1.
  EXPECT_EQ(occ_of(full), (std::vector<std::string>{"1.00000", "1.00000", "1.00000"}));
  // B now lies 0.0003 of each cell edge from A, so the two share one place. Their halves add up to
  // 1 and must come out as 0.5 each.
  full.Atoms[1].Coord = {0.1003f, 0.2003f, 0.3003f};  // two sites together
  full.Atoms[0].Occ = 0.5f;
  full.Atoms[1].Occ = 0.5f;
  EXPECT_EQ(occ_of(full), (std::vector<std::string>{"0.50000", "0.50000", "1.00000"}));
  // A site multiplicity of 0 still completes the file, with "?" for its occupancy.
  full.Atoms[0].Mult = 0;
  // The factor M/m has no value for m = 0. The other two atoms keep their numbers.
  EXPECT_EQ(occ_of(full), (std::vector<std::string>{"?", "0.50000", "1.00000"}));
}

TEST_F(CifWriters, BlockNamesEmptyListsAndOperatorGroups) {
  auto spg = writers_fixture::group();
  spg.HM_Symbol.clear();
  TELK_Atoms::Atom_List_Type none;
  sf::Write_CIF_Template(path("b.cif"), 2, "   ", writers_fixture::cell(), spg, none);
  auto L = read_lines(path("b.cif"));
  // A block name of blanks alone counts as no name.
  EXPECT_EQ(L[4], "data_?");
  EXPECT_EQ(L[12], "_symmetry_space_group_name_H-M       ''");
  EXPECT_EQ(L.back(), "# (no atoms)");  // no loop without rows
  sf::Write_CIF_Template(path("b.cif"), 2, " my  block ", writers_fixture::cell(), spg, none);
  L = read_lines(path("b.cif"));
  // Outer blanks are dropped, while each inner blank becomes one underscore, so two blanks give
  // two.
  EXPECT_EQ(L[4], "data_my__block");  // a block name holds no blanks
  TELK_Atoms::Atom_List_Type iso;
  iso.Atoms.push_back(writers_fixture::atom("Si1", "Si", 0.5f, 0.5f, 0.5f, 2, 0.5f, 1.0f));
  iso.Atoms[0].Biso_Sigma = 0.0f;
  iso.Natoms = 1;
  sf::Write_CIF_Template(path("b.cif"), 2, "iso", writers_fixture::cell(), spg, iso);
  L = read_lines(path("b.cif"));
  // With no anisotropic atom there is no further loop, and the atom row is the last line. The z
  // value has no sigma and so no brackets.
  EXPECT_EQ(L.back().substr(0, 41), " Si1  0.50000(20)  0.50000(15)  0.50000  ");
  EXPECT_NE(L.back().find(" 0.01267 "), std::string::npos);  // 1/(8 pi^2) = 0.012665
  EXPECT_NE(L.back().find(" Uiso Si  "), std::string::npos);
}

TEST_F(CifWriters, SubmissionForms) {
  for (int kind : {0, 1}) {
    // Both kinds go to the same name, so the second pass also relies on the first file being
    // replaced whole.
    sf::Write_CIF_Template(path("f.cif"), kind, "form", writers_fixture::cell(), writers_fixture::group(),
                           writers_fixture::atoms());
    const auto L = read_lines(path("f.cif"));
    // Compares whole lines, so padding and trailing blanks count too.
    const auto has = [&](const std::string& s) { return std::find(L.begin(), L.end(), s) != L.end(); };
    EXPECT_TRUE(has("data_global")) << kind;
    EXPECT_TRUE(has("data_form")) << kind;
    EXPECT_TRUE(has("#" + std::string(78, '='))) << kind;
    EXPECT_TRUE(has(kind == 1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA")) << kind;
    EXPECT_TRUE(has("_refine_ls_R_factor_gt               ?   # Not in version 2.0.1")) << kind;
    EXPECT_TRUE(has("_cell_formula_units_Z                ?")) << kind;
    EXPECT_TRUE(has("_geom_special_details                ?")) << kind;
    EXPECT_TRUE(has("    _geom_bond_atom_site_label_1")) << kind;
    EXPECT_TRUE(has("?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?")) << kind;  // hydrogen-bond row
    EXPECT_TRUE(has("# Note: if the displacement parameters were refined anisotropically")) << kind;
    // Comparing with the kind checks both ways: the line must stand in one form and be absent from
    // the other.
    EXPECT_EQ(has("_pd_block_diffractogram_id        ?   # The id used for the block containing"), kind == 1);
    EXPECT_EQ(has("_exptl_crystal_F_000                 ?"), kind == 0);
    EXPECT_EQ(has("_reflns_number_gt                    ?  # Not in version 2.0.1"), kind == 0);
    EXPECT_EQ(L.size() > 4 ? L[L.size() - 4].size() : 0u, 78u);
    EXPECT_EQ(L.back().size(), 35u);
    // Spacer lines hold one blank, so a line of length 0 means a spacer was written wrongly.
    for (const auto& l : L) EXPECT_FALSE(l.empty()) << "an empty line in kind " << kind;
  }
}

TEST_F(CifWriters, PowderProfileBlock) {
  // Trailing blanks of the file name are dropped: the file read next is p.cif.
  sf::Write_CIF_Powder_Profile(path("p.cif  "), 0);
  auto L = read_lines(path("p.cif"));
  ASSERT_EQ(L.size(), 18u);
  EXPECT_EQ(L[0], "data_profile");
  EXPECT_EQ(L[1], " ");
  // Id 0 stands for no id, and its question mark is not set in the number field used below.
  EXPECT_EQ(L[2], "_pd_block_id      ?");
  EXPECT_EQ(L[6], "_pd_proc_2theta_corrected             # one of ");
  EXPECT_EQ(L[6].find('#'), 38u);
  EXPECT_EQ(L[12], "?     ?     ?     ?     ?     ?     ?");
  EXPECT_EQ(L[14].size(), 78u);
  EXPECT_EQ(L[17], std::string("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ "));
  struct Case {
    int id;
    const char* line;
  };
  // The id is right-aligned in three characters. 1000 and -100 both need four, so the field is
  // filled with stars instead of growing.
  for (const Case& c : {Case{7, "_pd_block_id         7"}, Case{-5, "_pd_block_id        -5"},
                        Case{1000, "_pd_block_id       ***"}, Case{-100, "_pd_block_id       ***"}}) {
    sf::Write_CIF_Powder_Profile(path("p.cif"), c.id);
    L = read_lines(path("p.cif"));
    ASSERT_EQ(L.size(), 18u);  // written again: only the new file's lines
    EXPECT_EQ(L[2], c.line);
  }
}

TEST_F(CifWriters, UnwritableFileSetsTheErrorState) {
  // The parent folders do not exist, so the file cannot be created.
  const std::string bad = path("missing/dir/x.cif");
  sf::Write_CIF_Powder_Profile(bad, 1);
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "Error opening the file: " + bad);
  // Without this the flag of the first failure would satisfy the next check whatever the second
  // writer did.
  sf::Init_Err_XtalFile();
  sf::Write_CIF_Template(bad, 2, "x", writers_fixture::cell(), writers_fixture::group(), writers_fixture::atoms());
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_FALSE(std::filesystem::exists(bad));
}

}  // namespace

TEST_F(CifWriters, SymbolsAndOperatorsOtherReadersTake) {
  namespace cs = TELK_Crystallographic_Symmetry;
  auto symmetry_lines = [&](const cs::Space_Group_Type& g, const std::string& name) {
    sf::Write_CIF_Template(path(name), 2, "g", writers_fixture::cell(), g, writers_fixture::atoms());
    EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
    const auto L = read_lines(path(name));
    return std::vector<std::string>(L.begin() + 12, L.begin() + 20);
  };
  // a Hall symbol spelled otherwise than the table: the table's symbols
  cs::Space_Group_Type hall;
  // Both spellings name one group: with the C centring (1/2,1/2,0), the translation a/2 + c/2 of
  // "2ac" equals b/2 + c/2 of "2bc".
  cs::Set_SpaceGroup("-C 2ac 2", hall, nullptr, std::nullopt, std::string("HAL"));
  auto L = symmetry_lines(hall, "hall.cif");
  EXPECT_EQ(L[0], "_symmetry_space_group_name_H-M       'C m c a'");
  EXPECT_EQ(L[1], "_symmetry_space_group_name_Hall      '-C 2bc 2'");
  // operators in another basis: coefficients as "2*x", no placeholder symbol
  const std::vector<std::string> ops = {"x,y,z", "x,x-z,2*x+y-z", "x,-x-y+z,x-y", "x+1/3,y+2/3,z+2/3"};
  cs::Space_Group_Type gen;
  // Built from the operators alone, so the group has no table symbol to offer.
  cs::Set_SpaceGroup("  ", gen, &ops, static_cast<int>(ops.size()), std::string("GEN"));
  ASSERT_FALSE(cs::Symm_Error_Flag) << cs::Symm_Error_Text;
  L = symmetry_lines(gen, "gen.cif");
  EXPECT_EQ(L[0], "_symmetry_space_group_name_H-M       ''");
  EXPECT_NE(std::find(L.begin(), L.end(), "'x,x-z,2*x+y-z'"), L.end());
}
