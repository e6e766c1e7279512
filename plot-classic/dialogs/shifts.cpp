// The zero shift of 2theta data, the staircase shifts and the offsets of
// the patterns; the point values change in place.
#include <cmath>

#include "plot-classic/calc/calc.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

using namespace box;

// Moves the points of the patterns in place, in three ways: a zero shift subtracted from 2theta
// values, a staircase that grows with the pattern number, and a plain offset. Each dialog reads
// its numbers into the shared state and goes on to the points only once they have all been read,
// then logs the values. The zero-shift and staircase dialogs end with a redraw, while the offset
// dialog reports through dialog_accepted. No copy of the unshifted values is kept here, so a
// second OK works on points that have already moved.
void shift_calc(Cardomex& c, char axis, float step) {
  if (axis != 'X' && axis != 'Y') return;
  for (int k = 2; k <= pattern_total(c); ++k) {
    Pattern& p = c.pat[k - 1];
    if (!p.trace_pattern) continue;
    auto& v = axis == 'X' ? p.X : p.Y;
    // The factor is the pattern's number less one, and hidden patterns still count: with a step of
    // 10 and pattern 3 hidden, pattern 2 moves by 10 and pattern 4 by 30.
    for (int i = 0; i < p.nombre_de_points; ++i) v[i] += static_cast<float>(k - 1) * step;
  }
}

// j counts from 1. There is no test for a drawn pattern here; the loop in dialog_box_offsets makes
// it before calling.
void offset_calc(Cardomex& c, char axis, float offset, int j) {
  if (axis != 'X' && axis != 'Y') return;
  Pattern& p = c.pat[j - 1];
  auto& v = axis == 'X' ? p.X : p.Y;
  for (int i = 0; i < p.nombre_de_points; ++i) v[i] += offset;
}

void dialog_box_zero_shifts(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  const int f1 = b.field("Constant zero shift (z1):", transf_variable_text_formate(s.zero_shift_z1), 140, {.length = 16},
                         rwkit::EDIT_TEXT, true);
  const int f2 = b.field("Cos(Theta) dependent shift (z2):", transf_variable_text_formate(s.zero_shift_z2), 140,
                         {.length = 16}, rwkit::EDIT_TEXT, true);
  const int f3 = b.field("Sin(Theta) dependent shift (z3):", transf_variable_text_formate(s.zero_shift_z3), 140,
                         {.length = 16}, rwkit::EDIT_TEXT, true);
  b.ok_cancel();
  if (show(c, d, "Enter 2theta zero shift values:") != 1) return;
  for (int f : {f1, f2, f3}) default_text(d, f, "0.0");
  // The reads run from left to right and end at the first failure, before any point is changed.
  if (!real_of(d, f1, s.zero_shift_z1) || !real_of(d, f2, s.zero_shift_z2) || !real_of(d, f3, s.zero_shift_z3)) return;
  // Only 2theta values are corrected, in hidden patterns too; the log and the redraw follow for
  // the other x spaces as well. The shift is worked out afresh for each point from its own X.
  if (c.x_is_2theta) {
    for (int k = 1; k <= pattern_total(c); ++k) {
      Pattern& p = c.pat[k - 1];
      for (int j = 0; j < p.nombre_de_points; ++j) {
        float shift = 0;
        decalage_angulaire(c, p.X[j], shift);
        p.X[j] -= shift;
      }
    }
  }
  log(c, labelled(18, "Constant 2theta zero shift:", {s.zero_shift_z1}));
  log(c, labelled(18, "Cos(Theta) zero shift:", {s.zero_shift_z2}));
  log(c, labelled(18, "Sin(Theta) zero shift:", {s.zero_shift_z3}));
  dessin(c);
}

void dialog_box_shifts(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems d;
  Builder b(d);
  const int fx = b.field("X shift:", transf_variable_text_formate(c.shift_x), 60, {.length = 16}, rwkit::EDIT_TEXT, true);
  const int fy = b.field("Y shift:", transf_variable_text_formate(c.shift_y), 60, {.length = 16}, rwkit::EDIT_TEXT, true);
  b.ok_cancel();
  if (show(c, d, "Enter X and Y shift values:") != 1) {
    s.x_shift_applied = s.y_shift_applied = false;
    return;
  }
  default_text(d, fx, "0.0");
  default_text(d, fy, "0.0");
  if (!real_of(d, fx, c.shift_x) || !real_of(d, fy, c.shift_y)) return;
  // Successive shifts add up, as the points do: 5 and then 3 give a total of 8, and pattern 2 has
  // moved by 8.
  s.total_shift_x += c.shift_x;
  s.total_shift_y += c.shift_y;
  // The comma keeps the flag under the same test, so it is raised only when the shift is larger
  // than 1e-6 in size.
  if (std::fabs(c.shift_x) > 1e-6f) shift_calc(c, 'X', c.shift_x), s.x_shift_applied = true;
  if (std::fabs(c.shift_y) > 1e-6f) shift_calc(c, 'Y', c.shift_y), s.y_shift_applied = true;
  log(c, labelled(18, "X:", {c.shift_x}));
  log(c, labelled(18, "Y:", {c.shift_y}));
  dessin(c);
}

void dialog_box_offsets(Cardomex& c, int pattern) {
  Dialog_State& s = c.dlg;
  const bool common = s.same_for_all;
  // These are references, so the numbers read below go straight into the common offset or into the
  // pattern's own one.
  float& ox = common ? c.offset_x : per_pattern(s.offset_x, pattern);
  float& oy = common ? c.offset_y : per_pattern(s.offset_y, pattern);
  rwkit::DialogItems d;
  Builder b(d);
  const int fx = b.field("X offset:", transf_variable_text_formate(ox), 60, {.length = 16}, rwkit::EDIT_TEXT, true);
  const int fy = b.field("Y offset:", transf_variable_text_formate(oy), 60, {.length = 16}, rwkit::EDIT_TEXT, true);
  b.ok_cancel();
  const std::string title = common ? "Same offset values for all curves:" : ::text::rtrim(pattern_label(c, pattern), " ");
  const int r = show(c, d, title);
  if (common) default_text(d, fx, "0.0"), default_text(d, fy, "0.0");
  s.dialog_accepted = false;
  if (r != 1) return;
  if (!real_of(d, fx, ox) || !real_of(d, fy, oy)) return;
  if (common) {
    for (int i = 1; i <= pattern_total(c); ++i) {
      // A hidden pattern gets the offset stored but its points stay. An offset of 1e-6 or less in
      // size leaves the stored one as it was.
      if (std::fabs(ox) > 1e-6f) {
        per_pattern(s.offset_x, i) = ox;
        if (c.pat[i - 1].trace_pattern) offset_calc(c, 'X', ox, i);
      }
      if (std::fabs(oy) > 1e-6f) {
        per_pattern(s.offset_y, i) = oy;
        if (c.pat[i - 1].trace_pattern) offset_calc(c, 'Y', oy, i);
      }
    }
  } else {
    per_pattern(s.total_offset_X, pattern) += ox;
    per_pattern(s.total_offset_Y, pattern) += oy;
    log(c, "     . " + title);
  }
  log(c, labelled(18, "X:", {ox}));
  log(c, labelled(18, "Y:", {oy}));
  s.dialog_accepted = true;
}

}  // namespace cardomex
