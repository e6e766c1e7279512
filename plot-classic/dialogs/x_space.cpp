// The kind of the native x values, the wavelength and the time-of-flight or
// energy coefficient of a pattern, and the change from one x space to another.
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

using namespace box;

// Settles what the x values of the patterns mean and converts them between spaces. One dialog
// chooses 2theta, time of flight or energy and sets the matching legend and flags; two others take
// the wavelength or the p1 coefficient of a pattern, and the last passes a pair of spaces on for
// conversion and redraws. The p1 dialog words its title by the time-of-flight flag, so the kind of
// x data has to be set before it.
void dialog_box_x_space(Cardomex& c) {
  rwkit::DialogItems& d = c.dlg.x_space_items;
  // The items live in the dialog state and are built once, so the dialog opens again with the
  // button chosen last.
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::RADIO_BUTTON, "2Theta (deg.)", true);
    b.choice(rwkit::RADIO_BUTTON, "t.o.f. (microsec.)", false);
    b.choice(rwkit::RADIO_BUTTON, "Energy (KeV)", false);
    b.line("");
    b.ok_cancel();
  }
  if (show(c, d, "Select the X data space:") != 1) return;
  const int k = radio_on(d, 1, 3);
  if (k == 0) return;
  static const char* const legends[3] = {"2 Theta (deg.)", "t.o.f. (microsec.)", "Energy (Kev)"};
  c.x_legend = legends[k - 1];
  // Exactly one of the three flags ends up true.
  c.x_is_2theta = k == 1, c.x_is_tof = k == 2, c.x_is_energy = k == 3;
}

void select_longueurdonde(Cardomex& c, int pattern, bool new_wavelength_mode) {
  Dialog_State& s = c.dlg;
  if (pattern < 1 || pattern > static_cast<int>(c.pat.size())) return;
  float& w = c.pat[pattern - 1].longueur_d_onde;
  std::string label;
  if (c.prf_main_program && c.rietveld_plot) {
    std::string dir;
    get_name_directory(c.pat[0].file.file_name, label, dir);
  } else {
    label = pattern_label(c, pattern);
  }
  if (label.size() > 128) label.resize(128);
  rwkit::DialogItems d;
  Builder b(d);
  b.line(label);
  const int f = b.at(12, rwkit::EDIT_TEXT, transf_variable_text_formate(w), {.length = 16});
  b.ok_cancel();
  const bool other = new_wavelength_mode && pattern != c.selected_pattern;
  const int r = show(c, d, other ? " Enter new wavelength (\u00c5):" : " Enter wavelength (\u00c5):");
  s.dialog_accepted = s.wavelength_ok = false;
  float v = 0;
  // Written as a negated comparison so that a NaN is refused too; 0.1 itself is also refused. The
  // number goes into v first, so a refused entry leaves the pattern's wavelength untouched.
  if (r != 1 || empty(d, f) || !real_of(d, f, v) || !(v > 0.1f)) return;
  w = v;
  s.dialog_accepted = s.wavelength_ok = true;
  c.wavelength_known = true, c.file_wavelength = v;
}

void coefficient_passage(Cardomex& c, int pattern) {
  Dialog_State& s = c.dlg;
  float& p1 = per_pattern(s.p1, pattern);
  rwkit::DialogItems d;
  Builder b(d);
  b.line(pattern_label(c, pattern));
  const int f = b.at(12, rwkit::EDIT_TEXT, transf_variable_text_formate(p1), {.length = 16});
  b.ok_cancel();
  const std::string title = c.x_is_tof ? "Enter p1 coefficient: t.o.f. = p1 . d(\u00c5):"
                                       : "Enter p1 coefficient: energy (KeV) = p1 / d(\u00c5):";
  const int r = show(c, d, title);
  s.coef_ok = false;
  // Here the number is read straight into the stored coefficient. A value of 1e-6 or less
  // therefore stays stored, but coef_ok is false.
  if (r != 1 || empty(d, f) || !real_of(d, f, p1)) return;
  s.coef_ok = p1 > 1.0e-6f;
}

void change_x_space_from_x1_to_x2(Cardomex& c) {
  static const char* const labels[5] = {"2theta/tof/Energy", "Q (\u00c5-1)", "d (\u00c5)", "SinTheta/l (\u00c5-1)",
                                        "s=1/d (\u00c5-1)"};
  static const char* const keys[5] = {"2theta", "q", "d", "stl", "1sd"};
  const int space = c.x_space >= 1 && c.x_space <= 5 ? c.x_space : 1;
  // Proposes the next space in the list: 1, 2 and 3 lead to 2, 3 and 4, while 4 and 5 go back to
  // 1.
  const int final_space = space <= 3 ? space + 1 : 1;
  rwkit::DialogItems d;
  Builder b(d);
  b.group("Initial space:");
  // This has to follow the group call directly, while the heading is still the last item.
  d.back().options.font = bold_font();
  for (int k = 1; k <= 5; ++k) b.choice(rwkit::RADIO_BUTTON, labels[k - 1], k == space);
  b.close_group();
  b.group("Final space:");
  d.back().options.font = bold_font();
  for (int k = 1; k <= 5; ++k) b.choice(rwkit::RADIO_BUTTON, labels[k - 1], k == final_space);
  b.close_group();
  b.ok_cancel();
  if (show(c, d, "X space transformation") != 1) return;
  // Each group is a heading and five buttons: the headings are items 1 and 7, the buttons 2 to 6
  // and 8 to 12. An item added before them would shift these numbers.
  const int from = radio_on(d, 2, 6), to = radio_on(d, 8, 12);
  if (from == 0 || to == 0 || from == to) return;
  // redrawn also when the pair has no conversion or its dialog was cancelled
  transf_x_space(c, keys[from - 1], keys[to - 1]);
  dessin(c);
}

}  // namespace cardomex
