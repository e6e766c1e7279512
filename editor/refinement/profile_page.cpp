// The profile page of a phase in a pattern (dialog 200 with the tab pages
// 143, 266 and 287): scale, cell, peak width and shape, asymmetry and
// preferred orientation, each value with its code.  Which cells exist and
// which slot each edits follow from the pattern's Uni and the phase's Npr.
#include <algorithm>
#include <array>
#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

// Each id belongs to one dialog, which must be selected before the field is used: Factors and Cell
// to 200; Fwhm, Shape, Second and Second_Box to 143; the three Asym grids to 266; Pref, Axes,
// Axes_Count and Steps to 287.
constexpr int Factors = 1266, Cell = 1378, Fwhm = 1381, Shape = 1380, Second = 1222, Asym = 1382, Asym_SL = 1383,
              Asym_T = 1384, Pref = 1068, Axes = 1069, Axes_Count = 1511, Steps = 1512, Second_Box = 1104;

// Shape grid by Npr (not time of flight): the label and slot of columns 1, 3, 5, 7 (slot 0: none).
struct Shape_Column {
  const char* label;
  int slot;
};
// Both widths() and labels() read this table, so the cells and their headings cannot drift apart.
// A slot of 0 makes widths() leave the cell out and labels() turn its pair of columns read-only.
// For Npr 7, columns 1, 3 and 5 edit slots 15, 16 and 51, and column 7 is closed.
std::array<Shape_Column, 4> shape_layout(int npr) {
  switch (npr) {
    case 4: return {{{"Eta_0", 17}, {"X", 15}, {"Y", 16}, {"Shp1", 41}}};
    case 5: return {{{"Eta_0", 17}, {"X", 15}, {" ", 0}, {" ", 0}}};
    case 6: return {{{"m_0", 17}, {"X", 15}, {"Y", 16}, {" ", 0}}};
    case 7: return {{{"X", 15}, {"Y", 16}, {"SZ", 51}, {" ", 0}}};
    case 8:
    case 9:
    case 10: return {{{"Shp1", 41}, {"Shp2", 42}, {" ", 0}, {" ", 0}}};
    case 11: return {{{"Eta_0l", 17}, {"X_l", 15}, {"Eta_0r", 49}, {"X_r ", 50}}};
    case 12: return {{{"Eta_0", 17}, {"X", 15}, {" ", 0}, {" ", 0}}};
    default: return {{{" ", 0}, {" ", 0}, {" ", 0}, {" ", 0}}};
  }
}

// Works directly on the records of the model: the cells it hands out point into pp, and nothing is
// copied back at the end. The dialog's own controls decide which cells are in play, so the cell
// lists are rebuilt from them at each call.
struct Profile_Page {
  Editor_State& E;
  int ph, q;
  Run_Model::Phase_Pattern_Record& pp;
  const Run_Model::Pattern_Record& pat;
  // Read once when the page opens; the layout does not follow a later change of Npr or Uni in the
  // model.
  int npr, uni;
  bool tof;

  Profile_Page(Editor_State& e, int phase, int pattern)
      : E(e), ph(phase), q(pattern), pp(e.Model.In_Pattern(phase, pattern)), pat(e.Model.Pattern(pattern)),
        npr(pp.Npr_Phase), uni(pat.Uni), tof(pat.Uni == 1) {}

  // Makes a cell for slot s whose value and code both point into the slots of this phase and
  // pattern. The limits of a million either way are shared by the slot cells; cell() narrows them
  // for its own.
  Grid_Value slot(int dialog, int grid, int column, int s, const std::string& format, int row = 1) {
    Grid_Value g;
    g.dialog = dialog, g.grid = grid, g.column = column, g.row = row;
    g.value = &pp.Slots.Par(s);
    g.code = &pp.Slots.Code(s);
    g.name = Main_Codes::Phase_Pattern_Parameter_Name(E.Model, ph, s, q);
    g.format = format;
    g.min = -1.0e6, g.max = 1.0e6;
    return g;
  }
  // For values that have no code: g.code is left at its default. The limits are tighter than those
  // of a slot.
  Grid_Value plain(int dialog, int grid, int column, int row, float* value, const std::string& name) {
    Grid_Value g;
    g.dialog = dialog, g.grid = grid, g.column = column, g.row = row, g.value = value, g.name = name;
    g.format = "(f12.6)";
    g.min = -99, g.max = 99;
    return g;
  }

  // The groups of the page in their order of reading, with their messages.
  Grid_Values factors() {
    return {slot(Profile_Page_Id, Factors, 1, 1, "(g12.5)"), slot(Profile_Page_Id, Factors, 3, 2, "(g12.5)")};
  }
  Grid_Values cell() {
    Grid_Values out;
    for (int i = 0; i < 6; ++i) {
      Grid_Value g = slot(Profile_Page_Id, Cell, 2 * i + 1, 6 + i, i < 3 ? "(f11.6)" : "(f11.3)");
      // The code comes from slot 6 + i, but the value is redirected to Phase_Cell. For i = 3 that
      // is column 7, the code of slot 9 and the value Phase_Cell[3].
      g.value = &pp.Phase_Cell[static_cast<std::size_t>(i)];
      // The three lengths must lie between 0.1 and 1000, the three angles between 1 and 179
      // degrees.
      g.min = i < 3 ? 0.1 : 1.0, g.max = i < 3 ? 1000.0 : 179.0;
      out.push_back(g);
    }
    return out;
  }
  // Reads the box from the dialog, not from Ratio_Neg, so an unsaved click counts at once. It
  // leaves 143 selected, and callers rely on that or select again.
  bool second_lambda() {
    int on = 0;
    wkit::WDialogSelect(143);
    wkit::WDialogGetCheckBox(Second_Box, on);
    return on == 1;
  }
  Grid_Values widths(bool second) {
    Grid_Values out;
    const std::string f = "(f12.6)";
    // Slots 3, 4 and 5 go to columns 1, 3 and 5, and slot 34 follows in column 7. These four are
    // present for every Npr.
    for (int i = 0; i < 3; ++i) out.push_back(slot(143, Fwhm, 2 * i + 1, 3 + i, f));
    out.push_back(slot(143, Fwhm, 7, 34, f));
    if (tof) {
      // Slots 46 to 50 take columns 9, 11, 13, 15 and 17, beyond the eight columns of the narrow
      // grid; labels() sees to the wider one.
      for (int i = 0; i < 5; ++i) out.push_back(slot(143, Fwhm, 9 + 2 * i, 46 + i, f));
      out.push_back(slot(143, Shape, 1, 17, f));
      if (npr == 4 || npr >= 8) out.push_back(slot(143, Shape, 3, 41, f)), out.push_back(slot(143, Shape, 5, 42, f));
    } else {
      if (npr == 11) {
        // Npr 11 also runs on to column 17, here with slots 46 to 48 and then 41 and 42. That is
        // why labels() does not narrow the grid for it.
        for (int i = 0; i < 3; ++i) out.push_back(slot(143, Fwhm, 9 + 2 * i, 46 + i, f));
        out.push_back(slot(143, Fwhm, 15, 41, f)), out.push_back(slot(143, Fwhm, 17, 42, f));
      }
      const auto layout = shape_layout(npr);
      for (int i = 0; i < 4; ++i)
        if (layout[static_cast<std::size_t>(i)].slot) out.push_back(slot(143, Shape, 2 * i + 1, layout[static_cast<std::size_t>(i)].slot, f));
    }
    // With the box clear these three cells are absent, so they are neither checked nor stored and
    // their slots keep what they hold.
    if (second && !tof)
      for (int i = 0; i < 3; ++i) out.push_back(slot(143, Second, 2 * i + 1, 43 + i, f));
    return out;
  }
  Grid_Values asymmetry() {
    Grid_Values out;
    const std::string f = "(f12.6)";
    // These four slots are not consecutive, so they are listed in column order: slot 14 in column
    // 1, then 35, 36 and 37 in columns 3, 5 and 7.
    const int slots[] = {14, 35, 36, 37};
    for (int i = 0; i < 4; ++i) out.push_back(slot(266, Asym, 2 * i + 1, slots[i], f));
    if (tof && npr == 10)
      for (int i = 0; i < 4; ++i) out.push_back(slot(266, Asym_T, 2 * i + 1, 60 + i, f));
    if (npr == 7 || npr == 12) out.push_back(slot(266, Asym_SL, 1, 41, f)), out.push_back(slot(266, Asym_SL, 3, 42, f));
    return out;
  }
  int axes_shown() {
    int n = 0;
    wkit::WDialogSelect(287);
    wkit::WDialogGetInteger(Axes_Count, n);
    // The clamp keeps the row count within the five rows of the grid, and orientation() uses it as
    // a bound for Pref_hkl.
    return std::clamp(n, 0, 5);
  }
  // With Nor of 2 or more each of the n axes has a row with h, k, l and two slots. Below that n is
  // ignored and the single row holds the first three indices. Slots 12 and 13 are shown in both
  // cases.
  Grid_Values orientation(int n) {
    Grid_Values out;
    const std::string f = "(f12.6)";
    const char* hkl[] = {"h", "k", "l"};
    if (pat.Nor >= 2) {
      for (int i = 1; i <= n; ++i) {
        auto& d = pp.Pref_hkl[static_cast<std::size_t>(i - 1)];
        for (int c = 0; c < 3; ++c)
          out.push_back(plain(287, Axes, c + 1, i, &d[static_cast<std::size_t>(c)],
                              std::string(hkl[c]) + " of preferred orientation " + std::to_string(i)));
        // Each axis owns two neighbouring slots: axis 1 has 85 and 86, axis 2 has 87 and 88, axis
        // 5 has 93 and 94.
        out.push_back(slot(287, Axes, 4, 83 + 2 * i, f, i));
        out.push_back(slot(287, Axes, 6, 84 + 2 * i, f, i));
      }
    } else {
      for (int c = 0; c < 3; ++c)
        out.push_back(plain(287, Axes, c + 1, 1, &pp.Pref_hkl[0][static_cast<std::size_t>(c)],
                            std::string("Pr") + std::to_string(c + 1)));
    }
    out.push_back(slot(287, Pref, 1, 12, f));
    out.push_back(slot(287, Pref, 3, 13, f));
    return out;
  }
  // Joins the groups in the order ok() checks them. The second-wavelength box and the axis count
  // are read anew, so the list matches the page as it stands.
  Grid_Values all() {
    Grid_Values out;
    for (auto part : {factors(), cell(), widths(second_lambda()), asymmetry(), orientation(axes_shown())})
      out.insert(out.end(), part.begin(), part.end());
    return out;
  }

  void axis_rows(int n) {
    wkit::WDialogSelect(287);
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c) {
        // With Nor of 2 or more and n = 3, rows 1 and 2 are open in all seven columns and row 3 up
        // to column 6. With a lower Nor just the first three cells of row 1 are open.
        const bool on = pat.Nor >= 2 ? (r <= n && !(r == n && c == 7)) : (r == 1 && c <= 3);
        wkit::WGridStateCell(Axes, c, r, on ? FieldState::Enabled : FieldState::ReadOnly);
      }
  }

  void labels() {
    wkit::WDialogSelect(143);
    if (tof) {
      if (wkit::WInfoGrid(Fwhm, wkit::GridInfo::Columns) != 20) {
        std::vector<int> t;
        // The list runs from 1 to 18 and then gives 17 and 18 again for the last pair. The grid is
        // rebuilt just when it does not have 20 columns yet.
        for (int c = 1; c <= 20; ++c) t.push_back(c <= 18 ? c : c - 2);
        wkit::WGridColumns(Fwhm, 20, t);
      }
      const char* h[] = {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz", " "};
      for (int i = 0; i < 10; ++i) wkit::WGridLabelColumn(Fwhm, 2 * i + 1, h[i]);
      const char* s[] = {"Extinc", "Abs1", "Abs2", " "};
      for (int i = 0; i < 4; ++i) wkit::WGridLabelColumn(Shape, 2 * i + 1, s[i]);
      // widths() places at most columns 1, 3 and 5 of this grid for time of flight, so the last
      // pair is closed.
      wkit::WGridState(Shape, 7, FieldState::ReadOnly);
      wkit::WGridState(Shape, 8, FieldState::ReadOnly);
      // widths() leaves out the second-wavelength slots for time of flight, so their box and grid
      // are shut as well.
      wkit::WDialogFieldState(Second_Box, FieldState::Disabled);
      wkit::WDialogFieldState(Second, FieldState::Disabled);
    } else {
      if (npr == 11) {
        const char* h[] = {"Ul", "Vl", "Wl"};
        for (int i = 0; i < 3; ++i) wkit::WGridLabelColumn(Fwhm, 2 * i + 1, h[i]);
      } else if (wkit::WInfoGrid(Fwhm, wkit::GridInfo::Columns) != 8) {
        wkit::WGridColumns(Fwhm, 8, {1, 2, 3, 4, 5, 6, 7, 8});
      }
      const auto layout = shape_layout(npr);
      for (int i = 0; i < 4; ++i) {
        const auto& c = layout[static_cast<std::size_t>(i)];
        wkit::WGridLabelColumn(Shape, 2 * i + 1, c.label);
        // A column without a slot is closed together with the one beside it, so nothing can be
        // typed where no cell would read it.
        if (!c.slot) wkit::WGridState(Shape, 2 * i + 1, FieldState::ReadOnly), wkit::WGridState(Shape, 2 * i + 2, FieldState::ReadOnly);
      }
    }
    wkit::WDialogSelect(266);
    // Shut first and opened again below for Npr 10, so other shapes need no branch of their own.
    wkit::WDialogFieldState(Asym_T, FieldState::Disabled);
    // The test is on uni and not on tof: a Uni other than 0 and 1 gets the exponential labels too,
    // while its width grid is laid out as for Uni 0.
    if (uni != 0) {
      wkit::WDialogTitle("Exponential Decay Parameters");
      const char* h[] = {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"};
      for (int i = 0; i < 4; ++i) wkit::WGridLabelColumn(Asym, 2 * i + 1, h[i]);
      if (npr == 10) {
        wkit::WDialogFieldState(Asym_T, FieldState::Enabled);
        const char* t[] = {"Alph0T", "Beta0T", "Alph1T", "Beta1T"};
        for (int i = 0; i < 4; ++i) wkit::WGridLabelColumn(Asym_T, 2 * i + 1, t[i]);
      }
    } else {
      for (int i = 0; i < 4; ++i) wkit::WGridLabelColumn(Asym, 2 * i + 1, "Asym" + std::to_string(i + 1));
    }
    if (npr != 7 && npr != 12) wkit::WDialogFieldState(Asym_SL, FieldState::Disabled);
  }

  // The order matters: labels() shapes the grids, then the box and the axis count are set, and the
  // values come last because all() reads those two controls back to learn which cells exist.
  void fill() {
    labels();
    wkit::WDialogSelect(143);
    if (pat.Ratio_Neg == 1 && !tof) wkit::WDialogPutCheckBox(Second_Box, 1);
    else wkit::WDialogFieldState(Second, FieldState::Disabled);
    wkit::WDialogSelect(287);
    wkit::WDialogRangeInteger(Axes_Count, 0, 5);
    wkit::WDialogColour(Axes_Count, -1, 65535);
    if (pat.Nor >= 2) {
      wkit::WDialogPutInteger(Axes_Count, std::clamp(pp.Naxes, 0, 5));
      if (pat.Nor == 2) wkit::WDialogFieldState(Steps, FieldState::Disabled);
      else wkit::WDialogPutInteger(Steps, pp.N_Int_steps);
    } else {
      // Below Nor 2 there is one direction and nothing to choose, so the count is fixed at 1 and
      // both fields are closed.
      wkit::WDialogPutInteger(Axes_Count, 1);
      wkit::WDialogFieldState(Axes_Count, FieldState::Disabled);
      wkit::WDialogFieldState(Steps, FieldState::Disabled);
    }
    axis_rows(axes_shown());
    Fill_Values(E, all());
    // Errors left from filling the page are dropped here, before the user's own input is read.
    wkit::take_dialog_error();
    wkit::clear_error();
    wkit::WDialogSelect(Profile_Page_Id);
  }

  // Checks the groups before storing any, so a refused cell in the last group leaves the values of
  // the first untouched. The lists are built once and used for both passes.
  bool ok() {
    const bool second = second_lambda();
    const int n = axes_shown();
    int steps = pp.N_Int_steps;
    // Relies on axes_shown() having just left 287 selected. For other values of Nor, steps keeps
    // the model's number and so cannot count as a change.
    if (pat.Nor == 3) wkit::WDialogGetInteger(Steps, steps);
    const std::pair<Grid_Values, const char*> groups[] = {
        {factors(), "Undefine Scale or Overall Displacement parameters"},
        {cell(), "Undefine Cell parameters"},
        {widths(second), "Some fields are undefined (1)"},
        {asymmetry(), "Some fields are undefined (2)"},
        {orientation(n), "Some fields are undefined (3)"}};
    // The first group with a refused cell ends the check: its message is followed by the names of
    // the cells, cut to 800 characters in all.
    for (const auto& [cells, message] : groups)
      if (const std::string bad = Refused_Cells(E, cells); !bad.empty()) {
        Error_Box((message + bad).substr(0, 800));
        return false;
      }
    Grid_Values every;
    for (const auto& [cells, message] : groups) every.insert(every.end(), cells.begin(), cells.end());
    Store_Values(E, every);
    // For time of flight the box is disabled, so the stored ratio is kept instead of being reset
    // to 0.
    const int ratio = tof ? pat.Ratio_Neg : (second ? 1 : 0);
    if (ratio != pat.Ratio_Neg || (pat.Nor >= 2 && (n != pp.Naxes || steps != pp.N_Int_steps))) E.Changed = true;
    E.Model.Pattern(q).Ratio_Neg = ratio;
    if (pat.Nor >= 2) pp.Naxes = n;
    if (pat.Nor == 3) pp.N_Int_steps = steps;
    return true;
  }

  static constexpr int Profile_Page_Id = 200;
};

}  // namespace

// The page object lives on this stack frame and the handlers hold references to it, which is sound
// as long as Run_Page has finished with them before it returns.
void Page_Profile_Parameters(Editor_State& E, int ph, int q) {
  if (!wkit::WDialogLoad(200)) return;
  Profile_Page page(E, ph, q);
  wkit::WDialogTitle("Profile Parameters: Phase" + fortran_io::write_I(ph, 5) + " Pattern" + fortran_io::write_I(q, 3));
  page.fill();
  Page_Loop loop;
  loop.dialog = 200;
  loop.pages = {143, 266, 287};
  loop.help = page.uni != 0 ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm";
  loop.cells = [&] { return page.all(); };
  loop.field = [&](const wkit::Message& msg) {
    // second_lambda() is evaluated before the state is set and selects 143, so Second is addressed
    // on its own tab page.
    if (msg.value2 == 143 && msg.value1 == Second_Box)
      wkit::WDialogFieldState(Second, page.second_lambda() ? FieldState::Enabled : FieldState::Disabled);
    if (msg.value2 == 287 && msg.value1 == Axes_Count) page.axis_rows(page.axes_shown());
  };
  // Refine All / Fix All: the factors and the cell, then the enabled grids of the tab page in front.
  loop.all = [&](const char* state) {
    Grid_Values cells = page.factors();
    for (const auto& c : page.cell()) cells.push_back(c);
    int front = 143;
    wkit::WDialogSelect(200);
    wkit::WDialogGetTab(1441, front);
    for (const auto& c : page.all()) {
      // The factors and the cell belong to dialog 200 and were added above; the test on the tab
      // page keeps them from entering twice. The axis grid is passed over even when its page is in
      // front, though the Pref grid on that page is not.
      if (c.dialog != front || c.grid == Axes) continue;
      wkit::WDialogSelect(front);
      // A disabled grid, such as Second with its box clear, keeps its codes.
      if (wkit::dialog_field_state(c.grid) == FieldState::Enabled) cells.push_back(c);
    }
    Set_All_States(cells, state);
  };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

void Dialog_Ref_Profile(Editor_State& E, int ph, int q) { Page_Profile_Parameters(E, ph, q); }

}  // namespace Ovrin
