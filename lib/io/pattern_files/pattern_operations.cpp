// Pattern operations: peak width, averaging of patterns, background by
// clipped smoothing or from points, polynomial or file, noisy points.
#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "lib/io/pattern_files/pattern_detail.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Pattern_Files {

using detail::fail;
using TELK_Math_General::Locate_R;

namespace {
// View of the first n elements of v, with n held between 0 and the vector size, so a count of 5 on
// a vector of 3 gives 3 elements and a negative count gives none. The span borrows v's storage: it
// must not outlive a resize of v.
std::span<const float> head(const std::vector<float>& v, int n) {
  return std::span<const float>(v.data(), static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(v.size()))));
}

}  // namespace

// ---- Peak width

float Calculate_Peak_FWHM(const Diffraction_Pattern& pat, float x0, float h, float b, std::optional<float> r) {
  detail::clear_error();
  // The working count is the smallest of npts and the two array lengths, so the 1-based accessors
  // below stay inside both arrays. At least two points are needed, because the step is taken from
  // the first pair.
  const int n = std::min<int>(pat.npts, static_cast<int>(std::min(pat.x.size(), pat.y.size())));
  if (n < 2) {
    fail("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  // Level halfway between background and peak top: with h = 110 and b = 10 the crossings are
  // sought at 60.
  const float t = (h - b) * 0.5f + b;
  const float dx = pat.x[1] - pat.x[0];
  // Half-range of the search, in points: r (0.5 in x when absent) over the first step, so a step
  // of 0.02 gives 25 points on each side. A zero step would divide by zero, hence the 0.
  const int c = dx != 0.0f ? static_cast<int>(fortran_io::nint(r.value_or(0.5f) / dx)) : 0;
  const int d = Locate_R(head(pat.x, n), n, x0);  // 1..n
  if (d < 1 || d > n) {
    fail("The index for X(i1) <= x < X(i1+1) was zero!");
    return -1.0f;
  }
  auto X = [&](int i) { return pat.x[static_cast<std::size_t>(i - 1)]; };
  auto Y = [&](int i) { return pat.y[static_cast<std::size_t>(i - 1)]; };
  int l = d - 1;
  // Walks down from the peak point to the first point under the half level; the left crossing then
  // lies between that point and the one above it.
  for (int i = d; i >= std::max(d - c, 1); --i)
    if (Y(i) < t) {
      l = i;
      break;
    }
  int u = d;
  // Mirror walk to the right: u is the first point under the level, so the crossing lies in the
  // interval that ends at u.
  for (int i = d; i <= std::min(d + c, n); ++i)
    if (Y(i) < t) {
      u = i;
      break;
    }
  // Crossings on intervals kept inside the pattern.
  l = std::clamp(l, 1, n - 1);
  // cross(i) reads points i and i+1. The left interval therefore starts at n-1 at the latest, and
  // u is at least 2 because the interval used is u-1 to u.
  u = std::clamp(u, 2, n);
  // Linear interpolation of x at the half level. From (10.00, 40) to (10.02, 80) with t = 60 it
  // gives 10.01; a flat interval has no single crossing, so its midpoint is taken.
  auto cross = [&](int i) {
    const float dy = Y(i + 1) - Y(i);
    if (dy == 0.0f) return 0.5f * (X(i) + X(i + 1));
    return X(i) + (X(i + 1) - X(i)) * (t - Y(i)) / dy;
  };
  return cross(u - 1) - cross(l);
}

// ---- Average of patterns

namespace {

void Add_Diffraction_Patterns_body(std::span<const Diffraction_Pattern> pats, int n, std::span<const bool> active,
                              Diffraction_Pattern& np, std::optional<float> m) {
  // The result is emptied before any check, so every early return below leaves a record without
  // points and not a stale pattern.
  np = Diffraction_Pattern{};
  detail::clear_error();
  n = std::min<int>(n, static_cast<int>(std::min(pats.size(), active.size())));
  if (n < 1) return;
  // A sum of a selection: every listed pattern takes part, or none does.
  for (int k = 0; k < n; ++k)
    if (!active[static_cast<std::size_t>(k)]) return;
  std::vector<int> use;
  for (int k = 0; k < n; ++k) use.push_back(k);
  // The new grid spans from the lowest x_min to the highest x_max with the smallest step of the
  // patterns; ymax becomes the default common scale.
  float xmin = detail::big_real, xmax = -detail::big_real, s = detail::big_real, ymax = -detail::big_real;
  int N = 0;
  for (int k : use) {
    const auto& p = pats[static_cast<std::size_t>(k)];
    xmin = std::min(xmin, p.x_min);
    xmax = std::max(xmax, p.x_max);
    N = std::max(N, p.npts);
    s = std::min(s, p.step);
    ymax = std::max(ymax, p.y_max);
  }
  if (N < 1) {
    fail("Number of Points in the new Pattern was zero! ");
    return;
  }
  // The step divides the range when the points are counted below, so a vanishing one is refused
  // first.
  if (std::fabs(s) <= 1.0e-5f) {
    fail("Step size in the new Pattern was close to zero! ");
    return;
  }
  // Each pattern is scaled by mm / y_max, so a zero maximum must be caught before the averaging
  // starts. The message counts patterns from 1.
  for (int k : use)
    if (pats[static_cast<std::size_t>(k)].y_max == 0.0f) {
      fail("Pattern " + std::to_string(k + 1) + " has a maximum intensity of zero: it cannot be normalised");
      return;
    }
  // The spline's second derivatives depend only on the input pattern, so they are computed once
  // for each and reused at every point of the new grid.
  std::vector<std::vector<float>> d2(use.size());
  for (std::size_t u = 0; u < use.size(); ++u) {
    const auto& p = pats[static_cast<std::size_t>(use[u])];
    TELK_Math_General::Second_Derivative(head(p.x, p.npts), head(p.y, p.npts), p.npts, d2[u]);
  }
  // Both ends count as points: 10 to 20 with a step of 0.02 gives 500 + 1 = 501. Rounding to
  // nearest absorbs the single-precision error of the quotient.
  Allocate_Diffraction_Pattern(np, static_cast<int>(fortran_io::nint((xmax - xmin) / s)) + 1);
  if (ERR_Patt) return;
  const float mm = m.value_or(ymax);
  for (int j = 0; j < np.npts; ++j) {
    // Computed from the index and not by adding s repeatedly, so rounding errors do not build up
    // along the grid.
    const float xj = static_cast<float>(j) * s + xmin;
    np.x[j] = xj;
    int c = 0;
    double yy = 0.0, vv = 0.0;
    for (std::size_t u = 0; u < use.size(); ++u) {
      const auto& p = pats[static_cast<std::size_t>(use[u])];
      if (p.npts < 1 || xj < p.x[0] || xj > p.x[p.npts - 1]) continue;  // only inside its own range
      float v = 0.0f;
      TELK_Math_General::Splint(head(p.x, p.npts), head(p.y, p.npts), d2[u], p.npts, xj, v);
      const float f = mm / p.y_max;
      // The variance of the bisection point of x(j) (below it, or at an end),
      // scaled as the intensity.
      const int i = std::max(1, Locate_R(head(p.x, p.npts), p.npts, xj));
      // Intensities scale by f and variances by f squared. With maxima 1000 and 500 and mm = 1000,
      // the factors are 1 and 2.
      yy += f * v;
      vv += static_cast<double>(f) * f * p.sigma[static_cast<std::size_t>(i - 1)];
      ++c;
    }
    // A gap that no pattern covers gets zero intensity with variance 1; its zero in contributions
    // tells it from a measured zero.
    if (c == 0) {
      np.y[j] = 0.0f;
      np.sigma[j] = 1.0f;
      np.contributions[j] = 0;
    } else {
      np.y[j] = static_cast<float>(yy / c);
      // The variance of a mean of c values is their summed variance over c squared: scaled
      // variances 100 and 200 from two patterns give 300 / 4 = 75.
      np.sigma[j] = static_cast<float>(std::fabs(vv) / (static_cast<double>(c) * c));
      np.contributions[j] = c;
    }
  }
  np.monitor = mm;
  np.x_min = xmin;
  np.x_max = xmax;
  np.step = s;
  detail::set_y_limits(np);
}

}  // namespace

void Add_Diffraction_Patterns(std::span<const Diffraction_Pattern> pats, int n, std::span<const bool> active,
                              Diffraction_Pattern& np, std::optional<float> m) {
  // The body allocates several work arrays; guarded turns an exception thrown there into the
  // module's error state, so the caller has only ERR_Patt to test.
  detail::guarded("Add_Diffraction_Patterns", [&] { Add_Diffraction_Patterns_body(pats, n, active, np, m); });
}

// ---- Background by clipped smoothing

namespace {

void Calc_Background_Points_body(Diffraction_Pattern& pat, int p, int w, std::optional<float> x1o,
                            std::optional<float> x2o) {
  detail::clear_error();
  if (pat.npts < 1) {
    fail("No Pattern points are defined");
    return;
  }
  // Every smoothing pass divides by 2w, so a window is required as soon as one pass is asked for.
  // With p below 1 no pass runs and w may be 0.
  if (p >= 1 && w < 1) {
    fail("The half-width of the smoothing window must be at least 1");
    return;
  }
  const int n = pat.npts;
  const float x1 = x1o.value_or(pat.x_min), x2 = x2o.value_or(pat.x_max);
  int e = 0;
  for (int i = 0; i < n; ++i)
    if (x1 <= pat.x[i] && pat.x[i] <= x2) ++e;
  if (e == 0) {
    fail("No background points was determined into the range");
    return;
  }
  // A limit within 1e-4 of the pattern's own end takes the end index directly, so rounding in the
  // limit cannot move it to a neighbouring point. Indices count from 1.
  const int a = std::fabs(x1 - pat.x_min) <= 1.0e-4f ? 1 : std::clamp(Locate_R(head(pat.x, n), n, x1), 1, n);
  const int z = std::fabs(x2 - pat.x_max) <= 1.0e-4f ? n : std::clamp(Locate_R(head(pat.x, n), n, x2), 1, n);
  if (a == z) {
    fail("Lower and Upper index for Xmin and Xmax are the same");
    return;
  }
  const int lo = std::min(a, z), hi = std::max(a, z);
  // W is sized from the count e while the points are read from lo onwards, so the two independent
  // ways of finding the range must agree before anything is copied.
  if (hi - lo + 1 != e) {
    fail("Error in total numbers of points into the defined range");
    return;
  }
  const int wp = std::max(w, 0);
  // Work array with wp extra cells on each side, so the window can reach past the range without
  // bounds tests. Range point i sits at W[wp + i], and the margins repeat the end values.
  std::vector<float> W(static_cast<std::size_t>(e + 2 * wp));
  double sum = 0.0;
  float ymin = detail::big_real;
  for (int i = 0; i < e; ++i) {
    const float yi = pat.y[lo - 1 + i];
    W[wp + i] = yi;
    sum += yi;
    ymin = std::min(ymin, yi);
  }
  for (int i = 0; i < wp; ++i) {
    W[i] = pat.y[lo - 1];
    W[wp + e + i] = pat.y[hi - 1];
  }
  const float mean = static_cast<float>(sum / e);
  // Ceiling that cuts strong peaks before smoothing, so that they spread less into their
  // surroundings: a mean of 100 and a minimum of 80 give 100 + 2 * 20 = 140.
  const float q = mean + 2.0f * (mean - ymin);
  for (float& v : W) v = std::min(v, q);
  for (int pass = 0; pass < p; ++pass) {
    // Each pass writes to a fresh array, so all its averages come from the previous pass and do
    // not depend on the order of the points.
    std::vector<float> T(W.size(), 0.0f);
    for (int k = -wp; k <= wp; ++k) {
      // The centre is left out of its own average, which leaves exactly the 2 * wp neighbours that
      // the sum is divided by.
      if (k == 0) continue;
      for (int i = 0; i < e; ++i) T[wp + i] += W[wp + i + k];
    }
    // The result never rises above the measured intensity. With w = 1 and neighbours 20 and 30 the
    // average is 25: a point measured at 100 drops to 25, one measured at 22 stays at 22.
    for (int i = 0; i < e; ++i) T[wp + i] = std::min(pat.y[lo - 1 + i], T[wp + i] / static_cast<float>(2 * wp));
    // The margins must follow the new end values, or the next pass would average in the ends of an
    // earlier one.
    for (int i = 0; i < wp; ++i) {
      T[i] = T[wp];
      T[wp + e + i] = T[wp + e - 1];
    }
    W.swap(T);
  }
  // The record is written only after all passes have finished. Points outside the chosen range get
  // a background of 0.
  pat.background.assign(static_cast<std::size_t>(n), 0.0f);
  pat.use_background = pat.background_allocated = true;
  for (int i = 0; i < e; ++i) pat.background[lo - 1 + i] = W[wp + i];
}

}  // namespace

void Calc_Background_Points(Diffraction_Pattern& pat, int p, int w, std::optional<float> x1o,
                            std::optional<float> x2o) {
  detail::guarded("Calc_Background_Points", [&] { Calc_Background_Points_body(pat, p, w, x1o, x2o); });
}

// ---- Noisy points

namespace {

void Purge_Noisy_Points_body(Diffraction_Pattern& pat, int& noisy, bool report) {
  detail::clear_error();
  noisy = 0;
  if (pat.npts < 1) {
    fail("No Pattern points are defined");
    return;
  }
  std::ostringstream out;
  if (report) {
    out << " => Analysis of Noisy points of Pattern " << text::rtrim(pat.title) << "\n\n\n"
        << " => A Noisy point means the following:\n\n"
        << "        NoMono .and. Iosci = .true. \n\n"
        << " where:\n\n"
        << "     ci2 : counts at          left-left position\n"
        << "     ci1 : counts at               left position\n"
        << "     cc  : counts at            current position\n"
        << "     cd1 : counts at              right position\n"
        << "     sc  : 8.0*sqrt((ci1+ci2+cd1+cd2)/4.0)\n"
        << "     dif1: cc -2.0*ci1+ci2\n"
        << "     dif2: cc -2.0*cd1+cd2\n"
        << "    Iosci: .not.(dif1 < sc .or. dif2 < sc)\n"
        << "   NoMono: Non monotonic ci2,ci1,cc,cd1,cd2\n"
        << "  cc(new): 0.5*(ci1+cd1)\n\n";
  }
  // The replacements are made on a copy that goes back to the record at the end, so an exception
  // on the way leaves the intensities as they were.
  std::vector<float> C(pat.y.begin(), pat.y.begin() + pat.npts);
  const int n = pat.npts;
  // Two neighbours are needed on each side, so the first two and last two points are not tested
  // and patterns under five points pass unchanged.
  for (int j = 2; n >= 5 && j <= n - 3; ++j) {
    const float ci2 = C[j - 2], ci1 = C[j - 1], cc = C[j], cd1 = C[j + 1], cd2 = C[j + 2];
    if (ci2 <= 0 || ci1 <= 0 || cc <= 0 || cd1 <= 0 || cd2 <= 0) continue;
    // A strictly rising or falling run of five is the flank of a peak, where a large step is
    // genuine.
    if ((ci2 < ci1 && ci1 < cc && cc < cd1 && cd1 < cd2) || (ci2 > ci1 && ci1 > cc && cc > cd1 && cd1 > cd2))
      continue;
    // Equals the 8 * sqrt(sum / 4) of the report text, since halving the root turns 8 into 4. Four
    // neighbours of 100 give 4 * 20 = 80.
    const float sc = 4.0f * std::sqrt(ci2 + ci1 + cd1 + cd2);
    // Excess of the point over the straight line through its two neighbours, taken from each side;
    // both must reach sc. Among neighbours of 100, a count of 200 exceeds by 100 and is replaced,
    // while 170 exceeds by 70 and stays.
    const float dif1 = cc - 2.0f * ci1 + ci2, dif2 = cc - 2.0f * cd1 + cd2;
    if (dif1 < sc || dif2 < sc) continue;
    const float cnew = 0.5f * (ci1 + cd1);
    if (report) {
      using fortran_io::nint;
      using fortran_io::write_I;
      out << "   Counts-left: " << write_I(nint(ci2), 6) << write_I(nint(ci1), 6) << " Counts: " << write_I(nint(cc), 6)
          << " (" << write_I(nint(cnew), 6) << ")" << " Counts-right: " << write_I(nint(cd1), 6)
          << write_I(nint(cd2), 6) << "\n";
    }
    ++noisy;
    // Written into C at once, so the tests of the next two points already see the corrected value.
    C[j] = cnew;
  }
  if (report) {
    out << "\n";
    if (noisy == 0) out << " => No noisy points were found for this Pattern!\n";
    else if (noisy == 1) out << " => Only one noisy point was found for this Pattern!\n";
    else out << " => A " << fortran_io::write_I(noisy, 3) << " noisy points were found for this Pattern!\n";
    std::string err;
    // A failed write sets the error state but does not stop the routine: the corrected intensities
    // are still stored below.
    if (!platform::replace_file("NoisyPoints.inf", out.str(), &err)) fail(" Error writing NoisyPoints.inf: " + err);
  }
  std::copy(C.begin(), C.end(), pat.y.begin());
}

}  // namespace

void Purge_Noisy_Points(Diffraction_Pattern& pat, int& noisy, bool report) {
  detail::guarded("Purge_Noisy_Points", [&] { Purge_Noisy_Points_body(pat, noisy, report); });
}

// ---- Background from points or a polynomial

namespace {

// Linear interpolation between background points (increasing bx), constant
// before the first point up to its index and after the last point.
void interpolate_background(Diffraction_Pattern& pat, std::vector<float> bx, std::vector<float> by) {
  const int n = static_cast<int>(bx.size());
  if (n < 1 || pat.npts < 1) return;
  if (pat.background.size() < static_cast<std::size_t>(pat.npts)) pat.background.resize(pat.npts, 0.0f);
  int s = 1;
  if (bx[0] >= pat.x_min) {
    // Index from 1 of the grid point nearest to the first background point; the 1.5 is 1 for the
    // counting and 0.5 for rounding. For x_min = 10, step 0.02 and bx[0] = 10.1 it is 5 + 1.5, cut
    // to 6.
    if (pat.constant_step && pat.step != 0.0f) s = static_cast<int>((bx[0] - pat.x_min) / pat.step + 1.5f);
    else s = std::max(1, Locate_R(head(pat.x, pat.npts), pat.npts, bx[0]));
    // When the first background point lies beyond the pattern, s exceeds npts: the bound keeps the
    // fill inside the array, and the loop further down then does not run.
    for (int i = 0; i < std::min(s, pat.npts); ++i) pat.background[i] = by[0];
  }
  if (bx[n - 1] <= pat.x_max) {
    // Extends the last value flat to the end of the pattern. The vectors are the routine's own
    // copies, so the caller's points do not grow.
    bx.push_back(pat.x_max);
    by.push_back(by[n - 1]);
  }
  const int m = static_cast<int>(bx.size());
  int k = 1;  // 0-based index of the upper end of the last interval used
  for (int i = s - 1; i < pat.npts; ++i) {
    const float xi = pat.x[i];
    // The search resumes near the last interval used, since x increases along the pattern, and
    // does not rescan all background points each time.
    int j = k;
    while (j < m && !(bx[j] > xi)) ++j;
    if (j >= m) {
      // At or beyond the last point: its value.
      if (xi >= bx[m - 1]) pat.background[i] = by[m - 1];
      continue;
    }
    const float dx = bx[j] - bx[j - 1];
    // Points closer than 1e-4, such as a last point that coincides with the x_max just added, give
    // a flat piece and not a division by almost zero.
    const float slope = std::fabs(dx) > 1.0e-4f ? (by[j] - by[j - 1]) / dx : 0.0f;
    pat.background[i] = by[j - 1] + (xi - bx[j - 1]) * slope;
    k = std::max(1, j - 1);
  }
}

}  // namespace

// Takes the intensities before the positions, the reverse of the order the helper expects. n is
// cut to the shorter span, and with no points the pattern is left untouched.
void Set_Background_Inter(Diffraction_Pattern& pat, std::span<const float> by, std::span<const float> bx, int n) {
  n = std::min<int>(n, static_cast<int>(std::min(bx.size(), by.size())));
  if (n < 1) return;
  interpolate_background(pat, std::vector<float>(bx.begin(), bx.begin() + n),
                         std::vector<float>(by.begin(), by.begin() + n));
}

void Set_Background_Poly(Diffraction_Pattern& pat, float x0, std::span<const float> b, int n) {
  pat.background.assign(static_cast<std::size_t>(std::max(pat.npts, 0)), 0.0f);
  pat.use_background = pat.background_allocated = true;
  n = std::min<int>(n, static_cast<int>(b.size()));
  for (int i = 0; i < pat.npts; ++i) {
    // The polynomial runs in x / x0 - 1, so x0 must not be zero. For x0 = 50, x = 75 and b = {10,
    // 4, 8}, t is 0.5 and the sum is 10 + 2 + 2 = 14.
    const float t = pat.x[i] / x0 - 1.0f;
    float s = 0.0f, pw = 1.0f;
    for (int j = 0; j < n; ++j, pw *= t) s += b[j] * pw;
    pat.background[i] = s;
  }
}

namespace {

void Read_Background_File_body(const std::string& filename, const std::string& mode, Diffraction_Pattern& pat) {
  detail::clear_error();
  const std::string name = text::rtrim(filename);
  if (!platform::file_exists(name)) {
    fail(" The file " + name + " doesn't exist");
    return;
  }
  Pattern_Unit unit;
  if (!unit.open(name)) {
    fail(" Error opening the file: " + name);
    return;
  }
  std::vector<float> A, B;
  std::string_view l;
  while (unit.read_view(l, 132)) {
    if (text::len_trim(l, " \t") == 0) continue;
    const std::string t = text::ltrim(l, " \t");
    if (t[0] == '!' || t[0] == '#') continue;
    float v[2];
    bool bad = false;
    // Every line that is neither blank nor a comment must give two numbers; one bad line refuses
    // the file before the pattern is changed.
    if (scan::read_reals(t, v, &bad) != 2 || bad) {
      fail(" Error reading background file!");
      return;
    }
    A.push_back(v[0]);
    B.push_back(v[1]);
  }
  // Only the first three letters of the mode count, in any case, so "Polynomial" and "pol" select
  // the same branch.
  const std::string m = text::upper(mode.substr(0, 3));
  if (m == "POL") {
    pat.background.assign(static_cast<std::size_t>(std::max(pat.npts, 0)), 0.0f);
    pat.use_background = pat.background_allocated = true;
    for (int i = 0; i < pat.npts; ++i) {
      // Same form as Set_Background_Poly with x0 fixed at 50. The coefficients are the first
      // column, in file order from the constant term up; the second column is read but not used
      // here.
      const float t = pat.x[i] / 50.0f - 1.0f;
      float s = 0.0f, pw = 1.0f;
      for (float a : A) s += a * pw, pw *= t;
      pat.background[i] = s;
    }
  } else if (m == "INT") {
    if (A.empty()) {
      fail(" No background points in the file: " + name);
      return;
    }
    // Unlike the polynomial branch, this one does not set the allocation flag itself, so the array
    // must have been allocated beforehand.
    if (!pat.background_allocated) {
      fail(" The pattern has no background array to fill");
      return;
    }
    interpolate_background(pat, A, B);
  } else {
    fail(" Not a valid mode");
  }
}

}  // namespace

void Read_Background_File(const std::string& filename, const std::string& mode, Diffraction_Pattern& pat) {
  detail::guarded("Read_Background_File", [&] {
    // Memory exhaustion is caught inside guarded to give its own message; other standard
    // exceptions pass on to guarded's general one.
    try {
      Read_Background_File_body(filename, mode, pat);
    } catch (const std::bad_alloc&) {
      fail(" Allocation error reading background points");
    }
  });
}

}  // namespace TELK_Pattern_Files
