// The reflections of the plotted profile as text: the "bragg.hkl" list and
// its window, and the marker stepped to the previous or next reflection.
#include <algorithm>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "platform/os.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

using fortran_io::write_F;
using fortran_io::write_I;

namespace {

const std::string no_k(32, ' ');

std::string rstrip(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The reflection text: the indices in parentheses of the label.
std::string indices_of(const Cardomex& c, int i) {
  const std::string label = i < static_cast<int>(c.refl_labels.size()) ? c.refl_labels[i] : std::string();
  const auto close = label.find(')');
  return trim(close == std::string::npos ? label : label.substr(0, close + 1));
}

int phase_of(const Cardomex& c, int i) {
  const auto& ph = c.pat.size() > 3 ? c.pat[3].phase : std::vector<int>{};
  return i < static_cast<int>(ph.size()) ? ph[i] : 1;
}

std::string a24(const std::string& s) {
  std::string t = s.substr(0, 24);
  return t + std::string(24 - t.size(), ' ');
}

bool powder_profile(const Cardomex& c) {
  const int f = c.nb_patterns > 0 ? c.pat[0].file.format_number : 0;
  return c.rietveld_plot && !c.crystal_prf && !c.background_pattern4 && c.nb_patterns >= 4 &&
         (f == 101 || f == 102 || f == 103 || f == 105);
}

bool visible(const Cardomex& c, float x) {
  const float lo = std::min(c.gx.axis_min, c.gx.axis_max), hi = std::max(c.gx.axis_min, c.gx.axis_max);
  return x >= lo && x <= hi;
}

// One line of "bragg.hkl" for reflection i (from 0) of pattern r (from 1).
std::string list_line(const Cardomex& c, int r, int i) {
  const Pattern& p = c.pat[r - 1];
  const std::string text = a24(indices_of(c, i)), tail = " " + write_I(phase_of(c, i), 2) + "    " + no_k;
  if (!c.crystal_prf) return " " + write_I(i + 1, 6) + " " + write_F(p.x[i], 12, 4) + "   " + text + tail;
  const float y2 = i < c.pat[1].npts ? c.pat[1].y[i] : 0.0f;
  if (c.plot_f2_f2)
    return " " + write_I(i + 1, 6) + " " + write_F(p.x[i], 12, 4) + " " + write_F(p.y[i], 12, 4) + "   " + text + tail;
  if (c.plot_flipping_ratio)
    return "  " + write_F(p.x[i], 12, 4) + " " + write_F(p.y[i], 12, 4) + " " + write_F(y2, 12, 4) + "   " + text + tail;
  return " " + write_I(i + 1, 6) + " " + write_F(p.x[i], 12, 4) + " " + write_F(p.y[i], 12, 4) + " " +
         write_F(y2, 12, 4) + "   " + text + tail;
}

std::string list_title(const Cardomex& c) {
  if (c.crystal_prf)
    return c.plot_f2_f2 ? " number   F2obs        F2calc    ( h k l)       phase    kx  ky  kz"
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
  if (powder_profile(c)) return c.pat[3].trace ? 4 : 0;
  if (c.crystal_prf && c.pat[0].file.format_number == 101) return 1;
  return 0;
}

// The description of reflection i (from 0) of pattern r, as the information window shows it.
std::string step_line(const Cardomex& c, int r, int i) {
  const Pattern& p = c.pat[r - 1];
  const std::string head = " " + write_I(i + 1, 6) + " " + write_F(p.x[i], 12, 4);
  const std::string tail = "   " + indices_of(c, i) + " " + write_I(phase_of(c, i), 2) + "    ";
  if (!c.crystal_prf) return head + tail;
  std::string line = head + " " + write_F(p.y[i], 12, 4);
  if (!c.plot_f2_f2 && !c.plot_flipping_ratio) line += " " + write_F(i < c.pat[r].npts ? c.pat[r].y[i] : 0.0f, 12, 4);
  return line + tail;
}

// The marker, one point after the held patterns, on reflection i of pattern r.
void set_marker(Cardomex& c, int r, int i) {
  const int m = c.nb_patterns + 1;
  Pattern& mk = c.pat[m - 1];
  const Pattern& p = c.pat[r - 1];
  mk = Pattern{};
  mk.x = {p.x[i]}, mk.y = {p.y[i]}, mk.sig = {1.0f};
  mk.npts = 1;
  mk.wavelength = c.pat[0].wavelength;
  mk.file = {c.pat[0].file.format_number, c.pat[0].file.file_name, "selected_(hkl)", {}};
  const Plot_Style s = get_plot_features(c, r).style;
  Plot_Style& ms = c.style[static_cast<std::size_t>(m - 1) % c.style.size()];
  const bool square = c.crystal_prf && (c.plot_f2_f2 || c.plot_flipping_ratio);
  ms.marker = square ? 5 : s.marker;
  ms.size = s.size;
  ms.colour = s.colour == 255 ? s.colour : 255;
  ms.style = 0;
  ms.pen_width = s.pen_width;
  c.nb_calculated_patterns = 1;
}

void step_reflection(Cardomex& c, int dir) {
  const int r = stepping_pattern(c);
  if (r == 0 || c.nb_patterns + 1 > static_cast<int>(c.pat.size())) return;
  const Pattern& p = c.pat[r - 1];
  if (p.npts == 0) return;
  const int m = c.nb_patterns + 1;
  const bool have_marker = c.nb_calculated_patterns > 0 && c.pat[m - 1].npts > 0 &&
                           c.pat[m - 1].file.short_name == "selected_(hkl)";
  // Without a marker the walk starts before the first reflection in its direction.
  const bool d_space = c.x_space == 3;
  const int forward = d_space ? -dir : dir;  // +1: towards larger x
  const float xc = have_marker ? c.pat[m - 1].x.back() : forward > 0 ? -3.4e38f : 3.4e38f;
  const auto skipped = [&](int i) { return in_excluded_region(c, p.x[i]) || !visible(c, p.x[i]); };
  int found = -1;
  for (int k = 0; k < p.npts; ++k) {
    const int i = dir > 0 ? k : p.npts - 1 - k;
    if (skipped(i)) continue;
    // in double: 1e-6 is below a float's resolution beyond x = 16
    if (forward > 0 ? double(p.x[i]) >= double(xc) + 1.0e-6 : double(p.x[i]) <= double(xc) - 1.0e-6) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    // Past the end: the marker rests on the last (first) reflection, undescribed.
    set_marker(c, r, dir > 0 ? p.npts - 1 : 0);
  } else {
    affichage_info_reflexions(c, step_line(c, r, found));
    set_marker(c, r, found);
    // Every reflection at the same position is described in turn.
    for (int i = found + dir; !c.crystal_prf && i >= 0 && i < p.npts; i += dir) {
      const bool same = forward > 0 ? !(p.x[i] > p.x[i - dir]) : !(p.x[i] < p.x[i - dir]);
      if (!same) break;
      if (skipped(i)) continue;
      affichage_info_reflexions(c, step_line(c, r, i));
      set_marker(c, r, i);
    }
  }
  dessin(c);
}

}  // namespace

void liste_hkl(Cardomex& c) {
  if (!powder_profile(c) && !c.crystal_prf) return warning_no_file(c);
  const int r = c.crystal_prf ? 1 : 4;
  const Pattern& p = c.pat[r - 1];
  std::string text;
  for (int i = 0; i < p.npts; ++i) {
    if (in_excluded_region(c, p.x[i]) || !visible(c, p.x[i])) continue;
    text += rstrip(list_line(c, r, i)) + "\n";
  }
  const std::string path = c.working_directory + "bragg.hkl";
  std::string why;
  if (!platform::replace_file(path, text, &why)) {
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
  w = rwkit::create_window(list_title(c), 0.40, 0.05, 0.57, 0.35, path, 0, rwkit::select_font("courier", 8));
  if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
}

void affichage_reflexion_precedente(Cardomex& c) { step_reflection(c, -1); }
void affichage_reflexion_suivante(Cardomex& c) { step_reflection(c, 1); }
bool reflection_stepping(const Cardomex& c) { return stepping_pattern(c) != 0; }

}  // namespace cardomex
