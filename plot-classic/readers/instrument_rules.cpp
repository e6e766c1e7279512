// Range checks, titles and low-count rules of the instrument formats.
#include "plot-classic/readers/instrument_rules.h"

#include <cmath>
#include <fstream>

#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/readers/counter_formats.h"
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
        if (trim(lines[k]).empty()) continue;
        ++seen;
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

}  // namespace

bool instrument_range(Cardomex& c) {
  const int f = c.current_format;
  if (f < 2 || f > 10) return true;
  std::size_t first = 0;
  const std::vector<std::string> lines = head_lines(c, first);
  const std::size_t r = range_line(f, lines, first);
  if (r >= lines.size()) return true;
  const std::vector<float> v = range_values(lines[r]);
  if (v.size() != 3) return true;
  const float start = v[0], step = v[1], end = v[2];
  if (f != 5 && f != 8 && !(start < end)) {
    // each format's own log line
    const char* log = f == 2 ? " => Problem: ! THmin <= THmax ! "
                      : f == 3 ? " => Problem: THmin <= THmax ! "
                      : f == 10 ? " => Problem: ! THmin <= THmax !"
                                : " => ! THmin <= THmax !";
    refuse_at_line(c, "! THmin <= THmax !", r, log);
    return false;
  }
  const double n = step != 0.0f ? (static_cast<double>(end) - start) / step + 1.5 : 0.0;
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
  if (f == 2 && r < lines.size() && range_values(lines[r]).size() == 3 && free_items(lines[r]).size() >= 4) {
    // the title: the text of the line after its third number
    std::string rest = lines[r];
    for (int j = 0; j < 3; ++j) {
      const auto b = rest.find_first_not_of(" \t,");
      const auto e = rest.find_first_of(" \t,", b);
      rest = e == std::string::npos ? std::string() : rest.substr(e);
    }
    if (!trim(rest).empty()) c.title = trim(rest);
  }
  if (f == 4) {
    const std::size_t head = std::min(first + 3, lines.empty() ? 0 : lines.size() - 1);
    if (p.npts > 0 && p.x[0] > 180.0f) {
      refuse_at_line(c, "! Erroneous format: THmin > 180.00 !", head, " => ! Erroneous format: THmin > 180.00 !");
      return false;
    }
    if (p.npts > 0 && p.x[p.npts - 1] > 180.0f) {
      refuse_at_line(c, "! Erroneous format: THmax > 180.00 !", head, " => ! Erroneous format: THmax > 180.00 !");
      return false;
    }
    if (first + 1 < lines.size() && lines[first + 1].size() > 32) c.title = trim(lines[first + 1].substr(32));
  }
  if (f == 5)
    for (int i = 1; i < p.npts; ++i)
      if (p.y[i] < 1e-5f) p.y[i] = p.y[i - 1];
  return true;
}

bool zero_time_refused(Cardomex& c) {
  if (c.current_format != 10) return false;
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  k += 5;  // four lines and the range
  for (int i = 1; k < lines.size(); ++k) {
    const std::string& l = lines[k];
    for (std::size_t a = 0; a + 6 <= l.size(); a += 16, ++i) {
      float t = 0;
      if (!fortran_io::read_F(std::string_view(l).substr(a, 6), 0, t)) return false;
      if (t < 1.0e-6f) {
        message(c, " ! Zero time at " + fortran_io::write_I(i, 5) + "point ! (" +
                       platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(k + 1) + ")",
                "");
        c.data_read_ok = false;
        return true;
      }
    }
  }
  return false;
}

namespace {

// n values read free from the lines from `from` on, as many lines as they
// take (a file that ends first gives fewer); `next` the line after the last
// one used.  False, the line refused, when a line holds a word that is no
// number.
bool free_values(Cardomex& c, const std::vector<std::string>& lines, std::size_t from, int n, std::vector<float>& out,
                 std::size_t& next, const char* what) {
  std::size_t j = from;
  for (; j < lines.size() && static_cast<int>(out.size()) < n; ++j) {
    if (!line_reals(lines[j], out)) {
      refuse_at_line(c, what, j);
      return false;
    }
  }
  next = j;
  return true;
}

}  // namespace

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
    increase_maxpoints(c, n);
    c.data_read_ok = false;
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
  if (range >= lines.size()) {
    refuse_at_line(c, "Error reading the \"2Theta_min step 2Theta_max\" line", lines.empty() ? 0 : lines.size() - 1);
    return -1;
  }
  const std::vector<float> v = range_values(lines[range]);
  if (v.size() != 3) {
    refuse_at_line(c, "Error reading the \"2Theta_min step 2Theta_max\" line", range);
    return -1;
  }
  if (!instrument_range(c)) return -1;  // fewer than two points
  const double points = (static_cast<double>(v[2]) - v[0]) / v[1] + 1.5;
  if (points > 2.0e9) {
    refuse_at_line(c, "! Problem with THmin, step & THmax !", range, " => ! Problem with THmin, step & THmax !");
    return -1;
  }
  const int n = static_cast<int>(points);
  std::vector<float> y, s;
  std::size_t next = range + 1;
  if (!free_values(c, lines, range + 1, n, y, next, "Error reading the counts")) return -1;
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
  if (n > c.max_points) {  // the notice, and the first Max_Points points kept
    increase_maxpoints(c, n);
    x.resize(static_cast<std::size_t>(c.max_points)), y.resize(x.size()), s.resize(x.size());
  }
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  if (!trim(lines[title]).empty()) c.title = trim(lines[title]);
  return 1;
}

bool sigma_block_given(const Cardomex& c) {
  if (c.current_format != 6) return false;
  std::size_t k = 0;
  const std::vector<std::string> lines = head_lines(c, k);
  k += 3;  // the title and two lines
  while (k < lines.size() && !trim(lines[k]).empty() && trim(lines[k])[0] == '!') ++k;
  if (k >= lines.size()) return false;
  const auto items = free_items(lines[k]);
  float flag = 0;
  return items.size() > 3 && read_real(items[3], flag) && flag != 0;
}

bool raw_time_variable_counts(Cardomex& c) {
  const std::vector<std::string> lines = file_lines(c);
  std::size_t k = 0;
  while (k < lines.size() && is_comment_line(lines[k])) ++k;
  k += 5;  // four lines and the range
  Pattern& p = c.pat[c.nb_patterns - 1];
  int i = 0;
  for (; k < lines.size() && i < p.npts; ++k) {
    const std::string& l = lines[k];
    for (std::size_t a = 0; a + 6 < l.size() && i < p.npts; a += 16, ++i) {
      float y = 0;
      if (!fortran_io::read_F(std::string_view(l).substr(a + 6, 10), 0, y)) {
        refuse_at_line(c, "Error reading the (time, count) pairs", k);
        return false;
      }
      p.y[i] = y;
      p.sig[i] = sigma_of(y);
    }
  }
  return true;
}

}  // namespace cardomex
