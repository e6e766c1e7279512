// The interactive constant-wavelength fit: the profile-fitting command, the
// mouse selection of the background and the peaks, the dialog of the
// starting values and the procedure that runs the fit between them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "kits/rwkit/rwkit.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/engine/guides.h"
#include "platform/os.h"
#include "plot-classic/fit/cwl_fit.h"
#include "plot-classic/fit/tof_fit.h"
#include "plot-classic/readers/readers.h"
#include "plot-classic/writers/fit_backups.h"

namespace cardomex {

using namespace box;
namespace pf = TELK_Peak_Fitting;

namespace {

constexpr int Max_Mouse_Peaks = 15;

// A single-precision value shown with the digits it holds.
std::string num(float v) {
  char t[32];
  std::snprintf(t, sizeof t, "%.7g", static_cast<double>(v));
  return transf_variable_text_formate(std::strtod(t, nullptr));
}

void status(Cardomex& c, const std::string& text) {
  set_status_texts(c, text, "");
}

}  // namespace

namespace {

// The values the dialog starts from: two background points at the ends of
// the range, the parameters that are not refined from here at zero.
void prepare_starting_values(Cardomex& c) {
  auto& m = cwl_module(c);
  auto& s = m.setup;
  if (s.Bac_Points.size() != 2) {
    const float l = s.Bac_Points.empty() ? 0.0f : s.Bac_Points.front()[1];
    const float r = s.Bac_Points.empty() ? 0.0f : s.Bac_Points.back()[1];
    s.Bac_Points = {{s.Ang_init, l}, {s.Ang_fin, r}};
    s.Bac_Flags = {1, 1};
  }
  const Resolution_State& r = c.irf;
  if (!r.irf_loaded) s.Glb_Par[0] = s.Glb_Par[1] = 0, s.Glb_Flags[0] = s.Glb_Flags[1] = 0;  // U, V
  s.Glb_Par[3] = 0, s.Glb_Flags[3] = 0;                                                     // Z
  if (r.IRESO != -1) s.Glb_Par[5] = 0;                                                     // X
  s.Glb_Flags[5] = 0;
  if (s.Glb_Par[4] < 1.0e-4f) s.Glb_Par[4] = 1.0e-4f, s.Glb_Flags[4] = 0;
  if (s.Ncyc == 0) s.Ncyc = 30;
  m.irf_requested_before = m.create_irf_file;
  // no ratio: the program's
  if (s.Ka_Ratio < 1.0e-6f) s.Ka_Ratio = c.lambda_ratio;
}

// The dialog's items and the numbers of those read back.
struct Starting_Dialog {
  DialogItems d;
  int xmin = 0, xmax = 0, l1 = 0, l2 = 0, ncyc = 0, opt = 0;
  int value[11] = {}, refine[11] = {};
  std::vector<int> keep, fields, boxes;  // a peak's switch; its four values and codes
  // each value field's text as shown and the value it stands for
  std::map<int, std::pair<std::string, float>> shown;
};

void build_starting_dialog(Cardomex& c, Starting_Dialog& g) {
  auto& m = cwl_module(c);
  auto& s = m.setup;
  const Resolution_State& r = c.irf;
  const int n = static_cast<int>(s.Peaks.size());
  const bool first = !m.fit_shown;
  auto tick = [&](int code, bool forced) { return code != 0 || (first && forced); };
  Builder b(g.d);
  auto field = [&](const char* label, float v) {
    const int k = b.field(label, num(v));
    g.shown[k] = {num(v), v};
    return k;
  };
  auto edit = [&](int x, float v, int w) {
    const int k = b.at(x, rwkit::EDIT_TEXT, num(v), {.length = 16}, w);
    g.shown[k] = {num(v), v};
    return k;
  };
  g.xmin = field("Xmin:", s.Ang_init);
  g.xmax = field("Xmax:", s.Ang_fin);
  g.l1 = field("lambda1 (\xc3\x85):", c.default_wavelength);
  g.l2 = field("lambda2 (\xc3\x85):", c.second_wavelength);
  struct Row {
    const char* label;
    float value;
    bool ticked;
  };
  const Row rows[] = {{"I(Ka2)/I(Ka1) ratio:", s.Ka_Ratio, tick(s.Ka_Ratio_Flag, false)},
                      {"Left background:", s.Bac_Points[0][1], tick(s.Bac_Flags[0], true)},
                      {"Right background:", s.Bac_Points[1][1], tick(s.Bac_Flags[1], true)},
                      {"Asymmetry (S_L):", s.S_L, tick(s.Asym_Flags[0], false)},
                      {"Asymmetry (D_L):", s.D_L, tick(s.Asym_Flags[1], false)},
                      {"U:", s.Glb_Par[0], tick(s.Glb_Flags[0], false)},
                      {"V:", s.Glb_Par[1], tick(s.Glb_Flags[1], false)},
                      {"W:", s.Glb_Par[2], tick(s.Glb_Flags[2], n > 1 && r.IRESO == 0)},
                      {"Z:", s.Glb_Par[3], tick(s.Glb_Flags[3], false)},
                      {"Eta0:", s.Glb_Par[4], tick(s.Glb_Flags[4], r.IRESO != -1 && r.IRESO != 1)},
                      {"X:", s.Glb_Par[5], tick(s.Glb_Flags[5], false)}};
  for (int k = 0; k < 11; ++k) {
    b.at(8, rwkit::STATIC_TEXT, rows[k].label, {}, 130);
    g.value[k] = edit(142, rows[k].value, 80);
    g.refine[k] = b.at(230, rwkit::CHECK_BOX, "", {.state = rows[k].ticked ? 1 : 0}, 12);
    b.next_row();
  }
  static const char* heads[] = {" Peak", " Position", " Intensity", " Shift FWHM", " Shift eta"};
  for (int h = 0; h < 5; ++h) b.at(8 + 80 * h, rwkit::STATIC_TEXT, heads[h], {.font = bold_font()}, 70);
  b.next_row();
  g.keep.assign(n, 0), g.fields.assign(4 * n, 0), g.boxes.assign(4 * n, 0);
  for (int j = 0; j < n; ++j) {
    const auto& p = s.Peaks[j];
    g.keep[j] = b.at(8, rwkit::CHECK_BOX, std::to_string(j + 1), {}, 60);
    const float v4[4] = {p.Position, p.Intensity, p.Shift_Fwhm, p.Shift_Eta};
    const bool forced[4] = {true, true, n == 1, false};
    for (int q = 0; q < 4; ++q) {
      g.fields[4 * j + q] = edit(88 + 80 * q, v4[q], 60);
      g.boxes[4 * j + q] = b.at(150 + 80 * q, rwkit::CHECK_BOX, "", {.state = tick(p.Flags[q], forced[q]) ? 1 : 0}, 12);
    }
    b.next_row();
  }
  g.ncyc = b.field("Number of cycles:", std::to_string(s.Ncyc));
  g.opt = b.at(8, rwkit::RADIO_BUTTON, "no .IRF/.IPC output file",
               {.state = !m.create_irf_file && !m.create_ipc_file ? 1 : 0}, 120);
  b.at(132, rwkit::RADIO_BUTTON, "Create .IRF file", {.state = m.create_irf_file ? 1 : 0}, 100);
  b.at(236, rwkit::RADIO_BUTTON, "Create .IPC file", {.state = !m.create_irf_file && m.create_ipc_file ? 1 : 0}, 100);
  b.next_row();
  b.add(rwkit::PUSH_BUTTON, "Add peak(s)", {.number = 3});
  b.add(rwkit::PUSH_BUTTON, "Load IRF file", {.number = 4});
  b.ok_cancel();
}

// The values in their order; the first one that does not read ends the
// dialog with those read so far (false, without a message).
bool read_starting_values(Cardomex& c, Starting_Dialog& g) {
  auto& s = cwl_module(c).setup;
  DialogItems& d = g.d;
  const int n = static_cast<int>(s.Peaks.size());
  for (int k = 1; k <= static_cast<int>(d.size()); ++k)
    if (d[k - 1].kind == rwkit::EDIT_TEXT) default_text(d, k, "0.0");
  float v = 0;
  auto rd = [&](int item, float& to) {
    // a field left as shown keeps the whole value its text stands for
    if (const auto k = g.shown.find(item); k != g.shown.end() && trim(text(d, item)) == trim(k->second.first)) {
      to = k->second.second;
      return true;
    }
    if (!real_of(d, item, v)) return false;
    to = v;
    return true;
  };
  if (!rd(g.xmin, s.Ang_init) || !rd(g.xmax, s.Ang_fin)) return false;
  if (!rd(g.l1, s.Lambda1)) return false;
  c.default_wavelength = s.Lambda1;
  if (!rd(g.l2, s.Lambda2)) return false;
  c.second_wavelength = s.Lambda2;
  if (!rd(g.value[0], s.Ka_Ratio)) return false;
  c.lambda_ratio = s.Ka_Ratio;
  float* targets[11] = {&s.Ka_Ratio, &s.Bac_Points[0][1], &s.Bac_Points[1][1], &s.S_L, &s.D_L, &s.Glb_Par[0],
                        &s.Glb_Par[1], &s.Glb_Par[2], &s.Glb_Par[3], &s.Glb_Par[4], &s.Glb_Par[5]};
  for (int k = 1; k < 11; ++k)
    if (!rd(g.value[k], *targets[k])) return false;
  for (int j = 0; j < n; ++j) {
    auto& p = s.Peaks[j];
    float* t4[4] = {&p.Position, &p.Intensity, &p.Shift_Fwhm, &p.Shift_Eta};
    for (int q = 0; q < 4; ++q)
      if (!rd(g.fields[4 * j + q], *t4[q])) return false;
  }
  int cycles = 0;
  if (!int_of(d, g.ncyc, cycles)) return false;
  s.Ncyc = std::min(cycles, 99);
  s.Bac_Points[0][0] = s.Ang_init, s.Bac_Points[1][0] = s.Ang_fin;
  return true;
}

// The refinement codes ticked, the peaks kept and the output file chosen.
void take_codes_and_files(Cardomex& c, const Starting_Dialog& g) {
  auto& m = cwl_module(c);
  auto& s = m.setup;
  const DialogItems& d = g.d;
  const Resolution_State& r = c.irf;
  const int n = static_cast<int>(s.Peaks.size());
  // Codes: U, V, Z and X are never refined from here.
  s.Ka_Ratio_Flag = ticked(d, g.refine[0]);
  s.Bac_Flags = {ticked(d, g.refine[1]), ticked(d, g.refine[2])};
  s.Asym_Flags = {ticked(d, g.refine[3]), ticked(d, g.refine[4])};
  s.Glb_Flags[2] = ticked(d, g.refine[7]);
  s.Glb_Flags[4] = ticked(d, g.refine[9]);
  for (int j = 0; j < n; ++j)
    for (int q = 0; q < 4; ++q) s.Peaks[j].Flags[q] = ticked(d, g.boxes[4 * j + q]);
  // The peaks kept: the ticked ones when some are.
  std::vector<pf::CW_Peak> kept;
  for (int j = 0; j < n; ++j)
    if (ticked(d, g.keep[j])) kept.push_back(s.Peaks[j]);
  if (!kept.empty()) {
    s.Peaks = kept;
    m.n_fit_peaks = static_cast<int>(kept.size());
    m.click_count = 2 * m.n_fit_peaks + 2;
  }
  // Output files.
  const int o = radio_on(d, g.opt, g.opt + 2);
  m.create_irf_file = o == 2;
  m.create_ipc_file = o == 3;
  if (m.create_ipc_file && r.irf_loaded && !r.read_ok) {
    message(c, "Problem reading the " + trim(r.irf_file) + " IRF file", "Cardomex message: ");
    c.irf.irf_loaded = false;
    m.create_ipc_file = false;
  } else if (m.create_ipc_file && !r.irf_loaded) {
    message(c, "!! I.R.F. missing : intrinsic components can not be calculated !!", "Cardomex message: ");
  }
}

// The peaks inside the range, the job type and the lower bounds of eta0 and D_L.
void settle_fit_setup(Cardomex& c) {
  auto& m = cwl_module(c);
  auto& s = m.setup;
  std::vector<pf::CW_Peak> inside;
  for (const auto& p : s.Peaks)
    if (p.Position > s.Ang_init && p.Position < s.Ang_fin) inside.push_back(p);
  if (inside.empty()) {
    message_logged_as(c, " !! No reflexions in the angular range !!", "Cardomex warning:",
                      " => !! No reflexions in the angular range !!");
  }
  const bool dropped = !inside.empty() && inside.size() < s.Peaks.size();
  s.Peaks = inside;
  m.n_fit_peaks = static_cast<int>(inside.size());
  if (dropped) m.click_count = 2 * m.n_fit_peaks + 2;
  if (s.Lambda1 < 1.0e-6f || s.Lambda2 < 1.0e-6f || s.Ka_Ratio < 1.0e-6f) {
    m.Jobt = 2;
  } else {
    m.Jobt = 1;
  }
  m.Cont = 0, m.Inte = 1;
}

// Every end but a value that does not read: the floors of eta0 and D_L.
void settle_mixing_and_asymmetry(Cardomex& c) {
  auto& s = cwl_module(c).setup;
  if (s.Glb_Par[4] < 1.0e-4f) s.Glb_Par[4] = 2.0e-4f;
  if (s.D_L < 1.0e-6f) s.D_L = 0;
  s.Asym_Zero_Below = true;  // a D_L of exactly 1e-6 stays as it is
}

}  // namespace

// Returns the dialog's end: 1 fit, 2 cancel, 3 add peaks, 4 load a resolution
// file, 5 a value that does not read.
int cwl_dialog_box_mordax_parameters(Cardomex& c) {
  prepare_starting_values(c);
  Starting_Dialog g;
  build_starting_dialog(c, g);
  const int end = show(c, g.d, "Starting parameters for CWL data profile fitting procedure");
  if (end != 1 || read_starting_values(c, g)) {  // the resolution report and the guide go, but on a value that does not read
    int& w = c.irf.report_window;
    if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
    w = 0;
    close_program_guide();
  } else {
    return 5;
  }
  // the switches each end leaves: a fit, the mouse for more peaks, or neither
  auto& m = cwl_module(c);
  m.add_peaks_mode = end == 3;
  m.fit_requested = end == 1 || end == 3;
  m.dialog_again = end == 4;
  if (end == 2 || end == 3 || end == 4) {
    settle_mixing_and_asymmetry(c);
    return end;
  }
  take_codes_and_files(c, g);
  settle_fit_setup(c);
  settle_mixing_and_asymmetry(c);
  if (c.header_features_read) save_as_mordax_cwl_file(c);
  return 1;
}

// The road of an interactive fit, from the dialog to the shown result.
void cwl_mordax_procedure(Cardomex& c, const std::string& command) {
  auto& m = cwl_module(c);
  m.control_file_mode = false, m.auto_search = false;
  // A first fit offers a resolution file, unless a run without anybody at
  // the screen.
  if (command.empty() && trim(c.irf.irf_file).empty() && !m.fit_shown && !(c.command_file_mode && nobody_to_answer())) {
    select_irf_file(c, "fit");
    if (!trim(c.irf.irf_file).empty() && c.irf.IRESO != 4 && c.irf.IRESO != 8)
      for (auto& p : m.setup.Peaks) p.Shift_Fwhm = 0;
  }
  while (true) {
    const int end = cwl_dialog_box_mordax_parameters(c);
    if (end == 5) {
      // A value that does not read leaves the switches as they were: no fit
      // is run on it; without a fit asked for it ends as a Cancel.
      if (m.fit_requested || m.add_peaks_mode) return;
      int& w = c.irf.report_window;
      if (w && rwkit::window_exists(w)) rwkit::destroy_window(w);
      w = 0;
      m.fit_shown = false, m.n_fit_peaks = 0;
      status(c, "");
      break;
    }
    if (end == 3) {
      m.add_peaks_mode = true, m.fit_requested = true;
      status(c, "Mouse: Left: select intensity / Right: Valid & cancel");
      break;
    }
    if (m.dialog_again) {
      select_irf_file(c, "fit");
      continue;
    }
    if (end == 2) {
      m.fit_requested = m.fit_shown = false, m.n_fit_peaks = 0;
      status(c, "");
      break;
    }
    if (m.n_fit_peaks == 0) continue;
    std::string why;
    if (!cwl_profile_fitting(c, m.data_x, m.data_y, m.data_s, why)) {
      if (!why.empty())
        message(c, "! Profile fitting of " + platform::file_name_part(m.fit_data_file) + ": " + trim(why),
              "Cardomex message: Profile fitting");
      m.fit_requested = false;
      break;
    }
    m.fit_requested = false, m.fit_shown = true;
    status(c, "");
    break;
  }
  // The fit's own plot greys the single-pattern items: the fitting item
  // stays on, for the next command to reach the dialog.
  update_fit_menu_item(0);
  if (c.main_window && !(m.add_peaks_mode && !m.fit_shown)) dessin(c);
}

namespace {

// The data of the selected pattern become those of the interactive fit.
bool take_fit_data(Cardomex& c) {
  auto& m = cwl_module(c);
  const int k = c.selected_pattern >= 1 && c.selected_pattern <= c.nb_patterns ? c.selected_pattern : c.nb_patterns;
  if (k < 1) return false;
  const Pattern& p = c.pat[k - 1];
  m.fit_data_file = trim(p.file.file_name).empty() ? trim(c.current_file) : p.file.file_name;
  m.fit_data_format = p.file.format_number;
  m.fit_data_zdvr = p.ZDVR_format;
  m.Inst = cwl_inst_of_format(m.fit_data_format);
  m.data_x.assign(p.X.begin(), p.X.begin() + p.nombre_de_points);
  m.data_y.assign(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  m.data_s.clear();
  for (int i = 0; i < p.nombre_de_points; ++i) m.data_s.push_back(i < static_cast<int>(p.sigY.size()) ? p.sigY[i] : sigma_of(p.Y[i]));
  if (p.longueur_d_onde > 0.1f && c.default_wavelength < 0.1f) c.default_wavelength = p.longueur_d_onde;
  return true;
}

// A profile file shown: the fit goes on on its observed points, the data
// file and format named in its header, from its range, its background at
// the range ends and its peaks.
bool take_profile_file_data(Cardomex& c, std::string& why) {
  auto& m = cwl_module(c);
  std::ifstream in(c.current_file);
  std::string l1, l2, l3;
  if (!in || !std::getline(in, l1) || !std::getline(in, l2) || !std::getline(in, l3)) {
    why = "! " + trim(c.current_file) + ": the header of the profile file does not read !";
    return false;
  }
  const auto c2 = l2.find(':'), c3 = l3.find(':');
  int format = 0;
  if (c2 == std::string::npos || c3 == std::string::npos || !read_int(trim(l3.substr(c3 + 1)), format)) {
    why = "! " + trim(c.current_file) + ": no data file name and format in lines 2 and 3 !";
    return false;
  }
  if (c.nb_patterns < 1 || c.pat[0].nombre_de_points < 1) {
    why = "! " + trim(c.current_file) + ": no observed points !";
    return false;
  }
  if (!l2.empty() && l2.back() == '\r') l2.pop_back();
  m.fit_data_file = trim(l2.substr(c2 + 1));
  m.fit_data_format = format;
  m.Inst = cwl_inst_of_format(format);
  const Pattern& p = c.pat[0];
  m.fit_data_zdvr = p.ZDVR_format;
  m.data_x.assign(p.X.begin(), p.X.begin() + p.nombre_de_points);
  m.data_y.assign(p.Y.begin(), p.Y.begin() + p.nombre_de_points);
  m.data_s.clear();
  for (int i = 0; i < p.nombre_de_points; ++i) m.data_s.push_back(sigma_of(p.Y[i]));
  auto& s = m.setup;
  s.Ang_init = m.data_x.front(), s.Ang_fin = m.data_x.back();
  const bool background = c.nb_patterns >= 4 && c.pat[3].nombre_de_points == p.nombre_de_points;
  const Pattern& b = background ? c.pat[3] : p;
  s.Bac_Points = {{s.Ang_init, b.Y[0]}, {s.Ang_fin, b.Y[p.nombre_de_points - 1]}};
  s.Bac_Flags = {1, 1};
  s.Peaks.clear();
  const int npk = c.nb_patterns >= 5 ? std::min<int>(c.pat[4].nombre_de_points, static_cast<int>(c.Profile_parameter.size())) : 0;
  // Each peak's width and mixing as in the file: one peak carries its width
  // as its shift; several share W, the square of their mean width, and
  // differ from it by their shifts; the mixing is eta0, their mean, and
  // each one's shift from it.
  double width = 0, eta = 0;
  for (int i = 0; i < npk; ++i) width += c.Profile_parameter[i][1], eta += c.Profile_parameter[i][2];
  if (npk > 0) width /= npk, eta /= npk;
  s.Glb_Par[2] = npk > 1 ? static_cast<float>(width * width) : 0.0f;
  if (npk > 0) s.Glb_Par[4] = static_cast<float>(eta);
  for (int i = 0; i < npk; ++i) {
    const auto& f = c.Profile_parameter[i];
    pf::CW_Peak q;
    q.Position = c.pat[4].X[i], q.Intensity = f[0];
    q.Shift_Fwhm = npk > 1 ? f[1] - static_cast<float>(width) : f[1];
    q.Shift_Eta = f[2] - static_cast<float>(eta);
    q.Flags = {1, 1, 0, 0};
    s.Peaks.push_back(q);
  }
  m.n_fit_peaks = static_cast<int>(s.Peaks.size());
  m.click_count = 2 * m.n_fit_peaks + 2;
  m.clicks.clear();
  return true;
}

}  // namespace

bool cwl_mordax_proc(Cardomex& c, int event, rwkit::Point pixel, int window) {
  if (!c.cwl) return false;
  auto& m = *c.cwl;
  if (!m.fit_requested) return false;
  float x = 0, y = 0;
  const bool inside = plot_values(c, window, pixel, x, y);
  auto& s = m.setup;
  if (m.add_peaks_mode) {
    // Added peaks: at the clicked position, its height above the
    // background line, the mean width of the others.
    if (event == rwkit::MouseLeftClick && inside) {
      const float a = s.Bac_Points[0][1], bk = s.Bac_Points[1][1];
      const float bg = a + (x - s.Ang_init) * (bk - a) / (s.Ang_fin - s.Ang_init);
      float w = 0;
      for (const auto& p : s.Peaks) w += p.Shift_Fwhm + std::sqrt(std::max(0.0f, s.Glb_Par[2]));
      w = s.Peaks.empty() ? 0.1f : w / static_cast<float>(s.Peaks.size());
      pf::CW_Peak p;
      p.Position = x, p.Intensity = w * (y - bg), p.Flags = {1, 1, 0, 0};
      s.Peaks.push_back(p);
      std::sort(s.Peaks.begin(), s.Peaks.end(), [](const pf::CW_Peak& a1, const pf::CW_Peak& b1) { return a1.Position < b1.Position; });
      m.n_fit_peaks = static_cast<int>(s.Peaks.size());
    } else if (event == rwkit::MouseRightClick) {
      m.add_peaks_mode = false;
      cwl_mordax_procedure(c, "");
    }
    return event == rwkit::MouseLeftClick || event == rwkit::MouseRightClick;
  }
  if (event == rwkit::MouseLeftClick) {
    if (m.n_fit_peaks >= Max_Mouse_Peaks) {
      message(c, "!! Maximum peaks number = 15 !!", "carDOMEX message: Profile fitting procedure");
      return true;
    }
    if (!inside) return true;
    ++m.click_count;
    m.clicks.push_back({x, y});
    const int k = m.n_fit_peaks;
    if (m.click_count == 1) {
      s.Ang_init = x;
      s.Bac_Points = {{x, y}, {x, y}};
      status(c, "Mouse: Left : select right background / Right: cancel");
    } else if (m.click_count == 2) {
      s.Ang_fin = x;
      s.Bac_Points[1] = {x, y};
      status(c, "Mouse: Left : select intensity / Right: cancel");
    } else if (m.click_count == 2 * k + 3) {
      const float a = (s.Bac_Points[1][1] - s.Bac_Points[0][1]) / (s.Ang_fin - s.Ang_init);
      const float b0 = s.Bac_Points[0][1] - a * s.Ang_init;
      pf::CW_Peak p;
      p.Position = x, p.Intensity = y - (a * x + b0);  // the height, for now
      p.Flags = {1, 1, 0, 0};
      s.Peaks.resize(static_cast<std::size_t>(k));
      s.Peaks.push_back(p);
      // with the peaks of a search shown the status keeps its text
      if (!c.calc.search_peaks_on) status(c, "Mouse: Left : select Fwhm / Right: cancel");
    } else {
      s.Peaks[k].Shift_Fwhm = 2 * std::fabs(s.Peaks[k].Position - x);
      m.n_fit_peaks = k + 1;
      status(c, "Mouse: Left : select intensity / Right: cancel");
    }
    if (c.main_window) dessin(c);
    return true;
  }
  if (event == rwkit::MouseRightClick) {
    m.clicks.clear();
    status(c, "");
    if (m.n_fit_peaks == 0) {
      m.fit_requested = m.fit_shown = false;
      modification_menus(c);
      update_fit_menu_item(0);
      general_status_bar(c);
      if (c.main_window) dessin(c);
      return true;
    }
    s.Peaks.resize(static_cast<std::size_t>(m.n_fit_peaks));
    double mean = 0;
    for (const auto& p : s.Peaks) mean += p.Shift_Fwhm;
    mean /= static_cast<double>(s.Peaks.size());
    s.Glb_Par[2] = s.Peaks.size() > 1 ? static_cast<float>(mean * mean) : 0.0f;
    for (auto& p : s.Peaks) {
      p.Intensity *= p.Shift_Fwhm;
      if (s.Peaks.size() > 1) p.Shift_Fwhm = 0;
    }
    s.Bac_Flags = {1, 1};
    if (s.Ang_fin < s.Ang_init) {
      std::swap(s.Ang_init, s.Ang_fin);
      std::swap(s.Bac_Points[0], s.Bac_Points[1]);
    }
    m.fit_shown = false;
    cwl_mordax_procedure(c, "");
    return true;
  }
  return false;
}

void cwl_draw_selection(Cardomex& c, rwkit::Target& t) {
  if (!c.cwl || !c.cwl->fit_requested || c.cwl->add_peaks_mode || c.cwl->clicks.empty()) return;
  const auto& k = c.cwl->clicks;
  const int colour = 255;
  rwkit::new_pen(t, colour, 0, 0, 2);
  auto mark = [&](float x, float y) { trace_symbole(t, window_x(c, x), window_y(c, y), 4, 2.0f, colour, c.plot_area_color); };
  auto bottom = [&](double y) { return std::min(y, double(c.frame_bottom)); };
  for (const auto& p : k) mark(p[0], p[1]);
  if (k.size() < 2) return;
  const float a = k[1][0] != k[0][0] ? (k[1][1] - k[0][1]) / (k[1][0] - k[0][0]) : 0.0f;
  auto bg = [&](float x) { return k[0][1] + (x - k[0][0]) * a; };
  rwkit::draw_line(t, window_x(c, k[1][0]), window_y(c, k[1][1]), window_x(c, k[0][0]), window_y(c, k[0][1]));
  for (std::size_t i = 2; i < k.size(); i += 2) {
    const float x = k[i][0], y = k[i][1];
    rwkit::draw_line(t, window_x(c, x), window_y(c, y), window_x(c, x), bottom(window_y(c, bg(x))));
    if (i + 1 < k.size()) {
      const float hx = k[i + 1][0], hy = k[i + 1][1], mirror = 2 * x - hx;
      rwkit::draw_line(t, window_x(c, mirror), window_y(c, hy), window_x(c, hx), window_y(c, hy));
      mark(mirror, hy);
    }
  }
}

// The profile-fitting command (612).
void cwl_profile_fitting_command(Cardomex& c) {
  if (c.log_window_on) write_log_file(c, "> Fit calculation");
  if (c.x_space != 1 && c.x_space != 6 && c.x_space != 7) {
    message_unlogged(c, "=> Plot in 2Theta space !", "Cardomex message: MORDAX not available");
    if (c.log_window_on) write_log_file(c, " => MORDAX not available: Plot in 2Theta space !");
    return;
  }
  auto& m = cwl_module(c);
  if (m.fit_shown && !m.data_x.empty()) {
    cwl_mordax_procedure(c, "");
    return;
  }
  if (c.current_format == 100) {
    // a fit's profile file: no picking, the fit starts from the file
    std::string why;
    if (!take_profile_file_data(c, why)) {
      message(c, why, "Cardomex message: Profile fitting");
      return;
    }
    m.fit_requested = m.add_peaks_mode = false;
    cwl_mordax_procedure(c, "");
    return;
  }
  if (!take_fit_data(c)) {
    warning_no_file(c);
    return;
  }
  m.setup.Peaks.clear();
  m.n_fit_peaks = 0, m.click_count = 0;
  m.clicks.clear();
  m.fit_requested = true, m.add_peaks_mode = false;
  // the clicks are the fit's: the other mouse modes give way
  c.dlg.mouse_background_points = c.dlg.mouse_points = false;
  c.calc.integration_mode = false;
  c.nb_selected_points = c.nb_background_points = 0;
  new_status(c);
  one_pane_status(c, "Mouse: Left: select left background / Right: Valid & exit");
  modification_menus(c);
  if (c.main_window) dessin(c);
}

}  // namespace cardomex
