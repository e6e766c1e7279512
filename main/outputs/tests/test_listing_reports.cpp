// Listing reports: matrix dump, strong correlations, final parameter list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "main/outputs/listing_reports.h"

namespace {

Final_Outputs::Refined_Parameters params(int n) {
  Final_Outputs::Refined_Parameters p;
  for (int k = 1; k <= n; ++k) {
    p.Names.push_back("Par_" + std::to_string(k));
    p.Values.push_back(k);
    p.Sigmas.push_back(0.1 * k);
    p.Shifts.push_back(0.01);
  }
  p.Inverse.assign(static_cast<std::size_t>(n * n), 0.0);
  for (int k = 0; k < n; ++k) p.Inverse[static_cast<std::size_t>(k * n + k)] = 4.0;
  return p;
}

TEST(ListingReports, CorrelationsListedAboveFiftyPercentRounded) {
  auto p = params(4);
  // C(i,j) / 4 gives the correlation: 50.5 %, 50.4 %, -90 %, and 100 % with a negative diagonal product.
  auto set = [&](int i, int j, double v) {
    p.Inverse[static_cast<std::size_t>((i - 1) * 4 + j - 1)] = v;
  };
  set(1, 2, 4.0 * 0.505);
  set(1, 3, 4.0 * 0.504);
  set(2, 3, -4.0 * 0.9);
  set(3, 4, -4.0);
  p.Inverse[15] = -4.0;  // C(4,4) < 0: q < 0 flips the sign to +100
  const auto l = Final_Outputs::Matrix_And_Correlation_Lines(p, 1);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], " => Parameters with Correlation greater that 50% ==>");
  EXPECT_EQ(l[1], " -> Correlation of parameter: Par_1                     with: Par_2                 ->   51%");
  EXPECT_NE(l[2].find("Par_3                     with: Par_4                 ->  100%"), std::string::npos);
  EXPECT_TRUE(Final_Outputs::Matrix_And_Correlation_Lines(params(1), 3).empty());
  EXPECT_TRUE(Final_Outputs::Matrix_And_Correlation_Lines(params(4), 0).empty());
}

TEST(ListingReports, MatrixDumpWrapsNumbersAndHoldsEveryColumn) {
  const auto l = Final_Outputs::Matrix_And_Correlation_Lines(params(60), 3);
  // Blank, title, blank, two number lines, 60 rows, correlation title.
  ASSERT_EQ(l.size(), 3u + 2u + 60u + 1u);
  EXPECT_EQ(l[3].size(), 4u + 50u * 11u);
  EXPECT_EQ(l[4].size(), 4u + 10u * 11u);
  EXPECT_EQ(l[4].substr(4, 11), "         51");
  EXPECT_EQ(l[5].size(), 4u + 60u * 11u + 14u);
}

TEST(ListingReports, FinalParameterList) {
  auto l = Final_Outputs::Final_Parameter_Lines(params(2));
  ASSERT_EQ(l.size(), 5u + 2u);
  EXPECT_EQ(l[2], "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
  EXPECT_EQ(l[6].substr(0, 54), "      ->  Parameter number    2 : Par_2               ");
  EXPECT_NE(l[6].find("( +/-"), std::string::npos);
  EXPECT_EQ(l[6].substr(l[6].size() - 2), " )");
  EXPECT_EQ(Final_Outputs::Final_Parameter_Lines(params(0)).size(), 5u);
}

}  // namespace
