#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "main/cycle/background.h"
#include "main/cycle/peak_values.h"
#include "main/cycle/profile_cw.h"
#include "main/cycle/profile_routine.h"
#include "main/cycle/profile_tof.h"
#include "main/kernels/magnetic_kernels.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/tof_factors.h"
#include "main/setup/phase_reflections.h"

namespace {

using Run_Model::Control_File_Model;

// Nickel in one time-of-flight bank (2theta 145 degrees) on a grid of
// 3000-17000 microseconds, with the four time-of-flight shapes.
class TofProfile : public ::testing::Test {
 protected:
  static constexpr int N = 1751;
  void SetUp() override {
    pcr_test::read_file(m, pcr_test::data_path("tof/nickel_bank1.pcr"));
    ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
    auto& p = m.Pattern(1);
    p.Thmin = 3000.0f, p.Step = 8.0f, p.Thmax = 17000.0f;
    p.NPTS = N;
    p.TXV.resize(N + 1), p.Y.assign(N, 50.0f), p.VAR.assign(N, 50.0f), p.IWW.assign(N, 1);
    for (int i = 0; i < N; ++i) p.TXV[static_cast<std::size_t>(i)] = 3000.0f + 8.0f * static_cast<float>(i);
    p.Ymax = 1e9f;
    p.Wdt = 20.0f;  // wide windows: tails cut at the window would jump under differences
    p.Glb[13] = 0.4f, p.Glb[14] = 0.03f;
    // Counts of a few thousand: single-precision sums stay below the differences.
    m.In_Pattern(1, 1).Slots.Par(1) = 60.0f;
  }
  void generate() {
    Phase_Reflection_Setup::Set_Pattern_Reflections(m, 1, 20000);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    ASSERT_GT(m.Reflections[0].Rows.size(), 20u);
  }
  struct Refined {
    char kind;  // 'g' pattern, 'p' phase in pattern, 'a' atom
    int slot;
  };
  float& value(const Refined& r) {
    if (r.kind == 'g') return m.Pattern(1).Glb[static_cast<std::size_t>(r.slot - 1)];
    if (r.kind == 'p') return m.In_Pattern(1, 1).Slots.Par(r.slot);
    return m.Atom(1).Slots.Par(r.slot);
  }
  void number(const std::vector<Refined>& list) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto& r = list[k];
      const int n = static_cast<int>(k) + 1;
      if (r.kind == 'g') {
        m.Pattern(1).Glb_Num[static_cast<std::size_t>(r.slot - 1)] = n;
        m.Pattern(1).Glb_Code[static_cast<std::size_t>(r.slot - 1)] = 1.0f;
      } else {
        auto& s = r.kind == 'p' ? m.In_Pattern(1, 1).Slots : m.Atom(1).Slots;
        s.Num(r.slot) = n, s.Code(r.slot) = 1.0f;
      }
    }
  }
  // Dtt1 and Dtt2 are read by the set-up as their sums with the file values.
  void sync() {
    auto& p = m.Pattern(1);
    p.Dtt1_Eff = p.Glb[1] + p.Dtt1_i, p.Dtt2_Eff = p.Glb[2] + p.Dtt2_i;
    p.Dtt1t_Eff = p.Glb[4] + p.Dtt1t_i, p.Dtt2t_Eff = p.Glb[5] + p.Dtt2t_i;
  }
  std::vector<float> profile(int threads = 1) {
    sync();
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w, nullptr, threads);
    std::vector<float> y(N);
    for (int i = 1; i <= N; ++i)
      y[static_cast<std::size_t>(i - 1)] = m.Pattern(1).YC[static_cast<std::size_t>(i - 1)] + Background_Model::Background_At_Point(m, i, 1);
    return y;
  }
  // forward: one-sided differences (a width at 0, whose negative side is fixed to 1e-10).
  // tol: relative deviation allowed (single-precision sums limit the differences).
  void check_derivatives(const std::vector<Refined>& list, const std::string& what, bool forward = false,
                         double tol = 2e-2) {
    number(list);
    sync();
    const int nfit = static_cast<int>(list.size());
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, nfit, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    std::vector<std::vector<float>> an;
    std::vector<float> d(static_cast<std::size_t>(nfit));
    for (int i = 1; i <= N; i += 3) {
      Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
      an.push_back(d);
    }
    for (int k = 0; k < nfit; ++k) {
      const auto& r = list[static_cast<std::size_t>(k)];
      float& v = value(r);
      const bool metric = r.kind == 'p' && r.slot >= 6 && r.slot <= 11;
      const bool dtt1 = r.kind == 'g' && (r.slot == 2 || r.slot == 5);
      const float v0 = v;
      // A width at 0 takes a step well above the floor 1e-6 of the TCH mixing.
      const float e = metric ? std::fabs(v0) * 2e-5f : dtt1 ? 0.05f : forward ? 5e-3f : std::max(std::fabs(v0) * 1e-2f, 2e-4f);
      v = v0 + e;
      const auto up = profile();
      v = forward ? v0 + 2.0f * e : v0 - e;
      const auto dn = profile();
      v = v0;
      const auto mid = forward ? profile() : up;
      double num = 0, den = 0;
      for (std::size_t q = 0; q < an.size(); ++q) {
        // Forward: the second-order one-sided form (-f(2e) + 4 f(e) - 3 f(0)) / 2e.
        const std::size_t i = q * 3;
        const double fd = forward ? (-dn[i] + 4.0 * up[i] - 3.0 * mid[i]) / (2.0 * e) : (up[i] - dn[i]) / (2.0 * e);
        const double a = an[q][static_cast<std::size_t>(k)];
        num += (a - fd) * (a - fd);
        den += fd * fd;

      }
      EXPECT_GT(den, 0.0) << what << ": parameter " << k + 1 << " moves nothing";
      EXPECT_LT(std::sqrt(num / std::max(den, 1e-30)), tol) << what << ": parameter " << k + 1 << " (" << r.kind
                                                             << " slot " << r.slot << ")";
    }
  }
  Control_File_Model m;
};

TEST_F(TofProfile, EveryDerivativeOfTheFourShapesMatchesFiniteDifferences) {
  struct Case {
    int code;
    const char* name;
  };
  for (const auto& [code, name] : {Case{9, "back-to-back pseudo-Voigt"}, Case{7, "TCH pseudo-Voigt"},
                                   Case{13, "moderator shape"}, Case{10, "epithermal/thermal mix"}}) {
    Control_File_Model fresh;
    m = fresh;
    SetUp();
    auto& pp = m.In_Pattern(1, 1);
    auto& s = pp.Slots;
    pp.Npr_Phase = code;
    auto& g = m.Pattern(1).Glb;
    s.Par(17) = 40.0f;  // ExtTOF
    s.Par(2) = 0.2f;    // Bover
    std::vector<Refined> list = {{'p', 1}, {'p', 4}, {'p', 5}, {'p', 3}, {'p', 47}, {'p', 48}, {'p', 6},
                                 {'g', 1}, {'g', 14}, {'g', 15}, {'a', 4}, {'p', 2}};
    if (code != 7) list.push_back({'p', 41}), list.push_back({'p', 17});
    if (code == 9 || code == 13) list.push_back({'g', 3});
    if (code == 9) {
      s.Par(14) = 0.05f;
      for (int sl : {14, 35, 36, 37}) list.push_back({'p', sl});
    }
    if (code == 13) {
      s.Par(14) = 2.0f, s.Par(36) = 0.5f, s.Par(35) = 30.0f, s.Par(37) = 30.0f;  // 1/alpha, 1/beta, kappa
      for (int sl : {14, 36, 35, 37}) list.push_back({'p', sl});
    }
    if (code == 10) {
      s.Par(3) = 0.5f;  // Sig-2
      // Epithermal and thermal lines crossing near d = 1 A.
      g[3] = 5.0f, g[4] = 7470.0f, g[5] = 2.0f, g[6] = 1.0f, g[7] = 3.0f;
      s.Par(14) = 2.0f, s.Par(36) = 1.0f, s.Par(35) = 20.0f, s.Par(37) = 5.0f;
      s.Par(60) = 3.0f, s.Par(62) = 0.5f, s.Par(61) = 25.0f, s.Par(63) = 2.0f;
      for (int sl : {14, 36, 35, 37, 60, 61, 62, 63}) list.push_back({'p', sl});
      for (int sl : {4, 5, 6, 7, 8}) list.push_back({'g', sl});
    } else {
      list.push_back({'g', 2});
    }
    generate();
    // The mixed shape's sums of two lines round more: steps and rounding meet at 5 %.
    check_derivatives(list, name, false, code == 10 ? 5e-2 : 2e-2);
    if (HasFailure()) return;
  }
}

// A Lorentzian width that starts at 0 still moves when it is refined.
TEST_F(TofProfile, ZeroLorentzianWidthKeepsItsDerivative) {
  auto& s = m.In_Pattern(1, 1).Slots;
  s.Par(47) = 0.0f, s.Par(48) = 0.0f;
  generate();
  check_derivatives({{'p', 47}, {'p', 48}}, "zero Lorentzian width", true);
}

TEST_F(TofProfile, SeveralThreadsGiveTheBitsOfOne) {
  generate();
  const auto one = profile(1);
  const auto four = profile(4);
  ASSERT_EQ(one.size(), four.size());
  for (std::size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], four[i]) << "point " << i + 1;
}

// The generation reaches d_min = Thmin/Dtt1 less its margin (0.05 A below
// 0.5 A) and every larger d, and keeps the reflections whose position lies
// in [Dtt1 d_min, Thmax]: with Dtt2 < 0 the high end holds reflections
// above d = Thmax/Dtt1.
TEST_F(TofProfile, GenerationKeepsThePositionsInTheRange) {
  auto& p = m.Pattern(1);
  p.Glb[2] = -300.0f, p.Dtt2_Eff = -300.0f;
  generate();
  const auto& rows = m.Reflections[0].Rows;
  float dmax = 0.0f;
  for (const auto& r : rows) dmax = std::max(dmax, r.REFS[3]);
  // (111) of nickel, d = 2.035, sits at 7480 d - 300 d^2 - 2.5 = 13977 us.
  EXPECT_GT(dmax, 2.0f);
  EXPECT_GT(17000.0f / 7480.0f, 2.0f);
  const float x_min = 7480.0f * (3000.0f / 7480.0f - 0.05f);
  for (const auto& r : rows) {
    const float t = p.Glb[0] + 7480.0f * r.REFS[3] - 300.0f * r.REFS[3] * r.REFS[3];
    EXPECT_LE(t, 17000.0f);
    EXPECT_GE(t, x_min);
  }
}

TEST(TofFactors, AbsorptionAndExtinctionBranches) {
  const auto c = Tof_Factors::Cylinder_Absorption_Coeffs(0.9f);
  // Iabscor 1 at x = 0: A = 1, dlnA/da2 = -1.
  auto a = Tof_Factors::Tof_Absorption_Factor(1.0f, 0.0f, 0.0f, 1, c);
  EXPECT_FLOAT_EQ(a.A, 1.0f);
  EXPECT_FLOAT_EQ(a.dlnA_da2, -1.0f);
  // Series and closed form meet at x = 0.001.
  const auto lo = Tof_Factors::Tof_Absorption_Factor(1.0f, 0.0f, 0.001f, 1, c);
  const auto hi = Tof_Factors::Tof_Absorption_Factor(1.0f, 0.0f, 0.0010001f, 1, c);
  EXPECT_NEAR(lo.A, hi.A, 2e-6f);
  // Iabscor 4 at x = 3: the power form gives k5.
  const auto p = Tof_Factors::Tof_Absorption_Factor(1.0f, 3.0f, 0.0f, 4, c);
  EXPECT_NEAR(p.A, c.k[4], 1e-6f);
  // Extinction: g = 0 gives 1, sin^2 = 1 the Bragg part.
  EXPECT_FLOAT_EQ(Tof_Factors::Tof_Extinction_Factor(1.0f, 0.0f, 10.0f, 40.0f, 0.5f).E, 1.0f);
  const auto e = Tof_Factors::Tof_Extinction_Factor(2.0f, 100.0f, 10.0f, 40.0f, 1.0f);
  const float x = 100.0f * 10.0f * (2.0f / 40.0f) * (2.0f / 40.0f);
  EXPECT_NEAR(e.E, 1.0f / std::sqrt(1.0f + x), 1e-6f);
  // Relative derivatives against central differences, both Laue branches.
  for (float g : {50.0f, 900.0f}) {
    const float h = g * 1e-3f;
    const auto m0 = Tof_Factors::Tof_Extinction_Factor(2.0f, g, 10.0f, 40.0f, 0.3f);
    const auto up = Tof_Factors::Tof_Extinction_Factor(2.0f, g + h, 10.0f, 40.0f, 0.3f);
    const auto dn = Tof_Factors::Tof_Extinction_Factor(2.0f, g - h, 10.0f, 40.0f, 0.3f);
    EXPECT_NEAR(m0.dlnE_dg, (std::log(up.E) - std::log(dn.E)) / (2.0f * h), 2e-3f * std::fabs(m0.dlnE_dg) + 1e-7f) << g;
  }
  for (int model : {1, 2, 3, 4}) {
    for (float a1 : {0.2f, 1.5f, 2.5f}) {
      const float h = 1e-3f;
      const auto m0 = Tof_Factors::Tof_Absorption_Factor(1.5f, a1, 0.1f, model, c);
      const auto up = Tof_Factors::Tof_Absorption_Factor(1.5f, a1 + h, 0.1f, model, c);
      const auto dn = Tof_Factors::Tof_Absorption_Factor(1.5f, a1 - h, 0.1f, model, c);
      EXPECT_NEAR(m0.dlnA_da1, (std::log(up.A) - std::log(dn.A)) / (2.0f * h), 2e-3f * std::fabs(m0.dlnA_da1) + 1e-4f)
          << model << " " << a1;
    }
  }
}

// Each row's value at a point times scale and F^2 adds up to the calculated
// profile, for the four shapes; a Lorentzian width at 0 is evaluated without
// its Lorentzian part, as the pass does.
TEST_F(TofProfile, SingleRowValuesAddUpToTheProfile) {
  for (int code : {9, 7, 13, 10}) {
    Control_File_Model fresh;
    m = fresh;
    SetUp();
    auto& s = m.In_Pattern(1, 1).Slots;
    m.In_Pattern(1, 1).Npr_Phase = code;
    if (code == 13) s.Par(14) = 2.0f, s.Par(36) = 0.5f, s.Par(35) = 30.0f, s.Par(37) = 30.0f;
    if (code == 10) {
      auto& g = m.Pattern(1).Glb;
      g[3] = 5.0f, g[4] = 7470.0f, g[5] = 2.0f, g[6] = 1.0f, g[7] = 3.0f;
      s.Par(14) = 2.0f, s.Par(36) = 1.0f, s.Par(35) = 20.0f, s.Par(37) = 5.0f;
      s.Par(60) = 3.0f, s.Par(62) = 0.5f, s.Par(61) = 25.0f, s.Par(63) = 2.0f;
    }
    if (code == 9) s.Par(47) = 0.0f, s.Par(48) = 0.0f;
    generate();
    sync();
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const auto& rows = m.Reflections[0].Rows;
    const float scale = s.Par(1);
    double worst = 0.0, top = 0.0;
    for (int i = 1; i <= N; i += 7) {
      double sum = 0.0;
      for (std::size_t r = 0; r < rows.size(); ++r)
        sum += scale * rows[r].FF * Peak_Values::Tof_Peak_Value(m, w, i, static_cast<int>(r), 1);
      const double yc = m.Pattern(1).YC[static_cast<std::size_t>(i - 1)];
      worst = std::max(worst, std::fabs(sum - yc));
      top = std::max(top, std::fabs(yc));
    }
    EXPECT_GT(top, 10.0) << code;
    EXPECT_LT(worst, 1e-4 * top) << "profile code " << code;
    if (code == 9) {
      for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_FALSE(w.Refl[r].Lor) << r;
    }
    // Outside the rows and points: 0.
    EXPECT_EQ(Peak_Values::Tof_Peak_Value(m, w, N + 5, 0, 1), 0.0f);
    EXPECT_EQ(Peak_Values::Tof_Peak_Value(m, w, 1, static_cast<int>(rows.size()), 1), 0.0f);
  }
}

// The TCH derivatives with the Gaussian part given by its variance, against
// central differences of Tch_Fwhm_Eta.
TEST(TchVariance, DerivativesMatchCentralDifferences) {
  for (const auto& [s2, hl] : {std::pair{4.0f, 0.5f}, std::pair{0.02f, 3.0f}, std::pair{100.0f, 20.0f},
                               std::pair{1.0f, 0.0f}}) {
    const float hg = std::sqrt(5.5451775f * s2);
    float H = 0, eta = 0;
    Peak_Shapes::Tch_Fwhm_Eta(hg, hl, H, eta);
    float dH_dHG, dH_dHL, de_ds2, de_dHL, de_dH;
    Peak_Values::Tch_Derivatives_Variance(s2, hl, H, dH_dHG, dH_dHL, de_ds2, de_dHL, de_dH);
    auto at = [](double s2v, double hlv, double& Hv, double& ev) {
      float h, e;
      Peak_Shapes::Tch_Fwhm_Eta(static_cast<float>(std::sqrt(5.5451775 * s2v)), static_cast<float>(hlv), h, e);
      Hv = h, ev = e;
    };
    double Hu, eu, Hd, ed;
    const double e1 = s2 * 1e-2;
    at(s2 + e1, hl, Hu, eu), at(s2 - e1, hl, Hd, ed);
    const double dHG_ds2 = 2.7725887 / hg;
    EXPECT_NEAR(dH_dHG * dHG_ds2, (Hu - Hd) / (2 * e1), 2e-3 * std::fabs(dH_dHG * dHG_ds2) + 1e-5) << s2 << " " << hl;
    if (hl > 0.0f) {
      EXPECT_NEAR(de_ds2, (eu - ed) / (2 * e1), 2e-3 * std::fabs(de_ds2) + 1e-5) << s2 << " " << hl;
      const double e2 = hl * 1e-2;
      at(s2, hl + e2, Hu, eu), at(s2, hl - e2, Hd, ed);
      EXPECT_NEAR(dH_dHL, (Hu - Hd) / (2 * e2), 2e-3 * std::fabs(dH_dHL) + 1e-5) << s2 << " " << hl;
      EXPECT_NEAR(de_dHL, (eu - ed) / (2 * e2), 2e-3 * std::fabs(de_dHL) + 1e-5) << s2 << " " << hl;
      // eta = f(HL / H): at fixed HL its slope in H is -f'(q) q / H.
      const double q = hl / H, fp = 1.36603 - 2 * 0.47719 * q + 3 * 0.11116 * q * q;
      EXPECT_NEAR(de_dH, -fp * q / H, 1e-6);
    }
  }
  float a, b, c, d, e;
  Peak_Values::Tch_Derivatives_Variance(0.0f, 1.0f, 1.0f, a, b, c, d, e);
  EXPECT_EQ(c, 0.0f);
}

// A magnetic phase (Fourier coefficients, k = (1/2,0,0)) in a time-of-flight
// bank: its satellites get the magnetic kernel's F^2 at s^2 = 1/(4 d^2), the
// magnetic part kept in the row, and the profile holds them.
TEST(TofMagnetic, SatellitesGetTheMagneticKernelsStructureFactors) {
  Control_File_Model m;
  pcr_test::read_file(m, pcr_test::data_path("tof/mag_tof.pcr"));
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  auto& p = m.Pattern(1);
  const int n = 3501;
  p.Thmin = 3000.0f, p.Step = 4.0f, p.Thmax = 17000.0f, p.NPTS = n;
  p.TXV.resize(n + 1), p.Y.assign(n, 50.0f), p.VAR.assign(n, 50.0f), p.IWW.assign(n, 1);
  for (int i = 0; i < n; ++i) p.TXV[static_cast<std::size_t>(i)] = 3000.0f + 4.0f * static_cast<float>(i);
  p.Ymax = 1e9f;
  p.Dtt1_Eff = p.Glb[1] + p.Dtt1_i, p.Dtt2_Eff = p.Glb[2] + p.Dtt2_i;
  for (int ph = 1; ph <= 2; ++ph) Phase_Reflection_Setup::Set_Pattern_Reflections(m, ph, 20000);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  int satellites = 0, magnetic = 0;
  double from_phase2 = 0.0;
  const auto& rows = m.Reflections[0].Rows;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].Phase != 2) continue;
    ++satellites;
    EXPECT_NE(rows[r].IHKL, 0);
    auto copy = rows[r];
    std::vector<float> none;
    const float d = rows[r].REFS[3];
    const float want = Structure_Kernels::Sf_Phase_Dispatch(m, 1, copy, 0.25f / (d * d), none);
    EXPECT_NEAR(rows[r].FF, want, 1e-4f * std::max(1.0f, want)) << r;
    EXPECT_NEAR(rows[r].Mag_F2, copy.Mag_F2, 1e-4f * std::max(1.0f, copy.Mag_F2)) << r;
    if (rows[r].FF > 1e-3f) ++magnetic;
    for (int i = 1; i <= n; i += 5) from_phase2 += Peak_Values::Tof_Peak_Value(m, w, i, static_cast<int>(r), 1) * rows[r].FF;
  }
  EXPECT_GT(satellites, 100);
  EXPECT_GT(magnetic, 50);
  EXPECT_GT(from_phase2, 0.0);
}

}  // namespace
