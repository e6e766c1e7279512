/*
 * Shows and edits the symmetry of one phase in a dialog with three tabbed pages: operators,
 * matrices and basis functions. The mode (0, -1 or -2) decides which pages are open and which
 * symmetry lines fill them. Dialog_Phase_Symmetry loads the dialog, fills the pages and runs a
 * loop whose callbacks share one Symmetry_Run, which holds the working mode and counts and what
 * the dialog opened with. The field calls work on the dialog or page selected last, so each step
 * selects its own first. OK reads the pages into a copy of the phase, which replaces the stored
 * one once it has passed the checks.
 */
#include "editor/sections/symmetry_dialog.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/sections/patterns_dialog.h"
#include "editor/sections/phases_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"
#include "lib/symmetry/spacegroups/sg_builders.h"

namespace Ovrin {
namespace {

namespace CS = TELK_Crystallographic_Symmetry;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using wkit::GridColumnKind;

constexpr int Symbol = 1233, Mode_List = 1236, Automatic = 1246, Tabs = 1216;
constexpr int Laue = 1235, Centro = 1238, Nsym_Count = 1234, Ops_Grid = 1237, Inversion_TR = 1248;
constexpr int Magmat_Count = 1240, Mag_Grid = 1241, Depmat_Count = 1249, Dep_Grid = 1242;
constexpr int Nbas_Count = 1251, Nbas_Grid = 1244, Irreps_Count = 1250, Basis_Grid = 1243, Complex = 1252;
// 1536 rows hold 8 matrices, the most the spinners offer, for each of 192 operators.
constexpr int Max_Lines = 7680, Max_Ops = 192, Max_Matrix_Rows = 1536;
constexpr long Yellow = 65535;

// The place in the list, from 1, is the number stored as the phase's Laue class: 3 is mmm.
// Reordering the entries would change the meaning of stored phases.
const char* const Laue_Entries[] = {"-1",  "2/m",  "mmm", "4/m", "4/mmm", "-3 R", "-3m R",
                                    "-3",  "-3m1", "-31m", "6/m", "6/mmm", "m3",   "m3m"};

// The operator grid holds two operators side by side: 5 operators take 3 rows.
int rows_for_ops(int n) { return (n + 1) / 2; }
int ops_row(int k) { return (k + 1) / 2; }
// Operator 5 starts at column 1 of row 3 and operator 6 at column 4 of the same row. The text is
// one column further and the time-reversal box two.
int ops_column(int k) { return k % 2 == 1 ? 1 : 4; }  // the operator's number column
// Entry 3, and any other number, gives -2.
int mode_of_entry(int entry) { return entry == 1 ? 0 : entry == 2 ? -1 : -2; }
// A mode the list does not know shows as entry 3; the store relies on this to see whether the user
// moved the list away from it.
int entry_of_mode(int mode) { return mode == 0 ? 1 : mode == -1 ? 2 : 3; }
bool known_mode(int isy) { return isy == 0 || isy == -1 || isy == -2; }


// The group of a symbol; false when the library cannot build it.
bool build_group(const std::string& symbol, CS::Space_Group_Type& sg, std::string& why) {
  // The library keeps its error in shared variables. They are cleared before the call, so an old
  // error is not taken for a new one, and again after a failure, once the text is copied.
  CS::Init_Err_Symm();
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(text::strip(symbol), sg);
  // No error flag is not enough: a group without a number or without operators is refused as well.
  if (!CS::Symm_Error_Flag && sg.Spg_Num != 0 && sg.Num_Ops >= 1) return true;
  why = CS::Symm_Error_Flag ? text::strip(CS::Symm_Error_Text) : "no space group of that symbol";
  CS::Init_Err_Symm();
  return false;
}

// The dialog's symbol and mode list.
void read_head(std::string& symbol, int& mode) {
  // Leaves the main dialog selected; a caller that goes on to read a page has to select it
  // afterwards.
  wkit::WDialogSelect(Symmetry_Dialog);
  wkit::WDialogGetString(Symbol, symbol);
  int entry = 1;
  std::string text;
  wkit::WDialogGetMenu(Mode_List, entry, text);
  mode = mode_of_entry(entry);
}

// Without rows the grid is turned off and keeps the rows it had.
void sized_grid(int grid, int rows) {
  Field_On(grid, rows >= 1);
  if (rows >= 1) wkit::WGridRows(grid, rows);
}

// The operator grid for n operators, each numbered.
void sized_operators(int n) {
  sized_grid(Ops_Grid, rows_for_ops(n));
  for (int k = 1; k <= n; ++k) wkit::WGridPutCellInteger(Ops_Grid, ops_column(k), ops_row(k), k);
}

// Starts from an empty page with its fields turned off, so nothing of an earlier mode or symbol
// remains, and then turns on what the mode allows. A symbol that cannot be built leaves the page
// empty without a box; the box comes at OK.
void fill_operators(const Run_Model::Phase_Record& ph, int kind, const Symmetry_Work& w, const std::string& symbol) {
  wkit::WDialogSelect(Symmetry_Operators_Page);
  wkit::WDialogPutCheckBox(Centro, 0);
  wkit::WDialogPutInteger(Nsym_Count, 0);
  wkit::WGridRows(Ops_Grid, 0);
  wkit::WDialogPutCheckBox(Inversion_TR, 0);
  for (int f : {Centro, Nsym_Count, Ops_Grid, Inversion_TR, Laue}) Field_On(f, false);
  int shown = 0;
  if (w.mode == 0) {
    CS::Space_Group_Type sg;
    std::string why;
    if (build_group(symbol, sg, why)) {
      wkit::WDialogPutOption(Laue, CS::Get_Laue_Num(sg.Laue_Class));
      wkit::WDialogPutCheckBox(Centro, sg.Centred == 2 ? 1 : 0);
      // The field shows General_Multip while the grid lists the Num_Ops operators, so the two
      // numbers may differ.
      wkit::WDialogPutInteger(Nsym_Count, sg.General_Multip);
      shown = sg.Num_Ops;
      sized_grid(Ops_Grid, rows_for_ops(shown));
      // The second bound keeps the loop inside the library's list of operator texts.
      for (int k = 1; k <= shown && k <= static_cast<int>(sg.SymopSymb.size()); ++k) {
        wkit::WGridPutCellInteger(Ops_Grid, ops_column(k), ops_row(k), k);
        wkit::WGridPutCellString(Ops_Grid, ops_column(k) + 1, ops_row(k),
                                 text::strip(sg.SymopSymb[static_cast<std::size_t>(k - 1)]).substr(0, 50));
      }
    }
    // In this mode the operators follow from the symbol, so they can be looked at but not typed
    // over.
    for (int c : {2, 3, 5, 6}) wkit::WGridState(Ops_Grid, c, FieldState::ReadOnly);
  } else {
    // The stored count with the stored lines; the working counts size the matrix grids.
    for (int f : {Laue, Centro, Nsym_Count}) Field_On(f, true);
    wkit::WDialogPutInteger(Nsym_Count, ph.Nsym);
    // The field shows the stored count as it is; the grid takes no more than 192 operators.
    shown = std::clamp(ph.Nsym, 0, Max_Ops);
    sized_operators(shown);
    wkit::WDialogPutCheckBox(Centro, ph.Cen == 2 ? 1 : 0);
    // A stored number outside the 14 entries leaves the list where it was.
    if (ph.Laue >= 1 && ph.Laue <= 14) wkit::WDialogPutOption(Laue, ph.Laue);
    for (int c : {2, 5}) wkit::WGridState(Ops_Grid, c, FieldState::Enabled);
    for (int c : {3, 6}) wkit::WGridState(Ops_Grid, c, FieldState::ReadOnly);
  }
  const int a = std::abs(kind);
  // Time reversal applies to kinds 10 and 15 of either sign, and only with Mag_Below at 1. For
  // other phases the boxes stay closed.
  if ((a == 10 || a == 15) && ph.Mag_Below == 1) {
    Field_On(Inversion_TR, true);
    // An operator without a stored sign counts as 1, that is, not reversed.
    const auto sign = [&](int k) {
      return k >= 1 && k <= static_cast<int>(ph.Time_Rev.size()) ? ph.Time_Rev[static_cast<std::size_t>(k - 1)] : 1;
    };
    if (shown >= 1) {
      for (int c : {3, 6}) wkit::WGridState(Ops_Grid, c, FieldState::Enabled);
      for (int k = 1; k <= shown; ++k)
        if (sign(k) == -1) wkit::WGridPutCellCheckBox(Ops_Grid, ops_column(k) + 2, ops_row(k), 1);
    }
    // The sign of the inversion follows those of the operators: with 4 operators it is the fifth.
    // Cen = 1 has no such entry.
    if (ph.Cen != 1 && sign(shown + 1) == -1) wkit::WDialogPutCheckBox(Inversion_TR, 1);
  }
}

// The page stays closed in mode 0, where no matrices are typed, and in mode -2 for kind 1 of
// either sign, whose lines go to the basis function page.
void fill_matrices(int kind, const Symmetry_Work& w) {
  const int a = std::abs(kind);
  if (w.mode == 0 || (w.mode == -2 && a == 1)) return;
  wkit::WDialogSelect(Symmetry_Dialog);
  wkit::WDialogTabState(Tabs, Symmetry_Matrices_Page, FieldState::Enabled);
  wkit::WDialogSelect(Symmetry_Matrices_Page);
  for (int f : {Depmat_Count, Mag_Grid, Dep_Grid}) Field_On(f, false);
  wkit::WDialogPutInteger(Magmat_Count, w.magmat);
  // One row per matrix and operator: 2 matrices and 4 operators give 8 rows.
  if (w.magmat > 0) sized_grid(Mag_Grid, w.magmat * w.nsym);
  // Displacement matrices belong to mode -1 with kind 15 alone; the store takes their count as 0
  // for other kinds.
  if (w.mode == -1 && a == 15) {
    Field_On(Depmat_Count, true);
    wkit::WDialogPutInteger(Depmat_Count, w.depmat);
    if (w.depmat > 0) sized_grid(Dep_Grid, w.depmat * w.nsym);
  }
}

void label_basis_rows(int rows) {
  // Each function takes a pair of rows, the real part on the odd one and the imaginary part on the
  // even one.
  for (int r = 1; r <= rows; ++r) wkit::WGridLabelRow(Basis_Grid, r, r % 2 == 1 ? "Real" : "Imag");
}

void number_basis_functions(int n) {
  for (int j = 1; j <= n; ++j) wkit::WGridPutCellInteger(Nbas_Grid, 1, j, j);
}

// The lower grid is filled for kind 1 of either sign alone; other kinds get the list of
// coefficients and nothing more.
void fill_irreps(const Run_Model::Phase_Record& ph, int kind, const Symmetry_Work& w) {
  if (w.mode != -2) return;
  wkit::WDialogSelect(Symmetry_Dialog);
  wkit::WDialogTabState(Tabs, Symmetry_Irreps_Page, FieldState::Enabled);
  wkit::WDialogSelect(Symmetry_Irreps_Page);
  Field_On(Nbas_Grid, false);
  Field_On(Basis_Grid, false);
  wkit::WDialogPutInteger(Nbas_Count, ph.N_Bas);
  if (ph.N_Bas > 0) {
    sized_grid(Nbas_Grid, ph.N_Bas);
    number_basis_functions(ph.N_Bas);
    // The stored flag 0 or 1 becomes menu entry 1 (Real) or 2 (Imaginary). The second bound keeps
    // the index inside the array of NBASIS flags.
    for (int j = 1; j <= ph.N_Bas && j <= Run_Model::NBASIS; ++j)
      wkit::WGridPutCellOption(Nbas_Grid, 2, j, ph.Coef_Imag[static_cast<std::size_t>(j - 1)] + 1);
  }
  if (std::abs(kind) == 1) {
    // The sign of the count carries the complex box: -2 means two representations with complex
    // functions.
    const int irreps = std::abs(w.magmat);
    wkit::WDialogPutInteger(Irreps_Count, irreps);
    wkit::WDialogPutCheckBox(Complex, w.magmat < 0 ? 1 : 0);
    if (irreps > 0) {
      // The imaginary rows are there for real functions too: 2 representations and 4 operators
      // give 16 rows either way.
      sized_grid(Basis_Grid, 2 * irreps * w.nsym);
      label_basis_rows(2 * irreps * w.nsym);
    }
  }
}

// The stored lines into the grids of the mode.
void fill_lines(const Run_Model::Phase_Record& ph, const Symmetry_Work& w) {
  // The operators of mode 0 come from the symbol, so stored lines are not shown.
  if (w.mode == 0) return;
  const std::size_t width = w.mode == -1 ? 80 : 120;
  // The row counters run on over the whole list, while `op` moves at each SYMM line and gives the
  // operator number of the lines after it.
  int op = 0, mag = 0, dep = 0, real = 0, imag = 0;
  for (const std::string& line : ph.Sym_Lines) {
    // The keyword is the first four characters in any case of letters; the text starts after the
    // first blank, and a line without one gives an empty text.
    const std::string key = text::upper(line.substr(0, 4));
    const auto blank = line.find(' ');
    const std::string text = blank == std::string::npos ? std::string() : text::strip(line.substr(blank + 1)).substr(0, width);
    if (key == "SYMM") {
      ++op;
      wkit::WDialogSelect(Symmetry_Operators_Page);
      wkit::WGridPutCellInteger(Ops_Grid, ops_column(op), ops_row(op), op);
      wkit::WGridPutCellString(Ops_Grid, ops_column(op) + 1, ops_row(op), text);
    } else if (w.mode == -1 && (key == "MSYM" || key == "DSYM")) {
      const int grid = key == "MSYM" ? Mag_Grid : Dep_Grid;
      // With 2 matrices per operator, the first MSYM line of operator 3 is the fifth and lands in
      // row 5, where typed_lines looks for it.
      const int row = key == "MSYM" ? ++mag : ++dep;
      std::string matrix;
      double phase = 0;
      Split_Matrix_Text(text, matrix, phase);
      wkit::WDialogSelect(Symmetry_Matrices_Page);
      wkit::WGridPutCellInteger(grid, 1, row, op);
      wkit::WGridPutCellString(grid, 2, row, matrix);
      Put_Real_Cell(grid, 3, row, phase, "(f8.3)");
    } else if (w.mode == -2 && (key == "BASR" || key == "BASI")) {
      // BASR lines fill rows 1, 3, 5 and BASI lines rows 2, 4, 6. Each keyword has its own
      // counter, so for real functions the even rows stay empty.
      const int row = key == "BASR" ? 2 * ++real - 1 : 2 * ++imag;
      wkit::WDialogSelect(Symmetry_Irreps_Page);
      wkit::WGridPutCellInteger(Basis_Grid, 1, row, op);
      wkit::WGridPutCellString(Basis_Grid, 2, row, text);
    }
  }
  // Lines past the rows the counts give are not shown.
  wkit::take_dialog_error();
}

std::string cell_text(int grid, int column, int row, std::size_t width) {
  std::string t;
  wkit::WGridGetCellString(grid, column, row, t);
  // Only the end is trimmed, and after the cut; leading blanks stay and count towards the width.
  return text::rtrim(t.substr(0, std::min(t.size(), width)), " \r");
}

// The lines of mode -1 from the grids: per operator its SYMM line, then its
// MSYM and DSYM lines.
std::vector<std::string> typed_lines(int nsym, int magmat, int depmat) {
  std::vector<std::string> lines;
  for (int k = 1; k <= nsym; ++k) {
    wkit::WDialogSelect(Symmetry_Operators_Page);
    // The operators and the matrices are on different pages, so the selection changes twice per
    // operator.
    lines.push_back("SYMM " + cell_text(Ops_Grid, ops_column(k) + 1, ops_row(k), 80));
    wkit::WDialogSelect(Symmetry_Matrices_Page);
    for (const auto& [grid, count, key] : {std::tuple(Mag_Grid, magmat, "MSYM "), std::tuple(Dep_Grid, depmat, "DSYM ")})
      for (int j = 1; j <= count; ++j) {
        // Matrix j of operator k: with 2 matrices each, the first of operator 3 is in row (3 - 1)
        // * 2 + 1 = 5. A count of 0 adds no lines.
        const int row = (k - 1) * count + j;
        double phase = 0;
        const std::string matrix = cell_text(grid, 2, row, 80);
        Get_Real_Cell(grid, 3, row, phase);
        lines.push_back(Matrix_Line(key, matrix, phase));
      }
  }
  return lines;
}

// The lines of mode -2: per operator its SYMM line, then per irreducible
// representation a BASR line and, for complex functions, a BASI line.
std::vector<std::string> basis_lines(int nsym, int magmat) {
  std::vector<std::string> lines;
  const int irreps = std::abs(magmat);
  for (int k = 1; k <= nsym; ++k) {
    wkit::WDialogSelect(Symmetry_Operators_Page);
    lines.push_back("SYMM " + cell_text(Ops_Grid, ops_column(k) + 1, ops_row(k), 80));
    wkit::WDialogSelect(Symmetry_Irreps_Page);
    for (int j = 1; j <= irreps; ++j) {
      // The real row: for operator 2 with 2 representations, the first is at 2 * (1 * 2 + 1) - 1 =
      // 5 and its imaginary part at 6.
      const int row = 2 * ((k - 1) * irreps + j) - 1;
      lines.push_back("BASR " + cell_text(Basis_Grid, 2, row, 120));
      if (magmat < 0) lines.push_back("BASI " + cell_text(Basis_Grid, 2, row + 1, 120));
    }
  }
  return lines;
}

// The state shared by the callbacks of the dialog loop. It is built from a braced list in the
// order of its members, so a new member belongs at the end or in that list too. The opening symbol
// and entry stay as they were while the dialog is open: changes are measured against them.
struct Symmetry_Run {
  Editor_State& E;
  int phase, kind;
  // Mode and counts as they stand in the dialog, which may differ from the stored phase until OK.
  Symmetry_Work w;
  std::string opening_symbol;
  int opening_entry = 1;

  // Fills the pages again for the symbol and mode now shown. The texts come from the stored phase,
  // so operators and matrices typed since the opening are replaced. The button is set last because
  // the filling turns it on by itself.
  void refill(bool keep_button) {
    std::string symbol;
    read_head(symbol, w.mode);
    Fill_Symmetry_Pages(E, phase, kind, w, symbol);
    wkit::WDialogSelect(Symmetry_Dialog);
    Field_On(Automatic, keep_button && w.mode == 0);
  }
  void count_changed(int page, int field);
  bool store();
};

// Resizes the grid that depends on the changed count and keeps the count in `w`, from which later
// fillings and row numbers are worked out.
void Symmetry_Run::count_changed(int page, int field) {
  wkit::WDialogSelect(page);
  const int n = Integer_Of(field);
  if (page == Symmetry_Operators_Page && field == Nsym_Count) {
    sized_operators(std::clamp(n, 0, Max_Ops));
    w.nsym = n;
  } else if (page == Symmetry_Matrices_Page && (field == Magmat_Count || field == Depmat_Count)) {
    // A count of 2 with 4 operators gives 8 rows. Below 1 the grid is turned off, and above 1536
    // rows it grows no further.
    sized_grid(field == Magmat_Count ? Mag_Grid : Dep_Grid, n < 1 ? 0 : std::min(n * w.nsym, Max_Matrix_Rows));
    (field == Magmat_Count ? w.magmat : w.depmat) = n;
  } else if (page == Symmetry_Irreps_Page && field == Nbas_Count) {
    sized_grid(Nbas_Grid, n < 1 ? 0 : std::min(n, Run_Model::NBASIS));
    number_basis_functions(std::min(n, Run_Model::NBASIS));
  } else if (page == Symmetry_Irreps_Page && (field == Irreps_Count || field == Complex)) {
    // The complex box comes here as well, since its state is kept as the sign of w.magmat.
    const int irreps = Integer_Of(Irreps_Count);
    const int rows = std::min(2 * irreps * w.nsym, Max_Matrix_Rows);
    sized_grid(Basis_Grid, irreps < 1 ? 0 : rows);
    label_basis_rows(rows);
    w.magmat = Ticked(Complex) ? -irreps : irreps;
  }
}

// OK: the phase's symmetry from the dialog into a copy, which replaces the
// phase's only when every field reads; false keeps the dialog open.
bool Symmetry_Run::store() {
  auto& m = E.Model;
  // A failed check returns with this copy dropped and the model as it was.
  Run_Model::Phase_Record ph = m.Phase(phase);
  std::string symbol;
  int mode = 0;
  read_head(symbol, mode);
  symbol = text::strip(symbol).substr(0, 20);
  const int a = std::abs(kind);
  // A mode the list does not hold (numeric operators) is kept while the list is not changed.
  const bool keep_mode = !known_mode(ph.Isy) && entry_of_mode(mode) == opening_entry;
  CS::Space_Group_Type sg;
  std::string why;
  // The group is built before anything else is read, so an unknown symbol is refused at once. A
  // mode that is kept needs no group, as its operators are not taken from the symbol.
  if (!keep_mode && mode == 0 && !build_group(symbol, sg, why)) {
    Error_Box("The space group symbol \"" + symbol + "\" is not understood: " + why + ". Nothing is stored");
    wkit::WDialogSelect(Symmetry_Dialog);
    return false;
  }
  // Compared without regard to case or outer blanks: "p n m a" for "P n m a" is no new symbol. A
  // new one sets Irf back to 0 in the patterns for phases of kind 2 of either sign.
  const bool new_symbol = text::upper(symbol) != text::upper(text::strip(opening_symbol));
  ph.SpG_Symbol = symbol;
  if (!keep_mode) {
    ph.Isy = mode;
    // Mode 0 fills in Nsym alone, so the matrix counts have to be cleared here or those of the
    // former mode would stay.
    ph.MagMat = ph.DepMat = ph.Nsym = 0;
    // From here on, an error found by the later check comes from reading these pages.
    wkit::take_dialog_error();
    if (mode == 0) {
      // Num_Ops is stored, not the multiplicity that the count field shows in this mode. The
      // stored symmetry lines are left alone.
      ph.Nsym = sg.Num_Ops;
      ph.Cen = sg.Centred;
      ph.Laue = CS::Get_Laue_Num(sg.Laue_Class);
      ph.SpG = sg;
    } else {
      wkit::WDialogSelect(Symmetry_Operators_Page);
      int entry = 0;
      std::string text;
      wkit::WDialogGetMenu(Laue, entry, text);
      ph.Laue = entry;
      // 2 stands for a centrosymmetric group and 1 for one that is not, as fill_operators shows
      // them.
      ph.Cen = Ticked(Centro) ? 2 : 1;
      ph.Nsym = std::max(Integer_Of(Nsym_Count), 0);
      std::vector<std::string> lines;
      bool rebuilt = false;
      if (mode == -1) {
        wkit::WDialogSelect(Symmetry_Matrices_Page);
        ph.MagMat = std::max(Integer_Of(Magmat_Count), 0);
        ph.DepMat = a == 15 ? std::max(Integer_Of(Depmat_Count), 0) : 0;
        // Counts that give too many lines are not read from the grids at all; the box below
        // reports them.
        if ((ph.MagMat + ph.DepMat + 1) * ph.Nsym <= Max_Lines) lines = typed_lines(ph.Nsym, ph.MagMat, ph.DepMat);
        rebuilt = true;
      } else {
        wkit::WDialogSelect(Symmetry_Irreps_Page);
        ph.MagMat = std::max(Integer_Of(Irreps_Count), 0) * (Ticked(Complex) ? -1 : 1);
        // The SYMM line and one line per representation, or two for complex functions: MagMat 2
        // gives 3 lines per operator, MagMat -2 gives 5.
        const int per_op = ph.MagMat < 0 ? 2 * -ph.MagMat + 1 : ph.MagMat + 1;
        // Only kind 1 of either sign shows the basis function grid. For the others `rebuilt` stays
        // false and the stored lines are kept.
        if (a == 1) {
          if (per_op * ph.Nsym <= Max_Lines) lines = basis_lines(ph.Nsym, ph.MagMat);
          rebuilt = true;
        }
        wkit::WDialogSelect(Symmetry_Irreps_Page);
        ph.N_Bas = std::clamp(Integer_Of(Nbas_Count), 0, Run_Model::NBASIS);
        for (int j = 1; j <= ph.N_Bas; ++j) {
          int entry_j = 1;
          wkit::WGridGetCellMenu(Nbas_Grid, 2, j, entry_j);
          // Menu entry 1 is stored as 0 and entry 2 as 1; the clamp keeps any other entry within
          // these two.
          ph.Coef_Imag[static_cast<std::size_t>(j - 1)] = std::clamp(entry_j - 1, 0, 1);
        }
      }
      // In mode -1, 2 magnetic matrices, 1 displacement matrix and 4 operators give (2 + 1 + 1) *
      // 4 = 16 lines.
      const int wanted = mode == -1 ? (ph.MagMat + ph.DepMat + 1) * ph.Nsym
                                    : ph.Nsym * (ph.MagMat < 0 ? 2 * -ph.MagMat + 1 : ph.MagMat + 1);
      if (rebuilt && wanted > Max_Lines) {
        Error_Box("The counts give " + std::to_string(wanted) + " symmetry lines; a phase holds at most " +
                  std::to_string(Max_Lines) + ". Nothing is stored");
        wkit::WDialogSelect(Symmetry_Dialog);
        return false;
      }
      // One check answers for the counts, operators, matrices and menus read above; nothing has
      // reached the model yet.
      if (wkit::take_dialog_error() != wkit::DialogError::None) {
        Info_Box("Symmetry Operators undefined");
        wkit::WDialogSelect(Symmetry_Dialog);
        return false;
      }
      if (rebuilt) {
        ph.Sym_Lines = std::move(lines);
        // Keeps the stored count in step with the lines just moved in.
        ph.N_SymLines = static_cast<int>(ph.Sym_Lines.size());
      }
    }
    if ((a == 10 || a == 15) && ph.Mag_Below == 1) {
      const int n = ph.Nsym;
      // One sign per operator, all 1 at first, and one more for the inversion unless Cen is 1: 4
      // operators with Cen = 2 give 5 entries.
      ph.Time_Rev.assign(static_cast<std::size_t>(n + (ph.Cen != 1 ? 1 : 0)), 1);
      wkit::WDialogSelect(Symmetry_Operators_Page);
      for (int k = 1; k <= n; ++k) {
        int tick = 0;
        wkit::WGridGetCellCheckBox(Ops_Grid, ops_column(k) + 2, ops_row(k), tick);
        if (tick) ph.Time_Rev[static_cast<std::size_t>(k - 1)] = -1;
      }
      if (ph.Cen != 1 && Ticked(Inversion_TR)) ph.Time_Rev.back() = -1;
      // Errors of these box reads are dropped and do not stop the store.
      wkit::take_dialog_error();
    }
  }
  const auto& old = m.Phase(phase);
  // The fields that make a difference to the user, tied by reference without copying. The group
  // itself is left out, as it follows from the symbol.
  const auto key = [](const Run_Model::Phase_Record& p) {
    return std::tie(p.SpG_Symbol, p.Isy, p.Nsym, p.Cen, p.Laue, p.MagMat, p.DepMat, p.N_Bas, p.Coef_Imag, p.Sym_Lines,
                    p.Time_Rev);
  };
  if (key(ph) != key(old)) E.Changed = true;
  // Has to come after the comparison: `old` refers to this same record, and `ph` is emptied by the
  // move.
  m.Phase(phase) = std::move(ph);
  // Every pattern slot the model holds: one dropped and added again comes back as it was left.
  if (new_symbol && a == 2)
    for (int k = 1; k <= std::min(m.Pattern_Count(), Editor_Max_Patterns); ++k) m.In_Pattern(phase, k).Irf = 0;
  return true;
}

// The pages send messages under their own numbers, so the loop has to accept these beside the
// dialog's.
bool dialog_message(int d) {
  return d == Symmetry_Dialog || d == Symmetry_Operators_Page || d == Symmetry_Matrices_Page || d == Symmetry_Irreps_Page;
}



}  // namespace


// The keyword is passed with its blank. The phase goes after the last comma, where
// Split_Matrix_Text looks for it.
std::string Matrix_Line(const std::string& keyword, const std::string& text, double phase) {
  return keyword + text::rtrim(text, " \r") + "," + fortran_io::write_F(phase, 6, 3);
}

// "u,v,w,0.25" gives the matrix "u,v,w" and the phase 0.25. In "u,v,w" the part after the last
// comma is no number, so the whole text is the matrix and the phase stays 0. A text without a
// comma is a matrix too.
void Split_Matrix_Text(const std::string& text, std::string& matrix, double& phase) {
  const auto comma = text.rfind(',');
  phase = 0;
  matrix = text::strip(text.substr(0, comma));
  if (comma == std::string::npos) return;
  try {
    phase = std::stod(text.substr(comma + 1));
  } catch (...) {
    matrix = text::strip(text);  // no number after the last comma: all of it is the matrix
  }
}

// The pages are closed first and each filling step opens its own. The stored lines go in last,
// once the grids have the rows to take them.
void Fill_Symmetry_Pages(const Editor_State& E, int phase, int kind, const Symmetry_Work& w, const std::string& symbol) {
  const auto& ph = E.Model.Phase(phase);
  wkit::WDialogSelect(Symmetry_Dialog);
  for (int p : {Symmetry_Operators_Page, Symmetry_Matrices_Page, Symmetry_Irreps_Page})
    wkit::WDialogTabState(Tabs, p, FieldState::Disabled);
  wkit::WDialogPutOption(Mode_List, entry_of_mode(w.mode));
  Field_On(Automatic, w.mode == 0);
  // A blank symbol does not overwrite what the field holds.
  if (!text::strip(symbol).empty()) wkit::WDialogPutString(Symbol, text::strip(symbol));
  wkit::WDialogTabState(Tabs, Symmetry_Operators_Page, FieldState::Enabled);
  fill_operators(ph, kind, w, symbol);
  fill_matrices(kind, w);
  fill_irreps(ph, kind, w);
  fill_lines(ph, w);
  wkit::WDialogSelect(Symmetry_Dialog);
  wkit::WDialogSetTab(Tabs, Symmetry_Operators_Page);
}

// The phase number counts from 1 to Nph; any other, or a dialog that does not load, returns with
// nothing done.
void Dialog_Phase_Symmetry(Editor_State& E, int phase, int kind) {
  if (phase < 1 || phase > E.Model.Nph || !wkit::WDialogLoad(Symmetry_Dialog)) return;
  const auto& ph = E.Model.Phase(phase);
  wkit::WDialogColour(Symbol, -1, Yellow);
  wkit::WDialogSelect(Symmetry_Operators_Page);
  wkit::WDialogColour(Nsym_Count, -1, Yellow);
  wkit::WDialogSelect(Symmetry_Matrices_Page);
  for (int f : {Magmat_Count, Depmat_Count}) wkit::WDialogColour(f, -1, Yellow);
  wkit::WDialogSelect(Symmetry_Irreps_Page);
  for (int f : {Nbas_Count, Irreps_Count}) wkit::WDialogColour(f, -1, Yellow);
  // A stored mode outside 0, -1 and -2 is worked on as -2, so the pages have something to follow;
  // the store still keeps the stored value unless the list is changed.
  Symmetry_Run run{E, phase, kind, {known_mode(ph.Isy) ? ph.Isy : -2, ph.Nsym, ph.MagMat, ph.DepMat}, ph.SpG_Symbol};
  run.opening_entry = entry_of_mode(run.w.mode);
  Fill_Symmetry_Pages(E, phase, kind, run.w, ph.SpG_Symbol);
  Run_Dialog_Loop(
      Symmetry_Dialog, dialog_message,
      [&](int dialog, int field, int focus) {
        // Fields on the pages are counts and boxes for count_changed; the rest deals with the
        // symbol and the mode list.
        if (dialog != Symmetry_Dialog) return run.count_changed(dialog, field);
        if (field != Mode_List && field != Symbol) return;
        std::string symbol;
        int mode = 0;
        read_head(symbol, mode);
        const bool new_symbol = text::upper(text::strip(symbol)) != text::upper(text::strip(run.opening_symbol));
        // Into the mode list (a choice there, or the symbol left for it): the
        // pages follow the symbol and the mode.
        if (field == Mode_List || focus == Mode_List) run.refill(true);
        // After the refill, which may have turned the button off: with a new symbol it is offered
        // in every mode.
        if (field == Symbol && focus == Mode_List && new_symbol) Field_On(Automatic, true);
      },
      [&] { return run.store(); },
      [&](int b) {
        // Refills from the symbol and then turns the button off, until a later change of symbol or
        // mode offers it again.
        if (b == Automatic) run.refill(false);
      });
  wkit::WDialogSelect(Phases_Dialog);
}

// Describes the dialog and its three pages as four tables. The main one lists the pages by number
// in its tabs field, and each of those numbers needs a table here.
std::vector<wkit::DialogTable> Symmetry_Tables() {
  wkit::DialogTable d;
  d.resource = Symmetry_Dialog;
  d.title = "Symmetry Information";
  d.help = "dialog_phasymmetry.htm";
  DialogField symbol = dialog_field(Symbol, FieldKind::String, "Spacegroup:");
  symbol.width = 20;
  DialogField mode = dialog_field(Mode_List, FieldKind::OptionList, "Symmetry Operators:");
  // The order of the entries is the one mode_of_entry and entry_of_mode translate: 0, -1, -2.
  mode.options = {"Generated automatically from the symbol", "User defined",
                  "Basis functions of the irreducible representations of the propagation vector group"};
  mode.value = "1";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Symmetry_Operators_Page, Symmetry_Matrices_Page, Symmetry_Irreps_Page};
  d.fields = {symbol, dialog_field(Automatic, FieldKind::PushButton, "Symm.Op. Automatic", 0, true), mode, tabs,
              dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};

  wkit::DialogTable ops;
  ops.resource = Symmetry_Operators_Page;
  ops.title = "Symmetry operators";
  DialogField laue = dialog_field(Laue, FieldKind::OptionList, "Laue Class:");
  for (const char* e : Laue_Entries) laue.options.push_back(e);
  laue.value = "1";
  // 0 to 192 operators, the same limit count_changed applies when it sizes the grid.
  DialogField count = Spinner_Field(Nsym_Count, "Number of Symmetry Operators:", 0, Max_Ops);
  count.same_row = true;
  ops.fields = {laue,
                dialog_field(Centro, FieldKind::CheckBox, "Centrosymmetric Case", 0, true),
                count,
                Grid_Field(Ops_Grid,
                     {{GridColumnKind::Integer, "N", 4, {}}, {GridColumnKind::Text, "Symmetry operator", 28, {}},
                      {GridColumnKind::CheckBox, "TR", 3, {}}, {GridColumnKind::Integer, "N", 4, {}},
                      {GridColumnKind::Text, "Symmetry operator", 28, {}}, {GridColumnKind::CheckBox, "TR", 3, {}}},
                     Max_Ops / 2, 8),
                dialog_field(Inversion_TR, FieldKind::CheckBox, "Time Reversal for Inversion operator"),
                dialog_field(2145, FieldKind::Label, "TR=Time reversal associated to symmetry operator", 0, true)};

  // Used by both matrix grids; fill_lines and typed_lines rely on the text in column 2 and the
  // phase in column 3.
  const std::vector<wkit::GridColumn> matrix_columns = {{GridColumnKind::Integer, "Operator", 8, {}},
                                                        {GridColumnKind::Text, "Rotation matrix", 30, {}},
                                                        {GridColumnKind::Real, "Phase", 8, {}}};
  wkit::DialogTable mats;
  mats.resource = Symmetry_Matrices_Page;
  mats.title = "Magnetic/Displacement Operators";
  mats.fields = {Spinner_Field(Magmat_Count, "Number of Magnetic Rotation Matrices for each symmetry operator:", 0, 8),
                 Grid_Field(Mag_Grid, matrix_columns, Max_Matrix_Rows, 5),
                 Spinner_Field(Depmat_Count, "Number of Atomic Displacement rotation matrices for each symmetry operator:", 0, 8),
                 Grid_Field(Dep_Grid, matrix_columns, Max_Matrix_Rows, 5)};

  wkit::DialogTable irreps;
  irreps.resource = Symmetry_Irreps_Page;
  irreps.title = "Irreducible representations";
  // The spinner stops at 9 even if the model has room for more.
  irreps.fields = {Spinner_Field(Nbas_Count, "Number of Atomic basis functions:", 0, Run_Model::NBASIS < 9 ? Run_Model::NBASIS : 9),
                   Grid_Field(Nbas_Grid,
                        {{GridColumnKind::Integer, "Basis function", 8, {}},
                         {GridColumnKind::Option, "Coefficient", 10, {"Real", "Imaginary"}}},
                        Run_Model::NBASIS, 4),
                   Spinner_Field(Irreps_Count, "Number of Irreducible Representations:", 0, 8),
                   dialog_field(Complex, FieldKind::CheckBox, "Complex basis functions", 0, true),
                   Grid_Field(Basis_Grid,
                        {{GridColumnKind::Integer, "Operator", 8, {}}, {GridColumnKind::Text, "Basis functions", 50, {}}},
                        Max_Matrix_Rows, 6)};
  return {d, ops, mats, irreps};
}

}  // namespace Ovrin
