// Laboratory exports read by the older plotting program: Sietronics CPI,
// the Rigaku text and ASC exports, and normalised multi-bank time-of-flight
// files.  Every failure names the line where it happened.
#include <algorithm>
#include <cmath>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace TELK_Pattern_Files {

using detail::fail;
using detail::free_int;
using detail::free_real;
using detail::starts_with;

namespace {

// Names the line read last, so it has to be called before anything more is read from the unit.
void fail_at(const Pattern_Unit& unit, const std::string& what) {
  fail(" " + what + " (line " + std::to_string(unit.lines_read()) + ")");
}

bool blank(std::string_view l) { return text::len_trim(l, " \t") == 0; }

// The result is a view into the same text and lives no longer than the line it was given.
std::string_view left(std::string_view l) {
  std::size_t b = 0;
  while (b < l.size() && (l[b] == ' ' || l[b] == '\t')) ++b;
  return l.substr(b);
}

// A header line "key<TAB>value": the key and what follows the TAB; false when
// the line holds no TAB after its first column.
bool tab_key(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::size_t t = line.find('\t');
  // A line that begins with a TAB has no key and is refused like one without a TAB. "Start<TAB>10"
  // gives "Start" and "10".
  if (t == std::string_view::npos || t == 0) return false;
  key = line.substr(0, t);
  value = line.substr(t + 1);
  return true;
}

// Takes one number from the next line. A missing line and an unreadable one fail alike, with the
// message already set, so callers just return.
bool read_one(Pattern_Unit& unit, float& v, const char* what) {
  std::string_view line;
  if (!unit.read_view(line, 256) || !free_real(line, v)) {
    fail_at(unit, what);
    return false;
  }
  return true;
}

// The variance of a count is the count itself; fabs keeps it from being negative where a
// background has been subtracted. npts must be final before the call.
void sigma_from_counts(Diffraction_Pattern& pat) {
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
}

// A line of ASC counts holds fewer values (256 characters at most).
constexpr int max_asc_values = 160;

// The values of an ASC data line whose words (between blanks and commas)
// are all plain numbers, at most max_asc_values of them as the list read
// takes them; -1 for any other line, which the list read then takes whole.
int plain_asc_values(std::string_view line, float* vals) {
  int m = 0;
  std::size_t i = 0;
  const std::size_t n = line.size();
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; };
  while (m < max_asc_values) {
    while (i < n && separator(line[i])) ++i;
    if (i >= n) break;
    std::size_t e = i;
    while (e < n && !separator(line[e])) ++e;
    const std::string_view word = line.substr(i, e - i);
    std::size_t pos = 0;
    // The number must use up the whole word. In "12,15,3*0" the last word does not, so -1 is
    // returned and the caller fills vals afresh through the list reader.
    if (!fortran_io::read_plain_real(word, pos, vals[m]) || pos != word.size()) return -1;
    ++m;
    i = e;
  }
  return m;
}

// Grid points of a start, end and step header.
int grid_points(float start, float end, float step) {
  // The quotient is formed in double and 1.5 is added, 1 for the first point and 0.5 for rounding:
  // from 10 to 20 by 0.05 gives 201.5 and so 201 points.
  const double n = (static_cast<double>(end) - start) / step + 1.5;
  // Written with a negation so that NaN is refused too. The upper limit keeps the cast within the
  // range of int.
  if (!(n >= 0.0) || n > 2.0e9) return -1;
  return static_cast<int>(n);
}

}  // namespace

// The layout is fixed by line order: comment, first angle, last angle, step, target, wavelength,
// then other lines up to SCANDATA, and one count on each line after it.
void Read_Pattern_CPI(Pattern_Unit& unit, Diffraction_Pattern& pat) {
  detail::clear_error();
  detail::zero_conditions(pat);
  pat.constant_step = true;
  std::string_view line;
  if (!unit.read_view(line, 256)) return fail_at(unit, "Missing comment line");
  float first = 0.0f, last = 0.0f, step = 0.0f, wave = 0.0f;
  if (!read_one(unit, first, "Error reading the first 2Theta")) return;
  if (!read_one(unit, last, "Error reading the last 2Theta")) return;
  // The negated test refuses NaN as well as an empty or reversed range.
  if (!(first < last)) return fail_at(unit, "! THmin <= THmax !");
  if (!read_one(unit, step, "Error reading the 2Theta step")) return;
  // A step that is not positive never reaches the division; it yields -1 and fails the test below.
  const int n = step > 0.0f ? grid_points(first, last, step) : -1;
  if (n < 2) return fail_at(unit, "! Problem with THmin, step & THmax !");
  if (!unit.read_view(line, 256)) return fail_at(unit, "Missing target line");
  if (!read_one(unit, wave, "Error reading the wavelength")) return;
  do {
    if (!unit.read_view(line, 256)) return fail_at(unit, "No SCANDATA line");
  } while (!starts_with(line, "SCANDATA"));
  // Allocation changes npts, so the old value is kept and put back if the read fails.
  const int entry_points = pat.npts;
  detail::guarded("Read_Pattern_CPI", [&] {
    // The counts go straight into the record, sized by what the file can hold.
    Allocate_Diffraction_Pattern(pat, detail::points_the_file_can_hold(unit, n));
    if (ERR_Patt) return;
    const int room = pat.npts;
    int got = 0;
    while (got < room && unit.read_view(line, 256)) {
      std::size_t i = 0;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i == line.size()) continue;  // a blank line
      float v = 0.0f;
      // The plain reader is tried first and the list reader takes what it cannot; only a line both
      // refuse is an error.
      if (!fortran_io::read_plain_real(line, i, v) && !free_real(line, v))
        return fail_at(unit, "Error reading the counts");
      pat.y[got++] = v;
    }
    if (got < 2) return fail_at(unit, "Fewer than two counts after SCANDATA");
    // Fewer counts than the header promises are accepted, and npts shrinks to what was read.
    detail::fit_points(pat, got);
  });
  if (ERR_Patt) {
    pat.npts = entry_points;
    return;
  }
  pat.x_min = first;
  pat.step = step;
  // Derived from the counts read, not from the header's last angle: 101 counts from 10 by 0.05 end
  // at 15 even if the header says 20.
  pat.x_max = first + static_cast<float>(pat.npts - 1) * step;
  pat.wavelengths[0] = wave;
  sigma_from_counts(pat);
  detail::finish_on_grid(pat);
}

// Reads a key and value header up to its Step line, then x and y pairs separated by a TAB, a comma
// or blanks. The range and step finally stored come from the points, not from the header.
void Read_Pattern_Rigaku_Txt(Pattern_Unit& unit, Diffraction_Pattern& pat) {
  detail::clear_error();
  detail::zero_conditions(pat);
  pat.constant_step = false;
  std::string_view line, key, value;
  bool stepped = false;
  while (!stepped && unit.read_view(line, 256)) {
    line = left(line);
    if (blank(line) || !tab_key(line, key, value)) continue;
    if (key == "Sample") pat.title = text::rtrim(std::string(value));
    else if (key == "Start") free_real(value, pat.x_min);
    else if (key == "Stop") free_real(value, pat.x_max);
    else if (key == "Step") stepped = true;
  }
  if (!stepped) unit.rewind();  // no header: every numeric line is data
  detail::guarded("Read_Pattern_Rigaku_Txt", [&] {
    std::vector<float> x, y;
    while (unit.read_view(line, 256)) {
      line = left(line);
      if (blank(line) || line[0] == '!' || line[0] == '#' || std::isalpha(static_cast<unsigned char>(line[0])))
        continue;
      // A TAB takes precedence over a comma, so a comma is looked for only in lines without a TAB.
      std::size_t sep = line.find('\t');
      if (sep == std::string_view::npos) sep = line.find(',');
      float a = 0.0f, b = 0.0f;
      if (sep != std::string_view::npos && sep >= 1) {
        const std::string_view rest = line.substr(sep + 1);
        // An x with nothing after its separator ends the data quietly; an unreadable value on
        // either side is an error.
        if (blank(rest)) break;
        if (!free_real(line.substr(0, sep), a)) return fail_at(unit, "Error reading X data");
        if (!free_real(rest, b)) return fail_at(unit, "Error reading Y data");
      } else {
        float v[2];
        bool bad = false;
        const int got = scan::read_reals(line, std::span<float>(v, 2), &bad);
        // a word that is no number is an error; a line of one value ends the data
        if (got == 0 || (got < 2 && bad)) return fail_at(unit, "Error reading X and Y data");
        if (got < 2) break;
        a = v[0], b = v[1];
      }
      x.push_back(a);
      y.push_back(b);
    }
    // Two points are the least that work: the mean step below divides by npts - 1.
    if (x.size() < 2) return fail_at(unit, "Fewer than two data points");
    pat.npts = static_cast<int>(x.size());
    Allocate_Diffraction_Pattern(pat, pat.npts);
    std::copy(x.begin(), x.end(), pat.x.begin());
    std::copy(y.begin(), y.end(), pat.y.begin());
  });
  if (ERR_Patt) return;
  pat.x_min = pat.x[0];
  pat.x_max = pat.x[pat.npts - 1];
  pat.step = (pat.x_max - pat.x_min) / static_cast<float>(pat.npts - 1);
  sigma_from_counts(pat);
  detail::set_y_limits(pat);
}

// Header fields are read until *COUNT, which ends the header, so the other fields have to stand
// before it. The counts follow, several to a line, up to *END or the end of the file.
void Read_Pattern_Rigaku_Asc(Pattern_Unit& unit, Diffraction_Pattern& pat) {
  detail::clear_error();
  detail::zero_conditions(pat);
  pat.constant_step = true;
  std::string_view line, key, value;
  int count = -1;
  float step = 0.0f;
  while (count < 0) {
    if (!unit.read_view(line, 256)) return fail_at(unit, "No *COUNT line");
    line = left(line);
    if (blank(line) || !tab_key(line, key, value)) continue;
    const std::size_t eq = value.find('=');
    // Without an '=' the value is an empty view, not the whole text.
    const std::string_view v = eq == std::string_view::npos ? std::string_view{} : value.substr(eq + 1);
    auto real = [&](float& field) {
      if (!free_real(v, field)) fail_at(unit, "Error reading the \"" + std::string(key) + "\" field");
      // ERR_Patt was cleared on entry and each failure leaves the loop, so if it is set here, this
      // field caused it.
      return !ERR_Patt;
    };
    bool ok = true;
    if (key == "*SAMPLE") pat.title = text::rtrim(std::string(left(v)));
    else if (key == "*WAVE_LENGTH1") ok = real(pat.wavelengths[0]);
    else if (key == "*WAVE_LENGTH2") ok = real(pat.wavelengths[1]);
    else if (key == "*START") ok = real(pat.x_min);
    else if (key == "*STOP") ok = real(pat.x_max);
    else if (key == "*STEP") ok = real(step);
    else if (key == "*COUNT") {
      // count doubles as the loop's condition: it stays at -1 until this line is read, and zero is
      // refused.
      if (!free_int(v, count) || count < 1) return fail_at(unit, "Error reading the \"*COUNT\" field");
    } else if (starts_with(key, "*END") || starts_with(key, "*EOF")) {
      return fail_at(unit, "No *COUNT line");
    }
    if (!ok) return;
  }
  const int n = count;
  const int entry_points = pat.npts;
  detail::guarded("Read_Pattern_Rigaku_Asc", [&] {
    // Into the record, sized by what the file can hold (grown should repeat
    // counts give more).
    Allocate_Diffraction_Pattern(pat, detail::points_the_file_can_hold(unit, n));
    if (ERR_Patt) return;
    int got = 0;
    float vals[max_asc_values];
    std::string blanked;
    while (unit.read_view(line, 256)) {
      line = left(line);  // blank lines become empty
      if (line.empty() || line[0] == '!' || line[0] == '#') continue;
      if (starts_with(line, "*END")) break;
      // Most work is saved when all words are plain numbers; other lines, such as those with
      // repeat counts, go through the list reader with their commas turned into blanks.
      int m = plain_asc_values(line, vals);
      if (m < 0) {
        bool bad = false;
        blanked.assign(line);
        std::replace(blanked.begin(), blanked.end(), ',', ' ');
        m = scan::read_reals(blanked, std::span<float>(vals, max_asc_values), &bad);
        if (bad) return fail_at(unit, "Error reading Y data");
      }
      // Values beyond the announced count are dropped here, so the copy below cannot run past n.
      m = std::min(m, n - got);
      const int room = static_cast<int>(pat.y.size());
      if (got + m > room) detail::grow(pat, std::min(n, std::max(got + m, 2 * room)));
      std::copy(vals, vals + m, pat.y.begin() + got);
      got += m;
    }
    // Here the announced count is binding, unlike in Read_Pattern_CPI, which accepts a shorter
    // file.
    if (got < n) return fail_at(unit, "*COUNT = " + std::to_string(n) + " but " + std::to_string(got) + " counts read");
    detail::fit_points(pat, n);
  });
  if (ERR_Patt) {
    pat.npts = entry_points;
    return;
  }
  pat.step = step;
  // Replaces the *STOP value, so that start, step, end and count agree.
  pat.x_max = pat.x_min + static_cast<float>(n - 1) * step;
  sigma_from_counts(pat);
  detail::finish_on_grid(pat);
}

// Each BANK line opens a new pattern and the three-column lines after it fill that pattern. The
// first line of the file is passed over, so a BANK line there would not be seen.
void Read_Normalised_Banks(Pattern_Unit& unit, std::vector<Diffraction_Pattern>& banks) {
  detail::clear_error();
  banks.clear();
  std::string_view line;
  if (!unit.read_view(line, 512)) return fail_at(unit, "Error reading line 1");
  bool ralf = false;
  detail::guarded("Read_Normalised_Banks", [&] {
    while (unit.read_view(line, 512)) {
      const std::string_view l = left(line);
      if (blank(l) || l[0] == '!' || l[0] == '#') continue;
      if (starts_with(l, "BANK")) {
        banks.emplace_back();
        banks.back().title = text::rtrim(std::string(l));
        // One such line is enough: the flag then applies to all banks of the file, including those
        // read before it.
        if (detail::contains(l, "RALF")) ralf = true;
        continue;
      }
      float v[3];
      if (scan::read_reals(l, std::span<float>(v, 3)) < 3) break;  // ends the file like its end does
      if (banks.empty()) return fail_at(unit, "Data before the first BANK line");
      Diffraction_Pattern& b = banks.back();
      // npts is the index of the next free place and goes up only after x, y and sigma are stored.
      detail::grow(b, b.npts + 1);
      b.x[b.npts] = v[0];
      // Intensity and sigma get the same factor, which leaves their ratio unchanged.
      b.y[b.npts] = 1000.0f * v[1];
      b.sigma[b.npts] = 1000.0f * v[2];
      ++b.npts;
    }
  });
  if (ERR_Patt) return;
  if (banks.empty()) return fail_at(unit, "No BANK line");
  for (Diffraction_Pattern& b : banks) {
    if (ralf && b.npts > 0) {
      // counts per channel into counts per unit of time of flight
      for (int i = 0; i + 1 < b.npts; ++i) {
        // The channel width is the distance to the next x: 50 counts between 1000 and 1010 become
        // 5 per unit. Two equal x values give weight 0 instead of a division by zero.
        const float dx = b.x[i + 1] - b.x[i];
        const float w = dx != 0.0f ? 1.0f / dx : 0.0f;
        b.y[i] *= w;
        // sigma is a standard deviation here, so it scales with the same factor as the intensity;
        // a variance would need its square.
        b.sigma[i] *= w;
      }
      // The last point has no right neighbour and so no width; it is dropped, and a bank with a
      // single point ends up empty.
      --b.npts;
    }
    b.scat_var = "TOF";
    b.diffraction_kind = "neutrons_tof";
    b.legend_x = "TOF(micro-seconds)";
    b.sigma_is_variance = false;
    // A bank may have no points; it stays in the list, but its range cannot be taken from the
    // arrays.
    if (b.npts > 0) {
      b.x_min = b.x[0];
      b.x_max = b.x[b.npts - 1];
    }
    detail::set_y_limits(b);
  }
}

}  // namespace TELK_Pattern_Files
