// The states of the menu items and of the profile-fit button, recomputed
// from the display state by rules taken in order (a later rule overrides an
// earlier one for the same item; an item no rule names keeps its state).
#include <initializer_list>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/rietveld_options.h"

namespace cardomex {

namespace {

void on(std::initializer_list<int> ids) {
  for (int id : ids) rwkit::change_menu_item_enable(id, true);
}
void off(std::initializer_list<int> ids) {
  for (int id : ids) rwkit::change_menu_item_enable(id, false);
}
void set(int id, bool enable) { rwkit::change_menu_item_enable(id, enable); }
void range(int first, int last, bool enable) {
  for (int id = first; id <= last; ++id) rwkit::change_menu_item_enable(id, enable);
}
void profile_fit_button(bool shown) { rwkit::update_toolbar_item(612, shown ? rwkit::ToolEnabled : rwkit::ToolHidden); }

// The profile format of the plotted file, 0 when none is plotted.
int profile_format(const Cardomex& c) {
  if (!c.rietveld_plot) return 0;
  for (int f : {c.active_file_format, c.current_format, c.nb_patterns > 0 ? c.pat[0].file.format_number : 0})
    if (f >= 100 && f <= 106) return f;
  return 101;
}

}  // namespace

void redefinition_menus(Cardomex&) {
  on({110, 127, 128, 129});
  for (const char* sub : {"save data as ...", "save graphics &as", "Save &as ...", "&Smoothing"}) enable_submenu(sub, false);
  off({113, 114, 116, 117, 119, 120, 121, 122, 123, 125, 126, 130, 132, 133, 134});
  range(201, 205, false), range(207, 211, false), off({213}), range(216, 219, false);
  range(302, 311, false), off({316});
  range(401, 409, false), range(411, 419, false);
  range(501, 512, false);
  range(601, 613, false), range(616, 622, false), off({626});
  range(701, 709, false), range(800, 821, false);
  // a greyed toggle loses its check mark
  for (int id : {213, 803, 804}) check_menu_item(id, false);
  profile_fit_button(false);
}

void modification_menus(Cardomex& c) {
  const int n = c.nb_patterns, selected = c.nb_selected_patterns;
  const int format = profile_format(c);
  const bool prf_main = c.prf_main_program, xrf = format == 100;
  const bool other_prf = format == 102, rietan = format == 103;
  // a single-crystal profile file drawn as curves (against sin(theta)/lambda or
  // the reflection number) rather than as F2obs against F2calc
  const bool crystal = c.crystal_prf_plot, crystal_as_pattern = !c.plot_F2_F2;
  const bool multi_detector = c.multi_detector_data;
  // a peak or background list on display: from a search or picked with the mouse
  const bool peaks = c.calc.search_peaks_on || c.dlg.mouse_points || c.nb_selected_points > 0;
  const bool background = c.calc.search_background_on || c.dlg.mouse_background_points || c.nb_background_points > 0;
  const bool own_x = c.x_space == 1;
  // the profile-fitting mode, of constant-wavelength or time-of-flight data
  const bool mouse_fit = cwl_module(c).fit_requested || c.tof.fit_requested;
  if (n >= 1) {  // 1
    on({115, 116, 117, 127, 128, 129, 130, 16385, 119, 120, 121, 122, 125, 126, 132, 133, 134});
    for (const char* sub : {"save data as ...", "save graphics &as", "&Export graphics"}) enable_submenu(sub, true);
    set(117, c.nb_calculated_patterns == 1 || selected == 1);
  }
  if (!(selected == 1 && c.x_is_2theta && own_x)) off({121, 122});  // 2
  if (n > 1) on({113});                                              // 3
  if (mouse_fit) on({125, 126});                                     // 4
  if (multi_detector) on({114}), set(113, c.dlg.nb_sections == 1);   // 5
  if (n >= 1) {                                                      // 6
    on({201, 202, 213});
    range(216, 219, own_x);
  }
  if (n >= 2) on({204, 207, 208, 209, 210}), set(211, !(prf_main || xrf));  // 7
  if (own_x && c.x_is_2theta) on({203});                                    // 8
  on({205});                                                                // 9
  set(213, !(prf_main || multi_detector));                                  // 10
  set(216, !prf_main);                                                      // 11
  check_menu_item(213, c.error_bars_on);  // the mark follows the error bars drawn
  range(302, 311, true), on({316});                                         // 12
  if (!c.microstructure_plot) {                                             // 13
    range(401, 409, true), range(411, 416, true);
    enable_submenu("Save &as ...", true);
    set(401, n == 1);
    set(402, prf_main);
    range(417, 419, peaks || background);
  }
  set(501, !prf_main);  // 14
  if (!c.microstructure_plot) {  // 15
    if (crystal && !crystal_as_pattern) range(502, 507, false);
    else if (own_x) range(502, 507, true);
    if (selected == 1) {
      if (c.x_is_2theta) on({512});
    } else {
      off({512});
    }
  }
  const int micro = c.nb_patterns > 0 ? micro_structure_kind(c) : 0;  // 1 Williamson-Hall, 2 size-strain
  if (micro == 1) {  // 16
    off({508}), on({510}), off({511});
    if (selected == 1) on({509});
  } else if (micro == 2) {
    on({508}), off({509, 510});
    if (selected == 1) on({511});
  }
  if (!c.microstructure_plot) {  // 17
    set(601, selected >= 2), set(603, selected >= 2), set(602, selected == 2);
    on({604, 608, 609});
    if (selected == 1) {
      range(601, 612, true), range(616, 620, true), on({627});
      enable_submenu("&Smoothing", true);
      profile_fit_button(true);
      // data of the instrument formats can always be fitted
      if (!c.header_features_read && c.x_space != 1 && c.x_space != 6 && c.x_space != 7)
        off({612}), profile_fit_button(false);
      on({621, 622});
    } else {
      off({605, 610, 611, 612, 616, 627});
      enable_submenu("&Smoothing", false);
      range(617, 620, true);
      profile_fit_button(false);
      off({621, 622});
    }
    set(613, xrf || mouse_fit);  // a fit result, or the fitting mode active
    off({626});
  } else {
    set(626, n == 1);
  }
  if (prf_main || other_prf || rietan) {  // 18
    range(701, 706, true);
    set(707, crystal && !crystal_as_pattern);
    on({708, 709});
  }
  set(800, selected == 1 || c.rietveld_plot);                                          // 19
  set(801, c.microstructure_plot || c.rietveld_plot || peaks || xrf || c.reflections_file_read);  // 20
  set(802, own_x && c.x_is_2theta && (c.rietveld_plot || xrf || peaks));              // 21
  on({803, 804});                                                                      // 22
  check_menu_item(803, c.write_file_names);
  check_menu_item(804, c.file_names_window);
  on({805, 806, 807}), range(808, 819, true), on({821});  // 23
  const auto& d = c.dlg;
  if (d.write_indices || d.write_positions || d.write_dhkl || d.reflexion_comments) on({820});  // 24
}

void update_fit_menu_item(int state) { rwkit::change_menu_item_enable(612, state == 0); }

}  // namespace cardomex
