// bench_reciprocal_viewer file.tkr [repeats]: best times in milliseconds of
// the Open of the file (reflections with Fcalc) and of one 3-D drag step
// (the lattice points turned and sorted by depth), with the reflection count.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/reciprocal_viewer/best_ms.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int n = argc > 2 ? std::atoi(argv[2]) : 5;
  quelvane::Viewer_State s;
  const double open_ms = best_ms(n, [&] {
    s.Input_File = argv[1];
    quelvane::Read_Viewer_File(s);
  });
  if (s.Viewer_Error) {
    for (const auto& m : s.Messages) std::fprintf(stderr, "%s\n", m.c_str());
    return 1;
  }
  quelvane::Estimate_Lattice_Points(s);
  std::vector<std::array<float, 3>> view(s.Spot_Xyz.size());
  std::vector<int> order(view.size());
  float angle = 0.0f;
  const double drag_ms = best_ms(n, [&] {
    angle += 0.05f;
    const float c = std::cos(angle), si = std::sin(angle);
    for (std::size_t i = 0; i < view.size(); ++i) {
      const auto& p = s.Spot_Xyz[i];
      view[i] = {c * p[0] + si * p[2], p[1], -si * p[0] + c * p[2]};
      order[i] = static_cast<int>(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return view[static_cast<std::size_t>(a)][2] < view[static_cast<std::size_t>(b)][2]; });
  });
  double sum = 0.0;
  for (int i = 0; i < s.Ref_Obs.NRef; ++i) sum += s.Ref_Obs.Ref[static_cast<std::size_t>(i)].Fc;
  std::printf("{\"reflections\": %d, \"open_ms\": %.3f, \"drag_ms\": %.3f, \"spots\": %d, \"sum_fc\": %.6g}\n",
              s.Ref_Obs.NRef, open_ms, drag_ms, s.N_Spots, sum);
  return 0;
}
