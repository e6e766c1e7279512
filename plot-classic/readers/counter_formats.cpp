// The counter files of formats 54 and 55.
#include "plot-classic/readers/counter_formats.h"

#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

void refuse_at_line(Cardomex& c, const std::string& what, std::size_t line, const std::string& log,
                    const std::string& title) {
  const std::string text =
      what + " (" + platform::file_name_part(trim(c.current_file)) + ", line " + std::to_string(line + 1) + ")";
  const std::string box_title = title.empty() ? "Cardomex message: " + trim(c.current_file) : title;
  if (log.empty()) message(c, text, box_title);
  else message_logged_as(c, text, box_title, log);
  c.data_read_ok = false;
}

bool line_reals(const std::string& line, std::vector<float>& out) {
  for (const std::string& item : free_items(line)) {
    float v = 0;
    if (!read_real(item, v)) return false;
    out.push_back(v);
  }
  return true;
}

namespace {

void refuse(Cardomex& c, const std::string& what, std::size_t line) { refuse_at_line(c, what, line); }

// Where a file that ends too soon is refused: its last line.
std::size_t last_line(const std::vector<std::string>& lines) { return lines.empty() ? 0 : lines.size() - 1; }

// The points into pattern nb_patterns, the first Max_Points of them when
// there are more (after the notice).
void keep(Cardomex& c, std::vector<float> x, std::vector<float> y, int npts) {
  std::vector<float> s(y.size());
  std::transform(y.begin(), y.end(), s.begin(), sigma_of);
  Pattern& p = c.pat[c.nb_patterns - 1];
  store(p, std::move(x), std::move(y), std::move(s));
  p.sigma = true;
  if (npts > c.max_points) increase_maxpoints(c, npts);
  c.data_read_ok = true;
}

}  // namespace

bool counter_format(int n) { return n == 54 || n == 55; }

namespace {

// One fixed field of a line; blank past its end.
std::string field(const std::string& line, std::size_t from, std::size_t width) {
  return from < line.size() ? line.substr(from, width) : std::string();
}

// The start of a PSD scan, in hundredths of a degree, from its header: for
// 400 cells columns 19-25 of line 7 plus 343 minus 22300, for 800 cells the
// 8 columns that begin 12 after the start of "DETEC. MOVE" on line 6.
bool psd_start(const std::vector<std::string>& lines, int cells, float& start, std::size_t& bad_line) {
  if (cells == 400) {
    bad_line = 6;
    float v = 0;
    if (lines.size() < 7 || !fortran_io::read_F(field(lines[6], 18, 7), 0, v)) return false;
    start = v + 343.0f - 22300.0f;
    return true;
  }
  bad_line = 5;
  if (lines.size() < 6) return false;
  const auto at = lines[5].find("DETEC. MOVE");
  return at != std::string::npos && fortran_io::read_F(field(lines[5], at + 12, 8), 0, start);
}

}  // namespace

// A position-sensitive detector of 400 or 800 cells: a title, six lines,
// then lines of an I3 and eight F9 counts; the start from the header, the
// step 0.2 or 0.1 degree.
void data_format54(Cardomex& c, const std::vector<std::string>& lines, std::size_t first) {
  if (first + 7 > lines.size()) return refuse(c, "! Erroneous format: a title and six header lines expected !", last_line(lines));
  c.title = text::rtrim(lines[first], " \t\r");  // leading blanks stay
  std::vector<float> y;
  std::size_t k = first + 7;
  for (; k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    long long n = 0;
    if (!fortran_io::read_I(field(lines[k], 0, 3), n)) return refuse(c, "Error reading the counts", k);
    for (std::size_t j = 0; j < 8; ++j) {
      float v = 0;
      if (!fortran_io::read_F(field(lines[k], 3 + 9 * j, 9), 0, v) || !std::isfinite(v))
        return refuse(c, "Error reading the counts", k);
      y.push_back(v);
    }
  }
  const int cells = static_cast<int>(y.size());
  if (cells != 400 && cells != 800)
    return refuse(c, "! " + std::to_string(cells) + " cells: a PSD file holds 400 or 800 !", last_line(lines));
  float start = 0;
  std::size_t bad = 0;
  if (!psd_start(lines, cells, start, bad)) return refuse(c, "! Erroneous format: no start angle in the header !", bad);
  start *= 0.01f;  // hundredths of a degree
  const float step = cells == 400 ? 0.2f : 0.1f;
  std::vector<float> x(y.size());
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = start + static_cast<float>(i) * step;
  if (cells > c.max_points) x.resize(static_cast<std::size_t>(c.max_points)), y.resize(x.size());
  keep(c, std::move(x), std::move(y), cells);
}

// One counter, angles in hundredths of a degree: after the line beginning
// "FILE" and six more, records of the angle, three integers and the count.
void read_format55_data(Cardomex& c, const std::vector<std::string>& lines, std::size_t first) {
  std::size_t k = first;
  while (k < lines.size() && lines[k].compare(0, 4, "FILE") != 0) ++k;
  if (k >= lines.size())
    return refuse_at_line(c, "=> Erroneous format !", last_line(lines), " => Erroneous format !",
                          "Cardomex message: one-counter scan");
  k += 7;
  std::vector<float> x, y;
  int records = 0;
  for (; k < lines.size(); ++k) {
    if (trim(lines[k]).empty()) continue;
    // the angle, three integers, the count; the rest of the line not read
    float angle = 0, count = 0;
    int n[3] = {};
    const auto r = fortran_io::read_list(lines[k], {&angle, &n[0], &n[1], &n[2], &count});
    if (r.status != 0 || r.count < 5) {
      refuse_at_line(c, "! Problem !", k, " => ! Problem !");
      return;
    }
    if (records++ < c.max_points) x.push_back(0.01f * angle), y.push_back(count);
  }
  if (records == 0) return refuse(c, "! Problem !", last_line(lines));
  keep(c, std::move(x), std::move(y), records);
}

}  // namespace cardomex
