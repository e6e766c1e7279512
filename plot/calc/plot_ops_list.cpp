// Profile-list operations: sorting (dialog 142), offset and alignment (105),
// linear scaling of x or y (154, 152), the stagger (143), normalisation to a
// common monitor (146) and the typed plot limits (193).
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"

namespace cardomex {

namespace {

// The largest finite float, used as the starting value of a minimum and, negated, of a maximum, so
// that the first point replaces both.
constexpr float Big = 3.4028235e38f;

// Profiles of these kinds cannot be ticked in the selection grids, neither by hand nor through the
// select-all button.
bool result_kind(const PRF_Reflections& r) {
  const std::string k = text::rtrim(r.Kind);
  return k == "PRF" || k == "MONO";
}

// Finds the limits afresh by a pass over the points, for the axes asked for. A profile without
// points ends with its minimum at Big and its maximum at -Big, that is, an inverted range.
void set_limits(Diffraction_Pattern& p, bool x, bool y) {
  if (x) p.x_min = Big, p.x_max = -Big;
  if (y) p.y_min = Big, p.y_max = -Big;
  for (int i = 0; i < p.npts; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (x) p.x_min = std::min(p.x_min, p.x[k]), p.x_max = std::max(p.x_max, p.x[k]);
    if (y) p.y_min = std::min(p.y_min, p.y[k]), p.y_max = std::max(p.y_max, p.y[k]);
  }
}

// A dialog's own loop over its push buttons and field changes; the button
// that ends it (1 or 2; 2 also for a close request).
template <class On_Button, class On_Field>
int dialog_loop(Plot_State& S, int dialog, On_Button on_button, On_Field on_field) {
  // on_button decides whether a button ends the loop by returning true; on_field merely reacts.
  // Messages of other kinds are passed over.
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, dialog);
    if (m.kind == wkit::MessageKind::CloseRequest) return Cancel_Button;
    if (m.kind == wkit::MessageKind::PushButton) {
      if (on_button(m.value1)) return m.value1;
    } else if (m.kind == wkit::MessageKind::FieldChanged) {
      on_field(m.value1);
    }
  }
}

// The flow that offset and both scalings share: the grid of profiles, the
// manual box and its fields; on OK the ticks (with `apply` when not manual).
template <class Apply>
void selection_dialog(Plot_State& S, int dialog, int grid, int manual_box, std::vector<int> fields,
                      const std::string& nothing, bool& manual, bool& error, std::string& message, Apply apply) {
  // The outcome has three forms: error true with a message, error false with manual true, where
  // the marks are set but no data has changed, and error false with manual false, where apply has
  // done the work.
  Register_Ops_Tables();
  manual = true;
  // Error stays true until the end of a successful OK, so cancelling, a failed load or an empty
  // selection need no assignment of their own.
  error = true;
  if (!wkit::WDialogLoad(dialog)) {
    message = "Cancelled";
    return;
  }
  const int n = S.nperfiles;
  wkit::WGridRows(grid, n);
  for (int i = 1; i <= n; ++i) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(grid, i, fortran_io::write_I(i, 4));
    wkit::WGridPutCellString(grid, 1, i, text::rtrim(r.File_Name));
    wkit::WGridPutCellString(grid, 2, i, text::rtrim(r.Kind));
    wkit::WGridPutCellCheckBox(grid, 3, i, 0);
    // The tick starts at 0 and the cell is locked, so a result profile keeps a mark of 0 in
    // Selection_Marks.
    if (result_kind(r)) wkit::WGridStateCell(grid, 3, i, wkit::FieldState::ReadOnly);
  }
  // The box is ticked to match manual = true above; states() then disables the value fields, since
  // they count only when the box is off.
  wkit::WDialogPutCheckBox(manual_box, 1);
  auto states = [&] {
    for (int f : fields) wkit::WDialogFieldState(f, manual ? wkit::FieldState::Disabled : wkit::FieldState::Enabled);
  };
  states();
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Needed for the loop to hear of the manual box, whose toggling arrives as a field change. It is
  // switched off again as soon as the loop ends.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  const int b = dialog_loop(
      S, dialog,
      [&](int id) {
        // Selecting skips the locked result rows, while deselecting clears every row. Neither
        // button ends the dialog.
        if (id == Select_All_Button || id == Deselect_All_Button)
          for (int i = 1; i <= n; ++i)
            if (id == Deselect_All_Button || !result_kind(S.ProfilePRF[static_cast<std::size_t>(i - 1)]))
              wkit::WGridPutCellCheckBox(grid, 3, i, id == Select_All_Button ? 1 : 0);
        return id == Ok_Button || id == Cancel_Button;
      },
      [&](int id) {
        if (id != manual_box) return;
        int on = 0;
        wkit::WDialogGetCheckBox(manual_box, on);
        manual = on == 1;
        states();
      });
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, false);
  if (b != Ok_Button) {
    message = "Cancelled";
  } else {
    int on = 0;
    // The box is read again on OK, so the decision rests on its final state and not on the last
    // message handled.
    wkit::WDialogGetCheckBox(manual_box, on);
    manual = on == 1;
    // One mark per profile in list order, 1 for ticked and 0 otherwise. The marks must be complete
    // before apply runs, because it picks its profiles from them.
    S.Selection_Marks.assign(static_cast<std::size_t>(n), 0);
    for (int i = 1; i <= n; ++i) {
      int t = 0;
      wkit::WGridGetCellCheckBox(grid, 3, i, t);
      S.Selection_Marks[static_cast<std::size_t>(i - 1)] = t == 1 ? 1 : 0;
    }
    if (std::count(S.Selection_Marks.begin(), S.Selection_Marks.end(), 1) == 0) {
      message = nothing;
    } else if (manual) {
      error = false;
    } else {
      // apply reads its numbers from the dialog's fields, which is why the dialog is unloaded only
      // after this. When it returns false it has put the reason into message.
      error = !apply(message);
    }
  }
  wkit::WDialogUnload(dialog);
}

// Serves both axes: on_x selects the dialog, its controls and the array to change. The work
// happens in the function given to selection_dialog, which runs on OK with the manual box off.
void scaling(Plot_State& S, bool on_x, bool& manual, bool& error, std::string& message) {
  const int dialog = on_x ? Scale_X_Dialog::Id : Scale_Y_Dialog::Id;
  const int grid = on_x ? Scale_X_Dialog::Profiles : Scale_Y_Dialog::Profiles;
  const int box = on_x ? Scale_X_Dialog::Manual : Scale_Y_Dialog::Manual;
  const int fr = on_x ? Scale_X_Dialog::Reference : Scale_Y_Dialog::Reference;
  const int fp = on_x ? Scale_X_Dialog::Present : Scale_Y_Dialog::Present;
  const int fq = on_x ? Scale_X_Dialog::New_Value : Scale_Y_Dialog::New_Value;
  const std::string axis = on_x ? "X" : "Y";
  selection_dialog(S, dialog, grid, box, {fr, fp, fq},
                   "No files have been selected for scaling " + axis + ". Operation cancelled", manual, error, message,
                   [&](std::string& why) {
                     double r = 0, p = 0, q = 0;
                     wkit::WDialogGetReal(fr, r);
                     wkit::WDialogGetReal(fp, p);
                     wkit::WDialogGetReal(fq, q);
                     float f = 1, c = 0;
                     // The map is worked out before any profile is touched, so an undefined
                     // scaling leaves the data as it was.
                     if (!Linear_Map(static_cast<float>(r), static_cast<float>(p), static_cast<float>(q), f, c)) {
                       why = "The present " + axis + " value equals the fixed reference: the scaling is undefined";
                       return false;
                     }
                     for (int k = 0; k < S.nperfiles; ++k) {
                       if (S.Selection_Marks[static_cast<std::size_t>(k)] != 1) continue;
                       auto& pat = S.ProfilePat[static_cast<std::size_t>(k)];
                       auto& reg = S.ProfilePRF[static_cast<std::size_t>(k)];
                       auto& v = on_x ? pat.x : pat.y;
                       for (int i = 0; i < pat.npts; ++i) v[static_cast<std::size_t>(i)] = f * v[static_cast<std::size_t>(i)] + c;
                       if (on_x) {
                         pat.x_min = f * pat.x_min + c, pat.x_max = f * pat.x_max + c;
                         // Excluded regions are given in x and go through the same map, so they
                         // keep covering the same points. Scaling y leaves them alone.
                         for (int e = 0; e < reg.Num_Excluded; ++e) {
                           auto& lo = reg.Excluded_Low[static_cast<std::size_t>(e)];
                           auto& hi = reg.Excluded_High[static_cast<std::size_t>(e)];
                           lo = f * lo + c, hi = f * hi + c;
                         }
                       } else {
                         pat.y_min = f * pat.y_min + c, pat.y_max = f * pat.y_max + c;
                       }
                     }
                     return true;
                   });
}

}  // namespace

// Writes row i from profile i, so it has to be called again after the list changes order. custom
// must hold at least nperfiles values and belongs to the rows, not to the profiles.
void Fill_Sort_Grid(const Plot_State& S, const std::vector<float>& custom) {
  wkit::WGridRows(Sort_Dialog::Profiles, S.nperfiles);
  for (int i = 1; i <= S.nperfiles; ++i) {
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(Sort_Dialog::Profiles, i, fortran_io::write_I(i, 4));
    wkit::WGridPutCellString(Sort_Dialog::Profiles, 1, i,
                             text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i - 1)].File_Name));
    wkit::WGridPutCellString(Sort_Dialog::Profiles, 2, i, text::rtrim(p.title));
    // In full: Apply sorts on the temperatures read back.
    Put_Cell_Exact(Sort_Dialog::Profiles, 3, i, p.t_sample);
    wkit::WGridPutCellReal(Sort_Dialog::Profiles, 4, i, custom[static_cast<std::size_t>(i - 1)], "(f10.3)");
  }
}

// Finds f and c of v' = f v + c such that r stays fixed and p moves to q. For r = 10, p = 20, q =
// 30 it gives f = 2 and c = -10: 10 stays 10 and 20 becomes 30. When p equals r no such map is
// defined, and f and c are left untouched.
bool Linear_Map(float r, float p, float q, float& f, float& c) {
  if (p == r) return false;
  f = (q - r) / (p - r);
  c = r * (p - q) / (p - r);
  return true;
}

// Sorting takes effect at each press of Apply, with the dialog still open. OK and Cancel both just
// close it, so Cancel does not bring back the former order.
void Sort_Profiles(Plot_State& S) {
  Register_Ops_Tables();
  const int n = S.nperfiles;
  std::vector<float> custom(static_cast<std::size_t>(n));
  // The custom keys start as 1 to n, so an ascending custom sort with nothing typed follows the
  // present order.
  for (int i = 0; i < n; ++i) custom[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  if (!wkit::WDialogLoad(Sort_Dialog::Id)) return;
  Fill_Sort_Grid(S, custom);
  wkit::WDialogFieldState(Sort_Dialog::By_Name, wkit::FieldState::Disabled);
  wkit::WDialogFieldState(Sort_Dialog::By_Title, wkit::FieldState::Disabled);
  // The two calls set two separate groups: the key to sort by and the direction.
  wkit::WDialogPutRadioButton(Sort_Dialog::By_Temperature);
  wkit::WDialogPutRadioButton(Sort_Dialog::Ascending);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  dialog_loop(
      S, Sort_Dialog::Id,
      [&](int id) {
        if (id == Ok_Button || id == Cancel_Button) return true;
        if (id != Sort_Dialog::Apply) return false;
        std::vector<float> key(static_cast<std::size_t>(n)), temp(key), typed(key);
        for (int i = 1; i <= n; ++i) {
          double t = 0, c = 0;
          wkit::WGridGetCellReal(Sort_Dialog::Profiles, 3, i, t);
          wkit::WGridGetCellReal(Sort_Dialog::Profiles, 4, i, c);
          temp[static_cast<std::size_t>(i - 1)] = static_cast<float>(t);
          typed[static_cast<std::size_t>(i - 1)] = static_cast<float>(c);
        }
        int by = 0, order = 0;
        // The answer is the identifier of the chosen button in the group, as the comparisons below
        // show, and not a flag for the button asked about.
        wkit::WDialogGetRadioButton(Sort_Dialog::By_Temperature, by);
        wkit::WDialogGetRadioButton(Sort_Dialog::Ascending, order);
        // Any choice other than By_Custom sorts by temperature; name and title are disabled above.
        key = by == Sort_Dialog::By_Custom ? typed : temp;
        Sort_Profile_List(S, order == Sort_Dialog::Descending ? 2 : 1, key);
        // The rows must be refilled because the profiles have moved. The custom column returns to
        // 1 to n in the new order, since custom itself is not changed by what was typed.
        Fill_Sort_Grid(S, custom);
        Plot_Refresh(S);
        return false;
      },
      [](int) {});
  wkit::WDialogUnload(Sort_Dialog::Id);
}

// Adds one constant to x and one to y of the ticked profiles. The offsets are relative to the
// present data, so running it twice shifts twice.
void Offset_Align_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message) {
  selection_dialog(S, Offset_Dialog::Id, Offset_Dialog::Profiles, Offset_Dialog::Manual,
                   {Offset_Dialog::Offset_X, Offset_Dialog::Offset_Y},
                   "No files have been selected for offset/align. Operation cancelled", manual, error, message,
                   [&](std::string&) {
                     double dx = 0, dy = 0;
                     wkit::WDialogGetReal(Offset_Dialog::Offset_X, dx);
                     wkit::WDialogGetReal(Offset_Dialog::Offset_Y, dy);
                     for (int k = 0; k < S.nperfiles; ++k) {
                       if (S.Selection_Marks[static_cast<std::size_t>(k)] != 1) continue;
                       auto& p = S.ProfilePat[static_cast<std::size_t>(k)];
                       auto& r = S.ProfilePRF[static_cast<std::size_t>(k)];
                       const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
                       for (int i = 0; i < p.npts; ++i)
                         p.x[static_cast<std::size_t>(i)] += fx, p.y[static_cast<std::size_t>(i)] += fy;
                       // A constant shift moves the limits by the same amount, so no new pass over
                       // the points is needed.
                       p.x_min += fx, p.x_max += fx, p.y_min += fy, p.y_max += fy;
                       // The excluded regions follow the shift in x to stay on their points; the
                       // shift in y does not concern them.
                       for (int e = 0; e < r.Num_Excluded; ++e)
                         r.Excluded_Low[static_cast<std::size_t>(e)] += fx, r.Excluded_High[static_cast<std::size_t>(e)] += fx;
                     }
                     return true;
                   });
}

void Scale_X_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message) {
  scaling(S, true, manual, error, message);
}
void Scale_Y_Profiles(Plot_State& S, bool& manual, bool& error, std::string& message) {
  scaling(S, false, manual, error, message);
}

// Moves profile k by k times the change since the last stagger, so the total is k * sx and does
// not build up. With a last value of 1 and a new one of 1.5, profile 2 moves by 1, from a total of
// 2 to 3. The first profile, k = 0, stays where it is.
void Stagger_Profiles(Plot_State& S, float sx, float sy) {
  for (int k = 0; k < S.nperfiles; ++k) {
    const float m = static_cast<float>(k);
    const float dx = m * (sx - S.Ops.Last_Shift_X), dy = m * (sy - S.Ops.Last_Shift_Y);
    auto& p = S.ProfilePat[static_cast<std::size_t>(k)];
    auto& r = S.ProfilePRF[static_cast<std::size_t>(k)];
    for (int i = 0; i < p.npts; ++i) p.x[static_cast<std::size_t>(i)] += dx, p.y[static_cast<std::size_t>(i)] += dy;
    for (int e = 0; e < r.Num_Excluded; ++e)
      r.Excluded_Low[static_cast<std::size_t>(e)] += dx, r.Excluded_High[static_cast<std::size_t>(e)] += dx;
    // The limits are found again from the shifted points and not moved by dx and dy.
    set_limits(p, true, true);
  }
  // Stored after the loop, which still needs the former values. These two numbers must keep
  // matching the stagger present in the data, or the next difference would be wrong.
  S.Ops.Last_Shift_X = sx, S.Ops.Last_Shift_Y = sy;
}

void Shift_Profiles(Plot_State& S, bool& error, std::string& message) {
  error = true;
  if (S.ProfilePRFloaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Shift_Dialog::Id)) return;
  // The new and the last value start out equal, so OK without an edit moves nothing. Entering 0
  // takes the stagger out again, apart from rounding.
  Put_Real_Exact(Shift_Dialog::Shift_X, S.Ops.Last_Shift_X);
  Put_Real_Exact(Shift_Dialog::Last_X, S.Ops.Last_Shift_X);
  Put_Real_Exact(Shift_Dialog::Shift_Y, S.Ops.Last_Shift_Y);
  Put_Real_Exact(Shift_Dialog::Last_Y, S.Ops.Last_Shift_Y);
  wkit::WDialogFieldState(Shift_Dialog::Last_X, wkit::FieldState::ReadOnly);
  wkit::WDialogFieldState(Shift_Dialog::Last_Y, wkit::FieldState::ReadOnly);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() != Ok_Button) {
    message = "Cancelled";
    wkit::WDialogUnload(Shift_Dialog::Id);
    return;
  }
  double sx = 0, sy = 0;
  wkit::WDialogGetReal(Shift_Dialog::Shift_X, sx);
  wkit::WDialogGetReal(Shift_Dialog::Shift_Y, sy);
  // The fields have to be read before this call; the stagger itself no longer needs the dialog.
  wkit::WDialogUnload(Shift_Dialog::Id);
  Stagger_Profiles(S, static_cast<float>(sx), static_cast<float>(sy));
  error = false;
}

// Scales the counts of every profile to one common monitor value, by default the average. The
// checks come before the dialog, and no profile is changed until OK has been pressed.
void Normalize_Monitor_Profiles(Plot_State& S, bool& error, std::string& message) {
  error = true;
  if (S.ProfilePRFloaded) {
    message = "Profile PRF in memory. Operation not permitted";
    return;
  }
  if (!S.Uniform_Profiles) {
    message = "Normalization impossible: non-uniform profiles";
    return;
  }
  if (S.nperfiles < 1) {
    message = "Cancelled";
    return;
  }
  double sum = 0;
  for (const auto& p : S.ProfilePat) {
    // Each monitor is a divisor further down, so one below 1 stops the whole operation before any
    // profile is scaled. The negated form also catches NaN.
    if (!(p.monitor >= 1)) {
      message = "Normalization impossible: some profile has no valid monitor";
      return;
    }
    sum += p.monitor;
  }
  const float a = std::max(1.0f, static_cast<float>(sum / S.nperfiles));
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Monitor_Dialog::Id)) return;
  Put_Real_Exact(Monitor_Dialog::Average, a);
  Put_Real_Exact(Monitor_Dialog::Normalization, a);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() != Ok_Button) {
    message = "Cancelled";
    wkit::WDialogUnload(Monitor_Dialog::Id);
    return;
  }
  double e = a;
  wkit::WDialogGetReal(Monitor_Dialog::Normalization, e);
  wkit::WDialogUnload(Monitor_Dialog::Id);
  // A value below 1 is replaced by the average instead of being refused.
  const float norm = e < 1 ? a : static_cast<float>(e);
  for (auto& p : S.ProfilePat) {
    // With y = 500, a monitor of 2000 and a common value of 1000, the point becomes 250.
    for (int i = 0; i < p.npts; ++i) p.y[static_cast<std::size_t>(i)] = p.y[static_cast<std::size_t>(i)] * norm / p.monitor;
    // Only y has changed, so the x limits are kept and those of y are found again.
    set_limits(p, false, true);
  }
  error = false;
}

// Changes the visible window of the plot and leaves the profiles as they are. The fields open with
// the present limits, so the user can alter one and keep the others.
void Focus_Profile(Plot_State& S, bool& error, std::string& message) {
  error = true;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Focus_Dialog::Id)) return;
  Put_Real_Exact(Focus_Dialog::X_Min, S.Plot_Xmin);
  Put_Real_Exact(Focus_Dialog::X_Max, S.Plot_Xmax);
  Put_Real_Exact(Focus_Dialog::Y_Min, S.Plot_Ymin);
  Put_Real_Exact(Focus_Dialog::Y_Max, S.Plot_Ymax);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  if (wkit::dialog_exit_button() != Ok_Button) {
    message = "Cancelled";
    wkit::WDialogUnload(Focus_Dialog::Id);
    return;
  }
  // v and ids run in parallel in the order x min, x max, y min, y max, which is also the order
  // handed to set_shown_view; a change to one must be made in the others.
  double v[4] = {S.Plot_Xmin, S.Plot_Xmax, S.Plot_Ymin, S.Plot_Ymax};
  const int ids[4] = {Focus_Dialog::X_Min, Focus_Dialog::X_Max, Focus_Dialog::Y_Min, Focus_Dialog::Y_Max};
  for (int k = 0; k < 4; ++k) wkit::WDialogGetReal(ids[k], v[k]);
  wkit::WDialogUnload(Focus_Dialog::Id);
  S.set_shown_view({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), static_cast<float>(v[3])});
  error = false;
}

}  // namespace cardomex
