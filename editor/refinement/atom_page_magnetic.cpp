// The atom pages of magnetic phases: dialog 178 (|Jbt| 1), atoms with their
// rotation-matrix set and propagation vector, positions, moments (real and
// imaginary parts, or basis-function coefficients when Isy is -2), the
// magnetic phase and the betas; dialog 183 (|Jbt| 5), atoms of a conical
// structure with the moment, the cone angle, the magnetic phase and the
// cone axis.  A page edits a copy of the phase's atoms; OK stores it whole,
// or nothing when a cell is refused.
#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/atom_work_page.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

struct Magnetic_Page : Atom_Work_Page {
  bool basis;  // Isy -2: the moments as basis-function coefficients in grid 1272
  // The page: 178 with grids 1357, 1358, 1272; or the conical page 183 with
  // 1360 and 1440 (no rotation set, no third grid: Others is 0).
  bool conical = false;
  int Moments = 1358, Others = 1272;
  int first_value() const { return conical ? 3 : 5; }  // column of X in the atom grid
  std::vector<int> grids() const { return conical ? std::vector<int>{Atoms, Moments} : std::vector<int>{Atoms, Moments, Others}; }

  Magnetic_Page(Editor_State& e, int phase)
      : Atom_Work_Page(e, phase, 178, 1357), basis(e.Model.Phase(phase).Isy == -2) {}

  Grid_Value cell(int grid, int column, int i, int slot) { return Atom_Work_Page::cell(grid, column, i, i, slot); }
  Grid_Values cells(int n) {
    if (static_cast<int>(work.size()) < n) work.resize(static_cast<std::size_t>(n));
    Grid_Values out;
    for (int i = 1; i <= n; ++i) {
      for (int s = 1; s <= 5; ++s) out.push_back(cell(Atoms, first_value() + 2 * (s - 1), i, s));
      if (conical) {
        for (int s = 6; s <= 10; ++s) out.push_back(cell(Moments, 2 * (s - 6) + 1, i, s));
      } else if (basis) {
        for (int s = 6; s <= 11; ++s) out.push_back(cell(Others, 2 * (s - 6) + 1, i, s));
        for (int s = 13; s <= 15; ++s) out.push_back(cell(Others, 2 * (s - 13) + 13, i, s));
        out.push_back(cell(Others, 19, i, 12));
      } else {
        for (int s = 6; s <= 12; ++s) out.push_back(cell(Moments, 2 * (s - 6) + 1, i, s));
        for (int s = 13; s <= 15; ++s) out.push_back(cell(Others, 2 * (s - 13) + 1, i, s));
      }
    }
    return out;
  }
  void label(int n) {
    for (int g : grids()) {
      if (g == Moments && basis) continue;
      wkit::WGridRows(g, n);
      for (int i = 1; i <= n; ++i) wkit::WGridLabelRow(g, i, "Atom #" + fortran_io::write_I(i, 3));
    }
  }
  void put_texts(int i) {
    const auto& a = work[static_cast<std::size_t>(i - 1)];
    put_names(i);
    if (conical) return;
    wkit::WGridPutCellInteger(Atoms, 3, i, a.Mag);
    wkit::WGridPutCellInteger(Atoms, 4, i, a.Vek);
  }
  void layout() {
    if (conical) return;
    const int jbt = E.Model.Phase(ph).Jbt;
    if (basis) {
      wkit::WDialogFieldState(Moments, FieldState::Disabled);
      wkit::WDialogPutString(1406, " ");
      wkit::WDialogPutString(1397, "Basis Functions Coefficients");
      return;
    }
    if (jbt == -1) {
      const char* h[] = {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]", "MPhase"};
      for (int i = 0; i < 7; ++i) wkit::WGridLabelColumn(Moments, 2 * i + 1, h[i]);
    }
    const char* betas[] = {"B11", "B22", "B33"};
    for (int i = 0; i < 3; ++i) wkit::WGridLabelColumn(Others, 2 * i + 1, betas[i]);
    for (int c = 7; c <= 20; ++c) {
      if (c % 2 == 1) wkit::WGridLabelColumn(Others, c, " ");
      wkit::WGridState(Others, c, FieldState::ReadOnly);
    }
  }
  void fill() {
    rows = static_cast<int>(work.size());
    wkit::WDialogPutInteger(Count, rows);
    layout();
    if (rows == 0) {
      for (int g : grids()) wkit::WDialogFieldState(g, FieldState::Disabled);
      return;
    }
    label(rows);
    for (int i = 1; i <= rows; ++i) put_texts(i);
    Fill_Values(E, cells(rows));
  }
  void field(const wkit::Message& msg) {
    if (msg.value1 == Count) count_changed();
  }
  void count_changed() {
    const int n = spin();
    if (deletion_refused(n)) return;
    for (int g : grids())
      wkit::WDialogFieldState(g, n > 0 && !(g == Moments && basis) ? FieldState::Enabled : FieldState::Disabled);
    if (n > 0) label(n);
    if (n > rows) {
      work.resize(static_cast<std::size_t>(n));
      for (int i = rows + 1; i <= n; ++i) {
        put_texts(i);
        // A new atom's values are typed, not taken as zeros.
        for (const Grid_Value& g : cells(n))
          if (g.row == i) wkit::WGridClearCell(g.grid, g.column, i), wkit::WGridPutCellCheckBox(g.grid, g.column + 1, i, 0);
      }
    }
    work.resize(static_cast<std::size_t>(n));
    rows = n;
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  void shortcut(int button) {
    Grid_Values chosen;
    for (const Grid_Value& g : cells(rows)) {
      const bool position = g.grid == Atoms && g.column <= first_value() + 4;
      const bool biso = g.grid == Atoms && g.column == first_value() + 6;
      if ((button == 1269 && position) || (button == 1509 && biso) || button == Fix_All_Button) chosen.push_back(g);
    }
    Set_All_States(chosen, button == Fix_All_Button ? "fixed" : "refin");
  }
  bool ok() {
    const int n = spin();
    const std::vector<Run_Model::Atom_Record> before = work;
    work.resize(static_cast<std::size_t>(n));
    std::string bad;
    for (int i = 1; i <= n; ++i) {
      auto& a = work[static_cast<std::size_t>(i - 1)];
      read_names(i, a);
      wkit::take_dialog_error();
      if (!conical && (!wkit::WGridGetCellInteger(Atoms, 3, i, a.Mag) || !wkit::WGridGetCellInteger(Atoms, 4, i, a.Vek)))
        bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": the matrix set or the propagation vector is no whole number";
      if (a.Atom_Lab.empty()) bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": the label is empty";
    }
    return store(bad, cells(n), before);
  }
};

}  // namespace

void Dialog_Ref_Atoms_Magnetic(Editor_State& E, int ph) {
  Magnetic_Page page(E, ph);
  Run_Atom_Work_Page(E, page, "dialog_refphaatm2.htm");
}

void Dialog_Ref_Atoms_Conical(Editor_State& E, int ph) {
  Magnetic_Page page(E, ph);
  page.conical = true, page.basis = false;
  page.Page = Conical_Atom_Page, page.Atoms = 1360, page.Moments = 1440, page.Others = 0;
  Run_Atom_Work_Page(E, page, "dialog_refphaatm4.htm");
}

}  // namespace Ovrin
