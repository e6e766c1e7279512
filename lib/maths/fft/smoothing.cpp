// Five-point and Fourier smoothing of pattern intensities.
#include "lib/maths/fft/smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace TELK_Smoothing {

void Smooth_5_Points(float* a, std::ptrdiff_t n, std::ptrdiff_t stride) {
  if (n < 5) return;
  // The sums need the original neighbours, which writing in place would already have replaced. The
  // weights add up to 35, so a constant run keeps its value.
  std::vector<float> o(static_cast<std::size_t>(n));
  for (std::ptrdiff_t i = 0; i < n; ++i) o[i] = a[i * stride];
  for (std::ptrdiff_t i = 2; i < n - 2; ++i)
    a[i * stride] = (-3.0f * o[i - 2] + 12.0f * o[i - 1] + 17.0f * o[i] + 12.0f * o[i + 1] - 3.0f * o[i + 2]) / 35.0f;
}

void Smooth_FFT_Filter(float* y, std::ptrdiff_t n, float w, std::ptrdiff_t stride, bool copy_ends) {
  if (n < 3) return;
  // For n = 100 and w = 5, L is 210, m is 256 and M is 128. With w not negative, M reaches about n
  // + w, and the zeros after the data keep one end from wrapping round onto the other.
  const auto L = static_cast<std::int64_t>(2.0f * w + 2.0f * static_cast<float>(n));
  std::int64_t m = 2;
  while (m < L) m *= 2;
  const std::int64_t M = m / 2;
  // The values padded with zeros, their packed real transform.
  std::vector<float> z(static_cast<std::size_t>(m), 0.0f);
  for (std::ptrdiff_t i = 0; i < n && i < M; ++i) z[static_cast<std::size_t>(i)] = y[i * stride];
  Real_FFT(z.data(), M, 1);
  const float c = (w / static_cast<float>(m)) * (w / static_cast<float>(m));
  const float fm = static_cast<float>(M);
  // Every weight carries a factor 1/M. With the doubling on output it cancels the M/2 left by a
  // forward and inverse pair.
  z[0] /= fm;
  // The first weight that falls to 1e-8 or below still applies; those after it are zero.
  float f = 1.0f;
  // F(M/2) has no imaginary part and is packed in z[1], so the loop stops before it. The weight
  // reaches zero near k = m/w: for m = 256 and w = 5, k = 51 is the last one kept.
  for (std::int64_t k = 1; k < M / 2; ++k) {
    if (std::fabs(f) > 1.0e-8f)
      f = std::max(0.0f, (1.0f - c * static_cast<float>(static_cast<double>(k) * static_cast<double>(k))) / fm);
    else
      f = 0.0f;
    z[static_cast<std::size_t>(2 * k)] *= f;
    z[static_cast<std::size_t>(2 * k + 1)] *= f;
  }
  z[1] *= std::max(0.0f, (1.0f - 0.25f * w * w) / fm);
  // Back: M/2 times the filtered values.
  Real_FFT(z.data(), M, -1);
  if (!copy_ends) {
    for (std::ptrdiff_t i = 0; i < n; ++i) y[i * stride] = 2.0f * z[static_cast<std::size_t>(i)];
    return;
  }
  for (std::ptrdiff_t i = 1; i < n - 1; ++i) y[i * stride] = 2.0f * z[static_cast<std::size_t>(i)];
  // Runs after the loop so that the ends take filtered values. At least three points are needed
  // for both neighbours to be interior ones.
  y[0] = y[stride];
  y[(n - 1) * stride] = y[(n - 2) * stride];
}

namespace {

bool power_of_two(std::ptrdiff_t n) { return n >= 1 && (n & (n - 1)) == 0; }

}  // namespace

void Complex_FFT(float* data, std::ptrdiff_t nn, int isign, std::ptrdiff_t stride) {
  if (!power_of_two(nn)) return;
  auto D = [&](std::ptrdiff_t i) -> float& { return data[(i - 1) * stride]; };  // 1-based
  const std::ptrdiff_t n = 2 * nn;
  std::ptrdiff_t j = 1;
  // Bit reversal over complex pairs, hence steps of 2. Both parts move together, and j > i makes a
  // pair swap once.
  for (std::ptrdiff_t i = 1; i < n; i += 2) {
    if (j > i) {
      std::swap(D(j), D(i));
      std::swap(D(j + 1), D(i + 1));
    }
    std::ptrdiff_t m = nn;
    while (m >= 2 && j > m) j -= m, m /= 2;
    j += m;
  }
  // Joins transforms of mmax/2 complex values into ones twice as long, mmax being counted in
  // floats. The first pass has only the factor 1.
  for (std::ptrdiff_t mmax = 2; n > mmax; mmax *= 2) {
    const std::ptrdiff_t istep = 2 * mmax;
    const double theta = 6.28318530717959 / (static_cast<double>(isign) * static_cast<double>(mmax));
    double wtemp = std::sin(0.5 * theta);
    // wpr is cos(theta) - 1, written through the half angle so that small angles keep their
    // digits. The factors then advance by recurrence in double.
    const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (std::ptrdiff_t m = 1; m < mmax; m += 2) {
      for (std::ptrdiff_t i = m; i <= n; i += istep) {
        const std::ptrdiff_t k = i + mmax;
        const float tr = static_cast<float>(wr * D(k) - wi * D(k + 1));
        const float ti = static_cast<float>(wr * D(k + 1) + wi * D(k));
        D(k) = D(i) - tr;
        D(k + 1) = D(i + 1) - ti;
        D(i) += tr;
        D(i + 1) += ti;
      }
      // The old wr is still needed for wi.
      wtemp = wr;
      wr = wtemp * wpr - wi * wpi + wr;
      wi = wi * wpr + wtemp * wpi + wi;
    }
  }
}

void Real_FFT(float* data, std::ptrdiff_t n, int isign, std::ptrdiff_t stride) {
  if (n < 2 || !power_of_two(n)) return;
  auto D = [&](std::ptrdiff_t i) -> float& { return data[(i - 1) * stride]; };  // 1-based
  const float c1 = 0.5f;
  float c2;
  double theta = 3.141592653589793 / static_cast<double>(n / 2);
  // The n reals are treated as n/2 complex values. Forward transforms first and then separates the
  // spectrum; inverse merges first and transforms last.
  if (isign == 1) {
    c2 = -0.5f;
    Complex_FFT(data, n / 2, 1, stride);
  } else {
    c2 = 0.5f;
    theta = -theta;
  }
  double wtemp = std::sin(0.5 * theta);
  const double wpr = -2.0 * wtemp * wtemp, wpi = std::sin(theta);
  // Begins at the first power because the zeroth, F0 with F(n/2), is handled after the loop.
  double wr = 1.0 + wpr, wi = wpi;
  const std::ptrdiff_t np3 = n + 3;
  for (std::ptrdiff_t i = 2; i <= n / 4; ++i) {
    // Pairs F(k) with F(n/2 - k). For n = 16, i = 2 joins places 3, 4 with 15, 16, and i = 4 joins
    // 7, 8 with 11, 12. Places 9 and 10 mirror themselves and already hold their final values.
    const std::ptrdiff_t i1 = i + i - 1, i2 = 1 + i1, i3 = np3 - i2, i4 = 1 + i3;
    const float h1r = c1 * (D(i1) + D(i3)), h1i = c1 * (D(i2) - D(i4));
    const float h2r = -c2 * (D(i2) + D(i4)), h2i = c2 * (D(i1) - D(i3));
    D(i1) = static_cast<float>(h1r + wr * h2r - wi * h2i);
    D(i2) = static_cast<float>(h1i + wr * h2i + wi * h2r);
    D(i3) = static_cast<float>(h1r - wr * h2r + wi * h2i);
    D(i4) = static_cast<float>(-h1i + wr * h2i + wi * h2r);
    wtemp = wr;
    wr = wtemp * wpr - wi * wpi + wr;
    wi = wi * wpr + wtemp * wpi + wi;
  }
  // Saved because D(1) is overwritten before D(2) uses it.
  const float h1r = D(1);
  if (isign == 1) {
    D(1) = h1r + D(2);
    D(2) = h1r - D(2);
  } else {
    D(1) = c1 * (h1r + D(2));
    D(2) = c1 * (h1r - D(2));
    Complex_FFT(data, n / 2, -1, stride);
  }
}

}  // namespace TELK_Smoothing
