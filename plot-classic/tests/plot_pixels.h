// The pixel of a plot window nearest to a point given as fractions of its
// drawing area, for the tests that click on the plot.
#pragma once

#include <cmath>

#include "kits/rwkit/rwkit.h"

namespace cardomex_tests {

inline rwkit::Point pixel_at(int window, double fx, double fy) {
  rwkit::Point p{0, 0};
  double best = 1e9;
  for (int x = 0; x < 3000; ++x)
    if (const double d = std::fabs(rwkit::x_pixel_to_portion(window, x) - fx); d < best) best = d, p.x = x;
  best = 1e9;
  for (int y = 0; y < 3000; ++y)
    if (const double d = std::fabs(rwkit::y_pixel_to_portion(window, y) - fy); d < best) best = d, p.y = y;
  return p;
}

}  // namespace cardomex_tests
