// The atom page of crystal-structure phases (dialog 174): atoms with their
// positions, displacement and occupancy, the kind of thermal factor, and the
// anisotropic or form-factor parameters.  The page edits a copy of the
// phase's atoms; OK stores it whole, or nothing when a cell is refused.
#include <algorithm>
#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/refinement/modes_detail.h"
#include "editor/refinement/page_protocol.h"
#include "editor/refinement/refinement_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "main/codes/parameter_names.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::FieldState;

constexpr int Count = 1356;
constexpr int Kind_Column = 13, Species_Column = 14;

// N_t and the entries of the kind menu, both ways.
int entry_of(int n_t) { return n_t == 0 ? 1 : n_t == 2 ? 2 : n_t == 4 ? 3 : n_t == -2 ? 4 : 0; }
int n_t_of(int entry) { return entry == 2 ? 2 : entry == 3 ? 4 : entry == 4 ? -2 : 0; }

int spin() {
  int n = 0;
  wkit::WDialogGetInteger(Count, n);
  return n;
}

int kind_entry_of(int grid, int row) {
  int e = 0;
  wkit::WGridGetCellMenu(grid, Kind_Column, row, e);
  return e;
}

struct Page {
  Page(Editor_State& e, int page, int atoms_grid, int extra_grid) : E(e), Dialog(page), Atoms(atoms_grid), Extra(extra_grid) {}
  Editor_State& E;
  // The page and its two atom grids: dialog 174 with 1353 and 1354, or the
  // symmetry-mode page 115 with 1028 and 1064.
  int Dialog, Atoms, Extra;
  int kind_entry(int row) { return kind_entry_of(Atoms, row); }
  int ph = 0, b = 0;
  bool bvs = false;
  std::vector<Run_Model::Atom_Record> work;  // the phase's atoms as the page edits them
  int rows = 0, extra_rows = 0;             // as laid out
  // The special form factors (grid 1355 of page 174; none on the mode page):
  // a record per atom of the page, used by its SASH atoms; those laid out.
  int Sash = 0;
  std::vector<Run_Model::Sash_Record> sash_of;
  std::vector<int> sash_shown;

  Run_Model::Atom_Record& atom(int i) {
    if (static_cast<int>(work.size()) < i) work.resize(static_cast<std::size_t>(i));
    return work[static_cast<std::size_t>(i - 1)];
  }
  Grid_Value cell(int grid, int column, int row, int i, int slot) { return Atom_Cell(E, ph, i, atom(i), grid, column, row, slot); }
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
    wkit::WGridPutCellString(Atoms, 1, i, text::rtrim(a.Atom_Lab));
    wkit::WGridPutCellString(Atoms, 2, i, text::rtrim(a.Atom_Typ));
    for (int s = 1; s <= 5; ++s) {
      Grid_Value g = cell(Atoms, 2 * s + 1, i, i, s);
      Put_Grid_Value_Code(Atoms, g.column, i, *g.value, Code_State_Text(E.Model, *g.code), g.format);
    }
    if (const int e = entry_of(a.N_type); e > 0) wkit::WGridPutCellOption(Atoms, Kind_Column, i, e);
    wkit::WGridStateCell(Atoms, Species_Column, i, bvs ? FieldState::Enabled : FieldState::ReadOnly);
    if (bvs) wkit::WGridPutCellInteger(Atoms, Species_Column, i, a.Spc);
  }
  // The B cell of an anisotropic atom: 0, fixed, read-only; the isotropic
  // kinds make it editable, a form-factor atom leaves it as it is.
  void b_cell(int i) {
    const int e = kind_entry(i);
    if (e == 2) {
      Put_Grid_Value_Code(Atoms, 9, i, 0.0f, "fixed", "(f10.5)");
      wkit::WGridStateCell(Atoms, 9, i, FieldState::ReadOnly);
      wkit::WGridStateCell(Atoms, 10, i, FieldState::ReadOnly);
    } else if (e == 1 || e == 4) {
      wkit::WGridStateCell(Atoms, 9, i, FieldState::Enabled);
      wkit::WGridStateCell(Atoms, 10, i, FieldState::Enabled);
    }
  }
  // The columns of grid 1354: 14 with anisotropic atoms only (the last pair
  // blank and read-only), else 28.  On opening the headers are the
  // template's but for "F1".."F6" with form-factor atoms only; laid out
  // afresh after a change of kinds the F numbers are written (I2).
  void extra_columns(int aniso, int form, bool opening) {
    const int columns = form == 0 ? 14 : 28;
    if (wkit::WInfoGrid(Extra, wkit::GridInfo::Columns) != columns) {
      std::vector<int> t;
      for (int c = 1; c <= columns; ++c) t.push_back(c);
      wkit::WGridColumns(Extra, columns, t);
    }
    static const char* betas[] = {"B11", "B22", "B33", "B12", "B13", "B23"};
    for (int j = 0; j < columns / 2; ++j) {
      const std::string f = "F" + (opening ? std::to_string(j + 1) : fortran_io::write_I(j + 1, 2));
      const std::string beta_f = std::string(betas[j % 6]) + "/F" + std::to_string(j + 1);
      std::string head = form == 0 ? (j < 6 ? std::string(betas[j]) : std::string(" ")) : aniso == 0 ? f : j < 6 ? beta_f : f;
      wkit::WGridLabelColumn(Extra, 2 * j + 1, head);
      const FieldState st = form == 0 && j >= 6 ? FieldState::ReadOnly : FieldState::Enabled;
      wkit::WGridState(Extra, 2 * j + 1, st);
      wkit::WGridState(Extra, 2 * j + 2, st);
    }
  }
  // Grid 1354 laid out for rows 1..n of grid 1353 and filled from the page's atoms.
  void layout_extra(int n, bool opening = false) {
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
    extra_columns(aniso, form, opening);
    const int pairs = form == 0 ? 7 : 14;
    for (std::size_t r = 0; r < extra.size(); ++r) {
      const int i = extra[r], row = static_cast<int>(r) + 1;
      const bool is_aniso = kind_entry(i) == 2;
      wkit::WGridLabelRow(Extra, row, "Atom #" + fortran_io::write_I(i, 3));
      for (int j = 0; j < pairs; ++j) {
        if (is_aniso && j >= 6) {
          wkit::WGridClearCell(Extra, 2 * j + 1, row);
          wkit::WGridPutCellCheckBox(Extra, 2 * j + 2, row, 0);
          wkit::WGridStateCell(Extra, 2 * j + 1, row, FieldState::ReadOnly);
          wkit::WGridStateCell(Extra, 2 * j + 2, row, FieldState::ReadOnly);
          continue;
        }
        // A row that held another atom's read-only cells takes this one's.
        wkit::WGridStateCell(Extra, 2 * j + 1, row, FieldState::Enabled);
        wkit::WGridStateCell(Extra, 2 * j + 2, row, FieldState::Enabled);
        Grid_Value g = cell(Extra, 2 * j + 1, row, i, (is_aniso ? 13 : 19) + j);
        Put_Grid_Value_Code(Extra, g.column, row, *g.value, Code_State_Text(E.Model, *g.code), g.format);
      }
    }
  }

  void fill() {
    if (Sash) wkit::WDialogFieldState(Sash, FieldState::Disabled);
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
    layout_extra(rows, true);
    layout_sash(rows);
  }

  // ---- Special form factors: three rows per SASH atom (kind, matrix row 1,
  // number of terms, first indices; matrix row 2, second indices; matrix
  // row 3, third indices of "ylmp").
  bool sash_row(int i) {
    std::string t;
    wkit::WGridGetCellString(Atoms, 2, i, t);
    return kind_entry(i) == 3 && t.substr(0, 4) == "SASH";
  }
  std::vector<int> sash_atoms(int n) {
    std::vector<int> out;
    if (Sash)
      for (int i = 1; i <= n; ++i)
        if (sash_row(i)) out.push_back(i);
    return out;
  }
  Run_Model::Sash_Record& sash(int i) {
    if (static_cast<int>(sash_of.size()) < i) {
      Run_Model::Sash_Record fresh;
      fresh.Type = "ylmp", fresh.N = 1;
      sash_of.resize(static_cast<std::size_t>(i), fresh);
    }
    return sash_of[static_cast<std::size_t>(i - 1)];
  }
  // The read-only cells of block k (rows 3k-2 .. 3k) for n terms of the kind.
  void sash_states(int k, bool cubic, int n) {
    const int r0 = 3 * k - 2;
    for (int r = r0; r < r0 + 3; ++r) {
      wkit::WGridPutCellString(Sash, 7, r, r == r0 ? "l" : r == r0 + 1 && cubic ? "j" : r == r0 + 2 && cubic ? "" : "m");
      for (int c : {1, 6}) wkit::WGridStateCell(Sash, c, r, r == r0 ? FieldState::Enabled : FieldState::ReadOnly);
      for (int t = 1; t <= Run_Model::N_SASH_TERMS; ++t)
        wkit::WGridStateCell(Sash, 7 + t, r, t <= n && !(cubic && r == r0 + 2) ? FieldState::Enabled : FieldState::ReadOnly);
    }
  }
  void put_sash(int k, int i) {
    const auto& x = sash(i);
    const int r0 = 3 * k - 2;
    const bool cubic = x.Type == "klj";
    wkit::WGridLabelRow(Sash, r0, "Atom #" + fortran_io::write_I(i, 3));
    wkit::WGridLabelRow(Sash, r0 + 1, " ");
    wkit::WGridLabelRow(Sash, r0 + 2, " ");
    wkit::WGridPutCellOption(Sash, 1, r0, cubic ? 2 : 1);
    wkit::WGridPutCellInteger(Sash, 6, r0, x.N);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c)
        wkit::WGridPutCellReal(Sash, 3 + c, r0 + r, x.Mat[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], "(f8.4)");
      for (int t = 1; t <= Run_Model::N_SASH_TERMS; ++t) {
        if (t <= x.N && !(cubic && r == 2)) wkit::WGridPutCellInteger(Sash, 7 + t, r0 + r, x.Terms[static_cast<std::size_t>(t - 1)][static_cast<std::size_t>(r)]);
        else wkit::WGridClearCell(Sash, 7 + t, r0 + r);
      }
    }
    sash_states(k, cubic, x.N);
  }
  // Block k read into x; why each cell does not read, or the main program
  // would refuse the term, goes into bad.
  void read_sash(int k, int i, Run_Model::Sash_Record& x, std::string& bad) {
    const int r0 = 3 * k - 2;
    const std::string who = "\rAtom #" + fortran_io::write_I(i, 3) + " ";
    int entry = 0;
    wkit::WGridGetCellMenu(Sash, 1, r0, entry);
    if (entry == 1 || entry == 2) x.Type = entry == 1 ? "ylmp" : "klj";
    const bool cubic = x.Type == "klj";
    auto number = [&](int c, int r, double lo, double hi, const std::string& what, double& v) {
      std::string t;
      wkit::WGridGetCellString(Sash, c, r, t);
      if (const std::string why = Cell_Refusal(t, lo, hi, v); !why.empty()) return bad += who + what + ": " + why, false;
      return true;
    };
    double v = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        if (number(3 + c, r0 + r, -1.0e3, 1.0e3, "matrix (" + std::to_string(r + 1) + "," + std::to_string(c + 1) + ")", v))
          x.Mat[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<float>(v);
    if (!number(6, r0, 1, Run_Model::N_SASH_TERMS, "N. Coeff.", v) || v != std::floor(v)) {
      if (v != std::floor(v)) bad += who + "N. Coeff.: a whole number is needed";
      return;
    }
    x.N = static_cast<int>(v);
    for (int t = 1; t <= x.N; ++t) {
      auto& term = x.Terms[static_cast<std::size_t>(t - 1)];
      for (int r = 0; r < (cubic ? 2 : 3); ++r)
        if (number(7 + t, r0 + r, -99, 99, "term #" + std::to_string(t), v)) term[static_cast<std::size_t>(r)] = static_cast<int>(v);
      if (term[0] < 0 || term[0] > Run_Model::SASH_MAX_L || (!cubic && (term[1] < 0 || term[1] > term[0])))
        bad += who + "term #" + std::to_string(t) + ": l =" + fortran_io::write_I(term[0], 3) + ", m =" +
               fortran_io::write_I(term[1], 3) + ": 0 <= l <= 19 and 0 <= m <= l are required";
    }
  }
  // Grid 1355 for the SASH atoms among rows 1..n; a block keeps what it
  // shows when its atom stays a SASH atom.
  void layout_sash(int n) {
    if (!Sash) return;
    const std::vector<int> now = sash_atoms(n);
    for (std::size_t k = 0; k < sash_shown.size(); ++k) {
      std::string ignored;
      if (std::find(now.begin(), now.end(), sash_shown[k]) != now.end()) read_sash(static_cast<int>(k) + 1, sash_shown[k], sash(sash_shown[k]), ignored);
    }
    sash_shown = now;
    if (now.empty()) {
      wkit::WDialogFieldState(Sash, FieldState::Disabled);
    } else {
      wkit::WDialogFieldState(Sash, FieldState::Enabled);
      wkit::WGridRows(Sash, 3 * static_cast<int>(now.size()));
      wkit::WGridState(Sash, 2, FieldState::ReadOnly);
      wkit::WGridState(Sash, 7, FieldState::ReadOnly);
      for (std::size_t k = 0; k < now.size(); ++k) put_sash(static_cast<int>(k) + 1, now[k]);
    }
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  // A change of the kind or the number of terms of a block: its cells follow.
  void sash_changed(const wkit::Message& msg) {
    int column = 0, row = 0;
    if (!wkit::grid_message_cell(msg, column, row) || (column != 1 && column != 6) || row % 3 != 1) return;
    const int k = (row + 2) / 3;
    int entry = 0, n = 0;
    wkit::WGridGetCellMenu(Sash, 1, row, entry);
    if (!wkit::WGridGetCellInteger(Sash, 6, row, n)) n = 0;
    sash_states(k, entry == 2, std::clamp(n, 0, Run_Model::N_SASH_TERMS));
    wkit::take_dialog_error();
    wkit::clear_error();
  }
  // The records of the model renumbered in atom order: this phase's SASH
  // atoms take the page's, the others (a SASH type of another kind, other
  // phases) keep theirs; an atom's Spc is its record.
  void store_sash(const std::vector<int>& atoms, const std::vector<Run_Model::Sash_Record>& records,
                  const std::vector<int>& links) {
    auto& m = E.Model;
    std::vector<Run_Model::Sash_Record> all;
    const int first = m.Atom_Offset(ph), last = first + m.Phase(ph).Nat;
    bool same = true;
    for (int s = 1; s <= m.Atom_Offset(m.Nph + 1); ++s) {
      auto& a = m.Atom(s);
      const bool here = s > first && s <= last;
      // This phase's links as they were: the species column may have overwritten them.
      const int link = here ? (s - first <= static_cast<int>(links.size()) ? links[static_cast<std::size_t>(s - first - 1)] : 0) : a.Spc;
      const auto it = here ? std::find(atoms.begin(), atoms.end(), s - first) : atoms.end();
      if (it != atoms.end()) {
        all.push_back(records[static_cast<std::size_t>(it - atoms.begin())]);
      } else if (text::rtrim(a.Atom_Typ) == "SASH" && link >= 1 && link <= static_cast<int>(m.Sash.size())) {
        all.push_back(m.Sash[static_cast<std::size_t>(link - 1)]);
      } else {
        continue;
      }
      a.Spc = static_cast<int>(all.size());
      const auto& x = all.back();
      same = same && link == a.Spc && link <= static_cast<int>(m.Sash.size());
      if (same) {
        const auto& o = m.Sash[static_cast<std::size_t>(link - 1)];
        same = o.Type == x.Type && o.N == x.N && o.Terms == x.Terms && o.Mat == x.Mat;
      }
    }
    if (!same || all.size() != m.Sash.size()) E.Changed = true;
    m.Sash = all;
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
          wkit::WDialogSelect(Dialog);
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
        // A new atom's values are typed, not taken as zeros.
        for (int c = 3; c <= 11; c += 2) wkit::WGridClearCell(Atoms, c, i), wkit::WGridPutCellCheckBox(Atoms, c + 1, i, 0);
      }
    }
    rows = n;
    wkit::WDialogFieldState(Atoms, n > 0 ? FieldState::Enabled : FieldState::Disabled);
    layout_extra(n);
    layout_sash(n);
    wkit::take_dialog_error();
    wkit::clear_error();
  }

  void kinds_changed() {
    int before = extra_rows;
    for (int i = 1; i <= rows; ++i) b_cell(i);
    if (static_cast<int>(extra_atoms(rows).size()) != before) layout_extra(rows);
    if (sash_atoms(rows) != sash_shown) layout_sash(rows);
  }

  void shortcut(int button) {
    const Grid_Values all = cells(rows);
    Grid_Values chosen;
    for (const Grid_Value& g : all) {
      const bool position = g.grid == Atoms && g.column <= 7;
      // B of the isotropic kinds only (a form-factor atom's B stays as it is).
      const bool biso = g.grid == Atoms && g.column == 9 && (kind_entry(g.row) == 1 || kind_entry(g.row) == 4);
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
      a.Atom_Lab = text::rtrim(t).substr(0, 6);
      wkit::WGridGetCellString(Atoms, 2, i, t);
      a.Atom_Typ = text::rtrim(t).substr(0, 4);
      // A kind the menu does not hold (a magnetic atom's 1, say) stays as stored.
      if (const int e = kind_entry(i); e > 0) a.N_type = n_t_of(e);
      if (bvs) wkit::WGridGetCellInteger(Atoms, Species_Column, i, a.Spc);
      if (a.N_type == 2) a.Slots.Par(4) = a.Slots.Code(4) = 0.0f;
    }
    std::string bad;
    for (int i = 1; i <= n; ++i)
      if (text::rtrim(atom(i).Atom_Lab).empty()) bad += "\rAtom #" + fortran_io::write_I(i, 3) + ": the label is empty";
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty()) {
      work = before;
      Error_Box("Some cells are undefined (II)" + bad);
      return false;
    }
    // The SASH atoms as stored (N_t 4, type SASH) and their blocks of grid 1355.
    std::vector<int> sash_now;
    std::vector<Run_Model::Sash_Record> records;
    for (int i = 1; i <= n && Sash; ++i)
      if (atom(i).N_type == 4 && atom(i).Atom_Typ.substr(0, 4) == "SASH") sash_now.push_back(i);
    if (sash_now != sash_shown) layout_sash(n);
    for (std::size_t k = 0; k < sash_now.size(); ++k) {
      records.push_back(sash(sash_now[k]));
      read_sash(static_cast<int>(k) + 1, sash_now[k], records.back(), bad);
    }
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty()) {
      work = before;
      Error_Box(("Some cells are undefined (III)" + bad).substr(0, 800));
      return false;
    }
    const Grid_Values values = cells(n);
    if (!Store_Values(E, values, "Some cells are undefined (II)")) {
      work = before;
      return false;
    }
    work.resize(static_cast<std::size_t>(n));
    std::vector<int> links;
    for (int i = 1; i <= E.Model.Phase(ph).Nat && i <= n; ++i) links.push_back(E.Model.Atom(b + i).Spc);
    std::string why;
    if (!Commit_Phase_Atoms(E, ph, work, why)) {
      work = before;
      Error_Box(why);
      return false;
    }
    if (Sash) store_sash(sash_now, records, links);
    return true;
  }
};

}  // namespace

namespace {

// The page's atom part set up and shown: both atom pages start so.
void open_atoms(Page& page, Editor_State& E, int ph, const std::string& title) {
  auto& m = E.Model;
  page.ph = ph;
  page.b = m.Atom_Offset(ph);
  const auto& phase = m.Phase(ph);
  page.bvs = (phase.Jdi == 3 || phase.Jdi == 4) && text::rtrim(phase.Bv_Calc).substr(0, 3) == "BVS";
  for (int i = 1; i <= phase.Nat; ++i) {
    const auto& a = m.Atom(page.b + i);
    page.work.push_back(a);
    if (text::rtrim(a.Atom_Typ) == "SASH" && a.Spc >= 1 && a.Spc <= static_cast<int>(m.Sash.size()))
      page.sash(i) = m.Sash[static_cast<std::size_t>(a.Spc - 1)];
  }
  wkit::WDialogColour(Count, -1, 65535);
  wkit::WDialogRangeInteger(Count, 0, 500);
  wkit::WDialogTitle(title);
  page.fill();
  wkit::take_dialog_error();
  wkit::clear_error();
}

Page_Loop atoms_loop(Page& page, const std::string& help) {
  Page_Loop loop;
  loop.dialog = page.Dialog;
  loop.help = help;
  loop.cells = [&page] { return page.cells(page.rows); };
  loop.field = [&page](const wkit::Message& msg) {
    if (msg.value1 == Count) page.count_changed();
    else if (msg.value1 == page.Atoms && msg.value3 == page.Atoms) page.kinds_changed();
    else if (page.Sash && msg.value1 == page.Sash && msg.value3 == page.Sash) page.sash_changed(msg);
  };
  loop.all = [&page](const char*) { page.shortcut(Fix_All_Button); };
  loop.button = [&page](int button) {
    if (button == 1269 || button == 1509 || button == 1510) page.shortcut(button);
  };
  loop.ok = [&page] { return page.ok(); };
  return loop;
}

}  // namespace

void Dialog_Ref_Atoms_Nuclear(Editor_State& E, int ph) {
  if (!wkit::WDialogLoad(Nuclear_Atom_Page)) return;
  Page page(E, Nuclear_Atom_Page, 1353, 1354);
  page.Sash = 1355;
  open_atoms(page, E, ph, "Atoms Information: Phase" + fortran_io::write_I(ph, 2) + "  ");
  Run_Page(E, atoms_loop(page, "dialog_refphaatm1.htm"));
}

namespace modes_detail {

void store_mode_amplitudes(Run_Model::Slot_Table& slots, Run_Model::Phase_Record& phase, const std::vector<float>& amp,
                           const std::vector<float>& code, const std::vector<std::string>& names, int n_amp, int nm) {
  const int magnetic = std::max(phase.Modes.N_Mag_Amp, 0);
  std::vector<std::pair<float, float>> mag;
  std::vector<std::string> mag_names;
  for (int e = n_amp + 1; e <= n_amp + magnetic; ++e) {
    mag.emplace_back(slots.Par(97 + e), slots.Code(97 + e));
    mag_names.push_back(e <= static_cast<int>(phase.Further_Name.size()) ? phase.Further_Name[static_cast<std::size_t>(e - 1)] : "");
  }
  slots.Reserve(97 + nm + magnetic);
  phase.Further_Name.resize(static_cast<std::size_t>(nm + magnetic));
  for (int e = 1; e <= nm; ++e) {
    slots.Par(97 + e) = amp[static_cast<std::size_t>(e - 1)];
    slots.Code(97 + e) = code[static_cast<std::size_t>(e - 1)];
    phase.Further_Name[static_cast<std::size_t>(e - 1)] = text::rtrim(names[static_cast<std::size_t>(e - 1)]).substr(0, 14);
  }
  for (int e = 1; e <= magnetic; ++e) {
    slots.Par(97 + nm + e) = mag[static_cast<std::size_t>(e - 1)].first;
    slots.Code(97 + nm + e) = mag[static_cast<std::size_t>(e - 1)].second;
    phase.Further_Name[static_cast<std::size_t>(nm + e - 1)] = mag_names[static_cast<std::size_t>(e - 1)];
  }
}

}  // namespace modes_detail

namespace {

constexpr int Vector_Count = 1062, Vectors = 1065, Mode_Count = 1061, Modes = 1066;

// A count field of the mode page, within 0 ... 500.
int mode_count(int field) {
  int n = 0;
  wkit::WDialogSelect(Modes_Atom_Page);
  wkit::WDialogGetInteger(field, n);
  return std::clamp(n, 0, 500);
}

void label_rows(int grid, int n, const std::string& word) {
  wkit::WGridRows(grid, n);
  for (int r = 1; r <= n; ++r) wkit::WGridLabelRow(grid, r, word + fortran_io::write_I(r, 3));
}

// The symmetry-mode part of page 115 beside its atoms: copies of the vectors
// and of the amplitudes (pattern 1, after slot 97) as the page edits them.
struct Modes_Part {
  Modes_Part(Editor_State& e, int phase_number, Page& atoms)
      : E(e), ph(phase_number), page(atoms), phase(e.Model.Phase(phase_number)),
        slots(e.Model.In_Pattern(phase_number, 1).Slots), n_amp(std::max(phase.Modes.N_Amp, 0)),
        vectors(phase.Modes.Vectors), amp(500), code(500) {
    vectors.resize(500);
    for (int e = 1; e <= n_amp && e <= 500; ++e) amp[static_cast<std::size_t>(e - 1)] = slots.Par(97 + e), code[static_cast<std::size_t>(e - 1)] = slots.Code(97 + e);
  }
  Editor_State& E;
  int ph;
  Page& page;
  Run_Model::Phase_Record& phase;
  Run_Model::Slot_Table& slots;
  int n_amp;
  std::vector<Run_Model::Mode_Vector> vectors;
  std::vector<float> amp, code;

  Grid_Values vector_cells(int n) {
    Grid_Values g;
    for (int r = 1; r <= n; ++r) {
      auto& v = vectors[static_cast<std::size_t>(r - 1)];
      for (int c = 0; c < 4; ++c) {
        Grid_Value x;
        x.grid = Vectors, x.column = 4 + c, x.row = r;
        x.value = c < 3 ? &v.V[static_cast<std::size_t>(c)] : &v.Coeff;
        x.name = "Vector #" + fortran_io::write_I(r, 3) + (c < 3 ? std::string(" V") + "xyz"[c] : std::string(" Coefficient"));
        x.format = "(f11.6)";
        g.push_back(x);
      }
    }
    return g;
  }
  Grid_Values mode_cells(int n) {
    Grid_Values g;
    for (int e = 1; e <= n; ++e) {
      Grid_Value x;
      x.grid = Modes, x.column = 2, x.row = e;
      x.value = &amp[static_cast<std::size_t>(e - 1)], x.code = &code[static_cast<std::size_t>(e - 1)];
      x.name = e <= n_amp ? Main_Codes::Phase_Pattern_Parameter_Name(E.Model, ph, 97 + e, 1) : "Mode #" + fortran_io::write_I(e, 3);
      x.format = "(f11.6)";
      x.min = -1.0e4, x.max = 1.0e4;
      g.push_back(x);
    }
    return g;
  }
  Grid_Values cells() {
    Grid_Values g = page.cells(page.rows);
    for (auto part : {vector_cells(mode_count(Vector_Count)), mode_cells(mode_count(Mode_Count))}) g.insert(g.end(), part.begin(), part.end());
    return g;
  }
  void button(int button) {
    if (button == 1509 || button == 1510) page.shortcut(button);
    if (button == 1060 || button == 1063) Set_All_States(mode_cells(mode_count(Mode_Count)), button == 1060 ? "refin" : "fixed");
  }

  // Vectors and modes are shown only for a phase with atoms.
  void fill() {
    if (phase.Nat > 0) {
      const int nv = static_cast<int>(phase.Modes.Vectors.size());
      wkit::WDialogPutInteger(Vector_Count, nv);
      label_rows(Vectors, nv, "Vector #");
      for (int r = 1; r <= nv; ++r) {
        const auto& v = vectors[static_cast<std::size_t>(r - 1)];
        wkit::WGridPutCellInteger(Vectors, 1, r, v.Nm);
        wkit::WGridPutCellString(Vectors, 2, r, text::rtrim(v.Atm));
        wkit::WGridPutCellString(Vectors, 3, r, text::rtrim(v.Irrep));
      }
      Fill_Values(E, vector_cells(nv));
      wkit::WDialogPutInteger(Mode_Count, n_amp);
      label_rows(Modes, n_amp, "Mode #");
      for (int e = 1; e <= n_amp; ++e) {
        wkit::WGridPutCellString(Modes, 1, e, e <= static_cast<int>(phase.Further_Name.size()) ? text::rtrim(phase.Further_Name[static_cast<std::size_t>(e - 1)]) : "");
        const int st = e <= static_cast<int>(phase.Modes.States.size()) ? phase.Modes.States[static_cast<std::size_t>(e - 1)] : -1;
        wkit::WGridPutCellInteger(Modes, 4, e, st);
      }
      Fill_Values(E, mode_cells(n_amp));
    } else {
      wkit::WDialogFieldState(Vectors, wkit::FieldState::Disabled);
      wkit::WDialogFieldState(Modes, wkit::FieldState::Disabled);
    }
  }

  // The first nv rows of the vector grid: the refused cells and mode numbers.
  std::string read_vectors(int nv, std::vector<int>& nm_of, std::vector<std::string>& atm, std::vector<std::string>& irrep) {
    std::string bad = Refused_Cells(E, vector_cells(nv));
    for (int r = 1; r <= nv; ++r) {
      const std::size_t k = static_cast<std::size_t>(r - 1);
      wkit::WGridGetCellString(Vectors, 2, r, atm[k]);
      wkit::WGridGetCellString(Vectors, 3, r, irrep[k]);
      if (!wkit::WGridGetCellInteger(Vectors, 1, r, nm_of[k]) || nm_of[k] < 1)
        bad += "\rVector #" + fortran_io::write_I(r, 3) + ": the mode number is no whole number from 1";
    }
    if (!bad.empty()) bad = "\rSome cells are undefined (III)" + bad;
    return bad;
  }
  // The first nm rows of the mode grid: the refused cells and output switches.
  std::string read_modes(int nm, std::vector<std::string>& names, std::vector<int>& states) {
    std::string bad_modes = Refused_Cells(E, mode_cells(nm));
    for (int e = 1; e <= nm; ++e) {
      const std::size_t k = static_cast<std::size_t>(e - 1);
      wkit::WGridGetCellString(Modes, 1, e, names[k]);
      if (!wkit::WGridGetCellInteger(Modes, 4, e, states[k]))
        bad_modes += "\rMode #" + fortran_io::write_I(e, 3) + ": the YKVX output is no whole number";
    }
    return bad_modes;
  }

  // The vectors and amplitudes read into the phase; changed when they differ.
  void store(int nv, int nm, const std::vector<int>& nm_of, const std::vector<std::string>& atm,
             const std::vector<std::string>& irrep, const std::vector<std::string>& names, const std::vector<int>& states) {
    auto& md = phase.Modes;
    const int magnetic = std::max(md.N_Mag_Amp, 0);
    std::vector<Run_Model::Mode_Vector> kept(vectors.begin(), vectors.begin() + nv);
    for (int r = 0; r < nv; ++r) {
      kept[static_cast<std::size_t>(r)].Nm = nm_of[static_cast<std::size_t>(r)];
      kept[static_cast<std::size_t>(r)].Atm = text::rtrim(atm[static_cast<std::size_t>(r)]).substr(0, 6);
      kept[static_cast<std::size_t>(r)].Irrep = text::rtrim(irrep[static_cast<std::size_t>(r)]).substr(0, 12);
    }
    // The magnetic amplitudes of a -6 phase follow the nuclear ones: moved with their count.
    modes_detail::store_mode_amplitudes(slots, phase, amp, code, names, n_amp, nm);
    bool changed = md.N_Amp != nm || md.States != states || static_cast<int>(md.Vectors.size()) != nv;
    for (int r = 0; r < nv && !changed; ++r) {
      const auto& a = md.Vectors[static_cast<std::size_t>(r)];
      const auto& b = kept[static_cast<std::size_t>(r)];
      changed = a.Nm != b.Nm || a.Atm != b.Atm || a.Irrep != b.Irrep || a.V != b.V || a.Coeff != b.Coeff;
    }
    if (changed || phase.Furth != nm + magnetic) E.Changed = true;
    md.Vectors = kept;
    md.N_Amp = nm;
    md.States = states;
    phase.Furth = nm + magnetic;
    phase.Last_Par_Slot = 97 + phase.Furth;
    Number_Page_Codes(E.Model);
  }

  // Vectors and modes checked first; the atoms then checked and stored; then these.
  bool ok() {
    const int nv = mode_count(Vector_Count), nm = mode_count(Mode_Count);
    std::vector<int> nm_of(static_cast<std::size_t>(nv)), states(static_cast<std::size_t>(nm));
    std::vector<std::string> atm(static_cast<std::size_t>(nv)), irrep(static_cast<std::size_t>(nv)), names(static_cast<std::size_t>(nm));
    std::string bad = read_vectors(nv, nm_of, atm, irrep);
    const std::string bad_modes = read_modes(nm, names, states);
    if (!bad_modes.empty()) bad += "\rSome cells are undefined (IV)" + bad_modes;
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty()) return Error_Box(bad.substr(1, 800)), false;
    if (!page.ok()) return false;
    Store_Values(E, vector_cells(nv));
    Store_Values(E, mode_cells(nm));
    store(nv, nm, nm_of, atm, irrep, names, states);
    return true;
  }
};

}  // namespace

void Dialog_Ref_Atoms_Modes(Editor_State& E, int ph) {
  if (!wkit::WDialogLoad(Modes_Atom_Page)) return;
  Page page(E, Modes_Atom_Page, 1028, 1064);
  open_atoms(page, E, ph, "Atoms Information (Symmetry Modes): " + Page_Of("Phase ", ph));
  Modes_Part modes(E, ph, page);
  modes.fill();
  wkit::take_dialog_error();
  wkit::clear_error();
  wkit::WDialogSelect(Modes_Atom_Page);
  Page_Loop loop = atoms_loop(page, "");
  loop.cells = [&modes] { return modes.cells(); };
  loop.button = [&modes](int button) { modes.button(button); };
  // A changed atom count disables the vectors (kept as they stand for OK); none left, the modes too.
  loop.field = [&page, atoms = loop.field](const wkit::Message& msg) {
    atoms(msg);
    if (msg.value1 != Count) return;
    wkit::WDialogSelect(Modes_Atom_Page);
    wkit::WDialogFieldState(Vectors, wkit::FieldState::Disabled);
    if (page.rows == 0) wkit::WDialogFieldState(Modes, wkit::FieldState::Disabled);
  };
  loop.ok = [&modes] { return modes.ok(); };
  Run_Page(E, loop);
}

}  // namespace Ovrin
