// Reads "lo hi" pairs from standard input; prints for each the automatic
// graduations of the plot (step, intervals, first, last) and their labels.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "plot-classic/engine/engine.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    double lo = 0, hi = 0;
    if (!(in >> lo >> hi)) continue;
    if (lo > hi) std::swap(lo, hi);  // the plot orders reversed limits
    const auto g = cardomex::graduations_automatiques(lo, hi);
    std::printf("%.17g %d %.17g %.17g", g.step, g.n, g.first, g.last);
    for (const auto& l : cardomex::graduation_labels(g.first, g.step, g.n)) std::printf(" %s", l.c_str());
    std::printf("\n");
  }
  return 0;
}
