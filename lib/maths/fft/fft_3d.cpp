// Three-dimensional power-of-two FFT: radix-4 passes (one radix-2 pass on an
// axis of odd exponent) with one twiddle factor per group of butterflies,
// taken from a quarter-wave sine table and an index-reversal table.
//
// The grid is gathered once into a contiguous split (real, imaginary) work
// copy.  Each axis is then transformed in batches of kLanes lines: a batch is
// copied into a small buffer with the lines interleaved, so that every
// butterfly loop runs over at least kLanes consecutive values and the buffer
// stays in cache; the batch goes back with the index reversal of that axis
// applied, which puts the result in natural order.
#include "lib/maths/fft/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

namespace TELK_FFT {
namespace {

// Butterfly loops work on chunks of kLanes values; a batch of an axis holds
// kLanes lines, or kWideLanes where the lines lie side by side in the work
// copy (longer runs of memory per row).
constexpr std::int64_t kLanes = 16;
constexpr std::int64_t kWideLanes = 64;
constexpr std::int64_t kChunk = 16;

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
// multiple of kLanes; each chunk of kLanes values is worked on in local
// arrays, so that the arithmetic is free of aliasing and has a fixed length.
struct Chunk {
  float r[4][kChunk];
  float i[4][kChunk];
};

inline void load(Chunk& c, const float* xr, const float* xi, std::int64_t q_len) {
  for (int j = 0; j < 4; ++j) {
    std::memcpy(c.r[j], xr + j * q_len, sizeof c.r[j]);
    std::memcpy(c.i[j], xi + j * q_len, sizeof c.i[j]);
  }
}

inline void store(const Chunk& c, float* xr, float* xi, std::int64_t q_len) {
  for (int j = 0; j < 4; ++j) {
    std::memcpy(xr + j * q_len, c.r[j], sizeof c.r[j]);
    std::memcpy(xi + j * q_len, c.i[j], sizeof c.i[j]);
  }
}

// The four outputs from b0..b3 (already rotated), in place in c.
inline void combine(Chunk& c) {
  for (int v = 0; v < kChunk; ++v) {
    const float b0r = c.r[0][v], b0i = c.i[0][v], b1r = c.r[1][v], b1i = c.i[1][v];
    const float b2r = c.r[2][v], b2i = c.i[2][v], b3r = c.r[3][v], b3i = c.i[3][v];
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    const float ur = b1r + b3r, ui = b1i + b3i, vr = b1r - b3r, vi = b1i - b3i;
    c.r[0][v] = sr + ur;
    c.i[0][v] = si + ui;
    c.r[1][v] = sr - ur;
    c.i[1][v] = si - ui;
    c.r[2][v] = tr - vi;
    c.i[2][v] = ti + vr;
    c.r[3][v] = tr + vi;
    c.i[3][v] = ti - vr;
  }
}

void butterfly_group0(float* xr, float* xi, std::int64_t q_len) {
  Chunk c;
  for (std::int64_t q = 0; q < q_len; q += kChunk) {
    load(c, xr + q, xi + q, q_len);
    combine(c);
    store(c, xr + q, xi + q, q_len);
  }
}

void butterfly_group1(float* xr, float* xi, std::int64_t q_len) {
  const float root2 = 1.4142135f;
  Chunk c;
  for (std::int64_t q = 0; q < q_len; q += kChunk) {
    load(c, xr + q, xi + q, q_len);
    for (int v = 0; v < kChunk; ++v) {
      const float x1 = c.r[1][v], y1 = c.i[1][v], x2 = c.r[2][v], y2 = c.i[2][v];
      const float x3 = c.r[3][v], y3 = c.i[3][v];
      // b2 = i a2; b1 + b3 and b1 - b3 with w = exp(i pi/4), w^3 = exp(3 i pi/4).
      const float ur = (x1 - y1 - x3 - y3) / root2, ui = (x1 + y1 + x3 - y3) / root2;
      const float vr = (x1 - y1 + x3 + y3) / root2, vi = (x1 + y1 - x3 + y3) / root2;
      const float b0r = c.r[0][v], b0i = c.i[0][v], b2r = -y2, b2i = x2;
      const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
      c.r[0][v] = sr + ur;
      c.i[0][v] = si + ui;
      c.r[1][v] = sr - ur;
      c.i[1][v] = si - ui;
      c.r[2][v] = tr - vi;
      c.i[2][v] = ti + vr;
      c.r[3][v] = tr + vi;
      c.i[3][v] = ti - vr;
    }
    store(c, xr + q, xi + q, q_len);
  }
}

void butterfly_general(float* xr, float* xi, std::int64_t q_len, const float (&cw)[4], const float (&sw)[4]) {
  Chunk c;
  for (std::int64_t q = 0; q < q_len; q += kChunk) {
    load(c, xr + q, xi + q, q_len);
    for (int j = 1; j < 4; ++j) {
      const float cj = cw[j], sj = sw[j];
      for (int v = 0; v < kChunk; ++v) {
        const float ar = c.r[j][v], ai = c.i[j][v];
        c.r[j][v] = cj * ar - sj * ai;
        c.i[j][v] = ar * sj + ai * cj;
      }
    }
    combine(c);
    store(c, xr + q, xi + q, q_len);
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

// Where the lines of an axis come from and go to.  The first axis reads the
// caller's grid (conjugated and divided by N for direction -1) and the last
// writes it back (conjugated again); everything in between stays in the
// contiguous split work copy.
struct Pass_Context {
  Complex_SP* grid;
  std::array<std::int64_t, 3> n;
  std::array<std::int64_t, 3> stride;
  std::array<int, 3> m;
  bool scaled;
  float inv_n;  // 1/N, exact since N is a power of two: x * inv_n == x / N
  float* wr;
  float* wi;
  float* ur;
  float* ui;
  std::int64_t* rev;
};

void transform_axis(const Pass_Context& c, int d, const Tables& t) {
  const std::int64_t nd = c.n[d];
  std::int64_t p = 1;
  for (int e = 0; e < d; ++e) p *= c.n[e];
  const std::int64_t blk = p * nd;
  const std::int64_t lines = (c.n[0] * c.n[1] * c.n[2]) / nd;
  for (std::int64_t k = 0; k < nd; ++k) c.rev[k] = reversed(t, nd, k);
  float* ur = c.ur;
  float* ui = c.ui;
  std::int64_t base[kWideLanes];
  // Lanes of the work copy lie side by side when p is a multiple of the width.
  const bool contiguous = d > 0 && (p % kWideLanes) == 0;
  const std::int64_t w = contiguous ? kWideLanes : kLanes;
  for (std::int64_t l0 = 0; l0 < lines; l0 += w) {
    if (d == 0) {
      // Line l is (j2, j3) = (l mod N2, l div N2); read from the grid.
      for (std::int64_t i = 0; i < w; ++i) {
        const std::int64_t l = l0 + i;
        base[i] = (l % c.n[1]) * c.stride[1] + (l / c.n[1]) * c.stride[2];
      }
      const std::int64_t s0 = c.stride[0];
      for (std::int64_t i = 0; i < w; ++i) {
        const Complex_SP* src = c.grid + base[i];
        if (c.scaled) {
          for (std::int64_t j = 0; j < nd; ++j) {
            const Complex_SP v = src[j * s0];
            ur[j * w + i] = v.real() * c.inv_n;
            ui[j * w + i] = -v.imag() * c.inv_n;
          }
        } else {
          for (std::int64_t j = 0; j < nd; ++j) {
            const Complex_SP v = src[j * s0];
            ur[j * w + i] = v.real();
            ui[j * w + i] = v.imag();
          }
        }
      }
    } else if (contiguous) {
      const std::int64_t b0 = (l0 / p) * blk + (l0 % p);
      for (std::int64_t j = 0; j < nd; ++j) {
        std::memcpy(ur + j * w, c.wr + b0 + j * p, w * sizeof(float));
        std::memcpy(ui + j * w, c.wi + b0 + j * p, w * sizeof(float));
      }
    } else {
      for (std::int64_t i = 0; i < w; ++i) {
        const std::int64_t l = l0 + i;
        base[i] = (l / p) * blk + (l % p);
      }
      for (std::int64_t i = 0; i < w; ++i)
        for (std::int64_t j = 0; j < nd; ++j) {
          ur[j * w + i] = c.wr[base[i] + j * p];
          ui[j * w + i] = c.wi[base[i] + j * p];
        }
    }

    transform_block(ur, ui, nd * w, w, c.m[d], t);

    if (d == 2) {
      // Line l is (j1, j2) = (l mod N1, l div N1); write to the grid.
      for (std::int64_t i = 0; i < w; ++i) {
        const std::int64_t l = l0 + i;
        base[i] = (l % c.n[0]) * c.stride[0] + (l / c.n[0]) * c.stride[1];
      }
      const std::int64_t s2 = c.stride[2];
      const float sign = c.scaled ? -1.0f : 1.0f;
      for (std::int64_t k = 0; k < nd; ++k) {
        Complex_SP* dst = c.grid + c.rev[k] * s2;
        for (std::int64_t i = 0; i < w; ++i)
          dst[base[i]] = Complex_SP(ur[k * w + i], sign * ui[k * w + i]);
      }
    } else if (contiguous) {
      const std::int64_t b0 = (l0 / p) * blk + (l0 % p);
      for (std::int64_t k = 0; k < nd; ++k) {
        std::memcpy(c.wr + b0 + c.rev[k] * p, ur + k * w, w * sizeof(float));
        std::memcpy(c.wi + b0 + c.rev[k] * p, ui + k * w, w * sizeof(float));
      }
    } else {
      if (d == 0)
        for (std::int64_t i = 0; i < w; ++i) base[i] = (l0 + i) * nd;
      for (std::int64_t i = 0; i < w; ++i)
        for (std::int64_t k = 0; k < nd; ++k) {
          c.wr[base[i] + c.rev[k] * p] = ur[k * w + i];
          c.wi[base[i] + c.rev[k] * p] = ui[k * w + i];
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
    // All storage first: a failure leaves the grid untouched.
    // Real and imaginary parts share one allocation; the imaginary part
    // starts a little past the real part's end so that the two streams do
    // not fall on the same cache sets.
    const std::int64_t pad = 272;
    std::unique_ptr<float[]> work(new float[static_cast<std::size_t>(2 * total + pad)]);
    const std::int64_t nmax = *std::max_element(n.begin(), n.end());
    const std::int64_t blen = nmax * kWideLanes;
    std::vector<float> buffer(static_cast<std::size_t>(2 * blen + pad));
    std::vector<std::int64_t> rev(static_cast<std::size_t>(nmax));
    // Direction -1 transforms the conjugate divided by N and conjugates the
    // result.
    const Pass_Context c{grid,
                         n,
                         strides,
                         m,
                         scaled,
                         1.0f / static_cast<float>(total),
                         work.get(),
                         work.get() + total + pad,
                         buffer.data(),
                         buffer.data() + blen + pad,
                         rev.data()};
    for (int d = 0; d < 3; ++d) transform_axis(c, d, t);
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
