// The zoom dialog: the plot window and the graduations of both axes.
#include <cmath>

#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

using namespace box;

namespace {

// Lets the user set the plot window, the graduations and the minor intervals of both axes, then
// redraws. The rows are built in a fixed order and the answers are found again by counting items
// from the first field of each axis, so layout and reading must change together. Values go into
// the shared state one by one, X before Y, and a bad entry ends the reading with a message in
// nearly every case. The zoom is switched on only when both axes have been accepted.
std::string limit_label(const char* word, float extremum) {
  std::string t = transf_variable_text_formate(extremum);
  if (t.size() > 26) t.resize(26);
  std::string s = std::string(word) + " (" + t + ") : ";
  // A number of 26 characters makes 6 + 26 + 4 = 36 in all, and the cut to 32 takes off exactly
  // the closing ") : ".
  if (s.size() > 32) s.resize(32);
  return trim(s);
}

// Rows of the dialog: label, field, Auto box; the field's number.
struct Rows {
  Builder& b;
  // Each row adds three items and returns the number of the middle one. With f as the field, its
  // Auto box is f + 1 and the field of the next row f + 3, which is what take_axis counts on.
  int add(const std::string& label, const std::string& value, bool box, int length = 16) {
    b.at(8, rwkit::STATIC_TEXT, label, {}, 130);
    const int f = b.at(142, rwkit::EDIT_TEXT, value, {.length = length}, 70);
    b.at(220, rwkit::CHECK_BOX, "", {.state = box ? 1 : 0}, 12);
    b.next_row();
    return f;
  }
};

// Reads one field at a time and shows a message on failure. stop returns false so that it can end
// a condition or a return; whole given a null text fails silently.
struct Taking {
  Cardomex& c;
  rwkit::DialogItems& d;
  bool stop(const char* text) {
    say(c, text, "Cardomex message:");
    return false;
  }
  bool real(int f, float& v, const char* text) { return real_of(d, f, v) || stop(text); }
  bool whole(int f, int& v, const char* text) { return int_of(d, f, v) || (text ? stop(text) : false); }
};

// Steps of one axis: limits, interval count, first and last graduation.
bool take_axis(Taking& t, int f, Axis_Graduations& g, float& lo, float& hi, float& typed_lo, float& typed_hi,
               bool& auto_lo, bool& auto_hi, char axis) {
  const bool x = axis == 'X';
  // a step that stops stores nothing, its box neither
  if (!t.real(f, lo, x ? " ! Erroneous value for Xmin !" : " ! Erroneous value for Ymin !")) return false;
  // The limit has to be readable even with its Auto box ticked; the box is only recorded here.
  auto_lo = ticked(t.d, f + 1);
  // The typed limit is kept apart because a graduation may widen lo further down: with Xmin 10 and
  // a first graduation of 5, lo becomes 5 while the dialog will show 10 again.
  typed_lo = lo;
  if (!t.real(f + 3, hi, x ? " ! Erroneous value for Xmax !" : " ! Erroneous value for Ymax !")) return false;
  auto_hi = ticked(t.d, f + 4);
  typed_hi = hi;
  // Fields of the interval count and of the first and last graduation. The X axis starts at item
  // 3, which puts them at 9, 12 and 15, and the Y axis starts at 18.
  const int fi = f + 6, ff = f + 9, fl = f + 12;
  const char* bad_count = x ? " ! Erroneous value for the number of X intervals" : " ! Erroneous value for the number of Y intervals !";
  // the count read again for given graduations
  const bool both_given = !ticked(t.d, ff + 1) && !ticked(t.d, fl + 1);
  const char* bad_again = x || both_given ? (x ? " ! Erroneous value for the number of X intervals !"
                                               : " ! Erroneous value for the number of Y intervals !")
                                          : " ! Erroneous value for the number of Y intervals";
  if (ticked(t.d, fi + 1)) g.intervals = 0;
  else if (!t.whole(fi, g.intervals, bad_count)) return false;
  // A typed 0 means the same as the Auto box.
  g.automatic = g.intervals == 0;
  if (ticked(t.d, ff + 1)) {
    g.auto_first = true, g.first = 0;
  } else {
    if (!t.real(ff, g.first, x ? " ! Erroneous value for the first X graduation !" : " ! Erroneous value for the first Y graduation !"))
      return false;
    g.auto_first = false;
    lo = std::min(lo, g.first);
  }
  if (ticked(t.d, fl + 1)) {
    g.auto_last = true, g.last = 0;
  } else {
    if (!t.real(fl, g.last, x ? " ! Erroneous value for the last X graduation !" : " ! Erroneous value for the last Y graduation !"))
      return false;
    g.auto_last = false;
    hi = std::max(hi, g.last);
  }
  if (!g.auto_first && !g.auto_last) {
    // Tested after both graduations have widened the limits, so the span used below is the final
    // one.
    if (g.last < g.first)
      return t.stop(x ? " ! Warning: last X graduation < first X graduation !" : " ! Warning: last Y graduation < first Y graduation !");
    // The smallest distance allowed between the two graduations, as a share of the span: over a
    // span of 100 it is 1 on X but 0.01 on Y.
    const float share = x ? 0.01f : 0.0001f;
    if (std::fabs(g.last - g.first) < share * std::fabs(hi - lo))
      return t.stop(x ? " ! Warning: First and last X graduations are identical !" : " ! First and last Y graduations are identical !");
  }
  // One given graduation is enough to need a real count, so the field is read even if its Auto box
  // had set the count to 0. If it holds 0, 5 intervals are used.
  if (!g.auto_first || !g.auto_last) {
    // with both X graduations given an unreadable count stops without a word
    if (!t.whole(fi, g.intervals, x && !g.auto_first && !g.auto_last ? nullptr : bad_again)) return false;
    if (g.intervals == 0) g.intervals = 5;
    g.automatic = false;
  }
  return true;
}

}  // namespace

void new_dialog_box_zoom(Cardomex& c) {
  Dialog_State& s = c.dlg;
  // Until the dialog has been accepted once, its fields show the zoom limits in force; afterwards
  // they show what was typed.
  if (!s.zoom_typed) s.typed_xmin = c.zoom_xmin, s.typed_xmax = c.zoom_xmax, s.typed_ymin = c.zoom_ymin, s.typed_ymax = c.zoom_ymax;
  const auto T = [](double v) { return transf_variable_text_formate(v); };
  rwkit::DialogItems d;
  Builder b(d);
  b.at(216, rwkit::STATIC_TEXT, "Auto");
  b.next_row(12);
  Rows rows{b};
  const Axis_Graduations &gx = c.gx, &gy = c.gy;
  // Five rows per axis in the order take_axis expects: both limits, the count, then the first and
  // last graduation.
  const int xmin = rows.add(limit_label("Xmin", c.data_x_min), T(s.typed_xmin), s.auto_xmin);
  rows.add(limit_label("Xmax", c.data_x_max), T(s.typed_xmax), s.auto_xmax);
  rows.add("Number of major X intervals:", std::to_string(gx.intervals), gx.automatic);
  rows.add("First X graduation:", T(gx.first), gx.auto_first);
  rows.add("Last X graduation:", T(gx.last), gx.auto_last);
  const int ymin = rows.add(limit_label("Ymin", c.data_y_min), T(s.typed_ymin), s.auto_ymin);
  rows.add(limit_label("Ymax", c.data_y_max), T(s.typed_ymax), s.auto_ymax);
  rows.add("Number of major Y intervals:", std::to_string(gy.intervals), gy.automatic);
  rows.add("First Y graduation:", T(gy.first), gy.auto_first);
  rows.add("Last Y graduation:", T(gy.last), gy.auto_last);
  const int nx = rows.add("Number of minor X intervals:", std::to_string(gx.minor_intervals), gx.extra_minor, 32);
  const int ny = rows.add("Number of minor Y intervals:", std::to_string(gy.minor_intervals), gy.extra_minor, 32);
  b.ok_cancel();
  std::vector<std::string> shown;
  // The opening texts of the four limits are saved before the dialog runs, to serve as their
  // defaults afterwards.
  for (int f : {xmin, xmin + 3, ymin, ymin + 3}) shown.push_back(text(d, f));
  const int r = show(c, d, "Select plot extrema and graduations:");
  int k = 0;
  for (int f : {xmin, xmin + 3, ymin, ymin + 3}) default_text(d, f, shown[static_cast<std::size_t>(k++)]);
  // Switched off before the answer is looked at, so a cancel or a stop leaves the zoom off.
  c.zoom_on = false;
  if (r != 1) return;
  Taking t{c, d};
  // each value is stored as it is taken; a stop keeps those taken before
  s.zoom_typed = true;
  if (!take_axis(t, xmin, c.gx, c.zoom_xmin, c.zoom_xmax, s.typed_xmin, s.typed_xmax, s.auto_xmin, s.auto_xmax, 'X'))
    return;
  // A stop here leaves the new X values stored, without a log or a redraw.
  if (!take_axis(t, ymin, c.gy, c.zoom_ymin, c.zoom_ymax, s.typed_ymin, s.typed_ymax, s.auto_ymin, s.auto_ymax, 'Y'))
    return;
  for (auto [f, g] : {std::pair{nx, &c.gx}, std::pair{ny, &c.gy}}) {
    float v = 1;
    // These counts never stop the dialog: decimals are dropped and the result is at least 1, so
    // 4.7 gives 4, and 0.5 or an unreadable text gives 1.
    g->minor_intervals = real_of(d, f, v) ? std::max(1, static_cast<int>(v)) : 1;
    g->extra_minor = ticked(d, f + 1);
  }
  log(c, labelled(10, "X:", {c.zoom_xmin, c.zoom_xmax}));
  log(c, labelled(10, "Y:", {c.zoom_ymin, c.zoom_ymax}));
  log(c, "          . Number of X major intervals:" + fortran_io::write_I(c.gx.intervals, 4));
  log(c, "          . Number of Y major intervals:" + fortran_io::write_I(c.gy.intervals, 4));
  log(c, "          . Number of X minor intervals:" + fortran_io::write_I(c.gx.minor_intervals, 4));
  log(c, "          . Number of Y minor intervals:" + fortran_io::write_I(c.gy.minor_intervals, 4));
  log(c, std::string("          . Extra X minor tics         : ") + (c.gx.extra_minor ? "1" : "0"));
  log(c, std::string("          . Extra Y minor tics         : ") + (c.gy.extra_minor ? "1" : "0"));
  // Set before the redraw, once nothing can stop the dialog any more.
  c.zoom_on = true;
  dessin(c);
}

}  // namespace cardomex
