// The reading dispatcher and the readers of cardomex's own formats.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "kits/rwkit/rwkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/io/profile_files/profile_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/further_formats.h"
#include "plot-classic/readers/library_record.h"
#include "plot-classic/readers/profile_formats.h"
#include "plot-classic/readers/counts_per_second.h"
#include "plot-classic/readers/gsas_banks.h"
#include "plot-classic/readers/instrument_rules.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/readers/vendor_texts.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

}  // namespace

namespace {

// The lines of a file; with head_only, those up to the first one that is not
// a comment (the readers of other formats read the file themselves).
bool load_lines(const std::string& path, std::vector<std::string>& lines, bool head_only = false) {
  PF::Pattern_Unit unit;  // the file's text, a CR alone (older Macintosh files) a line end
  if (!unit.open(path)) return false;
  for (std::string l; unit.read(l);) {
    lines.push_back(cardomex_files::file_text(l));  // the files of ours are in Latin-1
    if (head_only && !is_comment_line(lines.back())) break;
  }
  return true;
}

std::string file_title(const Cardomex& c) { return "Cardomex message: ERROR in file " + trim(c.current_file); }

// A reader error: the file, the line and what was expected.
void line_error(Cardomex& c, std::size_t line, const std::string& what, const std::string& log = {}) {
  if (!log.empty()) return refuse_at_line(c, what, line, log, file_title(c));
  input_error(c, c.current_file,
              what + " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line + 1) + ")");
  c.data_read_ok = false;
}

// The log line of a refusal of the CPI and Rigaku readers where it is not
// " => " and the box's text.
std::string own_log_line(int format, const std::string& why) {
  if (format != 12 && format != 15) return {};
  if (why.rfind("! THmin <= THmax !", 0) == 0) return " => Problem: ! THmin <= THmax !";
  if (why.rfind("! Problem with THmin, step & THmax !", 0) == 0) return " => ! Problem with THmin, step & THmax !";
  return {};
}

// Infinity or NaN among the points read (from pattern from + 1 on): the file
// is refused at the line that holds it.
void finite_points(Cardomex& c, int from) {
  for (int k = std::max(from, 0); k < c.nb_patterns; ++k) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.nombre_de_points; ++i) {
      if (std::isfinite(p.X[i]) && std::isfinite(p.Y[i]) && std::isfinite(p.sigY[i])) continue;
      PF::Pattern_Unit unit;
      const int line = unit.open(trim(c.current_file)) ? PF::scan::non_finite_line(unit.text()) : 0;
      if (line > 0) return line_error(c, static_cast<std::size_t>(line - 1), "! A value is infinite or not a number (NaN) !");
      input_error(c, c.current_file, "! A value is infinite or not a number (NaN) at point " + std::to_string(i + 1) + " !");
      c.data_read_ok = false;
      return;
    }
  }
}

}  // namespace

void erroneous_npts_1(Cardomex& c, std::size_t line) {
  const std::string where =
      line ? " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line) + ")" : "";
  message_logged_as(c, "! Erroneous format: NPTS = 1 !" + where, "Cardomex message: " + trim(c.current_file),
                    " => ! Erroneous format: NPTS = 1 !");
  c.data_read_ok = false;
}

void increase_maxpoints(Cardomex& c, int n) {
  message_logged_as(c, "! NPTS = " + std::to_string(n) + ". Please increase MaxPoints in \"cardomex.set !", "Cardomex message: ",
                    " => ! Increase MaxPoints in \"Cardomex.set\" to plot all data points ! ");
  c.data_read_ok = false;
}

namespace {

void get_header_info(Cardomex& c, const std::string& line) {
  if (c.nb_patterns < 1 || c.nb_patterns > static_cast<int>(c.pat.size())) return;
  const std::string u = u_case(line);
  Pattern& p = c.pat[c.nb_patterns - 1];
  if (u.find("DIFFRACTOMETER") != std::string::npos) {
    // the rest of the line behind the first ":", else the first "=", else from
    // column 16; 64 characters, leading blanks kept
    auto from = line.find(':');
    if (from == std::string::npos) from = line.find('=');
    from = from == std::string::npos ? 15 : from + 1;
    p.diffractometer = text::rtrim(line.substr(std::min(from, line.size())).substr(0, 64), " \t\r");
    return;
  }
  if (u.find("WAVE") == std::string::npos) return;
  auto at = line.find(':');
  if (at == std::string::npos) at = line.find('=');
  if (at == std::string::npos) return;
  const std::string rest = line.substr(at + 1);
  // the columns are the blank-separated fields; the numbers read free-format
  std::size_t columns = 0;
  for (std::size_t i = 0; i < rest.size();) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
    if (i >= rest.size()) break;
    ++columns;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
  }
  if (columns == 0) return;
  const auto items = free_items(rest);
  std::vector<float> v;
  for (const auto& it : items) {
    float a = 0;
    if (!read_real(it, a)) break;
    v.push_back(a);
  }
  // One number is also the program's lambda1; three are lambda1, lambda2
  // and their ratio. A lambda1 of zero gives the copper pair.
  if (!v.empty()) p.longueur_d_onde = v[0];  // lambda1, the pattern's own
  if (columns == 1 && !v.empty()) c.default_wavelength = v[0];
  if (columns == 3 && !v.empty()) {  // a value that does not read leaves its target
    c.default_wavelength = v[0];
    if (v.size() > 1) c.second_wavelength = v[1];
    if (v.size() > 2) c.lambda_ratio = v[2];
  }
  if (c.default_wavelength < 1.0e-6f) c.default_wavelength = 1.540598f, c.second_wavelength = 1.544390f, c.lambda_ratio = 0.5f;
}

}  // namespace

void store(Pattern& p, std::vector<float> x, std::vector<float> y, std::vector<float> s) {
  p.nombre_de_points = static_cast<int>(x.size());
  p.X = std::move(x);
  p.Y = std::move(y);
  p.sigY = std::move(s);
}

namespace {

// Constant-wavelength and time-of-flight data mixed by a first x of x1
// (columns: the file's columns replace the plot): the notice, true.
bool tof_mixing_refused(Cardomex& c, float x1, bool columns) {
  if ((x1 <= 180 && c.x_is_tof) || (x1 > 180 && !c.x_is_tof && !columns && c.nb_patterns != 1)) {
    message_logged_as(c, "! Constant wavelength data cannot be mixed with time of flight data !",
                      "Cardomex message: " + trim(c.current_file),
                      " => ! Problem: constant wavelength data cannot be mixed with time of flight data !");
    c.data_read_ok = false;
    return true;
  }
  return false;
}

// The time-of-flight check after a read of formats 1 and 16, on the first x.
void check_tof(Cardomex& c, float x1) {
  if (!tof_mixing_refused(c, x1, c.multi_column_read) && x1 > 180)
    c.x_is_tof = true, c.x_is_2theta = false, c.x_is_energy = false;
}

void check_tof(Cardomex& c) {
  const Pattern& p = c.pat[c.nb_patterns - 1];
  if (p.nombre_de_points > 0) check_tof(c, p.X[0]);
}

// The instrument formats of a 2theta grid from start, step (and end).
bool grid_format(int f) { return f >= 2 && f <= 10 && f != 9; }

// A grid that starts above 180 is a time-of-flight pattern.
void grid_tof(Cardomex& c) {
  const Pattern& p = c.pat[c.nb_patterns - 1];
  if (p.nombre_de_points > 0 && p.X[0] > 180.0f) c.x_is_tof = true, c.x_is_2theta = false, c.x_is_energy = false;
}

// Formats read by the library's pattern readers, by the main program's word.
const char* library_word(int format) {
  switch (format) {
    case 2: return "FREE";
    case 3: return "PL1OLD";
    case 4: return "PL2";
    case 5: return "NLS";
    case 6: return "FL2";
    case 7: return "PL1";
    case 8: return "HRPT";
    case 9: return "SOCABIM";
    case 10: return "TIMEVARIABLE";
    case 11: return "GSAS";
    case 13: return "PANALYTICAL";
    default: return nullptr;
  }
}

// The instrument formats whose first line is the title.
bool titled_format(int format) { return format >= 6 && format <= 8; }

const int library_zdvr[14] = {0, 10, 0, 1, 3, 4, 5, 6, 8, 9, 11, 12, 0, 13};

void read_with_library(Cardomex& c, const char* word) {
  // Format 10: normalised to the mean counting time, or raw counts, as the
  // user says (named on the command line, or unattended: normalised).
  int normalised = 1;
  if (c.current_format == 10 && !c.command_line_plot && !(c.command_file_mode && nobody_to_answer())) {
    instrm11_data_type(c, normalised);
    if (!c.dlg.dialog_accepted) {
      c.data_read_ok = false;
      return;
    }
  }
  if (c.current_format == 6) {
    if (read_instrm5(c) < 0) return;
    Pattern& p = c.pat[c.nb_patterns - 1];
    p.sigma = true;
    p.ZDVR_format = library_zdvr[6];
    c.data_read_ok = true;
    return;
  }
  if (c.current_format == 7) {
    if (read_instrm6(c) < 0) return;
    Pattern& p = c.pat[c.nb_patterns - 1];
    p.raw_sigma = p.sigma = true;
    p.ZDVR_format = library_zdvr[7];
    c.data_read_ok = true;
    return;
  }
  if (c.current_format == 4) {
    if (read_instrm3(c) < 0) return;
    Pattern& p = c.pat[c.nb_patterns - 1];
    p.raw_sigma = p.sigma = true;
    p.ZDVR_format = library_zdvr[4];
    c.data_read_ok = true;
    return;
  }
  if (c.current_format == 8) {
    if (read_counts_and_sigmas(c) < 0) return;
    Pattern& p = c.pat[c.nb_patterns - 1];
    p.raw_sigma = p.sigma = true;
    p.ZDVR_format = library_zdvr[8];
    c.data_read_ok = true;
    return;
  }
  // a line the column counter refuses (with its own warning) ends the
  // search of the range line
  int nan_column = 0;
  if (const std::size_t nan = nan_before_range(c, nan_column); nan != std::string::npos) {
    refuse_at_line(c, " ==> Error reading: string " + fortran_io::write_I(nan_column, 2) + " is -NaN !!", nan, {},
                   "Cardomex WARNING:");
    return line_error(c, nan, " Error reading the \"2Theta_min step 2Theta_max\" line");
  }
  const auto short_grid_read = [&c]() {
    Pattern& p = c.pat[c.nb_patterns - 1];
    if (!instrument_rules(c)) return;
    p.ZDVR_format = library_zdvr[c.current_format];
    p.sigma = true;
    c.data_read_ok = true;
  };
  // counts free over lines of any length
  if (long_count_lines(c)) {
    const int got = read_short_grid(c);
    if (got < 0) return;
    if (got > 0) return short_grid_read();
  }
  const bool uxd = c.current_format == 9 && l_case(platform::file_extension(trim(c.current_file))) != ".dql";
  if (uxd && !uxd_header_numbers(c)) return;
  PF::Uxd_Line_Width = uxd_line_width;
  if (c.current_format == 13 && !panalytical_values_readable(c)) return;
  PF::Diffraction_Pattern& d = library_record();
  // these readers start on the first line after the comment lines
  if (c.current_format == 3 || c.current_format == 5 || c.current_format == 10) pass_comment_lines_at_top(c);
  // raw format-10 counts: the times are not looked at
  PF::Time_Variable_Raw_Counts = c.current_format == 10 && normalised == 0;
  // an XRDML file without its wavelength is read too
  PF::Xrdml_Wavelength_Optional = true;
  PF::Xrdml_Marked_Lines = true;  // intensity lines but the last end in "!"
  // UDF point count: integer part of range/step + 1.5
  PF::Read_Pattern(trim(c.current_file), d, std::string(word), nullptr, true, 1.5);
  if (c.current_format == 5) {
    // start, step and end over more than one line, read free
    int offset = 0;
    if (const std::string joined = instrm4_joined_range(c, offset); !joined.empty()) {
      PF::Pattern_Unit unit(joined);
      const std::string name = d.file_name;
      library_record();
      PF::Read_Pattern_NLS(unit, d);
      if (PF::ERR_Patt) PF::ERR_Patt_Line = unit.lines_read() + offset;
      for (float& s : d.sigma) s = std::sqrt(s);
      d.sigma_is_variance = false;
      d.scat_var = "2theta";
      d.file_name = name;
    }
  }
  if (!PF::ERR_Patt && c.current_format == 13 && l_case(platform::file_extension(trim(c.current_file))) == ".xrdml") {
    // one pattern: the file's first scan, not the sum of its scans
    PF::Pattern_Unit unit;
    std::vector<PF::Diffraction_Pattern> scans;
    if (unit.open(trim(c.current_file), nullptr)) PF::Read_Pattern_XRDML_Scans(unit, scans);
    if (!PF::ERR_Patt && scans.size() > 1) {
      const PF::Diffraction_Pattern& s = scans.front();
      d.npts = s.npts, d.x = s.x, d.y = s.y, d.sigma = s.sigma;
      for (float& v : d.sigma) v = std::sqrt(v);  // the scan holds variances
      d.x_min = s.x_min, d.x_max = s.x_max, d.step = s.step, d.y_min = s.y_min, d.y_max = s.y_max;
    }
    PF::ERR_Patt = false;
  }
  if (uxd && ((PF::ERR_Patt && PF::ERR_Patt_Mess.find("the scan ends after") != std::string::npos) ||
              (!PF::ERR_Patt && uxd_cps_keyword_with_value(trim(c.current_file))))) {
    // a scan that ends before its count: the counts read are the scan
    PF::Pattern_Unit unit(uxd_text_without_step_counts(trim(c.current_file)));
    const std::string name = d.file_name;
    library_record();  // d afresh: no count of the first reading
    PF::Read_Pattern_Socabim(unit, d);
    for (float& s : d.sigma) s = std::sqrt(s);
    d.sigma_is_variance = false;
    d.scat_var = "2theta";
    d.file_name = name;
  }
  if (PF::ERR_Patt) {
    // A range that holds no pattern in the program's words; else the
    // library's text, with the line where it stopped unless it names one.
    if (!instrument_range(c) || (normalised != 0 && zero_time_refused(c))) return;
    if (c.current_format == 3) {
      if (const std::size_t bad = instrm1_range_failure(c); bad != std::string::npos)
        return line_error(c, bad, " Error reading the \"2Theta_min step 2theta_max\" line");
    }
    if (c.current_format == 5 || c.current_format == 10) {  // the range line, free
      if (const std::size_t bad = instrm1_range_failure(c, c.current_format == 5 ? 0 : 4); bad != std::string::npos)
        return line_error(c, bad, "Error reading the \"2Theta_min step 2Theta_max\" line");
    }
    const std::string why = trim(PF::ERR_Patt_Mess);
    // a format-2 grid of fewer than 11 points or with its range line after
    // more than seven text lines; no range line in the program's words
    if (c.current_format == 2 && (why.find("Problems reading 2Theta_ini, Step, 2Theta_end") != std::string::npos ||
                                  why.find("Number of Comment lines was exceeded") != std::string::npos ||
                                  why.find("End of file") != std::string::npos)) {
      const int got = read_short_grid(c);
      if (got < 0) return;
      if (got == 0)  // no range line among the first 15: the last one searched named
        return line_error(c, range_search_end(c), " Error reading the \"2Theta_min step 2Theta_max\" line");
      if (got > 0) return short_grid_read();
    }
    // a UDF, JCP or CSV header cut short
    if (c.current_format == 13 && why.size() >= 17 && why.compare(why.size() - 17, 17, "file: end of file") == 0)
      return refuse_at_line(c, "! Erroneous format !", static_cast<std::size_t>(std::max(PF::ERR_Patt_Line, 1) - 1),
                            " => ! Erroneous format !");
    // a UXD header that ends before its data block
    if (uxd && why.find("check your mode parameter") != std::string::npos)
      return refuse_at_line(c, "! Erroneous format !", static_cast<std::size_t>(std::max(PF::ERR_Patt_Line, 1) - 1),
                            " => ! Erroneous format !");
    if (why.find("line ") != std::string::npos) {
      input_error(c, c.current_file, why + " (" + platform::file_name_part(trim(c.current_file)) + ")");
      c.data_read_ok = false;
      return;
    }
    return line_error(c, static_cast<std::size_t>(std::max(PF::ERR_Patt_Line, 1) - 1), why,
                      own_log_line(c.current_format, why));
  }
  if (d.npts <= 0) return line_error(c, 0, "! The file holds no data points !");
  // A grid of the instrument formats beyond Max_Points is refused with the
  // notice (format 5 names its own count); the others keep their first
  // Max_Points points after it.
  const int f = c.current_format;
  if (d.npts > c.max_points && f >= 2 && f <= 10 && f != 7 && f != 9)
    return increase_maxpoints(c, f == 5 ? d.npts : c.max_points);
  // a UXD scan: the counts before a line that does not read or that would
  // fill the arrays
  const auto checks = uxd ? uxd_scan_checks(trim(c.current_file), c.max_points) : std::vector<Uxd_Scan_Check>{};
  const Uxd_Scan_Check first = checks.empty() ? Uxd_Scan_Check{} : checks.front();
  if (!first.error.empty()) input_error(c, c.current_file, first.error);
  const int avail = first.kept >= 0 ? std::min(d.npts, first.kept) : d.npts;
  const int n = std::min(avail, c.max_points);
  // a UXD, UDF, JCP or CSV count is cut to Max_Points before the notice
  const bool vendor_header = (f == 13 && l_case(platform::file_extension(trim(c.current_file))) != ".xrdml") || uxd;
  // a header count above Max_Points gives the notice too
  const std::vector<int> counts = uxd ? uxd_step_counts(trim(c.current_file)) : std::vector<int>{};
  if (first.full || (!counts.empty() && counts.front() > c.max_points)) {
    increase_maxpoints(c, c.max_points);
  } else if (avail > n) {
    increase_maxpoints(c, vendor_header ? c.max_points : d.npts);
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  take_points(p, d, n);
  if (c.current_format == 3) {
    mean_detector_number() = instrm1_mean_counters(c, p.nombre_de_points);
    // a count of none is one count of its counters
    const std::vector<float> counters = instrm1_counters(c, p.nombre_de_points);
    for (int i = 0; i < p.nombre_de_points; ++i)
      if (p.Y[i] <= 1e-5f) p.Y[i] = 1.0f, p.sigY[i] = std::sqrt(1.0f / counters[static_cast<std::size_t>(i)]);
  }
  // the files of these formats give their own sigmas or counter numbers
  if (c.current_format == 3 || c.current_format == 4 || c.current_format == 5 || c.current_format == 7 ||
      c.current_format == 8 || c.current_format == 10)
    p.raw_sigma = true;
  for (int i = 0; i < p.nombre_de_points; ++i) p.sigY[i] = p.sigY[i] > 1e-5f ? p.sigY[i] : sigma_of(p.Y[i]);
  if (titled_format(c.current_format) && !trim(d.title).empty()) c.title = trim(d.title);
  if (d.wavelengths[0] > 1e-6f) p.longueur_d_onde = d.wavelengths[0];
  if (!trim(d.diffractometer).empty()) p.diffractometer = trim(d.diffractometer).substr(0, 64);
  if (c.current_format == 13) panalytical_header(c);
  if (c.current_format == 13 && l_case(platform::file_extension(c.current_file)) == ".xrdml")
    if (const float l1 = panalytical_wavelengths(c, d.wavelengths[0], d.wavelengths[1], d.wavelengths[2]); l1 > 1e-6f)
      p.longueur_d_onde = l1;  // the file's, or the last XRDML file's when it gives none
  if (!instrument_rules(c) || (normalised == 0 && !raw_time_variable_counts(c))) return;
  if (counts_question_format(c) && !counts_per_second(c, d.counting_time)) return;
  // the grid formats decide by their first x (grid_tof), not by their last
  if (!grid_format(c.current_format) && u_case(d.scat_var).rfind("TOF", 0) == 0) c.x_is_tof = true, c.x_is_2theta = false;
  p.ZDVR_format = library_zdvr[c.current_format];
  p.sigma = true;
  c.data_read_ok = true;
}

void name_pattern(Cardomex& c) {
  Pattern& p = c.pat[c.nb_patterns - 1];
  if (c.multi_analyser_read && !(c.current_format >= 52 && c.current_format <= 53)) {
    // until the start values come back, every read names the patterns by analyser
    for (int k = 1; k <= c.nb_patterns; ++k) c.pat[k - 1].file.short_name = "analyser_" + std::to_string(k);
  } else if (c.multi_column_read) {
    for (int k = 1; k <= c.nb_patterns; ++k) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "column %2d", k + 1);
      c.pat[k - 1].file.short_name = buf;
      c.pat[k - 1].file.file_name = trim(c.current_file);
      c.pat[k - 1].file.format_number = c.current_format;
    }
    // a file named on the command line asks too, unless nobody can answer
    const bool quiet = (c.command_line_plot || c.command_file_mode) && nobody_to_answer();
    if (c.nb_patterns < 81 && !quiet) {  // which columns to plot
      c.dlg.columns_file = true;
      dialog_box_select_files(c);
      c.dlg.columns_file = false;
    }
  } else if (c.current_format == 11) {
    // the reader names an x-y bank by its number and any other bank by its
    // file; the last bank read is named by its pattern number
    if (trim(p.file.short_name).empty()) get_name_directory(p.file.file_name, p.file.short_name, c.working_directory);
    else if (p.file.short_name.rfind("BANK_", 0) == 0 && c.nb_patterns < 100)
      p.file.short_name = "BANK_" + std::to_string(c.nb_patterns);
  } else if (c.current_format == 57) {
    // the scans keep the labels of their reflections
  } else if (c.current_format == 14 || (c.current_format >= 51 && c.current_format <= 53) || c.current_format == 56 ||
             c.current_format == 58 || (c.current_format == 13 && c.philips_multi_scan)) {
    const int f = c.current_format;
    const std::string word = f == 14 ? "BANK_" : f == 51 ? "analyser_" : f >= 51 && f <= 53 ? "counter_" : "scan_#";
    for (int k = 1; k <= c.nb_patterns; ++k) c.pat[k - 1].file.short_name = word + std::to_string(k);
  } else {
    get_name_directory(p.file.file_name, p.file.short_name, c.working_directory);
  }
  definition_legendes(c);
}

void settle_wavelength(Cardomex& c) {
  Pattern& p = c.pat[c.nb_patterns - 1];
  if (p.longueur_d_onde < 1e-6f) p.longueur_d_onde = c.default_wavelength;
  c.same_wavelength = true;
  for (int k = 2; k <= c.nb_patterns; ++k)
    if (std::fabs(c.pat[k - 1].longueur_d_onde - c.pat[0].longueur_d_onde) >= 0.001f) c.same_wavelength = false;
  if (c.same_wavelength) c.common_wavelength = c.pat[0].longueur_d_onde;
}

}  // namespace

// The readers of the main program's instrument formats, by the dispatcher's
// format number: 2, 3, 4, 5, 6, 7, 8 and 10.
void lecture_fichier_instrm0(Cardomex& c) { read_with_library(c, library_word(2)); }
void lecture_fichier_instrm1(Cardomex& c) { read_with_library(c, library_word(3)); }
void lecture_fichier_instrm3(Cardomex& c) { read_with_library(c, library_word(4)); }
void lecture_fichier_instrm4(Cardomex& c) { read_with_library(c, library_word(5)); }
void lecture_fichier_instrm5(Cardomex& c) { read_with_library(c, library_word(6)); }
void lecture_fichier_instrm6(Cardomex& c) { read_with_library(c, library_word(7)); }
void lecture_fichier_instrm8(Cardomex& c) { read_with_library(c, library_word(8)); }
void lecture_fichier_instrm11(Cardomex& c) { read_with_library(c, library_word(10)); }

// A UXD file (format 9): "single" its one pattern, "multi" every scan (format 56).
void data_socabim(Cardomex& c, const std::string& mode) {
  if (mode == "multi") return read_further_format(c);
  read_with_library(c, library_word(9));
}

// The PANalytical exports of format 13, and every scan of an XRDML file
// with "multi" (format 58).
void data_panalytical_udf(Cardomex& c) { read_with_library(c, library_word(13)); }
void data_panalytical_jcp(Cardomex& c) { read_with_library(c, library_word(13)); }
void data_panalytical_csv(Cardomex& c) { read_with_library(c, library_word(13)); }
void data_panalytical_xrdml(Cardomex& c, const std::string& mode) {
  if (mode == "multi") return read_further_format(c);
  read_with_library(c, library_word(13));
}

namespace {

// The extensions of the vendor formats 9, 13 and 15 (13 without one: an
// old Philips file); the other formats take any name.
bool extension_accepted(const Cardomex& c) {
  std::string e = l_case(platform::file_extension(trim(c.current_file)));
  const bool point = !e.empty();  // "RUN." has a point and no extension
  if (point) e.erase(0, 1);
  if (c.current_format == 9) return e == "uxd" || e == "dql";
  if (c.current_format == 13) return !point || e == "udf" || e == "csv" || e == "jcp" || e == "xrdml";
  if (c.current_format == 15) return e == "txt" || e == "asc";
  return true;
}

}  // namespace

bool header_format(int n) { return (n >= 2 && n <= 15) || counter_format(n); }

bool format_readable(int n) {
  return n == 1 || n == 16 || library_word(n) != nullptr || further_format(n) || counter_format(n) || n == 101 || n == -2;
}

bool is_comment_line(const std::string& line) {
  const std::string t = trim(line);
  return t.empty() || t[0] == '!' || t[0] == '#' || u_case(t.substr(0, 3)) == "REM";
}

void pass_comment_lines_at_top(Cardomex& c) {
  PF::Pattern_Unit unit;
  int head = 0;
  if (unit.open(trim(c.current_file)))
    for (std::string l; unit.read(l) && is_comment_line(l);) ++head;
  PF::Read_Pattern_Head_Lines = head;
}

std::size_t lecture_lignes_commentaires(Cardomex& c, const std::vector<std::string>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (is_comment_line(lines[k])) {
      get_header_info(c, trim(lines[k].substr(0, 132)));  // a comment line is read in 132 columns
      continue;
    }
    return k;
  }
  return lines.size();
}

namespace {

// A ".chi" file: a title, two header lines, the number of points, then one
// x-y pair a line.
void read_chi_file(Cardomex& c, const std::vector<std::string>& lines, std::size_t k) {
  Pattern& p = c.pat[c.nb_patterns - 1];
  if (k + 3 >= lines.size()) return line_error(c, lines.size(), "! Error reading header line !");
  int n = 0;
  if (!read_int(trim(lines[k + 3]), n) || n < 0) return line_error(c, k + 3, " ! Error reading the number of points (line 4) !");
  if (n > c.max_points) return increase_maxpoints(c, c.max_points);
  std::vector<float> x, y, s;
  float v[2] = {0, 0};
  for (std::size_t j = k + 4; static_cast<int>(x.size()) < n; ++j) {
    if (j >= lines.size())
      return line_error(c, j, "! The file ends before the " + std::to_string(n) + " points announced !");
    std::string line = lines[j];
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (fortran_io::read_list_reals(line, std::span<float>(v, 2)).status != 0)
      return line_error(c, j, "Error reading X and Y data");
    if (!x.empty() && std::fabs(v[0] - x.back()) < 1e-6f) {
      message(c, "!! Continuous points have same X = " + fortran_io::write_F(v[0], 12, 5) + " values !!",
              "Cardomex message:");
      c.data_read_ok = false;
      return;
    }
    x.push_back(v[0]), y.push_back(v[1]), s.push_back(sigma_of(v[1]));
  }
  store(p, std::move(x), std::move(y), std::move(s));
  p.sigma = true;
  c.data_read_ok = true;
  check_tof(c);
}

}  // namespace

void lecture_fichier_format1(Cardomex& c, const std::vector<std::string>& lines, std::size_t first) {
  Pattern& p = c.pat[c.nb_patterns - 1];
  std::size_t k = first;
  const std::string l1 = trim(lines[k]);
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  // IGOR text: x-y pairs up to END, a repeated x kept
  const bool igor = ext == ".int" && u_case(l1).rfind("IGOR", 0) == 0;
  if (u_case(l1).rfind("XYDATA", 0) == 0) {
    // the whole line after it, its leading blanks kept
    if (k + 1 < lines.size()) c.title = text::rtrim(lines[k + 1].substr(0, 256), " \t\r");
    k += 6;
    while (k < lines.size() && !lines[k].empty() && lines[k][0] == '!') ++k;
  } else if (igor) {
    k += 3;
  } else if (ext == ".int" && u_case(l1).rfind("GENERAL", 0) == 0) {
    k += 2;  // the GENERAL line and one more
  } else if (k + 1 < lines.size() && trim(lines[k + 1]).rfind("----------", 0) == 0) {
    k += 2;
  }
  while (k < lines.size() && trim(lines[k]).empty()) ++k;
  if (k >= lines.size()) return line_error(c, k, "! No data line !");
  if (ext == ".chi") return read_chi_file(c, lines, k);
  std::string first_line = lines[k];
  std::replace(first_line.begin(), first_line.end(), '\t', ' ');
  // an IGOR text file gives x and y a line, whatever follows them
  const int items = igor ? std::min(nombre_de_colonnes(first_line), 2) : nombre_de_colonnes(first_line);
  if (items < 0)
    return refuse_at_line(c, " ==> Error reading: string " + fortran_io::write_I(-items, 2) + " is -NaN !!", k, {},
                          "Cardomex WARNING:");
  if (items == 0) return line_error(c, k, "Error reading X and Y data");
  std::vector<float> x, y, s;
  std::vector<std::vector<float>> ys;
  const int m = items >= 4 ? items - 1 : 1;
  if (items >= 4) ys.assign(static_cast<std::size_t>(m), {});
  std::vector<float> v(static_cast<std::size_t>(std::max(items, 3)));
  const std::size_t first_data = k;
  for (; k < lines.size(); ++k) {
    std::string line = lines[k];
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (trim(line).empty()) continue;
    if (igor && u_case(trim(line)).rfind("END", 0) == 0) break;
    if (PF::scan::decimal_commas(line))
      return line_error(c, k, "! The numbers are written with decimal commas: a point is needed !");
    const int want = items >= 4 ? m + 1 : items;
    const auto r = fortran_io::read_list_reals(line, std::span<float>(v.data(), static_cast<std::size_t>(want)));
    if (r.status != 0) {
      const char* what = items == 1 && k != first_data ? "Error reading Y data"
                         : items == 3 && c.current_format != 16 ? "Error reading X, Y and sigmas data"
                         : items == 3 ? "Error reading .spc NOLVEXA data"
                                      : "Error reading X and Y data";
      return line_error(c, k, what);
    }
    if (static_cast<int>(x.size()) >= c.max_points) {
      increase_maxpoints(c, static_cast<int>(x.size()) + 1);
      // the mixing notice too; a refused file sets no x kind
      if (!igor && !x.empty()) tof_mixing_refused(c, x.front(), items >= 4);
      return;
    }
    if (items == 1) {
      x.push_back(x.empty() ? 1.0f : x.back() + 1.0f);
      y.push_back(v[0]);
      s.push_back(sigma_of(v[0]));
      continue;
    }
    if (!igor && !x.empty() && std::fabs(v[0] - x.back()) < 1e-6f) continue;  // a repeated x is dropped
    x.push_back(v[0]);
    if (items >= 4) {
      for (int j = 0; j < m; ++j) ys[j].push_back(v[j + 1]);
      continue;
    }
    y.push_back(v[1]);
    if (items == 3 && c.current_format != 16)
      s.push_back(v[2] <= 1e-5f ? 1.0f : v[2]);
    else
      s.push_back(sigma_of(v[1]));
  }
  if (items >= 4 && x.size() == 1)
    return line_error(c, first_data, "! The only data line holds " + std::to_string(items) +
                                         " numbers: one point (x, y and sigma or more columns) a line is read !");
  if (items >= 4) {
    c.multi_column_read = true;
    c.data_read_ok = true;
    if (!x.empty()) check_tof(c, x.front());  // before the columns take the patterns
    if (!c.data_read_ok) {
      c.multi_column_read = false;
      return;
    }
    if (items - 1 > c.max_patterns) {
      // The columns replace the plot: the tables are made large enough for all of them.
      c.max_patterns = items - 1;
      allocate_arrays(c);
      definition_couleurs(c);
    }
    c.nb_patterns = c.nb_selected_patterns = m;
    for (int j = 0; j < m; ++j) {
      Pattern& q = c.pat[j];
      store(q, x, ys[j], std::vector<float>(x.size(), 1.0f));
      q.sigma = false;
      q.trace_pattern = true;
    }
    c.data_read_ok = true;
    return;
  }
  store(p, std::move(x), std::move(y), std::move(s));
  p.sigma = true;
  if (igor) {
    // the pairs as they stand: no main-program format and no time-of-flight check
    c.data_read_ok = true;
    return;
  }
  if (items == 2 || (items == 3 && c.current_format != 16)) p.ZDVR_format = 10;
  if (items == 3 && c.current_format != 16) p.raw_sigma = true;
  c.data_read_ok = true;
  check_tof(c);
}

void definition_legendes(Cardomex& c) {
  if (c.legends_changed) return;
  // a header range beyond 180 is a range of times of flight
  if (c.theta_min > 180) c.x_is_tof = true, c.x_is_2theta = false, c.x_is_energy = false;
  if (c.current_format >= 201 && c.current_format <= 204) {
    // a .MIC or .IPC file takes the legends of the plot kind chosen; with
    // none chosen the legends stay
    const bool own_kind = c.current_format == 201 || c.current_format == 204;
    if (c.current_format == 203 || (own_kind && (c.ass_plot || c.dlg.ass_plot))) micro_structure_legends(c, true);
    else if (c.current_format == 202 || (own_kind && c.dlg.whp_plot)) micro_structure_legends(c, false);
    return;
  }
  c.x_legend = c.x_is_tof ? "t.o.f. (microsec.)" : c.x_is_energy ? "Energy (Kev)" : "2 Theta (deg.)";
  // the curves of a resolution function are widths
  const bool widths = c.irf.irf_loaded || c.irf.irf_plot || c.irf.caglioti_plot;
  c.y_legend = widths ? "FWHM (\xc2\xb0)" : c.data_cps ? "Intensity (arb. units /s)" : "Intensity (arb. units)";
}

void lecture_fichier(Cardomex& c) {
  c.current_file = trim(c.current_file);
  std::vector<std::string> lines;
  const bool columns =
      c.current_format == 1 || c.current_format == 16 || counter_format(c.current_format) || vendor_text_format(c);
  if (!platform::file_exists(c.current_file) || !load_lines(c.current_file, lines, !columns)) {
    message(c, "! ERROR OPENING THE " + c.current_file + " FILE !", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  if (!format_readable(c.current_format)) {
    message(c, "! Unknown data format " + std::to_string(c.current_format) + " !",
            "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  if (!extension_accepted(c)) {
    message(c, "Extension and data file format not compatible", "Cardomex warning: ");
    c.data_read_ok = false;
    return;
  }
  const bool replaces_plot = c.current_format >= 51 && c.current_format <= 53;
  if (replaces_plot && std::all_of(lines.begin(), lines.end(), is_comment_line)) {
    // a file of no data leaves the plot and the tables as they are
    message(c, c.current_file + " file contains no data !!", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  if (c.current_format == 51) {
    // multi-analyser data replace the plot
    const bool list = c.file_list_mode, command_line = c.command_line_plot;
    const std::string file = c.current_file;
    reinitialisation(c);
    c.file_list_mode = list, c.current_format = 51;  // the start values say 1
    c.current_file = file, c.command_line_plot = command_line;
  }
  if (further_format(c.current_format)) prepare_further_format(c);
  // after the columns of a file or a series of scans the next read takes no new slot
  const bool counted = !c.file_list_mode && !c.multi_column_read && !c.scan_series_read;
  if (counted && c.nb_patterns >= c.max_patterns) {
    message(c, "! Too many patterns: please increase Max_Patterns in \"cardomex.set\" !", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  const int before = c.nb_patterns, selected_before = c.nb_selected_patterns;
  const float range_before[3] = {c.theta_min, c.theta_step, c.theta_max};
  if (!c.file_list_mode) {
    // After the columns of a file the next read takes no new slot: it
    // replaces the last column and keeps the others.
    if (counted) {
      c.nb_patterns += 1;
      c.nb_selected_patterns += 1;
    }
    // with scans held the scan shown stays the selected one
    if (c.nb_selected_patterns == 1 && !c.scan_data) c.selected_pattern = 1;
    // a micro-structure pattern leaves room while the tables are not full
    const bool micro = c.current_format >= 201 && c.current_format <= 204;
    c.room_for_results = micro ? c.nb_patterns != c.max_patterns : c.nb_patterns + 2 != c.max_patterns;
  }
  const bool columns_before = c.multi_column_read;
  c.multi_column_read = false;
  Pattern& p = c.pat[c.nb_patterns - 1];
  const bool slot_reused = columns_before || c.scan_series_read;
  const Pattern replaced = slot_reused ? p : Pattern{};  // back again when the read fails
  clear_pattern(p);
  p.file.file_name = c.current_file;
  p.file.format_number = c.current_format;
  c.nb_calculated_patterns = 0;
  c.data_read_ok = false;
  // the "##" lines of a JCP file are its header, read by its reader
  const bool jcp = c.current_format == 13 && l_case(platform::file_extension(c.current_file)) == ".jcp";
  const std::size_t first = jcp ? 0 : lecture_lignes_commentaires(c, lines);
  // the reading notice (none for a file named on the command line)
  if (first < lines.size()) create_reading_data_box(c, "read");
  if (first < lines.size() && (c.current_format == 14 || c.current_format == 57) && !c.use_sigmas) {
    // the banks and scans carry sigmas: the sigma arrays start afresh, none
    // for the patterns held, which were read without them
    c.use_sigmas = true;
    for (Pattern& q : c.pat) {
      q.sigma = q.raw_sigma = false;
      std::fill(q.sigY.begin(), q.sigY.end(), 0.0f);
    }
  }
  if (first >= lines.size()) {
    message(c, c.current_file + " file contains no data !!", "Cardomex message: ");
  } else if (c.current_format == 1 || c.current_format == 16) {
    lecture_fichier_format1(c, lines, first);
  } else if (c.current_format == 54) {
    data_format54(c, lines, first);
  } else if (c.current_format == 55) {
    read_format55_data(c, lines, first);
  } else if (c.current_format == 11) {
    read_gsas(c);
  } else if (vendor_text_format(c)) {
    if (c.current_format == 9)
      data_baxs_dql(c, lines);
    else
      data_old_philips(c, lines);
  } else if (c.current_format == 56) {
    data_socabim(c, "multi");
  } else if (c.current_format == 58) {
    data_panalytical_xrdml(c, "multi");
  } else if (further_format(c.current_format)) {
    read_further_format(c);
  } else {
    const std::string ext = l_case(platform::file_extension(c.current_file));
    switch (c.current_format) {
      case 2: lecture_fichier_instrm0(c); break;
      case 3: lecture_fichier_instrm1(c); break;
      case 4: lecture_fichier_instrm3(c); break;
      case 5: lecture_fichier_instrm4(c); break;
      case 6: lecture_fichier_instrm5(c); break;
      case 7: lecture_fichier_instrm6(c); break;
      case 8: lecture_fichier_instrm8(c); break;
      case 9: data_socabim(c, "single"); break;
      case 10: lecture_fichier_instrm11(c); break;
      case 13:
        if (ext == ".udf") data_panalytical_udf(c);
        else if (ext == ".jcp") data_panalytical_jcp(c);
        else if (ext == ".csv") data_panalytical_csv(c);
        else data_panalytical_xrdml(c, "single");
        break;
      default: read_with_library(c, library_word(c.current_format));
    }
  }
  if (c.data_read_ok) finite_points(c, c.nb_patterns > before ? before : 0);  // columns replace the patterns
  if (!c.data_read_ok) {
    c.multi_detector_data = false;
    // GSAS banks read before a refused one stay: one slot is given back
    const int kept = c.current_format == 11 && !slot_reused && !c.file_list_mode ? c.nb_patterns - 1 : before;
    c.nb_patterns = std::max(before, kept);
    c.nb_selected_patterns = kept > before ? kept : selected_before;
    if (slot_reused && !c.multi_column_read && before >= 1) {
      c.pat[before - 1] = replaced;
      c.multi_column_read = columns_before;
    }
    // a refused file leaves the range of the last header read before it
    if (c.nb_patterns == before)
      c.theta_min = range_before[0], c.theta_step = range_before[1], c.theta_max = range_before[2];
    close_reading_data_box(c);
    return;
  }
  // the grid formats, CPI and Rigaku files: a first angle above 180 is a time of flight
  if (grid_format(c.current_format) || c.current_format == 12 || c.current_format == 15) grid_tof(c);
  if (c.current_format == 51) c.multi_analyser_read = true;
  if (c.current_format == 57) c.scan_data = true;
  name_pattern(c);
  settle_wavelength(c);
  // the scan reader saves the scan it shows itself
  if (c.nb_patterns == 1 && !c.scan_data) {
    c.saved_first = c.pat[0], c.saved_x_is_tof = c.x_is_tof, c.saved_title = c.title;
    c.saved_x_is_2theta = c.x_is_2theta;
    // the file of a first pattern is the one the selectors and Reload start from
    if (c.selected_pattern != 0) {
      const Pattern& s = c.pat[static_cast<std::size_t>(c.selected_pattern - 1)];
      c.active_file_format = s.file.format_number, c.active_file_name = s.file.file_name;
    }
    c.active_short_name = trim(c.selected_short_name);
  }
  if (header_format(c.current_format)) c.header_features_read = true;
  if (c.current_format == 53) c.multi_detector_data = true;  // until a failed read or a reset
  create_reading_data_box(c, "process");
}

// ---- Profile files

void position_y3y4(Cardomex& c) {
  // a profile plot of three patterns (no reflections shown) has its difference too
  if (c.nb_patterns < 3 || (c.nb_patterns == 3 && !c.rietveld_plot)) return;
  // The band of the observed and calculated curves strictly inside the
  // plotted x range, out of the excluded regions whether they are drawn or
  // not; pattern 1's count serves both.
  float lo = 3.4e38f, hi = -3.4e38f;
  const int n = std::min({c.pat[0].nombre_de_points, static_cast<int>(c.pat[1].X.size()), static_cast<int>(c.pat[1].Y.size())});
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < n; ++i) {
      const float x = c.pat[k].X[i];
      if (x <= c.zoom_xmin || x >= c.zoom_xmax) continue;
      if (test_zone_exclue(c, x)) continue;
      lo = std::min(lo, c.pat[k].Y[i]);
      hi = std::max(hi, c.pat[k].Y[i]);
    }
  if (lo > hi) return;
  const float range = hi - lo;
  // A tics shift of 0 puts the ticks at the foot of the curves.
  const float a = c.dlg.prf_diff_shift, b = c.dlg.tics_shift == 0 ? 3.4e38f : c.dlg.tics_shift, cc = c.dlg.tics_interval;
  const float offset = std::fabs(lo - (a * static_cast<float>(c.prf_phases) + 1.0f) * range * 0.2f);
  c.difference_offset = offset;
  Pattern& d = c.pat[2];
  for (int i = 0; i < d.nombre_de_points && i < c.pat[0].nombre_de_points; ++i) d.Y[i] = c.pat[0].Y[i] - c.pat[1].Y[i] - offset;
  Pattern& r = c.pat[3];
  // no marks below a background, a single-crystal plot or a plot without
  // reflections; the main program's rows are the file's own
  if (c.background_pattern4 || c.crystal_prf_plot || c.nb_patterns < 4) return;
  if (c.prf_main_program && c.prf_mark_heights) return;
  for (int j = 0; j < r.nombre_de_points; ++j) {
    const int ph = j < static_cast<int>(r.phase.size()) ? r.phase[j] : 1;
    // The marks of a pair-distribution file stand on one row.
    r.Y[j] = ph <= 1 || c.gr_prf ? lo - range / b : lo - range * cc * static_cast<float>(ph) / b;
  }
}

namespace {

// What the reader of the older profile files (IPL2 = 1) could not read, in
// the program's words.
std::string older_profile_words(const std::string& why) {
  static const std::pair<const char*, const char*> words[] = {
      {"ERROR: thmax,thmin,ste,ivers", "Error reading: THMAX,THMIN,STEP,IVERS"},
      {"ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9", "Error reading: Nphase, NPTS, Lambda1, ...."},
      {"ERROR: reading nphases", "Error reading reflexions and K numbers for each phase"},
      {"ERROR: reading Yobs values", "Error reading observed pattern: scale factor problem ?"},
      {"ERROR: reading Ycalc values", "Error reading calculated pattern: scale factor problem ?"},
      {"ERROR: reading number of excluded regions", "Error reading number of excluded regions"},
      {"ERROR: reading excluded regions", "Error reading excluded regions"},
      {"ERROR: reading propagation vectors", "Error reading propagation vectors"},
      {"ERROR: reading indices of propagation vectors", "Error reading indicators of propagation vectors"}};
  for (const auto& [from, to] : words)
    if (why.rfind(from, 0) == 0) return to;
  return why;
}

// What the reader of the current layout (IPL2 = 3 or -3) could not read, in
// the program's words; a line 2 of neither 7 nor 8 fields has none.
std::string current_profile_words(const std::string& why) {
  static const std::pair<const char*, const char*> words[] = {
      {"ERROR: Reading line 1", "Error reading first line !"},
      {"ERROR: Reading line 2", "Error reading second line !"},
      {"Error in number of columns", ""},
      {"Error reading (col=7)", "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9"},
      {"Error reading (col=8)", "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9, space code"},
      {"Error reading: ic, nvk", "Error reading num. of reflections & Propagation vectors"},
      {"Error reading headings of columns", "Error reading comment line !"}};
  for (const auto& [from, to] : words)
    if (why.rfind(from, 0) == 0) return to;
  return why;
}

// The cell and space group of the first line of the main program's profile
// file: the text between "CELL:" and "SPGR:", and the text after "SPGR:"
// (up to the "TEMP:" that the main program writes after it).
void prf_cell_and_space_group(Cardomex& c) {
  std::ifstream in(c.current_file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) return;
  if (line.size() > 256) line.resize(256);
  while (!line.empty() && line.back() == '\r') line.pop_back();
  const auto cell = line.find("CELL:"), spgr = line.find("SPGR:");
  if (cell == std::string::npos || spgr == std::string::npos || spgr <= cell) return;
  c.prf_cell = line.substr(cell + 5, spgr - cell - 5).substr(0, 64);
  const auto temp = line.find("TEMP:", spgr);
  c.prf_space_group = line.substr(spgr + 5, temp == std::string::npos ? std::string::npos : temp - spgr - 5).substr(0, 64);
}

// GLB8 of a profile file, the time-of-flight or energy conversion constant
// of its patterns: columns 47-58 of line 2 (current layout), or 41-50 of
// line 4 (IPL2 = 1, whose line 2 begins "3111").
float prf_glb8(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line), std::getline(in, line);
  std::size_t from = 46, width = 12;
  if (line.rfind("3111", 0) == 0) {
    std::getline(in, line), std::getline(in, line);
    from = 40, width = 10;
  }
  float v = 0;
  if (line.size() <= from || !fortran_io::read_F(std::string_view(line).substr(from, width), 5, v) || !std::isfinite(v))
    return 0;
  return v;
}

// The label the main program's reflection list gives: "(  h  k  l)", the
// indices of the library's longer text.
std::string hkl_part(const std::string& label) {
  const auto open = label.find('('), close = label.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return trim(label);
  return label.substr(open, close - open + 1);
}

}  // namespace

namespace {

void read_rietveld_file(Cardomex& c);
void read_main_prf(Cardomex& c);

}  // namespace

void lecture_rietveld_file(Cardomex& c) {
  c.plot_type_cancelled = false;
  // The file's patterns begin at pattern 1: one more fits after them unless
  // the arrays hold three patterns only.  A list of files keeps its own count.
  if (!c.file_list_mode && platform::file_exists(trim(c.current_file))) c.room_for_results = 1 != c.max_patterns - 2;
  // what describes the plot held, back again when the file does not read
  const bool crystal = c.crystal_prf_plot, distance = c.gr_prf, cif_plot = c.cif_profile_plot;
  const bool f2 = c.plot_F2_F2, stl = c.plot_I_stl, ratio = c.plot_flipping_ratio;
  const bool numbered = c.prf_series_numbered;
  const int index = c.prf_series_index, last = c.prf_series_last, blocks = c.cif_block_index;
  auto vectors = c.vecteur_k;
  auto cif = c.cif;
  // the cell and group of the profile file read last: only a profile file blanks them
  const std::string cell = c.prf_cell, group = c.prf_space_group, prf_file = c.prf_file_name;
  read_rietveld_file(c);
  if (!c.data_read_ok && c.current_format != 101)
    c.prf_cell = cell, c.prf_space_group = group, c.prf_file_name = prf_file;
  if (!c.data_read_ok) {
    c.crystal_prf_plot = crystal, c.gr_prf = distance, c.cif_profile_plot = cif_plot;
    c.plot_F2_F2 = f2, c.plot_I_stl = stl, c.plot_flipping_ratio = ratio;
    c.prf_series_numbered = numbered;
    c.prf_series_index = index, c.prf_series_last = last, c.cif_block_index = blocks;
    c.vecteur_k = std::move(vectors);
    c.cif = std::move(cif);
  }
  // A cancelled plot type: the reflection information windows go.
  if (c.plot_type_cancelled)
    for (int* w : {&c.dlg.reflections_window, &c.dlg.fit_reflections_window}) {
      if (*w && rwkit::window_exists(*w)) rwkit::destroy_window(*w);
      *w = 0;
    }
  // Read from the menu: the reading box says the data are being processed.
  if (c.data_read_ok && !c.command_file_mode) create_reading_data_box(c, "process");
  // A file that opened and did not read (the plot type not cancelled).
  if (!c.data_read_ok && !c.plot_type_cancelled && platform::file_exists(trim(c.current_file)))
    message(c, "Problem reading the data file: erroneous format ?", "Cardomex message: " + trim(c.current_file));
  // A profile file opened from the menu: its folder's profile files are the
  // previous-file and next-file series (a file named on the command line or
  // in a command file, or one of a set of patterns, makes none).
  const bool quiet = c.command_line_plot || c.command_file_mode;
  if ((c.current_format == 101 || c.current_format == 102) && !quiet && !c.prf_series_numbered && !c.cif_profile_plot) {
    if (c.data_read_ok) dir_prf_files(c);
    // a file that does not read, or whose plot type was cancelled, still
    // has its place among the folder's profile files: the buttons step on from it
    else if (platform::file_exists(trim(c.current_file))) dir_prf_files(c, trim(c.current_file));
  }
}

namespace {

void read_rietveld_file(Cardomex& c) {
  // no reading box for a file named on the command line or in a command file
  std::optional<Reading_Notice> notice;
  if (!c.command_file_mode) notice.emplace(c);
  c.current_file = trim(c.current_file);
  c.prf_file_name = c.current_file;
  c.prf_cell.clear(), c.prf_space_group.clear();
  if (c.current_format == 101) prf_cell_and_space_group(c);
  c.header_features_read = false;
  c.crystal_prf_plot = c.gr_prf = false;
  c.vecteur_k.clear();
  if (c.cif_profile_plot) c.prf_series_numbered = false;  // the blocks of the CIF read before
  c.cif_profile_plot = false;
  if (other_profile_format(c.current_format)) return read_other_profile(c);
  if (c.current_format != 101) {
    message(c, "! Unknown profile format " + std::to_string(c.current_format) + " !",
            "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  lecture_fichier_prf(c);
}

}  // namespace

void lecture_fichier_prf(Cardomex& c) {
  if (own_profile_form(c.current_file) != 0) return read_other_profile(c);
  if (!platform::file_exists(c.current_file)) {
    message(c, "! ERROR OPENING THE " + c.current_file + " FILE !", "Cardomex message:");
    c.data_read_ok = false;
    return;
  }
  // refused before anything is read
  if (c.max_patterns < 4) {
    message(c, "!! Max_Patterns has to be greater than 4 in Cardomex.set !!", "Cardomex warning!");  // logged as shown
    c.data_read_ok = false;
    return;
  }
  // the older layout (IPL2 = 1) has a second line beginning "3111"
  std::string first, second;
  {
    std::ifstream in(c.current_file, std::ios::binary);
    std::getline(in, first), std::getline(in, second);
  }
  if (second.rfind("3111", 0) == 0) return lecture_fichier_prf_1(c);
  lecture_fichier_prf_3(c);
}

void lecture_fichier_prf_1(Cardomex& c) { read_main_prf(c); }
void lecture_fichier_prf_3(Cardomex& c) { read_main_prf(c); }

namespace {

// The main program's profile file of either layout into patterns 1 to 4.
void read_main_prf(Cardomex& c) {
  PF::Diffraction_Pattern d;
  TELK_Profile_Files::PRF_Reflections r;
  bool error = false;
  std::string why;
  TELK_Profile_Files::Read_Prf_File(c.current_file, d, r, error, why, true, true);  // counts in 5 columns throughout
  if (error || d.npts < 1) {
    {
      // named by the kind of file its second line gives
      std::ifstream in(c.current_file, std::ios::binary);
      std::string first, second;
      std::getline(in, first), std::getline(in, second);
      const bool older = second.rfind("3111", 0) == 0;
      const char* kind = older ? "      file (IPL2 = 1)" : "      file (IPL2=+/- 3)";
      const std::string words = older ? older_profile_words(trim(why)) : current_profile_words(trim(why));
      message(c, "Error reading the " + c.current_file + kind + (words.empty() ? "" : ": " + words), "Cardomex warning!");
    }
    c.data_read_ok = false;
    return;
  }
  // The capacities grow to hold the whole file.
  verif_allocate_xy(c, d.npts), verif_allocate_xy(c, r.Num_Reflections);
  verif_allocate_reflexions(c, r.Num_Reflections);
  const int n = d.npts;
  const std::vector<float> x(d.x.begin(), d.x.begin() + n);
  const std::vector<float> yo(d.y.begin(), d.y.begin() + n), yc(d.y_calc.begin(), d.y_calc.begin() + n);
  for (auto& q : c.pat) q = Pattern{};
  store(c.pat[0], x, yo, std::vector<float>(n, 1.0f));
  store(c.pat[1], x, yc, std::vector<float>(n, 1.0f));
  store(c.pat[2], x, std::vector<float>(n, 0.0f), std::vector<float>(n, 1.0f));
  std::vector<float> rx(r.ref_pos.begin(), r.ref_pos.begin() + r.Num_Reflections);
  // the current layout gives each reflection's mark height: its rows stay as the file places them
  c.prf_mark_heights = r.Refl_Height.size() == rx.size();
  c.prf_file_rows = c.prf_mark_heights ? r.Refl_Height : std::vector<float>{};
  store(c.pat[3], rx, c.prf_mark_heights ? r.Refl_Height : std::vector<float>(rx.size(), 0.0f),
        std::vector<float>(rx.size(), 1.0f));
  c.pat[3].phase.assign(r.Refl_Phase.begin(), r.Refl_Phase.begin() + r.Num_Reflections);
  c.pat[3].kvec.assign(r.Refl_Kvec.begin(), r.Refl_Kvec.begin() + r.Num_Reflections);
  c.refl_labels.clear();
  for (int j = 0; j < r.Num_Reflections; ++j) {
    const std::string& label = r.ref_label[static_cast<std::size_t>(j)];
    // the index the file gives; a label without "Lambda:" (a vector index
    // with no vectors) does not hold it
    const bool given = r.Refl_Wave.size() == r.ref_label.size();
    c.pat[3].wave.push_back(given ? r.Refl_Wave[static_cast<std::size_t>(j)] : wavelength_index(label));
    c.refl_labels.push_back(hkl_part(label));
  }
  c.vecteur_k.assign(static_cast<std::size_t>(r.Num_Phases), {});
  for (int p = 1; p <= r.Num_Phases && p <= static_cast<int>(r.Phase_Num_Kvecs.size()); ++p)
    for (int k = 1; k <= r.Phase_Num_Kvecs[static_cast<std::size_t>(p - 1)]; ++k) {
      const auto at = static_cast<std::size_t>((p - 1) * r.Max_Kvecs + (k - 1));
      if (at < r.Kvector_Text.size()) c.vecteur_k[static_cast<std::size_t>(p - 1)].push_back("[" + r.Kvector_Text[at] + "]");
    }
  c.prf_phases = r.Num_Phases;
  // the file's excluded regions replace those held
  Dialog_State& s = c.dlg;
  s.nb_excluded_regions = 0;
  for (int e = 0; e < r.Num_Excluded && s.nb_excluded_regions < static_cast<int>(s.excluded_min.size()); ++e) {
    s.excluded_min[static_cast<std::size_t>(s.nb_excluded_regions)] = r.Excluded_Low[static_cast<std::size_t>(e)];
    s.excluded_max[static_cast<std::size_t>(s.nb_excluded_regions++)] = r.Excluded_High[static_cast<std::size_t>(e)];
  }
  const char* names[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"};
  std::string short_name;
  get_name_directory(c.current_file, short_name, c.working_directory);
  // the older layout (IPL2 = 1) keeps lambda1 as written: a zero one is asked at an x-space change
  const bool older_layout = [&] {
    std::ifstream in(c.current_file, std::ios::binary);
    std::string first, second;
    std::getline(in, first), std::getline(in, second);
    return second.rfind("3111", 0) == 0;
  }();
  // 2theta data of either layout keep lambda1 as written: a zero one is
  // asked at the next x-space change
  const bool as_written = older_layout || d.scat_var == "2theta";
  for (int k = 0; k < 4; ++k) {
    c.pat[k].file = {c.current_format, c.current_file, names[k], {}};
    c.pat[k].longueur_d_onde = d.wavelengths[0] > 1e-6f || as_written ? d.wavelengths[0] : c.default_wavelength;
  }
  c.prf_wavelength2 = d.wavelengths[1];
  // The plot title is the first line (cut before its cell when asked); the
  // file's own title is what stands before "CELL:".
  // (their leading blanks kept)
  const auto right = [](const std::string& t) { return text::rtrim(t, " \t\r"); };
  std::string line1;
  {
    std::ifstream in(c.current_file, std::ios::binary);
    std::getline(in, line1);
    line1 = right(line1.substr(0, 256));
  }
  c.title = right(line1.substr(0, 128));  // the title read is 128 characters
  if (const auto cell = c.title.find("CELL"); c.exclude_cell_from_title && cell != std::string::npos)
    c.title = right(c.title.substr(0, cell));
  const auto cell = line1.find("CELL:");
  c.prf_title = right(line1.substr(0, cell == std::string::npos ? 128 : std::min<std::size_t>(cell, 128)));
  c.nb_patterns = c.nb_selected_patterns = 4;
  c.selected_pattern = 1;
  c.rietveld_plot = c.prf_main_program = true;
  c.background_pattern4 = c.crystal_prf_plot = false;
  c.x_is_tof = u_case(d.scat_var).rfind("TOF", 0) == 0;
  c.x_is_energy = d.scat_var == "Energy";
  c.x_is_2theta = !c.x_is_tof && !c.x_is_energy && d.scat_var != "none";  // "none": a space code of no kind
  if (c.x_is_2theta && d.wavelengths[0] > 1e-6f) c.profile_wavelength = d.wavelengths[0];
  // the older layout (IPL2 = 1) gives its lambda1 to the pointer's read-out,
  // a zero one too (no d then, rather than the last file's)
  if (older_layout) c.wavelength_known = true, c.file_wavelength = d.wavelengths[0];
  c.x_space = 1;
  // Time-of-flight and energy patterns carry the conversion constant GLB8
  // for the x-space changes.
  if (c.x_is_tof || c.x_is_energy) {
    const float glb8 = prf_glb8(c.current_file);
    for (int k = 1; k <= 4; ++k) per_pattern(c.dlg.p1, k) = glb8;  // 0 asks for it at the next change
    if (std::fabs(glb8) >= 1.0e-6f) c.dlg.coef_ok = true;
  }
  c.data_read_ok = true;
  remember_profile_time(c);
  if (!c.legends_changed) {
    c.x_legend = c.x_is_tof ? "t.o.f. (microsec.)" : c.x_is_energy ? "Energy (Kev)" : "2 Theta (deg.)";
    c.y_legend = "Intensity (arb. units)";
  }
  // The x range asked for is the profile's own, unless the user fixed one.
  if (!c.zoom_on && !c.file_list_mode && n > 0) c.zoom_xmin = x.front(), c.zoom_xmax = x.back();
  position_y3y4(c);
}

}  // namespace

bool verif_allocate_xy(Cardomex& c, int n) {
  if (n > c.max_points) c.max_points = n;
  return true;
}

bool verif_allocate_reflexions(Cardomex& c, int n) {
  if (n > c.max_refl) c.max_refl = n;
  return true;
}

// ---- Multi-column XYY files

void lecture_mic_file(Cardomex& c) { lecture_fichier(c); }
void get_tab_nb(const std::string& line, int& ntab, int length) {
  const std::size_t n = std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::clamp(length, 0, 512)));
  ntab = static_cast<int>(std::count(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n), '\t'));
}

void lecture_fichier_xyy(Cardomex& c) {
  c.current_file = trim(c.current_file);
  std::vector<std::string> lines;
  if (!load_lines(c.current_file, lines)) {
    message(c, " ERROR OPENING THE " + c.current_file + " FILE !", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  // the TAB-separated fields of a line, 16 characters of each kept
  const auto raw_fields = [](const std::string& line) {
    std::vector<std::string> f;
    std::size_t a = 0;
    while (true) {
      const auto t = line.find('\t', a);
      f.push_back(line.substr(a, t == std::string::npos ? std::string::npos : t - a).substr(0, 16));
      if (t == std::string::npos) break;
      a = t + 1;
    }
    return f;
  };
  const auto fields = [&raw_fields](const std::string& line) {
    std::vector<std::string> f = raw_fields(line);
    for (std::string& v : f) v = trim(v);
    return f;
  };
  std::size_t k = 0;
  while (k < lines.size() && lines[k].find('\t') == std::string::npos) ++k;
  if (k >= lines.size()) {
    message(c, "! No TAB-separated title line in " + c.current_file + " !", "Cardomex message: ");
    c.data_read_ok = false;
    return;
  }
  // moved to the left over its blanks: a leading TAB stands before an empty x title
  std::string title_line = text::strip(lines[k], " \r");
  if (!title_line.empty() && title_line[0] == '!') title_line.erase(0, 1);
  const auto titles = fields(title_line);
  // the x title as it stands in its 16 characters, leading blanks kept
  const std::string x_title = text::rtrim(raw_fields(title_line).front(), " \r");
  const int ncol = static_cast<int>(titles.size());
  std::vector<bool> sig_col(static_cast<std::size_t>(ncol), false);
  for (int j = 0; j < ncol; ++j) sig_col[j] = l_case(titles[j]).rfind("sig(", 0) == 0;
  const bool sigmas = std::find(sig_col.begin(), sig_col.end(), true) != sig_col.end();
  if (sigmas) c.error_bars_on = true;
  // the program set up afresh for the file: its name and format, the folder,
  // the start-up flag, the error-bar choice and the selector's name kept
  {
    const std::string file = c.current_file, folder = c.working_directory, chosen = c.xyy_file_name;
    const int format = c.current_format;
    const bool command_line = c.command_line_plot, bars = c.error_bars_on;
    reinitialisation(c);
    // the tables of a multi-column file: 1000 patterns of 1000 points (more
    // when the file holds more), never below the settings' capacities, which
    // a settings save keeps; the settings and colours on them again
    c.max_patterns = std::max(c.max_patterns, 1000), c.max_points = std::max(c.max_points, 1000);
    allocate_arrays(c);
    read_cardomex_set(c, false);
    definition_couleurs(c);
    c.current_file = file, c.current_format = format, c.working_directory = folder;
    c.command_line_plot = command_line, c.error_bars_on = bars;
    c.xyy_file_name = chosen;  // where the next selector starts
    // the folder of the file becomes the working directory
    if (const std::string own = platform::split_path(file).folder; !own.empty()) c.working_directory = own;
  }
  if (sigmas && !c.command_line_plot) check_menu_item(213, true);
  std::vector<Pattern> out;
  int col = 0;
  for (++k; k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    const auto f = fields(lines[k]);
    int kk = col;
    if (ncol > 2) {
      for (int j = 1; j < ncol && j < static_cast<int>(f.size()); ++j)
        if (!f[j].empty()) {
          kk = j;
          break;
        }
    } else {
      kk = 1;
    }
    float xv = 0, yv = 0, sv = 0;
    if (kk < 1 || kk >= static_cast<int>(f.size()) || !read_real(f[0], xv) || !read_real(f[kk], yv))
      return line_error(c, k, "Error reading X and Y data");
    if (kk != col || out.empty()) {
      out.emplace_back();
      // a column beyond the title line's has no name
      out.back().file = {-2, c.current_file, kk < ncol ? titles[kk].substr(0, 16) : std::string(), {}};
      col = kk;
    }
    Pattern& q = out.back();
    q.X.push_back(xv);
    q.Y.push_back(yv);
    const bool has_sig = kk + 1 < ncol && sig_col[kk + 1] && kk + 1 < static_cast<int>(f.size());
    if (has_sig && !read_real(f[kk + 1], sv)) return line_error(c, k, "Error reading the sigma data");
    q.sigY.push_back(has_sig ? sv : 1.0f);
    q.sigma = q.sigma || has_sig;
    q.nombre_de_points = static_cast<int>(q.X.size());
  }
  if (out.empty()) return line_error(c, k, "! No data line !");
  // The tables are sized by what the file holds.
  int most = 0;
  for (const auto& q : out) most = std::max(most, q.nombre_de_points);
  c.max_points = std::max(c.max_points, most);
  if (static_cast<int>(out.size()) > c.max_patterns) {
    c.max_patterns = static_cast<int>(out.size());
    allocate_arrays(c);
    definition_couleurs(c);
  }
  for (auto& q : c.pat) q = Pattern{};
  for (std::size_t j = 0; j < out.size(); ++j) c.pat[j] = std::move(out[j]);
  c.nb_patterns = c.nb_selected_patterns = static_cast<int>(out.size());
  c.selected_pattern = 1;
  c.x_legend = x_title;
  c.legends_changed = true;
  c.use_sigmas = true;  // each pattern keeps its own sigma column
  c.data_read_ok = true;
}

}  // namespace cardomex
