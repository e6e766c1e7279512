// The final reflection pass over a pattern's reflection list and the final
// output driver, on a synthetic pattern with isolated Gaussian peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/job/job.h"
#include "main/outputs/final_outputs.h"
#include "main/outputs/listing_reports.h"
#include "main/outputs/reflection_pass.h"
#include "tests/support/work_dir.h"

namespace {

using Run_Model::Control_File_Model;

constexpr float kH = 0.2f, kB = 50.0f, kZero = 0.03f;

float gauss(float x, float t) {
  const float c = 4.0f * std::log(2.0f) / (kH * kH);
  return std::sqrt(c / 3.14159265f) * std::exp(-c * (x - t) * (x - t));
}

// One phase, Gaussian peaks (code 0) at the stored positions `pos` (plus the
// zero shift), observed areas 1.1 times the calculated ones with a ripple,
// points 20..40 deg in steps of 0.01.  YC holds the Bragg part only, as the
// cycles leave it.
struct Synthetic {
  Control_File_Model m;
  std::vector<Profile_Cw::Pattern_Work> work{1};
  std::vector<float> calc_area;

  explicit Synthetic(const std::vector<float>& pos, const std::vector<int>& comp = {}) {
    m.Nph = 1;
    m.Npatt = 1;
    Run_Model::Size_Records(m);
    m.Job_Code = "synth";
    m.Pcr = 0;
    m.Phase(1).Phase_Name = "Gaussian test phase";
    m.Phase(1).Cell_Rec.Cell_Vol = 100.0f;
    auto& p = m.Pattern(1);
    p.Job = 0, p.Uni = 0, p.Prf = 0, p.Ioc = 1, p.Wdt = 8.0f, p.Step = 0.01f, p.Const_Step = 1;
    p.Glb[0] = kZero;
    auto& pp = m.In_Pattern(1, 1);
    pp.Phase_Contrib = 1, pp.Npr_Phase = 0, pp.Brind = 1.0f;
    pp.Slots.Par(1) = 2.0f;  // scale
    m.Reflections.resize(1);
    auto& R = m.Reflections[0];
    R.NREF.assign(1, 0);
    auto& w = work[0];
    for (std::size_t k = 0; k < pos.size(); ++k) {
      Run_Model::Reflection_Row row;
      row.Phase = 1, row.H = {1, 0, static_cast<int>(k)}, row.H_Eff = {1.0f, 0.0f, static_cast<float>(k)};
      row.Component = k < comp.size() ? comp[k] : 1;
      row.MLT = 6;
      row.REFS = {kH, pos[k], 3.0f, 2.5f, 0.0f, 0.0f};
      row.FF = 50.0f + 10.0f * static_cast<float>(k);
      row.CORR = 1.5f;
      R.Rows.push_back(row);
      ++R.NREF[0];
      calc_area.push_back(std::abs(2.0f * 3.0f * row.FF * row.CORR));
      Profile_Cw::Reflection_Setup s;
      s.Usable = true, s.Code = 0, s.H = s.HG = kH, s.Pos = pos[k] + kZero, s.Tan = 0.3f, s.Tan2 = 0.6f;
      w.Refl.push_back(s);
    }
    const int n = 2001;
    p.NPTS = n;
    for (int i = 0; i < n; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i);
      float calc = 0.0f, obs = 0.0f;
      for (std::size_t k = 0; k < pos.size(); ++k) {
        const float g = gauss(x, pos[k] + kZero);
        calc += calc_area[k] * g;
        obs += 1.1f * calc_area[k] * g * (1.0f + 0.05f * std::sin(40.0f * (x - pos[k])));
      }
      p.TXV.push_back(x);
      p.YC.push_back(calc);
      p.Y.push_back(kB + obs);
      p.VAR.push_back(kB + obs);
      p.BK.push_back(kB);
      p.Ymax = std::max(p.Ymax, kB + obs);
    }
    p.TXV.push_back(40.01f);
    w.First.assign(static_cast<std::size_t>(n), 0);
    w.Last.assign(static_cast<std::size_t>(n), static_cast<int>(pos.size()) - 1);
  }
  // As the driver does before the pass.
  void add_background() {
    for (auto& v : m.Pattern(1).YC) v += kB;
  }
  // Trapezoid integral of y - b over the peak's window.
  double trapz(float t) const {
    const auto& p = m.Pattern(1);
    double s = 0.0;
    for (int i = 1; i < p.NPTS; ++i) {
      const float a = p.TXV[static_cast<std::size_t>(i - 1)], b = p.TXV[static_cast<std::size_t>(i)];
      if (a < t - 8.0f * kH || b > t + 8.0f * kH) continue;
      s += 0.5 * ((p.Y[static_cast<std::size_t>(i - 1)] - kB) + (p.Y[static_cast<std::size_t>(i)] - kB)) * (b - a);
    }
    return s;
  }
};

TEST(FinalReflectionPass, IsolatedGaussianIobsIsTheIntegralOfYMinusBackground) {
  Synthetic s({25.0f, 32.0f});
  s.add_background();
  const auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
  ASSERT_EQ(pass.Refl.size(), 2u);
  double sum_io = 0.0, sum_dif = 0.0;
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& r = pass.Refl[k];
    SCOPED_TRACE(k);
    EXPECT_FLOAT_EQ(r.t, r.T + kZero);
    EXPECT_NEAR(r.I.Iobs, s.trapz(r.t), 2e-3 * s.trapz(r.t));
    EXPECT_NEAR(r.I.Icalc, s.calc_area[k], 2e-3 * s.calc_area[k]);
    EXPECT_NEAR(r.I.Fc, std::sqrt(r.I.Icalc / 6.0f), 1e-3f * r.I.Fc);
    EXPECT_GT(r.I.Sigma_Iobs, 0.0f);
    EXPECT_EQ(r.Number, static_cast<int>(k) + 1);
    EXPECT_TRUE(r.Listed);
    // FOBS: the structure-factor term over the scale correction.
    EXPECT_FLOAT_EQ(s.m.Reflections[0].Rows[k].FOBS, r.F2 / r.I.k);
    sum_io += r.I.Iobs;
    sum_dif += std::abs(r.I.Iobs - r.I.Icalc);
  }
  EXPECT_NEAR(pass.Sums.Sum_Io, sum_io, 1e-6 * sum_io);
  const auto rb = Final_Outputs::Bragg_R_Factors(pass.Sums);
  EXPECT_NEAR(rb.R_Bragg, 100.0 * sum_dif / sum_io, 1e-4);
  EXPECT_NEAR(rb.R_Bragg, 100.0 * 0.1 / 1.1, 0.3);
}

TEST(FinalReflectionPass, RangeExcludedRegionsAndListingGate) {
  // Beyond the last point, inside an excluded region, and a second-wavelength
  // reflection: table of Ioc.
  struct Row {
    int ioc;
    std::vector<int> numbers;  // of the reflections at 25, 26 (code 2), 33
    std::vector<bool> listed;
  };
  const Row rows[] = {{0, {1, 0, 2}, {false, false, false}},
                      {1, {1, 0, 2}, {true, false, true}},
                      {2, {1, 2, 3}, {true, true, true}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ioc);
    Synthetic s({25.0f, 26.0f, 30.0f, 33.0f, 45.0f}, {1, 2, 1, 1, 1});
    auto& p = s.m.Pattern(1);
    p.Ioc = row.ioc;
    p.Nex = 1, p.Excl_Low = {29.9f}, p.Excl_High = {30.1f};
    s.add_background();
    const auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
    ASSERT_EQ(pass.Refl.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(pass.Refl[k].Number, row.numbers[k]);
      EXPECT_EQ(pass.Refl[k].Listed, row.listed[k]);
    }
    // A reflection that is not listed keeps its FOBS.
    EXPECT_EQ(s.m.Reflections[0].Rows[1].FOBS != 0.0f, row.ioc >= 2);
  }
  // With the margin of Dum 3 the region takes the half-ranges too.
  Synthetic s({25.0f, 30.5f});
  s.m.Pattern(1).Nex = 1, s.m.Pattern(1).Excl_Low = {29.9f}, s.m.Pattern(1).Excl_High = {30.1f};
  s.add_background();
  EXPECT_EQ(Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]).Refl.size(), 2u);
  s.m.Dum = 3;
  EXPECT_EQ(Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]).Refl.size(), 1u);
}

TEST(FinalReflectionPass, EmptyWindowsCalculatedPatternsAndTimeOfFlight) {
  // Without the cycle's shapes every window is empty: floor values.
  Synthetic s({25.0f});
  s.add_background();
  auto pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, nullptr);
  ASSERT_EQ(pass.Refl.size(), 1u);
  EXPECT_FLOAT_EQ(pass.Refl[0].I.Icalc, 1e-8f * s.calc_area[0]);
  EXPECT_EQ(pass.Refl[0].I.k, 1.0f);
  // A calculated pattern: R-factors 0.
  s.m.Pattern(1).Job = 2;
  pass = Final_Outputs::Final_Reflection_Pass(s.m, 1, 1, &s.work[0]);
  EXPECT_FLOAT_EQ(pass.Refl[0].I.Iobs, s.calc_area[0]);
  EXPECT_EQ(Final_Outputs::Bragg_R_Factors(pass.Sums).R_Bragg, 0.0);
  // Time of flight: Zero + D2 d^2 + the resolution file's zero.
  Synthetic t({25.0f});
  auto& p = t.m.Pattern(1);
  p.Uni = 1, p.Dtt2_Eff = 0.1f, p.Dtt2_i = 0.02f, p.Zero_i = 0.4f;
  t.m.In_Pattern(1, 1).Npr_Phase = 9;
  pass = Final_Outputs::Final_Reflection_Pass(t.m, 1, 1, nullptr);
  ASSERT_EQ(pass.Refl.size(), 1u);
  EXPECT_FLOAT_EQ(pass.Refl[0].t, 25.0f + 0.12f * 2.5f * 2.5f + kZero + 0.4f);
}

TEST(FinalResults, DriverWritesTheListingSummaryAndProfileFile) {
  test_support::WorkDir dir;
  Synthetic s({25.0f, 32.0f});
  s.m.Pattern(1).Prf = 3;
  s.m.Mat = 1;
  std::ostringstream screen;
  s.m.Screen = &screen;
  Refinement_Job::Job job;
  job.Screen = &screen;
  ASSERT_TRUE(fortran_io::open_unit(7, "synth.out", fortran_io::UnitMode::Write));
  ASSERT_TRUE(fortran_io::open_unit(8, "synth.sum", fortran_io::UnitMode::Write));
  Final_Outputs::Cycle_Results in;
  in.Work = &s.work;
  Final_Outputs::Final_Tables tables;
  Final_Outputs::Write_Final_Results(s.m, job, in, &tables);
  fortran_io::close_unit(7);
  fortran_io::close_unit(8);
  EXPECT_FALSE(s.m.Main_Error) << s.m.Main_Error_Mess;
  // YC now holds the background, BK the background of every point.
  EXPECT_FLOAT_EQ(s.m.Pattern(1).YC[0], kB + 0.0f);
  EXPECT_NEAR(tables.R_Bragg[0][0], 100.0 * 0.1 / 1.1, 0.3);
  EXPECT_FLOAT_EQ(tables.Bmin[0], kB);
  const std::string out = test_support::file_text("synth.out"), sum = test_support::file_text("synth.sum");
  EXPECT_NE(out.find(" Pattern#  1 Phase No:   1 Phase name: Gaussian test phase           \n"), std::string::npos);
  EXPECT_NE(out.find("   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc"), std::string::npos);
  EXPECT_NE(out.find("     BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NE(sum.find("     BRAGG R-Factors and weight fractions for Pattern #  1"), std::string::npos);
  EXPECT_NE(sum.find(" => Bragg R-factor:"), std::string::npos);
  EXPECT_NE(out.find(" SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:"), std::string::npos);
  // Steps without a writer say which file is not written.
  EXPECT_NE(out.find("The scene file synth1.ykvx is not written"), std::string::npos);
  EXPECT_NE(screen.str().find("The scene file synth1.ykvx is not written"), std::string::npos);
  // The profile file.
  const std::string prf = test_support::file_text("synth.prf");
  EXPECT_NE(prf.find("CELL:"), std::string::npos);
  if (getenv("SHOW_OUT")) std::cerr << out << sum << screen.str();
}

}  // namespace
