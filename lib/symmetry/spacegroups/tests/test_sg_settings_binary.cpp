// Binary storage of space-group records and the copy of non-conventional records.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/maths/strings/text_helpers.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;

// Uses EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value. After
// a failed build the test therefore goes on with whatever record was left.
CS::Space_Group_Type build(const std::string& s) {
  CS::Space_Group_Type g;
  CS::Set_SpaceGroup(s, g);
  EXPECT_FALSE(CS::Symm_Error_Flag) << s << ": " << CS::Symm_Error_Text;
  return g;
}

// The result holds raw bytes, zeros included, so callers must use its size and never treat it as a
// C string.
std::string written(const CS::Space_Group_Type& g) {
  std::ostringstream o(std::ios::binary);
  CS::Write_Bin_SpaceGroup(g, o);
  return o.str();
}

// Overwrites four bytes with the lowest byte first. The value is made unsigned before shifting so
// that negative counts give their two's complement bytes: -3 becomes fd ff ff ff. The string must
// already reach at + 4.
void put_i32(std::string& b, std::size_t at, int v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<char>((static_cast<unsigned>(v) >> (8 * k)) & 0xffu);
}

// Texts are trimmed before comparison because the stream stores them in fixed widths filled with
// blanks. GHall_Symbol and the orbit Multiplicity are left out, as they do not survive storage;
// RoundTrip checks them on its own.
void expect_same(const CS::Space_Group_Type& a, const CS::Space_Group_Type& b) {
  EXPECT_EQ(a.Spg_Num, b.Spg_Num);
  for (auto f : {&CS::Space_Group_Type::HM_Symbol, &CS::Space_Group_Type::Hall_Symbol, &CS::Space_Group_Type::Crystal_Sys,
                 &CS::Space_Group_Type::Laue_Class, &CS::Space_Group_Type::Point_Group,
                 &CS::Space_Group_Type::Setting_Choice, &CS::Space_Group_Type::Setting_Info,
                 &CS::Space_Group_Type::Lattice_Letter, &CS::Space_Group_Type::Lattice_Symbol,
                 &CS::Space_Group_Type::Bravais, &CS::Space_Group_Type::Centre_Text})
    EXPECT_EQ(text::rtrim(a.*f), text::rtrim(b.*f));
  EXPECT_EQ(a.Hexagonal_Axes, b.Hexagonal_Axes);
  EXPECT_EQ(a.Num_Lat, b.Num_Lat);
  // Exact comparison is right for these reals: their four bytes are stored and read back without
  // conversion to text.
  EXPECT_EQ(a.Latt_trans, b.Latt_trans);
  EXPECT_EQ(a.Centred, b.Centred);
  EXPECT_EQ(a.Centre_Coord, b.Centre_Coord);
  EXPECT_EQ(a.Num_Ops, b.Num_Ops);
  EXPECT_EQ(a.General_Multip, b.General_Multip);
  EXPECT_EQ(a.Num_Generators, b.Num_Generators);
  // Must stop here on a mismatch, since the loop indexes both records by the size of the first.
  ASSERT_EQ(a.SymOp.size(), b.SymOp.size());
  for (std::size_t i = 0; i < a.SymOp.size(); ++i) {
    EXPECT_EQ(a.SymOp[i].Rot, b.SymOp[i].Rot);
    EXPECT_EQ(a.SymOp[i].Tr, b.SymOp[i].Tr);
    EXPECT_EQ(text::rtrim(a.SymopSymb[i]), text::rtrim(b.SymopSymb[i]));
  }
  EXPECT_EQ(a.Asym_Unit, b.Asym_Unit);
  EXPECT_EQ(a.Wyckoff_Block.Num_Orbits, b.Wyckoff_Block.Num_Orbits);
  for (int o = 0; o < a.Wyckoff_Block.Num_Orbits; ++o) {
    const auto &x = a.Wyckoff_Block.Orbits[o], &y = b.Wyckoff_Block.Orbits[o];
    EXPECT_EQ(x.Num_Images, y.Num_Images);
    EXPECT_EQ(x.Aux_Text, y.Aux_Text);
    for (int m = 0; m < x.Num_Images; ++m) EXPECT_EQ(text::rtrim(x.Images[m]), text::rtrim(y.Images[m]));
  }
}

}  // namespace

// Round trip of constructed records, with the size of the stored form and its
// little-endian layout.
TEST(SgSettingsBinary, RoundTrip) {
  for (const char* s : {"P 1", "P 21/c", "F m -3 m", "P 63/m m c", "R -3 c", "I a -3 d"}) {
    CS::Space_Group_Type g = build(s);
    // A value is put in so that the empty string found after reading shows the field is not
    // stored.
    g.GHall_Symbol = "-P 2ybc";
    const std::string bytes = written(g);
    // 168 bytes run up to and including the lattice count, and each lattice vector takes 12. An
    // operator takes 98: 36 for the rotation, 12 for the translation and 50 for its text. The
    // asymmetric unit takes 24 and the orbit count 4. An orbit adds 44, its image count and a
    // 40-byte text, plus 40 per image.
    std::size_t size = 168 + 12 * g.Num_Lat + 159 + 98 * g.General_Multip + 24 + 4;
    for (int o = 0; o < g.Wyckoff_Block.Num_Orbits; ++o) size += 44 + 40 * g.Wyckoff_Block.Orbits[o].Num_Images;
    EXPECT_EQ(bytes.size(), size) << s;
    std::istringstream in(bytes, std::ios::binary);
    CS::Space_Group_Type r;
    // Reading must replace old content in the target record, not add to it.
    r.HM_Symbol = "stale";
    bool ok = false;
    CS::Read_Bin_SpaceGroup(r, in, ok);
    ASSERT_TRUE(ok) << s;
    expect_same(g, r);
    EXPECT_EQ(r.GHall_Symbol, "");
    for (int o = 0; o < r.Wyckoff_Block.Num_Orbits; ++o) EXPECT_EQ(r.Wyckoff_Block.Orbits[o].Multiplicity, 0);
    // Nothing may be left over: the reader takes exactly the bytes the writer produced, so further
    // data could follow in the same stream.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof()) << s;
  }
  const CS::Space_Group_Type h = build("P 63/m m c");
  ASSERT_TRUE(h.Hexagonal_Axes);
  const std::string b = written(h);
  EXPECT_EQ(b.substr(0, 4), std::string("\xc2\x00\x00\x00", 4));  // 194
  EXPECT_EQ(b.substr(4, 20), "P 63/m m c          ");
  // A true flag is stored as four bytes of ff, at offset 157 after the number and the first texts.
  EXPECT_EQ(b.substr(4 + 20 + 16 + 12 + 15 + 90, 4), std::string("\xff\xff\xff\xff", 4));
  // the first rotation column by column, then its translation as 4-byte reals
  const std::size_t op1 = 168 + 12 + 159;
  EXPECT_EQ(b.substr(op1, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(b.substr(op1 + 4, 4), std::string(4, '\0'));
  EXPECT_EQ(b.substr(op1 + 48, 5), "x,y,z");
  // Aux_Text of a constructed record is 40 zero bytes
  const std::size_t wy = 168 + 12 * h.Num_Lat + 159 + 98 * h.General_Multip + 24;
  ASSERT_GT(h.Wyckoff_Block.Num_Orbits, 0);
  // The 8 skips the orbit count and the image count of the first orbit.
  EXPECT_EQ(b.substr(wy + 8, 40), std::string(40, '\0'));
}

TEST(SgSettingsBinary, RecordWithoutWyckoffPositionsEndsAfterTheirCount) {
  CS::Space_Group_Type g = build("P 21/c");
  g.Wyckoff_Block = CS::Wyckoff_Block_Type{};
  const std::string b = written(g);
  // 168 + 12 + 159 + 392 + 24 + 4 = 759 bytes, the last four being the zero count.
  EXPECT_EQ(b.size(), 168u + 12 + 159 + 98 * 4 + 24 + 4);
  EXPECT_EQ(b.substr(b.size() - 4), std::string(4, '\0'));
}

// A stream that ends early gives Ok false and keeps what was read.
TEST(SgSettingsBinary, ShortStream) {
  const CS::Space_Group_Type g = build("P 21/c");
  const std::string b = written(g);
  // Cuts the stream 30 bytes into the 36-byte rotation of the second operator, so the fields
  // before the operators are complete.
  std::istringstream in(b.substr(0, 168 + 12 + 159 + 98 + 30), std::ios::binary);
  CS::Space_Group_Type r;
  bool ok = true;
  CS::Read_Bin_SpaceGroup(r, in, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.Spg_Num, 14);
  EXPECT_EQ(text::rtrim(r.HM_Symbol), text::rtrim(g.HM_Symbol));
  EXPECT_EQ(r.General_Multip, 4);
  std::istringstream empty(std::string(), std::ios::binary);
  // r still holds group 14 from the read above; an empty stream must bring the number back to 0.
  CS::Read_Bin_SpaceGroup(r, empty, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(r.Spg_Num, 0);
}

// Counts that cannot belong to a record are refused before anything is
// allocated or read past them: Ok false, the error set, the default record.
TEST(SgSettingsBinary, ImpossibleCountsAreRefused) {
  const CS::Space_Group_Type g = build("C 2/m");
  const std::string good = written(g);
  // "C 2/m" has two lattice vectors, so the multiplicity is at 168 + 24 + 159 - 8 = 343. Another
  // symbol would need other offsets.
  const std::size_t lat = 164, multip = 168 + 12 * 2 + 159 - 8;
  const std::size_t orbits = 168 + 24 + 159 + 98 * 8 + 24;
  struct Case {
    std::size_t at;
    int value;
  };
  // Some values are just past a limit: 27 orbits where 26 fit, 49 images where 48 fit, and 9
  // against a multiplicity of 8. The huge ones would ask for a very large allocation if they were
  // believed.
  for (const Case& c : {Case{lat, -1}, Case{lat, 100000}, Case{multip, -3}, Case{multip, 2000000000},
                        Case{multip - 4, 9}, Case{orbits, 27}, Case{orbits + 4, 49}, Case{orbits + 4, -2}}) {
    std::string b = good;
    put_i32(b, c.at, c.value);
    std::istringstream in(b, std::ios::binary);
    CS::Space_Group_Type r;
    bool ok = true;
    // Clears the error state left by the previous case, so that a set flag can only come from this
    // read.
    CS::Init_Err_Symm();
    CS::Read_Bin_SpaceGroup(r, in, ok);
    EXPECT_FALSE(ok) << c.at << " " << c.value;
    EXPECT_TRUE(CS::Symm_Error_Flag) << c.at;
    EXPECT_EQ(r.Spg_Num, 0) << c.at;
    EXPECT_TRUE(r.SymOp.empty());
  }
  // the untouched stream reads back
  std::istringstream in(good, std::ios::binary);
  CS::Space_Group_Type r;
  bool ok = false;
  CS::Read_Bin_SpaceGroup(r, in, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.Wyckoff_Block.Num_Orbits, g.Wyckoff_Block.Num_Orbits);
}

TEST(SgSettingsBinary, CopyOfNonConventionalRecord) {
  CS::NS_Space_Group_Type n;
  n.Spg_Num = 5;
  n.HM_Symbol = "From:C 1 2 1";
  n.Num_Lat = 1;
  n.Latt_trans = {CS::Vec3{}};
  n.Num_Ops = 2;
  n.General_Multip = 2;
  n.SymOp.resize(2);
  n.SymOp[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Rotations are real numbers in this record. Entries close to a whole number are rounded by the
  // copy: -0.9999 to -1, 0.004 to 0 and 1.0001 to 1.
  n.SymOp[1].Rot = {{{-0.9999f, 0.004f, 0}, {0, 1.0001f, 0}, {0, 0, -1}}};
  n.SymOp[1].Tr = {0.5f, 0.0f, 0.0f};
  n.SymopSymb = {"x,y,z", "-x+1/2,y,-z"};
  CS::Space_Group_Type s;
  // A leftover value that the copy has to reset to zero; the source record supplies no asymmetric
  // unit here.
  s.Asym_Unit[0][1] = 1.0f;
  CS::Copy_NS_SpG_to_SpG(n, s);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(s.Spg_Num, 5);
  EXPECT_EQ(s.HM_Symbol, "From:C 1 2 1");
  const CS::IMat3 r{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  EXPECT_EQ(s.SymOp[1].Rot, r);
  EXPECT_EQ(s.SymOp[1].Tr, n.SymOp[1].Tr);
  EXPECT_EQ(s.SymopSymb, n.SymopSymb);
  EXPECT_FALSE(s.Hexagonal_Axes);
  EXPECT_EQ(s.Asym_Unit[0][1], 0.0f);
  std::ostringstream out;
  CS::Write_SpaceGroup(s, &out);
  EXPECT_NE(out.str().find(" =>         Asymmetric unit:  0.000 <= x <=  0.000\n"), std::string::npos);

  // 0.5 is too far from a whole number to be rounded, so the copy must fail.
  n.SymOp[1].Rot[0][1] = 0.5f;
  CS::Copy_NS_SpG_to_SpG(n, s);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "No copy was possible for SpgN to Spg ");
  // s held a good copy from the first call. The refusal empties it, so old operators cannot be
  // mistaken for a result.
  EXPECT_EQ(s.General_Multip, 0);
  EXPECT_TRUE(s.SymOp.empty());
}

// Counts beyond what the record holds are written as the entries that follow,
// so the stream stays readable.
TEST(SgSettingsBinary, OversizedCountsAreWrittenAsStored) {
  CS::Space_Group_Type g = build("P 1");
  g.Wyckoff_Block.Num_Orbits = 30;
  g.Wyckoff_Block.Orbits[0].Num_Images = 60;
  const std::string b = written(g);
  // The stored counts are cut to 26 orbits and 48 images. Each orbit has its 44-byte head, but
  // only the first has images: 465 + 1144 + 1920 = 3529 bytes.
  EXPECT_EQ(b.size(), 168u + 12 + 159 + 98 + 24 + 4 + 26 * 44 + 48 * 40);
  std::istringstream in(b, std::ios::binary);
  CS::Space_Group_Type r;
  bool ok = false;
  CS::Read_Bin_SpaceGroup(r, in, ok);
  // The cut counts lie within the limits of the reader, which would refuse 27 orbits or 49 images.
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.Wyckoff_Block.Num_Orbits, 26);
  EXPECT_EQ(r.Wyckoff_Block.Orbits[0].Num_Images, 48);
}
