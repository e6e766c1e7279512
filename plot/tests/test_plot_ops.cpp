// The profile operations without the program's window: the list packing of
// deletion, the stagger, the linear map of the scalings, the player's steps,
// the anode table, the excluded-region texts, and HKL Gen's conversions.
#include <gtest/gtest.h>

#include "plot/plot_ops.h"

namespace {

using namespace cardomex;

Diffraction_Pattern pattern(std::vector<float> x, float y) {
  Diffraction_Pattern p;
  p.npts = static_cast<int>(x.size());
  p.x = std::move(x);
  p.y.assign(p.x.size(), y);
  return p;
}

TEST(PlotOps, DeletionKeepsTheOrderOfTheOthers) {
  Plot_State S;
  for (const char* n : {"A", "B", "C", "D"}) {
    PRF_Reflections r;
    r.File_Name = n;
    Append_Profile(S, pattern({1, 2}, 0), r);
  }
  S.Ops.Profile_Shown = {1, 0, 1, 1};
  Delete_Ticked_Profiles(S, {0, 1, 0, 1});
  ASSERT_EQ(S.nperfiles, 2);
  EXPECT_EQ(S.ProfilePRF[0].File_Name, "A");
  EXPECT_EQ(S.ProfilePRF[1].File_Name, "C");
  EXPECT_EQ(S.Ops.Profile_Shown, (std::vector<char>{1, 1}));
  Delete_Ticked_Profiles(S, {0, 0});
  EXPECT_EQ(S.nperfiles, 2);
}

TEST(PlotOps, StaggerMovesProfileKByKSteps) {
  Plot_State S;
  for (int k = 0; k < 3; ++k) {
    PRF_Reflections r;
    r.Num_Excluded = 1, r.Excluded_Low[0] = 10, r.Excluded_High[0] = 20;
    Append_Profile(S, pattern({0, 1}, 5), r);
  }
  Stagger_Profiles(S, 1, 100);
  EXPECT_FLOAT_EQ(S.ProfilePat[2].x[0], 2);
  EXPECT_FLOAT_EQ(S.ProfilePat[2].y[0], 205);
  EXPECT_FLOAT_EQ(S.ProfilePRF[2].Excluded_Low[0], 12);
  EXPECT_FLOAT_EQ(S.ProfilePat[2].y_max, 205);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].x[0], 0);  // profile 1 never moves
  Stagger_Profiles(S, 1, 100);              // the same steps again: nothing more
  EXPECT_FLOAT_EQ(S.ProfilePat[2].x[0], 2);
  Stagger_Profiles(S, 0, 0);                // back to the start
  EXPECT_FLOAT_EQ(S.ProfilePat[1].y[0], 5);
}

TEST(PlotOps, LinearMapKeepsTheReference) {
  float f = 0, c = 0;
  ASSERT_TRUE(Linear_Map(10, 20, 22, f, c));
  for (auto [v, want] : {std::pair{10.0f, 10.0f}, {20.0f, 22.0f}, {0.0f, -2.0f}}) EXPECT_FLOAT_EQ(f * v + c, want);
  EXPECT_FALSE(Linear_Map(5, 5, 7, f, c));
}

TEST(PlotOps, PlayerStepsWrapsAndStops) {
  struct Case {
    bool reverse, repeat;
    std::vector<int> seen;
  } cases[] = {{false, true, {2, 3, 1, 2}}, {true, true, {3, 2, 1, 3}}, {false, false, {2, 3, 3, 3}}};
  for (const auto& c : cases) {
    int at = 1;
    std::vector<int> seen;
    for (int k = 0; k < 4; ++k) {
      bool wrapped = false;
      at = Player_Advance(at, 3, c.reverse, c.repeat, wrapped);
      seen.push_back(at);
    }
    EXPECT_EQ(seen, c.seen);
  }
  bool wrapped = false;
  Player_Advance(3, 3, false, true, wrapped);
  EXPECT_TRUE(wrapped);
}

TEST(PlotOps, AnodeWithinOneHundredth) {
  EXPECT_EQ(Anode_Option(1.5406f), 4);  // Cu
  EXPECT_EQ(Anode_Option(0.7093f), 5);  // Mo
  EXPECT_EQ(Anode_Option(1.60f), 1);    // none near: user defined
  EXPECT_EQ(Anode_Option(0.03f), 1);
}

TEST(PlotOps, ExcludedRegionsTextsAndFullProfiles) {
  EXPECT_EQ(Excluded_Region_Text(2, 10.5f, 12.25f), "( 2)     10.5000 /     12.2500");
  Plot_State S;
  PRF_Reflections full;
  full.Num_Excluded = 100;
  Append_Profile(S, pattern({1}, 0), full);
  Append_Profile(S, pattern({1}, 0), PRF_Reflections{});
  EXPECT_EQ(Add_Excluded_Region(S, {1, 1}, 3, 4), std::vector<int>{1});
  EXPECT_EQ(S.ProfilePRF[1].Num_Excluded, 1);
  // Regions 1, 2, 3: deleting 2 leaves the third as number 2.
  Add_Excluded_Region(S, {0, 1}, 5, 6);
  Add_Excluded_Region(S, {0, 1}, 7, 8);
  Delete_Excluded_Region(S, 1, 2);
  EXPECT_EQ(S.ProfilePRF[1].Num_Excluded, 2);
  EXPECT_FLOAT_EQ(S.ProfilePRF[1].Excluded_Low[1], 7);
}

TEST(PlotOps, HklGenConversions) {
  // d = 1/(2s); TOF with dtt2 = 0 is dtt1 d; the time back to s either root.
  EXPECT_FLOAT_EQ(Stl_To_Position("d-space", 0.25f, 0, 0, 0), 2);
  EXPECT_FLOAT_EQ(Stl_To_Position("TOF", 0.25f, 0, 5000, 0), 10000);
  for (float d2 : {0.0f, -3.0f, 4.0f}) {
    const float t = Stl_To_Position("TOF", 0.2f, 0, 6000, d2);
    EXPECT_NEAR(Tof_To_Stl(t, 6000, d2), 0.2f, 1e-6) << d2;
  }
  EXPECT_NEAR(Stl_To_Position("2theta", 1.0f / (2 * 3.1355f), 1.5406f, 0, 0), 28.443f, 2e-3);
}

}  // namespace
