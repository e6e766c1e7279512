#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "main/cycle/line_broadening.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;
namespace LB = Line_Broadening;

class Broadening : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    g = LB::Phase_Metric(m, 1, 1);
  }
  Run_Model::Slot_Table& sl() { return m.In_Pattern(1, 1).Slots; }
  float Q(float h, float k, float l) const {
    return g.A * h * h + g.B * k * k + g.C * l * l + g.D * k * l + g.E * h * l + g.F * h * k;
  }
  void cubic(float a) {
    TELK_Crystal_Metrics::Set_Crystal_Cell({a, a, a}, {90, 90, 90}, m.Phase(1).Cell_Rec);
    m.In_Pattern(1, 1).Phase_Cell = {a, a, a, 90, 90, 90};
    for (int s = 6; s <= 11; ++s) sl().Par(s) = s <= 8 ? 1.0f / (a * a) : 0.0f;
    g = LB::Phase_Metric(m, 1, 1);
  }
  void axis(std::array<float, 4>& v, float x, float y, float z) {
    v = {x, y, z, 0.0f};
    v[3] = g.A * x * x + g.B * y * y + g.C * z * z + g.D * y * z + g.E * x * z + g.F * x * y;
  }
  float strain(float h, float k, float l, LB::Derivs* d = nullptr) {
    float T = 0.0f;
    LB::STRAIN(m, 1, 0, h, k, l, 1, T, Q(h, k, l), g, d);
    return T;
  }
  float size(float h, float k, float l, LB::Derivs* d = nullptr) {
    float S = 0.0f;
    LB::Size_Broadening(m, 1, 0, 1, h, k, l, 1, S, Q(h, k, l), g, d);
    return S;
  }
  float shift(float h, float k, float l, LB::Derivs* d = nullptr) {
    float D = 0.0f;
    const float s2 = 0.25f * Q(h, k, l) * 1.9f * 1.9f;
    LB::Reflection_Shift(m, 1, 0, 1, h, k, l, 1, std::sqrt(s2 / (1.0f - s2)), D, Q(h, k, l), g, d);
    return D;
  }
  // Every analytic derivative of f against central differences in its slots.
  template <class F>
  void check(F f, int first_slot, int n, const std::string& what) {
    const std::vector<std::array<float, 3>> hkl = {{1, 2, 3}, {2, 0, 1}, {3, 1, 2}, {1, 1, 0}, {2, 3, 1}};
    for (const auto& h : hkl) {
      LB::Derivs d{};
      const float v = f(h[0], h[1], h[2], &d);
      for (int i = 1; i <= n; ++i) {
        float& p = sl().Par(first_slot + i - 1);
        const float p0 = p, e = std::max(std::fabs(p0) * 1e-2f, 1e-3f);
        p = p0 + e;
        const double up = f(h[0], h[1], h[2], nullptr);
        p = p0 - e;
        const double dn = f(h[0], h[1], h[2], nullptr);
        p = p0;
        const double fd = (up - dn) / (2.0 * e), an = d[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(an, fd, 2e-3 * (std::fabs(fd) + std::fabs(v) + 1e-12))
            << what << " hkl " << h[0] << h[1] << h[2] << " parameter " << i;
      }
    }
  }
  Control_File_Model m;
  LB::Metric_Coeffs g;
};

TEST_F(Broadening, StrainDerivativesOfEveryFamilyMatchDifferences) {
  struct Case {
    int str, model, laue, n;
  };
  const std::vector<Case> cases = {
      {0, 1, 3, 1},  {0, 2, 3, 1},  {0, 3, 3, 1},  {0, 4, 3, 2},  {0, 5, 3, 3},  {0, 6, 3, 3},   {0, 7, 3, 1},
      {0, 8, 3, 3},  {0, 9, 3, 4},  {0, 10, 3, 6}, {0, 11, 3, 8}, {1, 1, 1, 15}, {1, 2, 2, 9},   {1, -2, 2, 9},
      {1, 3, 3, 6},  {1, 4, 4, 4},  {1, 6, 6, 4},  {1, 9, 9, 3},  {1, 14, 14, 2}, {1, 0, 3, 10}, {1, 0, 9, 3},
      {4, 1, 1, 6},  {4, 2, 2, 9},  {4, -2, 2, 9}, {4, 3, 3, 6},  {4, 4, 4, 8},  {4, 5, 5, 6},   {4, 6, 6, 5},
      {4, 7, 7, 7},  {4, 11, 11, 6}, {4, 12, 12, 5}, {4, 13, 13, 5}, {4, 14, 14, 4}, {3, 0, 3, 10}};
  axis(m.Phase(1).Strain_Axis, 1, 0, 1);
  for (const auto& c : cases) {
    auto& ph = m.Phase(1);
    ph.Str = c.str, ph.Strain_Model = c.model, ph.Laue = c.laue;
    for (int i = 1; i <= 15; ++i) sl().Par(17 + i) = 0.05f * static_cast<float>(i % 5 + 1) * (i % 2 ? 1.0f : -0.7f);
    if (c.model == 0)  // cell model: spreads, then correlation angles in degrees
      for (int i = c.n == 3 ? 3 : 5; i <= c.n; ++i) sl().Par(17 + i) = 10.0f + 7.0f * static_cast<float>(i);
    check([&](float h, float k, float l, LB::Derivs* d) { return strain(h, k, l, d); }, 18, c.n,
          "Str " + std::to_string(c.str) + " model " + std::to_string(c.model));
    if (HasFailure()) return;
  }
}

TEST_F(Broadening, StrainSpecialCases) {
  auto& ph = m.Phase(1);
  LB::Derivs d{};
  ph.Str = 0, ph.Strain_Model = 0;
  sl().Par(18) = 0.3f;
  EXPECT_EQ(strain(1, 2, 3, &d), 0.0f);
  for (float v : d) EXPECT_EQ(v, 0.0f);
  // Model 9 carries no unit factor: all zero but s1 gives s1, also off 2theta.
  ph.Strain_Model = 9;
  m.Pattern(1).Uni = 7;
  EXPECT_FLOAT_EQ(strain(1, 2, 3), 0.3f);
  ph.Strain_Model = 2;
  EXPECT_EQ(strain(1, 2, 3), 0.0f);
  m.Pattern(1).Uni = 0;
  // Model 4 with s1 = 0 has no s1 derivative.
  ph.Strain_Model = 4, sl().Par(18) = 0.0f, sl().Par(19) = 0.2f;
  strain(1, 2, 3, &d);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_NE(d[1], 0.0f);
  // A zero axial vector gives 0, not a division by zero.
  ph.Strain_Model = 7, sl().Par(18) = 0.4f, ph.Strain_Axis = {};
  EXPECT_EQ(strain(1, 2, 3, &d), 0.0f);
  // Harmonics of model 0 or -1 give 0.
  ph.Str = 4;
  for (int model : {0, -1}) {
    ph.Strain_Model = model;
    EXPECT_EQ(strain(1, 2, 3), 0.0f);
  }
  // The cubic forms are invariant under the cubic operations.
  cubic(4.2f);
  for (const auto& [str, model] : std::vector<std::pair<int, int>>{{1, 14}, {4, 14}, {4, 13}}) {
    ph.Str = str, ph.Strain_Model = model;
    for (int i = 1; i <= 5; ++i) sl().Par(17 + i) = 0.1f * static_cast<float>(i);
    EXPECT_NEAR(strain(1, 2, 3), strain(3, 1, 2), 1e-6f * std::fabs(strain(1, 2, 3))) << str << " " << model;
    if (model == 14) {
      EXPECT_NEAR(strain(1, 2, 3), strain(2, 1, -3), 1e-6f * std::fabs(strain(1, 2, 3)));
    }
  }
}

TEST_F(Broadening, SizeClassesSelectiveLinesAndDirections) {
  auto& ph = m.Phase(1);
  sl().Par(51) = 0.5f;
  const float t = 0.036475625f * 1.9f;
  ph.Str = 0;
  ph.Size_Model = 0;
  EXPECT_EQ(size(0, 0, 4), 0.0f);
  ph.Size_Model = 2;
  EXPECT_FLOAT_EQ(size(0, 0, 4), 0.5f * t);
  EXPECT_EQ(size(0, 0, 0), 0.0f);
  EXPECT_EQ(size(1, 0, 4), 0.0f);
  ph.Size_Model = -14;
  EXPECT_FLOAT_EQ(size(1, 0, 0), 0.5f * t);
  EXPECT_EQ(size(1, 1, 1), 0.0f);
  EXPECT_EQ(size(2, 0, 0), 0.0f);
  ph.Size_Model = 40;
  EXPECT_FLOAT_EQ(size(3, 2, 1), 0.5f * t);
  // Selective lines: the first has a sign condition (h > 0 only, k = l = 0),
  // the second n = (1, 0, 0), n4 = 2, n5 = 1: odd h.
  ph.Size_Model = -2, ph.N_Size_Cond_Zero = 0;
  ph.Size_Add_Cond = {{1, 0, 0}, {0, 0, 0}};
  ph.Size_Cond = {{0, 0, 1, 1, 0}, {1, 0, 0, 2, 1}};
  sl().Par(52) = 0.25f;
  LB::Derivs d{};
  EXPECT_FLOAT_EQ(size(2, 0, 1, &d), 0.0f);  // sign codes (1, 0, 3): first line skipped, h even
  EXPECT_FLOAT_EQ(size(3, 0, 1, &d), 0.25f * t);
  EXPECT_FLOAT_EQ(d[1], t);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_FLOAT_EQ(size(2, 0, 0), 0.5f * t);  // first line applies, m = 0 a multiple of 1
  // A zero modulus: only m = n5 matches, no division by zero.
  ph.Size_Cond = {{1, 0, 0, 0, 2}, {0, 0, 0, 0, 0}};
  ph.Size_Add_Cond = {{0, 0, 0}, {0, 0, 0}};
  ph.N_Size_Cond_Zero = 1;
  EXPECT_FLOAT_EQ(size(2, 1, 1), 0.5f * t);
  EXPECT_EQ(size(3, 1, 1), 0.0f);
  // An all-zero line first: skipped, the line after it is still tested.
  ph.Size_Cond = {{0, 0, 0, 0, 0}, {1, 0, 0, 2, 1}};
  ph.N_Size_Cond_Zero = 1;
  EXPECT_FLOAT_EQ(size(3, 0, 0, &d), 0.25f * t);
  EXPECT_FLOAT_EQ(d[1], t);
  EXPECT_EQ(size(2, 0, 0), 0.0f);
  // Platelet along c: (0 0 l) fully, (h 0 0) not; needle the reverse.
  axis(ph.Platelet_Axis, 0, 0, 1);
  ph.Size_Model = 1;
  EXPECT_NEAR(size(0, 0, 2), 0.5f * t, 1e-6f);
  EXPECT_NEAR(size(2, 0, 0), 0.0f, 1e-6f);
  ph.Size_Model = -1;
  EXPECT_NEAR(size(0, 0, 2), 0.0f, 1e-3f);
  EXPECT_NEAR(size(2, 0, 0), 0.5f * t, 1e-6f);
  ph.Platelet_Axis = {};
  EXPECT_EQ(size(2, 0, 0), 0.0f);
  // Quadratic form and harmonics are linear in their parameters.
  for (int i = 1; i <= 9; ++i) sl().Par(50 + i) = 0.1f * static_cast<float>(i);
  ph.Size_Model = 30;
  check([&](float h, float k, float l, LB::Derivs* dd) { return size(h, k, l, dd); }, 51, 6, "quadratic size");
  ph.Size_Model = 18, ph.Str = 0;
  check([&](float h, float k, float l, LB::Derivs* dd) { return size(h, k, l, dd); }, 51, 6, "mmm harmonics");
  ph.Size_Model = 16;
  check([&](float h, float k, float l, LB::Derivs* dd) { return size(h, k, l, dd); }, 51, 7, "-3m harmonics");
  axis(ph.Platelet_Axis, 0, 0, 1);
  ph.Size_Model = 1;
  check([&](float h, float k, float l, LB::Derivs* dd) { return size(h, k, l, dd); }, 51, 1, "platelet");
}

TEST_F(Broadening, ShiftModels) {
  auto& ph = m.Phase(1);
  LB::Derivs d{};
  ph.ModS = 0;
  EXPECT_EQ(shift(1, 2, 3), 0.0f);
  // Uniaxial along c.
  axis(ph.Shift_Axis, 0, 0, 1);
  sl().Par(38) = 0.07f;
  ph.ModS = 1;
  EXPECT_NEAR(shift(0, 0, 2, &d), 0.07f, 1e-6f);
  EXPECT_EQ(LB::Shift_Parameter_Slot(1, 1), 38);
  EXPECT_NEAR(shift(2, 0, 0), 0.0f, 1e-6f);
  ph.ModS = -1;
  EXPECT_NEAR(shift(2, 0, 0), 0.07f, 1e-6f);
  ph.Shift_Axis = {};
  EXPECT_EQ(shift(2, 0, 0), 0.0f);
  // Selective: the second line has n = 0 (Zh = 1); the first shifts even, nonzero l.
  ph.ModS = -2;
  ph.Shift_Cond = {{0, 0, 1, 2, 0}, {0, 0, 0, 1, 1}};
  sl().Par(64) = 0.3f;
  EXPECT_NE(shift(1, 0, 2, &d), 0.0f);
  EXPECT_EQ(LB::Shift_Parameter_Slot(-2, 1), 64);
  EXPECT_EQ(shift(1, 0, 3), 0.0f);
  EXPECT_EQ(shift(1, 1, 0), 0.0f);
  // The all-zero line first: skipped, the second line decides with its own parameter.
  ph.Shift_Cond = {{0, 0, 0, 1, 1}, {0, 0, 1, 2, 0}};
  sl().Par(64) = 0.0f, sl().Par(65) = 0.3f;
  EXPECT_NE(shift(1, 0, 2, &d), 0.0f);
  EXPECT_EQ(d[0], 0.0f);
  EXPECT_NE(d[1], 0.0f);
  EXPECT_EQ(shift(1, 0, 3), 0.0f);
  sl().Par(64) = 0.3f;
  // A zero modulus: a multiple of 0 is 0.
  ph.Shift_Cond = {{0, 0, 1, 0, 2}};
  ph.ModS = -1 - 1;
  EXPECT_NE(shift(1, 0, 2), 0.0f);
  EXPECT_EQ(shift(1, 0, 3), 0.0f);
  // The orthorhombic general form fills slots 1-3 and 7-12 only.
  ph.ModS = 103;
  for (int s = 64; s <= 84; ++s) sl().Par(s) = 0.01f * static_cast<float>(s - 60);
  shift(1, 2, 3, &d);
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(d[static_cast<std::size_t>(i - 1)] != 0.0f, i <= 3 || (i >= 7 && i <= 12)) << i;
  for (int ms : {101, 102, -102, 104, 106, 108, 113})
    ph.ModS = ms, check([&](float h, float k, float l, LB::Derivs* dd) { return shift(h, k, l, dd); }, 64, 21,
                        "shift " + std::to_string(ms));
}

}  // namespace
