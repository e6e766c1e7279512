// The little group and its irreps: dimensions against GAP's irreps of the
// finite quotients, and the projective relations on every space group.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

#include "tools/representations/little_group.h"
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
