// Irreps of the little groups of all space groups, of the six little groups
// compare.py gives GAP, and one run of kirenza on a 48-atom site of Ia-3d.
// "--dims" prints the sorted irrep dimensions of the six, one group a line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/representations/kirenza.h"
#include "tools/representations/little_group.h"

namespace {
using namespace TELK_Representations;

void BM_AllGroupsGammaAndBoundary(benchmark::State& state) {
  // Filled before the timed loop, with group number n at index n - 1, so only the Get_Little_Group
  // calls below are measured: 230 groups times 2 k vectors, 460 calls a pass.
  std::vector<Space_Group_Type> groups(230);
  for (int n = 1; n <= 230; ++n) TELK_Crystallographic_Symmetry::Set_SpaceGroup(std::to_string(n), groups[n - 1]);
  for (auto _ : state) {
    int total = 0;
    for (const auto& sg : groups)
      for (const Vec3& k : {Vec3{0, 0, 0}, Vec3{0.5f, 0, 0}}) {
        // The record, message and listing start empty for each call, so nothing carries over
        // between groups; their construction is part of the measured time.
        Irreps_Record r;
        std::string msg;
        std::ostringstream listing;
        Get_Little_Group(listing, sg, k, "GM", sg.HM_Symbol, r, msg);
        total += r.nirreps;
      }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_AllGroupsGammaAndBoundary)->Unit(benchmark::kMillisecond);

void BM_BasisFunctionsIa3d48(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "bench_kirenza";
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the first timed run needs it.
  std::ofstream(dir / "ia3d.smb") << "SPGR  I a -3 d\nKVEC 0 0 0 GM\nBASIR\nSHORT_OUTPUT\nATOM A A 0.1 0.2 0.3\n";
  const auto here = std::filesystem::current_path();
  // The run is given the bare name "ia3d", so the working directory has to be the one holding the
  // control file. It is put back after the loop because the benchmarks that follow share the
  // process.
  std::filesystem::current_path(dir);
  for (auto _ : state) {
    std::ostringstream out;
    std::istringstream in;
    benchmark::DoNotOptimize(Kirenza_Main({"ia3d"}, in, out));
  }
  std::filesystem::current_path(here);
}
BENCHMARK(BM_BasisFunctionsIa3d48)->Unit(benchmark::kMillisecond);

// The first six cases of the kirenza reference test.
struct Little_Case {
  const char* symbol;
  Vec3 k;
};
const Little_Case kSix[] = {{"P m -3 m", {0.5f, 0, 0}},       {"P 1 21/c 1", {0, 0.5f, 0}},
                            {"P 42/m n m", {0, 0, 0.5f}},     {"F d -3 m", {1, 0.5f, 0}},
                            {"I a -3 d", {1, 1, 1}},          {"P 63/m m c", {1.0f / 3, 1.0f / 3, 0.5f}}};

// Entry i of groups is paired with the k vector of kSix[i], so the list must keep the order of
// kSix and be no longer than it.
std::vector<std::vector<int>> six_dims(const std::vector<Space_Group_Type>& groups) {
  std::vector<std::vector<int>> dims;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    Irreps_Record r;
    std::string msg;
    std::ostringstream listing;
    Get_Little_Group(listing, groups[i], kSix[i].k, "K", groups[i].HM_Symbol, r, msg);
    // Takes the first nirreps dimensions, capped at the array's length: 48 slots with nirreps 5
    // give 5 values. Sorting then makes the result independent of the order in which the irreps
    // were found.
    std::vector<int> d(r.irrep_dim.begin(), r.irrep_dim.begin() + std::min<std::size_t>(r.irrep_dim.size(), r.nirreps));
    std::sort(d.begin(), d.end());
    dims.push_back(d);
  }
  return dims;
}

std::vector<Space_Group_Type> six_groups() {
  std::vector<Space_Group_Type> g(std::size(kSix));
  for (std::size_t i = 0; i < g.size(); ++i) TELK_Crystallographic_Symmetry::Set_SpaceGroup(kSix[i].symbol, g[i]);
  return g;
}

void BM_SixLittleGroups(benchmark::State& state) {
  // Built outside the loop, so the time covers the irreps and the sorting of their dimensions but
  // not the space group setup.
  const auto groups = six_groups();
  for (auto _ : state) benchmark::DoNotOptimize(six_dims(groups));
}
BENCHMARK(BM_SixLittleGroups)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Handled before the benchmark library sees the arguments, so standard output carries nothing
  // but the dimension lines, in the order of kSix.
  if (argc > 1 && std::string(argv[1]) == "--dims") {
    for (const auto& d : six_dims(six_groups())) {
      for (int v : d) std::printf("%d ", v);
      std::printf("\n");
    }
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
