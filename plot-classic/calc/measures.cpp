// Measurements on the plot: the centroid of the zoomed peak, the
// crystallinity rate of a polymer from clicked background points and the
// integration of a range clicked in the integration mouse mode.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

using fortran_io::write_F;

namespace {

// A results window made again, with the program's icon: the earlier one closed.
int results_window(int& window, const std::string& title, double x, double y, double w, double h) {
  if (window && rwkit::window_exists(window)) rwkit::destroy_window(window);
  window = rwkit::create_window(title, x, y, w, h, {}, rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 9));
  return window;
}

void show_lines(Cardomex& c, int window, const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    rwkit::write_scroll_line(window, l, l.empty() ? 0 : -1);
    box::log(c, l);  // its leading blanks kept
  }
}

std::pair<double, double> at(const Cardomex& c, double x, double y) {
  return {c.frame_left + (x - c.gx.axis_min) * c.gx.scale, c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale};
}

void line(rwkit::Target& t, const Cardomex& c, double x1, double y1, double x2, double y2) {
  const auto [a, b] = at(c, x1, y1);
  const auto [e, f] = at(c, x2, y2);
  rwkit::draw_line(t, e, f, a, b);
}

}  // namespace

void calcul_centroide(Cardomex& c, float xa, float xb) {
  Calc_State& s = c.calc;
  s.centroid_shown = false;
  const Pattern& p = c.pat[current_pattern(c) - 1];
  int first = 0, last = 0;
  float ymax = 1.0e-9f, xpeak = s.peak_x;
  for (int j = 1; j <= p.nombre_de_points; ++j) {
    const float x = p.X[j - 1];
    if (!(xa <= x && x <= xb)) continue;
    if (!first) first = j;
    last = j;
    if (p.Y[j - 1] > ymax) ymax = p.Y[j - 1], xpeak = x;
  }
  if (!first || last - first < 2) {  // the three-point means at the two ends
    message(c, "! At least three points of the pattern must lie in the plot range !", "Cardomex message: Centroid");
    return;
  }
  const auto X = [&](int j) { return double(p.X[j - 1]); };
  const auto Y = [&](int j) { return double(p.Y[j - 1]); };
  const double y1 = (Y(first) + Y(first + 1) + Y(first + 2)) / 3, y2 = (Y(last) + Y(last - 1) + Y(last - 2)) / 3;
  const double b = (y1 - y2) / (X(first) - X(last)), a = y1 - b * X(first);
  const auto bg = [&](double x) { return a + b * x; };
  double S = 0, SX = 0;
  for (int j = first; j <= last; ++j) S += Y(j) - bg(X(j)), SX += (Y(j) - bg(X(j))) * X(j);
  if (!(std::fabs(S) > 0)) {
    message(c, "! No intensity above the background line: no centroid !", "Cardomex message: Centroid");
    return;
  }
  const double cx = SX / S;
  // The bracketing point, in the direction of the abscissae (d falls with
  // the index for angles and energies, rises for times of flight).
  const bool decreasing = X(last) < X(first);
  int k = first;
  while (k < last && (decreasing ? X(k) > cx : X(k) < cx)) ++k;
  k = std::max(k, first + 1);
  const double n0 = Y(k - 1) - bg(X(k - 1)), n1 = Y(k) - bg(X(k));
  const double h = n0 + (n1 - n0) * (cx - X(k - 1)) / (X(k) - X(k - 1));
  double integrated = 0, m2 = 0;
  for (int j = first; j <= last; ++j) {
    if (Y(j) > bg(X(j))) integrated += Y(j);
    m2 += (Y(j) - bg(X(j))) * (X(j) - cx) * (X(j) - cx);
  }
  const double fwhm = 2.0 * std::sqrt(2.0 * std::log(2.0)) * std::sqrt(std::fabs(m2 / S));
  s.centroid_x = float(cx), s.centroid_height = float(h), s.centroid_bg = float(bg(cx)), s.centroid_fwhm = float(fwhm);
  s.peak_x = xpeak, s.peak_y = ymax, s.peak_bg = float(bg(xpeak));
  s.bg_x1 = float(X(first)), s.bg_y1 = float(y1), s.bg_x2 = float(X(last)), s.bg_y2 = float(y2);
  s.centroid_shown = true;
  s.centroid_range[0] = xa, s.centroid_range[1] = xb;
  const std::string title = trim(p.file.file_name.empty() ? p.file.short_name : p.file.file_name);
  const int w = results_window(s.centroid_window, title, 0.5, 0.0, 0.5, 0.3);
  show_lines(c, w,
             {"", "=> CENTROID:", "   . position             = " + write_F(cx, 10, 4),
              "   . intensity            = " + write_F(h, 10, 0),
              "   . integrated intensity = " + write_F(integrated, 10, 0),
              "   . estimated FWHM       = " + write_F(fwhm, 10, 4), "", "=> MAX. INTENSITY:",
              "   . position   = " + write_F(xpeak, 10, 4), "   . intensity  = " + write_F(ymax, 10, 0),
              "   . background = " + write_F(s.peak_bg, 10, 0), "   . Int. - BG  = " + write_F(ymax - s.peak_bg, 10, 0)});
}

void filled_polygone(Cardomex& c, rwkit::Target& t, int pattern, int count, int i_first, int i_last) {
  const Calc_State& s = c.calc;
  const Pattern& p = c.pat[pattern - 1];
  const auto clamped = [&](double x, double y) {
    auto q = at(c, x, y);
    q.second = std::clamp(q.second, double(c.frame_top), double(c.frame_bottom));
    return q;
  };
  // the points of the range inside the frame, then the two background
  // points at the limits, back to the first point
  std::vector<std::pair<double, double>> poly;
  poly.reserve(static_cast<std::size_t>(std::max(count, 0)) + 3);
  for (int j = std::max(i_first, 1); j <= i_last && j <= p.nombre_de_points; ++j) {
    const auto q = clamped(p.X[j - 1], p.Y[j - 1]);
    if (q.first >= c.frame_left && q.first <= c.frame_right) poly.push_back(q);
  }
  if (poly.empty()) return;
  // the limits may have been clicked right to left
  const int end = s.limit_x[1] >= s.limit_x[0] ? 1 : 0;
  poly.push_back(clamped(s.limit_x[end], s.limit_y[end]));
  poly.push_back(clamped(s.limit_x[1 - end], s.limit_y[1 - end]));
  poly.push_back(poly.front());
  // light grey under the pen in force
  rwkit::new_brush(t, 12632256);
  rwkit::draw_polygon(t, poly);
  rwkit::new_brush(t, c.plot_area_color);
}

void draw_integration_area(Cardomex& c, rwkit::Target& t) {
  const Calc_State& s = c.calc;
  // The integrated area, shaded between the pattern and the background line.
  if (!s.integration_mode || !(s.shaded[1] > s.shaded[0])) return;
  filled_polygone(c, t, current_pattern(c), s.shaded[1] - s.shaded[0] + 1, s.shaded[0], s.shaded[1]);
}

void draw_centroid_marks(Cardomex& c, rwkit::Target& t) {
  const Calc_State& s = c.calc;
  // The marks belong to the range they were measured in.
  if (!s.centroid_shown || s.centroid_range[0] != c.gx.axis_min || s.centroid_range[1] != c.gx.axis_max) return;
  rwkit::new_pen(t, 255, 0, 0, 2);
  line(t, c, s.peak_x, s.peak_bg, s.peak_x, s.peak_y);
  const double top = s.centroid_bg + s.centroid_height;
  line(t, c, s.centroid_x, s.centroid_bg, s.centroid_x, top);
  line(t, c, s.centroid_x - s.centroid_fwhm / 2, s.centroid_bg + s.centroid_height / 2, s.centroid_x + s.centroid_fwhm / 2,
       s.centroid_bg + s.centroid_height / 2);
  rwkit::new_pen(t, 32768, 0, 0, 2);
  line(t, c, s.bg_x1, s.bg_y1, s.bg_x2, s.bg_y2);
}

void crystallinity_procedure(Cardomex& c) {
  c.calc.crystallinity_mode = true;
  c.calc.integration_mode = false;
  box::log(c, "   . background points selection");
  start_point_series(c, true);
  new_status(c);
}

void crystallinity_rate(Cardomex& c) {
  Calc_State& s = c.calc;
  s.crystallinity_mode = false;
  // The points of this selection stand last; with none picked the last
  // pattern is a data pattern, no background.
  const bool picked = c.dlg.series_pattern == c.nb_patterns && c.nb_background_points >= 2;
  if (c.nb_patterns < 2 || !picked || c.pat[c.nb_patterns - 1].nombre_de_points < 2) {
    message(c, "! At least two background points are needed for the crystallinity rate !", "Cardomex message: ");
    return;
  }
  const Pattern& b = c.pat[c.nb_patterns - 1];
  const Pattern& d = c.pat[0];
  const int m = b.nombre_de_points;
  std::vector<float> bx(b.X.begin(), b.X.begin() + m), by(b.Y.begin(), b.Y.begin() + m);
  TELK_Peak_Fitting::Sort_Points_By_X(bx, by);  // the points in any clicked order
  double B = 0, T = 0;
  for (int j = 0; j < d.nombre_de_points; ++j) {
    const float x = d.X[j];
    if (!(bx.front() <= x && x <= bx.back())) continue;
    // A point on a background abscissa takes that point's height.
    for (int k = 0; k < m; ++k) {
      if (x == bx[k]) {
        B += by[k], T += d.Y[j];
        break;
      }
      if (k + 1 < m && bx[k] < x && x < bx[k + 1]) {
        B += by[k] + (by[k + 1] - by[k]) * (x - bx[k]) / (bx[k + 1] - bx[k]);
        T += d.Y[j];
        break;
      }
    }
  }
  if (!(std::fabs(T) > 0)) {
    message(c, "! No intensity between the background points: no crystallinity rate !", "Cardomex message: ");
    return;
  }
  const double rate = 1.0 - B / T;
  const std::string text = " > Estimated crystallinity rate of polymer: " + write_F(rate, 6, 2);
  message(c, text::rtrim(text), "Cardomex message: ");  // its leading blank kept
  const int info = c.dlg.background_window;
  if (info && rwkit::window_exists(info)) {
    rwkit::write_scroll_line(info, "", 0);
    rwkit::write_scroll_line(info, text);
  }
  s.last_crystallinity = float(rate);
  dessin(c);
}

void calcul_integration(Cardomex& c, int& i1, int& i2) {
  Calc_State& s = c.calc;
  if (i2 < i1) std::swap(i1, i2);
  const Pattern& p = c.pat[current_pattern(c) - 1];
  i1 = std::clamp(i1, 1, std::max(1, p.nombre_de_points));
  i2 = std::clamp(i2, 1, std::max(1, p.nombre_de_points));
  const auto X = [&](int j) { return double(p.X[j - 1]); };
  const auto Y = [&](int j) { return double(p.Y[j - 1]); };
  const double xa = s.limit_x[0], xb = s.limit_x[1];
  if (i1 == i2 || xa == xb) {
    message(c, "! The two limits fall on the same point: nothing to integrate !", "Cardomex message: Integration");
    return;
  }
  const double a = (s.limit_y[1] - s.limit_y[0]) / (xb - xa), b0 = s.limit_y[0] - a * xa;
  const auto bg = [&](double x) { return b0 + a * x; };
  // the standard deviations that the data file gave
  const bool sig = p.raw_sigma && static_cast<int>(p.sigY.size()) >= p.nombre_de_points;
  const double x1 = X(i1), x2 = X(i2);
  const auto var = [&](int j) { return sig ? double(p.sigY[j - 1]) * p.sigY[j - 1] : 0.0; };
  const auto vb = [&](double x) { return var(i1) + (var(i2) - var(i1)) * (x - x1) / (x2 - x1); };
  double A = 0, Ap = 0, An = 0, sA = 0;
  for (int i = i1 + 1; i <= i2; ++i) {
    const double dx = X(i) - X(i - 1);
    const double dA = (Y(i) - bg(X(i))) * dx - 0.5 * (Y(i) - Y(i - 1)) * dx - 0.5 * (bg(X(i - 1)) - bg(X(i))) * dx;
    A += dA;
    (dA >= 0 ? Ap : An) += dA;
    if (sig) sA += 0.5 * dx * std::sqrt(var(i - 1) + var(i) + vb(X(i - 1)) + vb(X(i)));
  }
  double num = 0, den = 0, ymax = -3.4028235e38;
  for (int i = i1; i <= i2; ++i) {
    num += (Y(i) - bg(X(i))) * X(i), den += Y(i) - bg(X(i));
    ymax = std::max(ymax, Y(i));
  }
  // Undefined quotients are shown as zero.
  const double centroid = std::fabs(den) > 0 ? num / den : 0.0;
  const double breadth = std::fabs(ymax) > 0 ? A / ymax : 0.0;
  s.last_integration = {A, Ap, An, sA, centroid, ymax, breadth};
  s.shaded[0] = i1, s.shaded[1] = i2;
  const int w = results_window(s.integration_window, trim(p.file.short_name), 0.6, 0.05, 0.35, 0.3);
  std::vector<std::string> lines = {"",
                                    " INTEGRATION:",
                                    "",
                                    "   . low limit            = " + write_F(x1, 12, 4),
                                    "   . up limit             = " + write_F(x2, 12, 4),
                                    "   . left background      = " + write_F(Y(i1), 12, 4),
                                    "   . right background     = " + write_F(Y(i2), 12, 4),
                                    "   . integrated intensity = " + write_F(A, 12, 2)};
  if (sig) lines.push_back(std::string(24, ' ') + "+/-" + write_F(sA, 12, 2));
  for (const std::string& l : {"   . positive part        = " + write_F(Ap, 12, 2),
                               "   . negative part        = " + write_F(An, 12, 2), std::string(),
                               "   . Centroid position    = " + write_F(centroid, 12, 2), std::string(),
                               "   . Max. of intensity    = " + write_F(ymax, 12, 2), std::string(),
                               "   . Estimated integral breath = " + write_F(breadth, 8, 4)})
    lines.push_back(l);
  show_lines(c, w, lines);
  if (s.integration_file.empty()) return;
  s.integration_lines.push_back(write_F(x1, 10, 2) + write_F(x2, 10, 2) + write_F(centroid, 10, 2) +
                                write_F(Y(i1), 10, 2) + write_F(Y(i2), 10, 2) + write_F(A, 15, 2) + write_F(Ap, 15, 2) +
                                write_F(An, 15, 2));
  std::string text;
  for (const auto& l : s.integration_lines) text += l + "\n";
  if (!cardomex_files::replace_text_file(s.integration_file, text)) s.integration_file.clear();
}

void start_integration_mode(Cardomex& c) {
  Calc_State& s = c.calc;
  // the other mouse modes give way: the clicks are the integration's
  c.dlg.mouse_background_points = c.dlg.mouse_points = false;
  c.tof.fit_requested = c.tof.fit_shown = false;
  if (c.cwl) c.cwl->fit_requested = c.cwl->fit_shown = false;
  c.nb_selected_points = c.nb_background_points = 0;
  s.integration_mode = true;
  s.crystallinity_mode = false;
  s.integration_clicks = 0;
  s.shaded[0] = s.shaded[1] = 0;
  // The results file after the pattern's label: "scan.dat" gives "scan._INT";
  // a reflection scan without a dot the file's name after its folder and
  // "_INT"; else
  // cdmx_integration.int.
  const int k = c.selected_pattern >= 1 && c.selected_pattern <= c.nb_patterns ? c.selected_pattern : c.nb_patterns;
  const std::string label = k >= 1 ? trim(c.pat[k - 1].file.short_name) : std::string();
  const std::string path = k >= 1 ? trim(c.pat[k - 1].file.file_name) : std::string();
  std::string name = "cdmx_integration.int";
  if (label.find('.') != std::string::npos)
    name = label.substr(0, label.find('.') + 1) + "_INT";
  else if (k >= 1 && c.pat[k - 1].file.format_number == 57 && path.find_last_of("/\\") != std::string::npos &&
           !platform::file_name_part(path).empty())
    name = platform::file_name_part(path) + "_INT";
  const std::string folder = platform::current_directory();
  s.integration_file = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
  s.integration_lines = {"        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part "};
  if (!cardomex_files::replace_text_file(s.integration_file, s.integration_lines.front() + "\n"))
    s.integration_file.clear();
  else if (c.log_window_on) write_log_file(c, s.integration_lines.front());
  new_status(c);
  dessin(c);
}

bool integration_proc(Cardomex& c, int event, rwkit::Point pt, int window) {
  Calc_State& s = c.calc;
  if (!s.integration_mode) return false;
  if (event == rwkit::MouseRightClick) {
    s.integration_mode = false;
    s.integration_file.clear();
    c.nb_calculated_patterns = 0;
    // the whole data again, also under a focus
    c.zoom_xmin = c.data_x_min, c.zoom_xmax = c.data_x_max;
    c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
    c.zoom_on = false;
    if (s.integration_window && rwkit::window_exists(s.integration_window)) rwkit::destroy_window(s.integration_window);
    s.integration_window = 0;
    general_status_bar(c);
    dessin(c);
    return true;
  }
  if (event == rwkit::MouseMove) {  // a move only shows the pointer's values
    pointer_info(c, rwkit::x_pixel_to_portion(window, pt.x), rwkit::y_pixel_to_portion(window, pt.y));
    return true;
  }
  if (event != rwkit::MouseLeftClick) return true;
  float x = 0, y = 0;
  if (!plot_values(c, window, pt, x, y) || !c.room_for_results) return true;  // no room for the limits
  const Pattern& p = c.pat[current_pattern(c) - 1];
  if (p.nombre_de_points < 2) return true;
  // The point at the click: the first beyond it (the first limit one lower).
  int i = 1;
  const bool up = p.X[p.nombre_de_points - 1] >= p.X[0];
  while (i < p.nombre_de_points && (up ? p.X[i - 1] <= x : p.X[i - 1] >= x)) ++i;
  if (s.integration_clicks == 0) i = std::max(1, i - 1);
  const int k = s.integration_clicks++;
  s.limit_x[k] = p.X[i - 1], s.limit_y[k] = y;
  (k == 0 ? s.integration_first : s.integration_second) = i;
  Pattern& lim = computed_slot(c);
  lim.X.assign(s.limit_x, s.limit_x + k + 1);
  lim.Y.assign(s.limit_y, s.limit_y + k + 1);
  lim.sigY.assign(static_cast<std::size_t>(k + 1), 0.0f);
  lim.nombre_de_points = k + 1;
  lim.file.short_name = "integration_limits";
  c.nb_calculated_patterns = 1;
  // the limit markers: red filled circles joined by a line, unless the user chose colours or symbols
  const std::size_t e = static_cast<std::size_t>(c.nb_patterns);
  if (c.style.size() <= e) c.style.resize(e + 1);
  Plot_Style& st = c.style[e];
  if (!c.markers_changed) st.marker = 5, st.size = 2.5f;
  if (!c.colors_changed) st.colour = 255;
  st.style = 1;
  // the limits drawn over the plot as it stands (its limits stay), then the
  // second one integrates and fills the net area over them
  if (c.plot_on_screen) redraw_plot(c);
  else dessin(c);
  if (s.integration_clicks == 2) {
    int a = s.integration_first, b = s.integration_second;
    calcul_integration(c, a, b);
    s.integration_clicks = 0;
    rwkit::Target t;
    if (c.main_window && c.plot_on_screen && rwkit::restart_autopaint(c.main_window, t)) {
      draw_integration_area(c, t);
      rwkit::end_autopaint(t);
    }
  }
  s.shaded[0] = s.shaded[1] = 0;  // the area is drawn once, gone at the next redraw
  return true;
}

}  // namespace cardomex
