// Presentation graphics by plot kind: set styles, error bars, log axes,
// titles placed by justification codes, legends, histograms, pies, polar
// plots and 3-D line plots.  Everything is drawn with the 2-D calls, so it
// lands in the picture's record like any other drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kits/wkit/kit_state.h"
#include "kits/wkit/present_state.h"

namespace wkit {

using namespace detail;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Graphics units of one pixel across and upwards on the selected surface.
bool units_per_pixel(float& ux, float& uy) {
  const QImage* image = nullptr;
  const Record* record = nullptr;
  const Frame* f = selected_frame();
  if (!f || !selected_surface("presentation graphics", image, record)) return false;
  // The frame covers a fraction of the image: 200 units over half of an 800-pixel image give 0.5
  // units a pixel. Taking at least one pixel avoids dividing by zero. The result is negative where
  // the units run backwards.
  ux = (f->ux2 - f->ux1) / float(std::max(1.0, double(f->ax2 - f->ax1) * image->width()));
  uy = (f->uy2 - f->uy1) / float(std::max(1.0, double(f->ay2 - f->ay1) * image->height()));
  return true;
}

// Pen state kept across a drawing that changes it.
struct PenKeeper {
  // The state is read when the object is made, so it must be declared before the first change of
  // pen.
  unsigned rgb = current_colour();
  int width = line_width();
  FillCode fill = fill_code();
  // Runs on each way out of the drawing function. Colour, width and fill code return to the
  // caller's, while line type, hatch density and hatch angle are not saved and come out at the
  // fixed values given here.
  ~PenKeeper() {
    IGrColourN(rgb);
    line_width(width);
    IGrFillPattern(fill, 3, HatchAngle::Rising);
    IGrLineType(LineType::Solid);
  }
};

void use_lines_of(const SetStyle& s) {
  IGrColourN(s.colour);
  IGrLineType(s.line);
  // Styles are stored unchecked as to width, so it is brought into 1 to 50 here, at the time of
  // use.
  line_width(std::clamp(s.width, 1, 50));
}

bool same_length(const char* what, std::size_t a, std::size_t b) {
  if (a != b) return set_error(std::string(what) + ": the coordinate arrays differ in length"), false;
  return true;
}

bool valid_set(const char* what, int set) {
  // The upper limit matters because set_style builds every style up to the number asked for.
  if (set < 1 || set > 10000) return set_error(std::string(what) + ": no data set " + std::to_string(set)), false;
  return true;
}

}  // namespace

bool plot_kind_of(int code, PlotKind& kind) {
  // The accepted codes are cast straight to the enumeration, so its values must match them. 2 and
  // 5 are refused, and kind is then left untouched.
  switch (code) {
    case 1: case 3: case 4: case 6: case 7: case 8: kind = PlotKind(code); return true;
    default: return set_error("plot_kind_of: no plot kind " + std::to_string(code)), false;
  }
}

void pg_reset() {
  Presentation& p = pg();
  // Assigning a fresh object clears everything at once: units, area, styles, ticks, formats and
  // view.
  p = Presentation{};
}

bool pg_new_plot(PlotKind kind, int sets, int values) {
  if (sets < 1 || values < 0) return set_error("pg_new_plot: a plot needs at least one data set"), false;
  Presentation& p = pg();
  p.kind = kind;
  p.sets = sets;
  p.values = values;
  // Styles set for the last plot are dropped, so sets start from the default colours again. Area,
  // plot units, log flags and user ticks carry over; only pg_reset clears those.
  p.styles.clear();
  p.three_set = false;
  return true;
}

PlotKind pg_plot_kind() { return pg().kind; }

bool pg_set_style(int set, const SetStyle& style) {
  if (!valid_set("pg_set_style", set)) return false;
  if (style.colour > 0xffffffu || style.marker_colour > 0xffffffu)
    return set_error("pg_set_style: not an RGB colour"), false;
  set_style(set) = style;
  return true;
}

// Returns a copy. Asking for a set without a style creates it, so even this reading call can
// lengthen the list.
SetStyle pg_set_style(int set) { return set_style(set); }

bool pg_draw_set(int set, const std::vector<float>& x, const std::vector<float>& y) {
  if (!valid_set("pg_draw_set", set) || !same_length("pg_draw_set", x.size(), y.size())) return false;
  const SetStyle s = set_style(set);
  // From here on the pen may be changed freely; the destructor puts it back after the last call.
  PenKeeper keep;
  std::vector<float> gx(x.size()), gy(y.size());
  for (std::size_t i = 0; i < x.size(); ++i) plot_to_graphics(x[i], y[i], gx[i], gy[i]);
  bool ok = true;
  if (s.lines) {
    use_lines_of(s);
    ok = IGrPolyLine(gx, gy);
  }
  // Markers come after the line so that they lie on top of it, with a thin solid pen whatever the
  // line's style. They are skipped when the line failed.
  if (ok && s.markers) {
    IGrColourN(s.marker_colour);
    IGrLineType(LineType::Solid);
    line_width(1);
    ok = marker_symbols(gx, gy, s.marker);
  }
  return ok;
}

bool pg_error_bars(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& err) {
  if (!same_length("pg_error_bars", x.size(), y.size()) || !same_length("pg_error_bars", x.size(), err.size()))
    return false;
  float ux = 0, uy = 0;
  if (!units_per_pixel(ux, uy)) return false;
  // The caps reach three pixels to either side, whatever the plot units are.
  const float cap = 3 * ux;
  bool ok = true;
  for (std::size_t i = 0; i < x.size() && ok; ++i) {
    float gx = 0, lo = 0, hi = 0, dummy = 0;
    // err is the full length of the bar: y = 5 with err = 2 runs from 4 to 6.
    plot_to_graphics(x[i], y[i] - 0.5f * err[i], gx, lo);
    plot_to_graphics(x[i], y[i] + 0.5f * err[i], dummy, hi);
    // On a log axis the lower end may fall to zero or below and has no place. Such a bar is left
    // out whole and the others are still drawn.
    if (!std::isfinite(gx) || !std::isfinite(lo) || !std::isfinite(hi)) continue;
    ok = IGrPolyLine({gx, gx}, {lo, hi}) && IGrPolyLine({gx - cap, gx + cap}, {lo, lo}) &&
         IGrPolyLine({gx - cap, gx + cap}, {hi, hi});
  }
  return ok;
}

bool pg_log_axes(bool x_log, bool y_log) {
  // Both axes are tested before either flag changes, so a refused call leaves the scales as they
  // were.
  Presentation& p = pg();
  if ((x_log && !(p.x1 > 0 && p.x2 > 0)) || (y_log && !(p.y1 > 0 && p.y2 > 0)))
    return set_error("pg_log_axes: a log axis needs positive plot units"), false;
  p.log_x = x_log;
  p.log_y = y_log;
  return true;
}

namespace {

// Title text at a place along an axis of the area: `position` its fraction.
float along(float lo, float hi, float position) { return lo + (hi - lo) * std::clamp(position, 0.0f, 1.0f); }

}  // namespace

bool pg_title(const std::string& text, TextAlign align, float position) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  const float ch = char_height_units();
  // The position counts only for centred text; left and right go to the ends of the area.
  const float x = align == TextAlign::Left ? l : align == TextAlign::Right ? r : along(l, r, position);
  return WGrTextString(x, t + 0.5f * ch, text, align);
}

bool pg_x_title(const std::string& text, TextAlign align, float position) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  const float ch = char_height_units();
  const float x = align == TextAlign::Left ? l : align == TextAlign::Right ? r : along(l, r, position);
  return WGrTextString(x, b - 2.2f * ch, text, align);
}

bool pg_y_title(const std::string& text, const std::string& code) {
  if (code == "--") return true;  // no title
  const std::string pairs = "TVTRT9CVCRC9BVBRB9";
  bool known = code.size() == 2;
  if (known) {
    known = false;
    // Stepping by two compares whole codes only. "VT" occurs in the string across two codes and is
    // rightly refused.
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) known = known || pairs.compare(i, 2, code) == 0;
  }
  if (!known) return set_error("pg_y_title: no title code \"" + code + "\""), false;
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  float ux = 0, uy = 0;
  if (!units_per_pixel(ux, uy)) return false;
  const float ch = char_height_units();
  const float y = code[0] == 'T' ? t : code[0] == 'C' ? 0.5f * (b + t) : b;
  const float keep = text_angle();
  bool ok = true;
  if (code[1] == 'R') {  // horizontal, left of the numbers
    text_angle(0);
    // The character height is in vertical units; times ux / uy it becomes the same number of
    // pixels across. A height of 10 at 0.5 units a pixel is 20 pixels, which at 0.25 units a pixel
    // across is 5 units.
    ok = text_at(l - 6 * ch * ux / uy, y, text, TextAlign::Right, VAlign::Centre);
  } else {
    // Upwards (V) reads from below; downwards (9) from above.
    const float deg = code[1] == 'V' ? 90 : -90;
    text_angle(deg);
    // Keeps the text beside the axis. At the top, upward text ends at the anchor (TV, right) and
    // downward text starts there (T9, left). At the bottom it is the other way round: BV starts at
    // the anchor and B9 ends there.
    const TextAlign a = code[0] == 'C' ? TextAlign::Centre
                        : (code[0] == 'T') == (code[1] == 'V') ? TextAlign::Right
                                                               : TextAlign::Left;
    ok = text_at(l - 4 * ch * ux / uy, y, text, a, VAlign::Centre);
  }
  text_angle(keep);
  return ok;
}

bool pg_legend_area(float x1, float y1, float x2, float y2) {
  // Comparisons with a NaN are false, so it is refused like a value out of range, and the old
  // legend area stays.
  const auto fraction = [](float v) { return v >= 0 && v <= 1; };
  if (!fraction(x1) || !fraction(y1) || !fraction(x2) || !fraction(y2) || x1 >= x2 || y1 >= y2)
    return set_error("pg_legend_area: not an area within 0 to 1"), false;
  Presentation& p = pg();
  p.lx1 = x1, p.ly1 = y1, p.lx2 = x2, p.ly2 = y2;
  return true;
}

bool pg_legend(const std::vector<std::string>& names, const std::string& title) {
  const Frame* f = selected_frame();
  if (!f) return set_error("pg_legend: nothing to draw on"), false;
  const Presentation& p = pg();
  // The legend's fractions are of the whole frame, not of the plotting area, so it can stand
  // beside the plot.
  const auto gx = [&](float fx) { return f->ux1 + fx * (f->ux2 - f->ux1); };
  const auto gy = [&](float fy) { return f->uy1 + fy * (f->uy2 - f->uy1); };
  const float l = gx(p.lx1), r = gx(p.lx2), b = gy(p.ly1), t = gy(p.ly2);
  PenKeeper keep;
  IGrColourN(0);
  IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
  bool ok = IGrRectangle(l, b, r, t);
  const std::size_t rows = names.size() + (title.empty() ? 0 : 1);
  // With neither names nor a title only the box is drawn; going on would divide by zero rows.
  if (rows == 0) return ok;
  const float step = (t - b) / float(rows);
  // Rows are centred in equal strips: a box 100 high with a title and three names has strips of
  // 25, the first centred 12.5 below the top.
  float y = t - 0.5f * step;
  if (!title.empty()) {
    ok = text_at(0.5f * (l + r), y, title, TextAlign::Centre, VAlign::Centre) && ok;
    y -= step;
  }
  const float sample = 0.3f * (r - l);
  for (std::size_t i = 0; i < names.size(); ++i, y -= step) {
    // The first name belongs to set 1, the second to set 2, and so on. A set without a style gets
    // its default here, the same one the plot uses.
    const SetStyle s = set_style(int(i) + 1);
    const float x0 = l + 0.05f * (r - l), x1 = x0 + sample;
    // Kinds that fill areas show a colour patch; the others show the set's line, marker or both.
    if (p.kind == PlotKind::Histogram || p.kind == PlotKind::Pie) {
      IGrColourN(s.colour);
      IGrFillPattern(FillCode::Solid, 3, HatchAngle::Rising);
      ok = IGrRectangle(x0, y - 0.3f * step, x1, y + 0.3f * step) && ok;
      IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
    } else {
      if (s.lines) {
        use_lines_of(s);
        ok = IGrPolyLine({x0, x1}, {y, y}) && ok;
      }
      if (s.markers) {
        IGrColourN(s.marker_colour);
        IGrLineType(LineType::Solid);
        line_width(1);
        ok = IGrMarker(0.5f * (x0 + x1), y, s.marker) && ok;
      }
    }
    // Back to black, since the sample left the set's colour and the name should not take it.
    IGrColourN(0);
    ok = text_at(x1 + 0.05f * (r - l), y, names[i], TextAlign::Left, VAlign::Centre) && ok;
  }
  return ok;
}

bool pg_histogram(int set, const std::vector<float>& x, const std::vector<float>& y) {
  if (!valid_set("pg_histogram", set) || !same_length("pg_histogram", x.size(), y.size())) return false;
  if (x.empty()) return true;
  const Presentation& p = pg();
  // Bars of one set share each slot with the other sets, side by side.
  float slot = std::abs(p.x2 - p.x1) / float(std::max<std::size_t>(x.size(), 1));
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i] != x[i - 1]) slot = std::min(slot, std::abs(x[i] - x[i - 1]));
  const int sets = std::max(p.sets, 1);
  // A fifth of each slot stays empty as the gap between groups.
  const float width = 0.8f * slot / float(sets);
  // Bars stand on zero where the axis holds it, else on the end nearest to zero: 5 for a range of
  // 5 to 10, -5 for -10 to -5. A log axis has no zero, so its lower end serves.
  const float base = p.log_y ? std::min(p.y1, p.y2) : std::max(std::min(p.y1, p.y2), std::min(0.0f, std::max(p.y1, p.y2)));
  const SetStyle s = set_style(set);
  PenKeeper keep;
  bool ok = true;
  for (std::size_t i = 0; i < x.size() && ok; ++i) {
    // With a slot of 1 and two sets the bars are 0.4 wide: set 1 begins at x - 0.4 and set 2 at x.
    // A set number above the plot's count takes the last place.
    const float left = x[i] - 0.4f * slot + float(std::min(set, sets) - 1) * width;
    float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
    plot_to_graphics(left, base, gx1, gy1);
    plot_to_graphics(left + width, y[i], gx2, gy2);
    // One non-finite corner makes the sum non-finite, so a single test covers all four.
    if (!std::isfinite(gx1 + gy1 + gx2 + gy2)) continue;
    IGrColourN(s.colour);
    IGrFillPattern(s.fill == FillCode::Outline ? FillCode::Outline : FillCode::Solid, 3, HatchAngle::Rising);
    ok = IGrRectangle(gx1, gy1, gx2, gy2);
    // A filled bar gets a black outline on top. Outline bars were drawn in the set's colour just
    // before and need no second pass.
    if (ok && s.fill != FillCode::Outline) {
      IGrColourN(0);
      IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
      ok = IGrRectangle(gx1, gy1, gx2, gy2);
    }
  }
  return ok;
}

namespace {

// The centre of the plotting area and a radius of half its smaller side:
// the radius in graphics units across (rx) and upwards (ry).
bool round_area(float& cx, float& cy, float& rx, float& ry) {
  float l = 0, b = 0, r = 0, t = 0, ux = 0, uy = 0;
  area_units(l, b, r, t);
  if (!units_per_pixel(ux, uy)) return false;
  cx = 0.5f * (l + r), cy = 0.5f * (b + t);
  // Measured in pixels, then turned back into units for each direction, so circles look round even
  // when the units differ. An area of 400 by 300 pixels gives 150; at 0.5 and 1 units a pixel, rx
  // is 75 and ry 150.
  const float pixels = 0.5f * std::min(std::abs(r - l) / std::abs(ux), std::abs(t - b) / std::abs(uy));
  rx = pixels * std::abs(ux), ry = pixels * std::abs(uy);
  return true;
}

}  // namespace

bool pg_pie(const std::vector<float>& values, float start, const std::string& emphasis) {
  double total = 0;
  for (float v : values) {
    if (!(v >= 0)) return set_error("pg_pie: a slice of a pie cannot be negative or not a number"), false;
    total += v;
  }
  // Also reached with an empty list. The angles below divide by the total.
  if (!(total > 0)) return set_error("pg_pie: the slices add up to nothing"), false;
  float cx = 0, cy = 0, rx = 0, ry = 0;
  if (!round_area(cx, cy, rx, ry)) return false;
  rx *= 0.9f, ry *= 0.9f;  // room for a slice pulled out
  PenKeeper keep;
  double a0 = start * M_PI / 180;
  bool ok = true;
  for (std::size_t i = 0; i < values.size() && ok; ++i) {
    // Values 1, 1 and 2 from a start of 0 degrees end at 90, 180 and 360. Each slice begins where
    // the last one ended.
    const double a1 = a0 + 2 * M_PI * values[i] / total;
    const double mid = 0.5 * (a0 + a1);
    const bool out = i < emphasis.size() && (emphasis[i] == 'E' || emphasis[i] == 'e');
    // A slice marked E moves a tenth of the radius along its middle direction. At 0.9 of the full
    // radius it then reaches 0.99 and stays inside the area. An emphasis string shorter than the
    // list leaves the remaining slices in place.
    const float ox = out ? 0.1f * rx * float(std::cos(mid)) : 0, oy = out ? 0.1f * ry * float(std::sin(mid)) : 0;
    // The outline begins at the slice's tip, then follows the arc.
    std::vector<float> px = {cx + ox}, py = {cy + oy};
    // The arc is cut into chords of at most about two degrees, and at least two of them.
    const int steps = std::max(2, int(std::ceil((a1 - a0) / (M_PI / 90))));
    for (int k = 0; k <= steps; ++k) {
      const double a = a0 + (a1 - a0) * k / steps;
      px.push_back(cx + ox + rx * float(std::cos(a)));
      py.push_back(cy + oy + ry * float(std::sin(a)));
    }
    a0 = a1;
    // An empty slice is not drawn but keeps its number, so the colours after it still match the
    // names in pg_legend.
    if (values[i] == 0) continue;
    IGrColourN(set_style(int(i) + 1).colour);
    IGrFillPattern(FillCode::Solid, 3, HatchAngle::Rising);
    ok = IGrPolygon(px, py);
    IGrColourN(0);
    IGrFillPattern(FillCode::Outline, 3, HatchAngle::Rising);
    ok = ok && IGrPolygon(px, py);
  }
  return ok;
}

bool IPgUnitsPolar(float rmax) {
  if (!(rmax > 0) || !std::isfinite(rmax)) return set_error("IPgUnitsPolar: the largest radius must be positive"), false;
  pg().rmax = rmax;
  // pg_polar_plot refuses to draw until this flag is set.
  pg().polar = true;
  return true;
}

bool pg_polar_to_units(float r, float angle, float& gx, float& gy) {
  float cx = 0, cy = 0, rx = 0, ry = 0;
  if (!round_area(cx, cy, rx, ry)) return false;
  // The angle is in degrees and rmax lies on the circle from round_area: r = 5 with rmax = 10 at
  // 90 degrees is halfway up. Larger radii fall outside it, which pg_polar_axes uses for its angle
  // numbers.
  const double a = angle * M_PI / 180, f = r / pg().rmax;
  gx = cx + float(f * rx * std::cos(a));
  gy = cy + float(f * ry * std::sin(a));
  return true;
}

bool pg_polar_axes(float rmin, float amin) {
  float cx = 0, cy = 0, rx = 0, ry = 0;
  if (!round_area(cx, cy, rx, ry)) return false;
  const float rmax = pg().rmax;
  double step = 1;
  std::vector<double> rings;
  {
    // Rings at round radii from rmin (at least 0) to rmax.
    const double lo = std::max(0.0f, std::isfinite(rmin) ? rmin : 0.0f);
    // For radii 0 to 10, raw is 2.5 and the step 2, giving rings at 2, 4, 6, 8 and 10. When rmin
    // is not below rmax, raw is not positive and rmax takes its place, so that the logarithm stays
    // defined.
    const double raw = (rmax - lo) / 4;
    const double p10 = std::pow(10.0, std::floor(std::log10(raw > 0 ? raw : rmax)));
    const double f = (raw > 0 ? raw : rmax) / p10;
    step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * p10;
    for (double v = std::ceil(lo / step) * step; v <= rmax + 1e-6 * step; v += step)
      if (v > 0) rings.push_back(v);
  }
  PenKeeper keep;
  bool ok = true;
  IGrLineType(LineType::Dotted);
  for (double v : rings) {
    std::vector<float> px, py;
    // 181 points two degrees apart: the last repeats the first direction and closes the ring.
    for (int k = 0; k <= 180; ++k) {
      float gx = 0, gy = 0;
      pg_polar_to_units(float(v), float(2 * k), gx, gy);
      px.push_back(gx), py.push_back(gy);
    }
    ok = IGrPolyLine(px, py) && ok;
  }
  // Spokes every 30 degrees from the first angle.
  const float a0 = std::isfinite(amin) ? amin : 0;
  for (int k = 0; k < 12; ++k) {
    float gx = 0, gy = 0;
    pg_polar_to_units(rmax, a0 + 30.0f * float(k), gx, gy);
    ok = IGrPolyLine({cx, gx}, {cy, gy}) && ok;
  }
  IGrLineType(LineType::Solid);
  // Numbers: radii along the first spoke, angles outside the outer ring.
  const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
  char b[48];
  for (double v : rings) {
    float gx = 0, gy = 0;
    pg_polar_to_units(float(v), a0, gx, gy);
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    ok = text_at(gx, gy, b, TextAlign::Centre, VAlign::Top) && ok;
  }
  for (int k = 0; k < 12; ++k) {
    const float a = a0 + 30.0f * float(k);
    float gx = 0, gy = 0;
    // A little beyond rmax, so the number stands clear of the outer ring.
    pg_polar_to_units(1.08f * rmax, a, gx, gy);
    // Adding a turn first makes small negative angles positive: -30 is written as 330, and 390 as
    // 30.
    std::snprintf(b, sizeof b, "%g", double(std::fmod(a + 360.0f, 360.0f)));
    ok = text_at(gx, gy, b, TextAlign::Centre, VAlign::Centre) && ok;
  }
  return ok;
}

bool pg_polar_plot(int set, const std::vector<float>& r, const std::vector<float>& angle) {
  if (!valid_set("pg_polar_plot", set) || !same_length("pg_polar_plot", r.size(), angle.size())) return false;
  if (!pg().polar) return set_error("pg_polar_plot: no polar units (IPgUnitsPolar)"), false;
  std::vector<float> gx(r.size()), gy(r.size());
  // All points are converted before the pen is touched, so a failure here leaves nothing half
  // drawn.
  for (std::size_t i = 0; i < r.size(); ++i)
    if (!pg_polar_to_units(r[i], angle[i], gx[i], gy[i])) return false;
  const SetStyle s = set_style(set);
  PenKeeper keep;
  bool ok = true;
  if (s.lines) {
    use_lines_of(s);
    ok = IGrPolyLine(gx, gy);
  }
  if (ok && s.markers) {
    IGrColourN(s.marker_colour);
    IGrLineType(LineType::Solid);
    line_width(1);
    ok = marker_symbols(gx, gy, s.marker);
  }
  return ok;
}

bool IPgUnitsZ(float z1, float z2) {
  if (!std::isfinite(z1) || !std::isfinite(z2) || z1 == z2)
    return set_error("IPgUnitsZ: a range with equal ends or not a number"), false;
  pg().z1 = z1;
  pg().z2 = z2;
  return true;
}

bool pg_view_angles(float rotation, float elevation) {
  // Written as a negated range test so that a NaN elevation is refused too. The rotation may be
  // any finite number, as only its sine and cosine are used.
  if (!std::isfinite(rotation) || !(elevation >= -90 && elevation <= 90))
    return set_error("pg_view_angles: the elevation must lie within -90 to 90 degrees"), false;
  pg().rotation = rotation;
  pg().elevation = elevation;
  return true;
}

namespace detail {

// The view of a point of the unit box: screen (sx, sy) and the depth towards
// the viewer.
void view_of(float x, float y, float z, double& sx, double& sy, double& depth) {
  const Presentation& p = pg();
  // Each range is mapped to -0.5 to 0.5, so the box turns about its middle whatever its units. The
  // mapping is linear and takes no notice of the log flags.
  const double u = (x - p.x1) / double(p.x2 - p.x1) - 0.5, v = (y - p.y1) / double(p.y2 - p.y1) - 0.5,
               w = (z - p.z1) / double(p.z2 - p.z1) - 0.5;
  const double a = p.rotation * M_PI / 180, e = p.elevation * M_PI / 180;
  // The rotation turns the floor about the upright axis first; the elevation then tilts the
  // result. At rotation 0 and elevation 90, sx is u, sy is v and depth is w, a view from straight
  // above. At elevation 0, sy is w and depth is -v, so the y1 side is in front.
  const double ur = u * std::cos(a) - v * std::sin(a), vr = u * std::sin(a) + v * std::cos(a);
  sx = ur;
  sy = vr * std::sin(e) + w * std::cos(e);
  depth = -vr * std::cos(e) + w * std::sin(e);
}

}  // namespace detail

bool pg_project(float x, float y, float z, float& gx, float& gy) {
  float l = 0, b = 0, r = 0, t = 0;
  area_units(l, b, r, t);
  double sx = 0, sy = 0, depth = 0;
  view_of(x, y, z, sx, sy, depth);
  // The box's half diagonal, sqrt(3) / 2, fits in half the area.
  const double k = 1 / std::sqrt(3.0);
  gx = float(0.5 * (l + r) + sx * k * (r - l));
  gy = float(0.5 * (b + t) + sy * k * (t - b));
  // The coordinates are written even when the result is false, so callers that ignore it may
  // receive non-finite values.
  return std::isfinite(gx) && std::isfinite(gy);
}

bool pg_line_3d(int set, const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& z) {
  if (!valid_set("pg_line_3d", set) || !same_length("pg_line_3d", x.size(), y.size()) ||
      !same_length("pg_line_3d", x.size(), z.size()))
    return false;
  std::vector<float> gx(x.size()), gy(x.size());
  // A point without a projection becomes NaN in both coordinates and keeps its place, so the
  // arrays still match in length.
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!pg_project(x[i], y[i], z[i], gx[i], gy[i])) gx[i] = gy[i] = kNaN;
  const SetStyle s = set_style(set);
  PenKeeper keep;
  use_lines_of(s);
  return IGrPolyLine(gx, gy);
}

bool pg_box_3d() {
  const Presentation& p = pg();
  bool ok = true;
  const float xs[2] = {p.x1, p.x2}, ys[2] = {p.y1, p.y2};
  std::vector<float> bx, by;
  // Bit 0 of k picks the x side and bit 1 the y side. The order 0, 1, 3, 2, 0 walks round the
  // floor; plain counting would cross it diagonally.
  for (int k : {0, 1, 3, 2, 0}) {
    float gx = 0, gy = 0;
    pg_project(xs[k & 1], ys[k >> 1], p.z1, gx, gy);
    bx.push_back(gx), by.push_back(gy);
  }
  ok = IGrPolyLine(bx, by);
  // The four uprights, from z1 to z2 at each corner. The top is left open.
  for (int k = 0; k < 4; ++k) {
    float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
    pg_project(xs[k & 1], ys[k >> 1], p.z1, gx1, gy1);
    pg_project(xs[k & 1], ys[k >> 1], p.z2, gx2, gy2);
    ok = IGrPolyLine({gx1, gx2}, {gy1, gy2}) && ok;
  }
  return ok;
}

}  // namespace wkit
