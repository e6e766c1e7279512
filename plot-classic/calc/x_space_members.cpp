// The x-space members: each rewrites, in place, the abscissae of the shown
// patterns, the bounds of the excluded regions and the x limits from one
// space to another.  Point functions are the library's.
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>

#include "lib/io/pattern_files/x_space.h"
#include "plot-classic/calc/calc.h"
#include "kits/rwkit/rwkit.h"
#include "plot-classic/dialogs/dialogs.h"

namespace cardomex {

namespace {

namespace XS = TELK_X_Space;
constexpr float eps = 1.0e-6f;
constexpr double four_pi = 12.566370614359172, two_pi = 6.283185307179586;

int held(const Cardomex& c) { return c.nb_patterns + c.nb_calculated_patterns; }
bool shown(const Cardomex& c, int k) { return c.pat[k - 1].trace_pattern; }

// Patterns visited: all held ones, or the first (and the computed curve) on
// a profile plot when the member says so.
int visited(const Cardomex& c, bool first_only) {
  return first_only && c.rietveld_plot ? std::min(held(c), 1 + c.nb_calculated_patterns) : held(c);
}

float& lambda(Cardomex& c, int k) { return c.pat[k - 1].longueur_d_onde; }
float& p1(Cardomex& c, int k) { return per_pattern(c.dlg.p1, k); }

int first_shown(const Cardomex& c, int n) {
  for (int k = 1; k <= n; ++k)
    if (shown(c, k)) return k;
  return 1;
}

float smallest_lambda(Cardomex& c) {
  if (c.nb_patterns <= 1) return lambda(c, 1);
  float w = lambda(c, 1);
  for (int k = 2; k <= held(c); ++k) w = std::min(w, lambda(c, k));
  return w;
}

// A run without a screen, a script or queued answers cannot answer a dialog.
bool unattended() { return nobody_to_answer() && !rwkit::dialog_answers_on(); }

// Wavelength guard: every visited shown pattern has a wavelength, asked when
// missing (a run where nobody can answer takes the default one).
bool wavelength_guard(Cardomex& c, int n) {
  for (int k = 1; k <= n; ++k) {
    if (!shown(c, k)) continue;
    if (lambda(c, k) >= eps) {
      c.dlg.wavelength_ok = true;
      continue;
    }
    if (unattended()) {
      lambda(c, k) = c.default_wavelength;
      c.dlg.wavelength_ok = true;
      continue;
    }
    select_longueurdonde(c, k);
    if (!c.dlg.wavelength_ok) return false;
  }
  return true;
}

// Energy guard: asked only while no coefficient has been accepted.
bool energy_guard(Cardomex& c, int n) {
  for (int k = 1; k <= n; ++k) {
    if (!shown(c, k) || c.dlg.coef_ok) continue;
    if (unattended()) return false;
    coefficient_passage(c, k);
    c.dlg.zero_shift_z2 = p1(c, k);
    if (!c.dlg.coef_ok) return false;
  }
  return true;
}

// Time-of-flight guard of pattern k, before its points.
bool tof_guard(Cardomex& c, int k) {
  if (std::fabs(p1(c, k)) < eps) {
    if (unattended()) return false;
    coefficient_passage(c, k);
  }
  return c.dlg.coef_ok;
}

// Every held pattern, hidden ones too, so that a pattern shown later is in
// the plot's space; one without its own wavelength or coefficient takes the
// first shown pattern's.
void each_point(Cardomex& c, const std::function<float(float, int)>& f) {
  for (int k = 1; k <= held(c); ++k) {
    Pattern& p = c.pat[k - 1];
    for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] = f(p.X[i], k);
  }
}

float wl(Cardomex& c, int k) {
  if (lambda(c, k) >= eps) return lambda(c, k);
  const float w = lambda(c, first_shown(c, held(c)));
  return w >= eps ? w : c.default_wavelength;
}

float coef(Cardomex& c, int k) { return std::fabs(p1(c, k)) >= eps ? p1(c, k) : p1(c, first_shown(c, held(c))); }

// Bounds and limits by g; a decreasing map exchanges them.
void bounds(Cardomex& c, const std::function<float(float)>& g, bool decreasing) {
  Dialog_State& s = c.dlg;
  for (int k = 0; k < s.nb_excluded_regions && k < static_cast<int>(s.excluded_min.size()); ++k) {
    const float lo = g(s.excluded_min[k]), hi = g(s.excluded_max[k]);
    s.excluded_min[k] = decreasing ? hi : lo;
    s.excluded_max[k] = decreasing ? lo : hi;
  }
}

void limits(Cardomex& c, const std::function<float(float)>& g, bool decreasing, bool ordered) {
  for (auto [lo, hi] : {std::pair<float*, float*>{&c.zoom_xmin, &c.zoom_xmax}, {&c.data_x_min, &c.data_x_max}}) {
    const float a = g(*lo), b = g(*hi);
    *lo = decreasing ? b : a;
    *hi = decreasing ? a : b;
    if (ordered && *hi < *lo) std::swap(*lo, *hi);
  }
}

float f4(double v) { return static_cast<float>(v); }
float sin_half(float x) { return f4(std::sin(double(x) * (1.0 / 360.0) * M_PI)); }
// A point within eps of 0 has no reciprocal: the out-of-range marker.
float recip(double k, float x) { return std::fabs(x) <= eps ? XS::Out_Of_Range : f4(k / x); }
// A bound or limit is divided by however small it is; only 0 gets the marker.
float inv(double k, float x) { return x == 0.0f ? XS::Out_Of_Range : f4(k / x); }

}  // namespace

float bragg_get_2theta(float s) {
  if (s * s >= 1.0f) return 180.0f;
  // single precision at every step, as the program's angles always were
  const float root = std::sqrt(1.0f - s * s);
  const float theta = std::atan(s / root);
  return f4((double(theta) + theta) * 180.0 * (1.0 / M_PI));
}

bool passage_2theta_q(Cardomex& c) {
  const int n = visited(c, false);
  if (!wavelength_guard(c, n)) return false;
  each_point(c, [&](float x, int k) { return x <= eps ? 0.0f : f4(four_pi * sin_half(x) / wl(c, k)); });
  const float w = lambda(c, first_shown(c, n));
  bounds(c, [&](float x) { return std::max(0.0f, f4(four_pi * sin_half(x) / w)); }, false);
  limits(c, [&](float x) { return f4(four_pi * sin_half(x) / w); }, false, false);
  return true;
}

bool passage_q_2theta(Cardomex& c) {
  const int n = visited(c, true);
  if (!wavelength_guard(c, n)) return false;
  const auto to2t = [](float q, float w) { return bragg_get_2theta(f4(double(w) * q / four_pi)); };
  each_point(c, [&](float x, int k) { return to2t(x, wl(c, k)); });
  const float w1 = lambda(c, 1), ws = smallest_lambda(c);
  bounds(c, [&](float x) { return to2t(x, w1); }, false);
  limits(c, [&](float x) { return to2t(x, ws); }, false, false);
  return true;
}

bool passage_2theta_d(Cardomex& c) {
  const int n = visited(c, false);
  if (!wavelength_guard(c, n)) return false;
  each_point(c, [&](float x, int k) {
    return std::fabs(x) <= 0.1f ? XS::Out_Of_Range : f4(wl(c, k) / (2.0 * sin_half(x)));
  });
  const auto tod = [](float x, float w) { return f4(w / (2.0 * sin_half(std::max(x, 0.1f)))); };
  const float w1 = lambda(c, 1), wf = lambda(c, first_shown(c, n));
  bounds(c, [&](float x) { return tod(x, w1); }, true);
  limits(c, [&](float x) { return tod(x, wf); }, true, true);
  return true;
}

bool passage_d_2theta(Cardomex& c) {
  const int n = visited(c, false);
  if (!wavelength_guard(c, n)) return false;
  // A d of zero has no angle: it goes to 180 degrees, as a zero limit does.
  const auto to2t = [](float d, float w) {
    return std::fabs(d) <= eps ? 180.0f : bragg_get_2theta(f4(w / (2.0 * d)));
  };
  each_point(c, [&](float x, int k) { return to2t(x, wl(c, k)); });
  const float w1 = lambda(c, 1), ws = smallest_lambda(c);
  bounds(c, [&](float x) { return to2t(x, w1); }, true);
  limits(c, [&](float x) { return to2t(x < eps ? 0.0f : x, ws); }, true, false);
  return true;
}

bool passage_d_q_q_d(Cardomex& c) {
  each_point(c, [](float x, int) { return recip(two_pi, x); });
  bounds(c, [](float x) { return inv(two_pi, x); }, true);
  limits(c, [](float x) { return inv(two_pi, x < eps ? 0.0f : x); }, true, true);
  return true;
}

bool passage_q_stl(Cardomex& c) {
  const auto g = [](float x) { return f4(x * 0.07957747154594767); };
  each_point(c, [&](float x, int) { return g(x); });
  bounds(c, g, false);
  limits(c, g, false, false);
  return true;
}

bool passage_stl_q(Cardomex& c) {
  const auto g = [](float x) { return f4(x * four_pi); };
  each_point(c, [&](float x, int) { return g(x); });
  bounds(c, g, false);
  limits(c, g, false, false);
  return true;
}

bool passage_stl_d_d_stl(Cardomex& c) {
  const auto g = [](float x) { return inv(0.5, x); };
  // a point is divided by however small it is; only 0 has no image
  each_point(c, [](float x, int) { return x == 0.0f ? XS::Out_Of_Range : f4(1.0 / (2.0 * x)); });
  bounds(c, g, true);
  limits(c, g, true, true);
  return true;
}

bool passage_q_energy(Cardomex& c) {
  const int n = visited(c, true);
  if (!energy_guard(c, n)) return false;
  each_point(c, [&](float x, int k) { return f4(coef(c, k) * x * 0.15915494309189535); });
  const float a = p1(c, 1);
  const auto g = [a](float x) { return f4(a * x * 0.15915494309189535); };
  bounds(c, g, false);
  limits(c, g, false, false);
  return true;
}

bool passage_energy_q(Cardomex& c) {
  const int n = visited(c, true);
  if (!energy_guard(c, n)) return false;
  each_point(c, [&](float x, int k) { return XS::Energy_To_Q(x, coef(c, k)); });
  const float a = p1(c, 1);
  const auto g = [a](float x) { return XS::Energy_To_Q(x, a); };
  bounds(c, g, false);
  limits(c, g, false, false);
  return true;
}

bool passage_energy_d_d_energy(Cardomex& c) {
  const int n = visited(c, true);
  if (!energy_guard(c, n)) return false;
  each_point(c, [&](float x, int k) { return x > 0 ? f4(double(coef(c, k)) / x) : x; });
  const float a = p1(c, 1);
  bounds(c, [a](float x) { return inv(a, x); }, true);
  limits(c, [a](float x) { return inv(a, x < eps ? 0.0f : x); }, true, true);
  return true;
}

bool passage_d_tof(Cardomex& c) {
  const int n = held(c);
  for (int k = 1; k <= n; ++k) {
    if (shown(c, k) && !tof_guard(c, k)) return false;
    Pattern& p = c.pat[k - 1];
    for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] = XS::D_To_Tof(p.X[i], coef(c, k));
  }
  const float a = p1(c, 1), f = p1(c, first_shown(c, n));
  bounds(c, [a](float x) { return a * x; }, false);
  limits(c, [f](float x) { return f * x; }, false, false);
  return true;
}

bool passage_tof_d(Cardomex& c) {
  const int n = held(c);
  for (int k = 1; k <= n; ++k) {
    if (shown(c, k) && !tof_guard(c, k)) return false;
    Pattern& p = c.pat[k - 1];
    const float r = 1.0f / coef(c, k);
    for (int i = 0; i < p.nombre_de_points; ++i) p.X[i] *= r;
  }
  const float a = p1(c, 1), f = p1(c, first_shown(c, n));
  bounds(c, [a](float x) { return x * (1.0f / a); }, false);
  limits(c, [f](float x) { return x / f; }, false, false);
  return true;
}

bool passage_q_tof_tof_q(Cardomex& c) {
  const int n = held(c);
  Dialog_State& s = c.dlg;
  for (int k = 1; k <= n; ++k) {
    if (shown(c, k) && !tof_guard(c, k)) return false;
    // Without a DIFC the pattern's own coefficient serves.
    const float difc = std::fabs(s.zero_shift_z2) >= eps ? s.zero_shift_z2 : coef(c, k);
    const float zero = std::fabs(s.zero_shift_z2) >= eps ? s.zero_shift_z1 : 0.0f;
    const float difa = std::fabs(s.zero_shift_z2) >= eps ? s.zero_shift_z3 : 0.0f;
    Pattern& p = c.pat[k - 1];
    for (int i = 0; i < p.nombre_de_points; ++i) {
      float x = 0, d = 0;
      XS::calcul_tof(p.X[i], zero, difc, difa, x, d);
      p.X[i] = inv(two_pi, d);
    }
  }
  const float a = p1(c, 1);
  bounds(c, [a](float x) { return inv(two_pi, x / a); }, true);
  limits(c, [a](float x) { return inv(two_pi, x / a); }, true, true);
  return true;
}

bool multiplication_x(Cardomex& c, float factor) {
  each_point(c, [factor](float x, int) { return factor * x; });
  bounds(c, [factor](float x) { return factor * x; }, false);
  limits(c, [factor](float x) { return factor * x; }, false, false);
  return true;
}

std::vector<std::string> x_space_chain(const std::string& from, const std::string& to) {
  // The members as edges, in the order in which a shortest chain prefers them.
  static const std::vector<std::pair<std::string, std::string>> edges = {
      {"2theta", "q"}, {"q", "2theta"}, {"2theta", "d"}, {"d", "2theta"}, {"tof", "d"},   {"d", "tof"},
      {"tof", "q"},    {"energy", "q"}, {"q", "energy"}, {"energy", "d"}, {"d", "energy"}, {"q", "stl"},
      {"stl", "q"},    {"d", "q"},      {"q", "d"},      {"stl", "d"},    {"d", "stl"},    {"stl", "1sd"},
      {"1sd", "stl"}};
  if (from == to) return {};
  std::map<std::string, std::string> came;
  std::deque<std::string> queue{from};
  came[from] = from;
  while (!queue.empty()) {
    const std::string at = queue.front();
    queue.pop_front();
    for (const auto& [a, b] : edges)
      if (a == at && !came.count(b)) came[b] = a, queue.push_back(b);
  }
  if (!came.count(to)) return {};
  std::vector<std::string> chain{to};
  while (chain.back() != from) chain.push_back(came[chain.back()]);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace cardomex
