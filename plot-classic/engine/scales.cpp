// Intensity scales (the held intensities are transformed in place) and the
// change of x space of the held patterns.
#include <algorithm>
#include <cmath>
#include <functional>

#include "lib/io/pattern_files/x_space.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

namespace XS = TELK_X_Space;

int held(const Cardomex& c) { return c.nb_patterns + c.nb_calculated_patterns; }

template <class F>
void each_y(Cardomex& c, F f) {
  for (int k = 0; k < held(c); ++k)
    for (int i = 0; i < c.pat[k].npts; ++i) c.pat[k].y[i] = f(c.pat[k].y[i], c.pat[k].x[i]);
}

// Back to linear from the active scale.
void undo_scale(Cardomex& c) {
  if (c.y_scale_sqrt) each_y(c, [](float y, float) { return y > 0 ? y * y : -y * y; });
  if (c.y_scale_log) each_y(c, [](float y, float) { return std::exp(y); });
  if (c.y_scale_q2) each_y(c, [](float y, float x) { return x != 0 ? y / (x * x) : y; });
}

void set_scale(Cardomex& c, bool lin, bool sq, bool lg, bool q2) {
  c.y_scale_linear = lin, c.y_scale_sqrt = sq, c.y_scale_log = lg, c.y_scale_q2 = q2;
}

void scale_end(Cardomex& c, const std::string& mode) {
  if (c.rietveld_plot) position_y3y4(c);
  if (c.zoom_active || c.range_from_command) {
    // The x limits stay; the y limits follow the new intensities.
    const bool zoom = c.zoom_active;
    calcul_yextrema_range(c);
    c.range_from_command = true;
    c.zoom_active = zoom;
  } else {
    calcul_extrema(c);
  }
  if (mode.rfind("plot", 0) == 0) dessin(c);
}

const std::string std_y = "Intensity (arb. units)";

// Converts X of every held pattern (and the limits) with f(x, pattern).
void convert(Cardomex& c, const std::function<float(float, const Pattern&)>& f) {
  for (int k = 0; k < held(c); ++k) {
    Pattern& p = c.pat[k];
    for (int i = 0; i < p.npts; ++i) p.x[i] = f(p.x[i], p);
  }
  c.zoom_active = false;
  c.range_from_command = false;
}

}  // namespace

void linear_y_scale(Cardomex& c, const std::string& mode) {
  undo_scale(c);
  set_scale(c, true, false, false, false);
  c.y_legend = std_y;
  scale_end(c, mode);
}

void sqrt_y_scale(Cardomex& c, const std::string& mode) {
  if (c.y_scale_log || c.y_scale_q2) undo_scale(c);
  if (!c.y_scale_sqrt) each_y(c, [](float y, float) { return y > 0 ? std::sqrt(y) : -std::sqrt(std::fabs(y)); });
  set_scale(c, false, true, false, false);
  c.y_legend = "SQRT[" + std_y + "]";
  scale_end(c, mode);
}

bool log_y_scale(Cardomex& c, const std::string& mode) {
  float ymin = 0;
  for (int k = 0; k < held(c); ++k)
    for (int i = 0; i < c.pat[k].npts; ++i) ymin = std::min(ymin, c.pat[k].y[i]);
  if (ymin < 0 && !c.prf_main_program && !c.y_scale_log && !c.y_scale_sqrt) {
    message(c, " >> At least one point has a negative Y value: LOG(Y) can not be calculated !",
            "Cardomex message: From linear to LOG scale:");
    return false;
  }
  if (c.y_scale_sqrt || c.y_scale_q2) undo_scale(c);
  if (!c.y_scale_log) each_y(c, [](float y, float) { return y > 1e-5f ? std::log(y) : 0.0f; });
  set_scale(c, false, false, true, false);
  c.y_legend = "log[" + std_y + "]";
  scale_end(c, mode);
  return true;
}

void y_q2_scale(Cardomex& c, const std::string& mode) {
  if (c.y_scale_sqrt || c.y_scale_log) undo_scale(c);
  if (!c.y_scale_q2) each_y(c, [](float y, float x) { return x * x * y; });
  set_scale(c, false, false, false, true);
  c.y_legend = "Y(Q).Q**2";
  scale_end(c, mode);
}

bool transf_x_space(Cardomex& c, const std::string& from_word, const std::string& to_word) {
  const auto norm = [](std::string w) {
    w = l_case(trim(w));
    if (w == "tof" || w == "energy") return std::string("2theta");
    if (w.rfind("1sd", 0) == 0) return std::string("1sd");
    return w;
  };
  std::string from = norm(from_word), to = norm(to_word);
  const auto known = [](const std::string& w) {
    return w == "2theta" || w == "q" || w == "d" || w == "stl" || w == "1sd";
  };
  if (!known(from) || !known(to) || from == to) return false;
  const bool tof = c.x_is_tof, energy = c.x_is_energy;
  if ((tof || energy) && (from == "2theta" || to == "2theta")) {
    message(c, "! Conversions of time-of-flight and energy data are not available in this build !",
            "Cardomex message: ");
    return false;
  }
  const auto lam = [&](const Pattern& p) { return p.wavelength > 1e-6f ? p.wavelength : c.default_wavelength; };
  // Everything goes through d: measured -> d -> target.  The derived
  // variables are their own inverses from and to d.
  using Conversion = std::function<float(float, const Pattern&)>;
  const auto derived = [](const std::string& w) -> Conversion {
    if (w == "d") return [](float x, const Pattern&) { return x; };
    if (w == "q") return [](float x, const Pattern&) { return XS::D_Q(x); };
    if (w == "stl") return [](float x, const Pattern&) { return XS::D_Stl(x); };
    return [](float x, const Pattern&) { return std::fabs(x) <= 1e-6f ? XS::Out_Of_Range : 1.0f / x; };
  };
  const auto to_d = [&](const std::string& w) -> Conversion {
    if (w != "2theta") return derived(w);
    return [lam](float x, const Pattern& p) { return XS::Two_Theta_To_D(x, lam(p)); };
  };
  const auto from_d = [&](const std::string& w) -> Conversion {
    if (w != "2theta") return derived(w);
    return [lam](float x, const Pattern& p) { return XS::D_To_Two_Theta(x, lam(p)); };
  };
  // Direct conversions where the chain of the plot keeps exact factors.
  std::function<float(float, const Pattern&)> f;
  if (from == "2theta" && to == "q" && !tof && !energy)
    f = [lam](float x, const Pattern& p) { return XS::Two_Theta_To_Q(x, lam(p)); };
  else if (from == "q" && to == "2theta" && !tof && !energy)
    f = [lam](float x, const Pattern& p) { return XS::Q_To_Two_Theta(x, lam(p)); };
  else if (from == "q" && to == "stl")
    f = [](float x, const Pattern&) { return XS::Q_To_Stl(x); };
  else if (from == "stl" && to == "q")
    f = [](float x, const Pattern&) { return XS::Stl_To_Q(x); };
  else if (from == "stl" && to == "1sd")
    f = [](float x, const Pattern&) { return 2.0f * x; };
  else if (from == "1sd" && to == "stl")
    f = [](float x, const Pattern&) { return 0.5f * x; };
  else {
    const auto a = to_d(from), b = from_d(to);
    f = [a, b](float x, const Pattern& p) { return b(a(x, p), p); };
  }
  convert(c, f);
  if (to == "q") c.x_legend = "Q (Å-1)", c.x_space = 2;
  else if (to == "d") c.x_legend = "d (Å)", c.x_space = 3;
  else if (to == "stl") c.x_legend = "sinTheta / lambda (Å-1)", c.x_space = 4;
  else if (to == "1sd") c.x_legend = "s=1/d (Å-1)", c.x_space = 5;
  else c.x_legend = tof ? "t.o.f. (microsec.)" : energy ? "Energy (Kev)" : "2 Theta (deg.)", c.x_space = 1;
  return true;
}

}  // namespace cardomex
