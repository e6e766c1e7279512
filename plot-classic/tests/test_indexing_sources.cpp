// The peak lists of the indexing-program input files through the menu
// commands on brucite.xy: every file written from the automatic peak
// search (checked against the search's own peak.aps), from the peaks of a
// profile fit (checked against the fit's rewritten control file), and
// which list wins when more than one is held.  Then the steps after a run
// of the main program and its redo, with stubs on the PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "plot-classic/programs/programs.h"

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/model/directory_file.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/programs/indexing.h"
#include "plot-classic/programs/after_run.h"
#include "plot-classic/programs/indexing_sources.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/tests/plot_pixels.h"

namespace fs = std::filesystem;
using namespace cardomex;
using cardomex_tests::pixel_at;

namespace {

const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("CARDOMEX");
  unsetenv("CARDOMEX_SCRIPT");
  return true;
}();

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}


std::vector<std::string> lines_of_text(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::vector<std::string> lines_of(const fs::path& p) { return lines_of_text(text_of(p)); }

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::istringstream in(line);
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// The first `columns` words of each line from `first` on, `n` lines.
std::vector<std::vector<std::string>> rows(const std::vector<std::string>& lines, std::size_t first, std::size_t n,
                                           std::size_t columns) {
  std::vector<std::vector<std::string>> r;
  for (std::size_t i = first; i < first + n && i < lines.size(); ++i) {
    auto w = words(lines[i]);
    w.resize(std::min(w.size(), columns));
    r.push_back(w);
  }
  return r;
}

std::size_t line_starting(const std::vector<std::string>& lines, const std::string& head) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0) return i;
  return lines.size();
}

class IndexingSources : public ::testing::Test {
 protected:
  fs::path dir, home;
  std::string path_before;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    home = fs::current_path();
    dir = fs::temp_directory_path() / ("cardomex_sources_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    path_before = platform::get_env("PATH").value_or("/usr/bin:/bin");
    setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    habrinel_module() = Habrinel_Module{};
    qorvex_module() = Qorvex_Module{};
    marbix_parameters() = Marbix_Parameters{};
    input_files() = Input_Files{};
    fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "brucite.xy", dir / "brucite.xy");
    fs::current_path(dir);
  }
  void TearDown() override {
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
    rwkit::end_dialog_answers();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    setenv("PATH", path_before.c_str(), 1);
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void script(const std::string& steps) {
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(steps, s, why)) << why;
    wkit::set_script(s);
  }
  // brucite.xy read in the format its name gives, as `cardomex brucite.xy`
  // does, and drawn.
  static Cardomex brucite() {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    c.current_file = "brucite.xy";
    bool unknown = false;
    lecture_fichier_cmd(c, get_numero_format(c, c.current_file, 999), unknown);
    EXPECT_TRUE(c.data_read_ok);
    dessin(c);
    return c;
  }
  // The automatic peak search with the Cu doublet button; the search's
  // own file of the peaks, three values a line.
  std::vector<std::vector<std::string>> search(Cardomex& c) {
    rwkit::set_dialog_answers({{.values = {{2, "0.0005"}, {8, "1"}}, .end = rwkit::DialogAnswer::End::Enter}});
    script("box 1 peaks have been found\n");
    EXPECT_EQ(rw_control(c, 401), 1);
    rwkit::end_dialog_answers();
    const auto aps = lines_of(dir / "peak.aps");
    EXPECT_GT(aps.size(), 2u);
    return rows(aps, 2, aps.size() - 2, 3);
  }
};

// Each file from the peaks of the automatic search: their lines hold the
// search's positions, intensities and backgrounds as the file's layout asks.
TEST_F(IndexingSources, EveryFileFromTheSearch) {
  Cardomex c = brucite();
  const auto peaks = search(c);
  const std::size_t n = peaks.size();
  ASSERT_GE(n, 20u) << "brucite gives more than the 20 peaks ITO and McMaille need";
  ASSERT_EQ(c.calc.position_pic.size(), n);
  EXPECT_EQ(peak_source(c), Peak_Source::search);
  EXPECT_EQ(c.nb_selected_points, static_cast<int>(n));

  const std::string sat = (dir / "h.sat").string(), qsat = (dir / "q.sat").string();
  script("box 1 brucite.dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 2 Run MARBIX06 ?\n"
         "box 1 brucite.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n"
         "box 1 brucite.ito file has been created\n"
         "box 1 brucite_mcmy.dat file has been created\n"
         "selector " + sat + "\nbox 1 h.sat has been created\n"
         "selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n");
  rwkit::set_dialog_answers({{.values = {{47, "3"}}, .press = 51},  // MARBIX06
                             {.press = 22},                         // TREOR
                             {.press = 8},                          // ITO
                             {.press = 8},                          // McMaille
                             {.press = 35},                         // Habrinel, then its commensurate search
                             {.press = 33},
                             {.press = 19}});                       // Qorvex
  for (int id : {411, 412, 413, 414, 415, 416}) EXPECT_EQ(rw_control(c, id), 1) << id;

  // MARBIX06: the Cu pair of the search, 20 lines used, ISUP 2 and three values a peak.
  auto dic = lines_of(dir / "brucite.dic");
  ASSERT_EQ(dic.size(), 10 + n);
  EXPECT_EQ(dic[4], "! WAVE:   1.54060  1.54439   0.5");
  EXPECT_EQ(dic[6].substr(0, 4), "  20");
  EXPECT_EQ(words(dic[9]).back(), "ISUP");
  EXPECT_EQ(words(dic[9])[6], "2") << dic[9];
  EXPECT_EQ(rows(dic, 10, n, 3), peaks);
  EXPECT_EQ(input_files().marbix_file, "brucite.dic") << "proposed to the editor and to Run MARBIX";
  EXPECT_EQ(input_files().sat_file, sat);
  EXPECT_EQ(text_of(dir / "brucite_background.xy"), text_of(dir / "background.xy"))
      << "the search's background kept beside the data file";

  // TREOR: the same three values a peak, then its keyword block.
  auto inp = lines_of(dir / "brucite.inp");
  EXPECT_EQ(inp[2], "! WAVE:   1.54060  1.54439   0.5");
  EXPECT_EQ(rows(inp, 4, n, 3), peaks);
  EXPECT_EQ(inp[4 + n], " ");
  EXPECT_EQ(inp[5 + n], "  CHOICE=3,");
  // TREOR by itself keeps the search's background beside the data file too.
  fs::remove(dir / "brucite_background.xy");
  script("box 1 brucite.inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
  rwkit::set_dialog_answers({{.press = 22}});
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_EQ(text_of(dir / "brucite_background.xy"), text_of(dir / "background.xy"));

  // ITO: positions only, between the zero-shift line and "0.0 ".
  auto ito = lines_of(dir / "brucite.ito");
  ASSERT_EQ(ito.size(), 3 + n + 2);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(words(ito[3 + i]), (std::vector<std::string>{peaks[i][0]})) << i;

  // McMaille: position and intensity of each peak in F12.5.
  auto mcm = lines_of(dir / "brucite_mcmy.dat");
  ASSERT_EQ(mcm.size(), 4 + n);
  for (std::size_t i = 0; i < n; ++i) {
    float x = 0, y = 0;
    std::istringstream(mcm[4 + i]) >> x >> y;
    EXPECT_NEAR(x, c.calc.position_pic[i], 1e-5f) << i;
    EXPECT_NEAR(y, c.calc.intensite_pic[i], 1e-5f * std::max(1.0f, c.calc.intensite_pic[i])) << i;
  }

  // Habrinel: every peak counted in NOBS, its position in F9.5.
  auto h = lines_of(sat);
  EXPECT_EQ(words(h[2])[0], std::to_string(n));
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(std::stof(h[6 + i]), c.calc.position_pic[i], 1e-5f) << i;

  // Qorvex: the count, then the three values of each peak.
  auto q = lines_of(qsat);
  const std::size_t at = line_starting(q, "2THETA_LIST");
  ASSERT_LT(at, q.size());
  EXPECT_EQ(words(q[at])[1], std::to_string(n));
  EXPECT_EQ(rows(q, at + 1, n, 3), peaks);
  EXPECT_EQ(q.size(), at + 1 + n);
}

// Each file from the peaks of a profile fit run from a control file: the
// refined positions, one value a peak; ITO and McMaille refuse two peaks.
TEST_F(IndexingSources, EveryFileFromAFit) {
  // Two reflections of brucite, (100) and (101), fitted as Cu doublets.
  std::ofstream(dir / "two.pik") << "Brucite (100) and (101)\n"
                                    "  31.5 39.5  2 2 30 0 10 1 0\n"
                                    "1.540598 1.54439\n"
                                    "0.5 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.5 1\n0 0\n"
                                    "31.5 170.0 1\n39.5 170.0 1\n"
                                    "32.85 600.0 0.0 0.0 1 1 0 0\n"
                                    "38.00 1500.0 0.0 0.0 1 1 0 0\n";
  Cardomex c = brucite();
  script("selector " + (dir / "two.pik").string() + "\nselector " + (dir / "brucite.xy").string() +
         "\nbox 1 profile fitting\n");
  EXPECT_EQ(rw_control(c, 614), 1);
  ASSERT_TRUE(c.cwl);
  EXPECT_EQ(current_peak_list(c).size(), 2u);
  EXPECT_EQ(c.nb_selected_points, 0);
  EXPECT_EQ(peak_source(c), Peak_Source::fit);
  // The refined positions as the fit's rewritten control file holds them.
  std::vector<Cwl_Block> blocks;
  std::string why;
  ASSERT_TRUE(read_cwl_control_file((dir / "brucite_PF.new").string(), blocks, why)) << why;
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].setup.Peaks.size(), 2u);
  const float p1 = blocks[0].setup.Peaks[0].Position, p2 = blocks[0].setup.Peaks[1].Position;
  EXPECT_NEAR(p1, 32.85f, 0.1f);
  EXPECT_NEAR(p2, 38.0f, 0.1f);
  const std::string stem = "brucite_PF";  // named after the fit's profile file on the screen

  const std::string sat = (dir / "h.sat").string(), qsat = (dir / "q.sat").string();
  script("box 1 " + stem + ".dic file has been created\nbox 2 Edit MARBIX06 input file ?\nbox 2 Run MARBIX06 ?\n"
         "box 1 " + stem + ".inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n"
         "box 1 !20 selected peaks are necessary to run ITO!\n"
         "box 1 !20 selected peaks are necessary to run McMaille!\n"
         "selector " + sat + "\nbox 1 h.sat has been created\n"
         "selector " + qsat + "\nbox 1 q.sat has been created\nbox 2 Edit Qorvex input file ?\nbox 2 Run Qorvex ?\n");
  rwkit::set_dialog_answers({{.values = {{4, "2"}, {7, "1"}}, .press = 51},
                             {.press = 22},
                             {.press = 35},
                             {.press = 33},
                             {.press = 19}});
  for (int id : {411, 412, 413, 414, 415, 416}) EXPECT_EQ(rw_control(c, id), 1) << id;

  const std::vector<std::vector<std::string>> fitted = {words(fortran_io::write_F(p1, 15, 5)),
                                                        words(fortran_io::write_F(p2, 15, 5))};
  auto dic = lines_of(dir / (stem + ".dic"));
  ASSERT_EQ(dic.size(), 12u);
  EXPECT_EQ(dic[2], "! DATA FILE: brucite_PF.XRF");
  EXPECT_EQ(dic[6].substr(0, 8), "   2   2") << "N of the fit's two peaks, 2theta";
  EXPECT_EQ(words(dic[9])[6], "0") << "ISUP 0: positions alone";
  EXPECT_EQ(rows(dic, 10, 2, 9), fitted);
  auto inp = lines_of(dir / (stem + ".inp"));
  EXPECT_EQ(rows(inp, 4, 2, 9), fitted) << "after the title, one position a line";
  EXPECT_EQ(inp[6], " ");
  EXPECT_FALSE(fs::exists(dir / (stem + ".ito")));
  EXPECT_FALSE(fs::exists(dir / (stem + "_mcmy.dat")));
  EXPECT_EQ(lines_of_text(mcmaille_text("", 1.5406f, 0, current_peak_list(c))).back(),
            fortran_io::write_F(p2, 15, 5) + "   100.0")
      << "a fit's peak with the fixed intensity";
  auto h = lines_of(sat);
  EXPECT_EQ(words(h[2])[0], "2") << "NOBS: the fit's peaks";
  EXPECT_EQ(rows(h, 6, 2, 9), fitted);
  auto q = lines_of(qsat);
  const std::size_t at = line_starting(q, "2THETA_LIST");
  ASSERT_EQ(q.size(), at + 3);
  EXPECT_EQ(words(q[at + 1]), (std::vector<std::string>{fitted[0][0], "0.00000", "0.00000"}));
}

// Which list the files take as lists come and go: none (the refusals), a
// search, points picked with the mouse over it, a search over them, a
// search cancelled (nothing held), a fit's peak.
TEST_F(IndexingSources, WhichListWins) {
  Cardomex c = brucite();
  rw_main(c, false);
  dessin(c);
  script("box 1 !No selected peaks !\nbox 1 !No selected points !\nbox 1 !No selected peaks !\n");
  for (int id : {412, 416, 413}) EXPECT_EQ(rw_control(c, id), 1);
  EXPECT_FALSE(fs::exists(dir / "brucite.inp"));

  // The TREOR file written, not edited nor run; its peak lines.
  const auto treor = [&](const std::string& stem) {
    script("box 1 " + stem + ".inp file has been created\nbox 2 Edit WTREOR90 input file ?\nbox 2 Run WTREOR90 ?\n");
    rwkit::set_dialog_answers({{.press = 22}});
    EXPECT_EQ(rw_control(c, 412), 1);
    rwkit::end_dialog_answers();
    auto l = lines_of(dir / (stem + ".inp"));
    std::vector<std::vector<std::string>> r;
    for (std::size_t i = 4; i < l.size() && l[i] != " "; ++i) r.push_back(words(l[i]));
    return r;
  };
  const auto F = [](float v) { return words(fortran_io::write_F(v, 15, 5)); };

  const auto peaks = search(c);
  EXPECT_EQ(treor("brucite"), peaks);

  // Three points picked with the mouse: position and height of each.
  EXPECT_EQ(rw_control(c, 408), 1);
  for (float x : {18.6f, 32.8f, 38.0f})
    picking_mouse(c, rwkit::MouseLeftClick,
                  pixel_at(c.main_window, c.frame_left + (x - c.gx.axis_min) * c.gx.scale,
                           c.frame_bottom - (0.5f * (c.gy.axis_min + c.gy.axis_max) - c.gy.axis_min) * c.gy.scale),
                  c.main_window);
  picking_mouse(c, rwkit::MouseRightClick, pixel_at(c.main_window, 0.5, 0.5), c.main_window);
  EXPECT_EQ(peak_source(c), Peak_Source::selection);
  ASSERT_EQ(c.dlg.select_point_X.size(), 3u);
  std::vector<std::vector<std::string>> picked;
  for (std::size_t i = 0; i < 3; ++i) {
    auto r = F(c.dlg.select_point_X[i]);
    r.push_back(F(c.dlg.select_point_Y[i])[0]);
    picked.push_back(r);
  }
  EXPECT_NEAR(c.dlg.select_point_X[1], 32.8f, 0.5f);
  EXPECT_EQ(treor("brucite"), picked);

  // A search after them: the search's list again.
  EXPECT_EQ(search(c), peaks);
  EXPECT_EQ(treor("brucite"), peaks);
  // A search cancelled at its thresholds takes its peaks back: nothing is held.
  rwkit::set_dialog_answers({{.end = rwkit::DialogAnswer::End::Escape}});
  EXPECT_EQ(rw_control(c, 401), 1);
  rwkit::end_dialog_answers();
  EXPECT_EQ(peak_source(c), Peak_Source::fit);
  fs::remove(dir / "brucite.inp");
  script("box 1 !No selected peaks !\n");
  EXPECT_EQ(rw_control(c, 412), 1);
  EXPECT_FALSE(fs::exists(dir / "brucite.inp"));

  // The (101) reflection fitted alone; the fit's curves are then shown.
  c.zoom_xmin = 37, c.zoom_xmax = 39, c.zoom_ymin = 0, c.zoom_ymax = 5000, c.zoom_on = true;
  dessin(c);
  script("box 1 profile fitting\n");
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(c.cwl);
  ASSERT_EQ(current_peak_list(c).size(), 1u);
  const float fitted = c.cwl->setup.Peaks[0].Position;
  EXPECT_NEAR(fitted, 37.95f, 0.1f);
  EXPECT_EQ(treor(platform::path_before_first_dot(data_file_name(c.pat[0]))),
            (std::vector<std::vector<std::string>>{F(fitted)}));
  script("box 1 !20 selected peaks are necessary to run ITO!\n");
  EXPECT_EQ(rw_control(c, 413), 1);
  rwkit::destroy_window(c.main_window);
}

// The fit of the search's peaks shows its profile: the files then take the
// fit's peaks (as its rewritten control file holds them), enough for ITO.
TEST_F(IndexingSources, FromTheFitOfTheSearch) {
  Cardomex c = brucite();
  const std::size_t n = search(c).size();
  c.dlg.diffractometer_choice = 3, c.dlg.caglioti_w = 0.002f;
  script("box 1 profile fitting\n");
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_EQ(peak_source(c), Peak_Source::fit);
  const Peak_List fitted = current_peak_list(c);
  ASSERT_EQ(fitted.size(), n);
  script("box 1 brucite_PF.ito file has been created\n");
  rwkit::set_dialog_answers({{.press = 8}});
  EXPECT_EQ(rw_control(c, 413), 1);
  const auto ito = lines_of(dir / "brucite_PF.ito");
  ASSERT_EQ(ito.size(), 3 + n + 2);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(ito[3 + i], fortran_io::write_F(fitted.position[i], 15, 5)) << i;
  std::vector<Cwl_Block> blocks;
  std::string why;
  ASSERT_TRUE(read_cwl_control_file((dir / "brucite_PF.new").string(), blocks, why)) << why;
  ASSERT_EQ(blocks.back().setup.Peaks.size(), n);
  for (std::size_t i = 0; i < n; ++i)
    EXPECT_NEAR(blocks.back().setup.Peaks[i].Position, fitted.position[i], 1e-4f) << "the fit's peaks, " << i;
}

class AfterRun : public IndexingSources {
 protected:
  std::string home_before;
  void SetUp() override {
    IndexingSources::SetUp();
    fs::create_directories(dir / "zdv");
    setenv("ZANDROVI", (dir / "zdv").c_str(), 1);
    home_before = platform::get_env("HOME").value_or("");
    setenv("HOME", (dir / "zdv").c_str(), 1);  // the main program's record of its run
  }
  void TearDown() override {
    unsetenv("ZANDROVI");
    setenv("HOME", home_before.c_str(), 1);
    IndexingSources::TearDown();
  }
  // A program on the PATH that records its argument vector, one line a call.
  void stub(const std::string& name) {
    const fs::path p = dir / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  // The calls recorded once n of them are there (editors are not waited for).
  std::vector<std::string> calls(std::size_t n) {
    for (int i = 0; i < 200 && lines_of(dir / "calls.txt").size() < n; ++i) ::usleep(20000);
    return lines_of(dir / "calls.txt");
  }
  std::string bin(const std::string& name) { return (dir / "bin" / name).string(); }
  // The settings' main program, editor and control-file editor with the
  // words after a run, read into c (a run starts over from the settings).
  void programs_set(Cardomex& c, const std::string& after, const std::string& more = {}) {
    std::ofstream(dir / "cardomex.set") << more << "[RUN PROGRAMS]\n   Zandrovi = zdvk\n   Edit = editor\n"
                                        << "   Ovrin = ovrin\n\n[AFTER ZANDROVI RUN]\n  " << after << "\n\n";
    c.settings_file_name = (dir / "cardomex.set").string();
    read_cardomex_set(c, false);
  }
};

// A run takes the working directory from the first line of the main
// program's record, also a blank one; without a record it stays.
TEST_F(AfterRun, WorkingDirectoryFromTheRecordsFirstLine) {
  Cardomex c = brucite();
  c.working_directory = "/w/";
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "\nold\n";
  script("selector\n");  // the control file's selector cancelled
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.working_directory, "");
  c.working_directory = "/w/";
  fs::remove(dir / "zdv" / ".zandrovi_dir");
  script("selector\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.working_directory, "/w/");
}

// An indexing or suite program's command, even one cancelled, leaves the
// redo button repeating the main program's run without its after-run step.
TEST_F(AfterRun, IndexingCommandTakesTheAfterRunStepOffRedo) {
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  std::ofstream(dir / "t.pcr") << "old control\n!Job\n   2\n";
  for (const char* p : {"zdvk", "ovrin"}) stub(p);
  for (const int id : {923, 927}) {
    fs::remove(dir / "calls.txt");
    Cardomex c = brucite();
    programs_set(c, "OVRIN");
    const std::string pcr = (dir / "t.pcr").string();
    script("selector " + pcr + "\n");
    EXPECT_EQ(rw_control(c, 917), 1);
    EXPECT_EQ(calls(2), (std::vector<std::string>{bin("zdvk") + " t", bin("ovrin") + " " + pcr}));
    if (id == 923) {
      script("selector\n");  // no MARBIX file chosen
      EXPECT_EQ(rw_control(c, 923), 1);
    } else {
      EXPECT_EQ(rw_control(c, 927), 1);
      c.redo_argv = c.zandrovi_run.argv;  // the redo button back on the main program
    }
    EXPECT_EQ(rw_control(c, 2023), 1);
    // the programs 927 and the redo start are not waited for: their lines
    // come in either order
    const std::size_t expected = id == 923 ? 3 : 4;
    std::vector<std::string> made;
    for (int k = 0; k < 200 && (made = lines_of(dir / "calls.txt")).size() < expected; ++k) ::usleep(50000);
    ::usleep(100000);
    made = lines_of(dir / "calls.txt");
    ASSERT_EQ(made.size(), expected) << id;
    EXPECT_EQ(std::count(made.begin(), made.end(), bin("zdvk") + " t"), 2) << id << ": the redo runs the main program";
    EXPECT_EQ(std::count(made.begin(), made.end(), bin("ovrin") + " " + pcr), 1) << id << ": no editor after the redo";
  }
}

// After a run: only CODE.new in the editor when both editor words are set,
// a missing one named; the control-file editor; the redo button copies the
// .new file again, waits for the run and opens the editor again.
TEST_F(AfterRun, EditorsAndRedo) {
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  std::ofstream(dir / "t.pcr") << "old control\n!Job\n   2\n";
  std::ofstream(dir / "t.new") << "new control\n!Job\n   2\n";
  for (const char* p : {"zdvk", "editor", "ovrin"}) stub(p);
  Cardomex c = brucite();
  programs_set(c, "EDIT_PCR EDIT_NEW");
  const std::string pcr = (dir / "t.pcr").string(), neu = (dir / "t.new").string();
  script("selector " + neu + "\nbox 1 is copied to .PCR file\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(2), (std::vector<std::string>{bin("zdvk") + " t", bin("editor") + " " + neu}));

  // The redo button: the .new copied again, the run waited for, the editor again.
  std::ofstream(dir / "t.new") << "newer control\n!Job\n   2\n";
  script("box 1 is copied to .PCR file\n");
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_EQ(text_of(dir / "t.pcr"), "newer control\n!Job\n   2\n");
  EXPECT_EQ(text_of(dir / "t.pcr.bak"), "new control\n!Job\n   2\n");
  EXPECT_EQ(calls(4).size(), 4u);
  EXPECT_EQ(calls(4)[2], bin("zdvk") + " t") << "waited for: before the editor";

  // After a reset the redo button runs the control file as it stands: no .new copied.
  EXPECT_EQ(rw_control(c, 127), 1);
  std::ofstream(dir / "t.new") << "newest control\n!Job\n   2\n";
  EXPECT_EQ(rw_control(c, 2023), 1);
  EXPECT_EQ(text_of(dir / "t.pcr"), "newer control\n!Job\n   2\n") << "the reset drops the .new copy";
  EXPECT_EQ(calls(6).size(), 6u);
  EXPECT_EQ(calls(6)[4], bin("zdvk") + " t");
  std::ofstream(dir / "t.new") << "newer control\n!Job\n   2\n";

  // A missing .new: named, nothing opened; then the control-file editor.
  fs::remove(dir / "t.new");
  script("selector " + pcr + "\nbox 1 " + neu + "doesn't exist !\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(7).size(), 7u);
  programs_set(c, "OVRIN");
  script("selector " + pcr + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(9).back(), bin("ovrin") + " " + pcr);
  // NO_PLOT_PRF: the run's profile file is left alone, the editor still opens.
  std::ofstream(dir / "t.prf") << "no profile\n";
  programs_set(c, "OVRIN NO_PLOT_PRF");
  script("selector " + pcr + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(11).back(), bin("ovrin") + " " + pcr);
  EXPECT_FALSE(c.rietveld_plot);
}

// The head of the control file: the title skipped, the job the first
// integer of the next line (job 2: no data file); a profile that does not
// read opens no editor but the structure viewer all the same; NPATT 1 plots
// CODE.prf; a.b.new runs the control file a.pcr; a console main program
// asks for no argument file, whatever count its kind word gives.
TEST_F(AfterRun, ControlFileHeadProfileAndConsoleArguments) {
  std::ofstream(dir / "t.pcr") << "Title\n2 5 1 0 0 0 0 1\n";
  std::ofstream(dir / "t.prf") << "no profile\n";
  std::ofstream(dir / "t1.ykvx") << "scene\n";
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  for (const char* p : {"zdvk", "editor", "lumidor"}) stub(p);
  // the settings, read again by the reset before a profile is read
  const auto settings = [&](const std::string& after, const std::string& kind) {
    std::ofstream(dir / "cardomex.set") << "[RUN PROGRAMS]\n   Zandrovi = zdvk ! main program ! " << kind
                                        << "\n   Edit = editor ! editor ! Windows version\n\n[AFTER ZANDROVI RUN]\n  "
                                        << after << "\n\n";
  };
  settings("edit_pcr  draw_ykvx", "Windows version");
  Cardomex c = brucite();
  c.settings_file_name = (dir / "cardomex.set").string();
  read_cardomex_set(c, false);
  const std::string pcr = (dir / "t.pcr").string();
  script("selector " + pcr + "\nbox 1 Error reading the\nbox 1 Problem reading the data file\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(2), (std::vector<std::string>{bin("zdvk") + " t", bin("lumidor") + " " + (dir / "t1.ykvx").string()}));

  settings("", "Windows version");
  read_cardomex_set(c, false);
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles" / "brucite.prf", dir / "n.prf");
  std::ofstream(dir / "n.pcr") << "Title\n! a comment\nNPATT 1\nW_PAT 1.0\n  0 5 1\n";
  script("selector " + (dir / "n.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(3).back(), bin("zdvk") + " n") << "several patterns: no data file";
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.rietveld_plot);

  std::ofstream(dir / "a.b.new") << "Title\n2 5 1 0 0 0 0 1\n";
  script("selector " + (dir / "a.b.new").string() + "\nbox 1 is copied to .PCR file\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(text_of(dir / "a.pcr"), "Title\n2 5 1 0 0 0 0 1\n");
  EXPECT_FALSE(fs::exists(dir / "a.b.pcr"));
  EXPECT_EQ(calls(4).back(), bin("zdvk") + " a");

  std::ofstream(dir / "arg.txt") << "x\n";
  settings("", "DOS version (1)");
  read_cardomex_set(c, false);
  script("selector " + pcr + "\nbox 1 Error reading the\nbox 1 Problem reading the data file\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(5).back(), bin("zdvk") + " t");
  EXPECT_EQ(c.programs.nb_dos_arg[0], 0);
}

// An editor of the after-run steps that is not there is named as the run
// started it, and the steps end there: no structure viewer after it.
TEST_F(AfterRun, MissingEditorNamedAndTheStepsEnd) {
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  std::ofstream(dir / "t.pcr") << "Title\n2 5 1 0 0 0 0 1\n";
  std::ofstream(dir / "t1.ykvx") << "scene\n";
  for (const char* p : {"zdvk", "lumidor"}) stub(p);
  Cardomex c = brucite();
  const auto settings = [&](const std::string& after) {
    std::ofstream(dir / "cardomex.set") << "[RUN PROGRAMS]\n   Zandrovi = zdvk\n   Edit = no_such_editor\n"
                                        << "   Ovrin = " << bin("ovrin") << "\n\n[AFTER ZANDROVI RUN]\n  " << after << "\n\n";
    c.settings_file_name = (dir / "cardomex.set").string();
    read_cardomex_set(c, false);
  };
  settings("EDIT_PCR DRAW_YKVX");
  const std::string pcr = (dir / "t.pcr").string();
  script("selector " + pcr + "\nbox 1 Program can not be launched : Is \"no_such_editor\" " + pcr +
         " command correct ?\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(1), (std::vector<std::string>{bin("zdvk") + " t"}));
  settings("OVRIN DRAW_YKVX");
  script("selector " + pcr + "\nbox 1 Program can not be launched : Is " + bin("ovrin") + " really exists?\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  ::usleep(200000);
  EXPECT_EQ(calls(2), (std::vector<std::string>{bin("zdvk") + " t", bin("zdvk") + " t"})) << "no structure viewer";
  stub("ovrin");
  script("selector " + pcr + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(5).size(), 5u) << "the run, the control-file editor and the structure viewer";
}

// A redo of the run after a reset has no control file to open in the
// editor: the after-run steps end there, without the structure viewer on
// the scene file the run has left since.
TEST_F(AfterRun, RedoWithoutControlFileEndsBeforeTheStructureViewer) {
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  std::ofstream(dir / "t.pcr") << "Title\n2 5 1 0 0 0 0 1\n";
  for (const char* p : {"zdvk", "editor", "lumidor"}) stub(p);
  for (const char* words : {"NO_PLOT_PRF EDIT_PCR DRAW_YKVX", "NO_PLOT_PRF EDIT_NEW DRAW_YKVX"}) {
    fs::remove(dir / "calls.txt");
    fs::remove(dir / "t1.ykvx");  // no scene after the first run: the redo button keeps the run
    Cardomex c = brucite();
    programs_set(c, words);
    script("selector " + (dir / "t.pcr").string() + "\n" +
           (std::string(words).find("NEW") != std::string::npos
                ? "box 1 " + (dir / "t.new").string() + "doesn't exist !\n"
                : std::string()));
    EXPECT_EQ(rw_control(c, 917), 1);
    ASSERT_EQ(calls(1).front(), bin("zdvk") + " t") << words;
    ::usleep(200000);
    fs::remove(dir / "calls.txt");
    std::ofstream(dir / "t1.ykvx") << "scene\n";
    reinitialisation(c);  // as an opening command: no control file any more
    ASSERT_TRUE(trim(c.pcr_file).empty());
    EXPECT_EQ(rw_control(c, 2023), 1);
    ::usleep(300000);
    EXPECT_EQ(lines_of(dir / "calls.txt"), (std::vector<std::string>{bin("zdvk") + " t"}))
        << words << ": the run repeated, no editor and no structure viewer";
  }
  // The control-file editor opens on no file.
  stub("ovrin");
  fs::remove(dir / "t1.ykvx");
  fs::remove(dir / "calls.txt");
  Cardomex c = brucite();
  programs_set(c, "NO_PLOT_PRF OVRIN");
  script("selector " + (dir / "t.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  ASSERT_EQ(calls(2).size(), 2u);
  fs::remove(dir / "calls.txt");
  reinitialisation(c);
  EXPECT_EQ(rw_control(c, 2023), 1);
  std::vector<std::string> made = calls(2);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{bin("ovrin") + " ", bin("zdvk") + " t"}));
}

// After the run, the main program's own record of it (~/.zandrovi_dir
// here) names the control file whose profile is drawn: the windowed main
// program may have run another one.  Without ZANDROVI nothing is drawn,
// and the box says why.
TEST_F(AfterRun, ProfileOfTheRunTheMainProgramRecorded) {
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << "/elsewhere\nold\n";
  std::ofstream(dir / "t.pcr") << "Title\n2 5 1 0 0 0 0 1\n";
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles" / "brucite.prf",
                dir / "other.prf");
  const fs::path zdvk = dir / "bin" / "zdvk";
  std::ofstream(zdvk) << "#!/bin/sh\necho \"$0 $*\" >> \"" << (dir / "calls.txt").string() << "\"\nprintf '"
                      << dir.string() << "\\nother\\n' > \"$HOME/.zandrovi_dir\"\n";
  fs::permissions(zdvk, fs::perms::owner_all);
  Cardomex c = brucite();
  rw_main(c, false);
  programs_set(c, "");
  script("selector " + (dir / "t.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(1), (std::vector<std::string>{bin("zdvk") + " t"}));
  EXPECT_EQ(c.pcr_file, (dir / "other.pcr").string());
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.rietveld_plot);
  EXPECT_EQ(rwkit::toolbar_item_state(2023), rwkit::ToolEnabled) << "the redo button kept by the reset before the plot";
  EXPECT_EQ(rwkit::toolbar_item_hint(2023), "REDO command: \"zdvk\" t");

  unsetenv("ZANDROVI");
  Cardomex u = brucite();
  programs_set(u, "");
  script("box 1 No ZANDROVI environment variable has been defined:\nselector " + (dir / "t.pcr").string() +
         "\nbox 1 No ZANDROVI environment variable defined : PRF file cannot be displayed ! !\n");
  EXPECT_EQ(rw_control(u, 917), 1);
  EXPECT_EQ(calls(2).size(), 2u);
  EXPECT_FALSE(u.rietveld_plot);
}

// A data file chosen in another folder than the control file: the main
// program still runs beside its control file, given the data file's path.
TEST_F(AfterRun, DataFileOfAnotherFolder) {
  fs::create_directories(dir / "raw");
  std::ofstream(dir / "t.pcr") << "Title\n0 5 1 0 0 0 0 1\n";
  std::ofstream(dir / "raw" / "x.dat") << "10 1\n";
  std::ofstream(dir / "y.dat") << "10 1\n";
  const fs::path zdvk = dir / "bin" / "zdvk";
  std::ofstream(zdvk) << "#!/bin/sh\necho \"$PWD $*\" >> \"" << (dir / "calls.txt").string() << "\"\n";
  fs::permissions(zdvk, fs::perms::owner_all);
  Cardomex c = brucite();
  programs_set(c, "NO_PLOT_PRF");
  const std::string pcr = (dir / "t.pcr").string();
  script("selector " + pcr + "\nselector " + (dir / "raw" / "x.dat").string() + "\nselector " + pcr +
         "\nselector " + (dir / "y.dat").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.current_file, (dir / "raw" / "x.dat").string()) << "the data file chosen is the current file";
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.current_file, "y.dat");
  EXPECT_EQ(calls(2), (std::vector<std::string>{dir.string() + " t " + (dir / "raw" / "x.dat").string(),
                                                 dir.string() + " t y.dat"}));
}

// The data file beside the control file: the first of .dat, .uxd, .int,
// 1.int, .acq, .udf, .csv, .xrdml that exists (1.int: none passed, the main
// program reads its numbered files); each name tried becomes the current
// file, which the editing command then proposes.
TEST_F(AfterRun, DataFileSearchOrderAndCurrentFile) {
  std::ofstream(dir / "t.pcr") << "Title\n0 5 1 0 0 0 0 1\n";
  stub("zdvk");
  struct Case {
    std::vector<std::string> present;
    std::string passed, current;
  };
  const Case cases[] = {{{"t.dat", "t.uxd"}, " t.dat", "t.dat"},
                        {{"t.uxd", "t.int"}, " t.uxd", "t.uxd"},
                        {{"t1.int", "t.acq"}, "", "t1.int"},
                        {{"t.csv", "t.xrdml"}, " t.csv", "t.csv"},
                        {{"t.xrdml"}, " t.xrdml", "t.xrdml"}};
  for (const Case& k : cases) {
    for (const char* e : {"t.dat", "t.uxd", "t.int", "t1.int", "t.acq", "t.udf", "t.csv", "t.xrdml"}) fs::remove(dir / e);
    for (const std::string& f : k.present) std::ofstream(dir / f) << "10 1\n";
    fs::remove(dir / "calls.txt");
    Cardomex c = brucite();
    programs_set(c, "NO_PLOT_PRF");
    script("selector " + (dir / "t.pcr").string() + "\n");
    EXPECT_EQ(rw_control(c, 917), 1);
    EXPECT_EQ(calls(1), (std::vector<std::string>{bin("zdvk") + " t" + k.passed})) << k.current;
    EXPECT_EQ(c.current_file, k.current);
    if (&k == &cases[0]) {
      script("selector\n");
      EXPECT_EQ(rw_control(c, 903), 1);
      EXPECT_EQ(fs::path(wkit::last_selector_name()).filename(), "t.dat") << "the editing command proposes the data file";
    }
  }
  // none there and the data file's selector cancelled: the last name tried, no run
  for (const char* e : {"t.xrdml"}) fs::remove(dir / e);
  fs::remove(dir / "calls.txt");
  Cardomex c = brucite();
  programs_set(c, "NO_PLOT_PRF");
  script("selector " + (dir / "t.pcr").string() + "\nselector\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.current_file, "t.xrdml");
  EXPECT_FALSE(fs::exists(dir / "calls.txt"));
  // the profile to plot after the run, though the run left none, replaces it
  std::ofstream(dir / "t.dat") << "10 1\n";
  std::ofstream(dir / "zdv" / ".zandrovi_dir") << dir.string() << "\nt\n";
  programs_set(c, "");
  script("selector " + (dir / "t.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(c.current_file, (dir / "t.PRF").string());
}

// A control file that cannot be opened is named in the box, and no run
// starts.
TEST_F(AfterRun, ControlFileThatCannotBeOpened) {
  if (::geteuid() == 0) GTEST_SKIP() << "every file can be read by root";
  std::ofstream(dir / "t.pcr") << "Title\n0 5 1 0 0 0 0 1\n";
  fs::permissions(dir / "t.pcr", fs::perms::none);
  stub("zdvk");
  Cardomex c = brucite();
  programs_set(c, "");
  script("selector " + (dir / "t.pcr").string() + "\nbox 1 Cardomex message: ERROR in file t.pcr\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_TRUE(calls(0).empty());
}

// A control file chosen for editing gives the reflection generation its
// cell, wavelength and space group.
TEST_F(AfterRun, EditedControlFileGivesTheReflectionSettings) {
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "examples" / "brucite" / "brucite_pm.pcr", dir / "b.pcr");
  stub("editor");
  Cardomex c = brucite();
  c.programs.path[2] = "editor";
  script("selector " + (dir / "b.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 904), 1);
  EXPECT_EQ(calls(1), (std::vector<std::string>{bin("editor") + " " + (dir / "b.pcr").string()}));
  EXPECT_EQ(c.pcr_file, (dir / "b.pcr").string());
  EXPECT_NEAR(c.hkl_cell[2], 4.77f, 1e-2f);
  EXPECT_GT(c.gen_wavelength, 0.5f);
  EXPECT_EQ(c.gen_spg_number, 164);
  EXPECT_EQ(c.selected_short_name, "b.pcr") << "the file last chosen in a dialog";
  // The extension decides which input a file is remembered as, whatever the kind asked.
  std::ofstream(dir / "s.dic") << "dic\n";
  std::ofstream(dir / "t.txt") << "txt\n";
  script("selector " + (dir / "s.dic").string() + "\nselector " + (dir / "t.txt").string() + "\n");
  EXPECT_EQ(rw_control(c, 903), 1);
  EXPECT_EQ(input_files().marbix_file, (dir / "s.dic").string());
  EXPECT_EQ(rw_control(c, 903), 1);
  EXPECT_EQ(input_files().marbix_file, (dir / "s.dic").string()) << "a .txt file is no input of a kind";
  EXPECT_EQ(c.selected_short_name, "t.txt");
  // a file of the user's own kinds too
  std::ofstream(dir / "r.sum") << "sum\n";
  c.programs.user_files[0] = {"*.sum", "Summary files"};
  script("selector " + (dir / "r.sum").string() + "\n");
  EXPECT_EQ(rw_control(c, 910), 1);
  EXPECT_EQ(c.selected_short_name, "r.sum");
  const auto started = calls(4);
  EXPECT_NE(std::find(started.begin(), started.end(), bin("editor") + " " + (dir / "r.sum").string()), started.end());
}

// A shortcut editor (its path holds ".lnk") leaves the working directory and
// the name last chosen as they were; the chosen file's own extension still
// says which input it is, and it opens in that editor.
TEST_F(AfterRun, ShortcutEditorKeepsTheWorkingDirectory) {
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "kept");
  const std::string kept = (dir / "kept").string() + "/";
  std::ofstream(dir / "in" / "s.dic") << "dic\n";
  std::ofstream(dir / "in" / "r.sum") << "sum\n";
  stub("edit.lnk");
  Cardomex c = brucite();
  c.programs.path[2] = "edit.lnk";
  c.programs.user_files[0] = {"*.sum", "Summary files"};
  c.working_directory = kept;
  c.selected_short_name = "kept.txt";
  script("selector " + (dir / "in" / "s.dic").string() + "\nselector " + (dir / "in" / "r.sum").string() + "\n");
  EXPECT_EQ(rw_control(c, 903), 1);
  EXPECT_EQ(rw_control(c, 910), 1);
  EXPECT_EQ(calls(2), (std::vector<std::string>{bin("edit.lnk") + " " + (dir / "in" / "s.dic").string(),
                                                bin("edit.lnk") + " " + (dir / "in" / "r.sum").string()}));
  EXPECT_EQ(c.working_directory, kept);
  EXPECT_EQ(c.selected_short_name, "kept.txt");
  EXPECT_EQ(input_files().marbix_file, (dir / "in" / "s.dic").string()) << "the chosen file's extension decides";
}

// The settings of those runs read and written back; the control file's
// history appended before each run; no copy notice when it is switched off.
TEST_F(AfterRun, HistoryAndCopyNotice) {
  std::ofstream(dir / "cardomex.set") << "[OPTIONS]\npcr_history = 1\ncopy_new_to_pcr_box=n\n";
  std::ofstream(dir / "t.pcr") << "old control   \n!Job\n   2\n";
  std::ofstream(dir / "t.new") << "new control\n!Job\n   2\n";
  stub("zdvk");
  Cardomex c = brucite();
  c.settings_file_name = (dir / "cardomex.set").string();
  read_cardomex_set(c, false);
  EXPECT_TRUE(c.pcr_history);
  EXPECT_FALSE(c.copy_new_to_pcr_box);
  EXPECT_FALSE(c.follow_kvzq_folder);
  std::string why;
  ASSERT_TRUE(write_cardomex_set(c, (dir / "again.set").string(), why)) << why;
  Cardomex r = brucite();
  r.settings_file_name = (dir / "again.set").string();
  read_cardomex_set(r, false);
  EXPECT_TRUE(r.pcr_history);
  EXPECT_FALSE(r.copy_new_to_pcr_box) << "kept by the writer";

  programs_set(c, "", "[OPTIONS]\npcr_history = 1\ncopy_new_to_pcr_box=n\n\n");
  script("selector " + (dir / "t.pcr").string() + "\nselector " + (dir / "t.new").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(rw_control(c, 917), 1);  // no notice of the .new copy
  EXPECT_EQ(calls(2).size(), 2u);
  const auto h = lines_of(dir / "t_pcr_history.lst");
  const std::string rule = "!" + std::string(80, '#');
  ASSERT_EQ(h.size(), 2 * (3 + 3 + 1u));
  for (std::size_t b : {0u, 7u}) {
    EXPECT_EQ(h[b], rule);
    EXPECT_EQ(h[b + 1].substr(0, 8), "! Date: ");
    EXPECT_EQ(h[b + 1].substr(18, 11), "     Time: ") << h[b + 1];
    EXPECT_EQ(h[b + 2], rule);
    EXPECT_EQ(h[b + 6], rule);
  }
  EXPECT_EQ(h[3], "old control") << "trailing blanks removed";
  EXPECT_EQ(h[10], "new control") << "the .new file's lines, copied over the control file before";
}

// The profile drawn after a run starts the plot over, but the copy-notice
// switch in use stays, for the redo button's copy of a .new file.
TEST_F(AfterRun, CopyNoticeSwitchKeptByTheProfileDrawn) {
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / "profiles" / "brucite.prf", dir / "x.prf");
  Cardomex c = brucite();
  programs_set(c, "", "[OPTIONS]\ncopy_new_to_pcr_box=n\n\n");
  ASSERT_FALSE(c.copy_new_to_pcr_box);
  c.copy_new_to_pcr_box = true;  // as read at start, before the file was edited
  c.zandrovi_run.copy_source = "x.new", c.zandrovi_run.copy_target = "x.pcr";  // the run's .new copy
  trace_dernier_fichier_prf(c, (dir / "x.prf").string());
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_TRUE(c.copy_new_to_pcr_box);
  EXPECT_EQ(c.zandrovi_run.copy_source, "x.new") << "the redo button copies the .new file again";
  EXPECT_EQ(c.zandrovi_run.copy_target, "x.pcr");
}

// A run starts over from the settings file, but the history switch in use
// stays: a file edited since the program started changes it only at restart.
TEST_F(AfterRun, HistorySwitchKeptAcrossTheRunsFreshStart) {
  std::ofstream(dir / "t.pcr") << "control\n!Job\n   2\n";
  stub("zdvk");
  Cardomex c = brucite();
  programs_set(c, "", "[OPTIONS]\npcr_history = 1\n\n");
  ASSERT_TRUE(c.pcr_history);
  programs_set(c, "");  // the file without the switch, read into a copy only
  c.pcr_history = true;
  script("selector " + (dir / "t.pcr").string() + "\n");
  EXPECT_EQ(rw_control(c, 917), 1);
  EXPECT_EQ(calls(1).size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "t_pcr_history.lst")) << "the history written";
}

}  // namespace

// The status line of a running refinement, by its exact text.
TEST(ZandroviStatus, StatusLineOfTheStopFile) {
  const fs::path dir = fs::temp_directory_path() / ("cardomex_status_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  setenv("ZANDROVI", dir.c_str(), 1);
  EXPECT_EQ(lecture_zandrovi_tmp(), 0) << "no file";
  const std::pair<const char*, int> lines[] = {{"WAITING COMMAND", 0},
                                               {"  NORMAL END OF ZANDROVI  ", 1},
                                               {"ZANDROVI INTERRUPTED", -1},
                                               {"Error on Intensity, check your instr parameter", -1},
                                               {"normal end of zandrovi", -1},
                                               {"", -1}};
  for (const auto& [text, status] : lines) {
    std::ofstream(dir / "zandrovi.tmp") << text << "\nmore\n";
    EXPECT_EQ(lecture_zandrovi_tmp(), status) << '"' << text << '"';
  }
  unsetenv("ZANDROVI");
  fs::remove_all(dir);
}

// Where the main program keeps the record of its last run, on each platform.
TEST(ZandroviStatus, RecordOfTheLastRunOnEachPlatform) {
  const std::string home = platform::get_env("HOME").value_or("");
  setenv("ZANDROVI", " C:\\Suite ", 1);
  setenv("HOME", "/home/user/", 1);
  EXPECT_EQ(Job_Directory_File::Directory_File_Path(true), "C:\\Suite\\zandrovi.dir");
  EXPECT_EQ(Job_Directory_File::Directory_File_Path(false), "/home/user/.zandrovi_dir");
  setenv("HOME", "/home/user", 1);
  EXPECT_EQ(Job_Directory_File::Directory_File_Path(), "/home/user/.zandrovi_dir");
  unsetenv("ZANDROVI");
  EXPECT_EQ(Job_Directory_File::Directory_File_Path(true), "");
  setenv("HOME", home.c_str(), 1);
}
