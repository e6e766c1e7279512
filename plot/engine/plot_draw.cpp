// The main window's pictures: the empty window and the 2-D plot of the
// profile list (observed points, calculated curve, difference, reflection
// ticks of every phase, excluded regions), in the plot frame of 1200 by 800
// units with the plot area from 0.15 to 0.85 of it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/engine/plot_graphics.h"
#include "plot/shell/plot_state.h"

namespace cardomex {

namespace {

constexpr unsigned rgb_of(unsigned r, unsigned g, unsigned b) { return r + 256 * g + 65536 * b; }

struct Mapping {
  View v;
  float gx(float x) const { return Area_X0 + (x - v.x_min) / (v.x_max - v.x_min) * (Area_X1 - Area_X0); }
  float gy(float y) const { return Area_Y0 + (y - v.y_min) / (v.y_max - v.y_min) * (Area_Y1 - Area_Y0); }
};

// The points of a curve in view, in graphics units: every point when there
// are few, else the first, lowest, highest and last of each pixel column of
// the plot area, so that a redraw costs the same for 10^3 or 10^7 points.
void view_points(const Mapping& M, const std::vector<float>& x, const std::vector<float>& y, int n, float shift,
                 int columns, std::vector<float>& px, std::vector<float>& py) {
  px.clear(), py.clear();
  if (n <= 0) return;
  const auto first = std::lower_bound(x.begin(), x.begin() + n, M.v.x_min) - x.begin();
  const auto last = std::upper_bound(x.begin(), x.begin() + n, M.v.x_max) - x.begin();
  const long lo = std::max<long>(0, static_cast<long>(first) - 1);
  const long hi = std::min<long>(n, static_cast<long>(last) + 1);
  if (hi - lo <= 4L * columns) {
    for (long i = lo; i < hi; ++i) {
      px.push_back(M.gx(x[static_cast<std::size_t>(i)]));
      py.push_back(M.gy(y[static_cast<std::size_t>(i)] + shift));
    }
  } else {
    const float width = (Area_X1 - Area_X0) / static_cast<float>(columns);
    long i = lo;
    while (i < hi) {
      const float g = M.gx(x[static_cast<std::size_t>(i)]);
      const long col = static_cast<long>(std::floor((g - Area_X0) / width));
      float ymin = y[static_cast<std::size_t>(i)], ymax = ymin, yfirst = ymin, ylast = ymin;
      long j = i + 1;
      while (j < hi && static_cast<long>(std::floor((M.gx(x[static_cast<std::size_t>(j)]) - Area_X0) / width)) == col) {
        const float v = y[static_cast<std::size_t>(j)];
        ymin = std::min(ymin, v), ymax = std::max(ymax, v), ylast = v;
        ++j;
      }
      px.insert(px.end(), {g, g, g, g});
      py.insert(py.end(), {M.gy(yfirst + shift), M.gy(ymin + shift), M.gy(ymax + shift), M.gy(ylast + shift)});
      i = j;
    }
  }
}

void draw_curve(const Mapping& M, const std::vector<float>& x, const std::vector<float>& y, int n, float shift,
                int columns) {
  std::vector<float> px, py;
  view_points(M, x, y, n, shift, columns, px, py);
  if (!px.empty()) wkit::IGrPolyLine(px, py);
}

// Markers of a style's marker type (1 none, 2 to 8 the seven shapes), one
// character cell of its size (thousandths of the drawing area) wide, at the
// points of the curve in view.
void draw_markers(const Mapping& M, const std::vector<float>& x, const std::vector<float>& y, int n, float shift,
                  int columns, int type, int size, unsigned colour) {
  static const int kit_marker[7] = {221, 222, 223, 224, 225, 226, 227};
  wkit::Marker marker = wkit::Marker::Square;
  if (type < 2 || type > 8 || !wkit::marker_of(kit_marker[type - 2], marker)) return;
  std::vector<float> px, py;
  view_points(M, x, y, n, shift, columns, px, py);
  if (px.empty()) return;
  const int s = std::clamp(size, 1, 500);
  wkit::WGrTextFont(101, 0, Thousandths_To_Real(s), Thousandths_To_Real_x2(s));
  wkit::IGrColourN(colour);
  wkit::marker_symbols(px, py, marker);
}

// Line type and width of a style; false for line style -1 (no line).
bool set_line(int style, int width);
void reset_line();

// The points of a profile inside its excluded regions drawn again over its
// curve in the excluded-region colour: markers of its style, and its joined
// line unless it has none or is MONO.  A region with fewer than two points
// inside draws nothing.
void draw_excluded(const Plot_Preferences& P, const Profile_Style& st, const Mapping& M, const Diffraction_Pattern& p,
                   const PRF_Reflections& r, const std::vector<float>& ys, int columns) {
  const int n = std::min<int>(p.npts, static_cast<int>(std::min(p.x.size(), ys.size())));
  const int regions = std::min<int>(r.Num_Excluded, static_cast<int>(std::min(r.Excluded_Low.size(), r.Excluded_High.size())));
  if (!P.ExclRegion_Show || n < 1) return;
  const unsigned colour = static_cast<unsigned>(P.ExclRegion_Colour);
  for (int e = 0; e < regions; ++e) {
    const float lo = r.Excluded_Low[static_cast<std::size_t>(e)], hi = r.Excluded_High[static_cast<std::size_t>(e)];
    if (!(lo <= hi && lo < M.v.x_max && hi > M.v.x_min && lo <= p.x[static_cast<std::size_t>(n - 1)] && p.x[0] <= hi))
      continue;
    int j1 = -1, j2 = -1;
    for (int j = 0; j < n; ++j) {
      const float x = p.x[static_cast<std::size_t>(j)];
      if (x >= lo && x <= hi) {
        if (j1 < 0) j1 = j;
        j2 = j;
      }
    }
    if (j1 < 0 || j2 - j1 + 1 <= 1) continue;
    const std::vector<float> x(p.x.begin() + j1, p.x.begin() + j2 + 1), y(ys.begin() + j1, ys.begin() + j2 + 1);
    const int m = j2 - j1 + 1;
    draw_markers(M, x, y, m, 0.0f, columns, st.MarkerType, st.MarkerSize, colour);
    wkit::IGrColourN(colour);
    if (r.Kind != "MONO" && set_line(st.LineStyle, st.LineWidth)) draw_curve(M, x, y, m, 0.0f, columns);
    reset_line();
  }
}

// Line type and width of a style; false for line style -1 (no line).
bool set_line(int style, int width) {
  wkit::LineType t = wkit::LineType::Solid;
  if (style < 0 || !wkit::line_type_of(style, t)) return style >= 0;
  wkit::IGrLineType(t);
  wkit::line_width(std::clamp(width, 1, 50));
  return true;
}
void reset_line() {
  wkit::IGrLineType(wkit::LineType::Solid);
  wkit::line_width(1);
}

// 1, 2 or 5 times a power of ten, near a fifth of the range.
double tick_step(double range) {
  const double raw = range / 5.0;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
}

std::string number(double v, double step) {
  const int d = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step)));
  std::string t = text::strip(fortran_io::write_F(v, 16, d));
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t == "-0" ? "0" : t;
}

// Frame, scales and texts in the styles of the preferences: the scale
// numbers in the X and Y scale styles, the title and the two legends in
// their text styles, each left out at position 1.
void draw_axes(const Plot_Preferences& P, const View& v, const std::string& xtitle, const std::string& ytitle,
               const std::string& title, bool hide_negative) {
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const Mapping M{v};
  if (v.y_max > v.y_min) {
    set_text_style(P.G2D_Scale[1]);
    const double sy = tick_step(v.y_max - v.y_min);
    for (double y = std::ceil(v.y_min / sy) * sy; y <= v.y_max + 1e-9 * sy; y += sy) {
      const float g = M.gy(static_cast<float>(y));
      wkit::IGrMoveTo(Area_X0, g);
      wkit::IGrLineTo(Area_X0 + 10, g);
      wkit::WGrTextString(Area_X0 - 8, g - 6, number(y, sy), wkit::TextAlign::Right);
    }
  }
  // The numbers of negative counts left of a profile result's plot covered
  // (before the x scale and the legends are written).
  if (const float g = M.gy(0); hide_negative && g > Area_Y0) {
    wkit::IGrFillPattern(wkit::FillStyle::Solid);
    wkit::IGrColourN(static_cast<unsigned>(P.G2D_BackColour));
    wkit::IGrRectangle(0, 0.9f * Area_Y0, Area_X0, 0.9f * g);
    wkit::IGrFillPattern(wkit::FillStyle::Outline);
  }
  wkit::IGrColourN(0);
  if (v.x_max > v.x_min) {
    set_text_style(P.G2D_Scale[0]);
    const double sx = tick_step(v.x_max - v.x_min);
    for (double x = std::ceil(v.x_min / sx) * sx; x <= v.x_max + 1e-9 * sx; x += sx) {
      const float g = M.gx(static_cast<float>(x));
      wkit::IGrMoveTo(g, Area_Y0);
      wkit::IGrLineTo(g, Area_Y0 + 10);
      wkit::WGrTextString(g, Area_Y0 - 30, number(x, sx), wkit::TextAlign::Centre);
    }
  }
  // Justification L, C or R: the left end, the middle or the right end of the plot area.
  auto across = [](int position) {
    return position == 2 ? Area_X0 : position == 4 ? Area_X1 : (Area_X0 + Area_X1) / 2;
  };
  if (P.G2D_Text[1].Position != 1) {
    set_text_style(P.G2D_Text[1]);
    wkit::WGrTextString(across(P.G2D_Text[1].Position), Area_Y0 - 75, xtitle, align_of(P.G2D_Text[1].Position));
  }
  if (P.G2D_Text[2].Position != 1) {
    // Placement: T, C or B along the axis; R across, V and 9 upright.
    const std::string code = y_title_code(P.G2D_Text[2].Position);
    const float y = code[0] == 'T' ? Area_Y1 : code[0] == 'B' ? Area_Y0 : (Area_Y0 + Area_Y1) / 2;
    const bool upright = code[1] != 'R';
    const wkit::TextAlign a = !upright        ? wkit::TextAlign::Left
                              : code[0] == 'T' ? wkit::TextAlign::Right
                              : code[0] == 'B' ? wkit::TextAlign::Left
                                               : wkit::TextAlign::Centre;
    set_text_style(P.G2D_Text[2]);
    // Upright, a legend longer than the axis is written smaller, to stay whole.
    float w = 0, h = 0;
    const float ww = static_cast<float>(std::max(1, wkit::window_width(0)));
    const float wh = static_cast<float>(std::max(1, wkit::window_height(0)));
    if (upright && wkit::text_extent(ytitle, w, h)) {
      const float along = w * ww / Win_Width, room = 0.95f * (Area_Y1 - Area_Y0) * wh / Win_Height;
      if (along > room) set_text_style(P.G2D_Text[2], room / along);
    }
    wkit::WGrTextString(upright ? Area_X0 - 110 : 10.0f, y, ytitle, a, upright);
  }
  if (P.G2D_Text[0].Position != 1) {
    set_text_style(P.G2D_Text[0]);
    // A title wider than the window is written smaller, to stay whole.
    float w = 0, h = 0;
    if (wkit::text_extent(text::rtrim(title), w, h) && w > 0.96f * Win_Width)
      set_text_style(P.G2D_Text[0], 0.96f * Win_Width / w);
    const int at = P.G2D_Text[0].Position;
    const bool shrunk = w > 0.96f * Win_Width;
    wkit::WGrTextString(shrunk ? Win_Width / 2 : across(at), Area_Y1 + 25, shrunk ? text::rtrim(title) : title,
                        shrunk ? wkit::TextAlign::Centre : align_of(at));
  }
  wkit::text_style(0);
  wkit::IGrColourN(0);
}

int plot_columns() {
  const int w = wkit::window_width(0);
  return std::max(100, static_cast<int>(static_cast<float>(w > 0 ? w : 800) * (Plot_Area.right - Plot_Area.left)));
}

// The observed points are left out when the profile is not shown; its
// calculated curve, difference, background and ticks follow their own switches.
void draw_profile_result(const Plot_State& S, const Plot_Preferences& P, const Profile_Style& st, const Ops_State& O,
                         const Mapping& M, const Diffraction_Pattern& p, const PRF_Reflections& r, int columns,
                         bool observed, bool own_calc) {
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  // The observed points in the profile's own style: markers, error bars of
  // integrated intensities, joined lines unless the profile is MONO.
  const int n = p.npts;
  const bool mono = r.Kind == "MONO";
  if (observed) {
    draw_markers(M, p.x, p.y, n, 0.0f, columns, st.MarkerType, st.MarkerSize,
                 static_cast<unsigned>(st.MarkerColour));
    if (mono) {
      wkit::IGrColourN(static_cast<unsigned>(st.LineColour));
      const auto first = std::lower_bound(p.x.begin(), p.x.begin() + n, M.v.x_min) - p.x.begin();
      const auto last = std::upper_bound(p.x.begin(), p.x.begin() + n, M.v.x_max) - p.x.begin();
      for (auto i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (k >= p.sigma.size()) break;
        wkit::IGrMoveTo(M.gx(p.x[k]), M.gy(p.y[k] - p.sigma[k]));
        wkit::IGrLineTo(M.gx(p.x[k]), M.gy(p.y[k] + p.sigma[k]));
      }
    } else {
      wkit::IGrColourN(static_cast<unsigned>(st.LineColour));
      if (set_line(st.LineStyle, st.LineWidth)) draw_curve(M, p.x, p.y, n, 0.0f, columns);
      reset_line();
    }
    // Its calculated curve as a profile's own, whatever the result's switch.
    if (own_calc && static_cast<int>(p.y_calc.size()) >= n) {
      wkit::IGrColourN(static_cast<unsigned>(P.PRF_Calc.Colour));
      if (set_line(P.PRF_Calc.LineStyle, P.PRF_Calc.LineWidth)) draw_curve(M, p.x, p.y_calc, n, 0.0f, columns);
      reset_line();
    }
    draw_excluded(P, st, M, p, r, p.y, columns);
  }
  // The calculated profile: markers of integrated intensities, else a line;
  // without calculated intensities neither it nor the difference is drawn.
  const bool calc = static_cast<int>(p.y_calc.size()) >= n;
  wkit::IGrColourN(static_cast<unsigned>(P.PRF_Calc.Colour));
  if (calc && O.PRF_ShowYcal && mono)
    draw_markers(M, p.x, p.y_calc, n, 0.0f, columns, P.PRF_Calc.MarkerType, P.PRF_Calc.MarkerSize,
                 static_cast<unsigned>(P.PRF_Calc.Colour));
  else if (calc && O.PRF_ShowYcal && set_line(P.PRF_Calc.LineStyle, P.PRF_Calc.LineWidth))
    draw_curve(M, p.x, p.y_calc, n, 0.0f, columns);
  reset_line();
  // The background as markers in the style of the difference curve.
  if (O.PRF_ShowBackg && static_cast<int>(p.background.size()) >= n)
    draw_markers(M, p.x, p.background, n, 0.0f, columns, P.PRF_Diff.MarkerType, P.PRF_Diff.MarkerSize,
                 static_cast<unsigned>(P.PRF_Diff.Colour));
  // Difference below the ticks.
  std::vector<float> diff(static_cast<std::size_t>(calc ? n : 0));
  for (int i = 0; calc && i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Flat inside the excluded regions.
    diff[k] = r.Kind != "MONO" && r.excluded(p.x[k]) ? 0.0f : p.y[k] - p.y_calc[k];
  }
  const float diff_base = S.Refl_BandBottom;
  wkit::IGrColourN(static_cast<unsigned>(P.PRF_Diff.Colour));
  if (calc && O.PRF_ShowDiff && mono)
    draw_markers(M, p.x, diff, n, diff_base, columns, P.PRF_Diff.MarkerType, P.PRF_Diff.MarkerSize,
                 static_cast<unsigned>(P.PRF_Diff.Colour));
  else if (calc && O.PRF_ShowDiff && set_line(P.PRF_Diff.LineStyle, P.PRF_Diff.LineWidth))
    draw_curve(M, p.x, diff, n, diff_base, columns);
  reset_line();
  wkit::line_width(std::clamp(P.PRF_Refl.Width, 1, 50));
  // One row of ticks per phase under the pattern: magnetic reflections in
  // red (blue when nuclear too), distances by the kind of pair.
  static const unsigned pair_colours[20] = {
      rgb_of(0, 255, 0),    rgb_of(255, 0, 0),   rgb_of(0, 0, 255),    rgb_of(255, 255, 0),  rgb_of(255, 0, 255),
      rgb_of(0, 255, 255),  rgb_of(0, 0, 0),     rgb_of(31, 131, 184), rgb_of(0, 0, 191),    rgb_of(234, 234, 0),
      rgb_of(255, 62, 62),  rgb_of(255, 0, 0),   rgb_of(249, 87, 9),   rgb_of(206, 86, 0),   rgb_of(28, 209, 67),
      rgb_of(179, 21, 0),   rgb_of(7, 178, 1),   rgb_of(41, 130, 0),   rgb_of(75, 46, 10),   rgb_of(246, 90, 1)};
  bool magnetic = false;
  for (int j = 0; j < r.Num_Reflections && !magnetic; ++j)
    magnetic = r.ref_label[static_cast<std::size_t>(j)].find("Mag.") != std::string::npos;
  const bool distance = text::rtrim(p.scat_var) == "Distance" && p.legend_x.find("ixel") == std::string::npos;
  for (int j = 0; O.PRF_ShowRefl && r.Num_Phases > 0 && j < r.Num_Reflections; ++j) {
    const float x = r.ref_pos[static_cast<std::size_t>(j)];
    if (x < M.v.x_min || x > M.v.x_max) continue;
    const int ph = r.Refl_Phase[static_cast<std::size_t>(j)];
    unsigned colour = static_cast<unsigned>(P.PRF_Refl.Colour);
    const std::string& label = r.ref_label[static_cast<std::size_t>(j)];
    if (distance) colour = pair_colours[std::max(1, r.hkl_code[static_cast<std::size_t>(j)] % 20) - 1];
    else if (magnetic && label.find("Nuc.+Mag.") != std::string::npos) colour = rgb_of(0, 0, 255);
    else if (magnetic && label.find("Mag.") != std::string::npos) colour = rgb_of(255, 0, 0);
    wkit::IGrColourN(colour);
    float top = 0, bottom = 0;
    Tick_Row(S, ph, top, bottom);
    wkit::IGrMoveTo(M.gx(x), M.gy(top));
    wkit::IGrLineTo(M.gx(x), M.gy(bottom));
  }
  reset_line();
}

constexpr float Overlay_Marker_Aspect = 0.75f;

// A point of an editing tool: an ellipse (height 0.75 of its width) of
// 1.2 r in olive under one of r in dark blue (r in x units of the plot).
void overlay_marker(const Mapping& M, float x, float y, float r) {
  const float g = r / (M.v.x_max - M.v.x_min) * (Area_X1 - Area_X0);
  wkit::filled_circles({M.gx(x)}, {M.gy(y)}, 1.2f * g, {rgb_of(128, 128, 0)}, Overlay_Marker_Aspect);
  wkit::filled_circles({M.gx(x)}, {M.gy(y)}, g, {rgb_of(0, 0, 200)}, Overlay_Marker_Aspect);
}

// The fit range, its background points and the fit peaks.
void fit_overlay(const Plot_State& S, const Mapping& M) {
  const float w = M.v.x_max - M.v.x_min;
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  {
    const auto& R = S.Fit_Range;
    const float r = 0.003f * w;
    // The background line of the fit range from its two ends.
    const float m = R.Ang_fin != R.Ang_init ? (R.Bac_Right - R.Bac_Left) / (R.Ang_fin - R.Ang_init) : 0.0f, b = R.Bac_Left - m * R.Ang_init;
    wkit::IGrColourN(rgb_of(0, 0, 255));
    if (!R.Fit_LeftSet) return;
    overlay_marker(M, R.Ang_init, R.Bac_Left, r);
    if (!R.Fit_RightSet) return;
    wkit::IGrColourN(0);
    wkit::line_width(1);
    const auto& B = S.Background_Points;
    for (std::size_t k = 0; k < B.size(); ++k) {
      overlay_marker(M, B[k].x, B[k].y, r);
      if (k + 1 < B.size()) wkit::IGrMoveTo(M.gx(B[k].x), M.gy(B[k].y)), wkit::IGrLineTo(M.gx(B[k + 1].x), M.gy(B[k + 1].y));
    }
    for (const auto& p : S.Fit_Peak_List) {
      if (!p.Selected) break;
      const float x = p.position, y = p.height;
      overlay_marker(M, x, y, r);
      wkit::IGrColourN(rgb_of(0, 0, 255));
      wkit::IGrMoveTo(M.gx(x), M.gy(y));
      wkit::IGrLineTo(M.gx(x), M.gy(m * x + b));
      if (p.Half_Set) {
        const float hx = p.left_half, hy = p.half_level;
        overlay_marker(M, hx, hy, r);
        overlay_marker(M, 2 * x - hx, hy, r);
        wkit::IGrMoveTo(M.gx(hx), M.gy(hy));
        wkit::IGrLineTo(M.gx(2 * x - hx), M.gy(hy));
      }
    }
  }
}

// The points of the editing tool in use besides fitting: the detected
// peaks, or the background points joined by lines (from two points on).
void draw_edit_overlay(const Plot_State& S, const Mapping& M) {
  const float w = M.v.x_max - M.v.x_min;
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  if (S.Overlay_Kind == 2 && !S.Peak_List.empty()) {
    wkit::IGrColourN(0);
    wkit::line_width(2);
    for (const auto& p : S.Peak_List) {
      wkit::IGrMoveTo(M.gx(p.position), Area_Y0);
      wkit::IGrLineTo(M.gx(p.position), M.gy(p.height));
    }
    wkit::line_width(1);
  } else if (S.Overlay_Kind == 3 && S.Background_Points.size() >= 2) {
    const auto& B = S.Background_Points;
    wkit::IGrColourN(rgb_of(0, 0, 255));
    wkit::line_width(2);
    for (std::size_t k = 1; k < B.size(); ++k)
      wkit::IGrMoveTo(M.gx(B[k].x), M.gy(B[k].y)), wkit::IGrLineTo(M.gx(B[k - 1].x), M.gy(B[k - 1].y));
    for (const auto& p : B) overlay_marker(M, p.x, p.y, 0.005f * w);
    wkit::line_width(1);
  }
}

// The reflections of HKL Gen while its dialog is open: a mark from the
// bottom of the plot up to the first profile at each position.
void draw_hkl_gen(const Plot_State& S, const Mapping& M) {
  if (!S.Ops.Hkl_Open) return;
  wkit::IGrColourN(rgb_of(0, 128, 0));
  for (const auto& h : S.Ops.HklGen_List) {
    if (h.position < M.v.x_min || h.position > M.v.x_max) continue;
    wkit::IGrMoveTo(M.gx(h.position), Area_Y0);
    wkit::IGrLineTo(M.gx(h.position), std::min(Area_Y1, std::max(Area_Y0, M.gy(h.height))));
  }
}

// The editing and HKL Gen overlays over the plot area of the view shown;
// the fit range and fit peaks until the fit is done.
void draw_overlays(const Plot_State& S) {
  if (S.nperfiles < 1) return;
  const bool fitting = S.Overlay_Kind == 1 && !Fit_State().Peak_Fit_Done;
  if (fitting) Draw_Fit_Overlay(S);
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  const Mapping M{S.shown_view()};
  wkit::IGrClipRectangle(Area_X0, Area_Y0, Area_X1, Area_Y1);
  if (!fitting) draw_edit_overlay(S, M);
  draw_hkl_gen(S, M);
  wkit::IGrClipOff();
}

int Plot_Bitmap = 0;  // the main window's picture as last drawn in full

}  // namespace

float Thousandths_To_Real(int n) { return static_cast<float>(n) / 1000.0f; }
float Thousandths_To_Real_x2(int n) { return static_cast<float>(n) / 1000.0f * 2.0f; }

std::vector<float> Log_Intensities(const Diffraction_Pattern& p) {
  std::vector<float> l(static_cast<std::size_t>(std::max(p.npts, 0)));
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = p.y[i] > 1 ? std::log(p.y[i]) : 0.0f;
  return l;
}

std::string Plot_Title(const Plot_State& S) {
  if (S.nperfiles < 1) return {};
  const auto& P = S.Prefs;
  // Trimmed of trailing blanks only: leading ones place the text as written,
  // while the padding of the 50 characters would push a centred title aside.
  if (S.nperfiles >= 2) return text::rtrim(text::fit(P.G2D_TitleMulti, 50));
  if (text::rtrim(P.G2D_TitleSingle).size() >= 5) return text::rtrim(P.G2D_TitleSingle);
  std::string t = text::rtrim(S.ProfilePat[static_cast<std::size_t>(S.nperfiles - 1)].title);
  if (const auto c = t.find("CELL:"); c != std::string::npos) t = text::rtrim(t.substr(0, c));
  return t;
}

void Pointer_To_Plot(const Plot_State& S, float gx, float gy, float& x, float& y) {
  const View& v = S.shown_view();
  x = v.x_min + (gx - Area_X0) / (Area_X1 - Area_X0) * (v.x_max - v.x_min);
  y = v.y_min + (gy - Area_Y0) / (Area_Y1 - Area_Y0) * (v.y_max - v.y_min);
}

void Draw_Fit_Overlay(const Plot_State& S) {
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  const Mapping M{S.shown_view()};
  wkit::IGrClipRectangle(Area_X0, Area_Y0, Area_X1, Area_Y1);
  fit_overlay(S, M);
  wkit::IGrClipOff();
}

void Draw_Empty_Window(const Plot_State& S) {
  wkit::WindowSelect(0);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  wkit::IGrAreaClear();
  wkit::IGrColourN(S.Config.Colour1);
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrRectangle(0, 0, Win_Width, Win_Height);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::IGrColourN(S.Config.Colour2);
  wkit::WGrTextFont(101, 1, 0.05f, 0.07f);
  wkit::WGrTextString(600, 480, text::strip(S.Config.Program_Name), wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 3, 0.02f, 0.04f);
  wkit::WGrTextString(600, 400, text::strip(S.Config.Prog_Descr1), wkit::TextAlign::Centre);
  wkit::WGrTextString(600, 360, text::strip(S.Config.Prog_Descr2), wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 1, 0.015f, 0.03f);
  wkit::WGrTextString(600, 160, text::strip(S.Config.Program_Version) + "  " + text::strip(S.Config.Program_Date),
                      wkit::TextAlign::Centre);
  wkit::WGrTextFont(101, 0, 0.015f, 0.03f);
  if (!wkit::hardcopy_active()) Keep_Window_Picture(Plot_Bitmap, 0);
}

void Reset_Plot_Limits(Plot_State& S) {
  bool any = false;
  View d;
  for (int i = 0; i < S.nperfiles; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i)];
    if (p.npts < 1) continue;
    const float lo = p.x.front(), hi = p.x[static_cast<std::size_t>(p.npts - 1)];
    float ylo = p.y_min, yhi = p.y_max;
    if (S.ProfilePRF[static_cast<std::size_t>(i)].Kind == "DATA") {
      ylo = *std::min_element(p.y.begin(), p.y.begin() + p.npts);
      yhi = *std::max_element(p.y.begin(), p.y.begin() + p.npts);
    }
    if (!any) d = {lo, hi, ylo, yhi};
    d.x_min = std::min(d.x_min, lo), d.x_max = std::max(d.x_max, hi);
    d.y_min = std::min(d.y_min, ylo), d.y_max = std::max(d.y_max, yhi);
    any = true;
  }
  if (!any) return;
  // The extent, cut at the sides by excluded regions when the preferences say so.
  const Profiles_Xrange all = Get_Profiles_Xrange(S);
  d.x_min = all.XminAll, d.x_max = all.XmaxAll;
  const float range = std::max(d.y_max - d.y_min, 1e-6f);
  // Ticks and difference curve in a band under the lowest point.
  Set_Tick_Band(S, d.y_min, range, 0);
  if (S.ProfilePRFloaded && S.Plot_Mode != "multi_log") {
    S.Refl_NPhases = S.ProfilePRF[static_cast<std::size_t>(S.ProfilePRFactive - 1)].Num_Phases;
    if (S.Refl_NPhases > 0) Build_Tick_Rows(S, S.Refl_BandHeight);
    d.y_min = S.Plot_YminRefl;
  } else {
    d.y_min -= 0.05f * range;
  }
  d.y_max += 0.05f * range;
  // One level everywhere: a range around it, so that the pattern and the y
  // scale are drawn (equal limits map every point to 0/0).
  if (!(d.y_max > d.y_min)) {
    const float w = std::max(1.0f, std::fabs(d.y_max) * 1e-3f);
    d.y_min -= w, d.y_max += w;
  }
  if (S.Plot_Mode == "multi_log") {
    // The log plot from 0 to the logarithm of the padded top.
    d.y_min = 0;
    d.y_max = d.y_max > 1 ? std::log(d.y_max) : 1.0f;
  }
  if (!(d.x_max > d.x_min)) d.x_max = d.x_min + 1;
  S.Data = d;
  S.set_shown_view(d);
}

void Plot_ReMake(Plot_State& S) {
  S.ProfilePRFactive = 0;
  for (int i = 0; i < S.nperfiles && S.ProfilePRFactive == 0; ++i) {
    const auto& k = S.ProfilePRF[static_cast<std::size_t>(i)].Kind;
    if (k == "PRF" || k == "MONO") S.ProfilePRFactive = i + 1;
  }
  S.ProfilePRFloaded = S.ProfilePRFactive > 0;
  S.XSpace_Mixed = false;
  for (int i = 1; i < S.nperfiles; ++i)
    if (text::strip(S.ProfilePat[static_cast<std::size_t>(i)].scat_var) != text::strip(S.ProfilePat.front().scat_var))
      S.XSpace_Mixed = true;
  if (S.nperfiles == 0) {
    // Nothing loaded: the empty window; menus, mode and limits stay.
    Draw_Empty_Window(S);
    return;
  }
  // The series plots start on every loaded pattern.
  Series().Plot_FirstProfile = 1, Series().Plot_NProfiles = S.nperfiles;
  if (S.nperfiles == 1) {
    Set_Menus_Edit_Mode(S, 0);
    Set_Menus_Profiles(S);
    S.Peak_List.clear();
    S.Background_Points.clear();
    S.Ops.HklGen_List.clear();
    // A profile result takes no peak search, fit, background or HKL Gen.
    if (S.ProfilePRFloaded)
      for (int id : {40024, 40095, 40099, 40154, 40215}) wkit::WMenuSetState(id, wkit::MenuState::Enabled, 0);
  } else {
    Set_Menus_Graph2D(S, S.Plot_Mode == "multi_log");
  }
  Reset_Plot_Limits(S);
  Plot_Refresh(S);
}

void Plot_Refresh(Plot_State& S) {
  // The detector views' words and unknown ones are left as drawn.
  static const char* const drawn[] = {"none", "single", "multi", "multi_log", "calculation",
                                      "graph2dcontour", "graph2dcontour_log", "graph3d", "graph3dsurf"};
  if (std::find(std::begin(drawn), std::end(drawn), S.Plot_Mode) == std::end(drawn)) return;
  if (S.nperfiles == 0) {
    Draw_Empty_Window(S);
    return;
  }
  if (Refresh_Series_Plot(S)) {
    if (!wkit::hardcopy_active()) Keep_Window_Picture(Plot_Bitmap, 0);
    return;
  }
  plot_graph2d(S, S.nperfiles, S.Plot_Xmin, S.Plot_Xmax, S.Plot_Ymin, S.Plot_Ymax,
               S.Plot_Mode == "multi_log" ? "log" : "");
}

void plot_graph2d(Plot_State& S, int n, float xlo, float xhi, float ylo, float yhi, const std::string& opt) {
  n = std::clamp(n, 0, S.nperfiles);
  if (n < 1) return;
  S.set_shown_view({xlo, xhi, ylo, yhi});
  // A minimised window (no pixels) draws nothing until it is shown again.
  if (!wkit::hardcopy_active() && (wkit::window_width(0) < 1 || wkit::window_height(0) < 1)) return;
  wkit::WindowSelect(0);
  wkit::drawing_hold(true);
  wkit::IGrUnits(0, 0, Win_Width, Win_Height);
  wkit::IGrAreaClear();
  const auto& P = S.Prefs;
  wkit::IGrFillPattern(wkit::FillStyle::Solid);
  wkit::IGrColourN(static_cast<unsigned>(P.G2D_BackColour));
  wkit::IGrRectangle(0, 0, Win_Width, Win_Height);
  wkit::IGrColourN(static_cast<unsigned>(P.G2D_ForeColour));
  wkit::IGrRectangle(Area_X0, Area_Y0, Area_X1, Area_Y1);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  const Mapping M{S.shown_view()};
  const int columns = plot_columns();
  const bool log = opt == "log";
  wkit::IGrClipRectangle(Area_X0, Area_Y0, Area_X1, Area_Y1);
  for (int i = 0; i < n; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i)];
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(i)];
    const bool shown = Profile_Is_Shown(S, i);
    if (i + 1 == S.ProfilePRFactive && !log) {
      const bool own_calc = static_cast<std::size_t>(i) < S.Ops.Profile_ShowYcal.size() &&
                            S.Ops.Profile_ShowYcal[static_cast<std::size_t>(i)];
      draw_profile_result(S, P, P.Profile_Styles[static_cast<std::size_t>(i % 12)], S.Ops, M, p, r, columns, shown,
                          own_calc);
    } else if (shown) {
      // Markers of the style's type, size and colour, then joined lines in
      // its line style and width (none for line style -1 and for MONO).
      const auto& st = P.Profile_Styles[static_cast<std::size_t>(i % 12)];
      const std::vector<float> ys = log ? Log_Intensities(p) : p.y;
      draw_markers(M, p.x, ys, p.npts, 0.0f, columns, st.MarkerType, st.MarkerSize,
                   static_cast<unsigned>(st.MarkerColour));
      wkit::IGrColourN(static_cast<unsigned>(st.LineColour));
      if (r.Kind == "MONO") {
        for (int k = 0; k < p.npts && static_cast<std::size_t>(k) < p.sigma.size(); ++k) {
          const auto u = static_cast<std::size_t>(k);
          if (p.x[u] < M.v.x_min || p.x[u] > M.v.x_max) continue;
          wkit::IGrMoveTo(M.gx(p.x[u]), M.gy(p.y[u] - p.sigma[u]));
          wkit::IGrLineTo(M.gx(p.x[u]), M.gy(p.y[u] + p.sigma[u]));
        }
      } else if (set_line(st.LineStyle, st.LineWidth)) {
        draw_curve(M, p.x, ys, p.npts, 0.0f, columns);
      }
      reset_line();
      if (static_cast<std::size_t>(i) < S.Ops.Profile_ShowYcal.size() && S.Ops.Profile_ShowYcal[static_cast<std::size_t>(i)] &&
          static_cast<int>(p.y_calc.size()) >= p.npts) {
        wkit::IGrColourN(static_cast<unsigned>(P.PRF_Calc.Colour));
        std::vector<float> calc(p.y_calc.begin(), p.y_calc.begin() + p.npts);
        if (log)
          for (float& v : calc) v = v > 1 ? std::log(v) : 0.0f;
        if (set_line(P.PRF_Calc.LineStyle, P.PRF_Calc.LineWidth)) draw_curve(M, p.x, calc, p.npts, 0.0f, columns);
        reset_line();
      }
      // The excluded points over both curves.
      draw_excluded(P, st, M, p, r, ys, columns);
    }
  }
  wkit::IGrClipOff();
  const auto& p1 = S.ProfilePat.front();
  const std::string var = text::rtrim(p1.scat_var);
  std::string xtitle = !S.Xspace.Plot_XLegend.empty()      ? S.Xspace.Plot_XLegend
                       : !text::strip(p1.legend_x).empty() ? text::strip(p1.legend_x)
                       : var == "TOF"                      ? "TOF (micro-seconds)"
                                                           : "2Theta (degrees)";
  // The first profile's own y legend, unless a profile result is loaded.
  if (P.G2D_Text[2].Position != 1 && !S.ProfilePRFloaded && !text::strip(p1.legend_y).empty())
    S.Xspace.Plot_YLegend = text::rtrim(p1.legend_y.substr(0, std::min<std::size_t>(p1.legend_y.size(), 40)));
  const std::string ytitle = !S.Xspace.Plot_YLegend.empty()      ? S.Xspace.Plot_YLegend
                             : !text::strip(p1.legend_y).empty() ? text::strip(p1.legend_y)
                                                                 : "Intensity (arb. units)";
  draw_axes(P, S.shown_view(), xtitle, ytitle, Plot_Title(S), S.ProfilePRFloaded && P.AxisY_HideNegative);
  Draw_Centre_Target();
  // The frame over everything, two wide.
  wkit::IGrColourN(0);
  wkit::IGrFillPattern(wkit::FillStyle::Outline);
  wkit::line_width(2);
  wkit::IGrRectangle(Area_X0, Area_Y0, Area_X1, Area_Y1);
  wkit::line_width(1);
  // The legend of the profile names, right of the plot, for 32 profiles at most.
  if (P.G2D_Legend.Position != 1 && n <= 32) {
    const float x = P.G2D_Legend.Position == 2 ? 216.0f : P.G2D_Legend.Position == 4 ? 1044.0f : 840.0f;
    // Each key a solid line with the style's marker in the middle, at the legend's font.
    for (int i = 0; i < n; ++i) {
      const auto& st = P.Profile_Styles[static_cast<std::size_t>(i % 12)];
      const float y = (0.8f - 0.02f * static_cast<float>(i)) * Win_Height;
      set_text_style(P.G2D_Legend);
      wkit::IGrColourN(static_cast<unsigned>(st.LineColour));
      wkit::IGrMoveTo(x, y + 4);
      wkit::IGrLineTo(x + 25, y + 4);
      static const int kit_marker[7] = {221, 222, 223, 224, 225, 226, 227};
      wkit::Marker marker = wkit::Marker::Square;
      if (st.MarkerType >= 2 && st.MarkerType <= 8 && wkit::marker_of(kit_marker[st.MarkerType - 2], marker)) {
        wkit::IGrColourN(static_cast<unsigned>(st.MarkerColour));
        wkit::marker_symbols({x + 12.5f}, {y + 4}, marker);
        wkit::IGrColourN(static_cast<unsigned>(st.LineColour));
      }
      wkit::WGrTextString(x + 30, y, text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i)].File_Name));
    }
    wkit::text_style(0);
  }
  // The picture kept for a repaint holds no overlay; the overlay of the
  // editing tools and of HKL Gen follows it in calculation mode.
  if (!wkit::hardcopy_active()) Keep_Window_Picture(Plot_Bitmap, 0);
  if (S.Plot_Mode == "calculation") draw_overlays(S);
  wkit::drawing_hold(false);
}

void Keep_Window_Picture(int& bitmap, int window) {
  if (bitmap) wkit::WBitmapDestroy(bitmap);
  bitmap = 0;
  if (!wkit::WindowSelect(window)) return;
  bitmap = wkit::WBitmapGet();
}

void Repaint_Window(Plot_State& S) {
  if (S.QuickView_Open && S.QV.QV_Bitmap && wkit::WindowSelect(S.QV.QV_Window)) wkit::WBitmapPut(S.QV.QV_Bitmap);
  wkit::WindowSelect(0);
  static const char* const shown[] = {"none", "single", "multi", "multi_log", "graph3d", "graph2dcontour",
                                      "graph2dcontour_log", "graph_2dcontour", "graph_2dcontour_log", "graph3dsurf"};
  const bool calculation = S.Plot_Mode == "calculation";
  if (!calculation && std::find(std::begin(shown), std::end(shown), S.Plot_Mode) == std::end(shown)) return;
  if (Plot_Bitmap) wkit::WBitmapPut(Plot_Bitmap);
  if (calculation && S.nperfiles > 0) draw_overlays(S);
}

}  // namespace cardomex
