// Multi-scan data joined at one counting time a step.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "kits/rwkit/rwkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/counts_per_second.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/exports.h"
#include "plot-classic/writers/normalisation.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

namespace {

using fortran_io::Value;

std::string f(double v, int w, int d) { return fortran_io::write_F(v, w, d); }

// Without trailing blanks; leading blanks stay.
std::string rtrim(const std::string& s) { return text::rtrim(s, " \t\r\n"); }

// One measured point: its angle, its scaled counts and their sigma.
struct Point {
  float x, y, s;
};

// The scan table line of scan j (1-based) after its lead.
std::string scan_line(const Pattern& p, int j, int fmt) {
  // a UXD scan: its smallest and largest angles, whichever way it runs; an
  // XRDML scan: its start and end positions
  const auto [lo, hi] = std::minmax_element(p.X.begin(), p.X.begin() + p.nombre_de_points);
  // Both ways need at least one point, which constant_time_normalization checks before it comes
  // here. A format 58 scan run downwards keeps its start above its end, and a mean step worked out
  // from it is then negative.
  const float xmin = fmt == 58 ? p.X[0] : *lo, xmax = fmt == 58 ? p.X[p.nombre_de_points - 1] : *hi;
  // the step the file declares, else the mean step of the points
  const float step = p.step_size != 0.0f ? p.step_size
                     : p.nombre_de_points > 1       ? (xmax - xmin) / static_cast<float>(p.nombre_de_points - 1)
                                        : 0.0f;
  // The last column is the scan's whole time in minutes: 2 s a step over 3000 points gives 100.
  // The widths match the column heading in the file and in the report.
  return fortran_io::write_I(j, 3) + "     " + "  " + f(xmin, 15, 5) + "  " + f(xmax, 15, 5) + "  " + f(step, 15, 5) +
         "  " + f(p.counting_time, 15, 5) + fortran_io::write_I(p.nombre_de_points, 8) + std::string(10, ' ') +
         f(p.counting_time * static_cast<float>(p.nombre_de_points) / 60.0f, 8, 0);
}

// Sorted by angle, points closer than 1e-6 averaged.
std::vector<Point> joined(std::vector<Point> pts) {
  // A stable sort keeps points of equal angle in scan order, which decides whose angle a merged
  // point takes below.
  std::stable_sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
  std::vector<Point> out;
  for (std::size_t k = 0; k < pts.size();) {
    std::size_t e = k + 1;
    while (e < pts.size() && std::fabs(pts[e].x - pts[e - 1].x) < 1e-6f) ++e;
    // Each point was compared with the one before it, not with the first of its group, so a chain
    // of close points forms one group.
    const std::size_t n = e - k;
    float sy = 0, ss = 0;
    for (std::size_t i = k; i < e; ++i) sy += pts[i].y, ss += pts[i].s;
    // y and sigma are plain means: 100 and 110 give 105. The angle is that of the last point but
    // one, which is the first of a pair; a point alone keeps its own.
    out.push_back({pts[n > 1 ? e - 2 : k].x, sy / static_cast<float>(n), ss / static_cast<float>(n)});
    k = e;
  }
  return out;
}

// The report window of the menu command: the scan table and the sums of the
// file's head, a window of its own replacing the last one.
void normalisation_report(Cardomex& c, int fmt, const std::vector<std::string>& head) {
  // The user may have closed the last report, so the handle kept is tested before the window is
  // destroyed.
  if (c.normalisation_window && rwkit::window_exists(c.normalisation_window))
    rwkit::destroy_window(c.normalisation_window);
  const int w = rwkit::create_window(fmt == 56 ? " Constant time normalization of UXD data:  "
                                               : " Constant time normalization of XRDML data:  ",
                                     0.3, 0.1, 0.6, 0.4, {}, rwkit::load_icon("cardomex_icon"),
                                     rwkit::select_font("courier", 8));
  c.normalisation_window = w;
  // Without a window the report is dropped; the data file has already been written by then.
  if (!w) return;
  rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
  rwkit::write_scroll_line(w, "", 0);
  rwkit::write_scroll_line(w, "   Scan number       2Theta_min       2Theta_max             Step        time(sec)     npts"
                              "      total_time (min)");
  rwkit::write_scroll_line(w, "", 0);
  // Lines are picked from the file's head by how they begin, so the wording in
  // constant_time_normalization and the prefixes here must change together. The seven characters
  // of the lead are replaced to drop the "!".
  for (const std::string& l : head)
    if (l.rfind("!     #", 0) == 0) rwkit::write_scroll_line(w, "      #" + l.substr(7));
  rwkit::write_scroll_line(w, "", 0);
  for (const std::string& l : head)
    if (l.rfind("! data are", 0) == 0 || l.rfind("! total", 0) == 0) rwkit::write_scroll_line(w, "  " + l.substr(2));
}

}  // namespace

// Checks every scan, builds the head and the scaled points, writes the file and shows the report.
// From the menu it then reads the new file back in place of the scans.
std::string constant_time_normalization(Cardomex& c, bool cmd) {
  const int fmt = c.current_format;  // the format last read, not pattern 1's
  if (c.nb_patterns < 1 || (fmt != 56 && fmt != 58)) {
    message(c, "This routine is adapted for multiscans data files !",
            "Cardomex message: constant time normalization");
    return {};
  }
  const int m = c.nb_patterns;
  double total = 0;
  long long n = 0;
  // All scans are checked before anything is written. The test is put as not greater than zero so
  // that a time that is not a number is refused too.
  for (int j = 0; j < m; ++j) {
    const Pattern& p = c.pat[j];
    if (p.nombre_de_points < 1 || !(p.counting_time > 0.0f)) {
      message(c, "! Scan " + std::to_string(j + 1) + " has no counting time: the scans cannot be normalised !",
              "Cardomex message: constant time normalization");
      return {};
    }
    total += static_cast<double>(p.counting_time) * p.nombre_de_points;
    n += p.nombre_de_points;
  }
  // The mean is weighted by points: 100 points at 1 s and 300 at 3 s give 1000 / 400 = 2.5 s. The
  // checks above make sure n is not 0.
  const float mean = static_cast<float>(total / static_cast<double>(n));
  const std::string data = trim(c.pat[0].file.file_name);
  const auto split = platform::split_path(data);
  // Only the last extension goes: "a.b.uxd" becomes "a.b".
  const auto dot = split.name.rfind('.');
  const std::string base = dot == std::string::npos ? split.name : split.name.substr(0, dot);
  const std::string name = split.folder + base + "_INSTRM10.dat";  // beside the data file, where the reload looks
  c.working_directory = split.folder;  // where the file dialogs start
  const Pattern& p1 = c.pat[0];
  // The data's own wavelength goes into the head when it has one, else the default.
  const float w1 = p1.longueur_d_onde > 1e-6f ? p1.longueur_d_onde : c.default_wavelength;
  std::vector<std::string> h = {
      "! file created from: " + base + (fmt == 56 ? ".uxd" : ".xrdml"), "! ", "! DATE:              " + rtrim(measure_date()),
      "! SAMPLE:            " + rtrim(c.title), "! DIFFRACTOMETER:    " + rtrim(c.pat[0].diffractometer),
      "! WAVE (A):          " + ("  " + f(w1, 10, 5)) + ("  " + f(c.second_wavelength, 10, 5)) +
          ("  " + f(c.lambda_ratio, 10, 5)),
      "! ",
      "!   Scan number       2Theta_min       2Theta_max             Step        time(sec)    npts      total_time (min)"};
  for (int j = 0; j < m; ++j) h.push_back("!     #" + scan_line(c.pat[j], j + 1, fmt));
  h.push_back("!");
  h.push_back("! data are normalised to a constant acquisition time: " + f(mean, 15, 5) + " sec.");
  h.push_back("! total number of points     : " + fortran_io::write_I(n, 8));
  h.push_back("! total counting time (hours): " + f(total / 3600.0, 8, 1));
  h.push_back("!");
  h.push_back("!" + std::string(120, '-'));
  std::vector<Point> pts;
  pts.reserve(static_cast<std::size_t>(n));
  for (int j = 0; j < m; ++j) {
    const Pattern& p = c.pat[j];
    // Counts and sigma take the same factor. With a mean of 2.5 s, 100 counts measured in 1 s
    // become 250, and their sigma of 10 becomes 25. The absolute value keeps the square root
    // defined for a negative count.
    const float k = mean / p.counting_time;
    for (int i = 0; i < p.nombre_de_points; ++i) pts.push_back({p.X[i], p.Y[i] * k, std::sqrt(std::fabs(p.Y[i])) * k});
  }
  // A single scan is written in the order it was read, neither sorted nor merged; its factor is 1,
  // the mean being its own time.
  if (m > 1) pts = joined(std::move(pts));
  std::vector<std::vector<Value>> rows;
  rows.reserve(pts.size());
  for (const Point& q : pts) rows.push_back({Value{q.x}, Value{q.y}, Value{q.s}});
  // When the writing fails the scans stay in the plot and the empty name tells the caller.
  if (!write_or_tell(c, name, h, "(3(1X,F15.5))", rows)) return {};
  normalisation_report(c, fmt, h);
  // The report window has been shown by now in both cases; only the box and the reload are left
  // out.
  if (cmd) return name;
  message(c, " >> The " + base + "_INSTRM10.dat file has been created. ", "Cardomex message:");
  // The reload gets its file and format through `c`, so these are set before lecture_fichier, and
  // the plot is redrawn only when the reading succeeded.
  c.nb_patterns = c.nb_selected_patterns = 0;  // the joined pattern in place of the scans
  c.current_file = name;
  c.current_format = 1;
  c.write_file_names = true;
  lecture_fichier(c);
  if (c.data_read_ok) modification_menus(c), dessin(c);
  return name;
}

}  // namespace cardomex
