// The peak fit of the first profile from the plot: the parameter set from
// the picked range and peaks, set-up dialog 170, the engine of the library
// with its report, resolution, results and control files, and the fitted
// pattern drawn with its peak marks.
#include "plot/fit/plot_fit.h"
#include "plot/engine/plot_graphics.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>

#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/profiles/powderprofiles_finger.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/readers/plot_irf.h"
#include "plot/shell/plot_table_fields.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;
using fortran_io::write_F;
using fortran_io::write_I;

// One session object serves the whole program: it is built on the first call and outlives every
// fit. The cycle count, the synced positions and the last fit are therefore still there when the
// next refinement starts.
Fit_Session& Fit_State() {
  static Fit_Session s;
  return s;
}

namespace {

void scroll(const std::string& line) { TELK_Messages::Write_Scroll_Text(text::rtrim(line)); }

// ---- Dialog 170 -----------------------------------------------------------------
enum : int {
  Cycles_Field = 1612, Bac_Grid = 1624, Wave_Grid = 1614, Glb_Grid = 1615, Asym_Grid = 1619, Peak_Grid = 1625,
  Irf_None = 1621, Irf_Create = 1622, Ipc_Create = 1623, Save_Calc_Box = 1737, Indiv_Box = 1738, Irf_Name = 1632,
  Load_Irf_Button = 1050,
  // The buttons that set a column of every row.
  Vary_Bac_Button = 1718, Fix_Bac_Button = 1719, Vary_Positions_Button = 1727, Fix_Positions_Button = 1728,
  Vary_Fwhm_Button = 1729, Fix_Fwhm_Button = 1730, Vary_Eta_Button = 1731, Fix_Eta_Button = 1732,
  Fix_Shifts_Button = 1733, Nullify_Shifts_Button = 1726,
};

// The grid hands back a double, which is narrowed here. The return value is true in every case, so
// a bad cell is found only by asking grid_failed after the reads.
bool grid_real(int grid, int col, int row, float& v) {
  double d = 0;
  wkit::WGridGetCellReal(grid, col, row, d);
  v = static_cast<float>(d);
  return true;
}
// Reduces the box state to 0 or 1, the form in which the flags are kept.
int grid_box(int grid, int col, int row) {
  int on = 0;
  wkit::WGridGetCellCheckBox(grid, col, row, on);
  return on != 0 ? 1 : 0;
}
// One call judges all the reads made since the error was last taken, so callers ask once for each
// row or group of cells.
bool grid_failed() { return wkit::take_dialog_error() != wkit::DialogError::None; }
// The number is set to the left and padded to four characters: 7 becomes "7" and three blanks, so
// the closing "!" of a message stays in the same column for any row up to 9999.
std::string row_text(int k) { return text::strip(write_I(k, 4)) + std::string(4 - text::strip(write_I(k, 4)).size(), ' '); }

// Copies the set into the grids without changing it. The column numbers used here are repeated in
// store_cw_dialog and column_button, so a column moved in one place must be moved in all three.
void fill_cw_dialog(const Peak_Fit_Parameters& P, const Fit_Session& F) {
  wkit::WDialogPutInteger(Cycles_Field, F.Fit_Cycles);
  wkit::WDialogPutRadioButton(Irf_None);
  // The two output boxes start unchecked at every opening.
  const int nbac = P.Nbac;
  // The grid keeps at least two rows; rows beyond the points of the set get no values, and
  // acceptance does not read them.
  wkit::WGridRows(Bac_Grid, std::max(nbac, 2));
  for (int i = 1; i <= nbac; ++i) {
    const auto& b = P.Bac_Points[static_cast<std::size_t>(i - 1)];
    Put_Cell_Exact(Bac_Grid, 1, i, b[0], "(f14.5)");
    Put_Cell_Exact(Bac_Grid, 2, i, b[1], "(f14.2)");
    wkit::WGridPutCellCheckBox(Bac_Grid, 3, i, P.Bac_Flags[static_cast<std::size_t>(i - 1)]);
  }
  Put_Cell_Exact(Wave_Grid, 1, 1, P.Lambda1, "(f14.6)");
  Put_Cell_Exact(Wave_Grid, 2, 1, P.Lambda2, "(f14.6)");
  Put_Cell_Exact(Wave_Grid, 3, 1, P.Ka_Ratio, "(f14.6)");
  wkit::WGridPutCellCheckBox(Wave_Grid, 4, 1, P.Ka_Ratio_Flag);
  // Values and boxes alternate along one row: parameter j is in column 2j-1 and its box in column
  // 2j, so the third has columns 5 and 6.
  for (int j = 1; j <= 6; ++j) {
    Put_Cell_Exact(Glb_Grid, 2 * j - 1, 1, P.Glb_Par[static_cast<std::size_t>(j - 1)], "(f14.5)");
    wkit::WGridPutCellCheckBox(Glb_Grid, 2 * j, 1, P.Glb_Flags[static_cast<std::size_t>(j - 1)]);
  }
  Put_Cell_Exact(Asym_Grid, 1, 1, P.S_L, "(f14.5)");
  wkit::WGridPutCellCheckBox(Asym_Grid, 2, 1, P.Asym_Flags[0]);
  Put_Cell_Exact(Asym_Grid, 3, 1, P.D_L, "(f14.5)");
  wkit::WGridPutCellCheckBox(Asym_Grid, 4, 1, P.Asym_Flags[1]);
  const int np = P.Npeak;
  wkit::WGridRows(Peak_Grid, std::max(np, 5));
  // Decides whether the stored intensities are areas already. Acceptance sets the session flag,
  // because the factor applied below must not be applied a second time when the dialog is opened
  // again.
  const bool integrated = P.Pik_Read || F.Intensities_Integrated;
  for (int k = 1; k <= np; ++k) {
    const auto& p = P.Fit_Peaks[static_cast<std::size_t>(k - 1)];
    wkit::WGridPutCellCheckBox(Peak_Grid, 1, k, p.Active > 0 ? 1 : 0);
    Put_Cell_Exact(Peak_Grid, 2, k, p.Position, "(F14.4)");
    wkit::WGridPutCellCheckBox(Peak_Grid, 3, k, p.Flags[0]);
    // A height is shown as an area by multiplying it with the width and a fixed factor: height 100
    // and width 0.1 give 100 * 1.6064467 * 0.1 = 16.064. Only the grid gets this value; the set
    // takes it over on acceptance.
    Put_Cell_Exact(Peak_Grid, 4, k, integrated ? p.Intensity : p.Intensity * 1.6064467f * p.Shift_Sigma,
                           "(F14.3)");
    wkit::WGridPutCellCheckBox(Peak_Grid, 5, k, p.Flags[1]);
    Put_Cell_Exact(Peak_Grid, 6, k, p.Shift_Sigma, "(F14.5)");
    wkit::WGridPutCellCheckBox(Peak_Grid, 7, k, p.Flags[2]);
    Put_Cell_Exact(Peak_Grid, 8, k, p.Shift_Eta, "(F14.5)");
    wkit::WGridPutCellCheckBox(Peak_Grid, 9, k, p.Flags[3]);
  }
  // With fewer than five peaks the spare rows are locked, since acceptance reads rows 1 to Npeak
  // and anything typed below them would be lost.
  for (int k = np + 1; k <= 5; ++k)
    for (int c = 1; c <= 9; ++c) wkit::WGridStateCell(Peak_Grid, c, k, wkit::FieldState::ReadOnly);
}

// The buttons that set a column of every row.
void column_button(int button, const Peak_Fit_Parameters& P) {
  // Changes the boxes in the grid only. The flags of the set follow on acceptance, so cancelling
  // the dialog undoes these buttons.
  auto boxes = [&](int grid, int col, int rows, int on) {
    for (int r = 1; r <= rows; ++r) wkit::WGridPutCellCheckBox(grid, col, r, on);
  };
  switch (button) {
    case Vary_Bac_Button: boxes(Bac_Grid, 3, P.Nbac, 1); break;
    case Fix_Bac_Button: boxes(Bac_Grid, 3, P.Nbac, 0); break;
    case Vary_Positions_Button: boxes(Peak_Grid, 3, P.Npeak, 1); break;
    case Fix_Positions_Button: boxes(Peak_Grid, 3, P.Npeak, 0); break;
    case Vary_Fwhm_Button: boxes(Peak_Grid, 7, P.Npeak, 1); break;
    case Fix_Fwhm_Button: boxes(Peak_Grid, 7, P.Npeak, 0); break;
    case Vary_Eta_Button: boxes(Peak_Grid, 9, P.Npeak, 1); break;
    case Fix_Eta_Button: boxes(Peak_Grid, 9, P.Npeak, 0); break;
    // Clears the boxes of both shift columns, 7 and 9, and leaves their values as they are.
    case Fix_Shifts_Button: boxes(Peak_Grid, 7, P.Npeak, 0), boxes(Peak_Grid, 9, P.Npeak, 0); break;
    // The counterpart of the button above: both shift values become zero in every peak row while
    // their boxes stay as set.
    case Nullify_Shifts_Button:
      for (int r = 1; r <= P.Npeak; ++r) {
        Put_Cell_Exact(Peak_Grid, 6, r, 0.0, "(F14.5)");
        Put_Cell_Exact(Peak_Grid, 8, r, 0.0, "(F14.5)");
      }
      break;
    // The message loop passes on every button it does not handle itself, so other controls of the
    // dialog end up here without effect.
    default: break;
  }
}

// Puts the values of a chosen resolution file both into the set and into the grid. The grid
// matters because acceptance reads it back over the set. The set is changed at once, so the values
// remain even if the dialog is cancelled afterwards.
void load_irf(Plot_State& S, Peak_Fit_Parameters& P) {
  Irf_Fit irf;
  if (!Select_Irf_For_Fitting(S, Irf_Name, irf)) return;
  // Each group is taken only if the file gave it; a group that is absent leaves the present values
  // alone.
  if (irf.Irf_Given[Irf_WAVE] == 1) {
    P.Lambda1 = irf.WAVE[0], P.Lambda2 = irf.WAVE[1], P.Ka_Ratio = irf.WAVE[2];
    for (int c = 0; c < 3; ++c) Put_Cell_Exact(Wave_Grid, c + 1, 1, irf.WAVE[static_cast<std::size_t>(c)], "(f14.6)");
  }
  if (irf.Irf_Given[Irf_ASYM] == 1) {
    P.S_L = irf.ASYM[0], P.D_L = irf.ASYM[1];
    Put_Cell_Exact(Asym_Grid, 1, 1, P.S_L, "(f14.5)");
    Put_Cell_Exact(Asym_Grid, 3, 1, P.D_L, "(f14.5)");
  }
  if (irf.Irf_Given[Irf_ROWS6] == 1) {
    const auto& r = irf.Irf_Rows6[0];
    // The last three values change their order between file row and parameter set: a row 1, 2, 3,
    // 4, 5, 6 is stored as 1, 2, 3, 6, 5, 4.
    P.Glb_Par = {r[0], r[1], r[2], r[5], r[4], r[3]};
    for (int j = 0; j < 6; ++j) Put_Cell_Exact(Glb_Grid, 2 * j + 1, 1, P.Glb_Par[static_cast<std::size_t>(j)], "(f14.5)");
  }
}

// Acceptance: the grids back into the set; false when it ends as cancelled.
bool store_cw_dialog(Plot_State& S, Peak_Fit_Parameters& P, Fit_Session& F) {
  // From here on values are stored as they are read. If a later group fails, what was stored
  // before it stays in the set and the session, although the function returns false.
  int cycles = F.Fit_Cycles;
  wkit::WDialogGetInteger(Cycles_Field, cycles);
  F.Fit_Cycles = cycles;
  P.Ncyc = cycles;  // the fit's conditions
  int radio = Irf_None;
  wkit::WDialogGetRadioButton(Irf_None, radio);
  // The three buttons form one radio group, so at most one of the two flags is true, and both are
  // false for the "none" button.
  F.Create_Irf = radio == Irf_Create, F.Create_Ipc = radio == Ipc_Create;
  int on = 0;
  wkit::WDialogGetCheckBox(Indiv_Box, on);
  F.Plot_Indiv_Peaks = on == 1;
  wkit::WDialogGetCheckBox(Save_Calc_Box, on);
  F.Save_Calc_Pattern = on == 1;
  // Discards an error left by the reads above; otherwise the first background row would be blamed
  // for it.
  wkit::take_dialog_error();
  for (int i = 1; i <= P.Nbac; ++i) {
    auto& b = P.Bac_Points[static_cast<std::size_t>(i - 1)];
    grid_real(Bac_Grid, 1, i, b[0]);
    grid_real(Bac_Grid, 2, i, b[1]);
    // A bad background row does not end the acceptance: the point stays in the line but is no
    // longer refined, and the next row is read.
    if (grid_failed()) {
      Error_Message(S, " Error in the Background parameters on line: " + row_text(i) + "!");
      P.Bac_Flags[static_cast<std::size_t>(i - 1)] = 0;
    } else {
      P.Bac_Flags[static_cast<std::size_t>(i - 1)] = grid_box(Bac_Grid, 3, i);
    }
  }
  grid_real(Wave_Grid, 1, 1, P.Lambda1), grid_real(Wave_Grid, 2, 1, P.Lambda2), grid_real(Wave_Grid, 3, 1, P.Ka_Ratio);
  // Unlike a bad background or peak row, an error in the wavelengths, the profile parameters or
  // the asymmetry ends the acceptance, as these apply to the whole pattern.
  if (grid_failed()) {
    Error_Message(S, " Error in the wavelength fields!");
    return false;
  }
  P.Ka_Ratio_Flag = grid_box(Wave_Grid, 4, 1);
  // Chooses between one line and a doublet. Wavelengths 1.54056 and 1.54439 differ by 0.00383 and
  // give 1; two equal ones give 0, and CW_Setup_Of then passes the first wavelength twice.
  P.Jobt = std::fabs(P.Lambda1 - P.Lambda2) < 1.0e-6f ? 0 : 1;
  for (int j = 1; j <= 6; ++j) grid_real(Glb_Grid, 2 * j - 1, 1, P.Glb_Par[static_cast<std::size_t>(j - 1)]);
  if (grid_failed()) {
    Error_Message(S, " Errors in the Profiles parameters!");
    return false;
  }
  for (int j = 1; j <= 6; ++j) P.Glb_Flags[static_cast<std::size_t>(j - 1)] = grid_box(Glb_Grid, 2 * j, 1);
  grid_real(Asym_Grid, 1, 1, P.S_L), grid_real(Asym_Grid, 3, 1, P.D_L);
  if (grid_failed()) {
    Error_Message(S, " Errors in the Asymmetry parameters!");
    return false;
  }
  P.Asym_Flags = {grid_box(Asym_Grid, 2, 1), grid_box(Asym_Grid, 4, 1)};
  for (int k = 1; k <= P.Npeak; ++k) {
    auto& p = P.Fit_Peaks[static_cast<std::size_t>(k - 1)];
    grid_real(Peak_Grid, 2, k, p.Position), grid_real(Peak_Grid, 4, k, p.Intensity);
    grid_real(Peak_Grid, 6, k, p.Shift_Sigma), grid_real(Peak_Grid, 8, k, p.Shift_Eta);
    // A peak with an unreadable cell is switched off and all its flags are cleared, and the
    // remaining rows are still read. The fit can then run with the other peaks.
    if (grid_failed()) {
      Error_Message(S, " Error in the Peak parameters on line: " + row_text(k) + "!");
      p.Active = 0;
      p.Flags = {0, 0, 0, 0, 0, 0};
      continue;
    }
    p.Active = grid_box(Peak_Grid, 1, k);
    // Boxes sit in columns 3, 5, 7 and 9, for position, intensity, width and mixing in that order.
    // The last two of the six flags are not touched.
    for (int c = 0; c < 4; ++c) p.Flags[static_cast<std::size_t>(c)] = grid_box(Peak_Grid, 3 + 2 * c, k);
  }
  // The grid now holds integrated intensities.
  F.Intensities_Integrated = true;
  return true;
}

// ---- The fit's results on the plot --------------------------------------------
// Entries 2.. of the list: each peak's own profile on the background (at
// most 15 peaks); their observed y for the results file.  False when they
// are not asked for.
bool individual_peaks(Plot_State& S, const PF::CW_Fit& f, std::vector<std::vector<float>>& curves) {
  // Emptied first, so that a false return leaves no curves of an earlier call.
  curves.clear();
  const auto& pat = S.ProfilePat.front();
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  std::vector<float> xs(f.Data.X.begin(), f.Data.X.end()), y;
  // Set before the early return on purpose: Fit_To_Plot cuts the profile lists to this count,
  // which removes the peak entries of an earlier fit when none are drawn now.
  S.nperfiles = 1;
  if (!Fit_State().Plot_Indiv_Peaks || f.Nact > 15) return false;
  S.ProfilePat.resize(1), S.ProfilePRF.resize(1);
  // Each line's unit-area profile over the whole range (no window), scaled
  // by its intensity.
  const float S_L = f.Fit_Vector.Values[1], D_L = f.Fit_Vector.Values[2];
  // Work array for one line's profile, overwritten by each call and used for both lines of a
  // doublet.
  std::vector<float> one(xs.size());
  // The profile routine's tables must be set up before its first use; the flag keeps this to one
  // time.
  if (!TELK_PowderProfiles_Finger::Prof_Val_Initialised) TELK_PowderProfiles_Finger::Init_Prof_Val();
  for (int k = 0; k < f.Nact; ++k) {
    const auto& w = f.Work[static_cast<std::size_t>(k)];
    // Each peak has four consecutive values in the fit vector, after the background and nine
    // others, and the position comes first. With 5 background points the third peak (k = 2) is at
    // 5 + 9 + 8 = 22.
    const float P = f.Fit_Vector.Values[static_cast<std::size_t>(f.Nbac + 9 + 4 * k)];
    TELK_PowderProfiles_Finger::Calc_Pseudo_Voigt(xs, one, P, w.Eta, w.Fwhm, S_L, D_L);
    y.assign(xs.size(), 0.0f);
    for (std::size_t n = 0; n < xs.size(); ++n) y[n] = w.I1 * one[n];
    // For a doublet the second line, with its own position, width and mixing, is added to the
    // first, so one entry shows the complete peak.
    if (f.Doublet) {
      TELK_PowderProfiles_Finger::Calc_Pseudo_Voigt(xs, one, w.P2, w.Eta2, w.Fwhm2, S_L, D_L);
      for (std::size_t n = 0; n < xs.size(); ++n) y[n] += w.I2 * one[n];
    }
    Diffraction_Pattern p = pat;
    // Here i runs over the pattern and n over the fitted points. This needs the fitted points to
    // be those strictly between the first and last background positions, in the same order. Points
    // outside keep their observed y.
    for (int i = 0, n = 0; i < p.npts; ++i)
      if (p.x[i] > lo && p.x[i] < hi && n < f.Data.Nobs) {
        p.y[i] = y[static_cast<std::size_t>(n)] + f.Fit_Bgr[static_cast<std::size_t>(n)];
        ++n;
      }
    PRF_Reflections r;
    r.File_Name = "Peak_number: " + write_I(k + 1, 2);
    r.Kind = "DATA";
    // The curve is copied out before the pattern is moved into the list, because p.y may not be
    // relied on after the move.
    curves.push_back(std::vector<float>(p.y.begin(), p.y.begin() + p.npts));
    S.ProfilePat.push_back(std::move(p));
    S.ProfilePRF.push_back(std::move(r));
  }
  // The fitted pattern itself is the first entry, so three peaks make four profiles.
  S.nperfiles = f.Nact + 1;
  return true;
}

}  // namespace

// Serves fits with different vector layouts: the position of peak k is read at first + stride * k.
// It sizes the profile lists by S.nperfiles, so that count must be right before the call.
void Fit_To_Plot(Plot_State& S, const PF::Fit_State_Base& f, int first, int stride) {
  auto& pat = S.ProfilePat.front();
  auto& refl = S.ProfilePRF.front();
  const float lo = f.Bac_Pos.front(), hi = f.Bac_Pos.back();
  // The calculated curve starts as a copy of the observed one, so outside the fitted range the
  // difference is zero. The background is zero there.
  pat.y_calc.assign(pat.y.begin(), pat.y.begin() + pat.npts);
  pat.background.assign(static_cast<std::size_t>(pat.npts), 0.0f);
  for (int i = 0, n = 0; i < pat.npts; ++i)
    if (pat.x[i] > lo && pat.x[i] < hi && n < f.Data.Nobs) {
      pat.y_calc[i] = f.Data.Y_Calc[static_cast<std::size_t>(n)];
      pat.background[i] = f.Fit_Bgr[static_cast<std::size_t>(n++)];
    }
  pat.use_y_calc = pat.y_calc_allocated = true;
  S.Ops.PRF_ShowYcal = S.Ops.PRF_ShowDiff = S.Ops.PRF_ShowRefl = true;
  // The pattern keeps its kind: the fit is shown as a profile result until
  // the plot is remade.
  refl.Num_Phases = 1;
  // Marks are made for the Nact peaks of the fit, and the label numbers count those, starting at
  // 1.
  refl.Num_Reflections = f.Nact;
  refl.Phase_Num_Kvecs.assign(1, 0);
  refl.Refl_Phase.assign(static_cast<std::size_t>(f.Nact), 1);
  refl.hkl_code.assign(static_cast<std::size_t>(f.Nact), 0);
  refl.Refl_Kvec.assign(static_cast<std::size_t>(f.Nact), 0);
  refl.ref_pos.assign(static_cast<std::size_t>(f.Nact), 0.0f);
  refl.ref_label.assign(static_cast<std::size_t>(f.Nact), std::string());
  for (int k = 0; k < f.Nact; ++k) {
    refl.ref_pos[static_cast<std::size_t>(k)] = f.Fit_Vector.Values[static_cast<std::size_t>(first + stride * k)];
    refl.ref_label[static_cast<std::size_t>(k)] = "Peak #" + write_I(k + 1, 4);
  }
  // Drops entries beyond the count and keeps at least the first profile. The references pat and
  // refl are not used after this step, which may move the elements.
  S.ProfilePat.resize(static_cast<std::size_t>(std::max(S.nperfiles, 1)));
  S.ProfilePRF.resize(static_cast<std::size_t>(std::max(S.nperfiles, 1)));
  S.nperfiles = static_cast<int>(S.ProfilePat.size());
  S.Selection_Marks.assign(static_cast<std::size_t>(S.nperfiles), 1);
  float ymax = -3.4e38f, ymin = 3.4e38f;
  for (int n = 0; n < f.Data.Nobs; ++n) {
    // Observed and calculated values both count, so neither curve is cut off by the view.
    ymax = std::max({ymax, f.Data.Y_Obs[static_cast<std::size_t>(n)], f.Data.Y_Calc[static_cast<std::size_t>(n)]});
    ymin = std::min({ymin, f.Data.Y_Obs[static_cast<std::size_t>(n)], f.Data.Y_Calc[static_cast<std::size_t>(n)]});
  }
  const float r = ymax - ymin;
  S.ProfilePRFactive = 1;
  S.ProfilePRFloaded = true;
  // The mode word stays: the window is still in the profile-fitting tool.
  S.Data.x_min = std::min(S.Data.x_min, lo), S.Data.x_max = std::max(S.Data.x_max, hi);
  // The range is widened by 30% below and 5% above. With y from 100 to 1100 the view runs from
  // -200 to 1150, which leaves room under the curves.
  S.set_shown_view({lo, hi, ymin - 0.3f * r, ymax + 0.05f * r});
  Set_Tick_Band(S, ymin, r, 1);
  Plot_Refresh(S);
}

// Rebuilds the plot's marks from the fitted set and records the same positions and range as
// synced. Sync_Pik_From_Plot then finds no change and keeps the fitted values. It must follow
// Fit_To_Plot, whose calculated curve gives the heights.
void Fit_To_Marks(Plot_State& S, const Peak_Fit_Parameters& P) {
  Fit_Session& F = Fit_State();
  S.Fit_Peak_List.clear();
  const auto& pat = S.ProfilePat.front();
  for (const auto& p : P.Fit_Peaks) {
    Fit_Peak m;
    m.position = p.Position, m.Selected = true;
    // Drawn up to the fitted curve.
    const auto at = std::lower_bound(pat.x.begin(), pat.x.begin() + pat.npts, p.Position) - pat.x.begin();
    // The height is taken at the first point at or above the peak position, which requires
    // ascending x. A peak beyond the last point keeps the default height.
    if (at < pat.npts) m.height = pat.y_calc[static_cast<std::size_t>(at)];
    S.Fit_Peak_List.push_back(m);
  }
  // The range marks take their heights from the first and last background points, so the set must
  // have at least one.
  S.Fit_Range = {P.Ang_init, P.Bac_Points.front()[1], P.Ang_fin, P.Bac_Points.back()[1], true, true};
  F.Synced_Positions.clear();
  for (const auto& m : S.Fit_Peak_List) F.Synced_Positions.push_back(m.position);
  F.Synced_Low = S.Fit_Range.Ang_init, F.Synced_High = S.Fit_Range.Ang_fin;
}

PF::CW_Fit_Setup CW_Setup_Of(const Peak_Fit_Parameters& P, int cycles, bool angle_axis) {
  PF::CW_Fit_Setup s;
  s.Angle_Axis = angle_axis;
  s.Ang_init = P.Ang_init, s.Ang_fin = P.Ang_fin;
  // The smaller of list length and count is used, so a count larger than the list cannot read past
  // its end.
  s.Bac_Points.assign(P.Bac_Points.begin(), P.Bac_Points.begin() + std::min<std::size_t>(P.Bac_Points.size(), P.Nbac));
  s.Bac_Flags.assign(P.Bac_Flags.begin(), P.Bac_Flags.begin() + std::min<std::size_t>(P.Bac_Flags.size(), P.Nbac));
  // Unticked peaks are passed along with their Active value instead of being left out. Peak k of
  // the set-up therefore stays peak k of the set, and Store_CW_Setup copies back by that index.
  for (int k = 0; k < P.Npeak && k < static_cast<int>(P.Fit_Peaks.size()); ++k) {
    const auto& p = P.Fit_Peaks[static_cast<std::size_t>(k)];
    s.Peaks.push_back({p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Eta, p.Active, {p.Flags[0], p.Flags[1], p.Flags[2], p.Flags[3]}});
  }
  // One line on an axis other than 2theta.
  s.Lambda1 = P.Lambda1, s.Lambda2 = P.Jobt == 0 || !angle_axis ? P.Lambda1 : P.Lambda2, s.Ka_Ratio = P.Ka_Ratio;
  s.Ka_Ratio_Flag = P.Ka_Ratio_Flag;
  s.S_L = P.S_L, s.D_L = P.D_L, s.Asym_Flags = P.Asym_Flags;
  s.Glb_Par = P.Glb_Par, s.Glb_Flags = P.Glb_Flags;
  s.Ncyc = cycles, s.Weight = P.Weight, s.Constr = P.Constr, s.Percent = P.Percent;
  // Every constant-wavelength fit runs with these.
  s.Corr = 70, s.Tolerance = 1.0e-5f;
  // A first-line mixing below its floor keeps the derivative taken there.
  s.Eta_Floor_Derivative = true;
  // Every peak unticked: the background alone.
  s.Background_Only = true;
  // Too few points for the refined parameters: the least squares says so.
  s.Solver_Judges_Counts = true;
  return s;
}

// Brings the fitted values back into the set. Refinement flags and wavelengths are not copied, so
// they stay as the user chose them.
void Store_CW_Setup(const PF::CW_Fit_Setup& s, Peak_Fit_Parameters& P) {
  P.Glb_Par = s.Glb_Par;
  P.Ka_Ratio = s.Ka_Ratio, P.S_L = s.S_L, P.D_L = s.D_L;
  P.Bac_Points = s.Bac_Points;
  P.Nbac = static_cast<int>(s.Bac_Points.size());
  P.Ang_init = s.Ang_init, P.Ang_fin = s.Ang_fin;
  for (int k = 0; k < P.Npeak && k < static_cast<int>(s.Peaks.size()); ++k) {
    auto& p = P.Fit_Peaks[static_cast<std::size_t>(k)];
    const auto& q = s.Peaks[static_cast<std::size_t>(k)];
    // A peak that took no part keeps the values it had, ready to be ticked again.
    if (p.Active <= 0) continue;
    p.Position = q.Position, p.Intensity = q.Intensity, p.Shift_Sigma = q.Shift_Fwhm, p.Shift_Eta = q.Shift_Eta;
  }
}

// Carries changes of marks and range on the plot over to the parameter set. Nothing happens while
// the plot still matches what was last synced, which protects values and flags edited in the
// dialog or fitted.
void Sync_Pik_From_Plot(Plot_State& S) {
  Fit_Session& F = Fit_State();
  auto& P = S.Pik;
  std::vector<float> now;
  for (const auto& m : S.Fit_Peak_List) now.push_back(m.position);
  // Exact comparison works here because the remembered numbers are copies of the plot's own and
  // were not recalculated.
  const bool range_same = S.Fit_Range.Ang_init == F.Synced_Low && S.Fit_Range.Ang_fin == F.Synced_High;
  // An empty set is filled even if the plot has not changed.
  if (now == F.Synced_Positions && range_same && P.Npeak > 0) return;
  // Any change, even of a peak alone, restarts the background as the straight line between the two
  // range ends, with both points refined. A longer line in the set is given up here.
  if (S.Fit_Range.Fit_LeftSet && S.Fit_Range.Fit_RightSet) {
    P.Ang_init = S.Fit_Range.Ang_init, P.Ang_fin = S.Fit_Range.Ang_fin;
    P.Bac_Points = {{S.Fit_Range.Ang_init, S.Fit_Range.Bac_Left}, {S.Fit_Range.Ang_fin, S.Fit_Range.Bac_Right}};
    P.Bac_Flags = {1, 1};
    P.Nbac = 2;
  }
  // With no marks on the plot the peaks of the set are left as they are.
  if (!now.empty()) {
    const std::vector<Pik_Peak> old(P.Fit_Peaks.begin(), P.Fit_Peaks.begin() + std::clamp<std::size_t>(P.Npeak, 0, P.Fit_Peaks.size()));
    // Marks the old records already used, so two peaks at the same position each find a record of
    // their own.
    std::vector<char> kept(old.size(), 0);
    P.Fit_Peaks.clear();
    for (std::size_t k = 0; k < S.Fit_Peak_List.size(); ++k) {
      const auto& m = S.Fit_Peak_List[k];
      // A peak of the set still on the plot keeps its values and flags.
      std::size_t j = 0;
      while (j < old.size() && (kept[j] || old[j].Position != m.position)) ++j;
      // Example: the set has peaks at 20.1 and 30.2, and the plot now shows 20.1, 25.0 and 30.2.
      // The first and third keep their records; the second starts from the record in second place,
      // the one of 30.2, and gets a new position, intensity and width.
      if (j < old.size()) {
        kept[j] = 1;
        P.Fit_Peaks.push_back(old[j]);
        continue;
      }
      // A picked one: its position, height and width estimate; its use and
      // flags those the record in its place held.
      Pik_Peak p = k < old.size() ? old[k] : Pik_Peak{};
      p.Position = m.position;
      p.Intensity = m.height;
      // A mark without a width estimate starts at 0.1, so the width is not zero.
      p.Shift_Sigma = m.fwhm > 0 ? m.fwhm : 0.1f;
      P.Fit_Peaks.push_back(p);
    }
    P.Npeak = static_cast<int>(P.Fit_Peaks.size());
  }
  F.Synced_Positions = now;
  F.Synced_Low = S.Fit_Range.Ang_init, F.Synced_High = S.Fit_Range.Ang_fin;
}

// Prepares background and peaks, then runs the dialog. True means that no fit is to follow,
// whether the user cancelled or a check failed; Start_Refinement stops on it.
bool Start_CW_Profile_Fitting(Plot_State& S) {
  Register_Fit_Tables();
  Fit_Session& F = Fit_State();
  Peak_Fit_Parameters& P = S.Pik;
  Take_Plot_Background(S, P);
  const int bac_count = static_cast<int>(P.Bac_Points.size());
  // Checked before Set_Fit_Background_Line, which reads the first and last points and so needs at
  // least one.
  if (bac_count < 1) {
    Error_Message(S, "ERROR: The background line is not yet selected!");
    return true;
  }
  if (!S.Peak_List.empty() && F.Auto_Peaks_Done) P.Npeak = static_cast<int>(S.Fit_Peak_List.size());
  // The count may not exceed the records present, because the dialog indexes the peak list up to
  // it.
  P.Npeak = std::min<int>(P.Npeak, static_cast<int>(P.Fit_Peaks.size()));
  if (P.Npeak == 0) {
    Error_Message(S, "ERROR: No peak has been selected!");
    return true;
  }
  Set_Fit_Background_Line(S, P);
  P.Nbac = static_cast<int>(P.Bac_Points.size());
  // The line may have gained points: those already there keep their flags and added ones are
  // refined.
  P.Bac_Flags.resize(static_cast<std::size_t>(P.Nbac), 1);
  if (P.Nbac > PF::Max_Bac_Points) {
    Error_Message(S, "ERROR: Too many background points (" + std::to_string(P.Nbac) + "), at most " +
                         std::to_string(PF::Max_Bac_Points));
    return true;
  }
  Limit_Fit_Cycles(S, F);
  if (!wkit::WDialogLoad(170)) return true;
  fill_cw_dialog(P, F);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Cancelled unless proved otherwise: closing the window or pressing button 2 leaves this true,
  // and only an accepted set-up turns it false.
  bool cancel = true;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) break;
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != 170) continue;
    wkit::WDialogSelect(170);
    if (m.value1 == 2) break;
    if (m.value1 == Load_Irf_Button) {
      load_irf(S, P);
      // load_irf can open a file selector and message boxes, so dialog 170 is made the current one
      // again.
      wkit::WDialogSelect(170);
      continue;
    }
    if (m.value1 == 1) {
      // The dialog closes even if the values are refused; the error message has been shown and no
      // fit runs.
      cancel = !store_cw_dialog(S, P, F);
      break;
    }
    column_button(m.value1, P);
  }
  wkit::WDialogUnload(170);
  return cancel;
}

void Take_Plot_Background(Plot_State& S, Peak_Fit_Parameters& P) {
  std::vector<std::array<float, 2>> plot;
  for (const auto& b : S.Background_Points) plot.push_back({b.x, b.y});
  // The plot's points replace the set's only if the set has a simple line of at most two points
  // and the plot has three or more. A line that Set_Fit_Background_Line drew itself is not taken
  // for one picked by the user, so it can be built anew for a changed range.
  if (P.Bac_Points.size() > 2 || plot.size() < 3 || plot == Fit_State().Built_Line) return;
  P.Bac_Points = plot;
  P.Bac_Flags.assign(plot.size(), 1);
}

void Set_Fit_Background_Line(Plot_State& S, Peak_Fit_Parameters& P) {
  if (P.Bac_Points.size() <= 2) {
    // One or two points: the range ends, and every other detected peak adds one.
    const auto left = P.Bac_Points.front(), right = P.Bac_Points.back();
    // Integer division: five detected peaks give h = 2, which takes the first and third, and with
    // the two range ends the line has four points.
    const int h = static_cast<int>(S.Peak_List.size()) / 2;
    // Both ends were copied by value beforehand, since this assignment overwrites the list. With a
    // single point, both ends get its height.
    P.Bac_Points.assign(1, {P.Ang_init, left[1]});
    for (int k = 1; k <= h; ++k) {
      const auto idx = static_cast<std::size_t>(2 * k - 2);
      P.Bac_Points.push_back({S.Peak_List[idx].position, S.Peak_List[idx].background});
    }
    P.Bac_Points.push_back({P.Ang_fin, right[1]});
    // The plot shows the line the fit starts from.
    S.Background_Points.clear();
    for (const auto& b : P.Bac_Points) S.Background_Points.push_back({b[0], b[1]});
    // Remembered so that Take_Plot_Background can recognise this line on the plot later.
    Fit_State().Built_Line = P.Bac_Points;
  } else {
    // From three points on, the line decides the range: its first and last positions become the
    // limits of the fit.
    P.Ang_init = P.Bac_Points.front()[0], P.Ang_fin = P.Bac_Points.back()[0];
  }
  P.Nbac = static_cast<int>(P.Bac_Points.size());
}

// Lowers the session's own count after telling the user. It runs before the dialog is filled, so
// the field shows the reduced number.
void Limit_Fit_Cycles(Plot_State& S, Fit_Session& F) {
  if (F.Fit_Cycles <= Max_Fit_Cycles) return;
  Info_Box(S, "Information Message",
           "The number of cycles " + std::to_string(F.Fit_Cycles) + " is above the largest the fit set-up takes (" +
               std::to_string(Max_Fit_Cycles) + "): the fit runs at most " + std::to_string(Max_Fit_Cycles) +
               " cycles");
  F.Fit_Cycles = Max_Fit_Cycles;
}

bool Fit_Points_Of_Pattern(Plot_State& S, PF::Fit_State_Base& f) {
  const auto& pat = S.ProfilePat.front();
  const auto n = static_cast<std::size_t>(pat.npts);
  // The sigma list can be shorter than the pattern; only the values present are handed over.
  std::vector<float> var(pat.sigma.begin(), pat.sigma.begin() + std::min(pat.sigma.size(), n));
  // The fit takes variances, so standard deviations are squared: a sigma of 3 becomes 9.
  if (!pat.sigma_is_variance)
    for (auto& v : var) v *= v;
  std::string why;
  if (!PF::Select_Fit_Points(std::span(pat.x).first(n), std::span(pat.y).first(n), var, f, why)) {
    Error_Message(S, why);
    return false;
  }
  return true;
}

// Common course of a fit once its points are chosen: runs until it converges or is stopped, then
// the message, the scrolled report and the report file. The engine comes in through the callbacks
// run, final_report and report_final.
void Fit_Runs_And_Report(Plot_State& S, PF::Fit_State_Base& f,
                         const std::function<void(const std::function<void(const std::string&)>&)>& run,
                         const std::function<void()>& final_report,
                         const std::function<void(std::ostream&)>& report_final, std::ostringstream& report,
                         const std::string& base, bool split_box) {
  Fit_Session& F = Fit_State();
  // The iteration count is taken from the session and returned to it after the runs, so it goes on
  // from one fit to the next.
  f.Iter_Count = F.Iteration_Count;
  run(scroll);
  float previous = 1.0e8f;
  // The user is asked again only while the last run still changed chi2 by more than the tolerance.
  // If a further run leaves chi2 at 5.2 as before, the loop ends without a question. The large
  // starting value lets the first comparison pass.
  while (!f.Fit_Cond.Reached && std::fabs(previous - f.Fit_Chi2) > f.Fit_Cond.Tol) {
    previous = f.Fit_Chi2;
    if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1,
                          "Convergence not reached!. Do you want continue?", "") != 1)
      break;
    run(scroll);
  }
  F.Iteration_Count = f.Iter_Count;
  const std::string final_line = " => Final   Chi2:" + write_F(f.Fit_Chi2, 15, 5);
  // The initial chi2 and the rest of a converged run's message on two
  // lines; any other message whole.
  const std::string said = text::rtrim(f.Message);
  // The split needs the known opening, more than 30 characters and blanks in characters 26 to 30.
  // The first line then takes characters 1 to 26 and the second starts at character 31, so only
  // blanks are lost.
  const bool two_parts = said.rfind("Initial Chi2:", 0) == 0 && said.size() > 30 && text::strip(said.substr(25, 5)).empty();
  if (split_box && two_parts)
    Info_Box(S, "Information Message", said.substr(0, 26) + "\r" + said.substr(30) + "\r" + final_line);
  else
    Info_Box(S, "Information Message", said + "\r" + final_line);
  if (two_parts)
    std::printf(" => %s\n => %s\n", said.substr(0, 26).c_str(), said.substr(30).c_str());
  else
    std::printf(" => %s\n", said.c_str());
  std::printf("%s\n", final_line.c_str());
  // A scripted run that fitted nothing usable ends with a failure status.
  if (!f.Fit_Cond.Reached && wkit::scripted()) F.Failed_Fits.push_back(text::rtrim(f.Message));
  F.Intensities_Integrated = true;
  final_report();
  report_final(report);
  F.Last_Report = base + "_pf.out";
  std::string werr;
  // The report was collected in memory, header included, and is written in one go. If that fails
  // the user is told, and the fit's results are still used.
  if (!plot_files::replace_text_file(F.Last_Report, report.str(), &werr))
    Error_Message(S, "ERROR Opening file: " + F.Last_Report + "\r" + werr);
}

// Called from the handler for exhausted memory: sets the error, saves what the report holds so far
// and tells the user.
void Fit_Allocation_Failed(Plot_State& S, int& error, const std::string& message, const std::string& report_name,
                           const std::ostringstream& report) {
  error = 1;
  // Copying the report text needs memory too. A second failure is swallowed here, so that the
  // message below still appears.
  try {
    // The report's head as far as it was written.
    std::string werr;
    if (!report_name.empty() && !report.str().empty()) plot_files::replace_text_file(report_name, report.str(), &werr);
  } catch (const std::bad_alloc&) {
  }
  Error_Message(S, message);
}

namespace {
// Declared ahead because the program below calls it before its definition.
void cw_fit(Plot_State& S, std::ostringstream& report, std::string& report_name);
}

void CW_Peak_Fit_Program(Plot_State& S, int& error) {
  // Report and file name live outside the try block, so the handler still has whatever was written
  // before memory ran out.
  std::ostringstream report;
  std::string report_name;
  try {
    cw_fit(S, report, report_name);
  } catch (const std::bad_alloc&) {
    Fit_Allocation_Failed(S, error, "Error allocating Space for Fitting Procedure!", report_name, report);
  }
}

namespace {

// The order of the steps matters: the layout comes before the points, the peak curves before the
// plot is updated, and the fitted values go back into the set before the marks are drawn from it.
// A failed layout or point selection ends the fit with the old set unchanged.
void cw_fit(Plot_State& S, std::ostringstream& report, std::string& report_name) {
  Fit_Session& F = Fit_State();
  auto& P = S.Pik;
  // The profile list changes while the results go in: the title is kept.
  const std::string title = S.ProfilePat.front().title;
  PF::CW_Fit_Setup setup = CW_Setup_Of(P, F.Fit_Cycles, Angle_Axis_Of(Present_Xspace(S)));
  // The fit is kept in the session, not on the stack, so it remains after this function returns.
  PF::CW_Fit& f = F.Fit;
  std::string why;
  if (!PF::CW_Layout(setup, f, why)) {
    Error_Message(S, why);
    return;
  }
  const std::string data_file = First_Profile_File(S);
  const std::string base = PF::Output_Base(data_file);
  report_name = base + "_pf.out";
  PF::CW_Report_Header(f, setup, title, report);
  if (!Fit_Points_Of_Pattern(S, f)) return;
  Fit_Runs_And_Report(
      S, f, [&f](const auto& progress) { PF::CW_Run(f, progress); }, [&f] {
        for (const auto& l : PF::CW_Final_Report(f)) scroll(l);
      },
      [&f](std::ostream& o) { PF::CW_Report_Final(f, o); }, report, base);
  std::string werr;
  // The resolution file (IRESO=8) is one of 2theta.
  if (F.Create_Irf && !setup.Angle_Axis)
    Error_Message(S, "The resolution file is written for 2theta data only: no " + base + "_pf.irf for a fit in " +
                         text::strip(Present_Xspace(S)));
  else if (F.Create_Irf && !PF::Append_CW_Irf(base + "_pf.irf", PF::CW_Irf_Lines(f), werr))
    Error_Message(S, "ERROR Opening file: " + base + "_pf.irf\r" + werr);
  std::vector<std::vector<float>> curves;
  // Must come before Fit_To_Plot: it sets the profile count which that function uses to size the
  // lists.
  const bool peaks_made = individual_peaks(S, f, curves);
  S.Ops.PRF_ShowBackg = false;
  // The positions start after the background and nine other values, four values apart, the same
  // layout as in individual_peaks.
  Fit_To_Plot(S, f, f.Nbac + 9, 4);
  if (peaks_made) {
    const auto& p = S.ProfilePat.front();
    // Each peak's entry is a copy of the fitted pattern: its calculated
    // curve is the fit's.
    for (std::size_t k = 1; k < S.ProfilePat.size(); ++k) {
      auto& e = S.ProfilePat[k];
      e.y_calc = p.y_calc, e.background = p.background;
      e.use_y_calc = p.use_y_calc, e.y_calc_allocated = p.y_calc_allocated;
    }
    PF::Write_Obscalc_File("mordax_obscalc.xyy", std::span(p.x).first(static_cast<std::size_t>(p.npts)),
                           std::span(p.y).first(static_cast<std::size_t>(p.npts)),
                           std::span(p.y_calc).first(static_cast<std::size_t>(p.npts)), curves);
  }
  // The results pass through the set-up first: from the fit into it, and from there into the set.
  // The control file below is written from the same set-up.
  PF::CW_Store_Back(f, setup);
  Store_CW_Setup(setup, P);
  P.Corr = 70;
  F.Peak_Fit_Done = true;
  Fit_To_Marks(S, P);
  Write_CW_Pik_File(S, f, setup, base, title);
}

}  // namespace

// Returns the file's name in either case; a failed write is reported to the user but does not show
// in the result.
std::string Write_CW_Pik_File(Plot_State& S, const PF::CW_Fit& f, const PF::CW_Fit_Setup& setup,
                              const std::string& base, const std::string& title) {
  const std::string pik = PF::CW_Pik_Name(base, setup);
  std::string werr;
  if (!plot_files::replace_text_file(pik, PF::CW_Pik_Text(f, setup, title), &werr))
    Error_Message(S, "ERROR Opening file: " + pik + "\r" + werr);
  return pik;
}

void Start_Refinement(Plot_State& S) {
  if (S.nperfiles < 1) {
    Error_Message(S, "No profile is loaded");
    return;
  }
  Fit_Session& F = Fit_State();
  // The detected peaks are turned into fit peaks once. The flag prevents a later refinement from
  // doing it again over what the user has changed since.
  if (!F.Auto_Peaks_Done && S.Background_Points.size() >= 2 && !S.Peak_List.empty()) {
    Auto_Peaks_To_Fit(S);
    F.Auto_Peaks_Done = true;
  }
  // The peak models are those of 2theta (a distance is fitted as 2theta)
  // and time of flight; every other variable (energy, d, Q, s, a
  // wavelength, a temperature...) takes the constant-wavelength model on its
  // own axis: the x space profile 1 is shown in (its variable, or the one
  // converted to).
  const std::string v = text::lower(Present_Xspace(S));
  // The name was put in lower case, so "TOF" and "tof" both select the time-of-flight branch.
  const bool cw = v != "tof";
  Sync_Pik_From_Plot(S);
  if (cw) {
    if (Start_CW_Profile_Fitting(S)) return;
    int error = 0;
    CW_Peak_Fit_Program(S, error);
  } else {
    S.Pik.Tof = true;
    if (Start_TOF_Profile_Fitting(S)) return;
    int error = 0;
    TOF_Peak_Fit_Program(S, error);
  }
}

// Blanks and case do not matter: " 2Theta " is an angle axis, "q" is not. On a false result the
// set-up uses a single wavelength and no resolution file is written.
bool Angle_Axis_Of(const std::string& xspace) {
  const std::string v = text::lower(text::strip(xspace));
  return v == "2theta" || v == "distance";
}

bool Select_Irf_For_Fitting(Plot_State& S, int name_field, Irf_Fit& irf) {
  // The same string goes in as the starting folder and comes back as the chosen file.
  std::string name = platform::current_directory();
  if (!wkit::WSelectFile("Instrumental Resolution Files|*.irf|", wkit::SelectOption::MustExist, name,
                         "Cardomex: TOF Fitting Procedure")) {
    // On cancel the name field is blanked, so it does not go on showing a file chosen earlier.
    wkit::WDialogPutString(name_field, " ");
    return false;
  }
  wkit::WDialogPutString(name_field, text::strip(name));
  if (text::strip(name).empty()) return false;
  std::string message;
  // Any result other than 0 is a failure, explained in message; the false return keeps load_irf
  // from using a partly filled irf.
  if (Read_Irf_For_Fitting(text::strip(name), irf, message) != 0) {
    Error_Message(S, message);
    return false;
  }
  return true;
}

}  // namespace cardomex
