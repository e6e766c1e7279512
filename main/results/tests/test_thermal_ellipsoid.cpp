#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "main/results/thermal_ellipsoid.h"

namespace {

using Run_Model::Control_File_Model;
namespace CM = TELK_Crystal_Metrics;

int count(const std::string& s, const std::string& w) {
  int n = 0;
  for (auto p = s.find(w); p != std::string::npos; p = s.find(w, p + 1)) ++n;
  return n;
}

struct Ellipsoid : ::testing::Test {
  void SetUp() override {
    Run_Model::Size_Records(m);
    cell({5, 5, 5}, {90, 90, 90});
  }
  void cell(CM::Vec3 l, CM::Vec3 a) { CM::Set_Crystal_Cell(l, a, m.Phase(1).Cell_Rec); }
  std::string report(const std::array<float, 6>& b) {
    std::ostringstream o;
    Cycle_Report::Thermal_Ellipsoid_Report(m, 1, b, o);
    return o.str();
  }
  Control_File_Model m;
};

// Betas of B = 0.8 in a cubic cell (beta = B a*^2 / 4): three equal axes of
// U = B / 8 pi^2, Bequiv = B.
TEST_F(Ellipsoid, IsotropicBetasGiveThreeEqualAxesAndTheirB) {
  const float b = 0.8f / 4.0f / 25.0f * 1e4f;
  const auto r = Cycle_Report::Analyse_Ellipsoid(m.Phase(1).Cell_Rec, {b, b, b, 0, 0, 0});
  const float u = 0.8f / (8.0f * 3.14159265f * 3.14159265f);
  for (float l : r.U) EXPECT_NEAR(l, u, 1e-6f);
  EXPECT_NEAR(r.Uequiv, u, 1e-6f);
  EXPECT_NEAR(r.Bequiv, 0.8f, 1e-5f);
  const std::string out = report({b, b, b, 0, 0, 0});
  EXPECT_NE(out.find("    Isotropic temperature factor Bequiv(A**2):   0.8000"), std::string::npos) << out;
  EXPECT_NE(out.find("     R.M.S. in ANGSTROMS ------       Angles with A, B, C"), std::string::npos) << out;
}

// The eigenvector of each axis makes the listed angles with a, b, c; in a
// monoclinic cell the axis along b is at 90 degrees to a and c.
TEST_F(Ellipsoid, AnglesAreThoseOfTheAxesWithTheCellEdges) {
  cell({6, 7, 8}, {90, 105, 90});
  const auto& c = m.Phase(1).Cell_Rec;
  const auto r = Cycle_Report::Analyse_Ellipsoid(c, {120, 90, 60, 0, 20, 0});
  ASSERT_TRUE(r.Positive);
  for (int i = 0; i < 3; ++i) {
    // |e . A_j| / |A_j| recomputed.
    for (int j = 0; j < 3; ++j) {
      float d = 0;
      for (int q = 0; q < 3; ++q) d += r.E[q][i] * c.Cr_Orth_cel[q][j];
      EXPECT_NEAR(std::cos(r.Angle[i][j] * 3.14159265f / 180.0f), d / c.Cell_Len[j], 1e-4f);
    }
    if (std::fabs(r.E[1][i]) > 0.99f) {
      EXPECT_NEAR(r.Angle[i][0], 90.0f, 1e-3f);
      EXPECT_NEAR(r.Angle[i][2], 90.0f, 1e-3f);
    }
  }
}

// One negative eigenvalue warns once, two twice; Uequiv and Bequiv are still
// printed, the R.M.S. block is not.
TEST_F(Ellipsoid, NegativeAxesAreWarnedAndGetNoRms) {
  for (const auto& [b, n] : {std::pair{std::array<float, 6>{-40, 80, 80, 0, 0, 0}, 1},
                             std::pair{std::array<float, 6>{-40, -80, 80, 0, 0, 0}, 2}}) {
    const std::string out = report(b);
    EXPECT_EQ(count(out, "   -> Matrix U non-positive definite! "), n) << out;
    EXPECT_NE(out.find("Uequiv(A**2):"), std::string::npos);
    EXPECT_NE(out.find("Bequiv(A**2):"), std::string::npos);
    EXPECT_EQ(out.find("R.M.S."), std::string::npos) << out;
  }
}

}  // namespace
