// The sequential results file read back: blocks, phase and parameter lines,
// the lines that refuse a file.
#include <gtest/gtest.h>

#include <fstream>

#include "main/outputs/series_files.h"

using namespace Final_Outputs;

namespace {

// Each block is eleven lines: six header lines, three phase lines and two parameter lines. The
// number before Scale_ph1 runs straight into the name, while Bck_0 has a blank before it. The
// tests below cut and edit this text by searching for pieces such as "     1   Unit" and "
// 1Scale", so the spacing must stay: where a search finds nothing, substr would return the whole
// text.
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
  const Seq_Table t = Read_Seq_Text(two_blocks).Table;
  ASSERT_TRUE(t.Error.empty()) << t.Error;
  EXPECT_EQ(t.Numpar, 2);
  EXPECT_EQ(t.Nphase, 1);
  ASSERT_EQ(t.Blocks.size(), 2u);
  // The second block is the one checked because its values differ from the first's: "PARVAL 2
  // 20.0000 2" must give Number 2 and Parameter 20, not 1 and 10.
  const Seq_Block& b = t.Blocks[1];
  EXPECT_EQ(b.Data_File, "scan2.dat");
  EXPECT_EQ(b.Number, 2);
  EXPECT_DOUBLE_EQ(b.Parameter, 20.0);
  EXPECT_DOUBLE_EQ(b.Chi2, 1.7);
  ASSERT_EQ(b.Phase_Lines.size(), 3u);
  // The table keeps the colon at the end of a phase name; the names of the newer program's
  // reading, checked further down, come without it.
  EXPECT_EQ(b.Phase_Lines[1].Name, "Unit_Cell_Volume:");
  EXPECT_DOUBLE_EQ(b.Phase_Lines[1].Sigma, 0.02);
  ASSERT_EQ(b.Parameters.size(), 2u);
  // The names must come out alike whether the number touches the name, as in "     1Scale_ph1", or
  // a blank stands between them.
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
    const Seq_Table t = Read_Seq_Text(c.text).Table;
    EXPECT_EQ(t.Error, c.error) << c.text;
    EXPECT_EQ(t.Error_Line, c.line) << c.text;
    // A block that was begun when the error came is not left in the table.
    EXPECT_TRUE(t.Blocks.empty());
  }
  EXPECT_EQ(Read_Seq("/nonexistent/x.seq").Table.Error, "the file cannot be opened");
}

// Both readings of one file see the same blocks, CR line ends included; a
// lower-case block keyword with blanks before it starts a block of the
// newer program's reading only, the table taking its values into the block
// before it.
TEST(SeqReader, OneReadingForBothViews) {
  std::string text = two_blocks;
  // The search text includes "scan2" to reach the second block's keyword; 14 is the length of
  // NEW_REFINEMENT.
  text.replace(text.find("NEW_REFINEMENT       scan2"), 14, "  new_refinement");
  // After the insertion the line feed stands at at + 1, so the search goes on from at + 2;
  // starting one earlier would find the same line feed again without end.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
  const std::string path = ::testing::TempDir() + "both_views.seq";
  {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before it
    // is read. Binary mode keeps the CR LF pairs as they are on every platform.
    std::ofstream(path, std::ios::binary) << text;
  }
  const Seq_Reading r = Read_Seq(path);
  const Seq_Table& t = r.Table;
  ASSERT_TRUE(t.Error.empty()) << t.Error;
  const Seq_File& f = r.File;
  ASSERT_TRUE(r.File_Error.empty()) << r.File_Error;
  ASSERT_EQ(f.Seq_Blocks.size(), 2u);
  // The table does not see the second keyword, so its one block keeps the name scan1.dat while the
  // later PARVAL line replaces 10 by 20.
  ASSERT_EQ(t.Blocks.size(), 1u);
  EXPECT_EQ(t.Blocks[0].Data_File, "scan1.dat");
  EXPECT_DOUBLE_EQ(t.Blocks[0].Parameter, 20.0);
  float v = 0, s = 0;
  // Quantity and block count from 1 here: quantity 7 is Bck_0 and block 2 holds 12.5, the value
  // that also replaced 12 in the table's only block. Seq_Names counts from 0, so its index 5 is
  // the sixth quantity, Scale_ph1.
  ASSERT_TRUE(Seq_Quantity(f, 7, 2, v, s));
  EXPECT_FLOAT_EQ(v, static_cast<float>(t.Blocks[0].Parameters[1].Value));
  EXPECT_EQ(f.Seq_Names[5], t.Blocks[0].Parameters[0].Name);
  // in upper case from the first column the two readings agree
  const Seq_Reading u = Read_Seq_Text(two_blocks);
  ASSERT_EQ(u.Table.Blocks.size(), u.File.Seq_Blocks.size());
  EXPECT_EQ(u.Table.Blocks[1].Data_File, "scan2.dat");
}

namespace {

// The series file of the newer plotting program's tests: twelve blocks of
// two phases, a quoted parameter name, the PARVAL record of the later
// blocks wrapped over two lines.
std::string twelve_blocks() {
  std::string body;
  for (int b = 1; b <= 12; ++b) {
    body += "NEW_REFINEMENT       run" + std::to_string(b) + "\nNUMPAR 3\nN_PATT 1\nNPHASE 2\n";
    body += "PARVAL " + std::to_string(b) + "  " + std::to_string(100 + 10 * b) + ".0000 12\n";
    if (b > 6) body += "  more values of a long record\n";
    body += "GLOBAL_CHI_2 " + std::to_string(1.5 + b) + "\n";
    for (int ph = 1; ph <= 2; ++ph)
      body += std::to_string(ph) + " R_Bragg(%): 5.0 6.0\n" + std::to_string(ph) + " Unit_Cell_Volume: 100.5 0.25\n" +
              std::to_string(ph) + " Weight_Fraction: 50 1\n";
    body += "1 Scale 1.5 0.01\n2 Zero " + std::to_string(0.01 * b) + " 0.002\n3 \"B iso\" 0.4 0.05\n";
  }
  return body;
}

}  // namespace

// One reading gives each plotting program what its own reader gave: the
// newer one's header, quantities and message, the older one's table, error
// and line, each accepting and refusing as before.
TEST(SeqReader, OneReaderForBothPrograms) {
  const std::string good = two_blocks;
  std::string crlf = good;
  crlf.replace(crlf.find("NEW_REFINEMENT       scan2"), 14, "  new_refinement");
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) crlf.insert(at, "\r");
  std::string long_name = good;
  // The name becomes 2 + 140 + 4 = 146 characters. The keyword and its seven blanks take 21
  // columns, so a line cut to 132 keeps 111 of them: "d/" and 109 times x.
  long_name.replace(long_name.find("scan1.dat"), 9, "d/" + std::string(140, 'x') + ".dat");
  // The first two names stand for the PARVAL and GLOBAL_CHI_2 values; the phase quantities and the
  // parameters follow in file order. With two phases the three phase names are still listed once,
  // as the twelve-block case shows.
  const std::string all7 = "Temperature;Global Chi**2;R_Bragg(%);Unit_Cell_Volume;Weight_Fraction;Scale_ph1;Bck_0;";
  struct Case {
    std::string text, file_error, title, names;
    std::size_t file_blocks;
    std::string table_error;
    int table_line;
    std::size_t table_blocks;
  };
  const Case cases[] = {
      {good, "", "scan1.dat", all7, 2, "", 0, 2},
      // a block of the newer program's reading only (blanks, lower case)
      {crlf, "", "scan1.dat", all7, 2, "", 0, 1},
      // The older program keeps the whole name; the newer cuts lines to 132.
      {long_name, "", "d/" + std::string(109, 'x'), all7, 2, "", 0, 2},
      {twelve_blocks(), "", "run1",
       "Temperature;Global Chi**2;R_Bragg(%);Unit_Cell_Volume;Weight_Fraction;Scale;Zero;B iso;", 12,
       "a parameter line does not hold a number, a name and two reals", 15, 0},
      {"", "No lines could be read", "", "", 0, "Number of phase not defined !!", 0, 0},
      {"nothing here\n", "No Sequential Blocks was found!", "", "", 0, "Number of phase not defined !!", 0, 0},
      {"  new_refinement x\nNPHASE 1\n", "Error reading the number of Parameters!", "x", "", 1, "", 0, 0},
      {"NEW_REF x\nNUMPAR 1\nNPHASE 1\n", "Error reading the number of Patterns!", "", "", 1, "", 0, 0},
      {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2\nGLOBAL_CHI_2 1\n1 R: 1\n",
       "Error reading the Phase Parameters!\rline 7", "x", "Temperature;Global Chi**2;", 1,
       "a phase line does not hold a number, a name and two reals", 7, 0},
      {"NEW_REFINEMENT x\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 2\nGLOBAL_CHI_2 1\n1 R: 1 2\n1 V: 1 2\n1 W: 1 2\n"
       "1 a b 2 3\n",
       "Error reading the Plot Parameters!\rline 10", "x", "Temperature;Global Chi**2;R;V;W;", 1,
       "a parameter line does not hold a number, a name and two reals", 10, 0},
      {"NEW_REFINEMENT a\nNUMPAR 1\nGLOBAL_CHI_2 1\n", "Error reading the number of Patterns!", "a", "", 1,
       "Number of phase not defined !!", 0, 0},
      {good.substr(0, good.find("PARVAL")) + "PARVAL x y\n", "Error reading the Phase Parameters!\rline 1", "scan1.dat",
       "Temperature;Global Chi**2;", 1, "Invalid PARVAL line !", 5, 0},
      {good.substr(0, good.find("GLOBAL")) + "GLOBAL_CHI_2 abc\n", "Error reading the Phase Parameters!\rline 7",
       "scan1.dat", "Temperature;Global Chi**2;", 1, "Invalid GLOBAL_CHI_2 line !", 6, 0},
      {good.substr(0, good.find("     1   Unit")), "Error reading the Phase Parameters!\rline 8", "scan1.dat",
       "Temperature;Global Chi**2;R_Bragg(%);", 1, "the file ends in the phase lines of a block", 7, 0},
      {good.substr(0, good.find("     1Scale")) + "     1 Scale_ph1 0.1\n",
       "Error reading the Plot Parameters!\rline 10", "scan1.dat",
       "Temperature;Global Chi**2;R_Bragg(%);Unit_Cell_Volume;Weight_Fraction;", 1,
       "a parameter line does not hold a number, a name and two reals", 10, 0},
  };
  const std::string path = ::testing::TempDir() + "one_reader.seq";
  // Opening the stream empties the file, so nothing of the case before is left in it.
  for (const auto& c : cases) {
    { std::ofstream(path, std::ios::binary) << c.text; }
    const Seq_Reading r = Read_Seq(path);
    std::string names;
    // Joining the names lets one comparison check their number, order and spelling.
    for (const auto& n : r.File.Seq_Names) names += n + ";";
    EXPECT_EQ(r.File_Error, c.file_error) << c.text;
    EXPECT_EQ(r.File.Title, c.title) << c.text;
    EXPECT_EQ(names, c.names) << c.text;
    EXPECT_EQ(r.File.Seq_Blocks.size(), c.file_blocks) << c.text;
    EXPECT_EQ(r.Table.Error, c.table_error) << c.text;
    EXPECT_EQ(r.Table.Error_Line, c.table_line) << c.text;
    EXPECT_EQ(r.Table.Blocks.size(), c.table_blocks) << c.text;
    if (c.table_blocks == 2) {
      // Only the long name tells the views apart here: the table keeps all 146 characters, and the
      // other texts with two table blocks have the nine of scan1.dat.
      EXPECT_EQ(r.Table.Blocks[0].Data_File.size(), c.text == long_name ? 146u : 9u);
    }
    // The text read as it stands gives the same.
    const Seq_Reading t = Read_Seq_Text(c.text);
    EXPECT_EQ(t.File_Error, r.File_Error);
    EXPECT_EQ(t.Table.Error, r.Table.Error);
    EXPECT_EQ(t.Table.Blocks.size(), r.Table.Blocks.size());
  }
  // The newer message is the same for a missing file as for an empty one; the table's error tells
  // them apart.
  const Seq_Reading none = Read_Seq(::testing::TempDir() + "no_such_dir/none.seq");
  EXPECT_EQ(none.File_Error, "No lines could be read");
  EXPECT_EQ(none.Table.Error, "the file cannot be opened");
}

// The title is the text after the word that holds NEW_REFINEMENT, in any
// case, on the first line of the first block that has the keyword.
TEST(SeqReader, TitleFollowsTheWordOfTheKeyword) {
  struct Case {
    std::string head, title;
  };
  // Whatever is joined to the keyword, such as ":" or "_01", counts as part of its word. Blanks
  // around the title are dropped, those inside it stay. NEW_REF starts a block but gives no title,
  // and the title is not taken from the second block instead.
  const Case cases[] = {
      {"NEW_REFINEMENT       scan1.dat", "scan1.dat"},
      {"New_Refinement:  scan1.dat  ", "scan1.dat"},
      {"  NEW_REFINEMENT_01 run of May", "run of May"},
      {"NEW_REF scan1.dat", ""},
  };
  for (const auto& c : cases) {
    std::string t = two_blocks;
    // Only the text before the first line feed is replaced, so the rest of the block stays
    // complete and each of these heads must read without an error.
    t.replace(0, t.find('\n'), c.head);
    const Seq_Reading r = Read_Seq_Text(t);
    EXPECT_TRUE(r.File_Error.empty()) << c.head << ": " << r.File_Error;
    EXPECT_EQ(r.File.Title, c.title) << c.head;
  }
}
