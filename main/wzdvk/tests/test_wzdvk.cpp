// The windowed front end offscreen: pane lines, boxes, the Info Window, the
// plot limits, the command line, the settings file and Edit PCR.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "platform/wkit/wkit.h"
#include "main/wzdvk/live_plot.h"
#include "main/wzdvk/main_window.h"
#include "main/wzdvk/pane_output.h"
#include "main/wzdvk/windowed_messages.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using K = wkit::ScriptStep::Kind;

// One main window with its two panes for the whole suite.
class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(wkit::WInitialise());
    wkit::register_menus({wkit::MenuTable{Main_Window::Menu_Main,
                                          {{Main_Window::Item_Load, "Load", {}},
                                           {Main_Window::Item_Edit, "Edit PCR", {}},
                                           {0, "Mode", {{Main_Window::Item_Sequential, "Sequential", {}},
                                                        {Main_Window::Item_Normal, "Normal", {}, true}}},
                                           {Main_Window::Item_Run, "Run", {}},
                                           {Main_Window::Item_Exit, "Exit", {}}}}});
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 900,
                                 600, Main_Window::Menu_Main, "Zandrovi Program"));
    panes = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1024, 1024);
    Pane_Output::Text_Pane() = panes.text;
    Live_Plot::State().Pane = panes.plot;
  }
  void SetUp() override {
    wkit::text_pane_clear();
    wkit::end_script();
    wkit::clear_error();
    Pane_Output::Output_Channel() = 6;
  }
  static std::vector<std::string> pane_lines() {
    std::vector<std::string> v;
    std::string t = wkit::text_pane_text(), l;
    std::istringstream in(t);
    while (std::getline(in, l)) v.push_back(l);
    return v;
  }
  static inline wkit::Panes panes;
};

TEST_F(Window, ScreenLinesFollowThePrefixRuleOnThePaneAndOnAChannel) {
  struct Case {
    std::string text, pane, channel;
  } cases[] = {{"", "", "  "},
               {"x", " => x", " => x"},
               {" one blank", " => one blank", " =>  one blank"},
               {" => START", " => START", " => START"},
               {"== end", "== end", "== end"}};
  test_support::WorkDir wd("wzdvk-lines");
  ASSERT_TRUE(fortran_io::open_unit(34, "lines.log", fortran_io::UnitMode::Write));
  for (const Case& c : cases) {
    Pane_Output::Output_Channel() = 6;
    Pane_Output::Write_Screen_Line(c.text);
    Pane_Output::Output_Channel() = 34;
    Pane_Output::Write_Screen_Line(c.text);
  }
  Pane_Output::Output_Channel() = 34;
  Pane_Output::Write_Message_Value(" Number of processed files: ", 12, 0, 1);
  fortran_io::close_unit(34);
  const std::vector<std::string> pane = pane_lines();
  std::ifstream in("lines.log");
  std::vector<std::string> file;
  for (std::string l; std::getline(in, l);) file.push_back(l);
  ASSERT_EQ(pane.size(), std::size(cases));
  ASSERT_EQ(file.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pane[i], cases[i].pane) << i;
    EXPECT_EQ(file[i], cases[i].channel) << i;
  }
  EXPECT_EQ(file.back(), " => Number of processed files:      12");
}

TEST(MessageValue, LinesByTheSelector) {
  struct Case {
    std::string text;
    int i;
    float r;
    int sel;
    std::string line;
  } cases[] = {{" Number of processed files: ", 12, 0, 1, " => Number of processed files:      12"},
               {" Chi2", 0, 1.5f, 2, " => Chi2   1.50000"},
               {" small", 0, 0.0123f, 2, " => small  0.123000E-01"},
               {" both", 7, 1.5f, 3, " => both       7and    1.50000"},
               {"=> own", 5, 1, 0, "   => own"},
               {"x", 5, 1, 9, " =>x"}};
  for (const Case& c : cases) {
    const std::string l = Pane_Output::Message_Value_Line(c.text, c.i, c.r, c.sel);
    EXPECT_EQ(l, c.line) << c.text;
  }
  EXPECT_EQ(Pane_Output::Message_Value_Line(" Number of processed files: ", 12, 0, 1).size(), 38u);
}

TEST_F(Window, StopBoxEndsWithAFailureStatusOnlyWithAFlag) {
  std::vector<int> ends;
  Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
  wkit::set_script({wkit::script_step(K::Box, 1), wkit::script_step(K::Box, 1)});
  Pane_Output::Stop_Warning_Box("warn only", 0);
  EXPECT_TRUE(ends.empty());
  Pane_Output::Stop_Warning_Box("fatal", 3);
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_FALSE(wkit::script_failed());
  // A box with no scripted answer fails the run instead of waiting.
  Pane_Output::Error_Message_Box("nobody answers");
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_TRUE(Pane_Output::Read_User_Line().empty());
}

TEST_F(Window, InfoWindowClosedByTheUserIsHiddenAndComesBack) {
  Windowed_Messages::Kit_Messages service;
  platform::set_message_service(&service);
  TELK_Messages::Write_Scroll_Text("first line");
  int info = -1;
  for (int k = 1; k < 64; ++k)
    if (wkit::window_exists(k) && wkit::window_title(k) == "Info Window") info = k;
  ASSERT_GT(info, 0);
  EXPECT_TRUE(wkit::window_visible(info));
  wkit::Message close;
  close.kind = wkit::MessageKind::CloseRequest;
  close.window = info;
  EXPECT_TRUE(service.Take_Close_Request(close));
  EXPECT_FALSE(wkit::window_visible(info));
  EXPECT_TRUE(wkit::window_exists(info));
  TELK_Messages::Write_Scroll_Text("second line");
  EXPECT_TRUE(wkit::window_visible(info));
  EXPECT_EQ(wkit::editor_length(info), static_cast<int>(std::string("first line\nsecond line\n").size()));
  TELK_Messages::Close_Scroll_Window();
  EXPECT_FALSE(wkit::window_exists(info));
  close.window = panes.plot;
  EXPECT_FALSE(service.Take_Close_Request(close));
  platform::set_message_service(nullptr);
}

Run_Model::Control_File_Model pattern_model(const std::vector<float>& x, const std::vector<float>& y) {
  Run_Model::Control_File_Model m;
  auto& r = m.Pattern(1);
  r.TXV = x;
  r.Y = y;
  r.YC = y;
  r.NPTS = static_cast<int>(x.size());
  r.Thmin = x.empty() ? 0 : x.front();
  r.Thmax = x.empty() ? 0 : x.back();
  return m;
}

TEST(PlotLimits, RulesAndExcludedRegions) {
  // No points, integrated rule.
  Run_Model::Control_File_Model e = pattern_model({}, {});
  e.Cry = 1;
  Live_Plot::Plot_Limits_Type l = Live_Plot::Limits_Of(e, 1);
  EXPECT_EQ(l.Ymin, 0);
  EXPECT_EQ(l.Ymax, -1e10f);
  EXPECT_LT(l.Ystep, 0);
  EXPECT_GT(l.Xmin, l.Xmax);
  EXPECT_FALSE(Live_Plot::Drawable(l));
  // Profile rule, excluded regions at both ends and one inside.
  std::vector<float> x, y;
  for (int i = 0; i <= 100; ++i) x.push_back(10 + 0.1f * i), y.push_back(i == 50 ? 900.0f : 100.0f + i);
  Run_Model::Control_File_Model m = pattern_model(x, y);
  auto& r = m.Pattern(1);
  r.Nex = 3;
  r.Excl_Low = {0, 14.95f, 19};
  r.Excl_High = {11, 15.05f, 30};
  l = Live_Plot::Limits_Of(m, 1);
  EXPECT_FLOAT_EQ(l.Xmin, 11);
  EXPECT_FLOAT_EQ(l.Xmax, 19);
  EXPECT_FLOAT_EQ(l.Ymin, 100);
  EXPECT_FLOAT_EQ(l.Ymax, 189);  // the peak at 15 and the point at 19 lie in regions
  EXPECT_FLOAT_EQ(l.Ystep, 0.08f * 89);
  EXPECT_TRUE(Live_Plot::Drawable(l));
  // Plot units and graphics units are inverse maps.
  float gx = 0, gy = 0, px = 0, py = 0;
  Live_Plot::Plot_To_Graphics(l, 15, 150, gx, gy);
  Live_Plot::Graphics_To_Plot(l, gx, gy, px, py);
  EXPECT_NEAR(px, 15, 1e-4);
  EXPECT_NEAR(py, 150, 1e-3);
}

// Inverted limits (no points, or none in the refined range) draw the frame
// and the titles only, the same picture at every cycle, with no NaN drawn.
TEST_F(Window, EmptyLimitsDrawOnlyFrameAndTitles) {
  Run_Model::Control_File_Model none = pattern_model({}, {});
  Run_Model::Control_File_Model outside = pattern_model({10, 11, 12}, {5, 6, 7});
  outside.Pattern(1).Thmin = 20;
  outside.Pattern(1).Thmax = 30;
  const fs::path svg = fs::temp_directory_path() / ("telk_wzdvk_empty_" + std::to_string(::getpid()) + ".svg");
  for (Run_Model::Control_File_Model* m : {&none, &outside}) {
    Live_Plot::State().Plot_Initialised = false;
    for (int cycle = 1; cycle <= 3; ++cycle) {
      Live_Plot::State().Cycle_Counter = cycle;
      Live_Plot::Live_Plot_Update(*m, cycle);
    }
    EXPECT_FALSE(Live_Plot::Drawable(Live_Plot::State().Plot_Limits));
    EXPECT_FALSE(wkit::error_flag()) << wkit::error_text();
    EXPECT_EQ(Live_Plot::Title_Line(*m).substr(0, 9), "Cycle:  3");
    ASSERT_TRUE(wkit::WindowSelect(panes.plot));
    ASSERT_TRUE(wkit::save_picture(svg.string()));
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t rects = 0;
    for (std::size_t at = text.find("<rect"); at != std::string::npos; at = text.find("<rect", at + 1)) ++rects;
    EXPECT_EQ(rects, 2u) << text;  // the white ground and the frame
    EXPECT_EQ(text.find("<path"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find(">Cycle:  3     Chi2:"), std::string::npos) << text;
    EXPECT_NE(text.find(">2Theta</text>"), std::string::npos);
  }
  fs::remove(svg);
}

TEST(FrontEnd, PathsQuotesAndShortenFactor) {
  std::string f, d;
  Main_Window::Split_Path("/a/b/c.pcr  ", f, d);
  EXPECT_EQ(f, "c.pcr");
  EXPECT_EQ(d, "/a/b/");
  Main_Window::Split_Path("plain", f, d);
  EXPECT_EQ(f, "plain");
  EXPECT_EQ(d, "");
  EXPECT_EQ(Main_Window::Strip_Quotes("\"my file.pcr\""), "my file.pcr");
  EXPECT_EQ(Main_Window::Strip_Quotes("one\"quote"), "");
  EXPECT_EQ(Main_Window::Strip_Quotes("x.pcr"), "x.pcr");
  test_support::WorkDir wd("wzdvk-dim");
  struct Case {
    std::string text;
    float factor;
  } cases[] = {{"MaxPOINT = 1\nshorten = 0.5\n", 0.5f}, {"shorten 0.5\n", 0.7f}, {"shorten = x\n", 0.7f}, {"", 0.7f}};
  for (const Case& c : cases) {
    std::ofstream("zandrovi.dim") << c.text;
    EXPECT_FLOAT_EQ(Main_Window::Read_Shorten_Factor("zandrovi.dim"), c.factor) << c.text;
  }
  EXPECT_FLOAT_EQ(Main_Window::Read_Shorten_Factor("missing.dim"), 0.7f);
}

// A front end whose suite directory (HOME) is a scratch directory.
struct Home {
  test_support::WorkDir wd{"wzdvk-home"};
  std::string old = platform::get_env("HOME").value_or("");
  Home() { platform::set_env("HOME", wd.dir.path.string()); }
  ~Home() { platform::set_env("HOME", old); }
};

TEST_F(Window, SettingsRoundTripAndRunEnabledOnceACodeIsKnown) {
  Home home;
  const std::string dir = home.wd.dir.path.string() + "/";
  Main_Window::Front_End fe;
  Main_Window::Start_Up(fe, false);
  EXPECT_EQ(fe.Settings_Path, dir + ".zandrovi_dir");
  EXPECT_EQ(fe.Working_Directory, "");
  Main_Window::Show_Menu_State(fe);
  EXPECT_EQ(wkit::WMenuGetState(Main_Window::Item_Run, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(Main_Window::Item_Edit, wkit::MenuState::Enabled), 0);
  fe.Working_Directory = dir;
  fe.Job_Code = "brucite";
  ASSERT_TRUE(Main_Window::Write_Settings(fe));
  EXPECT_EQ(test_support::file_text(fe.Settings_Path), dir + "\nbrucite\n");
  Main_Window::Front_End again;
  Main_Window::Start_Up(again, false);
  EXPECT_EQ(again.Working_Directory, dir);
  EXPECT_EQ(again.Job_Code, "brucite");
  Main_Window::Show_Menu_State(again);
  EXPECT_EQ(wkit::WMenuGetState(Main_Window::Item_Run, wkit::MenuState::Enabled), 1);
  // A start with arguments keeps the file until it is written.
  Main_Window::Front_End args;
  Main_Window::Start_Up(args, true);
  EXPECT_EQ(test_support::file_text(fe.Settings_Path), dir + "\nbrucite\n");
}

TEST_F(Window, CommandLineScanAndTheJobStopShownInThePane) {
  struct Case {
    std::vector<std::string> args;
    std::string pcr;        // control file written as the code's file
    std::vector<std::string> files;
    std::string code, data, ext;
    bool multi;
  } cases[] = {
      {{"x.PCR"}, "TITLE\nNPATT 2\n", {}, "x", "", "", true},
      {{"x.pcr"}, "T\n!Job Npr\n  -3 7\n", {}, "x", "x", "", true},
      {{"\"my run.pcr\"", "y.xy"}, "T\n!Job\n 0\n", {"y.int"}, "my run", "y", ".xy", false},
      {{"x.pcr", "d"}, "T\n!Job\n 0\n", {"d.dat"}, "x", "d", ".dat", false},
      {{"x.pcr"}, "T\n!Job\n 0\n", {"x.uxd"}, "x", "x", ".uxd", false},
  };
  for (const Case& c : cases) {
    test_support::WorkDir wd("wzdvk-cmd");
    const std::string code = Main_Window::Strip_Quotes(c.args[0]);
    std::ofstream(code.substr(0, code.size() - 4) + ".pcr") << c.pcr;
    for (const std::string& f : c.files) std::ofstream(f) << "1 2\n";
    Main_Window::Front_End fe;
    fe.Panes = panes;
    std::vector<int> ends;
    Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
    wkit::set_script({wkit::script_step(K::Box, 1)});  // the job's stop box
    Main_Window::Handle_Command_Line(fe, c.args);
    EXPECT_EQ(fe.Job_Code, c.code);
    EXPECT_EQ(fe.Data_Code, c.data) << c.args[0];
    EXPECT_EQ(fe.Data_Ext, c.ext) << c.args[0];
    EXPECT_EQ(fe.Multi_Pattern_Flag, c.multi) << c.args[0];
    EXPECT_EQ(ends, std::vector<int>{1}) << c.args[0];
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_NE(wkit::text_pane_text().find("PROGRAM Zandrovi.2k"), std::string::npos);
    wkit::end_script();
    wkit::text_pane_clear();
  }
}

TEST_F(Window, EditPcrStartsTheEditorWithTheNameAsOneArgument) {
  test_support::WorkDir wd("wzdvk-ovrin");
  const std::string bin = wd.dir.path.string();
  {
    std::ofstream s(bin + "/ovrin");
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << bin << "/argv.tmp\"\nmv \"" << bin
      << "/argv.tmp\" \"" << bin << "/argv.txt\"\n";
  }
  fs::permissions(bin + "/ovrin", fs::perms::owner_all);
  const std::string path = platform::get_env("PATH").value_or("");
  platform::set_env("PATH", bin + ":" + path);
  Main_Window::Front_End fe;
  fe.Panes = panes;
  fe.Control_File_Loaded = true;
  fe.Job_Code = "a b;$(touch no)";
  wkit::Message m;
  m.kind = wkit::MessageKind::Command;
  m.value1 = Main_Window::Item_Edit;
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  for (int i = 0; i < 200 && !fs::exists(bin + "/argv.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(test_support::file_text(bin + "/argv.txt"), "a b;$(touch no).pcr\n");
  EXPECT_FALSE(fs::exists("no"));
  // A program that cannot start shows the reason in a box.
  platform::set_env("PATH", "/nonexistent");
  wkit::set_script({wkit::script_step(K::Box, 1)});
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  EXPECT_FALSE(wkit::script_failed());
  platform::set_env("PATH", path);
  m.value1 = Main_Window::Item_Exit;
  EXPECT_FALSE(Main_Window::Handle_Message(fe, m));
}

TEST_F(Window, LoadCancelledStartsNothingAndRunWritesTheSettingsBeforeTheJob) {
  Home home;
  Main_Window::Front_End fe;
  Main_Window::Start_Up(fe, false);
  fe.Panes = panes;
  wkit::Message m;
  m.kind = wkit::MessageKind::Command;
  m.value1 = Main_Window::Item_Load;
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, "")});
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(fe.Control_File_Loaded);
  EXPECT_EQ(wkit::text_pane_text(), "");
  // Run with a code whose control file is missing: the settings are
  // written, then the job stops through the box.
  fe.Job_Code = "missing";
  fe.Working_Directory = home.wd.dir.path.string() + "/";
  std::vector<int> ends;
  Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
  wkit::set_script({wkit::script_step(K::Box, 1)});
  m.value1 = Main_Window::Item_Run;
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  EXPECT_EQ(test_support::file_text(fe.Settings_Path), fe.Working_Directory + "\nmissing\n");
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
}

TEST_F(Window, SequentialLineErrorsEndOrWarnWithoutARun) {
  test_support::WorkDir wd("wzdvk-seq");
  std::ofstream("code.pcr") << "TITLE\n";
  Main_Window::Front_End fe;
  fe.Panes = panes;
  std::vector<int> ends;
  Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
  // A line without the data file and numbers ends the program.
  fe.Sequential_Mode = 1;
  fe.Sequential_Line = "code";
  wkit::set_script({wkit::script_step(K::Box, 1)});
  Main_Window::Run_Job_With_Banner(fe);
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_NE(wkit::text_pane_text().find("==> Error in command line! cmd_line=code"), std::string::npos);
  // No data file of the series: the box names the file looked for, and the
  // starting control file is kept.
  ends.clear();
  wkit::text_pane_clear();
  fe.Sequential_Line = "code scan.dat 12 14";
  wkit::set_script({wkit::script_step(K::Box, 1)});
  Main_Window::Run_Job_With_Banner(fe);
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_NE(wkit::text_pane_text().find("Initial file name: scan12.dat"), std::string::npos) << wkit::text_pane_text();
  EXPECT_TRUE(fs::exists("code_init_save.pcr"));
  EXPECT_TRUE(fs::exists("code.log"));
}

}  // namespace
