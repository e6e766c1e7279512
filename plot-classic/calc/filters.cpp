// Derivative, smoothing and Fourier filtering of the current pattern into
// the computed curve.
#include <algorithm>
#include <cmath>

#include "lib/maths/fft/smoothing.h"
#include "lib/maths/general/math_general.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"

namespace cardomex {

namespace mg = TELK_Math_General;
using fortran_io::write_I;

void derivee_seconde(const std::vector<float>& xa, const std::vector<float>& ya, int n, std::vector<float>& y2a) {
  mg::Second_Derivative(xa, ya, n, y2a);
}

void derivee_premiere(const std::vector<float>& x, const std::vector<float>& y, int n, std::vector<float>& dy,
                      const std::vector<float>& y2a) {
  mg::First_Derivative(x, y, n, y2a, dy);
}

void splint(const std::vector<float>& xa, const std::vector<float>& ya, int n, const std::vector<float>& y2a, float x,
            float& y) {
  mg::Splint(xa, ya, y2a, n, x, y, spline_coincidence);
}

// The second derivatives are worked out again on each call, over the whole table. For many
// abscissae on one table, call derivee_seconde once and then splint for each x. Give y a value
// beforehand, since a too narrow interval leaves it untouched.
void interpolation_cubic_spline(const std::vector<float>& xa, const std::vector<float>& ya, int n, float x, float& y) {
  std::vector<float> y2;
  derivee_seconde(xa, ya, n, y2);
  splint(xa, ya, n, y2, x, y);
}

void smoothing_proc(std::vector<float>& y, int n, int passes) { mg::SmoothingVec(y, n, passes); }

void fourier(std::vector<float>& data, int nn, int isign) {
  // nn is tested first, so a negative count never reaches the unsigned cast. A complex value takes
  // two floats: nn = 4 needs at least 8, and a shorter array is returned untransformed.
  if (nn < 1 || data.size() < 2 * static_cast<std::size_t>(nn)) return;
  TELK_Smoothing::Complex_FFT(data.data(), nn, isign);
}

void realft(std::vector<float>& data, int n, int isign) {
  if (n < 2 || data.size() < static_cast<std::size_t>(n)) return;
  TELK_Smoothing::Real_FFT(data.data(), n, isign);
}

void calcul_derivative(Cardomex& c) {
  const int k = current_pattern(c);
  const Pattern& p = c.pat[k - 1];
  const int n = p.nombre_de_points;
  if (n < 3) {
    message(c, "! At least three points are needed for a derivative !", "Cardomex message: ");
    return;
  }
  // Copies cut to the n counted points, so the spline sees nothing held beyond them.
  std::vector<float> x(p.X.begin(), p.X.begin() + n), y(p.Y.begin(), p.Y.begin() + n), y2, d1;
  derivee_seconde(x, y, n, y2);
  // The spline uses all n points, but the derivative is taken on the first n - 1.
  derivee_premiere(x, y, n - 1, d1, y2);
  // The length of d1 decides how many abscissae the stored curve takes: 100 points give 99
  // derivative values.
  d1.resize(static_cast<std::size_t>(n - 1));
  store_computed_curve(c, k, d1, {}, false, "derivative_curve");
  c.calc.extra_curve_label = trim(p.file.short_name) + " derivative_curve";
  box::log(c, std::string(10, ' ') + c.calc.extra_curve_label);
}

bool calcul_smoothing(Cardomex& c) {
  Calc_State& s = c.calc;
  // A reference, so the count entered here is also the one the next automatic search uses.
  int& iterations = c.dlg.nb_smoothing_iterations;  // those of the automatic searches
  dialog_box_enter_integer(c, "iterations", iterations);
  // Cancel or zero passes leaves before anything is stored, and the false return keeps
  // calc_command from redrawing.
  if (!c.dlg.dialog_accepted || iterations == 0) return false;
  const int k = current_pattern(c);
  const Pattern& p = c.pat[k - 1];
  const int n = p.nombre_de_points;
  std::vector<float> w(p.Y.begin(), p.Y.begin() + n);
  smoothing_proc(w, n, iterations);
  // Copied before the store, because making room for the computed curve can move the patterns and
  // invalidate p.
  const std::string name = text::rtrim(p.file.short_name);
  store_computed_curve(c, k, w, {}, false, "smoothed_curve");
  s.extra_curve_label = name + " smoothed_curve with " + write_I(iterations, 2) + " iterations:";
  box::log(c, std::string(10, ' ') + s.extra_curve_label);
  return true;
}

bool smooft(Cardomex& c, std::vector<float>& y, int n, float window, int nmax) {
  // m becomes the smallest power of two holding n values plus twice the window. With n = 200 and
  // window = 10, 220 gives 256, which fits nmax = 400; window = 30 needs 260, hence 512, and is
  // refused.
  long long m = 2;
  while (m < static_cast<long long>(n + 2.0f * window)) m *= 2;
  if (m > nmax) {
    message(c, " M is too big! ....m = " + write_I(m, 6) + "  Maximun: " + write_I(nmax, 6), "Cardomex message: ");
    return false;
  }
  // The library's filter pads the values to the same power of two.
  TELK_Smoothing::Smooth_FFT_Filter(y.data(), n / 2, window, 1, false);
  return true;
}

bool calcul_fourier_filtering(Cardomex& c) {
  Calc_State& s = c.calc;
  dialog_box_enter_integer(c, "points in window", s.window_points);
  if (!c.dlg.dialog_accepted || s.window_points == 0) return false;
  const int k = current_pattern(c);
  const Pattern& p = c.pat[k - 1];
  const int n = p.nombre_de_points;
  // The buffer has four times the pattern's points, zero after the data, and its size is the nmax
  // given to smooft. An empty pattern gives nmax = 0 and is refused, as m starts at 2.
  std::vector<float> w(static_cast<std::size_t>(4 * n), 0.0f);
  std::copy(p.Y.begin(), p.Y.begin() + n, w.begin());
  // Too long a window leaves the curve as it was: no computed curve.
  if (!smooft(c, w, 2 * n, static_cast<float>(s.window_points), 4 * n)) return false;
  const std::string name = text::rtrim(p.file.short_name);
  store_computed_curve(c, k, w, {}, false, "Fourier_smoothed_curve");
  s.extra_curve_label = name + " smoothed_curve with a window of " + write_I(s.window_points, 2) + " points";
  box::log(c, std::string(10, ' ') + s.extra_curve_label);
  return true;
}

}  // namespace cardomex
