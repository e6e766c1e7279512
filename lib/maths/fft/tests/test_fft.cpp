/*
 * Checks the transforms of TELK_FFT and the smoothing of TELK_Smoothing against direct sums in
 * double precision, known closed forms and one another. Inputs are mostly fixed formulas, so
 * failures repeat, and results are compared within a tolerance or, where two routes must do the
 * same arithmetic, bit for bit. Scaling differs between the entry points: FFT_Pow2 divides its
 * inverse by n, FFT_Mixed_Radix never scales, FFT_1D and its relatives use 1/sqrt(n) both ways,
 * and FFT_3D divides for direction -1. FFT_Status is shared by the tests, so those that depend on
 * it set it or call a transform first.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>

#include "lib/maths/fft/fft.h"
#include "lib/maths/fft/fft_line.h"
#include "lib/maths/fft/smoothing.h"

using namespace TELK_FFT;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Two unrelated frequencies plus a slope give values without symmetry, so a misplaced or mirrored
// element shows up. The slope makes magnitudes grow with n, which is why some tolerances below
// grow too.
std::vector<Complex_SP> pattern(std::int64_t n) {
  std::vector<Complex_SP> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i)
    v[i] = Complex_SP(std::sin(0.7f * i) + 0.1f * i, std::cos(1.3f * i) - 0.05f * i);
  return v;
}

// Walks the length of a, so b must be at least as long. Two empty vectors give 0.
float max_diff(const std::vector<Complex_SP>& a, const std::vector<Complex_SP>& b) {
  float d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// Direct DFT along one dimension of a column-major array.
std::vector<Complex_SP> direct_dim(const std::vector<Complex_SP>& x, std::int64_t n, std::int64_t jc,
                                   double sign) {
  std::vector<Complex_SP> y(x.size());
  // jc is the distance between neighbours along the dimension and nspan the size of one block of
  // lines. For the second dimension of a 6 x 10 array, n = 10, jc = 6 and nspan = 60, a single
  // block holding six lines.
  const std::int64_t nspan = n * jc;
  for (std::int64_t b = 0; b < static_cast<std::int64_t>(x.size()); b += nspan)
    for (std::int64_t a = 0; a < jc; ++a)
      for (std::int64_t k = 0; k < n; ++k) {
        // Summed in double and rounded once at the end, so the reference error stays well below
        // that of the single-precision code. No scale is applied.
        std::complex<double> s = 0;
        for (std::int64_t j = 0; j < n; ++j)
          s += std::complex<double>(x[b + a + jc * j]) * std::polar(1.0, sign * kTwoPi * j * k / n);
        y[b + a + jc * k] = Complex_SP(s);
      }
  return y;
}

}  // namespace

// ---------------------------------------------------------------- power of two
TEST(FFTPow2, LengthTwoAndImpulse) {
  // Length 2 is only a sum and a difference, so exact comparison is possible: (1+2i) + (3-i) = 4+i
  // and (1+2i) - (3-i) = -2+3i. The inverse gives the same values halved.
  std::vector<Complex_SP> x{{1, 2}, {3, -1}};
  auto y = FFT_Pow2(x);
  EXPECT_EQ(y[0], Complex_SP(4, 1));
  EXPECT_EQ(y[1], Complex_SP(-2, 3));
  auto z = FFT_Pow2(x, "INV");
  EXPECT_EQ(z[0], Complex_SP(2, 0.5f));
  EXPECT_EQ(z[1], Complex_SP(-1, 1.5f));
  EXPECT_EQ(x[0], Complex_SP(1, 2));  // argument untouched

  // A unit impulse has a spectrum of ones. The way back must restore it without further scaling,
  // since "INV" divides by 8.
  std::vector<Complex_SP> imp(8);
  imp[0] = 1;
  FFT_Pow2_In_Place(imp);
  for (auto c : imp) EXPECT_NEAR(std::abs(c - Complex_SP(1, 0)), 0, 1e-6);
  FFT_Pow2_In_Place(imp, "INV");
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(std::abs(imp[i] - Complex_SP(i == 0, 0)), 0, 1e-6);
}

// One turn of exp(+2 pi i t / 16) tells the signs apart. The forward sum cancels it at k = 1 and
// gives 16; the inverse has the opposite sign, so its peak lies at k = 15 and the division by 16
// makes it 1.
TEST(FFTPow2, SignAndScaleOfBothDirections) {
  std::vector<Complex_SP> x(16);
  for (int t = 0; t < 16; ++t) x[t] = Complex_SP(std::polar(1.0, kTwoPi * t / 16));
  auto f = FFT_Pow2(x);
  auto g = FFT_Pow2(x, "INV");
  for (int k = 0; k < 16; ++k) {
    EXPECT_NEAR(std::abs(f[k] - Complex_SP(k == 1 ? 16.0f : 0.0f, 0)), 0, 2e-5) << k;
    EXPECT_NEAR(std::abs(g[k] - Complex_SP(k == 15 ? 1.0f : 0.0f, 0)), 0, 2e-6) << k;
  }
}

TEST(FFTPow2, DirectionText) {
  const auto x = pattern(8);
  const auto fwd = FFT_Pow2(x), inv = FFT_Pow2(x, "INV");
  for (const char* t : {"INV", "INV   "}) EXPECT_EQ(FFT_Pow2(x, t), inv) << t;
  // These texts must fall back to the forward transform rather than fail. Only trailing blanks are
  // ignored, and the comparison respects case.
  for (const char* t : {"inv", "Inv", " INV", "INVERSE", ""}) EXPECT_EQ(FFT_Pow2(x, t), fwd) << t;
}

TEST(FFTPow2, FlagAndUnsupportedLengths) {
  // Lengths just outside the range: 1 is 2^0 and 2097152 is 2^21, while 0 and 12 are not powers of
  // two. The flag starts at -1 to prove that it was written.
  for (std::int64_t n : {0, 1, 12, 2097152}) {
    auto x = pattern(n);
    const auto before = x;
    int flag = -1;
    FFT_Pow2_In_Place(x, std::nullopt, &flag);
    EXPECT_EQ(flag, 1) << n;
    EXPECT_EQ(x, before) << n;
  }
  // 2^20 is the longest accepted length. Constant ones must gather in the first coefficient and
  // cancel elsewhere, and 12345 samples one of the others.
  std::vector<Complex_SP> big(1 << 20, Complex_SP(1, 0));
  int flag = -1;
  FFT_Pow2_In_Place(big, std::nullopt, &flag);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(big[0].real(), 1048576.0f, 1.0f);
  EXPECT_NEAR(std::abs(big[12345]), 0.0f, 1e-2);
}

// Sixteen points two apart lie at even places, so odd places must keep their old contents. Exact
// equality holds because strided values are packed before the same transform runs.
TEST(FFTPow2, StridedInPlaceLeavesGapsAlone) {
  auto x = pattern(32);
  const auto before = x;
  std::vector<Complex_SP> every_second(16);
  for (int i = 0; i < 16; ++i) every_second[i] = x[2 * i];
  FFT_Pow2_In_Place(x.data(), 16, 2, "INV");
  const auto want = FFT_Pow2(every_second, "INV");
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(x[2 * i], want[i]);
    EXPECT_EQ(x[2 * i + 1], before[2 * i + 1]);
  }
  EXPECT_EQ(FFT_Pow2(before.data(), 16, 2, "INV"), want);
}

// ---------------------------------------------------------------- convolution
TEST(Convolution, ConstantKernelAndUnitArea) {
  // A constant kernel flattens any g, so the result must be level. Unit area then fixes the level:
  // 64 values times the step h must sum to 1, hence 1 / (64 h).
  auto one = [](float, std::span<const float>) { return 1.0f; };
  auto g = [](float x, std::span<const float>) { return std::exp(-x * x); };
  Sampling_Interval_Type s{64, -3.0f, 4.0f};
  const auto r = Convolve_On_Interval(one, {}, g, {}, s);
  ASSERT_EQ(r.size(), 64u);
  const float h = 7.0f / 63.0f;
  for (float v : r) EXPECT_NEAR(v, 1.0f / (64 * h), 1e-5f);
  // Twelve points are expected to give an empty result.
  EXPECT_TRUE(Convolve_On_Interval(one, {}, g, {}, {12, 0.0f, 1.0f}).empty());
}

TEST(Convolution, ImpulseKernelAveragesNeighbours) {
  // f is 1 only at x_{n/2+1}: r(i) is proportional to (g(x_{i-1}) + g(x_i)) / 2.
  const int n = 16;
  const float x0 = 0.0f, h = 1.0f / 15.0f;
  // The kernel tests for equality, so it fires only if the tested code forms this grid point with
  // the same rounding as x0 + 8 h.
  const float target = x0 + 8.0f * h;
  auto f = [=](float x, std::span<const float>) { return x == target ? 1.0f : 0.0f; };
  auto g = [](float x, std::span<const float>) { return 1.0f + x * x; };
  const auto r = Convolve_On_Interval(f, {}, g, {}, {n, x0, 1.0f});
  std::vector<double> want(n);
  auto gx = [&](int i) { return 1.0 + std::pow(x0 + i * h, 2); };
  // The first point has no left neighbour and takes g there alone.
  want[0] = gx(0);
  for (int i = 1; i < n; ++i) want[i] = 0.5 * (gx(i - 1) + gx(i));
  double s = 0;
  for (double w : want) s += w;
  // Dividing by h * s brings the hand-made averages to the unit area of the tested result.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], want[i] / (h * s), 1e-5) << i;
}

TEST(Convolution, ScaledWindowGridAndResampling) {
  auto f = [](float x, std::span<const float> p) { return std::exp(-x * x / (p[0] * p[0] * 0.1f)); };
  auto g = [](float x, std::span<const float>) { return 1.0f / (1.0f + x * x); };
  const std::vector<float> pf{2.0f};
  // Short outputs are compared with the next power of two. The middle of 3 points falls at
  // position 1.5 of the 4-point grid, so it is the mean of values 1 and 2, while the ends
  // coincide.
  const auto r4 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 4);
  const auto r3 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 3);
  const auto r2 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 2);
  const auto r1 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 1);
  ASSERT_EQ(r3.size(), 3u);
  EXPECT_EQ(r3[0], r4[0]);
  EXPECT_NEAR(r3[1], 0.5f * (r4[1] + r4[2]), 1e-6f);
  EXPECT_EQ(r3[2], r4[3]);
  ASSERT_EQ(r1.size(), 1u);
  // A single requested value is expected to be the second of the two-point result.
  EXPECT_EQ(r1[0], r2[1]);
  const auto r128 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 128);
  // A window 6 wide has 127 steps between 128 points. The sum times this step must be the unit
  // area.
  const float h = 2.0f * 3.0f / 127.0f;
  float s = 0;
  for (float v : r128) s += v;
  EXPECT_NEAR(h * s, 1.0f, 1e-5f);
  // Resampling 128 points to 100 must still keep both end values exactly.
  const auto r100 = Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 100);
  ASSERT_EQ(r100.size(), 100u);
  EXPECT_EQ(r100[0], r128[0]);
  EXPECT_EQ(r100[99], r128[127]);
  EXPECT_TRUE(Convolve_Scaled_Window(f, pf, g, {}, 1.5f, 0).empty());
}

// ---------------------------------------------------------------- mixed radix
TEST(FFTMixedRadix, FactorLists) {
  // Factors occurring in pairs stand mirrored at the two ends, with the unpaired ones between. So
  // 60 = 2 * 2 * 3 * 5 becomes 2, 3, 5, 2, and 1000 becomes 5, 2, then 2, 5, then 2, 5. Fours are
  // taken before twos, as 16 and 64 show.
  const std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> cases{
      {16, {4, 4}},          {64, {4, 4, 4}},          {18, {3, 2, 3}}, {60, {2, 3, 5, 2}},
      {210, {2, 3, 5, 7}},   {1000, {5, 2, 2, 5, 2, 5}}, {97, {97}},    {2, {2}}, {4, {4}}, {8, {2, 2, 2}}};
  for (const auto& [n, want] : cases) {
    int kt = -1;
    EXPECT_EQ(detail::mixed_radix_factors(n, kt), want) << n;
  }
}

TEST(FFTMixedRadix, LengthOneAndRoundTrip) {
  std::vector<Complex_SP> one{{2, 3}};
  int status = -1;
  FFT_Mixed_Radix(one, 1, 1, 1, false, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(one[0], Complex_SP(2, 3));
  // Covers an odd prime, a mixture of factors, a long prime pass and repeated factors. Both
  // directions are unscaled, so the pair returns n times the input and the test divides by n.
  for (std::int64_t n : {7, 60, 97, 1000}) {
    auto x = pattern(n);
    const auto before = x;
    FFT_Mixed_Radix(x, n, n, n, false, &status);
    FFT_Mixed_Radix(x, n, n, n, true, &status);
    EXPECT_EQ(status, 0);
    for (auto& c : x) c /= static_cast<float>(n);
    EXPECT_LT(max_diff(x, before), 2e-5f * n / 10) << n;
  }
  // A span of 12 does not hold a whole number of lines of length 5, so the extents must be
  // refused.
  std::vector<Complex_SP> bad(12);
  FFT_Mixed_Radix(bad, 12, 5, 12, false, &status);
  EXPECT_EQ(status, FFT_Bad_Extents);
}

// Lengths that reach every kind of pass: radix 2, 3, 4, 5 and odd primes up
// to 97, single passes, passes whose blocks are not whole vectors, the
// transposed last pass of radix 2 and 4, and the chirp form of lengths with
// a prime factor above 100, on the pair-distribution lengths 2n - 1 too.
TEST(FFTMixedRadix, EveryKindOfPassAgainstADirectSum) {
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  // 101, 202 and 303 contain the prime 101, and 1999 and 2999 are primes themselves, which reaches
  // the chirp form. 1999, 2999 and 3999 are 2n - 1 for n = 1000, 1500 and 2000.
  for (std::int64_t n : {2, 3, 4, 5, 7, 8, 9, 12, 22, 30, 32, 49, 97, 101, 125, 128, 194, 202, 243, 250, 303,
                         360, 1001, 1024, 1215, 1999, 2048, 2310, 2999, 3999, 4050, 6250}) {
    std::vector<Complex_SP> x(static_cast<std::size_t>(n));
    for (auto& c : x) c = Complex_SP(u(g), u(g));
    // exp(-2 pi i t / n) in double, indexed by j k mod n.
    std::vector<std::complex<double>> w(static_cast<std::size_t>(n));
    // One table serves both directions, because the inverse factors are its conjugates.
    for (std::int64_t t = 0; t < n; ++t) w[t] = std::polar(1.0, -kTwoPi * static_cast<double>(t) / n);
    for (bool inverse : {false, true}) {
      auto y = x;
      int status = -1;
      FFT_Mixed_Radix(y, n, n, n, inverse, &status);
      ASSERT_EQ(status, 0) << n;
      double err = 0, big = 0;
      for (std::int64_t k = 0; k < n; ++k) {
        std::complex<double> s = 0;
        // t follows j * k mod n by repeated addition. This avoids large products and keeps the
        // angle exact however long the sum is.
        for (std::int64_t j = 0, t = 0; j < n; ++j, t = (t + k) % n)
          s += std::complex<double>(x[j]) * (inverse ? std::conj(w[t]) : w[t]);
        err = std::max(err, std::abs(std::complex<double>(y[k]) - s));
        big = std::max(big, std::abs(s));
      }
      // The error is measured against the largest coefficient, so one bound suits lengths from 2
      // to 6250.
      EXPECT_LT(err / big, 2e-6) << n << (inverse ? " inverse" : " forward");
    }
  }
}

// The wide and the baseline kernels do the same operations in the same
// order: the same bits, as are those of a line in place and through a copy.
TEST(FFTMixedRadix, KernelsAndLayoutsGiveTheSameBits) {
  for (std::int64_t n : {6, 97, 1000, 1024, 1215, 1999, 4050}) {
    const auto x = pattern(n);
    auto contiguous = x;
    FFT_Mixed_Radix(contiguous, n, n, n, true);
    // The filler 9 + 9i marks the gaps of a stride of 3, so a stray write between the line's
    // elements is noticed.
    std::vector<Complex_SP> strided(static_cast<std::size_t>(3 * n), Complex_SP(9, 9));
    for (std::int64_t j = 0; j < n; ++j) strided[3 * j] = x[j];
    FFT_Mixed_Radix(strided.data(), 3, n, n, n, true);
    for (std::int64_t j = 0; j < n; ++j) {
      ASSERT_EQ(strided[3 * j], contiguous[j]) << n << " " << j;
      ASSERT_EQ(strided[3 * j + 1], Complex_SP(9, 9));
    }
    // Without wide passes there is nothing to compare, but the layout check above has already run
    // for this length.
    if (!detail::Wide_Passes_Available()) continue;
    const auto plan = detail::Make_Line_Plan(n);
    std::vector<float> in(2 * n), work(2 * n + plan->scratch + 1024), narrow(2 * n), wide(2 * n);
    for (std::int64_t j = 0; j < n; ++j) {
      in[2 * j] = x[j].real();
      in[2 * j + 1] = x[j].imag();
    }
    // Each kernel gets its own copy, because a plan without the chirp form is handed its input as
    // work space too and the second run must start from the same values.
    auto a = in, b = in;
    detail::Run_Passes_Narrow(*plan, a.data(), plan->chirp ? work.data() : a.data(), narrow.data(), 0.5f, true);
    detail::Run_Passes_Wide(*plan, b.data(), plan->chirp ? work.data() : b.data(), wide.data(), 0.5f, true);
    EXPECT_EQ(narrow, wide) << n;
  }
}

TEST(FFTMixedRadix, DimensionsOfAnArrayInEitherOrder) {
  // 6 x 10 and 3 x 16 arrays: each call transforms only its dimension.
  for (auto [e1, e2] : {std::pair<std::int64_t, std::int64_t>{6, 10}, {3, 16}}) {
    const std::int64_t nt = e1 * e2;
    const auto x = pattern(nt);
    auto a = x, b = x;
    // A span equal to the length selects the first dimension, whose elements are adjacent. A span
    // of nt selects the second, whose elements lie nt / e2 = e1 apart.
    FFT_Mixed_Radix(a, nt, e1, e1, false);
    EXPECT_LT(max_diff(a, direct_dim(x, e1, 1, -1)), 2e-4f);
    FFT_Mixed_Radix(a, nt, e2, nt, false);
    FFT_Mixed_Radix(b, nt, e2, nt, false);
    EXPECT_LT(max_diff(b, direct_dim(x, e2, e1, -1)), 2e-4f);
    // Finishes b in the opposite order to a. The dimensions are independent, so both arrays must
    // agree up to rounding.
    FFT_Mixed_Radix(b, nt, e1, e1, false);
    EXPECT_LT(max_diff(a, b), 2e-4f);
    EXPECT_LT(max_diff(a, direct_dim(direct_dim(x, e1, 1, -1), e2, e1, -1)), 3e-4f);
  }
}

// ---------------------------------------------------------------- array fronts
TEST(FFTArrays, ScalingAndSpecialLengths) {
  // With one value the scale 1/sqrt(n) is 1 and the transform is the identity. An empty input must
  // come back empty.
  EXPECT_EQ(FFT_1D(std::vector<Complex_SP>{{2, 3}}), (std::vector<Complex_SP>{{2, 3}}));
  EXPECT_TRUE(FFT_1D(std::vector<Complex_SP>{}).empty());
  for (std::int64_t n : {5, 97, 1000, 1024}) {
    std::vector<Complex_SP> c(static_cast<std::size_t>(n), Complex_SP(1.5f, -0.5f));
    const auto y = FFT_1D(c);
    EXPECT_EQ(FFT_Status, 0);
    // A constant sums to n times its value, and the scale 1/sqrt(n) leaves sqrt(n) times it in the
    // first place and zero elsewhere.
    EXPECT_NEAR(std::abs(y[0] - Complex_SP(1.5f, -0.5f) * std::sqrt(float(n))), 0, 1e-4f * std::sqrt(n));
    for (std::int64_t k = 1; k < n; ++k) ASSERT_NEAR(std::abs(y[k]), 0, 1e-4f) << n << " " << k;
    std::vector<Complex_SP> imp(static_cast<std::size_t>(n));
    imp[0] = 1;
    for (auto v : FFT_1D(imp)) ASSERT_NEAR(std::abs(v - Complex_SP(1 / std::sqrt(float(n)), 0)), 0, 1e-6f);
    const auto x = pattern(n);
    // Forward and inverse each contribute 1/sqrt(n), so the round trip needs no correction.
    EXPECT_LT(max_diff(FFT_1D(FFT_1D(x), std::nullopt, true), x), 1e-4f) << n;
  }
}

TEST(FFTArrays, DimensionLists) {
  Complex_Array<2> a;
  a.shape = {5, 4};
  a.values = pattern(20);
  const std::vector<int> none{}, second{2}, twice_first{1, 1};
  // An empty list means no dimension at all, unlike an absent list, which means all of them.
  EXPECT_EQ(FFT_2D(a, none).values, a.values);
  // Only the second dimension, scaled by 1/sqrt(E2).
  auto y = FFT_2D(a, second).values;
  auto want = direct_dim(a.values, 4, 5, -1);
  // 0.5 is 1/sqrt(4), the scale of the second dimension alone. The first dimension adds none
  // because it is not listed.
  for (auto& c : want) c *= 0.5f;
  EXPECT_LT(max_diff(y, want), 1e-5f);
  // Twice along the first: element (j1, j2) moves to ((E1 - j1) mod E1, j2), scale 1/E1.
  y = FFT_2D(a, twice_first).values;
  for (int j2 = 0; j2 < 4; ++j2)
    for (int j1 = 0; j1 < 5; ++j1)
      EXPECT_NEAR(std::abs(y[(5 - j1) % 5 + 5 * j2] - a.values[j1 + 5 * j2]), 0, 1e-5f);
  EXPECT_EQ(FFT_Status, 0);
  // FFT_1D uses only the first entry of a list.
  const auto x = pattern(12);
  const std::vector<int> two{1, 1};
  EXPECT_EQ(FFT_1D(x, two), FFT_1D(x));
  // A listed dimension of length 1 still leaves the status at 0.
  Complex_Array<3> b;
  b.shape = {3, 1, 4};
  b.values = pattern(12);
  // A value no call here is expected to leave behind, so reading 0 afterwards proves that the
  // status was written.
  FFT_Status = 7;
  const auto z = FFT_3D_Mixed(b);
  EXPECT_EQ(FFT_Status, 0);
  Complex_Array<2> c2;
  // A 3 x 1 x 4 array has the same storage order as a 3 x 4 one, and a length of 1 changes neither
  // values nor scale, so the results must match exactly.
  c2.shape = {3, 4};
  c2.values = b.values;
  EXPECT_EQ(z.values, FFT_2D(c2).values);
}

TEST(FFTArrays, InPlaceChecksTheShapeAgainstTheData) {
  auto x = pattern(24);
  const auto before = x;
  // 5 * 5 = 25 is one more than the 24 values held, the smallest kind of mismatch that would run
  // past the end.
  const std::vector<std::int64_t> too_big{5, 5};
  int status = 0;
  FFT_In_Place(x, too_big, std::nullopt, std::nullopt, &status);
  EXPECT_EQ(status, FFT_Bad_Extents);
  EXPECT_EQ(x, before);
  const std::vector<std::int64_t> shape{4, 6};
  FFT_In_Place(x, shape, std::nullopt, std::nullopt, &status);
  EXPECT_EQ(status, 0);
  Complex_Array<2> a;
  a.shape = {4, 6};
  a.values = before;
  EXPECT_EQ(x, FFT_2D(a).values);
  // Products beyond 32 bits, and beyond 64 bits, are refused, not wrapped.
  for (const std::vector<std::int64_t>& huge :
       {std::vector<std::int64_t>{65536, 65536}, std::vector<std::int64_t>{std::int64_t{1} << 40, std::int64_t{1} << 40}}) {
    status = 0;
    FFT_In_Place(x, huge, std::nullopt, std::nullopt, &status);
    EXPECT_EQ(status, FFT_Bad_Extents);
  }
  EXPECT_EQ(x, FFT_2D(a).values);
  Complex_Array<2> short_values;
  short_values.shape = {65536, 65536};
  short_values.values = before;
  // The form that returns its result has no status argument, so it reports through FFT_Status and
  // hands the input back unchanged.
  FFT_Status = 0;
  EXPECT_EQ(FFT_2D(short_values).values, before);
  EXPECT_EQ(FFT_Status, FFT_Bad_Extents);
  // Through a stride: every second value of a longer array, gaps untouched.
  auto wide = pattern(48);
  const auto wide0 = wide;
  std::vector<Complex_SP> packed(24);
  for (int i = 0; i < 24; ++i) packed[i] = wide[2 * i];
  // Lists the dimensions in reverse and runs the inverse, so stride, order and direction are
  // tested together. The packed copy gives the reference bits.
  const std::vector<int> dims{2, 1};
  FFT_In_Place(wide.data(), 24, 2, shape, dims, true, &status);
  FFT_In_Place(packed, shape, dims, true, &status);
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(wide[2 * i], packed[i]);
    EXPECT_EQ(wide[2 * i + 1], wide0[2 * i + 1]);
  }
  // An empty extent next to others: nothing to do, data untouched.
  const std::vector<std::int64_t> empty{0, 6};
  FFT_In_Place(x, empty, std::nullopt, std::nullopt, &status);
  EXPECT_EQ(status, 0);
}

// With little more address space than the process holds: a status reports
// the failure and leaves the data; without one the program stops (exit 1).
[[noreturn]] void transform_short_of_memory(bool in_place) {
  // The array must exist before the limit is set. At 2^22 values, the work arrays need far more
  // than the 1 MiB of slack left below.
  const std::int64_t n = std::int64_t{1} << 22;
  std::vector<Complex_SP> x(static_cast<std::size_t>(n));
  // An impulse spreads over the whole spectrum, so x[1] would no longer be zero if the transform
  // had written any result.
  x[0] = Complex_SP(1.0f, 0.0f);
  long pages = 0;
  // The first field of statm is the total size of the process in pages, the quantity that
  // RLIMIT_AS restricts.
  std::ifstream("/proc/self/statm") >> pages;
  rlimit lim{};
  lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
  ::setrlimit(RLIMIT_AS, &lim);
  const std::vector<std::int64_t> shape{n};
  int status = 0;
  if (in_place)
    FFT_In_Place(x, shape, std::nullopt, std::nullopt, &status);
  else
    FFT_Mixed_Radix(x, n, n, n, false, &status);
  // Exit code 3 separates a wrong status or altered data from the code 1 that the caller expects.
  if (status != FFT_Storage_Failure || x[1] != Complex_SP(0.0f, 0.0f)) std::_Exit(3);
  // The same call without a status must end the process itself. The exit with 0 below is reached
  // only if it returns, and that fails the test.
  if (in_place)
    FFT_In_Place(x, shape);
  else
    FFT_Mixed_Radix(x, n, n, n, false);
  std::_Exit(0);
}

TEST(FFTMixedRadix, NoStorageStopsTheProgramWithoutAStatus) {
  // The death test runs the statement in a child process, so the lowered memory limit does not
  // reach the other tests. Both the exit code and the message on standard error must match.
  EXPECT_EXIT(transform_short_of_memory(false), ::testing::ExitedWithCode(1), "work arrays could not be allocated");
  EXPECT_EXIT(transform_short_of_memory(true), ::testing::ExitedWithCode(1), "work arrays could not be allocated");
}

// ---------------------------------------------------------------- FFT_3D
TEST(FFT3D, SizesAndFlag) {
  // Each entry has one unacceptable extent: 4 and 2 are too short, 12 is not a power of two,
  // 2097152 is too long, and the others are zero or negative. The array has only 64 values, so a
  // refusal has to come before any access.
  for (std::array<std::int64_t, 3> n : std::vector<std::array<std::int64_t, 3>>{
           {4, 8, 8}, {8, 12, 8}, {8, 8, 2097152}, {8, 0, 8}, {8, -8, 8}, {2, 8, 8}}) {
    std::vector<Complex_SP> g(64, Complex_SP(1, 2));
    int flag = -1;
    FFT_3D(g.data(), n, -1, flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(g, std::vector<Complex_SP>(64, Complex_SP(1, 2)));
  }
  auto g = pattern(512);
  const auto before = g;
  int flag = -1;
  // Direction 0 is accepted with the flag at 0 and leaves the data alone.
  FFT_3D(g.data(), {8, 8, 8}, 0, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(g, before);
}

TEST(FFT3D, ImpulseOnesAndPlaneWave) {
  const std::array<std::int64_t, 3> n{16, 8, 32};
  const std::int64_t total = 16 * 8 * 32;
  int flag = -1;
  // An impulse and a constant array fix the scale of both directions. The impulse gives 1
  // everywhere for +1 and 1/4096 for -1; constant ones give 4096 or 1 in the first place.
  std::vector<Complex_SP> g(total);
  g[0] = 1;
  FFT_3D(g.data(), n, 1, flag);
  EXPECT_EQ(flag, 0);
  for (auto c : g) ASSERT_NEAR(std::abs(c - Complex_SP(1, 0)), 0, 1e-6f);
  std::fill(g.begin(), g.end(), Complex_SP(0, 0));
  g[0] = 1;
  FFT_3D(g.data(), n, -1, flag);
  for (auto c : g) ASSERT_NEAR(std::abs(c - Complex_SP(1.0f / total, 0)), 0, 1e-9f);

  std::fill(g.begin(), g.end(), Complex_SP(1, 0));
  FFT_3D(g.data(), n, 1, flag);
  EXPECT_NEAR(g[0].real(), float(total), 1e-2f);
  for (std::int64_t i = 1; i < total; ++i) ASSERT_NEAR(std::abs(g[i]), 0, 1e-3f) << i;
  std::fill(g.begin(), g.end(), Complex_SP(1, 0));
  FFT_3D(g.data(), n, -1, flag);
  EXPECT_NEAR(g[0].real(), 1.0f, 1e-6f);
  for (std::int64_t i = 1; i < total; ++i) ASSERT_NEAR(std::abs(g[i]), 0, 1e-6f) << i;

  // g = exp(+2 pi i j1 / N1): -1 puts 1 at (1,0,0); +1 puts N at (N1-1,0,0).
  auto wave = [&] {
    std::vector<Complex_SP> w(total);
    // The first axis varies fastest, so i % 16 is its index, and the wave is constant along the
    // other two.
    for (std::int64_t i = 0; i < total; ++i) w[i] = Complex_SP(std::polar(1.0, kTwoPi * (i % 16) / 16));
    return w;
  };
  g = wave();
  FFT_3D(g.data(), n, -1, flag);
  for (std::int64_t i = 0; i < total; ++i) ASSERT_NEAR(std::abs(g[i] - Complex_SP(i == 1, 0)), 0, 1e-5f) << i;
  g = wave();
  FFT_3D(g.data(), n, 1, flag);
  for (std::int64_t i = 0; i < total; ++i)
    ASSERT_NEAR(std::abs(g[i] - Complex_SP(i == 15 ? float(total) : 0.0f, 0)), 0, 2e-2f) << i;
}

TEST(FFT3D, RoundTripStridedSectionAndHermitianGrid) {
  const std::array<std::int64_t, 3> n{8, 32, 16};
  const std::int64_t total = 8 * 32 * 16;
  const auto x = pattern(total);
  auto g = x;
  int flag = -1;
  FFT_3D(g.data(), n, 1, flag);
  FFT_3D(g.data(), n, -1, flag);
  // The -1 direction divides by the number of points, so the pair restores the values without
  // further scaling.
  EXPECT_LT(max_diff(g, x), 1e-6f * 410.0f);  // values up to about 410

  // Every second point along axis 1 of a 16 x 32 x 16 array.
  auto big = pattern(2 * total);
  const auto big0 = big;
  std::vector<Complex_SP> section(total);
  for (std::int64_t i = 0; i < total; ++i) section[i] = big[2 * i];
  FFT_3D(section.data(), n, -1, flag);
  // The strides are those of the larger array: 2 within a row, 16 from row to row and 16 * 32 from
  // plane to plane. Point i of the section therefore lies at 2 * i in storage.
  FFT_3D(big.data(), n, {2, 16, 16 * 32}, -1, flag);
  EXPECT_EQ(flag, 0);
  for (std::int64_t i = 0; i < total; ++i) {
    ASSERT_EQ(big[2 * i], section[i]);
    ASSERT_EQ(big[2 * i + 1], big0[2 * i + 1]);
  }

  // Hermitian coefficients give a real map in either direction.
  for (int dir : {-1, 1}) {
    std::vector<Complex_SP> h(total);
    // Takes signed indices and wraps them into the grid: -2 on the axis of length 8 becomes 6. The
    // second remainder is needed because % keeps the sign of a negative operand.
    auto at = [&](std::int64_t a, std::int64_t b, std::int64_t c) -> Complex_SP& {
      return h[((a % 8 + 8) % 8) + 8 * (((b % 32 + 32) % 32) + 32 * ((c % 16 + 16) % 16))];
    };
    const int hkl[][3] = {{1, 2, 3}, {-2, 5, 1}, {3, -7, 4}, {0, 1, -6}};
    for (int r = 0; r < 4; ++r) {
      const Complex_SP f(1.0f + r, 0.5f - r);
      at(hkl[r][0], hkl[r][1], hkl[r][2]) = f;
      // Each coefficient gets its conjugate at the opposite index, which makes the imaginary parts
      // of the sum cancel.
      at(-hkl[r][0], -hkl[r][1], -hkl[r][2]) = std::conj(f);
    }
    // The origin is its own opposite, so its value has to be real.
    at(0, 0, 0) = 3.0f;
    FFT_3D(h.data(), n, dir, flag);
    float worst = 0, biggest = 0;
    for (auto c : h) {
      worst = std::max(worst, std::abs(c.imag()));
      biggest = std::max(biggest, std::abs(c.real()));
    }
    EXPECT_LT(worst, 1e-5f * biggest) << dir;
  }
}

// Long powers of two go through the split form (a 2-D transform with
// rotations between its axes, written transposed): the same transform as the
// split-radix power-of-two one, both ways, in place and through a stride.
TEST(FFTMixedRadix, SplitFormOfLongPowersOfTwo) {
  for (std::int64_t n : {detail::kSplitLength, 2 * detail::kSplitLength}) {
    // Confirms that the plan really takes the split form. Otherwise the comparison could pass on
    // another route.
    ASSERT_TRUE(detail::Make_Line_Plan(n)->split) << n;
    const auto x = pattern(n);
    float top = 0.0f;
    for (bool inverse : {false, true}) {
      auto a = x;
      FFT_Mixed_Radix(a, n, n, n, inverse);  // unscaled
      auto ref = FFT_Pow2(x, inverse ? std::optional<std::string_view>("INV") : std::nullopt);
      if (inverse)
        for (auto& v : ref) v *= static_cast<float>(n);  // "INV" divides by N
      for (const auto& v : ref) top = std::max(top, std::abs(v));
      EXPECT_LT(max_diff(a, ref), 2e-6f * top) << n << (inverse ? " inverse" : " forward");
      // Filled with 7 + 7i to expose writes into the gaps. The strided line must give the same
      // bits as the adjacent one.
      std::vector<Complex_SP> strided(static_cast<std::size_t>(2 * n), Complex_SP(7, 7));
      for (std::int64_t j = 0; j < n; ++j) strided[2 * j] = x[j];
      FFT_Mixed_Radix(strided.data(), 2, n, n, n, inverse);
      for (std::int64_t j = 0; j < n; ++j) {
        ASSERT_EQ(strided[2 * j], a[j]) << n << " " << j;
        ASSERT_EQ(strided[2 * j + 1], Complex_SP(7, 7));
      }
    }
  }
}

// The array transforms of the smoothing: the complex one against a direct
// sum in both signs, the real one in its packed order (F0, F(n/2), then the
// parts of F(k)) and back to n/2 times the values, also on a strided section;
// a count that is not a power of two changes nothing.
TEST(SmoothingFFT, ComplexAndRealTransformsAgainstADirectSum) {
  // Reference sum for real input, in double and unscaled; sign sets the sign of the exponent.
  const auto dft = [](const std::vector<float>& x, int sign) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> f(n);
    for (std::size_t k = 0; k < n; ++k)
      for (std::size_t j = 0; j < n; ++j)
        f[k] += static_cast<double>(x[j]) * std::polar(1.0, sign * 2 * std::numbers::pi * double(j * k) / double(n));
    return f;
  };
  for (int sign : {1, -1}) {
    // Sixteen floats are eight complex values with real and imaginary parts in turn. They are
    // copied to zc first because the transform overwrites z.
    std::vector<float> z{1, 0, 2, -1, 0, 3, -2, 1, 4, 0, 0, 0.5f, 1, 1, -3, 2};
    std::vector<std::complex<double>> zc(8);
    for (std::size_t j = 0; j < 8; ++j) zc[j] = {z[2 * j], z[2 * j + 1]};
    std::vector<std::complex<double>> want(8);
    for (std::size_t k = 0; k < 8; ++k)
      for (std::size_t j = 0; j < 8; ++j) want[k] += zc[j] * std::polar(1.0, sign * 2 * std::numbers::pi * double(j * k) / 8);
    TELK_Smoothing::Complex_FFT(z.data(), 8, sign);
    for (std::size_t k = 0; k < 8; ++k) {
      EXPECT_NEAR(z[2 * k], want[k].real(), 1e-4) << sign << " " << k;
      EXPECT_NEAR(z[2 * k + 1], want[k].imag(), 1e-4) << sign << " " << k;
    }
  }
  // The lengths reach different parts of Real_FFT: 2 needs just the final sum and difference, 4
  // adds a complex transform but no pairing step, and 16 runs the pairing loop.
  for (std::size_t n : {2u, 4u, 16u}) {
    std::vector<float> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = std::sin(0.7f * float(j)) + 0.1f * float(j);
    const auto f = dft(x, 1);
    // Every other place of a strided section; the gaps stay.
    std::vector<float> a(2 * n, 99.0f);
    for (std::size_t j = 0; j < n; ++j) a[2 * j] = x[j];
    TELK_Smoothing::Real_FFT(a.data(), static_cast<std::ptrdiff_t>(n), 1, 2);
    // With a stride of 2, packed places 1 and 2 are a[0] and a[2], and the parts of F(k) are a[4k]
    // and a[4k + 2]. For k = 3 these are a[12] and a[14].
    EXPECT_NEAR(a[0], f[0].real(), 1e-4) << n;
    EXPECT_NEAR(a[2], f[n / 2].real(), 1e-4) << n;
    for (std::size_t k = 1; k < n / 2; ++k) {
      EXPECT_NEAR(a[4 * k], f[k].real(), 1e-4) << n << " " << k;
      EXPECT_NEAR(a[4 * k + 2], f[k].imag(), 1e-4) << n << " " << k;
    }
    TELK_Smoothing::Real_FFT(a.data(), static_cast<std::ptrdiff_t>(n), -1, 2);
    for (std::size_t j = 0; j < n; ++j) {
      // The inverse leaves n/2 times the values, so for n = 16 each comes back eight times as
      // large.
      EXPECT_NEAR(a[2 * j], 0.5f * float(n) * x[j], 1e-4) << n << " " << j;
      EXPECT_EQ(a[2 * j + 1], 99.0f);
    }
  }
  std::vector<float> six{1, 2, 3, 4, 5, 6};
  const auto same = six;
  // Six reals and three complex values both occupy six floats, and neither count is a power of
  // two.
  TELK_Smoothing::Real_FFT(six.data(), 6, 1);
  TELK_Smoothing::Complex_FFT(six.data(), 3, 1);
  EXPECT_EQ(six, same);
}

// The Fourier filter is the packed real transform of the values padded to
// M = m/2 (n = 100, w = 5: L = 210, m = 256, M = 128, c = (5/256)^2), its
// coefficients weighted over M in single precision, transformed back and
// doubled, the end values copying their neighbours: bit for bit.
TEST(SmoothingFFT, FourierFilterRestsOnTheRealTransform) {
  std::vector<float> y(100);
  // A constant level, a peak centred on point 40 and a fast ripple give the filter both slow and
  // quick variation to act on.
  for (std::size_t i = 0; i < y.size(); ++i)
    y[i] = 50.0f + 400.0f * std::exp(-0.02f * (float(i) - 40) * (float(i) - 40)) + 7.0f * std::sin(2.9f * float(i));
  std::vector<float> work(128, 0.0f);
  std::copy(y.begin(), y.end(), work.begin());
  TELK_Smoothing::Real_FFT(work.data(), 128, 1);
  const float c = (5.0f / 256.0f) * (5.0f / 256.0f);
  work[0] /= 128.0f;
  float f = 1.0f;
  for (int k = 1; k < 64; ++k) {
    // Tests the previous weight, not the current one, as the filter does. The weight for k = 51 is
    // about 6e-5, that for k = 52 is cut to 0 by max, and from k = 53 on this branch clears the
    // coefficients.
    if (std::fabs(f) <= 1.0e-8f) {
      work[2 * k] = work[2 * k + 1] = 0.0f;
      continue;
    }
    // k * k is at most 63 * 63 = 3969, exact in single precision, so the weight has the same bits
    // as one formed through double.
    f = std::max(0.0f, (1.0f - c * float(k * k)) / 128.0f);
    work[2 * k] *= f, work[2 * k + 1] *= f;
  }
  // 1 - 0.25 * 25 = -5.25, so max removes F(M/2) altogether.
  work[1] *= std::max(0.0f, (1.0f - 0.25f * 25.0f) / 128.0f);
  TELK_Smoothing::Real_FFT(work.data(), 128, -1);
  std::vector<float> want(100);
  for (std::size_t i = 1; i < 99; ++i) want[i] = 2.0f * work[i];
  want[0] = want[1], want[99] = want[98];
  TELK_Smoothing::Smooth_FFT_Filter(y.data(), 100, 5.0f);
  // Exact equality works only while both sides keep the same order of single-precision operations.
  // Regrouping the filter's arithmetic could break it even with the mathematics unchanged.
  EXPECT_EQ(y, want);
}
