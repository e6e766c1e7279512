// Calculate_Mesh on a 128^3 periodic field and Search_Density_Peaks (50
// peaks) on a map given by compare.py (TELK_BENCH_PEAK_MAP: <path>.txt holds
// "na nb nc", the Hall symbol and "a b c alpha beta gamma" on three lines,
// <path>.bin the raw 4-byte grid), or on a synthetic P 1 map without it.
// "--mesh" prints the mesh points and "--peaks" the peaks (x y z height),
// one a line, for compare.py to check against the references.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "lib/crystal/density_maps/density_maps.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace dm = TELK_Density_Maps;

namespace {

// The field compare.py rebuilds with numpy: a sum of plane waves.
dm::Density_Grid wave_field(int n) {
  // Integer wave indices make the field periodic over the grid: moving n points along an axis adds
  // a whole multiple of 2 pi. Six unit cosines keep the values within -6 to 6, so the contour
  // level 2.0 used below lies inside that range.
  const int waves[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 1}, {2, -1, 3}, {3, 1, -2}};
  const float phase[6] = {0.1f, 1.3f, 2.1f, 0.7f, 2.9f, 4.0f};
  dm::Density_Grid g(n, n, n);
  const float tp = 6.2831853f / static_cast<float>(n);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        for (int w = 0; w < 6; ++w)
          s += std::cos(tp * static_cast<float>(waves[w][0] * i + waves[w][1] * j + waves[w][2] * k) + phase[w]);
        g(i, j, k) = s;
      }
  return g;
}

void BM_Calculate_Mesh(benchmark::State& state) {
  const auto g = wave_field(128);
  const std::vector<float> levels = {2.0f};
  std::vector<int> counts;
  std::vector<dm::Mesh_Point> pts;
  // Reserved before the loop so that growing the vector up to Max_Points costs no reallocation
  // during timing.
  pts.reserve(dm::Max_Points);
  for (auto _ : state) {
    dm::Calculate_Mesh(g, {128, 128, 128}, 1, levels, "TT", counts, pts);
    benchmark::DoNotOptimize(pts.data());
  }
  state.counters["points"] = static_cast<double>(counts[0]);
}
BENCHMARK(BM_Calculate_Mesh)->Unit(benchmark::kMillisecond);

struct Peak_Map {
  dm::Density_Grid rho;
  dm::Space_Group_Type sg;
  dm::Cell_Type cell;
};

Peak_Map peak_map() {
  Peak_Map m;
  const char* env = std::getenv("TELK_BENCH_PEAK_MAP");
  if (env) {
    std::ifstream head(std::string(env) + ".txt");
    int na, nb, nc;
    std::string hall;
    float p[6];
    head >> na >> nb >> nc;
    // std::ws eats the line end left after nc; without it getline would return an empty line. The
    // whole line is taken because a Hall symbol may contain blanks.
    std::getline(head >> std::ws, hall);
    for (float& v : p) head >> v;
    m.rho = dm::Density_Grid(na, nb, nc);
    std::ifstream bin(std::string(env) + ".bin", std::ios::binary);
    // The byte count comes from the grid sized just above, so the header has to be read first. The
    // values are taken as floats in the machine's byte order and the grid's own storage order.
    bin.read(reinterpret_cast<char*>(m.rho.v.data()), static_cast<std::streamsize>(m.rho.v.size() * 4));
    TELK_Crystallographic_Symmetry::Set_SpaceGroup(hall, m.sg);
    TELK_Crystal_Metrics::Set_Crystal_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, m.cell);
    return m;
  }
  const int n = 64;
  m.rho = dm::Density_Grid(n, n, n, 0.0f);
  for (int a = 0; a < 60; ++a) {
    // Scattered but repeatable centres, with no random generator: a = 0 gives (0.05, 0.11, 0.23)
    // and a = 10 gives about (0.75, 0.02, 0.639).
    const float c[3] = {std::fmod(0.137f * a * a + 0.05f, 1.0f), std::fmod(0.291f * a + 0.11f, 1.0f),
                        std::fmod(0.377f * a * 1.7f + 0.23f, 1.0f)};
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          float r2 = 0.0f;
          const int idx[3] = {i, j, k};
          for (int d = 0; d < 3; ++d) {
            float u = static_cast<float>(idx[d]) / n - c[d];
            // Takes the nearest periodic image, so peaks continue across the cell faces: index 63
            // with a centre at 0.05 gives 0.934, which becomes -0.066.
            u -= std::nearbyint(u);
            // 400 is the square of the 20 A cell edge set below, so r2 is in square angstroms; the
            // two must change together.
            r2 += u * u * 400.0f;
          }
          // Cuts each Gaussian at 3 A, where it has dropped to exp(-9), about 0.0001. Overlapping
          // peaks add up.
          if (r2 < 9.0f) m.rho(i, j, k) += std::exp(-r2);
        }
  }
  TELK_Crystallographic_Symmetry::Set_SpaceGroup("P 1", m.sg);
  TELK_Crystal_Metrics::Set_Crystal_Cell({20, 20, 20}, {90, 90, 90}, m.cell);
  return m;
}

void BM_Search_Density_Peaks(benchmark::State& state) {
  const Peak_Map m = peak_map();
  dm::Peak_List_Type list(5, 50);
  int n = 50;
  for (auto _ : state) {
    // n carries the number of peaks wanted into the search and the number found out of it, so it
    // is reset on each pass; otherwise a pass would ask only for what the last one found.
    n = 50;
    dm::Search_Density_Peaks(m.rho, m.sg, m.cell, n, list);
    benchmark::DoNotOptimize(list.v.data());
  }
  state.counters["peaks"] = n;
}
BENCHMARK(BM_Search_Density_Peaks)->Unit(benchmark::kMillisecond);

}  // namespace

// The two print modes return before the benchmark library sees the arguments. They use the same
// field, level and peak limit as the timed runs, so the checked output belongs to the measured
// work.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--mesh") == 0) {
    const auto g = wave_field(128);
    const std::vector<float> levels = {2.0f};
    std::vector<int> counts;
    std::vector<dm::Mesh_Point> pts;
    dm::Calculate_Mesh(g, {128, 128, 128}, 1, levels, "TT", counts, pts);
    for (const auto& p : pts) std::printf("%.6f %.6f %.6f\n", p[0], p[1], p[2]);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--peaks") == 0) {
    const Peak_Map m = peak_map();
    dm::Peak_List_Type list(5, 50);
    int n = 50;
    dm::Search_Density_Peaks(m.rho, m.sg, m.cell, n, list);
    // n is now the number of peaks found, which bounds the columns printed; of the five rows the
    // first four are written.
    for (int c = 0; c < n; ++c) std::printf("%.6f %.6f %.6f %.6f\n", list.at(0, c), list.at(1, c), list.at(2, c), list.at(3, c));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
