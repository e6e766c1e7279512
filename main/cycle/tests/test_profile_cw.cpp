#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/cycle/background.h"
#include "main/cycle/profile_cw.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/cycle/tests/pnma_grid.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/reflection_lists.h"

namespace {

using Run_Model::Control_File_Model;

// The five-atom Pnma structure on a synthetic 2theta grid, with refined
// parameters of every kind the constant-wavelength profile derives.
class PnmaProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(pnma_test::Read_Pnma_On_Grid(m, pcr_test::data_path("pnma-x.pcr")));
    auto& p = m.Pattern(1);
    p.Wdt = 40.0f;  // wide peak windows: Lorentzian tails cut at the window would jump under differences
    p.Glb[13] = 0.4f, p.Glb[14] = 0.03f;  // Bck_0, Bck_1: small, so that float rounding of the sums stays below the differences
    p.Glb[1] = 0.02f;                     // SyCos
    m.Phase(1).Phase_Atoms_Refined = true;
    m.In_Pattern(1, 1).Slots.Par(1) = 1e-3f;
    m.In_Pattern(1, 1).Slots.Par(17) = 0.4f;  // eta0 / m0 of the other codes
    Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
    Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  }
  // Refined values: pattern slots (negative numbers) and phase or atom slots.
  struct Refined {
    char kind;  // 'g' pattern, 'p' phase in pattern, 'a' atom
    int atom, slot;
    float mult;
  };
  float& value(const Refined& r) {
    if (r.kind == 'g') return m.Pattern(1).Glb[static_cast<std::size_t>(r.slot - 1)];
    if (r.kind == 'p') return m.In_Pattern(1, 1).Slots.Par(r.slot);
    return m.Atom(r.atom).Slots.Par(r.slot);
  }
  void number(const std::vector<Refined>& list) {
    m.Pattern(1).Glb_Num.fill(0);
    for (int k = 1; k <= Run_Model::MPAR && k <= m.In_Pattern(1, 1).Slots.Size(); ++k) m.In_Pattern(1, 1).Slots.Num(k) = 0;
    for (int a = 1; a <= m.Phase(1).Nat; ++a)
      for (int k = 1; k <= Run_Model::NAT_P; ++k) m.Atom(a).Slots.Num(k) = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const auto& r = list[k];
      const int n = static_cast<int>(k) + 1;
      if (r.kind == 'g') {
        m.Pattern(1).Glb_Num[static_cast<std::size_t>(r.slot - 1)] = n;
        m.Pattern(1).Glb_Code[static_cast<std::size_t>(r.slot - 1)] = r.mult;
      } else {
        auto& s = r.kind == 'p' ? m.In_Pattern(1, 1).Slots : m.Atom(r.atom).Slots;
        s.Num(r.slot) = n, s.Code(r.slot) = r.mult;
      }
    }
  }
  std::vector<float> profile() {
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
    std::vector<float> y(2001);
    for (int i = 1; i <= 2001; ++i)
      y[static_cast<std::size_t>(i - 1)] = m.Pattern(1).YC[static_cast<std::size_t>(i - 1)] + Background_Model::Background_At_Point(m, i, 1);
    return y;
  }
  void check_derivatives(const std::vector<Refined>& list, const char* what) {
    number(list);
    const int nfit = static_cast<int>(list.size());
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, nfit, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    std::vector<std::vector<float>> an;
    std::vector<float> d(static_cast<std::size_t>(nfit));
    for (int i = 1; i <= 2001; i += 5) {
      Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
      an.push_back(d);
    }
    for (int k = 0; k < nfit; ++k) {
      float& v = value(list[static_cast<std::size_t>(k)]);
      const auto& ref = list[static_cast<std::size_t>(k)];
      // Metric coefficients move peaks by about 300 degrees per unit: small steps.
      const bool metric = ref.kind == 'p' && ref.slot >= 6 && ref.slot <= 11;
      const float v0 = v, e = (metric ? std::fabs(v0) * 1e-5f : std::max(std::fabs(v0) * 1e-2f, 2e-4f)) / ref.mult;
      v = v0 + list[static_cast<std::size_t>(k)].mult * e;
      const auto up = profile();
      v = v0 - list[static_cast<std::size_t>(k)].mult * e;
      const auto dn = profile();
      v = v0;
      double num = 0, den = 0;
      for (std::size_t q = 0; q < an.size(); ++q) {
        const double fd = (up[q * 5] - dn[q * 5]) / (2.0 * e);
        const double a = an[q][static_cast<std::size_t>(k)];
        num += (a - fd) * (a - fd);
        den += fd * fd;
      }
      EXPECT_LT(std::sqrt(num / std::max(den, 1e-30)), 2e-2) << what << ": parameter " << k + 1 << " (" << list[static_cast<std::size_t>(k)].kind
                                                             << " slot " << list[static_cast<std::size_t>(k)].slot << ")";
    }
  }
  Control_File_Model m;
};

const std::vector<std::pair<int, const char*>> codes = {{7, "TCH"}, {5, "pseudo-Voigt"}, {6, "Pearson VII"},
                                                         {11, "split pseudo-Voigt"}, {0, "Gaussian"}};

TEST_F(PnmaProfile, EveryDerivativeMatchesFiniteDifferencesOfTheProfile) {
  for (const auto& [code, name] : codes) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    auto& s = m.In_Pattern(1, 1).Slots;
    if (code == 6) s.Par(17) = 1.6f, s.Par(15) = 0.0f, s.Par(16) = 0.0f;
    if (code == 11) s.Par(17) = 0.4f, s.Par(46) = 0.03f, s.Par(47) = -0.01f, s.Par(48) = 0.02f, s.Par(49) = 0.5f, s.Par(50) = 0.001f;
    if (code == 5) s.Par(15) = 0.002f, s.Par(33) = 0.1f;
    std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 4, 1.0f}, {'p', 0, 5, 1.0f},
                                 {'p', 0, 2, 1.0f}, {'g', 0, 1, 1.0f}, {'g', 0, 2, 1.0f}, {'g', 0, 14, 1.0f},
                                 {'g', 0, 15, 1.0f}, {'a', 1, 1, 2.0f}, {'a', 3, 3, 1.0f}, {'a', 2, 4, 1.0f}};
    if (code == 7) list.push_back({'p', 0, 15, 1.0f}), list.push_back({'p', 0, 16, 1.0f});
    if (code == 7 || code == 5) list.push_back({'p', 0, 6, 1.0f}), list.push_back({'p', 0, 8, 1.0f});
    if (code == 5 || code == 6 || code == 11) list.push_back({'p', 0, 17, 1.0f});
    if (code == 5) list.push_back({'p', 0, 33, 1.0f});
    if (code == 5 || code == 6) {
      // Asymmetry below 45 degrees with all four terms refined.
      m.Pattern(1).AsyLim = 45.0f;
      s.Par(14) = 0.05f, s.Par(35) = 0.02f, s.Par(36) = 0.03f, s.Par(37) = -0.01f;
      for (int sl : {14, 35, 36, 37}) list.push_back({'p', 0, sl, 1.0f});
    }
    if (code == 11) list.push_back({'p', 0, 46, 1.0f}), list.push_back({'p', 0, 49, 1.0f});
    check_derivatives(list, name);
    if (HasFailure()) return;
  }
}

TEST_F(PnmaProfile, NormalMatrixIsJtWJAndZeroVariancePointsAreCounted) {
  std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 5, 1.0f}, {'g', 0, 14, 1.0f}};
  number(list);
  auto& p = m.Pattern(1);
  p.VAR[10] = 0.0f, p.VAR[11] = -1.0f;
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 3, rj, vx, w);
  EXPECT_EQ(w.Zero_Weight_Points, 2);
  std::vector<double> R(9, 0.0), V(3, 0.0);
  std::vector<float> d(3);
  for (int i = 1; i <= 2001; ++i) {
    const float yc = Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
    const double var = p.VAR[static_cast<std::size_t>(i - 1)];
    if (var <= 0) continue;
    const double dy = p.Y[static_cast<std::size_t>(i - 1)] - yc - Background_Model::Background_At_Point(m, i, 1);
    for (int j = 0; j < 3; ++j) {
      V[static_cast<std::size_t>(j)] += d[static_cast<std::size_t>(j)] * dy / var;
      for (int l = j; l < 3; ++l) R[static_cast<std::size_t>(j * 3 + l)] += d[static_cast<std::size_t>(j)] * d[static_cast<std::size_t>(l)] / var;
    }
  }
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(vx[static_cast<std::size_t>(j)], V[static_cast<std::size_t>(j)], 1e-6 * std::fabs(V[static_cast<std::size_t>(j)]) + 1e-9);
    for (int l = j; l < 3; ++l)
      EXPECT_NEAR(rj[static_cast<std::size_t>(j * 3 + l)], R[static_cast<std::size_t>(j * 3 + l)], 1e-6 * std::fabs(R[static_cast<std::size_t>(j * 3 + l)]) + 1e-9);
  }
}

TEST_F(PnmaProfile, AnAtomMoveReusesShapesWithTheBitsOfAFullPass) {
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  ASSERT_TRUE(w.Cache.Valid);
  m.Atom(2).Slots.Par(3) += 0.01f;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  const auto cached = m.Pattern(1).YC;
  Profile_Cw::Pattern_Work fresh;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, fresh);
  EXPECT_EQ(cached, m.Pattern(1).YC);
  // A width change is seen and the shapes are recomputed.
  m.In_Pattern(1, 1).Slots.Par(5) += 0.01f;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  const auto wider = m.Pattern(1).YC;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, fresh = {});
  EXPECT_EQ(wider, m.Pattern(1).YC);
  EXPECT_NE(wider, cached);
}

TEST_F(PnmaProfile, RangesCoverEveryContributingReflection) {
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  const float wdt = m.Pattern(1).Wdt;
  for (int i = 0; i < 2001; i += 3) {
    const float x = m.Pattern(1).TXV[static_cast<std::size_t>(i)];
    for (int r = 0; r < static_cast<int>(w.Refl.size()); ++r) {
      const auto& s = w.Refl[static_cast<std::size_t>(r)];
      if (s.Usable && std::fabs(x - s.Pos) <= wdt * s.H) {
        EXPECT_GE(r, w.First[static_cast<std::size_t>(i)]);
        EXPECT_LE(r, w.Last[static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST(Background, TermsGiveTheValueAndItsDerivatives) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  p.Thmin = 10, p.Thmax = 100, p.Bkpos = 40;
  p.Nba = 0, p.Nba_Sign = 1;
  for (int k = 0; k < 12; ++k) p.Glb[static_cast<std::size_t>(13 + k)] = 0.5f + 0.1f * static_cast<float>(k);
  std::vector<Background_Model::Term> t;
  const float v = Background_Model::Background_Terms(m, 1, 30.0f, t);
  const float q = 30.0f / 40.0f - 1.0f;
  float ref = 0.0f, qk = 1.0f;
  for (int k = 0; k <= 8; ++k) ref += p.Glb[static_cast<std::size_t>(13 + k)] * qk, qk *= q;
  ref += p.Glb[22] / 30.0f + p.Glb[23] / 900.0f + p.Glb[24] / 27000.0f;
  EXPECT_NEAR(v, ref, 1e-5f);
  // Interpolated points: constant outside, linear between, the slopes of
  // the value at every point.
  p.Nba = 3, p.Bkpos_Points = {20.0f, 50.0f, 80.0f};
  p.Glb[13] = 10.0f, p.Glb[14] = 40.0f, p.Glb[15] = 20.0f;
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 12.0f, t), 10.0f);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Slot, 14);
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 95.0f, t), 20.0f);
  EXPECT_EQ(t[0].Slot, 16);
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 35.0f, t), 25.0f);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_FLOAT_EQ(t[0].Factor, 0.5f);
  // Debye-like terms with R = 0 take the limit.
  p.Nba = 1, p.Nba_Sign = -1, p.Bkpos_Points.clear(), p.Lambda[0] = 1.54f;
  for (int k = 0; k < 12; ++k) p.Glb[static_cast<std::size_t>(13 + k)] = 0.0f;
  p.Glb[25] = 2.0f, p.Glb[31] = 0.0f;
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 30.0f, t), 2.0f);
  for (const auto& e : t) {
    if (e.Slot == 32) {
      EXPECT_FLOAT_EQ(e.Factor, 0.0f);
    }
  }
}

TEST(Background, FileBackgroundIsResampledScaledAndShifted) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  p.Nba = 1, p.Nba_Sign = 1, p.NPTS = 4, p.Const_Step = 1, p.Thmin = 10, p.Step = 1;
  p.TXV = {10, 11, 12, 13}, p.BK = {1, 2, 4, 8};
  p.Glb[13] = 1, p.Glb[14] = 0, p.Glb[15] = 0, p.Glb[16] = 0;
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 3, 1), 4.0f);
  p.Glb[13] = 2, p.Glb[14] = 1, p.Glb[16] = 0.5f;
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 3, 1), (4.0f + 0.5f * 4.0f) * 2 + 1);
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 4, 1), (8.0f + 0.5f * 4.0f) * 2 + 1);  // last interval extended
}

}  // namespace
