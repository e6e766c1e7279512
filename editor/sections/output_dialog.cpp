/*
 * Edits which output files the model asks for, per pattern and per phase, on nested tabs made up
 * mainly of tick-box grids. Three page functions take a mode letter: F shows the model, S reads
 * the grids back, and M reacts to one changed cell. Output_Store calls them in the order general,
 * patterns, phases, because the patterns page may replace Ls2 and Ipr values written by the
 * general page. It clears Rpa before them and settles it afterwards from the main page's boxes.
 * Dialog_Output runs the message loop and stays open when Output_Store refuses.
 */
#include "editor/sections/output_dialog.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "kits/wkit/wkit_3d_os.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Update = 1016, Classical = 1299, Summary = 1019, Cif = 1020, Symmetry_File = 1018, Tabs = 1550,
              General_Tabs = 1551, Pattern_Tabs = 1552, Last_Cycle = 1031, Matrix = 1032;
constexpr int Out_Page = 332, Sim_Page = 340, Sum_Page = 335, Bac_Page = 156, Fou_Page = 288, Hkl_Page = 157,
              Prf_Page = 141, Sub_Page = 155, Sav_Page = 315, Plot_Page = 352;
constexpr int Out_Grid = 1514, Sim_Grid = 1515, Sum_Grid = 1516, Bac_Grid = 1517, Fou_Grid = 1518, Hkl_Grid = 1519,
              Prf_Grid = 1520, Sub_Grid = 1521, Sav_Grid = 1525, Plot_Grid = 1526;
// Patterns past the seventh have no column, and the pages neither show nor change their switches.
constexpr int Columns = 7;
constexpr int Phase_Tabs = 1553, Sch_Page = 350, Int_Page = 250, Dis_Page = 318, Atm_Page = 317;
constexpr int Sch_Grid = 1523, Int_Grid = 1513, Atm_Grid = 1522, Dis_Grid = 1524, Phase_Columns = 16;
// Limits the cation columns and the anion columns separately, and also the two counts when they
// are stored.
constexpr int Max_Ions = 16;
// The classical-format box as it was shown: the title and layout change only
// when the box is switched.
bool classical_shown = false;

// A grid of tick boxes with one column per pattern. The labels also give its height, and the
// number of a row is what the page functions turn into a switch value.
struct Grid_Page {
  int page, grid;
  const char* title;
  std::vector<const char*> rows;
};
// Built once, on the first call. The order of the rows is tied to the stored values: the third row
// of the PRF grid, for example, is stored as Prf 3, so a row put in the middle would shift the
// meaning of those after it.
const std::vector<Grid_Page>& pattern_grids() {
  static const std::vector<Grid_Page> g = {
      {Out_Page,
       Out_Grid,
       "Output Information File (OUT)",
       {"Reflection list is written before starting cycle", "Corrected profile intensities are written",
        "Merged reflections list is written", "Cal. and Obs. profile intensities are written",
        "Cal. and Obs. integrated intensities are written", "List reflec. from second wavelength is written"}},
      {Sim_Page, Sim_Grid, "Simulated Diffraction File (SIM)", {"Simulation diffraction pattern File"}},
      {Sum_Page, Sum_Grid, "Summary Parameters File (SUM)", {"Analysis of the goodness of the refinement"}},
      {Bac_Page, Bac_Grid, "Background File (BAC)", {"Background File", "Difference pattern File"}},
      {Fou_Page,
       Fou_Grid,
       "Structure Factors File (FOU)",
       {"CAMBRIDGE", "SHELX (hkl, ins)", "QUENDAL (fou, inp)", "TANDIMOR (fou,inp)"}},
      {Hkl_Page,
       Hkl_Grid,
       "Reflections File (HKL)",
       {"Code, h,k,l,mult,d,2TH,FWHM, I_o, I_c, (I_o - I_c)", "h,k,l,mult,sin_TH/Lambda,2TH, FWHM,F**2,Sigm(F**2)",
        "h,k,l,mult,F_real,F_imag,2Theta,Intensity", "h,k,l,F**2,Sigma(F**2)", "h,k,l,mult,F_calc,T_hkl,d_hkl,Q_hkl"}},
      {Prf_Page,
       Prf_Grid,
       "Refinement Profile File (PRF)",
       {"CARDOMEX", "CARDOMEX+IGOR", "CARDOMEX+KALEINDAGRAPH", "PICSURE, XVGR", "XGRACE"}},
      {Sub_Page,
       Sub_Grid,
       "Calculated Profile File (SUB)",
       {"Calculate Profile for each Phase", "Calculate Profile + Backgrounf for each Phase"}}};
  return g;
}

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
bool ticked(int field) {
  int on = 0;
  wkit::WDialogGetCheckBox(field, on);
  return on != 0;
}
// The page that holds the grid has to be selected first; callers do this before each group of
// reads.
bool cell(int grid, int column, int row) {
  int on = 0;
  wkit::WGridGetCellCheckBox(grid, column, row, on);
  return on != 0;
}
void tick(int grid, int column, int row, bool on) { wkit::WGridPutCellCheckBox(grid, column, row, on ? 1 : 0); }
// The single ticked row of a column (0: none or several).
int single_row(int grid, int column, int rows) {
  int found = 0;
  for (int r = 1; r <= rows; ++r)
    if (cell(grid, column, r)) {
      // A second tick makes the column ambiguous: rows 2 and 4 together give 0, the same result as
      // no tick.
      if (found) return 0;
      found = r;
    }
  return found;
}
// Only `row` (0: none) ticked in the column.
void only_row(int grid, int column, int rows, int row) {
  // Row 0 matches none of the rows, so it clears the whole column.
  for (int r = 1; r <= rows; ++r) tick(grid, column, r, r == row);
}
// With three patterns, columns 4 to 7 get a dash and are disabled. With seven the loop does not
// run.
void unused_columns(int grid, int npatt) {
  for (int c = npatt + 1; c <= Columns; ++c) {
    wkit::WGridLabelColumn(grid, c, "-");
    wkit::WGridState(grid, c, FieldState::Disabled);
  }
}
int patterns(const Editor_State& E) { return std::min(E.Model.Npatt, Columns); }

// The two range grids: a row per pattern, a tick and the two limits.
void fill_range_grid(const Editor_State& E, int grid, bool (*on)(const Editor_State&, int)) {
  const int n = patterns(E);
  // There are at least four rows. Those past the last pattern get a blank label and are disabled,
  // so two patterns leave rows 3 and 4 closed.
  wkit::WGridRows(grid, std::max(4, n));
  for (int k = 1; k <= std::max(4, n); ++k) {
    wkit::WGridLabelRow(grid, k, k <= n ? "Pattern " + std::to_string(k) : std::string(" "));
    if (k > n) {
      for (int c = 1; c <= 3; ++c) wkit::WGridStateCell(grid, c, k, FieldState::Disabled);
      continue;
    }
    const auto& p = E.Model.Pattern(k);
    // The test is sav_on or plot_on. A pattern whose tick is off shows no limits, and its two
    // cells open when mode M of Output_Patterns_Page sees the tick set.
    const bool set = on(E, k);
    tick(grid, 1, k, set);
    if (set) {
      Put_Real_Cell(grid, 2, k, p.Plot_Min, "(f10.3)");
      Put_Real_Cell(grid, 3, k, p.Plot_Max, "(f10.3)");
    } else {
      wkit::WGridStateCell(grid, 2, k, FieldState::Disabled);
      wkit::WGridStateCell(grid, 3, k, FieldState::Disabled);
    }
  }
}
// Rpa belongs to the whole model, so the answer is the same for each pattern and the rows are
// ticked together.
bool sav_on(const Editor_State& E, int) { return E.Model.Rpa == 2; }
bool plot_on(const Editor_State& E, int k) { return E.Model.Pattern(k).Ls2 == 4; }

// The limits of pattern k's range row; false after the box when one is no number.
bool read_range(int grid, int k, float& low, float& high) {
  double a = 0, b = 0;
  // Clears an earlier error, so that the test below judges these two reads alone.
  wkit::take_dialog_error();
  Get_Real_Cell(grid, 2, k, a);
  Get_Real_Cell(grid, 3, k, b);
  if (wkit::take_dialog_error() != wkit::DialogError::None || !std::isfinite(a) || !std::isfinite(b)) {
    Error_Box("The plotting range of pattern " + std::to_string(k) + " must be two numbers: nothing is stored");
    return false;
  }
  // Written after the check, so a refused row leaves the caller's two limits untouched.
  low = static_cast<float>(a);
  high = static_cast<float>(b);
  return true;
}

}  // namespace

// Mode F fills the OUT, SIM and SUM grids, S reads them into the model, and M ties rows 5 and 6 of
// the OUT grid together. The grid, column and row arguments matter in mode M alone.
void Output_General_Page(Editor_State& E, char mode, int grid, int column, int row) {
  auto& m = E.Model;
  const int n = patterns(E);
  // The cast is needed because toupper is undefined for a negative char other than EOF.
  mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
  if (mode == 'F') {
    wkit::WDialogSelect(Out_Page);
    wkit::WDialogPutCheckBox(Last_Cycle, m.Sho > 0 ? 1 : 0);
    // The list counts from 1 and Mat from 0: Mat 2 shows entry 3, and mode S takes the 1 off
    // again.
    if (m.Mat >= 0 && m.Mat <= 2) wkit::WDialogPutOption(Matrix, m.Mat + 1);
    unused_columns(Out_Grid, n);
    for (int k = 1; k <= n; ++k) {
      const auto& p = m.Pattern(k);
      tick(Out_Grid, k, 1, p.Ls1 == 1);
      tick(Out_Grid, k, 2, p.Ls2 == 1);
      tick(Out_Grid, k, 3, p.Ls3 == 1);
      tick(Out_Grid, k, 4, p.Ipr == 1);
      // One value, Ioc, holds rows 5 and 6: 2 ticks both, while 1 ticks row 5 alone.
      tick(Out_Grid, k, 5, p.Ioc == 1 || p.Ioc == 2);
      tick(Out_Grid, k, 6, p.Ioc == 2);
    }
    wkit::WDialogSelect(Sim_Page);
    unused_columns(Sim_Grid, n);
    for (int k = 1; k <= n; ++k) {
      // For Job -1, 0 or 1 the cell is cleared and closed, and mode S ignores it by the matching
      // test.
      if (std::abs(m.Pattern(k).Job) < 2) {
        wkit::WGridClearCell(Sim_Grid, k, 1);
        wkit::WGridStateCell(Sim_Grid, k, 1, FieldState::Disabled);
      } else {
        tick(Sim_Grid, k, 1, m.Dum == 1);
      }
    }
    wkit::WDialogSelect(Sum_Page);
    unused_columns(Sum_Grid, n);
    for (int k = 1; k <= n; ++k) tick(Sum_Grid, k, 1, m.Pattern(k).Ana != 0);
  } else if (mode == 'S') {
    wkit::WDialogSelect(Out_Page);
    m.Sho = ticked(Last_Cycle) ? 1 : 0;
    int entry = 0;
    std::string text;
    wkit::WDialogGetMenu(Matrix, entry, text);
    // If the menu gives no entry, 0 - 1 is raised to 0, the first option.
    m.Mat = std::max(entry - 1, 0);
    for (int k = 1; k <= n; ++k) {
      auto& p = m.Pattern(k);
      wkit::WDialogSelect(Out_Page);
      p.Ls1 = cell(Out_Grid, k, 1);
      // Ls2 and Ipr get 0 or 1 here. Output_Patterns_Page runs afterwards and may set Ls2 to 4 and
      // Ipr to 2 or 3; if it ran first, those values would be overwritten.
      p.Ls2 = cell(Out_Grid, k, 2);
      p.Ls3 = cell(Out_Grid, k, 3);
      p.Ipr = cell(Out_Grid, k, 4);
      // Row 6 is asked first, since its value 2 includes row 5.
      p.Ioc = cell(Out_Grid, k, 6) ? 2 : cell(Out_Grid, k, 5) ? 1 : 0;
      wkit::WDialogSelect(Sim_Page);
      if (std::abs(p.Job) >= 2 && cell(Sim_Grid, k, 1)) m.Dum = 1;
      wkit::WDialogSelect(Sum_Page);
      p.Ana = cell(Sum_Grid, k, 1) ? 1 : 0;
    }
  } else if (mode == 'M' && grid == Out_Grid) {
    wkit::WDialogSelect(Out_Page);
    // Ioc has no value for row 6 without row 5, so clearing 5 also clears 6, and setting 6 also
    // sets 5.
    if (row == 5 && !cell(Out_Grid, column, 5)) tick(Out_Grid, column, 6, false);
    if (row == 6 && cell(Out_Grid, column, 6)) tick(Out_Grid, column, 5, true);
  }
}

// Mode F ticks the row that belongs to each switch, S turns the ticked row back into a value, and
// M keeps a column to one tick. The result is false when read_range refuses a row in mode S, and
// true otherwise.
bool Output_Patterns_Page(Editor_State& E, char mode, int grid, int column, int row) {
  auto& m = E.Model;
  const int n = patterns(E);
  mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
  if (mode == 'F') {
    for (const auto& g : pattern_grids()) {
      // These three grids are filled by Output_General_Page.
      if (g.page == Out_Page || g.page == Sim_Page || g.page == Sum_Page) continue;
      wkit::WDialogSelect(g.page);
      unused_columns(g.grid, n);
    }
    for (int k = 1; k <= n; ++k) {
      const auto& p = m.Pattern(k);
      wkit::WDialogSelect(Bac_Page);
      // Ppl 2 and 3 are rows 1 and 2; for other values nothing is ticked here.
      if (p.Ppl == 2 || p.Ppl == 3) only_row(Bac_Grid, k, 2, p.Ppl - 1);
      wkit::WDialogSelect(Fou_Page);
      if (p.Fou >= 1 && p.Fou <= 4) only_row(Fou_Grid, k, 4, p.Fou);
      wkit::WDialogSelect(Hkl_Page);
      if (std::abs(p.Hkl) >= 1 && std::abs(p.Hkl) <= 5) only_row(Hkl_Grid, k, 5, std::abs(p.Hkl));
      // Row labels are shared by all columns, so one such pattern changes the text for the whole
      // grid.
      if (std::abs(p.Hkl) == 1 && std::abs(p.Job) > 1) wkit::WGridLabelRow(Hkl_Grid, 1, "h,k,l,mult,I_calc,2TH,d_hkl");
      wkit::WDialogSelect(Prf_Page);
      if (p.Prf == 1 || p.Prf == -3)
        only_row(Prf_Grid, k, 5, 1);
      else if (p.Prf >= 2 && p.Prf <= 5)
        only_row(Prf_Grid, k, 5, p.Prf);
      wkit::WDialogSelect(Sub_Page);
      // Ipr 1 is row 4 of the OUT grid instead; this grid shows 2 and 3 as rows 1 and 2.
      if (p.Ipr == 2 || p.Ipr == 3) only_row(Sub_Grid, k, 2, p.Ipr - 1);
    }
    wkit::WDialogSelect(Sav_Page);
    fill_range_grid(E, Sav_Grid, sav_on);
    wkit::WDialogSelect(Plot_Page);
    fill_range_grid(E, Plot_Grid, plot_on);
    return true;
  }
  if (mode == 'S') {
    // The ranges first: a refused one stores nothing of the page.
    std::vector<std::pair<float, float>> sav(static_cast<std::size_t>(n + 1)), plot(sav);
    wkit::WDialogSelect(Sav_Page);
    bool any_sav = false;
    // One ticked row turns the file on for the whole model, so the ranges of all the patterns
    // shown are then read, ticked or not.
    for (int k = 1; k <= n; ++k) any_sav = any_sav || cell(Sav_Grid, 1, k);
    for (int k = 1; k <= n && any_sav; ++k)
      if (!read_range(Sav_Grid, k, sav[k].first, sav[k].second)) return false;
    wkit::WDialogSelect(Plot_Page);
    for (int k = 1; k <= n; ++k)
      if (cell(Plot_Grid, 1, k) && !read_range(Plot_Grid, k, plot[k].first, plot[k].second)) return false;
    for (int k = 1; k <= n; ++k) {
      auto& p = m.Pattern(k);
      wkit::WDialogSelect(Bac_Page);
      const int bac = single_row(Bac_Grid, k, 2);
      // Reverses the fill: row 1 becomes Ppl 2 and row 2 becomes 3, while a column without a
      // single tick gives 0.
      p.Ppl = bac == 0 ? 0 : bac + 1;
      wkit::WDialogSelect(Fou_Page);
      p.Fou = single_row(Fou_Grid, k, 4);
      wkit::WDialogSelect(Hkl_Page);
      p.Hkl = single_row(Hkl_Grid, k, 5);
      wkit::WDialogSelect(Prf_Page);
      p.Prf = single_row(Prf_Grid, k, 5);
      wkit::WDialogSelect(Sub_Page);
      // Without a tick, Ipr keeps the 0 or 1 that Output_General_Page has just stored.
      if (const int sub = single_row(Sub_Grid, k, 2); sub != 0) p.Ipr = sub + 1;
      if (any_sav) {
        m.Rpa = 2;
        // Both range grids write Plot_Min and Plot_Max. This range goes in first, so for a pattern
        // that is also ticked in the plot grid the plot range replaces it.
        std::tie(p.Plot_Min, p.Plot_Max) = sav[k];
      }
      wkit::WDialogSelect(Plot_Page);
      if (cell(Plot_Grid, 1, k)) {
        p.Ls2 = 4;
        std::tie(p.Plot_Min, p.Plot_Max) = plot[k];
      }
    }
    return true;
  }
  // 'M': exclusive rows, and the range grids' ticks.
  for (const auto& g : pattern_grids())
    if (g.grid == grid && g.page != Out_Page && g.page != Sim_Page && g.page != Sum_Page) {
      wkit::WDialogSelect(g.page);
      // A new tick clears the others in its column. When a tick is taken off, there is nothing
      // more to clear.
      if (cell(grid, column, row)) only_row(grid, column, static_cast<int>(g.rows.size()), row);
    }
  if (grid == Sav_Grid && column == 1) {
    wkit::WDialogSelect(Sav_Page);
    const bool on = cell(Sav_Grid, 1, row);
    // The tick stands for the model's one Rpa, so it is copied to all pattern rows and opens or
    // closes their limits with it.
    for (int k = 1; k <= n; ++k) {
      tick(Sav_Grid, 1, k, on);
      for (int c = 2; c <= 3; ++c)
        wkit::WGridStateCell(Sav_Grid, c, k, on ? FieldState::Enabled : FieldState::Disabled);
    }
  } else if (grid == Plot_Grid && column == 1) {
    wkit::WDialogSelect(Plot_Page);
    // Ls2 is held by each pattern, so here a tick affects its own row alone.
    const bool on = cell(Plot_Grid, 1, row);
    for (int c = 2; c <= 3; ++c)
      wkit::WGridStateCell(Plot_Grid, c, row, on ? FieldState::Enabled : FieldState::Disabled);
  }
  return true;
}

namespace {

// The name columns of the distance grid as last laid out.
int layout_nc = 0, layout_na = 0;

// One row of the distance grid, as read or to be written.
struct Distance_Row {
  bool gc = false, bvs = false;
  bool ions = false;  // columns 5 on in use: the bond-valence marker is set
  // A value below zero stands for an empty cell, as get_real returns it and put_real expects it.
  double dist = -1, angles = -1, tolerance = -1;
  int cations = 0, anions = 0;
  std::vector<std::string> cation, anion;
};

void cell_state(int column, int row, bool on) {
  wkit::WGridStateCell(Dis_Grid, column, row, on ? FieldState::Enabled : FieldState::Disabled);
}
void put_real(int column, int row, double v, const char* format) {
  // The small margin lets 0 be shown and sends the -1 of an empty cell to the clearing branch.
  if (v > -0.0001)
    Put_Real_Cell(Dis_Grid, column, row, v, format);
  else
    wkit::WGridClearCell(Dis_Grid, column, row);
}
double get_real(int column, int row) {
  if (!wkit::WInfoGridCell(Dis_Grid, column, row)) return -1;
  double v = -1;
  Get_Real_Cell(Dis_Grid, column, row, v);
  // The error is taken and not reported, so that a later check such as the one in read_range does
  // not find it.
  wkit::take_dialog_error();
  return v;
}
// A cell for which WInfoGridCell reports nothing counts as 0, which gives no name columns.
int get_int(int column, int row) {
  int v = 0;
  if (wkit::WInfoGridCell(Dis_Grid, column, row)) wkit::WGridGetCellInteger(Dis_Grid, column, row, v);
  wkit::take_dialog_error();
  return v;
}
std::string get_name(int column, int row) {
  std::string t;
  if (wkit::WInfoGridCell(Dis_Grid, column, row)) wkit::WGridGetCellString(Dis_Grid, column, row, t);
  // Names are four characters wide: a two-letter name gets two blanks after it, and a longer text
  // is cut.
  return (t + "    ").substr(0, 4);
}
int grid_columns() { return wkit::WInfoGrid(Dis_Grid, wkit::GridInfo::Columns); }

// The counts must be those the grid is laid out with at that moment, since the anion names start
// at column 8 + nc. With two cation columns, the first anion is in column 10.
Distance_Row read_row(int row, int nc, int na) {
  Distance_Row r;
  r.gc = cell(Dis_Grid, 1, row);
  r.bvs = cell(Dis_Grid, 4, row);
  r.ions = r.bvs;
  r.dist = get_real(2, row);
  r.angles = get_real(3, row);
  r.cations = get_int(5, row);
  r.anions = get_int(6, row);
  r.tolerance = get_real(7, row);
  for (int c = 0; c < nc; ++c) r.cation.push_back(get_name(8 + c, row));
  for (int a = 0; a < na; ++a) r.anion.push_back(get_name(8 + nc + a, row));
  return r;
}

// The row written back: values shown, columns the row does not use disabled.
void write_row(int row, const Distance_Row& r, int nc, int na) {
  tick(Dis_Grid, 1, row, r.gc);
  tick(Dis_Grid, 4, row, r.bvs);
  put_real(2, row, r.dist, "(f8.4)");
  put_real(3, row, r.angles, "(f8.4)");
  // Both calculations use the two limits, so either tick opens them.
  cell_state(2, row, r.gc || r.bvs);
  cell_state(3, row, r.gc || r.bvs);
  if (r.ions) {
    wkit::WGridPutCellInteger(Dis_Grid, 5, row, r.cations);
    wkit::WGridPutCellInteger(Dis_Grid, 6, row, r.anions);
    put_real(7, row, r.tolerance, "(f8.3)");
  }
  for (int c = 5; c <= 7; ++c) cell_state(c, row, r.ions);
  for (int c = 0; c < nc; ++c) {
    // A row may hold fewer names than the grid has columns, for instance just after the layout has
    // grown; no text is put in those cells.
    if (c < static_cast<int>(r.cation.size())) wkit::WGridPutCellString(Dis_Grid, 8 + c, row, r.cation[c]);
    // With three cation columns and a count of 1, the second and third name cells of this row are
    // closed.
    cell_state(8 + c, row, r.ions && c < r.cations);
  }
  for (int a = 0; a < na; ++a) {
    if (a < static_cast<int>(r.anion.size())) wkit::WGridPutCellString(Dis_Grid, 8 + nc + a, row, r.anion[a]);
    cell_state(8 + nc + a, row, r.ions && a < r.anions);
  }
}

// The grid laid out for nc cation and na anion columns and nph phases;
// with `keep` the rows keep what they held.
void setup_distance_grid(int nc, int na, int nph, bool keep) {
  nc = std::clamp(nc, 0, Max_Ions);
  na = std::clamp(na, 0, Max_Ions);
  std::vector<Distance_Row> rows;
  // The rows are read before the columns are laid out again, and with the old counts; the new ones
  // would look for the anion names in the wrong columns.
  if (keep)
    for (int r = 1; r <= nph; ++r) rows.push_back(read_row(r, layout_nc, layout_na));
  layout_nc = nc;
  layout_na = na;
  // The numbers pick from the nine columns described in Output_Tables, with 8 and 9 repeated for
  // the names. Two cations and one anion give 1 to 7, then 8, 8, 9.
  std::vector<int> kinds = {1, 2, 3, 4, 5, 6, 7};
  kinds.insert(kinds.end(), static_cast<std::size_t>(nc), 8);
  kinds.insert(kinds.end(), static_cast<std::size_t>(na), 9);
  wkit::WGridColumns(Dis_Grid, static_cast<int>(kinds.size()), kinds);
  for (int c = 0; c < nc; ++c) wkit::WGridLabelColumn(Dis_Grid, 8 + c, "Cation " + std::to_string(c + 1));
  for (int a = 0; a < na; ++a) wkit::WGridLabelColumn(Dis_Grid, 8 + nc + a, "Anion " + std::to_string(a + 1));
  // At least three rows are shown, and those past the last phase are blank with all their cells
  // disabled.
  const int shown = std::max(3, nph);
  wkit::WGridRows(Dis_Grid, shown);
  for (int r = 1; r <= shown; ++r) {
    wkit::WGridLabelRow(Dis_Grid, r, r <= nph ? "Phase " + std::to_string(r) : std::string(" "));
    if (r > nph)
      for (int c = 1; c <= static_cast<int>(kinds.size()); ++c) cell_state(c, r, false);
  }
  // Without keep the list is empty, and the caller writes the rows itself.
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) write_row(r, rows[static_cast<std::size_t>(r - 1)], nc, na);
}

}  // namespace

// Jvi is shared by the SCH and INT grids, and Jdi by the distance and ATM grids, so the order in
// which mode S reads them decides which tick wins. Modes F and S use the distance and ATM grids
// when at least one phase has atoms.
void Output_Phases_Page(Editor_State& E, char mode, int grid, int column, int row) {
  auto& m = E.Model;
  const int nph = std::min(m.Nph, Phase_Columns);
  mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
  bool atoms = false;
  for (int n = 1; n <= nph; ++n) atoms = atoms || m.Phase(n).Nat != 0;
  if (mode == 'F') {
    wkit::WDialogSelect(Sch_Page);
    for (int c = nph + 1; c <= Phase_Columns; ++c) {
      wkit::WGridLabelColumn(Sch_Grid, c, "-");
      wkit::WGridState(Sch_Grid, c, FieldState::Disabled);
    }
    // Jvi 1 and 2 tick a row of this grid; 11 ticks the INT grid further down.
    for (int n = 1; n <= nph; ++n)
      if (m.Phase(n).Jvi == 1 || m.Phase(n).Jvi == 2) only_row(Sch_Grid, n, 2, m.Phase(n).Jvi);
    wkit::WDialogSelect(Int_Page);
    for (int c = nph + 1; c <= Phase_Columns; ++c) {
      wkit::WGridLabelColumn(Int_Grid, c, "-");
      wkit::WGridState(Int_Grid, c, FieldState::Disabled);
    }
    for (int n = 1; n <= nph; ++n) tick(Int_Grid, n, 1, m.Phase(n).Jvi == 11);
    if (!atoms) return;
    wkit::WDialogSelect(Dis_Page);
    // The grid is made as wide as the phase with the most cations and the one with the most anions
    // need.
    int nc = 0, na = 0;
    for (int n = 1; n <= nph; ++n) {
      nc = std::max(nc, m.Phase(n).N_cations);
      na = std::max(na, m.Phase(n).N_anions);
    }
    setup_distance_grid(nc, na, nph, false);
    for (int n = 1; n <= nph; ++n) {
      const auto& ph = m.Phase(n);
      Distance_Row r;
      r.gc = ph.Jdi == 3;
      // A phase can ask for both calculations: Jdi 3 ticks GC, while BVS in Bv_Calc sets the
      // second tick.
      r.bvs = ph.Jdi == 4 || text::strip(ph.Bv_Calc) == "BVS";
      if (ph.Jdi == 3 || ph.Jdi == 4) r.dist = ph.Max_Dst, r.angles = ph.Max_Ang;
      if (text::strip(ph.Bv_Calc) == "BVS") {
        r.ions = true;
        r.cations = ph.N_cations, r.anions = ph.N_anions, r.tolerance = ph.Tolerance;
        r.cation = ph.Cation_Name;
        r.anion = ph.Anion_Name;
      }
      // The counts are cut as setup_distance_grid cuts them, because the anion cells are found
      // from the number of cation columns laid out.
      write_row(n, r, std::min(nc, Max_Ions), std::min(na, Max_Ions));
      // For either tick write_row opens the limits. Without Jdi 3 or 4 no limits were loaded into
      // the row, so the two cells are closed again.
      if (ph.Jdi != 3 && ph.Jdi != 4) {
        cell_state(2, n, false);
        cell_state(3, n, false);
      }
    }
    wkit::WDialogSelect(Atm_Page);
    // One column per phase, at least ten.
    const int atm_columns = std::max(10, nph);
    wkit::WGridColumns(Atm_Grid, atm_columns, std::vector<int>(static_cast<std::size_t>(atm_columns), 1));
    for (int c = 1; c <= atm_columns; ++c) wkit::WGridLabelColumn(Atm_Grid, c, std::to_string(c));
    for (int c = 1; c <= atm_columns; ++c) {
      const int jdi = c <= nph ? m.Phase(c).Jdi : 0;
      // Jdi has room for one choice, and 3 and 4 are shown in the distance grid, so the column of
      // such a phase is closed here.
      const bool off = c > nph || jdi == 3 || jdi == 4;
      wkit::WGridLabelColumn(Atm_Grid, c, off ? "-" : std::to_string(c));
      if (off) {
        wkit::WGridState(Atm_Grid, c, FieldState::Disabled);
        continue;
      }
      // Jdi 1, -1 and 2 are rows 1, 2 and 3; other values clear the column.
      only_row(Atm_Grid, c, 3, jdi == 1 ? 1 : jdi == -1 ? 2 : jdi == 2 ? 3 : 0);
    }
  } else if (mode == 'S') {
    for (int n = 1; n <= nph; ++n) {
      auto& ph = m.Phase(n);
      wkit::WDialogSelect(Sch_Page);
      ph.Jvi = single_row(Sch_Grid, n, 2);
      wkit::WDialogSelect(Int_Page);
      // Comes after the SCH grid's value and replaces it. A phase whose Jbt is not 2 keeps the SCH
      // choice.
      if (ph.Jbt == 2 && cell(Int_Grid, n, 1)) ph.Jvi = 11;
      if (atoms) {
        wkit::WDialogSelect(Dis_Page);
        // Uses the counts of the present layout, which may have changed since the fill if a cation
        // or anion count was edited.
        const Distance_Row d = read_row(n, layout_nc, layout_na);
        const int held = ph.Jdi;
        // GC goes first when both are ticked: Jdi becomes 3, and the second tick lives on in
        // Bv_Calc, from which the fill shows it again.
        ph.Jdi = d.gc ? 3 : d.bvs ? 4 : 0;
        ph.Bv_Calc = d.bvs ? "BVS" : "";
        if (ph.Jdi == 3 || ph.Jdi == 4) {
          // An empty cell was read as -1 and is stored as 0.
          ph.Max_Dst = static_cast<float>(std::max(d.dist, 0.0));
          ph.Max_Ang = static_cast<float>(std::max(d.angles, 0.0));
        }
        if (d.bvs) {
          ph.N_cations = std::clamp(d.cations, 0, Max_Ions);
          ph.N_anions = std::clamp(d.anions, 0, Max_Ions);
          ph.Tolerance = static_cast<float>(std::max(d.tolerance, 0.0));
          ph.Cation_Name.assign(d.cation.begin(),
                                d.cation.begin() + std::min<std::size_t>(d.cation.size(), ph.N_cations));
          // Leaves exactly N_cations names: surplus ones were cut above, and absent ones are
          // filled with four blanks, the width that get_name gives. The anions follow the same
          // rule.
          ph.Cation_Name.resize(static_cast<std::size_t>(ph.N_cations), "    ");
          ph.Anion_Name.assign(d.anion.begin(), d.anion.begin() + std::min<std::size_t>(d.anion.size(), ph.N_anions));
          ph.Anion_Name.resize(static_cast<std::size_t>(ph.N_anions), "    ");
        }
        wkit::WDialogSelect(Atm_Page);
        const int r = single_row(Atm_Grid, n, 3);
        // A single tick here replaces the Jdi taken from the distance grid, so this grid has to be
        // read second.
        if (r != 0) ph.Jdi = r == 1 ? 1 : r == 2 ? -1 : 2;
        // A value no page shows (such as -2, the multiple cell) stays while nothing is ticked.
        const bool shown = held == 0 || held == 1 || held == -1 || held == 2 || held == 3 || held == 4;
        if (!shown && !d.gc && !d.bvs && r == 0) ph.Jdi = held;
      }
      if (ph.Jvi != 0 || ph.Jdi != 0) ph.More = 1;
    }
  } else if (mode == 'M' && grid == Dis_Grid) {
    wkit::WDialogSelect(Dis_Page);
    const bool gc = cell(Dis_Grid, 1, row), bvs = cell(Dis_Grid, 4, row);
    if (column == 1) {
      // Taking GC off closes the limits unless BVS still needs them.
      cell_state(2, row, gc || bvs);
      cell_state(3, row, gc || bvs);
    } else if (column == 4) {
      if (bvs) {
        // The name cells are left out here; they open when a count is entered and the grid is laid
        // out again.
        for (int c : {2, 3, 5, 6, 7}) cell_state(c, row, true);
      } else {
        // Runs to the present last column, since the number of name columns varies with the
        // layout.
        for (int c = 5; c <= grid_columns(); ++c) cell_state(c, row, false);
        cell_state(2, row, gc);
        cell_state(3, row, gc);
      }
    } else if (column == 5 || column == 6) {
      // The largest counts among the phases set the layout: phases with 2 and 5 cations need five
      // cation columns. The typed values are carried over by keep.
      int nc = 0, na = 0;
      for (int k = 1; k <= nph; ++k) {
        nc = std::max(nc, get_int(5, k));
        na = std::max(na, get_int(6, k));
      }
      setup_distance_grid(nc, na, nph, true);
    }
  } else if (mode == 'M' && (grid == Sch_Grid || grid == Atm_Grid)) {
    wkit::WDialogSelect(grid == Sch_Grid ? Sch_Page : Atm_Page);
    // The INT grid is left out of this branch because it has a single row, where no second tick
    // can arise.
    if (cell(grid, column, row)) only_row(grid, column, grid == Sch_Grid ? 2 : 3, row);
  }
}

void Output_Fill(Editor_State& E) {
  const auto& m = E.Model;
  wkit::WDialogSelect(Output_Dialog);
  wkit::WDialogPutOption(Update, m.Pcr == 1 ? 1 : 2);
  // Output_Store compares the box with this value. With several patterns the box is closed and not
  // read.
  classical_shown = m.Npatt <= 1 && m.Single_Format;
  if (m.Npatt > 1)
    state(Classical, false);
  else
    wkit::WDialogPutCheckBox(Classical, classical_shown ? 1 : 0);
  // Rpa holds one choice: below zero for the CIF box, 1 for the summary box, and 2 for the SAV
  // grid, which sav_on shows.
  if (m.Rpa < 0)
    wkit::WDialogPutCheckBox(Cif, 1);
  else if (m.Rpa == 1)
    wkit::WDialogPutCheckBox(Summary, 1);
  if (m.Sym > 0) wkit::WDialogPutCheckBox(Symmetry_File, 1);
  Output_General_Page(E, 'F');
  wkit::WDialogSelect(Output_Patterns_Tab);
  // The SAV tab is closed while one of the two boxes is ticked, because both would set Rpa.
  if (std::abs(m.Rpa) == 1) wkit::WDialogTabState(Pattern_Tabs, Sav_Page, FieldState::Disabled);
  Output_Patterns_Page(E, 'F');
  bool atoms = false, profile_matching = false;
  for (int n = 1; n <= m.Nph; ++n) {
    atoms = atoms || m.Phase(n).Nat != 0;
    profile_matching = profile_matching || m.Phase(n).Jbt == 2;
  }
  wkit::WDialogSelect(Output_Phases_Tab);
  // Without atoms Output_Phases_Page neither fills nor stores these two pages.
  if (!atoms) {
    wkit::WDialogTabState(Phase_Tabs, Atm_Page, FieldState::Disabled);
    wkit::WDialogTabState(Phase_Tabs, Dis_Page, FieldState::Disabled);
  }
  // One phase with Jbt 2 opens the tab. Mode S repeats the test for each phase before it accepts
  // the tick.
  if (!profile_matching) wkit::WDialogTabState(Phase_Tabs, Int_Page, FieldState::Disabled);
  Output_Phases_Page(E, 'F');
  wkit::take_dialog_error();
  wkit::WDialogSelect(Output_Dialog);
}

bool Output_Store(Editor_State& E) {
  auto& m = E.Model;
  // The copy serves two ends: it restores the model when a range is refused, and it shows at the
  // end whether a switch differs.
  const Run_Model::Control_File_Model before = m;
  // Cleared first because the SAV grid and the two boxes set Rpa when ticked but do not reset it;
  // otherwise the old value would outlast a removed tick.
  m.Rpa = 0;
  Output_General_Page(E, 'S');
  if (!Output_Patterns_Page(E, 'S')) {
    // The general page has already written its switches by now, so the whole model is put back.
    m = before;
    wkit::WDialogSelect(Output_Dialog);
    return false;
  }
  Output_Phases_Page(E, 'S');
  wkit::WDialogSelect(Output_Dialog);
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(Update, entry, text);
  m.Pcr = entry == 2 ? 2 : 1;
  if (m.Npatt <= 1 && ticked(Classical) != classical_shown) {
    // The classical single-pattern layout goes with a title beginning "COMM".
    const bool classical = ticked(Classical);
    m.Single_Format = classical;
    const auto at = m.Title.find("COMM");
    // The prefix adds five characters, so a title longer than 145 loses its end.
    if (classical && at == std::string::npos) m.Title = ("COMM " + m.Title).substr(0, 150);
    // Drops everything up to the four letters and the character after them: COMM Sample becomes
    // Sample. The min keeps substr from throwing when the title ends right after the letters.
    if (!classical && at != std::string::npos) m.Title = m.Title.substr(std::min(at + 5, m.Title.size()));
  }
  // Set after the pages, so a ticked box replaces the 2 of the SAV grid. The message loop keeps
  // the two boxes from being ticked together.
  if (ticked(Summary)) m.Rpa = 1;
  if (ticked(Cif)) m.Rpa = -1;
  m.Sym = ticked(Symmetry_File) ? 1 : 0;
  // Changed when a written switch differs.
  auto switches = [](const Run_Model::Control_File_Model& x) {
    std::vector<std::tuple<int, int, int, int, int, int, int, int, int, int, float, float>> v;
    for (int k = 1; k <= x.Npatt; ++k) {
      const auto& p = x.Pattern(k);
      v.emplace_back(p.Ls1, p.Ls2, p.Ls3, p.Ipr, p.Ioc, p.Ana, p.Ppl, p.Fou, p.Hkl, p.Prf, p.Plot_Min, p.Plot_Max);
    }
    std::vector<std::tuple<int, int, int>> ph;
    for (int n = 1; n <= x.Nph; ++n) ph.emplace_back(x.Phase(n).Jvi, x.Phase(n).Jdi, x.Phase(n).More);
    return std::tuple(v, ph, x.Rpa, x.Sym, x.Sho, x.Mat, x.Dum, x.Pcr, x.Single_Format, x.Title);
  };
  if (switches(m) != switches(before)) E.Changed = true;
  return true;
}

namespace {

// The table gets all seven columns, and those without a pattern are closed when the dialog is
// filled. Fields passed in before stand ahead of the grid.
wkit::DialogTable grid_page(const Grid_Page& g, std::vector<DialogField> before = {}) {
  wkit::DialogTable t;
  t.resource = g.page;
  t.title = g.title;
  t.fields = std::move(before);
  t.fields.push_back(dialog_field(g.grid + 100, FieldKind::Label, "Patterns"));
  DialogField grid = dialog_field(g.grid, FieldKind::Grid, "");
  for (int c = 1; c <= Columns; ++c) grid.columns.push_back({wkit::GridColumnKind::CheckBox, std::to_string(c), 4, {}});
  grid.rows = static_cast<int>(g.rows.size());
  grid.max_rows = grid.rows;
  t.fields.push_back(grid);
  return t;
}

// Grids other than SCH and INT get the ATM labels, so the distance grid, which has no fixed
// labels, must not be passed.
const std::vector<const char*>& phase_rows(int grid) {
  static const std::vector<const char*> sch = {"SCHAKAL Format", "STRUPLO Format"}, in = {"Overlapped peaks"},
                                        atm = {"Atoms within a primitive cell for magnetic phase",
                                               "Magnetic phase information for TALVENO program",
                                               "Atoms inside a conventional cell"};
  return grid == Sch_Grid ? sch : grid == Int_Grid ? in : atm;
}

wkit::DialogTable phase_grid_page(int page, int grid, const char* title) {
  wkit::DialogTable t;
  t.resource = page;
  t.title = title;
  DialogField f = dialog_field(grid, FieldKind::Grid, "");
  for (int c = 1; c <= Phase_Columns; ++c)
    f.columns.push_back({wkit::GridColumnKind::CheckBox, std::to_string(c), 4, {}});
  // Taken from the labels, so that the height agrees with the rows that Dialog_Output labels.
  f.rows = static_cast<int>(phase_rows(grid).size());
  f.max_rows = f.rows;
  t.fields = {dialog_field(grid + 100, FieldKind::Label, "Phases"), f};
  return t;
}

wkit::DialogTable range_page(int page, int grid, const char* title) {
  wkit::DialogTable t;
  t.resource = page;
  t.title = title;
  DialogField f = dialog_field(grid, FieldKind::Grid, "");
  f.columns = {{wkit::GridColumnKind::CheckBox, "Write", 6, {}},
               {wkit::GridColumnKind::Real, "2Th1/TOF1", 12, {}},
               {wkit::GridColumnKind::Real, "2Th2/TOF2", 12, {}}};
  // Starts with four rows and has room for seven, the same span that fill_range_grid can ask for.
  f.rows = 4;
  f.max_rows = Columns;
  t.fields = {f};
  return t;
}

wkit::DialogTable tab_page(int page, const char* title, int tabs, std::vector<int> pages) {
  wkit::DialogTable t;
  t.resource = page;
  t.title = title;
  DialogField f = dialog_field(tabs, FieldKind::Tabs, "");
  f.pages = std::move(pages);
  t.fields = {f};
  return t;
}

// Messages carry the id of the page they come from, so the tabs and their inner pages are listed
// as well. Dialog_Output skips a message from a page that is not here, so a new page must be
// added.
bool output_message(int d) {
  static const int pages[] = {Output_Dialog,     Output_General_Tab, Output_Patterns_Tab,
                              Output_Phases_Tab, Out_Page,           Sim_Page,
                              Sum_Page,          Bac_Page,           Fou_Page,
                              Hkl_Page,          Prf_Page,           Sub_Page,
                              Sav_Page,          Plot_Page,          Sch_Page,
                              Int_Page,          Dis_Page,           Atm_Page};
  return std::find(std::begin(pages), std::end(pages), d) != std::end(pages);
}

// The dialog's page, then that of its front tab.
void Output_Help(const Editor_State& E) {
  int page = 0;
  wkit::WDialogSelect(Output_Dialog);
  wkit::WDialogGetTab(Tabs, page);
  const std::string folder = text::strip(E.Help_Directory);
  wkit::WHelpFile(folder + "dialog_output.htm");
  // The general page serves for the first tab and for any id other than those of the other two.
  wkit::WHelpFile(folder + (page == Output_Patterns_Tab  ? "dialog_outputpattern.htm"
                            : page == Output_Phases_Tab ? "dialog_outputphase.htm"
                                                        : "dialog_outputgeneral.htm"));
  // Clears an error left by the help calls, so that it does not reach later ones.
  wkit::clear_error();
}

}  // namespace

// Labels the rows, fills the pages and then handles messages until the dialog is closed. A close
// request and button 2 leave without calling Output_Store; button 1 leaves when the store
// succeeds.
void Dialog_Output(Editor_State& E) {
  if (!wkit::WDialogLoad(Output_Dialog)) return;
  // The labels of the grid rows.
  for (const auto& g : pattern_grids()) {
    wkit::WDialogSelect(g.page);
    for (std::size_t r = 0; r < g.rows.size(); ++r) wkit::WGridLabelRow(g.grid, static_cast<int>(r + 1), g.rows[r]);
  }
  for (int grid : {Sch_Grid, Int_Grid, Atm_Grid}) {  // the distance grid is laid out by its fill
    wkit::WDialogSelect(grid == Sch_Grid ? Sch_Page : grid == Int_Grid ? Int_Page : Atm_Page);
    const auto& rows = phase_rows(grid);
    for (std::size_t r = 0; r < rows.size(); ++r) wkit::WGridLabelRow(grid, static_cast<int>(r + 1), rows[r]);
  }
  // Comes after the row labels, since Output_Patterns_Page may replace the first label of the HKL
  // grid and the loop above would overwrite it.
  Output_Fill(E);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    if (msg.kind == wkit::MessageKind::CloseRequest && msg.window == 0) break;
    if (!output_message(msg.value2)) continue;
    int column = 0, row = 0;
    if (msg.kind == wkit::MessageKind::FieldChanged && wkit::grid_message_cell(msg, column, row)) {
      // SUM messages go to Output_Patterns_Page with the remaining grids; no rule there matches
      // them, so the tick just stays.
      if (msg.value1 == Out_Grid || msg.value1 == Sim_Grid)
        Output_General_Page(E, 'M', msg.value1, column, row);
      else if (msg.value1 == Sch_Grid || msg.value1 == Atm_Grid || msg.value1 == Int_Grid || msg.value1 == Dis_Grid)
        Output_Phases_Page(E, 'M', msg.value1, column, row);
      else
        Output_Patterns_Page(E, 'M', msg.value1, column, row);
    } else if (msg.kind == wkit::MessageKind::FieldChanged && (msg.value1 == Summary || msg.value1 == Cif)) {
      wkit::WDialogSelect(Output_Dialog);
      // Rpa can hold one of the two, so ticking a box clears the other.
      if (ticked(msg.value1)) wkit::WDialogPutCheckBox(msg.value1 == Summary ? Cif : Summary, 0);
      const bool neither = !ticked(Summary) && !ticked(Cif);
      wkit::WDialogSelect(Output_Patterns_Tab);
      // The SAV tab opens again once both boxes are clear, by the same rule that Output_Fill
      // applies at the start.
      wkit::WDialogTabState(Pattern_Tabs, Sav_Page, neither ? FieldState::Enabled : FieldState::Disabled);
    } else if (msg.kind == wkit::MessageKind::PushButton && msg.value1 == 9) {
      Output_Help(E);
    } else if (msg.kind == wkit::MessageKind::PushButton) {
      // A refused range makes Output_Store return false, and the loop goes on with the input still
      // in the fields.
      if (msg.value1 == 2 || (msg.value1 == 1 && Output_Store(E))) break;
    }
    // The handlers select inner pages, so the main dialog is made current again before the next
    // message.
    wkit::WDialogSelect(Output_Dialog);
  }
  wkit::WDialogUnload(Output_Dialog);
}

std::vector<wkit::DialogTable> Output_Tables() {
  wkit::DialogTable d;
  d.resource = Output_Dialog;
  d.title = "Output Information";
  // Help (9) reaches the dialog's loop: it shows two pages.
  d.groups = {{1, "PCR Input File"}, {2, "Output Files"}};
  DialogField update = dialog_field(Update, FieldKind::OptionList, "PCR Update:", 1);
  update.options = {"Overwrite PCR File", "Create CODFIL.NEW"};
  update.value = "1";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Output_General_Tab, Output_Patterns_Tab, Output_Phases_Tab};
  d.fields = {update,
              dialog_field(Classical, FieldKind::CheckBox, "Classical Output Format for a Single Pattern in PCR File", 1),
              dialog_field(Summary, FieldKind::CheckBox, "Summary of refined parameters (RPA)", 2),
              dialog_field(Cif, FieldKind::CheckBox, "Crystallographic Information File (CIF)", 2),
              dialog_field(Symmetry_File, FieldKind::CheckBox, "List of Symmetry operators on file (SYM)", 2),
              tabs,
              dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};
  std::vector<wkit::DialogTable> out{d};
  out.push_back(
      tab_page(Output_General_Tab, "General Output Information", General_Tabs, {Out_Page, Sim_Page, Sum_Page}));
  out.push_back(tab_page(Output_Patterns_Tab, "Patterns Output Information", Pattern_Tabs,
                         {Bac_Page, Fou_Page, Hkl_Page, Prf_Page, Sub_Page, Sav_Page, Plot_Page}));
  out.push_back(
      tab_page(Output_Phases_Tab, "Phases Output Information", Phase_Tabs, {Sch_Page, Int_Page, Dis_Page, Atm_Page}));
  out.push_back(phase_grid_page(Sch_Page, Sch_Grid, "Graphical Format (SCH)"));
  out.push_back(phase_grid_page(Int_Page, Int_Grid, "Overlapped peaks List (INT)"));
  wkit::DialogTable dis;
  dis.resource = Dis_Page;
  dis.title = "Geometric Calculations (DIS)";
  DialogField dg = dialog_field(Dis_Grid, FieldKind::Grid, "");
  // The last two entries serve as models for the name columns: setup_distance_grid repeats them as
  // often as the phases need.
  dg.columns = {{wkit::GridColumnKind::CheckBox, "GC", 4, {}},    {wkit::GridColumnKind::Real, "Max_dst", 9, {}},
                {wkit::GridColumnKind::Real, "Max_ang", 9, {}},   {wkit::GridColumnKind::CheckBox, "BVS", 4, {}},
                {wkit::GridColumnKind::Integer, "N_cat", 6, {}},  {wkit::GridColumnKind::Integer, "N_an", 6, {}},
                {wkit::GridColumnKind::Real, "Tolerance", 9, {}}, {wkit::GridColumnKind::Text, "Cation", 5, {}},
                {wkit::GridColumnKind::Text, "Anion", 5, {}}};
  // Matches setup_distance_grid, which shows at least three rows, and leaves room for the sixteen
  // phases the page can handle.
  dg.rows = 3;
  dg.max_rows = Phase_Columns;
  dis.fields = {dg, dialog_field(3181, FieldKind::Label, "GC= Active the Geometric Calculations"),
                dialog_field(3182, FieldKind::Label, "BVS= Active the Bond Valence Sum calculations")};
  out.push_back(dis);
  out.push_back(phase_grid_page(Atm_Page, Atm_Grid, "Atoms Information File (ATM)"));
  DialogField matrix = dialog_field(Matrix, FieldKind::OptionList, "Correlation Matrix Ouput:");
  matrix.options = {"None", "Correlation Matrix", "Diagonal L.S. Matrix (every cycle)"};
  matrix.value = "1";
  // The OUT page alone gets two fields besides its grid, the last-cycle box and the matrix list,
  // which Output_General_Page reads along with the ticks.
  for (const auto& g : pattern_grids())
    out.push_back(g.page == Out_Page ? grid_page(g, {dialog_field(Last_Cycle, FieldKind::CheckBox,
                                                           "Only Information from the last cycle is printed"),
                                                     matrix})
                                     : grid_page(g));
  out.push_back(range_page(Sav_Page, Sav_Grid, "List Reflections File (SAV)"));
  out.push_back(range_page(Plot_Page, Plot_Grid, "Refinement Plot on Screen"));
  return out;
}

}  // namespace Ovrin
