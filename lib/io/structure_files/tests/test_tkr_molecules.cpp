// Molecules of .tkr files and molecular crystals by file kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"

namespace sf = TELK_Structure_Files;
namespace mo = TELK_Molecules;

namespace {
using sf_test::temp_file;

const char* kMolTkr =
    "phase_1 one\ncell 10 10 10 90 90 90\nspgr P 1\nATOM Fe1 Fe 0 0 0\nXYZ_FRAME 1 1 1 1 1 1 1 1 1\n"
    "! MOLE in a comment\nMOLEX 1 m1 c\n0.1 0.1 0.1 0 0 0 E NNN\n0 0 0 0 0 0\nC1 C 0 0 0\n"
    "XYZ_FRAME 0.6 0.5 0.5 0.5 0.6 0.5 0.5 0.5 0.5\n"
    "MOLE 1 m2 c\nC1 C 0 0 0\nMOLE 1 m3 c\nO1 O 0 0 0\nXYZ_FRAME 1 2\n"
    "phase_2 two\ncell 5 5 5 90 90 90\nspgr P 1\nATOM O1 O 0 0 0\nMOLE 1 other c\nN1 N 0 0 0\n";
}  // namespace

TEST(TkrMolecules, BlocksFramesAndPhases) {
  mo::Molecular_Crystal_Type mc;
  const std::string f = temp_file("mol.tkr", kMolTkr);
  sf::Read_Molecular_Xtal_Structure(f, mc);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(mc.N_Free, 1);
  ASSERT_EQ(mc.N_Mol, 3);
  const auto& m1 = mc.Molecule[0];
  EXPECT_EQ(m1.Name, "m1");
  EXPECT_FLOAT_EQ(m1.Centre[0], 0.5f);  // placed by its frame line
  EXPECT_TRUE(m1.Has_Orient_Matrix);
  const auto& m2 = mc.Molecule[1];
  EXPECT_FLOAT_EQ(m2.Centre[0], 0.0f);  // no frame
  EXPECT_TRUE(m2.In_Crystal);           // the cell lengths are positive
  EXPECT_EQ(mc.Molecule[2].Name, "m3");
  EXPECT_FALSE(mc.Molecule[2].Has_Orient_Matrix);  // unreadable frame line
  const int two = 2;
  sf::Read_Molecular_Xtal_Structure(f, mc, nullptr, &two);
  ASSERT_EQ(mc.N_Mol, 1);
  EXPECT_EQ(mc.Molecule[0].Name, "other");
  // a CIF gives free atoms only
  const std::string cif = std::string(TELK_SOURCE_DIR) + "/lib/io/structure_files/tests/data/thpp.cif";
  const std::string mode = "cif";
  sf::Read_Molecular_Xtal_Structure(cif, mc, &mode);
  EXPECT_EQ(mc.N_Free, 18);
  EXPECT_EQ(mc.N_Mol, 0);
}

TEST(TkrMolecules, FailuresAndMentions) {
  std::istringstream in("cell 5 5 5 90 90 90\nspgr P 1\nMOLE 2 bad c\nA A 0 0 0 9 9 9 9 9 9\n");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  mo::Molecular_Crystal_Type mc;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Molecules(lines, static_cast<int>(lines.size()), mc);
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind("Error reading the atoms in the molecule: bad", 0), 0u) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(mc.N_Mol, 0);
  // a title that mentions a molecule does not make a phantom one
  std::vector<std::string> t{"TITLE molecule test", "cell 5 5 5 90 90 90", "MOLE 1 a c", "A A 0 0 0"};
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Molecules(t, 4, mc);
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(mc.N_Mol, 1);
}
