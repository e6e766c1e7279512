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

constexpr int Count = 1356;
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
      // A kind the menu does not hold (a magnetic atom's 1, say) stays as stored.
      if (const int e = kind_entry(i); e > 0) a.N_type = n_t_of(e);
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

namespace {

// The page's atom part set up and shown: both atom pages start so.
void open_atoms(Page& page, Editor_State& E, int ph, const std::string& title) {
  auto& m = E.Model;
  page.ph = ph;
  page.b = m.Atom_Offset(ph);
  const auto& phase = m.Phase(ph);
  page.bvs = (phase.Jdi == 3 || phase.Jdi == 4) && rtrim(phase.Bv_Calc).substr(0, 3) == "BVS";
  for (int i = 1; i <= phase.Nat; ++i) page.work.push_back(m.Atom(page.b + i));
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
  open_atoms(page, E, ph, "Atoms Information: Phase" + fortran_io::write_I(ph, 2) + "  ");
  Run_Page(E, atoms_loop(page, "dialog_refphaatm1.htm"));
}

void Dialog_Ref_Atoms_Modes(Editor_State& E, int ph) {
  constexpr int Vector_Count = 1062, Vectors = 1065, Mode_Count = 1061, Modes = 1066;
  if (!wkit::WDialogLoad(Modes_Atom_Page)) return;
  auto& m = E.Model;
  auto& phase = m.Phase(ph);
  Page page(E, Modes_Atom_Page, 1028, 1064);
  open_atoms(page, E, ph, "Atoms Information (Symmetry Modes): " + Page_Of("Phase ", ph));
  // Copies of the vectors and of the amplitudes (pattern 1, after slot 97).
  std::vector<Run_Model::Mode_Vector> vectors = phase.Modes.Vectors;
  vectors.resize(500);
  auto& slots = m.In_Pattern(ph, 1).Slots;
  const int n_amp = std::max(phase.Modes.N_Amp, 0);
  std::vector<float> amp(500), code(500);
  for (int e = 1; e <= n_amp && e <= 500; ++e) amp[static_cast<std::size_t>(e - 1)] = slots.Par(97 + e), code[static_cast<std::size_t>(e - 1)] = slots.Code(97 + e);
  auto count = [](int field) {
    int n = 0;
    wkit::WDialogSelect(Modes_Atom_Page);
    wkit::WDialogGetInteger(field, n);
    return std::clamp(n, 0, 500);
  };
  auto vector_cells = [&](int n) {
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
  };
  auto mode_cells = [&](int n) {
    Grid_Values g;
    for (int e = 1; e <= n; ++e) {
      Grid_Value x;
      x.grid = Modes, x.column = 2, x.row = e;
      x.value = &amp[static_cast<std::size_t>(e - 1)], x.code = &code[static_cast<std::size_t>(e - 1)];
      x.name = e <= n_amp ? Main_Codes::Phase_Pattern_Parameter_Name(m, ph, 97 + e, 1) : "Mode #" + fortran_io::write_I(e, 3);
      x.format = "(f11.6)";
      x.min = -1.0e4, x.max = 1.0e4;
      g.push_back(x);
    }
    return g;
  };
  auto label_rows = [](int grid, int n, const std::string& word) {
    wkit::WGridRows(grid, n);
    for (int r = 1; r <= n; ++r) wkit::WGridLabelRow(grid, r, word + fortran_io::write_I(r, 3));
  };
  // Vectors and modes are shown only for a phase with atoms.
  if (phase.Nat > 0) {
    const int nv = static_cast<int>(phase.Modes.Vectors.size());
    wkit::WDialogPutInteger(Vector_Count, nv);
    label_rows(Vectors, nv, "Vector #");
    for (int r = 1; r <= nv; ++r) {
      const auto& v = vectors[static_cast<std::size_t>(r - 1)];
      wkit::WGridPutCellInteger(Vectors, 1, r, v.Nm);
      wkit::WGridPutCellString(Vectors, 2, r, rtrim(v.Atm));
      wkit::WGridPutCellString(Vectors, 3, r, rtrim(v.Irrep));
    }
    Fill_Values(E, vector_cells(nv));
    wkit::WDialogPutInteger(Mode_Count, n_amp);
    label_rows(Modes, n_amp, "Mode #");
    for (int e = 1; e <= n_amp; ++e) {
      wkit::WGridPutCellString(Modes, 1, e, e <= static_cast<int>(phase.Further_Name.size()) ? rtrim(phase.Further_Name[static_cast<std::size_t>(e - 1)]) : "");
      const int st = e <= static_cast<int>(phase.Modes.States.size()) ? phase.Modes.States[static_cast<std::size_t>(e - 1)] : -1;
      wkit::WGridPutCellInteger(Modes, 4, e, st);
    }
    Fill_Values(E, mode_cells(n_amp));
  } else {
    wkit::WDialogFieldState(Vectors, wkit::FieldState::Disabled);
    wkit::WDialogFieldState(Modes, wkit::FieldState::Disabled);
  }
  wkit::take_dialog_error();
  wkit::clear_error();
  wkit::WDialogSelect(Modes_Atom_Page);
  Page_Loop loop = atoms_loop(page, "");
  loop.cells = [&] {
    Grid_Values g = page.cells(page.rows);
    for (auto part : {vector_cells(count(Vector_Count)), mode_cells(count(Mode_Count))}) g.insert(g.end(), part.begin(), part.end());
    return g;
  };
  loop.button = [&](int button) {
    if (button == 1509 || button == 1510) page.shortcut(button);
    if (button == 1060 || button == 1063) Set_All_States(mode_cells(count(Mode_Count)), button == 1060 ? "refin" : "fixed");
  };
  loop.ok = [&] {
    const int nv = count(Vector_Count), nm = count(Mode_Count);
    // Vectors and modes checked first; the atoms then checked and stored; then these.
    std::string bad = Refused_Cells(E, vector_cells(nv));
    std::vector<int> nm_of(static_cast<std::size_t>(nv)), states(static_cast<std::size_t>(nm));
    std::vector<std::string> atm(static_cast<std::size_t>(nv)), irrep(static_cast<std::size_t>(nv)), names(static_cast<std::size_t>(nm));
    for (int r = 1; r <= nv; ++r) {
      const std::size_t k = static_cast<std::size_t>(r - 1);
      wkit::WGridGetCellString(Vectors, 2, r, atm[k]);
      wkit::WGridGetCellString(Vectors, 3, r, irrep[k]);
      if (!wkit::WGridGetCellInteger(Vectors, 1, r, nm_of[k]) || nm_of[k] < 1)
        bad += "\rVector #" + fortran_io::write_I(r, 3) + ": the mode number is no whole number from 1";
    }
    if (!bad.empty()) bad = "\rSome cells are undefined (III)" + bad;
    std::string bad_modes = Refused_Cells(E, mode_cells(nm));
    for (int e = 1; e <= nm; ++e) {
      const std::size_t k = static_cast<std::size_t>(e - 1);
      wkit::WGridGetCellString(Modes, 1, e, names[k]);
      if (!wkit::WGridGetCellInteger(Modes, 4, e, states[k]))
        bad_modes += "\rMode #" + fortran_io::write_I(e, 3) + ": the YKVX output is no whole number";
    }
    if (!bad_modes.empty()) bad += "\rSome cells are undefined (IV)" + bad_modes;
    wkit::take_dialog_error();
    wkit::clear_error();
    if (!bad.empty()) return Error_Box(bad.substr(1, 800)), false;
    if (!page.ok()) return false;
    Store_Values(E, vector_cells(nv));
    Store_Values(E, mode_cells(nm));
    auto& md = phase.Modes;
    const int magnetic = std::max(md.N_Mag_Amp, 0);
    std::vector<Run_Model::Mode_Vector> kept(vectors.begin(), vectors.begin() + nv);
    for (int r = 0; r < nv; ++r) {
      kept[static_cast<std::size_t>(r)].Nm = nm_of[static_cast<std::size_t>(r)];
      kept[static_cast<std::size_t>(r)].Atm = rtrim(atm[static_cast<std::size_t>(r)]).substr(0, 6);
      kept[static_cast<std::size_t>(r)].Irrep = rtrim(irrep[static_cast<std::size_t>(r)]).substr(0, 12);
    }
    // The magnetic amplitudes of a -6 phase follow the nuclear ones: moved with their count.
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
      phase.Further_Name[static_cast<std::size_t>(e - 1)] = rtrim(names[static_cast<std::size_t>(e - 1)]).substr(0, 14);
    }
    for (int e = 1; e <= magnetic; ++e) {
      slots.Par(97 + nm + e) = mag[static_cast<std::size_t>(e - 1)].first;
      slots.Code(97 + nm + e) = mag[static_cast<std::size_t>(e - 1)].second;
      phase.Further_Name[static_cast<std::size_t>(nm + e - 1)] = mag_names[static_cast<std::size_t>(e - 1)];
    }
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
    Number_Page_Codes(m);
    return true;
  };
  Run_Page(E, loop);
}

}  // namespace Ovrin
