// The File menu's raw-data, microstructure, buffer, view, save and print
// commands, the (hkl) choice and the animation of scans, the two reloads and
// the profile-file (a powder CIF's blocks among them) and program buttons of
// the toolbar.
#include "plot-classic/shell/file_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "lib/io/pattern_files/pattern_files.h"
#include "main/model/directory_file.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/readers/buffer_files.h"
#include "plot-classic/readers/cif_profile.h"
#include "plot-classic/readers/counts_per_second.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::Value;

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// The file selector on `initial` in the working directory; the choice is
// split into the short name and the working directory.
bool choose(Cardomex& c, std::string& initial, const std::string& title, const std::vector<rwkit::FileFilter>& filters) {
  std::string file = initial;
  if (!rwkit::get_open_file_name(file, filters, title, c.working_directory)) return false;
  initial = file;
  c.current_file = c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  return true;
}

const char* const space_word[6] = {"", "2theta", "q", "d", "stl", "1sd"};

bool in_derived_space(const Cardomex& c) { return c.x_space >= 2 && c.x_space <= 5; }

bool scan_data(const Cardomex& c) { return c.scan_data; }
// The scans of one file of several; scans read one a file are browsed by file number.
bool scan_series(const Cardomex& c) { return c.scan_series_read && scan_data(c); }

bool irf_held(const Cardomex& c) { return c.irf.irf_loaded || c.irf.irf_plot || c.irf.caglioti_plot; }

void refresh_infos(Cardomex& c) {
  if (c.info_window && rwkit::window_exists(c.info_window)) rw_control(c, 116);
}

// After a read: no calculated curve, no peak or background search result held.
void zero_counters(Cardomex& c) {
  c.nb_calculated_patterns = 0;
  c.calc.search_peaks_on = c.calc.search_background_on = false;
  c.calc.search_pattern = c.calc.search_hidden = 0;
}

// A warning box with its own log line (the box's text differs from it).
void warn(Cardomex& c, const std::string& box, const std::string& log) {
  if (c.command_file_mode) std::fprintf(stderr, "cardomex: %s\n", box.c_str());
  if (!(c.command_file_mode && nobody_to_answer())) rwkit::message_box(box, "Cardomex Warning!");
  if (c.log_window_on) {
    write_log_file(c, log);
    write_log_file(c, " ");
  }
}

bool max_patterns_reached(Cardomex& c) {
  if (c.nb_patterns < c.max_patterns) return false;
  const std::string text = "!! Max_Patterns = " + fortran_io::write_I(c.max_patterns, 3) + " in Cardomex.set !!";
  warn(c, text, " => WARNING: " + text);
  return true;
}

bool xrdml_held(const Cardomex& c) {
  return c.nb_patterns > 0 && l_case(platform::file_extension(trim(c.pat[0].file.file_name))) == ".xrdml";
}

// ---- Open pattern file (101)

void open_pattern_file(Cardomex& c) {
  log_line(c, "> Open a data file:");
  // a microstructure plot, a single-crystal profile or single-crystal scans
  // take no pattern file beside them
  if (c.microstructure_plot || c.crystal_prf_plot || scan_data(c)) reinitialisation(c);
  if (max_patterns_reached(c)) return;
  c.room_for_results = c.nb_patterns + 2 <= c.max_patterns;
  File_Filter filter;
  c.current_format = 0;
  dialog_box_format(c, filter);
  if (c.dlg.numero_format == 0) return;
  const int format = c.dlg.numero_format;
  // A held plot, a profile plot too, takes the file beside it.
  if (c.nb_patterns > 0) {
    if (format == 100) {
      reinitialisation(c);
      c.room_for_results = c.nb_patterns + 1 <= c.max_patterns;
    } else if (format == 11 || format == 1 || format == 14 || !c.x_is_tof) {
      if (irf_held(c))
        return warn(c, "! Diffraction data can not be mixed with a IRF file: please Reset !",
                    " => ! Diffraction data can not be mixed with a IRF file: please Reset !");
    } else {
      return warn(c, "! Constant wavelength data cannot be mixed with time of flight data !",
                  " => ! Constant wavelength data can not be mixed with time of flight data !");
    }
  }
  // Blank: the format's own extensions; a cancelled choice starts there again.
  if (trim(c.pattern_file_name).empty()) c.pattern_file_name = filter.pattern;
  if (!choose(c, c.pattern_file_name, "Select a data file:",
              {{trim(filter.description), filter.pattern}, {"All files", "*"}})) {
    c.pattern_file_name.clear();
    return;
  }
  // The file is read in linear counts and 2theta; the held patterns go
  // there too and come back after.
  const int space = c.x_space;
  if (in_derived_space(c)) transf_x_space(c, space_word[space], "2theta");
  const bool was_log = c.y_scale_log, was_sqrt = c.y_scale_sqrt, was_q2 = c.y_scale_iq2;
  if (!c.y_scale_linear) linear_y_scale(c, "no_plot");
  c.current_format = format;
  if (c.log_window_on) {
    write_log_file(c, "          format:    " + ::text::rtrim(filter.description, " \t"));
    write_log_file(c, "          file name: " + trim(c.current_file));
  }
  create_reading_data_box(c, "read");
  lecture_fichier(c);
  if (space >= 2 && space <= 5) transf_x_space(c, "2theta", space_word[space]);
  if (c.data_read_ok && c.nb_patterns == 1) first_pattern_y_scale(c);
  if (was_log) log_y_scale(c, "no_plot");
  if (was_sqrt) sqrt_y_scale(c, "no_plot");
  if (was_q2) y_q2_scale(c, "no_plot");
  if (!c.data_read_ok) return close_reading_data_box(c);
  if (format == 14) c.bank_file_name = c.last_selected_file;
  create_reading_data_box(c, "process");
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  refresh_infos(c);
  zero_counters(c);
  modification_menus(c);
}

// ---- Open raw data file (102)

void open_raw_data_file(Cardomex& c) {
  log_line(c, "> Open a raw data file:");
  // A profile or microstructure plot, a single-crystal profile, a series of
  // scans or an XRDML file takes no raw data file beside it.
  if (c.microstructure_plot || c.crystal_prf_plot || c.rietveld_plot || scan_series(c)) reinitialisation(c);
  if (xrdml_held(c)) reinitialisation(c);
  if (max_patterns_reached(c)) return;
  c.room_for_results = c.nb_patterns + 2 <= c.max_patterns;
  File_Filter filter;
  c.current_format = 0;
  dialog_box_format_raw_data(c, filter);
  if (c.dlg.numero_format == 0) return;
  const int format = c.dlg.numero_format;
  if (c.nb_patterns > 0 && !c.x_is_tof && irf_held(c))
    return warn(c, "! Diffraction data can not be mixed with a IRF file: please Reset !",
                " => ! Diffraction data can not be mixed with a IRF file: please Reset !");
  if (c.nb_patterns > 0 && c.x_is_tof)
    return warn(c, "! Constant wavelength data cannot be mixed with time of flight data: please reset !",
                " => ! Constant wavelength data cannot be mixed with time of flight data: please reset !");
  if (trim(c.raw_file_name).empty()) c.raw_file_name = c.active_file_name;
  if (!choose(c, c.raw_file_name, "Select a data file:", {{trim(filter.description), filter.pattern}, {"All files", "*"}}))
    return;
  // The file is read in linear counts and 2theta; the held patterns go
  // there too (the scale first: Y(Q).Q2 is undone in Q) and come back after.
  const bool was_log = c.y_scale_log, was_sqrt = c.y_scale_sqrt, was_q2 = c.y_scale_iq2;
  if (!c.y_scale_linear) linear_y_scale(c, "no_plot");
  const int space = c.x_space;
  if (in_derived_space(c)) transf_x_space(c, space_word[space], "2theta");
  c.current_format = format;
  if (c.log_window_on) {
    write_log_file(c, "          format:    " + ::text::rtrim(filter.description, " \t"));
    write_log_file(c, "          file name: " + trim(c.current_file));
  }
  lecture_fichier(c);
  if (space >= 2 && space <= 5) transf_x_space(c, "2theta", space_word[space]);
  if (was_log) log_y_scale(c, "no_plot");
  if (was_sqrt) sqrt_y_scale(c, "no_plot");
  if (was_q2) y_q2_scale(c, "no_plot");
  if (!c.data_read_ok) return;
  c.raw_data_plot = true;
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  refresh_infos(c);
  if (format == 56 || format == 58) rwkit::change_menu_item_enable(123, true);
  zero_counters(c);
  modification_menus(c);
}

// ---- The four microstructure files (105-108)

struct Mic_Kind {
  int id;
  const char* log;
  rwkit::FileFilter filter;
  const char* title;
  int format;
};

const Mic_Kind mic_kinds[4] = {
    {105, "> Open a .MIC file (created by Zandrovi)", {"201: .MIC Zandrovi", "*.MIC;*.mic"},
     "Select a .MIC file (created by Zandrovi)", 201},
    {106, "> Open a WHP file:", {"202: Williamson Hall plot file", "*.WHP;*.whp"}, "Select a WHP file:", 202},
    {107, "> Open a ASS file:", {"203: Average Size-Strain plot file", "*.ASS;*.ass"}, "Select a ASS file:", 203},
    {108, "> Open a .IPC file (created by Cardomex)", {"204: .IPC Cardomex", "*.IPC;*.ipc"},
     "Select a .IPC file (created by Cardomex)", 204}};

void open_mic_file(Cardomex& c, int id) {
  const Mic_Kind& k = mic_kinds[id - 105];
  log_line(c, k.log);
  const bool whp = c.dlg.whp_plot, ass = c.dlg.ass_plot;
  const bool keep = id == 106 ? whp : id == 107 ? ass : whp || ass;
  if (!keep) reinitialisation(c);
  if (id != 107) {
    c.dlg.linear_fit_shown = false;
    if (c.tof.linear_window && rwkit::window_exists(c.tof.linear_window)) rwkit::destroy_window(c.tof.linear_window);
    c.tof.linear_window = 0;
  }
  if (!choose(c, c.mic_file_name[id - 105], k.title, {k.filter})) return;
  c.current_format = k.format;
  // the plot kind as it was: a failed WHP or ASS file does not change it
  const bool held_whp = c.dlg.whp_plot, held_ass = c.dlg.ass_plot, held_ass_plot = c.ass_plot;
  if (id == 105 || id == 108) {
    zdvrmic_dialog_box(c);
    if (!c.dlg.dialog_accepted) return;
  } else {
    c.dlg.whp_plot = id == 106, c.dlg.ass_plot = id == 107;
  }
  c.ass_plot = c.dlg.ass_plot;
  c.microstructure_plot = true;  // the reader's legends follow the plot kind
  lecture_mic_file(c);
  if (!c.data_read_ok) {
    c.microstructure_plot = c.nb_patterns > 0 && keep;
    if (id == 106 || id == 107) c.dlg.whp_plot = held_whp, c.dlg.ass_plot = held_ass, c.ass_plot = held_ass_plot;
    return;
  }
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  zero_counters(c);
  modification_menus(c);
}

// ---- Open buffer file (110)

void open_buffer_file(Cardomex& c) {
  log_line(c, "> Open a buffer file:");
  // a cancelled choice leaves the plot as it is; a file chosen replaces it
  std::string file = c.buffer_file_name;
  if (!rwkit::get_open_file_name(file, {{"Buffer file", "*.buf;*.BUF"}}, "Select a buffer file:", c.working_directory)) {
    c.file_list_mode = false;
    return;
  }
  reinitialisation(c);
  c.buffer_file_name = c.current_file = c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  log_line(c, "          buffer file name: " + trim(c.current_file));
  lecture_fichier_tampon(c);
  if (!c.data_read_ok) {
    c.file_list_mode = false;
    return;
  }
  File_Filter filter;
  c.current_format = 0;
  dialog_box_format(c, filter);
  if (c.dlg.numero_format == 0) {
    c.file_list_mode = false;
    return;
  }
  c.current_format = c.dlg.numero_format;
  log_line(c, "          format:    " + ::text::rtrim(filter.description, " \t"));
  read_listed_files(c, true);
  if (!c.data_read_ok) return;
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  modification_menus(c);
}

// ---- View file (115)

void view_file(Cardomex& c) {
  log_line(c, "> Open a file to view:");
  std::string file = c.last_selected_file;
  if (!rwkit::get_open_file_name(file, {{"All files", "*"}}, "Select a file:", c.working_directory)) return;
  c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  const int w = rwkit::create_window(trim(c.selected_short_name), 0.5, 0.05, 0.5, 0.5, file,
                                     rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier new", 8));
  log_line(c, "          file name: " + trim(file));
  c.view_window = w;
  if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
}

// ---- Save Sup file (117), single scans (123), Print (130)

void save_sup(Cardomex& c) {
  if (c.nb_calculated_patterns == 1) save_as_sup_file(c, c.nb_patterns + 1);
  else if (c.nb_selected_patterns == 1) save_as_sup_file(c, c.selected_pattern);
}

void print_plot(Cardomex& c) {
  log_line(c, "> Print current plot");
  if (c.nb_patterns == 0) return warning_no_file(c);
  rwkit::Target t;
  if (!rwkit::start_print(c.main_window, t)) return;  // the printer dialog was cancelled
  c.printing = true;
  plot_patterns(c, t);
  c.printing = false;
  if (!rwkit::end_print(t)) message(c, "! The plot could not be printed: " + rwkit::last_error(), "Cardomex message: ");
}

// ---- Reload data file (613)

// The data file named in the header of a peak-fitting result file: its
// name after the first ":" of line 2, its format after the ":" of line 3.
bool xrf_data_file(Cardomex& c, const std::string& xrf, std::string& name, int& format) {
  std::ifstream in(xrf, std::ios::binary);
  std::string l1, l2, l3;
  if (!in || !std::getline(in, l1) || !std::getline(in, l2) || !std::getline(in, l3)) {
    message(c, "! ERROR OPENING THE " + xrf + " FILE !", "Cardomex message: ");
    return false;
  }
  const auto a = l2.find(':'), b = l3.find(':');
  if (a == std::string::npos || b == std::string::npos || !read_int(trim(l3.substr(b + 1)), format)) {
    message(c, "! No data file named in the header of " + xrf + " (lines 2 and 3) !", "Cardomex message: ");
    return false;
  }
  name = trim(l2.substr(a + 1));
  // A name without folder lies beside the result file.
  if (!name.empty() && name[0] != '/' && !platform::file_exists(name))
    name = platform::folder_part(xrf) + name;
  return true;
}

void reload_data_file(Cardomex& c) {
  log_line(c, "> Reload data file");
  const bool xrf = c.rietveld_plot && c.nb_patterns > 0 && c.pat[0].file.format_number == 100;
  if (xrf) {
    std::string name;
    int format = 0;
    if (!xrf_data_file(c, trim(c.pat[0].file.file_name), name, format)) return;
    c.active_file_name = name, c.active_file_format = format;
    c.active_short_name = trim(c.selected_short_name);
  } else {
    std::string name = c.cwl ? trim(c.cwl->fit_data_file) : std::string();
    int format = c.cwl ? c.cwl->fit_data_format : 0;
    if (name.empty()) name = trim(c.tof.fit_data_file), format = c.tof.fit_data_format;
    // a pattern chosen alone since the last fit began is the one read again
    const Cardomex::Reload_Choice& chosen = c.reload_choice;
    if (!chosen.file.empty() && chosen.fit_file == name) name = chosen.file, format = chosen.format;
    if (name.empty() && c.nb_patterns > 0) {  // no fit yet: the file of the pattern shown
      const Pattern& p = c.pat[std::clamp(c.selected_pattern, 1, c.nb_patterns) - 1];
      name = trim(p.file.file_name), format = p.file.format_number;
    }
    c.active_file_name = name, c.active_file_format = format;
  }
  if (trim(c.active_file_name).empty()) return warning_no_file(c);
  const float w1 = c.default_wavelength, w2 = c.second_wavelength, ratio = c.lambda_ratio;
  const bool numbered = c.nb_patterns > 0 && c.pat[0].file.format_number == 14;
  const bool scans = scan_data(c);
  const int selected = c.selected_pattern;
  if (numbered && !trim(c.bank_file_name).empty()) c.active_file_name = c.bank_file_name;
  if (scans && !trim(c.raw_file_name).empty()) c.active_file_name = c.raw_file_name;
  const int nb_excluded = c.dlg.nb_excluded_regions;
  const bool excluded_on = c.dlg.excluded_regions_on;
  const std::vector<float> excluded_min = c.dlg.excluded_min, excluded_max = c.dlg.excluded_max;
  const Resolution_State irf = c.irf;  // the resolution function goes on with the data
  const std::string bank_file = c.bank_file_name;
  reinitialisation(c);
  c.irf = irf;
  c.scan_data = scans;  // the scans are read again as scans
  if (numbered) c.bank_file_name = bank_file;  // the data-bank file stays the one Reload reads
  // the resolution file is read again: an edit since the fit counts
  if (!trim(c.irf.irf_file).empty()) read_irf_file(c, "no");
  c.current_format = c.active_file_format;
  c.current_file = trim(c.active_file_name);
  c.pattern_file_name = c.current_file;  // Open pattern file starts on it
  c.selected_short_name = c.active_short_name;
  c.default_wavelength = w1, c.second_wavelength = w2, c.lambda_ratio = ratio;
  // Data banks and scans keep no excluded region; the others keep theirs.
  c.dlg.nb_excluded_regions = numbered || scans ? 0 : nb_excluded;
  c.dlg.excluded_regions_on = numbered || scans ? false : excluded_on;
  if (!numbered && !scans) c.dlg.excluded_min = excluded_min, c.dlg.excluded_max = excluded_max;
  if (c.log_window_on) {
    write_log_file(c, "          format   :   " + std::to_string(c.current_format));
    write_log_file(c, "          file name: " + trim(c.current_file));
  }
  const bool copy_kept = !numbered && !scans && c.saved_first.nombre_de_points > 0 &&
                         trim(c.saved_first.file.file_name) == trim(c.active_file_name);
  if (copy_kept) {
    yelbrick_file_features(c);
  } else {
    // No copy of this file is held (a result file opened by itself): it is read.
    c.selected_pattern = selected;
    if (c.current_format >= 100 && c.current_format <= 106) lecture_rietveld_file(c);
    else if (c.current_format == -2) lecture_fichier_xyy(c);
    else lecture_fichier(c);
    if (scans && c.data_read_ok && c.nb_patterns > 1) {
      c.selected_pattern = std::clamp(selected, 1, c.nb_patterns);
      get_num_file_on_screen_features(c);
    }
  }
  if (!c.data_read_ok) return;
  c.room_for_results = c.nb_patterns + 1 < c.max_patterns;
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  modification_menus(c);
}

// ---- Reload PRF file (703)

void effacer_ecran(Cardomex& c) {
  c.navigation_toggle = 1;
  c.hkl_pair_toggle = c.prf_pair_toggle = c.dist_pair_toggle = 1;
  modif_powder_toolbar(c);
  modif_toolbar(c, "hkl");
  modif_toolbar(c, "prf");
  modif_toolbar(c, "dist");
  c.navigation_shown = false;
  if (!c.main_window) return;
  rwkit::Target t;
  rwkit::start_autopaint(c.main_window, t);
  rwkit::end_autopaint(t);
  c.plot_on_screen = false;
}

void reload_prf_file(Cardomex& c) {
  log_line(c, "> Reload PRF file");
  // a reload that failed leaves no pattern but the file's name: it is tried again
  const std::string file = c.pat.empty() ? std::string() : trim(c.pat[0].file.file_name);
  if (!c.rietveld_plot || file.empty()) return warning_no_file(c);
  const int format = c.pat[0].file.format_number;
  effacer_ecran(c);
  c.nb_patterns = 0;
  if (c.prf_main_program) c.current_format = 101;
  else if (format >= 100 && format <= 106) c.current_format = format;
  c.current_file = file;
  if (c.log_window_on) {
    write_log_file(c, "          format   :   " + std::to_string(c.current_format));
    write_log_file(c, "          file name: " + file);
  }
  lecture_rietveld_file(c);
  if (!c.data_read_ok) return;
  dessin(c);
  prf_series_buttons(c);  // the screen was cleared; a series (a CIF's blocks among them) still holds
  modification_menus(c);
}

// ---- Profile-file series (2015, 2016) and Open PRF (2017)

int prf_reader_format(const Cardomex& c) { return c.prf_format == 102 ? 102 : 101; }

void show_prf_buttons(Cardomex& c) {
  if (c.main_window && c.prf_pair_toggle == 0) modif_toolbar(c, "prf");
}


void read_series_file(Cardomex& c) {
  if (!platform::file_exists(c.current_file)) {
    message(c, " ! The " + trim(c.current_file) + "doesn't exist !", "Cardomex message: ");
    return;
  }
  lecture_rietveld_file(c);
  if (!c.data_read_ok) return;
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  show_prf_buttons(c);
  modification_menus(c);
}

void log_series(Cardomex& c, int id) {
  if (!c.log_window_on) return;
  write_log_file(c, id == 2015 ? "> Load previous PRF file" : "> Load next PRF file");
  write_log_file(c, "          format   :   " + std::to_string(c.current_format));
  write_log_file(c, "          file name: " + trim(c.current_file));
}

// The diffractograms of a powder CIF, in the intensity scale shown.
void step_cif_series(Cardomex& c, int id, int next) {
  log_series(c, id);
  c.prf_series_index = next;
  if (!read_cif_block(c, next)) return;  // named; the next button goes on past it
  // The block comes in linear counts.
  const bool was_log = c.y_scale_log, was_sqrt = c.y_scale_sqrt, was_q2 = c.y_scale_iq2;
  c.y_scale_linear = true, c.y_scale_log = c.y_scale_sqrt = c.y_scale_iq2 = false;
  if (was_log) log_y_scale(c, "no_plot");
  if (was_sqrt) sqrt_y_scale(c, "no_plot");
  if (was_q2) y_q2_scale(c, "no_plot");
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  refresh_infos(c);
  modification_menus(c);
}

void step_prf_series(Cardomex& c, int id) {
  const int step = id == 2015 ? -1 : 1;
  if (!c.prf_series_numbered) {
    const int next = c.prf_series_index + step;
    if (!c.prf_series_list || next < 1 || next > c.prf_series_count ||
        next > static_cast<int>(c.prf_file_list.size()))
      return;
    const std::vector<std::string> list = c.prf_file_list;
    const int count = c.prf_series_count;
    reinitialisation(c);
    c.prf_file_list = list, c.prf_series_index = next, c.prf_series_count = count;
    c.current_format = id == 2015 ? 101 : prf_reader_format(c);
    c.prf_series_list = true;
    c.current_file = list[static_cast<std::size_t>(next - 1)];
    log_series(c, id);
    return read_series_file(c);
  }
  const int next = c.prf_series_index + step;
  if (next < 1 || next > c.prf_series_last || c.nb_patterns == 0) return;
  if (c.cif_profile_plot) return step_cif_series(c, id, next);
  // The step is logged on the file shown, then again on the file it reads.
  log_series(c, id);
  // run_3.prf becomes run_2.prf on previous: the part up to the last "_",
  // the new number, the part from the last ".".
  const std::string old = trim(c.pat[0].file.file_name);
  const auto u = old.rfind('_'), dot = old.rfind('.');
  if (u == std::string::npos || dot == std::string::npos || dot < u) return;
  const std::string name = old.substr(0, u + 1) + std::to_string(next) + old.substr(dot);
  const int last = c.prf_series_last;
  reinitialisation(c);
  c.prf_series_index = next, c.prf_series_last = last;
  c.current_format = 101;
  c.current_file = name;
  c.prf_series_numbered = true;
  log_series(c, id);
  read_series_file(c);
}

void open_prf(Cardomex& c) {
  log_line(c, "> Open a .PRF file:");
  reinitialisation(c);
  const int format = prf_reader_format(c);
  const auto& table = format_table(2);
  const auto entry = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == format; });
  c.current_format = format;
  const bool main = format == 101;
  c.prf_main_program = main;
  c.dlg.rietveld_kind[format - 100] = 1;
  const File_Filter& f = entry->second;
  const std::string pattern = f.pattern + ";" + l_case(f.pattern);
  // the selector starts on the last name of Open Rietveld/profile file
  if (!choose(c, c.rietveld_file_name, main ? "Select a Zandrovi .PRF file :" : "Select a Jana2000/2006 .PRF file :",
              {{trim(f.description), pattern}}))
    return;
  c.current_format = format;
  lecture_rietveld_file(c);
  if (c.data_read_ok) {
    c.zoom_on = c.range_from_command = false;
    dessin(c);
  }
  zero_counters(c);
  modification_menus(c);
}

// ---- Lumidor, the Zandrovi toolbar and Sorvinel (2020-2022)

// A program of the suite: beside the settings' program directory when it is
// there, else by its name on the PATH.
std::string suite_program(const Cardomex& c, const std::string& name) {
  std::string dir = trim(c.program_directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  if (!dir.empty() && platform::file_exists(dir + name)) return dir + name;
  return name;
}

bool installed(const std::string& program) {
  return program.find('/') != std::string::npos ? platform::file_exists(program) : platform::program_on_path(program);
}

}  // namespace

std::string fit_file_in_use(const Cardomex& c) {
  const std::string cwl = c.cwl ? trim(c.cwl->fit_data_file) : std::string();
  return cwl.empty() ? trim(c.tof.fit_data_file) : cwl;
}

// The structure viewer on the scene file of the last run ("auto": only when it
// exists, without a question) or on one the user chooses.
void launch_lumidor(Cardomex& c, const std::string& mode) {
  std::string code;
  const std::string z = trim(platform::get_env("ZANDROVI").value_or(""));
  const std::string dir_file = z.empty() ? "" : Job_Directory_File::Directory_File_Path();
  Job_Directory_File::Directory_Record r;
  if (!dir_file.empty() && platform::file_exists(dir_file) && Job_Directory_File::Read_Directory_File(dir_file, r)) {
    c.working_directory = r.Working_Directory;
    code = trim(r.Last_Job);
  }
  std::string folder = trim(c.working_directory);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string scene = folder + code + "1.ykvx";
  const std::string viewer = suite_program(c, "lumidor");
  if (mode == "auto") {
    if (trim(c.ykvx_file).empty()) {
      c.ykvx_file = scene;
      if (!platform::file_exists(scene)) return;
    }
  } else {
    const bool chosen = !trim(c.ykvx_file).empty();
    if (!chosen) c.ykvx_file = scene;
    if (!chosen && !platform::file_exists(scene)) {
      if (!installed(viewer) || !platform::start_program({viewer}, c.working_directory).ok)
        message(c, "Program can not be launched : Is 'lumidor' really exists?", "Cardomex warning :");
      return;
    }
    std::string file = c.ykvx_file;
    if (!rwkit::get_open_file_name(file, {{"YKVX files for Lumidor", "*.YKVX;*.ykvx"}}, "Select Lumidor file",
                                   c.working_directory))
      return;
    c.ykvx_file = file;
  }
  const std::string file = trim(c.ykvx_file);
  c.redo_command = "lumidor " + file;
  c.redo_argv = {viewer, file};
  c.redo_folder.clear();
  update_toolbar_redo(c, c.redo_command);
  if (installed(viewer)) platform::start_program({viewer, file}, c.working_directory);
}

namespace {

}  // namespace

// ---- Writers

bool save_as_sup_file(Cardomex& c, int k) {
  if (k < 1 || k > static_cast<int>(c.pat.size())) return false;  // a pattern of no points: the header alone
  // the name chosen in the previous save of this kind is proposed
  std::string path = c.sup_file_name;
  if (!rwkit::get_save_file_name(path, {{"Save data in a file (XY format)", "*.*"}},
                                 "Select a file name to save the data:", c.working_directory) ||
      trim(path).empty())
    return false;
  path = trim(path);
  if (platform::file_name_part(path).find('.') == std::string::npos) path += ".XY";
  c.sup_file_name = path;
  get_name_directory(path, c.selected_short_name, c.working_directory);
  const std::string name = trim(c.selected_short_name);
  const Pattern& p = c.pat[k - 1];
  const std::string operation = trim(c.calc.extra_curve_label);
  const std::vector<std::string> h = {"! " + operation, "!", "! Saved as Sup. File in Cardomex",
                                      "! Saved in Directory: " + trim(c.working_directory), "! File: " + name,
                                      "!" + std::string(80, '-')};
  // the sigmas while the sigma arrays are kept
  const bool sig = p.sigma && c.use_sigmas && static_cast<int>(p.sigY.size()) >= p.nombre_de_points;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < p.nombre_de_points; ++i)
    rows.push_back(sig ? std::vector<Value>{Value{p.X[i]}, Value{p.Y[i]}, Value{p.sigY[i]}}
                       : std::vector<Value>{Value{p.X[i]}, Value{p.Y[i]}});
  if (!TELK_Pattern_Files::Write_Pattern_Columns(path, cardomex_files::latin1_lines(h),
                                                 sig ? "(10X,3(2X,F15.5))" : "(10X,2(2X,F15.5))", rows)) {
    message(c, "! The " + path + " file could not be written:" + trim(TELK_Pattern_Files::ERR_Patt_Mess) + " !",
            "Cardomex message: ");
    return false;
  }
  if (c.log_window_on) {
    write_log_file(c, "> Save data in \"" + name + "\" file");
    write_log_file(c, std::string(10, ' ') + operation);
  }
  message(c, "The " + name + " has been created", "Cardomex message:");
  return true;
}

std::vector<std::string> save_as_single_scans(Cardomex& c) {
  // every pattern held, each as a scan of its own
  const std::string data = c.pat.empty() ? std::string() : trim(c.pat[0].file.file_name);
  const auto split = platform::split_path(data);
  const auto dot = split.name.rfind('.');
  // a name without a dot has an empty stem, as the XY export's
  const std::string base = split.folder + (dot == std::string::npos ? std::string() : split.name.substr(0, dot));
  if (!split.folder.empty()) c.working_directory = split.folder;
  const int digits = static_cast<int>(std::to_string(c.nb_patterns).size());
  std::vector<std::string> names, list;
  auto fail = [&](const std::string& name) {
    message(c, "! The " + name + " file could not be written:" + trim(TELK_Pattern_Files::ERR_Patt_Mess) + " !",
            "Cardomex message: ");
  };
  for (int j = 1; j <= c.nb_patterns; ++j) {
    const Pattern& p = c.pat[j - 1];
    const float w = p.longueur_d_onde > 1e-6f ? p.longueur_d_onde : c.default_wavelength;
    std::string number = std::to_string(j);
    number = std::string(static_cast<std::size_t>(digits) - number.size(), '0') + number;
    const std::string name = base + "_s" + number + ".dat";
    std::vector<std::string> h = {
        "! File created by Cardomex ",
        "! INITIAL .UXD FILE: " + data,
        fortran_io::format("(A,I4)", {Value{std::string("! SCAN #:            ")}, Value{static_cast<long long>(j)}}),
        "! ZANDROVI format:   INSTRM_10 (X,Y,sig)",
        "! DATE:              " + trim(measure_date()),
        "! SAMPLE:            " + trim(c.title),
        "! DIFFRACTOMETER:    ",
        fortran_io::format("(A,3(2X,F10.5))", {Value{std::string("! WAVE (A):          ")}, Value{w},
                                               Value{c.second_wavelength}, Value{c.lambda_ratio}})};
    if (p.temperature > 0.01f)
      h.push_back(fortran_io::format("(A,F7.2)", {Value{std::string("! TEMPERATURE        ")}, Value{p.temperature}}));
    h.push_back(fortran_io::format("(A,I6)", {Value{std::string("! NUMBER OF DATA:    ")}, Value{static_cast<long long>(p.nombre_de_points)}}));
    h.push_back("! ");
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < p.nombre_de_points; ++i) rows.push_back({Value{p.X[i]}, Value{p.Y[i]}, Value{p.sigY[i]}});
    if (!TELK_Pattern_Files::Write_Pattern_Columns(name, cardomex_files::latin1_lines(h), "(1X,3F15.5)", rows)) {
      fail(name);
      return names;
    }
    names.push_back(name);
    const std::string bare = platform::file_name_part(name);
    list.push_back(p.temperature > 0.01f ? fortran_io::format("(A,5X,F7.2)", {Value{bare}, Value{p.temperature}}) : bare);
  }
  // The list names the scan files that lie beside it.
  if (!TELK_Pattern_Files::Write_Pattern_Columns(base + "_scans.buf", cardomex_files::latin1_lines(list), "(A)", {})) {
    fail(base + "_scans.buf");
    return names;
  }
  message(c, fortran_io::write_I(static_cast<long long>(names.size()), 4) +
                 " individual scan files have been created (INSTRM10 format).",
          "Cardomex message:");
  return names;
}

// ---- Single-crystal scans

void get_num_file_on_screen_features(Cardomex& c) {
  const int s = c.selected_pattern;
  if (s < 1 || s > c.nb_patterns) return;
  if (c.scan_series_read) {
    c.nb_selected_patterns = 1;
    for (int k = 1; k <= c.nb_patterns; ++k) c.pat[k - 1].trace_pattern = k == s;
    if (s - 1 < static_cast<int>(c.style.size())) {
      Plot_Style st = c.style[static_cast<std::size_t>(s - 1)];
      st.colour = 255;
      set_program_style(c, s, st);
    }
  }
  Pattern& p = c.pat[s - 1];
  p.sigma = true;
  c.title = trim(p.file.extra_text);
  c.saved_first = p;
  c.saved_x_is_tof = c.x_is_tof, c.saved_x_is_2theta = c.x_is_2theta, c.saved_title = c.title;
  c.active_file_format = p.file.format_number;
  c.active_file_name = p.file.file_name;
  c.active_short_name = platform::file_name_part(trim(c.last_selected_file));
}

void plot_another_hkl(Cardomex& c, int step, int& finished) {
  if (scan_series(c)) {
    c.selected_pattern = std::clamp(c.selected_pattern + step, 1, c.nb_patterns);
    get_num_file_on_screen_features(c);
    dessin(c);
    return;
  }
  // One scan a file: scan.009 is followed by scan.010, scan.099 by scan.100.
  const std::string old = c.current_file;
  const auto dot = old.find('.', old.rfind('/') == std::string::npos ? 0 : old.rfind('/') + 1);
  if (dot == std::string::npos) return;
  int number = 0;
  if (!read_int(old.substr(dot + 1), number)) {
    finished = 1;
    return;
  }
  const int next = number + step;
  if (next < 0 || next > 999) {
    finished = 1;
    return;
  }
  const std::string digits = std::to_string(next);
  const std::string name = old.substr(0, dot + 1) + std::string(3 - digits.size(), '0') + digits;
  if (!platform::file_exists(name)) {
    finished = 1;
    return;
  }
  finished = 0;
  c.current_file = name;
  c.nb_patterns = c.nb_selected_patterns = 0;
  c.current_format = 57;
  lecture_fichier(c);
  // a file that does not read leaves the plot empty, and drawn so
  if (c.data_read_ok) c.zoom_on = c.range_from_command = false;
  dessin(c);
  refresh_infos(c);
  zero_counters(c);
}

void select_hkl_dialog_box(Cardomex& c, int& choice) {
  std::vector<std::string> labels;
  for (int k = 1; k <= c.nb_patterns; ++k) labels.push_back(trim(c.pat[k - 1].file.short_name));
  rwkit::DialogItems d(3);
  rwkit::set_dialog_item(d[0], rwkit::LIST_BOX, "", rwkit::KitSize, rwkit::KitSize, rwkit::KitSize, rwkit::KitSize,
                         {.font = rwkit::DialogFont{"Courier New", 10},
                          .state = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns)),
                          .entries = labels});
  rwkit::set_dialog_item(d[1], rwkit::OK_BUTTON, "OK");
  rwkit::set_dialog_item(d[2], rwkit::CANCEL_BUTTON, "Cancel");
  c.dialog_confirmed = false;
  if (rwkit::dialog_box(d, {"Select reflexion to plot:"}) != 1) return;
  const int k = d[0].options.state;
  if (k < 1 || k > static_cast<int>(labels.size())) return;
  // "#3 (   1   0  -2)": the number after the "#" of the first word
  const std::string word = free_items(labels[static_cast<std::size_t>(k - 1)]).empty()
                               ? std::string()
                               : free_items(labels[static_cast<std::size_t>(k - 1)])[0];
  if (word.size() < 2 || !read_int(word.substr(1), choice)) return;
  c.dialog_confirmed = true;
}

void select_hkl_reflexion(Cardomex& c) {
  if (!scan_data(c)) return warning_no_file(c);
  int choice = 0;
  select_hkl_dialog_box(c, choice);
  if (!c.dialog_confirmed) return;
  int finished = 0;
  plot_another_hkl(c, choice - c.selected_pattern, finished);
}

// ---- The animation of the scans (2031-2033)

namespace {

void close_stop_box(Cardomex& c) {
  if (c.hklrama_box && rwkit::dialog_exists(c.hklrama_box)) rwkit::close_dialog(c.hklrama_box);
  if (c.hklrama_window && rwkit::notice_window_exists(c.hklrama_window)) rwkit::destroy_notice_window(c.hklrama_window);
  c.hklrama_box = c.hklrama_window = 0;
}

void open_stop_box(Cardomex& c) {
  c.hklrama_window = rwkit::create_notice_window();
  c.hklrama_items.assign(1, rwkit::DialogItem{});
  Cardomex* cp = &c;
  rwkit::set_dialog_item(c.hklrama_items[0], rwkit::CALLBACK_BUTTON, "Stop HKLrama", rwkit::KitSize, rwkit::KitSize,
                         rwkit::KitSize, rwkit::KitSize, {.callback = [cp](int, rwkit::DialogItems&, int) {
                           proc_stop_hklrama(*cp);
                           return 1;
                         }});
  rwkit::DialogSetting s;
  s.title = "HKLrama";
  s.parent = c.hklrama_window;
  c.hklrama_box = rwkit::dialog_box_modeless(c.hklrama_items, s);
}

}  // namespace

void hklrama(Cardomex& c, const std::string& word) {
  c.hklrama_stop = false;
  if (word == "stop") {
    c.hklrama_step = 0;  // a running animation stays on its scan
    return;
  }
  c.hklrama_step = word == "rewind" ? -1 : 1;
  if (!scan_data(c)) return warning_no_file(c);
  int finished = 0;
  for (bool first = true;; first = false) {
    plot_another_hkl(c, c.hklrama_step, finished);
    if (first) {
      close_stop_box(c);  // the box of an animation this one interrupts
      open_stop_box(c);
    }
    if (c.hklrama_stop) break;
    wait(1.0f);  // the last file shown too stays its second on the screen
    // No further file, stopped meanwhile (the button, or the box's window
    // closed), the program closing, or the scans gone (a reset, another file).
    if (finished != 0 || c.hklrama_stop || !rwkit::notice_window_exists(c.hklrama_window) || c.stop_requested ||
        !scan_data(c))
      break;
  }
  close_stop_box(c);
}

// Called by the box's own button: the box is closed now and its window,
// which holds the button, by the animation once the button has returned.
void proc_stop_hklrama(Cardomex& c) {
  if (c.hklrama_box && rwkit::dialog_exists(c.hklrama_box)) rwkit::close_dialog(c.hklrama_box);
  c.hklrama_box = 0;
  c.hklrama_stop = true;
}

void yelbrick_file_features(Cardomex& c) {
  const bool scans = c.scan_data;
  c.nb_patterns = 1;
  if (!scans) c.selected_pattern = 1;
  c.nb_selected_patterns = c.selected_pattern;
  Pattern& p = c.pat[0];
  p = c.saved_first;
  p.trace_pattern = true;
  c.data_read_ok = true;
  p.file.file_name = c.active_file_name;
  get_name_directory(p.file.file_name, p.file.short_name, c.working_directory);
  c.x_is_2theta = c.saved_x_is_2theta;  // false for a phi or omega scan
  c.x_is_tof = c.saved_x_is_tof;
  c.x_space = 1;
  definition_legendes(c);
  c.title = c.saved_title;
}

// ---- Profile-file series

void dir_prf_files(Cardomex& c) {
  if (!c.rietveld_plot || c.nb_patterns == 0) {
    c.prf_file_list.clear();
    c.prf_series_list = false;
    c.prf_series_index = c.prf_series_count = 0;
    return;
  }
  dir_prf_files(c, trim(c.pat[0].file.file_name));
}

void dir_prf_files(Cardomex& c, const std::string& file) {
  c.prf_file_list.clear();
  c.prf_series_list = false;
  c.prf_series_index = c.prf_series_count = 0;
  std::string folder = platform::folder_part(file);
  std::vector<std::string> names;
  for (const auto& f : rwkit::list_files((folder.empty() ? std::string("./") : folder) + "*.prf")) names.push_back(f);
  for (const auto& f : rwkit::list_files((folder.empty() ? std::string("./") : folder) + "*.PRF")) names.push_back(f);
  for (auto& n : names)
    if (folder.empty() && n.rfind("./", 0) == 0) n = n.substr(2);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto at = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
    return platform::file_name_part(n) == platform::file_name_part(file);
  });
  if (names.size() < 2) return;
  c.prf_file_list = names;
  c.prf_series_count = static_cast<int>(names.size());
  // a file outside the list stands before its first file
  c.prf_series_index = at == names.end() ? 0 : static_cast<int>(at - names.begin()) + 1;
  c.prf_series_list = true;
  show_prf_buttons(c);
}

void numbered_prf_series(Cardomex& c) {
  c.prf_series_numbered = false;
  if (!c.rietveld_plot || c.nb_patterns == 0) return;
  const std::string file = trim(c.pat[0].file.file_name);
  const auto u = file.rfind('_'), dot = file.rfind('.');
  int number = 0;
  if (u == std::string::npos || dot == std::string::npos || dot < u || !read_int(file.substr(u + 1, dot - u - 1), number))
    return;
  int last = number;
  while (platform::file_exists(file.substr(0, u + 1) + std::to_string(last + 1) + file.substr(dot))) ++last;
  if (last < 2 && number < 2) return;
  c.prf_series_numbered = true;
  c.prf_series_index = number;
  c.prf_series_last = last;
  show_prf_buttons(c);
}

void prf_series_buttons(Cardomex& c) {
  if (c.prf_series_list || c.prf_series_numbered) show_prf_buttons(c);
}

int drag_proc(int, rwkit::Point, rwkit::Point, int window, rwkit::Rect, int) {
  rwkit::copy_to_clipboard(window);
  rwkit::cancel_drag_mark(window);
  return 0;
}

bool file_menu_command(Cardomex& c, int id) {
  switch (id) {
    case 101: open_pattern_file(c); return true;
    case 102: open_raw_data_file(c); return true;
    case 105: case 106: case 107: case 108: open_mic_file(c, id); return true;
    case 110: open_buffer_file(c); return true;
    case 115: view_file(c); return true;
    case 117: save_sup(c); return true;
    case 123: save_as_single_scans(c); return true;
    case 130: print_plot(c); return true;
    case 220:
      log_line(c, "> Select (hkl) reflexion:");
      select_hkl_reflexion(c);
      return true;
    case 613: reload_data_file(c); return true;
    case 703: reload_prf_file(c); return true;
    case 2015: case 2016: step_prf_series(c, id); return true;
    case 2017: open_prf(c); return true;
    case 2031: hklrama(c, "rewind"); return true;
    case 2032: hklrama(c, "stop"); return true;
    case 2033: hklrama(c, "forward"); return true;
    case 2020:
      log_line(c, "> Launch Lumidor for structure visualisation");
      launch_lumidor(c, "manu");
      return true;
    case 2021:
      log_line(c, "> Launch Zandrovi toolbar");
      start_suite_program(c, {suite_program(c, "kvzq")});
      return true;
    case 2022:
      log_line(c, "> Launch Sorvinel program");
      start_suite_program(c, {suite_program(c, "sorvinel")});
      return true;
    case 2024: case 2025: case 2026: case 2027: case 2028: {
      // a toolbar link of the settings: its program, started as it stands
      const std::size_t k = static_cast<std::size_t>(id - 2024);
      if (k >= c.programs.links.size() || trim(c.programs.links[k].first).empty()) return true;
      const std::string path = trim(c.programs.links[k].first);
      log_line(c, "> Run program defined by the user: " + path);
      start_suite_program(c, {path});
      return true;
    }
    default: return false;
  }
}

std::string mic_format_description(int format) {
  return format >= 201 && format <= 204 ? mic_kinds[format - 201].filter.description : std::to_string(format);
}

bool copy_new_control_file(const std::string& from, const std::string& pik, std::string& why) {
  if (platform::file_exists(pik) && !platform::copy_file(pik, pik + ".bak", &why)) {
    why = pik + " could not be kept as " + pik + ".bak: " + why;
    return false;
  }
  if (platform::copy_file(from, pik, &why)) return true;
  why = from + " can not be copied to " + pik + ": " + why;
  return false;
}

}  // namespace cardomex
