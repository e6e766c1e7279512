// Lattice centring: the lattice state, classification and closure of
// centring vectors, lattice translations.
#include <gtest/gtest.h>

#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;
using sg_test::op;

namespace {
void expect_vec(const CS::Vec3& a, const CS::Vec3& b) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], 1e-6);
}
}  // namespace

TEST(Lattice, Latsym) {
  CS::Latsym("p");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Char, 'P');
  EXPECT_EQ(CS::Lattice_Code, 1);
  EXPECT_EQ(CS::Lattice_Count, 1);
  CS::Latsym("-I 4bd 2c 3");
  EXPECT_EQ(CS::Lattice_Char, 'I');
  EXPECT_EQ(CS::Lattice_Count, 2);
  CS::Latsym("r");
  EXPECT_EQ(CS::Lattice_Code, 6);
  EXPECT_EQ(CS::Lattice_Count, 3);
  expect_vec(CS::Lattice_Vectors[1], {2.0f / 3, 1.0f / 3, 1.0f / 3});
  expect_vec(CS::Lattice_Vectors[2], {1.0f / 3, 2.0f / 3, 2.0f / 3});
  CS::Latsym(" F");
  EXPECT_EQ(CS::Lattice_Count, 4);
  expect_vec(CS::Lattice_Vectors[1], {0.5f, 0.5f, 0});
  expect_vec(CS::Lattice_Vectors[2], {0.5f, 0, 0.5f});
  expect_vec(CS::Lattice_Vectors[3], {0, 0.5f, 0.5f});

  const std::vector<CS::Vec3> v = {{0.25f, 0.25f, 0}, {0.5f, 0.5f, 0}};
  CS::Latsym("X", 2, v);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Char, 'Z');
  EXPECT_EQ(CS::Lattice_Code, 8);
  EXPECT_EQ(CS::Lattice_Count, 3);
  expect_vec(CS::Lattice_Vectors[1], v[0]);
  expect_vec(CS::Lattice_Vectors[2], v[1]);
  CS::Latsym("Z", 0, v);
  EXPECT_EQ(CS::Lattice_Count, 1);

  CS::Latsym("C");
  CS::Latsym("Q");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "Wrong Lattice Symbol Q");
  EXPECT_EQ(CS::Lattice_Count, 1);
  EXPECT_EQ(CS::Lattice_Code, 4);
  EXPECT_EQ(CS::Lattice_Char, 'Q');
  // a text without a letter decodes the letter examined before
  CS::Latsym("I");
  CS::Latsym(" - ");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Char, 'I');
  CS::Latsym("z");
  EXPECT_EQ(CS::Symm_Error_Text, "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(CS::Lattice_Char, 'z');
}

TEST(Lattice, LatsymCapacity) {
  // 191 centring vectors fit; 192, a negative count or a count beyond the
  // caller's list are refused and leave the state primitive
  std::vector<CS::Vec3> v(200, CS::Vec3{0.5f, 0.5f, 0.5f});
  CS::Latsym("Z", 191, v);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Count, 192);
  for (int n : {192, -1}) {
    CS::Latsym("Z", n, v);
    EXPECT_TRUE(CS::Symm_Error_Flag) << n;
    EXPECT_EQ(CS::Lattice_Count, 1);
  }
  CS::Latsym("Z", 3, std::span(v).first(2));
  EXPECT_TRUE(CS::Symm_Error_Flag);
}

TEST(Lattice, LatticeTypes) {
  struct Case {
    std::vector<CS::Vec3> v;
    const char* strict;
    const char* max_conv;
  };
  const Case cases[] = {
      {{}, "P", "P"},
      {{{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}}, "F", "F"},
      {{{0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "I", "I"},
      {{{0.25f, 0.25f, 0.25f}}, "Z", "P"},
      {{{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}}, "Z", "I"},
      {{{2.0f / 3, 1.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3, 2.0f / 3}}, "R", "R"},
      {{{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "Z", "F"},
  };
  for (const auto& c : cases) {
    std::string t;
    CS::Get_Lattice_Type(static_cast<int>(c.v.size()), c.v, t);
    EXPECT_EQ(t, c.strict);
    CS::Max_Conv_Lattice_Type(static_cast<int>(c.v.size()), c.v, t);
    EXPECT_EQ(t, c.max_conv);
  }
}

TEST(Lattice, CentringClosure) {
  std::vector<CS::Vec3> v(192);
  int n = 1;
  std::string t;
  v[0] = {1.0f / 3, 2.0f / 3, 2.0f / 3};
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t, "R");
  expect_vec(v[1], {2.0f / 3, 1.0f / 3, 1.0f / 3});

  n = 2;
  v[0] = {0, 0.5f, 0.5f};
  v[1] = {0.5f, 0, 0.5f};
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(t, "F");
  expect_vec(v[2], {0.5f, 0.5f, 0});

  n = 3;
  v[0] = v[1] = {0.5f, 0.5f, 0.5f};
  v[2] = {0, 0, 0};
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t, "I");

  n = 2;
  v[0] = v[1] = {0, 0, 0};
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(t, "P");

  // (1/8,0,0) closes to 7 vectors; a list of room for 4 is not overrun
  std::vector<CS::Vec3> small(4);
  n = 1;
  small[0] = {0.125f, 0, 0};
  CS::Get_Centring_Vectors(n, small, t);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(n, 4);
  n = 1;
  v[0] = {0.125f, 0, 0};
  CS::Init_Err_Symm();
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(t, "Z");
}

TEST(Lattice, TranslationsAndEquivalence) {
  EXPECT_TRUE(CS::Lattice_Trans({1, 0, -2}, "Q"));
  const CS::Vec3 body{0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(CS::Lattice_Trans(body, "I"));
  EXPECT_TRUE(CS::Lattice_Trans(body, "i "));
  EXPECT_TRUE(CS::Lattice_Trans({-0.5f, 1.5f, 0.5f}, "I"));
  for (const char* l : {"P", "F", "A", ""}) EXPECT_FALSE(CS::Lattice_Trans(body, l)) << l;
  const std::vector<CS::Vec3> c = {{0.5f, 0.5f, 0}};
  CS::Latsym("Z", 1, c);
  EXPECT_TRUE(CS::Lattice_Trans({0.5f, 0.5f, 0}, "Z"));
  EXPECT_FALSE(CS::Lattice_Trans({0.5f, 0.5f, 0}, "z"));

  EXPECT_TRUE(CS::Equiv_Symop(op("x,y,z"), op("x+1,y,z"), "P"));
  EXPECT_TRUE(CS::Equiv_Symop(op("x+1/2,y+1/2,z"), op("x,y,z"), "C"));
  EXPECT_TRUE(CS::Equiv_Symop(op("x+1/2,y+1/2,z"), op("x,y,z"), "c"));
  EXPECT_FALSE(CS::Equiv_Symop(op("x+1/2,y+1/2,z"), op("x,y,z"), "A"));
  EXPECT_TRUE(CS::Equiv_Symop(op("x+1/3,y+2/3,z+2/3"), op("x,y,z"), "R"));
  EXPECT_FALSE(CS::Equiv_Symop(op("x+1/2,y+1/2,z"), op("x,y,z"), "z"));
  EXPECT_FALSE(CS::Equiv_Symop(op("-x,y,z"), op("x,y,z"), "P"));
}

TEST(Lattice, AllocateCentring) {
  CS::Lat_Cent_Type l;
  CS::Allocate_Lattice_Centring(l, 5);
  EXPECT_EQ(l.LTr.rows(), 3);
  EXPECT_EQ(l.LTr.cols(), 5);
  EXPECT_EQ(l.Num_Vectors, 5);
  CS::Allocate_Lattice_Centring(l, 5, true);
  EXPECT_EQ(l.LTr.rows(), 4);
  EXPECT_EQ(l.LTr(3, 4), 0.0f);
  CS::Allocate_Lattice_Centring(l, -1);
  EXPECT_TRUE(l.LTr.empty());
  EXPECT_EQ(l.Num_Vectors, -1);
  EXPECT_EQ(l.Aux_Flag, 0);
}

#include "lib/symmetry/magnetic/magnetic_symmetry.h"

TEST(SpaceGroupRecord, Defaults) {
  const CS::Space_Group_Type g;
  EXPECT_EQ(g.Spg_Num, 0);
  EXPECT_EQ(g.Centred, 0);
  EXPECT_EQ(g.Wyckoff_Block.Num_Orbits, 0);
  EXPECT_TRUE(g.SymOp.empty());
  EXPECT_FALSE(CS::Spgr_Equal(g, g));  // no operators
  const TELK_Magnetic_Symmetry::Magnetic_Space_Group_Type m;
  EXPECT_TRUE(m.M_cell);
  EXPECT_FALSE(m.MxMyMz);
}
