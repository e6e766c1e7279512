// cardomex's automatic single-peak fit on the windows of one pattern:
//   bench_plot_classic_fitting PATTERN WINDOWS [REPEAT]
// PATTERN is read as format 1; WINDOWS holds one "x_low x_high" a line.
// For each window the set-up of the automatic fit and the fit itself (no
// file written); prints "peak position area FWHM eta" per window and the
// CPU seconds of all the fits (the best of REPEAT).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/os.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"

using namespace cardomex;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PATTERN WINDOWS [REPEAT]\n", argv[0]);
    return 2;
  }
  Cardomex c;
  c.command_file_mode = true;
  allocate_arrays(c);
  init_param(c);
  c.current_file = argv[1];
  c.current_format = 1;
  lecture_fichier(c);
  if (!c.data_read_ok) return 1;
  std::vector<std::array<float, 2>> windows;
  std::ifstream in(argv[2]);
  for (float a = 0, b = 0; in >> a >> b;) windows.push_back({a, b});
  const int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
  double best = 1e30;
  std::vector<std::array<float, 4>> found;
  for (int r = 0; r < repeat; ++r) {
    found.clear();
    const double t0 = platform::cpu_time();
    for (const auto& w : windows) {
      std::vector<float> x, y, s;
      std::string why;
      if (!cwl_single_peak_setup(c, "CMD", w[0], w[1], x, y, s) || cwl_fit_range(c, x, y, s, why) != 1) {
        found.push_back({0, 0, 0, 0});
        continue;
      }
      const auto& f = cwl_module(c).fit;
      const int p = f.Nbac + 9;
      found.push_back({f.Fit_Vector.Values[p], f.Fit_Vector.Values[p + 1], f.Work[0].Fwhm, f.Work[0].Eta});
    }
    best = std::min(best, platform::cpu_time() - t0);
  }
  for (const auto& v : found) std::printf("peak %.6f %.4f %.6f %.5f\n", v[0], v[1], v[2], v[3]);
  std::printf("cpu %.6f\n", best);
  return 0;
}
