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
#include <exception>

namespace TELK_FFT {
namespace {

constexpr std::int64_t kLanes = 16;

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

// One radix-4 group: the four quarters of L = 4Q values starting at re/im,
// with twiddle factors w, w^2, w^3 (or the fixed groups 0 and 1).
inline void butterfly_group0(float* xr, float* xi, std::int64_t q_len) {
  float* x0r = xr;
  float* x0i = xi;
  float* x1r = xr + q_len;
  float* x1i = xi + q_len;
  float* x2r = xr + 2 * q_len;
  float* x2i = xi + 2 * q_len;
  float* x3r = xr + 3 * q_len;
  float* x3i = xi + 3 * q_len;
  for (std::int64_t q = 0; q < q_len; ++q) {
    const float b0r = x0r[q], b0i = x0i[q], b1r = x1r[q], b1i = x1i[q];
    const float b2r = x2r[q], b2i = x2i[q], b3r = x3r[q], b3i = x3i[q];
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    const float ur = b1r + b3r, ui = b1i + b3i, vr = b1r - b3r, vi = b1i - b3i;
    x0r[q] = sr + ur;
    x0i[q] = si + ui;
    x1r[q] = sr - ur;
    x1i[q] = si - ui;
    x2r[q] = tr - vi;
    x2i[q] = ti + vr;
    x3r[q] = tr + vi;
    x3i[q] = ti - vr;
  }
}

inline void butterfly_group1(float* xr, float* xi, std::int64_t q_len) {
  float* x0r = xr;
  float* x0i = xi;
  float* x1r = xr + q_len;
  float* x1i = xi + q_len;
  float* x2r = xr + 2 * q_len;
  float* x2i = xi + 2 * q_len;
  float* x3r = xr + 3 * q_len;
  float* x3i = xi + 3 * q_len;
  const float root2 = 1.4142135f;
  for (std::int64_t q = 0; q < q_len; ++q) {
    const float b0r = x0r[q], b0i = x0i[q];
    const float x1 = x1r[q], y1 = x1i[q], x3 = x3r[q], y3 = x3i[q];
    const float b2r = -x2i[q], b2i = x2r[q];
    const float ur = (x1 - y1 - x3 - y3) / root2, ui = (x1 + y1 + x3 - y3) / root2;
    const float vr = (x1 - y1 + x3 + y3) / root2, vi = (x1 + y1 - x3 + y3) / root2;
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    x0r[q] = sr + ur;
    x0i[q] = si + ui;
    x1r[q] = sr - ur;
    x1i[q] = si - ui;
    x2r[q] = tr - vi;
    x2i[q] = ti + vr;
    x3r[q] = tr + vi;
    x3i[q] = ti - vr;
  }
}

inline void butterfly_general(float* xr, float* xi, std::int64_t q_len,
                              float c1, float s1, float c2, float s2, float c3, float s3) {
  float* x0r = xr;
  float* x0i = xi;
  float* x1r = xr + q_len;
  float* x1i = xi + q_len;
  float* x2r = xr + 2 * q_len;
  float* x2i = xi + 2 * q_len;
  float* x3r = xr + 3 * q_len;
  float* x3i = xi + 3 * q_len;
  for (std::int64_t q = 0; q < q_len; ++q) {
    const float b0r = x0r[q], b0i = x0i[q];
    const float a1r = x1r[q], a1i = x1i[q], a2r = x2r[q], a2i = x2i[q], a3r = x3r[q], a3i = x3i[q];
    const float b1r = c1 * a1r - s1 * a1i, b1i = a1r * s1 + a1i * c1;
    const float b2r = c2 * a2r - s2 * a2i, b2i = a2r * s2 + a2i * c2;
    const float b3r = c3 * a3r - s3 * a3i, b3i = a3r * s3 + a3i * c3;
    const float sr = b0r + b2r, si = b0i + b2i, tr = b0r - b2r, ti = b0i - b2i;
    const float ur = b1r + b3r, ui = b1i + b3i, vr = b1r - b3r, vi = b1i - b3i;
    x0r[q] = sr + ur;
    x0i[q] = si + ui;
    x1r[q] = sr - ur;
    x1i[q] = si - ui;
    x2r[q] = tr - vi;
    x2i[q] = ti + vr;
    x3r[q] = tr + vi;
    x3i[q] = ti - vr;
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
        butterfly_general(xr, xi, q_len, c1, s1, c2, s2, c3, s3);
      }
    }
    len = q_len;
    groups *= 4;
  }
}

// Transforms axis d of the work copy (sizes n, exponents m).
void transform_axis(std::vector<float>& re, std::vector<float>& im, const std::array<std::int64_t, 3>& n,
                    const std::array<int, 3>& m, int d, const Tables& t, std::vector<float>& br,
                    std::vector<float>& bi, std::vector<std::int64_t>& rev) {
  const std::int64_t nd = n[d];
  std::int64_t p = 1;
  for (int e = 0; e < d; ++e) p *= n[e];
  const std::int64_t blk = p * nd;
  const std::int64_t lines = (n[0] * n[1] * n[2]) / nd;
  for (std::int64_t k = 0; k < nd; ++k) rev[k] = reversed(t, nd, k);
  float* wr = re.data();
  float* wi = im.data();
  float* ur = br.data();
  float* ui = bi.data();
  std::int64_t base[kLanes];
  for (std::int64_t l0 = 0; l0 < lines; l0 += kLanes) {
    const bool contiguous = (p % kLanes) == 0;
    for (std::int64_t i = 0; i < kLanes; ++i) {
      const std::int64_t l = l0 + i;
      base[i] = (l / p) * blk + (l % p);
    }
    if (contiguous) {
      const std::int64_t b0 = base[0];
      for (std::int64_t j = 0; j < nd; ++j) {
        const float* sr = wr + b0 + j * p;
        const float* si = wi + b0 + j * p;
        for (std::int64_t i = 0; i < kLanes; ++i) {
          ur[j * kLanes + i] = sr[i];
          ui[j * kLanes + i] = si[i];
        }
      }
    } else {
      for (std::int64_t i = 0; i < kLanes; ++i)
        for (std::int64_t j = 0; j < nd; ++j) {
          ur[j * kLanes + i] = wr[base[i] + j * p];
          ui[j * kLanes + i] = wi[base[i] + j * p];
        }
    }
    transform_block(ur, ui, nd * kLanes, kLanes, m[d], t);
    if (contiguous) {
      const std::int64_t b0 = base[0];
      for (std::int64_t k = 0; k < nd; ++k) {
        float* dr = wr + b0 + rev[k] * p;
        float* di = wi + b0 + rev[k] * p;
        for (std::int64_t i = 0; i < kLanes; ++i) {
          dr[i] = ur[k * kLanes + i];
          di[i] = ui[k * kLanes + i];
        }
      }
    } else {
      for (std::int64_t i = 0; i < kLanes; ++i)
        for (std::int64_t k = 0; k < nd; ++k) {
          wr[base[i] + rev[k] * p] = ur[k * kLanes + i];
          wi[base[i] + rev[k] * p] = ui[k * kLanes + i];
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
    std::vector<float> re(static_cast<std::size_t>(total)), im(static_cast<std::size_t>(total));
    const std::int64_t nmax = *std::max_element(n.begin(), n.end());
    std::vector<float> br(static_cast<std::size_t>(nmax * kLanes)), bi(br.size());
    std::vector<std::int64_t> rev(static_cast<std::size_t>(nmax));

    // Gather; direction -1 transforms the conjugate divided by N.
    const float fn = static_cast<float>(total);
    for (std::int64_t j3 = 0; j3 < n[2]; ++j3)
      for (std::int64_t j2 = 0; j2 < n[1]; ++j2) {
        const Complex_SP* src = grid + j2 * strides[1] + j3 * strides[2];
        const std::int64_t off = n[0] * (j2 + n[1] * j3);
        float* dr = re.data() + off;
        float* di = im.data() + off;
        if (scaled) {
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) {
            const Complex_SP v = src[j1 * strides[0]];
            dr[j1] = v.real() / fn;
            di[j1] = -v.imag() / fn;
          }
        } else {
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) {
            const Complex_SP v = src[j1 * strides[0]];
            dr[j1] = v.real();
            di[j1] = v.imag();
          }
        }
      }

    for (int d = 0; d < 3; ++d) transform_axis(re, im, n, m, d, t, br, bi, rev);

    for (std::int64_t j3 = 0; j3 < n[2]; ++j3)
      for (std::int64_t j2 = 0; j2 < n[1]; ++j2) {
        Complex_SP* dst = grid + j2 * strides[1] + j3 * strides[2];
        const std::int64_t off = n[0] * (j2 + n[1] * j3);
        const float* sr = re.data() + off;
        const float* si = im.data() + off;
        if (scaled) {
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) dst[j1 * strides[0]] = Complex_SP(sr[j1], -si[j1]);
        } else {
          for (std::int64_t j1 = 0; j1 < n[0]; ++j1) dst[j1 * strides[0]] = Complex_SP(sr[j1], si[j1]);
        }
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
