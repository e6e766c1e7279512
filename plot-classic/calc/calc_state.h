// What the pattern calculations keep for the run: the passes and window of
// the smoothing and Fourier filter, the peak and background lists of the
// automatic searches, the switches of the centroid, crystallinity and
// integration modes.  Lists are 0-based; positions increase.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace cardomex {

struct Calc_State {
  int window_points = 0;  // last filter window
  std::string extra_curve_label;          // description of the computed curve
  // multiplying coefficients per pattern (from 1): the last entered and their products
  std::vector<float> coef_mult_X, coef_mult_Y, total_coef_mult_X, total_coef_mult_Y;
  bool coefficients_read = false;
  // automatic searches
  bool search_peaks_on = false, search_background_on = false, automatic_background = false;
  std::vector<float> position_pic, intensite_pic, background_pic;
  std::vector<float> background_X, background_Y;
  float difference_shift = 0.0f;  // lift of the difference curve during a satellite search
  int peaks_window = 0;
  int search_pattern = 0;  // the pattern the last search appended, 0 none
  int search_hidden = 0;   // that pattern while points are picked: held, not drawn
  // the starting model of a constant-wavelength fit from the last peak search
  bool search_fit_ready = false;
  TELK_Peak_Fitting::CW_Fit_Setup search_fit;
  // centroid of the zoomed peak, drawn with the plot while set
  bool centroid_shown = false;
  float centroid_x = 0, centroid_height = 0, centroid_bg = 0, centroid_fwhm = 0;
  float peak_x = 0, peak_y = 0, peak_bg = 0;
  float bg_x1 = 0, bg_y1 = 0, bg_x2 = 0, bg_y2 = 0;
  float centroid_range[2] = {0, 0};
  int centroid_window = 0;
  // crystallinity: the background mouse series ends in the rate
  bool crystallinity_mode = false;
  // integration mouse mode
  bool integration_mode = false;
  int integration_clicks = 0, integration_first = 0, integration_second = 0;
  std::vector<std::string> integration_lines;  // the results file: header and one line per range
  // last results: crystallinity rate; integrated intensity, positive and
  // negative parts, its deviation, centroid, maximum, integral breadth
  float last_crystallinity = 0;
  std::array<double, 7> last_integration{};
  float limit_x[2] = {0, 0}, limit_y[2] = {0, 0};
  int integration_window = 0;
  int shaded[2] = {0, 0};  // points (from 1) of the last integrated range
  std::string integration_file;  // results file of the mode, "" when it cannot be opened
};

}  // namespace cardomex
