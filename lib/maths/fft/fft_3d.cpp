// Three-dimensional power-of-two FFT: radix-4 passes (one radix-2 pass on an
// axis of odd exponent) with one twiddle factor per group of butterflies,
// taken from a quarter-wave sine table and an index-reversal table.
//
// The passes run on a contiguous array: the caller's grid itself when it is
// contiguous, otherwise a work copy gathered from it and scattered back.
// Each axis is transformed in batches of lines: a batch is copied into a
// small split (real, imaginary) buffer with its lines interleaved, so that
// every butterfly loop runs over at least kLanes consecutive values and the
// buffer stays in cache; the batch goes back with the index reversal of that
// axis applied, which puts the result in natural order.
#include "lib/maths/fft/fft.h"
#include "lib/maths/fft/fft_3d_passes.h"
#include "lib/maths/fft/fft_line.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace TELK_FFT {
namespace {

using detail::Pass_Context;
using detail::Tables;
using detail::batch_width;
using detail::kBatchValues;
using detail::kLanes;

// Transforms the lines l_begin .. l_end-1 of axis d, with the widest passes
// the CPU runs.
void transform_axis(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev, std::int64_t l_begin,
                    std::int64_t l_end, float re_in, float im_in, float im_out) {
#if defined(TELK_FFT_WIDE)
  if (detail::Wide_Passes_Available())
    return detail::Transform_Axis_Wide(c, d, t, rev, l_begin, l_end, re_in, im_in, im_out);
#endif
  detail::Transform_Axis_Narrow(c, d, t, rev, l_begin, l_end, re_in, im_in, im_out);
}

void build_tables(Tables& t, int s) {
  const std::int64_t nt = std::int64_t{1} << s;
  t.nt = nt;
  t.sine.assign(static_cast<std::size_t>(nt + 1), 0.0f);
  t.rev.assign(static_cast<std::size_t>(nt), 0);
  std::vector<float>& S = t.sine;
  S[nt / 2] = 0.70710677f;
  float theta = 0.7853982f;
  std::int64_t k0 = nt / 2;
  for (int level = 1; level <= s - 1; ++level) {
    theta = theta * 0.5f;
    k0 /= 2;
    S[k0] = std::sin(theta);
    S[nt - k0] = std::cos(theta);
    for (std::int64_t r = 2 * k0; r <= nt - 4 * k0; r += 2 * k0)
      S[r + k0] = S[nt - k0] * S[r] + S[k0] * S[nt - r];
  }
  std::vector<std::int64_t>& R = t.rev;
  R[0] = 0;
  R[1] = nt / 2;
  std::int64_t f = 1, e = nt / 2;
  for (int i = 1; i <= s - 1; ++i) {
    f *= 2;
    e /= 2;
    R[f] = e;
    for (std::int64_t u = 1; u <= f - 1; ++u) R[f + u] = R[u] + e;
  }
}

// Reversal of the m bits of k (m the exponent of size nd), from the table.
std::int64_t reversed(const Tables& t, std::int64_t nd, std::int64_t k) {
  const std::int64_t nt = t.nt;
  if (nd <= nt) return t.rev[k] / (nt / nd);
  return (nd / nt) * t.rev[k % nt] + t.rev[(k / nt) * (nt * nt / nd)];
}

int exponent_of(std::int64_t size) {
  for (int e = 3; e <= 20; ++e)
    if (size == (std::int64_t{1} << e)) return e;
  return 0;
}

}  // namespace

namespace detail {

void Make_Pow2_Tables(Tables& t, int s) { build_tables(t, s); }
std::int64_t Pow2_Reversed(const Tables& t, std::int64_t nd, std::int64_t k) { return reversed(t, nd, k); }
void Pow2_Axis(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev, std::int64_t l_begin,
               std::int64_t l_end, float re_in, float im_in, float im_out) {
  transform_axis(c, d, t, rev, l_begin, l_end, re_in, im_in, im_out);
}

}  // namespace detail

void FFT_3D(Complex_SP* grid, const std::array<std::int64_t, 3>& extents,
            const std::array<std::int64_t, 3>& strides, int direction, int& flag) {
  std::array<std::int64_t, 3> n{};
  std::array<int, 3> m{};
  for (int d = 0; d < 3; ++d) {
    n[d] = std::max<std::int64_t>(extents[d], 0);
    m[d] = exponent_of(n[d]);
    if (m[d] == 0) {
      flag = 1;
      return;
    }
  }
  flag = 0;
  if (direction == 0) return;
  const bool scaled = direction < 0;
  const int s = std::max(*std::max_element(m.begin(), m.end()) - 2, 2);
  const std::int64_t total = n[0] * n[1] * n[2];

  try {
    Tables t;
    build_tables(t, s);
    const std::int64_t nmax = *std::max_element(n.begin(), n.end());
    // Real and imaginary parts of the batch buffer share one allocation; the
    // imaginary part starts a little past the real part's end so that the
    // two streams do not fall on the same cache sets.
    const std::int64_t blen = std::max(nmax * kLanes, kBatchValues), pad = detail::kBatchPad;
    std::vector<float> buffer(static_cast<std::size_t>(2 * blen + pad));
    std::vector<std::int64_t> rev(static_cast<std::size_t>(3 * nmax));
    const bool in_place = strides[0] == 1 && strides[1] == n[0] && strides[2] == n[0] * n[1];
    std::vector<Complex_SP> work;
    if (!in_place) work.resize(static_cast<std::size_t>(total));
    // Nothing can fail from here on.
    Complex_SP* a = in_place ? grid : work.data();
    if (!in_place)
      for (std::int64_t j3 = 0; j3 < n[2]; ++j3)
        for (std::int64_t j2 = 0; j2 < n[1]; ++j2) {
          const Complex_SP* src = grid + j2 * strides[1] + j3 * strides[2];
          Complex_SP* dst = a + n[0] * (j2 + n[1] * j3);
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) dst[j1] = src[j1 * strides[0]];
        }

    // Direction -1: transform the conjugate divided by N, conjugate the result.
    const float inv_n = 1.0f / static_cast<float>(total);
    const Pass_Context c{a, n, m, buffer.data(), buffer.data() + blen + pad};
    const std::int64_t* r[3];
    for (int d = 0; d < 3; ++d) {
      std::int64_t* rd = rev.data() + d * nmax;
      for (std::int64_t k = 0; k < n[d]; ++k) rd[k] = reversed(t, n[d], k);
      r[d] = rd;
    }
    const float re0 = scaled ? inv_n : 1.0f, im0 = scaled ? -inv_n : 1.0f, im2 = scaled ? -1.0f : 1.0f;
    if (n[1] % batch_width(c, 0) == 0 && n[0] % batch_width(c, 1) == 0) {
      // Axes 1 and 2 plane by plane (j3 fixed), while the plane is in cache.
      for (std::int64_t j3 = 0; j3 < n[2]; ++j3) {
        transform_axis(c, 0, t, r[0], j3 * n[1], (j3 + 1) * n[1], re0, im0, 1.0f);
        transform_axis(c, 1, t, r[1], j3 * n[0], (j3 + 1) * n[0], 1.0f, 1.0f, 1.0f);
      }
    } else {
      transform_axis(c, 0, t, r[0], 0, n[1] * n[2], re0, im0, 1.0f);
      transform_axis(c, 1, t, r[1], 0, n[0] * n[2], 1.0f, 1.0f, 1.0f);
    }
    transform_axis(c, 2, t, r[2], 0, n[0] * n[1], 1.0f, 1.0f, im2);

    if (!in_place)
      for (std::int64_t j3 = 0; j3 < n[2]; ++j3)
        for (std::int64_t j2 = 0; j2 < n[1]; ++j2) {
          Complex_SP* dst = grid + j2 * strides[1] + j3 * strides[2];
          const Complex_SP* src = a + n[0] * (j2 + n[1] * j3);
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) dst[j1 * strides[0]] = src[j1];
        }
  } catch (const std::exception&) {
    flag = 2;  // work storage could not be obtained; the grid is untouched
  }
}

void FFT_3D(Complex_SP* grid, const std::array<std::int64_t, 3>& extents, int direction, int& flag) {
  const std::array<std::int64_t, 3> strides{1, std::max<std::int64_t>(extents[0], 0),
                                            std::max<std::int64_t>(extents[0], 0) *
                                                std::max<std::int64_t>(extents[1], 0)};
  FFT_3D(grid, extents, strides, direction, flag);
}

}  // namespace TELK_FFT
