// Steps of the Grace project writer, reachable by tests.
#pragma once

namespace Final_Outputs::detail {

// Decimals of the written x and y values and the major ticks of the axes:
// the y tick a power of ten by ymax, the x tick 10 (500 for time of flight),
// each doubled until fewer than ten ticks span the range (the x range only
// for time of flight, from the first to the last point when there are any).
struct Grace_Ticks {
  int xd = 5, yd = 0, xtick = 10, ytick = 1000000;
};
Grace_Ticks grace_ticks(int uni, float x_first, float x_last, bool have_points, float ymax, float ymin);

}  // namespace Final_Outputs::detail
