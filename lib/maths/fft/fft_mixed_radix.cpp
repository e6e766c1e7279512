// Mixed-radix FFT (each line through the plans of fft_line.h) and the
// transforms of arrays of rank 1 to 7 built on it.
#include "lib/maths/fft/fft.h"
#include "lib/maths/fft/fft_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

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

// Plans of the latest lengths transformed on this thread (up to kPlanLength).
constexpr std::int64_t kPlanLength = std::int64_t{1} << 16;
constexpr std::size_t kPlansKept = 8;

struct Line_Cache {
  std::vector<std::unique_ptr<detail::Line_Plan>> plans;  // most recent first
  std::vector<float> work, line, scratch;
};

Line_Cache& line_cache() {
  thread_local Line_Cache cache;
  return cache;
}

// The plan of length n, kept in the cache or in `own`.
const detail::Line_Plan& line_plan(std::int64_t n, std::unique_ptr<detail::Line_Plan>& own) {
  auto& plans = line_cache().plans;
  for (std::size_t i = 0; i < plans.size(); ++i)
    if (plans[i]->n == n) {
      std::rotate(plans.begin(), plans.begin() + static_cast<std::ptrdiff_t>(i),
                  plans.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return *plans.front();
    }
  own = detail::Make_Line_Plan(n);
  if (n > kPlanLength) return *own;
  if (plans.size() == kPlansKept) plans.pop_back();
  plans.insert(plans.begin(), std::move(own));
  return *plans.front();
}

// The plan of a line of n values and the cache's work storage for it (with
// the copy of a line when `with_line`); null when storage could not be had.
const detail::Line_Plan* line_storage(std::int64_t n, std::unique_ptr<detail::Line_Plan>& own, Line_Cache& cache,
                                      bool with_line) {
  try {
    const detail::Line_Plan* plan = &line_plan(n, own);
    const auto need = static_cast<std::size_t>(2 * n);
    if (cache.work.size() < need + 1024) cache.work.resize(need + 1024);
    if (with_line && cache.line.size() < need) cache.line.resize(need);
    if (cache.scratch.size() < plan->scratch) cache.scratch.resize(plan->scratch);
    return plan;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The core; with `scale` every value is multiplied by *scale as it is read
// (the same product as scaling the array first).  Returns whether the
// values were read, i.e. the scale applied.
bool mixed_radix(Complex_SP* data, std::ptrdiff_t stride, std::int64_t ntotal, std::int64_t n,
                 std::int64_t nspan, bool inverse, int* status, const float* scale) {
  if (status) *status = 0;
  if (n < 2) return false;
  if (nspan < n || nspan % n != 0 || ntotal < 0 || ntotal % nspan != 0) {
    if (status) *status = FFT_Bad_Extents;
    return false;
  }
  if (ntotal == 0) return false;
  std::unique_ptr<detail::Line_Plan> own;
  Line_Cache& cache = line_cache();
  // All storage before the data change.
  const detail::Line_Plan* plan = line_storage(n, own, cache, true);
  if (!plan) {
    if (status) {
      *status = FFT_Storage_Failure;
      return false;
    }
    // Without a status a failed acquisition is fatal.
    std::fputs(" => FFT_Mixed_Radix: the work arrays could not be allocated\n", stderr);
    std::exit(EXIT_FAILURE);
  }
  // Each line (element j of line (a, b) at a + jc j + nspan b) is
  // transformed forward (the inverse as the conjugate of the forward
  // transform of the conjugate), in place where its values are contiguous,
  // else through a copy.
  float* line_copy = cache.line.data();
  // The work array starts 2 KB off the line modulo 4 KB (see kAliasPad).
  const auto work_for = [&cache](const float* v) {
    const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    float* base = cache.work.data();
    return base + ((at(v) + 2048 - at(base)) % 4096) / sizeof(float);
  };
  const float f = scale ? *scale : 1.0f;
  const std::int64_t jc = nspan / n;
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(jc) * stride;
  for (std::int64_t b = 0; b < ntotal; b += nspan)
    for (std::int64_t a = 0; a < jc; ++a) {
      Complex_SP* line = data + (b + a) * stride;
      if (step == 1) {
        // A complex value is accessible as an array of two floats.
        float* v = reinterpret_cast<float*>(line);
        detail::Run_Line_Plan(*plan, v, v, work_for(v), cache.scratch.data(), f, inverse);
        continue;
      }
      for (std::int64_t j = 0; j < n; ++j) {
        line_copy[2 * j] = line[j * step].real();
        line_copy[2 * j + 1] = line[j * step].imag();
      }
      detail::Run_Line_Plan(*plan, line_copy, line_copy, work_for(line_copy), cache.scratch.data(), f, inverse);
      for (std::int64_t j = 0; j < n; ++j) line[j * step] = Complex_SP(line_copy[2 * j], line_copy[2 * j + 1]);
    }
  if (n > kPlanLength) {
    // The work arrays of a long line are not kept.
    cache.work = {};
    cache.line = {};
    cache.scratch = {};
  }
  return true;
}

// One contiguous line of n >= 2 values transformed from src into dst (no
// copy of the input first: the first pass reads src, the last writes dst),
// each value times scale as it is read.  False (dst untouched) when work
// storage could not be obtained.
bool line_out_of_place(const Complex_SP* src, Complex_SP* dst, std::int64_t n, bool inverse, float scale) {
  std::unique_ptr<detail::Line_Plan> own;
  Line_Cache& cache = line_cache();
  const detail::Line_Plan* plan = line_storage(n, own, cache, false);
  if (!plan) return false;
  const auto* in = reinterpret_cast<const float*>(src);
  auto* out = reinterpret_cast<float*>(dst);
  // The first pass reads the input and writes the work array, the last
  // reads the work array and writes the result: the work array starts as
  // far from both as it can modulo 4 KB (see kAliasPad).
  // The middle of the longer arc between the two on the circle of 4 KB, on
  // a cache line.
  const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096; };
  const std::uintptr_t a = at(in), d = (at(out) + 4096 - a) % 4096;
  const std::uintptr_t best = ((d >= 2048 ? a + d / 2 : a + d + (4096 - d) / 2) % 4096) / 64 * 64;
  float* base = cache.work.data();
  float* work = base + ((best + 4096 - at(base)) % 4096) / sizeof(float);
  detail::Run_Line_Plan(*plan, in, out, work, cache.scratch.data(), scale, inverse);
  if (n > kPlanLength) {
    cache.work = {};
    cache.scratch = {};
  }
  return true;
}

// The transform of a contiguous line of n >= 2 values as a new vector,
// written straight into the vector's storage (the values the vector is made
// with are a fill, not a copy).  False (out left empty) when storage could
// not be had.
bool line_to_vector(const Complex_SP* src, std::int64_t n, bool inverse, float scale, std::vector<Complex_SP>& out) {
  try {
    out.resize(static_cast<std::size_t>(n));
  } catch (const std::exception&) {
    return false;
  }
  if (line_out_of_place(src, out.data(), n, inverse, scale)) return true;
  out.clear();
  return false;
}

}  // namespace

void FFT_Mixed_Radix(Complex_SP* data, std::ptrdiff_t stride, std::int64_t ntotal, std::int64_t n,
                     std::int64_t nspan, bool inverse, int* status) {
  mixed_radix(data, stride, ntotal, n, nspan, inverse, status, nullptr);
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
  // The scaling rides on the first transform's reading of the values.
  bool scaled = false;
  for (int d : list) {
    std::int64_t nspan = 1;
    for (int e = 0; e < d; ++e) nspan *= shape[e];
    const bool read = mixed_radix(data, stride, ntotal, shape[d - 1], nspan, inverse, status_out,
                                  scaled ? nullptr : &scale);
    if (!scaled && !read) {
      for (std::int64_t i = 0; i < ntotal; ++i) {
        Complex_SP& c = data[i * stride];
        c = Complex_SP(c.real() * scale, c.imag() * scale);
      }
    }
    scaled = true;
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
  const std::vector<int> list = dimension_list(dims, 1, 1);
  if (stride == 1 && n >= 2 && list.size() == 1) {
    const float scale = std::sqrt(1.0f / static_cast<float>(static_cast<double>(n)));
    if (line_to_vector(x, n, inverse.value_or(false), scale, out)) {
      FFT_Status = 0;
      return out;
    }
    FFT_Status = FFT_Storage_Failure;
    try {
      out.assign(x, x + n);  // as the in-place path leaves the data on that failure
    } catch (const std::exception&) {
      return {};
    }
    for (auto& c : out) c = Complex_SP(c.real() * scale, c.imag() * scale);
    return out;
  }
  try {
    if (stride == 1) {
      out.assign(x, x + n);
    } else {
      out.resize(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i) out[i] = x[i * stride];
    }
  } catch (const std::exception&) {
    FFT_Status = FFT_Storage_Failure;
    return {};
  }
  const std::array<std::int64_t, 1> shape{n};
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
