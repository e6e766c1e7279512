// Legend positions and rotations, the texts written at the reflection
// marks, and the kind of a microstructural plot.
#include <algorithm>

#include "plot-classic/dialogs/box_tools.h"
#include "plot-classic/engine/engine.h"

namespace cardomex {

using namespace box;

// Edits X, Y and rotation of four legends in one grid. rows, labels, refusals and logs share one
// order, so a legend added or moved must change in all of them.
void select_legends_positions(Cardomex& c) {
  std::array<float, 3>* rows[4] = {&c.x_legend_pos, &c.y_legend_pos, &c.title_pos, &c.names_pos};
  const char* labels[4] = {"X legend:", "Y legend:", "Main legend:", "Files names:"};
  rwkit::DialogItems d;
  Builder b(d);
  b.at(80, rwkit::STATIC_TEXT, "X position [0.-1.]:");
  b.at(160, rwkit::STATIC_TEXT, "Y position [0.-1.]:");
  b.at(240, rwkit::STATIC_TEXT, "Rotation [0.-360.]:");
  b.next_row();
  int fields[4][3];
  for (int r = 0; r < 4; ++r) {
    b.at(8, rwkit::STATIC_TEXT, labels[r], {.font = bold_font()}, 66);
    // plain texts: each value is checked after OK, in order, with its own message
    for (int k = 0; k < 3; ++k)
      fields[r][k] = b.at(80 + 80 * k, rwkit::EDIT_TEXT, transf_variable_text_formate((*rows[r])[k]), {.length = 16}, 70);
    b.next_row();
  }
  b.ok_cancel();
  const int result = show(c, d, "Enter positions and rotation values:");
  // Cleared here so that every early return below, on an unreadable or refused value, reports
  // failure without setting the flag again.
  c.dlg.dialog_accepted = false;
  if (result != 1) return;
  static const char* const refusals[4][3] = {
      {"!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
       "!! Rotation value 0. - 360. range !!"},
      {"!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
       "!! Rotation value in the 0. - 360. range !!"},
      {"!! X < 1. !!", "!! Y position in the 0. - 1. range !!", "!! Rotation in the 0. - 360. range !!"},
      {"!! X position in the 0. - 1. range !!", "!! Y position in the 0. - 1. range !!",
       "!! Rotation in the 0. - 360. range !!"}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 3; ++k) {
      float v = 0;
      if (!real_of(d, fields[r][k], v)) return;
      // The main legend's X has an upper limit only, since a negative X stands for the centered
      // format. The other X and Y must lie in 0 to 1, and rotations in 0 to 360, ends included.
      const bool ok = k == 2 ? v >= 0 && v <= 360 : (r == 2 && k == 0 ? v <= 1 : v >= 0 && v <= 1);
      if (!ok) return say(c, refusals[r][k], "Cardomex WARNING !");
      (*rows[r])[k] = v;
      // Tested at the rotation because the title's X is stored by then. X = -1 with rotation 0
      // passes; X = -1 with 90 is refused, though both values and the rows before them are already
      // stored.
      if (r == 2 && k == 2 && c.title_pos[0] < 0 && v > 1e-6f)
        return say(c, "!! Centered format and non zero rotation value are incompatible !!", "Cardomex WARNING !");
    }
  // the fonts are made again at the new angles
  for (int f : {Font_Main_Title, Font_X_Legend, Font_Y_Legend, Font_File_Name}) c.fonts[f].handle = 0;
  // Reached only when all twelve values passed. The font handles were zeroed just before, so a
  // refusal leaves the handles alone.
  c.dlg.dialog_accepted = true;
  const char* logs[4] = {" X legend:       ", " Y legend:       ", " Main legend:    ", " files names:    "};
  for (int r = 0; r < 4; ++r)
    log(c, logs[r] + fortran_io::write_F((*rows[r])[0], 6, 3) + fortran_io::write_F((*rows[r])[1], 6, 3) +
               fortran_io::write_F((*rows[r])[2], 5, 1));
}

// Two check boxes, items 1 and 2, copied to the state after OK and followed by a redraw. On Cancel
// neither the flags nor the plot change.
void reflexion_text_dialog_box_2t_d(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.refl_2t_d_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::CHECK_BOX, "Write reflexions position", s.write_positions);
    b.choice(rwkit::CHECK_BOX, "Write reflexions d_hkl", s.write_dhkl);
    b.ok_cancel();
  }
  if (show(c, d, "- Reflexion text -") != 1) return;
  s.write_positions = ticked(d, 1);
  s.write_dhkl = ticked(d, 2);
  dessin(c);
}

// One check box whose meaning depends on reflexion_comments: with comments it drives
// write_indices, without them write_positions. The same test chooses the caption and, after OK,
// the flag to set.
void reflexion_text_dialog_box1(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.refl_one_items;
  if (d.empty()) {
    Builder b(d);
    if (s.reflexion_comments) b.choice(rwkit::CHECK_BOX, "Write reflexions comments", s.write_indices);
    else b.choice(rwkit::CHECK_BOX, "Write reflexions position", s.write_positions);
    b.ok_cancel();
  }
  if (show(c, d, "- Reflexion text -") != 1) return;
  (s.reflexion_comments ? s.write_indices : s.write_positions) = ticked(d, 1);
  dessin(c);
}

// Three check boxes per phase, stored as 0 or 1 in three vectors, from which the two overall flags
// are derived.
void reflexion_text_dialog_box3(Cardomex& c, int nb_phases) {
  Dialog_State& s = c.dlg;
  // At least one row is shown, even for a phase count of 0 or less.
  const int n = std::max(1, nb_phases);
  rwkit::DialogItems& d = s.refl_phase_items;
  // The vectors grow but do not shrink, so the settings of higher phases survive a smaller count;
  // new entries start at 0.
  for (auto* v : {&s.write_indices_reflexion, &s.write_position_reflexion, &s.write_d_reflexion})
    if (static_cast<int>(v->size()) < n) v->resize(static_cast<std::size_t>(n), 0);
  // One heading, four items per phase and two buttons: two phases make 11 items. A different total
  // means the number of phases changed, and the grid is built again from the stored flags.
  if (d.size() != static_cast<std::size_t>(4 * n + 3)) {
    Builder b(d);
    b.line(" Phase      Write indices     Write position     Write d(A)", true);
    for (int i = 1; i <= n; ++i) {
      b.at(8, rwkit::STATIC_TEXT, fortran_io::write_I(i, 2) + ":", {}, 20);
      b.at(60, rwkit::CHECK_BOX, "", {.state = s.write_indices_reflexion[i - 1]}, 12);
      b.at(130, rwkit::CHECK_BOX, "", {.state = s.write_position_reflexion[i - 1]}, 12);
      b.at(200, rwkit::CHECK_BOX, "", {.state = s.write_d_reflexion[i - 1]}, 12);
      b.next_row();
    }
    b.ok_cancel();
  }
  const int r = show(c, d, "- Reflexion text -");
  s.dialog_accepted = false;
  if (r != 1) return;
  int indices = 0, positions = 0;
  for (int i = 1; i <= n; ++i) {
    // The heading is item 1 and the first label item 2, so phase 1 has boxes 3 to 5 and phase 2
    // has boxes 7 to 9.
    const int first = 2 + 4 * (i - 1) + 1;  // the phase's label is first - 1
    s.write_indices_reflexion[i - 1] = ticked(d, first) ? 1 : 0;
    s.write_position_reflexion[i - 1] = ticked(d, first + 1) ? 1 : 0;
    s.write_d_reflexion[i - 1] = ticked(d, first + 2) ? 1 : 0;
    indices += s.write_indices_reflexion[i - 1];
    // Position and d are counted together, so a single tick in either column turns write_positions
    // on.
    positions += s.write_position_reflexion[i - 1] + s.write_d_reflexion[i - 1];
  }
  s.write_indices = indices > 0;
  s.write_positions = positions > 0;
  dessin(c);
}

// Chooses between the two microstructural plots, which exclude each other.
void zdvrmic_dialog_box(Cardomex& c) {
  Dialog_State& s = c.dlg;
  rwkit::DialogItems& d = s.mic_items;
  if (d.empty()) {
    Builder b(d);
    b.choice(rwkit::RADIO_BUTTON, "Williamson Hall plot", true);
    b.choice(rwkit::RADIO_BUTTON, "Average size-strain plot", false);
    b.ok_cancel();
  }
  const int r = show(c, d, "- Select microstructural plot -");
  s.dialog_accepted = false;
  if (r != 1) return;
  const bool whp = ticked(d, 1);
  // The kind cannot be switched while the other one is active. The refusal returns with
  // dialog_accepted false and both plot flags unchanged.
  if ((whp && s.ass_plot) || (!whp && s.whp_plot))
    return say(c, "WHP and ASS plots can not be mixed: please Reset !!");
  s.whp_plot = whp, s.ass_plot = !whp;
  s.dialog_accepted = true;
}

}  // namespace cardomex
