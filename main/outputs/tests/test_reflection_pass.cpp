// The partition of the observed profile among reflections and the values
// it gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/outputs/reflection_pass.h"

namespace {

using Final_Outputs::Window_Point;

// A Gaussian peak of area `area` at 30 deg, FWHM 0.2, on background 50.
std::vector<Window_Point> peak(float area_obs, float area_calc, std::vector<float>* x_out = nullptr) {
  std::vector<float> x;
  for (int i = 0; i <= 200; ++i) x.push_back(29.0f + 0.01f * static_cast<float>(i));
  const float H = 0.2f, c = 4.0f * std::log(2.0f) / (H * H), norm = std::sqrt(c / 3.14159265f);
  std::vector<Window_Point> pts;
  for (int i = 1; i <= static_cast<int>(x.size()); ++i) {
    const float xi = x[static_cast<std::size_t>(i - 1)], u = xi - 30.0f;
    const float om = norm * std::exp(-c * u * u);
    Window_Point p;
    p.dx = Final_Outputs::Point_Width(x, static_cast<int>(x.size()), i);
    p.b = 50.0f;
    p.omega = om;
    p.yc = p.b + area_calc * om;
    p.y = p.b + area_obs * om * (1.0f + 0.05f * std::sin(40.0f * u));  // not the calculated shape
    p.var = p.y;
    pts.push_back(p);
  }
  if (x_out) *x_out = x;
  return pts;
}

TEST(ReflectionPass, IsolatedPeakIobsIsTheIntegralOfYMinusBackground) {
  std::vector<float> x;
  const auto pts = peak(1000.0f, 900.0f, &x);
  // Calculated intensity s r3 f2 corr = 900.
  const auto w = Final_Outputs::Partition_Window(pts, 2000.0f);
  const auto r = Final_Outputs::Observed_Intensities(w, 2.0f, 9.0f, 50.0f, 1.0f, 0.0f);
  double trapz = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i)
    trapz += 0.5 * ((pts[i].y - pts[i].b) + (pts[i - 1].y - pts[i - 1].b)) * (x[i] - x[i - 1]);
  EXPECT_NEAR(r.Iobs, trapz, 1e-3 * trapz);
  EXPECT_NEAR(r.Icalc, 900.0, 0.5);
  EXPECT_NEAR(r.Fc, std::sqrt(900.0 / 18.0), 1e-3);
  EXPECT_NEAR(r.Fo, std::sqrt(r.Iobs / 18.0), 1e-3);
  EXPECT_NEAR(r.k, std::sqrt(w.P / w.L), 1e-6);
  EXPECT_GT(r.Sigma_Iobs, 0.0f);
  // The last point takes the step before it.
  EXPECT_FLOAT_EQ(Final_Outputs::Point_Width(x, static_cast<int>(x.size()), static_cast<int>(x.size())),
                  x.back() - x[x.size() - 2]);
}

TEST(ReflectionPass, GuardsAndCalculatedPatterns) {
  // Negligible calculated part everywhere: fully observed, no variance.
  auto pts = peak(1000.0f, 0.0f);
  auto r = Final_Outputs::Observed_Intensities(Final_Outputs::Partition_Window(pts, 2000.0f), 1.0f, 1.0f, 10.0f,
                                               1.0f, 0.0f);
  EXPECT_NEAR(r.Iobs, r.Icalc, 1e-4f * r.Icalc);
  EXPECT_EQ(r.Sigma_Iobs, 0.0f);
  // An empty window: floor values.
  r = Final_Outputs::Observed_Intensities(Final_Outputs::Partition_Window({}, 1.0f), 1.0f, 2.0f, 3.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(r.Icalc, 6e-8f);
  EXPECT_FLOAT_EQ(r.Iobs, 6e-8f);
  EXPECT_EQ(r.k, 1.0f);
  // Sums: a reflection without sigma adds nothing to the Chi2 sum.
  Final_Outputs::Bragg_Sums s;
  Final_Outputs::Add_To_Sums(s, r);
  EXPECT_EQ(s.Sum_Chi2, 0.0);
  // A calculated pattern gives R-factors of 0.
  const auto c = Final_Outputs::Calculated_Intensities(2.0f, 3.0f, -4.0f, 1.0f, 0.0f);
  EXPECT_EQ(c.Iobs, -24.0f);
  EXPECT_EQ(c.Fo, -4.0f);
  EXPECT_FLOAT_EQ(c.Sigma_F, 1.0f);
  const auto rb = Final_Outputs::Bragg_R_Factors(Final_Outputs::Calculated_Pattern_Sums());
  EXPECT_EQ(rb.R_Bragg, 0.0);
  EXPECT_EQ(rb.R_F, 0.0);
}

}  // namespace
