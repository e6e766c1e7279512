// Presentation graphics: line and marker plots in plot units, with the
// plotting area's frame, axes with ticks and numbers, and titles.  The area
// and the plot units are the kit's own (one set, whichever window or bitmap
// is drawn on); they map onto the graphics units of the selected one.
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include "kits/wkit/kit_state.h"
#include "kits/wkit/present_state.h"

namespace wkit {

using namespace detail;

namespace detail {

// One object for the whole program, built at the first call. It is only ever assigned to, so a
// reference to it stays good while its values change.
Presentation& pg() {
  static Presentation p;
  return p;
}

// Styles are made on demand: asking for set 3 first also makes sets 1 and 2, and a set below 1
// counts as 1. The reference holds only until the list grows or is cleared, so drawing code takes
// a copy.
SetStyle& set_style(int set) {
  // The kit's default colours of sets never styled.
  static const unsigned colours[] = {0x000000, 0x0000ff, 0xff0000, 0x008000, 0x00a0ff, 0x800080,
                                     0x808000, 0x004080, 0xff00ff, 0x008080, 0x404040, 0x00c000};
  std::vector<SetStyle>& styles = pg().styles;
  const std::size_t i = std::size_t(std::max(set, 1) - 1);
  while (styles.size() <= i) {
    SetStyle s;
    // The colour follows from the place in the list and starts again after twelve, so set 13 gets
    // the colour of set 1.
    s.colour = s.marker_colour = colours[styles.size() % 12];
    styles.push_back(s);
  }
  return styles[i];
}

// The area is stored as fractions of the selected frame and worked out anew at each call, so it
// follows a change of window or units. With a frame from 0 to 200 across and ax1 at 0.25, l is 50.
// Where the frame's units run backwards, r - l is negative, which is why callers that need a size
// take the absolute value.
void area_units(float& l, float& b, float& r, float& t) {
  const Frame* f = selected_frame();
  const Frame none;
  if (!f) f = &none;
  const Presentation& p = pg();
  l = f->ux1 + p.ax1 * (f->ux2 - f->ux1);
  r = f->ux1 + p.ax2 * (f->ux2 - f->ux1);
  b = f->uy1 + p.ay1 * (f->uy2 - f->uy1);
  t = f->uy1 + p.ay2 * (f->uy2 - f->uy1);
}

// Each value becomes a fraction of its plot range, then a place in the area. With plot units 0 to
// 10 and an area from 50 to 150, x = 4 gives 0.4 and so 90. Nothing is clipped: values outside the
// range land outside the area.
void plot_to_graphics(float x, float y, float& gx, float& gy) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  const Presentation& p = pg();
  const auto along = [](float v, float lo, float hi, bool log) {
    if (!log) return (v - lo) / (hi - lo);
    // The negated tests also catch a NaN. The result is then NaN, which pg_error_bars and
    // pg_histogram look for to leave a point out.
    if (!(v > 0) || !(lo > 0) || !(hi > 0)) return std::numeric_limits<float>::quiet_NaN();
    // On a range from 1 to 1000 the value 10 lies a third of the way along.
    return float((std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)));
  };
  gx = l + (r - l) * along(x, p.x1, p.x2, p.log_x);
  gy = b + (t - b) * along(y, p.y1, p.y2, p.log_y);
}

}  // namespace detail

namespace {

// The signed width of the frame, so that offsets taken as a part of it follow the direction of the
// units. It is 1 with nothing selected.
float x_range() {
  const Frame* f = selected_frame();
  return f ? f->ux2 - f->ux1 : 1;
}
float y_range() {
  const Frame* f = selected_frame();
  return f ? f->uy2 - f->uy1 : 1;
}

void to_graphics(const std::vector<float>& x, const std::vector<float>& y, std::vector<float>& gx,
                 std::vector<float>& gy) {
  gx.resize(x.size());
  gy.resize(y.size());
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) IPgUnitsToGrUnits(x[i], y[i], gx[i], gy[i]);
}

// Tick values of an axis: steps of 1, 2 or 5 times a power of ten, about six.
std::vector<double> axis_ticks(double lo, double hi, double& step) {
  std::vector<double> t;
  step = 1;
  // An empty, descending or non-finite range gives no ticks and leaves the step at 1. The
  // logarithm below needs a positive width.
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return t;
  const double raw = (hi - lo) / 6;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  const double f = raw / p;
  // For 0 to 10, raw is 1.67, p is 1 and f is 1.67, so the step is 2 and the ticks are 0, 2, 4, 6,
  // 8 and 10.
  step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p;
  // Adding the step again and again gathers rounding errors: the slack on hi keeps the last tick,
  // and a value close to nought is set to 0 so that no stray digits or minus sign are printed.
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) t.push_back(std::abs(v) < step * 1e-9 ? 0 : v);
  return t;
}

// Decades of a log axis.
std::vector<double> decade_ticks(double lo, double hi) {
  std::vector<double> t;
  if (!(lo > 0) || !(hi > 0)) return t;
  if (lo > hi) std::swap(lo, hi);
  // The small margins keep a range end that is itself a power of ten when its logarithm is
  // slightly off. A range from 2 to 5000 gives 10, 100 and 1000.
  for (int e = int(std::ceil(std::log10(lo) - 1e-9)); e <= int(std::floor(std::log10(hi) + 1e-9)); ++e)
    t.push_back(std::pow(10.0, e));
  return t;
}

std::vector<double> ticks_of(double lo, double hi, bool log, double& step) {
  step = 1;
  return log ? decade_ticks(lo, hi) : axis_ticks(lo, hi, step);
}

// Ticks of axis a (0 x, 1 y, 2 z): the caller's values inside the axis;
// else the kit's own.
std::vector<double> scale_ticks(int a, double lo, double hi, bool log, double& step) {
  const std::vector<double>& user = pg().user_ticks[a];
  if (user.empty()) return ticks_of(lo, hi, log, step);
  if (lo > hi) std::swap(lo, hi);
  // The slack lets a tick on the very end of the axis pass, although its value may differ from the
  // end in the last digits of a float.
  const double slack = 1e-6 * std::max(hi - lo, std::abs(hi));
  std::vector<double> t;
  for (double v : user)
    if (v >= lo - slack && v <= hi + slack && (!log || v > 0)) t.push_back(v);
  // Decimals: those of the smallest gap and one more, fewer when the
  // values need fewer (float values: six significant digits).
  std::vector<double> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  // The smallest distance between neighbours in sorted order. Gaps within the slack count as
  // duplicates and would otherwise ask for needless decimals.
  double gap = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i)
    if (const double g = sorted[i] - sorted[i - 1]; g > slack && (gap == 0 || g < gap)) gap = g;
  int most = 6;
  // A gap of 0.25 allows two decimals and a gap of 5 allows one. With a single value there is no
  // gap and the limit stays at 6.
  if (gap > 0) most = std::clamp(1 + (gap >= 1 ? 0 : int(std::ceil(-std::log10(gap) - 1e-4))), 0, 6);
  // True when rounding to that many decimals changes none of the kept ticks noticeably.
  const auto shown = [&](int decimals) {
    const double f = std::pow(10.0, decimals);
    for (double v : t)
      if (std::abs(v - std::round(v * f) / f) > 1e-6 * std::max(std::abs(v), 1.0)) return false;
    return true;
  };
  // Ticks at 0, 0.5 and 1 have a limit of two decimals: none would turn 0.5 into 1, one is enough,
  // so d ends at 1.
  int d = 0;
  while (d < most && !shown(d)) ++d;
  // The step carries the number of decimals to tick_text, which reads d back from 10 to the power
  // -d. It is not the distance between the caller's ticks.
  step = std::pow(10.0, -d);
  return t;
}

// A tick's number: `fixed` decimals when set, else as many as the step needs
// (log axes: the shortest form).
std::string tick_text(double v, double step, bool log, int fixed) {
  char b[48];
  // 0 stands for "not set", so a stored 0 leaves the choice of decimals to the step.
  if (fixed > 0) {
    std::snprintf(b, sizeof b, "%.*f", fixed, v);
  } else if (log) {
    std::snprintf(b, sizeof b, "%g", v);
  } else {
    // A step of 0.2 gives one decimal and 0.05 gives two. The small margin stops rounding in the
    // logarithm of 0.01 from adding a third.
    const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
  }
  return b;
}

// A number turned by its axis's label angle: its end at the anchor when
// turned anticlockwise, its start when clockwise, hanging below the anchor.
bool turned_number(float x, float y, const std::string& text, float angle, bool y_axis) {
  // The text angle is shared with all other text, so it is put back after drawing, whether or not
  // that worked.
  const float keep = text_angle();
  text_angle(angle);
  const TextAlign a = y_axis || angle > 0 ? TextAlign::Right : TextAlign::Left;
  const bool ok = text_at(x, y, text, a, y_axis || std::abs(angle) >= 60 ? VAlign::Centre : VAlign::Top);
  text_angle(keep);
  return ok;
}

}  // namespace

bool IPgArea(float x1, float y1, float x2, float y2) {
  // A NaN fails both comparisons and is refused with the values out of range. On failure the area
  // stays as it was.
  const auto fraction = [](float v) { return v >= 0 && v <= 1; };
  if (!fraction(x1) || !fraction(x2) || !fraction(y1) || !fraction(y2) || x1 >= x2 || y1 >= y2) {
    set_error("IPgArea: not an area within 0 to 1 with x1 < x2 and y1 < y2");
    return false;
  }
  Presentation& p = pg();
  p.ax1 = x1, p.ay1 = y1, p.ax2 = x2, p.ay2 = y2;
  return true;
}

void pg_area(float& x1, float& y1, float& x2, float& y2) {
  const Presentation& p = pg();
  x1 = p.ax1, y1 = p.ay1, x2 = p.ax2, y2 = p.ay2;
}

// Descending ranges are allowed and turn the axis round. Unlike IPgArea, a refused call does
// change the state, to 0 to 1 on both axes. The log flags are left alone, so call pg_log_axes
// after this: it checks the range in force at the time.
bool IPgUnits(float x1, float y1, float x2, float y2) {
  Presentation& p = pg();
  const bool finite = std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2);
  if (!finite || x1 == x2 || y1 == y2) {
    p.x1 = p.y1 = 0, p.x2 = p.y2 = 1;
    set_error("IPgUnits: a range with equal ends or not a number; the plot units are 0 to 1");
    return false;
  }
  p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
  return true;
}

void IPgUnitsToGrUnits(float x, float y, float& gx, float& gy) { plot_to_graphics(x, y, gx, gy); }

void IPgUnitsFromGrUnits(float gx, float gy, float& x, float& y) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  const Presentation& p = pg();
  // The inverse of the mapping in plot_to_graphics: on a log range from 1 to 1000, a third of the
  // way along gives 10 again.
  const auto back = [](float f, float lo, float hi, bool log) {
    if (!log) return lo + f * (hi - lo);
    return float(std::pow(10.0, std::log10(lo) + f * (std::log10(hi) - std::log10(lo))));
  };
  x = back((gx - l) / (r - l), p.x1, p.x2, p.log_x);
  y = back((gy - b) / (t - b), p.y1, p.y2, p.log_y);
}

bool IPgMarkerPlot(const std::vector<float>& x, const std::vector<float>& y) {
  if (x.size() != y.size()) return set_error("IPgMarkerPlot: x and y differ in length"), false;
  std::vector<float> gx, gy;
  to_graphics(x, y, gx, gy);
  return character_markers(gx, gy);
}

bool IPgLinePlot(const std::vector<float>& x, const std::vector<float>& y) {
  if (x.size() != y.size()) return set_error("IPgLinePlot: x and y differ in length"), false;
  std::vector<float> gx, gy;
  to_graphics(x, y, gx, gy);
  return IGrPolyLine(gx, gy);
}

bool IPgBorder() {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  // The rectangle is drawn with the current fill, so outline is set for it and the caller's fill
  // put back even when drawing fails.
  const FillStyle was = fill_style();
  IGrFillPattern(FillStyle::Outline);
  const bool ok = IGrRectangle(l, b, r, t);
  IGrFillPattern(was);
  return ok;
}

namespace {

// Ticks inside the frame and their numbers outside it along the bottom (x)
// or the left (y).
bool draw_axis(bool x_axis, bool ticks, bool numbers) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  const Presentation& p = pg();
  const float ch = char_height_units();
  // Each drawing call stands before "&& ok", so one failure is remembered while the remaining
  // ticks are still drawn.
  bool ok = true;
  double step = 1;
  if (x_axis) {
    for (double v : scale_ticks(0, p.x1, p.x2, p.log_x, step)) {
      float gx = 0, gy = 0;
      // Only gx is used; the tick's foot is the area's lower edge b. The y branch likewise uses
      // only gy.
      IPgUnitsToGrUnits(static_cast<float>(v), p.y1, gx, gy);
      if (ticks) ok = IGrMoveTo(gx, b) && IGrLineTo(gx, b + 0.012f * y_range()) && ok;
      const std::string n = tick_text(v, step, p.log_x, p.decimals[0]);
      // An angle of 0 takes the plain level text below; other angles go through turned_number,
      // which picks the alignment from the angle.
      if (numbers && p.label_angle[0] != 0)
        ok = turned_number(gx, b - 0.012f * y_range(), n, p.label_angle[0], false) && ok;
      else if (numbers) ok = WGrTextString(gx, b - 0.008f * y_range() - 0.8f * ch, n, TextAlign::Centre) && ok;
    }
  } else {
    for (double v : scale_ticks(1, p.y1, p.y2, p.log_y, step)) {
      float gx = 0, gy = 0;
      IPgUnitsToGrUnits(p.x1, static_cast<float>(v), gx, gy);
      if (ticks) ok = IGrMoveTo(l, gy) && IGrLineTo(l + 0.008f * x_range(), gy) && ok;
      const std::string n = tick_text(v, step, p.log_y, p.decimals[1]);
      if (numbers && p.label_angle[1] != 0)
        ok = turned_number(l - 0.006f * x_range(), gy, n, p.label_angle[1], true) && ok;
      else if (numbers) ok = WGrTextString(l - 0.006f * x_range(), gy - 0.25f * ch, n, TextAlign::Right) && ok;
    }
  }
  return ok;
}

bool scale_options(const char* what, const std::string& options, bool& ticks, bool& numbers) {
  // Options are letters in either case and any order, with blanks skipped: "TN" asks for both. An
  // empty string asks for neither and still succeeds. Callers test the result first, so an unknown
  // letter draws nothing.
  ticks = numbers = false;
  for (char c : options) {
    if (c == 'T' || c == 't') ticks = true;
    else if (c == 'N' || c == 'n') numbers = true;
    else if (c != ' ') return set_error(std::string(what) + ": no scale option \"" + c + "\""), false;
  }
  return true;
}

}  // namespace

// The y axis is drawn only when the x axis succeeded.
bool IPgAxes() { return draw_axis(true, true, true) && draw_axis(false, true, true); }

bool pg_scale_x(const std::string& options) {
  bool ticks = false, numbers = false;
  return scale_options("pg_scale_x", options, ticks, numbers) && draw_axis(true, ticks, numbers);
}

bool pg_scale_y(const std::string& options) {
  bool ticks = false, numbers = false;
  return scale_options("pg_scale_y", options, ticks, numbers) && draw_axis(false, ticks, numbers);
}

bool pg_number_format(ScaleAxis axis, int notation, int decimals) {
  // Axes count from 1, the per-axis arrays from 0. The test below keeps a cast value from indexing
  // outside them.
  const int a = int(axis) - 1;
  if (a < 0 || a > 2) return set_error("pg_number_format: no scale axis " + std::to_string(int(axis))), false;
  if (notation != 0) return set_error("pg_number_format: no number notation " + std::to_string(notation)), false;
  if (decimals < 0 || decimals > 9)
    return set_error("pg_number_format: " + std::to_string(decimals) + " decimals (0 to 9)"), false;
  // 0 returns the axis to the automatic choice made in tick_text.
  pg().decimals[a] = decimals;
  return true;
}

bool pg_label_angle(ScaleAxis axis, float degrees) {
  const int a = int(axis) - 1;
  if (a < 0 || a > 2) return set_error("pg_label_angle: no scale axis " + std::to_string(int(axis))), false;
  if (!std::isfinite(degrees)) return set_error("pg_label_angle: the angle is not a number"), false;
  // The remainder keeps its sign: -450 becomes -90, and a full turn becomes 0, which counts as
  // level.
  pg().label_angle[a] = std::fmod(degrees, 360.0f);
  return true;
}

bool pg_user_ticks(ScaleAxis axis, const std::vector<float>& values) {
  const int a = int(axis) - 1;
  if (a < 0 || a > 2) return set_error("pg_user_ticks: no scale axis " + std::to_string(int(axis))), false;
  // All values are tested before anything is stored, so a bad one leaves the earlier ticks in
  // force. An empty list brings back the kit's own ticks.
  for (float v : values)
    if (!std::isfinite(v)) return set_error("pg_user_ticks: a tick value is not a number"), false;
  pg().user_ticks[a].assign(values.begin(), values.end());
  return true;
}

namespace {

// The edge of the 3-D box an axis's scale is drawn on: the fixed coordinates
// of the other two axes (fx, fy) and the axis's range.
void edge_3d(ScaleAxis axis, float& fx, float& fy, double& lo, double& hi) {
  const Presentation& p = pg();
  // The edge: two corners of the box along the axis, the other two
  // coordinates fixed.
  const float xs[2] = {p.x1, p.x2}, ys[2] = {p.y1, p.y2};
  double sx = 0, sy = 0, d0 = 0, d1 = 0;
  fx = p.x1, fy = p.y1;
  if (axis == ScaleAxis::X) {
    // The two floor edges along x are compared at their midpoints. Depth grows towards the viewer,
    // so the nearer edge carries the scale, and a tie goes to y1. The y axis is treated alike; sx
    // and sy are not used here.
    view_of(0.5f * (p.x1 + p.x2), p.y1, p.z1, sx, sy, d0);
    view_of(0.5f * (p.x1 + p.x2), p.y2, p.z1, sx, sy, d1);
    fy = d1 > d0 ? p.y2 : p.y1;
  } else if (axis == ScaleAxis::Y) {
    view_of(p.x1, 0.5f * (p.y1 + p.y2), p.z1, sx, sy, d0);
    view_of(p.x2, 0.5f * (p.y1 + p.y2), p.z1, sx, sy, d1);
    fx = d1 > d0 ? p.x2 : p.x1;
  } else {
    // The z scale stands on the upright edge farthest left on the screen. Bit 0 of k picks the x
    // side and bit 1 the y side.
    double best = 1e30;
    for (int k = 0; k < 4; ++k) {
      double cx = 0, cy = 0, d = 0;
      view_of(xs[k & 1], ys[k >> 1], p.z1, cx, cy, d);
      if (cx < best) best = cx, fx = xs[k & 1], fy = ys[k >> 1];
    }
  }
  lo = axis == ScaleAxis::X ? p.x1 : axis == ScaleAxis::Y ? p.y1 : p.z1;
  hi = axis == ScaleAxis::X ? p.x2 : axis == ScaleAxis::Y ? p.y2 : p.z2;
}

// A point of an axis's edge at value t in graphics units, and the outward
// direction there in units of the area's width and height.
bool on_edge_3d(ScaleAxis axis, float fx, float fy, double t, float& gx, float& gy, double& ox, double& oy) {
  const Presentation& p = pg();
  const float v = float(t);
  const bool ok = axis == ScaleAxis::X   ? pg_project(v, fy, p.z1, gx, gy)
                  : axis == ScaleAxis::Y ? pg_project(fx, v, p.z1, gx, gy)
                                         : pg_project(fx, fy, v, gx, gy);
  if (!ok) return false;
  // Outwards on the screen: from the projected middle of the box.
  float cx = 0, cy = 0;
  // The reference point is the middle of the floor for x and y, whose scales lie on the floor, and
  // the middle of the whole box for z.
  pg_project(0.5f * (p.x1 + p.x2), 0.5f * (p.y1 + p.y2), axis == ScaleAxis::Z ? 0.5f * (p.z1 + p.z2) : p.z1, cx, cy);
  float ml = 0, mb = 0, mr = 0, mt = 0;
  area_units(ml, mb, mr, mt);
  const float w = std::abs(mr - ml), h = std::abs(mt - mb);
  // Dividing by the area's size makes the two directions comparable when their units differ.
  // Offsets of 30 in a width of 100 and -20 in a height of 50 give 0.3 and -0.4, after scaling to
  // length one 0.6 and -0.8.
  ox = (gx - cx) / w, oy = (gy - cy) / h;
  // The z scale's ticks and numbers go straight left, whatever the view.
  if (axis == ScaleAxis::Z) ox = -1, oy = 0;
  const double len = std::hypot(ox, oy);
  // A point that falls on the reference has no direction; it stays at zero and its tick has no
  // length.
  if (len > 0) ox /= len, oy /= len;
  return true;
}

}  // namespace

bool pg_scale_3d(ScaleAxis axis, const std::string& options) {
  bool ticks = false, numbers = false;
  if (!scale_options("pg_scale_3d", options, ticks, numbers)) return false;
  const int a = int(axis) - 1;
  if (a < 0 || a > 2) return set_error("pg_scale_3d: no scale axis " + std::to_string(int(axis))), false;
  const Presentation& p = pg();
  float fx = p.x1, fy = p.y1;
  double lo = 0, hi = 0;
  edge_3d(axis, fx, fy, lo, hi);
  float ml = 0, mb = 0, mr = 0, mt = 0;
  area_units(ml, mb, mr, mt);
  const float w = std::abs(mr - ml), h = std::abs(mt - mb);
  double step = 1;
  bool ok = true;
  // The 3-D view maps all axes linearly, so the log flags play no part here.
  for (double v : scale_ticks(a, lo, hi, false, step)) {
    float gx = 0, gy = 0;
    double ox = 0, oy = 0;
    // A value that cannot be projected is left out without counting as a failure.
    if (!on_edge_3d(axis, fx, fy, v, gx, gy, ox, oy)) continue;
    const float tx = gx + float(0.025 * ox) * w, ty = gy + float(0.025 * oy) * h;
    if (ticks) ok = IGrMoveTo(gx, gy) && IGrLineTo(tx, ty) && ok;
    if (numbers) {
      const std::string n = tick_text(v, step, false, p.decimals[a]);
      // Numbers start farther out (0.04) than the ticks end (0.025), which leaves a gap between
      // them.
      const float nx = gx + float(0.04 * ox) * w, ny = gy + float(0.04 * oy) * h;
      const float keep = text_angle();
      text_angle(p.label_angle[a]);
      // The text grows away from the box: for an outward direction of 0.6 and -0.8 it starts at
      // the anchor and hangs below it. Between -0.3 and 0.3 it is centred.
      const TextAlign al = ox < -0.3 ? TextAlign::Right : ox > 0.3 ? TextAlign::Left : TextAlign::Centre;
      ok = text_at(nx, ny, n, al, oy < -0.3 ? VAlign::Top : oy > 0.3 ? VAlign::Bottom : VAlign::Centre) && ok;
      text_angle(keep);
    }
  }
  return ok;
}

namespace {
// An axis title of the 3-D view beyond its numbers; a turned one is centred
// on its anchor, a level one aligned away from the box.
bool title_3d(ScaleAxis axis, const std::string& text, float position, float degrees) {
  const int a = int(axis) - 1;
  if (a < 0 || a > 2) return set_error("pg_title_3d: no scale axis " + std::to_string(int(axis))), false;
  if (!std::isfinite(position)) return set_error("pg_title_3d: the position is not a number"), false;
  float fx = 0, fy = 0;
  double lo = 0, hi = 0;
  edge_3d(axis, fx, fy, lo, hi);
  float gx = 0, gy = 0;
  double ox = 0, oy = 0;
  // The position is a fraction from the axis's first value (0) to its last (1). It is not limited,
  // so other values lie on the extended edge.
  if (!on_edge_3d(axis, fx, fy, lo + position * (hi - lo), gx, gy, ox, oy)) return false;
  float ml = 0, mb = 0, mr = 0, mt = 0;
  area_units(ml, mb, mr, mt);
  const float w = std::abs(mr - ml), h = std::abs(mt - mb);
  // Beyond the numbers: their gap and about four characters.
  const float ch = char_height_units();
  const float tx = gx + float(0.04 * ox) * w + float(ox) * 4.5f * ch, ty = gy + float(0.04 * oy) * h + float(oy) * 2.2f * ch;
  if (degrees != 0) {
    const float keep = text_angle();
    text_angle(degrees);
    const bool ok = text_at(tx, ty, text, TextAlign::Centre, VAlign::Centre);
    text_angle(keep);
    return ok;
  }
  const TextAlign al = ox < -0.3 ? TextAlign::Right : ox > 0.3 ? TextAlign::Left : TextAlign::Centre;
  // A level title is kept within the picture's width.
  float x = tx, tw = 0, th = 0;
  if (const Frame* f = selected_frame(); f && text_extent(text, tw, th)) {
    const float m = 0.005f * std::abs(f->ux2 - f->ux1);
    const float lo = std::min(f->ux1, f->ux2) + m, hi = std::max(f->ux1, f->ux2) - m;
    // The left end of the text, worked out from the alignment so that one pair of tests serves all
    // three.
    const float start = al == TextAlign::Right ? x - tw : al == TextAlign::Centre ? x - 0.5f * tw : x;
    // With limits 0 and 100, a text 50 wide starting at 70 would end at 120 and moves left by 20.
    // The move never takes the start past the left limit, so a title wider than the picture runs
    // over on the right.
    if (start < lo) x += lo - start;
    else if (start + tw > hi) x -= std::min(start + tw - hi, start - lo);
  }
  return text_at(x, ty, text, al, oy < -0.3 ? VAlign::Top : oy > 0.3 ? VAlign::Bottom : VAlign::Centre);
}
}  // namespace

bool pg_title_3d(ScaleAxis axis, const std::string& text, float position) {
  return title_3d(axis, text, position, 0);
}

bool pg_title_3d(ScaleAxis axis, const std::string& text, const std::string& code) {
  std::string c = code;
  while (!c.empty() && c.back() == ' ') c.pop_back();
  if (c == "--") return true;  // no title
  const bool place = c.empty() || c[0] == 'T' || c[0] == 'C' || c[0] == 'B';
  // A code is a place letter and then an optional turn: "TV" gives position 1 and 90 degrees, "B9"
  // position 0 and -90. An empty code, like "C", means the middle and level. Trailing blanks were
  // dropped above, so padded codes work.
  const bool turn = c.size() < 2 || ((c[1] == 'V' || c[1] == 'R' || c[1] == '9') && c.size() == 2);
  if (!place || !turn) return set_error("pg_title_3d: no title code \"" + code + "\""), false;
  const float position = c.empty() || c[0] == 'C' ? 0.5f : c[0] == 'T' ? 1.0f : 0.0f;
  const float deg = c.size() < 2 || c[1] == 'R' ? 0.0f : c[1] == 'V' ? 90.0f : -90.0f;
  return title_3d(axis, text, position, deg);
}

bool IPgXTitle(const std::string& title) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  // Lower than the numbers of draw_axis, which sit 0.8 character heights down, so the title clears
  // them.
  return WGrTextString(r, b - 0.008f * y_range() - 1.9f * char_height_units(), title, TextAlign::Right);
}

bool IPgYTitle(const std::string& title) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  return WGrTextString(l - 0.1f * x_range(), t, title, TextAlign::Right, true);
}

bool IPgTitle(const std::string& title) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  return WGrTextString(r, t + 0.4f * char_height_units(), title, TextAlign::Right);
}

}  // namespace wkit
