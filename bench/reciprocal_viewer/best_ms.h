// Best wall time in milliseconds of n runs of f.
#pragma once

#include <algorithm>
#include <chrono>

template <class F>
double best_ms(int n, F f) {
  double best = 1e30;
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}
