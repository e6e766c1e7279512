/*
 * Checks intensity correction factors against values found another way: closed formulas, a
 * numerical integral over a cylinder's cross-section and finite differences. The
 * Lorentz-polarisation tests set up a default model by hand and evaluate it through lp_at, while
 * the orientation tests read a NaCl control file and follow one reflection through
 * Preferred_Orientation_Cw. cylinder_transmission is the common reference for the fixed-wavelength
 * and the time-of-flight absorption fits. Settings stay in the model from one check to the next
 * within a test, so the order of assignments and expectations matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/intensity_corrections.h"
#include "main/reflections/tof_factors.h"

namespace {

using Run_Model::Control_File_Model;
namespace IC = Intensity_Corrections;

constexpr double deg = 3.14159265358979 / 180.0;

// Takes 2theta in degrees and passes sine and cosine of theta. The d spacing goes in as 0, so the
// energy-dispersive case, which needs d, calls the factor directly.
float lp_at(const Control_File_Model& m, float twoth, int phase = 1) {
  const float th = 0.5f * twoth * static_cast<float>(deg);
  return IC::Lorentz_Polarisation_Factor(m, phase, 1, 0.0f, std::sin(th), std::cos(th), twoth, 1);
}

// Mean transmission of a cylinder of radius 1 and absorption muR for the
// scattering angle 2theta, by a polar grid over the cross-section.
double cylinder_transmission(double muR, double twoth) {
  const int nr = 400, na = 400;
  const double cd = std::cos(twoth * deg), sd = std::sin(twoth * deg);
  double sum = 0.0, area = 0.0;
  for (int i = 0; i < nr; ++i) {
    const double r = (i + 0.5) / nr;
    for (int j = 0; j < na; ++j) {
      const double a = 2 * 3.14159265358979 * (j + 0.5) / na;
      const double x = r * std::cos(a), y = r * std::sin(a);
      // The beam travels along +x, so the way in runs from the surface at -sqrt(1 - y^2) to x. The
      // way out is the positive root of |point + t (cd, sd)| = 1. Midpoint sampling keeps r below
      // 1, so both roots stay real; near the axis both paths approach 1 and the term approaches
      // exp(-2 muR).
      const double lin = x + std::sqrt(1.0 - y * y);
      const double pd = x * cd + y * sd;
      const double lout = -pd + std::sqrt(pd * pd - r * r + 1.0);
      // Polar cells grow with r, hence the weight; the constant cell sizes cancel in sum / area.
      sum += r * std::exp(-muR * (lin + lout));
      area += r;
    }
  }
  return sum / area;
}

TEST(LorentzPolarisation, GeometriesAndSwitches) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  m.In_Pattern(1, 1);
  p.Job = 0, p.Ilo = 0, p.Cthm = 0.8f, p.muR = {0.0f, 0.0f};
  const auto bragg = [&](float tt) {
    const double th = 0.5 * tt * deg;
    return (1 + 0.8 * std::pow(std::cos(2 * th), 2)) / (2 * std::pow(std::sin(th), 2) * std::cos(th));
  };
  EXPECT_NEAR(lp_at(m, 40.0f), bragg(40.0f), 1e-4 * bragg(40.0f));
  // Footprint below Sent0.
  p.Sent0 = 20.0f;
  // Sent0 is compared as a 2theta: at 10, below 20, the factor shrinks by sin(5) / sin(10), about
  // 0.502. At 30 it is unchanged.
  EXPECT_NEAR(lp_at(m, 10.0f), bragg(10.0f) * std::sin(5 * deg) / std::sin(10 * deg), 1e-4 * bragg(10.0f));
  EXPECT_NEAR(lp_at(m, 30.0f), bragg(30.0f), 1e-4 * bragg(30.0f));
  p.Sent0 = 0.0f;
  // Corrected profile of a neutron pattern: only the absorption (1 here).
  p.Job = 1, p.Ilo = -1;
  EXPECT_FLOAT_EQ(lp_at(m, 50.0f), 1.0f);
  // Energy dispersive: d^2 whatever else is set.
  p.Uni = 2, p.Cor = 1;
  // Sine, cosine and angle are all 0, where the angular formula would divide by zero, so the
  // result can rest on d alone.
  EXPECT_FLOAT_EQ(IC::Lorentz_Polarisation_Factor(m, 1, 1, 1.7f, 0, 0, 0, 1), 1.7f * 1.7f);
}

TEST(LorentzPolarisation, CorrectionTableExtendsItsEndIntervals) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  m.In_Pattern(1, 1);
  p.Job = 1, p.Ilo = -1, p.Cor = 1;
  m.Reflections.resize(1);
  auto& c = m.Reflections[0].Corrections;
  c.Table_X = {10.0f, 20.0f, 40.0f};
  c.Table_Y = {1.0f, 2.0f, 3.0f};
  // The base factor is 1 with these switches, so the table value shows directly. Below the table
  // the first slope, 0.1 per degree, continues: 1 - 5 * 0.1 = 0.5. Above it the last slope, 0.05,
  // gives 3 + 20 * 0.05 = 4 at 60.
  EXPECT_FLOAT_EQ(lp_at(m, 5.0f), 0.5f);
  EXPECT_FLOAT_EQ(lp_at(m, 30.0f), 2.5f);
  EXPECT_FLOAT_EQ(lp_at(m, 40.0f), 3.0f);
  EXPECT_FLOAT_EQ(lp_at(m, 60.0f), 4.0f);
}

TEST(LorentzPolarisation, CylinderFormulaFollowsTheExactIntegral) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  m.In_Pattern(1, 1);
  p.Job = 1, p.Ilo = 0;
  // The quadratic formula (Iabscor 2) for thin samples, the piecewise fit
  // (Iabscor 4) across both of its branches (the power branch, muR 3 and
  // more, misses the cylinder at the lowest angles: 10 % at 2theta 10).
  struct Case {
    int iabscor;
    std::vector<float> muR;
  };
  for (const Case& c : {Case{2, {0.1f, 0.3f, 0.6f, 1.0f}}, Case{4, {0.3f, 1.0f, 2.0f, 2.9f, 3.5f, 5.0f}}})
    for (float muR : c.muR)
      for (float tt : {10.0f, 40.0f, 80.0f, 120.0f, 160.0f}) {
        if (muR >= 3.0f && tt < 20.0f) continue;
        p.Iabscor = c.iabscor;
        p.muR = {muR, muR};
        // Dividing the factors with and without muR cancels the Lorentz-polarisation part and
        // leaves the transmission alone.
        const float with = lp_at(m, tt);
        p.muR = {0.0f, 0.0f};
        const float without = lp_at(m, tt);
        const double exact = cylinder_transmission(muR, tt);
        EXPECT_NEAR(with / without, exact, 0.015 * exact) << "Iabscor " << c.iabscor << " muR " << muR << " 2theta " << tt;
      }
}

// Finite differences of the intensity against the derivatives the
// orientation routine adds, with multipliers.
class Orientation : public ::testing::Test {
 protected:
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("nacl-min.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    M = IC::Reflection_Metric(m.Phase(1).Cell_Rec);
    auto& pp = m.In_Pattern(1, 1);
    pp.Pref_hkl[0] = {1.0f, 1.0f, 0.0f, 2.0f / (5.64f * 5.64f)};
    pp.Pref_hkl[1] = {0.0f, 0.0f, 1.0f, 1.0f / (5.64f * 5.64f)};
  }
  float intensity(const std::array<float, 3>& h, std::vector<float>* d = nullptr) {
    const float Q = h[0] * h[0] * M[0][0] + h[1] * h[1] * M[1][1] + h[2] * h[2] * M[2][2];
    const float s = std::sqrt(Q) * 0.5f * 1.54056f;
    float I = 1.0f;
    IC::Preferred_Orientation_Cw(m, 1, 2, -1, 1, Q, Q / 4.0f, h, M, s, I, d ? std::span<float>(*d) : std::span<float>());
    return I;
  }
  // num is the 1-based number of the refined parameter, 0 for a fixed one; its derivative is found
  // at d[num - 1].
  void set(int slot, float v, int num, float mult) {
    auto& s = m.In_Pattern(1, 1).Slots;
    s.Par(slot) = v, s.Num(slot) = num, s.Code(slot) = mult;
  }
  Control_File_Model m;
  IC::Metric M{};
};

TEST_F(Orientation, LimitsOfTheModels) {
  const std::array<float, 3> h{2, 2, 0};
  m.Pattern(1).Nor = 1;
  set(12, 1.0f, 0, 0.0f);
  set(13, 0.0f, 0, 0.0f);
  EXPECT_NEAR(intensity(h), m.Pattern(1).Lambda_Weight[1], 1e-6f);  // no texture, only Ratio
  set(12, 0.0f, 1, 1.0f);  // a refined parameter of 0 is taken as 1
  EXPECT_NEAR(intensity(h), m.Pattern(1).Lambda_Weight[1], 1e-6f);
  m.Pattern(1).Nor = 0;
  set(12, 0.7f, 0, 0.0f);
  EXPECT_NEAR(intensity(h), m.Pattern(1).Lambda_Weight[1], 1e-6f);  // parallel to the axis
  // (0 0 2) is at right angles to the axis (1 1 0), so the exponent is 0.7 times (pi/2)^2, the
  // angle being in radians.
  EXPECT_NEAR(intensity({0, 0, 2}), m.Pattern(1).Lambda_Weight[1] * std::exp(0.7f * 2.4674013f), 1e-4f);
  m.Pattern(1).Nor = 7;
  intensity(h);
  EXPECT_TRUE(m.Main_Error);
}

TEST_F(Orientation, DerivativesMatchFiniteDifferencesTimesMultiplier) {
  struct Case {
    int nori;
    std::vector<int> slots;
  };
  const std::vector<Case> cases = {{0, {2, 12, 13}}, {1, {2, 12, 13}}, {2, {85, 86, 87}}, {3, {85, 86, 87}}};
  for (const auto& c : cases) {
    m.Pattern(1).Nor = c.nori;
    auto& pp = m.In_Pattern(1, 1);
    pp.Naxes = 2, pp.N_Int_steps = 12;
    set(2, 0.8f, 1, 1.0f);
    set(12, c.nori == 0 ? 0.3f : 0.8f, 2, 2.0f);
    set(13, 0.2f, 3, 1.0f);
    set(85, 0.7f, 2, 2.0f);
    set(86, 0.6f, 3, 1.0f);
    set(87, 1.3f, 4, 1.0f);
    const std::array<float, 3> h{3, 1, 1};
    // Starts at zero and has room for the highest number, 4 at slot 87. Slots 12 and 85 share
    // number 2, and 13 and 86 share number 3, so a contribution from a slot outside the current
    // model would spoil the comparison.
    std::vector<float> d(4, 0.0f);
    intensity(h, &d);
    for (int slot : c.slots) {
      auto& s = pp.Slots;
      const int k = s.Num(slot);
      const float v = s.Par(slot), mult = s.Code(slot), e = 1e-3f;
      // The step carries the multiplier while fd divides by e alone, so fd already contains it:
      // with multiplier 2 the slot moves by 0.002 and fd is twice the plain derivative.
      s.Par(slot) = v + mult * e;
      const float up = intensity(h);
      s.Par(slot) = v - mult * e;
      const float dn = intensity(h);
      s.Par(slot) = v;
      const float fd = (up - dn) / (2 * e);
      // The absolute part of the tolerance keeps derivatives near zero from failing on
      // single-precision rounding.
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, 2e-3f * std::fabs(fd) + 2e-4f)
          << "model " << c.nori << " slot " << slot;
    }
  }
}

// The time-of-flight cylinder fits (absorption models 2 and 4) set up for
// the bank's angle follow the exact transmission of a cylinder: model 2 for
// small muR, model 4 over its whole reach.
TEST(TofCylinder, FitsFollowTheExactTransmissionAtTheBankAngle) {
  double worst2 = 0.0, worst4 = 0.0;
  for (float tt : {30.0f, 90.0f, 145.0f}) {
    const auto c = Tof_Factors::Cylinder_Absorption_Coeffs(std::sin(0.5f * tt * static_cast<float>(deg)));
    for (float muR : {0.05f, 0.2f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f}) {
      const double exact = cylinder_transmission(muR, tt);
      const double a4 = Tof_Factors::Tof_Absorption_Factor(1.0f, muR, 0.0f, 4, c).A;
      // The fit holds to 1 % up to muR 4 and to 2 % beyond.
      EXPECT_NEAR(a4, exact, (muR > 4.0f ? 0.025 : 0.01) * exact) << "model 4, muR " << muR << " 2theta " << tt;
      worst4 = std::max(worst4, std::fabs(a4 / exact - 1.0));
      // The quadratic model is compared for thin samples only, up to muR 1.
      if (muR <= 1.0f) {
        const double a2 = Tof_Factors::Tof_Absorption_Factor(1.0f, muR, 0.0f, 2, c).A;
        EXPECT_NEAR(a2, exact, 0.015 * exact) << "model 2, muR " << muR << " 2theta " << tt;
        worst2 = std::max(worst2, std::fabs(a2 / exact - 1.0));
      }
    }
  }
  std::printf("largest relative deviation from the cylinder integral: model 2 %.2e, model 4 %.2e\n", worst2, worst4);
}

}  // namespace
