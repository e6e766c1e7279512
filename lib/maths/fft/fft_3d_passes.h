// The passes of the three-dimensional power-of-two transform over one axis,
// one entry point per vector width (fft_3d_passes.inc is built twice: the
// baseline everywhere, AVX2 where the CPU has it; the same operations in
// the same order, so the same bits).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/maths/fft/fft.h"

namespace TELK_FFT::detail {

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

struct Pass_Context {
  Complex_SP* a;  // contiguous array, first index fastest
  std::array<std::int64_t, 3> n;
  std::array<int, 3> m;
  float* ur;
  float* ui;
  // Along the first axis only, whole batches of lines side by side: each
  // value read times the complex factor at its place in rot (2 floats a
  // value), and the result written transposed, value k of line l at
  // 2 (k L + l) of out_t (L lines), in place of the array.
  const float* rot = nullptr;
  float* out_t = nullptr;
};

// Batch width of axis d (see kLanes); the batch is contiguous in memory when
// p, the distance of consecutive values along the axis, is a multiple of it.
inline std::int64_t batch_width(const Pass_Context& c, int d) {
  std::int64_t p = 1;
  for (int e = 0; e < d; ++e) p *= c.n[e];
  std::int64_t w = kLanes;
  while (2 * w <= kWideLanes && p % (2 * w) == 0 && c.n[d] * 2 * w <= kBatchValues) w *= 2;
  return w;
}

// Floats between the real and the imaginary part of the batch buffer, so
// that the two streams do not fall on the same cache sets.
constexpr std::int64_t kBatchPad = 272;

// The quarter-wave sine table and index reversal of exponent s (sizes up
// to 2^(s+2) on an axis), the reversal of k on an axis of size nd, and the
// transform of the lines l_begin .. l_end-1 of axis d with the widest passes
// the CPU runs (exp(+), unscaled; see Transform_Axis_*).
void Make_Pow2_Tables(Tables& t, int s);
std::int64_t Pow2_Reversed(const Tables& t, std::int64_t nd, std::int64_t k);
void Pow2_Axis(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev, std::int64_t l_begin,
               std::int64_t l_end, float re_in, float im_in, float im_out);

// Transforms the lines l_begin .. l_end-1 of axis d of c.a in place (see
// fft_3d_passes.inc): the values read times (re_in, im_in), the imaginary
// parts written times im_out.
void Transform_Axis_Narrow(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev,
                           std::int64_t l_begin, std::int64_t l_end, float re_in, float im_in, float im_out);
void Transform_Axis_Wide(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev,
                         std::int64_t l_begin, std::int64_t l_end, float re_in, float im_in, float im_out);

}  // namespace TELK_FFT::detail
