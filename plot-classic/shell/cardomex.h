// cardomex, the older plotting program: the run object and the steps of
// its shell (start-up, settings, main window, menus, toolbars, status bar,
// log, command dispatch, command line and keyword command files).
//
// Conventions: one `Cardomex` object holds what the program keeps as
// program-wide variables; every step takes it by reference.  Pattern numbers
// and point numbers are data (1-based in messages and command files); the
// tables are 0-based: pattern k is `pat[k-1]`, point i is element i-1.
// Colours are packed RGB integers (red + 256 green + 65536 blue).
// Messages go to a box of the kit (and, in a command-file run, to standard
// error as well), to the log when `log_window_on` is set.
#pragma once

#include <array>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "plot-classic/calc/calc_state.h"
#include "plot-classic/dialogs/dialog_state.h"
#include "plot-classic/fit/tof_state.h"
#include "plot-classic/shell/programs.h"

namespace cardomex {

struct Cwl_Module;

struct Plot_Style {
  int colour = 0;
  int marker = 0;
  float size = 0.0f;
  int style = 1;
  int pen_width = 1;
};

struct Data_File_Features {
  int format_number = 0;
  std::string file_name;
  std::string short_name;
  std::string extra_text;
};

struct Pattern {
  std::vector<float> X, Y, sigY;
  int nombre_de_points = 0;
  bool sigma = false;
  bool raw_sigma = false;
  bool trace_pattern = true;
  float longueur_d_onde = 0.0f;
  float counting_time = 0.0f;  // seconds a step, when the file gives it (multi-scan files)
  float step_size = 0.0f;      // the step the file gives (multi-scan files), 0 when none
  float temperature = 0.0f;    // of a scan, when the file gives it
  std::string diffractometer;  // the instrument the file names (64 characters)
  int ZDVR_format = -99;  // -99 until a reader names it
  std::vector<int> phase;  // reflection pattern: phase of each mark
  std::vector<int> kvec;   // its propagation-vector index (0 none), where the file gives one
  std::vector<int> wave;   // its wavelength index (2: second line of a doublet), where the file gives one
  std::vector<std::array<float, 3>> f2;  // powder CIF reflections: F2_obs, F2_calc, F_phase
  // a curve of a time-of-flight fit's result: it spans the fitted range,
  // which the fit keeps among the excluded regions, and is drawn in its own pens
  bool fit_result = false;
  Data_File_Features file;
};

// Graduations of one axis of the frame.
struct Axis_Graduations {
  bool automatic = true;       // number of intervals entered as 0
  bool auto_first = true, auto_last = true;
  int intervals = 0;
  float first = 0, last = 0;   // typed values
  int minor_intervals = 5;
  bool extra_minor = false;
  // results
  float start = 0, end = 0, step = 0;
  float axis_min = 0, axis_max = 0, scale = 0;
  bool grid = false;
  int major_thickness = 3, major_length = 4, minor_thickness = 1, minor_length = 3;
};

struct Font_Spec {
  std::string face;
  int size = 12;
  bool italic = false, underline = false, strikeout = false, bold = false;
  int handle = 0;
};

// A spline interval shorter than this leaves the interpolated value as it was.
inline constexpr float spline_coincidence = 1.0e-6f;

inline constexpr int Font_Main_Title = 0, Font_X_Legend = 1, Font_Y_Legend = 2, Font_X_Grad = 3,
                     Font_Y_Grad = 4, Font_File_Name = 5, Font_Hkl = 6, Font_Dialog = 7;

struct Cardomex {
  // ---- capacities (settings "[DIMENSIONS OF ARRAYS]")
  int max_patterns = 15, max_points = 50000, max_refl = 6000;
  // scratch copies: excluded regions (100 each) and one pattern (max_points)
  std::vector<float> tmp_ALOW, tmp_AHIGH, tmp_X, tempo_X, tmp_Y, tempo_Y, tmp_sigY;
  std::vector<int> tmp_int;

  // ---- patterns
  std::vector<Pattern> pat;  // max_patterns
  int nb_patterns = 0, nb_selected_patterns = 0, nb_calculated_patterns = 0, selected_pattern = 0;
  int peak_marks_pattern = 0;  // the pattern drawn as peak markers (0 none)
  bool room_for_results = false;
  Pattern saved_first;  // copy of pattern 1

  // ---- reading state
  std::string current_file;
  int current_format = 0;
  bool data_read_ok = false;
  bool multi_column_read = false, file_list_mode = false;
  bool philips_multi_scan = false;  // an old Philips file of several scans was read
  // What the last XRDML file gave (lambda1, lambda2, ratio, one wavelength
  // intended) and whether the last UDF file used a monochromator: a file
  // that does not say keeps them.
  std::array<float, 3> xrdml_wavelengths{};
  bool xrdml_single_wavelength = false, udf_monochromator = false;
  std::string buffer_title;  // the TITLE or COMMENT line of the last buffer file
  bool command_line_plot = false, command_file_mode = false;
  bool x_is_2theta = true, x_is_tof = false, x_is_energy = false;
  int x_space = 1;
  float default_wavelength = 1.540598f, second_wavelength = 1.54439f, lambda_ratio = 0.5f, wavelength4 = 0.0f;
  // K-alpha1 and K-alpha2 wavelengths (angstroms) of Cu, Mo, Co and Fe
  std::array<std::array<float, 2>, 4> kalpha_wavelengths = {
      {{1.540598f, 1.54439f}, {0.70926f, 0.71354f}, {1.78892f, 1.79285f}, {1.93608f, 1.94002f}}};
  bool same_wavelength = true;
  float common_wavelength = 0.0f;
  std::string title, x_legend = "2 Theta (deg.)", y_legend = "Intensity (arb. units)";
  std::string neutron_counts_legend = "Neutrons count (a.u.)";  // the Y legend of counted scans
  float theta_min = 0, theta_step = 0, theta_max = 0;  // the x range of the last instrument or GSAS header read
  int read_point_count = 0;  // the point count of the last ASC *COUNT line, GSAS bank or fit-profile file read
  bool legends_changed = false, data_cps = false;

  // profile (Rietveld) files
  bool rietveld_plot = false, prf_main_program = false;
  bool background_pattern4 = false;
  bool prf_mark_heights = false;  // the main program's profile file gave the mark heights of its reflections
  std::vector<float> prf_file_rows;  // those heights as read: a log scale cannot give them back
  bool ass_plot = false;
  // Reflection generation: cell, wavelength and group taken from a control file
  std::array<float, 6> cell_parameters{10, 10, 10, 90, 90, 90}, hkl_cell{};
  float gen_wavelength = 0.0f;
  std::string gen_spg_symbol;
  TELK_Crystallographic_Symmetry::Space_Group_Type gen_spacegroup;  // the group of gen_spg_symbol
  int gen_spg_number = 0;  // micro-structure files as average size-strain plots (else Williamson-Hall)  // pattern 4 of a result file is a background, not reflections
  float difference_offset = 0.0f;
  int prf_phases = 0;
  std::vector<std::string> refl_labels;
  // the propagation vectors of the profile file, [phase-1][k-1]: "[" + 30 columns of its line + "]"
  std::vector<std::vector<std::string>> vecteur_k;
  bool gr_prf = false;  // the profile file holds a list of distances (pair distribution)
  std::vector<int> code;      // per point of a Jana file: 1 in the fit, 0 in an excluded region
  bool xnd_hkl_found = false; // the XND plot file read last has its reflection file beside it
  std::string prf_title;
  std::string prf_file_name;  // the profile file read last, named in the Qorvex file
  // the cell and space group of the profile file's first line ("CELL:" ...
  // "SPGR:" ...), blanked by every profile read; the Qorvex dialog edits them
  std::string prf_cell, prf_space_group;

  // ---- files and folders
  std::string program_directory, working_directory, settings_file_name, log_file_name;
  // ZANDROVI's folder; whether ZANDROVI, and a program folder, are known
  std::string suite_directory;
  bool suite_directory_set = false, program_directory_set = false;
  // the windowed indexing programs' settings files, found at start-up
  std::string marbix_ini_file, treor_ini_file;
  std::string last_selected_file, selected_short_name, last_data_file, plot_file_name;
  // The last file of cardomex.dir by its format: raw data (51-58), profile
  // (100-106), format -1.
  std::string last_raw_data_file, last_profile_file, last_format_m1_file;
  std::vector<std::string> session_files;  // files this run made and may delete at exit

  // ---- settings
  std::array<float, 4> main_window_position{0.1f, 0.1f, 0.8f, 0.8f};
  bool log_window_on = false, skip_exit_message = false, help_windows_on = false, use_sigmas = false;
  int dat_format = 1, uxd_format = 56, prf_format = 101;
  int default_format_pattern = 1, default_format_raw = 56, default_format_rietveld = 101;
  std::vector<Plot_Style> set_pattern;          // max_patterns
  std::array<Plot_Style, 4> set_PRF_pattern{};
  bool negative_graduations = true, write_prf_filename = true;
  int screen_color = 0, screen_text_color = 0, plot_area_color = 0, frame_color = 0, excluded_regions_color = 0;
  std::array<int, 6> text_colors{};  // main title, X legend, Y legend, X grad, Y grad, indices
  std::array<Font_Spec, 8> fonts{};
  Font_Spec x_legend_symbol_font;          // the Greek letters of the standard x legends
  std::map<int, Font_Spec> fitted_title_fonts;  // the main title's font made smaller, by size
  bool x_legend_font_set = false;  // the user chose the X legend's font
  float frame_fraction = 0.7f;
  int frame_line_thickness = 3;
  float shift_x = 0, shift_y = 0, offset_x = 0, offset_y = 0;
  std::vector<std::string> settings_problems;  // lines of a damaged settings file

  // ---- plot state
  std::vector<Plot_Style> style;  // styles in use, per pattern
  Plot_Style series_style;        // the style a point series' pattern was picked in
  std::array<Plot_Style, 4> PRF_pattern{};
  std::array<Plot_Style, 5> XRF_pattern{};  // the curves of a fit-profile file
  bool zoom_on = false, focus_active = false, range_from_command = false;
  float zoom_xmin = 0, zoom_xmax = 1, zoom_ymin = 0, zoom_ymax = 1;
  float data_x_min = 0, data_x_max = 1, data_y_min = 0, data_y_max = 1;
  float initial_xmin = 1, initial_xmax = 0, initial_ymin = 1, initial_ymax = 0;
  float x_width = 1, y_height = 1;
  float frame_left = 0.15f, frame_right = 0.85f, frame_top = 0.15f, frame_bottom = 0.85f;
  float frame_width = 0.7f, frame_height = 0.7f;
  Axis_Graduations gx, gy;
  bool write_x_graduations = true, write_y_graduations = true;
  bool y_scale_linear = true, y_scale_log = false, y_scale_sqrt = false, y_scale_iq2 = false;
  bool plot_order_positive = true;
  bool error_bars_on = false;
  // stacked view
  bool plot_hidden_parts = true, zero_difference_line = false;
  float shift_base_x = -1, shift_base_y = -1, shift_3d_x = 0, shift_3d_y = 0;
  float shift_3d_total_x = 0, shift_3d_total_y = 0;
  Plot_Style style_3d{255, 1, 0.0f, 1, 2};
  // The curves carry styles of their own (plot file, fit, 3-D view): the
  // profile and micro-structure tables give way.
  bool own_styles = false;
  // Attributes the user chose: the settings' defaults no longer replace them.
  bool colors_changed = false, markers_changed = false, styles_changed = false, pen_widths_changed = false;
  bool write_file_names = true;
  std::array<float, 3> x_legend_pos{0.6f, 0.92f, 0.0f}, y_legend_pos{0.07f, 0.5f, 90.0f},
      title_pos{-1.0f, 0.05f, 0.0f}, names_pos{0.7f, 0.25f, 0.0f};
  bool navigation_shown = false;

  // ---- window and kit state
  int main_window = 0;
  bool plot_on_screen = false;  // the main window's picture is the plot that dessin drew, alone
  bool marker_only_mode = false;  // trace_des_points draws the marker pattern (with a profile's marks)
  int only_pattern = 0;         // trace_des_points draws this pattern alone (a series being picked)
  int log_window = 0;
  int info_window = 0, names_window = 0;
  bool file_names_window = false;
  bool powder_toolbar_on = true;
  int navigation_toggle = 1, hkl_pair_toggle = 0, prf_pair_toggle = 0, dist_pair_toggle = 0;
  bool hkl_plotted = false;  // the reflection buttons were switched on for the plot: each redraw shows them
  std::string redo_command;
  std::vector<std::string> redo_argv;  // what the REDO button starts again
  std::string redo_folder;             // where it starts; blank: the working directory
  std::string self_path = "cardomex";  // this program, for a command file run by a new one
  bool dialog_confirmed = false;
  int boxes_shown = 0;  // message boxes shown so far: a command tells whether a reader has spoken
  int nb_background_points = 0, nb_selected_points = 0;
  // ---- the peak list of the indexing-program files (programs/indexing_sources.h)
  bool peak_list_on = false, peak_list_auto = false;
  // ---- the last run of the main program from the menu, for its after-run steps and the redo button (programs/after_run.h)
  struct Zandrovi_Run {
    std::vector<std::string> argv;
    bool multi_pattern_pcr = false;
    int npatt = 0;  // of the control file's "NPATT" line
    std::string copy_source, copy_target;  // the .new file copied over the control file first
    std::string copy_command;              // "copy <source> <target>", as the redo button shows it
    bool redo_after_run = true;  // REDO shows the run's results; the indexing and suite starts clear it
    bool redo_no_wait = false;   // REDO starts its command without waiting for it
  } zandrovi_run;
  // settings of those runs: the control file's history, the toolbar's folder, the .new copy notice
  bool pcr_history = false, follow_kvzq_folder = false, copy_new_to_pcr_box = true;
  std::string bitmap_file;  // the last bitmap written
  // ---- files handed to the viewers: the last PostScript and HP-GL files,
  // the file last chosen for a viewer, the control file last run
  std::string postscript_file, hgl_file, chosen_file, pcr_file;
  Dialog_State dlg;  // what the dialogs keep and hand back
  Outside_Programs programs;  // the settings file's outside programs
  // ---- pattern calculations (calc/)
  Calc_State calc;
  bool stop_requested = false;   // the close procedure agreed: end the run

  // ---- cell and group calculators (cellcalc/): the reflection list's last
  // values besides hkl_cell, gen_wavelength and the group, and their windows
  std::string gen_title;
  float gen_2theta_min = 0, gen_2theta_max = 180;
  bool gen_initialised = false;
  int gen_window = 0, sg_console_window = 0, sg_report_window = 0, weight_window = 0;
  float cell_volume = 0;
  // ---- point tools (engine/point_tools.cpp): what the readers keep for them
  std::vector<std::array<float, 3>> Profile_parameter;  // peak-fit file: intensity, FWHM, eta of each reflection
  std::vector<std::array<int, 3>> mic_hkl;               // micro-structure plot: indices of each point
  int exit_status = 0;
  // ---- time-of-flight fit, resolution and microstructure fit (plot-classic/fit/tof_*)
  Resolution_State irf;
  Tof_Fit_State tof;

  // ---- save menu: what the saves keep between calls
  bool save_esd = false;                   // "Save esd's" of the XY save
  std::string last_xyn_file, last_xyy_file;  // proposed names of the next column files
  std::string background_points_file, selected_points_file;
  std::string sup_file_name;  // proposed name of the next pattern-operation file
  std::string cdmx_file_name;
  // single-crystal profile files: the plot type and the sorting
  bool plot_F2_F2 = false, plot_I_stl = true, plot_flipping_ratio = false, sort_by_x = false;
  bool plot_type_cancelled = false;  // the plot-type box of the single-crystal file read was cancelled
  int pgf_x_variable = 0;             // graphics files: the x variable and the scale word
  std::string pgf_y_scale = "LINEAR";  // of the last save, kept when no flag is set
  // ---- constant-wavelength profile fit (fit/cwl_fit.h): kept between fits
  std::shared_ptr<Cwl_Module> cwl;
  // ---- peak files and fit backups (writers/peak_files, writers/fit_backups)
  bool prn_output = false;            // the peak save writes the .PRN layout
  std::string peak_results_file;         // proposed name of the next .APS or .PRN file
  bool header_features_read = false;  // the data came through a reader of the file's header
  bool multi_detector_data = false;   // a seven-bank file was read (its 70 counters held)
  bool multi_analyser_read = false;   // multi-analyser data were read: later reads name by analyser
  bool scan_series_read = false;      // a file of several single-crystal scans was read
  bool scan_data = false;             // single-crystal scans were read: until the start values come back
  std::vector<std::array<float, 3>> qhc_pat;  // the reflection vector of each scan read, pattern k at k - 1
  // ---- Rietveld plot options and micro-structure plots (shell/rietveld_options.cpp)
  bool colored_tics = false;     // reflection marks outlined in the colour of their phase
  bool no_equi_f2_line = true;   // no y = x line on an F2calc = F2obs plot
  bool crystal_prf_plot = false;      // a single-crystal profile file is plotted
  bool microstructure_plot = false;  // a micro-structure plot is shown (its kind: dlg.whp_plot, ass_plot)
  std::string prf_template_file;  // the last PRF template saved or applied
  std::string template_y_scale;   // the scale word of the template being applied
  // ---- File menu opening, printing, reloads and profile series (shell/file_commands.cpp)
  bool raw_data_plot = false, printing = false;  // microstructure_plot: above
  int view_window = 0;  // the last file shown by View file
  std::string pattern_file_name, raw_file_name, buffer_file_name;  // selectors' initial names
  std::string rietveld_file_name, xyy_file_name;
  std::string ykvx_file;  // the scene file last given to the structure viewer
  std::array<std::string, 4> mic_file_name{};
  std::string active_file_name, active_short_name, bank_file_name;  // what Reload reads again
  int active_file_format = 0;
  // The pattern chosen alone in Select files, which Reload reads unless a fit
  // started since (the fit's data file then: `fit_file` is the one of the choice).
  struct Reload_Choice {
    std::string file, fit_file;
    int format = 0;
  } reload_choice;
  bool saved_x_is_tof = false, saved_x_is_2theta = true;  // with saved_first: its kind and the title of its read
  std::string saved_title;
  bool prf_series_numbered = false, prf_series_list = false;
  int prf_series_index = 0, prf_series_count = 0, prf_series_last = 0;
  std::vector<std::string> prf_file_list;
  // ---- reflection files, reflection lists and the zoom-mode picks of
  // single-crystal and plot-file plots (readers/reflection_files.h,
  // shell/reflection_commands.h, engine/picking.cpp)
  bool reflections_file_read = false;
  std::vector<float> reflection_file_x;             // positions of the last reflection file
  std::vector<std::string> reflection_file_labels;  // their labels, apart from the profile's
  float prf_wavelength2 = 0.0f;                     // the profile file's second wavelength
  // the wavelength of the last 2theta profile or powder CIF that gave one,
  // for a later CIF that gives none (0: none known)
  float profile_wavelength = 0.0f;
  // A wavelength the data file supplied or the user entered: the pointer's
  // read-out then shows d with it.
  bool wavelength_known = false;
  float file_wavelength = 0.0f;
  bool pgf_reflections = false;                     // the plot file gave points with comments
  int pgf_reflection_pattern = 0;
  std::vector<std::string> pgf_reflection_texts;
  int reflections_list_window = 0;
  // the "bragg.hkl" list window, rewritten at each redraw while it is open
  int bragg_list_window = 0;
  // the zoom-mode mouse (engine/mouse_zoom.cpp): the last Y text shown, the
  // marks drawn straight on the window, the profile file's time when read
  struct Mouse_State {
    std::string y_text;
    std::vector<std::pair<float, float>> marks;
    int n_marks = 0;
    std::array<int, 8> prf_file_time{};
  } mouse;
  // the pattern after those read that holds the points of the last zoom-mode
  // click ("selected_(hkl)", "selected_point"), drawn in a style of its own
  int marker_pattern = 0;
  Plot_Style marker_style;
  // ---- powder-profile CIF files (readers/cif_profile.h): their diffractograms are a numbered
  // series (prf_series_numbered, prf_series_index, prf_series_last) read one block at a time
  bool cif_profile_plot = false;
  int cif_block_index = 0;  // profile loops read since the file was counted
  struct Cif_Profile_File {
    std::vector<std::string> lines;
    std::size_t next = 0, list_end = 0;  // where the next read starts; just after the list of diffractograms
    float wavelength = 0;                // the file's, for the blocks that give none
    bool tof = false;                    // its kind of abscissa as its blocks have given it
    // Time-of-flight blocks: the d-spacing of each point, and the reflections (d) shown only in d
    std::vector<float> point_d, refl_d;
    std::vector<int> refl_phase;
    std::vector<std::string> refl_label;
    std::vector<std::array<float, 3>> refl_f2;
  } cif;
  // ---- the animation of single-crystal scans (shell/file_commands.h): kept between calls
  int hklrama_step = 0;
  bool hklrama_stop = false;
  int hklrama_box = 0, hklrama_window = 0;
  rwkit::DialogItems hklrama_items;
  // ---- settings-file sections beside the plot's (shell/settings_sections.cpp)
  bool locked_cursor = false, peak_search_write_2T = false, peak_search_write_d = false;
  int max_write_filenames = 15;
  int default_y_scale = 0;  // 0 linear, 1 square root, 2 log, 3 yq2
  std::string command_file_extension = ".cmd", help_viewer = "winhlp32";
  float screen_width = 1024.0f, screen_height = 768.0f;
  bool exclude_cell_from_title = false;
  std::array<Plot_Style, 5> set_XRF_pattern{};
  // Micro-structure curves: the settings' styles (not in the file) and the
  // styles in use.
  std::vector<Plot_Style> set_MIC_pattern, MIC_pattern;
  bool resolution_given = false, determine_intrinsic_profile = false;
  std::array<std::array<std::string, 2>, 16> cardomex_data_file{};  // filter and type of formats 1-16
  int single_crystal_prf_mode = 1, single_crystal_mic_mode = 1;
  // ---- the GSAS reader (readers/gsas_banks.h): x unit of constant binning
  // for the run, 0 not yet decided, 1 centidegrees, -1 time of flight; the
  // counts-per-second question of UXD and XRDML files (readers/
  // counts_per_second.h) is not asked once the settings give "data_cps"
  int gsas_x_unit = 0;
  bool data_cps_given = false;
  int normalisation_window = 0;  // the report of the constant-time normalisation
};

// ---- Start-up (shell/startup.cpp)
// Program directory from CARDOMEX, else ZANDROVI; working directory from
// cardomex.dir; the settings-file names; the capacities of the settings.
// False when cardomex.dir is there and cannot be read: the program ends.
bool read_dimensions(Cardomex& c);
// The tables sized by the capacities; everything loaded is lost.
void allocate_arrays(Cardomex& c);
// The tables released.
void deallocate_arrays(Cardomex& c);
// The scratch arrays released and made again with the current capacities.
void allocate_tmp_arrays(Cardomex& c);
// Start values of every setting and display-state variable.
void init_param(Cardomex& c);
// The lines of a damaged settings file, which took their defaults, on
// standard error.
void note_settings_problems(const Cardomex& c);
// The plot styles in use taken from the settings.
void definition_couleurs(Cardomex& c);
// Back to the no-data state, the settings read again.
void reinitialisation(Cardomex& c);
// The main window's background brush made again from screen_color, given to
// the window and repainted (nothing without a main window).
void main_window_brush(Cardomex& c);
// Whole start-up and run with the program's arguments; the exit status.
int cardomex_main(Cardomex& c, const std::vector<std::string>& args);
// The main window with its menus, toolbars and status bar; with `loop` the
// kit's message loop runs until the close procedure ends it.
void rw_main(Cardomex& c, bool loop);
// The close procedure: 0 when the user refuses to quit.
int shutdown_check(Cardomex& c, int window);

// ---- Settings (shell/settings.cpp)
// report: the start-up reading (the log of an earlier run is removed).
void read_cardomex_set(Cardomex& c, bool report);
// Writes the settings file whole (backup "cardomex.bak" of the older one);
// false with why.
bool write_cardomex_set(const Cardomex& c, const std::string& path, std::string& why);
std::string settings_text(const Cardomex& c);
// Asks, then writes the settings in use to the settings file and says where.
void save_cardomex_setup(Cardomex& c);
// One font line of the settings and plot files: the label, the typeface
// (A20), 5X, the size (I3) and four T/F switches (italic, underline,
// strike-out, bold).  Reading: 1 read, 0 nothing after the ":" (ignored),
// -1 unreadable (the font is kept).
std::string font_line(const std::string& label, const Font_Spec& f);
int read_font_params(const std::string& line, Font_Spec& font);
// One legend-position line: x, y and the angle free form after the first
// ":"; a blank value changes nothing, one that is not three reals clears ok.
void read_legende_positions(const std::string& line, float& x, float& y, float& angle, int& ok);
// The dialog boxes take the dialog-box font.
void font_for_dialog_box(const Cardomex& c);

// ---- Menus, toolbars, status bar (cardomex_tables.cpp)
struct Menu_Entry;
void menu_definition(Cardomex& c);
void powder_toolbar_definition(Cardomex& c);
void single_crystal_toolbar_definition(Cardomex& c);
// The toolbar on the main window: the powder one (at re-initialisation) or
// the single-crystal one (while single-crystal scans are plotted).
void set_powder_toolbar(Cardomex& c);
void set_single_crystal_toolbar(Cardomex& c);
void general_status_bar(Cardomex& c);
// The three panes of the mouse tools: the picking hint, or all blank.
void new_status(Cardomex& c);
void clear_status(Cardomex& c);
// One text pane of half the bar's width, as the mouse tools show their use.
void one_pane_status(Cardomex& c, const std::string& text);
void modification_menus(Cardomex& c);
// The profile-fitting item (612) after a fit or the end of one: enabled
// (state 0), so that the next fitting command reaches the fit shown, or
// greyed (state 1).
void update_fit_menu_item(int state);
// The no-data states of the menus (after a reset).
void redefinition_menus(Cardomex& c);
// The check mark of a menu item.
void check_menu_item(int id, bool checked);
// A sub-menu of a top menu (its items keep their own states), by its text.
void enable_submenu(const std::string& text, bool enable);
// Texts of the two text panes (5 and 6) of the status bar.
void set_status_texts(Cardomex& c, const std::string& pane5, const std::string& pane6);
// The pointer's X and Y texts: fields 2 and 3 of the three-field bar of the
// mouse tools, else fields 5 and 6 of the general one.
void status_coordinates(Cardomex& c, const std::string& x, const std::string& y);
void modif_powder_toolbar(Cardomex& c);
void modif_toolbar(Cardomex& c, const std::string& name);
void update_toolbar_redo(Cardomex& c, const std::string& command);
// Identifiers whose command is built in this run of the program.
bool command_built(int id);
int command_count();
// The item's text (without "&"), or the button's hint; "" for an unknown id.
std::string command_text(int id);

// ---- Messages and log (shell/messages.cpp)
void write_log_file(Cardomex& c, const std::string& text);
// A box; the same text on standard error in a command-file run; with the
// log on, " => " and the text in the log.
int message(Cardomex& c, const std::string& text, const std::string& title, int flags = 0);
// The same box, the log left as it is.
int message_unlogged(Cardomex& c, const std::string& text, const std::string& title, int flags = 0);
// A message box with a log line of its own (and a blank line) in place of
// " => " and the text.
void message_logged_as(Cardomex& c, const std::string& text, const std::string& title, const std::string& log,
                       int flags = 0);
// An input error of a file: the box titled "Cardomex message: ERROR in file "
// and the file; the log line " => ERROR in file FILE : TEXT".
void input_error(Cardomex& c, const std::string& file, const std::string& text);
// True in a run without a screen and without a script: nobody can answer a box.
bool nobody_to_answer();
// The outcome of an input statement: status 0 or below sets data_read_ok;
// above it clears it and shows "! Problem !" or the message for the file.
void gestion_des_erreurs(Cardomex& c, int io_status, const std::string& file,
                         const std::optional<std::string>& text = std::nullopt);
void warning_no_file(Cardomex& c);
// "Your operating system is" and the kinds the kit reports, in a box.
void get_operating_system(Cardomex& c);
namespace detail {
std::string operating_system_text(bool win32s, bool windows_95, bool windows_98, bool windows_nt, bool nt_4_0,
                                  bool nt_3_51);
}
std::string date_line();

// ---- Dispatch (shell/dispatch.cpp)
int rw_control(Cardomex& c, int id);

// ---- Command line and command files (shell/command_line.cpp, shell/command_file.cpp)
void ligne_commande(Cardomex& c, const std::vector<std::string>& args);
int get_numero_format(Cardomex& c, const std::string& name, int current);
// The program's format number of the main program's instrument code; -999
// for a code it cannot read.
int instrument_format(int code);
bool test_format(int n);
void lecture_fichier_cmd(Cardomex& c, int n, bool& unknown);
void plot_from_cmd(Cardomex& c, bool loaded);
// Runs the keyword command file; false when it stopped on an error (its
// message names the file, the line and the keyword).
bool run_command_file(Cardomex& c, const std::string& name);
// Two limits in ascending order.
void permut_real(float& a, float& b);

// ---- Utilities (shell/utilities.cpp)
// Blank-separated words of a line (a quoted text is one word); minus the
// field's number when a field is "-NaN".
int nombre_de_colonnes(const std::string& line);
void get_name_directory(const std::string& path, std::string& name, std::string& directory);
// Decimals (0 to 4) needed to write v without trailing zeros (the labels
// of the graduations without a maximum).
int graduation_decimals(double v);
// Significant decimals of v as a single-precision value, at most `most`
// (8 at most, the default): 2.5 gives 1, 1.3 gives `most`.
int determ_format(double v, int most = 8);
// A number with its deviation in parentheses: "1.2345(12)" gives 1.2345 and
// 0.0012, "153(2)" 153 and 2; without "(" the deviation is 0 (also without
// digits in them). False when no number comes first.
bool get_value_esd(const std::string& text, float& value, float& esd);
// Text routines: every occurrence of the character removed; a copy without
// the substring; old replaced by new (the length kept); the character
// dropped from the front; 1 for a first ASCII letter; "T" or "F"; a real in
// free form (16 characters at most).
void without_car(std::string& text, char ch);
std::string remove_car(const std::string& text, const std::string& sub);
void replace_car(std::string& text, const std::string& old, const std::string& neu);
void remove_character_left(char ch, std::string& text);
void test_alpha_character(const std::string& text, int& flag);
void verif_logical_item(int flag, char& letter);
void chaine_caractere(float value, std::string& text);
// The next line not beginning with "!", moved left; false at the end.
bool get_texte(std::istream& unit, std::string& line);
// Reads forward to the first line holding the keyword (made lower case);
// found 0 at the end, or when that line begins with "!" or "#". The line is
// returned moved left and in lower case.
void recherche(std::istream& unit, std::string& keyword, int& found, std::string& line);
// The extension added to a name holding no point.
void test_extension(std::string& name, const std::string& extension);
// The shortest edit format writing x with that many decimals: (I3), (F5.2).
void format_ecriture(float x, int decimals, std::string& format);
std::string get_rgb_color(int colour);
bool decode_rgb_color(const std::string& text, int& colour);
std::string u_case(std::string s);
std::string l_case(std::string s);
// The same in place.
void upper_case(std::string& s);
void lower_case(std::string& s);
std::string trim(const std::string& s);
// Free-format items of a line (blanks or commas between, quotes kept together).
std::vector<std::string> free_items(const std::string& line);
bool read_real(const std::string& item, float& v);
// Every free-format item of the text as a real; good false at the first
// item that is none (the reals before it returned).
std::vector<float> free_reals(const std::string& text, bool& good);
bool read_int(const std::string& item, int& v);
// Waits the given seconds while the kit serves its events (repaints, buttons).
void wait(float seconds);
int rgb(int r, int g, int b);
// The first point of the selected pattern beyond x (from 1); index unchanged
// when there is none.
void determine_indice(const Cardomex& c, float x, int& index);
// Seconds since midnight, local time.
void get_time(float& seconds);
namespace detail {
float seconds_of_day(int hours, int minutes, int seconds, int milliseconds);
}

}  // namespace cardomex
