// The windowed front end offscreen: pane lines, boxes, the Info Window, the
// plot limits, the command line, the settings file and Edit PCR.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "main/wzdvk/live_plot.h"
#include "main/wzdvk/main_window.h"
#include "main/wzdvk/pane_output.h"
#include "main/job/job.h"
#include "main/wzdvk/sequential_windowed.h"
#include "kits/wkit/windowed_messages.h"
#include "main/wzdvk/wzdvk_tables.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using K = wkit::ScriptStep::Kind;

// One main window with its two panes for the whole suite.
class Window : public ::testing::Test {
 protected:
  // Once for every fixture of the file: the kit has one root window.
  static void SetUpTestSuite() {
    // googletest calls this again for the derived suite SequentialDialog. A text handle of 0 or
    // more shows that the window is already open, so the second call leaves everything as it is.
    if (panes.text >= 0) return;
    ASSERT_TRUE(wkit::WInitialise());
    // The tables are registered first, because WindowOpen below already refers to Menu_Main and
    // the dialog tests load their dialog by number.
    ASSERT_TRUE(wkit::register_menus(Wzdvk_Tables::Menu_Tables()));
    ASSERT_TRUE(wkit::register_dialogs(Wzdvk_Tables::Dialog_Tables())) << wkit::error_text();
    ASSERT_TRUE(wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 900,
                                 600, Main_Window::Menu_Main, "Zandrovi Program"));
    panes = wkit::WindowSplit(wkit::SplitStyle::SideBySide, 1024, 1024);
    ASSERT_TRUE(Pane_Output::Open_Text_Pane(panes.text));
    // The plot tests call Live_Plot without naming a pane; it takes the one stored in this shared
    // state.
    Live_Plot::State().Pane = panes.plot;
  }
  void SetUp() override {
    // The pane text, the script, the kit's error and the output channel outlive a test, so each
    // test starts by clearing what the one before may have left.
    wkit::text_pane_clear();
    wkit::end_script();
    wkit::clear_error();
    Pane_Output::Output_Channel() = 6;
  }
  // Splits the pane's text at its line ends. An empty line inside the text gives an empty string,
  // so the indices match the order in which the lines were written.
  static std::vector<std::string> pane_lines() {
    std::vector<std::string> v;
    std::string t = wkit::text_pane_text(), l;
    std::istringstream in(t);
    while (std::getline(in, l)) v.push_back(l);
    return v;
  }
  static inline wkit::Panes panes;
};

// Each text is written once to the pane and once to channel 34. The two forms differ for " one
// blank", where the pane drops the blank after " => " and the file keeps it, and for an empty
// text, which is two blanks in the file. A text with its own arrow or beginning with "==" gets no
// second prefix.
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
  // This adds one line to the file and the next call one to the pane, so both hold the five cases
  // plus one, six lines.
  Pane_Output::Write_Message_Value(" Number of processed files: ", 12, 0, 1);
  // On the pane the line keeps the text's leading blank after " =>".
  Pane_Output::Output_Channel() = 6;
  Pane_Output::Write_Message_Value(" Chi2", 0, 0.0123f, 2);
  // The unit is closed before the file is read back, so that lines still buffered are in it.
  fortran_io::close_unit(34);
  const std::vector<std::string> pane = pane_lines();
  std::ifstream in("lines.log");
  std::vector<std::string> file;
  for (std::string l; std::getline(in, l);) file.push_back(l);
  ASSERT_EQ(pane.size(), std::size(cases) + 1);
  ASSERT_EQ(file.size(), std::size(cases) + 1);
  EXPECT_EQ(pane.back(), " => Chi2  0.123000E-01");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pane[i], cases[i].pane) << i;
    EXPECT_EQ(file[i], cases[i].channel) << i;
  }
  EXPECT_EQ(file.back(), " => Number of processed files:      12");
}

// Selector 1 appends the integer, 2 the real number, 3 both joined by "and"; 0 and 9 append no
// value. The text follows " =>" directly, so the blank in " => Chi2" is the text's own. The real
// number changes form with its size: 1.5 is written as 1.50000, but 0.0123 as 0.123000E-01.
TEST(MessageValue, LinesByTheSelector) {
  constexpr auto Windowed = Refinement_Job::Message_Form::Windowed;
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
    const std::string l = Refinement_Job::Message_Value_Line(c.text, c.i, c.r, c.sel, Windowed);
    EXPECT_EQ(l, c.line) << c.text;
  }
  // The length is 3 for " =>", 27 for the text without its trailing blank and 8 for the number
  // field: 38.
  EXPECT_EQ(Refinement_Job::Message_Value_Line(" Number of processed files: ", 12, 0, 1, Windowed).size(), 38u);
  // The job's own body delivers the same line when the job is windowed.
  std::ostringstream out;
  // The same rule through the job's stream: Value_Form picks the windowed line, and the writer
  // adds the line end that Message_Value_Line leaves out.
  Refinement_Job::Job job;
  job.Screen = &out;
  job.Value_Form = Windowed;
  Refinement_Job::Write_Message_Value(job, " Chi2", 0, 1.5f, 2);
  EXPECT_EQ(out.str(), " => Chi2   1.50000\n");
}

TEST_F(Window, StopBoxEndsWithAFailureStatusOnlyWithAFlag) {
  std::vector<int> ends;
  // The recorder returns instead of ending the process, so the test can go on after a fatal box
  // and look at the status.
  Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
  // Two answers for the two stop boxes; the error box further down finds the script used up.
  wkit::set_script({wkit::script_step(K::Box, 1), wkit::script_step(K::Box, 1)});
  Pane_Output::Stop_Warning_Box("warn only", 0);
  EXPECT_TRUE(ends.empty());
  Pane_Output::Stop_Warning_Box("fatal", 3);
  // The flag only decides whether the program ends. Its value 3 is not passed on; the status is 1.
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_FALSE(wkit::script_failed());
  // A box with no scripted answer fails the run instead of waiting.
  Pane_Output::Error_Message_Box("nobody answers");
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_TRUE(Pane_Output::Read_User_Line().empty());
}

TEST_F(Window, InfoWindowClosedByTheUserIsHiddenAndComesBack) {
  Windowed_Messages::Kit_Messages service;
  // The service is a local object, so it is taken out again at the end of the test, before it is
  // destroyed.
  platform::set_message_service(&service);
  TELK_Messages::Write_Scroll_Text("first line");
  int info = -1;
  // The handle of the Info Window is not returned by the message routine, so it is looked up by
  // its title among the handles 1 to 63.
  for (int k = 1; k < 64; ++k)
    if (wkit::window_exists(k) && wkit::window_title(k) == "Info Window") info = k;
  ASSERT_GT(info, 0);
  EXPECT_TRUE(wkit::window_visible(info));
  wkit::Message close;
  close.kind = wkit::MessageKind::CloseRequest;
  close.window = info;
  // The request is answered by hiding the window, not by destroying it: the handle stays valid and
  // the text stays in its editor.
  EXPECT_TRUE(service.Take_Close_Request(close));
  EXPECT_FALSE(wkit::window_visible(info));
  EXPECT_TRUE(wkit::window_exists(info));
  TELK_Messages::Write_Scroll_Text("second line");
  EXPECT_TRUE(wkit::window_visible(info));
  // 11 characters for the first line and 12 for the second, line ends included, make 23; a window
  // created anew would hold only the 12.
  EXPECT_EQ(wkit::editor_length(info), static_cast<int>(std::string("first line\nsecond line\n").size()));
  TELK_Messages::Close_Scroll_Window();
  EXPECT_FALSE(wkit::window_exists(info));
  // A request for another window is refused, which leaves it to whoever else handles messages.
  close.window = panes.plot;
  EXPECT_FALSE(service.Take_Close_Request(close));
  platform::set_message_service(nullptr);
}

// Builds a one-pattern model whose calculated curve equals the observed one. The range is taken
// from the first and last x, so x must be ascending; with no points it is 0 to 0.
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
  // With no points nothing raises Ymax from its start of -1e10, while Ymin is 0. The step is
  // therefore negative, and Drawable must refuse such limits.
  e.Cry = 1;
  Live_Plot::Plot_Limits_Type l = Live_Plot::Limits_Of(e, 1);
  EXPECT_EQ(l.Ymin, 0);
  EXPECT_EQ(l.Ymax, -1e10f);
  EXPECT_LT(l.Ystep, 0);
  EXPECT_GT(l.Xmin, l.Xmax);
  EXPECT_FALSE(Live_Plot::Drawable(l));
  // Profile rule, excluded regions at both ends and one inside.
  std::vector<float> x, y;
  // 101 points from 10 to 20 in steps of 0.1. The intensity rises from 100 to 200, except for a
  // peak of 900 at index 50, where x is 15.
  for (int i = 0; i <= 100; ++i) x.push_back(10 + 0.1f * i), y.push_back(i == 50 ? 900.0f : 100.0f + i);
  Run_Model::Control_File_Model m = pattern_model(x, y);
  auto& r = m.Pattern(1);
  // The regions 0 to 11 and 19 to 30 cut the ends, so x runs from 11 to 19. The region 14.95 to
  // 15.05 lies inside and only hides the peak from Ymax.
  r.Nex = 3;
  r.Excl_Low = {0, 14.95f, 19};
  r.Excl_High = {11, 15.05f, 30};
  l = Live_Plot::Limits_Of(m, 1);
  EXPECT_FLOAT_EQ(l.Xmin, 11);
  EXPECT_FLOAT_EQ(l.Xmax, 19);
  // The expected minimum is 100, the intensity at x = 10, although that point lies in the first
  // region.
  EXPECT_FLOAT_EQ(l.Ymin, 100);
  EXPECT_FLOAT_EQ(l.Ymax, 189);  // the peak at 15 and the point at 19 lie in regions
  // The step is 8 percent of the height, 0.08 * (189 - 100) = 7.12.
  EXPECT_FLOAT_EQ(l.Ystep, 0.08f * 89);
  EXPECT_TRUE(Live_Plot::Drawable(l));
}

// Inverted limits (no points, or none in the refined range) draw the frame
// and the titles only, the same picture at every cycle, with no NaN drawn.
TEST_F(Window, EmptyLimitsDrawOnlyFrameAndTitles) {
  Run_Model::Control_File_Model none = pattern_model({}, {});
  // Here there are points, from 10 to 12, but the range set below is 20 to 30, so none of them
  // falls within it.
  Run_Model::Control_File_Model outside = pattern_model({10, 11, 12}, {5, 6, 7});
  outside.Pattern(1).Thmin = 20;
  outside.Pattern(1).Thmax = 30;
  // The process number in the name keeps test runs going on at the same time from writing the same
  // picture.
  const fs::path svg = fs::temp_directory_path() / ("telk_wzdvk_empty_" + std::to_string(::getpid()) + ".svg");
  for (Run_Model::Control_File_Model* m : {&none, &outside}) {
    // The plot state is shared, so the flag is cleared for each model; otherwise the second would
    // carry on from the first one's plot.
    Live_Plot::State().Plot_Initialised = false;
    for (int cycle = 1; cycle <= 3; ++cycle) {
      Live_Plot::State().Cycle_Counter = cycle;
      Live_Plot::Live_Plot_Update(*m, cycle);
    }
    EXPECT_FALSE(Live_Plot::Drawable(Live_Plot::State().Plot_Limits));
    // The only error is the kit's own for plot units with equal ends (the
    // second pattern's y range), which then become 0 to 1.
    if (wkit::error_flag()) {
      // rfind with position 0 tests only the beginning of the text, so this asks whether the
      // message starts with "IPgUnits:".
      EXPECT_EQ(wkit::error_text().rfind("IPgUnits:", 0), 0u) << wkit::error_text();
    }
    // Cleared here so that an error of the first model is not taken for one of the second.
    wkit::clear_error();
    EXPECT_EQ(Live_Plot::Title_Line(*m).substr(0, 9), "Cycle:  3");
    ASSERT_TRUE(wkit::WindowSelect(panes.plot));
    ASSERT_TRUE(wkit::save_picture(svg.string()));
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t rects = 0;
    // The search goes on one character past each hit, so each "<rect" is counted once. A curve
    // would show up as a path, which the next check excludes.
    for (std::size_t at = text.find("<rect"); at != std::string::npos; at = text.find("<rect", at + 1)) ++rects;
    EXPECT_EQ(rects, 2u) << text;  // the white ground and the frame
    EXPECT_EQ(text.find("<path"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find(">Cycle:  3     Chi2:"), std::string::npos) << text;
    EXPECT_NE(text.find(">2Theta</text>"), std::string::npos);
  }
  fs::remove(svg);
}

// A drag through the script driver: the rubber band is an overlay over the
// held plot, so the plot is drawn once (for the zoom) and not per move, and a
// band removed leaves the pane as it was shown before.
TEST_F(Window, RubberBandIsAnOverlayAndThePlotIsDrawnOnlyForTheZoom) {
  std::vector<float> x, y;
  // 201 points from 10 to 20; the intensity is a sawtooth that climbs from 100 to 295 and falls
  // back every 40 points.
  for (int i = 0; i <= 200; ++i) x.push_back(10 + 0.05f * i), y.push_back(100.0f + (i % 40) * 5);
  Main_Window::Front_End fe;
  fe.Panes = panes;
  fe.Control_File_Loaded = true;
  fe.Model = std::make_unique<Run_Model::Control_File_Model>(pattern_model(x, y));
  Live_Plot::State().Plot_Initialised = false;
  Live_Plot::Live_Plot_Update(*fe.Model, 1);
  const Live_Plot::Plot_Limits_Type unzoomed = Live_Plot::State().Plot_Limits;
  // The bitmap number serves as a count of drawings: the checks below expect it to stay the same
  // while the band moves and to rise by one at each redraw.
  const int drawn = Live_Plot::State().Plot_Bitmap;
  ASSERT_GT(drawn, 0);
  // shown_picture is what the pane displays, band included; selected_picture, used further down,
  // is the held plot without it. Comparing both with this copy tells a band on top from a changed
  // plot.
  const wkit::Picture before = wkit::shown_picture(panes.plot);
  ASSERT_GT(before.width, 0);
  for (auto k : {wkit::MessageKind::ButtonDown, wkit::MessageKind::ButtonUp, wkit::MessageKind::MouseMove})
    wkit::WMessageEnable(k, true);
  // Messages left in the queue would otherwise come before those of the drag.
  wkit::clear_messages();

  // The pixels where the shown pane differs from the plot lie on the outline
  // of the band from the start corner to the pointer.
  const auto only_the_band = [&](float x1, float y1, float x2, float y2) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    wkit::units_to_pixels(panes.plot, x1, y1, ax, ay);
    wkit::units_to_pixels(panes.plot, x2, y2, bx, by);
    // The corners are sorted, since a drag may go in any direction, and widened by 1.5 pixels. For
    // corners at 100 and 200 the limits are 98.5 and 201.5, so the columns 99 to 101 and 199 to
    // 201 count as the outline.
    const double l = std::min(ax, bx) - 1.5, r = std::max(ax, bx) + 1.5, t = std::min(ay, by) - 1.5,
                 b = std::max(ay, by) + 1.5;
    const wkit::Picture now = wkit::shown_picture(panes.plot);
    int differ = 0, astray = 0;
    for (int py = 0; py < now.height; ++py)
      for (int px = 0; px < now.width; ++px) {
        const std::size_t at = std::size_t(py) * now.width + px;
        if (now.pixels[at] == before.pixels[at]) continue;
        ++differ;
        const bool inside = px > l && px < r && py > t && py < b;
        const bool edge = px < l + 3 || px > r - 3 || py < t + 3 || py > b - 3;
        // A differing pixel must be within the widened box and also near one of its sides; one in
        // the middle of the band or outside it is astray.
        if (!inside || !edge) ++astray;
      }
    // Without this check a band that is never drawn would pass, because no pixel would be astray.
    EXPECT_GT(differ, 0);
    EXPECT_EQ(astray, 0);
  };
  wkit::ScriptStep drag = wkit::script_step(K::Drag, 1);
  drag.window = panes.plot;
  drag.x1 = 0.3f, drag.y1 = 0.3f, drag.x2 = 0.7f, drag.y2 = 0.6f;
  wkit::set_script({drag});
  int moves = 0, bitmap = drawn;
  bool down = false;  // the pointer comes to the start before the button goes down
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // A close request here means that the script could not go on; stopping at once reports its
    // reason and keeps the loop from waiting for a button release.
    ASSERT_NE(m.kind, wkit::MessageKind::CloseRequest) << wkit::script_failure();
    ASSERT_TRUE(Main_Window::Handle_Message(fe, m));
    if (m.kind == wkit::MessageKind::ButtonUp) break;
    // Set before the checks below, so that a move which comes ahead of the button press is not
    // expected to show a band.
    down = down || m.kind == wkit::MessageKind::ButtonDown;
    EXPECT_EQ(Live_Plot::State().Plot_Bitmap, bitmap) << "the plot was redrawn by the band";
    ASSERT_TRUE(wkit::WindowSelect(panes.plot));
    EXPECT_EQ(wkit::selected_picture().pixels, before.pixels) << "the band changed the plot's picture";
    if (m.kind == wkit::MessageKind::MouseMove && down) {
      ++moves;
      only_the_band(fe.Start_X, fe.Start_Y, m.x, m.y);
      if (moves == 2) {
        // A redraw in the middle of the drag keeps the band over the new picture.
        wkit::Message resize;
        resize.kind = wkit::MessageKind::Resize;
        resize.window = panes.plot;
        ASSERT_TRUE(Main_Window::Handle_Message(fe, resize));
        // The expected number is raised together with the real one, so the later moves are
        // compared with the picture drawn for the resize. The pane has kept its size, so that
        // picture still equals the first.
        EXPECT_EQ(Live_Plot::State().Plot_Bitmap, ++bitmap);
        EXPECT_FALSE(wkit::error_flag()) << wkit::error_text();
        only_the_band(fe.Start_X, fe.Start_Y, m.x, m.y);
      }
    }
  }
  EXPECT_EQ(moves, 4);
  // The button release draws once, for the zoomed limits; the four moves add nothing.
  EXPECT_EQ(Live_Plot::State().Plot_Bitmap, bitmap + 1) << "one drawing for the zoom";
  EXPECT_LT(Live_Plot::State().Plot_Limits.Xmax - Live_Plot::State().Plot_Limits.Xmin, unzoomed.Xmax - unzoomed.Xmin);
  EXPECT_TRUE(wkit::shown_picture(panes.plot).pixels == wkit::selected_picture().pixels) << "a band was left";

  // A drag back to its start: the band comes and goes, nothing is drawn.
  Live_Plot::Live_Plot_Limits(*fe.Model);
  Live_Plot::Live_Plot_Frame();
  Live_Plot::Live_Plot_Draw(*fe.Model, true);
  const int again = Live_Plot::State().Plot_Bitmap;
  const wkit::Picture reset = wkit::shown_picture(panes.plot);
  // With both corners equal there is no area to zoom to, so the release must leave the limits and
  // the bitmap as they are.
  drag.x2 = drag.x1, drag.y2 = drag.y1;
  wkit::set_script({drag});
  for (wkit::Message m = wkit::wait_message();; m = wkit::wait_message()) {
    ASSERT_TRUE(Main_Window::Handle_Message(fe, m));
    if (m.kind == wkit::MessageKind::ButtonUp) break;
  }
  EXPECT_EQ(Live_Plot::State().Plot_Bitmap, again);
  EXPECT_EQ(wkit::shown_picture(panes.plot).pixels, reset.pixels);
  EXPECT_FLOAT_EQ(Live_Plot::State().Plot_Limits.Xmin, unzoomed.Xmin);
  // The enabled messages are a setting of the kit and not of this test, so they are turned off
  // again for the tests that follow.
  for (auto k : {wkit::MessageKind::ButtonDown, wkit::MessageKind::ButtonUp, wkit::MessageKind::MouseMove})
    wkit::WMessageEnable(k, false);
  wkit::end_script();
}

TEST(FrontEnd, PathsQuotesAndShortenFactor) {
  std::string f, d;
  // The trailing blanks go, and the folder keeps its final slash so that a name can be put
  // directly behind it.
  Main_Window::Split_Path("/a/b/c.pcr  ", f, d);
  EXPECT_EQ(f, "c.pcr");
  EXPECT_EQ(d, "/a/b/");
  Main_Window::Split_Path("plain", f, d);
  EXPECT_EQ(f, "plain");
  EXPECT_EQ(d, "");
  EXPECT_EQ(Main_Window::Strip_Quotes("\"my file.pcr\""), "my file.pcr");
  // A single quote inside the text has no partner, and the result is empty rather than the text
  // unchanged.
  EXPECT_EQ(Main_Window::Strip_Quotes("one\"quote"), "");
  EXPECT_EQ(Main_Window::Strip_Quotes("x.pcr"), "x.pcr");
  test_support::WorkDir wd("wzdvk-dim");
  struct Case {
    std::string text;
    // Only "shorten = 0.5" is accepted. A line without the equals sign, a value that is no number,
    // an empty file and a missing file each give the default 0.7.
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
  // The members are set up in this order before the constructor changes HOME, so old holds the
  // former value. The destructor body puts it back before wd is destroyed, so HOME does not point
  // to the scratch directory after that.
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
  // With no job code known, neither Run nor Edit can be chosen.
  EXPECT_EQ(wkit::WMenuGetState(Main_Window::Item_Run, wkit::MenuState::Enabled), 0);
  EXPECT_EQ(wkit::WMenuGetState(Main_Window::Item_Edit, wkit::MenuState::Enabled), 0);
  fe.Working_Directory = dir;
  fe.Job_Code = "brucite";
  ASSERT_TRUE(Main_Window::Write_Settings(fe));
  // The file has two lines, the working directory with its final slash and then the job code.
  EXPECT_EQ(test_support::file_text(fe.Settings_Path), dir + "\nbrucite\n");
  // A second front end stands for the next start of the program: it knows only what the file
  // holds.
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

TEST_F(Window, RememberedJobShowsItsCodeAndFolderBeforeItRuns) {
  Home home;
  const std::string other = home.wd.dir.path.string() + "/other/";
  fs::create_directory(other);
  // Written by hand in the form of Write_Settings, so that the test does not depend on an earlier
  // run. The folder is created first, so the remembered directory exists.
  std::ofstream(home.wd.dir.path.string() + "/.zandrovi_dir") << other << "\nbrucite\n";
  Main_Window::Front_End fe;
  Main_Window::Start_Up(fe, false);
  // The second argument marks a job taken from the settings file: true gives "Remembered job: ",
  // false gives "Job: " with the code alone.
  Main_Window::Show_Job(fe, true);
  EXPECT_EQ(wkit::window_title(0), "Zandrovi Program - brucite (" + other + ")");
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Remembered job: brucite in " + other);
  fe.Job_Code = "loaded";
  Main_Window::Show_Job(fe, false);
  EXPECT_EQ(wkit::status_bar_text(0, 1), "Job: loaded in " + other);
  // The title and the status bar belong to the one root window of all tests, so both are put back.
  wkit::status_bar_parts(0, {});
  wkit::window_title(0, "Zandrovi Program");
}

TEST_F(Window, CommandLineScanAndTheJobStopShownInThePane) {
  // The first two control files, with "NPATT 2" and with a negative first number, turn the
  // multi-pattern flag on. In the third the given extension .xy stays although only y.int exists.
  // In the fourth the extension is found from d.dat, and in the fifth the data code falls back to
  // the job code, with .uxd found from x.uxd.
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
    // The last four characters are replaced by ".pcr", so the argument "x.PCR" gets a control file
    // named x.pcr.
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
    // The control files are only stubs, so the job started by the command line stops with its box
    // and hands status 1 to the recorder.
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
  // The scratch directory is put in front, so the name ovrin finds the script before any installed
  // program.
  platform::set_env("PATH", bin + ":" + path);
  Main_Window::Front_End fe;
  fe.Panes = panes;
  fe.Control_File_Loaded = true;
  // A name with a blank, a semicolon and a command substitution: a shell would split it or create
  // the file "no". It has to arrive as one line.
  fe.Job_Code = "a b;$(touch no)";
  wkit::Message m;
  m.kind = wkit::MessageKind::Command;
  m.value1 = Main_Window::Item_Edit;
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  // The editor runs beside the program, so the test looks for its file up to 200 times at 20 ms,
  // about 4 seconds.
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
  // false from Handle_Message is the sign to leave the message loop; the other commands above
  // return true.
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
  // An empty path as the selector's answer stands for a cancelled choice.
  wkit::set_script({wkit::script_step(K::Selector, 0, 0, "")});
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_FALSE(fe.Control_File_Loaded);
  EXPECT_EQ(wkit::text_pane_text(), "");
  // Run with a code whose control file is missing: one box, no job and no
  // file written.
  fe.Job_Code = "missing";
  fe.Working_Directory = home.wd.dir.path.string() + "/";
  std::vector<int> ends;
  Pane_Output::Program_End() = [&ends](int s) { ends.push_back(s); };
  wkit::set_script({wkit::script_step(K::Box, 1, 0, "Error opening the missing.pcr file")});
  m.value1 = Main_Window::Item_Run;
  EXPECT_TRUE(Main_Window::Handle_Message(fe, m));
  // The settings are written only once the control file has been found, so a mistyped code is not
  // remembered.
  EXPECT_FALSE(fs::exists(fe.Settings_Path));
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_EQ(wkit::text_pane_text(), "");
  // With its control file and data the settings are written before the job.
  std::ofstream("missing.pcr") << "TITLE\n!Job\n 0\n";
  std::ofstream("missing.dat") << "1 2\n";
  wkit::set_script({wkit::script_step(K::Box, 1)});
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
  // A control file code alone: Parse_Command_Line refuses it, and the stop box, called with flag
  // 1, passes status 1 to the recorder.
  fe.Sequential_Line = "code";
  wkit::set_script({wkit::script_step(K::Box, 1)});
  Main_Window::Run_Job_With_Banner(fe);
  EXPECT_EQ(ends, std::vector<int>{1});
  EXPECT_NE(wkit::text_pane_text().find("==> Error in command line! cmd_line=code"), std::string::npos);
  // No data file of the series: the box names the file looked for, and the
  // starting control file is kept.
  ends.clear();
  wkit::text_pane_clear();
  // The first name tried is made of the data code, the first number and the extension: scan, 12
  // and .dat give scan12.dat.
  fe.Sequential_Line = "code scan.dat 12 14";
  wkit::set_script({wkit::script_step(K::Box, 1)});
  Main_Window::Run_Job_With_Banner(fe);
  // This way out uses the error box, which has no stop flag, so the program goes on.
  EXPECT_TRUE(ends.empty());
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_NE(wkit::text_pane_text().find("Initial file name: scan12.dat"), std::string::npos) << wkit::text_pane_text();
  EXPECT_TRUE(fs::exists("code_init_save.pcr"));
  EXPECT_TRUE(fs::exists("code.log"));
}

// ---- Dialog 101: the series chosen in the sequential options dialog

namespace T = Wzdvk_Tables;

// Fills one field of dialog 101; for a check box the text "1" ticks it.
wkit::ScriptStep field(int id, const std::string& text) { return wkit::script_step(K::Field, id, T::Dialog_Sequential, text); }
// Presses a button and so ends one showing of the dialog. The fields of a script must come before
// the button that reads them.
wkit::ScriptStep button(int id) { return wkit::script_step(K::Button, id, T::Dialog_Sequential); }

// A job that records the data file it was given and writes the result files
// of `phases` phases under the control-file code.
struct Fake_Job {
  // One entry for each run, in the order of the runs, so it shows skipped files and the direction
  // of the series as well.
  std::vector<std::string> data_codes;
  int phases = 1;
  // The returned function keeps a pointer to this object, so the Fake_Job must live as long as the
  // runner is used.
  Sequential_Runs::Job_Runner runner() {
    return [this](Refinement_Job::Job&, Run_Model::Control_File_Model& m) {
      data_codes.push_back(m.Pattern(1).Dat_Name + m.Pattern(1).Dat_Ext);
      // The number of phases is handed back through the model; the result files written below must
      // match it.
      m.Nph = phases;
      m.Pattern(1).Chi2 = 1.5f;
      const std::string c = m.Job_Code;
      for (const std::string& f : {c + ".out", c + ".sum", c + ".prf"}) std::ofstream(f) << "run\n";
      for (int j = 1; j <= phases; ++j) {
        // For phase 10 of "code" the names are code10.hkl, code10.mic, code_strain_10.str,
        // code_size_10.siz and code_10.dis; the number stands directly behind the code in the
        // first two only.
        const std::string J = std::to_string(j);
        for (const std::string& f : {c + J + ".hkl", c + J + ".mic", c + "_strain_" + J + ".str",
                                     c + "_size_" + J + ".siz", c + "_" + J + ".dis"})
          std::ofstream(f) << "phase " << J << "\n";
      }
      return Refinement_Job::Job_End{};
    };
  }
};

class SequentialDialog : public Window {
 protected:
  // Load in sequential mode: the dialog, answered by the script.
  void run(const wkit::Script& steps) {
    // A new front end for each call, with Sequential_Line left blank, so the series comes from the
    // dialog. Series_Runner puts the fake job in the place of a refinement.
    Main_Window::Front_End fe;
    fe.Panes = panes;
    fe.Sequential_Mode = 1;
    fe.Series_Runner = job.runner();
    wkit::set_script(steps);
    Main_Window::Run_Job_With_Banner(fe);
    // Copied out because the front end ends with this call.
    multi_pattern = fe.Multi_Pattern_Flag;
  }
  static void touch(const std::vector<std::string>& files) {
    for (const auto& f : files) std::ofstream(f) << "x\n";
  }
  Fake_Job job;
  bool multi_pattern = false;
};

TEST_F(SequentialDialog, SeriesCasesRunTheFilesTheyName) {
  // A first number above the last runs downwards, 5, 4, 3. data001.dat sets a width of three
  // digits, so 1 and 2 become 001 and 002, while scan8 to scan10 use plain numbers. An empty
  // extension becomes .dat and "dat" gets its dot. With s2.dat absent, the series goes on from s1
  // to s3.
  struct Case {
    const char* name;
    std::vector<std::string> files;  // data files present
    std::string data, ext;
    int first, last;
    std::vector<std::string> runs;
  } cases[] = {
      {"downwards", {"data3.xy", "data4.xy", "data5.xy"}, "data", ".xy", 5, 3, {"data5.xy", "data4.xy", "data3.xy"}},
      {"zero-padded width, default extension",
       {"data001.dat", "data002.dat", "data100.dat"}, "data", "", 1, 2, {"data001.dat", "data002.dat"}},
      {"plain width past 9, extension without its dot",
       {"scan8.dat", "scan9.dat", "scan10.dat"}, "scan", "dat", 8, 10, {"scan8.dat", "scan9.dat", "scan10.dat"}},
      {"missing file inside the series skipped", {"s1.dat", "s3.dat"}, "s", ".dat", 1, 3, {"s1.dat", "s3.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::WorkDir wd("wzdvk-dialog");
    touch(c.files);
    std::ofstream("code.pcr") << "TITLE start\n";
    job.data_codes.clear();
    wkit::text_pane_clear();
    run({field(T::Field_Pcr_Code, "code"), field(T::Field_Data_Code, c.data), field(T::Field_Extension, c.ext),
         field(T::Field_First, std::to_string(c.first)), field(T::Field_Last, std::to_string(c.last)),
         field(T::Check_Prf, "1"), button(1)});
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(job.data_codes, c.runs);
    for (const std::string& r : c.runs) {
      const std::string name = r.substr(0, r.find('.'));
      // The fake job writes code.prf each time; the ticked PRF box has it kept under the name of
      // the data file, such as data5.prf.
      EXPECT_TRUE(fs::exists(name + ".prf")) << name;
      EXPECT_NE(wkit::text_pane_text().find("## Zandrovi processing " + r), std::string::npos) << r;
    }
    // The starting control file is kept; the listing and summary are removed.
    EXPECT_EQ(test_support::file_text("code_init_save.pcr"), "TITLE start\n");
    EXPECT_FALSE(fs::exists("code.out"));
    EXPECT_FALSE(fs::exists("code.sum"));
    const std::string log = test_support::file_text("code.log");
    EXPECT_NE(log.find("(Multi_Pattern:  Linux-version - Sequential mode)"), std::string::npos);
    EXPECT_NE(log.find(" => Analysis of data files of code: " + c.data), std::string::npos);
    // The count is written in a field of 8, so three runs give seven blanks and a 3 after the
    // colon.
    EXPECT_NE(wkit::text_pane_text().find("Number of processed files:" + fortran_io::write_I(int(c.runs.size()), 8)),
              std::string::npos);
    // A series from the dialog has a blank line, and for that the pane shows no "Command line:"
    // entry.
    EXPECT_EQ(wkit::text_pane_text().find("Command line:"), std::string::npos);
  }
}

// A second series of the same code in one session continues its log; a log
// of another code, or one left by an earlier session, starts afresh.
TEST_F(SequentialDialog, SameCodeAgainContinuesTheLog) {
  test_support::WorkDir wd("wzdvk-log-again");
  touch({"a1.dat", "b1.dat", "other.pcr"});
  std::ofstream("code.pcr") << "TITLE start\n";
  // This file exists before the series, but its path is not the remembered one, so it must be
  // replaced and not continued.
  std::ofstream("code.log") << "left by an earlier session\n";
  auto series = [&](const std::string& code, const std::string& data) {
    run({field(T::Field_Pcr_Code, code), field(T::Field_Data_Code, data), field(T::Field_First, "1"),
         field(T::Field_Last, "1"), button(1)});
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  };
  // The remembered log lives as long as the process. This series makes it other.log, so the next
  // one, of "code", starts its own log and the third continues it.
  series("other", "a");
  series("code", "a");
  series("code", "b");
  const std::string log = test_support::file_text("code.log");
  EXPECT_EQ(log.find("left by an earlier session"), std::string::npos);
  const auto first = log.find(" => Analysis of data files of code: a"), second = log.find(" => Analysis of data files of code: b");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  // The last series was of "code", so other.log is started again and loses its entry for "a",
  // although this session wrote it.
  series("other", "b");
  EXPECT_EQ(test_support::file_text("other.log").find(" => Analysis of data files of code: a"), std::string::npos);
}

TEST_F(SequentialDialog, PhaseTenIsCopiedWithItsTwoDigitsAndFailedCopiesAreLogged) {
  test_support::WorkDir wd("wzdvk-phases");
  touch({"p7.dat", "code.pcr"});
  // A directory with the name of the target makes the copy for phase 3 fail, while the phases
  // after it must still be copied.
  fs::create_directory("p7_3.dis");  // a copy that cannot be written
  job.phases = 10;
  run({field(T::Field_Pcr_Code, "code"), field(T::Field_Data_Code, "p"), field(T::Field_First, "7"),
       field(T::Field_Last, "7"), field(T::Check_Hkl, "1"), field(T::Check_Mic, "1"), field(T::Check_Dis, "1"),
       button(1)});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  ASSERT_EQ(job.data_codes, std::vector<std::string>{"p7.dat"});
  for (const char* f : {"p7_1.hkl", "p7_10.hkl", "p7_10.mic", "p7_strain_10.str", "p7_size_10.siz", "p7_10.dis"})
    EXPECT_TRUE(fs::is_regular_file(f)) << f;
  // The content shows that the file of phase 10 was taken, not that of phase 1 with a digit added
  // to its name.
  EXPECT_EQ(test_support::file_text("p7_10.hkl"), "phase 10\n");
  EXPECT_FALSE(fs::exists("p7.prf"));  // PRF not chosen
  EXPECT_NE(test_support::file_text("code.log").find(" => Error copying file code_3.dis to p7_3.dis"), std::string::npos);
}

TEST_F(SequentialDialog, BrowseCancelBadNumbersAndAMissingAnswer) {
  test_support::WorkDir wd("wzdvk-browse");
  fs::create_directory("sub");
  touch({"sub/start.pcr", "sub/d1.dat"});
  // Absolute, as a file selector returns it; the code field then holds this path without ".pcr".
  const std::string chosen = (fs::current_path() / "sub" / "start.pcr").string();
  // Browse fills the code with the chosen file without its extension; a
  // first number that is not a number gives a box and the dialog again.
  run({button(T::Button_Browse), wkit::script_step(K::Selector, 0, 0, chosen), field(T::Field_Data_Code, "d"),
       field(T::Field_First, "one"), field(T::Field_Last, "1"), button(1), wkit::script_step(K::Box, 1),
       field(T::Field_First, "1"), button(1)});
  // After the box only the first number is typed again; the data code and the last number are
  // still in the dialog, which was not unloaded.
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  // The selector made sub/ the working directory.
  EXPECT_EQ(job.data_codes, std::vector<std::string>{"d1.dat"});
  // Taking the code changed the directory of the whole process to sub/, so it is set back before
  // relative names are used again.
  fs::current_path(wd.dir.path);
  EXPECT_TRUE(fs::exists("sub/start_init_save.pcr"));
  EXPECT_TRUE(fs::exists("sub/start.log"));
  job.data_codes.clear();
  // Cancel: no series.
  wkit::text_pane_clear();
  // Button 2 is neither OK nor Browse, so the fields are not read and the dialog is unloaded with
  // no series.
  run({field(T::Field_Pcr_Code, "code"), button(2)});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_NE(wkit::text_pane_text().find("Sequential run of Zandrovi cancelled!"), std::string::npos);
  EXPECT_FALSE(fs::exists("code.log"));
  // A dialog the script does not answer fails the run and starts nothing.
  run({field(T::Field_Pcr_Code, "code")});
  // Without a button the dialog has no end, which the kit reports as a failed script; for the
  // caller it is the same as a cancelled dialog.
  EXPECT_TRUE(wkit::script_failed());
  EXPECT_TRUE(job.data_codes.empty());
  EXPECT_FALSE(fs::exists("code.log"));
}

// A path typed into the code field is taken as Browse takes the file: the
// data beside it, the log beside it, ".pcr" cut.
TEST_F(SequentialDialog, TypedPathToTheStartingFileIsTakenAsBrowseTakesIt) {
  // SUB_ABS only marks the case of the absolute path. The path is built inside the loop, because
  // each pass has its own scratch directory.
  for (const std::string typed : {"sub/start.pcr", "SUB_ABS"}) {
    test_support::WorkDir wd("wzdvk-typed");
    fs::create_directory("sub");
    // d1.dat exists in both directories, so the recorded name alone does not tell which one was
    // used; the check of the current path does.
    touch({"sub/start.pcr", "sub/d1.dat", "d1.dat"});
    const std::string path = typed == "SUB_ABS" ? (fs::current_path() / "sub" / "start.pcr").string() : typed;
    job.data_codes.clear();
    run({field(T::Field_Pcr_Code, path), field(T::Field_Data_Code, "d"), field(T::Field_First, "1"),
         field(T::Field_Last, "1"), button(1)});
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    EXPECT_EQ(fs::current_path(), wd.dir.path / "sub") << path;
    // Set back before the checks below, whose names start from the scratch directory.
    fs::current_path(wd.dir.path);
    EXPECT_EQ(job.data_codes, std::vector<std::string>{"d1.dat"}) << path;
    EXPECT_TRUE(fs::exists("sub/start.log")) << path;
    // Had ".pcr" stayed in the code, the log would be named start.pcr.log.
    EXPECT_FALSE(fs::exists("sub/start.pcr.log") || fs::exists("start.pcr.log"));
  }
}

TEST_F(SequentialDialog, MultiPatternCodeRunsWithoutDataFiles) {
  test_support::WorkDir wd("wzdvk-multi");
  touch({"code.pcr"});
  // The data code holds "multi_pattern", which raises the flag; the numbers 1 to 2 then only count
  // the runs, and no file d1 or d2 is needed.
  run({field(T::Field_Pcr_Code, "code"), field(T::Field_Data_Code, "multi_pattern"), field(T::Field_First, "1"),
       field(T::Field_Last, "2"), button(1)});
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  EXPECT_TRUE(multi_pattern);
  EXPECT_EQ(job.data_codes.size(), 2u);
  // The number is written in a field of 4, hence the three blanks before the 2.
  EXPECT_NE(wkit::text_pane_text().find("sequential multi_pattern file number:   2"), std::string::npos);
}

TEST(WzdvkTables, EveryTableValidates) {
  // Each validator puts its reason into why, which is printed when a table fails. No window is
  // needed for this test.
  std::string why;
  for (const auto& t : Wzdvk_Tables::Menu_Tables()) EXPECT_TRUE(wkit::validate_menu(t, why)) << why;
  for (const auto& t : Wzdvk_Tables::Dialog_Tables()) EXPECT_TRUE(wkit::validate_dialog(t, why)) << why;
}

}  // namespace
