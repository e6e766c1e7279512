// Grid exports and the PDB writer: byte layouts, edge cases and failures.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/structure_writers/structure_writers.h"
#include "lib/io/structure_writers/tests/test_support.h"
#include "lib/io/structure_writers/tests/writers_fixture.h"

namespace {

namespace ex = TELK_Export;
using writers_test::read_bytes;
using writers_test::read_lines;

// Writes grids and PDB files into a scratch folder and checks them byte by byte or column by
// column. The binary files are read whole, and the two decoders below pick little-endian integers
// and floats at offsets worked out from the layout: a count, then the block it describes. Cells
// with simple edges make the expected coordinates easy to derive by hand. Failures are seen
// through Err_Export and its message, which the tests clear themselves between calls.
std::int32_t i32_at(const std::string& b, std::size_t off) {
  std::uint32_t u = 0;
  // Starts with the highest byte, so the result does not depend on the byte order of the machine:
  // bytes 32, 1, 0, 0 give 1 * 256 + 32 = 288. The cast to unsigned char keeps bytes above 127
  // from being sign-extended. The caller must make sure that off + 3 lies inside the string.
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[off + static_cast<std::size_t>(k)]);
  return static_cast<std::int32_t>(u);
}
// Reinterprets the 32 bits; a plain conversion would turn the integer's value into a float.
float f32_at(const std::string& b, std::size_t off) { return std::bit_cast<float>(i32_at(b, off)); }

// With a = 1 the Cartesian coordinates equal the fractional ones.
TELK_Crystal_Metrics::Cell_Type cubic(float a) {
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90.0f, 90.0f, 90.0f}, c, std::string("A"));
  return c;
}

class Exports : public writers_test::Scratch {
 protected:
  // The writers set this state but do not clear it, so each test has to start from a clean one.
  void SetUp() override {
    Scratch::SetUp();
    ex::Err_Export = false;
    ex::Err_Export_Mess.clear();
  }
};

TEST_F(Exports, VtkLayoutOfSmallGrid) {
  const std::array<int, 3> n{2, 3, 4};
  std::vector<float> rho(24);
  // Each value is half its index, which shows where a value read back came from.
  for (int m = 0; m < 24; ++m) rho[static_cast<std::size_t>(m)] = static_cast<float>(m) * 0.5f;
  // The trailing blanks must be dropped before the extension is added.
  ex::Write_Grid_VTK(rho, n, cubic(1.0f), 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, path("g   "));
  ASSERT_FALSE(ex::Err_Export) << ex::Err_Export_Mess;
  const std::string b = read_bytes(path("g.vts"));
  // Extents are the first and last index from 0, so 2, 3 and 4 points give 1, 2 and 3.
  EXPECT_NE(b.find("<StructuredGrid WholeExtent=\"0 1 0 2 0 3\">\n<Piece Extent=\"0 1 0 2 0 3\">\n"), std::string::npos);
  EXPECT_NE(b.find("<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" "
                   "format=\"appended\"/>\n"),
            std::string::npos);
  // The density block starts after the points: 4 bytes of count plus 24 * 12 = 288 bytes of
  // coordinates.
  EXPECT_NE(b.find("offset=\"292\" type=\"Float32\" Name=\"density\""), std::string::npos);
  // The marker is 31 characters long with its underscore, so us is the first raw byte, from which
  // the offsets in the header count.
  const std::size_t us = b.find("<AppendedData encoding=\"raw\">\n_") + 31;
  EXPECT_EQ(i32_at(b, us), 288);
  // 24 values of 4 bytes each.
  EXPECT_EQ(i32_at(b, us + 4 + 288), 96);
  // point (i,j,k) = (2,3,4) counted from 1 is the last: (0.5, 2/3, 0.75)
  const std::size_t last = us + 4 + 23 * 12;
  // The step is the range divided by the number of points, not by one less, so the upper limit is
  // not reached: 1/2, 2/3 and 3/4 for the last point.
  EXPECT_FLOAT_EQ(f32_at(b, last), 0.5f);
  EXPECT_FLOAT_EQ(f32_at(b, last + 4), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(f32_at(b, last + 8), 0.75f);
  EXPECT_FLOAT_EQ(f32_at(b, us + 8 + 288 + 4 * 5), 2.5f);
  EXPECT_EQ(b.substr(us + 8 + 288 + 96), "\n</AppendedData>\n</VTKFile>\n");
  // Looks at the header alone, since a raw byte may well equal a carriage return.
  EXPECT_EQ(b.substr(0, us).find('\r'), std::string::npos);
}

TEST_F(Exports, VtkStepsAlongFirstAxis) {
  std::vector<float> rho(4, 1.0f);
  ex::Write_Grid_VTK(rho, {4, 1, 1}, cubic(2.0f), 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, path("x"));
  const std::string b = read_bytes(path("x.vts"));
  const std::size_t us = b.find("encoding=\"raw\">\n_") + 17;
  // The edge of 2 over 4 points gives a step of 0.5, and each point takes 12 bytes.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f32_at(b, us + 4 + 12 * static_cast<std::size_t>(i)), 0.5f * i);
}

TEST_F(Exports, EmptyExtentGivesHeadersOnly) {
  std::vector<float> rho;
  ex::Write_Grid_VTK(rho, {3, 0, 2}, cubic(1.0f), 0, 1, 0, 1, 0, 1, path("e"));
  // A negative extent is treated like 0, and the file holds 0, not -2.
  ex::Write_Grid_VESTA(rho, {3, -2, 2}, cubic(1.0f), "t", path("e"), "P");
  ASSERT_FALSE(ex::Err_Export) << ex::Err_Export_Mess;
  const std::string v = read_bytes(path("e.vts"));
  // An extent of 0 gives the last index -1.
  EXPECT_NE(v.find("WholeExtent=\"0 2 0 -1 0 1\""), std::string::npos);
  // The empty point block still has its 4-byte count, so the density starts at 4.
  EXPECT_NE(v.find("offset=\"4\""), std::string::npos);
  const std::size_t us = v.find("encoding=\"raw\">\n_") + 17;
  EXPECT_EQ(i32_at(v, us), 0);
  EXPECT_EQ(i32_at(v, us + 4), 0);
  EXPECT_EQ(v.substr(us + 8), "\n</AppendedData>\n</VTKFile>\n");
  const std::string g = read_bytes(path("e.pgrid"));
  // The VESTA header alone takes 152 bytes: 96 up to the end of the title, then 56 of integers and
  // cell values.
  ASSERT_EQ(g.size(), 152u);
  EXPECT_EQ(i32_at(g, 96 + 16), 3);
  EXPECT_EQ(i32_at(g, 96 + 20), 0);
  // The number of points, at byte 124, is 0 as soon as one extent is 0.
  EXPECT_EQ(i32_at(g, 96 + 28), 0);
}

TEST_F(Exports, VestaTypeLettersAndTitles) {
  std::vector<float> rho(2, 3.0f);
  struct Case {
    const char* letter;
    const char* ext;
    int type;
  };
  // Case of the letter does not matter, and a letter other than P, such as x, falls to the .ggrid
  // form.
  for (const Case& c : {Case{"p", ".pgrid", 1}, Case{"P", ".pgrid", 1}, Case{"G", ".ggrid", 0},
                        Case{"g", ".ggrid", 0}, Case{"x", ".ggrid", 0}}) {
    const std::string name = std::string("v") + c.letter;
    ex::Write_Grid_VESTA(rho, {2, 1, 1}, cubic(4.0f), "Sixteen chars ok", path(name), c.letter);
    const std::string b = read_bytes(path(name + c.ext));
    // The header of 152 bytes and two floats.
    ASSERT_EQ(b.size(), 160u) << c.letter;
    EXPECT_EQ(i32_at(b, 96), c.type) << c.letter;
    // The title field is 80 bytes: 16 characters, 63 blanks and a newline.
    EXPECT_EQ(b.substr(16, 80), "Sixteen chars ok" + std::string(63, ' ') + "\n");
    EXPECT_FLOAT_EQ(f32_at(b, 128), 4.0f);
    // The cell angles follow the three lengths: 128 + 3 * 4 = 140.
    EXPECT_FLOAT_EQ(f32_at(b, 140), 90.0f);
    EXPECT_FLOAT_EQ(f32_at(b, 156), 3.0f);
  }
  const std::string long_title(150, 'T');
  ex::Write_Grid_VESTA(rho, {2, 1, 1}, cubic(4.0f), long_title, path("long"), "p");
  // A longer title is cut to 79 characters so that the newline keeps its place and later offsets
  // stay fixed.
  EXPECT_EQ(read_bytes(path("long.pgrid")).substr(16, 80), std::string(79, 'T') + "\n");
}

TEST_F(Exports, VestaDoubleGridIsWrittenAsFloat32) {
  std::vector<double> rho{1.0, 2.5, -0.125, 1.0e-3, 7.0, 8.0};
  ex::Write_Grid_VESTA_dp(rho, {1, 2, 3}, cubic(1.0f), "dp", path("d"), "p");
  const std::string b = read_bytes(path("d.pgrid"));
  ASSERT_EQ(b.size(), 152u + 6 * 4);
  EXPECT_EQ(i32_at(b, 124), 6);
  // Exact equality is meant: 1.0e-3 has no exact binary form, and the file must hold the same
  // rounding as a cast to float.
  for (int m = 0; m < 6; ++m)
    EXPECT_EQ(f32_at(b, 152 + 4 * static_cast<std::size_t>(m)), static_cast<float>(rho[static_cast<std::size_t>(m)]));
}

TEST_F(Exports, GridsPastTheirCountsAreRefused) {
  std::vector<float> none;
  // 1000^3 points: the VTK byte counts would overflow int32.
  ex::Write_Grid_VTK(none, {1000, 1000, 1000}, cubic(1.0f), 0, 1, 0, 1, 0, 1, path("big"));
  EXPECT_TRUE(ex::Err_Export);
  // The empty array is too short as well, so this text shows that the count is tested before the
  // length.
  EXPECT_NE(ex::Err_Export_Mess.find("exceeds the 32-bit counts"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("big.vts")));
  ex::Err_Export = false;
  std::vector<double> none_dp;
  // 4000000000 points are more than the 2147483647 a signed 32-bit count can hold.
  ex::Write_Grid_VESTA_dp(none_dp, {2000, 2000, 1000}, cubic(1.0f), "t", path("big"), "p");
  EXPECT_TRUE(ex::Err_Export);
  EXPECT_FALSE(std::filesystem::exists(path("big.pgrid")));
  EXPECT_LE(ex::Err_Export_Mess.size(), 132u);
  // the largest VTK grid is allowed through the count check (then refused for the short array)
  ex::Err_Export = false;
  // 178956970 * 12 = 2147483640 still fits a signed 32-bit count; one point more would need
  // 2147483652.
  ex::Write_Grid_VTK(none, {178956970, 1, 1}, cubic(1.0f), 0, 1, 0, 1, 0, 1, path("edge"));
  EXPECT_TRUE(ex::Err_Export);
  EXPECT_NE(ex::Err_Export_Mess.find("fewer values"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path("edge.vts")));
}

TEST_F(Exports, UnwritableFilesSetTheErrorState) {
  std::vector<float> rho(1, 1.0f);
  const std::string bad = path("no/such/dir/grid");
  ex::Write_Grid_VTK(rho, {1, 1, 1}, cubic(1.0f), 0, 1, 0, 1, 0, 1, bad);
  EXPECT_TRUE(ex::Err_Export);
  // The expected text is cut as well, since the scratch path may be long enough to pass 132
  // characters.
  EXPECT_EQ(ex::Err_Export_Mess, ("Error opening the file: " + bad + ".vts").substr(0, 132));
  ex::Err_Export = false;
  ex::Write_Grid_VESTA(rho, {1, 1, 1}, cubic(1.0f), "t", bad, "g");
  EXPECT_TRUE(ex::Err_Export);
  EXPECT_EQ(ex::Err_Export_Mess, ("Error opening the file: " + bad + ".ggrid").substr(0, 132));
  ex::Err_Export = false;
  TELK_Atoms::Atom_List_Type none;
  // The empty atom list is no reason for refusal; the failure comes from the missing folder.
  ex::Write_PDB_File(cubic(1.0f), writers_fixture::group("P -1"), none, bad);
  EXPECT_TRUE(ex::Err_Export);
  EXPECT_EQ(ex::Err_Export_Mess, ("Error opening the file: " + bad + ".pdb").substr(0, 132));
  // a very long name: the message is cut at 132 characters
  ex::Err_Export = false;
  ex::Write_Grid_VTK(rho, {1, 1, 1}, cubic(1.0f), 0, 1, 0, 1, 0, 1, bad + std::string(200, 'x'));
  EXPECT_TRUE(ex::Err_Export);
  EXPECT_EQ(ex::Err_Export_Mess.size(), 132u);
}

TEST_F(Exports, PdbRecords) {
  auto spg = writers_fixture::group("P -1");
  TELK_Atoms::Atom_List_Type A;
  A.Atoms.push_back(writers_fixture::atom("O1", "O", 0.0f, 0.0f, 0.0f, 1, 0.5f, 1.0f));    // on the centre
  A.Atoms.push_back(writers_fixture::atom("Fe1", "Fe", 1.0f, -0.25f, 0.1f, 2, 1.0f, 1.0f));  // general
  A.Natoms = 2;
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.0f, 5.0f, 10.0f}, {90.0f, 90.0f, 90.0f}, c, std::string("A"));
  ex::Write_PDB_File(c, spg, A, path("s"));
  ASSERT_FALSE(ex::Err_Export) << ex::Err_Export_Mess;
  const auto L = read_lines(path("s.pdb"));
  // Eight head lines, one record for O1 on the centre and two for Fe1.
  ASSERT_EQ(L.size(), 11u);
  EXPECT_EQ(L[0], "TITLE     pdb (protein data bank) file generated by TELKORA");
  EXPECT_EQ(L[1], "CRYST1    4.000    5.000   10.000  90.00  90.00  90.00 P -1          2");
  EXPECT_EQ(L[1].size(), 70u);
  EXPECT_EQ(L[2], "ORIGX1      1.000000  0.000000  0.000000        0.00000");
  // For this right-angled cell the matrix holds the inverse edges: 1/4, 1/5 and 1/10.
  EXPECT_EQ(L[5].substr(0, 40), "SCALE1      0.250000  0.000000  0.000000");
  EXPECT_EQ(L[6].substr(10, 30), "  0.000000  0.200000  0.000000");
  EXPECT_EQ(L[7], "SCALE3      0.000000  0.000000  0.100000        0.00000");
  // Occupancy is written as 1.00 although 0.5 is stored: the site has multiplicity 1 of 2, and
  // that weight is taken off.
  EXPECT_EQ(L[8], "ATOM      1    O                 0.000   0.000   0.000  1.00  0.00          O ");
  // 1 -> 0 and -0.25 -> 0.75 before the images are made
  EXPECT_EQ(L[9], "ATOM      2   Fe                 0.000   3.750   1.000  1.00  0.00          Fe");
  // The centre takes (0, 0.75, 0.1) to (0, 0.25, 0.9), which is 1.25 along b = 5 and 9 along c =
  // 10.
  EXPECT_EQ(L[10].substr(30, 24), "   0.000   1.250   9.000");
}

TEST_F(Exports, PdbEmptyListAndLongSymbol) {
  auto spg = writers_fixture::group("P -1");
  spg.HM_Symbol = "P 42/n 21/c 2/m long";
  TELK_Atoms::Atom_List_Type none;
  ex::Write_PDB_File(cubic(3.0f), spg, none, path("e"));
  const auto L = read_lines(path("e.pdb"));
  // No atoms leave just the head lines, with no closing record.
  ASSERT_EQ(L.size(), 8u);
  // The symbol is cut at 11 characters so that the operator count after it stays in its columns.
  EXPECT_EQ(L[1].substr(54), " P 42/n 21/c   2");
}

TEST_F(Exports, PdbSymbolsAndSitesOnceEach) {
  // a symbol whose origin choice does not fit the field: P 1 and the operators
  struct Case {
    const char* hm;
    const char* field;
  };
  // Hexagonal axes turn the R into H. Dropping the blank before the colon makes "P 4/n b m:2" fit
  // with 11 characters, while "I 41/a m d:2" needs 12 and gives way to P 1, as does an empty
  // symbol.
  for (const Case& c : {Case{"R -3 c", "H -3 c     "}, Case{"P 4/n b m :2", "P 4/n b m:2"},
                        Case{"I 41/a m d :2", "P 1        "}, Case{"", "P 1        "}}) {
    auto spg = writers_fixture::group("P -1");
    spg.HM_Symbol = c.hm;
    spg.Hexagonal_Axes = std::string(c.hm).rfind("R", 0) == 0;
    TELK_Atoms::Atom_List_Type none;
    ex::Write_PDB_File(cubic(3.0f), spg, none, path("g"));
    const auto L = read_lines(path("g.pdb"));
    // Looks the record up by name, so lines standing before it do not matter.
    const auto cryst = std::find_if(L.begin(), L.end(), [](const std::string& l) { return l.rfind("CRYST1", 0) == 0; });
    ASSERT_NE(cryst, L.end());
    EXPECT_EQ(cryst->substr(55, 11), c.field) << c.hm;
  }
  // a special position of R -3 c (6a at 0,0,1/4): six records, none twice
  // through rounding at the cell edge
  const auto spg = writers_fixture::group("R -3 c");
  TELK_Atoms::Atom_List_Type A;
  A.Atoms.push_back(writers_fixture::atom("Al1", "Al", 0.0f, 0.0f, 0.25f, 6, 0.5f, 1.0f));
  // The multiplicity given is 18, yet 12 records are expected below: the number follows from the
  // distinct images, not from Mult. Sums such as 0.3333333 + 0.6666667 fall at the cell edge,
  // where an image near 1 must count as the one near 0.
  A.Atoms.push_back(writers_fixture::atom("O1", "O", 0.3333333f, 0.6666667f, 0.0833333f, 18, 0.5f, 1.0f));
  A.Natoms = 2;
  TELK_Crystal_Metrics::Cell_Type c;
  TELK_Crystal_Metrics::Set_Crystal_Cell({4.76f, 4.76f, 12.99f}, {90.0f, 90.0f, 120.0f}, c, std::string("A"));
  ex::Write_PDB_File(c, spg, A, path("r"));
  const auto L = read_lines(path("r.pdb"));
  int al = 0;
  int o = 0;
  for (const auto& l : L) {
    if (l.rfind("ATOM", 0) != 0) continue;
    (l.substr(76, 2) == "Al" ? al : o) += 1;
  }
  EXPECT_EQ(al, 6);
  EXPECT_EQ(o, 12);  // 1/3,2/3,1/12 lies on a 12c orbit (cctbx: 12)
}

TEST_F(Exports, PdbGeneralPositionsOfTheFixture) {
  ex::Write_PDB_File(writers_fixture::cell(), writers_fixture::group(), writers_fixture::atoms(), path("f"));
  const auto L = read_lines(path("f.pdb"));
  // 4 + 4 + 2 (O1 on the centre) + 4 + 4 records, serial numbers running on
  ASSERT_EQ(L.size(), 8u + 18u);
  // Serial numbers do not start again with each listed atom.
  EXPECT_EQ(L.back().substr(6, 5), "   18");
}

}  // namespace
