#include "lib/io/profile_files/profile_files.h"
#include "lib/io/profile_files/prf_reader_steps.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Profile_Files {

using TELK_Pattern_Files::Diffraction_Pattern;
using TELK_Pattern_Files::Pattern_Unit;

bool PRF_Reflections::excluded(float x) const {
  for (int j = 0; j < Num_Excluded; ++j)
    if (Excluded_Low[static_cast<std::size_t>(j)] <= x && x <= Excluded_High[static_cast<std::size_t>(j)])
      return true;
  return false;
}

void Init_Prf_Reflections(PRF_Reflections& r) { r = PRF_Reflections{}; }

void Init_Diffraction_Pattern(Diffraction_Pattern& pat) { pat = Diffraction_Pattern{}; }

void Copy_Diffraction_Pattern(const Diffraction_Pattern& source, Diffraction_Pattern& target) { target = source; }

void Copy_Prf_Reflections(const PRF_Reflections& source, PRF_Reflections& target) { target = source; }

float Position_Shift(float x, float z, float c1, float c2, bool tof) {
  if (tof) return z;
  // The main program's shift: the sine term follows sin 2theta (its writer
  // adds SySin sin 2theta to every reflection position it writes).
  const float half = x * 0.5f * static_cast<float>(M_PI / 180.0);
  return z + c1 * std::cos(half) + c2 * std::sin(2.0f * half);
}

int Pack_Reflection_Code(int phase, int wavelength, int h, int k, int l) {
  const int q = phase <= 8 ? phase : 8 - phase;
  const unsigned u = (static_cast<unsigned>(q) << 27) + (static_cast<unsigned>(wavelength) << 24) +
                     (static_cast<unsigned>(h + 128) << 16) + (static_cast<unsigned>(k + 128) << 8) +
                     static_cast<unsigned>(l + 128);
  return static_cast<int>(u);
}

namespace detail {

int nearest_tick_row(int marker, int P, int step) {
  // Rounding of the written intensities may move the step by one.
  int best = 1;
  long long gap = -1;
  for (int p = 1; p <= P; ++p) {
    const long long d = std::llabs(static_cast<long long>(marker) + static_cast<long long>(p - 1) * step);
    if (gap < 0 || d < gap) gap = d, best = p;
  }
  return best;
}

}  // namespace detail

namespace {

// The presence flags of the arrays a profile kind fills: the background of
// the powder kinds, the sigma of the integrated and pair-distribution kinds.
void set_present(Diffraction_Pattern& pat, bool with_background) {
  pat.x_allocated = pat.y_allocated = pat.y_calc_allocated = true;
  pat.use_y = pat.use_y_calc = true;
  if (with_background) pat.background_allocated = pat.use_background = true;
  else pat.sigma_allocated = pat.use_sigma = true;
}

// Columns from..to (1-based) of a line, blank past its end.
std::string_view columns(std::string_view line, std::size_t from, std::size_t to) {
  if (from > line.size()) return {};
  return line.substr(from - 1, std::min(to, line.size()) - (from - 1));
}

bool field_real(std::string_view line, std::size_t from, std::size_t to, float& v) {
  return fortran_io::read_F(columns(line, from, to), 0, v);
}

bool field_int(std::string_view line, std::size_t from, std::size_t to, int& v) {
  long long w = 0;
  if (!fortran_io::read_I(columns(line, from, to), w) || w < -2147483647LL || w > 2147483647LL) return false;
  v = static_cast<int>(w);
  return true;
}

// Free-format integers, continued on the following lines as needed.
bool read_ints(Pattern_Unit& unit, std::vector<int*> targets) {
  std::size_t done = 0;
  std::string line;
  while (done < targets.size()) {
    if (!unit.read(line)) return false;
    std::vector<fortran_io::Target> rest(targets.begin() + static_cast<std::ptrdiff_t>(done), targets.end());
    const auto r = fortran_io::read_list(line, rest);
    if (r.status > 0) return false;
    done += static_cast<std::size_t>(r.count);
  }
  return true;
}

// Words after the first, separated by blanks only.
int word_count(std::string_view line) {
  const std::string s = text::rtrim(text::ltrim(line));
  int n = 0;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != ' ' && s[i - 1] == ' ') ++n;
  return n;
}

struct Header {
  int P = 0, N = 0, flag = 0;
  float lambda1 = 0, lambda2 = 0, z = 0, c1 = 0, c2 = 0;
};

bool read_header(std::string_view l2, int count, Header& h, std::string& message) {
  bool ok = field_int(l2, 1, 3, h.P) && field_int(l2, 4, 10, h.N) && field_real(l2, 11, 22, h.lambda1) &&
            field_real(l2, 23, 34, h.lambda2) && field_real(l2, 35, 46, h.z) && field_real(l2, 47, 58, h.c1) &&
            field_real(l2, 59, 70, h.c2);
  if (count == 8) ok = ok && field_int(l2, 71, 75, h.flag);
  if (!ok)
    message = count == 7 ? "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."
                         : "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...";
  return ok;
}

// The first 30 columns of a propagation vector's line, blank-padded.
std::string vector_text(const std::string& line) {
  std::string t = line.substr(0, std::min<std::size_t>(line.size(), 30));
  for (char& ch : t)
    if (ch == '\t' || ch == '\r') ch = ' ';
  return t + std::string(30 - t.size(), ' ');
}

std::string label_text(int h, int k, int l, int phase, int wave, int kvec, bool have_vectors,
                       const PRF_Reflections& r) {
  using fortran_io::write_I;
  std::string s = " (" + write_I(h, 3) + write_I(k, 3) + write_I(l, 3) + ") ph:" + write_I(phase, 2);
  static constexpr std::string_view kinds = "  Nuc.      Mag.  Nuc.+Mag.";
  if (kvec == 0) return s + "  Lambda: " + write_I(wave, 2);
  if (!have_vectors) {
    if (kvec > 2) return s;
    return s + " -> " + text::rtrim(kinds.substr(static_cast<std::size_t>(kvec) * 9, 9));
  }
  if (phase < 1 || kvec > r.Phase_Num_Kvecs[static_cast<std::size_t>(phase - 1)]) return s;
  s += ", nvk[";
  for (int c = 1; c <= 3; ++c) s += fortran_io::write_F(r.kvector(c, kvec, phase), 7, 4);
  return s + "]  Lambda: " + write_I(wave, 2);
}

// One line of the points: x, yobs, ycalc, difference (not kept), background.
bool point_columns(std::string_view line, Diffraction_Pattern& pat, std::size_t i) {
  // When the four separator columns hold blanks or tabs, each field is one
  // value and a list read of columns 1-48 gives the same numbers, faster.
  auto sep = [&](std::size_t c) { return c < line.size() && (line[c] == '\t' || line[c] == ' '); };
  if (line.size() >= 48 && sep(12) && sep(21) && sep(30) && sep(39)) {
    float v[5];
    const auto r = fortran_io::read_list_reals(line.substr(0, 48), v);
    if (r.status == 0 && r.count == 5) {
      pat.x[i] = v[0], pat.y[i] = v[1], pat.y_calc[i] = v[2], pat.background[i] = v[4];
      return true;
    }
  }
  float diff = 0;
  return field_real(line, 1, 12, pat.x[i]) && field_real(line, 14, 21, pat.y[i]) &&
         field_real(line, 23, 30, pat.y_calc[i]) && field_real(line, 32, 39, diff) &&
         field_real(line, 41, 48, pat.background[i]);
}

struct Refl_Read {
  std::vector<int> marker, h, k, l, wave;
  std::vector<float> height;  // the mark heights as reals (with real_heights)
  bool real_heights = false;
};

bool reflection_columns(std::string_view line, std::size_t at, PRF_Reflections& r, Refl_Read& w, std::size_t j) {
  // `at` is the column of the position (1 for Prf = 3, 50 for Prf = -3).
  const std::size_t base = at - 1;
  const std::size_t mk = base == 0 ? 50 : 63;  // the tick-row marker
  const bool mark = w.real_heights ? field_real(line, mk, mk + 7, w.height[j]) : field_int(line, mk, mk + 7, w.marker[j]);
  return field_real(line, base + 1, base + 12, r.ref_pos[j]) && mark &&
         field_int(line, mk + 10, mk + 12, w.h[j]) && field_int(line, mk + 13, mk + 15, w.k[j]) &&
         field_int(line, mk + 16, mk + 18, w.l[j]) && field_int(line, mk + 21, mk + 23, r.Refl_Kvec[j]) &&
         field_int(line, mk + 24, mk + 26, w.wave[j]);
}

// The phases of the reflections from their mark heights: the distinct
// heights in file order (at most 16), the highest of the first P for phase
// 1, the next for phase 2 and so on; a reflection within 0.1 of a phase's
// level takes that phase (the last that matches).
void phases_from_heights(const std::vector<float>& height, int P, std::vector<int>& phase) {
  std::vector<float> seen;
  for (float v : height) {
    if (seen.size() >= 16) break;
    bool fresh = true;
    for (float u : seen) fresh = fresh && std::fabs(v - u) > 1.0e-6f;
    if (fresh) seen.push_back(v);
  }
  std::vector<float> choice(seen.begin(), seen.begin() + std::min<std::size_t>(seen.size(), static_cast<std::size_t>(P)));
  std::vector<float> level;
  while (!choice.empty()) {
    std::size_t best = 0;
    for (std::size_t q = 1; q < choice.size(); ++q)
      if (choice[q] > choice[best]) best = q;
    level.push_back(choice[best]);
    choice.erase(choice.begin() + static_cast<std::ptrdiff_t>(best));
  }
  for (std::size_t j = 0; j < height.size(); ++j)
    for (std::size_t p = 0; p < level.size(); ++p)
      if (std::fabs(height[j] - level[p]) < 0.1f) phase[j] = static_cast<int>(p) + 1;
}

// A time of flight with the quadratic term: the positive root r of
// m r^2 + r + (zero - x) = 0, m = difa / difc^2; x - zero when |m| <= 1e-4.
float tof_root(float x, float zero, float difc, float difa) {
  if (x < 0.1f) return 0.0f;
  const double m = difc != 0.0f ? static_cast<double>(difa) / (static_cast<double>(difc) * difc) : 0.0;
  const double h = static_cast<double>(zero) - x;
  if (std::fabs(m) <= 1.0e-4) return x - zero;
  const double disc = 1.0 - 4.0 * m * h;
  if (disc < 0.0) return x - zero;
  const double q = -0.5 * (1.0 + std::sqrt(disc));
  const double r1 = q / m, r2 = h / q;
  return static_cast<float>(r1 > 0.0 ? r1 : r2);
}

// The kind from the header line: its column count, numbers, abscissa and
// the point arrays.
bool header_of_current_kind(const std::string& l2, bool rules, Header& hd, bool& tof, bool& energy,
                            Diffraction_Pattern& pat, PRF_Reflections& r, std::string& message) {
  // word_count counts the words after the first; the rules count them all.
  const int count = word_count(l2) + (rules ? 1 : 0);
  if (count != 7 && count != 8) {
    message = "Error in number of columns";
    return false;
  }
  if (!read_header(l2, count, hd, message)) return false;
  tof = count == 7 ? hd.c1 > 10.0f : hd.flag == 1;
  energy = rules && count == 8 && hd.flag == 2;
  // The rules: a space code other than 0, 1 and 2 names no abscissa kind.
  const bool no_kind = rules && count == 8 && (hd.flag < 0 || hd.flag > 2);
  pat.scat_var = tof ? "TOF" : energy ? "Energy" : no_kind ? "none" : "2theta";
  pat.wavelengths[0] = tof ? hd.c1 : hd.lambda1;
  pat.wavelengths[1] = tof ? hd.c2 : hd.lambda2;
  // A profile without phases is read (the older program's rules want one).
  const int least = rules ? 1 : 0;
  if (hd.P < least || hd.P > Max_Prf_Phases) {
    message = "ERROR: the number of phases must be " + std::to_string(least) + " to 16, read " + std::to_string(hd.P);
    return false;
  }
  r.Num_Phases = hd.P;
  if (hd.N < 1) {
    message = "ERROR Format Special: npts <= 0";
    return false;
  }
  const auto N = static_cast<std::size_t>(hd.N);
  pat.npts = hd.N;
  pat.x.assign(N, 0.0f);
  pat.y.assign(N, 0.0f);
  pat.y_calc.assign(N, 0.0f);
  pat.background.assign(N, 0.0f);
  set_present(pat, true);
  return true;
}

// Reflection and vector counts of each phase, then the number of excluded
// regions; nvk_sum is the number of vectors.
bool read_phase_counts(Pattern_Unit& unit, const Header& hd, PRF_Reflections& r, int& nvk_sum, std::string& message,
                       bool rules) {
  std::vector<int> ic(16, 0);
  r.Phase_Num_Kvecs.assign(static_cast<std::size_t>(hd.P), 0);
  auto group = [&](int from, int to, bool last) {
    std::vector<int*> t;
    for (int p = from; p <= to; ++p) t.push_back(&ic[static_cast<std::size_t>(p - 1)]);
    for (int p = from; p <= to; ++p) t.push_back(&r.Phase_Num_Kvecs[static_cast<std::size_t>(p - 1)]);
    if (last) t.push_back(&r.Num_Excluded);
    return read_ints(unit, t);
  };
  const bool counts_ok = hd.P <= 8 ? group(1, hd.P, true) : group(1, 8, false) && group(9, hd.P, true);
  if (!counts_ok) {
    message = "Error reading: ic, nvk";
    return false;
  }
  nvk_sum = 0;
  r.Num_Reflections = 0;
  for (int p = 0; p < hd.P; ++p) {
    if (ic[static_cast<std::size_t>(p)] < 0 || r.Phase_Num_Kvecs[static_cast<std::size_t>(p)] < 0) {
      message = "Error reading: ic, nvk (a negative count)";
      return false;
    }
    r.Num_Reflections += ic[static_cast<std::size_t>(p)];
    nvk_sum += r.Phase_Num_Kvecs[static_cast<std::size_t>(p)];
    r.Max_Kvecs = std::max(r.Max_Kvecs, r.Phase_Num_Kvecs[static_cast<std::size_t>(p)]);
  }
  if (r.Num_Excluded < 0 || r.Num_Excluded > Max_Excluded) {
    message = "ERROR: at most 100 excluded regions can be read, the file gives " + std::to_string(r.Num_Excluded);
    r.Num_Excluded = 0;
    return false;
  }
  // A count far beyond the lines of the file is a damaged file, not a request
  // for memory (the reflections are checked once the layout is known).  A
  // file cut inside its points fails where the points end (the older
  // program's rules refuse it here).
  const auto lines_left = static_cast<long long>(unit.line_count() - unit.lines_read());
  if (static_cast<long long>(nvk_sum) > lines_left && !rules) {
    message = "Error reading propagation vectors";
    return false;
  }
  if (rules && (static_cast<long long>(hd.N) > lines_left || static_cast<long long>(nvk_sum) > lines_left)) {
    message = "ERROR: the file ends before its " + std::to_string(hd.N) + " points and " +
              std::to_string(r.Num_Reflections) + " reflections";
    return false;
  }
  return true;
}

// The vector arrays for the counts read.
void size_vector_arrays(int P, PRF_Reflections& r) {
  r.Kvectors.assign(static_cast<std::size_t>(3 * r.Max_Kvecs * P), 0.0f);
  r.Kvector_Text.assign(static_cast<std::size_t>(r.Max_Kvecs * P), std::string(30, ' '));
}

// The reflection arrays for the reflections the layout holds.
void size_reflection_arrays(PRF_Reflections& r, Refl_Read& w) {
  const auto NR = static_cast<std::size_t>(r.Num_Reflections);
  if (NR > 0) {
    w.height.assign(NR, 0.0f);
    r.hkl_code.assign(NR, 0);
    r.Refl_Kvec.assign(NR, 0);
    r.Refl_Phase.assign(NR, 0);
    r.ref_pos.assign(NR, 0.0f);
    r.ref_label.assign(NR, std::string());
    for (auto* v : {&w.marker, &w.h, &w.k, &w.l, &w.wave}) v->assign(NR, 0);
  }
}

// The older program's rules keep a vector line as text: one that holds no
// three numbers is kept with a zero vector.
bool read_propagation_vectors(Pattern_Unit& unit, int P, int nvk_sum, PRF_Reflections& r, std::string& message,
                              bool rules) {
  std::string line;
  for (int p = 1; p <= P && nvk_sum != 0; ++p)
    for (int k = 1; k <= r.Phase_Num_Kvecs[static_cast<std::size_t>(p - 1)]; ++k) {
      const auto at = static_cast<std::size_t>(((p - 1) * r.Max_Kvecs + (k - 1)) * 3);
      if (!unit.read(line)) {
        message = "Error reading propagation vectors";
        return false;
      }
      const bool numbers = field_real(line, 1, 10, r.Kvectors[at]) && field_real(line, 11, 20, r.Kvectors[at + 1]) &&
                           field_real(line, 21, 30, r.Kvectors[at + 2]);
      if (!numbers && rules) r.Kvectors[at] = r.Kvectors[at + 1] = r.Kvectors[at + 2] = 0.0f;
      if (!numbers && !rules) {
        message = "Error reading propagation vectors";
        return false;
      }
      r.Kvector_Text[at / 3] = vector_text(line);
    }
  return true;
}

// The written positions back to those of the pattern: less the zero shift
// (energy), the root of the quadratic time of flight (the rules), or less
// the main program's position shift.
struct Unshift {
  const Header& hd;
  bool rules, tof, energy, no_kind = false;
  float operator()(float x) const {
    if (no_kind) return x;  // no kind, no conversion
    if (rules && energy) return x - hd.z;
    if (rules && tof) return tof_root(x, hd.z, hd.c1, hd.c2);
    return x - Position_Shift(x, hd.z, hd.c1, hd.c2, tof);
  }
};

bool read_excluded_regions(Pattern_Unit& unit, const Unshift& unshift, PRF_Reflections& r, std::string& message) {
  std::string line;
  for (int e = 0; e < r.Num_Excluded; ++e) {
    auto& lo = r.Excluded_Low[static_cast<std::size_t>(e)];
    auto& hi = r.Excluded_High[static_cast<std::size_t>(e)];
    if (!unit.read(line) || !field_real(line, 1, 14, lo) || !field_real(line, 15, 28, hi)) {
      message = "Error reading excluded regions";
      return false;
    }
    lo = unshift(lo);
    hi = unshift(hi);
  }
  return true;
}

// Headings: their length tells the layout (46 for Prf=+3, 52 for Prf=-3).
// The older program's rules take the layout from the length alone.
bool read_headings(Pattern_Unit& unit, Diffraction_Pattern& pat, std::string& head, std::size_t& L,
                   std::string& message, bool rules) {
  const bool head_ok = unit.read(head, 200);
  L = text::len_trim(head);
  if (!rules && head.find("r.l.u.") != std::string::npos) {
    L = 46;
    pat.scat_var = "r.l.u.";
    pat.legend_x = "Reciprocal Lattice Units (r.l.u.)";
    pat.legend_y = head.find("Log") != std::string::npos ? "Log(Intensity)(arb. units)" : " Intensity (arb. units)";
  }
  if (!head_ok) {
    message = "Error reading headings of columns";
    return false;
  }
  return true;
}

// Prf=+3: the points, then the reflections.
bool read_points_then_reflections(Pattern_Unit& unit, const Unshift& unshift, Diffraction_Pattern& pat,
                                  PRF_Reflections& r, Refl_Read& w, std::string& message) {
  std::string line;
  const auto N = static_cast<std::size_t>(pat.npts);
  const auto NR = static_cast<std::size_t>(r.Num_Reflections);
  for (std::size_t i = 0; i < N; ++i) {
    if (!unit.read(line) || !point_columns(line, pat, i)) {
      message = "Error reading profile for Prf=+3 (point " + std::to_string(i + 1) + ", line " +
                std::to_string(unit.lines_read()) + ")";
      return false;
    }
    pat.x[i] = unshift(pat.x[i]);
  }
  for (std::size_t j = 0; j < NR; ++j) {
    if (!unit.read(line) || !reflection_columns(line, 1, r, w, j)) {
      message = "Error reading reflections for Prf=+3 (reflection " + std::to_string(j + 1) + ", line " +
                std::to_string(unit.lines_read()) + ")";
      return false;
    }
    r.ref_pos[j] = unshift(r.ref_pos[j]);
  }
  return true;
}

// Prf=-3: a reflection beside each of the first points.
bool read_points_beside_reflections(Pattern_Unit& unit, const Unshift& unshift, Diffraction_Pattern& pat,
                                    PRF_Reflections& r, Refl_Read& w, std::string& message) {
  std::string line;
  const auto N = static_cast<std::size_t>(pat.npts);
  const std::size_t m = std::min(N, static_cast<std::size_t>(r.Num_Reflections));
  for (std::size_t i = 0; i < N; ++i) {
    if (!unit.read(line) || !point_columns(line, pat, i) || (i < m && !reflection_columns(line, 50, r, w, i))) {
      message = "Error reading profile for Prf=-3 (line " + std::to_string(unit.lines_read()) + ")";
      return false;
    }
    pat.x[i] = unshift(pat.x[i]);
    if (i < m) r.ref_pos[i] = unshift(r.ref_pos[i]);
  }
  return true;
}

// Phases from the tick rows (or the mark heights of the rules), labels and codes.
void phases_labels_codes(const Diffraction_Pattern& pat, int P, bool rules, int nvk_sum, const Refl_Read& w,
                         PRF_Reflections& r) {
  const std::size_t NR = static_cast<std::size_t>(r.Num_Reflections);
  const float ymax = std::max(*std::max_element(pat.y.begin(), pat.y.end()),
                              *std::max_element(pat.y_calc.begin(), pat.y_calc.end()));
  // in whole counts; intensities beyond their range (or not numbers) take its end
  const double s = static_cast<double>(ymax) * 0.0625;
  const int Marker_Step = std::isnan(s) ? 0 : static_cast<int>(std::clamp(s, -2.0e9, 2.0e9));
  // The tick row of phase p is written at -(p - 1) Marker_Step; a marker on
  // no row takes the nearest (rounding of the written intensities).
  std::vector<long long> Phase_Marker(static_cast<std::size_t>(std::max(P, 0)));
  for (int p = 1; p <= P; ++p)
    Phase_Marker[static_cast<std::size_t>(p - 1)] = -static_cast<long long>(p - 1) * Marker_Step;
  for (std::size_t j = 0; j < NR && !rules; ++j) {
    const auto on_row = std::find(Phase_Marker.begin(), Phase_Marker.end(), w.marker[j]);
    r.Refl_Phase[j] = on_row != Phase_Marker.end() ? static_cast<int>(on_row - Phase_Marker.begin()) + 1
                                                   : detail::nearest_tick_row(w.marker[j], P, Marker_Step);
  }
  for (std::size_t j = 0; j < NR && rules; ++j) r.Refl_Phase[j] = 1;
  if (rules) phases_from_heights(w.height, P, r.Refl_Phase);
  r.Refl_Height.assign(NR, 0.0f);
  for (std::size_t j = 0; j < NR; ++j) r.Refl_Height[j] = rules ? w.height[j] : static_cast<float>(w.marker[j]);
  r.Refl_Wave.assign(w.wave.begin(), w.wave.begin() + static_cast<std::ptrdiff_t>(std::min(NR, w.wave.size())));
  for (std::size_t j = 0; j < NR; ++j) {
    const int best = r.Refl_Phase[j];
    r.ref_label[j] = label_text(w.h[j], w.k[j], w.l[j], best, w.wave[j], r.Refl_Kvec[j], nvk_sum != 0, r);
    r.hkl_code[j] = Pack_Reflection_Code(best, 1, std::clamp(w.h[j], -128, 127), std::clamp(w.k[j], -128, 127),
                                          std::clamp(w.l[j], -128, 127));
  }
}

// The ranges of the pattern; the maximum outside the excluded regions.
void pattern_ranges(Diffraction_Pattern& pat, const PRF_Reflections& r) {
  const auto N = static_cast<std::size_t>(pat.npts);
  pat.x_min = pat.x.front();
  pat.x_max = pat.x.back();
  pat.y_max = 0.0f;
  pat.y_min = std::min(*std::min_element(pat.y.begin(), pat.y.end()),
                       *std::min_element(pat.y_calc.begin(), pat.y_calc.end()));
  for (std::size_t i = 0; i < N; ++i)
    if (!r.excluded(pat.x[i])) pat.y_max = std::max({pat.y_max, pat.y[i], pat.y_calc[i]});
  if (N > 1) pat.step = (pat.x_max - pat.x_min) / static_cast<float>(N - 1);
}

bool read_current_kind(Pattern_Unit& unit, const std::string& l2, Diffraction_Pattern& pat, PRF_Reflections& r,
                       std::string& message, bool rules) {
  Header hd;
  bool tof = false, energy = false;
  if (!header_of_current_kind(l2, rules, hd, tof, energy, pat, r, message)) return false;
  int nvk_sum = 0;
  if (!read_phase_counts(unit, hd, r, nvk_sum, message, rules)) return false;
  Refl_Read w;
  w.real_heights = rules;
  size_vector_arrays(hd.P, r);
  if (!read_propagation_vectors(unit, hd.P, nvk_sum, r, message, rules)) return false;
  const Unshift unshift{hd, rules, tof, energy, pat.scat_var == "none"};
  if (!read_excluded_regions(unit, unshift, r, message)) return false;

  std::string head;
  std::size_t L = 0;
  if (!read_headings(unit, pat, head, L, message, rules)) return false;
  // Combined lines hold a reflection beside each of the first points: those
  // beyond the points are not in the file.  Separate lists follow the points.
  const auto lines_left = static_cast<long long>(unit.line_count() - unit.lines_read());
  if (L == 52) r.Num_Reflections = std::min(r.Num_Reflections, hd.N);
  // The older plotting program's rules: a file cut after its points keeps the
  // reflections that stand in it.
  if (L == 46 && rules && lines_left >= hd.N)
    r.Num_Reflections = static_cast<int>(std::min<long long>(r.Num_Reflections, lines_left - hd.N));
  // More reflections than lines after the points: the reading stops at the
  // end of the file, so no more rows than the lines left (and one) are made.
  if (L == 46 && !rules)
    r.Num_Reflections = static_cast<int>(
        std::min<long long>(r.Num_Reflections, std::max<long long>(0, lines_left - hd.N) + 1));
  if (L == 46 && rules && static_cast<long long>(r.Num_Reflections) > lines_left) {
    message = "ERROR: the file ends before its " + std::to_string(hd.N) + " points and " +
              std::to_string(r.Num_Reflections) + " reflections";
    return false;
  }
  size_reflection_arrays(r, w);
  // From here the variable word decides again: a reciprocal-lattice profile
  // takes the constant-wavelength shift off, whatever its header said.
  const Unshift later{hd, rules, rules ? tof : tof && pat.scat_var == "TOF", energy, pat.scat_var == "none"};
  if (L == 46) {
    if (!read_points_then_reflections(unit, later, pat, r, w, message)) return false;
  } else if (L == 52) {
    if (!read_points_beside_reflections(unit, later, pat, r, w, message)) return false;
  } else {
    message = "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " + text::rtrim(head);
    return false;
  }
  phases_labels_codes(pat, hd.P, rules, nvk_sum, w, r);
  pattern_ranges(pat, r);
  return true;
}

}  // namespace

namespace {

// The number after the first ":" of a line.
bool count_after_colon(const std::string& line, int& n) {
  const auto c = line.find(':');
  if (c == std::string::npos) return false;
  n = 0;
  return fortran_io::read_list(std::string_view(line).substr(c + 1), {&n}).status == 0;
}

// Fitted-peak file (.xrf): three header lines, then the peak points (with
// position, intensity, width and eta of the peak) and the other points.
bool read_fitted_peak_kind(Pattern_Unit& unit, Diffraction_Pattern& pat, PRF_Reflections& r, std::string& why,
                           bool across_lines) {
  std::string l3, l4, l5, l6;
  if (!unit.read(l3, 256)) return why = "ERROR: Reading line 3 in XRF file", false;
  pat.scat_var = "2Theta";
  pat.legend_y = "Intensity (arb.units)";
  if (const auto s = l3.find("Scattering Variable:"); s != std::string::npos)
    pat.scat_var = text::ltrim(l3.substr(s + 20)).substr(0, 20);
  if (text::rtrim(pat.scat_var) == "Distance") pat.legend_x = "Distance (Pixels)";
  if (!unit.read(l4, 256)) return why = "ERROR: Reading line 4 in XRF file containing npts", false;
  int n = 0, npk = 0;
  if (l4.find(':') == std::string::npos) return why = "ERROR: Reading npts in XRF file, ':' is missing!", false;
  if (!count_after_colon(l4, n)) return why = "ERROR: Reading npts in XRF file", false;
  if (!unit.read(l5, 256)) l5 = l4;  // a failed read keeps the text before it
  if (l5.find(':') == std::string::npos) return why = "ERROR: Reading npeaks in XRF file, ':' is missing!", false;
  if (!count_after_colon(l5, npk)) return why = "ERROR: Reading npeaks in XRF file", false;
  unit.read(l6, 256);
  if (n < 1) return why = "ERROR: Reading npts in XRF file: no points", false;
  // Peaks past the points have no line of their own: a count no fit writes.
  if (npk < 0 || npk > std::max(n, Max_Xrf_Peaks)) return why = "ERROR: Reading npeaks in XRF file", false;
  // A line a point, the peaks' lines first among them: with more peaks
  // than points only the first N peak lines are read; the other peaks
  // keep the values they were allocated with.
  const auto N = static_cast<std::size_t>(n), NP = std::min(static_cast<std::size_t>(npk), N);
  // tables no longer than the lines left: a larger count fails at the file's end
  const std::size_t room = std::min(N, static_cast<std::size_t>(std::max(0, unit.line_count() - unit.lines_read())) + 1);
  const std::size_t peaks = npk > n ? static_cast<std::size_t>(npk) : std::min(NP, room);
  pat.npts = n;
  pat.x.assign(room, 0.0f);
  pat.y.assign(room, 0.0f);
  pat.y_calc.assign(room, 0.0f);
  pat.background.assign(room, 0.0f);
  pat.sigma.assign(room, 0.0f);
  set_present(pat, true);
  pat.wavelengths[0] = pat.wavelengths[1] = 1.0f;
  r.Num_Phases = 1;
  r.Num_Reflections = static_cast<int>(peaks);
  r.Num_Excluded = 0;
  r.Phase_Num_Kvecs.assign(1, 0);
  r.hkl_code.assign(peaks, 0);
  r.Refl_Kvec.assign(peaks, 0);
  r.Refl_Phase.assign(peaks, 1);
  r.ref_pos.assign(peaks, 0.0f);
  r.ref_label.assign(peaks, std::string());
  std::string line;
  for (std::size_t i = 0; i < N; ++i) {
    auto bad = [&] {
      why = "ERROR: Reading numeric line #" + fortran_io::write_I(static_cast<long long>(i + 1), 6) + " in XRF file";
      return false;
    };
    if (!unit.read(line, 200)) return bad();
    float unused = 0, inten = 0, width = 0, eta = 0;
    if (i < NP) {
      const auto st = fortran_io::read_list(line, {&pat.x[i], &pat.y[i], &pat.y_calc[i], &unused, &pat.background[i],
                                                   &r.ref_pos[i], &unused, &inten, &width, &eta});
      if (st.status != 0 || st.count < 10) return bad();
      const auto paren = line.find('(');
      const std::string text_part = paren == std::string::npos ? std::string() : text::rtrim(line.substr(paren)).substr(0, 60);
      r.ref_label[i] = " " + text_part + " Int.:" + fortran_io::write_F(inten, 10, 1) + " Fwhm:" +
                        fortran_io::write_F(width, 8, 2) + " Eta:" + fortran_io::write_F(eta, 7, 3);
    } else if (across_lines) {
      // A free-format read of the file: the values may go on over the next lines.
      const std::vector<fortran_io::Target> t{&pat.x[i], &pat.y[i], &pat.y_calc[i], &unused, &pat.background[i]};
      for (std::size_t done = 0;;) {
        const auto st = fortran_io::read_list(line, {t.begin() + static_cast<std::ptrdiff_t>(done), t.end()});
        if (st.status > 0) return bad();
        done += static_cast<std::size_t>(st.count);
        if (st.status == 0 || done >= t.size()) break;
        if (!unit.read(line, 200)) return bad();
      }
    } else {
      const auto st = fortran_io::read_list(line, {&pat.x[i], &pat.y[i], &pat.y_calc[i], &unused, &pat.background[i]});
      if (st.status != 0 || st.count < 5) return bad();
    }
  }
  pat.x_min = pat.x.front();
  pat.x_max = pat.x.back();
  pat.y_max = std::max(*std::max_element(pat.y.begin(), pat.y.end()), *std::max_element(pat.y_calc.begin(), pat.y_calc.end()));
  pat.y_min = std::min(*std::min_element(pat.y.begin(), pat.y.end()), *std::min_element(pat.y_calc.begin(), pat.y_calc.end()));
  return true;
}

}  // namespace

namespace {

void reflection_arrays(PRF_Reflections& r, std::size_t n) {
  r.hkl_code.assign(n, 0);
  r.Refl_Kvec.assign(n, 0);
  r.Refl_Phase.assign(n, 1);
  r.ref_pos.assign(n, 0.0f);
  r.ref_label.assign(n, std::string());
}

// Integrated intensities against sin(theta)/lambda, one mark per reflection.
bool read_integrated_kind(Pattern_Unit& unit, Diffraction_Pattern& pat, PRF_Reflections& r, std::string& why) {
  // A blank line holds no reflection (a list-directed read passes over it).
  std::vector<std::string> lines;
  std::vector<std::size_t> line_no;
  std::string line;
  for (std::size_t no = 3; unit.read(line); ++no)
    if (!text::strip(line).empty()) lines.push_back(line), line_no.push_back(no);
  const std::size_t n = lines.size();
  pat.npts = static_cast<int>(n);
  pat.x.assign(n, 0.0f), pat.y.assign(n, 0.0f), pat.y_calc.assign(n, 0.0f), pat.sigma.assign(n, 0.0f);
  pat.background.assign(n, 0.0f);
  pat.sigma_is_variance = false;
  set_present(pat, false);
  r.Num_Phases = 1;
  r.Phase_Num_Kvecs.assign(1, 0);
  r.Num_Reflections = static_cast<int>(n);
  reflection_arrays(r, n);
  for (std::size_t i = 0; i < n; ++i) {
    float unused = 0;
    int h = 0, k = 0, l = 0;
    const auto st = fortran_io::read_list(lines[i], {&pat.x[i], &pat.y[i], &pat.y_calc[i], &pat.sigma[i], &unused, &h, &k, &l});
    if (st.status != 0 || st.count < 8) {
      why = "ERROR: Reading the integrated intensity of line " + std::to_string(line_no[i]);
      return false;
    }
    r.ref_pos[i] = pat.x[i];
    r.ref_label[i] = " (" + fortran_io::write_I(h, 3) + fortran_io::write_I(k, 3) + fortran_io::write_I(l, 3) +
                      ") ph:" + fortran_io::write_I(1, 2);
    r.hkl_code[i] = Pack_Reflection_Code(1, 1, h, k, l);
  }
  if (n >= 1) {
    pat.x_min = *std::min_element(pat.x.begin(), pat.x.end());
    pat.x_max = *std::max_element(pat.x.begin(), pat.x.end());
    pat.y_max = std::max(*std::max_element(pat.y.begin(), pat.y.end()), *std::max_element(pat.y_calc.begin(), pat.y_calc.end()));
    pat.y_min = *std::min_element(pat.y.begin(), pat.y.end());
    pat.scat_var = "mono";
    r.Kind = "MONO";
  }
  return true;
}

// The distances of the pairs files: counted first, then read.
void read_pairs_files(const std::vector<std::string>& files, PRF_Reflections& r) {
  auto header = [](Pattern_Unit& u, std::vector<int>& counts) {
    std::string l1, l2, l3, c;
    if (!u.read(l1) || !u.read(l2)) return false;
    const auto colon = l2.find(':');
    int K = 0;
    if (colon == std::string::npos || fortran_io::read_list(std::string_view(l2).substr(colon + 1), {&K}).status != 0)
      return false;
    u.read(l3);
    counts.clear();
    for (int j = 0; j < K; ++j) {
      int m = 0;
      if (!u.read(c) || fortran_io::read_list(std::string_view(c).substr(0, std::min<std::size_t>(c.size(), 8)), {&m}).status != 0)
        return false;
      counts.push_back(std::max(m, 0));
    }
    return true;
  };
  std::size_t total = 0;
  for (const auto& f : files) {
    Pattern_Unit u;
    std::vector<int> counts;
    if (text::strip(f).empty() || !u.open(f) || !header(u, counts)) continue;
    for (int m : counts) total += static_cast<std::size_t>(m);
  }
  r.Num_Reflections = static_cast<int>(total);
  reflection_arrays(r, total);
  std::size_t at = 0;
  int used = 0;
  // An unreadable line keeps the values last read, also those of the file before.
  std::string l, name;
  float num = 0, d = 0, v = 0;
  int mult = 0;
  for (std::size_t p = 0; p < files.size(); ++p) {
    Pattern_Unit u;
    std::vector<int> counts;
    if (text::strip(files[p]).empty() || !u.open(files[p]) || !header(u, counts)) continue;
    ++used;
    for (std::size_t j = 0; j < counts.size(); ++j) {
      u.read(l);
      if (u.read(name)) {
        // The name field is 60 characters; one that fills them without a blank gives no name,
        // leading blanks move to its end.
        std::string field = name.substr(0, std::min<std::size_t>(name.size(), 60));
        field.resize(60, ' ');
        const auto blank = field.find(' ');
        name = blank == std::string::npos ? std::string() : text::ltrim(field);
        name = name.substr(0, name.find(' '));
      }
      u.read(l);
      for (int c = 0; c < counts[j] && at < total; ++c, ++at) {
        if (u.read(l)) fortran_io::read_list(l, {&num, &d, &v, &mult});  // an unreadable line keeps the last values
        r.ref_pos[at] = d;
        r.Refl_Phase[at] = static_cast<int>(p + 1);
        r.hkl_code[at] = static_cast<int>(j + 1);
        r.ref_label[at] = " d=" + fortran_io::write_F(d, 8, 4) + " " + name + " mult=" + fortran_io::write_I(mult, 4);
      }
    }
  }
  r.Num_Phases = total >= 1 ? static_cast<int>(files.size()) : 1;
  r.Phase_Num_Kvecs.assign(static_cast<std::size_t>(r.Num_Phases), 0);
  (void)used;
}

// G(R) observed and calculated, one mark per distance of the pairs files.
bool read_pair_distribution_kind(Pattern_Unit& unit, const std::string& name, Diffraction_Pattern& pat,
                                 PRF_Reflections& r, std::string& why) {
  std::vector<std::string> pairs;
  std::string line;
  bool have = unit.read(line);
  while (have && line.find("Pairs") != std::string::npos) {
    const auto colon = line.find(':');
    std::string f = text::strip(colon == std::string::npos ? line : line.substr(colon + 1));
    // A name without its folder lies beside the profile file when it is there.
    const auto sep = name.find_last_of('/');
    if (!f.empty() && f[0] != '/' && sep != std::string::npos && platform::file_exists(name.substr(0, sep + 1) + f))
      f = name.substr(0, sep + 1) + f;
    if (pairs.size() < 16) pairs.push_back(f);
    have = unit.read(line);
  }
  const auto colon = have ? line.find(':') : std::string::npos;
  int N = 0;
  if (colon == std::string::npos || fortran_io::read_list(std::string_view(line).substr(colon + 1), {&N}).status != 0 || N < 1)
    return false;
  const auto n = static_cast<std::size_t>(N);
  pat.x.assign(n, 0.0f), pat.y.assign(n, 0.0f), pat.y_calc.assign(n, 0.0f), pat.sigma.assign(n, 0.0f);
  pat.background.assign(n, 0.0f);
  pat.sigma_is_variance = false;
  set_present(pat, false);
  pat.npts = N;
  unit.read(line);
  unit.read(line);
  for (std::size_t i = 0; i < n; ++i) {
    // A blank line is passed over, as a list-directed read does.
    bool have = unit.read(line);
    while (have && text::strip(line).empty()) have = unit.read(line);
    const bool ok = have &&
                    fortran_io::read_list(line, {&pat.x[i], &pat.y[i], &pat.sigma[i], &pat.y_calc[i]}).status == 0;
    if (!ok) {
      pat.npts = static_cast<int>(i);
      break;
    }
  }
  for (std::size_t i = 0; i < n; ++i) pat.y[i] *= 1000, pat.y_calc[i] *= 1000, pat.sigma[i] *= 1000;
  if (pairs.empty()) {
    r.Num_Reflections = 0;
    r.Num_Phases = 1;
    r.Phase_Num_Kvecs.assign(1, 0);
  } else {
    read_pairs_files(pairs, r);
  }
  if (pat.npts < 1) return false;
  pat.x_min = *std::min_element(pat.x.begin(), pat.x.end());
  pat.x_max = *std::max_element(pat.x.begin(), pat.x.end());
  pat.y_max = std::max(*std::max_element(pat.y.begin(), pat.y.end()), *std::max_element(pat.y_calc.begin(), pat.y_calc.end()));
  pat.y_min = *std::min_element(pat.y.begin(), pat.y.end());
  pat.scat_var = "Distance";
  r.Kind = "PRF";
  // The points read, the others dropped from the arrays.
  const auto kept = static_cast<std::size_t>(pat.npts);
  for (auto* a : {&pat.x, &pat.y, &pat.y_calc, &pat.sigma, &pat.background}) a->resize(kept);
  why.clear();
  return true;
}

}  // namespace

namespace {

// Fixed fields of width w across as many lines as the n values need, k to a line.
bool fixed_values(Pattern_Unit& unit, std::size_t n, std::size_t per_line, std::size_t w, std::vector<std::string>& out) {
  out.clear();
  std::string line;
  while (out.size() < n) {
    if (!unit.read(line)) return false;
    for (std::size_t k = 0; k < per_line && out.size() < n; ++k)
      out.push_back(k * w < line.size() ? line.substr(k * w, w) : std::string());
  }
  return true;
}

bool real_fields(Pattern_Unit& unit, std::size_t n, std::size_t per_line, std::size_t w, float* to,
                 std::size_t used = std::string::npos) {
  std::vector<std::string> f;
  if (!fixed_values(unit, n, per_line, w, f)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (!fortran_io::read_F(std::string_view(f[i]).substr(0, std::min(used, f[i].size())), 0, to[i])) return false;
  return true;
}

bool int_field(std::string_view f, int& v) {
  long long r = 0;
  if (!fortran_io::read_I(f, r)) return false;
  v = static_cast<int>(r);
  return true;
}

// The older fixed-column profile file (second line "3111").
bool read_old_kind(Pattern_Unit& unit, Diffraction_Pattern& pat, PRF_Reflections& r, std::string& why,
                   bool five_column_counts, bool rules) {
  std::string l;
  float thmax = 0, thmin = 0, step = 0;
  int version = 0;
  // Fixed fields; a short line reads as if padded with blanks.
  // The older plotting program reads the step as F8.6 and a further
  // integer after the version.
  int further = 0;
  if (!unit.read(l) || !fortran_io::read_F(columns(l, 1, 8), 3, thmax) ||
      !fortran_io::read_F(columns(l, 9, 16), 3, thmin) || !fortran_io::read_F(columns(l, 17, 24), rules ? 6 : 5, step) ||
      !int_field(columns(l, 25, 32), version) || (rules && !int_field(columns(l, 33, 40), further)))
    return why = "ERROR: thmax,thmin,ste,ivers", false;
  pat.x_min = thmin, pat.x_max = thmax;
  int P = 0, N = 0;
  float v[5] = {0, 0, 0, 0, 0};
  bool ok = unit.read(l) && int_field(columns(l, 1, 3), P) && int_field(columns(l, 4, 10), N);
  for (std::size_t k = 0; ok && k < 5; ++k)
    ok = fortran_io::read_F(10 + 10 * k < l.size() ? std::string_view(l).substr(10 + 10 * k, 10) : std::string_view(),
                            rules ? 5 : 0, v[k]);
  if (!ok) return why = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9", false;
  // A file without phases is read: an empty counts line, no reflections.
  if (P < 0 || P > 16) return why = "ERROR: the number of phases must be 0 to 16", false;
  pat.wavelengths[0] = v[0], pat.wavelengths[1] = v[1];
  const float z = v[2], c1 = v[3], c2 = v[4];
  r.Num_Phases = P;
  if (N < 1) return why = "ERROR: npts <= 0", false;
  // Counts: the reflection counts, then the vector counts of the phases.
  std::vector<int> ic(static_cast<std::size_t>(P), 0), nvk(static_cast<std::size_t>(P), 0);
  auto first_line = [&](int phases, const char* what) {
    if (!unit.read(l)) return why = what, false;
    std::vector<int> vals;
    std::size_t at = 0;
    for (int k = 0; k < 2 * phases; ++k) {
      const std::size_t w = k < 8 || five_column_counts ? 5 : 3;
      int x = 0;
      if (!int_field(at < l.size() ? std::string_view(l).substr(at, w) : std::string_view(), x)) return why = what, false;
      vals.push_back(x);
      at += w;
    }
    for (int p = 0; p < phases; ++p) ic[static_cast<std::size_t>(p)] = vals[static_cast<std::size_t>(p)],
                                     nvk[static_cast<std::size_t>(p)] = vals[static_cast<std::size_t>(phases + p)];
    return true;
  };
  if (P <= 8) {
    if (!first_line(P, "ERROR: reading nphases <= 8")) return false;
  } else {
    if (!first_line(8, "ERROR: reading nphases > 8 (Part 1)")) return false;
    const int d = P - 8;
    if (!unit.read(l)) return why = "ERROR: reading nphases > 8 (Part 2)", false;
    for (int k = 0; k < 2 * d + 1; ++k) {
      int x = 0;
      const std::size_t at = static_cast<std::size_t>(5 * k);
      if (!int_field(at < l.size() ? std::string_view(l).substr(at, 5) : std::string_view(), x))
        return why = "ERROR: reading nphases > 8 (Part 2)", false;
      if (k < d) ic[static_cast<std::size_t>(8 + k)] = x;
      else if (k < 2 * d) nvk[static_cast<std::size_t>(8 + k - d)] = x;
    }
  }
  int NR = 0, nvk_sum = 0, maxk = 0;
  for (int p = 0; p < P; ++p) {
    if (ic[static_cast<std::size_t>(p)] < 0 || nvk[static_cast<std::size_t>(p)] < 0) return why = "ERROR: reading nphases <= 8", false;
    NR += ic[static_cast<std::size_t>(p)], nvk_sum += nvk[static_cast<std::size_t>(p)];
    maxk = std::max(maxk, nvk[static_cast<std::size_t>(p)]);
  }
  const auto n = static_cast<std::size_t>(N), nr = static_cast<std::size_t>(NR);
  pat.npts = N;
  pat.x.assign(n, 0.0f), pat.y.assign(n, 0.0f), pat.y_calc.assign(n, 0.0f), pat.background.assign(n, 0.0f);
  pat.sigma.assign(n, 0.0f);
  set_present(pat, true);
  r.Num_Reflections = NR;
  r.Phase_Num_Kvecs = nvk;
  r.Max_Kvecs = maxk;
  r.Kvectors.assign(static_cast<std::size_t>(3 * maxk * P), 0.0f);
  r.Kvector_Text.assign(static_cast<std::size_t>(maxk * P), std::string(30, ' '));
  reflection_arrays(r, nr);
  // The older plotting program reads 7 columns of each 8.
  const std::size_t used = rules ? 7 : 8;
  if (!real_fields(unit, n, 8, 8, pat.y.data(), used)) return why = "ERROR: reading Yobs values", false;
  if (!real_fields(unit, n, 8, 8, pat.y_calc.data(), used)) return why = "ERROR: reading Ycalc values", false;
  std::vector<std::string> f;
  if (!fixed_values(unit, nr, 8, 10, f)) return why = "ERROR: loading reflection codes", false;
  std::vector<int> wave(nr, 1);
  for (std::size_t j = 0; j < nr; ++j) {
    if (!int_field(f[j], r.hkl_code[j])) return why = "ERROR: loading reflection codes", false;
    const int code = r.hkl_code[j];
    const int t = code / (1 << 27);
    r.Refl_Phase[j] = t >= 0 ? t : 8 - t;
    wave[j] = static_cast<int>((static_cast<unsigned>(std::abs(code)) >> 24) % 8);
  }
  if (!real_fields(unit, nr, 10, 8, r.ref_pos.data())) return why = "ERROR: loading angular positions of reflections", false;
  if (!unit.read(l) || !int_field(std::string_view(l).substr(0, std::min<std::size_t>(l.size(), 8)), r.Num_Excluded))
    return why = "ERROR: reading number of excluded regions", false;
  if (r.Num_Excluded < 0 || r.Num_Excluded > Max_Excluded) return why = "ERROR: at most 100 excluded regions", false;
  for (int e = 0; e < r.Num_Excluded; ++e) {
    float lim[2] = {0, 0};
    if (!real_fields(unit, 2, 2, 8, lim)) return why = "ERROR: reading excluded regions", false;
    // The older plotting program keeps the limits as written.
    r.Excluded_Low[static_cast<std::size_t>(e)] = rules ? lim[0] : lim[0] - Position_Shift(lim[0], z, c1, c2);
    r.Excluded_High[static_cast<std::size_t>(e)] = rules ? lim[1] : lim[1] - Position_Shift(lim[1], z, c1, c2);
  }
  if (nvk_sum != 0) {
    for (int p = 1; p <= P; ++p)
      for (int k = 1; k <= nvk[static_cast<std::size_t>(p - 1)]; ++k) {
        std::vector<std::string> kf;
        if (!fixed_values(unit, 3, 3, 10, kf)) return why = "ERROR: reading propagation vectors", false;
        const auto at = static_cast<std::size_t>((p - 1) * maxk + (k - 1));
        // The older plotting program keeps the line as text: its values need not fill 3F10.
        for (int c = 0; c < 3; ++c)
          if (!fortran_io::read_F(kf[static_cast<std::size_t>(c)], 0, r.Kvectors[at * 3 + static_cast<std::size_t>(c)]) &&
              !rules)
            return why = "ERROR: reading propagation vectors", false;
        r.Kvector_Text[at] = vector_text(kf[0] + kf[1] + kf[2]);
      }
    if (!fixed_values(unit, nr, 24, 3, f)) return why = "ERROR: reading indices of propagation vectors", false;
    for (std::size_t j = 0; j < nr; ++j)
      if (!int_field(f[j], r.Refl_Kvec[j])) return why = "ERROR: reading indices of propagation vectors", false;
  }
  for (std::size_t j = 0; j < nr; ++j) {
    const auto c = static_cast<unsigned>(std::abs(r.hkl_code[j]));
    const int l3 = static_cast<int>(c % 256) - 128, k3 = static_cast<int>((c / 256) % 256) - 128,
              h3 = static_cast<int>((c / 65536) % 256) - 128;
    const int ph = r.Refl_Phase[j], kv = r.Refl_Kvec[j];
    std::string s3 = " (" + fortran_io::write_I(h3, 3) + fortran_io::write_I(k3, 3) + fortran_io::write_I(l3, 3) +
                     ") ph:" + fortran_io::write_I(ph, 2);
    if (kv == 0 || ph < 1 || ph > P || kv > nvk[static_cast<std::size_t>(ph - 1)]) {
      s3 += "  Lambda: " + fortran_io::write_I(wave[j], 2);
    } else {
      s3 += ", nvk[";
      for (int cc = 1; cc <= 3; ++cc) s3 += fortran_io::write_F(r.kvector(cc, kv, ph), 7, 4);
      s3 += "]    Lambda: " + fortran_io::write_I(wave[j], 2);
    }
    r.ref_label[j] = s3;
  }
  float ymax = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const float x0 = thmin + static_cast<float>(i) * step;
    pat.x[i] = x0 - Position_Shift(x0, z, c1, c2);
    if (!r.excluded(pat.x[i])) ymax = std::max({ymax, pat.y[i], pat.y_calc[i]});
  }
  pat.y_max = ymax;
  pat.y_min = *std::min_element(pat.y.begin(), pat.y.end());
  pat.scat_var = rules || pat.x[0] <= 180.0f ? "2theta" : "TOF";  // the older program: always 2theta
  return true;
}

}  // namespace

namespace {

void read_prf_file(const std::string& name, Diffraction_Pattern& pat, PRF_Reflections& refl, bool& error,
                   std::string& message, bool five_column_counts, bool cardomex_rules);

}  // namespace

void Read_Prf_File(const std::string& name, Diffraction_Pattern& pat, PRF_Reflections& refl, bool& error,
                   std::string& message, bool five_column_counts, bool cardomex_rules) {
  read_prf_file(name, pat, refl, error, message, five_column_counts, cardomex_rules);
  // The newer program's label field holds 80 characters.
  if (!error && !cardomex_rules)
    for (auto& l : refl.ref_label)
      if (l.size() > Refl_Label_Width) l.resize(Refl_Label_Width);
}

namespace {

void read_prf_file(const std::string& name, Diffraction_Pattern& pat, PRF_Reflections& refl, bool& error,
                   std::string& message, bool five_column_counts, bool cardomex_rules) {
  Init_Diffraction_Pattern(pat);
  Init_Prf_Reflections(refl);
  error = true;
  if (!platform::file_exists(name)) {
    message = "ERROR 00: File not found";
    return;
  }
  Pattern_Unit unit;
  if (!unit.open(name)) {
    message = "Error open file";
    return;
  }
#ifdef _WIN32
  const auto sep = name.find_last_of("\\/");  // the platform's separator, and '/' that its calls accept
#else
  const auto sep = name.find_last_of('/');
#endif
  if (sep != std::string::npos && sep >= 1) {
    refl.Directory = name.substr(0, sep);
    refl.File_Name = name.substr(sep + 1);
  } else {
    refl.File_Name = name;
  }
  refl.Kind = "PRF";
  pat.file_name = refl.File_Name;
  pat.file_path = refl.Directory;

  std::string l1, l2;
  if (!unit.read(l1, 256)) {
    message = "ERROR: Reading line 1";
    return;
  }
  if (l1.compare(0, 4, "IGOR") == 0) {
    message = "ERROR: file type IGOR";
    return;
  }
  l1 = text::ltrim(l1);
  if (l1.compare(0, 6, "Title:") == 0) l1 = l1.substr(6);
  pat.title = text::rtrim(l1).substr(0, 180);
  if (const auto t = l1.find("TEMP:"); t != std::string::npos) {
    float temp = 0.0f;
    fortran_io::read_list(std::string_view(l1).substr(t + 5), {&temp});
    pat.t_sample = std::isfinite(temp) ? temp : 0.0f;
  }
  if (!unit.read(l2, 256)) {
    message = "ERROR: Reading line 2";
    return;
  }
  const auto dot = name.find_last_of('.');
  // The four characters from the last "." decide: "fit.xrf~" is a fitted-peak file too.
  if (dot != std::string::npos && name.compare(dot, 4, ".xrf") == 0) l2 = "xrft";
  const std::string head = l2.substr(0, 4);
  if (head == "xrft") {
    std::string why;
    if (!read_fitted_peak_kind(unit, pat, refl, why, !cardomex_rules)) {
      message = why;
      return;
    }
    error = false;
    return;
  }
  if (head == " Sin" || head == "# R ") {
    std::string why;
    const bool ok = head == " Sin" ? read_integrated_kind(unit, pat, refl, why)
                                   : read_pair_distribution_kind(unit, name, pat, refl, why);
    if (!ok) {
      message = why.empty() ? message : why;
      return;
    }
    error = false;
    return;
  }
  if (head == "3111") {
    std::string why;
    if (!read_old_kind(unit, pat, refl, why, five_column_counts, cardomex_rules)) {
      message = why;
      return;
    }
    error = false;
    return;
  }
  std::string why;
  bool ok = false;
  try {
    ok = read_current_kind(unit, l2, pat, refl, why, cardomex_rules);
  } catch (const std::exception& e) {  // bad_alloc on an absurd count
    why = std::string("ERROR: ") + e.what();
  }
  if (!ok) {
    message = why;
    return;
  }
  error = false;
}

}  // namespace

}  // namespace TELK_Profile_Files
