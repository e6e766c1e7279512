// The menu commands of the pattern calculations and the mouse events of
// their modes.
#include <algorithm>
#include <vector>

#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

namespace {

bool no_data(Cardomex& c) {
  if (c.nb_patterns > 0) return false;
  warning_no_file(c);
  return true;
}

// A calculated curve is appended as one more pattern: it needs data and room
// (the difference two patterns selected, the filters one).
bool room_for_curve(Cardomex& c) { return !no_data(c) && c.room_for_results; }

void redraw_computed(Cardomex& c) {
  if (c.nb_calculated_patterns) {
    c.zoom_on = false;
    dessin(c);
    // a calculated curve can be chosen and saved
    rwkit::change_menu_item_enable(113, true);
    rwkit::change_menu_item_enable(117, true);
    // held as an appended result: the next automatic search replaces it
    c.calc.search_peaks_on = false;
    c.calc.search_background_on = true;
  }
}

// The pattern of the previous search taken back and its switches cleared.
// The points picked with the mouse are held the same way: the series'
// pattern, when it is the last one, is taken back too, and its points with
// it (a series still being picked starts a new pattern at its next point).
void take_back_search(Cardomex& c) {
  Calc_State& s = c.calc;
  Dialog_State& d = c.dlg;
  if ((s.search_peaks_on || s.search_background_on) && s.search_pattern == c.nb_patterns && c.nb_patterns > 1) {
    c.nb_patterns -= 1;
  } else if (d.series_pattern >= 2 && d.series_pattern == c.nb_patterns) {
    c.nb_patterns -= 1, d.series_pattern = 0;
    (d.series_background ? c.nb_background_points : c.nb_selected_points) = 0;
  }
  s.search_pattern = s.search_hidden = 0;
  s.search_peaks_on = s.search_background_on = false;
}

void peak_search(Cardomex& c, int id) {
  Calc_State& s = c.calc;
  box::log(c, id == 401 ? "> Automatic peak search procedure:" : "> Automatic satellite  search procedure:");
  take_back_search(c);
  // the peak search of one pattern needs one pattern shown and room for its result
  if (id == 401 && (c.nb_selected_patterns != 1 || !c.room_for_results)) return;
  // the satellites are searched on a profile file: without data, nothing to search
  if (no_data(c)) return;
  s.search_peaks_on = true;
  c.peak_list_on = c.peak_list_auto = true;
  dialog_box_peak_thresholds(c);
  if (!c.dlg.dialog_accepted) {
    s.search_peaks_on = false;
    c.peak_list_on = c.peak_list_auto = false;
    return;
  }
  automatic_search(c);
  if (s.search_peaks_on) {
    // redrawn when the result joins the one pattern, or a profile file's four curves
    if (c.nb_patterns == (id == 401 ? 2 : 5)) dessin(c);
    for (int k : {113, 403, 404, 417, 418, 419, 801}) rwkit::change_menu_item_enable(k, true);
    if (c.x_space == 1 && c.x_is_2theta) rwkit::change_menu_item_enable(802, true);
  }
}

void background_search(Cardomex& c) {
  Calc_State& s = c.calc;
  box::log(c, "> Automatic search for background points: ");
  if (no_data(c)) return;
  take_back_search(c);
  dialog_box_background_threshold(c);
  if (!c.dlg.dialog_accepted) return;
  s.search_background_on = true;
  automatic_search(c);
  if (c.nb_patterns == 2) dessin(c);
  for (int k : {113, 407, 417, 418, 419}) rwkit::change_menu_item_enable(k, true);
}

void multiply(Cardomex& c) {
  box::log(c, "> Multiply X and Y data by a given coefficient");
  if (c.nb_selected_patterns > 1) {
    dialog_box_select_every_or_single(c);
    if (!c.dlg.dialog_accepted) return;
  }
  // A particular pattern chosen once stays the scope until the next choice.
  const bool every = !c.dlg.multiply_one_file;
  if (!every) {
    dialog_box_enter_integer(c, "only_one_file", c.dlg.selected_file);
    if (!c.dlg.dialog_accepted) return;
  }
  const int one = c.dlg.selected_file;
  // Every coefficient asked first, the calculated curve included: a Cancel
  // leaves every pattern as it was.
  const int last = std::min<int>(c.nb_patterns + c.nb_calculated_patterns, static_cast<int>(c.pat.size()));
  std::vector<int> asked;
  for (int k = 1; k <= last; ++k) {
    if (!c.pat[k - 1].trace_pattern || (!every && k != one)) continue;  // plotted patterns only
    enter_coef(c, k);
    if (!c.dlg.dialog_accepted) return;
    if (c.calc.coefficients_read) asked.push_back(k);
  }
  bool changed = false;
  for (int k : asked) {
    Pattern& p = c.pat[k - 1];
    if (p.nombre_de_points == 0) continue;
    const float fx = per_pattern(c.calc.coef_mult_X, k), fy = per_pattern(c.calc.coef_mult_Y, k);
    for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] *= fx, p.Y[i] *= fy;
    if (p.sigma && c.use_sigmas)
      for (int i = 0; i < p.nombre_de_points && i < static_cast<int>(p.sigY.size()); ++i) p.sigY[i] *= fy;
    per_pattern(c.calc.total_coef_mult_X, k) *= fx;
    per_pattern(c.calc.total_coef_mult_Y, k) *= fy;
    changed = true;
  }
  if (changed) {
    c.zoom_on = false;
    dessin(c);
  }
}

}  // namespace

const std::vector<int>& calc_data_commands() {
  static const std::vector<int> ids = {401, 402, 405, 512, 601, 602, 603, 604, 605, 606, 607,
                                       608, 610, 611, 621, 622, 627};
  return ids;
}

bool calc_command(Cardomex& c, int id) {
  switch (id) {
    case 401: case 402: peak_search(c, id); return true;
    case 405: background_search(c); return true;
    case 601: box::log(c, "> Add Y data"); if (room_for_curve(c)) { addition(c); redraw_computed(c); } return true;
    case 602: box::log(c, "> Plot difference curve"); if (room_for_curve(c) && c.nb_selected_patterns == 2) { soustraction(c, "MENU"); redraw_computed(c); } return true;
    case 603: box::log(c, "> Plot averaged curve"); if (room_for_curve(c)) { moyenne(c); redraw_computed(c); } return true;
    case 604: multiply(c); return true;
    case 605: box::log(c, "> Plot derivatived curve"); if (room_for_curve(c) && c.nb_selected_patterns == 1) { calcul_derivative(c); redraw_computed(c); } return true;
    case 606: box::log(c, "> Plot smoothed curve"); if (room_for_curve(c) && c.nb_selected_patterns == 1) { if (calcul_smoothing(c)) redraw_computed(c); } return true;
    case 607: box::log(c, "> Plot Fourier filtered curve"); if (room_for_curve(c) && c.nb_selected_patterns == 1) { if (calcul_fourier_filtering(c)) redraw_computed(c); } return true;
    case 608:
      box::log(c, "> Normalization of data");
      if (no_data(c)) return true;
      data_normalization(c);
      if (c.dlg.dialog_accepted) dessin(c);
      return true;
    case 512:  // no log line of its own
      if (no_data(c)) return true;
      change_wave_length(c);
      if (c.dlg.dialog_accepted) dessin(c);
      return true;
    case 610:
      box::log(c, "> Centroid calculation");
      if (no_data(c)) return true;
      dessin(c);
      calcul_centroide(c, c.gx.axis_min, c.gx.axis_max);
      dessin(c);
      c.calc.centroid_shown = false;  // the marks belong to this redraw only
      return true;
    case 611:
      box::log(c, "> Integration calculation");
      if (!no_data(c)) start_integration_mode(c);
      return true;
    case 621: box::log(c, "> Background points selection:"); if (!no_data(c)) background_points_selection(c); return true;
    case 622: box::log(c, "> Remove background contribution:"); if (!no_data(c)) remove_background_contribution(c); return true;
    case 627:
      box::log(c, "> Determination of the crystallinity rate of a polymer");
      crystallinity_procedure(c);
      return true;
    default: return false;
  }
}

bool calc_mouse(Cardomex& c, int event, rwkit::Point p, int window) {
  return integration_proc(c, event, p, window);
}

bool substract_keyword(Cardomex& c, std::string& why) {
  if (c.nb_patterns < 2) {
    why = "! Two patterns are needed for SUBSTRACT !";
    return false;
  }
  soustraction(c, "CMD");
  if (!c.nb_calculated_patterns) {
    why = "! X values are not identical: no difference curve !";
    return false;
  }
  return true;
}

}  // namespace cardomex
