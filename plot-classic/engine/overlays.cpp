// What is drawn over the patterns: the reflection labels, the reference
// lines and the lines that join the patterns of the stacked view.
#include <algorithm>
#include <cmath>

#include "lib/maths/strings/fortran_io.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/fit/cwl_fit.h"

namespace cardomex {

double window_x(const Cardomex& c, float x) { return c.frame_left + (x - c.gx.axis_min) * c.gx.scale; }
double window_y(const Cardomex& c, float y) { return c.frame_bottom - (y - c.gy.axis_min) * c.gy.scale; }

namespace {

int phase_switch(const std::vector<int>& v, int phase, bool fallback) {
  return phase >= 1 && phase <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(phase - 1)] : fallback;
}

// The indices part of a reflection label: up to its closing parenthesis.
std::string indices_of(const std::string& label) {
  const auto close = label.find(')');
  return trim(close == std::string::npos ? label : label.substr(0, close + 1));
}

}  // namespace

// Height of the label of a reflection at x: the highest of the observed and
// calculated profiles just after it and the observed one just before.
float label_height(const Cardomex& c, float x) {
  const Pattern& obs = c.pat[0];
  const Pattern& calc = c.pat[1];
  if (obs.npts < 3) return obs.npts ? obs.y[0] : 0.0f;
  int j = obs.npts - 1;
  for (int k = 1; k < obs.npts; ++k)
    if (obs.x[k] > x) {
      j = k;
      break;
    }
  float h = std::max(obs.y[j], obs.y[j - 1]);
  if (j >= 2) h = std::max(h, obs.y[j - 2]);
  if (j < calc.npts) h = std::max(h, calc.y[j]);
  return h;
}

int wavelength_index(const std::string& label) {
  const auto at = label.find("Lambda:");
  if (at == std::string::npos) return 1;
  int w = 1;
  return read_int(trim(label.substr(at + 7)), w) ? w : 1;
}

void display_reflexion_text(Cardomex& c, rwkit::Target& t) {
  const Dialog_State& s = c.dlg;
  // A reflection file's labels take the place of the profile's while its
  // comments are shown; a plot file's points with texts are labelled by them;
  // on other plots a reflection file's are the only reflections.
  const int pgf = c.pgf_reflections && !c.rietveld_plot && c.pgf_reflection_pattern >= 1 &&
                          c.pgf_reflection_pattern <= c.nb_patterns
                      ? c.pgf_reflection_pattern
                      : 0;
  const bool from_file = c.reflections_file_read && (c.rietveld_plot ? s.reflexion_comments : pgf == 0);
  const bool whole = from_file || pgf;  // texts shown whole, not by their indices
  if (!whole && (!c.rietveld_plot || c.nb_patterns < 4)) return;
  if (!s.write_indices && !s.write_positions) return;
  static const Pattern none;
  const Pattern& r = from_file ? none : pgf ? c.pat[pgf - 1] : c.pat[3];
  const std::vector<float>& rx = from_file ? c.reflection_file_x : r.x;
  const int n = from_file ? static_cast<int>(rx.size()) : std::min(r.npts, static_cast<int>(r.x.size()));
  const int p0 = std::max(1, first_traced(c));
  const int k = c.nb_selected_patterns == 1 && c.selected_pattern >= 1 ? c.selected_pattern : p0;
  const float lambda = k <= static_cast<int>(c.pat.size()) ? c.pat[k - 1].wavelength : 0.0f;
  Font_Spec& f = c.fonts[Font_Hkl];
  f.handle = rwkit::select_font(f.face, f.size, f.italic, f.underline, f.strikeout, f.bold, 90.0);
  rwkit::use_font(t, f.handle, 90.0);
  int skip = 0;
  const auto label_of = [&](int i) {
    const std::vector<std::string>& v = from_file ? c.reflection_file_labels : pgf ? c.pgf_reflection_texts : c.refl_labels;
    return i < static_cast<int>(v.size()) ? v[i] : std::string();
  };
  const auto text_of = [&](int i) { return whole ? trim(label_of(i)) : indices_of(label_of(i)); };
  const auto phase_of = [&](int i) {
    if (whole) return 0;  // no phase: the switches of the whole plot
    return i < static_cast<int>(r.phase.size()) ? r.phase[i] : 1;
  };
  // a plot file's texts stand at their points, the others above the profile
  const auto height = [&](int i) { return pgf && !from_file ? r.y[i] : label_height(c, rx[i]); };
  for (int i = 0; i < n; ++i) {
    if (!whole && wavelength_index(label_of(i)) == 2) continue;  // only the first line of a doublet is labelled
    const int phase = phase_of(i);
    const bool indices = s.write_indices && phase_switch(s.display_indices, phase, true);
    const bool position = phase_switch(s.display_position, phase, s.write_positions) && s.write_positions;
    const bool dspacing = phase_switch(s.display_d, phase, s.write_dhkl) && s.write_positions;
    if (!indices && !position && !dspacing) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (whole && in_excluded_region(c, rx[i])) continue;
    const double xw = window_x(c, rx[i]);
    if (xw < c.frame_left || xw > c.frame_right) continue;
    double yw = window_y(c, height(i));
    if (yw < c.frame_top) yw = 1.2 * c.frame_top;
    std::string p;
    const std::string at = fortran_io::write_F(rx[i], 12, 4);
    std::string d;
    if (lambda >= 1e-6f && c.x_space == 1 && c.x_is_2theta)
      d = " [d = " + trim(fortran_io::write_F(lambda / (2 * std::sin(rx[i] * M_PI / 360.0)), 12, 4)) + " A]";
    if (position && (!dspacing || d.empty())) p = at;
    else if (position && dspacing) p = at + d;
    else if (dspacing) p = d.empty() ? at : d;
    std::string label;
    if (indices) {
      label = text_of(i);
      for (int j = i + 1; j < n && std::fabs(rx[j] - rx[i]) < 1e-5f; ++j) {
        if (!phase_switch(s.display_indices, phase_of(j), true)) continue;
        label += "  " + text_of(j);
        ++skip;
      }
      if (!trim(p).empty()) label = trim(label) + "  " + trim(p);
    } else {
      label = trim(p);
    }
    if (!trim(label).empty())
      rwkit::write_text(t, trim(label), xw - 0.01, yw - 0.025, c.text_colors[5], rwkit::Transparent);
  }
}

void draw_overlays(Cardomex& c, rwkit::Target& t) {
  const Dialog_State& s = c.dlg;
  if (s.plot_3dlines && s.step_3dlines > 0) {
    rwkit::new_pen(t, s.color_3dlines, 0, 0, s.pen_width_3dlines);
    const int n = c.nb_patterns;
    for (int i = 0; n > 1 && i < c.pat[0].npts; i += s.step_3dlines)
      for (int k = 1; k < n; ++k) {
        const Pattern &a = c.pat[k - 1], &b = c.pat[k];
        if (!a.trace || !b.trace || i >= a.npts || i >= b.npts) continue;
        if (excluded_regions_skipped(c) && (test_zone_exclue(c, a.x[i]) || test_zone_exclue(c, b.x[i]))) continue;
        const double x1 = window_x(c, a.x[i]), x2 = window_x(c, b.x[i]);
        if (x1 < c.frame_left || x2 > c.frame_right || x2 < c.frame_left || x1 > c.frame_right) continue;
        rwkit::draw_line(t, x1, std::clamp(window_y(c, a.y[i]), double(c.frame_top), double(c.frame_bottom)), x2,
                         std::clamp(window_y(c, b.y[i]), double(c.frame_top), double(c.frame_bottom)));
      }
  }
  // The user's lines, black, one pixel: drawn also beyond the frame when
  // their value lies outside the plot limits.
  rwkit::new_pen(t, 0, 0, 0, 1);
  if (s.draw_horizontal_line) {
    const double y = window_y(c, s.y_line_position);
    rwkit::draw_line(t, c.frame_left, y, c.frame_right, y);
  }
  if (s.draw_vertical_line) {
    const double x = window_x(c, s.x_line_position);
    rwkit::draw_line(t, x, c.frame_top, x, c.frame_bottom);
  }
  cwl_draw_selection(c, t);
}

}  // namespace cardomex
