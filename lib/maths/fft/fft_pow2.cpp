// Power-of-two complex FFT: split-radix decimation in frequency on separate
// real and imaginary arrays, then a bit-reversal permutation.
#include "lib/maths/fft/fft.h"

#include <cmath>
#include <new>

namespace TELK_FFT {
namespace {

// The text matches only after trailing blanks are stripped, so "INV  " selects the inverse.
// Leading blanks, lower case, an empty text and no text at all select the forward transform.
bool is_inverse(std::optional<std::string_view> direction) {
  if (!direction) return false;
  std::string_view d = *direction;
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
  return d == "INV";
}

// Number of stages: k with n = 2^k, 1 <= k <= 20; 0 for any other length.
int stage_count(std::int64_t n) {
  for (int k = 1; k <= 20; ++k)
    if (n == (std::int64_t{1} << k)) return k;
  return 0;
}

// Transforms x[1..n], y[1..n] (index 0 unused).
void split_radix(std::vector<float>& x, std::vector<float>& y, std::int64_t n, int m, bool inv) {
  // The inverse reuses the forward butterflies: conjugate the input, transform, then conjugate
  // again and divide by n at the end.
  if (inv)
    for (std::int64_t i = 1; i <= n; ++i) y[i] = -y[i];

  // Starts at twice the length because each stage halves n2 before using it, so the first stage
  // works on blocks of n.
  std::int64_t n2 = 2 * n;
  for (int stage = 1; stage <= m - 1; ++stage) {
    n2 /= 2;
    const std::int64_t n4 = n2 / 4;
    const float e = 6.2831855f / static_cast<float>(n2);
    for (std::int64_t j = 1; j <= n4; ++j) {
      const float a = static_cast<float>(j - 1) * e;
      const float a3 = a * 3.0f;
      const float cc1 = std::cos(a), ss1 = std::sin(a);
      const float cc3 = std::cos(a3), ss3 = std::sin(a3);
      // Blocks of length n2 are not evenly spread, since an earlier split leaves one half and two
      // quarters. The pair (is, id) walks them in series of growing stride. For n = 8 the stage
      // with n2 = 4 visits only the block at 1, then is becomes 2 * 8 - 4 + 1 = 13 and the loop
      // ends.
      std::int64_t is = j, id = 2 * n2;
      do {
        for (std::int64_t i0 = is; i0 <= n - 1; i0 += id) {
          const std::int64_t i1 = i0 + n4, i2 = i1 + n4, i3 = i2 + n4;
          float r1 = x[i0] - x[i2];
          x[i0] = x[i0] + x[i2];
          float r2 = x[i1] - x[i3];
          x[i1] = x[i1] + x[i3];
          float s1 = y[i0] - y[i2];
          y[i0] = y[i0] + y[i2];
          float s2 = y[i1] - y[i3];
          y[i1] = y[i1] + y[i3];
          const float s3 = r1 - s2;
          r1 = r1 + s2;
          s2 = r2 - s1;
          r2 = r2 + s1;
          x[i2] = r1 * cc1 - s2 * ss1;
          y[i2] = -s2 * cc1 - r1 * ss1;
          x[i3] = s3 * cc3 + r2 * ss3;
          y[i3] = r2 * cc3 - s3 * ss3;
        }
        is = 2 * id - n2 + j;
        // Must follow the update of is, which needs the old stride.
        id = 4 * id;
      } while (is < n);
    }
  }

  // Length-2 butterflies.
  std::int64_t is = 1, id = 4;
  // The same walk finds the remaining pairs: for n = 8, i0 takes 1 and 5, then 7. Places 3 and 4
  // are already finished quarters of length 1.
  do {
    for (std::int64_t i0 = is; i0 <= n; i0 += id) {
      const std::int64_t i1 = i0 + 1;
      const float r1 = x[i0];
      x[i0] = r1 + x[i1];
      x[i1] = r1 - x[i1];
      const float s1 = y[i0];
      y[i0] = s1 + y[i1];
      y[i1] = s1 - y[i1];
    }
    is = 2 * id - 1;
    id = 4 * id;
  } while (is < n);

  // Bit reversal.
  std::int64_t jj = 1;
  // jj - 1 is the bit reversal of i - 1. Swapping only when i < jj exchanges a pair once, and the
  // last element is its own mirror.
  for (std::int64_t i = 1; i <= n - 1; ++i) {
    if (i < jj) {
      std::swap(x[i], x[jj]);
      std::swap(y[i], y[jj]);
    }
    // Adds one to jj - 1 from the top bit down, clearing set bits as the carry moves. For n = 8,
    // jj runs 1, 5, 3, 7.
    std::int64_t k = n / 2;
    while (k < jj) {
      jj -= k;
      k /= 2;
    }
    jj += k;
  }

  if (inv) {
    const float fn = static_cast<float>(n);
    for (std::int64_t i = 1; i <= n; ++i) {
      x[i] = x[i] / fn;
      y[i] = -y[i] / fn;
    }
  }
}

// Transforms n values read from src (stride ss) into dst (stride ds).
// Returns false (dst untouched) for an unsupported length or no storage.
bool transform(const Complex_SP* src, std::ptrdiff_t ss, Complex_SP* dst, std::ptrdiff_t ds,
               std::int64_t n, bool inv) {
  const int m = stage_count(n);
  if (m == 0) return false;
  try {
    std::vector<float> x(static_cast<std::size_t>(n + 1)), y(static_cast<std::size_t>(n + 1));
    // The input is gathered in full before dst is written, so src and dst may be the same array.
    for (std::int64_t i = 0; i < n; ++i) {
      x[i + 1] = src[i * ss].real();
      y[i + 1] = src[i * ss].imag();
    }
    split_radix(x, y, n, m, inv);
    for (std::int64_t i = 0; i < n; ++i) dst[i * ds] = Complex_SP(x[i + 1], y[i + 1]);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

void FFT_Pow2_In_Place(Complex_SP* x, std::int64_t n, std::ptrdiff_t stride,
                       std::optional<std::string_view> direction, int* flag) {
  if (n < 0) n = 0;
  // Settled before the data are touched, so an unsupported length leaves x as it was.
  const bool supported = stage_count(n) != 0;
  if (flag) *flag = supported ? 0 : 1;
  if (!supported) return;
  transform(x, stride, x, stride, n, is_inverse(direction));
}

void FFT_Pow2_In_Place(std::vector<Complex_SP>& x, std::optional<std::string_view> direction,
                       int* flag) {
  FFT_Pow2_In_Place(x.data(), static_cast<std::int64_t>(x.size()), 1, direction, flag);
}

std::vector<Complex_SP> FFT_Pow2(const Complex_SP* x, std::int64_t n, std::ptrdiff_t stride,
                                 std::optional<std::string_view> direction) {
  if (n < 0) n = 0;
  std::vector<Complex_SP> out;
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return {};
  }
  // Packs the strided values first. For an unsupported length this copy is returned unchanged.
  for (std::int64_t i = 0; i < n; ++i) out[i] = x[i * stride];
  transform(out.data(), 1, out.data(), 1, n, is_inverse(direction));
  return out;
}

std::vector<Complex_SP> FFT_Pow2(const std::vector<Complex_SP>& x,
                                 std::optional<std::string_view> direction) {
  return FFT_Pow2(x.data(), static_cast<std::int64_t>(x.size()), 1, direction);
}

}  // namespace TELK_FFT
