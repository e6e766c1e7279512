// One cycle's normal-matrix accumulation: N derivative rows of P parameters,
// 1 and 8 threads, with the installed OpenBLAS's product (kernel 2, where
// there is one), the wide kernel (1, where the CPU has it) and the baseline
// one (0).  compare.py runs it beside scipy's ssyrk on OpenBLAS.  BM_Accumulate_Double:
// the same in double precision, as the cycles of an ill-conditioned matrix.
#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "main/cycle/normal_matrix.h"

namespace {

template <class T>
void accumulate(benchmark::State& state) {
  const int n_rows = static_cast<int>(state.range(0)), p = static_cast<int>(state.range(1));
  const int threads = static_cast<int>(state.range(2));
  const int kernel = static_cast<int>(state.range(3));
  if (kernel == 1 && !Normal_Matrix::Normal_Accumulator::Wide_Kernel_Available()) {
    state.SkipWithError("no wide kernel on this CPU");
    return;
  }
  if (kernel == 2 && (std::is_same_v<T, double> || !Normal_Matrix::Normal_Accumulator::Library_Kernel_Available())) {
    state.SkipWithError("no library kernel here");
    return;
  }
  std::mt19937 g(1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> rows(static_cast<std::size_t>(n_rows) * p);
  for (auto& x : rows) x = u(g);
  std::vector<T> a(static_cast<std::size_t>(p) * p), b(p);
  // As in the cycles, one accumulator (and its workers) serves every cycle.
  Normal_Matrix::Normal_Accumulator acc(p, 1024, threads);
  acc.Use_Wide_Kernel(kernel == 1);
  if (kernel == 2) acc.Use_Library_Kernel(true);
  if constexpr (std::is_same_v<T, double>)
    acc.Bind_Double(a.data(), p, b.data());
  else
    acc.Bind(a.data(), p, b.data());
  for (auto _ : state) {
    std::fill(a.begin(), a.end(), T(0));
    std::fill(b.begin(), b.end(), T(0));
    for (int i = 0; i < n_rows; ++i) acc.Add_Point(&rows[static_cast<std::size_t>(i) * p], 1.0f, 0.5f);
    acc.Flush();
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["GFLOPs"] = benchmark::Counter(static_cast<double>(n_rows) * p * (p + 1),
                                                benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1000);
}

void BM_Accumulate(benchmark::State& state) { accumulate<float>(state); }
void BM_Accumulate_Double(benchmark::State& state) { accumulate<double>(state); }

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"N", "P", "threads", "kernel"});
  for (auto [n, p] : {std::pair{3000, 40}, {20000, 150}, {70000, 500}})
    for (int threads : {1, 8})
      for (int kernel : {2, 1, 0}) b->Args({n, p, threads, kernel});
}

}  // namespace

BENCHMARK(BM_Accumulate)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Accumulate_Double)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
