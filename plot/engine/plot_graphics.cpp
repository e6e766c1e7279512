// Plot range, the patterns grid and the plots of a series: 3-D lines, the
// 3-D surface and the 2-D contour map, drawn with the kit's presentation
// graphics on the main window (units 0..1200 by 0..800, plot area 0.15 to
// 0.85 of both).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/engine/plot_graphics.h"
#include "plot/fit/plot_fit.h"

namespace cardomex {

namespace {

// Draws a series of patterns in three ways and works out the ranges those plots need.
// Check_Patterns_Grid turns the chosen patterns into one shared grid, which the surface and
// contour plots read, so it has to succeed before either of them shows new data; the 3-D line plot
// reads the profiles directly. Each plot opens with begin_picture, sets units, fonts and colours
// in the kit just before the calls that use them, and closes with end_picture. Refresh_Series_Plot
// repeats the current plot from the plot state and the view kept in Series().
constexpr float Big = std::numeric_limits<float>::max();

std::string x_legend(const Plot_State& S) { return Plot_X_Legend(S); }

// The main window ready for a full picture; false when it has no size (a
// minimised window draws nothing).
bool begin_picture(unsigned background) {
  wkit::WindowSelect(0);
  // A hard copy goes ahead whatever the window's size. The test stands before drawing_hold, so a
  // caller that gets false can return at once without end_picture.
  if (!wkit::hardcopy_active() && (wkit::window_width(0) < 1 || wkit::window_height(0) < 1)) return false;
  wkit::drawing_hold(true);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  wkit::IGrAreaClear();
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(background);
  wkit::IGrRectangle(0, 0, Win_Width, Win_Height);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::pg_reset();
  wkit::IPgArea(Plot_Area.left, Plot_Area.bottom, Plot_Area.right, Plot_Area.top);
  return true;
}
// Pairs with a begin_picture that returned true: it releases the drawing hold and puts back the
// full window area and units, which later drawing in window units relies on.
void end_picture() {
  wkit::text_style(0);
  wkit::line_setting(1);
  wkit::IGrArea(0, 0, 1, 1);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  wkit::drawing_hold(false);
}

// An empty vector leaves lo at Big and hi at -Big, a reversed range, so callers check the grid
// size before using the result. NaN values fail both comparisons and are passed over.
void min_max(const std::vector<float>& v, float& lo, float& hi) {
  lo = Big, hi = -Big;
  for (float a : v) lo = std::min(lo, a), hi = std::max(hi, a);
}
// A range the kit accepts (equal ends widened).
void open_range(float& lo, float& hi) {
  if (!(hi > lo)) {
    // The widening grows with the value so that it is not lost in float rounding: 20..20 becomes
    // 19..21, while 5000..5000 becomes 4995..5005.
    const float d = std::max(1.0f, std::fabs(lo) * 1e-3f);
    lo -= d, hi += d;
  }
}

// A grid of more faces than the picture can show (faces narrower than two
// pixels) is drawn with blocks of points merged, each the largest of its
// block so that no peak is lost.
std::vector<float> surface_detail(const Patterns_Grid_State& G, int& nx, int& ny) {
  const int wpx = std::max(1, wkit::window_width(0)), hpx = std::max(1, wkit::window_height(0));
  // The plot area is 0.7 of the window width, so faces two pixels wide give 7/20 of the width as
  // the limit: 420 faces for 1200 pixels. The lower bounds of 10 and 4 keep some shape in a tiny
  // window.
  const int max_x = std::max(10, wpx * 7 / 20), max_y = std::max(4, hpx / 4);
  // Block sizes are rounded up: 1000 points against a limit of 420 give bx = 3, and nx then
  // becomes 334. When both sizes are 1 the grid is returned as it is.
  const int bx = (G.nx + max_x - 1) / max_x, by = (G.ny + max_y - 1) / max_y;
  if (bx <= 1 && by <= 1) {
    nx = G.nx, ny = G.ny;
    return G.Grid_Z;
  }
  // The first and last points of each axis stay, so that the units still fit.
  nx = (G.nx - 1 + bx - 1) / bx + 1, ny = (G.ny - 1 + by - 1) / by + 1;
  std::vector<float> z(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), -Big);
  for (int j = 0; j < G.ny; ++j)
    for (int i = 0; i < G.nx; ++i) {
      // Adding half a block centres block a on point a * bx. With bx = 3, points 0 and 1 go to
      // block 0, points 2 to 4 to block 1, and point 999 to block 333.
      const int a = (i + bx / 2) / bx, b = (j + by / 2) / by;
      auto& v = z[static_cast<std::size_t>(std::min(a, nx - 1) + nx * std::min(b, ny - 1))];
      v = std::max(v, G.Grid_Z[static_cast<std::size_t>(i) + static_cast<std::size_t>(G.nx) * static_cast<std::size_t>(j)]);
    }
  return z;
}

bool is_series_mode(const std::string& m) {
  return m == "graph3d" || m == "graph3dsurf" || m == "graph2dcontour" || m == "graph2dcontour_log";
}

}  // namespace

// Preference styles count from 1, so style 6 reads codes[5] and gives 3. A style outside 1 to 9
// falls back to 0, the code end_picture also sets.
int kit_style(int s) {
  static const int codes[9] = {0, 1, 2, 4, 8, 3, 7, 6, 5};
  return s >= 1 && s <= 9 ? codes[s - 1] : 0;
}

// Text styles of the preferences: families 101 to 104, styles by the table.
void set_text_style(const Text_Style& t, float factor) {
  const int f = std::clamp(t.Font, 1, 4);
  // Size is in thousandths and characters are twice as high as wide: size 20 with factor 0.8 gives
  // 0.016 by 0.032. The font, style and colour stay in force after the call, so it belongs
  // directly before the text it is meant for.
  const float n = static_cast<float>(t.Size) / 1000.0f * factor;
  wkit::WGrTextFont(100 + f, 0, n, 2 * n);
  wkit::text_style(kit_style(t.Style));
  wkit::IGrColourN(static_cast<unsigned>(t.Colour));
}
wkit::TextAlign align_of(int position) {
  return position == 2 ? wkit::TextAlign::Left : position == 4 ? wkit::TextAlign::Right : wkit::TextAlign::Centre;
}
std::string y_title_code(int position) {
  static const std::string table = "--TVTRT9CVCRC9BVBRB9";
  // Two characters per position: position 5 starts at offset 8 and gives "CV", position 1 gives
  // "--". The clamp keeps substr inside the 20 characters.
  const int p = std::clamp(position, 1, 10);
  return table.substr(static_cast<std::size_t>(2 * p - 2), 2);
}


std::string Plot_X_Legend(const Plot_State& S) {
  // Also protects front() below from an empty list. After this the legend set for the x space
  // wins, then the first pattern's own legend if not blank, and last a default chosen by its
  // scattering variable.
  if (S.nperfiles < 1) return {};
  const auto& p = S.ProfilePat.front();
  if (!S.Xspace.Plot_XLegend.empty()) return S.Xspace.Plot_XLegend;
  if (!text::strip(p.legend_x).empty()) return text::strip(p.legend_x);
  return text::lower(text::rtrim(p.scat_var)) == "tof" ? "TOF (micro-seconds)" : "2Theta (degrees)";
}

Patterns_Grid_State& Patterns_Grid() {
  static Patterns_Grid_State g;
  return g;
}
// One object for the whole run, so the angles, the line plot's x range and the contour map's
// patterns outlive a single drawing and a redraw can use them again.
Series_View& Series() {
  static Series_View v;
  return v;
}

// ---- Plot range

void Trim_Excluded_Sides(const Diffraction_Pattern& p, const PRF_Reflections& r, float& lo, float& hi) {
  lo = p.x_min, hi = p.x_max;
  // The stored count is capped by the length of both lists, so a count larger than the data cannot
  // index past their ends.
  const int n = std::min<int>(r.Num_Excluded, static_cast<int>(std::min(r.Excluded_Low.size(), r.Excluded_High.size())));
  for (int k = 0; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // A region belongs to the left side when it starts at or below zero, or at or below the limit
    // reached so far. Data from 5 with regions 0..10 then 10..12 gives lo = 10, then 12; in the
    // opposite order 10..12 is tested against 5 and does not count, leaving 10.
    if (r.Excluded_Low[u] <= 0 || r.Excluded_Low[u] <= lo) lo = std::max(lo, r.Excluded_High[u]);
  }
  for (int k = 0; k < n; ++k) {
    const auto u = static_cast<std::size_t>(k);
    // The mirror case: a region reaching the current upper limit pulls it down to its own start.
    // If the regions cover the whole profile, lo can end above hi; no correction is made here.
    if (hi <= r.Excluded_High[u]) hi = std::min(hi, r.Excluded_Low[u]);
  }
}

void Get_Profiles_Xrange_Excl(const Plot_State& S, float& xmin, float& xmax, bool& empty) {
  // The reversed start makes a series without profiles come out as empty. ProfilePat and
  // ProfilePRF are read in parallel, so both need an entry for each loaded profile.
  xmin = Big, xmax = -Big;
  for (int i = 0; i < S.nperfiles; ++i) {
    float lo = 0, hi = 0;
    Trim_Excluded_Sides(S.ProfilePat[static_cast<std::size_t>(i)], S.ProfilePRF[static_cast<std::size_t>(i)], lo, hi);
    xmin = std::min(xmin, lo), xmax = std::max(xmax, hi);
  }
  empty = xmax <= xmin;
}

Profiles_Xrange Get_Profiles_Xrange(const Plot_State& S) {
  // With no points in any profile, and no usable trim, the reversed range Big..-Big is what the
  // caller receives.
  Profiles_Xrange r{Big, -Big};
  for (int i = 0; i < S.nperfiles; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i)];
    if (p.npts < 1) continue;
    // The first and last points are taken as the extent, which holds for x values stored in
    // ascending order.
    r.XminAll = std::min(r.XminAll, p.x.front());
    r.XmaxAll = std::max(r.XmaxAll, p.x[static_cast<std::size_t>(p.npts - 1)]);
  }
  if (S.Prefs.ExclRegion_IgnoreSides && S.nperfiles > 0) {
    float lo = 0, hi = 0;
    bool empty = true;
    Get_Profiles_Xrange_Excl(S, lo, hi, empty);
    if (lo < hi) r = {lo, hi};  // an empty trim keeps the untrimmed extent
  }
  return r;
}

void Focus_Plot(Plot_State& S) {
  float top = -Big, bottom = Big;
  const View& v = S.shown_view();
  for (int i = 0; i < S.nperfiles; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i)];
    const bool log = S.Plot_Mode == "multi_log";
    for (int j = 0; j < p.npts; ++j) {
      const float x = p.x[static_cast<std::size_t>(j)];
      // Strict limits: a point exactly on the edge of the window does not count.
      if (!(x > v.x_min && x < v.x_max)) continue;
      float y = p.y[static_cast<std::size_t>(j)];
      if (log) y = y > 1 ? std::log(y) : 0.0f;  // as the log plot draws it
      top = std::max(top, y), bottom = std::min(bottom, y);
    }
  }
  // Also catches the case of no point in the window, where top is still -Big and bottom still Big.
  // The old limits then remain.
  if (bottom >= top) return;
  const float pad = 0.05f * (top - bottom);
  S.Plot_Ymax = top + pad;
  S.Plot_Ymin = bottom - pad;
  if (S.ProfilePRFloaded && S.Plot_Mode != "multi_log" && S.ProfilePRFactive > 0) {
    // The tick band under the data in view; the band height kept.
    const float low = bottom - pad;
    // Taken before Plot_Ymin is lowered, so the band scales with the padded data alone. For y from
    // 0 to 1000 the limits are -50 and 1050, r is 1100 and h is 154, which puts YminRefl at -270
    // and the band bottom at -204.
    const float r = S.Plot_Ymax - S.Plot_Ymin, h = 0.14f * r;
    S.Plot_YminRefl = low - 0.2f * r;
    S.Plot_Ymin = S.Plot_YminRefl;
    S.Refl_BandBottom = low - h;
    // Has to run before Refl_RowBottom is read below, since the rows depend on the new band
    // height.
    if (S.Refl_NPhases > 0) Build_Tick_Rows(S, h);
    if (!S.Ops.PRF_ShowDiff) {
      // Without the difference curve its space is given back: the plot ends under the data, or at
      // the bottom of the last phase's tick row when ticks are shown. Row positions are offsets
      // from Refl_BandBottom.
      S.Plot_Ymin = low;
      if (S.Ops.PRF_ShowRefl && S.Refl_NPhases > 0)
        S.Plot_Ymin = S.Refl_BandBottom + S.Refl_RowBottom[static_cast<std::size_t>(S.Refl_NPhases - 1)];
    }
  }
}

// ---- Patterns grid

void Check_Patterns_Grid(const Plot_State& S, float xmin, float xmax, int first, int last, int& status,
                         std::string& message, const std::string& option) {
  // Failure is assumed until the end, so each early return reports -1. The shared grid is not
  // touched before the last test has passed, so a refused request leaves the previous grid in
  // place.
  status = -1;
  const std::string xs = text::rtrim(Present_Xspace(S));
  if (xs != "2theta" && xs != "TOF" && xs != "mono" && xs != "Distance" && xs != "Lambda") {
    message = "Graphic type not permitted in present xspace";
    return;
  }
  const auto& P = S.ProfilePat;
  // Comparing neighbours is enough to show that all counts agree. It covers every loaded pattern,
  // not just first to last, and makes the index into b.x in the next loop valid.
  for (int i = 0; i + 1 < S.nperfiles; ++i)
    if (P[static_cast<std::size_t>(i)].npts != P[static_cast<std::size_t>(i + 1)].npts) {
      message = "X Size mismatch data";
      return;
    }
  for (int i = 0; i + 1 < S.nperfiles; ++i) {
    const auto& a = P[static_cast<std::size_t>(i)];
    const auto& b = P[static_cast<std::size_t>(i + 1)];
    for (int j = 0; j < a.npts; ++j)
      if (!(a.x[static_cast<std::size_t>(j)] == b.x[static_cast<std::size_t>(j)])) {
        message = "X-values of different patterns are not equal ";
        return;
      }
  }
  // Out-of-range requests are cut to the loaded patterns: 0 to 99 with six patterns becomes 1 to
  // 6. A request for 4 to 6 leaves three rows and is refused.
  first = std::max(first, 1), last = std::min(last, S.nperfiles);
  const int ny = last - first + 1;
  if (S.nperfiles < 1 || ny < 4) {
    message = "Data points along Y < 4";
    return;
  }
  const auto& p1 = P.front();
  // Indices count from 1. The starting values are crossed on purpose: if no point lies inside the
  // range, nx comes out at 1 or less and the request is refused below.
  int ix1 = p1.npts, ix2 = 1;
  for (int j = 1; j <= p1.npts; ++j)
    if (p1.x[static_cast<std::size_t>(j - 1)] > xmin) {
      ix1 = j;
      break;
    }
  for (int j = p1.npts; j >= 1; --j)
    if (p1.x[static_cast<std::size_t>(j - 1)] < xmax) {
      ix2 = j;
      break;
    }
  const int nx = ix2 - ix1 + 1;
  if (nx < 10) {
    message = "Data points along X < 10";
    return;
  }
  auto& G = Patterns_Grid();
  G.nx = nx, G.ny = ny, G.first = first, G.last = last;
  G.Grid_X.assign(p1.x.begin() + (ix1 - 1), p1.x.begin() + ix2);
  // Temperatures when they run strictly up or strictly down over all patterns.
  bool up = S.nperfiles > 1, down = S.nperfiles > 1;
  // The trend is judged over all loaded patterns, even when the grid takes a few of them. One
  // repeated or reversed temperature switches the y axis to pattern numbers, so that Grid_Y stays
  // strictly monotonic.
  for (int i = 0; i + 1 < S.nperfiles; ++i) {
    const float a = P[static_cast<std::size_t>(i)].t_sample, b = P[static_cast<std::size_t>(i + 1)].t_sample;
    up = up && b > a, down = down && b < a;
  }
  G.Grid_Y.resize(static_cast<std::size_t>(ny));
  for (int j = 0; j < ny; ++j)
    G.Grid_Y[static_cast<std::size_t>(j)] =
        up || down ? P[static_cast<std::size_t>(first - 1 + j)].t_sample : static_cast<float>(first + j);
  // plot_graph2dcontour searches this title for "Patt" to choose its own y title, so a change of
  // wording here has to be matched there.
  G.Grid_Y_Title = up || down ? "Temperature" : "Pattern";
  G.Grid_Z.resize(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  const bool log = text::lower(text::strip(option)) == "log";
  for (int j = 0; j < ny; ++j) {
    const auto& p = P[static_cast<std::size_t>(first - 1 + j)];
    for (int i = 0; i < nx; ++i) {
      float z = p.y[static_cast<std::size_t>(ix1 - 1 + i)];
      // Raising values to 1 keeps the logarithm defined and at least 0: a count of 0 or 1 gives 0,
      // and 1000 gives about 6.9.
      if (log) z = std::log(std::max(z, 1.0f));
      G.Grid_Z[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j)] = z;
    }
  }
  status = 0;
  message.clear();
}

// ---- 3-D plot of every pattern as a line

void plot_graph3d(Plot_State& S, int n, float xmin, float xmax, float ymin, float ymax, float rotation,
                  float elevation) {
  const auto& P = S.Prefs;
  if (!begin_picture(static_cast<unsigned>(P.G3D_BackColour))) return;
  n = std::min(n, S.nperfiles);
  int nmin = n > 0 ? std::numeric_limits<int>::max() : 0;
  // The patterns may differ in length here, unlike in the grid. With 1000 and 950 points, 950 are
  // drawn from each, which keeps the indexing inside the shortest.
  for (int k = 0; k < n; ++k) nmin = std::min(nmin, S.ProfilePat[static_cast<std::size_t>(k)].npts);
  open_range(xmin, xmax);
  open_range(ymin, ymax);
  wkit::pg_new_plot(wkit::PlotKind::Curves, std::max(n, 1), std::max(nmin, 1));
  // The x axis runs over the patterns from 0 to n - 1 and the y axis over the patterns' x values.
  // A single pattern still gets an axis from 0 to 1, not one of zero length.
  wkit::IPgUnits(0, xmin, static_cast<float>(std::max(n - 1, 1)), xmax);
  wkit::IPgUnitsZ(ymin, ymax);
  wkit::pg_view_angles(rotation, elevation);
  wkit::IGrColourN(0);
  wkit::WGrTextFont(102, 0, 0.013333f, 0.04f);
  wkit::pg_title(text::rtrim(P.G3D_Title));
  // The scale numbers in the text size; the axis titles at their factors.
  wkit::pg_box_3d();
  wkit::pg_scale_3d(wkit::ScaleAxis::X, "NT");
  wkit::pg_scale_3d(wkit::ScaleAxis::Y, "NT");
  wkit::WGrTextFont(102, 0, 0.013333f * 0.6f, 0.04f * 0.6f);
  wkit::pg_title_3d(wkit::ScaleAxis::X, "Patterns", "C");
  wkit::pg_title_3d(wkit::ScaleAxis::Y, x_legend(S), "C");
  wkit::WGrTextFont(102, 0, 0.013333f * 0.8f, 0.04f * 0.8f);
  wkit::pg_title_3d(wkit::ScaleAxis::Z, "Intensity (arb. units)", "CV");
  std::vector<float> X, Y, Z;
  for (int k = 0; k < n; ++k) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(k)];
    wkit::SetStyle st;
    // Twelve styles are reused in turn: pattern 13 has the colour of pattern 1. Kit set numbers
    // start at 1, while the position along the axis starts at 0.
    st.colour = static_cast<unsigned>(P.Profile_Styles[static_cast<std::size_t>(k % 12)].LineColour);
    wkit::pg_set_style(k + 1, st);
    X.clear(), Y.clear(), Z.clear();
    // The first nmin points of every pattern.
    for (int i = 0; i < nmin; ++i) {
      X.push_back(static_cast<float>(k)), Y.push_back(p.x[static_cast<std::size_t>(i)]);
      Z.push_back(p.y[static_cast<std::size_t>(i)]);
    }
    wkit::pg_line_3d(k + 1, X, Y, Z);
  }
  end_picture();
}

// ---- 3-D surface of the grid

void plot_graph3dsurf(Plot_State& S, float rotation, float elevation) {
  const auto& P = S.Prefs;
  const auto& G = Patterns_Grid();
  if (!begin_picture(static_cast<unsigned>(P.Surf_BackColour))) return;
  static const int codes[5] = {2065, 513, 33, 17, 5};
  // A type outside 1 to 5 (a hand-edited file) is drawn as type 1.
  const int code = P.Surf_Type >= 1 && P.Surf_Type <= 5 ? codes[P.Surf_Type - 1] : codes[0];
  wkit::SurfaceStyle style = wkit::SurfaceStyle::GraduatedShaded;
  wkit::surface_style_of(code, style);
  float x1, x2, y1, y2, z1, z2;
  min_max(G.Grid_X, x1, x2);
  min_max(G.Grid_Y, y1, y2);
  min_max(G.Grid_Z, z1, z2);
  // A surface needs at least two points each way. With a smaller or still empty grid the extents
  // found above are not used, and the picture holds just the background and the title.
  if (G.nx > 1 && G.ny > 1) {
    open_range(x1, x2), open_range(y1, y2), open_range(z1, z2);
    wkit::pg_new_plot(wkit::PlotKind::Contour, 2, G.nx * G.ny);
    wkit::pg_three_colours(4, 0x808080u, 0xa0a0a0u, 0xc0c0c0u);
    wkit::IPgUnits(x1, y1, x2, y2);
    wkit::IPgUnitsZ(z1, z2);
    wkit::pg_view_angles(rotation, elevation);
    // surface_detail overwrites both counts to match the z values it returns, so these and not
    // G.nx and G.ny go to pg_surface. The units keep the extent of the full grid.
    int nx = G.nx, ny = G.ny;
    const std::vector<float> z = surface_detail(G, nx, ny);
    wkit::pg_surface(z, nx, ny, static_cast<unsigned>(P.Surf_LatticeColour), static_cast<unsigned>(P.Surf_MinZColour),
                     static_cast<unsigned>(P.Surf_MaxZColour), style);
    wkit::IGrColourN(0);
    wkit::WGrTextFont(101, 0, 0.015f, 0.03f);
    wkit::pg_label_angle(wkit::ScaleAxis::X, -30);
    wkit::pg_label_angle(wkit::ScaleAxis::Y, 30);
    wkit::pg_scale_3d(wkit::ScaleAxis::X, "TN");
    wkit::pg_scale_3d(wkit::ScaleAxis::Y, "TN");
    wkit::pg_scale_3d(wkit::ScaleAxis::Z, "TN");
    wkit::WGrTextFont(101, 0, 0.02f, 0.04f);
    wkit::pg_title_3d(wkit::ScaleAxis::X, x_legend(S), " ");
    // The position comes from the contour map's y title preference, so changing that one moves
    // this title as well.
    wkit::pg_title_3d(wkit::ScaleAxis::Y, text::strip(G.Grid_Y_Title), y_title_code(P.G2D_Text[2].Position));
    wkit::pg_title_3d(wkit::ScaleAxis::Z, "Intensity (arb. units)", "T");
  }
  wkit::IGrColourN(255u * 65536u);
  wkit::WGrTextFont(103, 0, 0.02f, 0.04f);
  wkit::pg_title(text::rtrim(P.Surf_Title));
  end_picture();
}

// ---- 2-D contour map of the grid

void Correct_Contour_Preferences(Plot_Preferences& P) {
  P.Contour_Levels = std::clamp(P.Contour_Levels, 3, 50);
  // Integer division rounds down to a multiple of 4 after the clamp: 11 becomes 8, 3 becomes 4 and
  // 30 becomes 20.
  P.Contour_Granularity = std::clamp(P.Contour_Granularity, 4, 20) / 4 * 4;
}

std::vector<std::string> Contour_Key_Labels(int g) {
  std::vector<std::string> labels;
  // For g = 4 the labels are "1 Min", "2", "3" and "4 Max", one for each colour set.
  for (int k = 1; k <= g; ++k) {
    std::string t = std::to_string(k);
    if (k == 1) t += " Min";
    else if (k == g) t += " Max";
    labels.push_back(t.substr(0, 8));
  }
  return labels;
}

void Draw_Contour_Scales(const Plot_Preferences& P) {
  set_text_style(P.G2D_Scale[0]);
  wkit::pg_scale_x("TN");
  set_text_style(P.G2D_Scale[1]);
  wkit::pg_scale_y("TN");
  // Otherwise the colour of the y scale would stay in force for what follows, which in
  // plot_graph2dcontour is the border.
  wkit::IGrColourN(0);
}

void Draw_Contour_Map(Plot_Preferences& P, const std::vector<float>& z, int nx, int ny, float z1, float z2) {
  // Opens the plot with the number of sets the contour type needs, then gives sets 1 and 2 the
  // colours of the lowest and highest z. Type 5 opens its own plot because it colours each set
  // separately.
  auto two_sets = [&](int sets) {
    wkit::pg_new_plot(wkit::PlotKind::Contour, sets, nx * ny);
    wkit::SetStyle a, b;
    a.colour = static_cast<unsigned>(P.Contour_MinZColour);
    b.colour = static_cast<unsigned>(P.Contour_MaxZColour);
    wkit::pg_set_style(1, a);
    wkit::pg_set_style(2, b);
  };
  using wkit::ContourStyle, wkit::ContourVariant;
  switch (P.Contour_Type) {
    case 1: two_sets(10), wkit::pg_contour_map(ContourStyle::Fine, ContourVariant::Lines, z, nx, ny); break;
    case 2: two_sets(10), wkit::pg_contour_map(ContourStyle::Gross, ContourVariant::Lines, z, nx, ny); break;
    case 3: two_sets(2), wkit::pg_contour_map(ContourStyle::Fine, ContourVariant::Filled, z, nx, ny); break;
    case 4: two_sets(2), wkit::pg_contour_map(ContourStyle::Gross, ContourVariant::Filled, z, nx, ny); break;
    case 5: {
      // Comes before g is read: the corrected value of 4 to 20 bounds the colour index and keeps
      // the division by g below away from zero. P is changed for the caller too.
      Correct_Contour_Preferences(P);
      const int g = P.Contour_Granularity;
      wkit::pg_new_plot(wkit::PlotKind::Contour, g, nx * ny);
      for (int k = 1; k <= g; ++k) {
        wkit::SetStyle st;
        st.colour = static_cast<unsigned>(P.Contour_Colours[static_cast<std::size_t>(k - 1)]);
        st.fill = wkit::FillCode::Solid;
        wkit::pg_set_style(k, st);
      }
      std::vector<float> levels;
      // Each level is the upper end of its band: z from 0 to 100 with g = 4 gives 25, 50, 75 and
      // 100.
      for (int k = 1; k <= g; ++k) levels.push_back(z1 + static_cast<float>(k) * (z2 - z1) / static_cast<float>(g));
      wkit::IPgConFill2(z, nx, ny, levels);
      set_text_style(P.G2D_Scale[1], 0.8f);
      wkit::pg_colour_key(Contour_Key_Labels(g), 'U');
      break;
    }
    default: break;  // no map; titles and scales still follow
  }
}

void plot_graph2dcontour(Plot_State& S, float xmin, float xmax, int first, int last) {
  auto& V = Series();
  S.Plot_Xmin = xmin, S.Plot_Xmax = xmax;
  // Plot_NProfiles receives the number of the last pattern, not a count: patterns 5 to 12 store
  // 12. The values are stored before begin_picture, so they are kept even when the window has no
  // size.
  V.Plot_FirstProfile = first, V.Plot_NProfiles = last;
  auto& P = S.Prefs;
  const auto& G = Patterns_Grid();
  if (!begin_picture(static_cast<unsigned>(P.Contour_BackColour))) return;
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(static_cast<unsigned>(P.Contour_ForeColour));
  // Fills the plot area, 180 to 1020 by 120 to 680 in window units, before the map is drawn over
  // it. The fill pattern has to be set to solid first because begin_picture leaves it at outline.
  wkit::IGrRectangle(Plot_Area.left * Win_Width, Plot_Area.bottom * Win_Height, Plot_Area.right * Win_Width, Plot_Area.top * Win_Height);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  float x1, x2, y1, y2, z1, z2;
  min_max(G.Grid_X, x1, x2);
  min_max(G.Grid_Y, y1, y2);
  min_max(G.Grid_Z, z1, z2);
  if (G.nx > 1 && G.ny > 1) {
    open_range(x1, x2), open_range(y1, y2);
    wkit::IPgUnits(x1, y1, x2, y2);
    Draw_Contour_Map(P, G.Grid_Z, G.nx, G.ny, z1, z2);
  }
  if (P.G2D_Text[0].Position != 1) {
    set_text_style(P.G2D_Text[0]);
    std::string title = text::rtrim(P.Contour_Title);
    // The suffix follows the plot mode, while the values follow the option given to
    // Check_Patterns_Grid, so the caller has to keep the two in step.
    if (S.Plot_Mode == "graph2dcontour_log") title += " (Log-Scale)";
    wkit::pg_title(title, align_of(P.G2D_Text[0].Position));
  }
  if (P.G2D_Text[1].Position != 1) {  // position 1: no x title
    set_text_style(P.G2D_Text[1]);
    wkit::pg_x_title(x_legend(S), align_of(P.G2D_Text[1].Position));
  }
  set_text_style(P.G2D_Text[2]);
  wkit::pg_y_title(G.Grid_Y_Title.find("Patt") != std::string::npos ? "Pattern" : "Temperature",
                   y_title_code(P.G2D_Text[2].Position));
  Draw_Contour_Scales(P);
  wkit::line_setting(2);
  wkit::IPgBorder();
  end_picture();
}

// Does not rebuild the grid: the surface and contour plots show it as last built. True means that
// the mode was handled, even if the window had no size and nothing was drawn.
bool Refresh_Series_Plot(Plot_State& S) {
  if (!is_series_mode(S.Plot_Mode) || S.nperfiles < 1) return false;
  const auto& V = Series();
  if (S.Plot_Mode == "graph3d") {
    // The intensity extent of the loaded profiles, as their records give
    // it; the x range as last chosen, else the whole extent.
    float lo = Big, hi = -Big, left = Big, right = -Big;
    for (int i = 0; i < S.nperfiles; ++i) {
      const auto& p = S.ProfilePat[static_cast<std::size_t>(i)];
      lo = std::min(lo, p.y_min), hi = std::max(hi, p.y_max);
      left = std::min(left, p.x_min), right = std::max(right, p.x_max);
    }
    if (V.Lines_Range) left = V.Lines_X1, right = V.Lines_X2;
    plot_graph3d(S, S.nperfiles, left, right, lo, hi, V.Rotation, V.Elevation);
  } else if (S.Plot_Mode == "graph3dsurf") {
    plot_graph3dsurf(S, V.Rotation, V.Elevation);
  } else {
    plot_graph2dcontour(S, S.Plot_Xmin, S.Plot_Xmax, V.Plot_FirstProfile, V.Plot_NProfiles);
  }
  return true;
}

}  // namespace cardomex
