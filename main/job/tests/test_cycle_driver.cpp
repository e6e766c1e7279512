// The cycle driver on a model: the five-atom Pnma structure observed as
// calculated at known values, refined from a perturbed start.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "main/cycle/background.h"
#include "main/job/cycle_driver.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/cycle/tests/pnma_grid.h"
#include "main/cycle/profile_routine.h"
#include "main/cycle/reflection_ordering.h"
#include "main/reader/tests/pcr_fixture.h"
#include "main/reflections/reflection_lists.h"

namespace {

using Run_Model::Control_File_Model;

const std::string kPnma = std::string(TELK_SOURCE_DIR) + "/main/cycle/tests/data/pnma-x.pcr";

// SetUp builds a model whose observed pattern is its own calculated pattern, so the right answer
// of a refinement is known and kept in truth. A test moves the parameters off with set_values,
// refines with run_cycles and compares values() with truth.
class DriverPnma : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(pnma_test::Read_Pnma_On_Grid(m, kPnma));
    auto& p = m.Pattern(1);
    p.Excl_Low.clear(), p.Excl_High.clear();
    m.In_Pattern(1, 1).Slots.Par(1) = 1e-3f;
    // The reflection list and scattering coefficients have to be in place before observe()
    // calculates the pattern from them.
    Reflection_Lists::Generate_Reflections(m, 1, 20000, 1);
    Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 3, 0);
    ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
    // Refined: scale, zero, W and the x of atom 1.
    clear_numbers();
    // The numbers 1 to 4 handed out here follow the order of values(), and N_Refined below has to
    // agree with them. Parameter k is therefore entry k - 1 of the vector that values() returns.
    m.In_Pattern(1, 1).Slots.Num(1) = 1, m.In_Pattern(1, 1).Slots.Code(1) = 1.0f;
    p.Glb_Num[0] = 2, p.Glb_Code[0] = 1.0f;
    m.In_Pattern(1, 1).Slots.Num(5) = 3, m.In_Pattern(1, 1).Slots.Code(5) = 1.0f;
    m.Atom(1).Slots.Num(1) = 4, m.Atom(1).Slots.Code(1) = 1.0f;
    m.N_Refined = 4;
    m.NCY = 20;
    m.Eps = 0.01f;
    m.Relax = {1.0f, 1.0f, 1.0f, 1.0f};
    m.Nre = 0;
    m.Codes_Decoded = true;
    // The truth is read before observe() and before a test perturbs anything, so the observed
    // pattern and truth belong to the same parameter values.
    truth = values();
    observe();
  }
  // Numbers left from the control file would add parameters that the tests do not expect, so the
  // pattern, phase and atom numbers are zeroed before new ones are given.
  void clear_numbers() {
    m.Pattern(1).Glb_Num.fill(0);
    auto& s = m.In_Pattern(1, 1).Slots;
    for (int k = 1; k <= s.Size(); ++k) s.Num(k) = 0;
    for (int a = 1; a <= m.Atom_Count(); ++a)
      for (int k = 1; k <= Run_Model::NAT_P; ++k) m.Atom(a).Slots.Num(k) = 0;
  }
  std::vector<float> values() {
    return {m.In_Pattern(1, 1).Slots.Par(1), m.Pattern(1).Glb[0], m.In_Pattern(1, 1).Slots.Par(5), m.Atom(1).Slots.Par(1)};
  }
  // Takes the four values in the order values() returns them: scale, zero, W, x of atom 1.
  void set_values(const std::vector<float>& v) {
    m.In_Pattern(1, 1).Slots.Par(1) = v[0], m.Pattern(1).Glb[0] = v[1], m.In_Pattern(1, 1).Slots.Par(5) = v[2];
    m.Atom(1).Slots.Par(1) = v[3];
  }
  // The observed pattern is the calculated one at the current values, with
  // Poisson-like variances.
  void observe() {
    Profile_Cw::Pattern_Work w;
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, 0, rj, vx, w);
    auto& p = m.Pattern(1);
    for (int i = 1; i <= p.NPTS; ++i) {
      const auto q = static_cast<std::size_t>(i - 1);
      // The background is added to YC here, so the observed point is the profile plus the
      // background.
      p.Y[q] = p.YC[q] + Background_Model::Background_At_Point(m, i, 1);
      // The variance equals the intensity but is never below 1: a point of 250 gets 250, a point
      // of 0.2 gets 1. This keeps a weight of 1/variance finite at empty points.
      p.VAR[q] = std::max(p.Y[q], 1.0f);
    }
  }
  // Runs the cycles on the model as it stands and leaves their success in ok, so a test has to
  // look at ok as well as the returned run. The listing, summary and screen texts are not cleared
  // and grow over repeated calls.
  Cycle_Driver::Cycle_Run run_cycles() {
    Cycle_Driver::Cycle_Run run;
    run.Listing = &listing;
    run.Summary = &summary;
    run.Screen = [this](const std::string& t) { screen.push_back(t); };
    ok = Cycle_Driver::Run_Cycles(m, run);
    return run;
  }
  Control_File_Model m;
  std::vector<float> truth;
  std::ostringstream listing, summary;
  std::vector<std::string> screen;
  bool ok = false;
};

TEST_F(DriverPnma, RefinesAPerturbedStartBackToTheTruth) {
  set_values({truth[0] * 1.15f, truth[1] + 0.03f, truth[2] * 1.3f + 0.002f, truth[3] + 0.004f});
  const auto run = run_cycles();
  ASSERT_TRUE(ok) << run.Stop_Text;
  EXPECT_TRUE(run.Outcome.Converged);
  // The tolerance is relative with a floor: a value of 0.5 may be off by 1e-3, while values below
  // 0.05 in size share the limit 1e-4.
  const auto v = values();
  for (std::size_t k = 0; k < v.size(); ++k)
    EXPECT_NEAR(v[k], truth[k], 2e-3f * std::max(std::fabs(truth[k]), 0.05f)) << "parameter " << k + 1;
  EXPECT_LT(run.Outcome.Global_Chi2, 1e-3f);
  EXPECT_EQ(m.Global_Chi2, run.Outcome.Global_Chi2);
  // The run arrays hold the final values and e.s.d.s of every parameter.
  for (int k = 1; k <= 4; ++k) {
    // VALX and SVALX are indexed by parameter number, from 1, whereas v starts at 0.
    EXPECT_FLOAT_EQ(m.Arrays.VALX[static_cast<std::size_t>(k)], v[static_cast<std::size_t>(k - 1)]);
    EXPECT_GT(m.Arrays.SVALX[static_cast<std::size_t>(k)], 0.0f);
  }
  // Every cycle is reported in the listing; the final report writes the
  // R-factors and the correction for correlated residuals into the summary.
  EXPECT_NE(listing.str().find(" => CYCLE No.: "), std::string::npos);
  EXPECT_NE(summary.str().find(" => Rp:"), std::string::npos);
  EXPECT_NE(summary.str().find(" => Scor:"), std::string::npos);
  const auto& st = run.Statistics[0];
  EXPECT_LT(st.All_Points.Rwp, 0.5f);
  EXPECT_EQ(st.Bragg_Points.N, run.Work[0].Points_With_Peaks);
}

TEST_F(DriverPnma, ExcludedPointsTakeNoPartInTheCycle) {
  auto& p = m.Pattern(1);
  // Garbage inside the regions must not move the refinement.
  p.Excl_Low = {0.0f, 40.0f}, p.Excl_High = {22.0f, 41.0f};
  // The points overwritten are those on or between the limits, the same closed intervals that the
  // regions describe. One such point leaking into the sums would pull the scale far from truth.
  for (int i = 0; i < p.NPTS; ++i)
    if (p.TXV[static_cast<std::size_t>(i)] <= 22.0f || (p.TXV[static_cast<std::size_t>(i)] >= 40.0f && p.TXV[static_cast<std::size_t>(i)] <= 41.0f))
      p.Y[static_cast<std::size_t>(i)] = 1e5f;
  set_values({truth[0] * 1.1f, truth[1] + 0.02f, truth[2], truth[3]});
  const auto run = run_cycles();
  ASSERT_TRUE(ok) << run.Stop_Text;
  const auto v = values();
  EXPECT_NEAR(v[0], truth[0], 1e-3f * truth[0]);
  EXPECT_NEAR(v[1], truth[1], 1e-3f);
  const auto& w = run.Work[0];
  int excluded = 0;
  for (std::size_t i = 0; i < w.Excluded.size(); ++i)
    if (w.Excluded[i]) {
      ++excluded;
      // An excluded point has First above Last, an empty reflection range, so a loop from First to
      // Last does nothing there.
      EXPECT_GT(w.First[i], w.Last[i]);
    }
  // Both limits count: 20 to 22 is 100 steps and so 101 points, 40 to 41 is 50 steps and 51
  // points. The first region starts at 0, below the grid, which adds no points.
  EXPECT_EQ(excluded, 101 + 51);  // 20-22 and 40-41 in steps of 0.02
  EXPECT_EQ(run.Statistics[0].All_Points.N, p.NPTS - excluded);
  EXPECT_LT(run.Statistics[0].All_Points.Rwp, 0.5f);
}

TEST_F(DriverPnma, CellRebuiltFromTheRefinedMetric) {
  auto& s = m.In_Pattern(1, 1).Slots;
  clear_numbers();
  s.Num(1) = 1, s.Code(1) = 1.0f;
  // Slots 6, 7 and 8 get the numbers 2, 3 and 4 after the scale's 1. The zero, W and x have lost
  // their numbers and stay at their true values.
  for (int j = 0; j < 3; ++j) s.Num(6 + j) = 2 + j, s.Code(6 + j) = 1.0f;
  m.N_Refined = 4;
  const float a0 = m.Phase(1).Cell_Rec.Cell_Len[0];
  const float A0 = s.Par(6);
  // In this orthorhombic cell the term goes as 1/a², so a factor of 1.002 shortens a by the square
  // root of 1.002, to about 0.999 a.
  s.Par(6) = A0 * 1.002f;  // a 0.1 % shorter start
  const auto run = run_cycles();
  ASSERT_TRUE(ok) << run.Stop_Text;
  EXPECT_NEAR(s.Par(6), A0, 1e-6f * A0);
  // The cell is held both in the pattern's phase entry and in the phase record, and both have to
  // follow the refined term.
  EXPECT_NEAR(m.In_Pattern(1, 1).Phase_Cell[0], a0, 1e-4f * a0);
  EXPECT_NEAR(m.Phase(1).Cell_Rec.Cell_Len[0], a0, 1e-4f * a0);
}

TEST_F(DriverPnma, RefusedModelsStopBeforeTheFirstCycle) {
  struct Case {
    const char* what;
    void (*edit)(Control_File_Model&);
    const char* text;
  };
  const Case cases[] = {
      {"Fourier phase without its matrices", [](Control_File_Model& c) { c.Phase(1).Jbt = 1, c.Phase(1).Isy = 0; }, "come from the space-group symbol (Isy 0), which gives no magnetic"},
  };
  for (const auto& c : cases) {
    // Each case edits a copy, which leaves the fixture's model untouched for the next one.
    Control_File_Model copy = m;
    c.edit(copy);
    Cycle_Driver::Cycle_Run run;
    EXPECT_FALSE(Cycle_Driver::Run_Cycles(copy, run)) << c.what;
    EXPECT_NE(run.Stop_Text.find(c.text), std::string::npos) << run.Stop_Text;
    EXPECT_EQ(run.Outcome.Current_Cycle, 0) << c.what;
  }
}

// The routine (5) and T-C-H (10) calculation modes refine a pattern to the
// values of the general routines.
TEST_F(DriverPnma, EveryCalculationModeRefinesToTheSameValues) {
  const std::vector<float> start{truth[0] * 1.1f, truth[1] + 0.02f, truth[2] * 1.2f, truth[3] + 0.002f};
  std::vector<std::vector<float>> refined;
  for (int mode : {0, 5, 10}) {
    // The mode before left its refined values in the model, so the common start is put back first.
    // The observed pattern stays the one made in SetUp.
    set_values(start);
    m.Pattern(1).Calc_Mode = mode;
    const auto run = run_cycles();
    ASSERT_TRUE(ok) << "mode " << mode << ": " << run.Stop_Text;
    EXPECT_EQ(run.Work[0].Setup, Profile_Routine::Setup_For_Mode(mode)) << "mode " << mode;
    refined.push_back(values());
  }
  for (std::size_t j = 1; j < refined.size(); ++j)
    for (std::size_t k = 0; k < refined[0].size(); ++k)
      EXPECT_NEAR(refined[j][k], refined[0][k], 1e-5f * std::max(std::fabs(refined[0][k]), 0.05f))
          << "mode set " << j << ", parameter " << k + 1;
}

TEST_F(DriverPnma, DivergenceEndsAsFailedWithItsText) {
  // A zero-width start: the profile cannot be formed and the cycles fail.
  m.In_Pattern(1, 1).Slots.Par(1) = std::nanf("");
  // The value spoilt is slot 1, the scale, set to NaN, which carries through every product and sum
  // it enters.
  const auto run = run_cycles();
  EXPECT_FALSE(ok);
  EXPECT_EQ(run.Outcome.Cycles_Failed, 1);
  EXPECT_FALSE(run.Stop_Text.empty());
}

}  // namespace

namespace {

// Unequal steps: a region leaves out the points inside it, limits included,
// and no point outside it; the statistics and the profile ranges agree.
TEST(ExcludedRegions, UnequalStepsLeaveOutOnlyThePointsInside) {
  // The steps grow from 0.1 to 0.2, so a point cannot be found from the first step: (1.6 - 1.0) /
  // 0.1 gives index 6, but 1.6 is at index 4.
  const std::vector<float> x{1.0f, 1.1f, 1.25f, 1.4f, 1.6f, 1.8f};
  const std::vector<float> ones(x.size(), 1.0f);
  struct Case {
    float lo, hi;
    std::vector<char> want;
  };
  const Case cases[] = {
      {1.15f, 1.5f, {0, 0, 1, 1, 0, 0}},  // limits between points
      {1.1f, 1.6f, {0, 1, 1, 1, 1, 0}},   // limits on points
      {0.0f, 1.05f, {1, 0, 0, 0, 0, 0}},  // from below the first point
      {1.7f, 9.0f, {0, 0, 0, 0, 0, 1}},   // beyond the last point
  };
  for (const auto& c : cases) {
    const std::vector<float> lo{c.lo}, hi{c.hi};
    Cycle_Statistics::Pattern_Points p;
    // Only the positions in txv and the limits decide the flags; the intensities are filler of the
    // right length.
    p.y = p.yc = p.bk = p.var = ones;
    p.txv = x;
    p.equal_step = false;
    p.excl_low = lo, p.excl_high = hi;
    EXPECT_EQ(Cycle_Statistics::Excluded_Points(p), c.want) << c.lo << " " << c.hi;
    Control_File_Model m;
    auto& pat = m.Pattern(1);
    pat.NPTS = static_cast<int>(x.size());
    pat.TXV = x;
    // A Const_Step of 0 marks unequal steps in the model, as equal_step = false does for the
    // statistics above. Both routines get the same points and limits and must return the same
    // flags.
    pat.Const_Step = 0;
    pat.Thmin = x.front();
    pat.Excl_Low = lo, pat.Excl_High = hi;
    Profile_Cw::Pattern_Work w;
    Profile_Cw::Reflection_Ranges(m, 1, w);
    EXPECT_EQ(w.Excluded, c.want) << c.lo << " " << c.hi;
  }
}

}  // namespace
