// The little group and its irreps: dimensions against GAP's irreps of the
// finite quotients, and the projective relations on every space group.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

#include "tools/representations/little_group.h"
#include "tools/representations/little_group_detail.h"
#include "tools/representations/tests/reference_irreps.h"

namespace {
using namespace TELK_Representations;
namespace CS = TELK_Crystallographic_Symmetry;
using cd = std::complex<double>;

bool little_group(const Space_Group_Type& sg, const Vec3& k, Irreps_Record& rec, std::string& msg) {
  std::ostringstream listing;
  return Get_Little_Group(listing, sg, k, "GM", sg.HM_Symbol, rec, msg);
}

cd element(const Irreps_Record& r, int e, int g, int a, int b) {
  const int d = r.irrep_dim[e];
  return std::polar(static_cast<double>(r.irrep_mod[e][g][a * d + b]),
                    2.0 * std::numbers::pi * r.irrep_phase[e][g][a * d + b]);
}

struct Case {
  const char* group;
  Vec3 k;
  std::vector<int> dims;  // sorted
};

// Counts and dimensions measured with GAP (Irr of G_k/NL).
TEST(LittleGroupIrreps, DimensionsAgainstGap) {
  const std::vector<Case> cases = {
      {"P m -3 m", {0.5f, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2}},
      {"P 21/c", {0, 0.5f, 0}, {2}},
      {"P 42/m n m", {0, 0, 0.5f}, {2, 2, 2, 2}},
      {"F d -3 m", {1, 0.5f, 0}, {2, 2}},
      {"I a -3 d", {1, 1, 1}, {2, 2, 2, 6}},
      {"P 63/m m c", {1.0f / 3, 1.0f / 3, 0.5f}, {2, 2, 2}},
      {"P 4", {0, 0, 0.3f}, {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Space_Group_Type sg;
    CS::Set_SpaceGroup(c.group, sg);
    Irreps_Record rec;
    std::string msg;
    ASSERT_TRUE(little_group(sg, c.k, rec, msg)) << c.group << msg;
    std::vector<int> dims = rec.irrep_dim;
    std::sort(dims.begin(), dims.end());
    EXPECT_EQ(dims, c.dims) << c.group;
  }
}

// D(g1)D(g2) = exp(2 pi i k.T) D(g1 g2), unitarity and sum d^2 = |G_k/L| on
// the 230 groups at Gamma and at points of denominator 2 and 3.
TEST(LittleGroupIrreps, ProjectiveRelationsAllGroups) {
  const std::vector<Vec3> ks = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f},
                                {1.0f / 3, 1.0f / 3, 0}, {0, 0, 0.3f}};
  for (int num = 1; num <= 230; ++num) {
    Space_Group_Type sg;
    CS::Set_SpaceGroup(std::to_string(num), sg);
    for (const auto& k : ks) {
      Irreps_Record r;
      std::string msg;
      ASSERT_TRUE(little_group(sg, k, r, msg)) << num << msg;
      const int n = r.nsym_k;
      int sum = 0;
      for (int d : r.irrep_dim) sum += d * d;
      ASSERT_EQ(sum, n) << num;
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
          IMat3 R{};
          for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
              for (int m = 0; m < 3; ++m) R[i][j] += r.rot_k[a][i][m] * r.rot_k[b][m][j];
          int c = 0;
          while (r.rot_k[c] != R) ++c;
          double kt = 0;
          for (int i = 0; i < 3; ++i) {
            double t = r.trans_k[a][i] - r.trans_k[c][i];
            for (int m = 0; m < 3; ++m) t += r.rot_k[a][i][m] * r.trans_k[b][m];
            kt += k[i] * t;
          }
          const cd w = std::polar(1.0, 2.0 * std::numbers::pi * kt);
          for (int e = 0; e < r.nirreps; ++e) {
            const int d = r.irrep_dim[e];
            for (int i = 0; i < d; ++i)
              for (int j = 0; j < d; ++j) {
                cd p = 0;
                for (int m = 0; m < d; ++m) p += element(r, e, a, i, m) * element(r, e, b, m, j);
                ASSERT_LT(std::abs(p - w * element(r, e, c, i, j)), 2e-4) << num << " e" << e;
              }
          }
        }
      for (int e = 0; e < r.nirreps; ++e) {
        const int d = r.irrep_dim[e];
        for (int g = 0; g < n; ++g)
          for (int i = 0; i < d; ++i)
            for (int j = 0; j < d; ++j) {
              cd p = 0;
              for (int m = 0; m < d; ++m) p += element(r, e, g, i, m) * std::conj(element(r, e, g, j, m));
              ASSERT_LT(std::abs(p - (i == j ? 1.0 : 0.0)), 2e-4);
            }
      }
    }
  }
}

}  // namespace

namespace {

Seitz_Matrix seitz(std::array<int, 9> r, std::array<int, 3> t = {0, 0, 0}) {
  Seitz_Matrix s = Seitz_Identity();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s[i][j] = r[3 * i + j];
    s[i][3] = t[i];
  }
  return s;
}
const auto kInv = seitz({-1, 0, 0, 0, -1, 0, 0, 0, -1});
const auto k4z = seitz({0, -1, 0, 1, 0, 0, 0, 0, 1});
const auto k2z = seitz({-1, 0, 0, 0, -1, 0, 0, 0, 1});
const auto k3d = seitz({0, 0, 1, 1, 0, 0, 0, 1, 0});

// Characters times exp(-2 pi i k.t) per rotation: free of the translation
// chosen for each coset representative.
std::vector<std::vector<cd>> reduced_characters(const Irreps_Record& r, const Vec3& k, const std::vector<IMat3>& order) {
  std::vector<std::vector<cd>> out;
  for (int e = 0; e < r.nirreps; ++e) {
    std::vector<cd> chi;
    for (const IMat3& R : order) {
      int g = 0;
      while (r.rot_k[g] != R) ++g;
      cd c = 0;
      for (int a = 0; a < r.irrep_dim[e]; ++a) c += element(r, e, g, a, a);
      double kt = 0;
      for (int i = 0; i < 3; ++i) kt += static_cast<double>(k[i]) * r.trans_k[g][i];
      chi.push_back(c * std::polar(1.0, -2.0 * std::numbers::pi * kt));
    }
    out.push_back(chi);
  }
  return out;
}

}  // namespace

// Every irrep equals one irrep of the splitting of the regular projective
// representation (same character at every element), one to one.
TEST(LittleGroupIrreps, CharactersEqualReferenceUpToEquivalence) {
  const std::vector<Vec3> ks = {{0, 0, 0}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, {0, 0.5f, 0},
                                {1.0f / 3, 1.0f / 3, 0.5f}, {0, 0, 0.3f}, {1, 0.5f, 0}};
  for (int num = 1; num <= 230; ++num) {
    Space_Group_Type sg;
    CS::Set_SpaceGroup(std::to_string(num), sg);
    for (const auto& k : ks) {
      Irreps_Record r, ref;
      std::string msg;
      ASSERT_TRUE(little_group(sg, k, r, msg)) << num << msg;
      ASSERT_TRUE(Reference_Little_Group_Irreps(sg, k, ref, msg)) << num << msg;
      ASSERT_EQ(r.nsym_k, ref.nsym_k) << num;
      ASSERT_EQ(r.nirreps, ref.nirreps) << num;
      const auto a = reduced_characters(r, k, ref.rot_k), b = reduced_characters(ref, k, ref.rot_k);
      std::vector<bool> used(b.size(), false);
      for (std::size_t e = 0; e < a.size(); ++e) {
        int found = -1;
        for (std::size_t f = 0; f < b.size() && found < 0; ++f) {
          double diff = 0;
          for (std::size_t g = 0; g < a[e].size(); ++g) diff += std::abs(a[e][g] - b[f][g]);
          if (!used[f] && diff < 1e-3) found = static_cast<int>(f);
        }
        ASSERT_GE(found, 0) << "group " << num << " k " << k[0] << "," << k[1] << "," << k[2] << " irrep " << e + 1;
        used[found] = true;
      }
    }
  }
}

TEST(LittleGroupIrreps, ExtendByGenerator) {
  // Inversion added to the identity: E, -1 and the order 2.
  std::vector<Seitz_Matrix> t{Seitz_Identity()};
  int next = 1;
  Extend_By_Generator(kInv, t, next, 1);
  EXPECT_EQ(next, 2);
  EXPECT_TRUE(Seitz_Match(t[1], kInv));
  // A fourfold rotation added to the group of its square: E, 2, 4, 4.2.
  t = {Seitz_Identity(), k2z};
  next = 2;
  Extend_By_Generator(k4z, t, next, 2);
  ASSERT_EQ(next, 4);
  EXPECT_TRUE(Seitz_Match(t[2], k4z));
  EXPECT_TRUE(Seitz_Match(t[3], Seitz_Product(k4z, k2z)));
  // A generator already in the group leaves it as it was.
  Extend_By_Generator(k2z, t, next, 4);
  EXPECT_EQ(next, 4);
  // Translations are not reduced: {2x|1/2,0,0}{4z|0,0,1/4} keeps (12,0,-6).
  const Seitz_Matrix p = Seitz_Product(seitz({1, 0, 0, 0, -1, 0, 0, 0, -1}, {12, 0, 0}), seitz({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 6}));
  EXPECT_EQ(p[0][3], 12);
  EXPECT_EQ(p[2][3], -6);
  const Seitz_Matrix q = Seitz_Product(Seitz_Inverse(p), p);
  EXPECT_EQ(q, Seitz_Identity());
}

// The operator routines in list form: block comparison, the closure of
// generators placed at the top of a 48-place list, translations brought into
// 0..23 and the inverse.
TEST(LittleGroupIrreps, OperatorListRoutines) {
  const Seitz_Matrix s4 = seitz({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 6});
  const std::vector<Seitz_Matrix> A{s4, seitz({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 12})};
  EXPECT_TRUE(Equal_Operator_Block(3, A, 1, A, 2));
  EXPECT_FALSE(Equal_Operator_Block(4, A, 1, A, 2));
  EXPECT_TRUE(Equal_Operator_Block(0, A, 1, {kInv}, 1));
  EXPECT_FALSE(Equal_Operator_Block(1, A, 1, {kInv}, 1));
  // A single fourfold axis: E, 4, 4^2, 4^3; the candidate 4^4 ends it.
  std::vector<Seitz_Matrix> list(48, Seitz_Identity());
  list[47] = s4;
  std::vector<int> start;
  int order = 0;
  Close_Operator_Group(start, 1, order, list);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(start, std::vector<int>{2});
  EXPECT_TRUE(Seitz_Match(list[1], s4));
  EXPECT_TRUE(Seitz_Match(list[3], Seitz_Product(s4, Seitz_Product(s4, s4))));
  // A generator already in the group adds nothing: the next one takes its place.
  list.assign(48, Seitz_Identity());
  list[47] = k2z;
  list[46] = k4z;
  list[45] = k2z;
  list[44] = kInv;
  Close_Operator_Group(start, 4, order, list);
  EXPECT_EQ(order, 8);
  EXPECT_EQ(start, (std::vector<int>{2, 3, 5, 5}));
  Close_Operator_Group(start, 0, order, list);
  EXPECT_EQ(order, 1);
  // (t + 24) mod 24: -6 gives 18, 24 gives 0; the inverse keeps its translation unreduced.
  std::vector<Seitz_Matrix> B;
  Reduce_Translations_24({seitz({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-6, 24, 23})}, B, 1);
  EXPECT_EQ(B[0][0][3], 18);
  EXPECT_EQ(B[0][1][3], 0);
  EXPECT_EQ(B[0][2][3], 23);
  Invert_Operator_24(A, 1, B, 2);
  EXPECT_EQ(B[1][2][3], -6);
  EXPECT_EQ(Seitz_Product(B[1], s4), Seitz_Identity());
}

TEST(LittleGroupIrreps, PhasesAndIntertwiner) {
  double m = 0, ph = 0;
  // Small values keep their quadrant.
  for (const auto& [z, want] : std::vector<std::pair<cd, double>>{
           {{0, -0.01}, 18}, {{-0.02, 0.0}, 12}, {{0.01, 0.01}, 3}, {{-1.0000001, 0}, 12}, {{0, 0}, 0}}) {
    Modulus_Phase(z, m, ph);
    EXPECT_NEAR(ph, want, 1e-4) << z;
  }
  // A phase within 1e-4 of a full turn is 0.
  EXPECT_EQ(Translation_Phase({0.999999f, 0, 0}, seitz({1, 0, 0, 0, 1, 0, 0, 0, 1}, {24, 0, 0}), Seitz_Identity()), 0.0);
  EXPECT_NEAR(Translation_Phase({0, 0, 0.3f}, seitz({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 24}), Seitz_Identity()), 7.2, 1e-4);
  // Equal representations at every generator: U = -I.
  const std::vector<cd> sx{0, 1, 1, 0}, sz{1, 0, 0, -1};
  std::vector<cd> U;
  ASSERT_TRUE(Extension_Matrix({sx, sz}, {sx, sz}, 2, U));
  EXPECT_LT(std::abs(U[0] + 1.0) + std::abs(U[1]) + std::abs(U[2]) + std::abs(U[3] + 1.0), 1e-9);
  // No free column: no intertwiner.
  EXPECT_FALSE(Extension_Matrix({sz}, {std::vector<cd>{cd(0, 1), 0, 0, cd(0, 1)}}, 2, U));
}

// A chain whose generator does not normalise the group before it is refused.
TEST(LittleGroupIrreps, ChainNotNormalRefused) {
  std::vector<Seitz_Matrix> t{Seitz_Identity()};
  int next = 1;
  Extend_By_Generator(seitz({1, 0, 0, 0, -1, 0, 0, 0, -1}), t, next, 1);
  Extend_By_Generator(seitz({0, 1, 0, 1, 0, 0, 0, 0, -1}), t, next, 2);
  EXPECT_EQ(next, 4);  // E, 2x, 2xy, 4z: not closed
  Built_Irreps irreps;
  std::string msg;
  EXPECT_FALSE(Build_Little_Group_Irreps({0, 0, 0}, {1, 2}, t, irreps, msg));
  EXPECT_NE(msg.find("does not normalise"), std::string::npos) << msg;
  // A generator of index 4 is refused as well.
  t = {Seitz_Identity()};
  next = 1;
  Extend_By_Generator(k3d, t, next, 1);
  const int n3 = next;
  Extend_By_Generator(k4z, t, next, n3);
  EXPECT_FALSE(Build_Little_Group_Irreps({0, 0, 0}, {1, n3}, t, irreps, msg));
  EXPECT_NE(msg.find("not 2 or 3"), std::string::npos) << msg;
}

// Listings of the generator chain: the identity alone, the inversion alone,
// and a count line from two generators.
TEST(LittleGroupIrreps, GeneratorListing) {
  for (const auto& [symbol, k, text] : std::vector<std::tuple<const char*, Vec3, const char*>>{
           {"P 1", {0.1f, 0.2f, 0.3f}, " The little group can be generated from the following elements: \n\n  => GENk(1): x,y,z\n"},
           {"P -1", {0, 0, 0}, " The little group can be generated from the following elements: \n\n  => GENk(1): -x,-y,-z\n"},
           {"P 21/c", {0, 0.5f, 0}, " The little group can be generated from the following 2 elements:-\n\n"
                                     "  => GENk(1): -x,y+1/2,-z+1/2\n  => GENk(2): -x,-y,-z\n"}}) {
    Space_Group_Type sg;
    CS::Set_SpaceGroup(symbol, sg);
    std::ostringstream out;
    Irreps_Record r;
    std::string msg;
    ASSERT_TRUE(Get_Little_Group(out, sg, k, "XX", symbol, r, msg)) << msg;
    EXPECT_NE(out.str().find(text), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  Operator of Gk Number( 1): x,y,z\n"), std::string::npos);
  }
}

// The inversion as the last generator: at the origin, or with the
// translation of the record's inversion operator.
TEST(LittleGroupIrreps, SpaceGroupGenerators) {
  for (const auto& [symbol, count, tr] : std::vector<std::tuple<const char*, int, std::array<int, 3>>>{
           {"P -1", 1, {0, 0, 0}}, {"F d -3 m:1", 4, {6, 6, 6}}, {"P 4/n b m:1", 3, {12, 12, 0}}}) {
    Space_Group_Type sg;
    CS::Set_SpaceGroup(symbol, sg);
    std::ostringstream out;
    const auto gens = Space_Group_Generators(out, sg);
    ASSERT_EQ(static_cast<int>(gens.size()), count) << symbol;
    EXPECT_TRUE(Seitz_Match(gens.back(), kInv)) << symbol;
    EXPECT_EQ((std::array<int, 3>{gens.back()[0][3], gens.back()[1][3], gens.back()[2][3]}), tr) << symbol;
    EXPECT_NE(out.str().find(" GEN(" + std::to_string(count) + "): -x"), std::string::npos) << out.str();
  }
  // Not centrosymmetric: no inversion appended.
  Space_Group_Type sg;
  CS::Set_SpaceGroup("P 21 21 21", sg);
  std::ostringstream out;
  EXPECT_EQ(Space_Group_Generators(out, sg).size(), 2u);
}

// The twofold axis along [1-10] turns the threefold along [111] into its
// inverse: prepared over C3 it maps 3 to 3^2 with g^2 = E, and the complex
// pair of C3 induces the two-dimensional irrep of 32, with the characters
// 2, -1, -1 on C3 and 0 on the twofold coset.
TEST(LittleGroupIrreps, GeneratorPreparedAndIrrepInduced) {
  namespace LD = TELK_Representations::little_group_detail;
  std::vector<Seitz_Matrix> t{Seitz_Identity()};
  int next = 1;
  Extend_By_Generator(k3d, t, next, 1);
  ASSERT_EQ(next, 3);
  Extend_By_Generator(seitz({0, -1, 0, -1, 0, 0, 0, 0, -1}), t, next, 3);
  ASSERT_EQ(next, 6);
  const std::vector<int> chain{1, 3};
  Built_Irreps c3;
  std::string msg;
  ASSERT_TRUE(Build_Little_Group_Irreps({0, 0, 0}, {1}, {t.begin(), t.begin() + 3}, c3, msg)) << msg;
  ASSERT_EQ(c3.dim, (std::vector<int>{1, 1, 1}));
  LD::Generator_Step st;
  ASSERT_TRUE(LD::prepare_generator({0, 0, 0}, 1, chain, t, st, msg)) << msg;
  EXPECT_EQ(st.p, 2);
  EXPECT_EQ(st.conj[1], (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(st.rp, 0);
  EXPECT_LT(std::abs(st.wp - 1.0), 1e-12);
  int complex_irrep = -1;
  for (int x = 0; x < 3 && complex_irrep < 0; ++x)
    if (std::abs(c3.D[x][1][0].imag()) > 0.5) complex_irrep = x;
  ASSERT_GE(complex_irrep, 0);
  Built_Irreps d3;
  LD::induce_irrep(c3, st, complex_irrep, d3);
  ASSERT_EQ(d3.dim, (std::vector<int>{2}));
  const double want[6] = {2, -1, -1, 0, 0, 0};
  for (int e = 0; e < 6; ++e)
    EXPECT_LT(std::abs(d3.D[0][e][0] + d3.D[0][e][3] - want[e]), 1e-9) << e;
}

// The reference takes k as exact fractions of denominator up to 48 and
// leaves other values as they were read.
TEST(ReferenceIrreps, ExactFractionsOfK) {
  struct Case {
    Vec3 k;
    std::array<double, 3> want;
  } cases[] = {
      {{1.0f / 3, 0.48f, -0.25f}, {1.0 / 3, 12.0 / 25, -0.25}},
      {{2.0f / 7, 0.0f, 1.0f / 48}, {2.0 / 7, 0.0, 1.0 / 48}},
      {{0.123456f, 0.3f, 0.5f}, {static_cast<double>(0.123456f), 0.3, 0.5}},
  };
  for (const auto& c : cases) {
    const auto kd = reference_detail::exact_k(c.k);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(kd[i], c.want[i]) << c.k[i];
  }
}
