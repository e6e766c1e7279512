// The point tools of the plot: points added to, or removed from, the list
// picked last (background or selected points) with the mouse; and, in zoom
// mode, the left click on the reflections of a peak-fit file or on the
// points of a micro-structure plot, described in the information window
// and a pop-up menu.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"

namespace cardomex {

// How near the pointer a point must lie to be picked, in window fractions.
double pick_tolerance_x(const Cardomex& c) { return 0.005 * c.frame_width; }
double pick_tolerance_y(const Cardomex& c) { return 0.01 * c.frame_height; }

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

bool fit_file_plotted(const Cardomex& c);

// A peak-fit file shown: the tools edit its reflections (pattern 5), the
// peaks of its fit.
bool fit_list_edit(const Cardomex& c) { return fit_file_plotted(c); }

bool series_shown(const Cardomex& c) {
  const int w = c.dlg.series_pattern;
  return w >= 1 && w <= c.nb_patterns && c.pat[w - 1].nombre_de_points > 0;
}

// The peak list of the last search is edited when it is on display and no
// series of background or selected points is.
bool peak_list_edit(const Cardomex& c) {
  if (fit_list_edit(c) || series_shown(c)) return false;
  const int k = c.calc.search_pattern;
  return c.calc.search_peaks_on && k >= 1 && k <= c.nb_patterns;
}

// The background points of the automatic search are edited when they are
// on display and no series of picked points is.
bool automatic_background_edit(const Cardomex& c) {
  if (fit_list_edit(c) || series_shown(c)) return false;
  const Calc_State& s = c.calc;
  const int k = s.search_pattern;
  return s.automatic_background && s.search_background_on && !s.search_peaks_on && k >= 1 && k <= c.nb_patterns &&
         c.pat[k - 1].nombre_de_points > 0;
}

// The list edited is a list of background points.
bool background_list_edit(const Cardomex& c) {
  return automatic_background_edit(c) || (series_shown(c) && c.dlg.series_background);
}

// The pattern the tools edit (from 1), 0 when none: the reflections of a
// peak-fit file, the peak list's pattern, else the pattern of the last series.
int list_index(const Cardomex& c) {
  if (fit_list_edit(c)) return 5;
  if (peak_list_edit(c) || automatic_background_edit(c)) return c.calc.search_pattern;
  return series_shown(c) ? c.dlg.series_pattern : 0;
}

Pattern* list_pattern(Cardomex& c) {
  const int k = list_index(c);
  return k ? &c.pat[static_cast<std::size_t>(k - 1)] : nullptr;
}

// The reflections of a fit file and selected points are peaks of the fit
// model: one per point, in the points' order (by position).
bool points_in_fit_model(const Cardomex& c) {
  return fit_list_edit(c) || (!peak_list_edit(c) && !background_list_edit(c));
}

// The list's intensities: a fit file's from its profile parameters.
std::vector<float> list_intensities(const Cardomex& c, const Pattern& w) {
  std::vector<float> v(w.Y.begin(), w.Y.begin() + std::min<std::size_t>(w.Y.size(), static_cast<std::size_t>(w.nombre_de_points)));
  if (fit_list_edit(c))
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = i < c.Profile_parameter.size() ? c.Profile_parameter[i][0] : 0.0f;
  return v;
}

// The fit model's peaks for the points `kept` (indices into the old model,
// -1 for a new peak) at the given positions and intensities, intensities
// refined; a peak the model lacked starts from the defaults.
void rewrite_fit_model(Cardomex& c, const std::vector<int>& kept, const std::vector<float>& x,
                       const std::vector<float>& y) {
  std::vector<TELK_Peak_Fitting::CW_Peak>& peaks = cwl_module(c).setup.Peaks;
  std::vector<TELK_Peak_Fitting::CW_Peak> next;
  for (std::size_t j = 0; j < kept.size(); ++j) {
    TELK_Peak_Fitting::CW_Peak q;
    if (kept[j] >= 0 && kept[j] < static_cast<int>(peaks.size())) q = peaks[static_cast<std::size_t>(kept[j])];
    else q.Flags = {0, 1, 0, 0};
    q.Position = x[j], q.Intensity = y[j], q.Flags[1] = 1;
    next.push_back(q);
  }
  peaks = next;
  cwl_module(c).n_fit_peaks = static_cast<int>(peaks.size());
}

// A point list edited: points (x, intensity, origin) sorted by position
// into the pattern, the fit model and a fit file's profile parameters.
struct Edited_Point {
  float x = 0, y = 0;
  int from = -1;  // index of the point before the edit, -1 when added
};

void store_edited_points(Cardomex& c, Pattern& w, std::vector<Edited_Point> e, bool y_zero) {
  std::stable_sort(e.begin(), e.end(), [](const Edited_Point& a, const Edited_Point& b) { return a.x < b.x; });
  std::vector<float> x, y;
  std::vector<int> from;
  for (const auto& p : e) x.push_back(p.x), y.push_back(p.y), from.push_back(p.from);
  if (fit_list_edit(c)) {
    std::vector<std::array<float, 3>> par;
    for (const auto& p : e)
      par.push_back(p.from >= 0 && p.from < static_cast<int>(c.Profile_parameter.size())
                        ? c.Profile_parameter[static_cast<std::size_t>(p.from)]
                        : std::array<float, 3>{p.y, 0.0f, 0.0f});
    c.Profile_parameter = par;
  }
  rewrite_fit_model(c, from, x, y);
  w.X = x;
  w.Y = y_zero ? std::vector<float>(x.size(), 0.0f) : y;
  w.nombre_de_points = static_cast<int>(x.size());
  w.sigY.assign(x.size(), 0.0f);
}

// The peaks of the list into the fit model of the search: positions and
// intensities, the intensities refined.
void peaks_into_fit_model(Cardomex& c) {
  Calc_State& s = c.calc;
  s.search_fit.Peaks.clear();
  for (std::size_t j = 0; j < s.position_pic.size(); ++j) {
    TELK_Peak_Fitting::CW_Peak p;
    p.Position = s.position_pic[j];
    p.Intensity = s.intensite_pic[j];
    p.Flags = {0, 1, 0, 0};
    s.search_fit.Peaks.push_back(p);
  }
}

// The pattern's points by increasing x (equal ones keep their order),
// without deviations.
void sort_points(Pattern& p) {
  std::vector<std::size_t> order(static_cast<std::size_t>(p.nombre_de_points));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p.X[a] < p.X[b]; });
  std::vector<float> x, y;
  for (std::size_t i : order) x.push_back(p.X[i]), y.push_back(p.Y[i]);
  p.X = x, p.Y = y, p.sigY.assign(p.X.size(), 0.0f);
}

// The peak list becomes the pattern's points (sorted by position with
// their intensities; the background levels keep their places) and its
// window is written anew; `rewrite_model`: the fit model takes the peaks.
void store_peak_list(Cardomex& c, Pattern& p, const std::vector<float>& background, bool rewrite_model) {
  Calc_State& s = c.calc;
  sort_points(p);
  const std::vector<float>&x = p.X, &y = p.Y;
  s.position_pic = x, s.intensite_pic = y, s.background_pic = background;
  c.nb_selected_points = p.nombre_de_points;
  write_peaks_window(c);
  if (rewrite_model) peaks_into_fit_model(c);
}

std::string list_line(bool background, int n, float x, float y) {
  return background ? " " + write_I(n, 6) + "  " + write_F(x, 12, 5) + "  " + write_F(y, 12, 5)
                    : "  " + write_F(x, 12, 5) + "  " + write_F(y, 12, 5);
}

// The points the tool added or marked, held as the pattern after those read
// (titled "_"): added ones in red (a peak-fit file's in the colour of its
// reflections), marked ones in the plot's background colour, in the symbol,
// size and pen width of the list; sticks for a point or peak list, no line
// for background points, the list's own line for a fit file's reflections.
void hold_tool_pattern(Cardomex& c, bool add) {
  const Dialog_State& s = c.dlg;
  const int w = list_index(c);
  if (w < 1 || s.tool_x.empty()) return;
  const Plot_Style ws = get_plot_features(c, w).style;
  const bool background = background_list_edit(c), fit = fit_list_edit(c);
  const Plot_Style st{add ? (fit ? ws.colour : 255) : c.plot_area_color, ws.marker, ws.size, fit ? ws.style : background ? 0 : 4,
                      ws.pen_width};
  Pattern e;
  e.X = s.tool_x, e.Y = s.tool_y, e.sigY.assign(s.tool_x.size(), 0.0f);
  e.nombre_de_points = static_cast<int>(e.X.size());
  e.longueur_d_onde = c.pat[static_cast<std::size_t>(w - 1)].longueur_d_onde;
  e.file = {c.pat[static_cast<std::size_t>(w - 1)].file.format_number, {}, "_", {}};
  hold_marker_pattern(c, std::move(e), st);
}

// The patterns, the tool's with them, over the picture kept.
void draw_tool_pattern(Cardomex& c) {
  rwkit::Target t;
  if (!c.main_window || !c.plot_on_screen || !rwkit::restart_autopaint(c.main_window, t)) return dessin(c);
  trace_des_points(c, t);
  rwkit::end_autopaint(t);
}

// The pattern's points sorted by increasing x into the list arrays.
void store_list(Cardomex& c, Pattern& p) {
  Dialog_State& s = c.dlg;
  sort_points(p);
  const std::vector<float>&x = p.X, &y = p.Y;
  const bool background = background_list_edit(c);
  (background ? s.background_x : s.select_point_X) = x;
  (background ? s.background_y : s.select_point_Y) = y;
  (background ? c.nb_background_points : c.nb_selected_points) = p.nombre_de_points;
  // the automatic search's points serve the background subtraction
  if (automatic_background_edit(c)) c.calc.background_X = x, c.calc.background_Y = y;
  if (background) write_background_window(c, s.background_window, s.background_x, s.background_y);
  else write_selected_points_window(c);
}

void end_tool(Cardomex& c) {
  Dialog_State& s = c.dlg;
  // the tool's pattern goes with it
  if (marker_pattern_held(c) && trim(c.pat[static_cast<std::size_t>(c.marker_pattern - 1)].file.short_name) == "_")
    c.nb_calculated_patterns = 0;
  s.add_points_mode = s.remove_points_mode = false;
  s.tool_x.clear(), s.tool_y.clear(), s.tool_marked.clear();
  general_status_bar(c);
  set_status_texts(c, "", "");
  dessin(c);
}

void add_click(Cardomex& c, int window, rwkit::Point p) {
  float x = 0, y = 0;
  if (!plot_values(c, window, p, x, y) || !c.room_for_results) return;
  Dialog_State& s = c.dlg;
  // the series' pattern takes back the style it was picked in (a removal made it red)
  const int k = list_index(c);
  if (s.tool_x.empty() && k >= 1 && k == s.series_pattern && !peak_list_edit(c) && !fit_list_edit(c)) {
    Plot_Style st = c.series_style;
    st.pen_width = get_plot_features(c, k).style.pen_width;
    set_program_style(c, k, st);
  }
  s.tool_x.push_back(x), s.tool_y.push_back(y);
  if (background_list_edit(c) && s.background_window && rwkit::window_exists(s.background_window))
    rwkit::write_scroll_line(s.background_window, list_line(true, static_cast<int>(s.tool_x.size()), x, y));
  hold_tool_pattern(c, true);
  draw_tool_pattern(c);
}

// The background levels of the peaks kept, in their places (0 where unknown).
std::vector<float> kept_levels(const Cardomex& c, const std::vector<int>& from) {
  std::vector<float> b;
  for (int i : from) b.push_back(i >= 0 && i < static_cast<int>(c.calc.background_pic.size()) ? c.calc.background_pic[i] : 0.0f);
  return b;
}

// A fit file's reflections as the peak list, with their intensities.
void store_fit_peaks(Cardomex& c, const Pattern& w, const std::vector<float>& intensities, const std::vector<float>& levels) {
  Calc_State& k = c.calc;
  k.position_pic = w.X, k.intensite_pic = intensities, k.background_pic = levels;
  c.nb_selected_points = w.nombre_de_points;
  write_peaks_window(c);
}

// The added points join the list, which is sorted again; added peaks take
// the mean background of the peaks listed before them (0 without any).
void add_end(Cardomex& c) {
  Dialog_State& s = c.dlg;
  Pattern* w = list_pattern(c);
  const bool peaks = peak_list_edit(c), fit = fit_list_edit(c);
  if (w && !s.tool_x.empty() && w->nombre_de_points + static_cast<int>(s.tool_x.size()) <= c.max_points) {
    const std::size_t old_n = static_cast<std::size_t>(w->nombre_de_points);
    std::vector<float> b = c.calc.background_pic;
    b.resize(std::min(b.size(), old_n));
    double mean = 0;
    for (float v : b) mean += v;
    mean = b.empty() ? 0.0 : mean / static_cast<double>(b.size());
    b.resize(old_n + s.tool_x.size(), static_cast<float>(mean));
    if (points_in_fit_model(c)) {
      // the list and the fit model take the added points together
      const std::vector<float> in = list_intensities(c, *w);
      std::vector<Edited_Point> e;
      for (std::size_t i = 0; i < old_n; ++i) e.push_back({w->X[i], in[i], static_cast<int>(i)});
      for (std::size_t j = 0; j < s.tool_x.size(); ++j) e.push_back({s.tool_x[j], s.tool_y[j], -1});
      store_edited_points(c, *w, e, false);
      if (fit) store_fit_peaks(c, *w, w->Y, b);
      else store_list(c, *w);
      end_tool(c);
      return;
    }
    w->X.resize(old_n), w->Y.resize(old_n);
    w->X.insert(w->X.end(), s.tool_x.begin(), s.tool_x.end());
    w->Y.insert(w->Y.end(), s.tool_y.begin(), s.tool_y.end());
    w->nombre_de_points = static_cast<int>(w->X.size());
    if (peaks) {
      // the added peaks join the fit model, their intensities refined
      for (std::size_t j = 0; j < s.tool_x.size(); ++j) {
        TELK_Peak_Fitting::CW_Peak q;
        q.Position = s.tool_x[j], q.Intensity = s.tool_y[j], q.Flags = {0, 1, 0, 0};
        c.calc.search_fit.Peaks.push_back(q);
      }
      store_peak_list(c, *w, b, false);
    } else {
      store_list(c, *w);
    }
  }
  end_tool(c);
}

// Every point of the list within the x tolerance of the click is marked.
void remove_click(Cardomex& c, int window, rwkit::Point p) {
  Pattern* w = list_pattern(c);
  if (!w || !c.room_for_results) return;
  Dialog_State& s = c.dlg;
  const double fx = rwkit::x_pixel_to_portion(window, p.x);
  bool marked = false;
  for (int i = 0; i < w->nombre_de_points; ++i) {
    if (std::fabs(fx - window_x(c, w->X[i])) >= pick_tolerance_x(c)) continue;
    if (std::find(s.tool_marked.begin(), s.tool_marked.end(), i) != s.tool_marked.end()) continue;
    s.tool_marked.push_back(i);
    s.tool_x.push_back(w->X[i]), s.tool_y.push_back(w->Y[i]);
    marked = true;
  }
  if (!marked) return;
  // while points are marked the list shows as picked: green sticks, or green circles
  const int k = list_index(c);
  Plot_Style st = get_plot_features(c, k).style;
  const bool background = background_list_edit(c);
  st.colour = 32768;
  if (background) st.marker = 5, st.size = 3.0f, st.style = 1;
  else st.size = 0.0f, st.style = 4;
  set_program_style(c, k, st);
  hold_tool_pattern(c, false);
  draw_tool_pattern(c);
}

// The unmarked points are kept; a list left empty is dropped with its pattern.
void remove_end(Cardomex& c) {
  Dialog_State& s = c.dlg;
  Pattern* w = list_pattern(c);
  // with no point marked the list is stored again whole, in the style left by the tool
  if (w && w->nombre_de_points > 0) {
    const bool peaks = peak_list_edit(c), fit = fit_list_edit(c), model = points_in_fit_model(c);
    const int k = list_index(c);
    const std::vector<float> in = list_intensities(c, *w);
    std::vector<Edited_Point> e;
    for (int i = 0; i < w->nombre_de_points; ++i)
      if (std::find(s.tool_marked.begin(), s.tool_marked.end(), i) == s.tool_marked.end())
        e.push_back({w->X[i], model ? in[static_cast<std::size_t>(i)] : w->Y[i], i});
    Pattern kept = *w;
    kept.X.clear(), kept.Y.clear();
    for (const auto& p : e) kept.X.push_back(p.x), kept.Y.push_back(p.y);
    kept.nombre_de_points = static_cast<int>(kept.X.size());
    if (kept.nombre_de_points > 0) {
      // what is left: red sticks for points and peaks, circles for background points
      Plot_Style st = get_plot_features(c, k).style;
      if (!background_list_edit(c)) st.colour = 255, st.marker = 1, st.size = 0.0f, st.style = 4;
      else st.marker = 5;
      set_program_style(c, k, st);
    }
    if (kept.nombre_de_points > 0 && model) {
      std::vector<int> from;
      for (const auto& p : e) from.push_back(p.from);
      store_edited_points(c, *w, e, fit);
      if (fit) store_fit_peaks(c, *w, kept.Y, kept_levels(c, from));
      else store_list(c, *w);
    } else if (kept.nombre_de_points > 0 && peaks) {
      std::vector<int> from;
      for (const auto& p : e) from.push_back(p.from);
      *w = kept;
      store_peak_list(c, *w, kept_levels(c, from), true);
    } else if (kept.nombre_de_points > 0) {
      *w = kept;
      store_list(c, *w);
    } else if (peaks || fit) {
      Calc_State& q = c.calc;
      q.position_pic.clear(), q.intensite_pic.clear(), q.background_pic.clear();
      (fit ? cwl_module(c).setup.Peaks : q.search_fit.Peaks).clear();
      if (fit) c.Profile_parameter.clear(), cwl_module(c).n_fit_peaks = 0;
      c.nb_selected_points = 0;
      for (int id : {113, 417, 418, 419}) rwkit::change_menu_item_enable(id, false);
      if (k == c.nb_patterns) c.nb_patterns -= 1;
      if (peaks) q.search_pattern = 0, q.search_peaks_on = false;
      if (c.selected_pattern > c.nb_patterns) c.selected_pattern = c.nb_patterns;
    } else {
      const bool background = background_list_edit(c), automatic = automatic_background_edit(c);
      (background ? s.background_x : s.select_point_X).clear();
      (background ? s.background_y : s.select_point_Y).clear();
      c.nb_selected_points = c.nb_background_points = 0;
      if (!background) cwl_module(c).setup.Peaks.clear(), cwl_module(c).n_fit_peaks = 0;
      for (int id : {113, 417, 418, 419}) rwkit::change_menu_item_enable(id, false);
      if (k == c.nb_patterns) c.nb_patterns -= 1;
      if (automatic) {
        Calc_State& q = c.calc;
        q.background_X.clear(), q.background_Y.clear();
        q.search_pattern = 0, q.search_background_on = q.automatic_background = false;
      } else {
        s.series_pattern = 0;
      }
      if (c.selected_pattern > c.nb_patterns) c.selected_pattern = c.nb_patterns;
    }
  }
  end_tool(c);
}

// ---- zoom-mode picking

bool fit_file_plotted(const Cardomex& c) {
  return c.rietveld_plot && c.nb_patterns >= 5 && c.pat[0].file.format_number == 100;
}

bool micro_structure_plotted(const Cardomex& c) {
  const int s = c.selected_pattern;
  return s >= 1 && s <= c.nb_patterns && c.pat[s - 1].file.format_number >= 201 && c.pat[s - 1].file.format_number <= 204;
}

// The description of a fitted reflection: its widths split into Gaussian
// and Lorentzian parts and the integral breadths.
std::string fit_reflection_line(int i, float x, const std::array<float, 3>& par) {
  const float H = par[1], eta = par[2];
  std::string l = fit_peak_line(i, x, par);
  float HG = 0, HL = 0;
  if (!TELK_Peak_Fitting::Tch_Split(H, eta, HG, HL)) return l + "  ******  ******";
  const double pi = 3.14159265358979;
  const double bL = 0.5 * pi * HL, bG = 0.5 * HG * std::sqrt(pi / std::log(2.0));
  const double b = 0.5 * pi * H / (eta + (1 - eta) * std::sqrt(pi * std::log(2.0)));
  return l + write_F(HG, 8, 4) + write_F(HL, 8, 4) + write_F(bG, 8, 4) + write_F(bL, 8, 4) + write_F(b, 8, 4);
}

// n such that b = n a, from the candidates in order; 0 when none.
int multiple_of(const std::array<int, 3>& a, const std::array<int, 3>& b, std::initializer_list<int> candidates) {
  if (a == std::array<int, 3>{0, 0, 0}) return 0;
  for (int n : candidates)
    if (b[0] == n * a[0] && b[1] == n * a[1] && b[2] == n * a[2]) return n;
  return 0;
}

struct Picks {
  std::vector<std::string> lines;
  std::vector<int> points;  // from 1
};

void pick_fit_reflections(const Cardomex& c, double fx, double fy, Picks& k) {
  const Pattern& r = c.pat[4];
  for (int i = 0; i < r.nombre_de_points; ++i) {
    if (std::fabs(fx - window_x(c, r.X[i])) >= pick_tolerance_x(c) ||
        std::fabs(fy - std::clamp(window_y(c, r.Y[i]), double(c.frame_top), double(c.frame_bottom))) >= pick_tolerance_y(c))
      continue;
    const std::array<float, 3> par = i < static_cast<int>(c.Profile_parameter.size()) ? c.Profile_parameter[i]
                                                                                     : std::array<float, 3>{};
    k.lines.push_back(fit_reflection_line(i + 1, r.X[i], par));
    k.points.push_back(i + 1);
  }
}

void pick_micro_structure(const Cardomex& c, double fx, Picks& k) {
  const Pattern& p = c.pat[c.selected_pattern - 1];
  const auto& hkl = c.mic_hkl;
  const auto& label = c.dlg.h_ref;
  const int n = std::min({p.nombre_de_points, static_cast<int>(hkl.size()), static_cast<int>(label.size())});
  const auto point = [&](int j) {
    return " " + write_I(j + 1, 6) + " " + write_F(p.X[j], 12, 4) + " " + write_F(p.Y[j], 12, 4) + "     " +
           text::rtrim(label[j]);
  };
  const auto add = [&](int j, const std::string& line) { k.lines.push_back(line), k.points.push_back(j + 1); };
  for (int i = 0; i < n; ++i) {
    if (std::fabs(fx - window_x(c, p.X[i])) >= pick_tolerance_x(c)) continue;
    add(i, point(i));
    for (int j = 0; j < n; ++j)
      if (int m = j != i ? multiple_of(hkl[i], hkl[j], {2, 3, 4, 5, 6, 7, 8}) : 0)
        add(j, point(j) + "      << n = " + std::to_string(m));
    int base = -1, order = 0;
    for (int N : {8, 7, 6, 5, 4, 3, 2}) {
      for (int j = 0; j < n && base < 0; ++j)
        if (multiple_of(hkl[j], hkl[i], {N})) base = j, order = N;
      if (base >= 0) break;
    }
    if (base < 0) continue;
    for (int q = 0; q < n; ++q)
      if (int e = trim(label[q]) != trim(label[i]) ? multiple_of(hkl[base], hkl[q], {1, 2, 3, 4, 5, 6, 7, 8}) : 0)
        add(q, point(q) + "      << n = " + std::to_string(e) + "/" + std::to_string(order));
  }
}

}  // namespace

std::string fit_peak_line(int i, float x, const std::array<float, 3>& par) {
  return " " + write_I(i, 6) + " " + write_F(x, 10, 4) + "   " + write_F(par[0], 10, 2) + write_F(par[1], 8, 4) +
         write_F(par[2], 8, 4);
}

void start_point_tool(Cardomex& c, bool add) {
  Dialog_State& s = c.dlg;
  box::log(c, add ? "> Add reflexions to the automatic peaks list:" : "> Remove reflexions from the automatic peaks list:");
  // no list: the last pattern read is no peak list to change
  if (!list_pattern(c)) {
    message(c, "! No selected points or background points to edit !", "Cardomex message: ");
    return;
  }
  s.add_points_mode = add, s.remove_points_mode = !add;
  s.tool_x.clear(), s.tool_y.clear(), s.tool_marked.clear();
  new_status(c);
  dessin(c);
  one_pane_status(c, add ? "Mouse: Left: select position & intensity  / Right: Valid & exit"
                         : "Mouse: Left: select peak to remove / Right: Valid & exit");
}

bool add_peaks_proc(Cardomex& c, int event, rwkit::Point p, int window) {
  if (event == rwkit::MouseLeftClick) add_click(c, window, p);
  if (event == rwkit::MouseRightClick) add_end(c);
  if (event == rwkit::MouseMove)
    pointer_info(c, rwkit::x_pixel_to_portion(window, p.x), rwkit::y_pixel_to_portion(window, p.y));
  return true;
}

bool remove_peaks_proc(Cardomex& c, int event, rwkit::Point p, int window) {
  if (event == rwkit::MouseLeftClick) remove_click(c, window, p);
  if (event == rwkit::MouseRightClick) remove_end(c);
  if (event == rwkit::MouseMove)
    pointer_info(c, rwkit::x_pixel_to_portion(window, p.x), rwkit::y_pixel_to_portion(window, p.y));
  return true;
}

bool point_tool_mouse(Cardomex& c, int event, rwkit::Point p, int window) {
  Dialog_State& s = c.dlg;
  if (!s.add_points_mode && !s.remove_points_mode) return false;
  return s.add_points_mode ? add_peaks_proc(c, event, p, window) : remove_peaks_proc(c, event, p, window);
}

bool pick_points(Cardomex& c, int window, rwkit::Point at) {
  Dialog_State& s = c.dlg;
  const bool fit = fit_file_plotted(c) && c.pat[4].trace_pattern;
  int drawn = 0;  // the patterns read (the marker pattern of a click is none)
  for (int k = 1; k <= c.nb_patterns; ++k) drawn += c.pat[k - 1].trace_pattern ? 1 : 0;
  const bool mic = drawn == 1 && micro_structure_plotted(c) && !c.mic_hkl.empty();
  if (!fit && !mic) return false;
  const double fx = rwkit::x_pixel_to_portion(window, at.x), fy = rwkit::y_pixel_to_portion(window, at.y);
  Picks k;
  if (fit) {
    pick_fit_reflections(c, fx, fy, k);
  } else {
    s.linear_fit_shown = false;
    pick_micro_structure(c, fx, k);
  }
  rwkit::PopupMenu menu;
  for (const std::string& line : k.lines) {
    fit ? affichage_info_reflexions_xrf(c, line) : affichage_info_reflexions(c, line);
    if (menu.items.size() < 24)
      rwkit::set_menu_item(menu, static_cast<int>(menu.items.size()) + 1, text::rtrim(line), 0);
  }
  if (mic) affichage_info_reflexions(c, "");
  // no room for the marker pattern: the lines alone, nothing stored, marked or popped up
  if (!c.room_for_results) return true;
  const int source = fit ? 5 : c.selected_pattern;
  const Plot_Style st = get_plot_features(c, source).style;
  // red symbols of the pattern's kind and size without lines; a peak-fit file's red reflections get blue ones
  const int colour = fit && st.colour == 255 ? 16711680 : 255;
  if (fit || k.points.empty()) {
    store_marker_pattern(c, source, k.points, "selected_(hkl)", Plot_Style{colour, st.marker, st.size, 0, st.pen_width});
  } else {
    int count = 0;
    for (int j : k.points) create_selected_hkl_file(c, j, count);
  }
  if (k.points.empty()) return true;
  c.hkl_pair_toggle = 0, c.hkl_plotted = true;
  modif_toolbar(c, "hkl");
  draw_marker_pattern(c);  // over the plot as it stands
  const rwkit::Rect r = rwkit::get_rect(window);
  rwkit::pop_up_menu(window, menu, at.x + r.left + 10, at.y + r.top);
  return true;
}

void draw_tool_marks(Cardomex&, rwkit::Target&) {}  // the tools' points are a pattern of their own

}  // namespace cardomex
