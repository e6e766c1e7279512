/*
 * Random deviates from continuous and discrete distributions, all fed by one process-wide uniform
 * stream that starts from default seeds on first use and can be reseeded. The samplers turn
 * uniforms into deviates by inversion, rejection or ratio of uniforms. Several keep their set-up
 * constants in a file-level set, so a sequence starts with first true and continues with first
 * false and the same parameters. Parameter errors go to Err_Random and Err_Random_Message, and the
 * output is then left as the caller had it. Stream and saved sets are shared without locking, so
 * calls from several threads must be serialised by the caller.
 */
#include "lib/maths/random/random_deviates.h"

#include "lib/maths/strings/fortran_io.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

namespace TELK_Random_Deviates {

bool Err_Random = false;
std::string Err_Random_Message;

void Init_Err_Random() {
  Err_Random = false;
  Err_Random_Message.clear();
}

namespace {

constexpr float vsmall = 1.1754944e-38f;
constexpr float vlarge = 3.4028235e38f;

void fail(const char* msg) {
  Err_Random = true;
  Err_Random_Message = msg;
  if (Err_Random_Message.size() > 150) Err_Random_Message.resize(150);
}

// Truncation toward zero and nearest integer (halves away from zero), both
// saturating at the 32-bit range; not-a-number gives 0.
int trunc_int(double v) {
  // The range and not-a-number tests come first because converting a double that does not fit an
  // int is undefined behaviour in C++.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
int nint_int(double v) { return trunc_int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// ---- xoshiro128** -------------------------------------------------------
struct Stream {
  // s is the running generator state. seeds holds the four integers it was last built from, and
  // drawing numbers does not change them.
  std::array<std::uint32_t, 4> s{};
  std::vector<int> seeds;
};

// Advances x through the reference before mixing, so successive calls on the same x give different
// words.
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr std::array<int, 4> default_seeds{20011, 31415, 27182, 16180};

void install(Stream& st, std::span<const int> seeds) {
  // Missing seeds count as 0 and those past the fourth are ignored, so a span of any length is
  // accepted.
  st.seeds.assign(4, 0);
  for (std::size_t i = 0; i < seeds.size() && i < 4; ++i) st.seeds[i] = seeds[i];
  // Any four integers (all zero included) give a valid, well-mixed state.
  std::uint64_t x = 0;
  // The multiplication before each exclusive-or makes the order of the seeds matter: 1, 2, 3, 4
  // folds differently from 4, 3, 2, 1.
  for (int v : st.seeds) x = x * 0x100000001B3ull ^ static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; i += 2) {
    std::uint64_t z = splitmix64(x);
    st.s[i] = static_cast<std::uint32_t>(z);
    st.s[i + 1] = static_cast<std::uint32_t>(z >> 32);
  }
  // An all-zero state would be a fixed point: the shifts, rotations and exclusive-ors of
  // uniform_random would keep it at zero for good.
  if ((st.s[0] | st.s[1] | st.s[2] | st.s[3]) == 0) st.s[0] = 1;
}

// The function-local static installs the default seeds on first use, so a draw works without any
// seeding call, even during static initialisation elsewhere.
Stream& stream() {
  static Stream st = [] {
    Stream s;
    install(s, default_seeds);
    return s;
  }();
  return st;
}

// k must be 1 to 31; with 0 the right shift would be by 32, which is undefined for a 32-bit word.
inline std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// ---- saved sets ---------------------------------------------------------
// Each set remembers whether it holds a completed set-up; a call with first
// false on a set that holds none sets it up as if first were true.
struct GammaLarge { bool ready = false; float b = 0, h = 0; } g_large;
struct GammaSmall { bool ready = false; float a = 0, p = 0, c = 0, uf = 0, vr = 0, d = 0; } g_small;
struct Beta { bool ready = false; bool swap = false; float d = 0, f = 0, h = 0, t = 0, c = 0; } g_beta;
struct InvGauss { bool ready = false; float a = 0, c = 0, d = 0, e = 0; } g_invg;
// Only the size is kept here. The factor itself lives in the caller's array f, which must survive
// unchanged between calls.
struct MultiNormal { bool ready = false; int n = 0; } g_mvn;
// No ready flag is needed: m = 0 marks an empty set, because random_Student_t refuses m <= 0
// before it looks here.
struct StudentT { int m = 0; float s = 0, c = 0, a = 0, f = 0, g = 0; } g_t;
struct VonMises {
  bool ready = false;
  int nk = 0;
  std::array<float, 21> theta{};
  std::array<float, 21> p{};  // p[1..20]
} g_vm;
struct BinModal { bool ready = false; int r0 = 0; float p_r = 0, odds = 0; } g_bmod;
struct Binomial {
  bool ready = false;
  float p = 0, q = 0, xnp = 0;
  int m = 0;
  float fm = 0, xnpq = 0, p1 = 0, xm = 0, xl = 0, xr = 0, c = 0, xll = 0, xlr = 0, p2 = 0, p3 = 0,
        p4 = 0;
  float qn = 0, r = 0, g = 0;
} g_bin;

}  // namespace

// ---- uniform stream ------------------------------------------------------

float uniform_random() {
  // The result runs from 2^-24 to 1 - 2^-24, so both 0 and 1 are excluded. The samplers can
  // therefore take log(u), log(1 - u) or divide by u without meeting an infinity.
  auto& s = stream().s;
  const std::uint32_t result = rotl(s[1] * 5u, 7) * 9u;
  const std::uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = rotl(s[3], 11);
  // (k + 0.5) / 2^23 with k the 23 high bits: exact in single precision.
  return (static_cast<float>(result >> 9) + 0.5f) * (1.0f / 8388608.0f);
}

int random_seed_count() { return 4; }

void set_random_seeds(std::span<const int> seeds) { install(stream(), seeds); }

// Returns the seeds last installed, not the current position. Installing them again restarts the
// sequence from its beginning rather than continuing it.
std::vector<int> get_random_seeds() { return stream().seeds; }

void set_random_seeds_default() { install(stream(), default_seeds); }

// ---- continuous distributions ------------------------------------------

void random_normal(float& fn_val) {
  // Ratio of uniforms: v / u is normal when the point satisfies v^2 < -4 u^2 ln u. The quadratic q
  // brackets that curve, so points below r1 are accepted and points above r2 rejected without a
  // logarithm; just the thin band between them needs the exact test.
  constexpr float s = 0.449871f, t = -0.386595f, a = 0.19600f, b = 0.25472f, r1 = 0.27597f,
                  r2 = 0.27846f;
  float u, v;
  for (;;) {
    u = uniform_random();
    v = uniform_random();
    v = 1.7156f * (v - 0.5f);
    const float x = u - s;
    const float y = std::fabs(v) - t;
    const float q = x * x + y * (a * y - b * x);
    if (q < r1) break;
    if (q > r2) continue;
    if (v * v < -4.0f * std::log(u) * u * u) break;
  }
  fn_val = v / u;
}

// Method 2 is Box-Muller using the cosine half alone, so nothing is carried over to the next call.
// Method 3 is the plain ratio of uniforms, with 0.8577639 = sqrt(2/e) as the bound on v. Any other
// method leaves fn_val unchanged.
void random_normal_method(int method, float& fn_val) {
  if (method == 2) {
    const float u1 = uniform_random();
    const float u2 = uniform_random();
    fn_val = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  } else if (method == 3) {
    float u, x;
    do {
      u = uniform_random();
      const float v = uniform_random();
      x = (2.0f * v - 1.0f) * 0.8577639f;
    } while (-std::log(u) < 0.25f * x * x / (u * u));
    fn_val = x / u;
  }
}

void random_exponential(float& fn_val) {
  float u;
  do u = uniform_random();
  while (u <= 0.0f);
  fn_val = -std::log(u);
}

// Rejection from a scaled t distribution with two degrees of freedom centred on the mode b = s -
// 1. For s = 2, b = 1 and h = sqrt(5.25) = 2.291; r = 0.8 gives g = 0.16, f = 1.718 and the
// candidate x = 2.718.
void random_gamma_large_shape(float s, bool first, float& fn_val) {
  Init_Err_Random();
  if (s <= 1.0f) {
    g_large.ready = false;
    fail("Impermissible Shape Parameter Value");
    return;
  }
  // Once the set is ready and first is false, s is checked but otherwise ignored: the saved b and
  // h decide the distribution. A changed shape needs first = true.
  if (first || !g_large.ready) {
    g_large.b = s - 1.0f;
    g_large.h = std::sqrt(3.0f * s - 0.75f);
    g_large.ready = true;
  }
  const float b = g_large.b, h = g_large.h;
  float x;
  for (;;) {
    float r = uniform_random();
    const float g = r - r * r;
    if (g <= 0.0f) continue;
    const float f = (r - 0.5f) * h / std::sqrt(g);
    x = b + f;
    if (x <= 0.0f) continue;
    r = uniform_random();
    const float d = 64.0f * g * (r * g) * (r * g);
    if (d <= 0.0f) break;
    // This test settles many candidates without a logarithm; the next line is the exact one.
    // Dividing by b there is valid because s > 1 makes b positive.
    if (d * x < x - 2.0f * f * f) break;
    if (std::log(d) < 2.0f * (b * std::log(x / b) - f)) break;
  }
  fn_val = x;
}

// Candidates come from a power law below a = 1 - s and an exponential tail above it, chosen by
// comparing r with p. For s = 0.5, a = 0.5 and p = 0.622; r = 0.311 is half of p, so x = 0.5 *
// 0.5^2 = 0.125.
void random_gamma_small_shape(float s, bool first, float& fn_val) {
  Init_Err_Random();
  if (s <= 0.0f || s >= 1.0f) {
    g_small.ready = false;
    fail("Shape Parameter Value Outside Permitted Range");
    return;
  }
  if (first || !g_small.ready) {
    g_small.ready = false;
    g_small.a = 1.0f - s;
    g_small.p = g_small.a / (g_small.a + s * std::exp(-g_small.a));
    if (s < vsmall) {
      fail("Shape Parameter Value Too Small");
      return;
    }
    g_small.c = 1.0f / s;
    // Below uf the power law would give an x smaller than the least normal float, so the draw
    // returns 0 instead.
    g_small.uf = g_small.p * std::pow(vsmall / g_small.a, s);
    g_small.vr = 1.0f - vsmall;
    g_small.d = g_small.a * std::log(g_small.a);
    g_small.ready = true;
  }
  const GammaSmall& k = g_small;
  float x, w;
  for (;;) {
    float r = uniform_random();
    if (r >= k.vr) continue;
    if (r > k.p) {
      x = k.a - std::log((1.0f - r) / (1.0f - k.p));
      w = k.a * std::log(x) - k.d;
    } else if (r > k.uf) {
      x = k.a * std::pow(r / k.p, k.c);
      w = x;
    } else {
      fn_val = 0.0f;
      return;
    }
    r = uniform_random();
    // Accepts with probability exp(-w). Since exp(-w) >= 1 - w, an r below 1 - w passes at once;
    // for the rest, r (w + 1) >= 1 is a certain rejection and the logarithm decides what remains.
    // With w = 0.125, r up to 0.875 passes directly and r from 0.889 up fails directly.
    if (1.0f - r <= w && r > 0.0f) {
      if (r * (w + 1.0f) >= 1.0f) continue;
      if (-std::log(r) <= w) continue;
    }
    break;
  }
  fn_val = x;
}

namespace {
// The gamma dispatch shared by random_gamma and random_chi_square; the error
// state is already clear and s > 0.
void gamma_by_shape(float s, bool first, float& fn_val) {
  // Shape exactly 1 must go to the exponential, as both other routines refuse it. random_gamma and
  // random_chi_square share the same saved sets, so a caller switching between them with different
  // shapes has to pass first = true.
  if (s > 1.0f)
    random_gamma_large_shape(s, first, fn_val);
  else if (s < 1.0f)
    random_gamma_small_shape(s, first, fn_val);
  else
    random_exponential(fn_val);
}
}  // namespace

void random_gamma(float s, bool first, float& fn_val) {
  Init_Err_Random();
  if (s <= 0.0f) {
    fail("Shape Parameter Value Must Be Positive");
    return;
  }
  gamma_by_shape(s, first, fn_val);
}

void random_chi_square(int ndf, bool first, float& fn_val) {
  // A chi-square deviate is twice a gamma deviate of shape ndf / 2: ndf = 5 gives shape 2.5, and
  // ndf = 2 gives shape 1, a doubled exponential. The doubling is skipped on error so that fn_val
  // stays untouched.
  const float s = 0.5f * static_cast<float>(ndf);
  Init_Err_Random();
  if (s <= 0.0f) {
    fail("Shape Parameter Value Must Be Positive");
    return;
  }
  gamma_by_shape(s, first, fn_val);
  if (!Err_Random) fn_val = 2.0f * fn_val;
}

void random_beta(float aa, float bb, bool first, float& fn_val) {
  constexpr float aln4 = 1.3862944f;
  Init_Err_Random();
  if (aa <= 0.0f || bb <= 0.0f) {
    g_beta.ready = false;
    fail("Impermissible Shape Parameter Value(s)");
    return;
  }
  if (first || !g_beta.ready) {
    float a = aa, b = bb;
    // The set-up works with a >= b; the swap is undone at the end by returning 1 - x. With b > 1
    // this also makes f - 2 positive, as the square root below needs.
    g_beta.swap = b > a;
    if (g_beta.swap) std::swap(a, b);
    g_beta.d = a / b;
    g_beta.f = a + b;
    if (b > 1.0f) {
      g_beta.h = std::sqrt((2.0f * a * b - g_beta.f) / (g_beta.f - 2.0f));
      g_beta.t = 1.0f;
    } else {
      g_beta.h = b;
      // At r = t the ratio y = d * exp(x) reaches vlarge. Larger r would overflow it, so the draw
      // treats y / (1 + y) as 1 there. For b > 1, t = 1 and that branch is not reached, because r
      // stays below 1.
      g_beta.t = 1.0f / (1.0f + std::pow(a / (vlarge * b), b));
    }
    g_beta.c = a + g_beta.h;
    g_beta.ready = true;
  }
  const Beta& k = g_beta;
  for (;;) {
    const float r = uniform_random();
    float x = uniform_random();
    const float s = r * r * x;
    if (r < vsmall || s <= 0.0f) continue;
    if (r < k.t) {
      x = std::log(r / (1.0f - r)) / k.h;
      const float y = k.d * std::exp(x);
      const float z = k.c * x + k.f * std::log((1.0f + k.d) / (1.0f + y)) - aln4;
      // Both shortcuts follow from 1 - 1/s <= log(s) <= s - 1: s - 1 <= z accepts outright and s -
      // s z > 1 rejects outright, leaving the logarithm for the cases between.
      if (s - 1.0f > z) {
        if (s - s * z > 1.0f) continue;
        if (std::log(s) > z) continue;
      }
      fn_val = y / (1.0f + y);
    } else {
      if (4.0f * s > std::pow(1.0f + 1.0f / k.d, k.f)) continue;
      fn_val = 1.0f;
    }
    break;
  }
  if (k.swap) fn_val = 1.0f - fn_val;
}

void random_Student_t(int m, float& fn_val) {
  Init_Err_Random();
  if (m <= 0) {
    fail("Impermissible Degrees Of Freedom");
    return;
  }
  StudentT& k = g_t;
  // The constants are rebuilt whenever m differs from the saved value, so this routine needs no
  // first flag. m is stored last, after the others are complete.
  if (m != k.m) {
    k.s = static_cast<float>(m);
    k.c = -0.25f * (k.s + 1.0f);
    k.a = 4.0f / std::pow(1.0f + 1.0f / k.s, k.c);
    k.f = 16.0f / k.a;
    if (m > 1) {
      const float g = k.s - 1.0f;
      // k.g is the largest value of |x| times the square root of the unnormalised density, reached
      // at x^2 = 2m / (m - 1). For m = 1 that point moves to infinity and the bound tends to 1,
      // hence the separate branch.
      k.g = std::pow((k.s + 1.0f) / g, k.c) * std::sqrt((k.s + k.s) / g);
    } else {
      k.g = 1.0f;
    }
    k.m = m;
  }
  float x;
  for (;;) {
    const float r = uniform_random();
    if (r <= 0.0f) continue;
    float v = uniform_random();
    x = (2.0f * v - 1.0f) * k.g / r;
    v = x * x;
    if (v > 5.0f - k.a * r) {
      // The quick rejection r (v + 3) > f bounds the density only from three
      // degrees of freedom on; below that it would cut the tails.
      if (m >= 3 && r * (v + 3.0f) > k.f) continue;
      if (r > std::pow(1.0f + v / k.s, k.c)) continue;
    }
    break;
  }
  fn_val = x;
}

void random_Cauchy(float& fn_val) {
  for (;;) {
    // The ratio of the coordinates of a point uniform in the unit disc is Cauchy distributed.
    // Points outside the disc are redrawn because the corners of the square would favour the
    // diagonals.
    const float x = 2.0f * (uniform_random() - 0.5f);
    const float y = 2.0f * (uniform_random() - 0.5f);
    if (std::fabs(y) < vsmall) continue;
    if (x * x + y * y < 1.0f) {
      fn_val = x / y;
      return;
    }
  }
}

void random_Weibull(float a, float& fn_val) {
  float u;
  do u = uniform_random();
  while (u <= 0.0f);
  // Inverts the survival function exp(-x^a): for a = 2 and u = exp(-4) the result is 4^(1/2) = 2.
  fn_val = std::pow(-std::log(u), 1.0f / a);
}

// Ratio of uniforms for a density proportional to x^(h-1) exp(-b (x + 1/x) / 2). For h = 1 and b =
// 2 the mode xm is 1 and the constants are d = 0, e = -0.5, c = 1, a = 1.596.
void random_inverse_Gauss(float h, float b, bool first, float& fn_val) {
  Init_Err_Random();
  if (h < 0.0f || b <= 0.0f) {
    g_invg.ready = false;
    fail("Impermissible Distribution Parameter Values");
    return;
  }
  InvGauss& k = g_invg;
  if (first || !k.ready) {
    // The set is marked unready first and filled only after every check has passed, so a failed
    // set-up cannot be used by a later call with first false.
    k.ready = false;
    if (h > 0.25f * b * std::sqrt(vlarge)) {
      fail("The Ratio H:B Is Too Small");
      return;
    }
    float d = h + 1.0f;
    float e = b * b;
    const float ym = (std::sqrt(d * d + e) - d) / b;
    if (ym < vsmall) {
      fail("The Value Of B Is Too Small");
      return;
    }
    d = h - 1.0f;
    const float xm = (d + std::sqrt(d * d + e)) / b;
    d = 0.5f * d;
    e = -0.25f * b;
    const float r = xm + 1.0f / xm;
    const float w = xm * ym;
    const float a = std::pow(w, -0.5f * h) * std::sqrt(xm / ym) * std::exp(-e * (r - ym - 1.0f / ym));
    if (a < vsmall) {
      fail("The Value Of H Is Too Large");
      return;
    }
    k.a = a;
    // c makes the right side of the acceptance test zero at the mode xm, which scales the peak of
    // the square-root density to 1, the upper limit of r1.
    k.c = -d * std::log(xm) - e * r;
    k.d = d;
    k.e = e;
    k.ready = true;
  }
  float x;
  for (;;) {
    const float r1 = uniform_random();
    if (r1 <= 0.0f) continue;
    const float r2 = uniform_random();
    x = k.a * r2 / r1;
    if (x <= 0.0f) continue;
    if (std::log(r1) < k.d * std::log(x) + k.e * (x + 1.0f / x) + k.c) break;
  }
  fn_val = x;
}

// Computes x = h + L z, where L is the Cholesky factor of the covariance and z holds independent
// normals. d is the upper triangle packed by columns and f receives L packed by columns; for n = 3
// each takes 6 values, and L(2,2) sits at f[3]. An indefinite covariance is reported through ier =
// 1, not Err_Random, and n < 1 leaves ier unset.
void random_multivariate_normal(int n, std::span<const float> h, std::span<const float> d,
                                std::span<float> f, bool first, std::span<float> x, int& ier) {
  Init_Err_Random();
  if (n < 1) {
    fail("Size Of Vector Is Non Positive");
    return;
  }
  if (first || !g_mvn.ready) {
    g_mvn.ready = false;
    g_mvn.n = n;
    const int N = n;
    // covariance(i, j), i <= j, 1-based; factor L(i, j), j <= i, 1-based
    auto cov = [&](int i, int j) { return d[static_cast<std::size_t>(j * (j - 1) / 2 + i - 1)]; };
    auto L = [&](int i, int j) -> float& {
      return f[static_cast<std::size_t>((j - 1) * (2 * N - j) / 2 + i - 1)];
    };
    if (d[0] < 0.0f) {
      ier = 1;
      return;
    }
    L(1, 1) = std::sqrt(d[0]);
    for (int j = 2; j <= n; ++j) L(j, 1) = cov(1, j) / L(1, 1);
    for (int i = 2; i <= n; ++i) {
      float v = cov(i, i);
      // Subtracting the squares already in row i leaves the pivot. A negative value means the
      // matrix is not a valid covariance, and the set stays unready.
      for (int m = 1; m < i; ++m) v -= L(i, m) * L(i, m);
      if (v < 0.0f) {
        ier = 1;
        return;
      }
      v = std::sqrt(v);
      L(i, i) = v;
      for (int j = i + 1; j <= n; ++j) {
        float y = cov(i, j);
        for (int m = 1; m < i; ++m) y -= L(i, m) * L(j, m);
        L(j, i) = y / v;
      }
    }
    g_mvn.ready = true;
  }
  ier = 0;
  // The set-up size fixes the layout of f, so a call with first false must pass the same n.
  const int N = g_mvn.n;
  for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = h[static_cast<std::size_t>(i)];
  for (int j = 1; j <= n; ++j) {
    float y;
    random_normal(y);
    for (int i = j; i <= n; ++i)
      x[static_cast<std::size_t>(i - 1)] += f[static_cast<std::size_t>((j - 1) * (2 * N - j) / 2 + i - 1)] * y;
  }
}

// Six-point Gauss-Legendre quadrature of exp(k cos x) from a to b, using three pairs of nodes
// symmetric about the midpoint. The result is not normalised; random_von_Mises divides by the sum
// over its intervals.
void von_Mises_integral(float a, float b, float& result, double k) {
  static constexpr double xx[3] = {0.238619186083197, 0.661209386466265, 0.932469514203152};
  static constexpr double ww[3] = {0.467913934572691, 0.360761573048139, 0.171324492379170};
  const double mid = 0.5 * (static_cast<double>(a) + b);
  const double half = 0.5 * (static_cast<double>(b) - a);
  double sum = 0.0;
  for (int i = 0; i < 3; ++i)
    sum += ww[i] * (std::exp(k * std::cos(mid + xx[i] * half)) + std::exp(k * std::cos(mid - xx[i] * half)));
  result = static_cast<float>(sum * half);
}

void random_von_Mises(float k, bool first, float& fn_val) {
  constexpr float pi = 3.1415927f;
  Init_Err_Random();
  VonMises& t = g_vm;
  if (first || !t.ready) {
    t.ready = false;
    if (k < 0.0f) {
      fail("Error in argument k for random_von_Mises");
      return;
    }
    // The half circle is cut where k cos(theta) has dropped by 1, 2, 3 and so on, and the last cut
    // is pi. For k = 1.2, nk = 3 with cuts at 1.403, 2.301 and 3.142. At most 20 intervals fit the
    // tables, so k must stay below 10.
    t.nk = trunc_int(2.0 * k + 1.0);
    if (t.nk > 20) {
      fail("Error in argument k for random_von_Mises");
      return;
    }
    t.theta[0] = 0.0f;
    if (k > 0.5f) {
      float sum = 0.0f;
      for (int j = 1; j <= t.nk; ++j) {
        t.theta[static_cast<std::size_t>(j)] =
            j < t.nk ? std::acos(1.0f - static_cast<float>(j) / k) : pi;
        von_Mises_integral(t.theta[static_cast<std::size_t>(j - 1)], t.theta[static_cast<std::size_t>(j)],
                           t.p[static_cast<std::size_t>(j)], static_cast<double>(k));
        sum += t.p[static_cast<std::size_t>(j)];
      }
      for (int j = 1; j <= t.nk; ++j) t.p[static_cast<std::size_t>(j)] /= sum;
    } else {
      t.nk = 1;  // one interval (0, pi)
      t.p[1] = 1.0f;
      t.theta[1] = pi;
    }
    t.ready = true;
  }
  float r = uniform_random();
  int j = 1;
  for (; j <= t.nk; ++j) {
    r -= t.p[static_cast<std::size_t>(j)];
    if (r < 0.0f) break;
  }
  // Rounding can leave the probabilities summing to slightly less than 1, so the search may run
  // off the end; the last interval is used then.
  if (j > t.nk) j = t.nk;
  const float lo = t.theta[static_cast<std::size_t>(j - 1)];
  const float delta = t.theta[static_cast<std::size_t>(j)] - lo;
  // What is left of r after the search is itself uniform within the chosen interval, so it places
  // the first candidate without a new draw.
  float f = -r / t.p[static_cast<std::size_t>(j)];
  float th, u, last;
  for (;;) {
    th = lo + f * delta;
    // Within interval j this lies between 0 and 1, as the following run test requires. It uses the
    // k passed in, not a saved one, so k must match the set-up.
    const float lambda = k - static_cast<float>(j) + 1.0f - k * std::cos(th);
    // Counts a run of falling uniforms starting from lambda. The run length n is odd with
    // probability 1 - lambda + lambda^2/2 - ... = exp(-lambda), which gives the acceptance test
    // without computing an exponential.
    int n = 1;
    last = lambda;
    for (;;) {
      u = uniform_random();
      if (u > last) break;
      ++n;
      last = u;
    }
    if (n % 2 == 1) break;
    f = uniform_random();
  }
  // Given that u exceeded last, (u - last) / (1 - last) is uniform on 0 to 1, so it picks the sign
  // without another draw.
  fn_val = ((u - last) / (1.0f - last) - 0.5f < 0.0f) ? -th : th;
}

// ---- discrete distributions ------------------------------------------------

void log_gamma(double x, double& fn_val) {
  constexpr double a1 = -4.166666666554424e-2, a2 = 2.430554511376954e-3,
                   a3 = -7.685928044064347e-4, a4 = 5.660478426014386e-4;
  constexpr double pi = 3.141592653589793, lnrt2pi = 0.9189385332046727;
  // Zero and the negative integers are poles of the gamma function; the result there is set to 0
  // and no error is raised.
  if (x <= 0.0 && std::fabs(x - std::trunc(x)) <= 2.2250738585072014e-308) {
    fn_val = 0.0;
    return;
  }
  double arg = x < 0.0 ? 1.0 - x : x;
  double prod = 1.0;
  // The asymptotic series is accurate only for large arguments, so the argument is raised above 10
  // and the product divided out. For x = 3 the product 3 * 4 * ... * 10 = 1814400 and the argument
  // becomes 11, giving ln(3628800 / 1814400) = ln 2.
  while (arg <= 10.0) {
    prod *= arg;
    arg += 1.0;
  }
  arg -= 0.5;
  const double t = 1.0 / (arg * arg);
  fn_val = lnrt2pi - std::log(prod) + arg * (std::log(arg) - 1.0 + (((a4 * t + a3) * t + a2) * t + a1) * t);
  // ln |Gamma(x)| for negative x (the logarithm of |pi / sin(pi x)|)
  if (x < 0.0) fn_val = std::log(std::fabs(pi / std::sin(pi * x))) - fn_val;
}

// Works with logarithms of the factorials, because the factorials themselves overflow even a
// double once n passes 170.
void binomial_probability(int n, float p, int r, float& fn_val) {
  double g1, g2, g3;
  log_gamma(static_cast<double>(n) + 1.0, g1);
  log_gamma(static_cast<double>(r) + 1.0, g2);
  log_gamma(static_cast<double>(n) - r + 1.0, g3);
  double v = g1 - g2 - g3;
  // A term with a zero count adds nothing (also when p is 0 or 1).
  if (r != 0) v += r * std::log(static_cast<double>(p));
  if (n - r != 0) v += (n - r) * std::log(1.0 - static_cast<double>(p));
  fn_val = static_cast<float>(std::exp(v));
}

// Inversion that starts at the mode and steps alternately down and up, so likely values are found
// first. For n = 10 and p = 0.3 the mode is 3 with probability 0.267; u = 0.6 becomes 0.333, then
// 0.100 after P(2) = 0.233, then negative after P(4) = 0.200, giving 4.
void random_binomial_modal(int n, float p, bool first, int& ival) {
  BinModal& k = g_bmod;
  if (first || !k.ready) {
    // The clamp matters at p = 1, where (n + 1) p is n + 1, one above the largest possible count.
    k.r0 = std::clamp(trunc_int(static_cast<double>((static_cast<float>(n) + 1.0f) * p)), 0, std::max(n, 0));
    binomial_probability(n, p, k.r0, k.p_r);
    k.odds = p / (1.0f - p);
    k.ready = true;
  }
  float u = uniform_random() - k.p_r;
  if (u < 0.0f) {
    ival = k.r0;
    return;
  }
  float pd = k.p_r, pu = k.p_r;
  int rd = k.r0, ru = k.r0;
  for (;;) {
    --rd;
    if (rd >= 0) {
      pd = pd * static_cast<float>(rd + 1) / (k.odds * static_cast<float>(n - rd));
      u -= pd;
      if (u < 0.0f) {
        ival = rd;
        return;
      }
    }
    ++ru;
    if (ru <= n) {
      pu = pu * (static_cast<float>(n) - static_cast<float>(ru) + 1.0f) * k.odds / static_cast<float>(ru);
      u -= pu;
      if (u < 0.0f) {
        ival = ru;
        return;
      }
    }
    // Both directions exhausted with u still not below zero (rounding of the
    // probabilities, or a p that is not a number): the mode, with a message.
    if (rd < 0 && ru > n) {
      fail("random_binomial_modal: the search passed 0 and n; the mode is returned");
      ival = k.r0;
      return;
    }
  }
}

// Samples with the smaller of pp and 1 - pp and mirrors the count at the end. Means above 30 use
// rejection under a four-part envelope, the others plain inversion. Calls with first false must
// repeat n and pp, since both are still read while drawing.
void random_binomial(int n, float pp, bool first, int& ival) {
  Binomial& k = g_bin;
  const bool setup = first || !k.ready;
  if (setup) {
    k.p = std::min(pp, 1.0f - pp);
    k.q = 1.0f - k.p;
    k.xnp = static_cast<float>(n) * k.p;
  }
  const float p = k.p, q = k.q;
  int ix = 0;
  if (k.xnp > 30.0f) {
    if (setup) {
      const float ffm = k.xnp + p;
      k.m = trunc_int(ffm);
      k.fm = static_cast<float>(k.m);
      k.xnpq = k.xnp * q;
      k.p1 = static_cast<float>(trunc_int(2.195f * std::sqrt(k.xnpq) - 4.6f * q)) + 0.5f;
      k.xm = k.fm + 0.5f;
      k.xl = k.xm - k.p1;
      k.xr = k.xm + k.p1;
      k.c = 0.134f + 20.5f / (15.3f + k.fm);
      float al = (ffm - k.xl) / (ffm - k.xl * p);
      k.xll = al * (1.0f + 0.5f * al);
      al = (k.xr - ffm) / (k.xr * q);
      k.xlr = al * (1.0f + 0.5f * al);
      // p1 to p4 are cumulative areas of the triangle, parallelogram, left tail and right tail, so
      // a uniform on 0 to p4 selects the part. For n = 100 and p = 0.4: m = 40, p1 = 7.5, and the
      // centre spans xl = 33 to xr = 48.
      k.p2 = k.p1 * (1.0f + k.c + k.c);
      k.p3 = k.p2 + k.c / k.xll;
      k.p4 = k.p3 + k.c / k.xlr;
    }
    const int m = k.m;
    const float fm = k.fm, xnpq = k.xnpq, p1 = k.p1, xm = k.xm, xl = k.xl, xr = k.xr, c = k.c;
    const float xll = k.xll, xlr = k.xlr, p2 = k.p2, p3 = k.p3, p4 = k.p4;
    for (;;) {
      const float u = uniform_random() * p4;
      float v = uniform_random();
      if (u <= p1) {  // triangle
        ix = trunc_int(xm - p1 * v + u);
        break;
      }
      if (u <= p2) {  // parallelogram
        const float x = xl + (u - p1) / c;
        v = v * c + 1.0f - std::fabs(xm - x) / p1;
        if (v > 1.0f || v <= 0.0f) continue;
        ix = trunc_int(x);
      } else if (u <= p3) {  // left tail
        ix = trunc_int(xl + std::log(v) / xll);
        if (ix < 0) continue;
        v = v * (u - p2) * xll;
      } else {  // right tail
        ix = trunc_int(xr - std::log(v) / xlr);
        if (ix > n) continue;
        v = v * (u - p3) * xlr;
      }
      const int kk = std::abs(ix - m);
      const float fk = static_cast<float>(kk);
      // Near the mode or far out, the ratio P(ix) / P(m) is built by multiplying or dividing
      // successive terms g / i - r. Elsewhere that loop would be long, so a normal approximation
      // with error bound amaxp is tried first and Stirling's formula decides the rest.
      if (kk <= 20 || fk >= xnpq / 2.0f - 1.0f) {
        float f = 1.0f;
        const float r = p / q;
        const float g = (static_cast<float>(n) + 1.0f) * r;
        if (m < ix) {
          for (int i = m + 1; i <= ix; ++i) f *= (g / static_cast<float>(i) - r);
        } else if (m > ix) {
          for (int i = ix + 1; i <= m; ++i) f /= (g / static_cast<float>(i) - r);
        }
        if (v <= f) break;
        continue;
      }
      const float amaxp = (fk / xnpq) * ((fk * (fk / 3.0f + 0.625f) + 0.16666667f) / xnpq + 0.5f);
      const float ynorm = -fk * fk / (2.0f * xnpq);
      const float alv = std::log(v);
      if (alv < ynorm - amaxp) break;
      if (alv > ynorm + amaxp) continue;
      auto stirling = [](float y) {
        const float y2 = y * y;
        return (13860.0f - (462.0f - (132.0f - (99.0f - 140.0f / y2) / y2) / y2) / y2) / y / 166320.0f;
      };
      const float x1 = static_cast<float>(ix + 1);
      const float f1 = fm + 1.0f;
      const float z = (static_cast<float>(n) + 1.0f) - fm;
      const float w = (static_cast<float>(n) - static_cast<float>(ix) + 1.0f);
      const float t = xm * std::log(f1 / x1) + (static_cast<float>(n - m) + 0.5f) * std::log(z / w) +
                      static_cast<float>(ix - m) * std::log(w * p / (x1 * q)) + stirling(f1) +
                      stirling(z) + stirling(x1) + stirling(w);
      if (alv - t > 0.0f) continue;
      break;
    }
  } else {
    if (setup) {
      // q^n is the probability of zero, and each next term follows by the factor g / ix - r. For n
      // = 3 and p = 0.5 the terms are 0.125, 0.375, 0.375, 0.125, so u = 0.6 gives 2.
      k.qn = std::pow(q, static_cast<float>(n));
      k.r = p / q;
      k.g = k.r * (static_cast<float>(n) + 1.0f);
    }
    for (;;) {
      ix = 0;
      float f = k.qn;
      float u = uniform_random();
      bool restart = false;
      while (u >= f) {
        // With a mean of at most 30, counts this high are negligible, so reaching them points to
        // rounding in the partial sums; a fresh uniform is drawn rather than looping on.
        if (ix > 110) {
          restart = true;
          break;
        }
        u -= f;
        ++ix;
        f *= (k.g / static_cast<float>(ix) - k.r);
      }
      if (!restart) break;
    }
  }
  k.ready = true;
  ival = pp > 0.5f ? n - ix : ix;
}

// Counts how many further uniforms can be multiplied in before the product falls below exp(-mean).
// For mean 2 the limit is 0.135; draws 0.6, 0.4, 0.5 give products 0.6, 0.24, 0.12 and a count of
// 2.
void random_Poisson_product(float mean, int& ival) {
  float u = uniform_random();
  const float L = std::exp(-mean);
  int count = 0;
  if (L > 0.0f) {
    while (!(L > u)) {
      u *= uniform_random();
      ++count;
    }
  } else if (mean > 0.0f) {
    // e^-mean underflows (means above about 87): the same products, summed
    // as logarithms, so that the loop still ends
    double s = -std::log(static_cast<double>(u));
    while (s <= mean && count < std::numeric_limits<int>::max()) {
      s -= std::log(static_cast<double>(uniform_random()));
      ++count;
    }
  }
  ival = count;
}

// Rounds a normal approximation and raises negative results to 0. A positive approximation value
// works on the square-root scale: for mean 100 and z = -2 it gives 9^2 - 0.33 = 80.67, so 81,
// where the direct form gives 80.
void random_Poisson_normal(float mean, int method, int approximation, int& ival) {
  float z = 0.0f;
  random_normal_method(method, z);
  int n;
  if (approximation <= 0) {
    n = nint_int(static_cast<double>(mean + z * std::sqrt(mean)));
  } else {
    const float s = std::sqrt(mean) + 0.5f * z;
    n = nint_int(static_cast<double>(s * s - 0.33f));
  }
  ival = std::max(n, 0);
}

// The product method costs about mean draws, so it serves small means only. A negative mean is
// returned truncated, -2.7 as -2, without setting Err_Random.
void random_Poisson(float mean, int& ival) {
  if (mean < 0.0f)
    ival = trunc_int(mean);
  else if (mean < 30.0f)
    random_Poisson_product(mean, ival);
  else if (mean < 87.0f)
    random_Poisson_normal(mean, 2, 1, ival);
  else if (mean < 500.0f)
    random_Poisson_normal(mean, 3, 1, ival);
  else
    random_Poisson_normal(mean, 2, 0, ival);
}

void random_negative_binomial(float sk, float p, int& ival) {
  Init_Err_Random();
  if (sk <= 0.0f || p <= 0.0f || p >= 1.0f) {
    fail("impermissible distribution parameter values");
    return;
  }
  const float q = 1.0f - p;
  float x = 0.0f;
  float st = sk;
  // For large p the whole part of sk is handled as a sum of geometric deviates, trunc(log(u) /
  // log(p)), and just the fraction is left for inversion. With p = 0.8 and sk = 2.5, two
  // geometrics are added and st becomes 0.5.
  if (p > 0.7f) {
    const float v = 1.0f / std::log(p);
    const int k = trunc_int(st);
    for (int i = 0; i < k; ++i) {
      float u;
      do u = uniform_random();
      while (u <= 0.0f);
      x += static_cast<float>(trunc_int(v * std::log(u)));
    }
    st -= static_cast<float>(k);
  }
  // -87.33655 is the logarithm of the smallest normal float, so this refuses cases where q^st, the
  // first term of the inversion, would underflow.
  if (st > -87.33655f / std::log(q)) {
    fail(" P Is Too Large For This Value Of Sk");
    return;
  }
  float y = std::pow(q, st);
  float g = st;
  float s = 0.0f;
  float r = uniform_random();
  // The terms sum to 1, but in single precision their partial sums can stay
  // below r until the terms underflow: stop there.
  while (r >= y && y > 0.0f) {
    r -= y;
    s += 1.0f;
    y = y * p * g / s;
    g += 1.0f;
  }
  ival = trunc_int(static_cast<double>(x + s + 0.5f));
}

void random_permutation(std::span<int> order, int n) {
  if (n < 1) return;
  for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i - 1)] = i;
  // Fisher-Yates shuffle from the top: position i swaps with a j drawn from 1 to i, including i
  // itself, which makes every ordering equally likely up to the resolution of the uniforms. order
  // must hold at least n elements.
  for (int i = n; i >= 2; --i) {
    const double u = uniform_random();
    const int j = std::min(trunc_int(i * u + 1.0), i);
    if (j < i) std::swap(order[static_cast<std::size_t>(i - 1)], order[static_cast<std::size_t>(j - 1)]);
  }
}

// The prompt goes to standard output even when out is another stream; only the echo of the seeds
// goes to out. The seeds are installed as the last step, so a failed read leaves the generator as
// it was.
void read_random_seeds(std::istream& in, std::ostream& out) {
  const int k = random_seed_count();
  std::cout << " Enter " << fortran_io::write_I(k, 2) << " integers for random no. seeds: " << std::endl;
  // Free-format values, over as many lines as it takes; a '/' ends the list
  // and leaves the remaining seeds as they are.
  std::vector<int> seeds = get_random_seeds();
  seeds.resize(static_cast<std::size_t>(k), 0);
  int got = 0;
  std::string line;
  while (got < k) {
    if (!std::getline(in, line)) {
      fail("Random no. seeds not read: the input ended before all integers were read");
      return;
    }
    std::vector<fortran_io::Target> targets;
    // Targets begin at the first seed not yet filled, so a following line continues where the
    // previous one stopped.
    for (int i = got; i < k; ++i) targets.emplace_back(&seeds[static_cast<std::size_t>(i)]);
    const fortran_io::ListReadResult r = fortran_io::read_list(line, targets);
    if (r.status > 0) {
      fail(("Random no. seeds not read: " + r.message).c_str());
      return;
    }
    got += r.count;
    if (r.status == 0) break;
  }
  out << " Random no. seeds: ";
  for (int i = 0; i < k; ++i) {
    if (i > 0 && i % 7 == 0) out << '\n';
    out << fortran_io::write_I(seeds[static_cast<std::size_t>(i)], 10);
  }
  out << '\n';
  out.flush();
  set_random_seeds(seeds);
}

void read_random_seeds(std::istream& in) { read_random_seeds(in, std::cout); }
void read_random_seeds() { read_random_seeds(std::cin, std::cout); }

}  // namespace TELK_Random_Deviates
