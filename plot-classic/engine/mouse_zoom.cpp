// The zoom-mode mouse of the plot: the rubber-band zoom and the return to
// the whole data, the pointer's coordinates in the status bar, the profile
// file read again when a running refinement has rewritten it, the marks of
// the reflections under the pointer and the locked cursor.
#include <algorithm>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

using fortran_io::write_E;
using fortran_io::write_F;

void get_position_curseur(const Cardomex& c, const std::string& axis, double fraction, double& value) {
  if (axis.empty()) return;
  if (axis[0] == 'X') value = (fraction - c.frame_left) / c.gx.scale + c.gx.axis_min;
  if (axis[0] == 'Y') value = (c.frame_bottom - fraction) / c.gy.scale + c.gy.axis_min;
}

namespace {

double value_x(const Cardomex& c, double fx) {
  double x = 0.0;
  get_position_curseur(c, "X", fx, x);
  return x;
}
double value_y(const Cardomex& c, double fy) {
  double y = 0.0;
  get_position_curseur(c, "Y", fy, y);
  return y;
}

bool inside(const Cardomex& c, double x, double y) {
  return x > c.gx.axis_min && x < c.gx.axis_max && y > c.gy.axis_min && y < c.gy.axis_max;
}

// The Y text of the current scale; empty in the Y.Q^2 scale (the caller keeps its last one).
std::string y_text(const Cardomex& c, double y, bool trimmed) {
  const auto e = [&](double v) { return trimmed ? text::ltrim(write_E(v, 12, 5)) : write_E(v, 12, 5); };
  if (c.y_scale_linear) return "Y = " + e(y);
  if (c.y_scale_log) return "Y = " + e(y) + " / I = " + e(std::exp(y));
  if (c.y_scale_sqrt) return "Y = " + e(y) + " / I = " + e(y * y);
  return {};
}

void status_xy(Cardomex& c, const std::string& x, const std::string& y) {
  auto& m = c.mouse;
  if (!y.empty()) m.y_text = y;
  status_coordinates(c, x, m.y_text);
}

int patterns_shown(const Cardomex& c) {
  int n = 0;
  for (int k = 0; k < c.nb_patterns; ++k) n += c.pat[k].trace_pattern ? 1 : 0;
  return n;
}

// A result file of the main program rewritten since it was read (a running
// refinement): read again and redrawn.  A failed read keeps the plot.
void follow_profile_file(Cardomex& c) {
  if (!prf_plotted(c)) return;
  const std::string file = trim(c.pat[0].file.file_name);
  rwkit::FileTime now{};
  if (!rwkit::get_file_time(file, now) || now == c.mouse.prf_file_time) return;
  c.mouse.prf_file_time = now;
  const int held = c.nb_patterns;
  c.current_file = file;
  c.current_format = 101;
  c.nb_patterns = 0;
  lecture_rietveld_file(c);
  if (!c.data_read_ok) {
    c.nb_patterns = held;
    return;
  }
  c.mouse.n_marks = 0;
  dessin(c);
}

// Marks drawn straight on the window, gone at the next repaint.
// Reflection marks (`reflections`) are never drawn in an excluded region.
void draw_marks(rwkit::Target& t, const Cardomex& c, const std::vector<std::pair<float, float>>& at, const Plot_Style& s,
                int colour, bool reflections = false) {
  rwkit::new_pen(t, colour, 0, 0, s.pen_width);
  for (const auto& [x, y] : at) {
    if (reflections && test_zone_exclue(c, x)) continue;
    trace_symbole(t, window_x(c, x), std::clamp(window_y(c, y), double(c.frame_top), double(c.frame_bottom)), s.marker,
                  s.size, colour, c.plot_area_color);
  }
}

}  // namespace

// The reflections under the pointer marked on the plot, the earlier marks
// given back their tick.
int mark_reflections_under(Cardomex& c, double fx, double fy) {
  std::vector<int> found;
  reflections_under(c, fx, fy, &found);
  const int hits = static_cast<int>(found.size());
  if (found.empty() || !c.main_window) return hits;
  const Pattern& r = c.pat[3];
  const Plot_Style tick = get_plot_features(c, 4).style;
  auto& m = c.mouse;
  const auto phase_colour = [&](int shift) {
    const int i = found.front() - 1;
    const int ph = std::max(1, i < static_cast<int>(r.phase.size()) ? r.phase[i] : 1) + shift;
    return c.style[static_cast<std::size_t>(ph - 1) % c.style.size()].colour;
  };
  const int tick_colour = c.colored_tics ? phase_colour(0) : tick.colour;
  const int mark_colour = c.colored_tics ? phase_colour(1) : tick.colour == 255 ? 16711680 : 255;
  rwkit::Target t;
  if (!rwkit::start_direct_draw(c.main_window, t)) return hits;
  if (m.n_marks > 0) {
    draw_marks(t, c, m.marks, tick, c.plot_area_color, true);
    draw_marks(t, c, m.marks, tick, tick_colour, true);
  }
  m.marks.clear();
  for (int i : found) m.marks.emplace_back(r.X[i - 1], r.Y[i - 1]);
  draw_marks(t, c, m.marks, tick, mark_colour, true);
  rwkit::end_direct_draw(t);
  m.n_marks = static_cast<int>(m.marks.size());
  return hits;
}

namespace {

// The locked cursor: the data point nearest the pointer's x (the last one
// within a quarter of the picking tolerance) marked, its values shown.
void locked_cursor_routine(Cardomex& c, double fx) {
  const int s = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  const Pattern& p = c.pat[s - 1];
  const double tol = 0.25 * pick_tolerance_x(c);
  int at = -1;
  for (int i = 0; i < p.nombre_de_points; ++i)
    if (std::fabs(fx - window_x(c, p.X[i])) <= tol) at = i;
  if (at < 0 || !c.main_window) return;
  auto& m = c.mouse;
  const Plot_Style ps = get_plot_features(c, s).style;
  const Plot_Style mark{ps.colour == 255 ? 16711680 : 255, 5, ps.size, 0, ps.pen_width};
  if (m.n_marks > 0) {
    rwkit::Target t;
    if (rwkit::start_direct_draw(c.main_window, t)) {
      draw_marks(t, c, m.marks, mark, c.plot_area_color);
      draw_marks(t, c, m.marks, ps, ps.colour);
      draw_marks(t, c, {{p.X[at], p.Y[at]}}, mark, mark.colour);
      affichage_coordonnees_point(c, t, window_x(c, p.X[at]), window_y(c, p.Y[at]));
      rwkit::end_direct_draw(t);
    }
  }
  m.marks = {{p.X[at], p.Y[at]}};
  m.n_marks = 1;
}

void zoom_rectangle(Cardomex& c, double fx1, double fy1, double fx2, double fy2) {
  c.zoom_xmin = static_cast<float>(value_x(c, std::min(fx1, fx2)));
  c.zoom_xmax = static_cast<float>(value_x(c, std::max(fx1, fx2)));
  c.zoom_ymin = static_cast<float>(value_y(c, std::max(fy1, fy2)));
  c.zoom_ymax = static_cast<float>(value_y(c, std::min(fy1, fy2)));
  if (c.crystal_prf_plot && c.plot_F2_F2) {  // F2calc = F2obs: a square zoom
    const float lo = std::min(c.zoom_xmin, c.zoom_ymin), hi = std::max(c.zoom_xmax, c.zoom_ymax);
    c.zoom_xmin = c.zoom_ymin = lo;
    c.zoom_xmax = c.zoom_ymax = hi;
  }
  test_min_max(c.zoom_xmin, c.zoom_xmax, c.data_x_min, c.data_x_max);
  test_min_max(c.zoom_ymin, c.zoom_ymax, c.data_y_min, c.data_y_max);
  c.zoom_on = true;
  automatic_graduations(c);
  dessin(c);
}

}  // namespace

void automatic_graduations(Cardomex& c) {
  for (Axis_Graduations* g : {&c.gx, &c.gy}) g->automatic = g->auto_first = g->auto_last = true;
}

void init_grad(Cardomex& c) {
  c.zoom_xmin = c.data_x_min, c.zoom_xmax = c.data_x_max;
  c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
  c.zoom_on = c.range_from_command = false;
  automatic_graduations(c);
}

void affichage_coordonnees(Cardomex& c, double fx, double fy) {
  const double x = value_x(c, fx), y = value_y(c, fy);
  if (!inside(c, x, y)) return status_xy(c, "X = ", "Y = ");
  // d with the wavelength the file gave or the user entered, none other
  const float wl = c.file_wavelength;
  std::string tx;
  if (c.x_space == 1 && c.x_is_2theta && !c.x_is_tof && !c.x_is_energy && c.wavelength_known && wl > 1e-6f) {
    const double d = x > 0.1 ? wl / (2 * std::sin(x * M_PI / 360.0)) : 99.0;
    tx = "2Th = " + write_F(x, 12, 5) + " (\u00b0)  [d=" + write_F(d, 10, 5) + " A (wl = " + write_F(wl, 10, 5) + " A)]";
  } else {
    tx = "X = " + write_F(x, 12, 5);
  }
  status_xy(c, tx, y_text(c, y, false));
}

void affichage_coordonnees_point(Cardomex& c, rwkit::Target& t, double px, double py) {
  const double x = value_x(c, px), y = value_y(c, py);
  std::string tx = "X = ", ty = "Y = ";
  if (inside(c, x, y)) {
    tx = "X = " + text::ltrim(write_F(x, 12, 5));
    ty = y_text(c, y, true);
  }
  status_xy(c, tx, ty);
  std::string shown_y = c.mouse.y_text;
  if (!c.y_scale_linear) shown_y.resize(std::max<std::size_t>(shown_y.size(), 48), ' ');
  rwkit::write_text(t, tx, c.frame_left + 0.025, c.frame_top + 0.025, c.text_colors[1], c.plot_area_color);
  rwkit::write_text(t, shown_y, c.frame_left + 0.025, c.frame_top + 0.045, c.text_colors[1], c.plot_area_color);
}

bool mouse_zoom(Cardomex& c, int event, rwkit::Point p1, rwkit::Point p2, int window) {
  const double fx = rwkit::x_pixel_to_portion(window, p1.x), fy = rwkit::y_pixel_to_portion(window, p1.y);
  if (event == rwkit::MouseRightClick) {
    // the whole data again, also under a focus (which then keeps this range)
    init_grad(c);
    general_status_bar(c);
    dessin(c);
    return true;
  }
  if (event == rwkit::MouseMove) {
    const bool locked = c.locked_cursor && patterns_shown(c) == 1;
    if (!locked) affichage_coordonnees(c, fx, fy);
    const double x = value_x(c, fx);
    if (x < c.gx.axis_min || x > c.gx.axis_max) return true;
    follow_profile_file(c);
    if (prf_plotted(c)) {  // the main program's profiles only
      int hits = 0;
      rwkit::PopupMenu menu;
      affichage_hkl(c, "move", hits, fx, fy, menu);
    }
    if (locked) locked_cursor_routine(c, fx);
    return true;
  }
  if (event != rwkit::MouseRectangle) return false;
  const double fx2 = rwkit::x_pixel_to_portion(window, p2.x), fy2 = rwkit::y_pixel_to_portion(window, p2.y);
  // the kit reports a rectangle only after a drag: a flat one zooms too, its
  // narrow range widened by test_min_max
  zoom_rectangle(c, fx, fy, fx2, fy2);
  return true;
}

void remember_profile_time(Cardomex& c) {
  c.mouse.prf_file_time = {};
  rwkit::get_file_time(trim(c.current_file), c.mouse.prf_file_time);
}

}  // namespace cardomex
