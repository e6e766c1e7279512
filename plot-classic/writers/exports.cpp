// The XY and instrument-format-0 exports of one pattern.
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/readers/library_record.h"
#include "plot-classic/series/series.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;
using fortran_io::Value;

std::string dashes() { return "!" + std::string(80, '-'); }

// Exactly w characters come back: a longer text is cut and a shorter one filled with blanks, so
// padded(s, 256) gives header lines of a fixed length.
std::string padded(const std::string& s, std::size_t w) { return s.size() >= w ? s.substr(0, w) : s + std::string(w - s.size(), ' '); }

// Decides whether the headers carry a wavelength line; time-of-flight and energy abscissae have
// none.
bool constant_wavelength(const Cardomex& c) { return !c.x_is_tof && !c.x_is_energy; }

// The pattern's own wavelength goes first; one of 1e-6 or less counts as not set and gives way to
// the program's default. The second wavelength and the ratio come from the program's settings in
// either case.
std::string wave_line(const Cardomex& c, const Pattern& p, const std::string& lead) {
  const float w1 = p.longueur_d_onde > 1e-6f ? p.longueur_d_onde : c.default_wavelength;
  return fortran_io::format("(A,3(2X,F10.5))",
                            {Value{lead}, Value{w1}, Value{c.second_wavelength}, Value{c.lambda_ratio}});
}

// Decimals of the abscissae of a pattern's points in [lo, hi].
int x_decimals(const Pattern& p, float lo = -std::numeric_limits<float>::infinity(),
               float hi = std::numeric_limits<float>::infinity()) {
  // A negative count becomes 0, and a count larger than the array is cut to its size, so the span
  // stays inside X.
  const std::size_t n = std::min(p.X.size(), static_cast<std::size_t>(std::max(p.nombre_de_points, 0)));
  return PF::X_Decimals(std::span<const float>(p.X.data(), n), lo, hi);
}

}  // namespace

// One row format serves the whole file. The reason for a failure is read from the writer's global
// ERR_Patt_Mess, so nothing else may use the writer between the failed call and the message.
bool write_or_tell(Cardomex& c, const std::string& name, const std::vector<std::string>& header,
                   std::string_view row_format, const std::vector<std::vector<Value>>& rows) {
  if (TELK_Pattern_Files::Write_Pattern_Columns(name, cardomex_files::latin1_lines(header), row_format, rows)) return true;
  message(c, "! The " + name + " file could not be written:" + trim(TELK_Pattern_Files::ERR_Patt_Mess) + " !", "Cardomex message:");
  return false;
}

// Here row_formats[i] describes rows[i]. Callers must add to both vectors together, or values
// would be written with the format of another row.
bool write_or_tell(Cardomex& c, const std::string& name, const std::vector<std::string>& header,
                   const std::vector<std::string>& row_formats, const std::vector<std::vector<Value>>& rows) {
  if (TELK_Pattern_Files::Write_Pattern_Columns(name, cardomex_files::latin1_lines(header), row_formats, rows)) return true;
  message(c, "! The " + name + " file could not be written:" + trim(TELK_Pattern_Files::ERR_Patt_Mess) + " !", "Cardomex message:");
  return false;
}

static std::string in_folder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The format families are searched in turn and the first entry with this number wins. A number
// found in none of them comes back as its digits.
std::string format_description(int format) {
  for (int family = 0; family < 3; ++family)
    for (const auto& [n, f] : format_table(family))
      if (n == format) return f.description;
  return std::to_string(format);
}

// Trades decimals for leading digits as v grows, keeping width minus decimals at 10. For 5000 the
// logarithm is 3.69, so k is 3 and the result F15.5; for 20 k is 1 and the result F17.7. Zero,
// negative values, values under 1 and logarithms above 8 get F18.8.
std::string get_yformat(float v) {
  const float a = v > 0.0f ? std::log10(v) : -1.0f;
  if (v <= 0.0f || a < 0.0f || a > 8.0f) return "F18.8";
  const int k = static_cast<int>(a);
  return "F" + std::to_string(18 - k) + "." + std::to_string(8 - k);
}

// "run.a.dat" gives the stem "run.a" and the extension "dat"; "data" gives an empty stem and the
// extension "data".
void stem_and_extension(const std::string& path, std::string& stem, std::string& extension) {
  // Trimmed first, so that blanks after the path do not end up in the extension.
  const std::string name = platform::file_name_part(trim(path));
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) {
    stem.clear();
    extension = name;
  } else {
    stem = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

// Picks the pattern, makes the file name, builds the header, then chooses one of three row layouts
// and fills the rows to match. An empty result means that nothing was written and the user has
// been told why.
std::string save_as_xy_file(Cardomex& c, const Xy_Export& e) {
  const bool difference = e.keyword == "SUBSTRACT";
  // Pattern numbers count from 1, hence the cur - 1 below. The upper limit lets the number reach
  // two places past the loaded patterns, where computed curves may stand; the inner max keeps the
  // limits in order for std::clamp when there are no patterns.
  const int cur = std::clamp(e.pattern > 0 ? e.pattern : c.selected_pattern, 1, std::max(1, c.nb_patterns + 2));
  // The clamp knows nothing of how many entries c.pat really holds, so that is checked here before
  // the first access.
  if (cur > static_cast<int>(c.pat.size()) || c.pat[cur - 1].nombre_de_points == 0) {
    message(c, "! No pattern to save !", "Cardomex message:");
    return {};
  }
  const Pattern& p = c.pat[cur - 1];
  std::string stem, ext, name;
  // The keyword affects the name and the header alone. Nothing is subtracted in this function: the
  // Y values come from the pattern selected by cur. Files "a.dat" and "b.dat" give "a-b.xy".
  if (difference) {
    std::string s2, e2;
    stem_and_extension(c.pat[0].file.file_name, stem, ext);
    stem_and_extension(c.pat[1].file.file_name, s2, e2);
    name = stem + "-" + s2 + ".xy";
  } else {
    const std::string source = e.cmd ? c.current_file : p.file.file_name;
    stem_and_extension(source, stem, ext);
    // The old extension is kept in the new name, so that "a.dat" and "a.raw" give different files,
    // "a_dat.XY" and "a_raw.XY". Without a source file the pattern's short name is used.
    name = trim(source).empty() ? trim(p.file.short_name) + ".XY" : stem + "_" + trim(ext) + ".XY";
  }
  // A file chosen by the user replaces the made name, and the folder is then not put before it
  // when writing.
  if (!e.path.empty()) name = e.path;
  if (name.size() > 256) name.resize(256);
  // Looks at the first two patterns, whichever pattern is being written.
  const bool both_sigma = c.pat.size() > 1 && c.pat[0].sigma && c.pat[1].sigma;
  std::vector<std::string> h;
  if (e.header && difference) {
    h.push_back("! File 1 : " + trim(c.pat[0].file.file_name));
    h.push_back("! File 2 : " + trim(c.pat[1].file.file_name));
    h.push_back("! File_1 - file_2 data");
    // The default factor of 1 also passes this test, so the remark appears for unscaled data too.
    if (e.factor > 1e-6f)
      h.push_back(fortran_io::format("(A,F10.4)", {Value{std::string("! REM : data (and sigmas) have been multiplied by ")},
                                                   Value{e.factor}}));
    h.push_back(both_sigma ? "!     X         Y        sig_Y" : "!     X         Y");
  } else if (e.header) {
    h.push_back("! Initial file:   " + trim(p.file.file_name));
    h.push_back(fortran_io::format("(A,I3)", {Value{std::string("! Initial format: ")},
                                              Value{static_cast<long long>(p.file.format_number)}}));
    if (constant_wavelength(c)) h.push_back(wave_line(c, p, "! WAVE (A): "));
    if (e.factor > 1e-6f)
      h.push_back(fortran_io::format("(A,F10.4)", {Value{std::string("! REM : data have been multiplied by ")},
                                                   Value{e.factor}}));
    h.push_back("! X_data : " + padded(c.x_legend, 256));
    h.push_back("! Y_data : " + padded(c.y_legend, 256));
    h.push_back(p.sigma && e.save_esd ? "!     X         Y        sig_Y" : "!     X         Y");
  }
  if (e.header) h.push_back(dashes());
  // With time-of-flight data and sigmas in both of the first two patterns, a combined sigma column
  // is written whether or not save_esd is set. This layout takes precedence over the pattern's own
  // sigmas.
  const bool tof_pair = both_sigma && c.x_is_tof;
  const bool with_esd = !tof_pair && p.sigma && e.save_esd;
  // Decimals are judged on the exported range, so points outside it do not widen the column. With
  // d = 4 the field is F10.4, which leaves five places before the point for sign and digits.
  const int d = x_decimals(p, e.xmin, e.xmax);
  const std::string x_field = "F" + std::to_string(6 + d) + "." + std::to_string(d);
  // The number of fields must agree with the values pushed per row below: three for the first two
  // layouts, two for the last. In the first, the intensity field follows from the factor, so a
  // factor of 1 gives (1x,F15.5,2F18.8).
  const std::string fmt = tof_pair   ? "(1x,F15.5,2" + get_yformat(e.factor) + ")"
                          : with_esd ? "(1X," + x_field + ",2F15.5)"
                                     : "(1X," + x_field + ",F15.5)";
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < p.nombre_de_points; ++i) {
    // Points lying exactly on either limit are kept.
    if (p.X[i] < e.xmin || p.X[i] > e.xmax) continue;
    const float y = e.factor * p.Y[i];
    if (tof_pair) {
      // Independent errors add in quadrature: sigmas 3 and 4 give 5, then times the factor. A
      // pattern that has no point i contributes 0.
      const float s1 = i < c.pat[0].nombre_de_points ? c.pat[0].sigY[i] : 0.0f, s2 = i < c.pat[1].nombre_de_points ? c.pat[1].sigY[i] : 0.0f;
      rows.push_back({Value{p.X[i]}, Value{y}, Value{e.factor * std::sqrt(s1 * s1 + s2 * s2)}});
    } else if (with_esd) {
      rows.push_back({Value{p.X[i]}, Value{y}, Value{e.factor * p.sigY[i]}});
    } else {
      rows.push_back({Value{p.X[i]}, Value{y}});
    }
  }
  // A command file gets a message and no file when the range is empty. From the menu the export
  // goes on and writes the header without rows.
  if (rows.empty() && e.cmd) {
    message(c, "! No point of the pattern lies between " + trim(fortran_io::write_F(e.xmin, 12, 4)) + " and " +
                   trim(fortran_io::write_F(e.xmax, 12, 4)) + ": no " + name + " file written !",
            "Cardomex message:");
    return {};
  }
  if (!write_or_tell(c, e.path.empty() ? in_folder(e.folder, name) : name, h, fmt, rows)) return {};
  if (!e.cmd)
    message(c, " The " + name + " has been created: it contains " + fortran_io::write_I(static_cast<long long>(rows.size()), 5) +
                   " points",
            "Cardomex message:");
  // The name is returned without the folder that was put before it for writing.
  return name;
}

// A pattern with fewer than two points returns the default export, whose step of 0 makes
// save_as_instrm_0_file refuse it with a message.
Instrm0_Export instrm0_from_data(const Cardomex& c) {
  Instrm0_Export e;
  const int cur = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  const Pattern& p = c.pat[cur - 1];
  if (p.nombre_de_points < 2) return e;
  e.xmin = p.X[0];
  e.xmax = p.X[p.nombre_de_points - 1];
  // The mean step, so an unevenly spaced pattern gets a regular grid with as many points as it
  // has. From 10 to 20 with 101 points it is 0.1.
  e.step = (e.xmax - e.xmin) / static_cast<float>(p.nombre_de_points - 1);
  return e;
}

// Resamples the selected pattern on a regular grid and writes whole counts, ten to a row. Grid
// places that fall on a measured point take its count; the others are interpolated with a cubic
// spline.
std::string save_as_instrm_0_file(Cardomex& c, const Instrm0_Export& e) {
  const int cur = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  const Pattern& p = c.pat[cur - 1];
  // Written as negated comparisons so that a NaN step or limit is refused as well. Two points are
  // the least that give a step.
  if (p.nombre_de_points < 2 || !(e.step > 0.0f) || !(e.xmax >= e.xmin)) {
    message(c, "! The pattern has no usable step for an INSTRM_0 file !", "Cardomex message:");
    return {};
  }
  std::string stem, ext;
  const std::string source = e.cmd ? c.current_file : p.file.file_name;
  stem_and_extension(source, stem, ext);
  const std::string name = (trim(source).empty() ? trim(p.file.short_name) : stem) + "_INSTRM0.dat";
  std::vector<std::string> h;
  // The four blank lines put the grid line in fifth place.
  if (e.checkcell) {
    h.assign(4, "");
  } else {
    h.push_back("! INSTRM_0 file created by Cardomex:");
    h.push_back("!  Initial file:   " + trim(p.file.file_name));
    h.push_back("!  Initial format: " + padded(format_description(p.file.format_number), 256));
    if (constant_wavelength(c)) h.push_back(wave_line(c, p, "!  WAVE (A):          "));
    h.push_back("! ");
    const int f = p.file.format_number;
    // This test must stay the same as the one that chooses the multiplier m below, since these
    // lines tell the reader about that multiplication.
    if (f == 3 || f == 7) {
      h.push_back("!   Initial data have been multiplied by the mean number of detector");
      h.push_back("!   for each counting: sigmas will not be rigourously right !!");
    } else if (c.pat[static_cast<std::size_t>(std::max(1, c.nb_patterns) - 1)].raw_sigma) {  // of the last pattern held
      h.push_back("! !! Warning: Sigmas will not be rigourously right !!");
    }
    h.push_back("! ");
  }
  // The 1.5 is one for the starting point and a half for rounding to the nearest number of steps.
  // From 10 to 20 by 0.1 this makes 101 points.
  const int n = static_cast<int>((e.xmax - e.xmin) / e.step + 1.5f);
  // The end is recomputed to lie on the grid and can differ from the requested one by up to half a
  // step: 10 to 10.26 by 0.1 gives 4 points and ends at 10.3.
  const float xmax = e.xmin + static_cast<float>(n - 1) * e.step;
  // the grid exported is the export range the XY dialog starts from next
  c.dlg.x_min_save = e.xmin, c.dlg.x_max_save = xmax, c.dlg.x_step_save = e.step;
  // The grid line holds start, step and end in that order, then the title. It is written with the
  // blank header too.
  h.push_back(fortran_io::format("(3(1X,F14.6),2X,A)", {Value{e.xmin}, Value{e.step}, Value{xmax}, Value{trim(c.title)}}));
  // the counts of the multi-counter formats as counted: times the mean
  // number of counters (the header says so for these formats alone)
  const int format = p.file.format_number;
  const float m = format == 3 || format == 7 ? mean_detector_number() : 1.0f;
  // A copy is scaled, so the pattern in memory keeps its values.
  std::vector<float> counted(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  for (float& v : counted) v *= m;
  const std::span<const float> xs(p.X.data(), p.nombre_de_points), ys(counted.data(), counted.size());
  std::vector<float> y2;
  // Must come after the scaling, because Splint combines these second derivatives with the same
  // scaled counts.
  TELK_Math_General::Second_Derivative(xs, ys, p.nombre_de_points, y2);
  std::vector<long long> counts(n);
  // A step that falls on a point gives that point's count: the spline only
  // fills the places between the points (off by a rounding of x it would
  // move steep counts by far more than a count).
  const double on_point =
      std::max(1.0e-4 * e.step, 1.0e-6 * std::max(std::fabs(double{xs.front()}), std::fabs(double{xs.back()})));
  // The binary search below needs sorted abscissae. When they are not ascending the search is
  // skipped and the spline supplies the whole grid.
  const bool ascending = std::is_sorted(xs.begin(), xs.end());
  for (int k = 0; k < n; ++k) {
    // Computed afresh from k in double precision, so rounding errors do not pile up along a long
    // grid.
    const double t = static_cast<double>(e.xmin) + static_cast<double>(k) * e.step;
    // Searching from t - on_point finds a point lying slightly below t as well. With a step of 0.1
    // and abscissae up to 100 the tolerance is the larger of 0.00001 and 0.0001, so 0.0001.
    const auto at = ascending ? std::lower_bound(xs.begin(), xs.end(), static_cast<float>(t - on_point)) : xs.end();
    float v = 0;
    if (ascending && at != xs.end() && std::fabs(*at - t) <= on_point)
      v = counted[static_cast<std::size_t>(at - xs.begin())];
    else
      TELK_Math_General::Splint(xs, ys, y2, p.nombre_de_points, static_cast<float>(t), v, spline_coincidence);
    // Rounds to the nearest whole count, halves upward: 2.5 becomes 3.
    counts[k] = static_cast<long long>(std::floor(v + 0.5f));
  }
  std::vector<std::vector<Value>> rows;
  // 101 counts make eleven rows, the last with a single value.
  for (int k = 0; k < n; k += 10) {
    std::vector<Value> r;
    for (int j = k; j < std::min(n, k + 10); ++j) r.emplace_back(counts[j]);
    rows.push_back(std::move(r));
  }
  // (10I8): a short last row writes only its own values
  if (!write_or_tell(c, in_folder(e.folder, name), h, "(10I8)", rows)) return {};
  if (!e.cmd)
    message(c, " The " + name + " has been created: it contains " + fortran_io::write_I(n, 5) + " points",
            "Cardomex message:");
  return name;
}

namespace {

// The header of a plotted result of a sequential series (its curves carry
// format -10): the run's files, each when known, and the x legend.
void series_header(const Cardomex& c, std::vector<std::string>& h) {
  const Series_State& s = series_state();
  h.push_back("! Results of sequential run of Zandrovi:");
  const std::pair<const char*, std::string> named[] = {{"! Initial PCR file:     ", text::rtrim(s.pcr_file)},
                                                       {"! Data code:            ", text::rtrim(s.data_file_code)},
                                                       {"! First data file:      ", text::rtrim(s.first_data_file)},
                                                       {"! Last data file:       ", text::rtrim(s.last_data_file)}};
  for (const auto& [lead, value] : named)
    if (!value.empty()) h.push_back(lead + value);
  if (s.nb_data_files != 0)
    h.push_back(fortran_io::format("(A,I4)", {Value{std::string("! Number of data files: ")},
                                              Value{static_cast<long long>(s.nb_data_files)}}));
  if (!trim(c.x_legend).empty()) h.push_back("! X legend:             " + text::rtrim(c.x_legend));
}

// The header both column files share when one file is plotted.
void common_header(const Cardomex& c, std::vector<std::string>& h, bool xyy) {
  // With several patterns plotted no single file or wavelength would describe the data, so the
  // header stays at the title line the caller has already put in.
  if (c.nb_selected_patterns != 1) return;
  const int cur = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  const Pattern& p = c.pat[cur - 1];
  // A series result has no data file of its own, so the run is described instead, and the closing
  // line of dashes is left out.
  if (p.file.format_number == -10) return series_header(c, h);
  h.push_back(std::string(xyy ? "! initial file:   " : "! Initial file:   ") + text::rtrim(p.file.file_name));
  h.push_back(fortran_io::format("(A,I3)", {Value{std::string(xyy ? "! initial format: " : "! Initial format: ")},
                                            Value{static_cast<long long>(p.file.format_number)}}));
  if (constant_wavelength(c)) h.push_back(wave_line(c, p, "! WAVE (A): "));
  h.push_back("! X_data : " + padded(c.x_legend, 256));
  h.push_back("! Y_data : " + padded(c.y_legend, 256));
  h.push_back(dashes());
}

// The dot is looked for in the name part alone: "run.1/out" becomes "run.1/out.XYN", while
// "out.txt" stays as it is.
std::string with_xyn(const std::string& path, const char* ext) {
  return platform::file_name_part(path).find('.') == std::string::npos ? path + ext : path;
}

// The list of switches may be shorter than the list of patterns; a pattern without a switch counts
// as not chosen.
bool chosen(const std::vector<bool>& v, int k) { return k < static_cast<int>(v.size()) && v[k]; }

}  // namespace

// Each row's format is built along with its cells, because a cell may hold a number in one row and
// the missing-value text in the next.
bool save_as_multi_file(Cardomex& c, const Columns_Export& e) {
  // the patterns held and the curve of the last operation after them
  const int n = std::min<int>(c.nb_patterns + c.nb_calculated_patterns, static_cast<int>(c.pat.size()));
  if (n < 1) return false;
  std::vector<std::string> out = {"! XYN file created by Cardomex"};
  common_header(c, out, false);
  std::string head = "!";
  for (int k = 0; k < n; ++k) {
    if (chosen(e.x, k)) {
      char lab[8];
      std::snprintf(lab, sizeof lab, k + 1 < 10 ? "  X_%d" : k + 1 < 100 ? " X_%d" : "X_%d", k + 1);
      // Labels end where their 16-character columns end. The X label has 5 characters, so the
      // first takes 10 blanks after the "!" and later ones take 11.
      head = text::rtrim(head);
      head += std::string(head == "!" ? 10 : 11, ' ') + lab;
    }
    if (chosen(e.y, k)) {
      // Cut to 15 characters so that at least one blank separates the name from the column before.
      // The sigma label also fills 16: a 4-letter name takes 7 blanks, and "sig()" with the name
      // takes the other 9.
      const std::string t = text::rtrim(c.pat[k].file.short_name).substr(0, 15);
      const std::size_t L = t.size();
      std::string lab = std::string(16 - L, ' ') + t;
      if (c.error_bars_on) lab += std::string(L < 11 ? 11 - L : 1, ' ') + "sig(" + t.substr(0, std::min<std::size_t>(L, 10)) + ")";
      head = text::rtrim(head) + lab;
    }
  }
  out.push_back(text::rtrim(head));
  // Values through the shared column writer: a count too wide for its
  // field written wider after a blank, x with the decimals its step needs.
  const Value missing{" " + std::string(15, '0')};
  // At least five decimals, more where the pattern's abscissae need them. The whole pattern is
  // examined, as X cells are not limited to the plot's range.
  std::vector<std::string> x_fields(n);
  for (int k = 0; k < n; ++k)
    x_fields[k] = "F16." + std::to_string(std::max(5, x_decimals(c.pat[k])));
  // Rows run to the longest chosen or unchosen pattern; shorter ones are filled with missing
  // values.
  int most = 0;
  for (int k = 0; k < n; ++k) most = std::max(most, c.pat[k].nombre_de_points);
  std::vector<std::string> formats;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < most; ++i) {
    std::string fmt;
    std::vector<Value> row;
    // The missing value is a text of 16 characters, so its cell needs A16 in place of a number
    // field. Format and value are added together here to keep them in step.
    auto cell = [&](bool has, const std::string& field, float v) {
      fmt += (fmt.empty() ? "" : ",") + (has ? field : std::string("A16"));
      row.push_back(has ? Value{v} : missing);
    };
    // Becomes true once a cell of this row holds a real number. An X cell counts even outside the
    // plot's range, so a row out of range is dropped just when it has no real X cell either.
    bool value = false;
    for (int k = 0; k < n; ++k) {
      const Pattern& p = c.pat[k];
      const bool has = i < p.nombre_de_points;
      if (chosen(e.x, k)) {
        cell(has, x_fields[k], has ? p.X[i] : 0.0f);
        value = value || has;
      }
      if (chosen(e.y, k)) {
        // only strictly inside the plot's range; elsewhere the cells stay, as
        // missing values, so that the columns keep their places
        const bool in = has && e.xmin < p.X[i] && p.X[i] < e.xmax;
        cell(in, "F16.5", in ? p.Y[i] : 0.0f);
        if (c.error_bars_on) cell(in, "F16.5", in ? p.sigY[i] : 0.0f);
        value = value || in;
      }
    }
    if (!value) continue;
    // Dropped rows reach neither vector, which keeps formats and rows paired for the writer.
    formats.push_back("(" + fmt + ")");
    rows.push_back(std::move(row));
  }
  const std::string name = with_xyn(e.path, ".XYN");
  if (!write_or_tell(c, name, out, formats, rows)) return false;
  message(c, " The multicolumns " + text::rtrim(platform::file_name_part(e.path)) + " file has been created",
          "Cardomex message:");
  return true;
}

// The patterns follow one another down the file, sharing a single X column. In the rows of one
// pattern the Y columns of the others are left blank.
bool save_as_xyy_file(Cardomex& c, const Columns_Export& e) {
  const int n = std::min<int>(c.nb_patterns, static_cast<int>(c.pat.size()));
  std::vector<int> cols;
  // a chosen operation result is no column: without another the file has
  // its header alone
  for (int k = 0; k < n; ++k)
    if (chosen(e.y, k)) cols.push_back(k);
  std::vector<std::string> out = {"! XYY file created by Cardomex"};
  common_header(c, out, true);
  std::string labels;
  for (int k : cols) {
    // Cut to 14 characters to leave a blank in the 15-character column after the tab. The sigma
    // label is fitted to 15 in the same way, with at most 9 characters of the name.
    const std::string t = text::rtrim(c.pat[k].file.short_name).substr(0, 14);
    const std::size_t L = t.size();
    labels += "\t" + std::string(15 - L, ' ') + t;
    if (c.error_bars_on) labels += "\t" + std::string(L < 10 ? 10 - L : 1, ' ') + "sig(" + t.substr(0, std::min<std::size_t>(L, 9)) + ")";
  }
  const std::string u = text::rtrim(c.x_legend).substr(0, 14);
  out.push_back("!" + std::string(15 - u.size(), ' ') + u + labels);
  // The inner apostrophes make this a literal within the Fortran format: it writes a tab and
  // blanks without using up a value, so a row carries just its own pattern's numbers.
  const std::string empty = c.error_bars_on ? "'\t" + std::string(15, ' ') + "\t" + std::string(15, ' ') + "'"
                                          : "'\t" + std::string(15, ' ') + "'";
  std::vector<std::string> formats;
  std::vector<std::vector<Value>> rows;
  for (std::size_t ci = 0; ci < cols.size(); ++ci) {
    const Pattern& p = c.pat[cols[ci]];
    // One format serves all rows of this pattern. For the second of two patterns without error
    // bars, and five decimals, it is F16.5, the blank literal, a tab and F15.5.
    std::string fmt = "(F16." + std::to_string(std::max(5, x_decimals(p, e.xmin, e.xmax)));
    for (std::size_t cj = 0; cj < cols.size(); ++cj)
      fmt += cj != ci ? "," + empty : c.error_bars_on ? ",'\t',F15.5,'\t',F15.5" : ",'\t',F15.5";
    fmt += ")";
    for (int i = 0; i < p.nombre_de_points; ++i) {
      // Points on the limits are kept here, whereas the XYN file leaves them out.
      if (p.X[i] < e.xmin || p.X[i] > e.xmax) continue;
      formats.push_back(fmt);
      rows.push_back(c.error_bars_on ? std::vector<Value>{Value{p.X[i]}, Value{p.Y[i]}, Value{p.sigY[i]}}
                                  : std::vector<Value>{Value{p.X[i]}, Value{p.Y[i]}});
    }
  }
  // the extension joins the name before it becomes the current one (the
  // XYN file keeps the name as typed)
  const std::string name = with_xyn(e.path, ".XYY");
  // The current short name changes after a successful write, so a failure leaves it as it was.
  if (!write_or_tell(c, name, out, formats, rows)) return false;
  c.selected_short_name = platform::file_name_part(name);
  message(c, " The multicolumns " + c.selected_short_name + " file has been created", "Cardomex message:");
  return true;
}

// The limits are references, so values given with the keyword stay with the caller for later
// exports. The export keeps its command-file defaults: selected pattern, factor 1, current
// directory and no box on success.
bool save_xy_keyword(Cardomex& c, const std::vector<std::string>& items, float& xmin, float& xmax) {
  // Limits are taken when exactly two items are given. They are read separately, so one that is
  // not a number leaves its old limit while the other still takes effect.
  if (items.size() == 2) {
    float v = 0;
    if (read_real(items[0], v)) xmin = v;
    if (read_real(items[1], v)) xmax = v;
  }
  Xy_Export e;
  e.xmin = xmin, e.xmax = xmax;
  e.save_esd = c.save_esd;  // as the XY dialog last left it
  return !save_as_xy_file(c, e).empty();
}

// Runs with the defaults of a command file: a full header, the current directory and no box on
// success.
bool save_instrm0_keyword(Cardomex& c) { return !save_as_instrm_0_file(c, instrm0_from_data(c)).empty(); }

}  // namespace cardomex
