// Picking on the plot with the mouse: background points and selected points
// clicked one by one (a left click adds, a right click ends the series), and
// in zoom mode the reflections under a left click described in the
// information window and a pop-up menu.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/calc/calc.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

using fortran_io::write_F;
using fortran_io::write_I;

bool plot_values(const Cardomex& c, int window, rwkit::Point p, float& x, float& y) {
  const double fx = rwkit::x_pixel_to_portion(window, p.x), fy = rwkit::y_pixel_to_portion(window, p.y);
  const double vx = c.gx.axis_min + (fx - c.frame_left) / c.gx.scale;
  const double vy = c.gy.axis_min + (c.frame_bottom - fy) / c.gy.scale;
  const double tx = 1e-6 * std::fabs(c.gx.axis_max - c.gx.axis_min), ty = 1e-6 * std::fabs(c.gy.axis_max - c.gy.axis_min);
  if (vx < c.gx.axis_min - tx || vx > c.gx.axis_max + tx || vy < c.gy.axis_min - ty || vy > c.gy.axis_max + ty) return false;
  x = static_cast<float>(vx), y = static_cast<float>(vy);
  return true;
}

namespace {

void add_series_point(Cardomex& c, bool background, float x, float y) {
  Dialog_State& s = c.dlg;
  int& count = background ? c.nb_background_points : c.nb_selected_points;
  (background ? s.picking_background : s.picking_points) = true;
  if (!background) c.peak_list_on = true, c.peak_list_auto = false;
  if (!c.room_for_results) return;  // no room for the series' pattern: nothing is stored
  c.nb_calculated_patterns = 0;  // the series' pattern follows the patterns held
  ++count;
  if (count == 1) {
    if (c.nb_patterns + 1 > static_cast<int>(c.pat.size())) c.pat.resize(static_cast<std::size_t>(c.nb_patterns + 1));
    if (c.nb_patterns + 1 > static_cast<int>(c.style.size())) c.style.resize(static_cast<std::size_t>(c.nb_patterns + 1));
    c.nb_patterns += 1;
    s.series_pattern = c.nb_patterns;
    Pattern& p = c.pat[s.series_pattern - 1];
    p = Pattern{};
    p.file.short_name = background ? "background_points" : "selected_points";
    p.longueur_d_onde = c.pat[0].longueur_d_onde;
    // The series' style goes to the settings twin of its pattern (its pen
    // width kept): what the user chose for all curves (colours, symbols,
    // lines, pen widths) stays in use.  Background points: green filled
    // circles joined by a line; selected points: green sticks.
    const std::size_t k = static_cast<std::size_t>(s.series_pattern - 1);
    if (c.set_pattern.size() <= k) c.set_pattern.resize(k + 1, Plot_Style{0, 0, 0.0f, 1, 1});
    Plot_Style& st = c.set_pattern[k];
    if (background) {
      st.colour = 32768, st.marker = 5, st.size = 3.0f, st.style = 1;
    } else {
      if (!c.markers_changed) st.marker = 1, st.size = 0.0f, st.style = 4;
      if (!c.colors_changed) st.colour = 32768;
    }
    c.series_style = st;
  }
  Pattern& p = c.pat[s.series_pattern - 1];
  p.X.push_back(x), p.Y.push_back(y), p.sigY.push_back(0.0f);
  p.nombre_de_points = count;
  c.plot_order_positive = true;
  int& window = background ? s.background_window : s.points_window;
  if (window && rwkit::window_exists(window) && count == 1) rwkit::destroy_window(window), window = 0;
  const std::string line = background ? " " + write_I(count, 6) + "  " + write_F(x, 12, 5) + "  " + write_F(y, 12, 5)
                                      : "  " + write_F(x, 12, 5) + "  " + write_F(y, 12, 5);
  if (!window || !rwkit::window_exists(window)) {
    const int icon = rwkit::load_icon("cardomex_icon");
    window = background ? rwkit::create_window("Selected background points", 0.75, 0.0, 0.25, 0.30, {}, icon,
                                               rwkit::select_font("courier", 9))
                        : rwkit::create_window("Selected points:", 0.75, 0.02, 0.25, 0.30, {}, icon,
                                               rwkit::select_font("courier", 9));
  }
  rwkit::write_scroll_line(window, line);
  // The series over the picture kept: the plot and its limits stay as they are.
  rwkit::Target t;
  if (c.main_window && c.plot_on_screen && rwkit::restart_autopaint(c.main_window, t)) {
    c.only_pattern = s.series_pattern;
    trace_des_points(c, t);
    c.only_pattern = 0;
    rwkit::end_autopaint(t);
  }
}

void end_series(Cardomex& c, bool background) {
  Dialog_State& s = c.dlg;
  (background ? s.picking_background : s.picking_points) = false;
  (background ? s.mouse_background_points : s.mouse_points) = false;
  if (background) c.focus_active = false;
  if (background) c.zoom_on = c.range_from_command = false, automatic_graduations(c);
  const int count = background ? c.nb_background_points : c.nb_selected_points;
  std::vector<float>& lx = background ? s.background_x : s.select_point_X;
  std::vector<float>& ly = background ? s.background_y : s.select_point_Y;
  lx.clear(), ly.clear();
  if (s.series_pattern >= 1 && count > 0) {
    const Pattern& p = c.pat[s.series_pattern - 1];
    lx.assign(p.X.begin(), p.X.begin() + count);
    ly.assign(p.Y.begin(), p.Y.begin() + count);
  }
  general_status_bar(c);
  for (int id : {113, 417, 418, 419}) rwkit::change_menu_item_enable(id, true);
  if (!background) rwkit::change_menu_item_enable(801, true);
  // the rate's box over the plot as it stands, the redraw after it
  if (background && c.calc.crystallinity_mode) {
    TELK_Peak_Fitting::Sort_Points_By_X(lx, ly);  // the list by increasing x
    crystallinity_rate(c);
  }
  dessin(c);
}

// Reflections of the profile plot under the click: one line each in the
// information window and in a pop-up menu at the pointer.
void pick_reflections(Cardomex& c, int window, rwkit::Point at) {
  Dialog_State& s = c.dlg;
  s.marked_reflections.clear();
  if (!c.rietveld_plot || c.background_pattern4 || c.nb_patterns < 4 || !c.pat[3].trace_pattern) return;
  const double fx = rwkit::x_pixel_to_portion(window, at.x), fy = rwkit::y_pixel_to_portion(window, at.y);
  rwkit::PopupMenu menu;
  int hits = 0;
  affichage_hkl(c, "click", hits, fx, fy, menu);
  if (hits == 0) return;
  if (!c.room_for_results) return;  // the lines and the marks, no menu without room
  const rwkit::Rect r = rwkit::get_rect(window);
  rwkit::pop_up_menu(window, menu, at.x + r.left, at.y + r.top + 60);
}

// A click on a single-crystal plot (its points, with their reflection) or on
// a plot file's points with comments: one line a point under the pointer in
// the information window and the pop-up menu; the points marked.  False for
// other plots.
bool pick_crystal_or_comments(Cardomex& c, int window, rwkit::Point at) {
  const bool crystal = c.crystal_prf_plot && (c.plot_F2_F2 || c.plot_I_stl || c.plot_flipping_ratio);
  const int p = crystal ? 1 : c.pgf_reflections ? c.pgf_reflection_pattern : 0;
  if (p < 1 || p > c.nb_patterns) return false;
  Dialog_State& s = c.dlg;
  s.marked_reflections.clear();
  const Pattern& q = c.pat[p - 1];
  const Pattern& second = c.pat[1];
  const double fx = rwkit::x_pixel_to_portion(window, at.x), fy = rwkit::y_pixel_to_portion(window, at.y);
  const double tx = pick_tolerance_x(c), ty = pick_tolerance_y(c);
  rwkit::PopupMenu menu;
  std::vector<int> hits;
  for (int i = 0; i < q.nombre_de_points; ++i) {
    const double px = window_x(c, q.X[i]);
    const double py = std::clamp(window_y(c, q.Y[i]), double(c.frame_top), double(c.frame_bottom));
    if (std::fabs(fx - px) >= tx || std::fabs(fy - py) >= ty) continue;
    std::string line = " " + write_I(i + 1, 6) + " " + write_F(q.X[i], 12, 4);
    if (crystal) {
      const std::string label = i < static_cast<int>(c.refl_labels.size()) ? text::rtrim(c.refl_labels[i]) : std::string();
      const int phase = i < static_cast<int>(c.pat[3].phase.size()) ? c.pat[3].phase[i] : 1;
      line += " " + write_F(q.Y[i], 12, 4);
      if (!c.plot_F2_F2) line += " " + write_F(i < second.nombre_de_points ? second.Y[i] : 0.0f, 12, 4);
      line += "   " + label + " " + write_I(phase, 2) + "    " + k_text(c, 4, i);
    } else {
      const auto& t = c.pgf_reflection_texts;
      line += "   " + (i < static_cast<int>(t.size()) ? t[i] : std::string());
    }
    affichage_info_reflexions(c, line);
    hits.push_back(i + 1);
    if (menu.items.size() < 24)
      rwkit::set_menu_item(menu, static_cast<int>(menu.items.size()) + 1, text::rtrim(line), 0);
  }
  // no room for the marker pattern: the lines alone, nothing stored, marked or popped up
  if (!c.room_for_results) return true;
  // red marks (blue on a red pattern); squares without lines on the
  // single-crystal plot types, a plot file's of those types too
  const Plot_Style st = get_plot_features(c, p).style;
  const bool crystal_type = c.plot_F2_F2 || c.plot_flipping_ratio || (c.plot_I_stl && c.x_space == 4);
  const Plot_Style mark = crystal || crystal_type ? Plot_Style{255, 5, st.size, 0, st.pen_width}
                                  : Plot_Style{st.colour == 255 ? 16711680 : 255, st.marker, st.size, st.style, st.pen_width};
  store_marker_pattern(c, p, hits, crystal ? "selected_(hkl)" : "selected_point", mark);
  if (hits.empty()) return true;
  c.hkl_pair_toggle = 0, c.hkl_plotted = true;
  modif_toolbar(c, "hkl");
  // F2calc against F2obs: the marks, then the plot drawn again; the other
  // single-crystal plots are drawn again; a plot file's points get their marks over the plot
  if (crystal && c.plot_F2_F2) draw_marker_pattern(c), dessin(c);
  else if (crystal) dessin(c);
  else draw_marker_pattern(c);
  const rwkit::Rect r = rwkit::get_rect(window);
  rwkit::pop_up_menu(window, menu, at.x + r.left + 10, at.y + r.top);
  return true;
}

}  // namespace

void affichage_hkl(Cardomex& c, const std::string& form, int& hits, double fx, double fy, rwkit::PopupMenu& menu) {
  if (form != "click") {
    hits = mark_reflections_under(c, fx, fy);
    return;
  }
  std::vector<int>& found = c.dlg.marked_reflections;
  found.clear();
  for (const std::string& line : reflections_under(c, fx, fy, &found)) {
    affichage_info_reflexions(c, line);
    rwkit::set_menu_item(menu, static_cast<int>(menu.items.size()) + 1, text::rtrim(line), 0);
    if (menu.items.size() >= 24) break;
  }
  hits = static_cast<int>(found.size());
  if (hits > 0) mark_reflections_under(c, fx, fy);  // on the window, the plot as it stands
}

std::vector<std::string> reflections_under(const Cardomex& c, double fx, double fy, std::vector<int>* found) {
  std::vector<std::string> lines;
  if (!c.rietveld_plot || c.background_pattern4 || c.nb_patterns < 4) return lines;
  const Pattern& r = c.pat[3];
  const double tx = pick_tolerance_x(c), ty = pick_tolerance_y(c);
  for (int i = 0; i < r.nombre_de_points; ++i) {
    double px = 0.0, py = 0.0;
    get_coord_pixel(c, "X", r.X[i], px);
    get_coord_pixel(c, "Y", r.Y[i], py);
    // a reflection in an excluded region is never found, the regions drawn or not
    if (std::fabs(fx - px) > tx || std::fabs(fy - py) > ty || test_zone_exclue(c, r.X[i])) continue;
    const std::string label = i < static_cast<int>(c.refl_labels.size()) ? c.refl_labels[i] : std::string();
    const auto close = label.find(')');
    // trailing blanks off, leading ones kept (a distance's " d=")
    const std::string indices = text::rtrim(close == std::string::npos ? label : label.substr(0, close + 1));
    std::string k = k_text(c, 4, i);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    // Each file's own layout: a powder CIF with F2obs, F2calc and the phase
    // of F, an XND file with the phase and wavelength, a pair-distribution
    // profile with its label alone.
    const int format = c.pat[0].file.format_number;
    std::string line = " " + write_I(i + 1, 6) + " " + write_F(r.X[i], 12, 4) + "   " + indices;
    if (c.gr_prf) {
      // the label alone
    } else if (format == 105) {
      const std::array<float, 3> f2 = i < static_cast<int>(r.f2.size()) ? r.f2[i] : std::array<float, 3>{};
      line += " " + write_I(reflection_phase(c, 4, i), 2) + "    " + k;
      for (const float v : f2) line += write_F(v, 10, 5);
    } else if (format == 106) {
      line += "  " + write_I(reflection_phase(c, 4, i), 3) + "  " + write_I(reflection_wave(c, i), 3);
    } else {
      line += " " + write_I(reflection_phase(c, 4, i), 2) + "    " + k + write_I(reflection_wave(c, i), 3);
    }
    lines.push_back(line.substr(0, 128));
    if (found) found->push_back(i + 1);
  }
  return lines;
}

namespace {

// The title of the reflection information window: its columns for the plot shown.
std::string info_title(const Cardomex& c) {
  const int code = std::clamp(c.x_space, 1, 5) - 1;
  static const char* const profile[5] = {
      " number  Bragg position     (h k l)       phase    kx  ky  kz     wave_id",
      " number  Q (\u00c5-1)            (h k l)       phase    kx  ky  kz",
      " number  d (\u00c5)              (h k l)       phase    kx  ky  kz",
      " number  sinTheta/lambda    (h k l)       phase    kx  ky  kz",
      " number  1/d (\u00c5-1)          (h k l)       phase    kx  ky  kz"};
  static const char* const phase_only[5] = {
      " number  Bragg position     (h k l)       phase", " number  Q (\u00c5-1)            (h k l)       phase",
      " number  d (\u00c5)              (h k l)       phase", " number  sinTheta/lambda    (h k l)       phase",
      " number  1/d (\u00c5-1)          (h k l)       phase"};
  const int f = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
  const bool shown = c.rietveld_plot || c.crystal_prf_plot;
  if (shown && f == 101) {
    if (c.crystal_prf_plot)
      return c.plot_F2_F2 ? " number   F2obs        F2calc    (h k l)       phase    kx  ky  kz"
             : c.plot_flipping_ratio
                 ? " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz"
                 : " number   sinTheta/lambda       F2obs        F2calc    (h k l)       phase    kx  ky  kz";
    if (c.gr_prf) return " number  distance r(A)";
    return profile[code];
  }
  if (c.rietveld_plot && (f == 102 || f == 103 || f == 105)) {
    std::string t = phase_only[code];
    if (f == 102) t += "     wave_id";
    if (f == 105 && c.nb_patterns >= 4 && !c.background_pattern4 && c.pat[3].nombre_de_points > 0)
      t += "     F2_obs     F2_calc     F_phase";
    return t;
  }
  const int s = c.selected_pattern;
  const bool mic = c.microstructure_plot || (s >= 1 && s <= c.nb_patterns && c.pat[s - 1].file.format_number >= 201 &&
                                             c.pat[s - 1].file.format_number <= 203);
  if (mic && !c.rietveld_plot)
    return c.ass_plot ? " number  beta*/d*2 (\u00c5-1)    (beta*/d*)**2        (h k l)"
                      : " number  1/d (\u00c5-1)          beta_star x1000      (h k l)";
  if (c.pgf_reflections && !c.rietveld_plot) return " number    Bragg_position   comment";
  return profile[code];
}

// The line appended to an information window, made first when it is not there.
void append_info(int& w, const std::string& title, const std::string& line) {
  if (!w || !rwkit::window_exists(w)) {
    w = rwkit::create_window(title, 0.40, 0.0, 0.57, 0.15, {}, rwkit::load_icon("cardomex_icon"),
                             rwkit::select_font("courier", 8));
    if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
  }
  rwkit::write_scroll_line(w, line.substr(0, 128));
  rwkit::set_foreground(w);
}

}  // namespace

void affichage_info_reflexions(Cardomex& c, const std::string& line) {
  append_info(c.dlg.reflections_window, info_title(c), line);
}

void affichage_info_reflexions_xrf(Cardomex& c, const std::string& line) {
  append_info(c.dlg.fit_reflections_window,
              " number  Bragg position     Integr_int.     FWHM(\u00b0)        Eta         HG(\u00b0)"
              "        HL(\u00b0)     betaG(\u00b0)     betaL(\u00b0)      beta(\u00b0)",
              line);
}

void start_point_series(Cardomex& c, bool background) {
  Dialog_State& s = c.dlg;
  // the fit's peak picking and the integration give way: the clicks are the series'
  c.calc.integration_mode = false;
  c.tof.fit_requested = c.tof.fit_shown = false;
  if (c.cwl) c.cwl->fit_requested = c.cwl->fit_shown = false;
  s.mouse_background_points = background;
  s.mouse_points = !background;
  s.series_background = background;
  s.add_points_mode = s.remove_points_mode = false;
  (background ? c.nb_background_points : c.nb_selected_points) = 0;
  s.series_pattern = 0;
  dessin(c);
}

namespace {

// A series of background points or of selected points: a left click adds a
// point, a right click ends the series.
bool series_mouse(Cardomex& c, bool background, int event, rwkit::Point p, int window) {
  if (event == rwkit::MouseRightClick) {
    end_series(c, background);
    return true;
  }
  if (event == rwkit::MouseLeftClick) {
    float x = 0, y = 0;
    if (plot_values(c, window, p, x, y)) add_series_point(c, background, x, y);
    return true;
  }
  // while a series is picked a move only shows the pointer's values, and a drag does not zoom
  if (event == rwkit::MouseMove)
    pointer_info(c, rwkit::x_pixel_to_portion(window, p.x), rwkit::y_pixel_to_portion(window, p.y));
  return true;
}

}  // namespace

bool mouse_background(Cardomex& c, int event, rwkit::Point p, int window) {
  return series_mouse(c, true, event, p, window);
}

bool selected_points_proc(Cardomex& c, int event, rwkit::Point p, int window) {
  return series_mouse(c, false, event, p, window);
}

bool picking_mouse(Cardomex& c, int event, rwkit::Point p, int window) {
  Dialog_State& s = c.dlg;
  const bool background = s.mouse_background_points;
  if (!background && !s.mouse_points) {
    if (point_tool_mouse(c, event, p, window)) return true;
    if (event == rwkit::MouseLeftClick && !pick_points(c, window, p) && !pick_crystal_or_comments(c, window, p))
      pick_reflections(c, window, p);
    return event == rwkit::MouseLeftClick;
  }
  return background ? mouse_background(c, event, p, window) : selected_points_proc(c, event, p, window);
}

void draw_marked_reflections(Cardomex& c, rwkit::Target& t) { draw_tool_marks(c, t); }

bool marker_pattern_held(const Cardomex& c) {
  const int m = c.marker_pattern;
  if (m < 1 || m != c.nb_patterns + 1 || c.nb_calculated_patterns == 0 || m > static_cast<int>(c.pat.size())) return false;
  const std::string title = trim(c.pat[m - 1].file.short_name);
  return title == "selected_(hkl)" || title == "selected_point" || title == "_";
}

bool computed_curve_held(const Cardomex& c) { return c.nb_calculated_patterns > 0 && !marker_pattern_held(c); }

void store_marker_pattern(Cardomex& c, int source, const std::vector<int>& points, const std::string& title,
                          const Plot_Style& style) {
  const int m = c.nb_patterns + 1;
  if (points.empty()) {
    // nothing picked: an earlier marker emptied, a computed curve kept
    if (marker_pattern_held(c)) {
      Pattern& mk = c.pat[m - 1];
      mk.X.clear(), mk.Y.clear(), mk.sigY.clear(), mk.nombre_de_points = 0;
    }
    return;
  }
  if (source < 1 || source > c.nb_patterns) return;
  const Pattern& p = c.pat[source - 1];
  Pattern mk;
  for (int i : points) {
    if (i < 1 || i > p.nombre_de_points) continue;
    mk.X.push_back(p.X[i - 1]), mk.Y.push_back(p.Y[i - 1]), mk.sigY.push_back(1.0f);
  }
  mk.nombre_de_points = static_cast<int>(mk.X.size());
  mk.longueur_d_onde = c.pat[0].longueur_d_onde;
  mk.file = {p.file.format_number, c.pat[0].file.file_name, title, {}};
  hold_marker_pattern(c, std::move(mk), style);
}

void create_selected_hkl_file(Cardomex& c, int i, int& count) {
  ++count;
  if (!c.room_for_results) return;
  const int s = c.selected_pattern;
  if (s < 1 || s > c.nb_patterns) return;
  const Pattern& p = c.pat[static_cast<std::size_t>(s - 1)];
  if (i < 1 || i > p.nombre_de_points) return;
  const Plot_Style st = get_plot_features(c, s).style;
  if (count == 1 || !marker_pattern_held(c)) {
    Pattern mk;
    mk.longueur_d_onde = c.pat[0].longueur_d_onde;
    mk.file = {p.file.format_number, c.pat[0].file.file_name, "selected_(hkl)", {}};
    hold_marker_pattern(c, std::move(mk), Plot_Style{255, st.marker, st.size, 0, st.pen_width});
  }
  Pattern& mk = c.pat[static_cast<std::size_t>(c.nb_patterns)];
  mk.X.push_back(p.X[static_cast<std::size_t>(i - 1)]), mk.Y.push_back(p.Y[static_cast<std::size_t>(i - 1)]);
  mk.sigY.push_back(1.0f);
  mk.nombre_de_points = static_cast<int>(mk.X.size());
}

void hold_marker_pattern(Cardomex& c, Pattern mk, const Plot_Style& style) {
  const int m = c.nb_patterns + 1;
  if (static_cast<int>(c.pat.size()) < m) c.pat.resize(static_cast<std::size_t>(m));
  c.pat[static_cast<std::size_t>(m - 1)] = std::move(mk);
  c.marker_pattern = m, c.marker_style = style;
  c.nb_calculated_patterns = 1;
}

void draw_marker_pattern(Cardomex& c) {
  rwkit::Target t;
  if (!c.main_window || !c.plot_on_screen || !rwkit::restart_autopaint(c.main_window, t)) return dessin(c);
  // drawn from pattern 1 up, whatever the plot's order
  const bool order = c.plot_order_positive;
  c.marker_only_mode = c.plot_order_positive = true;
  trace_des_points(c, t);
  c.marker_only_mode = false, c.plot_order_positive = order;
  rwkit::end_autopaint(t);
}

}  // namespace cardomex
