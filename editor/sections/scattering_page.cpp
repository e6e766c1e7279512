/*
 * Moves the user-given scattering sets of one pattern between the model and a dialog that has one
 * grid for analytical sets and another for tables. Page_Scattering_Sets loads the dialog, fills it
 * and runs the loop; the dialog must be loaded before the other functions touch its fields. At
 * opening the sign of Nsc and the kind of each set choose the grid. At OK the number of cells
 * filled in an analytical row decides its kind, while a table runs from one symbol to the next.
 * The sets are gathered in a local vector and reach the model after the last check has passed, and
 * then only if something differs.
 */
#include "editor/sections/scattering_page.h"

#include <cmath>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/sections/patterns_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using Run_Model::Scattering_Entry;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using wkit::GridColumnKind;

constexpr int Total = 1188, Analytical = 1189, Analytical_Count = 1186, Analytical_Grid = 1193, Tabulated = 1192,
              Tabulated_Count = 1297, Tabulated_Grid = 1194;
// The count spinners each go up to 60, so the limit of 16 on their sum is enforced at OK.
constexpr int Max_Sets = 16, Table_Rows = 600;
constexpr int Max_Pairs = Run_Model::N_FORM - 1;  // the end mark takes the last place

// The sign of the job plays no part: -3 counts as neutron just as 3 does.
bool neutron(int job) { return std::abs(job) == 1 || std::abs(job) == 3; }

// A set of the pattern is a table when the count is negative, except the
// neutron lengths and anomalous terms, which the reader never takes as tables.
bool tabulated(const Run_Model::Pattern_Record& pat, const Scattering_Entry& e) {
  // With Nsc = -2 in a pattern of job 0, a set of kind 2 goes to the analytical grid and one of
  // kind 0 to the tables.
  return pat.Nsc < 0 && e.Sf_Kind != 2 && !(e.Sf_Kind == 0 && neutron(pat.Job));
}
// k counts from 1. A coefficient the set does not hold reads as 0, so a short vector is never read
// past its end.
float coefficient(const Scattering_Entry& e, int k) {
  return k >= 1 && k <= static_cast<int>(e.Sf_Coef.size()) ? e.Sf_Coef[static_cast<std::size_t>(k - 1)] : 0.0f;
}

// The row is emptied first because the store tells the kind of a set by how many cells are filled:
// a cell left from an earlier set would turn it into another kind.
void put_analytical_row(const Run_Model::Pattern_Record& pat, const Scattering_Entry& e, int row) {
  const int g = Analytical_Grid;
  for (int c = 1; c <= 12; ++c) wkit::WGridClearCell(g, c, row);
  wkit::WGridPutCellString(g, 1, row, text::strip(e.Sf_Label));
  Put_Real_Cell(g, 2, row, e.Sf_Anom_Real, "(f12.5)");
  // A neutron length ends here with 2 cells filled, the count that analytical_set reads back as a
  // length.
  if (e.Sf_Kind == 0 && neutron(pat.Job)) return;
  Put_Real_Cell(g, 3, row, e.Sf_Anom_Imag, "(f12.5)");
  // With the symbol and the two anomalous terms this fills 10 cells for kind 1, 12 for kind 0 and
  // 3 for kind 2.
  const int n = e.Sf_Kind == 1 ? 7 : e.Sf_Kind == 0 ? 9 : 0;
  for (int k = 1; k <= n; ++k) Put_Real_Cell(g, 3 + k, row, coefficient(e, k), "(f12.5)");
}

// The block of a table from `row`; the row after it.
int put_table_block(const Scattering_Entry& e, int row) {
  const int g = Tabulated_Grid;
  wkit::WGridPutCellString(g, 1, row, text::strip(e.Sf_Label));
  Put_Real_Cell(g, 2, row, e.Sf_Anom_Real, "(f12.5)");
  Put_Real_Cell(g, 3, row, e.Sf_Anom_Imag, "(f12.5)");
  // The shortest of the three lengths, so a count larger than either vector does no harm.
  const int n = std::min<int>({e.Sf_Tab_N, static_cast<int>(e.Sf_Tab_X.size()), static_cast<int>(e.Sf_Coef.size())});
  for (int i = 0; i < n && row + i <= Table_Rows; ++i) {
    Put_Real_Cell(g, 4, row + i, e.Sf_Tab_X[static_cast<std::size_t>(i)], "(f12.5)");
    Put_Real_Cell(g, 5, row + i, e.Sf_Coef[static_cast<std::size_t>(i)], "(f12.5)");
  }
  // A block of 5 pairs from row 1 fills rows 1 to 5 and gives 7. A table without pairs still takes
  // the row of its symbol, hence the minimum of 1.
  return row + std::max(n, 1) + 1;  // one row left empty before the next block
}

// Cells filled from column 1 on without a gap.
int filled_cells(int row) {
  // Cells 1, 2, 3 and 5 filled give 3: counting stops at the first empty one.
  int n = 0;
  while (n < 12 && wkit::WInfoGridCell(Analytical_Grid, n + 1, row)) ++n;
  return n;
}

double real_cell(int grid, int column, int row) {
  double v = 0;
  Get_Real_Cell(grid, column, row, v);
  return v;
}

// The symbol is trimmed before it is cut to 4 characters, so leading blanks do not use up its
// width.
std::string cell(int grid, int column, int row) {
  std::string t;
  wkit::WGridGetCellString(grid, column, row, t);
  return text::strip(t).substr(0, 4);
}

// Returns false in every case, so a failed check can show its box and leave the store in one
// statement. The page is selected again after the box because the field calls that follow work on
// the selected dialog.
bool refuse(const std::string& why) {
  Error_Box(why);
  wkit::WDialogSelect(Scattering_Page);
  return false;
}

// Analytical row r as a set; false with why when the row cannot be one.
bool analytical_set(int job, int r, Scattering_Entry& e, std::string& why) {
  // The count of cells stands for the kind: 2 a neutron length, 3 anomalous terms alone, 10 seven
  // coefficients, 12 nine coefficients. A gap lowers the count, so twelve columns with the eighth
  // empty count as 7 and are refused.
  const int n = filled_cells(r);
  const int g = Analytical_Grid;
  const std::string row = "Row " + std::to_string(r) + " of the analytical sets: ";
  if (n != 2 && n != 3 && n != 10 && n != 12)
    return why = row + "Format is incompatible (give 2, 3, 10 or 12 cells from the symbol on)", false;
  if (n == 2 && !neutron(job))
    return why = row + "a scattering length alone (2 cells) is for neutron patterns", false;
  if (n >= 10 && neutron(job)) return why = row + "form-factor coefficients are for X-ray patterns", false;
  e.Sf_Label = cell(g, 1, r);
  e.Sf_Anom_Real = static_cast<float>(real_cell(g, 2, r));
  e.Sf_Anom_Imag = n >= 3 ? static_cast<float>(real_cell(g, 3, r)) : 0.0f;
  // Kind 0 stands for both a neutron length and a nine-coefficient set; the job of the pattern
  // tells them apart, which is why the two checks above come first.
  e.Sf_Kind = n == 2 ? 0 : n == 3 ? 2 : n == 10 ? 1 : 0;
  // Nine places also for the seven-coefficient kind, whose last two stay 0.
  e.Sf_Coef.assign(n >= 10 ? 9 : 0, 0.0f);
  // Coefficient k sits in column 3 + k: columns 4 to 10 for a row of 10 cells, 4 to 12 for one of
  // 12.
  for (int k = 1; k <= n - 3 && n >= 10; ++k) e.Sf_Coef[static_cast<std::size_t>(k - 1)] = static_cast<float>(real_cell(g, 3 + k, r));
  e.Sf_Tab_N = 0;
  e.Sf_Tab_X.clear();
  return true;
}

// The tables of grid 1194: a block starts at each row whose symbol is filled.
bool table_sets(int wanted, std::vector<Scattering_Entry>& sets, std::string& why) {
  const int g = Tabulated_Grid;
  // Finds the last row with any cell filled, so the empty rows at the end are not taken for faulty
  // input.
  int last = 0;
  for (int r = 1; r <= Table_Rows; ++r)
    for (int c = 1; c <= 5 && last < r; ++c)
      if (wkit::WInfoGridCell(g, c, r)) last = r;
  for (int r = 1; r <= last; ++r) {
    const bool head = wkit::WInfoGridCell(g, 1, r);
    // This also refuses an empty first row when something is filled below it: the first block has
    // to start at row 1.
    if (!head && sets.empty()) return why = "Input values are incorrect: row " + std::to_string(r) + " has no symbol", false;
    if (head) {
      Scattering_Entry e;
      e.Sf_Label = cell(g, 1, r);
      e.Sf_Anom_Real = static_cast<float>(real_cell(g, 2, r));
      e.Sf_Anom_Imag = static_cast<float>(real_cell(g, 3, r));
      sets.push_back(e);
    }
    // The row of the symbol may itself hold the first pair, so the pair is looked for on head rows
    // too.
    const bool x = wkit::WInfoGridCell(g, 4, r), y = wkit::WInfoGridCell(g, 5, r);
    if (!x && !y) continue;  // the empty row between blocks
    if (x != y) return why = "Input values are incorrect: row " + std::to_string(r) + " holds half a pair", false;
    // Taken anew for each row, since adding a set may move the vector's elements and leave an
    // older reference dangling.
    Scattering_Entry& e = sets.back();
    if (e.Sf_Tab_N >= Max_Pairs)
      return why = "The table of " + text::strip(e.Sf_Label) + " holds more than " + std::to_string(Max_Pairs) + " pairs", false;
    e.Sf_Tab_X.push_back(static_cast<float>(real_cell(g, 4, r)));
    e.Sf_Coef.push_back(static_cast<float>(real_cell(g, 5, r)));
    ++e.Sf_Tab_N;
  }
  // Fewer blocks than the count are refused. With more, the first ones are kept: a count of 2 over
  // three blocks drops the third, though it too must have a pair to pass the check below.
  if (static_cast<int>(sets.size()) < wanted) return why = "Input values are incorrect", false;
  for (const auto& e : sets)
    if (e.Sf_Tab_N == 0) return why = "Input values are incorrect: the table of " + text::strip(e.Sf_Label) + " has no pair", false;
  sets.resize(static_cast<std::size_t>(wanted));
  return true;
}

// The (x, y) pairs carried over from the stored set are left out of the comparison, as the page
// does not edit them.
bool same(const Scattering_Entry& a, const Scattering_Entry& b) {
  return text::strip(a.Sf_Label) == text::strip(b.Sf_Label) && a.Sf_Anom_Real == b.Sf_Anom_Real && a.Sf_Anom_Imag == b.Sf_Anom_Imag &&
         a.Sf_Kind == b.Sf_Kind && a.Sf_Tab_N == b.Sf_Tab_N && a.Sf_Coef == b.Sf_Coef && a.Sf_Tab_X == b.Sf_Tab_X;
}

}  // namespace

void Scattering_Fill(const Editor_State& E, int p) {
  const auto& pat = E.Model.Pattern(p);
  for (int f : {Analytical_Count, Tabulated_Count}) {
    wkit::WDialogColour(f, -1, 65535);
    wkit::WDialogRangeInteger(f, 0, 60);
  }
  wkit::WDialogTitle("User given Scattering Sets: Pattern " + fortran_io::write_I(p, 2));
  // The count and the vector may disagree; the smaller one bounds the loop, while the total shown
  // is the stored count.
  const int n = std::min<int>(std::abs(pat.Nsc), static_cast<int>(pat.Sf.size()));
  wkit::WDialogPutInteger(Total, std::abs(pat.Nsc));
  int rows = 0, tables = 0, next = 1;
  if (n > 0) {
    wkit::WGridRows(Tabulated_Grid, Table_Rows);
    for (int j = 0; j < n; ++j) {
      const auto& e = pat.Sf[static_cast<std::size_t>(j)];
      if (tabulated(pat, e)) {
        // The tables share one grid, so `next` carries the first free row from block to block.
        ++tables;
        next = put_table_block(e, next);
      } else {
        // The grid grows by a row per analytical set and so ends with just as many rows as the
        // count field shows.
        wkit::WGridRows(Analytical_Grid, ++rows);
        put_analytical_row(pat, e, rows);
      }
    }
  }
  wkit::WDialogPutCheckBox(Analytical, rows > 0 ? 1 : 0);
  wkit::WDialogPutCheckBox(Tabulated, tables > 0 ? 1 : 0);
  for (int f : {Analytical_Count, Analytical_Grid}) Field_On(f, rows > 0);
  for (int f : {Tabulated_Count, Tabulated_Grid}) Field_On(f, tables > 0);
  wkit::WDialogPutInteger(Analytical_Count, rows);
  wkit::WDialogPutInteger(Tabulated_Count, tables);
  // Drops whatever error the filling raised, so that it is not taken for one of the user's input.
  wkit::take_dialog_error();
}

void Scattering_Field_Changed(int field) {
  if (field == Analytical_Count || field == Tabulated_Count) {
    const int grid = field == Analytical_Count ? Analytical_Grid : Tabulated_Grid;
    const int n = Integer_Of(field);
    // A count of 0 turns the grid off but leaves its rows as they are.
    Field_On(grid, n != 0);
    if (grid == Analytical_Grid && n > 0) wkit::WGridRows(grid, n);
    // The table grid gets all its rows whatever the count, since a table may take any number of
    // them.
    if (grid == Tabulated_Grid && n > 0) wkit::WGridRows(grid, Table_Rows);
  } else if (field == Analytical || field == Tabulated) {
    const int count = field == Analytical ? Analytical_Count : Tabulated_Count;
    const int grid = field == Analytical ? Analytical_Grid : Tabulated_Grid;
    const bool box = Ticked(field);
    // Unticking a box turns off the count and the grid without clearing them.
    Field_On(count, box);
    Field_On(grid, box && Integer_Of(count) > 0);
  }
}

bool Scattering_Store(Editor_State& E, int p) {
  auto& pat = E.Model.Pattern(p);
  // The counts decide, whether or not their boxes are ticked: a box only
  // offers its grid.
  const int na = std::max(Integer_Of(Analytical_Count), 0);
  const int m = std::max(Integer_Of(Tabulated_Count), 0);
  // Checked before any row is read: 10 analytical sets and 7 tables make 17 and are refused.
  if (na + m > Max_Sets)
    return refuse("A pattern holds at most " + std::to_string(Max_Sets) + " scattering sets (not " + std::to_string(na + m) + ")");
  std::vector<Scattering_Entry> sets;
  std::string why;
  // Clears older errors, so the check after the reads answers for these reads alone.
  wkit::take_dialog_error();
  for (int r = 1; r <= na; ++r) {
    Scattering_Entry e;
    if (!analytical_set(pat.Job, r, e, why)) return refuse(why);
    // The (sin(theta)/lambda, f) pairs kept with the set of the same symbol.
    if (r <= static_cast<int>(pat.Sf.size()) && text::strip(pat.Sf[static_cast<std::size_t>(r - 1)].Sf_Label) == text::strip(e.Sf_Label)) {
      e.Sf_Pair_X = pat.Sf[static_cast<std::size_t>(r - 1)].Sf_Pair_X;
      e.Sf_Pair_Y = pat.Sf[static_cast<std::size_t>(r - 1)].Sf_Pair_Y;
    }
    sets.push_back(e);
  }
  if (m > 0) {
    // Beside tables, anomalous terms alone and neutron lengths may stay; X-ray form factors may
    // not.
    for (const auto& e : sets)
      if (e.Sf_Kind == 1 || (e.Sf_Kind == 0 && !neutron(pat.Job)))
        return refuse("Analytical form factors and tabulated ones cannot be given together for one pattern: "
                      "the control file holds either (" + text::strip(e.Sf_Label) + ")");
    std::vector<Scattering_Entry> tables;
    if (!table_sets(m, tables, why)) return refuse(why);
    // Analytical sets come before the tables, so the first rows of the analytical grid keep
    // matching the first stored sets by index at the next OK.
    sets.insert(sets.end(), tables.begin(), tables.end());
  }
  if (wkit::take_dialog_error() != wkit::DialogError::None) return refuse("Input values are incorrect");
  // One analytical set and two tables give -3; four analytical sets without a table give 4.
  const int nsc = m == 0 ? na : -(na + m);
  bool changed = nsc != pat.Nsc || sets.size() != pat.Sf.size();
  for (std::size_t j = 0; !changed && j < sets.size(); ++j) changed = !same(sets[j], pat.Sf[j]);
  // An OK without a difference closes the page and leaves the changed mark alone.
  if (!changed) return true;
  pat.Nsc = nsc;
  pat.Nsc_Abs = std::abs(nsc);
  pat.Sf = std::move(sets);
  E.Changed = true;
  return true;
}

// A pattern number below 1 or a dialog that does not load returns with nothing done. On leaving,
// the patterns dialog is selected again for its own loop.
void Page_Scattering_Sets(Editor_State& E, int p) {
  if (p < 1 || !wkit::WDialogLoad(Scattering_Page)) return;
  Scattering_Fill(E, p);
  Run_Page_Loop(
      Scattering_Page, [](int d) { return d == Scattering_Page; }, Scattering_Field_Changed,
      [&] { return Scattering_Store(E, p); }, [](int) {});
  wkit::WDialogSelect(Patterns_Dialog);
}

std::vector<wkit::DialogTable> Scattering_Page_Tables() {
  wkit::DialogTable t;
  t.resource = Scattering_Page;
  t.title = "User given Scattering Sets";
  t.help = "dialog_patscatterform.htm";
  DialogField total = dialog_field(Total, FieldKind::Integer, "Total Number of Scattering Sets:");
  total.value = "0";
  DialogField na = dialog_field(Analytical_Count, FieldKind::Spinner, "", 0, true);
  DialogField nt = dialog_field(Tabulated_Count, FieldKind::Spinner, "", 0, true);
  // The same range that Scattering_Fill sets on the loaded fields; change both together.
  for (DialogField* f : {&na, &nt}) {
    f->has_range = true;
    f->min = 0;
    f->max = 60;
    f->value = "0";
  }
  DialogField analytical = dialog_field(Analytical_Grid, FieldKind::Grid, "");
  analytical.columns = {{GridColumnKind::Text, "Symbol", 6, {}}};
  // Columns 4 to 12 carry two sets of names because the kinds share them: A1 to C for nine
  // coefficients, A, a, B, b, C, c, D for seven. Column 2 holds Df' or the neutron length b. The
  // order is the one put_analytical_row writes and analytical_set reads.
  for (const char* h : {"Df' / b", "Df\"", "A1 / A", "B1 / a", "A2 / B", "B2 / b", "A3 / C", "B3 / c", "A4 / D", "B4", "C"})
    analytical.columns.push_back({GridColumnKind::Real, h, 9, {}});
  analytical.max_rows = 60;
  analytical.height = 5;
  DialogField tables = dialog_field(Tabulated_Grid, FieldKind::Grid, "");
  tables.columns = {{GridColumnKind::Text, "Symbol", 6, {}},
                    {GridColumnKind::Real, "Df'", 10, {}},
                    {GridColumnKind::Real, "Df\"", 10, {}},
                    {GridColumnKind::Real, "Sin_T/L", 10, {}},
                    {GridColumnKind::Real, "Value", 10, {}}};
  tables.max_rows = Table_Rows;
  tables.height = 8;
  t.fields = {total,
              dialog_field(Analytical, FieldKind::CheckBox,
                           "Analytical Function / Df',Df'' + internal exponential expansion coefficients"),
              na,
              analytical,
              dialog_field(Tabulated, FieldKind::CheckBox, "Tabulated Form Factors"),
              nt,
              tables,
              dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};
  return {t};
}

}  // namespace Ovrin
