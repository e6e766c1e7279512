/*
 * Turns a table of (s, f) pairs into Gaussian coefficients and stores them with the species.
 * Fit_Gaussian_Form_Factor picks the table, Fit_Gaussian_Pairs builds start values and runs
 * Quasi_Newton_Minimise in rounds, and the minimiser sees the model only through the cost and
 * gradient callbacks. Amplitudes sit at even indices, each followed by its exponent, a layout that
 * cost, gradient, start values and storage must share.
 */
#include "main/kernels/form_factor_fit.h"

#include <algorithm>
#include <cmath>

namespace Structure_Kernels {

namespace {

using Par = std::array<double, 10>;

double dot(const Par& a, const Par& b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
  return s;
}

}  // namespace

double Gaussian_Fit_Cost(const Gaussian_Fit_Data& d, const Par& par) {
  // Npar 9 gives 5 terms, Npar 4 gives 2. When Npar is odd the last term reads an exponent beyond
  // the fitted ones, which must be 0 so that the exponential is 1 and the term a constant.
  const int terms = (d.Npar + 1) / 2;
  double c = 0.0;
  for (std::size_t i = 0; i < d.S2.size(); ++i) {
    double r = d.Y[i];
    for (int j = 0; j < terms; ++j) r -= par[static_cast<std::size_t>(2 * j)] * std::exp(-par[static_cast<std::size_t>(2 * j + 1)] * d.S2[i]);
    c += r * r;
  }
  return c;
}

void Gaussian_Fit_Gradient(const Gaussian_Fit_Data& d, const Par& par, Par& grad) {
  grad.fill(0.0);
  const int terms = (d.Npar + 1) / 2;
  for (std::size_t i = 0; i < d.S2.size(); ++i) {
    double r = d.Y[i];
    for (int j = 0; j < terms; ++j) r -= par[static_cast<std::size_t>(2 * j)] * std::exp(-par[static_cast<std::size_t>(2 * j + 1)] * d.S2[i]);
    // Both derivatives need the complete residual, so this loop cannot be merged with the one
    // above.
    for (int j = 0; j < terms; ++j) {
      const double e = std::exp(-par[static_cast<std::size_t>(2 * j + 1)] * d.S2[i]);
      grad[static_cast<std::size_t>(2 * j)] += -2.0 * r * e;
      grad[static_cast<std::size_t>(2 * j + 1)] += 2.0 * par[static_cast<std::size_t>(2 * j)] * r * d.S2[i] * e;
    }
  }
  // The exponent of an odd last term (the constant) stays 0.
  for (int k = d.Npar; k < 10; ++k) grad[static_cast<std::size_t>(k)] = 0.0;
}

int Quasi_Newton_Minimise(Par& par, int niter, int n, const std::function<double(const Par&)>& cost,
                          const std::function<void(const Par&, Par&)>& gradient) {
  if (niter <= 0 || n <= 0) return 0;
  const auto un = static_cast<std::size_t>(n);
  std::vector<double> H(un * un, 0.0);
  auto reset = [&] {
    std::fill(H.begin(), H.end(), 0.0);
    for (std::size_t i = 0; i < un; ++i) H[i * un + i] = 1.0;
  };
  // With the identity as metric the first direction is plain steepest descent.
  reset();
  double f = cost(par);
  Par g{};
  gradient(par, g);
  int it = 0;
  for (; it < niter; ++it) {
    Par d{};
    for (std::size_t i = 0; i < un; ++i)
      for (std::size_t j = 0; j < un; ++j) d[i] -= H[i * un + j] * g[j];
    double s0 = dot(g, d, n);
    if (!(s0 < 0.0)) {  // not a descent direction: start again from steepest descent
      reset();
      for (std::size_t i = 0; i < un; ++i) d[i] = -g[i];
      s0 = dot(g, d, n);
      if (!(s0 < 0.0)) break;  // zero gradient
    }
    const double lam0 = std::min(1.0, std::fabs(2.0 * f / s0));
    Par p1 = par;
    for (std::size_t i = 0; i < un; ++i) p1[i] += lam0 * d[i];
    const double f1 = cost(p1);
    Par g1{};
    gradient(p1, g1);
    const double s1 = dot(g1, d, n);
    // Minimum of the cubic that matches both costs and both slopes. For a cost of (t - 0.5)^2
    // along d, f = 0.25 and s0 = -1 give lam0 = 0.5, f1 = 0 and s1 = 0; then z = 0.5, w = 0.5, den
    // = 2, and lam stays 0.5, the exact minimum.
    const double z = 3.0 * (f - f1) / lam0 + s0 + s1;
    const double w2 = z * z - s0 * s1;
    double lam = lam0;
    if (w2 >= 0.0 && std::isfinite(f1)) {
      const double w = std::sqrt(w2), den = s1 - s0 + 2.0 * w;
      if (den != 0.0) lam = lam0 * (1.0 - (s1 + w - z) / den);
    }
    if (!(lam > 0.0) || !std::isfinite(lam)) lam = lam0;
    // Step back along d until the cost falls.
    Par pn{};
    double fn = 0.0;
    for (int k = 0; k < 40; ++k) {
      pn = par;
      for (std::size_t i = 0; i < un; ++i) pn[i] += lam * d[i];
      fn = cost(pn);
      if (std::isfinite(fn) && fn <= f) break;
      lam *= 0.5;
    }
    // No trial was accepted: par still holds the last good point, so stopping here leaves the cost
    // as it was.
    if (!std::isfinite(fn) || fn > f) break;
    Par gn{};
    gradient(pn, gn);
    Par dp{}, dg{};
    for (std::size_t i = 0; i < un; ++i) dp[i] = pn[i] - par[i], dg[i] = gn[i] - g[i];
    Par Hdg{};
    for (std::size_t i = 0; i < un; ++i)
      for (std::size_t j = 0; j < un; ++j) Hdg[i] += H[i * un + j] * dg[j];
    const double a = dot(dp, dg, n), b = dot(dg, Hdg, n);
    // The update keeps H positive definite only for a > 0. Otherwise the old metric stays, which
    // also avoids dividing by zero.
    if (a > 0.0 && b > 0.0)
      for (std::size_t i = 0; i < un; ++i)
        for (std::size_t j = 0; j < un; ++j) H[i * un + j] += dp[i] * dp[j] / a - Hdg[i] * Hdg[j] / b;
    const double drop = f - fn;
    par = pn, f = fn, g = gn;
    if (drop <= 1e-14 * std::max(f, 1e-30) && dot(g, g, n) < 1e-20) break;
  }
  return it;
}

Gaussian_Fit_Result Fit_Gaussian_Pairs(const std::vector<float>& x, const std::vector<float>& f) {
  Gaussian_Fit_Data d;
  const std::size_t n = std::min(x.size(), f.size());
  for (std::size_t i = 0; i < n; ++i) d.S2.push_back(static_cast<double>(x[i]) * x[i]), d.Y.push_back(f[i]);
  d.Npar = static_cast<int>(std::min<std::size_t>(n, 9));
  Gaussian_Fit_Result r;
  // Without pairs the coefficients stay 0; going on would read Y for an empty table and divide by
  // zero terms.
  if (d.Npar == 0) return r;
  // Start: the value at s = 0 shared by the terms, exponents spread over
  // the range of the table.
  double s2max = 1e-6;
  for (std::size_t i = 0; i < n; ++i)
    if (d.S2[i] > s2max) s2max = d.S2[i];
  const double y0 = d.Y[static_cast<std::size_t>(std::min_element(d.S2.begin(), d.S2.end()) - d.S2.begin())];
  const int terms = (d.Npar + 1) / 2, gauss = d.Npar / 2;
  Par par{};
  // Four Gaussians start with exponents of about 50, 10.8, 2.3 and 0.5 over s2max, a single one
  // with 2 over s2max. A constant last term has j equal to gauss and keeps exponent 0.
  for (int j = 0; j < terms; ++j) {
    par[static_cast<std::size_t>(2 * j)] = y0 / terms;
    if (j < gauss)
      par[static_cast<std::size_t>(2 * j + 1)] = (gauss > 1 ? 0.5 * std::pow(100.0, 1.0 - double(j) / (gauss - 1)) : 2.0) / s2max;
  }
  auto cost = [&](const Par& p) { return Gaussian_Fit_Cost(d, p); };
  auto grad = [&](const Par& p, Par& g) { Gaussian_Fit_Gradient(d, p, g); };
  // Restarts refresh the metric the Gaussians' strong correlations spoil.
  for (int round = 0; round < 20; ++round) {
    const double before = cost(par);
    r.Iterations += Quasi_Newton_Minimise(par, 400, d.Npar, cost, grad);
    // Also ends at once when the cost is already 0, since 0 <= 0 holds.
    if (before - cost(par) <= 1e-12 * before) break;
  }
  if (std::fabs(par[2]) <= 1e-10) par[2] = -1e-6;  // a zero a2 is never stored
  // With one or two pairs a2 is not fitted, so it arrives here as -1e-6 instead of 0.
  for (std::size_t k = 0; k < 9; ++k) r.Coef[k] = static_cast<float>(par[k]);
  r.Rms = std::sqrt(cost(par) / static_cast<double>(n));
  return r;
}

double Fit_Gaussian_Form_Factor(Run_Model::Control_File_Model& m, int species, int pattern) {
  const auto& e = m.Pattern(pattern).Sf[static_cast<std::size_t>(species - 1)];
  const Gaussian_Fit_Result fit = Fit_Gaussian_Pairs(e.Sf_Pair_X, e.Sf_Pair_Y);
  auto& s = m.Scattering.Pattern[static_cast<std::size_t>(pattern - 1)].Species[static_cast<std::size_t>(species - 1)];
  for (std::size_t k = 0; k < 9; ++k) s.Form_Coef[k] = fit.Coef[k];
  // At s = 0 every exponential is 1, so f(0) is the sum of the amplitudes and the constant.
  s.Form_Coef[9] = fit.Coef[0] + fit.Coef[2] + fit.Coef[4] + fit.Coef[6] + fit.Coef[8];
  return fit.Rms;
}

}  // namespace Structure_Kernels
