// Observed G(r) files: PDFgui (.gr), XYSIGMA and free numeric tables.  Every
// route keeps the points inside the pattern's range (the whole file when the
// range is not given; the first point beyond it ends the reading), takes the
// first r and the step from the data, and refuses an uneven grid or a zero
// standard deviation.  In the PDFgui and XYSIGMA routes a line without the
// columns of its file stops the reading with its line: r and G, four
// columns after a "##### start data" marker, three in an XYSIGMA file whose
// first data line has three; the free table warns of it and goes on.  An
// XYSIGMA file needs 30 lines after its first data line.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "tools/harvend/model/pdf_model.h"

namespace Harvend {
namespace {

using text::ltrim;
using text::rtrim;
using text::upper;


struct Point {
  float r, g, s;
  bool has_sigma;
  int line;
};

bool comment_line(const std::string& l) {
  const auto p = l.find_first_not_of(" \t\r");
  if (p == std::string::npos) return true;
  const char c = l[p];
  return c == '#' || c == '!' || c == ';' || c == '_' || std::isalpha(static_cast<unsigned char>(c));
}

}  // namespace

bool Read_Observed_Data(Run& r, PDF_Pattern& p, int k, std::string& error) {
  (void)k;
  const std::string fmt = upper(p.Pdf_Format);
  const int route = fmt == "PDFGUI" ? 0 : fmt == "XYSIGMA" ? 1 : 2;
  std::ifstream in(p.Pdf_File);
  if (!in) Stop_With_Message("Error opening the file: " + rtrim(p.Pdf_File));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (route == 1)
    *r.Out << " => Numer of lines read in the file '" << rtrim(p.Pdf_File) << "' :" << fortran_io::write_I(static_cast<int>(lines.size()), 6)
           << '\n';
  std::size_t start = 0;
  bool four = false;
  if (route == 0) {
    std::size_t i = 0;
    while (i < lines.size() && lines[i].find("start data") == std::string::npos) ++i;
    if (i < lines.size()) {
      start = i + 1;
      four = lines[i].find("#### start data", 1) != std::string::npos;
    } else {
      *r.Out << "\n     Warning: There is no end in the header!!!\n"
             << "     Will try to read 2 columns format from file beginning!!!\n";
    }
  }
  if (route == 1) {
    if (lines.empty()) *r.Out << "     Attempt to allocate PDF_Pattern with 0-dimension \n";
    // Lines after the first one that is no "!" or "#" comment.
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].empty() && (lines[first][0] == '!' || lines[first][0] == '#')) ++first;
    if (lines.size() < first + 1 + 30) {
      error = "fewer than 30 lines after the first data line";
      return false;
    }
  }
  std::vector<Point> pts;
  const bool cut = p.Rmax > p.Rmin;
  // PDFgui: the estimated deviations take their floor from every point read,
  // those below the range and the one beyond it included.
  float read_min = std::numeric_limits<float>::max(), read_max = -read_min;
  bool beyond = false;  // a table is read whole, so its warnings still come
  int xy_columns = 0;
  int rows = 0;  // the data lines read
  for (std::size_t i = start; i < lines.size(); ++i) {
    // A free table warns of its length and of a line it cannot read, and goes on.
    if (route == 2 && i >= 10000) *r.Out << "\n   Warning: the file seems to have over " << fortran_io::write_I(10000, 5) << " lines !!!\n\n";
    if (comment_line(lines[i])) continue;
    float v[4]{};
    const auto res = fortran_io::read_list_reals(lines[i], std::span<float>(v, 4));
    if (res.count < 2 || res.status > 0) {
      if (route == 2) {
        *r.Out << "\n   Warning: there is something wrong during reading of the file !!!\n\n"
               << "\n   ios = " << fortran_io::write_I(res.status, 3) << "\n\n"
               << "\n   junk line: " << lines[i] << "\n\n";
        continue;
      }
      error = "line " + std::to_string(i + 1) + ": expected r and G(r): '" + lines[i] + "'";
      return false;
    }
    ++rows;
    if (beyond) continue;
    // The marker line gives a PDFgui file its columns, the first data line
    // an XYSIGMA file its own.
    if (route == 1 && xy_columns == 0) xy_columns = res.count >= 3 ? 3 : 2;
    const int need = route == 0 && four ? 4 : route == 1 ? xy_columns : 2;
    if (res.count < need) {
      error = "line " + std::to_string(i + 1) + ": expected " + (need == 4 ? "r, G(r), dr and dG" : "r, G(r) and its sigma") +
              ": '" + lines[i] + "'";
      return false;
    }
    Point q{v[0], v[1], 0.0f, false, static_cast<int>(i + 1)};
    if (need == 4) q = {v[0], v[1], v[3], true, q.line};
    else if ((route == 1 && xy_columns == 3) || (route == 2 && res.count >= 3)) q = {v[0], v[1], v[2], true, q.line};
    read_min = std::min(read_min, q.g);
    read_max = std::max(read_max, q.g);
    if (cut && q.r > p.Rmax + 1.0e-4f * std::max(p.Dr, 1.0f)) {
      if (route != 2) break;
      beyond = true;
      continue;
    }
    if (cut && q.r < p.Rmin - 1.0e-4f * p.Dr) continue;
    pts.push_back(q);
  }
  if (route == 2) {
    if (rows == 0) *r.Out << "\n   Warning: didn''t read everything!!!\n\n";
    else *r.Out << "  => Finished reading the file '" << rtrim(p.Pdf_File) << "'\n";
  }
  if (pts.size() < 2) {
    error = std::string("fewer than two points") + (cut ? " inside the range of PDF_RANGE" : "");
    return false;
  }
  // Grid from the data: evenly spaced in increasing r.
  const float step = (pts.back().r - pts.front().r) / static_cast<float>(pts.size() - 1);
  if (!(step > 0.0f)) {
    error = "the r values do not increase";
    return false;
  }
  for (std::size_t i = 1; i < pts.size(); ++i)
    if (std::fabs(pts[i].r - pts[i - 1].r - step) > 0.01f * step) {
      error = "line " + std::to_string(pts[i].line) + ": uneven r grid (step " +
              std::to_string(pts[i].r - pts[i - 1].r) + " where " + std::to_string(step) + " is expected)";
      return false;
    }
  const int n = static_cast<int>(pts.size());
  Allocate_PDF_Pattern(p, n);
  float gmin = std::numeric_limits<float>::max(), gmax = -gmin;
  for (const auto& q : pts) {
    gmin = std::min(gmin, q.g);
    gmax = std::max(gmax, q.g);
  }
  const float floor = route == 0 ? read_min - 0.01f * (read_max - read_min) : gmin - 0.01f * (gmax - gmin);
  p.Sum_Gobs = 0.0f;
  bool estimated = false;
  for (int i = 0; i < n; ++i) {
    const Point& q = pts[static_cast<std::size_t>(i)];
    const std::size_t e = static_cast<std::size_t>(i);
    p.R[e] = q.r;
    p.Gobs[e] = q.g;
    if (q.has_sigma) {
      p.Sigma[e] = q.s;
    } else {
      estimated = true;
      p.Sigma[e] = route == 0 ? 0.05f * (q.g - floor) : std::sqrt(q.g - floor);
    }
    if (!(p.Sigma[e] > 0.0f)) {
      error = "line " + std::to_string(q.line) + ": standard deviation " +
              (q.has_sigma ? "0 or negative" : "estimated as 0 (all G values equal)") + " at r = " + std::to_string(q.r);
      return false;
    }
    p.Sum_Gobs += std::fabs(q.g);
  }
  p.Gobs_Min = gmin;
  p.Gobs_Max = gmax;
  p.Rmin = p.R.front();
  p.Rmax = p.R.back();
  p.Dr = step;
  if (estimated) {
    const std::string msg = " => Standard deviations of '" + p.Pdf_File + "' estimated from G(r) (no sigma column)";
    *r.Out << msg << '\n';
    r.Lun << msg << '\n';
  }
  return true;
}

}  // namespace Harvend
