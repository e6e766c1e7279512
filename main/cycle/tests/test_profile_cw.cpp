/*
 * Tests the constant-wavelength profile pass on one Pnma structure, and the background model on
 * small models of its own. The fixture holds a complete model; a test edits it in place, numbers
 * the refined values and runs a pass. The pass fills the pattern's calculated points, the normal
 * matrix and a Pattern_Work, from which Profile_Point_Cw then reads the derivatives at single
 * points, so a pass has to come first. Analytic derivatives are held against central differences,
 * and kept work, several threads and other modes against a fresh, single-threaded or mode 0 pass.
 * Edits build up within a test but not between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "main/cycle/background.h"
#include "main/cycle/normal_matrix.h"
#include "main/cycle/peak_values.h"
#include "main/cycle/profile_cw.h"
#include "main/cycle/profile_routine.h"
#include "main/cycle/tests/shape_tables.h"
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
  // A fatal failure in here makes GoogleTest skip the test body, so no test runs on a half-built
  // model.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(pnma_test::Read_Pnma_On_Grid(m, pcr_test::data_path("pnma-x.pcr")));
    auto& p = m.Pattern(1);
    p.Wdt = 40.0f;  // wide peak windows: Lorentzian tails cut at the window would jump under differences
    p.Glb[13] = 0.4f, p.Glb[14] = 0.03f;  // Bck_0, Bck_1: small, so that float rounding of the sums stays below the differences
    p.Glb[1] = 0.02f;                     // SyCos
    m.Phase(1).Phase_Atoms_Refined = true;
    m.In_Pattern(1, 1).Slots.Par(1) = 1e-3f;
    m.In_Pattern(1, 1).Slots.Par(17) = 0.4f;  // eta0 / m0 of the other codes
    // The rows are built for the cell and wavelength as they stand now. A test that wants the rows
    // of another wavelength has to generate them again, as more_rows() does.
    Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
    Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  }
  // Refined values: pattern slots (negative numbers) and phase or atom slots.
  struct Refined {
    char kind;  // 'g' pattern, 'p' phase in pattern, 'a' atom
    // atom counts from 1 and is read only for kind 'a'; the lists put 0 there for the other kinds.
    int atom, slot;
    // The slot moves by mult times the step of its parameter, so the derivative by the parameter
    // is mult times that by the slot. number() stores it as the slot's code.
    float mult;
  };
  float& value(const Refined& r) {
    // Glb is indexed from 0 while slots count from 1: slot 14 is Glb[13]. Par, Num and Code take
    // the slot number as it is.
    if (r.kind == 'g') return m.Pattern(1).Glb[static_cast<std::size_t>(r.slot - 1)];
    if (r.kind == 'p') return m.In_Pattern(1, 1).Slots.Par(r.slot);
    return m.Atom(r.atom).Slots.Par(r.slot);
  }
  // Entry k of the list becomes parameter k + 1, since 0 marks a value that is not refined. The
  // numbers are cleared first, or a slot of an earlier list would go on adding to a column that
  // now belongs to another value. Codes of unlisted slots and the numbers of the propagation
  // vector stay as they were.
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
  // The whole pattern for the model as it stands, peaks plus background. YC holds the peaks alone,
  // so without the second term a step in a background value would show no difference. Each call
  // starts from an empty Pattern_Work, so nothing kept from the pass before can hide a changed
  // value. It overwrites YC.
  std::vector<float> profile() {
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
    std::vector<float> y(2001);
    for (int i = 1; i <= 2001; ++i)
      y[static_cast<std::size_t>(i - 1)] = m.Pattern(1).YC[static_cast<std::size_t>(i - 1)] + Background_Model::Background_At_Point(m, i, 1);
    return y;
  }
  // Takes the analytic columns first, at the unmoved values, then steps one value at a time and
  // compares the column with (up - dn) / 2e over the sampled points. An ASSERT in here returns
  // only from this function, which is why callers that loop look at HasFailure(). The list's
  // numbering stays in the model afterwards.
  void check_derivatives(const std::vector<Refined>& list, const char* what) {
    number(list);
    const int nfit = static_cast<int>(list.size());
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, nfit, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    std::vector<std::vector<float>> an;
    std::vector<float> d(static_cast<std::size_t>(nfit));
    // Every fifth point gives 401 samples. Sample q is point 1 + 5q, which is index 5q in the
    // profiles counted from 0.
    for (int i = 1; i <= 2001; i += 5) {
      Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
      an.push_back(d);
    }
    for (int k = 0; k < nfit; ++k) {
      float& v = value(list[static_cast<std::size_t>(k)]);
      const auto& ref = list[static_cast<std::size_t>(k)];
      // Metric coefficients move peaks by about 300 degrees per unit: small steps.
      const bool metric = ref.kind == 'p' && ref.slot >= 6 && ref.slot <= 11;
      // e is the step of the parameter, not of the slot: v0 = 0.4 with mult 2 gives e = 0.004 / 2
      // = 0.002, and the slot moves by 0.004. With mult -1, e is negative, the slot still goes up
      // first and the division by 2e supplies the sign. The floor of 2e-4 gives a value near 0 a
      // usable step.
      const float v0 = v, e = (metric ? std::fabs(v0) * 1e-5f : std::max(std::fabs(v0) * 1e-2f, 2e-4f)) / ref.mult;
      v = v0 + list[static_cast<std::size_t>(k)].mult * e;
      const auto up = profile();
      v = v0 - list[static_cast<std::size_t>(k)].mult * e;
      const auto dn = profile();
      // Put back from the copy, because undoing the step by arithmetic could leave a rounding
      // error for the next parameter.
      v = v0;
      double num = 0, den = 0;
      for (std::size_t q = 0; q < an.size(); ++q) {
        const double fd = (up[q * 5] - dn[q * 5]) / (2.0 * e);
        const double a = an[q][static_cast<std::size_t>(k)];
        num += (a - fd) * (a - fd);
        den += fd * fd;
      }
      // The error is relative to the whole column, so single points with tiny derivatives do not
      // decide. The floor on den avoids 0 / 0: a parameter that moves nothing passes only if its
      // analytic column is practically zero too.
      EXPECT_LT(std::sqrt(num / std::max(den, 1e-30)), 2e-2) << what << ": parameter " << k + 1 << " (" << list[static_cast<std::size_t>(k)].kind
                                                             << " slot " << list[static_cast<std::size_t>(k)].slot << ")";
    }
  }
  // A shorter wavelength: several blocks of rows for the set-ups on 4 threads.
  void more_rows() {
    // The rows have to be generated again, because a shorter wavelength brings more reflections
    // into the range. The ASSERT below leaves only this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    m.Pattern(1).Lambda = {0.7f, 0.7f};
    Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
    ASSERT_GE(m.Reflections[0].Rows.size(), 128u);
  }
  Control_File_Model m;
};

const std::vector<std::pair<int, const char*>> codes = {{7, "TCH"}, {5, "pseudo-Voigt"}, {6, "Pearson VII"},
                                                         {11, "split pseudo-Voigt"}, {0, "Gaussian"}};

TEST_F(PnmaProfile, EveryDerivativeMatchesFiniteDifferencesOfTheProfile) {
  // The slots are not reset between codes. The asymmetry values and AsyLim set for code 5 still
  // stand for codes 6, 11 and 0, and code 11 has to put slot 17 back to 0.4 after the 1.65 of code
  // 6.
  for (const auto& [code, name] : codes) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    auto& s = m.In_Pattern(1, 1).Slots;
    // m between nodes of the normalisation table (its value is linear and
    // kinked at each node, and 1.6 is where the recurrence starts).
    if (code == 6) s.Par(17) = 1.65f, s.Par(15) = 0.0f, s.Par(16) = 0.0f;
    if (code == 11) s.Par(17) = 0.4f, s.Par(46) = 0.03f, s.Par(47) = -0.01f, s.Par(48) = 0.02f, s.Par(49) = 0.5f, s.Par(50) = 0.001f;
    if (code == 5) s.Par(15) = 0.002f, s.Par(33) = 0.1f;
    // These twelve are common to all codes. The tenth, slot 1 of atom 1, has multiplier 2, so a
    // derivative that leaves the multiplier out is wrong by a factor of two for every shape.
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

// Anisotropic atoms: the betas' derivatives through the profile, a tied
// pair with its multiplier among them.
TEST_F(PnmaProfile, BetaDerivativesMatchFiniteDifferencesOfTheProfile) {
  for (int i : {1, 3}) {
    auto& a = m.Atom(i);
    // Slot 4, the isotropic B, is set to 0 so that the betas alone damp these two atoms.
    a.N_type = 2, a.Slots.Par(4) = 0.0f;
    const float b[6] = {0.012f, 0.006f, 0.01f, 0.002f, -0.001f, 0.0015f};
    // Slots 13 to 18 take b[0] to b[5]; atom 3 gets 0.7 of each, for example 0.0084 in slot 13.
    // Different values keep a mix-up of two betas from going unnoticed.
    for (int s = 13; s <= 18; ++s) a.Slots.Par(s) = b[s - 13] * (i == 1 ? 1.0f : 0.7f);
  }
  // The multiplier -1 on slot 16 of atom 3 tests the sign: raising that parameter lowers the beta.
  check_derivatives({{'p', 0, 1, 1.0f}, {'a', 1, 13, 1.0f}, {'a', 1, 14, 1.0f}, {'a', 1, 15, 1.0f}, {'a', 1, 16, 1.0f},
                     {'a', 1, 17, 0.5f}, {'a', 1, 18, 1.0f}, {'a', 3, 13, 1.0f}, {'a', 3, 16, -1.0f}, {'a', 3, 1, 1.0f}},
                    "betas");
}

TEST_F(PnmaProfile, NormalMatrixIsJtWJAndZeroVariancePointsAreCounted) {
  std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 5, 1.0f}, {'g', 0, 14, 1.0f}};
  number(list);
  auto& p = m.Pattern(1);
  // Points 11 and 12 get a variance that allows no weight. Both have to be counted and left out of
  // the sums, where 1 / var would be infinite for the first and negative for the second.
  p.VAR[10] = 0.0f, p.VAR[11] = -1.0f;
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 3, rj, vx, w);
  EXPECT_EQ(w.Zero_Weight_Points, 2);
  std::vector<double> R(9, 0.0), V(3, 0.0);
  std::vector<float> d(3);
  for (int i = 1; i <= 2001; ++i) {
    // The returned value is that of the peaks alone, so the background is subtracted separately in
    // dy.
    const float yc = Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
    const double var = p.VAR[static_cast<std::size_t>(i - 1)];
    if (var <= 0) continue;
    const double dy = p.Y[static_cast<std::size_t>(i - 1)] - yc - Background_Model::Background_At_Point(m, i, 1);
    for (int j = 0; j < 3; ++j) {
      V[static_cast<std::size_t>(j)] += d[static_cast<std::size_t>(j)] * dy / var;
      // Only the upper triangle is built and compared: element (j, l) with l >= j lies at j * 3 +
      // l, row by row.
      for (int l = j; l < 3; ++l) R[static_cast<std::size_t>(j * 3 + l)] += d[static_cast<std::size_t>(j)] * d[static_cast<std::size_t>(l)] / var;
    }
  }
  for (int j = 0; j < 3; ++j) {
    // The bound is relative, with 1e-9 added so that an element close to zero is not held to an
    // impossible precision.
    EXPECT_NEAR(vx[static_cast<std::size_t>(j)], V[static_cast<std::size_t>(j)], 1e-6 * std::fabs(V[static_cast<std::size_t>(j)]) + 1e-9);
    for (int l = j; l < 3; ++l)
      EXPECT_NEAR(rj[static_cast<std::size_t>(j * 3 + l)], R[static_cast<std::size_t>(j * 3 + l)], 1e-6 * std::fabs(R[static_cast<std::size_t>(j * 3 + l)]) + 1e-9);
  }
}

// The background terms reach the derivatives at every point, also where the
// background value itself is clamped (below 0 or above Ymax).
TEST_F(PnmaProfile, BackgroundDerivativesAtEveryPointAlsoWhereTheValueIsClamped) {
  number({{'g', 0, 14, 1.0f}, {'g', 0, 15, 1.0f}, {'p', 0, 1, 1.0f}});
  auto& p = m.Pattern(1);
  // The first two values push the background out of its range on either side, and 0.4 is the
  // fixture's own value. The same derivatives are expected for all three.
  for (const float b0 : {-5.0f, p.Ymax + 5.0f, 0.4f}) {
    p.Glb[13] = b0;
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, 3, rj, vx, w);
    std::vector<float> d(3);
    for (int i : {1, 500, 2001}) {
      Profile_Cw::Profile_Point_Cw(m, 1, i, w, d);
      EXPECT_FLOAT_EQ(d[0], 1.0f) << "Bck_0 " << b0 << " at point " << i;
      // The polynomial background: Bck_1 multiplies x / Bkpos - 1.
      const float q = p.TXV[static_cast<std::size_t>(i - 1)] / p.Bkpos - 1.0f;
      // At x = Bkpos the factor is 0, and a missing Bck_1 term would pass unnoticed. The points
      // must therefore lie well away from Bkpos.
      ASSERT_GT(std::fabs(q), 0.05f);
      EXPECT_FLOAT_EQ(d[1], q) << "Bck_1 with Bck_0 " << b0 << " at point " << i;
    }
  }
}

// The cell and the wavelength move theta and so each row's Lorentz-polarisation
// factor: a row's intensity over its F^2 against differences of the same, in
// the general, routine and TCH set-ups, for a structure and for profile
// matching (its F^2 held through the cycle).
TEST_F(PnmaProfile, IntensityDerivativesOfCellAndWavelengthFollowTheLorentzPolarisationFactor) {
  auto& p = m.Pattern(1);
  number({{'p', 0, 6, 1.0f}, {'p', 0, 8, 1.0f}, {'g', 0, 9, 1.0f}});
  auto& sl = m.In_Pattern(1, 1).Slots;
  // Returns the row's intensity divided by its F^2 and, if d is given, the intensity's derivative
  // columns divided likewise. A change of F^2 with the cell or the wavelength thus drops out of
  // the differences, and what is compared is the factor in front of it.
  const auto intensity = [&](Profile_Cw::Setup_Fn setup, int r, std::vector<float>* d) {
    Profile_Cw::Reflection_Setup s;
    Profile_Cw::Setup_Report rep;
    setup(m, 1, r, 3, s, rep);
    EXPECT_FALSE(rep.Error.Error) << rep.Error.Message;
    const float F2 = m.Reflections[0].Rows[static_cast<std::size_t>(r)].FF;
    if (d)
      for (auto& v : *d = s.dI) v /= F2;
    return static_cast<double>(s.I / F2);
  };
  struct Step {
    // One or two values that move together; a null second pointer means a single value. Both
    // wavelengths follow parameter 3, so they have to be stepped as one.
    float* v[2];
    float rel;
  };
  const Step steps[] = {{{&sl.Par(6), nullptr}, 1e-3f}, {{&sl.Par(8), nullptr}, 1e-3f}, {{&p.Lambda[0], &p.Lambda[1]}, 1e-3f}};
  // Rows with h and l non-zero, at low, middle and high angles.
  std::vector<int> rows;
  // Slots 6 and 8 act through h and l. A row with one of these at 0 would have a zero difference
  // there and fail the size check further down.
  const auto& all = m.Reflections[0].Rows;
  for (int r = 0; r < static_cast<int>(all.size()); ++r)
    if (all[static_cast<std::size_t>(r)].H[0] != 0 && all[static_cast<std::size_t>(r)].H[2] != 0) rows.push_back(r);
  ASSERT_GE(rows.size(), 3u);
  // With at least three rows the first, the middle and the last are distinct.
  rows = {rows.front(), rows[rows.size() / 2], rows.back()};
  for (int jbt : {0, 2}) {
    m.Phase(1).Jbt = jbt;
    // In profile matching F^2 is an input held in the rows, so each row is given one here.
    if (jbt == 2)
      for (auto& row : m.Reflections[0].Rows) row.FF = 100.0f;
    for (const auto& [mode, setup] : std::vector<std::pair<int, Profile_Cw::Setup_Fn>>{
             {0, Profile_Cw::Peak_Setup_Cw}, {5, Profile_Routine::Setup_For_Mode(5)}, {15, Profile_Routine::Setup_For_Mode(15)}}) {
      for (int r : rows) {
        std::vector<float> d;
        intensity(setup, r, &d);
        for (int k = 0; k < 3; ++k) {
          const auto& st = steps[k];
          const float v0 = *st.v[0], e = std::fabs(v0) * st.rel;
          // Writes v to each value of the step. Below it is called with v0 + e, v0 - e and at last
          // v0, so the next parameter and row start from the unmoved model.
          const auto set = [&](float v) {
            for (float* q : st.v)
              if (q) *q = v;
          };
          set(v0 + e);
          const double up = intensity(setup, r, nullptr);
          set(v0 - e);
          const double dn = intensity(setup, r, nullptr);
          set(v0);
          const double fd = (up - dn) / (2.0 * e);
          ASSERT_GT(std::fabs(fd), 1e-3 * std::fabs(up) / std::fabs(v0)) << "mode " << mode << " row " << r << " parameter " << k << " at " << v0 << " I " << up;
          EXPECT_NEAR(d[static_cast<std::size_t>(k)], fd, 2e-3 * std::fabs(fd)) << "Jbt " << jbt << " mode " << mode << " row " << r << " parameter " << k;
        }
      }
    }
  }
}

// An X-ray pattern's SyCos follows cos(2theta) in transmission (Ilo 3 and -2),
// cos(theta) otherwise, in the general and the routine set-ups.
TEST_F(PnmaProfile, SyCosOfAnXrayPatternFollowsTheGeometry) {
  auto& p = m.Pattern(1);
  ASSERT_EQ(p.Job, 0);
  // With the zero shift gone, the distance of the peak from the row's 2theta can be compared with
  // the SyCos term alone.
  p.Glb[Run_Model::Glb_Slot::Zero] = 0.0f;
  const float sycos = p.Glb[Run_Model::Glb_Slot::SyCos];
  ASSERT_NE(sycos, 0.0f);
  const int r = 12;
  for (const auto& [ilo, cos2] : std::vector<std::pair<int, bool>>{{0, false}, {3, true}, {-2, true}, {1, false}}) {
    p.Ilo = ilo;
    for (const auto& setup : {Profile_Cw::Setup_Fn{Profile_Cw::Peak_Setup_Cw}, Profile_Routine::Setup_For_Mode(5)}) {
      Profile_Cw::Reflection_Setup s;
      Profile_Cw::Setup_Report rep;
      setup(m, 1, r, 0, s, rep);
      const float P = m.Reflections[0].Rows[static_cast<std::size_t>(r)].REFS[1];
      // REFS[1] is 2theta in degrees and th is theta in radians. At P = 30 a SyCos of 0.02 shifts
      // the peak by 0.0193 with cos(theta) and by 0.0173 with cos(2theta). The gap of 0.002 is a
      // hundred times the tolerance.
      const double th = 0.5 * P * 3.14159265358979 / 180.0;
      const double want = P + sycos * (cos2 ? std::cos(2.0 * th) : std::cos(th));
      EXPECT_NEAR(s.Pos, want, 2e-5) << "Ilo " << ilo;
    }
  }
}

// A second wavelength with its own U, V, W (negative Ratio) takes them also
// when all three are 0, in the general, routine and TCH set-ups.
TEST_F(PnmaProfile, SecondWavelengthTakesItsOwnWidthsAlsoWhenZero) {
  auto& p = m.Pattern(1);
  p.Ratio_Neg = 1;
  auto& sl = m.In_Pattern(1, 1).Slots;
  // Slot 34 and the row's own width GGI are set to 0, so that they add nothing to the Gaussian
  // width. For component 2 all that remains is its own U, V and W.
  sl.Par(34) = 0.0f;
  sl.Par(43) = sl.Par(44) = sl.Par(45) = 0.0f;
  // The first wavelength needs a positive W: if component 2 fell back on the first set of widths,
  // its HG would then come out clearly above the limit of 1e-4.
  ASSERT_GT(sl.Par(5), 0.0f);
  auto& row = m.Reflections[0].Rows[12];
  row.GGI = 0.0f;
  for (const auto& [mode, setup] : std::vector<std::pair<int, Profile_Cw::Setup_Fn>>{
           {0, Profile_Cw::Peak_Setup_Cw}, {5, Profile_Routine::Setup_For_Mode(5)}, {15, Profile_Routine::Setup_For_Mode(15)}}) {
    for (int component : {1, 2}) {
      row.Component = component;
      Profile_Cw::Reflection_Setup s;
      Profile_Cw::Setup_Report rep;
      setup(m, 1, 12, 0, s, rep);
      // Component 1 reads slots 3 to 5 and component 2 slots 43 to 45. The zeros of the second set
      // have to be taken as widths, not as a sign that none were given.
      if (component == 1)
        EXPECT_GT(s.HG, 0.01f) << "mode " << mode;
      else
        EXPECT_LT(s.HG, 1e-4f) << "mode " << mode;
    }
  }
}

TEST_F(PnmaProfile, SeveralThreadsGiveTheBitsOfOne) {
  // Code 7 with axial asymmetry (the shape with per-thread quadrature state),
  // then code 5; the double sums and the accumulator's, 1 and 4 threads.
  ASSERT_NO_FATAL_FAILURE(more_rows());
  m.In_Pattern(1, 1).Slots.Par(15) = 0.02f, m.In_Pattern(1, 1).Slots.Par(16) = 0.01f;
  std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 5, 1.0f}, {'p', 0, 15, 1.0f}, {'g', 0, 14, 1.0f},
                               {'a', 1, 1, 1.0f}, {'a', 3, 3, 1.0f}};
  number(list);
  const int n = static_cast<int>(list.size());
  for (int code : {7, 5}) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    std::vector<std::vector<float>> yc, acc_r, acc_v;
    std::vector<std::vector<double>> rj(2), vx(2);
    // Each round adds two profiles to yc, that of the pass with derivatives and that of the value
    // pass. Entries 0 and 1 are for one thread, 2 and 3 for four, so equal kinds are compared
    // below as 0 with 2 and 1 with 3.
    for (int t : {1, 4}) {
      Profile_Cw::Pattern_Work w;
      const auto k = static_cast<std::size_t>(t == 1 ? 0 : 1);
      Profile_Cw::Profile_Pass_Cw(m, 1, n, rj[k], vx[k], w, nullptr, t);
      yc.push_back(m.Pattern(1).YC);
      std::vector<float> R(static_cast<std::size_t>(n * n), 0.0f), V(static_cast<std::size_t>(n), 0.0f);
      // The accumulator sums in float and the pass above in double, so each result is compared
      // with its own kind at the other thread count and not with the other.
      Normal_Matrix::Normal_Accumulator acc(n, 64, t);
      acc.Bind(R.data(), n, V.data());
      Profile_Cw::Pattern_Work w2;
      Profile_Cw::Profile_Pass_Cw(m, 1, acc, w2);
      // Points are gathered in panels of 64. Without the flush the last, partly filled panel would
      // be missing from R and V when they are copied.
      acc.Flush();
      acc_r.push_back(R), acc_v.push_back(V);
      // The value pass and its cache.
      std::vector<double> none, none_vx;
      Profile_Cw::Pattern_Work w3;
      Profile_Cw::Profile_Pass_Cw(m, 1, 0, none, none_vx, w3, nullptr, t);
      yc.push_back(m.Pattern(1).YC);
    }
    EXPECT_EQ(yc[0], yc[2]) << code;
    EXPECT_EQ(yc[1], yc[3]) << code;
    EXPECT_EQ(rj[0], rj[1]) << code;
    EXPECT_EQ(vx[0], vx[1]) << code;
    EXPECT_EQ(acc_r[0], acc_r[1]) << code;
    EXPECT_EQ(acc_v[0], acc_v[1]) << code;
    // Two vectors of zeros would also be equal, so this makes sure that the pass has summed
    // something.
    EXPECT_NE(vx[0], std::vector<double>(vx[0].size(), 0.0)) << code;
  }
}

TEST_F(PnmaProfile, AnAtomMoveReusesShapesWithTheBitsOfAFullPass) {
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  // The first pass fills the cache in w. The atom is moved after it, and the second pass with the
  // same w may take the peak shapes from there.
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  ASSERT_TRUE(w.Cache.Valid);
  m.Atom(2).Slots.Par(3) += 0.01f;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  // A copy, because the next pass writes its own values into YC.
  const auto cached = m.Pattern(1).YC;
  Profile_Cw::Pattern_Work fresh;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, fresh);
  EXPECT_EQ(cached, m.Pattern(1).YC);
  // A width change is seen and the shapes are recomputed.
  m.In_Pattern(1, 1).Slots.Par(5) += 0.01f;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
  const auto wider = m.Pattern(1).YC;
  // The assignment empties fresh before the pass runs. Otherwise it would still hold the shapes of
  // the narrower peaks and be no independent reference.
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, fresh = {});
  EXPECT_EQ(wider, m.Pattern(1).YC);
  // Shows that the width step really alters the profile; if it did not, reused old shapes would
  // pass the line above.
  EXPECT_NE(wider, cached);
}

TEST_F(PnmaProfile, KeptStructureFactorsAndBackgroundFollowEveryInput) {
  // A pass after each change with the work kept from the pass before gives
  // the bits of a fresh pass, values and derivatives.
  m.Pattern(1).Glb[15] = 0.02f;  // a background slope
  m.Atom(2).N_type = 2, m.Atom(2).Slots.Par(13) = 0.002f;
  std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 5, 1.0f}, {'a', 1, 1, 1.0f}, {'a', 2, 13, 1.0f}, {'g', 0, 15, 1.0f}};
  number(list);
  ASSERT_FALSE(m.Scattering.Pattern[0].Species.empty());
  // Looked up at each call. Restoring the model at the end of a round may replace the storage
  // behind it, so a reference must not be held across that.
  auto species = [&]() -> auto& { return m.Scattering.Pattern[0].Species[0]; };
  // TCH and pseudo-Voigt in turn.
  auto toggle_code = [&] { m.In_Pattern(1, 1).Npr_Phase = m.In_Pattern(1, 1).Npr_Phase == 7 ? 5 : 7; };
  // Each entry acts on the state the earlier ones left, so the order is part of the test. "widths
  // again" takes back "negative widths", and the second switch of the profile code restores the
  // code that held before the first. A name also decides at the end of the loop which checks its
  // entry gets.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"width", [&] { m.In_Pattern(1, 1).Slots.Par(5) += 0.002f; }},
      {"x", [&] { m.Atom(1).Slots.Par(1) += 0.003f; }},
      {"B", [&] { m.Atom(3).Slots.Par(4) += 0.1f; }},
      {"occupancy", [&] { m.Atom(4).Slots.Par(5) *= 0.9f; }},
      {"beta11", [&] { m.Atom(2).Slots.Par(13) += 0.001f; }},
      {"f''", [&] { species().Dfpp += 0.5f; }},
      {"form factor", [&] { species().Form_Coef[0] += 0.2f; }},
      {"cell", [&] { m.In_Pattern(1, 1).Slots.Par(6) *= 1.001f; }},
      {"zero", [&] { m.Pattern(1).Glb[0] += 0.01f; }},
      {"displacement", [&] { m.Pattern(1).Glb[2] += 0.01f; }},
      {"wavelength", [&] { m.Pattern(1).Lambda[0] *= 1.0001f; }},
      {"phase shift", [&] { m.In_Pattern(1, 1).Slots.Par(95) += 0.005f; }},
      {"U", [&] { m.In_Pattern(1, 1).Slots.Par(3) += 0.004f; }},
      {"profile code", [&] { toggle_code(); }},
      {"eta0", [&] { m.In_Pattern(1, 1).Slots.Par(17) += 0.05f; }},
      {"X", [&] { m.In_Pattern(1, 1).Slots.Par(15) += 0.001f; }},
      {"size", [&] { m.In_Pattern(1, 1).Slots.Par(34) += 0.002f; }},
      {"asymmetry", [&] { m.Pattern(1).AsyLim = 90.0f, m.In_Pattern(1, 1).Slots.Par(14) += 0.05f; }},
      {"asymmetry limit", [&] { m.Pattern(1).AsyLim = 40.0f; }},
      {"negative widths", [&] { m.In_Pattern(1, 1).Slots.Par(5) -= 0.3f; }},
      {"widths again", [&] { m.In_Pattern(1, 1).Slots.Par(5) += 0.3f; }},
      {"row width", [&] { m.Reflections[0].Rows[5].GGI = 0.01f; }},
      {"row indices", [&] { m.Reflections[0].Rows[7].H[0] += 1; }},
      {"special reflection", [&] {
         // ICOD names the first slot of the row's own parameters, so the value put into slot 60
         // belongs to this row.
         auto& row = m.Reflections[0].Rows[9];
         row.SPEC_REF = 1, row.ICOD = 60;
         m.In_Pattern(1, 1).Slots.Par(60) = 0.01f;
       }},
      {"derivative multiplier", [&] { m.In_Pattern(1, 1).Slots.Code(5) = 0.5f; }},
      {"refined numbers", [&] { std::swap(m.In_Pattern(1, 1).Slots.Num(5), m.In_Pattern(1, 1).Slots.Num(1)); }},
      {"profile code back", [&] { toggle_code(); }},
      {"Lorentzian", [&] { m.In_Pattern(1, 1).Slots.Par(16) += 0.01f; }},
      {"background", [&] { m.Pattern(1).Glb[14] += 1.0f; }},
      {"background model", [&] { m.Pattern(1).Bkpos = 35.0f; }},
      {"reflection list", [&] {
         // The row count changes here. Work kept per row has to follow the new list in size and
         // order, which the comparison of the two Refl sizes checks before any row is indexed.
         const float lambda = m.Pattern(1).Lambda[0] * 0.8f;  // more rows, renumbered
         m.Pattern(1).Lambda = {lambda, lambda};
         Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
       }},
  };
  // One round with values only and one with derivatives, each with its own kept work.
  for (int nfit : {0, static_cast<int>(list.size())}) {
    Profile_Cw::Pattern_Work kept;
    std::vector<double> rj, vx, rj0, vx0;
    // The changes build up, so the whole model is saved and put back after the round. The second
    // round then starts from the same values as the first.
    const auto saved = m;
    // This first pass fills kept; from here on it is never emptied within the round.
    Profile_Cw::Profile_Pass_Cw(m, 1, nfit, rj, vx, kept, nullptr, 4);
    auto before = m.Pattern(1).YC;
    for (const auto& [what, change] : changes) {
      change();
      // The messages are compared as well: a pass that reuses a row's set-up still has to write
      // the lines that a fresh set-up would.
      std::ostringstream kept_out, fresh_out;
      Profile_Cw::Profile_Pass_Cw(m, 1, nfit, rj, vx, kept, &kept_out, 4);
      ASSERT_FALSE(m.Main_Error) << what << ": " << m.Main_Error_Mess;
      // YC, BK and the rows are copied because the fresh pass below writes to the same places in
      // the model.
      const auto yc = m.Pattern(1).YC;
      const auto bk = m.Pattern(1).BK;
      const auto rows = m.Reflections[0].Rows;
      Profile_Cw::Pattern_Work fresh;
      Profile_Cw::Profile_Pass_Cw(m, 1, nfit, rj0, vx0, fresh, &fresh_out, 4);
      EXPECT_EQ(yc, m.Pattern(1).YC) << what << ", nfit " << nfit;
      EXPECT_EQ(bk, m.Pattern(1).BK) << what << ", nfit " << nfit;
      EXPECT_EQ(rj, rj0) << what << ", nfit " << nfit;
      EXPECT_EQ(vx, vx0) << what << ", nfit " << nfit;
      EXPECT_EQ(kept_out.str(), fresh_out.str()) << what << ", nfit " << nfit;
      EXPECT_EQ(kept.Neg_G, fresh.Neg_G) << what;
      ASSERT_EQ(rows.size(), m.Reflections[0].Rows.size()) << what;
      ASSERT_EQ(kept.Refl.size(), fresh.Refl.size()) << what;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto &a = rows[r], &b = m.Reflections[0].Rows[r];
        const auto &s = kept.Refl[r], &t = fresh.Refl[r];
        // Exact comparison without tolerance. The derivative vectors are part of it, so a set-up
        // kept with an old multiplier or numbering shows up even where the profile itself has not
        // changed.
        const bool same = a.REFS == b.REFS && a.HALFG == b.HALFG && a.HALFL == b.HALFL && a.GAM == b.GAM && a.FF == b.FF &&
                          a.Usable == b.Usable && a.H_Eff == b.H_Eff && s.Usable == t.Usable && s.Code == t.Code &&
                          s.I == t.I && s.Pos == t.Pos && s.H == t.H && s.HG == t.HG && s.HL == t.HL && s.Eta == t.Eta &&
                          s.H_Right == t.H_Right && s.Eta_Right == t.Eta_Right && s.Tan == t.Tan && s.Tan2 == t.Tan2 &&
                          s.SL == t.SL && s.DL == t.DL && s.Asy == t.Asy && s.Asym == t.Asym && s.dI == t.dI &&
                          s.dPos == t.dPos && s.dHG2 == t.dHG2 && s.dHL == t.dHL && s.dEta == t.dEta && s.dHR2 == t.dHR2;
        EXPECT_TRUE(same) << what << ", nfit " << nfit << ", row " << r;
      }
      const std::string w = what;
      if (w == "negative widths") {
        // Slot 5 has just been lowered by 0.3, so some squared width must have gone negative, and
        // the pass on kept work has to report it.
        EXPECT_TRUE(kept.Neg_G && !kept_out.str().empty());
      }
      // YC holds the peaks only, so a change of background, multiplier or numbering leaves it
      // alone. Every other change must alter it, which proves that it reached the calculation and
      // that equal results mean something.
      if (w.find("background") == std::string::npos && w.find("derivative") == std::string::npos &&
          w.find("refined") == std::string::npos) {
        EXPECT_NE(yc, before) << what;
      }
      before = yc;
    }
    // The list of reflections goes back with the rest, including the rows that were edited by
    // hand.
    m = saved;
  }
  // Background values written over by other code are computed again.
  Profile_Cw::Pattern_Work kept;
  std::vector<double> rj, vx;
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, kept);
  const auto bk = m.Pattern(1).BK;
  // No input of the background has changed here, only its stored values. Checking the inputs alone
  // is therefore not enough to decide that BK can stay.
  m.Pattern(1).BK.assign(bk.size(), 0.0f);
  Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, kept);
  EXPECT_EQ(m.Pattern(1).BK, bk);
}

TEST_F(PnmaProfile, SetUpMessagesAndTheFirstErrorFollowRowOrderOnSeveralThreads) {
  // Pearson VII with negative Gaussian widths below 28 and above 52 degrees
  // and an exponent below 0.6 above 40 degrees: the width lines of the rows
  // before the first failing one are listed, then the failing row's lines on
  // its exponent, and its error stops the pass.
  m.In_Pattern(1, 1).Npr_Phase = 6;
  auto& s = m.In_Pattern(1, 1).Slots;
  // The squared width -0.05 t^2 + 0.03685 t - 0.006075 with t = tan(theta) is zero at t = 0.249
  // and 0.488, that is at 2theta 28.0 and 52.0, and positive only between them.
  s.Par(3) = -0.05f, s.Par(4) = 0.03685f, s.Par(5) = -0.006075f;
  s.Par(17) = 0.4f, s.Par(15) = 0.08f, s.Par(16) = 0.0f;
  ASSERT_NO_FATAL_FAILURE(more_rows());
  std::vector<std::string> listing, error;
  for (int t : {1, 4}) {
    // Both rounds share the model, so the error of the first is cleared before the second. What is
    // compared afterwards is then the second round's own.
    m.Main_Error = false, m.Main_Error_Mess.clear();
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    std::ostringstream out;
    Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w, &out, t);
    EXPECT_TRUE(m.Main_Error);
    EXPECT_TRUE(w.Neg_G);
    listing.push_back(out.str()), error.push_back(m.Main_Error_Mess);
  }
  EXPECT_EQ(listing[0], listing[1]);
  EXPECT_EQ(error[0], error[1]);
  EXPECT_EQ(error[0], " Pearson VII M-value unacceptable!");
  const std::string head = "\n\n => Unacceptable M value in calculating Pearson VII function";
  const std::size_t tail = listing[0].find(head);
  // An ASSERT, since tail is used as an offset in the next line and the value for "not found"
  // would give a meaningless one.
  ASSERT_NE(tail, std::string::npos) << listing[0];
  const std::string value = listing[0].substr(tail + head.size());
  // Six characters of the number and three line feeds, as in "  0.59" followed by them. Any
  // further output after the failing row would make the rest longer.
  ASSERT_EQ(value.size(), 9u) << value;
  EXPECT_EQ(value.substr(6), "\n\n\n");
  // The limit itself is allowed, because 0.597 is below 0.6 but prints as 0.60.
  EXPECT_LE(std::stof(value.substr(0, 6)), 0.6f) << value;  // below 0.6, in F6.2
  std::istringstream lines(listing[0].substr(0, tail));
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    const auto at = line.find("2theta: ");
    ASSERT_NE(at, std::string::npos) << line;
    // The label is eight characters long and the angle is read from the eight after it. A line
    // above 52 degrees would come from a row after the failing one, which another thread may have
    // set up already; such lines must not be listed.
    EXPECT_LT(std::stof(line.substr(at + 8, 8)), 28.0f) << line;
  }
  // With an empty listing the loop above would have checked nothing.
  EXPECT_GT(n, 0);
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
      // Wdt counts in peak widths: with Wdt 40 and H = 0.1 a row reaches 4 degrees to each side.
      // First and Last only have to enclose the rows that contribute at a point and may include
      // others between them.
      if (s.Usable && std::fabs(x - s.Pos) <= wdt * s.H) {
        EXPECT_GE(r, w.First[static_cast<std::size_t>(i)]);
        EXPECT_LE(r, w.Last[static_cast<std::size_t>(i)]);
      }
    }
  }
}

TEST_F(PnmaProfile, StrainSizeAndShiftDerivativesMatchFiniteDifferences) {
  m.Pattern(1).Wdt = 1000.0f;  // no window edge for the widths to move across a point
  auto& ph = m.Phase(1);
  auto& s = m.In_Pattern(1, 1).Slots;
  ph.Str = 1, ph.Strain_Model = 3;  // quartic form of mmm
  // Slots 18 to 23 get six different coefficients, 0.02 to 0.12, so exchanging two of them changes
  // the widths.
  for (int i = 1; i <= 6; ++i) s.Par(17 + i) = 0.02f * static_cast<float>(i);
  ph.Size_Model = 18;  // mmm harmonics
  s.Par(51) = 0.05f, s.Par(52) = 0.02f, s.Par(53) = -0.01f;
  ph.ModS = 103;
  s.Par(64) = 0.2f, s.Par(65) = -0.1f, s.Par(66) = 0.15f, s.Par(70) = 0.001f;  // steps of 1 % above the rounding of the profile
  for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{{7, "TCH"}, {5, "pseudo-Voigt"}}) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    s.Par(33) = code == 7 ? 0.3f : 0.05f;
    if (code == 5) s.Par(15) = 0.002f;  // moderate eta: the window cuts small Lorentzian tails
    std::vector<Refined> list = {{'p', 0, 18, 1.0f}, {'p', 0, 20, 1.0f}, {'p', 0, 22, 1.0f}, {'p', 0, 33, 1.0f},
                                 {'p', 0, 64, 1.0f}, {'p', 0, 66, 2.0f}, {'p', 0, 70, 1.0f}};
    // The size terms are refined for the TCH shape only. Their values stay in the slots for the
    // pseudo-Voigt round too.
    if (code == 7) list.push_back({'p', 0, 51, 1.0f}), list.push_back({'p', 0, 53, 1.0f});
    check_derivatives(list, name);
    if (HasFailure()) return;
  }
}

// A special reflection's own terms: D-HG^2 and Shift for every code, D-HL,
// Del_U and Del_Y for the TCH shape; the other reflections are untouched.
TEST_F(PnmaProfile, SpecialReflectionDerivativesMatchFiniteDifferences) {
  m.Pattern(1).Wdt = 1000.0f;
  auto& pp = m.In_Pattern(1, 1);
  auto& rows = m.Reflections[0].Rows;
  ASSERT_GT(rows.size(), 12u);
  // Taken before any row is marked, as the reference for both comparisons in this test.
  const auto before = profile();
  const int npr = pp.Npr_Phase;
  const float x = pp.Slots.Par(15);
  pp.Nsp_Ref = 1;
  // The first of five consecutive slots. Those at c and c + 2 are refined for both codes, those at
  // c + 1, c + 3 and c + 4 for the TCH shape only.
  const int c = m.Special_Slot(1, 1, 1);
  // Both rows point to the same slots, so each derivative column has to add up the contributions
  // of two reflections.
  for (int i : {5, 6}) rows[static_cast<std::size_t>(i)].SPEC_REF = -1, rows[static_cast<std::size_t>(i)].ICOD = c;
  const float vals[] = {0.004f, 0.02f, 0.03f, 0.01f, 0.03f};
  for (int i = 0; i < 5; ++i) pp.Slots.Par(c + i) = vals[i];
  EXPECT_NE(profile(), before);  // the terms reach the marked rows
  for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{{7, "TCH"}, {5, "pseudo-Voigt"}}) {
    pp.Npr_Phase = code;
    if (code == 5) pp.Slots.Par(15) = 0.002f;
    std::vector<Refined> list = {{'p', 0, c, 1.0f}, {'p', 0, c + 2, 1.0f}};
    if (code == 7) list.push_back({'p', 0, c + 1, 1.0f}), list.push_back({'p', 0, c + 3, 2.0f}),
        list.push_back({'p', 0, c + 4, 1.0f});
    check_derivatives(list, name);
    if (HasFailure()) return;
  }
  // Without the marks the same values change nothing.
  for (auto& r : rows) r.SPEC_REF = 0, r.ICOD = 0;
  // The code and slot 15 were changed in the loop and have to be put back, or the profile would
  // differ for that reason. Nsp_Ref and the five values stay, which leaves the missing marks on
  // the rows as the only thing that switches the terms off.
  pp.Npr_Phase = npr, pp.Slots.Par(15) = x;
  const auto after = profile();
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(after[i], before[i]) << i;
}

TEST_F(PnmaProfile, RoutineAndTchModesGiveTheProfileAndDerivativesOfModeZero) {
  // Refined values of every kind that the routine and TCH modes derive.
  auto mode_parameters = [](int code) {
    std::vector<Refined> list = {{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 5, 1.0f}, {'p', 0, 34, 1.0f},
                                 {'p', 0, 6, 1.0f}, {'p', 0, 8, 1.0f}, {'g', 0, 1, 1.0f}, {'g', 0, 2, 1.0f},
                                 {'g', 0, 14, 1.0f}, {'a', 1, 1, 2.0f}, {'a', 3, 3, 1.0f}, {'a', 2, 4, 1.0f}};
    if (code == 7) {
      for (int sl : {15, 16, 41, 42}) list.push_back({'p', 0, sl, 1.0f});
    } else {
      for (int sl : {15, 17, 14, 35, 36, 37}) list.push_back({'p', 0, sl, 1.0f});
      if (code == 12) list.push_back({'p', 0, 41, 1.0f}), list.push_back({'p', 0, 42, 1.0f});
    }
    return list;
  };
  auto& s = m.In_Pattern(1, 1).Slots;
  m.Pattern(1).AsyLim = 45.0f;
  s.Par(41) = 0.02f, s.Par(42) = 0.01f;
  struct Case {
    int code;
    bool models;  // strain, size and shift models (TCH modes only)
    std::vector<int> modes;
  };
  // The case with models has to come last: the strain, size and shift models and the marks on the
  // rows are not taken back. With them only the TCH modes are compared with mode 0.
  for (const auto& [code, models, modes] :
       std::vector<Case>{{5, false, {1, 5}}, {12, false, {1, 5}}, {7, false, {1, 5, 10, 11, 15}}, {7, true, {10, 11, 15}}}) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    s.Par(33) = 0.0f;
    if (code != 7) s.Par(15) = 0.002f, s.Par(14) = 0.05f, s.Par(35) = 0.02f, s.Par(36) = 0.03f, s.Par(37) = -0.01f;
    auto list = mode_parameters(code);
    if (models) {
      auto& ph = m.Phase(1);
      ph.Str = 1, ph.Strain_Model = 3, ph.Size_Model = 18, ph.ModS = 103;
      for (int i = 1; i <= 6; ++i) s.Par(17 + i) = 0.02f * static_cast<float>(i);
      s.Par(33) = 0.3f, s.Par(51) = 0.05f, s.Par(52) = 0.02f, s.Par(64) = 0.2f, s.Par(70) = 0.001f;
      for (int sl : {18, 20, 33, 51, 52, 64, 70}) list.push_back({'p', 0, sl, 1.0f});
      // Two rows with the five parameters of a special reflection.
      m.In_Pattern(1, 1).Nsp_Ref = 1;
      const int c = m.Special_Slot(1, 1, 1);
      for (int i : {5, 6}) {
        auto& row = m.Reflections[0].Rows[static_cast<std::size_t>(i)];
        row.SPEC_REF = -1, row.ICOD = c;
      }
      // Both parts run for each i: the five slots get 0.01 to 0.05 and each becomes a refined
      // parameter.
      for (int i = 0; i < 5; ++i) s.Par(c + i) = 0.01f * static_cast<float>(i + 1), list.push_back({'p', 0, c + i, 1.0f});
    }
    number(list);
    const int nfit = static_cast<int>(list.size());
    // Runs one mode and keeps its profile and every seventh point's derivatives. Each run has its
    // own Pattern_Work, so no mode can take over set-ups from another. An ASSERT in the lambda
    // leaves only the lambda.
    auto run = [&](int mode, std::vector<float>& yc, std::vector<std::vector<float>>& d) {
      m.Pattern(1).Calc_Mode = mode;
      Profile_Cw::Pattern_Work w;
      std::vector<double> rj, vx;
      Profile_Routine::Profile_Pass_By_Mode(m, 1, nfit, rj, vx, w);
      ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
      yc = m.Pattern(1).YC;
      d.clear();
      std::vector<float> di(static_cast<std::size_t>(nfit));
      for (int i = 1; i <= 2001; i += 7) {
        Profile_Cw::Profile_Point_Cw(m, 1, i, w, di);
        d.push_back(di);
      }
    };
    std::vector<float> y0, y1;
    std::vector<std::vector<float>> d0, d1;
    run(0, y0, d0);
    float ymax = 0.0f;
    // The tolerance is a fraction of the highest point, 2e-5 of it, because a relative bound at
    // each point would fail in the weak tails on rounding alone.
    for (float v : y0) ymax = std::max(ymax, std::fabs(v));
    for (int mode : modes) {
      run(mode, y1, d1);
      for (std::size_t i = 0; i < y0.size(); ++i) ASSERT_NEAR(y1[i], y0[i], 2e-5f * ymax) << "code " << code << " mode " << mode << " point " << i;
      for (int k = 0; k < nfit; ++k) {
        float dmax = 0.0f;
        // Columns differ by orders of magnitude, so each one is measured against its own largest
        // value in mode 0.
        for (const auto& v : d0) dmax = std::max(dmax, std::fabs(v[static_cast<std::size_t>(k)]));
        for (std::size_t q = 0; q < d0.size(); ++q)
          ASSERT_NEAR(d1[q][static_cast<std::size_t>(k)], d0[q][static_cast<std::size_t>(k)], 1e-4f * dmax + 1e-30f)
              << "code " << code << " mode " << mode << " parameter " << k + 1;
      }
    }
  }
}

TEST_F(PnmaProfile, TchModeDerivativesWithStrainSizeAndShiftMatchFiniteDifferences) {
  m.Pattern(1).Wdt = 1000.0f;  // no window edge for the widths to move across a point
  auto& ph = m.Phase(1);
  auto& s = m.In_Pattern(1, 1).Slots;
  // Set before the check, because the analytic pass and each profile() call read the mode from the
  // pattern. Both sides of the comparison thus use the same set-up.
  m.Pattern(1).Calc_Mode = 10;
  ph.Str = 0, ph.Strain_Model = 11;
  // Slots 18 to 25 get 0.05 to 0.40. Only 18, 21 and 25 are refined below, but the others still
  // add to the strain that those derivatives depend on.
  for (int i = 1; i <= 8; ++i) s.Par(17 + i) = 0.05f * static_cast<float>(i);
  s.Par(33) = 0.4f;
  ph.Size_Model = -14, s.Par(51) = 0.2f;
  ph.ModS = 108, s.Par(64) = 0.2f, s.Par(65) = -0.1f, s.Par(71) = 0.001f;
  check_derivatives({{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 16, 1.0f}, {'p', 0, 18, 1.0f}, {'p', 0, 21, 1.0f},
                     {'p', 0, 25, 1.0f}, {'p', 0, 33, 1.0f}, {'p', 0, 51, 1.0f}, {'p', 0, 64, 1.0f}, {'p', 0, 71, 1.0f},
                     {'g', 0, 3, 1.0f}, {'a', 4, 2, 1.0f}},
                    "TCH mode");
}

TEST_F(PnmaProfile, ModesChooseTheirSetUpAndKeepNoStateBetweenPatterns) {
  // The function pointers themselves are compared. Mode 3 is neither a routine nor a TCH mode and
  // gets the general set-up.
  EXPECT_EQ(Profile_Routine::Setup_For_Mode(0), &Profile_Cw::Peak_Setup_Cw);
  EXPECT_EQ(Profile_Routine::Setup_For_Mode(3), &Profile_Cw::Peak_Setup_Cw);
  EXPECT_EQ(Profile_Routine::Setup_For_Mode(1), &Profile_Routine::Peak_Setup_Cw_Routine);
  EXPECT_EQ(Profile_Routine::Setup_For_Mode(5), &Profile_Routine::Peak_Setup_Cw_Routine);
  for (int mode : {10, 11, 15}) EXPECT_EQ(Profile_Routine::Setup_For_Mode(mode), &Profile_Routine::Peak_Setup_Cw_Tch);
  // A small D_L switches Prof_Val's second flag on for the TCH mode only.
  m.In_Pattern(1, 1).Slots.Par(42) = 5e-6f;
  Profile_Cw::Pattern_Work w;
  std::vector<double> rj, vx;
  m.Pattern(1).Calc_Mode = 10;
  Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
  ASSERT_FALSE(w.Refl.empty());
  EXPECT_TRUE(w.Refl[0].Hps);
  m.Pattern(1).Calc_Mode = 0;
  // The same w is used again on purpose: the flag set by the TCH pass must not survive in the kept
  // set-ups when the mode changes.
  Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
  EXPECT_FALSE(w.Refl[0].Hps);
  // A negative Gaussian width is fixed and reported; a shape the mode has not stops.
  m.Pattern(1).Calc_Mode = 10;
  // Slot 5 is added to the squared Gaussian width, so -1 makes the square negative. The pass has
  // to go on with the tiny replacement width and write the two lines looked for below.
  m.In_Pattern(1, 1).Slots.Par(5) = -1.0f;
  std::ostringstream out;
  Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w, &out);
  EXPECT_TRUE(w.Neg_G);
  EXPECT_NE(out.str().find(" => Square of FWHM(G) < 0 at 2theta: "), std::string::npos);
  EXPECT_NE(out.str().find(" -> Fixing to HG=1.0e-10"), std::string::npos);
  m.In_Pattern(1, 1).Npr_Phase = 5;
  Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
  EXPECT_TRUE(m.Main_Error);
  EXPECT_EQ(m.Main_Error_Mess, " Illegal profile function request");
}

TEST_F(PnmaProfile, TripledAndNumericalShapeDerivativesMatchFiniteDifferences) {
  auto& s = m.In_Pattern(1, 1).Slots;
  m.Pattern(1).Wdt = 1000.0f;
  // Tripled pseudo-Voigt: weights 0.2 and 0.1 + 0.05 tan(theta), offset about half a width.
  m.In_Pattern(1, 1).Npr_Phase = 4;
  // Slots 16 and 42 make up the second weight: at 2theta = 40, tan(theta) is 0.364 and the weight
  // is 0.1 + 0.05 * 0.364 = 0.118.
  s.Par(15) = 0.2f, s.Par(16) = 0.1f, s.Par(42) = 0.05f, s.Par(41) = 0.002f, s.Par(17) = 0.4f;
  check_derivatives({{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 5, 1.0f}, {'p', 0, 15, 1.0f}, {'p', 0, 16, 1.0f},
                     {'p', 0, 17, 1.0f}, {'p', 0, 41, 1.0f}, {'p', 0, 42, 1.0f}, {'g', 0, 1, 1.0f}, {'a', 3, 3, 1.0f}},
                    "tripled pseudo-Voigt");
  // The user's table: two Gaussians in x blended by position.
  m.Shape_Table = shape_tables::Gaussian_Tables();
  // The table belongs to the model and not to the phase, and it is in place before code 8 is
  // chosen and the first pass with it runs.
  m.In_Pattern(1, 1).Npr_Phase = 8;
  check_derivatives({{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 5, 1.0f}, {'g', 0, 1, 1.0f}, {'g', 0, 2, 1.0f},
                     {'a', 3, 3, 1.0f}},
                    "numerical profile");
}

TEST_F(PnmaProfile, TchShapeTakesThePeakAsymmetryFactorWithItsDerivatives) {
  auto& s = m.In_Pattern(1, 1).Slots;
  m.Pattern(1).Wdt = 1000.0f;
  m.Pattern(1).AsyLim = 45.0f;
  m.In_Pattern(1, 1).Npr_Phase = 7;
  // Axial divergence is switched off, so any asymmetry in the low-angle peaks comes from the four
  // terms of the next line.
  s.Par(41) = 0.0f, s.Par(42) = 0.0f;
  s.Par(14) = 0.05f, s.Par(35) = 0.02f, s.Par(36) = 0.03f, s.Par(37) = -0.01f;
  const std::vector<Refined> list = {{'p', 0, 1, 1.0f},  {'p', 0, 3, 1.0f},  {'p', 0, 5, 1.0f},  {'p', 0, 15, 1.0f},
                                     {'p', 0, 16, 1.0f}, {'p', 0, 14, 1.0f}, {'p', 0, 35, 1.0f}, {'p', 0, 36, 1.0f},
                                     {'p', 0, 37, 1.0f}, {'g', 0, 1, 1.0f},  {'a', 3, 3, 1.0f}};
  for (int mode : {0, 10}) {
    m.Pattern(1).Calc_Mode = mode;
    check_derivatives(list, mode == 0 ? "TCH asymmetry, mode 0" : "TCH asymmetry, mode 10");
  }
  // The factor is applied: the low-angle peaks change, the others do not.
  m.Pattern(1).Calc_Mode = 0;
  // The check has put every stepped value back, so this is the profile with the four terms as set
  // above. It must be taken before they are cleared.
  const auto with = profile();
  s.Par(14) = s.Par(35) = s.Par(36) = s.Par(37) = 0.0f;
  const auto without = profile();
  float low = 0.0f;
  for (int i = 0; i < 1200; ++i) low = std::max(low, std::fabs(with[static_cast<std::size_t>(i)] - without[static_cast<std::size_t>(i)]));
  EXPECT_GT(low, 1e-3f);
  // Equality is exact here: the factor must not touch peaks above AsyLim even by rounding, and its
  // effect on the peaks below must have died out at these points.
  for (int i = 1600; i < 2001; ++i) EXPECT_EQ(with[static_cast<std::size_t>(i)], without[static_cast<std::size_t>(i)]) << i;  // above 52 degrees
}

TEST_F(PnmaProfile, AxialPseudoVoigtDerivativesMatchFiniteDifferences) {
  auto& s = m.In_Pattern(1, 1).Slots;
  m.Pattern(1).Wdt = 1000.0f;
  m.In_Pattern(1, 1).Npr_Phase = 12;
  // Slots 41 and 42 are non-zero, so axial divergence acts, but they are not refined. The list
  // tests the parameters that move, scale and widen the peak under it.
  s.Par(15) = 0.002f, s.Par(33) = 0.1f, s.Par(41) = 0.02f, s.Par(42) = 0.01f;
  check_derivatives({{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 5, 1.0f}, {'p', 0, 15, 1.0f}, {'p', 0, 17, 1.0f},
                     {'p', 0, 33, 1.0f}, {'g', 0, 1, 1.0f}, {'g', 0, 2, 1.0f}, {'a', 3, 3, 1.0f}},
                    "axial pseudo-Voigt");
}

TEST_F(PnmaProfile, LayeredStructuresWidenTheReflectionsOffTheStackingRows) {
  auto run = [&](Profile_Cw::Pattern_Work& w, std::ostream* out) {
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w, out);
  };
  Profile_Cw::Pattern_Work plain, layered;
  run(plain, nullptr);
  m.Phase(1).Layer_Axis = 3;
  run(layered, nullptr);
  const auto& rows = m.Reflections[0].Rows;
  // The third reciprocal cell length, the one along the layer axis chosen above.
  const float cs = m.Phase(1).Cell_Rec.RCell_Len[2];
  int widened = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& h = rows[r].H_Eff;
    const auto &a = plain.Refl[r], &b = layered.Refl[r];
    if (!a.Usable) continue;
    // On the stacking row the width has to be the very same value, so it is compared without
    // tolerance and the row is not counted as widened.
    if (h[0] == 0.0f && h[1] == 0.0f) {
      EXPECT_EQ(a.HG, b.HG) << r;  // 0 0 l: on the stacking row
      continue;
    }
    const float Q = 1.0f / (rows[r].REFS[3] * rows[r].REFS[3]);  // REFS[3] holds d
    const float costh = std::cos(0.5f * rows[r].REFS[1] / 57.295776f);
    // The factor 114.59155 is twice 57.295776 and turns an angle theta in radians into 2theta in
    // degrees. T is 0 for rows with l = 0, which are then expected to keep their width.
    const float T = 1.9f * 114.59155f * h[2] * cs * cs / std::sqrt(Q) / costh;
    // The extra width adds in squares: HG = 0.1 with T = 0.1 gives 0.141, not 0.2.
    EXPECT_NEAR(b.HG * b.HG - a.HG * a.HG, T * T, 1e-4f * (a.HG * a.HG + T * T)) << r;
    widened += T != 0.0f;
  }
  // Without enough rows with a non-zero T the comparisons above would say little about the
  // widening.
  EXPECT_GT(widened, 10);
  // A negative Lorentzian width is fixed and reported.
  m.Phase(1).Layer_Axis = 0;
  m.In_Pattern(1, 1).Slots.Par(16) = -1.0f;
  std::ostringstream out;
  Profile_Cw::Pattern_Work neg;
  run(neg, &out);
  EXPECT_TRUE(neg.Neg_L);
  EXPECT_NE(out.str().find(" => Lorentzian FWHM < 0 at 2theta: "), std::string::npos);
}

TEST_F(PnmaProfile, SatellitePositionsFollowTheRefinedPropagationVector) {
  auto& ph = m.Phase(1);
  ph.Nvk = 1, ph.Kvec = {{0.0f, 0.0f, 0.13f}}, ph.Kvec_Code = {{0.0f, 0.0f, 1.0f}}, ph.Kvec_Num = {{0, 0, 1}};
  // The old list has no satellites. It is dropped so that the call below builds one for the phase
  // with its propagation vector.
  m.Reflections.clear();
  Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  // Fixed intensities (profile matching): only the positions follow k.
  ph.Jbt = 2;
  int satellites = 0;
  // A non-zero IHKL marks a satellite. They are counted because without them no peak would depend
  // on k and the test would have nothing to compare.
  for (auto& row : m.Reflections[0].Rows) row.FF = 50.0f, satellites += row.IHKL != 0;
  ASSERT_GT(satellites, 10);
  // An empty list clears all slot numbers, so parameter 1 belongs to the third component of k
  // alone.
  number({});
  ph.Kvec_Num = {{0, 0, 1}};
  m.Pattern(1).Wdt = 1000.0f;
  for (int mode : {0, 10}) {
    m.Pattern(1).Calc_Mode = mode;
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, 1, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    std::vector<float> an, d(1);
    for (int i = 1; i <= 2001; i += 5) Profile_Cw::Profile_Point_Cw(m, 1, i, w, d), an.push_back(d[0]);
    const float e = 1e-4f;
    // k is not held in a slot that value() could reach, so the steps of check_derivatives are done
    // by hand here. The rows are not generated again: the same satellites just move.
    ph.Kvec[0][2] = 0.13f + e;
    const auto up = profile();
    ph.Kvec[0][2] = 0.13f - e;
    const auto dn = profile();
    ph.Kvec[0][2] = 0.13f;
    double num = 0, den = 0;
    for (std::size_t q = 0; q < an.size(); ++q) {
      const double fd = (up[q * 5] - dn[q * 5]) / (2.0 * e);
      num += (an[q] - fd) * (an[q] - fd), den += fd * fd;
    }
    // Unlike in check_derivatives the ratio below has no floor under den, so a zero sum has to be
    // caught here.
    EXPECT_GT(den, 0.0);
    EXPECT_LT(std::sqrt(num / den), 2e-2) << "mode " << mode;
  }
}

TEST(Background, TermsGiveTheValueAndItsDerivatives) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  p.Thmin = 10, p.Thmax = 100, p.Bkpos = 40;
  p.Nba = 0, p.Nba_Sign = 1;
  // Glb[13] to Glb[24] get 0.5 to 1.6, all different, so a coefficient used for the wrong term
  // changes the value.
  for (int k = 0; k < 12; ++k) p.Glb[static_cast<std::size_t>(13 + k)] = 0.5f + 0.1f * static_cast<float>(k);
  std::vector<Background_Model::Term> t;
  const float v = Background_Model::Background_Terms(m, 1, 30.0f, t);
  // q = -0.25 here. Being negative it gives the odd powers the opposite sign, and a wrong exponent
  // shows.
  const float q = 30.0f / 40.0f - 1.0f;
  float ref = 0.0f, qk = 1.0f;
  // Nine terms, powers 0 to 8; qk is multiplied after its use, so the first term is the plain
  // constant.
  for (int k = 0; k <= 8; ++k) ref += p.Glb[static_cast<std::size_t>(13 + k)] * qk, qk *= q;
  // The last three coefficients go with 1/x, 1/x^2 and 1/x^3, for x = 30 the divisors 30, 900 and
  // 27000.
  ref += p.Glb[22] / 30.0f + p.Glb[23] / 900.0f + p.Glb[24] / 27000.0f;
  EXPECT_NEAR(v, ref, 1e-5f);
  // Interpolated points: constant outside, linear between, the slopes of
  // the value at every point.
  p.Nba = 3, p.Bkpos_Points = {20.0f, 50.0f, 80.0f};
  // The same entries of Glb now hold the background at the three points: 10 at 20 degrees, 40 at
  // 50 and 20 at 80.
  p.Glb[13] = 10.0f, p.Glb[14] = 40.0f, p.Glb[15] = 20.0f;
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 12.0f, t), 10.0f);
  // Outside the points a single value decides. t holds the terms of the latest call only, one here
  // and two inside an interval.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].Slot, 14);
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 95.0f, t), 20.0f);
  EXPECT_EQ(t[0].Slot, 16);
  // 35 lies halfway from 20 to 50, so the value is 0.5 * 10 + 0.5 * 40 = 25 and both factors are
  // 0.5.
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 35.0f, t), 25.0f);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_FLOAT_EQ(t[0].Factor, 0.5f);
  // Debye-like terms with R = 0 take the limit.
  p.Nba = 1, p.Nba_Sign = -1, p.Bkpos_Points.clear(), p.Lambda[0] = 1.54f;
  for (int k = 0; k < 12; ++k) p.Glb[static_cast<std::size_t>(13 + k)] = 0.0f;
  // Glb[25] is the amplitude, slot 26, and Glb[31] the distance, slot 32. With R = 0 the ratio
  // sin(QR) / (QR) is 0 / 0 and has to be taken as 1, which leaves the amplitude of 2.
  p.Glb[25] = 2.0f, p.Glb[31] = 0.0f;
  EXPECT_FLOAT_EQ(Background_Model::Background_Terms(m, 1, 30.0f, t), 2.0f);
  for (const auto& e : t) {
    if (e.Slot == 32) {
      // The derivative by the distance has the limit 0 at R = 0. A list without this term passes
      // as well.
      EXPECT_FLOAT_EQ(e.Factor, 0.0f);
    }
  }
  // Time of flight: Q = 2 pi Dtt1 / T, with the amplitude's and the
  // distance's derivatives.
  p.Uni = 1, p.Bkpos = 10000.0f, p.Glb[Run_Model::Glb_Slot::Dtt1] = 7000.0f, p.Dtt1_i = 480.0f;
  p.Glb[25] = 100.0f, p.Glb[31] = 2.5f;
  // The constant is the sum 7000 + 480 = 7480. That gives Q = 3.917 and QR = 9.791, and the term
  // is 100 * sin(9.791) / 9.791, about -3.66.
  const double Q = 2.0 * 3.14159265358979 * 7480.0 / 12000.0, qr = Q * 2.5;
  EXPECT_NEAR(Background_Model::Background_Terms(m, 1, 12000.0f, t), 100.0 * std::sin(qr) / qr, 1e-4);
  int seen = 0;
  for (const auto& e : t) {
    if (e.Slot == 26) {
      EXPECT_NEAR(e.Factor, std::sin(qr) / qr, 1e-6);
      ++seen;
    }
    if (e.Slot == 32) {
      // The derivative of A sin(QR) / (QR) by R, which is A (QR cos(QR) - sin(QR)) / (QR * R).
      EXPECT_NEAR(e.Factor, 100.0 * (qr * std::cos(qr) - std::sin(qr)) / (qr * 2.5), 1e-3);
      ++seen;
    }
  }
  // The checks above run only for terms that are present, so this makes sure that both were in the
  // list.
  EXPECT_EQ(seen, 2);
}

TEST(Background, FileBackgroundIsResampledScaledAndShifted) {
  Control_File_Model m;
  auto& p = m.Pattern(1);
  p.Nba = 1, p.Nba_Sign = 1, p.NPTS = 4, p.Const_Step = 1, p.Thmin = 10, p.Step = 1;
  // BK holds the background as read from the file, one value for each point of TXV. Here it
  // doubles from point to point, so every interval has a different slope.
  p.TXV = {10, 11, 12, 13}, p.BK = {1, 2, 4, 8};
  p.Glb[13] = 1, p.Glb[14] = 0, p.Glb[15] = 0, p.Glb[16] = 0;
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 3, 1), 4.0f);
  // Glb[13] scales, Glb[14] adds a constant and Glb[16] shifts along x. Point 3 at x = 12 is read
  // at 12.5, where the file gives 4 + 0.5 * 4 = 6, so the result is 6 * 2 + 1 = 13.
  p.Glb[13] = 2, p.Glb[14] = 1, p.Glb[16] = 0.5f;
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 3, 1), (4.0f + 0.5f * 4.0f) * 2 + 1);
  // Point 4 would be read at 13.5, beyond the data. The slope of the last interval gives 8 + 0.5 *
  // 4 = 10, and the result is 21.
  EXPECT_FLOAT_EQ(Background_Model::Background_At_Point(m, 4, 1), (8.0f + 0.5f * 4.0f) * 2 + 1);  // last interval extended
}

// Each row's value at a point times scale and F^2 adds up to the calculated
// profile (pseudo-Voigt with asymmetry, TCH with axial divergence, Pearson VII).
TEST_F(PnmaProfile, SingleRowValuesAddUpToTheProfile) {
  for (int code : {5, 7, 6}) {
    auto& pp = m.In_Pattern(1, 1);
    pp.Npr_Phase = code;
    // The asymmetry terms and AsyLim stay set for the two codes that follow.
    if (code == 5) pp.Slots.Par(14) = 0.05f, pp.Slots.Par(35) = 0.02f, m.Pattern(1).AsyLim = 60.0f;
    if (code == 7) pp.Slots.Par(41) = 0.02f, pp.Slots.Par(42) = 0.01f;
    if (code == 6) pp.Slots.Par(17) = 1.5f;
    // Cw_Peak_Value takes the rows' set-ups from w, so the pass has to run before any single value
    // is asked for.
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Routine::Profile_Pass_By_Mode(m, 1, 0, rj, vx, w);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    const auto& rows = m.Reflections[0].Rows;
    double worst = 0.0, top = 0.0;
    Peak_Shapes::Peak_Eval_State st;
    for (int i = 1; i <= 2001; i += 5) {
      // All rows are summed, also those whose window does not reach the point. Their values have
      // to vanish there, or the sum would exceed the profile.
      double sum = 0.0;
      for (std::size_t r = 0; r < rows.size(); ++r)
        sum += pp.Slots.Par(1) * rows[r].FF * Peak_Values::Cw_Peak_Value(m, w, i, static_cast<int>(r), 1, st);
      const double yc = m.Pattern(1).YC[static_cast<std::size_t>(i - 1)];
      worst = std::max(worst, std::fabs(sum - yc));
      top = std::max(top, std::fabs(yc));
    }
    EXPECT_GT(top, 0.0) << code;
    EXPECT_LT(worst, 1e-4 * top) << "profile code " << code;
    // The state names the last row evaluated.
    const auto& last = w.Refl.back();
    // The point counts from 1 and the row from 0, so point 7 is TXV[6] and the last row is size -
    // 1.
    Peak_Values::Cw_Peak_Value(m, w, 7, static_cast<int>(rows.size()) - 1, 1, st);
    EXPECT_EQ(st.X_Peak, last.Pos);
    EXPECT_EQ(st.Fwhm, last.H);
    EXPECT_FLOAT_EQ(st.Delta, m.Pattern(1).TXV[6] - last.Pos);
  }
}

}  // namespace

namespace {

// The axial-divergence terms of the TCH shape with the widths, zero and cell
// that move the peak under them.
TEST_F(PnmaProfile, TchAxialDivergenceDerivativesMatchFiniteDifferences) {
  auto& s = m.In_Pattern(1, 1).Slots;
  m.Pattern(1).Wdt = 1000.0f;
  m.In_Pattern(1, 1).Npr_Phase = 7;
  // The two terms start equal. A step in either one makes it first the larger and then the smaller
  // of the two, so the differences cover both orders.
  s.Par(41) = 0.03f, s.Par(42) = 0.03f;
  check_derivatives({{'p', 0, 1, 1.0f}, {'p', 0, 3, 1.0f}, {'p', 0, 4, 1.0f}, {'p', 0, 5, 1.0f}, {'p', 0, 15, 1.0f},
                     {'p', 0, 16, 1.0f}, {'p', 0, 41, 1.0f}, {'p', 0, 42, 1.0f}, {'g', 0, 1, 1.0f}, {'p', 0, 6, 1.0f},
                     {'p', 0, 8, 1.0f}},
                    "TCH with axial divergence");
}

// The harmonic strain form (Str 4): the width takes H W^2 with W the sum of
// the harmonics.  Its coefficients are large enough for their step to move
// the profile above its float rounding (the strain unit is 1.8e-4).
TEST_F(PnmaProfile, HarmonicStrainDerivativesMatchFiniteDifferences) {
  m.Pattern(1).Wdt = 1000.0f;
  auto& ph = m.Phase(1);
  auto& s = m.In_Pattern(1, 1).Slots;
  ph.Str = 4, ph.Strain_Model = 3;
  // Slots 18 to 23 get 0.2, -0.4, 0.6, -0.8, 1.0 and -1.2. As W enters squared, the derivative by
  // one coefficient contains the whole sum, and mixed signs show a term that is added with the
  // wrong one.
  for (int i = 1; i <= 6; ++i) s.Par(17 + i) = 0.2f * static_cast<float>(i) * (i % 2 ? 1.0f : -1.0f);
  for (const auto& [code, name] : std::vector<std::pair<int, const char*>>{{7, "TCH"}, {5, "pseudo-Voigt"}}) {
    m.In_Pattern(1, 1).Npr_Phase = code;
    s.Par(33) = code == 7 ? 0.3f : 0.05f;
    if (code == 5) s.Par(15) = 0.002f;
    // The cell slots 6 and 8 are refined along with the strain, so their columns are checked while
    // the harmonics are widening the peaks that they move.
    check_derivatives({{'p', 0, 18, 1.0f}, {'p', 0, 19, 1.0f}, {'p', 0, 20, 1.0f}, {'p', 0, 23, 1.0f}, {'p', 0, 33, 1.0f}, {'p', 0, 6, 1.0f}, {'p', 0, 8, 1.0f}}, name);
    if (HasFailure()) return;
  }
}

}  // namespace
