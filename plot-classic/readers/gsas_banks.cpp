// The banks of a GSAS file.
#include "plot-classic/readers/gsas_banks.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/readers/counter_formats.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace PF = TELK_Pattern_Files;

struct Bank_Line {
  int number = 0;
  std::size_t line = 0;  // from 0
  std::string type, bintyp;
  double last_x = 0;  // BCOEF1 + (N - 1) BCOEF2
  float bcoef1 = 0, bcoef2 = 0;
  int npts = 0;
  std::vector<std::string> words;  // columns 5 to 128, at most nine
};

// The words of a BANK line, columns 5 to 128, split at blanks; the ninth is
// the last one used.
std::vector<std::string> bank_words(const std::string& line) {
  std::vector<std::string> out;
  const std::string s = line.size() > 4 ? line.substr(4, 124) : std::string();
  for (std::size_t i = 0; i < s.size() && out.size() < 9;) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\r')) ++i;
    if (i >= s.size()) break;
    const std::size_t b = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\r') ++i;
    out.push_back(s.substr(b, i - b));
  }
  return out;
}

// The data lines of a bank of the given record type and number of points.
std::size_t record_lines(const std::string& type, int npts) {
  const std::size_t n = static_cast<std::size_t>(std::max(npts, 0));
  if (type == "STD") return (n + 9) / 10;
  if (type == "ESD") return (n + 4) / 5;
  if (type == "ALT") return (n + 3) / 4;
  return n;  // FXYE, FXY: a point a line
}

// The BANK lines of the file (number, record type, end of the binning).  Each
// is looked for within seven lines: after the leading comment lines, then
// after the records of the bank before.  `missing` is set when seven lines
// hold none before the end of the file.
std::vector<Bank_Line> bank_lines(const std::string& path, std::size_t& lines_read, bool& missing) {
  std::vector<Bank_Line> out;
  std::ifstream in(path, std::ios::binary);
  lines_read = 0;
  missing = false;
  bool leading = true;
  std::size_t skip = 0, looked = 0;
  for (std::string l; std::getline(in, l);) {
    ++lines_read;
    if (leading) {
      const std::string t = u_case(trim(l));
      if (t.empty() || t[0] == '!' || t[0] == '#' || t.rfind("REM", 0) == 0) continue;
      leading = false;
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    if (!PF::scan::gsas_is_bank(l)) {
      if (++looked >= 7) {
        missing = true;
        break;
      }
      continue;
    }
    looked = 0;
    Bank_Line b;
    b.words = bank_words(l);
    const auto& f = b.words;
    b.line = lines_read - 1;
    b.bintyp = f.size() > 3 ? f[3] : "";  // compared as written
    if (f.empty() || !read_int(std::string(f[0]), b.number)) b.number = -1;
    b.type = f.size() > 8 ? f[8].substr(0, 5) : "STD";  // a text of five characters
    int n = 0;
    float x0 = 0, dx = 0;
    if (f.size() > 1 && read_int(std::string(f[1]), n)) b.npts = n;
    if (f.size() > 4 && read_real(std::string(f[4]), x0)) b.bcoef1 = x0;
    if (f.size() > 5 && read_real(std::string(f[5]), dx)) b.bcoef2 = dx;
    if (f.size() > 5 && read_int(std::string(f[1]), n) && read_real(std::string(f[4]), x0) &&
        read_real(std::string(f[5]), dx))
      b.last_x = x0 + static_cast<double>(n - 1) * dx;
    skip = record_lines(b.type, b.npts);
    out.push_back(b);
  }
  return out;
}

// The x unit of constant-binning data: asked at the first bank (the answer
// sets x_is_tof and refuses mixed kinds); kept for the run once decided.
// A file named on the command line is asked about too; unattended (nobody
// to answer): time of flight when the binning ends beyond 180 degrees in
// centidegrees.
bool decide_unit(Cardomex& c, const Bank_Line& first) {
  const bool unattended = (c.command_line_plot || c.command_file_mode) && nobody_to_answer();
  if (unattended) {
    if (c.nb_patterns <= 1) c.x_is_tof = first.last_x > 18000.0, c.x_is_2theta = !c.x_is_tof;
  } else {
    c.dlg.lecture_ok = true;
    dialog_box_2theta_tof(c);
    if (!c.dlg.lecture_ok) return false;
  }
  if (c.gsas_x_unit == 0) c.gsas_x_unit = c.x_is_tof ? -1 : 1;
  return true;
}

const char* const gsas_title = "Cardomex message: GSAS data";

// A bank whose record type and binning cardomex does not read is refused
// with its line.
bool bank_readable(Cardomex& c, const Bank_Line& b) {
  const auto refuse = [&](const std::string& box, const std::string& log) {
    refuse_at_line(c, box, b.line, log, gsas_title);
    return false;
  };
  const bool constant = b.bintyp == "CONST";
  if (b.type == "STD" || b.type == "FXYE" || b.type == "FXY") {
    if (!constant)
      return refuse(" => Only BINTYP=CONST is allowed for standard data",
                    " => Problem: Only BINTYP=CONST is allowed for standard data");
  } else if (b.type == "ESD") {
    if (!constant)
      return refuse("=> Only BINTYP=CONST is allowed for ESD data", "=> Problem: only BINTYP=CONST is allowed for ESD data");
  } else if (b.type == "ALT") {
    if (!constant && b.bintyp != "RALF")
      return refuse(" => Only BINTYP=RALF or CONST is allowed for ALT data",
                    " => Problem: only BINTYP=RALF or CONST is allowed for ALT data");
  } else {
    const std::string text = " !! " + b.type + " keyword not recognized by Cardomex !!";
    return refuse(text, text);
  }
  return true;
}

// The fixed-column records of a bank: `per_line` groups of the given widths
// (implied decimals `dec`) a line of 80, the groups numbered from 0; a blank
// or unreadable field reads 0.
std::vector<std::vector<float>> bank_records(const std::string& path, const Bank_Line& b, int per_line,
                                             const std::vector<int>& widths, const std::vector<int>& dec) {
  std::vector<std::vector<float>> out(widths.size(), std::vector<float>(static_cast<std::size_t>(std::max(b.npts, 0))));
  std::ifstream in(path, std::ios::binary);
  std::string l;
  for (std::size_t k = 0; k <= b.line && std::getline(in, l); ++k) {
  }
  std::size_t group = 0;
  for (int w : widths) group += static_cast<std::size_t>(w);
  for (int i = 0; i < b.npts; ++i) {
    if (i % per_line == 0) {
      if (!std::getline(in, l)) break;
      if (!l.empty() && l.back() == '\r') l.pop_back();
    }
    std::size_t col = static_cast<std::size_t>(i % per_line) * group;
    for (std::size_t f = 0; f < widths.size(); ++f) {
      const std::size_t w = static_cast<std::size_t>(widths[f]);
      float v = 0;
      if (col < l.size() && !fortran_io::read_F(std::string_view(l).substr(col, w), dec[f], v)) v = 0;
      out[f][static_cast<std::size_t>(i)] = v;
      col += w;
    }
  }
  return out;
}

// The free-format records of an x-y bank: `per` values a point, a point a
// line, blank lines passed; a value that cannot be read reads 0.
std::vector<std::vector<float>> free_records(const std::string& path, const Bank_Line& b, std::size_t per) {
  std::vector<std::vector<float>> out(per, std::vector<float>(static_cast<std::size_t>(std::max(b.npts, 0))));
  std::ifstream in(path, std::ios::binary);
  std::string l;
  for (std::size_t k = 0; k <= b.line && std::getline(in, l); ++k) {
  }
  for (int i = 0; i < b.npts && std::getline(in, l);) {
    const auto words = text::words_of(l);
    if (words.empty()) continue;
    for (std::size_t f = 0; f < per && f < words.size(); ++f) {
      float v = 0;
      if (read_real(words[f], v)) out[f][static_cast<std::size_t>(i)] = v;
    }
    ++i;
  }
  return out;
}

}  // namespace

void read_gsas(Cardomex& c) {
  const std::string path = trim(c.current_file);
  std::size_t n_lines = 0;
  bool missing = false;
  const std::vector<Bank_Line> banks = bank_lines(path, n_lines, missing);
  const auto not_found = [&] {
    refuse_at_line(c, "=> Error in the input GSAS-file: BANK not found!", n_lines ? n_lines - 1 : 0,
                   "=> Problem: Error in the input GSAS-file: BANK not found!", gsas_title);
  };
  if (banks.empty()) return not_found();
  // a first bank too long for the tables is refused before its binning is
  // checked and the unit asked
  c.read_point_count = banks[0].npts;
  if (banks[0].npts > c.max_points) {
    c.read_point_count = c.max_points;
    return increase_maxpoints(c, c.max_points);
  }
  if (!bank_readable(c, banks[0])) return;
  const int first = c.nb_patterns, last = first - 1 + static_cast<int>(banks.size());
  if (last > c.max_patterns)
    return refuse_at_line(c, "! " + std::to_string(banks.size()) +
                                 " banks: too many patterns, please increase Max_Patterns in \"cardomex.set\" !",
                          0);
  const bool constant = banks[0].type != "ALT";
  if (constant && !decide_unit(c, banks[0])) {
    c.data_read_ok = false;
    return;
  }
  // A first bank of ALT records decides nothing: centidegrees for the rest.
  const float divisor = !constant || c.gsas_x_unit == 1 ? 100.0f : 1.0f;
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<std::size_t> starts{0};  // where each line of the file begins
  for (std::size_t i = file.find('\n'); i != std::string::npos; i = file.find('\n', i + 1)) starts.push_back(i + 1);
  int most = 0;
  // A bank refused after others leaves those read in place: the reader
  // counts the refused bank's slot, which the dispatcher gives back.
  for (std::size_t b = 0; b < banks.size(); ++b) {
    c.nb_patterns = first + static_cast<int>(b);
    c.read_point_count = banks[b].npts;
    if (b > 0 && banks[b].npts > c.max_points) {
      c.read_point_count = c.max_points;
      return increase_maxpoints(c, c.max_points);
    }
    if (b > 0 && !bank_readable(c, banks[b])) return;
    // each bank read from its own BANK line, also when a number comes twice;
    // the library is handed the words of the line in its first 80 columns
    std::string bank_text = "BANK";
    for (std::size_t w = 0; w < banks[b].words.size(); ++w) bank_text += " " + (w == 8 ? banks[b].type : banks[b].words[w]);
    bank_text += "\n";
    if (banks[b].line + 1 < starts.size()) bank_text += file.substr(starts[banks[b].line + 1]);
    PF::Pattern_Unit unit(std::move(bank_text));
    PF::Diffraction_Pattern d;
    PF::Read_Pattern_GSAS_Bank(unit, d, banks[b].number, divisor, true, true);
    if (PF::ERR_Patt)
      return refuse_at_line(c, trim(PF::ERR_Patt_Mess),
                            banks[b].line + static_cast<std::size_t>(std::max(unit.lines_read(), 1) - 1));
    const std::string& type = banks[b].type;
    const bool xy = type == "FXYE" || type == "FXY";
    const bool ralf = type == "ALT" && banks[b].bintyp == "RALF";
    // RALF: every point kept, the last normalised by the last width.
    if (ralf && banks[b].npts >= 2 && d.npts == banks[b].npts - 1) d.npts = banks[b].npts;
    const int n = std::min(d.npts, c.max_points);
    most = std::max(most, d.npts);
    Pattern& p = c.pat[first - 1 + static_cast<int>(b)];
    p = Pattern{};
    std::vector<float> x(d.x.begin(), d.x.begin() + n), y(d.y.begin(), d.y.begin() + n), s(n);
    if (type == "STD") {
      // Counts below 1e-5 count 1, and so do counter numbers; sigma from both.
      const auto counters = bank_records(path, banks[b], 10, {2, 6}, {0, 0})[0];
      for (int i = 0; i < n; ++i) {
        if (y[i] < 1e-5f) y[i] = 1.0f;
        const float cn = counters[static_cast<std::size_t>(i)] < 1e-5f ? 1.0f : counters[static_cast<std::size_t>(i)];
        const float sd = std::sqrt(std::fabs(y[i] / cn));
        s[i] = sd > 1e-5f ? sd : 1.0f;
      }
    } else if (ralf) {
      // Raw sigmas of 1e-5 or less count 1 before the division by the width.
      const auto rec = bank_records(path, banks[b], 4, {8, 7, 5}, {0, 4, 4});
      for (int i = 0; i < n; ++i) {
        const std::size_t j = static_cast<std::size_t>(i), at = static_cast<std::size_t>(i + 1 < d.npts ? i : i - 1);
        const float w = (rec[0][at + 1] - rec[0][at]) / 32.0f;
        x[j] = rec[0][j] / 32.0f;
        const float sd = rec[2][j] > 1e-5f ? rec[2][j] : 1.0f;
        y[j] = 1000.0f * rec[1][j] / w;
        s[j] = 1000.0f * sd / w;
      }
    } else {
      // The deviations as written: one of 1e-5 or less, negative too, counts 1.
      std::vector<float> written;
      if (type == "ESD") written = bank_records(path, banks[b], 5, {8, 8}, {0, 0})[1];
      else if (type == "ALT") {
        // F7.4 counts: four implied decimals when a field has no point
        const auto rec = bank_records(path, banks[b], 4, {8, 7, 5}, {0, 4, 4});
        for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = rec[1][static_cast<std::size_t>(i)];
        written = rec[2];
      }
      else if (type == "FXYE") written = free_records(path, banks[b], 3)[2];
      for (int i = 0; i < n; ++i) {
        if (xy && y[i] < 1e-5f) y[i] = 1.0f;
        const float sd = written.empty() ? std::sqrt(std::fabs(d.sigma[i])) : written[static_cast<std::size_t>(i)];
        // x-y records: only a deviation below 1e-5 counts 1
        s[i] = (xy ? !(sd < 1e-5f) : sd > 1e-5f) ? sd : 1.0f;
      }
    }
    store(p, std::move(x), std::move(y), std::move(s));
    p.sigma = p.raw_sigma = true;
    p.ZDVR_format = 12;
    p.longueur_d_onde = c.default_wavelength;
    p.file = {c.current_format, path, "", {}};
    const int num = banks[b].number;
    if (xy && num >= 0 && num <= 99) p.file.short_name = "BANK_" + std::to_string(num);
    else get_name_directory(path, p.file.short_name, c.working_directory);
    // The first x of the binning: BCOEF1 over the unit (ALT: 1/32 with RALF,
    // as given with CONST).
    const float theta_min = type == "ALT" ? (ralf ? banks[b].bcoef1 / 32.0f : banks[b].bcoef1) : banks[b].bcoef1 / divisor;
    const float theta_step = type == "ALT" ? (ralf ? banks[b].bcoef2 / 32.0f : banks[b].bcoef2) : banks[b].bcoef2 / divisor;
    c.theta_min = theta_min, c.theta_step = theta_step;
    // ALT: the last x read; the others: the end of the binning
    c.theta_max = type == "ALT" ? (p.nombre_de_points > 0 ? p.X[static_cast<std::size_t>(p.nombre_de_points - 1)] : theta_min)
                                : theta_step * static_cast<float>(banks[b].npts - 1) + theta_min;
    if (theta_min > 180.0f) c.x_is_tof = true, c.x_is_2theta = false, c.x_is_energy = false;
  }
  c.nb_patterns = c.nb_selected_patterns = last;
  c.data_read_ok = true;
  if (most > c.max_points) increase_maxpoints(c, c.max_points);
  // no BANK line after the last bank read: no slot counted for it, so the
  // dispatcher gives back the last bank's
  if (missing) not_found();
}

}  // namespace cardomex
