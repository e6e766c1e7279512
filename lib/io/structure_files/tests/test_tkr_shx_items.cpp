// Value readers of .tkr files, SHELX item readers and phase location.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_files/tests/sf_test_support.h"

namespace sf = TELK_Structure_Files;

namespace {
using sf_test::temp_file;
}  // namespace

// The readers work on 1-based line ranges into one shared list, and narrowing the range is how a
// keyword is made missing. Readers that clear the module error first can follow a failed call
// without its message leaking in.
TEST(TkrValues, CellWaveRangeSymbol) {
  std::vector<std::string> lines{"TITLE test", "! cell 1 1 1 90 90 90", "Cell 5.4307(2) 5.4307 5.4307 90 90 90(1)",
                                 "wave 1.5406 1.5444", "SPGR  F d -3 m", "rngsl 0.8"};
  std::array<float, 6> c{};
  // This reader asks for plain numbers, so "5.4307(2)" and "90(1)" leave the count short of six
  // and c keeps its zeros.
  sf::Read_TKR_Cell_Params(lines, 1, 6, c);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Bad Cell Parameters...");  // deviations are not plain numbers
  TELK_Crystal_Metrics::Cell_Type cell;
  sf::Read_TKR_Cell(lines, 1, 6, cell);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_FLOAT_EQ(cell.Cell_Len[0], 5.4307f);
  EXPECT_NEAR(cell.Len_Sigma[0], 0.0002f, 1e-7);
  EXPECT_FLOAT_EQ(cell.Ang_Sigma[2], 1.0f);
  EXPECT_EQ(cell.Orth_Code.substr(0, 1), "A");
  float l1 = 0;
  float l2 = 0;
  float r = 0;
  // Two wavelengths without a third number set the ratio to 0.5.
  sf::Read_TKR_Wave(lines, 1, 6, l1, l2, r);
  EXPECT_FLOAT_EQ(l2, 1.5444f);
  EXPECT_FLOAT_EQ(r, 0.5f);
  sf::Read_TKR_Wave(lines, 1, 2, l1, l2, r);
  EXPECT_FLOAT_EQ(l1, 1.54056f);
  EXPECT_FLOAT_EQ(l2, 1.54056f);
  EXPECT_FLOAT_EQ(r, 0.0f);
  float s1 = 0;
  float s2 = 0;
  // A single number is the upper limit; the lower one stays 0.
  sf::Read_TKR_Stl_Range(lines, 1, 6, s1, s2);
  EXPECT_FLOAT_EQ(s1, 0.0f);
  EXPECT_FLOAT_EQ(s2, 0.8f);
  std::string sym;
  sf::Read_TKR_SpG_Symbol(lines, 1, 6, sym);
  EXPECT_EQ(sym, "F d -3 m");
  // With the subgroup flag the keys are "subg" and then "spaceg". Neither is in the list, so the
  // SPGR line must not be used in their place.
  sf::Read_TKR_SpG_Symbol(lines, 1, 6, sym, true);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Problems reading the Space Group symbol/number");
  // a title that contains the keyword is taken first
  std::vector<std::string> t2{"TITLE cell test", "CELL 1 2 3 90 90 90"};
  sf::Read_TKR_Cell_Params(t2, 1, 2, c);
  EXPECT_TRUE(sf::Err_XtalFile);
}

// Both spellings of a transformation, twelve numbers and symbolic text, must give the same matrix
// and origin. Failures are told apart by message: nothing to parse, or text that does not parse.
TEST(TkrValues, Transformation) {
  sf::Mat3 m{};
  sf::Vec3 o{};
  // Nine matrix elements row by row, then the origin: here the identity with a shift of 0.5 along
  // the first axis.
  std::vector<std::string> a{"trans 1 0 0 0 1 0 0 0 1 0.5 0 0"};
  sf::Read_TKR_Transf(a, 1, 1, m, o);
  ASSERT_FALSE(sf::Err_XtalFile);
  EXPECT_FLOAT_EQ(m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(o[0], 0.5f);
  sf::Mat3 m2{};
  sf::Vec3 o2{};
  // The '#' line is skipped although it holds the keyword. "a,b,c;1/2,0,0" is the identity with
  // the same half shift, and 1/2 is exact in binary, so plain equality with m and o holds.
  std::vector<std::string> b{"# trans 2 0 0", "TRANS a,b,c;1/2,0,0"};
  sf::Read_TKR_Transf(b, 1, 2, m2, o2);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  EXPECT_EQ(m2, m);
  EXPECT_EQ(o2, o);
  std::vector<std::string> c{"title"};
  sf::Read_TKR_Transf(c, 1, 1, m2, o2);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Bad matrix/origin setting...");
  std::vector<std::string> d{"trans q,r,s"};
  sf::Read_TKR_Transf(d, 1, 1, m2, o2);
  // rfind with start 0 tests a prefix. What follows the arrow is the message of the string
  // utilities and is left open.
  EXPECT_EQ(sf::Err_XtalFile_Mess.rfind(" Bad matrix/origin setting in string: q,r,s -> ", 0), 0u)
      << sf::Err_XtalFile_Mess;
}

TEST(ShxItems, CellContentsFreeVariablesLattice) {
  std::vector<std::string> lines{"TITL test in P2(1)/c", "CELL 0.71073 5.1 6.2 7.3 90 101.5 90",
                                 "ZERR 4 0.001 0.002 0.003 0 0.02 0", "LATT -4", "SYMM -X, Y+1/2, -Z",
                                 "SYMM X,-Y,Z", "SFAC C H O", "UNIT 8 16 4", "FVAR 0.5 0.3", "C1 1 0.1 0.2 0.3"};
  // n is a cursor shared by the readers: each one starts at the line where the one before stopped,
  // so the calls have to follow the order of the keywords in the list.
  int n = 1;
  std::string t;
  sf::Read_SHX_Titl(lines, n, 10, t);
  EXPECT_EQ(t, "test in P2(1)/c");
  std::array<float, 6> c{};
  std::array<float, 6> s{};
  float w = 0;
  int z = 0;
  sf::Read_SHX_Cell(lines, n, 10, c, &s, &w, &z);
  EXPECT_FLOAT_EQ(w, 0.71073f);
  EXPECT_FLOAT_EQ(c[4], 101.5f);
  EXPECT_FLOAT_EQ(s[4], 0.02f);
  EXPECT_EQ(z, 4);
  EXPECT_EQ(n, 3);
  int latt = 0;
  sf::Read_SHX_Latt(lines, n, 10, latt);
  EXPECT_EQ(latt, -4);
  int nop = 0;
  std::vector<std::string> ops;
  sf::Read_SHX_Symm(lines, n, 10, nop, ops);
  ASSERT_EQ(nop, 2);
  EXPECT_EQ(ops[0], "-X, Y+1/2, -Z");
  EXPECT_EQ(n, 7);
  int ns = 0;
  std::vector<std::string> sp;
  std::array<float, 15> cnt{};
  // SFAC names and UNIT counts pair by position: C 8, H 16, O 4.
  sf::Read_SHX_Cont(lines, n, 10, ns, sp, &cnt);
  ASSERT_EQ(ns, 3);
  EXPECT_EQ(sp[2], "O");
  EXPECT_FLOAT_EQ(cnt[1], 16.0f);
  int nf = 0;
  std::vector<float> fv;
  sf::Read_SHX_Fvar(lines, n, 10, nf, fv);
  EXPECT_EQ(nf, 2);
  EXPECT_FLOAT_EQ(fv[1], 0.3f);
  // Two values were given, so the third slot is 0. Compare the list without FVAR below, where slot
  // 14 holds 1.
  EXPECT_FLOAT_EQ(fv[2], 0.0f);
  // without the keywords: defaults
  std::vector<std::string> none{"TITL x"};
  // The cursor was already 7 after the SYMM lines, beyond this list of one line, so it goes back
  // to the start.
  n = 1;
  sf::Read_SHX_Fvar(none, n, 1, nf, fv);
  EXPECT_EQ(nf, 1);
  EXPECT_FLOAT_EQ(fv[14], 1.0f);
  sf::Read_SHX_Latt(none, n, 1, latt);
  EXPECT_EQ(latt, 1);
  // Here s and z still hold the values of the first list; with no ZERR line they must come back as
  // zeros.
  sf::Read_SHX_Cell(none, n, 1, c, &s, &w, &z);
  EXPECT_EQ(z, 0);
  EXPECT_FLOAT_EQ(s[0], 0.0f);
}

TEST(ShxItems, OccupancyCodes) {
  const std::vector<float> fv{0.5f, 0.3f};
  struct Case {
    float code;
    float want;
  };
  // With fv = {0.5, 0.3}: 21 means 1 times the second variable, 0.3, and -21 means 1 - 0.3 = 0.7.
  // 11 and 10.5 are fixed values with 10 added, giving 1 and 0.5. 31 names a third variable that
  // does not exist, so only 10 comes off and 21 remains; -31 and 0.25 come back unchanged.
  for (const Case& c : {Case{21.0f, 0.3f}, Case{-21.0f, 0.7f}, Case{11.0f, 1.0f}, Case{10.5f, 0.5f},
                        Case{31.0f, 21.0f}, Case{0.25f, 0.25f}, Case{-31.0f, -31.0f}})
    EXPECT_NEAR(sf::Decode_SHX_Occupancy(c.code, 2, fv), c.want, 1e-6) << c.code;
}

TEST(PhaseLocation, CifBlocks) {
  const std::string f = temp_file("ph.cif",
                                  "# comment data_x\ndata_global\n_a 1\ndata_a\n_cell_length_a 1\n"
                                  "DATA_up\ndata_b  \n_x 2\n\n");
  int np = 0;
  std::vector<std::string> names;
  std::vector<std::array<int, 2>> pl;
  sf::Locate_File_Phases(f, np, names, pl);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(np, 2);
  EXPECT_EQ(names[0], "a");
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(pl[0], (std::array<int, 2>{4, 6}));
  EXPECT_EQ(pl[1], (std::array<int, 2>{7, 9}));
  // The name is judged before the content: no extension, then an unknown one. The third name
  // passes both checks and fails because no lines are read.
  sf::Locate_File_Phases("noext", np, names, pl);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "No extension was found in the name of the file!");
  sf::Locate_File_Phases("x.dat", np, names, pl);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "Extension for this file not valid!");
  sf::Locate_File_Phases("/nonexistent/x.y.cifx", np, names, pl);
  EXPECT_EQ(sf::Err_XtalFile_Mess, "No lines were readen for /nonexistent/x.y.cifx !!");
}

// Blocks found wherever a line begins with the word, whatever the line ends.
TEST(PhaseLocation, CifBlockLines) {
  // names and lines run in parallel: entry k gives the expected name and inclusive line range of
  // block k.
  struct Case {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> lines;
  };
  const Case cases[] = {
      {"data_a\n_x 1\ndata_b", {"a", "b"}, {{1, 2}, {3, 3}}},                     // last line without its end
      {" \t data_a\r\n_x data_c\r\n\tdata_b\t\r\n", {"a", "b"}, {{1, 2}, {3, 3}}},  // indented, CR LF
      {"_x 1\n_y 'data_z'\ndata_q\n\n\n", {"q"}, {{3, 5}}},                        // not at a line's start
      {"data_\n_x 1\ndata_x data_global\n", {""}, {{1, 3}}},                       // data_global on its line
  };
  for (const Case& c : cases) {
    int np = 0;
    std::vector<std::string> names;
    std::vector<std::array<int, 2>> pl;
    sf::Locate_File_Phases(temp_file("lines.cif", c.text), np, names, pl);
    ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
    // A fatal check, since the loop below indexes names and pl by the expected count.
    ASSERT_EQ(np, static_cast<int>(c.names.size())) << c.text;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      EXPECT_EQ(names[k], c.names[k]) << c.text;
      EXPECT_EQ(pl[k], c.lines[k]) << c.text;
    }
  }
}

TEST(PhaseLocation, ControlFilePhases) {
  // Fifteen lines. The third number under the !Job heading is the number of phases announced, here
  // 2, and each phase name follows its "Data for PHASE number" comment.
  const std::string body =
      "COMM test\n! Files => DAT-file: x\n!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor "
      "Opt Aut\n   0   5   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "!-----\n!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00\n!-----\n"
      "Silicon\n!Nat\n  1\n!-----\n!  Data for PHASE number:   2\n!-------\nCorundum\n  2\n";
  const std::string f = temp_file("two.pcr", body);
  int np = 0;
  std::vector<std::string> names;
  std::vector<std::array<int, 2>> pl;
  sf::Locate_PCR_Phases(f, np, names, pl);
  ASSERT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  ASSERT_EQ(np, 2);
  EXPECT_EQ(names[0], "Silicon");
  EXPECT_EQ(names[1], "Corundum");
  EXPECT_EQ(pl[0], (std::array<int, 2>{8, 13}));
  EXPECT_EQ(pl[1], (std::array<int, 2>{14, 15}));
  // three announced, two present
  std::string three = body;
  // The replacement has the same twelve characters of width, so the other columns keep their
  // places and only the announced count changes.
  three.replace(three.find("   0   5   2"), 12, "   0   5   3");
  sf::Locate_PCR_Phases(temp_file("three.pcr", three), np, names, pl);
  EXPECT_EQ(sf::Err_XtalFile_Mess, " Locating Phases failed in this PCR. Please, check it!");
}
