// Read_Pattern on a 100,000-point XYSigma file (x y sigma) and a
// 100,000-point free-format file.  The files are written once into the
// temporary directory (or to the paths in TELK_BENCH_XYS / TELK_BENCH_FREE);
// compare_numpy.py times numpy.loadtxt on the same files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lib/io/pattern_files/pattern_files.h"

namespace PF = TELK_Pattern_Files;

namespace {

constexpr int kPoints = 100000;

std::string path_of(const char* env, const char* name) {
  if (const char* p = std::getenv(env)) return p;
  return (std::filesystem::temp_directory_path() / name).string();
}

// x from 5 degrees in steps of 0.001, counts near 1000 and their deviations.
const std::string& xysigma_file() {
  static const std::string p = [] {
    const std::string f = path_of("TELK_BENCH_XYS", "telk_bench_100k.xys");
    std::ofstream o(f);
    std::mt19937 g(1);
    std::poisson_distribution<int> c(1000.0);
    char buf[96];
    for (int i = 0; i < kPoints; ++i) {
      const int y = c(g);
      std::snprintf(buf, sizeof buf, "%.4f %d %.4f\n", 5.0 + 0.001 * i, y, std::sqrt(static_cast<double>(y)));
      o << buf;
    }
    return f;
  }();
  return p;
}

const std::string& free_file() {
  static const std::string p = [] {
    const std::string f = path_of("TELK_BENCH_FREE", "telk_bench_100k.dat");
    std::ofstream o(f);
    o << "5.0 0.001 " << 5.0 + 0.001 * (kPoints - 1) << " benchmark pattern\n";
    std::mt19937 g(2);
    std::poisson_distribution<int> c(1000.0);
    for (int i = 0; i < kPoints; ++i) o << c(g) << ((i % 10 == 9) ? '\n' : ' ');
    return f;
  }();
  return p;
}

void BM_Read_XYSigma_100k(benchmark::State& s) {
  const std::string f = xysigma_file();
  for (auto _ : s) {
    PF::Diffraction_Pattern p;
    PF::Read_Pattern(f, p, std::string("XYSIGMA"));
    if (PF::ERR_Patt || p.npts != kPoints) s.SkipWithError(PF::ERR_Patt_Mess.c_str());
    benchmark::DoNotOptimize(p.y.data());
  }
}
BENCHMARK(BM_Read_XYSigma_100k)->Unit(benchmark::kMillisecond);

void BM_Read_Free_100k(benchmark::State& s) {
  const std::string f = free_file();
  for (auto _ : s) {
    PF::Diffraction_Pattern p;
    PF::Read_Pattern(f, p);
    if (PF::ERR_Patt || p.npts != kPoints) s.SkipWithError(PF::ERR_Patt_Mess.c_str());
    benchmark::DoNotOptimize(p.y.data());
  }
}
BENCHMARK(BM_Read_Free_100k)->Unit(benchmark::kMillisecond);

}  // namespace
