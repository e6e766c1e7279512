// The PostScript plot: page set-up, prolog, background, frame interior,
// curves, frame with ticks and labels, texts.
#include "plot-classic/writers/postscript.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kits/wkit/symbol_greek.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/writers/plot_shared.h"

namespace cardomex {

using fortran_io::write_F;

namespace {

// Adds a half and truncates, which rounds to nearest for values that are not negative: 554.4 gives
// 554 and 59.5 gives 60. Truncation goes towards zero, so a value such as -0.7 would give 0.
int nearest(float v) { return static_cast<int>(v + 0.5f); }

// PostScript procedure that copies a font under a new name with some character codes redefined.
// The FID entry is left out of the copy because definefont supplies its own, and the Encoding
// array is duplicated so that the base font stays unchanged. The vector puts four accented letters
// at octal 301 to 304, the codes that ps_string writes; the two must change together. The fonts
// defined here are those that the axis titles ask for by name.
const char* const prolog[41] = {
    " /reencsmalldict 12 dict def",
    " /ReEncodeSmall",
    "  { reencsmalldict begin",
    "    /newcodesandnames exch def",
    "    /newfontname exch def",
    "    /basefontname exch def",
    "    /basefontdict basefontname findfont def",
    "    /newfont basefontdict maxlength dict def",
    "    basefontdict",
    "     { exch dup /FID ne",
    "        {dup /Encoding eq",
    "         { exch dup length array copy",
    "            newfont 3 1 roll put}",
    "         {exch newfont 3 1 roll put}",
    "         ifelse",
    "        }",
    "        {pop pop}",
    "        ifelse",
    "     } forall",
    "    newfont /FontName newfontname put",
    "    newcodesandnames aload pop",
    "    newcodesandnames length 2 idiv",
    "     { newfont /Encoding get 3 1 roll put}",
    "     repeat",
    "    newfontname newfont definefont pop",
    "    end",
    "  } def",
    " /symbolvec [",
    "  8#301 /Aring",
    "  8#302 /eacute",
    "  8#303 /egrave",
    "  8#304 /agrave",
    " ] def",
    " /Times-Roman /Times-Roman-Symbol symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Bold /Times-Roman-Symbol-Bold symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-Italic /Times-Roman-Symbol-Italic symbolvec",
    "  ReEncodeSmall",
    " /Times-Roman-BoldItalic /Times-Roman-Symbol-BoldItalic symbolvec",
    "  ReEncodeSmall",
};

// The leading blanks keep neighbouring numbers apart even when one of them fills its field of
// eight.
std::string xy(float x, float y) { return " " + write_F(x, 8, 2) + " " + write_F(y, 8, 2); }

// The output records and the pen point.
struct Ps {
  // Held by reference, so the plot must outlive this object and stay unchanged while the text is
  // built.
  const Cardomex& c;
  Ps_Frame f;
  std::string out;
  // Follows moveto and lineto only. A relative line leaves it where it was, so code that reads it
  // after rlineto gets the start of that line.
  float px = 0, py = 0;

  void rec(const std::string& s) {
    out += s;
    out += '\n';
  }
  void moveto(float x, float y) { rec(positionnement_ps(x, y)), px = x, py = y; }
  void lineto(float x, float y) { rec(ligne_ps(x, y)), px = x, py = y; }
  // The operator can be replaced so that the last side of a closed shape carries its fill on the
  // same record.
  void rlineto(float dx, float dy, const char* op = " rlineto") { rec(xy(dx, dy) + op); }
  void colour(int colour) { rec(conversion_cdmxcouleur_pscouleur(colour) + " setrgbcolor"); }
  // Half a point for each unit of pen width, so a width of 3 is written as 1.5.
  void pen(int width) { rec(write_F(0.5 * width, 4, 1) + " setlinewidth"); }
  void def_font(const std::string& name, float a, float b) { def_font_ps(out, name, a, b); }
  void font(const Font_Spec& s) { def_font(ps_font_name(s), static_cast<float>(s.size), 0.75f); }
  void show(const std::string& text, bool centred = false) {
    ecrire_ps(out, text, centred ? "center" : "", static_cast<int>(text.size()));
  }

  // With the data starting at 10, a scale of 2 and the frame at 100, x = 35 falls at (35 - 10) * 2
  // + 100 = 150.
  float page_x(float x) const { return (x - f.data_left) * f.ps_scale_x + f.ps_left; }
  float page_y(float y) const { return (y - f.data_bottom) * f.ps_scale_y + f.ps_bottom; }
  bool inside_x(float x) const { return x >= f.ps_left && x <= f.ps_right; }
  // Points outside the frame are treated differently on the two axes: callers drop them in x but
  // hold them to the edge in y, so a peak higher than the frame runs flat along its top.
  float clamp_y(float y) const { return std::clamp(y, f.ps_bottom, f.ps_top); }
};

// ---- curves

void trace_symbole_ps(Ps& o, int type, float s, int style) {
  // The centre is copied first because each bar moves the pen point, and the later strokes of the
  // same symbol still need it.
  const float x = o.px, y = o.py;
  const auto bar = [&](float x1, float y1, float x2, float y2) {
    o.moveto(x1, y1), o.lineto(x2, y2), o.rec("stroke");
  };
  switch (type) {
    case 1: bar(x - s, y, x + s, y), bar(x, y - s, x, y + s); break;
    case 2: bar(x - s, y - s, x + s, y + s), bar(x - s, y + s, x + s, y - s); break;
    case 3:
      bar(x - s, y, x + s, y), bar(x, y - s, x, y + s);
      bar(x - s, y - s, x + s, y + s), bar(x - s, y + s, x + s, y - s);
      break;
    // The arc operator joins the circle to the current point when there is one. Each symbol ends
    // in a stroke or a fill, which empties the path, so no line links one circle to the next.
    case 4: o.rec(xy(x, y) + " " + write_F(s, 8, 2) + " 0.00 360.00  arc stroke"); break;
    case 5: o.rec(xy(x, y) + " " + write_F(s, 8, 2) + " 0.00 360.00  arc fill"); break;
    case 6:
    case 7:
      // The square runs from its lower left corner up, right, down and back. The filled one ends
      // on that last record, the open one is stroked after it.
      o.moveto(x - s, y - s);
      o.rlineto(0, 2 * s), o.rlineto(2 * s, 0), o.rlineto(0, -2 * s);
      o.rlineto(-2 * s, 0, type == 7 ? " rlineto fill" : " rlineto");
      if (type == 6) o.rec("stroke");
      break;
    case 8: bar(x, y - 2 * s, x, y + 2 * s); break;
    default: return;
  }
  if (type != 4 && type != 5 && style == 1) o.moveto(x, y), o.rec("stroke");
}

// The area under pattern k closed through the frame's lower corners: the
// frame interior's colour hides what lies behind it, the pattern's own colour
// fills it in the filled-area style.
void gestion_parties_cachees_ps(Ps& o, int k, const Plot_Style& s) {
  const Pattern& p = o.c.pat[static_cast<std::size_t>(k - 1)];
  bool any = false;
  float x0 = 0, y0 = 0;
  for (int i = 0; i < p.nombre_de_points; ++i) {
    if (plot_point_hidden(o.c, k, i)) continue;
    const float x = o.page_x(p.X[i]);
    if (!o.inside_x(x)) continue;
    const float y = o.clamp_y(o.page_y(p.Y[i]));
    if (!any) {
      // The colour is written with the first point that counts, so a pattern with nothing inside
      // the frame leaves no record and the current colour unchanged.
      o.colour(s.style == 5 ? s.colour : o.c.plot_area_color);
      x0 = x, y0 = y, any = true;
      o.moveto(x, y);
    } else {
      o.lineto(x, y);
    }
  }
  if (!any) return;
  // The curve ends on its right side when x increases, so the outline goes to the lower right
  // corner, then the lower left one, then back to the first point. The opposite order would make
  // the outline cross itself.
  o.lineto(o.f.ps_right, o.f.ps_bottom);
  o.lineto(o.f.ps_left, o.f.ps_bottom);
  o.rec(xy(x0, y0) + " lineto fill");
  o.rec("stroke");
}

// Paint laid down later covers what is under it, so the drawing order of the patterns decides
// which lies in front. Within one pattern the area under the curve is blanked first, then come the
// symbols, then the curve.
void plot_ps(Ps& o) {
  const Cardomex& c = o.c;
  Plot_Style last;
  for (int k : drawing_order(c)) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    if (!p.trace_pattern) continue;
    const Plot_Style s = get_plot_features(c, k).style;
    last = s;
    if (!c.plot_hidden_parts) gestion_parties_cachees_ps(o, k, s);
    // Pen and colour are set after the blanking, which leaves its own fill colour current.
    o.pen(s.pen_width);
    o.colour(s.colour);
    const auto each_point = [&](auto&& draw) {
      for (int i = 0; i < p.nombre_de_points; ++i) {
        if (plot_point_hidden(c, k, i)) continue;
        const float x = o.page_x(p.X[i]);
        if (o.inside_x(x)) draw(x, o.clamp_y(o.page_y(p.Y[i])));
      }
    };
    // A size of zero means that the pattern has no symbols.
    if (s.size > 1.0e-6f) {
      o.rec("newpath");
      each_point([&](float x, float y) {
        // The pen point is set without writing a moveto, since the symbol takes its centre from it
        // and starts its own path.
        o.px = x, o.py = y;
        trace_symbole_ps(o, s.marker, s.size, s.style);
      });
      o.rec("stroke");
    }
    if (s.style >= 1 && s.style <= 3) {  // solid, dashed and dotted curves are drawn solid
      bool first = true;
      each_point([&](float x, float y) {
        if (first) o.moveto(x, y);
        else o.lineto(x, y);
        first = false;
      });
      o.rec("stroke");
    } else if (s.style == 4) {
      // Each point becomes a vertical line down to the bottom of the frame.
      each_point([&](float x, float y) { o.moveto(x, y), o.lineto(x, o.f.ps_bottom); });
      o.rec("stroke");
    } else if (s.style == 5) {
      gestion_parties_cachees_ps(o, k, s);
    }
  }
  if (!c.error_bars_on) return;
  // `k` gives the positions of the bars and `from` the pattern whose deviations are used. The two
  // may differ in length, so the loop stops at the shorter one.
  for (const auto& [k, from] : error_bar_patterns(c)) {
    const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
    const std::vector<float>& sig = c.pat[static_cast<std::size_t>(from - 1)].sigY;
    // The bars take the width of the last pattern shown, and its colour too, since that is the one
    // still current after the loop above.
    o.pen(last.pen_width);
    for (int i = 0; i < p.nombre_de_points && i < static_cast<int>(sig.size()); ++i) {
      if (plot_point_hidden(c, k, i)) continue;
      const float x = o.page_x(p.X[i]);
      if (!o.inside_x(x)) continue;
      // The deviation is in data units and needs the y scale but not the origin: 50 at a scale of
      // 0.5 reaches 25 points to each side.
      const float y = o.clamp_y(o.page_y(p.Y[i])), half = sig[static_cast<std::size_t>(i)] * o.f.ps_scale_y;
      o.moveto(x, y - half), o.lineto(x, y + half);
      o.moveto(x - 2, y + half), o.lineto(x + 2, y + half);
      o.moveto(x - 2, y - half), o.lineto(x + 2, y - half);
    }
  }
  o.rec("stroke");
}

void trace_zero_difference_ps(Ps& o) {
  const Cardomex& c = o.c;
  if (!c.rietveld_plot || c.nb_patterns < 3 || c.pat[2].nombre_de_points == 0) return;
  o.colour(c.PRF_pattern[2].colour);
  o.rec("1 setlinewidth");
  // This is the page height of the data value -difference_offset. With an offset of -200, a lower
  // limit of -500 and a scale of 0.5, the line lies 350 points above the frame's bottom, just
  // where page_y puts 200.
  const float y = o.f.ps_bottom - (c.difference_offset + o.f.data_bottom) * o.f.ps_scale_y;
  // From the first to the last point of the difference curve that the plot
  // draws, the points inside the frame's x range.
  const Pattern& d = c.pat[2];
  int first = -1, last = -1;
  for (int i = 0; i < d.nombre_de_points && i < static_cast<int>(d.X.size()); ++i)
    if (o.inside_x(o.page_x(d.X[static_cast<std::size_t>(i)]))) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return;
  o.moveto(o.page_x(d.X[static_cast<std::size_t>(first)]), y);
  o.lineto(o.page_x(d.X[static_cast<std::size_t>(last)]), y);
  o.rec("stroke");
}

// ---- frame, ticks and labels

void draw_ps_extra_minor_tics(Ps& o, bool x_axis, float spacing) {
  // Carries the minor ticks on beyond the first and the last major graduation, as far as the
  // frame. axis_ps draws those in between.
  const Cardomex& c = o.c;
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const float m = static_cast<float>(g.minor_intervals), range = g.axis_max - g.axis_min;
  const float extent = x_axis ? o.f.ps_width : o.f.ps_height, origin = x_axis ? o.f.ps_left : o.f.ps_bottom;
  const float end = x_axis ? o.f.ps_right : o.f.ps_top;
  const auto tick = [&](float v) {
    if (x_axis) {
      if (c.dlg.draw_down_x_line) o.moveto(v, o.f.ps_bottom), o.lineto(v, o.f.ps_bottom + 4);
      if (c.dlg.draw_up_x_line) o.moveto(v, o.f.ps_top), o.lineto(v, o.f.ps_top - 4);
    } else {
      if (c.dlg.draw_left_y_line) o.moveto(o.f.ps_left, v), o.lineto(o.f.ps_left + 4, v);
      if (c.dlg.draw_right_y_line) o.moveto(o.f.ps_right, v), o.lineto(o.f.ps_right - 4, v);
    }
  };
  // j/m of the spacing on x, j spacings over m on y, summed in this order
  const auto step = [&](int j) { return x_axis ? (j / m) * spacing : (j * spacing) / m; };
  o.rec("1 setlinewidth");
  const float first = (g.start - g.axis_min) / range * extent + origin;
  // Walks outward from the first graduation and stops at the frame's edge. With a spacing of 50
  // and 5 minor intervals the ticks lie 10, 20, 30 and 40 points before it.
  for (int j = 1; j < g.minor_intervals; ++j) {
    const float v = first - step(j);
    if (v < origin) break;
    tick(v);
  }
  o.rec("stroke");
  const float last = (g.end - g.axis_min) / range * extent;
  for (int j = 1; j < g.minor_intervals; ++j) {
    const float v = step(j) + last + origin;
    // Both ways out of this loop leave the last ticks in the path unpainted; the stroke that ends
    // axis_ps paints them, so it must follow the call.
    if (v > end) return;
    tick(v);
  }
}

// Major tick (or grid line) k at `at` and its label.
void major_ps(Ps& o, bool x_axis, int k, float at, const std::string& label, const Font_Spec& font,
              bool& font_selected) {
  const Cardomex& c = o.c;
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const Ps_Frame& f = o.f;
  if (x_axis) o.px = at, o.py = f.ps_bottom;
  else o.px = f.ps_left, o.py = at;
  o.colour(c.frame_color);
  if (!g.grid) {
    // Without a grid, a graduation is a tick 8 points long on both facing sides; with one, it is a
    // thinner line across the whole frame.
    o.rec("2 setlinewidth");
    if (x_axis) o.moveto(at, f.ps_bottom), o.lineto(at, f.ps_bottom + 8), o.moveto(at, f.ps_top), o.lineto(at, f.ps_top - 8);
    else o.moveto(f.ps_left, at), o.lineto(f.ps_left + 8, at), o.moveto(f.ps_right, at), o.lineto(f.ps_right - 8, at);
  } else {
    o.rec("1 setlinewidth");
    if (x_axis) o.moveto(at, f.ps_bottom), o.lineto(at, f.ps_top);
    else o.moveto(f.ps_left, at), o.lineto(f.ps_right, at);
  }
  o.rec("stroke");
  const float n = static_cast<float>(label.size());
  if (x_axis && c.write_x_graduations) {
    // Centres the label by counting 10 points for each character, whatever the font: "100" starts
    // 15 points left of its tick.
    o.moveto(at - 10 * n * 0.5f, f.ps_bottom - 20);
    o.colour(c.text_colors[3]);
    // The font is selected once for each axis, with the first label written, and the later labels
    // rely on it. Nothing between two labels may select another font.
    if (!font_selected) o.font(font), font_selected = true;
    o.show(label);
  } else if (!x_axis && c.write_y_graduations && (g.start + k * g.step >= 0 || c.negative_graduations)) {
    const float s = static_cast<float>(font.size);
    // The label moves left by half the font size for each character, on top of a gap of 10 points:
    // "100" at size 10 starts 25 points left of the frame.
    float x = label == "0" ? f.ps_left - 1.5f * s : (f.ps_left - 10) - 0.5f * n * s;
    // A label too long for the margin would start off the page, so it is brought back to 10 points
    // from the edge.
    if (x < 0) x = 10;
    o.moveto(x, at - 5);
    o.colour(c.text_colors[4]);
    if (!font_selected) o.font(font), font_selected = true;
    o.show(label);
  }
}

void axis_ps(Ps& o, bool x_axis) {
  const Cardomex& c = o.c;
  const Axis_Graduations& g = x_axis ? c.gx : c.gy;
  const Ps_Frame& f = o.f;
  const float extent = x_axis ? f.ps_width : f.ps_height;
  const std::vector<float> offsets = graduation_offsets(g, extent);
  // x labels take up to 4 decimals, y labels up to 8
  const std::vector<std::string> labels = graduation_labels(g.start, g.step, g.intervals, x_axis ? -1 : 8);
  // Offsets are evenly spaced, so the first two give the spacing; a single graduation has none and
  // gets 0.
  const float spacing = offsets.size() > 1 ? offsets[1] - offsets[0] : 0;
  const Font_Spec& font = c.fonts[x_axis ? Font_X_Grad : Font_Y_Grad];
  bool font_selected = false;
  // a typed graduation beyond the plot limits leaves no tick or label off the
  // graduated extent (in portrait its top is a point above the frame's)
  const auto on_frame = [&](float v) {
    const float origin = x_axis ? f.ps_left : f.ps_bottom;
    return v >= origin - 0.01f && v <= origin + extent + 0.01f;
  };
  for (int k = 0; k <= g.intervals; ++k) {
    // Offsets and labels are both read up to index `intervals`, so each list needs one entry more
    // than there are intervals.
    const float at = (x_axis ? f.ps_left : f.ps_bottom) + offsets[static_cast<std::size_t>(k)];
    if (on_frame(at)) major_ps(o, x_axis, k, at, labels[static_cast<std::size_t>(k)], font, font_selected);
    // One minor interval means no minor ticks. They are measured back from graduation k, so the
    // first graduation has none to draw here.
    if (g.minor_intervals != 1 && k > 0) {
      o.rec("1 setlinewidth");
      for (int j = 1; j < g.minor_intervals; ++j) {
        const float v = at - (static_cast<float>(j) / g.minor_intervals) * spacing;
        if (!on_frame(v)) continue;
        if (x_axis) o.moveto(v, f.ps_bottom), o.lineto(v, f.ps_bottom + 4), o.moveto(v, f.ps_top), o.lineto(v, f.ps_top - 4);
        else o.moveto(f.ps_left, v), o.lineto(f.ps_left + 4, v), o.moveto(f.ps_right, v), o.lineto(f.ps_right - 4, v);
      }
      o.rec("stroke");
    }
  }
  if (g.minor_intervals != 1 && g.extra_minor && g.minor_thickness) draw_ps_extra_minor_tics(o, x_axis, spacing);
  o.rec("stroke");
}

// Drawn after the curves, so that the frame line and its ticks stay visible over filled areas and
// over curves held to the edge.
void trace_cadre_ps(Ps& o) {
  const Ps_Frame& f = o.f;
  o.colour(o.c.frame_color);
  o.rec("2 setlinewidth");
  o.moveto(f.ps_left, f.ps_bottom);
  o.lineto(f.ps_left, f.ps_top), o.lineto(f.ps_left + f.ps_width, f.ps_top), o.lineto(f.ps_left + f.ps_width, f.ps_bottom);
  o.lineto(f.ps_left, f.ps_bottom);
  o.rec("closepath");
  o.rec("stroke");
  o.def_font("Times-Roman-Symbol", 10.0f, 1.25f);
  o.rec("newpath");
  axis_ps(o, true);
  axis_ps(o, false);
}

// ---- texts

void x_title_ps(Ps& o) {
  const Cardomex& c = o.c;
  const std::string title = text::rtrim(c.x_legend);
  if (trim(title).empty()) return;
  o.colour(c.text_colors[1]);
  // The position is a fraction of the frame's width, and the title starts there; it is not centred
  // on it.
  o.moveto(o.f.ps_width * c.x_legend_pos[0] + o.f.ps_left, o.f.ps_bottom - 40);
  const std::string bold_italic = "Times-Roman-Symbol-BoldItalic";
  // The Greek letters are given as Unicode code points and turned into the single characters that
  // stand for them in the Symbol font.
  const std::string theta(1, wkit::detail::symbol_letter(0x3B8)), mu(1, wkit::detail::symbol_letter(0x3BC)),
      lambda(1, wkit::detail::symbol_letter(0x3BB));
  std::vector<std::pair<std::string, std::string>> pieces;  // font, text
  // A show uses one font, so a title that mixes Greek with other text is written in pieces. Each
  // show leaves the current point at the end of its text, and the next piece carries on from
  // there. The octal escapes in the pieces reach the file intact because ps_string keeps a
  // backslash followed by an octal digit; 50 and 51 are the parentheses.
  switch (standard_x_legend(title)) {
    case 1: pieces = {{bold_italic, "2"}, {"Symbol", theta}, {"Times-Roman-Symbol", " (\\353)"}}; break;
    case 2: pieces = {{bold_italic, "t.o.f. \\50"}, {"Symbol", mu}, {bold_italic, "sec.\\51"}}; break;
    case 3:
      pieces = {{bold_italic, "sin"}, {"Symbol", theta}, {bold_italic, " / "}, {"Symbol", lambda},
                {bold_italic, " (\u00c5-1)"}};
      break;
    default:
      o.font(c.fonts[Font_X_Legend]);
      o.show(title);
      return;
  }
  for (const auto& [font, text] : pieces) {
    o.def_font(font, 10.0f, 1.5f);
    o.show(text);
  }
}

// The colour of a pattern's title in the legend: the curve's colour, but
// never that of the microstructure table.
int legend_colour(const Cardomex& c, int k) {
  // The first source that applies wins: the marker pattern, the profile's own style, the set
  // colours while none has been changed, then the general style.
  if (k == c.marker_pattern && marker_pattern_held(c)) return c.marker_style.colour;
  if (const Plot_Style* s = profile_style(c, k)) return s->colour;
  // Styles repeat once they run out: with 16 of them, pattern 17 takes the first again. The list
  // must not be empty.
  const std::size_t i = static_cast<std::size_t>(k - 1) % c.style.size();
  if (!computed_curve_held(c) && !c.colors_changed && i < c.set_pattern.size()) return c.set_pattern[i].colour;
  return c.style[i].colour;
}

// The characters of a text as the PostScript strings take them: a two-byte
// UTF-8 letter (A ring, e acute, the degree sign ...) is one character.
int characters(const std::string& s) {
  int n = 0;
  for (std::size_t i = 0; i < s.size(); ++i, ++n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // Stepping over the second byte here adds to the step of the loop, while the count goes up by
    // one only.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
  }
  return n;
}

void ecrire_texte_ps(Ps& o) {
  const Cardomex& c = o.c;
  const Ps_Frame& f = o.f;
  x_title_ps(o);
  if (const std::string y = text::rtrim(c.y_legend); !trim(y).empty()) {
    o.colour(c.text_colors[2]);
    o.font(c.fonts[Font_Y_Legend]);
    // further left while the x graduations are labelled
    o.moveto(c.write_x_graduations ? f.ps_left - 75 : f.ps_left - 25, (f.page_frame_height * 0.9f + f.ps_bottom) - 10 * characters(y) * 0.5f);
    // Turning the axes leaves the current point where it is on the page, so the text runs upward
    // from it. The turn back has to follow at once, or all later coordinates would be read in the
    // turned axes.
    o.rec("90 rotate");
    o.show(y);
    o.rec("-90 rotate");
  }
  if (!trim(c.title).empty()) {
    o.colour(c.text_colors[0]);
    o.font(c.fonts[Font_Main_Title]);
    o.moveto(f.ps_width * 0.5f + f.ps_left, f.page_frame_height * 0.075f + f.ps_top);
    o.show(c.title, true);
  }
  if (file_names_shown(c)) {
    o.font(c.fonts[Font_File_Name]);
    const int format = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
    // The heading of the list is the name of the first pattern's file on a profile plot, but that
    // of the file now open when the format is 100.
    if (c.rietveld_plot && format != 100) {
      o.colour(0);
      o.moveto(f.ps_right - 110, f.ps_top - 25);
      o.show(trim(platform::file_name_part(trim(c.pat[0].file.file_name))) + ":");
    } else if (format == 100) {
      o.colour(0);
      o.moveto(f.ps_right - 150, f.ps_top - 25);
      o.show(trim(platform::file_name_part(trim(c.current_file))) + ":");
    }
    float offset = 0;
    for (int k : drawing_order(c)) {
      const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
      if (!p.trace_pattern) continue;
      o.colour(legend_colour(c, k));
      // Only a shown pattern moves the list down, so hidden ones leave no gap. The first title
      // lies 40 points below the frame's top, the next one 50.
      offset += 10;
      o.moveto(f.ps_right - 100, f.ps_top - 30 - offset);
      o.show(p.file.short_name);  // less its trailing blanks
    }
  }
  const std::vector<Reflection_Label> labels = reflection_labels(c, true, true, true);
  // the label colour and font follow the label switches, labels or none
  if (labels.empty() && !c.dlg.write_indices && !c.dlg.write_positions) return;
  o.colour(c.text_colors[5]);
  o.font(c.fonts[Font_Hkl]);
  for (const Reflection_Label& l : labels) {
    const float x = o.page_x(l.at);
    if (!o.inside_x(x)) continue;
    o.moveto(x, o.page_y(l.height));
    o.rec("90 rotate");
    o.show(l.text);
    o.rec("-90 rotate");
  }
}

}  // namespace

// Landscape uses the whole sheet, 792 by 612 points; portrait uses the upper half of a 612 by 792
// sheet, hence y from 396 to 792.
Ps_Frame ps_frame(const Cardomex& c, bool landscape) {
  Ps_Frame f;
  f.x0 = 0, f.x1 = landscape ? 792 : 612, f.y0 = landscape ? 0 : 396, f.y1 = landscape ? 612 : 792;
  f.page_width = landscape ? 792 : 612, f.page_height = landscape ? 612 : 396.0f;
  const float a = static_cast<float>(nearest(0.7f * f.page_width));
  const float extra = c.write_y_graduations ? 50.0f : 0.0f;
  // In landscape with y labels and a frame_width of 0.5, the frame asks for about 396 points and
  // 75 are kept for the labels. The margin is then 161, which puts the left side at 236, the right
  // at 631 and the width at 395.
  const float margin = static_cast<float>(nearest((f.page_width - (extra + 25 + c.frame_width * a * 1.4285714f)) * 0.5f));
  f.ps_left = f.x0 + margin + extra + 25;
  f.ps_right = f.x1 - margin;
  f.ps_width = f.ps_right - f.ps_left;
  f.page_frame_height = static_cast<float>(nearest(0.7f * f.page_height));
  // In landscape the frame is 428 points high with margins of 92, so it runs from 92 to 520. In
  // portrait the height is 277 and the half margin of 59.5 rounds up to 60, so it runs from 456 to
  // 732.
  const float vmargin = static_cast<float>(nearest((f.page_height - f.page_frame_height) * 0.5f));
  f.ps_bottom = f.y0 + vmargin;
  f.ps_top = f.y1 - vmargin;
  f.ps_height = f.page_frame_height;  // nearest 0.7 of the page, one point above top - bottom in portrait
  f.data_left = c.gx.axis_min, f.data_bottom = c.gy.axis_min;
  const float xr = c.gx.axis_max - c.gx.axis_min, yr = c.gy.axis_max - c.gy.axis_min;
  // An axis without extent gets a scale of 0, which puts its points on the frame's left or bottom
  // side instead of dividing by zero.
  f.ps_scale_x = xr != 0 ? f.ps_width / xr : 0.0f;
  f.ps_scale_y = yr != 0 ? f.ps_height / yr : 0.0f;
  return f;
}

std::string positionnement_ps(float x, float y) { return xy(x, y) + " moveto"; }
std::string ligne_ps(float x, float y) { return xy(x, y) + " lineto"; }

// The colour holds red in its lowest byte, then green, then blue, and anything above 24 bits is
// taken off first. Each byte is divided by 255 for setrgbcolor: 65535 has no blue, green 255 and
// red 255, and is written as 1.00 1.00 0.00.
std::string conversion_cdmxcouleur_pscouleur(int colour) {
  long long v = colour;
  while (v > 16777215) v -= 16777216;
  long long blue = v / 65536;
  if (blue > 0) v -= 65536 * blue;
  long long green = v / 256;
  if (green > 0) v -= 256 * green;
  const long long red = v;
  const float k = 0.003921569f;
  std::string s = write_F(red * k, 5, 2) + write_F(green * k, 5, 2) + write_F(blue * k, 5, 2);
  s.resize(16, ' ');
  return s;
}

void debut_fichier_ps(std::string& out, const std::string& bounding_box) {
  const auto t = platform::local_date_time();
  char date[64];
  std::snprintf(date, sizeof date, "%%%%CreationDate: %02d-%02d-%04d  at %02d:%02d:%02d", t.day, t.month, t.year,
                t.hour, t.minute, t.second);
  std::string box = bounding_box;
  // The box is padded with blanks, or cut, to exactly 32 characters.
  box.resize(32, ' ');
  for (const std::string& r : {std::string("%!PS-Adobe-1.0"), std::string("%%Title: Plot file from Cardomex (Cardomex plot export)"),
                               std::string(date), std::string("%%Pages: (atend)"), std::string("%%DocumentFonts: (atend)"),
                               "%%BoundingBox: " + box, std::string("%%EndComments"), std::string("%%EndProlog"),
                               std::string("%%Pageresources: (atend)")})
    out += r + '\n';
}

void definition_new_font(std::string& out) {
  for (const char* r : prolog) out += std::string(r) + '\n';
}

void def_font_ps(std::string& out, const std::string& name, float a, float b) {
  // The size written is the product of the two factors, so 10 and 1.25 select a font of 12.50
  // points.
  out += "/" + trim(name) + " findfont " + write_F(a * b, 5, 2) + " scalefont setfont\n";
}

void verif_ps_font(std::string& name) {
  const std::size_t from = std::min(name.find_first_not_of(' '), name.size());
  // A blank or a slash would end a PostScript name early, so only the first word is kept: "
  // Courier New" becomes "Courier". A name of blanks alone comes out empty, and ps_font_name then
  // supplies a default.
  name = name.substr(from, name.find_first_of(" ,/", from) - from);
  if (l_case(name.substr(0, 7)) == "calibri") name = "Arial";
}

// A negative length takes the whole text. Centring is left to the printer, which alone knows the
// widths of the font: the string is measured, half its width is negated and the current point
// moved by it, so a text 80 points wide starts 40 to the left.
void ecrire_ps(std::string& out, const std::string& text, const std::string& mode, int length) {
  const std::string s = length < 0 ? text : text.substr(0, static_cast<std::size_t>(length));
  if (mode.substr(0, 6) != "center") {
    out += "( " + ps_string(s) + ")  show\n";
    return;
  }
  out += "( " + ps_string(s) + ")  \n";
  for (const char* r : {"dup stringwidth pop", "2 div", "0 exch sub", "0 rmoveto", "show"}) out += std::string(r) + '\n';
}

// Evens out the parentheses by turning the surplus ones into braces, starting from the right: "a
// (b (c)" has one opening too many and becomes "a (b {c)". The length limits the search, and
// trailing blanks are passed over.
void verif_texte_ps(std::string& text, int length) {
  const std::size_t n = length < 0 ? text.size() : std::min(text.size(), static_cast<std::size_t>(length));
  const std::size_t end = text.find_last_not_of(' ', n == 0 ? std::string::npos : n - 1);
  if (n == 0 || end == std::string::npos) return;
  const auto opening = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end + 1), '(');
  const auto closing = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end + 1), ')');
  if (opening == closing) return;
  const char from = opening > closing ? '(' : ')', to = opening > closing ? '{' : '}';
  auto surplus = opening > closing ? opening - closing : closing - opening;
  for (std::size_t i = end + 1; i-- > 0 && surplus > 0;)
    if (text[i] == from) text[i] = to, --surplus;
}

std::string ps_font_name(const Font_Spec& f) {
  std::string name = trim(f.face);
  if (f.italic) name += "-Italic";
  if (f.bold) name += "-Bold";
  if (f.underline) name += "-Underline";
  if (f.strikeout) name += "-Strikeout";
  verif_ps_font(name);
  return name.empty() ? "Times-Roman" : name;
}

// Makes the inside of a PostScript string. Parentheses are escaped because an unmatched one would
// end the string in the wrong place or leave it open, and the letters that the prolog redefines
// are written with their new codes.
std::string ps_string(const std::string& text) {
  const std::string s = text::rtrim(text);
  std::string out;
  const auto octal = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '7'; };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    unsigned code = b;
    std::size_t len = 1;
    if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      // Joins the five low bits of the first byte to the six of the second: C3 85 gives C5, the A
      // ring, which is written as octal 301.
      code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    }
    switch (code) {
      case 0xC5: out += "\\301"; break;
      case 0xE9: out += "\\302"; break;
      case 0xE8: out += "\\303"; break;
      case 0xE0: out += "\\304"; break;
      case 0xB0: out += "\\353"; break;
      case ' ': out += "\\040"; break;
      case '(': out += "\\050"; break;
      case ')': out += "\\051"; break;
      // a text's own octal escape is kept; any other backslash is a letter
      case '\\': out += octal(i + 1) ? "\\" : "\\134"; break;
      // Copies both bytes of a two-byte letter that has no case above, so it passes through
      // unchanged.
      default: out.append(s, i, len); break;
    }
    i += len;
  }
  return out;
}

// The order of the steps is the order of the layers: page, frame interior, curves, frame, extra
// lines, texts. The fonts must be defined before the first text that selects them.
std::string postscript_text(Cardomex& c, bool landscape) {
  Ps o{c, ps_frame(c, landscape), {}};
  std::string box = "0  0  612  792";
  box.resize(32, ' ');
  debut_fichier_ps(o.out, box);
  if (landscape) {
    o.rec("%%landscape orientation");
    o.rec("90 rotate");
    // After the quarter turn this shift brings the origin to the sheet's lower right corner. A
    // landscape point (x, y) then lands at (612 - y, x) on the upright sheet, so (792, 612) falls
    // on its upper left corner.
    o.rec("0.00 -612.00 translate");
  } else {
    o.rec("%%portrait orientation");
  }
  definition_new_font(o.out);
  const Ps_Frame& f = o.f;
  o.colour(c.screen_color);
  o.moveto(f.x0, f.y0);
  o.rlineto(0, f.y1), o.rlineto(f.x1, 0), o.rlineto(0, -f.y1), o.rlineto(-f.x1, 0, " rlineto fill");
  o.colour(c.plot_area_color);
  o.moveto(f.ps_left, f.ps_bottom);
  o.rlineto(0, f.ps_top - f.ps_bottom), o.rlineto(f.ps_width, 0), o.rlineto(0, f.ps_bottom - f.ps_top);
  o.rlineto(-f.ps_width, 0, " rlineto fill");
  plot_ps(o);
  trace_cadre_ps(o);
  if (c.zero_difference_line) trace_zero_difference_ps(o);
  if (y_equals_x_line(c)) {
    o.colour(255);
    o.rec("1 setlinewidth");
    o.moveto(f.ps_left, f.ps_bottom), o.lineto(f.ps_right, f.ps_top), o.rec("stroke");
  }
  ecrire_texte_ps(o);
  o.rec("showpage");
  o.rec("%%EOF");
  return o.out;
}

}  // namespace cardomex
