#include <gtest/gtest.h>

#include <cmath>

#include "main/cycle/peak_shape_functions.h"
#include "main/cycle/tests/shape_tables.h"

namespace {

namespace PS = Peak_Shapes;

// Area over Delta of code `code` with the state's widths, by the midpoint
// rule far into the tails (Lorentzian tails are added analytically).
double area(PS::Peak_Eval_State st, int code) {
  const double H = st.Fwhm, span = 400.0 * H;
  const int n = 400000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const double d = -span + (i + 0.5) * 2 * span / n;
    st.Delta = static_cast<float>(d);
    const double hw = (code == 11 && d > 0) ? st.Fwhm_Right : H;
    const float x = static_cast<float>(d / hw);
    sum += PS::Profile_Function_Value(st, code, x * x);
  }
  return sum * 2 * span / n;
}

TEST(PeakShapes, EveryShapeHasUnitArea) {
  PS::Peak_Eval_State st;
  st.Fwhm = 0.3f, st.Fwhm_Right = 0.3f, st.Cur_Shape1 = 0.4f, st.Cur_Shape2 = 0.4f;
  st.Tri_W1 = 0.2f, st.Tri_W2 = 0.1f, st.Tri_D = 0.2f;
  for (int code : {0, 1, 2, 3, 4, 5}) {
    // Lorentzian-like tails beyond 400 H hold about (2/pi)/(4 * 400) of the area.
    const double tail = code == 1 ? 0.63661975 / 800.0 : code == 4 || code == 5 ? 0.4 * 0.63661975 / 800.0 : 0.0;
    EXPECT_NEAR(area(st, code) + tail, 1.0, 2e-3) << "code " << code;
  }
  st.Cur_Shape1 = 2.5f;
  PS::Pearson_VII_Value(st);
  EXPECT_NEAR(area(st, 6), 1.0, 2e-3);
  // Split pseudo-Voigt with two widths and two mixings.
  st.Cur_Shape1 = 0.3f, st.Cur_Shape2 = 0.6f, st.Fwhm_Right = 0.5f;
  const double tail = (0.3 * 0.3 + 0.6 * 0.5) / (4 * 400.0) / ((0.3 * (1.0126586 * 0.3 + 2.128934) + 0.5 * (1.0126586 * 0.6 + 2.128934)) * 0.25);
  EXPECT_NEAR(area(st, 11) + tail, 1.0, 3e-3);
}

TEST(PeakShapes, NumericalProfileBlendsItsTablesAndKeepsUnitArea) {
  const auto t = shape_tables::Gaussian_Tables();
  PS::Peak_Eval_State st;
  st.Fwhm = 0.3f, st.Shape_Table = &t;
  for (float pos : {20.0f, 35.0f, 60.0f, 75.0f}) {
    st.X_Peak = pos;
    EXPECT_NEAR(area(st, 8), 1.0, 2e-3) << pos;
  }
  // Halfway: the mean of the two tables at a node.
  st.X_Peak = 40.0f, st.Delta = 0.3f;
  EXPECT_NEAR(PS::Profile_Function_Value(st, 8, 1.0f), 0.5f * (t.P[0][70] + t.P[1][70]) / 0.3f, 1e-5f);
  // The log derivative in x^2 between nodes.
  st.Delta = 0.3f * 0.73f;
  const float f = PS::Profile_Function_Value(st, 8, 0.0f), d = st.Dprdx2;
  st.Delta = 0.3f * std::sqrt(0.73f * 0.73f + 1e-3f);
  const float up = PS::Profile_Function_Value(st, 8, 0.0f);
  st.Delta = 0.3f * std::sqrt(0.73f * 0.73f - 1e-3f);
  const float dn = PS::Profile_Function_Value(st, 8, 0.0f);
  EXPECT_NEAR(d, -(up - dn) / 2e-3f / f, 2e-2f * std::fabs(d));
  // At or beyond the last node: 0; one table: the position plays no part.
  st.Delta = 0.3f * 6.0f;
  EXPECT_EQ(PS::Profile_Function_Value(st, 8, 0.0f), 0.0f);
  EXPECT_EQ(st.Dprdx2, 0.0f);
  auto one = t;
  one.M = 1;
  st.Shape_Table = &one, st.Delta = 0.1f;
  st.X_Peak = 20.0f;
  const float a = PS::Profile_Function_Value(st, 8, 0.0f);
  st.X_Peak = 90.0f;
  EXPECT_EQ(PS::Profile_Function_Value(st, 8, 0.0f), a);
  st.Shape_Table = nullptr;
  EXPECT_EQ(PS::Profile_Function_Value(st, 8, 0.0f), 0.0f);
}

TEST(PeakShapes, PeakValuesAndLogDerivativeAgainstFiniteDifferences) {
  PS::Peak_Eval_State st;
  st.Fwhm = 0.5f;
  EXPECT_NEAR(PS::Profile_Function_Value(st, 0, 0.0f), 0.93943727f / 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(st.Dprdx2, 2.7725887f);
  EXPECT_NEAR(PS::Profile_Function_Value(st, 1, 0.0f), 0.63661975f / 0.5f, 1e-6f);
  st.Cur_Shape1 = 1.0f;  // Pearson VII with m = 1 is the Lorentzian
  PS::Pearson_VII_Value(st);
  EXPECT_NEAR(st.Pearson.Norm, 0.63661975f, 1e-5f);
  EXPECT_NEAR(st.Pearson.Four_K, 4.0f, 1e-6f);
  st.Cur_Shape1 = 0.45f, st.Fwhm_Right = 0.5f, st.Cur_Shape2 = 0.45f;
  for (int code : {0, 1, 2, 3, 5, 11}) {
    const float x2 = 0.7f, e = 1e-3f;
    st.Delta = 0.4f;
    const float f = PS::Profile_Function_Value(st, code, x2);
    const float dlog = st.Dprdx2;
    const float up = PS::Profile_Function_Value(st, code, x2 + e), dn = PS::Profile_Function_Value(st, code, x2 - e);
    EXPECT_NEAR(dlog, -(up - dn) / (2 * e) / f, 2e-3f) << "code " << code;
  }
}

// The normalisation follows the node table of Gamma(m)/Gamma(m - 1/2)
// (six decimals, linear between nodes 0.02 apart, then the recurrence), not
// the gamma function itself: between nodes the two differ by up to 1e-3.
TEST(PeakShapes, PearsonNormalisationFromTheNodeTable) {
  struct Case {
    float m, norm;  // norm = 2 B sqrt(2^(1/m) - 1) / sqrt(pi), B from the nodes
  };
  // 0.61: halfway between B(0.60) 0.156535 and B(0.62) 0.183771 (exact 0.170294);
  // 2.71: halfway between B(0.70) and B(0.72), two steps up (exact B 1.405498).
  for (const Case c : {Case{0.61f, 0.27923812f}, Case{2.71f, 0.85592837f}, Case{1.0f, 0.63661975f}}) {
    PS::Peak_Eval_State st;
    st.Cur_Shape1 = c.m;
    PS::Pearson_VII_Value(st);
    EXPECT_NEAR(st.Pearson.Norm, c.norm, 2e-6f * c.norm) << "m " << c.m;
  }
}

// The mode-driven TCH routine: mode 0 takes |P| before the fifth root (where
// Tch_Fwhm_Eta gives no number), modes 1 and 2 the derivatives of the pair.
TEST(PeakShapes, TchByModeAgreesWithThePairAndTakesTheAbsoluteValue) {
  float H = 0, q = 0, eta = 0, a = 0, b = 0, e = 0;
  PS::Tch_Pseudo_Voigt(0, 0.12f, 0.07f, H, q, &eta);
  float H2 = 0, eta2 = 0;
  PS::Tch_Fwhm_Eta(0.12f, 0.07f, H2, eta2);
  EXPECT_FLOAT_EQ(H, H2);
  EXPECT_FLOAT_EQ(eta, eta2);
  EXPECT_FLOAT_EQ(q, 0.07f / H2);
  float dg = 0, dl = 0, deg = 0, del = 0;
  PS::Tch_Derivatives(0.12f, 0.07f, H2, dg, dl, deg, del);
  PS::Tch_Pseudo_Voigt(1, 0.12f, 0.07f, H, q, nullptr, &a, &b);
  EXPECT_FLOAT_EQ(a, dg);
  EXPECT_FLOAT_EQ(b, dl);
  PS::Tch_Pseudo_Voigt(2, 0.12f, 0.07f, H, q, nullptr, nullptr, nullptr, &e);
  EXPECT_FLOAT_EQ(e, 1.36603f - (0.95438f - 0.33348f * q) * q);
  // P(0.1, -0.3) < 0.
  PS::Tch_Pseudo_Voigt(0, 0.1f, -0.3f, H, q);
  const double P = 1e-5 - 2.69269e-5 * 3 + 2.42843e-3 * 0.09 - 4.47163e-2 * 0.027 + 0.07842e-1 * 0.0081 - 0.00243;
  EXPECT_NEAR(H, std::pow(std::fabs(P), 0.2), 1e-5);
}

TEST(PeakShapes, BadRequestsSetTheError) {
  PS::Peak_Eval_State st;
  PS::Profile_Function_Value(st, 14, 0.0f);
  EXPECT_TRUE(st.Error);
  EXPECT_EQ(st.Error_Mess, " Illegal profile function request");
  PS::Peak_Eval_State p;
  p.Cur_Shape1 = 0.5999f;
  PS::Pearson_VII_Value(p);
  EXPECT_TRUE(p.Error);
}

TEST(PeakShapes, TchDerivativesAgainstFiniteDifferences) {
  const float HG = 0.12f, HL = 0.07f, e = 1e-4f;
  float H = 0, eta = 0, dHg = 0, dHl = 0, deg = 0, del = 0;
  PS::Tch_Fwhm_Eta(HG, HL, H, eta);
  PS::Tch_Derivatives(HG, HL, H, dHg, dHl, deg, del);
  float Hu, eu, Hd, ed;
  PS::Tch_Fwhm_Eta(HG + e, HL, Hu, eu);
  PS::Tch_Fwhm_Eta(HG - e, HL, Hd, ed);
  EXPECT_NEAR(dHg, (Hu - Hd) / (2 * e), 2e-3f);
  EXPECT_NEAR(deg, (eu - ed) / (2 * e), 2e-2f);
  PS::Tch_Fwhm_Eta(HG, HL + e, Hu, eu);
  PS::Tch_Fwhm_Eta(HG, HL - e, Hd, ed);
  EXPECT_NEAR(dHl, (Hu - Hd) / (2 * e), 2e-3f);
  EXPECT_NEAR(del, (eu - ed) / (2 * e), 2e-2f);
}

}  // namespace
