// cardomex's time-of-flight peak fit (from a fit control file or from a
// mouse selection and its parameter dialog), its output files, window and
// curves; the instrumental resolution files; the resolution curves and
// widths; the linear fit of microstructural data.
//
// The fit itself is the library's time-of-flight engine (TELK_Peak_Fitting)
// and resolution files are read by the main program's reader
// (Instrument_Resolution_Files); these routines hold the program's side:
// files chosen, values shown and the results turned into patterns.
// Result files of fixed names go to the current directory; the fit's files
// are named after the data file.  Messages are boxes titled "Cardomex
// message:".
#pragma once

#include <span>
#include <string>
#include <vector>

#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// The menu commands of these routines; true when `id` is one of them.
bool tof_command(Cardomex& c, int id);

// ---- Resolution files (fit/tof_irf.cpp)
// mode "calc" (the menu: curves follow a read of kind 1, -1, 4 or 8) or "fit".
void select_irf_file(Cardomex& c, const std::string& mode);
void select_ireso_value(Cardomex& c);
// show "yes": the report window after a read.  read_ok false on failure.
void read_irf_file(Cardomex& c, const std::string& show);
void read_wave(Cardomex& c, const std::string& text);
void write_irf_info(Cardomex& c);
// The report window's lines (what write_irf_info shows).
std::vector<std::string> irf_info_lines(const Cardomex& c);

// ---- Resolution curves and widths (fit/tof_resolution.cpp)
// -0.1 after a message when a square is negative or the TCH equations fail.
float caglioti_formula(Cardomex& c, float two_theta);
void calcul_hg_hl(Cardomex& c, float two_theta, float& hg, float& hl);
float calcul_beta(float beta_g, float beta_l);
void fwhm_calculation(Cardomex& c);
void irf_calculation(Cardomex& c);

// ---- Linear fit of microstructural data (fit/tof_microstructure.cpp)
struct Line_Fit {
  float a = 0, b = 0, siga = 0, sigb = 0, chi2 = 0;  // y = a + b x
  bool ok = false;                                   // at least 3 points, 2 abscissae
};
// The points whose flag is nonzero (all when `use` is empty); mwt nonzero
// weights by 1/sig^2.
Line_Fit line_fit(std::span<const float> x, std::span<const float> y, std::span<const float> sig,
                  std::span<const int> use, int mwt);
void linear_fit(Cardomex& c);

// ---- Time-of-flight fit (fit/tof_run.cpp, fit/tof_outputs.cpp)
// The fit control file: one fit per block; `dialog_ok` in c.dlg.dialog_accepted.
void tof_profile_fitting_start(Cardomex& c, int& failed);
// One fit with the values in hand (c.tof.setup).
void tof_profile_fitting(Cardomex& c, int& failed);
// Reads the blocks of a control file; false with the message (file, line),
// the blocks before the bad one kept in blocks.
struct Tof_Pik_Block {
  std::string title;
  float tof_init = 0, tof_fin = 0;
  int nbac = 0, npeak = 0, ncyc = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 0, constr = 0;
  float percent = 0, dtt1 = 0;
  TELK_Peak_Fitting::TOF_Fit_Setup setup;
};
bool read_tof_pik(const std::string& path, std::vector<Tof_Pik_Block>& blocks, std::string& why);
// The title and header of a control file: its Inst and Jobt codes.
bool tof_pik_head(const std::string& path, int& inst, int& jobt, std::string& why);
// The rewritten control file of the fit in hand.
std::string tof_pik_text(const Cardomex& c);
void tof_output_files(Cardomex& c);
void tof_xrf_output_window(Cardomex& c);
void tof_fit_final_plot(Cardomex& c, int status);
float backa_tof(const Cardomex& c, float x);
// The profile file of the last fit ("_TOF.prf") read as the plot.
void tof_show_profile_file(Cardomex& c);

// ---- Interactive fit (fit/tof_interactive.cpp)
// The profile-fitting command on time-of-flight data: a new mouse
// selection, or the parameter dialog again after a fit.
void start_tof_selection(Cardomex& c);
// The end of a selection: resolution file, dialog, fit.
void tof_mordax_procedure(Cardomex& c);
// The plot's mouse events while a selection runs (fx, fy fractions of the
// window); true when taken.
bool tof_mordax_proc(Cardomex& c, int event, double fx, double fy);
// Gaussian FWHM at a time of flight from the set-up's Sig terms and dtt1.
float tof_gaussian_width(const Cardomex& c, float tof);
// Global alpha, beta and eta at the mean d of the range, from the resolution.
void tof_starting_shape(Cardomex& c);
// The resolution file of a first fit (asked for when none is named), read
// as IRESO 5, and each peak's height turned into an area; false when none.
bool tof_first_resolution(Cardomex& c);

}  // namespace cardomex
