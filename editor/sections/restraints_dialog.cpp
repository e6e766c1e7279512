/*
 * Fills five grids from the model, resizes them as their counts change, and on OK reads them back.
 * Restraints_Run carries the state of one run: the model and two parallel lists, names and places,
 * that translate between a menu entry and a parameter number. Dialog_Restraints builds both lists
 * before it fills the pages, because the menus and entry_of depend on them. store works on a copy
 * of the model and hands the sections over at the end, so a Refusal leaves the model as it was.
 * Grid columns are addressed by position, so a column moved in Restraints_Tables must move in the
 * fill functions and in store too.
 */
#include "editor/sections/restraints_dialog.h"

#include <array>
#include <cmath>
#include <optional>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/page_loop.h"
#include "editor/grids/value_code_grids.h"
#include "editor/sections/constraints_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/string_utilities.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/codes/parameter_names.h"
#include "main/codes/refinement_codes.h"

namespace Ovrin {
namespace {

using Run_Model::Control_File_Model;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using wkit::GridColumnKind;

constexpr int Tabs = 1508, Limits_Page = 294, Linear_Page = 296, Distance_Page = 297, Angle_Page = 311,
              Moment_Page = 312;
constexpr int Limit_Count = 1214, Limit_Grid = 1215, Linear_Count = 1371, Linear_Grid = 1427;
constexpr int Phase_Field = 1507, Phase_Name = 1254, Distance_Count = 1256, Distance_Grid = 1320,
              Angle_Count = 1257, Angle_Grid = 1319, Moment_Count = 1258, Moment_Grid = 1261;
// The count spinners go up to Max_Rows for every section; the tighter Max_Linear is checked in
// store alone. Max_Coefficients fixes how many coefficient and variable column pairs the linear
// grid has.
constexpr int Max_Rows = 100, Max_Linear = 30, Max_Coefficients = 10;

// The position is the code: the text of code c stands at index c - 1, with 1 to 24 for the first
// frame kind and 25 to 36 for the hexagonal one. Reordering the list would change what stored
// codes show.
const char* const Rotations[] = {
    "( x, y, z)", "(-x,-y, z)", "(-x, y,-z)", "( x,-y,-z)", "( z, x, y)", "( z,-x,-y)", "(-z,-x, y)", "(-z, x,-y)",
    "( y, z, x)", "(-y, z,-x)", "( y,-z,-x)", "(-y,-z, x)", "( y, x,-z)", "(-y,-x,-z)", "( y,-x, z)", "(-y, x, z)",
    "( x, z,-y)", "(-x, z, y)", "(-x,-z,-y)", "( x,-z, y)", "( z, y,-x)", "( z,-y, x)", "(-z, y, x)", "(-z,-y,-x)",
    "( x,    y, z)", "(  -y, x-y, z)", "(-x+y,-x  , z)", "(-x   ,   -y, z)", "(   y,-x+y, z)", "( x-y, x  , z)",
    "(    y, x  ,-z)", "( x-y,   -y,-z)", "(-x   ,-x+y,-z)", "(   -y,-x   ,-z)", "(-x+y,   y,-z)", "( x   , x-y,-z)"};

// The two headings take entries of their own, which shifts the codes: code 1 is entry 3, code 24
// is entry 26, and after the heading at 27 code 25 is entry 28. Rotation_Entry_Of_Code and
// Rotation_Code_Of_Entry rest on this layout.
std::vector<std::string> rotation_entries() {
  std::vector<std::string> e{" ", "Non-Hexagonal Frames"};
  for (int c = 1; c <= 24; ++c) e.push_back(Rotations[c - 1]);
  e.push_back("Hexagonal Frames");
  for (int c = 25; c <= 36; ++c) e.push_back(Rotations[c - 1]);
  return e;
}

std::string row_label(int i) { return "Relation #" + fortran_io::write_I(i, 2); }
// A code holds the parameter number in its tens and above; the sign and the last digit are
// dropped. So 211.0 and -211.0 both give 21, and 5.0 gives 0, which callers take as no parameter.
// Rounding comes before the division, so 209.9 gives 21 and not 20.
int number_of(float code) { return static_cast<int>(std::lround(std::abs(code))) / 10; }
// Decides which of the angle and moment tabs is in use; fill_phase_tabs and store must both ask
// it, so that the tab read is the tab that was filled.
bool magnetic(int jbt) { return std::abs(jbt) == 1 || std::abs(jbt) == 5; }

// No separator is written: the field width must leave room for a blank between values. Width 9
// gives 27 characters and width 11 gives 33, the widths of the translation columns.
std::string translation_text(const float* t, int width, int decimals) {
  std::string s;
  for (int k = 0; k < 3; ++k) s += fortran_io::write_F(t[k], width, decimals);
  return s;
}

// Three reals of a translation text; blank gives 0, 0, 0.
bool translation(const std::string& text, float* t) {
  // Zeroed before anything else, so a blank text needs no further work and a refused text leaves
  // zeros rather than old values.
  t[0] = t[1] = t[2] = 0;
  if (text::strip(text).empty()) return true;
  std::array<float, 4> v{};
  std::array<int, 4> iv{};
  int n = 0;
  TELK_String_Utilities::GETNUM(text, v, iv, n);
  // The outcome is judged by the count alone, so the error state of the string utilities is reset
  // here and does not linger for a later caller.
  TELK_String_Utilities::Init_Err_String();
  if (n != 3) return false;
  for (int k = 0; k < 3; ++k) t[k] = v[static_cast<std::size_t>(k)];
  return true;
}

// A failure of OK: the tab named, the row and why.
struct Refusal {
  // The id of the tab page, not its position; Dialog_Restraints passes it to WDialogSetTab to
  // bring that tab to the front.
  int page;
  std::string why;
};

// Menu entries count from 1 and the vectors from 0, so entry e is variables[e - 1] and places[e -
// 1]. Both lists must grow together, or a chosen name would lead to the code of another value.
struct Restraints_Run {
  Editor_State& E;
  std::vector<std::string> variables{std::string(20, ' ')};  // entry 1 blank
  // Holds places and not numbers: the number is read from the model's code at each lookup. The
  // first element is empty to match the blank entry and must not be dereferenced, hence the loops
  // start at index 1.
  std::vector<std::optional<Code_Place>> places{std::nullopt};

  // The entry showing parameter number p: the first value that carries it.
  int entry_of(int p) const {
    // Index e is entry e + 1: a number first met at index 7 gives entry 8. Where several values
    // share one number, the first in list order is shown, whichever of them the user had picked.
    for (std::size_t e = 1; e < places.size(); ++e)
      if (number_of(Code_At(E.Model, *places[e])) == p) return static_cast<int>(e) + 1;
    // A number that no listed value carries falls back to the blank entry, which store refuses
    // until a variable is chosen.
    return 1;
  }
  int number_of_entry(int e) const {
    // The blank entry, an entry of 0 from a menu that gave none, and an entry past the list all
    // give 0, so callers need the single test p < 1.
    return e >= 2 && e <= static_cast<int>(places.size()) ? number_of(Code_At(E.Model, *places[static_cast<std::size_t>(e - 1)])) : 0;
  }

  void fill_limits();
  void fill_linear();
  void fill_phase_tabs();
  void count_changed(int page, int field);
  std::optional<Refusal> store();
};

// Used both for filling and for a changed count, so that labels follow the rows; the menu of
// column 1 is put separately by the callers because their starting choices differ.
void size_limit_rows(int n) {
  wkit::WGridRows(Limit_Grid, n);
  for (int i = 1; i <= n; ++i) wkit::WGridLabelRow(Limit_Grid, i, row_label(i));
}

void Restraints_Run::fill_limits() {
  const auto& m = E.Model;
  const auto& a = m.Arrays;
  wkit::WDialogSelect(Limits_Page);
  wkit::WDialogColour(Limit_Count, -1, 65535);
  wkit::WDialogRangeInteger(Limit_Count, 0, Max_Rows);
  // The stored count is held to the length of ILI, so the loops below cannot run past the array
  // when the two disagree.
  const int n = std::min<int>(m.Nre, static_cast<int>(a.ILI.size()));
  wkit::WDialogPutInteger(Limit_Count, n);
  if (n <= 0) return Field_On(Limit_Grid, false);
  size_limit_rows(n);
  std::vector<int> rows;
  // The menu call takes one starting entry per row, so the entries of the whole column are
  // gathered before it.
  for (int i = 1; i <= n; ++i) rows.push_back(entry_of(a.ILI[static_cast<std::size_t>(i - 1)]));
  wkit::WGridPutMenu(Limit_Grid, 1, variables, rows);
  // Reads 0 outside the vector. The limit arrays may be shorter than a parameter number needs, and
  // a number of 0 would give index -1.
  const auto at = [](const std::vector<float>& v, int k) { return k >= 0 && k < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k)] : 0.0f; };
  for (int i = 1; i <= n; ++i) {
    // Two kinds of index meet here: the limits VLIM1 and VLIM2 go by parameter number, while DVX,
    // VX and JPOUT go by row. With parameter 7 in row 2 the limits are at index 6 and the step at
    // index 1.
    const int p = a.ILI[static_cast<std::size_t>(i - 1)];
    // The cell shows two stored values as one signed number: DVX is the size and a VX above 0.01
    // makes it negative. DVX 0.02 with VX 1 shows as -0.02; store splits it again.
    const float step = at(a.VX, i - 1) > 0.01f ? -at(a.DVX, i - 1) : at(a.DVX, i - 1);
    Put_Real_Cell(Limit_Grid, 2, i, at(a.VLIM1, p - 1), "(f10.5)");
    Put_Real_Cell(Limit_Grid, 3, i, at(a.VLIM2, p - 1), "(f10.5)");
    Put_Real_Cell(Limit_Grid, 4, i, step, "(f10.5)");
    wkit::WGridPutCellCheckBox(Limit_Grid, 5, i, i - 1 < static_cast<int>(a.JPOUT.size()) && a.JPOUT[static_cast<std::size_t>(i - 1)] != 0);
  }
}

// Variable k sits in column 2k + 4 and its coefficient in the column before: 5 and 6 for the first
// pair, 23 and 24 for the tenth. Each menu starts at the blank entry, so rows without a stored
// restraint have nothing chosen.
void size_linear_rows(int n, const std::vector<std::string>& variables) {
  wkit::WGridRows(Linear_Grid, n);
  for (int i = 1; i <= n; ++i) wkit::WGridLabelRow(Linear_Grid, i, row_label(i));
  for (int k = 1; k <= Max_Coefficients; ++k)
    wkit::WGridPutMenu(Linear_Grid, 2 * k + 4, variables, std::vector<int>(static_cast<std::size_t>(n), 1));
}

void Restraints_Run::fill_linear() {
  const auto& m = E.Model;
  wkit::WDialogSelect(Linear_Page);
  wkit::WDialogColour(Linear_Count, -1, 65535);
  wkit::WDialogRangeInteger(Linear_Count, 0, Max_Rows);
  // The smaller of the count and the list length, so that a count without records behind it does
  // not index past the list.
  const int n = std::min<int>(m.NLI, static_cast<int>(m.Linear_Restraints.size()));
  wkit::WDialogPutInteger(Linear_Count, n);
  if (n <= 0) return Field_On(Linear_Grid, false);
  size_linear_rows(n, variables);
  for (int i = 1; i <= n; ++i) {
    const auto& r = m.Linear_Restraints[static_cast<std::size_t>(i - 1)];
    wkit::WGridPutCellString(Linear_Grid, 1, i, text::strip(r.LR_Ident).substr(0, 8));
    wkit::WGridPutCellInteger(Linear_Grid, 2, i, r.LR_Ncoef);
    Put_Real_Cell(Linear_Grid, 3, i, r.LR_Value, "(f10.5)");
    Put_Real_Cell(Linear_Grid, 4, i, r.LR_Sigma, "(f10.5)");
    for (int k = 1; k <= Max_Coefficients; ++k) {
      // Pairs beyond the coefficient count are closed to editing. The two length tests also catch
      // a restraint whose vectors are shorter than its own count. With LR_Ncoef 2, columns 9 to 24
      // become read-only.
      if (k > r.LR_Ncoef || k > static_cast<int>(r.LR_Coef.size()) || k > static_cast<int>(r.LR_Par.size())) {
        wkit::WGridStateCell(Linear_Grid, 2 * k + 3, i, FieldState::ReadOnly);
        wkit::WGridStateCell(Linear_Grid, 2 * k + 4, i, FieldState::ReadOnly);
        continue;
      }
      Put_Real_Cell(Linear_Grid, 2 * k + 3, i, r.LR_Coef[static_cast<std::size_t>(k - 1)], "(f10.5)");
      wkit::WGridPutCellOption(Linear_Grid, 2 * k + 4, i, entry_of(r.LR_Par[static_cast<std::size_t>(k - 1)]));
    }
  }
}

// The sign of a symmetry code goes to the check box and its size to the list: -5 shows entry 7
// with the box ticked. The absolute value is needed because Rotation_Entry_Of_Code gives the blank
// entry for negative codes.
void rotation_cells(int grid, int column, int row, int code) {
  wkit::WGridPutCellOption(grid, column, row, Rotation_Entry_Of_Code(std::abs(code)));
  wkit::WGridPutCellCheckBox(grid, column + 1, row, code < 0 ? 1 : 0);
}

void phase_head(int page, int count_field, const Run_Model::Phase_Record& ph, int nph) {
  // The three phase pages share the ids Phase_Field and Phase_Name, so the page must be selected
  // first for the calls below to reach the right one.
  wkit::WDialogSelect(page);
  wkit::WDialogColour(Phase_Field, -1, 65535);
  wkit::WDialogRangeInteger(Phase_Field, 1, std::max(nph, 1));
  wkit::WDialogPutInteger(Phase_Field, 1);
  wkit::WDialogPutString(Phase_Name, text::strip(ph.Phase_Name).substr(0, 164));
  wkit::WDialogColour(count_field, -1, 65535);
  wkit::WDialogRangeInteger(count_field, 0, Max_Rows);
}

void Restraints_Run::fill_phase_tabs() {
  const auto& m = E.Model;
  // Without a phase there is no record to show: the three phase tabs are disabled and Phase(1) is
  // not touched. store makes the same test before it reads them.
  if (m.Nph < 1) {
    wkit::WDialogSelect(Restraints_Dialog);
    for (int p : {Distance_Page, Angle_Page, Moment_Page}) wkit::WDialogTabState(Tabs, p, FieldState::Disabled);
    return;
  }
  const auto& ph = m.Phase(1);
  phase_head(Distance_Page, Distance_Count, ph, m.Nph);
  const int nd = std::min<int>(ph.Dis, static_cast<int>(ph.Dis_Restraints.size()));
  wkit::WDialogPutInteger(Distance_Count, nd);
  // With no restraints the grid is switched off and its row count is not set; count_changed
  // switches it on once the count leaves 0.
  Field_On(Distance_Grid, nd > 0);
  if (nd > 0) wkit::WGridRows(Distance_Grid, nd);
  for (int i = 1; i <= nd; ++i) {
    const auto& d = ph.Dis_Restraints[static_cast<std::size_t>(i - 1)];
    wkit::WGridPutCellString(Distance_Grid, 1, i, text::strip(d.Dis_Lab[0]).substr(0, 4));
    wkit::WGridPutCellString(Distance_Grid, 2, i, text::strip(d.Dis_Lab[1]).substr(0, 4));
    rotation_cells(Distance_Grid, 3, i, d.Dis_Sym);
    wkit::WGridPutCellString(Distance_Grid, 5, i, translation_text(d.Dis_Trans.data(), 9, 4));
    Put_Real_Cell(Distance_Grid, 6, i, d.Dis_Val, "(f8.4)");
    Put_Real_Cell(Distance_Grid, 7, i, d.Dis_Sig, "(f8.4)");
  }
  // phase_head left a page selected, while the tabs field belongs to the parent dialog, so the
  // parent is selected again before a tab state is set.
  wkit::WDialogSelect(Restraints_Dialog);
  // A phase has either moment or angle restraints on offer: one tab is filled and the other
  // disabled, and the magnetic case returns before the angle part.
  if (magnetic(ph.Jbt)) {
    wkit::WDialogTabState(Tabs, Angle_Page, FieldState::Disabled);
    phase_head(Moment_Page, Moment_Count, ph, m.Nph);
    const int nm = std::min<int>(ph.Mom, static_cast<int>(ph.Mom_Restraints.size()));
    wkit::WDialogPutInteger(Moment_Count, nm);
    Field_On(Moment_Grid, nm > 0);
    if (nm > 0) wkit::WGridRows(Moment_Grid, nm);
    for (int i = 1; i <= nm; ++i) {
      const auto& r = ph.Mom_Restraints[static_cast<std::size_t>(i - 1)];
      wkit::WGridPutCellString(Moment_Grid, 1, i, text::strip(r.Mom_Lab).substr(0, 2));
      Put_Real_Cell(Moment_Grid, 2, i, r.Mom_Val, "(f8.5)");
      Put_Real_Cell(Moment_Grid, 3, i, r.Mom_Sig, "(f8.5)");
    }
    return;
  }
  wkit::WDialogTabState(Tabs, Moment_Page, FieldState::Disabled);
  phase_head(Angle_Page, Angle_Count, ph, m.Nph);
  const int na = std::min<int>(ph.Ang, static_cast<int>(ph.Ang_Restraints.size()));
  wkit::WDialogPutInteger(Angle_Count, na);
  Field_On(Angle_Grid, na > 0);
  if (na > 0) wkit::WGridRows(Angle_Grid, na);
  for (int i = 1; i <= na; ++i) {
    const auto& a = ph.Ang_Restraints[static_cast<std::size_t>(i - 1)];
    for (int k = 0; k < 3; ++k) wkit::WGridPutCellString(Angle_Grid, 1 + k, i, text::strip(a.Ang_Lab[static_cast<std::size_t>(k)]).substr(0, 4));
    rotation_cells(Angle_Grid, 4, i, a.Ang_Sym[0]);
    rotation_cells(Angle_Grid, 6, i, a.Ang_Sym[1]);
    // Ang_Trans holds six values: the first three are the translation of atom 2 and the last
    // three, from offset 3, that of atom 3. The two rotation codes in Ang_Sym follow the same
    // order.
    wkit::WGridPutCellString(Angle_Grid, 8, i, translation_text(a.Ang_Trans.data(), 11, 5));
    wkit::WGridPutCellString(Angle_Grid, 9, i, translation_text(a.Ang_Trans.data() + 3, 11, 5));
    Put_Real_Cell(Angle_Grid, 10, i, a.Ang_Val, "(f8.4)");
    Put_Real_Cell(Angle_Grid, 11, i, a.Ang_Sig, "(f8.4)");
  }
}

void Restraints_Run::count_changed(int page, int field) {
  wkit::WDialogSelect(page);
  // The value is clamped before it sizes a grid, so a number outside the spinner's range cannot
  // ask for negative or too many rows.
  const int n = std::clamp(Integer_Of(field), 0, Max_Rows);
  // Pairs each count field with the grid it sizes. A field missing from the list, such as the
  // phase number, matches nothing and changes nothing.
  const std::pair<int, int> grids[] = {{Limit_Count, Limit_Grid},       {Linear_Count, Linear_Grid},
                                       {Distance_Count, Distance_Grid}, {Angle_Count, Angle_Grid},
                                       {Moment_Count, Moment_Grid}};
  for (const auto& [count, grid] : grids) {
    if (count != field) continue;
    Field_On(grid, n != 0);
    if (n == 0) return;
    if (grid == Limit_Grid) {
      size_limit_rows(n);
      // The menu is put anew for all n rows, each at the blank entry, so a variable has to be
      // chosen in each row before OK accepts it.
      wkit::WGridPutMenu(Limit_Grid, 1, variables, std::vector<int>(static_cast<std::size_t>(n), 1));
    } else if (grid == Linear_Grid) {
      size_linear_rows(n, variables);
    } else {
      wkit::WGridRows(grid, n);
    }
  }
}

std::string cell_text(int grid, int column, int row) {
  std::string t;
  wkit::WGridGetCellString(grid, column, row, t);
  return text::strip(t);
}
// Gives 0 when the cell yields no number; the failure itself is not returned. A caller must ask
// cells_unread after reading a row, or that 0 would be stored as if typed.
float real(int grid, int column, int row) {
  double v = 0;
  Get_Real_Cell(grid, column, row, v);
  return static_cast<float>(v);
}
int option(int grid, int column, int row) {
  int e = 0;
  wkit::WGridGetCellMenu(grid, column, row, e);
  return e;
}
int ticked(int grid, int column, int row) {
  int v = 0;
  wkit::WGridGetCellCheckBox(grid, column, row, v);
  return v;
}
// Asking also takes the pending error away, so it is asked once, after the last read of a row, and
// the answer then belongs to that row.
bool cells_unread() { return wkit::take_dialog_error() != wkit::DialogError::None; }
std::string row_of(int i) { return "row " + std::to_string(i); }

// A symmetry code from its rotation entry and centre box; 0 when the entry is none.
int symmetry_code(int grid, int column, int row) {
  // The reverse of rotation_cells: entry 7 with the box ticked gives -5. A blank or heading entry
  // stays 0 even when ticked, so callers can test for 0 alone.
  const int c = Rotation_Code_Of_Entry(option(grid, column, row));
  return ticked(grid, column + 1, row) ? -c : c;
}

std::optional<Refusal> Restraints_Run::store() {
  // A full copy takes the edits. Each early return drops it, which is what keeps a refusal in a
  // late tab from leaving the earlier tabs half stored.
  Control_File_Model m = E.Model;
  auto& a = m.Arrays;
  // Clears an error left from before, for instance by an earlier OK that returned between a read
  // and its check; otherwise row 1 would be blamed for it.
  wkit::take_dialog_error();
  // Range limits.
  wkit::WDialogSelect(Limits_Page);
  const int nre = std::clamp(Integer_Of(Limit_Count), 0, Max_Rows);
  std::vector<int> ili;
  for (int i = 1; i <= nre; ++i) {
    const int p = number_of_entry(option(Limit_Grid, 1, i));
    if (p < 1) return Refusal{Limits_Page, "Range limits, " + row_of(i) + ": no refined parameter is chosen"};
    // The step matters to simulated annealing alone: an empty cell is 0.
    const float low = real(Limit_Grid, 2, i), high = real(Limit_Grid, 3, i);
    const float step = wkit::WInfoGridCell(Limit_Grid, 4, i) ? real(Limit_Grid, 4, i) : 0.0f;
    const int bound = ticked(Limit_Grid, 5, i);
    if (cells_unread()) return Refusal{Limits_Page, "There are some fields undefined (range limits, " + row_of(i) + ")"};
    const auto q = static_cast<std::size_t>(p);
    // The arrays grow to the parameter number and are not shrunk, because limits of other
    // parameters may lie further on. When two rows name the same parameter, the later row's limits
    // stand.
    for (auto* v : {&a.VLIM1, &a.VLIM2})
      if (v->size() < q) v->resize(q, 0.0f);
    a.VLIM1[q - 1] = low, a.VLIM2[q - 1] = high;
    const auto e = static_cast<std::size_t>(i);
    for (auto* v : {&a.DVX, &a.VX})
      if (v->size() < e) v->resize(e, 0.0f);
    if (a.JPOUT.size() < e) a.JPOUT.resize(e, 0);
    if (a.VL_Ch.size() < e) a.VL_Ch.resize(e, 0);
    // Splits the signed step for the arrays: -0.02 is stored as DVX 0.02 and VX 1, and 0.02 as DVX
    // 0.02 and VX 0. The 1 is well above the 0.01 that fill_limits tests, so the sign comes back
    // on reopening.
    a.DVX[e - 1] = std::abs(step);
    a.VX[e - 1] = step < 0 ? 1.0f : 0.0f;
    a.JPOUT[e - 1] = bound;
    a.VL_Ch[e - 1] = 0;
    ili.push_back(p);
  }
  // ILI is lengthened when needed but not cut, so entries past the new count may remain; Nre says
  // how many are valid.
  if (a.ILI.size() < ili.size()) a.ILI.resize(ili.size(), 0);
  std::copy(ili.begin(), ili.end(), a.ILI.begin());
  m.Nre = nre;
  // Linear restraints.
  wkit::WDialogSelect(Linear_Page);
  const int nli = std::clamp(Integer_Of(Linear_Count), 0, Max_Rows);
  // The spinner accepts up to 100, so the limit of the file is enforced here, before any row is
  // read.
  if (nli > Max_Linear)
    return Refusal{Linear_Page, "A control file holds at most " + std::to_string(Max_Linear) + " linear restraints"};
  std::vector<Run_Model::Linear_Restraint> linear;
  for (int i = 1; i <= nli; ++i) {
    Run_Model::Linear_Restraint r;
    r.LR_Ident = cell_text(Linear_Grid, 1, i).substr(0, 8);
    int n = 0;
    wkit::WGridGetCellInteger(Linear_Grid, 2, i, n);
    // Checked before the loop, since n sets which columns are read: 11 would lead to columns 25
    // and 26, past the last pair.
    if (n < 0 || n > Max_Coefficients)
      return Refusal{Linear_Page, "Linear restraints, " + row_of(i) + ": the number of coefficients must be from 0 to 10"};
    r.LR_Ncoef = n;
    r.LR_Value = real(Linear_Grid, 3, i);
    r.LR_Sigma = real(Linear_Grid, 4, i);
    // Just the first n pairs are read; whatever stands in later columns is left out, so LR_Coef
    // and LR_Par both end up with n elements.
    for (int k = 1; k <= n; ++k) {
      r.LR_Coef.push_back(real(Linear_Grid, 2 * k + 3, i));
      const int p = number_of_entry(option(Linear_Grid, 2 * k + 4, i));
      if (p < 1)
        return Refusal{Linear_Page, "Linear restraints, " + row_of(i) + ": no refined parameter is chosen for coefficient " +
                                        std::to_string(k)};
      r.LR_Par.push_back(p);
    }
    if (cells_unread()) return Refusal{Linear_Page, "There are some fields undefined (linear restraints, " + row_of(i) + ")"};
    linear.push_back(std::move(r));
  }
  m.NLI = nli;
  m.Linear_Restraints = std::move(linear);
  // The soft restraints of the first phase.
  if (m.Nph >= 1) {
    auto& ph = m.Phase(1);
    wkit::WDialogSelect(Distance_Page);
    const int nd = std::clamp(Integer_Of(Distance_Count), 0, Max_Rows);
    std::vector<Run_Model::Distance_Restraint> dis;
    for (int i = 1; i <= nd; ++i) {
      Run_Model::Distance_Restraint d;
      d.Dis_Lab = {cell_text(Distance_Grid, 1, i).substr(0, 4), cell_text(Distance_Grid, 2, i).substr(0, 4)};
      d.Dis_Sym = symmetry_code(Distance_Grid, 3, i);
      // Tested before the row is added, as both the blank entry and the two frame headings of the
      // list come back as 0.
      if (d.Dis_Sym == 0) return Refusal{Distance_Page, "Option no valid (distance restraints, " + row_of(i) + ": no rotation part)"};
      if (!translation(cell_text(Distance_Grid, 5, i), d.Dis_Trans.data()))
        return Refusal{Distance_Page, "Three reals are expected (distance restraints, " + row_of(i) + ": translation)"};
      d.Dis_Val = real(Distance_Grid, 6, i);
      d.Dis_Sig = real(Distance_Grid, 7, i);
      if (cells_unread()) return Refusal{Distance_Page, "There are some fields undefined (distance restraints, " + row_of(i) + ")"};
      dis.push_back(d);
    }
    ph.Dis = nd;
    ph.Dis_Restraints = std::move(dis);
    // Reads the tab that fill_phase_tabs left enabled. The list of the disabled tab is not read
    // and keeps, in the copy, the restraints it had in the model.
    if (!magnetic(ph.Jbt)) {
      wkit::WDialogSelect(Angle_Page);
      const int na = std::clamp(Integer_Of(Angle_Count), 0, Max_Rows);
      std::vector<Run_Model::Angle_Restraint> ang;
      for (int i = 1; i <= na; ++i) {
        Run_Model::Angle_Restraint r;
        for (int k = 0; k < 3; ++k) r.Ang_Lab[static_cast<std::size_t>(k)] = cell_text(Angle_Grid, 1 + k, i).substr(0, 4);
        r.Ang_Sym = {symmetry_code(Angle_Grid, 4, i), symmetry_code(Angle_Grid, 6, i)};
        if (r.Ang_Sym[0] == 0 || r.Ang_Sym[1] == 0)
          return Refusal{Angle_Page, "Option no valid (angle restraints, " + row_of(i) + ": no rotation part)"};
        // The two texts fill the halves of the six-value array. When the first is refused the
        // second is not parsed, and one message serves for both.
        if (!translation(cell_text(Angle_Grid, 8, i), r.Ang_Trans.data()) ||
            !translation(cell_text(Angle_Grid, 9, i), r.Ang_Trans.data() + 3))
          return Refusal{Angle_Page, "Three reals are expected (angle restraints, " + row_of(i) + ": translation)"};
        r.Ang_Val = real(Angle_Grid, 10, i);
        r.Ang_Sig = real(Angle_Grid, 11, i);
        if (cells_unread()) return Refusal{Angle_Page, "There are some fields undefined (angle restraints, " + row_of(i) + ")"};
        ang.push_back(r);
      }
      ph.Ang = na;
      ph.Ang_Restraints = std::move(ang);
    } else {
      wkit::WDialogSelect(Moment_Page);
      const int nm = std::clamp(Integer_Of(Moment_Count), 0, Max_Rows);
      std::vector<Run_Model::Moment_Restraint> mom;
      for (int i = 1; i <= nm; ++i) {
        Run_Model::Moment_Restraint r;
        r.Mom_Lab = cell_text(Moment_Grid, 1, i).substr(0, 2);
        r.Mom_Val = real(Moment_Grid, 2, i);
        r.Mom_Sig = real(Moment_Grid, 3, i);
        if (cells_unread()) return Refusal{Moment_Page, "Fields undefined (moment restraints, " + row_of(i) + ")"};
        mom.push_back(r);
      }
      ph.Mom = nm;
      ph.Mom_Restraints = std::move(mom);
    }
  }
  // The names written beside the limits.
  Main_Codes::Build_Parameter_Names(m, Main_Codes::Highest_Code_Number(m));
  // Only the sections of the dialog go back: records of the model stay where they are.
  auto& to = E.Model;
  to.Nre = m.Nre, to.NLI = m.NLI;
  to.Arrays = std::move(m.Arrays);
  to.Linear_Restraints = std::move(m.Linear_Restraints);
  // All three lists can be moved back whatever the phase type, because the one not edited is still
  // the copy of what the model held.
  if (m.Nph >= 1) {
    auto &from = m.Phase(1), &ph = to.Phase(1);
    ph.Dis = from.Dis, ph.Ang = from.Ang, ph.Mom = from.Mom;
    ph.Dis_Restraints = std::move(from.Dis_Restraints);
    ph.Ang_Restraints = std::move(from.Ang_Restraints);
    ph.Mom_Restraints = std::move(from.Mom_Restraints);
  }
  // Set on each accepted OK, without comparing old and new values.
  E.Changed = true;
  return std::nullopt;
}

// The pages are dialogs of their own, so their messages carry the page's id; leaving one out here
// would keep its count field from reaching count_changed.
bool dialog_message(int d) {
  return d == Restraints_Dialog || d == Limits_Page || d == Linear_Page || d == Distance_Page || d == Angle_Page ||
         d == Moment_Page;
}



DialogField grid(int id, std::vector<wkit::GridColumn> columns) { return Grid_Field(id, std::move(columns), Max_Rows, 8); }

wkit::DialogTable page(int resource, const std::string& title, std::vector<DialogField> fields) {
  wkit::DialogTable t;
  t.resource = resource;
  t.title = title;
  t.fields = std::move(fields);
  return t;
}

// The head shared by the three phase pages. The range 1 to 16 is just the starting one: phase_head
// narrows it to the number of phases in the model.
std::vector<DialogField> phase_fields(int count, const std::string& caption) {
  DialogField name = dialog_field(Phase_Name, FieldKind::Label, "", 0, true);
  name.width = 40;
  return {Spinner_Field(Phase_Field, "Phase:", 1, 16, false), name, Spinner_Field(count, caption, 0, Max_Rows, false)};
}

}  // namespace

int Rotation_Entry_Of_Code(int code) {
  // The shift is 2 for the first group and 3 for the second, one for each line above it in the
  // list that is not a code. Anything outside 1 to 36, negative codes included, gives the blank
  // entry.
  if (code >= 1 && code <= 24) return code + 2;
  if (code >= 25 && code <= 36) return code + 3;
  return 1;
}

int Rotation_Code_Of_Entry(int entry) {
  // Undoes the shift: entry 26 is code 24 and entry 28 is code 25. Entry 27 falls between the two
  // ranges and so yields 0.
  if (entry >= 3 && entry <= 26) return entry - 2;
  if (entry >= 28 && entry <= 39) return entry - 3;
  return 0;
}

void Dialog_Restraints(Editor_State& E) {
  // Limits and restraints name numbered values.
  Number_Page_Codes(E.Model);
  Restraints_Run run{E};
  // The order of these lists is the order of the menu, and it also settles which value entry_of
  // finds first when several share a number.
  for (const char* key : {"glb", "xl", "par", "nvk"})
    for (const auto& e : Build_Refined_Name_List(E.Model, key)) {
      run.variables.push_back(e.name);
      run.places.push_back(e.place);
    }
  if (!wkit::WDialogLoad(Restraints_Dialog)) return;
  run.fill_limits();
  run.fill_linear();
  run.fill_phase_tabs();
  // Discards errors raised while filling, so that they are not taken for unreadable cells later.
  wkit::take_dialog_error();
  wkit::WDialogSelect(Restraints_Dialog);
  Run_Dialog_Loop(
      Restraints_Dialog, dialog_message,
      [&](int dialog, int field) {
        // The parent has just the tabs and the buttons, so its field changes need no answer; those
        // of a page may be a new count.
        if (dialog != Restraints_Dialog) run.count_changed(dialog, field);
      },
      [&] {
        const std::optional<Refusal> r = run.store();
        if (!r) return true;
        Info_Box(r->why + ". Nothing is stored");
        // Fields are reached through the selected dialog, and store left a page selected, so the
        // parent is selected before its tab is changed.
        wkit::WDialogSelect(Restraints_Dialog);
        wkit::WDialogSetTab(Tabs, r->page);
        return false;
      },
      [](int) {});
  wkit::WDialogSelect(Main_Panel);
}

std::vector<wkit::DialogTable> Restraints_Tables() {
  wkit::DialogTable d;
  d.resource = Restraints_Dialog;
  d.title = "Restraints Information";
  d.help = "dialog_restraints.htm";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Limits_Page, Linear_Page, Distance_Page, Angle_Page, Moment_Page};
  d.fields = {tabs, dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};
  const std::vector<std::string> rotations = rotation_entries();
  // The list holds a single blank of 20 characters as a start; the real names are known at run
  // time and are put by the fill functions and count_changed.
  const wkit::GridColumn variable{GridColumnKind::Option, "Variable", 20, {std::string(20, ' ')}};
  std::vector<wkit::GridColumn> linear = {{GridColumnKind::Text, "Name", 8, {}},
                                          {GridColumnKind::Integer, "N. Coeff", 6, {}},
                                          {GridColumnKind::Real, "Value", 10, {}},
                                          {GridColumnKind::Real, "Sigma", 10, {}}};
  // Adds the pairs behind the four fixed columns, coefficient before variable. This order is what
  // makes columns 2k + 3 and 2k + 4 correct elsewhere.
  for (int k = 1; k <= Max_Coefficients; ++k) {
    linear.push_back({GridColumnKind::Real, "Coeff " + std::to_string(k), 10, {}});
    linear.push_back({GridColumnKind::Option, "Variable " + std::to_string(k), 20, {std::string(20, ' ')}});
  }
  const wkit::GridColumn rotation2{GridColumnKind::Option, "Rotation Part #2", 16, rotations};
  const wkit::GridColumn rotation3{GridColumnKind::Option, "Rotarion Part #3", 16, rotations};
  const wkit::GridColumn centre{GridColumnKind::CheckBox, "C", 3, {}};
  return {d,
          page(Limits_Page, "Range Limits  Relations",
               {Spinner_Field(Limit_Count, "Number of  Range Limiting relations:", 0, Max_Rows, false),
                grid(Limit_Grid, {variable,
                                  {GridColumnKind::Real, "Low Limit", 10, {}},
                                  {GridColumnKind::Real, "High Limit", 10, {}},
                                  {GridColumnKind::Real, "Step", 10, {}},
                                  {GridColumnKind::CheckBox, "BP", 3, {}}})}),
          page(Linear_Page, "Linear Restraints Relations",
               {Spinner_Field(Linear_Count, "Number of linear restrains:", 0, Max_Rows, false), grid(Linear_Grid, linear)}),
          page(Distance_Page, "Atoms distance restraints",
               [&] {
                 auto f = phase_fields(Distance_Count, "Number of Distance Restraints:");
                 // The rotation list and its check box must stay neighbours, here columns 3 and 4,
                 // because rotation_cells and symmetry_code take the box to be one column to the
                 // right of the list.
                 f.push_back(grid(Distance_Grid, {{GridColumnKind::Text, "Atom #1", 6, {}},
                                                  {GridColumnKind::Text, "Atom #2", 6, {}},
                                                  rotation2,
                                                  centre,
                                                  {GridColumnKind::Text, "Traslation #2", 27, {}},
                                                  {GridColumnKind::Real, "Distance", 8, {}},
                                                  {GridColumnKind::Real, "Sigma", 8, {}}}));
                 return f;
               }()),
          page(Angle_Page, "Atoms angle restraints",
               [&] {
                 auto f = phase_fields(Angle_Count, "Number of Angle Restraints:");
                 // Two rotation pairs at columns 4 and 6 come before the two translations at 8 and
                 // 9; fill_phase_tabs and store use these positions as plain numbers.
                 f.push_back(grid(Angle_Grid, {{GridColumnKind::Text, "Atom #1", 6, {}},
                                               {GridColumnKind::Text, "Atom #2", 6, {}},
                                               {GridColumnKind::Text, "Atom #3", 6, {}},
                                               rotation2,
                                               centre,
                                               rotation3,
                                               centre,
                                               {GridColumnKind::Text, "Traslation #2", 33, {}},
                                               {GridColumnKind::Text, "Traslation #3", 33, {}},
                                               {GridColumnKind::Real, "Angle", 8, {}},
                                               {GridColumnKind::Real, "Sigma", 8, {}}}));
                 return f;
               }()),
          page(Moment_Page, "Magnetic momements restraints",
               [&] {
                 auto f = phase_fields(Moment_Count, "Number of Magnetic-Moment Restraints:");
                 f.push_back(grid(Moment_Grid, {{GridColumnKind::Text, "Atom", 2, {}},
                                                {GridColumnKind::Real, "Moment", 8, {}},
                                                {GridColumnKind::Real, "Sigma", 8, {}}}));
                 return f;
               }())};
}

}  // namespace Ovrin
