#include <gtest/gtest.h>

#include <cmath>

#include "main/cycle/laue_corrections.h"

namespace {

namespace LC = Laue_Corrections;
using Run_Model::Pattern_Record;
using Run_Model::Reflection_Row;

Pattern_Record laue(int inc, int det) {
  Pattern_Record p;
  p.Uni = 10;
  p.Sets.Inc_Spect = inc, p.Sets.Det_Eff = det;
  p.Sets.Lambda_Min = 0.5f, p.Sets.Lambda_Max = 1.8f, p.Sets.Lambda_Norm = 1.0f;
  return p;
}

float dln_of(const std::vector<std::pair<int, float>>& d, int slot) {
  for (const auto& [s, v] : d)
    if (s == slot) return v;
  return 0.0f;
}

// The factor and the derivatives of its logarithm against central differences
// in each coefficient, for the three spectrum forms with the efficiency.
TEST(LaueCorrections, DerivativesAgainstCentralDifferences) {
  Reflection_Row row;
  row.GGI = 7.0f, row.BETI = 25.0f;
  for (int inc : {1, 5}) {
    Pattern_Record p = laue(inc, 1);
    if (inc == 1) {
      p.Glb[40] = 0.0f, p.Glb[41] = -0.2f, p.Glb[42] = 0.1f;  // c1 = 0: c2 and c3 count still
    } else {
      p.Sets.Spectrum_Lambda = {0.5f, 0.8f, 1.1f, 1.4f, 1.8f};
      for (int i = 0; i < 5; ++i) p.Glb[static_cast<std::size_t>(40 + i)] = 0.6f + 0.1f * static_cast<float>(i);
    }
    p.Glb[0] = 0.05f, p.Glb[1] = -0.03f;
    const float lam = 1.27f;
    std::vector<std::pair<int, float>> d;
    const LC::Factors f = LC::Evaluate(p, row, lam, &d);
    EXPECT_FLOAT_EQ(f.L, 7.0f);
    for (int slot : {1, 2, 41, 42, 43, 44}) {
      Pattern_Record a = p, b = p;
      const double h = 1e-3;
      a.Glb[static_cast<std::size_t>(slot - 1)] += static_cast<float>(h);
      b.Glb[static_cast<std::size_t>(slot - 1)] -= static_cast<float>(h);
      const double num = (std::log(LC::Evaluate(a, row, lam).Total()) - std::log(LC::Evaluate(b, row, lam).Total())) / (2 * h);
      EXPECT_NEAR(dln_of(d, slot), num, 2e-3 * std::max(1.0, std::abs(num))) << "spectrum " << inc << " slot " << slot;
    }
    if (inc == 1) {
      EXPECT_NE(f.Flux, 1.0f);
    }
  }
}

TEST(LaueCorrections, EdgeCases) {
  Reflection_Row row;
  row.GGI = 3.0f, row.BETI = 60.0f;
  // No model at all: the factor 1 (monochromatic sets are corrected already).
  Pattern_Record mono;
  mono.Uni = 10;
  EXPECT_FLOAT_EQ(LC::Evaluate(mono, row, 1.0f).Total(), 1.0f);
  // Det_Eff 0 (with a spectrum): 1/cos(60) = 2.
  Pattern_Record p = laue(1, 0);
  EXPECT_NEAR(LC::Evaluate(p, row, 1.0f).Eff, 2.0f, 1e-5f);
  // At the normalising wavelength the Chebyshev spectrum is 1, its derivatives 0.
  p = laue(1, 2);
  p.Glb[40] = 0.4f, p.Glb[41] = 0.2f, p.Glb[42] = -0.1f;
  std::vector<std::pair<int, float>> d;
  EXPECT_NEAR(LC::Evaluate(p, row, 1.0f, &d).Flux, 1.0f, 1e-6f);
  for (const auto& [s, v] : d) EXPECT_NEAR(v, 0.0f, 1e-6f) << s;
  // A table of five points at its second wavelength: t = 0, the flux of point 2.
  p = laue(5, 2);
  p.Sets.Spectrum_Lambda = {0.5f, 0.8f, 1.1f, 1.4f, 1.8f};
  for (int i = 0; i < 5; ++i) p.Glb[static_cast<std::size_t>(40 + i)] = 1.0f + static_cast<float>(i);
  const LC::Factors f = LC::Evaluate(p, row, 0.8f, &d);
  EXPECT_FLOAT_EQ(f.Flux, 2.0f);
  EXPECT_FLOAT_EQ(dln_of(d, 42), 0.5f);
  EXPECT_FLOAT_EQ(dln_of(d, 43), 0.0f);
  // The last wavelength gives the last flux;
  // outside the table the flux is 1, flagged for the cycle's message.
  EXPECT_FLOAT_EQ(LC::Evaluate(p, row, 1.8f).Flux, 5.0f);
  EXPECT_FALSE(LC::Evaluate(p, row, 1.8f).Outside_Spectrum);
  for (float lam : {1.9f, 0.4f}) {
    const LC::Factors out = LC::Evaluate(p, row, lam, &d);
    EXPECT_FLOAT_EQ(out.Flux, 1.0f);
    EXPECT_TRUE(out.Outside_Spectrum) << lam;
    EXPECT_FLOAT_EQ(dln_of(d, 41) + dln_of(d, 45), 0.0f);
  }
  // A fixed histogram interpolates its fluxes and has no derivatives.
  p = laue(2, 2);
  p.Sets.Spectrum_Lambda = {0.5f, 1.0f};
  p.Sets.Fixed_Flux = {2.0f, 4.0f};
  EXPECT_FLOAT_EQ(LC::Evaluate(p, row, 0.75f, &d).Flux, 3.0f);
  EXPECT_TRUE(d.empty());
}

}  // namespace
