#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "main/outputs/tests/synthetic_pattern.h"
#include "main/results/refinement_analysis.h"

namespace {

namespace RA = Refinement_Analysis;

struct Analysis {
  std::string sum, rpa;
};

Analysis analyse(synthetic::Synthetic& s, Cycle_Statistics::Pattern_Statistics st = {}, bool rows = true) {
  auto& p = s.m.Pattern(1);
  p.Thmin = 20.0f;
  s.m.Rpa = 1;
  s.add_background();
  RA::Phase_Inputs in;
  in.Sum_Io[0] = 500.0f, in.R_Bragg[0] = 4.0f, in.R_F[0] = 3.0f, in.Chi2I[0] = 12.0f;
  RA::Point_Rows pr;
  if (rows) pr = {s.work[0].First, s.work[0].Last, s.work[0].Order};
  std::ostringstream sum, rpa;
  RA::Write_Refinement_Analysis(s.m, 1, 1, 3, in, st, pr, sum, &rpa);
  EXPECT_FLOAT_EQ(in.Sum_Io[0], 1.0f);  // turned into the phase fraction
  return {sum.str(), rpa.str()};
}

std::string line_of(const std::string& text, const std::string& head) {
  const auto i = text.find(head);
  if (i == std::string::npos) return {};
  return text.substr(i, text.find('\n', i) - i);
}

// Two reflections of one phase closer than H/4 share one count; an isolated
// one counts whole.  Edge rows, one before the first point (the nearest point
// clamped) and one past the last (not observed), do not break the walk.
TEST(RefinementAnalysis, EffectiveReflectionsAndEdges) {
  synthetic::Synthetic s({24.0f, 24.01f, 30.0f, 19.0f, 45.0f});
  const Analysis a = analyse(s);
  EXPECT_EQ(line_of(a.sum, " => Total number of \"independent\" reflections:"),
            " => Total number of \"independent\" reflections:      4");
  // 24.00 and 24.01: 1/2 each; 30 and 19: 1 each.
  for (const char* p : {"1.00", "0.50", "0.25"})
    EXPECT_EQ(line_of(a.sum, std::string("                      at level p=") + p),
              std::string("                      at level p=") + p + "  :   3.0");
  EXPECT_EQ(line_of(a.rpa, "REFL "), "REFL     4    3.00    3.00    3.00");
  EXPECT_EQ(line_of(a.sum, "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>"),
            "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         24.000        19.000");
  // Without the rows of the points each reflection is its own only neighbour.
  synthetic::Synthetic t({24.0f, 24.01f});
  EXPECT_NE(analyse(t, {}, false).sum.find("at level p=1.00  :   2.0"), std::string::npos);
}

// Zero divisors print 0 (no NaN, no infinity); points of zero variance take
// no part in the expected Rp.
TEST(RefinementAnalysis, ZeroDivisorsAndZeroVariances) {
  synthetic::Synthetic s({24.0f, 30.0f});
  for (auto& v : s.m.Pattern(1).VAR) v = 0.0f;
  Cycle_Statistics::Pattern_Statistics st;  // Chi2, SumYobs, Rp all 0
  const Analysis a = analyse(s, st);
  for (const char* bad : {"nan", "NaN", "inf", "*****"}) EXPECT_EQ(a.sum.find(bad), std::string::npos) << bad;
  EXPECT_EQ(line_of(a.sum, "  Expected Rp (background uncorrected):"),
            "  Expected Rp (background uncorrected):     0.00 Observed->     0.00");
  EXPECT_EQ(line_of(a.sum, "    SCOR(expected Si) = "), "    SCOR(expected Si) =   0.0000  0.0000  0.0000");
  EXPECT_EQ(line_of(a.rpa, "EXRP "), "EXRP    0.000   0.000");
  EXPECT_NE(a.sum.find(" => WARNING!:\n  Reduced Chi-square  TOO LOW"), std::string::npos);
}

// Counting statistics: with VAR = Y the expected Rp is about
// sum sqrt(2y/pi) / sum y; the residuals by quarter add up to the total.
TEST(RefinementAnalysis, ExpectedRpFollowsPoissonCounts) {
  synthetic::Synthetic s({24.0f, 30.0f, 36.0f});
  Cycle_Statistics::Pattern_Statistics st;
  double sum_y = 0.0, e = 0.0;
  for (float y : s.m.Pattern(1).Y) sum_y += y, e += std::sqrt(2.0 * y / 3.14159265);
  st.All_Points.SumYobs = static_cast<float>(sum_y);
  st.All_Points.Rp = 10.0f;
  st.Bragg_Points.Chi2 = 2.0f;
  const Analysis a = analyse(s, st);
  const std::string l = line_of(a.sum, "  Expected Rp (background uncorrected):");
  ASSERT_FALSE(l.empty());
  const double got = std::stod(l.substr(40, 8));
  // The simulation is seeded from the clock: its spread over this pattern reaches a few per cent.
  EXPECT_NEAR(got, 100.0 * e / sum_y, 0.08 * 100.0 * e / sum_y);
}

}  // namespace
