// tandimor's Draw_Section: one 129 x 129 layer of a 128 x 128 x 4 map, 20
// levels, as contour lines (BM_DrawSectionLines, mode 1) and filled contours
// (BM_DrawSectionFilled, mode 2), axes, titles and caption, into a 1280 x 1024
// bitmap copied to the window.  The layer is the smooth function that
// compare_matplotlib.py draws (values along x fastest); TELK_BENCH_PICTURE
// names a PNG file that receives the last picture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/os.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace {

float value(double x, double y) {
  return float(std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.3) * (y - 0.3)) / 0.02) +
               0.7 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.7) * (y - 0.7)) / 0.05) +
               0.2 * std::cos(7.3 * x) * std::sin(8.2 * y + 0.3));
}

Tandimor::Viewer_State& state_of_map() {
  static Tandimor::Viewer_State S = [] {
    Tandimor::Viewer_State s;
    auto& M = s.Map;
    TELK_Crystal_Metrics::Set_Crystal_Cell({10, 10, 5}, {90, 90, 90}, M.Cell);
    const int n = 128, nz = 4;
    M.Grid_Divisions = {n, n, nz};
    M.Density_Map.resize(std::size_t(n) * n * nz);
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) M.Density_Map[std::size_t(i) + n * (std::size_t(j) + n * std::size_t(k))] = value(i / 128.0, j / 128.0);
    M.Map_Limits = {0, 1, 0, 1, 0, 1};
    M.Grid_Steps = {1.0f / n, 1.0f / n, 1.0f / nz};
    M.Map_Sigma = 1.0f;
    M.Map_Title = "Draw_Section benchmark";
    Tandimor::Make_Limits_Map(M);
    s.Levels.Level_Count = 20;
    return s;
  }();
  return S;
}

void run(benchmark::State& state, int mode) {
  if (!platform::get_env("QT_QPA_PLATFORM")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!wkit::WInitialise()) return state.SkipWithError("no offscreen kit");
  if (!wkit::window_exists(0) &&
      !wkit::WindowOpen(wkit::WindowOption::Resizable, wkit::DefaultPosition, wkit::DefaultPosition, 1280, 1024, 0,
                        "Tandimor Program"))
    return state.SkipWithError("no root window");
  auto& S = state_of_map();
  S.View_Mode = mode;
  S.Graphics_Bitmap = wkit::WBitmapCreate(1280, 1024);
  for (auto _ : state) Tandimor::Draw_Section(S);
  if (const auto out = platform::get_env("TELK_BENCH_PICTURE")) {
    wkit::IGrSelect(wkit::SelectKind::Bitmap, S.Graphics_Bitmap);
    wkit::save_picture(*out);
    wkit::IGrSelect(wkit::SelectKind::Window, 0);
  }
  wkit::WBitmapDestroy(S.Graphics_Bitmap);
  S.Graphics_Bitmap = 0;
}

void BM_DrawSectionLines(benchmark::State& state) { run(state, 1); }
void BM_DrawSectionFilled(benchmark::State& state) { run(state, 2); }

}  // namespace

BENCHMARK(BM_DrawSectionLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DrawSectionFilled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
