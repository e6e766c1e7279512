// Excluded regions of the profiles (dialogs 121 and 110) and the deletion
// of profiles (dialog 138).
#include <algorithm>
#include <sstream>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"

namespace cardomex {

namespace {

// Tree items: profile p (from 1) is Tree_Base * p, its region k Tree_Base * p + k.
// The base leaves room for all 100 regions of a profile.
constexpr int Tree_Base = 1000;
// Both the most regions a profile may have and the length the limit arrays are grown to. It has to
// stay below Tree_Base, or a region's item number would run into the next profile: region 100 of
// profile 3 is item 3100, and profile 4 begins at 4000.
constexpr int Max_Regions = 100;

std::string label4(int i) { return fortran_io::write_I(i, 4); }

// The check-box column of a grid, one flag per row.
std::vector<int> ticks(int grid, int column, int rows) {
  // Grid rows count from 1 and the flags from 0, so row r lands in element r - 1. The column is a
  // parameter because the check boxes sit in column 3 of the exclusion grid and in column 2 of the
  // deletion grid.
  std::vector<int> t(static_cast<std::size_t>(rows), 0);
  for (int r = 1; r <= rows; ++r) wkit::WGridGetCellCheckBox(grid, column, r, t[static_cast<std::size_t>(r - 1)]);
  return t;
}
void tick_all(int grid, int column, int rows, int on) {
  for (int r = 1; r <= rows; ++r) wkit::WGridPutCellCheckBox(grid, column, r, on);
}

bool confirm(const std::string& text) {
  return wkit::WMessageBox(wkit::BoxButtons::OkCancel, wkit::BoxIcon::Question, 1, text, "Confirmation....") == 1;
}

// The count decides which limits are valid; the arrays keep their length and are set to zero, so a
// later insertion can reuse them from slot 0.
void clear_regions(PRF_Reflections& r) {
  r.Num_Excluded = 0;
  std::fill(r.Excluded_Low.begin(), r.Excluded_Low.end(), 0.0f);
  std::fill(r.Excluded_High.begin(), r.Excluded_High.end(), 0.0f);
}

// Steps 2 to 5 of the insertion, in the dialog's own loop.
void insert_dialog(Plot_State& S, float x1, float x2, int& status, std::string& message) {
  status = -1;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Exclude_Dialog::Id)) {
    message = "ERROR: the dialog of excluded regions cannot be loaded";
    return;
  }
  // Taken once, so that the rows filled here and the flags read on OK cover the same profiles.
  const int n = S.nperfiles;
  wkit::WGridRows(Exclude_Dialog::Profiles, n);
  for (int i = 1; i <= n; ++i) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(Exclude_Dialog::Profiles, i, label4(i));
    wkit::WGridPutCellString(Exclude_Dialog::Profiles, 1, i, text::rtrim(r.File_Name));
    wkit::WGridPutCellString(Exclude_Dialog::Profiles, 2, i, text::rtrim(r.Kind));
    wkit::WGridPutCellCheckBox(Exclude_Dialog::Profiles, 3, i, 0);
  }
  // As the resource's "0.00", or in full, so that OK keeps the limits
  // dragged with the mouse.
  Put_Real_Exact(Exclude_Dialog::From, std::min(x1, x2), "(f10.2)");
  Put_Real_Exact(Exclude_Dialog::To, std::max(x1, x2), "(f10.2)");
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Exclude_Dialog::Id);
    if (Dialog_Closing(m)) {
      message = "Cancelled";
      break;
    }
    if (m.kind != wkit::MessageKind::PushButton) continue;
    if (m.value1 == Select_All_Button || m.value1 == Deselect_All_Button) {
      tick_all(Exclude_Dialog::Profiles, 3, n, m.value1 == Select_All_Button ? 1 : 0);
      continue;
    }
    if (m.value1 != Ok_Button) continue;
    double lo = 0, hi = 0;
    wkit::WDialogGetReal(Exclude_Dialog::From, lo);
    wkit::WDialogGetReal(Exclude_Dialog::To, hi);
    // Written as a negation so that equal limits are refused, and a value that is not a number as
    // well.
    if (!(lo < hi)) {
      message = "ERROR: minimal X value >= maximal X value";
      break;
    }
    const std::vector<int> t = ticks(Exclude_Dialog::Profiles, 3, n);
    if (std::count(t.begin(), t.end(), 1) == 0) {
      message = "ERROR: No profile selected to add excluded region";
      break;
    }
    // The region is added once, before the loop starts; the loop only reports the profiles that
    // were full. The others have their region by then, and status becomes 0 even when some are
    // reported.
    for (int p : Add_Excluded_Region(S, t, static_cast<float>(lo), static_cast<float>(hi)))
      Error_Message(S, "Profile No " + fortran_io::write_I(p, 5) + " has too many Excluded Regions");
    status = 0;
    break;
  }
  wkit::WDialogUnload(Exclude_Dialog::Id);
}

}  // namespace

std::string Excluded_Region_Text(int k, float low, float high) {
  return "(" + fortran_io::write_I(k, 2) + ")" + fortran_io::write_F(low, 12, 4) + " /" + fortran_io::write_F(high, 12, 4);
}

// Appends the region to each profile whose flag is 1 and returns the numbers, from 1, of those
// that had no room. Flags beyond the loaded profiles are ignored. Regions stay in the order of
// entry: they are neither sorted nor merged when they overlap, and low < high is left to the
// caller.
std::vector<int> Add_Excluded_Region(Plot_State& S, const std::vector<int>& ticked, float low, float high) {
  std::vector<int> full;
  for (int i = 0; i < S.nperfiles && i < static_cast<int>(ticked.size()); ++i) {
    if (ticked[static_cast<std::size_t>(i)] != 1) continue;
    auto& r = S.ProfilePRF[static_cast<std::size_t>(i)];
    if (r.Num_Excluded >= Max_Regions) {
      full.push_back(i + 1);
      continue;
    }
    const auto j = static_cast<std::size_t>(r.Num_Excluded);
    // Both arrays grow to their full length at once. The check above keeps j under that length, so
    // the two writes below are within bounds.
    if (r.Excluded_Low.size() <= j) r.Excluded_Low.resize(Max_Regions, 0.0f), r.Excluded_High.resize(Max_Regions, 0.0f);
    r.Excluded_Low[j] = low;
    r.Excluded_High[j] = high;
    ++r.Num_Excluded;
  }
  return full;
}

// Mind the two ways of counting: the profile p counts from 0 and must exist, the region k counts
// from 1 as in the tree. A k outside the present regions changes nothing.
void Delete_Excluded_Region(Plot_State& S, int p, int k) {
  auto& r = S.ProfilePRF[static_cast<std::size_t>(p)];
  if (k < 1 || k > r.Num_Excluded) return;
  // Moves the later regions down by one. With three regions and k = 2, slot 2 is copied to slot 1,
  // the count drops to 2, and slot 2 is set to zero.
  for (int j = k; j < r.Num_Excluded; ++j) {
    r.Excluded_Low[static_cast<std::size_t>(j - 1)] = r.Excluded_Low[static_cast<std::size_t>(j)];
    r.Excluded_High[static_cast<std::size_t>(j - 1)] = r.Excluded_High[static_cast<std::size_t>(j)];
  }
  // Lowered before the two lines below, so that the count is then the index of the slot just
  // freed.
  --r.Num_Excluded;
  r.Excluded_Low[static_cast<std::size_t>(r.Num_Excluded)] = 0;
  r.Excluded_High[static_cast<std::size_t>(r.Num_Excluded)] = 0;
}

void Insert_Excluded_Region(Plot_State& S, float x1, float x2, int& status, std::string& message) {
  insert_dialog(S, x1, x2, status, message);
}

// Builds the whole tree anew. The item numbers follow from the position in the list, so after a
// deletion the old numbers would point to other regions.
void Fill_Excluded_Regions_Tree(const Plot_State& S) {
  wkit::WDialogClearField(Regions_Dialog::Tree);
  for (int p = 1; p <= S.nperfiles; ++p) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(p - 1)];
    wkit::WDialogInsertTreeViewItem(Regions_Dialog::Tree, 0, wkit::TreePlace::Root, Tree_Base * p,
                                    text::rtrim(r.File_Name));
    // This placeholder carries the number that region 1 would have. Whoever decodes a selected
    // item must therefore look at Num_Excluded first, as Admin_Excluded_Regions does.
    if (r.Num_Excluded == 0)
      wkit::WDialogInsertTreeViewItem(Regions_Dialog::Tree, Tree_Base * p, wkit::TreePlace::Under, Tree_Base * p + 1,
                                      "No excluded regions");
    for (int k = 1; k <= r.Num_Excluded; ++k)
      wkit::WDialogInsertTreeViewItem(Regions_Dialog::Tree, Tree_Base * p, wkit::TreePlace::Under, Tree_Base * p + k,
                                      Excluded_Region_Text(k, r.Excluded_Low[static_cast<std::size_t>(k - 1)],
                                                           r.Excluded_High[static_cast<std::size_t>(k - 1)]));
    wkit::WDialogSetTreeViewState(Regions_Dialog::Tree, Tree_Base * p, 1);
  }
}

void Admin_Excluded_Regions(Plot_State& S) {
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Regions_Dialog::Id)) return;
  Fill_Excluded_Regions_Tree(S);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  // Selects the dialog first, because a confirmation or the insertion dialog may have come between
  // and the tree calls name only the field. The tree and then the plot are drawn from the changed
  // regions.
  auto refresh = [&] {
    wkit::WDialogSelect(Regions_Dialog::Id);
    Fill_Excluded_Regions_Tree(S);
    Plot_Refresh(S);
  };
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Regions_Dialog::Id);
    if (Dialog_Closing(m) || Dialog_Closing(m, Ok_Button)) break;
    if (m.kind != wkit::MessageKind::PushButton) continue;
    if (m.value1 == Regions_Dialog::Delete) {
      int n = 0;
      std::string t;
      wkit::WDialogGetTreeView(Regions_Dialog::Tree, n, t);
      // Profile items begin at Tree_Base, so a smaller number means that no item is selected.
      if (n < Tree_Base) continue;
      // Undoes the numbering of the tree: 3007 gives profile 3 and region 7, while 3000 gives
      // region 0, which stands for the whole profile.
      const int p = n / Tree_Base, k = n % Tree_Base;
      if (p > S.nperfiles) continue;
      auto& r = S.ProfilePRF[static_cast<std::size_t>(p - 1)];
      // Covers the "No excluded regions" entry as well as a profile that has nothing to delete.
      if (r.Num_Excluded == 0) continue;
      const std::string name = text::rtrim(r.File_Name);
      if (k != 0) {
        if (!confirm("Do you want to delete the excluded region\rNo " + fortran_io::write_I(k, 3) +
                     " of profile: " + name + " ?"))
          continue;
        Delete_Excluded_Region(S, p - 1, k);
      } else {
        if (!confirm("Do you want to delete ALL excluded regions\rof profile: " + name + " ?")) continue;
        clear_regions(r);
      }
      refresh();
    } else if (m.value1 == Regions_Dialog::Delete_All) {
      if (!confirm("Do you want to delete ALL excluded regions\rof ALL profiles?")) continue;
      // Unlike the deletion for one profile, this runs over the whole vector, without regard to
      // the selected item.
      for (auto& r : S.ProfilePRF) clear_regions(r);
      refresh();
    } else if (m.value1 == Regions_Dialog::Insert) {
      int status = 0;
      std::string message;
      insert_dialog(S, 0, 0, status, message);
      // A change redraws the tree and the plot; a cancelled insertion passes without a message,
      // and any other failure is shown.
      if (status == 0) refresh();
      else if (text::strip(message) != "Cancelled") Error_Message(S, message);
    }
  }
  wkit::WDialogUnload(Regions_Dialog::Id);
}

// ---- Deletion

void Delete_Ticked_Profiles(Plot_State& S, std::vector<int> t) {
  const int n = S.nperfiles;
  t.resize(static_cast<std::size_t>(n), 0);
  const int gone = static_cast<int>(std::count(t.begin(), t.end(), 1));
  if (gone == 0) return;
  // With nothing left to keep, the general clearing is used and the menus are reset; the steps
  // below then always leave at least one profile.
  if (gone == n) {
    Clear_All_Profiles(S);
    Reset_Menus(S);
    return;
  }
  auto& shown = S.Ops.Profile_Shown;
  // Profiles without a stored flag count as shown; the length must match before the swaps below.
  shown.resize(static_cast<std::size_t>(n), 1);
  // Moves the ticked profiles to the end by swapping neighbours, which keeps the order of the
  // others. For A B C D with A and C ticked, the first pass gives B A D C and the second B D A C.
  // As many passes as profiles are enough for any pattern of ticks.
  for (int pass = 0; pass < n; ++pass)
    for (int l = 0; l + 1 < n; ++l) {
      const auto a = static_cast<std::size_t>(l), b = a + 1;
      if (t[a] == 1 && t[b] != 1) {
        // Pattern, reflections, shown flag, selection mark and tick belong together by index. All
        // five are swapped in step, since leaving one out would attach it to another profile.
        Swap_Diffraction_Pattern(S.ProfilePat[a], S.ProfilePat[b]);
        Swap_Prf_Reflections(S.ProfilePRF[a], S.ProfilePRF[b]);
        std::swap(shown[a], shown[b]);
        std::swap(S.Selection_Marks[a], S.Selection_Marks[b]);
        std::swap(t[a], t[b]);
      }
    }
  // The ticked profiles now fill the tail, so lowering the count and cutting the four lists to it
  // removes exactly those.
  S.nperfiles = n - gone;
  S.ProfilePat.resize(static_cast<std::size_t>(S.nperfiles));
  S.ProfilePRF.resize(static_cast<std::size_t>(S.nperfiles));
  S.Selection_Marks.resize(static_cast<std::size_t>(S.nperfiles));
  shown.resize(static_cast<std::size_t>(S.nperfiles));
}

// Lists the file names of the ticked profiles, one to a line, with the carriage return as the line
// break of the message box.
std::string Delete_Question(const Plot_State& S, const std::vector<int>& t) {
  std::string q = "The following profiles will be delete:\r\r";
  for (int i = 0; i < S.nperfiles && i < static_cast<int>(t.size()); ++i)
    if (t[static_cast<std::size_t>(i)] == 1) q += text::rtrim(S.ProfilePRF[static_cast<std::size_t>(i)].File_Name) + "\r";
  // A long list leaves no room for the question's end.
  return (q + "\rAre you sure?").substr(0, 500);
}

void Delete_Profiles(Plot_State& S) {
  if (S.nperfiles < 1) return;
  Register_Ops_Tables();
  if (!wkit::WDialogLoad(Delete_Dialog::Id)) return;
  // The grid rows and the flags read later both use this count, and row i stays profile i because
  // the list is not changed while the dialog is open.
  const int n = S.nperfiles;
  wkit::WGridRows(Delete_Dialog::Profiles, n);
  for (int i = 1; i <= n; ++i) {
    const auto& r = S.ProfilePRF[static_cast<std::size_t>(i - 1)];
    const auto& p = S.ProfilePat[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(Delete_Dialog::Profiles, i, label4(i));
    wkit::WGridPutCellString(Delete_Dialog::Profiles, 1, i, text::rtrim(r.File_Name));
    wkit::WGridPutCellCheckBox(Delete_Dialog::Profiles, 2, i, 0);
    wkit::WGridPutCellString(Delete_Dialog::Profiles, 3, i, text::rtrim(r.Kind));
    wkit::WGridPutCellString(Delete_Dialog::Profiles, 4, i, text::rtrim(p.scat_var));
    wkit::WGridPutCellString(Delete_Dialog::Profiles, 5, i, text::rtrim(p.title));
  }
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = Next_Dialog_Message(S, Delete_Dialog::Id);
    if (Dialog_Closing(m)) break;
    if (m.kind != wkit::MessageKind::PushButton) continue;
    if (m.value1 == Delete_Dialog::Select_All || m.value1 == Delete_Dialog::Deselect_All) {
      tick_all(Delete_Dialog::Profiles, 2, n, m.value1 == Delete_Dialog::Select_All ? 1 : 0);
      continue;
    }
    if (m.value1 != Ok_Button) continue;
    const std::vector<int> t = ticks(Delete_Dialog::Profiles, 2, n);
    // OK with nothing ticked closes the dialog and deletes nothing.
    if (std::count(t.begin(), t.end(), 1) == 0) break;
    const std::string q = Delete_Question(S, t);
    // Any answer but the first button returns to the dialog, where the ticks are still set and can
    // be corrected.
    if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Exclamation, 2, q, "Warning") != 1) continue;
    // Unloaded before the deletion, since its rows describe the list as it was; the return then
    // skips the unload at the end.
    wkit::WDialogUnload(Delete_Dialog::Id);
    Delete_Ticked_Profiles(S, t);
    return;
  }
  wkit::WDialogUnload(Delete_Dialog::Id);
}

}  // namespace cardomex
