// One-integer dialog, excluded regions, and the parameters of the automatic
// background and peak searches.
#include <algorithm>

#include "plot-classic/engine/guides.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

void dialog_box_enter_integer(Cardomex& c, const std::string& text, int& value) {
  std::string label;
  int lo = 0, hi = 0;
  // The beginning of text selects the caption and the largest value; the comparison covers that
  // prefix only, so more words may follow it. A text that matches none of the three asks for a
  // file number.
  if (text.compare(0, 10, "iterations") == 0) {
    label = "Number of " + trim(text) + " for smoothing procedure:", hi = 100;
  } else if (text.compare(0, 16, "excluded regions") == 0) {
    label = "Number of excluded regions (<10):", hi = 10;
  } else if (text.compare(0, 16, "points in window") == 0) {
    label = "Number of points in window for Fourier filtering:", hi = 1000;
  } else {
    label = "Select the numor of file:", lo = 1, hi = std::max(1, c.nb_patterns);
  }
  if (label.size() > 64) label.resize(64);
  rwkit::DialogItems d;
  Builder b(d);
  b.line(label, true);
  const int f = b.at(12, rwkit::EDIT_INTEGER, std::to_string(value),
                     {.minimum = double(lo), .maximum = double(hi), .step = 1, .form = "(i4)"});
  b.ok_cancel();
  const int r = show(c, d, "");
  // Gives an emptied field a readable value, so that OK on it stores 0.
  default_text(d, f, "0");
  c.dlg.dialog_accepted = false;
  if (r == 1) {
    if (!int_of(d, f, value)) return;
    c.dlg.dialog_accepted = true;
  }
  // Applied after Cancel as well: a value of 12 with a limit of 10 leaves as 10.
  value = std::min(value, hi);
}

void dialog_box_excluded_regions(Cardomex& c) {
  Dialog_State& s = c.dlg;
  // Bounds the loops to ten regions, whatever the stored count is.
  const int n = std::clamp(s.nb_excluded_regions, 0, 10);
  rwkit::DialogItems& d = s.excluded_items;
  // Two headings, three items per region and two buttons: two regions make 10 items. The table is
  // built again when the number of regions changes.
  if (d.size() != static_cast<std::size_t>(3 * n + 4)) {
    Builder b(d);
    b.at(40, rwkit::STATIC_TEXT, "Lower limit", {.font = bold_font()});
    b.at(120, rwkit::STATIC_TEXT, "Upper limit", {.font = bold_font()});
    b.next_row();
    for (int i = 1; i <= n; ++i) {
      b.at(8, rwkit::STATIC_TEXT, std::to_string(i), {}, 20);
      b.at(40, rwkit::EDIT_TEXT, transf_variable_text_formate(s.excluded_min[i - 1]), {.length = 16});
      b.at(120, rwkit::EDIT_TEXT, transf_variable_text_formate(s.excluded_max[i - 1]), {.length = 16});
      b.next_row();
    }
    b.ok_cancel();
  }
  s.dialog_accepted = false;
  if (show(c, d, "Enter excluded regions limits:") != 1) return;
  s.dialog_accepted = true;
  for (int i = 1; i <= n; ++i) {
    // Region 1 has its label in item 3 and its limits in 4 and 5; region 2 has its limits in 7 and
    // 8.
    const int lo = 2 + 3 * (i - 1) + 2;
    // All empty limits are filled before the first one is read, so a bad value in one row does not
    // leave later rows empty.
    default_text(d, lo, "0.0");
    default_text(d, lo + 1, "0.0");
  }
  for (int i = 1; i <= n; ++i) {
    const int lo = 2 + 3 * (i - 1) + 2, hi = lo + 1;
    float a = 0, z = 0;
    if (!real_of(d, lo, a)) return;
    s.excluded_min[i - 1] = a;
    if (!real_of(d, hi, z)) return;
    s.excluded_max[i - 1] = z;
    // Limits typed in reverse are exchanged: 40 and 30 are stored as 30 and 40.
    if (z < a) std::swap(s.excluded_min[i - 1], s.excluded_max[i - 1]);
  }
  // Reached only when every limit was read; a bad field leaves the flag as it was, with the
  // earlier rows already stored.
  s.excluded_regions_on = true;
}

namespace {

// The iterations read; out of 0..10 they become 3.
bool iterations(const rwkit::DialogItems& d, int f, int& n) {
  if (!int_of(d, f, n)) return false;
  // The limit falls back to the default and is not clamped: 15 gives 3, not 10.
  if (n < 0 || n > 10) n = 3;
  return true;
}

}  // namespace

void dialog_box_background_threshold(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.background_items;
  if (d.empty()) {
    // Matches the "3" written into the field below, at the first opening only.
    s.nb_smoothing_iterations = 3;
    Builder b(d);
    b.field("Background threshold: [default= 0.05]:", transf_variable_text_formate(s.background_threshold), 200);
    b.field("Iterations num. for smoothing [0-10 / default= 3]:", "3", 200);
    b.choice(rwkit::CHECK_BOX, "Noisy data", false);
    b.ok_cancel();
  }
  const int r = show(c, d, "");
  default_text(d, 2, "0.05");
  s.dialog_accepted = false;
  if (r != 1) return;
  if (!real_of(d, 2, s.background_threshold)) return;
  if (!iterations(d, 4, s.nb_smoothing_iterations)) return;
  // Must follow the reading of the iterations, which would otherwise put the field's value back
  // over the 50. The box may go beyond the 0 to 10 the field allows.
  if (ticked(d, 5)) s.nb_smoothing_iterations = 50;
  s.dialog_accepted = true;
}

// Reads three thresholds, the peak mode and the smoothing. Values are stored one after the other,
// so a bad field may leave earlier ones changed with dialog_accepted false.
void dialog_box_peak_thresholds(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.peak_items;
  if (d.empty()) {
    s.nb_smoothing_iterations = 3;
    // The help text is inserted at the first opening only, when the items are built.
    if (c.help_windows_on) cardomex_ins_text(c, "4.1 Automatic peak search", "4.4 Select background ", 25, 22);
    Builder b(d);
    b.field("Peak threshold: [default= 0.02]:", transf_variable_text_formate(s.peak_threshold), 200);
    b.field("Shoulder threshold: [default= 2.]:", transf_variable_text_formate(s.shoulder_threshold), 200);
    b.field("Background threshold: [default= 0.05]:", transf_variable_text_formate(s.background_threshold), 200);
    const char* modes[5] = {"Search single peaks", "Search Cu Ka1/Ka2 doublets", "Search Mo Ka1/Ka2 doublets",
                            "Search Co Ka1/Ka2 doublets", "Search Fe Ka1/Ka2 doublets"};
    for (int k = 1; k <= 5; ++k) b.choice(rwkit::RADIO_BUTTON, modes[k - 1], k == s.peak_detection_mode);
    b.field("Iterations num. for smoothing [0-10 /default= 3]:", "3", 200);
    b.choice(rwkit::CHECK_BOX, "Noisy data", false);
    b.choice(rwkit::CHECK_BOX, "Display Bragg peaks positions", false);
    b.ok_cancel();
  }
  // items: 1-6 thresholds, 7-11 modes, 12-13 iterations, 14 noisy, 15 Bragg
  const int r = show(c, d, "");
  default_text(d, 2, "0.02");
  default_text(d, 4, "2.");
  default_text(d, 6, "0.05");
  s.dialog_accepted = false;
  if (r != 1) return;
  if (!real_of(d, 2, s.peak_threshold) || !real_of(d, 4, s.shoulder_threshold) ||
      !real_of(d, 6, s.background_threshold))
    return;
  // The max makes mode 1, single peaks, the answer when radio_on gives less than 1.
  s.peak_detection_mode = std::max(1, radio_on(d, 7, 11));
  static const float doublet_wavelength[5] = {0, 0.0f, 0.71354f, 1.79278f, 1.94002f};
  const int k = c.selected_pattern;
  // Mode 1 leaves the wavelength alone. The other modes write it into the selected pattern,
  // provided that number exists: mode 3 takes entry 2, 0.71354.
  if (s.peak_detection_mode > 1 && k >= 1 && k <= static_cast<int>(c.pat.size()))
    c.pat[k - 1].longueur_d_onde = doublet_wavelength[s.peak_detection_mode - 1];
  if (!iterations(d, 13, s.nb_smoothing_iterations)) return;
  if (ticked(d, 14)) {
    s.nb_smoothing_iterations = 50;
    // Noisy data raises low thresholds and keeps high ones: a peak threshold of 0.02 becomes 0.05
    // while 0.1 stays; a shoulder threshold of 2 becomes 10 while 6 stays. These changes come
    // after the fields are read, so they win over what was typed.
    s.peak_threshold = std::max(s.peak_threshold, 0.05f);
    if (s.shoulder_threshold < 5.0f) s.shoulder_threshold = 10.0f;
  }
  s.display_bragg_positions = ticked(d, 15);
  s.dialog_accepted = true;
}

}  // namespace cardomex
