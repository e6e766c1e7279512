// Five-point and Fourier smoothing of pattern intensities.
#include "lib/maths/fft/smoothing.h"

#include <algorithm>
#include <vector>

#include "lib/maths/fft/fft.h"

namespace TELK_Smoothing {

void Smooth_5_Points(float* a, std::ptrdiff_t n, std::ptrdiff_t stride) {
  if (n < 5) return;
  std::vector<float> o(static_cast<std::size_t>(n));
  for (std::ptrdiff_t i = 0; i < n; ++i) o[i] = a[i * stride];
  for (std::ptrdiff_t i = 2; i < n - 2; ++i)
    a[i * stride] = (-3.0f * o[i - 2] + 12.0f * o[i - 1] + 17.0f * o[i] + 12.0f * o[i + 1] - 3.0f * o[i + 2]) / 35.0f;
}

void Smooth_FFT_Filter(float* y, std::ptrdiff_t n, float w, std::ptrdiff_t stride, bool copy_ends) {
  if (n < 3) return;
  const auto L = static_cast<std::int64_t>(2.0f * w + 2.0f * static_cast<float>(n));
  std::int64_t m = 2;
  while (m < L) m *= 2;
  const std::int64_t M = m / 2;
  std::vector<TELK_FFT::Complex_SP> z(static_cast<std::size_t>(M), {0.0f, 0.0f});
  for (std::ptrdiff_t i = 0; i < n && i < M; ++i) z[static_cast<std::size_t>(i)] = {y[i * stride], 0.0f};
  TELK_FFT::FFT_Pow2_In_Place(z);
  const double c = (static_cast<double>(w) / static_cast<double>(m)) * (static_cast<double>(w) / static_cast<double>(m));
  bool cut = false;
  for (std::int64_t k = 1; k < M / 2; ++k) {
    double f = 0.0;
    if (!cut) {
      f = std::max(0.0, 1.0 - c * static_cast<double>(k) * static_cast<double>(k));
      // the first weight that falls to 1e-8 of M or below still applies; those after it are zero
      if (f / static_cast<double>(M) <= 1.0e-8) cut = true;
    }
    // The real signal's coefficients k and M-k take the same weight.
    z[static_cast<std::size_t>(k)] *= static_cast<float>(f);
    z[static_cast<std::size_t>(M - k)] *= static_cast<float>(f);
  }
  if (M >= 2) z[static_cast<std::size_t>(M / 2)] *= static_cast<float>(std::max(0.0, 1.0 - 0.25 * w * w));
  TELK_FFT::FFT_Pow2_In_Place(z, "INV");
  if (!copy_ends) {
    for (std::ptrdiff_t i = 0; i < n; ++i) y[i * stride] = z[static_cast<std::size_t>(i)].real();
    return;
  }
  for (std::ptrdiff_t i = 1; i < n - 1; ++i) y[i * stride] = z[static_cast<std::size_t>(i)].real();
  y[0] = y[stride];
  y[(n - 1) * stride] = y[(n - 2) * stride];
}

}  // namespace TELK_Smoothing
