// The menu commands that open the dialogs: what the dispatcher does before
// and after each of them.
#include <cmath>

#include "platform/os.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/save_menu.h"

namespace cardomex {

using namespace box;

namespace {

bool no_data(Cardomex& c) {
  if (c.nb_patterns > 0) return false;
  warning_no_file(c);
  return true;
}

// The scope of a pattern command; false when the command ends here.
bool pattern_scope(Cardomex& c, const std::string& word) {
  Dialog_State& s = c.dlg;
  s.same_for_all = false;
  if (traced_count(c) > 1) {
    dialog_box_same_for_all(c, word);
    if (!s.dialog_accepted) return false;
  }
  if (s.only_one_file) {
    dialog_box_enter_integer(c, "only_one_file", s.selected_file);
    if (!s.dialog_accepted) return false;
  }
  return true;
}

void pattern_features(Cardomex& c, int id) {
  static const char* const logs[4] = {"> Change patterns colors", "> Change patterns markers",
                                      "> Change patterns styles:", "> Change pen width:"};
  static const char* const words[4] = {"color", "marker", "style", "pen width"};
  Dialog_State& s = c.dlg;
  const int k = id - 308;
  log(c, logs[k]);
  if (!pattern_scope(c, words[k])) return;
  bool* changed[4] = {&s.color_changed, &s.marker_changed, &s.style_changed, &s.pen_width_changed};
  void (*dialogs[4])(Cardomex&, int) = {nullptr, dialog_box_select_marker, dialog_box_select_style,
                                        dialog_box_select_pen_width};
  if (k == 0) {
    change_pattern_color(c);
  } else if (s.same_for_all) {
    if (const int first = first_traced(c)) dialogs[k](c, first);
  } else {
    *changed[k] = false;
    for (int i = 1; i <= pattern_total(c); ++i) {
      if (s.only_one_file && i != s.selected_file) continue;
      if (c.pat[i - 1].trace_pattern) dialogs[k](c, i);
    }
  }
  if (*changed[k]) dessin(c);
}

void offsets(Cardomex& c) {
  Dialog_State& s = c.dlg;
  log(c, "> Offset X and Y values for all the patterns");
  s.dialog_accepted = false;
  if (traced_count(c) > 1) {
    if (!pattern_scope(c, "offset value")) return;
    if (s.same_for_all) {
      dialog_box_offsets(c, -1);
      if (s.dialog_accepted) dessin(c);
      return;
    }
    for (int i = 1; i <= pattern_total(c); ++i) {
      if ((s.only_one_file && i != s.selected_file) || !c.pat[i - 1].trace_pattern) continue;
      dialog_box_offsets(c, i);
      if (!s.dialog_accepted) break;
    }
  } else {
    s.same_for_all = false;
    dialog_box_offsets(c, std::max(1, c.selected_pattern));
    if (!s.dialog_accepted) return;
  }
  for (int j = 1; j <= pattern_total(c); ++j) {
    const float ox = per_pattern(s.offset_x, j), oy = per_pattern(s.offset_y, j);
    if (std::fabs(ox) > 1e-6f) offset_calc(c, 'X', ox, j);
    if (std::fabs(oy) > 1e-6f) offset_calc(c, 'Y', oy, j);
  }
  if (s.dialog_accepted) dessin(c);
}

void enter_wavelength(Cardomex& c) {
  log(c, "> Enter wavelength (A)");
  Dialog_State& s = c.dlg;
  s.same_for_all = false;
  if (traced_count(c) > 1) {
    dialog_box_same_for_all(c, "wavelength");
    if (!s.dialog_accepted) return;
  }
  // a Cancel of the pattern number keeps the one asked last
  if (s.only_one_file) dialog_box_enter_integer(c, "only_one_file", s.selected_file);
  for (int i = 1; i <= pattern_total(c); ++i) {
    if ((s.only_one_file && i != s.selected_file) || !c.pat[i - 1].trace_pattern) continue;
    // a Cancel keeps this pattern's wavelength and goes on to the next one
    select_longueurdonde(c, i);
    if (s.same_for_all) {  // the later plotted patterns take the one entered
      if (s.dialog_accepted)
        for (int j = i + 1; j <= pattern_total(c); ++j)
          if (c.pat[j - 1].trace_pattern) c.pat[j - 1].longueur_d_onde = c.pat[i - 1].longueur_d_onde;
      return;
    }
  }
}

void excluded_regions(Cardomex& c) {
  Dialog_State& s = c.dlg;
  dialog_box_enter_integer(c, "excluded regions", s.nb_excluded_regions);
  s.excluded_regions_on = true;
  if (!s.dialog_accepted) return;
  s.excluded_regions_on = false;
  if (s.nb_excluded_regions == 0) {
    dessin(c);
  } else {
    dialog_box_excluded_regions(c);
    if (s.dialog_accepted) dessin(c);
  }
  log(c, "> Excluded regions:     " + fortran_io::write_I(s.nb_excluded_regions, 3));
  for (int i = 1; i <= s.nb_excluded_regions; ++i)
    log(c, labelled(0, "", {s.excluded_min[i - 1], s.excluded_max[i - 1]}, 10, 4));
}

void select_files(Cardomex& c) {
  log(c, "> Select files to plot:");
  // the counters of the one section shown, while multi-counter data are held
  if (c.multi_detector_data && c.dlg.nb_sections == 1 && c.dlg.section_number > 0) {
    dialog_box_select_detecteurs(c);
    if (c.nb_selected_patterns != 0) dessin(c), modification_menus(c);
    return;
  }
  const int nb_item = pattern_total(c) + 2;
  if (nb_item > 33) new_dialog_box_select_files(c);
  else dialob_box_select_files_nb_item(c, nb_item);
  if (c.dlg.selection_ok && c.nb_selected_patterns > 0) {
    c.title.clear();
    c.zoom_on = false;
    dessin(c);
    // one pattern chosen: the file Reload reads again
    if (c.nb_selected_patterns == 1 && c.selected_pattern >= 1 && c.selected_pattern <= pattern_total(c)) {
      const Data_File_Features& f = c.pat[static_cast<std::size_t>(c.selected_pattern - 1)].file;
      c.reload_choice = {trim(f.file_name), fit_file_in_use(c), f.format_number};
    }
  }
  modification_menus(c);
  for (int k = 1; k <= pattern_total(c); ++k) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    // the label in a field of 32 characters
    std::string label = p.file.short_name.substr(0, 32);
    label.resize(32, ' ');
    log(c, "          " + label + (p.trace_pattern ? ": Y" : ": N"));
  }
}

void reflection_texts(Cardomex& c) {
  // The phases' boxes for a profile or micro-structure plot alone; with a
  // fit result, a peak list or a reflection file with comments, the texts of
  // a plain pattern.  A plot of phases draws their own texts over a
  // reflection file without comments.
  const bool fit_result = c.rietveld_plot && c.nb_patterns > 0 && c.pat[0].file.format_number == 100;
  const bool peaks = c.calc.search_peaks_on || c.dlg.mouse_points || c.nb_selected_points > 0;
  const bool file_texts =
      c.reflections_file_read && (c.dlg.reflexion_comments || (!c.rietveld_plot && !c.microstructure_plot));
  if (!fit_result && !peaks && !file_texts) {
    if (c.rietveld_plot) return reflexion_text_dialog_box3(c, c.prf_phases);  // also a file without phases
    // a micro-structure plot: with the indices of its reflections, the box of one phase
    if (c.microstructure_plot && !c.rietveld_plot)
      return c.mic_hkl.empty() ? reflexion_text_dialog_box1(c) : reflexion_text_dialog_box3(c, 1);
    if (!c.rietveld_plot && !c.microstructure_plot) return;  // a plain pattern has no reflections to write
  }
  // the wavelength of the pattern shown alone, else of the first one plotted
  const int k = c.nb_selected_patterns == 1 && c.selected_pattern >= 1 ? c.selected_pattern : std::max(1, first_traced(c));
  if (c.x_space == 1 && c.x_is_2theta && k <= pattern_total(c) && c.pat[k - 1].longueur_d_onde > 1e-6f)
    reflexion_text_dialog_box_2t_d(c);
  else
    reflexion_text_dialog_box1(c);
}

}  // namespace

const std::vector<int>& dialog_data_commands() {
  static const std::vector<int> ids = {114, 203, 210, 216, 218, 219, 406, 408, 501, 507, 801, 805, 806, 821};
  return ids;
}

bool dialog_command(Cardomex& c, int id) {
  Dialog_State& s = c.dlg;
  switch (id) {
    case 113: select_files(c); return true;
    case 114:
      log(c, "> Select sections:");
      if (no_data(c)) return true;
      dialog_box_select_sections(c);
      if (s.nb_sections) dessin(c);
      modification_menus(c);
      for (int k = 1; k <= 7; ++k)
        log(c, "          section no " + fortran_io::write_I(k, 2) + (s.trace_section[static_cast<std::size_t>(k - 1)] ? ": Y" : ": N"));
      return true;
    case 201: log(c, "> Focus on plot:"); if (!no_data(c)) dialog_box_focus(c); return true;
    case 202: log(c, "> Zoom on plot:"); if (!no_data(c)) new_dialog_box_zoom(c); return true;
    // The items below are enabled by the menu states only with data, but
    // for those a failed read of a profile file leaves enabled: they then
    // work on no data, as they stand.
    case 203: log(c, "> Zero shift on 2theta: constant, COS, SIN"); dialog_box_zero_shifts(c); return true;
    case 204: log(c, "> Shifts X and Y values with respect to the first pattern"); dialog_box_shifts(c); return true;
    case 205: offsets(c); return true;
    case 210:
      dialog_box_3dlines_step(c);
      if (!s.dialog_accepted) return true;
      log(c, s.plot_3dlines ? "> Plot 3d lines: step = " + fortran_io::write_I(s.step_3dlines, 3) : "> Don't plot 3d lines");
      dessin(c);
      return true;
    case 212:
      dialog_box_frame_width(c);
      log(c, "> Enter frame width:" + fortran_io::write_F(c.frame_width, 5, 2));  // as last drawn
      if (c.nb_selected_patterns > 0 && s.dialog_accepted) dessin(c);
      return true;
    case 216: excluded_regions(c); return true;
    case 218: case 219:
      log(c, id == 218 ? "> Draw an horizontal line (Y constant):" : "> Draw a vertical line (X constant):");
      select_xy_line_value(c, id == 218 ? 'Y' : 'X');
      if (s.dialog_accepted) dessin(c);
      return true;
    case 306: log(c, "> Select number of X and Y graduations"); dialog_box_graduations(c); return true;
    case 307:
      dialog_box_grille(c);
      log(c, "> Grid:");
      log(c, c.gx.grid ? "        grid on X axis" : "        no grid on X axis");
      log(c, c.gy.grid ? "        grid on Y axis" : "        no grid on Y axis");
      return true;
    case 308: case 309: case 310: case 311: pattern_features(c, id); return true;
    case 316: dialog_box_frame_features(c); if (s.dialog_accepted && c.nb_patterns > 0) dessin(c); return true;
    case 501: enter_wavelength(c); return true;
    case 507: change_x_space_from_x1_to_x2(c); return true;
    case 419:  // the picked points no longer shown: the series pattern dropped
      log(c, "> Cancel display of peak/background points");
      c.nb_calculated_patterns = c.nb_selected_points = c.nb_background_points = 0;
      s.mouse_points = s.mouse_background_points = false;
      s.series_pattern = 0;
      if (c.nb_patterns > 1) {  // one pattern alone stays, and the items as they were
        c.nb_patterns -= 1;
        if (c.nb_patterns == 1) c.selected_pattern = 1;
        c.calc.search_peaks_on = c.calc.search_background_on = false;
        c.calc.search_pattern = c.calc.search_hidden = 0;
        for (int k : {113, 417, 418, 419}) rwkit::change_menu_item_enable(k, false);
        dessin(c);
      }
      return true;
    case 406: case 408: {  // the points of the other kind are offered for saving first
      log(c, id == 406 ? "> Select background points" : "> Select points");
      const bool background = id == 406;
      if (background) save_selected_points(c), c.nb_selected_points = 0;
      else save_background_points(c), c.nb_background_points = 0;
      // points of this kind picked before and still the last pattern: the
      // next clicks go on with them
      int& count = background ? c.nb_background_points : c.nb_selected_points;
      const int held = count, series = s.series_pattern;
      const bool goes_on = held > 0 && series >= 1 && series == c.nb_patterns && s.series_background == background;
      new_status(c);
      // the search's result stays held for the next search, but is not drawn
      c.calc.search_hidden = c.calc.search_pattern;
      start_point_series(c, background);
      if (goes_on) count = held, s.series_pattern = series;
      // background points picked: the peaks of a search are no longer the
      // list, and a result held is taken back by the next search
      if (id == 406) c.calc.search_peaks_on = false, c.calc.search_background_on = true;
      return true;
    }
    case 623: log(c, "> FWHM calculation (Caglioti formula)"); fwhm_calculation(c); return true;
    case 626: log(c, "> Linear fit of microstructural data"); linear_fit(c); return true;
    case 705: dialog_box_tics_positions(c); return true;
    case 801: reflection_texts(c); return true;
    case 805:
      log(c, " Enter X, Y, main legends");
      dialog_box_legende(c);
      if (s.legend_entered) dessin(c);
      return true;
    case 806:
      dialog_box_write_grad(c);
      log(c, "> Write or not graduations: ");
      log(c, std::string(10, ' ') + " . on X axis: " + (c.write_x_graduations ? "Y" : "N"));
      log(c, std::string(10, ' ') + " . on Y axis: " + (c.write_y_graduations ? "Y" : "N"));
      return true;
    case 821:
      log(c, " > Change X_axis, Y_axis, main legend positions and rotation values:");
      select_legends_positions(c);
      if (s.dialog_accepted) dessin(c);
      return true;
    default: return false;
  }
}

}  // namespace cardomex
