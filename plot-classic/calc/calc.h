// cardomex's pattern calculations: the x-space members, pattern arithmetic
// and rescaling, derivative, smoothing and Fourier filtering, the centroid of
// a zoomed peak and the crystallinity rate, the automatic peak and
// background searches, background subtraction and the integration of a
// clicked range; and the menu commands that start them.
//
// Conventions: patterns are numbered from 1 (pattern k is `c.pat[k-1]`);
// the computed curve is pattern nb_patterns + 1, held while
// `nb_calculated_patterns` is 1.  Numerical routines of the library (spline,
// derivative, binomial smoothing, Fourier filter, automatic search) are
// called, not repeated.
#pragma once

#include <string>
#include <vector>

#include "kits/rwkit/rwkit.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// ---- x space (calc/x_space_members.cpp): one member per conversion, on
// every shown pattern, the excluded regions and the x limits; false when a
// wavelength or coefficient dialog was cancelled.
// 2theta (degrees) of sin(theta) s; 180 from |s| = 1 on.
float bragg_get_2theta(float s);
bool passage_2theta_q(Cardomex& c);
bool passage_q_2theta(Cardomex& c);
bool passage_2theta_d(Cardomex& c);
bool passage_d_2theta(Cardomex& c);
bool passage_d_q_q_d(Cardomex& c);
bool passage_q_stl(Cardomex& c);
bool passage_stl_q(Cardomex& c);
bool passage_stl_d_d_stl(Cardomex& c);
bool passage_q_energy(Cardomex& c);
bool passage_energy_q(Cardomex& c);
bool passage_energy_d_d_energy(Cardomex& c);
bool passage_d_tof(Cardomex& c);
bool passage_tof_d(Cardomex& c);
bool passage_q_tof_tof_q(Cardomex& c);
bool multiplication_x(Cardomex& c, float factor);
// The chain of members from one space word to another ("2theta", "tof",
// "energy", "q", "d", "stl", "1sd"); empty when there is none.
std::vector<std::string> x_space_chain(const std::string& from, const std::string& to);

// ---- zero shift (calc/zero_shift.cpp): z1 + z2 cos(theta) + z3 sin(2 theta)
// of the zero-shift dialog's coefficients.
void decalage_angulaire(const Cardomex& c, float two_theta, float& shift);

// ---- arithmetic (calc/arithmetic.cpp)
void addition(Cardomex& c);
void moyenne(Cardomex& c);
void soustraction(Cardomex& c, const std::string& mode);
void enter_coef(Cardomex& c, int pattern);
void data_normalization(Cardomex& c);
void change_wave_length(Cardomex& c);

// ---- derivative, smoothing, Fourier filter (calc/filters.cpp)
void calcul_derivative(Cardomex& c);
// The smoothing and the Fourier filter: true when they made the computed curve.
bool calcul_smoothing(Cardomex& c);
bool calcul_fourier_filtering(Cardomex& c);
// The math module: the cubic spline whose end slopes are those of the first
// and last chords (second derivatives y2a of xa, ya), the first derivatives
// dy(1..n) of that spline by central differences, a one-call spline value
// at x (y left as it was on an interval under 1e-6), the neighbour-weighted
// smoothing of y(1..n), passes times, and the radix-2 transforms of nn
// complex values (2 nn floats) and of n real values (packed order).
void derivee_seconde(const std::vector<float>& xa, const std::vector<float>& ya, int n, std::vector<float>& y2a);
void derivee_premiere(const std::vector<float>& x, const std::vector<float>& y, int n, std::vector<float>& dy,
                      const std::vector<float>& y2a);
// The spline of xa, ya (second derivatives y2a) at x, extrapolated with the
// end interval's cubic; y left as it was on an interval under 1e-6.
void splint(const std::vector<float>& xa, const std::vector<float>& ya, int n, const std::vector<float>& y2a, float x,
            float& y);
void interpolation_cubic_spline(const std::vector<float>& xa, const std::vector<float>& ya, int n, float x, float& y);
void smoothing_proc(std::vector<float>& y, int n, int passes);
void fourier(std::vector<float>& data, int nn, int isign);
void realft(std::vector<float>& data, int n, int isign);
// Low-pass filter of y(1..n) padded to a power of two within nmax values;
// false (y unchanged) with the "M is too big" message when it does not fit.
bool smooft(Cardomex& c, std::vector<float>& y, int n, float window, int nmax);

// ---- measures (calc/measures.cpp)
// Centroid of the peak inside the x range [xa, xb]; the results window.
void calcul_centroide(Cardomex& c, float xa, float xb);
void draw_centroid_marks(Cardomex& c, rwkit::Target& t);
// The last integrated range shaded in grey over the plot.
// The area of pattern between the points i_first and i_last (count of them)
// and the background line of the integration, in light grey.
void filled_polygone(Cardomex& c, rwkit::Target& t, int pattern, int count, int i_first, int i_last);
void draw_integration_area(Cardomex& c, rwkit::Target& t);
void crystallinity_procedure(Cardomex& c);
// The peak list of the search (position, intensity, background) in its window.
void write_peaks_window(Cardomex& c);
// The background points (position, value), numbered, in window W, made anew.
void write_background_window(Cardomex& c, int& w, const std::vector<float>& x, const std::vector<float>& y);
// The selected points (position, intensity), numbered, in the same window.
void write_selected_points_window(Cardomex& c);
void crystallinity_rate(Cardomex& c);
// Integration of the current pattern between points i1 and i2 (from 1)
// above the line of the two clicked limits; the indices are swapped in place
// when i2 < i1.
void calcul_integration(Cardomex& c, int& i1, int& i2);
void start_integration_mode(Cardomex& c);
// The integration mouse mode's clicks; true when the event was taken.
bool integration_proc(Cardomex& c, int event, rwkit::Point p, int window);

// ---- searches and background (calc/search.cpp)
// The automatic search of the drawn frame's x range: peaks, or only the
// background points when `search_background_on` is set.
void automatic_search(Cardomex& c);
// The steps of the automatic search on its working arrays: the background
// points, the peaks and shoulders, the background under each peak, the
// peaks clearly above it, the second lines of doublets dropped.
void recherche_du_bruit_de_fond(TELK_Peak_Fitting::Search_Work& w);
void new_recherche_de_pics(TELK_Peak_Fitting::Search_Work& w);
void bruit_de_fond_pic(TELK_Peak_Fitting::Search_Work& w);
void verif_intensite(TELK_Peak_Fitting::Search_Work& w);
void search_doublets(TELK_Peak_Fitting::Search_Work& w);
// The two radio choices of a background: 1 automatic, 2 points picked; and
// of its interpolation: 1 linear, 2 spline.  Set on OK only (dialog_accepted).
void background_type_box(Cardomex& c, int& choice);
void interpolation_type_box(Cardomex& c, int& kind);
void background_points_selection(Cardomex& c);
void remove_background_contribution(Cardomex& c);
void interpolate_background_points(Cardomex& c, int kind);
void data_moins_background(Cardomex& c);

// ---- menu commands and keywords (calc/commands.cpp)
bool calc_command(Cardomex& c, int id);
// The menu items of those commands that wait for loaded data.
const std::vector<int>& calc_data_commands();
// Mouse events of the calculation modes; true when taken.
bool calc_mouse(Cardomex& c, int event, rwkit::Point p, int window);
// Keyword SUBSTRACT of a command file: the second shown pattern from the first.
bool substract_keyword(Cardomex& c, std::string& why);

// The pattern the single-pattern commands act on (from 1).
int current_pattern(const Cardomex& c);
// The computed curve on the first y.size() abscissae of pattern `source`.
Pattern& store_computed_curve(Cardomex& c, int source, const std::vector<float>& y, const std::vector<float>& sig,
                              bool sigma, const std::string& name);
// The computed curve's slot (pattern nb_patterns + 1), room made for it.
Pattern& computed_slot(Cardomex& c);
// A new pattern after the held ones (nb_patterns raised); room made for it.
Pattern& appended_pattern(Cardomex& c);

}  // namespace cardomex
