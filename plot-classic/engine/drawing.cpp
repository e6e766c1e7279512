// The full redraw, the layers of a plot, the data extent and the curves.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/os.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/engine/engine.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/writers/plot_shared.h"

namespace cardomex {

namespace {

int last_plotted(const Cardomex& c) { return c.nb_patterns + c.nb_calculated_patterns; }

// The style that applies to pattern k (from 1): a profile or micro-structure
// table, else the pattern's own, of which every attribute the user did not
// choose comes from the settings while no computed curve is held.
Plot_Style data_style(const Cardomex& c, int k);

Plot_Style style_of(const Cardomex& c, int k) {
  if (k == c.marker_pattern && marker_pattern_held(c)) return c.marker_style;
  if (const Plot_Style* s = profile_style(c, k)) return *s;
  return data_style(c, k);
}

// The style of a pattern that is no curve of a result file.
Plot_Style data_style(const Cardomex& c, int k) {
  if (c.microstructure_plot && !c.dlg.linear_fit_shown && c.plot_order_positive && !c.own_styles &&
      k <= static_cast<int>(c.MIC_pattern.size()))
    return c.MIC_pattern[static_cast<std::size_t>(k - 1)];
  const std::size_t i = static_cast<std::size_t>(k - 1) % c.style.size();
  Plot_Style s = c.style[i];
  if (!computed_curve_held(c) && i < c.set_pattern.size()) {
    const Plot_Style& d = c.set_pattern[i];
    if (!c.markers_changed) s.marker = d.marker, s.size = d.size;
    if (!c.colors_changed) s.colour = d.colour;
    if (!c.styles_changed) s.style = d.style;
    if (!c.pen_widths_changed) s.pen_width = d.pen_width;
  }
  return s;
}

struct Mapper {
  const Cardomex& c;
  double wx(float x) const { return c.frame_left + (x - c.gx.axis_min) * c.gx.scale; }
  double wy(float y) const {
    const double v = c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale;
    return std::clamp(v, static_cast<double>(c.frame_top), static_cast<double>(c.frame_bottom));
  }
  bool inside_x(double x) const { return x >= c.frame_left - 1e-9 && x <= c.frame_right + 1e-9; }
};

// A result file of the main program, Rietan or Jana.
bool refinement_result(const Cardomex& c) {
  const int f = c.pat[0].file.format_number;
  return c.rietveld_plot && (f == 101 || f == 102 || f == 103);
}

// The pen of the points in an excluded region: the regions' colour while
// they are plotted, else the plot background (the points then vanish).  The
// curves of a refinement result file and the difference curve of a powder
// CIF keep the background in the regions (curves == false: sticks, symbols
// and error bars, which take the colour for every kind of file).
int excluded_colour(const Cardomex& c, int k, bool curves) {
  if (c.dlg.excluded_regions_on) return c.plot_area_color;
  if (curves && (refinement_result(c) || (c.rietveld_plot && c.pat[0].file.format_number == 105 && k == 3)))
    return c.plot_area_color;
  return c.excluded_regions_color;
}

// Which points of p lie in an excluded region; empty when none does.
std::vector<char> excluded_points(const Cardomex& c, const Pattern& p) {
  std::vector<char> ex;
  if (c.dlg.nb_excluded_regions <= 0 || p.fit_result) return ex;
  bool any = false;
  ex.resize(static_cast<std::size_t>(p.nombre_de_points));
  for (int i = 0; i < p.nombre_de_points; ++i) any |= (ex[i] = test_zone_exclue(c, p.X[i])) != 0;
  if (!any) ex.clear();
  return ex;
}

// The pen rule of the excluded regions: a point in a region turns to the
// excluded pen, kept up to the first point after the region, so that every
// segment touching an excluded point is drawn with it.
struct Region_Pen {
  bool previous = false, excluded = false;
  bool at(bool now) {
    if (!previous) excluded = now;
    previous = now;
    return excluded;
  }
};

// Points left out of a filled area or a joining line: those of the regions
// while the regions are not plotted.
bool left_out(const Cardomex& c, const Pattern& p, float x) {
  return !p.fit_result && excluded_regions_skipped(c) && test_zone_exclue(c, x);
}

int font_handle(Cardomex& c, int k, double angle = 0) {
  Font_Spec& f = c.fonts[k];
  if (!f.handle) f.handle = rwkit::select_font(f.face, f.size, f.italic, f.underline, f.strikeout, f.bold, angle);
  return f.handle;
}

// Title, axis legends and the file names block.
// The text cut so that it fits in `share` of the target's width.
std::string fitted(rwkit::Target& t, std::string text, double share) {
  int w = 0, h = 0, tw = 0;
  if (!rwkit::target_size(t, w, h) || w <= 0) return text;
  while (text.size() > 8 && rwkit::get_text_extent(t, text, tw) && tw > share * w) text.resize(text.size() - 4);
  return text;
}

// The font of the Greek pieces of the standard x legends: the Symbol face
// in the X legend's size and style, or the X legend's own font once the
// user has chosen one.
int greek_font(Cardomex& c) {
  if (c.x_legend_font_set) return font_handle(c, Font_X_Legend);
  const Font_Spec& x = c.fonts[Font_X_Legend];
  Font_Spec& g = c.x_legend_symbol_font;
  if (!g.handle || g.size != x.size || g.italic != x.italic || g.underline != x.underline ||
      g.strikeout != x.strikeout || g.bold != x.bold) {
    g = Font_Spec{"Symbol", x.size, x.italic, x.underline, x.strikeout, x.bold, 0};
    g.handle = rwkit::select_font(g.face, g.size, g.italic, g.underline, g.strikeout, g.bold);
  }
  return g.handle;
}

// The X legend; the standard ones (or a leading part of one) with their
// Greek letters: 2θ (°), t.o.f. (μ sec.), sinθ /λ  (Å-1).
void display_x_legend(Cardomex& c, rwkit::Target& t) {
  const double x = c.x_legend_pos[0], y = c.x_legend_pos[1], angle = c.x_legend_pos[2];
  const int colour = c.text_colors[1];
  std::vector<std::pair<std::string, bool>> pieces;  // text, in the Greek font
  switch (standard_x_legend(c.x_legend)) {
    case 1: pieces = {{"2q (\u00b0)", true}}; break;
    case 2: pieces = {{"t.o.f. (", false}, {"m ", true}, {"sec.)", false}}; break;
    case 3: pieces = {{"sin", false}, {"q ", true}, {"/", false}, {"l", true}, {"  (\u00c5-1)", false}}; break;
    default: pieces = {{c.x_legend, false}}; break;
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    rwkit::use_font(t, pieces[k].second ? greek_font(c) : font_handle(c, Font_X_Legend), angle);
    if (k == 0) rwkit::write_text(t, pieces[k].first, x, y, colour, rwkit::Transparent);
    else rwkit::write_text_after(t, pieces[k].first, colour, rwkit::Transparent);
  }
}

// The main title's font in `size` points, kept from one drawing to the next.
void use_title_size(Cardomex& c, rwkit::Target& t, int size) {
  const Font_Spec& f = c.fonts[Font_Main_Title];
  if (size >= f.size) {
    rwkit::use_font(t, font_handle(c, Font_Main_Title), c.title_pos[2]);
    return;
  }
  Font_Spec& s = c.fitted_title_fonts[size];
  if (!s.handle || s.face != f.face || s.italic != f.italic || s.underline != f.underline ||
      s.strikeout != f.strikeout || s.bold != f.bold) {
    s = Font_Spec{f.face, size, f.italic, f.underline, f.strikeout, f.bold, 0};
    s.handle = rwkit::select_font(s.face, s.size, s.italic, s.underline, s.strikeout, s.bold);
  }
  rwkit::use_font(t, s.handle, c.title_pos[2]);
}

// The title split in two at a run of blanks, the longer half as short as
// can be; a split before a label (a word ending in ':', as "CELL:") is taken
// before any other.  The whole title when it has no blanks inside.
std::pair<std::string, std::string> title_halves(const std::string& title) {
  std::size_t best = std::string::npos, best_end = 0, best_long = std::string::npos;
  bool best_label = false;
  for (std::size_t i = 0; i < title.size();) {
    if (title[i] != ' ') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < title.size() && title[j] == ' ') ++j;
    if (i > 0 && j < title.size()) {
      const std::size_t word_end = std::min(title.find(' ', j), title.size());
      const bool label = title[word_end - 1] == ':';
      const std::size_t longer = std::max(i, title.size() - j);
      if ((label && !best_label) || (label == best_label && longer < best_long))
        best = i, best_end = j, best_long = longer, best_label = label;
    }
    i = j;
  }
  if (best == std::string::npos) return {title, ""};
  return {title.substr(0, best), title.substr(best_end)};
}

}  // namespace

// The main title, whole where it can be: in its font when it fits in 96 % of
// the width, else in a smaller one (down to 70 % of its size, 8 points at
// least), else on two lines in the largest of those sizes that holds them;
// a line still too long is cut.
Title_Layout title_layout(Cardomex& c, rwkit::Target& t) {
  constexpr double share = 0.96;
  const int size = c.fonts[Font_Main_Title].size, smallest = std::min(size, std::max(8, size * 7 / 10));
  int w = 0, h = 0;
  const bool measured = rwkit::target_size(t, w, h) && w > 0 && h > 0;
  const auto fits = [&](const std::string& text) {
    int tw = 0;
    return !measured || !rwkit::get_text_extent(t, text, tw) || tw <= share * w;
  };
  Title_Layout l{{c.title}, size};
  for (l.size = size; l.size > smallest; --l.size) {
    use_title_size(c, t, l.size);
    if (fits(c.title)) break;
  }
  use_title_size(c, t, l.size);
  if (!fits(c.title)) {
    const auto [first, second] = title_halves(c.title);
    if (!second.empty()) {
      l.lines = {first, second};
      for (l.size = size; l.size > smallest; --l.size) {
        use_title_size(c, t, l.size);
        if (fits(first) && fits(second)) break;
      }
      use_title_size(c, t, l.size);
    }
  }
  for (std::string& line : l.lines) line = fitted(t, line, share);
  return l;
}

namespace {

void display_title(Cardomex& c, rwkit::Target& t) {
  const Title_Layout l = title_layout(c, t);
  int w = 0, h = 0;
  // lines 1.3 times the font's size apart (points of 1/72 inch at 96 pixels an inch)
  const double step = rwkit::target_size(t, w, h) && h > 0 ? 1.3 * l.size * 96.0 / 72.0 / h : 0.03;
  for (std::size_t k = 0; k < l.lines.size(); ++k) {
    const double y = c.title_pos[1] + step * static_cast<double>(k);
    if (c.title_pos[0] < 0)
      rwkit::write_text(t, l.lines[k], 0.5, y, c.text_colors[0], rwkit::Transparent, -1, true);
    else
      rwkit::write_text(t, l.lines[k], c.title_pos[0], y, c.text_colors[0], rwkit::Transparent);
  }
}

void display_legendes(Cardomex& c, rwkit::Target& t) {
  if (!trim(c.x_legend).empty()) display_x_legend(c, t);
  if (const std::string y = text::rtrim(c.y_legend); !trim(y).empty()) {
    rwkit::use_font(t, font_handle(c, Font_Y_Legend), c.y_legend_pos[2]);
    rwkit::write_text(t, y, c.y_legend_pos[0], c.y_legend_pos[1], c.text_colors[2], rwkit::Transparent);
  }
  if (!c.title.empty()) display_title(c, t);  // the main legend last, over the axis legends
}

// The list of the plotted files: a heading with the profile file's name, one
// line a pattern (its number and name) in its colour, with a sample of its
// symbol and line before the name.
void display_file_name(Cardomex& c, rwkit::Target& t) {
  const int n = last_plotted(c);
  rwkit::use_font(t, font_handle(c, Font_File_Name), c.names_pos[2]);
  double fx = c.names_pos[0];
  const double fy = c.names_pos[1];
  const int format = c.pat[0].file.format_number;
  std::string heading, dir;
  const bool headed = c.rietveld_plot || format == 14 || format == 100;
  if (headed) get_name_directory(c.rietveld_plot ? c.pat[0].file.file_name : c.current_file, heading, dir);
  const auto line_text = [&](int k) { return fortran_io::write_I(k, 6) + ". " + text::rtrim(c.pat[k - 1].file.short_name); };
  // A block that starts inside the frame is moved left so that its widest
  // line ends inside it too (in a narrow window the text is wider than the
  // room to the right of its place).
  int w = 0, h = 0;
  if (fx < c.frame_right && rwkit::target_size(t, w, h) && w > 0) {
    double end = fx;
    int tw = 0;
    if (headed && rwkit::get_text_extent(t, text::rtrim(heading) + ":", tw)) end = std::max(end, fx - 0.025 + double(tw) / w);
    for (int k = 1; k <= n; ++k)
      if (c.pat[k - 1].trace_pattern && rwkit::get_text_extent(t, line_text(k), tw)) end = std::max(end, fx + double(tw) / w);
    const double room = c.frame_right - 0.01;
    if (end > room) fx = std::max(static_cast<double>(c.frame_left) + 0.035, fx - (end - room));
  }
  if (headed) {
    // a profile file's name in the main legend's colour, a data or peak-fit file's in black
    const bool profile_file = c.rietveld_plot && format != 100;
    rwkit::write_text(t, text::rtrim(heading) + ":", fx - 0.025, fy - 0.025, profile_file ? c.text_colors[0] : 0,
                      rwkit::Transparent);
  }
  int line = -1;
  for (int step = 0; step < n; ++step) {  // in the drawing order
    const int k = c.plot_order_positive ? step + 1 : n - step;
    const Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern) continue;
    const double y = fy + 0.025 * ++line;
    // An XND file's reflections take the colours of data patterns; a DEBVIN
    // file's background keeps them for its sample and names its line in the
    // colour of the profiles' fourth curve.
    const bool xnd_reflections = k == 4 && format == 106 && profile_style(c, k);
    const Plot_Style st = xnd_reflections ? data_style(c, k) : style_of(c, k);
    const bool debvin_background = k == 4 && format == 104 && c.background_pattern4 && profile_style(c, 1);
    rwkit::write_text(t, line_text(k), fx, y, debvin_background ? c.PRF_pattern[3].colour : st.colour, rwkit::Transparent);
    if (text::rtrim(p.file.short_name) == "_") continue;  // a picked list: no sample
    const double sy = y + 0.01;
    rwkit::new_pen(t, st.colour, 0, 0, st.pen_width);
    if (std::fabs(st.size) > 1e-5f) trace_symbole(t, fx, sy, st.marker, st.size, st.colour, c.plot_area_color);
    if (st.style >= 1 && st.style <= 3) {
      rwkit::new_pen(t, st.colour, st.style - 1, 0, st.pen_width);
      rwkit::draw_line(t, fx + 0.01, sy, fx - 0.01, sy);
    }
  }
}

// The curve through the points inside the frame's x range.  Points that fall
// in one pixel column of the target are drawn as the segment into the
// column, the column's vertical extent and the segment out of it: the same
// pixels as a line through every point, in a few strokes per column.
void draw_polyline(rwkit::Target& t, const Mapper& m, const Pattern& p, int width_px) {
  bool started = false;
  double lx = 0, ly = 0;  // the last point drawn
  long col = 0;
  double cx = 0, cmin = 0, cmax = 0, cy = 0;  // the open column: x, extent, last y
  bool open = false;
  const auto flush = [&]() {
    if (!open) return;
    if (cmax > cmin) rwkit::draw_line(t, cx, cmax, cx, cmin);
    lx = cx, ly = cy;
    open = false;
  };
  for (int i = 0; i < p.nombre_de_points; ++i) {
    const double x = m.wx(p.X[i]);
    if (!m.inside_x(x)) continue;
    const double y = m.wy(p.Y[i]);
    const long k = width_px > 0 ? static_cast<long>(std::floor(x * width_px)) : i;
    if (open && k == col) {
      cmin = std::min(cmin, y), cmax = std::max(cmax, y), cy = y;
      continue;
    }
    flush();
    rwkit::draw_line(t, x, y, started ? lx : x, started ? ly : y);
    started = true;
    lx = x, ly = y;
    if (width_px > 0) {
      open = true;
      col = k, cx = x, cmin = cmax = cy = y;
    }
  }
  flush();
}

// The curve with the excluded-region pens, segment by segment.
void draw_polyline_regions(rwkit::Target& t, const Mapper& m, const Pattern& p, const std::vector<char>& ex,
                           const Plot_Style& s, int excluded) {
  Region_Pen rule;
  int pen = -1;
  bool started = false;
  double lx = 0, ly = 0;
  for (int i = 0; i < p.nombre_de_points; ++i) {
    const int want = rule.at(ex[i] != 0) ? 1 : 0;
    if (want != pen) rwkit::new_pen(t, want ? excluded : s.colour, s.style - 1, 0, s.pen_width), pen = want;
    const double x = m.wx(p.X[i]);
    if (!m.inside_x(x)) continue;
    const double y = m.wy(p.Y[i]);
    rwkit::draw_line(t, x, y, started ? lx : x, started ? ly : y);
    started = true, lx = x, ly = y;
  }
}

// The area between the curve and the frame bottom painted in the plot
// background (filled in the pattern's colour for the filled-area style), so
// that a stacked profile hides what the earlier ones drew behind it.
// The closed area under the count visible points of p, down to the frame
// bottom, in the pen and brush in force; nothing when no point is visible.
void plot_polygone(const Cardomex& c, rwkit::Target& t, int count, const Pattern& p) {
  const Mapper m{c};
  std::vector<std::pair<double, double>> poly;
  poly.reserve(static_cast<std::size_t>(std::max(count, 0)) + 3);
  for (int i = 0; i < p.nombre_de_points; ++i) {
    const double x = m.wx(p.X[i]);
    if (m.inside_x(x) && !left_out(c, p, p.X[i])) poly.emplace_back(x, m.wy(p.Y[i]));
  }
  if (poly.empty()) return;
  const auto first = poly.front();
  poly.emplace_back(poly.back().first, c.frame_bottom);
  poly.emplace_back(first.first, c.frame_bottom);
  poly.push_back(first);
  rwkit::draw_polygon(t, poly);
}

void gestion_parties_cachees(const Cardomex& c, rwkit::Target& t, const Mapper& m, const Pattern& p,
                             const Plot_Style& s) {
  int count = 0;
  for (int i = 0; i < p.nombre_de_points; ++i)
    if (m.inside_x(m.wx(p.X[i])) && !left_out(c, p, p.X[i])) ++count;
  if (count == 0) return;
  const int colour = s.style == 5 ? s.colour : c.plot_area_color;
  rwkit::new_pen(t, colour);
  rwkit::new_brush(t, colour);
  plot_polygone(c, t, count, p);
  rwkit::new_brush(t, c.plot_area_color);
}

// The line Yobs - Ycalc = 0 of a profile plot, under the drawn difference curve.
void trace_zero_difference(const Cardomex& c, rwkit::Target& t) {
  if (!c.rietveld_plot || c.nb_patterns < 3 || c.pat[2].nombre_de_points == 0) return;
  const Mapper m{c};
  const double y = c.frame_bottom - (-c.difference_offset - c.gy.axis_min) * c.gy.scale;
  // from the first to the last point of the difference curve drawn
  const Pattern& d = c.pat[2];
  int first = -1, last = -1;
  for (int i = 0; i < d.nombre_de_points && i < static_cast<int>(d.X.size()); ++i)
    if (m.inside_x(m.wx(d.X[i]))) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return;
  rwkit::new_pen(t, c.PRF_pattern[2].colour, 0, 0, 1);
  rwkit::draw_line(t, m.wx(d.X[last]), y, m.wx(d.X[first]), y);
}

}  // namespace

const Plot_Style* profile_style(const Cardomex& c, int k) {
  if (!c.rietveld_plot || k < 1 || !c.plot_order_positive || c.own_styles) return nullptr;
  const bool fit_profile = c.nb_patterns > 0 && c.pat[0].file.format_number == 100;
  if (fit_profile) return k <= 5 ? &c.XRF_pattern[static_cast<std::size_t>(k - 1)] : nullptr;
  // a file whose pattern 4 is its background (DEBVIN, XND without reflections) has three profile curves
  return k <= (c.background_pattern4 ? 3 : 4) ? &c.PRF_pattern[static_cast<std::size_t>(k - 1)] : nullptr;
}

Plot_Style* profile_style(Cardomex& c, int k) {
  return const_cast<Plot_Style*>(profile_style(static_cast<const Cardomex&>(c), k));
}

void plot_3d_options(Cardomex& c, const std::string& sign) {
  const int n = std::max(1, c.nb_patterns);
  const float neg = sign == "-" ? -1.0f : 1.0f;
  // A shift fixed in the shift dialog is kept.
  c.shift_3d_x = c.dlg.x_shift_applied ? c.shift_x : neg * c.shift_base_x * 0.1f / static_cast<float>(n);
  c.shift_3d_y = c.dlg.y_shift_applied ? c.shift_y : neg * 2.0f * c.shift_base_y / static_cast<float>(n);
  c.shift_3d_total_x += c.shift_3d_x;
  c.shift_3d_total_y += c.shift_3d_y;
  for (int k = 0; k < c.nb_patterns; ++k) c.style[k] = c.style_3d;
  if (std::fabs(c.shift_3d_x) >= 1e-5f) shift_calc(c, 'X', c.shift_3d_x);
  if (std::fabs(c.shift_3d_y) >= 1e-5f) shift_calc(c, 'Y', c.shift_3d_y);
  c.dlg.color_3dlines = c.style_3d.colour;
  // the settings' defaults give way; a profile or micro-structure plot keeps its tables
  c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = true;
  c.plot_hidden_parts = sign != "-";
  c.write_file_names = false;
}

void trace_symbole(rwkit::Target& t, double x, double y, int kind, float size, int colour, int background) {
  const double s = 0.002 * size, h = 0.8 * s;
  switch (kind) {
    case 1:
      rwkit::draw_line(t, x, y - s, x, y + s);
      rwkit::draw_line(t, x - h, y, x + h, y);
      break;
    case 2:
      rwkit::draw_line(t, x - h, y - s, x + h, y + s);
      rwkit::draw_line(t, x - h, y + s, x + h, y - s);
      break;
    case 3:
      trace_symbole(t, x, y, 1, size, colour, background);
      trace_symbole(t, x, y, 2, size, colour, background);
      break;
    case 4: rwkit::draw_circle(t, x, y, s); break;
    case 5:
      rwkit::new_brush(t, colour);
      rwkit::draw_circle(t, x, y, s);
      rwkit::new_brush(t, background);
      break;
    case 6: rwkit::draw_rectangle(t, x - s, y - s, std::nullopt, y + s); break;
    case 7:
      rwkit::new_brush(t, colour);
      rwkit::draw_rectangle(t, x - s, y - s, std::nullopt, y + s);
      rwkit::new_brush(t, background);
      break;
    case 8: rwkit::draw_line(t, x, y - 2 * s, x, y + 2 * s); break;
    default: break;
  }
}

bool prf_plotted(const Cardomex& c) { return c.nb_patterns > 0 && c.pat[0].file.format_number == 101; }

int standard_x_legend(const std::string& text) {
  const std::string legend = text::rtrim(text);
  const auto is = [&](const std::string& standard) { return standard.compare(0, legend.size(), legend) == 0; };
  if (is("2 Theta (deg.)")) return 1;
  if (is("t.o.f. (microsec.)")) return 2;
  if (is("sinTheta / lambda (\u00c5-1)")) return 3;
  return 0;
}

void set_program_style(Cardomex& c, int k, const Plot_Style& st) {
  if (k < 1) return;
  for (std::vector<Plot_Style>* v : {&c.style, &c.set_pattern}) {
    if (static_cast<int>(v->size()) < k) v->resize(static_cast<std::size_t>(k));
    (*v)[static_cast<std::size_t>(k - 1)] = st;
  }
}

void styles_of_their_own(Cardomex& c) {
  c.own_styles = true;
  c.colors_changed = c.markers_changed = c.styles_changed = c.pen_widths_changed = true;
}

Plot_Features get_plot_features(const Cardomex& c, int k) {
  Plot_Features f{style_of(c, k), {}};
  const bool profile_curve = profile_style(c, k) != nullptr;
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  f.name = platform::file_name_part(trim(profile_curve ? c.current_file : p.file.file_name));
  if (f.name.empty()) f.name = trim(p.file.short_name);
  return f;
}

void take_data_directory(Cardomex& c, int k) {
  if (k < 1 || k > static_cast<int>(c.pat.size()) || profile_style(c, k)) return;
  const bool microstructure = c.microstructure_plot && !c.dlg.linear_fit_shown && c.plot_order_positive;
  if (!microstructure && (c.current_format == -1 || c.x_space == 5)) return;
  const std::string path = trim(c.pat[static_cast<std::size_t>(k - 1)].file.file_name);
  if (path.empty()) return;
  std::string name, folder;
  get_name_directory(path, name, folder);
  if (!folder.empty()) c.working_directory = folder;  // a bare name keeps the folder in hand
}

bool test_zone_exclue(const Cardomex& c, float x) {
  const Dialog_State& s = c.dlg;
  const int n = std::min<int>(s.nb_excluded_regions, static_cast<int>(std::min(s.excluded_min.size(), s.excluded_max.size())));
  for (int j = 0; j < n; ++j)
    if (s.excluded_min[static_cast<std::size_t>(j)] <= x && x <= s.excluded_max[static_cast<std::size_t>(j)]) return true;
  return false;
}

bool excluded_regions_skipped(const Cardomex& c) { return c.dlg.nb_excluded_regions > 0 && c.dlg.excluded_regions_on; }

void calcul_extrema(Cardomex& c) {
  c.data_x_min = c.data_y_min = 1.0e9f;
  c.data_x_max = c.data_y_max = -1.0e9f;
  for (int k = 1; k <= last_plotted(c); ++k) {
    const Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern) continue;
    for (int i = 0; i < p.nombre_de_points; ++i) {
      if (left_out(c, p, p.X[i])) continue;
      c.data_x_min = std::min(c.data_x_min, p.X[i]);
      c.data_x_max = std::max(c.data_x_max, p.X[i]);
      c.data_y_min = std::min(c.data_y_min, p.Y[i]);
      c.data_y_max = std::max(c.data_y_max, p.Y[i]);
    }
  }
  if (c.data_x_min > c.data_x_max) c.data_x_min = -10.0f, c.data_x_max = 130.0f;
  if (c.error_bars_on) {
    float sigma_max = 0;
    for (int k = 1; k <= last_plotted(c); ++k)
      if (c.pat[k - 1].trace_pattern)  // the patterns plotted only
        for (float s : c.pat[k - 1].sigY) sigma_max = std::max(sigma_max, s);
    c.data_y_min -= sigma_max, c.data_y_max += sigma_max;
  }
  if (c.data_y_min > c.data_y_max) c.data_y_min = 0.0f, c.data_y_max = 1.0f;
  c.zoom_xmin = c.data_x_min, c.zoom_xmax = c.data_x_max;
  c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
  if (c.crystal_prf_plot && c.plot_F2_F2) {  // F2calc against F2obs: one range on both axes
    c.zoom_xmin = c.zoom_ymin = std::min(c.zoom_xmin, c.zoom_ymin);
    c.zoom_xmax = c.zoom_ymax = std::max(c.zoom_xmax, c.zoom_ymax);
  }
  test_min_max(c.zoom_xmin, c.zoom_xmax, c.data_x_min, c.data_x_max);
  test_min_max(c.zoom_ymin, c.zoom_ymax, c.data_y_min, c.data_y_max);
  test_min_max(c.data_x_min, c.data_x_max, c.data_x_min, c.data_x_max);
  test_min_max(c.data_y_min, c.data_y_max, c.data_y_min, c.data_y_max);
  if (c.initial_xmin > c.initial_xmax) {
    c.initial_xmin = c.zoom_xmin, c.initial_xmax = c.zoom_xmax;
    c.initial_ymin = c.zoom_ymin, c.initial_ymax = c.zoom_ymax;
  }
}

void calcul_yextrema_range(Cardomex& c) {
  c.zoom_ymin = 1.0e9f, c.zoom_ymax = -1.0e9f;
  for (int k = 1; k <= last_plotted(c); ++k) {
    const Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern) continue;
    for (int i = 0; i < p.nombre_de_points; ++i)
      if (p.X[i] > c.zoom_xmin && p.X[i] < c.zoom_xmax) {
        c.zoom_ymin = std::min(c.zoom_ymin, p.Y[i]);
        c.zoom_ymax = std::max(c.zoom_ymax, p.Y[i]);
      }
  }
  if (c.zoom_ymin > c.zoom_ymax) c.zoom_ymin = c.data_y_min, c.zoom_ymax = c.data_y_max;
  test_min_max(c.zoom_ymin, c.zoom_ymax, c.data_y_min, c.data_y_max);
}

void trace_des_points(Cardomex& c, rwkit::Target& t) {
  const Mapper m{c};
  int width_px = 0, height_px = 0;
  rwkit::target_size(t, width_px, height_px);
  const int n = last_plotted(c);
  for (int step = 0; step < n; ++step) {
    const int k = c.plot_order_positive ? step + 1 : n - step;
    const Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern || p.nombre_de_points == 0) continue;
    // the marker alone over the kept plot: with the reflection marks of a
    // profile, which cover the marker left on the last reflection
    if (c.marker_only_mode && k != c.nb_patterns + 1) {
      const bool profile = refinement_result(c) || (c.rietveld_plot && c.pat[0].file.format_number == 105);
      const bool crystal = c.crystal_prf_plot && (c.plot_F2_F2 || c.plot_I_stl || c.plot_flipping_ratio);
      if (crystal || (profile && k != 4)) continue;
    }
    if (c.only_pattern && k != c.only_pattern) continue;
    if (k == c.calc.search_hidden && k == c.calc.search_pattern) continue;  // a search's result while points are picked
    const Plot_Style& s = style_of(c, k);
    const std::vector<char> ex = excluded_points(c, p);
    if (!c.plot_hidden_parts) gestion_parties_cachees(c, t, m, p, s);
    if (s.style >= 1 && s.style <= 3) {
      if (ex.empty()) {
        rwkit::new_pen(t, s.colour, s.style - 1, 0, s.pen_width);
        draw_polyline(t, m, p, width_px);
      } else {
        draw_polyline_regions(t, m, p, ex, s, excluded_colour(c, k, true));
      }
    } else if (s.style == 4) {
      Region_Pen rule;
      int pen = -1;
      for (int i = 0; i < p.nombre_de_points; ++i) {
        const int want = !ex.empty() && rule.at(ex[i] != 0) ? 1 : 0;
        if (want != pen) rwkit::new_pen(t, want ? excluded_colour(c, k, false) : s.colour, 0, 0, s.pen_width), pen = want;
        const double x = m.wx(p.X[i]);
        if (m.inside_x(x)) rwkit::draw_line(t, x, m.wy(p.Y[i]), x, c.frame_bottom);
      }
    } else if (s.style == 5) {
      std::vector<std::pair<double, double>> poly;
      for (int i = 0; i < p.nombre_de_points; ++i) {
        const double x = m.wx(p.X[i]);
        if (!m.inside_x(x) || left_out(c, p, p.X[i])) continue;
        if (poly.empty()) poly.emplace_back(x, c.frame_bottom);
        poly.emplace_back(x, m.wy(p.Y[i]));
      }
      if (!poly.empty()) {
        poly.emplace_back(poly.back().first, c.frame_bottom);
        rwkit::new_pen(t, s.colour, 0, 0, s.pen_width);
        rwkit::new_brush(t, s.colour);
        rwkit::draw_polygon(t, poly);
        rwkit::new_brush(t, c.plot_area_color);
      }
    }
    if (std::fabs(s.size) > 1e-5f) {
      rwkit::new_pen(t, s.colour, 0, 0, s.pen_width);
      // reflection marks outlined in the colour of their phase's pattern
      const bool by_phase = c.colored_tics && refinement_result(c) && !c.background_pattern4 && k == 4;
      for (int i = 0; i < p.nombre_de_points; ++i) {
        const double x = m.wx(p.X[i]);
        if (!m.inside_x(x)) continue;
        const bool out = !ex.empty() && ex[i];
        const int colour = out ? excluded_colour(c, k, false) : s.colour;
        if (!ex.empty()) rwkit::new_pen(t, colour, 0, 0, s.pen_width);
        if (by_phase) {
          const int ph = i < static_cast<int>(p.phase.size()) ? std::max(p.phase[i], 1) : 1;
          rwkit::new_pen(t, c.style[static_cast<std::size_t>(ph - 1) % c.style.size()].colour, 0, 0, 1);
        }
        trace_symbole(t, x, m.wy(p.Y[i]), s.marker, s.size, colour, c.plot_area_color);
      }
    }
  }
}

void plot_error_bar(rwkit::Target& t, double x, double y, double half_length) {
  rwkit::draw_line(t, x, y - half_length, x, y + half_length);
  rwkit::draw_line(t, x + 0.005, y + half_length, x - 0.005, y + half_length);
  rwkit::draw_line(t, x + 0.005, y - half_length, x - 0.005, y - half_length);
}

// Error bars of the patterns error_bar_patterns chooses, as the plot files
// draw them: a vertical line of half length scale_y sigma and two caps.
void trace_error_bars(Cardomex& c, rwkit::Target& t) {
  const Mapper m{c};
  for (const auto& [k, from] : error_bar_patterns(c)) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    const std::vector<float>& sig = c.pat[static_cast<std::size_t>(from - 1)].sigY;
    // the pattern's own style record, whatever style its curve takes
    const Plot_Style& s = c.style[static_cast<std::size_t>(k - 1) % c.style.size()];
    const std::vector<char> ex = excluded_points(c, p);
    rwkit::new_pen(t, s.colour, 0, 0, s.pen_width);
    Region_Pen rule;
    bool in_region = false;
    for (int i = 0; i < p.nombre_de_points && i < static_cast<int>(sig.size()); ++i) {
      if (!ex.empty() && rule.at(ex[i] != 0) != in_region) {
        in_region = !in_region;
        if (in_region) rwkit::new_pen(t, excluded_colour(c, k, false));
        else rwkit::new_pen(t, s.colour, 0, 0, s.pen_width);
      }
      const double x = m.wx(p.X[i]);
      if (!m.inside_x(x)) continue;
      const double y = m.wy(p.Y[i]), e = c.gy.scale * sig[static_cast<std::size_t>(i)];
      plot_error_bar(t, x, y, e);
    }
  }
}

void plot_patterns(Cardomex& c, rwkit::Target& t) {
  rwkit::new_pen(t, c.plot_area_color);
  rwkit::new_brush(t, c.plot_area_color);
  rwkit::draw_rectangle(t, c.frame_left, c.frame_top, c.frame_right, c.frame_bottom);
  // single-crystal intensities: open circles of 2.5 without lines, until the user chooses styles
  if (c.crystal_prf_plot && c.plot_order_positive && !c.styles_changed && !computed_curve_held(c))
    for (std::size_t k = 0; k < 3 && k < c.PRF_pattern.size(); ++k) {
      c.PRF_pattern[k].style = 0;
      if (!c.markers_changed) c.PRF_pattern[k].marker = 4, c.PRF_pattern[k].size = 2.5f;
    }
  trace_des_points(c, t);
  trace_3dlines(c, t);
  if (c.error_bars_on) trace_error_bars(c, t);
  draw_overlays(c, t);
  new_trace_cadre(c, t);
  if (c.crystal_prf_plot && c.plot_F2_F2 && !c.no_equi_f2_line) {  // the diagonal y = x
    rwkit::new_pen(t, 255, 0, 0.001);
    rwkit::draw_line(t, c.frame_left, c.frame_bottom, c.frame_right, c.frame_top);
  }
  if (c.zero_difference_line) trace_zero_difference(c, t);
  draw_reference_lines(c, t);
  display_legendes(c, t);
  if (c.nb_selected_patterns > 15) c.write_file_names = false;  // more names than the block holds
  if (c.rietveld_plot) c.write_file_names = c.write_prf_filename;  // a result file's own setting
  if (c.write_file_names) display_file_name(c, t);
  // the labels over the legends, and the font item of the indices while they are written
  const bool labels = c.dlg.write_indices || c.dlg.write_positions || c.dlg.write_dhkl;
  if (labels) display_reflexion_text(c, t);
  rwkit::change_menu_item_enable(820, labels);
  draw_marked_reflections(c, t);
  draw_centroid_marks(c, t);
  draw_integration_area(c, t);  // over the plot, until the next full redraw
}

namespace {

// Micro-structure plots start at the origin; the series of a sequential
// refinement get a tenth of their x range on each side, plots with error
// bars a tenth of their y range beyond the bars.
void plot_margins(Cardomex& c) {
  const auto widen = [](float& lo, float& hi) {
    lo -= 0.1f * (hi - lo);
    hi += 0.1f * (hi - lo);
  };
  if (c.microstructure_plot) {
    c.data_x_min = c.data_y_min = c.zoom_xmin = c.zoom_ymin = c.initial_xmin = c.initial_ymin = 0;
  } else if (c.nb_patterns > 0 && c.pat[0].file.format_number == -10) {
    widen(c.data_x_min, c.data_x_max);
    c.zoom_xmin = c.initial_xmin = c.data_x_min, c.zoom_xmax = c.initial_xmax = c.data_x_max;
  }
  if (c.error_bars_on) {
    widen(c.data_y_min, c.data_y_max);
    c.zoom_ymin = c.initial_ymin = c.data_y_min, c.zoom_ymax = c.initial_ymax = c.data_y_max;
  }
}

}  // namespace

void dessin(Cardomex& c) {
  close_reading_data_box(c);  // the data are read and prepared
  c.marker_only_mode = false;
  if (!c.zoom_on && !c.focus_active) {
    if (!c.range_from_command) {
      calcul_extrema(c);
      if (!c.data_read_ok && c.nb_patterns == 0) return;
      plot_margins(c);
    }
    // the window taken afresh: the zoom dialog opens on it
    c.dlg.typed_xmin = c.zoom_xmin, c.dlg.typed_xmax = c.zoom_xmax;
    c.dlg.typed_ymin = c.zoom_ymin, c.dlg.typed_ymax = c.zoom_ymax;
    c.dlg.zoom_typed = true;
    if (c.navigation_shown) {
      modif_powder_toolbar(c);
      c.navigation_shown = false;
    }
  } else if (!c.navigation_shown) {
    modif_powder_toolbar(c);
    c.navigation_shown = true;
  }
  // the profile buttons of a series and the reflection buttons, at every redraw
  if (c.main_window && (c.prf_series_list || c.prf_series_numbered)) c.prf_pair_toggle = 0, modif_toolbar(c, "prf");
  if (c.main_window && c.hkl_plotted) c.hkl_pair_toggle = 0, modif_toolbar(c, "hkl");
  c.frame_width = c.crystal_prf_plot && c.plot_F2_F2 ? 0.5f : c.frame_fraction;
  c.frame_left = 0.5f - 0.5f * c.frame_width;
  c.frame_right = 0.5f + 0.5f * c.frame_width;
  c.frame_top = 0.15f, c.frame_bottom = 0.85f, c.frame_height = 0.7f;
  c.x_width = c.zoom_xmax - c.zoom_xmin;
  c.y_height = c.zoom_ymax - c.zoom_ymin;
  if (c.shift_base_x < 0) c.shift_base_x = c.x_width;
  if (c.shift_base_y < 0) c.shift_base_y = c.y_height;
  new_graduations(c);
  if (c.bragg_list_window && rwkit::window_exists(c.bragg_list_window)) liste_hkl(c);
  if (!c.main_window) return;
  // single-crystal scans: a reflection's scans, or phi or omega scans of a UXD file
  const int f0 = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
  if (c.powder_toolbar_on && (f0 == 57 || ((f0 == 9 || f0 == 56) && (c.x_space == 6 || c.x_space == 8))))
    set_single_crystal_toolbar(c);
  // The curves drawn on the screen, in their order, give the working folder.
  const int n = last_plotted(c);
  for (int step = 0; step < n; ++step) {
    const int k = c.plot_order_positive ? step + 1 : n - step;
    if (c.pat[static_cast<std::size_t>(k - 1)].trace_pattern && c.pat[static_cast<std::size_t>(k - 1)].nombre_de_points > 0)
      take_data_directory(c, k);
  }
  rwkit::Target t;
  rwkit::start_autopaint(c.main_window, t);
  plot_patterns(c, t);
  rwkit::end_autopaint(t);
  c.calc.shaded[0] = c.calc.shaded[1] = 0;  // the integrated area is drawn once
  c.plot_on_screen = true;
  install_zoom_mouse(c);
}

void redraw_plot(Cardomex& c) {
  if (!c.main_window || !c.plot_on_screen || c.nb_patterns == 0) return;
  rwkit::Target t;
  if (!rwkit::start_autopaint(c.main_window, t)) return;
  plot_patterns(c, t);
  rwkit::end_autopaint(t);
}

std::string reflection_under(const Cardomex& c, double fx, double fy) {
  std::vector<int> found;
  reflections_under(c, fx, fy, &found);
  if (found.empty()) return {};
  const int i = found.front() - 1;
  const Pattern& r = c.pat[3];
  const std::string label = i < static_cast<int>(c.refl_labels.size()) ? trim(c.refl_labels[i]) : std::string();
  const int phase = i < static_cast<int>(r.phase.size()) ? r.phase[i] : 1;
  char buf[160];
  std::snprintf(buf, sizeof buf, " %6d %12.4f   %s %2d", i + 1, r.X[i], label.c_str(), phase);
  return buf;
}

void pointer_info(Cardomex& c, double fx, double fy) { affichage_coordonnees(c, fx, fy); }

namespace {
bool fitting_mouse_mode(const Cardomex& c) { return c.tof.fit_requested || (c.cwl && c.cwl->fit_requested); }
}  // namespace

bool editing_mouse_mode(const Cardomex& c) {
  const Dialog_State& s = c.dlg;
  return s.mouse_background_points || s.mouse_points || s.add_points_mode || s.remove_points_mode ||
         c.calc.integration_mode || fitting_mouse_mode(c);
}

void install_zoom_mouse(Cardomex& c) {
  Cardomex* cp = &c;
  // a cross while the clicks edit points, peaks, limits or a fit; else the arrow
  rwkit::redefine_window(c.main_window, rwkit::load_cursor(editing_mouse_mode(c) ? 32515 : 32512));
  rwkit::capture_mouse_events(
      c.main_window,
      [cp](int event, rwkit::Point p1, rwkit::Point p2, int window, rwkit::Rect, int) {
        Cardomex& c = *cp;
        // a cross over the plot while a mode picks points, else the arrow
        const int cursor = editing_mouse_mode(c) ? 32515 : 32512;
        if (rwkit::window_cursor(window) != cursor) rwkit::redefine_window(window, rwkit::load_cursor(cursor));
        if (c.nb_patterns == 0) return 1;
        if (tof_mordax_proc(c, event, rwkit::x_pixel_to_portion(window, p1.x), rwkit::y_pixel_to_portion(window, p1.y)))
          return 1;
        if (cwl_mordax_proc(c, event, p1, window)) return 1;
        if (fitting_mouse_mode(c)) {  // the fit's clicks: a move shows the pointer's values only
          if (event == rwkit::MouseMove)
            pointer_info(c, rwkit::x_pixel_to_portion(window, p1.x), rwkit::y_pixel_to_portion(window, p1.y));
          return 1;
        }
        if (calc_mouse(c, event, p1, window)) return 1;
        if (picking_mouse(c, event, p1, window)) return 1;
        mouse_zoom(c, event, p1, p2, window);
        return 1;
      },
      // the editing modes take no rubber band: a drag there is a click where it began
      editing_mouse_mode(c) ? rwkit::MouseRightClick | rwkit::MouseMove | rwkit::MouseLeftClick
                            : rwkit::MouseRectangle | rwkit::MouseRightClick | rwkit::MouseMove | rwkit::MouseLeftClick);
}

void bitmap_size(const Cardomex& c, int& width, int& height) {
  const float w = c.main_window_position[2], h = c.main_window_position[3];
  width = static_cast<int>(1024.0f * w / h);
  height = 768;
}

bool create_bmp_file(Cardomex& c, bool cmd, const std::string& path) {
  std::string name = path;
  if (cmd) {
    // The extension is the file name's: a dot in a folder name is not one.
    const std::string file = trim(c.current_file);
    const auto split = platform::split_path(file);
    const auto dot = split.name.rfind('.');
    if (file.find('.') == std::string::npos)
      name = "cardomex_bmp.BMP";
    else
      name = split.folder + (dot == std::string::npos ? split.name : split.name.substr(0, dot)) + ".BMP";
  }
  int w = 0, h = 0;
  bitmap_size(c, w, h);
  const int bmp = rwkit::create_bitmap(w, h);
  if (!bmp) {
    message(c, "! Error opening the " + name + " file !", "Cardomex message: ");
    return false;
  }
  rwkit::Target t;
  rwkit::start_bitmap_draw(bmp, t);
  plot_patterns(c, t);
  rwkit::end_bitmap_draw(t);
  const int dib = rwkit::bitmap_to_dib(bmp);
  const bool ok = dib && rwkit::save_dib(dib, name) != 0;
  if (dib) rwkit::free_global(dib);
  rwkit::delete_bitmap(bmp);
  if (!ok) {
    message(c, "! Unable to save as Bitmap file !", "Cardomex message: ");
    return false;
  }
  c.bitmap_file = name;
  return true;
}

}  // namespace cardomex
