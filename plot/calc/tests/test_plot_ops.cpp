// The profile operations without the program's window: the list packing of
// deletion, the stagger, the linear map of the scalings, the player's steps,
// the anode table, the excluded-region texts, and HKL Gen's conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"
#include "plot/calc/plot_ops_tables_detail.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"
#include "lib/maths/messages/messages.h"
#include "platform/messages.h"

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

// The deletion's question: the ticked names in list order, then the
// question; the whole text is cut at 500 characters, its end included.
TEST(PlotOps, DeletionQuestionIsCutWhole) {
  Plot_State S;
  for (const std::string n : {"A.xy", "B.xy", "C.xy"}) {
    PRF_Reflections r;
    r.File_Name = n + "   ";
    Append_Profile(S, pattern({1, 2}, 0), r);
  }
  EXPECT_EQ(Delete_Question(S, {1, 0, 1}), "The following profiles will be delete:\r\rA.xy\rC.xy\r\rAre you sure?");
  for (int k = 0; k < 3; ++k) S.ProfilePRF[static_cast<std::size_t>(k)].File_Name = std::string(200, static_cast<char>('a' + k));
  const std::string q = Delete_Question(S, {1, 1, 1});
  ASSERT_EQ(q.size(), 500u);
  EXPECT_EQ(q.substr(40, 201), std::string(200, 'a') + "\r");
  EXPECT_EQ(q.back(), 'c');
  EXPECT_EQ(q.find("Are you sure?"), std::string::npos);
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
  // "Keep" grows the shown set 1; 1 2; 1 2 3 and the wrap clears it.
  std::vector<char> shown{1, 0, 0};
  int c = 1;
  std::vector<std::vector<char>> sets;
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(Player_Step(shown, c, 3, false, true, true));
    sets.push_back(shown);
  }
  EXPECT_EQ(sets, (std::vector<std::vector<char>>{{1, 1, 0}, {1, 1, 1}, {1, 0, 0}}));
  // Without auto repeat the last profile stays.
  c = 3;
  EXPECT_FALSE(Player_Step(shown, c, 3, false, false, false));
  EXPECT_EQ(c, 3);
}

// A difference refuses result profiles (A before B, PRF before MONO), other
// sizes, other x values and a full list, each leaving the list as it was;
// else it appends A less B as "DIFF" with A's regions.
TEST(PlotOps, DifferenceRefusalsInOrderAndTheNewProfile) {
  auto make = [](std::vector<std::pair<std::string, std::vector<float>>> profiles) {
    Plot_State S;
    for (auto& [kind, x] : profiles) {
      PRF_Reflections r;
      r.File_Name = kind + ".dat", r.Kind = kind;
      Append_Profile(S, pattern(x, 0), r);
    }
    return S;
  };
  const std::vector<float> x3{1, 2, 3};
  struct Case {
    std::string a, b;
    std::vector<float> xa, xb;
    std::string message;
  } cases[] = {
      {"PRF", "MONO", x3, x3, "Difference operation in PRF file is not permitted"},
      {"DATA", "MONO", x3, {1, 2}, "Difference operation in PRF file is not permitted"},
      {"DATA", "DATA", x3, {1, 2}, "Size of selected profiles must be the same"},
      {"DATA", "SMOO", x3, {1, 2, 3.0001f}, "X arrays of each profiles are diferents"},
  };
  for (const auto& c : cases) {
    Plot_State S = make({{c.a, c.xa}, {c.b, c.xb}});
    std::string message;
    EXPECT_FALSE(Difference_Of_Profiles(S, 0, 1, message)) << c.message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(S.nperfiles, 2);
  }
  Plot_State S = make({{"DATA", x3}, {"SMOO", x3}});
  S.ProfilePat[0].y = {5, 7, 9}, S.ProfilePat[1].y = {1, 8, 2};
  S.ProfilePat[0].sigma = {4, 5, 6};
  S.ProfilePRF[0].Num_Excluded = 1, S.ProfilePRF[0].Excluded_Low[0] = 1.5f, S.ProfilePRF[0].Excluded_High[0] = 2.5f;
  std::string message;
  ASSERT_TRUE(Difference_Of_Profiles(S, 0, 1, message)) << message;
  ASSERT_EQ(S.nperfiles, 3);
  const auto& d = S.ProfilePat[2];
  EXPECT_EQ(d.y, (std::vector<float>{4, -1, 7}));
  EXPECT_FLOAT_EQ(d.y_min, -1);
  EXPECT_FLOAT_EQ(d.y_max, 7);
  EXPECT_EQ(d.x, x3);
  EXPECT_EQ(d.sigma, (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(text::rtrim(d.title), "Difference of profiles: DATA.dat - SMOO.dat");
  EXPECT_EQ(text::rtrim(S.ProfilePRF[2].Kind), "DIFF");
  EXPECT_EQ(S.ProfilePRF[2].File_Name, "<difference>");
  EXPECT_EQ(S.ProfilePRF[2].Num_Excluded, 1);
  EXPECT_FLOAT_EQ(S.ProfilePRF[2].Excluded_High[0], 2.5f);
  // A less A: zero everywhere.
  ASSERT_TRUE(Difference_Of_Profiles(S, 1, 1, message));
  EXPECT_EQ(S.ProfilePat[3].y, (std::vector<float>{0, 0, 0}));
  // A full list appends nothing.
  while (S.nperfiles < MaxProfiles) Append_Profile(S, pattern(x3, 0), PRF_Reflections{});
  EXPECT_FALSE(Difference_Of_Profiles(S, 0, 1, message));
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
  EXPECT_EQ(S.nperfiles, MaxProfiles);
}

TEST(PlotOps, AnodeWithinOneHundredth) {
  EXPECT_EQ(Anode_Option(1.5406f), 4);  // Cu
  EXPECT_EQ(Anode_Option(0.7093f), 5);  // Mo
  EXPECT_EQ(Anode_Option(1.60f), 1);    // none near: user defined
  EXPECT_EQ(Anode_Option(0.03f), 1);
}

TEST(PlotOps, ConstantChecksNameTheFileWithItsLeadingBlanks) {
  Diffraction_Pattern p;
  p.wavelengths = {0, 0, 0, 0, 0};
  int code = 0;
  std::string message;
  Check_Lambda_Positive(p, "  lead.xy   ", code, message);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(message, "lambda<=0 - Value incorrect for   lead.xy\rOperation cancelled.");
  p.wavelengths[0] = 1000;
  Check_Dtt1_Positive(p, "  lead.xy   ", code, message);
  EXPECT_EQ(code, 0);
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

}  // namespace

// ---- The dialogs, driven by the kit's script without a window on screen.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace {

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

class PlotOpsDialogs : public ::testing::Test {
 protected:
  Plot_State S;
  void SetUp() override {
    ASSERT_TRUE(kOffscreen && wkit::WInitialise());
    Register_Tables();
    if (!wkit::window_exists(0)) wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 400, 300, 30001, "plot");
  }
  void TearDown() override { wkit::end_script(); }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  void add(float y, float t = 0, float monitor = 0, const std::string& kind = "DATA") {
    Diffraction_Pattern p = pattern({1, 2, 3}, y);
    p.y[1] = 2 * y;
    p.t_sample = t, p.monitor = monitor;
    p.y_min = y, p.y_max = 2 * y;
    p.y_calc = p.y;
    PRF_Reflections r;
    r.File_Name = "f" + std::to_string(S.nperfiles + 1);
    r.Kind = kind;
    Append_Profile(S, p, r);
  }
};

TEST_F(PlotOpsDialogs, ShowConfigTicksProfilesAndTheResultFlags) {
  add(1), add(2), add(3, 0, 0, "PRF");
  S.ProfilePRFloaded = true, S.ProfilePRFactive = 3;
  // Unticking row 2 and Apply hides it; the flags follow their boxes.
  script("cell 1033 119 3 2 0\nfield 1040 119 0\nbutton 1 119\nbutton 2 119\n");
  ShowProfile_Config(S);
  EXPECT_TRUE(Profile_Is_Shown(S, 0));
  EXPECT_FALSE(Profile_Is_Shown(S, 1));
  EXPECT_FALSE(S.Ops.PRF_ShowYcal);
  EXPECT_TRUE(S.Ops.PRF_ShowDiff);
  // "Deselect all" at once, without Apply.
  script("button 1408 119\nbutton 2 119\n");
  ShowProfile_Config(S);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Profile_Is_Shown(S, i));
  // Without a profile result the caption and its boxes are greyed; with one enabled.
  std::vector<wkit::FieldState> states;
  std::vector<std::string> captions;
  bool framed = false;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Show_Dialog::Id);
    for (int f : {Show_Dialog::Prf_File, Show_Dialog::Calculated, Show_Dialog::Background})
      states.push_back(wkit::dialog_field_state(f));
    captions.emplace_back();
    wkit::WDialogGetString(Show_Dialog::Prf_File, captions.back());
    framed = wkit::dialog_group_shown(Show_Dialog::Prf_File, true);
  });
  script("probe a\nbutton 2 119\n");
  ShowProfile_Config(S);
  S.ProfilePRFloaded = false;
  script("probe b\nbutton 2 119\n");
  ShowProfile_Config(S);
  wkit::set_script_probe({});
  using FS = wkit::FieldState;
  EXPECT_EQ(states, (std::vector<FS>{FS::Enabled, FS::Enabled, FS::Enabled, FS::Disabled, FS::Disabled, FS::Disabled}));
  // The caption is the frame's around the four boxes.
  EXPECT_TRUE(framed);
  EXPECT_EQ(captions, (std::vector<std::string>{"File PRF loaded : f3 ", "File PRF loaded : <<< none >>> "}));
}

TEST_F(PlotOpsDialogs, ListGridsKeepLeadingBlanksOfTitlesAndNames) {
  add(1), add(2);
  S.ProfilePat[0].title = "   Sample at 300 K   ";
  S.ProfilePRF[1].File_Name = "  spaced.xy  ";
  std::string sort_title, show_title, show_name, sort_name;
  wkit::set_script_probe([&](const std::string& name) {
    if (name == "sort") {
      wkit::WDialogSelect(Sort_Dialog::Id);
      wkit::WGridGetCellString(Sort_Dialog::Profiles, 2, 1, sort_title);
      wkit::WGridGetCellString(Sort_Dialog::Profiles, 1, 2, sort_name);
    } else {
      wkit::WDialogSelect(Show_Dialog::Id);
      wkit::WGridGetCellString(Show_Dialog::Profiles, 4, 1, show_title);
      wkit::WGridGetCellString(Show_Dialog::Profiles, 1, 2, show_name);
    }
  });
  script("probe sort\nbutton 1 142\n");
  Sort_Profiles(S);
  script("probe show\nbutton 2 119\n");
  ShowProfile_Config(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  EXPECT_EQ(sort_title, "   Sample at 300 K");
  EXPECT_EQ(show_title, "   Sample at 300 K");
  EXPECT_EQ(sort_name, "  spaced.xy");
  EXPECT_EQ(show_name, "  spaced.xy");
}

// One profile's steps: 2theta to d reverses the points and swaps the
// excluded region's limits, d to s is 1/x reversed again, TOF to d with no
// quadratic term is TOF / Dtt1 in order and deletes a region at zero with
// its box.
TEST_F(PlotOpsDialogs, PointConvertersOfOneProfile) {
  Diffraction_Pattern p = pattern({10, 40, 70, 100}, 0);
  p.y = {1, 2, 3, 4};
  p.wavelengths = {1.5406f, 1.5406f, 0, 0, 0};
  PRF_Reflections r;
  r.File_Name = "tt.xy", r.Kind = "DATA";
  r.Num_Excluded = 1, r.Excluded_Low[0] = 20, r.Excluded_High[0] = 30;
  const auto d = [](float tt) { return 1.5406f / (2 * static_cast<float>(std::sin(tt / 2 * 3.141592653589793 / 180))); };
  Xspace_2theta_To_D(S, p, r);
  ASSERT_EQ(p.x.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(p.x[i], d(100 - 30 * static_cast<float>(i)), 1e-5) << i;
  EXPECT_EQ(p.y, (std::vector<float>{4, 3, 2, 1}));
  EXPECT_NEAR(r.Excluded_Low[0], d(30), 1e-5);
  EXPECT_NEAR(r.Excluded_High[0], d(20), 1e-5);
  const auto dx = p.x;
  Xspace_D_To_S(S, p, r);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(p.x[i], 1 / dx[3 - i], 1e-6) << i;
  EXPECT_EQ(p.y, (std::vector<float>{1, 2, 3, 4}));
  Diffraction_Pattern t = pattern({1000, 2000, 3000}, 0);
  t.wavelengths = {1000, 0, 0, 0, 0};
  PRF_Reflections tr;
  tr.File_Name = "tof.xy", tr.Kind = "DATA";
  tr.Num_Excluded = 2, tr.Excluded_Low[0] = 0, tr.Excluded_High[0] = 500, tr.Excluded_Low[1] = 1500,
  tr.Excluded_High[1] = 2500;
  script("box 1 excluded region No.   1\n");
  Xspace_Tof_To_D(S, t, tr);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(t.x, (std::vector<float>{1, 2, 3}));
  ASSERT_EQ(tr.Num_Excluded, 1);
  EXPECT_FLOAT_EQ(tr.Excluded_Low[0], 1.5f);
  EXPECT_FLOAT_EQ(tr.Excluded_High[0], 2.5f);
}

// The inverse converters: d to 2theta (180 where lambda / 2d passes 1) and
// to TOF, s and Q both ways (2 pi in double, the order kept by s <-> Q and
// reversed by d <-> Q, d <-> s), with the reflection marks and regions.
TEST_F(PlotOpsDialogs, InverseAndReciprocalConvertersByName) {
  PRF_Reflections r;
  r.File_Name = "d.xy", r.Kind = "DATA";
  Diffraction_Pattern p = pattern({0.5f, 1, 2}, 0);
  p.y = {1, 2, 3};
  p.wavelengths = {1.5406f, 1.5406f, 0, 0, 0};
  Xspace_D_To_2theta(S, p, r);
  const auto tt = [](float d) {
    return static_cast<float>(2.0 * static_cast<double>(std::asin(1.5406f / (2 * d))) * 180.0 / 3.141592653589793);
  };
  EXPECT_EQ(p.x, (std::vector<float>{tt(2), tt(1), 180}));
  EXPECT_EQ(p.y, (std::vector<float>{3, 2, 1}));
  Diffraction_Pattern t = pattern({1, 2, 3}, 0);
  t.wavelengths = {1000, -2, 0, 0, 0};
  r.Num_Excluded = 1, r.Excluded_Low[0] = 1.5f, r.Excluded_High[0] = 2.5f;
  Xspace_D_To_Tof(S, t, r);
  EXPECT_EQ(t.x, (std::vector<float>{998, 1992, 2982}));
  EXPECT_FLOAT_EQ(r.Excluded_Low[0], 1.5f * (-2 * 1.5f + 1000));
  Diffraction_Pattern s = pattern({0.25f, 0.5f, 1}, 0);
  s.y = {1, 2, 3};
  r.Num_Excluded = 0, r.ref_pos = {0.5f};
  const double two_pi = 6.283185307179586;
  Xspace_S_To_Q(S, s, r);
  EXPECT_EQ(s.x, (std::vector<float>{static_cast<float>(two_pi * 0.25), static_cast<float>(two_pi * 0.5),
                                     static_cast<float>(two_pi)}));
  EXPECT_FLOAT_EQ(r.ref_pos[0], static_cast<float>(two_pi * 0.5));
  Xspace_Q_To_S(S, s, r);
  EXPECT_EQ(s.y, (std::vector<float>{1, 2, 3}));
  const std::vector<float> back{0.25f, 0.5f, 1};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.x[i], back[i]);
  Xspace_S_To_D(S, s, r);
  const std::vector<float> d{1, 2, 4};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.x[i], d[i]);
  EXPECT_EQ(s.y, (std::vector<float>{3, 2, 1}));
  Xspace_D_To_Q(S, s, r);
  Xspace_Q_To_D(S, s, r);
  EXPECT_EQ(s.y, (std::vector<float>{3, 2, 1}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(s.x[i], d[i]);
}

// The checks before a conversion away from 2theta or TOF: nothing loaded or
// every first constant above zero passes without the grid (a negative Dtt2
// is never tested); Cancel on the grid refuses.
TEST_F(PlotOpsDialogs, ProfileConstantChecksBeforeAConversion) {
  int code = -1;
  std::string message;
  Check_Profiles_Wavelength(S, code, message);
  EXPECT_EQ(code, 0);
  add(1), add(2);
  for (auto& p : S.ProfilePat) p.wavelengths = {5000.0f, -3.0f, 0, 0, 0};
  code = -1;
  Check_Profiles_Dtt(S, code, message);
  EXPECT_EQ(code, 0);
  S.ProfilePat[0].wavelengths[0] = 0;
  script("button 2 135\n");
  Check_Profiles_Dtt(S, code, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(code, -1);
  EXPECT_EQ(message, "Conversion of xspace cancelled");
  EXPECT_EQ(S.ProfilePat[0].wavelengths[0], 0.0f);
}

// The control file of a finished constant-wavelength fit is named from the
// range and read back by the reader to the same set-up; one that cannot be
// written says so in a box.  The final parameters of a time-of-flight fit
// go to the scroll window, one line each, trailing blanks removed.
TEST_F(PlotOpsDialogs, FitControlFileAndFinalParameters) {
  namespace PF = TELK_Peak_Fitting;
  PF::CW_Fit_Setup c;
  c.Ang_init = 30, c.Ang_fin = 40.55f;
  c.Bac_Points = {{30, 100}, {40.55f, 60}};
  c.Bac_Flags = {1, 0};
  c.Lambda1 = 1.540560f, c.Lambda2 = 1.544390f, c.Ka_Ratio = 0.5f;
  c.Glb_Par = {0, 0, 0.01f, 0, 0.4f, 0};
  c.Peaks = {{33.0f, 2000, 0.02f, 0.1f, 1, {1, 1, 1, 1}}, {36.5f, 800, 0.05f, -0.1f, 1, {1, 0, 1, 1}}};
  PF::CW_Fit f;
  std::string why;
  ASSERT_TRUE(PF::CW_Layout(c, f, why)) << why;
  const auto dir = std::filesystem::temp_directory_path() / ("cw_pik_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string name = Write_CW_Pik_File(S, f, c, (dir / "run").string(), "Quartz at 300 K");
  EXPECT_EQ(name, (dir / "run-0300-0405.pik").string());
  Peak_Fit_Parameters P;
  std::string message;
  ASSERT_TRUE(Read_Pik_File(name, P, message)) << message;
  EXPECT_EQ(P.Pik_Title, "Quartz at 300 K");
  EXPECT_FALSE(P.Tof);
  EXPECT_EQ(P.Nbac, 2);
  ASSERT_EQ(P.Npeak, 2);
  EXPECT_NEAR(P.Ang_fin, 40.55f, 1e-4);
  EXPECT_NEAR(P.Lambda2, 1.544390f, 1e-6);
  EXPECT_NEAR(P.Fit_Peaks[1].Position, 36.5f, 1e-4);
  EXPECT_EQ(P.Fit_Peaks[1].Flags[1], 0);
  EXPECT_EQ(P.Bac_Flags, (std::vector<int>{1, 0}));
  script("box 1 ERROR Opening file\n");
  Write_CW_Pik_File(S, f, c, (dir / "no such folder" / "run").string(), "Quartz at 300 K");
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_FALSE(S.Shown_Boxes.empty());
  EXPECT_EQ(S.Shown_Boxes.back().rfind("ERROR Opening file: ", 0), 0u);
  std::filesystem::remove_all(dir);

  struct Lines : platform::MessageService {
    std::vector<std::string> lines;
    platform::BoxAnswer message_box(platform::ButtonSet, platform::BoxIcon, int, const std::string&,
                                    const std::string&) override {
      return platform::BoxAnswer::Ok;
    }
    int screen_height() override { return 800; }
    int open_text_window(const std::string&, int, platform::TextEditor) override { return 1; }
    void append_line(int, const std::string& line) override { lines.push_back(line); }
    void close_text_window(int) override {}
  } service;
  PF::TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Peaks = {{10000, 30000, 1.5f, 0.002f, 0.001f, 0.05f, 1, {1, 1, 1, 1, 1, 1}}};
  PF::TOF_Fit tf;
  ASSERT_TRUE(PF::TOF_Layout(t, tf, why)) << why;
  TELK_Messages::Close_Scroll_Window();
  platform::set_message_service(&service);
  Write_TOF_Final_Parameters(tf);
  TELK_Messages::Close_Scroll_Window();
  platform::set_message_service(nullptr);
  std::vector<std::string> want;
  for (const auto& l : PF::TOF_Final_Report(tf)) want.push_back(text::rtrim(l));
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(service.lines, want);
}

TEST_F(PlotOpsDialogs, WavelengthCheckListsTheFileWithItsLeadingBlanks) {
  add(1), add(2);
  for (auto& p : S.ProfilePat) p.scat_var = "2theta", p.wavelengths = {1.54f, 0, 0, 0, 0};
  S.ProfilePat[1].wavelengths[0] = 0;
  S.ProfilePRF[1].File_Name = "  lead.xy  ";
  S.Xspace.Present = "2theta";
  std::string shown;
  std::vector<std::string> rows;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(129);
    wkit::WGridGetCellString(1305, 1, 2, shown);
    for (int r : {1, 2}) rows.push_back(wkit::grid_row_label(1305, r));
  });
  script("probe grid\nbutton 1 129\n");
  std::string message;
  EXPECT_EQ(Convert_Profiles_Xspace(S, "d-space", message), -1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  EXPECT_EQ(shown, "  lead.xy");
  // Each row carries its profile's number in four characters.
  EXPECT_EQ(rows, (std::vector<std::string>{"   1", "   2"}));
  EXPECT_EQ(message, "Invalid value of wavelength found in:\r  lead.xy\r");
}

// The headings of the smoothing and sum dialogs stand centred, with the
// command's own text.
TEST_F(PlotOpsDialogs, SmoothingAndSumHeadingsAreCentred) {
  add(1), add(2);
  std::string text;
  bool centred = false;
  int dialog = 0, heading = 0;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(dialog);
    centred = wkit::dialog_label_centred(heading);
    wkit::WDialogGetString(heading, text);
  });
  dialog = 140, heading = 1329;
  for (bool fourier : {true, false}) {
    centred = false;
    script("probe heading\nbutton 2 140\n");
    Smoothing_Command(S, fourier);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_TRUE(centred) << fourier;
    EXPECT_EQ(text, fourier ? "No. points for Fourier window" : "Select order polynomial");
  }
  dialog = Sum_Dialog::Id, heading = Sum_Dialog::Label;
  for (int average : {0, 1}) {
    centred = false;
    int status = 0;
    std::string message;
    script("probe heading\nbutton 2 141\n");
    Sum_Average_Profiles(S, average, status, message);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_TRUE(centred) << average;
    EXPECT_EQ(text, average ? "Average of profiles" : "Sum of profiles");
    EXPECT_EQ(message, "Cancelled");
  }
  wkit::set_script_probe({});
}

// The polynomial smoothing of dialog 140 on its own: a new profile of five
// points changes only its third value; the difference of the two profiles
// chosen in dialog 139, and "Cancelled" when the dialog is cancelled.
TEST_F(PlotOpsDialogs, PolynomialSmoothingAndDifferenceOfTheChosenProfiles) {
  Diffraction_Pattern p = pattern({1, 2, 3, 4, 5}, 0);
  p.y = {10, 50, 10, 50, 10};
  PRF_Reflections r;
  r.File_Name = "five.xy", r.Kind = "DATA";
  Append_Profile(S, p, r);
  script("button 1 140\n");
  Smooth_Polynomial(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 2);
  const auto& y = S.ProfilePat[1].y;
  EXPECT_EQ(S.ProfilePat[0].y, p.y);
  EXPECT_FLOAT_EQ(y[2], (-30 + 600 + 170 + 600 - 30) / 35.0f);
  EXPECT_EQ((std::vector<float>{y[0], y[1], y[3], y[4]}), (std::vector<float>{10, 50, 50, 10}));
  S = Plot_State{};
  add(1), add(2);
  std::string message;
  script("field 1226 139 2\nfield 1227 139 1\nbutton 1 139\n");
  ASSERT_TRUE(Difference_Profiles(S, message)) << message;
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 3);
  EXPECT_EQ(S.ProfilePat[2].y, (std::vector<float>{1, 2, 1}));
  script("button 2 139\n");
  EXPECT_FALSE(Difference_Profiles(S, message));
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(S.nperfiles, 3);
}

TEST_F(PlotOpsDialogs, SmoothingSetsTheMultiPlotMenusAfterCancelAndRefusal) {
  add(1), add(2);
  // Cancel, then a refused profile kind: the two-profile menus all the same.
  for (const std::string steps : {"button 2 140\n", "button 1 140\nbox 1 Operation not permitted\n"}) {
    S.Plot_Mode = "single";
    if (steps[7] == '1') S.ProfilePRF[0].Kind = "PRF";
    script(steps);
    Smoothing_Command(S, true);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(S.Plot_Mode, "multi") << steps;
  }
  EXPECT_EQ(S.nperfiles, 2);
}

// The main window's close request is no answer to the smoothing dialog: the
// dialog stays open and its OK still smooths.
TEST_F(PlotOpsDialogs, SmoothingDialogIgnoresTheMainWindowsClose) {
  Diffraction_Pattern p = pattern({1, 2, 3, 4, 5, 6}, 0);
  p.y = {10, 50, 10, 50, 10, 50};
  PRF_Reflections r;
  r.File_Name = "raw.xy", r.Kind = "DATA";
  Append_Profile(S, p, r);
  wkit::set_script_probe([&](const std::string&) {
    wkit::Message m;
    m.kind = wkit::MessageKind::CloseRequest, m.window = 0;
    wkit::post_message(m);
  });
  script("probe close\nfield 1330 140 0\nbutton 1 140\n");
  Smooth_Polynomial(S);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 1);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].y[2], (-3 * 10 + 12 * 50 + 17 * 10 + 12 * 50 - 3 * 10) / 35.0f);
  wkit::clear_messages();
  // a script that runs out ends the dialog as a Cancel, profile unchanged
  const float smoothed = S.ProfilePat[0].y[2];
  script("");
  Smooth_Polynomial(S);
  EXPECT_EQ(S.nperfiles, 1);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].y[2], smoothed);
  wkit::clear_messages();
}

// The Fourier filter on its own smooths the profile in place on OK and
// leaves the menus and the plot mode to its caller.
TEST_F(PlotOpsDialogs, FourierFilterAloneLeavesTheMenus) {
  Diffraction_Pattern p = pattern({1, 2, 3, 4, 5, 6, 7, 8}, 0);
  p.y = {10, 50, 10, 50, 10, 50, 10, 50};
  PRF_Reflections r;
  r.File_Name = "raw.xy", r.Kind = "DATA";
  Append_Profile(S, p, r);
  Append_Profile(S, p, r);
  S.Plot_Mode = "single";
  script("field 1330 140 0\nbutton 1 140\n");
  Smooth_Fourier(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(S.Plot_Mode, "single");
  ASSERT_EQ(S.nperfiles, 2);
  EXPECT_NE(S.ProfilePat[0].y, p.y);
  EXPECT_EQ(S.ProfilePat[1].y, p.y);
}

// "All profiles" skips the kinds a smoothing refuses, each with its box shown
// over the dialog, and smooths the profiles before and after them in place,
// making no new one.
TEST_F(PlotOpsDialogs, SmoothingOfAllProfilesSkipsTheRefusedKinds) {
  const std::vector<std::string> kinds{"DATA", "PRF", "MONO", "SMOO", "AVER"};
  const std::vector<float> y{10, 50, 10, 50, 10, 50, 10, 50};
  struct Case {
    bool fourier;
    std::vector<int> refused;
  } cases[] = {{true, {2, 3, 5}}, {false, {2, 3}}};
  for (const auto& c : cases) {
    S = Plot_State{};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      Diffraction_Pattern p = pattern({1, 2, 3, 4, 5, 6, 7, 8}, 0);
      p.y = y;
      PRF_Reflections r;
      r.File_Name = "p" + std::to_string(k + 1) + "   ";
      r.Kind = kinds[k];
      Append_Profile(S, p, r);
    }
    std::string steps = "field 1021 140 1\nbutton 1 140\n";
    std::vector<std::string> boxes;
    for (int k : c.refused) {
      steps += "probe dialog\nbox 1\n";
      boxes.push_back("Profile p" + std::to_string(k) + "\r" +
                      (c.fourier ? "is not of DATA type. It will be ignored" : "is of PRF type. It will be ignored"));
    }
    std::vector<bool> dialog_up;
    wkit::set_script_probe([&](const std::string&) { dialog_up.push_back(wkit::WDialogSelect(140)); });
    script(steps);
    Smoothing_Command(S, c.fourier);
    wkit::set_script_probe({});
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(S.Shown_Boxes, boxes);
    EXPECT_EQ(dialog_up, std::vector<bool>(boxes.size(), true));
    EXPECT_FALSE(wkit::WDialogSelect(140));
    ASSERT_EQ(S.nperfiles, 5);
    for (int k = 1; k <= 5; ++k) {
      const bool refused = std::count(c.refused.begin(), c.refused.end(), k) > 0;
      EXPECT_EQ(S.ProfilePat[static_cast<std::size_t>(k - 1)].y == y, refused) << c.fourier << " profile " << k;
    }
  }
}

// The efficiency file of a new Fourier-smoothed profile: one (i5,2f14.5)
// line per point of profile 1, the shift 0, raw / smoothed or 1 where the
// smoothed value is not above 0.  In place, or five points, nothing is written.
TEST_F(PlotOpsDialogs, SmoothingEfficiencyFileRawOverSmoothed) {
  const auto dir = std::filesystem::temp_directory_path() / ("smooth_eff_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::vector<float> y(40, 0.0f);
  y[20] = 1000, y[21] = 400, y[5] = 3;
  Diffraction_Pattern p = pattern(std::vector<float>(40, 1), 0);
  p.y = y;
  PRF_Reflections r;
  r.File_Name = "raw.xy", r.Kind = "DATA";
  Append_Profile(S, p, r);
  // In place, and the five points: no file, the box ticked all the same.
  for (const auto& [steps, fourier] : {std::pair{"field 1330 140 0\nfield 1647 140 1\nbutton 1 140\n", true},
                                       std::pair{"field 1647 140 1\nbutton 1 140\n", false}}) {
    script(steps);
    Smoothing_Command(S, fourier);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_FALSE(std::filesystem::exists("cardomex-2006.eff")) << fourier;
  }
  S.ProfilePat[0].y = y;
  S.nperfiles = 1, S.ProfilePat.resize(1), S.ProfilePRF.resize(1);
  script("field 1647 140 1\nbutton 1 140\n");
  Smoothing_Command(S, true);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 2);
  std::ifstream in("cardomex-2006.eff");
  ASSERT_TRUE(in.good());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto& s = S.ProfilePat[1].y;
  std::string want;
  int ones = 0;
  for (int i = 0; i < 40; ++i) {
    const float v = s[static_cast<std::size_t>(i)];
    ones += v > 0 ? 0 : 1;
    char line[64];
    std::snprintf(line, sizeof line, "%5d%14.5f%14.5f\n", i + 1, 0.0, v > 0 ? y[static_cast<std::size_t>(i)] / v : 1.0f);
    want += line;
  }
  EXPECT_GT(ones, 0);
  EXPECT_EQ(text, want);
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}

TEST_F(PlotOpsDialogs, FileLegendsKeepTheirLeadingBlanks) {
  Set_Axis_Legends(S, "Distance", false, "   r (A)   ", "  G(r)  ");
  EXPECT_EQ(S.Xspace.Plot_XLegend, "   r (A)");
  EXPECT_EQ(S.Xspace.Plot_YLegend, "  G(r)");
  Set_Axis_Legends(S, "Distance", true);
  EXPECT_EQ(S.Xspace.Plot_XLegend, "Distance(R) (Angstroms)");
  EXPECT_EQ(S.Xspace.Plot_YLegend, "G(R) x 1000");
}

TEST_F(PlotOpsDialogs, FocusAndShiftOkKeepTheValuesShown) {
  add(1), add(2);
  S.set_shown_view({0.123456f, 2.718282f, -1.234567f, 1234.5678f});
  const auto before = S.shown_view();
  bool error = true;
  std::string message;
  script("button 1 193\n");
  Focus_Profile(S, error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(S.Plot_Xmin, before.x_min);
  EXPECT_EQ(S.Plot_Xmax, before.x_max);
  EXPECT_EQ(S.Plot_Ymin, before.y_min);
  EXPECT_EQ(S.Plot_Ymax, before.y_max);
  S.Ops.Last_Shift_X = 0.012345f, S.Ops.Last_Shift_Y = 12.34567f;
  const float y1 = S.ProfilePat[1].y[0];
  script("button 1 143\n");
  Shift_Profiles(S, error, message);
  EXPECT_FALSE(error);
  EXPECT_EQ(S.ProfilePat[1].y[0], y1);  // the same steps again: nothing moves
  EXPECT_EQ(S.Ops.Last_Shift_X, 0.012345f);
}

TEST_F(PlotOpsDialogs, SortingTakesTheTemperaturesInFull) {
  add(1, 10.0004f), add(2, 10.0001f), add(3, 10.0002f);
  script("button 1320 142\nbutton 1 142\n");
  Sort_Profiles(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(S.nperfiles, 3);
  EXPECT_EQ(S.ProfilePat[0].t_sample, 10.0001f);
  EXPECT_EQ(S.ProfilePat[1].t_sample, 10.0002f);
  EXPECT_EQ(S.ProfilePat[2].t_sample, 10.0004f);
}

TEST_F(PlotOpsDialogs, ExcludedRegionOkKeepsTheDraggedLimitsInFull) {
  add(1), add(2);
  int status = -1;
  std::string message;
  // Dragged from right to left: the limits in increasing order, as dragged.
  script("cell 1228 121 3 2 1\nbutton 1 121\n");
  Insert_Excluded_Region(S, 23.456789f, 12.345678f, status, message);
  EXPECT_EQ(status, 0) << message;
  EXPECT_EQ(S.ProfilePRF[0].Num_Excluded, 0);
  ASSERT_EQ(S.ProfilePRF[1].Num_Excluded, 1);
  EXPECT_EQ(S.ProfilePRF[1].Excluded_Low[0], 12.345678f);
  EXPECT_EQ(S.ProfilePRF[1].Excluded_High[0], 23.456789f);
  // From the menu both limits open as the resource's "0.00".
  std::string from, to;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Exclude_Dialog::Id);
    wkit::WDialogGetString(Exclude_Dialog::From, from);
    wkit::WDialogGetString(Exclude_Dialog::To, to);
  });
  script("probe limits\nbutton 2 121\n");
  Insert_Excluded_Region(S, 0, 0, status, message);
  wkit::set_script_probe({});
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(from, "0.00");
  EXPECT_EQ(to, "0.00");
}

TEST_F(PlotOpsDialogs, NormalisationOkKeepsTheProposedMonitorInFull) {
  add(3, 0, 1000), add(3, 0, 1001), add(3, 0, 1001);
  S.Uniform_Profiles = true;
  const float a = static_cast<float>(3002.0 / 3);
  const float y0 = S.ProfilePat[0].y[0];
  bool error = true;
  std::string message;
  script("button 1 146\n");
  Normalize_Monitor_Profiles(S, error, message);
  EXPECT_FALSE(error) << message;
  EXPECT_EQ(S.ProfilePat[0].y[0], y0 * a / 1000.0f);
}

TEST_F(PlotOpsDialogs, MultipliersGoIntoTheGridInFull) {
  add(1), add(1);
  S.ProfilePat[0].y[1] = 123456, S.ProfilePat[0].y_max = 123456;
  const float y1 = S.ProfilePat[1].y[0];
  int status = 0;
  std::string message;
  // Maxima to 1000 for row 1; a typed multiplier of seven digits for row 2.
  script("field 1666 159 1000\nbutton 1665 159\ncell 1527 159 2 1 1\nbutton 1532 159\nbutton 1333 159\n"
         "field 1531 159 1.234567\nbutton 1529 159\ncell 1527 159 2 2 1\nbutton 1532 159\nbutton 1533 159\n");
  Multiply_Shift_Normalize(S, status, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_NEAR(S.ProfilePat[0].y_max, 1000.0f, 1e-3f);
  EXPECT_EQ(S.ProfilePat[1].y[0], y1 * 1.234567f);
}

// Enter presses "Apply"; an exposure of the main window draws the plot anew
// from the profiles, not from the picture kept of it.
TEST_F(PlotOpsDialogs, MultiplicationEnterAppliesAndAnExposureRedraws) {
  init_configure(S);
  Init_Environment_Preferences(S);
  Init_Plot_Titles(S);
  add(10), add(10);
  S.Ops.Profile_Shown = {1, 1};
  S.Plot_Mode = "multi";
  Plot_ReMake(S);
  wkit::process_events();
  const wkit::Picture before = wkit::shown_picture(0);
  bool heading_centred = false, modeless = false;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Multiply_Dialog::Id);
    heading_centred = wkit::dialog_label_centred(Multiply_Dialog::Caption);
    modeless = wkit::dialog_mode() == wkit::DialogMode::Modeless;
    for (float& y : S.ProfilePat[1].y) y *= 0.5f;
    wkit::Message m;
    m.kind = wkit::MessageKind::Expose, m.window = 0;
    wkit::post_message(m);
  });
  int status = 0;
  std::string message;
  script("probe halve\nbutton 1533 159\n");
  Multiply_Shift_Normalize(S, status, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  wkit::process_events();
  const wkit::Picture exposed = wkit::shown_picture(0);
  Plot_Refresh(S);
  wkit::process_events();
  const wkit::Picture halved = wkit::shown_picture(0);
  ASSERT_NE(halved.pixels, before.pixels);
  EXPECT_EQ(exposed.pixels, halved.pixels) << "the exposure draws the profiles as they are now";
  EXPECT_TRUE(heading_centred);
  EXPECT_TRUE(modeless) << "the main window stays usable while the dialog is open";
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, "Cancelled");
  script("cell 1527 159 2 1 1\ncell 1527 159 4 1 2\nkey 159 Return\nbutton 1533 159\n");
  Multiply_Shift_Normalize(S, status, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FLOAT_EQ(S.ProfilePat[0].y[0], 20);
  EXPECT_FLOAT_EQ(S.ProfilePat[1].y[0], 5);
  EXPECT_FLOAT_EQ(S.Ops.Cumulative_Multipliers[0], 2);
}

// The main window's close while the dialog is open closes the dialog and
// then the program, as without it.
TEST_F(PlotOpsDialogs, MultiplicationPassesOnTheMainWindowsClose) {
  add(3);
  wkit::set_script_probe([&](const std::string&) {
    wkit::Message m;
    m.kind = wkit::MessageKind::CloseRequest, m.window = 0;
    wkit::post_message(m);
  });
  int status = 0;
  std::string message;
  script("probe close\n");
  Multiply_Shift_Normalize(S, status, message);
  wkit::set_script_probe({});
  EXPECT_EQ(status, -1);
  EXPECT_EQ(message, "Cancelled");
  const wkit::Message next = wkit::peek_message();
  EXPECT_EQ(next.kind, wkit::MessageKind::CloseRequest);
  EXPECT_EQ(next.window, 0);
  wkit::clear_messages();
}

TEST_F(PlotOpsDialogs, PlayerStepsAndRestoresWhatItChanged) {
  add(1, 300), add(2, 0), add(3, 10);
  S.Prefs.Profile_Styles[1].LineColour = 77;
  S.Ops.Profile_Shown = {1, 0, 1};
  // Keep on: 1; 1,2; then the wrap clears the set.
  std::vector<std::vector<char>> seen;
  // The five buttons show the suite's images.
  S.Config.Suite_Directory = std::string(TELK_SOURCE_DIR) + "/suite";
  std::vector<std::string> images;
  std::string slowest, fastest;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Player_Dialog::Id);
    wkit::WDialogGetString(Player_Dialog::Slowest, slowest);
    wkit::WDialogGetString(Player_Dialog::Fastest, fastest);
    for (int b : {Player_Dialog::Play, Player_Dialog::Stop, Player_Dialog::First, Player_Dialog::Step,
                  Player_Dialog::Close})
      images.push_back(std::filesystem::path(wkit::dialog_image_file(b)).filename().string());
  });
  script("probe images\nfield 1734 147 1\nbutton 1354 147\nbutton 1354 147\nbutton 1354 147\nbutton 1351 147\n");
  Play_Profiles(S);
  wkit::set_script_probe({});
  EXPECT_EQ(images, (std::vector<std::string>{"2002.png", "2004.png", "2003.png", "2006.png", "2005.png"}));
  // The speed's trackbar between its two end labels.
  EXPECT_EQ(slowest, "0.2 files/s");
  EXPECT_EQ(fastest, "10 files/s");
  EXPECT_EQ(S.Ops.Profile_Shown, (std::vector<char>{1, 0, 1}));
  EXPECT_EQ(S.Prefs.Profile_Styles[1].LineColour, 77);
}

// The progress bar runs from 1 to the number of profiles, one alone included:
// it takes the last position and none past it.
TEST_F(PlotOpsDialogs, PlayerProgressRunsOverTheProfiles) {
  std::vector<int> taken;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Player_Dialog::Id);
    int at = 0;
    wkit::WDialogGetTrackbar(Player_Dialog::Progress, at);
    for (int p = 0; p <= S.nperfiles + 1; ++p)
      if (wkit::WDialogPutTrackbar(Player_Dialog::Progress, p)) taken.push_back(p);
    wkit::take_dialog_error();
    wkit::WDialogPutTrackbar(Player_Dialog::Progress, at);
  });
  add(1);
  script("probe one\nbutton 1351 147\n");
  Play_Profiles(S);
  add(2), add(3);
  script("probe three\nbutton 1351 147\n");
  Play_Profiles(S);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(taken, (std::vector<int>{1, 1, 2, 3}));
}

// The temperature in (F8.2) twice, " K   " at the first showing and " K    "
// later; a profile without temperature leaves the text as it was.
TEST_F(PlotOpsDialogs, PlayerTemperatureText) {
  add(1, 300), add(2, 0), add(3, 10);
  std::vector<std::string> texts;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Player_Dialog::Id);
    texts.emplace_back();
    wkit::WDialogGetString(Player_Dialog::Temperature, texts.back());
  });
  script("probe t\nbutton 1354 147\nprobe t\nbutton 1354 147\nprobe t\nbutton 1350 147\nprobe t\nbutton 1351 147\n");
  Play_Profiles(S);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(texts, (std::vector<std::string>{"  300.00 K      26.84 C", "  300.00 K      26.84 C",
                                             "   10.00 K     -263.16 C", "  300.00 K       26.84 C"}));
}

// Auto repeat off: the timer that finds the last profile stops playing and
// shows that profile alone once "Keep" is off again.
TEST_F(PlotOpsDialogs, PlayerTimerAtTheEndStopsAndShowsTheLastProfile) {
  add(1), add(2), add(3);
  std::vector<char> shown;
  wkit::FieldState play = wkit::FieldState::Disabled;
  wkit::set_script_probe([&](const std::string& name) {
    if (name == "wait") {
      for (int i = 0; i < 40; ++i) {
        wkit::process_events();
        ::usleep(10000);
      }
      return;
    }
    shown = S.Ops.Profile_Shown;
    wkit::WDialogSelect(Player_Dialog::Id);
    play = wkit::dialog_field_state(Player_Dialog::Play);
  });
  script("field 1347 147 100\nfield 1353 147 0\nfield 1734 147 1\nbutton 1354 147\nbutton 1354 147\n"
         "field 1734 147 0\nbutton 1348 147\nprobe wait\nprobe look\nbutton 1351 147\n");
  Play_Profiles(S);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(shown, (std::vector<char>{0, 0, 1}));
  EXPECT_EQ(play, wkit::FieldState::Enabled);
}

TEST_F(PlotOpsDialogs, SpectralLinesFromTheAnodeAndRefusals) {
  add(1);
  S.ProfilePat[0].wavelengths = {1.5406f, 0, 0, 0, 0};
  script("button 1 191\n");  // Cu preselected: its three lines stored
  Spectral_Lines_Settings(S);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[1], 1.54431f);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[3], 1.3922f);
  // User defined with empty cells keeps the values; a zero is refused and the dialog stays.
  S.ProfilePat[0].wavelengths = {1.60f, 0, 0, 0, 0};
  script("cell 1713 191 1 1 1.6\nbutton 1 191\nbox 1 One or more values were zeros!\nfield 1712 191 5\nbutton 1 191\n");
  Spectral_Lines_Settings(S);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[0], 0.70932f);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[3], 0.63225f);
}

// The four cells stand in (f8.5) with their leading blanks; a cell made
// empty holds no value, so OK keeps that wavelength as it was.
TEST_F(PlotOpsDialogs, SpectralLinesCellsInTheirDescriptorAndEmptiedCells) {
  add(1);
  S.ProfilePat[0].wavelengths = {1.5406f, 1.5443f, 0, 1.39f, 0};
  std::vector<std::string> cells;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(Lines_Dialog::Id);
    for (int r = 1; r <= 4; ++r) {
      cells.emplace_back();
      wkit::WGridGetCellString(Lines_Dialog::Wavelengths, 1, r, cells.back());
    }
  });
  script("probe cells\ncell 1713 191 1 2\nbutton 1 191\n");
  Spectral_Lines_Settings(S);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(cells, (std::vector<std::string>{" 1.54059", " 1.54431", " 1.39220", " 1.47630"}));
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[0], 1.54059f);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[1], 1.5443f);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[3], 1.3922f);
  // Text that is no number is still refused.
  script("cell 1713 191 1 2 abc\nbutton 1 191\nbox 1 Some values were undefined\nbutton 2 191\n");
  Spectral_Lines_Settings(S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

TEST_F(PlotOpsDialogs, AverageKeepsTheViewASumPlotsAnew) {
  add(10), add(30);
  S.Plot_Mode = "multi";
  S.set_shown_view({1.5f, 2.5f, 0, 100});
  script("button 1332 141\nbutton 1 141\n");
  ASSERT_TRUE(Ops_Command(S, Cmd_Average));
  ASSERT_EQ(S.nperfiles, 3);
  EXPECT_FLOAT_EQ(S.ProfilePat[2].y[0], 20);
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 1.5f);
  EXPECT_FLOAT_EQ(S.Plot_Xmax, 2.5f);
  script("cell 1331 141 4 1 1\ncell 1331 141 4 2 1\nbutton 1 141\n");
  ASSERT_TRUE(Ops_Command(S, Cmd_Summation));
  ASSERT_EQ(S.nperfiles, 4);
  EXPECT_NE(S.Plot_Xmax, 2.5f);
}

TEST_F(PlotOpsDialogs, NormaliseShiftFocusOffsetAndScale) {
  add(10, 0, 1000), add(30, 0, 3000);
  bool error = false, manual = false;
  std::string message;
  Normalize_Monitor_Profiles(S, error, message);
  EXPECT_EQ(message, "Normalization impossible: non-uniform profiles");
  S.Uniform_Profiles = true;
  script("button 1 146\n");  // the proposed 2000
  Normalize_Monitor_Profiles(S, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_FLOAT_EQ(S.ProfilePat[0].y[0], 20);
  EXPECT_FLOAT_EQ(S.ProfilePat[1].y[0], 20);
  EXPECT_FLOAT_EQ(S.ProfilePat[1].y_max, 40);
  S.ProfilePat[1].monitor = 0.5f;
  Normalize_Monitor_Profiles(S, error, message);
  EXPECT_EQ(message, "Normalization impossible: some profile has no valid monitor");
  // The stagger from the dialog.
  script("field 1334 143 1\nfield 1335 143 100\nbutton 1 143\n");
  Shift_Profiles(S, error, message);
  EXPECT_FLOAT_EQ(S.ProfilePat[1].x[0], 2);
  EXPECT_FLOAT_EQ(S.Ops.Last_Shift_Y, 100);
  script("button 2 143\n");
  Shift_Profiles(S, error, message);
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Cancelled");
  // Focus takes the limits as typed, Xmin above Xmax included.
  script("field 1716 193 9\nfield 1717 193 3\nbutton 1 193\n");
  Focus_Profile(S, error, message);
  EXPECT_FLOAT_EQ(S.Plot_Xmin, 9);
  EXPECT_FLOAT_EQ(S.Plot_Xmax, 3);
  // Offset by typed values of the ticked profile only, its regions too.
  S.ProfilePRF[1].Num_Excluded = 1, S.ProfilePRF[1].Excluded_Low[0] = 1.5f;
  script("cell 1340 105 3 2 1\nfield 1343 105 0\nfield 1341 105 0.5\nfield 1342 105 -1\nbutton 1 105\n");
  Offset_Align_Profiles(S, manual, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_FALSE(manual);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].x[0], 1);
  EXPECT_FLOAT_EQ(S.ProfilePat[1].x[0], 2.5f);
  EXPECT_FLOAT_EQ(S.ProfilePRF[1].Excluded_Low[0], 2.0f);
  // Nothing ticked; the manual box left ticked changes nothing.
  script("button 1 105\n");
  Offset_Align_Profiles(S, manual, error, message);
  EXPECT_EQ(message, "No files have been selected for offset/align. Operation cancelled");
  script("cell 1340 105 3 1 1\nbutton 1 105\n");
  Offset_Align_Profiles(S, manual, error, message);
  EXPECT_TRUE(manual && !error);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].x[0], 1);
  // Scaling x with reference 10, present 20, new 22; a reference equal to the present value is refused.
  S.ProfilePat[0].x = {0, 10, 20};
  script("cell 1416 154 3 1 1\nfield 1417 154 0\nfield 1418 154 10\nfield 1419 154 20\nfield 1420 154 22\nbutton 1 154\n");
  Scale_X_Profiles(S, manual, error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(S.ProfilePat[0].x, (std::vector<float>{-2, 10, 22}));
  script("cell 1412 152 3 1 1\nfield 1411 152 0\nfield 1413 152 5\nfield 1414 152 5\nfield 1415 152 7\nbutton 1 152\n");
  Scale_Y_Profiles(S, manual, error, message);
  EXPECT_TRUE(error);
  EXPECT_NE(message.find("undefined"), std::string::npos);
}

// The three values of the scaling dialogs stand in (F12.1) with their
// leading blanks, also before anything is typed.
TEST_F(PlotOpsDialogs, ScalingFieldsShowTheirEditDescriptor) {
  add(10);
  std::vector<std::string> shown;
  wkit::set_script_probe([&](const std::string& name) {
    const bool x = name == "x";
    wkit::WDialogSelect(x ? Scale_X_Dialog::Id : Scale_Y_Dialog::Id);
    for (int f : x ? std::vector<int>{1418, 1419, 1420} : std::vector<int>{1413, 1414, 1415}) {
      shown.emplace_back();
      wkit::WDialogGetString(f, shown.back());
    }
  });
  bool manual = false, error = false;
  std::string message;
  script("probe x\nbutton 2 154\n");
  Scale_X_Profiles(S, manual, error, message);
  script("probe y\nbutton 2 152\n");
  Scale_Y_Profiles(S, manual, error, message);
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(shown, std::vector<std::string>(6, "         0.0"));
}

// Reopened after a write, the dialog shows the structure that was read,
// written as an import fills the panels.
TEST_F(PlotOpsDialogs, PdfDialogReopensWithTheStructureWritten) {
  const std::string out = (std::filesystem::temp_directory_path() / ("pdf_reopen_" + std::to_string(::getpid()) + ".tkr")).string();
  std::string atoms, group;
  double step = 0;
  wkit::set_script_probe([&](const std::string& name) {
    wkit::WDialogSelect(Pdf_Dialog::Id);
    if (name == "type") {
      wkit::WDialogPutString(Pdf_Dialog::Atoms, "   atom Na Na 0 0 0 0.5 1\nAtom Cl Cl 0.5 0.5 0.5 0.5 1\nAtom K K 0.25 0.25 0.25 1 1");
    } else {
      wkit::WDialogGetString(Pdf_Dialog::Atoms, atoms);
      wkit::WDialogGetString(Pdf_Dialog::Space_Group, group);
      wkit::WDialogGetReal(Pdf_Dialog::Step, step);
    }
  });
  script("probe type\nfield 1709 184 5.64 5.64 5.64 90 90 90\nfield 1373 184 225\nfield 1693 184 0.00125\nfield 1707 184 " +
         out + "\nbutton 1706 184\n");
  std::string file;
  int status = 1;
  Prepare_PDF_Tkr_File(S, file, status);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(file, out);
  EXPECT_EQ(status, 0);
  script("probe read\nbutton 2 184\n");
  Prepare_PDF_Tkr_File(S, file, status);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::set_script_probe({});
  EXPECT_TRUE(file.empty());
  // the atoms read, each in the panel's layout; the line without a line feed is gone
  EXPECT_NE(atoms.find("Atom Na  Na    0.00000  0.00000  0.00000  0.50000  1.00000"), std::string::npos) << atoms;
  EXPECT_NE(atoms.find("Atom Cl  Cl"), std::string::npos) << atoms;
  EXPECT_EQ(atoms.find(" K "), std::string::npos) << atoms;
  EXPECT_EQ(text::strip(group), "F m -3 m");
  // the kept step shown in full, so that an untouched field keeps it
  EXPECT_EQ(static_cast<float>(step), 0.00125f);
  std::filesystem::remove(out);
}

TEST_F(PlotOpsDialogs, HklGenSettingsOkKeepsTheConstantsInFull) {
  add(1);
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths = {1.540599f, 1.544390f, 0, 0, 0};
  S.Xspace.Present = "2theta";
  int status = -1;
  std::string message;
  script("button 1 157\n");
  Change_HKLGen_Settings(S, status, message);
  EXPECT_EQ(status, 0) << message;
  EXPECT_EQ(S.ProfilePat[0].wavelengths[0], 1.540599f);
  S.ProfilePat[0].scat_var = "TOF";
  S.ProfilePat[0].wavelengths = {6170.5678f, -1.234567f, 0, 0, 0};
  S.Xspace.Present = "TOF";
  script("button 1 157\n");
  Change_HKLGen_Settings(S, status, message);
  EXPECT_EQ(status, 0) << message;
  EXPECT_EQ(S.ProfilePat[0].wavelengths[0], 6170.5678f);
  EXPECT_EQ(S.ProfilePat[0].wavelengths[1], -1.234567f);
}

TEST_F(PlotOpsDialogs, HklGenSettingsRefusals) {
  add(1);
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths[0] = 1.54f;
  int status = 0;
  std::string message;
  script("field 1421 157 0\nbutton 1 157\n");
  Change_HKLGen_Settings(S, status, message);
  EXPECT_EQ(message, "Bad wavelength");
  script("field 1424 157 I 41/a m d\nfield 1421 157 0.7\nbutton 1 157\n");
  Change_HKLGen_Settings(S, status, message);
  ASSERT_EQ(status, 0) << message;
  EXPECT_EQ(S.Ops.Hkl_System, "Tetragonal");
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[0], 0.7f);
  // In d-space the wavelength is shown, not read back.
  S.ProfilePat[0].scat_var = "d-space";
  S.Xspace = {};
  script("field 1421 157 3\nbutton 1 157\n");
  Change_HKLGen_Settings(S, status, message);
  EXPECT_FLOAT_EQ(S.ProfilePat[0].wavelengths[0], 0.7f);
  S.ProfilePat[0].scat_var = "r.l.u.";
  S.Xspace = {};
  Change_HKLGen_Settings(S, status, message);
  EXPECT_EQ(message, "xspace not permitted for this operation");
}

TEST_F(PlotOpsDialogs, HklGenTrackbarsFollowTheCrystalSystem) {
  add(1);
  S.ProfilePat[0].x = {10, 50, 90};
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths[0] = 1.5406f;
  S.Plot_Mode = "single";
  S.set_shown_view({10, 90, 0, 1});
  script("field 1424 157 P 4/m m m\nbutton 1 157\n");
  ASSERT_TRUE(Ops_Command(S, 40154));
  ASSERT_TRUE(S.Ops.Hkl_Open);
  EXPECT_EQ(S.Ops.Hkl_System, "Tetragonal");
  auto message = [](wkit::MessageKind k, int field) {
    wkit::Message m;
    m.kind = k, m.value1 = field, m.value2 = 156;
    return m;
  };
  wkit::WDialogSelect(156);
  wkit::WDialogPutReal(1423, 4.0);
  wkit::WDialogPutReal(1427, 6.0);
  EXPECT_EQ(wkit::dialog_field_state(1425), wkit::FieldState::ReadOnly);  // b follows a
  ASSERT_TRUE(ihand_hklgen(S, message(wkit::MessageKind::PushButton, 1437)));
  ASSERT_TRUE(S.Ops.Hkl_Running);
  const auto first = S.Ops.HklGen_List.size();
  EXPECT_GT(first, 5u);
  // a by +50 at scale 200: a and b become 5; c stays.
  wkit::WDialogPutTrackbar(1426, 50);
  ihand_hklgen(S, message(wkit::MessageKind::FieldChanged, 1426));
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[0], 5);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[1], 5);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[2], 6);
  EXPECT_GT(S.Ops.HklGen_List.size(), first);
  // Fine on gamma changes gamma's scale only.
  wkit::WDialogPutCheckBox(1512, 1);
  ihand_hklgen(S, message(wkit::MessageKind::FieldChanged, 1512));
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Scales[5], 2000);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Scales[4], 200);
  std::string label;
  wkit::WDialogGetString(1517, label);
  EXPECT_EQ(label, "-5%");
  ihand_hklgen(S, message(wkit::MessageKind::PushButton, 2));
  EXPECT_FALSE(S.Ops.Hkl_Open);
}

TEST_F(PlotOpsDialogs, HklGenStartKeepsTheCellShownInFull) {
  add(1);
  S.ProfilePat[0].x = {10, 50, 90};
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths[0] = 1.5406f;
  S.set_shown_view({10, 90, 0, 1});
  S.Ops.Hkl_Cell = {5.43102f, 5.43102f, 7.123456f, 90, 90, 90};
  script("field 1424 157 P 4/m m m\nbutton 1 157\n");
  ASSERT_TRUE(Ops_Command(S, 40154));
  wkit::Message m;
  m.kind = wkit::MessageKind::PushButton, m.value1 = 1437, m.value2 = 156;
  ASSERT_TRUE(ihand_hklgen(S, m));
  ASSERT_TRUE(S.Ops.Hkl_Running);
  EXPECT_EQ(S.Ops.Hkl_Cell[0], 5.43102f);
  EXPECT_EQ(S.Ops.Hkl_Cell[2], 7.123456f);
  // A trackbar step at the fine scale: the cell generated is the one computed.
  wkit::WDialogPutCheckBox(1510, 1);
  m.kind = wkit::MessageKind::FieldChanged, m.value1 = 1510;
  ihand_hklgen(S, m);
  wkit::WDialogPutTrackbar(1430, 3);
  m.value1 = 1430;
  ihand_hklgen(S, m);
  EXPECT_EQ(S.Ops.Hkl_Cell[2], (3 / 10000.0f + 1) * 7.123456f);
  m.kind = wkit::MessageKind::PushButton, m.value1 = 2;
  ihand_hklgen(S, m);
}

// A refused cell is still the tool's cell: the settings' "Change" puts it
// back into the fields, the previous reflections stay.
TEST_F(PlotOpsDialogs, HklGenRefusedCellIsTheToolsCell) {
  add(1);
  S.ProfilePat[0].x = {10, 50, 90};
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths[0] = 1.5406f;
  S.set_shown_view({10, 90, 0, 1});
  script("field 1424 157 P 4/m m m\nbutton 1 157\n");
  ASSERT_TRUE(Ops_Command(S, 40154));
  S.Ops.HklGen_List = {Generated_Reflection{}};
  wkit::Message m;
  m.kind = wkit::MessageKind::PushButton, m.value1 = 1437, m.value2 = 156;
  wkit::WDialogSelect(156);
  wkit::WDialogPutReal(1423, -2.0);
  wkit::WDialogPutReal(1427, 7.0);
  script("box 1 Wrong cell parameters\n");
  ASSERT_TRUE(ihand_hklgen(S, m));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(S.Ops.Hkl_Running);
  EXPECT_EQ(S.Ops.HklGen_List.size(), 1u);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[0], -2);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[1], -2);  // b = a in the tetragonal system
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[2], 7);
  script("button 1 157\n");
  m.value1 = 1441;
  ASSERT_TRUE(ihand_hklgen(S, m));
  wkit::WDialogSelect(156);
  double a = 0, c = 0;
  wkit::WDialogGetReal(1425, a);
  wkit::WDialogGetReal(1427, c);
  EXPECT_DOUBLE_EQ(a, -2);
  EXPECT_DOUBLE_EQ(c, 7);
  m.value1 = 2;
  ihand_hklgen(S, m);
}

// A window without sin(theta)/lambda limits refuses before the cell is
// read: the tool's cell stays and "Change" shows it again.
TEST_F(PlotOpsDialogs, HklGenWindowRefusalKeepsTheCell) {
  add(1);
  S.ProfilePat[0].x = {0, 10, 20};
  S.ProfilePat[0].scat_var = "2theta";
  S.ProfilePat[0].wavelengths[0] = 1.5406f;
  S.set_shown_view({0, 20, 0, 1});
  S.Ops.Hkl_Cell = {5, 5, 5, 90, 90, 90};
  script("field 1424 157 P 4/m m m\nbutton 1 157\n");
  ASSERT_TRUE(Ops_Command(S, 40154));
  wkit::Message m;
  m.kind = wkit::MessageKind::PushButton, m.value1 = 1437, m.value2 = 156;
  wkit::WDialogSelect(156);
  wkit::WDialogPutReal(1423, 6.0);
  script("box 1 Error liminf*limsup < 0.0001\n");
  ASSERT_TRUE(ihand_hklgen(S, m));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(S.Ops.Hkl_Running);
  EXPECT_FLOAT_EQ(S.Ops.Hkl_Cell[0], 5);
  script("button 1 157\n");
  m.value1 = 1441;
  ASSERT_TRUE(ihand_hklgen(S, m));
  wkit::WDialogSelect(156);
  double a = 0;
  wkit::WDialogGetReal(1423, a);
  EXPECT_DOUBLE_EQ(a, 5);
  m.value1 = 2;
  ihand_hklgen(S, m);
}

// Closing the tool leaves its editing mode in the profile menus' single
// style, whatever the number of profiles.
TEST_F(PlotOpsDialogs, HklGenCloseSetsTheProfileMenus) {
  add(1), add(2);
  for (auto& p : S.ProfilePat) p.scat_var = "2theta", p.wavelengths[0] = 1.5406f;
  S.Plot_Mode = "multi";
  S.set_shown_view({1, 3, 0, 4});
  script("field 1424 157 P m -3 m\nbutton 1 157\n");
  ASSERT_TRUE(Ops_Command(S, 40154));
  ASSERT_TRUE(S.Ops.Hkl_Open);
  wkit::Message m;
  m.kind = wkit::MessageKind::PushButton, m.value1 = 2, m.value2 = 156;
  ASSERT_TRUE(ihand_hklgen(S, m));
  EXPECT_FALSE(S.Ops.Hkl_Open);
  EXPECT_EQ(S.Plot_Mode, "single");
}

TEST(PlotOps, PdfInputText) {
  Pdf_Inputs in;
  in.cell = "5.64 5.64 5.64 90 90 90";
  in.group = "F m -3 m";
  // A lower-case atom line with blanks before it counts; the last line
  // without a line feed is not taken.
  in.atoms = "Atom Na Na 0 0 0 0.5 1.0\r\n   atom Cl Cl 0.5 0.5 0.5 0.5 1.0\r\n\r\nAtom K K 0.25 0.25 0.25 1 1";
  std::string text, message;
  ASSERT_TRUE(Pdf_Tkr_Text(in, text, message)) << message;
  EXPECT_NE(text.find("Title   TKR-file created by Cardomex-2006:\n"), std::string::npos);
  EXPECT_NE(text.find("PDF_RANGE    0.5000   0.0100  20.0000\n"), std::string::npos);
  EXPECT_NE(text.find("\nJOBTYPE Neutrons\n"), std::string::npos);
  EXPECT_NE(text.find("Cl"), std::string::npos);
  EXPECT_EQ(text.find("K "), std::string::npos);
  // A line feed between double quotes does not end the line.
  in.atoms = "Atom Na Na 0 0 0 0.5 1.0 \"x\r\nAtom K K 0.25 0.25 0.25 1 1 y\"\r\n";
  ASSERT_TRUE(Pdf_Tkr_Text(in, text, message)) << message;
  EXPECT_NE(text.find("Na"), std::string::npos);
  EXPECT_EQ(text.find("K "), std::string::npos);
  in.cell = "5.64 5.64";
  EXPECT_FALSE(Pdf_Tkr_Text(in, text, message));
  in.cell = "5.64 5.64 5.64 90 90 90";
  in.atoms = "Atom Na Na zero 0 0 0.5 1.0\r\n";
  EXPECT_FALSE(Pdf_Tkr_Text(in, text, message));
  EXPECT_EQ(message, "Error reading the atoms panel!");
  // No atom line at all (an empty panel, or its only line without a line
  // feed): the file holds the ranges, the cell and the group, no atom.
  for (const char* atoms : {"", "\r\n\r\n", "Atom Na Na 0 0 0 0.5 1.0"}) {
    in.atoms = atoms;
    ASSERT_TRUE(Pdf_Tkr_Text(in, text, message)) << message;
    EXPECT_NE(text.find("PHASE_01   1.00\n"), std::string::npos);
    EXPECT_NE(text.find("5.64"), std::string::npos);
    EXPECT_EQ(text.find("Na"), std::string::npos);
    EXPECT_EQ(text.substr(text.rfind("DELTAS")), "DELTAS   0.1000   0.2000\n");
  }
}

// The dialogs of the operations have distinct numbers and no field number
// twice; those that choose profiles offer every profile the plot can hold.
TEST(PlotOps, DialogTablesDistinctAndSizedForEveryProfile) {
  const auto dialogs = ops_detail::ops_dialogs();
  std::vector<int> ids;
  for (const auto& d : dialogs) {
    ids.push_back(d.resource);
    std::vector<int> fields;
    for (const auto& f : d.fields) fields.push_back(f.id);
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(std::adjacent_find(fields.begin(), fields.end()), fields.end()) << d.title;
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  for (int id : {Exclude_Dialog::Id, Delete_Dialog::Id, Offset_Dialog::Id, Scale_X_Dialog::Id, Scale_Y_Dialog::Id,
                 Sum_Dialog::Id, Multiply_Dialog::Id}) {
    const auto d = std::find_if(dialogs.begin(), dialogs.end(), [id](const auto& t) { return t.resource == id; });
    ASSERT_NE(d, dialogs.end()) << id;
    const auto g = std::find_if(d->fields.begin(), d->fields.end(),
                                [](const auto& f) { return f.kind == wkit::FieldKind::Grid; });
    ASSERT_NE(g, d->fields.end()) << d->title;
    EXPECT_EQ(g->max_rows, MaxProfiles) << d->title;
    EXPECT_EQ(g->columns.front().heading, "File name") << d->title;
  }
}

}  // namespace
