// Pattern writers: free format, FL2 format and XYSigma format.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <ostream>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Pattern_Files {

using detail::fail;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// The range is empty whenever i2 < i1, as it is by default. In an empty range i1 can equal npts,
// so test for emptiness before indexing the pattern with either end.
struct Range {
  int i1 = 0, i2 = -1;  // 0-based, inclusive
};

// Scans from the front for the first x >= xlow and from the back for the last x <= xhigh, which
// relies on x increasing. With x = 1, 2, 3, 4 the window 1.5 to 3.2 gives i1 = 1, i2 = 2. The
// window 2.1 to 2.9 lies between two points and gives i1 = 2, i2 = 1, an empty range.
Range written_range(const Diffraction_Pattern& pat, std::optional<float> xlow, std::optional<float> xhigh) {
  Range r{0, pat.npts - 1};
  if (pat.npts >= 1) {
    // A window that holds no point writes none.
    if (xlow) {
      r.i1 = pat.npts;
      for (int i = 0; i < pat.npts; ++i)
        if (pat.x[i] >= *xlow) {
          r.i1 = i;
          break;
        }
    }
    if (xhigh) {
      r.i2 = -1;
      for (int i = pat.npts - 1; i >= 0; --i)
        if (pat.x[i] <= *xhigh) {
          r.i2 = i;
          break;
        }
    }
  }
  return r;
}

// A null list excludes nothing, and a point beyond the end of the list counts as kept, so the list
// may be shorter than the pattern.
bool flagged(const std::vector<bool>* ex, int i) {
  return ex && i >= 0 && static_cast<std::size_t>(i) < ex->size() && (*ex)[static_cast<std::size_t>(i)];
}

// Intensities to write: excluded interior points take the mean of their
// nearest kept neighbours (one side alone when the other has none).  The
// pattern itself is not changed.
std::vector<float> written_y(const Diffraction_Pattern& pat, const std::vector<bool>* ex, const Range& r) {
  std::vector<float> y(pat.y.begin(), pat.y.begin() + std::max(pat.npts, 0));
  if (!ex) return y;
  // The two end points of the range keep their own intensity even when flagged. Neighbours are
  // taken from pat.y and not from y, so a run of excluded points gets one common value: with 10,
  // 99, 99, 20 and the middle two flagged, both become 15, whatever the order of filling.
  for (int i = r.i1 + 1; i <= r.i2 - 1; ++i) {
    if (!flagged(ex, i)) continue;
    int l = i - 1, u = i + 1;
    while (l >= 0 && flagged(ex, l)) --l;
    while (u <= r.i2 && flagged(ex, u)) ++u;
    const bool hl = l >= 0, hu = u <= r.i2;
    if (hl && hu) y[i] = 0.5f * (pat.y[l] + pat.y[u]);
    else if (hl) y[i] = pat.y[l];
    else if (hu) y[i] = pat.y[u];
  }
  return y;
}

// A point without a sigma entry gets 0. A negative variance is raised to 0 before the root, which
// would otherwise give NaN.
float sdev(const Diffraction_Pattern& pat, int i) {
  const float s = i < static_cast<int>(pat.sigma.size()) ? pat.sigma[i] : 0.0f;
  return pat.sigma_is_variance ? std::sqrt(std::max(s, 0.0f)) : s;
}

// Runs body on the stream that platform::replace_file supplies. An exception inside body is turned
// into a false return, so a failed opening and a failed body both end in the same message through
// fail and a false result. Callers clear the error state beforehand, so after the call it speaks
// of this file alone.
bool write_file(const std::string& filename, const std::function<bool(std::ostream&)>& body) {
  const std::string name = text::rtrim(filename);
  std::string err;
  auto guarded = [&](std::ostream& o) {
    try {
      return body(o);
    } catch (const std::exception&) {
      return false;  // the file is left as it was
    }
  };
  if (!platform::replace_file(name, guarded, &err)) {
    fail(" Error opening the file: " + name + " for writing!");
    return false;
  }
  return true;
}

}  // namespace

void Write_Pattern_Free(const std::string& filename, Diffraction_Pattern& pat, const std::vector<bool>* excluded,
                        std::optional<float> xlow, std::optional<float> xhigh, std::optional<int> decimals) {
  detail::clear_error();
  const Range r = written_range(pat, xlow, xhigh);
  const std::vector<float> y = written_y(pat, excluded, r);
  write_file(filename, [&](std::ostream& o) {
    // An empty range must leave here, because the header below indexes pat.x at both ends. The
    // file then holds one header line with zero limits and no intensities.
    if (r.i2 < r.i1) {
      o << " " << write_F(0, 14, 6) << " " << write_F(pat.step, 14, 6) << " " << write_F(0, 14, 6) << "  "
        << text::rtrim(pat.title) << "\n";
      return static_cast<bool>(o);
    }
    o << " " << write_F(pat.x[r.i1], 14, 6) << " " << write_F(pat.step, 14, 6) << " " << write_F(pat.x[r.i2], 14, 6)
      << "  " << text::rtrim(pat.title) << "\n";
    // Ten a line; a value too wide for its field is written wider, after a
    // blank, so that the line still reads back value by value.
    const std::string fmt = decimals ? "(10F8." + std::to_string(*decimals) + ")" : std::string("(10I8)");
    std::vector<fortran_io::Value> row;
    std::string line;
    auto flush = [&] {
      line.clear();
      fortran_io::append_format(line, fmt, row, true);
      o << line << "\n";
      row.clear();
    };
    for (int i = r.i1; i <= r.i2; ++i) {
      // The type stored has to suit the descriptor in fmt: a double for F8, or the nearest integer
      // for I8. With decimals = 2 the format is (10F8.2) and 12.345 stays a real number; without
      // decimals it goes out as 12.
      if (decimals) row.emplace_back(static_cast<double>(y[i]));
      else row.emplace_back(fortran_io::nint(y[i]));
      if (row.size() == 10) flush();
    }
    // Writes the last, shorter line: 23 points give lines of 10, 10 and 3. The test keeps a
    // multiple of ten from ending in a blank line.
    if (!row.empty()) flush();
    return static_cast<bool>(o);
  });
}

void Write_Pattern_FL2(const std::string& filename, Diffraction_Pattern& pat, const std::vector<bool>* excluded,
                       std::optional<float> xlow, std::optional<float> xhigh, bool with_sigma) {
  detail::clear_error();
  const Range r = written_range(pat, xlow, xhigh);
  const std::vector<float> y = written_y(pat, excluded, r);
  const int n = std::max(0, r.i2 - r.i1 + 1);
  // At 1.0e9 a value with two decimals takes 13 of the 14 characters of its field, so one blank
  // still separates it from its neighbour. The test uses the stored y_max of the whole pattern,
  // not the maximum inside the window.
  const bool too_high = pat.y_max > 1.0e9f;
  const bool ok = write_file(filename, [&](std::ostream& o) {
    o << text::rtrim(pat.title) << "\n";
    o << text::rtrim(pat.diffraction_kind) << " " << text::rtrim(pat.scat_var)
      << ", Wavelength (angstroms): " << write_F(pat.wavelengths[0], 10, 5) << "\n";
    o << "! Npoints TSample  TSetting Variance    Norm-Monitor           Monitor\n";
    if (too_high)
      o << "!  Warning! Maximum number of counts above the allowed format " << write_F(pat.y_max, 16, 1) << "\n";
    // The 1 or 0 after the two temperatures follows with_sigma, as does the second block below, so
    // a reader can tell from the header whether deviations come after the intensities.
    o << write_I(n, 6) << " " << write_F(pat.t_sample, 10, 3) << write_F(pat.t_setting, 10, 3)
      << write_I(with_sigma ? 1 : 0, 5) << write_F(pat.norm_monitor, 18, 1) << write_F(pat.monitor, 18, 1) << "\n";
    const float x1 = n ? pat.x[r.i1] : 0.0f, x2 = n ? pat.x[r.i2] : 0.0f;
    o << write_F(x1, 12, 5) << write_F(pat.step, 12, 5) << write_F(x2, 12, 5) << "\n";
    // Lays out value(i) over the range, eight to a line of 14-character fields. The line and its
    // counter are local, so the deviations start on a fresh line even when the last line of
    // intensities is short.
    auto block = [&](auto value) {
      std::string line;
      int k = 0;
      for (int i = r.i1; i <= r.i2; ++i) {
        fortran_io::append_F(line, value(i), 14, 2);
        if (++k == 8) {
          o << line << "\n";
          line.clear();
          k = 0;
        }
      }
      if (k) o << line << "\n";
    };
    block([&](int i) { return static_cast<double>(y[i]); });
    if (with_sigma) block([&](int i) { return static_cast<double>(sdev(pat, i)); });
    return static_cast<bool>(o);
  });
  // Too high counts are reported only after a successful write: the file exists, with its warning
  // line, and the error is set as well. After a failed write the message from write_file is kept.
  if (ok && too_high)
    fail(" Too high counts ... format error in the file: " + text::rtrim(filename) + " at writing!");
}

void Write_Pattern_XYSigma(const std::string& filename, Diffraction_Pattern& pat, const std::vector<bool>* excluded,
                           std::optional<float> xlow, std::optional<float> xhigh) {
  detail::clear_error();
  const Range r = written_range(pat, xlow, xhigh);
  std::string ex_text;
  int flagged_in_range = 0;
  if (excluded) {
    for (std::size_t k = 0; k < excluded->size(); ++k)
      if ((*excluded)[k]) {
        // Point numbers are listed from 1, so index 0 appears as 1. The list takes in flagged
        // points outside the window too, while flagged_in_range counts only those inside it.
        ex_text = text::rtrim(ex_text) + write_I(static_cast<long long>(k + 1), 6);
        const int i = static_cast<int>(k);
        if (i >= r.i1 && i <= r.i2) ++flagged_in_range;
      }
    // At six characters a number, 256 characters hold 42 whole numbers and part of the next. The
    // cut affects this comment text alone, since the counting is already done.
    ex_text = ex_text.substr(0, 256);
  }
  // Has to equal the number of rows the loop at the end writes, which skips the same flagged
  // points. A range of 2 to 9 with three flagged points gives 8 - 3 = 5.
  const int count = std::max(0, r.i2 - r.i1 + 1) - flagged_in_range;
  const std::string name = text::rtrim(filename);
  write_file(filename, [&](std::ostream& o) {
    o << "XYDATA\n";
    o << "TITLE " << text::rtrim(pat.title) << "\n";
    o << "COND: " << text::rtrim(pat.diffraction_kind) << "-" << text::rtrim(pat.scat_var) << "-"
      << text::rtrim(pat.instrument) << "\n";
    const std::string sv = text::upper(pat.scat_var);
    if (sv.find("THET") != std::string::npos)
      o << "FILE: " << name << "   Wavelengths: " << write_F(pat.wavelengths[0], 9, 5)
        << write_F(pat.wavelengths[1], 9, 5) << write_F(pat.wavelengths[2], 9, 5) << "\n";
    else if (sv.find("TOF") != std::string::npos)
      o << "FILE: " << name << "   TOF Dtt1, Dtt2: " << write_F(pat.wavelengths[0], 9, 5)
        << write_F(pat.wavelengths[1], 9, 5) << "\n";
    else
      o << "FILE: " << name << "\n";
    o << "TEMP" << write_F(pat.t_sample, 10, 3) << write_F(pat.t_setting, 10, 3) << "\n";
    o << "INTER " << write_F(1.0, 8, 4) << write_F(1.0, 8, 4) << write_I(pat.constant_step ? 2 : 0, 3)
      << write_F(pat.constant_step ? pat.step : 0.0f, 8, 5)
      << " <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n";
    o << "! MONITOR & N POINTS " << write_F(pat.monitor, 12, 2) << write_I(count, 8) << "\n";
    o << "! Scatt. Var., Profile Intensity, Standard Deviation \n";
    if (excluded) o << "! Excluded points (absent in the file):" << ex_text << "\n";
    o << "!     " << fortran_io::write_A(pat.scat_var, 10) << "        Y          Sigma \n";
    std::string line;
    for (int i = r.i1; i <= r.i2; ++i) {
      // Excluded points are left out here, not filled in as in the other two formats, so the rows
      // take pat.y directly and not the result of written_y.
      if (flagged(excluded, i)) continue;
      line.clear();
      fortran_io::append_format(line, "(3F14.5)",
                                {static_cast<double>(pat.x[i]), static_cast<double>(pat.y[i]),
                                 static_cast<double>(sdev(pat, i))},
                                true);
      o << line << "\n";
    }
    return static_cast<bool>(o);
  });
}

}  // namespace TELK_Pattern_Files

namespace TELK_Pattern_Files {

namespace {

// The rows written one a record, each with the format format_of(i) gives.
template <class Format_Of>
bool write_columns(const std::string& filename, const std::vector<std::string>& header,
                   const std::vector<std::vector<fortran_io::Value>>& rows, Format_Of format_of) {
  std::string why;
  const bool ok = platform::replace_file(
      filename,
      [&](std::ostream& out) {
        for (const auto& h : header) out << h << '\n';
        std::string line;
        for (std::size_t i = 0; i < rows.size(); ++i) {
          line.clear();
          // A row that its format cannot write ends the body with false, which makes the whole
          // write fail instead of leaving out the row.
          if (!format_of(i).write_joined(line, rows[i], true)) return false;
          out << line << '\n';
        }
        return true;
      },
      &why);
  if (!ok) fail(" Error writing the file " + filename + ": " + why);
  return ok;
}

}  // namespace

int X_Decimals(std::span<const float> x, float lo, float hi) {
  std::vector<float> xs;
  for (const float v : x)
    if (v >= lo && v <= hi) xs.push_back(v);
  double step = 0;
  // Repeated values are passed over, as a zero step would allow no rounding at all. The difference
  // is taken in double, so the subtraction adds no single-precision error.
  for (std::size_t i = 1; i < xs.size(); ++i)
    if (const double d = std::fabs(static_cast<double>(xs[i]) - xs[i - 1]); d > 0 && (step == 0 || d < step)) step = d;
  int decimals = 4;
  // With fewer than two different values step stays 0, the loop is not entered and the result is
  // 4. When 4 to 7 all fail, 8 is returned without a test.
  for (; decimals < 8 && step > 0; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    const bool close = std::all_of(xs.begin(), xs.end(), [&](float v) {
      return std::fabs(std::round(v * scale) / scale - v) <= step / 10;
    });
    if (close) break;
  }
  return decimals;
}

bool Write_Pattern_Columns(const std::string& filename, const std::vector<std::string>& header,
                           std::string_view row_format,
                           const std::vector<std::vector<fortran_io::Value>>& rows) {
  detail::clear_error();
  // The format is checked before the file is touched, so a bad one leaves an existing file alone.
  const fortran_io::Format fmt = fortran_io::Format::parse(row_format);
  if (!fmt.ok()) {
    fail(" Bad row format " + std::string(row_format));
    return false;
  }
  // Each row gets the same parsed format by reference; the explicit return type prevents a copy
  // per row.
  return write_columns(filename, header, rows, [&](std::size_t) -> const fortran_io::Format& { return fmt; });
}

bool Write_Pattern_Columns(const std::string& filename, const std::vector<std::string>& header,
                           const std::vector<std::string>& row_formats,
                           const std::vector<std::vector<fortran_io::Value>>& rows) {
  detail::clear_error();
  // One format per row is required, because write_columns looks formats up by row index.
  if (row_formats.size() != rows.size()) {
    fail(" Bad row formats: " + std::to_string(row_formats.size()) + " for " + std::to_string(rows.size()) + " rows");
    return false;
  }
  // A file's rows take few layouts: each parsed once.
  std::map<std::string, fortran_io::Format> parsed;
  for (const auto& f : row_formats) {
    // A repeated format finds its entry already there and is not parsed again. All formats are
    // checked before writing starts, so a bad one in the last row still prevents any output.
    auto [it, added] = parsed.try_emplace(f);
    if (!added) continue;
    it->second = fortran_io::Format::parse(f);
    if (!it->second.ok()) {
      fail(" Bad row format " + f);
      return false;
    }
  }
  // The lookup cannot miss: the loop above entered every string of row_formats, and the sizes
  // match.
  return write_columns(filename, header, rows,
                       [&](std::size_t i) -> const fortran_io::Format& { return parsed.at(row_formats[i]); });
}

}  // namespace TELK_Pattern_Files
