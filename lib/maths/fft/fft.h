// Fast Fourier transforms of complex single-precision data and the
// convolution of sampled functions.
//
// Sign and scale conventions differ between the families:
//   FFT_Pow2_In_Place / FFT_Pow2   forward exp(-), unscaled; "INV": exp(+), 1/N
//   FFT_Mixed_Radix                forward exp(-), inverse exp(+), unscaled
//   FFT_1D .. FFT_7D, FFT_In_Place 1/sqrt(N) both ways; forward exp(-)
//   FFT_3D                         +1: exp(+), unscaled; -1: exp(-), 1/N
// Multi-dimensional arrays are column-major (first index fastest).  All
// indices and counts are 64-bit.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace TELK_FFT {

using Complex_SP = std::complex<float>;

// ---------------------------------------------------------------------------
// Power-of-two transform, lengths 2 .. 2^20.
// direction: "INV" (trailing blanks ignored, case counts) selects the inverse.
// flag (in-place form): 1 for an unsupported length (array untouched), else 0.
// Without the flag an unsupported length leaves the data unchanged.
void FFT_Pow2_In_Place(Complex_SP* x, std::int64_t n, std::ptrdiff_t stride = 1,
                       std::optional<std::string_view> direction = std::nullopt,
                       int* flag = nullptr);
void FFT_Pow2_In_Place(std::vector<Complex_SP>& x,
                       std::optional<std::string_view> direction = std::nullopt,
                       int* flag = nullptr);
// Function form: returns the transform (a copy of the input for an
// unsupported length).
std::vector<Complex_SP> FFT_Pow2(const Complex_SP* x, std::int64_t n, std::ptrdiff_t stride = 1,
                                 std::optional<std::string_view> direction = std::nullopt);
std::vector<Complex_SP> FFT_Pow2(const std::vector<Complex_SP>& x,
                                 std::optional<std::string_view> direction = std::nullopt);

// ---------------------------------------------------------------------------
// Convolution of sampled functions (power-of-two grids).
using Sampled_Function = std::function<float(float x, std::span<const float> p)>;

struct Sampling_Interval_Type {
  int Npoints = 0;      // number of sample points (a power of two, 2 .. 2^20)
  float X_First = 0.0f;
  float X_Last = 0.0f;
};

// Returns an empty vector when Npoints is not a supported length.
std::vector<float> Convolve_On_Interval(const Sampled_Function& f, std::span<const float> pf,
                                        const Sampled_Function& g, std::span<const float> pg,
                                        const Sampling_Interval_Type& interval);
// Window half-width W = pf[0] * scale.  Returns an empty vector when n < 1 or
// pf is empty.
std::vector<float> Convolve_Scaled_Window(const Sampled_Function& f, std::span<const float> pf,
                                          const Sampled_Function& g, std::span<const float> pg,
                                          float scale, int n);

// ---------------------------------------------------------------------------
// Mixed-radix core: transforms one dimension of a flat column-major array of
// ntotal values lying `stride` elements apart.  Element j of the line with
// inner index a and outer index b sits at a + jc*j + nspan*b, jc = nspan/n.
// No scaling.  status: 0, or FFT_Storage_Failure when work storage could not
// be obtained (the data are then left as they were), or FFT_Bad_Extents
// when n, nspan and ntotal are inconsistent (nothing done).  Without a
// status a failed acquisition of work storage stops the program.
inline constexpr int FFT_Storage_Failure = 1;
inline constexpr int FFT_Bad_Extents = 2;

void FFT_Mixed_Radix(Complex_SP* data, std::ptrdiff_t stride, std::int64_t ntotal,
                     std::int64_t n, std::int64_t nspan, bool inverse, int* status = nullptr);
void FFT_Mixed_Radix(std::span<Complex_SP> data, std::int64_t ntotal, std::int64_t n,
                     std::int64_t nspan, bool inverse, int* status = nullptr);

// ---------------------------------------------------------------------------
// Transforms of arrays of rank 1 to 7, scaled by 1/sqrt(N) both ways, N the
// product of the lengths of the transformed dimensions.
// Status of the latest core call of FFT_1D .. FFT_7D (0 on success).
extern int FFT_Status;

template <std::size_t Rank>
struct Complex_Array {
  std::array<std::int64_t, Rank> shape{};  // extents, first fastest
  std::vector<Complex_SP> values;          // column-major, product of shape
};

// dims: the dimensions to transform (numbered from 1), in order; without a
// list all of them.  Entries outside 1..rank are ignored.
std::vector<Complex_SP> FFT_1D(const Complex_SP* x, std::int64_t n, std::ptrdiff_t stride = 1,
                               std::optional<std::span<const int>> dims = std::nullopt,
                               std::optional<bool> inverse = std::nullopt);
std::vector<Complex_SP> FFT_1D(const std::vector<Complex_SP>& x,
                               std::optional<std::span<const int>> dims = std::nullopt,
                               std::optional<bool> inverse = std::nullopt);
Complex_Array<2> FFT_2D(const Complex_Array<2>& a, std::optional<std::span<const int>> dims = std::nullopt,
                        std::optional<bool> inverse = std::nullopt);
Complex_Array<3> FFT_3D_Mixed(const Complex_Array<3>& a,
                              std::optional<std::span<const int>> dims = std::nullopt,
                              std::optional<bool> inverse = std::nullopt);
Complex_Array<4> FFT_4D(const Complex_Array<4>& a, std::optional<std::span<const int>> dims = std::nullopt,
                        std::optional<bool> inverse = std::nullopt);
Complex_Array<5> FFT_5D(const Complex_Array<5>& a, std::optional<std::span<const int>> dims = std::nullopt,
                        std::optional<bool> inverse = std::nullopt);
Complex_Array<6> FFT_6D(const Complex_Array<6>& a, std::optional<std::span<const int>> dims = std::nullopt,
                        std::optional<bool> inverse = std::nullopt);
Complex_Array<7> FFT_7D(const Complex_Array<7>& a, std::optional<std::span<const int>> dims = std::nullopt,
                        std::optional<bool> inverse = std::nullopt);

// In place on a flat array of `count` values `stride` apart, with the given
// shape.  A shape whose product exceeds count (or overflows) is rejected with
// status FFT_Bad_Extents and the data untouched.  Without a status a failed
// acquisition of work storage stops the program, as in the core.
void FFT_In_Place(Complex_SP* data, std::int64_t count, std::ptrdiff_t stride,
                  std::span<const std::int64_t> shape,
                  std::optional<std::span<const int>> dims = std::nullopt,
                  std::optional<bool> inverse = std::nullopt, int* status = nullptr);
void FFT_In_Place(std::span<Complex_SP> data, std::span<const std::int64_t> shape,
                  std::optional<std::span<const int>> dims = std::nullopt,
                  std::optional<bool> inverse = std::nullopt, int* status = nullptr);

// ---------------------------------------------------------------------------
// Three-dimensional power-of-two transform, sizes 8 .. 2^20 on each axis.
// direction +1: G(k) = sum g(j) exp(+2 pi i phi);  -1: (1/N) sum g(j) exp(-2 pi i phi);
// 0: nothing is transformed.  Any other negative value acts as -1, any other
// positive value as +1.
// flag: 1 when a size is not supported (grid untouched), 2 when the work
// storage could not be obtained (grid untouched), else 0.
// The grid point (j1, j2, j3) lies at j1*strides[0] + j2*strides[1] + j3*strides[2].
void FFT_3D(Complex_SP* grid, const std::array<std::int64_t, 3>& extents,
            const std::array<std::int64_t, 3>& strides, int direction, int& flag);
// Contiguous grid, first index fastest.
void FFT_3D(Complex_SP* grid, const std::array<std::int64_t, 3>& extents, int direction, int& flag);

namespace detail {
// Factor list of the mixed-radix core: square factors, square-free factors,
// the square factors reversed.  kt receives the number of square factors.
std::vector<std::int64_t> mixed_radix_factors(std::int64_t n, int& kt);
}  // namespace detail

}  // namespace TELK_FFT
