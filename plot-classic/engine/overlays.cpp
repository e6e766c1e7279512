// What is drawn over the patterns: the reflection labels, the reference
// lines and the lines that join the patterns of the stacked view.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/plot_shared.h"

namespace cardomex {

double window_x(const Cardomex& c, float x) { return c.frame_left + (x - c.gx.axis_min) * c.gx.scale; }
double window_y(const Cardomex& c, float y) { return c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale; }

void get_coord_pixel(const Cardomex& c, const std::string& axis, double value, double& fraction) {
  const auto last = axis.find_last_not_of(' ');
  const std::string a = last == std::string::npos ? std::string() : axis.substr(0, last + 1);
  if (a == "X") fraction = c.frame_left + (value - c.gx.axis_min) * c.gx.scale;
  if (a == "Y")
    fraction = std::clamp(double(c.frame_bottom) - (value - c.gy.axis_min) * c.gy.scale, double(c.frame_top),
                          double(c.frame_bottom));
}

namespace {

int phase_switch(const std::vector<int>& v, int phase, bool fallback) {
  return phase >= 1 && phase <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(phase - 1)] : fallback;
}

// The indices part of a reflection label: up to its closing parenthesis.
std::string indices_of(const std::string& label) {
  const auto close = label.find(')');
  return close == std::string::npos ? label : label.substr(0, close + 1);
}

// A profile file of the main program, Jana, Rietan or a powder CIF is shown.
bool profile_format(const Cardomex& c) {
  const int f = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
  return c.rietveld_plot && (f == 101 || f == 102 || f == 103 || f == 105);
}

}  // namespace

// Height of the label of a reflection at x: the highest of the observed and
// calculated profiles just after it and the observed one just before.
float label_height(const Cardomex& c, float x) {
  const Pattern& obs = c.pat[0];
  const Pattern& calc = c.pat[1];
  if (obs.nombre_de_points < 1) return 0.0f;
  int j = obs.nombre_de_points - 1;
  for (int k = 1; k < obs.nombre_de_points; ++k)
    if (obs.X[k] > x) {
      j = k;
      break;
    }
  float h = obs.Y[j];
  if (j >= 1) h = std::max(h, obs.Y[j - 1]);
  if (j >= 2) h = std::max(h, obs.Y[j - 2]);
  if (j < calc.nombre_de_points) h = std::max(h, calc.Y[j]);
  return h;
}

int wavelength_index(const std::string& label) {
  const auto at = label.find("Lambda:");
  if (at == std::string::npos) return 1;
  int w = 1;
  return read_int(trim(label.substr(at + 7)), w) ? w : 1;
}

namespace {

// The points that get labels and where their texts come from.
struct Label_Source {
  const std::vector<float>* x = nullptr;
  const std::vector<float>* y = nullptr;          // own heights, or none: above the profile
  const std::vector<std::string>* texts = nullptr;  // none: no texts of their own
  const Pattern* r = nullptr;                     // the profile's reflections (phases, vectors, wavelengths)
  int n = 0;
  bool peaks = false;  // the peak list of a search
};

Label_Source label_source(const Cardomex& c) {
  const Dialog_State& s = c.dlg;
  Label_Source src;
  const auto points = [&](const Pattern& p, const std::vector<std::string>* texts, bool own_height) {
    src.x = &p.X, src.y = own_height ? &p.Y : nullptr, src.texts = texts;
    src.n = std::min(p.nombre_de_points, static_cast<int>(p.X.size()));
  };
  const int f = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
  const int sel = c.selected_pattern;
  const bool mic = !c.rietveld_plot && sel >= 1 && sel <= c.nb_patterns &&
                   (c.microstructure_plot || (c.pat[sel - 1].file.format_number >= 201 && c.pat[sel - 1].file.format_number <= 204));
  const int pgf = c.pgf_reflections && !c.rietveld_plot && c.pgf_reflection_pattern >= 1 &&
                          c.pgf_reflection_pattern <= c.nb_patterns
                      ? c.pgf_reflection_pattern
                      : 0;
  const Calc_State& k = c.calc;
  const bool peaks = !c.rietveld_plot && k.search_peaks_on && k.search_pattern >= 2 && k.search_pattern == c.nb_patterns &&
                     k.search_hidden != k.search_pattern;
  // A reflection file's labels take the place of the profile's while its
  // comments are shown; on plots without reflections of their own they are
  // the only ones.
  const bool file_texts = c.reflections_file_read && (c.rietveld_plot ? s.reflexion_comments : !pgf && !peaks);
  if (mic) {
    points(c.pat[sel - 1], &s.h_ref, true);
  } else if (file_texts) {
    src.x = &c.reflection_file_x, src.texts = &c.reflection_file_labels;
    src.n = static_cast<int>(c.reflection_file_x.size());
  } else if (c.rietveld_plot && f == 100 && c.nb_patterns >= 5) {
    points(c.pat[4], nullptr, false);
  } else if (c.rietveld_plot && c.nb_patterns >= 4 && !c.background_pattern4) {
    points(c.pat[3], &c.refl_labels, false);
    src.r = &c.pat[3];
  } else if (peaks) {
    points(c.pat[k.search_pattern - 1], nullptr, false);  // above the profile, as the reflections
    src.peaks = true;
  } else if (pgf) {
    points(c.pat[pgf - 1], &c.pgf_reflection_texts, true);
  }
  return src;
}

}  // namespace

std::vector<Reflection_Label> reflection_labels(const Cardomex& c, bool file_texts) {
  return reflection_labels(c, file_texts, !file_texts);
}

std::vector<Reflection_Label> reflection_labels(const Cardomex& c, bool file_texts, bool position_blanks,
                                               bool every_reflection) {
  std::vector<Reflection_Label> out;
  const std::string gap = file_texts ? " " : "  ", plus_k = file_texts ? " +k" : " + k";
  const Dialog_State& s = c.dlg;
  const Label_Source src = label_source(c);
  if (!s.write_indices && !s.write_positions && !(src.peaks && s.write_dhkl)) return out;
  const Pattern* r = src.r;  // the profile's reflections: their indices and the switches of their phase
  static const std::vector<float> none;
  const std::vector<float>& rx = src.x ? *src.x : none;
  const int n = src.n;
  const int p0 = std::max(1, first_traced(c));
  const int k = c.nb_selected_patterns == 1 && c.selected_pattern >= 1 ? c.selected_pattern : p0;
  const float lambda = k <= static_cast<int>(c.pat.size()) ? c.pat[k - 1].longueur_d_onde : 0.0f;
  int skip = 0;
  const auto text_of = [&](int i) {
    const std::string t = src.texts && i < static_cast<int>(src.texts->size()) ? (*src.texts)[i] : std::string();
    // on the screen less its trailing blanks (a distance's " d=" stays)
    const std::string v = r ? indices_of(t) : t;
    return file_texts ? trim(v) : text::rtrim(v);
  };
  const auto phase_of = [&](int i) {
    if (!r) return 0;  // no phase: the switches of the whole plot
    return i < static_cast<int>(r->phase.size()) ? r->phase[i] : 1;
  };
  const auto height = [&](int i) { return src.y ? (*src.y)[i] : label_height(c, rx[i]); };
  // without a d-spacing (no wavelength, or not in 2theta) a position is written whatever the phase's switches
  const bool no_d = !(lambda >= 1e-6f && c.x_space == 1 && c.x_is_2theta);
  // (on the screen; the plot files leave such a phase's indices out)
  const bool main_profile = !file_texts && r && !s.reflexion_comments && c.pat[0].file.format_number == 101;
  for (int i = 0; i < n; ++i) {
    // only the first line of a doublet is labelled
    if (r && !every_reflection && reflection_wave(c, i) == 2) continue;
    const int phase = phase_of(i);
    // a main-program profile leaves out a phase's indices only where no positions are written
    const bool indices = s.write_indices && (phase_switch(s.write_indices_reflexion, phase, true) || (main_profile && s.write_positions));
    const bool position =
        s.write_positions && (no_d || phase_switch(s.write_position_reflexion, phase, s.write_positions));
    const bool dspacing = src.peaks ? s.write_dhkl : phase_switch(s.write_d_reflexion, phase, s.write_dhkl) && s.write_positions;
    if (!indices && !position && !dspacing && !every_reflection) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (test_zone_exclue(c, rx[i])) continue;  // a region's reflections, the region drawn or not
    const double xw = window_x(c, rx[i]);
    if (xw < c.frame_left || xw > c.frame_right) continue;
    const float h = height(i);
    double yw = window_y(c, h);
    if (yw < c.frame_top) yw = 1.2 * c.frame_top;
    std::string p;
    const std::string at = fortran_io::write_F(rx[i], 12, 4);
    std::string d;
    if (!no_d)
      d = " [d = " + trim(fortran_io::write_F(lambda / (2 * std::sin(rx[i] * M_PI / 360.0)), 12, 4)) + " A]";
    if (src.peaks) p = position ? at + (dspacing ? d : std::string()) : dspacing ? trim(d) : std::string();
    else if (position && (!dspacing || d.empty())) p = at;
    else if (position && dspacing) p = at + d;
    else if (dspacing) p = d.empty() ? at : d;
    const auto field = [&](const std::string& t) { return position_blanks ? text::rtrim(t) : trim(t); };
    std::string label;
    if (every_reflection && s.write_indices && !indices) {
      // the coincident reflections are taken in, the phase's indices left out
      for (int j = i + 1; j < n && std::fabs(rx[j] - rx[i]) < 1e-5f; ++j) ++skip;
      if (s.write_positions && !trim(p).empty()) label = gap + field(p);
    } else if (indices) {
      label = text_of(i);
      for (int j = i + 1; j < n && std::fabs(rx[j] - rx[i]) < 1e-5f; ++j) {
        if (!every_reflection && !phase_switch(s.write_indices_reflexion, phase_of(j), true)) continue;
        label += gap + text_of(j);
        ++skip;
      }
      // the propagation vector of a reflection of a refinement's profile
      const int kv = r && i < static_cast<int>(r->kvec.size()) ? r->kvec[i] : 0;
      if (r && !s.reflexion_comments && profile_format(c) && kv != 0) label = field(label) + plus_k + fortran_io::write_I(kv, kv < 10 ? 1 : 2);
      // the position (and d) after the indices only while positions are written
      if (s.write_positions && !trim(p).empty()) label = text::rtrim(label) + gap + field(p);
    } else if (position_blanks && s.write_indices && !trim(p).empty()) {
      label = gap + text::rtrim(p);  // the phase's indices left out, its position after the gap
    } else {
      label = field(p);
    }
    if (every_reflection || !trim(label).empty()) out.push_back({field(label), xw - 0.01, yw - 0.025, rx[i], h});
  }
  return out;
}

void display_reflexion_text(Cardomex& c, rwkit::Target& t) {
  const std::vector<Reflection_Label> labels = reflection_labels(c);
  if (labels.empty()) return;
  Font_Spec& f = c.fonts[Font_Hkl];
  f.handle = rwkit::select_font(f.face, f.size, f.italic, f.underline, f.strikeout, f.bold, 90.0);
  rwkit::use_font(t, f.handle, 90.0);
  for (const Reflection_Label& l : labels) rwkit::write_text(t, l.text, l.x, l.y, c.text_colors[5], rwkit::Transparent);
}

void trace_3dlines(Cardomex& c, rwkit::Target& t) {
  const Dialog_State& s = c.dlg;
  if (s.plot_3dlines && s.step_3dlines > 0) {
    // Point i of every pattern of the drawing order, plotted or not, joined
    // in one line; a point excluded or beyond the frame is passed over and
    // the line goes on to the next one.
    rwkit::new_pen(t, s.color_3dlines, 0, 0, s.pen_width_3dlines);
    const std::vector<int> order = drawing_order(c);
    const int last = order.empty() ? 0 : order.back();  // the pattern drawn last
    const int points = last ? c.pat[static_cast<std::size_t>(last - 1)].nombre_de_points : 0;
    for (int i = 0; i < points; i += s.step_3dlines) {
      bool started = false;
      double lx = 0, ly = 0;
      for (int k : order) {
        const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
        if (i >= p.nombre_de_points) continue;
        if (excluded_regions_skipped(c) && test_zone_exclue(c, p.X[i])) continue;
        const double x = window_x(c, p.X[i]);
        if (x < c.frame_left || x > c.frame_right) continue;
        const double y = std::clamp(window_y(c, p.Y[i]), double(c.frame_top), double(c.frame_bottom));
        if (started) rwkit::draw_line(t, x, y, lx, ly);
        started = true, lx = x, ly = y;
      }
    }
  }
}

void draw_overlays(Cardomex& c, rwkit::Target& t) { cwl_draw_selection(c, t); }

// The user's lines, black, one pixel, over the frame and its grid: drawn
// also beyond the frame when their value lies outside the plot limits.
void trace_ligne_horizontale(Cardomex& c, rwkit::Target& t) {
  rwkit::new_pen(t, 0, 0, 0, 1);
  const double y = window_y(c, c.dlg.y_line_position);
  rwkit::draw_line(t, c.frame_left, y, c.frame_right, y);
}

void trace_ligne_verticale(Cardomex& c, rwkit::Target& t) {
  rwkit::new_pen(t, 0, 0, 0, 1);
  const double x = window_x(c, c.dlg.x_line_position);
  rwkit::draw_line(t, x, c.frame_top, x, c.frame_bottom);
}

void draw_reference_lines(Cardomex& c, rwkit::Target& t) {
  const Dialog_State& s = c.dlg;
  rwkit::new_pen(t, 0, 0, 0, 1);
  if (s.draw_horizontal_line) trace_ligne_horizontale(c, t);
  if (s.draw_vertical_line) trace_ligne_verticale(c, t);
}

}  // namespace cardomex
