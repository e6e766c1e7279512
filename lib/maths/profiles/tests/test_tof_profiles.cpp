/*
 * Checks the time-of-flight peak shapes and the helpers under them: erfc and its derivative, the
 * split exponential, and e^z E1(z). Helpers are compared with std::erfc or closed forms, and the
 * analytic derivatives of the shapes with central differences of the shape's own value, so a value
 * and its derivatives have to change together. Lorentzian_Component outlives a call, which is why
 * the tests that depend on it set it before evaluating.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "lib/maths/profiles/tof_profiles.h"

namespace T = tof_profiles;

namespace {

// Central difference of f at x with a relative step.
double cdiff(const std::function<double(float)>& f, float x, float rel = 1e-3f) {
  // The floor of 1e-4 gives a usable step at x = 0; for beta = 0.05 it also replaces the relative
  // step of 5e-5.
  const float h = std::max(std::abs(x) * rel, 1e-4f);
  const float xp = x + h, xm = x - h;
  // Divides by the distance between the rounded floats, not by 2h: near dt = 20 floats lie about
  // 2e-6 apart, so xp - x need not equal h.
  return (f(xp) - f(xm)) / (double(xp) - double(xm));
}

// h is the full width passed as gamma, not a variance: the shapes form s2 = h^2/(8 ln 2), so h = 8
// gives 11.54.
struct TofCase {
  float dt, alpha, beta, h, eta;
};

}  // namespace

TEST(TofProfiles, ErfcFitAndDerivative) {
  for (double x : {-3.0, -0.7, 0.0, 0.3, 1.0, 2.5, 6.0}) {
    EXPECT_NEAR(T::Derfcc(x), std::erfc(x), 1.3e-7 * std::erfc(x)) << x;
    EXPECT_NEAR(T::Erfcc(float(x)), std::erfc(x), 4e-7 * std::erfc(x) + 1e-12) << x;
    EXPECT_DOUBLE_EQ(T::Derfccp(x), -1.128379167096 * std::exp(-x * x));
    EXPECT_NEAR(T::Erfccp(float(x)), -1.1283792 * std::exp(-x * x), 1e-6) << x;
  }
}

TEST(TofProfiles, ExponentSplitting) {
  // u * 0.003 below 1.5: a single factor.
  EXPECT_DOUBLE_EQ(T::detail::exp_split(400.0, 0.5), 0.5 * std::exp(400.0));
  // u * 0.003 rounds to -2 here, which is raised to one factor; exp(-800) is below the double
  // range, so both sides are 0.
  EXPECT_DOUBLE_EQ(T::detail::exp_split(-800.0, 0.5), 0.5 * std::exp(-800.0));
  // u = 1000: three factors exp(333.3); the product of a huge and a tiny factor survives.
  const double e = std::exp(1000.0 / 3.0);
  // exp(1000) alone overflows a double, whose exponent ends near 709. Starting from 1e-300 keeps
  // each partial product finite, and the result is about exp(309).
  EXPECT_DOUBLE_EQ(T::detail::exp_split(1000.0, 1e-300), 1e-300 * e * e * e);
  EXPECT_NEAR(T::detail::exp_split(1000.0, 1e-300) / std::exp(1000.0 - 690.7755278982137), 1.0, 1e-9);
}

TEST(TofProfiles, ExpiE1Branches) {
  EXPECT_EQ(T::Expi_E1({0.0, 0.0}), std::complex<double>(1.0e300, 0.0));
  // Series and continued fraction agree across r = 10.
  const auto a = T::Expi_E1({10.0, 0.0});
  const auto b = T::Expi_E1({10.0 + 1e-9, 0.0});
  EXPECT_NEAR(a.real(), b.real(), 1e-8 * a.real());
  // e^x E1(x) ~ 1/x (1 - 1/x + 2/x^2 ...) for large x.
  const auto c = T::Expi_E1({50.0, 0.0});
  // The first term left out, 720/50^7, is about 9e-10 and so fits inside the tolerance.
  EXPECT_NEAR(c.real(), (1.0 - 1.0 / 50 + 2.0 / 2500 - 6.0 / 125000 + 24.0 / 6250000 - 120.0 / 312500000) / 50,
              2e-9);
  // On the negative real axis both branches give the same principal value:
  // r = 15 by the series, r = 25 by the continued fraction with the -j pi e^z term.
  for (double x : {15.0, 25.0}) {
    // In the series the imaginary part comes from log(z), which has the imaginary part pi on this
    // axis.
    const auto r = T::Expi_E1({-x, 0.0});
    EXPECT_NEAR(r.imag(), -M_PI * std::exp(-x), 1e-15) << x;
  }
}

TEST(TofProfiles, JorgensenDerivativesAndFloor) {
  T::Tof_Derivatives d;
  float v;
  const float a = 0.4f, b = 0.05f, s2 = 25.0f;
  for (float dt : {-15.0f, -3.0f, 0.0f, 4.0f, 20.0f}) {
    T::Tof_Jorgensen(dt, a, b, s2, v, &d);
    auto at = [&](float x) { float r; T::Tof_Jorgensen(x, a, b, s2, r); return double(r); };
    auto aa = [&](float x) { float r; T::Tof_Jorgensen(dt, x, b, s2, r); return double(r); };
    auto ab = [&](float x) { float r; T::Tof_Jorgensen(dt, a, x, s2, r); return double(r); };
    auto as = [&](float x) { float r; T::Tof_Jorgensen(dt, a, b, x, r); return double(r); };
    const double sc = 1e-3 * v + 1e-7;
    EXPECT_NEAR(d.d_dt, cdiff(at, dt), sc) << dt;
    EXPECT_NEAR(d.d_alpha, cdiff(aa, a), 10 * sc) << dt;
    // The slope in beta is much larger than the value: the prefactor alone contributes 2 N /
    // beta^2 = 17.8 times the value with N = 0.0222, hence the wider factor.
    EXPECT_NEAR(d.d_beta, cdiff(ab, b), 100 * sc) << dt;
    EXPECT_NEAR(d.d_sigma2, cdiff(as, s2), sc) << dt;
    EXPECT_NEAR(d.d_gamma, 2 * d.d_sigma2 * std::sqrt(s2 * 0.18033688011112042), 1e-6 * std::abs(d.d_gamma));
  }
  // Far from the peak the value vanishes and so do the five derivatives.
  d = T::Tof_Derivatives{1, 1, 1, 1, 1, 7, 9};
  // Both sides underflow: u is about -800, and w of about 707 makes its erfc 0. The preset 7 and 9
  // show that this shape leaves d_eta and d_kappa as the caller had them.
  T::Tof_Jorgensen(-2000.0f, a, b, 4.0f, v, &d);
  EXPECT_LE(v, 1e-30f);
  EXPECT_EQ(d.d_alpha, 0.0f);
  EXPECT_EQ(d.d_dt, 0.0f);
  EXPECT_EQ(d.d_gamma, 0.0f);
  EXPECT_EQ(d.d_eta, 7.0f);
  EXPECT_EQ(d.d_kappa, 9.0f);
}

TEST(TofProfiles, VonDreeleDerivatives) {
  const TofCase cases[] = {{-10.0f, 0.3f, 0.04f, 8.0f, 0.3f}, {0.0f, 0.3f, 0.04f, 8.0f, 0.6f},
                           {5.0f, 0.2f, 0.03f, 12.0f, 0.5f}, {30.0f, 0.3f, 0.04f, 8.0f, 0.3f}};
  for (bool lor : {false, true}) {
    // Has to be set before the lambda f runs as well, since f evaluates the shape again and needs
    // the same mixture as v.
    T::Lorentzian_Component = lor;
    for (const auto& c : cases) {
      T::Tof_Derivatives d;
      float v;
      T::Tof_Jorgensen_VonDreele(c.dt, c.alpha, c.beta, c.h, c.eta, v, &d);
      auto f = [&](float dt, float al, float be, float h, float et) {
        float r;
        T::Tof_Jorgensen_VonDreele(dt, al, be, h, et, r);
        return double(r);
      };
      const double sc = 2e-3 * v + 1e-7;
      EXPECT_NEAR(d.d_dt, cdiff([&](float x) { return f(x, c.alpha, c.beta, c.h, c.eta); }, c.dt), sc);
      EXPECT_NEAR(d.d_alpha, cdiff([&](float x) { return f(c.dt, x, c.beta, c.h, c.eta); }, c.alpha), 10 * sc);
      EXPECT_NEAR(d.d_beta, cdiff([&](float x) { return f(c.dt, c.alpha, x, c.h, c.eta); }, c.beta), 100 * sc);
      EXPECT_NEAR(d.d_gamma, cdiff([&](float x) { return f(c.dt, c.alpha, c.beta, x, c.eta); }, c.h), sc);
      // The value is linear in eta, so the wide 5 % step adds no truncation error and reduces the
      // effect of float rounding.
      EXPECT_NEAR(d.d_eta, cdiff([&](float x) { return f(c.dt, c.alpha, c.beta, c.h, x); }, c.eta, 0.05f), sc);
      EXPECT_NEAR(d.d_sigma2 * 0.36067376f * c.h, d.d_gamma, 1e-5f * std::abs(d.d_gamma) + 1e-12f);
      if (!lor) {
        EXPECT_EQ(d.d_eta, 0.0f);
      }
    }
  }
  // Without the Lorentzian part eta plays no role.
  T::Lorentzian_Component = false;
  float v1, v2;
  T::Tof_Jorgensen_VonDreele(2.0f, 0.3f, 0.04f, 8.0f, 0.1f, v1);
  T::Tof_Jorgensen_VonDreele(2.0f, 0.3f, 0.04f, 8.0f, 0.9f, v2);
  EXPECT_EQ(v1, v2);
}

// alpha = 0.25 and beta = 0.05 keep the rates 0.2375, 0.25 and 0.2625 away from beta, because the
// weights divide by those differences.
TEST(TofProfiles, CarpenterDerivatives) {
  // dt, alpha, beta, H, eta with d = 1.2, f = 1.5, kappa = 30.
  const TofCase cases[] = {{-20.0f, 0.25f, 0.05f, 6.0f, 0.4f}, {-2.0f, 0.25f, 0.05f, 6.0f, 0.4f},
                           {5.0f, 0.25f, 0.05f, 6.0f, 0.4f}, {40.0f, 0.25f, 0.05f, 6.0f, 0.4f}};
  const float dsp = 1.2f, fb = 1.5f, kap = 30.0f;
  for (bool lor : {false, true}) {
    T::Lorentzian_Component = lor;
    for (const auto& c : cases) {
      T::Tof_Derivatives d;
      float v;
      T::Tof_Carpenter(c.dt, dsp, c.alpha, c.beta, c.h, c.eta, kap, fb, v, &d);
      auto f = [&](float dt, float al, float be, float h, float et, float k) {
        float r;
        T::Tof_Carpenter(dt, dsp, al, be, h, et, k, fb, r);
        return double(r);
      };
      const double sc = 3e-3 * std::abs(v) + 1e-7;
      SCOPED_TRACE(::testing::Message() << "lor " << lor << " dt " << c.dt);
      EXPECT_NEAR(d.d_dt, cdiff([&](float x) { return f(x, c.alpha, c.beta, c.h, c.eta, kap); }, c.dt), sc);
      EXPECT_NEAR(d.d_alpha, cdiff([&](float x) { return f(c.dt, x, c.beta, c.h, c.eta, kap); }, c.alpha),
                  10 * sc);
      EXPECT_NEAR(d.d_beta, cdiff([&](float x) { return f(c.dt, c.alpha, x, c.h, c.eta, kap); }, c.beta),
                  50 * sc);
      EXPECT_NEAR(d.d_gamma, cdiff([&](float x) { return f(c.dt, c.alpha, c.beta, x, c.eta, kap); }, c.h), sc);
      EXPECT_NEAR(d.d_kappa, cdiff([&](float x) { return f(c.dt, c.alpha, c.beta, c.h, c.eta, x); }, kap), sc);
      if (lor) {
        EXPECT_NEAR(d.d_eta, cdiff([&](float x) { return f(c.dt, c.alpha, c.beta, c.h, x, kap); }, c.eta, 0.05f),
                    sc);
      } else {
        EXPECT_EQ(d.d_eta, 0.0f);
      }
    }
  }
}

TEST(TofProfiles, CarpenterAsymptoticBranch) {
  // y = 27 exactly for the slow rate: (beta s2 - dt) k = 27.
  T::Lorentzian_Component = false;
  const float h = 6.0f, beta = 0.05f;
  const double s2 = double(h) * h * 0.18033688011112042;
  const double k = 1.0 / std::sqrt(2.0 * s2);
  // dt is about -97. The rates near alpha give y between 27.3 and 27.4, so only the beta term
  // changes branch: the float next to dt towards 0 puts y just below 27, the other neighbour just
  // above.
  const float dt = float(beta * s2 - 27.0 / k);
  float v, vl, vr;
  T::Tof_Carpenter(dt, 1.2f, 0.25f, beta, h, 0.0f, 30.0f, 1.5f, v);
  T::Tof_Carpenter(std::nextafter(dt, 0.0f), 1.2f, 0.25f, beta, h, 0.0f, 30.0f, 1.5f, vr);
  T::Tof_Carpenter(std::nextafter(dt, -1e9f), 1.2f, 0.25f, beta, h, 0.0f, 30.0f, 1.5f, vl);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(v, vl, 1e-4f * std::abs(v) + 1e-30f);
  EXPECT_NEAR(v, vr, 1e-4f * std::abs(v) + 1e-30f);
}

TEST(TofProfiles, OptionalRecordAbsent) {
  T::Lorentzian_Component = true;
  float v1, v2;
  T::Tof_Derivatives d;
  T::Tof_Carpenter(1.0f, 1.2f, 0.25f, 0.05f, 6.0f, 0.4f, 30.0f, 1.5f, v1);
  T::Tof_Carpenter(1.0f, 1.2f, 0.25f, 0.05f, 6.0f, 0.4f, 30.0f, 1.5f, v2, &d);
  // Exact equality, because asking for derivatives must not alter how the value is formed.
  EXPECT_EQ(v1, v2);
  // The flag persists on this thread, so it goes back to its initial value.
  T::Lorentzian_Component = false;
}
