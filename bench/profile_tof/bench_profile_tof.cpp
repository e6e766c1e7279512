/*
 * Times the calculation of a two-bank time-of-flight pattern and, on request, checks that
 * threading leaves the result unchanged or writes out the first bank. A Case reads the control
 * file, lays out the points of both banks, numbers the refined parameters and builds the
 * reflection lists; its pass then sets up and calculates one bank after the other. The benchmark,
 * the check and the pattern writer all build a Case and go through pass. The main function chooses
 * the check or the writer by its arguments and otherwise hands the command line to the benchmark
 * library.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/profile_cw.h"
#include "main/cycle/profile_routine.h"
#include "main/reader/control_reader.h"
#include "main/setup/phase_reflections.h"

namespace {

using Run_Model::Control_File_Model;

// Corundum in two banks (2theta 145 and 90 degrees), 5,001 points each,
// profile function 9; nfit refined parameters (ten per bank at most).
struct Case {
  Control_File_Model m;
  // One work area per bank, at index k - 1 because banks count from 1. It lives as long as the
  // Case, so it carries over from pass to pass.
  std::vector<Profile_Cw::Pattern_Work> w;
  int nfit = 0;
  int threads = 1;
  explicit Case(int nfit_) : nfit(nfit_) {
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = "bench";
    m.Pattern(1).Dat_Name = "bench";
    // The reader wants the named data file to exist: an empty one in a scratch directory.
    namespace fs = std::filesystem;
    // The old directory is remembered because the process moves into the scratch one for the read
    // and back afterwards. TELK_BENCH_PCR is opened in between, so a relative path would be looked
    // up in the scratch directory.
    const fs::path here = fs::current_path(), scratch = fs::temp_directory_path() / "bench_profile_tof";
    fs::create_directories(scratch);
    // The unnamed stream is closed at the end of this statement, so the file is on disk before the
    // reader looks for it.
    std::ofstream(scratch / "corundum.dat") << "\n";
    fs::current_path(scratch);
    fortran_io::open_unit(1, TELK_BENCH_PCR, fortran_io::UnitMode::Read);
    Pcr_Reader::Read_Control_File(m, 1);
    fortran_io::close_unit(1);
    fs::current_path(here);
    int n = 0;
    for (int k = 1; k <= 2; ++k) {
      auto& p = m.Pattern(k);
      p.NPTS = 5001;
      // 5,001 points span 5,000 steps, which puts the first at Thmin and the last at Thmax, within
      // float rounding.
      p.Step = (p.Thmax - p.Thmin) / 5000.0f;
      p.TXV.resize(5002);
      for (int i = 0; i < p.NPTS; ++i) p.TXV[static_cast<std::size_t>(i)] = p.Thmin + p.Step * static_cast<float>(i);
      p.Y.assign(5001, 10.0f), p.VAR.assign(5001, 10.0f), p.IWW.assign(5001, 1);
      p.Ymax = 1e9f;
      auto& s = m.In_Pattern(1, k).Slots;
      // Gives the slot the next free parameter number, or leaves it alone once nfit numbers are
      // out. The count n runs on across banks: with nfit = 20 the first bank takes 1 to 10 and the
      // second 11 to 20.
      auto num = [&](Run_Model::Slot_Table& t, int slot) {
        if (n < nfit) t.Num(slot) = ++n, t.Code(slot) = 1.0f;
      };
      for (int sl : {1, 4, 5, 47, 36, 35, 37, 41}) num(s, sl);
      for (int g : {0, 13}) {
        if (n < nfit) p.Glb_Num[static_cast<std::size_t>(g)] = ++n, p.Glb_Code[static_cast<std::size_t>(g)] = 1.0f;
      }
    }
    // From here nfit is the number really given out: asking for 30 leaves 20.
    nfit = n;
    Phase_Reflection_Setup::Set_Pattern_Reflections(m, 1, 100000);
    if (m.Main_Error) {
      std::fprintf(stderr, "bench_profile_tof: %s\n", m.Main_Error_Mess.c_str());
      std::exit(1);
    }
    w.resize(2);
  }
  // Both banks; the normal-equation sums of the last bank are kept.
  std::vector<double> rj, vx;
  void pass() {
    for (int k = 1; k <= 2; ++k) {
      auto& wk = w[static_cast<std::size_t>(k - 1)];
      Profile_Routine::Use_Mode_Setup(m, k, wk);
      Profile_Cw::Profile_Pass_Cw(m, k, nfit, rj, vx, wk, nullptr, threads);
      benchmark::DoNotOptimize(m.Pattern(k).YC.data());
    }
  }
  std::size_t rows() const { return m.Reflections[0].Rows.size() + m.Reflections[1].Rows.size(); }
};

// hardware_concurrency may return 0 when the number is unknown; the result is then 1.
int all_threads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

void BM_Pass(benchmark::State& st) {
  Case c(static_cast<int>(st.range(0)));
  c.threads = st.range(1) > 0 ? static_cast<int>(st.range(1)) : all_threads();
  // A new width each pass: the shapes are computed afresh.
  float dw = 1e-3f;
  for (auto _ : st) {
    // The sign flips before each addition, so the slot alternates between its starting value less
    // 0.001 and the starting value, without drifting. The second bank's slots stay as they were.
    c.m.In_Pattern(1, 1).Slots.Par(5) += (dw = -dw);
    c.pass();
  }
  st.counters["rows"] = static_cast<double>(c.rows());
  st.counters["points"] = 2 * 5001;
  st.counters["nfit"] = c.nfit;
  st.counters["threads"] = c.threads;
}

// One and several threads give the same bits: YC of both banks and the sums.
int check() {
  std::vector<std::vector<float>> y[2];
  std::vector<double> sums[2];
  for (int t = 0; t < 2; ++t) {
    Case c(20);
    // At least two threads, even on a single core, so that the comparison still sets threaded
    // against unthreaded work.
    c.threads = t == 0 ? 1 : std::max(2, all_threads());
    c.pass();
    for (int k = 1; k <= 2; ++k) y[t].push_back(c.m.Pattern(k).YC);
    sums[t] = c.rj;
    sums[t].insert(sums[t].end(), c.vx.begin(), c.vx.end());
    std::printf("threads %d: %zu reflections, %d refined, sum of YC %.6g\n", c.threads, c.rows(), c.nfit,
                [&] { double s = 0; for (auto& v : y[t]) for (float f : v) s += f; return s; }());
  }
  // Vectors of different length count as different, and so does a NaN in either run, since NaN
  // does not equal itself.
  if (y[0] != y[1] || sums[0] != sums[1]) {
    std::printf("bench_profile_tof: one and several threads differ\n");
    return 1;
  }
  std::printf("one and several threads: identical bits\n");
  return 0;
}

// "TOF YC" of the first bank for compare_pyobjcryst.py.
int write_pattern(const char* path) {
  Case c(0);
  c.pass();
  const auto& p = c.m.Pattern(1);
  std::FILE* f = std::fopen(path, "w");
  if (!f) return std::perror(path), 1;
  for (int i = 0; i < p.NPTS; ++i) std::fprintf(f, "%.4f %.8g\n", p.TXV[static_cast<std::size_t>(i)], p.YC[static_cast<std::size_t>(i)]);
  // The result of fclose decides success, because buffered output may fail to reach the disk only
  // at that point.
  return std::fclose(f) == 0 ? 0 : (std::perror(path), 1);
}

}  // namespace

// The arguments are the number of refined parameters and the threads, where 0 stands for all: {20,
// 0} refines 20 parameters on all threads.
BENCHMARK(BM_Pass)->Args({0, 1})->Args({20, 1})->Args({0, 0})->Args({20, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

// --check compares the thread counts; --pattern FILE writes the first bank.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return check();
  if (argc == 3 && std::strcmp(argv[1], "--pattern") == 0) return write_pattern(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
