// Weight fractions, Bragg R-factors and their block lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/outputs/bragg_factors.h"

namespace {

using Final_Outputs::Fraction_Phase;

// Contrib and Active keep their defaults, which the tests change where needed. The scale variance
// is relative, so the sigma is 10 % for any s, and a volume variance of 0 leaves the scale as the
// one source of error.
Fraction_Phase phase(double s, double v, double atz, float brind, int jbt = 0) {
  Fraction_Phase f;
  f.Jbt = jbt;
  f.Scale = s;
  f.Var_Scale = 0.01 * s * s;  // 10 % on the scale
  f.Volume = v;
  f.Var_Volume = 0.0;
  f.ATZ = atz;
  f.Brind = brind;
  f.Nref = 7;
  return f;
}

// The first two shares are 2 * 100 * 50 / 1 and 1 * 200 * 100 / 2, both 10000. Each sigma is 50 *
// sqrt(0.005 + 0.01), about 6.12. Five phases carry 7 reflections each and 28 are expected, so one
// is left out of the count although three get no fraction.
TEST(WeightFractions, SharesSigmasAndPhasesLeftOut) {
  // Equal s V ATZ / Brind: half each; a Brind below 1e-4 counts as 1.
  std::vector<Fraction_Phase> ph = {phase(2.0, 100.0, 50.0, 0.0f), phase(1.0, 200.0, 100.0, 2.0f),
                                    phase(1.0, 100.0, 10.0, 1.0f, 1), phase(1.0, 100.0, 10.0, 1.0f)};
  ph[3].Contrib = 0;  // not in this pattern
  Fraction_Phase gone = phase(1.0, 100.0, 10.0, 1.0f);
  gone.Active = false;
  ph.push_back(gone);
  EXPECT_EQ(Final_Outputs::Weight_Fractions(ph), 4 * 7);
  EXPECT_FLOAT_EQ(ph[0].Brind, 1.0f);
  EXPECT_NEAR(ph[0].Fraction, 50.0, 1e-9);
  EXPECT_NEAR(ph[1].Fraction, 50.0, 1e-9);
  // sigma = f sqrt(sum w S^2 / T^2 + w) with w = 0.01 for both.
  EXPECT_NEAR(ph[0].Sigma, 50.0 * std::sqrt(0.01 * 0.5 + 0.01), 1e-9);
  for (int j : {2, 3, 4}) {
    EXPECT_EQ(ph[static_cast<std::size_t>(j)].Fraction, 0.0) << j;
    EXPECT_EQ(ph[static_cast<std::size_t>(j)].Sigma, 0.0) << j;
  }
  // Nothing to share: no division by zero.
  std::vector<Fraction_Phase> none = {phase(0.0, 0.0, 0.0, 1.0f)};
  Final_Outputs::Weight_Fractions(none);
  EXPECT_EQ(none[0].Fraction, 0.0);
  EXPECT_FALSE(std::isnan(none[0].Sigma));
}

TEST(BraggFactors, SumsAndTheEmptyPhase) {
  // The R-factors are 100 * 10 / 200 and 100 * 2 / 40, both 5; the third entry comes back
  // unchanged as Chi2.
  auto r = Final_Outputs::Bragg_R_Factors({200.0, 10.0, 3.5, 40.0, 2.0});
  EXPECT_NEAR(r.R_Bragg, 5.0, 1e-12);
  EXPECT_NEAR(r.R_F, 5.0, 1e-12);
  EXPECT_EQ(r.Chi2, 3.5);
  EXPECT_FALSE(r.No_Reflections);
  r = Final_Outputs::Bragg_R_Factors({0.0, 0.0, 0.0, 0.0, 0.0});
  EXPECT_TRUE(r.No_Reflections);
  EXPECT_EQ(r.R_Bragg, 0.0);
  // An empty phase reports a sum of 1 rather than 0.
  EXPECT_EQ(r.Sum_Io, 1.0);
}

TEST(BraggFactors, BlockAndRpaLines) {
  const auto head = Final_Outputs::Bragg_Block_Heading(2);
  ASSERT_EQ(head.size(), 4u);
  EXPECT_EQ(head[0], "");
  EXPECT_EQ(head[1], "     -----------------------------------------------------");
  EXPECT_EQ(head[2], "     BRAGG R-Factors and weight fractions for Pattern #  2");
  auto f = phase(1.0, 123.456, 58.69, 1.0f);
  // The lines show the sigma, not the variance: sqrt(0.0004) appears as 0.020 behind the volume.
  f.Var_Volume = 0.0004;
  f.Fraction = 50.0;
  f.Sigma = 1.25;
  const Final_Outputs::Bragg_Result r{4.5, 3.25, 0.0, 1.0, false};
  // The trailing blanks of the name must not reach the heading line.
  auto l = Final_Outputs::Bragg_Phase_Lines(1, "Zn2(dobdc)   ", f, r);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[1], " => Phase:  1     Zn2(dobdc)");
  EXPECT_EQ(l[2].substr(0, 20), " => Bragg R-factor: ");
  EXPECT_NE(l[2].find("   Vol:  123.456( 0.020)  Fract(%):   50.00( 1.25)"), std::string::npos);
  EXPECT_NE(l[3].find("         ATZ:          58.690   Brindley:  1.0000"), std::string::npos);
  // A Jbt of -5 changes the label to the magnetic one and gives one line fewer.
  f.Jbt = -5;
  l = Final_Outputs::Bragg_Phase_Lines(3, "mag", f, r);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2].substr(0, 23), " => Magnetic R-factor: ");
  EXPECT_EQ(Final_Outputs::Bragg_Rpa_Line(3, f, r),
            "BRAG3    4.500    3.250     123.456      50.000      58.690       1.000");
  // The number is not padded, so a two-digit phase moves the columns after it by one place.
  EXPECT_EQ(Final_Outputs::Bragg_Rpa_Line(12, f, r).substr(0, 15), "BRAG12    4.500");
}

}  // namespace
