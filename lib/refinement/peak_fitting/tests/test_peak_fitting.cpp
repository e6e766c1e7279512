// The constant-wavelength fit on patterns made with its own model, its
// refusals and files, and the automatic search on synthetic peaks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/profiles/tof_profiles.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"

namespace {

using namespace TELK_Peak_Fitting;

std::string temp_dir(const std::string& tag) {
  const auto d = std::filesystem::temp_directory_path() / ("pf_" + tag + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d.string();
}

// Two peaks with their Kalpha2 lines on a sloping background, 0.02 deg steps.
CW_Fit_Setup truth() {
  CW_Fit_Setup s;
  s.Ang_init = 30, s.Ang_fin = 40;
  s.Bac_Points = {{30, 100}, {40, 60}};
  s.Bac_Flags = {1, 1};
  s.Lambda1 = 1.540560f, s.Lambda2 = 1.544390f, s.Ka_Ratio = 0.5f;
  s.Glb_Par = {0, 0, 0.01f, 0, 0.4f, 0};
  s.Peaks = {{33.0f, 2000, 0.02f, 0.1f, 1, {1, 1, 1, 1}}, {36.5f, 800, 0.05f, -0.1f, 1, {1, 1, 1, 1}}};
  return s;
}

void make_pattern(const CW_Fit_Setup& s, std::vector<float>& x, std::vector<float>& y, std::vector<float>& var) {
  CW_Fit f;
  std::string why;
  ASSERT_TRUE(CW_Layout(s, f, why)) << why;
  for (float t = 29.0f; t < 41.0f; t += 0.02f) x.push_back(t);
  f.Fit_Bgr.assign(x.size(), 0);
  y.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = CW_Profile_Point(f, static_cast<int>(i), x[i], f.Fit_Vector, false);
  var.assign(y.begin(), y.end());
}

// The names of a constant-wavelength vector: globals, background_12, the
// hundredth peak's position (or "**" with two-digit names), blanks after.
TEST(CWPeakFit, ParameterNamesOfTheVector) {
  CW_Fit f;
  f.Fit_Vector.Param_Names[500] = "stale";
  f.Fit_Vector.Code_Numbers = true;
  Set_CW_Parameter_Names(f, 12, 100);
  const auto& n = f.Fit_Vector.Param_Names;
  EXPECT_FALSE(f.Fit_Vector.Code_Numbers);
  EXPECT_EQ(n[0], "Ka2/Ka1-ratio");
  EXPECT_EQ(n[8], "X-PV");
  EXPECT_EQ(n[20], "background_12");
  EXPECT_EQ(n[21], "Bragg_Pos_1");
  EXPECT_EQ(n[24], "Shf_EtaPV_1");
  EXPECT_EQ(n[21 + 4 * 99], "Bragg_Pos_100");
  EXPECT_EQ(n[21 + 4 * 99 + 2], "Shf_Gamma_100");
  EXPECT_EQ(n[21 + 4 * 100], "");
  EXPECT_EQ(n[500], "");
  Set_CW_Parameter_Names(f, 12, 100, true);
  EXPECT_EQ(n[21 + 4 * 98], "Bragg_Pos_99");
  EXPECT_EQ(n[21 + 4 * 99], "Bragg_Pos_**");
}

// The names of a time-of-flight vector: six globals, background_12, six
// names a peak with the hundredth active one written whole, blanks after;
// code numbering off.
TEST(TOFPeakFit, ParameterNamesOfTheVector) {
  TOF_Fit f;
  f.Fit_Vector.Param_Names[900] = "stale";
  f.Fit_Vector.Code_Numbers = true;
  Set_TOF_Parameter_Names(f, 12, 100);
  const auto& n = f.Fit_Vector.Param_Names;
  EXPECT_FALSE(f.Fit_Vector.Code_Numbers);
  const std::pair<int, const char*> names[] = {
      {1, "Global-alpha"},   {3, "Global-Sig-2"},         {6, "Global-eta"},           {7, "background_1"},
      {18, "background_12"}, {19, "TOF___Pos_1"},         {20, "Intensity_1"},         {21, "Shf_Sigma_1"},
      {22, "Shf_Alpha_1"},   {23, "Shf__Beta_1"},         {24, "Shf___Eta_1"},         {19 + 6 * 99, "TOF___Pos_100"},
      {24 + 6 * 99, "Shf___Eta_100"}, {19 + 6 * 100, ""}, {901, ""}};
  for (const auto& [i, name] : names) EXPECT_EQ(n[i - 1], name) << i;
  Set_TOF_Parameter_Names(f, 12, 100, true);
  EXPECT_EQ(n[19 + 6 * 99 - 1], "TOF___Pos_**");
}

// The model routines handed to the least squares: residuals of the points
// (an iteration line only for a chi2 not above the best shown), a Jacobian
// that matches the change of the residuals with a linear parameter, counted,
// and nothing for another request; the fit's own vector is not touched.
TEST(CWPeakFit, ModelRoutinesResidualsAndJacobian) {
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit f;
  std::string why;
  ASSERT_TRUE(CW_Layout(t, f, why)) << why;
  ASSERT_TRUE(CW_Select_Points(x, y, var, f, why)) << why;
  std::vector<float> xs;
  int k = -1;
  for (int j = 0; j < f.Fit_Vector.Param_Count; ++j)
    if (f.Fit_Vector.Codes[j] != 0) {
      if (f.Fit_Vector.Param_Names[j] == "Intensity_1") k = static_cast<int>(xs.size());
      xs.push_back(f.Fit_Vector.Values[j]);
    }
  ASSERT_GE(k, 0);
  const int m = f.Data.Nobs, n = static_cast<int>(xs.size());
  std::vector<float> f0(m), f1(m);
  Matrix<float> J(m, n);
  std::vector<std::string> lines;
  const auto progress = [&](const std::string& l) { lines.push_back(l); };
  int flag = 1;
  CW_Model_Residuals(f, m, n, xs, f0, J, flag, progress);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 22), " => Iteration number: ");
  for (int i = 0; i < m; ++i) ASSERT_NEAR(f0[i], 0.0f, 1e-3) << i;
  const float before = f.Fit_Vector.Values[9 + 2 + 1];
  xs[k] += 100;
  CW_Model_Residuals(f, m, n, xs, f1, J, flag, progress);
  EXPECT_EQ(lines.size(), 1u);  // a worse chi2 is no iteration
  EXPECT_EQ(f.Fit_Vector.Values[9 + 2 + 1], before);
  const int jac = f.Fit_Cond.Jacobian_Count;
  flag = 2;
  CW_Model_Residuals(f, m, n, xs, f1, J, flag, progress);
  EXPECT_EQ(f.Fit_Cond.Jacobian_Count, jac + 1);
  for (int i = 0; i < m; ++i) ASSERT_NEAR(J(i, k), (f1[i] - f0[i]) / 100, 1e-4 + 1e-3 * std::fabs(J(i, k))) << i;
  flag = 0;
  std::vector<float> untouched(m, 7.0f);
  CW_Model_Residuals(f, m, n, xs, untouched, J, flag, progress);
  EXPECT_EQ(untouched, std::vector<float>(m, 7.0f));
  // The time-of-flight routine: the residuals of its profile values.
  TOF_Fit_Setup ts;
  ts.Tof_init = 9000, ts.Tof_fin = 11000, ts.d2tof = 5000;
  ts.Bac_Points = {{9000, 50}, {11000, 40}};
  ts.Peaks = {{10000, 30000, 1.5f, 0.002f, 0.001f, 0.05f, 1, {1, 1, 1, 1, 1, 1}}};
  TOF_Fit tf;
  ASSERT_TRUE(TOF_Layout(ts, tf, why)) << why;
  std::vector<float> tx, ty;
  for (float v = 9000; v <= 11000; v += 10) tx.push_back(v), ty.push_back(0);
  ASSERT_TRUE(Select_Fit_Points(tx, ty, std::vector<float>(tx.size(), 4.0f), tf, why)) << why;
  std::vector<float> txs;
  for (int j = 0; j < tf.Fit_Vector.Param_Count; ++j)
    if (tf.Fit_Vector.Codes[j] != 0) txs.push_back(tf.Fit_Vector.Values[j]);
  const int tm = tf.Data.Nobs, tn = static_cast<int>(txs.size());
  std::vector<float> tr(tm);
  Matrix<float> TJ(tm, tn);
  flag = 1;
  TOF_Model_Function(tf, tm, tn, txs, tr, TJ, flag);
  for (int i = 0; i < tm; ++i)
    ASSERT_FLOAT_EQ(tr[i], -TOF_Profile_Value(tf, i, tf.Data.X[i], tf.Fit_Vector) / 2) << i;
}

TEST(CWPeakFit, RecoversItsOwnModelFromOffsetStarts) {
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit_Setup s = t;
  s.Peaks[0].Position += 0.03f, s.Peaks[0].Intensity *= 0.8f, s.Peaks[1].Position -= 0.02f;
  s.Peaks[1].Intensity *= 1.3f, s.Peaks[0].Shift_Fwhm = 0, s.Peaks[1].Shift_Fwhm = 0;
  s.Bac_Points = {{30, 80}, {40, 80}};
  s.Ncyc = 300;
  CW_Fit f;
  std::string why;
  std::vector<std::string> lines;
  ASSERT_TRUE(CW_Peak_Fit(s, x, y, var, f, why, {}, [&](const std::string& l) { lines.push_back(l); })) << why;
  EXPECT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(" => Iteration number:"), std::string::npos);
  CW_Store_Back(f, s);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(s.Peaks[k].Position, t.Peaks[k].Position, 1e-4) << k;
    EXPECT_NEAR(s.Peaks[k].Intensity, t.Peaks[k].Intensity, 1e-3 * t.Peaks[k].Intensity) << k;
    EXPECT_NEAR(s.Peaks[k].Shift_Fwhm, t.Peaks[k].Shift_Fwhm, 1e-4) << k;
  }
  EXPECT_NEAR(s.Bac_Points[1][1], 60, 0.1);
  EXPECT_LT(f.Fit_Chi2, 1e-3);
  EXPECT_EQ(f.Message.find("Singular"), std::string::npos) << f.Message;
  // The final report: every active peak with its deviation.
  const auto rep = CW_Final_Report(f);
  EXPECT_EQ(rep.back().size(), 72u);
  EXPECT_NE(rep[5].find("Kalph2/Kalph1 ratio: "), std::string::npos);
  // The end of the report file: the final chi2 line, then the summary.
  std::ostringstream end;
  CW_Report_Final(f, end);
  EXPECT_EQ(end.str().substr(0, 17), " => Final   Chi2:") << end.str().substr(0, 200);
  EXPECT_EQ(end.str().find("Convergence"), std::string::npos);
}

TEST(CWPeakFit, Refusals) {
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  struct Case {
    const char* what;
    std::function<void(CW_Fit_Setup&)> change;
    const char* message;
  } cases[] = {
      {"one background point", [](CW_Fit_Setup& s) { s.Bac_Points.resize(1); }, "two background points"},
      {"no active peak", [](CW_Fit_Setup& s) { for (auto& p : s.Peaks) p.Active = 0; }, "No active peak"},
      {"points out of order", [](CW_Fit_Setup& s) { s.Bac_Points = {{30, 1}, {38, 1}, {35, 1}, {40, 1}}; },
       "increasing order"},
      {"range of four points", [](CW_Fit_Setup& s) { s.Ang_init = 35.0f, s.Ang_fin = 35.09f; }, "points for 10 refined"},
      {"ratio of -1", [](CW_Fit_Setup& s) { s.Ka_Ratio = -1; }, "-1"},
  };
  for (const auto& c : cases) {
    CW_Fit_Setup s = t;
    c.change(s);
    CW_Fit f;
    std::string why;
    EXPECT_FALSE(CW_Peak_Fit(s, x, y, var, f, why)) << c.what;
    EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": " << why;
  }
}

TEST(CWPeakFit, DoubletOffAndSingularParameterNamed) {
  CW_Fit_Setup t = truth();
  t.Lambda2 = t.Lambda1;
  t.Ka_Ratio_Flag = 1;
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit f;
  std::string why;
  // Z refined at 0 has no derivative: it stays 0.
  t.Glb_Flags[3] = 1;
  t.Peaks[0].Position += 0.02f;
  ASSERT_TRUE(CW_Peak_Fit(t, x, y, var, f, why)) << why;
  EXPECT_EQ(f.Fit_Vector.Values[0], 0.0f);  // no ratio without the second line
  EXPECT_EQ(f.Fit_Vector.Codes[0], 0);
  EXPECT_EQ(f.Fit_Vector.Values[6], 0.0f);
  EXPECT_NE(f.Message.find("no information on parameter"), std::string::npos) << f.Message;
  EXPECT_NE(f.Message.find("(Z-parameter)"), std::string::npos) << f.Message;
  EXPECT_NEAR(f.Fit_Vector.Values[f.Nbac + 9], 33.0f, 1e-4);
  // One peak with U, V and W refined: three columns in proportion.
  t.Peaks[1].Active = 0;
  t.Glb_Par = {0.01f, -0.01f, 0.02f, 0, 0.4f, 0};
  t.Glb_Flags = {1, 1, 1, 0, 0, 0};
  t.Peaks[0].Flags = {1, 1, 0, 0};
  ASSERT_TRUE(CW_Peak_Fit(t, x, y, var, f, why)) << why;
  EXPECT_NE(f.Message.find("Singular"), std::string::npos) << f.Message;
  EXPECT_NE(f.Message.find("-Caglioti)"), std::string::npos) << f.Message;
}

// Off a 2theta axis: widths from the position itself, one line whatever the
// wavelengths, no asymmetry; the same set-up on 2theta keeps all three.
TEST(CWPeakFit, AxisOtherThanTwoTheta) {
  CW_Fit_Setup t = truth();
  t.Glb_Par = {0.001f, 0.004f, 0.01f, 0.02f, 0.4f, 0};
  t.S_L = 0.02f, t.D_L = 0.03f, t.Asym_Flags = {1, 1}, t.Ka_Ratio_Flag = 1;
  for (const bool angle : {true, false}) {
    t.Angle_Axis = angle;
    CW_Fit f;
    std::string why;
    ASSERT_TRUE(CW_Layout(t, f, why)) << why;
    f.Fit_Bgr.assign(1, 0);
    CW_Profile_Point(f, 0, 33.0f, f.Fit_Vector, false);
    EXPECT_EQ(f.Doublet, angle);
    EXPECT_EQ(f.Use_Asymmetry, angle);
    EXPECT_EQ(f.Fit_Vector.Codes[1] != 0 && f.Fit_Vector.Codes[2] != 0, angle);
    const float P = 33.0f, s = t.Peaks[0].Shift_Fwhm;
    const float th = 0.5f * P / 57.29578f, tn = std::tan(th);
    const float want = angle ? std::sqrt((0.001f * tn + 0.004f) * tn + 0.01f) + 0.02f / std::cos(th) + s
                             : std::sqrt((0.001f * P + 0.004f) * P + 0.01f) + 0.02f + s;
    EXPECT_NEAR(f.Work[0].Fwhm, want, 1e-5f) << angle;
    // The U derivative factor of the law: tan^2 theta or x^2 over 2 sqrt.
    const float t2 = angle ? tn * tn : P * P;
    EXPECT_NEAR(f.Work[0].Der[0], t2 / (2 * (want - s - (angle ? 0.02f / std::cos(th) : 0.02f))), 1e-4f * t2) << angle;
  }
}

TEST(CWPeakFit, NotConvergedSaysSoAndMoreCyclesAsked) {
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit_Setup s = t;
  s.Peaks[0].Position += 0.05f;
  s.Ncyc = 3;
  CW_Fit f;
  std::string why;
  int asked = 0;
  ASSERT_TRUE(CW_Peak_Fit(s, x, y, var, f, why, [&](const CW_Fit& g) {
    EXPECT_NE(g.Message.find("NOT reached"), std::string::npos) << g.Message;
    ++asked;
    return false;
  }));
  EXPECT_EQ(asked, 1);
  // The last chi2 is in the message.
  EXPECT_NE(f.Message.find("last Chi2 ="), std::string::npos) << f.Message;
  EXPECT_GT(f.Fit_Chi2, 0.0f);
}

TEST(CWOutputs, ResolutionFileAppendsAndCountsItsEntriesAndPikIsReplaced) {
  const std::string d = temp_dir("irf");
  const std::string irf = d + "/run_pf.irf";
  std::string why;
  ASSERT_TRUE(Append_CW_Irf(irf, {" a", " b"}, why));
  ASSERT_TRUE(Append_CW_Irf(irf, {" c"}, why));
  std::ifstream in(irf);
  std::string head, count, l;
  std::getline(in, head), std::getline(in, count);
  EXPECT_EQ(head.substr(0, 36), "! Resolution function (IRESO=8) : 2t");
  EXPECT_EQ(count, "       3    <<<< Include number of points in the following list");  // every entry counted
  std::vector<std::string> rest;
  while (std::getline(in, l)) rest.push_back(l);
  EXPECT_EQ(rest, (std::vector<std::string>{" a", " b", " c"}));
  // A file of the user's keeps every other line as it was; its count follows.
  const std::string own = d + "/own_pf.irf";
  platform::replace_file(own, "! mine\n\n     1  <<<< count\n 1.0");
  ASSERT_TRUE(Append_CW_Irf(own, {" d"}, why));
  std::ifstream o(own);
  std::vector<std::string> kept;
  while (std::getline(o, l)) kept.push_back(l);
  EXPECT_EQ(kept, (std::vector<std::string>{"! mine", "", "     2  <<<< count", " 1.0", " d"}));

  CW_Fit_Setup s;
  s.Ang_init = 10.0f, s.Ang_fin = 60.5f, s.Bac_Points = {{10, 0}, {60.5f, 0}};
  const std::string first = CW_Pik_Name(d + "/run", s);
  EXPECT_EQ(first, d + "/run-0100-0605.pik");
  platform::replace_file(first, "x\n");
  EXPECT_EQ(CW_Pik_Name(d + "/run", s), first);  // the same name: the old file is replaced
  s.Ang_init = 1000, s.Ang_fin = 20000, s.Bac_Points = {{1000, 0}, {20000, 0}};  // above 180: factor 1
  EXPECT_EQ(CW_Pik_Name(d + "/t", s), d + "/t-1000-****.pik");
  s.Ang_init = -2.0f, s.Ang_fin = 30.0f, s.Bac_Points = {{-2.0f, 0}, {30.0f, 0}};  // a negative start needs five places
  EXPECT_EQ(CW_Pik_Name(d + "/t", s), d + "/t-****-0300.pik");
  EXPECT_EQ(Output_Base("dir.v1/run"), "dir.v1/run");
  EXPECT_EQ(Output_Base(".hidden"), ".hidden");
  EXPECT_EQ(Output_Base("a/run.dat"), "a/run");
  std::filesystem::remove_all(d);
}

// Both report heads carry the title in its 180-character field.
TEST(CWOutputs, ReportHeadsShowTheTitleInItsField) {
  std::string why;
  CW_Fit_Setup c = truth();
  CW_Fit cf;
  ASSERT_TRUE(CW_Layout(c, cf, why)) << why;
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Peaks = {{10000, 30000, 1.5f, 0.002f, 0.001f, 0.05f, 1, {1, 1, 1, 1, 1, 1}}};
  TOF_Fit tf;
  ASSERT_TRUE(TOF_Layout(t, tf, why)) << why;
  const std::string longer(200, 'x');
  for (const std::string& title : {std::string("Brucite 300K"), longer}) {
    std::ostringstream a, b;
    CW_Report_Header(cf, c, title, a);
    TOF_Report_Header(tf, t, title, b);
    for (const std::string& r : {a.str(), b.str()}) {
      const auto at = r.find(" => TITLE: ");
      ASSERT_NE(at, std::string::npos);
      const std::string line = r.substr(at, r.find('\n', at) - at);
      EXPECT_EQ(line.size(), 11u + 180u);
      EXPECT_EQ(line.substr(11, std::min<std::size_t>(title.size(), 180)), title.substr(0, 180));
    }
  }
}

// The split gives back the widths whose TCH sum and mixing were split.
TEST(CWOutputs, TchSplitInvertsTheTchWidthAndMixing) {
  for (const auto& [hg, hl] : {std::pair{0.08f, 0.02f}, {0.05f, 0.05f}, {0.01f, 0.2f}, {0.3f, 0.0f}}) {
    float H = 0, eta = 0;
    TELK_Profile_Functions::Tch_Fwhm_Eta(hg, hl, H, eta);
    if (hl == 0.0f) eta = 0.0f;  // the forward routine raises a pure Gaussian's mixing to 1e-6
    float g = 0, l = 0;
    ASSERT_TRUE(Tch_Split(H, eta, g, l));
    EXPECT_NEAR(g, hg, 2e-5f) << hg << " " << hl;
    EXPECT_NEAR(l, hl, 2e-5f) << hg << " " << hl;
  }
  float g = -1, l = -1;
  EXPECT_FALSE(Tch_Split(0.0f, 0.5f, g, l));
  EXPECT_FALSE(Tch_Split(0.1f, 1.2f, g, l));
  EXPECT_EQ(g, -1.0f);
}

TEST(CWOutputs, BrentRootAndResolutionWidths) {
  bool br = false;
  EXPECT_NEAR(Find_Root_Brent([](float x) { return x * x - 2; }, 0, 2, 1e-6f, br), std::sqrt(2.0f), 1e-5);
  EXPECT_TRUE(br);
  Find_Root_Brent([](float x) { return x * x + 1; }, 0, 2, 1e-6f, br);
  EXPECT_FALSE(br);
  // Widths from a fit: HG and HL give back the FWHM through the TCH sum.
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit f;
  std::string why;
  ASSERT_TRUE(CW_Peak_Fit(t, x, y, var, f, why));
  const auto lines = CW_Irf_Lines(f);
  ASSERT_EQ(lines.size(), 2u);
  std::istringstream l(lines[0]);
  float p, hg, hl;
  l >> p >> hg >> hl;
  const double H = std::pow(std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl + 2.42843 * std::pow(hg, 3) * hl * hl +
                                4.47163 * hg * hg * std::pow(hl, 3) + 0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5),
                            0.2);
  EXPECT_NEAR(H, f.Work[0].Fwhm, 2e-5);
}

TEST(PatternPeakSearch, FindsPeaksAndBackgroundAndFailsCleanly) {
  const std::string d = temp_dir("search");
  std::vector<float> x, y;
  const float centres[] = {22.0f, 35.0f, 47.5f};
  for (int i = 0; i < 2000; ++i) {
    const float t = 10 + 0.025f * i;
    float v = 50 + 0.5f * t;
    for (float c : centres) v += 1000 * std::exp(-4 * std::log(2.0f) * (t - c) * (t - c) / (0.15f * 0.15f));
    x.push_back(t), y.push_back(v);
  }
  Search_Result r;
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, " ", r, "synthetic.xy", "XYSIGMA", d);
  ASSERT_FALSE(Search_Error) << Search_Message;
  ASSERT_EQ(r.count, 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.position[k], centres[k], 0.005) << k;
  std::ifstream aps(d + "/peak.aps");
  std::string l1;
  std::getline(aps, l1);
  EXPECT_EQ(l1, "! Data file: synthetic.xy");
  // Header texts lose their trailing blanks only.
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, " ", r, "  synthetic.xy   ", " XYSIGMA   ", d);
  ASSERT_FALSE(Search_Error) << Search_Message;
  for (const char* name : {"peak.aps", "background.xy"}) {
    if (std::string(name) == "background.xy")
      Automatic_Peak_Search(x, y, {}, {}, 10, 60, "background", r, "  synthetic.xy   ", " XYSIGMA   ", d);
    std::ifstream in(d + "/" + name);
    std::string a, b;
    std::getline(in, a), std::getline(in, b);
    EXPECT_EQ(a, "! Data file:   synthetic.xy") << name;
    EXPECT_EQ(b, "! Format:     XYSIGMA") << name;
  }

  Search_Result b;
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, "background", b, "synthetic.xy", "XYSIGMA", d);
  ASSERT_FALSE(Search_Error) << Search_Message;
  EXPECT_GE(b.count, 10);
  // The mode word is compared in full: a leading blank makes it a peak search.
  std::filesystem::remove(d + "/peak.aps");
  Search_Result lead;
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, " background", lead, "synthetic.xy", "XYSIGMA", d);
  ASSERT_FALSE(Search_Error) << Search_Message;
  EXPECT_EQ(lead.count, 3);
  EXPECT_TRUE(std::filesystem::exists(d + "/peak.aps"));
  Search_Result trail;
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, "background  ", trail, "synthetic.xy", "XYSIGMA", d);
  EXPECT_EQ(trail.count, b.count);
  for (int k = 0; k < b.count; ++k) EXPECT_NEAR(b.intensity[k], 50 + 0.5f * b.position[k], 2) << b.position[k];

  // Three points: too few background points, nothing written, result untouched.
  Search_Result none;
  Automatic_Peak_Search(std::span(x).first(3), std::span(y).first(3), {}, {}, 0, 100, "background", none);
  EXPECT_TRUE(Search_Error);
  EXPECT_EQ(Search_Message, " The number of determined background points is too low, peak search impossible!");
  EXPECT_EQ(none.count, 0);
  // A later good search clears the error.
  Automatic_Peak_Search(x, y, {}, {}, 10, 60, " ", r, "", "", d);
  EXPECT_FALSE(Search_Error);

  std::vector<float> sx{3, 1, 2}, sy{30, 10, 20};
  Sort_Points_By_X(sx, sy);
  EXPECT_EQ(sx, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(sy, (std::vector<float>{10, 20, 30}));
  std::filesystem::remove_all(d);
}

// A file that opens but cannot be written whole (a file-size limit stands
// for a full disk) is named as not written, one that cannot be made as not
// opened; the earlier file stays and the result is untouched.
TEST(PatternPeakSearch, FilesThatCannotBeOpenedOrWritten) {
  const std::string d = temp_dir("search_write");
  std::vector<float> x, y;
  for (int i = 0; i < 2000; ++i) {
    const float t = 10 + 0.025f * i;
    x.push_back(t), y.push_back(50 + 1000 * std::exp(-4 * std::log(2.0f) * (t - 35) * (t - 35) / 0.0225f));
  }
  for (const char* name : {"peak.aps", "background.xy"}) std::ofstream(d + "/" + name) << "old\n";
  struct Case {
    std::string mode, dir, message;
  } cases[] = {
      {" ", d, " Problem writing in the 'peak.aps' file: please check the file properties. "},
      {"background", d, " Problem writing in the 'background.xy' file: please check file properties ! "},
      {" ", d + "/missing", " Problem opening the 'peak.aps' file: please check the file properties. "},
      {"background", d + "/missing", " Problem opening the 'background.xy' file"},
  };
  for (const auto& c : cases) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      struct rlimit lim;
      lim.rlim_cur = lim.rlim_max = 40;
      ::setrlimit(RLIMIT_FSIZE, &lim);
      Search_Result r;
      Automatic_Peak_Search(x, y, {}, {}, 10, 60, c.mode, r, "synthetic.xy", "XYSIGMA", c.dir);
      std::_Exit(Search_Error && Search_Message == c.message && r.count == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.mode << " " << c.dir;
  }
  for (const char* name : {"peak.aps", "background.xy"}) {
    std::ifstream in(d + "/" + name);
    std::string l;
    std::getline(in, l);
    EXPECT_EQ(l, "old") << name;
  }
  std::filesystem::remove_all(d);
}

TEST(PatternPeakSearch, CopperDoubletPartnerRemoved) {
  std::vector<float> x, y;
  const float c1 = 40.0f;
  const float c2 = 2 * std::asin(1.0025f * std::sin(c1 / 2 / 57.29578f)) * 57.29578f;
  for (int i = 0; i < 1200; ++i) {
    const float t = 37 + 0.005f * i;
    const float g1 = std::exp(-4 * std::log(2.0f) * (t - c1) * (t - c1) / 0.0025f);
    const float g2 = std::exp(-4 * std::log(2.0f) * (t - c2) * (t - c2) / 0.0025f);
    x.push_back(t), y.push_back(20 + 1000 * g1 + 500 * g2);
  }
  const std::string d = temp_dir("doublet");
  Search_Result single, cu;
  Search_Pars.peak_type = 1;
  Automatic_Peak_Search(x, y, {}, {}, 37, 43, " ", single, "", "", d);
  Search_Pars.peak_type = 2;
  Automatic_Peak_Search(x, y, {}, {}, 37, 43, " ", cu, "", "", d);
  Search_Pars.peak_type = 1;
  ASSERT_EQ(single.count, 2);
  ASSERT_EQ(cu.count, 1);
  EXPECT_NEAR(cu.position[0], c1, 0.005);
  std::filesystem::remove_all(d);
}

// The steps of the search on their own: a second line at the doublet ratio
// of the angles with half the net height is dropped (not for single peaks,
// not at another height ratio); a peak with no background under it is
// dropped by the height check; the background under a peak comes from the
// background points.
TEST(PatternPeakSearch, SearchStepsOnTheirOwn) {
  const float p2 = 2 * std::asin(1.0025f * std::sin(20 / 57.29578f)) * 57.29578f;
  struct Case {
    int type;
    float at, second;
    std::size_t kept;
  } cases[] = {{2, p2, 60, 1}, {1, p2, 60, 2}, {2, p2, 100, 2}, {2, 41, 60, 2}};
  for (const auto& c : cases) {
    Search_Work w;
    w.Peak_Pos = {40, c.at}, w.Peak_Int = {110, c.second}, w.Peak_Bkg = {10, 10};
    Search_Pars.peak_type = c.type;
    Remove_Doublets(w);
    EXPECT_EQ(w.Peak_Pos.size(), c.kept) << c.type << " " << c.at << " " << c.second;
  }
  Search_Pars.peak_type = 1;
  Search_Work w;
  w.Bkg_X = {0, 10}, w.Bkg_Y = {5, 5};
  w.Peak_Pos = {-1, 4}, w.Peak_Int = {50, 50};
  Background_At_Peaks(w);
  ASSERT_EQ(w.Peak_Bkg.size(), 2u);
  EXPECT_FLOAT_EQ(w.Peak_Bkg[0], -1.0f);
  EXPECT_NEAR(w.Peak_Bkg[1], 5.0f, 1e-5);
  w.xu = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, w.yu.assign(10, 50.0f), w.np = 10;
  Filter_Peaks_Above_Background(w);
  EXPECT_EQ(w.Peak_Pos, std::vector<float>{4});
  EXPECT_EQ(w.no_background, std::vector<float>{-1});
}

// A shoulder is a peak of its own at the grid point (half the data step)
// where the second derivative stops falling, with the grid's intensity; the
// weak maximum it leans on, too low to count, is not listed in its place.
TEST(PatternPeakSearch, ShoulderAtItsGridPoint) {
  std::vector<float> x, y;
  auto g = [](float t, float c, float h) { return h * std::exp(-4 * std::log(2.0f) * (t - c) * (t - c) / (0.12f * 0.12f)); };
  for (int i = 0; i <= 3000; ++i) {
    const float t = 25 + 0.01f * static_cast<float>(i);
    x.push_back(t), y.push_back(10 + g(t, 30, 1000) + g(t, 50, 6) + g(t, 50.13f, 2.5f));
  }
  const std::string d = temp_dir("shoulder");
  Search_Result r;
  Automatic_Peak_Search(x, y, {}, {}, 25, 55, " ", r, "", "", d);
  ASSERT_FALSE(Search_Error) << Search_Message;
  ASSERT_EQ(r.count, 2);
  EXPECT_NEAR(r.position[0], 30, 0.005);
  const float k = (r.position[1] - 25) / 0.005f;
  EXPECT_NEAR(k, std::round(k), 0.02) << r.position[1] << " is no grid point";
  EXPECT_GT(r.position[1], 50.05f);
  EXPECT_LT(r.position[1], 50.2f);
  std::filesystem::remove_all(d);
}

}  // namespace

namespace {

// Analytic derivatives of both profiles against central differences, at
// points across a peak (the widths' chain through the variance included).
// The step of each parameter moves the profile by about 1 % (capped at
// hmax of the parameter's scale); Richardson's combination of the steps h
// and h/2 leaves an h^4 error, so single-precision rounding, 1e-7 |y| / h,
// is what remains: rel = 3e-4 is broken by a derivative 0.1 % off.  A
// position carries the rounding of its own large value into every
// profile quantity: its derivative is held to 3e-3.
template <class Fit, class Point>
void check_derivatives(Fit& f, Point point, const std::vector<float>& xs, const std::vector<int>& params, float rel,
                       float position_hmax) {
  auto& v = f.Fit_Vector;
  f.Fit_Bgr.assign(xs.size(), 0);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    point(f, 0, xs[i], v, true);
    const std::vector<float> an(v.Derivatives.begin(), v.Derivatives.begin() + v.Param_Count);
    const double y0 = point(f, 0, xs[i], v, false);
    for (int j : params) {
      const float keep = v.Values[j];
      const bool pos = v.Param_Names[j].find("Pos_") != std::string::npos;
      const double hmax = pos ? position_hmax : std::max(0.05 * std::fabs(keep), 1e-3);
      const double h0 = std::clamp(1e-2 * std::fabs(y0) / std::max(std::fabs(double(an[j])), 1e-30), 1e-6, hmax);
      auto at = [&](double d) {
        v.Values[j] = static_cast<float>(keep + d);
        // The step actually taken, in single precision.
        return std::pair{double(point(f, 0, xs[i], v, false)), double(v.Values[j]) - keep};
      };
      auto diff = [&](double h) {
        const auto [up, hu] = at(h);
        const auto [dn, hd] = at(-h);
        return (up - dn) / (hu - hd);
      };
      const double d1 = diff(h0), d2 = diff(h0 / 2);
      v.Values[j] = keep;
      const double num = (4 * d2 - d1) / 3;
      // Near a peak top the position derivative passes through 0: a floor of
      // its scale there.
      const double noise = 3e-7 * std::fabs(y0) / h0 + (pos ? 1e-5 * std::fabs(y0) / hmax : 0.0);
      EXPECT_NEAR(an[j], num, (pos ? 3e-3 : rel) * std::fabs(num) + noise + 1e-6) << "parameter " << v.Param_Names[j] << " at "
                                                                     << xs[i] << " step " << h0;
    }
  }
}

// A time-of-flight peak whose variance from the Sig terms is at most 1e-4:
// with the floor its Sig derivatives are 0, its value and its own variance
// shift unchanged; without it they stay.
TEST(PeakFitDerivatives, TimeOfFlightSigFloor) {
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Bac_Flags = {1, 1};
  t.Glb_Par = {0.05f, 0.02f, 0, 0, 5.0e-5f, 0.3f};
  t.Glb_Flags = {1, 1, 1, 1, 1, 1};
  t.Peaks = {{10000, 30000, 1.5f, 0.002f, 0.001f, 0.05f, 1, {1, 1, 1, 1, 1, 1}}};
  float value[2] = {}, shift[2] = {};
  for (const bool floor : {false, true}) {
    t.Sig_Floor_Derivatives = floor;
    TOF_Fit f;
    std::string why;
    ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
    value[floor] = TOF_Profile_Derivatives(f, 0, 10001.0f, f.Fit_Vector);
    const auto& D = f.Fit_Vector.Derivatives;
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(D[k] == 0.0f, floor) << "Sig term " << k << " floor " << floor;
    shift[floor] = D[6 + f.Nbac + 2];
  }
  EXPECT_EQ(value[0], value[1]);
  EXPECT_NE(shift[1], 0.0f);
  EXPECT_EQ(shift[0], shift[1]);
}

// The window of a time-of-flight peak, 15 (H + 2 ln 2 / beta) after it:
// a point between the reaches of 2 ln 2 as 1.38629 and as 1.3862944 is
// inside only with the older program's value.
TEST(PeakFitDerivatives, TimeOfFlightWindowOfTheOlderProgram) {
  TOF_Fit_Setup t;
  t.Tof_init = 0, t.Tof_fin = 100, t.d2tof = 5;
  t.Bac_Points = {{0, 50}, {100, 50}};
  t.Glb_Par = {1.0f, 1.0f, 0, 0, 1.0e-6f, 0};
  t.Peaks = {{10, 1.0e12f, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0}}};
  const float H = 2.35482f * std::sqrt(1.0e-6f);
  const float lo = 15 * (H + 1.38629f), hi = 15 * (H + 1.3862944f);
  const float x = 10 + 0.5f * (lo + hi);
  ASSERT_GT(x - 10, lo);
  ASSERT_LE(x - 10, hi);
  float value[2] = {};
  for (const bool older : {false, true}) {
    t.Window_Ln4 = older ? 1.3862944f : 1.38629f;
    TOF_Fit f;
    std::string why;
    ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
    value[older] = TOF_Profile_Value(f, 0, x, f.Fit_Vector);
  }
  EXPECT_EQ(value[0], 50.0f) << "outside the window: the background alone";
  EXPECT_GT(value[1], 50.0f);
}

// The names of both vectors: numbers as they come, 100 and more as "**"
// with two-digit names; every entry after the last is blank.
TEST(PeakFitNames, SetNampar) {
  CW_Fit cw;
  cw.Fit_Vector.Param_Names[200] = "stale";
  set_nampar(cw, 12, 2, true);
  const auto& n = cw.Fit_Vector.Param_Names;
  const std::pair<int, const char*> cw_names[] = {{1, "Ka2/Ka1-ratio"}, {9, "X-PV"},          {10, "background_1"},
                                                  {18, "background_9"}, {19, "background_10"}, {21, "background_12"},
                                                  {22, "Bragg_Pos_1"},  {25, "Shf_EtaPV_1"},   {29, "Shf_EtaPV_2"},
                                                  {30, ""},             {201, ""}};
  for (const auto& [i, name] : cw_names) EXPECT_EQ(n[i - 1], name) << i;
  set_nampar(cw, 100, 0, true);
  EXPECT_EQ(n[108], "background_**");
  set_nampar(cw, 100, 0, false);
  EXPECT_EQ(n[108], "background_100");
  TOF_Fit tof;
  set_nampar(tof, 2, 1, true);
  const auto& t = tof.Fit_Vector.Param_Names;
  const std::pair<int, const char*> tof_names[] = {{1, "Global-alpha"}, {6, "Global-eta"}, {7, "background_1"},
                                                   {9, "TOF___Pos_1"},  {14, "Shf___Eta_1"}, {15, ""}};
  for (const auto& [i, name] : tof_names) EXPECT_EQ(t[i - 1], name) << i;
}

// The routines of the older plotting program's names give what the
// others give: the same names of the vector, the same profile and
// derivatives.
TEST(PeakFitNames, BothNamesOfOneRoutine) {
  CW_Fit a, b;
  a.Fit_Vector.Param_Names[500] = b.Fit_Vector.Param_Names[500] = "stale";
  a.Fit_Vector.Code_Numbers = b.Fit_Vector.Code_Numbers = true;
  set_nampar(a, 12, 100, true);
  Set_CW_Parameter_Names(b, 12, 100, true);
  EXPECT_EQ(a.Fit_Vector.Param_Names, b.Fit_Vector.Param_Names);
  EXPECT_EQ(a.Fit_Vector.Code_Numbers, b.Fit_Vector.Code_Numbers);
  EXPECT_EQ(a.Fit_Vector.Param_Names[500], "");
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Glb_Par = {0.05f, 0.02f, 0.0f, 0.0f, 4.0f, 0.3f};
  t.Peaks = {{10000, 30000, 1.5f, 0, 0, 0.1f, 1, {1, 1, 1, 1, 1, 1}}};
  TOF_Fit f, g;
  std::string why;
  ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
  ASSERT_TRUE(TOF_Layout(t, g, why)) << why;
  for (const float x : {9500.0f, 9995.0f, 10003.0f, 10040.0f}) {
    EXPECT_EQ(sum_jorgensen_vondreele_peaks(f, 0, x, f.Fit_Vector, true), TOF_Profile_Derivatives(g, 0, x, g.Fit_Vector)) << x;
    EXPECT_EQ(f.Fit_Vector.Derivatives, g.Fit_Vector.Derivatives) << x;
    EXPECT_EQ(sum_jorgensen_vondreele_peaks(f, 0, x, f.Fit_Vector, false), TOF_Profile_Value(g, 0, x, g.Fit_Vector)) << x;
  }
}

// Each peak alone on the background: together they make the model, a
// point outside a peak's window is the background, npk limits the peaks.
TEST(PeakFitDerivatives, TimeOfFlightSubProfiles) {
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Glb_Par = {0.05f, 0.02f, 0.0f, 0.0f, 4.0f, 0.3f};
  t.Peaks = {{9800, 30000, 1.5f, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0}}, {10200, 20000, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0}}};
  TOF_Fit f;
  std::string why;
  ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
  const std::vector<float> x = {9000, 9790, 9805, 10000, 10195, 10210, 11000};
  std::vector<std::vector<float>> sub;
  tof_sub_profile_jorgensen_vondreele(f, 7, x, 15, sub);
  EXPECT_EQ(sub.size(), 2u) << "no model evaluated yet: empty profiles";
  EXPECT_EQ(sub[0][3], 0.0f);
  std::vector<float> model(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) model[i] = sum_jorgensen_vondreele_peaks(f, int(i), x[i], f.Fit_Vector, false);
  tof_sub_profile_jorgensen_vondreele(f, 7, x, 15, sub);
  ASSERT_EQ(sub.size(), 2u);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const float b = 50 - 10 * (x[i] - 9000) / 2000;
    EXPECT_NEAR(sub[0][i] + sub[1][i] - b, model[i], 1e-3f * std::max(1.0f, model[i])) << x[i];
  }
  EXPECT_EQ(sub[0][0], 50.0f) << "outside the window: the background";
  EXPECT_GT(sub[0][2], sub[1][2]);
  EXPECT_GT(sub[1][5], sub[0][5]);
  tof_sub_profile_jorgensen_vondreele(f, 3, x, 1, sub);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].size(), 3u);
  tof_sub_profile_jorgensen_vondreele(f, 3, x, 0, sub);
  EXPECT_TRUE(sub.empty());
}

// The Gaussian-only model: five values a peak, the peak at every point
// (also beyond the pseudo-Voigt model's window), a short last peak read
// with zeros, no peak at all the background; its derivatives.
TEST(PeakFitDerivatives, TimeOfFlightGaussianModel) {
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 0}, {11000, 20}};
  t.Peaks = {{10000, 1, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0}}};
  TOF_Fit f;
  std::string why;
  ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
  auto& v = f.Fit_Vector;
  const float values[] = {0.05f, 0.02f, 2.0f, 60.0f, 4.0f, 0.7f, 0, 20, 10000, 30000, 1.5f, 0.002f, 0.001f};
  v.Param_Count = 13;
  for (int k = 0; k < 13; ++k) v.Values[k] = values[k], v.Codes[k] = 1;
  v.Param_Names[8] = "TOF___Pos_1";
  const float s2 = 1.5f + (2.0f * 4 + 60.0f) * 4 + 4.0f;  // d = 2
  const auto alone = [&](float x) {
    float p = 0;
    tof_profiles::Tof_Jorgensen(x - 10000, 0.052f, 0.021f, s2, p);
    return 30000 * p;
  };
  struct Case {
    float x;
    const char* what;
  } cases[] = {{10000, "the top"}, {10030, "after it"}, {9990, "before it"}, {10800, "beyond the other window"}};
  for (const Case& c : cases) {
    const float b = 20 * (c.x - 9000) / 2000;
    EXPECT_NEAR(sum_jorgensen_peaks(f, -1, c.x, v, false), b + alone(c.x), 1e-4f * (b + alone(c.x))) << c.what;
  }
  EXPECT_GT(alone(10800), 0.0f);
  std::vector<int> all;
  for (int j = 0; j < 13; ++j)
    if (j != 5) all.push_back(j);
  check_derivatives(f, [](TOF_Fit& g, int i, float x, LSQ_State_Vector_Type& w, bool d) {
    return sum_jorgensen_peaks(g, i, x, w, d);
  }, {9950, 9990, 10003, 10020, 10080}, all, 3e-4f, 0.5f);
  sum_jorgensen_peaks(f, 0, 10003, v, true);
  EXPECT_EQ(v.Derivatives[5], 0.0f) << "no eta";
  v.Param_Count = 11;  // a last peak of three values: no variance shift, alpha, beta
  EXPECT_GT(sum_jorgensen_peaks(f, -1, 10000, v, true), 10.0f);
  v.Param_Count = 8;
  EXPECT_FLOAT_EQ(sum_jorgensen_peaks(f, -1, 10000, v, false), 10.0f) << "the background alone";
}

TEST(PeakFitDerivatives, TimeOfFlightAndConstantWavelength) {
  TOF_Fit_Setup t;
  t.Tof_init = 9000, t.Tof_fin = 11000, t.d2tof = 5000;
  t.Bac_Points = {{9000, 50}, {11000, 40}};
  t.Bac_Flags = {1, 1};
  t.Glb_Par = {0.05f, 0.02f, 2.0f, 60.0f, 4.0f, 0.3f};
  t.Glb_Flags = {1, 1, 1, 1, 1, 1};
  t.Peaks = {{10000, 30000, 1.5f, 0.002f, 0.001f, 0.05f, 1, {1, 1, 1, 1, 1, 1}}};
  TOF_Fit tf;
  std::string why;
  ASSERT_TRUE(TOF_Layout(t, tf, why)) << why;
  std::vector<int> all;
  for (int j = 0; j < tf.Fit_Vector.Param_Count; ++j) all.push_back(j);
  check_derivatives(tf, [](TOF_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool d) {
    return TOF_Profile_Derivatives(f, i, x, v, d);
  }, {9950, 9990, 10003, 10020, 10080}, all, 3e-4f, 0.5f);

  // A peak whose global variance is at most 1e-4 moves only its own shift
  // of sigma, not the global Sig-2, Sig-1 and Sig-0.
  t.Glb_Par = {0.05f, 0.02f, 0.0f, 0.0f, 0.0001f, 0.3f};
  ASSERT_TRUE(TOF_Layout(t, tf, why)) << why;
  tf.Fit_Bgr.assign(1, 0);
  TOF_Profile_Derivatives(tf, 0, 10003, tf.Fit_Vector);
  const int sp = 6 + tf.Nbac + 2;
  EXPECT_NE(tf.Fit_Vector.Derivatives[sp], 0.0f);
  for (int g = 2; g < 5; ++g) EXPECT_EQ(tf.Fit_Vector.Derivatives[g], 0.0f) << tf.Fit_Vector.Param_Names[g];
  t.Glb_Par[4] = 0.0002f;
  ASSERT_TRUE(TOF_Layout(t, tf, why)) << why;
  TOF_Profile_Derivatives(tf, 0, 10003, tf.Fit_Vector);
  EXPECT_NE(tf.Fit_Vector.Derivatives[4], 0.0f);

  CW_Fit_Setup c = truth();
  c.Glb_Par = {0.01f, -0.005f, 0.01f, 0.002f, 0.4f, 0.001f};
  c.Glb_Flags = {1, 1, 1, 1, 1, 1};
  c.Ka_Ratio_Flag = 1;
  CW_Fit cf;
  ASSERT_TRUE(CW_Layout(c, cf, why)) << why;
  std::vector<int> cw;
  for (int j = 0; j < cf.Fit_Vector.Param_Count; ++j) cw.push_back(j);
  check_derivatives(cf, [](CW_Fit& f, int i, float x, LSQ_State_Vector_Type& v, bool d) {
    return CW_Profile_Point(f, i, x, v, d);
  }, {32.95f, 33.0f, 33.06f, 33.1f}, cw, 3e-4f, 2e-3f);
}

}  // namespace

namespace {

// Twelve peaks on 3000 points (50 parameters): a fit large enough to be
// solved on packed normal equations recovers its own model, and its
// deviations are those of the full J^T J, inverted here in double.
TEST(CWPeakFit, ManyPeaksOnManyPoints) {
  CW_Fit_Setup t;
  t.Ang_init = 30, t.Ang_fin = 66;
  t.Bac_Points = {{30, 100}, {66, 60}};
  t.Bac_Flags = {1, 1};
  t.Lambda1 = 1.540560f, t.Lambda2 = 1.544390f, t.Ka_Ratio = 0.5f;
  t.Glb_Par = {0, 0, 0.01f, 0, 0.4f, 0};
  for (int k = 0; k < 12; ++k)
    t.Peaks.push_back({32.0f + 2.8f * k, 500.0f + 150.0f * k, 0.02f * (k % 3), 0.05f * (k % 4), 1, {1, 1, 1, 1}});
  CW_Fit m;
  std::string why;
  ASSERT_TRUE(CW_Layout(t, m, why)) << why;
  std::vector<float> x, y, var;
  for (int i = 0; i < 3000; ++i) x.push_back(30.006f + 0.012f * i);
  m.Fit_Bgr.assign(x.size(), 0);
  for (std::size_t i = 0; i < x.size(); ++i) y.push_back(CW_Profile_Point(m, static_cast<int>(i), x[i], m.Fit_Vector, false));
  for (float v : y) var.push_back(std::max(v, 1.0f));
  CW_Fit_Setup s = t;
  for (int k = 0; k < 12; ++k) {
    s.Peaks[k].Position += (k % 2 ? 0.01f : -0.008f);
    s.Peaks[k].Intensity *= 0.85f;
    s.Peaks[k].Shift_Fwhm += 0.01f;
  }
  s.Ncyc = 400;
  CW_Fit f;
  ASSERT_TRUE(CW_Peak_Fit(s, x, y, var, f, why, [](const CW_Fit&) { return true; })) << why;
  EXPECT_TRUE(f.Fit_Cond.Reached) << f.Message;
  // A bounded number of runs of the solver (exact data: chi2 keeps falling
  // towards rounding for a few restarts).
  EXPECT_LE(f.Segment_Count, 10) << f.Message;
  EXPECT_LE(f.Fit_Cond.Jacobian_Count, 25) << f.Message;
  CW_Fit_Setup r = s;
  CW_Store_Back(f, r);
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(r.Peaks[k].Position, t.Peaks[k].Position, 1e-4) << k;
    EXPECT_NEAR(r.Peaks[k].Intensity, t.Peaks[k].Intensity, 1e-3 * t.Peaks[k].Intensity) << k;
    EXPECT_NEAR(r.Peaks[k].Shift_Fwhm, t.Peaks[k].Shift_Fwhm, 1e-4) << k;
  }
  // The full normal matrix at the solution.
  std::vector<int> free;
  for (int j = 0; j < f.Fit_Vector.Param_Count; ++j)
    if (f.Fit_Vector.Codes[j] != 0) free.push_back(j);
  const int n = static_cast<int>(free.size());
  ASSERT_EQ(n, 50);
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
  LSQ_State_Vector_Type v = f.Fit_Vector;
  for (int i = 0; i < f.Data.Nobs; ++i) {
    CW_Profile_Point(f, i, f.Data.X[i], v, true);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        a[p * n + q] += double(v.Derivatives[free[p]]) * v.Derivatives[free[q]] / (double(f.Data.Sigma[i]) * f.Data.Sigma[i]);
  }
  // Gauss-Jordan inverse of the symmetric positive matrix.
  std::vector<double> inv(static_cast<std::size_t>(n) * n, 0.0);
  for (int p = 0; p < n; ++p) inv[p * n + p] = 1;
  for (int c = 0; c < n; ++c) {
    const double piv = a[c * n + c];
    ASSERT_GT(piv, 0);
    for (int q = 0; q < n; ++q) a[c * n + q] /= piv, inv[c * n + q] /= piv;
    for (int p = 0; p < n; ++p) {
      if (p == c) continue;
      const double e = a[p * n + c];
      for (int q = 0; q < n; ++q) a[p * n + q] -= e * a[c * n + q], inv[p * n + q] -= e * inv[c * n + q];
    }
  }
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(f.Fit_Vector.Sigmas[free[k]], std::sqrt(inv[k * n + k]), 2e-3 * std::sqrt(inv[k * n + k]))
        << f.Fit_Vector.Param_Names[free[k]];
}

}  // namespace

namespace {

// A start with a width below zero: the fit either reaches positive widths
// or says it has not converged, naming the peak.
TEST(CWPeakFit, NegativeStartWidthIsNeverConverged) {
  const CW_Fit_Setup t = truth();
  std::vector<float> x, y, var;
  make_pattern(t, x, y, var);
  CW_Fit_Setup s = t;
  s.Glb_Par = {0, 0, 0, 0, 0.4f, 0};
  s.Peaks[1].Shift_Fwhm = -0.05f;
  s.Ncyc = 200;
  CW_Fit f;
  std::string why;
  ASSERT_TRUE(CW_Peak_Fit(s, x, y, var, f, why, {})) << why;
  CW_Fit_Setup r = s;
  CW_Store_Back(f, r);
  if (f.Fit_Cond.Reached) {
    for (const auto& p : r.Peaks) EXPECT_GT(p.Shift_Fwhm, 0) << f.Message;
  } else {
    EXPECT_NE(f.Message.find("Convergence NOT reached"), std::string::npos) << f.Message;
  }
  if (r.Peaks[1].Shift_Fwhm <= 0) {
    EXPECT_NE(f.Message.find("width of peak #2 is not positive"), std::string::npos) << f.Message;
    EXPECT_TRUE(f.End_Unusable);
  }
}

}  // namespace

namespace {

// Four Gaussian peaks of PbSO4 with their K-alpha2 lines, 43.31-46.39 deg:
// a valley where a run stops at chi2 29.27 while a fresh start from its
// result goes down to the minimum, 27.1534 (scipy's least_squares from the
// same starts in double precision).  Every fit ends where a restart from
// its own result lowers chi2 by no more than the tolerance, in a bounded
// number of runs.
TEST(CWPeakFit, EndsWhereARestartFindsNothing) {
  std::vector<float> x, y, var;
  std::ifstream in(std::string(TELK_SOURCE_DIR) + "/lib/refinement/peak_fitting/tests/data/pbso4_xray.xy");
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    float a = 0, b = 0;
    if (l[0] != '!' && (w >> a >> b)) x.push_back(a), y.push_back(b), var.push_back(std::max(b, 1.0f));
  }
  ASSERT_GT(x.size(), 600u);
  struct Case {
    float bac[2];
    std::array<std::array<float, 3>, 4> peaks;  // position, intensity, FWHM
  } cases[] = {
      {{400, 200}, {{{43.70f, 3000, 0.05f}, {44.52f, 1000, 0.05f}, {44.62f, 3000, 0.03f}, {45.90f, 500, 0.05f}}}},
      {{264, 193}, {{{43.72f, 2000, 0.05f}, {44.50f, 800, 0.05f}, {44.63f, 1200, 0.05f}, {45.91f, 600, 0.05f}}}},
  };
  for (const auto& c : cases) {
    CW_Fit_Setup s;
    s.Ang_init = 43.31f, s.Ang_fin = 46.39f;
    s.Bac_Points = {{43.31f, c.bac[0]}, {46.39f, c.bac[1]}};
    s.Bac_Flags = {1, 1};
    s.Lambda1 = 1.540560f, s.Lambda2 = 1.544390f, s.Ka_Ratio = 0.5f;
    for (const auto& p : c.peaks) s.Peaks.push_back({p[0], p[1], p[2], 0, 1, {1, 1, 1, 0}});
    s.Ncyc = 2000;
    CW_Fit f;
    std::string why;
    ASSERT_TRUE(CW_Peak_Fit(s, x, y, var, f, why)) << why;
    EXPECT_TRUE(f.Fit_Cond.Reached) << f.Message;
    EXPECT_LE(f.Segment_Count, 8) << f.Message;
    EXPECT_LE(f.Fit_Cond.Jacobian_Count, 120) << f.Message;
    CW_Fit_Setup r = s;
    CW_Store_Back(f, r);
    CW_Fit again;
    ASSERT_TRUE(CW_Peak_Fit(r, x, y, var, again, why)) << why;
    EXPECT_GE(again.Fit_Chi2, f.Fit_Chi2 * (1 - 2 * s.Tolerance)) << f.Message << " / " << again.Message;
    EXPECT_LE(again.Fit_Cond.Jacobian_Count, 5) << again.Message;
    if (c.bac[0] == 400) {
      EXPECT_NEAR(f.Fit_Chi2, 27.1534f, 1e-3f) << f.Message;
    }
  }
}

}  // namespace

// The older program's names take the number in two places at most (100 and
// more as "**"); without that setting the number is written whole.
TEST(CWPeakFit, OlderProgramsThetaOfAPeak) {
  // theta = 0.5 P x 0.017453292 in single precision: the width and the
  // second line follow it at every position
  CW_Fit_Setup s = truth();
  s.Glb_Par = {0.02f, -0.01f, 0.01f, 0.003f, 0.4f, 0};
  s.Degree_Factor_Product = true;
  CW_Fit f;
  std::string why;
  ASSERT_TRUE(CW_Layout(s, f, why)) << why;
  const int p = f.Nbac + 9;
  int differ = 0;
  for (int k = 0; k < 4000; ++k) {
    const float P = 30.0f + 0.0025f * k;
    f.Fit_Vector.Values[p] = P;
    CW_Profile_Point(f, 0, P, f.Fit_Vector, false);
    const float theta = 0.5f * P * 0.017453292f, t = std::tan(theta);
    const float want = 0.003f / std::cos(theta) + std::sqrt(0.01f + (-0.01f + 0.02f * t) * t) + 0.02f;
    if (f.Work[0].Fwhm != want) ++differ;
  }
  EXPECT_EQ(differ, 0);
}

TEST(PeakFitNames, NumbersOfOneHundredAndMore) {
  TOF_Fit_Setup t;
  t.Tof_init = 1000, t.Tof_fin = 1099, t.d2tof = 1000;
  for (int j = 0; j < 2; ++j) t.Bac_Points.push_back({1000.0f + 99.0f * static_cast<float>(j), 1.0f});
  t.Bac_Flags.assign(2, 0);
  t.Peaks.assign(100, {});
  for (int k = 0; k < 100; ++k) t.Peaks[static_cast<std::size_t>(k)].Position = 1000.5f + static_cast<float>(k) * 0.9f;
  CW_Fit_Setup c;
  c.Ang_init = 10, c.Ang_fin = 109;
  for (int j = 0; j < 100; ++j) c.Bac_Points.push_back({10.0f + static_cast<float>(j), 1.0f});
  c.Bac_Flags.assign(100, 0);
  for (const bool older : {false, true}) {
    t.Two_Digit_Names = c.Two_Digit_Names = older;
    const std::string hundred = older ? "**" : "100";
    TOF_Fit f;
    std::string why;
    ASSERT_TRUE(TOF_Layout(t, f, why)) << why;
    const auto& n = f.Fit_Vector.Param_Names;
    EXPECT_EQ(n[6 + 2 + 6 * 98], "TOF___Pos_99");
    EXPECT_EQ(n[6 + 2 + 6 * 99 + 1], "Intensity_" + hundred);
    EXPECT_EQ(n[6 + 2 + 6 * 99 + 5], "Shf___Eta_" + hundred);
    CW_Fit g;
    c.Background_Only = true;
    ASSERT_TRUE(CW_Layout(c, g, why)) << why;
    EXPECT_EQ(g.Fit_Vector.Param_Names[9 + 98], "background_99");
    EXPECT_EQ(g.Fit_Vector.Param_Names[9 + 99], "background_" + hundred);
  }
}
