// Plans of the line transform and their run; the passes themselves are in
// fft_line_kernels.inc.
#include "lib/maths/fft/fft_line.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace TELK_FFT::detail {

namespace {

// exp(-2 pi i t / n), t = 0..n-1, in double: direct values every 32 entries,
// products with the first rotation in between.
std::vector<std::complex<double>> roots(std::int64_t n) {
  std::vector<std::complex<double>> w(static_cast<std::size_t>(n));
  const double two_pi = 6.283185307179586;
  const double ang1 = two_pi / static_cast<double>(n);
  const std::complex<double> w1(std::cos(ang1), -std::sin(ang1));
  std::complex<double> wt(1.0, 0.0);
  for (std::int64_t t = 0; t < n; ++t) {
    if (t % 32 == 0) {
      const double ang = two_pi * static_cast<double>(t) / static_cast<double>(n);
      wt = std::complex<double>(std::cos(ang), -std::sin(ang));
    }
    w[static_cast<std::size_t>(t)] = wt;
    wt *= w1;
  }
  return w;
}

// Radices in pass order: odd primes (largest first), 5s, 3s, a 2, 4s; an
// empty list when a prime factor exceeds kChirpPrime.
std::vector<int> radices(std::int64_t n) {
  std::vector<int> fours, odd;
  int twos = 0;
  while (n % 2 == 0) {
    n /= 2;
    ++twos;
  }
  for (std::int64_t f = 3; f * f <= n; f += 2)
    while (n % f == 0) {
      odd.push_back(static_cast<int>(f));
      n /= f;
    }
  if (n > 1) {
    if (n > kChirpPrime) return {};
    odd.push_back(static_cast<int>(n));
  }
  std::vector<int> list(odd.rbegin(), odd.rend());
  if (twos % 2 == 1) list.push_back(2);
  for (int i = 0; i < twos / 2; ++i) list.push_back(4);
  return list;
}

void run_passes(const Line_Plan& plan, const float* in, float* work, float* out, float scale, bool conj) {
#if defined(TELK_FFT_WIDE)
  if (Wide_Passes_Available()) {
    Run_Passes_Wide(plan, in, work, out, scale, conj);
    return;
  }
#endif
  Run_Passes_Narrow(plan, in, work, out, scale, conj);
}

void make_split(Line_Plan& plan) {
  const std::int64_t n = plan.n;
  int m = 0;
  while ((std::int64_t{1} << m) < n) ++m;
  plan.split = true;
  plan.m1 = m / 2;
  plan.m2 = m - plan.m1;
  plan.n1 = std::int64_t{1} << plan.m1;
  plan.n2 = std::int64_t{1} << plan.m2;
  Make_Pow2_Tables(plan.tables, std::max(plan.m2 - 2, 2));
  plan.rev1.resize(static_cast<std::size_t>(plan.n1));
  plan.rev2.resize(static_cast<std::size_t>(plan.n2));
  for (std::int64_t k = 0; k < plan.n1; ++k) plan.rev1[static_cast<std::size_t>(k)] = Pow2_Reversed(plan.tables, plan.n1, k);
  for (std::int64_t k = 0; k < plan.n2; ++k) plan.rev2[static_cast<std::size_t>(k)] = Pow2_Reversed(plan.tables, plan.n2, k);
  const std::vector<std::complex<double>> w = roots(n);  // exp(-2 pi i t / n)
  plan.tw.resize(static_cast<std::size_t>(2 * n));
  for (std::int64_t k2 = 0; k2 < plan.n2; ++k2)
    for (std::int64_t j1 = 0; j1 < plan.n1; ++j1) {
      const std::complex<double> z = w[static_cast<std::size_t>((j1 * k2) % n)];
      plan.tw[static_cast<std::size_t>(2 * (j1 + plan.n1 * k2))] = static_cast<float>(z.real());
      plan.tw[static_cast<std::size_t>(2 * (j1 + plan.n1 * k2) + 1)] = static_cast<float>(-z.imag());
    }
  const std::int64_t blen = std::max(plan.n2 * kLanes, kBatchValues);
  plan.scratch = static_cast<std::size_t>(2 * blen + kBatchPad);
}

// The forward transform is the conjugate of the exp(+) one of the
// conjugate (with conj, the exp(+) one itself): the values are read
// conjugated (or not) and scaled by the first pass; the second takes the
// rotations as it reads, conjugates (or not) as it writes, and writes
// transposed, X_(k2 + n2 k1) in order.
void run_split(const Line_Plan& plan, const float* in, float* out, float* work, float* scratch, float scale,
               bool conj) {
  const std::int64_t n1 = plan.n1, n2 = plan.n2, n = n1 * n2;
  std::copy(in, in + 2 * n, work);
  const std::int64_t blen = std::max(n2 * kLanes, kBatchValues);
  const Pass_Context c{reinterpret_cast<Complex_SP*>(work), {n1, n2, 1}, {plan.m1, plan.m2, 0}, scratch,
                       scratch + blen + kBatchPad};
  Pow2_Axis(c, 1, plan.tables, plan.rev2.data(), 0, n1, scale, conj ? scale : -scale, 1.0f);
  Pass_Context c0 = c;
  c0.rot = plan.tw.data();
  c0.out_t = out;
  Pow2_Axis(c0, 0, plan.tables, plan.rev1.data(), 0, n2, 1.0f, 1.0f, conj ? 1.0f : -1.0f);
}

}  // namespace

bool Wide_Passes_Available() {
#if defined(TELK_FFT_WIDE)
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return wide;
#else
  return false;
#endif
}

std::unique_ptr<Line_Plan> Make_Line_Plan(std::int64_t n, bool may_split) {
  auto plan = std::make_unique<Line_Plan>();
  plan->n = n;
  if (may_split && n >= kSplitLength && (n & (n - 1)) == 0) {
    make_split(*plan);
    return plan;
  }
  const std::vector<int> list = radices(n);
  if (list.empty()) {
    // Chirp z: a cyclic convolution of length M >= 2n - 1, M = 16 2^a 3^b 5^c
    // (passes that run on whole vectors), the smallest such.
    std::int64_t big = 16;
    while (big < 2 * n - 1) big *= 2;
    for (std::int64_t f3 = 16; f3 < big; f3 *= 3)
      for (std::int64_t f5 = f3; f5 < big; f5 *= 5) {
        std::int64_t m = f5;
        while (m < 2 * n - 1) m *= 2;
        big = std::min(big, m);
      }
    plan->chirp = true;
    plan->big = big;
    plan->sub = Make_Line_Plan(big, false);
    plan->c.resize(static_cast<std::size_t>(2 * n));
    const double pi = 3.141592653589793;
    for (std::int64_t j = 0; j < n; ++j) {
      const std::int64_t q = (j * j) % (2 * n);
      const double ang = pi * static_cast<double>(q) / static_cast<double>(n);
      plan->c[2 * j] = static_cast<float>(std::cos(ang));
      plan->c[2 * j + 1] = static_cast<float>(-std::sin(ang));
    }
    std::vector<float> b(static_cast<std::size_t>(2 * big), 0.0f), t(b.size());
    plan->fb.resize(b.size());
    for (std::int64_t j = 0; j < n; ++j) {
      const float re = plan->c[2 * j], im = -plan->c[2 * j + 1];
      b[2 * j] = re;
      b[2 * j + 1] = im;
      if (j > 0) {
        b[2 * (big - j)] = re;
        b[2 * (big - j) + 1] = im;
      }
    }
    run_passes(*plan->sub, b.data(), b.data(), t.data(), 1.0f, false);
    const float inv = 1.0f / static_cast<float>(big);  // a power of two: exact
    for (std::size_t i = 0; i < t.size(); ++i) plan->fb[i] = t[i] * inv;
    plan->scratch = static_cast<std::size_t>(4 * big + kAliasPad);  // the two arrays of the run
    return plan;
  }

  const std::vector<std::complex<double>> w = roots(n);
  std::int64_t len = n;
  for (int p : list) {
    Line_Stage s;
    s.p = p;
    s.len = len;
    s.m = len / p;
    const std::int64_t step = n / len;
    s.wr.resize(static_cast<std::size_t>(2 * (p - 1) * s.m));
    s.wi.resize(s.wr.size());
    for (int k = 1; k < p; ++k)
      for (std::int64_t r = 0; r < s.m; ++r) {
        const std::complex<double> z = w[static_cast<std::size_t>(r * k * step)];  // r k < len
        const std::size_t at = static_cast<std::size_t>(2 * ((k - 1) * s.m + r));
        s.wr[at] = s.wr[at + 1] = static_cast<float>(z.real());
        s.wi[at] = static_cast<float>(-z.imag());
        s.wi[at + 1] = static_cast<float>(z.imag());
      }
    if (p != 2 && p != 3 && p != 4 && p != 5) {
      s.gc.resize(static_cast<std::size_t>(p));
      s.gs.resize(static_cast<std::size_t>(p));
      for (int t = 0; t < p; ++t) {
        const std::complex<double> z = w[static_cast<std::size_t>(t * (n / p))];
        s.gc[static_cast<std::size_t>(t)] = static_cast<float>(z.real());
        s.gs[static_cast<std::size_t>(t)] = static_cast<float>(z.imag());
      }
    }
    plan->stages.push_back(std::move(s));
    len /= p;
  }
  // Frequency k = d1 + F1 (d2 + F2 (d3 + ...)) ends at the position
  // d1 n/F1 + d2 n/(F1 F2) + ...
  const std::size_t nf = list.size();
  std::vector<std::int64_t> digit(nf, 0), weight(nf);
  std::int64_t wgt = n;
  for (std::size_t i = 0; i < nf; ++i) weight[i] = (wgt /= list[i]);
  plan->dest.resize(static_cast<std::size_t>(n));
  std::int64_t pos = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    plan->dest[static_cast<std::size_t>(pos)] = k;
    for (std::size_t i = 0; i < nf; ++i) {
      if (++digit[i] < list[i]) {
        pos += weight[i];
        break;
      }
      digit[i] = 0;
      pos -= (list[i] - 1) * weight[i];
    }
  }
  return plan;
}

void Run_Line_Plan(const Line_Plan& plan, const float* in, float* out, float* work, float* scratch,
                   float scale, bool conj) {
  if (plan.split) {
    run_split(plan, in, out, work, scratch, scale, conj);
    return;
  }
  if (plan.chirp) {
    run_passes(plan, in, scratch, out, scale, conj);
    return;
  }
  if (plan.stages.size() == 1 && in == out) {
    // One pass reads all and writes in another order: not in place.
    std::copy(in, in + 2 * plan.n, work);
    in = work;
  }
  run_passes(plan, in, work, out, scale, conj);
}

}  // namespace TELK_FFT::detail
