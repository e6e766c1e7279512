// The points of the linear fit, the step of the 3-D lines and the page
// orientation of the exports.
#include <algorithm>

#include "lib/maths/strings/text_helpers.h"

#include "plot-classic/calc/calc.h"
#include "plot-classic/dialogs/box_tools.h"

namespace cardomex {

using namespace box;

// The buttons carry their own numbers, 3 and 4, which show returns. Any result other than 3 gives
// the answer 0, so closing the window counts as No.
void fit_all_points_dialog_box(Cardomex& c, int& answer) {
  rwkit::DialogItems d;
  Builder b(d);
  b.add(rwkit::PUSH_BUTTON, "Yes", {.number = 3});
  b.add(rwkit::PUSH_BUTTON, "No", {.number = 4});
  answer = show(c, d, "Fit all points ?") == 3 ? 1 : 0;
}

void fit_points_dialog_box(Cardomex& c) {
  // the pattern the linear fit takes
  if (c.nb_patterns == 0) return;
  // Pattern numbers start at 1, hence pat[k - 1].
  const int k = current_pattern(c);
  const int n = c.pat[k - 1].nombre_de_points;
  rwkit::DialogItems d;
  Builder b(d);
  // All points are selected before the dialog opens, so Cancel leaves the fit with every point.
  if (n > 0) c.dlg.fit_point.assign(static_cast<std::size_t>(n), 1);
  for (int i = 1; i <= n; ++i) {
    // Columns of 20 boxes: point 21 starts the second column, at x = 128 and y = 8. The boxes are
    // the first items added, so item i is point i.
    b.set_y(8 + ((i - 1) % 20) * 12);
    // without trailing blanks: the number stays right-aligned in three places
    const std::string ref = i <= static_cast<int>(c.dlg.h_ref.size()) ? ::text::rtrim(c.dlg.h_ref[i - 1]) : "";
    b.at(8 + ((i - 1) / 20) * 120, rwkit::CHECK_BOX, ::text::rtrim(fortran_io::write_I(i, 3) + ": " + ref), {.state = 1},
         110);
  }
  // The buttons go below the tallest column and under the last one. For 45 points foot is 8 + 240
  // + 6 = 254 and last is 8 + 2 * 120 = 248.
  const int foot = 8 + std::min(n, 20) * 12 + 6, last = 8 + ((n - 1) / 20) * 120;
  b.add(rwkit::OK_BUTTON, "OK", {}, last, foot);
  b.add(rwkit::CANCEL_BUTTON, "Cancel", {}, last + 56, foot);
  if (show(c, d, "Select points for the linear fit") != 1) return;
  for (int i = 1; i <= n; ++i)
    if (!ticked(d, i)) c.dlg.fit_point[static_cast<std::size_t>(i - 1)] = 0;
}

void dialog_box_3dlines_step(Cardomex& c) {
  Dialog_State& s = c.dlg;
  // P is the number of points of the last pattern, 0 without patterns; the largest step offered is
  // P - 1.
  const int P = c.nb_patterns >= 1 ? c.pat[c.nb_patterns - 1].nombre_de_points : 0, M = P - 1;
  rwkit::DialogItems& d = s.lines3d_items;
  if (d.empty()) {
    if (s.step_3dlines == 0) s.step_3dlines = 1;
    Builder b(d);
    b.at(12, rwkit::EDIT_INTEGER, std::to_string(s.step_3dlines),
         {.minimum = 0, .maximum = double(std::max(M, 0)), .step = 1, .form = "(i6)", .ranged = true});
    b.next_row();
    b.ok_cancel();
  }
  const int r = show(c, d, "Enter the step to plot 3D lines (1-" + fortran_io::write_I(M, 6) + "):");
  // An emptied field reads as 0, and a step of 0 turns the 3-D lines off below.
  default_text(d, 1, "0");
  s.dialog_accepted = false;
  if (r != 1) return;
  s.dialog_accepted = true;
  int step = 0;
  if (!int_of(d, 1, step)) return;
  s.step_3dlines = step;
  s.plot_3dlines = step > 0;
  // With 100 points, a step of 150 is brought back to 99.
  if (s.step_3dlines > P) s.step_3dlines = P - 1;
}

void orientation_box(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.orientation_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::RADIO_BUTTON, "Lanscape", s.landscape);
    b.choice(rwkit::RADIO_BUTTON, "Portrait (Half)", !s.landscape);
    b.ok_cancel(false);
  }
  if (show(c, d, "      Orientation") != 1) return;
  // The two radios exclude each other, so reading the first is enough: not landscape means
  // portrait.
  s.landscape = ticked(d, 1);
}

}  // namespace cardomex
