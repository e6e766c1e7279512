// Start-up in its fixed order, the main window, its start screen and the
// close procedure.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

#include "kits/rwkit/rwkit.h"
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/readers/library_record.h"
#include "plot-classic/series/series.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/writers/save_menu.h"
#include "plot-classic/shell/tables.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

std::string with_slash(std::string d) {
  d = trim(d);
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

// ZANDROVI's folder without its last separator, and whether it is set.
void take_suite_directory(Cardomex& c) {
  std::string suite = trim(platform::get_env("ZANDROVI").value_or(""));
  if (!suite.empty() && (suite.back() == '/' || suite.back() == '\\')) suite.pop_back();
  c.suite_directory = suite;
  c.suite_directory_set = !suite.empty();
}

// "[DIMENSIONS OF ARRAYS]": the three lines after the title give, by their
// place, Max_Patterns, Max_Points and Max_Refl, each the number between "="
// and "!".  No settings file: 15, 15000 and 6000; a line without a number:
// the default of its place; no section: the capacities in use.
void get_dimensions_arrays(Cardomex& c) {
  struct Capacity {
    const char* name;
    int* target;
    int fallback, low, high;
  };
  // Any size is taken (an allocation that fails ends the program); only a
  // value that leaves no room at all falls back to the default.
  const Capacity caps[3] = {{"Max_Patterns", &c.max_patterns, 15, 4, std::numeric_limits<int>::max()},
                            {"Max_Points", &c.max_points, 50000, 1, std::numeric_limits<int>::max()},
                            {"Max_Refl", &c.max_refl, 6000, 1, std::numeric_limits<int>::max()}};
  if (!platform::file_exists(c.settings_file_name)) {
    c.max_patterns = 15, c.max_points = 15000, c.max_refl = 6000;
    return;
  }
  std::ifstream in(c.settings_file_name);
  if (!in) {
    c.max_patterns = 15, c.max_points = 50000, c.max_refl = 6000;
    return;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(cardomex_files::file_text(l.substr(0, 132)));
  std::size_t title = lines.size();
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (u_case(lines[k]).find("DIMENSIONS OF ARRAYS") != std::string::npos) {
      const std::string t = trim(lines[k]);
      if (t.empty() || (t[0] != '!' && t[0] != '#')) title = k;
      break;  // a first match that is a comment counts as not found
    }
  if (title == lines.size()) return;
  for (std::size_t j = 0; j < 3; ++j) {
    const Capacity& cap = caps[j];
    *cap.target = cap.fallback;
    const std::size_t k = title + 1 + j;
    if (k >= lines.size()) continue;
    // the text between the first "=" and the first "!" of the line (none
    // when that "!" stands before the "=")
    const std::string& line = lines[k];
    const auto eq = line.find('='), bang = line.find('!');
    const std::size_t from = eq == std::string::npos ? 0 : eq + 1;
    const std::size_t to = bang == std::string::npos ? line.size() : bang;
    const std::string v = to > from ? line.substr(from, to - from) : std::string();
    // a free-form read: the first item of the text (blanks or commas end it)
    const std::vector<std::string> items = free_items(v);
    int n = 0;
    if (items.empty() || !read_int(items[0], n)) continue;
    if (n >= cap.low && n <= cap.high)
      *cap.target = n;
    else
      c.settings_problems.push_back(platform::file_name_part(c.settings_file_name) + ", line " + std::to_string(k + 1) +
                                    " (" + cap.name + "): a whole number from " + std::to_string(cap.low) + " to " +
                                    std::to_string(cap.high) + " expected; default used");
  }
}

int introduction_proc(Cardomex& c, rwkit::Target& paint) {
  struct Line {
    const char* text;
    int size;
    bool italic;
    double y;
  };
  const Line lines[3] = {{"Cardomex,", 50, true, 0.3},
                         {"a graphic tool for powder diffraction", 20, true, 0.5},
                         {"[Version: May 2016]", 16, false, 0.7}};
  for (const Line& l : lines) {
    const int font = rwkit::select_font("Calibri", l.size, l.italic, false, false, true);
    rwkit::use_font(paint, font);
    rwkit::write_text(paint, l.text, 0.5, l.y, c.screen_text_color, rwkit::Transparent, -1, true);
  }
  return 0;
}

void write_banner(Cardomex& c) {
  const char* banner[6] = {" ******************************************",
                           " *                Cardomex                *",
                           " *  a graphic tool for powder diffraction *",
                           " * by the developers of the Telkora suite *",
                           " *  Zandrovi Institute, N. and S. Telkora *",
                           " ******************************************"};
  write_log_file(c, "");
  write_log_file(c, "");
  for (const char* b : banner) write_log_file(c, std::string("      ") + b);
  write_log_file(c, "");
  write_log_file(c, date_line());
  write_log_file(c, "");
}

void update_dir_file(Cardomex& c) {
  if (c.working_directory.empty() || c.program_directory.empty()) return;
  const std::string name = c.program_directory + "cardomex.dir";
  std::string text;
  if (!trim(c.last_selected_file).empty()) {
    std::string file, dir;
    get_name_directory(c.last_selected_file, file, dir);
    c.working_directory = dir;
    text = trim(c.working_directory) + "\n" + file + "\n" + fortran_io::write_I(c.current_format, 4) + "\n";
  } else {
    text = trim(c.working_directory) + "\n";
  }
  // A file that cannot be opened is left as it is without a word; one that
  // opened and could not be written is reported.
  bool opened = false;
  const bool written = platform::replace_file(name, [&](std::ostream& out) {
    opened = true;
    return static_cast<bool>(out << text::latin1_from_utf8(text));
  });
  if (!written && opened)
    message(c, " Cardomex.dir can not be updated: please check the file properties !!", "Cardomex message:");
}

// A notice before the main window: on standard error, and in a box where
// somebody can answer it.
void startup_notice(const std::string& text, const std::string& title) {
  std::cerr << "cardomex: " << trim(text) << "\n";
  if (!nobody_to_answer()) rwkit::message_box(text, title);
}

// An allocation that failed ends the program, after the arrays are released.
[[noreturn]] void write_err(Cardomex& c, const std::string& name) {
  startup_notice("! Problem to allocate memory for \"" + trim(name) + "\" array: Program will be stop!",
                 "Cardomex message: memory allocation:");
  deallocate_arrays(c);
  std::exit(1);
}

}  // namespace

void note_settings_problems(const Cardomex& c) {
  // the settings fall back quietly to their defaults: no box, a note on
  // standard error only
  for (const std::string& p : c.settings_problems) std::cerr << "cardomex: settings: " << p << "\n";
}

bool read_dimensions(Cardomex& c) {
  // a variable set to blanks counts as not set
  const std::string suite = trim(platform::get_env("ZANDROVI").value_or(""));
  const std::string own = trim(platform::get_env("CARDOMEX").value_or(""));
  take_suite_directory(c);
  c.program_directory = with_slash(own.empty() ? suite : own);
  c.program_directory_set = !c.program_directory.empty();
  if (c.program_directory.empty()) {
    // a box for the user at the screen; scripted sessions run without the
    // variables and have the notice on standard error only
    const std::string text =
        " The CARDOMEX/ZANDROVI environment variable has not been set or activated (Close Cardomex and re-open it / "
        "Close your Windows and re-open it)";
    if (wkit::scripted()) std::cerr << "cardomex: " << trim(text) << "\n";
    else startup_notice(text, "Cardomex message:");
  }
  c.working_directory = with_slash(platform::current_directory());
  c.marbix_ini_file.clear(), c.treor_ini_file.clear();
  if (!c.program_directory.empty()) {
    const std::string dir_file = c.program_directory + "cardomex.dir";
    if (platform::file_exists(dir_file)) {
      std::ifstream in(dir_file);
      if (!in) {
        startup_notice(" Cardomex.dir file can not be open: please check the file properties !!", "Cardomex message:");
        return false;
      }
      std::string first;
      if (std::getline(in, first) && !trim(first).empty())
        c.working_directory = with_slash(cardomex_files::file_text(first));
      c.marbix_ini_file = c.working_directory + "wmarbix04.ini";
      c.treor_ini_file = c.working_directory + "wtreor90.ini";
    }
  }
  c.settings_file_name = c.working_directory + "cardomex.set";
  if (!platform::file_exists(c.settings_file_name) && !c.program_directory.empty())
    c.settings_file_name = c.program_directory + "cardomex.set";
  // not in the working folder: the program folder's, else none
  for (auto [file, name] : {std::pair{&c.marbix_ini_file, "wmarbix04.ini"}, std::pair{&c.treor_ini_file, "wtreor90.ini"}})
    if (!platform::file_exists(*file)) *file = c.program_directory.empty() ? std::string() : c.program_directory + name;
  c.settings_problems.clear();
  get_dimensions_arrays(c);
  return true;
}

void allocate_arrays(Cardomex& c) {
  const auto n = static_cast<std::size_t>(std::max(0, c.max_patterns));
  deallocate_arrays(c);
  try {
    c.pat.assign(n, Pattern{});
  } catch (const std::exception&) {
    write_err(c, "data_file_features");
  }
  try {
    c.style.assign(n, Plot_Style{});
  } catch (const std::exception&) {
    write_err(c, "pattern_features");
  }
  c.nb_patterns = c.nb_selected_patterns = c.nb_calculated_patterns = 0;
}

void deallocate_arrays(Cardomex& c) {
  std::vector<Pattern>().swap(c.pat);
  std::vector<Plot_Style>().swap(c.style);
}

void allocate_tmp_arrays(Cardomex& c) {
  const auto n = static_cast<std::size_t>(std::max(0, c.max_points));
  const std::pair<std::vector<float>*, std::size_t> reals[] = {{&c.tmp_ALOW, 100}, {&c.tmp_AHIGH, 100}, {&c.tmp_X, n},
                                                               {&c.tempo_X, n},    {&c.tmp_Y, n},       {&c.tempo_Y, n},
                                                               {&c.tmp_sigY, n}};
  const char* names[] = {"tmp_angle_min_zone_exclue", "tmp_angle_max_zone_exclue", "tmp_X", "tempo_X", "tmp_Y",
                         "tempo_Y", "tmp_sigY"};
  for (std::size_t k = 0; k < std::size(reals); ++k) {
    std::vector<float>().swap(*reals[k].first);
    try {
      reals[k].first->assign(reals[k].second, 0.0f);
    } catch (const std::exception&) {
      write_err(c, names[k]);
    }
  }
  std::vector<int>().swap(c.tmp_int);
  try {
    c.tmp_int.assign(n, 0);
  } catch (const std::exception&) {
    write_err(c, "tmp_int");
  }
}

void init_param(Cardomex& c) {
  mean_detector_number() = 1.0f;
  // The program folder again, from CARDOMEX alone (ZANDROVI served only the
  // start-up paths); without it the log goes to the current folder.
  const std::string own = trim(platform::get_env("CARDOMEX").value_or(""));
  take_suite_directory(c);
  c.program_directory = with_slash(own);
  c.program_directory_set = !own.empty();
  c.log_file_name = own.empty() ? std::string("cardomex.log") : c.program_directory + "cardomex.log";
  c.nb_patterns = c.nb_selected_patterns = c.nb_calculated_patterns = c.selected_pattern = 0;
  c.data_read_ok = false;
  // no file of the command line or being read; the next toggle of the
  // navigation buttons shows them
  c.command_line_plot = false;
  c.current_file.clear();
  c.navigation_toggle = 0;
  c.multi_column_read = c.file_list_mode = false;
  c.philips_multi_scan = false;
  c.x_is_2theta = true, c.x_is_tof = c.x_is_energy = false;
  c.gsas_x_unit = 0;  // the x unit of GSAS data decided again
  c.theta_min = c.theta_step = c.theta_max = 0;
  c.x_space = 1;
  c.title.clear(), c.buffer_title.clear();
  c.x_legend.clear(), c.y_legend.clear();
  c.legends_changed = false;
  c.x_legend_font_set = false;
  c.rietveld_plot = c.prf_main_program = false;
  c.header_features_read = false;
  c.multi_detector_data = false;
  c.multi_analyser_read = false;
  c.scan_series_read = c.scan_data = false;
  c.crystal_prf_plot = c.microstructure_plot = c.ass_plot = c.dlg.whp_plot = c.dlg.ass_plot = false;
  c.dlg.seq_hkl_plot = c.dlg.seq_param_plot = c.dlg.seq_dist_plot = c.dlg.seq_mic_plot = false;
  c.prf_phases = 0;
  c.refl_labels.clear();
  c.reflections_file_read = c.crystal_prf_plot = c.pgf_reflections = false;
  c.reflection_file_x.clear(), c.reflection_file_labels.clear(), c.pgf_reflection_texts.clear();
  c.pgf_reflection_pattern = c.marker_pattern = 0;
  c.prf_wavelength2 = 0;
  c.zoom_on = c.focus_active = c.range_from_command = false;
  c.initial_xmin = 1, c.initial_xmax = 0, c.initial_ymin = 1, c.initial_ymax = 0;
  c.y_scale_linear = true, c.y_scale_log = c.y_scale_sqrt = c.y_scale_iq2 = false;
  c.plot_order_positive = true;
  c.error_bars_on = false;
  c.plot_hidden_parts = true, c.zero_difference_line = false;
  c.shift_base_x = c.shift_base_y = -1, c.shift_3d_x = c.shift_3d_y = 0;
  c.shift_3d_total_x = c.shift_3d_total_y = 0;
  c.own_styles = false;
  c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = false;
  c.write_file_names = true;
  c.powder_toolbar_on = true;
  c.hkl_pair_toggle = c.prf_pair_toggle = c.dist_pair_toggle = 0;
  c.hkl_plotted = false;
  c.nb_background_points = c.nb_selected_points = 0;
  c.peak_list_on = c.peak_list_auto = false;
  c.gx.auto_first = c.gx.auto_last = c.gy.auto_first = c.gy.auto_last = true;
  c.gx.automatic = c.gy.automatic = true;  // the number of major intervals too
  for (auto& p : c.pat) p = Pattern{};
  // no pattern multiplied or offset yet (0 counts as a factor of 1)
  for (auto* v : {&c.calc.coef_mult_X, &c.calc.coef_mult_Y, &c.calc.total_coef_mult_X, &c.calc.total_coef_mult_Y,
                  &c.dlg.offset_x, &c.dlg.offset_y, &c.dlg.total_offset_X, &c.dlg.total_offset_Y})
    v->clear();
  // no resolution function read or calculated
  c.irf.irf_loaded = c.irf.irf_plot = c.irf.caglioti_plot = false;
  // no shift, excluded region, reference line or 3-D line of the earlier plot
  c.dlg.total_shift_x = c.dlg.total_shift_y = 0;
  c.dlg.nb_excluded_regions = 0, c.dlg.excluded_regions_on = false;
  c.dlg.draw_vertical_line = c.dlg.draw_horizontal_line = false;
  c.dlg.plot_3dlines = false;
  c.no_equi_f2_line = true;
  c.raw_data_plot = c.microstructure_plot = c.ass_plot = c.dlg.whp_plot = c.dlg.ass_plot = false;
  c.prf_series_numbered = c.prf_series_list = false;
  c.prf_series_index = c.prf_series_count = c.prf_series_last = 0;
  c.prf_file_list.clear();
  c.cif_profile_plot = false;
  c.gr_prf = false;
  c.vecteur_k.clear();
  // no file remembered (the settings reader takes the last one from cardomex.dir)
  for (std::string* f : {&c.last_selected_file, &c.selected_short_name, &c.prf_file_name, &c.last_data_file, &c.plot_file_name,
                         &c.last_raw_data_file, &c.last_profile_file, &c.last_format_m1_file, &c.bitmap_file,
                         &c.postscript_file, &c.hgl_file})
    f->clear();
  // every mouse tool off, no series of picked points held
  c.dlg.mouse_background_points = c.dlg.mouse_points = false;
  c.dlg.picking_background = c.dlg.picking_points = c.dlg.series_background = false;
  c.dlg.series_pattern = 0;
  c.calc.integration_mode = c.calc.crystallinity_mode = false;
  c.tof.fit_requested = false;
  if (c.cwl) c.cwl->fit_requested = c.cwl->add_peaks_mode = false;
  // the cell of the volume calculation and of the reflection generation
  c.cell_parameters = {10, 10, 10, 90, 90, 90};
  c.cell_volume = 1000;
  c.cif_block_index = 0;
  c.cif = {};
  c.current_format = 1;
  c.room_for_results = false;
  c.same_wavelength = false, c.common_wavelength = 0;
  c.wavelength_known = false, c.file_wavelength = 0;
  c.difference_offset = 0;
  // Shifts, offsets and tics of the settings; the settings reader, which
  // follows at start-up and at a reset, gives them back.
  c.shift_x = c.shift_y = c.offset_x = c.offset_y = 0;
  c.dlg.tics_shift = 20.0f, c.dlg.tics_interval = 1.0f, c.dlg.prf_diff_shift = 0.1875f;
  // the other settings with a start value of their own: the wavelengths in
  // use (copper), the first pattern's y scale, counts per second, the
  // command-file extension, the 3-D line step, the peak search's positions
  c.default_wavelength = 1.540598f, c.second_wavelength = 1.54439f;
  c.default_y_scale = 0;
  c.data_cps = false;
  c.command_file_extension = ".cmd";
  c.dlg.step_3dlines = 0;
  c.peak_search_write_2T = false;
  // the frame as at start: four sides, graduation texts on both axes, portrait
  c.write_x_graduations = c.write_y_graduations = true;
  c.dlg.draw_down_x_line = c.dlg.draw_up_x_line = c.dlg.draw_left_y_line = c.dlg.draw_right_y_line = true;
  c.dlg.landscape = false;
  c.printing = false;
  // no zero shift of the x scale, no shift in force, reference lines at 0
  c.dlg.zero_shift_z1 = c.dlg.zero_shift_z2 = c.dlg.zero_shift_z3 = 0;
  c.dlg.x_shift_applied = c.dlg.y_shift_applied = false;
  c.dlg.x_line_position = c.dlg.y_line_position = 0;
  c.dlg.color_3dlines = 0, c.dlg.pen_width_3dlines = 1;
  c.dlg.linear_fit_shown = false;
  // the dialogs' answers asked again
  c.dlg.diffractometer_choice = 0;
  c.dlg.peak_detection_mode = 1;  // the peak search's doublet choice
  c.dlg.same_for_all = c.dlg.only_one_file = c.dlg.multiply_one_file = false;
  c.dlg.color_changed = c.dlg.marker_changed = c.dlg.style_changed = c.dlg.pen_width_changed = false;
  c.dlg.x_min_save = c.dlg.x_max_save = c.dlg.x_step_save = 0;
  c.dlg.add_points_mode = c.dlg.remove_points_mode = false;
  c.dlg.selected_file = 1;
  c.dlg.auto_xmin = c.dlg.auto_xmax = c.dlg.auto_ymin = c.dlg.auto_ymax = true;
  c.prn_output = false;
  c.hklrama_stop = false;
  // REDO of the main program's run copies no .new file over its control file any more
  c.zandrovi_run.copy_source.clear(), c.zandrovi_run.copy_target.clear();
  // every section traced; no conversion coefficient or wavelength entered
  c.dlg.trace_section.assign(7, 1);
  c.dlg.nb_sections = c.dlg.section_number = 0;  // no section or counter selection made
  c.dlg.p1.clear();
  c.dlg.coef_ok = c.dlg.wavelength_ok = false;
  // the first 30 excluded regions cleared, no reflection text or mark left
  for (std::size_t k = 0; k < 30 && k < c.dlg.excluded_min.size(); ++k) c.dlg.excluded_min[k] = 0;
  for (std::size_t k = 0; k < 30 && k < c.dlg.excluded_max.size(); ++k) c.dlg.excluded_max[k] = 0;
  c.dlg.h_ref.clear(), c.mic_hkl.clear();
  c.dlg.write_indices = c.dlg.write_positions = c.dlg.write_dhkl = c.dlg.reflexion_comments = false;
  // no search result or centroid kept
  c.calc.search_peaks_on = c.calc.search_background_on = false, c.calc.search_pattern = c.calc.search_hidden = 0;
  c.calc.centroid_shown = false;
  // the names the selectors and the structure viewer start from (the
  // opening commands that reset before their selector keep their own name)
  for (std::string* f : {&c.pcr_file, &c.chosen_file, &c.cdmx_file_name, &c.last_xyn_file, &c.last_xyy_file,
                         &c.background_points_file, &c.selected_points_file, &c.sup_file_name, &c.peak_results_file,
                         &c.bank_file_name, &c.buffer_file_name, &c.xyy_file_name, &c.ykvx_file})
    f->clear();
  // the input files of the indexing programs and of the profile fitting
  Input_Files& inputs = input_files();
  inputs.marbix_file.clear(), inputs.treor_file.clear(), inputs.ito_file.clear(), inputs.sat_file.clear(), inputs.pik_file.clear();
  // the sequential browsers start on their first item, the intensity, the
  // external parameter as x; no series run is known: its data code, data
  // files and control file blank; the dialog offers the last numbers again
  Series_State& series = series_state();
  {
    const int first = series.first_numor, last = series.last_numor;
    keep_run_record(series, Series_State{});
    series.first_numor = first, series.last_numor = last;
  }
  series.selected_reflection = series.selected_distance = 0;
  series.hkl_quantity = "intensity";
  series.use_file_order = false;
  series.skip_background = true;
  series.table_read = false;
}

void definition_couleurs(Cardomex& c) {
  c.style.assign(static_cast<std::size_t>(c.max_patterns), Plot_Style{});
  for (int k = 0; k < c.max_patterns; ++k)
    c.style[k] = k < static_cast<int>(c.set_pattern.size()) ? c.set_pattern[k] : Plot_Style{};
  c.PRF_pattern = c.set_PRF_pattern;
  c.MIC_pattern = c.set_MIC_pattern;
  c.XRF_pattern = c.set_XRF_pattern;
  for (auto &f : c.fonts) f.handle = 0;
  c.x_legend_symbol_font.handle = 0;
}

void main_window_brush(Cardomex& c) {
  if (c.main_window) rwkit::set_window_brush(c.main_window, c.screen_color);
}

namespace {

void close_window(int& w) {
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = 0;
}

// Every window beside the main window and the log: the lists, reports,
// information and guide windows, the reading-data box and the scan stop box.
void close_secondary_windows(Cardomex& c) {
  for (int* w : {&c.info_window, &c.names_window, &c.gen_window, &c.sg_console_window, &c.sg_report_window,
                 &c.weight_window, &c.view_window, &c.reflections_list_window, &c.bragg_list_window,
                 &c.normalisation_window, &c.dlg.background_window, &c.dlg.points_window, &c.dlg.reflections_window,
                 &c.dlg.fit_reflections_window, &c.calc.peaks_window,
                 &c.calc.centroid_window, &c.calc.integration_window, &c.tof.fit_window, &c.tof.result_window,
                 &c.tof.linear_window, &c.irf.report_window})
    close_window(*w);
  if (c.cwl) close_window(c.cwl->lsq_window), close_window(c.cwl->result_window);
  c.file_names_window = false;
  check_menu_item(804, false);
  close_guide_windows();
  if (c.hklrama_box && rwkit::dialog_exists(c.hklrama_box)) rwkit::close_dialog(c.hklrama_box);
  if (c.hklrama_window && rwkit::notice_window_exists(c.hklrama_window)) rwkit::destroy_notice_window(c.hklrama_window);
  c.hklrama_box = c.hklrama_window = 0;
  if (c.main_window) rwkit::release_mouse(c.main_window);
  close_reading_data_box(c);
}

}  // namespace

void reinitialisation(Cardomex& c) {
  close_secondary_windows(c);
  cwl_reset_fit(c);
  // the folder and the last file go to cardomex.dir, which the settings
  // reader takes the working directory from again
  if (!trim(c.working_directory).empty() && !trim(c.program_directory).empty()) {
    std::string text = trim(c.working_directory) + "\n";
    if (!trim(c.last_selected_file).empty())
      text += trim(c.last_selected_file) + "\n" + fortran_io::write_I(c.current_format, 4) + "\n";
    cardomex_files::replace_text_file(c.program_directory + "cardomex.dir", text);
  }
  c.settings_problems.clear();
  get_dimensions_arrays(c);  // the capacities of the settings file in use
  const std::vector<std::string> dimension_problems = c.settings_problems;
  allocate_arrays(c);
  init_param(c);
  read_cardomex_set(c, false);
  c.settings_problems.insert(c.settings_problems.begin(), dimension_problems.begin(), dimension_problems.end());
  definition_couleurs(c);
  if (c.main_window) {
    // the start screen again, on the background of the settings read now
    main_window_brush(c);
    Cardomex* cp = &c;
    rwkit::set_paint_routine(c.main_window, [cp](rwkit::Target& t) { return introduction_proc(*cp, t); });
    c.plot_on_screen = false;
    general_status_bar(c);
    // the toolbars again as at start, with the links of the settings read
    // now: the navigation buttons hidden, their next toggle shows them
    powder_toolbar_definition(c);
    single_crystal_toolbar_definition(c);
    set_powder_toolbar(c);
    c.navigation_shown = false;
    redefinition_menus(c);
    // the redo button outlives the reset: it repeats the last outside command
    if (!trim(c.redo_command).empty()) update_toolbar_redo(c, c.redo_command);
  }
}

void rw_main(Cardomex& c, bool loop) {
  menu_definition(c);
  general_status_bar(c);
  powder_toolbar_definition(c);
  single_crystal_toolbar_definition(c);
  c.navigation_toggle = 1;
  rwkit::MainWindowSpec spec;
  spec.title = "Cardomex [Zandrovi Institute laboratories, North and South Telkora]";
  spec.menu = menu_tree();
  spec.status = status_layout();
  spec.status_count = 6;
  spec.toolbar = powder_toolbar();
  spec.left = c.main_window_position[0], spec.top = c.main_window_position[1];
  spec.width = c.main_window_position[2], spec.height = c.main_window_position[3];
  spec.cursor = rwkit::load_cursor(32512);
  spec.icon = rwkit::load_icon("cardomex_icon");
  spec.background = c.screen_color;
  Cardomex* cp = &c;
  spec.paint = [cp](rwkit::Target& t) { return introduction_proc(*cp, t); };
  spec.close = [cp](int window) { return shutdown_check(*cp, window); };
  spec.control = [cp](int id) { return rw_control(*cp, id); };
  c.main_window = rwkit::create_main_window(spec);
  rwkit::set_resize_routine(c.main_window, [cp](int) { redraw_plot(*cp); });
  if (c.log_window_on) write_banner(c);
  redefinition_menus(c);
  if (c.nb_patterns > 0) modification_menus(c);  // a plot of the command line
  prf_series_buttons(c);  // a profile file of a series given on the command line
  if (loop) rwkit::message_loop();
}

int shutdown_check(Cardomex& c, int window) {
  c.dialog_confirmed = true;
  if (window == c.main_window && !c.skip_exit_message) {
    const int a = rwkit::message_box("Do you really want to quit Cardomex?", "Cardomex message:",
                                     rwkit::add_bit_2(rwkit::MB_YESNO, rwkit::MB_ICONQUESTION));
    if (a != rwkit::IDYES) {
      c.dialog_confirmed = false;
      return 0;
    }
  }
  // points picked and not saved yet are offered for saving
  if (c.nb_background_points != 0) save_background_points(c);
  if (c.nb_selected_points != 0) save_selected_points(c);
  update_dir_file(c);
  // Only files this run made are removed.
  for (const auto& f : c.session_files) platform::delete_file(f);
  c.session_files.clear();
  if (c.log_window_on) {
    write_log_file(c, "> Quit Cardomex");
    write_log_file(c, date_line());
    write_log_file(c, "");
  }
  if (c.nb_patterns > 0) save_as_pgf(c, "last");
  c.stop_requested = true;
  rwkit::end_message_loop();
  return 1;
}

namespace {
// A keyword command file named alone on the command line.
bool keyword_run(const std::vector<std::string>& args) {
  if (args.size() != 1) return false;
  const std::string lower = l_case(platform::file_name_part(trim(args[0])));
  return lower.size() > 4 && lower.substr(lower.size() - 4) == ".cmd";
}
}  // namespace

int cardomex_main(Cardomex& c, const std::vector<std::string>& args) {
  // A keyword run that nobody watches starts the kit (fonts, the screen)
  // only at the first keyword that draws or opens a window.
  if (!(keyword_run(args) && nobody_to_answer()) && !rwkit::initialise_kit()) {
    std::cerr << "cardomex: " << rwkit::last_error() << "\n";
    return 2;
  }
  if (!read_dimensions(c)) return 2;
  allocate_arrays(c);
  allocate_tmp_arrays(c);
  init_param(c);
  std::vector<std::string> dimension_problems = c.settings_problems;
  read_cardomex_set(c, true);
  c.settings_problems.insert(c.settings_problems.begin(), dimension_problems.begin(), dimension_problems.end());
  definition_couleurs(c);
  note_settings_problems(c);
  ligne_commande(c, args);
  if (!c.command_line_plot && !c.command_file_mode) rw_main(c, true);
  return c.exit_status;
}

}  // namespace cardomex
