// FFT_3D on 64^3 and 128^3 grids and the mixed-radix transform of length
// 1000, each beside FFTW's single-precision estimate-mode plan of the same
// transform; FFT_1D also on the lengths 2n - 1 of the pair-distribution
// filter (primes among them) and on powers of two.
#include <benchmark/benchmark.h>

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
  auto g = data(n * n * n);
  int flag = 0;
  for (auto _ : state) {
    TELK_FFT::FFT_3D(g.data(), {n, n, n}, -1, flag);
    benchmark::DoNotOptimize(g.data());
  }
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_FFT_3D)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_FFT_Mixed_Radix_1000(benchmark::State& state) {
  auto x = data(1000);
  for (auto _ : state) {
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

// Lengths of the pair-distribution filter (2n - 1: 1999 and 4001 prime,
// 3999 = 3 31 43, 2999 = 2999 prime, 1215 = 3^5 5) and powers of two.
void lengths(benchmark::internal::Benchmark* b) {
  for (int n : {1024, 4096, 1215, 1999, 2999, 3999, 4001, 65536}) b->Arg(n);
}

void BM_FFT_1D_Length(benchmark::State& state) {
  const auto x = data(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TELK_FFT::FFT_1D(x));
}
BENCHMARK(BM_FFT_1D_Length)->Apply(lengths)->Unit(benchmark::kMicrosecond);

#ifdef TELK_BENCH_FFTW
void BM_FFTW_3D_Estimate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto g = data(std::int64_t{n} * n * n);
  auto* p = reinterpret_cast<fftwf_complex*>(g.data());
  fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(g.data());
  }
  fftwf_destroy_plan(plan);
  state.SetItemsProcessed(state.iterations() * n * n * n);
}
BENCHMARK(BM_FFTW_3D_Estimate)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_FFTW_1D_1000_Estimate(benchmark::State& state) {
  auto x = data(1000);
  auto* p = reinterpret_cast<fftwf_complex*>(x.data());
  fftwf_plan plan = fftwf_plan_dft_1d(1000, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(x.data());
  }
  fftwf_destroy_plan(plan);
}
BENCHMARK(BM_FFTW_1D_1000_Estimate)->Unit(benchmark::kMicrosecond);

void BM_FFTW_1D_Length_Estimate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto x = data(n);
  auto* p = reinterpret_cast<fftwf_complex*>(x.data());
  fftwf_plan plan = fftwf_plan_dft_1d(n, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(x.data());
  }
  fftwf_destroy_plan(plan);
}
BENCHMARK(BM_FFTW_1D_Length_Estimate)->Apply(lengths)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
