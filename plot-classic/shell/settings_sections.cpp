// The sections of cardomex.set beside the plot's own, read and written.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/shell/settings_sections.h"

namespace cardomex::set_detail {

namespace {

using fortran_io::write_F;
using fortran_io::write_I;

// Only the first character after trimming counts: "Y", "yes" and "1" give true, while an empty
// line, "N" or "true" gives false.
bool yes(const std::string& v) {
  const std::string t = trim(v);
  return !t.empty() && (t[0] == 'y' || t[0] == 'Y' || t[0] == '1');
}

std::string yn(bool b) { return b ? "Y" : "N"; }

std::string left_lower(const std::string& line) { return l_case(trim(line)); }

// Only the space character goes; a tab stays in the text. The key tests of the 3-D options rely on
// this, since they look for a key joined directly to its "=".
std::string no_blanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// The first real after the first "=" of a line; false when there is none.
bool value_after_equal(const std::string& line, float& v) {
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  const auto items = free_items(line.substr(eq + 1));
  return !items.empty() && read_real(items[0], v);
}

// Taken as a whole set: read_xrf_styles keeps these five unless all five records of the file read,
// so defaults and file values are never mixed.
const std::array<Plot_Style, 5> default_xrf_styles = {
    Plot_Style{rgb(255, 0, 0), 4, 1.5f, 0, 1}, Plot_Style{0, 1, 0.0f, 1, 1}, Plot_Style{rgb(0, 0, 255), 1, 0.0f, 1, 1},
    Plot_Style{0, 1, 0.0f, 1, 1}, Plot_Style{rgb(0, 128, 0), 8, 2.5f, 0, 1}};

void read_screen(Cardomex& c, const Set_File& f) {
  // Set before the search, so a missing section, a missing line or a value that does not read
  // leaves the default of that dimension.
  c.screen_width = 1024.0f, c.screen_height = 768.0f;
  const int k = find_section(f, "SCREEN RESOLUTION");
  if (k < 0) return;
  // Just the two lines under the title are examined. The key is told by its prefix, so width and
  // height may come in either order, but a blank or foreign line uses up one of the two places.
  for (int j = k; j < k + 2 && has_line(f, j); ++j) {
    const std::string s = left_lower(f.lines[j]);
    float v = 0;
    if (!value_after_equal(s, v)) continue;
    if (s.rfind("screen_width", 0) == 0) c.screen_width = v;
    if (s.rfind("screen_height", 0) == 0) c.screen_height = v;
  }
}

void read_thresholds(Cardomex& c, const Set_File& f, const std::string& path) {
  c.dlg.peak_threshold = 0.02f, c.dlg.shoulder_threshold = 2.0f, c.dlg.background_threshold = 0.05f;
  int k = find_section(f, "PEAK SEARCH DETECTION THRESHOLDS");
  if (k >= 0) {
    // free form: blank lines passed over, the second value may follow on the next line
    std::vector<float> v;
    // Both values must read before either is stored, so one good number never pairs with a
    // default. has_line is tested first because the title may be the last line of the file.
    if (has_line(f, k) && first_reals(free_form_text(f, k, 2), v, 2))
      c.dlg.peak_threshold = v[0], c.dlg.shoulder_threshold = v[1];
    else
      settings_problem(c, path, k, "PEAK SEARCH DETECTION THRESHOLDS", "two thresholds expected");
  }
  // k is used again for an independent search: trouble in the peak section does not stop this one.
  // An absent section keeps 0.05 silently, while one that is present without a number is reported.
  k = find_section(f, "BACKGROUND THRESHOLD");
  if (k >= 0) {
    std::vector<float> v;
    if (has_line(f, k) && first_reals(free_form_text(f, k, 1), v, 1))
      c.dlg.background_threshold = v[0];
    else
      settings_problem(c, path, k, "BACKGROUND THRESHOLD", "one threshold expected");
  }
}

void read_xrf_styles(Cardomex& c, const Set_File& f, const std::string& path) {
  c.set_XRF_pattern = default_xrf_styles;
  int k0 = find_section(f, "XRF FILE OPTIONS");
  // The second title is tried only when the first is not found, so a file holding both uses "XRF
  // FILE OPTIONS". xrf_and_3d_lines writes the second title.
  if (k0 < 0) k0 = find_section(f, "XRF PLOT OPTIONS");
  if (k0 < 0 || !has_line(f, k0)) return;
  // The records are collected here and copied to the settings only after the fifth has read; the
  // early return in the loop therefore leaves the defaults in place.
  std::array<Plot_Style, 5> got{};
  for (int j = 0; j < 5; ++j) {
    // Line k0 is the column heading and is skipped. With the title at index 20, k0 is 21 and the
    // records are at indexes 22 to 26.
    const int k = k0 + 1 + j;
    if (!has_line(f, k) || !read_style(f.lines[k], got[static_cast<std::size_t>(j)]))
      return settings_problem(c, path, k, "XRF PLOT OPTIONS", "five style records expected");
  }
  c.set_XRF_pattern = got;
}

void read_3d_options(Cardomex& c, const Set_File& f) {
  c.style_3d = Plot_Style{rgb(255, 0, 0), 1, 0.0f, 1, 2};
  c.dlg.step_3dlines = 0;
  const int k0 = find_section(f, "3D PLOT OPTIONS");
  if (k0 < 0) return;
  // At most six lines are read, one for each key, and the first blank line ends the section. The
  // keys may come in any order.
  for (int k = k0; k < k0 + 6 && has_line(f, k) && !trim(f.lines[k]).empty(); ++k) {
    // After this "3D_pen_width  = 2" is "3d_pen_width=2", so the padding the writer puts before
    // "=" does not matter.
    const std::string s = no_blanks(left_lower(f.lines[k]));
    // Finds the key anywhere in the line and hands back what follows it; for "3d_size=1.5" and the
    // key "3d_size=" rest becomes "1.5". When the key is absent rest is not touched.
    const auto after = [&](const char* key, std::string& rest) {
      const auto at = s.find(key);
      if (at == std::string::npos) return false;
      rest = s.substr(at + std::string(key).size());
      return true;
    };
    std::string rest;
    int n = 0;
    float v = 0;
    if (after("3d_color=", rest)) {
      // Decoded into a local first, so a colour text that is refused leaves the default red.
      int colour = 0;
      if (decode_rgb_color(rest, colour)) c.style_3d.colour = colour;
    } else if (after("3d_style=", rest)) {
      if (read_int(rest, n)) c.style_3d.style = n;
    } else if (after("3d_marker=", rest)) {
      if (read_int(rest, n)) c.style_3d.marker = n;
    } else if (after("3d_size=", rest)) {
      if (read_real(rest, v)) c.style_3d.size = v;
    } else if (after("3d_pen_width=", rest)) {
      if (read_int(rest, n)) c.style_3d.pen_width = n;
    } else if (after("3d_lines_step=", rest)) {
      // A negative step is stored as 0, which stands for no lines: -3 gives 0, and the test after
      // the loop then does not switch the lines on.
      if (read_int(rest, n)) c.dlg.step_3dlines = std::max(0, n);
    }
  }
  // The flag is only ever switched on here; a step of 0 leaves it as it was. init_param clears it
  // before the settings are read.
  if (c.dlg.step_3dlines != 0) c.dlg.plot_3dlines = true;
}

void read_resolution(Cardomex& c, const Set_File& f, const std::string& path) {
  auto& d = c.dlg;
  d.irf_u = d.irf_v = d.irf_w = d.irf_x = d.irf_y = d.irf_z = 0;
  c.resolution_given = false;
  int k = find_section(f, "MY RESOLUTION PARAMETERS");
  if (k < 0) return;
  while (has_line(f, k) && !f.lines[k].empty() && f.lines[k][0] == '!') ++k;
  std::vector<float> v;
  // The order of the tests matters: the line must exist before it is looked at, and nan_field must
  // pass it before the numbers are counted. The count 0 accepts any number of reals, so the lower
  // limit of three is tested apart; values after the sixth are ignored.
  if (!has_line(f, k) || nan_field(c, f.lines[k]) || !counted_reals(f.lines[k], v, 0) || v.size() < 3)
    return settings_problem(c, path, k, "MY RESOLUTION PARAMETERS", "three to six parameters (U V W X Y Z) expected");
  d.irf_u = v[0], d.irf_v = v[1], d.irf_w = v[2];
  // The meaning of the fourth value depends on the count. Four numbers are U V W Z, so "0.1 -0.2
  // 0.3 0.05" sets irf_z to 0.05 and leaves X and Y at 0; with five or six the fourth is X, the
  // fifth Y and the sixth Z.
  if (v.size() == 4) d.irf_z = v[3];
  if (v.size() >= 5) d.irf_x = v[3], d.irf_y = v[4];
  if (v.size() >= 6) d.irf_z = v[5];
  // Three or four values, which carry no X and Y, give -2; five or more give 1. read_irf_file runs
  // later and replaces this when it reads its own IRESO.
  c.irf.IRESO = v.size() <= 4 ? -2 : 1;
  c.resolution_given = true;
}

void read_irf_file(Cardomex& c, const Set_File& f, const std::string& path, bool report) {
  c.irf.irf_file.clear();
  const int k = find_section(f, "MY IRF FILE");
  if (k < 0 || !has_line(f, k)) return;
  // free form: the name may follow on the next line
  auto items = free_items(f.lines[k]);
  // The next line is joined only when the first holds a single item, as with "1" above "my.irf".
  // With two items already there the next line is left alone.
  if (items.size() == 1 && has_line(f, k + 1))
    for (const auto& more : free_items(f.lines[k + 1])) items.push_back(more);
  int ireso = 0;
  if (items.size() < 2 || !read_int(items[0], ireso)) {
    settings_problem(c, path, k, "MY IRF FILE", "IRESO and a file name expected");
    return;
  }
  std::string name = items[1];
  // Takes off the quotes that resolution_lines puts round a name holding a blank or a comma, by
  // dropping the first and last characters.
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) name = name.substr(1, name.size() - 2);
  c.irf.IRESO = ireso;
  c.irf.irf_file = trim(name);
  // Without report a name whose file is missing is kept and nothing is shown. With it the name is
  // cleared after the message, but IRESO keeps the value just read.
  if (report && !c.irf.irf_file.empty() && !platform::file_exists(c.irf.irf_file)) {
    message(c, c.irf.irf_file + " Erroneous IRF file defined in Cardomex.set !", "Cardomex message:");
    c.irf.irf_file.clear();
  }
}

void read_intrinsic(Cardomex& c, const Set_File& f) {
  c.determine_intrinsic_profile = false;
  // The search text stops short of the full title; it still matches the line "[DETERMINATION OF
  // INTRINSIC PROFILE COMPONENTS]" that the writer produces.
  const int k = find_section(f, "DETERMINATION OF INTRINSIC PROFI");
  if (k >= 0 && has_line(f, k)) c.determine_intrinsic_profile = yes(f.lines[k]);
}

void read_extensions(Cardomex& c, const Set_File& f) {
  for (auto& e : c.cardomex_data_file) e = {"", ""};
  int k = find_section(f, "DATA FILES EXTENSIONS");
  if (k >= 0) {
    for (++k; has_line(f, k); ++k) {  // the comment line passed over
      const std::string& line = f.lines[k];
      const auto bang = line.find('!');
      // The "!" marks a table row, so the first line without one ends the table.
      if (bang == std::string::npos) break;
      const auto items = free_items(line.substr(0, bang));
      int n = 0;
      // The number becomes an array index after subtracting 1, hence the limits 1 to 16. A row
      // that fails ends the table, and the rows already stored stay.
      if (items.size() < 2 || !read_int(items[0], n) || n < 1 || n > 16) break;
      std::string filter = items[1].substr(0, 37);  // a longer filter is cut, the list goes on
      // the 37 characters after the "!", then moved left
      const std::string type = trim(line.substr(bang + 1, 37));
      c.cardomex_data_file[static_cast<std::size_t>(n - 1)] = {filter, type};
    }
  }
  // Runs whether or not the section was found, and after it, so rows from the file take
  // precedence. Filter and type are filled separately: a row with a filter but no type keeps its
  // filter and gets the built-in description.
  for (const auto& [n, entry] : format_table(0)) {
    auto& e = c.cardomex_data_file[static_cast<std::size_t>(n - 1)];
    if (trim(e[0]).empty()) e[0] = entry.pattern;
    if (trim(e[1]).empty()) e[1] = entry.description;
  }
}

void read_single_crystal(Cardomex& c, const Set_File& f, const std::string& path) {
  c.single_crystal_prf_mode = 1, c.single_crystal_mic_mode = 1;
  // the plot type of a single-crystal file read without the box: 1 F2calc =
  // F2obs, 2 intensity against sinTheta/lambda, 3 flipping ratio
  const auto plot_type = [&c] {
    // The size of the mode selects the plot and its sign the sorting: -2 sets plot_I_stl and
    // sort_by_x, and 2 sets plot_I_stl alone.
    const int m = std::abs(c.single_crystal_prf_mode);
    c.plot_F2_F2 = m == 1, c.plot_I_stl = m == 2, c.plot_flipping_ratio = m == 3;
    c.sort_by_x = c.single_crystal_prf_mode < 0;  // a negative mode sorts by increasing x
  };
  const int k = find_section(f, "DEFAULT COMMAND LINE VALUES FOR ");
  // The flags are set on this way out too, so they agree with the default mode 1 rather than keep
  // values from an earlier read.
  if (k < 0 || !has_line(f, k)) return plot_type();
  std::vector<float> v;
  const bool read = !nan_field(c, f.lines[k]) && counted_reals(f.lines[k], v, 0);
  // Values are cut to whole numbers, and a missing second one counts as 1: "3" alone gives modes 3
  // and 1. An unreadable line gives 0, which the range test then refuses.
  const int prf = read ? static_cast<int>(v[0]) : 0, mic = read && v.size() > 1 ? static_cast<int>(v[1]) : 1;
  if (!read || std::abs(prf) < 1 || std::abs(prf) > 3 || mic < 1 || mic > 2)
    return plot_type(), settings_problem(c, path, k, "DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL",
                                         "a profile mode (1-3) and a micro-structure mode (1-2) expected");
  // Must come before plot_type, which reads the mode from c when it is called.
  c.single_crystal_prf_mode = prf, c.single_crystal_mic_mode = mic;
  plot_type();
}

}  // namespace

void read_older_options(Cardomex& c, const Set_File& f) {
  c.log_window_on = c.help_windows_on = c.use_sigmas = false;
  c.help_viewer = "winhlp32";
  int k = find_section(f, "LOG FILE");
  if (k >= 0 && has_line(f, k)) c.log_window_on = yes(f.lines[k]);
  k = find_section(f, "HELP FILES");
  if (k >= 0 && has_line(f, k) && !nan_field(c, f.lines[k])) {
    // a counted line: commas do not separate its columns
    const auto items = free_items(f.lines[k]);
    // The column count limits how many items are used: "Y,viewer" holds two items but one column,
    // so help is switched on and the viewer stays "winhlp32". A negative count is raised to 0
    // first, because the unsigned cast would make it huge.
    const std::size_t columns = static_cast<std::size_t>(std::max(0, nombre_de_colonnes(f.lines[k])));
    if (columns >= 1 && !items.empty()) c.help_windows_on = yes(items[0]);
    if (columns >= 2 && items.size() > 1) c.help_viewer = items[1];
  }
  k = find_section(f, "SIGMA ARRAYS");
  if (k >= 0 && has_line(f, k)) c.use_sigmas = yes(f.lines[k]);
}

void further_option_defaults(Cardomex& c) {
  c.locked_cursor = c.peak_search_write_d = false;
  c.default_y_scale = 0;
  c.command_file_extension = ".cmd";
}

bool further_option(Cardomex& c, const std::string& s) {
  const auto starts = [&](const char* p) { return s.rfind(p, 0) == 0; };
  // Only the "on" forms are recognised. "locked_cursor=n" falls through to the end and returns
  // false, with the flag left at its default.
  if (starts("locked_cursor=y") || starts("locked_cursor=1")) {
    c.locked_cursor = true;
  } else if (starts("peak_search_write_2t=y") || starts("peak_search_write_2t=1")) {
    c.peak_search_write_2T = true;
  } else if (starts("peak_search_write_d=y") || starts("peak_search_write_d=1")) {
    c.peak_search_write_d = true;
  } else if (starts("max_write_filenames=")) {
    int n = 0;
    // 20 is the length of "max_write_filenames=". A value that does not read keeps the old number,
    // yet the line still counts as handled.
    if (read_int(s.substr(20), n)) c.max_write_filenames = n;
  } else if (starts("y_scale=")) {
    const std::string v = s.substr(8);
    // Only the start of the word is compared, so "linear" and "lin" both give 0. An unknown word
    // keeps the scale already set.
    if (v.rfind("lin", 0) == 0) c.default_y_scale = 0;
    else if (v.rfind("sqrt", 0) == 0) c.default_y_scale = 1;
    else if (v.rfind("log", 0) == 0) c.default_y_scale = 2;
    else if (v.rfind("yq2", 0) == 0) c.default_y_scale = 3;
  } else if (starts("command_file_extension")) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) return true;
    std::string e = s.substr(eq + 1);
    // Cuts off a trailing comment; without a "!" the find result makes substr take the whole text.
    e = trim(e.substr(0, e.find('!')));
    // A missing dot is added: "txt" becomes ".txt". Fifteen characters plus the dot make the 16
    // that the next line allows.
    if (e.empty() || e[0] != '.') e = "." + e.substr(0, 15);
    c.command_file_extension = e.substr(0, 16);
  } else {
    return false;
  }
  return true;
}

void read_further_sections(Cardomex& c, const Set_File& f, const std::string& path, bool report) {
  read_screen(c, f);
  read_thresholds(c, f, path);
  read_xrf_styles(c, f, path);
  read_3d_options(c, f);
  read_resolution(c, f, path);
  // Has to follow read_resolution: both set IRESO, and the value given with an IRF file is the one
  // that must remain.
  read_irf_file(c, f, path, report);
  read_intrinsic(c, f);
  read_extensions(c, f);
  read_single_crystal(c, f, path);
}

// The padding and capitals are for the eye only: further_option receives its lines in lower case
// without blanks, so "Y_scale               = LOG" arrives as "y_scale=log".
std::vector<std::string> option_lines(const Cardomex& c) {
  std::vector<std::string> L = {"[OPTIONS]",
                                "write_log_file         = " + yn(c.log_window_on),
                                "help_file              = " + yn(c.help_windows_on),
                                "sigma_arrays           = " + yn(c.use_sigmas),
                                "skip_exit_message      = " + yn(c.skip_exit_message),
                                "pcr_history            = " + yn(c.pcr_history),
                                "locked_cursor          = " + yn(c.locked_cursor),
                                "follow_kvzq_folder      = " + yn(c.follow_kvzq_folder),
                                "peak_search_write_2T   = " + yn(c.peak_search_write_2T),
                                "peak_search_write_d    = " + yn(c.peak_search_write_d),
                                "max_write_filenames   = " + write_I(c.max_write_filenames, 6)};
  // the scale in use when linear, else the default one (yq2 is not written)
  if (c.y_scale_linear) L.push_back("Y_scale               = LINEAR");
  else if (c.default_y_scale == 1) L.push_back("Y_scale               = SQRT");
  else if (c.default_y_scale == 2) L.push_back("Y_scale               = LOG");
  L.push_back("copy_new_to_pcr_box    = " + yn(c.copy_new_to_pcr_box));
  L.push_back("command_file_extension  = " + trim(c.command_file_extension));
  L.push_back("data_cps                = " + yn(c.data_cps));
  return L;
}

std::vector<std::string> screen_and_threshold_lines(const Cardomex& c) {
  const auto r12 = [](float v) { return write_F(v, 12, 5); };
  // The values stand directly under their titles because read_screen looks at just two lines after
  // its title; a line put between would push the height out of reach.
  return {"[SCREEN RESOLUTION]",
          "screen_width  = " + write_F(c.screen_width, 8, 0),
          "screen_height = " + write_F(c.screen_height, 8, 0),
          "",
          "",
          "[SHIFT AND OFFSET]",
          "shift_x         = " + r12(c.shift_x),
          "shift_y         = " + r12(c.shift_y),
          "offset_x        = " + r12(c.offset_x),
          "offset_y        = " + r12(c.offset_y),
          "prf_tics        = " + r12(c.dlg.tics_shift) + r12(c.dlg.tics_interval),
          "prf_diff_shift  = " + r12(c.dlg.prf_diff_shift),
          "",
          "",
          "[PEAK SEARCH DETECTION THRESHOLDS]",
          "     " + (" " + write_F(c.dlg.peak_threshold, 6, 3)) + " " + write_F(c.dlg.shoulder_threshold, 6, 3),
          "",
          "[BACKGROUND THRESHOLD]",
          "      " + write_F(c.dlg.background_threshold, 6, 3),
          ""};
}

std::vector<std::string> xrf_and_3d_lines(const Cardomex& c) {
  // The heading line is part of the format, since read_xrf_styles skips one line before the first
  // record.
  std::vector<std::string> L = {"[XRF PLOT OPTIONS]", "! n     color             marker    size    style   pen_width"};
  // Taken from XRF_pattern, which definition_couleurs fills from set_XRF_pattern, so style changes
  // made since then are what gets saved. Records are numbered from 1, the array from 0.
  for (int k = 1; k <= 5; ++k) L.push_back(style_line(k, c.XRF_pattern[static_cast<std::size_t>(k - 1)]));  // in use
  L.push_back("");
  const Plot_Style& s = c.style_3d;
  // The six keys follow the title without a gap, because read_3d_options stops at the first blank
  // line.
  L.insert(L.end(), {"[3D PLOT OPTIONS]", "3D_color      = " + get_rgb_color(s.colour),
                     "3D_style      = " + write_I(s.style, 3), "3D_marker     = " + write_I(s.marker, 3),
                     "3D_size       = " + write_F(s.size, 4, 1), "3D_pen_width  = " + write_I(s.pen_width, 3),
                     "3D_lines_step = " + write_I(c.dlg.step_3dlines, 3), "", ""});
  return L;
}

std::vector<std::string> resolution_lines(const Cardomex& c) {
  const auto& d = c.dlg;
  std::string uvw = "  ";
  // The blank before each number keeps the columns apart even when a value fills its seven places;
  // counted_reals depends on blank-separated columns.
  for (float v : {d.irf_u, d.irf_v, d.irf_w, d.irf_x, d.irf_y, d.irf_z}) uvw += " " + write_F(v, 7, 4);
  // The two formula lines begin with "!" so that read_resolution passes over them to the numbers.
  std::vector<std::string> L = {"[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]",
                                "! HG**2= U.tan**2(theta) + V.tan(theta) + W", "! HL   = X.tan(theta) + Y/cos(theta) + Z",
                                uvw};
  // With no file name the whole section is left out, and read_irf_file then clears the name on the
  // next read.
  if (!trim(c.irf.irf_file).empty()) {
    // the name is read as one free-format item: a blank or a comma in it is quoted
    std::string name = trim(c.irf.irf_file);
    if (name.find_first_of(" ,") != std::string::npos) name = "\"" + name + "\"";
    L.insert(L.end(), {"", "[MY IRF FILE (IRESO  IRF file name)]", write_I(c.irf.IRESO, 3) + "     " + name, ""});
  }
  L.insert(L.end(), {"", "[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]", c.determine_intrinsic_profile ? " Y" : " N", "",
                     "[DATA FILES EXTENSIONS]", "! format_number   extension                            type"});
  for (int n = 1; n <= 16; ++n) {
    const auto& e = c.cardomex_data_file[static_cast<std::size_t>(n - 1)];
    // filter and type without their trailing blanks (a type's leading blank stays)
    std::string line = "     " + write_I(n, 3) + "     " + text::rtrim(e[0], " \t");
    // "! " at column 50, or a blank after a filter that runs past it
    if (line.size() <= 49) line.resize(49, ' ');
    else line += ' ';
    // The "!" is written even for an empty type, since read_extensions would end the table at a
    // row without it. With the filter "*.dat" the text is 18 characters long and is filled up to
    // 49 before it.
    L.push_back(line + "! " + text::rtrim(e[1], " \t"));
  }
  L.push_back("");
  return L;
}

std::vector<std::string> single_crystal_lines(const Cardomex& c) {
  // The profile mode is written with its sign, so the choice to sort by x survives saving and
  // reading.
  return {"[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]",
          "  " + write_I(c.single_crystal_prf_mode, 3) + "  " + write_I(c.single_crystal_mic_mode, 3), ""};
}

}  // namespace cardomex::set_detail
