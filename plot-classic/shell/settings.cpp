// The settings file cardomex.set: its reader (a section is found by a search
// text anywhere in a line, case ignored; a fixed number of lines follows it)
// and its writer (the whole file, replaced at once).
//
// The sections are read into the run object and the writer puts every one of
// them anew from the values in use; other sections of an older file are not
// written back.  A line of a section that does not read is reported (file,
// line, section) and that section takes its defaults.
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/shell/cardomex.h"
#include "plot-classic/shell/settings_sections.h"
#include "plot-classic/writers/plot_file.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace set_detail {

// A file that does not open gives exists = false and no lines. The section readers then find
// nothing and keep the defaults they have put in place, so no separate path is needed for a first
// run.
Set_File load(const std::string& path) {
  Set_File f;
  std::ifstream in(path, std::ios::binary);
  if (!in) return f;
  f.exists = true;
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so the carriage return of a Windows line end is still there and would
    // otherwise count as the last character of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 132) line.resize(132);
    f.lines.push_back(cardomex_files::file_text(line));
  }
  return f;
}

// The result is the index, from 0, of the line after the heading: a heading at index 4 gives 5.
// When the heading is the last line, the result equals the number of lines, so callers must ask
// has_line before they read.
int find_section(const Set_File& f, const std::string& search) {
  const std::string s = u_case(search);
  for (std::size_t k = 0; k < f.lines.size(); ++k) {
    const std::string t = trim(f.lines[k]);
    if (u_case(t).find(s) == std::string::npos) continue;
    // The first line that holds the text settles the search. When that line is a comment, the
    // section counts as absent even if a real heading follows further down.
    if (!t.empty() && (t[0] == '!' || t[0] == '#')) return -1;
    return static_cast<int>(k) + 1;
  }
  return -1;
}

// The whole line must consist of reals. With n = 0 any count but zero is accepted, otherwise
// exactly n.
bool reals(const std::string& line, std::vector<float>& out, int n) {
  out.clear();
  for (const auto& it : free_items(line)) {
    float v = 0;
    if (!read_real(it, v)) return false;
    out.push_back(v);
  }
  return n == 0 ? !out.empty() : static_cast<int>(out.size()) == n;
}

bool counted_reals(const std::string& line, std::vector<float>& out, int n) {
  out.clear();
  // as many values as the line has blank-separated columns (commas do not
  // separate them), read free form; an empty line is not usable
  const int columns = nombre_de_colonnes(line);
  // A count of 0 means an empty line and a negative one a -NaN string, the case nan_field reports;
  // neither can be used. After a success the vector holds at least one value, so callers may read
  // its first element without a test.
  if (columns <= 0 || !first_reals(line, out, columns)) return false;
  return n == 0 || static_cast<int>(out.size()) == n;
}

// Extra items are ignored, too few are a failure. After a failure the vector may hold the values
// read so far, so its content should not be used.
bool first_reals(const std::string& line, std::vector<float>& out, int n) {
  out.clear();
  const auto items = free_items(line);
  for (int j = 0; j < n && j < static_cast<int>(items.size()); ++j) {
    float v = 0;
    if (!read_real(items[static_cast<std::size_t>(j)], v)) return false;
    out.push_back(v);
  }
  return static_cast<int>(out.size()) == n;
}

bool has_line(const Set_File& f, int k) { return k >= 0 && k < static_cast<int>(f.lines.size()); }

// Lines are joined until they give n items, so blank lines are passed over and values may be
// spread over several lines: for n = 2 the lines "1" and "0" give " 1 0". The end of the file
// stops the search with fewer items, which the caller has to check.
std::string free_form_text(const Set_File& f, int k, std::size_t n) {
  std::string text;
  for (int j = k; has_line(f, j) && free_items(text).size() < n; ++j) text += " " + f.lines[static_cast<std::size_t>(j)];
  return text;
}

// Two forms of record are accepted, one with the colour as a plain integer and one with
// RGB(r,g,b). The integer form is tried first and fails by itself on the RGB text.
bool read_style(const std::string& line, Plot_Style& s) {
  const auto items = free_items(line);
  if (trim(line).empty()) return false;
  std::vector<float> v;
  // free form: what follows the values a form needs is not looked at
  if (first_reals(line, v, 6)) {
    // The record number in v[0] is dropped. The record "1 255 4 1.5 1 1" gives colour 255, marker
    // 4, size 1.5, style 1 and pen width 1.
    s = {static_cast<int>(v[1]), static_cast<int>(v[2]), v[3], static_cast<int>(v[4]), static_cast<int>(v[5])};
    return true;
  }
  const auto e = line.find(')');
  int colour = 0;
  // The colour text ends at the first ")", and the four remaining values are read from behind it.
  // In "1 RGB(0,0,255) 4 1.5 1 1" the decoder gets "1 RGB(0,0,255)" and the rest is " 4 1.5 1 1".
  if (e == std::string::npos || !decode_rgb_color(line.substr(0, e + 1), colour)) return false;
  int n = 0;
  // The record must start with an integer, but its value is not used: the caller goes by the order
  // of the lines.
  if (items.empty() || !read_int(items[0], n)) return false;
  if (!first_reals(line.substr(e + 1), v, 4)) return false;
  s = {colour, static_cast<int>(v[0]), v[1], static_cast<int>(v[2]), static_cast<int>(v[3])};
  return true;
}

// The fields come in the order read_style expects, with the colour as RGB text and so in its
// second form. The size keeps one decimal: 1.5 survives a save, 1.25 does not.
std::string style_line(int n, const Plot_Style& s) {
  return fortran_io::write_I(n, 3) + " " + get_rgb_color(s.colour) + "      " + fortran_io::write_I(s.marker, 3) +
         "      " + fortran_io::write_F(s.size, 4, 1) + "      " + fortran_io::write_I(s.style, 2) + "          " +
         fortran_io::write_I(s.pen_width, 2);
}

// nombre_de_colonnes marks a -NaN by a negative count whose size is the position of the string: -3
// is reported as string 3. True means that the line must not be read further; an empty line passes
// here and is left to the next test.
bool nan_field(Cardomex& c, const std::string& line) {
  const int n = nombre_de_colonnes(line);
  if (n >= 0) return false;
  message(c, " ==> Error reading: string " + fortran_io::write_I(-n, 2) + " is -NaN !!", "Cardomex WARNING:");
  return true;
}

// k counts from 0, the line number shown to the user from 1. Problems are only collected here, so
// reading goes on with the next section, and read_cardomex_set empties the list before each
// reading.
void settings_problem(Cardomex& c, const std::string& path, int k, const std::string& section, const std::string& what) {
  c.settings_problems.push_back(platform::file_name_part(path) + ", line " + std::to_string(k + 1) + " (" + section +
                                "): " + what + "; defaults used");
}

}  // namespace set_detail

namespace {

using namespace set_detail;

const int default_colours[10] = {rgb(0, 0, 255),   rgb(255, 0, 0),     rgb(0, 128, 0), rgb(255, 0, 255),
                                 rgb(128, 0, 0),   rgb(0, 255, 0),     rgb(0, 0, 0),   rgb(128, 128, 128),
                                 rgb(255, 0, 0),   rgb(0, 255, 255)};

// k counts from 1 and the ten colours repeat: pattern 11 gets index 0, the blue of pattern 1. A k
// of 0 would give a negative index.
Plot_Style default_pattern_style(int k) { return {default_colours[(k - 1) % 10], 4, 1.5f, 1, 1}; }

// The first and last records are points without a line (style 0, size above 0), the middle two are
// lines with a point size of 0. The order is that of the four records in the file.
std::array<Plot_Style, 4> default_prf_styles() {
  return {Plot_Style{rgb(255, 0, 0), 4, 1.5f, 0, 1}, Plot_Style{0, 1, 0.0f, 1, 1},
          Plot_Style{rgb(0, 0, 255), 1, 0.0f, 1, 1}, Plot_Style{rgb(0, 128, 0), 8, 2.5f, 0, 1}};
}

// The reader holds references only, so the run object, the loaded file and the path must outlive
// it. Both functions that build one keep it on their own stack.
struct Reader {
  Cardomex& c;
  const Set_File& f;
  const std::string& path;
  void problem(int k, const std::string& section, const std::string& what) { settings_problem(c, path, k, section, what); }
};

void read_window(Reader& r) {
  auto& p = r.c.main_window_position;
  // The defaults go in first, so a missing section needs no branch of its own, and the range tests
  // at the end apply to them as well as to values read.
  p = {0.1f, 0.1f, 0.8f, 0.8f};
  const int k = find_section(r.f, "MAIN WINDOW POSITION AND SIZE");
  if (k >= 0) {
    std::vector<float> v;
    if (has_line(r.f, k) && !nan_field(r.c, r.f.lines[k]) && counted_reals(r.f.lines[k], v, 4))
      p = {v[0], v[1], v[2], v[3]};
    else
      r.problem(k, "MAIN WINDOW POSITION AND SIZE", "four reals expected");
  }
  // The corner is corrected before the size, because the size limits depend on it. The values 0.5
  // 0.1 0.8 0.8 keep their corner, but the width is cut to 1 - 0.5 = 0.5, while the height stays,
  // as 0.8 is below 0.9.
  if (p[0] < 0 || p[0] > 0.8f) p[0] = 0.1f;
  if (p[1] < 0 || p[1] > 0.8f) p[1] = 0.1f;
  if (p[2] < 0 || p[2] > 1 - p[0]) p[2] = 1 - p[0];
  if (p[3] < 0 || p[3] > 1 - p[1]) p[3] = 1 - p[1];
}

void read_options(Reader& r) {
  Cardomex& c = r.c;
  c.skip_exit_message = false;  // the log, help and sigma switches: read_older_options
  // Two fields are needed to tell a "data_cps=n" line from no line at all: the first holds the
  // answer, the second that one was given.
  c.data_cps = c.data_cps_given = false;
  further_option_defaults(c);
  c.pcr_history = c.follow_kvzq_folder = false, c.copy_new_to_pcr_box = true;
  const int k0 = find_section(r.f, "[OPTIONS]");
  if (k0 < 0) return;
  // The section has no fixed length: it ends at the first blank line, so a blank line among the
  // options hides those after it.
  for (int k = k0; has_line(r.f, k) && !trim(r.f.lines[k]).empty(); ++k) {
    std::string s = l_case(trim(r.f.lines[k]));
    // Blanks inside the line go too, so "Log_File = Yes" becomes "log_file=yes" and passes the
    // test for "log_file=y".
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    const auto starts = [&](const char* p) { return s.rfind(p, 0) == 0; };
    // The tests compare the start of the line, and the first match ends the chain. A line such as
    // "log_file=n" matches none of them and is handed to further_option.
    if (starts("write_log_file=y") || starts("write_log_file=1") || starts("log_file=y") || starts("log_file=1"))
      c.log_window_on = true;
    else if (starts("help_file=y") || starts("help_file=1"))
      c.help_windows_on = true;
    else if (starts("sigma_arrays=y") || starts("sigma_arrays=1"))
      c.use_sigmas = true;
    else if (starts("skip_exit_message=y") || starts("skip_exit_message=1"))
      c.skip_exit_message = true;
    else if (starts("data_cps="))
      c.data_cps_given = true, c.data_cps = starts("data_cps=y") || starts("data_cps=1");
    else if (starts("pcr_history=y") || starts("pcr_history=1"))
      c.pcr_history = true;
    else if (starts("follow_kvzq_folder=y") || starts("follow_kvzq_folder=1"))
      c.follow_kvzq_folder = true;
    else if (starts("copy_new_to_pcr_box=n") || starts("copy_new_to_pcr_box=0"))
      c.copy_new_to_pcr_box = false;
    else
      further_option(c, s);
  }
}

void read_shift_offset(Reader& r) {
  Cardomex& c = r.c;
  c.shift_x = c.shift_y = c.offset_x = c.offset_y = 0;
  c.dlg.tics_shift = 20.0f, c.dlg.tics_interval = 1.0f, c.dlg.prf_diff_shift = 0.1875f;
  const int k0 = find_section(r.f, "SHIFT AND OFFSET");
  if (k0 < 0) return;
  // At most six lines are looked at, in any order. A line without "=" or without a readable number
  // is passed over without a report and the default stays.
  for (int k = k0; k < k0 + 6 && has_line(r.f, k); ++k) {
    const std::string s = l_case(trim(r.f.lines[k]));
    const auto eq = s.find('=');
    if (eq == std::string::npos) continue;
    float v = 0;
    const auto items = free_items(s.substr(eq + 1));
    if (items.empty() || !read_real(items[0], v)) continue;
    if (s.rfind("shift_x", 0) == 0 || s.rfind("x_shift", 0) == 0) c.shift_x = v;
    if (s.rfind("shift_y", 0) == 0 || s.rfind("y_shift", 0) == 0) c.shift_y = v;
    if (s.rfind("offset_x", 0) == 0 || s.rfind("x_offset", 0) == 0) c.offset_x = v;
    if (s.rfind("offset_y", 0) == 0 || s.rfind("y_offset", 0) == 0) c.offset_y = v;
    // This key takes two values, the second one optional: "prf_tics = 20 1" sets the shift to 20
    // and the interval to 1.
    if (s.rfind("prf_tics", 0) == 0 || s.rfind("tics_prf", 0) == 0) {
      c.dlg.tics_shift = v;
      if (items.size() > 1) read_real(items[1], c.dlg.tics_interval);
    }
    if (s.rfind("prf_diff_shift", 0) == 0 || s.rfind("shift_prf_diff", 0) == 0) c.dlg.prf_diff_shift = v;
  }
  // the offsets of the settings are every pattern's offsets
  const auto n = static_cast<std::size_t>(std::max(0, c.max_patterns));
  c.dlg.offset_x.assign(n, c.offset_x);
  c.dlg.offset_y.assign(n, c.offset_y);
}

// Both style tables get max_patterns entries, so that count must have its final value before this
// function runs. Each entry is filled with a default first, and patterns without a record in the
// file keep theirs.
void read_pattern_styles(Reader& r) {
  Cardomex& c = r.c;
  c.set_pattern.assign(static_cast<std::size_t>(c.max_patterns), Plot_Style{});
  for (int k = 1; k <= c.max_patterns; ++k) c.set_pattern[k - 1] = default_pattern_style(k);
  // Micro-structure curves: the colour by position, open points of 2.5, no line.
  c.set_MIC_pattern.assign(static_cast<std::size_t>(c.max_patterns), Plot_Style{});
  for (int k = 1; k <= c.max_patterns; ++k) c.set_MIC_pattern[k - 1] = {default_pattern_style(k).colour, 5, 2.5f, 0, 1};
  int k0 = find_section(r.f, "PLOT OPTIONS SETTINGS");
  if (k0 < 0) k0 = find_section(r.f, "PATTERNS PLOT OPTIONS");
  if (k0 < 0) k0 = find_section(r.f, "PATTERN PLOT OPTIONS");
  if (k0 < 0 || !has_line(r.f, k0)) return;
  int n = 0;
  // The line at k0 holds the column titles, so the records start one further on. A record goes to
  // the pattern of its position in the list, whatever number it begins with.
  for (int k = k0 + 1; has_line(r.f, k) && n < c.max_patterns; ++k, ++n) {
    Plot_Style s;
    if (!read_style(r.f.lines[k], s)) {
      // A blank line or the next heading is the normal end of the list. Any other line that does
      // not read is reported, and the records before it are kept.
      if (!trim(r.f.lines[k]).empty() && trim(r.f.lines[k])[0] != '[')
        r.problem(k, "PATTERNS PLOT OPTIONS", "a style record (n, colour, marker, size, style, pen width) expected");
      break;
    }
    c.set_pattern[n] = s;
  }
}

void read_prf_styles(Reader& r) {
  Cardomex& c = r.c;
  c.set_PRF_pattern = default_prf_styles();
  c.negative_graduations = c.write_prf_filename = true;
  c.colored_tics = c.exclude_cell_from_title = false;
  // No positions nor d-spacings written beside the reflection marks.
  std::fill(c.dlg.write_position_reflexion.begin(), c.dlg.write_position_reflexion.end(), 0);
  std::fill(c.dlg.write_d_reflexion.begin(), c.dlg.write_d_reflexion.end(), 0);
  int k0 = find_section(r.f, "PRF FILE OPTIONS");
  if (k0 < 0) k0 = find_section(r.f, "PRF PLOT OPTIONS");
  if (k0 < 0 || !has_line(r.f, k0)) return;
  std::array<Plot_Style, 4> got{};
  int flags = k0 + 5;  // the flag lines follow the records read
  // The line at k0 holds the column titles, which puts the four records at k0 + 1 to k0 + 4.
  for (int j = 0; j < 4; ++j) {
    const int k = k0 + 1 + j;
    if (!has_line(r.f, k)) return r.problem(k, "PRF PLOT OPTIONS", "four style records expected");
    if (!read_style(r.f.lines[k], got[j])) {
      // all four take their defaults; the flags are read from the next line on
      r.problem(k, "PRF PLOT OPTIONS", "four style records expected");
      flags = k + 1;
      break;
    }
  }
  if (flags == k0 + 5) c.set_PRF_pattern = got;
  for (int k = flags; k < flags + 4 && has_line(r.f, k) && !trim(r.f.lines[k]).empty(); ++k) {
    const std::string s = l_case(trim(r.f.lines[k]));
    // The loop condition has ruled out a blank line, so the trimmed text has a last character to
    // take.
    const char last = s.back();
    // The test follows the default of each flag. The first two start on and go off for a final
    // "0"; the last two start off and need a final "y" or "1".
    if (s.find("write_y_negative_graduations=") != std::string::npos) c.negative_graduations = last != '0';
    else if (s.find("write_prf_filename=") != std::string::npos) c.write_prf_filename = last != '0';
    else if (s.find("exclude_cell_from_title") != std::string::npos)
      c.exclude_cell_from_title = last == 'y' || last == '1';
    else if (s.find("colored_tics") != std::string::npos) c.colored_tics = last == 'y' || last == '1';
  }
}

void read_frame_and_graduations(Reader& r) {
  Cardomex& c = r.c;
  c.frame_fraction = 0.7f;
  int k = find_section(r.f, "FRAME WIDTH [0.2-0.8]");
  if (k >= 0 && has_line(r.f, k)) {
    std::vector<float> v;
    // The width may stand below blank lines, as free_form_text goes on until it has one item. A
    // value outside 0.2 to 0.8 is reported, not moved to the nearest limit.
    if (first_reals(free_form_text(r.f, k, 1), v, 1) && v[0] >= 0.2f && v[0] <= 0.8f)
      c.frame_fraction = v[0];
    else
      r.problem(k, "FRAME WIDTH", "a width from 0.2 to 0.8 expected");
  }
  // another count of values leaves the frame features of the file read before
  const std::array<int, 9> before = {c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness,
                                     c.gx.minor_thickness,   c.gy.minor_thickness, c.gx.major_length,
                                     c.gy.major_length,      c.gx.minor_length,    c.gy.minor_length};
  // The former values were copied just above, because these lines overwrite them and one of the
  // cases below puts them back.
  c.frame_line_thickness = 3;
  c.gx.major_thickness = c.gy.major_thickness = 3;
  c.gx.minor_thickness = c.gy.minor_thickness = 1;
  c.gx.major_length = c.gy.major_length = 4;
  c.gx.minor_length = c.gy.minor_length = 3;
  k = find_section(r.f, "FRAME FEATURES");
  if (k >= 0 && has_line(r.f, k)) {
    std::vector<float> v;
    const bool read = !nan_field(c, r.f.lines[k]) && counted_reals(r.f.lines[k], v, 0);
    const bool ok9 = v.size() == 9 &&
                     std::all_of(v.begin(), v.end(), [](float a) { return a >= 0 && a <= 9 && a == int(a); });
    const bool ok5 = v.size() == 5 &&
                     std::all_of(v.begin(), v.end(), [](float a) { return a >= 0 && a <= 9 && a == int(a); });
    // Nine values give the frame first, then pairs of x and y: major thickness, minor thickness,
    // major length and minor length. settings_text writes them in the same order.
    if (ok9) {
      c.frame_line_thickness = int(v[0]);
      c.gx.major_thickness = int(v[1]), c.gy.major_thickness = int(v[2]);
      c.gx.minor_thickness = int(v[3]), c.gy.minor_thickness = int(v[4]);
      c.gx.major_length = int(v[5]), c.gy.major_length = int(v[6]);
      c.gx.minor_length = int(v[7]), c.gy.minor_length = int(v[8]);
    } else if (ok5) {
      // With five values each one after the first serves both axes: "3 3 1 4 3" gives the same
      // features as the defaults.
      c.frame_line_thickness = int(v[0]);
      c.gx.major_thickness = c.gy.major_thickness = int(v[1]);
      c.gx.minor_thickness = c.gy.minor_thickness = int(v[2]);
      c.gx.major_length = c.gy.major_length = int(v[3]);
      c.gx.minor_length = c.gy.minor_length = int(v[4]);
    } else if (read && v.size() != 9 && v.size() != 5 &&
               std::all_of(before.begin(), before.end(), [](int a) { return a >= 0 && a <= 9; })) {
      // The old values come back only when all nine were within 0 to 9, since fields not yet set
      // by an earlier reading could hold anything.
      c.frame_line_thickness = before[0];
      c.gx.major_thickness = before[1], c.gy.major_thickness = before[2];
      c.gx.minor_thickness = before[3], c.gy.minor_thickness = before[4];
      c.gx.major_length = before[5], c.gy.major_length = before[6];
      c.gx.minor_length = before[7], c.gy.minor_length = before[8];
    } else {
      r.problem(k, "FRAME FEATURES", "nine integers from 0 to 9 expected");
    }
  }
  c.gx.automatic = c.gy.automatic = true;
  c.gx.intervals = c.gy.intervals = 0;
  c.gx.minor_intervals = c.gy.minor_intervals = 5;
  k = find_section(r.f, "[GRADUATIONS]");
  if (k >= 0 && has_line(r.f, k)) {
    std::vector<float> v;
    // Whole numbers from 0 to 999 are accepted, and two or four of them, so v[0] and v[1] exist
    // whenever the branch is entered.
    if (!nan_field(c, r.f.lines[k]) && counted_reals(r.f.lines[k], v, 0) && (v.size() == 2 || v.size() == 4) &&
        std::all_of(v.begin(), v.end(), [](float a) { return a >= 0 && a < 1000 && a == int(a); })) {
      // A 0 leaves the axis automatic. The line "10 0 2 5" fixes x at 10 intervals, leaves y
      // automatic and sets 2 and 5 minor intervals; a minor count of 0 is raised to 1.
      if (v[0] > 0) c.gx.intervals = int(v[0]), c.gx.automatic = false;
      if (v[1] > 0) c.gy.intervals = int(v[1]), c.gy.automatic = false;
      if (v.size() == 4) c.gx.minor_intervals = std::max(1, int(v[2])), c.gy.minor_intervals = std::max(1, int(v[3]));
    } else {
      r.problem(k, "GRADUATIONS", "two or four whole numbers expected");
    }
  }
  c.gx.grid = c.gy.grid = false;
  k = find_section(r.f, "[GRID]");
  if (k >= 0 && has_line(r.f, k)) {
    // two integers read from the line's start; what follows is not looked at
    const auto items = free_items(free_form_text(r.f, k, 2));
    int gx = 0, gy = 0;
    if (items.size() >= 2 && read_int(items[0], gx) && read_int(items[1], gy)) {
      // Only the value 1 turns a grid on; any other integer turns it off without a report.
      c.gx.grid = gx == 1;
      c.gy.grid = gy == 1;
    } else {
      r.problem(k, "GRID", "two integers expected");
    }
  }
}

void read_wavelengths(Reader& r) {
  Cardomex& c = r.c;
  // These defaults stay in force when the section is missing or its line is refused, as nothing is
  // assigned before the whole line has passed the tests.
  c.default_wavelength = 1.540598f, c.second_wavelength = 1.54439f, c.lambda_ratio = 0.5f, c.wavelength4 = 0;
  int k = find_section(r.f, "MY X-Rays WAVELENGTHS (A)");
  if (k < 0) k = find_section(r.f, "MY WAVELENGTHS (A)");
  if (k < 0 || !has_line(r.f, k)) return;
  std::vector<float> v;
  if (nan_field(c, r.f.lines[k]) || !counted_reals(r.f.lines[k], v, 0) || v.size() > 4 || v[0] <= 0) {
    r.problem(k, "MY WAVELENGTHS", "one to four wavelengths expected");
    return;
  }
  c.default_wavelength = v[0];
  // A single wavelength is taken as both, so later code finds two equal values and no gap.
  c.second_wavelength = v.size() > 1 ? v[1] : v[0];
  // two values closer than the tolerance are one wavelength
  if (v.size() == 2 && std::abs(v[1] - v[0]) < 1e-6f) c.second_wavelength = v[0];
  // Without a third value the ratio follows from the wavelengths. "1.5406" alone gives two equal
  // values and a ratio of 1; "1.5406 1.5444" gives 0.5.
  c.lambda_ratio = v.size() > 2 ? v[2] : (std::abs(c.second_wavelength - v[0]) >= 1e-6f ? 0.5f : 1.0f);
  c.wavelength4 = v.size() > 3 ? v[3] : 0;
}

void read_formats(Reader& r) {
  Cardomex& c = r.c;
  const int k = find_section(r.f, "COMMAND LINE DEFAULT FORMATS");
  // the formats a line does not give keep the values they had
  int dat = c.dat_format, uxd = c.uxd_format, prf = c.prf_format;
  // The formats in use were copied to locals just above, so a missing or refused line leaves these
  // defaults while a good one can still keep the formats it does not give.
  c.dat_format = 1, c.uxd_format = 56, c.prf_format = 101;
  if (k < 0 || !has_line(r.f, k)) return;
  std::vector<float> v;
  if (nan_field(c, r.f.lines[k]) || !counted_reals(r.f.lines[k], v, 0)) {
    r.problem(k, "COMMAND LINE DEFAULT FORMATS", "format numbers expected");
    return;
  }
  dat = int(v[0]);
  // The order of the last two numbers is found from their ranges. Both "1 101 56" and "1 56 101"
  // give .prf 101 and .uxd 56. With two numbers, "1 101" sets .uxd to 56, whereas "1 56" keeps the
  // .prf format used before.
  if (v.size() >= 2) {
    // a second value of the profile range (100 to 106, its ends too, as the
    // writer puts .prf second) is the .prf format
    const int b = int(v[1]);
    const bool profile = b >= 100 && b <= 106;
    if (v.size() == 2) {
      if (profile) prf = b, uxd = 56; else uxd = b;
    } else {
      const int t = int(v[2]);
      if (profile) prf = b, uxd = t; else uxd = b, prf = t;
    }
  }
  // All three are tested together, those kept from before included, and one out of range leaves
  // the defaults for all.
  if (dat < 1 || dat > 16 || uxd < 51 || uxd > 58 || prf < 100 || prf > 106) {
    r.problem(k, "COMMAND LINE DEFAULT FORMATS", "formats .dat 1-16, .uxd 51-58, .prf 100-106 expected");
    return;
  }
  c.dat_format = dat, c.uxd_format = uxd, c.prf_format = prf;
}

// The formats the open dialogs preselect; one outside its family resets all three.
void read_dialog_formats(Reader& r) {
  Cardomex& c = r.c;
  // the first line naming default formats (the writer puts this section
  // before the command line's)
  const int k = find_section(r.f, "DEFAULT FORMAT");
  const auto defaults = [&c] { c.default_format_pattern = 1, c.default_format_raw = 56, c.default_format_rietveld = 101; };
  if (k < 0 || !has_line(r.f, k)) return defaults();
  std::vector<float> v;
  if (nan_field(c, r.f.lines[k]) || !counted_reals(r.f.lines[k], v, 0) || v.size() > 3)
    return defaults(), r.problem(k, "MY DEFAULT FORMATS", "one to three format numbers expected");
  // one or two numbers leave the formats they do not give as they were
  const int a = int(v[0]), b = v.size() > 1 ? int(v[1]) : 56, p = v.size() > 2 ? int(v[2]) : 101;
  // The line above uses 56 and 101 in place of numbers not given, so these pass the test. A number
  // out of range brings the defaults back without a report, unlike a line that does not read.
  if (a < 1 || a > 16 || b < 51 || b > 58 || p < 100 || p > 106) return defaults();
  c.default_format_pattern = a;
  if (v.size() > 1) c.default_format_raw = b;
  if (v.size() > 2) c.default_format_rietveld = p;
}

// A colour line: the text after the first ":" as an integer or a colour text.
}  // namespace

// ok is written only when the text is decoded as a colour. A blank value or a plain integer leaves
// it as it came in, so the caller must set it to 1 beforehand; a blank value leaves the colour
// alone too.
void read_color(const std::string& line, int& colour, int& ok) {
  const auto colon = line.find(':');
  const std::string v = trim(colon == std::string::npos ? line : line.substr(colon + 1));
  if (v.empty()) return;
  // an integer read free form (what follows it is not looked at), else a colour text
  int n = 0;
  const auto items = free_items(v);
  // A colour fits in 24 bits, so integers from 0 to 16777215 are taken as they are. Others go on
  // to the decoder below.
  if (!items.empty() && read_int(items[0], n) && n >= 0 && n <= 0xFFFFFF) {
    colour = n;
    return;
  }
  ok = decode_rgb_color(v, colour) ? 1 : 0;
}

// A line without a colon, or with nothing after it, is not an error: the three values and ok stay
// as they came in, which is how a default survives. The three change together or not at all.
void read_legende_positions(const std::string& line, float& x, float& y, float& angle, int& ok) {
  const auto colon = line.find(':');
  if (colon == std::string::npos || trim(line.substr(colon + 1)).empty()) return;
  // three reals read free form: what follows them is not looked at
  std::vector<float> v;
  if (!set_detail::first_reals(line.substr(colon + 1), v, 3)) {
    ok = 0;
    return;
  }
  x = v[0], y = v[1], angle = v[2];
}

namespace {

// ok starts at 1, so a blank colour is accepted and the default already in the variable remains.
bool colour_line(const std::string& line, int& colour) {
  int ok = 1;
  read_color(line, colour, ok);
  return ok != 0;
}

void read_colours(Reader& r) {
  Cardomex& c = r.c;
  const int defaults[4] = {rgb(166, 202, 240), rgb(0, 0, 255), rgb(255, 255, 255), 0};
  // The targets, the defaults and the lines of the section share one order, so the index j serves
  // all three: screen, its text, plot area, frame.
  int* targets[4] = {&c.screen_color, &c.screen_text_color, &c.plot_area_color, &c.frame_color};
  for (int j = 0; j < 4; ++j) *targets[j] = defaults[j];
  int k = find_section(r.f, "BACKGROUND SCREEN");
  if (k >= 0)
    for (int j = 0; j < 4 && has_line(r.f, k + j); ++j)
      if (!colour_line(r.f.lines[k + j], *targets[j])) {
        *targets[j] = defaults[j];
        r.problem(k + j, "BACKGROUND SCREEN", "a colour RGB(r,g,b) expected");
      }
  // Without a settings file the excluded region colour is not touched, unlike the four colours
  // above, which are reset in every case.
  if (r.f.exists) {
    c.excluded_regions_color = rgb(192, 192, 192);
    k = find_section(r.f, "EXCLUDED REGION COLOR");
    if (k >= 0 && has_line(r.f, k) && !decode_rgb_color(r.f.lines[k], c.excluded_regions_color)) {
      // The decoder was given the field itself and may have changed it before failing, so the
      // default is put in again.
      c.excluded_regions_color = rgb(192, 192, 192);
      r.problem(k, "EXCLUDED REGION COLOR", "a colour RGB(r,g,b) expected");
    }
  }
}

void read_text_colours(Reader& r) {
  Cardomex& c = r.c;
  // Black, the value 0, is the default for all six texts. The colours are found by position; the
  // label before the colon is not checked.
  c.text_colors.fill(0);
  const int k = find_section(r.f, "TEXT COLORS");
  if (k >= 0)
    for (int j = 0; j < 6 && has_line(r.f, k + j); ++j)
      if (!colour_line(r.f.lines[k + j], c.text_colors[j])) {
        c.text_colors[j] = 0;
        r.problem(k + j, "TEXT COLORS", "a colour RGB(r,g,b) expected");
      }
}

void read_fonts(Reader& r) {
  Cardomex& c = r.c;
  c.fonts = {Font_Spec{"Times New Roman", 16, false, false, false, true},
             Font_Spec{"Times New Roman", 14, true, false, false, true},
             Font_Spec{"Times New Roman", 14, true, false, false, true},
             Font_Spec{"Times New Roman", 12},
             Font_Spec{"Times New Roman", 12},
             Font_Spec{"Courier", 10},
             Font_Spec{"Times New Roman", 10},
             Font_Spec{"Times New Roman", 12}};
  const int k = find_section(r.f, "TEXT FONTS");
  if (k < 0) return;
  // Line j belongs to font j whatever its label says, so the order of the lines must be that of
  // the fonts. A result of 0, for a blank entry, keeps the default without a report; -1 keeps it
  // with one.
  for (int j = 0; j < 8 && has_line(r.f, k + j); ++j) {
    if (read_font_params(r.f.lines[k + j], c.fonts[j]) < 0)
      r.problem(k + j, "TEXT FONTS", "typeface, point size and four T/F flags expected");
  }
  // The dialog font is one of these eight, so it is passed on once they have been read.
  font_for_dialog_box(c);
}

void read_legend_positions(Reader& r) {
  Cardomex& c = r.c;
  c.x_legend_pos = {0.6f, 0.92f, 0.0f};
  // left of the frame in use, which the reading has reset to 0.7 wide
  constexpr float frame_in_use = 0.7f;
  // With the default frame this puts the legend at x = 0.5 - 0.35 - 0.08 = 0.07, turned by 90
  // degrees.
  c.y_legend_pos = {0.5f - 0.5f * frame_in_use - 0.08f, 0.5f, 90.0f};
  c.title_pos = {-1.0f, 0.05f, 0.0f};
  c.names_pos = {0.7f, 0.25f, 0.0f};
  const int k = find_section(r.f, "LEGENDS POSITIONS AND ROTATION");
  if (k < 0) return;
  std::array<float, 3>* targets[4] = {&c.x_legend_pos, &c.y_legend_pos, &c.title_pos, &c.names_pos};
  for (int j = 0; j < 4; ++j) {
    if (!has_line(r.f, k + j)) break;
    // The line is read into a copy, so a refused line leaves the default position in place.
    std::array<float, 3> v = *targets[j];
    int ok = 1;
    read_legende_positions(r.f.lines[k + j], v[0], v[1], v[2], ok);
    if (ok && !(j == 2 && v[0] < 0 && v[2] > 1e-6f))
      *targets[j] = v;
    else
      r.problem(k + j, "LEGENDS POSITIONS AND ROTATION", "x, y and an angle expected");
  }
}

// The file has three lines: the working directory, the last data file and its format number. False
// means that the program directory is not known or the file does not open, and nothing has then
// been changed.
bool read_dir_file(Cardomex& c) {
  if (c.program_directory.empty()) return false;
  std::ifstream in(c.program_directory + "cardomex.dir");
  if (!in) return false;
  std::string l1, l2, l3;
  std::getline(in, l1);
  c.working_directory = trim(cardomex_files::file_text(l1));
  // Other code joins file names straight onto this directory, so the closing slash is added here.
  // An empty directory stays empty, as a lone slash would mean the root.
  if (!c.working_directory.empty() && c.working_directory.back() != '/') c.working_directory += '/';
  // The format on the third line describes the name on the second, so it is not read when that
  // name is missing or blank.
  if (std::getline(in, l2) && !trim(l2).empty()) {
    c.last_data_file = trim(cardomex_files::file_text(l2));
    int n = 0;
    if (std::getline(in, l3) && read_int(l3, n)) {
      c.current_format = n;
      // The format and the name go to the kind of file they belong to.
      if (n >= 51 && n <= 58) {
        // The name is moved, not copied: each group of formats has its own last file, and
        // last_data_file is left empty. A format of 101 thus ends up with the name in
        // last_profile_file.
        c.default_format_raw = n;
        c.last_raw_data_file = c.last_data_file, c.last_data_file.clear();
      } else if (n >= 100 && n <= 106) {
        c.default_format_rietveld = n;
        c.last_profile_file = c.last_data_file, c.last_data_file.clear();
      } else if (n == -1) {
        c.last_format_m1_file = c.last_data_file, c.last_data_file.clear();
      } else if (n >= 1 && n <= 16) {  // a pattern format; no other is a default
        // For a pattern format the name stays in last_data_file. A number outside all these groups
        // changes current_format alone.
        c.default_format_pattern = n;
      }
    }
  }
  return true;
}

}  // namespace

// The readers run in a fixed order. read_older_options comes before read_options, which can then
// turn the log, help and sigma switches on without resetting them. The suite part comes last and
// ends with the directory file.
void read_cardomex_set(Cardomex& c, bool report) {
  c.settings_problems.clear();
  const Set_File f = load(c.settings_file_name);
  Reader r{c, f, c.settings_file_name};
  read_window(r);
  read_older_options(c, f);
  read_options(r);
  if (f.exists && !c.program_directory.empty()) {
    c.log_file_name = c.program_directory + "cardomex.log";
    // The log of an earlier run goes at start-up; a later reading of the
    // settings (a reset) keeps this run's log.
    if (report && platform::file_exists(c.log_file_name)) platform::delete_file(c.log_file_name);
  }
  read_shift_offset(r);
  read_pattern_styles(r);
  read_prf_styles(r);
  read_frame_and_graduations(r);
  read_wavelengths(r);
  read_formats(r);
  read_dialog_formats(r);
  read_colours(r);
  // The suite reader takes this flag in and writes its own answer back to it; that answer is not
  // used here.
  int exists = f.exists ? 1 : 0;
  read_cardomex_set_suite(c, f, report, exists);
}

// exists has two meanings: on entry it tells whether the settings file was there, on return
// whether cardomex.dir was read. A caller that needs the first must keep its own copy.
void read_cardomex_set_suite(Cardomex& c, const set_detail::Set_File& f, bool report, int& exists) {
  Reader r{c, f, c.settings_file_name};
  read_text_colours(r);
  read_legend_positions(r);
  read_fonts(r);
  read_further_sections(c, f, c.settings_file_name, report);
  read_outside_programs(c.programs, f.lines, exists != 0);
  // The directory file is read last because its format number belongs to the last file used and
  // replaces the matching default set earlier by read_dialog_formats.
  exists = read_dir_file(c) ? 1 : 0;
}

// ---- The writer

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// The label must hold the colon, since read_legende_positions takes the three numbers from behind
// it. The angle keeps one decimal, the positions three.
std::string position_line(const std::string& label, const std::array<float, 3>& p) {
  return label + " " + write_F(p[0], 6, 3) + " " + write_F(p[1], 6, 3) + " " + write_F(p[2], 5, 1);
}

}  // namespace

// The columns are those read_font_params reads back: 20 for the typeface, 5 blanks, 3 for the
// size, then four flags, each after 10 blanks. A longer typeface is cut at 20 characters, and the
// flags must stay in the order italic, underline, strikeout, bold.
std::string font_line(const std::string& label, const Font_Spec& f) {
  const auto tf = [](bool b) { return std::string(10, ' ') + (b ? "T" : "F"); };
  std::string face = f.face;
  face.resize(20, ' ');  // the first 20 characters of the blank-padded typeface
  return label + face + "     " + write_I(f.size, 3) + tf(f.italic) + tf(f.underline) +
         tf(f.strikeout) + tf(f.bold);
}

void font_for_dialog_box(const Cardomex& c) {
  const Font_Spec& f = c.fonts[Font_Dialog];
  rwkit::DialogFont d;
  d.face = trim(f.face), d.size = f.size;
  d.bold = f.bold, d.italic = f.italic, d.underline = f.underline, d.strike_out = f.strikeout;
  rwkit::set_dialog_font(d);
}

// The result is 1 for a font read, 0 for a blank entry and -1 for one that is refused; the font is
// changed only for 1. The columns are counted from the third character after the colon, so a label
// needs exactly two characters between its colon and the typeface.
int read_font_params(const std::string& line, Font_Spec& font) {
  const auto colon = line.find(':');
  if (colon == std::string::npos || trim(line.substr(colon + 1)).empty()) return 0;
  // typeface A20, 5X, I3, then 4 x (10X, A1)
  const std::string rest = line.substr(std::min(line.size(), colon + 3));
  std::string face;
  long long size = 0;
  std::string flags[4];
  // The layout is parsed once and kept, as it is the same for every font line.
  static const fortran_io::Format layout = fortran_io::Format::parse("(a20,5x,i3,4(10x,a1))");
  const auto rr = layout.read({rest}, {&face, &size, &flags[0], &flags[1], &flags[2], &flags[3]});
  // Sizes from 1 to 200 are accepted. This also refuses a blank size field that is read as 0.
  if (rr.status != 0 || trim(face).empty() || size <= 0 || size > 200) return -1;
  font = Font_Spec{trim(face), int(size), flags[0] == "T", flags[1] == "T", flags[2] == "T", flags[3] == "T"};
  return 1;
}

// The text is built entirely in memory and nothing is written. Each heading must contain the
// search text its reader looks for, and the lines below it must keep their count and order, since
// most readers go by position.
std::string settings_text(const Cardomex& c) {
  std::vector<std::string> L;
  L.insert(L.end(), {"***********************************************", "*                                             *",
                     "*      C a r d o m e x   s e t t i n g s      *", "*                                             *",
                     "***********************************************", ""});
  const auto& p = c.main_window_position;
  L.push_back("[MAIN WINDOW POSITION AND SIZE]");
  L.push_back("    " + (" " + write_F(p[0], 6, 3)) + " " + write_F(p[1], 6, 3) + " " + write_F(p[2], 6, 3) + " " +
              write_F(p[3], 6, 3));
  L.insert(L.end(), {"", ""});
  L.push_back("[DIMENSIONS OF ARRAYS]");
  L.push_back(" Max_Patterns = " + write_I(c.max_patterns, 8) + "    ! max. number of patterns");
  L.push_back(" Max_Points   = " + write_I(c.max_points, 8) + "    ! max. number of data points");
  L.push_back(" Max_Refl     = " + write_I(c.max_refl, 8) + "    ! max. number of Bragg reflexions");
  L.push_back("");
  for (const auto& k : option_lines(c)) L.push_back(k);
  for (const auto& k : screen_and_threshold_lines(c)) L.push_back(k);
  for (const auto& k : outside_program_lines(c.programs)) L.push_back(k);
  L.push_back("");
  L.push_back("[PATTERNS PLOT OPTIONS]");
  // The reader passes over this title line without looking at it, so it must stay even though it
  // looks like a comment: without it the first record would be lost.
  L.push_back("! n     color             marker    size    style    pen_width");
  // The styles in use, for the patterns held (5 when none).
  const int held = c.nb_patterns + c.nb_calculated_patterns;
  // With three patterns and two calculated ones, five records are written; with none held, five as
  // well. The size of the style table is the upper limit, so the index below stays inside it.
  const int n = std::min<int>(held > 0 ? held : 5, static_cast<int>(c.style.size()));
  for (int k = 1; k <= n; ++k) L.push_back(style_line(k, c.style[k - 1]));
  // The blank line ends the list for the reader, which otherwise goes on to the next line and
  // tests it as a style record.
  L.push_back("");
  L.push_back("[PRF PLOT OPTIONS]");
  L.push_back("! n     color             marker    size    style   pen_width");
  for (int k = 1; k <= 4; ++k) L.push_back(style_line(k, c.PRF_pattern[k - 1]));
  // The value must be the last character of the line, because the reader looks at that character
  // alone.
  L.push_back(std::string("write_Y_negative_graduations=") + (c.negative_graduations ? "1" : "0"));
  L.push_back(std::string("write_PRF_filename=") + (c.write_prf_filename ? "1" : "0"));
  L.push_back(std::string("exclude_CELL_from_title=") + (c.exclude_cell_from_title ? "1" : "0"));
  L.push_back(std::string("colored_tics=") + (c.colored_tics ? "1" : "0"));
  L.push_back("");
  for (const auto& k : xrf_and_3d_lines(c)) L.push_back(k);
  L.push_back("[GRID]");
  // The two switches are written as 1 or 0, and the reader takes 1 as on.
  L.push_back(" " + write_I(c.gx.grid, 3) + write_I(c.gy.grid, 3));
  L.push_back("");
  L.push_back("[GRADUATIONS]");
  // the major counts only, 0 for an automatic axis
  L.push_back(" " + write_I(c.gx.automatic ? 0 : c.gx.intervals, 3) + write_I(c.gy.automatic ? 0 : c.gy.intervals, 3));
  L.push_back("");
  L.push_back("[TEXT COLORS]");
  // Each label must contain a colon, as the colour is read from behind the first one.
  const char* tl[6] = {"  main title:      ", "  X legend:        ", "  Y legend:        ",
                       "  X graduations:   ", "  Y graduations:   ", "  indices:         "};
  for (int j = 0; j < 6; ++j) L.push_back(tl[j] + get_rgb_color(c.text_colors[j]));
  write_text_fonts(c, "set", L);
  L.push_back("");
  L.push_back("[LEGENDS POSITIONS AND ROTATION]");
  L.push_back(position_line("   X legend:     ", c.x_legend_pos));
  L.push_back(position_line("   Y legend:     ", c.y_legend_pos));
  L.push_back(position_line(" main title:     ", c.title_pos));
  L.push_back(position_line("files names:     ", c.names_pos));
  L.insert(L.end(), {"", ""});
  // The range belongs to the search text of the reader, so this heading can not be shortened.
  L.push_back("[FRAME WIDTH [0.2-0.8]]");
  L.push_back("  " + write_F(c.frame_fraction, 5, 2));
  L.push_back("");
  L.push_back("[FRAME FEATURES]");
  std::string ff;
  // Nine values are written, never the five-value form, so x and y keep separate features after a
  // save.
  for (int v : {c.frame_line_thickness, c.gx.major_thickness, c.gy.major_thickness, c.gx.minor_thickness,
                c.gy.minor_thickness, c.gx.major_length, c.gy.major_length, c.gx.minor_length, c.gy.minor_length})
    ff += "  " + write_I(v, 3);
  L.push_back(ff);
  L.push_back("");
  L.push_back("[MY WAVELENGTHS (A)]");
  // All four values are written, so the reader does not have to work out the ratio from the
  // wavelengths. Five decimals are kept: the default 1.540598 is stored as 1.54060.
  L.push_back("  " + (" " + write_F(c.default_wavelength, 8, 5)) + " " + write_F(c.second_wavelength, 8, 5) + " " +
              write_F(c.lambda_ratio, 8, 5) + " " + write_F(c.wavelength4, 8, 5));
  L.push_back("");
  for (const auto& k : resolution_lines(c)) L.push_back(k);
  // This section has to stay above the command line formats: "DEFAULT FORMAT" occurs in both
  // headings and the reader stops at the first.
  L.push_back("[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]");
  L.push_back("   " + write_I(c.default_format_pattern, 3) + " " + write_I(c.default_format_raw, 3) + " " +
              write_I(c.default_format_rietveld, 3));
  L.push_back("");
  L.push_back("[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]");
  // The .prf number stands second here, and the reader recognises it by its range of 100 to 106.
  L.push_back("  " + write_I(c.dat_format, 3) + "  " + write_I(c.prf_format, 3) + "  " + write_I(c.uxd_format, 3));
  L.push_back("");
  for (const auto& k : single_crystal_lines(c)) L.push_back(k);
  L.push_back("[BACKGROUND SCREEN]");
  L.push_back("  background screen color: " + get_rgb_color(c.screen_color));
  L.push_back("  background text color:   " + get_rgb_color(c.screen_text_color));
  L.push_back("  background plot color:   " + get_rgb_color(c.plot_area_color));
  L.push_back("  plot frame color:        " + get_rgb_color(c.frame_color));
  L.insert(L.end(), {"", ""});
  L.push_back("[EXCLUDED REGION COLOR]");
  // This line has no label, because its reader decodes the whole line without looking for a colon.
  L.push_back(" " + get_rgb_color(c.excluded_regions_color));
  std::string text;
  for (const auto& l : L) text += l + "\n";
  return text;
}

bool write_cardomex_set(const Cardomex& c, const std::string& path, std::string& why) {
  // The text is complete before any file is touched.
  const std::string text = settings_text(c);
  if (platform::file_exists(path)) {
    // the settings-file name without its last four characters, then ".bak"
    const std::string bak = (path.size() > 4 ? path.substr(0, path.size() - 4) : path) + ".bak";
    std::string copy_why;
    // The copy is made before the file is replaced, so it holds the former settings:
    // "cardomex.set" goes to "cardomex.bak". Its error text is kept apart from why, which reports
    // on the settings file alone.
    platform::copy_file(path, bak, &copy_why);  // a backup that fails does not stop the save
  }
  return cardomex_files::replace_text_file(path, text, &why);
}

void save_cardomex_setup(Cardomex& c) {
  // Any answer but Yes ends here with nothing written.
  if (message(c, "Do you want to save settings ?", "Cardomex message: ",
              rwkit::add_bit_2(rwkit::MB_YESNO, rwkit::MB_ICONQUESTION)) != rwkit::IDYES)
    return;
  std::string why;
  if (!write_cardomex_set(c, c.settings_file_name, why)) {
    message(c, "! The settings file " + c.settings_file_name + " can not be written: " + why, "Cardomex message: ");
    return;
  }
  // the folder: the name before "cardomex.set" written in lower case
  const auto at = c.settings_file_name.find("cardomex.set");
  // The search is case-sensitive, so a name written in another case gives an empty folder in the
  // message. The folder is cut at 220 characters for display; the file has already been saved
  // under its full name.
  const std::string folder = at == std::string::npos ? std::string() : c.settings_file_name.substr(0, std::min<std::size_t>(at, 220));
  message(c, "Cardomex.set file has been saved in " + folder + " folder.", "Save Cardomex settings: ");
}

}  // namespace cardomex
