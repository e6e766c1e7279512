#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/maths/profiles/gauss_legendre_tables.h"
#include "lib/maths/profiles/powderprofiles_finger.h"

namespace F = TELK_PowderProfiles_Finger;

namespace {

constexpr int orders[14] = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};

struct Pv {
  float p, dt, dg, de, ds, dd;
};

// A caller's use: the tables made ready first.
Pv prof(float eta, float gam, float a1, float a2, float tth, float tth0, bool asym = true,
        bool hps = false, bool init = true) {
  if (init && !F::Prof_Val_Initialised) F::Init_Prof_Val();
  Pv r{};
  F::Prof_Val(eta, gam, a1, a2, tth, tth0, r.dt, r.dg, r.de, r.ds, r.dd, r.p, asym, hps);
  return r;
}

}  // namespace

// Each test runs in a process of its own: here the tables are still empty.
TEST(PowderProfilesFinger, AsymmetricValuesAreZeroBeforeInit) {
  ASSERT_FALSE(F::Prof_Val_Initialised);
  const Pv a = prof(0.3f, 0.1f, 0.02f, 0.03f, 9.98f, 10.0f, true, false, false);
  EXPECT_FALSE(F::Prof_Val_Initialised);
  for (float v : {a.p, a.dt, a.dg, a.de, a.ds, a.dd}) EXPECT_EQ(v, 0.0f);
  std::vector<float> x = {9.9f, 9.98f, 10.0f}, y(3, -1.0f);
  F::Calc_Pseudo_Voigt(x, y, 10.0f, 0.3f, 0.1f, 0.02f, 0.03f);
  EXPECT_EQ(y, std::vector<float>(3, 0.0f));
  // The symmetric shape needs no tables.
  EXPECT_GT(prof(0.3f, 0.1f, 0.02f, 0.03f, 9.98f, 10.0f, false, false, false).p, 1.0f);
  // Same key after Init_Prof_Val: the full value.
  F::Init_Prof_Val();
  EXPECT_TRUE(F::Prof_Val_Initialised);
  EXPECT_GT(prof(0.3f, 0.1f, 0.02f, 0.03f, 9.98f, 10.0f).p, 1.0f);
}

TEST(PowderProfilesFinger, TablesHoldPrintedValuesAndIntegratePolynomials) {
  const float x6[] = {0.2386192f, 0.6612094f, 0.9324695f};
  const float w6[] = {0.4679139f, 0.3607616f, 0.1713245f};
  const float x10[] = {0.1488743f, 0.4333954f, 0.6794096f, 0.8650634f, 0.9739065f};
  const float w10[] = {0.2955242f, 0.2692667f, 0.2190864f, 0.1494513f, 0.0666713f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(F::detail::gl_nodes[i], x6[i], 6e-8f);
    EXPECT_NEAR(F::detail::gl_weights[i], w6[i], 6e-8f);
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(F::detail::gl_nodes[3 + i], x10[i], 6e-8f);
    EXPECT_NEAR(F::detail::gl_weights[3 + i], w10[i], 6e-8f);
  }
  // Every order: ascending nodes in (0, 1), weights summing to 1 over the half
  // interval, and x^2, x^4 integrated exactly.
  int off = 0;
  for (int n : orders) {
    double s0 = 0, s2 = 0, s4 = 0;
    for (int j = 0; j < n / 2; ++j) {
      const double x = F::detail::gl_nodes[off + j], w = F::detail::gl_weights[off + j];
      EXPECT_GT(x, 0.0);
      EXPECT_LT(x, 1.0);
      if (j > 0) {
        EXPECT_GT(x, F::detail::gl_nodes[off + j - 1]);
      }
      s0 += w;
      s2 += w * x * x;
      s4 += w * x * x * x * x;
    }
    EXPECT_NEAR(s0, 1.0, 2e-6) << n;
    EXPECT_NEAR(s2, 1.0 / 3.0, 2e-6) << n;
    EXPECT_NEAR(s4, 1.0 / 5.0, 2e-6) << n;
    off += n / 2;
  }
  EXPECT_EQ(off, F::detail::gl_count);
}

TEST(PowderProfilesFinger, SymmetricShapesAndCutOff) {
  float dt, dg, g, l, de, p;
  F::Gaussian(10.0f, 10.0f, 0.2f, dt, dg, g);
  EXPECT_NEAR(g, 0.93943727f / 0.2f, 1e-5f);
  EXPECT_EQ(dt, 0.0f);
  // Half maximum at x = gamma/2.
  F::Gaussian(10.1f, 10.0f, 0.2f, dt, dg, g);
  EXPECT_NEAR(g, 0.5f * 0.93943727f / 0.2f, 2e-5f);
  F::Lorentzian(10.1f, 10.0f, 0.2f, dt, dg, l);
  EXPECT_NEAR(l, 0.5f * 0.63661975f / 0.2f, 1e-5f);
  // Beyond six widths the Gaussian and its derivatives vanish, the Lorentzian does not.
  F::Gaussian(11.3f, 10.0f, 0.2f, dt, dg, g);
  EXPECT_EQ(g, 0.0f);
  EXPECT_EQ(dt, 0.0f);
  EXPECT_EQ(dg, 0.0f);
  F::Lorentzian(11.3f, 10.0f, 0.2f, dt, dg, l);
  EXPECT_GT(l, 0.0f);
  F::PsVoigtian(11.3f, 10.0f, 0.4f, 0.2f, dt, dg, de, p);
  EXPECT_FLOAT_EQ(p, 0.4f * l);
  EXPECT_FLOAT_EQ(de, l);
}

TEST(PowderProfilesFinger, SymmetricDerivativesMatchCentralDifferences) {
  const float gam = 0.15f, eta = 0.35f, pos0 = 20.0f;
  for (float x : {-0.4f, -0.11f, -0.03f, 0.02f, 0.07f, 0.25f}) {
    float dt, dg, de, p;
    F::PsVoigtian(pos0 + x, pos0, eta, gam, dt, dg, de, p);
    auto val = [&](float p0, float e, float g) {
      float a, b, c, v;
      F::PsVoigtian(pos0 + x, p0, e, g, a, b, c, v);
      return double(v);
    };
    const float h = 1e-3f;
    const double nt = (val(pos0 + h, eta, gam) - val(pos0 - h, eta, gam)) / (2.0 * h);
    const double ng = (val(pos0, eta, gam + h) - val(pos0, eta, gam - h)) / (2.0 * h);
    const double ne = (val(pos0, eta + 0.01f, gam) - val(pos0, eta - 0.01f, gam)) / 0.02;
    const double scale = 6.0 / (gam * gam);
    EXPECT_NEAR(dt, nt, 2e-3 * scale) << x;
    EXPECT_NEAR(dg, ng, 2e-3 * scale) << x;
    EXPECT_NEAR(de, ne, 1e-3 * scale) << x;
  }
}

TEST(PowderProfilesFinger, ClosedFormIntegrals) {
  EXPECT_FLOAT_EQ(F::Dfunc_Int(0.5f, 0.5f + 5e-6f), 1.5707964f);
  const float psi = 0.3f;
  EXPECT_NEAR(F::Extra_Int(psi), 0.25 * (std::log(1 + std::sin(0.3)) - std::log(1 - std::sin(0.3))), 1e-6);
  // No NaN anywhere on the usual range.
  for (float t = 0.05f; t < 3.1f; t += 0.1f)
    for (float p = 0.0f; p < 3.1f; p += 0.07f) EXPECT_FALSE(std::isnan(F::Dfunc_Int(p, t)));
}

TEST(PowderProfilesFinger, WithoutAsymmetryFlagIsPsVoigtian) {
  float dt, dg, de, p;
  F::PsVoigtian(30.02f, 30.0f, 0.5f, 0.08f, dt, dg, de, p);
  const Pv r = prof(0.5f, 0.08f, 0.05f, 0.05f, 30.02f, 30.0f, false);
  EXPECT_EQ(r.p, p);
  EXPECT_EQ(r.dt, dt);
  EXPECT_EQ(r.dg, dg);
  EXPECT_EQ(r.de, de);
  EXPECT_EQ(r.ds, 0.0f);
  EXPECT_EQ(r.dd, 0.0f);
}

TEST(PowderProfilesFinger, QuadratureOrderRule) {
  EXPECT_EQ(F::detail::quadrature_order(-50), 6);
  EXPECT_EQ(F::detail::quadrature_order(6), 6);
  EXPECT_EQ(F::detail::quadrature_order(7), 10);
  EXPECT_EQ(F::detail::quadrature_order(500), 600);
  EXPECT_EQ(F::detail::quadrature_order(800), 800);
  EXPECT_EQ(F::detail::quadrature_order(801), 1000);
  EXPECT_EQ(F::detail::quadrature_order(100000), 1000);
}

TEST(PowderProfilesFinger, ZeroAsymmetryIsMeanOfSymmetricProfile) {
  float dt, dg, de, p;
  for (float tth : {19.9f, 19.97f, 20.0f, 20.04f}) {
    F::PsVoigtian(tth, 20.0f, 0.4f, 0.1f, dt, dg, de, p);
    const Pv r = prof(0.4f, 0.1f, 0.0f, 0.0f, tth, 20.0f);
    EXPECT_EQ(F::detail::cached_order(), 6);
    EXPECT_NEAR(r.p, p, 1e-4f * p + 1e-6f) << tth;
    EXPECT_NEAR(r.dt, dt, 1e-3f * std::abs(dt) + 1e-3f) << tth;
    EXPECT_NEAR(r.dg, dg, 1e-3f * std::abs(dg) + 1e-3f) << tth;
    // Zero half-heights leave finite asymmetry derivatives.
    EXPECT_TRUE(std::isfinite(r.ds) && std::isfinite(r.dd)) << tth;
  }
}

TEST(PowderProfilesFinger, HighAnglesAndNinetyDegrees) {
  // Above 90 degrees the range lies above the peak; the value stays finite and
  // close to the symmetric one at low divergence.
  for (float tth0 : {89.999f, 90.0f, 90.001f, 120.0f, 150.0f}) {
    const Pv r = prof(0.5f, 0.1f, 0.01f, 0.02f, tth0 + 0.01f, tth0);
    EXPECT_TRUE(std::isfinite(r.p) && std::isfinite(r.ds) && std::isfinite(r.dd)) << tth0;
    float dt, dg, de, p;
    F::PsVoigtian(tth0 + 0.01f, tth0, 0.5f, 0.1f, dt, dg, de, p);
    EXPECT_NEAR(r.p, p, 0.05f * p) << tth0;
  }
  // The order follows the length of the range on either side: 120 degrees
  // mirrors 60 degrees.
  prof(0.5f, 0.1f, 0.01f, 0.02f, 60.0f, 60.0f);
  const int low = F::detail::cached_order();
  prof(0.5f, 0.1f, 0.01f, 0.02f, 120.0f, 120.0f);
  EXPECT_GT(F::detail::cached_psi_min(), 120.0f);
  EXPECT_GT(low, 6);
  EXPECT_EQ(F::detail::cached_order(), low);
}

TEST(PowderProfilesFinger, HpsReadingOfDerivatives) {
  // S = 0.01, D = 0.03 read directly and as S + D = 0.04, D - S = 0.02.
  const Pv sd = prof(0.3f, 0.1f, 0.01f, 0.03f, 9.9f, 10.0f, true, false);
  const Pv hp = prof(0.3f, 0.1f, 0.04f, 0.02f, 9.9f, 10.0f, true, true);
  EXPECT_FLOAT_EQ(hp.p, sd.p);
  EXPECT_NEAR(hp.ds, (sd.ds + sd.dd) / 2.0f, 1e-4f * std::abs(sd.ds) + 1e-5f);
  EXPECT_NEAR(hp.dd, (sd.dd - sd.ds) / 2.0f, 1e-4f * std::abs(sd.dd) + 1e-5f);
}

TEST(PowderProfilesFinger, CacheFollowsTheReadingOfTheAsymmetryPair) {
  // Same three key values read once as S, D and once as sums: the second call
  // must not reuse the S and D of the first.
  const Pv fresh_hps = [] {
    prof(0.3f, 0.1f, 0.0f, 0.0f, 40.0f, 40.0f);  // another key
    return prof(0.3f, 0.1f, 0.03f, 0.01f, 9.95f, 10.0f, true, true);
  }();
  prof(0.3f, 0.1f, 0.03f, 0.01f, 9.95f, 10.0f, true, false);
  const Pv after = prof(0.3f, 0.1f, 0.03f, 0.01f, 9.95f, 10.0f, true, true);
  EXPECT_EQ(after.p, fresh_hps.p);
  EXPECT_EQ(after.ds, fresh_hps.ds);
}

TEST(PowderProfilesFinger, CacheKeyTolerance) {
  // Within 1e-6 of the cached key the geometry is kept; beyond, it is new.
  const Pv a = prof(0.3f, 0.1f, 0.02f, 0.03f, 9.95f, 10.0f);
  const float n0 = F::detail::cached_norm();
  const Pv b = prof(0.3f, 0.1f, 0.0200008f, 0.03f, 9.95f, 10.0f);
  EXPECT_EQ(F::detail::cached_norm(), n0);
  EXPECT_EQ(b.p, a.p);
  prof(0.3f, 0.1f, 0.02f, 0.0300008f, 9.95f, std::nextafter(10.0f, 11.0f));
  EXPECT_EQ(F::detail::cached_norm(), n0);
  prof(0.3f, 0.1f, 0.0200015f, 0.03f, 9.95f, 10.0f);
  EXPECT_NE(F::detail::cached_norm(), n0);
}

TEST(PowderProfilesFinger, CalcPseudoVoigtMatchesProfVal) {
  std::vector<float> x, y;
  for (int i = 0; i < 120; ++i) x.push_back(24.0f + 0.01f * i);
  y.resize(x.size());
  F::Init_Prof_Val();
  F::Calc_Pseudo_Voigt(x, y, 25.0f, 0.4f, 0.09f, 0.02f, 0.03f);
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(y[i], prof(0.4f, 0.09f, 0.02f, 0.03f, x[i], 25.0f).p);
  // No asymmetry: symmetric pseudo-Voigt.
  F::Calc_Pseudo_Voigt(x, y, 25.0f, 0.4f, 0.09f, 0.0f, 0.0f);
  float dt, dg, de, p;
  F::PsVoigtian(x[90], 25.0f, 0.4f, 0.09f, dt, dg, de, p);
  EXPECT_EQ(y[90], p);
  // Output shorter than the input: only its own length is written.
  std::vector<float> shortv(5, -1.0f);
  F::Calc_Pseudo_Voigt(x, std::span<float>(shortv.data(), 3), 25.0f, 0.4f, 0.09f, 0.02f, 0.03f);
  EXPECT_NE(shortv[2], -1.0f);
  EXPECT_EQ(shortv[3], -1.0f);
}

TEST(PowderProfilesFinger, EqualHalfHeightsJoinTheGeneralCase) {
  // The equal-case normalisation is the limit of the general one, so the
  // asymmetry derivatives hardly move when D leaves S by 0.5 %.
  for (float tth : {14.7f, 14.9f, 14.97f, 15.0f, 15.04f}) {
    const Pv eq = prof(0.3f, 0.1f, 0.012f, 0.012f, tth, 15.0f);
    const float n_eq = F::detail::cached_norm();
    const Pv ne = prof(0.3f, 0.1f, 0.012f, 0.01206f, tth, 15.0f);
    const float n_ne = F::detail::cached_norm();
    EXPECT_NEAR(n_eq, n_ne, 0.01f * n_ne);
    const float scale = std::abs(eq.ds) + std::abs(ne.ds) + 1.0f;
    EXPECT_NEAR(eq.ds, ne.ds, 0.1f * scale) << tth;
    EXPECT_NEAR(eq.dd, ne.dd, 0.1f * scale) << tth;
  }
}

TEST(PowderProfilesFinger, ZeroSourceHalfHeightDetectorDerivative) {
  // S = 0: the inflection angle falls back to the peak, and the split of the
  // asymmetry sums follows it, so dP/dD is the slope of the value in D.
  for (float tth : {9.7f, 9.9f, 9.97f, 10.0f}) {
    const Pv r = prof(0.4f, 0.1f, 0.0f, 0.03f, tth, 10.0f);
    const float h = 2e-4f;
    const double fd =
        (double(prof(0.4f, 0.1f, 0.0f, 0.03f + h, tth, 10.0f).p) - prof(0.4f, 0.1f, 0.0f, 0.03f - h, tth, 10.0f).p) /
        (2.0 * h);
    EXPECT_NEAR(r.dd, fd, 0.03 * std::abs(fd) + 0.5) << tth;
  }
}
