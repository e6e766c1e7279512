// Arithmetic of patterns on a common grid: sums and means, shifts and
// multipliers, and the point-wise efficiency correction with its file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/strings/fortran_io.h"

namespace TELK_Pattern_Files {

using detail::fail;

namespace {

// Number of points that can be indexed in both x and y. With npts 10, 8 positions and 9
// intensities it is 8; a negative npts gives 0. The loops below rely on it to stay inside the
// vectors.
int points(const Diffraction_Pattern& p) {
  return std::clamp<int>(p.npts, 0, static_cast<int>(std::min(p.x.size(), p.y.size())));
}

// The next value of a free-format read that may run over several lines.
class Free_Reader {
 public:
  // Only a reference is kept, so the stream must outlive the reader.
  explicit Free_Reader(std::istream& in) : in_(in) {}
  // false at the end of the file
  bool next(std::string& token) {
    // A loop rather than a test, because blank lines give no tokens and have to be passed over.
    // Commas become blanks, so an empty field between two commas vanishes.
    while (pos_ >= tokens_.size()) {
      std::string line;
      if (!std::getline(in_, line)) return false;
      for (char& c : line)
        if (c == ',' || c == '\t' || c == '\r') c = ' ';
      std::istringstream words(line);
      tokens_.clear();
      pos_ = 0;
      for (std::string w; words >> w;) tokens_.push_back(w);
    }
    token = tokens_[pos_++];
    return true;
  }
  // Marks the current line as used up, so the following next() fetches a new one.
  void skip_rest_of_line() { pos_ = tokens_.size(); }

 private:
  std::istream& in_;
  std::vector<std::string> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

// Positions are compared exactly, without a tolerance, and only over the usable points.
Grid_Match Compare_Pattern_Grids(const Diffraction_Pattern& a, const Diffraction_Pattern& b) {
  const int n = points(a);
  if (n != points(b)) return Grid_Match::Count_Differs;
  for (int i = 0; i < n; ++i)
    if (a.x[static_cast<std::size_t>(i)] != b.x[static_cast<std::size_t>(i)]) return Grid_Match::Positions_Differ;
  return Grid_Match::Same;
}

// The pointers must not be null. The result is built in a copy and moved to out at the end, so out
// may be one of the inputs and keeps its content on an error.
void Sum_Patterns_On_Grid(std::span<const Diffraction_Pattern* const> pats, bool average, Diffraction_Pattern& out) {
  detail::clear_error();
  if (pats.size() < 2) {
    fail(pats.empty() ? "No pattern to add" : "Only one pattern to add");
    return;
  }
  for (std::size_t j = 1; j < pats.size(); ++j) {
    const Grid_Match g = Compare_Pattern_Grids(*pats[0], *pats[j]);
    if (g == Grid_Match::Count_Differs) return fail("The patterns have different numbers of points");
    if (g == Grid_Match::Positions_Differ) return fail("The points of the patterns are at different positions");
  }
  Diffraction_Pattern sum = *pats[0];
  const int n = points(sum);
  for (std::size_t j = 1; j < pats.size(); ++j)
    for (int i = 0; i < n; ++i) sum.y[static_cast<std::size_t>(i)] += pats[j]->y[static_cast<std::size_t>(i)];
  if (average) {
    const float v = static_cast<float>(pats.size());
    for (int i = 0; i < n; ++i) sum.y[static_cast<std::size_t>(i)] /= v;
  }
  // The limits are taken after the division, so they fit the mean and not the sum.
  detail::set_y_limits(sum);
  out = std::move(sum);
}

void Multiply_Shift_Pattern(Diffraction_Pattern& pat, float shift, float multiplier) {
  const int n = points(pat);
  const float m2 = multiplier * multiplier;
  const int ns = std::min<int>(n, static_cast<int>(pat.sigma.size()));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    pat.x[k] += shift;
    pat.y[k] *= multiplier;
    // A variance scales with the square: multiplier -2 makes it 4 times as large, a standard
    // deviation 2 times.
    if (i < ns) pat.sigma[k] *= pat.sigma_is_variance ? m2 : std::fabs(multiplier);
  }
  pat.x_min += shift, pat.x_max += shift;
  pat.y_min *= multiplier, pat.y_max *= multiplier;
  // A negative multiplier reverses the order: limits 1 and 5 times -2 become -2 and -10, and the
  // swap makes them -10 and -2.
  if (multiplier < 0) std::swap(pat.y_min, pat.y_max);
}

// Divides by the factors unchecked, so none may be zero; Read_Efficiency_File replaces such
// values. Points beyond the shorter list stay as they are.
void Apply_Point_Efficiency(Diffraction_Pattern& pat, std::span<const float> shifts, std::span<const float> factors) {
  const int n = std::min<int>(points(pat), static_cast<int>(std::min(shifts.size(), factors.size())));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    pat.x[k] += shifts[k];
    pat.y[k] /= factors[k];
  }
}

// False means only that the file could not be opened. A short file or an unreadable entry ends the
// reading, and what was read until then is kept.
bool Read_Efficiency_File(const std::string& filename, int n, std::vector<float>& shifts, std::vector<float>& factors,
                          int& entries, int& out_of_range) {
  detail::clear_error();
  entries = out_of_range = 0;
  // Points without an entry get shift 0 and factor 1, which change nothing.
  shifts.assign(static_cast<std::size_t>(std::max(n, 0)), 0.0f);
  factors.assign(static_cast<std::size_t>(std::max(n, 0)), 1.0f);
  std::ifstream in(filename);
  if (!in) {
    fail("ERROR opening the file " + filename);
    return false;
  }
  Free_Reader r(in);
  for (int read = 0; read < n; ++read) {
    int j = 0;
    float s = 0, f = 0;
    std::string a, b, c;
    if (!r.next(a) || !r.next(b) || !r.next(c)) break;
    // The three values may stand on several lines, but anything after the third on its line is
    // dropped.
    r.skip_rest_of_line();
    if (fortran_io::read_list(a, {&j}).status != 0 || fortran_io::read_list(b, {&s}).status != 0 ||
        fortran_io::read_list(c, {&f}).status != 0 || !std::isfinite(s) || !std::isfinite(f))
      break;
    // Counted before the range check, so entries includes those out of range. With n = 3, the
    // entry "5 0.1 1.2" raises both counts.
    ++entries;
    if (j < 1 || j > n) {
      ++out_of_range;
      continue;
    }
    // Point numbers in the file start at 1. A repeated number overwrites the earlier entry.
    shifts[static_cast<std::size_t>(j - 1)] = s;
    factors[static_cast<std::size_t>(j - 1)] = f;
  }
  // Zero, negative and tiny factors become 1, so the later division leaves these intensities
  // unchanged.
  for (float& f : factors)
    if (f < 1e-4f) f = 1.0f;
  return true;
}

}  // namespace TELK_Pattern_Files
