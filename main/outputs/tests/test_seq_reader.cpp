// The sequential results file read back: blocks, phase and parameter lines,
// the lines that refuse a file.
#include <gtest/gtest.h>

#include <fstream>

#include "main/outputs/series_files.h"

using namespace Final_Outputs;

namespace {

const char* const two_blocks =
    "NEW_REFINEMENT       scan1.dat\nNUMPAR     2\nN_PATT     1\nNPHASE     1\n"
    "PARVAL     1     10.0000        1\nGLOBAL_CHI_2          1.50000\n"
    "     1         R_Bragg(%):         4.5000000         3.2000000\n"
    "     1   Unit_Cell_Volume:         100.00000        0.10000000E-01\n"
    "     1    Weight_Fraction:         100.00000         0.0000000\n"
    "     1Scale_ph1                    0.12300000E-01    0.10000000E-03\n"
    "     2 Bck_0                       12.000000         0.50000000\n"
    "NEW_REFINEMENT       scan2.dat\nNUMPAR     2\nN_PATT     1\nNPHASE     1\n"
    "PARVAL     2     20.0000        2\nGLOBAL_CHI_2          1.70000\n"
    "     1         R_Bragg(%):         4.7000000         3.3000000\n"
    "     1   Unit_Cell_Volume:         100.50000        0.20000000E-01\n"
    "     1    Weight_Fraction:         100.00000         0.0000000\n"
    "     1Scale_ph1                    0.12400000E-01    0.10000000E-03\n"
    "     2 Bck_0                       12.500000         0.50000000\n";

}  // namespace

TEST(SeqReader, BlocksPhasesAndParameters) {
  const Seq_Table t = Read_Seq_Text(two_blocks);
  ASSERT_TRUE(t.Error.empty()) << t.Error;
  EXPECT_EQ(t.Numpar, 2);
  EXPECT_EQ(t.Nphase, 1);
  ASSERT_EQ(t.Blocks.size(), 2u);
  const Seq_Block& b = t.Blocks[1];
  EXPECT_EQ(b.Data_File, "scan2.dat");
  EXPECT_EQ(b.Number, 2);
  EXPECT_DOUBLE_EQ(b.Parameter, 20.0);
  EXPECT_DOUBLE_EQ(b.Chi2, 1.7);
  ASSERT_EQ(b.Phase_Lines.size(), 3u);
  EXPECT_EQ(b.Phase_Lines[1].Name, "Unit_Cell_Volume:");
  EXPECT_DOUBLE_EQ(b.Phase_Lines[1].Sigma, 0.02);
  ASSERT_EQ(b.Parameters.size(), 2u);
  EXPECT_EQ(b.Parameters[0].Name, "Scale_ph1");
  EXPECT_EQ(b.Parameters[1].Name, "Bck_0");
  EXPECT_DOUBLE_EQ(b.Parameters[1].Value, 12.5);
}

TEST(SeqReader, RefusedFilesNameTheLine) {
  const std::string good = two_blocks;
  struct Case {
    std::string text, error;
    int line;
  };
  const Case cases[] = {
      {"NEW_REFINEMENT a\nNUMPAR 1\nGLOBAL_CHI_2 1\n", "Number of phase not defined !!", 0},
      {good.substr(0, good.find("PARVAL")) + "PARVAL x y\n", "Invalid PARVAL line !", 5},
      {good.substr(0, good.find("GLOBAL")) + "GLOBAL_CHI_2 abc\n", "Invalid GLOBAL_CHI_2 line !", 6},
      {good.substr(0, good.find("     1   Unit")), "the file ends in the phase lines of a block", 7},
      {good.substr(0, good.find("     1Scale")) + "     1 Scale_ph1 0.1\n",
       "a parameter line does not hold a number, a name and two reals", 10},
  };
  for (const auto& c : cases) {
    const Seq_Table t = Read_Seq_Text(c.text);
    EXPECT_EQ(t.Error, c.error) << c.text;
    EXPECT_EQ(t.Error_Line, c.line) << c.text;
    EXPECT_TRUE(t.Blocks.empty());
  }
  EXPECT_EQ(Read_Seq_Table("/nonexistent/x.seq").Error, "the file cannot be opened");
}

// Both readings of one file see the same blocks, blanks before a lower-case
// block keyword and CR line ends included.
TEST(SeqReader, OneReadingForBothViews) {
  std::string text = two_blocks;
  text.replace(text.find("NEW_REFINEMENT       scan2"), 14, "  new_refinement");
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
  const std::string path = ::testing::TempDir() + "both_views.seq";
  {
    std::ofstream(path, std::ios::binary) << text;
  }
  const Seq_Table t = Read_Seq_Table(path);
  ASSERT_TRUE(t.Error.empty()) << t.Error;
  Seq_File f;
  std::string m;
  ASSERT_TRUE(Read_Seq_File(path, f, m)) << m;
  ASSERT_EQ(t.Blocks.size(), f.Blocks.size());
  EXPECT_EQ(t.Blocks[1].Data_File, "scan2.dat");
  float v = 0, s = 0;
  ASSERT_TRUE(Seq_Quantity(f, 7, 2, v, s));
  EXPECT_FLOAT_EQ(v, static_cast<float>(t.Blocks[1].Parameters[1].Value));
  EXPECT_EQ(f.Names[5], t.Blocks[0].Parameters[0].Name);
}
