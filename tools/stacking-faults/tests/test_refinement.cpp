// strafex refinements: a faulted model refined back to the pattern it
// simulated, the calculated profile and its residuals, every kind of refined
// item reaching the calculated pattern, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "tools/stacking-faults/strafex.h"

namespace {

using namespace Strafex_Control;

// A file that cannot be opened gives an empty string, so a file that was not written shows up as a
// failed text search and not as an error here.
std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
std::string fixture(const std::string& name) { return slurp(std::string(TELK_TEST_DATA_DIR) + "/" + name); }
// Only the first occurrence is changed. When the text is not found the test is marked as failed
// but goes on with the unchanged text, so a later failure may only follow from this one.
std::string replaced(std::string t, const std::string& from, const std::string& to) {
  const auto p = t.find(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) t.replace(p, from.size(), to);
  return t;
}

// Gives a test its own folder and makes it the current one of the whole process until the end of
// the scope. The old folder is stored before the constructor body runs, and the destructor returns
// to it, so the folder of the next test is not nested in this one.
struct Work_Dir {
  std::string old = platform::current_directory();
  explicit Work_Dir(const std::string& name) {
    const std::string dir = old + "/strafex_work/" + name;
    platform::make_directory(old + "/strafex_work");
    platform::make_directory(dir);
    // Files left by an earlier run would satisfy the checks that a file exists and break those
    // that it does not. Only these names are removed; a test that looks for others deletes them
    // itself.
    for (const char* f : {"sim.kwep", "sim.dat", "sim.out", "fit.kwep", "fit.out", "fit.prf", "fit_new.kwep",
                          "screen.txt", "flat.dat", "bgr.dat", "s1.dat", "s2.dat", "fit1.out",
                          "fit1_1_0_1.prf", "fit1_2_0_2.prf"})
      platform::delete_file(dir + "/" + f);
    platform::change_directory(dir);
  }
  ~Work_Dir() { platform::change_directory(old); }
};

// Runs the real program as a separate process with one control file. The screen text goes through
// screen.txt in the current folder, so a Work_Dir has to be alive before the call.
platform::RunResult strafex(const std::string& file, std::string& screen) {
  const auto r = platform::run_program({STRAFEX_EXE, file}, "screen.txt");
  screen = slurp("screen.txt");
  return r;
}

// The final table of the listing: name -> (value, standard deviation).
std::map<std::string, std::pair<double, double>> final_table(const std::string& listing) {
  std::map<std::string, std::pair<double, double>> t;
  // Without the heading the stream is empty and so is the table, which the callers notice by its
  // size or by the count of a name.
  const auto p = listing.find("FINAL LIST OF REFINED PARAMETERS");
  std::istringstream s(p == std::string::npos ? std::string() : listing.substr(p));
  std::string line;
  while (std::getline(s, line)) {
    std::istringstream l(line);
    int k = 0, no = 0;
    std::string name;
    double v = 0, sd = 0;
    // A row counts only if it reads as a number, a name, a parameter number and two values, so
    // headings and rules are passed over without being named here.
    if (l >> k >> name >> no >> v >> sd) t[name] = {v, sd};
    // The table ends at this line; stopping here keeps later listing text from being taken for
    // rows.
    if (line.find("Final value of Chi2") != std::string::npos) break;
  }
  return t;
}

// The profile line of the simulation; its first three values are the U, V and W that the fit has
// to find again.
const char* SIM_PROFILE = "Pseudo-Voigt  0.030  -0.020  0.040  0.0  5000.0  5000.0";

TEST(StrafexRefinement, FaultProbabilityCellAndProfileRefinedBack) {
  Work_Dir w("refine");
  // The truth: p 0.3, a = b = 2.5, U V W 0.03 -0.02 0.04, scale 5000 on a
  // flat 1000.  Up to 100 degrees the peak widths come at enough angles to
  // part U, V and W.
  std::string sim = replaced(fixture("close_packed.kwep"), "Pseudo-Voigt  0.010  -0.010  0.010  0.0  5000.0  5000.0",
                             SIM_PROFILE);
  // From 35 to 100 degrees by 0.01 gives 6501 points, the number counted in the profile file
  // further down. REPLACE_FILES keeps the plain name sim.dat, which the control file of the fit
  // asks for.
  sim = replaced(sim, "POWDER  20.0 100.0 0.05  BCKG_LEVEL 20.0",
                 "REPLACE_FILES\nPOWDER  35.0 100.0 0.01  BCKG_LEVEL 1000.0");
  platform::replace_file("sim.kwep", sim);
  std::string screen;
  ASSERT_EQ(strafex("sim.kwep", screen).exit_status, 0) << screen;
  ASSERT_TRUE(platform::file_exists("sim.dat"));
  // Started at p 0.45, cell +0.3 %, U V W off, scale and background off.
  platform::replace_file("fit.kwep", replaced(fixture("refine_faults.kwep"), "BGRCHEB 1\n15.0", "BGRCHEB 1\n950.0"));
  const auto r = strafex("fit.kwep", screen);
  ASSERT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find(" => Start Levenberg-Marquardt refinement"), std::string::npos);
  EXPECT_NE(screen.find("Convergence reached"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Writing the PRF file: fit.prf"), std::string::npos);
  EXPECT_NE(screen.find(" => Writing the KWEP file: fit_new.kwep"), std::string::npos);
  const auto t = final_table(slurp("fit.out"));
  // Seven rows for seven parameters: the fault probability and the six names compared with the
  // truth below. The eleven refined items share them, so an item tied to another has no row of its
  // own.
  ASSERT_EQ(t.size(), 7u) << slurp("fit.out");
  // The listing shows the least-squares settings and the experimental file.
  const std::string listing = slurp("fit.out");
  for (const char* line : {" CORRMAX      50\n", " MAXFUN      300\n", " FILE  sim.dat", " FFORMAT  FREE"})
    EXPECT_NE(listing.find(line), std::string::npos) << line;
  // Every State line: the value moved by its multiplier times the shift
  // since the evaluation before.
  {
    std::istringstream in(listing);
    int states = 0;
    for (std::string l; std::getline(in, l);) {
      if (l.rfind(" State(", 0) != 0 || l.size() < 95) continue;
      // The four values are taken from the end of the line, 14 characters each, with 5 characters
      // left after the last. Counting from the end makes the text in front of them irrelevant; the
      // length check above keeps substr within the line.
      const double nv = std::stod(l.substr(l.size() - 61, 14)), ov = std::stod(l.substr(l.size() - 47, 14));
      const double mu = std::stod(l.substr(l.size() - 33, 14)), sh = std::stod(l.substr(l.size() - 19, 14));
      // The tolerance covers the rounding of the printed values, with a part that grows with the
      // value: for a scale factor of 5000 it is 0.05 + 0.00002.
      EXPECT_NEAR(nv - ov, mu * sh, 2e-5 + 1e-5 * std::fabs(nv)) << l;
      ++states;
    }
    // Without this the loop would also pass on a listing with no State lines at all.
    EXPECT_GT(states, 10);
  }
  // alpha 2->2 carries the parameter (multiplier -1 from 0.55): p = 0.45 + (x - 0.55).
  const auto& pa = t.at("alpha0202");
  // At the truth alpha0202 is 0.40, which gives 0.45 - 0.15 = 0.30. The allowance is three of the
  // standard deviations that the fit itself reports.
  EXPECT_NEAR(0.45 + (pa.first - 0.55), 0.3, 3 * pa.second);
  // The level of 1000 counts comes back one count lower: the weights are the
  // observed counts (a Poisson mean fitted so is biased by -1).
  for (const auto& [name, truth] : std::map<std::string, double>{{"Scale_Factor", 5000},
                                                                  {"cell_b", 2.5},
                                                                  {"U", 0.03},
                                                                  {"V", -0.02},
                                                                  {"W", 0.04},
                                                                  {"ChebCoeff_01", 999}}) {
    // The listing's five decimals: a deviation below them reads 0.00000.
    // A row step goes whole to the point where it starts, so the pattern
    // follows a cell change by jumps of a point: the cell comes back within
    // 2e-4 A.
    const double floor = name == "cell_b" ? 2e-4 : 0.5e-5;
    // The floor takes the place of a smaller standard deviation and is tripled like it, so cell_b
    // is allowed at least 6e-4 and the others at least 1.5e-5.
    EXPECT_NEAR(t.at(name).first, truth, 3 * std::max(t.at(name).second, floor)) << name;
  }

  // The new control file holds the refined model and the same codes.
  Stacking_Model_Type m;
  std::ostringstream quiet;
  ASSERT_TRUE(Read_Kwep_File("fit_new.kwep", m, quiet)) << quiet.str() << slurp("fit_new.kwep");
  // The table holds the parameter as alpha0202 shows it, while the new file holds the items, so
  // the same shift is applied to 0.45 before comparing.
  EXPECT_NEAR(m.Alpha[0][0], 0.45 + (pa.first - 0.55), 1e-5);
  // The two probabilities out of layer type 1 must still add up to 1 after the fit, which holds
  // only if the tied item moved by the opposite amount.
  EXPECT_NEAR(m.Alpha[0][1], 1 - m.Alpha[0][0], 1e-5);
  // The cell was refined with a and b on one parameter, listed under cell_b; comparing cell_a with
  // it shows that the tied item was written too.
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
  // Three lines are passed over and the fourth must be the column heading; the points start right
  // after it.
  for (int k = 0; k < 4; ++k) std::getline(prf, line);
  EXPECT_EQ(line.substr(0, 7), " 2Theta");
  int n = 0;
  double q = 0, d = 0, y = 0;
  while (std::getline(prf, line)) {
    std::istringstream l(line);
    double x, yo, yc;
    // The first line that does not begin with three numbers ends the points, so anything written
    // after them is left out of the sums and of the count.
    if (!(l >> x >> yo >> yc)) break;
    ++n;
    // The weights are those of the fit: the variance is the observed count, here never less than 1
    // so that a zero count cannot divide by zero.
    q += (yo - yc) * (yo - yc) / std::max(1.0, yo), d += std::abs(yo - yc), y += yo;
  }
  EXPECT_EQ(n, 6501);
  const auto f = screen.find(" => Final R-Factor =");
  ASSERT_NE(f, std::string::npos);
  double R = 0, chi2 = 0;
  // Both numbers must be read; with only one converted the other would stay 0 and the comparison
  // below would mislead.
  ASSERT_EQ(std::sscanf(screen.c_str() + f, " => Final R-Factor = %lf Chi2 = %lf", &R, &chi2), 2);
  EXPECT_NEAR(100 * d / y, R, 0.01 * R);
  // Calculate_Residuals divides by all points less the parameters, so the 7 here has to follow the
  // number of parameters in the fixture.
  EXPECT_NEAR(q / (n - 7), chi2, 0.01 * chi2);
  // The two checks above only show that the printed figures agree with the profile and would pass
  // for a poor fit as well; this one asks that the fit itself is close.
  EXPECT_LT(chi2, 1.3);
}

// A small pattern for the in-process tests.
Diffraction_Pattern pattern_of(const std::vector<float>& x, const std::vector<float>& y) {
  // sigma holds the variance and not its root: Calculate_Residuals divides by the square root of
  // it. It is set to the counts, so a count of 0 gives a variance of 0, which is then taken as 1.
  // Allocating first gives y_calc its length; x and y must be equally long.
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
  // The first coefficient is the constant and the second goes with cos 2θ. At x = 20, t = 2 (20 -
  // 30) / 40 = -0.5, so the value is 4 · 0.25 - 1 = 0.
  const double expect[5] = {3, 0, -1, 0, 3};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[i], expect[i], 1e-12) << i;

  // Both ends of a region belong to it, so a region of no width still takes out the point at
  // exactly 30.
  m.Excluded = {{30, 30}};
  m.Parameter_Count = 1;
  d.pattern.sigma[4] = 0;  // no variance: weighted 1, counted
  std::vector<double> spectrum = {1, 2, 3, 4, 5};
  // The residuals start at 99, so the 0 found at the excluded point proves that it was written and
  // not merely left alone.
  std::vector<float> res(5, 99.0f);
  Residual_Result r;
  Calculate_Residuals(m, spectrum, d, res, r);
  EXPECT_EQ(r.used, 4);
  EXPECT_EQ(r.bad_variance, 1);
  EXPECT_EQ(res[2], 0.0f);  // excluded
  double q = 0;
  for (int i : {0, 1, 3, 4}) {
    // Scale times spectrum plus background: the first point gives 2 · 1 + 3 = 5, and its residual
    // is (10 - 5) / √10, about 1.58.
    const double yc = 2 * spectrum[i] + expect[i];
    EXPECT_NEAR(d.pattern.y_calc[i], yc, 1e-5);
    const double var = i == 4 ? 1.0 : d.pattern.y[i];
    EXPECT_NEAR(res[i], (d.pattern.y[i] - yc) / std::sqrt(var), 1e-5);
    q += (d.pattern.y[i] - yc) * (d.pattern.y[i] - yc) / var;
  }
  EXPECT_NEAR(r.chi2, q / (5 - 1), 1e-6 * q);  // every point, the excluded one too, less the parameters
  ASSERT_EQ(r.percentages.size(), 1u);
  // With no background pattern the share is set to 100 outright, so exact equality is right here.
  EXPECT_EQ(r.percentages[0], 100.0);

  // Two equal background patterns carrying as much as the main phase.
  m.Bgr_Cheb = false, m.Excluded.clear();
  m.Bgr_Pattern_Scale = {1, 1};
  // The main phase sums to 1 + 2 + 3 + 4 + 5 = 15 and each background to 5 · 1.5 = 7.5. Of the
  // total of 30 that is 50, 25 and 25 percent. There must be one scale per pattern, as the scales
  // are looked up by pattern number.
  d.bgr_patterns = {{1.5, 1.5, 1.5, 1.5, 1.5}, {1.5, 1.5, 1.5, 1.5, 1.5}};
  m.Scale_Factor = 1;
  Calculate_Residuals(m, spectrum, d, res, r);
  ASSERT_EQ(r.percentages.size(), 3u);
  EXPECT_NEAR(r.percentages[0], 50, 1e-9);
  EXPECT_NEAR(r.percentages[1], 25, 1e-9);
}

// R and Chi2 are single-precision sums: after 2^24 a count of 1 is lost.
TEST(StrafexRefinement, FiguresOfMeritAreSinglePrecisionSums) {
  Stacking_Model_Type m;
  m.Scale_Factor = 1;
  std::vector<float> res(5);
  Residual_Result r;
  Observed_Data d;
  // Y: 2^24 then four counts of 1 (the first point fitted exactly, the others off by 1).
  d.pattern = pattern_of({10, 20, 30, 40, 50}, {16777216, 1, 1, 1, 1});
  Calculate_Residuals(m, {16777216, 0, 0, 0, 0}, d, res, r);
  EXPECT_EQ(r.rfactor, 400.0 / 16777216.0);
  // Q: a squared residual of 2^24 then four of 1.
  d.pattern = pattern_of({10, 20, 30, 40, 50}, {4096, 1, 1, 1, 1});
  // Unit variances leave the squared residual of the first point at 4096² = 2^24. With the counts
  // as variances it would be only 4096 and no later 1 would be lost.
  for (float& v : d.pattern.sigma) v = 1;
  Calculate_Residuals(m, {0, 0, 0, 0, 0}, d, res, r);
  // No parameter count is set, so all five points divide the sum. The calculated profile is zero,
  // hence D equals Y and R is exactly 100.
  EXPECT_EQ(r.chi2, static_cast<double>(16777216.0f / 5.0f));
  EXPECT_EQ(r.rfactor, 100.0);
}

TEST(StrafexRefinement, StreaksJoinedAndSplit) {
  std::vector<Diffraction_Pattern> list;
  for (int n : {200, 150, 300}) {
    std::vector<float> x(n), y(n);
    // Each streak's values start at its own length, so a value tells which streak and which point
    // it came from.
    for (int i = 0; i < n; ++i) x[i] = 0.01f * i, y[i] = static_cast<float>(n + i);
    list.push_back(pattern_of(x, y));
  }
  Diffraction_Pattern joined;
  std::vector<int> starts;
  std::vector<double> steps;
  Join_Patterns(list, joined, starts, steps);
  // 1, then 1 + 200, then 201 + 150; the closing entry is the total of 650 and not 651.
  EXPECT_EQ(starts, (std::vector<int>{1, 201, 351, 650}));
  EXPECT_EQ(joined.npts, 650);
  // Index 200 counts from 0 and is the first point of the second streak, whose values start at
  // 150.
  EXPECT_EQ(joined.y[200], 150.0f);
  // The calculated values are filled in only after joining, so what comes back in the split list
  // can only have come from the joined pattern.
  for (int i = 0; i < joined.npts; ++i) joined.y_calc[i] = 2 * joined.y[i];
  std::vector<Diffraction_Pattern> back;
  Split_Pattern(joined, back, 3, starts);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].npts, 200);
  EXPECT_EQ(back[1].npts, 150);
  EXPECT_EQ(back[2].npts, 300);
  // The last point of the last streak, index 649 of the joined pattern: an end taken one short
  // would lose it.
  EXPECT_EQ(back[2].y_calc[299], 2.0f * (300 + 299));
  // The indices go into the name as they are, minus sign included, and the streak number is not
  // padded.
  EXPECT_EQ(Strafex::Streak_Profile_Name("run1", 10, -1, 12), "run1_10_-1_12.prf");
}

}  // namespace

namespace {

// A control file with one refinement code set to 1 (code k of the list
// below, the others 0); every value a step can move is away from zero.
std::string kinds_file(int k) {
  std::vector<std::string> c(40, "0");
  c[k] = "1";
  int n = 0;
  // Hands out the next codes in order and moves the shared counter on. The number of an item
  // therefore depends on the calls before it: adding or moving one shifts the later items against
  // KIND_NAMES.
  auto next = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += " " + c[n++];
    return s + "\n";
  };
  std::string t = "TITLE\n kinds\nINSTRUMENTAL\nRADIATION NEUTRON\nWAVELENGTH 1.5406\n";
  t += "ABERRATIONS 0.01 0.02 0.03\n" + next(3);                          // 0-2
  t += "PSEUDO-VOIGT 0.03 -0.02 0.04 0.2 400 300\n" + next(6);          // 3-8
  t += "STRUCTURAL\nCELL 2.5 2.5 2.04 120\n" + next(4);                 // 9-12
  t += "SYMM UNKNOWN\nNLAYERS 2\nLWIDTH 200 150\n" + next(2);           // 13-14
  t += "LAYER 1\nLSYM NONE\nATOM Ni 1 0.01 0.02 0.03 0.5 0.9\n" + next(5);  // 15-19
  t += "ATOM Zn 2 1/3 2/3 0.5 0.3 0.8\n 0 0 0 0 0\nLAYER 2 = 1\n";
  t += "STACKING\nRECURSIVE\n30\n" + next(1);                           // 20
  t += "TRANSITIONS\nLT 0.3 0.33 0.66 1.0\n" + next(4);                 // 21-24
  t += "FW 0.1 0.2 0.3 0.01 0.05 0.06\n" + next(6);               // 25-30
  t += "LT 0.7 2/3 1/3 1.0\n 0 0 0 0\nLT 0.3 1/3 2/3 1.0\n 0 0 0 0\nLT 0.7 2/3 1/3 1.0\n 0 0 0 0\n";
  t += "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\n";
  // The codes from 31 on stand inside their lines or away from the counter's order, so they are
  // taken by number and not through next.
  t += "EXPERIMENTAL\nFILE flat.dat 1000 " + c[31] + "\nFFORMAT FREE\nBGRCHEB 2\n5 1\n" + c[32] + " " + c[33] +
       "\nBGRNUM 1\nBGRPATT bgr.dat 0.5 " + c[34] + "\n";
  return t;
}

// A flat pattern of 301 points, 30 to 60 degrees by 0.1 (flat.dat), and a
// background pattern of ones (bgr.dat).
void flat_pattern_files() {
  // 301 points is (60 - 30) / 0.1 + 1. Ten values go on a line, so the last one stands alone and
  // gets its line end when the file is written.
  std::string dat = " ! flat\n 30.0 0.1 60.0\n", bgr = " 30.0 0.1 60.0\n";
  for (int i = 0; i < 301; ++i) {
    dat += i % 10 == 9 ? " 100\n" : " 100";
    bgr += " 1" + std::string(i % 10 == 9 ? "\n" : "");
  }
  platform::replace_file("flat.dat", dat + "\n");
  platform::replace_file("bgr.dat", bgr + "\n");
}

// Position k is the name the reader gives to the item that kinds_file(k) refines, so the two lists
// have to be changed together.
const char* KIND_NAMES[35] = {"zero_shift", "sycos", "sysin", "U", "V", "W", "x", "Dg", "Dl", "cell_a", "cell_b",
                              "cell_c", "cell_gamma", "diameter_a", "diameter_b", "pos_x0101", "pos_y0101",
                              "pos_z0101", "Biso0101", "Occ0101", "num_layers", "alpha0101", "tx0101", "ty0101",
                              "tz0101", "FW_110101", "FW_220101", "FW_330101", "FW_120101", "FW_310101",
                              "FW_230101", "Scale_Factor", "ChebCoeff_01", "ChebCoeff_02", "Bkg_Scale_01"};

}  // namespace

// A fitted vector moves every item by its multiplier times its parameter's
// shift, and reaches the engine in the engine's units.
TEST(StrafexRefinement, FittedStateAppliedToTheItems) {
  Work_Dir w("fitted_state");
  std::string t = kinds_file(12);                                      // cell_gamma, code 1
  // Code 21 puts the position on parameter 2 with multiplier 1, and -20.5 below puts tx0101 on the
  // same parameter with multiplier -0.5. Three items thus share two parameters.
  t = replaced(t, "ATOM Ni 1 0.01 0.02 0.03 0.5 0.9\n 0", "ATOM Ni 1 0.01 0.02 0.03 0.5 0.9\n 21");  // pos_x0101
  t = replaced(t, "LT 0.3 0.33 0.66 1.0\n 0 0 0 0", "LT 0.3 0.33 0.66 1.0\n 0 -20.5 0 0");  // tx0101 = -0.5 pos_x
  platform::replace_file("fitted.kwep", t);
  Strafex::Run run;
  std::ostringstream quiet;
  run.out = &quiet;
  auto& m = run.model;
  ASSERT_TRUE(Read_Kwep_File("fitted.kwep", m, quiet)) << quiet.str();
  ASSERT_EQ(m.Refined.size(), 3u);
  EXPECT_EQ(m.Refined[0].name, "cell_gamma");
  EXPECT_EQ(m.Refined[1].name, "pos_x0101");
  EXPECT_EQ(m.Refined[2].name, "tx0101");
  Load_Model_Into_Engine(m, run.engine);
  // A state equal to the starting values must leave every item where it was, although pos_x0101
  // starts at 0.01 and its parameter at 0.33: items follow the shift of the parameter, not its
  // value.
  Apply_Fitted_State(m, run.engine, {m.Parameter_Value[0], m.Parameter_Value[1]});  // no shift
  // The model keeps the angle in degrees and the engine in radians, so the same item is compared
  // in both units in this test.
  EXPECT_NEAR(run.engine.cell_gamma, 120.0 * 3.14159265358979323846 / 180, 1e-9);
  EXPECT_NEAR(run.engine.R_ij[0][0][0], 0.33, 1e-12);
  // Parameter 2 starts at the value of its last item, tx0101 (0.33).
  EXPECT_DOUBLE_EQ(m.Parameter_Value[1], 0.33);
  // The shift of parameter 2 is 0.53 - 0.33 = 0.2, which takes pos_x0101 from 0.01 to 0.21 and
  // tx0101 from 0.33 to 0.33 - 0.5 · 0.2 = 0.23.
  Apply_Fitted_State(m, run.engine, {90.0, 0.53});  // gamma by -30, parameter 2 by +0.2
  EXPECT_NEAR(m.Refined[0].value, 90.0, 1e-12);
  EXPECT_NEAR(m.Refined[1].value, 0.21, 1e-12);
  EXPECT_NEAR(m.Refined[2].value, 0.23, 1e-12);
  EXPECT_NEAR(run.engine.cell_gamma, 3.14159265358979323846 / 2, 1e-9);
  // The engine may hold atom positions multiplied by 2π and says so by this flag; the comparison
  // follows whichever form is in use.
  const double scale = run.engine.pos_scaled ? 2 * 3.14159265358979323846 : 1.0;
  EXPECT_NEAR(run.engine.atoms[0][0].pos[0], 0.21 * scale, 1e-9);
  EXPECT_NEAR(run.engine.R_ij[0][0][0], 0.23, 1e-12);
}

TEST(StrafexRefinement, EveryKindOfItemReachesTheCalculatedPattern) {
  Work_Dir w("kinds");
  const int N = 301;
  std::string dat = " ! flat\n 30.0 0.1 60.0\n", bgr = " 30.0 0.1 60.0\n";
  for (int i = 0; i < N; ++i) {
    dat += i % 10 == 9 ? " 100\n" : " 100";
    bgr += " " + std::to_string(1 + i % 7) + (i % 10 == 9 ? "\n" : "");
  }
  platform::replace_file("flat.dat", dat + "\n");
  platform::replace_file("bgr.dat", bgr + "\n");
  // Each item gets a new file, model and engine, so that no change made for one item can show up
  // as the effect of the next.
  for (int k = 0; k < 35; ++k) {
    SCOPED_TRACE(KIND_NAMES[k]);
    platform::replace_file("kinds.kwep", kinds_file(k));
    Strafex::Run run;
    std::ostringstream quiet;
    run.out = &quiet;
    run.engine.out = &quiet;
    run.engine.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
    auto& m = run.model;
    ASSERT_TRUE(Read_Kwep_File("kinds.kwep", m, quiet)) << quiet.str();
    ASSERT_EQ(m.Refined.size(), 1u);
    EXPECT_EQ(m.Refined[0].name, KIND_NAMES[k]);
    ASSERT_TRUE(Load_Observed_Data(m, run.observed, quiet)) << quiet.str();
    Load_Model_Into_Engine(m, run.engine);
    ASSERT_TRUE(Strafex_Engine::Prepare_Engine(run.engine, "kinds.kwep", nullptr)) << quiet.str();
    // The cost function keeps references to the model, the engine and the data. It is made after
    // the engine is prepared, and run has to outlive it.
    Cost_Function cost(m, run.engine, run.observed, quiet, run.listing, "kinds.kwep", 0);
    std::vector<float> x{static_cast<float>(m.Parameter_Value[0])}, f(N);
    int flag = 1;
    cost(N, 1, x, f, flag);
    cost(N, 1, x, f, flag);  // a second evaluation takes the fast paths
    // A copy is needed, as the next evaluation writes its profile into the same pattern.
    const auto before = run.observed.pattern.y_calc;
    // The added 0.1 gives small values a real step: V goes from -0.02 to 0.076, and the 30 layers
    // become 36.1.
    x[0] = 1.2f * x[0] + 0.1f;
    flag = 2;
    cost(N, 1, x, f, flag);
    // The flag must come back as it went in, which is how the test tells that the evaluation did
    // not fail.
    ASSERT_EQ(flag, 2) << quiet.str();
    double change = 0, top = 0;
    for (int i = 0; i < N; ++i)
      change = std::max(change, std::abs(static_cast<double>(run.observed.pattern.y_calc[i]) - before[i])),
      top = std::max(top, static_cast<double>(std::abs(before[i])));
    // The largest change is measured against the highest point. Asking for more than 1e-5 of it,
    // and not just for more than 0, keeps single-precision rounding from passing as an effect.
    EXPECT_GT(change, 1e-5 * top) << quiet.str();
  }
}

// The aberration-corrected position is formed in single precision: from 32
// degrees on, a zero shift of 1.5e-6 and a sysin of 2e-6 are each below half
// a float step and leave every point where it is (in double precision their
// sum moves it by one step).
TEST(StrafexRefinement, AberrationCorrectedPositionsInSinglePrecision) {
  Work_Dir w("aberr");
  flat_pattern_files();
  // Code 0 is the zero shift, so it is the one free parameter and enters through x; sysin is not
  // refined and is set in the model by the function below.
  platform::replace_file("fit.kwep", kinds_file(0));
  // Builds a whole new run for each pair of aberrations, so the second spectrum cannot be one
  // stored during the first.
  auto spectrum_at = [](double zero, double sysin) {
    Strafex::Run run;
    std::ostringstream quiet;
    run.out = &quiet;
    run.engine.out = &quiet;
    run.engine.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
    auto& m = run.model;
    EXPECT_TRUE(Read_Kwep_File("fit.kwep", m, quiet)) << quiet.str();
    EXPECT_TRUE(Load_Observed_Data(m, run.observed, quiet)) << quiet.str();
    Load_Model_Into_Engine(m, run.engine);
    EXPECT_TRUE(Strafex_Engine::Prepare_Engine(run.engine, "fit.kwep", nullptr)) << quiet.str();
    EXPECT_TRUE(m.Aberrations_On);
    m.sycos = 0, m.sysin = sysin;
    Cost_Function cost(m, run.engine, run.observed, quiet, run.listing, "fit.kwep", 0);
    const int N = run.observed.pattern.npts;
    std::vector<float> x{static_cast<float>(zero)}, f(static_cast<std::size_t>(N));
    int flag = 1;
    cost(N, 1, x, f, flag);
    EXPECT_EQ(flag, 1) << quiet.str();
    std::vector<std::pair<float, double>> v;
    for (int i = 0; i < N; ++i) v.push_back({run.observed.pattern.x[i], cost.spectrum_[i]});
    return v;
  };
  const auto plain = spectrum_at(0, 0), shifted = spectrum_at(1.5e-6, 2e-6);
  ASSERT_EQ(plain.size(), shifted.size());
  int compared = 0, moving = 0;
  for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
    // From 32 to 64 neighbouring floats lie 2^-18, about 3.8e-6, apart, and an addition below half
    // of that is lost. Under 32 the steps are half as wide and the zero shift alone could move a
    // point, so those points are left out.
    if (plain[i].first < 32.0f) continue;
    // Exact equality is meant: a position moved by even one float step would give another
    // intensity where the curve slopes.
    EXPECT_EQ(shifted[i].second, plain[i].second) << plain[i].first;
    ++compared;
    // Counts neighbouring points with different intensities, which is why the loop stops one point
    // before the end.
    moving += plain[i].second != plain[i + 1].second;
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(moving, 50);  // the curve is not flat there
}

TEST(StrafexRefinement, AFailedFirstEvaluationEndsTheFitWithoutFiles) {
  Work_Dir w("failed");
  flat_pattern_files();
  platform::replace_file("fit.kwep", kinds_file(31));
  Strafex::Run run;
  std::ostringstream screen;
  run.out = &screen;
  run.engine.out = &screen;
  run.engine.sf_file = std::string(TELK_SOURCE_DIR) + "/suite/data.sfc";
  // Strafex_Main normally fills in these names; the test calls the refinement directly and has to
  // do it. With both stems set to fit the outputs would have the plain names looked for at the
  // end.
  run.Input_File = "fit.kwep", run.Base_Name = "fit", run.Output_Stem = "fit";
  ASSERT_TRUE(Read_Kwep_File("fit.kwep", run.model, screen)) << screen.str();
  ASSERT_TRUE(Load_Observed_Data(run.model, run.observed, screen));
  Load_Model_Into_Engine(run.model, run.engine);
  ASSERT_TRUE(Strafex_Engine::Prepare_Engine(run.engine, "fit.kwep", nullptr)) << screen.str();
  // Set only after the preparation, which has to succeed, so that the first failure is in the
  // calculation of the spectrum.
  run.engine.broadening = 99;  // no spectrum can be made
  Strafex::Run_Refinement(run);
  // This flag is what turns the failed fit into exit status 1 in Strafex_Main.
  EXPECT_FALSE(run.Run_Ok);
  const std::string s = screen.str();
  EXPECT_NE(s.find(" => Error calculating spectrum, please check the input parameters"), std::string::npos) << s;
  EXPECT_NE(s.find("no profile and no new control file written"), std::string::npos) << s;
  EXPECT_EQ(s.find("FINAL LIST"), std::string::npos);
  // Work_Dir has removed both names beforehand, so finding one here would mean that this run wrote
  // it.
  EXPECT_FALSE(platform::file_exists("fit.prf"));
  EXPECT_FALSE(platform::file_exists("fit_new.kwep"));
}

// Nothing refined: the driver is still called, reports its improper input,
// and the profile and the new control file are written.
TEST(StrafexRefinement, NothingRefinedStillReportsTheDriver) {
  Work_Dir w("nothing");
  flat_pattern_files();
  // Work_Dir does not remove fit1.prf, and an old one would satisfy the check at the end.
  for (const char* f : {"fit1.prf", "fit_new.kwep"}) platform::delete_file(f);
  platform::replace_file("fit.kwep", kinds_file(39));
  std::string screen;
  const auto r = strafex("fit.kwep", screen);
  // A fit without parameters is reported but does not count as a failure of the run.
  EXPECT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find(" => WARNING: No parameters are being refined!"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:"
                        "     0, number of observations:   301"),
            std::string::npos)
      << screen;
  // The control file has no REPLACE_FILES, so listing and profile carry the numbered stem fit1,
  // while the new control file is still fit_new.kwep.
  EXPECT_NE(slurp("fit1.out").find("Improper input parameters in LM-optimization"), std::string::npos);
  EXPECT_TRUE(platform::file_exists("fit1.prf"));
  EXPECT_TRUE(platform::file_exists("fit_new.kwep"));
}

// A background pattern in free format: values separated by commas, any
// number to a line.
TEST(StrafexRefinement, BackgroundPatternInFreeFormat) {
  Work_Dir w("bgr_free");
  platform::delete_file("fit1.prf");
  // The range line has commas as well, and the values below go seven to a line, unlike the ten of
  // the observed pattern, so neither reader can lean on a fixed layout.
  std::string dat = " ! flat\n 30.0 0.1 60.0\n", bgr = " 30.0, 0.1, 60.0\n";
  for (int i = 0; i < 301; ++i) {
    dat += i % 10 == 9 ? " 100\n" : " 100";
    bgr += "1," + std::string(i % 7 == 6 ? "\n" : " ");
  }
  platform::replace_file("flat.dat", dat + "\n");
  platform::replace_file("bgr.dat", bgr + "\n");
  // Three lines of text come before the reflections. One reflection is separated by commas
  // throughout, the other by commas and blanks mixed.
  platform::replace_file("bgr.hkl", "reflections\n of the\n second phase\n 1, 0, 0, 6, 2.5, 35.85\n 1,1,0 12 1.77 51.6\n");
  platform::replace_file("fit.kwep", replaced(kinds_file(39), "BGRPATT bgr.dat 0.5 0", "BGRPATT bgr.dat 0.5 0 bgr.hkl"));
  std::string screen;
  const auto r = strafex("fit.kwep", screen);
  EXPECT_EQ(r.exit_status, 0) << screen;
  EXPECT_NE(screen.find("    of Phase # 1: "), std::string::npos) << screen;
  const std::string prf = slurp("fit1.prf");
  // The indices reach the profile file only if both reflections were read from bgr.hkl, so this
  // checks both ways of separating them.
  EXPECT_NE(prf.find("(  1  0  0)"), std::string::npos);
  EXPECT_NE(prf.find("(  1  1  0)"), std::string::npos);
}

// The local optimiser's block is read, written back and reported; the run
// calculates nothing with it, says so and still ends normally.  An incomplete or unreadable block
// is refused.
TEST(StrafexRefinement, LocalOptimizerBlockReadWrittenAndReported) {
  Work_Dir w("local_optimizer");
  flat_pattern_files();
  const std::string lma = "LMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\n";
  const std::string block = "LOCAL_OPTIMIZER simplex\nMXFUN 40\nEPS 0.001\nIOUT 1\nACC 1e-6\n";
  // The inner replacement swaps the LMA block for the optimiser's; the outer one adds a SEQ line
  // of three layers, 1 2 1, in front of the symmetry for the structure files expected later.
  platform::replace_file("lopt.kwep", replaced(replaced(kinds_file(31), lma, block), "SYMM UNKNOWN",
                                                "YKVX_CMD SEQ 3 1 2 1\nSYMM UNKNOWN"));
  Stacking_Model_Type a, b;
  std::ostringstream quiet;
  ASSERT_TRUE(Read_Kwep_File("lopt.kwep", a, quiet)) << quiet.str();
  EXPECT_EQ(a.Run_Mode, LOCAL_OPTIMIZER);
  // The method is given in small letters and kept in capitals, and is written back that way.
  EXPECT_EQ(a.Local_Optimizer.Method, "SIMPLEX");
  EXPECT_EQ(a.Local_Optimizer.Switch, 1);
  EXPECT_EQ(a.Local_Optimizer.Mxfun, 40);
  EXPECT_DOUBLE_EQ(a.Local_Optimizer.Eps, 0.001);
  EXPECT_EQ(a.Local_Optimizer.Iout, 1);
  EXPECT_DOUBLE_EQ(a.Local_Optimizer.Acc, 1e-6);
  ASSERT_TRUE(Write_Kwep_File(a, "written.kwep", quiet)) << quiet.str();
  const std::string written = slurp("written.kwep");
  // The layout is compared character by character: the method is padded with blanks, EPS has four
  // decimals and ACC seven.
  EXPECT_NE(written.find(" LOCAL_OPTIMIZER   SIMPLEX             \n MXFUN    40\n EPS      0.0010\n IOUT   1\n"
                         " ACC   0.0000010\n"),
            std::string::npos)
      << written;
  ASSERT_TRUE(Read_Kwep_File("written.kwep", b, quiet)) << quiet.str();
  EXPECT_EQ(b.Run_Mode, LOCAL_OPTIMIZER);
  EXPECT_EQ(b.Local_Optimizer.Method, "SIMPLEX");
  EXPECT_EQ(b.Local_Optimizer.Mxfun, 40);
  // The run reads its data, reports the block in the listing and calculates nothing.
  for (const char* f : {"lopt.out", "lopt1.out", "lopt1.ykvx", "lopt1_kwep.cif", "lopt1_kwep.vesta"})
    platform::delete_file(f);
  const auto r = platform::run_program({STRAFEX_EXE, "lopt.kwep"}, "screen.txt");
  const std::string screen = slurp("screen.txt");
  EXPECT_EQ(r.exit_status, 0) << screen;
  // Strafex_Main gives this message for a mode that is neither simulation nor LMA and still marks
  // the run as done, hence the exit status 0 above.
  EXPECT_NE(screen.find(" => Problems reading mode "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Strafex ended normally...."), std::string::npos) << screen;
  EXPECT_NE(slurp("lopt1.out").find(" => Strafex ended normally...."), std::string::npos);
  EXPECT_EQ(screen.find("not available"), std::string::npos) << screen;
  EXPECT_FALSE(platform::file_exists("lopt.prf"));
  EXPECT_FALSE(platform::file_exists("lopt_new.kwep"));
  // The closing outputs follow all the same: the stacked structure's files.
  EXPECT_NE(screen.find(" => Writing YKVX and VESTA files of code: lopt"), std::string::npos) << screen;
  for (const char* f : {"lopt1.ykvx", "lopt1_kwep.cif", "lopt1_kwep.vesta"}) EXPECT_TRUE(platform::file_exists(f)) << f;
  // Incomplete or unreadable blocks.
  const std::pair<std::string, std::string> bad[] = {
      {replaced(block, "ACC 1e-6\n", ""), "ERROR:  calculation parameters missing!"},
      {replaced(block, "LOCAL_OPTIMIZER simplex", "LOCAL_OPTIMIZER"), "ERROR reading optimization method"},
      {replaced(block, "MXFUN 40", "MXFUN many"),
       "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine"},
      {replaced(block, "EPS 0.001", "EPS x"), "ERROR reading stopping criterion"},
      {replaced(block, "IOUT 1", "IOUT x"), "ERROR reading creation of output file instruction"},
      {replaced(block, "ACC 1e-6", "ACC x"), "ERROR reading stopping accuracy"},
  };
  // Each case spoils a single line of the accepted block, so its message can only come from that
  // line.
  for (const auto& [text, message] : bad) {
    platform::replace_file("bad.kwep", replaced(kinds_file(31), lma, text));
    Stacking_Model_Type c;
    std::ostringstream said;
    EXPECT_FALSE(Read_Kwep_File("bad.kwep", c, said)) << message;
    // A refusal may be told on the stream or left in Reader_Message; searching both together keeps
    // the test independent of the way taken.
    EXPECT_NE((said.str() + c.Reader_Message).find(message), std::string::npos) << said.str() << c.Reader_Message;
  }
}

TEST(StrafexRefinement, BadExperimentalInputIsRefused) {
  Work_Dir w("bad_experimental");
  const std::string good = fixture("refine_faults.kwep");
  // Everything up to the experimental section, so that each case can bring a section of its own,
  // or none as in the second case.
  const std::string exp = good.substr(0, good.find("EXPERIMENTAL"));
  // The first case is the unchanged fixture: no simulation is run here, so there is no sim.dat to
  // read. The places quoted in the messages count from the top of the control file, so a line
  // added to the fixture ahead of this section changes them.
  const struct {
    std::string text, message;
  } cases[] = {
      {good, " => ERROR reading the pattern sim.dat: "},
      {exp, "ERROR: a refinement needs the EXPERIMENTAL section (fit.kwep)"},
      {exp + "EXPERIMENTAL\nFILE sim.dat 1.0 0\nFFORMAT FREE\n",
       "ERROR: file details, file format, background file name or background calculation missing! (fit.kwep, line 43)"},
      {exp + "EXPERIMENTAL\nFILE sim.dat 1.0 0\nFFORMAT FREE\nEXCLUDED_REGIONS 2\n10 20\n! a comment\nBGRCHEB 1\n1\n0\n",
       "ERROR reading the excluded region number   2 (fit.kwep, line 46)"},
      {exp + "EXPERIMENTAL\nFILE sim.dat 1.0 0\nFFORMAT FREE\nBGRCHEB 25\n", "ERROR: more than 24 Chebychev coefficients"},
      {exp + "EXPERIMENTAL\nFILE sim.dat 1.0 0\nFFORMAT FREE\nBGRCHEB 2\n1 2\n",
       "ERROR reading background Chebychev instruction: 2 codes expected"},
  };
  for (const auto& c : cases) {
    platform::replace_file("fit.kwep", c.text);
    std::string screen;
    const auto r = strafex("fit.kwep", screen);
    EXPECT_NE(r.exit_status, 0) << c.message;
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    // Checked in every case, so a refusal that came only after some output had been written would
    // show.
    EXPECT_FALSE(platform::file_exists("fit.prf"));
    EXPECT_FALSE(platform::file_exists("fit_new.kwep"));
  }
}

// A viewer SEQ line that cannot give the stack, or an average space group
// that cannot be built, is refused when the file is read: the fit does not
// run and the files of an earlier run stay as they were.
TEST(StrafexRefinement, BadStructuralLinesRefusedBeforeTheFit) {
  Work_Dir w("bad_structural");
  std::string sim = replaced(fixture("close_packed.kwep"), "POWDER  20.0 100.0 0.05  BCKG_LEVEL 20.0",
                             "REPLACE_FILES\nPOWDER  35.0 100.0 0.01  BCKG_LEVEL 1000.0");
  platform::replace_file("sim.kwep", sim);
  std::string screen;
  // The observed data must exist first; otherwise a run could stop over the data and not over the
  // structural line under test.
  ASSERT_EQ(strafex("sim.kwep", screen).exit_status, 0) << screen;
  const std::string fit = replaced(fixture("refine_faults.kwep"), "BGRCHEB 1\n15.0", "BGRCHEB 1\n950.0");
  // The quoted places depend on where the line is put into the fixture. The case with two inserted
  // lines reports the second of them, one further down than the others.
  const struct {
    std::string line, message;
  } cases[] = {
      {"YKVX_CMD SEQ 4 1 3 1 2", "ERROR: layer 3 of a YKVX_CMD SEQ line is not a layer type (1 to 2) (fit.kwep, line 14)"},
      {"YKVX_CMD SEQ 6 1 2", "ERROR reading the YKVX_CMD SEQ line: 6 layers, 2 layer types read (fit.kwep, line 14)"},
      {"YKVX_CMD seq 0", "ERROR reading the YKVX_CMD SEQ line: the number of layers (at least 1)"},
      {"YKVX_CMD CONN Ni Ni 0 2.6\nYKVX_CMD SEQ 2 1 x", "(fit.kwep, line 15)"},
      {"SPGR  Q 99 z  ! no group", "Error in space group symbol: Q 99 z (fit.kwep, line 14)"},
      {"SPGR", "Error in space group symbol:  (fit.kwep, line 14)"},
  };
  const char* earlier[] = {"fit.out", "fit.prf", "fit_new.kwep", "fit.ykvx", "fit_kwep.cif"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each file holds its own name as text, so even a file rewritten with the content of another
    // would be noticed.
    for (const char* f : earlier) platform::replace_file(f, std::string("earlier ") + f + "\n");
    platform::replace_file("fit.kwep", replaced(fit, "SYMM  UNKNOWN", c.line + "\nSYMM  UNKNOWN"));
    const auto r = strafex("fit.kwep", screen);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Levenberg-Marquardt"), std::string::npos);
    // The old listing survives too: Strafex_Main returns on a reader error before it chooses a
    // listing name, and writes the listing only at the end of a run.
    for (const char* f : earlier) EXPECT_EQ(slurp(f), std::string("earlier ") + f + "\n") << f;
    EXPECT_FALSE(platform::file_exists("fit_kwep.vesta"));
  }
}

TEST(StrafexRefinement, StreaksRefinedJointlyWithOneProfileEach) {
  Work_Dir w("streaks");
  // Two simulated streaks of the true model, in logarithms.
  const std::string sim = fixture("close_packed.kwep");
  for (const char* hk : {"1 0", "2 0"}) {
    // The powder line becomes a streak from 0 to 3 by 0.01, that is 301 points, the number each
    // profile file is checked for.
    platform::replace_file("sim.kwep", replaced(sim, "POWDER  20.0 100.0 0.05  BCKG_LEVEL 20.0  SCALEF 5000.0",
                                                std::string("STREAK 1 ") + hk + " 0.0 3.0 0.01\nLOGARITHM\nREPLACE_FILES"));
    std::string screen;
    ASSERT_EQ(strafex("sim.kwep", screen).exit_status, 0) << screen;
    // Both simulations write sim.dat, so it is copied to s1.dat or s2.dat, after the first index,
    // before the next pass overwrites it.
    platform::copy_file("sim.dat", std::string("s") + hk[0] + ".dat");
  }
  // p from 0.45, the instrument and cell as simulated.
  std::string fit = fixture("refine_faults.kwep");
  // The replacements from here on put instrument and cell back to the simulated values and set
  // their codes to 0, with scale and background fixed as well. That leaves the fault probability
  // as the only parameter.
  fit = replaced(fit, "0.040  -0.030  0.050", "0.010  -0.010  0.010");
  fit = replaced(fit, "41.0 51.0 61.0", "0 0 0");
  fit = replaced(fit, "2.5075     2.5075    2.04    120.0\n       31.0     31.0", "2.5 2.5 2.04 120.0\n 0 0");
  fit = replaced(fit, "REPLACE_FILES\n", "");
  // The single pattern is replaced by two streaks with a common scale of 1.0 and code 0.0: the
  // scale multiplies the logarithms, so 1 leaves them as simulated.
  fit = replaced(fit, "FILE sim.dat 4000.0 11.0", "EXPSTREAK 2 1.0 0.0\n! h k\ns1.dat 1 0\ns2.dat 2 0");
  fit = replaced(fit, "15.0\n71.0", "0.0\n0.0");
  platform::replace_file("fit.kwep", fit);
  std::string screen;
  ASSERT_EQ(strafex("fit.kwep", screen).exit_status, 0) << screen;
  const auto t = final_table(slurp("fit1.out"));
  ASSERT_EQ(t.count("alpha0202"), 1u) << slurp("fit1.out");
  // A fixed limit is used here instead of the reported standard deviation, so a large reported
  // uncertainty cannot excuse a poor value.
  EXPECT_NEAR(0.45 + (t.at("alpha0202").first - 0.55), 0.3, 1e-3);
  for (const char* name : {"fit1_1_0_1.prf", "fit1_2_0_2.prf"}) {
    EXPECT_NE(screen.find(std::string(" => Writing the streak PRF file: ") + name), std::string::npos) << screen;
    const std::string prf = slurp(name);
    EXPECT_NE(prf.find(" r.l.u.\tLog(Yobs)\tLog(Ycal)"), std::string::npos);
    std::istringstream s(prf);
    std::string line;
    // A line counts as a point when its first tab is at index 12 with a 0 just before it, which
    // fits positions in steps of 0.01 printed with more decimals; headings do not match.
    int n = 0;
    while (std::getline(s, line)) n += line.size() > 12 && line[11] == '0' && line.find('\t') == 12;
    EXPECT_EQ(n, 301) << name;
  }
  Stacking_Model_Type m;
  std::ostringstream quiet;
  ASSERT_TRUE(Read_Kwep_File("fit_new.kwep", m, quiet)) << quiet.str() << slurp("fit_new.kwep");
  EXPECT_TRUE(m.Exp_Streak);
  // The files and their first indices must come back in the order given, since a streak is known
  // by its place in the list.
  EXPECT_EQ(m.Streak_File, (std::vector<std::string>{"s1.dat", "s2.dat"}));
  EXPECT_EQ(m.h_streak, (std::vector<int>{1, 2}));
  EXPECT_NEAR(m.Alpha[0][0], 0.3, 1e-3);
}

TEST(StrafexRefinement, ObservedPatternsInTheirFormats) {
  const std::string dir = std::string(TELK_SOURCE_DIR) + "/lib/io/pattern_files/tests/data/";
  // A point count of 0 means that the number is not checked for that file.
  const struct {
    const char* file;
    const char* format;
    int points;
    float first, step;
  } cases[] = {{"SiC_Zn.dat", "XYSIGMA", 0, 20.0f, 0.02f},
               {"Brucite_X-Ray.xy", "XYSIGMA", 0, 5.0f, 0.02f},
               {"D1A5.dat", "FL2", 1680, -10.0f, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // GTEST_SKIP leaves the whole test and not just this pass, so the files after the first one
    // not found are not tried either.
    if (!platform::file_exists(dir + c.file)) GTEST_SKIP() << "no shared patterns";
    Stacking_Model_Type m;
    m.Data_File = dir + c.file, m.File_Format = c.format;
    Observed_Data d;
    std::ostringstream out;
    ASSERT_TRUE(Load_Observed_Data(m, d, out)) << out.str();
    if (c.points) {
      EXPECT_EQ(d.pattern.npts, c.points);
    }
    // The calculation grid is the pattern's.
    EXPECT_EQ(m.N_Points, d.pattern.npts);
    EXPECT_FLOAT_EQ(m.Th2_Min_Deg, c.first);
    EXPECT_NEAR(m.Step_Deg, c.step, 1e-5);
    // The engine's grid is in θ and radians: a step of 0.02 degrees in 2θ becomes 0.01 degrees,
    // about 1.745e-4.
    EXPECT_NEAR(m.d_theta, 0.5 * c.step * 3.14159265358979323846 / 180, 1e-9);
    // ASSERT stops at the first negative variance, where EXPECT could report thousands of points.
    for (int i = 0; i < d.pattern.npts; ++i) ASSERT_GE(d.pattern.sigma[i], 0.0f);
  }
}

TEST(StrafexRefinement, ExperimentalSectionWrittenAndReadBack) {
  Work_Dir w("experimental_round_trip");
  std::string t = kinds_file(32);
  t = replaced(t, "FFORMAT FREE\n", "FFORMAT FREE\nEXCLUDED_REGIONS 2\n31.5 32.5\n50 51.25\n");
  // A pattern scale before the Chebyshev lines still lands after them.
  t = replaced(t, "BGRNUM 1\nBGRPATT bgr.dat 0.5 0\n", "");
  // The pattern line now comes before its own count and before the Chebyshev lines, and carries
  // code 21.0 and a reflection file.
  t = replaced(t, "BGRCHEB 2", "BGRPATT bgr.dat 0.5 21.0 bgr.hkl\nBGRNUM 1\nBGRCHEB 2");
  platform::replace_file("fit.kwep", t);
  Stacking_Model_Type a, b;
  std::ostringstream quiet;
  ASSERT_TRUE(Read_Kwep_File("fit.kwep", a, quiet)) << quiet.str();
  // The 17 fixed values come first, then the two Chebyshev coefficients, then the pattern scale.
  // So 5 and 1 stand at 17 and 18 and 0.5 at 19, whatever the order of the lines in the file.
  EXPECT_EQ(a.Global_Count, 17 + 2 + 1);
  EXPECT_EQ(a.Global_Values[17], 5.0);
  EXPECT_EQ(a.Global_Values[18], 1.0);
  EXPECT_EQ(a.Global_Values[19], 0.5);
  ASSERT_TRUE(Write_Kwep_File(a, "written.kwep", quiet)) << quiet.str();
  // Scale factors and the tolerance in the general form: fixed notation and
  // four blanks within the range of the digits, the exponent form outside.
  const std::string written = slurp("written.kwep");
  for (const char* line : {" Tol       0.100000E-03\n", " File  flat.dat               1000.00         0.00\n",
                           " BgrPatt    bgr.dat                    0.50000         21.00    bgr.hkl\n",
                           " BgrCheb           2\n!Chebychev Polynomial coefficients\n     5.00000     1.00000\n"})
    EXPECT_NE(written.find(line), std::string::npos) << line << written;
  ASSERT_TRUE(Read_Kwep_File("written.kwep", b, quiet)) << quiet.str() << slurp("written.kwep");
  EXPECT_EQ(b.Data_File, "flat.dat");
  EXPECT_EQ(b.File_Format, "FREE");
  EXPECT_EQ(b.Excluded, a.Excluded);
  EXPECT_EQ(b.N_Cheb, 2);
  EXPECT_EQ(b.Cheb_Coeff, a.Cheb_Coeff);
  EXPECT_EQ(b.Bgr_Pattern_File, a.Bgr_Pattern_File);
  EXPECT_EQ(b.Bgr_Hkl_File, (std::vector<std::string>{"bgr.hkl"}));
  EXPECT_EQ(b.Bgr_Pattern_Scale, a.Bgr_Pattern_Scale);
  EXPECT_EQ(b.Global_Count, a.Global_Count);
  for (int k = 0; k < a.Global_Count; ++k) {
    // The parameter numbers must agree exactly and the codes to within rounding: a code carries
    // the multiplier too, and a lost one would tie items together wrongly in the next fit.
    EXPECT_EQ(b.Global_Numbers[k], a.Global_Numbers[k]) << k;
    EXPECT_NEAR(b.Global_Codes[k], a.Global_Codes[k], 1e-9) << k;
  }
  // The sizes are asserted first because the loop indexes both lists by the length of one.
  ASSERT_EQ(b.Refined.size(), a.Refined.size());
  for (std::size_t k = 0; k < a.Refined.size(); ++k) EXPECT_EQ(b.Refined[k].name, a.Refined[k].name);
}
