// The annealing module on analytic costs: conditions block, checks, limits,
// the local optimiser and the three annealing routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/messages/console_messages.h"
#include "tools/quistrel/annealing.h"
#include "tools/quistrel/annealing_steps.h"

namespace SA = TELK_Simulated_Annealing;
using TELK_Structure_Files::Line_List_Type;

namespace {

// Keeps nlines equal to the size of the vector, since the list carries its count separately.
Line_List_Type lines_of(const std::vector<std::string>& l) {
  Line_List_Type f;
  f.nlines = static_cast<int>(l.size());
  f.line = l;
  return f;
}

// Builds n like parameters named x1, x2 and so on, with boundary code 0 and a start value at the
// middle of the limits: 0 and 1 give 0.5. Tests change single entries before the setup call.
SA::Parameter_Description box(int n, float lo, float hi, float step = 0.1f) {
  SA::Parameter_Description p;
  p.npar = n;
  for (int i = 0; i < n; ++i) {
    p.bcond.push_back(0);
    p.limits.push_back({lo, hi, step});
    p.names.push_back("x" + std::to_string(i + 1));
    p.values.push_back(0.5f * (lo + hi));
  }
  return p;
}

// Quiet console for the runs.
struct Quiet {
  std::ostringstream out;
  std::istringstream in;
  // The console is given the addresses of this object's own streams, so a Quiet must live as long
  // as the run it silences.
  Quiet() { TELK_Messages::Console::Set_Console(&out, &in); }
  // Detaches the streams before they are destroyed. This also happens when a failed ASSERT leaves
  // the test early.
  ~Quiet() { TELK_Messages::Console::Set_Console(nullptr, nullptr); }
};

// Minimum 0 at x = 0.3, 0.6, 0.9 and so on, a different value for each parameter, so that mixed-up
// indices would show.
float quadratic(const SA::Vec80& x, int n) {
  float s = 0.0f;
  for (int i = 0; i < n; ++i) s += (x[i] - 0.3f * static_cast<float>(i + 1)) * (x[i] - 0.3f * static_cast<float>(i + 1));
  return s;
}

// Global minimum 0 at the origin, with local minima near the other integers. With n = 2 the point
// (1, 0) costs 20 + 1 - 10 - 10 = 1.
float rastrigin(const SA::Vec80& x, int n) {
  float s = 10.0f * static_cast<float>(n);
  for (int i = 0; i < n; ++i) s += x[i] * x[i] - 10.0f * std::cos(2.0f * 3.14159265f * x[i]);
  return s;
}

// A base set that passes the checks: num_therm stays below nm_cycl, which is itself above 1. Tests
// override single fields, and the fields not named here keep the defaults of the type.
SA::Annealing_Conditions conditions(int nconf, int seed) {
  SA::Annealing_Conditions c;
  c.T_ini = 5.0f;
  c.anneal = 0.85f;
  c.num_temps = 60;
  c.nm_cycl = 60;
  c.num_therm = 5;
  c.num_conf = nconf;
  c.seed_val = seed;
  c.cost_name = "test";
  return c;
}

}  // namespace

TEST(AnnealingConditions, BlockReaderTable) {
  struct Case {
    std::vector<std::string> lines;
    bool error;
    std::string message_start;
  };
  // The cases cover a missing block, a block without TEMPARM, a lower-case keyword that does not
  // open the block, and an ALGOR_T line with four values where five are needed.
  const std::vector<Case> cases = {
      {{"TITLE x"}, true, " => No Simulated Annealing conditions"},
      {{"SIM_ANN"}, true, " => Unable to set Simulated Annealing conditions (Error in line: TemParM"},
      {{"sim_ann", "TEMPARM 5 0.9 10", "ALGOR_T 0 1 20 2 0.01"}, true, " => No Simulated"},
      {{"SIM_ANN", "TEMPARM 5 0.9 10", "ALGOR_T 0 1 20 2"}, true,
       " => Unable to set Simulated Annealing conditions (Error in line: Algor_T"},
      {{"SIM_ANN", "TEMPARM 5 0.9 10", "ALGOR_T 0 1 20 2 0.01"}, false, ""},
  };
  for (const auto& c : cases) {
    // The error flag is global, so it is cleared for each case; otherwise a refusal would carry
    // over into the next one.
    SA::Annealing_Error = false;
    SA::Annealing_Conditions ac;
    SA::Read_Annealing_Conditions(lines_of(c.lines), ac);
    EXPECT_EQ(SA::Annealing_Error, c.error) << c.lines.back();
    if (c.error) {
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_EQ(SA::Annealing_Error_Message.rfind(c.message_start, 0), 0u) << SA::Annealing_Error_Message;
    }
  }
}

TEST(AnnealingConditions, OptionalKeywords) {
  SA::Annealing_Error = false;
  SA::Annealing_Conditions c;
  // The first THRESHO line stands before SIM_ANN and its 9.9 must not survive. In the second one
  // the digit 2 falls in column 9, so only ".5" is read.
  SA::Read_Annealing_Conditions(lines_of({"THRESHO  9.9", "SIM_ANN", "COSTNAM  My cost ! note", "THRESHO 2.5",
                                          "TEMPARM 7 0.8 12", "ALGOR_T 1 3 20 2 0.5", "SEEDVAL 123",
                                          "INITCON ran"}),
                                c);
  ASSERT_FALSE(SA::Annealing_Error);
  // The text after the exclamation mark is a comment and is dropped together with the blank before
  // it.
  EXPECT_EQ(c.cost_name, "My cost");
  EXPECT_FLOAT_EQ(c.cost_thresh, 0.5f);  // column 9 is not read
  EXPECT_FLOAT_EQ(c.T_ini, 7.0f);
  EXPECT_EQ(c.num_temps, 12);
  EXPECT_EQ(c.num_conf, 3);
  EXPECT_EQ(c.seed_val, 123);
  EXPECT_EQ(c.init_conf, 1);  // lower-case "ran" is not RAN
}

TEST(AnnealingChecks, RefusalsHaveTheirOwnMessages) {
  SA::Annealing_State_Vector v;
  SA::Annealing_Multi_State_Vector m;
  SA::Annealing_Error = false;
  // Tests both sides of the limit: 81 parameters are refused and 80 are accepted.
  SA::Setup_State_Vector(box(81, 0, 1), v);
  EXPECT_TRUE(SA::Annealing_Error);
  EXPECT_NE(SA::Annealing_Error_Message.find("Too many parameters"), std::string::npos);
  SA::Annealing_Error = false;
  SA::Setup_State_Vector(box(80, 0, 1), v);
  EXPECT_FALSE(SA::Annealing_Error);
  SA::Setup_Multi_State_Vector(box(3, 0, 1), 31, m);
  EXPECT_TRUE(SA::Annealing_Error);
  EXPECT_NE(SA::Annealing_Error_Message.find("configurations"), std::string::npos);

  SA::Annealing_Error = false;
  SA::Setup_State_Vector(box(2, 0, 1), v);
  SA::Annealing_Conditions c = conditions(1, 1);
  // One cycle per temperature is refused. The next step raises nm_cycl to 10 with num_therm also
  // 10, which is refused too because no cycle would be left for the averages.
  c.nm_cycl = 1;
  SA::Check_State_Vector(c, v);
  EXPECT_NE(SA::Annealing_Error_Message.find("NM_CYCL"), std::string::npos);
  c.nm_cycl = 10;
  c.num_therm = 10;
  SA::Check_State_Vector(c, v);
  EXPECT_TRUE(SA::Annealing_Error);
  EXPECT_NE(SA::Annealing_Error_Message.find("num_therm"), std::string::npos);
  c.num_therm = 2;
  // Values out of range are replaced by defaults here, not refused: anneal becomes 0.9, T_ini 5
  // and min_acc 0.01.
  c.anneal = 0.001f;
  c.T_ini = 0.0f;
  c.min_acc = 0.0f;
  // Equal limits leave the parameter no room to move, so the check sets its code to 0.
  v.High_Lim[1] = v.Low_lim[1];
  SA::Check_State_Vector(c, v);
  // The flag was true after the previous check and is not cleared in between, so this also
  // verifies that Check_State_Vector resets it.
  EXPECT_FALSE(SA::Annealing_Error);
  EXPECT_FLOAT_EQ(c.anneal, 0.9f);
  EXPECT_FLOAT_EQ(c.T_ini, 5.0f);
  EXPECT_FLOAT_EQ(c.min_acc, 0.01f);
  EXPECT_EQ(v.Code[1], 0);
}

// A parameter without a name is listed as Par_N, left-adjusted in its 15-character field.
TEST(AnnealingChecks, BlankNameBecomesParNInItsField) {
  Quiet q;
  SA::Annealing_Error = false;
  // Twelve parameters give names with one and with two digits, which must both fill the same field
  // width.
  SA::Parameter_Description p = box(12, 0.0f, 1.0f);
  p.names[0] = "";
  // A name made only of blanks has to be treated like an empty one.
  p.names[11] = "   ";
  SA::Annealing_State_Vector v;
  SA::Setup_State_Vector(p, v);
  SA::Annealing_Conditions c = conditions(1, 7);
  // A single short temperature is enough, since only the names and the listing are examined.
  c.num_temps = 1;
  c.nm_cycl = 3;
  c.num_therm = 0;
  // Starts from the given values, so the listing shows the midpoint 0.50000 and not a random
  // number.
  c.init_conf = 1;
  const SA::Cost_Function f = [](const SA::Vec80& x, float& cost) { cost = quadratic(x, 12); };
  std::ostringstream lst;
  SA::Simanneal_Gen(f, c, v, lst);
  ASSERT_FALSE(SA::Annealing_Error);
  EXPECT_EQ(v.Name[0], "Par_1          ");
  EXPECT_EQ(v.Name[11], "Par_12         ");
  // number (6), name (15), value (16)
  EXPECT_NE(lst.str().find("     1" "Par_1          " "         0.50000"), std::string::npos) << lst.str();
  EXPECT_NE(lst.str().find("    12" "Par_12         " "         0.50000"), std::string::npos) << lst.str();
}

TEST(AnnealingLimits, FixedClampPeriodicOneWrap) {
  // A periodic value is wrapped once each way, so one more than a range
  // outside stays outside; below the limit it is raised, then tested again.
  float x[6] = {-0.5f, 1.5f, 1.25f, -0.25f, 2.75f, -3.25f};
  const float lo[6] = {0, 0, 0, 0, 0, 0}, hi[6] = {1, 1, 1, 1, 1, 1};
  // Code 0 clamps to the nearer limit and code 1 shifts by the range, here 1. So 2.75 becomes 1.75
  // and -3.25 becomes -2.25, both still outside.
  const int bc[6] = {0, 0, 1, 1, 1, 1};
  SA::Apply_Boundary_Conditions(6, x, lo, hi, bc);
  EXPECT_FLOAT_EQ(x[0], 0.0f);
  EXPECT_FLOAT_EQ(x[1], 1.0f);
  EXPECT_NEAR(x[2], 0.25f, 1e-6);
  EXPECT_NEAR(x[3], 0.75f, 1e-6);
  EXPECT_NEAR(x[4], 1.75f, 1e-6);
  EXPECT_NEAR(x[5], -2.25f, 1e-6);
}

TEST(SimulatedAnnealing, PeriodicTrialIsWrappedOnceOnly) {
  // Constant steps three times the range: a trial more than one range out
  // is wrapped once and reaches the cost routine outside the limits.
  Quiet q;
  SA::Annealing_Error = false;
  SA::Parameter_Description p = box(1, 0.0f, 1.0f, 3.0f);
  p.bcond[0] = 1;
  SA::Annealing_State_Vector v;
  SA::Setup_State_Vector(p, v);
  SA::Annealing_Conditions c = conditions(1, 99);
  c.nalgor = 2;
  c.init_conf = 1;
  c.num_temps = 2;
  c.nm_cycl = 50;
  // Both extremes start at the initial value and are widened by each cost call, so they record
  // what the cost routine received, accepted or not.
  float lo = 0.5f, hi = 0.5f;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& cost) {
    lo = std::min(lo, x[0]);
    hi = std::max(hi, x[0]);
    cost = std::fabs(x[0] - 0.5f);
  };
  std::ostringstream lst;
  SA::Simanneal_Gen(f, c, v, lst);
  ASSERT_FALSE(SA::Annealing_Error);
  // With the range 0 to 1 a trial at 3.2 arrives as 2.2. Enough trials are made for both sides to
  // be overrun.
  EXPECT_LT(lo, 0.0f);
  EXPECT_GT(hi, 1.0f);
}

TEST(RandomDirectionSearch, StrictMinimumTakes28Trials) {
  SA::Seed_Random_Generator(7);
  int calls = 0;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& c) {
    ++calls;
    c = std::fabs(x[0] - 0.5f) + std::fabs(x[1] - 0.5f) + 1.0f;  // V-shaped: every 0.001 step is worse
  };
  SA::Vec80 x{}, lo{}, hi{};
  x[0] = x[1] = 0.5f;
  hi[0] = hi[1] = 1.0f;
  std::array<int, SA::Max_Par> bc{};
  // Deliberately not the cost of the start point: the search evaluates that itself and must return
  // 1.
  float fx = 0.0f;
  const int n = SA::Random_Direction_Search(f, 2, x, fx, lo, hi, bc);
  EXPECT_EQ(n, 28);
  // One call more than the trials returned, because the evaluation of the start point is not
  // counted as a trial.
  EXPECT_EQ(calls, 29);
  EXPECT_FLOAT_EQ(x[0], 0.5f);
  EXPECT_FLOAT_EQ(fx, 1.0f);
}

TEST(RandomDirectionSearch, ImprovementToZeroCostIsNoStopAtTheHalving) {
  // The relative improvement to a cost of exactly 0 is infinite, so only the
  // step length ends the search: 7 halvings after the first improvement.
  SA::Seed_Random_Generator(5);
  // The cost beyond 0.5005 is tiny but not zero, so the step from 0.501 to below 0.5005 is a real
  // improvement and no later one is possible.
  const SA::Cost_Function f = [](const SA::Vec80& x, float& c) { c = x[0] < 0.5005f ? 0.0f : 1e-20f; };
  SA::Vec80 x{}, lo{}, hi{};
  x[0] = 0.501f;
  hi[0] = 1.0f;
  std::array<int, SA::Max_Par> bc{};
  float fx = 1.0f;
  const int n = SA::Random_Direction_Search(f, 1, x, fx, lo, hi, bc);
  EXPECT_GE(n, 30);
  EXPECT_LE(n, 31);
  EXPECT_EQ(fx, 0.0f);
  EXPECT_LT(x[0], 0.5005f);
}

TEST(RandomDirectionSearch, LineSearchRunsPastTheBudgetWhileItImproves) {
  // Every trial better than the last up to call 12000: the one line search
  // goes on past 10000 trials and the budget ends the search when it stops.
  SA::Seed_Random_Generator(3);
  int calls = 0;
  const SA::Cost_Function f = [&](const SA::Vec80&, float& c) {
    ++calls;
    // The cost depends on the call number alone: call 1 gives 11999 and call 12000 gives 0. Call
    // 12001 cannot improve on 0 and ends the line search. Less the starting call, that makes 12000
    // trials.
    c = static_cast<float>(std::max(0, 12000 - calls));
  };
  SA::Vec80 x{}, lo{}, hi{};
  x[0] = 0.5f;
  hi[0] = 1.0f;
  std::array<int, SA::Max_Par> bc{};
  float fx = -1.0f;
  const int n = SA::Random_Direction_Search(f, 1, x, fx, lo, hi, bc);
  EXPECT_EQ(n, 12000);
  EXPECT_EQ(fx, 0.0f);
}

TEST(RandomDirectionSearch, FindsQuadraticMinimumAndStopsAtZeroCost) {
  SA::Seed_Random_Generator(11);
  const int n = 3;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& c) { c = quadratic(x, n); };
  SA::Vec80 x{}, lo{}, hi{};
  for (int i = 0; i < n; ++i) {
    x[i] = 0.0f;
    lo[i] = -2.0f;
    hi[i] = 2.0f;
  }
  std::array<int, SA::Max_Par> bc{};
  float fx = 0.0f;
  const int nfev = SA::Random_Direction_Search(f, n, x, fx, lo, hi, bc);
  // The bound lies a little above 10000 because the budget does not interrupt a line search that
  // is still improving.
  EXPECT_LE(nfev, 10002 + 40);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], 0.3f * static_cast<float>(i + 1), 2e-3);
  EXPECT_LT(fx, 1e-5f);
}

TEST(SimulatedAnnealing, SingleConfigurationRepeatsAndFindsRastriginMinimum) {
  Quiet q;
  const int n = 2;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& c) { c = rastrigin(x, n); };
  SA::Vec80 first{};
  // Vector, conditions and listing are rebuilt in each pass, so the second run can match the first
  // only if the run is seeded again from seed_val.
  for (int run = 0; run < 2; ++run) {
    SA::Annealing_Error = false;
    SA::Annealing_State_Vector v;
    SA::Setup_State_Vector(box(n, -5.12f, 5.12f), v);
    SA::Annealing_Conditions c = conditions(1, 4242);
    c.T_ini = 10.0f;
    c.anneal = 0.9f;
    c.nm_cycl = 100;
    c.num_temps = 80;
    c.cost_thresh = 1.5f;  // the global basin is finished by the local search
    std::ostringstream lst;
    SA::Simanneal_Gen(f, c, v, lst);
    ASSERT_FALSE(SA::Annealing_Error);
    // The best configuration met lies in the global basin.
    EXPECT_LT(v.best_cost, 1.0f);
    // The neighbouring minimum near 0.995 also costs slightly less than 1, so it is the
    // coordinates that identify the global basin.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(v.BestConf[i], 0.0f, 0.1f);
    if (run == 0) {
      first = v.BestConf;
    } else {
      EXPECT_EQ(first, v.BestConf);  // the same seed, bit for bit
    }
    EXPECT_NE(lst.str().find(" => Best configuration found by Simulated Annealing"), std::string::npos);
  }
}

TEST(SimulatedAnnealing, MultiConfigurationBothVariants) {
  Quiet q;
  const int n = 2;
  long long calls = 0;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& c) {
    ++calls;
    // The factor 10 steepens the cost without moving its minimum at 0.3 and 0.6.
    c = quadratic(x, n) * 10.0f;
  };
  for (bool local : {false, true}) {
    SA::Annealing_Error = false;
    SA::Annealing_Multi_State_Vector v;
    SA::Setup_Multi_State_Vector(box(n, -2.0f, 2.0f), 4, v);
    SA::Annealing_Conditions c = conditions(4, 99);
    c.num_temps = 30;
    // A positive threshold lets the variant with local optimisation refine promising
    // configurations, hence its tighter tolerance of 0.002 against 0.05 below.
    c.cost_thresh = local ? 0.5f : 0.0f;
    std::ostringstream lst;
    int scenes = 0;
    // Starts far above any cost met here, so the first scene passes the strict comparison.
    float last_scene = 1e30f;
    const SA::Scene_Writer sw = [&](const SA::Vec80&, float cost) {
      EXPECT_LT(cost, last_scene);  // only strictly better costs
      last_scene = cost;
      ++scenes;
    };
    if (local)
      SA::SimAnneal_MultiConf_LocalOpt(f, c, v, lst, std::nullopt, &sw);
    else
      SA::SimAnneal_MultiConf(f, c, v, lst, std::nullopt, &sw);
    ASSERT_FALSE(SA::Annealing_Error);
    EXPECT_GT(scenes, 0);
    EXPECT_NEAR(v.BestConf[0], 0.3f, local ? 2e-3f : 0.05f);
    EXPECT_NEAR(v.BestConf[1], 0.6f, local ? 2e-3f : 0.05f);
    const std::string s = lst.str();
    // Each variant is recognised by a phrase of its own in the listing, which shows that the
    // intended routine ran.
    EXPECT_NE(s.find(local ? " :: from configuration: " : "(before eventual local optimization)= "),
              std::string::npos);
  }
}

// A settled configuration ends the step update of its temperature: the
// configurations after it keep their steps.
TEST(SimulatedAnnealing, SettledConfigurationStopsTheStepUpdateOfTheLaterOnes) {
  Quiet q;
  // With a constant cost every move has a difference of 0 and is accepted, so acceptance alone
  // would enlarge the steps.
  const SA::Cost_Function f = [&](const SA::Vec80&, float& c) { c = 0.0f; };
  SA::Annealing_Error = false;
  SA::Annealing_Multi_State_Vector v;
  // The lower limit of 10 keeps the mean at 10 or more. One percent of it is then at least 0.1,
  // far above the step of 0.001 set for the first configuration.
  SA::Setup_Multi_State_Vector(box(1, 10.0f, 1000.0f), 2, v);
  SA::Annealing_Conditions c = conditions(2, 7);
  c.nalgor = 1;
  c.min_acc = 1.0f;
  c.num_temps = 3;
  // The first index is the configuration, the second the parameter. The steps are set after the
  // setup call, which fills them from the description.
  v.Step[0][0] = 1.0e-3f;  // settled: far below 1 % of its mean
  v.Step[1][0] = 200.0f;   // every move accepted: would grow to the range
  std::ostringstream lst;
  SA::SimAnneal_MultiConf(f, c, v, lst);
  ASSERT_FALSE(SA::Annealing_Error);
  EXPECT_FLOAT_EQ(v.Step[0][0], 1.0e-3f);
  EXPECT_FLOAT_EQ(v.Step[1][0], 200.0f) << lst.str();
}

TEST(SimulatedAnnealing, NonFiniteCostIsNeverAccepted) {
  Quiet q;
  const SA::Cost_Function f = [&](const SA::Vec80& x, float& c) {
    c = x[0] > 0.5f ? std::nanf("") : (x[0] - 0.5f) * (x[0] - 0.5f);
  };
  SA::Annealing_Error = false;
  SA::Annealing_State_Vector v;
  SA::Parameter_Description p = box(1, 0.0f, 1.0f);
  // The start must have a finite cost, here 0.16, so that there is something valid to compare the
  // NaN trials with.
  p.values[0] = 0.1f;
  SA::Setup_State_Vector(p, v);
  SA::Annealing_Conditions c = conditions(1, 5);
  c.init_conf = 1;
  c.num_temps = 10;
  std::ostringstream lst;
  SA::Simanneal_Gen(f, c, v, lst);
  EXPECT_TRUE(std::isfinite(v.best_cost));
  // Values above 0.5 give NaN, so a best configuration there would mean that a NaN had been
  // accepted.
  EXPECT_LE(v.BestConf[0], 0.5f);
}

// The averages of one temperature: a temperature without an accepted move
// counts the current cost once; the mean step runs over all the steps.
TEST(SimulatedAnnealing, TemperatureAveragesFromTheirSums) {
  SA::Vec80 step{}, sum{}, sumsq{}, mean{}, sig{};
  step[0] = 0.5f;
  step[1] = 1.5f;
  step[5] = 2.0f;  // beyond np: still in the mean step
  sum[0] = 10.0f;
  sumsq[0] = 26.0f;  // 5 cycles: mean 2, mean square 5.2
  sum[1] = -5.0f;
  sumsq[1] = 5.0f;
  // Four accepted moves: mean cost 8/4 = 2, mean absolute change 4/4 = 1, and cp = (3/4 -
  // (-2/4)^2) / 2^2 = 0.125 at temperature 2.
  SA::detail::Gen_Sums s;
  s.n = 4;
  s.csum = 8.0;
  s.dsum = -2.0;
  s.d2sum = 3.0;
  s.dabs = 4.0;
  auto a = SA::detail::Temperature_Averages(s, 99.0f, 7.0f, 2.0f, 10.0f, 2, 5, step, sum, sumsq, mean, sig);
  EXPECT_FLOAT_EQ(a.mcost, 2.0f);
  EXPECT_FLOAT_EQ(a.mdabs, 1.0f);
  EXPECT_FLOAT_EQ(a.cp, (0.75f - 0.25f) / 4.0f);
  // Four accepted out of ten is 40 percent.
  EXPECT_FLOAT_EQ(a.pacc, 40.0f);
  // All steps are summed, but the divisor is the number of parameters: (0.5 + 1.5 + 2.0) / 2 = 2.
  EXPECT_FLOAT_EQ(a.mstep, 2.0f);
  EXPECT_FLOAT_EQ(mean[0], 2.0f);
  // The variance is the mean square less the squared mean: 5.2 - 4 = 1.2.
  EXPECT_NEAR(sig[0], std::sqrt(1.2f), 1e-6f);
  EXPECT_FLOAT_EQ(mean[1], -1.0f);
  EXPECT_FLOAT_EQ(sig[1], 0.0f);
  // Empty sums: the current cost 3 and the last change -2 count as one entry. The variance is then
  // 4 - 4 = 0 and the acceptance 1 in 10, without a division by zero.
  a = SA::detail::Temperature_Averages(SA::detail::Gen_Sums{}, 3.0f, -2.0f, 1.0f, 10.0f, 2, 5, step, sum, sumsq,
                                       mean, sig);
  EXPECT_FLOAT_EQ(a.mcost, 3.0f);
  EXPECT_FLOAT_EQ(a.mdabs, 2.0f);
  EXPECT_FLOAT_EQ(a.cp, 0.0f);
  EXPECT_FLOAT_EQ(a.pacc, 10.0f);
}

TEST(SimulatedAnnealing, SameConfigurationTable) {
  const struct {
    float da, sa, sb;
    bool same;
  } cases[] = {
      {0.1f, 0.5f, 0.5f, true},    // below 0.2, sigmas large
      {0.25f, 0.5f, 0.5f, false},  // 0.2 caps the distance
      {0.1f, 0.05f, 0.1f, false},  // half the sigmas (0.075) is the smaller
      {0.05f, 0.05f, 0.1f, true},
      {0.0f, 0.0f, 0.0f, false},   // no sigma: never the same
  };
  for (const auto& c : cases) {
    SA::Vec80 ma{}, mb{}, sa{}, sb{};
    ma[0] = 1.0f;
    mb[0] = 1.0f + 0.5f * c.da;
    // Half of the distance goes into each of two parameters. In the third case the sum 0.1 exceeds
    // 0.075, while a root of squares, about 0.071, would not.
    ma[3] = -0.5f * c.da;  // the distance summed over two parameters
    // The sigmas sit in slots other than the differences, which shows that they too are summed
    // over the whole vector and not compared parameter by parameter.
    sa[2] = c.sa;
    sb[7] = c.sb;
    EXPECT_EQ(SA::detail::Same_Configuration(ma, sa, mb, sb), c.same) << c.da << " " << c.sa << " " << c.sb;
  }
}

TEST(AnnealingReports, StateVectorLayout) {
  SA::Annealing_Error = false;
  SA::Annealing_Multi_State_Vector m;
  SA::Setup_Multi_State_Vector(box(2, 0.0f, 1.0f), 3, m);
  std::ostringstream o;
  SA::Write_Multi_State_Vector(o, m, "INITIAL STATE", true);
  const std::string s = o.str();
  EXPECT_NE(s.find("     => SIMULATED ANNEALING MULTI-STATE VECTOR: INITIAL STATE"), std::string::npos);
  // The third heading and the third cost line prove that all three configurations are listed. The
  // costs are 0 because setup has evaluated nothing yet.
  EXPECT_NE(s.find("      Value&Step Conf# 3"), std::string::npos);
  EXPECT_NE(s.find("      Cost# 3:    0.0000"), std::string::npos);
  SA::Annealing_State_Vector v;
  SA::Setup_State_Vector(box(1, 0.0f, 1.0f), v);
  std::ostringstream o2;
  SA::Write_State_Vector(o2, v, "FINAL STATE");
  // Compared with every blank, so a changed field width breaks this test.
  EXPECT_NE(o2.str().find("     1   x1           0.50000     0.00000     1.00000      0     0.10000      1     0.50000"),
            std::string::npos)
      << o2.str();
}
