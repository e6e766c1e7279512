// The inputs of the multipolar benchmark: the s^2 of its reflections against
// the cell metric, and the coefficients of its spin-density map.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "bench/multipolar/multipolar_steps.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"

namespace {

namespace BM = Bench_Multipolar;

// Hs_R gives s from the metric, so its square is what Sin2_Of must return, within one part in a
// million. For 100 that is 0.25 / 3.9^2, about 0.01644.
TEST(BenchMultipolarSteps, Sin2OfAReflectionMatchesTheCellMetric) {
  TELK_Crystal_Metrics::Cell_Type cell;
  TELK_Crystal_Metrics::Set_Crystal_Cell({BM::kCell_A, BM::kCell_A, BM::kCell_C}, {90.0f, 90.0f, 90.0f}, cell);
  // One reflection along a, one along c, then mixed signs and a corner of the benchmark's index
  // range.
  const std::array<float, 3> hs[] = {{1, 0, 0}, {0, 0, 1}, {-3, 2, 5}, {4, -4, -6}};
  for (const auto& h : hs) {
    Run_Model::Reflection_Row r;
    r.H_Eff = h;
    const float s = TELK_Reflections_Utilities::Hs_R(h, cell);
    EXPECT_NEAR(BM::Sin2_Of(r), s * s, 1e-6f * s * s) << h[0] << " " << h[1] << " " << h[2];
  }
}

// The count of 3,000 is reached at h = 13, since h up to 12 gives 91 x 32 - 1 = 2,911.
TEST(BenchMultipolarSteps, SpinCoefficientsAreDistinctUniqueReflections) {
  std::vector<std::array<int, 3>> hs;
  std::vector<std::complex<float>> F;
  BM::Spin_Coefficients(3000, hs, F);
  ASSERT_EQ(hs.size(), 3000u);
  ASSERT_EQ(F.size(), 3000u);
  std::set<std::array<int, 3>> seen(hs.begin(), hs.end());
  EXPECT_EQ(seen.size(), hs.size());
  for (const auto& h : hs) {
    EXPECT_TRUE(h[0] >= h[1] && h[1] >= 0 && h[2] >= 0 && h[2] <= 31) << h[0] << h[1] << h[2];
    EXPECT_GT(h[0] + h[1] + h[2], 0);
  }
  // 000 is skipped, so 001 comes first, with cos(0) giving the factor 1.1.
  EXPECT_EQ(hs.front(), (std::array<int, 3>{0, 0, 1}));
  EXPECT_FLOAT_EQ(F.front().real(), std::exp(-0.01f) * 1.1f);
  EXPECT_EQ(F.front().imag(), 0.0f);
}

}  // namespace
