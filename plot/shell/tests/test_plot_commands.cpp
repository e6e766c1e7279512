// Every command of the main window's menus and toolbars, sent offscreen in a
// state that enables it (one profile, a series from a buffer file, the
// editing tools, a time-of-flight profile, the quick view, ...), is taken by
// a handler; numbers that are no command of the window are ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "lib/io/peak_files/peak_files.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot/detector/plot_detector.h"
#include "plot/engine/plot_graphics.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_state.h"

namespace {

namespace fs = std::filesystem;
using namespace cardomex;

const bool kOffscreen = platform::set_env("QT_QPA_PLATFORM", "offscreen");

// The profile files of two examples as zdvk writes them, a series of five
// data files at 100 to 140 K listed in a buffer file, and a folder of
// profile files for the quick view.
struct Fixture_Files {
  fs::path dir;
  std::string prf, tof_prf, buffer, listing;
  bool ready = false;  // the set-up ran to its end
};
Fixture_Files files;

bool run_zdvk(const fs::path& folder, const std::string& job, const std::string& data = "") {
  const fs::path back = fs::current_path();
  fs::current_path(folder);
  std::vector<std::string> args{TELK_ZDVK, job};
  if (!data.empty()) args.push_back(data);
  const auto r = platform::run_program(args, (folder / (job + ".screen")).string(), "/dev/null");
  fs::current_path(back);
  return r.ok && r.exit_status == 0;
}

// A script's steps from text (the answers a state's set-up needs).
wkit::Script script(const std::string& text) {
  wkit::Script s;
  std::string why;
  EXPECT_TRUE(wkit::parse_script(text, s, why)) << why;
  return s;
}

class PlotCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files.dir = fs::temp_directory_path() / ("plotcmd_" + std::to_string(::getpid()));
    fs::remove_all(files.dir);
    fs::create_directories(files.dir / "home");
    fs::create_directories(files.dir / "suite");
    fs::create_directories(files.dir / "bin");
    fs::create_directories(files.dir / "listing");
    const fs::path examples = fs::path(TELK_SOURCE_DIR) / "examples";
    for (const char* e : {"brucite", "nickel_tof"})
      fs::copy(examples / e, files.dir / e, fs::copy_options::recursive);
    ASSERT_TRUE(run_zdvk(files.dir / "brucite", "brucite", "brucite.xy"));
    ASSERT_TRUE(run_zdvk(files.dir / "nickel_tof", "nickel_tof"));
    files.prf = (files.dir / "brucite" / "brucite.prf").string();
    files.tof_prf = (files.dir / "nickel_tof" / "nickel_tof_1.prf").string();
    ASSERT_TRUE(fs::exists(files.prf) && fs::exists(files.tof_prf));
    files.listing = (files.dir / "listing").string();
    fs::copy_file(files.prf, files.dir / "listing" / "brucite.prf");
    fs::copy_file(files.tof_prf, files.dir / "listing" / "nickel_tof_1.prf");
    // The series: the brucite pattern scaled, with a temperature line.
    std::ifstream in(examples / "brucite" / "brucite.xy");
    std::vector<std::string> head;
    std::vector<std::pair<double, double>> points;
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      double x = 0, y = 0;
      if (head.size() >= 5 && (w >> x >> y)) points.emplace_back(x, y);
      else if (head.size() < 5) head.push_back(line);
    }
    ASSERT_GT(points.size(), 1000u);
    std::ofstream buffer(files.dir / "series.buf");
    for (int k = 1; k <= 5; ++k) {
      const fs::path f = files.dir / ("bru_" + std::to_string(k) + ".xy");
      std::ofstream out(f);
      for (const auto& h : head) out << h << "\n";
      out << "TEMP " << 90 + 10 * k << ".0\n";
      for (const auto& [x, y] : points) out << x << " " << y * (1 + 0.03 * (k - 1)) << "\n";
      buffer << f.string() << "\n";
    }
    files.buffer = (files.dir / "series.buf").string();
    files.ready = true;
  }
  static void TearDownTestSuite() { fs::remove_all(files.dir); }

  fs::path old = fs::current_path();
  std::optional<std::string> old_path = platform::get_env("PATH");
  std::unique_ptr<Plot_State> S;

  void SetUp() override {
    // A failed suite set-up fails every test (it would only skip them).
    ASSERT_TRUE(files.ready) << "the fixture's zdvk runs or files failed";
    fs::current_path(files.dir);
    platform::set_env("HOME", (files.dir / "home").string());
    ASSERT_TRUE(kOffscreen && wkit::WInitialise());
    Register_Tables();
    if (!wkit::window_exists(0)) {
      wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 800, 500, 30001, "plot");
      wkit::status_bar_parts(0, {360, 120, 120, 120, -1});
    }
  }
  void TearDown() override {
    wkit::end_script();
    wkit::clear_messages();
    if (old_path) platform::set_env("PATH", *old_path);
    fs::current_path(old);
  }

  // Peaks picked for a fit on the open profile, as the mouse leaves them
  // before the set-up: the background from 15 (at `left`) to 45, no
  // detected peak.
  static Fit_Peak picked(float position, float height, float fwhm) {
    Fit_Peak p;
    p.position = position, p.height = height, p.Selected = true, p.fwhm = fwhm;
    return p;
  }
  void picked_for_fit(std::vector<Fit_Peak> peaks, float left = 100) {
    S->Background_Points = {{15, left}, {45, 90}};
    S->Peak_List.clear();
    S->Fit_Range = {15, left, 45, 90, true, true};
    S->Fit_Peak_List = std::move(peaks);
    Fit_State().Auto_Peaks_Done = true;
  }

  // A fresh program state in the start-up's empty window.  Outside programs
  // and documents are nowhere to be found: their commands say so.
  void start() {
    close_windows();
    S = std::make_unique<Plot_State>();
    init_configure(*S);
    Init_Environment_Preferences(*S);
    Init_Plot_Titles(*S);
    S->Config.Suite_Directory = (files.dir / "suite").string();
    S->Config.Settings_Directory = (files.dir / "home").string();
    for (std::string* tool : {&S->Config.Terminal, &S->Config.File_Explorer, &S->Config.Text_Editor,
                              &S->Config.Pdf_Reader, &S->Config.Browser_Path})
      *tool = "telk-no-such-tool";
    S->Config.Recent_Files = {files.prf, files.tof_prf, files.buffer, (files.dir / "bru_1.xy").string(),
                              files.listing + "/brucite.prf"};
    Update_Recent_Files_Menu(*S);
    fs::current_path(files.dir);
    Clear_All_Profiles(*S);
    Reset_Menus(*S);
    send(40221);  // spectral lines off: their items as the flags say
    Draw_Empty_Window(*S);
  }
  void close_windows() {
    if (!S) return;
    if (S->QuickView_Open) Plot_Command(*S, 40114);
    if (S->Ops.Hkl_Open) wkit::WDialogUnload(156);
    wkit::WindowSelect(0);
  }
  // A command with every question of the kit cancelled.
  Command_Taker send(int c) {
    wkit::set_script({});
    const Command_Taker t = Plot_Command(*S, c);
    wkit::end_script();
    wkit::clear_messages();
    return t;
  }
  // A command with the answers of `steps` (all of them used).
  void answered(int c, const std::string& steps) {
    wkit::set_script(script(steps));
    Plot_Command(*S, c);
    EXPECT_FALSE(wkit::script_failed()) << c << ": " << wkit::script_failure();
    wkit::end_script();
    wkit::clear_messages();
  }
  void profile(const std::string& file) {
    bool error = false;
    std::string message;
    Open_Prf_File(*S, file, error, message);
    ASSERT_FALSE(error) << message;
    Plot_ReMake(*S);
  }
  static bool quick_view_command(int c) { return c == 40103 || c == 40114 || c == 40126 || c == 40127 || c == 40131; }
  // Enabled, on a window that is open (the quick view's bar is on its own).
  bool enabled(int c) const {
    return wkit::WMenuGetState(c, wkit::MenuState::Enabled) != 0 && (!quick_view_command(c) || S->QuickView_Open);
  }

  // The states that enable the commands, each built from the empty window.
  std::vector<std::pair<std::string, std::function<void()>>> states() {
    auto brucite = [this] { profile(files.prf); };
    auto series = [this] {
      answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
      ASSERT_EQ(S->nperfiles, 5);
    };
    auto tof = [this] { profile(files.tof_prf); };
    auto quick_view = [this] {
      send(40030);
      answered(40127, "selector " + files.listing + "\n");
    };
    return {
        {"empty window", [] {}},
        {"one profile", brucite},
        {"series of five", series},
        {"profile fitting", [=, this] { brucite(), send(40095); }},
        {"peak detection", [=, this] { brucite(), send(40096); }},
        {"background points", [=, this] { brucite(), send(40138); }},
        {"spectral lines", [=, this] { brucite(), send(40220); }},
        {"time of flight", tof},
        {"quick view listing", quick_view},
        {"quick view at the second file", [=, this] { quick_view(), send(40131); }},
    };
  }
};

// The script's "probe paint" step paints over the main window and asks it
// to be exposed, as another window moved off it would.
static void paint_over_the_main_window_at_the_probe() {
  wkit::set_script_probe([](const std::string&) {
    wkit::WindowSelect(0);
    wkit::IGrUnits(0, 0, 1, 1);
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(255);
    wkit::IGrRectangle(0, 0, 1, 1);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    wkit::Message m;
    m.kind = wkit::MessageKind::Expose, m.window = 0;
    wkit::post_message(m);
  });
}

TEST_F(PlotCommands, EveryMenuAndToolbarCommandIsTaken) {
  // The toolbar commands of the main window that no bar of this build
  // carries are taken all the same.
  std::vector<int> ids = Main_Command_Ids();
  ASSERT_GT(ids.size(), 130u);
  for (int extra : {40104, 40105, 40113, 40155}) ids.push_back(extra);
  auto all = states();
  // Which states enable which command (40140 is greyed for good).
  std::map<int, std::size_t> where;
  for (std::size_t k = 0; k < all.size(); ++k) {
    start();
    all[k].second();
    for (int c : ids)
      if (!where.count(c) && enabled(c)) where[c] = k;
  }
  platform::set_env("PATH", (files.dir / "bin").string());
  std::map<Command_Taker, int> taken;
  std::ostringstream table;
  for (int c : ids) {
    SCOPED_TRACE("command " + std::to_string(c) + " \"" + wkit::menu_string(c) + "\"");
    const bool greyed = !where.count(c);
    if (greyed) {
      EXPECT_EQ(c, 40140) << "no state enables it";
    }
    start();
    all[greyed ? 1 : where[c]].second();
    ASSERT_TRUE(greyed || enabled(c));
    const std::size_t boxes = S->Shown_Boxes.size();
    const Command_Taker t = send(c);
    EXPECT_NE(t, Command_Taker::None);
    for (std::size_t b = boxes; b < S->Shown_Boxes.size(); ++b)
      EXPECT_EQ(S->Shown_Boxes[b].find("not available"), std::string::npos) << S->Shown_Boxes[b];
    EXPECT_EQ(t == Command_Taker::Quick_View, quick_view_command(c));
    ++taken[t];
    table << c << " " << (greyed ? "greyed" : all[where[c]].first) << ": " << Command_Taker_Name(t) << "\n";
  }
  close_windows();
  std::cout << table.str();
  // Each handler of the chain has commands of its own.
  for (auto t : {Command_Taker::Quick_View, Command_Taker::Ops, Command_Taker::Fit, Command_Taker::Edit,
                 Command_Taker::Move_Mode, Command_Taker::Root, Command_Taker::Graphics, Command_Taker::Detector,
                 Command_Taker::Main_Window})
    EXPECT_GT(taken[t], 0) << Command_Taker_Name(t);
}

// The main window's toolbars follow the mode: the start bar with no profile,
// the profile bar and the navigation bar for one profile, the plot bar with
// the navigation bar in 2-D and alone in 3-D.
TEST_F(PlotCommands, ToolbarsOfEachMode) {
  // -1: no button of that command on the window
  auto on = [](int c) { return wkit::WMenuGetState(c, wkit::MenuState::Enabled) >= 0; };
  start();
  EXPECT_TRUE(on(40155) && on(40104) && !on(40106) && !on(40105));
  profile(files.prf);
  EXPECT_TRUE(on(40106) && on(40137) && on(40105) && !on(40155));
  EXPECT_EQ(wkit::WMenuGetState(40105, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40113, wkit::MenuState::Enabled), 0);
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  EXPECT_EQ(S->Plot_Mode, "multi");
  EXPECT_TRUE(on(40106) && on(40155) && on(40105));
  Set_Menus_Graph3D(*S);
  EXPECT_TRUE(on(40155) && !on(40106));
  send(Cmd_Reset);
  EXPECT_TRUE(on(40155) && !on(40106) && !on(40105));
  wkit::clear_error();
}

TEST_F(PlotCommands, SequentialResultsOpenTheGenericWindowAtItsSelector) {
  start();
  profile(files.prf);
  EXPECT_EQ(send(40155), Command_Taker::Main_Window);
  EXPECT_EQ(wkit::last_selector_filter(), "Generic Data Files|*.gdf;*.seq|");
  EXPECT_EQ(S->nperfiles, 1);  // the main window's profile is kept
  EXPECT_EQ(S->Plot_Mode, "single");
}

// The sequential results leave the main window as it was: the contour map
// of a series, the zoom and the picked peaks and points of one profile.
TEST_F(PlotCommands, SequentialResultsLeaveTheMainWindowAsItWas) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  send(40031);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  send(40155);
  EXPECT_EQ(S->Plot_Mode, "graph2dcontour");
  start();
  profile(files.prf);
  S->Plot_Xmin += 5, S->Plot_Xmax -= 5;
  const View zoom = S->shown_view();
  S->Peak_List.push_back({20, 100, 0.1f});
  S->Background_Points.push_back({20, 100});
  send(40155);
  EXPECT_EQ(S->Plot_Mode, "single");
  EXPECT_EQ(S->Plot_Xmin, zoom.x_min);
  EXPECT_EQ(S->Plot_Xmax, zoom.x_max);
  EXPECT_EQ(S->Peak_List.size(), 1u);
  EXPECT_EQ(S->Background_Points.size(), 1u);
}

// The plots dialog of a sequential file takes field changes while it is up
// and leaves them as they were: a tick in the Y grid makes a curve of
// every block.
TEST_F(PlotCommands, SequentialPlotsDialogLeavesFieldChangesAsTheyWere) {
  start();
  const std::string seq = (files.dir / "two.seq").string();
  std::ofstream out(seq);
  for (int b = 1; b <= 2; ++b)
    out << "NEW_REFINEMENT run" << b << "\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL " << b << " " << 100 * b
        << ".0 1\nGLOBAL_CHI_2 " << 1.5 * b << "\n1 R_Bragg(%): 5.0 6.0\n1 Unit_Cell_Volume: 100.5 0.25\n"
        << "1 Weight_Fraction: 100 0\n1 Scale " << b << ".5 0.01\n";
  out.close();
  for (const bool before : {false, true}) {
    wkit::WMessageEnable(wkit::MessageKind::FieldChanged, before);
    answered(40155, "selector " + seq + "\ncell 1634 175 1 6 1\nbutton 1 175\nmenu 40205\n");
    EXPECT_EQ(wkit::message_enabled(wkit::MessageKind::FieldChanged), before);
    const auto& G = Generic();
    ASSERT_EQ(G.Gen_N_Plots, 1);
    EXPECT_EQ(G.Gen_Curve_Name[0], "Scale");
    EXPECT_FLOAT_EQ(G.x(1, 0), 200);
    EXPECT_FLOAT_EQ(G.y(1, 0), 2.5f);
  }
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
}

// A pointer message of the main window (graphics units).
void pointer(Plot_State& S, wkit::MessageKind kind, float x, float y, int button = 0) {
  wkit::Message m;
  m.kind = kind, m.value1 = button, m.x = x, m.y = y;
  Ihand_WinRoot(S, m);
}

// A remake with no profile draws the empty window and leaves the menus, the
// mode and the limits as they were.
TEST_F(PlotCommands, ReMakeWithNoProfileTouchesNoMenu) {
  start();
  ASSERT_EQ(S->nperfiles, 0);
  S->Plot_Mode = "multi";
  S->set_shown_view({3, 7, -1, 9});
  for (int c : {40014, 40016}) wkit::WMenuSetState(c, wkit::MenuState::Enabled, 0);
  wkit::WMenuSetState(40027, wkit::MenuState::Enabled, 1);
  Plot_ReMake(*S);
  EXPECT_EQ(S->Plot_Mode, "multi");
  EXPECT_EQ(wkit::WMenuGetState(40014, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(40016, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(40027, wkit::MenuState::Enabled), 1);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, 3);
  EXPECT_FLOAT_EQ(S->Plot_Ymax, 9);
}

// The read-out of a mouse move: N, X and Y in parts 2 to 4, blanks outside
// the plot; part 5 keeps the plot mode.
TEST_F(PlotCommands, PointerReadOutLeavesThePlotModeAlone) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(wkit::status_bar_text(0, 5), "single");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 400);
  // The fields keep their leading blanks: (I6), (F12.4), (F12.1).
  for (const auto& [part, head, width] : {std::tuple{2, " N= ", 6}, std::tuple{3, " X= ", 12}, std::tuple{4, " Y= ", 12}}) {
    const std::string t = wkit::status_bar_text(0, part);
    EXPECT_EQ(t.rfind(head, 0), 0u) << t;
    EXPECT_EQ(t.size(), 4u + static_cast<std::size_t>(width)) << t;
    EXPECT_EQ(t[4], ' ') << t;
  }
  EXPECT_EQ(wkit::status_bar_text(0, 5), "single");
  pointer(*S, wkit::MessageKind::MouseMove, 5, 5);
  for (int part : {2, 3, 4}) EXPECT_EQ(wkit::status_bar_text(0, part), " ") << part;
  EXPECT_EQ(wkit::status_bar_text(0, 5), "single");
}

// The right button shows the whole pattern: the profile plot is made anew
// (leftover peak marks go with it); in calculation mode the editing tool
// keeps its peaks and only the view changes.
TEST_F(PlotCommands, RightButtonMakesTheProfilePlotAnewAndKeepsTheEditingTools) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  const View whole = S->shown_view();
  for (const bool editing : {false, true}) {
    if (editing) send(40096);
    ASSERT_EQ(S->Plot_Mode, editing ? "calculation" : "single");
    S->Peak_List = {{20, 100, 0.1f}};
    S->Plot_Xmin = whole.x_min + 0.3f * (whole.x_max - whole.x_min);
    pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 3);
    EXPECT_FLOAT_EQ(S->Plot_Xmin, whole.x_min) << editing;
    EXPECT_FLOAT_EQ(S->Plot_Ymax, whole.y_max) << editing;
    EXPECT_EQ(S->Peak_List.size(), editing ? 1u : 0u) << editing;
    EXPECT_EQ(S->Plot_Mode, editing ? "calculation" : "single");
  }
}

// The point number of the read-out is the pattern's interval at x: the last
// point when x lies on it, the first below the pattern.
TEST_F(PlotCommands, PointerReadOutNumbersThePointOfTheInterval) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  const auto& p = S->ProfilePat.front();
  ASSERT_GT(p.npts, 2);
  S->Plot_Xmin = 0, S->Plot_Xmax = p.x[static_cast<std::size_t>(p.npts - 1)];
  pointer(*S, wkit::MessageKind::MouseMove, 1020, 400);  // the right end of the plot area
  EXPECT_EQ(wkit::status_bar_text(0, 2), " N= " + fortran_io::write_I(p.npts, 6));
  pointer(*S, wkit::MessageKind::MouseMove, 181, 400);
  EXPECT_EQ(wkit::status_bar_text(0, 2), " N=      1");
}

// The read-out of a contour map of pattern numbers: the x in part 3, the
// pattern under the pointer (rounded) in part 4; blanks off the map.
TEST_F(PlotCommands, ContourReadOutNamesThePatternUnderThePointer) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  for (auto& p : S->ProfilePat) p.t_sample = 300;  // one temperature: the map goes by pattern number
  send(40031);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  ASSERT_EQ(Patterns_Grid().Grid_Y_Title, "Pattern");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 120 + (2.5f - 1) / 4 * 560);
  EXPECT_EQ(wkit::status_bar_text(0, 3).rfind(" X= ", 0), 0u) << wkit::status_bar_text(0, 3);
  EXPECT_EQ(wkit::status_bar_text(0, 3).size(), 16u) << wkit::status_bar_text(0, 3);  // (F12.4), leading blanks kept
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Pattern:   3");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 120 + (4.4f - 1) / 4 * 560);
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Pattern:   4");
  // Just left of the map, still within the drawn x range (the grid starts
  // at the second point): the read-out goes on.
  const auto& G = Patterns_Grid();
  const float gap = G.Grid_X.front() - S->Plot_Xmin;
  ASSERT_GT(gap, 0);
  pointer(*S, wkit::MessageKind::MouseMove, 180 - 420 * gap / (G.Grid_X.back() - G.Grid_X.front()),
          120 + (2.5f - 1) / 4 * 560);
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Pattern:   3");
  pointer(*S, wkit::MessageKind::MouseMove, 100, 50);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " ");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " ");
}

// On a map by temperature the read-out is the same: the height in plot
// units between 1 and the number of patterns names a pattern, any other
// height leaves parts 3 and 4 blank.
TEST_F(PlotCommands, ContourReadOutOnATemperatureMapNamesAPatternByHeight) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  for (int i = 0; i < 5; ++i) S->ProfilePat[static_cast<std::size_t>(i)].t_sample = 1.0f + 2.0f * static_cast<float>(i);
  send(40031);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  ASSERT_EQ(Patterns_Grid().Grid_Y_Title.find("Patt"), std::string::npos) << Patterns_Grid().Grid_Y_Title;
  wkit::status_bar_text(0, 2, "unchanged");
  // Temperatures 1 to 9 across the height: 2.6 K lies a fifth of the way up.
  pointer(*S, wkit::MessageKind::MouseMove, 600, 120 + (2.6f - 1) / 8 * 560);
  EXPECT_EQ(wkit::status_bar_text(0, 3).rfind(" X= ", 0), 0u) << wkit::status_bar_text(0, 3);
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Pattern:   3");
  EXPECT_EQ(wkit::status_bar_text(0, 2), "unchanged");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 120 + (7.0f - 1) / 8 * 560);  // 7 K: above pattern 5
  EXPECT_EQ(wkit::status_bar_text(0, 3), " ");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " ");
}

// One profile result: the peak search, the fit, the background and HKL Gen
// are greyed, and the points and marks of a former profile are gone.
TEST_F(PlotCommands, ProfileResultGreysTheEditingCommands) {
  start();
  S->Background_Points.push_back({20, 100});
  S->Peak_List.push_back({});
  S->Ops.HklGen_List.push_back({});
  profile(files.prf);
  // (40024 is a switch without an item of its own; 40215 the popup "Spectral lines".)
  for (int c : {40095, 40099, 40154, 40215}) EXPECT_FALSE(enabled(c)) << c;
  EXPECT_TRUE(S->Background_Points.empty() && S->Peak_List.empty() && S->Ops.HklGen_List.empty());
}

// The editing tools offer their searches only where they apply: the
// satellites beside a profile result, the background search off a plot of
// several patterns; the 3-D views grey the peak-fit control file, the
// contours leave it; the empty window keeps the open commands and the three
// tools' "Enable" (40024, 40091, 40120 are switches without an item).
TEST_F(PlotCommands, MenuStatesOfTheEditingToolsAndTheSeriesViews) {
  start();
  for (int c : {40014, 40016, 40015, 40157, 40006, 40095, 40096, 40138}) EXPECT_TRUE(enabled(c)) << c;
  for (int c : {40009, 40122, 40044, 40021, 40027, 40125, 40022, 40037, 40042, 40017, 40100, 40154, 40215,
                40099, 40150, 40180, 40159})
    EXPECT_FALSE(enabled(c)) << c;
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  send(40096);  // peak detection
  EXPECT_EQ(S->Plot_Mode, "calculation");
  EXPECT_FALSE(enabled(40180));
  EXPECT_TRUE(enabled(40092) && enabled(40093));
  send(40097);
  send(40138);  // background from the single plot
  EXPECT_TRUE(enabled(40159));
  send(40139);
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->Plot_Mode, "multi");
  send(40138);  // background from several patterns
  EXPECT_FALSE(enabled(40159));
  EXPECT_TRUE(enabled(40144) && enabled(40002));
  for (int c : {40014, 40027, 40105, 40154}) EXPECT_FALSE(enabled(c)) << c;
  send(40139);
  ASSERT_GE(S->nperfiles, 2);
  for (auto& p : S->ProfilePat) p.t_sample = 300;
  for (int c : {40225, 40224}) wkit::WMenuSetState(c, wkit::MenuState::Enabled, 1);
  send(40031);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  EXPECT_TRUE(enabled(40225) && enabled(40224));
  EXPECT_FALSE(enabled(40031));
  EXPECT_TRUE(enabled(40125) && enabled(40227));
  send(40125);
  ASSERT_EQ(S->Plot_Mode, "graph3dsurf");
  EXPECT_FALSE(enabled(40225) || enabled(40224) || enabled(40125));
  EXPECT_TRUE(enabled(40031));
  profile(files.prf);  // a profile result beside them: the satellites
  Set_Menus_Edit_Mode(*S, 2);
  EXPECT_TRUE(enabled(40180));
}

// Each plot mode takes moves and presses; a release comes only from the
// left press to itself, also when both wait in the queue, so a drag still
// zooms.
TEST_F(PlotCommands, PlotModesTakeReleasesOnlyWhileTheLeftButtonIsHeld) {
  using K = wkit::MessageKind;
  start();
  profile(files.prf);
  ASSERT_EQ(S->Plot_Mode, "single");
  auto taken = [] {
    return std::vector<bool>{wkit::message_enabled(K::MouseMove), wkit::message_enabled(K::ButtonDown),
                             wkit::message_enabled(K::ButtonUp)};
  };
  const std::vector<bool> moves_and_presses{true, true, false};
  EXPECT_EQ(taken(), moves_and_presses);
  pointer(*S, K::ButtonDown, 500, 400, 1);
  EXPECT_TRUE(wkit::message_enabled(K::ButtonUp));
  pointer(*S, K::ButtonUp, 500, 400, 1);
  EXPECT_FALSE(wkit::message_enabled(K::ButtonUp));
  for (int mode : {0, 1, 2, 3}) {
    pointer(*S, K::ButtonDown, 500, 400, 1);
    Set_Menus_Edit_Mode(*S, mode);
    EXPECT_EQ(taken(), moves_and_presses) << mode;
  }
  Set_Menus_Graph2D(*S, false);
  EXPECT_EQ(taken(), moves_and_presses);
  const View before = S->shown_view();
  wkit::clear_messages();
  for (auto [kind, x] : {std::pair{K::ButtonDown, 400.0f}, {K::MouseMove, 700.0f}, {K::ButtonUp, 700.0f}}) {
    wkit::Message m;
    m.kind = kind, m.value1 = kind == K::MouseMove ? 0 : 1, m.x = x, m.y = kind == K::ButtonDown ? 300.0f : 500.0f;
    wkit::post_message(m);
  }
  for (wkit::Message m = wkit::peek_message(); m.kind != K::None; m = wkit::peek_message()) Ihand_WinRoot(*S, m);
  EXPECT_FALSE(S->Zoom_Active);
  EXPECT_LT(S->Plot_Xmax - S->Plot_Xmin, before.x_max - before.x_min);
  EXPECT_FALSE(wkit::message_enabled(K::ButtonUp));
  Reset_Menus(*S);
  EXPECT_EQ(taken(), (std::vector<bool>{false, false, false}));
}

// In a plot word of no 2-D plot (the detector view's contour word, or an
// unknown one) the main window's mouse does nothing: no read-out, no zoom, no
// remake on the right button.
TEST_F(PlotCommands, MouseDoesNothingInAPlotWordOfNoTwoDPlot) {
  using K = wkit::MessageKind;
  start();
  profile(files.prf);
  ASSERT_EQ(S->Plot_Mode, "single");
  const View before = S->shown_view();
  for (const char* mode : {"graph_2dcontour", "no such mode"}) {
    S->Plot_Mode = mode;
    wkit::status_bar_text(0, 3, "kept");
    pointer(*S, K::MouseMove, 500, 400);
    EXPECT_EQ(wkit::status_bar_text(0, 3), "kept") << mode;
    pointer(*S, K::ButtonDown, 400, 300, 1);
    pointer(*S, K::MouseMove, 700, 500);
    pointer(*S, K::ButtonUp, 700, 500, 1);
    EXPECT_FALSE(S->Zoom_Active) << mode;
    EXPECT_EQ(S->Plot_Xmin, before.x_min) << mode;
    EXPECT_EQ(S->Plot_Xmax, before.x_max) << mode;
    EXPECT_EQ(S->Plot_Ymax, before.y_max) << mode;
    pointer(*S, K::ButtonDown, 500, 400, 3);
    EXPECT_EQ(S->Plot_Mode, mode);
  }
}

// The legends of a first profile on a general abscissa: the file's two, or
// its x legend alone, or the defaults; a word outside the legend table is
// the x space with the legends as they were and the X space menu cleared.
TEST_F(PlotCommands, FirstProfileLegendsAndAWordOutsideTheTable) {
  start();
  struct Case {
    std::string word, x, y, want_x, want_y;
  };
  const Case cases[] = {
      {"Distance", "r (A)", "G(r) obs", "r (A)", "G(r) obs"},
      {"Distance", " ", "G(r) obs", "Distance(R) (Angstroms)", "G(R)"},
      {"Energy", "E (keV)", " ", "E (keV)", "F(Energy)."},
      {"2theta", "Two theta", "Counts", "2theta (deg)", "Intensity (arb. units)"},
  };
  for (const Case& c : cases) {
    Diffraction_Pattern pat;
    PRF_Reflections refl;
    pat.scat_var = c.word, pat.legend_x = c.x, pat.legend_y = c.y;
    int code = -1;
    std::string message;
    Set_Profiles_Xspace(*S, pat, refl, code, message);
    EXPECT_EQ(code, 0) << c.word;
    EXPECT_EQ(message, "noerror");
    EXPECT_EQ(S->Xspace.Present, c.word);
    EXPECT_EQ(S->Xspace.Plot_XLegend, c.want_x) << c.word << " " << c.x;
    EXPECT_EQ(S->Xspace.Plot_YLegend, c.want_y) << c.word << " " << c.y;
  }
  EXPECT_EQ(wkit::WMenuGetState(40042, wkit::MenuState::Checked), 1);
  Set_Axis_Legends(*S, "Wavenumber");
  EXPECT_EQ(S->Xspace.Present, "Wavenumber");
  EXPECT_EQ(S->Xspace.Plot_XLegend, "2theta (deg)");
  EXPECT_EQ(S->Xspace.Plot_YLegend, "Intensity (arb. units)");
  for (int c : {40042, 40043, 40017, 40089, 40081}) EXPECT_EQ(wkit::WMenuGetState(c, wkit::MenuState::Checked), 0) << c;
  for (int c : {40017, 40089, 40081, 40087, 40088}) EXPECT_FALSE(enabled(c)) << c;
}

// The word of a new profile is taken as the file gave it: another case or a
// leading blank is a word of no row, only trailing blanks go.
TEST_F(PlotCommands, NewProfileWordsAreComparedExactly) {
  start();
  auto fit = [&](const std::string& word, std::string& message) {
    Diffraction_Pattern pat;
    PRF_Reflections refl;
    pat.scat_var = word;
    int code = 0;
    Set_Profiles_Xspace(*S, pat, refl, code, message);
    return code;
  };
  std::string message;
  for (const std::string word : {"2Theta", " 2theta", "tof"}) {
    EXPECT_EQ(fit(word, message), -1) << word;
    EXPECT_EQ(message, "Unknown scattering variable: " + word);
    EXPECT_EQ(S->Xspace.Present, "----") << word;
  }
  profile(files.prf);
  ASSERT_EQ(S->Xspace.Present, "2theta");
  EXPECT_EQ(fit("TOF", message), -1);
  EXPECT_EQ(message, "Present space: 2theta, file in TOF,\rIt is not possible to merge different scattering variables ");
  EXPECT_EQ(fit("2theta   ", message), 0);
  EXPECT_EQ(message, "noerror");
  for (const std::string word : {"2THETA", "Tof", " Energy"}) {
    EXPECT_EQ(fit(word, message), -1) << word;
    EXPECT_EQ(message, "Unknown scattering variable: " + word);
  }
  // A leading blank is kept in the present x space and matches no legend row.
  Set_Axis_Legends(*S, " 2theta");
  EXPECT_EQ(S->Xspace.Present, " 2theta");
  EXPECT_EQ(wkit::WMenuGetState(40042, wkit::MenuState::Checked), 0);
  EXPECT_FALSE(enabled(40087));
}

// A TOF file into a d-space list with Dtt1 = 0 asks for its constants; OK
// with Dtt2 untouched keeps Dtt2 as it was, however small.
TEST_F(PlotCommands, ConstantsDialogOfANewTofProfileKeepsAnUntouchedDtt2) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_GE(S->nperfiles, 1);
  for (auto& p : S->ProfilePat) p.wavelengths[0] = 1.5406f;
  answered(40017, "");
  ASSERT_EQ(S->Xspace.Present, "d-space");
  Diffraction_Pattern pat;
  PRF_Reflections refl;
  pat.scat_var = "TOF";
  pat.npts = 2, pat.x = {10000, 20000}, pat.y = {1, 2};
  pat.wavelengths[0] = 0.0f, pat.wavelengths[1] = -1.2345678e-6f;
  refl.File_Name = "bank1.tof";
  wkit::set_script(script("field 1316 134 7000\nbutton 1 134\n"));
  int code = -1;
  std::string message;
  Set_Profiles_Xspace(*S, pat, refl, code, message);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(code, 0) << message;
  EXPECT_EQ(pat.wavelengths[0], 7000.0f);
  EXPECT_EQ(pat.wavelengths[1], -1.2345678e-6f);
}

// Without a control file chosen with its button, the sequence script takes
// the typed code and the platform's ending (a batch file on Windows).
TEST_F(PlotCommands, SequenceScriptOfATypedCodeTakesThePlatformEnding) {
  start();
  const fs::path dir = files.dir / "seq_script";
  fs::create_directories(dir);
  fs::current_path(dir);
  for (const char* word : {"WIND", "LINU"}) {
    S->Config.Platform_Word = word;
    fs::remove(dir / "brc_ZDVRseq.bat"), fs::remove(dir / "brc_ZDVRseq.sh");
    wkit::set_script(script("field 1326 151 brc\nfield 1407 151 brc.xy\nfield 1736 151 1\nbutton 1 151\n"));
    std::vector<std::string> args;
    std::string message;
    EXPECT_EQ(Run_Temperature_Sequence(*S, args, message), 0) << message;
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    const fs::path made = dir / (std::string(word) == "WIND" ? "brc_ZDVRseq.bat" : "brc_ZDVRseq.sh");
    const fs::path other = dir / (std::string(word) == "WIND" ? "brc_ZDVRseq.sh" : "brc_ZDVRseq.bat");
    ASSERT_TRUE(fs::exists(made)) << word;
    EXPECT_FALSE(fs::exists(other)) << word;
    std::ifstream in(made);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "zdvk seq brc brc.xy      1      2 N N N N N") << word;
  }
  // A last number of seven digits stands whole in the script.
  wkit::set_script(script("field 1326 151 brc\nfield 1407 151 brc.xy\nfield 1401 151 999999\n"
                          "field 1402 151 1234567\nfield 1736 151 1\nbutton 1 151\n"));
  std::vector<std::string> args;
  std::string message;
  EXPECT_EQ(Run_Temperature_Sequence(*S, args, message), 0) << message;
  wkit::end_script();
  std::ifstream in(dir / "brc_ZDVRseq.sh");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "zdvk seq brc brc.xy 999999 1234567 N N N N N");
}

// A control file chosen with its button goes into field 1326 with its folder
// and without its extension; the sequence script lands beside it, a name
// with blanks or shell characters quoted as one word.
TEST_F(PlotCommands, SequenceScriptOfAChosenControlFileStandsBesideIt) {
  start();
  const fs::path dir = files.dir / "seq dir";
  fs::create_directories(dir);
  fs::copy_file(files.dir / "brucite" / "brucite.pcr", dir / "bru.pcr", fs::copy_options::overwrite_existing);
  const std::string code = (dir / "bru").string();
  for (const char* word : {"LINU", "WIND"}) {
    S->Config.Platform_Word = word;
    const bool bat = std::string(word) == "WIND";
    wkit::set_script(script("button 1400 151\nselector " + (dir / "bru.pcr").string() +
                            "\nfield 1407 151 bru_.xy\nfield 1403 151 1\nfield 1736 151 1\nbutton 1 151\n"));
    std::vector<std::string> args;
    std::string message;
    EXPECT_EQ(Run_Temperature_Sequence(*S, args, message), 0) << message;
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], code) << word;
    std::ifstream in(code + (bat ? "_ZDVRseq.bat" : "_ZDVRseq.sh"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "zdvk seq " + (bat ? "\"" + code + "\"" : "'" + code + "'") + " bru_.xy      1      2 Y N N N N")
        << word;
  }
  const std::pair<std::string, std::string> sh[] = {
      {"bru", "bru"}, {"/data/x_1.dat", "/data/x_1.dat"}, {"", ""}, {"a;rm x", "'a;rm x'"}, {"it's", "'it'\\''s'"}};
  for (const auto& [w, q] : sh) EXPECT_EQ(Script_Word(w, false), q) << w;
  EXPECT_EQ(Script_Word("C:\\50% run&x", true), "\"C:\\50%% run&x\"");
}

// Run Zandrovi's selector opens on the last control file; cancelled, the
// run's box says so.  The sequential run keeps the temperature file's folder.
TEST_F(PlotCommands, RunsOfTheMainProgramAndTheirFiles) {
  start();
  S->Config.Last_Control_File = (files.dir / "brucite" / "brucite.pcr").string();
  answered(40135, "selector\nbox 1 Error loading PRF file ...\n");
  EXPECT_EQ(wkit::last_selector_name(), S->Config.Last_Control_File);
  // A single-pattern job finds the code's .dat or .int file; beside a .csv
  // file of the code only, the data file is asked for (cancelled here).
  const fs::path csv = files.dir / "csv_only";
  fs::create_directories(csv);
  fs::copy_file(files.dir / "brucite" / "brucite.pcr", csv / "bru.pcr", fs::copy_options::overwrite_existing);
  std::ofstream(csv / "bru.csv") << "10,1\n";
  S->Config.Last_Data_File = "last.dat";
  answered(40135, "selector " + (csv / "bru.pcr").string() + "\nselector\nbox 1 Error loading PRF file ...\n");
  EXPECT_EQ(wkit::last_selector_name(), "last.dat");
  EXPECT_EQ(wkit::last_selector_filter(),
            "Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|");
  fs::current_path(files.dir);
  // A data file or a temperature file in another folder leaves the control
  // file's folder current.
  fs::create_directories(files.dir / "temps");
  const std::string temps = (files.dir / "temps" / "brucite.tem").string();
  std::ofstream(temps) << "10\n20\n";
  std::ofstream(files.dir / "temps" / "bru.xy") << "10 1\n";
  answered(40135, "selector " + (csv / "bru.pcr").string() + "\nselector " + (files.dir / "temps" / "bru.xy").string() +
                      "\nbox 1\nbox 1 Error loading PRF file ...\n");
  EXPECT_EQ(fs::current_path(), fs::canonical(csv));
  fs::current_path(files.dir);
  wkit::set_script(script("button 1400 151\nselector " + (files.dir / "brucite" / "brucite.pcr").string() +
                          "\nfield 1407 151 brc.xy\nbutton 1711 151\nselector " + temps + "\nbutton 1 151\n"));
  std::vector<std::string> args;
  std::string message;
  EXPECT_EQ(Run_Temperature_Sequence(*S, args, message), 0) << message;
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(fs::current_path(), fs::canonical(files.dir / "brucite"));
  ASSERT_GE(args.size(), 2u);
  EXPECT_EQ(args[args.size() - 2], "-temp");
  EXPECT_EQ(args.back(), temps);
  // An exposure of the main window while the dialog is up repaints it.
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  const wkit::Picture drawn = wkit::shown_picture(0);
  paint_over_the_main_window_at_the_probe();
  wkit::set_script(script("probe paint\nbutton 2 151\n"));
  EXPECT_EQ(Run_Temperature_Sequence(*S, args, message), -1);
  EXPECT_EQ(message, "Cancelled");
  wkit::set_script_probe({});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(wkit::shown_picture(0).pixels, drawn.pixels) << "the exposed main window is repainted";
  // Beside both, the .dat file is the one taken (no data file is asked for).
  const fs::path both = files.dir / "dat_and_int";
  fs::create_directories(both);
  fs::copy_file(files.dir / "brucite" / "brucite.pcr", both / "bru.pcr", fs::copy_options::overwrite_existing);
  std::ofstream(both / "bru.dat") << "10 1\n";
  std::ofstream(both / "bru.int") << "10 1\n";
  const auto path = platform::get_env("PATH");
  platform::set_env("PATH", (files.dir / "bin").string());  // no main program: the run stops after the choice
  answered(40135, "selector " + (both / "bru.pcr").string() + "\nbox 1 The main program\nbox 1 Error loading PRF file ...\n");
  if (path) platform::set_env("PATH", *path);
  EXPECT_EQ(S->Config.Last_Data_File, (both / "bru.dat").string());
}

// The runs' results replace the list, and only they: a cancelled selector
// or a run that cannot start leaves the loaded profiles and their display;
// the pair-distribution result takes the legends of a profile file
// ("G(R) x 1000") and leaves the Info Window open.
TEST_F(PlotCommands, RunResultsReplaceTheList) {
  start();
  static Windowed_Messages::Kit_Messages messages;
  platform::set_message_service(&messages);
  profile(files.prf);
  send(40102);  // a copy of it
  ASSERT_EQ(S->nperfiles, 2);
  const std::string mode = S->Plot_Mode, present = S->Xspace.Present;
  const int second_points = S->ProfilePat[1].npts;
  const fs::path no_main = files.dir / "no main program";
  fs::create_directories(no_main);
  fs::copy_file(files.dir / "brucite" / "brucite.pcr", no_main / "bru.pcr", fs::copy_options::overwrite_existing);
  std::ofstream(no_main / "bru.dat") << "10 1\n";
  const auto path = platform::get_env("PATH");
  platform::set_env("PATH", (files.dir / "bin").string());
  for (const std::string& steps : {std::string("selector\n"),
                                   "selector " + (no_main / "bru.pcr").string() + "\nbox 1 The main program\n"}) {
    SCOPED_TRACE(steps);
    answered(40135, steps + "box 1 Error loading PRF file ...\n");
    ASSERT_EQ(S->nperfiles, 2);
    EXPECT_EQ(S->ProfilePat[1].npts, second_points);
    EXPECT_EQ(S->Plot_Mode, mode);
    EXPECT_EQ(S->Xspace.Present, present);
    EXPECT_TRUE(enabled(40037));  // Delete profiles: the list is still there
  }
  if (path) platform::set_env("PATH", *path);
  TELK_Messages::Write_Scroll_Text(" a line of the fit");

  const fs::path pdf = files.dir / "pdf run";
  fs::create_directories(pdf);
  std::ofstream(pdf / "nacl.tkr") << "TITLE fixture\n";
  {
    std::ofstream g(files.dir / "gcalc.prf");
    g << "Title: Observed-Calculated PDF(r) for nacl.pdf\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n"
         "NPOINTS:      4\nLegend_X    Distance(Angstroms)\nLegend_Y      G(R)\n";
    for (int i = 0; i < 4; ++i) g << "  " << 1.0 + 0.1 * i << "  " << 0.5 * i << "  0.01  " << 0.4 * i << "\n";
  }
  const std::string program = (files.dir / "suite" / S->Config.Pdf_Program).string();
  std::ofstream(program) << "#!/bin/sh\n[ \"$2\" = calcp ] && cp '" << (files.dir / "gcalc.prf").string()
                         << "' \"${1%.tkr}.prf\"\n";
  fs::permissions(program, fs::perms::owner_all);
  // The program starts through the console prefix (here one that notes its
  // words and runs them).
  const fs::path console = files.dir / "bin" / "console";
  std::ofstream(console) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (files.dir / "console.argv").string()
                         << "'\nexec \"$@\"\n";
  fs::permissions(console, fs::perms::owner_all);
  S->Config.Console_Prefix = console.string() + " ";
  ASSERT_EQ(S->nperfiles, 2);
  // What dialog 119 and the preferences chose stays through the run, and so
  // does the last stagger: the list is emptied and the menus reset, no more.
  S->Ops.PRF_ShowYcal = S->Ops.PRF_ShowRefl = false;
  S->Prefs.QV_Flag = false;
  S->Ops.Last_Shift_X = 0.5f, S->Ops.Last_Shift_Y = 7.0f;
  answered(40207, "selector " + (pdf / "nacl.tkr").string() + "\n");
  EXPECT_FALSE(S->Ops.PRF_ShowYcal || S->Ops.PRF_ShowRefl || S->Prefs.QV_Flag);
  EXPECT_TRUE(S->Ops.PRF_ShowDiff);
  EXPECT_FLOAT_EQ(S->Ops.Last_Shift_X, 0.5f);
  EXPECT_FLOAT_EQ(S->Ops.Last_Shift_Y, 7.0f);
  EXPECT_EQ(fs::current_path(), pdf);  // the folder of the chosen file
  {
    std::ifstream in(files.dir / "console.argv");
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    EXPECT_EQ(words, (std::vector<std::string>{program, "nacl.tkr", "calcp"}));
  }
  ASSERT_EQ(S->nperfiles, 1);
  EXPECT_EQ(text::strip(S->ProfilePat.front().scat_var), "Distance");
  EXPECT_EQ(S->Xspace.Present, "Distance");
  EXPECT_EQ(S->Xspace.Plot_YLegend, "G(R) x 1000");
  EXPECT_TRUE(S->ProfilePRFloaded);
  EXPECT_EQ(S->Plot_Mode, "single");
  int info_windows = 0;
  for (int h = 1; h < 200; ++h) info_windows += wkit::window_exists(h) && wkit::window_title(h) == "Info Window";
  EXPECT_EQ(info_windows, 1);
  TELK_Messages::Close_Scroll_Window();
  platform::set_message_service(nullptr);
  fs::remove(program);
}

// A cancelled run keeps the list and the messages' Info Window open.
TEST_F(PlotCommands, RunsKeepTheInfoWindowOpen) {
  start();
  static Windowed_Messages::Kit_Messages messages;
  platform::set_message_service(&messages);
  profile(files.prf);
  TELK_Messages::Write_Scroll_Text(" a line of the fit");
  auto info_windows = [] {
    int n = 0;
    for (int h = 1; h < 200; ++h) n += wkit::window_exists(h) && wkit::window_title(h) == "Info Window";
    return n;
  };
  ASSERT_EQ(info_windows(), 1);
  answered(40135, "selector\nbox 1 Error loading PRF file ...\n");
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_EQ(info_windows(), 1);
  TELK_Messages::Close_Scroll_Window();
  platform::set_message_service(nullptr);
}

// A peak-fit control file that cannot be read is refused, after the
// selector of its two kinds: the reader's box names what failed, then the
// command's bare text.
TEST_F(PlotCommands, PeakFitFileRefusedByItsSelector) {
  start();
  profile(files.prf);
  send(40095);
  const std::string bad = (files.dir / "bad.pik").string();
  std::ofstream(bad) << "title only\n! Ang_init\n 10 20 0 0 5 0 0 0 0 0 0 0\n";
  const std::size_t before = S->Shown_Boxes.size();
  answered(40224, "selector " + bad + "\nbox 1\nbox 1 Error Reading the PIK file!\n");
  EXPECT_EQ(wkit::last_selector_filter(), "Input PIK/NEW File (*.pik,*.new)|*.pik;*.new|");
  ASSERT_EQ(S->Shown_Boxes.size(), before + 2);
  EXPECT_EQ(S->Shown_Boxes[before], " => Error at reading: Lambda1,Lambda2 or d2tof ! ");
  EXPECT_EQ(S->Shown_Boxes.back(), "Error Reading the PIK file!");
}

// A time-of-flight control file of one corundum peak in bank 1 of corundum_2banks.gsa.
const char* const Corundum_Pik =
    "Corundum bank 1, one peak\n"
    "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent\n"
    "     11700.0000     12300.0000     2     1    50     0     0     0     0    70     0     0\n"
    "   5000.000000  <=  d to T.O.F. coefficient\n"
    "!  Global Profile Parameters:\n"
    "        0.3000     1      <= Global-Alpha &  Flag\n        0.0500     1\n        0.0000     0\n"
    "       20.0000     1\n        0.0000     0\n        0.0000     0\n"
    "!  Background Parameters:\n    11700.0000      200.0000     1\n    12300.0000      200.0000     1\n"
    "!  Reflection Parameters:\n    11975.0000   500000.0000  0 0 0 0   1 1 0 0 0 0\n";

// A fit puts the calculated, difference and reflection curves on again
// (the constant-wavelength fit takes the background curve off); the
// time-of-flight box shows the initial chi2 and the outcome on two lines.
TEST_F(PlotCommands, FitsShowTheirCurvesAndTheirOutcome) {
  start();
  const fs::path dir = files.dir / "fits";
  fs::create_directories(dir);
  const fs::path src = fs::path(TELK_SOURCE_DIR);
  fs::copy_file(src / "examples" / "brucite" / "brucite.xy", dir / "brucite.xy", fs::copy_options::overwrite_existing);
  fs::copy_file(src / "examples" / "brucite" / "fit001.pik", dir / "fit001.pik", fs::copy_options::overwrite_existing);
  fs::copy_file(src / "main" / "cycle" / "tests" / "data" / "tof" / "corundum_2banks.gsa", dir / "corundum.gss",
                fs::copy_options::overwrite_existing);
  std::ofstream(dir / "corundum.pik")
      << Corundum_Pik;
  // The lines of the time-of-flight fit's scroll window.
  struct Lines : Windowed_Messages::Kit_Messages {
    std::vector<std::string> all;
    void append_line(int handle, const std::string& line) override {
      all.push_back(line);
      Kit_Messages::append_line(handle, line);
    }
  } lines;
  // The Info Window goes with the service that opened it, also when an
  // assertion ends the test early: later tests count the windows.
  struct Release {
    ~Release() {
      TELK_Messages::Close_Scroll_Window();
      platform::set_message_service(nullptr);
    }
  } release;
  int cw_iterations = 0;
  for (const bool tof : {false, true}) {
    SCOPED_TRACE(tof ? "time of flight" : "constant wavelength");
    start();
    if (tof) {
      platform::set_message_service(&lines);
      answered(40014, "selector " + (dir / "corundum.gss").string() + "\nfield 1599 104 1\nbutton 1 104\n");
    } else {
      wkit::set_script({});
      Open_Data_Files(*S, (dir / "brucite.xy").string());
      wkit::end_script();
      Plot_ReMake(*S);
    }
    ASSERT_EQ(S->nperfiles, 1);
    S->Ops.PRF_ShowYcal = S->Ops.PRF_ShowDiff = S->Ops.PRF_ShowRefl = false;
    S->Ops.PRF_ShowBackg = true;
    send(40095);
    answered(40224, "selector " + (dir / (tof ? "corundum.pik" : "fit001.pik")).string() + "\nbutton 1 " +
                        (tof ? "178" : "170") + "\nbox 1 Final   Chi2:\n");
    EXPECT_TRUE(S->Ops.PRF_ShowYcal && S->Ops.PRF_ShowDiff && S->Ops.PRF_ShowRefl);
    EXPECT_EQ(S->Ops.PRF_ShowBackg, tof);
    ASSERT_FALSE(S->Shown_Boxes.empty());
    const std::string box = S->Shown_Boxes.back();
    ASSERT_EQ(box.rfind("Initial Chi2:", 0), 0u) << box;
    EXPECT_EQ(std::count(box.begin(), box.end(), '\r'), tof ? 2 : 1) << box;
    if (tof) {
      EXPECT_EQ(box.find('\r'), 26u) << box;
      // The iteration lines count on from those of the constant-wavelength fit.
      TELK_Messages::Close_Scroll_Window();
      platform::set_message_service(nullptr);
      const auto first = std::find_if(lines.all.begin(), lines.all.end(), [](const std::string& l) {
        return l.rfind(" => Iteration number:", 0) == 0;
      });
      ASSERT_NE(first, lines.all.end());
      EXPECT_EQ(std::stoi(first->substr(22, 6)), cw_iterations + 1) << *first;
    } else {
      cw_iterations = Fit_State().Fit.Iter_Count;
      EXPECT_GT(cw_iterations, 0);
    }
  }
}

// The control file a fit writes carries the cycles of its set-up, not those
// of the file it was loaded from (nor none after peaks picked by mouse).
TEST_F(PlotCommands, FitControlFileKeepsTheCyclesOfItsSetUp) {
  start();
  const fs::path dir = files.dir / "cycles";
  fs::create_directories(dir);
  const fs::path src = fs::path(TELK_SOURCE_DIR);
  fs::copy_file(src / "main" / "cycle" / "tests" / "data" / "tof" / "corundum_2banks.gsa", dir / "corundum.gss",
                fs::copy_options::overwrite_existing);
  std::ofstream(dir / "corundum.pik")
      << Corundum_Pik;
  answered(40014, "selector " + (dir / "corundum.gss").string() + "\nfield 1599 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 1);
  send(40095);
  answered(40224, "selector " + (dir / "corundum.pik").string() + "\nfield 1051 178 7\nbutton 1 178\nbox 2 Convergence not reached\nbox 1 Final   Chi2:\n");
  Peak_Fit_Parameters P;
  std::string message;
  ASSERT_TRUE(Read_Pik_File((dir / "corundum_01.pik").string(), P, message)) << message;
  EXPECT_EQ(P.Ncyc, 7);
  EXPECT_EQ(Fit_State().Fit_Cycles, 7);
  TELK_Messages::Close_Scroll_Window();
}

// A loaded control file leaves the set-up's "Number of Cycles" as it was:
// the field shows the cycles of the session (30 after a clear), not the
// file's 50, and OK on the untouched field fits with them.
TEST_F(PlotCommands, LoadedControlFileLeavesTheSetUpCycles) {
  start();
  const fs::path dir = files.dir / "cycles_kept";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main" / "cycle" / "tests" / "data" / "tof" / "corundum_2banks.gsa",
                dir / "corundum.gss", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "corundum.pik") << Corundum_Pik;
  answered(40014, "selector " + (dir / "corundum.gss").string() + "\nfield 1599 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 1);
  send(40095);
  ASSERT_EQ(Fit_State().Fit_Cycles, 30);
  int shown = -1;
  wkit::set_script_probe([&shown](const std::string&) {
    wkit::WDialogSelect(178);
    wkit::WDialogGetInteger(1051, shown);
  });
  answered(40224, "selector " + (dir / "corundum.pik").string() + "\nprobe cycles\nbutton 2 178\n");
  wkit::set_script_probe({});
  EXPECT_EQ(S->Pik.Ncyc, 50);
  EXPECT_EQ(shown, 30);
  EXPECT_EQ(Fit_State().Fit_Cycles, 30);
}

// Each peak's own profile after a fit holds the whole pseudo-Voigt on the
// background, also more than 40 widths away from the peak (where the fit's
// model leaves it out), both lines of the doublet.
TEST_F(PlotCommands, IndividualPeaksOverTheWholeRange) {
  start();
  const fs::path dir = files.dir / "indiv";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "brucite.xy", dir / "brucite.xy",
                fs::copy_options::overwrite_existing);
  std::ofstream(dir / "wide.pik")
      << "Brucite (001), a wide range\n"
         "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
         "   10.0000   28.0000     2     1    30     0     0     0     0    70     0     0\n"
         "    1.540560    1.544390  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n"
         "      0.500000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n!  Background Parameters:\n       10.0000     1500.0000     1\n"
         "       28.0000     1500.0000     1\n!  Reflection Parameters:\n"
         "     18.560000     20000.000      0.150000      0.500000  1  1  1  1\n";
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  send(40095);
  answered(40224, "selector " + (dir / "wide.pik").string() + "\nfield 1738 170 1\nbutton 1 170\nbox 1\n");
  ASSERT_EQ(S->nperfiles, 2);
  const auto& f = Fit_State().Fit;
  const auto& peak = S->ProfilePat[1];
  // The peak's entry copies the fitted pattern, its calculated curve too.
  EXPECT_TRUE(peak.y_calc == S->ProfilePat[0].y_calc && peak.y_calc_allocated);
  const float P = f.Fit_Vector.Values[11], A = f.Fit_Vector.Values[12], fw = f.Fit_Vector.Values[13], eta = f.Fit_Vector.Values[14];
  ASSERT_GT(fw, 0);
  // With U, V, W, Z, Eta0 and X all 0 the widths and mixings are the shifts.
  const double r = 1.544390 / 1.540560, t2 = std::asin(std::sin(P * M_PI / 360) * r) * 360 / M_PI;
  auto pv = [&](double dx) {
    const double g = 0.93943727 / fw * std::exp(-std::pow(1.6651093 * dx / fw, 2));
    return eta * 0.63661975 * fw / (4 * dx * dx + fw * fw) + (1 - eta) * (std::fabs(dx) > 6 * fw ? 0 : g);
  };
  int far = 0;
  for (int i = 0, n = 0; i < peak.npts; ++i) {
    const double x = peak.x[static_cast<std::size_t>(i)];
    if (!(x > 10 && x < 28)) continue;
    const double want = A / 1.5 * (pv(x - P) + 0.5 * pv(x - t2)) + f.Fit_Bgr[static_cast<std::size_t>(n++)];
    EXPECT_NEAR(peak.y[static_cast<std::size_t>(i)], want, 1e-3 * want + 1e-3) << x;
    if (std::fabs(x - P) > 40 * fw) ++far;
  }
  EXPECT_GT(far, 100);
}

// A fit shows the pattern as a profile result, the pattern keeping its
// kind: after "Clear all" of the profile fitting a remade plot no longer
// takes it for one.
TEST_F(PlotCommands, FittedPatternKeepsItsKind) {
  start();
  const fs::path dir = files.dir / "kind";
  fs::create_directories(dir);
  const fs::path bru = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  fs::copy_file(bru / "brucite.xy", dir / "brucite.xy", fs::copy_options::overwrite_existing);
  fs::copy_file(bru / "fit001.pik", dir / "fit001.pik", fs::copy_options::overwrite_existing);
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  const std::string kind = S->ProfilePRF[0].Kind;
  send(40095);
  answered(40224, "selector " + (dir / "fit001.pik").string() + "\nbutton 1 170\nbox 1 Final   Chi2:\n");
  EXPECT_TRUE(S->ProfilePRFloaded && S->ProfilePRFactive == 1);
  EXPECT_EQ(S->ProfilePRF[0].Kind, kind);
  send(40146);
  Plot_ReMake(*S);
  EXPECT_FALSE(S->ProfilePRFloaded);
}

// The fit reports in its boxes, scroll window and files: the first field of
// the status bar keeps the hint of the fitting tool.
TEST_F(PlotCommands, FitLeavesTheStatusBarAlone) {
  start();
  const fs::path dir = files.dir / "status";
  fs::create_directories(dir);
  const fs::path bru = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  fs::copy_file(bru / "brucite.xy", dir / "brucite.xy", fs::copy_options::overwrite_existing);
  fs::copy_file(bru / "fit001.pik", dir / "fit001.pik", fs::copy_options::overwrite_existing);
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  send(40095);
  const std::string before = wkit::status_bar_text(0, 1);
  answered(40224, "selector " + (dir / "fit001.pik").string() + "\nbutton 1 170\nbox 1 Final   Chi2:\n");
  ASSERT_TRUE(Fit_State().Peak_Fit_Done);
  EXPECT_EQ(wkit::status_bar_text(0, 1), before);
}

// So does the time-of-flight fit, whether its control file is written (the
// first free name beside the data) or all the names are taken (the box says so).
TEST_F(PlotCommands, TofFitLeavesTheStatusBarAlone) {
  const fs::path dir = files.dir / "tof_status";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main" / "cycle" / "tests" / "data" / "tof" / "corundum_2banks.gsa",
                dir / "corundum.gss", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "corundum.pik") << Corundum_Pik;
  const std::string base = (dir / "corundum").string();
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "all names taken" : "written");
    start();
    answered(40014, "selector " + (dir / "corundum.gss").string() + "\nfield 1599 104 1\nbutton 1 104\n");
    ASSERT_EQ(S->nperfiles, 1);
    send(40095);
    const std::string before = wkit::status_bar_text(0, 1);
    answered(40224, "selector " + (dir / "corundum.pik").string() + "\nbutton 1 178\nbox 1 Final   Chi2:\n" +
                        (taken ? "box 1 All the names\n" : ""));
    TELK_Messages::Close_Scroll_Window();
    EXPECT_EQ(wkit::status_bar_text(0, 1), before);
    ASSERT_FALSE(S->Shown_Boxes.empty());
    if (taken) {
      EXPECT_EQ(S->Shown_Boxes.back(), "All the names " + base + "_01.pik to " + base + "_99.pik are taken");
    } else {
      EXPECT_EQ(S->Shown_Boxes.back().rfind("Initial Chi2:", 0), 0u) << S->Shown_Boxes.back();
      Peak_Fit_Parameters P;
      std::string message;
      ASSERT_TRUE(Read_Pik_File(base + "_01.pik", P, message)) << message;
      EXPECT_TRUE(P.Tof);
      EXPECT_EQ(P.Npeak, 1);
      for (int k = 2; k <= 99; ++k) std::ofstream(base + (k < 10 ? "_0" : "_") + std::to_string(k) + ".pik");
    }
  }
}

// After a fit the window stays in the profile-fitting tool, with and
// without the profiles of the single peaks: the right button shows the
// whole pattern again and keeps the refined set for a repeat.
TEST_F(PlotCommands, FitLeavesTheWindowInTheProfileFittingTool) {
  start();
  const fs::path dir = files.dir / "fitmode";
  fs::create_directories(dir);
  const fs::path bru = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  fs::copy_file(bru / "brucite.xy", dir / "brucite.xy", fs::copy_options::overwrite_existing);
  fs::copy_file(bru / "fit001.pik", dir / "fit001.pik", fs::copy_options::overwrite_existing);
  for (const bool peaks : {false, true}) {
    wkit::set_script({});
    Clear_All_Profiles(*S);
    Open_Data_Files(*S, (dir / "brucite.xy").string());
    wkit::end_script();
    Plot_ReMake(*S);
    send(40095);
    answered(40224, "selector " + (dir / "fit001.pik").string() + (peaks ? "\nfield 1738 170 1" : "") +
                        "\nbutton 1 170\nbox 1 Final   Chi2:\n");
    ASSERT_TRUE(Fit_State().Peak_Fit_Done) << peaks;
    EXPECT_EQ(S->nperfiles > 1, peaks);
    EXPECT_EQ(S->Plot_Mode, "calculation") << peaks;
    EXPECT_EQ(S->Overlay_Kind, 1) << peaks;
    const int npeak = S->Pik.Npeak;
    ASSERT_GT(npeak, 0);
    pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 3);
    EXPECT_EQ(S->Plot_Mode, "calculation") << peaks;
    EXPECT_EQ(S->Pik.Npeak, npeak) << peaks;
    EXPECT_TRUE(Fit_State().Peak_Fit_Done) << peaks;
    EXPECT_TRUE(wkit::WMenuGetState(40150, wkit::MenuState::Enabled) != 0) << peaks;
  }
}

// A fit whose every peak is unticked fits the background alone: no
// refusal, no peak mark, a control file of no peak and, with "Plot
// Individual Peaks", the results file of x, observed and calculated.
TEST_F(PlotCommands, FitWithEveryPeakLeftOutFitsTheBackground) {
  start();
  const fs::path dir = files.dir / "nopeak";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "brucite.xy", dir / "brucite.xy",
                fs::copy_options::overwrite_existing);
  std::ofstream(dir / "one.pik")
      << "Brucite (001)\n"
         "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
         "   10.0000   28.0000     2     1    30     0     0     0     0    70     0     0\n"
         "    1.540560    1.540560  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n"
         "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n!  Background Parameters:\n       10.0000     1500.0000     1\n"
         "       28.0000     1500.0000     1\n!  Reflection Parameters:\n"
         "     18.560000     20000.000      0.150000      0.500000  1  1  1  1\n";
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  send(40095);
  fs::remove(dir / "mordax_obscalc.xyy");
  answered(40224, "selector " + (dir / "one.pik").string() + "\ncell 1625 170 1 1 0\nfield 1738 170 1\nbutton 1 170\nbox 1\n");
  EXPECT_EQ(Fit_State().Fit.Nact, 0);
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_TRUE(S->ProfilePRFloaded && S->ProfilePRFactive == 1);
  EXPECT_EQ(S->ProfilePRF[0].Num_Reflections, 0);
  std::ifstream written(dir / "brucite-0100-0280.pik");
  std::string title, heading, head;
  std::getline(written, title), std::getline(written, heading), std::getline(written, head);
  std::istringstream w(head);
  std::vector<std::string> v{std::istream_iterator<std::string>(w), {}};
  ASSERT_GE(v.size(), 12u) << head;
  EXPECT_EQ(v[3], "0") << head;
  std::ifstream xyy(dir / "mordax_obscalc.xyy");  // the selector made dir current
  std::string line;
  ASSERT_TRUE(static_cast<bool>(std::getline(xyy, line)));
  std::istringstream cols(line);
  EXPECT_EQ(std::distance(std::istream_iterator<std::string>(cols), std::istream_iterator<std::string>()), 3) << line;
}

// The time-of-flight fit with its only peak unticked fits the background
// alone and writes a control file of no peak.
TEST_F(PlotCommands, TimeOfFlightFitWithEveryPeakLeftOut) {
  start();
  const fs::path dir = files.dir / "tofnopeak";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "main" / "cycle" / "tests" / "data" / "tof" / "corundum_2banks.gsa",
                dir / "corundum.gss", fs::copy_options::overwrite_existing);
  std::string pik = Corundum_Pik;
  // The globals fixed: without a peak nothing depends on them.
  for (const char* flag : {"0.3000     1", "0.0500     1", "20.0000     1"}) {
    const auto at = pik.find(flag);
    ASSERT_NE(at, std::string::npos);
    pik[at + std::string(flag).size() - 1] = '0';
  }
  std::ofstream(dir / "corundum.pik") << pik;
  answered(40014, "selector " + (dir / "corundum.gss").string() + "\nfield 1599 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 1);
  S->ProfilePat.front().title.clear();  // untitled data: the control file written carries no title
  send(40095);
  answered(40224, "selector " + (dir / "corundum.pik").string() + "\ncell 1630 178 1 1 0\nbutton 1 178\nbox 1 Final   Chi2:\n");
  EXPECT_EQ(Fit_State().Tof_Fit.Nact, 0);
  EXPECT_TRUE(S->ProfilePRFloaded && S->ProfilePRFactive == 1);
  Peak_Fit_Parameters P;
  std::string message;
  ASSERT_TRUE(Read_Pik_File((dir / "corundum_01.pik").string(), P, message)) << message;
  EXPECT_EQ(P.Npeak, 0);
  EXPECT_EQ(P.Nbac, 2);
  EXPECT_EQ(text::strip(P.Pik_Title), "");
  TELK_Messages::Close_Scroll_Window();
}

// More refined parameters than fitted points: the least squares reports
// its improper input in the closing box, and the fit goes on to its plot
// and control file, the values as they were.
TEST_F(PlotCommands, FitOnTooFewPointsReportsTheImproperInput) {
  start();
  const fs::path dir = files.dir / "fewpoints";
  fs::create_directories(dir);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "brucite.xy", dir / "brucite.xy",
                fs::copy_options::overwrite_existing);
  std::ofstream(dir / "narrow.pik")
      << "Brucite (001), four points\n"
         "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
         "   18.5000   18.6000     2     1    30     0     0     0     0    70     0     0\n"
         "    1.540560    1.540560  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n"
         "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
         "      0.000000     0\n!  Background Parameters:\n       18.5000     1500.0000     1\n"
         "       18.6000     1500.0000     1\n!  Reflection Parameters:\n"
         "     18.560000     20000.000      0.150000      0.500000  1  1  1  1\n";
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  send(40095);
  answered(40224, "selector " + (dir / "narrow.pik").string() +
                      "\nbutton 1 170\nbox 2 Convergence not reached\nbox 1 Improper input\n");
  EXPECT_EQ(Fit_State().Fit.Data.Nobs, 4);
  EXPECT_TRUE(S->ProfilePRFloaded && S->ProfilePRFactive == 1);
  EXPECT_FLOAT_EQ(S->Pik.Fit_Peaks[0].Position, 18.56f);
  EXPECT_TRUE(fs::exists(dir / "brucite-0185-0186.pik"));
}

// A control file read over the set: a zero Constr after a file with
// constraints on leaves them on, and the fit's control file carries them.
TEST_F(PlotCommands, ControlFileKeepsConstraintsOn) {
  start();
  const fs::path dir = files.dir / "constr";
  fs::create_directories(dir);
  const fs::path bru = fs::path(TELK_SOURCE_DIR) / "examples" / "brucite";
  fs::copy_file(bru / "brucite.xy", dir / "brucite.xy", fs::copy_options::overwrite_existing);
  std::ifstream in(bru / "fit001.pik");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::ofstream(dir / "off.pik") << [&] {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }();
  lines[2] = "   17.4000   19.8000     2     1    30     0     0     0     0    70     1     0";
  std::ofstream(dir / "on.pik") << [&] {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }();
  wkit::set_script({});
  Open_Data_Files(*S, (dir / "brucite.xy").string());
  wkit::end_script();
  Plot_ReMake(*S);
  send(40095);
  for (const char* pik : {"on.pik", "off.pik"})
    answered(40224, "selector " + (dir / pik).string() + "\nbutton 1 170\nbox 1\n");
  EXPECT_TRUE(S->Pik.Constr);
  std::ifstream written(dir / "brucite-0174-0198.pik");
  std::string title, heading, head;
  std::getline(written, title), std::getline(written, heading), std::getline(written, head);
  std::istringstream w(head);
  std::vector<std::string> v{std::istream_iterator<std::string>(w), {}};
  ASSERT_GE(v.size(), 12u) << head;
  EXPECT_EQ(v[10], "1") << head;
}

// Turning the 3-D view redraws the whole x extent of the series, whatever
// range the 2-D plot was zoomed to.
TEST_F(PlotCommands, TurningTheThreeDimensionalViewShowsTheWholeSeries) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  const View whole = S->shown_view();
  auto turned = [&](const View& v) {
    S->set_shown_view(v);
    send(40028);
    EXPECT_EQ(S->Plot_Mode, "graph3d");
    pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);
    pointer(*S, wkit::MessageKind::MouseMove, 610, 410);
    pointer(*S, wkit::MessageKind::ButtonUp, 610, 410, 1);
    EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :     1.00");
    return wkit::shown_picture(0).pixels;
  };
  const auto all = turned(whole);
  View narrow = whole;
  narrow.x_min = whole.x_min + 0.4f * (whole.x_max - whole.x_min);
  narrow.x_max = whole.x_min + 0.6f * (whole.x_max - whole.x_min);
  EXPECT_EQ(turned(narrow), all);
}

// The 3-D views show their rotation and elevation, and turn only while a
// button is held: a degree a step, the elevation within 0 to 45.
TEST_F(PlotCommands, ThreeDimensionalViewsTurnWhileAButtonIsHeld) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  send(40028);
  ASSERT_EQ(S->Plot_Mode, "graph3d");
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :     0.00");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Elevation :    22.00");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 400);
  pointer(*S, wkit::MessageKind::MouseMove, 700, 500);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :     0.00");  // no button: nothing turns
  pointer(*S, wkit::MessageKind::ButtonDown, 700, 500, 1);
  for (int k = 1; k <= 30; ++k) pointer(*S, wkit::MessageKind::MouseMove, 700 + 10 * k, 500 + 10 * k);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :    30.00");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Elevation :    45.00");
  pointer(*S, wkit::MessageKind::MouseMove, 600, 400);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :    29.00");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " Elevation :    44.00");
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  pointer(*S, wkit::MessageKind::MouseMove, 500, 300);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :    29.00");
  send(40125);
  EXPECT_EQ(wkit::status_bar_text(0, 3), " Rotation :     0.00");
}

// A fitted-peak file of 20 points at x 1.0 to 2.9 in the x space `word`,
// counts from y0 up by 1000 a point.
fs::path series_xrf(const std::string& word, int y0) {
  const fs::path xrf = files.dir / ("series_" + word + ".xrf");
  std::ofstream f(xrf);
  f << "Fitted peaks\nxrft\nScattering Variable: " << word << "\nNPOINTS: 20\nNPEAKS: 0\n"
    << "  X  Yobs  Ycalc  Yobs-Ycalc  Backg\n";
  for (int i = 0; i < 20; ++i) f << 1.0 + 0.1 * i << "  " << y0 + 1000 * i << "  " << y0 + 1000 * i << "  0  10\n";
  return xrf;
}

// The series views take the x-space word as it is written: a fitted-peak
// file in "lambda" and three copies of it give no grid.
TEST_F(PlotCommands, SeriesViewsTakeTheXspaceWordInItsCase) {
  for (const std::string word : {"Lambda", "lambda"}) {
    SCOPED_TRACE(word);
    start();
    profile(series_xrf(word, 100).string());
    for (int k = 0; k < 3; ++k) send(Cmd_Copy_Profile);
    ASSERT_EQ(S->nperfiles, 4);
    ASSERT_EQ(S->Xspace.Present, word);
    answered(Cmd_Graph3D_Surface, word == "Lambda" ? "" : "box 1 ERROR: Graphic type not permitted in present xspace\n");
    EXPECT_EQ(S->Plot_Mode == "graph3dsurf", word == "Lambda") << S->Plot_Mode;
  }
}

// The 3-D plot draws scales on its X (patterns) and Y (x values) edges
// only: of counts 10000 to 29000 no number is written.
TEST_F(PlotCommands, LinesPlotHasNoIntensityScale) {
  start();
  profile(series_xrf("Lambda", 10000).string());
  for (int k = 0; k < 3; ++k) send(Cmd_Copy_Profile);
  send(40028);
  ASSERT_EQ(S->Plot_Mode, "graph3d");
  const std::string file = (files.dir / "lines3d.svg").string();
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex number("<text[^>]*>\\s*(-?[0-9]+\\.?[0-9]*)\\s*</text>");
  std::vector<double> small, large;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), number); it != std::sregex_iterator(); ++it)
    (std::stod((*it)[1].str()) < 100 ? small : large).push_back(std::stod((*it)[1].str()));
  EXPECT_GE(small.size(), 4u);  // the pattern numbers and the x values
  EXPECT_TRUE(large.empty()) << large.size() << " intensity numbers, the first " << large.front();
}

// The surface's scale numbers and its title are drawn whole inside the
// picture.
TEST_F(PlotCommands, SurfaceTextsInsideThePicture) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  send(Cmd_Graph3D_Surface);
  ASSERT_EQ(S->Plot_Mode, "graph3dsurf");
  const std::string file = (files.dir / "surface_texts.svg").string();
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex text("<text x=\"(-?[0-9.]+)\"[^>]*translate\\((-?[0-9.]+) [^)]*\\)[^>]*scale\\(([0-9.]+)[^>]*>([^<]*)</text>");
  int seen = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
    const std::string what = (*it)[4].str();
    if (what != text::strip(S->Prefs.Surf_Title) && what != "Intensity (arb. units)" &&
        what.find_first_not_of("0123456789.-") != std::string::npos)
      continue;
    ++seen;
    EXPECT_GE(std::stod((*it)[2].str()) + std::stod((*it)[1].str()) * std::stod((*it)[3].str()), 0.0) << what;
  }
  EXPECT_GT(seen, 10);
}

// The surface's axis titles take their justification codes: the Y title the
// code of the Y label's position (the default, 7, reads downwards), the
// intensity title level at the top of its upright.
TEST_F(PlotCommands, SurfaceTitlesTakeTheirCodes) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  const auto turns = [&](int position) {
    S->Prefs.G2D_Text[2].Position = position;
    send(Cmd_Graph3D_Surface);
    const std::string file = (files.dir / "surface.svg").string();
    EXPECT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, std::string> turn;
    const std::regex text("<text([^>]*)>([^<]*)</text>"), rotate("rotate\\((-?[0-9.]+)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
      const std::string tag = (*it)[1].str();
      std::smatch r;
      turn[(*it)[2].str()] = std::regex_search(tag, r, rotate) ? r[1].str() : "0";
    }
    return turn;
  };
  auto t = turns(7);
  ASSERT_EQ(S->Plot_Mode, "graph3dsurf");
  const std::string y = text::strip(Patterns_Grid().Grid_Y_Title);
  ASSERT_TRUE(t.count(y)) << y;
  EXPECT_EQ(t[y], "90");  // C9: downwards
  EXPECT_EQ(t["Intensity (arb. units)"], "0");
  t = turns(6);
  EXPECT_EQ(t[y], "0");  // CR: level
  t = turns(1);
  EXPECT_EQ(t.count(y), 0u);  // no title
}

// The surface of uniform faces (type 2) shades them in the three greys
// 128, 160 and 192, not in the colour of its low end.
TEST_F(PlotCommands, UniformSurfaceFacesInThreeGreys) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  S->Prefs.Surf_Type = 2;
  send(Cmd_Graph3D_Surface);
  ASSERT_EQ(S->Plot_Mode, "graph3dsurf");
  std::map<unsigned, long> n;
  for (unsigned v : wkit::shown_picture(0).pixels) ++n[v];
  EXPECT_GT(n[0x808080u] + n[0xa0a0a0u] + n[0xc0c0c0u], 2000);
}

// About: dialog 103 with the program's name, version and date and the
// program's icon from the suite folder, closed by OK.  Without the icon
// the picture stays blank and no box comes up.
TEST_F(PlotCommands, AboutDialog) {
  start();
  std::string name, version, icon = "unread";
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(103);
    wkit::WDialogGetString(1230, name), wkit::WDialogGetString(1231, version);
    icon = wkit::dialog_image_file(1288);
  });
  const fs::path images = fs::path(S->Config.Suite_Directory) / "Images" / "cardomex";
  fs::remove_all(images);
  answered(40018, "probe about\nbutton 1 103\n");
  EXPECT_TRUE(S->Shown_Boxes.empty());
  EXPECT_EQ(icon, "");
  EXPECT_EQ(text::rtrim(name), "Cardomex-2006");
  EXPECT_EQ(text::rtrim(version), "Version: 0.50June 2013");
  fs::create_directories(images);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "suite" / "Images" / "cardomex" / "2001.png", images / "2001.png");
  answered(40018, "probe about\nbutton 1 103\n");
  wkit::set_script_probe({});
  fs::remove_all(images);
  EXPECT_TRUE(S->Shown_Boxes.empty());
  EXPECT_EQ(icon, (images / "2001.png").string());
}

// Four background points marked on the plot are the fit's background line
// and its range, whatever range the clicks of the fitting mode set.
TEST_F(PlotCommands, FitSetUpTakesThePlotsBackgroundPoints) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Background_Points = {{15, 100}, {25, 95}, {35, 92}, {45, 90}};
  S->Peak_List.clear();
  S->Fit_Range = {16, 100, 44, 90, true, true};
  Fit_Peak peak;
  peak.position = 18.6f, peak.height = 500, peak.Selected = true, peak.fwhm = 0.1f;
  S->Fit_Peak_List = {peak};
  Fit_State().Auto_Peaks_Done = true;
  answered(40150, "button 2 170\n");
  ASSERT_EQ(S->Pik.Nbac, 4);
  EXPECT_EQ(S->Pik.Bac_Points[1], (std::array<float, 2>{25, 95}));
  EXPECT_EQ(S->Pik.Ang_init, 15.0f);
  EXPECT_EQ(S->Pik.Ang_fin, 45.0f);
}

// The constant-wavelength set-up has no wavelengths of its own: with none
// chosen (no detection, no control or resolution file) it offers zeros.
TEST_F(PlotCommands, FitSetUpOffersNoWavelengthOfItsOwn) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->ProfilePat.front().wavelengths = {1.5406f, 1.5444f, 0.5f};
  picked_for_fit({picked(18.6f, 500, 0.1f)});
  answered(40150, "button 2 170\n");
  EXPECT_EQ(S->Pik.Lambda1, 0.0f);
  EXPECT_EQ(S->Pik.Lambda2, 0.0f);
  EXPECT_EQ(S->Pik.Ka_Ratio, 0.0f);
}

// A peak picked on the plot starts from its height and width estimate;
// the peaks already in the set keep their values, use and flags.
TEST_F(PlotCommands, PickedPeaksJoinTheSetWithoutResettingIt) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  picked_for_fit({picked(18.6f, 500, 0.1f), picked(30.0f, 300, 0.2f)});
  answered(40150, "button 2 170\n");
  ASSERT_EQ(S->Pik.Npeak, 2);
  EXPECT_EQ(S->Pik.Fit_Peaks[0].Intensity, 500.0f);
  EXPECT_EQ(S->Pik.Fit_Peaks[1].Shift_Sigma, 0.2f);
  auto& first = S->Pik.Fit_Peaks[0];
  first.Intensity = 1234, first.Flags[0] = 0, first.Shift_Eta = 0.05f;
  S->Pik.Fit_Peaks[1].Active = 0;
  Fit_Peak c;
  c.position = 40.0f, c.height = 200, c.Selected = true, c.fwhm = 0.3f;
  S->Fit_Peak_List.push_back(c);
  answered(40150, "button 2 170\n");
  ASSERT_EQ(S->Pik.Npeak, 3);
  EXPECT_EQ(S->Pik.Fit_Peaks[0].Intensity, 1234.0f);
  EXPECT_EQ(S->Pik.Fit_Peaks[0].Flags[0], 0);
  EXPECT_EQ(S->Pik.Fit_Peaks[0].Shift_Eta, 0.05f);
  EXPECT_EQ(S->Pik.Fit_Peaks[1].Active, 0);
  EXPECT_EQ(S->Pik.Fit_Peaks[2].Position, 40.0f);
  EXPECT_EQ(S->Pik.Fit_Peaks[2].Intensity, 200.0f);
  EXPECT_EQ(S->Pik.Fit_Peaks[2].Active, 1);
  EXPECT_EQ(S->Pik.Fit_Peaks[2].Flags, (std::array<int, 6>{1, 1, 1, 0, 0, 0}));
}

// "Load IRF file" of the set-up starts its selector in the working
// directory; a cancelled selector blanks the file-name field.
TEST_F(PlotCommands, FitSetUpResolutionSelectorStartsInTheWorkingDirectory) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  picked_for_fit({picked(18.6f, 500, 0.1f)});
  const std::string here = platform::current_directory();
  std::string shown = "unread";
  wkit::set_script_probe([&shown](const std::string&) {
    wkit::WDialogSelect(170);
    wkit::WDialogGetString(1632, shown);
  });
  answered(40150, "field 1632 170 old.irf\nbutton 1050 170\nselector\nprobe irf\nbutton 2 170\n");
  wkit::set_script_probe({});
  EXPECT_EQ(shown, " ");
  EXPECT_EQ(wkit::last_selector_name(), here);
  EXPECT_EQ(wkit::last_selector_filter(), "Instrumental Resolution Files|*.irf|");
}

// The set-up grids show their values in the columns' descriptors when these
// hold them, else in full: an untouched cell reads back to the stored value.
TEST_F(PlotCommands, FitSetUpCellsReadBackToTheStoredValues) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  picked_for_fit({picked(18.61234f, 500, 0.1f)}, 100.125f);
  S->Pik.Glb_Par = {0.0123456f, -0.0054321f, 0.0031f, 0, 0.5f, 0};
  std::array<double, 4> read{-1, -1, -1, -1};
  std::string position;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(170);
    wkit::WGridGetCellReal(1625, 2, 1, read[0]);
    wkit::WGridGetCellReal(1624, 2, 1, read[1]);
    wkit::WGridGetCellReal(1615, 1, 1, read[2]);
    wkit::WGridGetCellReal(1615, 9, 1, read[3]);
    wkit::WGridGetCellString(1615, 9, 1, position);
  });
  answered(40150, "probe cells\nbutton 2 170\n");
  wkit::set_script_probe({});
  EXPECT_EQ(static_cast<float>(read[0]), 18.61234f);
  EXPECT_EQ(static_cast<float>(read[1]), 100.125f);
  EXPECT_EQ(static_cast<float>(read[2]), 0.0123456f);
  EXPECT_EQ(static_cast<float>(read[3]), 0.5f);
  EXPECT_NE(position.find("0.50000"), std::string::npos) << position;  // f14.5 where it holds the value
}

// The same in the time-of-flight set-up, its d-to-TOF field included.
TEST_F(PlotCommands, TofSetUpFieldsReadBackToTheStoredValues) {
  start();
  profile(files.tof_prf);
  const auto& pat = S->ProfilePat.front();
  const float lo = pat.x[10], hi = pat.x[static_cast<std::size_t>(pat.npts) - 10];
  S->Background_Points = {{lo, 100.12345f}, {hi, 90}};
  S->Peak_List = {{0.5f * (lo + hi), 500, 10, 95}};
  Fit_State().Auto_Peaks_Done = false;
  S->Pik.d2tof = 6123.4567f;
  S->Pik.Glb_Par = {0.7f, 0.3f, 0, 12.345678f, 0, 0};
  double d2tof = -1, bac = -1, sig1 = -1;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(178);
    wkit::WDialogGetReal(1631, d2tof);
    wkit::WGridGetCellReal(1052, 2, 1, bac);
    wkit::WGridGetCellReal(1053, 7, 1, sig1);
  });
  answered(40150, "probe fields\nbutton 2 178\n");
  wkit::set_script_probe({});
  EXPECT_EQ(static_cast<float>(d2tof), 6123.4567f);
  ASSERT_FALSE(S->Pik.Bac_Points.empty());
  EXPECT_EQ(static_cast<float>(bac), S->Pik.Bac_Points[0][1]);
  EXPECT_EQ(static_cast<float>(sig1), S->Pik.Glb_Par[3]);
  EXPECT_NE(S->Pik.Glb_Par[3], static_cast<float>(std::lround(S->Pik.Glb_Par[3] * 1e5) / 1e5));
}

// A global cell of the time-of-flight set-up that does not read keeps the
// dialog open; what was read stays stored, also after a Cancel.
TEST_F(PlotCommands, TofSetUpKeepsTheGlobalsReadBeforeAFailedCell) {
  start();
  profile(files.tof_prf);
  const auto& pat = S->ProfilePat.front();
  const float lo = pat.x[10], hi = pat.x[static_cast<std::size_t>(pat.npts) - 10];
  S->Background_Points = {{lo, 100}, {hi, 90}};
  S->Peak_List = {{0.5f * (lo + hi), 500, 10, 95}};
  Fit_State().Auto_Peaks_Done = false;
  answered(40150, "cell 1053 178 1 1 0.55\ncell 1053 178 3 1 0.25\ncell 1053 178 11 1 abc\nbutton 1 178\n"
                  "box 1 Profiles values were undefined! Please check it!\nbutton 2 178\n");
  EXPECT_FLOAT_EQ(S->Pik.Glb_Par[0], 0.55f);
  EXPECT_FLOAT_EQ(S->Pik.Glb_Par[1], 0.25f);
}

// The time-of-flight set-up after an automatic detection: the first
// estimate's d2tof (5000) is stored, the field keeps the value of the opening.
TEST_F(PlotCommands, TofSetUpFieldKeepsTheD2tofOfTheOpening) {
  start();
  profile(files.tof_prf);
  const auto& pat = S->ProfilePat.front();
  const float lo = pat.x[10], hi = pat.x[static_cast<std::size_t>(pat.npts) - 10];
  S->Background_Points = {{lo, 100}, {hi, 90}};
  S->Peak_List = {{0.5f * (lo + hi), 500, 10, 95}};
  S->Pik.d2tof = 7000;
  double shown = -1;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(178);
    wkit::WDialogGetReal(1631, shown);
  });
  Fit_State().Auto_Peaks_Done = false;
  answered(40150, "probe d2tof\nbutton 2 178\n");
  wkit::set_script_probe({});
  EXPECT_EQ(S->Pik.d2tof, 5000.0f);
  EXPECT_NEAR(shown, 7000.0, 1e-3);
}

// Both set-ups count the converted detected peaks that are still on the
// plot: with every one of them deleted there is no peak to fit.
TEST_F(PlotCommands, FitSetUpsRefuseWhenEveryConvertedPeakWasDeleted) {
  for (const bool tof : {false, true}) {
    start();
    float lo = 15, hi = 45;
    if (tof) {
      profile(files.tof_prf);
      const auto& pat = S->ProfilePat.front();
      lo = pat.x[10], hi = pat.x[static_cast<std::size_t>(pat.npts) - 10];
    } else {
      Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
      Plot_ReMake(*S);
    }
    S->Background_Points = {{lo, 100}, {hi, 90}};
    S->Peak_List = {{0.5f * (lo + hi), 500, 10, 95}};
    Fit_State().Auto_Peaks_Done = false;
    const std::string dialog = tof ? "178" : "170";
    answered(40150, "button 2 " + dialog + "\n");
    ASSERT_EQ(S->Pik.Npeak, 1) << tof;
    S->Fit_Peak_List.clear();
    S->Shown_Boxes.clear();
    answered(40150, "box 1 ERROR: No peak has been selected!\n");
    ASSERT_FALSE(S->Shown_Boxes.empty()) << tof;
    EXPECT_EQ(S->Shown_Boxes.back(), "ERROR: No peak has been selected!") << tof;
  }
}

// The background and peak files name the first profile's format as the
// reader stored it, its leading blanks kept.
TEST_F(PlotCommands, BackgroundAndPeakFilesKeepTheFormatsLeadingBlanks) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->ProfilePat.front().instrument = "  0  - Free format";
  S->Background_Points = {{20, 100}, {40, 90}};
  S->Peak_List = {{30, 500, 10, 95}};
  const std::string bgr = (files.dir / "lead.bgr").string(), aps = (files.dir / "lead.aps").string();
  fs::remove(bgr), fs::remove(aps);
  answered(40002, "selector " + bgr + "\n");
  answered(40010, "selector " + aps + "\n");
  for (const auto& f : {bgr, aps}) {
    std::ifstream in(f);
    std::string l1, l2;
    std::getline(in, l1), std::getline(in, l2);
    EXPECT_EQ(l2, "! Format    :   0  - Free format") << f;
  }
}

// The background file: no points is refused with its message; without a
// profile the header holds the separator and a blank format; a refused
// overwrite or a cancelled selector leaves the file and shows nothing.
TEST_F(PlotCommands, BackgroundFileRefusalsAndHeaderWithoutProfile) {
  start();
  ASSERT_EQ(S->nperfiles, 0);
  const std::string bgr = (files.dir / "alone.bgr").string();
  fs::remove(bgr);
  S->Background_Points.clear();
  answered(40002, "box 1 No background points has been selected\n");
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "No background points has been selected");
  EXPECT_FALSE(fs::exists(bgr));
  S->Background_Points = {{12.3456789f, 1000.0f}, {-5.0f, -1.0e8f}};
  answered(40002, "selector " + bgr + "\n");
  const std::string written =
      "! Data file : /\n! Format    : \n! Position      Background_value\n"
      "       12.34568     1000.00000\n       -5.00000***************\n";
  auto text = [&] {
    std::ifstream in(bgr, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(text(), written);
  const std::size_t shown = S->Shown_Boxes.size();
  S->Background_Points = {{1.0f, 2.0f}};
  answered(40002, "selector " + bgr + "\nbox 2 The file exist,\n");
  answered(40002, "selector\n");
  EXPECT_EQ(text(), written);
  EXPECT_EQ(S->Shown_Boxes.size(), shown);
  // A folder that is not there: refused with its message, nothing written.
  const std::string nowhere = (files.dir / "no_such_folder" / "b.bgr").string();
  answered(40002, "selector " + nowhere + "\nbox 1 Unable to write background points data file!\n");
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "Unable to write background points data file!");
  EXPECT_FALSE(fs::exists(nowhere));
  // On Windows every line ends in CR LF; the file reads back the same.
  const std::string windows = (files.dir / "windows.bgr").string();
  fs::remove(windows);
  const std::string platform = S->Config.Platform_Word;
  S->Config.Platform_Word = "WIND";
  S->Background_Points = {{12.3456789f, 1000.0f}};
  answered(40002, "selector " + windows + "\n");
  S->Config.Platform_Word = platform;
  std::ifstream in(windows, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "! Data file : /\r\n! Format    : \r\n! Position      Background_value\r\n"
            "       12.34568     1000.00000\r\n");
  std::vector<TELK_Peak_Files::Background_Point> back;
  std::string why;
  ASSERT_TRUE(TELK_Peak_Files::Read_Background_Points_File(windows, back, why)) << why;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_FLOAT_EQ(back[0].y, 1000.0f);
}

// A buffer that meets the full list stops there: the files read so far stay
// and the flag of a uniform series is left as it was.
TEST_F(PlotCommands, BufferIntoAFullListKeepsTheUniformFlag) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  const int full = 2000;
  S->ProfilePat.resize(full - 1, S->ProfilePat.front());
  S->ProfilePRF.resize(full - 1, S->ProfilePRF.front());
  S->Selection_Marks.resize(full - 1, 1);
  S->nperfiles = full - 1;
  S->Uniform_Profiles = true;
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n"
                  "box 1 The maximum number of profiles has been attained!\n");
  EXPECT_EQ(S->nperfiles, full);
  EXPECT_TRUE(S->Uniform_Profiles);
}

// A data file that is gone ends the opening at once: the series flag of
// the profiles loaded before stays.
TEST_F(PlotCommands, MissingDataFileLeavesTheUniformFlag) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_TRUE(S->Uniform_Profiles);
  wkit::set_script(script("box 1 ERROR in file: gone.xy\n"));
  Open_Data_Files(*S, (files.dir / "gone.xy").string());
  wkit::end_script();
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back().rfind("ERROR in file: gone.xy\rThe file ", 0), 0u) << S->Shown_Boxes.back();
  EXPECT_EQ(S->nperfiles, 5);
  EXPECT_TRUE(S->Uniform_Profiles);
  // Each profile keeps the format word it was read with beside its kind.
  EXPECT_EQ(S->ProfilePRF.back().Kind, "DATA");
  EXPECT_EQ(S->ProfilePRF.back().Instrument_Name, "");  // a buffer's files: blank
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  ASSERT_EQ(S->nperfiles, 6);
  EXPECT_EQ(S->ProfilePRF.back().Instrument_Name, "XYSIGMA");
}

// The peak search's type sets the fit's wavelengths: Co doublet here.
TEST_F(PlotCommands, PeakSearchTypeSetsTheFitWavelengths) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Pik.Lambda1 = S->Pik.Lambda2 = 1.5406f, S->Pik.Ka_Ratio = 0.3f;
  answered(40092, "field 1023 148 1\nbutton 1 148\n");
  EXPECT_EQ(S->Pik.Lambda1, 1.78892f);
  EXPECT_EQ(S->Pik.Lambda2, 1.79285f);
  EXPECT_EQ(S->Pik.Ka_Ratio, 0.5f);
  // Single peaks after a doublet: one line, the profile's own wavelength
  // (none in this file), so the fit drops the Co doublet.
  answered(40092, "field 1020 148 1\nbutton 1 148\n");
  EXPECT_EQ(S->Pik.Lambda1, S->ProfilePat.front().wavelengths[0]);
  EXPECT_EQ(S->Pik.Lambda2, S->Pik.Lambda1);
  EXPECT_EQ(S->Pik.Ka_Ratio, 1.0f);
}

// OK on the untouched condition dialogs keeps thresholds finer than their
// four decimals.
TEST_F(PlotCommands, DetectionConditionsKeepTheirThresholds) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  auto& P = TELK_Peak_Fitting::Search_Pars;
  const auto kept = P;
  P.peak_threshold = 0.02005f, P.shoulder_threshold = 2.00005f, P.bkg_threshold = 0.05005f;
  answered(40092, "button 1 148\n");
  EXPECT_EQ(P.peak_threshold, 0.02005f);
  EXPECT_EQ(P.shoulder_threshold, 2.00005f);
  EXPECT_EQ(P.bkg_threshold, 0.05005f);
  P.bkg_threshold = 0.04995f;
  answered(40159, "button 1 149\n");
  EXPECT_EQ(P.bkg_threshold, 0.04995f);
  P = kept;
}

// The peak marks go on with each automatic detection of peaks (a cancelled
// one too) and of the peaks to fit, and off with their "Clear all"; the
// satellites leave them alone.
TEST_F(PlotCommands, AutoDetectionsTurnThePeakMarksOn) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_FALSE(S->Peaks_Shown);
  send(40096);
  answered(40092, "button 2 148\n");
  EXPECT_TRUE(S->Peaks_Shown);
  send(40147);
  EXPECT_FALSE(S->Peaks_Shown);
  answered(40180, "button 2 148\n");
  EXPECT_FALSE(S->Peaks_Shown);
  send(40095);
  // A cancelled search of the peaks to fit still marks them prepared.
  S->Peak_List.clear();
  Fit_State().Auto_Peaks_Done = false;
  answered(40194, "button 2 148\n");
  EXPECT_TRUE(Fit_State().Auto_Peaks_Done);
  Fit_State().Auto_Peaks_Done = false;
  answered(40194, "button 1 148\n");
  EXPECT_FALSE(S->Fit_Peak_List.empty());
  EXPECT_TRUE(S->Peaks_Shown);
  send(40146);
  EXPECT_FALSE(S->Peaks_Shown);
}

// A cancelled or failed search of peaks or satellites ends the command
// without a redraw (peaks put into the table since the last drawing stay
// off the picture); a search that succeeds draws its peaks.
TEST_F(PlotCommands, RefusedOrCancelledPeakSearchDrawsNothing) {
  start();
  const fs::path flat = files.dir / "flat.xy";
  {
    std::ofstream out(flat);
    for (int i = 0; i < 200; ++i) out << 10 + 0.05 * i << " " << 100 + 0.2 * i << "\n";
  }
  // (file, answers of dialog 148, box of the failure)
  const std::vector<std::array<std::string, 3>> cases = {
      {(files.dir / "bru_1.xy").string(), "button 2 148\n", ""},
      {flat.string(), "button 1 148\n", "box 1 peak\n"},
  };
  for (const auto& [file, answers, box] : cases) {
    Clear_All_Profiles(*S);
    Reset_Menus(*S);
    Open_Data_Files(*S, file);
    Plot_ReMake(*S);
    send(40096);
    for (int c : {40092, 40180}) {
      // The window as it stands once a dialog has been up.
      S->Peak_List.clear();
      answered(c, answers + box);
      Plot_Refresh(*S);
      const wkit::Picture unmarked = wkit::shown_picture(0);
      S->Peak_List = {{12.0f, 120, 0.1f, 95}, {18.6f, 120, 0.1f, 95}, {30.0f, 120, 0.1f, 95}};
      answered(c, answers + box);
      EXPECT_EQ(S->Peak_List.size(), 3u) << c;
      EXPECT_EQ(wkit::shown_picture(0).pixels, unmarked.pixels) << file << " " << c << ": the plot was redrawn";
      Plot_Refresh(*S);
      EXPECT_NE(wkit::shown_picture(0).pixels, unmarked.pixels) << "the peaks are not drawn at all";
    }
  }
  Clear_All_Profiles(*S);
  Reset_Menus(*S);
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  send(40096);
  const wkit::Picture before = wkit::shown_picture(0);
  answered(40092, "button 1 148\n");
  ASSERT_FALSE(S->Peak_List.empty());
  EXPECT_NE(wkit::shown_picture(0).pixels, before.pixels);
}

// The fit set-up's background line from two points and five detected peaks
// is the plot's background too: the range ends and detected peaks 1 and 3.
TEST_F(PlotCommands, FitSetUpBackgroundLineIsThePlots) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Background_Points = {{15, 100}, {45, 90}};
  S->Peak_List.clear();
  for (float x : {18.6f, 22.0f, 30.0f, 33.0f, 38.0f}) S->Peak_List.push_back({x, 500, 0.1f, x + 50});
  Fit_State().Auto_Peaks_Done = false;
  answered(40150, "button 2 170\n");
  ASSERT_EQ(S->Pik.Nbac, 4);
  const std::vector<std::array<float, 2>> want = {{15, 100}, {18.6f, 68.6f}, {30, 80}, {45, 90}};
  ASSERT_EQ(S->Background_Points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(S->Pik.Bac_Points[i], want[i]) << i;
    EXPECT_EQ(S->Background_Points[i].x, want[i][0]) << i;
    EXPECT_EQ(S->Background_Points[i].y, want[i][1]) << i;
  }
}

// The detector mode lays its pane out in the main window's user units as it
// finds them and gives the main window back the plot area it had; the recent
// files menu shows the list as it stands when the mode ends.
TEST_F(PlotCommands, DetectorModeKeepsTheMainWindowSettings) {
  start();
  S->Config.Recent_Files[4] = "-";
  wkit::WindowSelect(0);
  ASSERT_TRUE(wkit::IGrUnits(0, 0, 1000, 700));
  ASSERT_TRUE(wkit::IPgArea(0.22f, 0.15f, 0.92f, 0.85f));
  wkit::Message close;
  close.kind = wkit::MessageKind::CloseRequest;
  wkit::post_message(close);
  answered(40169, "box 1 Leaving 2D mode\n");
  EXPECT_EQ(Detector().Win_Detector, -1);
  EXPECT_EQ(Detector().Area_Rec[0].units, (std::array<float, 4>{0, 0, 1000, 700}));
  std::array<float, 4> area{};
  wkit::pg_area(area[0], area[1], area[2], area[3]);
  EXPECT_EQ(area, (std::array<float, 4>{0.22f, 0.15f, 0.92f, 0.85f}));
  EXPECT_EQ(wkit::WMenuGetState(Cmd_Recent5, wkit::MenuState::Enabled), 0);
}

// The detector window's information boxes are the library's: titled
// "Information Message" (an empty read range, too small a zone, leaving).
TEST_F(PlotCommands, DetectorInformationBoxesAreTitledInformationMessage) {
  start();
  bool surface = true;
  wkit::set_script_probe([&](const std::string& name) {
    auto& D = Detector();
    if (name == "read") {
      wkit::WDialogSelect(Detector_Ids::Panel);
      wkit::WDialogPutInteger(Detector_Ids::Read_From, 5);
      wkit::WDialogPutInteger(Detector_Ids::Read_To, 1);
      Read_Numor_Range(*S);
      return;
    }
    D.Npix_X = D.Npix_Y = 32;
    D.Zone_Sel = {1, 3, 1, 10};
    surface = Plot_Zone_Surface();
    wkit::Message close;
    close.kind = wkit::MessageKind::CloseRequest, close.window = D.Win_Detector;
    wkit::post_message(close);
  });
  answered(40169, "probe read\nbox 1 Information Message\nprobe zone\nbox 1 Information Message\n"
                  "box 1 Information Message\n");
  wkit::set_script_probe({});
  EXPECT_FALSE(surface);
  EXPECT_EQ(Detector().Win_Detector, -1);
}

// A frame step with no numor shown still moves the frame and its field
// (a Read of a range without files leaves the frame buttons enabled).
TEST_F(PlotCommands, FrameStepWithoutANumorMovesTheFrame) {
  start();
  int shown = -1;
  wkit::set_script_probe([&](const std::string&) {
    auto& D = Detector();
    D.Current_Numor = 0, D.Current_Frame = 3, D.N_Frames = 5;
    Detector2D_PushButton(*S, Detector_Ids::First_Frame_Button);
    wkit::WDialogSelect(Detector_Ids::Panel);
    wkit::WDialogGetInteger(Detector_Ids::Display_Frame, shown);
    wkit::Message close;
    close.kind = wkit::MessageKind::CloseRequest, close.window = D.Win_Detector;
    wkit::post_message(close);
  });
  answered(40169, "probe step\nbox 1 Leaving 2D mode\n");
  wkit::set_script_probe({});
  EXPECT_EQ(Detector().Current_Frame, 1);
  EXPECT_EQ(shown, 1);
}

// "Load instrument settings" kept on from an earlier use of the mode is
// shown checked, with the instrument file's field and button enabled.
TEST_F(PlotCommands, DetectorPanelShowsTheKeptInstrumentSetting) {
  start();
  for (const bool kept : {true, false}) {
    Detector().Load_Instrument_Settings = kept;
    int box = -1;
    wkit::FieldState file = wkit::FieldState::ReadOnly;
    wkit::set_script_probe([&](const std::string&) {
      wkit::WDialogSelect(Detector_Ids::Panel);
      wkit::WDialogGetCheckBox(Detector_Ids::Load_Settings, box);
      file = wkit::dialog_field_state(Detector_Ids::Browse_Instrument_File);
      wkit::Message close;
      close.kind = wkit::MessageKind::CloseRequest, close.window = Detector().Win_Detector;
      wkit::post_message(close);
    });
    answered(40169, "probe look\nbox 1 Leaving 2D mode\n");
    wkit::set_script_probe({});
    EXPECT_EQ(box, kept ? 1 : 0);
    EXPECT_EQ(file, kept ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
    EXPECT_EQ(Detector().Load_Instrument_Settings, kept);
  }
}

// The Help documents are taken from the folder Docs of the suite: found
// there, the (missing) viewer is what the box names.  A document missing
// from Docs is still handed to the tool, by its path in Docs.
TEST_F(PlotCommands, HelpDocumentsFromTheDocsFolder) {
  start();
  fs::create_directories(files.dir / "suite" / "Docs");
  std::ofstream(files.dir / "suite" / "Docs" / "cardomex-2006_news.txt") << "news\n";
  std::ofstream(files.dir / "suite" / "zdvk.inf") << "beside, not in Docs\n";
  send(40076);
  ASSERT_EQ(S->Shown_Boxes.size(), 1u);
  EXPECT_NE(S->Shown_Boxes.back().find("telk-no-such-tool is not installed"), std::string::npos) << S->Shown_Boxes.back();
  const fs::path editor = files.dir / "bin" / "editor", argv_file = files.dir / "editor.argv";
  std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file.string() << ".part'\nmv '"
                        << argv_file.string() << ".part' '" << argv_file.string() << "'\n";
  fs::permissions(editor, fs::perms::owner_all);
  S->Config.Text_Editor = editor.string();
  fs::remove(argv_file);
  send(40121);
  EXPECT_EQ(S->Shown_Boxes.size(), 1u) << S->Shown_Boxes.back();
  for (int k = 0; k < 100 && !fs::exists(argv_file); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(argv_file);
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{(files.dir / "suite" / "Docs" / "zdvk.inf").string()}));
  fs::remove(editor);
}

// "Edit a PCR file" with the outside editor hands it the last control file
// as the start-up read it: without trailing blanks, its leading ones kept.
TEST_F(PlotCommands, EditPcrKeepsTheLeadingBlanksOfTheControlFile) {
  start();
  const fs::path editor = files.dir / "bin" / "pcr_editor", argv_file = files.dir / "pcr_editor.argv";
  std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file.string() << ".part'\nmv '"
                        << argv_file.string() << ".part' '" << argv_file.string() << "'\n";
  fs::permissions(editor, fs::perms::owner_all);
  S->Config.Text_Editor = editor.string();
  S->Prefs.Env_InternalEditor = false;
  S->Config.Last_Control_File = "  job one.pcr   ";
  fs::remove(argv_file);
  send(40104);
  for (int k = 0; k < 100 && !fs::exists(argv_file); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(argv_file);
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{"  job one.pcr"}));
  fs::remove(editor);
}

// Qorvex offered on the .sat file just written starts in a console: the
// console prefix, the program and the file.
TEST_F(PlotCommands, QorvexAfterItsPeakFileStartsInTheConsole) {
  start();
  profile(files.prf);
  S->Peak_List = {{20, 500, 0.1f}, {30, 300, 0.1f}};
  const fs::path program = files.dir / "suite" / "qorvex", console = files.dir / "bin" / "console",
                 argv_file = files.dir / "qorvex_console.argv";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  fs::permissions(program, fs::perms::owner_all);
  std::ofstream(console) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argv_file.string() << ".part'\nmv '"
                         << argv_file.string() << ".part' '" << argv_file.string() << "'\n";
  fs::permissions(console, fs::perms::owner_all);
  S->Config.Console_Prefix = console.string() + " -e";
  fs::remove(argv_file);
  const std::string sat = (files.dir / "peaks.sat").string();
  answered(40177, "button 1 164\nselector " + sat + "\nbox 1 Do you want to run Qorvex?\n");
  for (int k = 0; k < 100 && !fs::exists(argv_file); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(argv_file);
  std::vector<std::string> words;
  for (std::string w; std::getline(in, w);) words.push_back(w);
  EXPECT_EQ(words, (std::vector<std::string>{"-e", program.string(), sat}));
  fs::remove(program);
  fs::remove(console);
}

// TREOR run on the peak file just written: the handler waits for its end.
// The indexing program starts by its bare name, from the PATH: a copy in the
// suite directory is not the one run, and without one on the PATH the box
// says so.
TEST_F(PlotCommands, IndexingRunAfterThePeakFileIsWaitedFor) {
  start();
  profile(files.prf);
  S->Peak_List = {{20, 500, 0.1f}, {30, 300, 0.1f}};
  const fs::path in_suite = files.dir / "suite" / "treor90", on_path = files.dir / "bin" / "treor90",
                 done = files.dir / "treor.done";
  std::ofstream(in_suite) << "#!/bin/sh\necho suite > '" << done.string() << "'\n";
  std::ofstream(on_path) << "#!/bin/sh\nsleep 0.5\necho \"$1\" > '" << done.string() << "'\n";
  fs::permissions(in_suite, fs::perms::owner_all);
  fs::permissions(on_path, fs::perms::owner_all);
  platform::set_env("PATH", (files.dir / "bin").string() + ":" + old_path.value_or(""));
  fs::remove(done);
  const std::string inp = (files.dir / "peaks.inp").string();
  answered(40191, "button 1 168\nselector " + inp.substr(0, inp.size() - 4) +
                      "\nbox 1 Do you want to run TREOR90?\n");
  EXPECT_TRUE(fs::exists(done)) << "returned before the program ended";
  std::string arg;
  std::ifstream(done) >> arg;
  EXPECT_EQ(arg, inp);
  // Only in the suite directory: not on the PATH, so not started.
  fs::remove(on_path);
  fs::remove(done);
  fs::remove(inp);
  S->Shown_Boxes.clear();
  answered(40191, "button 1 168\nselector " + inp + "\nbox 1 Do you want to run TREOR90?\nbox 1 not installed\n");
  EXPECT_FALSE(fs::exists(done));
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_NE(S->Shown_Boxes.back().find("treor90 is not installed (not on the PATH)"), std::string::npos)
      << S->Shown_Boxes.back();
  fs::remove(in_suite);
}

// The wavelength field of the TREOR and MARBIX dialogs starts at the peak
// type's wavelength 1, a zero one included (single peaks of a pattern without
// wavelength); Cu K-alpha1 only for a peak type outside the four.
TEST_F(PlotCommands, IndexingDialogsStartAtThePeakTypeWavelength) {
  start();
  profile(files.prf);
  S->Peak_List = {{20, 500, 0.1f}, {30, 300, 0.1f}};
  S->ProfilePat[0].wavelengths[0] = 0.0f;
  const int kept = TELK_Peak_Fitting::Search_Pars.peak_type;
  struct Case {
    int peak_type;
    std::string wave;
  };
  for (const Case& c : {Case{1, " 0.00000"}, Case{0, " 1.54060"}}) {
    TELK_Peak_Fitting::Search_Pars.peak_type = c.peak_type;
    const std::string inp = (files.dir / "wave.inp").string(), dic = (files.dir / "wave.dic").string();
    fs::remove(inp);
    fs::remove(dic);
    answered(40191, "button 1 168\nselector " + inp + "\nbox 2 Do you want to run TREOR90?\n");
    answered(40098, "button 1 150\nselector " + dic + "\nbox 2 Do you want to run MARBIX06?\n");
    std::ifstream treor(inp), marbix(dic);
    const std::string t((std::istreambuf_iterator<char>(treor)), {}), m((std::istreambuf_iterator<char>(marbix)), {});
    EXPECT_NE(t.find("  WAVE=" + c.wave + ",\n"), std::string::npos) << c.peak_type << "\n" << t;
    EXPECT_NE(m.find("\n " + c.wave + "    0.000    0.000    0.000"), std::string::npos) << c.peak_type << "\n" << m;
  }
  TELK_Peak_Fitting::Search_Pars.peak_type = kept;
}

// The peak files' refusals: a format word of none of the five, a file that
// cannot be opened (the .sat file with its own words), an overwrite
// refused (nothing shown, the file kept); the .sat dialog presets its
// title, cell and lattice type from the first profile's title.
TEST_F(PlotCommands, PeakFileRefusalsAndSatellitePresets) {
  start();
  profile(files.prf);
  S->Peak_List = {{20, 500, 0.1f}, {30, 300, 0.1f}};
  bool error = false;
  std::string message;
  wkit::set_script({});
  Save_Peaks_File(*S, "XyzFormat  ", error, message);
  wkit::end_script();
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "File format unknow!");
  const std::string nowhere = (files.dir / "no_such_folder" / "x").string();
  S->Shown_Boxes.clear();
  answered(40177, "button 1 164\nselector " + nowhere + ".sat\nbox 1 Unable to write Satellites data file!\n");
  answered(40010, "selector " + nowhere + ".aps\nbox 1 Unable to write peaks data file!\n");
  EXPECT_EQ(S->Shown_Boxes.size(), 2u);
  fs::current_path(files.dir);
  const std::string kept = (files.dir / "kept.sat").string();
  std::ofstream(kept) << "mine\n";
  S->Shown_Boxes.clear();
  answered(40177, "button 1 164\nselector " + kept + "\nbox 2 Over Write this file?\n");
  EXPECT_TRUE(S->Shown_Boxes.empty());
  std::ifstream in(kept);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "mine");
  S->ProfilePat[0].title = "HoMnO3 CELL: 6.1 6.1 11.4 90 90 120 SPGR: P 63 c m";
  std::vector<std::string> shown;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(164);
    for (int id : {1565, 1566, 1567}) {
      std::string t;
      wkit::WDialogGetString(id, t);
      shown.push_back(t);
    }
  });
  answered(40177, "probe sat\nbutton 2 164\n");
  wkit::set_script_probe({});
  EXPECT_EQ(shown, (std::vector<std::string>{"HoMnO3 ", " P 63 c m", " 6.1 6.1 11.4 90 90 120 "}));
}

// The .sat file of a 2theta pattern written with the dialog's presets: the
// wavelength as F14.5 and the tolerance keep their leading blanks.
TEST_F(PlotCommands, SatelliteFileKeepsTheLeadingBlanksOfItsFields) {
  start();
  profile(files.prf);
  ASSERT_EQ(text::rtrim(S->ProfilePat[0].scat_var), "2theta");
  S->Peak_List = {{20, 500, 0.1f}, {30, 300, 0.1f}};
  const std::string sat = (files.dir / "blanks.sat").string();
  fs::remove(sat);
  answered(40177, "button 1 164\nselector " + sat + "\nbox 2 Do you want to run Qorvex?\n");
  std::ifstream in(sat);
  const std::string t((std::istreambuf_iterator<char>(in)), {});
  const std::string wave = fortran_io::write_F(S->ProfilePat[0].wavelengths[0], 14, 5);
  ASSERT_EQ(wave.substr(0, 6), "      ");
  EXPECT_NE(t.find("\nCWTOL " + wave + "    0.300\n"), std::string::npos) << t;
}

// A fit loaded from a peak-fit control file fits the file's peaks, not the
// peaks that the peak detection left.
TEST_F(PlotCommands, PeakFitFileKeepsItsPeaks) {
  start();
  Open_Data_Files(*S, (files.dir / "brucite" / "brucite.xy").string());
  Plot_ReMake(*S);
  const fs::path pik = files.dir / "fit001.pik";
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "fit001.pik", pik,
                fs::copy_options::overwrite_existing);
  S->Peak_List = {{18.0f, 5000, 0.15f}, {19.2f, 3000, 0.15f}};
  send(40095);
  answered(40224, "selector " + pik.string() + "\nbutton 1 170\nbox 1\nbox 1 Chi2\n");
  ASSERT_EQ(S->Fit_Peak_List.size(), 1u);
  EXPECT_NEAR(S->Fit_Peak_List[0].position, 18.56f, 0.05f);
}

// A new smoothed profile is titled after its smoothing and the file of the
// first profile, the five-point one as the Fourier-filtered one.
TEST_F(PlotCommands, NewSmoothedProfilesAndTheirTitles) {
  start();
  const std::string data = (files.dir / "brucite" / "brucite.xy").string();
  Open_Data_Files(*S, data);
  Plot_ReMake(*S);
  answered(40090, "button 1 140\n");
  answered(40020, "button 1 140\n");
  ASSERT_EQ(S->nperfiles, 3);
  EXPECT_EQ(S->ProfilePat[1].title, ("Smoothing polynomial of " + S->ProfilePRF[0].File_Name).substr(0, 180));
  EXPECT_EQ(text::rtrim(S->ProfilePRF[1].Kind), "SMOO");
  EXPECT_EQ(S->ProfilePRF[1].File_Name, "<smoothing>");
  EXPECT_EQ(S->ProfilePat[2].title, ("Smoothing Fourier of " + S->ProfilePRF[0].File_Name).substr(0, 180));
  EXPECT_NE(S->ProfilePat[1].y, S->ProfilePat[0].y);
}

// The fit's "Clear all" and "Disabled" leave no fit behind: no profile
// result, no background points, the auto detection unticked.
TEST_F(PlotCommands, ClearAllAndDisabledOfTheProfileFitting) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  send(40095);
  ASSERT_EQ(S->Overlay_Kind, 1);
  auto fitted = [&] {  // as a fit leaves it
    S->ProfilePRFloaded = true;
    S->Background_Points = {{20, 100}, {60, 90}};
    wkit::WMenuSetState(40194, wkit::MenuState::Checked, 1);
  };
  fitted();
  send(40146);
  EXPECT_FALSE(S->ProfilePRFloaded);
  EXPECT_TRUE(S->Background_Points.empty());
  EXPECT_EQ(wkit::WMenuGetState(40194, wkit::MenuState::Checked), 0);
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Select the range for fitting procedure on two Background points");
  fitted();
  send(40099);
  EXPECT_FALSE(S->ProfilePRFloaded);
  EXPECT_EQ(wkit::WMenuGetState(40194, wkit::MenuState::Checked), 0);
  EXPECT_EQ(S->Overlay_Kind, 0);
}

// A recent-files entry of "-" is a free place, greyed; a blank one is
// enabled and refused as a name when chosen.
TEST_F(PlotCommands, BlankRecentFileEntryIsEnabled) {
  start();
  S->Config.Recent_Files = {files.prf, "", "-", "-", "-"};
  Update_Recent_Files_Menu(*S);
  EXPECT_EQ(wkit::WMenuGetState(40038, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40067, wkit::MenuState::Enabled), 1);
  EXPECT_EQ(wkit::WMenuGetState(40068, wkit::MenuState::Enabled), 0);
  answered(40067, "box 1 Bad name: len_trim=0\n");
  EXPECT_EQ(S->nperfiles, 0);
}

// A recent file whose extension is not in the table, or is of mixed case,
// is refused with the text alone.
TEST_F(PlotCommands, RecentFileOfAnUnknownExtensionIsRefused) {
  start();
  for (const std::string f : {"brucite.pcr", "bru_1.Xys", "a.dir/profile"}) {
    S->Config.Recent_Files = {(files.dir / f).string(), "-", "-", "-", "-"};
    Update_Recent_Files_Menu(*S);
    answered(40038, "box 1 Unknown file extension\n");
    ASSERT_FALSE(S->Shown_Boxes.empty());
    EXPECT_EQ(S->Shown_Boxes.back(), "Unknown file extension ") << f;
    EXPECT_EQ(S->nperfiles, 0);
  }
  S->Config.Recent_Files = {(files.dir / "profile").string(), "-", "-", "-", "-"};
  answered(40038, "box 1 Bad name\n");
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "Bad name: without extension");
}

// A command-line file without an extension is refused with the text alone.
TEST_F(PlotCommands, CommandLineFileWithoutExtensionIsRefused) {
  start();
  S->Config.Start_Directory = files.dir.string();
  S->Command_Line_File = "noextension";
  wkit::set_script(script("box 1 Unkown Data File format\n"));
  Open_Command_Line_File(*S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "ERROR: Unkown Data File format");
  EXPECT_EQ(S->nperfiles, 0);
}

// A profile file named with trailing blanks opens under its name without
// them, and that name goes first into the recent files.
TEST_F(PlotCommands, ProfileFileNameWithTrailingBlanksOpens) {
  start();
  bool error = false;
  std::string message;
  Open_Prf_File(*S, files.prf + "   ", error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->Config.Recent_Files[0], files.prf);
}

// A selector's double NUL ends the name; a NUL inside it means several
// files, refused with the list unchanged.
TEST_F(PlotCommands, ProfileFileNameFromTheSelectorWithNuls) {
  start();
  bool error = false;
  std::string message;
  Open_Prf_File(*S, files.prf + std::string(2, '\0'), error, message);
  ASSERT_FALSE(error) << message;
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->Config.Recent_Files[0], files.prf);
  wkit::set_script({});  // a question would be cancelled, not awaited
  Open_Prf_File(*S, files.prf + std::string(1, '\0') + "b.prf" + std::string(2, '\0'), error, message);
  wkit::end_script();
  wkit::clear_messages();
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "Trying to select more than one file!");
  EXPECT_EQ(S->nperfiles, 1);
}

// A profile file that cannot be read gives the reader's message as it is;
// the list stays as it was.
TEST_F(PlotCommands, UnreadableProfileFileGivesTheReadersMessage) {
  start();
  const std::string empty = (files.dir / "empty.prf").string(), missing = (files.dir / "missing.prf").string();
  ASSERT_TRUE(platform::replace_file(empty, ""));
  const struct {
    std::string path, text;
  } cases[] = {{empty, "ERROR: Reading line 1"}, {missing, "ERROR 00: File not found"}};
  for (const auto& c : cases) {
    bool error = false;
    std::string message = "before";
    Open_Prf_File(*S, c.path, error, message);
    EXPECT_TRUE(error) << c.path;
    EXPECT_EQ(message, c.text);
    EXPECT_EQ(S->nperfiles, 0);
  }
}

// An integrated-intensity list without a reflection after its headings
// opens as an empty profile result, drawn without a box.
TEST_F(PlotCommands, EmptyIntegratedIntensityListOpens) {
  start();
  const std::string path = (files.dir / "empty_int.prf").string();
  ASSERT_TRUE(platform::replace_file(path, "NaCl\n Sinthet/lamb       Gobs        Gcal\n"));
  bool error = true;
  std::string message;
  wkit::set_script({});
  Open_Prf_File(*S, path, error, message);
  Plot_ReMake(*S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::clear_messages();
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->ProfilePat.front().npts, 0);
  EXPECT_TRUE(S->ProfilePRFloaded);
  EXPECT_EQ(S->ProfilePRFactive, 1);
  EXPECT_EQ(S->Config.Recent_Files[0], path);
}

// A bank of no points fails the x-range check first; the other banks stay.
TEST_F(PlotCommands, EmptyBankFailsItsXRangeFirst) {
  const std::string path = (files.dir / "empty_bank.dat").string();
  std::string body = "three banks\nfac_y 1.0\n";
  for (int b = 1; b <= 3; ++b) {
    body += "BANK " + std::to_string(b) + "\n";
    if (b != 3)
      for (int j = 0; j < 20; ++j) body += std::to_string(1000 + 100 * j) + " " + std::to_string(50 + j) + " 1.0\n";
  }
  ASSERT_TRUE(platform::replace_file(path, body));
  std::vector<Diffraction_Pattern> banks;
  std::vector<std::string> why;
  ASSERT_TRUE(Read_Data_Banks(path, banks, why));
  EXPECT_EQ(banks.size(), 2u);
  ASSERT_EQ(why.size(), 1u);
  EXPECT_EQ(why[0], "ERROR Opening file: empty_bank.dat\rxmin value >= xmax value");
}

// The banks of a multi-bank file go in one by one: a full list stops them
// before the checks of the banks it does not reach are reported.
TEST_F(PlotCommands, FullListStopsTheBanksBeforeTheirChecks) {
  start();
  const std::string path = (files.dir / "three_banks.dat").string();
  std::string body = "three banks\nfac_y 1.0\n";
  for (int b = 1; b <= 3; ++b) {
    body += "BANK " + std::to_string(b) + "\n";
    if (b != 3)
      for (int j = 0; j < 20; ++j) body += std::to_string(1000 + 100 * j) + " " + std::to_string(50 + j) + " 1.0\n";
  }
  ASSERT_TRUE(platform::replace_file(path, body));
  const std::string isis = "field 1602 104 1\nbutton 1 104\n";
  wkit::set_script(script(isis + "box 1 xmin value >= xmax value\n"));
  Open_Data_Files(*S, path);
  wkit::end_script();
  ASSERT_EQ(S->nperfiles, 2);
  S->ProfilePat.resize(1999, S->ProfilePat.front());
  S->ProfilePRF.resize(1999, S->ProfilePRF.front());
  S->Selection_Marks.resize(1999, 1);
  S->nperfiles = 1999;
  const std::size_t boxes = S->Shown_Boxes.size();
  wkit::set_script(script(isis + "box 1 The maximum number of profiles has been attained!\n"));
  Open_Data_Files(*S, path);
  wkit::end_script();
  EXPECT_EQ(S->nperfiles, 2000);
  ASSERT_EQ(S->Shown_Boxes.size(), boxes + 1);
  EXPECT_EQ(S->Shown_Boxes.back(), "The maximum number of profiles has been attained!");
}

// A full list takes no profile file, not even one that would replace the
// shown profile result.
TEST_F(PlotCommands, FullListRefusesAProfileFile) {
  start();
  profile(files.prf);
  while (S->nperfiles < 2000) {
    PRF_Reflections r;
    r.Kind = "DATA";
    Append_Profile(*S, S->ProfilePat.front(), r);
  }
  bool error = false;
  std::string message;
  wkit::set_script({});
  Open_Prf_File(*S, files.prf, error, message);
  wkit::end_script();
  wkit::clear_messages();
  EXPECT_TRUE(error);
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
  EXPECT_EQ(S->nperfiles, 2000);
}

// Reset forgets the shift the Shift dialog keeps, so the same shift after
// it moves the new profiles again; it closes the messages' Info Window.
// The log plot of two profiles runs from 0 to the logarithm of the padded
// top; Focus then fits what it draws.
TEST_F(PlotCommands, LogPlotFromZeroToTheLogarithmOfThePaddedTop) {
  start();
  const std::string xy = (files.dir / "bru_1.xy").string();
  Open_Data_Files(*S, xy);
  Open_Data_Files(*S, xy);
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 2);
  const auto& p = S->ProfilePat.front();
  const float lo = *std::min_element(p.y.begin(), p.y.end()), hi = *std::max_element(p.y.begin(), p.y.end());
  send(40226);
  EXPECT_EQ(S->Plot_Mode, "multi_log");
  EXPECT_FLOAT_EQ(S->Plot_Ymin, 0);
  EXPECT_NEAR(S->Plot_Ymax, std::log(hi + 0.05f * (hi - lo)), 1e-4);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, p.x.front());
  float top = -1e30f, bottom = 1e30f;
  for (int j = 0; j < p.npts; ++j) {
    const auto u = static_cast<std::size_t>(j);
    if (!(p.x[u] > S->Plot_Xmin && p.x[u] < S->Plot_Xmax)) continue;
    const float v = p.y[u] > 1 ? std::log(p.y[u]) : 0.0f;
    top = std::max(top, v), bottom = std::min(bottom, v);
  }
  send(40021);
  EXPECT_NEAR(S->Plot_Ymax, top + 0.05f * (top - bottom), 1e-4);
  EXPECT_NEAR(S->Plot_Ymin, bottom - 0.05f * (top - bottom), 1e-4);
}

// Graph 2D draws the view limits in force: a zoom stays through a visit to
// the 3-D view; the log scale takes the whole range, and back again.
TEST_F(PlotCommands, GraphTwoDKeepsTheViewLimits) {
  start();
  const std::string xy = (files.dir / "bru_1.xy").string();
  Open_Data_Files(*S, xy);
  Open_Data_Files(*S, xy);
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "multi");
  const View all = S->shown_view();
  S->set_shown_view({20, 30, 100, 5000});
  send(40028);
  ASSERT_EQ(S->Plot_Mode, "graph3d");
  send(40027);
  EXPECT_EQ(S->Plot_Mode, "multi");
  EXPECT_FLOAT_EQ(S->Plot_Xmin, 20);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, 30);
  EXPECT_FLOAT_EQ(S->Plot_Ymax, 5000);
  send(40226);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, all.x_min);
  EXPECT_FLOAT_EQ(S->Plot_Ymin, 0);
  send(40027);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, all.x_min);
  EXPECT_FLOAT_EQ(S->Plot_Ymax, all.y_max);
}

// "Clear all" of the profile fitting keeps the fitted pattern alone: the
// profiles of its single peaks leave the list.
TEST_F(PlotCommands, ClearAllOfTheFitKeepsTheFittedPatternAlone) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  send(40095);
  ASSERT_EQ(S->Plot_Mode, "calculation");
  for (int k = 1; k <= 2; ++k) {
    PRF_Reflections r;
    r.File_Name = "Peak_number:  " + std::to_string(k);
    r.Kind = "DATA";
    ASSERT_TRUE(Append_Profile(*S, S->ProfilePat.front(), r));
  }
  ASSERT_EQ(S->nperfiles, 3);
  const std::string kept = S->ProfilePRF.front().File_Name;
  send(40146);
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->ProfilePat.size(), 1u);
  EXPECT_EQ(S->ProfilePRF.front().File_Name, kept);
  EXPECT_TRUE(S->Background_Points.empty());
}

// A click of the background tool takes the point where the button went
// down, and only when the pointer's last move lay inside the plot: a
// release after the pointer left the plot adds nothing.
TEST_F(PlotCommands, BackgroundClickNeedsTheLastMoveInsideThePlot) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  send(40138);
  send(40144);
  ASSERT_EQ(S->Plot_Mode, "calculation");
  ASSERT_EQ(S->Overlay_Kind, 3);
  float x = 0, y = 0;
  Pointer_To_Plot(*S, 600, 400, x, y);
  pointer(*S, wkit::MessageKind::MouseMove, 600, 400);
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  ASSERT_EQ(S->Background_Points.size(), 1u);
  EXPECT_FLOAT_EQ(S->Background_Points[0].x, x);
  EXPECT_FLOAT_EQ(S->Background_Points[0].y, y);
  // Down inside, the pointer then below the plot, up there: no point.
  pointer(*S, wkit::MessageKind::MouseMove, 800, 400);
  pointer(*S, wkit::MessageKind::ButtonDown, 800, 400, 1);
  pointer(*S, wkit::MessageKind::MouseMove, 800, 5);
  pointer(*S, wkit::MessageKind::ButtonUp, 800, 5, 1);
  EXPECT_EQ(S->Background_Points.size(), 1u);
}

// The commands of the main toolbars that the menu does not hold.
TEST_F(PlotCommands, ToolbarCommandsAreNotInTheMenu) {
  start();
  for (int c : {40104, 40105, 40113, 40106, 40109, 40133, 40116, 40118, 40119, 40136, 40137, 40155, 40161})
    EXPECT_EQ(wkit::menu_string(c), "") << c;
  EXPECT_EQ(wkit::menu_string(40135), "Run Zandrovi");
}

// After the fit's "Clear all" the next Enable starts afresh: what was picked
// since is dropped; without a Clear all, Disabled and Enable keep the picks.
TEST_F(PlotCommands, FitEnableAfterClearAllStartsAfresh) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  auto pick = [this] {
    S->Fit_Range = {15.0f, 10.0f, 22.0f, 10.0f, true, true};
    Fit_Peak f;
    f.position = 18.6f, f.height = 1000.0f, f.Selected = true;
    S->Fit_Peak_List.push_back(f);
  };
  send(40095);
  pick();
  send(40099);
  send(40095);
  EXPECT_EQ(S->Fit_Peak_List.size(), 1u) << "Disabled and Enable keep the picks";
  send(40146);
  pick();
  send(40099);
  ASSERT_EQ(S->Fit_Peak_List.size(), 1u);
  send(40095);
  EXPECT_TRUE(S->Fit_Peak_List.empty()) << "Enable after Clear all starts afresh";
  EXPECT_FALSE(S->Fit_Range.Ang_fin > 0);
  pick();
  send(40099);
  send(40095);
  EXPECT_EQ(S->Fit_Peak_List.size(), 1u) << "the restart is taken once";
}

// The quick view hands its profile to the main window only when it fits
// the list: a time-of-flight file over a 2theta profile result is refused
// before the question of the overwrite is asked; one that fits is asked.
TEST_F(PlotCommands, QuickViewCopyChecksTheXSpaceBeforeAsking) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  ASSERT_EQ(S->QV.Names[0], "brucite.prf");
  answered(40126, "");
  ASSERT_EQ(S->nperfiles, 1);
  ASSERT_TRUE(S->ProfilePRFloaded);
  send(40131);
  answered(40126, "box 1 Present space: 2theta, file in TOF,\n");
  EXPECT_EQ(S->nperfiles, 1);
  EXPECT_EQ(text::rtrim(S->ProfilePat.front().scat_var), "2theta");
  send(40103);
  answered(40126, "box 1 The main window contain a PRF profile:\n");
  EXPECT_EQ(S->nperfiles, 1);
  send(40114);
}

// The refusals of the file commands show their own texts alone: a folder
// without profile files for the quick view, and exports and a buffer file
// that cannot be written.
TEST_F(PlotCommands, FileCommandRefusalsShowTheirBareTexts) {
  start();
  const fs::path empty = files.dir / "quick_no_files", gone = files.dir / "no_such_folder";
  fs::create_directories(empty);
  fs::remove_all(gone);
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_GT(S->QV.Count(), 0);
  answered(40127, "selector " + empty.string() + "\nbox 1\n");
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "No PRF/XRF file in the selected directory ");
  // The next selector opens on the folder just chosen, though nothing was listed from it.
  answered(40127, "selector\n");
  EXPECT_EQ(wkit::last_selector_name(), empty.string());
  send(40114);
  profile(files.prf);
  const std::string cwd = platform::current_directory();
  struct Case {
    int command;
    std::string steps, says;
  } cases[] = {{40208, "selector " + (gone / "a.dat").string() + "\nbox 1\n", "Unable to write Free Format Pattern File!"},
               {40209, "button 1 183\nselector " + (gone / "a.xys").string() + "\nbox 1\n",
                "Unable to write XY Pattern File!"},
               {40009, "selector " + (gone / "a.buf").string() + "\nbox 1\n", "Unable to write buffer file!"}};
  for (const auto& c : cases) {
    S->Shown_Boxes.clear();
    answered(c.command, c.steps);
    ASSERT_EQ(S->Shown_Boxes.size(), 1u) << c.command;
    EXPECT_EQ(S->Shown_Boxes.back(), c.says) << c.command;
    platform::change_directory(cwd);
  }
  EXPECT_FALSE(fs::exists(gone));
  fs::remove_all(empty);
}

// A listed file that can no longer be read when stepped to leaves nothing
// on show: the copy to the main window adds no profile.
TEST_F(PlotCommands, QuickViewCopiesNothingAfterAFileCouldNotBeRead) {
  start();
  const fs::path dir = files.dir / "quick_unreadable";
  fs::create_directories(dir);
  for (const char* n : {"a.prf", "b.prf"}) fs::copy_file(files.prf, dir / n, fs::copy_options::overwrite_existing);
  send(40030);
  answered(40127, "selector " + dir.string() + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  std::ofstream(dir / "b.prf") << "gone\n";
  answered(40131, "box 1 The file b.prf can no longer be read\n");
  EXPECT_FALSE(enabled(40126));
  answered(40126, "");
  EXPECT_EQ(S->nperfiles, 0);
  send(40103);
  EXPECT_TRUE(enabled(40126));
  send(40114);
  fs::remove_all(dir);
}

// The quick view's toolbar: buttons of 16 pixels with the suite's images;
// the directory and the two steps have no tooltip, the copy and the close
// have theirs.
TEST_F(PlotCommands, QuickViewToolbarButtons) {
  start();
  const auto suite = platform::get_env("ZANDROVI");
  platform::set_env("ZANDROVI", std::string(TELK_SOURCE_DIR) + "/suite");
  Register_Tables();
  const wkit::ToolbarTable* t = wkit::registered_toolbar(30105);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 16);
  std::vector<std::pair<int, std::string>> buttons;
  for (const auto& b : t->buttons) {
    buttons.emplace_back(b.id, b.tooltip);
    if (!b.separator) {
      EXPECT_EQ(fs::path(b.image).filename(), std::to_string(b.id) + ".png") << b.id;
    }
  }
  const std::vector<std::pair<int, std::string>> want{{40127, ""}, {0, ""}, {40103, ""}, {40131, ""}, {0, ""},
                                                      {40126, "Set PRF file to Main Window"}, {0, ""},
                                                      {40114, "Close QuickView PRF window"}};
  EXPECT_EQ(buttons, want);
  send(40030);
  ASSERT_TRUE(S->QuickView_Open);
  answered(40127, "selector " + files.listing + "\n");
  EXPECT_EQ(S->QV.Count(), 2) << "the button without a tooltip lists the folder";
  send(40114);
  if (suite) platform::set_env("ZANDROVI", *suite);
  else ::unsetenv("ZANDROVI");
  Register_Tables();
}

// A later scan whose files are all unreadable keeps the file on show and its
// copy command: the copy then adds that file to the main window.
TEST_F(PlotCommands, QuickViewCopiesTheFileOnShowAfterAScanOfUnreadableFiles) {
  start();
  const fs::path dir = files.dir / "quick_all_unreadable";
  fs::create_directories(dir);
  std::ofstream(dir / "gone.prf") << "gone\n";
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const std::string title = S->QV.Pattern.title;
  answered(40127, "selector " + dir.string() + "\nbox 1 Unkown format files:\nbox 1 No valid PRF file in the selected directory\n");
  EXPECT_EQ(S->QV.Count(), 0);
  EXPECT_FALSE(enabled(40103));
  EXPECT_FALSE(enabled(40131));
  ASSERT_TRUE(enabled(40126));
  answered(40126, "");
  ASSERT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->ProfilePat.front().title, title);
  send(40114);
  fs::remove_all(dir);
}

// The main window flagged as holding a profile result with none named: the
// fault is shown and nothing is copied.
TEST_F(PlotCommands, QuickViewCopyRefusesAResultFlagWithoutItsProfile) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  S->ProfilePRFloaded = true;
  S->ProfilePRFactive = 0;
  answered(40126, "box 1 Fault /vgraf_win_qvprf/ihand_winqvprf/20\n");
  EXPECT_EQ(S->nperfiles, 0);
  S->ProfilePRFloaded = false;
  send(40114);
}

// An integrated-intensity list without reflections reads as an empty
// profile result: the quick view lists it with the others and shows it.
TEST_F(PlotCommands, QuickViewListsAnEmptyIntensityList) {
  start();
  const fs::path dir = files.dir / "quick_empty_list";
  fs::create_directories(dir);
  fs::copy_file(files.prf, dir / "a.prf", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(platform::replace_file((dir / "b.prf").string(), "NaCl\n Sinthet/lamb       Gobs        Gcal\n"));
  send(40030);
  answered(40127, "selector " + dir.string() + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  EXPECT_EQ(S->QV.Names[1], "b.prf");
  answered(40131, "");
  EXPECT_EQ(S->QV.Position, 2);
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 2), "( 002 / 002 )");
  EXPECT_EQ(S->QV.Pattern.npts, 0);
  EXPECT_TRUE(enabled(40126));
  send(40114);
  fs::remove_all(dir);
}

TEST_F(PlotCommands, ResetForgetsTheLastShiftAndClosesTheInfoWindow) {
  start();
  static Windowed_Messages::Kit_Messages messages;
  platform::set_message_service(&messages);
  const std::string xy = (files.dir / "bru_1.xy").string();
  auto two_shifted = [&] {
    Open_Data_Files(*S, xy);
    Open_Data_Files(*S, xy);
    Plot_ReMake(*S);
    ASSERT_EQ(S->nperfiles, 2);
    answered(40141, "field 1334 143 1.0\nfield 1335 143 0\nbutton 1 143\n");
    EXPECT_FLOAT_EQ(S->ProfilePat[1].x[0] - S->ProfilePat[0].x[0], 1.0f);
  };
  two_shifted();
  TELK_Messages::Write_Scroll_Text(" a line of the fit");
  auto info_windows = [] {
    int n = 0;
    for (int h = 1; h < 200; ++h) n += wkit::window_exists(h) && wkit::window_title(h) == "Info Window";
    return n;
  };
  ASSERT_EQ(info_windows(), 1);
  send(40019);
  EXPECT_EQ(S->nperfiles, 0);
  EXPECT_EQ(info_windows(), 0);
  two_shifted();
  platform::set_message_service(nullptr);
}

// "Reset" writes the mode word "none" into part 5 and blanks parts 3 and 4
// (the clearing of the profiles); parts 1 and 2 keep what they showed, and
// Reset_Menus alone (leaving the 2-D detector mode) touches part 5 only.
TEST_F(PlotCommands, ResetWritesOnlyItsOwnStatusParts) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  auto put = [] {
    for (int part = 1; part <= 4; ++part) wkit::status_bar_text(0, part, "part " + std::to_string(part));
  };
  put();
  send(40019);
  EXPECT_EQ(wkit::status_bar_text(0, 5), "none");
  EXPECT_EQ(wkit::status_bar_text(0, 1), "part 1");
  EXPECT_EQ(wkit::status_bar_text(0, 2), "part 2");
  EXPECT_EQ(wkit::status_bar_text(0, 3), " ");
  EXPECT_EQ(wkit::status_bar_text(0, 4), " ");
  put();
  Reset_Menus(*S);
  for (int part = 1; part <= 4; ++part) EXPECT_EQ(wkit::status_bar_text(0, part), "part " + std::to_string(part)) << part;
  EXPECT_EQ(wkit::status_bar_text(0, 5), "none");
}

// "Reset" leaves an open quick view open and working: its commands still
// reach it.  The peaks detected on the profiles go with them.
TEST_F(PlotCommands, ResetLeavesTheQuickViewWorking) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Peak_List = {{12.0f, 120, 0.1f, 95}, {18.6f, 120, 0.1f, 95}};
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_TRUE(S->QuickView_Open);
  const int w = S->QV.QV_Window;
  send(40019);
  EXPECT_EQ(S->nperfiles, 0);
  EXPECT_TRUE(S->Peak_List.empty());
  EXPECT_TRUE(S->QuickView_Open);
  EXPECT_EQ(send(40131), Command_Taker::Quick_View) << "its next-file command is taken";
  EXPECT_EQ(send(40114), Command_Taker::Quick_View);
  EXPECT_FALSE(S->QuickView_Open);
  EXPECT_FALSE(wkit::window_exists(w));
}

// With "ignore the sides" the plot's x range stops at excluded regions that
// cover the ends of the profile; without it the whole profile is shown.
TEST_F(PlotCommands, PlotRangeCutAtExcludedSides) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  const auto& p = S->ProfilePat.front();
  const float lo = p.x.front(), hi = p.x[static_cast<std::size_t>(p.npts - 1)];
  auto& r = S->ProfilePRF.front();
  r.Num_Excluded = 2;
  r.Excluded_Low[0] = 0, r.Excluded_High[0] = lo + 5;
  r.Excluded_Low[1] = hi - 10, r.Excluded_High[1] = hi + 50;
  Plot_ReMake(*S);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, lo);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, hi);
  S->Prefs.ExclRegion_IgnoreSides = true;
  Plot_ReMake(*S);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, lo + 5);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, hi - 10);
  // A region inserted from the menu at the start moves the range with it.
  const std::string to = text::strip(fortran_io::write_F(lo + 8, 12, 4));
  answered(40151, "field 1225 121 0\nfield 1224 121 " + to + "\ncell 1228 121 3 1 1\nbutton 1 121\n");
  ASSERT_EQ(r.Num_Excluded, 3);
  EXPECT_NEAR(S->Plot_Xmin, lo + 8, 1e-3);
}

// A region inserted from the menu is drawn at once only when the regions at
// the sides cut the range (the plot is made anew); else the picture stays
// until the next drawing.  A peak-fit file read for a fit whose set-up is
// cancelled leaves the picture as it was too: only the fit draws.
TEST_F(PlotCommands, InsertedRegionAndPeakFitFileDrawnOnlyWhereTheCommandDraws) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  S->Prefs.ExclRegion_IgnoreSides = false;
  // The window as it stands once a dialog has been up.
  answered(40151, "button 2 121\n");
  Plot_Refresh(*S);
  const wkit::Picture before = wkit::shown_picture(0);
  answered(40151, "field 1225 121 20\nfield 1224 121 30\ncell 1228 121 3 1 1\nbutton 1 121\n");
  ASSERT_EQ(S->ProfilePRF.front().Num_Excluded, 1);
  EXPECT_EQ(wkit::shown_picture(0).pixels, before.pixels) << "the plot was redrawn";
  Plot_Refresh(*S);
  const wkit::Picture with_region = wkit::shown_picture(0);
  EXPECT_NE(with_region.pixels, before.pixels) << "the region is not drawn at all";

  send(40095);
  const fs::path pik = files.dir / "drawn.pik";
  std::ofstream(pik) << "Brucite (001)\n"
                        "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
                        "   15.0000   25.0000     2     1    30     0     0     0     0    70     0     0\n"
                        "    1.540560    1.544390  <=  Lambda1 & Lambda2\n!  Global Profile Parameters:\n"
                        "      0.500000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
                        "      0.000000     0\n      0.000000     0\n      0.000000     0\n      0.000000     0\n"
                        "      0.000000     0\n!  Background Parameters:\n       15.0000     1500.0000     1\n"
                        "       25.0000     1500.0000     1\n!  Reflection Parameters:\n"
                        "     18.560000     20000.000      0.150000      0.500000  1  1  1  1\n";
  // The window as it stands once the dialogs have been up, without the file's points.
  answered(40224, "selector " + pik.string() + "\nbutton 2 170\n");
  S->Background_Points.clear(), S->Fit_Peak_List.clear(), S->Fit_Range = {};
  Plot_Refresh(*S);
  const wkit::Picture fitting = wkit::shown_picture(0);
  answered(40224, "selector " + pik.string() + "\nbutton 2 170\n");
  ASSERT_EQ(S->Background_Points.size(), 2u);
  EXPECT_EQ(wkit::shown_picture(0).pixels, fitting.pixels) << "the plot was redrawn before the fit";
  Plot_Refresh(*S);
  EXPECT_NE(wkit::shown_picture(0).pixels, fitting.pixels) << "the file's points are not drawn at all";
}

// Leaving peak detection or the background points empties the peak-fit set
// (its peaks, range and cycles; the background points stay); leaving the
// profile fitting keeps it.
TEST_F(PlotCommands, LeavingAnEditingToolEmptiesThePeakFitSet) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  auto picked = [&] {
    S->Fit_Peak_List = {Fit_Peak{}, Fit_Peak{}};
    S->Fit_Range = {20, 100, 60, 90, true, true};
    S->Pik.Npeak = 2;
    S->Pik.Fit_Peaks.resize(2);
    S->Pik.Ang_init = 20, S->Pik.Ang_fin = 60;
    S->Pik.Glb_Par[0] = 0.1f;
    S->Background_Points = {{20, 100}, {60, 90}};
    Fit_State().Fit_Cycles = 7;
  };
  for (int tool : {40096, 40138}) {
    send(tool);
    picked();
    send(tool == 40096 ? 40097 : 40139);
    EXPECT_TRUE(S->Fit_Peak_List.empty() && S->Pik.Fit_Peaks.empty()) << tool;
    EXPECT_EQ(S->Pik.Npeak, 0);
    EXPECT_FALSE(S->Fit_Range.Fit_LeftSet || S->Fit_Range.Fit_RightSet);
    EXPECT_EQ(S->Pik.Ang_init, 0.0f);
    EXPECT_EQ(S->Pik.Glb_Par[0], 0.0f);
    EXPECT_EQ(Fit_State().Fit_Cycles, 30);
    EXPECT_EQ(S->Background_Points.size(), 2u);
  }
  send(40095);
  picked();
  send(40099);
  EXPECT_EQ(S->Fit_Peak_List.size(), 2u);
  EXPECT_EQ(S->Pik.Npeak, 2);
  EXPECT_EQ(Fit_State().Fit_Cycles, 7);
  Fit_State().Fit_Cycles = 30;
}

// Scaling X by mouse: a pivot click, then a factor drag; a release outside
// the plot is ignored and the next release inside ends the gesture.
TEST_F(PlotCommands, ScalingXReleaseOutsideThePlotIsIgnored) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  answered(40124, "cell 1416 154 3 1 1\nbutton 1 154\n");
  ASSERT_EQ(S->MoveMode, 5);
  const float before = S->ProfilePat[0].x_max;
  float x0 = 0, x1 = 0, y = 0;
  Pointer_To_Plot(*S, 500, 400, x0, y);
  Pointer_To_Plot(*S, 700, 400, x1, y);
  auto count = [](unsigned rgb) {
    const wkit::Picture p = wkit::shown_picture(0);
    return std::count(p.pixels.begin(), p.pixels.end(), rgb);
  };
  const auto black = count(0);
  wkit::set_script({});
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);  // the pivot
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  const auto pivot_line = count(0) - black;
  EXPECT_GT(pivot_line, 20) << "no black pivot line";
  pointer(*S, wkit::MessageKind::ButtonDown, 500, 400, 1);  // the factor drag
  pointer(*S, wkit::MessageKind::MouseMove, 800, 400);
  // The dotted pivot line stays, with the solid start line beside it.
  EXPECT_GT(count(0) - black, pivot_line * 3 / 2);
  EXPECT_GT(count(0x0000FFFFu), 50) << "no yellow arrow and marker line";
  pointer(*S, wkit::MessageKind::MouseMove, 1100, 400);
  pointer(*S, wkit::MessageKind::ButtonUp, 1100, 400, 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(S->MoveMode, 5);
  EXPECT_TRUE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->ProfilePat[0].x_max, before);
  wkit::set_script(script("box 1 Confirmation\n"));
  pointer(*S, wkit::MessageKind::MouseMove, 700, 400);
  pointer(*S, wkit::MessageKind::ButtonUp, 700, 400, 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S->MoveMode, 0);
  EXPECT_NEAR(S->ProfilePat[0].x_max, before * (x1 / x0), 1e-3 * before);
}

// A factor drag from positive x to negative x is held at x = 0 with the
// "lower" warning: the factor is 0 and every x becomes 0.
TEST_F(PlotCommands, ScalingXHeldAtZeroGivesFactorZero) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  S->Plot_Xmin = -S->Plot_Xmax;  // a view across x = 0
  Plot_Refresh(*S);
  answered(40124, "cell 1416 154 3 1 1\nbutton 1 154\n");
  ASSERT_EQ(S->MoveMode, 5);
  wkit::set_script({});
  pointer(*S, wkit::MessageKind::ButtonDown, 800, 400, 1);  // the pivot
  pointer(*S, wkit::MessageKind::ButtonUp, 800, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonDown, 900, 400, 1);  // the factor drag, at positive x
  pointer(*S, wkit::MessageKind::MouseMove, 300, 400);      // negative x
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Warning, X final value can't be lower that X ref selected.");
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::set_script(script("box 1 Confirmation\n"));
  pointer(*S, wkit::MessageKind::ButtonUp, 300, 400, 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S->MoveMode, 0);
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_NE(S->Shown_Boxes.back().find("X' = 0.0000      X0.0000\r"), std::string::npos) << S->Shown_Boxes.back();
  EXPECT_EQ(S->ProfilePat[0].x_min, 0.0f);
  EXPECT_EQ(S->ProfilePat[0].x_max, 0.0f);
  EXPECT_EQ(S->ProfilePat[0].x[5], 0.0f);
}

// The confirmations of the shifting arrow and of the y scaling name the
// shift (F8.3, F8.1, leading blanks kept) or the equation (F12.4 moved to
// the left) and the profiles; Cancel changes no profile.
// "Focus Profile" on the empty window shows its dialog too: OK stores the
// limits as typed, Cancel leaves them.
TEST_F(PlotCommands, FocusProfileDialogAlsoWithNoProfile) {
  start();
  ASSERT_EQ(S->nperfiles, 0);
  ASSERT_EQ(wkit::WMenuGetState(Cmd_Focus_Profile, wkit::MenuState::Enabled), 1);
  answered(Cmd_Focus_Profile, "field 1716 193 5\nfield 1717 193 9\nfield 1714 193 -1\nfield 1715 193 7\nbutton 1 193\n");
  EXPECT_FLOAT_EQ(S->Plot_Xmin, 5);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, 9);
  EXPECT_FLOAT_EQ(S->Plot_Ymin, -1);
  EXPECT_FLOAT_EQ(S->Plot_Ymax, 7);
  answered(Cmd_Focus_Profile, "field 1716 193 1\nbutton 2 193\n");
  EXPECT_FLOAT_EQ(S->Plot_Xmin, 5);
  EXPECT_TRUE(S->Shown_Boxes.empty());
}

TEST_F(PlotCommands, ShiftAndScaleConfirmationTextsAndCancel) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  const auto before = S->ProfilePat[0];
  const std::string name = text::rtrim(S->ProfilePRF[0].File_Name);
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Pointer_To_Plot(*S, 500, 300, x0, y0);
  Pointer_To_Plot(*S, 600, 450, x1, y1);
  answered(Cmd_Offset_Align, "cell 1340 105 3 1 1\nbutton 1 105\n");
  ASSERT_EQ(S->MoveMode, 3);
  wkit::set_script(script("box 2 The following profiles will be shift to\n"));
  pointer(*S, wkit::MessageKind::MouseMove, 500, 300);
  pointer(*S, wkit::MessageKind::ButtonDown, 500, 300, 1);
  pointer(*S, wkit::MessageKind::MouseMove, 600, 450);
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 450, 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S->MoveMode, 0);
  ASSERT_FALSE(S->Shown_Boxes.empty());
  const std::string dx = fortran_io::write_F(x1 - x0, 8, 3), dy = fortran_io::write_F(y1 - y0, 8, 1);
  ASSERT_EQ(dx.size(), 8u);
  EXPECT_EQ(S->Shown_Boxes.back(), "The following profiles will be shift to\rthe relative position: " + text::rtrim(dx) +
                                       " , " + text::rtrim(dy) + "\r" + name + "\r");
  EXPECT_EQ(S->ProfilePat[0].x, before.x);
  EXPECT_EQ(S->ProfilePat[0].y, before.y);
  // Y scaling: pivot at one x, factor from y(300) to y(450).
  answered(Cmd_Scaling_Y, "cell 1412 152 3 1 1\nbutton 1 152\n");
  ASSERT_EQ(S->MoveMode, 4);
  wkit::set_script(script("box 2 The following profiles will be scaling at Y according\n"));
  pointer(*S, wkit::MessageKind::MouseMove, 600, 400);
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonDown, 500, 300, 1);
  pointer(*S, wkit::MessageKind::MouseMove, 500, 450);
  pointer(*S, wkit::MessageKind::ButtonUp, 500, 450, 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S->MoveMode, 0);
  std::string f = text::ltrim(fortran_io::write_F(y1 / y0, 12, 4));
  f.resize(12, ' ');
  EXPECT_EQ(S->Shown_Boxes.back(), "The following profiles will be scaling at Y according\rto following equation: Y' = " +
                                       f + "Y0.0000\r" + name + "\r");
  EXPECT_EQ(S->ProfilePat[0].y, before.y);
  EXPECT_EQ(S->ProfilePat[0].y_max, before.y_max);
}

// The gestures' lines: arrows and the pivot line twice as wide as the
// marker and start lines.
TEST_F(PlotCommands, GestureArrowsAndPivotLineWidth2) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  const auto lines = [&](const std::string& colour) {
    const std::string file = (files.dir / "gesture.svg").string();
    EXPECT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, int> widths;  // width -> elements in that colour
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
      const std::string tag = svg.substr(at, svg.find('>', at) - at);  // long point lists: no regex
      if (tag.find("stroke=\"" + colour + "\"") == std::string::npos) continue;
      const std::size_t w = tag.find("stroke-width=\"");
      ++widths[w == std::string::npos ? "1" : tag.substr(w + 14, tag.find('"', w + 14) - w - 14)];
    }
    return widths;
  };
  answered(40124, "cell 1416 154 3 1 1\nbutton 1 154\n");
  ASSERT_EQ(S->MoveMode, 5);
  wkit::set_script({});
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);  // the pivot
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonDown, 500, 400, 1);  // the factor drag
  pointer(*S, wkit::MessageKind::MouseMove, 800, 400);
  auto yellow = lines("#ffff00"), black = lines("#000000");
  EXPECT_GE(yellow["2"], 1) << "the arrow";
  EXPECT_GE(yellow["1"], 1) << "the marker line";
  EXPECT_GE(black["2"], 1) << "the pivot line";
  pointer(*S, wkit::MessageKind::ButtonDown, 800, 400, 3);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(S->MoveMode, 0);
  // The shifting arrow.
  answered(Cmd_Offset_Align, "cell 1340 105 3 1 1\nbutton 1 105\n");
  ASSERT_EQ(S->MoveMode, 3);
  pointer(*S, wkit::MessageKind::ButtonDown, 500, 400, 1);
  pointer(*S, wkit::MessageKind::MouseMove, 700, 300);
  EXPECT_GE(lines("#ffff00")["2"], 1) << "the shifting arrow";
  pointer(*S, wkit::MessageKind::ButtonDown, 700, 300, 3);
  EXPECT_EQ(S->MoveMode, 0);
}

// "End shift" always hands the drag command back, also after another mouse
// mode (here an excluded region) has taken over from the plot drag.
TEST_F(PlotCommands, EndShiftGivesTheDragCommandBackAfterAnotherMode) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  auto on = [](int c) { return wkit::WMenuGetState(c, wkit::MenuState::Enabled) == 1; };
  send(Cmd_Shift_All_Graphically);
  ASSERT_EQ(S->MoveMode, 1);
  EXPECT_TRUE(on(Cmd_End_Shift) && !on(Cmd_Shift_All_Graphically));
  send(Cmd_Select_Excluded_Regions);
  ASSERT_EQ(S->MoveMode, 2);
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 1);
  pointer(*S, wkit::MessageKind::ButtonUp, 600, 400, 1);
  ASSERT_EQ(S->MoveMode, 0);
  EXPECT_EQ(S->ProfilePRF[0].Num_Excluded, 1);
  ASSERT_TRUE(on(Cmd_End_Shift));
  send(Cmd_End_Shift);
  EXPECT_EQ(S->MoveMode, 0);
  EXPECT_TRUE(on(Cmd_Shift_All_Graphically));
  EXPECT_FALSE(on(Cmd_End_Shift));
}

// A zoom of the contour map sets the plot's view range: the surface and the
// 2-D plot chosen next take its x range, the contour its patterns too.
TEST_F(PlotCommands, ContourZoomSetsTheSharedViewRange) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  const float all_min = S->Plot_Xmin, all_max = S->Plot_Xmax;
  send(Cmd_Graph2D_Contour);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  pointer(*S, wkit::MessageKind::ButtonDown, 400, 200, 1);
  pointer(*S, wkit::MessageKind::ButtonUp, 700, 600, 1);
  ASSERT_TRUE(S->Shown_Boxes.empty()) << S->Shown_Boxes.front();
  const float x1 = S->Plot_Xmin, x2 = S->Plot_Xmax;
  const int first = Series().Plot_FirstProfile, last = Series().Plot_NProfiles;
  ASSERT_LT(last - first + 1, S->nperfiles);
  const float w = all_max - all_min;
  EXPECT_NEAR(x1, all_min + (400.0f - 180) / 840 * w, 0.02f * w);
  EXPECT_NEAR(x2, all_min + (700.0f - 180) / 840 * w, 0.02f * w);
  send(Cmd_Graph3D_Surface);
  ASSERT_EQ(S->Plot_Mode, "graph3dsurf");
  const auto& G = Patterns_Grid();
  ASSERT_FALSE(G.Grid_X.empty());
  EXPECT_GT(G.Grid_X.front(), x1);
  EXPECT_LT(G.Grid_X.back(), x2);
  EXPECT_LT(G.Grid_X.back() - G.Grid_X.front(), 0.5f * w);
  send(Cmd_Graph2D);
  EXPECT_EQ(S->Plot_Mode, "multi");
  EXPECT_FLOAT_EQ(S->Plot_Xmin, x1);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, x2);
  // The contour chosen again keeps the zoom's patterns; the right button
  // takes the whole series again.
  send(Cmd_Graph2D_Contour);
  EXPECT_EQ(Series().Plot_FirstProfile, first);
  EXPECT_EQ(Series().Plot_NProfiles, last);
  EXPECT_EQ(Patterns_Grid().ny, last - first + 1);
  pointer(*S, wkit::MessageKind::ButtonDown, 600, 400, 3);
  EXPECT_FLOAT_EQ(S->Plot_Xmin, all_min);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, all_max);
}

// Excluded regions with a 2theta of zero or below are deleted from the last
// to the first, each with its box, on the way to d.
TEST_F(PlotCommands, InvalidExcludedRegionsDeletedFromTheLast) {
  start();
  profile(files.prf);
  auto& r = S->ProfilePRF.front();
  r.Num_Excluded = 3;
  r.Excluded_Low[0] = -2, r.Excluded_High[0] = -1;
  r.Excluded_Low[1] = 20, r.Excluded_High[1] = 25;
  r.Excluded_Low[2] = 0, r.Excluded_High[2] = 0.5f;
  answered(40017, "box 1 The excluded region No.   3 of\nbox 1 The excluded region No.   1 of\n");
  EXPECT_EQ(S->Xspace.Present, "d-space");
  ASSERT_EQ(r.Num_Excluded, 1);
  const float lambda = S->ProfilePat.front().wavelengths[0];
  EXPECT_NEAR(r.Excluded_Low[0], lambda / (2 * std::sin(12.5 * M_PI / 180)), 1e-4);
  EXPECT_NEAR(r.Excluded_High[0], lambda / (2 * std::sin(10 * M_PI / 180)), 1e-4);
}

// Back to 2theta or TOF is refused by the flag of mixed scattering
// variables that the last rebuild of the plot set, and by nothing else: with
// it clear the profiles are converted whatever their words; with it set the
// box comes up and the plot is not rebuilt.
TEST_F(PlotCommands, ConversionBackToTwoThetaFollowsTheMixedVariablesFlag) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  for (auto& p : S->ProfilePat) p.wavelengths[0] = 1.5406f;
  const float x0 = S->ProfilePat[1].x[0];
  answered(40017, "");
  ASSERT_EQ(S->Xspace.Present, "d-space");
  // A word that differs after the last rebuild: the flag is still clear.
  S->ProfilePat[1].scat_var = "TOF";
  ASSERT_FALSE(S->XSpace_Mixed);
  const std::size_t boxes = S->Shown_Boxes.size();
  send(40042);
  EXPECT_EQ(S->Shown_Boxes.size(), boxes) << S->Shown_Boxes.back();
  EXPECT_EQ(S->Xspace.Present, "2theta");
  EXPECT_NEAR(S->ProfilePat[1].x[0], x0, 1e-3);
  // Set by a rebuild: refused, nothing converted or drawn.
  answered(40017, "");
  ASSERT_EQ(S->Xspace.Present, "d-space");
  ASSERT_TRUE(S->XSpace_Mixed);
  const wkit::Picture before = wkit::shown_picture(0);
  const std::vector<float> x = S->ProfilePat[0].x;
  for (float& y : S->ProfilePat[0].y) y *= 3;
  for (int c : {40042, 40043}) {
    answered(c, "box 1 Profiles with diferent scat_var were loaded.\n");
    EXPECT_EQ(S->Xspace.Present, "d-space");
    EXPECT_EQ(S->ProfilePat[0].x, x);
    EXPECT_EQ(wkit::shown_picture(0).pixels, before.pixels) << c << ": the plot was rebuilt";
  }
}

// The refusals of the conversion table: the target is named first, then the
// present x space; nothing is converted by a refusal.
TEST_F(PlotCommands, ConversionRefusalsDispatchOnTheTargetFirst) {
  start();
  profile(files.prf);
  const std::vector<float> x = S->ProfilePat.front().x;
  const struct {
    const char *present, *target, *message;
  } cases[] = {
      {"mono", "r.l.u.", "Unknown Xspace target"},
      {"Energy", "Lambda", "Unknown Xspace target"},
      {"mono", "d-space", "Conversion not possible"},
      {"mono", "s-space", "Conversion not posible"},
      {"Energy", "q-space", "Cardomex in unknown xspace  : Energy"},
      {"Energy", "d-space", "Cardomex in unknown xspace : Energy"},
      {"TOF", "2theta", "Fault in Cardomex: Impossible to convert TOF -> 2theta"},
      {"2theta", "TOF", "Fault in Cardomex: Impossible to convert 2theta -> TOF"},
      {"d-space", "d-space", "Same xspace..."},
  };
  for (const auto& c : cases) {
    S->Xspace.Present = c.present;
    std::string message;
    EXPECT_EQ(Convert_Profiles_Xspace(*S, c.target, message), -1) << c.present << " -> " << c.target;
    EXPECT_EQ(message, c.message) << c.present << " -> " << c.target;
    EXPECT_EQ(S->Xspace.Present, c.present);
    EXPECT_EQ(S->ProfilePat.front().x, x);
  }
}

// The X space items of the profiles' own variable: a 2theta profile offers
// "2theta" (its refusal "Same xspace..." included) and a TOF one "Time (TOF)",
// in their own space as after a conversion; the other item keeps its state.
TEST_F(PlotCommands, XspaceItemOfTheProfilesOwnVariable) {
  start();
  EXPECT_FALSE(enabled(40042) || enabled(40043));
  profile(files.prf);
  ASSERT_EQ(S->Xspace.Present, "2theta");
  EXPECT_TRUE(enabled(40042));
  EXPECT_FALSE(enabled(40043));
  answered(40042, "box 1 Same xspace...\n");
  EXPECT_EQ(S->Xspace.Present, "2theta");
  answered(40017, "");
  ASSERT_EQ(S->Xspace.Present, "d-space");
  EXPECT_TRUE(enabled(40042));
  EXPECT_FALSE(enabled(40043));
  answered(40019, "");  // Reset
  EXPECT_FALSE(enabled(40042) || enabled(40043));
  profile(files.tof_prf);
  ASSERT_EQ(S->Xspace.Present, "TOF");
  EXPECT_TRUE(enabled(40043));
  EXPECT_FALSE(enabled(40042));
  // The shown TOF profile replaced by a 2theta one: "Time (TOF)" stays as it was.
  bool error = true;
  std::string message;
  wkit::set_script(script("box 1 The main window contain a PRF profile:\n"));
  Open_Prf_File(*S, files.prf, error, message);
  Plot_ReMake(*S);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  wkit::clear_messages();
  ASSERT_FALSE(error) << message;
  ASSERT_EQ(S->nperfiles, 1);
  ASSERT_EQ(S->Xspace.Present, "2theta");
  EXPECT_TRUE(enabled(40042));
  EXPECT_TRUE(enabled(40043));
}

// The grids of the wavelengths and of the d-to-TOF constants: OK without
// a change keeps every constant to its last digit, and "Set all" stores the
// value as typed (the second constant kept in dialog 129).
TEST_F(PlotCommands, ConstantGridsKeepTheValuesAsTheyWere) {
  start();
  profile(files.prf);
  auto& w = S->ProfilePat.front().wavelengths;
  const struct {
    int command, dialog;
    float first, second;
  } cases[] = {{40087, 129, 0.1234567f, 0.01241573f}, {40088, 135, 7476.1235f, -1.2345678e-5f}};
  for (const auto& c : cases) {
    w[0] = c.first, w[1] = c.second;
    answered(c.command, "button 1 " + std::to_string(c.dialog) + "\n");
    EXPECT_EQ(w[0], c.first) << c.command;
    EXPECT_EQ(w[1], c.second) << c.command;
  }
  answered(40087, "field 1327 129 0.01241573\nbutton 1328 129\nbutton 1 129\n");
  EXPECT_EQ(w[0], 0.01241573f);
  EXPECT_EQ(w[1], -1.2345678e-5f);
  answered(40088, "field 1306 135 7476.1235\nfield 1307 135 -0.00000123\nbutton 1328 135\nbutton 1 135\n");
  EXPECT_EQ(w[0], 7476.1235f);
  EXPECT_EQ(w[1], -0.00000123f);
  // An exposure of the main window while a grid is up repaints it.
  Plot_ReMake(*S);
  const wkit::Picture drawn = wkit::shown_picture(0);
  paint_over_the_main_window_at_the_probe();
  answered(40088, "probe paint\nbutton 2 135\n");
  wkit::set_script_probe({});
  EXPECT_EQ(wkit::shown_picture(0).pixels, drawn.pixels) << "the exposed main window is repainted";
}

// "Change wavelength" serves 2theta profiles and "Change ddt1/dtt2" TOF ones;
// in d-space both are greyed.
TEST_F(PlotCommands, ConstantItemsFollowThePresentXspace) {
  start();
  profile(files.tof_prf);
  EXPECT_FALSE(enabled(40087));
  EXPECT_TRUE(enabled(40088));
  send(40017);
  ASSERT_EQ(S->Xspace.Present, "d-space");
  EXPECT_FALSE(enabled(40087));
  EXPECT_FALSE(enabled(40088));
  Reset_Menus(*S);
  profile(files.prf);
  EXPECT_TRUE(enabled(40087));
  EXPECT_FALSE(enabled(40088));
}

// A conversion gives the plot the legend of its new x space; the legends
// each profile was read with stay as read, through d, Q and back to 2theta.
TEST_F(PlotCommands, ConversionSetsThePlotLegendNotTheProfiles) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_EQ(S->nperfiles, 5);
  S->ProfilePat[2].legend_x = "Two-theta of bank 3";
  std::vector<std::string> read;
  for (auto& p : S->ProfilePat) p.wavelengths[0] = 1.5406f, read.push_back(p.legend_x);
  for (const auto& [c, legend] : std::vector<std::pair<int, std::string>>{
           {40017, "d-spacing (\u00c5)"}, {40089, "Q (\u00c5-1)"}, {40042, "2theta (deg)"}}) {
    answered(c, "");
    EXPECT_EQ(S->Xspace.Plot_XLegend, legend) << c;
    for (int i = 0; i < S->nperfiles; ++i)
      EXPECT_EQ(S->ProfilePat[static_cast<std::size_t>(i)].legend_x, read[static_cast<std::size_t>(i)]) << c << " " << i;
  }
}

// The scale factors of the model: 0.2 and 5.0 are taken; one field outside
// 0.2..5.0 refuses all three, which keep their values, and the dialog closes.
TEST_F(PlotCommands, ModelScaleFactorsWithinTheirRange) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::array<float, 3> kept{};
  wkit::set_script_probe([&](const std::string&) {
    const auto& M = Model3D();
    kept = {M.Scale_X, M.Scale_Y, M.Scale_Z};
  });
  std::size_t boxes = S->Shown_Boxes.size();
  answered(40022, "menu 40062\nfield 1308 131 0.2\nfield 1309 131 5.0\nfield 1310 131 2.5\nbutton 1 131\nprobe s\n"
                  "menu 40041\n");
  EXPECT_EQ(S->Shown_Boxes.size(), boxes);
  EXPECT_FLOAT_EQ(kept[0], 0.2f);
  EXPECT_FLOAT_EQ(kept[1], 5.0f);
  EXPECT_FLOAT_EQ(kept[2], 2.5f);
  answered(40022, "menu 40062\nfield 1308 131 0.19\nfield 1309 131 2\nbutton 1 131\n"
                  "box 1 Invalid value. Try again.\nprobe s\nmenu 40041\n");
  wkit::set_script_probe({});
  ASSERT_EQ(S->Shown_Boxes.size(), boxes + 1);
  EXPECT_NE(S->Shown_Boxes.back().find("Invalid value. Try again."), std::string::npos) << S->Shown_Boxes.back();
  for (float v : kept) EXPECT_FLOAT_EQ(v, 1.0f);  // the opening's factors
}

// The model window's loop: a release of another window leaves its drag
// going; a close of the main window ends the model and is handed on to the
// main window, so the program's close is not lost.
TEST_F(PlotCommands, ModelWindowLoopTakesItsOwnReleasesAndHandsOnTheProgramsClose) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  float rotation = -1;
  bool dragging = false;
  wkit::set_script_probe([&](const std::string& name) {
    const auto& M = Model3D();
    if (name != "drag") {
      rotation = M.Observer_Rotation, dragging = M.Dragging;
      return;
    }
    wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
    wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
    auto message = [](wkit::MessageKind kind, int window, float x, float y) {
      wkit::Message m;
      m.kind = kind, m.window = window, m.value1 = 1, m.x = x, m.y = y;
      wkit::post_message(m);
    };
    message(wkit::MessageKind::ButtonDown, M.Win_Model3D, 600, 400);
    message(wkit::MessageKind::ButtonUp, 0, 600, 400);
    message(wkit::MessageKind::MouseMove, M.Win_Model3D, 300, 400);
  });
  answered(40022, "probe drag\nprobe look\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_TRUE(dragging);
  EXPECT_NEAR(rotation, -45 + 180.0f * 300 / 1200, 1e-4);  // a quarter of the width: 45 degrees
  // Leaving the model gives the main window its recent-files items back.
  S->Config.Recent_Files[0] = "/data/after_model.dat";
  answered(40022, "menu 40041\n");
  EXPECT_EQ(wkit::menu_string(Cmd_Recent1), "1. " + text::fit("/data/after_model.dat", 200));
  // Its print carries the program's footer line: right-justified, at the
  // bottom right of the page.
  const std::string printed = (files.dir / "model_print.ps").string();
  S->Config.Platform_Word = "LINU";
  answered(40022, "menu 40039\nselector " + printed + "\nmenu 40041\n");
  std::ifstream ps(printed);
  std::string line, footer;
  // The page holds the model's picture: the grey background and the surface.
  bool picture = false, in_picture = false;
  std::set<std::string> colours;
  const std::string title = text::strip(S->Config.Program_Name) + " " + text::strip(S->Config.Program_Version);
  while (std::getline(ps, line)) {
    if (line.find("(" + title + ")") == 0) footer = line;
    if (line.find("grestore") == 0) in_picture = false;
    if (in_picture)
      for (std::size_t k = 0; k + 6 <= line.size() && colours.size() < 50; k += 6) colours.insert(line.substr(k, 6));
    if (line.find("colorimage") != std::string::npos) picture = in_picture = true;
  }
  ASSERT_FALSE(footer.empty()) << "no footer in " << printed;
  EXPECT_TRUE(picture) << "the model is not drawn into " << printed;
  EXPECT_TRUE(colours.count("c0c0c0")) << "no background in the printed model";
  EXPECT_GT(colours.size(), 2u) << "no surface in the printed model";
  std::istringstream words(footer.substr(title.size() + 2));
  float shift = 0;
  words >> shift;
  EXPECT_EQ(shift, -1) << footer;
  std::vector<std::string> w;
  for (std::string t; words >> t;) w.push_back(t);
  ASSERT_GE(w.size(), 3u) << footer;
  const float x = std::stof(w[w.size() - 3]), y = std::stof(w[w.size() - 2]);
  EXPECT_GT(x, 0.9f * wkit::window_width(0)) << footer;
  EXPECT_GT(y, 0.9f * wkit::window_height(0)) << footer;
  // The main window's close box while the model is open.
  wkit::set_script(script("close 0\n"));
  Plot_Command(*S, 40022);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(Model3D().Win_Model3D, -1);
  const wkit::Message next = wkit::peek_message();
  EXPECT_EQ(next.kind, wkit::MessageKind::CloseRequest);
  EXPECT_EQ(next.window, 0);
  wkit::end_script();
  wkit::clear_messages();
}

// The light and observer controls of the model write their positions and
// the observer's angles as F8.2, leading blanks kept.
TEST_F(PlotCommands, ModelControlsKeepTheLeadingBlanksOfTheirNumbers) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::map<std::string, std::vector<std::string>> seen;
  wkit::set_script_probe([&](const std::string& name) {
    const bool light = name == "light";
    wkit::WDialogSelect(light ? 130 : 123);
    for (int id : light ? std::vector<int>{1271, 1272, 1293} : std::vector<int>{1268, 1269, 1270}) {
      std::string t;
      wkit::WDialogGetString(id, t);
      seen[name].push_back(t);
    }
    if (!light)
      for (int part : {3, 4}) seen[name].push_back(wkit::status_bar_text(Model3D().Win_Model3D, part));
    // The captions X, Y and Z stay above the texts once these are written.
    for (int id : {1294, 1295, 1296}) {
      std::string t;
      wkit::WDialogGetString(id, t);
      seen[name + " captions"].push_back(t);
    }
  });
  answered(40022, "menu 40046\nprobe light\nbutton 1257 130\nmenu 40047\nprobe observer\n"
                  "button 1257 123\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_EQ(seen["light"], (std::vector<std::string>{"    0.00", "    8.49", "    8.49"}));
  EXPECT_EQ(seen["observer"], (std::vector<std::string>{"  -13.07", "    7.65", "   13.07", " Rotation :   -45.00",
                                                        " Elevation :    22.50"}));
  for (const char* dialog : {"light captions", "observer captions"})
    EXPECT_EQ(seen[dialog], (std::vector<std::string>{"X", "Y", "Z"})) << dialog;
}

// The controls open with their trackbars at the truncated angles; a moved
// trackbar sets only its own value (the observer's elevation keeps its
// fraction until its own trackbar moves), and Esc closes like the button.
TEST_F(PlotCommands, ModelControlTrackbarsSetOnlyTheirOwnValue) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::map<std::string, std::vector<float>> seen;
  wkit::set_script_probe([&](const std::string& name) {
    const auto& M = Model3D();
    const bool light = name.rfind("light", 0) == 0;
    wkit::WDialogSelect(light ? 130 : 123);
    for (int id : light ? std::vector<int>{1258, 1259} : std::vector<int>{1263, 1265, 1262}) {
      int v = 0;
      wkit::WDialogGetTrackbar(id, v);
      seen[name].push_back(static_cast<float>(v));
    }
    for (float v : light ? std::vector<float>{M.Light_Elevation, M.Light_Rotation}
                         : std::vector<float>{M.Observer_Elevation, M.Observer_Rotation, M.Observer_Distance})
      seen[name].push_back(v);
  });
  answered(40022, "menu 40046\nprobe light open\nfield 1259 130 30\nprobe light moved\nkey 130 Escape\n"
                  "menu 40047\nprobe observer open\nfield 1265 123 10\nfield 1262 123 30\nprobe observer moved\n"
                  "field 1263 123 -89\nprobe observer low\nbutton 1257 123\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_EQ(seen["light open"], (std::vector<float>{45, 0, 45, 0}));
  EXPECT_EQ(seen["light moved"], (std::vector<float>{45, 30, 45, 30}));
  EXPECT_EQ(seen["observer open"], (std::vector<float>{22, -45, 20, 22.5f, -45, 20}));
  EXPECT_EQ(seen["observer moved"], (std::vector<float>{22, 10, 30, 22.5f, 10, 30}));
  EXPECT_EQ(seen["observer low"], (std::vector<float>{-89, 10, 30, -89, 10, 30}));
}

// The model's About box: the version in its 30 characters, then the date.
TEST_F(PlotCommands, ModelAboutShowsTheVersionInItsFieldThenTheDate) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::string version;
  wkit::set_script_probe([&](const std::string&) {
    wkit::WDialogSelect(103);
    wkit::WDialogGetString(1231, version);
  });
  answered(40022, "menu 40066\nprobe about\nbutton 1 103\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_EQ(text::rtrim(version), text::fit(S->Config.Program_Version, 30) + text::strip(S->Config.Program_Date));
}

// The model's scale factors stand in (F4.2) when that holds them, else in
// full, so that OK on the untouched dialog keeps a factor typed in full.
TEST_F(PlotCommands, ModelScaleDialogKeepsItsFactorsOnAnUntouchedOk) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::vector<std::string> shown;
  float x = 0, y = 0, z = 0;
  wkit::set_script_probe([&](const std::string& name) {
    if (name == "factors") {
      x = Model3D().Scale_X, y = Model3D().Scale_Y, z = Model3D().Scale_Z;
      return;
    }
    wkit::WDialogSelect(131);
    for (int id : {1308, 1309, 1310}) {
      std::string t;
      wkit::WDialogGetString(id, t);
      shown.push_back(t);
    }
  });
  answered(40022, "menu 40062\nprobe open\nfield 1308 131 1.234\nfield 1310 131 4.5\nbutton 1 131\n"
                  "menu 40062\nprobe again\nbutton 1 131\nprobe factors\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_FLOAT_EQ(x, 1.234f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  EXPECT_FLOAT_EQ(z, 4.5f);
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], "1.00");
  EXPECT_EQ(shown[4], "1.00");
  EXPECT_EQ(shown[5], "4.50");
  EXPECT_NE(shown[3].find("1.234"), std::string::npos) << shown[3];
}

// The model's render methods: Gouraud checked at opening, the chosen method
// takes the mark, hidden lines and Phong stay greyed; a speed makes the step
// positive and a direction then sets its sign.
TEST_F(PlotCommands, ModelRenderMarksAndAnimationSteps) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  std::map<std::string, std::vector<int>> marks;
  std::map<std::string, float> steps;
  wkit::set_script_probe([&](const std::string& name) {
    for (int c = 40050; c <= 40055; ++c) marks[name].push_back(wkit::WMenuGetState(c, wkit::MenuState::Checked));
    for (int c : {40051, 40055}) marks[name].push_back(wkit::WMenuGetState(c, wkit::MenuState::Enabled));
    steps[name] = Model3D().Step_Angle;
  });
  answered(40022, "probe open\nmenu 40050\nprobe wire\nmenu 40074\nmenu 40040\nprobe high\nmenu 40074\n"
                  "probe anti\nmenu 40071\nprobe low\nmenu 40059\nmenu 40041\n");
  wkit::set_script_probe({});
  EXPECT_EQ(marks["open"], (std::vector<int>{0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(marks["wire"], (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(steps["high"], 5);
  EXPECT_FLOAT_EQ(steps["anti"], -5);
  EXPECT_FLOAT_EQ(steps["low"], 1);
}

// The main window's close box while the light control of the model is open
// ends the control and the model window and reaches the program.
TEST_F(PlotCommands, ModelControlHandsOnTheProgramsClose) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  wkit::set_script(script("menu 40046\nclose 0\n"));
  Plot_Command(*S, 40022);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(Model3D().Win_Model3D, -1);
  const wkit::Message next = wkit::peek_message();
  EXPECT_EQ(next.kind, wkit::MessageKind::CloseRequest);
  EXPECT_EQ(next.window, 0);
  wkit::end_script();
  wkit::clear_messages();
}

// The rubber rectangle of the contour map is drawn with width 2, from a
// press that takes the release messages.
TEST_F(PlotCommands, ContourRubberRectangleWidth2) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  send(Cmd_Graph2D_Contour);
  ASSERT_EQ(S->Plot_Mode, "graph2dcontour");
  // The button-up messages that a turned 3-D view or another window left
  // off come on with the press, so that the release ends the band.
  wkit::WMessageEnable(wkit::MessageKind::ButtonUp, false);
  pointer(*S, wkit::MessageKind::ButtonDown, 400, 300, 1);
  EXPECT_TRUE(wkit::message_enabled(wkit::MessageKind::ButtonUp));
  pointer(*S, wkit::MessageKind::MouseMove, 700, 500);
  const std::string file = (files.dir / "band.svg").string();
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bool wide = false;
  for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    wide = wide || (tag.find("stroke=\"#ffff00\"") != std::string::npos &&
                    tag.find("stroke-width=\"2\"") != std::string::npos);
  }
  EXPECT_TRUE(wide);
  // The release (back at the press: no zoom) ends the band and takes no more releases.
  pointer(*S, wkit::MessageKind::ButtonUp, 400, 300, 1);
  EXPECT_FALSE(Series().Band);
  EXPECT_FALSE(wkit::message_enabled(wkit::MessageKind::ButtonUp));
  Series().Band = false;
}

// A band dragged over the only profile becomes its excluded region without
// asking which profiles, nor about the control file beside it, which stays
// as it was; a full list is named in the box.
TEST_F(PlotCommands, ExcludedRegionOfTheOnlyProfile) {
  start();
  profile(files.prf);
  auto& r = S->ProfilePRF[0];
  const int before = r.Num_Excluded;
  auto band = [&](const std::string& answers) {
    send(40110);
    wkit::set_script(script(answers));
    const auto yellow = [] {
      const wkit::Picture p = wkit::shown_picture(0);
      return std::count(p.pixels.begin(), p.pixels.end(), 0x0000FFFFu);
    };
    const auto before_press = yellow();
    pointer(*S, wkit::MessageKind::ButtonDown, 700, 400, 1);
    EXPECT_GT(yellow(), before_press + 100) << "no band edge at the press";
    pointer(*S, wkit::MessageKind::MouseMove, 850, 400);
    // The read-out keeps the leading blanks of (F12.4) and (F12.1).
    EXPECT_EQ(wkit::status_bar_text(0, 3).size(), 16u) << wkit::status_bar_text(0, 3);
    EXPECT_EQ(wkit::status_bar_text(0, 4).size(), 16u) << wkit::status_bar_text(0, 4);
    pointer(*S, wkit::MessageKind::ButtonUp, 850, 400, 1);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    wkit::clear_messages();
  };
  const fs::path pcr = files.dir / "brucite" / "brucite.pcr";
  auto content = [&] {
    std::ifstream in(pcr, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string pcr_before = content();
  band("");
  EXPECT_EQ(content(), pcr_before);
  ASSERT_EQ(r.Num_Excluded, before + 1);
  const auto k = static_cast<std::size_t>(before);
  EXPECT_LT(r.Excluded_Low[k], r.Excluded_High[k]);
  EXPECT_GT(r.Excluded_Low[k], S->Plot_Xmin);
  EXPECT_LT(r.Excluded_High[k], S->Plot_Xmax);
  r.Num_Excluded = 100;
  band("box 1 has too much number of Excluded Regions\n");
  EXPECT_EQ(r.Num_Excluded, 100);
  ASSERT_FALSE(S->Shown_Boxes.empty());
  EXPECT_EQ(S->Shown_Boxes.back(), "Profile No " + text::rtrim(r.File_Name) + "has too much number of Excluded Regions");
}

// The quick view's rubber band is shown while it is dragged and zooms when
// released; closing by the close box with no profile in the main window
// switches the pointer's messages off, closing by 40114 does not.
TEST_F(PlotCommands, QuickViewBandAndClosing) {
  auto yellow = [](int window) {
    const wkit::Picture p = wkit::shown_picture(window);
    return std::count(p.pixels.begin(), p.pixels.end(), 0x0000FFFFu);
  };
  auto to_quick_view = [this](wkit::MessageKind kind, float x, float y, int button = 0) {
    wkit::Message m;
    m.kind = kind, m.window = S->QV.QV_Window, m.value1 = button, m.x = x, m.y = y;
    ihand_winqvprf(*S, m);
  };
  for (bool close_box : {false, true}) {
    SCOPED_TRACE(close_box);
    start();
    ASSERT_EQ(S->Plot_Mode, "none");
    send(40030);
    answered(40127, "selector " + files.listing + "\n");
    ASSERT_EQ(S->QV.Count(), 2);
    const int w = S->QV.QV_Window;
    const auto before = yellow(w);
    const View home = S->QV.Shown;
    // releases are taken only while the left button is held
    EXPECT_FALSE(wkit::message_enabled(wkit::MessageKind::ButtonUp));
    to_quick_view(wkit::MessageKind::ButtonDown, 400, 300, 1);
    EXPECT_TRUE(wkit::message_enabled(wkit::MessageKind::ButtonUp));
    to_quick_view(wkit::MessageKind::MouseMove, 700, 500);
    EXPECT_GT(yellow(w), before + 100);
    to_quick_view(wkit::MessageKind::ButtonUp, 700, 500, 1);
    EXPECT_FALSE(wkit::message_enabled(wkit::MessageKind::ButtonUp));
    EXPECT_EQ(yellow(w), before);
    EXPECT_GT(S->QV.Shown.x_min, home.x_min);
    EXPECT_LT(S->QV.Shown.x_max, home.x_max);
    if (close_box) to_quick_view(wkit::MessageKind::CloseRequest, 0, 0);
    else send(40114);
    EXPECT_FALSE(S->QuickView_Open);
    EXPECT_EQ(wkit::message_enabled(wkit::MessageKind::MouseMove), !close_box);
    EXPECT_EQ(wkit::message_enabled(wkit::MessageKind::ButtonDown), !close_box);
  }
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, true);
  wkit::WMessageEnable(wkit::MessageKind::ButtonDown, true);
}

// Closed and opened again, the quick view keeps its directory and its list;
// it starts with the empty picture and the file commands greyed.
TEST_F(PlotCommands, QuickViewKeepsItsListForTheNextOpening) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const std::string dir = S->QV.Directory;
  send(40131);
  send(40114);
  ASSERT_FALSE(S->QuickView_Open);
  send(40030);
  ASSERT_TRUE(S->QuickView_Open);
  EXPECT_EQ(S->QV.Count(), 2);
  EXPECT_EQ(S->QV.Position, 2);
  EXPECT_EQ(S->QV.Directory, dir);
  for (int c : {40103, 40131, 40126}) EXPECT_EQ(wkit::WMenuGetState(c, wkit::MenuState::Enabled), 0) << c;
  send(40114);
}

// The quick view's read-out keeps the leading blanks of its (f12.4) and
// (f12.1) fields; outside the plot both parts are blank.
TEST_F(PlotCommands, QuickViewReadOutKeepsItsFields) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  wkit::Message m;
  m.kind = wkit::MessageKind::MouseMove, m.window = S->QV.QV_Window, m.x = 600, m.y = 400;
  ihand_winqvprf(*S, m);
  const View& v = S->QV.Shown;
  const float x = v.x_min + (600.0f - 180) / 840 * (v.x_max - v.x_min);
  const float y = v.y_min + (400.0f - 120) / 560 * (v.y_max - v.y_min);
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 3), "X= " + text::rtrim(fortran_io::write_F(x, 12, 4)));
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 4), "Y= " + text::rtrim(fortran_io::write_F(y, 12, 1)));
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 3).substr(0, 4), "X=  ");
  m.x = 50, m.y = 50;
  ihand_winqvprf(*S, m);
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 3), " ");
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 4), " ");
  send(40114);
}

// Zoomed in between three points, the curves still cross the whole plot:
// the points just outside the limits carry their lines to the frame.
TEST_F(PlotCommands, QuickViewZoomKeepsTheLinesToTheFrame) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  auto& p = S->QV.Pattern;
  ASSERT_GE(p.npts, 3);
  ASSERT_NE(S->QV.Reflections.Kind, "MONO");
  // The calculated curve a third of the range above, so that it covers the
  // observed line at no window height.
  for (auto& y : p.y_calc) y += (p.y_max - p.y_min) / 3;
  S->Prefs.Profile_Styles[0].LineColour = 0x00A1B2C3;
  S->Prefs.Profile_Styles[0].MarkerColour = 0x00102030;
  View v = S->QV.Home;
  v.x_min = 0.5f * (p.x[0] + p.x[1]), v.x_max = 0.5f * (p.x[1] + p.x[2]);
  Plot_QuickView(*S, v);
  const wkit::Picture pic = wkit::shown_picture(S->QV.QV_Window);
  EXPECT_GT(std::count(pic.pixels.begin(), pic.pixels.end(), 0x00A1B2C3u), 50);
  send(40114);
}

// A resize redraws with the limits last asked for: a zoom survives a redraw
// at the full extent (the preference dialog's Apply), a right click does not.
TEST_F(PlotCommands, QuickViewResizeKeepsTheRequestedView) {
  auto to_quick_view = [this](wkit::MessageKind kind, float x, float y, int button = 0) {
    wkit::Message m;
    m.kind = kind, m.window = S->QV.QV_Window, m.value1 = button, m.x = x, m.y = y;
    ihand_winqvprf(*S, m);
  };
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const View home = S->QV.Home;
  to_quick_view(wkit::MessageKind::ButtonDown, 400, 300, 1);
  to_quick_view(wkit::MessageKind::ButtonUp, 700, 500, 1);
  const View zoom = S->QV.Shown;
  ASSERT_GT(zoom.x_min, home.x_min);
  Plot_QuickView(*S, S->QV.Home);
  to_quick_view(wkit::MessageKind::Resize, 0, 0);
  EXPECT_FLOAT_EQ(S->QV.Shown.x_min, zoom.x_min);
  EXPECT_FLOAT_EQ(S->QV.Shown.y_max, zoom.y_max);
  to_quick_view(wkit::MessageKind::ButtonDown, 500, 400, 3);
  to_quick_view(wkit::MessageKind::Resize, 0, 0);
  EXPECT_FLOAT_EQ(S->QV.Shown.x_min, home.x_min);
  EXPECT_FLOAT_EQ(S->QV.Shown.y_min, home.y_min);
  send(40114);
}

// The quick view's status bar keeps its parts in proportion (75, 8 and 10 %
// of the window and the rest) when the window is resized.
TEST_F(PlotCommands, QuickViewStatusPartsFollowTheWindowWidth) {
  start();
  send(40030);
  ASSERT_TRUE(S->QuickView_Open);
  for (int width : {400, 900}) {
    ASSERT_TRUE(wkit::window_resize(S->QV.QV_Window, width, 300));
    wkit::process_events();
    const double w = wkit::status_bar_part_width(S->QV.QV_Window, 1) + wkit::status_bar_part_width(S->QV.QV_Window, 2) +
                     wkit::status_bar_part_width(S->QV.QV_Window, 3) + wkit::status_bar_part_width(S->QV.QV_Window, 4);
    ASSERT_GT(w, 0) << width;
    EXPECT_NEAR(wkit::status_bar_part_width(S->QV.QV_Window, 1) / w, 0.75, 0.03) << width;
    EXPECT_NEAR(wkit::status_bar_part_width(S->QV.QV_Window, 3) / w, 0.10, 0.03) << width;
  }
  send(40114);
}

// Stepping to the next file names it with the configured path separator and
// switches the pointer's moves on again for the window (a main window put
// back to no profile had switched them off).
TEST_F(PlotCommands, QuickViewStepShowsTheFileAndTakesThePointerAgain) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 2), "( 1 / 002 )");
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, false);
  // (the file is read through the configured separator too, so it stays this platform's)
  wkit::Message m;
  m.kind = wkit::MessageKind::Command, m.window = S->QV.QV_Window, m.value1 = Cmd_Next_File;
  ihand_winqvprf(*S, m);
  EXPECT_TRUE(wkit::message_enabled(wkit::MessageKind::MouseMove));
  EXPECT_EQ(wkit::status_bar_text(S->QV.QV_Window, 2), "( 002 / 002 )");
  const std::string part1 = wkit::status_bar_text(S->QV.QV_Window, 1);
  EXPECT_EQ(part1.rfind(S->QV.Directory + S->Config.Path_Separator + S->QV.Names[1] + "   Temperature: ", 0), 0u)
      << part1;
  send(40114);
}

// Both scales of the quick view have tick marks, in the x-label colour,
// inside the frame where no curve runs here.
TEST_F(PlotCommands, QuickViewScalesHaveTickMarks) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const int w = S->QV.QV_Window;
  wkit::window_resize(w, 800, 600);
  const unsigned label = 0x00345678u;
  S->Prefs.G2D_Text[1].Colour = static_cast<int>(label);
  auto& p = S->QV.Pattern;
  for (int i = 0; i < p.npts; ++i) p.y[static_cast<std::size_t>(i)] = p.y_calc[static_cast<std::size_t>(i)] = p.y_max;
  S->QV.Reflections.Num_Reflections = 0;
  S->QV.Reflections.Num_Excluded = 0;
  Plot_QuickView(*S, S->QV.Home);
  const wkit::Picture pic = wkit::shown_picture(w);
  ASSERT_GT(pic.width, 0);
  long inside = 0;  // pixels in the label colour within the frame (120..680 of 800 up, 180..1020 of 1200 across)
  for (int r = pic.height * 120 / 800 - 1; r <= pic.height * 680 / 800 + 1; ++r)
    for (int c = pic.width * 180 / 1200 - 1; c <= pic.width * 1020 / 1200 + 1; ++c)
      if (pic.pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(c)] == label) ++inside;
  EXPECT_GE(inside, 20 * 4) << "no tick marks";
  send(40114);
}

// A scan whose files are all unreadable keeps the last plot: an expose of
// the window shows it again, not the empty picture of the opening.
TEST_F(PlotCommands, QuickViewScanOfUnreadableFilesKeepsTheLastPlot) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const fs::path bad = files.dir / "unreadable_listing";
  fs::create_directories(bad);
  std::ofstream(bad / "broken.prf") << "not a profile\n";
  answered(40127, "selector " + bad.string() + "\nbox 1 Unkown format files:\nbox 1 No valid PRF\n");
  ASSERT_EQ(S->QV.Count(), 0);
  const int w = S->QV.QV_Window;
  const wkit::Picture last = wkit::shown_picture(w);
  wkit::WindowSelect(w);
  wkit::IGrUnits(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(255);
  wkit::IGrRectangle(0, 0, 1, 1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  ASSERT_NE(wkit::shown_picture(w).pixels, last.pixels);
  wkit::Message m;
  m.kind = wkit::MessageKind::Expose, m.window = w;
  ihand_winqvprf(*S, m);
  EXPECT_EQ(wkit::shown_picture(w).pixels, last.pixels);
  wkit::WindowSelect(0);
  send(40114);
}

// The quick view writes the title of the file on show whole, with its
// leading blanks, and names the file in part 1 with the path separator of
// the configuration; the read-out keeps its leading blanks, and every
// drawing switches the pointer moves on.
TEST_F(PlotCommands, QuickViewTitleSeparatorAndPointerMoves) {
  start();
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const int w = S->QV.QV_Window;
  const std::string title = "   Brucite" + std::string(90, '-') + "end";
  S->QV.Pattern.title = title + "   ";
  Plot_QuickView(*S, S->QV.Home);
  const std::string file = (files.dir / "quick_title.svg").string();
  wkit::WindowSelect(w);
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  wkit::WindowSelect(0);
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find(">" + title + "<"), std::string::npos);
  // A separator other than "/": the name it forms is a file of its own here.
  S->Config.Path_Separator = '\\';
  fs::copy_file(files.dir / "listing" / "nickel_tof_1.prf", files.dir / "listing\\nickel_tof_1.prf");
  send(40131);
  EXPECT_EQ(wkit::status_bar_text(w, 1).rfind(files.listing + "\\nickel_tof_1.prf   Temperature:", 0), 0u)
      << wkit::status_bar_text(w, 1);
  S->Config.Path_Separator = '/';
  // The read-out keeps the leading blanks of its fields.
  wkit::Message m;
  m.kind = wkit::MessageKind::MouseMove, m.window = w, m.x = 600, m.y = 400;
  ihand_winqvprf(*S, m);
  const float x = S->QV.Shown.x_min + 0.5f * (S->QV.Shown.x_max - S->QV.Shown.x_min);
  const float y = S->QV.Shown.y_min + (400.0f - 120) / 560 * (S->QV.Shown.y_max - S->QV.Shown.y_min);
  EXPECT_EQ(wkit::status_bar_text(w, 3), "X= " + text::rtrim(fortran_io::write_F(x, 12, 4)));
  EXPECT_EQ(wkit::status_bar_text(w, 4), "Y= " + text::rtrim(fortran_io::write_F(y, 12, 1)));
  EXPECT_EQ(wkit::status_bar_text(w, 3).rfind("X=  ", 0), 0u);
  // Every drawing of the window switches the pointer moves on again.
  wkit::WMessageEnable(wkit::MessageKind::MouseMove, false);
  send(40103);
  EXPECT_TRUE(wkit::message_enabled(wkit::MessageKind::MouseMove));
  send(40114);
}

// The quick view draws the observed points as markers in the marker colour
// of style row 1, the calculated curve in its own line style and the title
// in the title font.
TEST_F(PlotCommands, QuickViewMarkersLineStyleAndTitleFont) {
  auto count = [](int window, unsigned rgb) {
    const wkit::Picture p = wkit::shown_picture(window);
    return std::count(p.pixels.begin(), p.pixels.end(), rgb);
  };
  start();
  S->Prefs.Profile_Styles[0].MarkerColour = 255 + 65536 * 255;  // magenta
  S->Prefs.PRF_Calc.Colour = 10 + 256 * 200 + 65536 * 30;
  S->Prefs.PRF_Calc.LineStyle = 0;
  send(40030);
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  const int w = S->QV.QV_Window;
  // The window opens 400 by 300 pixels.
  EXPECT_LE(wkit::window_width(w), 400);
  EXPECT_GT(wkit::window_width(w), 380);
  EXPECT_LE(wkit::window_height(w), 300);
  EXPECT_GT(wkit::window_height(w), 200);
  EXPECT_GT(count(w, 0x00FF00FFu), 20);
  const auto solid = count(w, 0x001EC80Au);
  S->Prefs.PRF_Calc.LineStyle = 2;  // dashed
  Plot_QuickView(*S, S->QV.Home);
  const auto dashed = count(w, 0x001EC80Au);
  EXPECT_GT(dashed, 0);
  EXPECT_LT(dashed, solid * 9 / 10);
  // The title in the title font of the 2-D graph preferences, drawn large
  // enough to tell the fonts apart.
  wkit::window_resize(w, 800, 600);
  S->Prefs.G2D_Text[0].Colour = 7 + 256 * 77 + 65536 * 177;
  const unsigned title = 0x00B14D07u;
  std::vector<long> counts;
  for (int f : {1, 3}) {
    S->Prefs.G2D_Text[0].Font = f;
    Plot_QuickView(*S, S->QV.Home);
    counts.push_back(count(w, title));
  }
  EXPECT_GT(counts[0], 0);
  EXPECT_NE(counts[0], counts[1]) << "Courier and Times Roman draw the same title";
  // Every drawing keeps the third colour equal to the area colour; the flag
  // of the preferences file decides whether excluded regions are painted.
  EXPECT_EQ(S->Prefs.QV_Colour3, S->Prefs.QV_ForeColour);
  auto& R = S->QV.Reflections;
  R.Num_Excluded = 1;
  R.Excluded_Low.assign(100, 0), R.Excluded_High.assign(100, 0);
  R.Excluded_Low[0] = S->QV.Home.x_min + 0.2f * (S->QV.Home.x_max - S->QV.Home.x_min);
  R.Excluded_High[0] = S->QV.Home.x_min + 0.6f * (S->QV.Home.x_max - S->QV.Home.x_min);
  const unsigned fore = static_cast<unsigned>(S->Prefs.QV_ForeColour);
  std::vector<long> area;
  for (bool flag : {true, false}) {
    S->Prefs.QV_Flag = flag;
    Plot_QuickView(*S, S->QV.Home);
    area.push_back(count(w, fore));
  }
  EXPECT_GT(area[0], area[1]) << "the region is painted over the curves only with the flag";
  S->Prefs.QV_Flag = true;
  send(40114);
}

TEST_F(PlotCommands, NumbersOfNoCommandAreIgnored) {
  start();
  profile(files.prf);
  // Outside the range, popups and switches without an item, the numbers of
  // the other windows, and the quick view's while it is closed.
  for (int c : {0, 40001, 40003, 40006, 40008, 40024, 40035, 40039, 40091, 40103, 40112, 40114, 40120, 40143, 40153,
                40164, 40181, 40195, 40206, 40215, 40223, 40228, 50000}) {
    SCOPED_TRACE(c);
    const std::string mode = S->Plot_Mode;
    EXPECT_EQ(send(c), Command_Taker::None);
    EXPECT_TRUE(S->Shown_Boxes.empty()) << S->Shown_Boxes.back();
    EXPECT_EQ(S->nperfiles, 1);
    EXPECT_EQ(S->Plot_Mode, mode);
    EXPECT_FALSE(S->Exit_Requested);
  }
  // The message loop's way in: a command message of the root window.
  wkit::Message m;
  m.kind = wkit::MessageKind::Command;
  m.value1 = 40112;
  Ihand_WinRoot(*S, m);
  EXPECT_TRUE(S->Shown_Boxes.empty());
}

}  // namespace

// The numbers of negative counts left of a profile result's plot are
// covered after the y scale and before the x scale, whose numbers stay whole.
TEST_F(PlotCommands, HiddenNegativeNumbersComeBeforeTheXScale) {
  start();
  profile(files.prf);
  ASSERT_TRUE(S->ProfilePRFloaded);
  S->Prefs.AxisY_HideNegative = true;
  S->Prefs.G2D_BackColour = 0x563412;       // #123456
  S->Prefs.G2D_Scale[0].Colour = 0x214365;  // #654321
  Plot_Refresh(*S);
  const std::string file = (files.dir / "hidden.svg").string();
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto cover = svg.rfind("fill=\"#123456\"");
  ASSERT_NE(cover, std::string::npos);
  std::size_t first_x = std::string::npos;
  for (auto at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1))
    if (svg.substr(at, svg.find('>', at) - at).find("fill=\"#654321\"") != std::string::npos) {
      first_x = at;
      break;
    }
  ASSERT_NE(first_x, std::string::npos);
  EXPECT_LT(cover, first_x);
}

// Focus on a profile result: the y limits of the data in view, with room
// below for the difference curve and the tick band under the lowest point.
TEST_F(PlotCommands, FocusOnAProfileResultPlacesTheTickBand) {
  start();
  profile(files.prf);
  ASSERT_TRUE(S->ProfilePRFloaded);
  const auto& p = S->ProfilePat.front();
  const auto& r = S->ProfilePRF.front();
  ASSERT_GT(r.Num_Phases, 0);
  ASSERT_GT(r.Num_Reflections, 0);
  const float x0 = p.x[static_cast<std::size_t>(p.npts / 3)], x1 = p.x[static_cast<std::size_t>(p.npts / 2)];
  float top = -3.4e38f, bottom = 3.4e38f;
  for (int j = 0; j < p.npts; ++j)
    if (p.x[static_cast<std::size_t>(j)] > x0 && p.x[static_cast<std::size_t>(j)] < x1)
      top = std::max(top, p.y[static_cast<std::size_t>(j)]), bottom = std::min(bottom, p.y[static_cast<std::size_t>(j)]);
  const double pad = 0.05 * (top - bottom), low = bottom - pad, R = (top + pad) - low, H = 0.14 * R;
  const double step = H / (8 * r.Num_Phases + 20);
  const double eps = 1e-4 * R;
  for (bool diff : {true, false}) {
    S->Ops.PRF_ShowDiff = diff;
    S->Plot_Xmin = x0, S->Plot_Xmax = x1, S->Plot_Ymin = -1, S->Plot_Ymax = 1;
    send(40021);
    EXPECT_FLOAT_EQ(S->Plot_Xmin, x0);
    EXPECT_NEAR(S->Plot_Ymax, top + pad, eps);
    EXPECT_NEAR(S->Refl_BandBottom, low - H, eps);
    ASSERT_EQ(static_cast<int>(S->Refl_RowTop.size()), r.Num_Phases);
    const double last_bottom = low - H + H - (8 * (r.Num_Phases - 1) + 17) * step;
    EXPECT_NEAR(S->Plot_Ymin, diff ? low - 0.2 * R : last_bottom, eps) << diff;
    float t = 0, b = 0;
    Tick_Row(*S, 1, t, b);
    EXPECT_NEAR(t, low - 10 * step, eps);
    EXPECT_NEAR(b, low - 17 * step, eps);
    // Every tick row lies inside the plot, under the data.
    Tick_Row(*S, r.Num_Phases, t, b);
    EXPECT_GE(b, S->Plot_Ymin - eps);
    EXPECT_LT(t, low);
    const float xr = r.ref_pos.front();
    const int ph = r.Refl_Phase.front();
    Tick_Row(*S, ph, t, b);
    const auto found = Search_PRF_Refl(*S, xr, 0.5f * (t + b), 1e-3f);
    EXPECT_FALSE(found.empty());
  }
  S->Ops.PRF_ShowDiff = true;
}

// A click on the drawn ticks of brucite at 18.6 lists (0 0 1); a click in
// the room between the pattern and the ticks lists nothing.
TEST_F(PlotCommands, ClickOnTheTickRowsListsTheirReflections) {
  start();
  profile(files.prf);
  ASSERT_TRUE(S->ProfilePRFloaded);
  S->Prefs.PRF_Refl.LiveMode = true;
  float top = 0, bottom = 0;
  Tick_Row(*S, 1, top, bottom);
  // The pointer (window units) nearest to a plot position.
  auto at = [&](float x, float y) {
    float best = 1e30f, gx = 0, gy = 0;
    for (float a = 0; a <= 1200; a += 1)
      for (float b = 0; b <= 800; b += 1) {
        float px = 0, py = 0;
        Pointer_To_Plot(*S, a, b, px, py);
        const float d = std::fabs(px - x) / (S->Plot_Xmax - S->Plot_Xmin) + std::fabs(py - y) / (S->Plot_Ymax - S->Plot_Ymin);
        if (d < best) best = d, gx = a, gy = b;
      }
    return std::pair{gx, gy};
  };
  auto click = [&](float x, float y) {
    const auto [gx, gy] = at(x, y);
    pointer(*S, wkit::MessageKind::MouseMove, gx, gy);
    pointer(*S, wkit::MessageKind::ButtonDown, gx, gy, 1);
    pointer(*S, wkit::MessageKind::ButtonUp, gx, gy, 1);
    std::string clip;
    if (wkit::WDialogSelect(128)) wkit::WDialogGetString(1264, clip);
    return clip;
  };
  const std::string on = click(18.6f, 0.5f * (top + bottom));
  EXPECT_NE(on.find("(  0  0  1)"), std::string::npos) << on;
  const float above = top + 0.5f * (S->Refl_BandBottom + S->Refl_BandHeight - top);
  const std::string over = click(18.6f, above);
  EXPECT_EQ(over, on) << "a click above the ticks added " << over;
}

// The peaks to fit take starting widths on 2theta and time-of-flight
// profiles only; on any other axis (energy here) they start without one.
TEST_F(PlotCommands, StartingWidthsOfThePeaksToFitByAxis) {
  for (const char* axis : {"2theta", "Energy"}) {
    SCOPED_TRACE(axis);
    start();
    Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
    Plot_ReMake(*S);
    S->ProfilePat.front().scat_var = axis;
    // The (001) and (101) peaks at their highest points.
    const auto& pat = S->ProfilePat.front();
    S->Peak_List.clear();
    for (float at : {18.56f, 38.0f}) {
      std::size_t top = 0;
      for (std::size_t i = 0; i < pat.x.size(); ++i)
        if (std::fabs(pat.x[i] - at) < 0.3f && (top == 0 || pat.y[i] > pat.y[top])) top = i;
      S->Peak_List.push_back({pat.x[top], pat.y[top], 0.1f, 100});
    }
    Auto_Peaks_To_Fit(*S);
    ASSERT_EQ(S->Fit_Peak_List.size(), 2u);
    for (const auto& p : S->Fit_Peak_List) {
      const bool angle = std::string(axis) == "2theta";
      EXPECT_EQ(p.fwhm > 0, angle) << p.fwhm;
      EXPECT_EQ(p.Half_Set, angle);
    }
  }
}

// The y legend of a data file's own header is the plot's (a profile result
// keeps the legend of its x space); its title and its name in the legend of
// profiles are shown whole.
TEST_F(PlotCommands, DataFileYLegendAndTitleAreThePlots) {
  start();
  const fs::path file = files.dir / "heating_run_of_a_layered_hydroxide_pattern_12.xy";
  const std::string long_title = "Heating run of a layered hydroxide in air, 300 to 900 K in steps of 25 K, "
                                 "pattern 12 of 25 at 575 K";
  ASSERT_GT(long_title.size(), 90u);
  {
    std::ofstream out(file);
    out << "XYDATA\nTITLE " << long_title << "\n! Legend_Y  Counts per step\n!\n!\n!\n";
    for (int i = 0; i < 50; ++i) out << 10 + 0.1 * i << " " << 100 + i << "\n";
  }
  wkit::set_script({});
  Open_Data_Files(*S, file.string());
  wkit::end_script();
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  EXPECT_EQ(S->Xspace.Plot_YLegend, "Counts per step");
  const std::string svg_file = (files.dir / "legend.svg").string();
  ASSERT_TRUE(wkit::export_picture(svg_file, wkit::ExportKind::Svg));
  std::ifstream in(svg_file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(svg.find("Counts per step"), std::string::npos);
  EXPECT_EQ(svg.find("Intensity (arb. units)"), std::string::npos);
  EXPECT_NE(svg.find(long_title), std::string::npos);
  EXPECT_NE(svg.find(">" + file.filename().string() + "<"), std::string::npos);
  // The frame of the plot area, black and two wide, over the points.
  const std::size_t points = svg.find("<polygon");
  std::size_t frame = std::string::npos;
  for (std::size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    if (tag.find("stroke=\"#000000\"") != std::string::npos && tag.find("stroke-width=\"2\"") != std::string::npos)
      frame = at;
  }
  ASSERT_NE(points, std::string::npos);
  ASSERT_NE(frame, std::string::npos);
  EXPECT_GT(frame, points);
}

// A profile result whose calculated intensities are absent draws its
// observed points and ticks without the calculated and difference curves.
TEST_F(PlotCommands, ProfileResultWithoutCalculatedCurveDrawsTheRest) {
  start();
  profile(files.prf);
  ASSERT_EQ(S->ProfilePRFactive, 1);
  S->Ops.PRF_ShowYcal = S->Ops.PRF_ShowDiff = true;
  auto paths = [&](const std::string& name) {
    Plot_Refresh(*S);
    const std::string svg_file = (files.dir / name).string();
    EXPECT_TRUE(wkit::export_picture(svg_file, wkit::ExportKind::Svg));
    std::ifstream in(svg_file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++n;
    return n;
  };
  const int whole = paths("with_calc.svg");
  std::vector<float>().swap(S->ProfilePat[0].y_calc);
  const int without = paths("without_calc.svg");
  EXPECT_EQ(without, whole - 2);
  EXPECT_GT(without, 0);
}

// The observed points take the marker colour of their style, which the
// Preferences dialog keeps equal to the line colour while the two match.
TEST_F(PlotCommands, ObservedPointsInTheMarkerColourOfTheirStyle) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  auto& st = S->Prefs.Profile_Styles[0];
  st.LineColour = 255, st.MarkerColour = 65536 * 255, st.MatchColour = true;
  st.LineStyle = -1, st.MarkerType = 2;
  Plot_Refresh(*S);
  const std::string svg_file = (files.dir / "marker_colour.svg").string();
  ASSERT_TRUE(wkit::export_picture(svg_file, wkit::ExportKind::Svg));
  std::ifstream in(svg_file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int blue = 0, red = 0;
  for (std::size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1)) {
    const std::string tag = svg.substr(at, svg.find('>', at) - at);
    blue += tag.find("#0000ff") != std::string::npos;
    red += tag.find("#ff0000") != std::string::npos;
  }
  EXPECT_GT(blue, 0);
  EXPECT_EQ(red, 0);
}

// The points inside an excluded region are drawn again over the profile's
// calculated curve.
TEST_F(PlotCommands, ExcludedPointsDrawnOverTheCalculatedCurve) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 1);
  auto& p = S->ProfilePat[0];
  auto& r = S->ProfilePRF[0];
  ASSERT_GT(p.npts, 20);
  p.y_calc = p.y;
  S->Ops.Profile_ShowYcal[0] = 1;
  r.Num_Excluded = 1, r.Excluded_Low[0] = p.x[5], r.Excluded_High[0] = p.x[15];
  S->Prefs.ExclRegion_Show = true;
  S->Prefs.ExclRegion_Colour = 65536 * 255 + 255;  // magenta
  S->Prefs.PRF_Calc.Colour = 256 * 255;            // green
  Plot_Refresh(*S);
  const std::string svg_file = (files.dir / "excluded_over_calc.svg").string();
  ASSERT_TRUE(wkit::export_picture(svg_file, wkit::ExportKind::Svg));
  std::ifstream in(svg_file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t calc = svg.rfind("<path stroke=\"#00ff00\"");
  const std::size_t excluded = svg.rfind("<path stroke=\"#ff00ff\"");
  ASSERT_NE(calc, std::string::npos);
  ASSERT_NE(excluded, std::string::npos);
  EXPECT_GT(excluded, calc);
}

// A profile result that is not shown keeps its calculated curve, its
// difference and its reflection ticks; its observed points go (its key in
// the legend of profiles stays).
TEST_F(PlotCommands, HiddenProfileResultKeepsItsCurvesAndTicks) {
  start();
  profile(files.prf);
  ASSERT_TRUE(S->ProfilePRFloaded);
  auto colour = [](int c) {
    char t[8];
    std::snprintf(t, sizeof t, "#%02x%02x%02x", c & 255, (c >> 8) & 255, (c >> 16) & 255);
    return std::string(t);
  };
  auto strokes = [&](int c) {
    const std::string file = (files.dir / "hidden.svg").string();
    EXPECT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
    std::ifstream in(file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int n = 0;
    for (std::size_t at = svg.find("stroke=\"" + colour(c) + "\""); at != std::string::npos;
         at = svg.find("stroke=\"" + colour(c) + "\"", at + 1))
      ++n;
    return n;
  };
  const auto& P = S->Prefs;
  const int observed = P.Profile_Styles[0].LineColour;
  ASSERT_NE(observed, P.PRF_Calc.Colour);
  ASSERT_NE(observed, P.PRF_Refl.Colour);
  const int before = strokes(observed);
  answered(40023, "cell 1033 119 3 1 0\nbutton 1 119\n");
  ASSERT_FALSE(Profile_Is_Shown(*S, 0));
  EXPECT_LT(strokes(observed), before);  // the key of the legend of profiles stays
  EXPECT_GT(strokes(P.PRF_Calc.Colour), 0);
  EXPECT_GT(strokes(P.PRF_Refl.Colour), 0);
}

// The output boxes of both fit set-ups ("Plot Individual Peaks", "Save
// Calculated Pattern") start unchecked at every opening, whatever the last
// acceptance chose.
TEST_F(PlotCommands, FitSetUpOutputBoxesStartUnchecked) {
  int indiv = -1, save = -1;
  auto read_boxes = [&](int dialog) {
    wkit::set_script_probe([&, dialog](const std::string&) {
      wkit::WDialogSelect(dialog);
      wkit::WDialogGetCheckBox(1738, indiv);
      wkit::WDialogGetCheckBox(1737, save);
    });
  };
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Background_Points = {{15, 100}, {45, 90}};
  S->Peak_List = {{18.6f, 500, 0.1f, 68.6f}};
  Fit_State().Auto_Peaks_Done = false;
  Fit_State().Plot_Indiv_Peaks = Fit_State().Save_Calc_Pattern = true;
  read_boxes(170);
  answered(40150, "probe boxes\nbutton 2 170\n");
  EXPECT_EQ(indiv, 0);
  EXPECT_EQ(save, 0);

  start();
  profile(files.tof_prf);
  const auto& pat = S->ProfilePat.front();
  const float lo = pat.x[10], hi = pat.x[static_cast<std::size_t>(pat.npts) - 10];
  S->Background_Points = {{lo, 100}, {hi, 90}};
  S->Peak_List = {{0.5f * (lo + hi), 500, 10, 95}};
  Fit_State().Auto_Peaks_Done = false;
  Fit_State().Plot_Indiv_Peaks = Fit_State().Save_Calc_Pattern = true;
  indiv = save = -1;
  read_boxes(178);
  answered(40150, "probe boxes\nbutton 2 178\n");
  wkit::set_script_probe({});
  EXPECT_EQ(indiv, 0);
  EXPECT_EQ(save, 0);
}

// The 3-D views take their view from the set angles alone: at rotation 0
// points that differ only in their second coordinate share a column.
TEST_F(PlotCommands, ThreeDimensionalViewsTakeTheSetRotation) {
  start();
  profile(series_xrf("Lambda", 100).string());
  for (int k = 0; k < 3; ++k) send(Cmd_Copy_Profile);
  for (const int command : {Cmd_Graph3D, Cmd_Graph3D_Surface}) {
    SCOPED_TRACE(command);
    send(command);
    ASSERT_EQ(wkit::status_bar_text(0, 3), " Rotation :     0.00");
    const float y1 = command == Cmd_Graph3D ? 1.0f : Patterns_Grid().Grid_Y.front(),
                y2 = command == Cmd_Graph3D ? 2.9f : Patterns_Grid().Grid_Y.back();
    float ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(wkit::pg_project(1.5f, y1, 1000, ax, ay));
    ASSERT_TRUE(wkit::pg_project(1.5f, y2, 1000, bx, by));
    EXPECT_NEAR(ax, bx, 1e-3f);
    EXPECT_GT(std::fabs(ay - by), 10.0f);
  }
}

// The 3-D plot spans the intensities of the profile records: a larger ymax
// of a record (a profile result's calculated curve) lowers every line.
TEST_F(PlotCommands, ThreeDimensionalPlotTakesTheRecordsIntensityExtent) {
  start();
  profile(series_xrf("Lambda", 100).string());
  for (int k = 0; k < 3; ++k) send(Cmd_Copy_Profile);
  float top = -1e30f, bottom = 1e30f;
  for (const auto& p : S->ProfilePat)
    for (int j = 0; j < p.npts; ++j) top = std::max(top, p.y[static_cast<std::size_t>(j)]), bottom = std::min(bottom, p.y[static_cast<std::size_t>(j)]);
  ASSERT_GT(top, bottom);
  auto screen_y = [&](float record_top) {
    for (auto& p : S->ProfilePat) p.y_min = bottom, p.y_max = top;
    S->ProfilePat[2].y_max = record_top;
    send(Cmd_Graph3D);
    float gx = 0, gy = 0;
    EXPECT_TRUE(wkit::pg_project(1.0f, S->Plot_Xmin, top, gx, gy));
    return gy;
  };
  const float own = screen_y(top), wider = screen_y(bottom + 2 * (top - bottom));
  EXPECT_GT(std::fabs(own - wider), 5.0f);
}

// Both 3-D views draw in the plot area of the 2-D plots, 0.15 to 0.85 of the
// window both ways: the centre of the view box is the window's centre.
TEST_F(PlotCommands, ThreeDimensionalViewsDrawInThePlotArea) {
  start();
  profile(series_xrf("Lambda", 100).string());
  for (int k = 0; k < 3; ++k) send(Cmd_Copy_Profile);
  for (const int command : {Cmd_Graph3D, Cmd_Graph3D_Surface}) {
    SCOPED_TRACE(command);
    send(command);
    std::array<float, 4> area{};
    wkit::pg_area(area[0], area[1], area[2], area[3]);
    EXPECT_EQ(area, (std::array<float, 4>{0.15f, 0.15f, 0.85f, 0.85f}));
    // Opposite corners of the box project symmetrically about its centre.
    const bool lines = command == Cmd_Graph3D;
    const auto& G = Patterns_Grid();
    const float x1 = lines ? 0.0f : G.Grid_X.front(), x2 = lines ? 3.0f : G.Grid_X.back(),
                y1 = lines ? S->Plot_Xmin : G.Grid_Y.front(), y2 = lines ? S->Plot_Xmax : G.Grid_Y.back();
    float ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(wkit::pg_project(x1, y1, 0, ax, ay));
    ASSERT_TRUE(wkit::pg_project(x2, y2, 0, bx, by));
    EXPECT_NEAR(0.5f * (ax + bx), 600.0f, 1.0f);
  }
}

// The 3-D plot draws the first points of every pattern, as many as the
// shortest has, whatever the x range in view: patterns of 20 and 15 points,
// 15 points of each.
TEST_F(PlotCommands, LinesPlotDrawsTheFirstPointsOfEveryPattern) {
  start();
  for (const int n : {20, 20, 20, 15}) {
    const fs::path xy = files.dir / ("lines_" + std::to_string(n) + ".xy");
    std::ofstream f(xy);
    for (int i = 0; i < n; ++i) f << 10.0 + 0.1 * i << " " << 100 + 1000 * i << "\n";
    f.close();
    Open_Data_Files(*S, xy.string());
  }
  Plot_ReMake(*S);
  ASSERT_EQ(S->nperfiles, 4);
  ASSERT_EQ(S->ProfilePat[3].npts, 15);
  const unsigned colours[4] = {0x102030u, 0x405060u, 0x708090u, 0xa0b0c0u};
  for (int k = 0; k < 4; ++k) S->Prefs.Profile_Styles[static_cast<std::size_t>(k)].LineColour = static_cast<int>(colours[k]);
  S->Plot_Xmin = 10.45f, S->Plot_Xmax = 10.95f;  // 5 points of each inside
  send(Cmd_Graph3D);
  ASSERT_EQ(S->Plot_Mode, "graph3d");
  const std::string file = (files.dir / "lines_points.svg").string();
  ASSERT_TRUE(wkit::export_picture(file, wkit::ExportKind::Svg));
  std::ifstream in(file);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex path("<path stroke=\"(#[0-9a-f]{6})\"[^>]* d=\"([^\"]*)\"");
  std::map<std::string, long> points;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it) {
    const std::string d = (*it)[2].str();
    points[(*it)[1].str()] += std::count(d.begin(), d.end(), 'M') + std::count(d.begin(), d.end(), 'L');
  }
  for (const std::string c : {"#302010", "#605040", "#908070", "#c0b0a0"}) EXPECT_EQ(points[c], 15) << c;
}

// An exposure shows the picture of the last full drawing again (a view
// changed since is not drawn), with the editing overlay in calculation mode
// only; a resize draws the window anew.  The quick view's picture comes back
// first.
TEST_F(PlotCommands, ExposeShowsTheLastDrawingAndTheOverlayOfCalculationMode) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  S->Plot_Mode = "calculation";
  Plot_Refresh(*S);
  const wkit::Picture plain = wkit::shown_picture(0);
  S->Overlay_Kind = 3;
  S->Background_Points = {{15, 100}, {45, 90}, {60, 80}};
  Plot_Refresh(*S);
  const wkit::Picture with_overlay = wkit::shown_picture(0);
  ASSERT_NE(plain.pixels, with_overlay.pixels);
  auto paint_over = [](int window) {
    wkit::WindowSelect(window);
    wkit::IGrUnits(0, 0, 1, 1);
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(255);
    wkit::IGrRectangle(0, 0, 1, 1);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
    return wkit::shown_picture(window);
  };
  wkit::Message m;
  m.window = 0;
  m.kind = wkit::MessageKind::Expose;
  paint_over(0);
  Ihand_WinRoot(*S, m);
  EXPECT_EQ(wkit::shown_picture(0).pixels, with_overlay.pixels) << "calculation mode: the picture, then its overlay";
  S->Plot_Mode = "single";
  Plot_Refresh(*S);
  EXPECT_EQ(wkit::shown_picture(0).pixels, plain.pixels) << "single mode: drawn without the overlay";
  const View was = S->shown_view();
  S->Plot_Xmax = was.x_min + 0.5f * (was.x_max - was.x_min);
  Ihand_WinRoot(*S, m);
  EXPECT_EQ(wkit::shown_picture(0).pixels, plain.pixels) << "single mode: the picture kept, without the overlay";
  S->Plot_Mode = "no such mode";
  const wkit::Picture painted = paint_over(0);
  Ihand_WinRoot(*S, m);
  EXPECT_EQ(wkit::shown_picture(0).pixels, painted.pixels) << "another mode shows nothing";
  // Nor does a resize draw in the detector views' words or another word.
  m.kind = wkit::MessageKind::Resize;
  for (const char* mode : {"graph_2dcontour", "graph_2dcontour_log", "no such mode"}) {
    S->Plot_Mode = mode;
    wkit::WindowSelect(0);
    const wkit::Picture before = wkit::selected_picture();
    Ihand_WinRoot(*S, m);
    wkit::WindowSelect(0);
    EXPECT_EQ(wkit::selected_picture().pixels, before.pixels) << mode;
  }
  S->Plot_Mode = "single";
  Ihand_WinRoot(*S, m);
  EXPECT_NE(wkit::shown_picture(0).pixels, plain.pixels) << "a resize draws the changed view";
  S->set_shown_view(was);

  Open_QuickView_Window(*S);
  ASSERT_TRUE(S->QuickView_Open);
  const wkit::Picture qv = wkit::shown_picture(S->QV.QV_Window);
  ASSERT_NE(paint_over(S->QV.QV_Window).pixels, qv.pixels);
  m.kind = wkit::MessageKind::Expose;
  Ihand_WinRoot(*S, m);
  EXPECT_EQ(wkit::shown_picture(S->QV.QV_Window).pixels, qv.pixels) << "the quick view's picture";
  wkit::WindowSelect(0);
}

// The wavelength and d-to-TOF dialogs: a value set for all rows is stored
// on OK (code 0); Cancel keeps every profile as it was (code -1).
TEST_F(PlotCommands, ChangeWavelengthAndDttDialogs) {
  start();
  answered(40015, "selector " + files.buffer + "\nfield 1010 104 1\nbutton 1 104\n");
  ASSERT_GE(S->nperfiles, 1);
  struct Case {
    bool tof;
    std::string steps;
    int code;
    float w0, w1;
  };
  const Case cases[] = {
      {false, "field 1327 129 1.2\nbutton 1328 129\nbutton 1 129\n", 0, 1.2f, -9.0f},
      {false, "field 1327 129 2.5\nbutton 1328 129\nbutton 2 129\n", -1, 1.2f, -9.0f},
      {true, "field 1306 135 7000\nfield 1307 135 -0.5\nbutton 1328 135\nbutton 1 135\n", 0, 7000.0f, -0.5f},
      {true, "button 2 135\n", -1, 7000.0f, -0.5f},
  };
  for (auto& p : S->ProfilePat) p.wavelengths[1] = -9.0f;
  for (const Case& c : cases) {
    wkit::set_script(script(c.steps));
    int code = 5;
    if (c.tof) Change_Dtt1_Dtt2(*S, code);
    else Change_Wavelength(*S, code);
    EXPECT_FALSE(wkit::script_failed()) << c.steps << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(code, c.code) << c.steps;
    for (const auto& p : S->ProfilePat) {
      EXPECT_FLOAT_EQ(p.wavelengths[0], c.w0) << c.steps;
      EXPECT_FLOAT_EQ(p.wavelengths[1], c.w1) << c.steps;
    }
  }
}

// The empty picture of the opening can be drawn again after a listing;
// the excluded regions painted over a plot drawn without them give the plot
// drawn with them.
TEST_F(PlotCommands, QuickViewEmptyPictureAndExcludedRegions) {
  start();
  send(40030);
  const int w = S->QV.QV_Window;
  answered(40127, "selector " + files.listing + "\n");
  ASSERT_EQ(S->QV.Count(), 2);
  // The background colour all over but for the centred line of text.
  const auto background = [&] {
    const wkit::Picture p = wkit::shown_picture(w);
    const auto n = std::count(p.pixels.begin(), p.pixels.end(), static_cast<unsigned>(S->Prefs.QV_BackColour));
    return static_cast<double>(n) / static_cast<double>(std::max<std::size_t>(p.pixels.size(), 1));
  };
  ASSERT_LT(background(), 0.5);
  Draw_QuickView_Empty(*S);
  EXPECT_GT(background(), 0.9) << "not the empty picture";

  auto& r = S->QV.Reflections;
  const View v = S->QV.Home;
  r.Num_Excluded = 1;
  r.Excluded_Low[0] = v.x_min + 0.3f * (v.x_max - v.x_min);
  r.Excluded_High[0] = v.x_min + 0.5f * (v.x_max - v.x_min);
  Plot_QuickView(*S, v);
  const wkit::Picture with = wkit::shown_picture(w);
  S->Prefs.QV_Flag = false;
  Plot_QuickView(*S, v);
  const wkit::Picture without = wkit::shown_picture(w);
  S->Prefs.QV_Flag = true;
  ASSERT_FALSE(with.pixels == without.pixels) << "the region is not drawn";
  wkit::WindowSelect(w);
  wkit::IGrUnits(0, 0, 1200, 800);
  Paint_QuickView_Excluded(*S, v.x_min, v.y_min, v.x_max, v.y_max);
  const wkit::Picture painted = wkit::shown_picture(w);
  wkit::WindowSelect(0);
  ASSERT_EQ(painted.pixels.size(), without.pixels.size());
  EXPECT_TRUE(painted.pixels != without.pixels) << "nothing painted";
  // Across the middle of the region, inside the frame, only the area colour.
  const int row = painted.height / 2, col = painted.width * (180 + 840 * 4 / 10) / 1200;
  EXPECT_EQ(painted.pixels[static_cast<std::size_t>(row * painted.width + col)],
            static_cast<unsigned>(S->Prefs.QV_ForeColour));
  send(40114);
}

// The commands of the generic graphics mode: Open and Reload give 1 after a
// cancel or a failed read and 0 after a read; Reload with no file yet is
// Open; an export takes the extension of its command; Exit gives -1.
TEST_F(PlotCommands, GenericGraphicsCommands) {
  start();
  Init_Generic_Graphics();
  auto& G = Generic();
  G.Gen_Window = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 500, 400, "generic");
  ASSERT_GE(G.Gen_Window, 0);
  const std::string gdf = (files.dir / "two.gdf").string(), bad = (files.dir / "short.gdf").string();
  std::ofstream(gdf) << "N_PLOTS 1\n{/ a\nN_POINTS 3\n1 1\n2 3\n3 2\n/}\n";
  std::ofstream(bad) << "N_PLOTS 2\n{/ a\nN_POINTS 3\n1 1\n2 3\n3 2\n/}\n";
  const std::string refusal = "Plot information incompatible with the number of curves!";
  const fs::path eps = files.dir / "picture.eps", ps = files.dir / "picture.ps";
  fs::remove(ps);
  struct Case {
    int command;
    std::string steps;
    int finish;
    std::string name;
  };
  const Case cases[] = {
      {Cmd_Generic_Reload, "", 1, ""},
      {Cmd_Generic_Open, "selector " + bad + "\nbox 1 " + refusal + "\n", 1, bad},
      {Cmd_Generic_Reload, "box 1 " + refusal + "\n", 1, bad},
      {Cmd_Generic_Open, "selector " + gdf + "\n", 0, gdf},
      {Cmd_Generic_Reload, "", 0, gdf},
      {Cmd_Generic_Open, "", 1, gdf},
      {Cmd_Generic_Export_Ps, "selector " + eps.string() + "\n", 0, gdf},
  };
  for (const Case& c : cases) {
    wkit::set_script(script(c.steps));
    int finish = 7;
    Generic_Graphics_Command(*S, c.command, finish);
    // (a selector without an answer is left with Cancel)
    if (!c.steps.empty()) {
      EXPECT_FALSE(wkit::script_failed()) << c.command << " " << c.steps << wkit::script_failure();
    }
    wkit::end_script();
    wkit::clear_messages();
    EXPECT_EQ(finish, c.finish) << c.command << " " << c.steps;
    EXPECT_EQ(G.Gen_File_Name, c.name) << c.command << " " << c.steps;
  }
  EXPECT_EQ(G.Gen_N_Plots, 1);
  EXPECT_TRUE(fs::exists(ps)) << "the export is not named .ps";
  int finish = 0;
  Generic_Graphics_Command(*S, Cmd_Generic_Exit, finish);
  EXPECT_EQ(finish, -1);
  EXPECT_EQ(G.Gen_Window, -1);
}

// The mouse handlers called on their own: the drag moves the view by half
// the pointer's move and the right button ends it; the general handler zooms
// to a rubber rectangle and goes back to the whole pattern.
TEST_F(PlotCommands, MouseHandlersDragAndZoom) {
  start();
  Open_Data_Files(*S, (files.dir / "bru_1.xy").string());
  Plot_ReMake(*S);
  ASSERT_EQ(S->Plot_Mode, "single");
  auto message = [](wkit::MessageKind kind, float x, float y, int button = 0) {
    wkit::Message m;
    m.kind = kind, m.value1 = button, m.x = x, m.y = y;
    return m;
  };
  using K = wkit::MessageKind;
  const View whole = S->shown_view();
  float xa = 0, ya = 0, xb = 0, yb = 0;
  Pointer_To_Plot(*S, 500, 400, xa, ya);
  Pointer_To_Plot(*S, 700, 500, xb, yb);

  send(Cmd_Shift_All_Graphically);
  ASSERT_EQ(S->MoveMode, 1);
  MouseMovement_DragPlot(*S, message(K::ButtonDown, 500, 400, 1));
  MouseMovement_DragPlot(*S, message(K::MouseMove, 700, 500));
  MouseMovement_DragPlot(*S, message(K::ButtonUp, 700, 500, 1));
  EXPECT_NEAR(S->Plot_Xmin, whole.x_min + (xa - xb) / 2, 1e-3f * (whole.x_max - whole.x_min));
  EXPECT_NEAR(S->Plot_Ymax, whole.y_max + (ya - yb) / 2, 1e-3f * (whole.y_max - whole.y_min));
  MouseMovement_DragPlot(*S, message(K::ButtonDown, 600, 400, 3));
  EXPECT_EQ(S->MoveMode, 0);

  Plot_ReMake(*S);
  ASSERT_FLOAT_EQ(S->Plot_Xmin, whole.x_min);
  MouseMovement_Default(*S, message(K::ButtonDown, 500, 400, 1));
  MouseMovement_Default(*S, message(K::MouseMove, 700, 500));
  MouseMovement_Default(*S, message(K::ButtonUp, 700, 500, 1));
  EXPECT_NEAR(S->Plot_Xmin, xa, 1e-3f * (whole.x_max - whole.x_min));
  EXPECT_NEAR(S->Plot_Xmax, xb, 1e-3f * (whole.x_max - whole.x_min));
  MouseMovement_Default(*S, message(K::ButtonDown, 600, 400, 3));
  EXPECT_FLOAT_EQ(S->Plot_Xmin, whole.x_min);
  EXPECT_FLOAT_EQ(S->Plot_Xmax, whole.x_max);
}

// A name is opened by the reader of its extension, compared exactly; the
// refusals name what was wrong and open nothing.
TEST_F(PlotCommands, OpenFileByExtension) {
  start();
  const std::string xy = (files.dir / "bru_1.xy").string();
  struct Case {
    std::string name, box;
    int profiles;
  };
  const Case cases[] = {
      {"   ", "Bad name: len_trim=0", 0},
      {(files.dir / "bru_1").string(), "Bad name: without extension", 0},
      {(files.dir / "bru_1.Xy").string(), "Unknown file extension ", 0},
      {(files.dir / "dir.d" / "bru_1").string(), "Unknown file extension ", 0},
      {xy, "", 1},
  };
  for (const Case& c : cases) {
    S->Shown_Boxes.clear();
    wkit::set_script(c.box.empty() ? wkit::Script{} : script("box 1 " + c.box + "\n"));
    Open_File_By_Extension(*S, c.name);
    wkit::end_script();
    EXPECT_EQ(S->nperfiles, c.profiles) << c.name;
    if (c.box.empty()) EXPECT_TRUE(S->Shown_Boxes.empty()) << c.name;
    else EXPECT_EQ(S->Shown_Boxes, std::vector<std::string>{c.box}) << c.name;
  }
}
