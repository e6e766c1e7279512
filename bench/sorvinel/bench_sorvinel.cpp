// Test_Space_Groups over the orthorhombic settings on 50,000 reflections.
// Every reflection is weak but five, so no setting is rejected early and
// each one tested runs through the whole list, as the cctbx side does; the
// first setting of each number is accepted and the later ones of that
// number are not tested.  "--settings" lists the settings tested, each with
// its count of absences, for compare.py to repeat with cctbx.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "tools/sorvinel/sorvinel.h"

namespace {

TELK_Sorvinel::Test_Reflection_List Make_List(int n) {
  TELK_Sorvinel::Test_Reflection_List l;
  unsigned seed = 12345u;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % 41u) - 20;
  };
  for (int i = 0; i < n; ++i) {
    TELK_Sorvinel::Test_Reflection r;
    r.hkl = {next(), next(), next()};
    r.intensity = i < 5 ? 1000.0f : 1.0f;
    r.sigma = 1.0f;
    l.ref.push_back(r);
  }
  // The five strong ones are allowed in every orthorhombic group.
  for (int i = 0; i < 5; ++i) l.ref[static_cast<std::size_t>(i)].hkl = {4 * (i + 1), 4, 4};
  l.max_intensity = 1000.0f;
  return l;
}

void BM_Orthorhombic_Test(benchmark::State& st) {
  const auto list = Make_List(50000);
  int accepted = 0;
  for (auto _ : st) {
    TELK_Sorvinel::Group_Test_Settings s;
    s.system_letter = 'O';
    auto l = list;
    auto r = TELK_Sorvinel::Test_Space_Groups(s, l);
    accepted = static_cast<int>(r.accepted.size());
    benchmark::DoNotOptimize(r);
  }
  st.counters["accepted"] = accepted;
}
BENCHMARK(BM_Orthorhombic_Test)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // "--hkl": the list on standard output, for the cctbx side.
  if (argc > 1 && std::strcmp(argv[1], "--hkl") == 0) {
    for (const auto& r : Make_List(50000).ref) std::printf("%d %d %d\n", r.hkl[0], r.hkl[1], r.hkl[2]);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--settings") == 0) {
    TELK_Sorvinel::Group_Test_Settings s;
    s.system_letter = 'O';
    auto l = Make_List(50000);
    for (const auto& a : TELK_Sorvinel::Test_Space_Groups(s, l).accepted)
      std::printf("%d|%s|%d\n", a.position, a.hall.c_str(), a.absences);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
