// SHELX files as real files are written: cards in titles and comments, tabs,
// several FVAR and SFAC cards, ionic and long-form SFAC, residual peaks.
#include <gtest/gtest.h>

#include <string>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"

namespace sf = TELK_Structure_Files;

namespace {

const std::string kDir = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/shx_faults/";

using sf_test::Read;

Read read_file(const std::string& name) { return sf_test::read_structure(kDir + name, "SHX"); }

}  // namespace

TEST(ShxFiles, CardsAreFirstWords) {
  struct Case {
    const char* file;
    float a;
    int mult;
    const char* sites;  // label/element, occupancy in the file's terms
  };
  const Case cases[] = {
      {"title_cards.ins", 5.0f, 4, "C1/C O1/O "},
      {"noncentro_comment.ins", 5.0f, 2, "Si1/Si "},
      {"several_fvar_sfac.ins", 8.0f, 1, "C1/C O1/O FE1/Fe "},
      {"ionic.ins", 4.2f, 1, "O1/O FE1/Fe "},
      {"tabs.ins", 6.0f, 1, "NA1/Na CL1/Cl "},
      {"long_sfac_qpeaks.ins", 5.0f, 1, "C1/C N1/N "},
  };
  for (const auto& c : cases) {
    const Read r = read_file(c.file);
    EXPECT_FALSE(sf::Err_XtalFile) << c.file << ": " << sf::Err_XtalFile_Mess;
    EXPECT_FLOAT_EQ(r.cell.Cell_Len[0], c.a) << c.file;
    EXPECT_EQ(r.spg.General_Multip, c.mult) << c.file;
    std::string s;
    for (const auto& a : r.atoms.Atoms) s += a.Label + "/" + a.Chem_Symbol + " ";
    EXPECT_EQ(s, c.sites) << c.file;
  }
  const Read t = read_file("title_cards.ins");
  EXPECT_FLOAT_EQ(t.cell.Len_Sigma[0], 0.001f);
  // one list of free variables over both FVAR cards: 21 -> fvar(2), -21 -> 1 - fvar(2), 31 -> fvar(3)
  const Read f = read_file("several_fvar_sfac.ins");
  ASSERT_EQ(f.atoms.Natoms, 3);
  EXPECT_NEAR(f.atoms.Atoms[0].Occ, 0.3f, 1e-6);
  EXPECT_NEAR(f.atoms.Atoms[1].Occ, 0.7f, 1e-6);
  EXPECT_NEAR(f.atoms.Atoms[2].Occ, 0.6f, 1e-6);
  int n_ini = 1;
  int nf = 0;
  std::vector<float> fv;
  sf::Line_List_Type F;
  sf::File_To_Line_List(kDir + "several_fvar_sfac.ins", F);
  sf::Read_SHX_Fvar(F.line, n_ini, F.nlines, nf, fv);
  EXPECT_EQ(nf, 3);
  EXPECT_EQ(n_ini, 8);
  int ns = 0;
  std::vector<std::string> sp;
  std::array<float, 15> counts{};
  n_ini = 1;
  sf::Read_SHX_Cont(F.line, n_ini, F.nlines, ns, sp, &counts);
  ASSERT_EQ(ns, 3);
  EXPECT_EQ(sp[2], "FE");
  EXPECT_FLOAT_EQ(counts[2], 2.0f);
  std::string title;
  n_ini = 1;
  sf::Read_SHX_Titl(F.line, n_ini, F.nlines, title);
  EXPECT_EQ(title, "several FVAR and SFAC cards");
}
