// Graduations of both axes, the data-to-window mapping and the frame.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot-classic/engine/engine.h"

namespace cardomex {

namespace {
// Absolute tolerance, in steps, when a quotient is tested for being whole or turned into a number
// of intervals. It keeps a rounding error such as 7.0000000001 from adding an interval or raising
// the step.
constexpr double eps = 1.0e-6;

// Automatic intervals with a typed first or last graduation: the step of the
// automatic rule, counted from the typed graduation, the frame spanning the
// requested limits on the typed side.
void typed_automatic_axis(Axis_Graduations& g, float zmin, float zmax) {
  // Only the step of this result is filled in; its first, last and n stay 0, so the count and the
  // ends are worked out below. For a range that is empty or not finite the step is 1, which keeps
  // the divisions below defined.
  const double step = new_graduations_automatiques(zmin, zmax).step;
  double start = g.auto_first ? 0.0 : g.first, end = 0;
  int n = 1;
  if (!g.auto_first && !g.auto_last) {
    // With both ends typed the count is rounded down, so the last graduation drawn can fall short
    // of the typed one: limits 0 and 95 give step 10, and graduations typed as 0 and 95 give 9
    // intervals ending at 90.
    n = std::max(1, static_cast<int>(std::floor((g.last - g.first) / step + eps)));
    end = start + n * step;
  } else if (!g.auto_first) {
    // Rounded up, so that the last graduation reaches zmax or passes it. With limits 0 to 95 and 2
    // typed as first, step 10 gives ceil(9.3) = 10 intervals and an end at 102, which also becomes
    // the frame's upper limit.
    n = std::max(1, static_cast<int>(std::ceil((zmax - start) / step - eps)));
    end = start + n * step;
  } else {
    end = g.last;
    // Reached only with a typed last graduation, since new_axis handles the case of two automatic
    // ends itself. The count runs backwards from the typed end until the start is at zmin or below
    // it.
    n = std::max(1, static_cast<int>(std::ceil((end - zmin) / step - eps)));
    start = end - n * step;
  }
  g.step = static_cast<float>(step);
  g.intervals = n;
  g.start = static_cast<float>(start);
  g.end = static_cast<float>(end);
  // A typed graduation need not lie on the frame's edge: on its side the axis keeps the requested
  // limit, while on an automatic side it stretches to the computed graduation.
  g.axis_min = g.auto_first ? g.start : zmin;
  g.axis_max = g.auto_last ? g.end : zmax;
}

// Fills step, intervals, start, end and the axis limits of one axis, and expects zmin <= zmax. An
// interval count of zero or less is treated as automatic, so the division by the count further
// down sees only positive values.
void new_axis(Axis_Graduations& g, float zmin, float zmax) {
  if ((g.automatic || g.intervals <= 0) && g.auto_first && g.auto_last) {
    const Auto_Graduations a = graduations_automatiques(zmin, zmax);
    g.step = static_cast<float>(a.step);
    g.intervals = a.n;
    g.start = static_cast<float>(a.first);
    g.end = static_cast<float>(a.last);
    g.axis_min = g.start;
    g.axis_max = g.end;
    return;
  }
  if (g.automatic || g.intervals <= 0) return typed_automatic_axis(g, zmin, zmax);
  // Typed interval count: the span is simply divided, without rounding to a convenient step. From
  // 0 to 100 with 4 intervals the step is 25; with 3 it is 33.33.
  const float start = g.auto_first ? zmin : g.first;
  const float end = g.auto_last ? zmax : g.last;
  g.step = (end - start) / static_cast<float>(g.intervals);
  g.start = start;
  g.end = end;
  g.axis_min = g.auto_first ? g.start : zmin;
  g.axis_max = g.auto_last ? g.end : zmax;
}

}  // namespace

// Takes a tenth of the range and rounds it up to a whole multiple of a power of ten. Truncating
// the exponent gives finer steps than graduations_automatiques: for 0 to 700 the tenth is 70, the
// power 10 and the step 70, where the rounded exponent gives power 100 and step 100.
Auto_Graduations new_graduations_automatiques(double lo, double hi) {
  Auto_Graduations r;
  // Written as !(hi > lo) so that a NaN limit is caught along with equal or reversed limits.
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return r.step = 1, r;
  double step = 0.1 * (hi - lo);
  int e = static_cast<int>(std::trunc(std::log10(step)));
  int k = 0;
  // Small steps are multiplied by ten until their exponent is at least 1; k counts the factors,
  // which are divided out of the result at the end. The bound of 60 ends the loop for extremely
  // small ranges.
  while (e < 1 && k < 60) {
    ++k;
    step *= 10;
    e = static_cast<int>(std::trunc(std::log10(step)));
  }
  const double p = std::pow(10.0, e);
  int m = static_cast<int>(step / p);
  if (std::fabs(m - step / p) > eps) m += 1;
  r.step = m * p / std::pow(10.0, k);
  return r;
}

// Example for 0.23 to 0.91: two scalings by ten give 23 to 91 and a tenth of 6.8, whose exponent
// rounds to 1. The step becomes 10, the first graduation 20 and the last 100 after 8 intervals;
// scaled back, that is step 0.1 from 0.2 to 1.0.
Auto_Graduations graduations_automatiques(double lo, double hi) {
  Auto_Graduations r;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
    r.step = 1, r.n = 1, r.first = lo, r.last = lo + 1;
    return r;
  }
  double step = 0.1 * (hi - lo);
  int e = static_cast<int>(std::lround(std::log10(step)));
  int k = 0;
  while (e < 1 && k < 60) {
    ++k;
    // The limits are scaled as well as the step, because the first graduation is taken from the
    // scaled lower limit.
    lo *= 10;
    hi *= 10;
    step = 0.1 * (hi - lo);
    e = static_cast<int>(std::lround(std::log10(step)));
  }
  const double p = std::pow(10.0, e);
  int m = static_cast<int>(step / p);
  if (std::fabs(m - step / p) > eps) m += 1;
  step = m * p;
  // The first graduation is a multiple of the power of ten, not necessarily of the step: 130 to
  // 430 has step 30 and starts at 130, not at 120.
  const double first = p * std::floor(lo / p);
  // Since first <= lo < hi, at least one interval results. An upper limit that falls exactly on a
  // graduation adds no further one.
  int n = 0;
  while (first + n * step < hi) ++n;
  double last = first + n * step;
  double f = first;
  if (k > 0) {
    const double s = std::pow(10.0, k);
    step /= s, f /= s, last /= s;
  }
  r.step = step, r.n = n, r.first = f, r.last = last;
  return r;
}

std::vector<std::string> graduation_labels(double start, double step, int n, int most, bool nearest) {
  // with a maximum of decimals given, the values as single-precision sums
  const auto value = [&](int j) -> double {
    if (most < 0) return start + j * step;
    return static_cast<float>(static_cast<float>(j) * static_cast<float>(step)) + static_cast<float>(start);
  };
  int dec = 0;
  // One number of decimals is settled over all values before any is printed, so that the labels of
  // an axis agree in form.
  for (int j = 0; j <= n; ++j) dec = std::max(dec, most < 0 ? graduation_decimals(value(j)) : determ_format(value(j), most));
  std::vector<std::string> out;
  for (int j = 0; j <= n; ++j) {
    const double v = value(j);
    char buf[64];
    if (dec == 0) {
      // The integer part, a value a rounding error below a whole number taken as it.
      const double r = std::nearbyint(v);
      // The tolerance is relative above 1 and absolute below it. Without decimals, 2.9999999999
      // reads 3 and 2.7 reads 2, or 3 with `nearest`.
      const double w = nearest || std::fabs(v - r) <= 1e-9 * std::max(1.0, std::fabs(v)) ? r : std::trunc(v);
      std::snprintf(buf, sizeof buf, "%.0f", w);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    }
    std::string s = buf;
    // Drops the sign of a negative zero ("-0.00" becomes "0.00") but leaves "-0.05" alone.
    // axis_graduations relies on this, as it recognises negative Y labels by their leading minus.
    if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
    out.push_back(s);
  }
  return out;
}

// Must run before the frame is drawn, which uses the graduations set here. Reversed zoom limits
// are put in order in local copies only; the stored ones stay as they are.
void new_graduations(Cardomex& c) {
  float x0 = c.zoom_xmin, x1 = c.zoom_xmax, y0 = c.zoom_ymin, y1 = c.zoom_ymax;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  new_axis(c.gx, x0, x1);
  new_axis(c.gy, y0, y1);
  // Window fraction per data unit, taken from the axis limits new_axis has just set, which can be
  // wider than the zoom range. A frame width of 0.8 over 0 to 100 gives 0.008.
  c.gx.scale = c.frame_width / (c.gx.axis_max - c.gx.axis_min);
  c.gy.scale = c.frame_height / (c.gy.axis_max - c.gy.axis_min);
}

namespace {

// Ticks at a position along an axis, pointing into the frame from the sides drawn.
void inward_ticks(const Cardomex& c, rwkit::Target& t, bool x_axis, double pos, double length) {
  // Draws with the pen in use, so the caller selects it first. Window y grows downwards, hence the
  // minus at the bottom edge and the plus at the top.
  const Dialog_State& d = c.dlg;
  if (x_axis) {
    if (d.draw_down_x_line) rwkit::draw_line(t, pos, c.frame_bottom - length, pos, c.frame_bottom);
    if (d.draw_up_x_line) rwkit::draw_line(t, pos, c.frame_top + length, pos, c.frame_top);
  } else {
    if (d.draw_left_y_line) rwkit::draw_line(t, c.frame_left + length, pos, c.frame_left, pos);
    if (d.draw_right_y_line) rwkit::draw_line(t, c.frame_right - length, pos, c.frame_right, pos);
  }
}

// Minor ticks beyond the first and the last major graduation, up to the frame.
void draw_extra_minor_tics(const Cardomex& c, rwkit::Target& t, bool x_axis, double spacing) {
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  if (!(spacing > 0) || g.minor_intervals < 2) return;
  rwkit::new_pen(t, c.frame_color, 0, 0.001 * g.minor_thickness);
  // n is a double so that k / n below is a true fraction; as an integer division it would be 0 for
  // each k.
  const double length = 0.0025 * g.minor_length, n = g.minor_intervals;
  if (x_axis) {
    const double first = c.frame_left + (g.start - c.zoom_xmin) / c.x_width * c.frame_width;
    const double last = c.frame_left + (g.end - c.zoom_xmin) / c.x_width * c.frame_width;
    for (int k = 1; k < g.minor_intervals; ++k)
      if (const double x = first - k / n * spacing; x >= c.frame_left) inward_ticks(c, t, true, x, length);
    for (int k = 1; k < g.minor_intervals; ++k) {
      const double x = last + k / n * spacing;
      if (x > c.frame_right) break;
      inward_ticks(c, t, true, x, length);
    }
  } else {
    // Y positions are measured down from the frame's top, where zoom_ymax lies. Ticks before the
    // first graduation therefore go to larger y, and those after the last to smaller y.
    const double first = c.frame_top - (g.start - c.zoom_ymax) / c.y_height * c.frame_height;
    const double last = c.frame_top - (g.end - c.zoom_ymax) / c.y_height * c.frame_height;
    for (int k = 1; k < g.minor_intervals; ++k) {
      const double y = first + k / n * spacing;
      if (y > c.frame_bottom) break;
      inward_ticks(c, t, false, y, length);
    }
    for (int k = 1; k < g.minor_intervals; ++k) {
      const double y = last - k / n * spacing;
      if (y < c.frame_top) break;
      inward_ticks(c, t, false, y, length);
    }
  }
}

// Major ticks (or grid lines), minor ticks and labels of one axis.  X runs
// from the frame's left edge to the right, Y from its bottom edge upwards.
void axis_graduations(Cardomex& c, rwkit::Target& t, bool x_axis) {
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const auto labels = graduation_labels(g.start, g.step, g.intervals);
  const bool automatic = g.automatic && g.auto_first && g.auto_last;
  const float extent = x_axis ? c.frame_width : c.frame_height;
  const float zmin = x_axis ? c.zoom_xmin : c.zoom_ymin;
  const float range = x_axis ? c.x_width : c.y_height;
  const auto offset = [&](int j) {
    // With everything automatic the axis runs exactly from the first to the last graduation, so
    // equal parts of the frame suffice. Otherwise each value is placed by its distance from the
    // lower zoom limit.
    return automatic ? j * extent / g.intervals : (g.start + j * g.step - zmin) / range * extent;
  };
  const float spacing = g.intervals > 0 ? offset(1) - offset(0) : 0;
  const double origin = x_axis ? c.frame_left : c.frame_bottom, sign = x_axis ? 1.0 : -1.0;
  Font_Spec& f = c.fonts[x_axis ? Font_X_Grad : Font_Y_Grad];
  // The font is created at its first use and its handle kept in the shared font table for later
  // drawings.
  if (!f.handle) f.handle = rwkit::select_font(f.face, f.size, f.italic, f.underline, f.strikeout, f.bold);
  rwkit::use_font(t, f.handle, 0.0);
  // Typed graduations are drawn where they fall, also beyond the frame; the
  // automatic intervals counted from a typed graduation keep to the frame.
  const bool clipped = (g.automatic || g.intervals <= 0) && !(g.auto_first && g.auto_last);
  // The margin of 1e-4 keeps a graduation on the frame's edge from being lost to rounding.
  const auto inside = [&](double pos) {
    if (!clipped) return true;
    return x_axis ? pos >= c.frame_left - 1e-4 && pos <= c.frame_right + 1e-4
                  : pos >= c.frame_top - 1e-4 && pos <= c.frame_bottom + 1e-4;
  };
  for (int j = 0; j <= g.intervals; ++j) {
    const double pos = origin + sign * offset(j);
    // the minor ticks below each graduation after the first
    if (j >= 1 && g.minor_intervals > 1 && g.minor_thickness) {
      // Selected again for each graduation, because the major tick drawn in the previous turn has
      // replaced the pen.
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * g.minor_thickness);
      for (int k = 1; k < g.minor_intervals; ++k)
        if (const double m = pos - sign * (double(k) / g.minor_intervals) * spacing; inside(m))
          inward_ticks(c, t, x_axis, m, 0.0025 * g.minor_length);
    }
    // Comes after the minor ticks on purpose of order: a graduation beyond the frame loses its own
    // tick and label, but the minor ticks before it that still fall inside are drawn.
    if (!inside(pos)) continue;
    if (g.major_thickness) {
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * g.major_thickness);
      if (g.grid && x_axis)
        rwkit::draw_line(t, pos, c.frame_bottom - c.frame_height, pos, c.frame_bottom);
      else if (g.grid)
        rwkit::draw_line(t, c.frame_left + c.frame_width, pos, c.frame_left, pos);
      else
        inward_ticks(c, t, x_axis, pos, 0.0025 * g.major_length);
    }
    const std::string& text = labels[j];
    if (x_axis && c.write_x_graduations) {
      // Shifted left by 0.005 for each character to centre the label approximately: 4 characters
      // move it by 0.02.
      rwkit::write_text(t, text, pos - 0.005 * text.size(), c.frame_bottom + 0.02, c.text_colors[3],
                        rwkit::Transparent);
    } else if (!x_axis && c.write_y_graduations && (text.empty() || text[0] != '-' || c.negative_graduations)) {
      // negative as the label reads: a zero a rounding error below 0 keeps its label
      // on the printer the label's measured width, on screen its characters
      double xt = c.frame_left - 0.02 - text.size() * 0.0005 * f.size;
      int width = 0, page_width = 0, page_height = 0;
      if (c.printing && rwkit::get_text_extent(t, text, width) && rwkit::target_size(t, page_width, page_height) &&
          page_width > 0)
        xt = c.frame_left - 0.01 - static_cast<double>(width) / page_width;
      rwkit::write_text(t, text, xt, pos - 0.015, c.text_colors[4], rwkit::Transparent);
    }
  }
  if (g.minor_intervals > 1 && g.extra_minor && g.minor_thickness) draw_extra_minor_tics(c, t, x_axis, spacing);
}

}  // namespace

void new_trace_cadre(Cardomex& c, rwkit::Target& t) {
  const float L = c.frame_left, R = c.frame_right, T = c.frame_top, B = c.frame_bottom;
  rwkit::new_pen(t, c.frame_color, 0, 0.001 * c.frame_line_thickness);
  // A thickness of 0 leaves out the frame lines only; ticks and labels are still drawn, the ticks
  // on the sides switched on.
  if (c.frame_line_thickness != 0) {
    if (c.dlg.draw_up_x_line) rwkit::draw_line(t, L, T, R, T);
    if (c.dlg.draw_right_y_line) rwkit::draw_line(t, R, T, R, B);
    if (c.dlg.draw_down_x_line) rwkit::draw_line(t, R, B, L, B);
    if (c.dlg.draw_left_y_line) rwkit::draw_line(t, L, B, L, T);
  }
  axis_graduations(c, t, true);
  axis_graduations(c, t, false);
}

void test_min_max(float& lo, float& hi, float dlo, float dhi) {
  // Limits that overlap the data even partly are kept. The width test follows, so that data of a
  // single value, just taken over as limits, is widened too: 10 and 10 become 9.5 and 10.5.
  if ((lo < dlo && hi < dlo) || (lo > dhi && hi > dhi)) lo = dlo, hi = dhi;
  if (std::fabs(hi - lo) < 1e-4f) {
    // about zero one unit each side, else 0.95 and 1.05 of each limit, in
    // ascending order (negative limits come out the other way round)
    if (std::fabs(lo) < 1e-4f && std::fabs(hi) < 1e-4f) {
      lo -= 1.0f, hi += 1.0f;
    } else {
      lo *= 0.95f, hi *= 1.05f;
      if (lo > hi) std::swap(lo, hi);
    }
  }
}

}  // namespace cardomex
