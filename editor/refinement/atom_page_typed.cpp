// The atom pages of magnetic phases whose atoms carry their own thermal and
// magnetic type: dialog 185 (|Jbt| 10) and dialog 189 (|Jbt| 15, with the
// displacement waves of a modulated structure).  One grid of all atoms, the
// magnetic grid for the atoms of type 1 and 3, the third grid for the betas
// (types 2, 3) or, on 185, the form-factor coefficients (type 4), and on
// 189 one row per displacement wave.  A type (or a count of waves) changed
// in the first grid regroups the others at once, their rows refilled from
// the page's copy of the atoms.  OK stores the copy whole, or nothing when
// a cell is refused.
#include <algorithm>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/atom_work_page.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

using wkit::FieldState;
using Run_Model::Atom_Record;

constexpr int Type_Column = 15, Species_Column = 16;  // Ndvk on the modulated page

struct Typed_Page : Atom_Work_Page {
  bool modulated = false;
  int Magnetic = 1363, Third = 1364, Waves = 0;

  Typed_Page(Editor_State& e, int phase) : Atom_Work_Page(e, phase, Typed_Atom_Page, 1362) {}
  // The type a row shows (its stored one while the option cell is unset).
  int type_of(int i) {
    int e = 0;
    wkit::WDialogSelect(Page);
    wkit::WGridGetCellMenu(Atoms, Type_Column, i, e);
    wkit::take_dialog_error();
    return e >= 1 ? e - 1 : work[static_cast<std::size_t>(i - 1)].N_type;
  }
  // The waves a row shows (0 to 6; the stored count while the cell does not read).
  int waves_of(int i) {
    if (!modulated) return 0;
    int n = 0;
    wkit::WDialogSelect(Page);
    if (!wkit::WGridGetCellInteger(Atoms, Species_Column, i, n)) n = work[static_cast<std::size_t>(i - 1)].N_Dep_Lines;
    wkit::take_dialog_error();
    wkit::clear_error();
    return std::clamp(n, 0, 6);
  }
  static bool magnetic(int t) { return t == 1 || t == 3; }
  static bool betas(int t) { return t == 2 || t == 3; }
  bool third(int t) const { return betas(t) || (t == 4 && !modulated); }
  Grid_Values cells(int n) {
    if (static_cast<int>(work.size()) < n) work.resize(static_cast<std::size_t>(n));
    Grid_Values out;
    int mr = 0, tr = 0;
    for (int i = 1; i <= n; ++i) {
      for (int s = 1; s <= 5; ++s) out.push_back(cell(Atoms, 2 * s + 3, i, i, s));
      const int t = type_of(i);
      if (magnetic(t)) {
        ++mr;
        for (int s = 6; s <= 12; ++s) out.push_back(cell(Magnetic, 2 * (s - 6) + 1, mr, i, s));
      }
      if (third(t)) {
        ++tr;
        const int first = t == 4 ? 19 : 13, count = t == 4 ? 14 : 6;
        for (int k = 0; k < count; ++k) out.push_back(cell(Third, 2 * k + 1, tr, i, first + k));
      }
    }
    int wr = 0;
    for (int i = 1; i <= n && modulated; ++i)
      for (int j = 1; j <= waves_of(i); ++j) {
        ++wr;
        for (int k = 1; k <= 7; ++k) out.push_back(cell(Waves, 2 * k - 1, wr, i, 11 + 7 * j + k));
      }
    return out;
  }
  void headers() {
    const auto& phase = E.Model.Phase(ph);
    const char* pos[] = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
    const char* basis[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
    const char* sph[] = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
    // Page 6 (modulated) has no Isy case.
    const char** h = phase.Jbt > 0 ? pos : phase.Isy == -2 && !modulated ? basis : sph;
    for (int i = 0; i < 6; ++i) wkit::WGridLabelColumn(Magnetic, 2 * i + 1, h[i]);
  }
  // The magnetic and third grids laid out and filled for rows 1..n.
  void regroup(int n) {
    int m_rows = 0, aniso = 0, form = 0, waves = 0;
    for (int i = 1; i <= n; ++i) {
      const int t = type_of(i);
      m_rows += magnetic(t) ? 1 : 0;
      aniso += betas(t) ? 1 : 0;
      form += t == 4 && !modulated ? 1 : 0;
      waves += waves_of(i);
    }
    if (modulated) {
      wkit::WDialogFieldState(Waves, waves > 0 ? FieldState::Enabled : FieldState::Disabled);
      wkit::WGridRows(Waves, waves);
      int wr = 0;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= waves_of(i); ++j) {
          ++wr;
          wkit::WGridLabelRow(Waves, wr, "Atom #" + fortran_io::write_I(i, 3));
          const auto& a = work[static_cast<std::size_t>(i - 1)];
          wkit::WGridPutCellInteger(Waves, 15, wr, a.Wave_Dep[static_cast<std::size_t>(j - 1)]);
          wkit::WGridPutCellInteger(Waves, 16, wr, a.Wave_Vek[static_cast<std::size_t>(j - 1)]);
        }
    }
    wkit::WDialogFieldState(Magnetic, m_rows > 0 ? FieldState::Enabled : FieldState::Disabled);
    wkit::WGridRows(Magnetic, m_rows);
    wkit::WDialogFieldState(Third, aniso + form > 0 ? FieldState::Enabled : FieldState::Disabled);
    wkit::WGridRows(Third, aniso + form);
    const int columns = form > 0 ? 28 : 14;
    if (wkit::WInfoGrid(Third, wkit::GridInfo::Columns) != columns) {
      std::vector<int> t;
      for (int c = 1; c <= columns; ++c) t.push_back(c);
      wkit::WGridColumns(Third, columns, t);
    }
    static const char* b6[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
    for (int k = 0; k < columns / 2; ++k) {
      const std::string f = "F" + std::to_string(k + 1);
      wkit::WGridLabelColumn(Third, 2 * k + 1, form == 0 ? (k < 6 ? b6[k] : " ")
                                               : aniso == 0 ? f : (k < 6 ? std::string(b6[k]) + "/" + f : f));
      const FieldState st = form == 0 && k >= 6 ? FieldState::ReadOnly : FieldState::Enabled;
      wkit::WGridState(Third, 2 * k + 1, st);
      wkit::WGridState(Third, 2 * k + 2, st);
    }
    int mr = 0, tr = 0;
    for (int i = 1; i <= n; ++i) {
      const int t = type_of(i);
      const std::string label = "Atom #" + std::to_string(i);
      if (magnetic(t)) wkit::WGridLabelRow(Magnetic, ++mr, label);
      if (third(t)) {
        wkit::WGridLabelRow(Third, ++tr, label);
        for (int c = 13; c <= columns && t != 4; ++c) {
          wkit::WGridClearCell(Third, c, tr);
          wkit::WGridStateCell(Third, c, tr, FieldState::ReadOnly);
        }
      }
    }
    for (const Grid_Value& g : cells(n))
      if (g.grid != Atoms) Put_Grid_Value_Code(g.grid, g.column, g.row, *g.value, Code_State_Text(E.Model, *g.code), g.format);
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  void put_row(int i) {
    const auto& a = work[static_cast<std::size_t>(i - 1)];
    wkit::WGridLabelRow(Atoms, i, "Atom #" + fortran_io::write_I(i, 3));
    put_names(i);
    wkit::WGridPutCellInteger(Atoms, 3, i, a.Mag);
    wkit::WGridPutCellInteger(Atoms, 4, i, a.Vek);
    if (a.N_type >= 0 && a.N_type <= 4) wkit::WGridPutCellOption(Atoms, Type_Column, i, a.N_type + 1);
    wkit::WGridPutCellInteger(Atoms, Species_Column, i, modulated ? a.N_Dep_Lines : a.Spc);
  }
  void fill() {
    rows = static_cast<int>(work.size());
    wkit::WDialogPutInteger(Count, rows);
    headers();
    if (rows == 0) {
      for (int g : {Atoms, Magnetic, Third, Waves})
        if (g) wkit::WDialogFieldState(g, FieldState::Disabled);
      return;
    }
    wkit::WGridRows(Atoms, rows);
    for (int i = 1; i <= rows; ++i) put_row(i);
    Grid_Values first;
    for (const Grid_Value& g : cells(rows))
      if (g.grid == Atoms) first.push_back(g);
    Fill_Values(E, first);
    regroup(rows);
  }
  // A type (or a count of waves) changed in the first grid regroups the others.
  void field(const wkit::Message& msg) {
    int column = 0, row = 0;
    if (msg.value1 == Count) count_changed();
    else if (msg.value1 == Atoms && wkit::grid_message_cell(msg, column, row) &&
             (column == Type_Column || (modulated && column == Species_Column)))
      regroup(rows);
  }
  void count_changed() {
    const int n = spin();
    if (deletion_refused(n)) return;
    wkit::WDialogFieldState(Atoms, n > 0 ? FieldState::Enabled : FieldState::Disabled);
    wkit::WGridRows(Atoms, n);
    work.resize(static_cast<std::size_t>(n));
    for (int i = rows + 1; i <= n; ++i) {
      put_row(i);
      // A new atom's values are typed, not taken as zeros.
      for (int c = 5; c <= 13; c += 2) wkit::WGridClearCell(Atoms, c, i), wkit::WGridPutCellCheckBox(Atoms, c + 1, i, 0);
    }
    rows = n;
    regroup(n);
  }
  void shortcut(int button) {
    Grid_Values chosen;
    for (const Grid_Value& g : cells(rows)) {
      const bool position = g.grid == Atoms && g.column <= 9;
      const bool biso = g.grid == Atoms && g.column == 11;
      // The refining shortcuts act on the page of 185 only; Fix All on both.
      if ((!modulated && ((button == 1269 && position) || (button == 1509 && biso) || (button == 1510 && g.grid == Third))) ||
          button == Fix_All_Button)
        chosen.push_back(g);
    }
    Set_All_States(chosen, button == Fix_All_Button ? "fixed" : "refin");
  }
  bool ok() {
    const int n = spin();
    const std::vector<Atom_Record> before = work;
    work.resize(static_cast<std::size_t>(n));
    std::string bad;
    for (int i = 1; i <= n; ++i) {
      auto& a = work[static_cast<std::size_t>(i - 1)];
      read_names(i, a);
      a.N_type = type_of(i);
      int last = 0;
      if (!wkit::WGridGetCellInteger(Atoms, 3, i, a.Mag) || !wkit::WGridGetCellInteger(Atoms, 4, i, a.Vek) ||
          !wkit::WGridGetCellInteger(Atoms, Species_Column, i, last))
        bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": a whole number is missing";
      if (modulated && (last < 0 || last > 6)) bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": Ndvk is 0 to 6";
      (modulated ? a.N_Dep_Lines : a.Spc) = last;
      if (a.Atom_Lab.empty()) bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": the label is empty";
    }
    for (int i = 1, wr = 0; i <= n && modulated; ++i)
      for (int j = 1; j <= waves_of(i); ++j) {
        ++wr;
        auto& a = work[static_cast<std::size_t>(i - 1)];
        int dep = 0, vek = 0;
        if (!wkit::WGridGetCellInteger(Waves, 15, wr, dep) || !wkit::WGridGetCellInteger(Waves, 16, wr, vek) || dep < 0 ||
            dep > 100 || vek < 0 || vek > 100)
          bad += "\rWave of atom #" + fortran_io::write_I(i, 3) + ": Dep and Dvek are 0 to 100";
        a.Wave_Dep[static_cast<std::size_t>(j - 1)] = dep, a.Wave_Vek[static_cast<std::size_t>(j - 1)] = vek;
      }
    return store(bad, cells(n), before);
  }
};

}  // namespace

void Dialog_Ref_Atoms_Multipolar(Editor_State& E, int ph) {
  Typed_Page page(E, ph);
  Run_Atom_Work_Page(E, page, "dialog_refphaatm5.htm");
}

void Dialog_Ref_Atoms_Modulated(Editor_State& E, int ph) {
  Typed_Page page(E, ph);
  page.modulated = true;
  page.Page = Modulated_Atom_Page, page.Atoms = 1365, page.Magnetic = 1366, page.Third = 1367, page.Waves = 1368;
  Run_Atom_Work_Page(E, page, "dialog_refphaatm6.htm");
}

}  // namespace Ovrin
