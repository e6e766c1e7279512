// The laboratory exports and multi-bank files, read by the library's readers.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <limits>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/mic_file_read.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/counts_per_second.h"
#include "plot-classic/readers/further_formats.h"
#include "plot-classic/readers/vendor_texts.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/readers/library_record.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

void refuse(Cardomex& c, const std::string& why) {
  input_error(c, c.current_file, why);
  c.data_read_ok = false;
}

// A refusal with the reader's own title and log line.
void refuse_as(Cardomex& c, const std::string& why, const std::string& title, const std::string& log) {
  message_logged_as(c, why, title, log);
  c.data_read_ok = false;
}

std::string file_title(const Cardomex& c) { return "Cardomex message: " + trim(c.current_file); }

// The points of a library record into pattern p; false after the point-limit
// notice, the first Max_Points points kept all the same.
void keep_points(Cardomex& c, Pattern& p, PF::Diffraction_Pattern& d, bool variance) {
  const int n = std::min(d.npts, c.max_points);
  take_points(p, d, n);
  if (variance)
    for (int i = 0; i < n; ++i) p.sigY[i] = sigma_of(p.Y[i]);
  else
    for (int i = 0; i < n; ++i) p.sigY[i] = p.sigY[i] > 1e-5f ? p.sigY[i] : 1.0f;
  p.sigma = true;
  if (d.npts > n) increase_maxpoints(c, d.npts);
}

bool extension_fits(Cardomex& c) {
  const std::string e = l_case(platform::file_extension(trim(c.current_file)));
  if (e == ".txt" || e == ".asc") return true;
  message(c, "Extension and data file format not compatible", "Cardomex warning: ");
  c.data_read_ok = false;
  return false;
}

// The values of a Rigaku text export's header ("key TAB value" up to the
// "Step" line) that do not read, each named with its line; the reading goes
// on, the points giving the grid.  `sample` the rest of its "Sample" line
// (`sampled` when it has one).
void rigaku_header_report(Cardomex& c, std::string& sample, bool& sampled) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  const std::string name = platform::file_name_part(trim(c.current_file));
  int number = 0;
  for (std::string l; std::getline(in, l);) {
    ++number;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    std::string t = l.substr(0, 256);
    t.erase(0, std::min(t.find_first_not_of(" \t"), t.size()));  // moved to the left
    const auto tab = t.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    const std::string key = t.substr(0, tab);
    if (key == "Sample") sample = text::rtrim(t.substr(tab + 1), " \t"), sampled = true;
    if (key != "Start" && key != "Stop" && key != "Step") continue;
    const auto items = free_items(t.substr(tab + 1));
    float v = 0;
    if (!items.empty() && !read_real(items[0], v))
      input_error(c, c.current_file,
                  "Error readind the \"" + key + "\" field (" + name + ", line " + std::to_string(number) + ")");
    if (key == "Step") return;
  }
}

// A Rigaku ASC file's text with the header values that do not read left out,
// each named with its line (the reading goes on without it); `title` the
// text after the "=" of its *SAMPLE line, leading blanks kept; `count` the
// value of its *COUNT line (-1 when it gives none, -2 when it does not read).
std::string asc_header_checked(Cardomex& c, bool& cleaned, std::string& title, bool& titled, int& count) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  const std::string name = platform::file_name_part(trim(c.current_file));
  std::string out;
  bool header = true;
  int number = 0;
  cleaned = titled = false;
  for (std::string l; std::getline(in, l);) {
    ++number;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (header) {
      const std::string t = l.substr(std::min(l.find_first_not_of(" \t"), l.size())).substr(0, 256);
      const auto tab = t.find('\t');
      if (tab != std::string::npos && tab > 0) {
        const std::string key = t.substr(0, tab), value = t.substr(tab + 1);
        const auto eq = value.find('=');
        const std::string v = eq == std::string::npos ? std::string() : value.substr(eq + 1);
        if (key == "*SAMPLE") title = text::rtrim(v, " \t"), titled = true;
        if (key == "*WAVE_LENGTH1" || key == "*WAVE_LENGTH2" || key == "*START" || key == "*STOP" || key == "*STEP") {
          const auto items = free_items(v);
          float x = 0;
          if (items.empty() || !read_real(items[0], x)) {
            input_error(c, c.current_file,
                        "Error readind the \"" + key + "\" field (" + name + ", line " + std::to_string(number) + ")");
            cleaned = true;
            continue;
          }
        }
        if (key == "*COUNT") {
          // a count that does not read leaves the points unknown (-2)
          const auto items = free_items(v);
          if (items.empty() || !read_int(items[0], count)) {
            input_error(c, c.current_file,
                        "Error readind the \"" + key + "\" field (" + name + ", line " + std::to_string(number) + ")");
            count = -2;
          }
        }
        if (key == "*COUNT" || key.rfind("*END", 0) == 0 || key.rfind("*EOF", 0) == 0) header = false;
      }
    }
    out += l + "\n";
  }
  return out;
}

// The point count of a CPI header (first, last and step 2theta on the lines
// 2 to 4 after the comment lines), -1 when the header does not give one.
int cpi_header_points(const Cardomex& c) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  std::vector<float> v;
  int line = 0;
  for (std::string l; v.size() < 3 && std::getline(in, l);) {
    if (line == 0 && is_comment_line(l)) continue;
    if (line++ == 0) continue;  // the comment line of the header
    const auto items = free_items(l);
    float x = 0;
    if (items.empty() || !read_real(items[0], x)) return -1;
    v.push_back(x);
  }
  if (v.size() < 3 || !(v[0] < v[1]) || !(v[2] > 0.0f)) return -1;
  const double n = (static_cast<double>(v[1]) - v[0]) / v[2] + 1.5;
  return n > 2.0e9 ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

// A value of a CPI header that does not read, named by its line of the
// header as the reader's own texts name it (the file's line kept after).
std::string cpi_header_words(const std::string& why) {
  static const std::pair<const char*, const char*> words[] = {
      {"Error reading the first 2Theta", ": line 2 (2Theta_min)"},
      {"Error reading the last 2Theta", ": line3 (2Theta_max"},
      {"Error reading the 2Theta step", ": line 4 (2theta_step)"},
      {"Error reading the wavelength", ": line 6 (wavelength)"}};
  for (const auto& [library, own] : words)
    if (why.rfind(library, 0) == 0) return own + why.substr(std::string(library).size());
  return why;
}

void read_single(Cardomex& c, const char* word) {
  const std::string extension = l_case(platform::file_extension(trim(c.current_file)));
  // a CPI header asking for more than Max_Points points is refused before its counts are read
  if (std::string(word) == "CPI" && cpi_header_points(c) > c.max_points) return increase_maxpoints(c, c.max_points);
  std::string sample;
  bool sampled = false;
  if (std::string(word) == "RIGAKU" && extension == ".txt") rigaku_header_report(c, sample, sampled);
  bool cleaned = false, titled = false;
  std::string asc_title;
  int asc_count = -1;
  const std::string asc_text = std::string(word) == "RIGAKU" && extension == ".asc"
                                   ? asc_header_checked(c, cleaned, asc_title, titled, asc_count)
                                   : std::string();
  // so is an ASC file whose *COUNT is Max_Points or more; one whose *COUNT
  // does not read, named above, gives no points
  if (asc_count >= 0) c.read_point_count = asc_count;
  if (asc_count >= c.max_points) return increase_maxpoints(c, asc_count);
  if (asc_count == -2) {
    c.data_read_ok = false;
    return;
  }
  PF::Diffraction_Pattern& d = library_record();
  if (cleaned) {
    PF::Pattern_Unit unit(asc_text);
    PF::Read_Pattern_Rigaku_Asc(unit, d);
  } else {
    // the CPI header starts on the first line after the comment lines
    if (std::string(word) == "CPI") pass_comment_lines_at_top(c);
    PF::Read_Pattern(trim(c.current_file), d, std::string(word));
  }
  if (PF::ERR_Patt) {
    // the range refusals of a CPI file with their own titles and log lines
    const std::string why = trim(PF::ERR_Patt_Mess);
    if (std::string(word) == "CPI" && why.rfind("! THmin <= THmax !", 0) == 0)
      return refuse_as(c, why, "Cardomex message: " + trim(c.current_file), " => Problem: ! THmin <= THmax !");
    if (std::string(word) == "CPI" && why.rfind("! Problem with THmin, step & THmax !", 0) == 0)
      return refuse_as(c, why, "Cardomex message:" + trim(c.current_file), " => ! Problem with THmin, step & THmax !");
    if (std::string(word) == "CPI") return refuse(c, cpi_header_words(why));
    return refuse(c, why);
  }
  // Too many points refuse a CPI file and a Rigaku ASC file (one declaring
  // Max_Points points too); the Rigaku text export keeps the first ones.
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  const bool cpi = std::string(word) == "CPI", asc = !cpi && ext == ".asc";
  if (cpi && d.npts > c.max_points) return increase_maxpoints(c, c.max_points);
  if (asc && d.npts >= c.max_points) return increase_maxpoints(c, d.npts);
  Pattern& p = c.pat[c.nb_patterns - 1];
  // the text export keeps its first Max_Points points and names one more
  const bool beyond = !cpi && !asc && d.npts > c.max_points;
  if (beyond) d.npts = c.max_points;
  keep_points(c, p, d, true);
  if (beyond) increase_maxpoints(c, c.max_points + 1);
  if (d.wavelengths[0] > 1e-6f) p.longueur_d_onde = d.wavelengths[0];
  // the title as the file gives it, its leading blanks kept
  if (std::string(word) == "RIGAKU" && ext == ".txt" && sampled) c.title = sample;
  if (asc && titled) c.title = asc_title;
  if (d.wavelengths[0] > 1e-6f && asc) c.default_wavelength = d.wavelengths[0];
  if (d.wavelengths[1] > 1e-6f && asc) c.second_wavelength = d.wavelengths[1];
  c.data_read_ok = true;
}

// Format 12: a CPI file.
void data_cpi(Cardomex& c) { read_single(c, "CPI"); }

// Format 15 with the extension "txt": the Rigaku text export.
void data_rigaku_txt(Cardomex& c) { read_single(c, "RIGAKU"); }

// Format 15 with the extension "asc": the Rigaku ASC export.
void data_rigaku_asc(Cardomex& c) { read_single(c, "RIGAKU"); }

void read_banks(Cardomex& c) {
  PF::Pattern_Unit unit;
  std::string why;
  if (!unit.open(trim(c.current_file), &why)) return refuse(c, why);
  // the title line is the first one after the comment lines of the top
  for (std::string l; unit.read(l);) {
    if (is_comment_line(l)) continue;
    unit.backspace();
    break;
  }
  std::vector<PF::Diffraction_Pattern> banks;
  PF::Read_Normalised_Banks(unit, banks);
  if (PF::ERR_Patt) return refuse(c, trim(PF::ERR_Patt_Mess));
  const int first = c.nb_patterns;
  const int last = first - 1 + static_cast<int>(banks.size());
  if (last > c.max_patterns) {
    return refuse(c, "! " + std::to_string(banks.size()) +
                         " banks: too many patterns, please increase Max_Patterns in \"cardomex.set\" !");
  }
  // a bank beyond Max_Points refuses the file, named by its count
  for (const PF::Diffraction_Pattern& b : banks)
    if (b.npts > c.max_points) return increase_maxpoints(c, b.npts);
  for (std::size_t b = 0; b < banks.size(); ++b) {
    Pattern& p = c.pat[first - 1 + static_cast<int>(b)];
    p = Pattern{};
    keep_points(c, p, banks[b], false);
    p.raw_sigma = true;
    p.ZDVR_format = 14;
    p.file = {c.current_format, trim(c.current_file), "", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = last;
  c.x_is_tof = true, c.x_is_2theta = false, c.x_is_energy = false;
  c.use_sigmas = true;  // every bank keeps its own standard deviations
  c.data_read_ok = true;
}

// Format 14: the normalised time-of-flight banks, a pattern a bank.
void lecture_fichier_instrm14(Cardomex& c) { read_banks(c); }

// Formats 56 and 58: every scan of a UXD or XRDML file, from pattern 1 on.
void read_scans(Cardomex& c) {
  PF::Pattern_Unit unit;
  std::string why;
  if (!unit.open(trim(c.current_file), &why)) return refuse(c, why);
  std::vector<PF::Diffraction_Pattern> scans;
  if (c.current_format == 56) {
    if (!uxd_header_numbers(c)) return;
    PF::Uxd_Line_Width = uxd_line_width;
    PF::Uxd_Scans_Keep_Grid = true;  // _START and _STEPSIZE hold on from scan to scan
    PF::Read_Pattern_Socabim_Scans(unit, scans);
    if ((PF::ERR_Patt && PF::ERR_Patt_Mess.find("the scan ends after") != std::string::npos) ||
        (!PF::ERR_Patt && uxd_cps_keyword_with_value(trim(c.current_file)))) {
      // a scan that ends before its count keeps the counts read
      PF::Pattern_Unit whole(uxd_text_without_step_counts(trim(c.current_file)));
      PF::Read_Pattern_Socabim_Scans(whole, scans);
    }
    PF::Uxd_Scans_Keep_Grid = false;
    for (auto& d : scans) d.monitor = d.counting_time;
  } else {
    PF::Xrdml_Wavelength_Optional = true;  // a file without its wavelength is read too
    PF::Xrdml_Marked_Lines = true;  // intensity lines but the last end in "!"
    PF::Read_Pattern_XRDML_Scans(unit, scans);
  }
  // a UXD header that ends before its data block
  if (PF::ERR_Patt && c.current_format == 56 && PF::ERR_Patt_Mess.find("check your mode parameter") != std::string::npos)
    return refuse_at_line(c, "! Erroneous format !", static_cast<std::size_t>(std::max(unit.lines_read(), 1) - 1),
                          " => ! Erroneous format !");
  if (PF::ERR_Patt) return refuse(c, trim(PF::ERR_Patt_Mess));
  int m = static_cast<int>(scans.size());
  // UXD scans leave the last pattern free: the scan that would take it is
  // refused with the warning; XRDML scans fill every pattern.
  const int room = c.current_format == 56 ? c.max_patterns - 1 : c.max_patterns;
  const std::string too_many = "!! Max_Patterns = " + fortran_io::write_I(c.max_patterns, 3) + " in Cardomex.set !!";
  const bool beyond = m > room;
  if (beyond) m = std::max(room, 0);
  // the warning at the scan after the last that fits, once the scans before
  // it are asked for
  const std::vector<Uxd_Scan_Check> checks =
      c.current_format == 56 ? uxd_scan_checks(trim(c.current_file), c.max_points) : std::vector<Uxd_Scan_Check>{};
  const std::vector<int> counts = c.current_format == 56 ? uxd_step_counts(trim(c.current_file)) : std::vector<int>{};
  float xrdml_lambda1 = 0.0f;
  for (int k = 0; k < m; ++k) {
    Pattern& p = c.pat[k];
    p = Pattern{};
    for (int i = 0; i < scans[k].npts; ++i) scans[k].sigma[i] = std::sqrt(std::fabs(scans[k].sigma[i]));
    const Uxd_Scan_Check check = k < static_cast<int>(checks.size()) ? checks[static_cast<std::size_t>(k)] : Uxd_Scan_Check{};
    if (!check.error.empty()) input_error(c, c.current_file, check.error);
    if (check.kept >= 0 && check.kept < scans[k].npts) scans[k].npts = check.kept;
    keep_points(c, p, scans[k], false);
    if (check.full || (k < static_cast<int>(counts.size()) && counts[static_cast<std::size_t>(k)] > c.max_points))
      increase_maxpoints(c, c.max_points);
    if (scans[k].wavelengths[0] > 1e-6f) p.longueur_d_onde = scans[k].wavelengths[0];
    if (c.current_format == 58) {
      // lambda1 of the file, or of the last XRDML file when it gives none
      xrdml_lambda1 = panalytical_wavelengths(c, scans[k].wavelengths[0], scans[k].wavelengths[1], scans[k].wavelengths[2]);
      if (xrdml_lambda1 > 1e-6f) p.longueur_d_onde = xrdml_lambda1;
    }
    p.ZDVR_format = c.current_format == 56 ? 9 : 13;
    p.counting_time = scans[k].monitor;
    p.step_size = scans[k].step;
    p.temperature = scans[k].t_sample;
    p.diffractometer = trim(scans[k].diffractometer).substr(0, 64);
    p.file = {c.current_format, trim(c.current_file), "", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = m;
  c.selected_pattern = 1;
  c.data_read_ok = true;
  if (c.current_format == 56 && !uxd_scans_counts_per_second(c)) c.data_read_ok = false;
  if (c.current_format == 58 && !xrdml_scans_counts_per_second(c)) c.data_read_ok = false;
  if (beyond && c.data_read_ok)
    message_logged_as(c, too_many, "Cardomex warning:", " => WARNING: " + too_many);
  // the scans' wavelength, the first scan's, for the pointer's read-out;
  // XRDML scans give the lambda1 held, a zero one too (no d then, rather
  // than another file's)
  if (c.data_read_ok && m > 0 && c.current_format == 58) c.wavelength_known = true, c.file_wavelength = xrdml_lambda1;
  else if (c.data_read_ok && m > 0 && c.pat[0].longueur_d_onde > 1e-6f)
    c.wavelength_known = true, c.file_wavelength = c.pat[0].longueur_d_onde;
}

// Format 201: the reflections of the main program's micro-structure file,
// each a point of the Williamson-Hall or size-strain plot with its indices;
// false (with the notice) when a line does not read.
bool lecture_fichier_zdvrmic(Cardomex& c, std::istream& in, std::vector<float>& x, std::vector<float>& y,
                             std::vector<std::array<int, 3>>& hkl) {
  std::vector<Final_Outputs::Micro_Row> rows;
  int line = 0;
  std::string why;
  if (!Final_Outputs::Read_Micro_File(in, rows, line, why))
    return refuse(c, why + " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line) + ")"),
           false;
  for (const auto& r : rows) {
    float u = r.s, v = r.beta;
    if (c.ass_plot) whp_to_ass_point(u, v);
    x.push_back(u), y.push_back(v);
    hkl.push_back(r.h);
  }
  return true;
}

// Format 204: the intrinsic profile components of a profile fit, 19 values
// a reflection (22 with h, k, l); the position and Beta* make the point.
bool lecture_fichier_ipc(Cardomex& c, std::istream& in, std::vector<float>& x, std::vector<float>& y,
                         std::vector<std::array<int, 3>>& hkl) {
  int line = 0, labels = -1;  // the first data line's 22 columns: indices on every line
  for (std::string l; std::getline(in, l);) {
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (labels < 0 && is_comment_line(l)) continue;
    if (l.size() > 256) l.resize(256);  // a line is read as 256 characters
    if (labels < 0) labels = nombre_de_colonnes(l) == 22 ? 1 : 0;
    if (trim(l).empty()) break;  // a blank line ends the list; a note among the points does not read
    float v[22];
    const int want = labels ? 22 : 19;
    if (PF::scan::read_reals(l, std::span<float>(v, want)) < want)
      return refuse(c, "!! Erroneous IPC format !! (" + platform::file_name_part(trim(c.current_file)) + ", line " +
                           std::to_string(line) + ")"),
             false;
    if (v[0] < 1e-6f) break;
    float u = v[0], w = v[14];
    if (c.ass_plot) whp_to_ass_point(u, w);
    x.push_back(u), y.push_back(w);
    if (labels) hkl.push_back({int(std::lround(v[19])), int(std::lround(v[20])), int(std::lround(v[21]))});
  }
  return true;
}

// Formats 202 and 203: a saved Williamson-Hall or size-strain plot, x and y
// a line, or x, y, h, k and l.
bool lecture_fichier_whp_ass(Cardomex& c, std::istream& in, std::vector<float>& x, std::vector<float>& y,
                             std::vector<std::array<int, 3>>& hkl) {
  int line = 0, columns = -1;
  for (std::string l; std::getline(in, l);) {
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // the comment lines at the head; the first line after them gives the
    // columns from its first 132 characters
    if (columns < 0 && is_comment_line(l)) continue;
    if (columns < 0) columns = nombre_de_colonnes(l.substr(0, 132));
    if (trim(l).empty()) continue;  // free-format reading passes blank lines
    float v[5];
    const int n = PF::scan::read_reals(l, std::span<float>(v, 5));
    if ((columns != 2 && columns != 5) || n < columns) {
      message(c, "!! Erroneous format !! (" + platform::file_name_part(trim(c.current_file)) + ", line " +
                     std::to_string(line) + ")",
              "Cardomex message: ");
      c.data_read_ok = false;
      return false;
    }
    x.push_back(v[0]), y.push_back(v[1]);
    if (columns == 5) hkl.push_back({int(std::lround(v[2])), int(std::lround(v[3])), int(std::lround(v[4]))});
  }
  return true;
}

// Formats 201 to 204: the reflections of a micro-structure file (.mic) or of
// an intrinsic-profile file (.ipc) as a Williamson-Hall or size-strain plot,
// or the points of a saved plot.
void read_micro_structure(Cardomex& c) {
  const Reading_Notice notice(c);
  std::ifstream in(trim(c.current_file), std::ios::binary);
  if (!in) return refuse(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !");
  std::vector<float> x, y;
  // the indices of each point and their label "(  h  k  l)"
  std::vector<std::array<int, 3>> hkl;
  const auto label = [](const std::array<int, 3>& h) {
    return "(" + fortran_io::write_I(h[0], 3) + fortran_io::write_I(h[1], 3) + fortran_io::write_I(h[2], 3) + ")";
  };
  if (c.current_format == 201) {
    if (!lecture_fichier_zdvrmic(c, in, x, y, hkl)) return;
  } else if (c.current_format == 204) {
    if (!lecture_fichier_ipc(c, in, x, y, hkl)) return;
  } else if (!lecture_fichier_whp_ass(c, in, x, y, hkl)) {
    return;
  }
  if (x.empty()) return refuse(c, "! " + trim(c.current_file) + " file contains no data !!");
  // More points than Max_Points: the notice, and the pattern is dropped.
  if (static_cast<int>(x.size()) > c.max_points) return increase_maxpoints(c, c.max_points + 1);
  PF::Diffraction_Pattern d;
  d.npts = static_cast<int>(x.size());
  d.x = std::move(x), d.y = std::move(y), d.sigma.assign(d.npts, 1.0f);
  Pattern& p = c.pat[c.nb_patterns - 1];
  keep_points(c, p, d, false);
  p.sigma = false;
  c.x_space = 0;
  c.mic_hkl = hkl;
  c.dlg.h_ref.clear();
  for (const auto& h : hkl) c.dlg.h_ref.push_back(label(h));
  c.data_read_ok = true;
}

// The rows of a file of many channels cut to Max_Points, the same for each.
void trim_to_max_points(const Cardomex& c, std::vector<float>& x, std::vector<std::vector<float>>& ys) {
  const std::size_t n = static_cast<std::size_t>(std::max(c.max_points, 0));
  if (x.size() <= n) return;
  x.resize(n);
  for (auto& y : ys) y.resize(n);
}

// Format 51: ESRF multi-analyser lines (angle, three values, the counts of
// every analyser, two values); each analyser its own pattern from 1 on.
void data_esrf_multi_analysers(Cardomex& c) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  if (!in) return refuse(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !");
  const std::string where = platform::file_name_part(trim(c.current_file));
  auto bad = [&](int line) {
    refuse(c, "Error reading \"ESRF multi analysers\" format  (" + where + ", line " + std::to_string(line) + ")");
  };
  std::vector<std::vector<float>> ys;
  std::vector<float> x, v;
  int columns = 0, line = 0;
  for (std::string l; std::getline(in, l);) {
    ++line;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    const std::string t = trim(l);
    // the comment lines of the file's head (blank, "!", "#" or "REM"), then
    // the "#" lines among the data
    const bool head_comment = columns == 0 && (t.empty() || t[0] == '!' || u_case(t.substr(0, 3)) == "REM");
    if (t.empty() || t[0] == '#' || head_comment) continue;
    if (columns == 0) {
      columns = nombre_de_colonnes(t);
      if (columns < 7) return bad(line);
      if (columns - 6 > c.max_patterns)
        return refuse(c, "! " + std::to_string(columns - 6) +
                             " analysers: too many patterns, please increase Max_Patterns in \"cardomex.set\" !");
      ys.assign(static_cast<std::size_t>(columns - 6), {});
      v.resize(static_cast<std::size_t>(columns));
    }
    if (PF::scan::read_reals(t, std::span<float>(v.data(), v.size())) < columns) return bad(line);
    x.push_back(v[0]);
    for (std::size_t j = 0; j < ys.size(); ++j) ys[j].push_back(v[4 + j]);
  }
  if (x.empty()) return bad(line);  // a single line is a pattern of one point
  const int found = static_cast<int>(x.size());
  trim_to_max_points(c, x, ys);
  for (std::size_t j = 0; j < ys.size(); ++j) {
    PF::Diffraction_Pattern d;
    d.npts = static_cast<int>(x.size());
    d.x = x, d.y = std::move(ys[j]), d.sigma.assign(x.size(), 1.0f);
    Pattern& p = c.pat[j];
    p = Pattern{};
    keep_points(c, p, d, false);
    p.sigma = false;
    p.file = {c.current_format, trim(c.current_file), "", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = static_cast<int>(ys.size());
  c.selected_pattern = 1;
  if (found > c.max_points) increase_maxpoints(c, found);  // one notice for every analyser
  c.data_read_ok = true;
}

// A free-form record of `need` values from line `k` on, as a list read takes
// them: over as many lines as it needs, the rest of its last line dropped.
// 0 at the end of the file (a record it cuts short ends the data too), -1 on
// a value that does not read, else 1.
int next_record(const std::vector<std::string>& lines, std::size_t& k, std::size_t need, std::vector<float>& v) {
  v.assign(need, 0.0f);
  std::size_t got = 0;
  while (got < need) {
    if (k >= lines.size()) return 0;
    const std::string& l = lines[k++];
    if (trim(l).empty()) continue;
    bool bad = false;
    got += static_cast<std::size_t>(PF::scan::read_reals(l, std::span<float>(v.data() + got, need - got), &bad));
    if (bad) return -1;
  }
  return 1;
}

// Larger tables built as at start: the settings read again for the new
// room (a plot style for every pattern), the colours, the start values; the
// file being read, its format and the command-line mode kept.
void rebuild_tables(Cardomex& c, int patterns, int points) {
  const int format = c.current_format;
  const std::string file = c.current_file;
  const bool command_line = c.command_line_plot;
  const int navigation = c.navigation_toggle;  // the buttons stay as they are
  c.max_patterns = patterns;
  c.max_points = points;
  allocate_arrays(c);
  read_cardomex_set(c, false);
  definition_couleurs(c);
  init_param(c);
  c.current_format = format, c.current_file = file, c.command_line_plot = command_line;
  c.navigation_toggle = navigation;
}

// Formats 52 and 53 need more patterns than a plot usually has: the tables
// are made larger first.
void enlarge_for(Cardomex& c, int patterns, int new_patterns, int new_points) {
  if (c.max_patterns >= patterns) return;
  rebuild_tables(c, new_patterns, new_points);
}

void store_counters(Cardomex& c, std::vector<float> x0, std::vector<std::vector<float>> ys,
                    const std::vector<float>& offsets, float wave) {
  const int m = static_cast<int>(ys.size()), found = static_cast<int>(x0.size());
  trim_to_max_points(c, x0, ys);
  for (int j = 0; j < m; ++j) {
    PF::Diffraction_Pattern d;
    d.npts = static_cast<int>(x0.size());
    d.x.resize(x0.size());
    for (std::size_t i = 0; i < x0.size(); ++i) d.x[i] = x0[i] + offsets[j];
    d.y = ys[j];
    d.sigma.assign(x0.size(), 1.0f);
    Pattern& p = c.pat[j];
    p = Pattern{};
    keep_points(c, p, d, false);
    p.sigma = false;
    if (wave > 1e-6f) p.longueur_d_onde = wave;
    p.file = {c.current_format, trim(c.current_file), "", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = m;
  c.selected_pattern = 1;
  c.write_file_names = false;  // a counter a pattern: no block of file names
  if (found > c.max_points) increase_maxpoints(c, found);  // one notice for every counter
  c.data_read_ok = true;
}

bool file_lines(Cardomex& c, std::vector<std::string>& lines) {
  std::ifstream in(trim(c.current_file), std::ios::binary);
  if (!in) {
    refuse(c, "! ERROR OPENING THE " + trim(c.current_file) + " FILE !");
    return false;
  }
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  return true;
}

// The comment lines at the top of a file, which the dispatcher passes.
std::size_t leading_comment_lines(const std::vector<std::string>& lines) {
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  return k;
}

std::string at_line(const Cardomex& c, std::size_t k) {
  return " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(k) + ")";
}

}  // namespace

// Format 52: a bank of 50 (or 20) counters at fixed shifts, a pattern a counter.
void read_counter_bank(Cardomex& c, int& n) {
  n = 0;
  std::vector<std::string> lines;
  if (!file_lines(c, lines)) return;
  // the header's line 1 is the first after the comment lines of the top
  const std::size_t top = leading_comment_lines(lines);
  if (lines.size() < top + 12) return refuse(c, "! The header of the counter-bank file is cut !" + at_line(c, lines.size()));
  float wave = 0;
  if (const auto at = lines[top + 1].find("lambda :"); at != std::string::npos) {
    const auto colon = lines[top + 1].find(':');
    if (PF::scan::read_reals(lines[top + 1].substr(colon + 1), std::span<float>(&wave, 1)) != 1)
      return refuse(c, "Error reading line #2" + at_line(c, top + 2));
  }
  std::vector<float> shift(50);
  n = 50;
  if (PF::scan::read_reals(lines[top + 4], std::span<float>(shift.data(), 50)) < 50) {
    n = 20;
    if (PF::scan::read_reals(lines[top + 4], std::span<float>(shift.data(), 20)) < 20)
      return n = 0, refuse(c, "Error reading line #5: detectors shift" + at_line(c, top + 5));
  }
  shift.resize(static_cast<std::size_t>(n));
  std::vector<float> x0, v;
  std::vector<std::vector<float>> ys(static_cast<std::size_t>(n));
  std::size_t k = top + 12;
  while (true) {
    const int r = next_record(lines, k, static_cast<std::size_t>(n) + 2, v);
    if (r == 0) break;
    if (r < 0) return refuse(c, "Error reading the counts of a record" + at_line(c, k));
    x0.push_back(v[0]);
    for (int j = 0; j < n; ++j) ys[j].push_back(v[1 + j]);
  }
  if (x0.empty()) return refuse(c, "! The counter-bank file holds no record !" + at_line(c, lines.size()));
  std::vector<float> off(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) off[j] = -shift[j];
  if (wave > 1e-6f) c.default_wavelength = wave;  // the program's lambda1
  store_counters(c, x0, ys, off, wave);
}

namespace {

// Format 52 by the most patterns it may fill: the number of counters read
// (0 when the file does not read).
int read_multi_counters(Cardomex& c, int n) {
  int counters = 0;
  read_counter_bank(c, counters);
  return c.data_read_ok ? std::min(c.nb_patterns, n) : 0;
}

// Format 53: seven banks of ten counters 2 degrees apart, 70 patterns.
void read_seven_counter_banks(Cardomex& c) {
  std::vector<std::string> lines;
  if (!file_lines(c, lines)) return;
  // the seven header lines follow the comment lines of the top
  const std::size_t top = leading_comment_lines(lines);
  if (lines.size() < top + 7) return refuse(c, "! The header of the multi-counter file is cut !" + at_line(c, lines.size()));
  std::size_t k = top + 7;
  std::vector<float> head, counts;
  std::vector<std::array<float, 7>> angles;
  std::vector<std::vector<float>> ys(70);
  // at most Max_Points records, the rest of the file not read
  while (static_cast<int>(angles.size()) < c.max_points) {
    const int r = next_record(lines, k, 9, head);
    if (r == 0) break;
    if (r < 0) return refuse_as(c, "! Problem !" + at_line(c, k), file_title(c), " => Problem !");
    if (head[2] > 360.0f)
      return refuse_as(c, "! Erroneous format: 2THETA > 360. !" + at_line(c, k), "Cardomex message:" + trim(c.current_file),
                       " => Problem: ! Erroneous format: 2THETA > 360. !");
    const int r2 = next_record(lines, k, 70, counts);
    if (r2 == 0) break;  // the angles of a record the file's end cuts short
    if (r2 < 0) return refuse_as(c, "! Problem !" + at_line(c, k), file_title(c), " => Problem !");
    angles.push_back({head[2], head[3], head[4], head[5], head[6], head[7], head[8]});
    for (int j = 0; j < 70; ++j) ys[j].push_back(counts[j]);
  }
  if (angles.empty()) return refuse(c, "! The multi-counter file holds no record !" + at_line(c, lines.size()));
  // every counter its own angles: bank angle + 2 degrees a counter
  const int m = static_cast<int>(angles.size());
  for (int j = 0; j < 70; ++j) {
    PF::Diffraction_Pattern d;
    d.npts = m;
    d.x.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) d.x[i] = angles[i][j / 10] + 2.0f * static_cast<float>(j % 10);
    d.y = ys[j];
    d.sigma.assign(static_cast<std::size_t>(m), 1.0f);
    Pattern& p = c.pat[j];
    p = Pattern{};
    keep_points(c, p, d, false);
    p.sigma = false;
    p.file = {c.current_format, trim(c.current_file), "", {}};
  }
  c.nb_patterns = c.nb_selected_patterns = 70;
  c.selected_pattern = 1;
  c.write_file_names = false;
  // records beyond Max_Points: one notice for the 70 patterns
  const bool more = std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(std::min(k, lines.size())), lines.end(),
                                [](const std::string& l) { return !trim(l).empty(); });
  if (m >= c.max_points && more) increase_maxpoints(c, c.max_points);
  c.data_read_ok = true;
}

// Format 57: the scans of a single-crystal diffractometer, a pattern a scan
// labelled with its reflection.
struct Crystal_Scan {
  std::string file_line, label;
  std::vector<float> x, y, s;
  std::array<float, 3> q{};
  int type = 0, direction = 0, declared = 0;  // declared: the N of its header
};

// Format 53, the 70 patterns of a multi-counter file.
void read_mpd(Cardomex& c) { read_seven_counter_banks(c); }

void q7v_format_error(Cardomex& c, std::size_t line) {
  refuse_as(c, "=> Erroneous format !" + at_line(c, line), "Cardomex message: Q7V data", " => Erroneous format !");
}

bool read_crystal_scan_points(Cardomex& c, const std::vector<std::string>& lines, std::size_t& k, int n,
                      const std::array<float, 3>& q, Crystal_Scan& sc) {
  static const fortran_io::Format qline = fortran_io::Format::parse("(3F7.3,F6.0,F7.0)");
  std::vector<float> scan_monitor;  // the monitor of each point of a Q scan
  // A file that ends inside a scan keeps the points read.
  for (int i = 0; i < n && k < lines.size(); ++i) {
    const std::string& l = lines[k++];
    if (sc.type == 0) {
      float h[3] = {}, y = 0, m = 0;
      if (qline.read({l}, {&h[0], &h[1], &h[2], &y, &m}).status > 0)
        return refuse_as(c, "! Problem !" + at_line(c, k), file_title(c), " => ! Problem !"), false;
      if (m < 0.01f)
        return refuse_as(c, "! Problem with monitor value !" + at_line(c, k), "Cardomex message:" + trim(c.current_file),
                         " => ! Problem with monitor value!"),
               false;
      if (i == 0) {
        sc.direction = 0;
        for (int d = 0; d < 3 && !sc.direction; ++d)
          if (std::fabs(q[d] - h[d]) > 0.01f) sc.direction = d + 1;
        if (!sc.direction)
          return refuse_as(c, "! Problem with Q scan" + at_line(c, k), file_title(c), " => ! Problem !"), false;
      }
      sc.x.push_back(h[sc.direction - 1]);
      sc.y.push_back(y);
      scan_monitor.push_back(m);
    } else {
      // four integers (the angles in hundredths of a degree first) and the
      // count, read free over as many lines as they take
      int a[4] = {};
      float y = 0;
      std::string text = l;
      auto r = fortran_io::read_list(text, {&a[0], &a[1], &a[2], &a[3], &y});
      while (r.status < 0 && k < lines.size()) {
        text += " " + lines[k++];
        r = fortran_io::read_list(text, {&a[0], &a[1], &a[2], &a[3], &y});
      }
      if (r.status > 0) return refuse_as(c, "! Problem !" + at_line(c, k), file_title(c), " => ! Problem !"), false;
      if (r.status < 0) break;  // the file ends inside the point: the points before it are kept
      sc.x.push_back(0.01f * static_cast<float>(sc.type == 1 ? a[0] : a[1]));
      sc.y.push_back(y);
    }
    sc.s.push_back(sigma_of(sc.y.back()));
  }
  if (!scan_monitor.empty()) {
    double sum = 0;
    for (float m : scan_monitor) sum += m;
    const float mean = static_cast<float>(sum / static_cast<double>(scan_monitor.size()));
    for (std::size_t i = 0; i < scan_monitor.size(); ++i) sc.y[i] *= mean / scan_monitor[i], sc.s[i] *= mean / scan_monitor[i];
  }
  return true;
}

void read_crystal_scans(Cardomex& c) {
  std::vector<std::string> lines;
  if (!file_lines(c, lines)) return;
  std::vector<Crystal_Scan> scans;
  for (std::size_t k = 0; k < lines.size();) {
    if (lines[k].rfind("FILE", 0) != 0) {
      ++k;
      continue;
    }
    Crystal_Scan sc;
    sc.file_line = lines[k].substr(0, 132);
    if (k + 8 > lines.size()) return q7v_format_error(c, lines.size());
    // the number of points, an integer; a scan of none is a pattern of none
    const auto n_items = free_items(lines[k + 2]);
    int nv = 0;
    if (n_items.empty() || !read_int(n_items[0], nv) || nv < 0 || nv > 10000000) return q7v_format_error(c, k + 3);
    sc.declared = nv;
    const auto colon = lines[k + 4].find(':');
    if (colon == std::string::npos) return q7v_format_error(c, k + 5);
    // the scan type is an integer: a text that is none (blank, 1.5, "abc") is a Q scan
    const auto type_items = free_items(lines[k + 4].substr(colon + 1));
    int type = 0;
    if (!type_items.empty() && read_int(type_items[0], type)) sc.type = type;
    float v[7];
    if (PF::scan::read_reals(lines[k + 7], std::span<float>(v, 7)) < 7)
      return q7v_format_error(c, k + 8);
    const std::array<float, 3> q = {v[4], v[5], v[6]};
    k += 8;
    // a scan of another kind holds no point read here: a pattern of none
    const bool known = sc.type >= 0 && sc.type <= 2;
    if (known && !read_crystal_scan_points(c, lines, k, nv, q, sc)) return;
    sc.q = q;
    scans.push_back(std::move(sc));
  }
  // a file whose scans hold no point at all gives no plot
  if (std::all_of(scans.begin(), scans.end(), [](const Crystal_Scan& sc) { return sc.x.empty(); }))
    return q7v_format_error(c, lines.size());
  // A series is numbered from 1; one scan takes the slot it is read into.
  for (std::size_t j = 0; j < scans.size(); ++j) {
    const int number = (scans.size() > 1 ? 1 : c.nb_patterns) + static_cast<int>(j);
    if (number >= 100000) continue;
    // the indices each I4, the nearest integers
    scans[j].label = "#" + std::to_string(number) + " (";
    for (float v : scans[j].q) scans[j].label += fortran_io::write_I(fortran_io::nint(v), 4);
    scans[j].label += ")";
  }
  if (scans.size() > 1) {
    // A series takes the whole plot, begun from the defaults: room for twice
    // its scans and twice the largest point count of their headers, never
    // less than the capacities held (a saved settings file keeps them, and a
    // later file would be refused for want of room the settings give).
    int most = 0;
    for (const Crystal_Scan& sc : scans) most = std::max(most, sc.declared);
    const int patterns = 2 * static_cast<int>(scans.size()), points = 2 * most;
    const int selected = c.selected_pattern;
    const Resolution_State irf = c.irf;  // a resolution function goes on with the scans (Reload)
    rebuild_tables(c, std::max(c.max_patterns, patterns), std::max(c.max_points, points));
    c.selected_pattern = selected;
    c.irf = irf;
    // the file read is the last one chosen
    c.last_selected_file = trim(c.current_file);
    get_name_directory(c.current_file, c.selected_short_name, c.working_directory);
    c.room_for_results = true;
    c.scan_series_read = true;  // the defaults cleared it
  }
  const int first = scans.size() > 1 ? 1 : c.nb_patterns;
  if (first - 1 + static_cast<int>(scans.size()) > c.max_patterns)
    return refuse(c, "! " + std::to_string(scans.size()) +
                         " scans: too many patterns, please increase Max_Patterns in \"cardomex.set\" !");
  c.qhc_pat.assign(static_cast<std::size_t>(std::max(c.max_patterns, 0)), {});  // made anew by every scan file
  for (std::size_t j = 0; j < scans.size(); ++j) {
    c.qhc_pat[first - 1 + j] = scans[j].q;
    PF::Diffraction_Pattern d;
    d.npts = static_cast<int>(scans[j].x.size());
    d.x = scans[j].x, d.y = scans[j].y, d.sigma = scans[j].s;
    Pattern& p = c.pat[first - 1 + static_cast<int>(j)];
    p = Pattern{};
    keep_points(c, p, d, false);
    p.file = {c.current_format, trim(c.current_file), scans[j].label, scans[j].file_line};
  }
  c.nb_patterns = c.nb_selected_patterns = first - 1 + static_cast<int>(scans.size());
  c.selected_pattern = scans.size() > 1 ? 1 : c.nb_patterns;
  // Each scan in file order sets its x space; a 2theta scan keeps the legend
  // an earlier scan gave.
  static const char* q_legend[3] = {" Qh (r.l.u.)", " Qk (r.l.u.)", " Ql (r.l.u.)"};
  for (const Crystal_Scan& sc : scans) {
    if (sc.type == 0 && sc.direction > 0) c.x_legend = q_legend[sc.direction - 1], c.x_space = 7, c.x_is_2theta = false;
    if (sc.type == 1) c.x_space = 1;
    if (sc.type == 2) c.x_legend = " Omega (deg.)", c.x_space = 6, c.x_is_2theta = false;
  }
  c.y_legend = c.neutron_counts_legend;
  c.legends_changed = true;
  c.use_sigmas = true;  // the scans' counting sigmas go into sums, products and files
  c.data_read_ok = true;
  get_num_file_on_screen_features(c);  // the scan shown: its FILE line the title
}

}  // namespace

void read_single_counter_scan(Cardomex& c) {
  c.data_read_ok = false;
  std::vector<std::string> lines;
  if (!file_lines(c, lines)) return;
  std::size_t k = 0;
  while (k < lines.size() && lines[k].rfind("FILE", 0) != 0) ++k;
  if (k >= lines.size())
    return refuse_as(c, "=> Erroneous format !" + at_line(c, lines.size()), "Cardomex message: single counter scan",
                     " => Erroneous format !");
  k += 7;  // the FILE line and the six after it
  Pattern& p = c.pat[c.nb_patterns - 1];
  std::vector<float> x, y, s;
  // at most Max_Points records: the rest of the file is not read
  while (k < lines.size() && static_cast<int>(x.size()) < c.max_points) {
    // the angle in hundredths of a degree, three integers and the count,
    // read free over as many lines as they take
    float angle = 0, count = 0;
    int a[3] = {};
    std::string text = lines[k++];
    auto r = fortran_io::read_list(text, {&angle, &a[0], &a[1], &a[2], &count});
    while (r.status < 0 && k < lines.size()) {
      text += " " + lines[k++];
      r = fortran_io::read_list(text, {&angle, &a[0], &a[1], &a[2], &count});
    }
    if (r.status > 0) return refuse_as(c, "! Problem !" + at_line(c, k), file_title(c), " => ! Problem !");
    if (r.status < 0) break;  // the file ends inside the point
    x.push_back(0.01f * angle), y.push_back(count), s.push_back(sigma_of(count));
  }
  if (x.empty()) return refuse(c, "! The scan holds no point !" + at_line(c, lines.size()));
  store(p, x, y, s);
  p.step_size = x.size() > 1 ? (x.back() - x.front()) / static_cast<float>(x.size() - 1) : 0.0f;
  p.sigma = true;
  c.data_read_ok = true;
}

void data_psd_400_800(Cardomex& c) {
  // the start and step of the last file of 400 or 800 cells
  static bool grid_known = false;
  static float x_start = 0, x_step = 0;
  c.data_read_ok = false;
  std::vector<std::string> lines;
  if (!file_lines(c, lines)) return;
  if (lines.size() < 7) return refuse(c, "! The header of the detector file is cut !" + at_line(c, lines.size()));
  std::vector<float> y;
  for (std::size_t k = 7; k < lines.size(); ++k) {
    // a 3-column integer, then eight counts of 9 columns; a short line ends in blank counts
    const std::string l = lines[k] + std::string(75, ' ');
    long long cell = 0;
    if (!fortran_io::read_I(std::string_view(l).substr(0, 3), cell))
      return refuse(c, "Error reading the counts" + at_line(c, k + 1));
    for (int j = 0; j < 8; ++j) {
      float v = 0;
      if (!fortran_io::read_F(std::string_view(l).substr(3 + 9 * static_cast<std::size_t>(j), 9), 0, v))
        return refuse(c, "Error reading the counts" + at_line(c, k + 1));
      y.push_back(v);
    }
  }
  const int n = static_cast<int>(y.size());
  if (n > c.max_points) return increase_maxpoints(c, n);
  if (n == 400) {
    // the 7th line's columns 19 to 25, an offset of 343 - 22300
    float v = 0;
    if (!fortran_io::read_F(std::string_view(lines[6] + std::string(25, ' ')).substr(18, 7), 0, v))
      return refuse(c, "Error reading the detector position" + at_line(c, 7));
    x_start = v + 343.0f - 22300.0f, x_step = 0.2f, grid_known = true;
  } else if (n == 800) {
    // the 8 characters 12 columns after the start of "DETEC. MOVE" on the 6th line
    const auto at = lines[5].find("DETEC. MOVE");
    float v = 0;
    if (at == std::string::npos ||
        !fortran_io::read_F(std::string_view(lines[5] + std::string(20, ' ')).substr(at + 12, 8), 0, v))
      return refuse(c, "Error reading the detector position" + at_line(c, 6));
    x_start = v, x_step = 0.1f, grid_known = true;
  } else if (!grid_known) {
    return refuse(c, "! " + std::to_string(n) + " cells: the detector has 400 or 800 !" + at_line(c, lines.size()));
  }
  const float start = 0.01f * x_start;
  std::vector<float> x(static_cast<std::size_t>(n)), s(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = start + static_cast<float>(i) * x_step, s[i] = sigma_of(y[i]);
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, x, y, s);
  p.step_size = x_step;
  p.sigma = true;
  c.title = text::rtrim(lines[0], " \t");  // leading blanks stay
  c.data_read_ok = true;
}

void ass_to_whp_point(float& x, float& y) {
  const float u = x, v = y;
  x = std::sqrt(v) / std::fabs(u);
  y = v / u;
}

void micro_structure_legends(Cardomex& c, bool ass) {
  c.x_legend = ass ? "beta* / d*2 (A)" : "d* (A-1)";
  c.y_legend = ass ? "(beta* / d*)2" : "Beta* x1000 (A-1)";
}

bool further_format(int n) {
  return n == 12 || n == 14 || n == 15 || (n >= 51 && n <= 53) || n == 56 || n == 57 || n == 58 || (n >= 201 && n <= 204);
}

void prepare_further_format(Cardomex& c) {
  if (c.current_format == 52) enlarge_for(c, 50, 80, 5000);
  if (c.current_format == 53) enlarge_for(c, 70, 75, 2500);
}

void read_further_format(Cardomex& c) {
  switch (c.current_format) {
    case 12: return data_cpi(c);
    case 14: return lecture_fichier_instrm14(c);
    case 51: return data_esrf_multi_analysers(c);
    case 52: read_multi_counters(c, 50); return;
    case 53: return read_mpd(c);
    case 56:
    case 58: return read_scans(c);
    case 57: return read_crystal_scans(c);
    case 201:
    case 202:
    case 203:
    case 204: return read_micro_structure(c);
    case 15:
      if (!extension_fits(c)) return;
      if (l_case(platform::file_extension(trim(c.current_file))) == ".asc") return data_rigaku_asc(c);
      return data_rigaku_txt(c);
    default: c.data_read_ok = false;
  }
}

}  // namespace cardomex
