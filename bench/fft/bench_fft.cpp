// FFT_3D on 64^3 and 128^3 grids and the mixed-radix transform of length
// 1000, each beside FFTW's single-precision plans of the same transform, in
// estimate mode and in measure mode; FFT_1D also on the lengths 2n - 1 of the
// pair-distribution filter (primes among them) and on powers of two.  Every call transforms the same input:
// the in-place transforms (FFT_3D, the mixed-radix one and FFTW's plans
// beside them) have it copied in first on both sides, as a transform applied
// to its own output again and again drifts towards denormals (FFT_3D scales
// by 1/N) or overflow (FFTW does not scale), which changes the time it
// takes; FFT_1D, out of place, is timed beside FFTW's out-of-place plans.
// check_fft compares the outputs; compare.py runs both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/maths/fft/fft.h"

#ifdef TELK_BENCH_FFTW
#include <fftw3.h>
#endif

using TELK_FFT::Complex_SP;

namespace {

std::vector<Complex_SP> data(std::int64_t n) {
  std::vector<Complex_SP> v(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v[i] = Complex_SP(std::sin(0.37f * i), std::cos(0.11f * i));
  return v;
}

void BM_FFT_3D(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const auto src = data(n * n * n);
  auto g = src;
  int flag = 0;
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), g.begin());
    TELK_FFT::FFT_3D(g.data(), {n, n, n}, -1, flag);
    benchmark::DoNotOptimize(g.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_FFT_3D)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_FFT_Mixed_Radix_1000(benchmark::State& state) {
  const auto src = data(1000);
  auto x = src;
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), x.begin());
    TELK_FFT::FFT_Mixed_Radix(x, 1000, 1000, 1000, false);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_FFT_Mixed_Radix_1000)->Unit(benchmark::kMicrosecond);

void BM_FFT_1D_1000(benchmark::State& state) {
  const auto x = data(1000);
  for (auto _ : state) benchmark::DoNotOptimize(TELK_FFT::FFT_1D(x));
}
BENCHMARK(BM_FFT_1D_1000)->Unit(benchmark::kMicrosecond);

// Every power of two from 2^8 to 2^16, mixed radices (1000 = 2^3 5^3, 6000 =
// 2^4 3 5^3, 1215 = 3^5 5) and the lengths of the pair-distribution filter
// (2n - 1: 1999, 2999 and 4001 prime, 3999 = 3 31 43).
void lengths(benchmark::internal::Benchmark* b) {
  for (int n = 256; n <= 65536; n *= 2) b->Arg(n);
  for (int n : {1000, 6000, 1215, 1999, 2999, 3999, 4001}) b->Arg(n);
}

void BM_FFT_1D_Length(benchmark::State& state) {
  const auto x = data(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TELK_FFT::FFT_1D(x));
}
BENCHMARK(BM_FFT_1D_Length)->Apply(lengths)->Unit(benchmark::kMicrosecond);

#ifdef TELK_BENCH_FFTW
void fftw_3d(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  const auto src = data(std::int64_t{n} * n * n);
  auto g = src;
  auto* p = reinterpret_cast<fftwf_complex*>(g.data());
  // Measure mode overwrites the array while planning: the input is copied in below.
  fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, p, p, FFTW_FORWARD, flags);
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), g.begin());
    fftwf_execute(plan);
    benchmark::DoNotOptimize(g.data());
  }
  fftwf_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
void BM_FFTW_3D_Estimate(benchmark::State& state) { fftw_3d(state, FFTW_ESTIMATE); }
void BM_FFTW_3D_Measure(benchmark::State& state) { fftw_3d(state, FFTW_MEASURE); }
BENCHMARK(BM_FFTW_3D_Estimate)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFTW_3D_Measure)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void fftw_1d(benchmark::State& state, unsigned flags) {
  const auto src = data(1000);
  auto x = src;
  auto* p = reinterpret_cast<fftwf_complex*>(x.data());
  fftwf_plan plan = fftwf_plan_dft_1d(1000, p, p, FFTW_FORWARD, flags);
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), x.begin());
    fftwf_execute(plan);
    benchmark::DoNotOptimize(x.data());
  }
  fftwf_destroy_plan(plan);
}
void BM_FFTW_1D_1000_Estimate(benchmark::State& state) { fftw_1d(state, FFTW_ESTIMATE); }
void BM_FFTW_1D_1000_Measure(benchmark::State& state) { fftw_1d(state, FFTW_MEASURE); }
BENCHMARK(BM_FFTW_1D_1000_Estimate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFTW_1D_1000_Measure)->Unit(benchmark::kMicrosecond);

// Out of place, as FFT_1D: the plan reads one array and writes another, no
// copy in the loop (a complex transform out of place leaves its input as it
// was; measure-mode planning overwrites both arrays, so the input is put in
// after it).
void fftw_1d_length(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  const auto src = data(n);
  std::vector<Complex_SP> x(src.size()), y(src.size());
  fftwf_plan plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(x.data()),
                                      reinterpret_cast<fftwf_complex*>(y.data()), FFTW_FORWARD, flags);
  std::copy(src.begin(), src.end(), x.begin());
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
}
void BM_FFTW_1D_Length_Estimate(benchmark::State& state) { fftw_1d_length(state, FFTW_ESTIMATE); }
void BM_FFTW_1D_Length_Measure(benchmark::State& state) { fftw_1d_length(state, FFTW_MEASURE); }
BENCHMARK(BM_FFTW_1D_Length_Estimate)->Apply(lengths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FFTW_1D_Length_Measure)->Apply(lengths)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
