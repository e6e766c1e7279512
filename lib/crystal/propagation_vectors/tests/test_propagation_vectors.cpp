// Group and star of a propagation vector, and its report.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>

#include "lib/crystal/propagation_vectors/propagation_vectors.h"
#include "tests/support/groups.h"

namespace PV = TELK_Propagation_Vectors;
namespace CS = TELK_Crystallographic_Symmetry;

namespace {

using test_support::group;

PV::Vec3 times(const PV::Vec3& k, const CS::IMat3& r) {
  PV::Vec3 v{};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) v[j] += k[i] * static_cast<float>(r[i][j]);
  return v;
}

// d is a vector of the reciprocal lattice: integer, and integer on every
// centring translation of the group.
bool reciprocal_lattice_vector(const PV::Vec3& d, const CS::Space_Group_Type& sg) {
  for (float c : d)
    if (std::fabs(c - std::round(c)) > 1e-4f) return false;
  for (const auto& t : sg.Latt_trans) {
    const double p = std::round(d[0]) * t[0] + std::round(d[1]) * t[1] + std::round(d[2]) * t[2];
    if (std::fabs(p - std::round(p)) > 1e-4) return false;
  }
  return true;
}

bool same_k(const PV::Vec3& a, const PV::Vec3& b, const CS::Space_Group_Type& sg) {
  return reciprocal_lattice_vector({a[0] - b[0], a[1] - b[1], a[2] - b[2]}, sg);
}

}  // namespace

TEST(KEquivalence, MinusKTable) {
  struct Case {
    PV::Vec3 k;
    const char* latt;
    bool expect;
  } cases[] = {
      {{0.5f, 0, 0}, "P", true},    {{0.5f, 0, 0}, "C", false},   {{0.5f, 0.5f, 0}, "C", true},
      {{0.3f, 0, 0}, "P", false},   {{0.3f, 0, 0}, "F", false},   {{0.5f, 0, 0}, "  p", true},
      {{0.5f, 0.5f, 0.5f}, "I", false}, {{1, 0, 0}, "I", true}, {{0.5f, 0.5f, 0.5f}, "F", true},
      {{0, 0, 0.5f}, "A", false},   {{0, 0.5f, 0.5f}, "A", true},  {{0.5f, 0, 0.5f}, "B", true},
      {{0, 0, 1.5f}, "R", true},    {{0, 0, 0.5f}, "R", false},  {{0, 0, 0}, "X", false},
      {{0.5f, 0, 0}, "", false},
      // Bravais symbols: the crystal family first, then the centring.
      {{0.5f, 0.5f, 0}, "aP", true}, {{0.5f, 0, 0}, "mC", false}, {{0.5f, 0.5f, 0}, "mC", true},
      {{0.5f, 0.5f, 0.5f}, "cF", true}, {{0.5f, 0, 0}, "cP", true}, {{0, 0, 0.5f}, "hR", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PV::K_Equiv_Minus_K(c.k, c.latt), c.expect) << c.k[0] << " " << c.k[1] << " " << c.k[2] << " " << c.latt;
  EXPECT_TRUE(PV::K_Equiv_Lattice({0.2f, 1.3f, 0}, {0.2f, 0.3f, -1}, "I"));
  EXPECT_FALSE(PV::K_Equiv_Lattice({0.2f, 1.3f, 0}, {0.2f, 0.3f, 0}, "I"));
}

TEST(GroupK, NullVector) {
  for (const char* g : {"P m -3 m", "P 1", "P 2 2 2", "F d -3 m"}) {
    SCOPED_TRACE(g);
    const auto sg = group(g);
    PV::Group_K_Type gk;
    PV::Set_Group_K({0, 0, 0}, sg, gk);
    const int M = sg.Centred == 1 ? sg.Num_Ops : 2 * sg.Num_Ops;
    EXPECT_EQ(gk.Num_Gk, M);
    EXPECT_EQ(gk.Num_Arms, 1);
    EXPECT_TRUE(gk.Equiv_Minus_K);
    EXPECT_EQ(gk.Minus_K_In_Star, std::string(g) != "P 1");
    for (int i = 1; i <= M; ++i) EXPECT_EQ(gk.Op_Index[i - 1], i);
    EXPECT_EQ(gk.Op_Index[191], 1);
  }
}

TEST(GroupK, GeneralVectorInCentrosymmetricParent) {
  const auto sg = group("P 4/m m m");
  PV::Group_K_Type gk;
  const PV::Vec3 k{0.13f, 0.21f, 0.37f};
  PV::Set_Group_K(k, sg, gk, true);
  EXPECT_EQ(gk.Num_Gk, 1);
  EXPECT_EQ(gk.Num_Arms, 16);
  EXPECT_FALSE(gk.Equiv_Minus_K);
  EXPECT_TRUE(gk.Minus_K_In_Star);
  // The arm -k was opened by the inversion, operator 9; the extension copies it.
  int minus = 0;
  for (int j = 1; j < gk.Num_Arms; ++j)
    if (PV::K_Equiv_Lattice(gk.Star_K[j], {-k[0], -k[1], -k[2]}, "P")) minus = j + 1;
  ASSERT_GT(minus, 0);
  EXPECT_EQ(gk.Op_Index[192 - minus], 9);
  EXPECT_EQ(gk.Op_Index[1], 9);
  EXPECT_TRUE(PV::Hkl_Equiv_Gk(k, k, gk));
  EXPECT_FALSE(PV::Hkl_Equiv_Gk(k, gk.Star_K[1], gk));
}

TEST(GroupK, FlagsWithoutCentre) {
  {
    const auto sg = group("P 1");
    PV::Group_K_Type gk;
    PV::Set_Group_K({0.5f, 0, 0}, sg, gk);
    EXPECT_TRUE(gk.Equiv_Minus_K);
    EXPECT_FALSE(gk.Minus_K_In_Star);
  }
  {
    const auto sg = group("P 4");
    PV::Group_K_Type gk;
    PV::Set_Group_K({0, 0, 0.3f}, sg, gk);
    EXPECT_FALSE(gk.Equiv_Minus_K);
    EXPECT_FALSE(gk.Minus_K_In_Star);
    EXPECT_EQ(gk.Num_Gk, 4);
    std::ostringstream os;
    PV::Write_Group_K(gk, &os);
    EXPECT_NE(os.str().find(" => -K .. IS NOT .. in the star of k, the extended little group is G(k,-k)=G(k) \n"),
              std::string::npos);
    EXPECT_NE(os.str().find("\n => The original space group is non-centrosymmetric and K is not equivalent to -K\n"
                            "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n"
                            "    vector k=-K should be included in applications where final vector components have \n"
                            "    to be real values.   \n\n"),
              std::string::npos);
  }
}

TEST(GroupK, UnknownLatticeLetter) {
  auto sg = group("P 4/m m m");
  sg.Lattice_Letter = "X";
  PV::Group_K_Type gk;
  PV::Set_Group_K({0, 0, 0}, sg, gk);
  EXPECT_EQ(gk.Num_Gk, 1);
  EXPECT_EQ(gk.Num_Arms, 16);
  EXPECT_FALSE(gk.Equiv_Minus_K);
  for (int j = 2; j <= 16; ++j) {
    EXPECT_EQ(gk.Op_Index[192 - j], j);
    EXPECT_EQ(gk.Coset_Ops[j - 1][1], 0);
  }
}

TEST(GroupK, FriedelInHklEquivGk) {
  const auto sg = group("P 4");
  PV::Group_K_Type gk;
  PV::Set_Group_K({0, 0, 0.5f}, sg, gk);
  ASSERT_TRUE(gk.Equiv_Minus_K);
  EXPECT_FALSE(PV::Hkl_Equiv_Gk({0, 0, 0.5f}, {0, 0, -0.5f}, gk));
  EXPECT_TRUE(PV::Hkl_Equiv_Gk({0, 0, 0.5f}, {0, 0, -0.5f}, gk, true));
  EXPECT_TRUE(PV::Hkl_Equiv_Gk({0.1f, 0.2f, 0.5f}, {-0.2f, 0.1f, 0.5f}, gk));
  EXPECT_FALSE(PV::Hkl_Equiv_Gk({0.1f, 0.2f, 0.5f}, {0.2f, 0.1f, 0.5f}, gk, true));
  // A parent with the inversion at the origin takes no Friedel pairs.
  PV::Group_K_Type gc;
  PV::Set_Group_K({0, 0, 0.5f}, group("P 4/m"), gc);
  ASSERT_TRUE(gc.Equiv_Minus_K);
  EXPECT_TRUE(PV::Hkl_Equiv_Gk({0.1f, 0.2f, 0.5f}, {-0.1f, -0.2f, -0.5f}, gc));
  EXPECT_FALSE(PV::Hkl_Equiv_Gk({0.1f, 0.2f, 0.5f}, {0.2f, 0.1f, -0.5f}, gc, true));
}

// Little group and star against a direct check of k R = k modulo the
// reciprocal lattice, for every tabulated group and several vectors.
TEST(GroupK, BruteForceOverGroups) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float specials[][3] = {{0, 0, 0},       {0.5f, 0, 0},  {0, 0, 0.5f},       {0.5f, 0.5f, 0.5f},
                               {0.5f, 0.5f, 0}, {0.25f, 0, 0}, {0.2f, 0.2f, 0.2f}, {1, 0, 0},
                               {0, 1, 0},       {1.0f / 3, 1.0f / 3, 0}, {0, 0, 0.1f}, {0.1f, 0.2f, 0}};
  for (int num = 1; num <= 230; ++num) {
    const auto sg = group(std::to_string(num));
    const int M = sg.Centred == 1 ? sg.Num_Ops : 2 * sg.Num_Ops;
    std::vector<PV::Vec3> ks;
    for (const auto& s : specials) ks.push_back({s[0], s[1], s[2]});
    ks.push_back({u(rng), u(rng), u(rng)});
    for (const auto& k : ks) {
      SCOPED_TRACE(std::to_string(num) + " k=" + std::to_string(k[0]) + "," + std::to_string(k[1]) + "," +
                   std::to_string(k[2]));
      PV::Group_K_Type gk;
      PV::Set_Group_K(k, sg, gk);
      std::vector<int> little;
      for (int i = 1; i <= M; ++i)
        if (same_k(times(k, sg.SymOp[i - 1].Rot), k, sg)) little.push_back(i);
      ASSERT_EQ(gk.Num_Gk, static_cast<int>(little.size()));
      for (std::size_t i = 0; i < little.size(); ++i) EXPECT_EQ(gk.Op_Index[i], little[i]);
      EXPECT_EQ(gk.Num_Gk * gk.Num_Arms, M);
      std::set<int> seen(little.begin(), little.end());
      for (int j = 0; j < gk.Num_Arms; ++j) {
        for (int l = 0; l < j; ++l) EXPECT_FALSE(same_k(gk.Star_K[j], gk.Star_K[l], sg));
        EXPECT_EQ(gk.Op_Index[191 - j], j == 0 ? 1 : gk.Coset_Ops[j][0]);
        if (j == 0) continue;
        for (int m = 0; m < 48 && gk.Coset_Ops[j][m] != 0; ++m) {
          const int op = gk.Coset_Ops[j][m];
          EXPECT_TRUE(same_k(times(k, sg.SymOp[op - 1].Rot), gk.Star_K[j], sg));
          EXPECT_TRUE(seen.insert(op).second);
        }
      }
      EXPECT_EQ(static_cast<int>(seen.size()), M);
      bool minus_in_star = sg.Centred != 1;
      for (int j = 0; j < gk.Num_Arms && !minus_in_star; ++j)
        if (j > 0 && same_k(gk.Star_K[j], {-k[0], -k[1], -k[2]}, sg)) minus_in_star = true;
      if (sg.Centred == 1 && gk.Num_Gk == 1) {
        EXPECT_EQ(gk.Minus_K_In_Star, minus_in_star);
      }
      EXPECT_EQ(gk.Equiv_Minus_K, same_k({-k[0], -k[1], -k[2]}, k, sg));
    }
  }
}

TEST(GroupKSpaceGroup, MirrorFromTheSecondHalf) {
  const auto sg = group("P 1 2/m 1");  // x,y,z; -x,y,-z; -x,-y,-z; x,-y,z
  PV::Group_K_Type gk;
  PV::Set_Group_K({0.1f, 0, 0.2f}, sg, gk);
  ASSERT_EQ(gk.Num_Gk, 2);
  EXPECT_EQ(gk.Op_Index[1], 4);
  CS::Space_Group_Type sub;
  PV::Set_Group_K_SpaceGroup(gk, sub);
  ASSERT_FALSE(CS::Symm_Error_Flag) << CS::Symm_Error_Text;
  EXPECT_EQ(sub.General_Multip, 2);
  bool mirror = false;
  for (const auto& op : sub.SymOp) mirror = mirror || op.Rot == sg.SymOp[3].Rot;
  EXPECT_TRUE(mirror);
}

TEST(GroupKSpaceGroup, CentringAndExtension) {
  const auto sg = group("I 4/m m m");
  PV::Group_K_Type gk;
  PV::Set_Group_K({0, 0, 0.3f}, sg, gk, true);
  EXPECT_EQ(gk.Num_Gk, 8);
  EXPECT_FALSE(gk.Equiv_Minus_K);
  CS::Space_Group_Type sub;
  PV::Set_Group_K_SpaceGroup(gk, sub);
  EXPECT_EQ(sub.General_Multip, 16);  // I 4 m m
  EXPECT_EQ(sub.Lattice_Letter, "I");
  PV::Set_Group_K_SpaceGroup(gk, sub, true);
  EXPECT_EQ(sub.General_Multip, 32);  // the operators taking k to -k join
}

TEST(WriteGroupK, OneArm) {
  const auto sg = group("P 1");
  PV::Group_K_Type gk;
  PV::Set_Group_K({0.5f, 0, 0}, sg, gk);
  std::ostringstream os;
  PV::Write_Group_K(gk, &os);
  EXPECT_EQ(os.str(),
            "\n      PROPAGATION VECTOR GROUP INFORMATION\n"
            "      ====================================\n\n"
            " => The input propagation vector is: K=(  0.5000  0.0000  0.0000 )\n"
            " =>  K .. IS .. equivalent to -K, the extended little group is G(k) \n"
            " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n"
            "    The list of equivalent k-vectors are also given on the right of operators.     \n"
            " => Numerals of the extended little group operators:  {  1}\n"
            " => The star of K is formed by the following   1 vectors:\n\n"
            "\n  Eqv. -K: k_1  = (  0.5000  0.0000  0.0000 )    Op: (  1) x,y,z\n"
            "\n => G_k has the following symmetry operators: \n\n"
            "      1 SYMM(  1) = x,y,z\n");
}

TEST(WriteGroupK, ArmsAndCosets) {
  const auto sg = group("P m -3 m");
  PV::Group_K_Type gk;
  PV::Set_Group_K({0.1f, 0.2f, 0.3f}, sg, gk);
  std::ostringstream os;
  PV::Write_Group_K(gk, &os);
  const std::string s = os.str();
  EXPECT_NE(s.find(" =>  K .. IS NOT .. equivalent to -K, the extended little group is G(k,-k) \n"), std::string::npos);
  EXPECT_NE(s.find(" => Numerals of the extended little group operators:  {  1,  0 }\n"), std::string::npos);
  EXPECT_NE(s.find(" => The star of K is formed by the following  48 vectors:\n"), std::string::npos);
  EXPECT_NE(s.find("\n           k_9  = ("), std::string::npos);
  EXPECT_NE(s.find("\n           k_10 = ("), std::string::npos);
  EXPECT_NE(s.find("  Eqv. -K: k_25 = ( -0.1000 -0.2000 -0.3000 )    Op: ( 25) -x,-y,-z\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("non-centrosymmetric"), std::string::npos);

  // Cosets: the lines after the representative, one per further operator.
  PV::Group_K_Type g2;
  PV::Set_Group_K({0, 0, 0.3f}, group("P 4/m"), g2);
  std::ostringstream o2;
  PV::Write_Group_K(g2, &o2);
  const std::string t = o2.str();
  EXPECT_NE(t.find("  Eqv. -K: k_2  = (  0.0000  0.0000 -0.3000 )    Op: (  5) -x,-y,-z\n"
                   "                                                 Op: (  6) y,-x,-z   -> (   0.0000  0.0000 -0.3000 )\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find(" => Numerals of the extended little group operators:  {  1,  2,  3,  4,  0,  0,  0,  0 }\n"),
            std::string::npos);
}
