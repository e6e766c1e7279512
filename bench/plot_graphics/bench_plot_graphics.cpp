// The series plots of cardomex-2006 drawn into its main window offscreen:
// BM_Contour (filled contour map of 500 patterns of 2,000 points),
// BM_Surface (the 3-D surface of a series, args: patterns and points) and
// BM_ModelFrame (one animation step of the OpenGL model of 50 patterns of
// 2,000 points: the observer turned and the frame drawn).  The series is
// the function of compare.py; TELK_BENCH_PICTURE saves the contour map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot/engine/plot_graphics.h"

namespace {

using namespace cardomex;

// Peaks that move and grow with the pattern, over a sloping background.
float intensity(int i, int j, int nx, int ny) {
  const double x = 10.0 + 100.0 * i / (nx - 1), t = double(j) / (ny - 1);
  double y = 50 + 0.2 * x;
  for (int k = 0; k < 6; ++k) {
    const double c = 20 + 15 * k + 3 * t * (k + 1), w = 0.3 + 0.05 * k;
    y += (1000.0 / (k + 1)) * (1 + t) * std::exp(-(x - c) * (x - c) / (2 * w * w));
  }
  return float(y);
}

Plot_State& series(int ny, int nx) {
  static Plot_State S;
  static int have_y = 0, have_x = 0;
  if (have_y == ny && have_x == nx) return S;
  static bool started = false;
  if (!started) {
    platform::set_env("QT_QPA_PLATFORM", "offscreen");
    wkit::WInitialise();
    wkit::WindowOpen(wkit::WindowOption::Resizable, 0, 0, 1000, 700, 0, "bench");
    started = true;
  }
  Clear_All_Profiles(S);
  init_configure(S);
  Init_Plot_Titles(S);
  for (int j = 0; j < ny; ++j) {
    Diffraction_Pattern p;
    p.scat_var = "2theta";
    p.npts = nx;
    p.t_sample = 10.0f + float(j);
    for (int i = 0; i < nx; ++i) p.x.push_back(10.0f + 100.0f * float(i) / float(nx - 1)), p.y.push_back(intensity(i, j, nx, ny));
    p.y_calc = p.y;
    p.x_min = p.x.front(), p.x_max = p.x.back();
    Append_Profile(S, std::move(p), PRF_Reflections{});
  }
  S.set_shown_view({9, 111, 0, 1});
  int st = 0;
  std::string m;
  Check_Patterns_Grid(S, 9, 111, 1, ny, st, m);
  have_y = ny, have_x = nx;
  return S;
}

void BM_Contour(benchmark::State& state) {
  Plot_State& S = series(500, 2000);
  S.Prefs.Contour_Type = 3;  // filled
  S.Plot_Mode = "graph2dcontour";
  for (auto _ : state) plot_graph2dcontour(S, 9, 111, 1, 500);
  if (const auto f = platform::get_env("TELK_BENCH_PICTURE")) {
    wkit::WindowSelect(0);
    wkit::save_picture(*f);
  }
}
BENCHMARK(BM_Contour)->Unit(benchmark::kMillisecond);

void BM_Surface(benchmark::State& state) {
  Plot_State& S = series(int(state.range(0)), int(state.range(1)));
  S.Plot_Mode = "graph3dsurf";
  for (auto _ : state) plot_graph3dsurf(S, 0, 22);
}
BENCHMARK(BM_Surface)->Args({50, 200})->Args({500, 2000})->Unit(benchmark::kMillisecond);

void BM_ModelFrame(benchmark::State& state) {
  Plot_State& S = series(50, 2000);
  auto& M = Model3D();
  if (M.Win_Model3D < 0) M.Win_Model3D = wkit::WindowOpenChild(wkit::WindowOption::Resizable, 0, 0, 800, 600, "model");
  M.Render_Method = int(state.range(0));
  Set_Observer_Vector();
  Set_Light_Vector();
  Build_Model3D(S);
  for (auto _ : state) {
    Model3D_Animation_Step();
    Redraw_Model3D();
  }
}
// Render methods 4 (lit, smooth: the window's own) and 0 (edges only).
BENCHMARK(BM_ModelFrame)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
