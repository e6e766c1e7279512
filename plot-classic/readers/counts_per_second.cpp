// Counts or counts per second of UXD and XRDML files.
#include "plot-classic/readers/counts_per_second.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

std::string cps_question(const Cardomex& c, const std::string& tail) { return trim(c.selected_short_name) + tail; }

namespace {

bool xrdml(const Cardomex& c) { return l_case(platform::file_extension(trim(c.current_file))) == ".xrdml"; }

// What the header of a UXD file says beyond its points: for every data
// block, whether it holds counts per second ("_CPS", "_2THETACPS") and the
// step time in force there (as the header lines before it left it; 0 when
// none was given yet); the drive, sample, date and wavelengths of the file.
struct Uxd_Head {
  std::vector<bool> cps;
  std::vector<float> step_time;
  // the "_START" and "_STEPSIZE" in force there (given: > 0 once either came)
  std::vector<float> start, step;
  std::vector<bool> grid_given;
  // the largest "_STEPCOUNT" of the scans' headers
  std::vector<int> step_count;
  std::string drive, sample, date;
  bool sample_given = false, date_given = false;
  float wl1 = 0, wl2 = 0, ratio = 0, temperature = 0;
  bool wl1_given = false, wl2_given = false, ratio_given = false, temperature_given = false;
  bool in_cps() const { return !cps.empty() && cps.front(); }
};

std::string value_of(const std::string& l) {
  const auto eq = l.find('=');
  std::string v = eq == std::string::npos ? l : l.substr(eq + 1);
  if (!v.empty() && v.back() == '\r') v.pop_back();
  return v;
}

bool number_of(const std::string& l, float& v) {
  const auto items = free_items(value_of(l));
  return !items.empty() && read_real(items[0], v);
}

// The header items of the first scan (a single scan read), or of every scan
// in turn, a later scan's item replacing an earlier one (every scan read).
// The sample and the date as they stand after the "=", leading blanks kept.
Uxd_Head uxd_head(const std::string& path, bool every_scan = false) {
  Uxd_Head h;
  std::ifstream in(path, std::ios::binary);
  float t = 0, start = 0, step = 0;
  bool grid = false;
  int count = 0;
  for (std::string l; std::getline(in, l);) {
    const bool cps = l.rfind("_CPS", 0) == 0 || l.rfind("_2THETACPS", 0) == 0;
    if (cps || l.rfind("_COUNTS", 0) == 0 || l.rfind("_2THETACOUNTS", 0) == 0) {
      h.cps.push_back(cps);
      h.step_time.push_back(t);
      h.start.push_back(start), h.step.push_back(step), h.grid_given.push_back(grid);
      h.step_count.push_back(count);
      count = 0;
      continue;
    }
    if (l.rfind("_STEPTIME", 0) == 0) {
      number_of(l, t);
      continue;
    }
    if (l.rfind("_START", 0) == 0) {
      if (number_of(l, start)) grid = true;
      continue;
    }
    if (l.rfind("_STEPSIZE", 0) == 0) {
      if (number_of(l, step)) grid = true;
      continue;
    }
    if (l.rfind("_STEPCOUNT", 0) == 0) {
      const auto items = free_items(value_of(l));
      if (!items.empty()) read_int(items[0], count);
      continue;
    }
    if (!every_scan && !h.cps.empty()) continue;  // past the first scan's header
    if (l.rfind("_DATEMEASURED", 0) == 0) {
      h.date = text::rtrim(value_of(l)), h.date_given = true;
    } else if (l.rfind("_SAMPLE=", 0) == 0) {
      h.sample = text::rtrim(value_of(l)), h.sample_given = true;
    } else if (l.rfind("_WLRATIO", 0) == 0) {
      if (number_of(l, h.ratio)) h.ratio_given = true;
    } else if (l.rfind("_TEMPERATURE", 0) == 0) {
      if (h.cps.empty() && number_of(l, h.temperature)) h.temperature_given = true;
    } else if (l.rfind("_WL1", 0) == 0) {
      if (number_of(l, h.wl1)) h.wl1_given = true;
    } else if (l.rfind("_WL2", 0) == 0) {
      if (number_of(l, h.wl2)) h.wl2_given = true;
    } else if (l.rfind("_DRIVE", 0) == 0 && l.find('=') != std::string::npos) {
      auto words = free_items(value_of(l));
      if (words.empty()) continue;
      std::string d = words[0];
      if (!d.empty() && d.front() == '\'') d.erase(0, 1);
      if (!d.empty() && d.back() == '\'') d.pop_back();
      h.drive = trim(d);  // compared as written
    }
  }
  return h;
}

// The sample, date, wavelengths and drive of the file into the plot.
void uxd_header_items(Cardomex& c, const Uxd_Head& head) {
  if (head.sample_given) c.title = head.sample;
  if (head.date_given) measure_date() = head.date;
  if (head.wl1_given) c.default_wavelength = head.wl1;
  if (head.wl2_given) c.second_wavelength = head.wl2;
  if (head.ratio_given) c.lambda_ratio = head.ratio;
  // Phi and omega scans: their own axis, the legend from the file.
  if (head.drive == "PHI" || head.drive == "OMEGA") {
    const bool phi = head.drive == "PHI";
    c.x_legend = phi ? "Phi (deg.)" : "Omega (deg.)";
    c.x_space = phi ? 8 : 6;
    c.x_is_2theta = false;
    c.legends_changed = true;
  } else if (head.drive == "COUPLED") {
    c.x_legend = "2 Theta (deg.)";
    c.x_space = 1;
    c.x_is_2theta = true;
  }
}

// The question (unless the settings or the start answer it); false when it
// is cancelled.
bool ask_cps(Cardomex& c, const std::string& tail) {
  const bool quiet = c.command_line_plot || (c.command_file_mode && nobody_to_answer());
  if (quiet || c.data_cps_given) return true;
  int cps = c.data_cps ? 1 : 0;
  dialog_box_cps(c, cps, cps_question(c, tail));
  if (!c.dlg.dialog_accepted) {
    c.data_read_ok = false;
    return false;
  }
  c.data_cps = cps != 0;
  return true;
}

// The points of p in the unit asked, from counts or counts per second.
void convert(bool data_cps, bool in_cps, float t, Pattern& p) {
  if (!in_cps && !data_cps) return;  // counts as read, sigma sqrt of them
  for (int i = 0; i < p.nombre_de_points; ++i) {
    float& y = p.Y[i];
    float s = 0;
    if (in_cps && data_cps) s = std::sqrt(std::fabs(t * y)) / t;
    else if (in_cps) y *= t, s = std::sqrt(std::fabs(y));
    else if (data_cps) s = std::sqrt(std::fabs(y)) / t, y /= t;
    else s = std::sqrt(std::fabs(y));
    p.sigY[i] = s > 1e-5f ? s : 1.0f;
  }
}

// The angles of scan k on the grid of its header's "_START" and "_STEPSIZE"
// (the angles of the two-column forms and a "_2THETA" line are not used).
void uxd_grid(const Uxd_Head& h, int k, Pattern& p) {
  const auto j = static_cast<std::size_t>(k);
  if (j >= h.grid_given.size() || !h.grid_given[j]) return;
  for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] = h.start[j] + static_cast<float>(i) * h.step[j];
}

const char* const no_step_time = " \"STEP_TIME\" item not defined in the .UXD file !";

// The counting time of the first scan of an XRDML file ("<commonCountingTime
// ...>t</commonCountingTime>"); 0 when there is none.
float xrdml_counting_time(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  for (std::string l; std::getline(in, l);) {
    const auto a = l.find("<commonCountingTime");
    if (a == std::string::npos) continue;
    const auto b = l.find('>', a), e = l.find("</commonCountingTime>", a);
    float t = 0;
    if (b != std::string::npos && e != std::string::npos && b < e && read_real(l.substr(b + 1, e - b - 1), t)) return t;
    return 0;
  }
  return 0;
}

// The line (from 0) of the `block`-th intensity block of an XRDML file (from
// 0) that holds neither "</intensities>" nor "!": a block over several lines
// marks each line but its last with "!"; npos when the block reads.
std::size_t xrdml_unmarked_intensity_line(const std::string& path, int block) {
  std::ifstream in(path, std::ios::binary);
  int seen = -1;
  bool inside = false;
  std::size_t k = 0;
  for (std::string l; std::getline(in, l); ++k) {
    if (!inside) {
      if (l.find("<intensities unit=\"counts\">") == std::string::npos) continue;
      if (++seen < block) continue;
      inside = true;
    }
    if (l.find("</intensities>") != std::string::npos) {
      if (seen == block) return std::string::npos;
      inside = false;
      continue;
    }
    if (seen == block && l.find('!') == std::string::npos) return k;
  }
  return std::string::npos;
}

// The "! Erroneous format !" refusal of an intensity block with an unmarked line.
bool xrdml_intensities_readable(Cardomex& c, int block) {
  const std::size_t bad = xrdml_unmarked_intensity_line(trim(c.current_file), block);
  if (bad == std::string::npos) return true;
  refuse_at_line(c, "! Erroneous format !", bad);
  return false;
}

}  // namespace

bool uxd_header_numbers(Cardomex& c) {
  static const char* const numeric[] = {"_START", "_STEPSIZE", "_STEPTIME", "_STEPCOUNT",
                                        "_WL1",   "_WL2",      "_WLRATIO",  "_TEMPERATURE"};
  TELK_Pattern_Files::Pattern_Unit in;
  if (!in.open(trim(c.current_file))) return true;  // the reader reports it
  std::size_t k = 0;
  for (std::string l; in.read(l); ++k) {
    if (l.empty() || l[0] != '_') continue;
    // the first scan only: its header ends at its data block
    const bool block = l.rfind("_COUNTS", 0) == 0 || l.rfind("_CPS", 0) == 0 || l.rfind("_2THETACOUNTS", 0) == 0 ||
                       l.rfind("_2THETACPS", 0) == 0;
    if (block && c.current_format == 9) break;
    for (const char* key : numeric) {
      if (l.rfind(key, 0) != 0) continue;
      const auto items = free_items(value_of(l));
      float v = 0;
      int n = 0;
      const bool count = std::string(key) == "_STEPCOUNT";
      if (!items.empty() && !(count ? read_int(items[0], n) : read_real(items[0], v))) {
        refuse_at_line(c, " Error reading the value of " + std::string(key) + ": " + trim(value_of(l)), k);
        return false;
      }
      break;
    }
  }
  return true;
}

std::string uxd_text_without_step_counts(const std::string& path) {
  TELK_Pattern_Files::Pattern_Unit in;
  std::string text;
  if (!in.open(path)) return text;
  for (std::string l; in.read(l);) {
    // a "_CPS" data keyword with "=": the data begin on the next line
    if (l.rfind("_STEPCOUNT", 0) == 0) l = "_STEPCOUNT=";
    else if (l.rfind("_CPS", 0) == 0 && l.find('=') != std::string::npos) l = "_CPS";
    text += l + "\n";
  }
  return text;
}

bool uxd_cps_keyword_with_value(const std::string& path) {
  TELK_Pattern_Files::Pattern_Unit in;
  if (!in.open(path)) return false;
  for (std::string l; in.read(l);)
    if (l.rfind("_CPS", 0) == 0 && l.find('=') != std::string::npos) return true;
  return false;
}

std::vector<int> uxd_step_counts(const std::string& path) { return uxd_head(path, true).step_count; }

std::vector<Uxd_Scan_Check> uxd_scan_checks(const std::string& path, int max_points) {
  std::vector<Uxd_Scan_Check> checks;
  std::ifstream in(path, std::ios::binary);
  std::string l;
  const auto next = [&in, &l]() {
    if (!std::getline(in, l)) return false;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.size() > uxd_line_width) l.resize(uxd_line_width);
    return true;
  };
  const auto blank = [](const std::string& t) { return trim(t).empty(); };
  const auto i6 = [](int k) { return fortran_io::write_I(k, 6); };
  bool pending = false;  // a line read ahead: the end of the last scan
  while (pending || next()) {
    pending = false;
    const bool cps = l.rfind("_CPS", 0) == 0, cps2 = l.rfind("_2THETACPS", 0) == 0;
    const bool counts = l.rfind("_COUNTS", 0) == 0, counts2 = l.rfind("_2THETACOUNTS", 0) == 0;
    if (!(cps || cps2 || counts || counts2)) continue;
    const bool two = cps2 || counts2;
    Uxd_Scan_Check scan;
    bool more = true;
    // the line after a data keyword that holds "=" is skipped
    if (!cps && l.find('=') != std::string::npos) {
      while ((more = next()) && blank(l)) {
      }
    }
    while (more && (more = next()) && blank(l)) {
    }
    char sep = 0;
    for (const char s : {'\t', ';', ','})
      if (!sep && l.find(s) != std::string::npos) sep = s;
    for (int k = 0; more; more = next()) {
      if (blank(l)) continue;
      if (l[0] == ';' || l[0] == '_') {
        scan.comment_end = l[0] == ';';
        pending = true;
        break;
      }
      float v = 0;
      if (sep) {
        // each field one intensity, the angle of the two-column forms dropped
        std::size_t from = 0;
        bool bad = false;
        for (int field = 0; !bad; ++field) {
          const auto to = l.find(sep, from);
          const std::string f = l.substr(from, to == std::string::npos ? std::string::npos : to - from);
          if (!(two && field == 0)) {
            if (!blank(f) && !read_real(trim(f), v)) bad = true, scan.error = "n = " + i6(k), scan.kept = k;
            else ++k;
          }
          if (to == std::string::npos) break;
          from = to + 1;
        }
        if (bad) break;
        continue;
      }
      const auto items = free_items(l);
      bool bad = false;
      for (const std::string& w : items) bad = bad || !read_real(w, v);
      if (bad) {
        // the line's values are not counted
        scan.error = two ? " >> " + i6(k) : " >>  " + l;
        scan.kept = k;
        break;
      }
      const int got = static_cast<int>(items.size()) - (two ? 1 : 0);
      if (got > 0 && k + got >= max_points) {
        scan.kept = k;  // the line that would fill the arrays is not counted
        scan.full = true;
        break;
      }
      k += std::max(got, 0);
    }
    checks.push_back(scan);
  }
  return checks;
}

bool counts_question_format(const Cardomex& c) {
  const std::string ext = l_case(platform::file_extension(trim(c.current_file)));
  return (c.current_format == 9 && ext != ".dql") || (c.current_format == 13 && ext == ".xrdml");
}

std::string& measure_date() {
  static std::string date;
  return date;
}

bool counts_per_second(Cardomex& c, float t) {
  if (!ask_cps(c, xrdml(c) ? " :" : " !")) return false;
  const Uxd_Head head = xrdml(c) ? Uxd_Head{} : uxd_head(trim(c.current_file));
  // the file's own step time, not a default of the reading
  if (!xrdml(c)) t = head.step_time.empty() ? 0.0f : head.step_time.front();
  if (xrdml(c)) t = xrdml_counting_time(trim(c.current_file));  // the monitor, with or without the division
  // counts from counts per second need the step time too
  if ((c.data_cps || head.in_cps()) && t < 1e-6f) {
    message(c, xrdml(c) ? " \"commonCountingTime\" item not defined in the .XRDML file !" : no_step_time,
            "Cardomex message: ");
    c.data_read_ok = false;
    return false;
  }
  if (xrdml(c) && !xrdml_intensities_readable(c, 0)) return false;
  if (!xrdml(c)) uxd_header_items(c, head);
  // the first scan's data end on a ";" line
  const std::vector<Uxd_Scan_Check> checks =
      xrdml(c) ? std::vector<Uxd_Scan_Check>{} : uxd_scan_checks(trim(c.current_file), c.max_points);
  if (!checks.empty() && checks.front().comment_end)
    message(c, " ! Only the first scan of this multiple scan file can be displayed  !",
            "Cardomex message: " + trim(c.current_file));
  Pattern& p = c.pat[c.nb_patterns - 1];
  p.counting_time = t;
  if (head.temperature_given) p.temperature = head.temperature;  // the first scan's
  convert(c.data_cps, head.in_cps(), t, p);
  if (!xrdml(c)) uxd_grid(head, 0, p);
  return true;
}

bool uxd_scans_counts_per_second(Cardomex& c) {
  const Uxd_Head head = uxd_head(trim(c.current_file), true);
  const int n = std::min<int>(c.nb_patterns, static_cast<int>(head.cps.size()));
  // the question for each scan, answered before anything changes
  std::vector<bool> per_second(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) {
    if (!ask_cps(c, " !")) return false;
    if ((c.data_cps || head.cps[static_cast<std::size_t>(k)]) && head.step_time[static_cast<std::size_t>(k)] < 1e-6f) {
      message(c, no_step_time, "Cardomex message: ");
      c.data_read_ok = false;
      return false;
    }
    per_second[static_cast<std::size_t>(k)] = c.data_cps;
  }
  uxd_header_items(c, head);
  for (int k = 0; k < n; ++k) {
    Pattern& p = c.pat[static_cast<std::size_t>(k)];
    const float t = head.step_time[static_cast<std::size_t>(k)];
    p.counting_time = t;
    convert(per_second[static_cast<std::size_t>(k)], head.cps[static_cast<std::size_t>(k)], t, p);
    uxd_grid(head, k, p);
  }
  return true;
}

bool xrdml_scans_counts_per_second(Cardomex& c) {
  for (int k = 0; k < c.nb_patterns; ++k) {
    if (!ask_cps(c, " :")) return false;
    Pattern& p = c.pat[static_cast<std::size_t>(k)];
    if (c.data_cps && p.counting_time < 1e-6f) {
      message(c, " \"commonCountingTime\" item not defined in the .XRDML file !", "Cardomex message: ");
      c.data_read_ok = false;
      return false;
    }
    if (!xrdml_intensities_readable(c, k)) return false;
    convert(c.data_cps, false, p.counting_time, p);
  }
  return true;
}

}  // namespace cardomex
