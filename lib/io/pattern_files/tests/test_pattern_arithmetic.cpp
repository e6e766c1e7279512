// Sums and means on a common grid, shifts and multipliers, the efficiency
// correction and its file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/pattern_files/x_space.h"

namespace PF = TELK_Pattern_Files;
using PF::Diffraction_Pattern;

namespace {

Diffraction_Pattern pattern(std::vector<float> x, std::vector<float> y) {
  Diffraction_Pattern p;
  p.npts = static_cast<int>(x.size());
  p.x = std::move(x);
  p.y = std::move(y);
  p.sigma = p.y;
  p.sigma_is_variance = true;
  return p;
}

std::string file(const std::string& name, const std::string& text) {
  const auto p = std::filesystem::temp_directory_path() / ("telk_arith_" + std::to_string(::getpid()) + name);
  std::ofstream(p) << text;
  return p.string();
}

TEST(PatternArithmetic, SumInOrderAndMeanKeepTheFirstPattern) {
  // ((y1 + y2) + y3) in single precision: 1e8 + 1 - 1e8 is 0, not 1.
  auto a = pattern({1, 2}, {1e8f, 5}), b = pattern({1, 2}, {1, 5}), c = pattern({1, 2}, {-1e8f, 5});
  a.title = "first";
  const Diffraction_Pattern* three[] = {&a, &b, &c};
  Diffraction_Pattern out;
  PF::Sum_Patterns_On_Grid(three, false, out);
  ASSERT_FALSE(PF::ERR_Patt) << PF::ERR_Patt_Mess;
  EXPECT_EQ(out.y, (std::vector<float>{0, 15}));
  EXPECT_EQ(out.title, "first");
  EXPECT_EQ(out.sigma, a.sigma);  // the first pattern's variances
  EXPECT_FLOAT_EQ(out.y_min, 0);
  EXPECT_FLOAT_EQ(out.y_max, 15);
  const Diffraction_Pattern* twice[] = {&b, &b};
  PF::Sum_Patterns_On_Grid(twice, true, out);
  EXPECT_EQ(out.y, b.y);
}

TEST(PatternArithmetic, RefusesPatternsOffTheGrid) {
  auto a = pattern({1, 2, 3}, {1, 1, 1}), shorter = pattern({1, 2}, {1, 1});
  auto moved = a;
  moved.x[2] = std::nextafter(3.0f, 4.0f);
  struct Case {
    std::vector<const Diffraction_Pattern*> pats;
    std::string message;
  } cases[] = {{{&a}, "Only one pattern to add"},
               {{&a, &shorter}, "The patterns have different numbers of points"},
               {{&a, &a, &moved}, "The points of the patterns are at different positions"}};
  for (const auto& c : cases) {
    Diffraction_Pattern out = pattern({9}, {9});
    PF::Sum_Patterns_On_Grid(c.pats, false, out);
    EXPECT_TRUE(PF::ERR_Patt);
    EXPECT_EQ(PF::ERR_Patt_Mess, c.message);
    EXPECT_EQ(out.y, std::vector<float>{9});
  }
  EXPECT_EQ(PF::Compare_Pattern_Grids(a, moved), PF::Grid_Match::Positions_Differ);
}

TEST(PatternArithmetic, MultiplierTwiceScalesVariancesByItsFourthPower) {
  auto p = pattern({10, 20}, {3, 4});
  p.y_min = 3, p.y_max = 4;
  PF::Multiply_Shift_Pattern(p, 0.5f, 2);
  PF::Multiply_Shift_Pattern(p, 0.5f, 2);
  EXPECT_EQ(p.x, (std::vector<float>{11, 21}));
  EXPECT_EQ(p.y, (std::vector<float>{12, 16}));
  EXPECT_EQ(p.sigma, (std::vector<float>{48, 64}));
  EXPECT_FLOAT_EQ(p.y_max, 16);
  PF::Multiply_Shift_Pattern(p, 0, -1);
  EXPECT_FLOAT_EQ(p.y_min, -16);
  EXPECT_FLOAT_EQ(p.y_max, -12);
}

TEST(PatternArithmetic, EfficiencyFileInFreeFormat) {
  struct Case {
    std::string text;
    std::vector<float> shifts, factors;
    int entries, out_of_range;
  } cases[] = {
      // a read runs over lines; values past the third are skipped
      {"1 0.5\n 2.0\n2 0 4 99 99\n", {0.5f, 0, 0}, {2, 4, 1}, 2, 0},
      // a tiny factor is 1; indices outside the table are skipped (and read)
      {"1 0 0.00005\n7 1 1\n3 0.1 5\n3 1 1\n", {0, 0, 0.1f}, {1, 1, 5}, 3, 1},
      // a first value that is no integer stops the reading at once
      {"10.5 100\n11.0 200\n", {0, 0, 0}, {1, 1, 1}, 0, 0},
      // at most n reads
      {"1 0 2\n2 0 2\n3 0 2\n3 0 9\n", {0, 0, 0}, {2, 2, 2}, 3, 0},
  };
  for (const auto& c : cases) {
    std::vector<float> s, f;
    int entries = -1, outside = -1;
    ASSERT_TRUE(PF::Read_Efficiency_File(file("eff", c.text), 3, s, f, entries, outside));
    EXPECT_EQ(s, c.shifts) << c.text;
    EXPECT_EQ(f, c.factors) << c.text;
    EXPECT_EQ(entries, c.entries) << c.text;
    EXPECT_EQ(outside, c.out_of_range) << c.text;
  }
  std::vector<float> s, f;
  int e = 0, o = 0;
  EXPECT_FALSE(PF::Read_Efficiency_File("/nonexistent/x.eff", 3, s, f, e, o));
  // The correction over the pattern's own points only.
  auto p = pattern({1, 2}, {10, 10});
  PF::Apply_Point_Efficiency(p, std::vector<float>{0.5f, 0, 7}, std::vector<float>{2, 4, 8});
  EXPECT_EQ(p.x, (std::vector<float>{1.5f, 2}));
  EXPECT_EQ(p.y, (std::vector<float>{5, 2.5f}));
}

TEST(XSpace, ReflectionPositionsBothWays) {
  namespace XS = TELK_X_Space;
  // d = 1/(2s); TOF with dtt2 = 0 is dtt1 d; back to s from either.
  EXPECT_FLOAT_EQ(XS::Stl_To_Xspace("d-space", 0.25f, 0, 0, 0), 2);
  EXPECT_FLOAT_EQ(XS::Stl_To_Xspace("TOF", 0.25f, 0, 5000, 0), 10000);
  EXPECT_NEAR(XS::Stl_To_Xspace("2theta", 1.0f / (2 * 3.1355f), 1.5406f, 0, 0), 28.443f, 2e-3);
  for (const char* xs : {"2theta", "d-space", "q-space", "s-space"})
    EXPECT_NEAR(XS::Xspace_To_Stl(xs, XS::Stl_To_Xspace(xs, 0.2f, 1.5406f, 0, 0), 1.5406f, 0, 0), 0.2f, 1e-6) << xs;
  for (float d2 : {0.0f, -3.0f, 4.0f}) {
    const float t = XS::Stl_To_Xspace("TOF", 0.2f, 0, 6000, d2);
    EXPECT_NEAR(XS::Xspace_To_Stl("TOF", t, 0, 6000, d2), 0.2f, 1e-6) << d2;
  }
  EXPECT_TRUE(std::isnan(XS::Stl_To_Xspace("2theta", 0.9f, 1.5406f, 0, 0)));  // beyond the Bragg limit
  EXPECT_TRUE(std::isnan(XS::Xspace_To_Stl("r.l.u.", 1, 1, 1, 1)));
}

// Whole patterns: the point order follows a decreasing mapping, the limits
// are recomputed, regions swap their ends, and invalid regions are deleted.
TEST(XSpace, WholePatternConversions) {
  namespace XS = TELK_X_Space;
  using St = XS::Xspace_Step;
  auto convert = [](Diffraction_Pattern& p, St step, std::vector<float>* lo = nullptr, std::vector<float>* hi = nullptr,
                    int* n = nullptr) {
    XS::Xspace_Report rep;
    XS::Convert_Pattern_Xspace(p, step, {nullptr, lo, hi, n}, rep);
    return rep;
  };
  const float lambda = 1.5406f;
  auto d_of = [&](double tt) { return static_cast<float>(lambda / (2 * std::sin(tt / 2 * M_PI / 180))); };
  // 2theta 10..100 to d: increasing d (the old last point first), y limits kept.
  auto p = pattern({10, 55, 100}, {1, 7, 3});
  p.wavelengths[0] = lambda;
  std::vector<float> lo{20}, hi{30};
  int nreg = 1;
  convert(p, St::Two_Theta_To_D, &lo, &hi, &nreg);
  EXPECT_NEAR(p.x[0], d_of(100), 1e-5);
  EXPECT_NEAR(p.x[2], d_of(10), 1e-5);
  EXPECT_EQ(p.y, (std::vector<float>{3, 7, 1}));
  EXPECT_FLOAT_EQ(p.y_min, 1);
  EXPECT_FLOAT_EQ(p.y_max, 7);
  EXPECT_FLOAT_EQ(p.x_min, p.x[0]);
  EXPECT_FLOAT_EQ(p.x_max, p.x[2]);
  EXPECT_NEAR(lo[0], d_of(30), 1e-5);
  EXPECT_NEAR(hi[0], d_of(20), 1e-5);
  // d to 2theta beyond the Bragg limit gives 180.
  auto b = pattern({0.5f, 2}, {1, 1});
  b.wavelengths[0] = lambda;
  convert(b, St::D_To_Two_Theta);
  EXPECT_FLOAT_EQ(b.x[1], 180);
  // s to Q and back keeps the order; d to Q to d returns to it.
  auto s = pattern({0.25f, 0.5f}, {1, 2});
  convert(s, St::S_To_Q);
  EXPECT_FLOAT_EQ(s.x[0], static_cast<float>(0.25 * 6.283185307179586));
  convert(s, St::Q_To_S);
  EXPECT_NEAR(s.x[0], 0.25f, 1e-7);
  EXPECT_EQ(s.y, (std::vector<float>{1, 2}));
  auto d = pattern({1, 2, 4}, {1, 2, 3});
  convert(d, St::D_To_Q);
  EXPECT_EQ(d.y, (std::vector<float>{3, 2, 1}));
  convert(d, St::Q_To_D);
  EXPECT_EQ(d.y, (std::vector<float>{1, 2, 3}));
  EXPECT_NEAR(d.x[2], 4, 1e-5);
  // TOF with Dtt2 = 0: d = TOF / Dtt1 for points and regions; region 2 of 3
  // starting at 0 is deleted, 1 and 3 (now 2) are converted.
  auto t = pattern({5000, 10000, 20000}, {1, 2, 3});
  t.wavelengths[0] = 5000, t.wavelengths[1] = 0;
  std::vector<float> tl{6000, 0, 15000}, th{7000, 8000, 16000};
  int tn = 3;
  const auto rep = convert(t, St::Tof_To_D, &tl, &th, &tn);
  EXPECT_EQ(t.x, (std::vector<float>{1, 2, 4}));
  ASSERT_EQ(tn, 2);
  EXPECT_EQ(rep.deleted_regions, (std::vector<int>{2}));
  EXPECT_FLOAT_EQ(tl[0], 1.2f);
  EXPECT_FLOAT_EQ(th[0], 1.4f);
  EXPECT_FLOAT_EQ(tl[1], 3);
  EXPECT_FLOAT_EQ(th[1], 3.2f);
  // A 2theta of zero takes the d of the point after it.
  auto z = pattern({0, 30, 60}, {1, 2, 3});
  z.wavelengths[0] = lambda;
  convert(z, St::Two_Theta_To_D);
  ASSERT_EQ(z.npts, 3);
  EXPECT_FLOAT_EQ(z.x[2], z.x[1]);
}

}  // namespace
