// Irreps of the little groups of all space groups, and one run of kirenza on
// a 48-atom site of Ia-3d.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/representations/kirenza.h"
#include "tools/representations/little_group.h"

namespace {
using namespace TELK_Representations;

void BM_AllGroupsGammaAndBoundary(benchmark::State& state) {
  std::vector<Space_Group_Type> groups(230);
  for (int n = 1; n <= 230; ++n) TELK_Crystallographic_Symmetry::Set_SpaceGroup(std::to_string(n), groups[n - 1]);
  for (auto _ : state) {
    int total = 0;
    for (const auto& sg : groups)
      for (const Vec3& k : {Vec3{0, 0, 0}, Vec3{0.5f, 0, 0}}) {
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
  std::ofstream(dir / "ia3d.smb") << "SPGR  I a -3 d\nKVEC 0 0 0 GM\nBASIR\nSHORT_OUTPUT\nATOM A A 0.1 0.2 0.3\n";
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (auto _ : state) {
    std::ostringstream out;
    std::istringstream in;
    benchmark::DoNotOptimize(Kirenza_Main({"ia3d"}, in, out));
  }
  std::filesystem::current_path(here);
}
BENCHMARK(BM_BasisFunctionsIa3d48)->Unit(benchmark::kMillisecond);

}  // namespace
