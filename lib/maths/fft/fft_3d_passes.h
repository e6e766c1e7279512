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

// Transforms the lines l_begin .. l_end-1 of axis d of c.a in place (see
// fft_3d_passes.inc).
void Transform_Axis_Narrow(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev,
                           std::int64_t l_begin, std::int64_t l_end, float re_in, float im_in, float im_out);
void Transform_Axis_Wide(const Pass_Context& c, int d, const Tables& t, const std::int64_t* rev,
                         std::int64_t l_begin, std::int64_t l_end, float re_in, float im_in, float im_out);

}  // namespace TELK_FFT::detail
