/*
 * Settles, from the plot state alone, the choices that the plot writers share: which patterns are
 * drawn and in what order, which of their points are skipped, where the graduations fall and which
 * optional items appear. Pattern numbers count from 1 and index c.pat less one, while point
 * numbers count from 0.
 */
#include "plot-classic/writers/plot_shared.h"

#include <algorithm>

#include "plot-classic/engine/engine.h"

namespace cardomex {

std::vector<int> drawing_order(const Cardomex& c) {
  const int n = std::min<int>(c.nb_patterns + c.nb_calculated_patterns, static_cast<int>(c.pat.size()));
  std::vector<int> order;
  for (int step = 0; step < n; ++step) order.push_back(c.plot_order_positive ? step + 1 : n - step);
  return order;
}

std::vector<std::pair<int, int>> error_bar_patterns(const Cardomex& c) {
  std::vector<int> order = drawing_order(c);
  // The cut to the last pattern comes before the test for shown patterns, so a hidden last pattern
  // gives no bars at all; the one before it does not step in.
  if (!c.use_sigmas && !order.empty()) order.erase(order.begin(), order.end() - 1);
  std::vector<std::pair<int, int>> out;
  for (int k : order) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    if (p.trace_pattern && p.sigma) out.emplace_back(k, c.use_sigmas ? k : 1);
  }
  return out;
}

bool plot_point_hidden(const Cardomex& c, int k, int i) {
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  // Fit results keep their points inside excluded regions. While the regions apply, the test for
  // zero profiles below is not reached.
  if (c.dlg.excluded_regions_on) return !p.fit_result && test_zone_exclue(c, p.X[static_cast<std::size_t>(i)]);
  // only the profiles themselves share their points with the observed and calculated ones
  if (!c.rietveld_plot || k > 3 || c.nb_patterns < 2) return false;
  const Pattern &obs = c.pat[0], &calc = c.pat[1];
  return i < obs.nombre_de_points && i < calc.nombre_de_points && obs.Y[static_cast<std::size_t>(i)] < 1.0e-6f &&
         calc.Y[static_cast<std::size_t>(i)] < 1.0e-6f;
}

std::vector<float> graduation_offsets(const Axis_Graduations& g, float extent) {
  const bool on_ticks = g.automatic && g.auto_first && g.auto_last;
  const float range = g.axis_max - g.axis_min;
  std::vector<float> out;
  for (int k = 0; k <= g.intervals; ++k) {
    // By value, an axis from 0 to 100 that is 500 long, with start 10 and step 20, puts k = 1 at
    // 30 / 100 * 500 = 150.
    if (on_ticks && g.intervals > 0) out.push_back(k * extent / g.intervals);
    else out.push_back(range != 0 ? (g.start + k * g.step - g.axis_min) / range * extent : 0.0f);
  }
  return out;
}

bool file_names_shown(const Cardomex& c) { return c.rietveld_plot ? c.write_prf_filename : c.write_file_names; }

bool y_equals_x_line(const Cardomex& c) { return c.crystal_prf_plot && c.plot_F2_F2 && !c.no_equi_f2_line; }

}  // namespace cardomex
