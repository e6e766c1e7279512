// Records, single-reflection operations, asymmetric unit and generation.
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

#include "lib/crystal/reflct_util/tests/test_support.h"

namespace {

using namespace TELK_Reflections_Utilities;
using namespace refl_test;

// A list that was filled before must come back from Init_RefList with the new size and every field
// zeroed, not just shortened or extended.
TEST(ReflectionRecords, InitRefList) {
  Reflection_List_Type list;
  Init_RefList(list, 100);
  list.Ref[5].Fobs = 3.0f;
  // Entry 0 survives a cut from 100 to 3 entries, so a plain resize would leave {1, 2, 3} in it
  // and fail the loop below.
  list.Ref[0].H = {1, 2, 3};
  Init_RefList(list, 3);
  ASSERT_EQ(list.NRef, 3);
  ASSERT_EQ(list.Ref.size(), 3u);
  for (const auto& r : list.Ref) {
    EXPECT_EQ(r.H, (IVec3{0, 0, 0}));
    EXPECT_EQ(r.Mult, 0);
    for (float v : {r.Fobs, r.Fc, r.SFobs, r.S, r.Free_1, r.Phase, r.F_Real, r.F_Imag, r.Free_2, r.Free_3})
      EXPECT_EQ(v, 0.0f);
  }
  Init_RefList(list);
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
  Init_RefList(list, 0);
  EXPECT_EQ(list.NRef, 0);
  // A negative count is stored in NRef as given while the vector stays empty, so NRef and
  // Ref.size() can differ after this call.
  Init_RefList(list, -2);
  EXPECT_EQ(list.NRef, -2);
  EXPECT_TRUE(list.Ref.empty());
}

TEST(SingleReflections, SinThetaOverLambdaAndImages) {
  const auto c = cell(4, 4, 4);
  EXPECT_EQ(Hs_I({0, 0, 0}, c), 0.0f);
  // sin(theta)/lambda is 1/(2d); with d = 4 for (1,0,0) that gives 0.125.
  EXPECT_NEAR(Hs_I({1, 0, 0}, c), 0.125f, 1e-7);
  EXPECT_NEAR(Hs_R({1.0f, 0, 0}, c), 0.125f, 1e-7);
  Sym_Oper_Type op;
  // The rotation is deliberately not symmetric, to fix the side of the product. Row vector times
  // matrix sends (1,2,3) to (-2,1,3); matrix times column vector would give (2,-1,3).
  op.Rot = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  EXPECT_EQ(Hr_I({1, 2, 3}, op), (IVec3{-2, 1, 3}));
  // The two checks bracket the tolerance of the real-index comparison: a difference of 0.0001
  // still counts as equal, 0.001 does not.
  EXPECT_TRUE(Hkl_EqualR({1.0001f, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(Hkl_EqualR({1.001f, 2, 3}, {1, 2, 3}));
}

TEST(SingleReflections, AbsencesAndLatticeAbsences) {
  // The centring vector (1/2,1/2,0) gives (1,0,0) a phase of half a turn, hence absent, and
  // (1,1,0) a whole turn, hence present.
  const auto c222 = group("C 2 2 2");
  EXPECT_TRUE(Hkl_AbsentI({1, 0, 0}, c222));
  EXPECT_FALSE(Hkl_AbsentI({1, 1, 0}, c222));
  EXPECT_TRUE(Hkl_AbsentR({1, 0, 0}, c222));
  // A phase within 0.0002 of an integer does not make a reflection absent.
  Space_Group_Type g;
  // A group built by hand with a single identity rotation maps h onto itself, so the translation
  // alone decides the absence.
  g.General_Multip = g.Num_Ops = 1;
  g.SymOp.resize(1);
  g.SymOp[0].Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // h.t is 0.9999 for (1,0,0), which is 0.0001 from an integer and so within the tolerance. The
  // value 0.5 set next is far outside it.
  g.SymOp[0].Tr = {0.9999f, 0, 0};
  EXPECT_FALSE(Hkl_AbsentI({1, 0, 0}, g));
  g.SymOp[0].Tr = {0.5f, 0, 0};
  EXPECT_TRUE(Hkl_AbsentI({1, 0, 0}, g));

  const std::vector<Vec3> f{{0, 0, 0}, {0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}};
  // With a count of 1 just the zero vector is looked at, and that can make nothing absent.
  EXPECT_FALSE(Hkl_Lat_Absent({1, 0, 0}, f, 1));
  // Every centring vector counts: (1,0,0) is absent in an F lattice.
  EXPECT_TRUE(Hkl_Lat_Absent({0, 1, 0}, f, 4));
  // The second vector gives 0 for (1,0,0) and only the third gives 0.5, so a test that stopped
  // after the first non-zero vector would miss this absence.
  EXPECT_TRUE(Hkl_Lat_Absent({1, 0, 0}, f, 4));
  EXPECT_TRUE(Hkl_Lat_Absent({1, 1, 0}, f, 4));
  EXPECT_FALSE(Hkl_Lat_Absent({1, 1, 1}, f, 4));
  // All indices even or all odd give whole numbers with each F vector: (2,0,0) yields 0, 1 and 1.
  EXPECT_FALSE(Hkl_Lat_Absent({2, 0, 0}, f, 4));
  const std::vector<Vec3> r{{0, 0, 0}, {2.f / 3, 1.f / 3, 1.f / 3}, {1.f / 3, 2.f / 3, 2.f / 3}};
  EXPECT_FALSE(Hkl_Lat_Absent({1, 0, 1}, r, 3));   // -h+k+l = 0
  EXPECT_TRUE(Hkl_Lat_Absent({1, 0, 0}, r, 3));
  // The count of 10 is larger than the three vectors supplied; the routine has to stop at the end
  // of the table instead of reading past it.
  EXPECT_TRUE(Hkl_Lat_Absent({1, 0, 0}, r, 10));  // count cut to the table
}

TEST(SingleReflections, MultiplicityAndEquivalents) {
  const auto p222 = group("P 2 2 2");
  // The four rotations of P 2 2 2 send (1,0,0) to itself twice and to (-1,0,0) twice. Friedel's
  // law adds nothing new, so the answer is 2 with or without it.
  EXPECT_EQ(Hkl_MultI({1, 0, 0}, p222, true), 2);
  // Without Friedel's law: the distinct images (1,0,0) and (-1,0,0).
  EXPECT_EQ(Hkl_MultI({1, 0, 0}, p222, false), 2);
  EXPECT_EQ(Hkl_MultI({1, 2, 3}, p222, false), 4);
  // A general reflection has four distinct images, and their negatives are four more, which makes
  // 8 under Friedel's law.
  EXPECT_EQ(Hkl_MultR({1, 2, 3}, p222, true), 8);
  // The filler 9s show whether the routine clears the entries after the last image; list[2] has to
  // turn from (9,9,9) into zeros.
  std::vector<IVec3> list(8, IVec3{9, 9, 9});
  int m = 0;
  for (bool fr : {true, false}) {
    Hkl_Equiv_ListI({1, 0, 0}, p222, fr, m, list);
    ASSERT_EQ(m, 2);
    EXPECT_EQ(list[0], (IVec3{1, 0, 0}));
    EXPECT_EQ(list[1], (IVec3{-1, 0, 0}));
    EXPECT_EQ(list[2], (IVec3{0, 0, 0}));
  }
  // P 2/m (centre at the origin) and P 21/c: images and negatives without repeats.
  for (const char* s : {"P 1 2/m 1", "P 1 21/c 1"}) {
    const auto g = group(s);
    EXPECT_EQ(Hkl_MultI({1, 0, 0}, g, false), 2) << s;
    EXPECT_EQ(Hkl_MultI({1, 2, 3}, g, false), 4) << s;
    // Four entries are exactly enough for the general reflection of these groups, so listing
    // repeats or extra negatives would not fit.
    std::vector<IVec3> l2(4);
    Hkl_Equiv_ListI({1, 0, 0}, g, false, m, l2);
    EXPECT_EQ(m, 2) << s;
    Hkl_Equiv_ListI({1, 2, 3}, g, false, m, l2);
    EXPECT_EQ(m, 4) << s;
  }
  const auto p1 = group("P 1");
  // P 1 has just the identity, so h and -h are equivalent only when the Friedel argument is set.
  EXPECT_FALSE(Hkl_EquivI({1, 2, 3}, {-1, -2, -3}, p1));
  EXPECT_TRUE(Hkl_EquivI({1, 2, 3}, {-1, -2, -3}, p1, true));
  EXPECT_TRUE(Hkl_EquivR({1, 2, 3}, {-1, -2, -3}, p1, true));
}

TEST(SingleReflections, PhaseShiftUnitVectorAndEstimate) {
  Sym_Oper_Type op;
  op.Rot = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // The half translation turns (1,0,0) by 180 degrees and (2,0,0) by 360, which must wrap back to
  // 0. Half a turn is the same in either direction, so these numbers do not fix the sign of the
  // shift.
  op.Tr = {0.5f, 0, 0};
  IVec3 k{};
  float ph = -1;
  Hkl_Rpi({1, 0, 0}, 0.0f, op, k, ph);
  EXPECT_EQ(k, (IVec3{1, 0, 0}));
  EXPECT_FLOAT_EQ(ph, 180.0f);
  Hkl_Rpi({2, 0, 0}, 0.0f, op, k, ph);
  EXPECT_FLOAT_EQ(ph, 0.0f);
  Vec3 kr{};
  Hkl_Rpr({1, 0, 0}, 90.0f, op, kr, ph);
  // Whichever way the half turn goes, 90 + 180 and 90 - 180 both end at 270 once the result is
  // brought into the range from 0 to 360.
  EXPECT_FLOAT_EQ(ph, 270.0f);

  const auto hex = cell(3, 3, 5, 90, 90, 120);
  const Vec3 u = Unit_Cart_HklI({0, 0, 1}, hex);
  EXPECT_NEAR(u[2], 1.0f, 1e-6);
  const Vec3 u2 = Unit_Cart_HklR({1, 0, 0}, hex);
  EXPECT_NEAR(std::hypot(u2[0], u2[1], u2[2]), 1.0f, 1e-6);
  // In the hexagonal cell a* is perpendicular to c, so the unit vector of (1,0,0) has no z
  // component.
  EXPECT_NEAR(u2[2], 0.0f, 1e-6);
  // The zero reflection has no direction; the result is a zero vector, not the outcome of a
  // division by zero length.
  EXPECT_EQ(Unit_Cart_HklI({0, 0, 0}, hex), (Vec3{0, 0, 0}));

  // A reciprocal sphere of radius 2 * 0.5 has volume 4.189, so a cell of 100 holds about 418.9
  // points; 439 matches that plus 5 per cent, cut to an integer.
  EXPECT_EQ(Get_MaxNumRef(0.5f, 100.0f), 439);
  EXPECT_EQ(Get_MaxNumRef(0.5f, 100.0f, std::nullopt, 4), 219);
  // With both limits equal the shell is empty, yet 20 remains, which matches the 5 per cent margin
  // of the full sphere (20.9).
  EXPECT_EQ(Get_MaxNumRef(0.5f, 100.0f, 0.5f), 20);
  // A large cell to a high limit: the estimate stops at the largest int.
  EXPECT_EQ(Get_MaxNumRef(10.0f, 729000.0f), std::numeric_limits<int>::max());
  // The plain estimate is about 2.4e10, beyond the range of int, so a conversion that overflowed
  // could show up here as a negative count.
  EXPECT_GT(Get_MaxNumRef(10.0f, 729000.0f, std::nullopt, 1), 0);
}

// Asu_Hkl looks at h and -h alone and returns whichever lies in the asymmetric unit, or (0,0,0) if
// neither does. That is why (1,2,3) gives zero in P m -3 m although its mate (3,2,1) is inside.
TEST(AsymmetricUnit, RulesByClass) {
  struct Case {
    const char* group;
    IVec3 h, expect;
  };
  const std::vector<Case> cases = {
      {"P m -3 m", {3, 2, 1}, {3, 2, 1}},     {"P m -3 m", {-3, -2, -1}, {3, 2, 1}},
      {"P m -3 m", {1, 2, 3}, {0, 0, 0}},     {"P m -3 m", {1, 2, 0}, {0, 0, 0}},
      {"P 4/m m m", {2, 1, 0}, {2, 1, 0}},    {"P 4/m m m", {1, 2, 0}, {0, 0, 0}},
      {"P 42/n", {1, 0, 1}, {0, 0, 0}},       {"P 42/n", {0, 1, 1}, {0, 1, 1}},
      {"P m -3", {2, 1, 0}, {2, 1, 0}},       {"P m -3", {1, 2, 0}, {1, 2, 0}},
      {"P 1 21/c 1", {1, 0, -2}, {-1, 0, 2}}, {"P 1 21/c 1", {-1, 0, 2}, {-1, 0, 2}},
      {"P 1 21/c 1", {1, -1, 0}, {0, 0, 0}},  {"P 1 21/c 1", {-1, 1, 0}, {0, 0, 0}},
      {"P 1 21/c 1", {1, 1, 0}, {1, 1, 0}},   {"P -3", {0, 0, -2}, {0, 0, 2}},
      {"P -3", {1, -1, 1}, {0, 0, 0}},        {"P -3 1 m", {2, 1, -3}, {2, 1, -3}},
      {"P -3 m 1", {0, 4, 1}, {0, 4, 1}},     {"P -3 m 1", {4, 0, -1}, {4, 0, -1}},
      {"P m -3 m", {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const auto g = group(c.group);
    // A symbol that could not be read would otherwise look like a wrong asymmetric-unit rule.
    ASSERT_FALSE(TELK_Crystallographic_Symmetry::Symm_Error_Flag) << c.group;
    EXPECT_EQ(Asu_Hkl(c.h, g), c.expect) << c.group << " " << c.h[0] << c.h[1] << c.h[2];
  }
  // In contrast to Asu_Hkl, this call goes through the symmetry mates and so finds (3,2,1).
  EXPECT_EQ(Get_Hequiv_Asu({1, 2, 3}, group("P m -3 m")), (IVec3{3, 2, 1}));

  // Unique axis a.
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, -2, 0}, std::string("a")), (IVec3{0, 0, 0}));
  // The negative of this reflection is (1,-2,0), which the line above rejects, so neither member
  // of the pair qualifies.
  EXPECT_EQ(Asu_Hkl_Monoclinic({-1, 2, 0}, std::string("a")), (IVec3{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, 2, 0}, std::string("a")), (IVec3{1, 2, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({0, -1, 1}, std::string("a")), (IVec3{0, -1, 1}));
  // In the zone h = 0 the sign of l decides: (0,1,-1) is replaced by its negative (0,-1,1), which
  // the line above returns unchanged.
  EXPECT_EQ(Asu_Hkl_Monoclinic({0, 1, -1}, std::string("a")), (IVec3{0, -1, 1}));
  // An unknown axis letter yields the zero triple, whereas a blank text, a capital letter and a
  // missing argument are accepted.
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, 1, 0}, std::string("x")), (IVec3{0, 0, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, 1, 0}, std::string("  ")), (IVec3{1, 1, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, 1, 0}, std::string("B")), (IVec3{1, 1, 0}));
  EXPECT_EQ(Asu_Hkl_Monoclinic({1, -1, 0}), (IVec3{0, 0, 0}));
  // Setting texts "a1" and "-a1" pick axis a.
  auto g14 = group("P 1 21/c 1");
  for (const char* s : {"a1", "-a1"}) {
    g14.Setting_Choice = s;
    // The expected triple is the one that the explicit axis a call gives for the same reflection.
    EXPECT_EQ(Asu_Hkl({0, 1, -1}, g14), (IVec3{0, -1, 1})) << s;
  }
  // Groups without a table number choose by Laue text.
  Space_Group_Type g;
  g.Spg_Num = 0;
  g.Laue_Class = "-3m1";
  EXPECT_EQ(Asu_Hkl({1, 0, 0}, g), (IVec3{0, 0, 0}));
  g.Laue_Class = "-3m";
  EXPECT_EQ(Asu_Hkl({0, 4, 1}, g), (IVec3{0, 4, 1}));
  // Space groups are numbered 1 to 230. With 231 the Laue text is not consulted, though it is
  // still the "-3m" that worked with number 0.
  g.Spg_Num = 231;
  EXPECT_EQ(Asu_Hkl({0, 4, 1}, g), (IVec3{0, 0, 0}));
}

TEST(Generation, CubicExampleAllRoutines) {
  // In this cell S is sqrt(h2+k2+l2)/8. The sums 1 to 4 give 0.125 to 0.25, and the next, (2,1,0)
  // at 0.2795, is beyond the 0.26 limit, so four reflections are expected from each generator.
  const auto c = cell(4, 4, 4);
  const auto g = group("P m -3 m");
  std::vector<Reflect_Type> arr(50);
  // The value 7 marks each entry, so that the loop after the first check can tell a cleared tail
  // from an untouched one.
  for (auto& r : arr) r.Contribution = 7;
  int n = 0;
  // The limits are passed high first here and low first in the later call with three entries; both
  // orders must work.
  Hkl_Gen(c, g, true, 0.26f, 0.0f, n, arr);
  ASSERT_EQ(n, 4);
  const IVec3 hs[4] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
  const int ms[4] = {6, 12, 8, 6};
  const float ss[4] = {0.125f, 0.17678f, 0.21651f, 0.25f};
  // The generators fill different record types, so the check takes an accessor that returns index
  // triple, multiplicity and S.
  auto check4 = [&](auto get) {
    for (int i = 0; i < 4; ++i) {
      const auto [h, m, s] = get(i);
      EXPECT_EQ(h, hs[i]) << i;
      EXPECT_EQ(m, ms[i]) << i;
      EXPECT_NEAR(s, ss[i], 1e-5) << i;
    }
  };
  check4([&](int i) { return std::tuple{arr[i].H, arr[i].Mult, arr[i].S}; });
  for (std::size_t i = 4; i < arr.size(); ++i) EXPECT_EQ(arr[i].Contribution, 0);
  Hkl_Uni_Reflect(c, g, true, 0.0f, 0.26f, "s", n, arr);
  ASSERT_EQ(n, 4);
  check4([&](int i) { return std::tuple{arr[i].H, arr[i].Mult, arr[i].S}; });
  std::vector<Reflection_Type> full(6);
  // Entry 5 lies past the four results. Hkl_Uni_Reflection has to leave it alone, unlike Hkl_Gen,
  // which resets the tail.
  full[5].Fobs = 2.5f;
  Hkl_Uni_Reflection(c, g, true, 0.0f, 0.26f, "s", n, full);
  ASSERT_EQ(n, 4);
  check4([&](int i) { return std::tuple{full[i].H, full[i].Mult, full[i].S}; });
  EXPECT_EQ(full[5].Fobs, 2.5f);

  // The array is one entry short of the four reflections: n stops at its size, and the ones kept
  // are those with the smallest S.
  std::vector<Reflect_Type> three(3);
  Hkl_Gen(c, g, true, 0.0f, 0.26f, n, three);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(three[2].H, (IVec3{1, 1, 1}));

  Reflection_List_Type list;
  Init_RefList(list, 10);
  // In "r" mode the limits are d-spacings: 1.923 corresponds to S = 1/(2 * 1.923) = 0.26, the same
  // limit as in the "s" calls.
  Hkl_Uni_Refllist(c, g, true, 100.0f, 1.923f, "r", 100, list);
  ASSERT_EQ(list.NRef, 4);
  ASSERT_EQ(list.Ref.size(), 4u);
  check4([&](int i) { return std::tuple{list.Ref[i].H, list.Ref[i].Mult, list.Ref[i].S}; });
  for (const auto& r : list.Ref) EXPECT_EQ(r.Fobs + r.Fc + r.SFobs + r.Phase + r.F_Real + r.F_Imag, 0.0f);
  // A lower limit above every reflection: an empty list.
  Hkl_Uni_Refllist(c, g, true, 0.26f, 0.27f, "s", 100, list);
  // The window from 0.26 to 0.27 falls between (2,0,0) at 0.25 and (2,1,0) at 0.2795.
  EXPECT_EQ(list.NRef, 0);
  EXPECT_TRUE(list.Ref.empty());
}

TEST(Generation, FriedelPairsAndMonoclinicRanges) {
  const auto c = cell(4, 4, 4);
  const auto p1 = group("P 1");
  std::vector<Reflect_Type> arr(50);
  int n = 0;
  // Up to 0.13 only the six reflections of the type (1,0,0) fit, at S = 0.125. Without Friedel's
  // law P 1 lists all six, and with it one from each pair.
  Hkl_Uni_Reflect(c, p1, false, 0.0f, 0.13f, "s", n, arr);
  ASSERT_EQ(n, 6);
  int found = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(arr[i].Mult, 1);
    found += arr[i].H == IVec3{1, 0, 0} || arr[i].H == IVec3{-1, 0, 0};
  }
  EXPECT_EQ(found, 2);
  Hkl_Uni_Reflect(c, p1, true, 0.0f, 0.13f, "s", n, arr);
  EXPECT_EQ(n, 3);
  for (bool fr : {false, true}) {
    Hkl_Gen(c, p1, fr, 0.0f, 0.13f, n, arr);
    // Hkl_Gen lists one member of each pair whatever the flag says; the flag only changes the
    // multiplicity. Hkl_Uni_Reflect above changes the length of the list instead.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(arr[0].Mult, fr ? 2 : 1);
  }
  // P 21: without Friedel's law every mate that is not an equivalent is
  // listed too, also outside the half ranges of the scan; the centric zone
  // h0l comes once.
  const auto p21 = group("P 1 21 1");
  const auto mc = cell(4, 5, 6, 90, 100, 90);
  std::vector<Reflect_Type> fr(3000), an(3000);
  int nf = 0, na = 0, centric = 0;
  Hkl_Uni_Reflect(mc, p21, true, 0.0f, 0.3f, "s", nf, fr);
  Hkl_Uni_Reflect(mc, p21, false, 0.0f, 0.3f, "s", na, an);
  for (int i = 0; i < nf; ++i) centric += fr[i].H[1] == 0;
  EXPECT_GT(centric, 0);
  // A non-centric reflection appears together with its Friedel mate, a centric one alone. With 10
  // reflections under Friedel's law, 4 of them centric, 16 would be listed without it.
  EXPECT_EQ(na, 2 * nf - centric);
  // The twofold axis along b maps 0k0 onto itself, so such a reflection has one image and the
  // others have two.
  for (int i = 0; i < na; ++i) EXPECT_EQ(an[i].Mult, an[i].H[0] == 0 && an[i].H[2] == 0 ? 1 : 2);

  // Unique axis a: h from 0, k over the full range, l from 0.
  auto g = group("P 1 21/c 1");
  g.Setting_Choice = "a1";
  std::vector<Reflect_Type> big(3000);
  Hkl_Gen(mc, g, true, 0.0f, 0.4f, n, big);
  bool hneg = false, kneg = false;
  for (int i = 0; i < n; ++i) {
    hneg |= big[i].H[0] < 0;
    kneg |= big[i].H[1] < 0;
  }
  EXPECT_FALSE(hneg);
  // Negative k must occur, which shows that the scan really widened k for axis a and did not
  // merely leave out negative h.
  EXPECT_TRUE(kneg);
  // No number and no known Laue class: nothing.
  g.Spg_Num = 231;
  Hkl_Gen(mc, g, true, 0.0f, 0.4f, n, big);
  EXPECT_EQ(n, 0);
}

TEST(Generation, AllReflectionsAndLoopOrder) {
  const auto c = cell(4, 4, 4);
  const auto p1 = group("P 1");
  std::vector<Reflect_Type> arr(20);
  int n = 0;
  Hkl_Gen_Sxtal_Reflection(c, p1, 0.0f, 0.13f, n, arr);
  ASSERT_EQ(n, 6);
  // Without an order argument h changes slowest and l fastest, and no symmetry reduction takes
  // place: both signs are listed.
  const IVec3 order1[6] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(arr[i].H, order1[i]);
    EXPECT_EQ(arr[i].Mult, 1);
  }
  Hkl_Gen_Sxtal_Reflection(c, p1, 0.0f, 0.13f, n, arr, IVec3{1, 2, 3});
  // The order {1, 2, 3} makes h the fastest index and l the slowest.
  const IVec3 order2[6] = {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(arr[i].H, order2[i]);
  Reflection_List_Type list;
  // Limits of 0 to 1 on each index leave (0,0,1), (0,1,0) and (1,0,0); (1,1,0) already has S =
  // 0.177, above 0.13.
  Index_Limits lim{{{0, 1}, {0, 1}, {0, 1}}};
  Hkl_Gen_Sxtal_List(c, p1, 0.0f, 0.13f, n, list, std::nullopt, lim);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(list.NRef, 3);
  EXPECT_EQ(list.Ref[0].H, (IVec3{0, 0, 1}));
  // The centre at the origin doubles the multiplicity.
  Hkl_Gen_Sxtal_List(c, group("P -1"), 0.0f, 0.13f, n, list);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(list.Ref[0].Mult, 2);
}

}  // namespace

// Reflections at the d limit: one rule for every reflection, whatever the
// rounding of its S.  In a cubic cell every (h k l) with the same h2+k2+l2
// lies at the same d (Fm-3m, a = 20: (40 0 0) and (32 24 0) at 0.5 A); a
// limit at that d keeps them all.
TEST(Generation, LimitsAreTakenAsComputed) {
  // Reflections at the d-spacing limit are kept when their S in single
  // precision is within it and dropped when it is above, with no margin.
  struct Case {
    float a;
    const char* group;
    int n;  // h2 + k2 + l2 at the limit
  };
  const Case cases[] = {{20.0f, "F m -3 m", 1600}, {7.3f, "P m -3 m", 50},  {11.17f, "P m -3 m", 65},
                        {5.431f, "P m -3 m", 325}, {9.87f, "P m -3 m", 125}, {13.3f, "I m -3 m", 650}};
  int dropped = 0, kept_at = 0;
  for (const Case& k : cases) {
    const auto c = cell(k.a, k.a, k.a);
    const auto g = group(k.group);
    // The limit is worked out in double and then rounded to float, so its S may land just above or
    // just below that of the reflections at this d. For a = 20 and n = 1600 it is exactly 0.5.
    const float dmin = static_cast<float>(k.a / std::sqrt(static_cast<double>(k.n)));
    const float smax = 1.0f / (2.0f * dmin);
    Reflection_List_Type list;
    Init_RefList(list, 50000);
    Hkl_Uni_Refllist(c, g, true, 100.0f, dmin, "r", 50000, list);
    for (const auto& r : list.Ref) EXPECT_LE(r.S, smax) << k.a;
    // Running h >= kk >= l >= 0 visits each cubic form once; for n = 50 these are (5,4,3), (5,5,0)
    // and (7,1,0).
    for (int h = 0; h * h <= k.n; ++h)
      for (int kk = 0; kk <= h; ++kk)
        for (int l = 0; l <= kk; ++l) {
          const IVec3 hh{h, kk, l};
          if (h * h + kk * kk + l * l != k.n || Hkl_AbsentI(hh, g)) continue;
          bool listed = false;
          // The generator may list another member of the form, so the search goes by equivalence
          // and not by equal indices.
          for (const auto& r : list.Ref) listed = listed || Hkl_EquivI(r.H, hh, g, true);
          const bool inside = Hs_I(hh, c) <= smax;
          EXPECT_EQ(listed, inside) << "a = " << k.a << ": " << h << " " << kk << " " << l;
          (inside ? kept_at : dropped)++;
        }
  }
  // both sides of the limit are met
  EXPECT_GT(dropped, 0);
  EXPECT_GT(kept_at, 0);
}
