// The unit-area peak shapes: their areas, their derivatives against central
// differences, and the values the shapes are defined by.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lib/maths/profiles/profile_functions.h"

namespace {

using namespace TELK_Profile_Functions;

using Value = float (*)(float, const float*);
using Der = void (*)(float, const float*, float&, float*);

struct Shape {
  const char* name;
  Value value;
  Der der;
  std::vector<float> par;
  double lo, hi;  // the range holding the area
};

float pv(float x, const float* p) { return Pseudo_Voigt_Point(x, p); }

const std::vector<Shape> SHAPES = {
    {"back-to-back", Back_To_Back_Exponential_Point, Back_To_Back_Exponential_Point_Der, {2.0f, 3.0f}, -40, 40},
    {"exponential", Exponential_Point, Exponential_Point_Der, {1.5f}, -1, 60},
    {"gaussian", Gaussian_Point, Gaussian_Point_Der, {0.7f}, -10, 10},
    {"hat", Hat_Point, Hat_Point_Der, {0.8f}, -1, 1},
    {"ikeda-carpenter", Ikeda_Carpenter_Point, Ikeda_Carpenter_Point_Der, {2.0f, 0.5f, 0.4f}, -1, 150},
    {"lorentzian", Lorentzian_Point, Lorentzian_Point_Der, {0.7f}, -1e5, 1e5},
    {"pseudo-voigt", pv, Pseudo_Voigt_Point_Der, {0.7f, 0.3f}, -1e5, 1e5},
    {"split pseudo-voigt", Split_Pseudo_Voigt_Point, Split_Pseudo_Voigt_Point_Der, {0.5f, 0.9f, 0.2f, 0.6f}, -1e5, 1e5},
    {"TCH pseudo-voigt", TCH_Pseudo_Voigt_Point, TCH_Pseudo_Voigt_Point_Der, {0.5f, 0.3f}, -1e5, 1e5},
};

// Area by the trapezium rule in double, on a grid fine near 0 and
// geometric in the tails (the Lorentzian tails carry 1e-5 past 1e5 widths).
double area(const Shape& s) {
  double sum = 0;
  auto f = [&](double x) { return static_cast<double>(s.value(static_cast<float>(x), s.par.data())); };
  std::vector<double> xs;
  for (double x = 0; x < 5; x += 1e-4) xs.push_back(x);
  for (double x = 5; x < std::max(-s.lo, s.hi); x *= 1.0005) xs.push_back(x);
  for (int side : {-1, 1})
    for (std::size_t k = 1; k < xs.size(); ++k) {
      const double a = side * xs[k - 1], b = side * xs[k];
      if (std::min(a, b) < s.lo || std::max(a, b) > s.hi) continue;
      sum += 0.5 * (f(a) + f(b)) * std::abs(b - a);
    }
  return sum;
}

TEST(ProfileFunctions, EveryShapeHasUnitArea) {
  for (const auto& s : SHAPES) {
    const double tail = (s.hi > 1e4) ? 2e-5 : 2e-4;  // the Lorentzian tails beyond the range and the hat's steps
    EXPECT_NEAR(area(s), 1.0, tail) << s.name;
  }
}

TEST(ProfileFunctions, DerivativesMatchCentralDifferences) {
  for (const auto& s : SHAPES) {
    for (float x : {-0.37f, -0.05f, 0.11f, 0.6f, 1.3f}) {
      if (std::string(s.name) == "hat" && std::abs(std::abs(x) - 0.4f) < 0.02f) continue;
      std::vector<float> d(s.par.size() + 1);
      float v = 0;
      s.der(x, s.par.data(), v, d.data());
      EXPECT_NEAR(v, s.value(x, s.par.data()), 1e-6f * std::max(1.0f, std::abs(v))) << s.name;
      // Central differences in double around the single-precision point.
      auto at = [&](int k, double h) {
        std::vector<float> p = s.par;
        float xx = x;
        if (k == 0) xx = static_cast<float>(x + h);
        else p[k - 1] = static_cast<float>(p[k - 1] + h);
        return static_cast<double>(s.value(xx, p.data()));
      };
      for (std::size_t k = 0; k < d.size(); ++k) {
        const double h = 1e-3;
        const double num = (at(static_cast<int>(k), h) - at(static_cast<int>(k), -h)) / (2 * h);
        EXPECT_NEAR(d[k], num, 2e-3 * std::max(1.0, std::abs(num))) << s.name << " x " << x << " d" << k;
      }
      float w = 0;
      s.der(x, s.par.data(), w, nullptr);  // value only
      EXPECT_EQ(w, v);
    }
  }
}

TEST(ProfileFunctions, DefiningValues) {
  const float g[2] = {0.1f, 0.0f}, l[2] = {0.1f, 1.0f};
  EXPECT_NEAR(Pseudo_Voigt_Point(0, g), 9.3943727f, 1e-5f);
  EXPECT_NEAR(Pseudo_Voigt_Point(0, l), 6.3661975f, 1e-5f);
  const float h[1] = {0.1f};
  EXPECT_NEAR(Hat_Point(0.05f, h), 10.0f, 1e-5f);
  EXPECT_EQ(Hat_Point(0.0501f, h), 0.0f);
  const float a[1] = {1.7f};
  EXPECT_EQ(Exponential_Point(0, a), 1.7f);
  EXPECT_EQ(Exponential_Point(-0.1f, a), 0.0f);
  const float t[2] = {0.4f, 0.0f}, gw[1] = {0.4f};
  EXPECT_NEAR(TCH_Pseudo_Voigt_Point(0.1f, t), Gaussian_Point(0.1f, gw), 1e-5f);
  // The TCH width is the fifth root of the sum's absolute value: a negative
  // Gaussian width gives the same peak, not a NaN.
  const float tn[2] = {-0.4f, 0.0f};
  EXPECT_NEAR(TCH_Pseudo_Voigt_Point(0.1f, tn), Gaussian_Point(0.1f, gw), 1e-5f);
  float vn = 0, dn[3] = {};
  TCH_Pseudo_Voigt_Point_Der(0.1f, tn, vn, dn);
  EXPECT_NEAR(vn, Gaussian_Point(0.1f, gw), 1e-5f);
  // Split with equal halves: Gaussian at eta 0, Lorentzian at eta 1, neither at 0.5.
  const float s0[4] = {0.3f, 0.3f, 0, 0}, s1[4] = {0.3f, 0.3f, 1, 1}, sh[4] = {0.3f, 0.3f, 0.5f, 0.5f};
  const float w[1] = {0.3f}, p5[2] = {0.3f, 0.5f};
  for (float x : {-0.2f, 0.0f, 0.15f}) {
    EXPECT_NEAR(Split_Pseudo_Voigt_Point(x, s0), Gaussian_Point(x, w), 1e-5f);
    EXPECT_NEAR(Split_Pseudo_Voigt_Point(x, s1), Lorentzian_Point(x, w), 1e-5f);
  }
  EXPECT_GT(std::abs(Split_Pseudo_Voigt_Point(0, sh) - Pseudo_Voigt_Point(0, p5)), 0.01f);
}

}  // namespace
