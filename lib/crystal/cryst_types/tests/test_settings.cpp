// Change of setting, primitive cells, zone bases, the cell report and the
// binary cell record.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "tests/support/lines.h"

using namespace TELK_Crystal_Metrics;

namespace {
// With no code the cell gets the default Cartesian frame, which the CellReport test shows to be z
// along c.
Cell_Type make(Vec3 l, Vec3 a, std::optional<std::string> code = std::nullopt) {
  Cell_Type c;
  Set_Crystal_Cell(l, a, c, code);
  return c;
}
using test_support::lines_of;
}  // namespace

TEST(Setting, RowAndColumnMatrices) {
  const Cell_Type c = make({4, 4, 4}, {90, 90, 90});
  Cell_Type n, it;
  Change_Setting_Cell(c, {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}}, n);
  // This matrix is the transpose of the first one and goes with "IT", so read by columns it
  // describes the same new axes, a+b and -a+b. Both have length 4·√2 = 5.6568542, while c stays 4.
  Change_Setting_Cell(c, {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, it, std::string("IT"));
  for (const Cell_Type* x : {&n, &it}) {
    EXPECT_NEAR(x->Cell_Len[0], 5.6568542f, 2e-6);
    EXPECT_NEAR(x->Cell_Len[1], 5.6568542f, 2e-6);
    EXPECT_NEAR(x->Cell_Len[2], 4.0f, 1e-6);
    for (float a : x->Cell_Ang) EXPECT_NEAR(a, 90.0f, 1e-4);
  }
}

TEST(Setting, PrimitiveCells) {
  const Cell_Type f = make({4, 4, 4}, {90, 90, 90});
  Cell_Type p;
  Mat3 t{};
  // The primitive vectors of a face-centred cube are half face diagonals, so edge 4 gives 4/√2 =
  // 2.8284271, with 60 degrees between each pair.
  Get_Primitive_Cell("F", f, p, t);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p.Cell_Len[i], 2.8284271f, 2e-6);
    EXPECT_NEAR(p.Cell_Ang[i], 60.0f, 1e-4);
  }
  EXPECT_EQ(t[0], (Vec3{0.5f, 0, 0.5f}));
  // The lattice letter is also accepted in lower case. p and t still hold the F result here, so
  // the call has to overwrite both.
  Get_Primitive_Cell("r", make({5, 5, 12}, {90, 90, 120}), p, t);
  EXPECT_EQ(t[0][0], 0.6666667f);
  EXPECT_EQ(t[0][1], 0.33333334f);
  EXPECT_NEAR(p.Cell_Len[0], p.Cell_Len[1], 1e-5);
  EXPECT_NEAR(p.Cell_Ang[0], p.Cell_Ang[2], 1e-3);
  for (const char* lat : {"P", " P", ""}) {
    const Cell_Type m = make({5, 6, 7}, {90, 100, 90}, "A");
    Cell_Type q;
    Get_Primitive_Cell(lat, m, q, t);
    // A bitwise comparison is stricter than a tolerance: a rounding in the last bit, as a
    // recomputed matrix could have, would fail.
    EXPECT_EQ(std::memcmp(&q.Cr_Orth_cel, &m.Cr_Orth_cel, sizeof(Mat3)), 0);
    EXPECT_EQ(q.Orth_Code, "A");
    EXPECT_EQ(t, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  }
}

TEST(ZoneBasis, ReciprocalAndDirectSearches) {
  const Cell_Type c = make({5, 5, 5}, {90, 90, 90});
  Zone_Basis_Type z;
  bool found = false;
  Get_Basis_from_UVW(1.0f, {0, 0, 1}, c, z, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(z.Layer, 0);
  EXPECT_EQ(z.UVW, (IVec3{0, 0, 1}));
  EXPECT_EQ(z.Vec1, (IVec3{1, 0, 0}));
  EXPECT_EQ(z.Vec2, (IVec3{0, 1, 0}));
  Zone_Basis_Type zn;
  // Reversing and doubling the axis leaves the plane normal to it unchanged, so the same two basis
  // vectors are expected.
  Get_Basis_from_UVW(1.0f, {0, 0, -2}, c, zn, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(zn.Vec1, z.Vec1);
  EXPECT_EQ(zn.Vec2, z.Vec2);
  // In the reciprocal search the first argument acts as a smallest d-spacing. The widest planes of
  // this cube have d = 5, so a limit of 6 leaves no vector to choose from.
  Get_Basis_from_UVW(6.0f, {0, 0, 1}, c, z, found);
  EXPECT_FALSE(found);
  // direct lattice: the vectors of length 5 within the limit 8
  Get_Basis_from_UVW(8.0f, {1, 1, 1}, c, z, found, std::string("D"));
  EXPECT_TRUE(found);
  // In a cube, vectors normal to 1 1 1 have indices that sum to zero. The shortest, such as 1 -1
  // 0, measure 5·√2 = 7.07 and so fit under the limit of 8.
  for (const IVec3& v : {z.Vec1, z.Vec2}) EXPECT_EQ(v[0] + v[1] + v[2], 0);
  EXPECT_FALSE(z.Vec1 == z.Vec2);
}

TEST(ZoneBasis, NullAxisFindsNothing) {
  const Cell_Type c = make({5, 5, 5}, {90, 90, 90});
  Zone_Basis_Type z;
  // Starts as true so that the test fails unless the call itself clears it.
  bool found = true;
  Get_Basis_from_UVW(1.0f, {0, 0, 0}, c, z, found);
  EXPECT_FALSE(found);
  // After a failed search the vectors hold these values rather than a usable basis, so a caller
  // must test found before reading them.
  EXPECT_EQ(z.Vec1, (IVec3{71, 121, 113}));
  EXPECT_EQ(z.Vec2, (IVec3{117, 91, -111}));
  Get_Basis_from_UVW(0.0f, {0, 0, 0}, c, z, found, std::string("D"));
  EXPECT_FALSE(found);
}

TEST(CellReport, LayoutAndFrameLine) {
  std::ostringstream a, c;
  // The report can be written to a stream given by reference or, as on the next line, by pointer.
  Write_Crystal_Cell(make({4, 4, 4}, {90, 90, 90}, "A"), a);
  Write_Crystal_Cell(make({4, 4, 4}, {90, 90, 90}), &c);
  const auto la = lines_of(a.str()), lc = lines_of(c.str());
  ASSERT_EQ(la.size(), 36u);
  ASSERT_EQ(lc.size(), 36u);
  EXPECT_EQ(la[0], "");
  EXPECT_EQ(la[1], "        Metric information:");
  EXPECT_EQ(la[6], "         a =       4.0000      b =       4.0000      c =       4.0000");
  EXPECT_EQ(la[7], "     alpha =       90.000   beta =       90.000  gamma =       90.000");
  // Volume 4³ = 64 and a* = 1/4 give a reciprocal volume of 1/64 = 0.015625, so the reciprocal
  // lengths carry no factor of 2π. The metric diagonals below follow as 4² = 16 and 0.25² =
  // 0.0625.
  EXPECT_EQ(la[8], "                        Direct Cell Volume =      64.0000");
  EXPECT_EQ(la[12], "         a*=     0.250000      b*=     0.250000      c*=     0.250000");
  EXPECT_EQ(la[14], "                    Reciprocal Cell Volume =   0.01562500");
  EXPECT_EQ(la[18], "                   GD                                       GR");
  EXPECT_EQ(la[19].substr(0, 12), "     16.0000");
  EXPECT_EQ(la[19].substr(36, 18), "          0.062500");
  EXPECT_EQ(la[23], " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");
  EXPECT_EQ(lc[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  EXPECT_EQ(la[26], "              Cr_Orth_cel                               Orth_Cr_cel  ");
  EXPECT_EQ(la[33].substr(0, 12), "    0.250000");
  EXPECT_EQ(la[33].substr(42, 12), "      4.0000");
  for (int i : {19, 20, 21, 27, 28, 29, 33, 34, 35}) EXPECT_EQ(la[i].size(), 78u);
  // a number too wide for its field
  std::ostringstream w;
  // 20000³ is 8·10¹², which with four decimals needs 18 characters. The field has 12, so it is
  // filled with asterisks, as Fortran does.
  Write_Crystal_Cell(make({20000, 20000, 20000}, {90, 90, 90}), w);
  EXPECT_EQ(lines_of(w.str())[8], "                        Direct Cell Volume = ************");
}

TEST(BinaryCell, RoundTripKeepsAuxWords) {
  Cell_Type c;
  Set_Crystal_Cell({5.1f, 6.2f, 7.3f}, {81, 95, 101}, c, "A", Vec3{0.01f, 0.02f, 0.03f}, Vec3{0.1f, 0.2f, 0.3f});
  std::stringstream s;
  Write_Bin_Crystal_Cell(c, s);
  const std::string bytes = s.str();
  // The record is 296 bytes of numeric data followed by one byte for the frame code.
  ASSERT_EQ(bytes.size(), 297u);
  // little-endian a at offset 0, the element (2,1) of GD at offset 76, code last
  float a = 0, gd21 = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Building the word from single bytes makes the check independent of the host's byte order. The
  // top byte is cast first because shifting it by 24 as an int could reach the sign bit.
  std::uint32_t u = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  std::memcpy(&a, &u, 4);
  u = p[76] | p[77] << 8 | p[78] << 16 | static_cast<std::uint32_t>(p[79]) << 24;
  std::memcpy(&gd21, &u, 4);
  EXPECT_EQ(a, 5.1f);
  EXPECT_EQ(gd21, c.GD[1][0]);
  EXPECT_EQ(bytes[296], 'A');
  Cell_Type r;
  // Marker values that the reader must leave alone. The rewritten bytes also have to match the
  // first record, which shows that these words never reach the stream.
  r.Len_Aux = {7, 8, 9};
  r.Ang_Aux = {4, 5, 6};
  bool ok = false;
  Read_Bin_Crystal_Cell(r, s, ok);
  EXPECT_TRUE(ok);
  std::stringstream again;
  Write_Bin_Crystal_Cell(r, again);
  EXPECT_EQ(again.str(), bytes);
  EXPECT_EQ(r.Len_Aux, (std::array<std::int32_t, 3>{7, 8, 9}));
  EXPECT_EQ(r.Ang_Aux, (std::array<std::int32_t, 3>{4, 5, 6}));
}

TEST(BinaryCell, ShortStreamFails) {
  Cell_Type c = make({5, 6, 7}, {90, 100, 90});
  std::stringstream s;
  Write_Bin_Crystal_Cell(c, s);
  // The cuts leave an empty stream, stop inside a four-byte word (11 and 150), and drop just the
  // final code byte (296).
  for (std::size_t n : {0u, 11u, 150u, 296u}) {
    std::istringstream in(s.str().substr(0, n));
    Cell_Type r;
    bool ok = true;
    Read_Bin_Crystal_Cell(r, in, ok);
    EXPECT_FALSE(ok) << n;
  }
}
