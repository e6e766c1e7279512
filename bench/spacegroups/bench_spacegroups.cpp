// Time per space group of Set_SpaceGroup: the 612 settings of the settings
// table by their tabulated symbols (default mode), and the 530 settings of
// the reference list by their Hall symbols, and two large groups alone.
// compare.py runs this together with cctbx, spglib and gemmi.  With gemmi's
// headers, gemmi's own C++ symops_from_hall on the same 530 Hall symbols is
// timed here too, as the anchor of Get_SO_from_Hall (no Python between).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifdef TELK_BENCH_GEMMI
#include <gemmi/symmetry.hpp>
#endif

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/tables/symmetry_tables.h"

namespace CS = TELK_Crystallographic_Symmetry;

namespace {

std::vector<std::string> table_symbols() {
  TELK_Symmetry_Tables::Set_Spgr_Info();
  std::vector<std::string> s;
  for (int i = 1; i <= TELK_Symmetry_Tables::Spgr_Info.size(); ++i)
    s.emplace_back(TELK_Symmetry_Tables::Spgr_Info(i).HM);
  return s;
}

std::vector<std::string> hall_symbols() {
  std::vector<std::string> s;
  std::ifstream in(SG_BENCH_HALL_LIST);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('|');
    const std::size_t b = line.find('|', a + 1);
    s.push_back(line.substr(a + 1, b - a - 1));
  }
  return s;
}

void run(benchmark::State& state, const std::vector<std::string>& symbols, const char* mode) {
  CS::Space_Group_Type sg;
  int failed = 0;
  for (auto _ : state) {
    for (const std::string& s : symbols) {
      if (mode)
        CS::Set_SpaceGroup(s, sg, nullptr, std::nullopt, std::string(mode));
      else
        CS::Set_SpaceGroup(s, sg);
      failed += CS::Symm_Error_Flag;
      benchmark::DoNotOptimize(sg.General_Multip);
    }
  }
  if (failed) state.SkipWithError("a group could not be built");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(symbols.size()));
  state.counters["groups"] = static_cast<double>(symbols.size());
  state.counters["per_group"] = benchmark::Counter(static_cast<double>(state.iterations() * symbols.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Set_SpaceGroup_Symbol612(benchmark::State& state) {
  static const std::vector<std::string> s = table_symbols();
  run(state, s, nullptr);
}

void BM_Set_SpaceGroup_Hall530(benchmark::State& state) {
  static const std::vector<std::string> s = hall_symbols();
  run(state, s, "HAL");
}

// One large group by its Hall symbol, as compare.py times it in gemmi.
void BM_Set_SpaceGroup_Hall_Large(benchmark::State& state, const char* hall) {
  run(state, {std::string(hall)}, "HAL");
}

void BM_Get_SO_from_Hall530(benchmark::State& state) {
  static const std::vector<std::string> s = hall_symbols();
  std::array<CS::IMat3, 24> r{};
  std::array<CS::Vec3, 24> t{};
  for (auto _ : state) {
    for (const std::string& h : s) {
      int ncrys, ncent, nlat, n, ng;
      std::string latsym;
      CS::Vec3 co;
      CS::Get_SO_from_Hall(ncrys, ncent, nlat, n, r, t, latsym, co, ng, h);
      benchmark::DoNotOptimize(n);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.size()));
  state.counters["per_group"] = benchmark::Counter(static_cast<double>(state.iterations() * s.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#ifdef TELK_BENCH_GEMMI
// gemmi: the Hall symbol's generators closed into the group (its sym_ops
// and cen_ops), as Get_SO_from_Hall closes them.
void BM_Gemmi_Symops_From_Hall530(benchmark::State& state) {
  static const std::vector<std::string> s = hall_symbols();
  for (auto _ : state) {
    for (const std::string& h : s) {
      gemmi::GroupOps ops = gemmi::symops_from_hall(h.c_str());
      benchmark::DoNotOptimize(ops.sym_ops.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.size()));
  state.counters["per_group"] = benchmark::Counter(static_cast<double>(state.iterations() * s.size()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Gemmi_Symops_From_Hall530)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Set_SpaceGroup_Symbol612)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Set_SpaceGroup_Hall530)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_Hall_Large, Pm3n, "-P 4bc 2bc 3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set_SpaceGroup_Hall_Large, Fm3m, "-F 4 2 3")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Get_SO_from_Hall530)->Unit(benchmark::kMillisecond);

// "--ops": for each of the 530 Hall symbols, a line "hall|ncent|nlat|co|ops"
// from Get_SO_from_Hall, each operator as nine rotation entries and three
// translations; compare.py expands them to the whole group for gemmi.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--ops") {
    std::array<CS::IMat3, 24> r{};
    std::array<CS::Vec3, 24> t{};
    for (const std::string& h : hall_symbols()) {
      int ncrys, ncent, nlat, n, ng;
      std::string latsym;
      CS::Vec3 co;
      CS::Get_SO_from_Hall(ncrys, ncent, nlat, n, r, t, latsym, co, ng, h);
      std::printf("%s|%d|%d|%.6f %.6f %.6f|", h.c_str(), ncent, nlat, co[0], co[1], co[2]);
      for (int k = 0; k < n; ++k) {
        for (const auto& row : r[k])
          for (int e : row) std::printf("%d ", e);
        std::printf("%.6f %.6f %.6f ", t[k][0], t[k][1], t[k][2]);
      }
      std::printf("\n");
    }
    return 0;
  }
#ifdef TELK_BENCH_GEMMI
  // "--gemmi-ops": the same lines from gemmi's C++ symops_from_hall, every
  // operator of the group (centrings applied), ncent 1 and nlat 1.
  if (argc > 1 && std::string(argv[1]) == "--gemmi-ops") {
    for (const std::string& h : hall_symbols()) {
      const gemmi::GroupOps ops = gemmi::symops_from_hall(h.c_str());
      std::printf("%s|1|1|0 0 0|", h.c_str());
      for (const gemmi::Op& op : ops.all_ops_sorted()) {
        for (const auto& row : op.rot)
          for (int e : row) std::printf("%d ", e / gemmi::Op::DEN);
        for (int e : op.tran) std::printf("%.6f ", static_cast<double>(e) / gemmi::Op::DEN);
      }
      std::printf("\n");
    }
    return 0;
  }
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
