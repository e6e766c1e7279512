#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "lib/maths/strings/fortran_io.h"
#include "main/cycle/profile_cw.h"
#include "main/kernels/nuclear_kernel.h"
#include "main/reader/control_reader.h"
#include "main/reflections/reflection_lists.h"

namespace {

using Run_Model::Control_File_Model;

// The five-atom Pnma structure at lambda 1.9 on 10-156 degrees, step 0.05,
// or (large) a cell and range giving about 20,000 rows on 70,000 points.
struct Case {
  Control_File_Model m;
  Profile_Cw::Pattern_Work w;
  int nfit = 0;
  int threads = 1;
  explicit Case(bool large, int nfit_) : nfit(nfit_) {
    std::ostringstream sink;
    m.Screen = &sink;
    m.Job_Code = "bench";
    m.Pattern(1).Dat_Name = "bench";
    fortran_io::open_unit(1, TELK_BENCH_PCR, fortran_io::UnitMode::Read);
    Pcr_Reader::Read_Control_File(m, 1);
    fortran_io::close_unit(1);
    auto& p = m.Pattern(1);
    auto& s = m.In_Pattern(1, 1).Slots;
    s.Par(1) = 1e-3f;
    p.Thmin = 10.0f, p.Thmax = 156.0f, p.Step = 0.05f;
    // The small case as compare_pyobjcryst.py sets up pyobjcryst: its window
    // (about 11 FWHM each side) and its unpolarised beam.
    if (!large) p.Wdt = 11.25f, p.Cthm = 1.0f;
    if (large) {
      auto& ph = m.Phase(1);
      TELK_Crystal_Metrics::Set_Crystal_Cell({18.2f, 25.6f, 18.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell_Rec);
      const auto& g = ph.Cell_Rec.GR;  // the metric coefficients of the cell slots
      s.Par(6) = g[0][0], s.Par(7) = g[1][1], s.Par(8) = g[2][2];
      s.Par(9) = 2 * g[1][2], s.Par(10) = 2 * g[0][2], s.Par(11) = 2 * g[0][1];
      p.Thmin = 5.0f, p.Step = 0.0015f, p.Thmax = 5.0f + 69999 * 0.0015f;
      p.Lambda = {1.0f, 1.0f};
      s.Par(3) = 0.0f, s.Par(4) = 0.0f, s.Par(5) = 0.002f;
    }
    p.NPTS = static_cast<int>((p.Thmax - p.Thmin) / p.Step + 1.5f);
    p.TXV.resize(static_cast<std::size_t>(p.NPTS));
    for (int i = 0; i < p.NPTS; ++i) p.TXV[static_cast<std::size_t>(i)] = p.Thmin + p.Step * static_cast<float>(i);
    p.Y.assign(p.TXV.size(), 10.0f), p.VAR.assign(p.TXV.size(), 10.0f), p.IWW.assign(p.TXV.size(), 1);
    p.Ymax = 1e9f;
    m.In_Pattern(1, 1).Npr_Phase = 5;
    s.Par(17) = 0.5f, s.Par(15) = 0.0f;  // eta 0.5 (the file's X would be a slope of eta under 5)
    m.Phase(1).Phase_Atoms_Refined = true;
    // Refined: scale, widths, zero, background, every coordinate, B and occupancy up to nfit.
    int n = 0;
    auto num = [&](Run_Model::Slot_Table& t, int slot) {
      if (n < nfit) t.Num(slot) = ++n, t.Code(slot) = 1.0f;
    };
    for (int sl : {1, 3, 4, 5, 17, 2}) num(s, sl);
    for (int a = 1; a <= m.Phase(1).Nat; ++a)
      for (int sl : {1, 2, 3, 4, 5}) num(m.Atom(a).Slots, sl);
    for (int k = 0; k < 12 && n < nfit; ++k) p.Glb_Num[static_cast<std::size_t>(13 + k)] = ++n, p.Glb_Code[static_cast<std::size_t>(13 + k)] = 1.0f;
    for (int a = 1; a <= m.Phase(1).Nat; ++a)
      for (int sl : {13, 14, 15, 16, 17, 18}) num(m.Atom(a).Slots, sl);
    nfit = n;
    Reflection_Lists::Generate_Reflections(m, 1, 100000, 1);
    // The multiplicity joins the row's factor, as in the job's set-up.
    for (auto& row : m.Reflections[0].Rows) Run_Model::Fold_Multiplicity(row);
    Structure_Kernels::Set_Scattering_Coeffs(m, 1, 1, 2, 0);  // f' and f'' of the Fe anode (1.936 A)
    if (m.Main_Error) {
      std::fprintf(stderr, "bench_profile_cw: %s\n", m.Main_Error_Mess.c_str());
      std::exit(1);
    }
  }
  void pass() {
    std::vector<double> rj, vx;
    Profile_Cw::Profile_Pass_Cw(m, 1, nfit, rj, vx, w, nullptr, threads);
    benchmark::DoNotOptimize(m.Pattern(1).YC.data());
  }
};

// The best single pass after each change (the change itself untimed), as
// compare_pyobjcryst.py times pyobjcryst; the first pass of the case is made
// before the loop.
template <class Change>
void changed_passes(benchmark::State& st, Case& c, Change change) {
  c.pass();
  double best = 1e300;
  for (auto _ : st) {
    change();
    const auto t0 = std::chrono::steady_clock::now();
    c.pass();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  st.counters["best_ms"] = best;
  st.counters["rows"] = static_cast<double>(c.m.Reflections[0].Rows.size());
  st.counters["points"] = c.m.Pattern(1).NPTS;
}

void BM_AtomMove(benchmark::State& st) {
  Case c(false, 0);
  float dx = 1e-4f;
  changed_passes(st, c, [&] { c.m.Atom(1).Slots.Par(1) += (dx = -dx); });
}
// W alternates between two values 1e-4 deg^2 apart: every pass has new widths.
void BM_WidthChange(benchmark::State& st) {
  Case c(false, 0);
  float dw = 1e-4f;
  changed_passes(st, c, [&] { c.m.In_Pattern(1, 1).Slots.Par(5) += (dw = -dw); });
}
void BM_CellChange(benchmark::State& st) {
  Case c(false, 0);
  float da = 1e-7f;
  changed_passes(st, c, [&] { c.m.In_Pattern(1, 1).Slots.Par(6) += (da = -da); });  // metric coefficient A = a*^2
}
void BM_Large(benchmark::State& st) {
  Case c(true, static_cast<int>(st.range(0)));
  c.threads = static_cast<int>(st.range(1));
  for (auto _ : st) c.pass();
  st.counters["rows"] = static_cast<double>(c.m.Reflections[0].Rows.size());
  st.counters["points"] = c.m.Pattern(1).NPTS;
  st.counters["nfit"] = c.nfit;
  st.counters["threads"] = c.threads;
}

}  // namespace

// The five-atom pattern as calculated: "2theta YC BK" per point.
void write_pattern(const char* path) {
  Case c(false, 0);
  c.pass();
  const auto& p = c.m.Pattern(1);
  std::FILE* f = std::fopen(path, "w");
  if (!f) {
    std::perror(path);
    std::exit(1);
  }
  for (int i = 0; i < p.NPTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    std::fprintf(f, "%.5f %.8g %.8g\n", p.TXV[k], p.YC[k], k < p.BK.size() ? p.BK[k] : 0.0f);
  }
  if (std::fclose(f) != 0) {
    std::perror(path);
    std::exit(1);
  }
}

BENCHMARK(BM_AtomMove)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_WidthChange)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CellChange)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_Large)->Args({0, 1})->Args({50, 1})->Args({0, 4})->Args({50, 4})->Unit(benchmark::kMillisecond)->Iterations(1);

// --pattern FILE writes the calculated pattern and runs nothing else.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--pattern") == 0) {
    write_pattern(argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
