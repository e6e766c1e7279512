// cardomex's menu and toolbar commands through the dispatcher: the log line
// each writes, and the titles and logs of the colour and font choosers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/readers/reflection_files.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/tables.h"
#include "plot-classic/tests/session_fixture.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

// A line as the log file holds it: trailing blanks dropped, a command line
// after a blank line and set in by one blank.
std::string logged(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return (!t.empty() && t[0] == '>' ? " \n " : " ") + t + "\n";
}

const rwkit::MenuItem* find_item(const std::vector<rwkit::MenuItem>& items, int id) {
  for (const rwkit::MenuItem& m : items) {
    if (m.id == id) return &m;
    if (const rwkit::MenuItem* in = find_item(m.submenu, id)) return in;
  }
  return nullptr;
}

class MenuLogs : public cardomex_tests::Session_Folder {
 protected:
  void SetUp() override { open_folder("cardomex_menu_logs_"); }
  Cardomex with_pattern() {
    std::ofstream f(dir / "p.dat");
    for (int i = 0; i < 50; ++i) f << 10 + 0.1 * i << " " << 100 + (i % 7) * 10 << "\n";
    f.close();
    Cardomex c = run();
    c.current_file = (dir / "p.dat").string();
    c.current_format = 1;
    lecture_fichier(c);
    EXPECT_TRUE(c.data_read_ok);
    return c;
  }
  // The log written by one command alone.
  std::string log_of(Cardomex& c, int id, const std::string& steps = {}) {
    const std::string before = log();
    if (!steps.empty()) script(steps);
    rw_control(c, id);
    done();
    return log().substr(before.size());
  }
};

TEST_F(MenuLogs, CommandsWriteTheirLogLines) {
  std::ofstream(dir / "job.sh") << "#!/bin/sh\n";
  fs::permissions(dir / "job.sh", fs::perms::owner_all);
  std::ofstream(dir / "run.cmd") << "\n";
  std::ofstream(dir / "m.xyy") << "X\tA\n10.0\t5\n10.1\t6\n";
  Cardomex c = run();
  const std::string no_data = "box 1 ! No data on screen!\n";
  struct Case {
    int id;
    std::string steps;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {114, no_data, {"> Select sections:"}},
      {116, "", {"> Display infos about the data files:"}},  // without data: the heading alone
      {614, "selector\n", {"> Profile fitting from a PIK file:"}},
      {615, "selector\n", {"> Profile fitting from a PIK file:"}},
      {625, "selector\n", {"> Select and read IRF file"}},
      {701, no_data, {"> Display the Bragg reflexions"}},
      {919, "selector\n", {"> Display refined parameters after Zandrovi sequential mode"}},
      {920, "selector\n", {"> Display hkl features from sequential refinement with Zandrovi"}},
      {921, "selector\n", {"> Display interatomic distances from sequential refinement with Zandrovi"}},
      {922, "selector\n", {"> Display microstructural parameters from sequential refinement with Zandrovi"}},
      {942, "selector\n", {"> Run selected EXE program."}},
      {944, "box 1  Please define a PDF viewer in the Cardomex.set file!\n", {"> Run PDF viewer."}},
      {945, "box 1  Please define a POSTSCRIPT viewer in the Cardomex.set file!\n", {"> Run PostScript viewer."}},
      {946, "box 1  Please define a BITMAP viewer in the Cardomex.set file!\n", {"> Run Bitmap viewer."}},
      {947, "box 1  Please define a HGL viewer in the Cardomex.set file!\n", {"> Run HGL viewer."}},
      {948, "box 1  Please define a CIF viewer in the Cardomex.set file!\n", {"> Run CIF viewer."}},
      {2018, "", {"> Display evolution of previous interatomic distance coming    from sequential Zandrovi refinements"}},
      {2019, "", {"> Display evolution of next interatomic distance coming     from sequential Zandrovi refinements"}},
      {2023, "", {"> Execute REDO instruction: "}},
      {934, "", {"> Run 5th program defined by the user: "}},  // none defined: the line alone
      {109, "selector " + (dir / "m.xyy").string() + "\n",
       {"> Open a XYY file:", "          Multicolumns XYY file name: " + (dir / "m.xyy").string()}},
      {1002, "selector " + (dir / "job.sh").string() + "\n",
       {"> Run a script (.bat) file", "> Selected and launch .bat file:", (dir / "job.sh").string()}},
      {1003, "selector " + (dir / "run.cmd").string() + "\nbox 1 cardomex is not installed\n",
       {"> Run Cardomex command file", "> Selected and run Cardomex command file .CMD:  ", (dir / "run.cmd").string()}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    const std::string l = log_of(c, k.id, k.steps);
    std::size_t at = 0;
    for (const std::string& line : k.lines) {
      const std::size_t found = l.find(logged(line), at);
      ASSERT_NE(found, std::string::npos) << line << "\nin:\n" << l;
      at = found + line.size();
    }
    if (k.id >= 919 && k.id <= 922) {  // the selector's filter names the kind of sequential file
      static const char* const kinds[] = {"SEQ files (Sequential Zandrovi output)", "Sequential Zandrovi HKL files",
                                          "Sequential Zandrovi .dis files", "Sequential Zandrovi .mic files"};
      EXPECT_NE(wkit::last_selector_filter().find(kinds[k.id - 919]), std::string::npos) << wkit::last_selector_filter();
    }
  }
  // A program, script or command file picked and started leaves the REDO
  // button on the last command.
  for (int id : {942, 1002}) {
    c.redo_command = "previous";
    log_of(c, id, "selector " + (dir / "job.sh").string() + "\n");
    EXPECT_EQ(c.redo_command, "previous") << id;
  }
  // Change wavelength has no line of its own: only the warning without data.
  Cardomex empty = run();
  EXPECT_EQ(log_of(empty, 512, no_data), logged(" => WARNING: ! No data on screen!") + " \n");
  // The linear fit without data logs its line and does nothing else.
  EXPECT_EQ(log_of(empty, 626), logged("> Linear fit of microstructural data")) << "no warning";
  // The X1-to-X2 change asks its spaces also without data, and logs nothing.
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  EXPECT_EQ(log_of(empty, 507), "");
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "the X space dialog took its answer";
  rwkit::end_dialog_answers();
}

// Saving the plot as a .cdmx file logs the plot file saved last, the name
// its file selector starts from.
TEST_F(MenuLogs, PlotFileSaveLogsTheLastPlotFile) {
  Cardomex c = with_pattern();
  c.selected_short_name = "p.dat";
  c.cdmx_file_name = (dir / "old.cdmx").string();
  const std::string l = log_of(c, 125, "selector\n");
  EXPECT_NE(l.find(logged("> Save current plot as a Cardomex file: " + (dir / "old.cdmx").string())), std::string::npos)
      << l;
}

// Saving a plot file outside the measured space is refused with its box and
// the log's one warning line.
TEST_F(MenuLogs, PlotFileSaveRefusedOutsideTheMeasuredSpace) {
  Cardomex c = with_pattern();
  c.x_space = 3;
  c.cdmx_file_name = (dir / "old.cdmx").string();
  const std::string l = log_of(c, 125, "box 1 Please plot in 2Theta/TOF/Energy space !\n");
  EXPECT_EQ(l, logged("> Save current plot as a Cardomex file: " + (dir / "old.cdmx").string()) +
                   logged("WARNING: Please plot in 2Theta/TOF/Energy space !"));
}

// A Y scale already in use is neither logged nor applied again; Y(Q).Q2
// outside Q is logged and changes nothing; the frame buttons without data
// warn, at the limit the frame stays.
TEST_F(MenuLogs, YScaleAndFrameButtons) {
  Cardomex c = with_pattern();
  c.nb_selected_patterns = c.selected_pattern = 1;
  const float y = c.pat[0].Y[3];
  EXPECT_EQ(log_of(c, 302), "");
  EXPECT_EQ(log_of(c, 305), logged("> Change Y scale to Y(Q).Q2"));
  EXPECT_FLOAT_EQ(c.pat[0].Y[3], y) << "2theta data keep their counts";
  EXPECT_TRUE(c.y_scale_linear);
  EXPECT_EQ(log_of(c, 304), logged("> Change Y scale to SQRT(Y)"));
  EXPECT_FLOAT_EQ(c.pat[0].Y[3], std::sqrt(y));
  EXPECT_EQ(log_of(c, 304), "");
  EXPECT_FLOAT_EQ(c.pat[0].Y[3], std::sqrt(y));
  c.frame_fraction = 0.8f;
  log_of(c, 214);
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.8f);
  Cardomex d = run();
  EXPECT_EQ(log_of(d, 215, "box 1 ! No data on screen!\n"), logged(" => WARNING: ! No data on screen!") + " \n");
}

// The column files log their name and the last operation's curve; the
// multicolumn file holds that curve's columns when they are chosen.
TEST_F(MenuLogs, ColumnFilesTakeTheOperationResult) {
  Cardomex c = with_pattern();
  c.nb_selected_patterns = c.selected_pattern = 1;
  c.room_for_results = true;
  log_of(c, 605);
  ASSERT_EQ(c.nb_calculated_patterns, 1);
  const std::string op = "\n" + std::string(11, ' ') + "p.dat derivative_curve\n";
  EXPECT_NE(log_of(c, 120, "button 6 0\nselector " + (dir / "d.xyy").string() + "\nbox 1 The multicolumns d.xyy file has been created\n")
                .find("> Save data in d.xyy" + op),
            std::string::npos);
  EXPECT_NE(log_of(c, 119, "field 3 0 1\nfield 4 0 1\nfield 6 0 0\nfield 7 0 1\nbutton 8 0\nselector " +
                               (dir / "d.xyn").string() + "\nbox 1 The multicolumns d.xyn file has been created\n")
                .find("> Save data in d.xyn" + op),
            std::string::npos);
  std::ifstream in(dir / "d.xyn");
  std::vector<std::string> rows;
  std::string head;
  for (std::string l; std::getline(in, l);) {
    if (l.find("X_1") != std::string::npos) head = l;
    if (!l.empty() && l[0] != '!') rows.push_back(l);
  }
  EXPECT_NE(head.find("derivative_curv"), std::string::npos) << head;
  ASSERT_EQ(rows.size(), 50u);
  const Pattern& d = c.pat[1];
  ASSERT_EQ(d.nombre_de_points, 49);
  EXPECT_NEAR(std::stod(rows[10].substr(32, 16)), d.Y[10], 1e-3 * std::max(1.0f, std::fabs(d.Y[10])));
  EXPECT_EQ(rows[49].substr(32), " " + std::string(15, '0')) << "the curve one point shorter: a missing cell";
}

// The save selector of a column file proposes the data file's name with the
// file's extension; a name without one keeps all of it.
TEST_F(MenuLogs, ColumnFileProposedNames) {
  Cardomex c = with_pattern();
  c.nb_selected_patterns = c.selected_pattern = 1;
  for (const char* name : {"p.dat", "p"}) {
    c.pat[0].file.file_name = (dir / name).string();
    c.last_xyn_file.clear(), c.last_xyy_file.clear();
    log_of(c, 119, "field 4 0 1\nbutton 5 0\nselector\n");
    EXPECT_EQ(wkit::last_selector_name(), (dir / "p.xyn").string()) << name;
    log_of(c, 120, "field 3 0 1\nbutton 4 0\nselector\n");
    EXPECT_EQ(wkit::last_selector_name(), (dir / "p.xyy").string()) << name;
  }
}

// Profile fitting draws the pattern without its error bars.
TEST_F(MenuLogs, ProfileFittingClearsTheErrorBars) {
  Cardomex c = with_pattern();
  c.nb_selected_patterns = c.selected_pattern = 1;
  c.error_bars_on = true;
  EXPECT_EQ(log_of(c, 612).rfind(logged("> Fit calculation"), 0), 0u);
  EXPECT_FALSE(c.error_bars_on);
}

// Profile fitting of time-of-flight data logs its command line first, in
// its own space and in the spaces where it is refused; a refusal, of
// constant-wavelength data too, logs its own line after the box.
TEST_F(MenuLogs, TimeOfFlightFittingLogsItsCommand) {
  for (const int space : {1, 3}) {
    Cardomex c = with_pattern();
    c.nb_selected_patterns = c.selected_pattern = 1;
    c.x_is_tof = true, c.x_is_2theta = false;
    c.x_space = space;
    const std::string l = log_of(c, 612, space == 1 ? "" : "box 1 => Plot in 2Theta space !\n");
    EXPECT_EQ(l.rfind(logged("> Fit calculation"), 0), 0u) << space << "\n" << l;
    const bool refused = l.find(" => MORDAX not available: Plot in 2Theta space !") != std::string::npos;
    EXPECT_EQ(refused, space != 1) << l;
    if (space != 1) {
      EXPECT_EQ(l, logged("> Fit calculation") + logged(" => MORDAX not available: Plot in 2Theta space !"));
    }
  }
  Cardomex c = with_pattern();
  c.nb_selected_patterns = c.selected_pattern = 1;
  c.x_space = 3;
  EXPECT_EQ(log_of(c, 612, "box 1 => Plot in 2Theta space !\n"),
            logged("> Fit calculation") + logged(" => MORDAX not available: Plot in 2Theta space !"));
}

TEST_F(MenuLogs, HelpDocumentsLogTheirLines) {
  Cardomex c = run();
  for (const auto& [id, line] : std::vector<std::pair<int, std::string>>{
           {1102, "> Display the Cardomex.PDF user's guide"},
           {1104, "> Display ZANDROVI_manual.PDF file"},
           {1106, "> Display TOF_zandrovi.pdf file"},
           {1107, "> Display microstructural_effects.pdf file"},
           {1112, "> Edit Lumidor user's guide (Manual_Lumidor.pdf file)"}}) {
    const std::string l = log_of(c, id);
    EXPECT_EQ(l.rfind(logged(line), 0), 0u) << id << "\n" << l;
  }
  log_of(c, 1112);
  const std::string doc = "Manual_Lumidor.pdf";
  EXPECT_EQ(c.current_file.substr(c.current_file.size() - std::min(c.current_file.size(), doc.size())), doc)
      << "the Lumidor guide goes to the PDF reader";
}

// Profile fitting with the help files on: the guide's fitting chapters.
TEST_F(MenuLogs, ProfileFittingShowsItsGuideChapters) {
  std::ofstream(dir / "cardomex.ins") << "5.1 Other\nx\n6.9 Profile fitting\nfit the peaks\n6.10 Reload\ny\n";
  Cardomex c = with_pattern();
  c.help_windows_on = true;
  const int before = guide_window();
  EXPECT_NE(log_of(c, 612).find(logged("> Fit calculation")), std::string::npos);
  ASSERT_NE(guide_window(), before);
  EXPECT_EQ(rwkit::window_text(guide_window()), "6.9 Profile fitting\nfit the peaks");
}

// The data-format dialog shows its guide passage while it is open, then closes it.
TEST_F(MenuLogs, FormatDialogClosesItsGuidePassage) {
  std::ofstream(dir / "cardomex.ins") << "the data files format:\nformat 1\n1.2  open \ny\n";
  Cardomex c = with_pattern();
  c.help_windows_on = true;
  const int before = guide_window();
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
  File_Filter f;
  dialog_box_format(c, f);
  rwkit::end_dialog_answers();
  ASSERT_NE(guide_window(), before) << "the passage was shown";
  EXPECT_FALSE(rwkit::window_exists(guide_window()));
}

// A GSAS kind that would mix the loaded data is refused in the log too.
TEST_F(MenuLogs, MixedGsasKindsAreLogged) {
  Cardomex c = with_pattern();
  c.nb_patterns = 2;
  c.x_is_tof = true, c.x_is_2theta = false;
  const std::string before = log();
  script("box 1 ! Constant wavelength data can not be midex with time of flight data !\n");
  rwkit::set_dialog_answers({{.press = 3}});
  dialog_box_2theta_tof(c);
  rwkit::end_dialog_answers();
  done();
  EXPECT_FALSE(c.dlg.lecture_ok);
  EXPECT_EQ(log().substr(before.size()), logged(" => ! Constant wavelength data cannot be mixed with time of flight data !") + logged(" "));
}

TEST_F(MenuLogs, ColourChoosersTitledAndCancelLogsTheCaption) {
  Cardomex c = with_pattern();
  const int legend = c.text_colors[0];
  EXPECT_EQ(log_of(c, 808, "selector\n"), logged("> Select main legend color: "));
  EXPECT_EQ(rwkit::last_chooser_title(), "Select color for main legend text:");
  EXPECT_EQ(c.text_colors[0], legend) << "Cancel keeps the colour";
  EXPECT_EQ(log_of(c, 812, "selector 255\n"), logged(" > Select Y graduations color:       255"));
  EXPECT_EQ(rwkit::last_chooser_title(), "Select color forY graduations text:");
  EXPECT_EQ(c.text_colors[4], 255);
  EXPECT_EQ(log_of(c, 811, "selector\n"), logged("> Select X graduations color"));
  struct Bg {
    int id;
    const char *log, *title;
  };
  for (const Bg& b : {Bg{312, "> Change background color:", "Select color for background:"},
                      Bg{313, "> Change color of the background text:", "Select color for background text:"},
                      Bg{314, "> Change color of the background plot area:", "Select color for plot area:"},
                      Bg{315, "> Change color of plot frame:", "Select color for the plot frame:"}}) {
    EXPECT_EQ(log_of(c, b.id, "selector\n"), logged(b.log));
    EXPECT_EQ(rwkit::last_chooser_title(), b.title);
  }
  log_of(c, 217, "selector 65280\n");
  EXPECT_EQ(rwkit::last_chooser_title(), "Select color for excluded regions:");
  EXPECT_EQ(c.excluded_regions_color, 65280);
}

// The per-pattern colour chooser and offset dialog are titled with the
// pattern's number right-aligned in three places, "- " and its name.
TEST_F(MenuLogs, PerPatternTitlesKeepTheNumberRightAligned) {
  Cardomex c = with_pattern();
  log_of(c, 308, "selector 255\n");
  EXPECT_EQ(rwkit::last_chooser_title(), "  1- p.dat");
  rwkit::set_dialog_answers({{.values = {{2, "1"}, {4, "2"}}, .press = 5}});
  const std::string l = log_of(c, 205);
  rwkit::end_dialog_answers();
  EXPECT_NE(l.find(logged("     .   1- p.dat")), std::string::npos) << l;
}

// A new start-screen text colour repaints the main window at once.
TEST_F(MenuLogs, StartScreenTextColourRepaints) {
  Cardomex c = run();
  c.skip_exit_message = true;
  rw_main(c, false);
  int paints = 0;
  rwkit::set_paint_routine(c.main_window, [&paints](rwkit::Target&) { return ++paints, 0; });
  rwkit::process_events();
  const int before = paints;
  log_of(c, 313, "selector 255\n");
  rwkit::process_events();
  EXPECT_EQ(c.screen_text_color, 255);
  EXPECT_GT(paints, before);
  rwkit::destroy_window(c.main_window);
}

TEST_F(MenuLogs, FontChoosersTitledAndLogged) {
  Cardomex c = with_pattern();
  const std::string l = log_of(c, 814, "selector Courier|10|b\n");
  EXPECT_EQ(rwkit::last_chooser_title(), "Select a font for the title: ");
  EXPECT_EQ(c.fonts[0].face, "Courier");
  const std::string head = "  > Select main legend font: ";  // set in by the log
  ASSERT_EQ(l.size(), head.size() + 9 + 1) << l;  // the font's handle, I9
  EXPECT_EQ(l.substr(0, head.size()), head);
  EXPECT_GT(std::atoi(l.substr(head.size(), 9).c_str()), 0) << l;
  EXPECT_EQ(log_of(c, 815, "selector Courier|12|\n"), "") << "the X legend font is not logged";
  EXPECT_EQ(rwkit::last_chooser_title(), "Select a font for X legend text: ");
  EXPECT_TRUE(c.x_legend_font_set);
  EXPECT_EQ(log_of(c, 820, "selector\n"), "") << "Cancel does nothing";
  EXPECT_EQ(rwkit::last_chooser_title(), "Select a font for (hkl) indices: ");
  // An answer that gives no size keeps the chooser's starting one: the
  // current font for the title, none (the chooser's own) for graduations.
  c.fonts[0].size = c.fonts[3].size = 21;
  log_of(c, 814, "selector Courier||\n");
  EXPECT_EQ(c.fonts[0].size, 21);
  log_of(c, 817, "selector Courier||\n");
  EXPECT_EQ(c.fonts[3].size, rwkit::DialogFont{}.size) << "X graduations start on no font";
  EXPECT_EQ(c.fonts[3].face, "Courier");
}

TEST_F(MenuLogs, FrameWidthLoggedEvenWhenCancelled) {
  Cardomex c = run();
  // the width last drawn, which a plot of its own width may set apart
  c.frame_fraction = 0.65f, c.frame_width = 0.5f;
  rwkit::set_dialog_answers({{{}, rwkit::DialogAnswer::End::Escape}});
  const std::string l = log_of(c, 212), line = logged("> Enter frame width: 0.50");  // F5.2
  EXPECT_EQ(l.substr(l.size() - std::min(l.size(), line.size())), line) << l;
}

// The frame width redraws only patterns on show, and the stacked view takes
// the one pattern left after the picked points are dropped.
TEST_F(MenuLogs, FrameWidthAndStackedViewOnTheirPatterns) {
  Cardomex c = with_pattern();
  c.nb_selected_patterns = 0, c.pat[0].trace_pattern = false;  // none ticked for plotting
  dessin(c);
  c.data_x_min = 10.0f;
  rwkit::set_dialog_answers({{.values = {{2, "0.50"}}, .end = rwkit::DialogAnswer::End::Enter}});
  log_of(c, 212);
  EXPECT_FLOAT_EQ(c.frame_fraction, 0.5f);
  EXPECT_FLOAT_EQ(c.data_x_min, 10.0f) << "nothing on show: not redrawn";
  c.nb_selected_patterns = 1, c.pat[0].trace_pattern = true;
  c.shift_3d_total_x = 0;
  const std::string l = log_of(c, 207);
  EXPECT_EQ(l.find("No data on screen"), std::string::npos) << l;
  EXPECT_LT(c.shift_3d_total_x, 0.0f) << "the negative stacked view";
}

// The File menu's saves and exports warn of no data themselves: without
// data each opens its dialog or file selector as with data.
TEST_F(MenuLogs, FileSavesAndExportsWithoutData) {
  Cardomex c = run();
  for (int id : {119, 120, 121, 122}) {
    SCOPED_TRACE(id);
    rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
    const std::string l = log_of(c, id);
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "its dialog opened";
    rwkit::end_dialog_answers();
    EXPECT_EQ(l.find("No data on screen"), std::string::npos) << l;
  }
  for (int id : {125, 126, 134}) {
    SCOPED_TRACE(id);
    const std::string l = log_of(c, id, "selector\n");
    EXPECT_EQ(l.find("No data on screen"), std::string::npos) << l;
  }
  EXPECT_EQ(c.nb_patterns, 0);
  // and writes the look of the plot alone
  script("selector " + (dir / "none.pgf").string() + "\nbox 1\nselector " + (dir / "none.cdmx").string() +
         "\nbox 1\nselector " + (dir / "none.bmp").string() + "\nbox 1\n");
  rw_control(c, 126);
  rw_control(c, 125);
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});  // no viewer
  rw_control(c, 134);
  rwkit::end_dialog_answers();
  done();
  for (const char* f : {"none.pgf", "none.cdmx", "none.bmp"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_EQ(c.nb_patterns, 0);
}

// A failed read of a profile file leaves the Options items, Offsets, Zero
// shift, Error bars and Excluded regions enabled with no data: they work on no data and
// tell of none (the scale chosen is the next file's); Focus still does.
TEST_F(MenuLogs, ItemsLeftEnabledWithoutDataWork) {
  Cardomex c = run();
  const std::string none = "No data on screen";
  EXPECT_EQ(log_of(c, 303), logged("> Change Y scale to log(Y)"));
  EXPECT_TRUE(c.y_scale_log);
  struct Case {
    int id;
    std::string line;
  };
  const Case cases[] = {{203, "> Zero shift on 2theta: constant, COS, SIN"},
                        {205, "> Offset X and Y values for all the patterns"},
                        {306, "> Select number of X and Y graduations"},
                        {307, "> Grid:"},
                        {309, "> Change patterns markers"},
                        {213, "> Plot error barrs"},
                        {216, "> Excluded regions:       0"},
                        {805, " Enter X, Y, main legends"},
                        {806, "> Write or not graduations:"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    rwkit::set_dialog_answers({{.end = k.id == 216 || k.id == 307 ? rwkit::DialogAnswer::End::Enter
                                                                   : rwkit::DialogAnswer::End::Escape}});
    const std::string l = log_of(c, k.id);
    rwkit::end_dialog_answers();
    EXPECT_NE(l.find(logged(k.line)), std::string::npos) << l;
    EXPECT_EQ(l.find(none), std::string::npos) << l;
  }
  // the tics dialog opens on no data too
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  EXPECT_EQ(log_of(c, 705).find(none), std::string::npos);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "the tics dialog took its answer";
  rwkit::end_dialog_answers();
  EXPECT_NE(log_of(c, 201, "box 1 ! No data on screen!\n").find(none), std::string::npos);
}

// The Plot and Text toggles, choosers and dialogs left enabled by a failed
// read of a profile file work on no data too: no "no data" warning, the
// flag or colour changed as with data.
TEST_F(MenuLogs, PlotAndTextItemsLeftEnabledWithoutDataWork) {
  Cardomex c = run();
  const std::string none = "No data on screen";
  struct Toggle {
    int id;
    bool* flag;
  };
  for (const Toggle& t : {Toggle{209, &c.plot_hidden_parts}, Toggle{211, &c.plot_order_positive},
                          Toggle{702, &c.zero_difference_line}, Toggle{803, &c.write_file_names},
                          Toggle{807, &c.negative_graduations}}) {
    SCOPED_TRACE(t.id);
    const bool before = *t.flag;
    const std::string l = log_of(c, t.id);
    EXPECT_EQ(*t.flag, !before);
    EXPECT_EQ(l.find(none), std::string::npos) << l;
  }
  c.plot_hidden_parts = false;
  EXPECT_EQ(log_of(c, 208).find(none), std::string::npos);
  EXPECT_TRUE(c.plot_hidden_parts) << "the positive stacked view shows the hidden parts";
  EXPECT_EQ(log_of(c, 809, "selector 255\n"), logged(" > Select X legend color:       255"));
  EXPECT_EQ(c.text_colors[1], 255);
  EXPECT_NE(log_of(c, 818, "selector Courier|10|\n").find("> Select Y graduations font: "), std::string::npos);
  EXPECT_EQ(c.fonts[4].face, "Courier");
  struct Case {
    int id;
    std::string line;
  };
  for (const Case& k : {Case{204, "> Shifts X and Y values with respect to the first pattern"},
                        Case{210, ""},
                        Case{218, "> Draw an horizontal line (Y constant):"},
                        Case{219, "> Draw a vertical line (X constant):"},
                        Case{501, "> Enter wavelength (A)"},
                        Case{604, "> Multiply X and Y data by a given coefficient"},
                        Case{401, "> Automatic peak search procedure:"},
                        Case{801, ""},
                        Case{113, "> Select files to plot:"}}) {
    SCOPED_TRACE(k.id);
    rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
    const std::string l = log_of(c, k.id);
    rwkit::end_dialog_answers();
    EXPECT_EQ(l, k.line.empty() ? "" : logged(k.line));
  }
}

TEST_F(MenuLogs, WrittenGraduationsLogged) {
  Cardomex c = with_pattern();
  rwkit::set_dialog_answers({{.values = {{2, "0"}}, .press = 3}});
  const std::string l = log_of(c, 806);
  EXPECT_NE(l.find(logged("> Write or not graduations:") + logged("           . on X axis: Y") +
                      logged("           . on Y axis: N")),
            std::string::npos)
      << l;
}

// The counts logged are those set: an automatic axis logs 0, not the
// intervals its drawing found, after OK and after Cancel alike.
TEST_F(MenuLogs, GraduationCountsLoggedAsSet) {
  Cardomex c = with_pattern();
  rwkit::set_dialog_answers({{.values = {{2, "0"}, {5, "4"}}, .press = 13}});
  std::string l = log_of(c, 306);
  ASSERT_TRUE(c.gx.automatic);
  EXPECT_NE(l.find(logged("> Number of major X and Y intervals:   0  4")), std::string::npos) << l;
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  l = log_of(c, 306);
  EXPECT_NE(l.find(logged("> Number of major X and Y intervals:   0  4")), std::string::npos) << l;
}

TEST_F(MenuLogs, DialogItemsHaveTheirOwnHelpTexts) {
  Cardomex c = run();
  menu_definition(c);
  for (const auto& [id, hint] : std::vector<std::pair<int, std::string>>{
           {201, "Change X extrema"},
           {202, "Change X and Y extrema"},
           {212, "Enter the frame width"},
           {306, "Select number of graduations"},
           {316, "Change frame features"},
           {705, "Manage tics and difference curve positions"},
           {806, "Write or not the X and Y graduations"},
           {204, "X and Y plot shifts"},
           {205, "X and Y offset"},
           {210, "Plot or not 3D lines"},
           {821, "Change positions and rotation values for legends"},
           {203, "Zero shift on 2Theta"},
           {307, "Plot X,Y grid"},
           {805, "Enter legends"},
           {113, "select loaded files to plot"},  // no help of its own: the text restated
           // the suite's site and the institute that hosts it
           {1122, "Zandrovi news on the suite's web site, hosted by the Zandrovi Institute"},
           {1129, "Internet access to the suite's web site, hosted by the Zandrovi Institute"}}) {
    const rwkit::MenuItem* m = find_item(menu_tree(), id);
    ASSERT_TRUE(m) << id;
    EXPECT_EQ(m->hint, hint) << id;
  }
}

TEST_F(MenuLogs, ProfileButtonsHintTheReaderOfTheSettings) {
  struct Case {
    int format;
    std::string open, previous, next;
  };
  for (const Case& k : {Case{101, "Open a Zandrovi .PRF file", "Display previous Zandrovi .PRF file present in folder",
                             "Display next Zandrovi .PRF file present in folder"},
                        Case{102, "Open a Jana2000/Jana2006 .PRF file",
                             "Display previous Jana2000/Jana2006 .PRF file present in folder",
                             "Display next Jana2000/Jana2006 .PRF file present in folder"},
                        Case{104, "", "", ""}}) {
    SCOPED_TRACE(k.format);
    std::ofstream(dir / "cardomex.set") << "[COMMAND LINE DEFAULT FORMATS]\n  1  " << k.format << "  56\n\n";
    Cardomex c = run();
    ASSERT_EQ(c.prf_format, k.format);
    rw_main(c, false);
    EXPECT_EQ(rwkit::toolbar_item_hint(2017), k.open);
    EXPECT_EQ(rwkit::toolbar_item_hint(2015), k.previous);
    EXPECT_EQ(rwkit::toolbar_item_hint(2016), k.next);
    rwkit::destroy_window(c.main_window);
  }
}

}  // namespace

// The main program's item and button name the Rietveld program of the
// settings in their hints, the default one without settings.
TEST_F(MenuLogs, RunZandroviHintNamesTheSettingsProgram) {
  for (const auto& [settings, hint] : std::vector<std::pair<std::string, std::string>>{
           {"", "Run wzdvk Rietveld program"},
           {"[RUN PROGRAMS]\n   Zandrovi = /opt/suite/wzdvk   ! main program ! Windows version\n\n",
            "Run /opt/suite/wzdvk Rietveld program"}}) {
    SCOPED_TRACE(hint);
    std::ofstream(dir / "cardomex.set") << settings;
    Cardomex c = run();
    rw_main(c, false);
    const rwkit::MenuItem* m = find_item(menu_tree(), 917);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Run &Zandrovi");
    EXPECT_EQ(m->hint, hint);
    EXPECT_EQ(rwkit::toolbar_item_hint(917), hint);
    rwkit::destroy_window(c.main_window);
  }
}

// The user's file kinds and web links of the settings name their menu items.
TEST_F(MenuLogs, UserFilesAndWebLinksNameTheirItems) {
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nwrite_log_file = y\n\n[RUN PROGRAMS]\n"
                                         "   Powder profiles  x = /bin/true ! profiles ! Windows version\n\n"
                                         "[WEB SITES]\nOur lab = https://example.org ! lab pages\n"
                                         "\n"
                                         "[EDIT FILES]\n!    extension   type\n     *.sum         !Summary files\n";
  Cardomex c = run();
  menu_definition(c);
  const rwkit::MenuItem* f = find_item(menu_tree(), 910);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->text, "*.sum");
  EXPECT_EQ(f->hint, "Edit Summary files");
  const rwkit::MenuItem* w = find_item(menu_tree(), 1134);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text, "Our lab");
  EXPECT_EQ(w->hint, "Link to the lab pages");
  // a name cut to its 16 characters loses the blank the cut leaves at its end
  const rwkit::MenuItem* u = find_item(menu_tree(), 930);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->text, "Powder profiles");
  // the item logs the kind it edits before its selector
  EXPECT_EQ(log_of(c, 910, "selector\n"), logged("> Select and edit a *.sum Summary files"));
}

// The tree holds its 307 slots in 35 menus; the settings' groups keep all
// their items, blank ones too, and a settings text longer than a menu
// record's 128 characters is cut to them.
TEST_F(MenuLogs, MenuTreeHasAllItsSlotsAndRecordSizedTexts) {
  // settings lines are read 132 characters at a time
  const std::string comment(128, 'c'), extension = "*." + std::string(127, 'e');
  std::ofstream(dir / "cardomex.set") << "[WEB SITES]\na=b!" << comment << "\n\n"
                                      << "[EDIT FILES]\n!    extension   type\n" << extension << "!T\n";
  Cardomex c = run();
  ASSERT_FALSE(c.help_windows_on);
  menu_definition(c);
  struct Counts {
    int menus = 1, separators = 0, popups = 0, commands = 0;
  } n;
  const auto count = [&](const auto& self, const std::vector<rwkit::MenuItem>& items) -> void {
    for (const rwkit::MenuItem& m : items) {
      if (m.state & rwkit::MenuSeparator) ++n.separators;
      else if (m.id == 0) ++n.popups, ++n.menus, self(self, m.submenu);
      else ++n.commands;
      EXPECT_LE(m.text.size(), 128u) << m.id;
      EXPECT_LE(m.hint.size(), 128u) << m.id;
    }
  };
  count(count, menu_tree());
  EXPECT_EQ(n.menus, 35);
  EXPECT_EQ(n.separators, 31);
  EXPECT_EQ(n.popups, 34);
  EXPECT_EQ(n.commands, 242);
  const rwkit::MenuItem* w = find_item(menu_tree(), 1134);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->hint, ("Link to the " + comment).substr(0, 128));
  const rwkit::MenuItem* f = find_item(menu_tree(), 910);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->text, extension.substr(0, 128));
  for (int id : {911, 913, 930, 941, 1135, 1138}) {
    const rwkit::MenuItem* m = find_item(menu_tree(), id);
    ASSERT_TRUE(m) << id;
    EXPECT_EQ(m->text, "") << id;
  }
  struct State {
    int id, state;
  };
  for (const State& k : {State{113, rwkit::MenuGrey}, State{614, 0}, State{623, 0}, State{1125, 0}, State{16385, 0}}) {
    const rwkit::MenuItem* m = find_item(menu_tree(), k.id);
    ASSERT_TRUE(m) << k.id;
    EXPECT_EQ(m->state, k.state) << k.id;
  }
  // the settings' help files switch ticks item 1125 from the start
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\nhelp_file = y\n\n";
  Cardomex h = run();
  ASSERT_TRUE(h.help_windows_on);
  menu_definition(h);
  const rwkit::MenuItem* help = find_item(menu_tree(), 1125);
  ASSERT_TRUE(help);
  EXPECT_EQ(help->state, rwkit::MenuChecked);
}

// A time-of-flight fit logs the head of its listing, then its starting
// values in the log's own fields (values of 12 with 4 decimals, peak shifts
// with 5).
TEST_F(MenuLogs, TofFitLogsItsStartingValues) {
  {
    std::ofstream f(dir / "tof.xy");
    for (int i = 0; i <= 875; ++i) {
      const double x = 12500 + 4.0 * i;
      f << x << ' ' << 30 + 2000 * std::exp(-0.5 * std::pow((x - 15222) / 12, 2)) + 3 * std::sin(1.3 * i) << '\n';
    }
  }
  std::ofstream(dir / "tof.pik") << "One nickel peak\n"
                                    "  12500.0  16000.0   2   1  30  10   0   0   0  50   0   0\n"
                                    "  7480.0\n"
                                    "0.2 0\n0.03 0\n0.0 0\n44.0 0\n2.0 0\n0.0 0\n"
                                    "12500.0 28.0 1\n16000.0 27.0 1\n"
                                    "15222.0 50000.0 0 0 0 0  0 1 0 0 0 0\n";
  Cardomex c = run();
  c.current_file = (dir / "tof.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  const std::string said =
      log_of(c, 615, "selector " + (dir / "tof.pik").string() + "\nbox 1 Convergence Reached\n");
  for (const std::string l : {" => Number of cycles:    30", " => Global parameters        Flag",
                              " => Global-Alpha      0.2000  0", " => Sig-1            44.0000  0",
                              "  12500.0000     28.0000   1",
                              "    15222.0000      50000.00       0.00000       0.00000       0.00000       0.00000      0 1 0 0 0 0",
                              " => Total number of refined parameters:    3"})
    EXPECT_NE(said.find(logged(l)), std::string::npos) << l << "\n" << said;
  EXPECT_EQ(said.find(" => Global parameters          Flag"), std::string::npos) << "the listing's table";
  EXPECT_NE(said.find(logged(" => Profile fitting:  Convergence Reached !") + logged(" ")), std::string::npos) << said;
  // The listing opens with two blank lines and this program's banner.
  std::ifstream in(dir / "tof_PF.OUT");
  const std::string listing{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(listing.rfind(" \n \n            ------------------------------------ \n"
                          "                --- PROGRAM: MORDAX-TOF ---\n", 0),
            0u)
      << listing.substr(0, 300);
  EXPECT_EQ(listing.find("Cardomex-2006"), std::string::npos);
  EXPECT_NE(said.find("--- PROGRAM: MORDAX-TOF ---"), std::string::npos);
  EXPECT_EQ(said.find("Cardomex-2006"), std::string::npos);
}

// A constant-wavelength fit that converges logs its own words for it, not
// the text of its box.
TEST_F(MenuLogs, CwlFitLogsItsConvergenceOnce) {
  {
    std::ofstream f(dir / "cw.xy");
    for (int i = 0; i <= 200; ++i) {
      const double x = 28 + 0.02 * i;
      const double u = (x - 30) / 0.1;  // a pseudo-Voigt of FWHM 0.2, half Lorentzian
      f << x << ' ' << 50 + 750 * std::exp(-4 * std::log(2.0) * u * u) + 750 / (1 + 4 * u * u) + 4 * std::sin(1.3 * i)
        << '\n';
    }
  }
  Cardomex c = run();
  c.current_file = (dir / "cw.xy").string(), c.current_format = 1;
  lecture_fichier(c);
  ASSERT_TRUE(c.data_read_ok);
  const std::string said = log_of(c, 616, "box 1 Convergence Reached\n");
  EXPECT_NE(said.find(logged(" => Profile fitting:  Convergence Reached !") + logged(" ")), std::string::npos) << said;
  EXPECT_EQ(said.find(" =>  Convergence Reached!"), std::string::npos) << said;
}

// An accepted style or marker lists every pattern: number, name and the
// choice, each right-aligned in its field; the marker size in F4.0.
TEST_F(MenuLogs, StyleAndMarkerChoicesListEveryPattern) {
  Cardomex c = with_pattern();
  const auto right = [](const std::string& t, std::size_t w) { return std::string(w - t.size(), ' ') + t; };
  using End = rwkit::DialogAnswer::End;
  rwkit::set_dialog_answers({{.values = {{4, "1"}}, .end = End::Enter}});
  std::string l = log_of(c, 310);
  rwkit::end_dialog_answers();
  EXPECT_NE(l.find(logged("          1 " + right("p.dat", 24) + right("Dashed line", 24))), std::string::npos) << l;
  rwkit::set_dialog_answers({{.values = {{5, "1"}, {11, "2.5"}}, .end = End::Enter}});
  l = log_of(c, 309);
  rwkit::end_dialog_answers();
  EXPECT_NE(l.find(logged("          1 " + right("p.dat", 24) + "Circle" + std::string(10 + 3, ' ') + "  3.")), std::string::npos) << l;
}

// The list of reflection positions: its reflection lines go to the log too,
// its header and rule to the file alone.
TEST_F(MenuLogs, PositionListLogsItsReflectionLines) {
  Cardomex c = with_pattern();
  rw_main(c, false);
  dessin(c);
  c.current_file = (dir / "refl.txt").string();
  std::ofstream(c.current_file) << "12.0 (1 1 1) peak\n14 (2 2 0)\n";
  read_reflections_file(c);
  ASSERT_TRUE(c.data_read_ok);
  dessin(c);
  const std::string l = log_of(c, 802, "box 1 Position list is stored\n");
  EXPECT_NE(l.find(logged("> Display the reflexions list")), std::string::npos) << l;
  EXPECT_NE(l.find("\n    1         12.00000"), std::string::npos) << l;
  EXPECT_NE(l.find("\n    2         14.00000"), std::string::npos) << l;
  EXPECT_EQ(l.find("2Theta(deg.)"), std::string::npos) << l;
  EXPECT_EQ(l.find(std::string(110, '-')), std::string::npos) << l;
}
