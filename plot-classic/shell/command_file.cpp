// Keyword command files: one keyword a line (read, shift, scale, convert,
// export, plot) carried out without the user.
//
// Keywords are compared in upper case; file names keep the case they are
// written in (file systems here tell the cases apart).  The arguments are
// the items after the keyword where it stands.  A blank line ends the run,
// an unknown keyword is passed over, a number that does not read takes the
// keyword's fallback, and the keywords that work on data do nothing before
// a file is read.  The errors of FILE and SUBSTRACT stop the file with a
// message naming the file, the line and the keyword; the run then ends with
// status 1.  A failed export, fit, normalisation or x-space conversion is
// reported and the lines after it run; the status is then 1 too.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/save_menu.h"
#include "plot-classic/writers/normalisation.h"

namespace cardomex {

void permut_real(float& a, float& b) {
  if (a > b) std::swap(a, b);
}

namespace {

struct Run {
  Cardomex& c;
  std::string file;  // the command file as named
  int line = 0;
  std::string keyword;
  bool loaded = false;
  bool failed = false;  // a reader, an export or a fit failed: the run goes on, the status says so
  float save_x_min = 0, save_x_max = 0, save_x_step = 0;
  std::string failure;  // why a keyword's work failed

  std::string where() const {
    return platform::file_name_part(file) + ", line " + std::to_string(line) + ", keyword " + keyword;
  }
  // Stops the run with the message and the place.
  bool stop(const std::string& text, const std::string& title = "Cardomex message: ") {
    message(c, text + "\n(" + where() + ")", title);
    return false;
  }
  // A keyword whose work failed: the run goes on and ends with status 1.
  bool carry_on(bool ok) {
    if (!ok) failed = true;
    return true;
  }
};

// The keywords that work on data do nothing before a file is read.
bool has_data(const Run& r) { return !trim(r.c.current_file).empty() && r.c.nb_patterns > 0; }

// The x range of pattern k (from 1) becomes the writers' range.
void range_of(Run& r, int k) {
  if (k < 1 || k > static_cast<int>(r.c.pat.size())) return;
  const Pattern& p = r.c.pat[k - 1];
  if (p.nombre_de_points == 0) return;
  const auto [lo, hi] = std::minmax_element(p.X.begin(), p.X.begin() + p.nombre_de_points);
  r.save_x_min = *lo, r.save_x_max = *hi;
  r.save_x_step = p.nombre_de_points > 1 ? (*hi - *lo) / static_cast<float>(p.nombre_de_points - 1) : 0.0f;
}

void range_of_last(Run& r) { range_of(r, r.c.nb_patterns); }

// After a change of the x values the writers and the plot take the range
// of the pattern as it now stands.
void range_of_selected(Run& r) {
  range_of(r, r.c.selected_pattern);
  r.c.zoom_xmin = r.save_x_min, r.c.zoom_xmax = r.save_x_max;
}

// Reads one data file (FILE, SUBSTRACT); false when the run stops.  A file
// the reader refuses leaves `data_read_ok` false and the run going; so does
// a missing file that is not looked for first (SUBSTRACT's second file).
bool read_data_file(Run& r, const std::string& name, int format, bool look_first = true) {
  Cardomex& c = r.c;
  if (look_first && !platform::file_exists(name))
    return r.stop(" ==> " + name + " does not exist in the current directory", "Cardomex WARNING:");
  c.current_file = name;
  bool unknown = false;
  lecture_fichier_cmd(c, format, unknown);
  if (unknown) return false;
  if (c.data_read_ok) r.loaded = true;
  return true;
}

bool do_file(Run& r, const std::vector<std::string>& items) {
  Cardomex& c = r.c;
  std::string name;
  int format = 0;
  if (items.size() >= 2 && read_int(items[1], format)) {
    name = items[0];
  } else if (items.size() >= 2 && read_int(items[0], format)) {
    name = items[1];
  } else {
    return r.stop(" ! Error reading 'FILE' arguments in " + platform::file_name_part(r.file) + " !",
                  "Cardomex message:");
  }
  if (!test_format(format)) return r.stop("! Erroneous Cardomex format number !");
  if (!read_data_file(r, name, format)) return false;
  if (!c.data_read_ok) r.failed = true;  // the reader has said why; the patterns held stay the ones worked on
  // A profile file's patterns are the profile and what belongs to it
  // (calculated, difference, reflections): the profile is the one chosen.
  if (c.nb_patterns > 0) {
    c.selected_pattern = c.data_read_ok && format >= 100 && format <= 106 ? 1 : c.nb_patterns;
    range_of(r, c.selected_pattern);
    c.zoom_xmin = r.save_x_min, c.zoom_xmax = r.save_x_max;
  }
  get_name_directory(name, c.selected_short_name, c.working_directory);
  c.last_selected_file = name;
  return true;
}

bool do_plot(Run& r, const std::vector<std::string>& items) {
  Cardomex& c = r.c;
  if (items.size() == 2) {
    // a limit that does not read keeps the extremum of the data
    calcul_extrema(c);
    float lo = c.zoom_xmin, hi = c.zoom_xmax;
    read_real(items[0], lo);
    read_real(items[1], hi);
    permut_real(lo, hi);
    c.zoom_xmin = lo, c.zoom_xmax = hi;
    c.range_from_command = true;
    calcul_yextrema_range(c);
  }
  plot_from_cmd(c, r.loaded);
  return true;
}

bool do_bitmap(Run& r) {
  Cardomex& c = r.c;
  if (!has_data(r)) return true;
  if (!c.main_window) {
    c.command_line_plot = true;
    rw_main(c, false);
  }
  dessin(c);
  if (!create_bmp_file(c, true)) return false;
  if (c.log_window_on) write_log_file(c, "  " + c.bitmap_file);
  return true;
}

bool do_shift_offset_multiply(Run& r, const std::vector<std::string>& items, char what, char axis) {
  Cardomex& c = r.c;
  // A value that does not read is 0: shifts and offsets are cleared, nothing moves.
  float v = 0;
  if (items.empty() || !read_real(items[0], v)) v = 0;
  if (what == 'S') (axis == 'X' ? c.shift_x : c.shift_y) = v;
  if (what == 'O') (axis == 'X' ? c.offset_x : c.offset_y) = v;
  if (std::fabs(v) <= 1e-6f || c.nb_patterns == 0) return true;
  const auto apply = [&](Pattern& p, auto f) {
    auto& a = axis == 'X' ? p.X : p.Y;
    for (int i = 0; i < p.nombre_de_points; ++i) a[i] = f(a[i]);
  };
  if (what == 'S') {
    shift_calc(c, axis, v);
  } else if (what == 'O') {
    offset_calc(c, axis, v, c.nb_patterns);
  } else {
    apply(c.pat[c.nb_patterns - 1], [&](float a) { return a * v; });
  }
  if (axis == 'X') range_of_selected(r);
  return true;
}

bool do_wave(Run& r, const std::vector<std::string>& items) {
  Cardomex& c = r.c;
  if (c.nb_patterns == 0) return true;  // no pattern takes it
  float& w = c.pat[c.nb_patterns - 1].longueur_d_onde;
  float v = 0;
  if (items.empty() || !read_real(items[0], v)) v = 0;
  w = v < 0.001f ? c.default_wavelength : v;
  return true;
}

// SUBSTRACT file_1 file_2 format [factor]: file_1 - file_2 written to
// "stem1-stem2.xy"; the patterns are then given up.
bool do_substract(Run& r, const std::vector<std::string>& items) {
  Cardomex& c = r.c;
  if (items.size() < 3)
    return r.stop(" ! \"SUBSTRACT\" keyword needs at least 3 arguments (file_1, file_2, common format) !",
                  "Cardomex message:");
  int format = 0;
  float factor = 1.0f;
  if (!read_int(items[2], format) || (items.size() == 4 && !read_real(items[3], factor)))
    return r.stop(" ! Error reading 'REMOVE_FILES' argument in " + platform::file_name_part(r.file) + " !",
                  "Cardomex message:");
  if (!test_format(format)) return r.stop("! Erroneous Cardomex format number !");
  if (format == 14) return r.stop("! Wrong format (#14) for SUBSTRACT routine !");
  // file_1 is looked for here; file_2 is left to its reader
  if (!platform::file_exists(items[0]))
    return r.stop(" ==> " + items[0] + " does not exist in the current directory", "Cardomex WARNING:");
  // the difference is of patterns 1 and 2: the two files read here
  c.nb_patterns = 0, c.nb_selected_patterns = 0;
  if (!read_data_file(r, items[0], format)) return false;
  const bool first = c.data_read_ok;
  range_of_last(r);
  if (!read_data_file(r, items[1], format, false)) return false;
  if (!first || !c.data_read_ok) {
    r.failed = true;  // the reader has said why
    return true;
  }
  std::string why;
  if (!substract_keyword(c, why)) {
    // no difference to write: said, the patterns given up, the later lines run
    r.stop(why);
    r.failed = true;
    c.nb_patterns = 0, c.nb_selected_patterns = 0;
    return true;
  }
  c.selected_pattern = c.nb_patterns + 1;
  Xy_Export e;
  e.keyword = "SUBSTRACT";
  e.factor = factor;
  e.save_esd = c.save_esd;
  e.xmin = -3.4e38f, e.xmax = 3.4e38f;  // the whole difference
  // a difference that cannot be written has said why; the patterns are given up all the same
  if (save_as_xy_file(c, e).empty()) r.failed = true;
  c.nb_patterns = 0, c.nb_selected_patterns = 0;
  return true;
}

// TRANSF_a_TO_b and TRANSF_a_b: the words handed to the x-space change.
const std::map<std::string, std::pair<std::string, std::string>>& conversions() {
  static const std::map<std::string, std::pair<std::string, std::string>> table = [] {
    std::map<std::string, std::pair<std::string, std::string>> t;
    const std::pair<const char*, const char*> spaces[5] = {
        {"2THETA", "2theta"}, {"Q", "q"}, {"D", "d"}, {"STL", "stl"}, {"S", "1sd"}};
    for (const auto& [a, wa] : spaces)
      for (const auto& [b, wb] : spaces) {
        if (std::string(a) == b) continue;
        const std::string from = a, to = b;
        t["TRANSF_" + from + "_" + to] = {wa, wb};
        if (to != "2THETA") t["TRANSF_" + from + "_TO_" + to] = {wa, wb};
      }
    return t;
  }();
  return table;
}

const char* const postscript_words[] = {"EPS", "PS", "POSTSCRIPT", "CREATE_EPS", "CREATE_PS",
                                        "CREATE_POSTSCRIPT", "EXPORT_AS_EPS", "EXPORT_AS_PS", "EXPORT_AS_POSTSCRIPT",
                                        "SAVE_AS_EPS", "SAVE_AS_PS", "SAVE_AS_POSTSCRIPT"};

const char* const single_peak_words[] = {"FIT_SINGLE_PEAK", "FIT_SINGLE_DOUBLET_CU", "FIT_SINGLE_DOUBLET_MO",
                                         "FIT_SINGLE_DOUBLET_CO", "FIT_SINGLE_DOUBLET_FE"};

const char* const normalisation_words[] = {"NORM_UXD",   "UXD_NORM",   "UXD_NORMA",   "UXD_NORMALISATION",
                                           "NORMALISATION_UXD", "NORM_XRDML", "XRDML_NORM", "XRDML_NORMA",
                                           "XRDML_NORMALISATION", "NORMALISATION_XRDML"};

const char* const bitmap_words[] = {"BITMAP", "BMP", "CREATE_BITMAP", "CREATE_BMP", "EXPORT_AS_BITMAP",
                                    "EXPORT_AS_BMP", "SAVE_AS_BITMAP", "SAVE_AS_BMP"};

template <std::size_t N>
bool one_of(const std::string& k, const char* const (&words)[N]) {
  return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return k == w; });
}

// Keywords that read, change and write data without drawing: a run of
// these alone never starts the kit.
bool draws_nothing(const std::string& k) {
  static const char* const words[] = {"FILE",     "RESET",    "SAVE_AS_XY", "SAVE_AS_INSTRM_0", "SHIFT_X",
                                      "SHIFT_Y",  "OFFSET_X", "OFFSET_Y",   "MULTIPLY_X",       "MULTIPLY_Y",
                                      "WAVE"};
  return one_of(k, words) || conversions().count(k) != 0;
}

bool known_keyword(const std::string& k) {
  static const char* const words[] = {"SAVE_AS_XY", "SAVE_AS_INSTRM_0", "SUBSTRACT"};
  return draws_nothing(k) || one_of(k, words) || one_of(k, bitmap_words) || one_of(k, postscript_words) ||
         one_of(k, normalisation_words) || one_of(k, single_peak_words);
}

// One keyword; false when the run stops.
bool run_keyword(Run& r, const std::vector<std::string>& items) {
  Cardomex& c = r.c;
  const std::string& k = r.keyword;
  if (!known_keyword(k)) return true;  // passed over
  if (!draws_nothing(k) && !rwkit::initialise_kit())
    return r.stop("! The windowing kit cannot start: " + rwkit::last_error() + " !");
  if (k == "FILE") return do_file(r, items);
  if (k == "RESET") {
    reinitialisation(c);
    c.current_file.clear();
    r.loaded = false;
    return true;
  }
  // An export that fails has said why; the lines after it still run.
  if (one_of(k, bitmap_words)) return r.carry_on(do_bitmap(r));
  if (one_of(k, postscript_words)) return r.carry_on(postscript_keyword(c));
  if (k == "SAVE_AS_XY") return r.carry_on(!has_data(r) || save_xy_keyword(c, items, r.save_x_min, r.save_x_max));
  if (k == "SAVE_AS_INSTRM_0") return r.carry_on(!has_data(r) || save_instrm0_keyword(c));
  // a refused normalisation has said why; the lines after it still run
  if (one_of(k, normalisation_words)) return r.carry_on(!has_data(r) || !constant_time_normalization(c, true).empty());
  if (k == "SHIFT_X" || k == "SHIFT_Y") return do_shift_offset_multiply(r, items, 'S', k.back());
  if (k == "OFFSET_X" || k == "OFFSET_Y") return do_shift_offset_multiply(r, items, 'O', k.back());
  if (k == "MULTIPLY_X" || k == "MULTIPLY_Y") return do_shift_offset_multiply(r, items, 'M', k.back());
  if (k == "WAVE") return do_wave(r, items);
  if (k == "SUBSTRACT") return do_substract(r, items);
  if (const auto it = conversions().find(k); it != conversions().end()) {
    if (!has_data(r)) return true;
    // a conversion that cannot be made is named with its place; the lines after it still run
    if (!transf_x_space(c, it->second.first, it->second.second)) {
      r.stop("! The x-space conversion could not be made !");
      r.failed = true;
      return true;
    }
    range_of_selected(r);
    return true;
  }
  // a fit that fails is named with its place; the lines after it still run
  if (one_of(k, single_peak_words) && has_data(r) && !cwl_fit_keyword(c, k, items, r.failure))
    r.stop(r.failure), r.failed = true;
  return true;  // an unknown keyword is passed over
}

// The text after the keyword, the line's first item where it stands.
std::string argument_text(const std::string& line) {
  const auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == ','; };
  std::size_t i = 0;
  while (i < line.size() && sep(line[i])) ++i;
  if (i < line.size() && (line[i] == '"' || line[i] == '\'')) {
    const auto e = line.find(line[i], i + 1);
    return e == std::string::npos ? std::string() : line.substr(e + 1);
  }
  while (i < line.size() && !sep(line[i])) ++i;
  return line.substr(i);
}

}  // namespace

bool run_command_file(Cardomex& c, const std::string& name) {
  c.command_file_mode = true;
  const std::string file = trim(name);
  std::ifstream in(file);
  if (file.empty() || !platform::file_exists(file) || !in) {
    message(c, "! " + file + " command file does not exist !", "Cardomex message: ");
    return false;
  }
  Run r{c, file, 0, {}, false, false, 0, 0, 0, {}};
  for (std::string text; std::getline(in, text);) {
    ++r.line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > 256) text.resize(256);
    const auto items = free_items(text);
    if (items.empty()) break;  // a blank line ends the run
    r.keyword = u_case(items[0]);
    std::vector<std::string> args(items.begin() + 1, items.end());
    // The arguments are counted as the columns of a data line: blanks
    // separate them (commas do not) and a -NaN word is named.  The
    // keywords take that many items; FILE reads its two from the line.
    const std::string arguments = argument_text(text);
    int columns = nombre_de_colonnes(arguments);
    if (columns < 0)
      message(c, " ==> Error reading: string " + fortran_io::write_I(-columns, 2) + " is -NaN !!", "Cardomex WARNING:");
    // quoted names (with their blanks) are one argument each
    if (columns < 0 || arguments.find('"') != std::string::npos) columns = static_cast<int>(args.size());
    const std::vector<std::string> line_items = args;
    if (static_cast<int>(args.size()) > columns) args.resize(static_cast<std::size_t>(columns));
    if (columns > 10) {
      message(c, " Too much arguments in the command" + r.keyword + " !!\n(" + r.where() + ")", "Cardomex message");
      return false;
    }
    c.data_read_ok = r.loaded;
    // PLOT hands the run to the window's loop: no later line is read.
    if (r.keyword == "PLOT") {
      if (!has_data(r)) continue;
      if (!rwkit::initialise_kit()) return r.stop("! The windowing kit cannot start: " + rwkit::last_error() + " !");
      return do_plot(r, args) && !r.failed;
    }
    if (!run_keyword(r, r.keyword == "FILE" ? line_items : args)) return false;
  }
  return !r.failed;
}

}  // namespace cardomex
