// What cardomex keeps between commands for its time-of-flight peak fit,
// its instrumental resolution and its microstructure line fit.
//
// The fit's values are those of the library's engine set-up (parameter
// layout: 6 globals, the background heights, 6 per peak); the control
// values of the fit control file sit beside them.  Reals are single
// precision; times of flight in microseconds, angles in degrees 2theta.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/refinement/peak_fitting/peak_fitting.h"

namespace cardomex {

// The instrumental resolution in memory and what its last read saw.
struct Resolution_State {
  int IRESO = 0;  // kind: -2, -1, 1..5, 8; 0 none chosen
  std::string irf_file;
  bool irf_loaded = false;
  // UINS ... ZINS are the dialogs' irf_u ... irf_z (Dialog_State).
  float S_L = 0, D_L = 0;
  float wave1 = 0, wave2 = 0, wave_ratio = 0;
  // Texts after JOBT, THRG, CTHM, RKK, GEOM, PROF, TOFRG, TWOTH, D2TOF.
  std::array<std::string, 9> irf_text{};
  // Seen: JOBT, THRG, CTHM, RKK, GEOM, PROF, ASYM, WAVE, TOFRG, D2TOF, TWOTH.
  std::array<bool, 11> seen{};
  float dtt1 = 0;
  std::array<float, 3> irf_sigma{}, irf_gamma{};
  std::array<float, 4> irf_alfbe{}, irf_alfbt{};
  std::vector<float> X_IRESO_4, HG_IRESO_4, HL_IRESO_4;
  int n_ireso_4 = 0;
  bool tof_data = false, twotheta_data = true;
  int bank_number = 1;
  bool multi_bank = false;
  bool read_ok = true;
  int report_window = 0;
  // The 2theta ranges the two curve commands keep between runs.
  float caglioti_min = 0, caglioti_max = 0, irf_min = 0, irf_max = 0;
  bool caglioti_plot = false, irf_plot = false;
  float tch_eta = 0;  // mixing at the angle, for IRESO -1
};

// The time-of-flight fit and its control values.
struct Tof_Fit_State {
  TELK_Peak_Fitting::TOF_Fit_Setup setup;  // values, switches, range, dtt1
  TELK_Peak_Fitting::TOF_Fit fit;          // the last fit
  std::string title, file_code;
  int npeak = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 50, constr = 0;
  float percent = 0;
  int n_fit_peaks = 0, click_count = 0;
  bool fit_requested = false, fit_shown = false, control_file_mode = false;
  bool command_line_mode = false, search_peaks_on = false;
  // the dialog's end: "Add peak(s)", "Load IRF file"
  bool add_peaks_mode = false, dialog_again = false;
  std::string fit_data_file, fit_input_file, short_file_name, data_directory;
  int fit_data_format = 0;
  int fit_window = 0, result_window = 0;
  std::vector<std::string> result_lines;  // what the result window received
  std::vector<float> x, yobs, ycalc;  // the points of the last fit
  std::vector<float> sig;             // and their standard deviations as the fit took them
  // each peak alone on the background at those points (fits of 15 peaks at most)
  std::vector<std::vector<float>> peak_profiles;
  // The mouse selection: background line through the two first clicks.
  float line_a = 0, line_b = 0;
  double first_fx = 0, first_fy = 0;  // the first click, fractions of the window
  // The linear fit of microstructural data.
  int linear_window = 0;
};

}  // namespace cardomex
