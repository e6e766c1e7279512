// Contours of a 129 x 129 grid, 20 levels, into a 1000 x 800 bitmap: the
// lines (BM_ContourLines) and the filled bands with their key and the lines
// over them (BM_ContourFilled).  The grid is the smooth function of the
// contour test, or the file named by TELK_BENCH_GRID (nx ny x1 y1 x2 y2 and
// the values, x fastest).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"

namespace {

// The values in z are stored row by row, so point (i, j) is z[j * nx + i]. The levels are derived
// from z once it is filled.
struct Grid {
  int nx = 129, ny = 129;
  float x1 = 0, y1 = 0, x2 = 1, y2 = 2;
  std::vector<float> z;
  std::vector<float> levels;
};

// Built on the first call and then shared, so reading the file or evaluating the function happens
// once; run() calls frame() before its loop, which keeps that work out of the timing.
const Grid& grid() {
  static const Grid g = [] {
    Grid g;
    const auto file = platform::get_env("TELK_BENCH_GRID");
    FILE* in = file ? std::fopen(file->c_str(), "r") : nullptr;
    if (in && std::fscanf(in, "%d %d %f %f %f %f", &g.nx, &g.ny, &g.x1, &g.y1, &g.x2, &g.y2) == 6) {
      g.z.resize(std::size_t(g.nx) * std::size_t(g.ny));
      // A file that ends early or holds a word in place of a number leaves zeros in the remaining
      // points.
      for (float& v : g.z)
        if (std::fscanf(in, "%f", &v) != 1) v = 0;
    } else {
      for (int j = 0; j < g.ny; ++j)
        for (int i = 0; i < g.nx; ++i) {
          const double x = i / 128.0, y = 2 * j / 128.0;
          g.z.push_back(float(std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) / 0.02) +
                              0.7 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 1.4) * (y - 1.4)) / 0.05) +
                              0.2 * std::cos(7.3 * x) * std::sin(4.1 * y + 0.3)));
        }
    }
    if (in) std::fclose(in);
    float lo = g.z[0], hi = g.z[0];
    for (float v : g.z) lo = std::min(lo, v), hi = std::max(hi, v);
    // Dividing by 21 keeps all 20 levels strictly between the extremes of a grid that is not flat:
    // for values from 0 to 21 they are 1 to 20. They bound 21 bands, the count used in filled().
    for (int k = 1; k <= 20; ++k) g.levels.push_back(lo + (hi - lo) * float(k) / 21);
    return g;
  }();
  return g;
}

// Resets the plot state, then selects and clears the bitmap and sets the plot area and its units.
// The chain stops at the first call that fails. The area ends at 0.8 across, which leaves room on
// the right.
bool frame(int bitmap) {
  const Grid& g = grid();
  wkit::pg_reset();
  return wkit::IGrSelect(wkit::SelectKind::Bitmap, bitmap) && wkit::IGrUnits(0, 0, 1, 1) && wkit::IGrAreaClear() &&
         wkit::IPgArea(0.1f, 0.1f, 0.8f, 0.9f) && wkit::IPgUnits(g.x1, g.y1, g.x2, g.y2);
}

bool lines() {
  const Grid& g = grid();
  return wkit::pg_new_plot(wkit::PlotKind::Contour, 1, g.nx * g.ny) && wkit::pg_contour_lines(g.z, g.nx, g.ny, g.levels) &&
         wkit::IPgBorder() && wkit::pg_scale_x("TN") && wkit::pg_scale_y("TN");
}

bool filled() {
  const Grid& g = grid();
  bool ok = wkit::pg_new_plot(wkit::PlotKind::Contour, 21, g.nx * g.ny);
  for (int k = 1; k <= 21 && ok; ++k) {
    wkit::SetStyle s;
    // t goes from 0 for the first band to 255 for the last, with 127 at k = 11. The low byte of
    // the colour rises with it while the third byte falls.
    const unsigned t = unsigned(255 * (k - 1) / 20);
    s.colour = t | (255 - t) << 16;
    ok = wkit::pg_set_style(k, s);
  }
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> l;
    for (int k = 1; k <= 21; ++k) l.push_back(std::to_string(k));
    return l;
  }();
  // lines() comes last, so the contours and the border lie over the filled bands. It starts a new
  // plot of its own on the same area.
  return ok && wkit::IPgConFill2(g.z, g.nx, g.ny, g.levels) && wkit::pg_colour_key(labels, 'U') && lines();
}

// Shared by both benchmarks. A platform already chosen in the environment is kept, and offscreen
// is only the default. The first frame() tests the bitmap before timing; inside the loop each pass
// clears and draws again, so the clearing is part of the time.
void run(benchmark::State& state, bool (*draw)()) {
  if (!platform::get_env("QT_QPA_PLATFORM")) platform::set_env("QT_QPA_PLATFORM", "offscreen");
  if (!wkit::WInitialise()) return state.SkipWithError("no offscreen kit");
  const int bitmap = wkit::WBitmapCreate(1000, 800);
  if (bitmap == 0 || !frame(bitmap)) return state.SkipWithError("no 1000 x 800 bitmap");
  wkit::WGrTextFont(102, 0, 0.008f, 0.02f);
  for (auto _ : state) {
    if (!frame(bitmap) || !draw()) return state.SkipWithError(wkit::error_text().c_str());
  }
  // Saved after the loop, so it is not timed, and while the bitmap is still selected, so it shows
  // the last drawing.
  if (const auto out = platform::get_env("TELK_BENCH_PICTURE")) wkit::save_picture(*out);
  // Drawing is moved back to the window first, so that the bitmap is no longer the current target
  // when it is destroyed.
  wkit::IGrSelect(wkit::SelectKind::Window, 0);
  wkit::WBitmapDestroy(bitmap);
}

void BM_ContourLines(benchmark::State& state) { run(state, lines); }
void BM_ContourFilled(benchmark::State& state) { run(state, filled); }

}  // namespace

// Each benchmark runs for at least a second, to average over enough drawings.
BENCHMARK(BM_ContourLines)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContourFilled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
