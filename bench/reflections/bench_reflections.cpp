// Hkl_Gen: Fm-3m with a = 20 A and P-1 with a triclinic cell, smax 1.0.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/crystal/reflct_util/reflections_utilities.h"

namespace {

namespace RU = TELK_Reflections_Utilities;
namespace CS = TELK_Crystallographic_Symmetry;
namespace CM = TELK_Crystal_Metrics;

struct Case {
  CM::Cell_Type cell;
  CS::Space_Group_Type sg;
};

// The cell and the space group are set independently of each other, so the caller has to pass
// lengths and angles that suit the symbol.
Case make(const char* symbol, CM::Vec3 len, CM::Vec3 ang) {
  Case c;
  CM::Set_Crystal_Cell(len, ang, c.cell);
  CS::Set_SpaceGroup(symbol, c.sg);
  return c;
}

void run(benchmark::State& state, const Case& c, bool friedel) {
  // Allocated once before the timed loop, so each pass reuses the same 400000 entries and the
  // allocation stays out of the time.
  std::vector<RU::Reflect_Type> out(400000);
  int n = 0;
  for (auto _ : state) {
    RU::Hkl_Gen(c.cell, c.sg, friedel, 0.0f, 1.0f, n, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["reflections"] = n;
}

void BM_HklGen_Fm3m(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the cell and group are then built only once.
  static const Case c = make("F m -3 m", {20, 20, 20}, {90, 90, 90});
  run(state, c, true);
}
void BM_HklGen_Triclinic(benchmark::State& state) {
  static const Case c = make("P -1", {7.3f, 8.9f, 10.6f}, {81.2f, 97.5f, 103.1f});
  run(state, c, true);
}

BENCHMARK(BM_HklGen_Fm3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HklGen_Triclinic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
