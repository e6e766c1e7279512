// cardomex-2006's file opening and redraw: a profile file (PLOT_BENCH_PRF),
// an XY file (PLOT_BENCH_XY) read as the program reads them, and the redraw
// of the XY pattern after a zoom in an offscreen main window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "kits/wkit/wkit.h"
#include "plot/shell/plot_state.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void BM_Read_Prf(benchmark::State& st) {
  const std::string path = env("PLOT_BENCH_PRF");
  for (auto _ : st) {
    cardomex::Diffraction_Pattern pat;
    cardomex::PRF_Reflections r;
    bool error = false;
    std::string message;
    TELK_Profile_Files::Read_Prf_File(path, pat, r, error, message);
    if (error) st.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(pat.y.data());
  }
}
BENCHMARK(BM_Read_Prf)->Unit(benchmark::kMillisecond);

void BM_Read_XY(benchmark::State& st) {
  const std::string path = env("PLOT_BENCH_XY");
  for (auto _ : st) {
    cardomex::Diffraction_Pattern pat;
    std::string why;
    if (!cardomex::Read_Data_File(path, 9, pat, why)) st.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(pat.y.data());
  }
}
BENCHMARK(BM_Read_XY)->Unit(benchmark::kMillisecond);

void BM_Redraw_Zoom(benchmark::State& st) {
  static cardomex::Plot_State S;
  static bool ready = false;
  if (!ready) {
    if (!wkit::WInitialise() ||
        !wkit::WindowOpen(wkit::WindowOption::SystemMenu, 0, 0, 1200, 800, 0, "bench")) {
      st.SkipWithError("no window");
      return;
    }
    cardomex::Diffraction_Pattern pat;
    std::string why;
    if (!cardomex::Read_Data_File(env("PLOT_BENCH_XY"), 9, pat, why)) {
      st.SkipWithError(why.c_str());
      return;
    }
    cardomex::PRF_Reflections r;
    r.Kind = "DATA";
    cardomex::Append_Profile(S, std::move(pat), std::move(r));
    cardomex::Reset_Plot_Limits(S);
    ready = true;
  }
  // A zoom on the middle half of the pattern, as after a dragged rectangle.
  const auto d = S.Data;
  const float w = d.x_max - d.x_min;
  S.set_shown_view({d.x_min + 0.25f * w, d.x_max - 0.25f * w, d.y_min, d.y_max});
  for (auto _ : st) cardomex::Plot_Refresh(S);
}
BENCHMARK(BM_Redraw_Zoom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
