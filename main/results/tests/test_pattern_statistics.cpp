/*
 * Checks the agreement factors of a calculated pattern against sums worked out by hand. The helper
 * pattern() builds small synthetic columns, view() presents them as Pattern_Points, and
 * Scor_Factor gathers the sums for two sets, all used points and the Bragg points among them.
 * Compute_Pattern_Statistics then derives the indices from those sums and from N, which the tests
 * fill in themselves before calling it. Write_Reliability_Factors comes last and spreads the
 * results over four outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "main/results/pattern_statistics.h"

namespace CS = Cycle_Statistics;

namespace {

// Holds the data of a pattern as plain vectors, so that a test can alter single points or add
// excluded regions before it calls view().
struct Columns {
  std::vector<float> y, yc, bk, var, lo, hi;
  std::vector<int> kr;
  CS::Pattern_Points view() const {
    CS::Pattern_Points p;
    p.y = y, p.yc = yc, p.bk = bk, p.var = var, p.kr = kr, p.max_reflx = 100;
    p.excl_low = lo, p.excl_high = hi;
    // Point i, counted from 0, lies at 10 + 0.1 i; the bounds of the excluded regions are given on
    // this scale.
    p.thmin = 10.0f, p.step = 0.1f;
    return p;
  }
};

// y = yc + bk + sign pattern, var = y.
Columns pattern(const std::vector<float>& resid, int bragg_from = 0) {
  // A residual of 2 gives y = 52 and var = 52, hence a weighted residual of 2 / sqrt(52).
  Columns c;
  for (std::size_t i = 0; i < resid.size(); ++i) {
    c.bk.push_back(10.0f);
    c.yc.push_back(40.0f);
    c.y.push_back(50.0f + resid[i]);
    c.var.push_back(c.y.back());
    // A nonzero entry puts the point in the Bragg set, 0 leaves it out. The 100 here is the same
    // as max_reflx in view().
    c.kr.push_back(static_cast<int>(i) >= bragg_from ? 100 * 3 + 1 : 0);
  }
  return c;
}

}  // namespace

TEST(PatternStatistics, SumsOfBothSetsAndExcludedPoints) {
  // The two residuals of 30 sit on the excluded points: if they were counted, SumYdif would be 66
  // instead of 6.
  Columns c = pattern({2, -1, 30, 30, 1, -2}, 2);
  c.lo = {10.2f};  // points 3 and 4 (10.2, 10.3)
  c.hi = {10.3f};
  CS::Pattern_Statistics s;
  CS::Scor_Factor(s, c.view(), false);
  // Used points: 1, 2, 5, 6 (0-based 0, 1, 4, 5); Bragg among them: 5 and 6.
  EXPECT_FLOAT_EQ(s.All_Points.SumYdif, 6.0f);
  // 52 + 49 + 51 + 48; the excluded points add nothing here either.
  EXPECT_FLOAT_EQ(s.All_Points.SumYobs, 200.0f);
  EXPECT_FLOAT_EQ(s.Bragg_Points.SumYdif, 3.0f);
  const double r[4] = {2 / std::sqrt(52.0), -1 / std::sqrt(49.0), 1 / std::sqrt(51.0), -2 / std::sqrt(48.0)};
  double resid = 0, dw = 0;
  for (int i = 0; i < 4; ++i) resid += r[i] * r[i];
  // The term for i = 2 joins points 2 and 5, so the sum runs on across the excluded region.
  for (int i = 1; i < 4; ++i) dw += (r[i] - r[i - 1]) * (r[i] - r[i - 1]);
  EXPECT_NEAR(s.All_Points.Residual, resid, 1e-6);
  EXPECT_NEAR(s.All_Points.DW_Stat, dw / resid, 1e-5);
  // The Bragg set keeps the term joining point 2 to point 5 across the region.
  const double bragg_dw = (r[2] - r[1]) * (r[2] - r[1]) + (r[3] - r[2]) * (r[3] - r[2]);
  EXPECT_NEAR(s.Bragg_Points.DW_Stat, bragg_dw / (r[2] * r[2] + r[3] * r[3]), 1e-5);
  EXPECT_NEAR(s.All_Points.Rp, 100.0 * 6 / 200, 1e-4);
  // The conventional factor takes the background off the denominator: 200 - 4 * 10 = 160.
  EXPECT_NEAR(s.All_Points.Rp_Conv, 100.0 * 6 / 160, 1e-4);
}

TEST(PatternStatistics, ZeroDenominatorsGiveZero) {
  Columns c = pattern({0});
  c.var[0] = 0.0f;  // floored to 1
  c.yc[0] = -10.0f;  // yc = 0: no 1/yc term, no deviance
  c.kr[0] = 0;       // and no Bragg point
  CS::Pattern_Statistics s;
  CS::Scor_Factor(s, c.view(), true);
  // Calculated plus background is -10 + 10 = 0, so the whole 50 counts as difference: 50 * 50 / 1
  // = 2500.
  EXPECT_FLOAT_EQ(s.All_Points.Residual, 2500.0f);
  EXPECT_FLOAT_EQ(s.All_Points.Dev_Correction, 0.0f);
  EXPECT_FLOAT_EQ(s.All_Points.DW_Stat, 0.0f);
  EXPECT_FLOAT_EQ(s.Bragg_Points.Rp, 0.0f);  // an empty Bragg set
  EXPECT_FLOAT_EQ(s.Scor, 1.0f);             // Bragg Residual 0
  s.All_Points.N = 1;
  s.Bragg_Points.N = 0;
  // One point and one parameter leave no degrees of freedom; the call returns false and the
  // indices must still be finite numbers.
  EXPECT_FALSE(CS::Compute_Pattern_Statistics(s, 1));
  for (float v : {s.All_Points.Dof, s.All_Points.Rexp, s.All_Points.Chi2, s.All_Points.DW_Exp,
                  s.All_Points.GoF_Nsigma, s.Bragg_Points.Chi2})
    EXPECT_FALSE(std::isnan(v) || std::isinf(v));
  EXPECT_FLOAT_EQ(s.All_Points.Chi2, 0.0f);
}

TEST(PatternStatistics, WorkedValues) {
  // The division drops the remainder: 31 / 2 gives 15, and 10 / 3 below gives 3.
  EXPECT_EQ(CS::Parameters_Per_Pattern(31, 2), 15);
  EXPECT_EQ(CS::Parameters_Per_Pattern(10, 3), 3);
  CS::Pattern_Statistics s;
  s.All_Points.N = s.Bragg_Points.N = 1000;
  s.All_Points.SumwYobsSQ = s.Bragg_Points.SumwYobsSQ = 1e6f;
  // N - P = 1000 - 10 = 990, so this Rwp equals the expected R factor. Their ratio squared makes
  // Chi2 equal to 1, and the deviation of the goodness of fit from 1 vanishes.
  s.All_Points.Rwp = s.Bragg_Points.Rwp = 100.0f * std::sqrt(990.0f / 1e6f);
  ASSERT_TRUE(CS::Compute_Pattern_Statistics(s, 10));
  EXPECT_NEAR(s.All_Points.DW_Exp, 1.8229f, 5e-5f);
  EXPECT_NEAR(s.All_Points.Chi2, 1.0f, 1e-5f);
  EXPECT_NEAR(s.All_Points.GoF_Nsigma, 0.0f, 1e-3f);
}

TEST(PatternStatistics, CorrelationFactor) {
  // Alternating signs: S = sum of r^2 over all used points but the last.
  std::vector<float> alt;
  // Even indices get y = 53 and odd ones y = 47. As no two neighbours share a sign, no residuals
  // join into a longer run.
  for (int i = 0; i < 41; ++i) alt.push_back(i % 2 ? -3.0f : 3.0f);
  Columns a = pattern(alt);
  CS::Pattern_Statistics s;
  std::ostringstream listing, summary;
  CS::Scor_Factor(s, a.view(), true, &listing, &summary);
  double all = 0, but_last = 0;
  for (int i = 0; i < 41; ++i) {
    all += 9.0 / a.var[i];
    if (i >= 1 && i < 40) but_last += 9.0 / a.var[i];  // point 1 never enters, nor the last
  }
  // The full sum is about 7.396 and the one without both end points 7.056, so the factor is
  // sqrt(0.954) = 0.9768, the number the printed lines below must show.
  EXPECT_NEAR(s.Scor, std::sqrt(but_last / all), 1e-5);
  EXPECT_LT(s.Scor, 1.0f);
  // A search with rfind from position 0 can only match at the start, so this tests how the text
  // begins.
  EXPECT_EQ(summary.str().rfind(" => Scor: 0.9768\n => Standard deviations given already multiplied by sqrt(Chi2)", 0), 0u);
  EXPECT_EQ(listing.str().rfind("\n\n   Standard deviations have to be multiplied by: 0.9768\n", 0), 0u);
}

TEST(PatternStatistics, ReportLines) {
  Columns c = pattern({2, -1, 3, 1, -2});
  CS::Pattern_Statistics s;
  CS::Scor_Factor(s, c.view(), false);
  // Five points less two parameters give the 3 expected in the N-P+C line.
  s.All_Points.N = s.Bragg_Points.N = 5;
  CS::Compute_Pattern_Statistics(s, 2);
  std::ostringstream listing, summary, rpa;
  std::vector<std::string> screen;
  CS::Write_Reliability_Factors(s, 1, true, true, 3, 5, 2, 1, 12.5f, "L.S.", {&listing, &summary, &rpa, &screen});
  ASSERT_EQ(screen.size(), 4u);
  EXPECT_EQ(screen[0].substr(0, 17), " => R-Factors:   ");
  EXPECT_EQ(screen[2], " Conventional Rietveld R-factors for Pattern: 1");
  const std::string l = listing.str();
  EXPECT_EQ(l.rfind("\n ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1\n\n", 0), 0u);
  EXPECT_NE(l.find(" => N-P+C:     3\n"), std::string::npos);
  EXPECT_NE(l.find(" => N-sigma of the GoF: "), std::string::npos);
  EXPECT_NE(summary.str().find("  => Cycle:  3 => MaxCycle:  5\n"), std::string::npos);
  EXPECT_NE(summary.str().find("  L.S. refinement\n"), std::string::npos);
  std::istringstream r(rpa.str());
  std::string line;
  std::vector<std::string> keys;
  while (std::getline(r, line)) keys.push_back(line.substr(0, 5));
  // Comparing the whole list makes a missing, additional or reordered record fail the test.
  EXPECT_EQ(keys, (std::vector<std::string>{"RFAR ", "RFAC ", "DEVA ", "RFBR ", "RFBC ", "DEVB "}));
}
