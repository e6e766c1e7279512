// The straight line through the points of a microstructural plot
// (Williamson-Hall or average size-strain), its report and its curve.
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/shell/file_commands.h"

namespace cardomex {

using fortran_io::write_F;

// Fits y = a + b·x by least squares over the points that use selects. The first pass finds the
// weighted means, the second the slope, and the third the residuals. Early returns hand back the
// untouched result, so callers must test ok before reading the coefficients.
Line_Fit line_fit(std::span<const float> x, std::span<const float> y, std::span<const float> sig,
                  std::span<const int> use, int mwt) {
  Line_Fit r;
  const std::size_t n = std::min(x.size(), y.size());
  // An empty mask takes every point, but a non-empty mask that is too short leaves out the points
  // past its end.
  auto taken = [&](std::size_t i) { return use.empty() || (i < use.size() && use[i] != 0); };
  // sig is read only when mwt is nonzero, and it must then be nonzero at each point taken, because
  // it is a divisor.
  auto weight = [&](std::size_t i) { return mwt != 0 ? 1.0 / (static_cast<double>(sig[i]) * sig[i]) : 1.0; };
  double S = 0, Sx = 0, Sy = 0;
  int m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!taken(i)) continue;
    const double w = weight(i);
    S += w, Sx += w * x[i], Sy += w * y[i], ++m;
  }
  // Three points are the minimum because the unweighted branch below divides by m - 2.
  if (m < 3) return r;
  double Stt = 0, b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!taken(i)) continue;
    const double s = mwt != 0 ? sig[i] : 1.0;
    // Measuring x from its weighted mean makes the t/s terms sum to zero, so the slope needs no
    // separate term for the mean of y. With x = 1, 2, 3 and y = 2, 4, 6, t is -1, 0, 1, Stt is 2,
    // b is 4/2 = 2 and a is (12 - 6·2)/3 = 0.
    const double t = (x[i] - Sx / S) / s;
    Stt += t * t;
    b += t * y[i] / s;
  }
  // Identical abscissae give Stt = 0 and no slope. The negated test also turns away a NaN sum.
  if (!(Stt > 0)) return r;
  b /= Stt;
  const double a = (Sy - Sx * b) / S;
  double sa = std::sqrt((1 + Sx * Sx / (S * Stt)) / S), sb = std::sqrt(1 / Stt), chi2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!taken(i)) continue;
    const double d = (y[i] - a - b * x[i]) / (mwt != 0 ? sig[i] : 1.0);
    chi2 += d * d;
  }
  // Without sigmas the errors have no scale of their own, so the scatter of the residuals supplies
  // it.
  if (mwt == 0) {
    const double f = std::sqrt(chi2 / (m - 2));
    sa *= f, sb *= f;
  }
  r.a = static_cast<float>(a), r.b = static_cast<float>(b), r.siga = static_cast<float>(sa);
  r.sigb = static_cast<float>(sb), r.chi2 = static_cast<float>(chi2), r.ok = true;
  return r;
}

namespace {

constexpr float eps = 1.0e-6f;

void affichage_info_linear_fit(Cardomex& c, const Line_Fit& f) {
  // A reference into the state, so a newly created handle is kept and the next fit writes to the
  // same window while it exists.
  int& w = c.tof.linear_window;
  if (!w || !rwkit::window_exists(w)) {
    w = rwkit::create_window(" ", 0.2, 0.0, 0.6, 0.3, {}, rwkit::load_icon("cardomex_icon"), rwkit::select_font("courier", 8));
    if (w) rwkit::capture_mouse_events(w, drag_proc, rwkit::MouseTextDrag);
  }
  // The report calls the slope a and the intercept b, the reverse of the fields: f.b is printed as
  // a and f.a as b.
  std::vector<std::string> L{" ", " Microstructural data: linear fit", " --------------------------------", " ",
                             "    Data file: " + text::rtrim(c.current_file, " \t\r\n"), " ", "      y = a.x + b", " ",
                             "      a = " + write_F(f.b, 10, 5), "      b = " + write_F(f.a, 10, 5), " ",
                             "   Chi2 = " + write_F(f.chi2, 10, 6), " "};
  if (c.dlg.ass_plot || c.ass_plot) {
    L.push_back("    Apparent size and apparent strains are calculated from the Halder-Wagner approximation:");
    L.push_back("    beta_f_star**2 = beta_f_star/app_size + 0.25*(app_strain*d_star)**2");
    L.push_back(" ");
    // The threshold keeps a zero or negative slope out of the division. A slope of 2 is reported
    // as a size of 500.00.
    L.push_back(f.b >= eps ? " ===> Apparent size (A) = 1000./a   : " + write_F(1000.0f / f.b, 8, 2)
                               : " ===> Apparent size is not calculated: no size broadening");
    // The intercept equals 0.25·strain², hence twice its root: an intercept of 4 gives 4.00. The
    // threshold also keeps negative intercepts from the square root.
    L.push_back(f.a >= eps ? " ===> Apparent strain   = 2.sqrt(b) : " + write_F(2 * std::sqrt(f.a), 8, 2) + " E-04"
                               : " ===> Apparent strain   = 2.sqrt(b) : not calculated !");
    L.push_back(" ");
  }
  // each line in its whole 256-character buffer, trailing blanks included
  for (const auto& l : L) rwkit::write_scroll_line(w, l.size() < 256 ? l + std::string(256 - l.size(), ' ') : l);
  rwkit::bring_to_front(w);
}

}  // namespace

void linear_fit(Cardomex& c) {
  if (c.nb_patterns == 0) return;
  const int k = current_pattern(c);
  const Pattern& p = c.pat[static_cast<std::size_t>(k - 1)];
  const int n = p.nombre_de_points;
  int all = 0;
  fit_all_points_dialog_box(c, all);
  if (all == 1) c.dlg.fit_point.assign(static_cast<std::size_t>(n), 1);
  else fit_points_dialog_box(c);
  // Points the mask does not reach are added as selected, since line_fit would otherwise leave
  // them out.
  if (static_cast<int>(c.dlg.fit_point.size()) < n) c.dlg.fit_point.resize(static_cast<std::size_t>(n), 1);
  const std::vector<float> xx(p.X.begin(), p.X.begin() + n), yy(p.Y.begin(), p.Y.begin() + n), sig_yy(n, 0.0f);
  // The zero sigmas are harmless only because mwt is 0, which keeps line_fit from dividing by
  // them.
  const Line_Fit f = line_fit(xx, yy, sig_yy, c.dlg.fit_point, 0);
  if (!f.ok) {
    box::say(c, "! The linear fit needs at least three selected points with two different abscissae !");
    return;
  }
  affichage_info_linear_fit(c, f);
  // The line as the computed curve, from x = 0 through every abscissa.
  const int s = c.nb_patterns + 1;
  // Growing the table can move its storage, so p must not be used from here on. The count and
  // coordinates needed below were copied out beforehand.
  if (static_cast<int>(c.pat.size()) < s) c.pat.resize(static_cast<std::size_t>(s));
  if (static_cast<int>(c.style.size()) < s) c.style.resize(static_cast<std::size_t>(s));
  std::vector<float> lx = xx;
  lx.push_back(0.0f);
  std::vector<int> ordered_array;
  // The order comes back as 1-based indices, hence the - 1 when lx is read. The extra zero makes n
  // + 1 values.
  TELK_Math_General::Sort_R(lx, n + 1, ordered_array);
  Pattern& line = c.pat[static_cast<std::size_t>(s - 1)];
  line = Pattern{};
  for (int i = 0; i <= n; ++i) {
    const float x = lx[static_cast<std::size_t>(ordered_array[static_cast<std::size_t>(i)] - 1)];
    line.X.push_back(x);
    line.Y.push_back(f.a + f.b * x);
    line.sigY.push_back(0.0f);
  }
  line.nombre_de_points = n + 1;
  line.trace_pattern = true;
  line.file.short_name = line.file.file_name = "linear fit";
  // nb_patterns is not raised, so a repeated fit reuses the same slot instead of adding another
  // line.
  c.nb_calculated_patterns = 1;
  Plot_Style st = c.style[static_cast<std::size_t>(k - 1)];
  st.colour = 255, st.size = 0.0f, st.style = 1;
  if (c.set_pattern.size() >= 4) st.marker = c.set_pattern[3].marker;
  c.style[static_cast<std::size_t>(s - 1)] = st;
  // the fitted points keep their micro-structure look beside the line
  if (k - 1 < static_cast<int>(c.MIC_pattern.size())) c.style[static_cast<std::size_t>(k - 1)] = c.MIC_pattern[static_cast<std::size_t>(k - 1)];
  // a line is shown: the plot's styles, not the micro-structure table, draw it
  c.dlg.linear_fit_shown = true;
  // the points drawn again over the plot as it stands: its limits are kept
  rwkit::Target t;
  // end_autopaint is called only after a successful restart, so the two calls stay paired.
  if (c.main_window && c.plot_on_screen && rwkit::restart_autopaint(c.main_window, t)) {
    trace_des_points(c, t);
    rwkit::end_autopaint(t);
  }
}

}  // namespace cardomex
