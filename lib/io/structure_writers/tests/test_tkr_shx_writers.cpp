// Library input-file writer and SHELX template writer: the lines written,
// the refused centre of symmetry, and read-back of the SHELX cards.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_files/structure_files.h"
#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/test_support.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"
#include "lib/io/structure_writers/writers_detail.h"

namespace {

namespace sf = TELK_Structure_Files;
using writers_test::read_lines;
using writers_test::lines_of;

TEST(TkrWriter, HeaderAndAtomBlock) {
  auto A = writers_fixture::atoms();
  // These three fill columns that are otherwise default: Moment goes under Spin, Charge beside it,
  // and Info after the "#", padded with blanks.
  A.Atoms[0].Info = "first atom";
  A.Atoms[0].Moment = 1.5f;
  A.Atoms[0].Charge = -2.0f;
  std::ostringstream out;
  sf::Write_TKR(out, writers_fixture::cell(), writers_fixture::group(), A, std::string("Fixture  "));
  const auto L = lines_of(out.str());
  const std::vector<std::string> want = {
      "TITLE Fixture",
      "!  Automatically generated TKR file (Write_TKR)",
      "!         a               b               c            alpha           beta            gamma",
      "Cell  5.4321(5)       6.7890(12)      8.12340         90.0000         101.250(15)     90.0000        ",
      "!     Space Group #  14",
      "Spgr  P 1 21/c 1          ",
      "!      Atom  Type     x/a           y/b           z/c           Biso          Occ           Spin    Charge"
      "    Info",
      "Atom     Fe1  Fe    0.12340(20)   0.23450(15)   0.34560       0.80(5)       0.600(10)        1.50   -2.00"
      "   # first atom                              ",
  };
  // Only the first eight lines are listed in want. The file is longer, and the lines of the
  // anisotropic atoms are checked one by one below.
  ASSERT_GE(L.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(L[i], want[i]) << "line " << i + 1;
  // beta atom: the "Beta" line one column further right, its U conversion commented
  EXPECT_EQ(L[11], "Beta    0.0102(3)     0.00610(20)   0.00420(10)   0.00110(10)  -0.00080(10)   0.00050(10)  ");
  EXPECT_EQ(L[12], "!U_ij   0.0147(4)     0.0142(5)     0.0135(3)     0.00202(18)  -0.0017(2)     0.0014(3)    ");
  // For an atom with U values the roles turn round: U_ij is the line in force and Beta the
  // commented conversion.
  EXPECT_EQ(L[14].substr(0, 20), "U_ij   0.0210(10)   ");
  EXPECT_EQ(L[15].substr(0, 7), "!Beta  ");
  EXPECT_EQ(L.size(), 16u);
  // the header reads back through the .tkr value readers
  TELK_Crystal_Metrics::Cell_Type cell;
  // The line range is 1-based and includes its end, so 1 to L.size() covers the whole file, title
  // and remarks included.
  sf::Read_TKR_Cell(L, 1, static_cast<int>(L.size()), cell);
  EXPECT_NEAR(cell.Cell_Len[1], 6.789f, 1e-4f);
  EXPECT_NEAR(cell.Cell_Ang[1], 101.25f, 1e-4f);
  std::string symbol;
  sf::Read_TKR_SpG_Symbol(L, 1, static_cast<int>(L.size()), symbol);
  EXPECT_EQ(text::rtrim(symbol), "P 1 21/c 1");
}

TEST(TkrWriter, GroupWithoutSymbolReadsBack) {
  // a group from operators alone is written by its operators, and read back the same
  auto spg = writers_fixture::group();
  // With the symbol gone the operators are all that describes the group, so the writer has to use
  // Symm lines in place of Spgr.
  spg.HM_Symbol.clear();
  std::ostringstream out;
  sf::Write_TKR(out, writers_fixture::cell(), spg, writers_fixture::atoms());
  EXPECT_EQ(out.str().find("Spgr"), std::string::npos);
  EXPECT_NE(out.str().find("Symm  -x,y+1/2,-z+1/2"), std::string::npos) << out.str();
  const auto lines = lines_of(out.str());
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystallographic_Symmetry::Space_Group_Type g;
  TELK_Atoms::Atom_List_Type a;
  sf::Init_Err_XtalFile();
  sf::Read_TKR_Structure(lines, static_cast<int>(lines.size()), c, g, a);
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
  // Identity, inversion, screw axis and glide plane make the four operators of P 1 21/c 1.
  EXPECT_EQ(g.General_Multip, 4);
  // no group at all says so
  std::ostringstream none;
  sf::Write_TKR(none, writers_fixture::cell(), TELK_Crystallographic_Symmetry::Space_Group_Type{},
                writers_fixture::atoms());
  EXPECT_NE(none.str().find("No space group"), std::string::npos);
  EXPECT_EQ(none.str().find("Spgr"), std::string::npos);
}

TEST(TkrWriter, CellWithLongStandardUncertaintyReadsBack) {
  // A value and s.u. wider than the 16-column field: the value is rounded
  // to the decimals that fit with the s.u. whole, never cut.
  struct Case {
    float a, sa, alpha, salpha;
    const char* a_text;
  };
  // In the first case 0.00000017 rounds to one digit, 2 in the seventh decimal, giving
  // 14.2692051(2). In the second, 0.0000012 becomes 1 in the sixth decimal. The text there reads
  // 1234.567871 because that is the float nearest to 1234.56787.
  const Case cases[] = {{14.2692051f, 0.00000017f, 90.0f, 0.0f, "14.2692051(2)"},
                        {1234.56787f, 0.0000012f, 91.2345678f, 0.00000012f, "1234.567871(1)"},
                        {5.4321f, 0.0005f, 90.0f, 0.0f, "5.4321(5)"}};
  for (const Case& c : cases) {
    TELK_Crystal_Metrics::Cell_Type cell;
    TELK_Crystal_Metrics::Set_Crystal_Cell({c.a, 7.0f, 9.0f}, {c.alpha, 90.0f, 90.0f}, cell, std::string("A"),
                                           TELK_Crystal_Metrics::Vec3{c.sa, 0.0f, 0.0f},
                                           TELK_Crystal_Metrics::Vec3{c.salpha, 0.0f, 0.0f});
    std::ostringstream out;
    sf::Write_TKR(out, cell, writers_fixture::group(), writers_fixture::atoms());
    const auto L = lines_of(out.str());
    const auto cell_line = std::find_if(L.begin(), L.end(), [](const std::string& l) { return l.rfind("Cell ", 0) == 0; });
    ASSERT_NE(cell_line, L.end()) << out.str();
    const std::string& line = *cell_line;
    // Five columns for "Cell " and six fields of 16 make 101. A shorter line would make substr
    // below cut a field or throw.
    ASSERT_GE(line.size(), 5u + 6 * 16) << line;
    for (int f = 0; f < 6; ++f) {
      const std::string field = line.substr(5 + 16 * static_cast<std::size_t>(f), 16);
      // An uncertainty cut off at the field edge would leave an opening bracket without its
      // closing one. The blank in the last column keeps a full field from running into the next.
      EXPECT_EQ(field.find('(') == std::string::npos, field.find(')') == std::string::npos) << "[" << field << "]";
      EXPECT_EQ(field.back(), ' ') << "[" << field << "]";
    }
    EXPECT_EQ(writers_detail::strip(line.substr(5, 16)), c.a_text) << line;
    sf::Init_Err_XtalFile();
    TELK_Crystal_Metrics::Cell_Type back;
    sf::Read_TKR_Cell(L, 1, static_cast<int>(L.size()), back);
    ASSERT_FALSE(sf::Err_XtalFile) << line << ": " << sf::Err_XtalFile_Mess;
    // The float itself limits what can come back, so the tolerance is twice the larger of the
    // uncertainty and a millionth of the value. For 14.2692051 the millionth wins and allows about
    // 0.00003; for 5.4321 the uncertainty wins and allows 0.001.
    EXPECT_NEAR(back.Cell_Len[0], c.a, 2.0f * std::max(c.sa, 1e-6f * c.a)) << line;
    EXPECT_NEAR(back.Cell_Ang[0], c.alpha, 2.0f * std::max(c.salpha, 1e-6f * c.alpha)) << line;
  }
}

TEST(TkrWriter, AtomsAloneLabelsAndAnisoChoices) {
  TELK_Atoms::Atom_List_Type A;
  std::ostringstream none;
  sf::Write_TKR_Atoms(A, &none);
  EXPECT_EQ(none.str(), "!  No atoms ...\n");

  // A label of 20 characters widens the label column for the whole list: B1 is pushed right to end
  // in the same column, and the header gets 17 blanks before "Atom" where short labels give it
  // one.
  A.Atoms.push_back(writers_fixture::atom("ABCDEFGHIJKLMNOPQRST", "Fe", 0.5f, 0.5f, 0.5f, 2, 1.0f, 0.5f));
  TELK_Atoms::Atom_Type b = writers_fixture::atom("B1", "O", 0.1f, 0.1f, 0.1f, 4, 1.0f, 0.5f);
  b.Therm_Type = "aniso";
  b.Aniso_Type = "u_ij";
  A.Atoms.push_back(b);
  b.Aniso_Type = "b_ij";  // no anisotropic line for B tensors
  A.Atoms.push_back(b);
  b.Aniso_Type = "beta";
  b.Therm_Type = "isotr";  // nor for an isotropic atom
  A.Atoms.push_back(b);
  A.Natoms = 4;
  std::ostringstream out;
  sf::Write_TKR_Atoms(A, &out);  // no cell: no commented conversion line
  const auto L = lines_of(out.str());
  // One header, four atoms and a single U_ij line: of the three variants of b only the first gets
  // a tensor line.
  ASSERT_EQ(L.size(), 6u);
  EXPECT_EQ(L[0].substr(0, 28), "!     " + std::string(17, ' ') + "Atom ");
  EXPECT_EQ(L[1].substr(0, 35), "Atom    ABCDEFGHIJKLMNOPQRST  Fe   ");
  EXPECT_EQ(L[2].substr(0, 35), "Atom                      B1  O    ");
  EXPECT_EQ(L[3].substr(0, 6), "U_ij  ");
  EXPECT_EQ(L[4].substr(0, 6), "Atom  ");
  EXPECT_EQ(L[5].substr(0, 6), "Atom  ");

  std::ostringstream h;
  sf::Write_TKR(h, writers_fixture::cell(), writers_fixture::group(), TELK_Atoms::Atom_List_Type{});
  const auto H = lines_of(h.str());
  EXPECT_EQ(H.front(), "!  Automatically generated TKR file (Write_TKR)");
  EXPECT_EQ(H.back(), "!  No atoms ...");
}

// The SHELX writer takes a file name and not a stream, so these tests need the scratch folder. The
// error flag is cleared as well, so each test starts without errors of the one before.
class ShxWriter : public writers_test::Scratch {
 protected:
  void SetUp() override {
    // This override replaces the base version, so it must be called by hand. Without it dir_ would
    // stay empty and path() would give names in the working directory.
    Scratch::SetUp();
    sf::Init_Err_XtalFile();
  }
};

TEST_F(ShxWriter, PattersonJob) {
  ASSERT_TRUE(sf::Write_SHX_Template(path("p.ins"), 0, "Fixture  ", 0.71073f, 4, writers_fixture::cell(),
                                     writers_fixture::group(), writers_fixture::atoms()));
  // The atoms passed in do not appear in a Patterson job. Of the four operators only one needs a
  // SYMM card, as SHELX takes the identity for granted and a positive LATT number adds the
  // inversion. SFAC and UNIT are written without elements or counts.
  const std::vector<std::string> want = {
      "TITL Fixture",
      "CELL  0.71073   5.4321   6.7890   8.1234 90.000 101.250 90.000",
      "ZERR   4       0.0005  0.0012  0.0000  0.000  0.015  0.000",
      "LATT  1",
      "SYMM -X,Y+1/2,-Z+1/2" + std::string(35, ' '),
      "SFAC ",
      "UNIT ",
      "PATT ",
      "HKLF 4",
      "END ",
  };
  EXPECT_EQ(read_lines(path("p.ins")), want);
}

TEST_F(ShxWriter, LeastSquaresJobReadsBack) {
  auto A = writers_fixture::atoms();
  // SHELX atom names have at most four characters, so this one must come out as "O1lo".
  A.Atoms[2].Label = "O1long";
  ASSERT_TRUE(sf::Write_SHX_Template(path("l.ins"), 2, "LS", 1.5406f, 4, writers_fixture::cell(),
                                     writers_fixture::group(), A));
  const auto L = read_lines(path("l.ins"));
  ASSERT_EQ(L.size(), 18u);
  EXPECT_EQ(L[7], "L.S. 10");
  EXPECT_EQ(L[10], "FMAP 2");
  // SHELX reads a value with 10 added as held fixed, so an occupancy of 0.6 is written as
  // 10.60000.
  EXPECT_EQ(L[11], "Fe1   0    0.12340    0.23450    0.34560   10.60000");
  EXPECT_EQ(L[13], "O1lo  0    0.00000    0.00000    0.00000   10.50000");
  sf::Line_List_Type F;
  sf::File_To_Line_List(path("l.ins"), F);
  int n = 1;
  std::array<float, 6> cell{}, sig{};
  float lambda = 0;
  int z = 0;
  sf::Read_SHX_Cell(F.line, n, F.nlines, cell, &sig, &lambda, &z);
  EXPECT_NEAR(cell[4], 101.25f, 1e-4f);  // a full angle field stays a number of its own
  EXPECT_NEAR(cell[5], 90.0f, 1e-4f);
  EXPECT_NEAR(sig[1], 0.0012f, 1e-6f);
  EXPECT_EQ(z, 4);
  int latt = 0;
  n = 1;
  sf::Read_SHX_Latt(F.line, n, F.nlines, latt);
  EXPECT_EQ(latt, 1);
  int nops = 0;
  std::vector<std::string> ops;
  n = 1;
  sf::Read_SHX_Symm(F.line, n, F.nlines, nops, ops);
  ASSERT_EQ(nops, 1);
  EXPECT_FALSE(sf::Err_XtalFile) << sf::Err_XtalFile_Mess;
}

TEST_F(ShxWriter, LatticeCodes) {
  struct Case {
    const char* group;
    const char* latt;
    std::size_t symm;
  };
  // The sign of LATT tells whether there is a centre at the origin. SYMM cards number the general
  // multiplicity divided by centring and centre, less the identity: F d -3 m gives 192 / (4 * 2) -
  // 1 = 23, and C 1 2 1 gives 4 / 2 - 1 = 1.
  for (const Case& c : {Case{"P 1", "LATT -1", 0}, Case{"C 1 2/m 1", "LATT  7", 1}, Case{"C 1 2 1", "LATT -7", 1},
                        Case{"I 41/a m d", "LATT  2", 7}, Case{"F d -3 m", "LATT  4", 23}}) {
    ASSERT_TRUE(sf::Write_SHX_Template(path("c.ins"), 1, "t", 1.0f, 1, writers_fixture::cell(),
                                       writers_fixture::group(c.group), TELK_Atoms::Atom_List_Type{}))
        << c.group << ": " << sf::Err_XtalFile_Mess;
    const auto L = read_lines(path("c.ins"));
    EXPECT_EQ(L[3], c.latt) << c.group;
    std::size_t symm = 0;
    for (const auto& l : L) symm += l.rfind("SYMM ", 0) == 0;
    EXPECT_EQ(symm, c.symm) << c.group;
    // HKLF and END close the file, so the job card is the third line from the end.
    EXPECT_EQ(L[L.size() - 3], "TREF ") << c.group;
  }
  auto z = writers_fixture::group("P 1");
  // SHELX has no number for the letter Z, so the writer falls back to the primitive one.
  z.Lattice_Letter = "Z";
  ASSERT_TRUE(sf::Write_SHX_Template(path("z.ins"), 5, "t", 1.0f, 1, writers_fixture::cell(), z,
                                     TELK_Atoms::Atom_List_Type{}));
  const auto L = read_lines(path("z.ins"));
  EXPECT_EQ(L[3], "LATT -1");
  EXPECT_EQ(L[L.size() - 3], "UNIT ");  // an unknown job writes no job card
}

TEST_F(ShxWriter, CentringWithoutLatticeNumberReadsBack) {
  // C 1 2 1 on the axes a+b,-a+b,c: eight operators, lattice letter Z
  const std::vector<std::string> gens = {"x,y,z", "y,x,-z", "x,y+1/2,z", "x+1/2,y,z"};
  TELK_Crystallographic_Symmetry::Space_Group_Type g;
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("", g, gens, 4, "GEN");
  ASSERT_EQ(g.General_Multip, 8);
  ASSERT_TRUE(sf::Write_SHX_Template(path("z.ins"), 0, "t", 1.0f, 1, writers_fixture::cell(), g,
                                     TELK_Atoms::Atom_List_Type{}));
  const auto L = read_lines(path("z.ins"));
  // LATT -1 declares a primitive lattice, so the centring translations must be carried by SYMM
  // cards. If they were dropped, the file would read back with two operators in place of eight.
  EXPECT_EQ(L[3], "LATT -1");
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystallographic_Symmetry::Space_Group_Type r;
  TELK_Atoms::Atom_List_Type a;
  const std::string mode = "SHX";
  sf::Read_Xtal_Structure(path("z.ins"), c, r, a, &mode);
  EXPECT_EQ(r.General_Multip, 8) << sf::Err_XtalFile_Mess;
  EXPECT_TRUE(TELK_Crystallographic_Symmetry::Spgr_Equal(r, g));
}

TEST_F(ShxWriter, CentreAwayFromOriginIsRefused) {
  // A good file is written first, so that the refused call below has something it could destroy.
  ASSERT_TRUE(sf::Write_SHX_Template(path("o.ins"), 0, "old", 1.0f, 1, writers_fixture::cell(),
                                     writers_fixture::group(), TELK_Atoms::Atom_List_Type{}));
  auto g = writers_fixture::group();
  // Zero marks a centre that is not at the origin. SHELX expects it there, so the writer must
  // refuse the group, and do so before it opens the file, as opening would already empty it.
  g.Centred = 0;
  EXPECT_FALSE(sf::Write_SHX_Template(path("o.ins"), 0, "new", 1.0f, 1, writers_fixture::cell(), g,
                                      TELK_Atoms::Atom_List_Type{}));
  EXPECT_TRUE(sf::Err_XtalFile);
  EXPECT_NE(sf::Err_XtalFile_Mess.find("Origin not at -1"), std::string::npos);
  EXPECT_EQ(read_lines(path("o.ins")).front(), "TITL old");  // left as it was
  // Without this the flag from the refusal would still be set, and the last check would pass
  // whatever the second call did.
  sf::Init_Err_XtalFile();
  // The folder "none" was never created, and opening a file for writing does not create folders,
  // so this call fails on the file and not on the group.
  EXPECT_FALSE(sf::Write_SHX_Template(path("none/o.ins"), 0, "t", 1.0f, 1, writers_fixture::cell(),
                                      writers_fixture::group(), TELK_Atoms::Atom_List_Type{}));
  EXPECT_TRUE(sf::Err_XtalFile);
}

}  // namespace
