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

#include <algorithm>
#include <cmath>
#include <exception>

namespace TELK_FFT {
namespace {

// A batch holds at least kLanes lines, so every butterfly loop runs over at
// least kLanes consecutive values.  Where the lines of a batch lie side by
// side in memory the batch is widened (up to kWideLanes lines, and at most
// kBatchValues values per part), for longer runs of memory per row.
constexpr std::int64_t kLanes = 16;
constexpr std::int64_t kWideLanes = 512;
constexpr std::int64_t kBatchValues = 32768;

struct Tables {
  std::int64_t nt = 0;
  std::vector<float> sine;        // S(k), k = 0..NT (entries 1..NT-1 used)
  std::vector<std::int64_t> rev;  // R(k), k = 0..NT-1
};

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

// One radix-4 group: the four quarters of L = 4Q values starting at xr/xi,
// with twiddle factors w, w^2, w^3 (or the fixed groups 0 and 1).  Q is a
// multiple of kLanes.  The loops are plain so that the vectoriser can take
// them (with run-time checks that the quarters do not overlap).
void butterfly_group0(float* xr, float* xi, std::int64_t q_len) {
  for (std::int64_t q = 0; q < q_len; ++q) {
    const std::int64_t q1 = q + q_len, q2 = q + 2 * q_len, q3 = q + 3 * q_len;
    const float b0r = xr[q], b0i = xi[q], b1r = xr[q1], b1i = xi[q1];
    const float b2r = xr[q2], b2i = xi[q2], b3r = xr[q3], b3i = xi[q3];
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    const float ur = b1r + b3r, ui = b1i + b3i, vr = b1r - b3r, vi = b1i - b3i;
    xr[q] = sr + ur;
    xi[q] = si + ui;
    xr[q1] = sr - ur;
    xi[q1] = si - ui;
    xr[q2] = tr - vi;
    xi[q2] = ti + vr;
    xr[q3] = tr + vi;
    xi[q3] = ti - vr;
  }
}

void butterfly_group1(float* xr, float* xi, std::int64_t q_len) {
  const float root2 = 1.4142135f;
  for (std::int64_t q = 0; q < q_len; ++q) {
    const std::int64_t q1 = q + q_len, q2 = q + 2 * q_len, q3 = q + 3 * q_len;
    const float x1 = xr[q1], y1 = xi[q1], x2 = xr[q2], y2 = xi[q2], x3 = xr[q3], y3 = xi[q3];
    // b2 = i a2; b1 + b3 and b1 - b3 with w = exp(i pi/4), w^3 = exp(3 i pi/4).
    const float ur = (x1 - y1 - x3 - y3) / root2, ui = (x1 + y1 + x3 - y3) / root2;
    const float vr = (x1 - y1 + x3 + y3) / root2, vi = (x1 + y1 - x3 + y3) / root2;
    const float b0r = xr[q], b0i = xi[q], b2r = -y2, b2i = x2;
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    xr[q] = sr + ur;
    xi[q] = si + ui;
    xr[q1] = sr - ur;
    xi[q1] = si - ui;
    xr[q2] = tr - vi;
    xi[q2] = ti + vr;
    xr[q3] = tr + vi;
    xi[q3] = ti - vr;
  }
}

void butterfly_general(float* xr, float* xi, std::int64_t q_len, const float (&cw)[4], const float (&sw)[4]) {
  const float c1 = cw[1], s1 = sw[1], c2 = cw[2], s2 = sw[2], c3 = cw[3], s3 = sw[3];
  for (std::int64_t q = 0; q < q_len; ++q) {
    const std::int64_t q1 = q + q_len, q2 = q + 2 * q_len, q3 = q + 3 * q_len;
    const float a1r = xr[q1], a1i = xi[q1], a2r = xr[q2], a2i = xi[q2], a3r = xr[q3], a3i = xi[q3];
    const float b0r = xr[q], b0i = xi[q];
    const float b1r = c1 * a1r - s1 * a1i, b1i = a1r * s1 + a1i * c1;
    const float b2r = c2 * a2r - s2 * a2i, b2i = a2r * s2 + a2i * c2;
    const float b3r = c3 * a3r - s3 * a3i, b3i = a3r * s3 + a3i * c3;
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    const float ur = b1r + b3r, ui = b1i + b3i, vr = b1r - b3r, vi = b1i - b3i;
    xr[q] = sr + ur;
    xi[q] = si + ui;
    xr[q1] = sr - ur;
    xi[q1] = si - ui;
    xr[q2] = tr - vi;
    xi[q2] = ti + vr;
    xr[q3] = tr + vi;
    xi[q3] = ti - vr;
  }
}

// Transforms one block of b = p * nd values, lines p apart interleaved, in
// place; the result is in bit-reversed order along the axis.
void transform_block(float* re, float* im, std::int64_t b, std::int64_t p, int m, const Tables& t) {
  std::int64_t len, groups;
  if (m % 2 == 1) {
    const std::int64_t h = b / 2;
    float* ar = re;
    float* ai = im;
    float* br = re + h;
    float* bi = im + h;
    for (std::int64_t u = 0; u < h; ++u) {
      const float xr = ar[u], xi = ai[u], yr = br[u], yi = bi[u];
      ar[u] = xr + yr;
      ai[u] = xi + yi;
      br[u] = xr - yr;
      bi[u] = xi - yi;
    }
    len = h;
    groups = 2;
  } else {
    len = b;
    groups = 1;
  }
  const std::int64_t nt = t.nt;
  const float* S = t.sine.data();
  while (len >= 4 * p) {
    const std::int64_t q_len = len / 4;
    for (std::int64_t g = 0; g < groups; ++g) {
      float* xr = re + g * len;
      float* xi = im + g * len;
      if (g == 0) {
        butterfly_group0(xr, xi, q_len);
      } else if (g == 1) {
        butterfly_group1(xr, xi, q_len);
      } else {
        const std::int64_t c = t.rev[g];
        const float c1 = S[nt - c], s1 = S[c];
        float c2, s2, c3, s3;
        if (2 * c < nt) {
          c2 = S[nt - 2 * c];
          s2 = S[2 * c];
        } else {
          c2 = -S[2 * c - nt];
          s2 = S[2 * nt - 2 * c];
        }
        if (3 * c < nt) {
          c3 = S[nt - 3 * c];
          s3 = S[3 * c];
        } else if (3 * c < 2 * nt) {
          c3 = -S[3 * c - nt];
          s3 = S[2 * nt - 3 * c];
        } else {
          c3 = -S[3 * nt - 3 * c];
          s3 = -S[3 * c - 2 * nt];
        }
        const float cw[4] = {1.0f, c1, c2, c3}, sw[4] = {0.0f, s1, s2, s3};
        butterfly_general(xr, xi, q_len, cw, sw);
      }
    }
    len = q_len;
    groups *= 4;
  }
}

struct Pass_Context {
  Complex_SP* a;  // contiguous array, first index fastest
  std::array<std::int64_t, 3> n;
  std::array<int, 3> m;
  float* ur;
  float* ui;
};

// Batch width of axis d (see kLanes); the batch is contiguous in memory when
// p, the distance of consecutive values along the axis, is a multiple of it.
std::int64_t batch_width(const Pass_Context& c, int d) {
  std::int64_t p = 1;
  for (int e = 0; e < d; ++e) p *= c.n[e];
  std::int64_t w = kLanes;
  while (2 * w <= kWideLanes && p % (2 * w) == 0 && c.n[d] * 2 * w <= kBatchValues) w *= 2;
  return w;
}

// Transforms the lines l_begin .. l_end-1 of axis d of c.a in place (line l
// has its first value at (l div p) * p * N_d + (l mod p)); rev holds the
// index reversal of the axis.  The values read are multiplied by (re_in,
// im_in) and the values written have their imaginary parts multiplied by
// im_out: this carries the conjugation and the 1/N of direction -1 (factors
// that are powers of two, so the products are exact).
void transform_axis(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev, std::int64_t l_begin,
                    std::int64_t l_end, float re_in, float im_in, float im_out) {
  const std::int64_t nd = c.n[d];
  std::int64_t p = 1;
  for (int e = 0; e < d; ++e) p *= c.n[e];
  const std::int64_t blk = p * nd;
  const std::int64_t w = batch_width(c, d);
  const bool contiguous = (p % w) == 0;
  float* ur = c.ur;
  float* ui = c.ui;
  Complex_SP* a = c.a;
  std::int64_t base[kWideLanes];
  for (std::int64_t l0 = l_begin; l0 < l_end; l0 += w) {
    if (contiguous) {
      const Complex_SP* src = a + (l0 / p) * blk + (l0 % p);
      for (std::int64_t j = 0; j < nd; ++j, src += p) {
        float* dr = ur + j * w;
        float* di = ui + j * w;
        for (std::int64_t i = 0; i < w; ++i) {
          dr[i] = src[i].real() * re_in;
          di[i] = src[i].imag() * im_in;
        }
      }
    } else {
      for (std::int64_t i = 0; i < w; ++i) {
        const std::int64_t l = l0 + i;
        base[i] = (l / p) * blk + (l % p);
      }
      for (std::int64_t i = 0; i < w; ++i) {
        const Complex_SP* src = a + base[i];
        for (std::int64_t j = 0; j < nd; ++j) {
          ur[j * w + i] = src[j * p].real() * re_in;
          ui[j * w + i] = src[j * p].imag() * im_in;
        }
      }
    }

    transform_block(ur, ui, nd * w, w, c.m[d], t);

    if (contiguous) {
      Complex_SP* dst0 = a + (l0 / p) * blk + (l0 % p);
      for (std::int64_t k = 0; k < nd; ++k) {
        Complex_SP* dst = dst0 + rev[k] * p;
        const float* sr = ur + k * w;
        const float* si = ui + k * w;
        for (std::int64_t i = 0; i < w; ++i) dst[i] = Complex_SP(sr[i], si[i] * im_out);
      }
    } else {
      for (std::int64_t i = 0; i < w; ++i) {
        Complex_SP* dst = a + base[i];
        for (std::int64_t k = 0; k < nd; ++k) dst[rev[k] * p] = Complex_SP(ur[k * w + i], ui[k * w + i] * im_out);
      }
    }
  }
}

int exponent_of(std::int64_t size) {
  for (int e = 3; e <= 20; ++e)
    if (size == (std::int64_t{1} << e)) return e;
  return 0;
}

}  // namespace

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
    const std::int64_t blen = std::max(nmax * kLanes, kBatchValues), pad = 272;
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
