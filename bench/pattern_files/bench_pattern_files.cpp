// Read_Pattern on a 100,000-point XYSigma file (x y sigma) and a
// 100,000-point free-format file, into a new record each time and into one
// record read again.  The files are written once into the
// temporary directory (or to the paths in TELK_BENCH_XYS / TELK_BENCH_FREE);
// compare_numpy.py checks what was read against numpy's parse of the same
// files (--dump) and times numpy.loadtxt on them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The same into one record read again and again, as a program that keeps
// its loaded patterns does: the record's arrays are reused.
void BM_Reread_XYSigma_100k(benchmark::State& s) {
  const std::string f = xysigma_file();
  PF::Diffraction_Pattern p;
  for (auto _ : s) {
    PF::Read_Pattern(f, p, std::string("XYSIGMA"));
    if (PF::ERR_Patt || p.npts != kPoints) s.SkipWithError(PF::ERR_Patt_Mess.c_str());
    benchmark::DoNotOptimize(p.y.data());
  }
}
BENCHMARK(BM_Reread_XYSigma_100k)->Unit(benchmark::kMillisecond);

void BM_Reread_Free_100k(benchmark::State& s) {
  const std::string f = free_file();
  PF::Diffraction_Pattern p;
  for (auto _ : s) {
    PF::Read_Pattern(f, p);
    if (PF::ERR_Patt || p.npts != kPoints) s.SkipWithError(PF::ERR_Patt_Mess.c_str());
    benchmark::DoNotOptimize(p.y.data());
  }
}
BENCHMARK(BM_Reread_Free_100k)->Unit(benchmark::kMillisecond);

}  // namespace

// --dump xys|free OUT: reads the file once and writes "x y sigma" per point
// (sigma as a deviation), for the check of compare_numpy.py.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--dump") == 0) {
    const bool xys = std::strcmp(argv[2], "xys") == 0;
    PF::Diffraction_Pattern p;
    if (xys)
      PF::Read_Pattern(xysigma_file(), p, std::string("XYSIGMA"));
    else
      PF::Read_Pattern(free_file(), p);
    if (PF::ERR_Patt) {
      std::fprintf(stderr, "%s\n", PF::ERR_Patt_Mess.c_str());
      return 1;
    }
    std::FILE* f = std::fopen(argv[3], "w");
    if (!f) return 1;
    for (int i = 0; i < p.npts; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const float s = k < p.sigma.size() ? (p.sigma_is_variance ? std::sqrt(p.sigma[k]) : p.sigma[k]) : 0.0f;
      std::fprintf(f, "%.9g %.9g %.9g\n", p.x[k], p.y[k], s);
    }
    return std::fclose(f) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
