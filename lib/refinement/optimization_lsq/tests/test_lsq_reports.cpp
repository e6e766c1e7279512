// Reports, cycle table, weighted chi-square and box constraints.  Expected
// texts are written from the report layouts with the text engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/optimization_lsq/optimization_lsq.h"

namespace lsq = TELK_Optimization_LSQ;
namespace fio = fortran_io;
using V = std::vector<fio::Value>;

namespace {

// The closing newline ends the last record; each slash in a layout adds one more. So "(/,A,/)"
// yields an empty line, the text and another empty line, and blank lines in the expected listings
// must come from the layouts.
std::string rec(const char* fmt, const V& v) { return fio::format(fmt, v) + "\n"; }

// Fixed-width name column: longer text is cut, shorter text filled with blanks. pad("scale", 40)
// is the five letters and 35 blanks.
std::string pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

// Fills the module-wide matrices that the reports read, so a test can state its correlations
// without running a fit. correl must be square and curv_diag at least as long; of the curvature
// matrix just the diagonal is set here.
void set_matrices(const std::vector<std::vector<float>>& correl, const std::vector<float>& curv_diag) {
  const int n = static_cast<int>(correl.size());
  lsq::Correl.assign(n, n);
  lsq::Curvature_Matrix.assign(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) lsq::Correl(i, j) = correl[i][j];
    lsq::Curvature_Matrix(i, i) = curv_diag[i];
  }
}

std::string heading(bool state_vector) {
  return rec("(/,/,A,/,A,/)", V{std::string("      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS"),
                               std::string("      --------------------------------------------------------")}) +
         rec("(/,A,/)", V{std::string(state_vector ? "    #   Parameter name                       No.(Model)    "
                                                     "     Final-Value   Standard Deviation"
                                                   : "    Parameter name     No.(LSQ)         Final-Value   "
                                                     "Standard Deviation")});
}

}  // namespace

// Plain-vector report: 50 % exactly at Corrmax 50 is not listed, 100.4 %
// prints as 100, -95 % is never listed; the scaling line for chi2 > 1.
TEST(LsqReports, InfoLsqLmV) {
  // Three pairs lie above the diagonal: 1-2 at 50 %, 1-3 at 100.4 % and 2-3 at -95 %. With the
  // limit at 50 one pair remains, hence the single Correlation line with names[0] and names[2] and
  // the count of 1.
  set_matrices({{1.0f, 0.5f, 1.004f}, {0.5f, 1.0f, -0.95f}, {1.004f, -0.95f, 1.0f}}, {1, 1, 1});
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = 3;
  c.Corrmax = 50;
  const std::vector<float> v = {1.25f, -2.5f, 300.0f}, sv = {0.01f, 0.2f, 3.0f};
  const std::vector<std::string> names = {"alpha     ", "beta      ", "gamma     "};
  std::ostringstream out;
  lsq::Info_LSQ_LM_V(2.0f, out, c, v, sv, names);
  std::string want = rec("(/,A,/)", V{std::string(" => Correlation Matrix: ")});
  want += rec("(A,I4,A,I2,4A)", V{std::string("    Correlation:"), 100LL, std::string(" > "), 50LL,
                                  std::string("% for parameters:   "), names[0], std::string(" & "), names[2]});
  want += rec("(/,A,I3,A,I2,A)",
              V{std::string(" => There are "), 1LL, std::string(" values of Correlation > "), 50LL, std::string("%")});
  want += heading(false);
  for (int i = 0; i < 3; ++i)
    want += rec("(A,I6,2F20.5)", V{"    " + names[i], static_cast<long long>(i + 1), v[i], sv[i]});
  want += rec("(/,A,G13.5)", V{std::string(" => Final value of Chi2: "), 2.0f});
  want += " => Well-behaved LSQ-problems give Tikhonov regularization equal to zero (convergence status above)\n"
          " => In ill-behaved LSQ-problems Tikhonov regularization is selected equal to "
          "10^-6*Maximum(Singular Value) in SVDecomposition\n"
          " => The LSQ-standard deviations have been mutiplied by SQRT(Chi2)\n";
  EXPECT_EQ(out.str(), want);
}

// State-vector report: covariance undone by the curvature diagonal, the
// pair at 80 % listed; parameters 2 and 5 numbered 1, 2 and 2, 5.  Twice
// gives the same listing.  n = 1 gives the "no correlations" line.
TEST(LsqReports, InfoLsqLmVsAndRepeat) {
  // These globals persist between tests, so the names and both matrices are set again here instead
  // of relying on what an earlier test left.
  set_matrices({{1.0f, 0.8f}, {0.8f, 1.0f}}, {4.0f, 9.0f});
  lsq::Free_Names = {"scale", "zero shift"};
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = 2;
  c.Corrmax = 70;
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 5;
  // The comma operator keeps both assignments inside the loop. The values become 0, 0.5, 1, 1.5
  // and 2, which is where 0.5 for p2 and 2.0 for p5 in the expected rows come from.
  for (int j = 0; j < 5; ++j) vs.Param_Names[j] = "p" + std::to_string(j + 1), vs.Values[j] = 0.5f * j;
  vs.Codes[1] = 1, vs.Codes[4] = 1;
  vs.Sigmas[1] = 0.125f, vs.Sigmas[4] = 0.25f;
  std::string want = rec("(/,A,/)", V{std::string(" => Correlation Matrix: ")});
  // The correlation line takes its names from Free_Names, while the table rows below take theirs
  // from Param_Names. The two sets differ on purpose here, so mixing them up would show.
  want += rec("(A,I4,A,I2,4A)", V{std::string("    Correlation:"), 80LL, std::string(" > "), 70LL,
                                  std::string("% for parameters:   "), pad("scale", 40), std::string(" & "),
                                  pad("zero shift", 40)});
  want += rec("(/,A,I3,A,I2,A)",
              V{std::string(" => There are "), 1LL, std::string(" values of Correlation > "), 70LL, std::string("%")});
  want += heading(true);
  want += rec("(I5,A,I6,2F20.5)", V{1LL, "    " + pad("p2", 40), 2LL, 0.5f, 0.125f});
  want += rec("(I5,A,I6,2F20.5)", V{2LL, "    " + pad("p5", 40), 5LL, 2.0f, 0.25f});
  // The state-vector listing ends here: although Chi2 is far above 1, no regularization or scaling
  // lines follow, unlike in the plain-vector report.
  want += rec("(/,A,G13.5)", V{std::string(" => Final value of Chi2: "), 123456.7f});
  // The second pass fails if the report alters the shared matrices or the vector it reads, for
  // example by scaling them in place.
  for (int pass = 0; pass < 2; ++pass) {
    std::ostringstream out;
    lsq::Info_LSQ_LM_VS(123456.7f, out, c, vs);
    EXPECT_EQ(out.str(), want) << pass;
  }
  c.Free_Count = 1;
  std::ostringstream one;
  lsq::Info_LSQ_LM_VS(1.0f, one, c, vs);
  EXPECT_NE(one.str().find(rec("(/,A,I2,A)", V{std::string(" => There is no correlations greater than "), 70LL,
                                               std::string("% ")})),
            std::string::npos);
  // The colon matters: the title reads "Correlation Matrix:", so this search matches a listed pair
  // and not the title.
  EXPECT_EQ(one.str().find("Correlation:"), std::string::npos);
}

TEST(LsqReports, InfoLsqOutputFactorsAndFile) {
  set_matrices({{1.0f}}, {1.0f});
  lsq::Free_Names = {"a"};
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = 1;
  c.Corrmax = 70;
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 1;
  vs.Codes[0] = 1;
  const std::vector<float> x = {1, 2, 3, 4}, y = {10, 20, 30, 40}, w = {0.25f, 1, 1, 1};
  std::ostringstream out;
  // A file left in the working directory by an aborted run must not satisfy the comparison below.
  std::remove("LM_fit.xy");
  // y is passed as both observed and calculated, so Rfact and Rwfact are 0. For Rex, 3 is four
  // points less one refined parameter and 100 is the plain sum of y: 100 * sqrt(0.03) = 17.321.
  // The weighted sum of squares would be 2925 and would not fit.
  lsq::Info_LSQ_Output(1.0f, 0.001f, 4, x, y, y, w, out, c, vs, true);
  const std::string head = rec("(/,3(A,F8.3))", V{std::string("  Rfact= "), 0.0, std::string("   Rwfact= "), 0.0,
                                                  std::string("   Rex= "), 100.0 * std::sqrt(3.0 / 100.0)}) +
                           rec("(/,A,F16.3)", V{std::string("  Final value of Marquardt F-Lambda = "), 0.001f});
  EXPECT_EQ(out.str().substr(0, head.size()), head);
  std::ifstream f("LM_fit.xy");
  std::stringstream file;
  file << f.rdbuf();
  std::string want = "!        X             Y-obs          Y-calc           Sigma\n";
  // The last column is the sigma recovered from the weight, 1/sqrt(w): 2 for the first point with
  // w = 0.25, and 1 for the others.
  for (int i = 0; i < 4; ++i) want += rec("(4F16.4)", V{x[i], y[i], y[i], std::sqrt(1.0f / w[i])});
  EXPECT_EQ(file.str(), want);
  std::remove("LM_fit.xy");
}

// Long names cut to 25 columns with the leading blank; sigma <= 1e-36 gives
// change/sigma 0; a vector without refined parameters gives the headings.
TEST(LsqReports, OutputCyc) {
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 3;
  vs.Codes[0] = 1, vs.Codes[2] = 2;
  vs.Values[0] = 1.0f, vs.Values[2] = 3.0f;
  vs.Sigmas[0] = 0.5f, vs.Sigmas[2] = 0.0f;
  // Free_Names runs over the refined parameters, whereas New_Values and Value_Shifts run over the
  // whole vector. The second name "b" therefore belongs to parameter 3 and to the entries at index
  // 2; index 1 is a fixed parameter and gets no row.
  lsq::Free_Names = {"a_very_long_parameter_name_indeed", "b"};
  lsq::New_Values = {1.25f, 0.0f, 3.5f};
  lsq::Value_Shifts = {0.25f, 0.0f, 0.5f};
  std::ostringstream out;
  lsq::Output_Cyc(7, out, 12.5f, vs);
  std::string want = rec("(/,/,A,I5,A,F14.6)", V{std::string(" => Cycle No.:"), 7LL, std::string("  Chi2 ="), 12.5f});
  want += rec("(/,/,A,/)", V{std::string("              Name-Par       No.      Old-Value          Change        "
                                         "New-Value         Sigma        Change/Sigma")});
  want += rec("(A25,I6,A,5F16.6)",
              V{std::string(" a_very_long_parameter_name_indeed"), 1LL, std::string(" "), 1.0f, 0.25f, 1.25f, 0.5f, 0.5f});
  want += rec("(A25,I6,A,5F16.6)", V{std::string(" b"), 3LL, std::string(" "), 3.0f, 0.5f, 3.5f, 0.0f, 0.0f});
  EXPECT_EQ(out.str(), want);
  vs.Codes[0] = vs.Codes[2] = 0;
  std::ostringstream none;
  lsq::Output_Cyc(1, none, 1.0f, vs);
  const std::string text = none.str();
  // The cycle line gives two leading newlines and its own, the heading two leading, its own and
  // one trailing: 3 + 4 = 7. Any parameter row would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
}

TEST(LsqBox, FchisqAndBoxConstraints) {
  const std::vector<float> a = {1, 2, 3}, w = {1, 2, 0.5f}, b = {1.5f, 2, 1};
  // Weighted squares: 1 * 0.5^2 = 0.25, 2 * 0 = 0 and 0.5 * 2^2 = 2, divided by the 2 degrees of
  // freedom, give 1.125.
  EXPECT_FLOAT_EQ(lsq::Fchisq(2, 3, a, w, b), (0.25f + 0.0f + 2.0f) / 2.0f);
  EXPECT_EQ(lsq::Fchisq(2, 0, a, w, b), 0.0f);

  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 5;
  const std::vector<float> start = {1.0f, -2.0f, 0.0f, 4.0f, 7.0f};
  for (int j = 0; j < 5; ++j) vs.Values[j] = start[j], vs.Codes[j] = j == 4 ? 0 : 1;
  lsq::LSQ_Conditions_Type c;
  c.Box_Percent = 10.0f;
  lsq::Free_Names = {"p1", "p2", std::string(39, 'x'), std::string(40, 'y')};
  // The 9s are markers: an entry still at 9 after the call was not touched, as checked for the
  // fourth parameter, and a restored one is overwritten.
  lsq::New_Values.assign(5, 9.0f);
  lsq::Value_Shifts.assign(5, 9.0f);
  // 1 -> 1.2 and -2 -> -2.5 move by more than 10 %; 0 never; 4 -> 4.2 is 5 %.
  std::vector<float> free = {1.2f, -2.5f, 50.0f, 4.2f}, sa = {1, 1, 1, 1};
  bool restored = false;
  lsq::Box_Constraints(free, sa, restored, c, vs);
  EXPECT_TRUE(restored);
  EXPECT_EQ(free, (std::vector<float>{1.0f, -2.0f, 50.0f, 4.2f}));
  EXPECT_EQ(sa, (std::vector<float>{0, 0, 1, 1}));
  EXPECT_EQ(lsq::Free_Names[0], "p1-*");
  EXPECT_EQ(lsq::Free_Names[1], "p2-*");
  EXPECT_EQ(lsq::New_Values[1], -2.0f);
  EXPECT_EQ(lsq::Value_Shifts[1], 0.0f);
  EXPECT_EQ(lsq::New_Values[3], 9.0f);
  // Restored again: the mark twice; 39 and 40 characters at 0 %.
  c.Box_Percent = 0.0f;
  // sa and the marked names carry over from the first call. At 0 % any movement is too much, so p1
  // is marked again; p2 sits exactly at its old value and keeps one mark. The third parameter now
  // starts from 1 instead of 0, so its move to 50 counts.
  free = {1.2f, -2.0f, 50.0f, 4.2f};
  vs.Values[2] = 1.0f;
  lsq::Box_Constraints(free, sa, restored, c, vs);
  EXPECT_EQ(lsq::Free_Names[0], "p1-*-*");
  EXPECT_EQ(lsq::Free_Names[1], "p2-*");
  // The mark is cut at 40 characters: 39 leave room for "-" alone, 40 for nothing.
  EXPECT_EQ(lsq::Free_Names[2], std::string(39, 'x') + "-");
  EXPECT_EQ(lsq::Free_Names[3], std::string(40, 'y'));
}
