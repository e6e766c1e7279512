// One-dimensional transform of a contiguous line, the engine under
// FFT_Mixed_Radix.  A plan holds the passes of the length (in-place
// decimation in frequency over the factors 4, 2, 3, 5 and odd primes), their
// rotation tables and the final permutation; a length with a prime factor
// above kChirpPrime is done as a convolution of power-of-two transforms
// (chirp z).  The passes run on vectors of complex values: the baseline
// kernel everywhere, the wide one where the CPU has AVX2 (same operations in
// the same order, so the same bits).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/maths/fft/fft_3d_passes.h"

namespace TELK_FFT::detail {

inline constexpr std::int64_t kChirpPrime = 100;
// Floats between arrays that one pass reads and the other writes, so that
// their addresses do not agree in the low 12 bits (stores would then seem
// to alias the loads).
inline constexpr std::int64_t kAliasPad = 512;

struct Line_Stage {
  int p = 0;              // radix
  std::int64_t len = 0;   // block length before the pass
  std::int64_t m = 0;     // len / p
  // Rotations w^(r k), k = 1..p-1, r = 0..m-1, at 2 ((k-1) m + r): the real
  // part twice in wr, (-imag, +imag) in wi.
  std::vector<float> wr, wi;
  // Odd prime radix: cos and -sin of 2 pi t / p, t = 0..p-1.
  std::vector<float> gc, gs;
};

struct Line_Plan {
  std::int64_t n = 0;
  std::vector<Line_Stage> stages;
  std::vector<std::int64_t> dest;  // position after the passes -> frequency
  // Chirp form: x_k = c_k sum_j (x_j c_j) conj(c_(k-j)), the sum a cyclic
  // convolution of length M done with `sub`.
  bool chirp = false;
  std::int64_t big = 0;            // M
  std::vector<float> c;            // 2 n: c_j = exp(-i pi j^2 / n)
  std::vector<float> fb;           // 2 M: transform of conj(c), over M
  std::unique_ptr<Line_Plan> sub;  // forward plan of length M
  // Split form (long power-of-two lengths, n = n1 n2, the values an n1 x n2
  // array, first index fastest): the n2-point transforms along the second
  // index, then the rotations w^(j1 k2) and the n1-point transforms along the
  // first, written transposed; both in batches of lines by the passes of the
  // 3-D transform.
  bool split = false;
  std::int64_t n1 = 0, n2 = 0;
  int m1 = 0, m2 = 0;                  // n1 = 2^m1, n2 = 2^m2
  Tables tables;                       // of the 3-D passes
  std::vector<std::int64_t> rev1, rev2;  // index reversal of each axis
  std::vector<float> tw;               // 2 n: exp(+2 pi i j1 k2 / n) at 2 (j1 + n1 k2)
  std::size_t scratch = 0;         // floats of scratch a run needs
};

// Lengths from which a power of two is done in the split form.
inline constexpr std::int64_t kSplitLength = std::int64_t{1} << 15;

// Builds the forward plan of length n >= 2 (may throw std::bad_alloc); a
// plan of the split form's lines or of a chirp's convolution is never split.
std::unique_ptr<Line_Plan> Make_Line_Plan(std::int64_t n, bool may_split = true);

// Forward transform of the n values of `in` (2 n floats, interleaved, each
// value times (scale, +-scale), the sign - with conj) into `out` in natural
// order (conjugated with conj).  in and out may be the same array; work
// holds 2 n floats and scratch plan.scratch floats, apart from both.
void Run_Line_Plan(const Line_Plan& plan, const float* in, float* out, float* work, float* scratch,
                   float scale, bool conj);

// The passes (of a chirp plan: the whole run, with plan.scratch floats of
// work), one kernel per vector width.  in may be work, not out.
void Run_Passes_Narrow(const Line_Plan& plan, const float* in, float* work, float* out, float scale,
                       bool conj);
void Run_Passes_Wide(const Line_Plan& plan, const float* in, float* work, float* out, float scale,
                     bool conj);
bool Wide_Passes_Available();

}  // namespace TELK_FFT::detail
