// cardomex's dialogs: the reading-data notice, pattern and file selection,
// data formats and layouts, save columns and ranges, pattern styles, frame,
// axes, grid and ticks, shifts and offsets, x space and wavelength, search
// parameters, instrument resolution, legends and reflection texts, zoom,
// linear-fit points, 3-D lines and page orientation; and the menu commands
// that open them.
//
// A dialog returns nothing: it stores what was accepted into the run object
// (`c.dlg` for the state of its own) and sets `c.dlg.dialog_accepted` (or the
// flag its caller reads).  Number fields hold the value's shortest text
// (`transf_variable_text_formate`) and are read back with a free-format read;
// a field with a range is a number field of the kit, which refuses a value
// outside it, naming the range, and keeps the dialog open.  Cancel and the
// close box store nothing.  Pattern numbers are data (from 1).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kits/rwkit/rwkit_dialogs.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// ---- Shared pieces of the dialogs (dialogs/box_tools.cpp)
// The shortest plain text of a value: "3", "0.05", "-2.5".
std::string transf_variable_text_formate(double value);
// "  2- name": the pattern's number in three places, "- ", its name.
std::string pattern_label(const Cardomex& c, int k);
// The table of styles that pattern k is drawn with (profile patterns 1-4 of
// the main program's profile file, else the plot's own).
Plot_Style& pattern_style(Cardomex& c, int k);
// Number of the first drawn pattern, 0 when none is drawn.
int first_traced(const Cardomex& c);
int traced_count(const Cardomex& c);
int pattern_total(const Cardomex& c);

// ---- 69.101 reading-data notice
int create_reading_data_box(Cardomex& c, const std::string& mode);
void close_reading_data_box(Cardomex& c);
// The reading notice for the life of a read: shown at once, taken down at the
// end when the read failed (the drawing takes it down after a good one).
class Reading_Notice {
 public:
  explicit Reading_Notice(Cardomex& c);
  ~Reading_Notice();
  Reading_Notice(const Reading_Notice&) = delete;
  Reading_Notice& operator=(const Reading_Notice&) = delete;

 private:
  Cardomex& c_;
};

// ---- 69.102 and 70.104 selections
void dialog_box_select_files(Cardomex& c);
void new_dialog_box_select_files(Cardomex& c);
void dialob_box_select_files_nb_item(Cardomex& c, int nb_item);
// The extension pattern "*.ext" asked for a buffer file; `lecture_ok` says
// whether one was accepted.
void get_extension_box(Cardomex& c, std::string& extension);

// ---- 69.103 formats and layouts
struct File_Filter {
  std::string description, pattern;
};
const std::vector<std::pair<int, File_Filter>>& format_table(int family);  // 0 pattern, 1 raw, 2 profile
// The selector filter of a pattern format (1-16): the settings' extensions,
// else the table's; all files for another number.
File_Filter pattern_format_filter(const Cardomex& c, int number);
void dialog_box_format(Cardomex& c, File_Filter& filter);
void dialog_box_format_raw_data(Cardomex& c, File_Filter& filter);
void select_rietveld_format(Cardomex& c, File_Filter& filter);
void dialog_box_2theta_tof(Cardomex& c);
void instrm11_data_type(Cardomex& c, int& normalised);
void dialog_box_select_sections(Cardomex& c);
void dialog_box_select_detecteurs(Cardomex& c);

// ---- 69.104 save dialogs
void save_colonnes_dialog_box(Cardomex& c, std::vector<int>& x_columns, std::vector<int>& y_columns);
void save_colonnes_yy_dialog_box(Cardomex& c, std::vector<int>& y_columns);
void dialog_box_2theta_limits(Cardomex& c, int& format_flag);
void dialog_box_2theta_limits_xy(Cardomex& c, int& write_header, int& save_esd);
void dialog_box_cps(Cardomex& c, int& cps, const std::string& title);

// ---- 69.105 pattern styles
void dialog_box_same_for_all(Cardomex& c, const std::string& word);
void dialog_box_select_every_or_single(Cardomex& c);
void dialog_box_select_style(Cardomex& c, int i);
void dialog_box_select_pen_width(Cardomex& c, int i);
void dialog_box_select_marker(Cardomex& c, int i);
void change_pattern_color(Cardomex& c);

// ---- 69.106 frame, axes, grid, ticks
void dialog_box_focus(Cardomex& c);
void dialog_box_frame_width(Cardomex& c);
void dialog_box_frame_features(Cardomex& c);
void dialog_box_graduations(Cardomex& c);
void dialog_box_grille(Cardomex& c);
void dialog_box_legende(Cardomex& c);
void dialog_box_write_grad(Cardomex& c);
void dialog_box_tics_positions(Cardomex& c);
int horiz_scroll_proc(int dialog, rwkit::DialogItems& items, int item);

// ---- 69.107 shifts and offsets
void dialog_box_zero_shifts(Cardomex& c);
void dialog_box_shifts(Cardomex& c);
void dialog_box_offsets(Cardomex& c, int pattern);
void shift_calc(Cardomex& c, char axis, float step);
void offset_calc(Cardomex& c, char axis, float offset, int j);

// ---- 69.108 x space and wavelength
void dialog_box_x_space(Cardomex& c);
void select_longueurdonde(Cardomex& c, int pattern, bool new_wavelength_mode = false);
void coefficient_passage(Cardomex& c, int pattern);
void change_x_space_from_x1_to_x2(Cardomex& c);

// ---- 69.109 search parameters
void dialog_box_enter_integer(Cardomex& c, const std::string& text, int& value);
void dialog_box_excluded_regions(Cardomex& c);
void dialog_box_background_threshold(Cardomex& c);
void dialog_box_peak_thresholds(Cardomex& c);

// ---- 69.110 instrument and resolution
void dialog_box_diffractometer(Cardomex& c);
void dialog_box_u_v_w(Cardomex& c);
void dialog_box_caglioti_params(Cardomex& c, float& tmin, float& tmax);
void dialog_box_irf_hg_hl(Cardomex& c, int ireso, float& tmin, float& tmax);
void dialog_box_irf_ireso_4(Cardomex& c, float& tmin, float& tmax);
void select_xy_line_value(Cardomex& c, char axis);

// ---- 69.111 legends and reflection texts
void select_legends_positions(Cardomex& c);
void reflexion_text_dialog_box_2t_d(Cardomex& c);
void reflexion_text_dialog_box1(Cardomex& c);
void reflexion_text_dialog_box3(Cardomex& c, int nb_phases);
void zdvrmic_dialog_box(Cardomex& c);

// ---- 69.112 zoom
void new_dialog_box_zoom(Cardomex& c);

// ---- 69.113 linear-fit points
void fit_all_points_dialog_box(Cardomex& c, int& answer);
void fit_points_dialog_box(Cardomex& c);

// ---- 69.140 3-D lines and orientation
void dialog_box_3dlines_step(Cardomex& c);
void orientation_box(Cardomex& c);

// ---- Menu commands that open the dialogs (dialogs/commands.cpp): true
// when the identifier is one of them.
bool dialog_command(Cardomex& c, int id);
// The menu items of those commands that wait for loaded data.
const std::vector<int>& dialog_data_commands();

}  // namespace cardomex
