// cardomex's plot engine drawing 10 overlaid patterns of 100,000 points
// (10^6 points) and 2,000 reflection marks into a 1024 x 768 bitmap saved
// as BMP, timed over the whole draw and save; prints JSON.
// Usage: bench_plot_classic [OUT.BMP]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/shell/cardomex.h"

int main(int argc, char** argv) {
  // The last argument, 0, leaves a QT_QPA_PLATFORM already set in the environment as it is. The
  // call comes before the kit starts because Qt reads the variable when its application object is
  // created.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (!rwkit::initialise_kit()) return 2;
  cardomex::Cardomex c;
  c.command_file_mode = true;
  // Both limits are set before allocate_arrays runs. The run fills 11 of the 15 patterns, and its
  // curves reach max_points exactly, so raising n means raising max_points too.
  c.max_patterns = 15;
  c.max_points = 100000;
  cardomex::allocate_arrays(c);
  cardomex::init_param(c);
  c.settings_file_name = "/nonexistent/cardomex.set";
  cardomex::read_cardomex_set(c, false);
  for (auto& s : c.set_pattern) s.marker = 0, s.size = 0;  // lines only
  c.set_pattern[10] = {cardomex::rgb(0, 128, 0), 8, 2.5f, 0, 1};
  cardomex::definition_couleurs(c);
  const int n = 100000;
  for (int k = 0; k < 10; ++k) {
    auto& p = c.pat[k];
    p.nombre_de_points = n;
    p.X.resize(n), p.Y.resize(n), p.sigY.assign(n, 1.0f);
    for (int i = 0; i < n; ++i) {
      const double x = 5.0 + 145.0 * i / (n - 1);
      double y = 100.0 + 20.0 * k;
      // Twelve Gaussian peaks stand at 12, 24, ... 144 with heights 1000/j, from 1000 down to
      // about 83. Points lie 0.00145 apart, so about 100 of them cover the 0.15 over which a peak
      // falls to 1/e.
      for (int j = 1; j <= 12; ++j) y += 1000.0 / j * std::exp(-std::pow((x - 12.0 * j) / 0.15, 2));
      // With the 20 * k above, the baseline of pattern k is 100 + 420 * k, so the last curve
      // starts from 3880.
      p.X[i] = static_cast<float>(x), p.Y[i] = static_cast<float>(y + 400.0 * k);
    }
  }
  auto& r = c.pat[10];
  r.nombre_de_points = 2000;
  // Marks sit at the middles of 2,000 equal cells, from 5.03625 to 149.96375, below the lowest
  // baseline.
  for (int j = 0; j < 2000; ++j) r.X.push_back(5.0f + 145.0f * (j + 0.5f) / 2000.0f), r.Y.push_back(-200.0f);
  r.sigY.assign(2000, 1.0f);
  c.nb_patterns = c.nb_selected_patterns = 11;
  c.data_read_ok = true;
  const std::string out = argc > 1 ? argv[1] : "/tmp/bench_plot_classic.BMP";
  const auto t0 = std::chrono::steady_clock::now();
  cardomex::dessin(c);  // limits, graduations (no window)
  const bool ok = cardomex::create_bmp_file(c, false, out);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("{\"points\": %d, \"marks\": 2000, \"draw_and_save_s\": %.6f, \"ok\": %s}\n", 10 * n, s,
              ok ? "true" : "false");
  // The JSON line is printed even when saving fails; the exit code is then 1, while 2 means the
  // kit did not start.
  return ok ? 0 : 1;
}
