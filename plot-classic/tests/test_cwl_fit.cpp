// cardomex's constant-wavelength fit: control files read and refused with
// their line, the automatic single-peak fit on made peaks (values, files,
// the pattern left as it was), fits repeated and from control files, the
// fit curves and their files (only this run's peak files removed), the
// simulation and the width decomposition.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/fit_backups.h"

namespace fs = std::filesystem;
using namespace cardomex;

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

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> v;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

class CwlFit : public testing::Test {
 protected:
  fs::path dir, old;
  void SetUp() override {
    ASSERT_TRUE(rwkit::initialise_kit());
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("cwl_fit_" + std::to_string(::getpid()) + "_" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // A run holding one pattern: peaks (position, area, FWHM, eta) on 50 + 2 x
  // from 20 to 40 degrees, 0.01 a step, written to `name` and read back;
  // unless `exact`, 0.05 sigma is added and taken off point by point, so
  // that a fit does not end at a Chi2 of zero.
  Cardomex run(const std::vector<std::array<float, 4>>& peaks, const std::string& name = "made.xy",
               bool doublet = false, bool exact = false) {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    std::ofstream o(dir / name);
    for (int i = 0; i <= 2000; ++i) {
      const float x = 20.0f + 0.01f * static_cast<float>(i);
      float y = 50 + 2 * x;
      for (const auto& p : peaks) {
        y += pv(x, p[0], p[1], p[2], p[3]);
        if (doublet) {
          const float p2 = 2 * std::asin(1.54439f / 1.540598f * std::sin(p[0] * 3.14159265f / 360)) * 180 / 3.14159265f;
          y += pv(x, p2, 0.5f * p[1], p[2], p[3]);
        }
      }
      if (!exact) y += (i % 2 ? 0.05f : -0.05f) * std::sqrt(y);
      o << x << " " << y << "\n";
    }
    o.close();
    c.current_file = (dir / name).string();
    c.current_format = 1;
    lecture_fichier(c);
    EXPECT_TRUE(c.data_read_ok);
    return c;
  }

  // The run's main window opened on the zoom [xmin, xmax] x [ymin, ymax]
  // and drawn.
  static void shown_zoomed(Cardomex& c, float xmin, float xmax, float ymin, float ymax) {
    rw_main(c, false);
    c.zoom_xmin = xmin, c.zoom_xmax = xmax, c.zoom_ymin = ymin, c.zoom_ymax = ymax, c.zoom_on = true;
    dessin(c);
  }

  // "made_PF.XRF": the automatic fit of one peak of "made.xy" at 30 degrees.
  void made_profile_file() {
    Cardomex first = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
    rw_main(first, false);
    first.zoom_xmin = 28.5f, first.zoom_xmax = 31.5f, first.zoom_ymin = 0, first.zoom_ymax = 400, first.zoom_on = true;
    EXPECT_EQ(rw_control(first, 616), 1);
    rwkit::destroy_window(first.main_window);
    ASSERT_TRUE(fs::exists(dir / "made_PF.XRF"));
  }

  // A run that has read and shows the profile file `xrf`.
  Cardomex shown_profile_file(const fs::path& xrf) {
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    c.current_file = xrf.string();
    c.current_format = 100;
    lecture_rietveld_file(c);
    EXPECT_TRUE(c.data_read_ok);
    rw_main(c, false);
    dessin(c);
    return c;
  }

  // The profile-fitting command, the offered resolution file refused and
  // the parameter dialog ended by `end`; a fit of one wavelength, its end
  // told in a box.
  void fit_profile_file(Cardomex& c, rwkit::DialogAnswer::End end) {
    const bool fit = end == rwkit::DialogAnswer::End::Enter;
    wkit::Script s;
    std::string why;
    ASSERT_TRUE(wkit::parse_script(fit ? "selector\nbox 1 Convergence Reached!\n" : "selector\n", s, why)) << why;
    wkit::set_script(s);
    rwkit::set_dialog_answers({{fit ? std::vector<std::pair<int, std::string>>{{8, "0"}}
                                    : std::vector<std::pair<int, std::string>>{},
                                end}});
    EXPECT_EQ(rw_control(c, 612), 1);
    EXPECT_EQ(rwkit::dialog_answers_left(), 0u) << "the dialog, not the picking";
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
    rwkit::end_dialog_answers();
    wkit::end_script();
  }
};

}  // namespace

TEST_F(CwlFit, FileNames) {
  const std::array<const char*, 3> cases[] = {{"/d/run.dat", "/d/run", "/d/run_PF.XRF"},
                                              {"/d/run_PF.dat", "/d/run_PF", "/d/run_PF.XRF"},
                                              {"run", "cdmx", "cdmx_PF.XRF"},
                                              {"/d.x/run", "cdmx", "cdmx_PF.XRF"},
                                              {"a.b.xy", "a.b", "a.b_PF.XRF"}};
  for (const auto& [name, code, xrf] : cases) {
    EXPECT_EQ(cwl_file_code(name), code) << name;
    EXPECT_EQ(cwl_result_file(name), xrf) << name;
  }
  EXPECT_EQ(cwl_format_of_inst(10), 1);
  EXPECT_EQ(cwl_format_of_inst(0), 2);
  EXPECT_EQ(cwl_format_of_inst(2), -1);
  EXPECT_EQ(cwl_inst_of_format(1), 10);
}

TEST_F(CwlFit, ControlFileWithCommentsAndTwoBlocks) {
  std::ofstream(dir / "two.pik") << "! a comment before the title\n"
                                    "First block\n"
                                    "  ! between title and line 2\n"
                                    "  27.0 33.0  2 1 20 0 10 1 1 0 50 0 0. 1\n"
                                    "1.540598 1.54439\n"
                                    "0.5 1\n0.0 0\n0.000001 0\n0 0\n0 0\n0.01 1\n0 0\n0.3 1\n0 0\n"
                                    "! background\n"
                                    "27.0 110.0 1\n33.0 120.0 1\n"
                                    "30.0 100.0 0.1 0.0 1 1 1 0\n"
                                    "Second block\n"
                                    "20.5 21.0 2 1 10 0 10 2 0\n"
                                    "1.5406 1.5406\n"
                                    "0.5 1\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.3 1\n0 0\n"
                                    "20.0 1 1\n21.0 1 1\n20.7 5 0.1 0 1 1 1 0\n";
  std::vector<Cwl_Block> b;
  std::string why;
  ASSERT_TRUE(read_cwl_control_file((dir / "two.pik").string(), b, why)) << why;
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].title, "First block");
  EXPECT_EQ(b[0].Jobt, 1);
  EXPECT_EQ(b[0].Cont, 1);
  EXPECT_EQ(b[0].Irf, 1);
  EXPECT_EQ(b[0].setup.Corr, 50);
  EXPECT_FLOAT_EQ(b[0].setup.Ka_Ratio, 0.5f);
  EXPECT_EQ(b[0].setup.Ka_Ratio_Flag, 1);
  EXPECT_EQ(b[0].setup.D_L, 0.0f);  // 1e-6 is taken as 0
  ASSERT_EQ(b[0].setup.Peaks.size(), 1u);
  EXPECT_FLOAT_EQ(b[0].setup.Peaks[0].Position, 30.0f);
  // A single-wavelength job: the ratio is 0 and fixed, whatever the file says.
  EXPECT_EQ(b[1].Jobt, 2);
  EXPECT_EQ(b[1].setup.Ka_Ratio, 0.0f);
  EXPECT_EQ(b[1].setup.Ka_Ratio_Flag, 0);
  // The range takes in the background points.
  EXPECT_FLOAT_EQ(b[1].setup.Ang_init, 20.0f);
  EXPECT_FLOAT_EQ(b[1].setup.Ang_fin, 21.0f);
}

// An optional item of line 2 that is not a number ends the optional items:
// it and those after it count as missing, the block is read.
TEST_F(CwlFit, ControlFileOptionalItemThatDoesNotReadIsMissing) {
  const std::string rest = "1.5406 1.5406\n0 0\n0 0\n0 0\n0 0\n0 0\n0.01 1\n0 0\n0.3 1\n0 0\n"
                           "27.0 110.0 1\n33.0 120.0 1\n30.0 100.0 0.1 0.0 1 1 1 0\n";
  struct Case {
    std::string line2;
    int weight, corr, irf;
  };
  const Case cases[] = {{"27 33 2 1 20 0 10 2 0 1 40 0 0 x", 1, 40, 0},
                        {"27 33 2 1 20 0 10 2 0 1 forty 0 0 1", 1, 50, 0},
                        {"27 33 2 1 20 0 10 2 - 1 40 0 0 1", 0, 50, 0},
                        {"27 33 2 1 20 0 10 2 0 1 40 0 0 1", 1, 40, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line2);
    std::ofstream(dir / "opt.pik") << "T\n" << k.line2 << "\n" << rest;
    std::vector<Cwl_Block> b;
    std::string why;
    ASSERT_TRUE(read_cwl_control_file((dir / "opt.pik").string(), b, why)) << why;
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Cont, 0);
    EXPECT_EQ(b[0].setup.Weight, k.weight);
    EXPECT_EQ(b[0].setup.Corr, k.corr);
    EXPECT_EQ(b[0].Irf, k.irf);
  }
}

TEST_F(CwlFit, ControlFileErrorsNameTheLine) {
  const std::string globals = "0 0\n0 0\n0 0\n0 0\n0 0\n0.01 1\n0 0\n0.3 1\n0 0\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "line 0: ! read title"},
      {"T\n27 33 2 1\n", "line 2: ! read ain, afin"},
      {"T\n27 33 2 1 20 0 2 2\n1.54 1.54\n", "line 2: !  Format non compatible"},
      {"T\n27 33 101 1 20 0 10 2\n", "line 2:  ! WARNING: too many background"},
      {"T\n27 33 2 1 20 0 10 2\nx 1.54\n", "line 3:  ! Wrong PIK file format ! (expected: Lambda1"},
      {"T\n27 33 2 1 20 0 10 2\n1.54 1.54\n0 0\n0 0\n", "line 5:  ! Wrong PIK file format ! (expected: value and code of global parameter 3"},
      {"T\n27 33 2 1 20 0 10 2\n1.54 1.54\n" + globals + "27 1 1\n", "line 13:  ! Wrong PIK file format ! (expected: 2theta, height and code of background point 2"},
      {"T\n27 33 2 1 20 0 10 2\n1.54 1.54\n" + globals + "27 1 1\n33 1 1\n30 100\n", "line 15:  ! Wrong PIK file format ! (expected: position"},
      {"T\n27 33 2 1 20 0 10 2 1\n1.54 1.54\n" + globals + "27 1 1\n33 1 1\n30 100 0.1 0 1 1 1 0\n",
       "another fit block is announced"},
  };
  for (const auto& [text, what] : cases) {
    std::ofstream(dir / "bad.pik") << text;
    std::vector<Cwl_Block> b;
    std::string why;
    EXPECT_FALSE(read_cwl_control_file((dir / "bad.pik").string(), b, why)) << text;
    EXPECT_NE(why.find(what), std::string::npos) << why;
    EXPECT_EQ(why.rfind("bad.pik, line ", 0), 0u) << why;
  }
}

// One peak fitted from its range alone: values near those made, the files
// of the fit, the pattern as it was; the result file read back as a
// profile.
TEST_F(CwlFit, SinglePeakFit) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  const std::vector<float> before = c.pat[0].Y;
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  EXPECT_TRUE(m.fit.Fit_Cond.Reached) << m.fit.Message;
  const auto& v = m.fit.Fit_Vector.Values;
  const int p = m.fit.Nbac + 9;
  EXPECT_NEAR(v[p], 30.0f, 1e-3);
  EXPECT_NEAR(v[p + 1], 120.0f, 1.0);
  EXPECT_NEAR(m.fit.Work[0].Fwhm, 0.25f, 2e-3);
  EXPECT_NEAR(m.fit.Work[0].Eta, 0.4f, 0.01);
  EXPECT_TRUE(m.fit.Degree_Factor_Product) << "theta by the single-precision 0.017453292";
  EXPECT_EQ(c.pat[0].nombre_de_points, 2001);
  EXPECT_EQ(c.pat[0].Y, before);
  // The range: first point above 28.5 to the last one up to 31.5.
  EXPECT_NEAR(m.fit.Bac_Pos.front(), 28.51f, 1e-4);
  EXPECT_NEAR(m.fit.Bac_Pos.back(), 31.5f, 1e-4);
  for (const char* f : {"made_PF.new", "made_PF.XRF", "made_PF.OUT", "made_PF.REF", "made_PF.RST"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  // The listing's banner names the fitting program alone.
  const std::string listing = slurp(dir / "made_PF.OUT");
  EXPECT_EQ(listing.find(" \n \n            ------------------------------------ \n                  --- PROGRAM: MORDAX ---\n"), 0u)
      << listing.substr(0, 300);
  // The rewritten control file reads back with the refined values.
  std::vector<Cwl_Block> b;
  std::string why;
  ASSERT_TRUE(read_cwl_control_file((dir / "made_PF.new").string(), b, why)) << why;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].title, " => TITLE: made.xy") << "the title line whole";
  EXPECT_EQ(b[0].Jobt, 2);
  EXPECT_NEAR(b[0].setup.Peaks[0].Position, v[p], 1e-5);
  EXPECT_NEAR(b[0].setup.Peaks[0].Intensity, v[p + 1], 0.01);
  // The result window: the peak row with its widths, the agreement factors.
  const auto& W = m.result_lines;
  // the agreement factors' head and values at the full width of 256
  std::string head = "!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ";
  head.resize(256, ' ');
  const auto row = std::find(W.begin(), W.end(), head);
  ASSERT_NE(row, W.end());
  ASSERT_NE(row + 1, W.end());
  EXPECT_EQ((row + 1)->size(), 256u);
  float rp = 0, rwp = 0;
  std::istringstream(*(row + 1)) >> rp >> rwp;
  EXPECT_LT(rp, 1.0f);
  EXPECT_EQ(W.back(), std::string(80, '*'));
  // The result table: a header of 6 lines and one row with d.
  const auto rst = lines_of(dir / "made_PF.RST");
  ASSERT_EQ(rst.size(), 7u);
  EXPECT_NE(rst[4].find("d(A)"), std::string::npos);
  // The result file is a fit profile for the reader.
  Cardomex r;
  r.command_file_mode = true;
  allocate_arrays(r);
  init_param(r);
  r.current_file = (dir / "made_PF.XRF").string();
  r.current_format = 100;
  lecture_rietveld_file(r);
  ASSERT_TRUE(r.data_read_ok);
  EXPECT_EQ(r.nb_patterns, 5);
  EXPECT_EQ(r.pat[0].nombre_de_points, 300);
  ASSERT_EQ(r.pat[4].nombre_de_points, 1);
  EXPECT_NEAR(r.pat[4].X[0], v[p], 1e-4);
  // A range without enough points fits nothing.
  EXPECT_EQ(fit_single_peak_procedure(c, "CMD", 45.0f, 50.0f), 1);
}

// A range of fewer points than refined parameters goes to the fit, whose
// own report says why nothing is refined; one point alone is refused.
TEST_F(CwlFit, SinglePeakShortRanges) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, "short.xy");
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  // 29.98 .. 30.02: five points, six free parameters
  testing::internal::CaptureStderr();
  EXPECT_EQ(fit_single_peak_procedure(c, "CMD", 29.975f, 30.025f), 1);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("5 points for 6 refined parameters"), std::string::npos) << said;
  EXPECT_NEAR(m.setup.Ang_init, 29.98f, 1e-4);
  EXPECT_NEAR(m.setup.Ang_fin, 30.02f, 1e-4);
  EXPECT_EQ(c.pat[0].nombre_de_points, 2001);
  EXPECT_FALSE(fs::exists(dir / "short_PF.new"));
  // one point: no background line through it
  testing::internal::CaptureStderr();
  EXPECT_EQ(fit_single_peak_procedure(c, "CMD", 29.995f, 30.005f), 1);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("1 point(s) between 29.995 and 30.005: at least 2 are needed"), std::string::npos) << said;
}

// An exact profile ends at a Chi2 below 1e-6: the fit fails and writes no
// result; its listing holds the header and the cycles, and the result tables
// it opened are there, ".RST" with its header alone.
TEST_F(CwlFit, ExactProfileIsAFailedFit) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, "exact.xy", false, true);
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  EXPECT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 1);
  EXPECT_LT(m.fit.Fit_Chi2, 1.0e-6f);
  for (const char* f : {"exact_PF.new", "exact_PF.XRF", "exact_PF.IRF"}) EXPECT_FALSE(fs::exists(dir / f)) << f;
  const std::string listing = slurp(dir / "exact_PF.OUT");
  EXPECT_EQ(listing.find(" \n \n            ------------------------------------ \n"), 0u) << listing.substr(0, 200);
  EXPECT_NE(listing.find(" => Total number of refined parameters: "), std::string::npos);
  EXPECT_NE(listing.find(" => Number of cycles:"), std::string::npos);
  EXPECT_GT(listing.size(), listing.find(" => Total number of refined parameters: ") + 50) << "the cycles follow";
  EXPECT_EQ(slurp(dir / "exact_PF.REF"), "");
  const auto rst = lines_of(dir / "exact_PF.RST");
  ASSERT_EQ(rst.size(), 6u);
  EXPECT_EQ(rst[0], "! Cardomex profile fitting results:");
  EXPECT_EQ(rst[1], "!   data file: exact.xy");
  EXPECT_EQ(rst[5], "!" + std::string(114, '-'));
  // A fit after it adds its rows under that header.
  Cardomex d = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, "exact.xy");
  cwl_module(d).command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(d, "CMD", 28.5f, 31.5f), 0);
  EXPECT_EQ(lines_of(dir / "exact_PF.RST").size(), 7u);
  EXPECT_NE(slurp(dir / "exact_PF.REF").find(" => TITLE: "), std::string::npos);
}

// The plot title goes to the listing and the result file without its
// trailing blanks, its leading ones kept.
TEST_F(CwlFit, PlotTitleKeepsItsLeadingBlanks) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, "titled.xy");
  c.title = "   run 7, 300 K   ";
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  EXPECT_EQ(lines_of(dir / "titled_PF.XRF").at(0), " => TITLE:    run 7, 300 K");
  EXPECT_NE(slurp(dir / "titled_PF.OUT").find("\n => TITLE:    run 7, 300 K\n"), std::string::npos);
  ASSERT_FALSE(m.lsq_lines.empty());
  EXPECT_EQ(m.lsq_lines.front(), " TITLE:    run 7, 300 K");
}

// A Cu doublet: the ratio refined, the position that of K-alpha1.
TEST_F(CwlFit, SingleDoubletFit) {
  Cardomex c = run({{{35.0f, 200.0f, 0.12f, 0.3f}}}, "dbl.xy", true);
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD_CU", 34.0f, 36.0f), 0);
  const auto& v = m.fit.Fit_Vector.Values;
  const int p = m.fit.Nbac + 9;
  EXPECT_EQ(m.Jobt, 1);
  EXPECT_FLOAT_EQ(m.setup.Lambda1, 1.540598f);
  EXPECT_NEAR(v[0], 0.5f, 0.01);
  EXPECT_NEAR(v[p], 35.0f, 1e-3);
  EXPECT_NEAR(v[p + 1], 300.0f, 2.0);
}

// The set-up of the automatic fit: the iron pair from "CMD_FE", the
// wavelengths kept for an unknown ending, and a range with no count above
// 1e-9 keeping the position of the previous highest point.
TEST_F(CwlFit, SinglePeakSetupBranches) {
  Cardomex c = run({{{35.0f, 200.0f, 0.12f, 0.3f}}}, "setup.xy", true);
  auto& m = cwl_module(c);
  std::vector<float> x, y, s;
  ASSERT_TRUE(cwl_single_peak_setup(c, "CMD_FE", 34.0f, 36.0f, x, y, s));
  EXPECT_EQ(m.Jobt, 1);
  EXPECT_FLOAT_EQ(m.setup.Lambda1, 1.93608f);
  EXPECT_FLOAT_EQ(m.setup.Lambda2, 1.94002f);
  EXPECT_FLOAT_EQ(c.default_wavelength, 1.93608f);
  EXPECT_FLOAT_EQ(c.lambda_ratio, 0.5f);
  EXPECT_FLOAT_EQ(m.setup.Ka_Ratio, 0.5f);
  EXPECT_EQ(m.setup.Ka_Ratio_Flag, 1);
  const float top = m.setup.Peaks.at(0).Position;
  EXPECT_NEAR(top, 35.0f, 0.02f);
  ASSERT_TRUE(cwl_single_peak_setup(c, "CMD_XX", 34.0f, 36.0f, x, y, s));
  EXPECT_EQ(m.Jobt, 1);
  EXPECT_FLOAT_EQ(m.setup.Lambda1, 1.93608f);
  // a flat range of zero counts: the peak stays where the last one was
  auto& p = c.pat[0];
  for (int i = 0; i < p.nombre_de_points; ++i)
    if (p.X[i] > 38.0f && p.X[i] <= 39.0f) p.Y[i] = 0;
  ASSERT_TRUE(cwl_single_peak_setup(c, "", 38.0f, 39.0f, x, y, s));
  EXPECT_EQ(m.Jobt, 2);
  EXPECT_FLOAT_EQ(m.setup.Peaks.at(0).Position, top);
}

// The intrinsic-component rows of the rarer peaks: a mixing outside 0-1
// ("non Voigtian", with d* only when a wavelength is known), a Gaussian
// width below the instrument's, then a decomposed peak; an ".IPC" that
// existed gets no head.
TEST_F(CwlFit, IntrinsicComponentRowsOfTheRarerPeaks) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, "ipc.xy");
  c.irf.IRESO = 1;
  c.dlg.irf_u = c.dlg.irf_v = c.dlg.irf_x = c.dlg.irf_y = c.dlg.irf_z = 0;
  c.dlg.irf_w = 0.01f;  // HGi = 0.1 everywhere, HLi = 0
  auto& f = cwl_module(c).fit;
  f.Nbac = 2, f.Nact = 3;
  f.Work.assign(3, {});
  const float pos[] = {30, 40, 50}, H[] = {0.2f, 0.05f, 0.3f}, eta[] = {1.5f, 0.5f, 0.3f};
  for (int k = 0; k < 3; ++k) f.Fit_Vector.Values[11 + 4 * k] = pos[k], f.Work[k].Fwhm = H[k], f.Work[k].Eta = eta[k];
  namespace fio = fortran_io;
  const auto F = [](double v, int w, int d) { return fio::write_F(v, w, d); };
  for (const float wave : {1.5406f, 0.0f}) {
    c.default_wavelength = wave;
    std::vector<std::string> W, ipc;
    ASSERT_TRUE(cwl_intrinsic_components(c, false, W, ipc));
    ASSERT_EQ(ipc.size(), 7u) << wave;
    const double ds = wave > 0 ? 2 * std::sin(30.0 * 3.141592653589793 / 360) / wave : 0;
    EXPECT_EQ(ipc[0], " " + F(30, 9, 4) + (wave > 0 ? " " + F(ds, 9, 4) : std::string()) +
                          "   <<< problem: non Voigtian profile !");
    EXPECT_EQ(ipc[1], " " + F(40, 9, 4) + "   <<< problem: HG_sample negative !!");
    EXPECT_EQ(ipc[2].rfind(" " + F(50, 9, 4) + " ", 0), 0u) << ipc[2];
    EXPECT_EQ(ipc[3], " ");
    EXPECT_EQ(ipc[4].rfind("   >> Average apparent size and standard deviation (anisotropy): ", 0), 0u);
    EXPECT_EQ(ipc[5].rfind("   >> Average max strain and standard deviation (anisotropy)   : ", 0), 0u);
    EXPECT_EQ(ipc[6], "");
    EXPECT_EQ(W.size(), ipc.size() - 1 + (wave > 0 ? 26u : 24u)) << "the head in the window only";
  }
}

// A single-wavelength fit after a doublet keeps the doublet's wavelengths
// in its files; the pattern's own wavelength does not replace them.
TEST_F(CwlFit, SingleWavelengthFitKeepsTheWavelengths) {
  Cardomex c = run({{{35.0f, 200.0f, 0.12f, 0.3f}}}, "keep.xy", true);
  c.pat[0].longueur_d_onde = 2.4f;
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD_CU", 34.0f, 36.0f), 0);
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 34.0f, 36.0f), 0);
  EXPECT_EQ(m.Jobt, 2);
  EXPECT_FLOAT_EQ(m.setup.Lambda1, 1.540598f);
  EXPECT_FLOAT_EQ(m.setup.Lambda2, 1.54439f);
  const auto pik = lines_of(dir / "keep_PF.new");
  ASSERT_GE(pik.size(), 4u);
  EXPECT_EQ(pik[3], "    1.540598    1.544390  <=  Lambda1 & Lambda2");
  EXPECT_EQ(lines_of(dir / "keep_PF.XRF").at(3), " => Lambda(1&2)   :   1.54060  1.54439");
}

// The listing gives the range and the background points asked for; the
// rewritten control file the range of the points fitted.
TEST_F(CwlFit, ListingGivesTheRangeAskedFor) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  m.setup.Ang_init = 28.50390625f, m.setup.Ang_fin = 31.49609375f;
  m.setup.Bac_Points = {{28.50390625f, 110.0f}, {31.49609375f, 115.0f}};
  m.setup.Bac_Flags = {1, 1};
  m.setup.Glb_Par = {0, 0, 0, 0, 0.3f, 0};
  m.setup.Glb_Flags = {0, 0, 0, 0, 0, 0};
  TELK_Peak_Fitting::CW_Peak p;
  p.Position = 30.0f, p.Intensity = 100, p.Shift_Fwhm = 0;
  p.Flags = {1, 1, 1, 1};
  m.setup.Peaks = {p};
  m.Jobt = 2, m.fit_data_file = (dir / "made.xy").string();
  std::string why;
  ASSERT_TRUE(cwl_profile_fitting(c, c.pat[0].X, c.pat[0].Y, c.pat[0].sigY, why)) << why;
  const std::string out = slurp(dir / "made_PF.OUT");
  for (const char* line : {" => 2Theta(init)    :    28.503906\n", " => 2Theta(fin )    :    31.496094\n",
                           "           28.5039          110.0000   1\n", "           31.4961          115.0000   1\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out.substr(0, 1500);
  std::vector<Cwl_Block> b;
  ASSERT_TRUE(read_cwl_control_file((dir / "made_PF.new").string(), b, why)) << why;
  EXPECT_NEAR(b[0].setup.Ang_init, 28.51f, 1e-4);
  EXPECT_NEAR(b[0].setup.Ang_fin, 31.49f, 1e-4);
}

// A fit of three peaks from a control file: the fit curves as patterns and
// files; a second fit with two peaks removes the peak file of the first
// fit that it does not write again, and leaves a peak file of the user.
TEST_F(CwlFit, FitCurvesAndPeakFiles) {
  Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.5f}}, {{26.0f, 60.0f, 0.2f, 0.5f}}, {{27.0f, 40.0f, 0.2f, 0.5f}}}, "three.xy");
  std::ofstream(dir / "peak_9.xy") << "the user's own file\n";
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  auto setup = [&](int n) {
    m.setup.Ang_init = 24.0f, m.setup.Ang_fin = 28.0f;
    m.setup.Bac_Points = {{24.0f, 100.0f}, {28.0f, 100.0f}};
    m.setup.Bac_Flags = {1, 1};
    m.setup.Glb_Par = {0, 0, 0, 0, 0.5f, 0};
    m.setup.Glb_Flags = {0, 0, 0, 0, 0, 0};
    m.setup.Peaks.clear();
    for (int k = 0; k < n; ++k) {
      TELK_Peak_Fitting::CW_Peak p;
      p.Position = 25.0f + k, p.Intensity = 50, p.Shift_Fwhm = 0.25f;
      p.Flags = {1, 1, 1, 0};
      m.setup.Peaks.push_back(p);
    }
    m.Jobt = 2, m.fit_data_file = (dir / "three.xy").string();
  };
  setup(3);
  std::string why;
  std::vector<float> x = c.pat[0].X, y = c.pat[0].Y, s = c.pat[0].sigY;
  ASSERT_TRUE(cwl_profile_fitting(c, x, y, s, why)) << why;
  c.style[4].pen_width = 3;  // chosen for the slot the calculated curve takes
  cwl_fit_final_plot(c, 0);
  // Observed, three peaks, calculated, difference and markers.
  ASSERT_EQ(c.nb_patterns, 7);
  EXPECT_EQ(c.style[4].pen_width, 3) << "the curves set colour, marker and line, not the pen width";
  EXPECT_EQ(c.style[4].colour, 0);
  EXPECT_EQ(c.pat[0].file.short_name, "Yobs");
  EXPECT_EQ(c.pat[1].file.short_name, "peak_1.xy");
  EXPECT_EQ(c.pat[4].file.short_name, "cdmx_fit.cal");
  EXPECT_EQ(c.pat[6].file.short_name, "peaks positions");
  EXPECT_EQ(c.pat[6].nombre_de_points, 3);
  EXPECT_EQ(c.peak_marks_pattern, 7) << "the markers' pattern is recorded";
  EXPECT_EQ(c.style[0].colour, 255);
  for (const char* f : {"peak_1.xy", "peak_2.xy", "peak_3.xy", "cdmx_fit.cal", "obs_calc.xy", "peaks.xy"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_TRUE(fs::exists(dir / "cdmx_fit.dom"));
  // The curve of peak 2 is its profile on the background.
  const auto& p2 = c.pat[2];
  const auto& v = m.fit.Fit_Vector.Values;
  const int q = m.fit.Nbac + 9 + 4;
  float top = 0;
  for (int i = 0; i < p2.nombre_de_points; ++i) top = std::max(top, p2.Y[i]);
  EXPECT_GT(top, 100.0f + 0.8f * v[q + 1] / (m.fit.Work[1].Fwhm * 1.2f));
  // A line counts only within 25 half-widths of its position: 3 degrees
  // from peak 1 its curve is the background alone, 1 degree from peak 3 not.
  const auto& p1 = c.pat[1];
  ASSERT_EQ(p1.nombre_de_points, static_cast<int>(m.fit.Fit_Bgr.size()));
  EXPECT_NEAR(p1.X.back(), 28.0f, 1e-3);
  EXPECT_FLOAT_EQ(p1.Y.back(), m.fit.Fit_Bgr.back());
  EXPECT_NE(c.pat[3].Y.back(), m.fit.Fit_Bgr.back());
  // The sub-profiles are those curves; with npk 2 only the first two peaks.
  std::vector<std::vector<float>> sub;
  const int n = p1.nombre_de_points;
  cwl_sub_profile(m.fit, n, p1.X, 2, sub);
  ASSERT_EQ(sub.size(), 2u);
  for (int i = 0; i < n; i += 7) EXPECT_NEAR(sub[1][i], p2.Y[i], 1e-3f) << i;
  cwl_sub_profile(m.fit, n, p1.X, 15, sub);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_NEAR(sub[2][n - 1], c.pat[3].Y.back(), 1e-3f);
  // Again with two peaks: peak_3.xy of the first fit goes, peak_9.xy stays.
  setup(2);
  ASSERT_TRUE(cwl_profile_fitting(c, x, y, s, why)) << why;
  cwl_fit_final_plot(c, 0);
  EXPECT_TRUE(fs::exists(dir / "peak_1.xy"));
  EXPECT_FALSE(fs::exists(dir / "peak_3.xy"));
  EXPECT_EQ(slurp(dir / "peak_9.xy"), "the user's own file\n");
  // A fit of one peak draws no peak curve and keeps the peak files there.
  setup(1);
  ASSERT_TRUE(cwl_profile_fitting(c, x, y, s, why)) << why;
  cwl_fit_final_plot(c, 0);
  ASSERT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(c.pat[1].file.short_name, "cdmx_fit.cal");
  EXPECT_TRUE(fs::exists(dir / "peak_1.xy"));
  EXPECT_TRUE(fs::exists(dir / "peak_2.xy"));
}

// A repeated fit (its result shown) replaces its rows of ".RST" and of an
// ".IRF" asked for before; a first fit adds its rows.
TEST_F(CwlFit, RepeatedFitReplacesItsRows) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  EXPECT_EQ(lines_of(dir / "made_PF.RST").size(), 8u);
  m.fit_shown = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  EXPECT_EQ(lines_of(dir / "made_PF.RST").size(), 8u);
  // ".REF" gets a title and a header ahead of every fit's rows.
  const auto ref = slurp(dir / "made_PF.REF");
  int titles = 0;
  for (std::size_t at = 0; (at = ref.find(" => TITLE: ", at)) != std::string::npos; ++at) ++titles;
  EXPECT_EQ(titles, 3);
  EXPECT_FALSE(m.result_lines.empty());
}

// A result table that cannot take a fit's rows whole (the file-size limit
// reached) is left as it stood: no half-written row is added.
TEST_F(CwlFit, ResultTableKeptWholeWhenItsRowsCannotBeWritten) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  // A table longer than every file the fit replaces.
  std::string before;
  for (int i = 0; i < 4000; ++i) before += "! an earlier row of the table, kept as it is\n";
  std::ofstream(dir / "made_PF.REF") << before;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(before.size() + 40);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    std::_Exit(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f) == 0 ? 2 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fit reports the table it could not write";
  const std::string kept = slurp(dir / "made_PF.REF");
  EXPECT_TRUE(kept == before) << kept.size() << " bytes for " << before.size();
  // Without the limit the rows are added after the earlier ones.
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  const std::string after = slurp(dir / "made_PF.REF");
  EXPECT_TRUE(after.compare(0, before.size(), before) == 0);
  EXPECT_GT(after.size(), before.size());
}

// A simulation (Jobt 4) of two peaks of FWHM 0.1 at 20.8 and 21.2 over 20-22
// on a background line from 10 to 30; the first peak of the intensity given.
static void two_peak_simulation(Cwl_Module& m, float first_intensity, const std::string& file) {
  m.setup.Ang_init = 20.0f, m.setup.Ang_fin = 22.0f;
  m.setup.Bac_Points = {{20.0f, 10.0f}, {22.0f, 30.0f}};
  m.setup.Bac_Flags = {0, 0};
  m.setup.Glb_Par = {0, 0, 0.01f, 0, 0.5f, 0};  // FWHM 0.1
  TELK_Peak_Fitting::CW_Peak p1, p2;
  p1.Position = 20.8f, p1.Intensity = first_intensity;
  p2.Position = 21.2f, p2.Intensity = 5;
  m.setup.Peaks = {p1, p2};
  m.Jobt = 4, m.fit_data_file = file;
}

// Jobt 4: the profile of the starting values instead of a fit, 20 points a
// smallest width, the range ends both points.
TEST_F(CwlFit, Simulation) {
  Cardomex c = run({});
  auto& m = cwl_module(c);
  two_peak_simulation(m, 10, (dir / "sim.pik").string());
  m.create_irf_file = true;
  std::string why;
  ASSERT_TRUE(cwl_profile_fitting(c, {}, {}, {}, why)) << why;
  const auto som = lines_of(dir / "profile.som");
  ASSERT_EQ(som.size(), 400u);
  // The tables the fit opens are there, without rows; no resolution file
  // without its rows.
  EXPECT_EQ(slurp(dir / "sim_PF.REF"), "");
  EXPECT_EQ(c.x_space, 1);
  EXPECT_EQ(lines_of(dir / "sim_PF.RST").size(), 6u);
  EXPECT_FALSE(fs::exists(dir / "sim_PF.IRF"));
  EXPECT_TRUE(fs::exists(dir / "sim_PF.OUT"));
  EXPECT_EQ(lines_of(dir / "profile_1.sim").size(), 400u);
  float x = 0, y = 0;
  std::istringstream(som.front()) >> x >> y;
  EXPECT_FLOAT_EQ(x, 20.0f);
  std::istringstream(som.back()) >> x >> y;
  EXPECT_FLOAT_EQ(x, 22.0f);
  // Near peak 1: background + area x the unit pseudo-Voigt at its top.
  for (const auto& l : som) {
    std::istringstream(l) >> x >> y;
    if (std::fabs(x - 20.8f) < 1e-3f) {
      EXPECT_NEAR(y, 18.0f + 10 * calcul_pv_function(20.8f, 20.8f, 0.1f, 0.5f), 0.05);
    }
  }
}

// A control file's range reaching past its background points: the
// simulation covers the whole range, 20 points a smallest width, on the
// background line through the points as read.
TEST_F(CwlFit, SimulationCoversTheRangeBeyondTheBackgroundPoints) {
  Cardomex c = run({});
  auto& m = cwl_module(c);
  m.setup.Ang_init = 19.5f, m.setup.Ang_fin = 23.0f;
  m.setup.Bac_Points = {{20.0f, 10.0f}, {22.0f, 30.0f}};
  m.setup.Bac_Flags = {0, 0};
  m.setup.Glb_Par = {0, 0, 0.01f, 0, 0.5f, 0};  // FWHM 0.1
  TELK_Peak_Fitting::CW_Peak p1;
  p1.Position = 20.8f, p1.Intensity = 10;
  m.setup.Peaks = {p1};
  m.Jobt = 3, m.fit_data_file = (dir / "range.pik").string();
  std::string why;
  ASSERT_TRUE(cwl_profile_fitting(c, {}, {}, {}, why)) << why;
  const auto som = lines_of(dir / "profile.som");
  ASSERT_EQ(som.size(), 700u);
  float x = 0, y = 0;
  std::istringstream(som.front()) >> x >> y;
  EXPECT_FLOAT_EQ(x, 19.5f);
  EXPECT_NEAR(y, 5.0f, 0.1) << "the line through the points as read, with a Lorentzian tail";
  std::istringstream(som.back()) >> x >> y;
  EXPECT_FLOAT_EQ(x, 23.0f);
  EXPECT_NEAR(y, 40.0f, 0.1);
}

// Beside a strong peak the weak peak's file keeps the exact background
// line: the background is not what is left of the total once the peaks
// are taken away again.
TEST_F(CwlFit, SimulationBackgroundExactBesideAStrongPeak) {
  Cardomex c = run({});
  auto& m = cwl_module(c);
  two_peak_simulation(m, 1.0e6f, (dir / "strong.pik").string());
  std::string why;
  ASSERT_TRUE(cwl_profile_fitting(c, {}, {}, {}, why)) << why;
  const auto weak = lines_of(dir / "profile_2.sim");
  ASSERT_EQ(weak.size(), 400u);
  int near = 0;
  for (const auto& l : weak) {
    float x = 0, y = 0;
    std::istringstream(l) >> x >> y;
    if (std::fabs(x - 20.8f) > 0.05f) continue;
    ++near;
    const float want = 10 + 10 * (x - 20) + 5 * calcul_pv_function(x, 21.2f, 0.1f, 0.5f);
    EXPECT_NEAR(y, want, 2e-4) << "at " << x;
  }
  EXPECT_GT(near, 10);
}

TEST_F(CwlFit, WidthRoutines) {
  Cwl_Module m;
  float hg = 0, hl = 0;
  // Pure Gaussian and nearly pure Lorentzian ends; a mixed case where
  // HG^5 + ... = H^5 holds.
  ASSERT_TRUE(tch_decomposition(m, 0.2f, 0.0f, hg, hl));
  EXPECT_NEAR(hl, 0.0f, 1e-6);
  EXPECT_NEAR(hg, 0.2f, 1e-5);
  ASSERT_TRUE(tch_decomposition(m, 0.2f, 0.5f, hg, hl));
  const double s = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                   4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
  EXPECT_NEAR(std::pow(s, 0.2), 0.2, 1e-5);
  const float q = hl / 0.2f;
  EXPECT_NEAR(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 0.5, 1e-5);
  EXPECT_FALSE(tch_decomposition(m, 0.2f, 1.5f, hg, hl));
  // The mixing and Gaussian-width functions and the root finder on their own.
  m.tch_eta = 0.4f;
  EXPECT_NEAR(feta(m, 0.0f), 0.4f, 1e-6);
  EXPECT_NEAR(feta(m, 1.0f), 0.4f - 1.0f, 1e-6);
  m.tch_fwhm = 0.3f, m.tch_hl = 0.0f;
  EXPECT_NEAR(fgau(m, 0.3f), 0.0f, 1e-6);
  EXPECT_NEAR(fgau(m, 0.0f), 0.3f, 1e-6);
  m.tch_hl = 0.3f;
  EXPECT_NEAR(fgau(m, 0.0f), 0.0f, 1e-6);
  EXPECT_LT(fgau(m, 0.1f), 0.0f);
  bool ok = false;
  EXPECT_NEAR(zbrent([](float x) { return x * x - 2; }, 0, 2, 1e-6f, ok), std::sqrt(2.0f), 1e-5);
  EXPECT_TRUE(ok);
  zbrent([](float x) { return x * x + 1; }, 0, 2, 1e-6f, ok);
  EXPECT_FALSE(ok);
  const float pi = 3.14159265f;
  EXPECT_NEAR(calcul_pv_function(1, 1, 0.5f, 0), 2 * std::sqrt(std::log(2.0f) / pi) / 0.5f, 1e-6);
  EXPECT_NEAR(calcul_pv_function(1, 1, 0.5f, 1), 2 / (pi * 0.5f), 1e-6);
}

namespace {

rwkit::Point pixel_at(int window, double fx, double fy) {
  rwkit::Point p{0, 0};
  double best = 1e9;
  for (int x = 0; x < 3000; ++x)
    if (const double d = std::fabs(rwkit::x_pixel_to_portion(window, x) - fx); d < best) best = d, p.x = x;
  best = 1e9;
  for (int y = 0; y < 3000; ++y)
    if (const double d = std::fabs(rwkit::y_pixel_to_portion(window, y) - fy); d < best) best = d, p.y = y;
  return p;
}

using End = rwkit::DialogAnswer::End;

// A fit from a control file without questions between cycles, the kit
// answering with `answers` (selectors and boxes); the script must be used up.
void scripted_control_file_fit(Cardomex& c, const std::string& answers) {
  cwl_module(c).command_line_mode = true;
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script(answers, s, why)) << why;
  wkit::set_script(s);
  cwl_profile_fitting_start(c);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
}

// A fit of one line of "one.xy", one cycle a run, from the control file
// "one.pik", the kit answering the two selectors and then `answers`.
void one_cycle_fit(Cardomex& c, const fs::path& dir, const std::string& answers) {
  std::ofstream(dir / "one.pik") << "one line, one cycle\n"
                                    "  29.0 31.0 2 1 1 0 10 2 0 0 50 0 0\n"
                                    "1.540560 1.540560\n"
                                    "0 0\n0 0\n0 0\n0 0\n0 0\n0.0100 1\n0 0\n0.3 1\n0 0\n"
                                    "29.0 100 1\n31.0 100 1\n"
                                    "30.06 120 0 0 1 1 0 0\n";
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("selector " + (dir / "one.pik").string() + "\nselector " + (dir / "one.xy").string() +
                                     answers,
                                 s, why))
      << why;
  wkit::set_script(s);
  cwl_profile_fitting_start(c);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
}

}  // namespace

// A doublet job of two equal wavelengths keeps its two coincident lines:
// the ratio stays as given and splits the intensity between them.
TEST_F(CwlFit, DoubletJobOfEqualWavelengthsKeepsItsRatio) {
  Cardomex c = run({{{30.0f, 200.0f, 0.12f, 0.0f}}}, "one.xy");
  std::ofstream(dir / "one.pik") << "one line given as a doublet\n"
                                    "  29.0 31.0 2 1 30 0 10 1 0 0 50 0 0\n"
                                    "1.540560 1.540560\n"
                                    "0.5 0\n0 0\n0 0\n0 0\n0 0\n0.0144 0\n0 0\n0 0\n0 0\n"
                                    "29.0 108 1\n31.0 112 1\n"
                                    "30.01 150 0 0 1 1 0 0\n";
  scripted_control_file_fit(c, "selector " + (dir / "one.pik").string() + "\nselector " + (dir / "one.xy").string() +
                                   "\nbox 1 Wrong values to apply T.C.H. formulae");
  const auto& f = cwl_module(c).fit;
  const auto& v = f.Fit_Vector.Values;
  const int p = f.Nbac + 9;
  EXPECT_TRUE(f.Doublet);
  EXPECT_FLOAT_EQ(v[0], 0.5f) << "the ratio as given";
  EXPECT_NEAR(v[p], 30.0f, 1e-3f);
  EXPECT_NEAR(v[p + 1], 200.0f, 2.0f) << "both lines together";
  ASSERT_EQ(f.Work.size(), 1u);
  EXPECT_NEAR(f.Work[0].I1, v[p + 1] / 1.5f, 1e-2f);
  EXPECT_FLOAT_EQ(cwl_module(c).setup.Ka_Ratio, 0.5f);
}

// The single-peak fit asked while peaks are being picked ends the picking:
// later clicks pick nothing.
TEST_F(CwlFit, SinglePeakFitEndsThePicking) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  shown_zoomed(c, 28.5f, 31.5f, 0.0f, 600.0f);
  auto& m = cwl_module(c);
  EXPECT_EQ(rw_control(c, 612), 1);
  ASSERT_TRUE(m.fit_requested);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(m.fit_shown) << m.fit.Message;
  EXPECT_FALSE(m.fit_requested) << "the picking ended";
  EXPECT_FALSE(cwl_mordax_proc(c, rwkit::MouseLeftClick, pixel_at(c.main_window, 0.5, 0.5), c.main_window));
  EXPECT_EQ(m.n_fit_peaks, 1);
  rwkit::destroy_window(c.main_window);
}

// The interactive road: the profile-fitting command, the background and two
// peaks picked with the mouse, the dialog confirmed, the fit and its
// curves; the command again goes to the dialog with the refined values;
// keeping one peak, a range without peaks, and Cancel.
// Starting the peak picking adjusts the menus (the fitting mode's items
// on); a right click before any peak drops it and greys them again.
TEST_F(CwlFit, PeakPickingAdjustsTheMenus) {
  Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.5f}}});
  rw_main(c, false);
  dessin(c);
  modification_menus(c);
  ASSERT_NE(rwkit::menu_item_state(613) & rwkit::MenuGrey, 0);
  EXPECT_EQ(rw_control(c, 612), 1);
  ASSERT_TRUE(cwl_module(c).fit_requested);
  EXPECT_EQ(rwkit::status_texts(c.main_window),
            std::vector<std::string>{"Mouse: Left: select left background / Right: Valid & exit"})
      << "one text pane, the picking's hint";
  EXPECT_EQ(rwkit::menu_item_state(613) & rwkit::MenuGrey, 0) << "the fitting mode is active";
  EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseRightClick, pixel_at(c.main_window, 0.5, 0.5), c.main_window));
  EXPECT_FALSE(cwl_module(c).fit_requested);
  EXPECT_NE(rwkit::menu_item_state(613) & rwkit::MenuGrey, 0) << "the selection is dropped";
  rwkit::destroy_window(c.main_window);
}

// The status line follows the clicks of the selection; a peak top picked
// while the peaks of a search are shown leaves it as it was.
TEST_F(CwlFit, PeakTopStatusBesideSearchPeaks) {
  Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.5f}}});
  shown_zoomed(c, 24.0f, 27.5f, 80.0f, 450.0f);
  const int w = c.main_window;
  const auto at = [&](float x, float y) {
    return pixel_at(w, c.frame_left + (x - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  };
  for (const bool search : {false, true}) {
    EXPECT_EQ(rw_control(c, 612), 1);
    ASSERT_TRUE(cwl_module(c).fit_requested);
    c.calc.search_peaks_on = search;
    EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, at(24.3f, 100), w));
    EXPECT_EQ(rwkit::status_texts(w).at(4), "Mouse: Left : select right background / Right: cancel");
    EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, at(27.2f, 100), w));
    EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, at(25.0f, 250), w));
    EXPECT_EQ(rwkit::status_texts(w).at(4), search ? "Mouse: Left : select intensity / Right: cancel"
                                                   : "Mouse: Left : select Fwhm / Right: cancel");
    c.calc.search_peaks_on = false;
    cwl_module(c).fit_requested = false, cwl_module(c).n_fit_peaks = 0;
  }
  rwkit::destroy_window(c.main_window);
}

TEST_F(CwlFit, MouseSelectionDialogAndFit) {
  Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.5f}}, {{26.0f, 60.0f, 0.2f, 0.5f}}}, "two.xy");
  shown_zoomed(c, 24.0f, 27.5f, 80.0f, 450.0f);
  const int w = c.main_window;
  const auto at = [&](float x, float y) {
    return pixel_at(w, c.frame_left + (x - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale);
  };
  auto& m = cwl_module(c);
  modification_menus(c);
  EXPECT_EQ(rw_control(c, 612), 1);
  ASSERT_TRUE(m.fit_requested);
  EXPECT_NE(rwkit::menu_item_state(125) & rwkit::MenuGrey, 0) << "no plot file while the peaks are picked";
  const float bl = 50 + 2 * 24.3f, br = 50 + 2 * 27.2f;
  for (const auto& [x, y] : {std::pair{24.3f, bl}, std::pair{27.2f, br}, std::pair{25.0f, 250.0f},
                             std::pair{25.1f, 180.0f}, std::pair{26.0f, 250.0f}, std::pair{26.12f, 200.0f}})
    EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, at(x, y), w));
  EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseLeftClick, pixel_at(w, 0.02, 0.5), w)) << "outside: taken, not counted";
  EXPECT_EQ(m.click_count, 6);
  EXPECT_EQ(m.n_fit_peaks, 2);
  // Right click: the dialog, confirmed with Enter with no second
  // wavelength (a single-wavelength fit); the fit of both peaks.
  c.dlg.excluded_regions_on = false;  // the excluded regions not in force before
  rwkit::set_dialog_answers({{{{8, "0"}}, End::Enter}});
  EXPECT_TRUE(cwl_mordax_proc(c, rwkit::MouseRightClick, at(25, 100), w));
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(m.fit_shown) << m.fit.Message;
  EXPECT_EQ(m.Jobt, 2);
  EXPECT_FALSE(m.fit_requested);

  const auto& v = m.fit.Fit_Vector.Values;
  const int p = m.fit.Nbac + 9;
  EXPECT_NEAR(v[p], 25.0f, 2e-3);
  EXPECT_NEAR(v[p + 4], 26.0f, 2e-3);
  EXPECT_NEAR(v[p + 1], 80.0f, 2.0);
  // W and eta0 refined with both peaks: one width and one mixing for both.
  EXPECT_EQ(m.fit.Fit_Vector.Codes[5], 1);
  EXPECT_NEAR(std::sqrt(v[5]) + v[p + 2], 0.2f, 5e-3);
  ASSERT_EQ(c.nb_patterns, 6) << "observed, two peaks, calculated, difference, markers";
  EXPECT_EQ(c.pat[5].file.short_name, "peaks positions");
  // The fitted range joins the marked ranges, once for the selection.
  ASSERT_EQ(c.dlg.nb_excluded_regions, 1);
  EXPECT_EQ(c.dlg.excluded_min[0], m.setup.Ang_init);
  EXPECT_EQ(c.dlg.excluded_max[0], m.setup.Ang_fin);
  EXPECT_NEAR(c.dlg.excluded_min[0], 24.3f, 0.02f);
  EXPECT_TRUE(c.dlg.excluded_regions_on) << "the excluded regions, the fitted range among them, in force";
  // The menus made again over the fit's curves grey the single-pattern
  // items, the fitting one with them; the end of the next fit sets it on.
  modification_menus(c);
  ASSERT_NE(rwkit::menu_item_state(612) & rwkit::MenuGrey, 0);
  // Again: the dialog with the refined values; peak 2 alone kept.
  rwkit::set_dialog_answers({{{{56, "1"}}, End::Enter}});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_EQ(rwkit::menu_item_state(612) & rwkit::MenuGrey, 0) << "the next fitting command reaches the dialog";
  EXPECT_EQ(c.dlg.nb_excluded_regions, 1) << "a refit of the fit shown adds no range";
  EXPECT_EQ(m.fit.Nact, 1);
  EXPECT_NEAR(m.fit.Fit_Vector.Values[m.fit.Nbac + 9], 26.0f, 2e-3);
  // A value that does not read after a fit: nothing fitted, and the dialog
  // ends as a Cancel.
  rwkit::set_dialog_answers({{{{2, "abc"}}, End::Enter}});
  EXPECT_EQ(rw_control(c, 612), 1);
  rwkit::end_dialog_answers();
  EXPECT_FALSE(m.fit_shown);
  EXPECT_EQ(m.n_fit_peaks, 0);
  EXPECT_EQ(m.fit.Nact, 1);
  m.fit_shown = true, m.n_fit_peaks = 1;
  // A range holding no peak: the warning, the dialog again, then Cancel,
  // which closes the resolution report.
  c.irf.report_window = rwkit::create_window("report", 0.2, 0.05, 0.6, 0.35);
  rwkit::set_dialog_answers({{{{2, "30"}, {4, "31"}}, End::Enter}, {{}, End::Escape}});
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  EXPECT_EQ(c.irf.report_window, 0);
  EXPECT_FALSE(m.fit_shown);
  EXPECT_EQ(m.n_fit_peaks, 0);
  rwkit::destroy_window(c.main_window);
}

// A simulation from a control file asks for no data file: the control
// file's folder becomes the data folder.
TEST_F(CwlFit, SimulationControlFileGivesTheDataFolder) {
  Cardomex c = run({});
  fs::create_directories(dir / "sims");
  std::ofstream(dir / "sims" / "sim.pik") << "A simulation\n"
                                            "  20.0 22.0  2 1 50 0 10 4 0\n"
                                            "1.5406 1.5406\n"
                                            "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 0\n0 0\n0.5 0\n0 0\n"
                                            "20.0 10.0 0\n22.0 30.0 0\n"
                                            "20.8 10.0 0.0 0.0 0 0 0 0\n";
  c.working_directory = "/elsewhere/";
  scripted_control_file_fit(c, "selector " + (dir / "sims" / "sim.pik").string());
  EXPECT_EQ(c.working_directory, (dir / "sims").string() + "/");
  EXPECT_EQ(trim(c.selected_short_name), "sim.pik");
}

// A peak of no intensity gives no information on its position: the fit
// says so with the parameter's name.
TEST_F(CwlFit, SingularMatrixNamesTheParameter) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  m.setup.Ang_init = 28.5f, m.setup.Ang_fin = 31.5f;
  m.setup.Bac_Points = {{28.5f, 107.0f}, {31.5f, 113.0f}};
  m.setup.Bac_Flags = {1, 1};
  m.setup.Glb_Par = {0, 0, 0, 0, 0.4f, 0};
  TELK_Peak_Fitting::CW_Peak a, b;
  a.Position = 30.0f, a.Intensity = 100, a.Shift_Fwhm = 0.3f, a.Flags = {1, 1, 1, 0};
  b.Position = 29.0f, b.Intensity = 0, b.Shift_Fwhm = 0.3f, b.Flags = {1, 0, 0, 0};
  m.setup.Peaks = {a, b};
  m.Jobt = 2, m.fit_data_file = (dir / "made.xy").string();
  std::string why;
  const auto& p = c.pat[0];
  cwl_profile_fitting(c, p.X, p.Y, p.sigY, why);
  EXPECT_NE(m.fit.Message.find("(Bragg_Pos_2)"), std::string::npos) << m.fit.Message;
}

// After the automatic fit of one wavelength from the menu, the profile
// fitting command shows its values with the program's ratio and fits them again.
TEST_F(CwlFit, MenuFitThenDialog) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  shown_zoomed(c, 28.5f, 31.5f, 0, 400);
  auto& m = cwl_module(c);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(m.fit_shown);
  EXPECT_EQ(c.nb_patterns, 4) << "one peak: observed, calculated, difference, marker";
  const float pos = m.fit.Fit_Vector.Values[m.fit.Nbac + 9];
  rwkit::set_dialog_answers({{{}, End::Enter}});
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  // no ratio in the fit shown: the dialog offers the program's, and the
  // fit is of the doublet
  EXPECT_EQ(m.Jobt, 1);
  EXPECT_FLOAT_EQ(m.setup.Ka_Ratio, c.lambda_ratio);
  EXPECT_FLOAT_EQ(m.fit.Fit_Vector.Values[0], 0.5f);
  EXPECT_NEAR(m.fit.Fit_Vector.Values[m.fit.Nbac + 9], pos, 0.05);
  rwkit::destroy_window(c.main_window);
}

// The automatic fit of a single peak from the menu leaves the pattern it
// fitted whole, as the observed curve of the fit: a second one takes
// another peak of it.
TEST_F(CwlFit, MenuSinglePeakFitLeavesThePatternWhole) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}, {{35.0f, 80.0f, 0.25f, 0.4f}}});
  const std::vector<float> x = c.pat[0].X, y = c.pat[0].Y;
  shown_zoomed(c, 28.5f, 31.5f, 0, 400);
  auto& m = cwl_module(c);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(m.fit_shown);
  EXPECT_EQ(c.nb_patterns, 4);
  EXPECT_EQ(trim(c.pat[0].file.short_name), "Yobs");
  ASSERT_EQ(c.pat[0].nombre_de_points, 2001);
  EXPECT_EQ(std::vector<float>(c.pat[0].X.begin(), c.pat[0].X.begin() + 2001), x);
  EXPECT_EQ(std::vector<float>(c.pat[0].Y.begin(), c.pat[0].Y.begin() + 2001), y);
  EXPECT_EQ(c.pat[1].nombre_de_points, 300) << "the calculated curve spans the range fitted";
  fs::remove(dir / "made_PF.new");
  c.selected_pattern = 1;
  c.zoom_xmin = 33.5f, c.zoom_xmax = 36.5f, c.zoom_on = true;
  EXPECT_EQ(rw_control(c, 616), 1);
  EXPECT_TRUE(fs::exists(dir / "made_PF.new"));
  EXPECT_NEAR(m.fit.Fit_Vector.Values[m.fit.Nbac + 9], 35.0f, 1e-3);
  EXPECT_EQ(c.pat[0].nombre_de_points, 2001);
  rwkit::destroy_window(c.main_window);
}

// The automatic fit of a single peak ends the adding of peaks that the
// dialog's "Add peak(s)" started: a later click adds no peak to its set-up.
TEST_F(CwlFit, AutomaticFitEndsTheAddingOfPeaks) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  shown_zoomed(c, 28.5f, 31.5f, 0, 400);
  auto& m = cwl_module(c);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(m.fit_shown);
  rwkit::set_dialog_answers({{{}, End::Press, 61}});  // "Add peak(s)" with one peak
  EXPECT_EQ(rw_control(c, 612), 1);
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  rwkit::end_dialog_answers();
  ASSERT_TRUE(m.add_peaks_mode);
  EXPECT_EQ(rw_control(c, 616), 1);
  EXPECT_FALSE(m.add_peaks_mode);
  cwl_mordax_proc(c, rwkit::MouseLeftClick, pixel_at(c.main_window, 0.5, 0.5), c.main_window);
  EXPECT_EQ(m.setup.Peaks.size(), 1u);
  rwkit::destroy_window(c.main_window);
}

// The observed curve of a fit keeps the path of pattern 1: a second
// automatic fit on the plot of the first is named after the data file.
TEST_F(CwlFit, SecondAutomaticFitKeepsTheDataFileName) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  const Data_File_Features data = c.pat[0].file;
  shown_zoomed(c, 28.5f, 31.5f, 0, 400);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(cwl_module(c).fit_shown);
  EXPECT_EQ(c.pat[0].file.file_name, data.file_name);
  EXPECT_EQ(c.pat[0].file.format_number, data.format_number);
  EXPECT_EQ(trim(c.pat[0].file.short_name), "Yobs");
  fs::remove(dir / "made_PF.new");
  c.selected_pattern = 1;
  c.zoom_xmin = 29.0f, c.zoom_xmax = 31.0f, c.zoom_on = true;
  EXPECT_EQ(rw_control(c, 616), 1);
  EXPECT_TRUE(fs::exists(dir / "made_PF.new"));
  EXPECT_FALSE(fs::exists(dir / "cdmx_fit_PF.new"));
  rwkit::destroy_window(c.main_window);
}

// The profile of a control-file fit is shown as a fit's profile file: its
// menus follow it (reload and the profile options), and the computed curves
// have room beside it.
TEST_F(CwlFit, ControlFileFitShowsItsProfileWithItsMenus) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  rw_main(c, false);
  std::ofstream(dir / "one.pik") << "One block\n"
                                    "  28.5 31.5  2 1 50 0 10 2 0\n"
                                    "1.5406 1.5406\n"
                                    "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                    "28.5 107.0 1\n31.5 113.0 1\n"
                                    "30.0 100.0 0.0 0.0 1 1 1 1\n";
  c.zoom_on = true;
  c.room_for_results = false;
  c.selected_short_name = "earlier.xy";
  scripted_control_file_fit(c, "selector " + (dir / "one.pik").string() + "\nselector " + (dir / "made.xy").string());
  ASSERT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.current_format, 100);
  // the control file's name heads the fit's backup
  EXPECT_EQ(trim(c.selected_short_name), "one.pik");
  EXPECT_EQ(mordax_cwl_backup_text(c).substr(0, 15), "TITLE: one.pik\n");
  EXPECT_FALSE(c.zoom_on);
  EXPECT_TRUE(c.room_for_results);
  EXPECT_FALSE(rwkit::menu_item_state(613) & rwkit::MenuGrey) << "the fit's profile can be reloaded";
  EXPECT_FALSE(rwkit::menu_item_state(612) & rwkit::MenuGrey) << "and fitted again";
  // Shown without starting the program over: the fit's windows and its
  // fitted range stay.
  const auto& m = cwl_module(c);
  EXPECT_TRUE(rwkit::window_exists(m.result_window)) << "the result window";
  EXPECT_TRUE(rwkit::window_exists(m.lsq_window)) << "the least-squares window";
  ASSERT_EQ(c.dlg.nb_excluded_regions, 1);
  EXPECT_NEAR(c.dlg.excluded_min[0], 28.5f, 0.02f);
  EXPECT_NEAR(c.dlg.excluded_max[0], 31.5f, 0.02f);
  EXPECT_TRUE(c.dlg.excluded_regions_on);
  rwkit::destroy_window(c.main_window);
}

// A block without peaks fits its background alone and writes its files.
TEST_F(CwlFit, ControlFileBlockWithoutPeaksFitsTheBackground) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  rw_main(c, false);
  std::ofstream(dir / "flat.pik") << "Background only\n"
                                     "  33.0 35.0  2 0 30 0 10 2 0\n"
                                     "1.5406 1.5406\n"
                                     "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 0\n0 0\n0.4 0\n0 0\n"
                                     "33.0 100.0 1\n35.0 100.0 1\n";
  scripted_control_file_fit(c, "selector " + (dir / "flat.pik").string() + "\nselector " + (dir / "made.xy").string());
  const auto& f = cwl_module(c).fit;
  EXPECT_EQ(f.Nact, 0);
  EXPECT_TRUE(f.Fit_Cond.Reached) << f.Message;
  // the background of the file made: 50 + 2 x
  EXPECT_NEAR(f.Fit_Vector.Values[9], 50 + 2 * 33.0f, 1.0f);
  EXPECT_NEAR(f.Fit_Vector.Values[10], 50 + 2 * 35.0f, 1.0f);
  EXPECT_TRUE(fs::exists(dir / "made_PF.XRF"));
  EXPECT_TRUE(c.data_read_ok);
  EXPECT_EQ(c.current_format, 100);
  rwkit::destroy_window(c.main_window);
}

// The resolution file of a fit is announced when it is named after the data
// file; a data file without a dot gives cdmx_PF.IRF and no box. The log gets
// its own two lines, not the box.
TEST_F(CwlFit, ResolutionFileAnnouncedAfterADottedDataFile) {
  for (const std::string name : {"made.xy", "plain"}) {
    SCOPED_TRACE(name);
    Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}}, name);
    std::ofstream(dir / "irf.pik") << "One block\n"
                                      "  28.5 31.5  2 1 50 0 10 2 0 0 50 0 0 1\n"
                                      "1.5406 1.5406\n"
                                      "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                      "28.5 107.0 1\n31.5 113.0 1\n"
                                      "30.0 100.0 0.0 0.0 1 1 1 1\n";
    scripted_control_file_fit(c, "selector " + (dir / "irf.pik").string() + "\nselector " + (dir / name).string() +
                                     (name == "plain" ? "" : "\nbox 1 made_PF.IRF FILE has been created"));
    EXPECT_TRUE(fs::exists(dir / (name == "plain" ? "cdmx_PF.IRF" : "made_PF.IRF")));
    // the same fit again, the log on
    c.log_window_on = true;
    const Pattern& p = c.pat[0];
    const std::vector<float> x(p.X.begin(), p.X.begin() + p.nombre_de_points), y(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
    std::string why;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(cwl_profile_fitting(c, x, y, std::vector<float>(x.size(), 1.0f), why)) << why;
    testing::internal::GetCapturedStderr();
    const std::string text = rwkit::window_text(c.log_window);
    EXPECT_EQ(text.find("FILE has been created"), std::string::npos) << text;
    const std::string said = " Create IRF file  :\n  > fit_file_name : " + (dir / name).string();
    EXPECT_EQ(text.find(said) != std::string::npos, name != "plain") << text;
  }
}

// A control file whose second block is bad: the first block is fitted and
// keeps its files; the bad block is named afterwards.
// A block whose range holds no point: its message, and the reading box
// of the data goes.
TEST_F(CwlFit, ControlFileFitErrorClosesTheReadingBox) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  std::ofstream(dir / "far.pik") << "Far block\n"
                                    "  50.5 51.5  2 1 50 0 10 2 0\n"
                                    "1.5406 1.5406\n"
                                    "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                    "50.5 107.0 1\n51.5 113.0 1\n"
                                    "51.0 100.0 0.0 0.0 1 1 1 1\n";
  c.dlg.busy_window = rwkit::create_notice_window();
  scripted_control_file_fit(c, "selector " + (dir / "far.pik").string() + "\nselector " + (dir / "made.xy").string() +
                                   "\nbox 1 => Decrease the X range\n");
  EXPECT_EQ(c.dlg.busy_window, 0);
  EXPECT_FALSE(fs::exists(dir / "made_PF.XRF"));
}

// A first block whose lines after the second do not read: its data file is
// asked for first, then the line is named; a cancelled data file ends it
// without a word. A bad second line is named at once.
TEST_F(CwlFit, FirstBlockAsksItsDataFileBeforeItsLaterLines) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  std::ofstream(dir / "late.pik") << "Late block\n  28.5 31.5  2 1 50 0 10 2 0\nabc\n";
  const std::string pik = "selector " + (dir / "late.pik").string() + "\n";
  scripted_control_file_fit(c, pik + "selector " + (dir / "made.xy").string() +
                                   "\nbox 1 late.pik, line 3:  ! Wrong PIK file format\n");
  scripted_control_file_fit(c, pik + "selector\n");
  std::ofstream(dir / "early.pik") << "Early block\n  28.5 31.5  2 1\n";
  scripted_control_file_fit(c, "selector " + (dir / "early.pik").string() + "\nbox 1 early.pik, line 2: ! read ain, afin\n");
  EXPECT_FALSE(fs::exists(dir / "made_PF.XRF"));
}

// A format code that is not taken: its box, then one naming the control
// file; a ".new" file so refused is not copied to its ".pik".
TEST_F(CwlFit, UnacceptedFormatCodeNamesTheControlFileInASecondBox) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  for (const std::string name : {"odd.pik", "odd_PF.new"}) {
    SCOPED_TRACE(name);
    const fs::path pik = dir / name;
    std::ofstream(pik) << "Odd format\n  28.5 31.5  2 1 50 0 7 2 0\n1.5406 1.5406\n";
    scripted_control_file_fit(c, "selector " + pik.string() + "\nbox 1 !  Format non compatible with Cardomex !\nbox 1 " +
                                     pik.string() + "\n");
  }
  EXPECT_FALSE(fs::exists(dir / "odd_PF.pik"));
  EXPECT_FALSE(fs::exists(dir / "made_PF.XRF"));
}

// A range that holds no point of the data: the one box that says so, with
// its log lines; nothing is fitted.
TEST_F(CwlFit, RangeWithoutPointsAsksForAnotherRange) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  std::ofstream(dir / "far.pik") << "Far range\n  50.0 52.0  2 1 50 0 10 2 0\n1.5406 1.5406\n"
                                    "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                    "50.0 107.0 1\n52.0 113.0 1\n51.0 100.0 0.0 0.0 1 1 1 1\n";
  scripted_control_file_fit(c, "selector " + (dir / "far.pik").string() + "\nselector " + (dir / "made.xy").string() +
                                   "\nbox 1 => Decrease the X range\n");
  EXPECT_FALSE(fs::exists(dir / "made_PF.XRF"));
  EXPECT_FALSE(fs::exists(dir / "made_PF.OUT"));
  // the same range again, the log on: its two lines, and no reason left
  // for a caller's box
  c.log_window_on = true;
  c.log_file_name = (dir / "log.txt").string();
  auto& m = cwl_module(c);
  m.Jobt = 2, m.control_file_mode = true;
  const Pattern& p = c.pat[0];
  const std::vector<float> x(p.X.begin(), p.X.begin() + p.nombre_de_points), y(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  std::string why = "unset";
  EXPECT_FALSE(cwl_profile_fitting(c, x, y, std::vector<float>(x.size(), 1.0f), why));
  EXPECT_EQ(why, "");
  EXPECT_NE(slurp(dir / "log.txt").find(" => Error allocating arrays:  Decrease the X range !\n \n"), std::string::npos)
      << slurp(dir / "log.txt");
}

// The profile of the blocks before is shown after a bad second line, not
// after a bad wavelength line.
TEST_F(CwlFit, BlocksBeforeABadBlockAreFitted) {
  const struct {
    const char* broken;
    const char* box;
    bool shown;
  } cases[] = {{"20.5 21.0\n", "two.pik, line 17: ! read ain, afin", true},
               {"28.5 31.5  2 1 50 0 10 2 0\nabc\n", "two.pik, line 18:  ! Wrong PIK file format", false}};
  for (const auto& k : cases) {
    Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
    std::ofstream(dir / "two.pik") << "First block\n"
                                      "  28.5 31.5  2 1 50 0 10 2 1\n"
                                      "1.5406 1.5406\n"
                                      "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                      "28.5 107.0 1\n31.5 113.0 1\n"
                                      "30.0 100.0 0.0 0.0 1 1 1 1\n"
                                      "Broken block\n"
                                   << k.broken;
    scripted_control_file_fit(c, "selector " + (dir / "two.pik").string() + "\nselector " + (dir / "made.xy").string() +
                                     "\nbox 1 " + k.box + "\n");
    for (const char* f : {"made_PF.new", "made_PF.XRF", "made_PF.OUT"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    const int p = cwl_module(c).fit.Nbac + 9;
    EXPECT_NEAR(cwl_module(c).fit.Fit_Vector.Values[p], 30.0f, 1e-3);
    EXPECT_EQ(c.current_format == 100, k.shown) << k.box;
  }
}

// A control-file fit that shows no profile (its second block unreadable)
// leaves the data file it read in hand, and the menus say so.
TEST_F(CwlFit, ControlFileFitWithoutProfileRefreshesTheMenus) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  rw_main(c, false);
  std::ofstream(dir / "two.pik") << "First block\n"
                                    "  28.5 31.5  2 1 50 0 10 2 1\n"
                                    "1.5406 1.5406\n"
                                    "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                    "28.5 107.0 1\n31.5 113.0 1\n"
                                    "30.0 100.0 0.0 0.0 1 1 1 1\n"
                                    "Broken block\n"
                                    "28.5 31.5  2 1 50 0 10 2 0\nabc\n";
  cwl_module(c).command_line_mode = true;
  wkit::Script s;
  std::string why;
  ASSERT_TRUE(wkit::parse_script("selector " + (dir / "two.pik").string() + "\nselector " + (dir / "made.xy").string() +
                                     "\nbox 1 two.pik, line 18:  ! Wrong PIK file format\n",
                                 s, why))
      << why;
  wkit::set_script(s);
  EXPECT_EQ(rw_control(c, 614), 1);
  EXPECT_FALSE(wkit::script_failed()) << wkit::script_failure();
  wkit::end_script();
  ASSERT_NE(c.current_format, 100);
  ASSERT_EQ(c.nb_patterns, 1);
  EXPECT_EQ(rwkit::menu_item_state(601) & rwkit::MenuGrey, 0) << "one pattern held: the calculations are offered";
  rwkit::destroy_window(c.main_window);
}

// The fit's parameter names carry their number in two places at most: 1 to
// 9 in one, 10 to 99 in two, 100 as "**" (the older program's names).
TEST_F(CwlFit, ParameterNamesNumberInTwoPlacesAtMost) {
  Cardomex c;
  TELK_Peak_Fitting::CW_Fit_Setup s = cwl_module(c).setup;
  s.Ang_init = 10, s.Ang_fin = 109;
  for (int j = 0; j < 100; ++j) s.Bac_Points.push_back({10.0f + static_cast<float>(j), 1.0f});
  s.Bac_Flags.assign(100, 0);
  s.Peaks.assign(100, {});
  for (int k = 0; k < 100; ++k) s.Peaks[static_cast<std::size_t>(k)].Position = 10.5f + static_cast<float>(k) * 0.9f;
  TELK_Peak_Fitting::CW_Fit f;
  std::string why;
  ASSERT_TRUE(TELK_Peak_Fitting::CW_Layout(s, f, why)) << why;
  const auto& n = f.Fit_Vector.Param_Names;
  EXPECT_EQ(n[9 + 8], "background_9");
  EXPECT_EQ(n[9 + 9], "background_10");
  EXPECT_EQ(n[9 + 99], "background_**");
  const int p = 9 + 100;
  EXPECT_EQ(n[p + 4 * 98], "Bragg_Pos_99");
  EXPECT_EQ(n[p + 4 * 99], "Bragg_Pos_**");
  EXPECT_EQ(n[p + 4 * 99 + 3], "Shf_EtaPV_**");
}

// A block whose fit fails is told and the blocks after it are fitted; the
// command then ends without showing the fitted profile.
TEST_F(CwlFit, BlocksAfterAFailedFitAreFittedAndNothingIsShown) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  const std::string block = "  28.5 31.5  2 1 50 0 10 2 1\n"
                            "1.5406 1.5406\n"
                            "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                            "28.5 107.0 1\n31.5 113.0 1\n"
                            "30.0 100.0 0.0 0.0 1 1 1 1\n";
  std::string last = block;
  last.replace(last.find(" 2 1\n"), 5, " 2 0\n");  // no block after it
  std::ofstream(dir / "three.pik") << "First block\n" << block
                                   << "Unordered background\n"
                                      "  28.5 31.5  3 1 50 0 10 2 1\n"
                                      "1.5406 1.5406\n"
                                      "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                      "28.5 107.0 1\n32.0 113.0 1\n31.5 113.0 1\n"
                                      "30.0 100.0 0.0 0.0 1 1 1 1\n"
                                   << "Third block\n" << last;
  scripted_control_file_fit(c, "selector " + (dir / "three.pik").string() + "\nselector " + (dir / "made.xy").string() +
                                   "\nbox 1 three.pik, block \"Unordered background\"\n");
  std::ifstream xrf(dir / "made_PF.XRF");
  std::string title;
  std::getline(xrf, title);
  EXPECT_EQ(title, " => TITLE: Third block") << "the block after the failed one is fitted";
  EXPECT_NE(c.current_format, 100) << "no profile shown after a failed fit";
}

// The parameter dialog: no ratio takes the program's, also after a fit of
// one wavelength shown; a value that does not read ends it with those read
// before it taken and no message.
TEST_F(CwlFit, ParameterDialogRatioAndUnreadableValue) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.fit_shown = true, m.Jobt = 2;
  m.setup.Ang_init = 28.0f, m.setup.Ang_fin = 32.0f;
  m.setup.Ka_Ratio = 0;
  c.lambda_ratio = 0.5f;
  rwkit::set_dialog_answers({{{}, End::Escape}});
  testing::internal::CaptureStderr();
  cwl_dialog_box_mordax_parameters(c);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_FLOAT_EQ(m.setup.Ka_Ratio, 0.5f);
  // items 10 and 13: the ratio and the left background
  rwkit::set_dialog_answers({{{{10, "0.45"}, {13, "abc"}}, End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 5);
  const std::string err = testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_FLOAT_EQ(m.setup.Ka_Ratio, 0.45f);
  EXPECT_FLOAT_EQ(c.lambda_ratio, 0.45f);
  EXPECT_EQ(err.find("is not a number"), std::string::npos) << err;
}

// The program's guide shown by the fitting command goes with the parameter
// dialog at each end, but stays on a value that does not read.
TEST_F(CwlFit, ParameterDialogClosesTheGuide) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.fit_shown = true;
  m.setup.Ang_init = 28.0f, m.setup.Ang_fin = 32.0f;
  unsetenv("CARDOMEX");
  std::ofstream(dir / "cardomex.ins") << "6.9 Profile fitting\nfit\n6.10 Reload\n";
  struct Case {
    rwkit::DialogAnswer answer;
    int ends;
    bool guide_stays;
  };
  // items 10 and 13: the ratio and the left background
  const Case cases[] = {{{{}, End::Escape}, 2, false},
                        {{{}, End::Enter}, 1, false},
                        {{{{13, "abc"}}, End::Enter}, 5, true}};
  for (const Case& k : cases) {
    cardomex_ins_text(c, "6.9 Profile fitting", "6.10 Reload", 19, 11);
    ASSERT_TRUE(rwkit::window_exists(guide_window()));
    rwkit::set_dialog_answers({k.answer});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), k.ends);
    testing::internal::GetCapturedStderr();
    rwkit::end_dialog_answers();
    EXPECT_EQ(rwkit::window_exists(guide_window()), k.guide_stays) << k.ends;
    close_program_guide();
  }
}

// The parameter dialog closed with OK untouched keeps every value as it
// was, also those of more digits than a field shows (refined values).
TEST_F(CwlFit, ParameterDialogUntouchedKeepsTheValues) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.fit_shown = true;
  auto& s = m.setup;
  s.Ang_init = 28.1234567f, s.Ang_fin = 31.9876543f;
  c.default_wavelength = 1.54059876f, c.second_wavelength = 1.54432198f;
  s.Ka_Ratio = 0.498765432f;
  s.Bac_Points = {{s.Ang_init, 101.234567f}, {s.Ang_fin, 112.345678f}};
  s.Bac_Flags = {1, 1};
  s.S_L = 0.0212345678f, s.D_L = 0.0198765432f;
  s.Glb_Par = {0, 0, 0.0123456789f, 0, 0.412345678f, 0};
  s.Peaks.assign(1, {});
  s.Peaks[0].Position = 30.0123457f, s.Peaks[0].Intensity = 1234.56789f;
  s.Peaks[0].Shift_Fwhm = 0.0987654321f, s.Peaks[0].Shift_Eta = 0.0123456789f;
  m.n_fit_peaks = 1;
  const auto before = s;
  const float l1 = c.default_wavelength, l2 = c.second_wavelength;
  rwkit::set_dialog_answers({{{}, End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_EQ(s.Ang_init, before.Ang_init);
  EXPECT_EQ(s.Ang_fin, before.Ang_fin);
  EXPECT_EQ(s.Lambda1, l1);
  EXPECT_EQ(s.Lambda2, l2);
  EXPECT_EQ(c.default_wavelength, l1);
  EXPECT_EQ(s.Ka_Ratio, before.Ka_Ratio);
  EXPECT_EQ(s.Bac_Points[0][1], before.Bac_Points[0][1]);
  EXPECT_EQ(s.Bac_Points[1][1], before.Bac_Points[1][1]);
  EXPECT_EQ(s.S_L, before.S_L);
  EXPECT_EQ(s.D_L, before.D_L);
  EXPECT_EQ(s.Glb_Par[2], before.Glb_Par[2]);
  EXPECT_EQ(s.Glb_Par[4], before.Glb_Par[4]);
  ASSERT_EQ(s.Peaks.size(), 1u);
  EXPECT_EQ(s.Peaks[0].Position, before.Peaks[0].Position);
  EXPECT_EQ(s.Peaks[0].Intensity, before.Peaks[0].Intensity);
  EXPECT_EQ(s.Peaks[0].Shift_Fwhm, before.Peaks[0].Shift_Fwhm);
  EXPECT_EQ(s.Peaks[0].Shift_Eta, before.Peaks[0].Shift_Eta);
  // an edited field is read as typed
  rwkit::set_dialog_answers({{{{10, "0.5"}}, End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_EQ(s.Ka_Ratio, 0.5f);
  EXPECT_EQ(s.Peaks[0].Position, before.Peaks[0].Position);
}

// The parameter dialog: D_L below its floor is zero at every end but an
// unreadable value; the peaks that remain set the count of clicks.
TEST_F(CwlFit, ParameterDialogFloorsAndRemainingPeaks) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.fit_shown = true;
  m.setup.Ang_init = 28.0f, m.setup.Ang_fin = 32.0f;
  for (const End end : {End::Escape, End::Enter}) {
    m.setup.D_L = -0.003f;
    rwkit::set_dialog_answers({{{}, end}});
    testing::internal::CaptureStderr();
    cwl_dialog_box_mordax_parameters(c);
    testing::internal::GetCapturedStderr();
    rwkit::end_dialog_answers();
    EXPECT_EQ(m.setup.D_L, 0.0f) << static_cast<int>(end);
  }
  // A D_L of exactly 1e-6 (item 22) is kept and taken as it is, not as 0 of
  // the sum form (the control file's rule), with S_L (item 19) above it.
  rwkit::set_dialog_answers({{{{19, "0.01"}, {22, "0.000001"}}, End::Escape}});
  testing::internal::CaptureStderr();
  cwl_dialog_box_mordax_parameters(c);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_EQ(m.setup.D_L, 0.0f) << "Cancel keeps the values";
  m.setup.Peaks.assign(1, {});
  m.setup.Peaks[0].Position = 30.0f, m.setup.Peaks[0].Intensity = 100.0f;
  m.n_fit_peaks = 1;
  rwkit::set_dialog_answers({{{{19, "0.01"}, {22, "0.000001"}}, End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  EXPECT_EQ(m.setup.D_L, 1.0e-6f);
  {
    TELK_Peak_Fitting::CW_Fit f;
    std::string why;
    ASSERT_TRUE(TELK_Peak_Fitting::CW_Layout(m.setup, f, why)) << why;
    EXPECT_TRUE(f.Use_Asymmetry);
    EXPECT_FALSE(f.Asym_Split) << "not the sum form";
    EXPECT_EQ(f.Fit_Vector.Values[2], 1.0e-6f);
  }
  m.setup.S_L = m.setup.D_L = 0;
  // Two peaks, the second outside the range; then both inside, the first kept
  // (item 47: the keep box of peak 1).
  TELK_Peak_Fitting::CW_Peak one;
  one.Position = 30.0f, one.Intensity = 100.0f;
  struct Case {
    float second;
    std::vector<std::pair<int, std::string>> answers;
  };
  for (const Case& k : {Case{35.0f, {}}, Case{31.0f, {{47, "1"}}}}) {
    auto two = one;
    two.Position = k.second;
    m.setup.Peaks = {one, two};
    m.n_fit_peaks = 2, m.click_count = 6;
    rwkit::set_dialog_answers({{k.answers, End::Enter}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
    testing::internal::GetCapturedStderr();
    rwkit::end_dialog_answers();
    EXPECT_EQ(m.n_fit_peaks, 1) << k.second;
    EXPECT_EQ(m.click_count, 4) << k.second;
  }
}

// The parameter dialog's ends set the fit, add-peaks and show-again
// switches, whatever they were before (a Cancel while peaks were being
// added ends that too; only "Load IRF file" shows the dialog again);
// a range holding no peak gives its warning line once in the log.
TEST_F(CwlFit, ParameterDialogEndsSetTheSwitches) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.fit_shown = true;
  m.setup.Ang_init = 28.0f, m.setup.Ang_fin = 32.0f;
  m.setup.Peaks.assign(1, {});
  m.setup.Peaks[0].Position = 30.0f, m.setup.Peaks[0].Intensity = 100.0f;
  m.n_fit_peaks = 1;
  struct Case {
    rwkit::DialogAnswer answer;
    int end;
    bool add, fit, again;
  };
  const Case cases[] = {{{{}, End::Escape}, 2, false, false, false},
                        {{{}, End::Enter}, 1, false, true, false},
                        {{{}, End::Press, 61}, 3, true, true, false},  // "Add peak(s)" with one peak
                        {{{}, End::Press, 62}, 4, false, false, true}};  // "Load IRF file"
  for (const Case& k : cases) {
    m.add_peaks_mode = true, m.fit_requested = !k.fit, m.dialog_again = !k.again;
    rwkit::set_dialog_answers({k.answer});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), k.end);
    testing::internal::GetCapturedStderr();
    rwkit::end_dialog_answers();
    EXPECT_EQ(m.add_peaks_mode, k.add) << k.end;
    EXPECT_EQ(m.fit_requested, k.fit) << k.end;
    EXPECT_EQ(m.dialog_again, k.again) << k.end;
  }
  const fs::path log = dir / "cardomex.log";
  c.log_file_name = log.string(), c.log_window_on = true;
  m.setup.Peaks[0].Position = 35.0f;
  rwkit::set_dialog_answers({{{}, End::Enter}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
  testing::internal::GetCapturedStderr();
  rwkit::end_dialog_answers();
  c.log_window_on = false;
  EXPECT_EQ(m.n_fit_peaks, 0);
  const auto lines = lines_of(log);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  => !! No reflexions in the angular range !!"), 1) << slurp(log);
}

// The first showing after a mouse selection ticks the refine boxes of the
// background heights and of every peak's position and intensity, of W with
// more than one peak and no resolution function, of the single peak's width
// shift, and of eta0 unless IRESO is -1 or 1; the others follow the codes.
// OK on it untouched gives those codes.
TEST_F(CwlFit, ParameterDialogFirstShowingTicks) {
  using End = rwkit::DialogAnswer::End;
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  struct Case {
    int peaks, ireso;
    int w, eta0, shift;
  };
  for (const Case& k : {Case{3, 0, 1, 1, 0}, Case{1, 0, 0, 1, 1}, Case{3, 1, 0, 0, 0}}) {
    m.fit_shown = false;
    c.irf.IRESO = k.ireso;
    auto& s = m.setup;
    s.Ang_init = 28.0f, s.Ang_fin = 32.0f;
    s.Bac_Points = {{28.0f, 100.0f}, {32.0f, 100.0f}};
    s.Bac_Flags = {0, 0};
    s.Ka_Ratio_Flag = 1, s.Asym_Flags = {0, 0}, s.Glb_Flags = {0, 0, 0, 0, 0, 0};
    s.Glb_Par = {0, 0, 0.01f, 0, 0.5f, 0};
    s.Peaks.assign(static_cast<std::size_t>(k.peaks), {});
    for (int j = 0; j < k.peaks; ++j) {
      s.Peaks[static_cast<std::size_t>(j)].Position = 29.0f + static_cast<float>(j);
      s.Peaks[static_cast<std::size_t>(j)].Intensity = 100.0f;
      s.Peaks[static_cast<std::size_t>(j)].Flags = {0, 0, 0, 0};
    }
    m.n_fit_peaks = k.peaks;
    rwkit::set_dialog_answers({{{}, End::Enter}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(cwl_dialog_box_mordax_parameters(c), 1);
    testing::internal::GetCapturedStderr();
    rwkit::end_dialog_answers();
    SCOPED_TRACE(std::to_string(k.peaks) + " peaks, IRESO " + std::to_string(k.ireso));
    EXPECT_EQ(s.Bac_Flags, (std::vector<int>{1, 1}));
    EXPECT_EQ(s.Ka_Ratio_Flag, 1) << "as its code";
    EXPECT_EQ(s.Asym_Flags, (std::array<int, 2>{0, 0}));
    EXPECT_EQ(s.Glb_Flags[2], k.w);
    EXPECT_EQ(s.Glb_Flags[4], k.eta0);
    ASSERT_EQ(static_cast<int>(s.Peaks.size()), k.peaks);
    for (const auto& p : s.Peaks) EXPECT_EQ(p.Flags, (std::array<int, 4>{1, 1, k.shift, 0}));
  }
  c.irf.IRESO = 0;
}

// The fit's curve files are headed by the title of the pattern fitted as it
// stands when each is written; a curve whose pattern number would equal the
// table's size is skipped.
TEST_F(CwlFit, FinalPlotTitlesAndTableSize) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  c.pat[0].file.short_name = "  " + trim(c.pat[0].file.short_name) + "  ";
  const std::string title = "  " + trim(c.pat[0].file.short_name);  // leading blanks stay
  c.title = "another plot title";
  c.max_patterns = 4;
  shown_zoomed(c, 28.5f, 31.5f, 0, 400);
  EXPECT_EQ(rw_control(c, 616), 1);
  ASSERT_TRUE(cwl_module(c).fit_shown);
  std::ifstream dom(dir / "cdmx_fit.dom"), cal(dir / "cdmx_fit.cal");
  std::string l1, l2;
  std::getline(dom, l1), std::getline(cal, l2);
  EXPECT_EQ(l1, "! TITLE: " + title);
  EXPECT_EQ(l2, "! TITLE: Yobs");
  EXPECT_EQ(c.nb_patterns, 3) << "observed, calculated, difference; no room for the markers";
  EXPECT_TRUE(fs::exists(dir / "obs_calc.xy"));
  EXPECT_FALSE(fs::exists(dir / "peaks.xy")) << "a curve with no room writes no file";
  rwkit::destroy_window(c.main_window);
}

// Four Gaussian doublets on a PbSO4 X-ray region from a control file: the
// outer background points moved to the first and last points fitted, the
// fit ends at the least-squares minimum (27.1534, as scipy's
// Levenberg-Marquardt finds from the same start), not in the valley of the
// two overlapping peaks at 29.27.  With box constraints of 1 % (Constr 1,
// Percent 1) 30 evaluations move no width beyond 1.01^30 of its start.
TEST_F(CwlFit, ControlFileFitEndsAtTheMinimum) {
  fs::copy_file(fs::path(TELK_SOURCE_DIR) / "lib/refinement/peak_fitting/tests/data/pbso4_xray.xy", dir / "pbso4.xy");
  for (const char* head : {"99 0 10 1 0 0 50 0 0", "30 0 10 1 0 0 50 1 1"}) {
    SCOPED_TRACE(head);
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    std::ofstream(dir / "p4g.pik") << "PbSO4 four Gaussians\n"
                                      "! Ang_init Ang_fin Nbac Npeak Ncyc Inte Inst Jobt Cont Weight Corr Constr Percent\n"
                                      "  43.31 46.39 2 4 " << head << "\n"
                                      "1.540560 1.544390\n"
                                      "0.5 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n"
                                      "43.31 400 1\n46.39 200 1\n"
                                      "43.70 3000 0.05 0 1 1 1 0\n"
                                      "44.52 1000 0.05 0 1 1 1 0\n"
                                      "44.62 3000 0.03 0 1 1 1 0\n"
                                      "45.90  500 0.05 0 1 1 1 0\n";
    scripted_control_file_fit(c, "selector " + (dir / "p4g.pik").string() + "\nselector " + (dir / "pbso4.xy").string() +
                                     (head[0] == '9' ? "" : "\nbox 1 Convergence NOT reached") +
                                     "\nbox 1 Wrong values to apply T.C.H. formulae");
    const auto& f = cwl_module(c).fit;
    const auto& v = f.Fit_Vector.Values;
    const int p = f.Nbac + 9;
    if (head[0] == '9') {
      EXPECT_TRUE(f.Fit_Cond.Reached) << f.Message;
      EXPECT_NEAR(f.Fit_Chi2, 27.1534f, 1e-3f) << f.Message;
      EXPECT_NEAR(v[p + 4], 44.5455f, 2e-4f) << "peak 2";
      EXPECT_NEAR(v[p + 8], 44.6223f, 2e-4f) << "peak 3";
    } else {
      EXPECT_FALSE(f.Fit_Cond.Reached) << f.Message;
      for (int k = 0; k < 4; ++k) {
        const float w0 = k == 2 ? 0.03f : 0.05f, w = v[p + 4 * k + 2];
        EXPECT_GT(w, w0) << "peak " << k + 1;
        EXPECT_LE(w, w0 * std::pow(1.01f, 30.0f)) << "peak " << k + 1;
      }
    }
  }
}

// A fit's profile file opened in another run and shown, no fit made in
// this one: the profile-fitting command picks nothing; it offers a
// resolution file (here refused) and shows the parameter dialog (here
// cancelled), on the profile's observed points and the data file its
// header names.
TEST_F(CwlFit, ProfileFileFromDiskOffersAResolutionFileThenTheDialog) {
  made_profile_file();
  Cardomex c = shown_profile_file(dir / "made_PF.XRF");
  auto& m = cwl_module(c);
  fit_profile_file(c, End::Escape);
  EXPECT_EQ(rwkit::last_selector_title(), "Select an IRF file:");
  EXPECT_EQ(rwkit::last_dialog_title(), "Starting parameters for CWL data profile fitting procedure");
  EXPECT_FALSE(m.fit_requested) << "no picking";
  EXPECT_FALSE(m.fit_shown);
  EXPECT_NE(rwkit::status_texts(c.main_window).at(0), "Mouse: Left: select left background / Right: Valid & exit");
  EXPECT_EQ(platform::file_name_part(m.fit_data_file), "made.xy");
  EXPECT_EQ(m.fit_data_format, 1);
  ASSERT_EQ(m.data_x.size(), static_cast<std::size_t>(c.pat[0].nombre_de_points));
  EXPECT_EQ(m.data_y.front(), c.pat[0].Y[0]);
  EXPECT_NEAR(m.data_x.front(), 28.5f, 0.02f);
  rwkit::destroy_window(c.main_window);
}

// The dialog's fit of a profile file shown starts from the file's peak: it
// refines it on the observed points, and the data file the header names
// becomes the program's file, in its folder.
TEST_F(CwlFit, FitOfAProfileFileFromItsPeakTakesItsDataFileAsTheProgramsFile) {
  made_profile_file();
  Cardomex c = shown_profile_file(dir / "made_PF.XRF");
  c.selected_short_name = "made_PF.XRF", c.working_directory = "/elsewhere/";
  fit_profile_file(c, End::Enter);
  const auto& m = cwl_module(c);
  ASSERT_TRUE(m.fit_shown) << m.fit.Message;
  ASSERT_EQ(m.fit.Nact, 1);
  const auto& v = m.fit.Fit_Vector.Values;
  EXPECT_NEAR(v[m.fit.Nbac + 9], 30.0f, 0.005f);
  EXPECT_NEAR(v[m.fit.Nbac + 10], 120.0f, 3.0f);
  EXPECT_EQ(c.selected_short_name, "made.xy");
  EXPECT_EQ(fs::path(c.working_directory), fs::path(dir.string() + "/"));
  rwkit::destroy_window(c.main_window);
}

// A profile file of two peaks written elsewhere: the dialog starts from its
// range, its background at the range ends and both peaks, which share the
// width W (the square of their mean width), and the fit finds them again.
TEST_F(CwlFit, ProfileFileOfTwoPeaksStartsTheFitFromItsPeaks) {
  const float peaks[2][4] = {{29.5f, 200.0f, 0.2f, 0.3f}, {30.6f, 100.0f, 0.25f, 0.5f}};
  {
    std::ofstream o(dir / "two_PF.XRF");
    o << " => TITLE: two peaks\n => Data file name: " << (dir / "two.xy").string()
      << "\n => Instrm        :    1\n => Lambda(1&2)   :  1.54056  1.54056\n => Numb.of.points:       401\n"
         " => Numb.of.peaks :         2\n"
         "    2Theta     Yobs     Ycalc  Yobs-Ycal    Backg    Bragg     Posr  Intensity   FWHM    Eta\n";
    for (int i = 0; i <= 400; ++i) {
      const float x = 28.0f + 0.01f * static_cast<float>(i);
      float y = 100;
      for (const auto& p : peaks) y += pv(x, p[0], p[1], p[2], p[3]);
      const float obs = y + (i % 2 ? 0.05f : -0.05f) * std::sqrt(y);
      char line[128];
      int n = std::snprintf(line, sizeof line, "%10.4f%10.2f%10.2f%10.2f%10.2f", x, obs, y, obs - y, 100.0f);
      if (i < 2)
        std::snprintf(line + n, sizeof line - n, "%10.4f%10.2f %10.2f%8.4f%8.4f", peaks[i][0], 0.0f, peaks[i][1],
                      peaks[i][2], peaks[i][3]);
      o << line << "\n";
    }
  }
  Cardomex c = shown_profile_file(dir / "two_PF.XRF");
  ASSERT_EQ(c.pat[4].nombre_de_points, 2);
  fit_profile_file(c, End::Enter);
  const auto& m = cwl_module(c);
  ASSERT_TRUE(m.fit_shown) << m.fit.Message;
  EXPECT_EQ(rwkit::dialog_answers_left(), 0u);
  EXPECT_EQ(m.fit.Bac_Pos.front(), 28.0f);
  EXPECT_NEAR(m.fit.Bac_Pos.back(), 32.0f, 1e-4f);
  ASSERT_EQ(m.fit.Nact, 2);
  const auto& v = m.fit.Fit_Vector.Values;
  for (int k = 0; k < 2; ++k) {
    const int p = m.fit.Nbac + 9 + 4 * k;
    EXPECT_NEAR(v[p], peaks[k][0], 0.003f) << "peak " << k + 1;
    EXPECT_NEAR(v[p + 1], peaks[k][1], 0.03f * peaks[k][1]) << "peak " << k + 1;
  }
  rwkit::destroy_window(c.main_window);
}

// Weight 1 in a control file: every point is weighted by 1 / its calculated
// value, in place of the 1 / sigma^2 of the data file (here sigma 1).
TEST_F(CwlFit, ControlFileWeightsByTheCalculatedValue) {
  {
    std::ofstream o(dir / "flat_sigma.xy");
    for (int i = 0; i <= 300; ++i) {
      const float x = 28.5f + 0.01f * static_cast<float>(i);
      o << x << " " << 50 + 2 * x + pv(x, 30.0f, 120.0f, 0.25f, 0.4f) + (i % 2 ? 0.5f : -0.5f) << " 1.0\n";
    }
  }
  for (const int weight : {0, 1}) {
    SCOPED_TRACE(weight);
    Cardomex c;
    c.command_file_mode = true;
    allocate_arrays(c);
    init_param(c);
    definition_couleurs(c);
    std::ofstream(dir / "w.pik") << "One peak\n"
                                    "  28.5 31.5  2 1 50 0 10 2 0 " << weight << " 50 0 0\n"
                                    "1.5406 1.5406\n"
                                    "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0 0\n0 0\n0.4 1\n0 0\n"
                                    "28.5 107.0 1\n31.5 113.0 1\n"
                                    "30.02 100.0 0.2 0.0 1 1 1 0\n";
    scripted_control_file_fit(c, "selector " + (dir / "w.pik").string() + "\nselector " + (dir / "flat_sigma.xy").string() +
                                     "\nbox 1 Wrong values to apply T.C.H. formulae");
    const auto& f = cwl_module(c).fit;
    ASSERT_TRUE(f.Fit_Cond.Reached) << f.Message;
    ASSERT_GT(f.Data.Nobs, 250);
    EXPECT_NEAR(f.Fit_Vector.Values[f.Nbac + 9], 30.0f, 2e-3f);
    // A free-format file is weighted by its counts: the sigma column of 1
    // gives way to sqrt(y).
    float worst = 0;
    for (int i = 0; i < f.Data.Nobs; ++i)
      worst = std::max(worst, std::fabs(f.Fit_Weights[i] * (weight == 1 ? f.Data.Y_Calc[i] : f.Data.Y_Obs[i]) - 1));
    EXPECT_LT(worst, 2e-3f);
  }
}

// A control file's wavelengths are the fit's; the result table, the result
// window and the listing give the program's wavelength and the d of it,
// as an interactive fit does (where the dialog makes them the same). Its
// title line is taken whole; the result window titles the data file.
TEST_F(CwlFit, ControlFileResultsTakeTheProgramWavelength) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  std::ofstream(dir / "neutrons.pik") << "  Neutrons\n"
                                         "  28.5 31.5  2 1 50 0 10 2 0\n"
                                         "1.2 1.2\n"
                                         "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                         "28.5 107.0 1\n31.5 113.0 1\n"
                                         "30.0 100.0 0.0 0.0 1 1 1 1\n";
  auto& m = cwl_module(c);
  scripted_control_file_fit(c, "selector " + (dir / "neutrons.pik").string() + "\nselector " +
                                   (dir / "made.xy").string());
  ASSERT_FLOAT_EQ(m.setup.Lambda1, 1.2f) << "the fit's own";
  const float wave = c.default_wavelength, pos = m.fit.Fit_Vector.Values[m.fit.Nbac + 9];
  ASSERT_FLOAT_EQ(wave, 1.540598f);
  const auto rst = lines_of(dir / "made_PF.RST");
  ASSERT_EQ(rst.size(), 7u);
  EXPECT_EQ(rst[2], "!    wave (A):      1.54060     1.54439     0.50000");
  std::istringstream row(rst[6]);
  float p = 0, s = 0, d = 0;
  row >> p >> s >> d;
  EXPECT_NEAR(d, wave / (2 * std::sin(pos * M_PI / 360)), 1e-5);
  EXPECT_EQ(lines_of(dir / "made_PF.XRF").at(0), " => TITLE:   Neutrons") << "the title line whole";
  EXPECT_EQ(lines_of(dir / "made_PF.XRF").at(0), " => TITLE:   Neutrons") << "the title line whole";
  const auto& W = m.result_lines;
  EXPECT_NE(std::find(W.begin(), W.end(), " => Wave (A)                :      1.540598      1.544390"), W.end());
  // The head names the control file, then titles the fit with the data
  // file's own name.
  const auto head = std::find(W.begin(), W.end(), " Input parameters file: " + (dir / "neutrons.pik").string());
  ASSERT_LT(head + 2, W.end());
  EXPECT_EQ(*(head + 2), " => TITLE: made.xy");
  const std::string out = slurp(dir / "made_PF.OUT");
  EXPECT_NE(out.find(" => Wave (A)               :      1.540598      1.544390"), std::string::npos) << out;
}

// A ".new" control file of an earlier fit is copied to its ".pik", which is
// fitted; the ".pik" that was there is kept as ".pik.bak".
TEST_F(CwlFit, NewControlFileIsFittedThroughItsPik) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  std::ofstream(dir / "again.new") << "Again\n"
                                      "  28.5 31.5  2 1 50 0 10 2 0\n"
                                      "1.5406 1.5406\n"
                                      "0.0 0\n0.0 0\n0.0 0\n0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                      "28.5 107.0 1\n31.5 113.0 1\n"
                                      "30.0 100.0 0.0 0.0 1 1 1 1\n";
  std::ofstream(dir / "again.pik") << "the user's own\n";
  scripted_control_file_fit(c, "selector " + (dir / "again.new").string() + "\nselector " + (dir / "made.xy").string());
  EXPECT_TRUE(cwl_module(c).fit.Fit_Cond.Reached) << cwl_module(c).fit.Message;
  EXPECT_TRUE(fs::exists(dir / "made_PF.REF"));
  EXPECT_EQ(slurp(dir / "again.pik"), slurp(dir / "again.new"));
  EXPECT_EQ(slurp(dir / "again.pik.bak"), "the user's own\n");
  EXPECT_EQ(cwl_module(c).fit_input_file, (dir / "again.pik").string());
}

// The log of a fit: the listing's header after its two blank lines, without
// its other blank lines, and the starting values under the log's labels.
TEST_F(CwlFit, LogOfTheStartingValues) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  c.zoom_xmin = 28.5f, c.zoom_xmax = 31.5f, c.zoom_ymin = 0, c.zoom_ymax = 400, c.zoom_on = true;
  c.log_window_on = true;
  EXPECT_EQ(rw_control(c, 616), 1);
  std::vector<std::string> log;
  std::istringstream in(rwkit::window_text(c.log_window));
  for (std::string l; std::getline(in, l);) log.push_back(l);
  const auto code = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind(" > file_code", 0) == 0; });
  ASSERT_LT(code + 3, log.end()) << log.size() << " lines in the log";
  EXPECT_EQ(trim(*(code + 1)), "");
  EXPECT_EQ(trim(*(code + 2)), "");
  EXPECT_EQ(*(code + 3), "            ------------------------------------");
  const auto has = [&](const std::string& l) { return std::find(log.begin(), log.end(), l) != log.end(); };
  EXPECT_TRUE(has(" => Wave (A)                :      1.540598      1.544390"));
  EXPECT_TRUE(has(" => Global parameters                   Flag"));
  EXPECT_TRUE(has(" => Kalph2/Kalph1 ratio     :       0.000000  0"));
  EXPECT_TRUE(has(" => Asymmetry parameter(D_L):       0.000000  0"));
  EXPECT_TRUE(has(" => Parameter  W        :      0.000000  0"));
  EXPECT_TRUE(has(" => Parameter Eta0      :      0.000010  1"));
  const auto end = std::find(log.begin(), log.end(), " => Parameter  X        :      0.000000  0");
  ASSERT_NE(end, log.end());
  EXPECT_NE(trim(*(end + 1)), "") << "no blank line in the starting values";
}

// The asymmetry of a control-file fit is on when S_L or D_L exceeds 1e-6
// (a sum of exactly 1e-6 leaves it off).
TEST_F(CwlFit, AsymmetryOnFromEitherValue) {
  const struct {
    const char *sl, *dl;
    bool on;
  } cases[] = {{"0.000001", "0", false}, {"0.000002", "0", true}, {"0.0", "0.000002", true}, {"0", "0", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.sl) + " " + k.dl);
    Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
    std::ofstream(dir / "asym.pik") << "Asymmetry\n"
                                       "  28.5 31.5  2 1 50 0 10 2 0\n"
                                       "1.5406 1.5406\n"
                                       "0.0 0\n" << k.sl << " 0\n" << k.dl << " 0\n"
                                       "0 0\n0 0\n0.01 1\n0 0\n0.4 1\n0 0\n"
                                       "28.5 107.0 1\n31.5 113.0 1\n"
                                       "30.0 100.0 0.0 0.0 1 1 1 1\n";
    testing::internal::CaptureStderr();
    scripted_control_file_fit(c, "selector " + (dir / "asym.pik").string() + "\nselector " + (dir / "made.xy").string());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(cwl_module(c).fit.Use_Asymmetry, k.on);
    EXPECT_TRUE(fs::exists(dir / "made_PF.XRF"));
    fs::remove(dir / "made_PF.XRF");
  }
}

// A first-line mixing below its floor of 1e-6 is used as 1e-6 and keeps the
// derivative taken there, for the mixing shift, eta0 and X alike.
TEST_F(CwlFit, MixingBelowItsFloorKeepsItsDerivative) {
  Cardomex c = run({{{30.0f, 120.0f, 0.25f, 0.4f}}});
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  ASSERT_EQ(fit_single_peak_procedure(c, "CMD", 28.5f, 31.5f), 0);
  TELK_Peak_Fitting::CW_Fit f = m.fit;
  auto& v = f.Fit_Vector;
  const int p = f.Nbac + 9;
  v.Values[7] = 0, v.Values[8] = 0, v.Values[p + 3] = -0.2f;  // eta = -0.2
  const float x = v.Values[p] + 0.1f;
  TELK_Peak_Fitting::CW_Profile_Point(f, 0, x, v, true);
  ASSERT_LT(f.Work[0].Eta, 1.0e-6f);
  const float dE = v.Derivatives[p + 3];
  EXPECT_GT(std::fabs(dE), 1.0e-3f) << "the mixing shift's derivative at the floor";
  EXPECT_FLOAT_EQ(v.Derivatives[7], dE);
  EXPECT_FLOAT_EQ(v.Derivatives[8], dE * v.Values[p]);
}

// The FWHM curve follows the Caglioti parameters of the last fit: with a
// diffractometer chosen (no dialog) the curve of "caglioti.xy" is the one
// of the refined W, not that of the preset.
TEST_F(CwlFit, FwhmCurveTakesTheRefinedCaglioti) {
  Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.0f}}, {{27.0f, 60.0f, 0.2f, 0.0f}}}, "two.xy");
  auto& m = cwl_module(c);
  m.command_line_mode = true;
  m.setup.Ang_init = 24.0f, m.setup.Ang_fin = 28.0f;
  m.setup.Bac_Points = {{24.0f, 98.0f}, {28.0f, 106.0f}};
  m.setup.Bac_Flags = {1, 1};
  m.setup.Glb_Par = {0, 0, 0.03f, 0, 1.0e-4f, 0};
  m.setup.Glb_Flags = {0, 0, 1, 0, 0, 0};
  m.setup.Peaks.clear();
  for (float at : {25.0f, 27.0f}) {
    TELK_Peak_Fitting::CW_Peak p;
    p.Position = at, p.Intensity = 50, p.Shift_Fwhm = 0;
    p.Flags = {1, 1, 0, 0};
    m.setup.Peaks.push_back(p);
  }
  m.Jobt = 2, m.fit_data_file = (dir / "two.xy").string();
  c.dlg.diffractometer_choice = 2;
  c.dlg.caglioti_u = 0.016f, c.dlg.caglioti_v = -0.01f, c.dlg.caglioti_w = 0.008f, c.dlg.caglioti_z = 0;
  std::string why;
  ASSERT_TRUE(cwl_profile_fitting(c, c.pat[0].X, c.pat[0].Y, c.pat[0].sigY, why)) << why;
  const float w = m.setup.Glb_Par[2];
  ASSERT_NEAR(w, 0.04f, 0.004f);
  c.working_directory = dir.string() + "/";
  c.irf.caglioti_min = 20, c.irf.caglioti_max = 21;
  fwhm_calculation(c);
  const auto rows = lines_of(dir / "caglioti.xy");
  ASSERT_EQ(rows.size(), 5u);
  // the head names the resolution in memory, the curve the refined law
  const Dialog_State& d = c.dlg;
  EXPECT_EQ(rows[0], "! Instrumental resolution fonction: U = " + fortran_io::write_F(d.irf_u, 7, 4) +
                         " V = " + fortran_io::write_F(d.irf_v, 7, 4) + " W = " + fortran_io::write_F(d.irf_w, 7, 4) +
                         " Z = " + fortran_io::write_F(d.irf_z, 7, 4));
  std::istringstream in(rows[3]);
  float at = 0, fwhm = 0;
  in >> at >> fwhm;
  EXPECT_EQ(at, 20.0f);
  EXPECT_NEAR(fwhm, std::sqrt(w), 1e-4);
}

// After a fit that refined U, V, W and Z the FWHM dialog offers the fitted
// values and the fitted range; after one that did not, the user's own
// values and the range asked for.
TEST_F(CwlFit, FwhmDialogOffersTheFittedCaglioti) {
  for (const bool all : {true, false}) {
    Cardomex c = run({{{25.0f, 80.0f, 0.2f, 0.3f}}, {{30.0f, 70.0f, 0.22f, 0.3f}}, {{35.0f, 60.0f, 0.25f, 0.3f}}},
                     "three_widths.xy");
    auto& m = cwl_module(c);
    m.command_line_mode = true;
    m.setup.Ang_init = 22.5f, m.setup.Ang_fin = 37.505f;
    m.setup.Bac_Points = {{22.5f, 95.0f}, {37.5f, 125.0f}};
    m.setup.Bac_Flags = {1, 1};
    m.setup.Glb_Par = {0.01f, -0.01f, 0.04f, 0.001f, 0.3f, 0};
    m.setup.Glb_Flags = {all, all, 1, all, 0, 0};
    m.setup.Peaks.clear();
    for (float at : {25.0f, 30.0f, 35.0f}) {
      TELK_Peak_Fitting::CW_Peak p;
      p.Position = at, p.Intensity = 50, p.Shift_Fwhm = 0;
      p.Flags = {1, 1, 0, 0};
      m.setup.Peaks.push_back(p);
    }
    m.Jobt = 2, m.fit_data_file = (dir / "three_widths.xy").string();
    c.dlg.irf_u = 0.5f, c.dlg.irf_v = -0.25f, c.dlg.irf_w = 0.125f, c.dlg.irf_z = 0;
    std::string why;
    ASSERT_TRUE(cwl_profile_fitting(c, c.pat[0].X, c.pat[0].Y, c.pat[0].sigY, why)) << why;
    float lo = 10, hi = 150;
    rwkit::set_dialog_answers({{{}, End::Escape}});
    dialog_box_caglioti_params(c, lo, hi);
    EXPECT_FALSE(rwkit::dialog_answers_failed()) << rwkit::dialog_answers_failure();
    rwkit::end_dialog_answers();
    const auto& d = c.dlg.caglioti_items;
    ASSERT_GE(d.size(), 14u);
    if (all) {
      EXPECT_EQ(d[3].text, transf_variable_text_formate(m.setup.Glb_Par[0]));
      EXPECT_EQ(d[9].text, transf_variable_text_formate(m.setup.Glb_Par[3]));
      EXPECT_EQ(d[11].text, transf_variable_text_formate(22.5f)) << "the first point fitted";
      EXPECT_EQ(d[13].text, transf_variable_text_formate(c.dlg.fit_2theta_max));
      EXPECT_NEAR(c.dlg.fit_2theta_max, 37.5f, 1e-3f);
    } else {
      EXPECT_EQ(d[3].text, "0.5");
      EXPECT_EQ(d[7].text, "0.125");
      EXPECT_EQ(d[11].text, "10");
      EXPECT_EQ(d[13].text, "150");
    }
  }
}

// Outside every background interval the heights of the first two points
// are taken over the span from the first to the last position; with two
// points that is the line through both.
TEST_F(CwlFit, BackgroundOutsideItsPointsSpansTheFirstToTheLast) {
  struct Case {
    std::vector<std::array<float, 2>> points;
    float x, background;
  };
  const Case cases[] = {
      {{{20, 100}, {30, 200}, {40, 150}}, 45, 225},  // 100 + 100 (45 - 20) / 20
      {{{20, 100}, {30, 200}, {40, 150}}, 15, 75},
      {{{20, 100}, {30, 200}, {40, 150}}, 30, 200},  // a shared position: the lower interval
      {{{20, 100}, {30, 200}, {40, 150}}, 35, 175},
      {{{20, 100}, {40, 200}}, 50, 250},
  };
  for (const Case& k : cases) {
    Cwl_Module m;
    auto s = m.setup;
    s.Ang_init = k.points.front()[0], s.Ang_fin = k.points.back()[0];
    s.Bac_Points = k.points;
    s.Bac_Flags.assign(k.points.size(), 0);
    s.Peaks.resize(1);
    s.Peaks[0].Active = 1, s.Peaks[0].Position = 30, s.Peaks[0].Intensity = 0, s.Peaks[0].Shift_Fwhm = 0.1f;
    s.Lambda2 = s.Lambda1;
    TELK_Peak_Fitting::CW_Fit f;
    std::string why;
    ASSERT_TRUE(TELK_Peak_Fitting::CW_Layout(s, f, why)) << why;
    EXPECT_NEAR(TELK_Peak_Fitting::CW_Profile_Point(f, 0, k.x, f.Fit_Vector, false), k.background, 1e-3) << "x = " << k.x;
  }
}

// A fit that has not converged asks "Continue ?"; after No the result files
// are written and no further box is shown.
TEST_F(CwlFit, NoToContinueEndsTheFitWithoutAnotherBox) {
  Cardomex c = run({{{30.0f, 200.0f, 0.12f, 0.0f}}}, "one.xy");
  one_cycle_fit(c, dir, "\nbox 2 Continue ?");
  EXPECT_FALSE(cwl_module(c).fit.Fit_Cond.Reached);
  EXPECT_TRUE(fs::exists(dir / "one_PF.OUT"));
}

// "Continue ?" comes after every run that has not converged, also when chi2
// no longer moves between runs (a width of no variance keeps the values).
TEST_F(CwlFit, ContinueAskedAfterEveryRunThatDidNotConverge) {
  Cardomex c = run({{{30.0f, 200.0f, 0.12f, 0.0f}}}, "one.xy");
  one_cycle_fit(c, dir, "\nbox 1 Continue ?\nbox 1 Continue ?\nbox 1 Continue ?\nbox 2 Continue ?");
  EXPECT_FALSE(cwl_module(c).fit.Fit_Cond.Reached);
}
