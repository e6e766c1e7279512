// The counter files of formats 54 and 55.
#include "plot-classic/readers/counter_formats.h"

#include <algorithm>
#include <cmath>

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

// The next line that is not blank, from k on; lines.size() when none.
std::size_t next_filled(const std::vector<std::string>& lines, std::size_t k) {
  while (k < lines.size() && trim(lines[k]).empty()) ++k;
  return k;
}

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

void data_format54(Cardomex& c, const std::vector<std::string>& lines, std::size_t first) {
  std::size_t k = next_filled(lines, first);
  if (k >= lines.size() || u_case(lines[k]).find("DETEC. MOVE") == std::string::npos)
    return refuse(c, "! Erroneous format: no \"DETEC. MOVE\" header line !", std::min(k, last_line(lines)));
  k = next_filled(lines, k + 1);
  std::vector<float> range;
  if (k >= lines.size() || !line_reals(lines[k], range) || range.size() < 3)
    return refuse(c, "Error reading the 2theta range (start, step, end)", std::min(k, last_line(lines)));
  const float start = range[0], step = range[1], end = range[2];
  const double steps = (static_cast<double>(end) - start) / step;
  if (!(step > 0) || !(end >= start) || !(steps < 1.0e8))
    return refuse(c, "! Erroneous 2theta range: start, step, end !", k);
  const int npts = static_cast<int>(std::lround(steps)) + 1;
  const int kept = std::min(npts, c.max_points);
  std::vector<float> x, y, v;
  x.reserve(static_cast<std::size_t>(kept)), y.reserve(static_cast<std::size_t>(kept));
  int got = 0;
  for (++k; k < lines.size() && got < npts; ++k) {
    v.clear();
    if (!line_reals(lines[k], v)) return refuse(c, "Error reading the counts", k);
    if (got + static_cast<int>(v.size()) > npts) return refuse(c, "! More counts than the 2theta range holds !", k);
    for (float count : v) {
      if (got < kept) x.push_back(start + static_cast<float>(got) * step), y.push_back(count);
      ++got;
    }
  }
  if (got < npts)
    return refuse(c, "! The file ends after " + std::to_string(got) + " of its " + std::to_string(npts) + " counts !",
                  last_line(lines));
  for (; k < lines.size(); ++k)
    if (!trim(lines[k]).empty()) return refuse(c, "! More counts than the 2theta range holds !", k);
  keep(c, std::move(x), std::move(y), npts);
}

void read_format55_data(Cardomex& c, const std::vector<std::string>& lines, std::size_t first) {
  std::size_t k = next_filled(lines, first);
  int npts = 0;
  const auto head = k < lines.size() ? free_items(lines[k]) : std::vector<std::string>{};
  if (head.size() != 1 || !read_int(head[0], npts) || npts < 1)
    return refuse(c, "Erroneous format !", std::min(k, last_line(lines)));
  const int kept = std::min(npts, c.max_points);
  std::vector<float> x, y, v;
  x.reserve(static_cast<std::size_t>(kept)), y.reserve(static_cast<std::size_t>(kept));
  int got = 0;
  for (++k; k < lines.size() && got < npts; ++k) {
    if (trim(lines[k]).empty()) continue;
    v.clear();
    if (!line_reals(lines[k], v) || v.size() < 2) return refuse(c, "! Problem !", k);
    if (got++ < kept) x.push_back(v[0]), y.push_back(v[1]);
  }
  if (got < npts) return refuse(c, "! Problem !", last_line(lines));
  keep(c, std::move(x), std::move(y), npts);
}

}  // namespace cardomex
