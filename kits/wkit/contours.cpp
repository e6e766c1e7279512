// Contour lines, filled contours with their colour key, surfaces and the
// 3-D contour view of a grid in plot units, and scattered points gridded.
// Contour lines come from the library's section tracer; the filled bands
// cut each cell to the bands it spans, straight between the crossings on its
// edges (saddle cells as four triangles about their centre).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <utility>

#include "lib/crystal/density_maps/density_maps.h"
#include "kits/wkit/kit_state.h"
#include "kits/wkit/present_state.h"

namespace wkit {

using namespace detail;

namespace {

// Callers run this before axis() and before any indexing. The node counts are checked first, so
// the casts to size_t below see numbers of at least 2. The comma form stores the message and then
// yields false as the return value.
bool valid_grid(const char* what, const std::vector<float>& z, int nx, int ny) {
  if (nx < 2 || ny < 2) return set_error(std::string(what) + ": a grid needs at least 2 x 2 nodes"), false;
  if (z.size() != std::size_t(nx) * std::size_t(ny))
    return set_error(std::string(what) + ": the grid holds " + std::to_string(z.size()) + " values, not " +
                     std::to_string(nx) + " x " + std::to_string(ny)), false;
  // Band lookup and cutting compare values with levels, and a comparison with NaN is false
  // whichever way it is put, so one such node would be filed in an arbitrary band.
  for (float v : z)
    if (!std::isfinite(v)) return set_error(std::string(what) + ": a grid value is not a number"), false;
  return true;
}

bool valid_levels(const char* what, const std::vector<float>& levels) {
  if (levels.empty()) return set_error(std::string(what) + ": no contour levels"), false;
  // A NaN level would also break the strict ordering that the sorts of the levels depend on.
  for (float v : levels)
    if (!std::isfinite(v)) return set_error(std::string(what) + ": a contour level is not a number"), false;
  return true;
}

// Order of the levels, lowest first.
std::vector<int> ascending(const std::vector<float>& levels) {
  // Returns indices into levels, not the levels themselves: {5, 1, 3} gives {1, 2, 0}.
  // contour_segments needs them to turn a position in sorted order back into the caller's index.
  // The stable sort keeps equal levels in the order they were given.
  std::vector<int> order(levels.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return levels[a] < levels[b]; });
  return order;
}

// Node coordinates evenly spaced from lo to hi, both ends included: 0 to 10 with n = 5 gives 0,
// 2.5, 5, 7.5, 10. n must be at least 2, or the division is by zero; the callers have passed
// valid_grid by then. With hi below lo the axis simply descends.
std::vector<float> axis(float lo, float hi, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[std::size_t(i)] = lo + (hi - lo) * float(i) / float(n - 1);
  return v;
}

// Mixes each of the three 8-bit channels on its own, so no channel carries into the next. f is
// held to 0..1, which lets callers pass fractions outside the range. Halfway from 0x00 to 0xff is
// 127.5, rounded to 0x80. Bits above the 24 colour bits are dropped.
unsigned blend(unsigned a, unsigned b, double f) {
  unsigned out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    const double ca = (a >> sh) & 0xff, cb = (b >> sh) & 0xff;
    out |= unsigned(std::lround(ca + (cb - ca) * std::clamp(f, 0.0, 1.0))) << sh;
  }
  return out;
}

// The style of item k of n (0-based): set k + 1, or with two sets a blend
// from set 1 to set 2, the colour ends of a map.  Lines past the last set
// take the sets again from the first; bands past it keep the last.
SetStyle item_style(int k, int n, bool band) {
  // At least one set is assumed, so that k % sets below never divides by zero and sets - 1 is
  // never negative.
  const int sets = std::max(pg().sets, 1);
  // With n of 2 or less the two sets serve directly as items 0 and 1, and n - 1 below cannot be
  // zero. Only the colour is blended; everything else in the style stays that of set 1.
  if (sets == 2 && n > 2) {
    SetStyle s = set_style(1);
    s.colour = blend(set_style(1).colour, set_style(2).colour, double(k) / double(n - 1));
    return s;
  }
  // With three sets, item 4 as a line takes set 4 % 3 + 1 = 2, while as a band it takes set min(4,
  // 2) + 1 = 3.
  return set_style(band ? std::min(k, sets - 1) + 1 : k % sets + 1);
}

// Segments joined into runs where their ends meet (ends compared on a fine
// lattice of the grid's extent, as neighbouring cells compute a shared
// crossing with rounding of their own).
std::vector<std::vector<QPointF>> join_segments(const std::vector<QPointF>& ends, double tolerance) {
  // Two ends count as the same point when both coordinates round to the same lattice step. The
  // tolerance is a divisor and must be above zero.
  const auto key = [&](const QPointF& p) {
    return std::pair<std::int64_t, std::int64_t>(std::llround(p.x() / tolerance), std::llround(p.y() / tolerance));
  };
  // ends holds the segments flat: segment s has its two ends at 2s and 2s + 1. Everything below
  // relies on this pairing.
  const std::size_t n = ends.size() / 2;
  std::multimap<std::pair<std::int64_t, std::int64_t>, std::size_t> at;  // end key -> index into ends
  for (std::size_t i = 0; i < 2 * n; ++i) at.emplace(key(ends[i]), i);
  std::vector<bool> used(n, false);
  // Finds an unused segment with an end at the given point, claims it and reports the index of its
  // far end. Claiming it at once keeps a segment out of a second run and makes the loops that call
  // this finish.
  const auto take_next = [&](const QPointF& from, std::size_t& other_end) {
    auto range = at.equal_range(key(from));
    for (auto it = range.first; it != range.second; ++it) {
      const std::size_t seg = it->second / 2;
      if (used[seg]) continue;
      used[seg] = true;
      // Flipping the lowest bit moves between the two ends of a segment: 6 gives 7 and 7 gives 6.
      other_end = it->second ^ 1;
      return true;
    }
    return false;
  };
  std::vector<std::vector<QPointF>> runs;
  for (std::size_t s = 0; s < n; ++s) {
    if (used[s]) continue;
    used[s] = true;
    // The run grows first from the segment's second end, then outwards from its first. On a closed
    // loop the forward walk comes back to its starting point by itself, so the run then begins and
    // ends there.
    std::vector<QPointF> fwd{ends[2 * s], ends[2 * s + 1]};
    std::size_t e = 0;
    while (take_next(fwd.back(), e)) fwd.push_back(ends[e]);
    std::vector<QPointF> back;
    QPointF head = fwd.front();
    while (take_next(head, e)) back.push_back(head = ends[e]);
    // The points found behind the start were gathered walking away from it, so they are turned
    // round before the forward part is added. With A-B as the start, C beyond B and D then E
    // before A, back holds D, E and the run becomes E, D, A, B, C.
    std::reverse(back.begin(), back.end());
    back.insert(back.end(), fwd.begin(), fwd.end());
    runs.push_back(std::move(back));
  }
  return runs;
}

// A convex polygon with a value at each corner, cut to value >= lo (keep
// above) or value <= hi.  A cut keeps k of n corners and adds at most
// 2 (n - k) crossings: from a cell's four corners two cuts leave at most 9,
// so the corners live on the stack.
struct Corner {
  double x, y, v;
};
struct Poly {
  Corner c[12];
  int n = 0;
};
// Walks the edges once, keeping the corners on the wanted side and adding a crossing wherever an
// edge changes side. out must be a different object from poly, since it is emptied and written
// while poly is still read. An empty polygon gives an empty result.
void cut(const Poly& poly, double level, bool keep_above, Poly& out) {
  out.n = 0;
  const int n = poly.n;
  for (int i = 0; i < n; ++i) {
    const Corner& a = poly.c[i];
    const Corner& b = poly.c[(i + 1) % n];
    // A corner exactly on the level is kept by both kinds of cut, so the bands above and below
    // share that border without a gap.
    const bool ina = keep_above ? a.v >= level : a.v <= level;
    const bool inb = keep_above ? b.v >= level : b.v <= level;
    if (ina) out.c[out.n++] = a;
    if (ina != inb) {
      // The two ends lie on different sides here, so their values differ and the divisor is not
      // zero. From 2 to 6 with the level at 3, t is 0.25.
      const double t = (level - a.v) / (b.v - a.v);
      // The crossing is given the level itself as its value, not an interpolated one, so a later
      // cut at the same level sees no rounding error.
      out.c[out.n++] = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), level};
    }
  }
}

int band_of(double v, const std::vector<float>& sorted) {
  return int(std::upper_bound(sorted.begin(), sorted.end(), float(v)) - sorted.begin());
}

}  // namespace

// Each entry of out.level belongs to two consecutive entries of out.x and out.y, and is an index
// into levels as the caller ordered them. out is emptied first and filled only after the last
// check, so a failure leaves it empty.
bool contour_segments(const std::vector<float>& z, int nx, int ny, float x1, float y1, float x2, float y2,
                      const std::vector<float>& levels, ContourSegments& out) {
  out = {};
  if (!valid_grid("contour_segments", z, nx, ny) || !valid_levels("contour_segments", levels)) return false;
  const std::vector<int> order = ascending(levels);
  std::vector<float> sorted;
  for (int k : order) sorted.push_back(levels[std::size_t(k)]);
  const std::vector<float> xs = axis(x1, x2, nx), ys = axis(y1, y2, ny);
  int npoints = 0;
  std::vector<TELK_Density_Maps::Contour_Point> points;
  TELK_Density_Maps::Calculate_Contours(z, 0, nx - 1, 0, ny - 1, xs, ys, sorted, int(sorted.size()), npoints, points);
  // A count this close to the tracer's capacity is treated as a cut-off result: the call fails
  // instead of handing back a partial set of lines.
  if (npoints >= TELK_Density_Maps::Max_Points - 2)
    return set_error("contour_segments: more contour segments than the tracer holds"), false;
  for (int i = 0; i + 1 < npoints; i += 2) {
    // The third component is read as a level number counted from 1 in sorted order, and order
    // turns it into the caller's index. For levels {5, 1, 3}, number 1 gives order[0] = 1, which
    // is the level 1.
    const int k = order[std::size_t(std::lround(points[std::size_t(i)][2])) - 1];
    for (int e : {i, i + 1}) {
      out.x.push_back(points[std::size_t(e)][0]);
      out.y.push_back(points[std::size_t(e)][1]);
    }
    out.level.push_back(k);
  }
  return true;
}

// N levels make N + 1 bands: band 0 lies below the lowest level and band N above the highest. The
// levels may come in any order, because band numbers refer to a sorted copy.
bool contour_bands(const std::vector<float>& z, int nx, int ny, float x1, float y1, float x2, float y2,
                   const std::vector<float>& levels, std::vector<BandPolygon>& out) {
  out.clear();
  if (!valid_grid("contour_bands", z, nx, ny) || !valid_levels("contour_bands", levels)) return false;
  std::vector<float> sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<float> xs = axis(x1, x2, nx), ys = axis(y1, y2, ny);
  // x runs fastest in the grid: node (i, j) is at i + nx * j.
  const auto zat = [&](int i, int j) { return double(z[std::size_t(i) + std::size_t(nx) * std::size_t(j)]); };
  // A piece cut down to fewer than three corners has no area and is dropped here, so the callers
  // need not test for it.
  const auto add = [&](int band, const Poly& poly) {
    if (poly.n < 3) return;
    BandPolygon& b = out.emplace_back();
    b.band = band;
    b.x.resize(std::size_t(poly.n)), b.y.resize(std::size_t(poly.n));
    for (int k = 0; k < poly.n; ++k) b.x[std::size_t(k)] = float(poly.c[k].x), b.y[std::size_t(k)] = float(poly.c[k].y);
  };
  for (int j = 0; j + 1 < ny; ++j) {
    // A run_band of -1 means that no run is open. Runs stay within one row of cells, so the lambda
    // that closes them can use the row's own j.
    int run_band = -1, run_start = 0;  // cells of one band side by side make one rectangle
    // end is the first cell not in the run, which is also the node column of its right edge: cells
    // 2, 3 and 4 are closed with 5 and reach from xs[2] to xs[5].
    const auto close_run = [&](int end) {
      if (run_band < 0) return;
      Poly r;
      r.c[0] = {xs[std::size_t(run_start)], ys[std::size_t(j)], 0}, r.c[1] = {xs[std::size_t(end)], ys[std::size_t(j)], 0};
      r.c[2] = {xs[std::size_t(end)], ys[std::size_t(j) + 1], 0}, r.c[3] = {xs[std::size_t(run_start)], ys[std::size_t(j) + 1], 0};
      r.n = 4;
      add(run_band, r);
      run_band = -1;
    };
    for (int i = 0; i + 1 < nx; ++i) {
      const double v[4] = {zat(i, j), zat(i + 1, j), zat(i + 1, j + 1), zat(i, j + 1)};
      int lo = band_of(v[0], sorted), hi = lo;
      // The corners bound every value met along the straight edges, so only the bands from lo to
      // hi need cutting for this cell.
      for (double c : v) lo = std::min(lo, band_of(c, sorted)), hi = std::max(hi, band_of(c, sorted));
      if (lo == hi) {
        // All three comma-joined steps depend on the if: a cell in the same band as the open run
        // changes nothing and is covered when the run closes.
        if (run_band != lo) close_run(i), run_band = lo, run_start = i;
        continue;
      }
      close_run(i);
      const Corner corners[4] = {{xs[std::size_t(i)], ys[std::size_t(j)], v[0]}, {xs[std::size_t(i) + 1], ys[std::size_t(j)], v[1]},
                                 {xs[std::size_t(i) + 1], ys[std::size_t(j) + 1], v[2]}, {xs[std::size_t(i)], ys[std::size_t(j) + 1], v[3]}};
      // The cell cut to each band it spans, straight between the crossings
      // on its edges; a saddle cell (a level crossing all four edges) is cut
      // as four triangles about its centre, the mean of its corners.
      bool saddle = false;
      // sorted[b] is the border between bands b and b + 1, so b from lo to hi - 1 visits just the
      // levels that pass through this cell. Corners 5, 1, 5, 1 with a level of 3 are a saddle:
      // diagonal corners agree and neighbours do not.
      for (int b = lo; b < hi && !saddle; ++b) {
        const float l = sorted[std::size_t(b)];
        const bool a0 = v[0] >= l, a1 = v[1] >= l, a2 = v[2] >= l, a3 = v[3] >= l;
        saddle = a0 == a2 && a1 == a3 && a0 != a1;
      }
      Poly pieces[4];
      int npieces = 0;
      if (!saddle) {
        for (int t = 0; t < 4; ++t) pieces[0].c[t] = corners[t];
        pieces[0].n = 4, npieces = 1;
      } else {
        // The mean decides which pair of opposite corners is connected through the middle. Within
        // each triangle the value is linear, so a level cuts it in one straight line and the
        // ambiguity is gone.
        const Corner mid{0.5 * (xs[std::size_t(i)] + xs[std::size_t(i) + 1]), 0.5 * (ys[std::size_t(j)] + ys[std::size_t(j) + 1]),
                         0.25 * (v[0] + v[1] + v[2] + v[3])};
        for (int t = 0; t < 4; ++t) {
          Poly& q = pieces[npieces++];
          q.c[0] = corners[t], q.c[1] = corners[(t + 1) % 4], q.c[2] = mid, q.n = 3;
        }
      }
      for (int w = 0; w < npieces; ++w)
        for (int b = lo; b <= hi; ++b) {
          // The piece is trimmed to its lower limit, then to its upper one. The lowest band has no
          // lower limit and the highest no upper one, hence the two tests on b. The results go
          // through separate polygons because cut() may not write to its input.
          Poly above, piece = pieces[w];
          if (b > 0) cut(piece, sorted[std::size_t(b) - 1], true, above), piece = above;
          if (b < int(sorted.size()) && piece.n >= 3) {
            Poly below;
            cut(piece, sorted[std::size_t(b)], false, below);
            piece = below;
          }
          add(b, piece);
        }
    }
    // A run that reaches the right edge has no following cell to close it, so it is closed at the
    // last node column.
    close_run(nx - 1);
  }
  return true;
}

namespace {

using ItemStyle = SetStyle (*)(int k, int n, bool band);

// The style of item k of n with the colours blended from set 1 to set 2
// whatever the number of sets: the two ends of a map of the kit's levels.
SetStyle blended_style(int k, int n, bool) {
  // The unnamed last parameter is there only to fit ItemStyle. A single item takes the colour of
  // set 1, which also avoids dividing by zero.
  SetStyle s = set_style(1);
  if (n > 1) s.colour = blend(set_style(1).colour, set_style(2).colour, double(k) / double(n - 1));
  return s;
}

// Traces the levels over the current plot area, sorts the segments by level, joins them into runs
// and draws one level at a time. levels keeps the caller's order, and so does the choice of
// styles.
bool lines_in(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels, ItemStyle style_of) {
  const Presentation& p = pg();
  ContourSegments seg;
  if (!contour_segments(z, nx, ny, p.x1, p.y1, p.x2, p.y2, levels, seg)) return false;
  std::vector<std::vector<QPointF>> ends(levels.size());
  for (std::size_t s = 0; s < seg.level.size(); ++s)
    for (std::size_t e : {2 * s, 2 * s + 1}) ends[std::size_t(seg.level[s])].emplace_back(seg.x[e], seg.y[e]);
  // The tolerance follows the larger side of the plot area: a side of 100 units gives 0.001.
  // Joining is done in plot units, before the points are converted for drawing.
  const double tolerance = 1e-5 * std::max(std::abs(p.x2 - p.x1), std::abs(p.y2 - p.y1));
  const unsigned keep_rgb = current_colour();
  const int keep_width = line_width();
  bool ok = true;
  for (std::size_t k = 0; k < levels.size() && ok; ++k) {
    std::vector<std::vector<QPointF>> runs = join_segments(ends[k], tolerance);
    for (std::vector<QPointF>& run : runs)
      for (QPointF& q : run) {
        float gx = 0, gy = 0;
        plot_to_graphics(float(q.x()), float(q.y()), gx, gy);
        q = QPointF(gx, gy);
      }
    const SetStyle s = style_of(int(k), int(levels.size()), false);
    IGrColourN(s.colour);
    IGrLineType(s.line);
    line_width(std::clamp(s.width, 1, 50));
    ok = draw_runs(runs);
  }
  // A failed draw leaves the loop through ok, not by returning, so colour and width are put back
  // in that case too. The line type is not saved; it is set to solid.
  IGrColourN(keep_rgb);
  IGrLineType(LineType::Solid);
  line_width(keep_width);
  return ok;
}

// A grid of more cells than the pixels it covers: each pixel takes the band
// of the value interpolated at its centre, one image in place of as many
// polygons as cells (the same picture at the pixels' scale).
bool bands_as_image(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels, ItemStyle style_of,
                    bool& drawn) {
  // Two results are reported: returning true with drawn false means that the image does not apply
  // and polygons should be used, while returning false means that drawing failed.
  drawn = false;
  Presentation& p = pg();
  float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
  plot_to_graphics(p.x1, p.y1, gx1, gy1);
  plot_to_graphics(p.x2, p.y2, gx2, gy2);
  QRect r;
  // The node counts are tested here because bands_in tries this path before the grid has been
  // validated.
  if (nx < 2 || ny < 2 || !pixel_rect(gx1, gy1, gx2, gy2, r)) return true;
  // 501 x 501 nodes make 250000 cells, more than the 160000 pixels of a 400 x 400 rectangle, so
  // that grid becomes an image. On 600 x 600 pixels it would be drawn as polygons.
  if (double(nx - 1) * (ny - 1) < double(r.width()) * r.height()) return true;
  const int n = int(levels.size()) + 1;
  std::vector<QRgb> rgb(static_cast<std::size_t>(n));
  for (int b = 0; b < n; ++b) {
    const unsigned c = style_of(b, n, true).colour;
    // Colours carry red in the lowest byte, while qRgb takes red, green and blue as separate
    // arguments, so the bytes are picked out one by one.
    rgb[std::size_t(b)] = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
  }
  QImage img(r.width(), r.height(), QImage::Format_RGB32);
  // Pixel row 0 is the top of the grid (its last row), column 0 its first column.
  const bool flip_x = gx2 < gx1;
  for (int row = 0; row < r.height(); ++row) {
    // Pixel centres are mapped to fractional grid rows: with 101 grid rows and 50 pixel rows, row
    // 0 falls at 100 * (1 - 0.01) = 99 and row 49 at 1.
    const double fy = (ny - 1) * (1.0 - (row + 0.5) / r.height());
    // Stopping at ny - 2 keeps row j + 1, which the interpolation reads, inside the grid. The same
    // holds for i and its columns.
    const int j = std::min(ny - 2, int(fy));
    const double ty = fy - j;
    QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(row));
    for (int col = 0; col < r.width(); ++col) {
      double fx = (nx - 1) * ((col + 0.5) / r.width());
      if (flip_x) fx = (nx - 1) - fx;
      const int i = std::min(nx - 2, int(fx));
      const double tx = fx - i;
      const std::size_t k = std::size_t(j) * std::size_t(nx) + std::size_t(i);
      const double v = (1 - ty) * ((1 - tx) * z[k] + tx * z[k + 1]) + ty * ((1 - tx) * z[k + nx] + tx * z[k + nx + 1]);
      // The same rule as band_of, applied to levels directly; it needs them ascending, which
      // bands_in has checked.
      const int band = int(std::upper_bound(levels.begin(), levels.end(), float(v)) - levels.begin());
      line[col] = rgb[std::size_t(band)];
    }
  }
  if (!put_image(img, r)) return false;
  // pg_colour_key reads these two values to draw as many boxes in the same colours, so they are
  // set only once the image has been placed.
  p.bands = n;
  p.blended_key = style_of == blended_style;
  drawn = true;
  return true;
}

bool bands_in(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels, ItemStyle style_of) {
  Presentation& p = pg();
  // The image path indexes the grid and searches the levels without checks of its own, so both
  // conditions must hold first. Otherwise the polygon path takes over, where contour_bands reports
  // a wrong grid and sorts the levels.
  if (std::is_sorted(levels.begin(), levels.end()) && z.size() >= std::size_t(nx) * std::size_t(ny)) {
    bool drawn = false;
    if (!bands_as_image(z, nx, ny, levels, style_of, drawn)) return false;
    if (drawn) return true;
  }
  std::vector<BandPolygon> bands;
  if (!contour_bands(z, nx, ny, p.x1, p.y1, p.x2, p.y2, levels, bands)) return false;
  const int n = int(levels.size()) + 1;
  // Polygons are gathered by band so that each band is filled in one call with one colour.
  std::vector<std::vector<std::vector<QPointF>>> by_band(static_cast<std::size_t>(n));
  for (const BandPolygon& b : bands) {
    std::vector<QPointF>& poly = by_band[std::size_t(b.band)].emplace_back();
    for (std::size_t k = 0; k < b.x.size(); ++k) {
      float gx = 0, gy = 0;
      plot_to_graphics(b.x[k], b.y[k], gx, gy);
      poly.emplace_back(gx, gy);
    }
  }
  bool ok = true;
  for (int b = 0; b < n && ok; ++b) ok = fill_polygons(by_band[std::size_t(b)], style_of(b, n, true).colour);
  p.bands = n;
  // Comparing the function pointers records which colour scheme was used, so that the key can
  // repeat it.
  p.blended_key = style_of == blended_style;
  return ok;
}

}  // namespace

bool pg_contour_lines(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels) {
  return lines_in(z, nx, ny, levels, item_style);
}

bool IPgConFill2(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels) {
  return bands_in(z, nx, ny, levels, item_style);
}

// Works from the band count left by the last filled contour, so one must have been drawn before.
// Colours are looked up again from the sets through the same style function. Labels pair with
// bands from the lowest up; bands beyond the last label get a box without text.
bool pg_colour_key(const std::vector<std::string>& labels, char placement) {
  const int n = pg().bands;
  if (n <= 0) return set_error("pg_colour_key: no filled contour to key"), false;
  if (placement != 'U' && placement != 'u' && placement != 'B' && placement != 'b')
    return set_error(std::string("pg_colour_key: no key placement \"") + placement + "\""), false;
  const Frame* f = selected_frame();
  if (!f) return set_error("pg_colour_key: nothing to draw on"), false;
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  // Gaps and box widths are fractions of the whole frame, while the length of the key follows the
  // plot area.
  const float w = f->ux2 - f->ux1, h = f->uy2 - f->uy1;
  const bool right = placement == 'U' || placement == 'u';
  const unsigned keep_rgb = current_colour();
  const FillCode keep_fill = fill_code();
  bool ok = true;
  for (int k = 0; k < n && ok; ++k) {
    float bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
    if (right) {
      bx1 = r + 0.02f * w, bx2 = r + 0.05f * w;
      // The side of the area is divided evenly: with n = 4 and an area from 0 to 100, box 1 spans
      // 25 to 50.
      by1 = b + (t - b) * float(k) / float(n), by2 = b + (t - b) * float(k + 1) / float(n);
    } else {
      bx1 = l + (r - l) * float(k) / float(n), bx2 = l + (r - l) * float(k + 1) / float(n);
      by1 = b - 0.16f * h, by2 = b - 0.12f * h;
    }
    IGrColourN((pg().blended_key ? blended_style(k, n, true) : item_style(k, n, true)).colour);
    IGrFillPattern(FillCode::Solid, 3, HatchAngle::Rising);
    ok = IGrRectangle(bx1, by1, bx2, by2);
    IGrColourN(0);
    IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
    ok = ok && IGrRectangle(bx1, by1, bx2, by2);
    if (ok && std::size_t(k) < labels.size()) {
      ok = right ? text_at(bx2 + 0.01f * w, 0.5f * (by1 + by2), labels[std::size_t(k)], TextAlign::Left, VAlign::Centre)
                 : text_at(0.5f * (bx1 + bx2), by1 - 0.01f * h, labels[std::size_t(k)], TextAlign::Centre, VAlign::Top);
    }
  }
  IGrColourN(keep_rgb);
  // Only the fill code was saved, so it is restored with the fixed density and angle used
  // throughout this function.
  IGrFillPattern(keep_fill, 3, HatchAngle::Rising);
  return ok;
}

// Only the listed codes are converted, and style is left untouched on failure. pg_surface also
// uses this to check a value that is already a SurfaceStyle.
bool surface_style_of(int code, SurfaceStyle& style) {
  switch (code) {
    case 2065: case 513: case 33: case 17: case 5: style = SurfaceStyle(code); return true;
    default: return set_error("surface_style_of: no surface style " + std::to_string(code)), false;
  }
}

namespace {

// Light on a face from the viewer: 0.5 edge on to 1 facing, from the face's
// normal in the unit box.
double face_light(const double (&u)[4][3]) {
  // The normal is the cross product of the two diagonals, which uses all four corners and works
  // even when they do not lie in one plane.
  const double a[3] = {u[2][0] - u[0][0], u[2][1] - u[0][1], u[2][2] - u[0][2]};
  const double b[3] = {u[3][0] - u[1][0], u[3][1] - u[1][1], u[3][2] - u[1][2]};
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A face with no area has no direction; it counts as fully lit, and the division by len is
  // avoided.
  if (!(len > 0)) return 1;
  const Presentation& p = pg();
  const double rot = p.rotation * M_PI / 180, e = p.elevation * M_PI / 180;
  // Towards the viewer: (0, -cos e, sin e) in the turned box, turned back.
  const double vx = -std::sin(rot) * std::cos(e), vy = -std::cos(rot) * std::cos(e), vz = std::sin(e);
  // The view direction has length 1, so dividing by len alone gives the cosine. The absolute value
  // lights both sides of the surface alike. A normal 60 degrees off the view has cosine 0.5 and
  // gives 0.75.
  return 0.5 + 0.5 * std::abs(n[0] * vx + n[1] * vy + n[2] * vz) / len;
}

unsigned scaled(unsigned rgb, double f) { return blend(0, rgb, f); }

}  // namespace

// Everything is checked before anything is stored, so a refused call leaves the earlier colours in
// force. Once set, they replace the derived shades of uniform surfaces, in order from the most
// turned away face to the most facing one.
bool pg_three_colours(int option, unsigned first, unsigned second, unsigned third) {
  if (option != 4) return set_error("pg_three_colours: no option " + std::to_string(option)), false;
  if (first > 0xffffffu || second > 0xffffffu || third > 0xffffffu)
    return set_error("pg_three_colours: not an RGB colour"), false;
  Presentation& p = pg();
  p.three[0] = first, p.three[1] = second, p.three[2] = third;
  p.three_set = true;
  return true;
}

// Paints the cells from back to front, so nearer faces cover those behind them and no
// hidden-surface test is needed.
bool pg_surface(const std::vector<float>& z, int nx, int ny, unsigned lattice, unsigned low, unsigned high,
                SurfaceStyle style) {
  if (!valid_grid("pg_surface", z, nx, ny)) return false;
  if (lattice > 0xffffffu || low > 0xffffffu || high > 0xffffffu) return set_error("pg_surface: not an RGB colour"), false;
  SurfaceStyle checked{};
  if (!surface_style_of(int(style), checked)) return false;
  const Presentation& p = pg();
  const std::vector<float> xs = axis(p.x1, p.x2, nx), ys = axis(p.y1, p.y2, ny);
  struct Face {
    double depth;
    int i, j;
  };
  std::vector<Face> faces;
  const auto zat = [&](int i, int j) { return z[std::size_t(i) + std::size_t(nx) * std::size_t(j)]; };
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) {
      double sx = 0, sy = 0, d = 0, depth = 0;
      for (int c = 0; c < 4; ++c) {
        // c walks round the cell: (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1). face_light needs
        // this order, as it takes corners 0 and 2, and 1 and 3, as the diagonals.
        const int ii = i + (c == 1 || c == 2), jj = j + (c >= 2);
        view_of(xs[std::size_t(ii)], ys[std::size_t(jj)], zat(ii, jj), sx, sy, d);
        depth += d;
      }
      faces.push_back({depth, i, j});
    }
  // Faces with the smaller depth are painted first. The depths are sums over four corners, not
  // means, as only their order matters.
  std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });
  const bool with_lattice = style != SurfaceStyle::Variable;
  // The uniform faces' colours, darker as the face turns away.
  unsigned three[3] = {scaled(low, 128 / 255.0), scaled(low, 160 / 255.0), scaled(low, 192 / 255.0)};
  if (p.three_set) std::copy(std::begin(p.three), std::end(p.three), std::begin(three));
  const unsigned keep_rgb = current_colour();
  const FillCode keep_fill = fill_code();
  // Every path from here reaches the matching release below: a failed polygon only clears ok and
  // the loop goes on.
  drawing_hold(true);
  bool ok = true;
  for (const Face& f : faces) {
    std::vector<float> gx, gy;
    double mean = 0, unit[4][3];
    for (int c = 0; c < 4; ++c) {
      const int ii = f.i + (c == 1 || c == 2), jj = f.j + (c >= 2);
      float x = 0, y = 0;
      pg_project(xs[std::size_t(ii)], ys[std::size_t(jj)], zat(ii, jj), x, y);
      gx.push_back(x), gy.push_back(y);
      mean += 0.25 * zat(ii, jj);
      // Each coordinate is scaled to its share of the plot range, so the light does not depend on
      // the units of x, y and z.
      unit[c][0] = (xs[std::size_t(ii)] - p.x1) / double(p.x2 - p.x1);
      unit[c][1] = (ys[std::size_t(jj)] - p.y1) / double(p.y2 - p.y1);
      unit[c][2] = (zat(ii, jj) - p.z1) / double(p.z2 - p.z1);
    }
    // The colour follows the mean height of the corners within z1..z2; blend() holds heights
    // outside that range to the end colours.
    const unsigned graded = blend(low, high, (mean - p.z1) / (p.z2 - p.z1));
    unsigned face = graded;
    switch (style) {
      case SurfaceStyle::GraduatedShaded: face = scaled(graded, face_light(unit)); break;
      case SurfaceStyle::Uniform: {
        const double l = face_light(unit);
        // Light runs from 0.5 to 1, so these limits correspond to cosines of 0.4 and 0.7 between
        // the face and the viewer.
        face = l < 0.7 ? three[0] : l < 0.85 ? three[1] : three[2];
        break;
      }
      // White faces are still filled, which hides the lattice lines of the faces behind.
      case SurfaceStyle::Lattice: face = 0xffffffu; break;
      case SurfaceStyle::Graduated:
      case SurfaceStyle::Variable: break;
    }
    IGrColourN(face);
    IGrFillPattern(FillCode::Solid, 3, HatchAngle::Rising);
    ok = IGrPolygon(gx, gy) && ok;
    // The outline is drawn straight after its own face, so that nearer faces painted later cover
    // it as well.
    if (with_lattice) {
      IGrColourN(lattice);
      IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
      ok = IGrPolygon(gx, gy) && ok;
    }
  }
  drawing_hold(false);
  IGrColourN(keep_rgb);
  IGrFillPattern(keep_fill, 3, HatchAngle::Rising);
  return ok;
}

namespace {

// Each segment is lifted to the height of its level and projected as a run of two points, without
// joining. All projection is done first; then the box is drawn, with the contours over it.
bool contour_3d_in(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels, ItemStyle style_of) {
  const Presentation& p = pg();
  ContourSegments seg;
  if (!contour_segments(z, nx, ny, p.x1, p.y1, p.x2, p.y2, levels, seg)) return false;
  std::vector<std::vector<std::vector<QPointF>>> runs(levels.size());
  for (std::size_t s = 0; s < seg.level.size(); ++s) {
    const float h = levels[std::size_t(seg.level[s])];
    std::vector<QPointF>& run = runs[std::size_t(seg.level[s])].emplace_back();
    for (std::size_t e : {2 * s, 2 * s + 1}) {
      float gx = 0, gy = 0;
      pg_project(seg.x[e], seg.y[e], h, gx, gy);
      run.emplace_back(gx, gy);
    }
  }
  const unsigned keep_rgb = current_colour();
  bool ok = pg_box_3d();
  for (std::size_t k = 0; k < levels.size() && ok; ++k) {
    const SetStyle s = style_of(int(k), int(levels.size()), false);
    IGrColourN(s.colour);
    IGrLineType(s.line);
    ok = draw_runs(runs[k]);
  }
  IGrColourN(keep_rgb);
  IGrLineType(LineType::Solid);
  return ok;
}

}  // namespace

bool pg_contour_3d(const std::vector<float>& z, int nx, int ny, const std::vector<float>& levels) {
  return contour_3d_in(z, nx, ny, levels, item_style);
}

bool contour_style_of(int code, ContourStyle& style) {
  switch (code) {
    case 8: case 16: case 2064: style = ContourStyle(code); return true;
    default: return set_error("contour_style_of: no contour style " + std::to_string(code)), false;
  }
}

bool contour_variant_of(int code, ContourVariant& variant) {
  switch (code) {
    case 0: case 8: case 33: variant = ContourVariant(code); return true;
    default: return set_error("contour_variant_of: no contour variant " + std::to_string(code)), false;
  }
}

// The levels split the range evenly and leave out both ends, since a line at the minimum or
// maximum would enclose nothing. Fine and filled over 0 to 100 gives 10, 20, ... 90, which makes
// ten bands. An empty result stands for a custom style, a limit that is not finite or a range
// without height.
std::vector<float> pg_style_levels(ContourStyle style, ContourVariant variant, float z1, float z2) {
  if (style == ContourStyle::Custom || !std::isfinite(z1) || !std::isfinite(z2) || !(z2 > z1)) return {};
  const bool filled = variant == ContourVariant::Filled;
  // Lines: 20 fine or 10 gross levels; bands: 10 granulated or 50 smooth.
  const int n = filled ? (style == ContourStyle::Fine ? 9 : 49) : (style == ContourStyle::Fine ? 20 : 10);
  std::vector<float> levels;
  for (int k = 1; k <= n; ++k) levels.push_back(z1 + (z2 - z1) * float(k) / float(n + 1));
  return levels;
}

// The levels argument counts only for the custom style, which takes its colours from the sets. The
// other styles derive their levels from the grid's own range and blend from set 1 to set 2.
bool pg_contour_map(ContourStyle style, ContourVariant variant, const std::vector<float>& z, int nx, int ny,
                    const std::vector<float>& levels) {
  if (!valid_grid("pg_contour_map", z, nx, ny)) return false;
  std::vector<float> use = levels;
  ItemStyle style_of = item_style;
  if (style != ContourStyle::Custom) {
    // valid_grid has ensured at least four values, so both iterators can be dereferenced.
    const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
    use = pg_style_levels(style, variant, *lo, *hi);
    style_of = blended_style;
    if (use.empty()) {  // a flat map: one band, no lines
      if (variant != ContourVariant::Filled) return true;
      // The single level equals the flat value, and a value on a level belongs to the band above
      // it. The whole map is therefore band 1 of 2 and takes the colour of set 2.
      use = {*hi};
    }
  } else if (use.empty()) {
    return set_error("pg_contour_map: a custom contour map needs its levels"), false;
  }
  switch (variant) {
    case ContourVariant::Lines: return lines_in(z, nx, ny, use, style_of);
    case ContourVariant::Filled: return bands_in(z, nx, ny, use, style_of);
    case ContourVariant::View3d: return contour_3d_in(z, nx, ny, use, style_of);
  }
  return false;
}

// Each node gets the mean of all points weighted by 1 / distance squared, so the work grows with
// nodes times points. The grid never goes beyond the range of the given z. Outputs are written
// only after the checks have passed.
bool grid_scattered(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z, int nx,
                    int ny, std::vector<float>& grid, float& dx, float& dy) {
  if (x.size() != y.size() || x.size() != z.size() || x.empty())
    return set_error("grid_scattered: no points, or the arrays differ in length"), false;
  if (nx < 2 || ny < 2) return set_error("grid_scattered: a grid needs at least 2 x 2 nodes"), false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i]))
      return set_error("grid_scattered: a point is not a number"), false;
  const auto [xmin, xmax] = std::minmax_element(x.begin(), x.end());
  const auto [ymin, ymax] = std::minmax_element(y.begin(), y.end());
  dx = (*xmax - *xmin) / float(nx - 1);
  dy = (*ymax - *ymin) / float(ny - 1);
  // A flat box keeps its one coordinate: distances along it are zero.
  const double sx = dx > 0 ? dx : 1, sy = dy > 0 ? dy : 1;
  grid.assign(std::size_t(nx) * std::size_t(ny), 0);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double gx = *xmin + i * double(dx), gy = *ymin + j * double(dy);
      double wsum = 0, vsum = 0;
      bool exact = false;
      for (std::size_t k = 0; k < x.size() && !exact; ++k) {
        // Distances are measured in grid steps, so x and y weigh alike even when their units
        // differ widely.
        const double ex = (x[k] - gx) / sx, ey = (y[k] - gy) / sy, d2 = ex * ex + ey * ey;
        // A node within a millionth of a step of a point takes its value directly, as the weight
        // would otherwise grow without bound. If several points coincide there, the first one
        // given decides.
        if (d2 < 1e-12) {
          grid[std::size_t(i) + std::size_t(nx) * std::size_t(j)] = z[k];
          exact = true;
        } else {
          wsum += 1 / d2;
          vsum += z[k] / d2;
        }
      }
      // With values 10 at distance 1 and 40 at distance 2 the weights are 1 and 0.25, giving (10 +
      // 10) / 1.25 = 16. At least one point has been summed here, so wsum is above zero.
      if (!exact) grid[std::size_t(i) + std::size_t(nx) * std::size_t(j)] = float(vsum / wsum);
    }
  return true;
}

}  // namespace wkit
