// The time-of-flight peak fit from the plot: set-up dialog 178, the
// library's engine, its report and the new control file.
#include <algorithm>
#include <cmath>
#include <new>
#include <sstream>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "plot/fit/plot_fit.h"
#include "plot/readers/plot_irf.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace PF = TELK_Peak_Fitting;
using fortran_io::write_F;
using fortran_io::write_I;

namespace {

// Control ids of dialog 178, which must agree with tof_setup(). The enum is unscoped over int, so
// that its names pass directly to the wkit calls and compare with the id in a message.
enum : int {
  Cycles_Field = 1051, D2tof_Field = 1631, Bac_Grid = 1052, Glb_Grid = 1053, Peak_Grid = 1630, Irf_Name = 1035,
  Save_Calc_Box = 1737, Indiv_Box = 1738, Load_Irf_Button = 1050,
  // The buttons that set a column of every row.
  Vary_Bac_Button = 1718, Fix_Bac_Button = 1719, Vary_Positions_Button = 1723, Fix_Positions_Button = 1724,
  Vary_Sigma_Button = 1720, Fix_Sigma_Button = 1721, Fix_Shifts_Button = 1722, Fix_All_Button = 1725,
  Nullify_Shifts_Button = 1726,
};

// store() relies on the error being cleared when it is taken: one call after the cells of a row
// tells whether that row failed, and the next row starts afresh.
bool grid_failed() { return wkit::take_dialog_error() != wkit::DialogError::None; }
// Reports no failure itself; the caller has to ask grid_failed() after reading. The 0 is what
// comes back if the call leaves d unwritten.
float cell(int grid, int col, int row) {
  double d = 0;
  wkit::WGridGetCellReal(grid, col, row, d);
  return static_cast<float>(d);
}
// Brings any nonzero state down to 1, so the stored flags are 0 or 1.
int box(int grid, int col, int row) {
  int on = 0;
  wkit::WGridGetCellCheckBox(grid, col, row, on);
  return on != 0 ? 1 : 0;
}
// Left-justifies the row number in four characters for the messages: 12 becomes "12" and two
// blanks. The I4 format limits the text to four characters, so the count of blanks cannot go below
// zero.
std::string row_text(int k) {
  const std::string t = text::strip(write_I(k, 4));
  return t + std::string(4 - t.size(), ' ');
}

// d2tof: the value the field shows (that of the opening, before the first
// estimate).
void fill(const Peak_Fit_Parameters& P, const Fit_Session& F, float d2tof) {
  wkit::WDialogPutInteger(Cycles_Field, F.Fit_Cycles);
  Put_Real_Exact(D2tof_Field, d2tof, "(f14.3)");
  // The two output boxes start unchecked at every opening.
  wkit::WGridRows(Bac_Grid, std::max(P.Nbac, 2));
  // Grid rows count from 1 and the vectors from 0, hence i - 1. Both vectors need at least Nbac
  // entries; the caller sizes Bac_Flags to Nbac shortly before.
  for (int i = 1; i <= P.Nbac; ++i) {
    const auto& b = P.Bac_Points[static_cast<std::size_t>(i - 1)];
    Put_Cell_Exact(Bac_Grid, 1, i, b[0], "(f16.4)");
    Put_Cell_Exact(Bac_Grid, 2, i, b[1], "(f16.4)");
    wkit::WGridPutCellCheckBox(Bac_Grid, 3, i, P.Bac_Flags[static_cast<std::size_t>(i - 1)]);
  }
  for (int j = 1; j <= 6; ++j) {
    Put_Cell_Exact(Glb_Grid, 2 * j - 1, 1, P.Glb_Par[static_cast<std::size_t>(j - 1)], "(f14.5)");
    wkit::WGridPutCellCheckBox(Glb_Grid, 2 * j, 1, P.Glb_Flags[static_cast<std::size_t>(j - 1)]);
  }
  wkit::WGridRows(Peak_Grid, std::max(P.Npeak, 5));
  for (int k = 1; k <= P.Npeak; ++k) {
    const auto& p = P.Fit_Peaks[static_cast<std::size_t>(k - 1)];
    // The order of this array must be that of the grid's columns and of p.Flags, since the loop
    // below addresses all three by c. store() uses the same order to read the values back.
    const float v[6] = {p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta};
    wkit::WGridPutCellCheckBox(Peak_Grid, 1, k, p.Active > 0 ? 1 : 0);
    for (int c = 0; c < 6; ++c) {
      // The intensity (c = 1, column 4) is shown with three decimals, the position and the shifts
      // with five.
      Put_Cell_Exact(Peak_Grid, 2 + 2 * c, k, v[c], c == 1 ? "(f16.3)" : "(f14.5)");
      wkit::WGridPutCellCheckBox(Peak_Grid, 3 + 2 * c, k, p.Flags[static_cast<std::size_t>(c)]);
    }
  }
  // The grid shows five rows even for fewer peaks. With Npeak = 3, rows 4 and 5 are locked in all
  // 13 columns, because store() reads just the first Npeak rows and would ignore anything typed
  // there. From five peaks on the loop does nothing.
  for (int k = P.Npeak + 1; k <= 5; ++k)
    for (int c = 1; c <= 13; ++c) wkit::WGridStateCell(Peak_Grid, c, k, wkit::FieldState::ReadOnly);
}

// Changes the grid alone; P only supplies the number of rows in use. The new states reach P when
// store() reads the grid on OK, so Cancel drops them.
void column_button(int button, const Peak_Fit_Parameters& P) {
  auto boxes = [&](int grid, int col, int rows, int on) {
    for (int r = 1; r <= rows; ++r) wkit::WGridPutCellCheckBox(grid, col, r, on);
  };
  switch (button) {
    case Vary_Bac_Button: boxes(Bac_Grid, 3, P.Nbac, 1); break;
    case Fix_Bac_Button: boxes(Bac_Grid, 3, P.Nbac, 0); break;
    case Vary_Positions_Button: boxes(Peak_Grid, 3, P.Npeak, 1); break;
    case Fix_Positions_Button: boxes(Peak_Grid, 3, P.Npeak, 0); break;
    case Vary_Sigma_Button: boxes(Peak_Grid, 7, P.Npeak, 1); break;
    case Fix_Sigma_Button: boxes(Peak_Grid, 7, P.Npeak, 0); break;
    case Fix_Shifts_Button:
      for (int c : {7, 9, 11, 13}) boxes(Peak_Grid, c, P.Npeak, 0);
      break;
    case Fix_All_Button:
      boxes(Bac_Grid, 3, P.Nbac, 0);
      // The odd columns 3 to 13 are the refinement boxes of the six peak parameters. Column 1, the
      // Use box, is left as it stands.
      for (int c : {3, 5, 7, 9, 11, 13}) boxes(Peak_Grid, c, P.Npeak, 0);
      break;
    case Nullify_Shifts_Button:
      // The even columns 6 to 12 are the four shift values. Position (2), intensity (4) and the
      // boxes keep what they show.
      for (int r = 1; r <= P.Npeak; ++r)
        for (int c : {6, 8, 10, 12}) Put_Cell_Exact(Peak_Grid, c, r, 0.0, "(F14.5)");
      break;
    default: break;
  }
}

// Unlike column_button(), this writes into P as well as into the fields, so loaded values stay in
// P even if the dialog is cancelled afterwards. Constants not marked as given leave the present
// ones alone, and the refinement boxes are not touched.
void load_irf(Plot_State& S, Peak_Fit_Parameters& P) {
  Irf_Fit irf;
  if (!Select_Irf_For_Fitting(S, Irf_Name, irf)) return;
  if (irf.Irf_Given[Irf_D2TOF] == 1) {
    P.d2tof = irf.D2TOF[0];
    Put_Real_Exact(D2tof_Field, P.d2tof, "(f14.3)");
  }
  // The three values go to Glb_Par[2] to Glb_Par[4], shown in columns 5, 7 and 9: SIGMA[0] lands
  // under Sig_2 and SIGMA[2] under Sig_0.
  if (irf.Irf_Given[Irf_SIGMA] == 1)
    for (int j = 0; j < 3; ++j) {
      P.Glb_Par[static_cast<std::size_t>(2 + j)] = irf.SIGMA[static_cast<std::size_t>(j)];
      Put_Cell_Exact(Glb_Grid, 5 + 2 * j, 1, irf.SIGMA[static_cast<std::size_t>(j)], "(f14.5)");
    }
  // Either set can supply Alpha (element 2) and Beta (element 1). ALFBT comes second, so it
  // prevails when both are given.
  for (const auto& ab : {std::make_pair(Irf_ALFBE, irf.ALFBE), std::make_pair(Irf_ALFBT, irf.ALFBT)})
    if (irf.Irf_Given[ab.first] == 1) {
      P.Glb_Par[0] = ab.second[2], P.Glb_Par[1] = ab.second[1];
      Put_Cell_Exact(Glb_Grid, 1, 1, P.Glb_Par[0], "(f14.5)");
      Put_Cell_Exact(Glb_Grid, 3, 1, P.Glb_Par[1], "(f14.5)");
    }
}

// Acceptance; false when the global grid cannot be read (the dialog stays).
bool store(Plot_State& S, Peak_Fit_Parameters& P, Fit_Session& F) {
  // Drops an error left over from earlier calls, so that it is not blamed on the fields read here.
  wkit::take_dialog_error();
  int cycles = F.Fit_Cycles;
  wkit::WDialogGetInteger(Cycles_Field, cycles);
  F.Fit_Cycles = cycles;
  P.Ncyc = cycles;  // the fit's conditions, written to the new control file
  double d = P.d2tof;
  wkit::WDialogGetReal(D2tof_Field, d);
  // Entries below 10, zero and negative ones included, are replaced by 6000; 10 itself is kept.
  P.d2tof = d < 10.0 ? 6000.0f : static_cast<float>(d);
  int on = 0;
  wkit::WDialogGetCheckBox(Indiv_Box, on);
  F.Plot_Indiv_Peaks = on == 1;
  wkit::WDialogGetCheckBox(Save_Calc_Box, on);
  F.Save_Calc_Pattern = on == 1;
  // Discards errors of the single fields above, so that the first grid_failed() below judges the
  // first background row alone.
  wkit::take_dialog_error();
  for (int i = 1; i <= P.Nbac; ++i) {
    auto& b = P.Bac_Points[static_cast<std::size_t>(i - 1)];
    b[0] = cell(Bac_Grid, 1, i), b[1] = cell(Bac_Grid, 2, i);
    // A row that cannot be read gets a message and its point is held fixed, but it does not keep
    // the dialog open; the loop goes on with the next row.
    if (grid_failed()) {
      Error_Message(S, " Error in the Background parameters on line: " + row_text(i) + "!");
      P.Bac_Flags[static_cast<std::size_t>(i - 1)] = 0;
    } else {
      P.Bac_Flags[static_cast<std::size_t>(i - 1)] = box(Bac_Grid, 3, i);
    }
  }
  // The globals read stay stored when a cell fails; the dialog stays open.
  for (int j = 1; j <= 6; ++j) {
    P.Glb_Par[static_cast<std::size_t>(j - 1)] = cell(Glb_Grid, 2 * j - 1, 1);
    P.Glb_Flags[static_cast<std::size_t>(j - 1)] = box(Glb_Grid, 2 * j, 1);
  }
  // One question covers all six values and boxes. Leaving here means the peak rows have not been
  // read, so P keeps its former peaks while the background and the cycles are already stored.
  if (grid_failed()) {
    Error_Message(S, "Profiles values were undefined! Please check it!");
    return false;
  }
  for (int k = 1; k <= P.Npeak; ++k) {
    auto& p = P.Fit_Peaks[static_cast<std::size_t>(k - 1)];
    float* v[6] = {&p.Position, &p.Intensity, &p.Shift_Sigma, &p.Shift_Alpha, &p.Shift_Beta, &p.Shift_Eta};
    for (int c = 0; c < 6; ++c) *v[c] = cell(Peak_Grid, 2 + 2 * c, k);
    // A peak that cannot be read is switched off with all its flags cleared, and the dialog is
    // still accepted. The fit then runs without that peak.
    if (grid_failed()) {
      Error_Message(S, " Error in the Peak parameters on line: " + row_text(k) + "!");
      p.Active = 0;
      p.Flags = {0, 0, 0, 0, 0, 0};
      continue;
    }
    p.Active = box(Peak_Grid, 1, k);
    for (int c = 0; c < 6; ++c) p.Flags[static_cast<std::size_t>(c)] = box(Peak_Grid, 3 + 2 * c, k);
  }
  return true;
}

}  // namespace

// Copies the dialog's parameters into the form the library's fit takes. The peaks keep their
// order, inactive ones included, so that tof_fit() can match the results to P.Fit_Peaks by index.
PF::TOF_Fit_Setup TOF_Setup_Of(const Peak_Fit_Parameters& P, int cycles) {
  PF::TOF_Fit_Setup s;
  s.Tof_init = P.Ang_init, s.Tof_fin = P.Ang_fin, s.d2tof = P.d2tof;
  // Nbac may be smaller than the vectors, and the excess is cut off. The min also keeps the end
  // iterator inside a vector shorter than Nbac.
  s.Bac_Points.assign(P.Bac_Points.begin(), P.Bac_Points.begin() + std::min<std::size_t>(P.Bac_Points.size(), P.Nbac));
  s.Bac_Flags.assign(P.Bac_Flags.begin(), P.Bac_Flags.begin() + std::min<std::size_t>(P.Bac_Flags.size(), P.Nbac));
  for (int k = 0; k < P.Npeak && k < static_cast<int>(P.Fit_Peaks.size()); ++k) {
    const auto& p = P.Fit_Peaks[static_cast<std::size_t>(k)];
    s.Peaks.push_back({p.Position, p.Intensity, p.Shift_Sigma, p.Shift_Alpha, p.Shift_Beta, p.Shift_Eta, p.Active,
                       p.Flags});
  }
  s.Glb_Par = P.Glb_Par, s.Glb_Flags = P.Glb_Flags;
  s.Ncyc = cycles, s.Weight = P.Weight, s.Constr = P.Constr, s.Percent = P.Percent;
  // Every time-of-flight fit runs with these, whatever the control file says.
  s.Corr = 70, s.Tolerance = 1.0e-5f;
  // Every peak unticked: the background alone.
  s.Background_Only = true;
  // Too few points for the refined parameters: the least squares says so.
  s.Solver_Judges_Counts = true;
  return s;
}

// Returns true when no fit is to run: after Cancel, closing the window, a refusal with a message
// or a dialog that did not load. It returns false only once store() has accepted the entries. P
// refers to S.Pik itself, so the preparations made before the dialog remain after Cancel.
bool Start_TOF_Profile_Fitting(Plot_State& S) {
  Register_Fit_Tables();
  Fit_Session& F = Fit_State();
  Peak_Fit_Parameters& P = S.Pik;
  Take_Plot_Background(S, P);
  if (P.Bac_Points.empty()) {
    Error_Message(S, "ERROR: The background line is not yet selected!");
    return true;
  }
  if (!S.Peak_List.empty() && F.Auto_Peaks_Done) P.Npeak = static_cast<int>(S.Fit_Peak_List.size());
  // The loops below and in fill() index Fit_Peaks up to Npeak, so the count may not exceed the
  // entries present. The test for zero has to follow this cap, as the mean taken further down
  // divides by Npeak.
  P.Npeak = std::min<int>(P.Npeak, static_cast<int>(P.Fit_Peaks.size()));
  if (P.Npeak == 0) {
    Error_Message(S, "ERROR: No peak has been selected!");
    return true;
  }
  Set_Fit_Background_Line(S, P);
  if (P.Nbac > PF::Max_Bac_Points) {
    Error_Message(S, "ERROR: Too many background points (" + std::to_string(P.Nbac) + "), at most " +
                         std::to_string(PF::Max_Bac_Points));
    return true;
  }
  // First estimate after an automatic detection; the range ends must differ.
  // Its d2tof shows at the next opening: the field keeps the present one.
  const float shown_d2tof = P.d2tof;
  if (F.New_Auto_Peaks && P.Ang_fin > P.Ang_init) {
    // Example: with a range of 1000 to 11000, w is 1 / 2.35482 = 0.42466 and w * w is 0.18034. If
    // the peaks' Shift_Sigma values average 100, Glb_Par[3] becomes 18.03.
    const float w = 10000 / (P.Ang_fin - P.Ang_init) / 2.35482f;
    P.d2tof = 5000.0f;
    float sum = 0;
    for (int k = 0; k < P.Npeak; ++k) sum += P.Fit_Peaks[static_cast<std::size_t>(k)].Shift_Sigma;
    // The estimate is made once per detection; later openings keep the values the user has since
    // set. The sum must be taken before the next line clears the individual shifts, whose mean
    // goes into the global Sig_1 instead.
    F.New_Auto_Peaks = false;
    for (auto& p : P.Fit_Peaks) p.Shift_Sigma = 0, p.Flags[2] = 0;
    P.Glb_Par[3] = w * w * sum / static_cast<float>(P.Npeak), P.Glb_Flags[3] = 1;
  }
  // Each opening starts with all background points ticked, whatever was chosen before. This also
  // gives the vector the length that fill() indexes.
  P.Bac_Flags.assign(static_cast<std::size_t>(P.Nbac), 1);
  // A value below 0.0001, negative ones included, counts as not set and gets a starting value, for
  // Alpha here and for Beta on the next line.
  if (P.Glb_Par[0] < 1.0e-4f) P.Glb_Par[0] = 0.7f;
  if (P.Glb_Par[1] < 1.0e-4f) P.Glb_Par[1] = 0.3f;
  Limit_Fit_Cycles(S, F);
  if (!wkit::WDialogLoad(178)) return true;
  fill(P, F, shown_d2tof);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Stays true for each way out of the loop except an accepted OK.
  bool cancel = true;
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) break;
    // Button ids repeat between dialogs, so a press counts only if it comes from dialog 178.
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != 178) continue;
    // The calls on fields and grids name no dialog, so 178 must be the selected one before a
    // handler runs. It is selected again after the handler, which may have shown other windows.
    wkit::WDialogSelect(178);
    if (m.value1 == 2) break;
    if (m.value1 == Load_Irf_Button) {
      load_irf(S, P);
    } else if (m.value1 == 1) {
      if (store(S, P, F)) {
        cancel = false;
        break;
      }
    } else {
      column_button(m.value1, P);
    }
    wkit::WDialogSelect(178);
  }
  wkit::WDialogUnload(178);
  return cancel;
}

namespace {

// Runs the fit from set-up to control file. The report and its name belong to the caller, so that
// both are still at hand if memory runs out on the way. At least one loaded profile is required,
// as the title is taken from the first.
void tof_fit(Plot_State& S, std::ostringstream& report, std::string& report_name) {
  Fit_Session& F = Fit_State();
  auto& P = S.Pik;
  // The profile list changes while the results go in: the title is kept.
  const std::string title = S.ProfilePat.front().title;
  PF::TOF_Fit_Setup setup = TOF_Setup_Of(P, F.Fit_Cycles);
  PF::TOF_Fit& f = F.Tof_Fit;
  std::string why;
  if (!PF::TOF_Layout(setup, f, why)) {
    Error_Message(S, why);
    return;
  }
  // Read here, before the results change the profile list, because the report, the output files
  // and the control file are all named or written with it.
  const std::string data_file = First_Profile_File(S);
  report_name = PF::Output_Base(data_file) + "_pf.out";
  PF::TOF_Report_Header(f, setup, title, report);
  if (!Fit_Points_Of_Pattern(S, f)) return;
  // The shared driver knows nothing of time of flight; the three callbacks supply the run, the
  // scrolled parameters and the final report. They hold f by reference, which is the session's own
  // Tof_Fit and outlives the call.
  Fit_Runs_And_Report(
      S, f, [&f](const auto& progress) { PF::TOF_Run(f, progress); }, [&f] { Write_TOF_Final_Parameters(f); },
      [&f](std::ostream& o) { PF::TOF_Report_Final(f, o); }, report, PF::Output_Base(data_file), true);
  S.nperfiles = 1;
  Fit_To_Plot(S, f, 6 + f.Nbac, 6);
  // Must come before the copies into P below, since it is this call that puts the refined values
  // into setup.
  PF::TOF_Store_Back(f, setup);
  P.Glb_Par = setup.Glb_Par;
  P.Bac_Points = setup.Bac_Points;
  P.Ang_init = setup.Tof_init, P.Ang_fin = setup.Tof_fin;
  for (int k = 0; k < P.Npeak && k < static_cast<int>(setup.Peaks.size()); ++k) {
    auto& p = P.Fit_Peaks[static_cast<std::size_t>(k)];
    const auto& q = setup.Peaks[static_cast<std::size_t>(k)];
    // A peak that took no part keeps the values entered for it.
    if (p.Active <= 0) continue;
    p.Position = q.Position, p.Intensity = q.Intensity, p.Shift_Sigma = q.Shift_Sigma;
    p.Shift_Alpha = q.Shift_Alpha, p.Shift_Beta = q.Shift_Beta, p.Shift_Eta = q.Shift_Eta;
  }
  // The same value that TOF_Setup_Of() gave the fit, so that P agrees with the run when the
  // control file is written from it.
  P.Corr = 70;
  F.Peak_Fit_Done = true;
  Fit_To_Marks(S, P);
  std::string written, message;
  // the pattern's title, blank for untitled data
  if (!Write_TOF_Pik_File(P, f.Fit_Chi2, data_file, title, written, message)) Error_Message(S, message);
}

}  // namespace

void Write_TOF_Final_Parameters(const PF::TOF_Fit& f) {
  for (const auto& l : PF::TOF_Final_Report(f)) TELK_Messages::Write_Scroll_Text(text::rtrim(l));
}

// Only a failed allocation is handled here and may set error. Refusals inside tof_fit() show their
// own message and return normally, which leaves error at 0.
void TOF_Peak_Fit_Program(Plot_State& S, int& error) {
  error = 0;
  std::ostringstream report;
  std::string report_name;
  try {
    tof_fit(S, report, report_name);
  } catch (const std::bad_alloc&) {
    Fit_Allocation_Failed(S, error, "Error allocating Space for TOF Fitting Procedure!", report_name, report);
  }
}

}  // namespace cardomex
