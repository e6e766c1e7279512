// The atom page of crystal-structure phases (dialog 174): atoms with their
// positions, displacement and occupancy, the kind of thermal factor, and the
// anisotropic or form-factor parameters.  The page edits a copy of the
// phase's atoms; OK stores it whole, or nothing when a cell is refused.
#include <algorithm>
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

constexpr int Count = 1356, Atoms = 1353, Extra = 1354;
constexpr int Kind_Column = 13, Species_Column = 14;

// N_t and the entries of the kind menu, both ways.
int entry_of(int n_t) { return n_t == 0 ? 1 : n_t == 2 ? 2 : n_t == 4 ? 3 : n_t == -2 ? 4 : 0; }
int n_t_of(int entry) { return entry == 2 ? 2 : entry == 3 ? 4 : entry == 4 ? -2 : 0; }

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

int spin() {
  int n = 0;
  wkit::WDialogGetInteger(Count, n);
  return n;
}

int kind_entry(int row) {
  int e = 0;
  wkit::WGridGetCellMenu(Atoms, Kind_Column, row, e);
  return e;
}

struct Page {
  explicit Page(Editor_State& e) : E(e) {}
  Editor_State& E;
  int ph = 0, b = 0;
  bool bvs = false;
  std::vector<Run_Model::Atom_Record> work;  // the phase's atoms as the page edits them
  int rows = 0, extra_rows = 0;             // as laid out

  Run_Model::Atom_Record& atom(int i) {
    if (static_cast<int>(work.size()) < i) work.resize(static_cast<std::size_t>(i));
    return work[static_cast<std::size_t>(i - 1)];
  }
  std::string name(int i, int slot) {
    const std::string n = Main_Codes::Atom_Parameter_Name(E.Model, b + std::min(i, E.Model.Phase(ph).Nat), slot, ph);
    return i <= E.Model.Phase(ph).Nat ? n : "Atom #" + fortran_io::write_I(i, 3) + " parameter " + std::to_string(slot);
  }
  Grid_Value cell(int grid, int column, int row, int i, int slot) {
    auto& a = atom(i);
    a.Slots.Reserve(Run_Model::NAT_P);
    Grid_Value g;
    g.grid = grid, g.column = column, g.row = row;
    g.value = &a.Slots.Par(slot);
    g.code = &a.Slots.Code(slot);
    g.name = name(i, slot);
    if (slot == 5) g.min = 0.0;
    return g;
  }
  // The atoms of grid 1354 in its row order: kind entry 2 or 3.
  std::vector<int> extra_atoms(int n) {
    std::vector<int> out;
    for (int i = 1; i <= n; ++i)
      if (const int e = kind_entry(i); e == 2 || e == 3) out.push_back(i);
    return out;
  }
  Grid_Values cells(int n) {
    if (static_cast<int>(work.size()) < n) work.resize(static_cast<std::size_t>(n));
    Grid_Values out;
    for (int i = 1; i <= n; ++i) {
      for (int s = 1; s <= 5; ++s)
        if (s != 4 || kind_entry(i) != 2) out.push_back(cell(Atoms, 2 * s + 1, i, i, s));
    }
    const std::vector<int> extra = extra_atoms(n);
    for (std::size_t r = 0; r < extra.size(); ++r) {
      const int i = extra[r];
      const bool aniso = kind_entry(i) == 2;
      for (int j = 0; j < (aniso ? 6 : 14); ++j)
        out.push_back(cell(Extra, 2 * j + 1, static_cast<int>(r) + 1, i, (aniso ? 13 : 19) + j));
    }
    return out;
  }

  void put_row(int i) {
    auto& a = atom(i);
    wkit::WGridLabelRow(Atoms, i, "Atom #" + fortran_io::write_I(i, 3));
    wkit::WGridPutCellString(Atoms, 1, i, rtrim(a.Atom_Lab));
    wkit::WGridPutCellString(Atoms, 2, i, rtrim(a.Atom_Typ));
    for (int s = 1; s <= 5; ++s) {
      Grid_Value g = cell(Atoms, 2 * s + 1, i, i, s);
      Put_Grid_Value_Code(Atoms, g.column, i, *g.value, Code_State_Text(E.Model, *g.code), g.format);
    }
    if (const int e = entry_of(a.N_type); e > 0) wkit::WGridPutCellOption(Atoms, Kind_Column, i, e);
    wkit::WGridStateCell(Atoms, Species_Column, i, bvs ? FieldState::Enabled : FieldState::ReadOnly);
    if (bvs) wkit::WGridPutCellInteger(Atoms, Species_Column, i, a.Spc);
  }
  // The B cell of an anisotropic atom: 0, fixed, read-only.
  void b_cell(int i) {
    const bool aniso = kind_entry(i) == 2;
    if (aniso) {
      Put_Grid_Value_Code(Atoms, 9, i, 0.0f, "fixed", "(f10.5)");
      wkit::WGridStateCell(Atoms, 9, i, FieldState::ReadOnly);
      wkit::WGridStateCell(Atoms, 10, i, FieldState::ReadOnly);
    } else {
      wkit::WGridStateCell(Atoms, 9, i, FieldState::Enabled);
      wkit::WGridStateCell(Atoms, 10, i, FieldState::Enabled);
    }
  }
  // Grid 1354 laid out for rows 1..n of grid 1353 and filled from the page's atoms.
  void layout_extra(int n) {
    const std::vector<int> extra = extra_atoms(n);
    int aniso = 0;
    for (int i : extra) aniso += kind_entry(i) == 2 ? 1 : 0;
    const int form = static_cast<int>(extra.size()) - aniso;
    extra_rows = static_cast<int>(extra.size());
    if (extra.empty()) {
      wkit::WDialogFieldState(Extra, FieldState::Disabled);
      return;
    }
    wkit::WDialogFieldState(Extra, FieldState::Enabled);
    wkit::WGridRows(Extra, extra_rows);
    static const char* betas[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
    for (int j = 0; j < 14; ++j) {
      const std::string f = "F" + fortran_io::write_I(j + 1, 2);
      const std::string both = j < 6 ? std::string(betas[j]) + "/F" + std::to_string(j + 1) : f;
      wkit::WGridLabelColumn(Extra, 2 * j + 1, form == 0 ? (j < 6 ? betas[j] : " ") : aniso == 0 ? f : both);
      const FieldState st = form == 0 && j >= 6 ? FieldState::ReadOnly : FieldState::Enabled;
      wkit::WGridState(Extra, 2 * j + 1, st);
      wkit::WGridState(Extra, 2 * j + 2, st);
    }
    for (std::size_t r = 0; r < extra.size(); ++r) {
      const int i = extra[r], row = static_cast<int>(r) + 1;
      const bool is_aniso = kind_entry(i) == 2;
      wkit::WGridLabelRow(Extra, row, "Atom #" + fortran_io::write_I(i, 3));
      for (int j = 0; j < 14; ++j) {
        if (is_aniso && j >= 6) {
          wkit::WGridClearCell(Extra, 2 * j + 1, row);
          wkit::WGridPutCellCheckBox(Extra, 2 * j + 2, row, 0);
          wkit::WGridStateCell(Extra, 2 * j + 1, row, FieldState::ReadOnly);
          wkit::WGridStateCell(Extra, 2 * j + 2, row, FieldState::ReadOnly);
          continue;
        }
        Grid_Value g = cell(Extra, 2 * j + 1, row, i, (is_aniso ? 13 : 19) + j);
        Put_Grid_Value_Code(Extra, g.column, row, *g.value, Code_State_Text(E.Model, *g.code), g.format);
      }
    }
  }

  void fill() {
    wkit::WDialogFieldState(1355, FieldState::Disabled);
    rows = static_cast<int>(work.size());
    wkit::WDialogPutInteger(Count, rows);
    if (rows == 0) {
      wkit::WDialogFieldState(Atoms, FieldState::Disabled);
      wkit::WDialogFieldState(Extra, FieldState::Disabled);
      return;
    }
    wkit::WGridRows(Atoms, rows);
    wkit::WGridState(Atoms, Species_Column, FieldState::ReadOnly);
    for (int i = 1; i <= rows; ++i) put_row(i), b_cell(i);
    layout_extra(rows);
  }

  // The count spun: rows added blank at the end, or the last deleted unless
  // something of the model names its atom.
  void count_changed() {
    const int n = spin();
    if (n < rows) {
      const int i = rows;
      if (i <= E.Model.Phase(ph).Nat) {
        if (const std::string why = Atom_Deletion_Refusal(E.Model, ph, i); !why.empty()) {
          Error_Box(why);
          wkit::WDialogSelect(Nuclear_Atom_Page);
          wkit::WDialogPutInteger(Count, rows);
          return;
        }
      }
      wkit::WGridDeleteRows(Atoms, n + 1, rows - n);
      work.resize(static_cast<std::size_t>(n));
    } else if (n > rows) {
      wkit::WGridRows(Atoms, n);
      for (int i = rows + 1; i <= n; ++i) {
        atom(i) = Run_Model::Atom_Record();
        put_row(i);
        wkit::WGridPutCellOption(Atoms, Kind_Column, i, 1);
        wkit::WGridPutCellString(Atoms, 1, i, "");
        wkit::WGridPutCellString(Atoms, 2, i, "");
      }
    }
    rows = n;
    wkit::WDialogFieldState(Atoms, n > 0 ? FieldState::Enabled : FieldState::Disabled);
    layout_extra(n);
    wkit::take_dialog_error();
    wkit::clear_error();
  }

  void kinds_changed() {
    int before = extra_rows;
    for (int i = 1; i <= rows; ++i) b_cell(i);
    if (static_cast<int>(extra_atoms(rows).size()) != before) layout_extra(rows);
  }

  void shortcut(int button) {
    const Grid_Values all = cells(rows);
    Grid_Values chosen;
    for (const Grid_Value& g : all) {
      const bool position = g.grid == Atoms && g.column <= 7;
      const bool biso = g.grid == Atoms && g.column == 9;
      const bool extra = g.grid == Extra;
      if ((button == 1269 && position) || (button == 1509 && biso) || (button == 1510 && extra) ||
          (button == Fix_All_Button && (g.grid == Atoms ? g.column <= 11 : true)))
        chosen.push_back(g);
    }
    Set_All_States(chosen, button == Fix_All_Button ? "fixed" : "refin");
  }

  bool ok() {
    const int n = spin();
    // Labels, types, kinds and species first: into the page's atoms.
    std::vector<Run_Model::Atom_Record> before = work;
    for (int i = 1; i <= n; ++i) {
      auto& a = atom(i);
      std::string t;
      wkit::WGridGetCellString(Atoms, 1, i, t);
      a.Atom_Lab = rtrim(t).substr(0, 6);
      wkit::WGridGetCellString(Atoms, 2, i, t);
      a.Atom_Typ = rtrim(t).substr(0, 4);
      a.N_type = n_t_of(kind_entry(i));
      if (bvs) wkit::WGridGetCellInteger(Atoms, Species_Column, i, a.Spc);
      if (a.N_type == 2) a.Slots.Par(4) = a.Slots.Code(4) = 0.0f;
    }
    std::string bad;
    for (int i = 1; i <= n; ++i)
      if (rtrim(atom(i).Atom_Lab).empty()) bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": the label is empty";
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty()) {
      work = before;
      Error_Box("Some cells are undefined" + bad);
      return false;
    }
    const Grid_Values values = cells(n);
    if (!Store_Values(E, values, "Some cells are undefined")) {
      work = before;
      return false;
    }
    work.resize(static_cast<std::size_t>(n));
    std::string why;
    if (!Commit_Phase_Atoms(E, ph, work, why)) {
      work = before;
      Error_Box(why);
      return false;
    }
    return true;
  }
};

}  // namespace

void Dialog_Ref_Atoms_Nuclear(Editor_State& E, int ph) {
  auto& m = E.Model;
  Page page(E);
  page.ph = ph;
  page.b = m.Atom_Offset(ph);
  const auto& phase = m.Phase(ph);
  page.bvs = (phase.Jdi == 3 || phase.Jdi == 4) && rtrim(phase.Bv_Calc).substr(0, 3) == "BVS";
  for (int i = 1; i <= phase.Nat; ++i) page.work.push_back(m.Atom(page.b + i));
  if (!wkit::WDialogLoad(Nuclear_Atom_Page)) return;
  wkit::WDialogColour(Count, -1, 65535);
  wkit::WDialogRangeInteger(Count, 0, 500);
  wkit::WDialogTitle("Atoms Information: Phase" + fortran_io::write_I(ph, 2) + "  ");
  page.fill();
  wkit::take_dialog_error();
  wkit::clear_error();
  Page_Loop loop;
  loop.dialog = Nuclear_Atom_Page;
  loop.help = "dialog_refphaatm1.htm";
  loop.cells = [&] { return page.cells(page.rows); };
  loop.field = [&](const wkit::Message& msg) {
    if (msg.value1 == Count) page.count_changed();
    else if (msg.value1 == Atoms && msg.value3 == Atoms) page.kinds_changed();
  };
  loop.all = [&](const char*) { page.shortcut(Fix_All_Button); };
  loop.button = [&](int button) {
    if (button == 1269 || button == 1509 || button == 1510) page.shortcut(button);
  };
  loop.ok = [&] { return page.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
