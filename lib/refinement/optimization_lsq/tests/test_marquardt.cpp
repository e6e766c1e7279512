// Marquardt fits by gradient expansion on a weighted peak.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/refinement/optimization_lsq/tests/marquardt_fixture.h"

namespace lsq = TELK_Optimization_LSQ;
namespace mf = marquardt_fixture;

namespace {

lsq::LSQ_Conditions_Type conditions(int cycles) {
  lsq::LSQ_Conditions_Type c;
  c.Maxfun = cycles;
  c.Corrmax = 50;
  return c;
}

lsq::LSQ_Data_Type record(const mf::Data& d) {
  lsq::LSQ_Data_Type r;
  r.Nobs = static_cast<int>(d.x.size());
  r.X = d.x;
  r.Y_Obs = d.y;
  r.Sigma = d.w;
  r.Y_Calc.assign(d.x.size(), 0.0f);
  return r;
}

}  // namespace

// Both variants reach the same minimum; the echo lines go to the text
// array, which grows past its given elements; a fixed parameter keeps its
// value and gets sigma 0.
TEST(Marquardt, BothVariantsConverge) {
  const mf::Data d = mf::data();
  const std::vector<short> codes = {1, 2, 3, 4, 0};
  auto vs1 = mf::vector(codes);
  auto c1 = conditions(30);
  std::vector<float> w = d.w, yc(d.x.size());
  std::vector<std::string> text(2, std::string(10, 'z'));
  std::ostringstream out1;
  float chi2_1 = 0;
  lsq::Err_LSQ = true;  // left by an earlier fit
  lsq::Err_LSQ_Mess = "stale";
  lsq::Marquardt_Fit_v1(mf::model_v1(vs1), d.x, d.y, w, yc, static_cast<int>(d.x.size()), c1, vs1, out1, chi2_1,
                        &text);
  EXPECT_TRUE(c1.Reached);
  EXPECT_FALSE(lsq::Err_LSQ);
  EXPECT_EQ(c1.Free_Count, 4);
  EXPECT_GT(text.size(), 2u);
  EXPECT_EQ(text[0], " => Cycle ");
  EXPECT_EQ(text.back(), " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)");
  EXPECT_EQ(vs1.Values[4], mf::start[4]);
  EXPECT_EQ(vs1.Sigmas[4], 0.0f);
  EXPECT_NE(out1.str().find(" => Marquardt Least Squares Fitting for  30 cycles"), std::string::npos);
  EXPECT_NE(out1.str().find(" => Final value of Chi2: "), std::string::npos);

  auto vs2 = mf::vector(codes);
  auto c2 = conditions(30);
  auto rec = record(d);
  std::ostringstream out2;
  float chi2_2 = 0;
  std::vector<std::string> text2;
  lsq::Marquardt_Fit_v2(mf::model_v2(), rec, c2, vs2, out2, chi2_2, &text2);
  EXPECT_TRUE(c2.Reached);
  EXPECT_NEAR(chi2_2, chi2_1, 1e-4 * chi2_1);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(vs2.Values[j], vs1.Values[j], 1e-3 * std::fabs(vs1.Values[j])) << j;
    EXPECT_GT(vs1.Sigmas[j], 0.0f);
  }
  EXPECT_NEAR(vs1.Values[1], 35.3f, 0.05f);
}

// No cycle: header and the final report from the values passed in.  Too few
// observations: refused with a message, no report.
TEST(Marquardt, NoCycleAndTooFewObservations) {
  const mf::Data d = mf::data();
  auto vs = mf::vector({1, 2, 3, 4, 5});
  auto c = conditions(0);
  std::vector<float> w = d.w, yc(d.x.size());
  std::ostringstream out;
  float chi2 = 0;
  lsq::Marquardt_Fit_v1(mf::model_v1(vs), d.x, d.y, w, yc, static_cast<int>(d.x.size()), c, vs, out, chi2);
  EXPECT_FALSE(c.Reached);
  EXPECT_EQ(out.str().find("Cycle No."), std::string::npos);
  EXPECT_NE(out.str().find("  Rfact= "), std::string::npos);
  EXPECT_EQ(vs.Values[0], mf::start[0]);

  lsq::Err_LSQ = false;
  std::ostringstream out2;
  c = conditions(5);
  lsq::Marquardt_Fit_v1(mf::model_v1(vs), d.x, d.y, w, yc, 5, c, vs, out2, chi2);
  EXPECT_TRUE(lsq::Err_LSQ);
  EXPECT_NE(out2.str().find(lsq::Err_LSQ_Mess), std::string::npos);
  EXPECT_EQ(out2.str().find("Rfact"), std::string::npos);
}

// Weights 1/yc are taken only where yc is positive; a zero-derivative
// parameter is reported singular with its name.
TEST(Marquardt, WeightingAndSingular) {
  const std::vector<float> x = {0, 1, 2, 3}, y = {1, 2, 3, 4};
  std::vector<float> w = {5, 5, 5, 5}, yc(4), a = {1.0f, 0.0f}, sa(2);
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = 2;
  c.Weighting = 1;
  lsq::Free_Names = {"slope", "dead"};
  auto model = [](int i, float xv, float& ycalc, std::span<const float> p, std::span<float>* dyda) {
    ycalc = i == 2 ? -1.0f : p[0] * xv + 0.5f;
    if (dyda) (*dyda)[0] = xv, (*dyda)[1] = 0.0f;
  };
  float lambda = 0.001f, chi2 = 0;
  int ifail = 0, ntrials = 0;
  lsq::Err_LSQ = false;
  lsq::Curvature_Matrix.assign(4, 4, 7.0f);  // left by a larger fit
  lsq::Curfit_v1(model, x, y, w, 4, c, a, sa, lambda, yc, chi2, ifail, ntrials);
  EXPECT_EQ(lsq::Curvature_Matrix(3, 3), 0.0f);  // the cycle clears the whole matrix
  EXPECT_FLOAT_EQ(w[0], 1.0f / 0.5f);
  EXPECT_EQ(w[1], 5.0f);
  EXPECT_FLOAT_EQ(w[2], 1.0f / 2.5f);
  EXPECT_EQ(ifail, 2);
  EXPECT_TRUE(lsq::Err_LSQ);
  EXPECT_EQ(lsq::Err_LSQ_Mess, " => Singular matrix!!, problem with parameter no.:    2 -> dead");
}
