// Convolution of two sampled functions through power-of-two transforms.
#include "lib/maths/fft/fft.h"

#include <new>

namespace TELK_FFT {
namespace {

// True for 2, 4, 8 up to 2^20; 0, 1 and negative lengths fail. The transforms are called without a
// flag and would leave data of another length silently untransformed.
bool supported_length(std::int64_t n) {
  for (int k = 1; k <= 20; ++k)
    if (n == (std::int64_t{1} << k)) return true;
  return false;
}

// Samples f (rotated by m/2 places) into a and g into b at the abscissae x,
// convolves cyclically and returns the inverse transform of the product.
std::vector<Complex_SP> cyclic_convolution(const Sampled_Function& f, std::span<const float> pf,
                                           const Sampled_Function& g, std::span<const float> pg,
                                           const std::vector<float>& x) {
  const std::int64_t m = static_cast<std::int64_t>(x.size());
  // The half-length rotation centres the result. On a grid symmetric about zero, c[k] belongs to
  // x[k] + h/2: for x = -3, -1, 1, 3 (h = 2), c[1] sums f(x)g(-x) and so lies at 0, not at -1.
  const std::int64_t half = m / 2;
  std::vector<Complex_SP> a(x.size()), b(x.size()), c(x.size());
  for (std::int64_t i = 0; i < m; ++i) {
    const float fv = f(x[i], pf);
    const float gv = g(x[i], pg);
    // 1-based: A(H+i) = f(x_i) for i <= H, A(i-H) = f(x_i) above.
    const std::int64_t ia = (i < half) ? i + half : i - half;
    a[ia] = Complex_SP(fv, 0.0f);
    b[i] = Complex_SP(gv, 0.0f);
  }
  FFT_Pow2_In_Place(a);
  FFT_Pow2_In_Place(b);
  for (std::int64_t k = 0; k < m; ++k) {
    const float ar = a[k].real(), ai = a[k].imag(), br = b[k].real(), bi = b[k].imag();
    c[k] = Complex_SP(ar * br - ai * bi, ar * bi + ai * br);
  }
  // The inverse divides by m and the forward transforms are unscaled, so c holds the plain cyclic
  // sum without the step h.
  FFT_Pow2_In_Place(c, "INV");
  return c;
}

}  // namespace

std::vector<float> Convolve_On_Interval(const Sampled_Function& f, std::span<const float> pf,
                                        const Sampled_Function& g, std::span<const float> pg,
                                        const Sampling_Interval_Type& interval) {
  const int n = interval.Npoints;
  // This also keeps n - 1 in the step below from being zero.
  if (!supported_length(n)) return {};
  try {
    const float h = (interval.X_Last - interval.X_First) / static_cast<float>(n - 1);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) x[i] = interval.X_First + static_cast<float>(i) * h;
    const std::vector<Complex_SP> c = cyclic_convolution(f, pf, g, pg, x);

    std::vector<float> r(static_cast<std::size_t>(n));
    r[0] = c[0].real();
    // The mean of two neighbours moves the half-step offset of c back onto x[i] when the interval
    // is symmetric about zero. The first point has no left neighbour and keeps its value.
    for (int i = 1; i < n; ++i) r[i] = 0.5f * (c[i - 1].real() + c[i].real());
    float s = 0.0f;
    for (int i = 0; i < n; ++i) s += r[i];
    // Dividing by h times the sum gives the result unit area, which also makes up for the step
    // left out of c.
    const float hs = h * s;
    for (int i = 0; i < n; ++i) r[i] = r[i] / hs;
    return r;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<float> Convolve_Scaled_Window(const Sampled_Function& f, std::span<const float> pf,
                                          const Sampled_Function& g, std::span<const float> pg,
                                          float scale, int n) {
  if (n < 1 || pf.empty()) return {};
  // m becomes the smallest power of two not below n, from 2 up to a cap of 2^20: n = 100 gives
  // 128. It is therefore a supported length without a further check.
  std::int64_t m = 2;
  while (m < n && m < (std::int64_t{1} << 20)) m *= 2;
  try {
    const float w = pf[0] * scale;
    const float h = 2.0f * w / static_cast<float>(m - 1);
    std::vector<float> x(static_cast<std::size_t>(m));
    for (std::int64_t i = 0; i < m; ++i) x[i] = -w + static_cast<float>(i) * h;
    const std::vector<Complex_SP> c = cyclic_convolution(f, pf, g, pg, x);

    std::vector<Complex_SP> a(static_cast<std::size_t>(m));
    a[0] = c[0];
    for (std::int64_t i = 1; i < m; ++i)
      a[i] = Complex_SP(0.5f * (c[i - 1].real() + c[i].real()), 0.5f * (c[i - 1].imag() + c[i].imag()));
    float s = 0.0f;
    for (std::int64_t i = 0; i < m; ++i) s += a[i].real();
    const float hs = h * s;
    // Same averaging and unit-area scaling as in Convolve_On_Interval; only the real parts reach
    // the returned values.
    for (std::int64_t i = 0; i < m; ++i) a[i] = Complex_SP(a[i].real() / hs, a[i].imag() / hs);

    std::vector<float> r(static_cast<std::size_t>(n));
    if (n == m) {
      for (int i = 0; i < n; ++i) r[i] = a[i].real();
      return r;
    }
    // Resample onto n points spread evenly over the same window.
    r[n - 1] = a[m - 1].real();
    // For n = 1 the value at the window's end is the whole result, and the division by n - 1 is
    // skipped.
    if (n > 1) {
      const float hp = 2.0f * w / static_cast<float>(n - 1);
      // j never moves back, since xp grows with i; stopping at m - 2 keeps j + 1 inside the grid.
      std::int64_t j = 0;  // 0-based interval [x[j], x[j+1])
      for (int i = 0; i < n - 1; ++i) {
        const float xp = -w + static_cast<float>(i) * hp;
        while (j < m - 2 && !(xp < x[j + 1])) ++j;
        // Linear interpolation: with w = 3, n = 3 and m = 4, the point xp = 0 lies between x[1] =
        // -1 and x[2] = 1 and gets the mean of a[1] and a[2].
        r[i] = a[j].real() + (xp - x[j]) * (a[j + 1].real() - a[j].real()) / h;
      }
    }
    return r;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace TELK_FFT
