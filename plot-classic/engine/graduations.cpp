// Graduations of both axes, the data-to-window mapping and the frame.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "plot-classic/engine/engine.h"

namespace cardomex {

namespace {
constexpr double eps = 1.0e-6;

void new_axis(Axis_Graduations& g, float zmin, float zmax) {
  if (g.automatic || g.intervals <= 0) {
    const Auto_Graduations a = graduations_automatiques(zmin, zmax);
    g.step = static_cast<float>(a.step);
    g.intervals = a.n;
    g.start = static_cast<float>(a.first);
    g.end = static_cast<float>(a.last);
    g.axis_min = g.start;
    g.axis_max = g.end;
    return;
  }
  const float start = g.auto_first ? zmin : g.first;
  const float end = g.auto_last ? zmax : g.last;
  g.step = (end - start) / static_cast<float>(g.intervals);
  g.start = start;
  g.end = end;
  g.axis_min = g.auto_first ? g.start : zmin;
  g.axis_max = g.auto_last ? g.end : zmax;
}

}  // namespace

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
    lo *= 10;
    hi *= 10;
    step = 0.1 * (hi - lo);
    e = static_cast<int>(std::lround(std::log10(step)));
  }
  const double p = std::pow(10.0, e);
  int m = static_cast<int>(step / p);
  if (std::fabs(m - step / p) > eps) m += 1;
  step = m * p;
  const double first = p * std::floor(lo / p);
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

std::vector<std::string> graduation_labels(double start, double step, int n) {
  int dec = 0;
  for (int j = 0; j <= n; ++j) dec = std::max(dec, determ_format(start + j * step));
  std::vector<std::string> out;
  for (int j = 0; j <= n; ++j) {
    const double v = start + j * step;
    char buf[64];
    if (dec == 0) {
      // The integer part, a value a rounding error below a whole number taken as it.
      const double r = std::nearbyint(v);
      const double w = std::fabs(v - r) <= 1e-9 * std::max(1.0, std::fabs(v)) ? r : std::trunc(v);
      std::snprintf(buf, sizeof buf, "%.0f", w);
    } else {
      std::snprintf(buf, sizeof buf, "%.*f", dec, v);
    }
    std::string s = buf;
    if (s == "-0" || (s.rfind("-0.", 0) == 0 && s.find_first_not_of("-0.") == std::string::npos)) s.erase(0, 1);
    out.push_back(s);
  }
  return out;
}

void new_graduations(Cardomex& c) {
  float x0 = c.zoom_xmin, x1 = c.zoom_xmax, y0 = c.zoom_ymin, y1 = c.zoom_ymax;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  new_axis(c.gx, x0, x1);
  new_axis(c.gy, y0, y1);
  c.gx.scale = c.frame_width / (c.gx.axis_max - c.gx.axis_min);
  c.gy.scale = c.frame_height / (c.gy.axis_max - c.gy.axis_min);
}

void new_trace_cadre(Cardomex& c, rwkit::Target& t) {
  const float L = c.frame_left, R = c.frame_right, T = c.frame_top, B = c.frame_bottom;
  rwkit::new_pen(t, c.frame_color, 0, 0.001 * c.frame_line_thickness);
  if (c.frame_line_thickness != 0) {
    rwkit::draw_line(t, L, T, R, T);
    rwkit::draw_line(t, R, T, R, B);
    rwkit::draw_line(t, R, B, L, B);
    rwkit::draw_line(t, L, B, L, T);
  }
  const auto font = [&](int k) {
    Font_Spec& f = c.fonts[k];
    if (!f.handle) f.handle = rwkit::select_font(f.face, f.size, f.italic, f.underline, f.strikeout, f.bold);
    return f.handle;
  };
  // X axis
  const Axis_Graduations& gx = c.gx;
  const auto xl = graduation_labels(gx.start, gx.step, gx.intervals);
  const bool xauto = gx.automatic && gx.auto_first && gx.auto_last;
  const auto x_off = [&](int j) {
    return xauto ? j * c.frame_width / gx.intervals
                 : (gx.start + j * gx.step - c.zoom_xmin) / c.view_x_range * c.frame_width;
  };
  const float xspacing = gx.intervals > 0 ? x_off(1) - x_off(0) : 0;
  rwkit::use_font(t, font(Font_X_Grad), 0.0);
  for (int j = 0; j <= gx.intervals; ++j) {
    const float x = L + x_off(j);
    if (x < L - 1e-4f || x > R + 1e-4f) continue;
    if (gx.major_thickness) {
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * gx.major_thickness);
      if (gx.grid) {
        rwkit::draw_line(t, x, B - c.frame_height, x, B);
      } else {
        rwkit::draw_line(t, x, B, x, B - 0.0025 * gx.major_length);
        rwkit::draw_line(t, x, T, x, T + 0.0025 * gx.major_length);
      }
    }
    if (j >= 1 && gx.minor_intervals > 1 && gx.minor_thickness) {
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * gx.minor_thickness);
      for (int k = 1; k < gx.minor_intervals; ++k) {
        const double xk = x - (double(k) / gx.minor_intervals) * xspacing;
        rwkit::draw_line(t, xk, B, xk, B - 0.0025 * gx.minor_length);
        rwkit::draw_line(t, xk, T, xk, T + 0.0025 * gx.minor_length);
      }
    }
    if (c.write_x_labels)
      rwkit::write_text(t, xl[j], x - 0.005 * xl[j].size(), B + 0.02, c.text_colors[3], rwkit::Transparent);
  }
  // Y axis
  const Axis_Graduations& gy = c.gy;
  const auto yl = graduation_labels(gy.start, gy.step, gy.intervals);
  const bool yauto = gy.automatic && gy.auto_first && gy.auto_last;
  const auto y_off = [&](int j) {
    return yauto ? j * c.frame_height / gy.intervals
                 : (gy.start + j * gy.step - c.zoom_ymin) / c.view_y_range * c.frame_height;
  };
  const float yspacing = gy.intervals > 0 ? y_off(1) - y_off(0) : 0;
  rwkit::use_font(t, font(Font_Y_Grad), 0.0);
  for (int j = 0; j <= gy.intervals; ++j) {
    const float y = B - y_off(j);
    if (y < T - 1e-4f || y > B + 1e-4f) continue;
    if (gy.major_thickness) {
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * gy.major_thickness);
      if (gy.grid) {
        rwkit::draw_line(t, L + c.frame_width, y, L, y);
      } else {
        rwkit::draw_line(t, L, y, L + 0.0025 * gy.major_length, y);
        rwkit::draw_line(t, R, y, R - 0.0025 * gy.major_length, y);
      }
    }
    if (j >= 1 && gy.minor_intervals > 1 && gy.minor_thickness) {
      rwkit::new_pen(t, c.frame_color, 0, 0.001 * gy.minor_thickness);
      for (int k = 1; k < gy.minor_intervals; ++k) {
        const double yk = y + (double(k) / gy.minor_intervals) * yspacing;
        rwkit::draw_line(t, L, yk, L + 0.0025 * gy.minor_length, yk);
        rwkit::draw_line(t, R, yk, R - 0.0025 * gy.minor_length, yk);
      }
    }
    const double v = gy.start + j * gy.step;
    if (c.write_y_labels && (v >= 0 || c.write_y_negative_graduations)) {
      const double xt = L - 0.02 - yl[j].size() * 0.0005 * c.fonts[Font_Y_Grad].size;
      rwkit::write_text(t, yl[j], xt, y - 0.015, c.text_colors[4], rwkit::Transparent);
    }
  }
}

void test_min_max(float& lo, float& hi, float dlo, float dhi) {
  if ((lo < dlo && hi < dlo) || (lo > dhi && hi > dhi)) lo = dlo, hi = dhi;
  if (std::fabs(hi - lo) < 1e-4f) {
    const float m = 0.5f * (lo + hi);
    const float w = std::max(1e-4f, std::fabs(m) * 0.05f);
    lo = m - w, hi = m + w;
  }
}

}  // namespace cardomex
