// The curves of a fit cycle in memory: observed, calculated, difference
// and the peak markers as patterns 1-4, without files.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

// The four curves; ymin and ymax grow with the observed values met.
void cycle_curves(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
                  std::span<const float> ycalc, const std::vector<float>& marks, float& ymin, float& ymax) {
  // The shortest span sets the count, so unequal lengths never read past an end; the extra points
  // are dropped.
  const std::size_t n = std::min({x.size(), yobs.size(), ycalc.size()});
  // ymin and ymax refer to module fields and are not reset here, so the range can widen from one
  // call to the next but never shrink.
  for (std::size_t i = 0; i < n; ++i) ymin = std::min(ymin, yobs[i]), ymax = std::max(ymax, yobs[i]);
  const float range = cwl_module(c).fit_yrange = ymax - ymin;
  if (c.pat.size() < 4) c.pat.resize(4);
  if (c.style.size() < 4) c.style.resize(4);
  std::vector<float> diff(n);
  // A zero difference lies 0.2 of the range below ymin. With ymin 100 and ymax 1100, that is -100,
  // and a point observed at 500 and calculated at 450 is drawn at -50.
  for (std::size_t i = 0; i < n; ++i) diff[i] = yobs[i] - ycalc[i] + ymin - 0.2f * range;
  // The peak markers share one height, halfway between ymin and the zero line of the difference: 0
  // for a range of 100 to 1100.
  const std::vector<float> level(marks.size(), ymin - 0.1f * range);
  const std::vector<float> xs(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<float> ys[3] = {{yobs.begin(), yobs.begin() + static_cast<std::ptrdiff_t>(n)},
                                    {ycalc.begin(), ycalc.begin() + static_cast<std::ptrdiff_t>(n)},
                                    diff};
  // Titles, styles and selection are set at cycle 1 only; later cycles replace the values and
  // leave these as they stand.
  if (cycle == 1) {
    static const char* const titles[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", "peaks positions"};
    static const Plot_Style styles[4] = {{255, 4, 1.5f, 0, 1}, {0, 1, 0, 1, 1}, {16711680, 1, 0, 1, 1},
                                         {32768, 8, 2.5f, 0, 1}};
    for (int k = 0; k < 4; ++k) {
      Pattern& p = c.pat[static_cast<std::size_t>(k)];
      p = Pattern{};
      p.file = {1, "", titles[k], {}};
      p.trace_pattern = true;
      c.style[static_cast<std::size_t>(k)] = styles[k];
    }
    // Patterns past the fourth are emptied but keep their slots, so c.pat can hold more entries
    // than nb_patterns counts.
    for (std::size_t k = 4; k < c.pat.size(); ++k) c.pat[k] = Pattern{};
    c.nb_patterns = c.nb_selected_patterns = 4;
    c.selected_pattern = 1;
    styles_of_their_own(c);
    c.rietveld_plot = false;
  }
  // Values at every cycle; the abscissae stay those of cycle 1.
  for (int k = 0; k < 3; ++k) {
    Pattern& p = c.pat[static_cast<std::size_t>(k)];
    // A changed point count also replaces X, otherwise X and Y would differ in length.
    if (cycle == 1 || p.X.size() != n) p.X = xs;
    p.Y = ys[k];
    p.sigY.assign(n, 1.0f);
    p.nombre_de_points = static_cast<int>(n);
  }
  Pattern& m = c.pat[3];
  m.X = marks, m.Y = level;
  m.sigY.assign(marks.size(), 0.0f);
  m.nombre_de_points = static_cast<int>(marks.size());
  c.title = "Profile fitting: cycle #" + fortran_io::write_I(cycle, 2);
  c.zoom_on = c.focus_active = c.range_from_command = false;
  calcul_extrema(c);
  init_grad(c);  // the data's range, the graduations automatic
  // Without a main window the patterns and title are still updated, only the drawing is skipped.
  if (c.main_window) dessin(c);
}

}  // namespace

int plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
             std::span<const float> ycalc) {
  auto& m = cwl_module(c);
  const auto& s = m.setup;
  std::vector<float> marks;
  // Positions are read again at each call, so the markers follow the current setup; a peak exactly
  // on a limit gets none.
  for (const auto& p : s.Peaks)
    if (p.Position > s.Ang_init && p.Position < s.Ang_fin) marks.push_back(p.Position);
  cycle_curves(c, cycle, x, yobs, ycalc, marks, m.fit_ymin, m.fit_ymax);
  return 0;
}

int tof_plot_fit(Cardomex& c, int cycle, std::span<const float> x, std::span<const float> yobs,
                 std::span<const float> ycalc) {
  auto& T = c.tof;
  const auto& s = T.setup;
  std::vector<float> marks;
  for (const auto& p : s.Peaks)
    if (p.Position > s.Tof_init && p.Position < s.Tof_fin) marks.push_back(p.Position);
  // The observed range is kept in the constant-wavelength module for this fit too, so both kinds
  // of fit widen the same pair.
  cycle_curves(c, cycle, x, yobs, ycalc, marks, cwl_module(c).fit_ymin, cwl_module(c).fit_ymax);
  return 0;
}

}  // namespace cardomex
