// Instrumental resolution: diffractometer presets, the user's U, V, W, Z,
// the FWHM and IRF curve parameters and ranges; the reference lines.
#include <algorithm>

#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

namespace {

// A ready-made resolution setting. The label serves twice, as the radio button's caption and as
// the line written to the log. There is no Z, so taking a preset leaves caglioti_z as it was.
struct Preset {
  const char* label;
  float u, v, w;
};
// The order is fixed by dialog_box_diffractometer: entries 0-2 go under the X-ray heading, 3-6
// under the neutron heading, and entry 7 opens the manual dialog. The zeros of entry 7 are not
// copied anywhere; only its label is used.
const Preset presets[8] = {{"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f},
                           {"  INEL CPS120 (U=0.016; V=-0.01; W=0.008)", 0.016f, -0.01f, 0.008f},
                           {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f},
                           {"  V85 (TSR) l=2.343A (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f},
                           {"  V83 (TSR) l=2.42A  (U=0.81 ; V=-0.28 ; W=0.08)", 0.81f, -0.28f, 0.08f},
                           {"  7M5 (TSR) l=1.225A (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f},
                           {"  K5S (NVQ) l=1.59A  (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f},
                           {"  other diffractometer (enter your own U,V,W values)", 0, 0, 0}};

// Empty parameter fields become "0.0" and W "0.05" when all four read 0.
void parameter_defaults(rwkit::DialogItems& d, const int (&f)[4]) {
  for (int k : f) default_text(d, k, "0.0");
  // zero stays true only while each field so far was read and gave exactly 0. The first field that
  // differs or cannot be read ends the reading, because the && skips the rest.
  bool zero = true;
  for (int k : f) {
    float v = 1;
    zero = zero && real_of(d, k, v) && v == 0.0f;
  }
  // Item numbers start at 1 and the vector at 0, hence the - 1: with W in item 8, the text at
  // index 7 is replaced. f[2] must therefore be the W field in whatever list the caller passes.
  if (zero) d[static_cast<std::size_t>(f[2] - 1)].text = "0.05";
}

// Brings a 2theta range into usable bounds without a message. The width is tested last, on the
// corrected ends: 100 to 200 becomes 100 to 179, but 178.5 to 200 becomes 178.5 to 179, which is
// narrower than 1 degree, and so ends as 0 to 179.
void range_check(float& tmin, float& tmax) {
  if (tmin < -179.0f) tmin = 0.0f;
  if (tmax > 179.0f) tmax = 179.0f;
  if (tmax < tmin || tmax - tmin < 1.0f) tmin = 0.0f, tmax = 179.0f;
}

// Adds the two range fields and hands back their item numbers through lo and hi, for
// range_defaults and read_range to use.
void range_rows(Builder& b, float tmin, float tmax, int& lo, int& hi) {
  lo = b.field("2theta_min (deg.):", transf_variable_text_formate(tmin), 90);
  hi = b.field("2theta_max (deg.):", transf_variable_text_formate(tmax), 90);
}

// Empty range fields take their defaults, whatever closed the dialog.
void range_defaults(rwkit::DialogItems& d, int lo, int hi) {
  default_text(d, lo, "0.0");
  default_text(d, hi, "179.");
}

// Returns false at the first field that cannot be read. tmin may already hold its new value when
// tmax fails, so callers must go by the result and not by the numbers. The correction runs only
// with both ends read.
bool read_range(rwkit::DialogItems& d, int lo, int hi, float& tmin, float& tmax) {
  if (!real_of(d, lo, tmin) || !real_of(d, hi, tmax)) return false;
  range_check(tmin, tmax);
  return true;
}

// Two heading lines take items 1 and 2, then each field adds a caption and an edit box, so the
// boxes are 4, 6, 8 and 10. Adding a line above the fields shifts these numbers.
const int uvwz_fields[4] = {4, 6, 8, 10};

// U, V, W, Z of fields 4, 6, 8, 10 into the Caglioti parameters, copied to
// the user's ones once all four were read.
bool take_uvwz(rwkit::DialogItems& d, Dialog_State& s) {
  const int (&f)[4] = uvwz_fields;
  float* out[4] = {&s.caglioti_u, &s.caglioti_v, &s.caglioti_w, &s.caglioti_z};
  // Values are stored as they are read. If V fails, U is already changed in the Caglioti set,
  // while the irf_ set is untouched because the copy below is not reached.
  for (int k = 0; k < 4; ++k)
    if (!real_of(d, f[k], *out[k])) return false;
  s.irf_u = s.caglioti_u, s.irf_v = s.caglioti_v, s.irf_w = s.caglioti_w, s.irf_z = s.caglioti_z;
  return true;
}

}  // namespace

// Sets the Caglioti U, V, W from a preset, or lets dialog_box_u_v_w ask for them, and leaves the
// outcome in diffractometer_choice: 1 to 8, or 0 when nothing was taken.
void dialog_box_diffractometer(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.diffractometer_items;
  // Items: the X-ray group 1 with radios 2-4, the neutron heading 6 with
  // radios 7-10, the other diffractometer 12; one group of eight radios.
  static const int radios[8] = {2, 3, 4, 7, 8, 9, 10, 12};
  // The items live in Dialog_State and are built at the first opening only, so a later opening
  // shows the button ticked last time.
  if (d.empty()) {
    Builder b(d);
    ItemOptions heading;
    heading.font = bold_font();
    b.at(6, rwkit::GROUP_BOX, "X-Rays powder diffractometer:", heading);
    b.next_row(12);
    for (int k = 0; k < 3; ++k) b.choice(rwkit::RADIO_BUTTON, presets[k].label, k == 0);
    b.line("");
    b.line("Neutron powder diffractometer:", true);
    for (int k = 3; k < 7; ++k) b.choice(rwkit::RADIO_BUTTON, presets[k].label, false);
    b.line("");
    b.choice(rwkit::RADIO_BUTTON, presets[7].label, false);
    b.line("");
    b.ok_cancel();
  }
  const int r = show(c, d, "      Select your diffractometer:");
  // Cleared before the result is examined, so Cancel leaves 0 and not the choice of an earlier
  // opening.
  s.diffractometer_choice = 0;
  if (r != 1) return;
  // k counts from 1 so that 0 can mean no button ticked. With item 7 ticked, i is 3 and k becomes
  // 4, which selects presets[3].
  int k = 0;
  for (int i = 0; i < 8 && !k; ++i)
    if (ticked(d, radios[i])) k = i + 1;
  if (k >= 1 && k <= 7) {
    s.caglioti_u = presets[k - 1].u, s.caglioti_v = presets[k - 1].v, s.caglioti_w = presets[k - 1].w;
    s.diffractometer_choice = k;
  } else if (k == 8) {
    // The nested dialog sets dialog_accepted on both OK and Cancel, so the flag read next belongs
    // to this call. A cancelled entry counts as no choice.
    dialog_box_u_v_w(c);
    s.diffractometer_choice = s.dialog_accepted ? 8 : 0;
  }
  if (!s.diffractometer_choice) return;
  log(c, std::string(" => diffractometer: ") + presets[s.diffractometer_choice - 1].label);
  log(c, "    => instrumental resolution parameters: ");
  // The logged numbers come from the state and not from the table, so choice 8 shows what the user
  // typed.
  log(c, labelled(17, "U:", {s.caglioti_u}, 10, 5));
  log(c, labelled(17, "V:", {s.caglioti_v}, 10, 5));
  log(c, labelled(17, "W:", {s.caglioti_w}, 10, 5));
}

// Asks for U, V, W, Z. The boxes start from the irf_ values at the first opening; afterwards the
// kept texts are shown again.
void dialog_box_u_v_w(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.uvw_items;
  if (d.empty()) {
    Builder b(d);
    b.line("Enter U,V,W,Z instrumental parameters:", true);
    b.line("(Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W  + Z/cos(q))");
    b.field("U:", transf_variable_text_formate(s.irf_u), 20);
    b.field("V:", transf_variable_text_formate(s.irf_v), 20);
    b.field("W:", transf_variable_text_formate(s.irf_w), 20);
    b.field("Z:", transf_variable_text_formate(s.irf_z), 20);
    b.ok_cancel();
  }
  const int r = show(c, d, "Instrumental resolutions:");
  // Done before the result is looked at, so after Cancel too the kept items hold filled boxes for
  // the next opening.
  parameter_defaults(d, uvwz_fields);
  // The && reads the fields only after OK. On Cancel both parameter sets stay as they were.
  s.dialog_accepted = r == 1 && take_uvwz(d, s);
}

void dialog_box_caglioti_params(Cardomex& c, float& tmin, float& tmax) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.caglioti_items;
  // Item numbers of the range boxes when the dialog already exists: two headings, four caption and
  // box pairs, then captions 11 and 13 with boxes 12 and 14. When it is built, range_rows sets
  // them again.
  int lo = 12, hi = 14;
  if (d.empty()) {
    // After a fit that refined U, V, W, Z, the boxes open with the fitted parameters and the
    // fitted range; otherwise with the irf_ values and the caller's range.
    const bool fitted = s.fit_refined_uvwz;
    const float u = fitted ? s.caglioti_u : s.irf_u, v = fitted ? s.caglioti_v : s.irf_v;
    const float w = fitted ? s.caglioti_w : s.irf_w, z = fitted ? s.caglioti_z : s.irf_z;
    const float a = fitted ? s.fit_2theta_min : tmin, e = fitted ? s.fit_2theta_max : tmax;
    Builder b(d);
    b.line("Enter U,V,W,Z  instrumental parameters:", true);
    b.line("[Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W +Z/cos(q)]");
    b.field("U:", transf_variable_text_formate(u), 20);
    b.field("V:", transf_variable_text_formate(v), 20);
    b.field("W:", transf_variable_text_formate(w), 20);
    b.field("Z:", transf_variable_text_formate(z), 20);
    range_rows(b, a, e, lo, hi);
    b.ok_cancel();
  }
  const int r = show(c, d, "Instrumental resolutions:");
  parameter_defaults(d, uvwz_fields);
  range_defaults(d, lo, hi);
  // Each step runs only if the one before succeeded. An unreadable range gives dialog_accepted =
  // false although U, V, W, Z are already stored.
  s.dialog_accepted = r == 1 && take_uvwz(d, s) && read_range(d, lo, hi, tmin, tmax);
}

// Edits the six irf_ parameters and the 2theta range. ireso == -1 selects the captions of the Eta
// form, another value those of the HG/HL form; the fields and their targets are the same in both.
void dialog_box_irf_hg_hl(Cardomex& c, int ireso, float& tmin, float& tmax) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.irf_items;
  float* out[6] = {&s.irf_u, &s.irf_v, &s.irf_w, &s.irf_x, &s.irf_y, &s.irf_z};
  // Three heading lines come first, then pairs of caption and box: the first box is item 5, the
  // sixth 15, and the range boxes 17 and 19.
  int f[6] = {5, 7, 9, 11, 13, 15}, lo = 17, hi = 19;
  if (d.empty()) {
    const bool hg = ireso != -1;
    Builder b(d);
    b.line("Enter IRF parameters:", true);
    b.line(hg ? "  HG**2 = U.tan**2(theta) + V.tan(theta) + W" : "  FWHM** = U.tan**2(theta) + V.tan(theta) + W");
    b.line(hg ? "  HL    = X.tan(theta) + Y/cos(theta) + Z" : "  ETA    = Eta0 + X.2theta + Y.2theta**");
    // Only the captions differ between the two forms. In the Eta form, Eta0, X and Y are stored in
    // irf_x, irf_y and irf_z.
    const char* names[6] = {"U:", "V:", "W:", hg ? "X:" : "Eta0:", hg ? "Y:" : "X:", hg ? "Z:" : "Y:"};
    // Three parameters per row. For k = 4 the column is 1, so the caption stands at 98 and the box
    // at 122, in the second row.
    for (int k = 0; k < 6; ++k) {
      b.at(8 + (k % 3) * 90, rwkit::STATIC_TEXT, names[k], {}, 22);
      b.at(32 + (k % 3) * 90, rwkit::EDIT_TEXT, transf_variable_text_formate(*out[k]), {.length = 16}, 60);
      if (k % 3 == 2) b.next_row();
    }
    range_rows(b, tmin, tmax, lo, hi);
    b.ok_cancel();
  }
  const int r = show(c, d, "Instrumental resolution:");
  // parameter_defaults takes exactly four field numbers. W keeps index 2 here, the place where the
  // default 0.05 is written.
  const int four[4] = {f[0], f[1], f[2], f[3]};
  parameter_defaults(d, four);
  range_defaults(d, lo, hi);
  s.dialog_accepted = false;
  if (r != 1) return;
  for (int k = 0; k < 6; ++k)
    if (!real_of(d, f[k], *out[k])) return;
  if (!read_range(d, lo, hi, tmin, tmax)) return;
  // Set last, so that any unreadable field on the way leaves the flag false.
  s.dialog_accepted = true;
}

// Asks for the 2theta range alone. With a single heading line the boxes are items 3 and 5, which
// must match the starting values of lo and hi.
void dialog_box_irf_ireso_4(Cardomex& c, float& tmin, float& tmax) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.irf4_items;
  int lo = 3, hi = 5;
  if (d.empty()) {
    Builder b(d);
    b.line("Enter 2theta limits for IRF calculation:", true);
    range_rows(b, tmin, tmax, lo, hi);
    b.ok_cancel();
  }
  const int r = show(c, d, "Instrumental resolution:");
  range_defaults(d, lo, hi);
  s.dialog_accepted = false;
  if (r != 1) return;
  if (!read_range(d, lo, hi, tmin, tmax)) return;
  s.dialog_accepted = true;
}

void select_xy_line_value(Cardomex& c, char axis) {
  Dialog_State& s = c.dlg;
  s.dialog_accepted = false;
  const bool y = axis == 'Y';
  const Axis_Graduations& g = y ? c.gy : c.gx;
  // References into the state: reading the field below writes the chosen axis's line position
  // directly, and the check box its draw flag.
  float& position = y ? s.y_line_position : s.x_line_position;
  bool& draw = y ? s.draw_horizontal_line : s.draw_vertical_line;
  std::string lo = transf_variable_text_formate(g.axis_min);
  // The text before the lower limit has 15 characters, so a limit cut to 17 just fills the 32 to
  // which the whole label is cut below.
  if (lo.size() > 17) lo.resize(17);
  std::string label = std::string("Enter ") + (y ? "Y" : "X") + " value (" + lo + " - " +
                      transf_variable_text_formate(g.axis_max) + ") : ";
  if (label.size() > 32) label.resize(32);
  // A local list, built at each call, because the label shows the current axis limits.
  rwkit::DialogItems d;
  Builder b(d);
  const int f = b.field(trim(label), transf_variable_text_formate(position), 140);
  const int box = b.choice(rwkit::CHECK_BOX, y ? "Draw horizontal line" : "Draw vertical line", draw);
  b.ok_cancel();
  const int r = show(c, d, y ? "Draw horizontal line:" : "Draw vertical line:");
  default_text(d, f, "0.0");
  if (r != 1 || !real_of(d, f, position)) return;
  // Outside the axis the position is kept but the line is not changed.
  if (position < g.axis_min || position > g.axis_max) return;
  draw = ticked(d, box);
  s.dialog_accepted = true;
}

}  // namespace cardomex
