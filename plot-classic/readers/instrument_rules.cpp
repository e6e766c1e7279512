// Range checks, titles and low-count rules of the instrument formats.
#include "plot-classic/readers/instrument_rules.h"

#include <cmath>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/library_record.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

// The line of the 2theta range "start step end" (from `first`), or
// lines.size() when the format has none or the line is not there.
std::size_t range_line(int format, const std::vector<std::string>& lines, std::size_t first) {
  std::size_t at = lines.size();
  switch (format) {
    case 2: {  // the first of at most 15 lines that gives three numbers
      for (std::size_t k = first, seen = 0; k < lines.size() && seen < 15; ++k) {
        ++seen;  // an empty line is one of the 15 too
        if (trim(lines[k]).empty()) continue;
        std::vector<float> v;
        const auto items = free_items(lines[k]);
        for (std::size_t j = 0; j < items.size() && j < 3; ++j) {
          float a = 0;
          if (!read_real(items[j], a)) break;
          v.push_back(a);
        }
        if (v.size() == 3) return k;
      }
      return lines.size();
    }
    case 3:
    case 5: at = first; break;
    case 8: at = first + 2; break;
    case 6:
    case 10: at = first + 4; break;
    default: return lines.size();
  }
  return std::min(at, lines.size());
}

}  // namespace

namespace {

// The file's lines (without their carriage returns), at most `limit`.
std::vector<std::string> file_lines(const Cardomex& c, std::size_t limit = std::string::npos) {
  std::vector<std::string> lines;
  std::ifstream in(trim(c.current_file), std::ios::binary);
  for (std::string l; lines.size() < limit && std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }
  return lines;
}

// The comment lines of the file and the 20 lines after them; `first` the
// first line that is not a comment.
std::vector<std::string> head_lines(const Cardomex& c, std::size_t& first) {
  std::vector<std::string> lines = file_lines(c, 200);
  first = 0;
  while (first < lines.size() && is_comment_line(lines[first])) ++first;
  if (lines.size() > first + 20) lines.resize(first + 20);
  return lines;
}

// The three numbers at the head of the range line.
std::vector<float> range_values(const std::string& line) {
  std::vector<float> v;
  const auto items = free_items(line);
  for (std::size_t j = 0; j < items.size() && j < 3; ++j) {
    float a = 0;
    if (read_real(items[j], a)) v.push_back(a);
  }
  return v;
}

// The texts of start, step and end, read free from line `from` on over
// as many lines as they take; `next` the line after the one of the third.
// False when they do not read: `next` is then the line of the word that is
// no number, or the end of the file.
bool free_range_items(const std::vector<std::string>& lines, std::size_t from, std::vector<std::string>& items,
                      std::size_t& next) {
  for (next = from; next < lines.size() && items.size() < 3; ++next)
    for (const std::string& item : free_items(lines[next])) {
      float a = 0;
      if (!read_real(item, a)) return false;
      items.push_back(item);
      if (items.size() == 3) break;
    }
  return items.size() == 3;
}

// Format 10: the first line of the (time, count) pairs, after four lines
// and the range read free (`first` the first line after the comments).
std::size_t format10_data_line(const std::vector<std::string>& lines, std::size_t first) {
  std::vector<std::string> range;
  std::size_t next = first + 5;
  if (!free_range_items(lines, first + 4, range, next)) next = first + 5;
  return next;
}

}  // namespace

bool instrument_range(Cardomex& c) {
  const int f = c.current_format;
  if (f < 2 || f > 10) return true;
  std::size_t first = 0;
  const std::vector<std::string> lines = head_lines(c, first);
  const std::size_t r = range_line(f, lines, first);
  if (r >= lines.size()) return true;
  const std::vector<float> v = range_values(lines[r]);
  if (v.size() != 3) {
    // a free range over more than one line
    std::vector<std::string> items;
    std::size_t next = r;
    float w[3] = {0, 0, 0};
    if (f != 4 && f != 7 && free_range_items(lines, r, items, next) && read_real(items[0], w[0]) &&
        read_real(items[1], w[1]) && read_real(items[2], w[2]))
      c.theta_min = w[0], c.theta_step = w[1], c.theta_max = w[2];
    return true;
  }
  const float start = v[0], step = v[1], end = v[2];
  if (f != 4 && f != 7) c.theta_min = start, c.theta_step = step, c.theta_max = end;
  if (f != 5 && f != 8 && !(start < end)) {
    // each format's own log line
    const char* log = f == 2 ? " => Problem: ! THmin <= THmax ! "
                      : f == 3 ? " => Problem: THmin <= THmax ! "
                      : f == 10 ? " => Problem: ! THmin <= THmax !"
                                : " => ! THmin <= THmax !";
    // format 2 names the file right after the colon of the title
    refuse_at_line(c, "! THmin <= THmax !", r, log, f == 2 ? "Cardomex message:" + trim(c.current_file) : std::string());
    return false;
  }
  const double n = step != 0.0f ? (static_cast<double>(end) - start) / step + 1.5 : 0.0;
  if (f == 5 && n > -2.0e9 && n < 2.0e9) c.read_point_count = static_cast<int>(n);
  // format 10: a range beyond Max_Points is refused before its times are looked at
  if (f == 10 && n >= c.max_points + 1.0) {
    increase_maxpoints(c, c.max_points);
    return false;
  }
  if (f != 5 && !(n >= 2.0)) {
    refuse_at_line(c, "! Problem with THmin, step & THmax !", r, " => ! Problem with THmin, step & THmax !");
    return false;
  }
  return true;
}

bool instrument_rules(Cardomex& c) {
  const int f = c.current_format;
  if (f < 2 || f > 10) return true;
  if (!instrument_range(c)) return false;
  std::size_t first = 0;
  const std::vector<std::string> lines = head_lines(c, first);
  Pattern& p = c.pat[c.nb_patterns - 1];
  const std::size_t r = range_line(f, lines, first);
  // the range line as read, its first 132 characters
  const std::string head = r < lines.size() ? lines[r].substr(0, 132) : std::string();
  if (f == 2 && r < lines.size() && range_values(head).size() == 3 && free_items(head).size() >= 4) {
    // the title: the text of the line after its third number
    std::string rest = head;
    for (int j = 0; j < 3; ++j) {
      const auto b = rest.find_first_not_of(" \t,");
      const auto e = rest.find_first_of(" \t,", b);
      rest = e == std::string::npos ? std::string() : rest.substr(e);
    }
    if (!trim(rest).empty()) c.title = trim(rest);
  }
  if (f == 5) {
    for (int i = 1; i < p.nombre_de_points; ++i)
      if (p.Y[i] < 1e-5f) p.Y[i] = p.Y[i - 1];
    // the standard deviations are F8.1 fields: one written without a point
    // has an implied decimal
    const std::vector<std::string> all = file_lines(c);
    std::vector<std::string> range;
    std::size_t data = r + 1;
    if (!free_range_items(all, first, range, data)) data = r + 1;
    for (int i = 0; i < p.nombre_de_points; ++i) {
      const std::size_t line = data + 1 + 2 * static_cast<std::size_t>(i / 10), col = 8 * static_cast<std::size_t>(i % 10);
      if (line >= all.size() || col >= all[line].size()) continue;
      const std::string_view field = std::string_view(all[line]).substr(col, 8);
      float sd = 0;
      if (field.find('.') != std::string_view::npos || trim(std::string(field)).empty() || !fortran_io::read_F(field, 1, sd))
        continue;
      p.sigY[i] = sd < 1e-5f ? 1.0f : sd;
    }
  }
  return true;
}

bool zero_time_refused(Cardomex& c) {
  if (c.current_format != 10) return false;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  // the number of points of the range, when it reads
  int npts = -1;
  std::vector<std::string> range;
  std::size_t next = 0;
  if (free_range_items(lines, k + 4, range, next)) {
    float v[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) read_real(range[static_cast<std::size_t>(j)], v[j]);
    if (v[1] != 0.0f) npts = static_cast<int>((static_cast<double>(v[2]) - v[0]) / v[1] + 1.5);
  }
  k = format10_data_line(lines, k);
  const auto zero_at = [&c](int i, std::size_t line) {
    message(c, " ! Zero time at " + fortran_io::write_I(i, 5) + "point ! (" +
                   platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line + 1) + ")",
            "");
    c.data_read_ok = false;
    return true;
  };
  int i = 1;
  for (; k < lines.size() && (npts < 0 || i <= npts); ++k) {
    const std::string& l = lines[k];
    for (std::size_t a = 0; a + 6 <= l.size() && (npts < 0 || i <= npts); a += 16, ++i) {
      float t = 0;
      if (!fortran_io::read_F(std::string_view(l).substr(a, 6), 0, t)) return false;
      if (t < 1.0e-6f) return zero_at(i, k);
    }
  }
  // a file that ends before its points: the times not written are zero
  if (npts > 0 && i <= npts) return zero_at(i, lines.empty() ? 0 : lines.size() - 1);
  return false;
}

namespace {

// A header line that does not read: an input error of the file, named with
// its line.
void header_error(Cardomex& c, const std::string& what, std::size_t line) {
  input_error(c, c.current_file,
              what + " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line + 1) + ")");
  c.data_read_ok = false;
}

// n values read free from the lines from `from` on, as many lines as they
// take (a file that ends first gives fewer); `next` the line after the last
// one used.  False, the line refused, when a line holds a word that is no
// number.
bool free_values(Cardomex& c, const std::vector<std::string>& lines, std::size_t from, int n, std::vector<float>& out,
                 std::size_t& next, const char* what) {
  std::size_t j = from;
  for (; j < lines.size() && static_cast<int>(out.size()) < n; ++j) {
    if (!line_reals(lines[j], out)) {
      if (std::string(what).rfind("Error reading line", 0) == 0) header_error(c, what, j);
      else refuse_at_line(c, what, j);
      return false;
    }
  }
  next = j;
  return true;
}

// Start, step and end free from line `from` on, over as many lines as they
// take; the rest of the line of the third is not read.  `next` the line
// after it; false after the message.
bool free_range(Cardomex& c, const std::vector<std::string>& lines, std::size_t from, std::vector<float>& v,
                std::size_t& next) {
  std::vector<std::string> items;
  if (!free_range_items(lines, from, items, next)) {
    header_error(c, "Error reading the \"2Theta_min step 2Theta_max\" line",
                   next < lines.size() ? next : (lines.empty() ? 0 : lines.size() - 1));
    return false;
  }
  for (const std::string& item : items) {
    float a = 0;
    read_real(item, a);
    v.push_back(a);
  }
  return true;
}

}  // namespace

bool long_count_lines(const Cardomex& c) {
  if (c.current_format != 2) return false;
  std::size_t first = 0;
  const std::vector<std::string> head = head_lines(c, first);
  const std::size_t r = range_line(2, head, first);
  if (r >= head.size()) return false;
  const std::vector<std::string> lines = file_lines(c);
  for (std::size_t j = r + 1; j < lines.size(); ++j)
    if (lines[j].find_last_not_of(" \t") != std::string::npos && lines[j].find_last_not_of(" \t") >= 180) return true;
  return false;
}

std::size_t range_search_end(const Cardomex& c) {
  std::size_t first = 0;
  const std::vector<std::string> lines = head_lines(c, first);
  return lines.empty() ? 0 : std::min(first + 14, lines.size() - 1);
}

std::size_t nan_before_range(const Cardomex& c, int& column) {
  if (c.current_format != 2) return std::string::npos;
  std::size_t first = 0;
  const std::vector<std::string> lines = head_lines(c, first);
  const std::size_t r = range_line(2, lines, first);
  for (std::size_t k = first; k < lines.size() && k < first + 15 && k <= r; ++k)
    if ((column = -nombre_de_colonnes(lines[k])) > 0) return k;
  return std::string::npos;
}

int read_short_grid(Cardomex& c) {
  if (c.current_format != 2) return 0;
  std::size_t first = 0;
  const std::size_t r = range_line(2, head_lines(c, first), first);
  const std::vector<std::string> lines = file_lines(c);
  if (r >= lines.size()) return 0;
  const std::vector<float> v = range_values(lines[r]);
  if (v.size() != 3 || !(v[1] > 0.0f) || !(v[0] < v[2])) return 0;
  const double points = (static_cast<double>(v[2]) - v[0]) / v[1] + 1.5;
  if (!(points >= 2.0) || points > 2.0e9) return 0;
  const int n = static_cast<int>(points);
  if (n > c.max_points) {
    increase_maxpoints(c, c.max_points);
    return -1;
  }
  std::vector<float> y;
  std::size_t next = r + 1;
  if (!free_values(c, lines, r + 1, n, y, next, "Error reading the counts")) return -1;
  if (static_cast<int>(y.size()) < n) {
    refuse_at_line(c, "! The file ends before its " + std::to_string(n) + " counts !", lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  y.resize(static_cast<std::size_t>(n));
  std::vector<float> x(y.size()), s(y.size());
  for (int i = 0; i < n; ++i) x[i] = v[0] + static_cast<float>(i) * v[1], s[i] = sigma_of(y[i]);
  store(c.pat[c.nb_patterns - 1], std::move(x), std::move(y), std::move(s));
  return 1;
}

int read_counts_and_sigmas(Cardomex& c) {
  if (c.current_format != 8) return 0;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  const std::size_t title = k, range = k + 2;
  const char* range_error = "Error reading the \"2Theta_min step 2Theta_max\" line";
  if (range >= lines.size()) {
    header_error(c, range_error, lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  std::vector<float> v;
  std::size_t next = range;
  if (!free_range(c, lines, range, v, next)) return -1;
  c.theta_min = v[0], c.theta_step = v[1], c.theta_max = v[2];
  const double points = v[1] != 0.0f ? (static_cast<double>(v[2]) - v[0]) / v[1] + 1.5 : 0.0;
  if (points >= c.max_points + 1.0 && points <= 2.0e9) {  // its integer part above Max_Points
    increase_maxpoints(c, c.max_points);
    return -1;
  }
  if (!(points >= 2.0) || points > 2.0e9) {
    refuse_at_line(c, "! Problem with THmin, step & THmax !", range, " => ! Problem with THmin, step & THmax !");
    return -1;
  }
  const int n = static_cast<int>(points);
  std::vector<float> y, s;
  if (!free_values(c, lines, next, n, y, next, "Error reading the counts")) return -1;
  // A block cut short by the end of the file still gives the range's points:
  // the counts not in the file are 0, the standard deviations not in the
  // file those of the counts.
  const std::size_t counted = y.size();
  y.resize(static_cast<std::size_t>(n), 0.0f);
  if (counted >= static_cast<std::size_t>(n) &&
      !free_values(c, lines, next, n, s, next, "Error reading the standard deviations"))
    return -1;
  const std::size_t given = std::min(s.size(), y.size());
  s.resize(y.size());
  for (std::size_t i = given; i < y.size(); ++i) s[i] = sigma_of(y[i]);
  std::vector<float> x(y.size());
  for (int i = 0; i < n; ++i) {
    x[i] = v[0] + static_cast<float>(i) * v[1];
    if (s[i] <= 1e-5f) s[i] = 1.0f;
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  c.title = text::rtrim(lines[title], " \t");  // its leading blanks kept
  return 1;
}

int read_instrm5(Cardomex& c) {
  if (c.current_format != 6) return 0;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  const std::size_t title = k;
  const std::size_t l4 = k + 3;
  if (l4 >= lines.size()) {
    header_error(c, "Error reading line 4", lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  // I6, 1X, 2F10.3, I5, 2F10.1: a point count and two values not used, the
  // flag of the sigma block, r1 and r2
  static const fortran_io::Format layout = fortran_io::Format::parse("(i6,1x,2f10.3,i5,2f10.1)");
  long long count = 0, flag = 0;
  float a = 0, b = 0, r1 = 0, r2 = 0;
  if (layout.read({lines[l4]}, {&count, &a, &b, &flag, &r1, &r2}).status > 0) {
    header_error(c, "Error reading line 4", l4);
    return -1;
  }
  c.read_point_count = static_cast<int>(count);  // kept, not used
  std::vector<float> v;
  std::size_t next = l4 + 1;
  if (!free_range(c, lines, l4 + 1, v, next)) return -1;
  const float start = v[0], step = v[1], end = v[2];
  c.theta_min = start, c.theta_step = step, c.theta_max = end;
  if (!(end > start)) {
    refuse_at_line(c, "! THmin <= THmax !", l4 + 1, " => ! THmin <= THmax !");
    return -1;
  }
  const double points = step != 0.0f ? (static_cast<double>(end) - start) / step + 1.5 : 0.0;
  if (points >= c.max_points + 1.0) {  // its integer part above Max_Points
    increase_maxpoints(c, c.max_points);
    return -1;
  }
  if (!(points >= 2.0)) {
    // the file named right after the colon of the title
    refuse_at_line(c, "! Problem with THmin, step & THmax !", l4 + 1, " => ! Problem with THmin, step & THmax !",
                   "Cardomex message:" + trim(c.current_file));
    return -1;
  }
  const int n = static_cast<int>(points);
  std::vector<float> y, s;
  if (!free_values(c, lines, next, n, y, next, "Error reading the counts")) return -1;
  // a block cut short by the end of the file: the counts not there are 0
  const bool whole = y.size() >= static_cast<std::size_t>(n);
  y.resize(static_cast<std::size_t>(n), 0.0f);
  s.assign(y.size(), 0.0f);
  std::size_t given = 0;
  if (flag != 0 && whole) {
    // the standard deviations: lines of ten F8.2 fields, those a short line
    // lacks blank (0)
    for (std::size_t j = next; j < lines.size() && given < y.size(); ++j)
      for (std::size_t col = 0; col < 80 && given < y.size(); col += 8) {
        const std::string_view l = lines[j];
        float sd = 0;
        if (col < l.size() && !fortran_io::read_F(l.substr(col, std::min<std::size_t>(8, l.size() - col)), 2, sd)) {
          refuse_at_line(c, "Error reading the standard deviations", j);
          return -1;
        }
        s[given++] = sd;
      }
  }
  // without the block: sigma sqrt|(r1/r2)^2 y|
  const double factor = r1 > 1.0f && r2 > 1.0f ? (static_cast<double>(r1) / r2) * (r1 / r2) : 1.0;
  std::vector<float> x(y.size());
  for (int i = 0; i < n; ++i) {
    x[i] = start + static_cast<float>(i) * step;
    if (flag == 0 || static_cast<std::size_t>(i) >= given)
      s[i] = static_cast<float>(std::sqrt(std::fabs((flag == 0 ? factor : 1.0) * y[i])));
    if (s[i] <= 1e-5f) s[i] = 1.0f;
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  p.raw_sigma = flag != 0;
  c.title = text::rtrim(lines[title], " \t");  // its leading blanks kept
  return 1;
}

float instrm1_mean_counters(Cardomex& c, int npts) {
  const std::vector<float> n = instrm1_counters(c, npts);
  double sum = 0;
  for (float v : n) sum += v;
  return npts > 0 ? static_cast<float>(sum / npts) : 1.0f;
}

// The counter number of each point of a format-3 file, one of 1e-5 or
// less counting as 1.
std::vector<float> instrm1_counters(Cardomex& c, int npts) {
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  // the pairs follow the three numbers of the range, over as many lines as
  // they take
  std::size_t pairs = k, got = 0;
  for (; pairs < lines.size() && got < 3; ++pairs) got += free_items(lines[pairs]).size();
  std::vector<float> counters(static_cast<std::size_t>(std::max(npts, 0)), 1.0f);
  for (int i = 0; i < npts; ++i) {
    const std::size_t line = pairs + static_cast<std::size_t>(i / 10), col = 8 * static_cast<std::size_t>(i % 10);
    float n = 0;
    if (line < lines.size() && col < lines[line].size() &&
        !fortran_io::read_F(std::string_view(lines[line]).substr(col, 2), 0, n))
      n = 0;
    counters[static_cast<std::size_t>(i)] = n <= 1e-5f ? 1.0f : n;
  }
  return counters;
}

std::size_t instrm1_range_failure(Cardomex& c, std::size_t skip) {
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  std::vector<std::string> items;
  std::size_t next = k + skip;
  if (free_range_items(lines, k + skip, items, next)) return std::string::npos;
  return next < lines.size() ? next : (lines.empty() ? 0 : lines.size() - 1);
}

int read_instrm6(Cardomex& c) {
  if (c.current_format != 7) return 0;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  const std::size_t title = k;
  const auto field = [&](std::size_t line, std::size_t col, std::size_t width, int decimals, float& v) {
    if (line >= lines.size()) return false;
    const std::string_view l = lines[line];
    v = 0;
    return col >= l.size() || fortran_io::read_F(l.substr(col, std::min(width, l.size() - col)), decimals, v);
  };
  float step = 0, start = 0, m1 = 0, m2 = 0;
  if (!field(k + 1, 16, 8, 3, step)) {
    header_error(c, "Error reading the \"Step\" parameter", std::min(k + 1, lines.size() - 1));
    return -1;
  }
  if (!field(k + 2, 0, 8, 3, start)) {
    header_error(c, "Error reading the \"2Theta_min\" parameter", std::min(k + 2, lines.size() - 1));
    return -1;
  }
  c.theta_min = start, c.theta_step = step;  // no end: theta_max stays
  if (!field(k + 3, 0, 8, 3, m1) || !field(k + 3, 8, 8, 3, m2)) {
    header_error(c, "Error reading the \"Monitor\" parameter", std::min(k + 3, lines.size() - 1));
    return -1;
  }
  const float ratio = m2 >= 1.0f ? m1 / m2 : 1.0f;
  // lines of ten (counters F2.0, count F6.0) pairs, at most Max_Points / 10
  // of them, up to the line whose first count is -1000
  std::vector<float> counters, counts;
  std::size_t read = 0;
  for (std::size_t j = k + 4; j < lines.size() && read < static_cast<std::size_t>(c.max_points / 10); ++j) {
    float n[10], y[10];
    for (int i = 0; i < 10; ++i)
      if (!field(j, static_cast<std::size_t>(8 * i), 2, 0, n[i]) || !field(j, static_cast<std::size_t>(8 * i + 2), 6, 0, y[i])) {
        refuse_at_line(c, "Error reading the (counters, counts) pairs", j);
        return -1;
      }
    if (std::fabs(y[0] + 1000.0f) < 0.001f) break;
    ++read;
    counters.insert(counters.end(), n, n + 10), counts.insert(counts.end(), y, y + 10);
  }
  // the last line read before the marker holds no point of the pattern
  const int npts = static_cast<int>(read) * 10 - 10;
  if (npts < 1) {
    refuse_at_line(c, "! The file holds no data points !", lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  std::vector<float> x(static_cast<std::size_t>(npts)), y(x.size()), s(x.size());
  double sum = 0;
  for (int i = 0; i < npts; ++i) {
    const std::size_t u = static_cast<std::size_t>(i);
    y[u] = counts[u] < 1e-6f ? 1.0f : counts[u];
    const float n = counters[u] < 1e-6f ? 1.0f : counters[u];
    sum += n;
    s[u] = std::sqrt(std::fabs(y[u]) * ratio / n);
    x[u] = start + static_cast<float>(i) * step;
  }
  mean_detector_number() = static_cast<float>(sum / npts);
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  c.title = text::rtrim(lines[title], " \t");  // its leading blanks kept
  return 1;
}

int read_instrm3(Cardomex& c) {
  if (c.current_format != 4) return 0;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  const std::size_t title = k + 1, numbers = k + 3;
  if (numbers >= lines.size()) {
    header_error(c, "Error reading line 4", lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  // nine numbers, over as many lines as they take: the third the start, the
  // ninth the step
  std::vector<float> v;
  std::size_t next = numbers;
  if (!free_values(c, lines, numbers, 9, v, next, "Error reading line 4")) return -1;
  if (v.size() < 9) {
    header_error(c, "Error reading line 4", lines.size() - 1);
    return -1;
  }
  const float start = v[2], step = v[8];
  c.theta_min = start, c.theta_step = step;
  if (start > 180.0f) {
    refuse_at_line(c, "! Erroneous format: THmin > 180.00 !", numbers, " => ! Erroneous format: THmin > 180.00 !");
    return -1;
  }
  long long n = 0;
  static const fortran_io::Format count = fortran_io::Format::parse("(i4)");
  if (next >= lines.size() || count.read({lines[next]}, {&n}).status != 0) {
    header_error(c, "Error reading line 5", std::min(next, lines.empty() ? 0 : lines.size() - 1));
    return -1;
  }
  if (n > c.max_points) {
    increase_maxpoints(c, c.max_points);
    return -1;
  }
  if (n < 1) {
    refuse_at_line(c, "! Problem with the number of points !", next);
    return -1;
  }
  // ten (counters F2.0, count F8.0) pairs a line, the last line shorter
  std::vector<float> x, y, s;
  const std::size_t j = next + 1;
  for (long long i = 0; i < n; ++i) {
    const std::size_t line = j + static_cast<std::size_t>(i / 10);
    if (line >= lines.size()) {
      refuse_at_line(c, "! The file ends before its " + std::to_string(n) + " counts !", lines.size() - 1);
      return -1;
    }
    const std::string_view l = lines[line];
    const std::size_t col = static_cast<std::size_t>(i % 10) * 10;
    float counters = 0, counts = 0;
    if ((col < l.size() && !fortran_io::read_F(l.substr(col, 2), 0, counters)) ||
        (col + 2 < l.size() && !fortran_io::read_F(l.substr(col + 2, 8), 0, counts))) {
      refuse_at_line(c, "Error reading the (counters, counts) pairs", line);
      return -1;
    }
    if (counts <= 1e-5f) counts = 1.0f;
    if (counters <= 1e-5f) counters = 1.0f;
    const float sd = std::sqrt(std::fabs(counts) / counters);
    x.push_back(start + static_cast<float>(i) * step);
    y.push_back(counts);
    s.push_back(sd > 1e-5f ? sd : 1.0f);
  }
  c.theta_max = x.back();
  if (x.back() > 180.0f) {
    refuse_at_line(c, "! Erroneous format: THmax > 180.00 !", numbers, " => ! Erroneous format: THmax > 180.00 !");
    return -1;
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  // the title from column 33, its leading blanks kept
  if (title < lines.size()) c.title = text::rtrim(lines[title].size() > 32 ? lines[title].substr(32) : "", " \t");
  return 1;
}

bool raw_time_variable_counts(Cardomex& c) {
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  k = format10_data_line(lines, k);
  Pattern& p = c.pat[c.nb_patterns - 1];
  int i = 0;
  for (; k < lines.size() && i < p.nombre_de_points; ++k) {
    const std::string& l = lines[k];
    for (std::size_t a = 0; a + 6 < l.size() && i < p.nombre_de_points; a += 16, ++i) {
      float y = 0;
      if (!fortran_io::read_F(std::string_view(l).substr(a + 6, 10), 0, y)) {
        refuse_at_line(c, "Error reading the (time, count) pairs", k);
        return false;
      }
      p.Y[i] = y;
      p.sigY[i] = sigma_of(y);
    }
  }
  return true;
}

std::string instrm4_joined_range(const Cardomex& c, int& offset) {
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  std::vector<std::string> items;
  std::size_t next = k;
  if (!free_range_items(lines, k, items, next) || next == k + 1) return {};
  std::string text = items[0] + " " + items[1] + " " + items[2] + "\n";
  for (std::size_t j = next; j < lines.size(); ++j) text += lines[j] + "\n";
  offset = static_cast<int>(next) - 1;  // the lines before the range and those joined into it
  return text;
}

}  // namespace cardomex
