#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "main/cycle/integrated_cycle.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

using Run_Model::Control_File_Model;
namespace IC = Integrated_Cycle;

TEST(IntegratedCycle, ScaleSlotsOfTheGroups) {
  const int want[25] = {1, 1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
  for (int k = 0; k <= 24; ++k) EXPECT_EQ(IC::Scale_Slot(k), want[k]) << k;
}

// The mosaic factor's derivatives against central differences, both forms,
// q = 0 included (y = 1 there).
TEST(IntegratedCycle, MosaicDerivativesAgainstCentralDifferences) {
  const float rec[4] = {0.8f, 0.6f, 0.3f, 0.05f};
  for (int type : {1, 2}) {
    for (float q : {0.0f, 0.4f, 2.0f}) {
      const float P = 3.0f, rho = 0.7f;
      float dq = 0, dr = 0, dP = 0;
      const float y = IC::Extinction_Mosaic(P, rec, q, rho, type, &dq, &dr, &dP);
      if (q == 0.0f) {
        EXPECT_FLOAT_EQ(y, 1.0f);
      }
      const double h = 1e-3;
      auto Y = [&](float P_, float q_, float r_) { return static_cast<double>(IC::Extinction_Mosaic(P_, rec, q_, r_, type)); };
      const double nq = (Y(P, q + h, rho) - Y(P, q - h, rho)) / (2 * h);
      const double nr = (Y(P, q, rho + h) - Y(P, q, rho - h)) / (2 * h);
      const double nP = (Y(P + h, q, rho) - Y(P - h, q, rho)) / (2 * h);
      EXPECT_NEAR(dq, nq, 2e-3 * std::max(1.0, std::abs(nq))) << type << " q " << q;
      EXPECT_NEAR(dr, nr, 2e-3 * std::max(1.0, std::abs(nr))) << type << " q " << q;
      EXPECT_NEAR(dP, nP, 2e-3 * std::max(1.0, std::abs(nP))) << type << " q " << q;
    }
  }
}

// Models 1 to 4 of a reflection: dy/dF^2 and dy/dExt_i against central
// differences, so that Ic = c y(F^2) F^2 has the derivatives it is given.
TEST(IntegratedCycle, ExtinctionModelsDerivativesAgainstCentralDifferences) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  auto& pp = m.In_Pattern(1, 1);
  pp.Jtyp = 0;
  Run_Model::Reflection_Row row;
  row.H = {2, 1, 3};
  row.H_Eff = {2.0f, 1.0f, 3.0f};
  row.REFS = {0.9f, 0.4f, 0.02f, 0.0f, 0.0f, 0.0f};
  const float s2 = 0.09f, lambda = 1.2f, F2 = 400.0f;
  for (int model = 1; model <= 4; ++model) {
    m.Phase(1).Ext_Model = model;
    pp.Jtyp = model == 4 ? 1 : 0;  // neutrons: model 4's factor 0.001, a y well below 1
    const float ext[6] = {0.3f, model == 2 || model == 3 ? 0.8f : 0.02f, 0.01f, 0.005f, -0.004f, 0.003f};
    for (int i = 0; i < 6; ++i) pp.Slots.Par(13 + i) = ext[i];
    const IC::Extinction e = IC::Extinction_Correction(m, 1, 1, row, s2, lambda, F2);
    EXPECT_LT(e.y, 1.0f) << model;
    auto y_at = [&](float f2) { return static_cast<double>(IC::Extinction_Correction(m, 1, 1, row, s2, lambda, f2).y); };
    const double hf = 0.5;
    EXPECT_NEAR(e.dy_dF2, (y_at(F2 + hf) - y_at(F2 - hf)) / (2 * hf), 1e-6) << model;
    const int n = model == 1 ? 1 : model == 4 ? 6 : 2;
    for (int i = 0; i < n; ++i) {
      const double h = 0.01 * std::max(0.05f, std::abs(ext[i]));  // single precision: no smaller steps
      pp.Slots.Par(13 + i) = ext[i] + static_cast<float>(h);
      const double up = y_at(F2);
      pp.Slots.Par(13 + i) = ext[i] - static_cast<float>(h);
      const double down = y_at(F2);
      pp.Slots.Par(13 + i) = ext[i];
      const double num = (up - down) / (2 * h);
      EXPECT_NEAR(e.dy[i], num, 5e-3 * std::max(1e-3, std::abs(num))) << "model " << model << " Ext" << i + 1;
    }
  }
  // The (000) reflection and |iPow| 2 take the base factor and the data's own.
  row.H_Eff = {0.0f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(IC::Extinction_Correction(m, 1, 1, row, s2, lambda, F2).y, 1.0f);
  row.H_Eff = {2.0f, 1.0f, 3.0f};
  pp.ipow = 2;
  const IC::Extinction c = IC::Extinction_Correction(m, 1, 1, row, s2, lambda, F2);
  EXPECT_FLOAT_EQ(c.c * c.y, 0.9f);
}

// Weighting schemes: 2 takes 0.01 of the mean intensity squared, the same
// figure in the cycle and in the agreement factors.
TEST(IntegratedCycle, WeightSchemes) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  float q = 0.0f;
  m.Pattern(1).Iwg = 2;
  EXPECT_FLOAT_EQ(IC::Variance(m, 1, 1, 100.0f, 3.0f, 40.0f, 0.3f, q), 45.0f);
  m.Pattern(1).Iwg = 0;
  EXPECT_FLOAT_EQ(IC::Variance(m, 1, 1, 100.0f, 3.0f, 40.0f, 0.3f, q), 9.0f);
  m.In_Pattern(1, 1).Rmuc = 1.0f;
  m.In_Pattern(1, 1).Int_Set.Variance_Scale = 2.0f;
  EXPECT_FLOAT_EQ(IC::Variance(m, 1, 1, 100.0f, 3.0f, 40.0f, 0.3f, q), 18.0f);
  EXPECT_FLOAT_EQ(IC::Variance(m, 1, 1, 100.0f, 0.0f, 40.0f, 0.3f, q), 1e-10f);
}

// Which passes a pattern gets: intensities only, a profile only, or a
// profile whose intensity phases are refined against their files.
TEST(IntegratedCycle, PatternsOfIntensitiesProfilesAndBoth) {
  struct Case {
    bool Int;
    int Cry, irf1, irf2, contrib2;
    bool integrated, has_phases;
  };
  const Case cases[] = {
      {false, 0, 0, 0, 1, false, false},   // a profile
      {true, 0, 4, 4, 1, true, true},      // a pattern of intensities
      {false, 0, 0, 4, 1, false, true},    // the profile's phase 1, phase 2 from its file
      {false, 0, 0, -4, 1, false, true},   // the same with partial structure factors
      {false, 0, 0, 4, 0, false, false},   // phase 2 takes no part
      {false, 0, 4, 4, 1, true, true},     // no phase fitted to the profile
      {false, 1, 0, 4, 1, true, true},     // a single-crystal job
      {false, 4, 0, 0, 1, true, true},     // a simulation
  };
  for (const auto& c : cases) {
    Control_File_Model m;
    pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
    ASSERT_EQ(pcr_test::status(), 0);
    m.Phase(2);
    m.Pattern(1).Int = c.Int, m.Cry = c.Cry;
    m.In_Pattern(1, 1).Irf = c.irf1, m.In_Pattern(1, 1).Phase_Contrib = 1;
    m.In_Pattern(2, 1).Irf = c.irf2, m.In_Pattern(2, 1).Phase_Contrib = c.contrib2;
    const std::string what = "Int " + std::to_string(c.Int) + " Cry " + std::to_string(c.Cry) + " Irf " +
                             std::to_string(c.irf1) + "," + std::to_string(c.irf2) + " contrib " + std::to_string(c.contrib2);
    ASSERT_EQ(m.Phase_Count(), 2) << what;
    EXPECT_EQ(IC::Is_Integrated(m, 1), c.integrated) << what;
    EXPECT_EQ(IC::Has_Integrated_Phases(m, 1), c.has_phases) << what;
    EXPECT_EQ(IC::Integrated_Phase(m, 1, 1), c.Cry == 4 || std::abs(c.irf1) == 4) << what;
  }
}

// The flipping-ratio block: its five lines, the values of the sums, and 0
// (not a division by zero) when every observed ratio is 1.
TEST(IntegratedCycle, FlippingAgreementBlock) {
  Run_Model::Integrated_Set s;
  s.Sum_dF2 = 0.5, s.Residual = 4.0;
  s.Flip_Sum_R = 10.0, s.Flip_Sum_WR2 = 400.0, s.Flip_Sum_1 = 2.0, s.Flip_Sum_W1 = 25.0;
  std::ostringstream out;
  IC::Write_Flipping_Agreement(s, 1, 2.0, out);
  EXPECT_EQ(out.str(),
            " => Phase:  1\n"
            " =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |Flipobs|}        =   5.000    \n"
            " =>    RFlipW-factor     = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     =   10.00    \n"
            " =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    =   25.00    \n"
            " =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) =   40.00    \n"
            " =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  =   2.000    \n");
  s.Flip_Sum_1 = s.Flip_Sum_W1 = 0.0;
  std::ostringstream zero;
  IC::Write_Flipping_Agreement(s, 1, 2.0, zero);
  const std::string z = zero.str();
  const auto at = z.find("Sum{ |1.0-Flipobs|}    =");
  ASSERT_NE(at, std::string::npos) << z;
  EXPECT_EQ(std::stod(z.substr(at + 25, 11)), 0.0) << z;
  EXPECT_EQ(zero.str().find("nan"), std::string::npos);
  EXPECT_EQ(zero.str().find("inf"), std::string::npos);
}

// One divisor for every Chi2 of a phase of integrated intensities: its
// observations less the refined parameters of its atoms, on the screen, in
// the cycle's listing block and in the final block, however many parameters
// the whole job refines.
TEST(IntegratedCycle, EveryChi2OfAPhaseDividesByItsOwnDegreesOfFreedom) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  auto& pp = m.In_Pattern(1, 1);
  pp.Irf = 4, pp.Phase_Contrib = 1;
  auto& s = pp.Int_Set;
  s.Used = 12, s.Residual = 24.0, s.Sum_Fo2 = 100.0, s.Sum_wFo2 = 100.0, s.Sum_Fo = 10.0;
  m.Phase(1).Phase_Par_Count = 2;  // 24 / (12 - 2)
  m.N_Refined = 8;
  float screen = -1.0f;
  IC::Screen_Agreement(m, 1, [&](const std::string& text, int, float value, int) {
    if (text.find("Chi2(Intens)") != std::string::npos) screen = value;
  });
  EXPECT_FLOAT_EQ(screen, 2.4f);
  std::ostringstream cycle;
  IC::Write_Agreement(m, 1, cycle);
  EXPECT_NE(cycle.str().find(" => Chi2 =       2.4000   GoF =     1.5492\n"), std::string::npos) << cycle.str();
  std::ostringstream final_block;
  IC::Work w;
  IC::Write_Final_Agreement(m, 1, 1, w, final_block);
  EXPECT_NE(final_block.str().find(" =>    Chi2(Intens):   2.40    \n"), std::string::npos) << final_block.str();
}

}  // namespace

namespace {

// The pass's weight of each row's observation for a phase of two rows with
// sigma 2 (Iwg 0: v = 4) in a pattern of weight 0.25.
std::vector<float> observation_weights(bool domains) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
  EXPECT_EQ(pcr_test::status(), 0);
  m.Pattern(1).Int = true, m.Pattern(1).Iwg = 0, m.Pattern(1).W_PAT = 0.25f;
  m.Any_Domains = domains ? -1 : 0;
  auto& pp = m.In_Pattern(1, 1);
  pp.Irf = 4, pp.Phase_Contrib = 1, pp.Rmua = 1.0f, pp.Rmub = 0.0f, pp.Rmuc = 0.0f;
  m.Reflections.assign(1, {});
  auto& tab = m.Reflections[0];
  tab.NREF = {2};
  for (int k : {1, 2}) {
    Run_Model::Reflection_Row r;
    r.Phase = 1, r.ICOD = 1, r.H = {k, 0, 0}, r.H_Eff = {static_cast<float>(k), 0.0f, 0.0f};
    r.FOBS = 50.0f, r.SIGM = 2.0f;
    tab.Rows.push_back(r);
  }
  IC::Work w;
  IC::Integrated_Pass(m, 1, nullptr, 0, w);
  return w.Weight;
}

}  // namespace

// The observations of a pattern take its weight, except in a job where a
// phase has crystallographic domains.
TEST(IntegratedCycle, PatternWeightOfTheObservations) {
  const std::vector<float> plain = observation_weights(false), flagged = observation_weights(true);
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(flagged.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(plain[i], 0.25f / 4.0f) << i;
    EXPECT_FLOAT_EQ(flagged[i], 1.0f / 4.0f) << i;
  }
}
