#include "main/data/observed_data.h"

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

// Opens the data file of pattern n: the name with its extension (".dat"
// when blank), then the other known extensions; the one that opened is kept.
bool open_data_file(Control_File_Model& m, int n) {
  Pattern_Record& p = m.Pattern(n);
  const std::string name = text::rtrim(p.Dat_Name);
  std::vector<std::string> tries{text::rtrim(p.Dat_Ext).empty() ? std::string(".dat") : text::rtrim(p.Dat_Ext)};
  for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) tries.emplace_back(e);
  for (const auto& e : tries) {
    if (fio::open_unit(Data_Unit, name + e, fio::UnitMode::Read)) {
      p.Dat_Ext = e;
      return true;
    }
  }
  m.Main_Error = true;
  m.Main_Error_Mess =
      " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" + name + " Unit:" + fio::write_I(4, 3);
  return false;
}

bool read_free(std::span<float> out) { return Read_Free_Values(Data_Unit, out); }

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
      p.NPTS = static_cast<int>(v[1]);
      p.Thmin = r[0];
      p.Step = r[1];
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
    p.NPTS = static_cast<int>((p.Thmax - p.Thmin) / p.Step + 1.5f);
    break;
  }
  if (!point_count_check(m, p.NPTS)) return false;
  if (p.NPTS > 0 && !read_free(std::span<float>(p.Y.data(), static_cast<std::size_t>(p.NPTS))))
    return stop_closing(m, Read_Failure);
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
  Listing("   -> THMIN,STEP,THMAX,MONITs: " + fio::write_F(p.Thmin, 12, 5) + fio::write_F(p.Step, 12, 5) +
          fio::write_F(p.Thmax, 12, 5) + fio::write_F(cnorm, 12, 1) + fio::write_F(monitor, 12, 1));
  if (!point_count_check(m, p.NPTS)) return false;
  const auto np = static_cast<std::size_t>(std::max(p.NPTS, 0));
  if (!read_free(std::span<float>(p.Y.data(), np))) return stop_closing(m, Read_Failure);
  if (sigmas) {
    Listing("   -> Standard deviations of Yi read from file ");
    Listing("");
    if (!read_free(std::span<float>(p.VAR.data(), np))) return stop_closing(m, Read_Failure);
    double s = 0.0;
    for (int i = 1; i <= p.NPTS; ++i) {
      float& y = p.Y[at(i)];
      float& var = p.VAR[at(i)];
      y = std::max(y, 1.0e-4f);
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
// Returns 0 when read, -1 at the end of the file, 1 on an unreadable field.
int read_f8_block(std::span<float> out) {
  std::string line;
  std::size_t k = 0;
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
  p.NPTS = static_cast<int>((p.Thmax - p.Thmin) / p.Step + 1.005f);
  if (p.NPTS < 20) return stop_closing(m, Read_Failure);
  if (!point_count_check(m, p.NPTS)) return false;
  const auto np = static_cast<std::size_t>(p.NPTS);
  int e = read_f8_block(std::span<float>(p.Y.data(), np));
  if (e > 0) return stop_closing(m, Read_Failure);
  if (e == 0 && read_f8_block(std::span<float>(p.VAR.data(), np)) > 0) return stop_closing(m, Read_Failure);
  double s = 0.0;
  for (int i = 1; i <= p.NPTS; ++i) {
    float& var = p.VAR[at(i)];
    var = var * var;
    p.IWW[at(i)] = 1;
    s += var / std::max(p.Y[at(i)], 0.001f);
  }
  p.Var_Scale = static_cast<float>(s / p.NPTS);
  equal_steps(p);
  rpa_record(m, p);
  return true;
}

// ---- Ins 10: x, y, sigma per line, optional XYDATA heading ---------------
bool data_line_error(Control_File_Model& m) {
  Run_Model::Write_Screen_Line(m, " Error reading a profile DATA file:");
  for (int k = 0; k < SU::FindFMT_Message.nlines; ++k) Run_Model::Write_Screen_Line(m, SU::FindFMT_Message.txt[at(k + 1)]);
  return stop_closing(m, " Program interrupted");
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
    p.TXV[at(mpts)] = st.fac_x * x;
    float v = (st.fac_y * s) * (st.fac_y * s);
    vsum += v;
    if (v < 1.0e-5f) v = 1.0f;
    float yy = st.fac_y * y;
    if (yy < 1.0e-5f) {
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
    return true;
  }
  // Re-sampled at the constant step by natural cubic splines.
  const int m0 = p.NPTS;
  const float h = inter_step;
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
  return true;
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
  // The value after the first "=", when there is one.
  auto value = [&](float& v) {
    const auto e = line.find('=');
    if (e == std::string::npos) return;
    float t = 0.0f;
    if (read_line_values(line.substr(e + 1), std::span<float>(&t, 1))) v = t;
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
      float c = static_cast<float>(p.NPTS);
      value(c);
      p.NPTS = static_cast<int>(c);
      if (!point_count_check(m, p.NPTS)) return false;
    }
  }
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
  p.NPTS = np;
  p.Thmax = p.Thmin + static_cast<float>(np - 1) * p.Step;
  for (int i = 1; i <= np; ++i) {
    if (cps) p.Y[at(i)] *= step_time;
    p.VAR[at(i)] = p.Y[at(i)];
  }
  for (float& var : p.VAR)
    if (!(var > 1.0e-5f)) var = 1.0f;
  equal_steps(p);
  return true;
}

// ---- Ins 13: PANalytical files by extension ------------------------------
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
  std::vector<float> c(static_cast<std::size_t>(k));
  for (const auto& t : texts) {
    bool bad = false;
    if (TELK_Pattern_Files::scan::read_reals(t, c, &bad) != k) return xrdml_error(m, "error reading the intensities");
    for (int i = 0; i < k; ++i) p.Y[static_cast<std::size_t>(i)] += c[static_cast<std::size_t>(i)];
  }
  for (int i = 1; i <= k; ++i) p.VAR[at(i)] = p.Y[at(i)] > 1.0e-5f ? p.Y[at(i)] : 1.0f;
  equal_steps(p);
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
  if (one_of({".csv", ".CSV", ".Csv", ".CSv", ".udf", ".UDF", ".Udf", ".UDf", ".jcp", ".JCP", ".Jcp", ".JCp"}))
    return stop_closing(m, " PANalytical " + ext + " files are not read by this program yet ");
  return stop_closing(m, " No PANalytical reader for the extension " + ext + " of the data file ");
}

// Keep the file open for the next pattern of the same file, thin by Ste,
// Ymax, YC cleared, one extrapolated abscissa.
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
  p.Ymax = -std::numeric_limits<float>::max();
  for (int i = 1; i <= p.NPTS; ++i) p.Ymax = std::max(p.Ymax, p.Y[at(i)]);
  std::fill(p.YC.begin(), p.YC.end(), 0.0f);
  if (p.NPTS >= 2) p.TXV[at(p.NPTS + 1)] = 2.0f * p.TXV[at(p.NPTS)] - p.TXV[at(p.NPTS - 1)];
}

}  // namespace

bool Stop_Run(Control_File_Model& m, const std::string& text) {
  m.Main_Error = true;
  m.Main_Error_Mess = text.substr(0, 512);
  return false;
}

void Listing(const std::string& line) { Write_Unit_Line(7, line); }

void Write_Unit_Line(int unit, const std::string& line) {
  if (std::ostream* o = fio::unit_stream(unit)) *o << line << '\n';
}

bool Read_Free_Values(int unit, std::span<float> out) {
  std::size_t k = 0;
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
  p.Const_Step = 1;
  p.Var_Scale = 1.0f;
  if (!Allocate_Point_Columns(m, n)) return false;
  if (!m.Data_Reader.Data_File_Open || !fio::unit_is_open(Data_Unit)) {
    m.Data_Reader.Data_File_Open = false;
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
    case 13: ok = read_ins13(m, n); break;
    case 1: case 2: case 3: case 4: case -4: case 6: case 7: case 11: case -11: case 12:
    case 14: case -14:
      return stop_closing(m, " Data format Ins =" + fio::write_I(p.Ins, 4) + " is not read by this program yet ");
    default:
      return stop_closing(m, " Invalid INSTR parameter ");
  }
  if (!ok) return false;
  finish(m, n);
  return true;
}

}  // namespace Observed_Data
