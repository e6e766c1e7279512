// Orbits, stabilizers, sub-orbits, Wyckoff orbits, multiplicities; the
// displacement-tensor relations of single operators; record equality.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/maths/general/math_general.h"
#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;
namespace MG = TELK_Math_General;
using sg_test::op;

namespace {

// A record in constructed order from the operators without centring and
// the centring vectors.
CS::Space_Group_Type group(std::initializer_list<const char*> ops, const std::string& lattice,
                           std::vector<CS::Vec3> cent = {}) {
  // Builds the record by hand so the orbit routines can be tested apart from symbol decoding. The
  // operators as given form the first block, followed by one block per centring vector in the same
  // order. With 4 operators and one vector, entry 5 is the identity plus that vector.
  CS::Space_Group_Type g;
  std::vector<CS::Sym_Oper_Type> base;
  for (const char* t : ops) base.push_back(op(t));
  g.Num_Ops = static_cast<int>(base.size());
  g.SymOp = base;
  // The zero translation goes in front, so Num_Lat counts it and Latt_trans[0] is zero. The loop
  // below starts at 1 because the first block is already in place.
  cent.insert(cent.begin(), CS::Vec3{});
  for (std::size_t l = 1; l < cent.size(); ++l)
    for (auto o : base) {
      for (int i = 0; i < 3; ++i) o.Tr[i] += cent[l][i];
      // Shifts are brought back into the cell, so 1/2 + 1/2 is stored as 0 and the texts made
      // below agree with reduced operators.
      o.Tr = MG::Modulo_Lat(o.Tr);
      g.SymOp.push_back(o);
    }
  g.General_Multip = static_cast<int>(g.SymOp.size());
  g.Num_Lat = static_cast<int>(cent.size());
  g.Latt_trans = cent;
  g.Lattice_Letter = lattice;
  // The texts are made last, from the finished list, so SymopSymb[k] always belongs to SymOp[k] in
  // a new record.
  for (const auto& o : g.SymOp) g.SymopSymb.push_back(sg_test::text(o));
  return g;
}

}  // namespace

// Get_Multip_Pos counts the distinct images of a point modulo whole cells, and Get_Occ_Site
// divides that by the general multiplicity: an inversion centre gives 1/2. In the C-centred group
// a general point has 4 x 2 = 8 images, a point on the mirror 4 and the origin 2.
TEST(Orbits, Multiplicities) {
  const auto p1 = group({"x,y,z"}, "P");
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, p1), 1);
  EXPECT_FLOAT_EQ(CS::Get_Occ_Site({0.1f, 0.2f, 0.3f}, p1), 1.0f);
  const auto pb1 = group({"x,y,z", "-x,-y,-z"}, "P");
  EXPECT_EQ(CS::Get_Multip_Pos({0, 0, 0}, pb1), 1);
  EXPECT_FLOAT_EQ(CS::Get_Occ_Site({0, 0, 0}, pb1), 0.5f);
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, pb1), 2);
  EXPECT_FLOAT_EQ(CS::Get_Occ_Site({0.1f, 0.2f, 0.3f}, pb1), 1.0f);
  // The inverted image of y = 0.9996 reduces to 0.0004, a gap of 0.0008 across the cell edge. It
  // counts as the same point, so the comparison has to wrap around and allow a tolerance.
  EXPECT_EQ(CS::Get_Multip_Pos({0.5f, 0.9996f, 0}, pb1), 1);
  const auto c2m = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "C", {{0.5f, 0.5f, 0}});
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, c2m), 8);
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0, 0.3f}, c2m), 4);
  EXPECT_EQ(CS::Get_Multip_Pos({0, 0, 0}, c2m), 2);
  // the same operators with the centred copies interleaved
  auto mixed_c = group({"x,y,z", "-x+1/2,y+1/2,-z", "-x,y,-z", "x+1/2,y+1/2,z", "-x,-y,-z", "x+1/2,-y+1/2,z",
                        "x,-y,z", "-x+1/2,-y+1/2,-z"},
                       "C");
  // No vectors were passed to the helper, so it recorded a single lattice translation; the list in
  // fact holds each rotation twice.
  mixed_c.Num_Lat = 2;
  for (const CS::Vec3& x : {CS::Vec3{0.1f, 0.2f, 0.3f}, CS::Vec3{0.1f, 0, 0.3f}, CS::Vec3{0, 0, 0}})
    EXPECT_EQ(CS::Get_Multip_Pos(x, mixed_c), CS::Get_Multip_Pos(x, c2m));
  // a generated lattice of eight translations
  CS::Space_Group_Type z8;
  // Steps of 1/4 along x and 1/2 along y give 4 x 2 = 8 translations, and the inversion doubles
  // them to 16 operators. The point (1/8,1/4,1/2) differs from its inverse by (1/4,1/2,1), a
  // lattice translation, so its multiplicity is 8. For x = 0.1 the difference of 0.2 is no such
  // step, and 16 remain.
  std::vector<std::string> gens{"x+1/4,y,z", "x,y+1/2,z", "-x,-y,-z"};
  CS::Set_SpaceGroup("", z8, &gens, 3, std::string("GEN"));
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(z8.Num_Lat, 8);
  EXPECT_EQ(z8.Lattice_Letter, "Z");
  const std::vector<CS::Vec3> points{{0.1f, 0.2f, 0.3f}, {0, 0, 0}, {0.125f, 0.25f, 0.5f}, {0.1f, 0.25f, 0}};
  const std::vector<int> mult{16, 8, 8, 16};
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(CS::Get_Multip_Pos(points[i], z8), mult[i]);
  // the same operators with the centred copies out of their blocks, as a
  // fixed list may hold them
  CS::Space_Group_Type mixed = z8;
  // The reversal starts at the second entry, so the identity stays first.
  std::reverse(mixed.SymOp.begin() + 1, mixed.SymOp.end());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(CS::Get_Multip_Pos(points[i], mixed), mult[i]);

  // both routines leave the maths epsilon at its default, whatever the
  // caller had set (P1 included)
  for (const auto* g : {&c2m, &pb1, &p1}) {
    MG::Set_Epsg(0.01f);
    CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, *g);
    EXPECT_FLOAT_EQ(MG::Epsg, 1e-5f);
    MG::Set_Epsg(0.01f);
    CS::Get_Occ_Site({0.1f, 0.2f, 0.3f}, *g);
    EXPECT_FLOAT_EQ(MG::Epsg, 1e-5f);
  }
  // An epsilon of 0.01 set by the caller must not change the count. The default is then restored,
  // because Epsg is shared with whatever runs next.
  MG::Set_Epsg(0.01f);
  EXPECT_EQ(CS::Get_Multip_Pos({0.1f, 0.2f, 0.3f}, pb1), 2);
  MG::Set_Epsg_Default();
}

// The list has room for 4 x 2 = 8 images, the most this group can give. The pointers are operator
// numbers counted from 1: the origin's second image comes from operator 5, the first one of the
// centred block.
TEST(Orbits, OrbitSwitchesAndCapacity) {
  const auto i222 = group({"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z"}, "I", {{0.5f, 0.5f, 0.5f}});
  std::vector<CS::Vec3> orb(8);
  std::vector<int> ptr(8, 0);
  int n = 0;
  CS::Get_Orbit({0, 0, 0}, i222, n, orb, ptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(orb[1], (CS::Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(ptr[1], 5);
  // The first switch treats images that differ by a centring vector as one, so the origin and the
  // body centre merge.
  CS::Get_Orbit({0, 0, 0}, i222, n, orb, ptr, true);
  EXPECT_EQ(n, 1);
  // The second switch moves coordinates into a cell centred on the origin: 1/2 becomes -1/2 and
  // 3/4 becomes -1/4. The upper edge is therefore excluded.
  CS::Get_Orbit({0, 0, 0}, i222, n, orb, ptr, false, true);
  EXPECT_EQ(orb[1], (CS::Vec3{-0.5f, -0.5f, -0.5f}));
  CS::Get_Orbit({0.75f, 0.25f, 0.1f}, i222, n, orb, {}, false, true);
  EXPECT_EQ(n, 8);
  EXPECT_FLOAT_EQ(orb[0][0], -0.25f);
  // unreduced images keep their cell
  CS::Get_Orbit({0.1f, 0.2f, 0.3f}, i222, n, orb, {}, false, false, true);
  EXPECT_FLOAT_EQ(orb[1][0], -0.1f);
  // a list too short stops the orbit there
  std::vector<CS::Vec3> small(3);
  // With room for 3 of the 8 images, n stops at 3 and the flag tells the caller that the orbit is
  // incomplete.
  CS::Get_Orbit({0.1f, 0.2f, 0.3f}, i222, n, small);
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(CS::Symm_Error_Flag);
}

// The stabilizer lists the operators that return the point to itself, each with the whole-cell
// shift needed. Inversion sends (1/2,0,0) to (-1/2,0,0), and adding (1,0,0) brings it back. The
// lists start as -1, so a 0 in an unused pointer shows that the routine cleared it.
TEST(Orbits, Stabilizer) {
  const auto pb1 = group({"x,y,z", "-x,-y,-z"}, "P");
  std::vector<int> ptr(4, -1);
  std::vector<CS::Vec3> tr(4);
  int order = 0;
  CS::Get_Stabilizer({0.1f, 0.2f, 0.3f}, pb1, order, ptr, tr);
  EXPECT_EQ(order, 1);
  EXPECT_EQ(ptr[0], 1);
  EXPECT_EQ(ptr[1], 0);
  CS::Get_Stabilizer({0, 0, 0}, pb1, order, ptr, tr);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(ptr[1], 2);
  EXPECT_EQ(tr[1], CS::Vec3{});
  CS::Get_Stabilizer({0.5f, 0, 0}, pb1, order, ptr, tr);
  EXPECT_EQ(order, 2);
  EXPECT_EQ(tr[1], (CS::Vec3{1, 0, 0}));
}

// The orbit is split by a subgroup given as operator numbers padded with zeros, and ind holds the
// part each point belongs to. Under the identity alone each of the four points is its own part.
// The twofold axis joins points 1 and 2, and also 3 and 4, because it sends -x,-y,-z to x,-y,z.
TEST(Orbits, SubOrbits) {
  const auto p2m = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "P");
  std::vector<CS::Vec3> orb(4);
  std::vector<int> ind(4, -1);
  int n = 0;
  const std::vector<int> only_identity = {1, 0, 0, 0};
  CS::Get_SubOrbits({0.1f, 0.2f, 0.3f}, p2m, only_identity, n, orb, ind);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(ind, (std::vector<int>{1, 2, 3, 4}));
  const std::vector<int> twofold = {1, 2, 0, 0};
  CS::Get_SubOrbits({0.1f, 0.2f, 0.3f}, p2m, twofold, n, orb, ind);
  EXPECT_EQ(ind, (std::vector<int>{1, 1, 2, 2}));
}

// Images of a position text are collected as texts. Of the four images of x,0,0 only x,0,0 and
// -x,0,0 differ, and the unused entries are emptied. Such a text has a singular rotation, so the
// reader's message remains in Symm_Error_Text while the flag is down; callers must go by the flag.
TEST(Orbits, WyckoffOrbit) {
  const auto p2m = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "P");
  std::vector<std::string> list(4, "junk");
  int n = 0;
  CS::Wyckoff_Orbit(p2m, "x,0,0", n, list);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[0], "x,0,0");
  EXPECT_EQ(list[1], "-x,0,0");
  EXPECT_EQ(list[2], "");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, " The above operator is wrong: x,0,0");
  CS::Wyckoff_Orbit(p2m, " 0,0,0", n, list);
  EXPECT_EQ(n, 1);
  CS::Wyckoff_Orbit(p2m, "   ", n, list);
  EXPECT_EQ(n, 0);
  // images that differ by a centring vector count once
  const auto c2m = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "C", {{0.5f, 0.5f, 0}});
  // The four images fall into pairs: (1/4,1/4,0) and (-1/4,-1/4,0) differ by (1/2,1/2,0), and so
  // do the other two modulo whole cells. Two positions remain.
  CS::Wyckoff_Orbit(c2m, "1/4,1/4,0", n, list);
  EXPECT_EQ(n, 2);
}

// The six coefficients run B11, B22, B33, B12, B13, B23. Each gets the number, from 1, of the
// coefficient it depends on and a factor to multiply it by. Code 1 with 0.5 in fourth place means
// B12 = B11/2. A coefficient forced to zero keeps a code but has factor 0.
TEST(DisplacementRelations, SingleOperators) {
  struct Case {
    const char* op;
    std::array<int, 6> codes;
    std::array<float, 6> mult;
  };
  const Case cases[] = {
      {"x,y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"-x,-y,z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      {"x,y,-z", {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 0, 0}},
      // a fourfold axis along z: B22 = B11, B12 = B13 = B23 = 0
      {"-y,x,z", {1, 1, 3, 4, 5, 6}, {1, 1, 1, 0, 0, 0}},
      // a threefold axis on hexagonal axes: B22 = B11, B12 = B11/2
      {"-y,x-y,z", {1, 1, 3, 1, 5, 6}, {1, 1, 1, 0.5f, 0, 0}},
      // a twofold axis along [110]: B22 = B11, B23 = -B13
      {"y,x,-z", {1, 1, 3, 4, 5, 5}, {1, 1, 1, 1, 1, -1}},
      // a threefold axis along [111]
      {"z,x,y", {1, 1, 1, 4, 4, 4}, {1, 1, 1, 1, 1, 1}},
      // a reading failure at the first character: a zero rotation
      {"q,y,z", {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    std::array<int, 6> codes;
    std::array<float, 6> mult;
    CS::Sym_B_Relations_St(c.op, codes, mult);
    EXPECT_FALSE(CS::Symm_Error_Flag) << c.op;
    EXPECT_EQ(codes, c.codes) << c.op;
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(mult[k], c.mult[k]) << c.op << " coefficient " << k + 1;
  }
}

TEST(DisplacementRelations, TensorsOfTheRelationsAreInvariant) {
  // every tensor built from the relations satisfies R B R^T = B
  for (const CS::IMat3& r : CS::Rot_Ref_Table) {
    // The rotation enters the product twice, so a change of sign cancels; testing both signs
    // covers the improper operators too.
    for (int s : {1, -1}) {
      CS::IMat3 w = r;
      for (auto& row : w)
        for (int& v : row) v *= s;
      std::array<int, 6> codes;
      std::array<float, 6> mult;
      CS::Sym_B_Relations_Op(w, codes, mult);
      ASSERT_FALSE(CS::Symm_Error_Flag);
      // The six values are all different, so a wrong link between two coefficients shows up as a
      // difference instead of cancelling.
      const float free_value[6] = {1.3f, 0.7f, 2.1f, 0.3f, -0.4f, 0.9f};
      float b6[6];
      // Codes count from 1, hence the - 1. A dependent coefficient takes the value of the one it
      // points to, times its factor.
      for (int k = 0; k < 6; ++k) b6[k] = mult[k] * free_value[codes[k] - 1];
      const float b[3][3] = {{b6[0], b6[3], b6[4]}, {b6[3], b6[1], b6[5]}, {b6[4], b6[5], b6[2]}};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          // Each element is the sum over k and l of R[i][k] B[k][l] R[j][l], that is, R B R^T
          // written out.
          float v = 0;
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) v += static_cast<float>(w[i][k] * w[j][l]) * b[k][l];
          EXPECT_NEAR(v, b[i][j], 1e-5);
        }
    }
  }
}

// Spgr_Equal compares the operator texts regardless of order. Only SymopSymb is changed below, so
// the texts alone decide the outcome; trailing blanks do not count.
TEST(SpaceGroupRecord, EqualityIsSetEquality) {
  const auto a = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"}, "P");
  auto b = group({"x,y,z", "x,-y,z", "-x,-y,-z", "-x,y,-z"}, "P");
  EXPECT_TRUE(CS::Spgr_Equal(a, a));
  EXPECT_TRUE(CS::Spgr_Equal(a, b));
  // repeated texts in one list are no match for a list with other texts
  b.SymopSymb = {"x,y,z", "x,y,z", "-x,-y,-z", "-x,y,-z"};
  // Each text of b occurs in a, so a check in one direction only would call them equal. Both
  // orders of the arguments are tried for that reason.
  EXPECT_FALSE(CS::Spgr_Equal(b, a));
  EXPECT_FALSE(CS::Spgr_Equal(a, b));
  b.SymopSymb = {"x,y,z   ", "x,-y,z", "-x,-y,-z", "-x,y,-z"};
  EXPECT_TRUE(CS::Spgr_Equal(a, b));
  // The rotations are those of a, but two operators carry a shift of 1/2 along y, which is enough
  // to make the groups differ.
  const auto c = group({"x,y,z", "-x,y+1/2,-z", "-x,-y,-z", "x,-y+1/2,z"}, "P");
  EXPECT_FALSE(CS::Spgr_Equal(a, c));
}
