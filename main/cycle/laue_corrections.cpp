/*
 * Computes the correction factors of one Laue observation and, on request, the derivative of the
 * factor's logarithm for the coefficients it uses. Evaluate chooses its branches by the spectrum
 * and efficiency models: both Chebyshev models share one table of polynomial differences, and the
 * tabulated spectra share one interval search. Nothing is kept between calls.
 */
#include "main/cycle/laue_corrections.h"

#include <algorithm>
#include <cmath>

namespace Laue_Corrections {

namespace {

// Values below 1e-10, negative ones included, give 0, so a factor that is not positive yields zero
// logarithmic derivatives instead of huge ones.
float recip(float x) { return x >= 1.0e-10f ? 1.0f / x : 0.0f; }

// The wavelength mapped onto -1..1 over the window.
float normalised(const Run_Model::Intensity_Sets& s, float l) {
  const float mid = 0.5f * (s.Lambda_Min + s.Lambda_Max), range = s.Lambda_Max - s.Lambda_Min;
  return std::clamp(range > 0.0f ? 2.0f * (l - mid) / range : 0.0f, -1.0f, 1.0f);
}

// Linear interpolation in an ascending table: the interval j and its
// fraction t; false outside.  The last wavelength gives the last value.
bool interval(const std::vector<float>& w, float lam, std::size_t& j, float& t) {
  const std::size_t n = w.size();
  if (n < 2 || !(lam >= w.front() && lam <= w.back())) return false;
  // With wavelengths 1, 2, 3, a lam of 2 gives j = 1, t = 0; a lam of 3 runs the search off the
  // end and is clamped to j = 1, t = 1, so w[j + 1] exists.
  j = static_cast<std::size_t>(std::upper_bound(w.begin(), w.end(), lam) - w.begin());
  j = std::clamp<std::size_t>(j, 1, n - 1) - 1;
  const float dw = w[j + 1] - w[j];
  t = dw > 0.0f ? (lam - w[j]) / dw : 0.0f;
  return true;
}

}  // namespace

bool Corrected(const Run_Model::Pattern_Record& p) {
  const auto& s = p.Sets;
  return p.Uni == 10 && !(s.Inc_Spect == 0 && s.Abs_Model == 0 && s.Det_Eff == 0);
}

Factors Evaluate(const Run_Model::Pattern_Record& p, const Run_Model::Reflection_Row& row, float lam,
                 std::vector<std::pair<int, float>>* dln) {
  Factors f;
  if (dln) dln->clear();
  if (!Corrected(p)) return f;
  const auto& s = p.Sets;
  const auto& g = p.Glb;
  f.L = row.GGI;
  // cos(k acos x) by the Chebyshev recurrence, at lam and at Lambda_norm.
  float Tk[61];
  Tk[0] = 0.0f;
  if (s.Inc_Spect == 1 || s.Det_Eff == 1) {
    const float x = normalised(s, lam), xn = normalised(s, s.Lambda_Norm);
    float a0 = 1.0f, a1 = x, b0 = 1.0f, b1 = xn;
    for (int k = 1; k <= 60; ++k) {
      // The difference of the polynomials at lam and at Lambda_Norm makes both series vanish at
      // Lambda_Norm: Flux is 1 there whatever the coefficients.
      Tk[k] = a1 - b1;
      const float a2 = 2.0f * x * a1 - a0, b2 = 2.0f * xn * b1 - b0;
      a0 = a1, a1 = a2, b0 = b1, b1 = b2;
    }
  }
  auto T = [&](int k) { return Tk[k]; };
  if (s.Inc_Spect == 1) {
    // Every coefficient takes part: one that is 0 now may be refined.
    float S = 0.0f;
    for (int k = 1; k <= 60; ++k) S += g[static_cast<std::size_t>(39 + k)] * T(k);
    f.Flux = std::exp(-S);
    if (dln)
      for (int k = 1; k <= 60; ++k) dln->emplace_back(40 + k, -T(k));
  } else if (s.Inc_Spect == 2) {
    std::size_t j = 0;
    float u = 0.0f;
    if (s.Fixed_Flux.size() == s.Spectrum_Lambda.size() && interval(s.Spectrum_Lambda, lam, j, u))
      f.Flux = s.Fixed_Flux[j] + (s.Fixed_Flux[j + 1] - s.Fixed_Flux[j]) * u;
  } else if (s.Inc_Spect >= 3) {
    std::size_t j = 0;
    float u = 0.0f;
    if (!interval(s.Spectrum_Lambda, lam, j, u)) {
      f.Outside_Spectrum = true;
    } else if (41 + j < g.size()) {
      const float a = g[40 + j], b = g[41 + j];
      // With a = 2, b = 4 and u = 0.25, Flux is 2.5 and the logarithmic derivatives are 0.75 / 2.5
      // = 0.3 and 0.25 / 2.5 = 0.1. Slot numbers are one above the index into g.
      f.Flux = a + (b - a) * u;
      if (dln) {
        const float r = recip(f.Flux);
        dln->emplace_back(static_cast<int>(41 + j), (1.0f - u) * r);
        dln->emplace_back(static_cast<int>(42 + j), u * r);
      }
    }
  }
  const float cb = std::cos(row.BETI * 3.1415927f / 180.0f);
  const float rcb = cb != 0.0f ? 1.0f / cb : 1.0f;
  if (s.Det_Eff == 0) {
    f.Eff = rcb;
  } else if (s.Det_Eff == 1) {
    float S = 0.0f;
    for (int k = 1; k <= 12; ++k) S += g[static_cast<std::size_t>(k - 1)] * T(k);
    f.Eff = 1.0f + S * rcb;
    if (dln) {
      const float r = recip(f.Eff);
      for (int k = 1; k <= 12; ++k) dln->emplace_back(k, T(k) * rcb * r);
    }
  }
  return f;
}

}  // namespace Laue_Corrections
