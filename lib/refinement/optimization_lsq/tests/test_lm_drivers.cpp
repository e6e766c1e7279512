// Levenberg-Marquardt drivers: certified minima, input checks, the
// covariance step and the module matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "lib/refinement/optimization_lsq/optimization_lsq.h"
#include "lib/refinement/optimization_lsq/tests/lsq_problems.h"

namespace lsq = TELK_Optimization_LSQ;
using lsq_problems::der_model;
using lsq_problems::dif_model;
using lsq_problems::Problem;

namespace {

lsq::LSQ_State_Vector_Type state_of(const std::vector<double>& start) {
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = static_cast<int>(start.size());
  for (std::size_t j = 0; j < start.size(); ++j) {
    vs.Values[j] = static_cast<float>(start[j]);
    vs.Codes[j] = 1;
    vs.Param_Names[j] = "b" + std::to_string(j + 1);
  }
  return vs;
}

lsq::LSQ_Conditions_Type conditions(int n, int maxfun = 2000, float tol = 1.0e-7f) {
  lsq::LSQ_Conditions_Type c;
  c.Free_Count = n;
  c.Maxfun = maxfun;
  c.Tol = tol;
  return c;
}

// Relative tolerances on b: analytic drivers, then forward differences.
// MGH09's valley is flatter than the sum of squares of float residuals can
// resolve (8e-9 relative over 2e-4 in b2), so it stops at 4 digits.
struct Certified {
  const char* name;
  std::vector<double> b;
  double rss;
  double tol_der, tol_dif;
};

}  // namespace

// NIST StRD certified values through the three drivers, 6 significant digits.
TEST(LmDrivers, NistCertifiedValues) {
  const std::vector<Certified> cases = {
      {"mgh09", {1.9280693458e-01, 1.9128232873e-01, 1.2305650693e-01, 1.3606233068e-01}, 3.0750560385e-04, 3e-4, 5e-4},
      {"mgh10", {5.6096364710e-03, 6.1813463463e+03, 3.4522363462e+02}, 8.7945855171e+01, 1e-6, 5e-3},
      {"mgh17", {3.7541005211e-01, 1.9358469127e+00, -1.4646871366e+00, 1.2867534640e-02, 2.2122699662e-02},
       5.4648946975e-05, 5e-6, 1e-4},
  };
  for (const auto& cs : cases) {
    const Problem p = lsq_problems::problem(cs.name);
    for (int drv = 0; drv < 3; ++drv) {
      SCOPED_TRACE(std::string(cs.name) + " driver " + std::to_string(drv));
      auto c = conditions(p.n, 5000, 1.0e-14f);
      std::string info;
      float chi2 = 0;
      std::vector<float> res;
      std::vector<float> x(p.start.begin(), p.start.end()), sx(p.n);
      auto vs = state_of(p.start);
      if (drv == 0) lsq::LM_Der(der_model(p), p.m, c, vs, chi2, true, info, &res);
      if (drv == 1) lsq::LM_DerV(der_model(p), p.m, c, x, sx, chi2, true, info, &res);
      if (drv == 2) lsq::LM_Dif(dif_model(p), p.m, c, vs, chi2, info, &res);
      if (drv != 1)
        for (int j = 0; j < p.n; ++j) x[j] = vs.Values[j];
      const double tol = drv == 2 ? cs.tol_dif : cs.tol_der;
      for (int j = 0; j < p.n; ++j) EXPECT_NEAR(x[j], cs.b[j], tol * std::fabs(cs.b[j])) << "b" << j + 1;
      double rss = 0;
      for (float r : res) rss += static_cast<double>(r) * r;
      EXPECT_NEAR(rss, cs.rss, (drv == 2 ? 1.0e-3 : 1.0e-6) * cs.rss) << info;
      EXPECT_TRUE(c.Reached) << info;
    }
  }
}

// The analytic Jacobian of every test model against central differences.
TEST(LmDrivers, TestModelJacobians) {
  for (const auto& p : lsq_problems::problems()) {
    std::vector<double> x = p.start;
    for (double& v : x) v = v * 1.1 + 0.05;
    const auto j = p.jac(x);
    for (int k = 0; k < p.n; ++k) {
      const double h = 1.0e-6 * std::max(1.0, std::fabs(x[k]));
      auto xp = x, xm = x;
      xp[k] += h;
      xm[k] -= h;
      const auto fp = p.f(xp), fm = p.f(xm);
      for (int i = 0; i < p.m; ++i) {
        const double num = (fp[i] - fm[i]) / (2 * h);
        EXPECT_NEAR(j[i * p.n + k], num, 1.0e-5 * std::max(1.0, std::fabs(num))) << p.name << " " << i << "," << k;
      }
    }
  }
}

// n < 1, n > m, a negative tolerance and codes that do not give 1..n: the
// improper-input text; nothing else changes.
TEST(LmDrivers, ImproperInput) {
  const Problem p = lsq_problems::problem("bard");
  struct Case {
    int n;
    float tol;
    bool code_numbers;
    std::vector<short> codes;
  };
  const std::vector<Case> cases = {{0, 1e-5f, false, {1, 1, 1}},  {16, 1e-5f, false, {1, 1, 1}},
                                   {3, -1.0f, false, {1, 1, 1}},  {3, 1e-5f, true, {1, 2, 4}},
                                   {3, 1e-5f, true, {1, 1, 2}},   {3, 1e-5f, false, {1, 0, 1}},
                                   {3001, 1e-5f, false, {1, 1, 1}}};
  for (const auto& cs : cases) {
    auto vs = state_of(p.start);
    vs.Code_Numbers = cs.code_numbers;
    for (int j = 0; j < 3; ++j) vs.Codes[j] = cs.codes[j];
    auto c = conditions(cs.n, 100, cs.tol);
    c.Reached = true;
    std::string info;
    float chi2 = 0;
    std::vector<float> res = {7.0f};
    lsq::LM_Der(der_model(p), p.m, c, vs, chi2, true, info, &res);
    EXPECT_EQ(info.rfind("Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) "
                         "parameters: ",
                         0),
              0u)
        << info;
    EXPECT_FALSE(c.Reached);
    EXPECT_EQ(chi2, 1.0e35f);
    EXPECT_EQ(vs.Values[0], 1.0f);
    EXPECT_EQ(res, std::vector<float>{7.0f});
  }
  auto vs = state_of(p.start);
  auto c = conditions(16, 100, 1.0e-5f);
  std::string info;
  float chi2 = 0;
  lsq::LM_Der(der_model(p), p.m, c, vs, chi2, true, info);
  EXPECT_EQ(info,
            "Improper input parameters in LM-optimization (n,m,tol): nb of free (refined) parameters:    16, "
            "number of observations:    15, tolerance:  0.0000100");
}

// The drivers only set the error flag: one left by an earlier fit stays
// until the caller clears it.  Zero residuals end with info 4.
TEST(LmDrivers, ZeroResidualsAndStaleFlag) {
  lsq::Err_LSQ = true;
  lsq::Err_LSQ_Mess = "old";
  auto model = [](int m, int, std::span<const float> x, std::span<float> f, lsq::Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      if (iflag == 1) f[i] = (x[0] - 2.0f) * static_cast<float>(i + 1);
      if (iflag == 2) j(i, 0) = static_cast<float>(i + 1);
    }
  };
  auto vs = state_of({2.0});
  auto c = conditions(1, 100, 1.0e-5f);
  std::string info;
  float chi2 = -1;
  lsq::LM_Der(model, 4, c, vs, chi2, true, info);
  EXPECT_TRUE(lsq::Err_LSQ);
  EXPECT_EQ(lsq::Err_LSQ_Mess, "old");
  EXPECT_TRUE(c.Reached);
  EXPECT_EQ(chi2, 0.0f);
  lsq::Err_LSQ = false;
  for (bool dif : {false, true}) {
    if (dif) {
      auto fmodel = [](int m, int, std::span<const float> x, std::span<float> f, int&) {
        for (int i = 0; i < m; ++i) f[i] = (x[0] - 2.0f) * static_cast<float>(i + 1);
      };
      lsq::LM_Dif(fmodel, 4, c, vs, chi2, info);
    } else {
      lsq::LM_Der(model, 4, c, vs, chi2, true, info);
    }
    EXPECT_FALSE(lsq::Err_LSQ) << dif;
  }
  lsq::LM_Der(model, 4, c, vs, chi2, true, info);
  EXPECT_EQ(info,
            "Initial Chi2:  0.0000         Convergence reached: Residuals vector is orthogonal to the columns of "
            "the Jacobian to machine precision");
}

TEST(LmDrivers, MaxfunRaisedByDerVAndDif) {
  const Problem p = lsq_problems::problem("mgh17");
  std::string info;
  float chi2;
  auto c = conditions(5, 10, 1.0e-5f);
  std::vector<float> x(p.start.begin(), p.start.end()), sx(5);
  lsq::LM_DerV(der_model(p), p.m, c, x, sx, chi2, true, info);
  EXPECT_EQ(c.Maxfun, 600);
  c = conditions(5, 10, 1.0e-5f);
  auto vs = state_of(p.start);
  lsq::LM_Dif(dif_model(p), p.m, c, vs, chi2, info);
  EXPECT_EQ(c.Maxfun, 1200);
  c = conditions(5, 10, 1.0e-5f);
  vs = state_of(p.start);
  lsq::LM_Der(der_model(p), p.m, c, vs, chi2, true, info);
  EXPECT_EQ(c.Maxfun, 10);
  EXPECT_EQ(info, "Convergence NOT reached: Number of calls to model function with iflag=1 has reached     10");
}

// Code numbers: two parameters follow free parameter 1 with multipliers 1 and
// -1; a fixed third one gets sigma 0.  A parameter the model ignores has a
// zero curvature row, normalised with 1 and a sigma of about 1.
TEST(LmDrivers, CodeNumbersAndIgnoredParameter) {
  auto model = [](int m, int n, std::span<const float> x, std::span<float> f, lsq::Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const float t = static_cast<float>(i);
      if (iflag == 1) f[i] = x[0] - (3.0f + 0.1f * t * (i % 2 ? 1.0f : -1.0f));
      if (iflag == 2) {
        j(i, 0) = 1.0f;
        if (n > 1) j(i, 1) = 0.0f;
      }
    }
  };
  lsq::LSQ_State_Vector_Type vs;
  vs.Param_Count = 3;
  vs.Code_Numbers = true;
  vs.Values[0] = 1.0f, vs.Values[1] = 5.0f, vs.Values[2] = 9.0f;
  vs.Codes[0] = 1, vs.Codes[1] = 1, vs.Codes[2] = 0;
  vs.Multipliers[0] = 1.0f, vs.Multipliers[1] = -1.0f;
  vs.Sigmas[2] = 4.0f;
  auto c = conditions(1, 200, 1.0e-6f);
  std::string info;
  float chi2;
  lsq::LM_Der(model, 8, c, vs, chi2, true, info);
  const float shift = vs.Values[0] - 1.0f;
  EXPECT_NEAR(vs.Values[0], 3.05f, 1e-5);
  EXPECT_NEAR(vs.Values[1], 5.0f - shift, 1e-5);
  EXPECT_EQ(vs.Sigmas[1], -vs.Sigmas[0]);
  EXPECT_NEAR(vs.Sigmas[0], std::sqrt(1.0 / 1.00001 / 8.0), 1e-5);
  EXPECT_EQ(vs.Sigmas[2], 0.0f);
  EXPECT_EQ(vs.Values[2], 9.0f);

  auto vs2 = state_of({1.0, 7.0});
  c = conditions(2, 200, 1.0e-6f);
  lsq::Err_LSQ = false;
  lsq::LM_Der(model, 8, c, vs2, chi2, true, info);
  EXPECT_FALSE(lsq::Err_LSQ);
  EXPECT_EQ(lsq::Curvature_Matrix(1, 1), 0.0f);
  EXPECT_NEAR(vs2.Sigmas[1], std::sqrt(1.0 / 1.00001), 1e-5);
}

// A second, smaller fit leaves the matrix entries beyond its n; codes 0 1 0 1
// give the second and fourth parameters as the free ones.
TEST(LmDrivers, SmallerFitKeepsOuterEntries) {
  const Problem p = lsq_problems::problem("mgh17");
  auto vs = state_of(p.start);
  auto c = conditions(5, 2000, 1.0e-8f);
  std::string info;
  float chi2;
  lsq::LM_Der(der_model(p), p.m, c, vs, chi2, true, info);
  const float c44 = lsq::Curvature_Matrix(4, 4), r34 = lsq::Correl(3, 4);
  ASSERT_NE(c44, 0.0f);

  auto model = [](int m, int, std::span<const float> x, std::span<float> f, lsq::Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      const float t = static_cast<float>(i);
      if (iflag == 1) f[i] = x[0] + x[1] * t - (1.0f + 2.0f * t + 0.01f * t * t);
      if (iflag == 2) j(i, 0) = 1.0f, j(i, 1) = t;
    }
  };
  lsq::LSQ_State_Vector_Type v4;
  v4.Param_Count = 4;
  for (int j = 0; j < 4; ++j) v4.Param_Names[j] = "p" + std::to_string(j + 1), v4.Values[j] = 0.5f;
  v4.Codes[1] = 1, v4.Codes[3] = 1;
  c = conditions(2, 200, 1.0e-6f);
  lsq::LM_Der(model, 6, c, v4, chi2, true, info);
  EXPECT_EQ(lsq::Free_Names[0], "p2");
  EXPECT_EQ(lsq::Free_Names[1], "p4");
  EXPECT_EQ(v4.Values[0], 0.5f);
  EXPECT_NEAR(v4.Values[3], 2.05f, 1e-3);
  EXPECT_EQ(lsq::Curvature_Matrix(4, 4), c44);
  EXPECT_EQ(lsq::Correl(3, 4), r34);
}

TEST(LmDrivers, SingularCurvatureInDerV) {
  // Two identical columns: LM_DerV meets a singular curvature matrix and
  // regularises it.
  auto model = [](int m, int, std::span<const float> x, std::span<float> f, lsq::Matrix<float>& j, int& iflag) {
    for (int i = 0; i < m; ++i) {
      if (iflag == 1) f[i] = x[0] + x[1] - 3.0f;
      if (iflag == 2) j(i, 0) = 1.0f, j(i, 1) = 1.0f;
    }
  };
  auto c = conditions(2, 100, 1.0e-6f);
  std::vector<float> x = {1.0f, 1.0f}, sx(4, 5.0f);
  std::string info;
  float chi2;
  lsq::Err_LSQ = false;
  lsq::LM_DerV(model, 5, c, x, sx, chi2, true, info);
  EXPECT_NEAR(x[0] + x[1], 3.0f, 1e-5);
  EXPECT_TRUE(lsq::Err_LSQ);
  EXPECT_EQ(sx[2], 0.0f);
  EXPECT_EQ(info.rfind("Tikhonov regularization:", 0), 0u) << info;
}

// A model that stops the fit: no convergence text, Reached false, the
// covariance step still run; print requests reach the model when Nprint > 0.
TEST(LmDrivers, StopAndPrintRequests) {
  const Problem p = lsq_problems::problem("mgh17");
  int calls = 0, prints = 0;
  auto base = der_model(p);
  lsq::LM_Der_Model model = [&](int m, int n, std::span<const float> x, std::span<float> f, lsq::Matrix<float>& j,
                                int& iflag) {
    if (iflag == 0) ++prints;
    base(m, n, x, f, j, iflag);
    if (iflag == 1 && ++calls == 6) iflag = -1;
  };
  auto vs = state_of(p.start);
  auto c = conditions(5, 500, 1.0e-8f);
  c.Nprint = 1;
  std::string info;
  float chi2;
  lsq::LM_Der(model, p.m, c, vs, chi2, true, info);
  EXPECT_FALSE(c.Reached);
  EXPECT_EQ(info, "");
  EXPECT_GT(prints, 0);
  EXPECT_GT(vs.Sigmas[0], 0.0f);
}

// The diagnostic listing of LM_Dif: headings, n rows of the pseudo-Jacobian
// in the run-time row format, and the diagonals.
TEST(LmDrivers, DifListing) {
  lsq::Correl = lsq::Matrix<float>();  // nothing left by earlier fits
  const Problem p = lsq_problems::problem("bard");
  auto vs = state_of(p.start);
  auto c = conditions(3, 500, 1.0e-6f);
  std::string info;
  float chi2;
  std::ostringstream out;
  lsq::LM_Dif(dif_model(p), p.m, c, vs, chi2, info, nullptr, &out);
  const std::string s = out.str();
  EXPECT_EQ(s.rfind("  Output pseudo-Jacobian for     3 free parameters\n\n", 0), 0u);
  for (const char* t : {"  Diagonal of the calculated Curvature matrix for     3 free parameters\n",
                        "  Maxvalue of Correl before inversion: ", "  Minvalue of Correl before inversion: ",
                        "  Diagonal of the Inverse Correlation matrix for     3 free parameters\n",
                        "  Variances for     3 free parameters\n"})
    EXPECT_NE(s.find(t), std::string::npos) << t;
  std::istringstream in(s);
  std::string line;
  std::getline(in, line), std::getline(in, line), std::getline(in, line);
  EXPECT_EQ(line.size(), 30u) << line;  // three G10.3 values
  // The largest entry of the normalised block is its diagonal, 1.0001.
  EXPECT_NE(s.find("  Maxvalue of Correl before inversion:      1.000    \n"), std::string::npos);
  EXPECT_TRUE(c.Reached) << info;

  // The extremes run over the whole matrix: what a larger fit left beyond
  // n = 3 counts, and so do the zeros of the storage no fit has reached.
  lsq::Correl.assign(5, 5, 0.5f);
  lsq::Correl(4, 3) = 7.5f;
  auto vs2 = state_of(p.start);
  std::ostringstream out2;
  lsq::LM_Dif(dif_model(p), p.m, c, vs2, chi2, info, nullptr, &out2);
  EXPECT_NE(out2.str().find("  Maxvalue of Correl before inversion:      7.500    \n"), std::string::npos)
      << out2.str();
  EXPECT_EQ(lsq::Correl(4, 3), 7.5f);
}

// MINPACK stopping before its first Jacobian (Maxfun 0 for LM_Der, or a
// model that stops at its first call) leaves no factor: the covariance step
// runs on an empty curvature matrix without reading unset pivots.
TEST(LmDrivers, StopBeforeFirstJacobian) {
  const Problem p = lsq_problems::problem("bard");
  for (int variant = 0; variant < 2; ++variant) {
    auto base = der_model(p);
    lsq::LM_Der_Model model = [&](int m, int n, std::span<const float> x, std::span<float> f,
                                  lsq::Matrix<float>& j, int& iflag) {
      base(m, n, x, f, j, iflag);
      if (variant == 1) iflag = -3;
    };
    auto vs = state_of(p.start);
    auto c = conditions(3, variant == 0 ? 0 : 100, 1.0e-6f);
    std::string info;
    float chi2;
    lsq::LM_Der(model, p.m, c, vs, chi2, true, info);
    EXPECT_FALSE(c.Reached);
    EXPECT_EQ(vs.Values[0], 1.0f);
    EXPECT_NEAR(vs.Sigmas[0], std::sqrt(1.0 / 1.00001), 1e-5);
  }
}
