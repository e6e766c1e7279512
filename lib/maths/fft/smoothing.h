// TELK_Smoothing: smoothing of the intensities of a pattern, for both
// plotting programs: the five-point least-squares (Savitzky-Golay, quadratic)
// smoothing and the Fourier low-pass filter whose strength is a window in
// points.  Both work in place on n values spaced by `stride`.
#pragma once

#include <cstddef>

namespace TELK_Smoothing {

// a(i) = (-3 a(i-2) + 12 a(i-1) + 17 a(i) + 12 a(i+1) - 3 a(i+2)) / 35 from
// the input values, i = 3 .. n-2; the two values at each end and arrays of
// fewer than five values are kept.
void Smooth_5_Points(float* a, std::ptrdiff_t n, std::ptrdiff_t stride = 1);
// The values padded with zeros to M = m/2 (m the smallest power of two not
// below 2 (n + w)), their Real_FFT weighted by 1 for F0, max(0, 1 - (w/m)^2
// k^2) for F(k) (zero from the first weight at most M 1e-8) and
// max(0, 1 - w^2/4) for F(M/2), transformed back; the end values copy their
// neighbours (the newer plotting program) or, with `copy_ends` false, keep
// the filtered values (the older one).  Fewer than three values are kept.
void Smooth_FFT_Filter(float* y, std::ptrdiff_t n, float w, std::ptrdiff_t stride = 1, bool copy_ends = true);
// In place, radix 2, unscaled: nn complex values as real and imaginary parts
// in turn (2 nn floats), F(k) = sum x(j) exp(isign 2 pi i j k / nn).  A count
// that is not a power of two leaves the values as they are.
void Complex_FFT(float* data, std::ptrdiff_t nn, int isign, std::ptrdiff_t stride = 1);
// In place, n real values (a power of two, at least 2).  Forward (isign +1):
// F0 and F(n/2) in places 1 and 2, the real and imaginary parts of F(k) in
// places 2k+1 and 2k+2, k = 1 .. n/2-1, with the sign of Complex_FFT +1.
// Inverse (-1): from that packed order, n/2 times the real values.
void Real_FFT(float* data, std::ptrdiff_t n, int isign, std::ptrdiff_t stride = 1);

}  // namespace TELK_Smoothing
