// Plot window, frame, graduations, grid, legend texts, written graduations
// and the tic rows of a profile plot.
#include <algorithm>

#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"
#include "plot-classic/readers/readers.h"

namespace cardomex {

using namespace box;

// Called for a scroll bar with its item number, from 1. The bar's position is written into the
// item that follows it, so a value text must come directly after its bar, as bar_row arranges.
int horiz_scroll_proc(int dialog, rwkit::DialogItems& items, int item) {
  const int p = items[static_cast<std::size_t>(item - 1)].options.state;
  rwkit::update_dialog_item_s(dialog, items, item + 1, fortran_io::write_I(p, 4) + " ");
  rwkit::update_dialog_item(dialog, items, item);
  return 1;
}

void dialog_box_focus(Cardomex& c) {
  // The labels quote the limits of the data as a reminder, while the fields start from the current
  // zoom.
  const std::string tlo = transf_variable_text_formate(c.data_x_min), thi = transf_variable_text_formate(c.data_x_max);
  rwkit::DialogItems d;
  Builder b(d);
  const int lo = b.field("Xmin (" + tlo + ") : ", transf_variable_text_formate(c.zoom_xmin), 100);
  const int hi = b.field("Xmax (" + thi + ") : ", transf_variable_text_formate(c.zoom_xmax), 100);
  b.ok_cancel();
  const int r = show(c, d, "Select X plot extrema:");
  default_text(d, lo, "0.0");
  default_text(d, hi, "0.0");
  // Cleared before the answer is looked at, so Cancel switches the focus off.
  c.focus_active = false;
  if (r != 1) return;
  c.focus_active = true;
  if (!real_of(d, lo, c.zoom_xmin) || !real_of(d, hi, c.zoom_xmax)) return;
  // The typed limits are checked against the data limits first, since the y range, the log and the
  // drawing below all use them.
  test_min_max(c.zoom_xmin, c.zoom_xmax, c.data_x_min, c.data_x_max);
  if (c.rietveld_plot && c.prf_main_program) position_y3y4(c);
  calcul_yextrema_range(c);
  log(c, labelled(18, "X:", {c.zoom_xmin, c.zoom_xmax}));
  dessin(c);
}

void dialog_box_frame_width(Cardomex& c) {
  rwkit::DialogItems d;
  Builder b(d);
  ItemOptions heading;
  heading.font = bold_font();
  b.at(8, rwkit::STATIC_TEXT, "Frame width [0.2-0.8]:", heading, 100);
  // The field carries the same 0.2 to 0.8 range that is tested again after reading.
  const int f = b.at(112, rwkit::EDIT_REAL, transf_variable_text_formate(c.frame_width),
                     {.minimum = 0.2, .maximum = 0.8, .step = 0.01, .form = "(f4.2)"});
  b.ok_cancel();
  const int r = show(c, d, "");
  default_text(d, f, "0.0");
  // Nothing is drawn here; the caller learns from this flag whether a width was accepted.
  c.dlg.dialog_accepted = false;
  float w = 0;
  if (r == 1) {
    if (!real_of(d, f, w)) return;
    if (w >= 0.2f && w <= 0.8f) {
      c.frame_fraction = c.frame_width = w;
      // The frame is centred on 0.5: a width of 0.6 puts its sides at 0.2 and 0.8.
      c.frame_left = 0.5f - 0.5f * w, c.frame_right = 0.5f + 0.5f * w;
    }
    c.dlg.dialog_accepted = true;
  }
  // Keeps the Y legend 0.08 left of the frame without going below 0: a left side at 0.2 gives
  // 0.12. This and the log line also run after Cancel, with the width in force.
  c.y_legend_pos[0] = std::max(0.0f, c.frame_left - 0.08f);
  log(c, "     . frame width = " + fortran_io::write_F(c.frame_fraction, 6, 3));
}

namespace {

// One scroll bar of the frame dialog: its label, its log text, and the kind and axis that lead
// bar_value to the setting behind it.
struct Bar {
  const char* label;
  const char* log;
  int kind;  // 0 the frame line, 1 major thickness, 2 minor thickness, 3 major length, 4 minor length
  bool x;
};

// Returns a reference, so the same lookup serves to fill the bars, store the answers and write the
// log. Kind 3 with x false is c.gy.major_length; kind 0, like any unlisted kind, is the frame
// line, whatever the axis.
int& bar_value(Cardomex& c, const Bar& b) {
  Axis_Graduations& g = b.x ? c.gx : c.gy;
  switch (b.kind) {
    case 1: return g.major_thickness;
    case 2: return g.minor_thickness;
    case 3: return g.major_length;
    case 4: return g.minor_length;
    default: return c.frame_line_thickness;
  }
}

// The order here is the order of the rows and of the log lines.
const Bar frame_bars[9] = {{"Frame line thickness:", "Frame line thickness   : ", 0, true},
                           {"Major X tics thickness:", "Major X tics thickness : ", 1, true},
                           {"Major Y tics thickness:", "Major Y tics thickness : ", 1, false},
                           {"Minor X tics thickness:", "Minor X tics thickness : ", 2, true},
                           {"Minor Y tics thickness:", "Minor Y tics thickness : ", 2, false},
                           {"Major X tics length:", "Major X tics length    : ", 3, true},
                           {"Major Y tics length:", "Major Y tics length    : ", 3, false},
                           {"Minor X tics length:", "Minor X tics length    : ", 4, true},
                           {"Minor Y tics length:", "Minor Y tics length    : ", 4, false}};

// A label, a scroll bar and the text of its value on one row; the bar's number.
int bar_row(Builder& b, const std::string& label, int value, int maximum) {
  // Adds three items on one row and returns the number of the middle one, by which the caller
  // later finds the bar's position.
  b.at(8, rwkit::STATIC_TEXT, label, {}, 110);
  const int n = b.at(122, rwkit::HORIZ_SCROLL_BAR, "",
                     {.state = value, .minimum = 0, .maximum = double(maximum), .step = 1, .callback = horiz_scroll_proc},
                     100);
  // Must stay the item right after the bar, because horiz_scroll_proc rewrites item + 1.
  b.at(228, rwkit::STATIC_TEXT, transf_variable_text_formate(value), {}, 30);
  b.next_row();
  return n;
}

}  // namespace

void dialog_box_frame_features(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  int bars[9];
  for (int k = 0; k < 9; ++k) bars[k] = bar_row(b, frame_bars[k].label, bar_value(c, frame_bars[k]), 9);
  // Pointers to the four side flags, in the same order as the check-box labels and the log texts;
  // the three lists must change together.
  bool* sides[4] = {&s.draw_down_x_line, &s.draw_up_x_line, &s.draw_left_y_line, &s.draw_right_y_line};
  const char* side_labels[4] = {"Draw down X line", "Draw up X line", "Draw left Y line", "Draw right Y line"};
  int boxes[4];
  for (int k = 0; k < 4; ++k) boxes[k] = b.choice(rwkit::CHECK_BOX, side_labels[k], *sides[k]);
  b.ok_cancel();
  s.dialog_accepted = false;
  if (show(c, d, "Select frame features:") == 1) {
    s.dialog_accepted = true;
    // Item numbers count from 1, hence the - 1. The settings are touched only here, after OK.
    for (int k = 0; k < 9; ++k) bar_value(c, frame_bars[k]) = d[static_cast<std::size_t>(bars[k] - 1)].options.state;
    for (int k = 0; k < 4; ++k) *sides[k] = ticked(d, boxes[k]);
  }
  // Reached after Cancel as well, when the lines list the unchanged values.
  if (!c.log_window_on) return;
  log(c, "> New frame features:");
  for (const Bar& bar : frame_bars) log(c, std::string("     ") + bar.log + fortran_io::write_I(bar_value(c, bar), 4));
  const char* side_logs[4] = {"Draw down  X line    : ", "Draw up    X line    : ", "Draw left  Y line    : ",
                              "Draw right Y line    : "};
  for (int k = 0; k < 4; ++k) log(c, std::string("     ") + side_logs[k] + (*sides[k] ? "yes" : "no"));
}

void dialog_box_graduations(Cardomex& c) {
  rwkit::DialogItems d;
  Builder b(d);
  // Position 0 of a major bar stands for automatic intervals, so an automatic axis opens at 0
  // whatever count it holds.
  const int mx = bar_row(b, "Number of major X intervals:", c.gx.automatic ? 0 : c.gx.intervals, 10);
  const int my = bar_row(b, "Number of major Y intervals:", c.gy.automatic ? 0 : c.gy.intervals, 10);
  const int nx = bar_row(b, "Number of minor X intervals:", c.gx.minor_intervals, 10);
  const int ny = bar_row(b, "Number of minor Y intervals:", c.gy.minor_intervals, 10);
  b.ok_cancel();
  // Captures the items by reference, so it reads the positions as the dialog left them.
  const auto pos = [&](int item) { return d[static_cast<std::size_t>(item - 1)].options.state; };
  if (show(c, d, "Select numbers of X and Y graduations:") == 1) {
    c.gx.intervals = pos(mx), c.gy.intervals = pos(my);
    c.gx.minor_intervals = pos(nx), c.gy.minor_intervals = pos(ny);
    // The reverse of the opening rule: 5 gives five fixed intervals, 0 makes the axis automatic
    // again. The minor counts have no such meaning and are stored as they are.
    c.gx.automatic = c.gx.intervals == 0;
    c.gy.automatic = c.gy.intervals == 0;
    dessin(c);
  }
  // an automatic axis counts 0 intervals, whatever its drawing found
  log(c, "> Number of major X and Y intervals: " + fortran_io::write_I(c.gx.automatic ? 0 : c.gx.intervals, 3) +
             fortran_io::write_I(c.gy.automatic ? 0 : c.gy.intervals, 3));
  log(c, "> Number of minor X and Y intervals: " + fortran_io::write_I(c.gx.minor_intervals, 3) +
             fortran_io::write_I(c.gy.minor_intervals, 3));
}

void dialog_box_grille(Cardomex& c) {
  // Kept between openings: the current grid flags set the ticks only when the array is first
  // built.
  rwkit::DialogItems& d = c.dlg.grid_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::CHECK_BOX, "X Grid", c.gx.grid);
    b.choice(rwkit::CHECK_BOX, "Y Grid", c.gy.grid);
    b.ok_cancel();
  }
  if (show(c, d, "- Plot Grid -") != 1) return;
  // Items 1 and 2 are the X and Y boxes in the order they were added.
  c.gx.grid = ticked(d, 1);
  c.gy.grid = ticked(d, 2);
  dessin(c);
}

void dialog_box_legende(Cardomex& c) {
  rwkit::DialogItems d;
  Builder b(d);
  const int x = b.field("X legend:", c.x_legend, 60, {.length = 256});
  const int y = b.field("Y legend:", c.y_legend, 60, {.length = 256});
  const int t = b.field("Main title:", c.title, 60, {.length = 256});
  // Widens the text fields, so it has to follow the three calls that create them.
  for (auto& it : d)
    if (it.kind == rwkit::EDIT_TEXT) it.width = 200;
  b.ok_cancel();
  // The caller's sign that new texts were accepted; this dialog does not redraw the plot.
  c.dlg.legend_entered = false;
  if (show(c, d, "Enter plot legend:") != 1) return;
  c.dlg.legend_entered = true;
  // Removes trailing spaces only, so leading ones survive; a text made of spaces becomes empty and
  // clears that legend.
  const auto rtrim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  c.x_legend = rtrim(text(d, x));
  c.y_legend = rtrim(text(d, y));
  c.title = rtrim(text(d, t));
  c.legends_changed = true;
  log(c, "          . legend on X: " + c.x_legend);
  log(c, "          . legend on Y: " + c.y_legend);
  log(c, "          . main legend: " + c.title);
}

void dialog_box_write_grad(Cardomex& c) {
  rwkit::DialogItems& d = c.dlg.write_grad_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::CHECK_BOX, "Write X graduations", true);
    b.choice(rwkit::CHECK_BOX, "Write Y graduations", true);
    b.ok_cancel();
  }
  if (show(c, d, "- Write graduations -") != 1) return;
  // Both flags change only after OK, and the plot is then redrawn at once.
  c.write_x_graduations = ticked(d, 1);
  c.write_y_graduations = ticked(d, 2);
  dessin(c);
}

void dialog_box_tics_positions(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  const int f1 = b.field("Tics shift (for phase #1):", transf_variable_text_formate(s.tics_shift), 120, {.length = 16},
                         rwkit::EDIT_TEXT, true);
  const int f2 =
      b.field("Tics interval:", transf_variable_text_formate(s.tics_interval), 120, {.length = 16}, rwkit::EDIT_TEXT, true);
  const int f3 = b.field("Prf diff. shift:", transf_variable_text_formate(s.prf_diff_shift), 120, {.length = 16},
                         rwkit::EDIT_TEXT, true);
  b.ok_cancel();
  if (show(c, d, "Enter tics and diff. position criteria:") != 1) return;
  for (int f : {f1, f2, f3}) default_text(d, f, "0.0");
  // Read into a local first, so that an unreadable or zero shift leaves the stored one untouched.
  float shift = 0;
  if (!real_of(d, f1, shift)) return;
  if (shift == 0.0f) {  // the tic rows would have no position: the shift is refused
    say(c, "! The tics shift must not be 0 !", "Cardomex message:");
    return;
  }
  s.tics_shift = shift;
  // Unlike the shift, these two may be 0. A field that cannot be read ends the dialog before the
  // log and the redraw.
  if (!real_of(d, f2, s.tics_interval) || !real_of(d, f3, s.prf_diff_shift)) return;
  // Brings each label to 26 characters, the length of "Tics shift (for phase #1):", so the logged
  // values line up; "Tics interval:" gets 12 spaces.
  const auto pad = [](std::string t) {
    t.resize(26, ' ');
    return t;
  };
  log(c, labelled(18, pad("Tics shift (for phase #1):"), {s.tics_shift}));
  log(c, labelled(18, pad("Tics interval:"), {s.tics_interval}));
  log(c, labelled(18, pad("Diff. shift coef.:"), {s.prf_diff_shift}));
  // The positions are updated before the redraw, so that the plot shows the new values.
  position_y3y4(c);
  dessin(c);
}

}  // namespace cardomex
