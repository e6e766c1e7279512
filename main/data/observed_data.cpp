#include "main/data/observed_data.h"
#include "main/data/observed_data_steps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <span>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/findfmt.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Observed_Data {

namespace fio = fortran_io;
namespace SU = TELK_String_Utilities;
using Run_Model::Control_File_Model;
using Run_Model::Pattern_Record;

namespace {

constexpr int Data_Unit = 4;
const std::string Read_Failure = " Error on Intensity file, check your instr parameter! ";

std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

bool stop_closing(Control_File_Model& m, const std::string& text) {
  fio::close_unit(Data_Unit);
  m.Data_Reader.Data_File_Open = false;
  return Stop_Run(m, text);
}

// ---- What a header promises and what the points hold ----------------------
// A value of a message: fixed notation without trailing zeros where that
// reads well, else the general form.
std::string number_text(float x) {
  const float a = std::abs(x);
  if (!(a == 0.0f || (a >= 1.0e-4f && a < 1.0e7f))) return text::strip(fio::write_G(x, 14, 6));
  std::string t = text::strip(fio::write_F(x, 24, 6));
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t += '0';
  return t;
}

bool header_error(Control_File_Model& m, int n, const std::string& what) {
  return stop_closing(m, " Error in the header of the data file " + Data_File_Name(m, n) + ": " + what);
}

// A step that is not a positive number stops the read.
bool header_step(Control_File_Model& m, int n, float step) {
  if (std::isfinite(step) && step > 0.0f) return true;
  return header_error(m, n, "the step is " + number_text(step) + "; it must be positive");
}

// The points of a range, the integer part of (thmax - thmin)/step + add in
// single precision; a range that gives no point, or more than MaxPOINT,
// stops the read.
bool header_range(Control_File_Model& m, int n, float thmin, float step, float thmax, float add, int& npts) {
  if (!header_step(m, n, step)) return false;
  const float v = (thmax - thmin) / step + add;
  if (!std::isfinite(thmin) || !std::isfinite(thmax) || !(v >= 1.0f))
    return header_error(m, n, "the range " + number_text(thmin) + " to " +
                                  number_text(thmax) + " with the step " +
                                  number_text(step) + " holds no point");
  const float top = static_cast<float>(std::numeric_limits<int>::max() / 2);
  npts = static_cast<int>(std::min(v, top));
  return true;
}

bool header_points(Control_File_Model& m, int n, int npts) {
  if (npts >= 1) return true;
  return header_error(m, n, "the number of points is " + std::to_string(npts));
}

// A data file that ends before the points its header (or the control file's
// range) promised is read as far as it goes, with a warning.
void short_data_warning(Control_File_Model& m, int n, int read, long long promised, const std::string& by) {
  if (read >= promised) return;
  const std::string w = " Warning! The data file " + Data_File_Name(m, n) + " holds " + std::to_string(read) + " points where " +
                        by + " promises " + std::to_string(promised) + ": is the file complete?";
  Listing(w);
  Run_Model::Write_Screen_Line(m, w);
}

// Counts caught by a format's zero-count rule in the read under way (scratch
// of one call of Read_Intensity_Data, which sets it to 0 on entry).
int zero_counts = 0;

// The test of a format's zero-count rule (a count below the limit, or at it
// when inclusive), extended to undefined (NaN) counts.  An infinite count is
// not caught: the point check stops the read on it.
bool zero_rule(float y, float limit, bool inclusive) {
  if (std::isinf(y)) return false;
  const bool caught = std::isnan(y) || y < limit || (inclusive && y == limit);
  if (caught) ++zero_counts;
  return caught;
}

bool bad_point(Control_File_Model& m, int n, int i, float x, const std::string& what) {
  return stop_closing(m, " " + what + " at point " + std::to_string(i) + " (x = " + number_text(x) + ") of the data file " +
                             Data_File_Name(m, n));
}

// Every point read must have a finite x, count and variance; the first
// that has not stops the read.
bool check_points(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if (p.NPTS < 1) return stop_closing(m, " No point was read from the data file " + Data_File_Name(m, n));
  for (int i = 1; i <= p.NPTS; ++i) {
    const float x = p.TXV[at(i)], y = p.Y[at(i)], v = p.VAR[at(i)];
    if (!std::isfinite(x)) return bad_point(m, n, i, x, "An x value that is not a number");
    if (std::isinf(y)) return bad_point(m, n, i, x, std::string("A count of ") + (y > 0 ? "Inf" : "-Inf"));
    if (std::isnan(y)) return bad_point(m, n, i, x, "A count that is not a number (NaN)");
    if (!std::isfinite(v)) return bad_point(m, n, i, x, "A variance (or standard deviation) that is not finite");
  }
  return true;
}

void zero_count_line(Control_File_Model& m, int n) {
  if (zero_counts == 0) return;
  const std::string l = " Points with a zero, negative or NaN count in the data file " + Data_File_Name(m, n) + " (zero-count rule):" +
                        fio::write_I(zero_counts, 8);
  Listing(l);
  Run_Model::Write_Screen_Line(m, l);
}

// Opens the data file of pattern n under the first of its names that
// exists; the extension that opened is kept.
bool open_data_file(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const std::string name = text::rtrim(p.Dat_Name);
  const std::vector<std::string> tries = Data_File_Tries(m, n);
  for (const std::string& f : tries) {
    if (fio::open_unit(Data_Unit, f, fio::UnitMode::Read)) {
      p.Dat_Ext = f.substr(name.size());
      return true;
    }
  }
  return Stop_Run(m, Data_File_Open_Error(name, tries, Data_Unit));
}

bool read_free(std::span<float> out) { return Read_Free_Values(Data_Unit, out); }

// The read-failure stop of a block of values that ended early, with what
// was read of it.
bool short_block(Control_File_Model& m, int n, std::size_t got, std::size_t wanted, const char* what) {
  return stop_closing(m, Read_Failure + "(data file " + Data_File_Name(m, n) + ": " + std::to_string(got) + " of " +
                             std::to_string(wanted) + " " + what + " could be read)");
}

// Reals of the following records of the data file into out; false, with
// the stop above, when fewer could be read.
bool read_block(Control_File_Model& m, int n, std::span<float> out, const char* what) {
  std::size_t got = 0;
  if (Read_Free_Values(Data_Unit, out, &got)) return true;
  return short_block(m, n, got, out.size(), what);
}

// Free-form reals of one line, all needed.
bool read_line_values(const std::string& text, std::span<float> out) {
  bool bad = false;
  return TELK_Pattern_Files::scan::read_reals(text, out, &bad) == static_cast<int>(out.size());
}

// The temperature after the keyword TSAMP, 0 when unreadable; false when the
// keyword is not in the line.
bool keyword_tsamp(const std::string& line, float& tsamp) {
  const std::string l = line.substr(0, 132);
  const auto p = l.find("TSAMP");
  if (p == std::string::npos) return false;
  float t = 0.0f;
  tsamp = read_line_values(l.substr(p + 5), std::span<float>(&t, 1)) ? t : 0.0f;
  return true;
}

bool point_count_check(Control_File_Model& m, int npts) {
  const int maxp = m.Dims.MaxPOINT;
  if (npts <= maxp) return true;
  Listing(" => Program can handle" + fio::write_I(maxp, 5) + " points, ");
  Listing(std::string(22, ' ') + fio::write_I(npts, 5) + " points were input");
  Run_Model::Write_Screen_Line(m, " => Program can handle" + fio::write_I(maxp, 5) + " points, " + fio::write_I(npts, 5) +
                                      " points were input");
  return stop_closing(m, " Too many points ");
}

void rpa_record(const Control_File_Model& m, const Pattern_Record& p) {
  if (m.Rpa < 1) return;
  if (std::ostream* o = fio::unit_stream(2))
    *o << "DATT " << fio::write_I(p.Numor, 8) << fio::write_I(m.Data_Reader.Bank_Number, 4)
       << fio::write_F(p.TSAMP, 12, 2) << '\n';
}

void equal_steps(Pattern_Record& p) {
  for (int i = 1; i <= p.NPTS; ++i) p.TXV[at(i)] = p.Thmin + p.Step * static_cast<float>(i - 1);
}

// ---- Ins 0: header line (or BANK line), then the intensities -------------
bool read_ins0(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  std::string line;
  int failed = 0;
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, " End of file *.DAT ");
    line = line.substr(0, std::min<std::size_t>(line.size(), 132));
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.compare(0, 4, "BANK") == 0) {
      float v[2] = {0, 0}, r[2] = {0, 0};
      if (!read_line_values(line.size() > 4 ? line.substr(4, 37) : "", v) ||
          !read_line_values(line.size() > 46 ? line.substr(46, 44) : "", r))
        return stop_closing(m, Read_Failure);
      m.Data_Reader.Bank_Number = static_cast<int>(v[0]);
      if (!std::isfinite(v[1]) || std::abs(v[1]) > 1.0e9f) return header_error(m, n, "unreadable number of points");
      p.NPTS = static_cast<int>(v[1]);
      p.Thmin = r[0];
      p.Step = r[1];
      if (!header_step(m, n, p.Step) || !header_points(m, n, p.NPTS)) return false;
      p.Thmax = static_cast<float>(p.NPTS - 1) * p.Step + p.Thmin;
      break;
    }
    float h[3] = {0, 0, 0};
    if (!read_line_values(line, h)) {
      if (++failed >= 8) return stop_closing(m, Read_Failure);
      continue;
    }
    p.Thmin = h[0];
    p.Step = h[1];
    p.Thmax = h[2];
    keyword_tsamp(line, p.TSAMP);
    if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.5f, p.NPTS)) return false;
    break;
  }
  if (!point_count_check(m, p.NPTS)) return false;
  if (!read_block(m, n, std::span<float>(p.Y.data(), static_cast<std::size_t>(p.NPTS)), "intensities")) return false;
  for (int i = 1; i <= p.NPTS; ++i) p.VAR[at(i)] = p.Y[at(i)];
  equal_steps(p);
  rpa_record(m, p);
  return true;
}

// ---- Ins 5: three headings, parameter line, range, intensities, sigmas ----
bool read_ins5(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  Listing(" -> Heading of input data:");
  Listing("");
  std::string line;
  for (int k = 0; k < 3; ++k) {
    if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, Read_Failure);
    Listing("   -> " + text::fit(line, 132));
  }
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, Read_Failure);
    line = text::ltrim(line);
    if (line.empty() || line[0] != '!') break;
    Listing("   -> " + line);
  }
  float v[6] = {};
  if (!read_line_values(line, v)) return stop_closing(m, Read_Failure);
  p.NPTS = static_cast<int>(v[0]);
  p.TSAMP = v[1];
  const float regul = v[2], cnorm = v[4], monitor = v[5];
  const bool sigmas = static_cast<int>(v[3]) != 0;
  Listing("   -> NPTS: " + fio::write_I(p.NPTS, 5) + " Temperature (Sample & Regul): " + fio::write_F(p.TSAMP, 8, 2) +
          fio::write_F(regul, 8, 2));
  float r[3] = {};
  if (!read_free(r)) return stop_closing(m, Read_Failure);
  p.Thmin = r[0];
  p.Step = r[1];
  p.Thmax = r[2];
  if (!std::isfinite(v[0]) || std::abs(v[0]) > 1.0e9f) return header_error(m, n, "unreadable number of points");
  if (!header_step(m, n, p.Step) || !header_points(m, n, p.NPTS)) return false;
  Listing("   -> THMIN,STEP,THMAX,MONITs: " + fio::write_F(p.Thmin, 12, 5) + fio::write_F(p.Step, 12, 5) +
          fio::write_F(p.Thmax, 12, 5) + fio::write_F(cnorm, 12, 1) + fio::write_F(monitor, 12, 1));
  if (!point_count_check(m, p.NPTS)) return false;
  const auto np = static_cast<std::size_t>(p.NPTS);
  if (!read_block(m, n, std::span<float>(p.Y.data(), np), "intensities")) return false;
  if (sigmas) {
    Listing("   -> Standard deviations of Yi read from file ");
    Listing("");
    if (!read_block(m, n, std::span<float>(p.VAR.data(), np), "standard deviations")) return false;
    double s = 0.0;
    for (int i = 1; i <= p.NPTS; ++i) {
      float& y = p.Y[at(i)];
      float& var = p.VAR[at(i)];
      if (zero_rule(y, 1.0e-4f, false)) y = 1.0e-4f;
      const float s2 = var * var;
      var = s2 < 1.0e-6f ? 1.0f : s2;
      s += var / y;
    }
    p.Var_Scale = p.NPTS > 0 ? static_cast<float>(s / p.NPTS) : 1.0f;
  } else {
    float f = 1.0f;
    if (cnorm > 1.0f && monitor > 1.0f) {
      f = cnorm / monitor;
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi*Cnorm/Monitor) ");
    } else {
      Listing("   -> Standard deviations of Yi assumed SQRT(Yi) ");
    }
    Listing("");
    p.Var_Scale = f;
    for (int i = 1; i <= p.NPTS; ++i) p.VAR[at(i)] = f * p.Y[at(i)];
  }
  equal_steps(p);
  rpa_record(m, p);
  return true;
}

// ---- Ins 8: two headings, range, blocks of ten F8.0 intensities and sigmas
// Returns 0 when read, -1 at the end of the file, 1 on an unreadable field;
// got receives the number of values read.
int read_f8_block(std::span<float> out, std::size_t& got) {
  std::string line;
  std::size_t& k = got;
  k = 0;
  while (k < out.size()) {
    if (fio::read_line(Data_Unit, line) != 0) return -1;
    for (int f = 0; f < 10 && k < out.size(); ++f) {
      const std::size_t c = static_cast<std::size_t>(8 * f);
      const std::string field = c < line.size() ? line.substr(c, 8) : std::string();
      if (!fio::read_F(field, 0, out[k])) return 1;
      ++k;
    }
  }
  return 0;
}

bool read_ins8(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  Listing(" -> Heading of input data:");
  Listing("");
  if (fio::read_line(Data_Unit, st.Title) != 0 || fio::read_line(Data_Unit, st.Heading) != 0)
    return stop_closing(m, Read_Failure);
  keyword_tsamp(st.Title, p.TSAMP);
  Listing("   -> " + text::fit(st.Title, 132));
  Listing("   -> " + text::fit(st.Heading, 132));
  Listing("");
  float r[3] = {};
  if (!read_free(r)) return stop_closing(m, Read_Failure);
  p.Thmin = r[0];
  p.Step = r[1];
  p.Thmax = r[2];
  if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.005f, p.NPTS)) return false;
  if (p.NPTS < 20) return stop_closing(m, Read_Failure);
  if (!point_count_check(m, p.NPTS)) return false;
  const auto np = static_cast<std::size_t>(p.NPTS);
  std::size_t ny = 0, ns = 0;
  const int e = read_f8_block(std::span<float>(p.Y.data(), np), ny);
  if (e > 0) return stop_closing(m, Read_Failure);
  if (e == 0 && read_f8_block(std::span<float>(p.VAR.data(), np), ns) > 0) return stop_closing(m, Read_Failure);
  // A file that ends early: the data end with the last intensity read, and
  // points without a standard deviation take their count as variance.
  short_data_warning(m, n, static_cast<int>(ny), p.NPTS, "the range of its header");
  if (e == 0 && ns < np) {
    const std::string w = " Warning! The data file " + Data_File_Name(m, n) + " gives " + std::to_string(ns) + " of " +
                          std::to_string(np) + " standard deviations; the others are taken as the square root of the count";
    Listing(w);
    Run_Model::Write_Screen_Line(m, w);
  }
  p.NPTS = static_cast<int>(ny);
  double s = 0.0;
  for (int i = 1; i <= p.NPTS; ++i) {
    float& var = p.VAR[at(i)];
    var = at(i) < ns ? var * var : p.Y[at(i)];
    p.IWW[at(i)] = 1;
    s += var / std::max(p.Y[at(i)], 0.001f);
  }
  p.Var_Scale = static_cast<float>(s / p.NPTS);
  equal_steps(p);
  rpa_record(m, p);
  return true;
}

// ---- Fixed-column layouts, with the line of the data file in errors -------
bool next_line(Control_File_Model& m, std::string& line) {
  if (fio::read_line(Data_Unit, line) != 0) return false;
  ++m.Data_Reader.Data_Line;
  return true;
}

bool line_error(Control_File_Model& m, int n, const std::string& what) {
  return stop_closing(m, Read_Failure + "(data file " + Data_File_Name(m, n) + ", line " +
                             std::to_string(m.Data_Reader.Data_Line) + ": " + what + ")");
}

bool early_end(Control_File_Model& m, int n, const std::string& what) {
  return stop_closing(m, Read_Failure + "(data file " + Data_File_Name(m, n) + ": the file ends after line " +
                             std::to_string(m.Data_Reader.Data_Line) + ", " + what + ")");
}

// Reals in free form from the following lines: false with the stop above.
bool free_values(Control_File_Model& m, int n, std::span<float> out, const char* what) {
  std::size_t k = 0;
  std::string line;
  while (k < out.size()) {
    if (!next_line(m, line)) return early_end(m, n, std::string("before the ") + what);
    bool bad = false;
    k += static_cast<std::size_t>(TELK_Pattern_Files::scan::read_reals(line, out.subspan(k), &bad));
    if (bad && k < out.size()) return line_error(m, n, std::string("unreadable ") + what);
  }
  return true;
}

// A field of a record: its width and implied decimals; decimals < 0 is a
// column group that is not read.
struct Column {
  int width, decimals;
};

std::string field_of(const std::string& line, std::size_t c, int w) {
  return c < line.size() ? line.substr(c, static_cast<std::size_t>(w)) : std::string();
}

// The fields of one record, in order, into out (skipped groups not stored).
bool record_fields(Control_File_Model& m, int n, const std::string& line, std::initializer_list<Column> layout,
                   int groups, std::vector<float>& out) {
  std::size_t c = 0;
  out.clear();
  for (int g = 0; g < groups; ++g)
    for (const Column& f : layout) {
      if (f.decimals >= 0) {
        float v = 0.0f;
        if (!fio::read_F(field_of(line, c, f.width), f.decimals, v))
          return line_error(m, n, "no number in columns " + std::to_string(c + 1) + "-" +
                                      std::to_string(c + static_cast<std::size_t>(f.width)) + ": '" +
                                      text::strip(field_of(line, c, f.width)) + "'");
        out.push_back(v);
      }
      c += static_cast<std::size_t>(f.width);
    }
  return true;
}

// groups groups of fields, per_record to a record, into out (group after
// group).  Reads ended by the end of the file: got < groups, and true when
// short is allowed, else the stop.
bool fixed_records(Control_File_Model& m, int n, int groups, int per_record, std::initializer_list<Column> layout,
                   std::vector<float>& out, const char* what, int* got = nullptr) {
  out.clear();
  std::string line;
  std::vector<float> rec;
  int g = 0;
  while (g < groups) {
    if (!next_line(m, line)) {
      if (got) {
        *got = g;
        return true;
      }
      return early_end(m, n, std::to_string(g) + " of " + std::to_string(groups) + " " + what + " read");
    }
    const int k = std::min(per_record, groups - g);
    if (!record_fields(m, n, line, layout, k, rec)) return false;
    out.insert(out.end(), rec.begin(), rec.end());
    g += k;
  }
  if (got) *got = g;
  return true;
}

bool read_text(Control_File_Model& m, int n, std::string& line, const char* what) {
  if (next_line(m, line)) return true;
  return early_end(m, n, std::string("before its ") + what);
}

std::size_t sz(int k) { return static_cast<std::size_t>(k); }

// Counts with counter numbers (IWW, Y pairs in v): a count at or below
// 1.0E-5 becomes 1.0 and a counter number below 1 becomes 1; VAR = f·Y/IWW.
void counter_points(Pattern_Record& p, const std::vector<float>& v, float f) {
  for (int i = 1; i <= p.NPTS; ++i) {
    float y = v[sz(2 * i - 1)];
    long long c = fio::nint(v[sz(2 * i - 2)]);
    if (zero_rule(y, 1.0e-5f, true)) y = 1.0f;
    if (c < 1) c = 1;
    p.IWW[at(i)] = static_cast<int>(std::min<long long>(c, 1000000));
    p.Y[at(i)] = y;
    p.VAR[at(i)] = f * y / static_cast<float>(p.IWW[at(i)]);
  }
  equal_steps(p);
}

// ---- Ins 1: range, then pairs (counters, intensity), ten to a record ------
bool read_ins1(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  float r[3] = {};
  if (!free_values(m, n, r, "range (Thmin, Step, Thmax)")) return false;
  p.Thmin = r[0];
  p.Step = r[1];
  p.Thmax = r[2];
  if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.5f, p.NPTS) || !point_count_check(m, p.NPTS)) return false;
  std::vector<float> v;
  if (!fixed_records(m, n, p.NPTS, 10, {{2, 0}, {6, 0}}, v, "points")) return false;
  counter_points(p, v, 1.0f);
  rpa_record(m, p);
  return true;
}

// ---- Ins 2: 400-cell multidetector scan ----------------------------------
bool read_ins2(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  Listing("  -> Parameters from *.dat file:");
  std::string date, h1, h2, line;
  if (!read_text(m, n, date, "date line")) return false;
  Listing("");
  Listing("=> Date of experiment: " + text::fit(date, 80));
  if (!read_text(m, n, st.Title, "title")) return false;
  if (!read_text(m, n, line, "run-number line")) return false;
  float iv[2];
  if (!read_line_values(line, iv) || std::abs(iv[0]) > 2.0e9f || std::abs(iv[1]) > 2.0e9f)
    return line_error(m, n, "two integers (IO and the run number) expected");
  const long long io = fio::nint(iv[0]);
  p.Numor = static_cast<int>(fio::nint(iv[1]));
  p.TSAMP = static_cast<float>(p.Numor);
  st.Bank_Number = 1;
  rpa_record(m, p);
  Write_Unit_Line(8, " -> Numor & Tsample: " + fio::write_I(p.Numor, 6) + fio::write_F(p.TSAMP, 8, 2));
  if (!read_text(m, n, h1, "first heading line") || !read_text(m, n, h2, "second heading line")) return false;
  st.Heading = h1;
  Listing(" => Numor: " + fio::write_I(p.Numor, 7) + " Title of experiment: " + text::fit(st.Title, 132));
  Listing(std::string(11, ' ') + text::fit(h1, 132));
  Listing(std::string(11, ' ') + text::fit(h2, 132) + "IO: " + fio::write_I(io, 5));
  if (!point_count_check(m, 400)) return false;
  std::vector<float> rec;
  if (!next_line(m, line)) return early_end(m, n, "before the first record of counts");
  if (!record_fields(m, n, line, {{7, 3}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}}, 1,
                     rec))
    return false;
  const float x0 = rec[0];
  std::copy(rec.begin() + 1, rec.end(), p.Y.begin());
  for (int j = 1; j < 40; ++j) {
    if (!next_line(m, line)) return early_end(m, n, std::to_string(10 * j) + " of 400 cells read");
    if (!record_fields(m, n, line, {{7, 3}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}, {6, 0}}, 1, rec))
      return false;
    std::copy(rec.begin(), rec.end(), p.Y.begin() + 10 * j);
  }
  p.Y[399] = p.Y[398];
  p.Y[0] = p.Y[1];
  p.Thmin = 2.0f * x0;
  p.Step = 0.2f;
  p.NPTS = 400;
  p.Thmax = p.Thmin + 79.8f;
  for (int i = 1; i <= 400; ++i) p.VAR[at(i)] = p.Y[at(i)];
  equal_steps(p);
  return true;
}

// ---- Ins 3: multicounter scan with numbered header -----------------------
bool read_ins3(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  Listing("  -> Parameters from *.dat file:");
  std::string line;
  std::vector<float> v;
  if (!read_text(m, n, line, "set count") || !record_fields(m, n, line, {{5, 0}}, 1, v)) return false;
  Listing("     Nset:" + fio::write_I(fio::nint(v[0]), 5));
  if (!read_text(m, n, line, "title line")) return false;
  const std::string t18 = text::fit(line.size() > 1 ? line.substr(1) : "", 18);
  const std::string t10 = text::fit(line.size() > 19 ? line.substr(19) : "", 10);
  st.Title = line.size() > 29 ? line.substr(29) : "";
  Listing(t18 + " " + t10 + " " + text::fit(st.Title, 72));
  if (!read_text(m, n, line, "run-number line")) return false;
  float iv[2];
  if (!read_line_values(line, iv) || std::abs(iv[0]) > 2.0e9f || std::abs(iv[1]) > 2.0e9f)
    return line_error(m, n, "two integers (a count and the run number) expected");
  p.Numor = static_cast<int>(fio::nint(iv[1]));
  Listing(fio::write_I(fio::nint(iv[0]), 8) + fio::write_I(p.Numor, 8));
  if (!read_text(m, n, line, "instrument line")) return false;
  std::vector<float> h;
  if (!record_fields(m, n, line, {{13, 0}, {9, 0}, {1, -1}}, 1, h)) return false;
  if (!record_fields(m, n, line.size() > 23 ? line.substr(23) : std::string(), {{8, 3}, {1, -1}}, 10, v)) return false;
  h.insert(h.end(), v.begin(), v.end());  // H1 .. H12
  p.Thmin = h[2];
  p.Step = h[8];
  p.TSAMP = h[11];
  {
    std::string echo = fio::write_F(h[0], 13, 0) + fio::write_F(h[1], 9, 0) + " ";
    for (int k = 2; k < 12; ++k) echo += fio::write_F(h[sz(k)], 8, 3) + " ";
    Listing(echo);
  }
  if (!read_text(m, n, line, "line of the number of points")) return false;
  if (!record_fields(m, n, line, {{4, 0}}, 1, v)) return false;
  if (std::abs(v[0]) > 1.0e9f) return line_error(m, n, "unreadable number of points");
  p.NPTS = static_cast<int>(v[0]);
  st.Title = line.size() > 4 ? line.substr(4) : "";
  Listing(fio::write_I(p.NPTS, 4) + " " + text::rtrim(st.Title));
  Listing(" -> Numor & Tsample: " + fio::write_I(p.Numor, 6) + fio::write_F(p.TSAMP, 8, 4));
  if (m.Rpa >= 1)
    if (std::ostream* o = fio::unit_stream(2)) {
      *o << "DATT " << fio::write_I(p.Numor, 8) << fio::write_I(1, 4) << fio::write_F(p.TSAMP, 12, 2);
      for (int k : {9, 10, 3, 4, 5, 6, 7}) *o << fio::write_F(h[sz(k)], 8, 3);
      *o << text::fit(st.Title, 132) << '\n';
    }
  Write_Unit_Line(8, " => Numor & Tsample: " + fio::write_I(p.Numor, 6) + fio::write_F(p.TSAMP, 8, 2));
  if (!header_step(m, n, p.Step) || !header_points(m, n, p.NPTS)) return false;
  // Every record holds ten pairs, the last one the remaining pairs.
  const int records = (p.NPTS + 9) / 10;
  Listing(" => Number of data lines: " + fio::write_I(records, 5));
  Listing("");
  p.Thmax = static_cast<float>(p.NPTS - 1) * p.Step + p.Thmin;
  if (!point_count_check(m, p.NPTS)) return false;
  if (!fixed_records(m, n, 10 * records, 10, {{2, 0}, {8, 0}}, v, "points")) return false;
  // The pairs of the last record beyond NPTS are kept as read.
  for (int i = p.NPTS + 1; i <= std::min(10 * records, m.Dims.MaxPOINT); ++i) {
    p.IWW[at(i)] = static_cast<int>(std::clamp<long long>(fio::nint(v[sz(2 * i - 2)]), -1000000, 1000000));
    p.Y[at(i)] = v[sz(2 * i - 1)];
  }
  std::vector<float> bank;
  if (!read_text(m, n, line, "closing line (bank number)") || !record_fields(m, n, line, {{10, 0}}, 1, bank))
    return false;
  if (std::abs(bank[0]) > 2.0e9f) return line_error(m, n, "unreadable bank number");
  st.Bank_Number = static_cast<int>(bank[0]);
  counter_points(p, v, 1.0f);
  return true;
}

// ---- Ins 4: range line, then ten intensities and ten sigmas by turns ------
bool read_ins4(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  std::string line;
  do {
    if (!next_line(m, line)) return early_end(m, n, "before the range line");
    line = text::ltrim(line.substr(0, std::min<std::size_t>(line.size(), 132)));
  } while (!line.empty() && line[0] == '!');
  float r[3] = {};
  if (!read_line_values(line, r)) return line_error(m, n, "the range Thmin, Step, Thmax expected");
  p.Thmin = r[0];
  p.Step = r[1];
  p.Thmax = r[2];
  if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.5f, p.NPTS) || !point_count_check(m, p.NPTS)) return false;
  const int pairs = p.NPTS / 10 + 1;
  std::vector<float> y, s, rec;
  for (int j = 0; j < pairs; ++j) {
    for (std::vector<float>* col : {&y, &s}) {
      if (!next_line(m, line))
        return early_end(m, n, std::to_string(j) + " of " + std::to_string(pairs) + " pairs of records read");
      if (!record_fields(m, n, line, {{8, col == &y ? 0 : 1}}, 10, rec)) return false;
      col->insert(col->end(), rec.begin(), rec.end());
    }
  }
  // Vanishing sigmas become 1.0, vanishing counts take those of the point
  // before (the first point: of the first point that has one).
  double sum = 0.0;
  for (int i = 1; i <= p.NPTS; ++i) {
    float& yi = y[at(i)];
    float& si = s[at(i)];
    if (si < 1.0e-5f) si = 1.0f;
    if (zero_rule(yi, 1.0e-5f, false)) {
      if (i > 1) {
        yi = y[at(i - 1)];
      } else {
        const auto f = std::find_if(y.begin(), y.begin() + p.NPTS, [](float c) { return c >= 1.0e-5f; });
        yi = f != y.begin() + p.NPTS ? *f : 1.0f;
      }
    }
    p.Y[at(i)] = yi;
    p.VAR[at(i)] = si * si;
    sum += p.VAR[at(i)] / yi;
  }
  p.Var_Scale = static_cast<float>(sum / p.NPTS);
  // The values of the last pair of records beyond NPTS are kept as read.
  for (int i = p.NPTS + 1; i <= std::min(10 * pairs, m.Dims.MaxPOINT); ++i) {
    p.Y[at(i)] = y[at(i)];
    p.VAR[at(i)] = s[at(i)];
  }
  equal_steps(p);
  rpa_record(m, p);
  return true;
}

// ---- Ins -4: dated sets of counts and monitors, dead-time corrected -------
bool read_ins_m4(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  std::string line;
  if (!read_text(m, n, line, "date and title line")) return false;
  const std::string code = line.substr(0, std::min<std::size_t>(line.size(), 5));
  Listing(text::fit(line.size() > 5 ? line.substr(5) : "", 56));
  const bool aug86 = code == "AUG86";
  if (!aug86 && code != "OCT85" && code != "FEB86") {
    Listing("     When was this data taken. OCT85,FEB86 or AUG86 ?");
    return line_error(m, n, "the date code '" + code + "' is none of OCT85, FEB86 and AUG86");
  }
  std::vector<float> v;
  if (!read_text(m, n, line, "line of the set count") || !record_fields(m, n, line, {{8, 0}, {8, 0}, {10, 0}}, 1, v))
    return false;
  const int sets = static_cast<int>(std::clamp(v[0], -1.0f, 1.0e6f));
  const float m0 = v[1];
  if (sets < 1) return line_error(m, n, "no set of points (set count " + std::to_string(sets) + ")");
  if (!(m0 > 0.0f)) return line_error(m, n, "the reference monitor is " + number_text(m0) + "; it must be positive");
  p.NPTS = 0;
  double vsum = 0.0;
  float first_step = 0.0f;
  for (int i = 1; i <= sets; ++i) {
    std::vector<float> s;
    if (!read_text(m, n, line, "set line") || !record_fields(m, n, line, {{8, 0}}, 6, s)) return false;
    const float x1 = s[0], step = s[1], x2 = s[2], t = s[3], bm = s[4], bc = s[5];
    int npts = 0;
    if (!header_range(m, n, x1, step, x2, 1.5f, npts)) return false;
    if (!(t > 0.0f)) return line_error(m, n, "the counting time is " + number_text(t) + "; it must be positive");
    p.Step = step;
    if (i == 1) {
      p.Thmin = x1;
      first_step = step;
    } else {
      // A later set starts at the last point of the one before, which its
      // first batch repeats; its own points follow.
      if (!fixed_records(m, n, npts, 1, {{24, -1}, {7, 0}, {1, -1}, {7, 0}}, v, "points of the first batch"))
        return false;
      const float last = p.TXV[at(p.NPTS)];
      if (step != first_step || std::abs(x1 - last) > 1.0e-3f * step) p.Const_Step = 0;
    }
    const int first = i == 1 ? 0 : 1;
    if (!point_count_check(m, p.NPTS + npts - first)) return false;
    for (int j = first; j < npts; ++j) {
      if (!next_line(m, line)) return early_end(m, n, "inside set " + std::to_string(i));
      if (!(aug86 ? record_fields(m, n, line, {{51, -1}, {10, 0}, {1, -1}, {10, 0}}, 1, v)
                  : record_fields(m, n, line, {{24, -1}, {7, 0}, {1, -1}, {7, 0}}, 1, v)))
        return false;
      const float c = aug86 ? v[1] : v[0], mk = aug86 ? v[0] : v[1];
      const int k = ++p.NPTS;
      p.TXV[at(k)] = x1 + step * static_cast<float>(j);
      const float r = c / t, dead = 1.0f - 2.4621e-6f * r, mon = mk - bm;
      if (!(mon > 0.0f))
        return bad_point(m, n, k, p.TXV[at(k)], "A net monitor of " + number_text(mon) + " (line " +
                                                    std::to_string(m.Data_Reader.Data_Line) + ")");
      if (!(dead > 0.0f))
        return bad_point(m, n, k, p.TXV[at(k)], "A count rate beyond the dead-time correction (factor " +
                                                    number_text(dead) + ", line " + std::to_string(m.Data_Reader.Data_Line) + ")");
      const float q = dead * t * mon / m0;
      p.VAR[at(k)] = (t * r) / (q * q);
      const float y = m0 * (r / dead - bc) / mon;
      p.Y[at(k)] = std::abs(y) < 0.01f ? 1.0f : y;
      vsum += p.VAR[at(k)] / p.Y[at(k)];
    }
  }
  if (p.NPTS < 2) return stop_closing(m, " Fewer than two points in the data file " + Data_File_Name(m, n));
  p.Thmax = p.TXV[at(p.NPTS)];
  p.Var_Scale = static_cast<float>(vsum / p.NPTS);
  rpa_record(m, p);
  return true;
}

// The heading's title line and its TSAMP keyword, listed after head.
bool heading_title(Control_File_Model& m, int n, const std::string& head) {
  auto& st = m.Data_Reader;
  Listing(" -> Heading of input data:");
  Listing("");
  if (!read_text(m, n, st.Title, "title")) return false;
  keyword_tsamp(st.Title, m.Pattern(n).TSAMP);
  Listing(head + text::fit(st.Title, 132));
  return true;
}

// ---- Ins 6: title, step, Thmin, monitors, pairs up to a -1000 record ------
bool read_ins6(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  if (!heading_title(m, n, "   ->   Title: ")) return false;
  Listing("");
  std::string line;
  std::vector<float> v;
  if (!read_text(m, n, line, "step line") || !record_fields(m, n, line, {{16, -1}, {8, 3}}, 1, v)) return false;
  p.Step = v[0];
  Listing("   ->    Step: " + fio::write_F(p.Step, 6, 3));
  if (!header_step(m, n, p.Step)) return false;
  if (!read_text(m, n, line, "Thmin line") || !record_fields(m, n, line, {{8, 3}}, 1, v)) return false;
  p.Thmin = v[0];
  Listing("   ->   Thmin: " + fio::write_F(p.Thmin, 8, 3));
  if (!read_text(m, n, line, "monitor line") || !record_fields(m, n, line, {{8, 0}}, 2, v)) return false;
  const float m1 = v[0];
  float m2 = v[1];
  if (m2 < 1.0f) {
    p.Var_Scale = 1.0f;
    m2 = m1;
  } else {
    p.Var_Scale = m1 / m2;
  }
  Listing("   -> Monitors: " + fio::write_F(m1, 8, 0) + fio::write_F(m2, 8, 0));
  if (!(p.Var_Scale > 0.0f) || !std::isfinite(p.Var_Scale))
    return line_error(m, n, "the monitors give the variance scale " + number_text(p.Var_Scale));
  const long long records = fio::nint(18.0 / static_cast<double>(p.Step));
  std::vector<float> pairs;
  int k = 0;
  for (long long j = 1; j <= records; ++j) {
    if (!next_line(m, line)) return early_end(m, n, "before the end record (first intensity -1000)");
    if (!record_fields(m, n, line, {{2, 0}, {6, 0}}, 10, v)) return false;
    if (std::abs(v[1] + 1000.0f) < 0.001f) break;
    // The last record before the end record may hold fewer than ten pairs.
    int present = 10;
    while (present > 0 && text::strip(field_of(line, sz(8 * (present - 1)), 8)).empty()) --present;
    if (!point_count_check(m, k + present)) return false;
    pairs.insert(pairs.end(), v.begin(), v.begin() + 2 * present);
    k += present;
    if (present < 10) {
      // Only the end record may follow a short one.
      if (!next_line(m, line)) return early_end(m, n, "before the end record (first intensity -1000)");
      if (!record_fields(m, n, line, {{2, 0}, {6, 0}}, 10, v)) return false;
      if (!(std::abs(v[1] + 1000.0f) < 0.001f))
        return line_error(m, n, "the end record (first intensity -1000) expected after a record of fewer than ten pairs");
      break;
    }
  }
  p.NPTS = k;
  if (p.NPTS < 2) return stop_closing(m, " Fewer than two points in the data file " + Data_File_Name(m, n));
  p.Thmax = p.Thmin + p.Step * static_cast<float>(p.NPTS - 1);
  counter_points(p, pairs, p.Var_Scale);
  rpa_record(m, p);
  return true;
}

// ---- Ins 7: NPTS, TSAMP and title, then triplets x, y, sigma -------------
bool read_ins7(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  std::string line;
  std::vector<float> v;
  if (!read_text(m, n, line, "header line") || !record_fields(m, n, line, {{5, 0}, {1, -1}, {5, 0}}, 1, v)) return false;
  if (std::abs(v[0]) > 1.0e9f) return line_error(m, n, "unreadable number of points");
  const int promised = static_cast<int>(v[0]);
  p.TSAMP = v[1];
  st.Title = line.size() > 12 ? line.substr(12, 72) : "";
  if (promised < 2) return line_error(m, n, "the number of points is " + std::to_string(promised) + "; at least 2 are needed");
  if (!point_count_check(m, promised)) return false;
  int got = 0;
  if (!fixed_records(m, n, promised, 5, {{7, 2}, {1, -1}, {8, 1}, {1, -1}, {5, 1}}, v, "points", &got)) return false;
  if (got < promised) short_data_warning(m, n, got, promised, "its header line");
  if (got < 2) return stop_closing(m, " Fewer than two points in the data file " + Data_File_Name(m, n));
  p.NPTS = got;
  p.Const_Step = 0;
  double sum = 0.0;
  for (int i = 1; i <= p.NPTS; ++i) {
    p.TXV[at(i)] = v[sz(3 * i - 3)];
    p.Y[at(i)] = v[sz(3 * i - 2)];
    const float s = v[sz(3 * i - 1)];
    p.VAR[at(i)] = 0.5f * s * s;  // half the square of the sigma column
    sum += p.VAR[at(i)] / std::max(p.Y[at(i)], 0.001f);
  }
  p.Thmin = p.TXV[0];
  p.Step = p.TXV[1] - p.TXV[0];
  p.Thmax = p.TXV[at(p.NPTS)];
  p.Var_Scale = static_cast<float>(sum / p.NPTS);
  rpa_record(m, p);
  return true;
}

// ---- Ins 11: four headings, range, pairs (time, count) five to a record ---
bool read_ins11(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  if (!heading_title(m, n, "   -> ")) return false;
  std::string line;
  for (int k = 2; k <= 4; ++k) {
    if (!read_text(m, n, line, "heading lines")) return false;
    if (k == 2) st.Heading = line;
    Listing("   -> " + text::fit(line, 132));
  }
  float r[3] = {};
  if (!free_values(m, n, r, "range (Thmin, Step, Thmax)")) return false;
  p.Thmin = r[0];
  p.Step = r[1];
  p.Thmax = r[2];
  if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.5f, p.NPTS)) return false;
  Listing("   -> THMIN,STEP,THMAX, NPTS: " + fio::write_F(p.Thmin, 10, 4) + fio::write_F(p.Step, 10, 4) +
          fio::write_F(p.Thmax, 10, 4) + fio::write_I(p.NPTS, 8));
  if (!point_count_check(m, p.NPTS)) return false;
  std::vector<float> v;
  const int first_line = m.Data_Reader.Data_Line + 1;
  if (!fixed_records(m, n, p.NPTS, 5, {{6, 0}, {10, 0}}, v, "points")) return false;
  // The counting times, a work column of this read.
  std::vector<float> times(sz(p.NPTS));
  double total = 0.0;
  for (int i = 1; i <= p.NPTS; ++i) {
    times[at(i)] = v[sz(2 * i - 2)];
    if (!(times[at(i)] >= 1.0e-6f))
      return stop_closing(m, " Zero time in *.DAT (data file " + Data_File_Name(m, n) + ", line " +
                                 std::to_string(first_line + (i - 1) / 5) + ", point " + std::to_string(i) + ")");
    total += times[at(i)];
  }
  const float t0 = static_cast<float>(total / p.NPTS);
  for (int i = 1; i <= p.NPTS; ++i) {
    p.Y[at(i)] = t0 * v[sz(2 * i - 1)] / times[at(i)];
    p.VAR[at(i)] = p.Y[at(i)];
  }
  equal_steps(p);
  Listing(" => Variable time data collection, Normalizing Time: " + fio::write_F(t0, 10, 4));
  return true;
}

// ---- Ins 14: ISIS multi-bank time-of-flight file --------------------------
bool read_ins14(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  std::string line;
  const auto bank_line = [](const std::string& l) { return l.compare(0, 4, "BANK") == 0; };
  const auto heading_value = [&](const std::string& text, float& out, const char* what) {
    float t = 0.0f;
    if (!read_line_values(text, std::span<float>(&t, 1))) return line_error(m, n, std::string("unreadable ") + what);
    out = t;
    return true;
  };
  if (!st.Data_File_Open) {
    st.fac_y = 1000.0f;
    st.Instrument.clear();
    if (!read_text(m, n, st.Title, "title")) return false;
    st.Title = st.Title.substr(0, std::min<std::size_t>(st.Title.size(), 132));
    float t = -1.0f;
    const auto g = st.Title.find("T="), k = st.Title.rfind('K');
    if (g != std::string::npos && k != std::string::npos && k > g + 2) {
      float tt = 0.0f;
      if (read_line_values(st.Title.substr(g + 2, std::min<std::size_t>(k - g - 2, 14)), std::span<float>(&tt, 1))) {
        t = tt;
        p.TSAMP = t;
      }
    }
    Listing(" -> Format ISIS multi-bank ");
    Listing(" -> Title: " + text::fit(st.Title, 132));
    if (t > 0.0f) Listing(" -> Temperature read in Kelvin:" + fio::write_F(p.TSAMP, 8, 2));
    for (;;) {
      if (!next_line(m, line)) return early_end(m, n, "inside the heading (no BANK line)");
      line = line.substr(0, std::min<std::size_t>(line.size(), 132));
      if (bank_line(line)) break;
      if (const auto q = line.find("fac_y"); q != std::string::npos) {
        if (!heading_value(line.substr(q + 5), st.fac_y, "factor after fac_y")) return false;
        if (!(st.fac_y > 0.0f) || !std::isfinite(st.fac_y))
          return line_error(m, n, "the factor after fac_y is " + number_text(st.fac_y) + "; it must be positive");
      }
      if (const auto q = line.find("Instrument:"); q != std::string::npos)
        st.Instrument = text::rtrim(text::ltrim(line.substr(q + 11)));
      if (line.find("Run number :") != std::string::npos && !st.Instrument.empty()) {
        const auto q = line.find(st.Instrument);
        if (q != std::string::npos) {
          float r = 0.0f;
          if (!heading_value(line.substr(q + st.Instrument.size()), r, "run number")) return false;
          if (std::abs(r) > 2.0e9f) return line_error(m, n, "unreadable run number");
          p.Numor = static_cast<int>(r);
        }
      }
      if (const auto q = line.find("TEMP2"); q != std::string::npos) {
        if (!heading_value(line.substr(q + 5), p.TSAMP, "temperature after TEMP2")) return false;
      } else {
        keyword_tsamp(line, p.TSAMP);
      }
      Listing(" -> COMMENT: " + line);
    }
    // The first BANK line of the file decides the binning of all its banks.
    st.Title = line;
    st.Ralf_Mode = line.find("RALF") != std::string::npos;
  }
  p.Const_Step = 0;
  p.Var_Scale = 1.0f;
  if (st.Ralf_Mode) {
    Listing(" => Input Data for RALF binning type are internally modified");
    Listing("    Intensities and Standard deviations are trasformed as:");
    Listing("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
    Listing("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
  }
  const int first_line = st.Data_Line + 1;
  int mpts = 0, c = 0;
  double d = 0.0, vsum = 0.0;
  while (next_line(m, line)) {
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (bank_line(line)) break;
    float xys[3];
    if (!read_line_values(line, xys)) {
      Run_Model::Write_Screen_Line(m, " Error reading a profile DATA file:");
      return stop_closing(m, " Program interrupted (data file " + Data_File_Name(m, n) + ", line " +
                                 std::to_string(st.Data_Line) + ": three numbers x, y, sigma expected)");
    }
    const float x = xys[0], y = xys[1], s = xys[2];
    if ((p.Tof_Range_Min > 1.0f && x < p.Tof_Range_Min) || (p.Tof_Range_Max > 1.0f && x > p.Tof_Range_Max)) continue;
    if (std::abs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) break;
    if (!point_count_check(m, mpts + 1)) return false;
    ++mpts;
    p.TXV[at(mpts)] = x;
    float yy = st.fac_y * y, v = (st.fac_y * s) * (st.fac_y * s);
    vsum += v;
    if (v < 1.0e-5f) v = st.fac_y;
    if (zero_rule(yy, 1.0e-5f, false)) {
      yy = 1.0e-5f;
      v = st.fac_y;
    }
    p.Y[at(mpts)] = yy;
    p.VAR[at(mpts)] = v;
    if (!st.Ralf_Mode) p.IWW[at(mpts)] = static_cast<int>(std::clamp<long long>(fio::nint(yy / v), 1, 1000000));
    if (mpts >= 2) {
      ++c;
      d += p.TXV[at(mpts)] - p.TXV[at(mpts - 1)];
    }
  }
  if (mpts == 0)
    return stop_closing(m, " No point for pattern " + std::to_string(n) + " in the data file " + Data_File_Name(m, n) +
                               " (from line " + std::to_string(first_line) + ")");
  if (st.Ralf_Mode) {
    for (int i = 1; i <= c; ++i) {
      const float w = p.TXV[at(i + 1)] - p.TXV[at(i)];
      if (!(w > 0.0f))
        return bad_point(m, n, i, p.TXV[at(i)], "A time of flight that does not increase (no bin width)");
      p.Y[at(i)] /= w;
      p.VAR[at(i)] = p.VAR[at(i)] / w / w;
      p.IWW[at(i)] = static_cast<int>(std::clamp<long long>(fio::nint(p.Y[at(i)] / p.VAR[at(i)]), 1, 1000000));
    }
    --c;
  }
  if (c < 1)
    return stop_closing(m, " A bank of fewer than two points in the data file " + Data_File_Name(m, n) + " (from line " +
                               std::to_string(first_line) + ")");
  p.Step = static_cast<float>(d / c);
  p.Thmin = p.TXV[0];
  p.NPTS = c + 1;
  p.Thmax = p.TXV[at(p.NPTS)];
  Listing("    Sum of variances: " + fio::write_E(vsum, 14, 6));
  if (vsum < 1.0e-5) {
    for (int i = 1; i <= p.NPTS; ++i) p.VAR[at(i)] = p.Y[at(i)];
    p.Var_Scale = 1.0f;
    Listing("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  } else {
    double s = 0.0;
    for (int i = 1; i <= p.NPTS; ++i) s += static_cast<double>(p.Y[at(i)]) * p.Y[at(i)] / p.VAR[at(i)];
    Listing("    Maximum R-expected: " + fio::write_F(100.0 * std::sqrt(p.NPTS / s), 12, 4));
  }
  return true;
}

// ---- Ins 10: x, y, sigma per line, optional XYDATA heading ---------------
bool data_line_error(Control_File_Model& m) {
  Run_Model::Write_Screen_Line(m, " Error reading a profile DATA file:");
  for (int k = 0; k < SU::FindFMT_Message.nlines; ++k) Run_Model::Write_Screen_Line(m, SU::FindFMT_Message.txt[at(k + 1)]);
  return stop_closing(m, " Program interrupted");
}

// Ins 10: the points read re-sampled at the constant step h by natural cubic
// splines; the abscissae become those of the grid.
bool resample_at_constant_step(Control_File_Model& m, Pattern_Record& p, float h, const std::string& file) {
  const int m0 = p.NPTS;
  if (!(h > 0.0f)) return stop_closing(m, " Interpolation step not positive in the data file: " + file);
  p.NPTS = static_cast<int>((p.TXV[at(m0)] - p.TXV[0]) / h + 1.05f);
  p.Step = h;
  if (!point_count_check(m, p.NPTS)) return false;
  const std::span<const float> xs(p.TXV.data(), static_cast<std::size_t>(m0));
  for (std::vector<float>* col : {&p.Y, &p.VAR}) {
    std::vector<float> y2;
    TELK_Math_General::Spline(xs, std::span<const float>(col->data(), static_cast<std::size_t>(m0)), m0, 9.9e32f,
                              9.9e32f, y2);
    std::vector<float> out(static_cast<std::size_t>(p.NPTS));
    for (int j = 1; j <= p.NPTS; ++j) {
      float v = 0.0f;
      TELK_Math_General::Splint(xs, std::span<const float>(col->data(), static_cast<std::size_t>(m0)), y2, m0,
                                p.TXV[0] + static_cast<float>(j - 1) * h, v);
      out[at(j)] = std::max(1.0f, v);
    }
    std::copy(out.begin(), out.end(), col->begin());
  }
  p.Thmax = p.Thmin + static_cast<float>(p.NPTS - 1) * p.Step;
  // The re-sampled intensities lie on the grid: so do their abscissae.
  equal_steps(p);
  return true;
}

bool read_ins10(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto& st = m.Data_Reader;
  const std::string file = Data_File_Name(m, n);
  st.fac_x = 1.0f;
  st.fac_y = 1.0f;
  int inter = 0;
  float inter_step = 0.0f;
  int lines = 1;
  const std::string early_end = " End of file in the heading of the data file: " + file;
  if (fio::read_line(Data_Unit, st.Title) != 0) return stop_closing(m, early_end);
  p.Const_Step = 0;
  std::string line;
  if (st.Title.compare(0, 6, "XYDATA") == 0) {
    Listing(" => Heading of input data file X,Y,sigma");
    Listing("");
    for (int k = 0; k < 5; ++k) {
      if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, early_end);
      Listing(" -> " + text::fit(line, 132));
      ++lines;
      if (line.compare(0, 5, "INTER") == 0) {
        fio::backspace_unit(Data_Unit);
        SU::Init_FindFMT(lines - 2);
        std::string fmt;
        SU::FindFMT(Data_Unit, line, "5ffif", fmt);
        if (SU::FindFMT_Status != 0) return data_line_error(m);
        std::string word;
        const auto r = fio::Format::parse(fmt).read({line}, {&word, &st.fac_x, &st.fac_y, &inter, &inter_step});
        if (r.status != 0) return data_line_error(m);
        if (st.fac_x <= 0.0f) st.fac_x = 1.0f;
        if (st.fac_y <= 0.0f) st.fac_y = 1.0f;
        Listing(" -> Input X-values multiplied internally by " + fio::write_F(st.fac_x, 12, 4));
        Listing(" -> Input Y & Sigma-values multiplied internally by " + fio::write_F(st.fac_y, 12, 4));
      } else if (line.compare(0, 4, "TEMP") == 0) {
        float t = 0.0f;
        if (!read_line_values(line.size() > 4 ? line.substr(4, 76) : "", std::span<float>(&t, 1)))
          return stop_closing(m, " Unreadable temperature on the TEMP line of the data file: " + file);
        p.TSAMP = t;
        st.Bank_Number = 1;
        p.Numor = 1;
        rpa_record(m, p);
      }
    }
    // Up to the first line that holds two numbers.
    for (;;) {
      if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, " No data lines in the data file: " + file);
      ++lines;
      float xy[2];
      if (read_line_values(line, xy)) {
        fio::backspace_unit(Data_Unit);
        --lines;
        break;
      }
    }
  } else {
    Listing(" -> No recognizable heading in input data file X,Y,sigma");
    Listing("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    Listing(" -> COMMENT: " + text::fit(st.Title, 132));
    for (int k = 2; k <= 6; ++k) {
      if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, early_end);
      ++lines;
      keyword_tsamp(line, p.TSAMP);
      Listing(" -> COMMENT: " + text::fit(line, 132));
    }
  }
  if (inter == 1 || inter == 2) {
    Listing((inter == 1 ? " -> Internal interpolation for constant STEP =" : " -> XY-DATA are supplied with constant STEP =") +
            fio::write_F(inter_step, 9, 5));
    p.Const_Step = 1;
  }
  int c = 0, mpts = 0;
  double d = 0.0, vsum = 0.0, scale = 0.0;
  SU::Init_FindFMT(lines);
  for (int k = 0; k < m.Dims.MaxPOINT; ++k) {
    std::string fmt;
    SU::FindFMT(Data_Unit, line, "fff", fmt);
    if (SU::FindFMT_Status == -1) break;
    if (SU::FindFMT_Status != 0) return data_line_error(m);
    float x = 0.0f, y = 0.0f, s = 0.0f;
    if (fio::Format::parse(fmt).read({line}, {&x, &y, &s}).status != 0) return data_line_error(m);
    if ((p.Tof_Range_Min > 1.0f && x < p.Tof_Range_Min) || (p.Tof_Range_Max > 1.0f && x > p.Tof_Range_Max) ||
        (std::abs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f))
      continue;
    ++mpts;
    if (!std::isfinite(x)) return bad_point(m, n, mpts, x, "An x value that is not a number");
    if (std::isinf(y)) return bad_point(m, n, mpts, x, std::string("A count of ") + (y > 0 ? "Inf" : "-Inf"));
    if (!std::isfinite(s)) return bad_point(m, n, mpts, x, "A standard deviation that is not finite");
    p.TXV[at(mpts)] = st.fac_x * x;
    float v = (st.fac_y * s) * (st.fac_y * s);
    vsum += v;
    if (v < 1.0e-5f) v = 1.0f;
    float yy = st.fac_y * y;
    if (zero_rule(yy, 1.0e-5f, false)) {
      p.Y[at(mpts)] = 1.0e-5f;
      p.VAR[at(mpts)] = 1.0f;
      yy = 1.0e-5f;
      v = 1.0f;
    } else {
      p.Y[at(mpts)] = yy;
      p.VAR[at(mpts)] = v;
    }
    scale += v / std::max(yy, 0.001f);
    if (mpts >= 2) {
      ++c;
      d += p.TXV[at(mpts)] - p.TXV[at(mpts - 1)];
    }
  }
  if (mpts < 2)
    return stop_closing(m, " Fewer than two data points in the file: " + file);
  p.Thmin = p.TXV[0];
  p.NPTS = c + 1;
  p.Thmax = p.TXV[at(p.NPTS)];
  if (vsum < 1.0e-5) {
    for (int i = 1; i <= p.NPTS; ++i) p.VAR[at(i)] = p.Y[at(i)];
    p.Var_Scale = 1.0f;
  } else {
    p.Var_Scale = static_cast<float>(scale / p.NPTS);
  }
  if (inter == 0) {
    p.Step = static_cast<float>(d / c);
    if (!(p.Step > 0.0f))
      return stop_closing(m, " The x values of the data file " + file + " do not increase (mean step " +
                                 number_text(p.Step) + ")");
    return true;
  }
  return resample_at_constant_step(m, p, inter_step, file);
}

// ---- Ins 9: UXD file ------------------------------------------------------
bool read_ins9(Control_File_Model& m, int n) {
  namespace PS = TELK_Pattern_Files::scan;
  Pattern_Record& p = m.Pattern(n);
  const std::string refused = " Error on Socabim UXD Intensity file, check your instr parameter! ";
  Listing("");
  Listing(" => Reading intensity in a UXD file, the heading of the file is written below:");
  Listing("");
  std::string line;
  bool x_column = false, cps = false;
  float step_time = 1.0f;
  int promised = -1;  // _STEPCOUNT
  // The value after the first "=", when there is one.
  auto value = [&](float& v) {
    const auto e = line.find('=');
    if (e == std::string::npos) return false;
    float t = 0.0f;
    if (!read_line_values(line.substr(e + 1), std::span<float>(&t, 1))) return false;
    v = t;
    return true;
  };
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, refused);
    line = line.substr(0, std::min<std::size_t>(line.size(), 132));
    if (const auto t = line.find("TSAMP"); t != std::string::npos) {
      float v = 0.0f;
      const bool ok = read_line_values(line.substr(t + 5), std::span<float>(&v, 1));
      p.TSAMP = ok ? v : 0.0f;
      if (!ok) return stop_closing(m, refused);
    }
    Listing("    " + text::rtrim(line));
    const bool marker = line.rfind("_COUNTS", 0) == 0 || line.rfind("_CPS", 0) == 0 ||
                        line.rfind("_2THETACOUNTS", 0) == 0 || line.rfind("_2THETACPS", 0) == 0;
    if (marker) {
      x_column = line.rfind("_2THETA", 0) == 0;
      cps = line.rfind("_2THETACPS", 0) == 0 || line.rfind("_CPS", 0) == 0;
      if (line.find('=') != std::string::npos && fio::read_line(Data_Unit, line) != 0)
        return stop_closing(m, refused);
      break;
    }
    if (line.rfind("2THETA ", 0) == 0 || line.rfind("_START", 0) == 0) {
      value(p.Thmin);
    } else if (line.rfind("_STEPSIZE", 0) == 0) {
      value(p.Step);
    } else if (line.rfind("_STEPTIME", 0) == 0) {
      value(step_time);
    } else if (line.rfind("_STEPCOUNT", 0) == 0) {
      float c = 0.0f;
      if (value(c)) {
        if (!std::isfinite(c) || std::abs(c) > 1.0e9f) return header_error(m, n, "unreadable _STEPCOUNT");
        p.NPTS = static_cast<int>(c);
        if (!header_points(m, n, p.NPTS) || !point_count_check(m, p.NPTS)) return false;
        promised = p.NPTS;
      }
    }
  }
  if (!header_step(m, n, p.Step)) return false;
  if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, refused);
  const char sep = PS::uxd_separator(line);
  fio::backspace_unit(Data_Unit);
  int per_line = 0;
  if (sep) {
    const int s = static_cast<int>(std::count(line.begin(), line.end(), sep));
    per_line = x_column ? s : s + 1;
  }
  int np = 0;
  std::vector<float> v;
  while (fio::read_line(Data_Unit, line) == 0) {
    bool bad = false;
    PS::uxd_values(line, sep, v, &bad);
    const int want = sep ? per_line + (x_column ? 1 : 0) : static_cast<int>(text::words_of(line).size());
    if (bad || want < (x_column ? 2 : 1) || static_cast<int>(v.size()) < want) break;
    const int first = x_column ? 1 : 0;
    if (np + want - first > m.Dims.MaxPOINT) return point_count_check(m, np + want - first);
    for (int k = first; k < want; ++k) p.Y[static_cast<std::size_t>(np++)] = v[static_cast<std::size_t>(k)];
  }
  if (promised > 0) short_data_warning(m, n, np, promised, "its _STEPCOUNT");
  p.NPTS = np;
  p.Thmax = p.Thmin + static_cast<float>(np - 1) * p.Step;
  for (int i = 1; i <= np; ++i) {
    float& y = p.Y[at(i)];
    if (cps) y *= step_time;
    p.VAR[at(i)] = y;
    if (zero_rule(y, 1.0e-5f, true)) {
      if (std::isnan(y)) y = 0.0f;
      p.VAR[at(i)] = 1.0f;
    }
  }
  for (std::size_t i = static_cast<std::size_t>(std::max(np, 0)); i < p.VAR.size(); ++i)
    if (!(p.VAR[i] > 1.0e-5f)) p.VAR[i] = 1.0f;
  equal_steps(p);
  return true;
}

// ---- Ins 12: GSAS file -----------------------------------------------------
// Groups of fixed-column fields (width, implied decimals), per_record groups
// to a record, into out (group after group).  False at a read error or the
// end of the file, with the values read so far kept; whole groups read in
// got.
struct Field {
  int width, decimals;
};
bool read_fixed(int groups, int per_record, std::initializer_list<Field> layout, std::vector<float>& out, int& got) {
  out.assign(static_cast<std::size_t>(groups) * layout.size(), 0.0f);
  std::string line;
  std::size_t k = 0;
  got = 0;
  for (int g = 0; g < groups;) {
    if (fio::read_line(Data_Unit, line) != 0) return false;
    std::size_t c = 0;
    for (int r = 0; r < per_record && g < groups; ++r, ++g) {
      for (const Field& f : layout) {
        const std::string field = c < line.size() ? line.substr(c, static_cast<std::size_t>(f.width)) : std::string();
        if (!fio::read_F(field, f.decimals, out[k])) return false;
        ++k;
        c += static_cast<std::size_t>(f.width);
      }
      got = g + 1;
    }
  }
  return true;
}

// The data of a bank that ends early end with the last point read.
void gsas_short(Control_File_Model& m, int n, int got) {
  Pattern_Record& p = m.Pattern(n);
  short_data_warning(m, n, got, p.NPTS, "its BANK line (NCHAN)");
  p.NPTS = std::min(p.NPTS, got);
}

// The BANK line: the next line of an open file, else the first BANK line
// within the first seven lines, which are listed.
bool gsas_bank_line(Control_File_Model& m, const std::string& file, std::string& line) {
  namespace PS = TELK_Pattern_Files::scan;
  if (m.Data_Reader.Data_File_Open) {
    if (fio::read_line(Data_Unit, line) != 0) return stop_closing(m, " No further BANK in the GSAS file: " + file);
    return true;
  }
  Listing("");
  Listing(" => Heading of GSAS file:");
  for (int k = 0; k < 7 && fio::read_line(Data_Unit, line) == 0; ++k) {
    Listing("    " + text::fit(line, 80));
    if (PS::gsas_is_bank(line)) return true;
  }
  return stop_closing(m, " => Error in the input GSAS-file: BANK not found!");
}

// The items of the BANK line, listed: number, points, records, BINTYP and
// coefficients (kept in the reader's state) and the data type.
bool gsas_bank_items(Control_File_Model& m, const std::string& file, const std::string& bank_line, int& nchan,
                     std::string& dattyp) {
  namespace PS = TELK_Pattern_Files::scan;
  auto& st = m.Data_Reader;
  const std::string line = text::fit(bank_line, 80);
  const auto items = PS::gsas_bank_fields(line);
  Listing(" => Number of items read in BANK line: " + fio::write_I(static_cast<long long>(items.size()), 2));
  if (items.size() < 3) return stop_closing(m, " A BANK line of fewer than three items in the GSAS file: " + file);
  float v[3];
  for (int k = 0; k < 3; ++k)
    if (!read_line_values(std::string(items[static_cast<std::size_t>(k)]), std::span<float>(&v[k], 1)))
      return stop_closing(m, " Unreadable BANK line in the GSAS file: " + file);
  const int ibank = static_cast<int>(v[0]), nrec = static_cast<int>(v[2]);
  nchan = static_cast<int>(v[1]);
  if (items.size() > 3) st.Gsas_Bintyp = text::rtrim(std::string(items[3]).substr(0, 8));
  for (std::size_t k = 4; k < 8 && k < items.size(); ++k)
    read_line_values(std::string(items[k]), std::span<float>(&st.Gsas_Coeffs[k - 4], 1));
  dattyp = items.size() > 8 ? text::rtrim(std::string(items[8]).substr(0, 8)) : "STD";
  Listing(" -> IBANK,NCHAN,NREC: " + fio::write_I(ibank, 5) + fio::write_I(nchan, 5) + fio::write_I(nrec, 5));
  Listing(" -> BINTYP          : " + text::fit(st.Gsas_Bintyp, 8));
  std::string co;
  for (float c : st.Gsas_Coeffs) co += fio::write_F(c, 14, 3);
  Listing(" -> COEFFS          : " + co);
  Listing(" -> DATTYP          : " + text::fit(dattyp, 8));
  return true;
}

// STD: counts ten a record (with their numbers of counters for a job of
// constant wavelength), the variance the counts over the counters.
bool gsas_std_data(Control_File_Model& m, int n, float d) {
  Pattern_Record& p = m.Pattern(n);
  const auto& co4 = m.Data_Reader.Gsas_Coeffs;
  std::vector<float> v3;
  p.Const_Step = 1;
  if (m.Data_Reader.Gsas_Bintyp != "CONST") return stop_closing(m, " => Only BINTYP=CONST is allowed for standard data");
  p.Thmin = co4[0] / d;
  p.Step = co4[1] / d;
  if (!header_step(m, n, p.Step)) return false;
  int got = 0;
  if (p.Job < 0) {
    read_fixed(p.NPTS, 10, {{8, 0}}, v3, got);
    gsas_short(m, n, got);
    std::copy(v3.begin(), v3.begin() + p.NPTS, p.Y.begin());
    std::fill(p.IWW.begin(), p.IWW.end(), 1);
  } else {
    if (!read_fixed(p.NPTS, 10, {{2, 0}, {6, 0}}, v3, got)) fio::backspace_unit(Data_Unit);
    gsas_short(m, n, got);
    for (int i = 1; i <= p.NPTS; ++i) {
      p.IWW[at(i)] = static_cast<int>(v3[static_cast<std::size_t>(2 * (i - 1))]);
      p.Y[at(i)] = v3[static_cast<std::size_t>(2 * i - 1)];
    }
  }
  p.Thmax = p.Thmin + static_cast<float>(p.NPTS - 1) * p.Step;
  for (int i = 1; i <= p.NPTS; ++i) {
    if (zero_rule(p.Y[at(i)], 1.0e-5f, true)) p.Y[at(i)] = 1.0f;
    if (p.IWW[at(i)] == 0) p.IWW[at(i)] = 1;
    p.VAR[at(i)] = p.Y[at(i)] / static_cast<float>(p.IWW[at(i)]);
  }
  equal_steps(p);
  p.Var_Scale = 1.0f;
  return true;
}

// ESD: counts and their sigma, five pairs a record.
bool gsas_esd_data(Control_File_Model& m, int n, float d) {
  Pattern_Record& p = m.Pattern(n);
  const auto& co4 = m.Data_Reader.Gsas_Coeffs;
  std::vector<float> v3;
  double sum = 0.0;
  if (m.Data_Reader.Gsas_Bintyp != "CONST") return stop_closing(m, " => Only BINTYP=CONST is allowed for ESD data");
  p.Thmin = co4[0] / d;
  p.Const_Step = 1;
  p.Step = co4[1] / d;
  if (!header_step(m, n, p.Step)) return false;
  int got = 0;
  if (!read_fixed(p.NPTS, 5, {{8, 0}, {8, 0}}, v3, got)) fio::backspace_unit(Data_Unit);
  gsas_short(m, n, got);
  p.Thmax = p.Thmin + static_cast<float>(p.NPTS - 1) * p.Step;
  for (int i = 1; i <= p.NPTS; ++i) {
    p.Y[at(i)] = v3[static_cast<std::size_t>(2 * (i - 1))];
    const float sg = v3[static_cast<std::size_t>(2 * i - 1)];
    p.VAR[at(i)] = sg * sg;
    sum += p.VAR[at(i)] / std::max(p.Y[at(i)], 0.001f);
  }
  equal_steps(p);
  p.Var_Scale = static_cast<float>(sum / p.NPTS);
  return true;
}

// ALT: time of flight in 32nds, counts and sigma, four points a record;
// RALF counts are per bin width, one point fewer.
bool gsas_alt_data(Control_File_Model& m, int n, const std::string& file) {
  Pattern_Record& p = m.Pattern(n);
  const auto& st = m.Data_Reader;
  const auto& co4 = st.Gsas_Coeffs;
  std::vector<float> v3;
  double sum = 0.0;
  const bool ralf = st.Gsas_Bintyp == "RALF";
  if (!ralf && st.Gsas_Bintyp != "CONST")
    return stop_closing(m, " => Only BINTYP=RALF or CONST is allowed for ALT data");
  if (ralf) {
    p.Const_Step = 0;
    for (const char* l : {" => Input Data for format RALF are internally modified",
                          " => The format of the triplets TOF,Y,Sigma is read as", "                FMT = 4(F8.0,F7.4,F5.4)",
                          "    The input TOF is divided by 32 and then ",
                          "    Intensities and Standard deviations are trasformed as:",
                          "          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))",
                          "          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))"})
      Listing(l);
  } else {
    p.Const_Step = 1;
  }
  int got = 0;
  if (!read_fixed(p.NPTS, 4, {{8, 0}, {7, 4}, {5, 2}}, v3, got)) fio::backspace_unit(Data_Unit);
  gsas_short(m, n, got);
  if (p.NPTS < 1) return stop_closing(m, " No point was read from the data file " + file);
  for (int i = 1; i <= p.NPTS; ++i) {
    const std::size_t b = static_cast<std::size_t>(3 * (i - 1));
    p.TXV[at(i)] = v3[b] * 0.03125f;
    p.Y[at(i)] = v3[b + 1];
    p.VAR[at(i)] = v3[b + 2];
  }
  if (ralf) {
    if (p.NPTS < 2) return stop_closing(m, " A RALF bank of one point in the GSAS file: " + file);
    for (int i = 1; i <= p.NPTS - 1; ++i) {
      const float dt = p.TXV[at(i + 1)] - p.TXV[at(i)];
      if (dt == 0.0f) return stop_closing(m, " Equal times of flight in the RALF bank of the GSAS file: " + file);
      p.Y[at(i)] = 1000.0f * p.Y[at(i)] / dt;
      const float sg = 1000.0f * p.VAR[at(i)] / dt;
      p.VAR[at(i)] = sg * sg;
      sum += p.VAR[at(i)] / std::max(p.Y[at(i)], 0.001f);
    }
    p.Var_Scale = static_cast<float>(sum / p.NPTS);
    p.NPTS -= 1;
    p.Thmin = co4[0] * 0.03125f;
    p.Step = co4[1] * 0.03125f;
  } else {
    for (int i = 1; i <= p.NPTS; ++i) {
      p.VAR[at(i)] = p.VAR[at(i)] * p.VAR[at(i)];
      sum += p.VAR[at(i)] / std::max(p.Y[at(i)], 0.001f);
    }
    p.Var_Scale = static_cast<float>(sum / p.NPTS);
    p.Thmin = co4[0];
    p.Step = co4[1];
  }
  if (!header_step(m, n, p.Step)) return false;
  p.Thmax = p.TXV[at(p.NPTS)];
  return true;
}

bool read_ins12(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const std::string file = Data_File_Name(m, n);
  std::string line;
  if (!gsas_bank_line(m, file, line)) return false;
  int nchan = 0;
  std::string dattyp;
  if (!gsas_bank_items(m, file, line, nchan, dattyp)) return false;
  if (nchan < 1) return stop_closing(m, " A bank of no point (NCHAN 0) in the GSAS file: " + file);
  if (!point_count_check(m, nchan)) return false;
  p.NPTS = nchan;
  const float d = p.Job < 0 ? 1.0f : 100.0f;
  if (dattyp == "STD") return gsas_std_data(m, n, d);
  if (dattyp == "ESD") {
    if (!gsas_esd_data(m, n, d)) return false;
  } else if (dattyp == "ALT") {
    if (!gsas_alt_data(m, n, file)) return false;
  }
  if (p.Tof_Range_Min > 1.0f && p.Tof_Range_Max > 1.0f &&
      detail::keep_time_of_flight_range(p) == 0)
    return stop_closing(m, " The time-of-flight range keeps no point of the GSAS file: " + file);
  return true;
}

// ---- Ins 13: PANalytical files by extension ------------------------------
// Counts as variances; a zero, negative or NaN count (NaN read as 0) has the
// variance 1.
void counts_variances(Pattern_Record& p) {
  for (int i = 1; i <= p.NPTS; ++i) {
    float& y = p.Y[at(i)];
    p.VAR[at(i)] = y;
    if (zero_rule(y, 1.0e-5f, true)) {
      if (std::isnan(y)) y = 0.0f;
      p.VAR[at(i)] = 1.0f;
    }
  }
}

bool xrdml_error(Control_File_Model& m, const std::string& what) {
  Run_Model::Write_Screen_Line(m, " Error reading a profile XRDML-DATA file: " + what);
  return stop_closing(m, " Program interrupted");
}

bool read_xrdml(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  // Newer files write <counts unit="counts"> where older ones write
  // <intensities unit="counts">: both are blocks of counts.
  struct Tag {
    const char* open;
    const char* close;
  } const blocks[] = {{"<intensities unit=\"counts\">", "</intensities>"}, {"<counts unit=\"counts\">", "</counts>"}};
  auto block_tag = [&](const std::string& l) -> const Tag* {
    for (const auto& t : blocks)
      if (l.find(t.open) != std::string::npos) return &t;
    return nullptr;
  };
  std::string line;
  int b = 0;
  while (fio::read_line(Data_Unit, line) == 0) {
    if (line.find("</xrdMeasurement>") != std::string::npos) break;
    if (block_tag(line)) ++b;
  }
  fio::rewind_unit(Data_Unit);
  auto find = [&](const char* tag) {
    while (fio::read_line(Data_Unit, line) == 0)
      if (line.find(tag) != std::string::npos) return true;
    return false;
  };
  auto between = [&](const char* open, const char* close, float& v) {
    const auto s = line.find(open), e = line.find(close);
    if (e == std::string::npos || e < s) return false;
    const std::size_t from = s + std::char_traits<char>::length(open);
    return read_line_values(line.substr(from, e - from), std::span<float>(&v, 1));
  };
  if (!find("<positions axis=\"2Theta\" unit=\"deg\">"))
    return xrdml_error(m, "end of file while trying to read Wavelength");
  if (!find("<startPosition>")) return xrdml_error(m, "<startPosition> string not found!");
  if (!between("<startPosition>", "</startPosition>", p.Thmin))
    return xrdml_error(m, "unreadable <startPosition>");
  if (!find("<endPosition>")) return xrdml_error(m, "<endPosition> string not found!");
  if (!between("<endPosition>", "</endPosition>", p.Thmax)) return xrdml_error(m, "unreadable <endPosition>");
  std::vector<std::string> texts;
  while (static_cast<int>(texts.size()) < b && fio::read_line(Data_Unit, line) == 0) {
    const Tag* t = block_tag(line);
    if (!t) continue;
    const auto v = line.find(t->open), w = line.find(t->close);
    const std::size_t from = v + std::char_traits<char>::length(t->open);
    texts.push_back(w == std::string::npos || w < from ? std::string() : text::ltrim(line.substr(from, w - from)));
  }
  if (b == 0 || static_cast<int>(texts.size()) < b)
    return xrdml_error(m, "<intensities unit=\"counts\"> string not found!");
  const int k = std::max(1, static_cast<int>(text::words_of(texts[0]).size()));
  if (!point_count_check(m, k)) return false;
  if (k < 2) return stop_closing(m, " A single count in the XRDML file: " + Data_File_Name(m, n));
  p.NPTS = k;
  p.Step = (p.Thmax - p.Thmin) / static_cast<float>(k - 1);
  if (!header_step(m, n, p.Step)) return false;
  std::vector<float> c(static_cast<std::size_t>(k));
  for (const auto& t : texts) {
    bool bad = false;
    if (TELK_Pattern_Files::scan::read_reals(t, c, &bad) != k) return xrdml_error(m, "error reading the intensities");
    for (int i = 0; i < k; ++i) p.Y[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
  }
  counts_variances(p);
  equal_steps(p);
  return true;
}

// Header value of a PANalytical keyword line, free form; false when the line
// does not begin with the key.  A value that cannot be read leaves v alone.
template <class T>
bool header(const std::string& line, const char* key, std::size_t col, T& v, std::size_t cut = 0) {
  std::string_view text;
  if (!TELK_Pattern_Files::scan::header_value(line, key, col, text, cut)) return false;
  float f = 0.0f;
  if (read_line_values(std::string(text), std::span<float>(&f, 1))) v = static_cast<T>(f);
  return true;
}

bool panalytical_eof(Control_File_Model& m, const char* kind) {
  Run_Model::Write_Screen_Line(m, std::string(" Error reading a profile ") + kind + "-DATA file: end of file!");
  return stop_closing(m, " Program interrupted");
}


bool read_udf(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  Listing("");
  Listing(" => Reading a profile DATA file in format: PANalytical-UDF");
  p.Const_Step = 1;
  std::string line;
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return panalytical_eof(m, "UDF");
    line = line.substr(0, std::min<std::size_t>(line.size(), 132));
    float w = 0.0f;
    if (line.rfind("SampleIdent,", 0) == 0) {
      Listing(" -> Sample Identification: " + text::strip(line.size() > 12 ? line.substr(12) : ""));
    } else if (header(line, "LabdaAlpha1,", 23, w, 2)) {
      Listing(" -> K-Alpha1 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "LabdaAlpha2,", 23, w, 2)) {
      Listing(" -> K-Alpha2 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "RatioAlpha21,", 14, w, 2)) {
      Listing(" -> Ratio K-Alpha2/K-Alpha1: " + fio::write_F(w, 10, 5));
    } else if (std::string_view range; TELK_Pattern_Files::scan::header_value(line, "DataAngleRange,", 16, range, 2)) {
      const std::string r(range);
      const auto c = r.find(',');
      float a = 0.0f, b = 0.0f;
      if (c != std::string::npos && read_line_values(r.substr(0, c), std::span<float>(&a, 1)) &&
          read_line_values(r.substr(c + 1), std::span<float>(&b, 1))) {
        p.Thmin = a;
        p.Thmax = b;
      }
      Listing(" -> Data angle range: " + fio::write_F(p.Thmin, 10, 5) + fio::write_F(p.Thmax, 10, 5));
    } else if (header(line, "ScanStepSize,", 14, p.Step, 2)) {
      if (!header_range(m, n, p.Thmin, p.Step, p.Thmax, 1.2f, p.NPTS)) return false;
      Listing(" -> Scan step size: " + fio::write_F(p.Step, 10, 6));
      Listing(" -> No. of points: " + fio::write_I(p.NPTS, 5));
    } else if (line.rfind("RawScan", 0) == 0) {
      break;
    }
  }
  if (!header_step(m, n, p.Step) || !header_points(m, n, p.NPTS) || !point_count_check(m, p.NPTS)) return false;
  const int full = p.NPTS / 8, rest = p.NPTS - 8 * full;
  auto record = [&](int first, int count) {
    if (fio::read_line(Data_Unit, line) != 0) return false;
    // A bad field leaves the rest of its record unread, no message.
    for (int f = 0; f < count; ++f) {
      const std::size_t c = static_cast<std::size_t>(9 * f);
      float v = 0.0f;
      if (!fio::read_F(c < line.size() ? line.substr(c, 8) : std::string(), 0, v)) return true;
      p.Y[static_cast<std::size_t>(first + f)] = v;
    }
    return true;
  };
  bool more = true;
  int got = 0;
  for (int k = 0; k < full && more; ++k)
    if ((more = record(8 * k, 8))) got += 8;
  if (rest > 0 && more && (more = record(8 * full, rest))) got += rest;
  // A file that ends early: the data end with the last record read.
  if (!more) {
    short_data_warning(m, n, got, p.NPTS, "the range and step of its header");
    p.NPTS = got;
    p.Thmax = p.Thmin + static_cast<float>(p.NPTS - 1) * p.Step;
  }
  equal_steps(p);
  counts_variances(p);
  return true;
}

bool read_csv(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  Listing("");
  Listing(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
  p.Const_Step = 0;
  std::string line;
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return panalytical_eof(m, "CSV");
    line = line.substr(0, std::min<std::size_t>(line.size(), 132));
    float w = 0.0f;
    if (line.rfind("Title 1", 0) == 0) {
      Listing(" -> Title of data file: " + text::strip(line.size() > 7 ? line.substr(7) : ""));
    } else if (header(line, "K-Alpha1 wavelength", 21, w)) {
      Listing(" -> K-Alpha1 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "K-Alpha2 wavelength", 21, w)) {
      Listing(" -> K-Alpha2 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "Ratio K-Alpha2/K-Alpha1", 25, w)) {
      Listing(" -> Ratio K-Alpha2/K-Alpha1: " + fio::write_F(w, 10, 5));
    } else if (std::string_view range; TELK_Pattern_Files::scan::header_value(line, "Data angle range", 18, range)) {
      float r[2];
      if (!read_line_values(std::string(range), r))
        return stop_closing(m, " Unreadable data angle range in the file: " + Data_File_Name(m, n));
      p.Thmin = r[0];
      p.Thmax = r[1];
      Listing(" -> Data angle range: " + fio::write_F(p.Thmin, 10, 5) + fio::write_F(p.Thmax, 10, 5));
    } else if (header(line, "Scan step size", 16, p.Step)) {
      Listing(" -> Scan step size: " + fio::write_F(p.Step, 10, 6));
    } else if (header(line, "No. of points", 15, p.NPTS)) {
      Listing(" -> No. of points: " + fio::write_I(p.NPTS, 5));
    } else if (line.rfind("[Scan points]", 0) == 0) {
      break;
    }
  }
  if (!header_points(m, n, p.NPTS) || !point_count_check(m, p.NPTS)) return false;
  const int promised = p.NPTS;
  if (fio::read_line(Data_Unit, line) != 0) p.NPTS = 0;
  for (int i = 1; i <= p.NPTS; ++i) {
    float xy[2] = {0.0f, 0.0f};
    bool ok = fio::read_line(Data_Unit, line) == 0;
    if (ok) {
      const auto c = line.find(',');
      ok = c == std::string::npos ? read_line_values(line, xy)
                                  : read_line_values(line.substr(0, c), std::span<float>(xy, 1)) &&
                                        read_line_values(line.substr(c + 1), std::span<float>(xy + 1, 1));
    }
    if (!ok) {
      p.NPTS = i - 1;
      break;
    }
    p.TXV[at(i)] = xy[0];
    p.Y[at(i)] = xy[1];
  }
  short_data_warning(m, n, p.NPTS, promised, "its No. of points");
  counts_variances(p);
  return true;
}

bool read_jcp(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  Listing("");
  Listing(" => Reading a profile DATA file in format: PANalytical-JCP");
  p.Const_Step = 0;
  bool xydata = false;
  std::string line;
  for (;;) {
    if (fio::read_line(Data_Unit, line) != 0) return panalytical_eof(m, "JCP");
    line = line.substr(0, std::min<std::size_t>(line.size(), 132));
    if (line.rfind("## END=", 0) == 0) break;
    float w = 0.0f;
    if (line.rfind("## TITLE=", 0) == 0) {
      Listing(" -> Title: " + text::strip(line.size() > 9 ? line.substr(9) : ""));
    } else if (header(line, "##$WAVELENGTH ALPHA1=", 22, w)) {
      Listing(" -> K-Alpha1 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "##$WAVELENGTH ALPHA2=", 22, w)) {
      Listing(" -> K-Alpha2 wavelength: " + fio::write_F(w, 10, 5));
    } else if (header(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=", 34, w)) {
      Listing(" -> Ratio K-Alpha2/K-Alpha1: " + fio::write_F(w, 10, 5));
    } else if (header(line, "## FIRSTX=", 11, p.Thmin)) {
      Listing(" -> Initial angle: " + fio::write_F(p.Thmin, 10, 5));
    } else if (header(line, "## LASTX=", 10, p.Thmax)) {
      Listing(" -> Final   angle: " + fio::write_F(p.Thmax, 10, 5));
    } else if (header(line, "## DELTAX=", 11, p.Step)) {
      Listing(" -> Scan step size: " + fio::write_F(p.Step, 10, 6));
    } else if (header(line, "## NPOINTS=", 12, p.NPTS)) {
      Listing(" -> No. of points: " + fio::write_I(p.NPTS, 5));
      if (!point_count_check(m, p.NPTS)) return false;
    } else if (line.rfind("## XYDATA= X++<Y..Y>", 0) == 0) {
      if (!header_step(m, n, p.Step) || !header_points(m, n, p.NPTS)) return false;
      int last = 0;
      xydata = true;
      for (int k = 1; k <= p.NPTS; k += 5) {
        if (k + 4 > m.Dims.MaxPOINT) return point_count_check(m, k + 4);
        std::string rec;
        if (fio::read_line(Data_Unit, rec) != 0) break;
        float v[6];
        bool ok = fio::read_F(rec.substr(0, std::min<std::size_t>(rec.size(), 9)), 3, v[0]);
        for (int j = 0; ok && j < 5; ++j) {
          const std::size_t c = 10 + static_cast<std::size_t>(11 * j);
          ok = fio::read_F(c < rec.size() ? rec.substr(c, 11) : std::string(), 3, v[j + 1]);
        }
        if (!ok) continue;  // left, no message
        p.TXV[at(k)] = v[0];
        for (int j = 0; j < 5; ++j) p.Y[at(k + j)] = v[j + 1];
        for (int j = 1; j <= 4; ++j) p.TXV[at(k + j)] = v[0] + static_cast<float>(j) * p.Step;
        last = k;
      }
      // The last record read holds up to five points.
      const int got = last == 0 ? 0 : std::min(last + 4, p.NPTS);
      short_data_warning(m, n, got, p.NPTS, "its ## NPOINTS");
      p.NPTS = got;
    }
  }
  if (!xydata) p.NPTS = 0;
  counts_variances(p);
  return true;
}

bool read_ins13(Control_File_Model& m, int n) {
  const std::string ext = text::rtrim(m.Pattern(n).Dat_Ext);
  Listing("      Data from PANalytical formats");
  Listing("      Extension:  " + text::fit(m.Pattern(n).Dat_Ext, 6));
  auto one_of = [&](std::initializer_list<const char*> forms) {
    for (const char* f : forms)
      if (ext == f) return true;
    return false;
  };
  if (one_of({".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) return read_xrdml(m, n);
  if (one_of({".csv", ".CSV", ".Csv", ".CSv"})) return read_csv(m, n);
  if (one_of({".udf", ".UDF", ".Udf", ".UDf"})) return read_udf(m, n);
  if (one_of({".jcp", ".JCP", ".Jcp", ".JCp"})) return read_jcp(m, n);
  return stop_closing(m, " No PANalytical reader for the extension " + ext + " of the data file ");
}

// Keep the file open while the next pattern names the same file (it reads
// on from here), thin by Ste, Ymax, YC cleared, one extrapolated abscissa.
void finish(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  auto same_file = [&]() {
    return text::rtrim(m.Pattern(n + 1).Dat_Name) + text::rtrim(m.Pattern(n + 1).Dat_Ext) ==
           text::rtrim(p.Dat_Name) + text::rtrim(p.Dat_Ext);
  };
  if (m.Npatt <= 1 || n >= m.Npatt || !same_file()) {
    fio::close_unit(Data_Unit);
    m.Data_Reader.Data_File_Open = false;
  } else {
    m.Data_Reader.Data_File_Open = true;
  }
  if (p.Ste >= 2) {
    p.NPTS /= p.Ste;
    p.Step *= static_cast<float>(p.Ste);
    p.Thmax = static_cast<float>(p.NPTS - 1) * p.Step + p.Thmin;
    for (int i = 2; i <= p.NPTS; ++i) {
      const std::size_t o = at(1 + (i - 1) * p.Ste);
      p.Y[at(i)] = p.Y[o];
      p.VAR[at(i)] = p.VAR[o];
      p.IWW[at(i)] = p.IWW[o];
      p.TXV[at(i)] = p.TXV[o];
    }
  }
  // Over the whole column: rows beyond NPTS count too.
  p.Ymax = -std::numeric_limits<float>::max();
  for (float y : p.Y) p.Ymax = std::max(p.Ymax, y);
  std::fill(p.YC.begin(), p.YC.end(), 0.0f);
  if (p.NPTS >= 2) p.TXV[at(p.NPTS + 1)] = 2.0f * p.TXV[at(p.NPTS)] - p.TXV[at(p.NPTS - 1)];
}

}  // namespace

namespace detail {

int keep_time_of_flight_range(Pattern_Record& p) {
  int kept = 0;
  for (int i = 1; i <= p.NPTS; ++i) {
    if (p.TXV[at(i)] < p.Tof_Range_Min) continue;
    if (p.TXV[at(i)] > p.Tof_Range_Max) break;
    ++kept;
    p.TXV[at(kept)] = p.TXV[at(i)];
    p.Y[at(kept)] = p.Y[at(i)];
    p.VAR[at(kept)] = p.VAR[at(i)];
  }
  if (kept == 0) return 0;
  p.NPTS = kept;
  p.Thmin = p.TXV[0];
  p.Thmax = p.TXV[at(kept)];
  return kept;
}

}  // namespace detail

void Listing(const std::string& line) { Write_Unit_Line(7, line); }

void Write_Unit_Line(int unit, const std::string& line) {
  if (std::ostream* o = fio::unit_stream(unit)) *o << line << '\n';
}

bool Read_Free_Values(int unit, std::span<float> out, std::size_t* got) {
  std::size_t k = 0;
  struct Report {
    std::size_t& k;
    std::size_t* got;
    ~Report() {
      if (got) *got = k;
    }
  } report{k, got};
  std::string line;
  while (k < out.size()) {
    if (fio::read_line(unit, line) != 0) return false;
    bool bad = false;
    k += static_cast<std::size_t>(TELK_Pattern_Files::scan::read_reals(line, out.subspan(k), &bad));
    if (bad && k < out.size()) return false;
  }
  return true;
}

std::string Data_File_Name(const Control_File_Model& m, int n) {
  return text::rtrim(m.Pattern(n).Dat_Name) + text::rtrim(m.Pattern(n).Dat_Ext);
}

std::vector<std::string> Data_File_Tries(const Control_File_Model& m, int n) {
  const Pattern_Record& p = m.Pattern(n);
  const std::string name = text::rtrim(p.Dat_Name), own = text::rtrim(p.Dat_Ext);
  std::vector<std::string> exts{own.empty() ? std::string(".dat") : own};
  for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"})
    if (std::find(exts.begin(), exts.end(), e) == exts.end()) exts.emplace_back(e);
  std::vector<std::string> names;
  for (const std::string& e : exts) names.push_back(name + e);
  return names;
}

std::string Data_File_Open_Error(const std::string& name, const std::vector<std::string>& tries, int unit) {
  std::string tried;
  for (const std::string& f : tries) tried += (tried.empty() ? "" : ", ") + f;
  std::string text = " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" +
                     (name.empty() ? std::string(" ") : name) + " Unit:" + fio::write_I(unit, 2) +
                     " -> none of these files exists: " + tried;
  const std::string here = platform::current_directory();
  if (!here.empty() && !name.empty() && name[0] != '/') text += " (in " + here + ")";
  return text.substr(0, 512);
}

std::string Job_Pattern_Suffix(const Control_File_Model& m, int n) {
  return m.Npatt > 1 ? "_" + std::to_string(n) : std::string();
}

std::vector<std::string> Correction_File_Tries(const Control_File_Model& m, int n) {
  const std::string S = Job_Pattern_Suffix(m, n);
  return {text::rtrim(m.Job_Code) + S + ".cor", "cor" + S + ".cor"};
}

std::vector<std::string> Background_File_Tries(const Control_File_Model& m, int n) {
  return {text::rtrim(m.Job_Code) + Job_Pattern_Suffix(m, n) + ".bac", text::rtrim(m.Pattern(n).Dat_Name) + ".bac"};
}

bool Allocate_Point_Columns(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const auto rows = static_cast<std::size_t>(std::max(m.Dims.MaxPOINT, 0));
  try {
    p.TXV.assign(rows + 1, 0.0f);
    p.Y.assign(rows, 0.0f);
    p.VAR.assign(rows, 0.0f);
    p.YC.assign(rows, 0.0f);
    p.BK.assign(rows, 0.0f);
    p.IWW.assign(rows, 1);
  } catch (const std::exception&) {
    return Stop_Run(m, " Not enough memory for the points of pattern " + std::to_string(n));
  }
  return true;
}

bool Read_Intensity_Data(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  // The range of the control file, which point-by-point data should cover.
  const float range_end = p.Thmax, range_start = p.Thmin, range_step = p.Step;
  zero_counts = 0;
  p.Const_Step = 1;
  p.Var_Scale = 1.0f;
  if (!Allocate_Point_Columns(m, n)) return false;
  if (!m.Data_Reader.Data_File_Open || !fio::unit_is_open(Data_Unit)) {
    m.Data_Reader.Data_File_Open = false;
    m.Data_Reader.Data_Line = 0;
    SU::Init_FindFMT();
    if (!open_data_file(m, n)) return false;
  }
  Listing("");
  Listing(" => Reading Intensity data  =>>");
  Listing("");
  bool ok = false;
  switch (p.Ins) {
    case 0: ok = read_ins0(m, n); break;
    case 5: ok = read_ins5(m, n); break;
    case 8: ok = read_ins8(m, n); break;
    case 9: ok = read_ins9(m, n); break;
    case 10: ok = read_ins10(m, n); break;
    case 12: ok = read_ins12(m, n); break;
    case 13: ok = read_ins13(m, n); break;
    case 1: ok = read_ins1(m, n); break;
    case 2: ok = read_ins2(m, n); break;
    case 3: ok = read_ins3(m, n); break;
    case 4: ok = read_ins4(m, n); break;
    case -4: ok = read_ins_m4(m, n); break;
    case 6: ok = read_ins6(m, n); break;
    case 7: ok = read_ins7(m, n); break;
    case 11: case -11: ok = read_ins11(m, n); break;
    case 14: case -14: ok = read_ins14(m, n); break;
    default:
      return stop_closing(m, " Invalid INSTR parameter ");
  }
  if (!ok || !check_points(m, n)) return false;
  if (p.Ins == 10 && range_step > 0.0f && range_end > range_start && p.Thmax < range_end - 1.5f * range_step) {
    const std::string w = " Warning! The data file " + Data_File_Name(m, n) + " ends at x = " + number_text(p.Thmax) +
                          ", before the end " + number_text(range_end) + " of the range in the control file: is the file complete?";
    Listing(w);
    Run_Model::Write_Screen_Line(m, w);
  }
  zero_count_line(m, n);
  finish(m, n);
  return true;
}

}  // namespace Observed_Data
