// The command dispatcher: every menu item and toolbar button arrives here as
// its identifier.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/cellcalc/cellcalc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/programs/after_run.h"
#include "plot-classic/programs/launchers.h"
#include "plot-classic/programs/programs.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/shell/more_commands.h"
#include "plot-classic/shell/rietveld_options.h"
#include "plot-classic/shell/reflection_commands.h"
#include "plot-classic/writers/peak_files.h"
#include "plot-classic/writers/save_menu.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

void log_line(Cardomex& c, const std::string& text) {
  if (c.log_window_on) write_log_file(c, text);
}

// The file selector on the command's own `initial` name in the working
// directory; the choice splits into the short name and the working directory.
bool choose_file(Cardomex& c, std::string& initial, const std::string& title,
                 const std::vector<rwkit::FileFilter>& filters) {
  std::string file = initial;
  if (!rwkit::get_open_file_name(file, filters, title, c.working_directory)) return false;
  initial = file;
  c.current_file = file;
  c.last_selected_file = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  return true;
}

// After the read of a file that replaced the plot: no calculated curve and no
// search result held; a profile file refreshes the menus also when it failed.
void after_read(Cardomex& c, bool menus_in_any_case = false) {
  const auto zero_counters = [&c] {
    c.nb_calculated_patterns = 0;
    c.calc.search_peaks_on = c.calc.search_background_on = false;
    c.calc.search_pattern = c.calc.search_hidden = 0;
  };
  if (!c.data_read_ok) {
    close_reading_data_box(c);
    if (menus_in_any_case) zero_counters(), modification_menus(c);
    return;
  }
  create_reading_data_box(c, "process");
  c.zoom_on = c.range_from_command = false;
  dessin(c);
  zero_counters();
  modification_menus(c);
}

// A file that replaces the plot (a profile file, a multi-column file): chosen,
// the program reset, the file read with its format.
void open_replacing_file(Cardomex& c, std::string& initial, const std::string& log, const std::string& title,
                         const rwkit::FileFilter& filter, int format, void (*reader)(Cardomex&),
                         const std::string& name_label = {}) {
  if (!log.empty()) log_line(c, log);
  if (!choose_file(c, initial, title, {filter})) return;
  // a multi-column file resets the program itself, once it is open
  if (format != -2) {
    const std::string file = c.current_file, chosen = initial;
    reinitialisation(c);
    c.current_file = file, initial = chosen;  // the file chosen, where the next selector starts
  }
  c.current_format = format;
  if (!name_label.empty()) log_line(c, "          " + name_label + trim(c.current_file));
  reader(c);
  after_read(c, format >= 100 && format <= 106);
}

// Another settings file chosen: the program rebuilt from it.
void load_setting_file(Cardomex& c) {
  log_line(c, "> Select and load a Cardomex settings file");
  std::string file = c.settings_file_name;
  if (!rwkit::get_open_file_name(file, {{"Cardomex settings file", "*.set"}}, "Select a Cardomex setting file:",
                                 c.working_directory))
    return;
  c.settings_file_name = file;
  reinitialisation(c);
  note_settings_problems(c);
}

void export_bmp(Cardomex& c) {
  std::string file;
  if (!rwkit::get_save_file_name(file, {{"Bitmap file", "*.BMP"}}, "Select a file name to save as Bitmap file:",
                                 c.working_directory) ||
      trim(file).empty())
    return;
  if (platform::file_name_part(file).find('.') == std::string::npos) file += ".BMP";
  // the chosen file is the current one and its folder the working folder
  c.plot_file_name = file;
  get_name_directory(file, c.selected_short_name, c.working_directory);
  if (!create_bmp_file(c, false, file)) return;
  message(c, "Bitmap " + trim(c.selected_short_name) + " file has been created", "Cardomex message: ");
  launch_appli(c, "BMP");
}

void y_scale(Cardomex& c, int id) {
  // only a scale other than the current one; Y(Q).Q2 only in Q (with no
  // data held, the scale that the next file read takes)
  switch (id) {
    case 302: if (!c.y_scale_linear) log_line(c, "> Change Y scale to linear Y"), linear_y_scale(c, "plot"); break;
    case 303: if (!c.y_scale_log) log_line(c, "> Change Y scale to log(Y)"), log_y_scale(c, "plot"); break;
    case 304: if (!c.y_scale_sqrt) log_line(c, "> Change Y scale to SQRT(Y)"), sqrt_y_scale(c, "plot"); break;
    default:
      if (c.y_scale_iq2) break;
      log_line(c, "> Change Y scale to Y(Q).Q2");
      if (c.x_space == 2) y_q2_scale(c, "plot");
      break;
  }
}

void display_file_infos(Cardomex& c);

void x_space_change(Cardomex& c, int id) {
  static const char* const logs[] = {"> Plot in 2Theta/tof/energy space", "> Plot in Q space", "> Plot in d space",
                                     "> Plot in sin(Theta)/l space", "> Plot in 1/d space"};
  log_line(c, logs[id - 502]);
  // also with no data held, as a failed read of a profile file leaves the
  // items enabled
  const char* from[6] = {"", "2theta", "q", "d", "stl", "1sd"};
  const char* to = id == 502 ? "2theta" : id == 503 ? "q" : id == 504 ? "d" : id == 505 ? "stl" : "1sd";
  const int space = std::clamp(c.x_space, 1, 5);
  // to Q, d, sin(theta)/lambda or 1/d, x values of no known kind count as
  // 2theta (the scans of spaces 6 and beyond keep their own variable)
  if (id != 502 && c.x_space >= 1 && c.x_space <= 5 && !c.x_is_2theta && !c.x_is_tof && !c.x_is_energy)
    c.x_is_2theta = true;
  // the data's own x values of no known kind: the kind is asked
  const bool kind_asked = id == 502 && c.x_space == 1 && !c.x_is_2theta && !c.x_is_tof && !c.x_is_energy;
  if (kind_asked) dialog_box_x_space(c);
  // already in the space asked: nothing converted, the plot and items again
  const bool already = !kind_asked && c.x_space == id - 501;
  if (kind_asked || already || transf_x_space(c, from[space], to)) {
    if (c.rietveld_plot) position_y3y4(c);
    dessin(c);
    // the list of reflections in 2theta only, of a profile plot or a peak
    // list (searched, or picked with Select points)
    const bool peaks = c.calc.search_peaks_on || c.dlg.mouse_points || c.nb_selected_points > 0;
    rwkit::change_menu_item_enable(802, id == 502 && c.x_is_2theta && (c.rietveld_plot || peaks));
    if (c.info_window && rwkit::window_exists(c.info_window)) display_file_infos(c);
  }
}

void frame_step(Cardomex& c, float delta) {
  c.frame_fraction = std::clamp(c.frame_fraction + delta, 0.2f, 0.8f);
  if (c.nb_selected_patterns == 0) return warning_no_file(c);
  dessin(c);
}

void background_colour(Cardomex& c, int id) {
  struct Choice {
    const char *log, *title;
  };
  static const Choice choices[] = {{"> Change background color:", "Select color for background:"},
                                   {"> Change color of the background text:", "Select color for background text:"},
                                   {"> Change color of the background plot area:", "Select color for plot area:"},
                                   {"> Change color of plot frame:", "Select color for the plot frame:"}};
  const Choice& ch = choices[id - 312];
  log_line(c, ch.log);
  int* target = id == 312 ? &c.screen_color : id == 313 ? &c.screen_text_color : id == 314 ? &c.plot_area_color : &c.frame_color;
  const long chosen = rwkit::choose_colour(*target, ch.title);
  if (chosen < 0) return;
  *target = static_cast<int>(chosen);
  if (id == 312) main_window_brush(c);
  if (id == 313 && c.main_window) rwkit::update_window(c.main_window);  // the start screen's text
  if (c.nb_patterns > 0) dessin(c);
}

// Text colours: main title, X legend, Y legend, X and Y graduations, indices.
// Cancel logs the caption alone; a choice logs the caption and the colour.
void text_colour(Cardomex& c, int id) {
  struct Choice {
    const char *title, *cancel, *chosen;
  };
  static const Choice choices[] = {
      {"Select color for main legend text:", "> Select main legend color: ", " > Select main legend color: "},
      {"Select color for X legend text:", "> Select X legend color: ", " > Select X legend color: "},
      {"Select color for Y legend text:", "> Select Y legend color: ", " > Select Y legend color: "},
      {"Select color for X graduations text:", "> Select X graduations color", " > Select X graduations color: "},
      {"Select color forY graduations text:", "> Select Y graduations color: ", " > Select Y graduations color: "},
      {"Select color for (hkl) indices:", "> Select (hkl) indices color: ", " > Select (hkl) indices color: "}};
  const Choice& ch = choices[id - 808];
  int& target = c.text_colors[static_cast<std::size_t>(id - 808)];
  const long chosen = rwkit::choose_colour(target, ch.title);
  if (chosen < 0) return log_line(c, ch.cancel);
  target = static_cast<int>(chosen);
  const std::string line = ch.chosen + fortran_io::write_I(chosen, 9);
  if (id != 808) log_line(c, line);
  dessin(c);
  if (id == 808) log_line(c, line);
}

// Text fonts: main title, X and Y legends, X and Y graduations, file name, indices.
void text_font(Cardomex& c, int id) {
  struct Choice {
    const char *title, *log;
  };
  static const Choice choices[] = {{"Select a font for the title: ", " > Select main legend font: "},
                                   {"Select a font for X legend text: ", nullptr},
                                   {"Select a font for the Y legend text: ", nullptr},
                                   {"Select a font for X graduations: ", " > Select X graduations font: "},
                                   {"Select a font for Y graduations: ", " > Select Y graduations font: "},
                                   {"Select a font for file names: ", " > Select file name font: "},
                                   {"Select a font for (hkl) indices: ", " > Select (hkl) indices font: "}};
  const Choice& ch = choices[id - 814];
  Font_Spec& f = c.fonts[static_cast<std::size_t>(id - 814)];
  // the graduation and file-name choosers start on no font of their own
  const bool from_none = id >= 817 && id <= 819;
  const int h = rwkit::choose_font(from_none ? rwkit::DialogFont{}
                                             : rwkit::DialogFont{f.face, f.size, f.bold, f.italic, f.underline, f.strikeout},
                                   ch.title);
  const auto chosen = rwkit::chosen_font(h);
  if (!h || !chosen) return;
  f = Font_Spec{chosen->face, chosen->size, chosen->italic, chosen->underline, chosen->strike_out, chosen->bold, 0};
  if (id == 815) c.x_legend_font_set = true;
  if (ch.log) log_line(c, ch.log + fortran_io::write_I(h, 9));
  dessin(c);
}

// The plot-range buttons: the limits moved or stretched by a tenth, then fixed.
void plot_range(Cardomex& c, int id) {
  if (c.nb_patterns == 0) return warning_no_file(c);
  float& xl = c.zoom_xmin;
  float& xh = c.zoom_xmax;
  float& yl = c.zoom_ymin;
  float& yh = c.zoom_ymax;
  const float w = xh - xl, h = yh - yl;
  switch (id) {
    case 2001: xl = c.data_x_min, xh = c.data_x_min + w; break;
    case 2002: xl -= 0.1f * w, xh -= 0.1f * w; break;
    case 2003: xl += 0.1f * w, xh += 0.1f * w; break;
    case 2004: xl = c.data_x_max - w, xh = c.data_x_max; break;
    case 2005:
      xl += 0.1f * w, xh -= 0.1f * w;
      if (xh < xl) xl -= 0.1f * w, xh += 0.1f * w;
      break;
    case 2006: xl -= 0.1f * w, xh += 0.1f * w; break;
    case 2007: xl = c.data_x_min, xh = c.data_x_max; break;
    case 2008:
      yh -= 0.1f * h;
      if (yh < yl) yl -= 0.1f * h, yh += 0.1f * h;
      break;
    case 2009: yh += 0.1f * h; break;
    case 2010: calcul_yextrema_range(c); break;
    case 2011: yl += 0.1f * h, yh += 0.1f * h; break;
    default: yl -= 0.1f * h, yh -= 0.1f * h; break;
  }
  // the peak-editing status gives way, but for the pattern-up button
  if (id != 2011 && (c.dlg.add_points_mode || c.dlg.remove_points_mode)) clear_status(c);
  c.zoom_on = true;
  dessin(c);
}

void error_bars(Cardomex& c) {
  c.error_bars_on = !c.error_bars_on;
  log_line(c, c.error_bars_on ? "> Plot error barrs" : "> Don't plot error barrs");
  check_menu_item(213, c.error_bars_on);
  dessin(c);
}

// The description of a held file's format, from the program's format
// tables: profile and fit files, micro-structure files, raw data (the first
// file's format for every line) or data files.
std::string info_format_description(const Cardomex& c, int format) {
  if (!c.rietveld_plot && c.microstructure_plot && format >= 201 && format <= 204) return mic_format_description(format);
  if (!c.rietveld_plot && !c.microstructure_plot && c.raw_data_plot && c.nb_patterns > 0)
    format = c.pat[0].file.format_number;
  if (format == -2) return "XYY multicolumns file";
  return format_description(format);
}

// The first n characters of a blank-padded text.
std::string fixed_width(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The held files and their extents in a text window.
void display_file_infos(Cardomex& c) {
  if (c.info_window && rwkit::window_exists(c.info_window)) rwkit::destroy_window(c.info_window);
  static const char* const kinds[3][5] = {
      {"Constant wavelength data: plot in 2theta (deg.) space:", "Constant wavelength data: plot in Q(A-1) space",
       "Constant wavelength data: plot in d(A) space", "Constant wavelength data: plot in sinTheta/lambda (A-1) space",
       "Constant wavelength data: plot in 1/d (A-1) space"},
      {"Time of flight data: plot in t.o.f. (microsec.) space:", "Time of flight data: plot in Q(A-1) space",
       "Time of flight data: plot in d(A) space", "Time of flight data: plot in sinTheta/lambda (A-1) space",
       "Time of flight data: plot in 1/d (A-1) space"},
      {"Energy dispersive data: plot in energy (KeV) space:", "Energy dispersive data: plot in Q(A-1) space",
       "Energy dispersive data: plot in d(A) space", "Energy dispersive data: plot in sinTheta/lambda (A-1) space",
       "Energy dispersive data: plot in 1/d (A-1) space"}};
  // the first data kind set: constant wavelength, time of flight, energy
  const int kind = c.x_is_2theta ? 0 : c.x_is_tof ? 1 : c.x_is_energy ? 2 : -1;
  const std::string title = kind >= 0 && c.x_space >= 1 && c.x_space <= 5 ? kinds[kind][c.x_space - 1] : "Data file infos:";
  c.info_window = rwkit::create_window(trim(title), 0.10, 0.0, 0.80, 0.15, {}, rwkit::load_icon("cardomex_icon"),
                                       rwkit::select_font("courier", 8));
  rwkit::capture_mouse_events(c.info_window, drag_proc, rwkit::MouseTextDrag);
  rwkit::write_scroll_line(c.info_window, fortran_io::format("(6X,A,5X,A,13X,A,11X,A,3(13X,A))",
                                                              {std::string("File_name"), std::string("data_format"),
                                                               std::string("points"), std::string("Ymin"),
                                                               std::string("Ymax"), std::string("Xmin"),
                                                               std::string("Xmax")}));
  rwkit::write_scroll_line(c.info_window, "", 0);
  for (int k = 1; k <= c.nb_patterns; ++k) {
    const Pattern& p = c.pat[k - 1];
    // the extents the plot takes of the pattern: a plotted pattern's points
    // in the excluded regions left out while the regions are not plotted
    float xl = 1.0e9f, xh = -1.0e9f, yl = 1.0e9f, yh = -1.0e9f;
    const bool skip = p.trace_pattern && !p.fit_result && excluded_regions_skipped(c);
    for (int i = 0; i < p.nombre_de_points; ++i) {
      if (skip && test_zone_exclue(c, p.X[i])) continue;
      xl = std::min(xl, p.X[i]), xh = std::max(xh, p.X[i]), yl = std::min(yl, p.Y[i]), yh = std::max(yh, p.Y[i]);
    }
    if (xl > xh) xl = xh = yl = yh = 0;  // no point to take
    std::vector<fortran_io::Value> v = {static_cast<long long>(k), fixed_width(p.file.short_name, 12),
                                        fixed_width(info_format_description(c, p.file.format_number), 22),
                                        static_cast<long long>(p.nombre_de_points), double(yl), double(yh), double(xl), double(xh)};
    // a data file's line ends with the sum of its intensities
    const bool data_file = !c.rietveld_plot && !c.microstructure_plot && !c.raw_data_plot;
    if (data_file) v.push_back(std::accumulate(p.Y.begin(), p.Y.begin() + p.nombre_de_points, 0.0));
    rwkit::write_scroll_line(c.info_window, fortran_io::format(data_file ? "(1X,I3,2X,A,2X,A,2X,I6,5(2X,F15.5))"
                                                                         : "(1X,I3,2X,A,2X,A,2X,I6,4(2X,F15.5))",
                                                               v));
  }
  rwkit::set_foreground(c.info_window);
}

// The names of the held files in a window of their own (a toggle).
void write_filenames_in_a_window(Cardomex& c) {
  if (c.names_window && rwkit::window_exists(c.names_window)) rwkit::destroy_window(c.names_window);
  c.names_window = 0;
  if (!c.file_names_window) return;
  c.names_window = rwkit::create_window("Filenames", 0.01, 0.01, 0.35, 0.30, {}, rwkit::load_icon("cardomex_icon"),
                                        rwkit::select_font("courier", 8));
  rwkit::write_scroll_line(c.names_window, "", 0);
  rwkit::write_scroll_line(c.names_window, "> List of data filenames :");
  rwkit::write_scroll_line(c.names_window, "", 0);
  for (int k = 1; k <= c.nb_patterns; ++k) {
    rwkit::redefine_window(c.names_window, 0, k == 1 ? 255 : 0);
    rwkit::update_window(c.names_window);
    rwkit::write_scroll_line(c.names_window, fortran_io::write_I(k, 6) + ". " + text::rtrim(c.pat[k - 1].file.short_name));
  }
}

void filenames_window(Cardomex& c) {
  c.file_names_window = !c.file_names_window;
  log_line(c, c.file_names_window ? "> Write files names in a window" : "> Don't write files names in a window");
  check_menu_item(804, c.file_names_window);
  write_filenames_in_a_window(c);
}

void toggle(Cardomex& c, bool& flag, const char* on, const char* off) {
  flag = !flag;
  if (on) log_line(c, flag ? on : off);
  dessin(c);
}

void plot_3d(Cardomex& c, const std::string& sign) {
  plot_3d_options(c, sign);
  c.zoom_on = c.range_from_command = false;
  dessin(c);
}

// The two environment variables of the program and the suite, shown; the
// program directory is taken again from CARDOMEX alone (none when it is not
// defined, the suite's folder not standing in for it as at start-up).
void get_environment_variables(Cardomex& c) {
  log_line(c, "> Display Cardomex and ZANDROVI environment variables)");
  std::string text;
  for (const char* name : {"CARDOMEX", "ZANDROVI"}) {
    std::string v = platform::get_env(name).value_or("");
    while (!v.empty() && (v.back() == '/' || v.back() == '\\')) v.pop_back();
    text += std::string("\n ") + name + (trim(v).empty() ? ":  not defined" : ":   " + trim(v));
    if (std::string(name) == "CARDOMEX") {
      c.program_directory = trim(v).empty() ? std::string() : trim(v) + "/";
      c.program_directory_set = !trim(v).empty();
    } else {
      c.suite_directory = trim(v);
      c.suite_directory_set = !trim(v).empty();
    }
  }
  message(c, text, "Cardomex message: Environment variables:");
}

// Run until it ends in the folder given (blank: the current one), which is
// then left again.
platform::RunResult run_in_folder(const std::vector<std::string>& argv, const std::string& folder) {
  const std::string here = platform::current_directory();
  std::string why;
  if (!folder.empty() && !platform::change_directory(folder, &why)) {
    platform::RunResult r;
    r.error = "cannot enter " + folder + ": " + why;
    return r;
  }
  const auto r = platform::run_program(argv);
  if (!folder.empty()) platform::change_directory(here);
  return r;
}

}  // namespace

// Starts a program of the suite (or the one the REDO button repeats) from its
// argument vector, without waiting unless asked; a program that cannot be
// found or started is named in a box.
bool start_suite_program(Cardomex& c, const std::vector<std::string>& argv, const std::string& folder, bool redo,
                         bool wait) {
  const std::string& prog = argv.front();
  const bool found = prog.find('/') != std::string::npos ? platform::file_exists(prog) : platform::program_on_path(prog);
  if (!found) {
    message(c, "! The program " + prog + " is not installed (not found on the PATH) !", "Cardomex message: ");
    return false;
  }
  // Offscreen, the kit's platform names a screen file of this process: a
  // program started from here gets the plain offscreen platform and makes its own.
  const std::string qpa = platform::get_env("QT_QPA_PLATFORM").value_or("");
  const bool own_screen = qpa.rfind("offscreen:", 0) == 0;
  if (own_screen) platform::set_env("QT_QPA_PLATFORM", "offscreen");
  const std::string where = folder.empty() ? c.working_directory : folder;
  const auto r = wait ? run_in_folder(argv, where) : platform::start_program(argv, where);
  if (own_screen) platform::set_env("QT_QPA_PLATFORM", qpa);
  if (!r.ok) {
    message(c, "! " + prog + " could not be started: " + r.error, "Cardomex message: ");
    return false;
  }
  if (!redo) return true;
  std::string line;
  for (const auto& a : argv) line += (line.empty() ? "" : " ") + (a.find(' ') != std::string::npos ? "\"" + a + "\"" : a);
  c.redo_argv = argv;
  c.redo_folder = folder;
  update_toolbar_redo(c, line);
  return true;
}

namespace {

void run_suite_program(Cardomex& c, int id) {
  const char* logs[3] = {"> Run Ovrin program", "> Run Vesmaran program", "> Run Tandimor program"};
  log_line(c, logs[id - 927]);
  c.zandrovi_run.redo_after_run = false;  // REDO repeats a main-program run without its results
  if (id == 927) {
    // the editor the settings name ("ovrin" by default): a path as it
    // stands, a bare name from the suite folder first, else from the PATH
    const std::string name = program_entry(c, 8, "ovrin");
    const std::string own =
        c.program_directory.empty() || name.find('/') != std::string::npos ? std::string() : c.program_directory + name;
    start_suite_program(c, {!own.empty() && platform::file_exists(own) ? own : name});
  } else
    start_suite_program(c, {id == 928 ? "vesmaran" : "tandimor"});
}

// A Cardomex keyword command file chosen in a selector, given to a new run
// of cardomex (its argument vector: the program and the file).
void run_command_file_menu(Cardomex& c) {
  log_line(c, "> Run Cardomex command file");
  select_exe_file_to_run(c, Run_File_Kind::command_file);
}

void open_dos_window(Cardomex& c) {
  log_line(c, " Open a DOS window: ");
  const std::string folder = c.working_directory.empty() ? platform::current_directory() : c.working_directory;
  if (rwkit::open_terminal(folder) != 0)
    message(c, "! No terminal window (x-terminal-emulator) could be started in " + folder + " !", "Cardomex message: ");
}

void file_manager(Cardomex& c) {
  log_line(c, " Run Windows Explorer in the current directory");
  start_suite_program(c, {"xdg-open", c.working_directory.empty() ? platform::current_directory() : c.working_directory},
                      {}, false);  // the REDO button stays on the last program
}

void help_files_toggle(Cardomex& c) {
  c.help_windows_on = !c.help_windows_on;
  log_line(c, c.help_windows_on ? "> Display Help Files in windows" : "> Don't display Help Files in windows");
  check_menu_item(1125, c.help_windows_on);
}

// The extension asked in a small dialog, returned as a pattern "*.EXT"; empty
// when cancelled.
std::string extension_asked(Cardomex& c) {
  static std::string extension;  // the last accepted pattern is offered again
  get_extension_box(c, extension);
  if (!c.dlg.lecture_ok) return {};
  return extension;
}

// A buffer file "data_EXT.buf" listing the files of the current folder with
// the extension, written whole; the folder is listed by the kit, not a shell.
void create_buffer_file(Cardomex& c) {
  log_line(c, "> Create a buffer a list of particular extension files in the current folder");
  const std::string pattern = extension_asked(c);
  if (pattern.empty()) return;
  const std::string folder = platform::current_directory() + "/";
  const std::string buffer = "data_" + pattern.substr(2) + ".buf";
  std::vector<std::string> names;
  // "*." lists the files without an extension; "*.*" names no buffer file
  // that can be made, so nothing is listed
  const bool bare = pattern == "*.";
  if (pattern != "*.*")
    for (const auto& f : rwkit::list_files(folder + (bare ? "*" : pattern))) {
      const std::string name = platform::file_name_part(f);
      if (!bare || (name.find('.') == std::string::npos && platform::file_exists(folder + name))) names.push_back(name);
    }
  if (names.empty()) {
    // the listing of an earlier run under this name goes: the folder holds none now
    if (pattern != "*.*") platform::delete_file(folder + buffer);
    message(c, " no data file with " + pattern + " extension in the current folder !", "Cardomex");
    return;
  }
  std::string text;
  for (const auto& n : names) text += n + "\n";
  std::string why;
  if (!cardomex_files::replace_text_file(folder + buffer, text, &why)) {
    message(c, "! " + buffer + " can not be written: " + why, "Cardomex");
    return;
  }
  message(c, " " + buffer + " buffer file has been created (" + fortran_io::write_I(static_cast<long long>(names.size()), 4) +
                 " with files extension = " + pattern + ").",
          "Cardomex");
  if (message(c, "Edit buffer file ?", "", rwkit::MB_YESNO) == rwkit::IDYES)
    edition_fichier(c, folder + buffer);
}

// A copy of a chosen file without its blank lines, beside it, written whole.
void remove_empty_lines(Cardomex& c) {
  log_line(c, "> Remove blank lines in a file");
  std::string file;
  if (!rwkit::get_open_file_name(file, {{"All files", "*"}}, "Select a particular file:", c.working_directory)) return;
  if (!platform::file_exists(file)) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    message(c, "! " + file + " can not be read !", "Cardomex");
    return;
  }
  const auto split = platform::split_path(file);
  const auto dot = split.name.rfind('.');
  const std::string out = split.folder + (dot == std::string::npos ? split.name + "_noemptylines"
                                                                  : split.name.substr(0, dot) + "_noemptylines" +
                                                                        split.name.substr(dot));
  std::string text;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) text += line + "\n";
  }
  std::string why;
  if (!cardomex_files::replace_text_file(out, text, &why)) {
    message(c, "! " + out + " can not be written: " + why, "Cardomex");
    return;
  }
  message(c, out + " has been created (all empty lines have been removed).", "Cardomex");
}

}  // namespace

int rw_control(Cardomex& c, int id) {
  if (command_built(id)) {
    switch (id) {
      case 103: {
        log_line(c, "> Open a Rietveld file:");
        File_Filter filter;
        select_rietveld_format(c, filter);
        if (!c.dlg.dialog_accepted) break;
        open_replacing_file(c, c.rietveld_file_name, "", "Select a Rietveld file:",
                            {trim(filter.description), filter.pattern}, c.dlg.numero_format, lecture_rietveld_file);
        if (c.cif_profile_plot && c.prf_series_numbered) {  // the diffractograms of a powder CIF
          c.prf_pair_toggle = 0;
          modif_toolbar(c, "prf");
        }
        break;
      }
      case 109:
        open_replacing_file(c, c.xyy_file_name, "> Open a XYY file:", "Select a XYY multicolumns  file:",
                            {"XYY file", "*.xyy"}, -2,
                            lecture_fichier_xyy, "Multicolumns XYY file name: ");
        break;
      case 127: {
        log_line(c, "> Reset all the arrays and initialize parameters");
        // points picked and not saved yet are offered before they are lost
        save_background_points(c);
        save_selected_points(c);
        const std::string redo = c.redo_command;
        reinitialisation(c);
        allocate_tmp_arrays(c);
        c.redo_command = redo;
        if (!trim(redo).empty()) update_toolbar_redo(c, redo);  // the toolbar was built again
        break;
      }
      case 128: load_setting_file(c); break;
      case 129:
        log_line(c, "> Save current settings in the Cardomex.set file");
        save_cardomex_setup(c);
        break;
      case 134: export_bmp(c); break;
      case 214: frame_step(c, 0.01f); break;
      case 215: frame_step(c, -0.01f); break;
      case 302: case 303: case 304: case 305: y_scale(c, id); break;
      case 502: case 503: case 504: case 505: case 506: x_space_change(c, id); break;
      case 312: case 313: case 314: case 315: background_colour(c, id); break;
      case 701:
        log_line(c, "> Display the Bragg reflexions");
        if (c.bragg_list_window && rwkit::window_exists(c.bragg_list_window)) rwkit::destroy_window(c.bragg_list_window);
        c.bragg_list_window = 0;
        liste_hkl(c);
        break;
      case 116: log_line(c, "> Display infos about the data files:"); display_file_infos(c); break;
      case 207: plot_3d(c, "-"); break;
      case 208: plot_3d(c, "+"); break;
      case 209: toggle(c, c.plot_hidden_parts, "> Plot hidden parts", "> Don't plot hidden parts"); break;
      case 211: toggle(c, c.plot_order_positive, "> Change plot order: => positive order ", "> Change plot order: => negative order "); break;
      case 702: log_line(c, "> Plot an horizontal line as Yobs-Ycalc = 0"); toggle(c, c.zero_difference_line, nullptr, nullptr); break;
      case 804: filenames_window(c); break;
      case 803:
        toggle(c, c.write_file_names, "> Write files names on screen", "> Don't write files names on screen");
        check_menu_item(803, c.write_file_names);
        c.write_prf_filename = c.write_file_names;  // the copy the settings file saves
        break;
      case 807: toggle(c, c.negative_graduations, "> Write Y negative graduations", "> Don't write Y negative graduations"); break;
      case 808: case 809: case 810: case 811: case 812: case 813: text_colour(c, id); break;
      case 814: case 815: case 816: case 817: case 818: case 819: case 820: text_font(c, id); break;
      case 901: open_dos_window(c); break;
      case 902: file_manager(c); break;
      case 927: case 928: case 929: run_suite_program(c, id); break;
      case 1125: help_files_toggle(c); break;
      case 1001: create_buffer_file(c); break;
      case 1003: run_command_file_menu(c); break;
      case 1009: remove_empty_lines(c); break;
      case 2023:
        log_line(c, "> Execute REDO instruction: " + trim(c.redo_command));
        // waited for unless the last start said otherwise
        if (!redo_zandrovi(c) && !c.redo_argv.empty())
          start_suite_program(c, c.redo_argv, c.redo_folder, true, !c.zandrovi_run.redo_no_wait);
        break;
      case 1123:
        log_line(c, "> Display Cardomex settings (Cardomex.set file)");
        cardomex_set(c);
        break;
      case 1124: get_environment_variables(c); break;
      case 1139: text_about_cardomex(c); break;
      case 213: error_bars(c); break;
      case 2001: case 2002: case 2003: case 2004: case 2005: case 2006: case 2007: case 2008: case 2009:
      case 2010: case 2011: case 2012: plot_range(c, id); break;
      case rwkit::CommandClose: shutdown_check(c, c.main_window); break;
      default: break;
    }
    return 1;
  }
  if (id & rwkit::KitCommandBit) return 0;
  if (dialog_command(c, id)) return 1;
  if (program_command(c, id)) return 1;
  if (calc_command(c, id)) return 1;
  if (guide_command(c, id) || shell_command(c, id)) return 1;
  if (tools_command(c, id)) return 1;
  if (id == 612) c.error_bars_on = false;  // the fit is drawn without error bars
  if (id == 612 && c.help_windows_on) {  // the fitting chapters of the guide beside the fit
    cardomex_ins_text(c, "6.9 Profile fitting", "6.10 Reload", 19, 11);
    if (c.main_window) rwkit::bring_to_front(c.main_window);
  }
  if (search_fit_command(c, id)) return 1;
  if (tof_command(c, id)) return 1;
  if (save_menu_command(c, id)) return 1;
  if (peak_file_command(c, id)) return 1;
  if (cwl_fit_command(c, id)) {
    // while the peaks are picked the plot is not saved as a plot file
    if (id == 612 && cwl_module(c).fit_requested) rwkit::change_menu_item_enable(125, false);
    return 1;
  }
  if (rietveld_options_command(c, id)) return 1;
  if (file_menu_command(c, id)) return 1;
  if (reflection_command(c, id)) return 1;
  rwkit::message_box("Command not yet implemented", "Cardomex message: ");
  if (c.log_window_on) {
    write_log_file(c, "=> WARNING: Command not yet implemented !");
    write_log_file(c, " ");
  }
  return 1;
}

}  // namespace cardomex
