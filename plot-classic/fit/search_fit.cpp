// The profile fits of the peaks left by the automatic search: the
// diffractometer asked when none is chosen, the search's model fitted
// without the mouse, the result file shown as the plot.  Also what a
// resolution file hands to the constant-wavelength fit.
#include <algorithm>
#include <cmath>

#include "kits/rwkit/rwkit.h"
#include "platform/os.h"
#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/search_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;

namespace {

const char* const fit_title = "Cardomex message: Profile fitting";

// The pattern the search ran on: the difference curve of a profile plot,
// else the selected one.
int searched_pattern(const Cardomex& c) { return c.rietveld_plot && c.nb_patterns >= 3 ? 3 : current_pattern(c); }

// The diffractometer of the fit; false when none is chosen.  `asked` tells
// whether the choice was made now.
bool diffractometer(Cardomex& c, bool* asked = nullptr) {
  const bool ask = c.dlg.diffractometer_choice == 0;
  if (ask) dialog_box_diffractometer(c);
  if (asked) *asked = ask;
  return c.dlg.diffractometer_choice != 0;
}

// The search's peaks are still those on the plot: its pattern is the last.
bool search_in_hand(const Cardomex& c) {
  const Calc_State& s = c.calc;
  return s.search_peaks_on && s.search_pattern >= 2 && s.search_pattern == c.nb_patterns;
}

}  // namespace

void cwl_search_fit(Cardomex& c) {
  Calc_State& s = c.calc;
  auto& m = cwl_module(c);
  if (!s.search_fit_ready) {
    message(c, "! Number of peaks is greater than 100: automatic fit will not be allowed !", "Cardomex Warning !");
    return;
  }
  // Two peaks or fewer: the fit goes through a control file.
  if (s.search_fit.Peaks.size() <= 2) {
    s.search_peaks_on = false;
    cwl_profile_fitting_start(c);
    return;
  }
  bool asked = false;
  if (!diffractometer(c, &asked)) return;
  const Pattern& p = c.pat[static_cast<std::size_t>(searched_pattern(c) - 1)];
  auto& f = m.setup;
  // The search gives the model; the conditions of the least squares (cycles,
  // weighting, correlations, box constraints) stay those of the module.
  const PF::CW_Fit_Setup kept = f;
  f = s.search_fit;
  f.Ncyc = kept.Ncyc, f.Weight = kept.Weight, f.Corr = kept.Corr, f.Constr = kept.Constr, f.Percent = kept.Percent;
  f.Asym_Threshold = 1.0e-6f, f.Asym_Either = true, f.Include_Ends = true, f.Eta_Floor_Derivative = true;
  f.Outer_Span_Background = true, f.Two_Digit_Names = true;
  // The diffractometer chosen now gives U, V, W; else they are the search's.
  if (asked) f.Glb_Par[0] = c.dlg.caglioti_u, f.Glb_Par[1] = c.dlg.caglioti_v, f.Glb_Par[2] = c.dlg.caglioti_w;
  if (f.Ncyc == 0) f.Ncyc = 20;
  m.Jobt = f.Ka_Ratio > 1.0e-6f ? 1 : 2;
  m.Inte = 0, m.Cont = 0;
  m.n_fit_peaks = static_cast<int>(f.Peaks.size());
  m.fit_data_file = trim(p.file.file_name).empty() ? trim(c.current_file) : trim(p.file.file_name);
  m.fit_data_format = p.file.format_number;
  m.fit_data_zdvr = p.ZDVR_format;
  m.Inst = cwl_inst_of_format(m.fit_data_format);
  // The search worked on a difference curve lifted by its shift.
  const float lift = c.rietveld_plot ? s.difference_shift : 0.0f;
  m.data_x.assign(p.X.begin(), p.X.begin() + p.nombre_de_points);
  m.data_y.assign(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  for (float& v : m.data_y) v += lift;
  m.data_s.clear();
  for (int i = 0; i < p.nombre_de_points; ++i) m.data_s.push_back(i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : sigma_of(p.Y[i]));
  m.control_file_mode = false, m.auto_search = true, m.fit_shown = false;
  std::string why;
  const bool done = cwl_profile_fitting(c, m.data_x, m.data_y, m.data_s, why);
  m.auto_search = false;
  if (!done) {
    close_reading_data_box(c);
    if (!why.empty()) message(c, "! Profile fitting of " + platform::file_name_part(m.fit_data_file) + ": " + trim(why), fit_title);
    return;
  }
  // The fitted profile becomes the plot, the fit's windows staying; the next
  // command opens the dialog with the refined values.
  s.search_peaks_on = false, s.search_fit_ready = false;
  m.fit_shown = true;
  cwl_show_result_file(c);
}

void tof_search_fit(Cardomex& c) {
  Calc_State& s = c.calc;
  Tof_Fit_State& T = c.tof;
  if (!s.search_fit_ready) {
    message(c, "! Number of peaks is greater than 100: automatic fit will not be allowed !", "Cardomex Warning !");
    return;
  }
  if (!diffractometer(c)) return;
  const PF::CW_Fit_Setup& f = s.search_fit;
  auto& t = T.setup;
  const int cycles = t.Ncyc;  // the fit module's
  t = PF::TOF_Fit_Setup{};
  t.Tof_init = f.Ang_init, t.Tof_fin = f.Ang_fin;
  t.Bac_Points = f.Bac_Points;
  t.Bac_Flags.assign(f.Bac_Points.size(), 0);
  for (const auto& q : f.Peaks) {
    PF::TOF_Peak k;
    k.Position = q.Position, k.Intensity = q.Intensity;  // the height, for now
    k.Flags = {0, 1, 0, 0, 0, 0};
    t.Peaks.push_back(k);
  }
  t.Ncyc = cycles == 0 ? 20 : cycles;
  // The widths come from the time-of-flight resolution: the one in memory,
  // else the file asked for as at a first fit.
  Resolution_State& r = c.irf;
  if (r.irf_loaded && r.tof_data && r.dtt1 > 1.0e-6f) {
    t.d2tof = r.dtt1;
    for (int j = 0; j < 3; ++j) t.Glb_Par[static_cast<std::size_t>(2 + j)] = r.irf_sigma[static_cast<std::size_t>(j)];
    for (auto& k : t.Peaks) k.Intensity *= tof_gaussian_width(c, k.Position);
  } else if (!tof_first_resolution(c)) {
    message(c, "! The fit of the searched peaks needs a time-of-flight resolution (IRF) file !", fit_title);
    return;
  }
  tof_starting_shape(c);
  T.n_fit_peaks = T.npeak = static_cast<int>(t.Peaks.size());
  T.cont = 0, T.control_file_mode = false, T.fit_shown = false;
  T.search_peaks_on = true;
  int failed = 0;
  tof_profile_fitting(c, failed);
  T.search_peaks_on = false;
  if (failed) return close_reading_data_box(c);
  s.search_peaks_on = false, s.search_fit_ready = false;
  tof_show_profile_file(c);
}

bool search_fit_command(Cardomex& c, int id) {
  if (id != 612 || !search_in_hand(c)) return false;
  // Outside the measured space the fitting commands give their message.
  if (c.x_is_tof) {
    if (c.x_space != 1) return false;
    if (c.log_window_on) write_log_file(c, "> Fit calculation");
    tof_search_fit(c);
    return true;
  }
  if (c.x_space != 1 && c.x_space != 6 && c.x_space != 7) return false;
  if (c.log_window_on) write_log_file(c, "> Fit calculation");
  cwl_search_fit(c);
  return true;
}

void cwl_take_resolution(Cardomex& c, bool coefficients_read, bool asym_read) {
  auto& s = cwl_module(c).setup;
  Dialog_State& d = c.dlg;
  if (coefficients_read) {
    s.Glb_Par[0] = d.irf_u, s.Glb_Par[1] = d.irf_v, s.Glb_Par[2] = d.irf_w;
    // the fit's U, V, W are those of the Caglioti curve too
    d.caglioti_u = d.irf_u, d.caglioti_v = d.irf_v, d.caglioti_w = d.irf_w;
    if (c.irf.IRESO == -1) s.Glb_Par[4] = d.irf_x, s.Glb_Par[5] = d.irf_y;
    for (auto& p : s.Peaks) p.Shift_Fwhm = 0;
  }
  if (asym_read) s.S_L = c.irf.S_L, s.D_L = c.irf.D_L;
  s.Ka_Ratio_Flag = 0;
  s.Asym_Flags = {};
  s.Glb_Flags = {};
  d.fit_refined_uvwz = false;  // the switches just cleared
}

}  // namespace cardomex
