// The reflections of the plotted profile as text: the "bragg.hkl" list and
// its window, the marker stepped to the previous or next reflection (of a
// profile, a peak-fit file, a single-crystal or a micro-structure plot), and
// what the readers keep of each reflection.
#include <algorithm>
#include <array>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"
#include "plot-classic/writers/text_files.h"

namespace cardomex {

using fortran_io::write_F;
using fortran_io::write_I;

namespace {

int format_of(const Cardomex& c) { return c.nb_patterns > 0 ? c.pat[0].file.format_number : 0; }

// A profile plot whose pattern 4 holds the reflections.
bool profile_reflections(const Cardomex& c) {
  return c.rietveld_plot && !c.crystal_prf_plot && !c.background_pattern4 && c.nb_patterns >= 4;
}

bool powder_profile(const Cardomex& c) {
  const int f = format_of(c);
  return profile_reflections(c) && (f == 101 || f == 102 || f == 103 || f == 105);
}

bool fit_file_shown(const Cardomex& c) { return c.rietveld_plot && c.nb_patterns >= 5 && format_of(c) == 100; }

bool micro_structure_shown(const Cardomex& c) {
  const int f = format_of(c);
  return c.nb_patterns > 0 && (c.microstructure_plot || (f >= 201 && f <= 204)) && !c.rietveld_plot;
}

bool distance_mode(const Cardomex& c) { return c.gr_prf && profile_reflections(c); }

bool cif_shown(const Cardomex& c) { return profile_reflections(c) && format_of(c) == 105; }

// The text of reflection i (from 0) of a profile plot: its indices (with
// the comment of a single-crystal file), less its trailing blanks (a
// distance's leading " d=" stays).
std::string reflection_text(const Cardomex& c, int i) {
  const std::string label = i < static_cast<int>(c.refl_labels.size()) ? c.refl_labels[i] : std::string();
  if (c.crystal_prf_plot) return text::rtrim(label);
  const auto close = label.find(')');
  return text::rtrim(close == std::string::npos ? label : label.substr(0, close + 1));
}

std::string a24(const std::string& s) {
  std::string t = s.substr(0, 24);
  return t + std::string(24 - t.size(), ' ');
}

// F2_obs, F2_calc and F_phase of a powder CIF reflection, 3F10.5.
std::string f2_fields(const Pattern& p, int i) {
  const std::array<float, 3> f = i < static_cast<int>(p.f2.size()) ? p.f2[i] : std::array<float, 3>{};
  return write_F(f[0], 10, 5) + write_F(f[1], 10, 5) + write_F(f[2], 10, 5);
}

bool visible(const Cardomex& c, float x) {
  const float lo = std::min(c.gx.axis_min, c.gx.axis_max), hi = std::max(c.gx.axis_min, c.gx.axis_max);
  return x >= lo && x <= hi;
}

// One line of "bragg.hkl" for reflection i (from 0) of pattern r (from 1).
std::string list_line(const Cardomex& c, int r, int i) {
  const Pattern& p = c.pat[r - 1];
  const std::string number = " " + write_I(i + 1, 6);
  const std::string text = "   " + a24(reflection_text(c, i));
  if (distance_mode(c)) return number + " " + write_F(p.X[i], 12, 4) + text;
  const std::string tail = text + " " + write_I(reflection_phase(c, r, i), 2) + "    " + k_text(c, r, i);
  if (!c.crystal_prf_plot) return number + " " + write_F(p.X[i], 12, 4) + tail + (cif_shown(c) ? f2_fields(p, i) : "");
  const float y2 = i < c.pat[1].nombre_de_points ? c.pat[1].Y[i] : 0.0f;
  const std::string xy = " " + write_F(p.X[i], 12, 4) + " " + write_F(p.Y[i], 12, 4);
  if (c.plot_F2_F2) return number + xy + tail;
  if (c.plot_flipping_ratio) return " " + xy + " " + write_F(y2, 12, 4) + tail;
  return number + xy + " " + write_F(y2, 12, 4) + tail;
}

std::string list_title(const Cardomex& c) {
  if (c.crystal_prf_plot)
    return c.plot_F2_F2 ? " number   F2obs        F2calc    ( h k l)       phase    kx  ky  kz"
           : c.plot_flipping_ratio
               ? " number   R+/-_obs     R+/-_calc ( h k l)       phase    kx  ky  kz"
               : " number   sinTheta/lambda       F2obs        F2calc    ( h k l)       phase    kx  ky  kz";
  static const char* const titles[5] = {
      " number  Bragg position     ( h k l)             phase    kx  ky  kz",
      " number  Q (\u00c5-1)            ( h k l)             phase    kx  ky  kz",
      " number  d (\u00c5)              ( h k l)             phase    kx  ky  kz",
      " number  sinTheta/lambda    ( h k l)             phase    kx  ky  kz",
      " number  1/d (\u00c5-1)          ( h k l)             phase    kx  ky  kz"};
  return titles[std::clamp(c.x_space, 1, 5) - 1];
}

// The pattern (from 1) whose points the stepping walks; 0 when none.
int stepping_pattern(const Cardomex& c) {
  if (c.nb_patterns == 0) return 0;
  if (powder_profile(c)) return c.pat[3].trace_pattern ? 4 : 0;
  if (c.crystal_prf_plot && format_of(c) == 101) return 1;
  if (fit_file_shown(c)) return c.pat[4].trace_pattern ? 5 : 0;
  if (micro_structure_shown(c)) return 1;
  return 0;
}

// The description of reflection i (from 0) of pattern r, as the information window shows it.
std::string step_line(const Cardomex& c, int r, int i) {
  const Pattern& p = c.pat[r - 1];
  const std::string number = " " + write_I(i + 1, 6);
  if (fit_file_shown(c)) {
    const std::array<float, 3> f = i < static_cast<int>(c.Profile_parameter.size()) ? c.Profile_parameter[i]
                                                                                     : std::array<float, 3>{};
    return fit_peak_line(i + 1, p.X[i], f);
  }
  if (micro_structure_shown(c)) {
    const auto& label = c.dlg.h_ref;
    return number + " " + write_F(p.X[i], 12, 4) + " " + write_F(p.Y[i], 12, 4) + "     " +
           (i < static_cast<int>(label.size()) ? trim(label[i]) : std::string());
  }
  const std::string tail = "   " + reflection_text(c, i) + " " + write_I(reflection_phase(c, r, i), 2) + "    " +
                           text::rtrim(k_text(c, r, i));
  std::string line = number + " " + write_F(p.X[i], 12, 4);
  if (!c.crystal_prf_plot) return line + tail + (cif_shown(c) ? f2_fields(p, i) : "");
  line += " " + write_F(p.Y[i], 12, 4);
  if (!c.plot_F2_F2 && !c.plot_flipping_ratio) line += " " + write_F(i < c.pat[r].nombre_de_points ? c.pat[r].Y[i] : 0.0f, 12, 4);
  return line + tail;
}

void describe(Cardomex& c, const std::string& line) {
  fit_file_shown(c) ? affichage_info_reflexions_xrf(c, line) : affichage_info_reflexions(c, line);
}

// The marker, one point after the held patterns, on reflection i of pattern r.
void set_marker(Cardomex& c, int r, int i) {
  const int m = c.nb_patterns + 1;
  Pattern& mk = c.pat[m - 1];
  const Pattern& p = c.pat[r - 1];
  mk = Pattern{};
  mk.X = {p.X[i]}, mk.Y = {p.Y[i]}, mk.sigY = {1.0f};
  mk.nombre_de_points = 1;
  mk.longueur_d_onde = c.pat[0].longueur_d_onde;
  mk.file = {c.pat[0].file.format_number, c.pat[0].file.file_name, "selected_(hkl)", {}};
  const Plot_Style s = get_plot_features(c, r).style;
  Plot_Style ms = c.style[static_cast<std::size_t>(m - 1) % c.style.size()];
  const bool square = c.crystal_prf_plot && (c.plot_F2_F2 || c.plot_flipping_ratio);
  ms.marker = square ? 5 : s.marker;
  ms.size = s.size;
  if (s.colour != 255) ms.colour = 255;  // red, unless the marks are red already: then it keeps its own
  ms.style = 0;  // the pen width stays the marker pattern's own
  c.marker_pattern = m, c.marker_style = ms;
  c.nb_calculated_patterns = 1;
}

void step_reflection(Cardomex& c, int dir) {
  const int r = stepping_pattern(c);
  if (r == 0 || c.nb_patterns + 1 > static_cast<int>(c.pat.size())) return;
  const Pattern& p = c.pat[r - 1];
  if (p.nombre_de_points == 0) return;
  const int m = c.nb_patterns + 1;
  const bool have_marker = c.nb_calculated_patterns > 0 && c.pat[m - 1].nombre_de_points > 0 &&
                           c.pat[m - 1].file.short_name == "selected_(hkl)";
  // Without a marker the walk starts before the first reflection in its direction.
  const bool d_space = c.x_space == 3;
  const int forward = d_space ? -dir : dir;  // +1: towards larger x
  const float xc = have_marker ? c.pat[m - 1].X.back() : forward > 0 ? -3.4e38f : 3.4e38f;
  // the reflections of the excluded regions are passed over while the regions are plotted
  const bool regions_plotted = c.dlg.nb_excluded_regions > 0 && !c.dlg.excluded_regions_on;
  const auto skipped = [&](int i) { return (regions_plotted && test_zone_exclue(c, p.X[i])) || !visible(c, p.X[i]); };
  int found = -1;
  for (int k = 0; k < p.nombre_de_points; ++k) {
    const int i = dir > 0 ? k : p.nombre_de_points - 1 - k;
    if (skipped(i)) continue;
    // in double: 1e-6 is below a float's resolution beyond x = 16
    if (forward > 0 ? double(p.X[i]) >= double(xc) + 1.0e-6 : double(p.X[i]) <= double(xc) - 1.0e-6) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    // Past the end: the marker rests on the last (first) reflection, undescribed.
    set_marker(c, r, dir > 0 ? p.nombre_de_points - 1 : 0);
  } else {
    describe(c, step_line(c, r, found));
    set_marker(c, r, found);
    // Every reflection at the same position of a profile is described in turn.
    for (int i = found + dir; r == 4 && i >= 0 && i < p.nombre_de_points; i += dir) {
      const bool same = forward > 0 ? !(p.X[i] > p.X[i - dir]) : !(p.X[i] < p.X[i - dir]);
      if (!same) break;
      if (skipped(i)) continue;
      describe(c, step_line(c, r, i));
      set_marker(c, r, i);
    }
  }
  // The marker alone, over the picture kept: the plot and its list window stay.
  rwkit::Target t;
  if (!c.main_window || !rwkit::restart_autopaint(c.main_window, t)) return;
  c.marker_only_mode = true;
  trace_des_points(c, t);
  c.marker_only_mode = false;
  rwkit::end_autopaint(t);
}

}  // namespace

int reflection_phase(const Cardomex& c, int r, int i) {
  if (r < 1 || r > static_cast<int>(c.pat.size())) return 1;
  const std::vector<int>& ph = c.pat[r - 1].phase;
  return i >= 0 && i < static_cast<int>(ph.size()) ? ph[i] : 1;  // a list without phases is of one phase
}

int reflection_wave(const Cardomex& c, int i) {
  if (c.pat.size() > 3 && i >= 0 && i < static_cast<int>(c.pat[3].wave.size())) return c.pat[3].wave[i];
  return i >= 0 && i < static_cast<int>(c.refl_labels.size()) ? wavelength_index(c.refl_labels[i]) : 1;
}

std::string k_text(const Cardomex& c, int r, int i) {
  const std::vector<int>* kv = r >= 1 && r <= static_cast<int>(c.pat.size()) ? &c.pat[r - 1].kvec : nullptr;
  const int k = kv && i >= 0 && i < static_cast<int>(kv->size()) ? (*kv)[i] : 0;
  const int phase = reflection_phase(c, r, i);
  if (k < 1 || phase < 1 || phase > static_cast<int>(c.vecteur_k.size())) return std::string(32, ' ');
  const auto& v = c.vecteur_k[static_cast<std::size_t>(phase - 1)];
  return k <= static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k - 1)] : std::string(32, ' ');
}

void liste_hkl(Cardomex& c) {
  if (c.nb_patterns == 0) return warning_no_file(c);
  const int r = c.crystal_prf_plot ? 1 : 4;
  const Pattern& p = c.pat[r - 1];
  // a plot without a reflection list (data files alone) has an empty list
  const int n = profile_reflections(c) || c.crystal_prf_plot ? p.nombre_de_points : 0;
  std::string text;
  for (int i = 0; i < n; ++i) {
    // a reflection of an excluded region is left out, the region drawn or not
    if (test_zone_exclue(c, p.X[i]) || !visible(c, p.X[i])) continue;
    text += text::rtrim(list_line(c, r, i)) + "\n";
  }
  const std::string path = c.working_directory + "bragg.hkl";
  std::string why;
  if (!cardomex_files::replace_text_file(path, text, &why)) {
    message(c, "! The " + path + " file can not be written: " + why + " !", "Cardomex message: ");
    return;
  }
  if (std::find(c.session_files.begin(), c.session_files.end(), path) == c.session_files.end())
    c.session_files.push_back(path);
  if (c.log_window_on) {
    std::size_t a = 0;
    for (std::size_t e; (e = text.find('\n', a)) != std::string::npos; a = e + 1) write_log_file(c, text.substr(a, e - a));
  }
  int& w = c.bragg_list_window;
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = rwkit::create_window(list_title(c), 0.40, 0.05, 0.57, 0.35, path, rwkit::load_icon("cardomex_icon"),
                           rwkit::select_font("courier", 8));
  if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
}

void affichage_reflexion_precedente(Cardomex& c) { step_reflection(c, -1); }
void affichage_reflexion_suivante(Cardomex& c) { step_reflection(c, 1); }
bool reflection_stepping(const Cardomex& c) { return stepping_pattern(c) != 0; }

}  // namespace cardomex
