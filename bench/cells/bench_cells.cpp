// Set_Crystal_Cell, Niggli reduction with the transformation matrix (a cell
// whose matrix the small-matrix search finds, and one whose matrix needs
// larger coefficients, so the whole search runs), and Get_TwoFold_Axes.
#include <benchmark/benchmark.h>

#include "lib/crystal/cryst_types/crystal_metrics.h"

using namespace TELK_Crystal_Metrics;

namespace {

// Every benchmark here feeds constant input to one cell routine, so all passes do the same work.
// Outputs go through DoNotOptimize to keep the compiler from dropping the calls. The two
// reductions that ask for a transformation matrix share the helper niggli and differ just in their
// vectors.
void BM_Set_Crystal_Cell(benchmark::State& state) {
  Cell_Type c;
  for (auto _ : state) {
    Set_Crystal_Cell({5.1f, 6.2f, 7.3f}, {81, 95, 101}, c);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Set_Crystal_Cell);

void niggli(benchmark::State& state, const Vec3& a, const Vec3& b, const Vec3& c) {
  Cell_Type red;
  Mat3 t{};
  for (auto _ : state) {
    Niggli_Cell_Vect(a, b, c, nullptr, &red, &t);
    benchmark::DoNotOptimize(t);
  }
}

void BM_Niggli_SmallTransform(benchmark::State& state) { niggli(state, {4, 0, 0}, {1, 5, 0}, {-1, 1, 6}); }
BENCHMARK(BM_Niggli_SmallTransform)->Unit(benchmark::kMillisecond);

// The short vectors of this lattice need large coefficients: (1, 5, 0) = b - 3a, and (1, 1, 6) = c
// - 2b + 9a. In the small case the given vectors are already that short.
void BM_Niggli_FullSearch(benchmark::State& state) { niggli(state, {4, 0, 0}, {13, 5, 0}, {-9, 11, 6}); }
BENCHMARK(BM_Niggli_FullSearch)->Unit(benchmark::kMillisecond);

void BM_Niggli_NoTransform(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop so that each pass starts from the same unreduced matrix, whatever
    // the call leaves in it.
    Niggli_Mat n{{{16, 194, 238}, {-48, -36, 52}}};
    Niggli_Cell_NiggliMat(n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Niggli_NoTransform);

void BM_Get_TwoFold_Axes(benchmark::State& state) {
  Cell_Type c;
  // A cubic metric has nine twofold axes, the most a lattice can have.
  Set_Crystal_Cell({5, 5, 5}, {90, 90, 90}, c);
  Twofold_Axes_Type t;
  for (auto _ : state) {
    Get_TwoFold_Axes(c, 3.0f, t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_Get_TwoFold_Axes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
