// The calculated profile of the observed pattern and its residuals.
#include <cmath>

#include "tools/stacking-faults/refinement/refinement.h"

namespace Strafex_Control {

std::vector<double> Chebyshev_Background(const Stacking_Model_Type& m, const Diffraction_Pattern& p) {
  const int N = p.npts;
  std::vector<double> b(static_cast<std::size_t>(std::max(N, 0)), 0.0);
  if (N < 1 || m.N_Cheb < 1) return b;
  const double x1 = p.x[0], xN = p.x[N - 1], width = xN - x1;
  for (int i = 0; i < N; ++i) {
    // One point (no width) sits at the middle of its range.
    double t = width != 0.0 ? 2.0 * (p.x[i] - 0.5 * (x1 + xN)) / width : 0.0;
    t = std::max(-1.0, std::min(1.0, t));
    const double theta = std::acos(t);
    double v = m.Cheb_Coeff[0];
    for (int k = 2; k <= m.N_Cheb; ++k) v += m.Cheb_Coeff[k - 1] * std::cos(k * theta);
    b[i] = v;
  }
  return b;
}

void Calculate_Residuals(const Stacking_Model_Type& m, const std::vector<double>& spectrum, Observed_Data& d,
                         std::span<float> residuals, Residual_Result& r) {
  auto& p = d.pattern;
  const int N = p.npts;
  const double s = m.Scale_Factor;
  const float sf = static_cast<float>(s);
  p.spare_value = sf;
  double A0 = 0.0;
  for (int i = 0; i < N; ++i) {
    const double y = spectrum[i];
    A0 += y;
    // Streaks in logarithms, floored as the simulated streak files are;
    // a powder profile in single precision.
    p.y_calc[i] = m.Exp_Streak ? static_cast<float>(((y >= 1e-7 ? std::log10(y) : -7.0) + 20.0) * s)
                               : static_cast<float>(y) * sf + (p.background.empty() ? 0.0f : p.background[i]);
  }
  A0 = static_cast<float>(A0 * s);
  if (m.Bgr_Cheb) {
    const auto b = Chebyshev_Background(m, p);
    for (int i = 0; i < N; ++i) p.y_calc[i] += static_cast<float>(b[i]);
  }
  // The pattern sums and the figures of merit are single-precision sums.
  std::vector<double> A(1, A0);
  for (std::size_t j = 0; j < d.bgr_patterns.size(); ++j) {
    const float g = static_cast<float>(m.Bgr_Pattern_Scale[j]);
    float sum = 0.0f;
    for (int i = 0; i < N; ++i) {
      const float v = static_cast<float>(d.bgr_patterns[j][i]);
      sum += v;
      p.y_calc[i] += g * v;
    }
    A.push_back(g * sum);
  }
  double T = 0.0;
  for (double a : A) T += a;
  r.percentages.assign(A.size(), 0.0);
  for (std::size_t j = 0; j < A.size(); ++j) r.percentages[j] = T != 0.0 ? 100.0 * A[j] / T : 0.0;
  if (A.size() == 1) r.percentages[0] = 100.0;

  float D = 0.0f, Q = 0.0f, Y = 0.0f;
  r.used = 0, r.bad_variance = 0;
  for (int i = 0; i < N; ++i) {
    bool excluded = false;
    for (const auto& e : m.Excluded) excluded = excluded || (e[0] <= p.x[i] && p.x[i] <= e[1]);
    if (i < static_cast<int>(residuals.size())) residuals[i] = 0.0f;
    if (excluded) continue;
    float var = static_cast<float>(p.sigma[i]);
    if (!(var > 0.0f)) var = 1.0f, ++r.bad_variance;
    const float diff = static_cast<float>(p.y[i]) - p.y_calc[i];
    const float q = diff / std::sqrt(var);
    if (i < static_cast<int>(residuals.size())) residuals[i] = q;
    D += std::abs(diff), Q += q * q, Y += static_cast<float>(p.y[i]);
    ++r.used;
  }
  r.rfactor = Y != 0.0f ? 100.0f * D / Y : 0.0f;
  // Every point of the pattern counts, the excluded ones too.
  const int dof = N - m.Parameter_Count;
  r.chi2 = Q / static_cast<float>(std::max(1, dof));
}

}  // namespace Strafex_Control
