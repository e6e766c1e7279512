// The HP-GL plot: one pen, one instruction group a line, plotter units.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/writers/plot_shared.h"
#include "plot-classic/writers/postscript.h"

namespace cardomex {

using fortran_io::write_F;

namespace {

// Carries one plot from start to end: the frame in plotter units, the scales from data to plotter
// units, the text built so far and the pen position. The drawing functions take it by reference
// and add records to `out`, so the order of the calls is the order of the plot. It refers to the
// Cardomex given and must not outlive it.
struct Hp {
  const Cardomex& c;
  // The height is fixed, so `h`, `yb`, `yt` and the 5300 in the constructor's `sy` must change
  // together: 1200 + 5300 = 6500.
  float w = 0, h = 5300, xl = 0, xr = 0, yb = 1200, yt = 6500, sx = 0, sy = 0;
  std::string out;
  float xc = 0, yc = 0;
  bool vertical = false;  // the text direction of the last DI record

  explicit Hp(const Cardomex& cm) : c(cm) {
    // The width follows the frame fraction, centred on 6000: 0.7 gives 9000 units from 1500 to
    // 10500, 0.35 gives 4500 from 3750 to 8250.
    w = 9000.0f * c.frame_width / 0.7f;
    xl = 6000 - w / 2;
    xr = xl + w;
    const float xrange = c.gx.axis_max - c.gx.axis_min, yrange = c.gy.axis_max - c.gy.axis_min;
    // An empty axis range gives scale 0 instead of a division by zero; every point then falls on
    // the left or bottom edge.
    sx = xrange != 0 ? w / xrange : 0.0f;
    sy = yrange != 0 ? 5300.0f / yrange : 0.0f;
  }
  void rec(const std::string& s) {
    out += s;
    out += '\n';
  }
  // The pen position is kept with each move, since trace_symbole_hp centres its marker on it. A
  // record sent straight through rec leaves xc and yc as they were.
  void pu(float x, float y) { rec(positionnement_hp(x, y)), xc = x, yc = y; }
  void pd(float x, float y) { rec(ligne_hp(x, y)), xc = x, yc = y; }
  void label(const std::string& text) { rec(ecrire_hp(text)); }
  void direction(bool up) {
    rec(up ? " DI0.0000, 1.0000; " : " DI1.0000, 0.0000; ");
    vertical = up;
  }
  // Nothing is clipped here, so callers test the result against the frame. With an axis from 10 to
  // 110 and a 9000-unit frame starting at 1500, sx is 90 and x = 60 lands on 6000.
  float px(float x) const { return xl + (x - c.gx.axis_min) * sx; }
  float py(float y) const { return yb + (y - c.gy.axis_min) * sy; }
};

// Draws a marker round the pen position, copied first because each stroke moves xc and yc. The
// half-width is 20 units per unit of size, so size 4 reaches 80 units each way. An unknown kind
// draws nothing and leaves the pen alone.
void trace_symbole_hp(Hp& o, int kind, float size, int mode) {
  const float r = 20 * size, x = o.xc, y = o.yc;
  switch (kind) {
    case 1: o.pu(x - r, y), o.pd(x + r, y), o.pu(x, y - r), o.pd(x, y + r); break;
    case 2: o.pu(x - r, y - r), o.pd(x + r, y + r), o.pu(x - r, y + r), o.pd(x + r, y - r); break;
    case 3:
      o.pu(x - r, y), o.pd(x + r, y), o.pu(x, y - r), o.pd(x, y + r);
      o.pu(x - r, y - r), o.pd(x + r, y + r), o.pu(x - r, y + r), o.pd(x + r, y - r);
      break;
    // The circle and the filled wedge take the pen position as their centre, so the pen goes there
    // first; the two rectangles below start from their lower left corner instead.
    case 4: o.pu(x, y), o.rec(" CI " + write_F(r, 6, 2) + ";"); break;
    case 5: o.pu(x, y), o.rec(" WG " + write_F(r, 6, 2) + ", 0, 360; "); break;
    case 6: o.pu(x - r, y - r), o.rec(" ER" + write_F(2 * r, 6, 2) + "," + write_F(2 * r, 6, 2)); break;
    case 7: o.pu(x - r, y - r), o.rec(" RR" + write_F(2 * r, 6, 2) + "," + write_F(2 * r, 6, 2)); break;
    case 8: o.pu(x, y - 2 * r), o.pd(x, y + 2 * r); break;
    default: return;
  }
  // On a joined curve the next stroke starts where the pen stands, so the pen returns to the
  // point; otherwise the line would leave from the marker's last stroke. The circle and the wedge
  // already end at their centre.
  if (kind != 4 && kind != 5 && mode == 1) o.pu(x, y);
}

// Adds the minor tics that lie outside the first and last graduations, up to the frame edges.
// axis_hp draws those between graduations; `spacing` is its distance between two graduations in
// plotter units.
void draw_hp_extra_minor_tics(Hp& o, bool x_axis, float spacing) {
  const Cardomex& c = o.c;
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const float m = static_cast<float>(g.minor_intervals), range = g.axis_max - g.axis_min;
  const float extent = x_axis ? o.w : o.h, origin = x_axis ? o.xl : o.yb, end = x_axis ? o.xr : o.yt;
  if (range == 0) return;
  const auto tick = [&](float v) {
    if (x_axis) {
      if (c.dlg.draw_down_x_line) o.pu(v, o.yb), o.pd(v, o.yb + 40);
      if (c.dlg.draw_up_x_line) o.pu(v, o.yt), o.pd(v, o.yt - 40);
    } else {
      if (c.dlg.draw_left_y_line) o.pu(o.xl, v), o.pd(o.xl + 40, v);
      if (c.dlg.draw_right_y_line) o.pu(o.xr, v), o.pd(o.xr - 40, v);
    }
  };
  // The first graduation in plotter units. An axis from 0 to 100 starting its graduations at 20 on
  // a 9000-unit frame from 1500 gives 3300; with spacing 1800 and 5 minor intervals the tics fall
  // at 2940, 2580, 2220 and 1860.
  const float first = origin + (g.start - g.axis_min) / range * extent;
  for (int j = 1; j < g.minor_intervals; ++j) {
    const float v = first - (j / m) * spacing;
    if (v < origin) break;
    tick(v);
  }
  const float last = origin + (g.end - g.axis_min) / range * extent;
  for (int j = 1; j < g.minor_intervals; ++j) {
    const float v = last + (j / m) * spacing;
    if (v > end) break;
    tick(v);
  }
}

// Draws tics or grid lines, labels and minor tics of one axis. Both vectors are indexed from 0 to
// g.intervals, so each needs one entry more than there are intervals.
void axis_hp(Hp& o, bool x_axis) {
  const Cardomex& c = o.c;
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const std::vector<float> offsets = graduation_offsets(g, x_axis ? o.w : o.h);
  // whole-number labels rounded to the nearest integer
  const std::vector<std::string> labels = graduation_labels(g.start, g.step, g.intervals, -1, true);
  const float spacing = offsets.size() > 1 ? offsets[1] - offsets[0] : 0;
  for (int k = 0; k <= g.intervals; ++k) {
    const float at = (x_axis ? o.xl : o.yb) + offsets[static_cast<std::size_t>(k)];
    // Half a unit of tolerance keeps a graduation that rounding puts just past the frame edge. One
    // that is skipped loses its label and the minor tics before it too.
    if (at < (x_axis ? o.xl : o.yb) - 0.5f || at > (x_axis ? o.xr : o.yt) + 0.5f) continue;
    if (x_axis) {
      if (g.grid) o.pu(at, o.yb), o.pd(at, o.yt);
      else o.pu(at, o.yb), o.pd(at, o.yb + 80), o.pu(at, o.yt), o.pd(at, o.yt - 80);
    } else {
      if (g.grid) o.pu(o.xl, at), o.pd(o.xr, at);
      else o.pu(o.xl, at), o.pd(o.xl + 80, at), o.pu(o.xr - 80, at), o.pd(o.xr, at);
    }
    const std::string& label = labels[static_cast<std::size_t>(k)];
    const float n = static_cast<float>(label.size());
    if (x_axis && c.write_x_graduations) {
      // The label starts 100 units further left for each character: "100" begins 300 units left of
      // its tic.
      o.pu(at - 100 * n, o.yb - 500), o.label(label);
    } else if (!x_axis && c.write_y_graduations && (g.start + k * g.step >= 0 || c.negative_graduations)) {
      o.pu(o.xl - 250 - 100 * n, at - 50), o.label(label);
    }
    // Minor tics run backwards from graduation k towards k - 1, so the first graduation has none
    // here. With spacing 1800 and 5 intervals they sit 360, 720, 1080 and 1440 units before it.
    if (g.minor_intervals != 1 && k > 0)
      for (int j = 1; j < g.minor_intervals; ++j) {
        const float v = at - (static_cast<float>(j) / g.minor_intervals) * spacing;
        if (x_axis) o.pu(v, o.yb), o.pd(v, o.yb + 40), o.pu(v, o.yt), o.pd(v, o.yt - 40);
        else o.pu(o.xl, v), o.pd(o.xl + 40, v), o.pu(o.xr, v), o.pd(o.xr - 40, v);
      }
  }
  // one pen and no thickness: the count and the switch decide
  if (g.minor_intervals != 1 && g.extra_minor) draw_hp_extra_minor_tics(o, x_axis, spacing);
}

// Sets the text direction and character size before the axes, because axis_hp writes its labels
// without setting either.
void trace_cadre_hp(Hp& o) {
  o.pu(o.xl, o.yb), o.pd(o.xl, o.yt), o.pd(o.xr, o.yt), o.pd(o.xr, o.yb), o.pd(o.xl, o.yb);
  o.direction(false);
  o.rec(" SI 0.285, 0.375");
  axis_hp(o, true);
  axis_hp(o, false);
}

// Draws the curves and markers in drawing order, then the error bars on top. Pattern numbers count
// from 1, hence the k - 1 in each index.
void plot_hp(Hp& o) {
  const Cardomex& c = o.c;
  for (int k : drawing_order(c)) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    if (!p.trace_pattern) continue;
    const Plot_Style s = get_plot_features(c, k).style;
    const bool symbols = std::fabs(s.size) > 1.0e-5f && p.nombre_de_points > 0;
    const bool joined = s.style >= 1 && s.style <= 3;  // solid, dashed and dotted curves are drawn solid
    bool first = true;
    for (int i = 0; i < p.nombre_de_points; ++i) {
      if (plot_point_hidden(c, k, i)) continue;
      const float x = o.px(p.X[static_cast<std::size_t>(i)]);
      // A point outside the x range is left out, while a y outside the frame is moved to its edge.
      // `first` is not reset by a point left out, so a joined curve runs straight on to the next
      // point kept.
      if (x < o.xl || x > o.xr) continue;
      const float y = std::clamp(o.py(p.Y[static_cast<std::size_t>(i)]), o.yb, o.yt);
      if (joined) {
        if (first) o.pu(x, y);
        else o.pd(x, y);
        first = false;
      } else if (s.style == 4) {
        o.pu(x, y), o.pd(x, o.yb);
      }
      if (symbols) {
        // After a stick the pen is at the frame's bottom, and without a line it has not come to
        // this point at all, so the marker's centre is set by hand.
        o.xc = x, o.yc = y;
        trace_symbole_hp(o, s.marker, s.size, joined ? 1 : s.style);
      }
    }
  }
  if (!c.error_bars_on) return;
  // Each pair names the pattern whose points carry the bars and the pattern whose sigmas give
  // their length; the two can differ. The loop ends with the shorter of the two.
  for (const auto& [k, from] : error_bar_patterns(c)) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    const std::vector<float>& sig = c.pat[static_cast<std::size_t>(from - 1)].sigY;
    for (int i = 0; i < p.nombre_de_points && i < static_cast<int>(sig.size()); ++i) {
      if (plot_point_hidden(c, k, i)) continue;
      const float x = o.px(p.X[static_cast<std::size_t>(i)]);
      if (x < o.xl || x > o.xr) continue;
      const float y = std::clamp(o.py(p.Y[static_cast<std::size_t>(i)]), o.yb, o.yt);
      // Only the scale applies to a sigma, not the axis origin, as it is a length: with a y range
      // of 5300, a sigma of 50 gives a bar of 50 units up and 50 down.
      const float h = sig[static_cast<std::size_t>(i)] * o.sy;
      o.pu(x, y - h), o.pd(x, y + h);
      o.pu(x - 25, y + h), o.pd(x + 25, y + h);
      o.pu(x - 25, y - h), o.pd(x + 25, y - h);
    }
  }
}

// The zero line of the difference curve (pattern 3), at the height of the
// value -offset.
void trace_zero_difference_hp(Hp& o) {
  const Cardomex& c = o.c;
  const Pattern& d = c.pat[2];
  // The same height as py(-difference_offset): with an offset of 200 and an axis starting at -500
  // the line is 300 y units above the bottom.
  const float y = o.yb - (c.difference_offset + c.gy.axis_min) * o.sy;
  // from the first to the last point of the difference curve inside the frame
  int first = -1, last = -1;
  for (int i = 0; i < d.nombre_de_points && i < static_cast<int>(d.X.size()); ++i)
    if (const float x = o.px(d.X[static_cast<std::size_t>(i)]); x >= o.xl && x <= o.xr) {
      if (first < 0) first = i;
      last = i;
    }
  if (first >= 0) {
    o.pu(o.px(d.X[static_cast<std::size_t>(first)]), y);
    o.pd(o.px(d.X[static_cast<std::size_t>(last)]), y);
  }
}

// The horizontal reference line at the height of its value, across the frame.
void trace_ligne_horizontale_hp(Hp& o) {
  const float y = o.py(o.c.dlg.y_line_position);
  o.pu(o.xl, y), o.pd(o.xr, y);
}

// The vertical reference line at the x of its value, bottom to top.
void trace_ligne_verticale_hp(Hp& o) {
  const float x = o.px(o.c.dlg.x_line_position);
  o.pu(x, o.yb), o.pd(x, o.yt);
}

// The count of patterns is tested before pattern 3 is looked at, and an empty difference curve
// gets no zero line.
void reference_lines_hp(Hp& o) {
  const Cardomex& c = o.c;
  if (c.zero_difference_line && c.rietveld_plot && c.nb_patterns >= 3 && c.pat[2].nombre_de_points > 0) trace_zero_difference_hp(o);
  if (c.dlg.draw_horizontal_line) trace_ligne_horizontale_hp(o);
  if (c.dlg.draw_vertical_line) trace_ligne_verticale_hp(o);
  // the diagonal of a single-crystal plot, but for the intensities against sin(theta)/lambda
  if (c.crystal_prf_plot && !c.plot_I_stl && !c.no_equi_f2_line) o.pu(o.xl, o.yb), o.pd(o.xr, o.yt);
}

void ecrire_texte_hp(Hp& o) {
  const Cardomex& c = o.c;
  if (!trim(c.x_legend).empty()) o.pu(o.xl + 0.75f * o.w, o.yb - 1000), o.label(c.x_legend);
  if (const std::string y = text::rtrim(c.y_legend); !trim(y).empty()) {
    // further left while the x graduations are labelled; leading blanks count in the height
    o.pu(c.write_x_graduations ? o.xl - 1500 : o.xl - 500, o.yb + 0.9f * o.h - 150 * y.size() * 0.5f);
    o.direction(true);
    o.label(y);
  }
  // the first 48 characters less their trailing blanks: leading ones count in the centring
  if (const std::string t = text::rtrim(c.title.substr(0, std::min<std::size_t>(48, c.title.size()))); !trim(t).empty()) {
    // The y legend leaves the text direction upwards, so it is set across again before the title.
    o.direction(false);
    const int n = static_cast<int>(t.size());
    // Centred at 125 units a character, with the half taken in whole numbers: 9 characters shift
    // the start left by 1125 / 2 = 562.
    o.pu(o.xl + 0.5f * o.w - (125 * n) / 2, o.yt + 0.075f * o.h);
    o.label(t);
  }
  if (file_names_shown(c)) {
    // Needed when the y legend was written and the title was blank, since the title would have
    // turned the direction back.
    if (o.vertical) o.direction(false);  // file names read across
    // a heading as on the screen: the profile file, or the data file of
    // banks and fit results; a plain data file is named once, in the list
    const int format = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
    const bool profile = c.rietveld_plot && c.nb_patterns > 0 && format != 100;
    if (profile || format == 14 || format == 100) {
      o.pu(o.xr - 2200, o.yt - 400);
      o.label(trim(platform::file_name_part(trim(profile ? c.pat[0].file.file_name : c.current_file))) + ":");
    }
    int k = 0;
    for (int p : drawing_order(c)) {
      const Pattern& pt = c.pat[static_cast<std::size_t>(p - 1)];
      if (!pt.trace_pattern) continue;
      // `k` counts the names written, not the patterns, so a hidden pattern leaves no gap: the
      // first is 750 units below the top, the second 1000.
      o.pu(o.xr - 2000, o.yt - 500 - 250 * ++k);
      o.label(trim(pt.file.short_name));
    }
  }
  for (const Reflection_Label& l : reflection_labels(c, true, true)) {
    const float x = o.px(l.at);
    if (x < o.xl || x > o.xr) continue;
    o.pu(x, o.py(l.height));
    o.direction(true);
    o.label(l.text);
  }
}

}  // namespace

std::string positionnement_hp(float x, float y) { return " PU" + write_F(x, 6, 0) + "," + write_F(y, 6, 0); }
std::string ligne_hp(float x, float y) { return " PD" + write_F(x, 6, 0) + "," + write_F(y, 6, 0); }
std::string ecrire_hp(const std::string& text) {
  std::string t = trim(text);
  t.erase(std::remove(t.begin(), t.end(), '\x03'), t.end());  // the terminator ends the label, nothing in it
  return " LB " + t + '\x03' + ";";
}

// The order matters: the start record resets the plotter, the frame then sets the character size
// and direction its labels need, and the texts come last because they change the direction.
std::string hpgl_text(Cardomex& c) {
  Hp o(c);
  o.rec(" IN; PS4;SP1;RO 0;");
  trace_cadre_hp(o);
  plot_hp(o);
  reference_lines_hp(o);
  ecrire_texte_hp(o);
  return o.out;
}

}  // namespace cardomex
