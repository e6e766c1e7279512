#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "main/cycle/background.h"
#include "main/cycle/bragg_r_factors.h"
#include "main/cycle/profile_cw.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/reflection_lists.h"

namespace {

using Run_Model::Control_File_Model;

void read_pnma(Control_File_Model& m, int npts, float step) {
  pcr_test::read_file(m, pcr_test::data_path("pnma-x.pcr"));
  ASSERT_EQ(pcr_test::status(), 0);
  auto& p = m.Pattern(1);
  p.Thmin = 20.0f, p.Step = step, p.NPTS = npts;
  p.TXV.resize(static_cast<std::size_t>(npts) + 1);
  for (int i = 0; i <= npts; ++i) p.TXV[static_cast<std::size_t>(i)] = 20.0f + step * static_cast<float>(i);
  p.Y.assign(static_cast<std::size_t>(npts), 0.0f), p.VAR.assign(static_cast<std::size_t>(npts), 1.0f);
  p.YC.assign(static_cast<std::size_t>(npts), 0.0f), p.IWW.assign(static_cast<std::size_t>(npts), 1);
  p.Nex = 0, p.Excl_Low.clear(), p.Excl_High.clear();
}

// Two Gaussian rows of one phase, far apart, intensities 1000 and 500,
// observed as a1 and a2 times the calculation over the background.
struct Two_Peaks {
  Control_File_Model m;
  std::vector<Profile_Cw::Pattern_Work> work{1};
  void build(float a1, float a2, int jbt = 0, std::array<float, 2> pos = {30.0f, 40.0f}) {
    read_pnma(m, 3000, 0.01f);
    auto& p = m.Pattern(1);
    m.Phase(1).Jbt = jbt;
    auto& pp = m.In_Pattern(1, 1);
    pp.Phase_Contrib = 1, pp.Irf = 0, pp.Slots.Par(1) = 2.0f;
    m.Reflections.resize(1);
    auto& rows = m.Reflections[0].Rows;
    rows.assign(2, Run_Model::Reflection_Row{});
    auto& w = work[0];
    w.Refl.assign(2, Profile_Cw::Reflection_Setup{});
    const float I[2] = {1000.0f, 500.0f};
    for (int k = 0; k < 2; ++k) {
      rows[static_cast<std::size_t>(k)].Phase = 1;
      rows[static_cast<std::size_t>(k)].H = {k + 1, 0, 0};
      rows[static_cast<std::size_t>(k)].REFS[2] = 1.0f;
      rows[static_cast<std::size_t>(k)].FF = I[k] / 2.0f;  // I = FF REFS(3) scale
      auto& s = w.Refl[static_cast<std::size_t>(k)];
      s.Usable = true, s.Code = 5, s.Eta = 0.0f, s.H = 0.1f, s.Pos = pos[static_cast<std::size_t>(k)], s.I = I[k];
    }
    const float a[2] = {a1, a2};
    Peak_Shapes::Peak_Eval_State st;
    p.Ymax = 0.0f;
    for (int i = 1; i <= p.NPTS; ++i) {
      const float x = p.TXV[static_cast<std::size_t>(i - 1)];
      float yc = 0.0f, y = Background_Model::Background_At_Point(m, i, 1);
      for (int k = 0; k < 2; ++k) {
        const float f = w.Refl[static_cast<std::size_t>(k)].I * Profile_Cw::Row_Profile_Value(w.Refl[static_cast<std::size_t>(k)], x, p.Wdt, st);
        yc += f, y += a[k] * f;
      }
      p.YC[static_cast<std::size_t>(i - 1)] = yc, p.Y[static_cast<std::size_t>(i - 1)] = y;
      p.Ymax = std::max(p.Ymax, y);
    }
  }
};

TEST(BraggRFactors, SeparatedPeaksGiveTheScaledIntensities) {
  struct Case {
    float a1, a2;
  };
  for (const Case c : {Case{1.0f, 1.0f}, Case{1.2f, 0.9f}, Case{0.5f, 2.0f}}) {
    Two_Peaks t;
    t.build(c.a1, c.a2);
    const auto r = Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, nullptr);
    ASSERT_EQ(r.size(), 1u);
    const double rb = 100.0 * (std::fabs(c.a1 - 1) * 1000 + std::fabs(c.a2 - 1) * 500) / (c.a1 * 1000 + c.a2 * 500);
    // F on the scale of REFS(3) x scale = 2.
    const double f1 = std::sqrt(500.0), f2 = std::sqrt(250.0);
    const double rf = 100.0 * (f1 * std::fabs(std::sqrt(c.a1) - 1) + f2 * std::fabs(std::sqrt(c.a2) - 1)) /
                      (f1 * std::sqrt(c.a1) + f2 * std::sqrt(c.a2));
    EXPECT_NEAR(r[0].R_Bragg, rb, 1e-3 + 1e-4 * rb) << c.a1 << " " << c.a2;
    EXPECT_NEAR(r[0].R_F, rf, 1e-3 + 1e-4 * rf);
    EXPECT_EQ(t.m.In_Pattern(1, 1).R_Bragg, r[0].R_Bragg);
  }
}

TEST(BraggRFactors, ProfileMatchingTakesTheExtractedIntensities) {
  Two_Peaks t;
  t.build(1.5f, 0.8f, 2);
  // A second-wavelength row of the first reflection takes its partner's value.
  auto& rows = t.m.Reflections[0].Rows;
  rows.push_back(rows[0]);
  rows.back().Component = 2, rows.back().FF = 7.0f;
  t.work[0].Refl.push_back(t.work[0].Refl[0]);
  t.work[0].Refl.back().Pos = 60.0f;  // beyond the pattern: no points
  Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, nullptr);
  EXPECT_NEAR(rows[0].FF, 1.5f * 500.0f, 0.1f);
  EXPECT_NEAR(rows[1].FF, 0.8f * 250.0f, 0.05f);
  EXPECT_EQ(rows[2].FF, rows[0].FF);
}

TEST(BraggRFactors, UnusableRowsAndExcludedRegions) {
  // A row with no usable point adds 1e-8 to SO and nothing to SB.
  Two_Peaks t;
  t.build(1.2f, 1.0f, 0, {30.0f, 60.0f});
  auto r = Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, nullptr);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].R_Bragg, 100.0 * 200 / 1200, 2e-3);
  // The first peak's centre in an excluded region: only the second counts.
  Two_Peaks e;
  e.build(1.2f, 0.9f);
  auto& p = e.m.Pattern(1);
  p.Nex = 1, p.Excl_Low = {29.5f}, p.Excl_High = {30.5f};
  r = Bragg_Factors::Bragg_R_Factors(e.m, e.work, 0, nullptr);
  EXPECT_NEAR(r[0].R_Bragg, 100.0 * 0.1 / 0.9, 2e-3);
}

TEST(BraggRFactors, ListingAndScreenLines) {
  Two_Peaks t;
  t.build(1.0f, 1.0f);
  std::ostringstream out;
  Bragg_Factors::Bragg_R_Factors(t.m, t.work, 1, &out);
  EXPECT_EQ(out.str(),
            "\n => ---------> Pattern#  1\n => Phase:  1\n =>    Bragg R-factor: 0.000E+00\n =>    RF-factor     : 0.000E+00\n");
  // Without the switch nothing goes to the listing; a magnetic phase has one line.
  t.m.Phase(1).Jbt = 1;
  std::ostringstream none;
  t.m.Screen_Log.clear();
  Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, &none);
  EXPECT_TRUE(none.str().empty());
  ASSERT_GE(t.m.Screen_Log.size(), 3u);
  EXPECT_EQ(t.m.Screen_Log.back(), " => Magnetic R-factor: 0.000E+00");
  // A phase that does not contribute gets no line; an inactive pattern no header.
  t.m.In_Pattern(1, 1).Phase_Contrib = 0;
  EXPECT_TRUE(Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, nullptr).empty());
  t.m.Pattern(1).Pat_Flag = 0;
  t.m.Screen_Log.clear();
  Bragg_Factors::Bragg_R_Factors(t.m, t.work, 1, &out);
  EXPECT_TRUE(t.m.Screen_Log.empty());
}

// The profile of the Pnma structure observed exactly as calculated.
TEST(BraggRFactors, PerfectFitOfAStructureIsZero) {
  Control_File_Model m;
  read_pnma(m, 2001, 0.02f);
  m.Pattern(1).Ymax = 1e9f;
  m.Phase(1).Phase_Atoms_Refined = true;
  m.In_Pattern(1, 1).Slots.Par(1) = 1e-3f;
  m.In_Pattern(1, 1).Slots.Par(17) = 0.4f;
  Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
  Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  std::vector<Profile_Cw::Pattern_Work> w(1);
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w[0]);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  auto& p = m.Pattern(1);
  for (int i = 1; i <= p.NPTS; ++i)
    p.Y[static_cast<std::size_t>(i - 1)] = p.YC[static_cast<std::size_t>(i - 1)] + Background_Model::Background_At_Point(m, i, 1);
  const auto r = Bragg_Factors::Bragg_R_Factors(m, w, 0, nullptr);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_LT(r[0].R_Bragg, 1e-3f);
  EXPECT_LT(r[0].R_F, 1e-3f);
}

}  // namespace

namespace {

// A reflection centred beyond the last point has no count to share out,
// even when its tail reaches into the pattern: it counts in no sum, as in
// the final reflection pass.
TEST(BraggRFactors, ReflectionsBeyondTheLastPointCountInNoSum) {
  Two_Peaks t;
  t.build(1.2f, 2.0f, 0, {30.0f, 50.2f});  // the pattern ends at 49.99; the second tail reaches 49.4
  const auto r = Bragg_Factors::Bragg_R_Factors(t.m, t.work, 0, nullptr);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].R_Bragg, 100.0 * 200 / 1200, 2e-3);
}

}  // namespace
