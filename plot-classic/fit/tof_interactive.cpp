// The time-of-flight fit from the plot: two background points and up to 15
// peaks picked with the mouse, the parameter dialog, the fit and, at every
// later fitting command, the dialog again from the refined values.
#include <algorithm>
#include <cmath>
#include <map>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/dialogs/dialogs.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/writers/fit_backups.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;

namespace {

constexpr int Max_Mouse_Peaks = 15;
constexpr float Eps = 1.0e-6f;
constexpr int Add_Peaks_Button = 3, Load_Irf_Button = 4;

const char* const selection_status = "Mouse: Left: select left background / Right: Valid & exit";

void status(Cardomex& c, const std::string& text) { set_status_texts(c, text, ""); }

// The general status bar back, its text emptied.
void general_status(Cardomex& c) {
  general_status_bar(c);
  status(c, "");
}

// A selection given up with the right button before any peak: the
// resolution report stays.
void cancel_selection(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  T.fit_requested = T.fit_shown = false;
  general_status(c);
  modification_menus(c);
  update_fit_menu_item(0);
  dessin(c);
}

void end_selection(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  T.fit_requested = T.fit_shown = false;
  T.n_fit_peaks = 0;
  general_status(c);
  int& w = c.irf.report_window;
  if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
  w = 0;
  modification_menus(c);
  update_fit_menu_item(0);
  dessin(c);
}

// Gaussian FWHM at a time of flight from the resolution's Sig coefficients.
float gaussian_width(const Cardomex& c, float tof) {
  const auto& s = c.tof.setup;
  const float d = tof / s.d2tof, d2 = d * d;
  const float v = (s.Glb_Par[2] * d2 + s.Glb_Par[3]) * d2 + s.Glb_Par[4];
  return std::sqrt(8 * std::log(2.0f) * std::fabs(v));
}

// Global alpha, beta and eta at the mean d of the range, from the resolution.
void starting_shape(Cardomex& c) {
  auto& s = c.tof.setup;
  const Resolution_State& r = c.irf;
  if (!(s.d2tof > Eps)) return;
  const float dm = (s.Tof_init + s.Tof_fin) / (2 * s.d2tof);
  if (!(dm > 0)) return;
  s.Glb_Par[0] = r.irf_alfbe[0] + r.irf_alfbe[2] / dm;
  s.Glb_Par[1] = r.irf_alfbe[1] + r.irf_alfbe[3] / (dm * dm * dm * dm);
  const auto& g = r.irf_sigma;
  const double HG = std::sqrt(8 * std::log(2.0) * std::fabs((g[0] * dm * dm + g[1]) * dm * dm + g[2]));
  const double HL = (r.irf_gamma[0] * dm + r.irf_gamma[1]) * dm + r.irf_gamma[2];
  const double H = std::pow(std::pow(HG, 5) + 2.69269 * std::pow(HG, 4) * HL + 2.42843 * std::pow(HG, 3) * HL * HL +
                                4.47163 * HG * HG * std::pow(HL, 3) + 0.07842 * HG * std::pow(HL, 4) + std::pow(HL, 5),
                            0.2);
  const double q = H > 0 ? HL / H : 0;
  s.Glb_Par[5] = static_cast<float>(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q);
}

struct Dialog_Items {
  int xmin = 0, xmax = 0, dtt1 = 0, bac[2]{}, bac_box[2]{}, glb[6]{}, glb_box[6]{}, cycles = 0;
  std::vector<int> keep, value, box;  // per peak: keep box; 6 values and 6 boxes each
  // each value box's text as shown and the value it stands for
  std::map<int, std::pair<std::string, float>> shown;
};

void build_dialog(Cardomex& c, rwkit::DialogItems& d, Dialog_Items& it) {
  const Tof_Fit_State& T = c.tof;
  const auto& s = T.setup;
  auto num = [](double v) { return transf_variable_text_formate(v); };
  box::Builder b(d);
  auto label = [&](int x, int y, const std::string& t) { return b.add(rwkit::STATIC_TEXT, t, {}, x, y, 60); };
  auto edit = [&](int x, int y, float v) {
    const int k = b.add(rwkit::EDIT_TEXT, num(v), {.length = 16}, x, y, 50);
    it.shown[k] = {num(v), v};
    return k;
  };
  auto check = [&](int x, int y, bool on) { return b.add(rwkit::CHECK_BOX, "", {.state = on ? 1 : 0}, x, y, 12); };
  label(10, 5, "Xmin:"), it.xmin = edit(70, 5, s.Tof_init);
  label(145, 5, "Xmax:"), it.xmax = edit(205, 5, s.Tof_fin);
  label(10, 16, "d to TOF coeff.:"), it.dtt1 = edit(70, 16, s.d2tof);
  const char* bl[2] = {"Left background:", "Right background:"};
  for (int j = 0; j < 2; ++j) {
    label(10 + 135 * j, 27, bl[j]);
    it.bac[j] = edit(70 + 135 * j, 27, s.Bac_Points[static_cast<std::size_t>(j)][1]);
    it.bac_box[j] = check(125 + 135 * j, 27, !T.fit_shown || s.Bac_Flags[static_cast<std::size_t>(j)]);
  }
  const char* gl[6] = {"Global-Alpha:", "Global-Beta:", "Sig_2:", "Sig_1:", "Sig_0:", "Global_eta:"};
  const int gx[6] = {10, 145, 10, 145, 280, 10}, gy[6] = {38, 38, 49, 49, 49, 60};
  for (int g = 0; g < 6; ++g) {
    label(gx[g], gy[g], gl[g]);
    it.glb[g] = edit(gx[g] + 60, gy[g], s.Glb_Par[static_cast<std::size_t>(g)]);
    it.glb_box[g] = check(gx[g] + 115, gy[g], s.Glb_Flags[static_cast<std::size_t>(g)] != 0);
  }
  const char* caps[7] = {" Peak", " TOF-bragg", " Intensity", " Shift_sigma", " Shift_alpha", " Shift_beta", " Shift_Eta"};
  const int cx[7] = {5, 65, 140, 225, 305, 385, 465};
  for (int k = 0; k < 7; ++k) label(cx[k], 82, caps[k]);
  int y = 82;
  it.keep.clear(), it.value.clear(), it.box.clear();
  for (std::size_t j = 0; j < s.Peaks.size(); ++j) {
    y += 11;
    const auto& p = s.Peaks[j];
    label(10, y, std::to_string(j + 1));
    it.keep.push_back(check(25, y, true));
    const float v[6] = {p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta};
    for (int k = 0; k < 6; ++k) {
      it.value.push_back(edit(50 + 80 * k, y, v[k]));
      const bool on = k < 2 && !T.fit_shown ? true : p.Flags[static_cast<std::size_t>(k)] != 0;
      it.box.push_back(check(105 + 80 * k, y, on));
    }
  }
  y += 22;
  label(10, y, "Number of cycles:"), it.cycles = edit(70, y, static_cast<float>(s.Ncyc));
  y += 22;
  b.add(rwkit::OK_BUTTON, "OK", {}, 50, y);
  b.add(rwkit::CANCEL_BUTTON, "Cancel", {}, 150, y);
  b.add(rwkit::PUSH_BUTTON, "Add peak(s)", {.number = Add_Peaks_Button}, 250, y);
  b.add(rwkit::PUSH_BUTTON, "Load IRF file", {.number = Load_Irf_Button}, 350, y);
}

bool value(rwkit::DialogItems& d, const Dialog_Items& it, int item, float& v) {
  box::default_text(d, item, "0.0");
  // a box left as shown keeps the whole value its text stands for
  if (const auto k = it.shown.find(item); k != it.shown.end() && trim(box::text(d, item)) == trim(k->second.first)) {
    v = k->second.second;
    return true;
  }
  return box::real_of(d, item, v);
}

// OK: the values read in the dialog's order; false when dtt1 is missing or
// a box cannot be read (the dialog comes back).
bool take_values(Cardomex& c, rwkit::DialogItems& d, const Dialog_Items& it) {
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  float lo = 0, hi = 0, dt = 0;
  if (!value(d, it, it.xmin, lo) || !value(d, it, it.xmax, hi)) return false;
  // the range stands even when the coefficient is refused: the dialog shows it again
  s.Tof_init = lo, s.Tof_fin = hi;
  s.Bac_Points[0][0] = lo, s.Bac_Points[1][0] = hi;
  if (!value(d, it, it.dtt1, dt)) return false;
  if (dt < Eps) {
    message(c, " d to TOF coefficient must absolutely be entered !", "Cardomex warning!");
    return false;
  }
  s.d2tof = dt;
  // The coefficient also converts the pattern in hand between t.o.f. and d.
  if (c.nb_patterns >= 1) per_pattern(c.dlg.p1, std::clamp(c.selected_pattern, 1, c.nb_patterns)) = dt;
  for (int j = 0; j < 2; ++j) {
    if (!value(d, it, it.bac[j], s.Bac_Points[static_cast<std::size_t>(j)][1])) return false;
    s.Bac_Flags[static_cast<std::size_t>(j)] = box::ticked(d, it.bac_box[j]) ? 1 : 0;
  }
  if (lo > hi) {  // picked from right to left
    std::swap(s.Bac_Points[0], s.Bac_Points[1]), std::swap(s.Bac_Flags[0], s.Bac_Flags[1]);
    std::swap(lo, hi), std::swap(s.Tof_init, s.Tof_fin);
  }
  for (int g = 0; g < 6; ++g) {
    if (!value(d, it, it.glb[g], s.Glb_Par[static_cast<std::size_t>(g)])) return false;
    s.Glb_Flags[static_cast<std::size_t>(g)] = box::ticked(d, it.glb_box[g]) ? 1 : 0;
  }
  for (std::size_t j = 0; j < s.Peaks.size(); ++j) {
    auto& p = s.Peaks[j];
    float* v[6] = {&p.Position, &p.Intensity, &p.Shift_Sigma, &p.Shift_Alpha, &p.Shift_Beta, &p.Shift_Eta};
    for (int k = 0; k < 6; ++k) {
      if (!value(d, it, it.value[6 * j + k], *v[k])) return false;
      p.Flags[static_cast<std::size_t>(k)] = box::ticked(d, it.box[6 * j + k]) ? 1 : 0;
    }
  }
  float cycles = 0;
  if (!value(d, it, it.cycles, cycles)) return false;
  s.Ncyc = std::min(static_cast<int>(cycles), 99);
  // Peaks unticked (not all of them), then peaks outside the range, dropped.
  std::vector<PF::TOF_Peak> kept;
  const bool some = std::any_of(it.keep.begin(), it.keep.end(), [&](int k) { return box::ticked(d, k); });
  for (std::size_t j = 0; j < s.Peaks.size(); ++j)
    if ((!some || box::ticked(d, it.keep[j])) && s.Peaks[j].Position > lo && s.Peaks[j].Position < hi)
      kept.push_back(s.Peaks[j]);
  s.Peaks = kept;
  T.n_fit_peaks = static_cast<int>(kept.size());
  T.click_count = 2 * T.n_fit_peaks + 2;
  if (kept.empty()) {
    message_logged_as(c, " !! No reflexions in the TOF range !!", "Cardomex warning!",
                      " => !! No reflexions in the TOF range !!", rwkit::MB_ICONINFORMATION);
  }
  T.cont = 0;
  return true;
}

// The dialog's end is left in the request flags; read_ok false brings the
// dialog back.
void tof_dialog_box_mordax_parameters(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  auto& s = T.setup;
  bool& read_ok = c.irf.read_ok;
  if (s.Ncyc == 0) s.Ncyc = 30;
  starting_shape(c);
  rwkit::DialogItems d;
  Dialog_Items it;
  build_dialog(c, d, it);
  const int r = box::show(c, d, "Starting parameters for TOF data profile fitting procedure", 560);
  close_program_guide();
  read_ok = true;
  if (r == 1) {
    if (!take_values(c, d, it)) {
      T.add_peaks_mode = T.dialog_again = T.fit_requested = false;
      read_ok = false;
      return;
    }
    T.add_peaks_mode = T.dialog_again = false;
    T.fit_requested = true;
    if (c.header_features_read) save_as_mordax_tof_file(c);
  } else if (r == Load_Irf_Button) {
    T.dialog_again = true;
    T.add_peaks_mode = T.fit_requested = false;
    select_irf_file(c, "fit");
  } else if (r == Add_Peaks_Button) {
    T.add_peaks_mode = T.fit_requested = true;
    T.dialog_again = false;
  } else {
    T.add_peaks_mode = T.dialog_again = T.fit_requested = false;
  }
}

// First fit after a selection: the resolution file and the starting
// intensities (heights times the Gaussian width at each peak).
bool first_resolution(Cardomex& c) {
  Resolution_State& r = c.irf;
  if (trim(r.irf_file).empty()) {
    std::string file;
    if (rwkit::get_open_file_name(file, {{"IRF files", "*.IRF;*.irf"}}, "Select an IRF file (IRESO=5):",
                                  c.working_directory))
      r.irf_file = file;
  }
  if (trim(r.irf_file).empty()) return false;
  r.IRESO = 5, r.tof_data = true, r.twotheta_data = false, r.read_ok = true;
  read_irf_file(c, "yes");
  if (!r.read_ok) {
    r.read_ok = true;
    return false;
  }
  for (auto& p : c.tof.setup.Peaks) p.Intensity *= gaussian_width(c, p.Position);
  return true;
}

}  // namespace

void tof_mordax_procedure(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  if (!T.fit_shown && !first_resolution(c)) {
    // the fit given up; the report of a resolution read before stays
    T.add_peaks_mode = T.dialog_again = T.fit_requested = false;
    general_status(c);
    modification_menus(c);
    // a resolution file that does not read: greyed for data of several banks
    update_fit_menu_item(c.irf.multi_bank && !trim(c.irf.irf_file).empty() ? 1 : 0);
    dessin(c);
    return;
  }
  for (;;) {
    do tof_dialog_box_mordax_parameters(c);
    while (!c.irf.read_ok);
    if (T.add_peaks_mode) {  // not available: the fit runs anyway
      message(c, "! This option is not currenly available !", "Cardomex message:");
      T.add_peaks_mode = false;
      break;
    }
    if (T.n_fit_peaks != 0 && T.fit_requested) break;
    if (T.dialog_again || T.fit_requested) continue;
    return end_selection(c);
  }
  int failed = 0;
  tof_profile_fitting(c, failed);
  T.fit_requested = false;
  T.fit_shown = true;  // also after a failed fit: the next command goes back to the dialog
  general_status(c);
  modification_menus(c);
  update_fit_menu_item(0);  // the fit's curves grey the single-pattern items, not this one
  c.zoom_on = false;
  dessin(c);
}

void start_tof_selection(Cardomex& c) {
  Tof_Fit_State& T = c.tof;
  if (T.fit_shown) return tof_mordax_procedure(c);
  T.n_fit_peaks = T.click_count = 0;
  // A new selection: new peaks and background points; the global values,
  // their refinement switches and the cycles stay those of the fit module.
  const PF::TOF_Fit_Setup kept = T.setup;
  T.setup = {};
  T.setup.Glb_Par = kept.Glb_Par, T.setup.Glb_Flags = kept.Glb_Flags, T.setup.Ncyc = kept.Ncyc;
  T.setup.Bac_Points.assign(2, {0, 0});
  T.setup.Bac_Flags.assign(2, 1);
  T.setup.d2tof = c.irf.dtt1;
  T.fit_requested = true;
  // the clicks are the fit's: the other mouse modes give way
  c.dlg.mouse_background_points = c.dlg.mouse_points = false;
  c.calc.integration_mode = false;
  c.nb_selected_points = c.nb_background_points = 0;
  new_status(c);
  one_pane_status(c, selection_status);
  modification_menus(c);
  dessin(c);
  rwkit::change_menu_item_enable(125, false);  // no plot file while the peaks are picked
}

namespace {

// The marker of an accepted click: a point, the background line, or a
// vertical line from the background line up to the peak's top.
void click_marker(Cardomex& c, double fx, double fy, float x) {
  const Tof_Fit_State& T = c.tof;
  rwkit::Target t;
  if (!c.main_window || !rwkit::restart_autopaint(c.main_window, t)) return;
  c.plot_on_screen = false;  // a new layout would lose the marks
  rwkit::new_pen(t, 255, 0, 0, 2);
  if (T.click_count == 1) {
    rwkit::draw_circle(t, fx, fy, 0.003);
  } else if (T.click_count == 2) {
    rwkit::draw_line(t, fx, fy, T.first_fx, T.first_fy);
  } else {
    const double yb = T.line_a * x + T.line_b;
    const double fb = std::min(double(c.frame_bottom), c.frame_bottom - (yb - c.gy.axis_min) * c.gy.scale);
    rwkit::draw_line(t, fx, fy, fx, fb);
  }
  rwkit::end_autopaint(t);
}

}  // namespace

bool tof_mordax_proc(Cardomex& c, int event, double fx, double fy) {
  Tof_Fit_State& T = c.tof;
  if (!T.fit_requested) return false;
  if (event == rwkit::MouseMove) return false;
  if (event == rwkit::MouseRightClick) {
    status(c, "");
    if (T.n_fit_peaks == 0) cancel_selection(c);
    else tof_mordax_procedure(c);
    return true;
  }
  if (event != rwkit::MouseLeftClick) return false;
  if (T.n_fit_peaks >= Max_Mouse_Peaks) {
    message(c, "!! Maximum peaks number = 15 !!", "Cardomex message: Profile fitting procedure");
    return true;
  }
  // outside the frame, its lines included
  if (fx <= c.frame_left || fx >= c.frame_right || fy <= c.frame_top || fy >= c.frame_bottom) return true;
  const float x = static_cast<float>(c.gx.axis_min + (fx - c.frame_left) / c.gx.scale);
  const float y = static_cast<float>(c.gy.axis_min + (c.frame_bottom - fy) / c.gy.scale);
  auto& s = T.setup;
  ++T.click_count;
  if (T.click_count == 1) {
    T.first_fx = fx, T.first_fy = fy;
    s.Tof_init = x, s.Bac_Points[0] = {x, y};
    status(c, "Mouse: Left : select right background / Right: cancel");
  } else if (T.click_count == 2) {
    s.Tof_fin = x, s.Bac_Points[1] = {x, y};
    status(c, "Mouse: Left: select intensity and position / Right: cancel");
    const float dx = s.Bac_Points[1][0] - s.Bac_Points[0][0];
    T.line_a = std::fabs(dx) > 0 ? (s.Bac_Points[1][1] - s.Bac_Points[0][1]) / dx : 0;
    T.line_b = s.Bac_Points[0][1] - T.line_a * s.Bac_Points[0][0];
  } else {
    PF::TOF_Peak p;
    p.Flags = {1, 1, 0, 0, 0, 0};
    p.Position = x, p.Intensity = y - (T.line_a * x + T.line_b);
    s.Peaks.push_back(p);
    ++T.n_fit_peaks;
  }
  click_marker(c, fx, fy, x);
  return true;
}

float tof_gaussian_width(const Cardomex& c, float tof) { return gaussian_width(c, tof); }
void tof_starting_shape(Cardomex& c) { starting_shape(c); }
bool tof_first_resolution(Cardomex& c) { return first_resolution(c); }

}  // namespace cardomex
