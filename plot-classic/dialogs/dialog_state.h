// What cardomex's dialogs keep for the run: the settings they take (scope of
// a pattern command, shifts and offsets, search thresholds, resolution
// parameters, reference lines, reflection texts, 3-D lines), the flags they
// hand back to their callers, and the item arrays of the dialogs that are
// built once and show their last state at every later opening.
//
// Per-pattern arrays are indexed by pattern number - 1 and grow on demand
// (`per_pattern`).  Flags are bool; counts and choices int.
#pragma once

#include <string>
#include <vector>

#include "kits/rwkit/rwkit_dialogs.h"

namespace cardomex {

struct Dialog_State {
  // ---- answers to the caller
  bool dialog_accepted = false;
  bool selection_ok = false;
  bool lecture_ok = false;
  bool wavelength_ok = false, coef_ok = false;
  int numero_format = 0;

  // ---- scope of the pattern commands
  bool same_for_all = false, only_one_file = false, multiply_one_file = false;
  int selected_file = 1;
  bool color_changed = false, marker_changed = false, style_changed = false, pen_width_changed = false;
  int last_style_choice = 0, last_marker_choice = 0;  // the buttons last on in those dialogs
  bool columns_file = false, seq_hkl_plot = false;
  // curves of the results table, of a distance list, of a micro-structure list shown
  bool seq_param_plot = false, seq_dist_plot = false, seq_mic_plot = false;

  // ---- formats
  // kind flags of formats 100..106: xrf, prf, jana, rietan, debvin, cif, xnd
  int rietveld_kind[7] = {0, 0, 0, 0, 0, 0, 0};
  bool tof_decided = false;
  std::vector<int> trace_section = std::vector<int>(7, 1);
  int nb_sections = 0, section_number = 0;
  std::string sections_list;  // the list of the last title that had one

  // ---- save ranges
  float x_min_save = 0, x_max_save = 0, x_step_save = 0;

  // ---- shifts and offsets
  float zero_shift_z1 = 0, zero_shift_z2 = 0, zero_shift_z3 = 0;
  float total_shift_x = 0, total_shift_y = 0;
  bool x_shift_applied = false, y_shift_applied = false;
  std::vector<float> offset_x, offset_y, total_offset_X, total_offset_Y;
  std::vector<float> p1;  // t.o.f. = p1 d, energy = p1 / d

  // ---- frame, graduations, legends
  bool draw_down_x_line = true, draw_up_x_line = true, draw_left_y_line = true, draw_right_y_line = true;
  bool legend_entered = false;
  float tics_shift = 20.0f, tics_interval = 1.0f, prf_diff_shift = 0.1875f;
  float typed_xmin = 0, typed_xmax = 1, typed_ymin = 0, typed_ymax = 1;  // limits last typed in the zoom
  bool zoom_typed = false;
  bool auto_xmin = true, auto_xmax = true, auto_ymin = true, auto_ymax = true;

  // ---- searches
  int nb_smoothing_iterations = 1, nb_excluded_regions = 0;
  std::vector<float> excluded_min = std::vector<float>(100, 0.0f), excluded_max = std::vector<float>(100, 0.0f);
  bool excluded_regions_on = false;
  float peak_threshold = 0.02f, shoulder_threshold = 2.0f, background_threshold = 0.05f;
  int peak_detection_mode = 1;
  bool display_bragg_positions = false;

  // ---- resolution and reference lines
  float caglioti_u = 0, caglioti_v = 0, caglioti_w = 0, caglioti_z = 0;
  float irf_u = 0, irf_v = 0, irf_w = 0, irf_x = 0, irf_y = 0, irf_z = 0;
  int diffractometer_choice = 0, ireso = 1;
  bool fit_refined_uvwz = false;
  float fit_2theta_min = 0, fit_2theta_max = 0;
  float x_line_position = 0, y_line_position = 0;
  bool draw_vertical_line = false, draw_horizontal_line = false;

  // ---- reflection texts and microstructure plots
  bool write_indices = false, write_positions = false, write_dhkl = false, reflexion_comments = false;
  std::vector<int> write_indices_reflexion, write_position_reflexion, write_d_reflexion;  // per phase
  bool whp_plot = false, ass_plot = false;

  // ---- linear fit
  std::vector<int> fit_point;
  std::vector<std::string> h_ref;  // reflection text of each point of a microstructural plot

  // ---- 3-D lines and page orientation
  int step_3dlines = 0;
  bool plot_3dlines = false, landscape = false;
  int color_3dlines = 0, pen_width_3dlines = 1;

  // ---- picking on the plot with the mouse
  bool mouse_background_points = false, mouse_points = false;
  bool picking_background = false, picking_points = false;
  int series_pattern = 0;  // the pattern of the series being picked, 0 none
  std::vector<float> background_x, background_y, select_point_X, select_point_Y;
  int background_window = 0, points_window = 0, reflections_window = 0;
  std::vector<int> marked_reflections;  // reflections picked by the last click, from 1
  // points added to, or marked for removal from, the list of the last series
  bool add_points_mode = false, remove_points_mode = false;
  bool series_background = false;  // the last series is the background list
  std::vector<float> tool_x, tool_y;
  std::vector<int> tool_marked;  // points of the list marked for removal, from 0
  // points picked by a click on a peak-fit or micro-structure plot
  int fit_reflections_window = 0;
  bool linear_fit_shown = false;

  // ---- the reading-data notice
  int busy_window = 0, reading_box = 0;
  rwkit::DialogItems reading_items;
  std::string reading_title;  // the notice's title: the data file's name and ":"

  // ---- item arrays kept between openings (empty: not built yet)
  rwkit::DialogItems format_items[3], gsas_items, sections_items, detectors_items;
  rwkit::DialogItems multi_columns_items, yy_columns_items;
  rwkit::DialogItems grid_items, write_grad_items, x_space_items;
  rwkit::DialogItems background_items, peak_items, excluded_items;
  rwkit::DialogItems diffractometer_items, uvw_items, caglioti_items, irf_items, irf4_items;
  rwkit::DialogItems refl_2t_d_items, refl_one_items, refl_phase_items, mic_items;
  rwkit::DialogItems lines3d_items, orientation_items;
  int lines3d_max = 0;
};

// The element of pattern k (from 1) of a per-pattern array, the array grown
// to hold it.
template <class T>
T& per_pattern(std::vector<T>& v, int k) {
  if (k < 1) k = 1;
  if (static_cast<int>(v.size()) < k) v.resize(static_cast<std::size_t>(k), T{});
  return v[static_cast<std::size_t>(k - 1)];
}

}  // namespace cardomex
