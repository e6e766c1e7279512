// The transforms that bench_fft times, on the same input, against FFTW in
// double precision: one line per case, "name ours fftwf_estimate
// fftwf_measure", each the largest deviation over the largest |X| of the
// double-precision result (the suite's scaling applied to FFTW's).
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/maths/fft/fft.h"

using TELK_FFT::Complex_SP;

namespace {

std::vector<Complex_SP> data(std::int64_t n) {
  std::vector<Complex_SP> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v[i] = Complex_SP(std::sin(0.37f * i), std::cos(0.11f * i));
  return v;
}

// rank 1 or 3 (a cube of side n), forward.
std::vector<std::complex<double>> exact(const std::vector<Complex_SP>& x, int rank, int n) {
  std::vector<std::complex<double>> v(x.begin(), x.end());
  auto* p = reinterpret_cast<fftw_complex*>(v.data());
  fftw_plan plan = rank == 3 ? fftw_plan_dft_3d(n, n, n, p, p, FFTW_FORWARD, FFTW_ESTIMATE)
                             : fftw_plan_dft_1d(n, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return v;
}

std::vector<Complex_SP> single(const std::vector<Complex_SP>& x, int rank, int n, unsigned flags) {
  std::vector<Complex_SP> v(x.size());
  auto* p = reinterpret_cast<fftwf_complex*>(v.data());
  fftwf_plan plan = rank == 3 ? fftwf_plan_dft_3d(n, n, n, p, p, FFTW_FORWARD, flags)
                              : fftwf_plan_dft_1d(n, p, p, FFTW_FORWARD, flags);
  std::copy(x.begin(), x.end(), v.begin());  // measure mode overwrote it while planning
  fftwf_execute(plan);
  fftwf_destroy_plan(plan);
  return v;
}

double deviation(const std::vector<Complex_SP>& y, const std::vector<std::complex<double>>& ref, double scale) {
  double top = 0.0, dev = 0.0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const std::complex<double> r = ref[i] * scale;
    top = std::max(top, std::abs(r));
    dev = std::max(dev, std::abs(std::complex<double>(y[i]) - r));
  }
  return y.size() == ref.size() ? dev / top : INFINITY;
}

void report(const char* name, const std::vector<Complex_SP>& ours, const std::vector<Complex_SP>& x, int rank, int n,
            double scale) {
  const auto ref = exact(x, rank, n);
  // FFTW's unscaled results against the unscaled reference.
  std::printf("%s %.3e %.3e %.3e\n", name, deviation(ours, ref, scale),
              deviation(single(x, rank, n, FFTW_ESTIMATE), ref, 1.0), deviation(single(x, rank, n, FFTW_MEASURE), ref, 1.0));
}

}  // namespace

int main() {
  for (int n : {64, 128}) {
    const auto x = data(std::int64_t{n} * n * n);
    auto g = x;
    int flag = 0;
    TELK_FFT::FFT_3D(g.data(), {n, n, n}, -1, flag);  // exp(-), 1/N
    if (flag != 0) {
      std::printf("FFT_3D_%d failed %d\n", n, flag);
      return 1;
    }
    report(n == 64 ? "FFT_3D_64" : "FFT_3D_128", g, x, 3, n, 1.0 / (double(n) * n * n));
  }
  const auto x = data(1000);
  auto m = x;
  TELK_FFT::FFT_Mixed_Radix(m, 1000, 1000, 1000, false);  // exp(-), unscaled
  report("FFT_Mixed_Radix_1000", m, x, 1, 1000, 1.0);
  report("FFT_1D_1000", TELK_FFT::FFT_1D(x), x, 1, 1000, 1.0 / std::sqrt(1000.0));  // 1/sqrt(N)
  for (int n : {256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536, 1000, 6000, 1215, 1999, 2999, 3999, 4001}) {
    const auto y = data(n);
    const std::string name = "FFT_1D_Length_" + std::to_string(n);
    report(name.c_str(), TELK_FFT::FFT_1D(y), y, 1, n, 1.0 / std::sqrt(static_cast<double>(n)));
  }
  return 0;
}
