/*
 * Keeps a phase's atoms in a working copy while a page is edited. The cells handed to the grids
 * point into that copy, and the names are read into it row by row. On OK, store takes the grid
 * values first and then commits the copy to the model, going back to the earlier copy if a step
 * fails.
 */
#include "editor/refinement/atom_work_page.h"

#include <algorithm>

#include "editor/app/ovrin_window.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {

Atom_Work_Page::Atom_Work_Page(Editor_State& e, int phase, int page, int atoms)
    : E(e), ph(phase), b(e.Model.Atom_Offset(phase)), Page(page), Atoms(atoms) {
  for (int i = 1; i <= e.Model.Phase(phase).Nat; ++i) work.push_back(e.Model.Atom(b + i));
}

Grid_Value Atom_Work_Page::cell(int grid, int column, int row, int i, int slot) {
  return Atom_Cell(E, ph, i, work[static_cast<std::size_t>(i - 1)], grid, column, row, slot);
}

int Atom_Work_Page::spin() {
  int n = 0;
  wkit::WDialogSelect(Page);
  wkit::WDialogGetInteger(Count, n);
  return std::clamp(n, 0, 500);
}

bool Atom_Work_Page::deletion_refused(int n) {
  // Rows beyond the model's Nat were added on the page, so removing the last of them needs no
  // check. Otherwise only the last row shown is asked about here; Resize_Phase_Atoms checks each
  // dropped atom on OK.
  if (n >= rows || rows > E.Model.Phase(ph).Nat) return false;
  const std::string why = Atom_Deletion_Refusal(E.Model, ph, rows);
  if (why.empty()) return false;
  Error_Box(why);
  wkit::WDialogSelect(Page);
  wkit::WDialogPutInteger(Count, rows);
  return true;
}

void Atom_Work_Page::put_names(int i) {
  const auto& a = work[static_cast<std::size_t>(i - 1)];
  wkit::WGridPutCellString(Atoms, 1, i, text::rtrim(a.Atom_Lab));
  wkit::WGridPutCellString(Atoms, 2, i, text::rtrim(a.Atom_Typ));
}

void Atom_Work_Page::read_names(int i, Run_Model::Atom_Record& a) {
  std::string t;
  wkit::WGridGetCellString(Atoms, 1, i, t);
  a.Atom_Lab = text::rtrim(t).substr(0, 6);
  wkit::WGridGetCellString(Atoms, 2, i, t);
  a.Atom_Typ = text::rtrim(t).substr(0, 4);
}

bool Atom_Work_Page::store(const std::string& bad, const Grid_Values& cells,
                           const std::vector<Run_Model::Atom_Record>& before) {
  wkit::take_dialog_error();
  wkit::clear_error();
  if (!bad.empty()) {
    // The caller has already read names and whole numbers into work, so a refusal has to undo
    // those as well.
    work = before;
    Error_Box("Some Cells are undefined" + bad);
    return false;
  }
  if (!Store_Values(E, cells, "Some Cells are undefined")) {
    work = before;
    return false;
  }
  std::string why;
  if (!Commit_Phase_Atoms(E, ph, work, why)) {
    work = before;
    Error_Box(why);
    return false;
  }
  return true;
}

}  // namespace Ovrin
