// Intensity scales (the held intensities are transformed in place) and the
// change of x space of the held patterns.
#include <algorithm>
#include <cmath>
#include <functional>

#include <map>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/cif_profile.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace {

int held(const Cardomex& c) { return c.nb_patterns + c.nb_calculated_patterns; }

void set_x_space(Cardomex& c, const std::string& w) {
  if (w == "q") c.x_legend = "Q (\u00c5-1)", c.x_space = 2;
  else if (w == "d") c.x_legend = "d (\u00c5)", c.x_space = 3;
  else if (w == "stl") c.x_legend = "sinTheta / lambda (\u00c5-1)", c.x_space = 4;
  else if (w == "1sd") c.x_legend = "s=1/d (\u00c5-1)", c.x_space = 5;
  else c.x_legend = c.x_is_tof ? "t.o.f. (microsec.)" : c.x_is_energy ? "Energy (Kev)" : "2 Theta (deg.)", c.x_space = 1;
}

template <class F>
void each_y(Cardomex& c, F f) {
  for (int k = 0; k < held(c); ++k)
    for (int i = 0; i < c.pat[k].nombre_de_points; ++i) c.pat[k].Y[i] = f(c.pat[k].Y[i], c.pat[k].X[i]);
}

// Back to linear from the active scale.
void undo_scale(Cardomex& c) {
  if (c.y_scale_sqrt) each_y(c, [](float y, float) { return y > 0 ? y * y : -y * y; });
  if (c.y_scale_log) {
    each_y(c, [](float y, float) { return std::exp(y); });
    // The log of a mark row at or below zero is lost: the file's rows come back.
    Pattern& r = c.pat[3];
    if (c.rietveld_plot && c.prf_main_program && c.prf_mark_heights &&
        c.prf_file_rows.size() == static_cast<std::size_t>(r.nombre_de_points))
      std::copy(c.prf_file_rows.begin(), c.prf_file_rows.end(), r.Y.begin());
  }
  if (c.y_scale_iq2) each_y(c, [](float y, float x) { return x != 0 ? y / (x * x) : y; });
}

void set_scale(Cardomex& c, bool lin, bool sq, bool lg, bool q2) {
  c.y_scale_linear = lin, c.y_scale_sqrt = sq, c.y_scale_log = lg, c.y_scale_iq2 = q2;
}

void scale_end(Cardomex& c, const std::string& mode) {
  // the main program's difference and marks placed anew below the profiles;
  // the other result files keep their curves as transformed
  if (c.rietveld_plot && prf_plotted(c)) position_y3y4(c);
  get_ymin_ymax(c);
  if (mode.rfind("plot", 0) == 0) dessin(c);
}

const std::string std_y = "Intensity (arb. units)";

}  // namespace

void get_ymin_ymax(Cardomex& c) {
  // the y extent of every held intensity, on the new scale
  float lo = 3.40282e38f, hi = -3.40282e38f;
  for (int k = 0; k < held(c); ++k)
    for (int i = 0; i < c.pat[k].nombre_de_points; ++i) lo = std::min(lo, c.pat[k].Y[i]), hi = std::max(hi, c.pat[k].Y[i]);
  if (lo <= hi) c.data_y_min = lo, c.data_y_max = hi;
  if (c.zoom_on || c.range_from_command) {
    // The x limits stay; the y limits follow the new intensities.
    const bool zoom = c.zoom_on;
    calcul_yextrema_range(c);
    c.range_from_command = true;
    c.zoom_on = zoom;
  } else {
    calcul_extrema(c);
  }
  c.initial_ymin = c.data_y_min, c.initial_ymax = c.data_y_max;
}

void linear_y_scale(Cardomex& c, const std::string& mode) {
  undo_scale(c);
  set_scale(c, true, false, false, false);
  c.y_legend = std_y;
  scale_end(c, mode);
}

void sqrt_y_scale(Cardomex& c, const std::string& mode) {
  if (c.y_scale_log || c.y_scale_iq2) undo_scale(c);
  if (!c.y_scale_sqrt) each_y(c, [](float y, float) { return y > 0 ? std::sqrt(y) : -std::sqrt(std::fabs(y)); });
  set_scale(c, false, true, false, false);
  c.y_legend = "SQRT[" + std_y + "]";
  scale_end(c, mode);
}

bool log_y_scale(Cardomex& c, const std::string& mode) {
  // the intensities of the plot's extent: plotted patterns, points of the excluded regions left out
  float ymin = 0;
  for (int k = 0; k < held(c); ++k) {
    if (!c.pat[k].trace_pattern) continue;
    for (int i = 0; i < c.pat[k].nombre_de_points; ++i)
      if (!(excluded_regions_skipped(c) && !c.pat[k].fit_result && test_zone_exclue(c, c.pat[k].X[i])))
        ymin = std::min(ymin, c.pat[k].Y[i]);
  }
  // the square-root and Y.Q^2 scales keep the sign: a negative value there is one in the data
  if (ymin < 0 && !prf_plotted(c) && !c.y_scale_log) {
    message(c, " >> At least one point has a negative Y value: LOG(Y) can not be calculated !",
            "Cardomex message: From linear to LOG scale:");
    return false;
  }
  if (c.y_scale_sqrt || c.y_scale_iq2) undo_scale(c);
  if (!c.y_scale_log) each_y(c, [](float y, float) { return y > 1e-5f ? std::log(y) : 0.0f; });
  set_scale(c, false, false, true, false);
  c.y_legend = "log[" + std_y + "]";
  scale_end(c, mode);
  return true;
}

void y_q2_scale(Cardomex& c, const std::string& mode) {
  if (c.y_scale_sqrt || c.y_scale_log) undo_scale(c);
  if (!c.y_scale_iq2) each_y(c, [](float y, float x) { return x * x * y; });
  set_scale(c, false, false, false, true);
  c.y_legend = "Y(Q).Q**2";
  scale_end(c, mode);
}

bool transf_x_space(Cardomex& c, const std::string& from_word, const std::string& to_word) {
  // The measured space is the data's: 2theta, time of flight or energy.
  const std::string measured = c.x_is_tof ? "tof" : c.x_is_energy ? "energy" : "2theta";
  const auto norm = [&](std::string w) {
    w = l_case(trim(w));
    if (w == "2theta" || w == "tof" || w == "energy") return measured;
    if (w.rfind("1sd", 0) == 0) return std::string("1sd");
    return w;
  };
  const std::string from = norm(from_word), to = norm(to_word);
  auto chain = x_space_chain(from, to);
  if (chain.size() < 2) return false;
  // Time of flight meets sin(theta)/lambda and 1/d by way of d and Q.
  if (from == "tof" && (to == "stl" || to == "1sd")) {
    chain = {"tof", "q", "stl"};
    if (to == "1sd") chain.push_back("1sd");
  } else if (to == "tof" && (from == "stl" || from == "1sd")) {
    chain = {"stl", "q", "d", "tof"};
    if (from == "1sd") chain.insert(chain.begin(), "1sd");
  }
  // A measured variable of no known kind (an omega or Qh scan, a
  // micro-structure plot) has no conversion: nothing changes.
  if (!c.x_is_2theta && !c.x_is_tof && !c.x_is_energy && (from == measured || to == measured)) return false;
  // A single-crystal profile goes from sin(theta)/lambda to 2theta with the
  // wavelength of its first pattern, asked when under 0.1 A, for all three.
  if ((from == "stl" || from == "1sd") && to == "2theta" && prf_plotted(c) && c.crystal_prf_plot && c.nb_patterns >= 1) {
    float& w = c.pat[0].longueur_d_onde;
    if (w < 0.1f) {
      if (nobody_to_answer() && !rwkit::dialog_answers_on()) {
        w = c.default_wavelength, c.dlg.wavelength_ok = true;
      } else {
        select_longueurdonde(c, 1);
        if (!c.dlg.wavelength_ok) return false;
      }
    }
    for (int k = 2; k <= 3 && k <= c.nb_patterns; ++k) c.pat[static_cast<std::size_t>(k - 1)].longueur_d_onde = w;
  }
  using Member = bool (*)(Cardomex&);
  static const std::map<std::string, Member> members = {
      {"2theta>q", passage_2theta_q},   {"q>2theta", passage_q_2theta},   {"2theta>d", passage_2theta_d},
      {"d>2theta", passage_d_2theta},   {"d>q", passage_d_q_q_d},         {"q>d", passage_d_q_q_d},
      {"q>stl", passage_q_stl},         {"stl>q", passage_stl_q},         {"stl>d", passage_stl_d_d_stl},
      {"d>stl", passage_stl_d_d_stl},   {"q>energy", passage_q_energy},   {"energy>q", passage_energy_q},
      {"energy>d", passage_energy_d_d_energy}, {"d>energy", passage_energy_d_d_energy},
      {"d>tof", passage_d_tof},         {"tof>d", passage_tof_d}};
  // A time-of-flight powder CIF goes to d and back by its own d column.
  const bool cif = cif_tof_plot(c);
  for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
    const std::string step = chain[k] + ">" + chain[k + 1];
    bool ok = true;
    if (cif && step == "tof>d") ok = passage_tof_d_cif(c);
    else if (cif && step == "d>tof") ok = passage_d_tof_cif(c);
    else if (step == "tof>q") ok = (cif ? passage_tof_d_cif(c) : passage_tof_d(c)) && passage_d_q_q_d(c);  // by d
    else if (step == "stl>1sd") ok = multiplication_x(c, 2.0f);
    else if (step == "1sd>stl") ok = multiplication_x(c, 0.5f);
    else ok = members.at(step)(c);
    // the members convert the limits too: a zoom stays on the same range
    if (!ok) {  // a cancelled dialog: the spaces reached so far are kept
      if (k == 0) return false;
      set_x_space(c, chain[k]);
      return true;
    }
  }
  set_x_space(c, to);
  return true;
}

void first_pattern_y_scale(Cardomex& c) {
  if (c.default_y_scale == 2) log_y_scale(c, "no_plot");
  if (c.default_y_scale == 1) sqrt_y_scale(c, "no_plot");
  if (c.default_y_scale == 3) y_q2_scale(c, "no_plot");
}

}  // namespace cardomex
