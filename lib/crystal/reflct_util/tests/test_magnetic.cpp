// Reflections of magnetic space groups.
#include <gtest/gtest.h>

#include "lib/crystal/reflct_util/tests/test_support.h"

namespace {

using namespace TELK_Reflections_Utilities;
using namespace refl_test;
namespace MS = TELK_Magnetic_Symmetry;

using IMat3 = TELK_Crystallographic_Symmetry::IMat3;
constexpr IMat3 One{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// One operator as the tests write it: rotation, translation in fractions of the cell, and theta, 1
// or -1 for time reversal.
struct Op {
  IMat3 r;
  Vec3 t;
  int theta;
};

// Expansion along the first row; 1 for a proper rotation and -1 for an improper one, which mgroup
// uses as a sign.
int det(const IMat3& r) {
  return r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
         r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
}

// Fills the group directly, with no symbol lookup. Multip counts all operators given, while
// nreduced leaves out those that only add a centring or anti-translation: the body-centred group
// below has two operators and nreduced 1. The default latt holds the zero translation, so Num_Lat
// is 1 for a primitive lattice.
MS::Magnetic_Space_Group_Type mgroup(int kind, const std::vector<Op>& ops, int nreduced,
                                     std::vector<Vec3> latt = {{0, 0, 0}}, std::vector<Vec3> alatt = {}) {
  MS::Magnetic_Space_Group_Type g;
  g.MagType = kind;
  g.Multip = static_cast<int>(ops.size());
  g.NumOps = nreduced;
  for (const Op& o : ops) {
    g.SymOp.push_back({o.r, o.t});
    TELK_Crystallographic_Symmetry::MSym_Oper_Type m;
    // A moment is an axial vector, so its matrix is det x theta x R. Inversion without time
    // reversal gives -1 x 1 x -1 = 1 on the diagonal and leaves the moment alone; the identity
    // with theta -1 reverses it. SymOp and MSymOp grow together, so one index means the same
    // operator in both.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.Rot[i][j] = det(o.r) * o.theta * o.r[i][j];
    g.MSymOp.push_back(m);
  }
  g.Num_Lat = static_cast<int>(latt.size());
  g.Latt_trans = latt;
  g.Num_aLat = static_cast<int>(alatt.size());
  g.aLatt_trans = alatt;
  return g;
}

TEST(MagneticReflections, TestsOnSingleReflections) {
  const auto p1 = mgroup(1, {{One, {0, 0, 0}, 1}}, 1);
  // The pair h, -h counts as two even when the identity is the sole operator, and the zero triple
  // gets no special value.
  EXPECT_EQ(Hkl_Mult_Sh({0, 0, 0}, p1), 2);
  EXPECT_EQ(Hkl_Mult_Sh({1, 2, 3}, p1), 2);
  EXPECT_TRUE(Hkl_Equiv_Sh({1, 2, 3}, {-1, -2, -3}, p1));
  EXPECT_FALSE(Hkl_Equiv_Sh({1, 2, 3}, {1, 2, -3}, p1));
  EXPECT_FALSE(MHkl_Absent({1, 2, 3}, p1));
  // Kind 2: every magnetic reflection absent.
  EXPECT_TRUE(MHkl_Absent({1, 0, 0}, mgroup(2, {{One, {0, 0, 0}, 1}, {One, {0, 0, 0}, -1}}, 1)));
  // Kind 4 without anti-translations: absent everywhere.
  EXPECT_TRUE(MHkl_Absent({0, 0, 1}, mgroup(4, {{One, {0, 0, 0}, 1}}, 1)));
  // Kind 4 with the anti-translation (0,0,1/2): present for l odd.
  const auto p1c = mgroup(4, {{One, {0, 0, 0}, 1}, {One, {0, 0, 0.5f}, -1}}, 1, {{0, 0, 0}}, {{0, 0, 0.5f}});
  EXPECT_FALSE(MHkl_Absent({1, 2, 1}, p1c));
  // The two operators add 1 - (-1)^l: 2 for l = 1, but 0 for l = 2.
  EXPECT_TRUE(MHkl_Absent({1, 2, 2}, p1c));
  // A 4-fold screw (h.t = 1/4) adds nothing; the 41 axis along c with a
  // moment along it leaves (0,0,1) magnetic.
  const IMat3 r4{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const IMat3 r2{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  const IMat3 r4m{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  const auto p41 = mgroup(1, {{One, {0, 0, 0}, 1}, {r4, {0, 0, 0.25f}, 1}, {r2, {0, 0, 0.5f}, 1},
                              {r4m, {0, 0, 0.75f}, 1}}, 4);
  EXPECT_FALSE(MHkl_Absent({0, 0, 1}, p41));
  // The nuclear phases 0, 1/4, 1/2 and 3/4 of a turn sum to zero; for l = 4 they are whole turns
  // and the four terms add up.
  EXPECT_TRUE(Hkl_Absent_Sh({0, 0, 1}, p41));
  EXPECT_FALSE(Hkl_Absent_Sh({0, 0, 4}, p41));
  // Centring translations among the operators: body-centring absences.
  const auto i1 = mgroup(1, {{One, {0, 0, 0}, 1}, {One, {0.5f, 0.5f, 0.5f}, 1}}, 1,
                         {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  // The centring adds a phase of 1/2 for (1,0,0), giving 1 - 1 = 0, and a whole turn for (1,1,0),
  // giving 2.
  EXPECT_TRUE(Hkl_Absent_Sh({1, 0, 0}, i1));
  EXPECT_FALSE(Hkl_Absent_Sh({1, 1, 0}, i1));
}

TEST(MagneticReflections, SixFoldScrewUsesExactPhases) {
  // P 61 with moments: (0,0,2) has no magnetic structure factor, (0,0,1) has.
  std::vector<Op> ops;
  const IMat3 r6{{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  IMat3 r = One;
  for (int n = 0; n < 6; ++n) {
    // Operator n is the n-th power of the 6-fold rotation with translation n/6. A sixth has no
    // exact float value, so the zero sums expected below must be recognised despite rounding.
    ops.push_back({r, {0, 0, static_cast<float>(n) / 6.0f}, 1});
    // q must start at zero because the product is accumulated in it.
    IMat3 q{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) q[i][j] += r6[i][k] * r[k][j];
    r = q;
  }
  const auto p61 = mgroup(1, ops, 6);
  // Moment components across the axis turn by 60 degrees per step and axial ones stay fixed. The
  // phase turns by 60 degrees x l, so the sum survives across the axis for l = 1 and along it for
  // l = 6, while for l = 2 and 3 both cancel.
  EXPECT_FALSE(MHkl_Absent({0, 0, 1}, p61));
  EXPECT_TRUE(MHkl_Absent({0, 0, 2}, p61));
  EXPECT_TRUE(MHkl_Absent({0, 0, 3}, p61));
  EXPECT_FALSE(MHkl_Absent({0, 0, 6}, p61));
}

TEST(MagneticReflections, GenerationRepresentativesAndCodes) {
  const auto c = cell(4, 4, 4);
  const auto p1 = mgroup(1, {{One, {0, 0, 0}, 1}}, 1);
  // The three entries and n = -1 are leftovers that the first run has to replace.
  std::vector<Reflect_Type> list(3);
  int n = -1;
  // The smallest sin(theta)/lambda of this cell is 1/(2 x 4) = 0.125, so a limit of 0.1 admits
  // nothing.
  Hkl_Gen_Shub(c, p1, 0.1f, n, list);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(list.empty());
  // Values are 0.125 x sqrt(h2 + k2 + l2), the squares of the indices summed: 0.217 for (1,1,1) is
  // inside the limit, 0.25 for (2,0,0) is outside.
  Hkl_Gen_Shub(c, p1, 0.22f, n, list);
  ASSERT_EQ(n, 13);  // 6 + 12 + 8 reflections in Friedel pairs
  ASSERT_EQ(list.size(), 13u);
  bool has_1m1m1 = false, has_11m1 = false, has_01m1 = false, has_0m11 = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& r = list[i];
    EXPECT_EQ(r.Mult, 2);
    EXPECT_EQ(r.Contribution, 2);
    if (i) {
      EXPECT_LE(list[i - 1].S, r.S);
    }
    has_1m1m1 |= r.H == IVec3{1, -1, -1};
    has_11m1 |= r.H == IVec3{1, 1, -1};
    has_01m1 |= r.H == IVec3{0, 1, -1};
    has_0m11 |= r.H == IVec3{0, -1, 1};
    EXPECT_GE(r.H[0], 0);
  }
  EXPECT_TRUE(has_1m1m1);
  EXPECT_TRUE(has_11m1);
  // With h = 0 the sign of h cannot choose the member of the pair, so either may be listed, but
  // not both.
  EXPECT_TRUE(has_01m1 != has_0m11);

  // Kind 2: nuclear reflections only (code 0).
  const auto grey = mgroup(2, {{One, {0, 0, 0}, 1}, {One, {0, 0, 0}, -1}}, 1);
  Hkl_Gen_Shub(c, grey, 0.22f, n, list);
  ASSERT_EQ(n, 13);
  for (const auto& r : list) EXPECT_EQ(r.Contribution, 0);

  // Anti-translation (0,0,1/2) on a doubled c: l odd magnetic only, l even nuclear only.
  const auto cc = cell(4, 4, 8);
  const auto p1c = mgroup(4, {{One, {0, 0, 0}, 1}, {One, {0, 0, 0.5f}, -1}}, 1, {{0, 0, 0}}, {{0, 0, 0.5f}});
  Hkl_Gen_Shub(cc, p1c, 0.2f, n, list);
  // An empty list would let the loop below pass without testing anything.
  ASSERT_GT(n, 0);
  // The remainder is compared with 0, not 1, because -1 % 2 is -1 in C++.
  for (const auto& r : list) EXPECT_EQ(r.Contribution, r.H[2] % 2 != 0 ? 1 : 0) << r.H[2];

  // Lattice absences removed before the grouping.
  const auto i1 = mgroup(1, {{One, {0, 0, 0}, 1}, {One, {0.5f, 0.5f, 0.5f}, 1}}, 1,
                         {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  Hkl_Gen_Shub(c, i1, 0.3f, n, list);
  ASSERT_GT(n, 0);
  for (const auto& r : list) EXPECT_EQ((r.H[0] + r.H[1] + r.H[2]) % 2, 0);
}

}  // namespace
