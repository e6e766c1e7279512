// cardomex's fits started from the peaks of the automatic search (the
// diffractometer asked once, two peaks or fewer sent to a control file, a
// search no longer on the plot not taken), the resolution file loaded from
// the constant-wavelength dialog and handed to the fit, the ".IPC" choice,
// and the curves of a fit cycle in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/plot_pixels.h"

namespace fs = std::filesystem;
using namespace cardomex;
using Answer = rwkit::DialogAnswer;
using cardomex_tests::pixel_at;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("ZANDROVI");
  unsetenv("CARDOMEX_SCRIPT");
  return true;
}();

float pv(float x, float c, float area, float fwhm, float eta) {
  const float d = x - c, ln2 = std::log(2.0f), pi = 3.14159265f;
  const float L = 2 / (pi * fwhm) / (1 + 4 * d * d / (fwhm * fwhm));
  const float G = 2 * std::sqrt(ln2 / pi) / fwhm * std::exp(-4 * ln2 * d * d / (fwhm * fwhm));
  return area * (eta * L + (1 - eta) * G);
}

class SearchFit : public testing::Test {
 protected:
  fs::path dir, old;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("search_fit_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    fs::current_path(old);
    fs::remove_all(dir);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  // Peaks (position, area) of FWHM 0.2 and eta 0.3 on 50 + 2 x from 20 to
  // 40 degrees, 0.01 a step, written to `name` and read.
  Cardomex run(const std::vector<std::array<float, 2>>& peaks, const std::string& name = "made.xy") {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    std::ofstream o(dir / name);
    for (int i = 0; i <= 2000; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i);
      float y = 50 + 2 * x;
      for (const auto& p : peaks) y += pv(x, p[0], p[1], 0.2f, 0.3f);
      y += (i % 2 ? 0.05f : -0.05f) * std::sqrt(y);  // no fit ends at a Chi2 of zero
      o << x << " " << y << "\n";
    }
    o.close();
    c.current_file = (dir / name).string();
    c.current_format = 1;
    lecture_fichier(c);
    EXPECT_TRUE(c.data_read_ok);
    dessin(c);  // the frame the search works in
    return c;
  }
  void search(Cardomex& c) {
    rwkit::set_dialog_answers({{{}, Answer::End::Enter}});
    EXPECT_EQ(rw_control(c, 401), 1);
    rwkit::end_dialog_answers();
  }
  std::string text(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

const std::vector<std::array<float, 2>> three = {{{24.0f, 300.0f}}, {{28.0f, 200.0f}}, {{33.0f, 250.0f}}};

}  // namespace

// Two nickel peaks in time of flight on a sloping background, with noise.
// A program that has read FILE as an X,Y file.
static Cardomex started_on(const fs::path& file) {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  definition_couleurs(c);
  c.current_file = file.string();
  c.current_format = 1;
  lecture_fichier(c);
  return c;
}

static void write_two_nickel_peaks(const fs::path& file) {
  std::ofstream o(file);
  for (int i = 0; i <= 875; ++i) {
    const double x = 12500.0 + 4.0 * i;
    double y = 28.0 - 0.0003 * (x - 12500.0);
    for (const auto& [p, a] : {std::pair{15222.0, 25000.0}, {13182.0, 14000.0}}) {
      const double d = p / 7480.0, s = std::sqrt(40.0 * d * d + 2.0);
      y += a / (s * std::sqrt(2 * M_PI)) * std::exp(-0.5 * (x - p) * (x - p) / (s * s));
    }
    y += (i % 2 ? 0.2 : -0.2) * std::sqrt(y);
    o << x << " " << y << "\n";
  }
}

// The first fit of a search asks for the diffractometer: cancelled, nothing
// is fitted and the search stays; chosen, the intensities are fitted with
// its widths and the result file becomes the plot; the next fitting command
// opens the dialog with the refined values.  A later search fits at once
// with the diffractometer chosen before, from the search's U, V, W.
TEST_F(SearchFit, DiffractometerAskedOnceThenTheSearchedPeaksFitted) {
  Cardomex c = run(three);
  search(c);
  ASSERT_EQ(c.calc.position_pic.size(), 3u);
  rwkit::set_dialog_answers({{{}, Answer::End::Escape}});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_EQ(c.dlg.diffractometer_choice, 0);
  EXPECT_TRUE(c.calc.search_peaks_on) << "a cancelled choice leaves the search";
  EXPECT_FALSE(fs::exists(dir / "made_PF.new"));
  // Synchrotron: U = V = 0, W = 0.002.
  rwkit::set_dialog_answers({{{{4, "1"}}, Answer::End::Press, 14}});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_EQ(c.dlg.diffractometer_choice, 3);
  auto& m = cwl_module(c);
  ASSERT_EQ(m.fit.Nact, 3) << m.fit.Message;
  const auto& v = m.fit.Fit_Vector;
  EXPECT_FLOAT_EQ(v.Values[5], 0.002f) << "W of the diffractometer";
  for (int k = 0; k < 9; ++k) EXPECT_EQ(v.Codes[k], 0) << "global " << k << " fixed";
  for (int j = 0; j < 3; ++j) {
    const int p = m.fit.Nbac + 9 + 4 * j;
    EXPECT_EQ(v.Codes[p], 0) << "position fixed";
    EXPECT_EQ(v.Codes[p + 1], 1) << "intensity refined";
    EXPECT_NEAR(v.Values[p], three[j][0], 0.02f);
  }
  EXPECT_EQ(m.Jobt, 2);
  EXPECT_TRUE(fs::exists(dir / "made_PF.new"));
  EXPECT_EQ(c.current_format, 100) << "the result file shown";
  {
    // The reset zeroes the fit's codes and values, this fit's result once
    // shown; the refined set-up stays for the dialog.
    Cardomex r = c;
    r.cwl = std::make_shared<Cwl_Module>(m);
    EXPECT_EQ(rw_control(r, 127), 1);
    const auto& z = cwl_module(r).fit.Fit_Vector;
    EXPECT_TRUE(std::all_of(z.Values.begin(), z.Values.end(), [](float x) { return x == 0; }));
    EXPECT_TRUE(std::all_of(z.Codes.begin(), z.Codes.end(), [](short x) { return x == 0; }));
    EXPECT_EQ(z.Values.size(), v.Values.size());
    EXPECT_EQ(cwl_module(r).setup.Peaks.size(), 3u);
  }
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_FALSE(c.calc.search_peaks_on);
  EXPECT_FALSE(fs::exists(dir / "cdmx_fit.dom")) << "no fit curves of the interactive fit";
  // The command again: the dialog of the refined values, cancelled.
  rwkit::set_dialog_answers({{{}, Answer::End::Escape}});
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  EXPECT_FALSE(m.fit_shown);
  // A new file and search: no question, the diffractometer chosen before.
  Cardomex d = run({{{25.0f, 300.0f}}, {{30.0f, 300.0f}}, {{35.0f, 300.0f}}}, "other.xy");
  d.dlg.diffractometer_choice = 3, d.dlg.caglioti_w = 0.002f;
  search(d);
  rwkit::set_dialog_answers({});
  EXPECT_EQ(rw_control(d, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_EQ(cwl_module(d).fit.Nact, 3);
  const auto& u = cwl_module(d).fit.Fit_Vector.Values;
  EXPECT_FLOAT_EQ(u[3], 0.2f) << "U, V, W of the search, not of the diffractometer";
  EXPECT_FLOAT_EQ(u[4], -0.1f);
  EXPECT_FLOAT_EQ(u[5], 0.2f);
  EXPECT_TRUE(fs::exists(dir / "other_PF.new"));
}

// The fit of the searched peaks runs the module's cycles, 20 when none
// were chosen yet; a weighting chosen for an earlier fit stays.
TEST_F(SearchFit, SearchedPeaksFittedWithTheCyclesOfTheModule) {
  auto control_line = [&](const fs::path& p) {
    std::istringstream in(text(p));
    std::string l;
    for (int k = 0; k < 3; ++k) std::getline(in, l);
    std::istringstream items(l);
    std::vector<std::string> v{std::istream_iterator<std::string>(items), {}};
    return v;
  };
  Cardomex c = run(three);
  search(c);
  c.dlg.diffractometer_choice = 3, c.dlg.caglioti_w = 0.002f;
  rwkit::set_dialog_answers({});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_NE(text(dir / "made_PF.OUT").find(" => Number of cycles:    20\n"), std::string::npos);
  ASSERT_GE(control_line(dir / "made_PF.new").size(), 10u);
  EXPECT_EQ(control_line(dir / "made_PF.new")[4], "20");
  Cardomex d = run(three, "again.xy");
  cwl_module(d).setup.Ncyc = 12, cwl_module(d).setup.Weight = 1;
  search(d);
  d.dlg.diffractometer_choice = 3, d.dlg.caglioti_w = 0.002f;
  rwkit::set_dialog_answers({});
  EXPECT_EQ(rw_control(d, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_NE(text(dir / "again_PF.OUT").find(" => Number of cycles:    12\n"), std::string::npos);
  const auto line = control_line(dir / "again_PF.new");
  ASSERT_GE(line.size(), 10u);
  EXPECT_EQ(line[4], "12");
  EXPECT_EQ(line[9], "1") << "the weighting of the module";
}

// The fitted profile of a search replaces the plot with the fitting item
// still on, and room for a computed curve, without starting the program
// over: the fit's windows, its fitted range and the diffractometer stay.
// The search's pattern goes with the patterns, and its peak list with it:
// the peaks marked for the fit are the list, and no point is left to save.
TEST_F(SearchFit, SearchFitProfileKeepsTheFittingItem) {
  Cardomex c = run(three);
  rw_main(c, false);
  dessin(c);
  search(c);
  ASSERT_TRUE(c.peak_list_on && c.peak_list_auto);
  ASSERT_EQ(c.nb_selected_points, 3);
  c.dlg.diffractometer_choice = 3, c.dlg.caglioti_w = 0.002f;
  c.room_for_results = false;
  script("box 1 Convergence Reached\n");  // a run on screen: the fit's windows open
  rwkit::set_dialog_answers({});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  wkit::end_script();
  ASSERT_EQ(c.current_format, 100);
  EXPECT_TRUE(c.room_for_results);
  EXPECT_FALSE(rwkit::menu_item_state(612) & rwkit::MenuGrey) << "the next fit starts from the refined values";
  const auto& m = cwl_module(c);
  EXPECT_TRUE(m.result_window != 0 && rwkit::window_exists(m.result_window)) << "the result window";
  EXPECT_TRUE(m.lsq_window != 0 && rwkit::window_exists(m.lsq_window)) << "the least-squares window";
  EXPECT_EQ(c.dlg.nb_excluded_regions, 1) << "the fitted range";
  EXPECT_EQ(c.dlg.diffractometer_choice, 3);
  EXPECT_FALSE(c.peak_list_on || c.peak_list_auto) << "the search's list went with its pattern";
  EXPECT_EQ(c.nb_selected_points, 0) << "nothing offered for saving at exit";
  EXPECT_EQ(c.calc.search_pattern, 0);
  rwkit::destroy_window(c.main_window);
}

// A time-of-flight fit from a control file shows its profile file in place
// of the pattern without starting the program over: the resolution in
// memory and the fit's own windows stay, zoom and focus are off.
TEST_F(SearchFit, TofFitProfileShownWithoutAReset) {
  write_two_nickel_peaks(dir / "ni.xy");
  std::ofstream(dir / "ni.pik") << "Two nickel peaks\n"
                                   "  12500.0  16000.0   2   2  30  10   0   0   0  50   0   0\n  7480.0\n"
                                   "    0.2000    0\n    0.0300    0\n    0.0000    0\n   40.0000    0\n"
                                   "    2.0000    0\n    0.0000    0\n  12500.0   28.0   1\n  16000.0   27.0   1\n"
                                   "  15215.0  25000.0  0 0 0 0   1 1 0 0 0 0\n  13190.0  14000.0  0 0 0 0   1 1 0 0 0 0\n";
  Cardomex c = started_on(dir / "ni.xy");
  ASSERT_TRUE(c.data_read_ok && c.x_is_tof);
  c.irf.irf_loaded = true;
  c.focus_active = true;
  script("selector " + (dir / "ni.pik").string() + "\nbox 1 Convergence Reached\n");
  EXPECT_EQ(rw_control(c, 615), 1);
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "ni_TOF.prf");
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_TRUE(c.irf.irf_loaded) << "the resolution in memory stays";
  EXPECT_TRUE(c.tof.fit_window != 0 && rwkit::window_exists(c.tof.fit_window)) << "the fit's window stays";
  EXPECT_FALSE(c.focus_active);
}

// A time-of-flight control file without peaks fits its background alone
// and shows its profile.
TEST_F(SearchFit, TofControlFileWithoutPeaksFitsTheBackground) {
  {
    std::ofstream o(dir / "flat.xy");
    for (int i = 0; i <= 200; ++i) o << 12500.0 + 10.0 * i << " " << 30.0 + 0.002 * i + (i % 2 ? 0.3 : -0.3) << "\n";
  }
  std::ofstream(dir / "flat.pik") << "Background only\n"
                                     "  12500.0  14500.0   2   0  30  10   0   0   0  50   0   0\n  7480.0\n"
                                     "    0.2000    0\n    0.0300    0\n    0.0000    0\n   40.0000    0\n"
                                     "    2.0000    0\n    0.0000    0\n  12500.0   20.0   1\n  14500.0   20.0   1\n";
  Cardomex c = started_on(dir / "flat.xy");
  ASSERT_TRUE(c.data_read_ok && c.x_is_tof);
  c.irf.irf_loaded = true;
  script("selector " + (dir / "flat.pik").string() + "\nbox 1 Convergence Reached\n");
  EXPECT_EQ(rw_control(c, 615), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "flat_TOF.prf");
  const std::string pik = text(dir / "flat_PF.new");
  EXPECT_NE(pik.find("     2     0    30"), std::string::npos) << pik;
  EXPECT_NEAR(c.tof.setup.Bac_Points[0][1], 30.0, 0.5);
}

// A time-of-flight control file that asks its data file and then does not
// read: the data file read stays in hand, and the menus say so.
TEST_F(SearchFit, TofControlFileRefusedAfterItsDataFileRefreshesTheMenus) {
  write_two_nickel_peaks(dir / "ni.xy");
  std::ofstream(dir / "ni.pik") << "Two nickel peaks\n"
                                   "  12500.0  16000.0   2   2  30  10   1   0   0  50   0   0\n  abc\n";
  Cardomex c = started_on(dir / "ni.xy");
  ASSERT_TRUE(c.data_read_ok && c.x_is_tof);
  rw_main(c, false);  // the menus to look at
  script("selector " + (dir / "ni.pik").string() + "\nselector " + (dir / "ni.xy").string() + "\nbox 1\n");
  EXPECT_EQ(rw_control(c, 615), 1);
  ASSERT_TRUE(c.data_read_ok);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(rwkit::menu_item_state(601) & rwkit::MenuGrey, 0) << "one pattern held: the calculations are offered";
  rwkit::destroy_window(c.main_window);
}

// The fit of the peaks searched on time-of-flight data runs the cycles of
// the time-of-flight fit module.
TEST_F(SearchFit, TofSearchedPeaksFittedWithTheCyclesOfTheModule) {
  write_two_nickel_peaks(dir / "ni.xy");
  Cardomex c = started_on(dir / "ni.xy");
  ASSERT_TRUE(c.data_read_ok && c.x_is_tof);
  dessin(c);
  search(c);
  ASSERT_GE(c.calc.position_pic.size(), 2u);
  c.dlg.diffractometer_choice = 3;
  Resolution_State& r = c.irf;
  r.irf_loaded = r.tof_data = true;
  r.dtt1 = 7480;
  r.irf_sigma = {0.0f, 40.0f, 2.0f};
  c.tof.setup.Ncyc = 12;
  c.tof.command_line_mode = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(rw_control(c, 612), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(text(dir / "ni_PF.OUT").find(" => Number of cycles:    12\n"), std::string::npos) << text(dir / "ni_PF.OUT");
}

// A control file whose second block has too many background points: the
// first block is fitted and its profile shown after the message.
TEST_F(SearchFit, TofBlocksBeforeTooManyBackgroundPointsAreShown) {
  {
    std::ofstream o(dir / "ni.xy");
    for (int i = 0; i <= 875; ++i) {
      const double x = 12500.0 + 4.0 * i, d = 15222.0 / 7480.0, s = std::sqrt(40.0 * d * d + 2.0);
      double y = 28.0 + 25000.0 / (s * std::sqrt(2 * M_PI)) * std::exp(-0.5 * (x - 15222.0) * (x - 15222.0) / (s * s));
      y += (i % 2 ? 0.2 : -0.2) * std::sqrt(y);
      o << x << " " << y << "\n";
    }
  }
  std::ofstream(dir / "ni.pik") << "One nickel peak\n"
                                   "  12500.0  16000.0   2   1  30  10   0   1   0  50   0   0\n  7480.0\n"
                                   "    0.2000    0\n    0.0300    0\n    0.0000    0\n   40.0000    0\n"
                                   "    2.0000    0\n    0.0000    0\n  12500.0   28.0   1\n  16000.0   28.0   1\n"
                                   "  15215.0  25000.0  0 0 0 0   1 1 0 0 0 0\n"
                                   "Too many\n  12500.0  16000.0  61   1  30  10   0   0   0  50   0   0\n";
  Cardomex c = started_on(dir / "ni.xy");
  ASSERT_TRUE(c.data_read_ok && c.x_is_tof);
  c.irf.irf_loaded = true;
  script("selector " + (dir / "ni.pik").string() + "\nbox 1 Convergence Reached\nbox 1 too many background parameters\n");
  EXPECT_EQ(rw_control(c, 615), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(platform::file_name_part(c.pat[0].file.file_name), "ni_TOF.prf");
}

// Two searched peaks go through a control file (its selector, cancelled
// here); a search whose peaks are no longer the last pattern is not taken:
// the command starts the mouse selection.
TEST_F(SearchFit, FewPeaksAndStaleSearches) {
  Cardomex c = run({{{24.0f, 300.0f}}, {{33.0f, 250.0f}}});
  search(c);
  ASSERT_EQ(c.calc.position_pic.size(), 2u);
  script("selector\n");
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_NE(wkit::last_selector_filter().find("*.PIK"), std::string::npos) << wkit::last_selector_filter();
  wkit::end_script();
  EXPECT_FALSE(c.calc.search_peaks_on);
  Cardomex d = run(three);
  search(d);
  d.nb_patterns = 1;  // the peaks pattern taken away
  EXPECT_EQ(rw_control(d, 612), 1);
  EXPECT_TRUE(cwl_module(d).fit_requested) << "the mouse selection";
  EXPECT_EQ(d.dlg.diffractometer_choice, 0);
}

// The "Load IRF file" button: the file chosen, its kind asked, the dialog
// again with the resolution's U, V, W, which the fit keeps fixed; the
// ".IPC" choice then stays.  Without a resolution the choice says that the
// resolution is missing; with one whose last read failed it is dropped.
TEST_F(SearchFit, ResolutionFileFromTheDialog) {
  std::ofstream(dir / "inst.irf") << "Made diffractometer\n 0.010 -0.004 0.009 0.0 0.0 0.0\n";
  struct Case {
    const char* name;
    bool load, loaded_before, read_ok_before;
    const char* box;
    bool ipc_after, loaded_after;
  } cases[] = {
      {"load", true, false, true, "", true, true},
      {"missing", false, false, true, "I.R.F. missing", true, false},
      {"failed read", false, true, false, "Problem reading the old.irf IRF file", false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove(dir / "made_PF.IPC");
    Cardomex c = run({{{30.0f, 400.0f}}});
    c.lambda_ratio = 0.0f;  // one wavelength: the dialog's ratio stays 0
    c.zoom_xmin = 28.5f, c.zoom_xmax = 31.5f, c.zoom_on = true;
    c.irf.irf_loaded = k.loaded_before, c.irf.read_ok = k.read_ok_before;
    if (k.loaded_before) c.irf.irf_file = "old.irf", c.irf.IRESO = 1;
    rwkit::set_dialog_answers({});
    EXPECT_EQ(rw_control(c, 616), 1);
    rwkit::end_dialog_answers();
    auto& m = cwl_module(c);
    ASSERT_TRUE(m.fit_shown);
    // One peak: items 62 "Load IRF file", 60 "Create .IPC file", 63 OK.
    std::string steps;
    if (k.load)
      steps = "button 62 0\nselector " + (dir / "inst.irf").string() + "\nfield 2 0 1\nbutton 8 0\n";
    steps += "field 60 0 1\nbutton 63 0\n";
    if (*k.box) steps += std::string("box 1 ") + k.box + "\n";
    steps += "box 1 Convergence Reached\n";
    if (k.load) steps += "box 1 made_PF.IPC FILE has been created\n";
    script(steps);
    EXPECT_EQ(rw_control(c, 612), 1);
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_EQ(m.create_ipc_file, k.ipc_after);
    EXPECT_EQ(c.irf.irf_loaded, k.loaded_after);
    if (k.load) {
      EXPECT_EQ(c.irf.IRESO, 1);
      const auto& v = m.fit.Fit_Vector;
      EXPECT_FLOAT_EQ(v.Values[3], 0.010f);
      EXPECT_FLOAT_EQ(v.Values[4], -0.004f);
      EXPECT_FLOAT_EQ(v.Values[5], 0.009f);
      for (int g = 3; g < 6; ++g) EXPECT_EQ(v.Codes[g], 0) << "U, V, W of the resolution stay fixed";
      EXPECT_NEAR(m.fit.Fit_Vector.Values[m.fit.Nbac + 9], 30.0f, 2e-3);
      // The intrinsic components: the instrumental Gaussian width of the
      // law at 30 degrees and the sample's part beside the observed one.
      const std::string ipc = text(dir / "made_PF.IPC");
      EXPECT_NE(ipc.find("!  Instrumental resolution function is defined"), std::string::npos) << ipc;
      EXPECT_NE(ipc.find("!  with: U =  0.0100;  V = -0.0040;  W =  0.0090"), std::string::npos) << ipc;
      const auto row = ipc.find("\n   30.0");
      ASSERT_NE(row, std::string::npos) << ipc;
      std::istringstream in(ipc.substr(row));
      float pos = 0, ds = 0, hg = 0, hgi = 0, hgs = 0;
      in >> pos >> ds >> hg >> hgi >> hgs;
      const double t = std::tan(15 * M_PI / 180);
      EXPECT_NEAR(hgi, std::sqrt(0.010 * t * t - 0.004 * t + 0.009), 1e-4);
      EXPECT_NEAR(hgs, std::sqrt(hg * hg - hgi * hgi), 2e-4);
      EXPECT_NEAR(ds, 2 * std::sin(15 * M_PI / 180) / 1.5406, 1e-4);
    } else {
      EXPECT_FALSE(fs::exists(dir / "made_PF.IPC"));
    }
  }
}

// A resolution read hands its values to the constant-wavelength fit: U, V,
// W (eta0 and X for IRESO -1), no width shift, nothing global refined.
TEST_F(SearchFit, ResolutionHandedToTheFit) {
  Cardomex c = run({{{30.0f, 400.0f}}});
  auto& s = cwl_module(c).setup;
  s.Peaks.resize(2);
  s.Peaks[0].Shift_Fwhm = 0.3f;
  s.Glb_Flags = {1, 1, 1, 0, 1, 1};
  s.Ka_Ratio_Flag = 1;
  std::ofstream(dir / "eta.irf") << "Made\nASYM 0.02 0.03\n 0.01 -0.004 0.009 0.2 0.001 0.0\n";
  c.irf.irf_file = (dir / "eta.irf").string();
  c.irf.IRESO = -1, c.irf.twotheta_data = true, c.irf.tof_data = false;
  read_irf_file(c, "no");
  ASSERT_TRUE(c.irf.irf_loaded);
  EXPECT_FLOAT_EQ(s.Glb_Par[0], 0.01f);
  EXPECT_FLOAT_EQ(s.Glb_Par[2], 0.009f);
  EXPECT_FLOAT_EQ(s.Glb_Par[4], 0.2f) << "eta0 from X-inst";
  EXPECT_FLOAT_EQ(s.Glb_Par[5], 0.001f) << "X from Y-inst";
  EXPECT_FLOAT_EQ(s.S_L, 0.02f);
  EXPECT_FLOAT_EQ(s.D_L, 0.03f);
  EXPECT_EQ(s.Peaks[0].Shift_Fwhm, 0.0f);
  for (int f : s.Glb_Flags) EXPECT_EQ(f, 0);
  EXPECT_EQ(s.Ka_Ratio_Flag, 0);
}

// The curves of a cycle: four patterns on the first cycle, values at each
// later one, the difference below the lowest observed value met so far and
// markers for the peaks inside the range only.
TEST_F(SearchFit, CurvesOfAFitCycle) {
  Cardomex c = run({{{30.0f, 400.0f}}});
  auto& s = cwl_module(c).setup;
  s.Ang_init = 29, s.Ang_fin = 31;
  s.Peaks.resize(3);
  s.Peaks[0].Position = 29.5f, s.Peaks[1].Position = 31.0f, s.Peaks[2].Position = 30.5f;
  const std::vector<float> x = {29, 30, 31}, yo = {10, 50, 20}, yc = {12, 45, 20};
  c.gx.automatic = c.gy.auto_last = false;  // graduations typed by the user
  c.zoom_xmin = 0, c.zoom_xmax = 1;
  EXPECT_EQ(plot_fit(c, 1, x, yo, yc), 0);
  EXPECT_TRUE(c.gx.automatic && c.gy.auto_last) << "the graduations are recomputed";
  EXPECT_FLOAT_EQ(c.zoom_xmin, 29) << "the plotted range is the curves'";
  ASSERT_EQ(c.nb_patterns, 4);
  const char* titles[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", "peaks positions"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(c.pat[k].file.short_name, titles[k]);
  EXPECT_EQ(c.style[0].colour, 255);
  EXPECT_EQ(c.style[3].marker, 8);
  EXPECT_FLOAT_EQ(c.pat[2].Y[0], 10 - 12 + 10 - 0.2f * 40);
  ASSERT_EQ(c.pat[3].nombre_de_points, 2) << "the peak on the range end gets no marker";
  EXPECT_FLOAT_EQ(c.pat[3].X[1], 30.5f);
  EXPECT_FLOAT_EQ(c.pat[3].Y[0], 10 - 0.1f * 40);
  // Cycle 2 with lower values: the extremes keep those met before.
  const std::vector<float> yo2 = {5, 40, 15};
  plot_fit(c, 2, x, yo2, yc);
  EXPECT_EQ(c.title, "Profile fitting: cycle # 2");
  EXPECT_FLOAT_EQ(c.pat[0].Y[0], 5);
  EXPECT_FLOAT_EQ(c.pat[2].Y[1], 40 - 45 + 5 - 0.2f * 45);
  EXPECT_EQ(c.nb_patterns, 4);
  // Time of flight: its own range; the extremes those of both fits' plots.
  auto& t = c.tof.setup;
  t.Tof_init = 1000, t.Tof_fin = 3000;
  t.Peaks.resize(2);
  t.Peaks[0].Position = 2000, t.Peaks[1].Position = 3500;
  const std::vector<float> tx = {1000, 2000, 3000}, to = {100, 300, 200}, tc = {100, 290, 210};
  EXPECT_EQ(tof_plot_fit(c, 1, tx, to, tc), 0);
  ASSERT_EQ(c.pat[3].nombre_de_points, 1);
  EXPECT_FLOAT_EQ(c.pat[3].X[0], 2000);
  EXPECT_FLOAT_EQ(c.pat[2].Y[1], 300 - 290 + 5 - 0.2f * 295);
  EXPECT_EQ(c.title, "Profile fitting: cycle # 1");
}

// A first interactive fit offers a resolution file before its dialog;
// cancelled, the dialog comes as before (here cancelled too).
TEST_F(SearchFit, FirstFitOffersAResolutionFile) {
  Cardomex c = run({{{30.0f, 400.0f}}});
  rw_main(c, false);
  c.zoom_xmin = 28.5f, c.zoom_xmax = 31.5f, c.zoom_ymin = 80.0f, c.zoom_ymax = 2500.0f, c.zoom_on = true;
  dessin(c);
  const int w = c.main_window;
  const auto at = [&](float x, float y) {
    return pixel_at(w, c.frame_left + (x - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  };
  EXPECT_EQ(rw_control(c, 612), 1);
  for (const auto& [x, y] : {std::pair{28.8f, 50 + 2 * 28.8f}, std::pair{31.2f, 50 + 2 * 31.2f}, std::pair{30.0f, 1500.0f},
                             std::pair{30.1f, 800.0f}})
    EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, at(x, y), w));
  ASSERT_EQ(cwl_module(c).n_fit_peaks, 1);
  script("selector\nkey 0 Escape\n");
  EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseRightClick, at(30, 500), w));
  EXPECT_NE(wkit::last_selector_filter().find("*.IRF"), std::string::npos) << wkit::last_selector_filter();
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_FALSE(cwl_module(c).fit_shown);
  EXPECT_EQ(cwl_module(c).n_fit_peaks, 0);
  rwkit::destroy_window(c.main_window);
}

// A search that finds no peak leaves no selected points behind it: the
// peaks of the search before are not taken for the new list.
TEST_F(SearchFit, SearchWithoutPeaksLeavesNoSelectedPoints) {
  Cardomex c = run(three);
  search(c);
  ASSERT_EQ(c.calc.position_pic.size(), 3u);
  EXPECT_EQ(c.nb_selected_points, 3);
  rwkit::set_dialog_answers({{{{2, "50"}}, Answer::End::Enter}});  // a threshold no peak reaches
  EXPECT_EQ(rw_control(c, 401), 1);
  rwkit::end_dialog_answers();
  EXPECT_TRUE(c.calc.position_pic.empty());
  EXPECT_FALSE(c.calc.search_peaks_on);
  EXPECT_EQ(c.nb_selected_points, 0);
}

// A fit of the searched peaks that fails takes the reading box and the
// waiting box down before its message.
TEST_F(SearchFit, FailedSearchFitClosesTheReadingBox) {
  Cardomex c = run(three);
  search(c);
  c.dlg.diffractometer_choice = 3, c.dlg.caglioti_w = 0.002f;
  fs::create_directory(dir / "made_PF.OUT");  // the listing can not be written
  c.dlg.busy_window = rwkit::create_notice_window();
  ASSERT_NE(c.dlg.busy_window, 0);
  script("box 1 Convergence Reached\nbox 1 ! Profile fitting of made.xy\n");
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  EXPECT_EQ(c.dlg.busy_window, 0);
  EXPECT_TRUE(c.calc.search_peaks_on) << "the search stays for another try";
}

// A tabulated resolution (IRESO 4): the instrumental widths of the
// intrinsic components come from its spline at the peak, the window names
// the kind, and an ".IPC" file that was there gets the rows, not the head.
TEST_F(SearchFit, TabulatedResolutionInTheIntrinsicComponents) {
  std::ofstream(dir / "made_PF.IPC") << "! earlier rows\n";
  Cardomex c = run({{{30.0f, 400.0f}}});
  c.lambda_ratio = 0.0f;
  c.zoom_xmin = 28.5f, c.zoom_xmax = 31.5f, c.zoom_on = true;
  Resolution_State& r = c.irf;
  r.irf_loaded = true, r.read_ok = true, r.irf_file = "table.irf", r.IRESO = 4;
  r.twotheta_data = true, r.tof_data = false;
  r.X_IRESO_4 = {20, 26, 33, 41}, r.n_ireso_4 = 4;
  for (float t : r.X_IRESO_4) r.HG_IRESO_4.push_back(0.001f * t + 0.02f), r.HL_IRESO_4.push_back(0.0005f * t + 0.01f);
  rwkit::set_dialog_answers({});
  EXPECT_EQ(rw_control(c, 616), 1);
  rwkit::end_dialog_answers();
  auto& m = cwl_module(c);
  ASSERT_TRUE(m.fit_shown);
  script("field 60 0 1\nbutton 63 0\nbox 1 Convergence Reached\nbox 1 made_PF.IPC FILE has been created\n");
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  const std::string ipc = text(dir / "made_PF.IPC");
  EXPECT_EQ(ipc.rfind("! earlier rows\n", 0), 0u) << ipc;
  EXPECT_EQ(ipc.find("Instrumental resolution function is defined"), std::string::npos) << "no head again";
  const auto row = ipc.find("\n   30.0");
  ASSERT_NE(row, std::string::npos) << ipc;
  std::istringstream in(ipc.substr(row));
  float pos = 0, ds = 0, hg = 0, hgi = 0, hgs = 0, hl = 0, hli = 0;
  in >> pos >> ds >> hg >> hgi >> hgs >> hl >> hli;
  EXPECT_NEAR(hgi, 0.001 * pos + 0.02, 1e-4);
  EXPECT_NEAR(hli, 0.0005 * pos + 0.01, 1e-4);
  const auto& W = m.result_lines;
  EXPECT_NE(std::find(W.begin(), W.end(), "!  IRESO = 4"), W.end());
  EXPECT_NE(std::find(W.begin(), W.end(), "!  Instrumental resolution function is defined : "), W.end());
}
