/*
 * Reads an instrumental resolution file into a pattern record and later turns what was read into
 * peak-shape terms for single reflections. Read_Instrument_Resolution opens the file and hands it
 * to one of three layout readers: lookup table, time-of-flight keywords or constant-wavelength
 * keywords. These fill the pattern's Resolution, its given-flags and tables, and several settings
 * of the pattern itself. Set_Row_Resolution_Terms then works from that stored data, without
 * touching the file. The open unit, the line counter and Resolution_File_Open carry over between
 * calls, so patterns sharing one file must be read in ascending order.
 */
#include "main/model/resolution_file.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/profiles/profile_functions.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/job_error.h"

namespace Instrument_Resolution_Files {

namespace fio = fortran_io;
using Run_Model::Instrument_Resolution;
using Run_Model::Stop_Run;
using Run_Model::Resolution_Table;

namespace {

constexpr int Res_Unit = 13;
// Points and wavelengths are counted from 1 here, arrays from 0. An argument of 0 would wrap to a
// huge index, so k = 0 (no point found) has to be tested before it gets here.
std::size_t at(int i) { return static_cast<std::size_t>(i - 1); }

// One line to the listing (unit 7) when it is open.
void Listing(const std::string& line) {
  if (std::ostream* o = fio::unit_stream(7)) *o << line << '\n';
}

// The text from column col (counted from 1) to column 132.
std::string from(const std::string& line, std::size_t col) {
  // Callers pass the keyword's length plus one: from("WAVE 1.5", 5) gives " 1.5". A line that ends
  // before col gives an empty text.
  const std::string l = line.substr(0, std::min<std::size_t>(line.size(), 132));
  return col - 1 < l.size() ? l.substr(col - 1) : std::string();
}

// All of out read from the text, free form.
bool numbers(const std::string& text, std::span<float> out) {
  bool bad = false;
  // Success rests on the count alone, so text behind the last wanted number does no harm. On
  // false, part of out may have been filled, which is why the callers read into local arrays and
  // copy afterwards.
  return TELK_Pattern_Files::scan::read_reals(text, out, &bad) == static_cast<int>(out.size());
}

// A case-sensitive test of the beginning only: where one keyword begins another, the longer must
// be tested first.
bool starts(const std::string& l, const char* key) { return l.rfind(key, 0) == 0; }

// A profile number as an integer; false when it is not a finite value an int holds.
bool profile_number(float v, int& out) {
  // The range is tested before the cast because converting a float outside the range of int is
  // undefined. 2147483648 is exactly representable as a float and already one too large, hence >=.
  // A fraction is cut: 7.9 gives 7.
  if (!std::isfinite(v) || v <= -2147483648.0f || v >= 2147483648.0f) return false;
  out = static_cast<int>(v);
  return true;
}

// First word of a text, and whether it begins with key all in lower or all
// in upper case.
bool word_is(const std::string& text, const std::string& key) {
  // Only the beginning is compared, and mixed case such as "Sync" does not match.
  const std::string w = text::ltrim(text);
  return w.rfind(text::lower(key), 0) == 0 || w.rfind(text::upper(key), 0) == 0;
}

// Lines of the open resolution file read so far (the file may stay open
// from one pattern to the next).
int lines_read = 0;

// What the layout readers share: the model, the pattern number and the file name for messages.
// Lines should be taken through next, since it keeps the line number reported by fail correct.
struct File_Reader {
  Control_File_Model& m;
  int n;
  std::string name;
  // The stop, naming the file and the line last read.
  bool fail(const std::string& what) {
    // The unit is closed and the flag cleared so that a later call opens the file from its start
    // instead of going on in the middle.
    fio::close_unit(Res_Unit);
    m.Data_Reader.Resolution_File_Open = false;
    return Stop_Run(m, what + name + ", line " + std::to_string(lines_read));
  }
  // The next line, left-adjusted; false at the end of the file.
  bool next(std::string& line) {
    if (fio::read_line(Res_Unit, line) != 0) return false;
    ++lines_read;
    line = text::ltrim(line);
    return true;
  }
  // Reals in free form over as many lines as needed (the rest of the last
  // line skipped, comment lines passed over); false at the end of the file or on a word not a number.
  bool values(std::span<float> out) {
    // got runs on over the lines, and each line fills what is left behind it: for six values, "1
    // 2" followed by "3 4 5 6" gives 2, then 6.
    std::size_t got = 0;
    std::string line;
    while (got < out.size()) {
      if (!next(line)) return false;
      if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;  // comments between the rows
      bool bad = false;
      got += static_cast<std::size_t>(TELK_Pattern_Files::scan::read_reals(line, out.subspan(got), &bad));
      // A word that is not a number matters only while values are still missing; behind the last
      // one it is ignored.
      if (bad && got < out.size()) return false;
    }
    return true;
  }
};

// Three numbers or nothing: with fewer, the pattern keeps its wavelengths. "WAVE 1.54 1.55 0.5"
// gives the wavelengths 1.54 and 1.55 with weights 1 and 0.5.
void wave(Pattern_Record& p, const std::string& text) {
  float v[3];
  if (!numbers(text, v)) return;
  p.Lambda = {v[0], v[1]};
  p.Lambda_Weight = {1.0f, v[2]};
  p.Resolution.wave_given = true;
}

// The first table word that begins the text sets Ilo; an unknown word changes nothing. The number
// behind it is optional: "sync 0.95" sets Ilo 3 and Rpolarz 0.95, while "psd" alone sets Ilo 1 and
// leaves PSD as it was.
void geometry(Pattern_Record& p, const std::string& text) {
  struct G {
    const char* word;
    int ilo;
    int number;  // 0 none, 1 Rpolarz, 2 PSD
  } const table[] = {{"brag", 0, 0}, {"deby", -2, 0}, {"sync", 3, 1}, {"psd", 1, 2}, {"trmb", 2, 0}, {"trmf", 4, 2}};
  const std::string w = text::ltrim(text);
  for (const auto& g : table) {
    if (!word_is(w, g.word)) continue;
    p.Ilo = g.ilo;
    float v = 0.0f;
    const auto sp = w.find_first_of(" ,");
    // The separator is tested first because substr throws when given npos.
    if (g.number != 0 && sp != std::string::npos && numbers(w.substr(sp), std::span<float>(&v, 1))) {
      if (g.number == 1) {
        p.Rpolarz = v;
        p.Resolution.rpolarz_given = true;
      } else {
        p.PSD = v;
      }
    }
    return;
  }
}

// Keyword lines may come in any order. The first line that is neither a keyword nor a comment ends
// the loop and has to hold the six parameters, so a misspelt keyword stops the run as unreadable
// parameters.
bool read_constant_wavelength(File_Reader& f) {
  Pattern_Record& p = f.m.Pattern(f.n);
  Instrument_Resolution& r = p.Resolution;
  std::string line;
  for (;;) {
    if (!f.next(line)) return f.fail(" No parameter line in the resolution file: ");
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (starts(line, "JOBT")) {
      const std::string w = from(line, 5);
      // XRC is tested before XR, which would match it too. A plain NEUT or XR keeps a Job already
      // at 3 or 2; otherwise it gives 1 or 0.
      if (word_is(w, "NEUC")) p.Job = 3;
      else if (word_is(w, "NEUT")) p.Job = p.Job == 3 ? 3 : 1;
      else if (word_is(w, "XRC")) p.Job = 2;
      else if (word_is(w, "XR")) p.Job = p.Job == 2 ? 2 : 0;
    } else if (starts(line, "WAVE")) {
      wave(p, from(line, 5));
    } else if (starts(line, "THRG") || starts(line, "ENRG")) {
      float v[3];
      if (numbers(from(line, 5), v)) {
        p.Thmin = v[0];
        p.Step = v[1];
        p.Thmax = v[2];
        r.range_given = true;
      }
    } else if (starts(line, "S2ENRG")) {
      float v[3];
      if (numbers(from(line, 7), v)) {
        p.Dtt1_i = v[0];
        p.Dtt2_i = v[1];
        p.Zero_i = v[2];
      }
    } else if (starts(line, "TWOTH")) {
      float v;
      if (numbers(from(line, 6), std::span<float>(&v, 1))) p.TwoThetaBank_i = v;
    } else if (starts(line, "CTHM")) {
      float v;
      if (numbers(from(line, 5), std::span<float>(&v, 1))) {
        p.Cthm = v;
        r.cthm_given = true;
      }
    } else if (starts(line, "RKK")) {
      float v;
      if (numbers(from(line, 4), std::span<float>(&v, 1))) {
        p.Rpolarz = v;
        r.rpolarz_given = true;
      }
    } else if (starts(line, "GEOM")) {
      geometry(p, from(line, 5));
    } else if (starts(line, "PROF")) {
      float v[4];
      if (numbers(from(line, 5), v)) {
        if (!profile_number(v[0], p.Npr))
          return f.fail(" Profile number out of range in the resolution file: ");
        // For profiles other than 7 the three shape values go to every phase of this pattern. The
        // order in the file is slot 17, then 15, then 16.
        if (p.Npr != 7) {
          for (int ph = 1; ph <= f.m.Nph; ++ph) {
            auto& s = f.m.In_Pattern(ph, f.n).Slots;
            s.Par(17) = v[1];
            s.Par(15) = v[2];
            s.Par(16) = v[3];
          }
        }
      }
    } else if (starts(line, "ASYM")) {
      float v[2];
      if (numbers(from(line, 5), v)) {
        // One constant pair is kept as the first point of the table; Resolution_Table_Widths takes
        // it from there when asym_given is set.
        r.Table.n_points = 1;
        r.Table.sl[0] = v[0];
        r.Table.dl[0] = v[1];
        r.asym_given = true;
      }
    } else {
      // The line stays in `line` and is read below as the parameter line.
      break;
    }
  }
  float v[6];
  if (!numbers(line, v)) return f.fail(" Unreadable instrumental parameters in the resolution file: ");
  auto set = [&](int w, const float* x) {
    r.U_inst[at(w)] = x[0];
    r.V_inst[at(w)] = x[1];
    r.W_inst[at(w)] = x[2];
    r.X_inst[at(w)] = x[3];
    r.Y_inst[at(w)] = x[4];
    r.Z_inst[at(w)] = x[5];
  };
  set(1, v);
  // The second wavelength's line is optional: at the end of the file, or when the line does not
  // hold six numbers, the first set serves both. The line is consumed in either case.
  float v2[6];
  if (f.next(line) && numbers(line, v2)) set(2, v2);
  else set(2, v);
  return true;
}

// Lookup table of Res 4 (x, HG, HL) or Res 8 (x, HG, HL, S_L, D_L).
bool read_table_layout(File_Reader& f, int columns) {
  Pattern_Record& p = f.m.Pattern(f.n);
  Resolution_Table& t = p.Resolution.Table;
  std::string line;
  for (;;) {
    if (!f.next(line)) return f.fail(" No table in the resolution file: ");
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (starts(line, "WAVE")) {
      wave(p, from(line, 5));
      continue;
    }
    // Accepted in the three-column layout only; with five columns such a line is taken for the
    // count and stops the run.
    if (columns == 3 && starts(line, "S2ENRG")) {
      float v[3];
      if (numbers(from(line, 7), v)) {
        p.Dtt1_i = v[0];
        p.Dtt2_i = v[1];
        p.Zero_i = v[2];
      }
      continue;
    }
    break;
  }
  float c = 0.0f;
  // The count is read as a real so that 2.5 is refused rather than cut to 2; not-a-number fails
  // the floor comparison as well. The upper limit keeps the rows inside the fixed-size columns.
  if (!numbers(line, std::span<float>(&c, 1)) || c != std::floor(c) || c < 1.0f || c > Run_Model::N_RES_POINTS)
    return f.fail(" Table count not within 1 to 400 in the resolution file: ");
  const int np = static_cast<int>(c);
  // Everything is read into a buffer first, so a short table leaves the columns held unchanged.
  std::vector<float> v(static_cast<std::size_t>(np * columns));
  if (!f.values(v)) return f.fail(" Short or unreadable lookup table in the resolution file: ");
  t.n_points = np;
  // HG and HL go into sig2 and gam, the columns the time-of-flight layout uses for sigma^2 and
  // gamma. Here sig2 holds a width, not its square; table_widths squares it.
  for (int k = 0; k < np; ++k) {
    const float* row = &v[static_cast<std::size_t>(k * columns)];
    const auto i = static_cast<std::size_t>(k);
    t.x[i] = row[0];
    t.sig2[i] = row[1];
    t.gam[i] = row[2];
    if (columns == 5) {
      t.sl[i] = row[3];
      t.dl[i] = row[4];
    }
  }
  // Equal neighbours count as increasing. The flag chooses the quick search in table_widths;
  // without it the table is scanned interval by interval.
  t.x_increasing = std::is_sorted(t.x.begin(), t.x.begin() + np);
  return true;
}

// A LIST block of the time-of-flight layout.
// cols[0] is the block's own abscissa, count its number of points; grids
// receive a copy of the abscissa (blocks that set several tables at once).
bool read_tof_table(File_Reader& f, const std::string& line, std::size_t col, const std::vector<float*>& cols,
                    int& count, bool one_line_per_point, bool& flag, bool with_shift,
                    const std::vector<std::pair<float*, int*>>& grids = {}) {
  float c = 0.0f;
  if (!numbers(from(line, col), std::span<float>(&c, 1))) return true;  // no readable count: line ignored
  const std::string table_error =
      with_shift ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha, beta & Shift"
                 : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, gamma, alpha & beta";
  // A count out of range stops the run for both kinds of block, unlike a line without any count,
  // which is passed over.
  if (c != std::floor(c) || c < 1.0f || c > Run_Model::N_RES_POINTS) {
    if (one_line_per_point) Listing(table_error);
    return f.fail((one_line_per_point ? table_error : std::string(" Table count not within 1 to 400")) +
                  " in the resolution file: ");
  }
  const int np = static_cast<int>(c);
  const std::size_t nc = cols.size();
  std::vector<float> v(static_cast<std::size_t>(np) * nc);
  if (one_line_per_point) {
    // The control file's echo (print_pcr) shows the block: its keyword line,
    // then each point's number (I8), two blanks and its line.
    std::ostream* echo = f.m.Echo_Unit != 0 ? fio::unit_stream(f.m.Echo_Unit) : nullptr;
    if (echo) *echo << text::strip(line) << '\n';
    std::string l;
    for (int k = 0; k < np; ++k) {
      // Each point needs all its values on its own line here, and a comment line between the
      // points is an error; the other kind of block may wrap its rows and hold comments.
      if (!f.next(l) || !numbers(l, std::span<float>(&v[static_cast<std::size_t>(k) * nc], nc))) {
        Listing(table_error);
        return f.fail(table_error + " in the resolution file: ");
      }
      if (echo) *echo << fio::write_I(k + 1, 8) << "  " << text::strip(l) << '\n';
    }
  } else if (!f.values(v)) {
    return true;  // the flag stays false; the coefficients serve
  }
  // Count and columns are written only once the whole block has been read. The buffer holds rows
  // and cols are columns: with three columns, value j of point k comes from v[3k + j].
  count = np;
  for (int k = 0; k < np; ++k)
    for (std::size_t j = 0; j < nc; ++j) cols[j][k] = v[static_cast<std::size_t>(k) * nc + j];
  // The alpha/beta and shift tables are looked up on abscissae of their own, so a block that sets
  // several tables must fill those too.
  for (const auto& [x, n] : grids) {
    std::copy(cols[0], cols[0] + np, x);
    *n = np;
  }
  flag = true;
  return true;
}

// Runs to an END line or the end of the file and passes over lines it does not know. Stopping at
// END leaves what follows for the next pattern when the file stays open.
bool read_time_of_flight(File_Reader& f) {
  Pattern_Record& p = f.m.Pattern(f.n);
  Instrument_Resolution& r = p.Resolution;
  Resolution_Table& t = r.Table;
  std::string line;
  // Captures `line` by reference, so it reads from the line the loop is at.
  auto get = [&](std::size_t col, std::span<float> v) { return numbers(from(line, col), v); };
  while (f.next(line)) {
    if (starts(line, "END")) break;
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    float v[5];
    if (starts(line, "JOBT")) {
      const std::string w = from(line, 5);
      // TOFC comes first, since TOF begins it too; a plain TOF keeps a Job of -3.
      if (word_is(w, "TOFC")) p.Job = -3;
      else if (word_is(w, "TOF")) p.Job = p.Job == -3 ? -3 : -1;
    } else if (starts(line, "NPROF") || starts(line, "PROF")) {
      // Column 6 lies right behind NPROF. For the shorter PROF it skips column 5, so the number
      // has to start after that separator.
      float n = 0;
      if (get(6, std::span<float>(&n, 1)) && !profile_number(n, p.Npr))
        return f.fail(" Profile number out of range in the resolution file: ");
    } else if (starts(line, "ZD2TOF")) {
      // The zero comes first on this line, unlike on D2TOF, where it is the last of three. Res 6
      // takes two numbers and clears Dtt2_i; any other Res leaves the line unused.
      if (p.Res == 5 && get(7, std::span<float>(v, 3))) {
        p.Zero_i = v[0];
        p.Dtt1_i = v[1];
        p.Dtt2_i = v[2];
      } else if (p.Res == 6 && get(7, std::span<float>(v, 2))) {
        p.Zero_i = v[0];
        p.Dtt1_i = v[1];
        p.Dtt2_i = 0.0f;
      }
    } else if (starts(line, "D2TOF")) {
      if (p.Res == 5) {
        // The item count tells the two forms apart: with exactly three items the last is the zero;
        // otherwise two numbers are read and Zero_i stays as it was.
        if (Count_Line_Items(from(line, 6)) == 3 && get(6, std::span<float>(v, 3))) {
          p.Dtt1_i = v[0];
          p.Dtt2_i = v[1];
          p.Zero_i = v[2];
        } else if (get(6, std::span<float>(v, 2))) {
          p.Dtt1_i = v[0];
          p.Dtt2_i = v[1];
        }
      } else if (p.Res == 6) {
        // For Res 6 the line only selects profile 10; its numbers are not read.
        p.Npr = 10;
      }
    } else if (starts(line, "TOFRG")) {
      if (get(6, std::span<float>(v, 3))) {
        p.Thmin = v[0];
        p.Step = v[1];
        p.Thmax = v[2];
        p.Tof_Range_Min = v[0];
        p.Tof_Range_Max = v[2];
        r.range_given = true;
      }
    } else if (starts(line, "D2TOT")) {
      if (get(6, std::span<float>(v, 4))) {
        p.Dtt1t_i = v[0];
        p.Dtt2t_i = v[1];
        r.xcross_i = v[2];
        r.wcross_i = v[3];
      }
    } else if (starts(line, "ZD2TOT")) {
      if (get(7, std::span<float>(v, 5))) {
        r.Zerot_i = v[0];
        p.Dtt1t_i = v[1];
        p.Dtt2t_i = v[2];
        r.xcross_i = v[3];
        r.wcross_i = v[4];
      }
    } else if (starts(line, "TWOTH")) {
      if (get(6, std::span<float>(v, 1))) p.TwoThetaBank_i = v[0];
    } else if (starts(line, "SIGMA")) {
      if (get(6, std::span<float>(v, 3))) r.Sig2_i = v[0], r.Sig1_i = v[1], r.Sig0_i = v[2];
    } else if (starts(line, "GAMMA")) {
      if (get(6, std::span<float>(v, 3))) r.Gamma2_i = v[0], r.Gamma1_i = v[1], r.Gamma0_i = v[2];
    } else if (starts(line, "ALFBE")) {
      if (get(6, std::span<float>(v, 4))) r.Alpha0_i = v[0], r.Beta0_i = v[1], r.Alpha1_i = v[2], r.Beta1_i = v[3];
    } else if (starts(line, "ALFBT")) {
      if (get(6, std::span<float>(v, 4)))
        r.Alpha0t_i = v[0], r.Beta0t_i = v[1], r.Alpha1t_i = v[2], r.Beta1t_i = v[3];
    } else if (starts(line, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
      // This keyword is tested before LIST_SIG_GAM_ALF_BET, which begins it. The three flags are
      // raised together and only after a complete block, so no lookup meets a half-filled table.
      bool done = false;
      if (!read_tof_table(f, line, 27, {t.x.data(), t.sig2.data(), t.gam.data(), t.alf.data(), t.bet.data(), t.shift.data()},
                          t.n_points, true, done, true, {{t.x_ab.data(), &t.n_ab}, {t.x_shift.data(), &t.n_shift}}))
        return false;
      if (done) r.sig_gam_table = r.alf_bet_table = r.shift_table = true;
    } else if (starts(line, "LIST_SIG_GAM_ALF_BET")) {
      bool done = false;
      if (!read_tof_table(f, line, 21, {t.x.data(), t.sig2.data(), t.gam.data(), t.alf.data(), t.bet.data()},
                          t.n_points, true, done, false, {{t.x_ab.data(), &t.n_ab}}))
        return false;
      if (done) {
        r.sig_gam_table = r.alf_bet_table = true;
        // This block has no shift column, so values left from an earlier read are cleared.
        std::fill(t.shift.begin(), t.shift.end(), 0.0f);
      }
    } else if (starts(line, "LISTALFBET")) {
      if (!read_tof_table(f, line, 11, {t.x_ab.data(), t.alf.data(), t.bet.data()}, t.n_ab, false, r.alf_bet_table,
                          false))
        return false;
    } else if (starts(line, "LIST_SHIFT")) {
      if (!read_tof_table(f, line, 11, {t.x_shift.data(), t.shift.data()}, t.n_shift, false, r.shift_table, false)) return false;
    } else if (starts(line, "LISTSIGGAM")) {
      if (!read_tof_table(f, line, 11, {t.x.data(), t.sig2.data(), t.gam.data()}, t.n_points, false, r.sig_gam_table,
                          false))
        return false;
    }
  }
  return true;
}

// Value of a column at s: point 1 below the table, point n at or above its
// end, else linear in the first bracketing interval; false when none.
using Column = std::array<float, Run_Model::N_RES_POINTS>;
// Scans the intervals in order, so x need not increase. With x = 1, 2, 4 and col = 10, 20, 40, s =
// 3 gives k = 2, frac = 0.5 and v = 30, while s = 5 gives the last value, 40. Equal neighbours
// form no interval, so the division never meets zero. On false, v is untouched.
bool table_value(const Column& x, int n, const Column& col, float s, float& v, int& k, float& frac) {
  if (n < 1) return false;
  if (s < x[0]) {
    k = 1, frac = 0.0f;
  } else if (s >= x[at(n)]) {
    k = n, frac = 0.0f;
  } else {
    k = 0;
    for (int j = 1; j < n; ++j) {
      if (x[at(j)] <= s && s < x[at(j + 1)]) {
        k = j;
        break;
      }
    }
    if (k == 0) return false;
    frac = (s - x[at(k)]) / (x[at(k + 1)] - x[at(k)]);
  }
  // The test for 0 matters at the last point: there k + 1 lies behind the table, and for a full
  // one behind the array.
  v = frac == 0.0f ? col[at(k)] : col[at(k)] + frac * (col[at(k + 1)] - col[at(k)]);
  return true;
}

// The point k and fraction of table_value for a column that never
// decreases: its intervals do not overlap, so the one that holds s is the
// first one, found from a guess on an even grid and a bisection between the
// guess and the ends.  k is 0 when there is none (s not a number).
struct Table_Point {
  // Point number from 1, or 0 for no point.
  int k;
  float frac;
};
// Needs n >= 1 and a column that never decreases. Example: x = 0, 1, 2, 10 and s = 5 give the
// guess g = 1, the bracket 1 to 3, then 2 to 3 after one halving, so the result is k = 3 and frac
// = 3/8.
inline Table_Point increasing_table_point(const Column& x, int n, float s) {
  const float x1 = x[0], xn = x[at(n)];
  if (s < x1) return {1, 0.0f};
  if (s >= xn) return {n, 0.0f};
  // Stops not-a-number before the cast to int below, which would be undefined for it. A table of
  // one point has returned by now too, so n - 2 cannot be negative.
  if (!(s >= x1)) return {0, 0.0f};
  // x1 <= s < xn: lo and hi bracket s.
  const float per_point = static_cast<float>(n - 1) / (xn - x1);
  // The guess may be off on an uneven grid or through rounding; it only shortens the search. The
  // clamp keeps g + 1 inside the table.
  const int g = std::clamp(static_cast<int>((s - x1) * per_point), 0, n - 2);
  int lo = 0, hi = n - 1;
  if (x[static_cast<std::size_t>(g)] <= s) {
    lo = g;
    if (s < x[static_cast<std::size_t>(g + 1)]) hi = g + 1;
  } else {
    // g is at least 1 here, because x[0] <= s, so g - 1 is a valid index.
    hi = g;
    if (x[static_cast<std::size_t>(g - 1)] <= s) lo = g - 1;
  }
  // Keeps x[lo] <= s < x[hi]. At the end the two are neighbours with different x, so the division
  // below is by more than zero even when the column holds equal values.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (x[static_cast<std::size_t>(mid)] <= s) lo = mid;
    else hi = mid;
  }
  const auto l = static_cast<std::size_t>(lo);
  return {lo + 1, (s - x[l]) / (x[l + 1] - x[l])};
}

// A column's value at the point and fraction found.
inline float table_at(const Column& col, int k, float frac) {
  return frac == 0.0f ? col[at(k)] : col[at(k)] + frac * (col[at(k + 1)] - col[at(k)]);
}

}  // namespace

int Count_Line_Items(const std::string& text_in, char sep) {
  const std::string t = text::ltrim(text_in);
  const std::size_t n = text::len_trim(t);
  if (n == 0) return 0;
  // The first item is counted beforehand; each further one is counted where a separator is
  // followed by something else, so a run of separators counts once: "5  6 7" with a blank gives 3.
  int items = 1;
  for (std::size_t i = 0; i < n; ++i)
    if (t[i] == sep && i + 1 < t.size() && t[i + 1] != sep) ++items;
  return items;
}

bool Read_Instrument_Resolution(Control_File_Model& m, int n) {
  if (n > Run_Model::NPATT)
    return Stop_Run(m, "The external instrumental function can be given only for " + fio::write_I(80, 3) + " patterns!");
  Pattern_Record& p = m.Pattern(n);
  Instrument_Resolution& r = p.Resolution;
  // Cleared so that nothing from a file read earlier for this pattern counts as given; the
  // coefficients themselves are not cleared.
  r.wave_given = r.range_given = r.cthm_given = r.rpolarz_given = r.asym_given = false;
  r.sig_gam_table = r.alf_bet_table = r.shift_table = false;
  r.Table.x_increasing = false;
  File_Reader f{m, n, text::rtrim(p.Irf_Name)};
  // The flag alone is not enough, as the unit may have been closed since. When both hold, reading
  // goes on behind the previous pattern's part, and no title is read for this one.
  if (!m.Data_Reader.Resolution_File_Open || !fio::unit_is_open(Res_Unit)) {
    if (!fio::open_unit(Res_Unit, f.name, fio::UnitMode::Read))
      return Stop_Run(m, "Error opening Instrumental Resolution File: " + f.name);
    lines_read = 1;
    if (fio::read_line(Res_Unit, r.Title) != 0) return f.fail(" Empty resolution file: ");
  }
  bool ok = false;
  // The table layouts are chosen by Res before Uni is looked at.
  if (p.Res == 4) ok = read_table_layout(f, 3);
  else if (p.Res == 8) ok = read_table_layout(f, 5);
  else if (p.Uni == 1) ok = read_time_of_flight(f);
  else ok = read_constant_wavelength(f);
  if (!ok) return false;
  // The file stays open only when the next pattern names the same one; testing n < Npatt first
  // keeps Pattern(n + 1) within the patterns held.
  if (m.Npatt > 1 && n < m.Npatt && text::rtrim(m.Pattern(n + 1).Irf_Name) == f.name) {
    m.Data_Reader.Resolution_File_Open = true;
  } else {
    fio::close_unit(Res_Unit);
    m.Data_Reader.Resolution_File_Open = false;
  }
  // Done after the reading so that it overrides a value from a CTHM line.
  if (std::abs(p.Job) == 1 || std::abs(p.Job) == 3) p.Cthm = 0.0f;
  return true;
}

namespace {

// The terms of Res 4 and 8 from the pattern's table; every column shares
// the point and fraction of the first.
Resolution_Terms table_widths(const Pattern_Record& p, float s) {
  Resolution_Terms out;
  const Resolution_Table& t = p.Resolution.Table;
  if (t.n_points < 1) return out;
  Table_Point at_s{0, 0.0f};
  if (t.x_increasing) {
    at_s = increasing_table_point(t.x, t.n_points, s);
  } else {
    float hg = 0.0f;
    // Only the point and fraction are wanted; the value is worked out again below, in the same way
    // for both searches.
    if (!table_value(t.x, t.n_points, t.sig2, s, hg, at_s.k, at_s.frac)) at_s.k = 0;
  }
  if (at_s.k == 0) return out;
  const int k = at_s.k;
  const float frac = at_s.frac;
  // The width is interpolated and then squared: halfway between 0.1 and 0.3 it is 0.2, and GGI is
  // 0.04, not the mean of the squares, 0.05.
  const float hg = table_at(t.sig2, k, frac);
  out.GGI = hg * hg;
  out.CCI = table_at(t.gam, k, frac);
  out.widths = true;
  if (p.Res == 8) {
    out.SL_I = table_at(t.sl, k, frac);
    out.DL_I = table_at(t.dl, k, frac);
    out.asymmetry = true;
  }
  return out;
}

}  // namespace

// What p2, p3 and p4 mean is up to the caller: Set_Row_Resolution_Terms passes tanth squared,
// tanth and costh for Uni 0, but P squared, P and 1 for Uni 2. Any w other than 2 takes the first
// wavelength's set.
Resolution_Terms Resolution_Table_Widths(const Pattern_Record& p, int w, float s, float p2, float p3, float p4) {
  if (p.Res == 4 || p.Res == 8) return table_widths(p, s);
  const Instrument_Resolution& r = p.Resolution;
  const std::size_t i = w == 2 ? 1 : 0;
  const float U = r.U_inst[i], V = r.V_inst[i], W = r.W_inst[i], X = r.X_inst[i], Y = r.Y_inst[i], Z = r.Z_inst[i];
  Resolution_Terms out;
  switch (p.Res) {
    case 1:
      out.GGI = U * p2 + V * p3 + W;
      out.CCI = X * p3 + Y / p4 + Z;
      out.widths = true;
      break;
    case 2:
      out.GGI = U * p2 + V * p3 + W;
      out.CCI = (X * s + Y) * s + Z;
      out.widths = true;
      break;
    case 3:
      out.GGI = (U * s + V) * s + W;
      out.CCI = (X * s + Y) * s + Z;
      out.widths = true;
      break;
    case -1: {
      const float h2 = U * p2 + V * p3 + W;
      // The polynomial can fall below zero at some angles; the width is then 0 instead of the root
      // of a negative number.
      const float h = h2 > 0.0f ? std::sqrt(h2) : 0.0f;
      const float eta = X + Y * s;
      float hg = 0.0f, hl = 0.0f;
      TELK_Profile_Functions::Voigt_From_Pseudo_Voigt(h, eta, hg, hl);
      out.GGI = hg * hg;
      out.CCI = hl;
      out.widths = true;
      break;
    }
    // Returns before the asymmetry is added, so an unlisted Res yields no terms at all.
    default: return out;
  }
  if (r.asym_given) {
    out.SL_I = r.Table.sl[0];
    out.DL_I = r.Table.dl[0];
    out.asymmetry = true;
  }
  return out;
}

void Set_Row_Resolution_Terms(const Pattern_Record& p, int t, float P, float tanth, float costh, float d,
                              Run_Model::Reflection_Row& r) {
  Resolution_Terms v;
  if (p.Uni == 0) v = Resolution_Table_Widths(p, t, P, tanth * tanth, tanth, costh);
  else if (p.Uni == 2) v = Resolution_Table_Widths(p, t, P, P * P, P, 1.0f);
  else if (p.Uni == 1 && (p.Resolution.sig_gam_table || p.Resolution.alf_bet_table))
    v = Interpolate_Tof_Resolution(p, d);
  // Only the groups marked as found are written; the others keep what the row already holds.
  if (v.widths) r.GGI = v.GGI, r.CCI = v.CCI;
  if (v.asymmetry) r.SL_I = v.SL_I, r.DL_I = v.DL_I;
  if (v.decay) r.ALFI = v.ALFI, r.BETI = v.BETI;
  // The time-of-flight shift travels in SL_I, the field that holds S_L for the other layouts.
  if (v.shift) r.SL_I = v.SL_I;
}

Resolution_Terms Interpolate_Tof_Resolution(const Pattern_Record& p, float d) {
  const Instrument_Resolution& r = p.Resolution;
  const Resolution_Table& t = r.Table;
  Resolution_Terms out;
  int k = 0;
  float frac = 0.0f;
  // Each table has its own abscissa and count, so the point is searched anew for each. The second
  // lookup of a pair uses the same column and d as the first and so succeeds whenever that did.
  if (r.sig_gam_table && table_value(t.x, t.n_points, t.sig2, d, out.GGI, k, frac)) {
    table_value(t.x, t.n_points, t.gam, d, out.CCI, k, frac);
    out.widths = true;
  }
  if (r.alf_bet_table && table_value(t.x_ab, t.n_ab, t.alf, d, out.ALFI, k, frac)) {
    table_value(t.x_ab, t.n_ab, t.bet, d, out.BETI, k, frac);
    out.decay = true;
  }
  if (r.shift_table && table_value(t.x_shift, t.n_shift, t.shift, d, out.SL_I, k, frac)) out.shift = true;
  return out;
}

}  // namespace Instrument_Resolution_Files
