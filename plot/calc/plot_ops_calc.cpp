// Sums and means of profiles (dialog 141), the multiplication and shift of
// profiles with their efficiency file (dialog 159), and the point-wise
// efficiency correction of every profile.  The arithmetic is the library's.
#include <algorithm>
#include <cmath>

#include "kits/wkit/wkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"
#include "plot/writers/text_files.h"

namespace cardomex {

namespace PF = TELK_Pattern_Files;

namespace {

// Kind may carry trailing blanks, so it is trimmed before the comparison. The sums and means made
// here get "SUMM" or "AVER", which are not in this list, so they can be ticked again for a further
// sum.
bool result_kind(const PRF_Reflections& r) {
  const std::string k = text::rtrim(r.Kind);
  return k == "PRF" || k == "MONO";
}

// Row r of the grid, counted from 1, goes to element r - 1. The elements start at 0, so a cell
// whose state is not delivered counts as not ticked.
std::vector<int> grid_ticks(int grid, int column, int rows) {
  std::vector<int> t(static_cast<std::size_t>(rows), 0);
  for (int r = 1; r <= rows; ++r) wkit::WGridGetCellCheckBox(grid, column, r, t[static_cast<std::size_t>(r - 1)]);
  return t;
}

}  // namespace

// The checks run from cheap to costly, and the first that fails sets the message and ends the
// call. The list is touched only by the append at the end, so a refusal leaves the profiles as
// they were.
bool Sum_Ticked_Profiles(Plot_State& S, const std::vector<int>& ticked, bool average, std::string& message) {
  std::vector<int> sel;
  // The loop is bounded by both lengths, so a tick vector shorter or longer than the list is
  // accepted. Only the value 1 counts as a tick.
  for (int i = 0; i < S.nperfiles && i < static_cast<int>(ticked.size()); ++i)
    if (ticked[static_cast<std::size_t>(i)] == 1) sel.push_back(i);
  if (sel.empty()) return message = "ERROR: No profile selected to make sum/average", false;
  if (sel.size() == 1) return message = "ERROR: Only one profile selected to make sum/average", false;
  // The pointers look into S.ProfilePat itself, so no profile may be added or removed until the
  // sum is made. The result is therefore built in its own pattern and appended last.
  std::vector<const Diffraction_Pattern*> pats;
  for (int i : sel) pats.push_back(&S.ProfilePat[static_cast<std::size_t>(i)]);
  // Two passes, so that a different number of points anywhere is reported before different
  // positions. With three profiles, the second shifted and the third shorter, the message is about
  // the step size, although the second was compared first.
  for (std::size_t j = 1; j < pats.size(); ++j)
    if (PF::Compare_Pattern_Grids(*pats[0], *pats[j]) == PF::Grid_Match::Count_Differs)
      return message = "ERROR: The X step size of selected profiles are not equal", false;
  for (std::size_t j = 1; j < pats.size(); ++j)
    if (PF::Compare_Pattern_Grids(*pats[0], *pats[j]) != PF::Grid_Match::Same)
      return message = "ERROR: The points of selected profiles are at different positions ", false;
  // A full list is refused before the summation, and the append below still checks its own result.
  if (S.nperfiles >= MaxProfiles) return message = "The maximum number of profiles has been attained!", false;
  Diffraction_Pattern out;
  PF::Sum_Patterns_On_Grid(pats, average, out);
  if (PF::ERR_Patt) return message = "ERROR: " + PF::ERR_Patt_Mess, false;
  // The new entry starts as a copy of the first ticked profile's record. Whatever is not replaced
  // below, here Kind and File_Name, is carried over from that profile.
  PRF_Reflections r = S.ProfilePRF[static_cast<std::size_t>(sel.front())];
  r.Kind = average ? "AVER" : "SUMM";
  r.File_Name = average ? "<Average>" : "<summation>";
  out.title = average ? "Average of profiles" : "Summation of profiles";
  if (!Append_Profile(S, std::move(out), std::move(r))) return message = "The maximum number of profiles has been attained!", false;
  return true;
}

void Sum_Average_Profiles(Plot_State& S, int average, int& status, std::string& message) {
  // Status stays -1 unless a profile was really appended, so a failed load, a cancel and a refused
  // selection all end alike. Only the message tells them apart.
  status = -1;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Sum_Dialog::Id)) return;
  // The count is taken once. Grid rows, ticks and indexes all rely on the list keeping this length
  // while the dialog is open.
  const int n = S.nperfiles;
  wkit::WDialogPutString(Sum_Dialog::Label, average != 0 ? "Average of profiles" : "Sum of profiles");
  wkit::WGridRows(Sum_Dialog::Profiles, n);
  for (int k = 1; k <= n; ++k) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(k - 1)];
    wkit::WGridLabelRow(Sum_Dialog::Profiles, k, fortran_io::write_I(k, 4));
    wkit::WGridPutCellString(Sum_Dialog::Profiles, 1, k, text::rtrim(r.File_Name));
    wkit::WGridPutCellString(Sum_Dialog::Profiles, 2, k, text::rtrim(r.Kind));
    wkit::WGridPutCellInteger(Sum_Dialog::Profiles, 3, k, S.ProfilePat[static_cast<std::size_t>(k - 1)].npts);
    wkit::WGridPutCellCheckBox(Sum_Dialog::Profiles, 4, k, 0);
    if (result_kind(r)) wkit::WGridStateCell(Sum_Dialog::Profiles, 4, k, wkit::FieldState::ReadOnly);
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Sum_Dialog::Id);
    if (Dialog_Closing(m)) {
      message = "Cancelled";
      break;
    }
    if (m.kind != wkit::MessageKind::PushButton) continue;
    // Select All passes over the result rows, while Deselect All clears every row. With a PRF
    // profile in row 2 of 3, Select All ticks rows 1 and 3.
    if (m.value1 == Select_All_Button || m.value1 == Deselect_All_Button) {
      for (int k = 1; k <= n; ++k)
        if (m.value1 == Deselect_All_Button || !result_kind(S.ProfilePRF[static_cast<std::size_t>(k - 1)]))
          wkit::WGridPutCellCheckBox(Sum_Dialog::Profiles, 4, k, m.value1 == Select_All_Button ? 1 : 0);
      continue;
    }
    if (m.value1 != Ok_Button) continue;
    std::vector<int> t = grid_ticks(Sum_Dialog::Profiles, 4, n);
    // A result row cannot be ticked, whatever the grid says.
    for (int k = 0; k < n; ++k)
      if (result_kind(S.ProfilePRF[static_cast<std::size_t>(k)])) t[static_cast<std::size_t>(k)] = 0;
    // OK ends the dialog after a refusal too; the user reads the reason from the caller's message
    // and has to open the dialog again.
    if (Sum_Ticked_Profiles(S, t, average != 0, message)) status = 0;
    break;
  }
  wkit::WDialogUnload(Sum_Dialog::Id);
}

// One line per profile in list order. Multiplied by 2 and then by 4, a profile has the cumulative
// multiplier 8 and is written with 0.12500; its shift is written as it stands.
std::string Efficiency_File_Text(const Plot_State& S) {
  std::string t;
  for (int k = 1; k <= S.nperfiles; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    t += fortran_io::write_I(k, 5) + fortran_io::write_F(S.Ops.Cumulative_Shifts[i], 14, 5) +
         fortran_io::write_F(1.0f / S.Ops.Cumulative_Multipliers[i], 14, 5) + "\n";
  }
  return t;
}

// The dialog stays open over many Apply steps and ends on a close or on an Apply without ticks,
// both with status -1. Profiles changed by earlier Apply steps keep their changes. A failed load
// leaves status and message as the caller passed them.
void Multiply_Shift_Normalize(Plot_State& S, int& status, std::string& message) {
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Multiply_Dialog::Id)) return;
  const int n = S.nperfiles;
  wkit::WGridRows(Multiply_Dialog::Profiles, n);
  for (int k = 1; k <= n; ++k) {
    wkit::WGridLabelRow(Multiply_Dialog::Profiles, k, fortran_io::write_I(k, 4));
    wkit::WGridPutCellString(Multiply_Dialog::Profiles, 1, k,
                             text::rtrim(S.ProfilePRF[static_cast<std::size_t>(k - 1)].File_Name));
    wkit::WGridPutCellCheckBox(Multiply_Dialog::Profiles, 2, k, 0);
    wkit::WGridPutCellReal(Multiply_Dialog::Profiles, 3, k, 0.0, "(f12.4)");
    wkit::WGridPutCellReal(Multiply_Dialog::Profiles, 4, k, 1.0, "(f12.4)");
  }
  // Each field is read and written back unchanged, which only brings its text into the f12.4
  // format.
  for (int f : {Multiply_Dialog::Maximum, Multiply_Dialog::Shift, Multiply_Dialog::Multiplier}) {
    double v = 0;
    wkit::WDialogGetReal(f, v);
    wkit::WDialogPutReal(f, v, "(f12.4)");
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modeless);
  status = 0;
  for (;;) {
    // The plot is drawn anew on an exposure, as after every Apply.
    const wkit::Message m = Next_Dialog_Message(S, Multiply_Dialog::Id, true);
    if (Dialog_Closing(m, Multiply_Dialog::Close)) {
      message = "Cancelled";
      status = -1;
      // The main window stays usable: its close goes on after the dialog's.
      if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) wkit::post_message(m);
      break;
    }
    if (m.kind != wkit::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == Select_All_Button || b == Deselect_All_Button) {
      for (int k = 1; k <= n; ++k)
        wkit::WGridPutCellCheckBox(Multiply_Dialog::Profiles, 2, k, b == Select_All_Button ? 1 : 0);
    } else if (b == Multiply_Dialog::Set_Shift || b == Multiply_Dialog::Set_Multiplier) {
      double v = 0;
      // The value goes into the column of all rows, ticked or not. It reaches a profile only
      // through Apply, which looks at the ticks.
      wkit::WDialogGetReal(b == Multiply_Dialog::Set_Shift ? Multiply_Dialog::Shift : Multiply_Dialog::Multiplier, v);
      for (int k = 1; k <= n; ++k)
        Put_Cell_Exact(Multiply_Dialog::Profiles, b == Multiply_Dialog::Set_Shift ? 3 : 4, k, static_cast<float>(v));
    } else if (b == Multiply_Dialog::Normalize) {
      double v = 0;
      wkit::WDialogGetReal(Multiply_Dialog::Maximum, v);
      bool flat = false;
      // The multiplier is the wanted maximum divided by the profile's present one: 1000 wanted
      // with y_max 250 gives 4. This only fills column 4; the profiles wait for Apply.
      for (int k = 1; k <= n; ++k) {
        const float ymax = S.ProfilePat[static_cast<std::size_t>(k - 1)].y_max;
        // A zero maximum cannot be brought to the value: that row keeps 1.
        if (ymax == 0 || !std::isfinite(ymax)) flat = true;
        Put_Cell_Exact(Multiply_Dialog::Profiles, 4, k,
                       ymax == 0 || !std::isfinite(ymax) ? 1.0f : static_cast<float>(v / ymax));
      }
      if (flat) Error_Message(S, "Some profiles have a zero maximum: their multiplier is left at 1");
    } else if (b == Multiply_Dialog::Apply) {
      const std::vector<int> t = grid_ticks(Multiply_Dialog::Profiles, 2, n);
      if (std::count(t.begin(), t.end(), 1) == 0) {
        message = "ERROR: No profile selected to multiply";
        status = -1;
        break;
      }
      // The cells are not reset afterwards, so a second Apply works on the already changed
      // profile. With 2 in the multiplier cell, two Apply steps give a cumulative multiplier of 4.
      for (int k = 1; k <= n; ++k) {
        if (t[static_cast<std::size_t>(k - 1)] != 1) continue;
        // The start values 0 and 1 are those of a profile that is neither shifted nor scaled.
        double s = 0, mult = 1;
        wkit::WGridGetCellReal(Multiply_Dialog::Profiles, 3, k, s);
        wkit::WGridGetCellReal(Multiply_Dialog::Profiles, 4, k, mult);
        PF::Multiply_Shift_Pattern(S.ProfilePat[static_cast<std::size_t>(k - 1)], static_cast<float>(s),
                                   static_cast<float>(mult));
        // The totals follow the same float values that were passed to the pattern, shifts by
        // addition and multipliers by product. Save writes its file from these totals, so they
        // must be updated with every change.
        S.Ops.Cumulative_Shifts[static_cast<std::size_t>(k - 1)] += static_cast<float>(s);
        S.Ops.Cumulative_Multipliers[static_cast<std::size_t>(k - 1)] *= static_cast<float>(mult);
      }
      Plot_Refresh(S);
    } else if (b == Multiply_Dialog::Save) {
      std::string why;
      // The name has no directory, so the file goes to the current working directory. A failure is
      // reported and the dialog carries on.
      if (!plot_files::replace_text_file("cardomex-2006.eff", Efficiency_File_Text(S), &why))
        Error_Message(S, "ERROR writing the file cardomex-2006.eff\r" + why);
    }
  }
  wkit::WDialogUnload(Multiply_Dialog::Id);
}

void Apply_Efficiency_Correction(Plot_State& S, int& status, std::string& message) {
  int n = 0;
  // n is the length of the longest profile and the range of point numbers for reading the file.
  // Profiles of 1000 and 1200 points give 1200.
  for (const auto& p : S.ProfilePat) n = std::max(n, p.npts);
  std::string path;
  // Only loaded profiles without points are an error. An empty list gets as far as the file
  // selection and then returns with status and message untouched, as does a cancelled selection.
  if (S.nperfiles > 0 && n == 0) {
    status = -1;
    message = "ERROR zero points in profiles!";
    return;
  }
  if (!wkit::WSelectFile("Input Efficiency File |*.eff;*.xy|", wkit::SelectOption::MustExist, path,
                         "Select Eff files to open"))
    return;
  if (S.nperfiles == 0) return;
  std::vector<float> shifts, factors;
  int entries = 0, outside = 0;
  const std::string name = text::rtrim(path);
  if (!PF::Read_Efficiency_File(name, n, shifts, factors, entries, outside)) {
    status = -1;
    message = "ERROR opening the file " + name;
    return;
  }
  status = 0;
  // Entries outside the range are only reported; the correction goes on with the rest.
  if (outside > 0)
    Info_Box(S, "Information Message",
             std::to_string(outside) + " entries of " + name + " name points outside 1 to " + std::to_string(n) +
                 " and were not used");
  // All profiles get the same two tables, so a shorter profile meets tables made for the longest
  // one.
  for (auto& p : S.ProfilePat) PF::Apply_Point_Efficiency(p, shifts, factors);
}

}  // namespace cardomex
