#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/cycle/fourier_background.h"
#include "main/model/control_model.h"

namespace FB = Fourier_Background;

namespace {

// A pattern of n equal steps from 10 degrees, residual Y - YC - BK = r(i).
Run_Model::Control_File_Model pattern(int n, float window, const std::vector<float>& r) {
  Run_Model::Control_File_Model m;
  Run_Model::Size_Records(m);
  auto& p = m.Pattern(1);
  p.Nba = 2, p.Nba_Sign = -1, p.Window_Fourier = window;
  p.NPTS = n, p.Thmin = 10.0f, p.Step = 0.1f, p.Const_Step = 1, p.Thmax = 10.0f + 0.1f * static_cast<float>(n - 1);
  for (int i = 0; i < n; ++i) {
    p.TXV.push_back(10.0f + 0.1f * static_cast<float>(i));
    p.YC.push_back(3.0f);
    p.BK.push_back(1.0f);
    p.Y.push_back(4.0f + r[static_cast<std::size_t>(i)]);
  }
  return m;
}

std::vector<float> wavy(int n) {
  std::vector<float> r(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    r[static_cast<std::size_t>(i)] = 5.0f * std::sin(0.3f * static_cast<float>(i)) + 0.02f * static_cast<float>(i * i % 17);
  return r;
}

}  // namespace

// N = 50, window 8: 64 values transformed (50 residuals, 14 zeros), weights
// 1 - (k/16)^2, every frequency from k = 16 on cleared; against a direct sum.
TEST(FourierBackground, WindowWeightsOnThePaddedBlock) {
  const int n = 50;
  const std::vector<float> r = wavy(n);
  auto m = pattern(n, 8.0f, r);
  ASSERT_TRUE(FB::Fourier_Filter_Background(m, 1, 4 * (n + 8)));
  const int M = 64;
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int k = 0; k < M; ++k) {
      const int kk = std::min(k, M - k);
      const double g = kk == M / 2 ? std::max(0.0, 1.0 - 64.0 / 4.0) : std::max(0.0, 1.0 - (kk / 16.0) * (kk / 16.0));
      for (int i = 0; i < n; ++i) s += g * r[static_cast<std::size_t>(i)] * std::cos(2.0 * M_PI * (i - j) * k / M);
    }
    EXPECT_NEAR(m.Pattern(1).BK[static_cast<std::size_t>(j)], 1.0 + s / M, 2e-4) << j;
  }
}

// Window 0 passes everything: BK = Y - YC outside the excluded regions and
// unchanged inside.  A region ending at or below Thmin is ignored; one that
// starts below Thmin clears from point 1; a region reaching the last point
// does not end the list.
TEST(FourierBackground, ExcludedRegionsWithoutWindow) {
  const int n = 40;
  auto m = pattern(n, 0.0f, wavy(n));
  auto& p = m.Pattern(1);
  p.Nex = 4;
  p.Excl_Low = {5.0f, 13.0f, 9.0f, 11.0f};
  p.Excl_High = {10.0f, 20.0f, 10.22f, 11.5f};  // none, points 31..40, 1..3, 11..16
  ASSERT_TRUE(FB::Fourier_Filter_Background(m, 1, 4 * n));
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const bool out = i <= 3 || (i >= 11 && i <= 16) || i >= 31;
    EXPECT_NEAR(p.BK[k], out ? 1.0f : p.Y[k] - p.YC[k], 2e-5f) << i;
  }
}

// On unequal steps a region runs from the point at or below each limit.
TEST(FourierBackground, UnequalStepsLocateTheRegion) {
  const int n = 16;
  auto m = pattern(n, 0.0f, wavy(n));
  auto& p = m.Pattern(1);
  p.Const_Step = 0;
  p.Nex = 1, p.Excl_Low = {10.45f}, p.Excl_High = {10.75f};
  ASSERT_TRUE(FB::Fourier_Filter_Background(m, 1, 4 * n));
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    const bool inside = i >= 5 && i <= 8;
    EXPECT_NEAR(p.BK[k], inside ? 1.0f : p.Y[k] - p.YC[k], 2e-5f) << i;
  }
}

// The padded length must fit the work vector: the job stops, BK untouched.
TEST(FourierBackground, PaddedLengthAboveTheWorkStops) {
  const int n = 50;
  auto m = pattern(n, 8.0f, wavy(n));
  EXPECT_FALSE(FB::Fourier_Filter_Background(m, 1, 100));
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess, "=> Too many points for Fourier filtering!");
  EXPECT_EQ(m.Pattern(1).BK, std::vector<float>(n, 1.0f));
}
