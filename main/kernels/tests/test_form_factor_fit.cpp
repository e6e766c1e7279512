#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "main/kernels/form_factor_fit.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/tests/pcr_fixture.h"

namespace {

namespace SK = Structure_Kernels;

// Oxygen's analytical X-ray form factor (four Gaussians and c).
constexpr std::array<double, 9> oxygen{3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508};

double f_of(const std::array<float, 9>& c, double s) {
  const double s2 = s * s;
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) +
         c[6] * std::exp(-c[7] * s2) + c[8];
}

void pairs(int n, double smax, std::vector<float>& x, std::vector<float>& y) {
  std::array<float, 9> c{};
  for (std::size_t k = 0; k < 9; ++k) c[k] = static_cast<float>(oxygen[k]);
  x.clear(), y.clear();
  for (int i = 0; i < n; ++i) {
    const double s = smax * i / std::max(n - 1, 1);
    x.push_back(static_cast<float>(s)), y.push_back(static_cast<float>(f_of(c, s)));
  }
}

// Nine or more pairs: four Gaussians and c reproduce the table; fewer
// pairs fit fewer terms and leave the other slots 0 (an odd count ends in
// the constant).
TEST(GaussianFit, TermsFollowThePairCount) {
  std::vector<float> x, y;
  pairs(20, 1.5, x, y);
  const auto full = SK::Fit_Gaussian_Pairs(x, y);
  EXPECT_LT(full.Rms, 2e-3) << full.Iterations;
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(f_of(full.Coef, x[i]), y[i], 6e-3);
  struct Case {
    int n;
    std::vector<int> zero;  // slots (1-based) left 0
  };
  for (const auto& c : std::vector<Case>{{4, {5, 6, 7, 8, 9}}, {5, {6, 7, 8, 9}}, {1, {2, 3, 4, 5, 6, 7, 8, 9}}}) {
    pairs(c.n, 0.8, x, y);
    const auto r = SK::Fit_Gaussian_Pairs(x, y);
    for (int k : c.zero) {
      if (k == 3) continue;
      EXPECT_EQ(r.Coef[static_cast<std::size_t>(k - 1)], 0.0f) << c.n << " pairs, slot " << k;
    }
    EXPECT_LT(r.Rms, 0.05) << c.n << " pairs";
  }
  // One pair: a2 is never stored as 0.
  pairs(1, 0.8, x, y);
  EXPECT_FLOAT_EQ(SK::Fit_Gaussian_Pairs(x, y).Coef[2], -1e-6f);
}

// The gradient is that of the cost.
TEST(GaussianFit, GradientOfTheCost) {
  std::vector<float> x, y;
  pairs(12, 1.2, x, y);
  SK::Gaussian_Fit_Data d;
  for (std::size_t i = 0; i < x.size(); ++i) d.S2.push_back(double(x[i]) * x[i]), d.Y.push_back(y[i]);
  d.Npar = 9;
  std::array<double, 10> p{2.0, 10.0, 1.5, 4.0, 1.0, 0.5, 0.5, 20.0, 0.3, 0.0}, g{};
  SK::Gaussian_Fit_Gradient(d, p, g);
  for (std::size_t k = 0; k < 9; ++k) {
    auto q = p;
    q[k] += 1e-6;
    const double up = SK::Gaussian_Fit_Cost(d, q);
    q[k] -= 2e-6;
    const double dn = SK::Gaussian_Fit_Cost(d, q);
    EXPECT_NEAR(g[k], (up - dn) / 2e-6, 1e-5 * std::max(1.0, std::fabs(g[k]))) << k;
  }
  EXPECT_EQ(g[9], 0.0);
}

// A species given by pairs in the control file takes the fit's
// coefficients in the set-up, and the listing gives the residual.
TEST(GaussianFit, SetUpUsesTheTypedPairs) {
  std::ifstream in(pcr_test::data_path("pnma-x.pcr"));
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<float> x, y;
  pairs(15, 1.4, x, y);
  std::string block = "Oxy     0.00000    0.00000   0\n";
  for (std::size_t i = 0; i < x.size(); ++i)
    block += fortran_io::write_F(x[i], 10, 5) + fortran_io::write_F(y[i], 10, 5) + "  0.0  0.0  0.0  0.0  0.0  0.0  0.0\n";
  block += "  1.0  1.0  1.0  1.0  1.0  1.0  1.0  1.0  1.0\n";
  // Nsc 1 and the block before the count of refined parameters; O1 and O2 of that species.
  text.replace(text.find("   0   7   1   0   0   0"), 24, "   0   7   1   0   0   1");
  text.insert(text.find("    0    !Number of refined parameters"), block);
  for (const char* lab : {"O1     O      ", "O2     O      "}) {
    const auto k = text.find(lab);
    ASSERT_NE(k, std::string::npos);
    text.replace(k, 14, std::string(lab).substr(0, 7) + "Oxy    ");
  }
  Run_Model::Control_File_Model m;
  pcr_test::read_text(m, text, "pairs.pcr");
  ASSERT_EQ(pcr_test::status(), 0) << pcr_test::messages();
  ASSERT_EQ(m.Pattern(1).Sf.size(), 1u);
  EXPECT_EQ(m.Pattern(1).Sf[0].Sf_Pair_X.size(), 15u);
  std::ostringstream listing;
  SK::Set_Scattering_Coeffs(m, 1, 1, 3, 0, &listing);
  ASSERT_FALSE(m.Main_Error) << m.Main_Error_Mess;
  const auto& sp = m.Scattering.Pattern[0].Species[0];
  EXPECT_EQ(sp.Spe_Symb, "oxy");
  std::array<float, 9> c{};
  for (std::size_t k = 0; k < 9; ++k) c[k] = sp.Form_Coef[k];
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(f_of(c, x[i]), y[i], 6e-3);
  EXPECT_NEAR(sp.Form_Coef[9], f_of(c, 0.0), 1e-4);
  EXPECT_NE(listing.str().find(" => Form factor of OXY  fitted to 15 (sin(theta)/lambda, f) pairs: 9 parameters, rms residual"),
            std::string::npos)
      << listing.str();
}

}  // namespace
