// The configuration operations of the searches on a hand-made model.
#include <gtest/gtest.h>

#include "main/search/configuration_search.h"

namespace CS = Configuration_Search;

namespace {

struct Model {
  Run_Model::Control_File_Model m;
  CS::Phase_Search p;
  Model() {
    m.Nph = 1;
    m.Phase(1).Nat = 2;
    m.Atom(1).Slots.Par(3) = 0.10f;
    m.Atom(2).Slots.Par(3) = 0.50f;
    m.In_Pattern(1, 1).Slots.Par(1) = 2.0f;
    // Parameter 7 at z of atom 1 (x1) and z of atom 2 (x-1); parameter 8 the scale.
    CS::Search_Parameter z;
    z.Number = 7, z.Low = 0.0f, z.High = 1.0f;
    z.Places = {{1, 3, 1.0f}, {2, 3, -1.0f}};
    CS::Search_Parameter sc;
    sc.Number = 8, sc.Low = 1.0f, sc.High = 3.0f;
    sc.Places = {{0, 1, 1.0f}};
    p.Phase = 1;
    p.Pars = {z, sc};
    p.List.Cost.assign(3, 9.9999e34f);
    p.List.Values.assign(3, std::vector<float>(2, 0.0f));
  }
};

}  // namespace

TEST(SearchConfigurations, FirstPlaceTakesTheValueOthersFollowByMultiplier) {
  Model t;
  CS::Set_Parameter(t.m, 1, 1, t.p.Pars[0], 0.25f);
  EXPECT_FLOAT_EQ(t.m.Atom(1).Slots.Par(3), 0.25f);
  EXPECT_FLOAT_EQ(t.m.Atom(2).Slots.Par(3), 0.50f - 0.15f);
  EXPECT_FLOAT_EQ(CS::Parameter_Value(t.m, 1, 1, t.p.Pars[0]), 0.25f);
  CS::Set_Parameter(t.m, 1, 1, t.p.Pars[1], 1.5f);
  EXPECT_FLOAT_EQ(t.m.In_Pattern(1, 1).Slots.Par(1), 1.5f);
}

TEST(SearchConfigurations, StoreShiftsTheListAndLoadSetsEveryPlace) {
  Model t;
  CS::Search s(t.m);
  CS::Load_Best_Configuration(s, t.p);  // nothing kept: the model stays
  EXPECT_FLOAT_EQ(t.m.Atom(1).Slots.Par(3), 0.10f);
  EXPECT_FALSE(CS::Load_Best_Configuration(s, t.p));
  const float costs[] = {30.0f, 20.0f, 10.0f, 5.0f};
  for (int k = 0; k < 4; ++k) {
    CS::Set_Parameter(t.m, 1, 1, t.p.Pars[0], 0.1f * static_cast<float>(k + 1));
    CS::Store_Configuration(s, t.p, 1, costs[k]);
  }
  // The last three, best first; the first one dropped.
  EXPECT_EQ(t.p.List.Kept, 3);
  EXPECT_FLOAT_EQ(t.p.List.Cost[0], 5.0f);
  EXPECT_FLOAT_EQ(t.p.List.Cost[2], 20.0f);
  EXPECT_FLOAT_EQ(t.p.List.Values[0][0], 0.4f);
  EXPECT_FLOAT_EQ(t.p.List.Values[2][0], 0.2f);
  // Inserting at the last position replaces it and shifts nothing.
  CS::Store_Configuration(s, t.p, 3, 7.0f);
  EXPECT_FLOAT_EQ(t.p.List.Cost[1], 10.0f);
  EXPECT_FLOAT_EQ(t.p.List.Cost[2], 7.0f);
  CS::Set_Parameter(t.m, 1, 1, t.p.Pars[0], 0.9f);
  ASSERT_TRUE(CS::Load_Best_Configuration(s, t.p));
  EXPECT_FLOAT_EQ(t.m.Atom(1).Slots.Par(3), 0.4f);
  EXPECT_NEAR(t.m.Atom(2).Slots.Par(3), 0.5f - 0.3f, 1e-6f);
}

TEST(SearchConfigurations, RandomConfigurationsStayWithinTheLimitsAndRepeatWithTheSeed) {
  Model a, b;
  CS::Search sa(a.m), sb(b.m);
  std::array<int, 8> seed{};
  seed.fill(99);
  CS::Set_Random_Seed(seed);
  for (int k = 0; k < 50; ++k) {
    CS::Random_Configuration(sa, a.p);
    for (const auto& q : a.p.Pars) {
      const float v = CS::Parameter_Value(a.m, 1, 1, q);
      EXPECT_GE(v, q.Low);
      EXPECT_LE(v, q.High);
    }
  }
  CS::Set_Random_Seed(seed);
  for (int k = 0; k < 50; ++k) CS::Random_Configuration(sb, b.p);
  EXPECT_EQ(a.m.Atom(1).Slots.Par(3), b.m.Atom(1).Slots.Par(3));
  EXPECT_EQ(a.m.Atom(2).Slots.Par(3), b.m.Atom(2).Slots.Par(3));
  EXPECT_EQ(a.m.In_Pattern(1, 1).Slots.Par(1), b.m.In_Pattern(1, 1).Slots.Par(1));
}

// Num_Ref 0 is lowered by the first phase met and stays for the next: three
// phases of 50, 100 and 30 reflections, the first not searched.  Monte Carlo
// lowers it at every phase, annealing at the searched ones only.
TEST(SearchConfigurations, NumRefLoweredPhaseByPhase) {
  struct Case {
    int cry;
    int window1, window2, num_ref;  // windows of the two searched phases, final Num_Ref
  };
  for (const Case c : {Case{2, 50, 30, 30}, Case{-2, 50, 30, 30}, Case{3, 100, 30, 30}}) {
    Run_Model::Control_File_Model m;
    m.Nph = 3, m.Cry = c.cry, m.Nsolu = 1, m.Num_Ref = 0;
    m.Reflections.resize(1);
    m.Reflections[0].NREF = {50, 100, 30};
    m.Reflections[0].Rows.resize(180);
    for (int ph = 1; ph <= 3; ++ph) m.In_Pattern(ph, 1).Irf = ph == 1 ? 0 : 4;
    CS::Search s(m);
    std::vector<CS::Phase_Search> phases;
    std::string why;
    ASSERT_TRUE(CS::Set_Up_Phases(s, phases, why)) << why;
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].Num_Ref, c.window1) << "Cry " << c.cry;
    EXPECT_EQ(phases[1].Num_Ref, c.window2) << "Cry " << c.cry;
    EXPECT_EQ(m.Num_Ref, c.num_ref) << "Cry " << c.cry;
  }
}
