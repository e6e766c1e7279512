// Observed streaks joined into one pattern and split back.
#include "tools/stacking-faults/refinement/refinement.h"

namespace Strafex_Control {

using TELK_Pattern_Files::Allocate_Diffraction_Pattern;

// Two passes are needed, since the joined pattern can only be allocated once the total is known.
// Lengths 200, 150 and 300 give starts of 1, 201 and 351, then 650, which is the total itself and
// not a next first point.
void Join_Patterns(const std::vector<Diffraction_Pattern>& list, Diffraction_Pattern& joined, std::vector<int>& starts,
                   std::vector<double>& steps) {
  joined = Diffraction_Pattern{};
  starts.assign(list.size() + 1, 0);
  steps.assign(list.size(), 0.0);
  int k = 1;
  for (std::size_t s = 0; s < list.size(); ++s) {
    starts[s] = k;
    steps[s] = list[s].step;
    k += list[s].npts;
  }
  starts[list.size()] = k - 1;
  Allocate_Diffraction_Pattern(joined, k - 1);
  for (std::size_t s = 0; s < list.size(); ++s)
    for (int i = 0; i < list[s].npts; ++i) {
      const int j = starts[s] - 1 + i;
      joined.x[j] = list[s].x[i];
      joined.y[j] = list[s].y[i];
      joined.sigma[j] = list[s].sigma[i];
    }
}

void Split_Pattern(const Diffraction_Pattern& joined, std::vector<Diffraction_Pattern>& list, int count,
                   const std::vector<int>& starts) {
  list.assign(count, Diffraction_Pattern{});
  for (int s = 0; s < count; ++s) {
    const int first = starts[s];
    // The last streak ends at the joined length: the closing entry of starts is already the total,
    // so taking 1 from it would drop a point.
    const int last = s + 1 < count ? starts[s + 1] - 1 : joined.npts;
    const int n = last - first + 1;
    // A streak without points keeps its default pattern, so the list still has count entries.
    if (n < 1) continue;
    Allocate_Diffraction_Pattern(list[s], n);
    for (int i = 0; i < n; ++i) {
      list[s].x[i] = joined.x[first - 1 + i];
      list[s].y[i] = joined.y[first - 1 + i];
      list[s].y_calc[i] = joined.y_calc[first - 1 + i];
    }
    list[s].x_min = list[s].x[0], list[s].x_max = list[s].x[n - 1];
  }
}

}  // namespace Strafex_Control
