// strafex refinements: a faulted model refined back to the pattern it
// simulated, the calculated profile and its residuals, every kind of refined
// item reaching the calculated pattern, and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/strafex.h"

namespace {

using namespace Strafex_Control;

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
std::string fixture(const std::string& name) { return slurp(std::string(TELK_TEST_DATA_DIR) + "/" + name); }
std::string replaced(std::string t, const std::string& from, const std::string& to) {
  const auto p = t.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) t.replace(p, from.size(), to);
  return t;
}

struct Work_Dir {
  std::string old = platform::current_directory();
  explicit Work_Dir(const std::string& name) {
    const std::string dir = old + "/strafex_work/" + name;
    platform::make_directory(old + "/strafex_work");
    platform::make_directory(dir);
    for (const char* f : {"sim.kwep", "sim.dat", "sim.out", "fit.kwep", "fit.out", "fit.prf", "fit_new.kwep",
                          "screen.txt", "bad.kwep", "bad.out", "bad_new.kwep", "bad.prf"})
      platform::delete_file(dir + "/" + f);
    platform::change_directory(dir);
  }
  ~Work_Dir() { platform::change_directory(old); }
};

platform::RunResult strafex(const std::string& file, std::string& screen) {
  const auto r = platform::run_program({STRAFEX_EXE, file}, "screen.txt");
  screen = slurp("screen.txt");
  return r;
}

// The final table of the listing: name -> (value, standard deviation).
std::map<std::string, std::pair<double, double>> final_table(const std::string& listing) {
  std::map<std::string, std::pair<double, double>> t;
  const auto p = listing.find("FINAL LIST OF REFINED PARAMETERS");
  std::istringstream s(p == std::string::npos ? std::string() : listing.substr(p));
  std::string line;
  while (std::getline(s, line)) {
    std::istringstream l(line);
    int k = 0, no = 0;
    std::string name;
    double v = 0, sd = 0;
    if (l >> k >> name >> no >> v >> sd) t[name] = {v, sd};
    if (line.find("Final value of Chi2") != std::string::npos) break;
  }
  return t;
}

const char* SIM_PROFILE = "Pseudo-Voigt  0.030  -0.020  0.040  0.0  5000.0  5000.0";

TEST(StrafexRefinement, FaultProbabilityCellAndProfileRefinedBack) {
  Work_Dir w("refine");
  // The truth: p 0.3, a = b = 2.5, U V W 0.03 -0.02 0.04, scale 5000 on a flat 20.
  std::string sim = replaced(fixture("close_packed.kwep"), "Pseudo-Voigt  0.010  -0.010  0.010  0.0  5000.0  5000.0",
                             SIM_PROFILE);
  sim = replaced(sim, "POWDER  20.0 100.0 0.05", "REPLACE_FILES\nPOWDER  35.0 80.0 0.01");
  platform::replace_file("sim.kwep", sim);
  std::string screen;
  ASSERT_EQ(strafex("sim.kwep", screen).exit_status, 0) << screen;
  ASSERT_TRUE(platform::file_exists("sim.dat"));
  // Started at p 0.45, cell +0.3 %, U V W off, scale and background off.
  platform::replace_file("fit.kwep", fixture("refine_faults.kwep"));
  const auto r = strafex("fit.kwep", screen);
  ASSERT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find(" => Start Levenberg-Marquardt refinement"), std::string::npos);
  EXPECT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Writing the PRF file: fit.prf"), std::string::npos);
  EXPECT_NE(screen.find(" => Writing the KWEP file: fit_new.kwep"), std::string::npos);
  const auto t = final_table(slurp("fit.out"));
  ASSERT_EQ(t.size(), 7u) << slurp("fit.out");
  // alpha 2->2 carries the parameter (multiplier -1 from 0.55): p = 0.45 + (x - 0.55).
  const auto& pa = t.at("alpha0202");
  EXPECT_NEAR(0.45 + (pa.first - 0.55), 0.3, 3 * pa.second);
  for (const auto& [name, truth] : std::map<std::string, double>{
           {"Scale_Factor", 5000}, {"U", 0.03}, {"V", -0.02}, {"W", 0.04}, {"ChebCoeff_01", 19}}) {
    EXPECT_NEAR(t.at(name).first, truth, 3 * t.at(name).second) << name;
  }
  // The level of 20 counts comes back one count lower: the weights are the
  // observed counts (a Poisson mean fitted so is biased by -1).
  // The spectrum's points take whole steps: the cell comes back to the step's reach.
  EXPECT_NEAR(t.at("cell_b").first, 2.5, 2.5e-4);

  // The new control file holds the refined model and the same codes.
  Stacking_Model_Type m;
  std::ostringstream quiet;
  ASSERT_TRUE(Read_Kwep_File("fit_new.kwep", m, quiet)) << quiet.str() << slurp("fit_new.kwep");
  EXPECT_NEAR(m.Alpha[0][0], 0.45 + (pa.first - 0.55), 1e-5);
  EXPECT_NEAR(m.Alpha[0][1], 1 - m.Alpha[0][0], 1e-5);
  EXPECT_NEAR(m.cell_a, t.at("cell_b").first, 1e-5);
  EXPECT_NEAR(m.Scale_Factor, t.at("Scale_Factor").first, 1e-2);
  EXPECT_EQ(m.Run_Mode, LMA);
  EXPECT_EQ(m.Parameter_Count, 7);
  EXPECT_EQ(m.Refined.size(), 11u);
  EXPECT_EQ(m.Data_File, "sim.dat");
  EXPECT_TRUE(m.Bgr_Cheb);

  // Chi2 and R recomputed from the profile file (variance = counts).
  std::istringstream prf(slurp("fit.prf"));
  std::string line;
  for (int k = 0; k < 4; ++k) std::getline(prf, line);
  EXPECT_EQ(line.substr(0, 7), " 2Theta");
  int n = 0;
  double q = 0, d = 0, y = 0;
  while (std::getline(prf, line)) {
    std::istringstream l(line);
    double x, yo, yc;
    if (!(l >> x >> yo >> yc)) break;
    ++n;
    q += (yo - yc) * (yo - yc) / std::max(1.0, yo), d += std::abs(yo - yc), y += yo;
  }
  EXPECT_EQ(n, 4501);
  const auto f = screen.find(" => Final R-Factor =");
  ASSERT_NE(f, std::string::npos);
  double R = 0, chi2 = 0;
  ASSERT_EQ(std::sscanf(screen.c_str() + f, " => Final R-Factor = %lf Chi2 = %lf", &R, &chi2), 2);
  EXPECT_NEAR(100 * d / y, R, 0.01 * R);
  EXPECT_NEAR(q / (n - 7), chi2, 0.01 * chi2);
  EXPECT_LT(chi2, 1.3);
}

// A small pattern for the in-process tests.
Diffraction_Pattern pattern_of(const std::vector<float>& x, const std::vector<float>& y) {
  Diffraction_Pattern p;
  TELK_Pattern_Files::Allocate_Diffraction_Pattern(p, static_cast<int>(x.size()));
  p.x = x, p.y = y;
  for (std::size_t i = 0; i < x.size(); ++i) p.sigma[i] = y[i];
  return p;
}

TEST(StrafexRefinement, ResidualsChebyshevAndExcludedPoints) {
  Stacking_Model_Type m;
  m.Scale_Factor = 2;
  m.Bgr_Cheb = true, m.N_Cheb = 2, m.Cheb_Coeff[0] = 1, m.Cheb_Coeff[1] = 2;
  Observed_Data d;
  d.pattern = pattern_of({10, 20, 30, 40, 50}, {10, 20, 30, 40, 50});
  // t over the whole range: -1, -0.5, 0, 0.5, 1, so 1 + 2 cos 2θ = 4t² - 1.
  const auto b = Chebyshev_Background(m, d.pattern);
  const double expect[5] = {3, 0, -1, 0, 3};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[i], expect[i], 1e-12) << i;

  m.Excluded = {{30, 30}};
  m.Parameter_Count = 1;
  d.pattern.sigma[4] = 0;  // no variance: weighted 1, counted
  std::vector<double> spectrum = {1, 2, 3, 4, 5};
  std::vector<float> res(5, 99.0f);
  Residual_Result r;
  Calculate_Residuals(m, spectrum, d, res, r);
  EXPECT_EQ(r.used, 4);
  EXPECT_EQ(r.bad_variance, 1);
  EXPECT_EQ(res[2], 0.0f);  // excluded
  double q = 0;
  for (int i : {0, 1, 3, 4}) {
    const double yc = 2 * spectrum[i] + expect[i];
    EXPECT_NEAR(d.pattern.y_calc[i], yc, 1e-5);
    const double var = i == 4 ? 1.0 : d.pattern.y[i];
    EXPECT_NEAR(res[i], (d.pattern.y[i] - yc) / std::sqrt(var), 1e-5);
    q += (d.pattern.y[i] - yc) * (d.pattern.y[i] - yc) / var;
  }
  EXPECT_NEAR(r.chi2, q / (4 - 1), 1e-6 * q);  // the points used less the parameters
  ASSERT_EQ(r.percentages.size(), 1u);
  EXPECT_EQ(r.percentages[0], 100.0);

  // Two equal background patterns carrying as much as the main phase.
  m.Bgr_Cheb = false, m.Excluded.clear();
  m.Bgr_Pattern_Scale = {1, 1};
  d.bgr_patterns = {{1.5, 1.5, 1.5, 1.5, 1.5}, {1.5, 1.5, 1.5, 1.5, 1.5}};
  m.Scale_Factor = 1;
  Calculate_Residuals(m, spectrum, d, res, r);
  ASSERT_EQ(r.percentages.size(), 3u);
  EXPECT_NEAR(r.percentages[0], 50, 1e-9);
  EXPECT_NEAR(r.percentages[1], 25, 1e-9);
}

TEST(StrafexRefinement, StreaksJoinedAndSplit) {
  std::vector<Diffraction_Pattern> list;
  for (int n : {200, 150, 300}) {
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) x[i] = 0.01f * i, y[i] = static_cast<float>(n + i);
    list.push_back(pattern_of(x, y));
  }
  Diffraction_Pattern joined;
  std::vector<int> starts;
  std::vector<double> steps;
  Join_Patterns(list, joined, starts, steps);
  EXPECT_EQ(starts, (std::vector<int>{1, 201, 351, 650}));
  EXPECT_EQ(joined.npts, 650);
  EXPECT_EQ(joined.y[200], 150.0f);
  for (int i = 0; i < joined.npts; ++i) joined.y_calc[i] = 2 * joined.y[i];
  std::vector<Diffraction_Pattern> back;
  Split_Pattern(joined, back, 3, starts);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].npts, 200);
  EXPECT_EQ(back[1].npts, 150);
  EXPECT_EQ(back[2].npts, 300);
  EXPECT_EQ(back[2].y_calc[299], 2.0f * (300 + 299));
  EXPECT_EQ(Strafex::Streak_Profile_Name("run1", 10, -1, 12), "run1_10_-1_12.prf");
}

}  // namespace
