// The save dialogs: which columns go into a multicolumn or XYY file, the x
// range (and step) of a free-format or XY file, counts or counts per second.
#include <algorithm>
#include <cstdio>

#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

namespace {

// Heading, then per pattern its label and `boxes` check boxes, columns of
// 20; kept while the item count stays the same.
void column_dialog(Cardomex& c, rwkit::DialogItems& d, int boxes, const char* heading, const char* title,
                   std::vector<int>* x_columns, std::vector<int>& y_columns) {
  const int n = pattern_total(c);
  // One heading, a label and its boxes per pattern, and two buttons: with two boxes and three
  // patterns, 3 * 3 + 3 = 12 items. While the total stays the same, the ticks of the last opening
  // are kept.
  const std::size_t want = static_cast<std::size_t>((boxes + 1) * n + 3);
  if (d.size() != want) {
    Builder b(d);
    b.at(120, rwkit::STATIC_TEXT, heading, {.font = bold_font()});
    for (int i = 1; i <= n; ++i) {
      // Pattern 21 opens the second column at x = 198 and y = 22.
      const int x = 8 + ((i - 1) / 20) * 190, y = 22 + ((i - 1) % 20) * 12;
      b.set_y(y);
      std::string label = pattern_label(c, i);
      // Keeps the first 5 characters and at most 22 after them, 27 in all. The size test avoids an
      // unsigned subtraction below zero for labels shorter than 5.
      label = label.substr(0, 5 + std::min<std::size_t>(22, label.size() > 5 ? label.size() - 5 : 0));
      b.at(x, rwkit::STATIC_TEXT, label, {}, 110);
      for (int k = 0; k < boxes; ++k)
        b.at(x + 114 + 24 * k, rwkit::CHECK_BOX, "", {.state = c.pat[i - 1].trace_pattern ? 1 : 0}, 12);
    }
    // The buttons stand under the last column, below the longest one.
    const int foot = 22 + std::min(n, 20) * 12 + 6, last = 8 + ((n - 1) / 20) * 190;
    b.add(rwkit::OK_BUTTON, "OK", {}, last, foot);
    b.add(rwkit::CANCEL_BUTTON, "Cancel", {}, last + 56, foot);
  }
  c.dlg.dialog_accepted = false;
  if (show(c, d, title) != 1) return;
  c.dlg.dialog_accepted = true;
  // x_columns is null for the Y-only dialog. Both lists are reset to one 0 per pattern after OK
  // only, so Cancel leaves the caller's lists alone.
  if (x_columns) x_columns->assign(static_cast<std::size_t>(n), 0);
  y_columns.assign(static_cast<std::size_t>(n), 0);
  int ticks = 0;
  for (int i = 1; i <= n; ++i) {
    // With two boxes, pattern 1 has label 2 and boxes 3 and 4, and pattern 2 has label 5 and boxes
    // 6 and 7.
    const int first = 2 + (i - 1) * (boxes + 1) + 1;  // the label is item first - 1
    if (x_columns) {
      (*x_columns)[static_cast<std::size_t>(i - 1)] = ticked(d, first) ? 1 : 0;
      ticks += ticked(d, first) ? 1 : 0;
    }
    // Y is the last box of the row: the second of two, or, with a single box, first itself.
    y_columns[static_cast<std::size_t>(i - 1)] = ticked(d, first + boxes - 1) ? 1 : 0;
    ticks += ticked(d, first + boxes - 1) ? 1 : 0;
  }
  // OK without any tick counts as not accepted, so that no file is asked for without columns.
  if (ticks == 0) {
    say(c, "! No selected column ! ", "Cardomex message: ");
    c.dlg.dialog_accepted = false;
  }
}

// Fw.d; a number too wide for the w columns (times of flight of 1e4 and
// more in F10.5) takes the columns it needs, so that the field reads back.
std::string fixed_field(double v, int w, int d) {
  // write_F fills the field with asterisks when the number does not fit, as Fortran does.
  // 12345.678 with five decimals needs 11 characters, so for F10.5 the text is made again below
  // without a width limit.
  std::string s = fortran_io::write_F(v, w, d);
  if (s.find('*') == std::string::npos) return s;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  return buf;
}
// A number in fixed point, trailing blanks removed: its leading blanks stay.
std::string fixed(double v, int w, int d) { return ::text::rtrim(fixed_field(v, w, d), " "); }
// A field's text as typed, without its trailing blanks.
std::string typed(rwkit::DialogItems& d, int item) { return ::text::rtrim(box::text(d, item), " "); }
// A field left as it was shown keeps the full value its rounded text stands
// for; an edited one is read.
bool read_kept(rwkit::DialogItems& d, int item, const std::string& shown, float& v) {
  // v must hold the full value on entry, since it is left untouched here. A limit of 10.1234567 is
  // shown as 10.123457; reading that text back would move the limit slightly. Both sides are
  // trimmed because the shown text may have leading blanks.
  if (trim(box::text(d, item)) == trim(shown)) return true;
  return real_of(d, item, v);
}

}  // namespace

void save_colonnes_dialog_box(Cardomex& c, std::vector<int>& x_columns, std::vector<int>& y_columns) {
  column_dialog(c, c.dlg.multi_columns_items, 2, "X    Y", "Select X and Y columns to save:", &x_columns, y_columns);
}

void save_colonnes_yy_dialog_box(Cardomex& c, std::vector<int>& y_columns) {
  column_dialog(c, c.dlg.yy_columns_items, 1, "Y", "Select Y columns to save:", nullptr, y_columns);
}

// Asks for range, step and format of the file. The limits and step restart from the data at each
// opening, and dialog_accepted becomes true only after all range tests pass.
void dialog_box_2theta_limits(Cardomex& c, int& format_flag) {
  Dialog_State& s = c.dlg;
  // The selected pattern is forced into 1 to nb_patterns, and the size test on the next line
  // covers an empty pattern list.
  const int k = std::clamp(c.selected_pattern, 1, std::max(1, c.nb_patterns));
  const int npts = k <= static_cast<int>(c.pat.size()) ? c.pat[k - 1].nombre_de_points : 0;
  s.x_min_save = c.data_x_min, s.x_max_save = c.data_x_max;
  // n points span n - 1 intervals: 1001 points from 10 to 110 give a step of 0.1. With fewer than
  // two points the step is 0, which also avoids a division by zero.
  s.x_step_save = npts > 1 ? (c.data_x_max - c.data_x_min) / static_cast<float>(npts - 1) : 0.0f;
  rwkit::DialogItems d;
  Builder b(d);
  // These texts are kept to be compared with the fields after OK, so they must be exactly the ones
  // shown.
  const std::string lo_text = fixed(s.x_min_save, 12, 6), hi_text = fixed(s.x_max_save, 12, 6),
                    step_text = fixed(s.x_step_save, 12, 6);
  const int lo = b.field("2theta_min (" + fixed(c.data_x_min, 12, 6) + " deg.) : ", lo_text, 150);
  const int hi = b.field("2theta_max (" + fixed(c.data_x_max, 12, 6) + " deg.) : ", hi_text, 150);
  const int st = b.field("Step in 2theta (" + step_text + " deg.):", step_text, 150);
  const int own = b.choice(rwkit::RADIO_BUTTON, "Zandrovi/Cardomex format ", true);
  b.choice(rwkit::RADIO_BUTTON, "Checkcell format", false);
  b.ok_cancel();
  const int r = show(c, d, "Create INSTRM_0 file:");
  // An emptied field becomes 0.0, which read_kept then takes as an edit unless 0 was shown.
  for (int f : {lo, hi, st}) default_text(d, f, "0.0");
  s.dialog_accepted = false;
  if (r != 1) return;
  if (!read_kept(d, lo, lo_text, s.x_min_save) || !read_kept(d, hi, hi_text, s.x_max_save) ||
      !read_kept(d, st, step_text, s.x_step_save))
    return;
  // 1 for the first format, 0 for Checkcell. It is set before the range tests, so it may change
  // even when the range is refused.
  format_flag = ticked(d, own) ? 1 : 0;
  const std::string tmin = typed(d, lo), tmax = typed(d, hi);
  std::string why;
  // The first test that fails gives the message, with the limit as typed. Both ends may pass the
  // data by one step: for data ending at 110 with step 0.1, an upper limit of 110.05 is accepted
  // and 110.2 is refused.
  if (s.x_min_save > s.x_max_save) why = "!! 2theta_min > 2theta_max !!";
  else if (s.x_min_save < c.data_x_min - s.x_step_save) why = " !! 2theta_min < " + tmin + " !!";
  else if (s.x_min_save > c.data_x_max) why = " !! 2theta_min > " + tmin + " !!";
  else if (s.x_max_save > c.data_x_max + s.x_step_save) why = " !! 2theta_max > " + tmax + " !!";
  if (!why.empty()) return say(c, why, "Cardomex message: ");
  s.dialog_accepted = true;
}

void dialog_box_2theta_limits_xy(Cardomex& c, int& write_header, int& save_esd) {
  Dialog_State& s = c.dlg;
  // Unlike dialog_box_2theta_limits, this one keeps the range of the last save. It takes the data
  // range only when both limits are below 1e-6, as when nothing was set yet.
  if (s.x_min_save < 1e-6f && s.x_max_save < 1e-6f) s.x_min_save = c.data_x_min, s.x_max_save = c.data_x_max;
  const bool two_theta = ::text::rtrim(c.x_legend, " ") == "2 Theta (deg.)";
  std::string lo_label, hi_label;
  if (two_theta) {
    // fixed_field can return more than ten characters; the cut bounds the caption's length.
    lo_label = "2Theta_min (" + fixed_field(c.data_x_min, 10, 5).substr(0, 20) + " deg.) : ";
    hi_label = "2Theta_max (" + fixed_field(c.data_x_max, 10, 5).substr(0, 20) + " deg.) : ";
  } else {
    lo_label = "X_min (" + fixed_field(c.data_x_min, 10, 5).substr(0, 25) + " : ";
    hi_label = "X_max (" + fixed_field(c.data_x_max, 10, 5).substr(0, 25) + " : ";
  }
  rwkit::DialogItems d;
  Builder b(d);
  const std::string lo_text = fixed_field(s.x_min_save, 10, 5), hi_text = fixed_field(s.x_max_save, 10, 5);
  const int lo = b.field(lo_label, lo_text, 150);
  const int hi = b.field(hi_label, hi_text, 150);
  const int header = b.choice(rwkit::CHECK_BOX, "Write header ", true);
  const int esd = b.choice(rwkit::CHECK_BOX, "Save esd's", false);  // not ticked at any opening
  b.ok_cancel();
  const int r = show(c, d, "Save data as XY file in a selected X range:");
  for (int f : {lo, hi}) default_text(d, f, "0.0");
  s.dialog_accepted = false;
  if (r != 1) return;
  // Reading stops at the first bad field, before the caller's two flags are touched.
  if (!read_kept(d, lo, lo_text, s.x_min_save) || !read_kept(d, hi, hi_text, s.x_max_save)) return;
  write_header = ticked(d, header) ? 1 : 0;
  save_esd = ticked(d, esd) ? 1 : 0;
  const std::string tmin = typed(d, lo);
  std::string why;
  // The order of the limits is tested first; then the lower one must lie within the data, here
  // without the tolerance of one step.
  if (s.x_min_save > s.x_max_save) why = "!! 2theta_min > 2theta_max !!";
  else if (s.x_min_save < c.data_x_min) why = " !! 2theta_min < " + tmin + " !!";
  else if (s.x_min_save > c.data_x_max) why = " !! 2theta_min > " + tmin + " !!";
  if (!why.empty()) return say(c, why, "Cardomex message: ");
  s.dialog_accepted = true;
}

// cps is both input and output: any non-zero value opens on counts per second, and OK returns 0 or
// 1. On Cancel it stays unchanged.
void dialog_box_cps(Cardomex& c, int& cps, const std::string& title) {
  rwkit::DialogItems d;
  Builder b(d);
  b.choice(rwkit::RADIO_BUTTON, "Countings", cps == 0);
  const int per_second = b.choice(rwkit::RADIO_BUTTON, "Counts per second", cps != 0);
  b.ok_cancel();
  c.dlg.dialog_accepted = false;
  if (show(c, d, ::text::rtrim(title, " ")) != 1) return;
  c.dlg.dialog_accepted = true;
  cps = ticked(d, per_second) ? 1 : 0;
}

}  // namespace cardomex
