// cardomex's time-of-flight fit files and resolution widths: the rewritten
// control file read back by the control-file reader, the background between
// and beyond its points, the instrumental widths against the main
// program's own resolution terms, the integral breadth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "main/model/resolution_file.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"

namespace fs = std::filesystem;
using namespace cardomex;

namespace {

// A folder of its own for a test, entered unless asked not to; the folder
// and the place the test started from come back at its end, also after a
// failed assertion.
struct Work_Folder {
  fs::path dir, home;
  explicit Work_Folder(const std::string& name, bool enter = true)
      : dir(fs::temp_directory_path() / ("cardomex_" + name + "_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
    if (enter) home = fs::current_path(), fs::current_path(dir);
  }
  ~Work_Folder() {
    if (!home.empty()) fs::current_path(home);
    fs::remove_all(dir);
  }
};


const bool offscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return true;
}();

Cardomex fresh() {
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  return c;
}

TEST(TofFit, RewrittenControlFileReadsBackAsTheValuesInHand) {
  Cardomex c = fresh();
  auto& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 12500.25f, s.Tof_fin = 16000.5f, s.d2tof = 7480.125f, s.Ncyc = 25;
  s.Glb_Par = {0.2f, 0.03f, 0.0f, 44.5f, 2.25f, 0.1f};
  s.Glb_Flags = {0, 1, 0, 1, 0, 1};
  s.Bac_Points = {{12500.25f, 28.5f}, {14000.0f, 26.0f}, {16000.5f, 27.25f}};
  s.Bac_Flags = {1, 0, 1};
  s.Peaks = {{15215.0f, 25000.5f, 0.5f, 0.01f, -0.002f, 0.05f, 1, {1, 1, 0, 1, 0, 1}},
             {13190.0f, 14000.25f, 0, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0}}};
  T.npeak = 2, T.corr = 40, T.weight = 0, T.cont = 0, T.short_file_name = "ni.xy";
  const fs::path f = fs::temp_directory_path() / "cardomex_tof_round_trip.new";
  std::ofstream(f) << tof_pik_text(c);
  std::vector<Tof_Pik_Block> blocks;
  std::string why;
  ASSERT_TRUE(read_tof_pik(f.string(), blocks, why)) << why;
  ASSERT_EQ(blocks.size(), 1u);
  const auto& b = blocks[0];
  EXPECT_EQ(b.title, "TITLE: ni.xy");
  EXPECT_EQ(b.nbac, 3);
  EXPECT_EQ(b.npeak, 2);
  EXPECT_EQ(b.ncyc, 25);
  EXPECT_EQ(b.jobt, 1);
  EXPECT_EQ(b.corr, 40);
  EXPECT_FLOAT_EQ(b.dtt1, 7480.125f);
  for (int g = 0; g < 6; ++g) {
    EXPECT_NEAR(b.setup.Glb_Par[g], s.Glb_Par[g], 1e-4) << g;
    EXPECT_EQ(b.setup.Glb_Flags[g], s.Glb_Flags[g]) << g;
  }
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(b.setup.Bac_Points[j][1], s.Bac_Points[j][1], 1e-4);
    EXPECT_EQ(b.setup.Bac_Flags[j], s.Bac_Flags[j]);
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(b.setup.Peaks[k].Intensity, s.Peaks[k].Intensity, 1e-3);
    EXPECT_NEAR(b.setup.Peaks[k].Shift_Alpha, s.Peaks[k].Shift_Alpha, 1e-4);
    EXPECT_EQ(b.setup.Peaks[k].Flags, s.Peaks[k].Flags);
  }
  fs::remove(f);
}

// The files' title lines keep the leading blanks of the name they carry.
TEST(TofFit, OutputTitlesKeepTheNamesLeadingBlanks) {
  Work_Folder w("tof_title_blanks");
  Cardomex c = fresh();
  auto& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 1000, s.Tof_fin = 1100, s.d2tof = 5000, s.Ncyc = 5;
  s.Bac_Points = {{1000, 2}, {1100, 2}};
  s.Bac_Flags = {1, 1};
  s.Peaks = {{1050, 100, 0, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0}}};
  T.npeak = 1, T.file_code = "blank", T.short_file_name = "  ni.xy  ";
  T.x = {1000, 1050, 1100}, T.yobs = {2, 50, 2}, T.ycalc = {2, 49, 2};
  tof_output_files(c);
  for (const char* f : {"blank_PF.new", "blank_TOF.prf"}) {
    std::ifstream in(f);
    std::string first;
    ASSERT_TRUE(std::getline(in, first)) << f;
    EXPECT_EQ(first, "TITLE:   ni.xy") << f;
  }
}

// A run of the fit (or of its start from a control file) with the scripted
// answers, all of them taken: its failure flag.
int scripted(Cardomex& c, const std::string& answers, void (*run)(Cardomex&, int&)) {
  wkit::Script sc;
  std::string why;
  EXPECT_TRUE(wkit::parse_script(answers, sc, why)) << why;
  wkit::set_script(sc);
  testing::internal::CaptureStderr();
  int failed = 0;
  run(c, failed);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  return failed;
}

// One time-of-flight peak on a flat background as pattern 1, with
// standard deviations ten times sqrt(y), and its fit set up.
void one_peak_fit(Cardomex& c, const fs::path& file, int format) {
  c.tof.command_line_mode = true;
  Pattern& p = c.pat[0];
  p = Pattern{};
  for (int i = 0; i <= 200; ++i) {
    const float x = 10000.0f + 5.0f * static_cast<float>(i), u = (x - 10500.0f) / 15.0f;
    const float y = 20.0f + 500.0f * std::exp(-0.5f * u * u);
    p.X.push_back(x), p.Y.push_back(y), p.sigY.push_back(10.0f * std::sqrt(y));
  }
  p.nombre_de_points = static_cast<int>(p.X.size()), p.trace_pattern = true;
  p.file.format_number = format, p.file.file_name = file.string();
  c.nb_patterns = c.nb_selected_patterns = 1, c.selected_pattern = 1;
  auto& T = c.tof;
  auto& s = T.setup;
  s.Tof_init = 10000, s.Tof_fin = 11000, s.d2tof = 7000, s.Ncyc = 3;
  s.Glb_Par = {0.2f, 0.03f, 0.0f, 40.0f, 2.0f, 0.0f};
  s.Glb_Flags = {0, 0, 0, 0, 0, 0};
  s.Bac_Points = {{10000, 20}, {11000, 20}}, s.Bac_Flags = {1, 1};
  s.Peaks = {{10500.0f, 19000.0f, 0, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0}}};
  T.n_fit_peaks = T.npeak = 1, T.cont = 1, T.fit_data_file = file.string();
}

// A free-format (format 1) pattern is weighted by its counts, whatever
// standard deviations it carries; a pattern of another format keeps its own.
TEST(TofFit, FreeFormatPatternWeightedByItsCounts) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_weights", false);
  const fs::path& dir = w.dir;
  for (int format : {1, 2}) {
    SCOPED_TRACE(format);
    Cardomex c = fresh();
    one_peak_fit(c, dir / "w.xy", format);
    c.tof.control_file_mode = true;
    testing::internal::CaptureStderr();
    int failed = 0;
    tof_profile_fitting(c, failed);
    testing::internal::GetCapturedStderr();
    const auto& p = c.pat[0];
    ASSERT_EQ(c.tof.fit.Fit_Weights.size(), p.X.size());
    for (std::size_t i = 0; i < p.X.size(); i += 20) {
      const float want = format == 1 ? 1.0f / p.Y[i] : 1.0f / (100.0f * p.Y[i]);
      EXPECT_NEAR(c.tof.fit.Fit_Weights[i], want, 1e-4f * want) << i;
    }
  }
}

// A fit from the dialog after a fit shown weights the points of the
// observed curve as the first fit did: the curve keeps the data's
// standard deviations and its file's format.
TEST(TofFit, RefitWeightsThePointsAsTheFirstFit) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_refit", true);
  Cardomex c = fresh();
  one_peak_fit(c, w.dir / "r.dat", 2);
  c.tof.cont = 0;
  c.working_directory = w.dir.string() + "/";
  testing::internal::CaptureStderr();
  int failed = 0;
  tof_profile_fitting(c, failed);
  ASSERT_EQ(failed, 0);
  const std::vector<float> first = c.tof.fit.Fit_Weights;
  ASSERT_EQ(c.pat[0].file.short_name, "Yobs");
  EXPECT_EQ(c.pat[0].file.format_number, 2);
  c.tof.fit_shown = true;
  tof_profile_fitting(c, failed);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(failed, 0);
  ASSERT_EQ(c.tof.fit.Fit_Weights.size(), first.size());
  for (std::size_t i = 0; i < first.size(); i += 20) EXPECT_NEAR(c.tof.fit.Fit_Weights[i], first[i], 1e-4f * first[i]) << i;
}

// A fit from the plot titles its listing and result window with the
// pattern's title, leading blanks kept.
TEST(TofFit, PatternTitleKeepsItsLeadingBlanks) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_title", false);
  const fs::path& dir = w.dir;
  Cardomex c = fresh();
  one_peak_fit(c, dir / "t.xy", 2);
  c.pat[0].file.short_name = "  Ni at 300 K  ";
  c.tof.fit_shown = true;  // the values in hand, not those of the pattern's file
  testing::internal::CaptureStderr();
  int failed = 0;
  tof_profile_fitting(c, failed);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(failed, 0);
  std::ifstream in(dir / "t_PF.OUT");
  std::stringstream listing;
  listing << in.rdbuf();
  EXPECT_NE(listing.str().find("\n => TITLE:   Ni at 300 K\n"), std::string::npos) << listing.str().substr(0, 400);
  const auto& W = c.tof.result_lines;
  EXPECT_NE(std::find(W.begin(), W.end(), " => TITLE:   Ni at 300 K"), W.end());
}

// The control file chosen makes its folder the program's data folder,
// even when its format code, read first from its head, is then refused.
TEST(TofFit, ControlFileFolderBecomesTheDataFolder) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_folder", false);
  const fs::path& dir = w.dir;
  const fs::path pik = dir / "Odd.PIK";
  // Inst 7: no format, told from the head before the lines that are missing
  std::ofstream(pik) << "title\n 1 2 2 1 30 7 0 0 0 50 0 0\n";
  const fs::path here = fs::current_path();  // the chooser goes to the folder it shows
  Cardomex c = fresh();
  c.working_directory = "/elsewhere/";
  scripted(c, "selector " + pik.string() + "\nbox 1 Format non compatible\nbox 1 Odd.PIK\n", tof_profile_fitting_start);
  EXPECT_EQ(fs::path(c.working_directory), fs::path(dir.string() + "/"));
  EXPECT_EQ(c.tof.fit_input_file, "odd.pik");
  EXPECT_FALSE(c.dlg.dialog_accepted);
  fs::current_path(here);
}

// Only the format codes of the control file's table are taken: 12 to 14,
// which the command line knows, are refused.
TEST(TofFit, ControlFileFormatCodesBeyondTheTableRefused) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_inst", false);
  const fs::path& dir = w.dir;
  const fs::path pik = dir / "inst.pik";
  const fs::path here = fs::current_path();
  for (const int inst : {12, 13, 14}) {
    SCOPED_TRACE(inst);
    std::ofstream(pik) << "title\n 1 2 2 1 30 " << inst << " 0 0 0 50 0 0\n";
    Cardomex c = fresh();
    scripted(c, "selector " + pik.string() + "\nbox 1 Format non compatible\nbox 1 inst.pik\n", tof_profile_fitting_start);
    EXPECT_FALSE(c.dlg.dialog_accepted);
  }
  fs::current_path(here);
}

// A control file rewritten by a fit (".new") is copied to its ".pik", an
// older one replaced, and the copy is the file read.
TEST(TofFit, RewrittenControlFileIsReadThroughItsPikCopy) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_new", false);
  const fs::path& dir = w.dir;
  const std::string text = "title\n 1 2 2 1 30 10 0 0 0 50 0 0\n7480\n";
  std::ofstream(dir / "Run_PF.NEW") << text;
  std::ofstream(dir / "Run_PF.pik") << "an older control file\n";
  const fs::path here = fs::current_path();
  Cardomex c = fresh();
  scripted(c, "selector " + (dir / "Run_PF.NEW").string() + "\nbox 1 No pattern in hand\n", tof_profile_fitting_start);
  std::ifstream in(dir / "Run_PF.pik");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_EQ(c.tof.fit_input_file, "run_pf.new");
  fs::current_path(here);
}

TEST(TofFit, ControlFileRefusalsNameTheLine) {
  const fs::path f = fs::temp_directory_path() / "cardomex_tof_bad.pik";
  struct Case {
    const char* text;
    const char* says;
  } cases[] = {
      {"t\n1 2 3\n", "line 2: ! Unknown format !"},
      {"t\n1 2 61 1 30 10 0 0 0 50 0 0\n", " ! WARNING: too many background parameters !"},
      {"t\n! a comment\n1 2 2 1 30 10 0 0 0 50 0 0\n7480\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n1 2\n", "line 11:  ! Wrong PIK file format !"},
  };
  for (const auto& k : cases) {
    std::ofstream(f) << k.text;
    std::vector<Tof_Pik_Block> blocks;
    std::string why;
    EXPECT_FALSE(read_tof_pik(f.string(), blocks, why)) << k.text;
    EXPECT_NE(why.find(k.says), std::string::npos) << why;
  }
  fs::remove(f);
}

TEST(TofFit, BackgroundBetweenAndBeyondItsPoints) {
  Cardomex c = fresh();
  c.tof.setup.Bac_Points = {{100, 10}, {200, 30}, {300, 0}};
  struct Case {
    float x, want;
  } cases[] = {{150, 20}, {200, 30}, {250, 15},
               // outside: points 1 and 2 over the span 100-300
               {50, 5}, {350, 35}};
  for (const auto& k : cases) EXPECT_NEAR(backa_tof(c, k.x), k.want, 1e-4) << k.x;
}

TEST(TofFit, InstrumentalWidthsAgreeWithTheMainProgramsTerms) {
  Cardomex c = fresh();
  c.irf.IRESO = 1;
  auto& d = c.dlg;
  d.irf_u = 0.004f, d.irf_v = -0.002f, d.irf_w = 0.003f, d.irf_x = 0.02f, d.irf_y = 0.01f, d.irf_z = 0.001f;
  Run_Model::Pattern_Record p;
  p.Res = 1;
  auto& r = p.Resolution;
  r.U_inst[0] = d.irf_u, r.V_inst[0] = d.irf_v, r.W_inst[0] = d.irf_w;
  r.X_inst[0] = d.irf_x, r.Y_inst[0] = d.irf_y, r.Z_inst[0] = d.irf_z;
  for (float tt = 10; tt <= 150; tt += 7) {
    const double t = std::tan(tt * M_PI / 360), cs = std::cos(tt * M_PI / 360);
    const auto m = Instrument_Resolution_Files::Resolution_Table_Widths(p, 1, tt, float(t * t), float(t), float(cs));
    float hg = 0, hl = 0;
    calcul_hg_hl(c, tt, hg, hl);
    EXPECT_NEAR(hg, std::sqrt(m.GGI), 2e-6) << tt;
    EXPECT_NEAR(hl, m.CCI, 2e-6) << tt;
  }
  // -2: the Caglioti law with its Z term, no Lorentzian part.
  c.irf.IRESO = -2;
  float hg = 0, hl = 1;
  calcul_hg_hl(c, 40, hg, hl);
  const double t = std::tan(20 * M_PI / 180), cs = std::cos(20 * M_PI / 180);
  EXPECT_NEAR(hg, std::sqrt(0.004 * t * t - 0.002 * t + 0.003 + 0.001 / cs), 1e-6);
  EXPECT_EQ(hl, 0.0f);
  // -1: an eta above 1 cannot be split: the invalid width.
  c.irf.IRESO = -1;
  c.irf.tch_eta = 1.2f;
  calcul_hg_hl(c, 40, hg, hl);
  EXPECT_FLOAT_EQ(hg, -0.1f);
}

TEST(TofFit, IntegralBreadthOfAVoigt) {
  EXPECT_NEAR(calcul_beta(0.3f, 0.0f), 0.3f, 1e-6);
  // A Lorentzian-dominated Voigt tends to the sum of the breadths.
  EXPECT_NEAR(calcul_beta(0.001f, 0.5f), 0.501f, 2e-3);
}

}  // namespace

namespace {

// A fit in hand for the report: two background points, the given peaks
// (eta shifts), four points observed and calculated, weights 1/4.
Cardomex fitted(const std::vector<float>& eta_shifts) {
  Cardomex c = fresh();
  auto& T = c.tof;
  c.pat.resize(std::max<std::size_t>(c.pat.size(), 1));
  c.pat[0].file.short_name = "nickel bank 1", c.nb_patterns = 1, c.selected_pattern = 1;
  T.short_file_name = "nickel.xy";
  T.file_code = "nickel";
  auto& s = T.setup;
  s.d2tof = 7480, s.Tof_init = 10000, s.Tof_fin = 20000;
  s.Bac_Points = {{10000, 20}, {20000, 20}};
  s.Glb_Par = {0.2f, 0.03f, 0, 44, 2, 0.3f};
  for (float e : eta_shifts) {
    TELK_Peak_Fitting::TOF_Peak p;
    p.Position = 15000, p.Intensity = 1000, p.Shift_Eta = e;
    s.Peaks.push_back(p);
  }
  T.npeak = static_cast<int>(s.Peaks.size());
  T.fit.Nbac = 2;
  T.fit.Fit_Cond.Free_Count = 2;
  T.x = {1, 2, 3, 4}, T.yobs = {100, 200, 300, 400}, T.ycalc = {110, 190, 310, 380};
  T.fit.Fit_Weights.assign(4, 0.25f);
  return c;
}

}  // namespace

// The report of a time-of-flight fit: titled with the fitted pattern's name
// outside a control-file run; Rwp and Rexp over the sum of the observed
// values; a mixing outside 0..1 ends the window and the reference table
// before that peak's row, without agreement factors.
TEST(TofFit, ResultReportTitleAgreementAndUnsplitWidths) {
  const Work_Folder w("tof_report");
  {
    Cardomex c = fitted({0.0f});
    tof_xrf_output_window(c);
    const auto& L = c.tof.result_lines;
    // The lines keep the leading blanks of their formats.
    for (const char* line : {" Data file            :", " => TITLE: nickel bank 1", "  10000.0000  20000.0000        1",
                             "    15000.0000        2.0053     1000.0000", "    . nickel.xy_PF.new:  input file with refined parameters",
                             "    . nickel.xy_PF.prf:  calculated and observed profiles"})
      EXPECT_EQ(std::count_if(L.begin(), L.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; }), 1) << line;
    const auto rp = std::find(L.begin(), L.end(), "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2");
    ASSERT_NE(rp, L.end());
    std::istringstream in(*(rp + 1));
    double p = 0, wp = 0, e = 0;
    in >> p >> wp >> e;
    // sum|d| = 50, sum w d^2 = 0.25 (100 + 100 + 100 + 400), sum y = 1000, n - 2 free = 2
    EXPECT_NEAR(p, 5.0, 0.05);
    EXPECT_NEAR(wp, 100 * std::sqrt(175.0 / 1000), 0.05);
    EXPECT_NEAR(e, 100 * std::sqrt(2.0 / 1000), 1e-3);
    std::ifstream ref("nickel_PF.REF");
    std::string line;
    std::getline(ref, line);
    EXPECT_EQ(line, "") << "each block opens with an empty line";
    std::getline(ref, line);
    EXPECT_EQ(line, " => TITLE: nickel bank 1");
  }
  fs::remove("nickel_PF.REF");
  {
    Cardomex c = fitted({0.0f, 0.9f});
    testing::internal::CaptureStderr();
    tof_xrf_output_window(c);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Wrong values to apply T.C.H. formulae !!"), std::string::npos) << said;
    const auto& L = c.tof.result_lines;
    // The result rows: fourteen values from the position on.
    const auto row = [](const std::string& l) {
      std::istringstream in(l);
      int n = 0;
      for (std::string w; in >> w;) ++n;
      return l.rfind("    15000.0000", 0) == 0 && n == 14;
    };
    EXPECT_EQ(std::count_if(L.begin(), L.end(), row), 1);
    EXPECT_EQ(std::find(L.begin(), L.end(), "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2"), L.end());
    std::ifstream ref("nickel_PF.REF");
    int rows = 0;
    for (std::string l; std::getline(ref, l);) rows += l.find("15000.0000") != std::string::npos;
    EXPECT_EQ(rows, 1) << "the first peak's row only";
  }
}

// One time-of-flight peak on a flat background, set up for a fit that
// draws no final plot.
Cardomex one_tof_peak(const fs::path& file) {
  Cardomex c = fresh();
  c.pat.resize(std::max<std::size_t>(c.pat.size(), 1));
  Pattern& p = c.pat[0];
  for (int i = 0; i < 81; ++i) {
    const float x = 14000.0f + 25.0f * i, u = (x - 15000.0f) / 120.0f;
    p.X.push_back(x), p.Y.push_back(20.0f + 500.0f * std::exp(-0.5f * u * u)), p.sigY.push_back(5.0f);
  }
  p.nombre_de_points = 81, p.file.file_name = file.string(), p.file.short_name = file.filename().string();
  c.nb_patterns = 1, c.selected_pattern = 1;
  auto& s = c.tof.setup;
  s.d2tof = 7480, s.Tof_init = 14000, s.Tof_fin = 16000, s.Ncyc = 30;
  s.Bac_Points = {{14000, 20}, {16000, 20}}, s.Bac_Flags = {0, 0};
  s.Glb_Par = {0.2f, 0.03f, 0, 0, 14400, 0.1f};
  TELK_Peak_Fitting::TOF_Peak pk;
  pk.Position = 15010, pk.Intensity = 150000;
  s.Peaks = {pk};
  c.tof.n_fit_peaks = c.tof.npeak = 1;
  c.tof.search_peaks_on = true;  // no final plot
  return c;
}

// A fit that converges logs it once, in its own words.
TEST(TofFit, ConvergenceLoggedOnce) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_converged_log");
  const fs::path& dir = w.dir;
  Cardomex c = one_tof_peak(dir / "nickel.xy");
  const fs::path log = dir / "cardomex.log";
  c.log_file_name = log.string(), c.log_window_on = true;
  int failed = 0;
  testing::internal::CaptureStderr();
  tof_profile_fitting(c, failed);
  testing::internal::GetCapturedStderr();
  c.log_window_on = false;
  ASSERT_TRUE(c.tof.fit.Fit_Cond.Reached) << c.tof.fit.Message;
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Convergence Reached") != std::string::npos; }),
            1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  => Profile fitting:  Convergence Reached !"), lines.end());
}

// The progress window of a fit shows the cycle lines as the fit gives them,
// leading blanks included.
TEST(TofFit, ProgressLinesKeepTheirLeadingBlanks) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_progress");
  const fs::path& dir = w.dir;
  {
    Cardomex c = one_tof_peak(dir / "nickel.xy");
    int failed = 0;
    tof_profile_fitting(c, failed);
    const std::string shown = rwkit::window_text(c.tof.fit_window);
    EXPECT_NE(shown.find("\n => Iteration number:"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n=> Iteration number:"), std::string::npos) << shown;
    EXPECT_TRUE(c.tof.fit.Sig_Floor_Derivatives) << "this program's fit drops the Sig derivatives of a narrow peak";
    // Converged after a selection: the fitted range is excluded from then on.
    ASSERT_TRUE(c.tof.fit.Fit_Cond.Reached) << c.tof.fit.Message;
    ASSERT_EQ(c.dlg.nb_excluded_regions, 1);
    EXPECT_EQ(c.dlg.excluded_min[0], 14000.0f);
    EXPECT_EQ(c.dlg.excluded_max[0], 16000.0f);
    EXPECT_TRUE(c.dlg.excluded_regions_on);
    // A fit from a control file, no fit shown yet, adds its range as well.
    c.tof.control_file_mode = true;
    tof_profile_fitting(c, failed);
    ASSERT_TRUE(c.tof.fit.Fit_Cond.Reached) << c.tof.fit.Message;
    EXPECT_EQ(c.dlg.nb_excluded_regions, 2);
  }
}

// A No to "Continue ?" ends the fit without another box.
TEST(TofFit, NoToContinueEndsTheFitWithoutAnotherBox) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_no");
  const fs::path& dir = w.dir;
  {
    Cardomex c = fresh();
    one_peak_fit(c, dir / "no.xy", 2);
    c.tof.setup.Ncyc = 1;
    c.tof.setup.Peaks[0].Position = 10530.0f;
    c.tof.control_file_mode = true;
    scripted(c, "box 2 Continue ?", tof_profile_fitting);
    EXPECT_FALSE(c.tof.fit.Fit_Cond.Reached);
    // the run's closing line once in the progress window
    const std::string shown = rwkit::window_text(c.tof.fit_window);
    const std::string closing = trim(c.tof.fit.Message).substr(0, 24);
    ASSERT_NE(shown.find(closing), std::string::npos) << shown;
    EXPECT_EQ(shown.find(closing), shown.rfind(closing)) << shown;
  }
}

// A run whose end leaves a refined width not positive asks "Continue ?";
// after a No the box still says which peak's width it is.
TEST(TofFit, NoToContinueOnAWidthNotPositiveSaysWhichPeak) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_width");
  const fs::path& dir = w.dir;
  {
    Cardomex c = fresh();
    one_peak_fit(c, dir / "width.xy", 2);
    c.tof.command_line_mode = false;
    auto& s = c.tof.setup;
    s.Ncyc = 1;
    s.Glb_Par[2] = 0, s.Glb_Par[3] = 0, s.Glb_Par[4] = -1.0f;  // a variance of -1
    s.Glb_Flags[2] = 1;                                          // Sig-2 refined
    c.tof.control_file_mode = true;
    wkit::Script sc;
    std::string why;
    // the last box comes after the fit: met before it, the width's box was not shown
    ASSERT_TRUE(wkit::parse_script("box 2 Continue ?\nbox 1 width of peak #1 is not positive\nbox 1 after the fit", sc,
                                   why))
        << why;
    wkit::set_script(sc);
    testing::internal::CaptureStderr();
    int failed = 0;
    tof_profile_fitting(c, failed);
    testing::internal::GetCapturedStderr();
    message(c, "after the fit", "test");
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    wkit::end_script();
    EXPECT_FALSE(c.tof.fit.Fit_Cond.Reached);
    EXPECT_TRUE(c.tof.fit.End_Unusable) << c.tof.fit.Message;
    EXPECT_EQ(c.dlg.nb_excluded_regions, 0) << "an unconverged fit adds no excluded region";
  }
}

// A fit of an exact profile (Chi2 below 1e-5) fails, and its refined
// values are the starting values of the next fit.
TEST(TofFit, ExactProfileFailsKeepingTheValuesReached) {
  const Work_Folder w("tof_exact");
  const fs::path& dir = w.dir;
  {
    Cardomex c = fresh();
    one_peak_fit(c, dir / "exact.xy", 2);
    c.tof.control_file_mode = true;
    testing::internal::CaptureStderr();
    int failed = 0;
    tof_profile_fitting(c, failed);
    ASSERT_EQ(failed, 0);
    // the calculated profile as the data, the intensity started off by 2 %
    Pattern& p = c.pat[0];
    const auto& f = c.tof.fit;
    for (std::size_t i = 0; i < f.Data.X.size(); ++i) {
      const auto at = std::find(p.X.begin(), p.X.end(), f.Data.X[i]);
      ASSERT_NE(at, p.X.end());
      p.Y[static_cast<std::size_t>(at - p.X.begin())] = f.Data.Y_Calc[i];
    }
    const float exact = c.tof.setup.Peaks[0].Intensity;
    c.tof.setup.Peaks[0].Intensity = exact * 1.02f;
    c.tof.setup.Ncyc = 30;
    tof_profile_fitting(c, failed);
    testing::internal::GetCapturedStderr();
    ASSERT_LT(c.tof.fit.Fit_Chi2, 1.0e-5f);
    EXPECT_EQ(failed, 1);
    EXPECT_NEAR(c.tof.setup.Peaks[0].Intensity, exact, 1.0e-3f * exact);
  }
}

// A fit takes as many peaks as its 3000 parameters hold: 301 peaks are
// read and fitted, 500 refused with the line.
TEST(TofFit, PeaksAsManyAsTheParameterVectorHolds) {
  const Work_Folder w("tof_many");
  const fs::path& dir = w.dir;
  for (const int npeak : {301, 500}) {
    std::ofstream f(dir / "many.pik");
    f << "many\n 10000 11000 2 " << npeak << " 30 10 0 0 0 50 0 0\n7000\n";
    for (int g = 0; g < 6; ++g) f << "0 0\n";
    f << "10000 20 1\n11000 20 1\n";
    for (int k = 0; k < npeak; ++k) f << 10000 + k << " 0 0 0 0 0 0 0 0 0 0 0\n";
    f.close();
    std::vector<Tof_Pik_Block> blocks;
    std::string why;
    const bool read = read_tof_pik((dir / "many.pik").string(), blocks, why);
    EXPECT_EQ(read, npeak == 301) << why;
    if (npeak == 500) {
      EXPECT_NE(why.find("line 2:  ! Wrong PIK file format ! (more than 3000 parameters"), std::string::npos) << why;
    }
  }
  {
    Cardomex c = fresh();
    one_peak_fit(c, dir / "many.xy", 2);
    auto& s = c.tof.setup;
    for (int k = 0; k < 300; ++k) s.Peaks.push_back({10002.0f + 3.0f * static_cast<float>(k), 0, 0, 0, 0, 0, 1, {}});
    c.tof.n_fit_peaks = c.tof.npeak = 301;
    c.tof.control_file_mode = true;
    testing::internal::CaptureStderr();
    int failed = 0;
    tof_profile_fitting(c, failed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("Too many peaks"), std::string::npos) << said;
    EXPECT_EQ(c.tof.fit.Nact, 301);
    EXPECT_TRUE(c.tof.peak_profiles.empty()) << "no single-peak profiles beyond 15 peaks";
  }
}

// A fit of 15 peaks at most leaves each peak's profile alone on the
// background: with one peak, the calculated profile itself.
TEST(TofFit, SinglePeakProfilesOfAFit) {
  const Work_Folder w("tof_sub");
  Cardomex c = fresh();
  one_peak_fit(c, w.dir / "sub.xy", 2);
  testing::internal::CaptureStderr();
  int failed = 0;
  tof_profile_fitting(c, failed);
  testing::internal::GetCapturedStderr();
  const auto& T = c.tof;
  ASSERT_EQ(T.peak_profiles.size(), 1u);
  ASSERT_EQ(T.peak_profiles[0].size(), T.x.size());
  for (std::size_t i = 0; i < T.x.size(); i += 20) EXPECT_NEAR(T.peak_profiles[0][i], T.ycalc[i], 1e-3 * std::fabs(T.ycalc[i]) + 1e-3) << i;
}

// A run that has not converged asks "Continue ?" again after a Yes, also
// when its chi2 no longer moves.
TEST(TofFit, ContinueAskedAfterEveryRunThatDidNotConverge) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("tof_again");
  const fs::path& dir = w.dir;
  {
    Cardomex c = fresh();
    one_peak_fit(c, dir / "again.xy", 2);
    auto& s = c.tof.setup;
    s.Ncyc = 1;
    s.Glb_Par[2] = 0, s.Glb_Par[3] = 0, s.Glb_Par[4] = -1.0f;  // a variance of -1: the values stay
    s.Glb_Flags[2] = 1;
    c.tof.control_file_mode = true;
    scripted(c, "box 1 Continue ?\nbox 1 Continue ?\nbox 2 Continue ?\nbox 1 not positive", tof_profile_fitting);
    EXPECT_FALSE(c.tof.fit.Fit_Cond.Reached);
  }
}

// A data file whose name has no dot gives the fit's files no base name:
// "_PF.new", "_TOF.prf" and "_PF.REF" in the current folder.
TEST(TofFit, DataFileWithoutDotNamesTheFilesByTheirEndsAlone) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const fs::path dir = fs::temp_directory_path() / ("cardomex_tof_nodot_" + std::to_string(::getpid()));
  fs::create_directories(dir / "data");
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  {
    Cardomex c = one_tof_peak(dir / "data" / "nickel");
    int failed = 0;
    tof_profile_fitting(c, failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(c.tof.file_code, "");
    for (const char* f : {"_PF.new", "_TOF.prf", "_PF.REF"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const char* f : {"nickel_PF.new", "nickel_TOF.prf", "nickel_PF.REF"})
      EXPECT_FALSE(fs::exists(dir / "data" / f)) << f;
  }
  fs::current_path(home);
  fs::remove_all(dir);
}

// With a diffractometer chosen in the fitting set-up the FWHM and IRF
// curves ask nothing and are drawn over the previous range, whatever the
// last dialog of the program answered.
TEST(TofFit, DiffractometerPresetSkipsTheCurveDialogs) {
  const Work_Folder w("tof_preset");
  const fs::path& dir = w.dir;
  {
    Cardomex c = fresh();
    c.working_directory = dir.string() + "/";
    c.dlg.diffractometer_choice = 2;
    c.dlg.caglioti_u = 0.01f, c.dlg.caglioti_v = -0.01f, c.dlg.caglioti_w = 0.02f, c.dlg.caglioti_z = 0;
    c.dlg.irf_u = 0.01f, c.dlg.irf_v = -0.01f, c.dlg.irf_w = 0.02f, c.dlg.irf_x = 0.01f, c.dlg.irf_y = 0.001f;
    c.irf.caglioti_min = 20, c.irf.caglioti_max = 22, c.irf.irf_min = 30, c.irf.irf_max = 31;
    c.irf.IRESO = 1;
    for (const bool last_answer : {false, true}) {
      c.dlg.dialog_accepted = last_answer;  // left by an earlier, unrelated dialog
      fs::remove(dir / "caglioti.xy"), fs::remove(dir / "IRF_HG.xy");
      fwhm_calculation(c);
      std::ifstream cag(dir / "caglioti.xy");
      std::vector<std::string> rows;
      for (std::string l; std::getline(cag, l);) rows.push_back(l);
      ASSERT_EQ(rows.size(), 3u + 3) << last_answer;
      EXPECT_EQ(rows[2], "!   20.0   1.0  22.0");
      EXPECT_EQ(rows[3].substr(0, 7), "  20.00");
      irf_calculation(c);
      std::ifstream hg(dir / "IRF_HG.xy");
      rows.clear();
      for (std::string l; std::getline(hg, l);) rows.push_back(l);
      ASSERT_EQ(rows.size(), 7u + 2) << last_answer;
      EXPECT_EQ(rows[8].substr(0, 7), "  31.00");
    }
  }
}

// The head of the Caglioti curve file names the resolution in memory (UINS,
// VINS, WINS, ZINS); its widths come from the fit's U, V, W, Z, which a
// diffractometer preset sets alone.
TEST(TofFit, CagliotiFileHeadNamesTheResolutionInMemory) {
  const Work_Folder w("cag_head");
  Cardomex c = fresh();
  c.working_directory = w.dir.string() + "/";
  c.dlg.diffractometer_choice = 1;
  c.dlg.caglioti_u = 0.01f, c.dlg.caglioti_v = -0.01f, c.dlg.caglioti_w = 0.02f, c.dlg.caglioti_z = 0;
  c.dlg.irf_u = 0.05f, c.dlg.irf_v = 0.06f, c.dlg.irf_w = 0.07f, c.dlg.irf_z = 0.08f;
  c.irf.caglioti_min = 20, c.irf.caglioti_max = 20;
  fwhm_calculation(c);
  std::ifstream cag(w.dir / "caglioti.xy");
  std::vector<std::string> rows;
  for (std::string l; std::getline(cag, l);) rows.push_back(l);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "! Instrumental resolution fonction: U =  0.0500 V =  0.0600 W =  0.0700 Z =  0.0800");
  const double t = std::tan(10 * 3.141592653589793 / 180);
  EXPECT_NEAR(std::stod(rows[3].substr(8)), std::sqrt(0.01 * t * t - 0.01 * t + 0.02), 1e-4);
}

// A resolution file read hands its U, V, W to the constant-wavelength fit:
// the FWHM curve drawn afterwards without a dialog (a diffractometer
// chosen) follows them, no longer the preset, and the fit's switches are
// cleared, so the curve dialog offers the resolution's values.
TEST(TofFit, ResolutionReadGivesTheCagliotiCurveItsWidths) {
  const Work_Folder w("cag_after_irf");
  Cardomex c = fresh();
  c.working_directory = w.dir.string() + "/";
  c.dlg.diffractometer_choice = 1;
  c.dlg.caglioti_u = 0.01f, c.dlg.caglioti_v = -0.01f, c.dlg.caglioti_w = 0.02f, c.dlg.caglioti_z = 0;
  c.dlg.fit_refined_uvwz = true;  // a fit that refined all four before
  c.irf.caglioti_min = 20, c.irf.caglioti_max = 20;
  std::ofstream(w.dir / "d1b.irf") << "D1B resolution\nJOBT  NEUTRON\n 0.05 0.06 0.07 0.0 0.0 0.0\n";
  auto& r = c.irf;
  r.IRESO = 1, r.tof_data = false, r.twotheta_data = true, r.read_ok = true;
  r.irf_file = (w.dir / "d1b.irf").string();
  read_irf_file(c, "no");
  ASSERT_TRUE(r.read_ok);
  EXPECT_FALSE(c.dlg.fit_refined_uvwz);
  ASSERT_TRUE(tof_command(c, 623));  // "FWHM calculation (Caglioti formula)"
  std::ifstream cag(w.dir / "caglioti.xy");
  std::vector<std::string> rows;
  for (std::string l; std::getline(cag, l);) rows.push_back(l);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "! Instrumental resolution fonction: U =  0.0500 V =  0.0600 W =  0.0700 Z =  0.0000");
  const double t = std::tan(10 * 3.141592653589793 / 180);
  EXPECT_NEAR(std::stod(rows[3].substr(8)), std::sqrt(0.05 * t * t + 0.06 * t + 0.07), 1e-4) << rows[3];
}

// IRESO -1: H from U, V, W and the mixing of the law split by the TCH
// relations; a zero width gives zero widths, a mixing outside 0..1 ends the
// curves with their "problem" line.
TEST(TofFit, MixingLawWidthsAndTheirCurves) {
  const Work_Folder w("irf_mixing", false);
  const fs::path& dir = w.dir;
  Cardomex c = fresh();
  c.working_directory = dir.string() + "/";
  c.dlg.diffractometer_choice = 2;  // no range dialog
  c.irf.IRESO = -1, c.irf.irf_min = 30, c.irf.irf_max = 32;
  struct Case {
    float w, eta0;
    bool problem;
  } cases[] = {{0.0f, 0.5f, false}, {0.01f, 0.5f, false}, {0.01f, 1.5f, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.w) + " " + std::to_string(k.eta0));
    c.dlg.irf_u = c.dlg.irf_v = c.dlg.irf_y = c.dlg.irf_z = 0, c.dlg.irf_w = k.w, c.dlg.irf_x = k.eta0;
    irf_calculation(c);
    std::ifstream g(dir / "IRF_HG.xy"), l(dir / "IRF_HL.xy");
    std::vector<std::string> G, L;
    for (std::string t; std::getline(g, t);) if (t[0] != '!') G.push_back(t);
    for (std::string t; std::getline(l, t);) if (t[0] != '!') L.push_back(t);
    if (k.problem) {
      ASSERT_EQ(G.size(), 1u);
      EXPECT_EQ(G[0], "  30.00 problem");
      continue;
    }
    ASSERT_EQ(G.size(), 3u);
    ASSERT_EQ(L.size(), 3u);
    const float hg = std::stof(G[1].substr(8)), hl = std::stof(L[1].substr(8));
    if (k.w == 0) {
      EXPECT_EQ(G[1], "  31.00   0.0000");
      EXPECT_EQ(L[1], "  31.00   0.0000");
      continue;
    }
    // the Voigt of these widths has the law's H and mixing
    const double H5 = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                      4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
    const double H = std::pow(H5, 0.2), q = hl / H;
    EXPECT_NEAR(H, 0.1, 2e-4);
    EXPECT_NEAR(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 0.5, 2e-3);
  }
}

// The report of a resolution file keeps each keyword's text from column 5,
// after its label, with the blanks of the file.
TEST(TofFit, ResolutionReportKeywordTexts) {
  const Work_Folder w("irf_texts", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "d1b.irf").string();
  std::ofstream(path) << "resolution\nJOBT  NEUT\nRKK  0.5\nGEOM BRAG\n0.01 -0.02 0.03 0.04 0.05 0.06\n";
  Cardomex c = fresh();
  auto& r = c.irf;
  r.IRESO = 1, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = true;
  read_irf_file(c, "no");
  ASSERT_TRUE(r.read_ok);
  const auto L = irf_info_lines(c);
  for (const char* line : {" JOBT   NEUT", " RKK   0.5", " GEOM  BRAG"})
    EXPECT_NE(std::find(L.begin(), L.end(), line), L.end()) << line;
}

// A table file: its WAVE line gives one, two or three values; an unreadable
// one clears read_ok and the table is read on; a bad count or point line
// names what failed.
TEST(TofFit, ResolutionTableFileAndItsWaveLine) {
  const Work_Folder w("irf_table", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "table.irf").string();
  struct Case {
    const char* wave;
    bool ok;
    float w1, w2, ratio;
    int points;
  } cases[] = {
      {"WAVE 1.5406\n", true, 1.5406f, 1.5406f, 1.0f, 2},
      {"WAVE 1.5406 1.5444\n", true, 1.5406f, 1.5444f, 0.5f, 2},
      {"WAVE 1.5406 1.5406\n", true, 1.5406f, 1.5406f, 1.0f, 2},
      {"WAVE 1.5406 1.5444 0.48\n", true, 1.5406f, 1.5444f, 0.48f, 2},
      {"WAVE 1.54x\n", false, 9, 9, 9, 2},
      {"", true, 9, 9, 9, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.wave);
    std::ofstream(path) << "table\n! 2theta HG HL\n" << k.wave << "2\n10.0 0.05 0.01\n100.0 0.08 0.02\n";
    Cardomex c = fresh();
    auto& r = c.irf;
    r.wave1 = r.wave2 = r.wave_ratio = 9;
    r.IRESO = 4, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = true;
    read_irf_file(c, "no");
    EXPECT_EQ(r.read_ok, k.ok);
    EXPECT_TRUE(r.irf_loaded);
    EXPECT_FLOAT_EQ(r.wave1, k.w1);
    EXPECT_FLOAT_EQ(r.wave2, k.w2);
    EXPECT_FLOAT_EQ(r.wave_ratio, k.ratio);
    ASSERT_EQ(r.n_ireso_4, k.points);
    EXPECT_FLOAT_EQ(r.HG_IRESO_4[1], 0.08f);
  }
}

// A resolution file chosen with the menu command: its WAVE line gives the
// program's wavelengths, those the fit dialog, its result tables and the
// intrinsic components use; a file without one leaves them.
TEST(TofFit, ResolutionWaveLineGivesTheProgramsWavelengths) {
  const Work_Folder w("irf_wave_program", false);
  const std::string path = (w.dir / "cw.irf").string();
  struct Case {
    const char* wave;
    float w1, w2, ratio;
  } cases[] = {
      {"WAVE 0.70926 0.71354\n", 0.70926f, 0.71354f, 0.5f},
      {"WAVE 1.5406\n", 1.5406f, 1.5406f, 1.0f},
      {"WAVE 1.78892 1.79285 0.45\n", 1.78892f, 1.79285f, 0.45f},
      {"", 1.0f, 2.0f, 0.25f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.wave);
    std::ofstream(path) << "laboratory diffractometer\nJOBT XRAY\n" << k.wave << "0.01 -0.002 0.003 0.0 0.02 0.0\n";
    Cardomex c = fresh();
    c.default_wavelength = 1.0f, c.second_wavelength = 2.0f, c.lambda_ratio = 0.25f;
    // the kind dialog: "IRESO =  2" (item 3), OK (item 8)
    scripted(c, "selector " + path + "\nfield 3 0 1\nbutton 8 0\n", [](Cardomex& cc, int&) { tof_command(cc, 625); });
    ASSERT_EQ(c.irf.IRESO, 2);
    EXPECT_TRUE(c.irf.read_ok);
    EXPECT_FLOAT_EQ(c.default_wavelength, k.w1);
    EXPECT_FLOAT_EQ(c.second_wavelength, k.w2);
    EXPECT_FLOAT_EQ(c.lambda_ratio, k.ratio);
  }
}

// A table file: its first line after the comments is the WAVE line or
// begins the count; the count and each point are read free, over as many
// lines as their values take, each from a line of its own.
TEST(TofFit, ResolutionTableCountAndPointsReadFree) {
  const Work_Folder w("irf_table_layout", false);
  const std::string path = (w.dir / "table.irf").string();
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    int points;
  } cases[] = {
      {"as laid out", "! c\n# c\n2\n10.0 0.05 0.01\n100.0 0.08 0.02\n", true, 2},
      {"a fourth number on a point line", "2\n10.0 0.05 0.01 7\n100.0 0.08 0.02\n", true, 2},
      {"an empty line before the count", "! c\n\n2\n10.0 0.05 0.01\n100.0 0.08 0.02\n", true, 2},
      {"a point over two lines", "2\n10.0 0.05\n  0.01\n\n100.0 0.08 0.02\n", true, 2},
      {"the count after the WAVE line and an empty one", "WAVE 1.54\n\n2\n10.0 0.05 0.01\n100.0 0.08 0.02\n", true, 2},
      {"a lower-case wave line read as the count", "wave 1.54\n2\n10.0 0.05 0.01\n100.0 0.08 0.02\n", false, 0},
      {"a comment among the points", "2\n10.0 0.05 0.01\n! c\n100.0 0.08 0.02\n", false, 1},
      {"the count line only", "2\n", false, 0},
      {"a count of zero", "0\n", true, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(path) << "table\n" << k.body;
    Cardomex c = fresh();
    auto& r = c.irf;
    r.IRESO = 4, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = true;
    testing::internal::CaptureStderr();
    read_irf_file(c, "no");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.read_ok, k.ok);
    EXPECT_EQ(r.n_ireso_4, k.points);
    EXPECT_EQ(static_cast<int>(r.HG_IRESO_4.size()), k.points);
    if (k.ok && r.HG_IRESO_4.size() == 2) {
      EXPECT_FLOAT_EQ(r.X_IRESO_4[0], 10.0f);
      EXPECT_FLOAT_EQ(r.HL_IRESO_4[0], 0.01f);
      EXPECT_FLOAT_EQ(r.HG_IRESO_4[1], 0.08f);
    }
  }
}

// A keyword file is read line by line up to its coefficient line: what
// follows it is not read, an empty line there ends the read as a bad
// coefficient line, and an ASYM line reaches the fit even when the read
// fails after it.
TEST(TofFit, KeywordFileReadUpToItsCoefficientLine) {
  const Work_Folder w("irf_order", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "cw.irf").string();
  struct Case {
    const char* name;
    const char* body;
    bool ok, geom;
    float S_L, W = 0.3f;
  } cases[] = {
      {"after the coefficients", "ASYM 0.01 0.02\n0.1 0.2 0.3 0.4 0.5 0.6\nASYM 0.05 0.06\nGEOM DEBY\n", true, false, 0.01f},
      {"empty line", "JOBT XR\n\nGEOM BRAG\n0.1 0.2 0.3 0.4 0.5 0.6\n", false, false, 0.0f},
      {"bad coefficients", "! comment\nASYM 0.03 0.04\n0.1 0.2 three\n", false, false, 0.03f},
      // the keywords read, the coefficients as they were
      {"no coefficient line", "JOBT XR\nGEOM BRAG\n", true, true, 0.0f, 0.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(path) << "resolution\n" << k.body;
    Cardomex c = fresh();
    auto& r = c.irf;
    r.IRESO = 1, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = true;
    read_irf_file(c, "no");
    EXPECT_EQ(r.read_ok, k.ok);
    EXPECT_FLOAT_EQ(r.S_L, k.S_L);
    EXPECT_FLOAT_EQ(cwl_module(c).setup.S_L, k.S_L) << "the fit's S_L";
    const auto L = irf_info_lines(c);
    EXPECT_EQ(std::any_of(L.begin(), L.end(), [](const std::string& l) { return l.rfind(" GEOM", 0) == 0; }), k.geom);
    if (k.ok) {
      EXPECT_FLOAT_EQ(c.dlg.irf_w, k.W);
      EXPECT_TRUE(r.irf_loaded);
    }
  }
}

// A time-of-flight resolution file hands its widths to the time-of-flight
// fit and, as every keyword file, leaves the nine global parameters of the
// constant-wavelength fit fixed; a file without the bank asked changes no
// switch.
TEST(TofFit, TofResolutionFileFixesTheConstantWavelengthGlobals) {
  const Work_Folder w("irf_tof", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "bank.irf").string();
  std::ofstream(path) << "bank file\nD2TOF 7000.0\nSIGMA 1 2 3\nEND\nSIGMA 4 5 6\nEND\n";
  Cardomex c = fresh();
  auto& r = c.irf;
  auto& s = cwl_module(c).setup;
  struct Case {
    bool multi;
    int bank;
    bool read, cleared;
    float sig0;
  } cases[] = {{false, 1, true, true, 1}, {true, 2, true, true, 4}, {true, 3, false, false, 4}};
  for (const auto& k : cases) {
    s.Glb_Flags.fill(1), s.Ka_Ratio_Flag = 1, s.Asym_Flags.fill(1);
    r.IRESO = 5, r.tof_data = true, r.twotheta_data = false, r.irf_file = path, r.read_ok = true;
    r.multi_bank = k.multi, r.bank_number = k.bank;
    testing::internal::CaptureStderr();
    read_irf_file(c, "no");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.read_ok, k.read) << k.bank;
    EXPECT_FLOAT_EQ(c.tof.setup.d2tof, 7000.0f);
    EXPECT_FLOAT_EQ(c.tof.setup.Glb_Par[2], k.sig0) << k.bank;
    for (int f : s.Glb_Flags) EXPECT_EQ(f, k.cleared ? 0 : 1) << k.bank;
    EXPECT_EQ(s.Ka_Ratio_Flag, k.cleared ? 0 : 1) << k.bank;
    for (int f : s.Asym_Flags) EXPECT_EQ(f, k.cleared ? 0 : 1) << k.bank;
  }
}

// The banks of a time-of-flight file are counted by their SIGMA lines: a
// last block without its END line still gives the bank asked, and an
// unreadable SIGMA keeps the values before while counting its bank.
TEST(TofFit, TofBanksCountedBySigmaLines) {
  const Work_Folder w("irf_banks", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "banks.irf").string();
  struct Case {
    const char* body;
    int bank;
    bool read;
    float sig2, gamma2;
  } cases[] = {
      {"SIGMA 1 2 3\nGAMMA 0.1 0 0\nEND\nSIGMA 4 5 6\nGAMMA 0.2 0 0\n", 2, true, 4, 0.2f},
      {"SIGMA 1 2 3\nEND\nSIGMA x 5 6\nEND\nSIGMA 7 8 9\nEND\n", 2, true, 1, 0},
      {"SIGMA 1 2 3\nEND\n", 2, false, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    std::ofstream(path) << "banks\nD2TOF 7000.0\n" << k.body;
    Cardomex c = fresh();
    auto& r = c.irf;
    r.IRESO = 5, r.tof_data = true, r.twotheta_data = false, r.irf_file = path, r.read_ok = true;
    r.multi_bank = true, r.bank_number = k.bank;
    testing::internal::CaptureStderr();
    read_irf_file(c, "no");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.read_ok, k.read);
    EXPECT_FLOAT_EQ(r.irf_sigma[0], k.sig2);
    EXPECT_FLOAT_EQ(c.tof.setup.Glb_Par[2], k.sig2);
    EXPECT_FLOAT_EQ(r.irf_gamma[0], k.gamma2);
    EXPECT_FLOAT_EQ(r.dtt1, 7000.0f);
  }
}

// The report window of a resolution file writes its lines without their
// trailing blanks; leading blanks stay.
TEST(TofFit, ResolutionReportWindowLinesAreTrimmed) {
  ASSERT_TRUE(rwkit::initialise_kit());
  const Work_Folder w("irf_window", false);
  const fs::path& dir = w.dir;
  const std::string path = (dir / "cw.irf").string();
  std::ofstream(path) << "resolution\nGEOM BRAG   \n0.01 -0.02 0.03 0.04 0.05 0.06\n";
  Cardomex c = fresh();
  auto& r = c.irf;
  r.IRESO = -1, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = true;
  read_irf_file(c, "yes");
  ASSERT_TRUE(r.read_ok);
  const std::string shown = rwkit::window_text(r.report_window);
  std::istringstream in(shown);
  bool law = false, geom = false;
  for (std::string l; std::getline(in, l);) {
    if (l != " ") {
      EXPECT_TRUE(l.empty() || l.back() != ' ') << "[" << l << "]";
    }
    law = law || l == "   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS";
    geom = geom || l == " GEOM  BRAG";
  }
  EXPECT_TRUE(law) << shown;
  EXPECT_TRUE(geom) << shown;
}

// What a resolution file of each kind holds is read as its kind says: a
// number too large for an integer in a keyword's text or after the
// coefficient line refuses nothing, a table holds up to 100 points, and a
// readable WAVE line lets the read go on after an earlier failed one.
TEST(TofFit, ResolutionFilesReadWhateverTheirOtherLinesHold) {
  const Work_Folder w("irf_kinds", false);
  const std::string path = (w.dir / "kinds.irf").string();
  auto table = [](int n) {
    std::string t = "table\n" + std::to_string(n) + "\n";
    for (int i = 0; i < n; ++i) t += std::to_string(5 + i) + ".0 0.05 0.01\n";
    return t;
  };
  struct Case {
    const char* name;
    int ireso;
    std::string body;
    bool stale, ok;
    int points;
    float W;
  } cases[] = {
      {"a large PROF number", 1, "cw\nPROF 3e10 0 0 0\n0.1 0.2 0.3 0.4 0.5 0.6\n", false, true, 0, 0.3f},
      {"a large number after the coefficients", 1, "cw\n0.1 0.2 0.3 0.4 0.5 0.6\n5e12\n", false, true, 0, 0.3f},
      {"a WAVE line after a failed read", 1, "cw\nWAVE 1.5406\n0.1 0.2 0.3 0.4 0.5 0.6\n", true, true, 0, 0.3f},
      {"a table of 80 points", 4, table(80), false, true, 80, 0},
      {"a table of 100 points", 4, table(100), false, true, 100, 0},
      {"a table of 101 points", 4, table(101), false, false, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::ofstream(path) << k.body;
    Cardomex c = fresh();
    auto& r = c.irf;
    r.IRESO = k.ireso, r.tof_data = false, r.twotheta_data = true, r.irf_file = path, r.read_ok = !k.stale;
    testing::internal::CaptureStderr();
    read_irf_file(c, "no");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.read_ok, k.ok) << err;
    EXPECT_EQ(r.irf_loaded, k.ok);
    EXPECT_EQ(r.n_ireso_4, k.points);
    if (k.ireso == 1) {
      EXPECT_FLOAT_EQ(c.dlg.irf_w, k.W);
    }
    if (!k.ok) {
      EXPECT_NE(err.find("Problem reading number of points in"), std::string::npos) << err;
    }
  }
}
