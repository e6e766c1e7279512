// The automatic search of peaks, satellites and background points: the
// window resampled on a spline grid of half the mean step, derivatives
// smoothed, flat points as background, zero crossings and shoulders of the
// first derivative as peaks.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace TELK_Peak_Fitting {

// Settings shared by the whole search: the steps below read them directly instead of taking
// arguments, so a caller sets them before Automatic_Peak_Search. That routine runs the steps in a
// fixed order on one Search_Work, each reading what earlier ones stored: grid and derivatives,
// background points, peaks, background under the peaks, height check, doublets. The search returns
// nothing, so failure shows only in the two variables that follow.
Search_Parameters Search_Pars;
bool Search_Error = false;
std::string Search_Message;

namespace mg = TELK_Math_General;
using fortran_io::write_F;

namespace {

constexpr const char* Too_Low = " The number of determined background points is too low, peak search impossible!";

using Work = Search_Work;

// Records the refusal for the caller of the search; it does not stop anything itself, so each use
// is followed by a return.
bool fail(const std::string& m) {
  Search_Error = true;
  Search_Message = m;
  return false;
}

// Needs at least two points and a rising x range, which the search checks first. Five points from
// 10 to 14 give a step of 0.5 and nine nodes, of which np = 8 carry derivatives. The second
// derivative is stored unsmoothed here; Detect_Peaks smooths it later.
void grid_and_derivatives(Work& w) {
  const int o = w.o;
  std::vector<float> y2;
  mg::Second_Derivative(w.xw, w.f, o, y2);
  const float step = (w.xw[o - 1] - w.xw[0]) / (o - 1) * 0.5f;
  const int nu = 2 * o - 1;
  w.xu.resize(nu), w.yu.resize(nu);
  for (int v = 0; v < nu - 1; ++v) {
    w.xu[v] = w.xw[0] + v * step;
    mg::Splint(w.xw, w.f, y2, o, w.xu[v], w.yu[v]);
  }
  // The last node is copied from the data, so rounding in v * step cannot push it past the end of
  // the spline.
  w.xu[nu - 1] = w.xw[o - 1], w.yu[nu - 1] = w.f[o - 1];
  std::vector<float> g2;
  mg::Second_Derivative(w.xu, w.yu, nu, g2);
  w.np = nu - 1;
  std::vector<float> d1;
  mg::First_Derivative(w.xu, w.yu, w.np, g2, d1);
  d1.resize(w.np);
  mg::SmoothingVec(d1, w.np, Search_Pars.Iterations);
  w.d1 = d1;
  w.d2.assign(g2.begin(), g2.begin() + w.np);
}

}  // namespace

// Cuts the range into about sqrt(o) equal windows and tests the lowest data point of each. The
// point becomes background when the first derivative hardly changes around it, measured against D,
// the largest change over two grid steps in the whole pattern.
void Select_Background_Points(Search_Work& w) {
  const int o = w.o, n = w.np;
  float D = -1.0e30f;
  for (int i = 1; i <= n - 2; ++i) D = std::max(D, std::fabs(w.D1(i) - w.D1(i + 2)));
  // The root is cut to an integer: 2000 points give 44 windows, 4 points give 2.
  const int c = static_cast<int>(std::sqrt(static_cast<float>(o)));
  // Both count from 1: s is the first data point of the next window, m the lowest point found.
  int s = 2, m = 2;
  auto X = [&](int k) { return w.xw[k - 1]; };
  for (int k = 1; k <= c; ++k) {
    const float bound = X(1) + k * (X(o) - X(1)) / c;
    if (s <= o - 1 && X(s) < bound) {
      float fmin = 1.0e30f;
      int v = s;
      for (; v <= o - 1 && X(v) < bound; ++v)
        if (w.f[v - 1] < fmin) fmin = w.f[v - 1], m = v;
      if (v <= o - 1) s = v;
    }
    // Keeps the three derivative nodes and the two neighbours of m, read below, inside their
    // arrays.
    if (2 * m > n || m < 2 || m > o - 1) continue;
    // With half-step nodes, data point m of an evenly spaced pattern lies on node 2m - 1: point 5
    // is node 9. The three values are that node and its two neighbours.
    const float a = w.D1(2 * m - 2), b = w.D1(2 * m - 1), e = w.D1(2 * m);
    const float r = std::max({a, b, e}) - std::min({a, b, e});
    // The comparison is strict, so a pattern whose D is 0 yields no background points at all.
    if (Search_Pars.bkg_threshold * D > r) {
      w.Bkg_X.push_back(X(m));
      // the older program's files take the third as the float 0.33333334
      const float sum = w.f[m - 2] + w.f[m - 1] + w.f[m];
      w.Bkg_Y.push_back(Search_Pars.classic_files ? sum * 0.33333334f : sum / 3);
    }
  }
}

// Collects maxima first, then shoulders on falling flanks, then those on rising flanks, and
// finally sorts them by position. It smooths d2 in place, so a second call on the same work would
// smooth it again. The background points must already be there, because the shoulder threshold is
// taken from them.
void Detect_Peaks(Search_Work& w) {
  const int n = w.np;
  mg::SmoothingVec(w.d2, n, Search_Pars.Iterations);
  // Height of the first derivative from its local maximum before the crossing to its local minimum
  // after it; steep peaks score high. The walks stop at nodes 2 and n - 1.
  auto swing = [&](int i) {
    int a = i, b = i + 1;
    while (a > 2 && w.D1(a - 1) > w.D1(a)) --a;
    while (b < n - 1 && w.D1(b + 1) < w.D1(b)) ++b;
    return w.D1(a) - w.D1(b);
  };
  // The largest swing sets the scale: with S = 200 and a peak threshold of 0.1, a crossing needs a
  // swing above 20.
  float S = -1.0e30f;
  for (int i = 2; i <= n - 2; ++i)
    if (w.D1(i) > 0 && w.D1(i + 1) < 0) S = std::max(S, swing(i));
  // The maximum of the zero crossing at i: the zero of d1 between the grid points.
  auto maximum = [&](int i) {
    // The derivative is strictly positive at i and strictly negative at i + 1, so this slope is
    // never 0. Values 3 and -1 at 20.00 and 20.01 give a slope of -400 and a maximum at 20.0075;
    // the intensity is interpolated to the same place.
    const float slope = (w.D1(i + 1) - w.D1(i)) / (w.XU(i + 1) - w.XU(i));
    const float p = w.XU(i) - w.D1(i) / slope;
    w.Peak_Pos.push_back(p);
    w.Peak_Int.push_back(w.YU(i) + (p - w.XU(i)) * (w.YU(i + 1) - w.YU(i)) / (w.XU(i + 1) - w.XU(i)));
  };
  for (int i = 2; i <= n - 2; ++i)
    if (w.D1(i) > 0 && w.D1(i + 1) < 0 && swing(i) > S * Search_Pars.peak_threshold) maximum(i);
  // A shoulder is a peak of its own at the grid point where d2 stops falling
  // (rising) after the bump of d1.
  auto shoulder = [&](int l) { w.Peak_Pos.push_back(w.XU(l)), w.Peak_Int.push_back(w.YU(l)); };
  // Noise of the derivative at the background points.
  float B = -1.0e30f;
  // The first grid index t in 4..n-3 with xu(t) > x, else n-3 (xu increases).
  auto first_above = [&](float x, int last) {
    if (last < 4) return last;
    // The iterators span nodes 4 to last counted from 1, hence the + 1 when an iterator is turned
    // back into a node number.
    const auto b = w.xu.begin() + 3, e = w.xu.begin() + last;
    const auto it = std::upper_bound(b, e, x);
    return it == e ? last : static_cast<int>(it - w.xu.begin()) + 1;
  };
  for (float bxv : w.Bkg_X) {
    const int j = first_above(bxv, n - 3);
    if (j < 4) continue;
    float lo = 1.0e30f, hi = -1.0e30f;
    // Seven nodes centred on j; the limits 4 and n - 3 on j keep them inside the grid.
    for (int t = j - 3; t <= j + 3; ++t) lo = std::min(lo, w.D1(t)), hi = std::max(hi, w.D1(t));
    B = std::max(B, hi - lo);
  }
  const float thr = B * Search_Pars.shoulder_threshold;
  // Falling flank: the derivative stays negative but has a local maximum at j, with three strictly
  // rising steps before it and three strictly falling ones after, so single-node ripples do not
  // count.
  for (int j = 4; j <= n - 3; ++j) {
    if (!(w.D1(j) < 0 && w.D1(j - 3) < w.D1(j - 2) && w.D1(j - 2) < w.D1(j - 1) && w.D1(j - 1) < w.D1(j) &&
          w.D1(j) > w.D1(j + 1) && w.D1(j + 1) > w.D1(j + 2) && w.D1(j + 2) > w.D1(j + 3)))
      continue;
    int k = j;
    while (k < n - 2 && w.D1(k + 1) <= w.D1(k)) ++k;
    // The drop from the bump to the next minimum must exceed the scaled background noise.
    if (!(std::fabs(w.D1(k) - w.D1(j)) > thr)) continue;
    int l = j;
    while (l < n - 2 && w.D2(l + 1) <= w.D2(l)) ++l;
    shoulder(l);
  }
  // The mirror case on a rising flank: the derivative stays positive with a local minimum at j,
  // and the walks go to the left.
  for (int j = 4; j <= n - 3; ++j) {
    if (!(w.D1(j) > 0 && w.D1(j - 3) > w.D1(j - 2) && w.D1(j - 2) > w.D1(j - 1) && w.D1(j - 1) > w.D1(j) &&
          w.D1(j) < w.D1(j + 1) && w.D1(j + 1) < w.D1(j + 2) && w.D1(j + 2) < w.D1(j + 3)))
      continue;
    int k = j;
    while (k >= 4 && w.D1(k) <= w.D1(k - 1)) --k;
    if (!(std::fabs(w.D1(k) - w.D1(j)) > thr)) continue;
    int l = j;
    // The two forms compare different neighbours and can stop one node apart. With d2 = 5, 1, 3, 4
    // at nodes 6 to 9 and j = 8, the classic walk ends at node 7, the other at node 6.
    if (Search_Pars.classic_shoulders)
      while (l >= 4 && w.D2(l - 1) <= w.D2(l)) --l;
    else
      while (l >= 4 && w.D2(l) <= w.D2(l + 1)) --l;
    shoulder(l);
  }
  // Distinct positions have one sorted order: a stable sort gives the
  // exchange sort's result in n log n; ties keep the exchange sort.
  std::vector<std::size_t> order(w.Peak_Pos.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return w.Peak_Pos[a] < w.Peak_Pos[b]; });
  bool ties = false;
  // Equal positions are adjacent once sorted, so comparing neighbours finds every tie.
  for (std::size_t k = 1; k < order.size(); ++k) ties = ties || w.Peak_Pos[order[k]] == w.Peak_Pos[order[k - 1]];
  if (ties) {
    Sort_Points_By_X(w.Peak_Pos, w.Peak_Int);
  } else {
    std::vector<float> p(order.size()), q(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) p[k] = w.Peak_Pos[order[k]], q[k] = w.Peak_Int[order[k]];
    w.Peak_Pos = p, w.Peak_Int = q;
  }
}

// Splines the background points and evaluates the curve at each peak. A peak not above the first
// background position keeps -1, the mark that Filter_Peaks_Above_Background reads as having no
// background.
void Background_At_Peaks(Search_Work& w) {
  std::vector<float> y2;
  const int nb = static_cast<int>(w.Bkg_X.size());
  mg::Second_Derivative(w.Bkg_X, w.Bkg_Y, nb, y2);
  w.Peak_Bkg.assign(w.Peak_Pos.size(), -1.0f);
  for (std::size_t k = 0; k < w.Peak_Pos.size(); ++k)
    if (w.Peak_Pos[k] > w.Bkg_X.front()) mg::Splint(w.Bkg_X, w.Bkg_Y, y2, nb, w.Peak_Pos[k], w.Peak_Bkg[k]);
}

// Keeps a peak only if five curve points around it all exceed its background raised by the peak
// threshold: background 50 and threshold 0.1 require more than 55. Peaks marked with a negative
// background are listed in no_background instead.
void Filter_Peaks_Above_Background(Search_Work& w) {
  // The curve checked: the spline grid, or the data points themselves.
  const bool data = Search_Pars.check_on_data;
  const std::vector<float>& xc = data ? w.xw : w.xu;
  const std::vector<float>& yc = data ? w.f : w.yu;
  const int n = data ? w.o : w.np;
  std::vector<float> p, in, b;
  for (std::size_t k = 0; k < w.Peak_Pos.size(); ++k) {
    if (w.Peak_Bkg[k] < 0) {
      w.no_background.push_back(w.Peak_Pos[k]);
      continue;
    }
    const float t = w.Peak_Bkg[k] * (1 + Search_Pars.peak_threshold);
    // J is the first point beyond the peak, counted from 1 and searched from 4 to n - 1. For a
    // peak at 4 on nodes 0, 1, 2 and so on, J is 6 and points 3 to 7 are tested, which are x = 2
    // to 6.
    int J = n - 1;
    if (n - 2 >= 4) {
      const auto b = xc.begin() + 3, e = xc.begin() + (n - 1);
      const auto it = std::upper_bound(b, e, w.Peak_Pos[k]);
      if (it != e) J = static_cast<int>(it - xc.begin()) + 1;
    }
    bool keep = J >= 4;
    for (int q = J - 3; keep && q <= J + 1; ++q) keep = q >= 1 && q <= static_cast<int>(yc.size()) && yc[q - 1] > t;
    if (keep) p.push_back(w.Peak_Pos[k]), in.push_back(w.Peak_Int[k]), b.push_back(w.Peak_Bkg[k]);
  }
  w.Peak_Pos = p, w.Peak_Int = in, w.Peak_Bkg = b;
}

// Drops the second line of a wavelength doublet. By Bragg's law the sines of the two half angles
// stand in the ratio of the wavelengths, e; the net height must also be about half. For type 2,
// net heights 100 and 50 at 40 and about 40.104 degrees lose the second peak, while 100 and 90
// keep both. Only neighbours are compared, so the peaks must be sorted.
void Remove_Doublets(Search_Work& w) {
  const int type = Search_Pars.peak_type;
  if (type == 1) return;
  const float e = type == 2 ? 1.0025f : type == 3 ? 1.006f : 1.0022f;
  const std::size_t p = w.Peak_Pos.size();
  // Marks are applied after the loop, so a dropped peak still serves as the reference for the next
  // one.
  std::vector<bool> drop(p, false);
  for (std::size_t i = 0; i + 1 < p; ++i) {
    const float r = mg::Sind_sp(w.Peak_Pos[i + 1] / 2) / mg::Sind_sp(w.Peak_Pos[i] / 2);
    const float h = (w.Peak_Int[i + 1] - w.Peak_Bkg[i + 1]) / (w.Peak_Int[i] - w.Peak_Bkg[i]);
    if (std::fabs(r - e) < 0.005f && std::fabs(h - 0.5f) < 0.2f) drop[i + 1] = true;
  }
  std::vector<float> a, b, c;
  for (std::size_t i = 0; i < p; ++i)
    if (!drop[i]) a.push_back(w.Peak_Pos[i]), b.push_back(w.Peak_Int[i]), c.push_back(w.Peak_Bkg[i]);
  w.Peak_Pos = a, w.Peak_Int = b, w.Peak_Bkg = c;
}

namespace {

// 0 written, 1 the file could not be opened, 2 opened but not written whole.
int write_file(const std::string& path, const std::string& head, const std::string& file_name,
               const std::string& format, const std::vector<std::vector<float>>& cols, bool peaks) {
  std::ostringstream o;
  const Search_Parameters& p = Search_Pars;
  if (p.classic_files && peaks) o << "! " << p.pattern_name << "\n" << head << "\n";
  else if (p.classic_files)
    o << "! Data file: " << file_name << "\n! Format:    " << std::string(format.size() < 4 ? 4 - format.size() : 0, ' ')
      << format << "\n" << head << "\n";
  else o << "! Data file: " << file_name << "\n! Format:    " << format << "\n" << head << "\n";
  for (std::size_t i = 0; i < cols[0].size(); ++i) {
    // The offset is taken off every column but the position, and only in the file; the stored
    // values keep it.
    for (std::size_t k = 0; k < cols.size(); ++k) o << write_F(cols[k][i] - (k > 0 ? p.file_offset : 0.0f), 15, 5);
    o << "\n";
  }
  // Set once the writer is called, which separates a file that could not be opened from one that
  // failed later.
  bool opened = false;
  const std::string text = o.str();
  std::string why;
  if (platform::replace_file(
          path,
          [&](std::ostream& out) {
            opened = true;
            out << text;
            return static_cast<bool>(out);
          },
          &why))
    return 0;
  // The older program names the writing only when the lines themselves could
  // not be written; a file that cannot take their place is one not opened.
  if (p.classic_files) return opened && why.rfind("writing '", 0) == 0 ? 2 : 1;
  return opened ? 2 : 1;
}

// The name and format of the header lines: without trailing blanks.
std::string header_text(const std::string& t) {
  return Search_Pars.classic_files ? text::rtrim(t) : text::rtrim(t, " \r\n");
}

}  // namespace

// Exchange sort into ascending x, with y and the optional z moved along; both must be at least as
// long as x. Equal x values can change order: 2a, 2b, 1 ends as 1, 2b, 2a, unlike a stable sort.
void Sort_Points_By_X(std::vector<float>& x, std::vector<float>& y, std::vector<float>* z) {
  const std::size_t n = x.size();
  for (std::size_t i = 0; i + 1 < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (x[i] > x[j]) {
        std::swap(x[i], x[j]);
        std::swap(y[i], y[j]);
        if (z) std::swap((*z)[i], (*z)[j]);
      }
}

// Expects x in ascending order, since the window is cut by walking from its low end. Errors are
// cleared on entry, so an earlier failure does not leak into this search. On failure the count,
// positions and intensities in result stay as they were passed in.
void Automatic_Peak_Search(std::span<const float> x, std::span<const float> y, std::span<const float> ycalc,
                           std::span<const float> bgr, float x_low, float x_high, const std::string& mode,
                           Search_Result& result, const std::string& file_name, const std::string& format,
                           const std::string& out_dir) {
  Search_Error = false;
  Search_Message.clear();
  // Compared in full: trailing blanks only are insignificant.
  const std::string m = text::rtrim(mode);
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  Work w;
  int h = 0;
  while (h < n && x[h] < x_low) ++h;
  // When every x lies below x_low, the window starts at the first point instead.
  if (h == n) h = 0;
  for (int k = h; k < n && x[k] <= x_high; ++k) {
    float f = y[k];
    if (m == "satellites") {
      // Satellites are sought in what the calculated pattern leaves, with the background put back:
      // 120 observed, 90 calculated and 20 background give 50. Missing arrays count as 0.
      f = y[k] - (k < static_cast<int>(ycalc.size()) ? ycalc[k] : 0) + (k < static_cast<int>(bgr.size()) ? bgr[k] : 0);
      f = std::max(f, 0.0f);
    }
    w.xw.push_back(x[k]);
    w.f.push_back(f);
  }
  w.o = static_cast<int>(w.xw.size());
  // Fewer than four points give at most one background point.
  if (w.o < 4 || !(w.xw.back() > w.xw.front())) {
    fail(Too_Low);
    return;
  }
  grid_and_derivatives(w);
  Select_Background_Points(w);
  // Stored before the check, so the caller sees the points found even when they are too few.
  result.background_x = w.Bkg_X, result.background_y = w.Bkg_Y;
  if (w.Bkg_X.size() < 2) {
    fail(Too_Low);
    return;
  }
  const std::string dir = out_dir.empty() ? "." : out_dir;
  // The older plotting program writes the background points of a peak search too.
  if (m == "background" || Search_Pars.classic_files) {
    // With classic_files a failure here also ends a peak search, before any peak is sought.
    const int e = write_file(dir + "/background.xy", "! position      background_value", header_text(file_name),
                             header_text(format), {w.Bkg_X, w.Bkg_Y}, false);
    if (e != 0) {
      fail(e == 1 ? (Search_Pars.classic_files ? " Problem opening the 'background.xy' file: please check file properties. "
                                               : " Problem opening the 'background.xy' file")
                  : " Problem writing in the 'background.xy' file: please check file properties ! ");
      return;
    }
  }
  if (m == "background") {
    result.count = static_cast<int>(w.Bkg_X.size());
    result.position = w.Bkg_X, result.intensity = w.Bkg_Y;
    return;
  }
  Detect_Peaks(w);
  if (w.Peak_Pos.empty()) {
    fail(" ! No peak detected ! ");
    return;
  }
  // The height check needs the background values, and the doublet test needs net heights free of
  // the -1 marks, so these three steps cannot change places.
  Background_At_Peaks(w);
  Filter_Peaks_Above_Background(w);
  result.no_background = w.no_background;
  Remove_Doublets(w);
  // Losing every peak to the checks is not an error: no file is written and the peak lists in
  // result are left alone.
  if (w.Peak_Pos.empty()) return;
  const int e = write_file(dir + "/peak.aps", "! peak_position   peak_intensity   background", header_text(file_name),
                           header_text(format), {w.Peak_Pos, w.Peak_Int, w.Peak_Bkg}, true);
  if (e != 0) {
    fail(e == 1 ? " Problem opening the 'peak.aps' file: please check the file properties. "
                : " Problem writing in the 'peak.aps' file: please check the file properties. ");
    return;
  }
  result.count = static_cast<int>(w.Peak_Pos.size());
  result.position = w.Peak_Pos, result.intensity = w.Peak_Int, result.background = w.Peak_Bkg;
}

}  // namespace TELK_Peak_Fitting
