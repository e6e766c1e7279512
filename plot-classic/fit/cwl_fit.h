// cardomex's constant-wavelength profile fit: the state kept between fits,
// the control files (".pik", ".new"), the fit of a range of the pattern in
// hand with the library's engine, its files ("_PF.new", "_PF.XRF",
// "_PF.OUT", "_PF.REF", "_PF.RST", "_PF.IRF"), the result window, the fit
// curves loaded as patterns, the automatic single-peak fit, the simulation
// of a profile and the Thompson-Cox-Hastings width routines.
//
// Conventions: angles in degrees 2theta; intensities are peak areas (both
// lines of a doublet together).  Parameter numbers are 1-based as in the
// listings: the nine global values, the background heights from 10, then
// four values a peak.  Files are written whole (a fit that fails leaves
// the earlier ones as they were).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kits/rwkit/rwkit.h"
#include "lib/refinement/peak_fitting/peak_fitting.h"
#include "plot-classic/shell/cardomex.h"

namespace cardomex {

// One block of a control file.
struct Cwl_Block {
  std::string title;
  TELK_Peak_Fitting::CW_Fit_Setup setup;
  int Inte = 0, Inst = 10, Jobt = 2, Cont = 0, Irf = 0;
};

struct Cwl_Module {
  TELK_Peak_Fitting::CW_Fit_Setup setup;  // starting values; the refined ones after a fit
  TELK_Peak_Fitting::CW_Fit fit;          // the last fit
  std::string title, file_code;
  int Inte = 0, Inst = 10, Jobt = 2, Cont = 0, Npeak = 0;
  std::string fit_data_file, fit_input_file;
  int fit_data_format = 1;
  int fit_data_zdvr = -99;  // the main program's format code of the fitted pattern
  bool fit_shown = false, control_file_mode = false, auto_search = false;
  bool command_line_mode = false;  // a keyword's fit: no question, no box, no fit curves
  bool fit_requested = false, add_peaks_mode = false;  // the mouse selection runs
  bool dialog_again = false;  // the parameter dialog is shown again (a resolution file was asked for)
  int click_count = 0;
  std::vector<std::array<float, 2>> clicks;  // accepted clicks of the selection
  std::vector<float> data_x, data_y, data_s;  // the pattern of the interactive fit
  bool create_irf_file = false, create_ipc_file = false, irf_requested_before = false;
  bool ipc_file_existed = false;  // "_PF.IPC" was there when the fit opened its tables
  int n_fit_peaks = 0;
  // Extremes of the observed values of the fit plots since start-up.
  float fit_ymin = 1.0e9f, fit_ymax = -1.0e9f, fit_yrange = 0;
  std::vector<std::string> peak_files;  // peak_*.xy written by this run
  int lsq_window = 0, result_window = 0;
  std::vector<std::string> lsq_lines, result_lines;  // what the two windows received
  std::string listing;  // of the last fit ("_PF.OUT")
  // Thompson-Cox-Hastings scratch values.
  float tch_fwhm = 0, tch_eta = 0, tch_ratio = 0, tch_hl = 0, tch_hg = 0;
  float last_singlepeak_xm = 0;
  Cwl_Module();
};

Cwl_Module& cwl_module(Cardomex& c);
// At a reset: the codes and values of the fit's parameter vector zeroed.
void cwl_reset_fit(Cardomex& c);
// The result file of the fit just made shown in place of the patterns,
// without starting the program over: the fit's windows, the fitted ranges
// and the resolution stay; a search's pattern and its peak list go with
// the patterns.
void cwl_show_result_file(Cardomex& c);

// The data-file name up to its last dot; "cdmx" when it has none.
std::string cwl_file_code(const std::string& data_file);
// The result file: file code + "_PF.XRF", or + ".XRF" when the code already
// ends in "_PF".
std::string cwl_result_file(const std::string& data_file);

// The blocks of a control file; false with the file, the line and what is
// wrong, `blocks` then holding the blocks read before the bad one.
// `first`, when given, receives the title and second line of the first
// block once they read (its Inst and Jobt accepted), also when a later line
// of that block does not.
bool read_cwl_control_file(const std::string& path, std::vector<Cwl_Block>& blocks, std::string& why,
                           Cwl_Block* first = nullptr);
// Data format of the program for a control file's Inst code (-1: none).
int cwl_format_of_inst(int inst);
int cwl_inst_of_format(int format);

// The fit of the module's starting values on the points x, y (sigma s) of
// the data file; true when the fit ran and its files were written, else
// false with why.  Asks "Continue ?" after a run that did not converge
// unless a command file runs.
bool cwl_profile_fitting(Cardomex& c, const std::vector<float>& x, const std::vector<float>& y,
                         const std::vector<float>& s, std::string& why);

// The fit alone (listing in `listing`, no file): 1 fitted, 2 simulated
// (Jobt 3, 4: its files written), 0 refused with why.
int cwl_fit_range(Cardomex& c, const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>& s,
                  std::string& why);
// The result tables a fit opens before it fits: ".REF" and, in 2theta,
// ".RST" with its header, and ".IPC" when asked, each created when missing;
// their rows come with the results.  ".IRF" waits for its rows.
bool cwl_open_result_tables(Cardomex& c, std::string& why);
// Rewritten control file and result file of the last fit.
bool cwl_output_files(Cardomex& c, std::string& why);
// Result window and the rows of ".REF", ".RST" and ".IRF".
bool cwl_xrf_output_window(Cardomex& c, std::string& why);
// The model at point i (0-based; -1 outside the fitted points) of abscissa x
// for the values of v, with the derivatives when der.
float sum_pv_peaks(TELK_Peak_Fitting::CW_Fit& f, int i, float x, TELK_Peak_Fitting::LSQ_State_Vector_Type& v,
                   bool der);
// The profile of each peak alone on the background, peak k (from 0, at most
// npk) in sub[k], at the first n of the fit's points x.
void cwl_sub_profile(const TELK_Peak_Fitting::CW_Fit& f, int n, std::span<const float> x, int npk,
                     std::vector<std::vector<float>>& sub);
// The observed, peak, calculated, difference and marker curves as patterns
// and files.
void cwl_fit_final_plot(Cardomex& c, int status);

// Profile of the starting values to "profile.som" (and "profile_N.sim").
bool cwl_profile_simulation(Cardomex& c, std::string& why);
float calcul_fwhm(const Cwl_Module& m, float x, int peak);
float calcul_eta(const Cwl_Module& m, float x, int peak);
float calcul_pv_function(float x, float pos, float h, float eta);
int determination_nombre_de_points(const Cwl_Module& m);
// The background at x through the points (pos, h).
float backa_cwl(std::span<const float> pos, std::span<const float> h, float x);
// The root of f between x1 and x2 to tol (Brent); read_ok false when the
// interval does not bracket one.
float zbrent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& read_ok);
// tch_eta less the TCH mixing of the width ratio q = HL/H: zero at the ratio
// of the pseudo-Voigt being split.
float feta(const Cwl_Module& m, float q);
// tch_fwhm less the TCH width of the Gaussian width hg with tch_hl: zero at
// the Gaussian width of the pseudo-Voigt being split.
float fgau(const Cwl_Module& m, float hg);
// Lorentzian and Gaussian widths of a pseudo-Voigt (FWHM h, mixing eta);
// false when the TCH relations cannot be inverted.
bool tch_decomposition(Cwl_Module& m, float h, float eta, float& hg, float& hl);

// The automatic fit of the peak between x_low and x_high of the selected
// pattern: mode blank or "CMD" one wavelength; "CU", "MO", "CO", "FE"
// (or "CMD_" before them) that K-alpha doublet.  0 after a fit, 1 when
// nothing was fitted (the message says why).
int fit_single_peak_procedure(Cardomex& c, const std::string& mode, float x_low, float x_high);
// Its set-up: the module's starting values and the points of the range;
// false after the message saying why not.
bool cwl_single_peak_setup(Cardomex& c, const std::string& mode, float x_low, float x_high, std::vector<float>& x,
                           std::vector<float>& y, std::vector<float>& s);
// Fits from a control file chosen by the user (menu and its answers).
void cwl_profile_fitting_start(Cardomex& c);

// The interactive fit: the profile-fitting command (the mouse selection or,
// after a fit, the dialog), the dialog of the starting values (1 fit, 2
// cancel, 3 add peaks, 4 load a resolution file, 5 a value did not read),
// the procedure from the dialog to the result, and the mouse events of the
// plot while a selection runs (true when taken).
void cwl_profile_fitting_command(Cardomex& c);
int cwl_dialog_box_mordax_parameters(Cardomex& c);
void cwl_mordax_procedure(Cardomex& c, const std::string& command);
bool cwl_mordax_proc(Cardomex& c, int event, rwkit::Point p, int window);
// The clicks of a running selection drawn over the plot.
void cwl_draw_selection(Cardomex& c, rwkit::Target& t);

// Menu commands of the fits (true when handled).
bool cwl_fit_command(Cardomex& c, int id);
// FIT_SINGLE_PEAK and FIT_SINGLE_DOUBLET_xx keywords: false with why.
bool cwl_fit_keyword(Cardomex& c, const std::string& keyword, const std::vector<std::string>& items,
                     std::string& why);

}  // namespace cardomex
