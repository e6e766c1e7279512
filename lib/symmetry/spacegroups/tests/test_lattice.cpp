// Lattice centring: the lattice state, classification and closure of
// centring vectors, lattice translations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/tests/test_support.h"

namespace CS = TELK_Crystallographic_Symmetry;
using sg_test::op;

namespace {
// Letters, centring vectors and operator pairs go through the lattice routines, and both the
// results and the state left behind are checked. Latsym writes shared globals (letter, code,
// count, vectors and the error flag) that later calls read, so the order of calls inside a test
// matters. Closure instead works in place on the caller's list and count. This helper compares
// vectors component by component, because thirds are not exact in float.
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
  // Given explicit vectors, the routine stores the letter Z whatever letter was passed. Two
  // vectors plus the zero translation make a count of 3.
  CS::Latsym("X", 2, v);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Char, 'Z');
  EXPECT_EQ(CS::Lattice_Code, 8);
  EXPECT_EQ(CS::Lattice_Count, 3);
  expect_vec(CS::Lattice_Vectors[1], v[0]);
  expect_vec(CS::Lattice_Vectors[2], v[1]);
  // The count argument decides, not the length of the list: with 0 the two vectors in v are
  // ignored and only the zero translation remains.
  CS::Latsym("Z", 0, v);
  EXPECT_EQ(CS::Lattice_Count, 1);

  // C is decoded first so that the refused Q has a state to disturb: the count falls back to 1 and
  // the letter becomes Q, but the code keeps the value it had before.
  CS::Latsym("C");
  CS::Latsym("Q");
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Symm_Error_Text, "Wrong Lattice Symbol Q");
  EXPECT_EQ(CS::Lattice_Count, 1);
  EXPECT_EQ(CS::Lattice_Code, 4);
  EXPECT_EQ(CS::Lattice_Char, 'Q');
  // a text without a letter decodes the letter examined before
  CS::Latsym("I");
  // No reset stands between the refused Q and this check, so a successful Latsym call must lower
  // the error flag itself.
  CS::Latsym(" - ");
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Char, 'I');
  // Z without vectors is refused, and the letter stays in the case it was typed, unlike the p that
  // became P above.
  CS::Latsym("z");
  EXPECT_EQ(CS::Symm_Error_Text, "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(CS::Lattice_Char, 'z');
}

TEST(Lattice, LatsymCapacity) {
  // 191 centring vectors fit; 192, a negative count or a count beyond the
  // caller's list are refused and leave the state primitive
  std::vector<CS::Vec3> v(200, CS::Vec3{0.5f, 0.5f, 0.5f});
  // The capacity of 192 includes the zero translation, which leaves room for 191 vectors from the
  // caller.
  CS::Latsym("Z", 191, v);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(CS::Lattice_Count, 192);
  for (int n : {192, -1}) {
    CS::Latsym("Z", n, v);
    EXPECT_TRUE(CS::Symm_Error_Flag) << n;
    EXPECT_EQ(CS::Lattice_Count, 1);
  }
  // The span holds two vectors while the count claims three; the routine has to compare them
  // before it reads the list.
  CS::Latsym("Z", 3, std::span(v).first(2));
  EXPECT_TRUE(CS::Symm_Error_Flag);
}

// Each set is classified twice. Get_Lattice_Type names the set as given and falls back to Z, while
// Max_Conv_Lattice_Type names a conventional lattice contained in it. For the vectors
// (1/4,1/4,1/4) and (1/2,1/2,1/2) the first gives Z and the second gives I. When both the F
// vectors and the body centre are present, F wins over I.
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

// Get_Centring_Vectors uses n both ways: generators in, closed set out, with the new vectors
// appended to the same list. The list must therefore be longer than the input. Twice (1/3,2/3,2/3)
// is (2/3,4/3,4/3), which reduces to (2/3,1/3,1/3), so one generator becomes two vectors and the
// letter R. The zero vector is not counted here, unlike in Lattice_Count.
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
  // Duplicates and the zero vector are removed, so three entries shrink to one.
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
  // The short list has just raised the flag; it is cleared so that the next check speaks only for
  // the call with enough room.
  CS::Init_Err_Symm();
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_FALSE(CS::Symm_Error_Flag);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(t, "Z");
}

// The closure of vectors on the twelfths grid is the group they generate
// modulo whole cells, found here by integer sums; vectors a little off the
// grid (as sums of float twelfths come out) close the same way.
TEST(Lattice, CentringClosureIsTheGeneratedGroup) {
  using Key = std::array<int, 3>;
  // Maps a vector to whole twelfths in 0 to 11. Rounding removes float drift, and the added 12
  // before the second remainder handles negatives: -5/12 gives -5, then 7. A component just under
  // 1 rounds to 12 and becomes 0.
  auto twelfths = [](const CS::Vec3& v) {
    Key k{};
    for (int c = 0; c < 3; ++c)
      k[static_cast<std::size_t>(c)] = ((static_cast<int>(std::lround(12.0f * v[c])) % 12) + 12) % 12;
    return k;
  };
  // Grows the set from zero by adding each generator to each member until a pass adds nothing. In
  // a finite group repeated sums also reach the inverses, so no subtraction is needed.
  auto generated = [](const std::vector<Key>& gens) {
    std::set<Key> g{{0, 0, 0}};
    for (bool grew = true; grew;) {
      grew = false;
      // A copy of the set is walked, so sums inserted during a pass are not visited until the next
      // one.
      for (const Key a : std::vector<Key>(g.begin(), g.end()))
        for (const Key& b : gens) {
          const Key s{(a[0] + b[0]) % 12, (a[1] + b[1]) % 12, (a[2] + b[2]) % 12};
          // The insert stands before the || so that it runs for each sum even when grew is already
          // true.
          grew = g.insert(s).second || grew;
        }
    }
    // The zero vector seeded the search but is absent from the routine's result, so it goes before
    // the comparison.
    g.erase({0, 0, 0});
    return g;
  };
  struct Case {
    std::vector<CS::Vec3> v;
    const char* type;
  };
  // Twelve times this drift is about 2e-5 of a grid step, far too small to change the rounding in
  // twelfths.
  const float d = 1.6e-6f;  // drift of float sums of twelfths
  const std::vector<Case> cases = {
      {{{2.0f / 3, 1.0f / 3, 1.0f / 3}, {0.5f, 0.5f, 0}}, "Z"},
      {{{0, 0.5f, 5.0f / 12}, {0, 10.0f / 12, 0}, {0, 1.0f / 12, 0}}, "Z"},
      {{{0, 0.5f + d / 8, 5.0f / 12 - d / 8}, {0, 10.0f / 12 - d / 8, 0}, {0, 1.0f / 12 + d / 8, 0}}, "Z"},
      {{{0.25f, 0.5f, 0}, {0, 0.25f, 0.75f}, {1.0f / 6, 0, 0.5f}}, "Z"},
      {{{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, "Z"},
      {{{0.5f - d, 0.5f + d, 0.5f}}, "I"},
      {{{1.0f / 3 + d, 2.0f / 3, 2.0f / 3 - d}, {2.0f / 3, 1.0f / 3 + d, 1.0f / 3}}, "R"},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    std::vector<CS::Vec3> v(192);
    std::copy(c.v.begin(), c.v.end(), v.begin());
    std::vector<Key> gens;
    for (const CS::Vec3& x : c.v) gens.push_back(twelfths(x));
    const std::set<Key> expected = generated(gens);
    int n = static_cast<int>(c.v.size());
    std::string t;
    CS::Init_Err_Symm();
    CS::Get_Centring_Vectors(n, v, t);
    EXPECT_FALSE(CS::Symm_Error_Flag) << k;
    EXPECT_EQ(t, c.type) << k;
    // Stops here on a wrong count, before n is used to index the list. Equal counts together with
    // equal sets below also rule out duplicates, while the order of the vectors stays free.
    ASSERT_EQ(n, static_cast<int>(expected.size())) << k;
    std::set<Key> got;
    for (int i = 0; i < n; ++i) got.insert(twelfths(v[static_cast<std::size_t>(i)]));
    EXPECT_EQ(got, expected) << k;
  }
  // the twelfths along every edge make 1727 vectors: the list's 192 fill and the error says so
  std::vector<CS::Vec3> v(192);
  v[0] = {1.0f / 12, 0, 0};
  v[1] = {0, 1.0f / 12, 0};
  v[2] = {0, 0, 1.0f / 12};
  int n = 3;
  std::string t;
  CS::Init_Err_Symm();
  CS::Get_Centring_Vectors(n, v, t);
  EXPECT_TRUE(CS::Symm_Error_Flag);
  EXPECT_NE(CS::Symm_Error_Text.find("Too many centring vectors"), std::string::npos) << CS::Symm_Error_Text;
  EXPECT_EQ(n, 192);
  EXPECT_EQ(t, "Z");
}

// Lattice_Trans accepts whole-cell shifts under any of the letters tried, even Q, and otherwise
// compares modulo whole cells: (-1/2,3/2,1/2) is the body centre. Equiv_Symop asks for equal
// rotations and a translation difference that is a lattice translation.
TEST(Lattice, TranslationsAndEquivalence) {
  EXPECT_TRUE(CS::Lattice_Trans({1, 0, -2}, "Q"));
  const CS::Vec3 body{0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(CS::Lattice_Trans(body, "I"));
  EXPECT_TRUE(CS::Lattice_Trans(body, "i "));
  EXPECT_TRUE(CS::Lattice_Trans({-0.5f, 1.5f, 0.5f}, "I"));
  for (const char* l : {"P", "F", "A", ""}) EXPECT_FALSE(CS::Lattice_Trans(body, l)) << l;
  const std::vector<CS::Vec3> c = {{0.5f, 0.5f, 0}};
  // The letter Z carries no vectors of its own, so they come from the state this call leaves.
  // Without it the next check would depend on whatever ran before. Lower case z does not select
  // them.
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

// The matrix has one column per vector and three rows, or a zeroed fourth row when the extra
// argument is true. A negative count gives an empty matrix, yet Num_Vectors still holds the -1
// passed in.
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

// A default record has no operators, and Spgr_Equal then answers false even for a record compared
// with itself.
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
