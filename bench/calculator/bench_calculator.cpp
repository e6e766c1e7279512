// Unique reflections of P 21 21 21, a = b = c = 40 A, d >= 1 A: generation
// (sorted, with multiplicities) and the list file written whole.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "tools/calculator/calculator.h"

namespace {

namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;

// Both benchmarks draw on one cell and space group, built once by p212121 before any timing
// starts. The first generates the reflection list anew on each pass; the second generates it once
// outside the loop and times only the writing. The limits 0 and 0.5 are in sin(theta)/lambda =
// 1/(2d), so d = 1 A gives 0.5.
struct Case {
  CM::Cell_Type cell;
  CS::Space_Group_Type sg;
};

const Case& p212121() {
  static const Case c = [] {
    Case k;
    CM::Set_Crystal_Cell({40, 40, 40}, {90, 90, 90}, k.cell);
    CS::Set_SpaceGroup("P 21 21 21", k.sg);
    return k;
  }();
  return c;
}

void BM_UniqueReflections(benchmark::State& state) {
  const Case& c = p212121();
  std::size_t n = 0;
  for (auto _ : state) {
    const auto list = TELK_Calculator::Unique_Reflections(c.cell, c.sg, 0.0f, 0.5f);
    // The list dies with each pass, so its release is timed too and the count has to be saved here
    // for the counter.
    n = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["reflections"] = static_cast<double>(n);
}

void BM_UniqueReflectionsFile(benchmark::State& state) {
  const Case& c = p212121();
  const auto list = TELK_Calculator::Unique_Reflections(c.cell, c.sg, 0.0f, 0.5f);
  const std::string path = "bench_unique_reflections.txt";
  for (auto _ : state) TELK_Calculator::Write_Unique_Reflections(path, c.sg, c.cell, 0.0f, 0.5f, list, nullptr);
  // Each pass writes the same file in the working directory; it is removed after the loop, outside
  // the timing.
  std::remove(path.c_str());
  state.counters["reflections"] = static_cast<double>(list.size());
}

BENCHMARK(BM_UniqueReflections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueReflectionsFile)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
