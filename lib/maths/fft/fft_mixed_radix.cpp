// Mixed-radix FFT (decimation in frequency over the factor list of the
// length, kernels for 2, 3, 4, 5 and any odd factor) and the transforms of
// arrays of rank 1 to 7 built on it.
#include "lib/maths/fft/fft.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace TELK_FFT {

int FFT_Status = 0;

namespace detail {

std::vector<std::int64_t> mixed_radix_factors(std::int64_t n, int& kt) {
  std::vector<std::int64_t> squares, free;
  std::int64_t rem = n;
  while (rem % 16 == 0) {
    squares.push_back(4);
    rem /= 16;
  }
  for (std::int64_t j = 3;; j += 2) {
    while (rem % (j * j) == 0) {
      squares.push_back(j);
      rem /= j * j;
    }
    if (j * j > rem) break;
  }
  if (rem <= 4) {
    if (rem != 1) free.push_back(rem);
  } else {
    if (rem % 4 == 0) {
      squares.push_back(2);
      rem /= 4;
    }
    for (std::int64_t j = 2; j <= rem; j = (j == 2) ? 3 : j + 2) {
      if (rem % j == 0) {
        free.push_back(j);
        rem /= j;
      }
    }
  }
  kt = static_cast<int>(squares.size());
  std::vector<std::int64_t> list = squares;
  list.insert(list.end(), free.begin(), free.end());
  list.insert(list.end(), squares.rbegin(), squares.rend());
  return list;
}

}  // namespace detail

namespace {

struct Line_View {
  Complex_SP* data;
  std::ptrdiff_t stride;
  Complex_SP& at(std::int64_t i) const { return data[i * stride]; }
};

// Plain pair of floats for the kernels: std::complex arithmetic would go
// through memory here.
struct Cx {
  float r, i;
};
inline Cx operator+(Cx a, Cx b) { return {a.r + b.r, a.i + b.i}; }
inline Cx operator-(Cx a, Cx b) { return {a.r - b.r, a.i - b.i}; }
inline Cx operator*(float s, Cx a) { return {s * a.r, s * a.i}; }
inline Cx mul(Cx a, Cx w) { return {a.r * w.r - a.i * w.i, a.r * w.i + a.i * w.r}; }
inline Cx times_i(Cx a) { return {-a.i, a.r}; }

// One pass of factor p over block length len (in elements of the dimension).
void radix_pass(const Line_View& v, std::int64_t ntotal, std::int64_t n, std::int64_t nspan,
                std::int64_t jc, std::int64_t len, std::int64_t p, bool inverse,
                const std::vector<Cx>& tw, std::vector<Cx>& work, std::vector<Cx>& rot) {
  const std::int64_t m = len / p;
  const std::int64_t step = n / len;  // rotation w^(r k) = tw[r k step]
  const float sgn = inverse ? 1.0f : -1.0f;
  const float s60 = sgn * 0.8660254f;
  const float c72 = 0.309017f, s72 = sgn * 0.9510565f;
  const float c2 = c72 * c72 - s72 * s72, s2 = 2.0f * c72 * s72;
  for (std::int64_t b = 0; b < ntotal; b += nspan) {
    for (std::int64_t j0 = 0; j0 < n; j0 += len) {
      for (std::int64_t r = 0; r < m; ++r) {
        for (std::int64_t k = 1; k < p; ++k) rot[k] = tw[r * k * step];  // r k step < n
        const bool rotate = r != 0;
        const std::int64_t base = b + jc * (j0 + r);
        const std::int64_t qstep = jc * m;
        for (std::int64_t a = 0; a < jc; ++a) {
          const std::int64_t pos0 = base + a;
          // A complex value is accessible as an array of two floats.
          auto ld = [&](std::int64_t q) {
            const float* c = reinterpret_cast<const float*>(&v.at(pos0 + q * qstep));
            return Cx{c[0], c[1]};
          };
          auto st = [&](std::int64_t q, Cx x) {
            float* c = reinterpret_cast<float*>(&v.at(pos0 + q * qstep));
            c[0] = x.r;
            c[1] = x.i;
          };
          auto out = [&](std::int64_t q, Cx x) { st(q, rotate ? mul(x, rot[q]) : x); };
          if (p == 2) {
            const Cx x0 = ld(0), x1 = ld(1);
            st(0, x0 + x1);
            out(1, x0 - x1);
          } else if (p == 4) {
            const Cx x0 = ld(0), x1 = ld(1), x2 = ld(2), x3 = ld(3);
            const Cx aa = x0 + x2, bb = x0 - x2, cc = x1 + x3, dd = x1 - x3;
            const Cx y1 = inverse ? bb + times_i(dd) : bb - times_i(dd);
            const Cx y3 = inverse ? bb - times_i(dd) : bb + times_i(dd);
            st(0, aa + cc);
            out(1, y1);
            out(2, aa - cc);
            out(3, y3);
          } else if (p == 3) {
            const Cx x0 = ld(0), x1 = ld(1), x2 = ld(2);
            const Cx t = x1 + x2;
            const Cx u = x0 - 0.5f * t;
            const Cx vv = s60 * (x1 - x2);
            st(0, x0 + t);
            out(1, u + times_i(vv));
            out(2, u - times_i(vv));
          } else if (p == 5) {
            const Cx x0 = ld(0), x1 = ld(1), x2 = ld(2), x3 = ld(3), x4 = ld(4);
            const Cx aa = x1 + x4, bb = x1 - x4, cc = x2 + x3, dd = x2 - x3;
            const Cx a1 = x0 + c72 * aa + c2 * cc, b1 = s72 * bb + s2 * dd;
            const Cx a2 = x0 + c2 * aa + c72 * cc, b2 = s2 * bb - s72 * dd;
            st(0, x0 + aa + cc);
            out(1, a1 + times_i(b1));
            out(2, a2 + times_i(b2));
            out(3, a2 - times_i(b2));
            out(4, a1 - times_i(b1));
          } else {
            // Any other odd factor: sums over the pairs q, p - q.
            const std::int64_t h = (p - 1) / 2;
            const Cx x0 = ld(0);
            Cx y0 = x0;
            for (std::int64_t q = 1; q <= h; ++q) {
              const Cx xq = ld(q), xm = ld(p - q);
              work[2 * q - 2] = xq + xm;
              work[2 * q - 1] = xq - xm;
              y0 = y0 + work[2 * q - 2];
            }
            const std::int64_t pstep = n / p;
            for (std::int64_t j = 1; j <= h; ++j) {
              Cx A = x0, B{0.0f, 0.0f};
              for (std::int64_t q = 1; q <= h; ++q) {
                const Cx w = tw[((j * q) % p) * pstep];
                A = A + w.r * work[2 * q - 2];
                B = B + w.i * work[2 * q - 1];
              }
              work[2 * h + 2 * j - 2] = A + times_i(B);
              work[2 * h + 2 * j - 1] = A - times_i(B);
            }
            st(0, y0);
            for (std::int64_t j = 1; j <= h; ++j) {
              out(j, work[2 * h + 2 * j - 2]);
              out(p - j, work[2 * h + 2 * j - 1]);
            }
          }
        }
      }
    }
  }
}

// The passes of all factors, in list order.
void FFT_Radix_Passes(const Line_View& v, std::int64_t ntotal, std::int64_t n, std::int64_t nspan,
                      std::int64_t jc, const std::vector<std::int64_t>& factors, bool inverse,
                      const std::vector<Cx>& tw, std::vector<Cx>& work,
                      std::vector<Cx>& rot) {
  std::int64_t len = n;
  for (std::int64_t p : factors) {
    radix_pass(v, ntotal, n, nspan, jc, len, p, inverse, tw, work, rot);
    len /= p;
  }
}

// Puts the digit-reversed result of the passes in natural order.
void FFT_Reorder(const Line_View& v, std::int64_t ntotal, std::int64_t n, std::int64_t nspan,
             std::int64_t jc, const std::vector<std::int64_t>& factors, std::vector<std::int64_t>& src,
             std::vector<char>& done, std::vector<Complex_SP>& run) {
  // Digit-reversed position of each frequency, by counting in the mixed
  // radix of the factor list: digit i has weight n / (F1 ... Fi).
  const std::size_t nf = factors.size();
  std::vector<std::int64_t> digit(nf, 0), weight(nf);
  std::int64_t wgt = n;
  for (std::size_t i = 0; i < nf; ++i) weight[i] = (wgt /= factors[i]);
  std::int64_t pos = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    src[k] = pos;
    for (std::size_t i = 0; i < nf; ++i) {
      if (++digit[i] < factors[i]) {
        pos += weight[i];
        break;
      }
      digit[i] = 0;
      pos -= (factors[i] - 1) * weight[i];
    }
  }
  for (std::int64_t start = 0; start < n; ++start) {
    if (done[start] || src[start] == start) {
      done[start] = 1;
      continue;
    }
    for (std::int64_t b = 0; b < ntotal; b += nspan) {
      for (std::int64_t a = 0; a < jc; ++a) run[a] = v.at(b + jc * start + a);
      std::int64_t j = start;
      while (src[j] != start) {
        for (std::int64_t a = 0; a < jc; ++a) v.at(b + jc * j + a) = v.at(b + jc * src[j] + a);
        j = src[j];
      }
      for (std::int64_t a = 0; a < jc; ++a) v.at(b + jc * j + a) = run[a];
    }
    std::int64_t j = start;
    do {
      done[j] = 1;
      j = src[j];
    } while (j != start);
  }
}

}  // namespace

void FFT_Mixed_Radix(Complex_SP* data, std::ptrdiff_t stride, std::int64_t ntotal, std::int64_t n,
                     std::int64_t nspan, bool inverse, int* status) {
  if (status) *status = 0;
  if (n < 2) return;
  if (nspan < n || nspan % n != 0 || ntotal < 0 || ntotal % nspan != 0) {
    if (status) *status = FFT_Bad_Extents;
    return;
  }
  if (ntotal == 0) return;
  try {
    int kt = 0;
    const std::vector<std::int64_t> factors = detail::mixed_radix_factors(n, kt);
    std::int64_t maxf = 0;
    for (std::int64_t f : factors) maxf = std::max(maxf, f);
    // Rotation table exp(s 2 pi i t / n), t = 0..n-1, in double then rounded.
    std::vector<Cx> tw(static_cast<std::size_t>(n));
    const double sgn = inverse ? 1.0 : -1.0;
    const double two_pi = 6.283185307179586;
    // Direct values every 32 entries, products with the first rotation in
    // between (all in double, far below single-precision rounding).
    const double ang1 = two_pi / static_cast<double>(n);
    const std::complex<double> w1(std::cos(ang1), sgn * std::sin(ang1));
    std::complex<double> wt(1.0, 0.0);
    for (std::int64_t t = 0; t < n; ++t) {
      if (t % 32 == 0) {
        const double ang = two_pi * static_cast<double>(t) / static_cast<double>(n);
        wt = std::complex<double>(std::cos(ang), sgn * std::sin(ang));
      }
      tw[t] = Cx{static_cast<float>(wt.real()), static_cast<float>(wt.imag())};
      wt *= w1;
    }
    std::vector<Cx> work(static_cast<std::size_t>(2 * maxf));
    std::vector<Cx> rot(static_cast<std::size_t>(maxf));
    // All storage, that of the reordering included, before the data change.
    std::vector<std::int64_t> src(static_cast<std::size_t>(n));
    std::vector<char> done(static_cast<std::size_t>(n), 0);
    std::vector<Complex_SP> run(static_cast<std::size_t>(nspan / n));

    const Line_View v{data, stride};
    const std::int64_t jc = nspan / n;
    FFT_Radix_Passes(v, ntotal, n, nspan, jc, factors, inverse, tw, work, rot);
    FFT_Reorder(v, ntotal, n, nspan, jc, factors, src, done, run);
  } catch (const std::exception&) {
    if (status) *status = FFT_Storage_Failure;
  }
}

void FFT_Mixed_Radix(std::span<Complex_SP> data, std::int64_t ntotal, std::int64_t n, std::int64_t nspan,
                     bool inverse, int* status) {
  if (ntotal > static_cast<std::int64_t>(data.size())) {
    if (status) *status = FFT_Bad_Extents;
    return;
  }
  FFT_Mixed_Radix(data.data(), 1, ntotal, n, nspan, inverse, status);
}

// ---------------------------------------------------------------------------
namespace {

// Product of a shape in 64 bits; -1 on overflow or a negative extent.
std::int64_t shape_product(std::span<const std::int64_t> shape) {
  std::int64_t prod = 1;
  for (std::int64_t e : shape) {
    if (e < 0) return -1;
    if (e != 0 && prod > std::numeric_limits<std::int64_t>::max() / e) return -1;
    prod *= e;
  }
  return prod;
}

std::vector<int> dimension_list(std::optional<std::span<const int>> dims, std::size_t max_entries,
                                std::size_t rank) {
  std::vector<int> list;
  if (!dims) {
    for (std::size_t d = 1; d <= rank; ++d) list.push_back(static_cast<int>(d));
    return list;
  }
  const std::size_t use = std::min(dims->size(), max_entries);
  for (std::size_t i = 0; i < use; ++i) {
    const int d = (*dims)[i];
    if (d >= 1 && static_cast<std::size_t>(d) <= rank) list.push_back(d);  // others ignored
  }
  return list;
}

// Scales by 1/sqrt(N) and transforms the listed dimensions.  status_out is
// the status passed to the core (may be null); stop_on_failure tells whether
// a non-zero status ends the loop.
void transform_listed(Complex_SP* data, std::ptrdiff_t stride, std::int64_t ntotal,
                      std::span<const std::int64_t> shape, const std::vector<int>& list, bool inverse,
                      int* status_out) {
  if (list.empty()) return;
  // N in double: a list that repeats dimensions may exceed 64 bits.
  double nprod = 1.0;
  for (int d : list) nprod *= static_cast<double>(shape[d - 1]);
  if (ntotal == 0) {
    if (status_out) *status_out = 0;
    return;
  }
  const float scale = std::sqrt(1.0f / static_cast<float>(nprod));
  for (std::int64_t i = 0; i < ntotal; ++i) {
    Complex_SP& c = data[i * stride];
    c = Complex_SP(c.real() * scale, c.imag() * scale);
  }
  for (int d : list) {
    std::int64_t nspan = 1;
    for (int e = 0; e < d; ++e) nspan *= shape[e];
    FFT_Mixed_Radix(data, stride, ntotal, shape[d - 1], nspan, inverse, status_out);
    if (status_out && *status_out != 0) break;
  }
}

template <std::size_t Rank>
Complex_Array<Rank> fft_nd(const Complex_Array<Rank>& a, std::optional<std::span<const int>> dims,
                           std::optional<bool> inverse) {
  Complex_Array<Rank> out = a;
  const std::int64_t ntotal = shape_product(a.shape);
  if (ntotal < 0 || ntotal != static_cast<std::int64_t>(a.values.size())) {
    FFT_Status = FFT_Bad_Extents;
    return out;
  }
  const std::vector<int> list = dimension_list(dims, Rank, Rank);
  transform_listed(out.values.data(), 1, ntotal, a.shape, list, inverse.value_or(false), &FFT_Status);
  return out;
}

}  // namespace

std::vector<Complex_SP> FFT_1D(const Complex_SP* x, std::int64_t n, std::ptrdiff_t stride,
                               std::optional<std::span<const int>> dims, std::optional<bool> inverse) {
  if (n < 0) n = 0;
  std::vector<Complex_SP> out;
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::exception&) {
    FFT_Status = FFT_Storage_Failure;
    return {};
  }
  for (std::int64_t i = 0; i < n; ++i) out[i] = x[i * stride];
  const std::array<std::int64_t, 1> shape{n};
  const std::vector<int> list = dimension_list(dims, 1, 1);
  transform_listed(out.data(), 1, n, shape, list, inverse.value_or(false), &FFT_Status);
  return out;
}

std::vector<Complex_SP> FFT_1D(const std::vector<Complex_SP>& x, std::optional<std::span<const int>> dims,
                               std::optional<bool> inverse) {
  return FFT_1D(x.data(), static_cast<std::int64_t>(x.size()), 1, dims, inverse);
}

Complex_Array<2> FFT_2D(const Complex_Array<2>& a, std::optional<std::span<const int>> dims,
                        std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}
Complex_Array<3> FFT_3D_Mixed(const Complex_Array<3>& a, std::optional<std::span<const int>> dims,
                              std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}
Complex_Array<4> FFT_4D(const Complex_Array<4>& a, std::optional<std::span<const int>> dims,
                        std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}
Complex_Array<5> FFT_5D(const Complex_Array<5>& a, std::optional<std::span<const int>> dims,
                        std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}
Complex_Array<6> FFT_6D(const Complex_Array<6>& a, std::optional<std::span<const int>> dims,
                        std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}
Complex_Array<7> FFT_7D(const Complex_Array<7>& a, std::optional<std::span<const int>> dims,
                        std::optional<bool> inverse) {
  return fft_nd(a, dims, inverse);
}

void FFT_In_Place(Complex_SP* data, std::int64_t count, std::ptrdiff_t stride,
                  std::span<const std::int64_t> shape, std::optional<std::span<const int>> dims,
                  std::optional<bool> inverse, int* status) {
  const std::int64_t ntotal = shape_product(shape);
  if (ntotal < 0 || ntotal > count) {
    if (status) *status = FFT_Bad_Extents;
    return;
  }
  const std::vector<int> list = dimension_list(dims, shape.size(), shape.size());
  transform_listed(data, stride, ntotal, shape, list, inverse.value_or(false), status);
}

void FFT_In_Place(std::span<Complex_SP> data, std::span<const std::int64_t> shape,
                  std::optional<std::span<const int>> dims, std::optional<bool> inverse, int* status) {
  FFT_In_Place(data.data(), static_cast<std::int64_t>(data.size()), 1, shape, dims, inverse, status);
}

}  // namespace TELK_FFT
