/*
 * Runs the dialog that shows, edits, loads and saves an instrument resolution file. The kind
 * number picks one of three pages: constant wavelength, time of flight or a table of points.
 * Loading goes from the file to an Irf_File_Values and then to the controls; saving collects the
 * controls into a fresh Irf_File_Values and writes it. No values are kept between the two, so the
 * controls themselves hold the edited state. Field calls act on the dialog or page selected last,
 * which is why each routine selects its page before touching a field and the message loop selects
 * the main dialog again.
 */
#include "editor/app/ovrin_irf.h"

#include <array>
#include <string>
#include <utility>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

namespace IR = Instrument_Resolution_Files;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;
using wkit::GridColumn;
using wkit::GridColumnKind;

// Control numbers of the main dialog. They must agree between the tables built in Irf_Tables and
// the message handling in Dialog_Irf_File.
constexpr int Name = 1460, Browse = 1105, Load = 1459, Save = 1458, Title = 1463, Kind = 1488, Exit = 1486,
              Tabs = 1131;
// These two numbers occur on both the constant-wavelength and the time-of-flight page, so the
// selected page decides which copy is read or written.
constexpr int Jobt_Box = 1501, Jobt_List = 1465;
// Page 310.
constexpr int Prof_Box = 1467, Prof_List = 1470, Shape_Grid = 1461, Wave_Box = 1466, Wave_Grid = 1469,
              Geom_Box = 1496, Geom_List = 1499, Geom_Value = 1500, Cthm_Box = 1494, Cthm_Field = 1497,
              Rkk_Box = 1495, Rkk_Field = 1498, Asym_Box = 1468, Asym_Grid = 1471, Thrg_Box = 1502,
              Thrg_Grid = 1503, Uvw_Box = 1484, Uvw_Grid = 1485;
// Page 309.
constexpr int Twoth_Box = 1475, Twoth_Field = 1481, Tofrg_Box = 1504, Tofrg_Grid = 1505, D2tof_Box = 1472,
              D2tof_Grid = 1480, Sigma_Box = 1476, Sigma_Grid = 1482, Gamma_Box = 1477, Gamma_Grid = 1483,
              D2tot_Box = 1474, D2tot_Grid = 1462, Alfbe_Box = 1478, Alfbe_Grid = 1464, Alfbt_Box = 1479,
              Alfbt_Grid = 1473;
// Page 308.
constexpr int Points_Field = 1493, Points_Grid = 1489;

// Check boxes and the controls each enables.
const std::vector<std::pair<int, std::vector<int>>> Cw_Rows = {
    {Jobt_Box, {Jobt_List}},   {Prof_Box, {Prof_List, Shape_Grid}}, {Wave_Box, {Wave_Grid}},
    {Geom_Box, {Geom_List}},   {Cthm_Box, {Cthm_Field}},           {Rkk_Box, {Rkk_Field}},
    {Asym_Box, {Asym_Grid}},   {Thrg_Box, {Thrg_Grid}},            {Uvw_Box, {Uvw_Grid}}};
// Same layout as the table above, for the time-of-flight page. Irf_Open_State also walks it to
// disable the controls at the start, so a control added here is covered in both places.
const std::vector<std::pair<int, std::vector<int>>> Tof_Rows = {
    {Jobt_Box, {Jobt_List}},     {Twoth_Box, {Twoth_Field}}, {Tofrg_Box, {Tofrg_Grid}},
    {D2tof_Box, {D2tof_Grid}},   {Sigma_Box, {Sigma_Grid}},  {Gamma_Box, {Gamma_Grid}},
    {D2tot_Box, {D2tot_Grid}},   {Alfbe_Box, {Alfbe_Grid}},  {Alfbt_Box, {Alfbt_Grid}}};

// Profile list entries and their codes.
constexpr int Profile_Code[13] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};

// Works on the currently selected page; the caller selects it first.
void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
int checked(int box) {
  int on = 0;
  wkit::WDialogGetCheckBox(box, on);
  return on;
}
int entry_of(int list) {
  int e = 0;
  std::string t;
  wkit::WDialogGetMenu(list, e, t);
  return e;
}
// A cell that gives no number counts as 0, so callers that must tell an empty cell from a zero use
// Get_Real_Cell directly.
float cell(int grid, int column, int row = 1) {
  double v = 0;
  if (!Get_Real_Cell(grid, column, row, v)) v = 0;
  return static_cast<float>(v);
}
template <std::size_t N>
void get_row(int grid, std::array<float, N>& out) {
  for (std::size_t i = 0; i < N; ++i) out[i] = cell(grid, static_cast<int>(i) + 1);
}
// Writes the first n values into row 1, columns 1 to n. A smaller n leaves the later cells as they
// are, as Irf_Show needs for a kind with a single D2TOF coefficient.
template <std::size_t N>
void put_row(int grid, const std::array<float, N>& v, std::size_t n = N) {
  for (std::size_t i = 0; i < n; ++i) Put_Real_Cell(grid, static_cast<int>(i) + 1, 1, v[i], "(f12.4)");
}
// Tries the shown text first and asks the toolkit for the value only when that fails; if both fail
// the result is 0.
float real(int field) {
  double v = 0;
  if (!Shown_Real_Field(field, v) && !wkit::WDialogGetReal(field, v)) v = 0;
  return static_cast<float>(v);
}

// Only list entries 3 (synchrotron), 4 (flat plate PSD) and 6 (transmission fixed) carry a number
// beside the geometry. Irf_Collect tests the same three, so the two conditions must change
// together. The constant-wavelength page must be selected.
void geometry_value_state() {
  const int e = entry_of(Geom_List);
  state(Geom_Value, checked(Geom_Box) && (e == 3 || e == 4 || e == 6));
}

// Pages available and shown for a kind.
void pages_for(int kind) {
  wkit::WDialogSelect(Irf_Dialog);
  // Kind 4 gives the table page, 5 and 6 the time-of-flight page, and the remaining kinds the
  // constant-wavelength page. Callers keep 0 away from here.
  const int page = kind == 4 ? Irf_Table_Page : (kind == 5 || kind == 6) ? Irf_Tof_Page : Irf_Cw_Page;
  for (int p : {Irf_Cw_Page, Irf_Tof_Page, Irf_Table_Page})
    wkit::WDialogTabState(Tabs, p, p == page ? FieldState::Enabled : FieldState::Disabled);
  // The chosen tab is enabled in the loop above before it is brought to the front. The main dialog
  // is still selected on return.
  wkit::WDialogSetTab(Tabs, page);
}

// Opens just the cells that n points need, two points to a grid row with four columns each, and
// clears the others so that no old numbers stay visible. The table page remains selected on
// return.
void points_state(int n) {
  wkit::WDialogSelect(Irf_Table_Page);
  state(Points_Grid, n >= 1);
  if (n < 1) return;
  // Row r is the last one in use. For n = 5, r is 3: rows 1 and 2 are open in full and row 3 only
  // in columns 1 to 4. For n = 6, r is again 3, but the even count opens all eight columns.
  const int r = (n + 1) / 2;
  for (int row = 1; row <= 30; ++row)
    for (int c = 1; c <= 8; ++c) {
      const bool on = row < r || (row == r && (c <= 4 || n % 2 == 0));
      if (!on) wkit::WGridClearCell(Points_Grid, c, row);
      wkit::WGridStateCell(Points_Grid, c, row, on ? FieldState::Enabled : FieldState::Disabled);
    }
}

// Builds a grid of real-number columns, one for each heading; maximum and current row counts are
// equal, so the grid starts at its full size.
DialogField grid(int id, std::vector<std::string> heads, int rows = 1) {
  DialogField g = dialog_field(id, FieldKind::Grid, "", 0, true);
  for (auto& h : heads) g.columns.push_back(GridColumn{GridColumnKind::Real, h, 10, {}});
  g.rows = rows;
  g.max_rows = rows;
  g.height = rows + 1;
  return g;
}
// Entries are numbered from 1, and the first is preselected. The codes kept in the file come from
// that position, so reordering a list changes what is saved.
DialogField list(int id, std::vector<std::string> entries) {
  DialogField l = dialog_field(id, FieldKind::OptionList, "", 0, true);
  l.options = std::move(entries);
  l.value = "1";
  return l;
}
// Shared by the lists of two pages; the position in this list, from 1, is the JOBT value that
// Irf_Collect stores.
const std::vector<std::string> Jobt_Entries = {"X-Ray",  "X-Ray - Pattern calculation", "Neutron",
                                               "Neutron - Pattern Calculation", "T.O.F.",
                                               "T.O.F. - Pattern Calculation"};

}  // namespace

// Describes the main dialog and its three pages as data. Each page's resource number must be the
// one listed in the tabs field and used in WDialogSelect.
std::vector<wkit::DialogTable> Irf_Tables() {
  wkit::DialogTable d;
  d.resource = Irf_Dialog;
  d.title = "Visualize | Create | Modify Instrumental Resolution File";
  d.groups = {{1050, "IRF File"}, {1051, "General"}};
  DialogField kind = dialog_field(Kind, FieldKind::Spinner, "IRESO", 1051);
  // The range has to include 0 because it spans -1 to 6, though 0 is no usable kind:
  // Irf_Field_Changed reports it and Irf_Save refuses it.
  kind.has_range = true;
  kind.min = -1;
  kind.max = 6;
  kind.value = "1";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  tabs.pages = {Irf_Cw_Page, Irf_Tof_Page, Irf_Table_Page};
  DialogField title = dialog_field(Title, FieldKind::String, "TITLE", 1051);
  title.width = 60;
  d.fields = {dialog_field(Name, FieldKind::String, "", 1050),         dialog_field(Browse, FieldKind::PushButton, "Browse", 1050, true),
              dialog_field(Load, FieldKind::PushButton, "Load", 1050, true), dialog_field(Save, FieldKind::PushButton, "Save", 1050, true),
              title,
              kind,
              tabs,
              dialog_field(Exit, FieldKind::PushButton, "Exit")};

  wkit::DialogTable cw;
  cw.resource = Irf_Cw_Page;
  cw.title = "X-Ray / Neutron (CW)";
  DialogField geom_value = dialog_field(Geom_Value, FieldKind::Real, "", 0, true);
  geom_value.value = "0.0000";
  DialogField cthm = dialog_field(Cthm_Field, FieldKind::Real, "", 0, true);
  cthm.value = "0.0000";
  DialogField rkk = dialog_field(Rkk_Field, FieldKind::Real, "", 0, true);
  rkk.value = "0.0000";
  DialogField uvw = grid(Uvw_Grid, {"U_ins", "V_ins", "W_ins", "X_ins", "Y_ins", "Z_ins"}, 2);
  cw.fields = {dialog_field(Jobt_Box, FieldKind::CheckBox, "JOBT"),
               list(Jobt_List, Jobt_Entries),
               dialog_field(Prof_Box, FieldKind::CheckBox, "PROF"),
               list(Prof_List, {"Cauchy (Lorentzian)", "Gaussian", "Modified 1 Lorentzian", "Modified 2 Lorentzian",
                                "Numerical profile", "Pearson VII", "Pseudo-Voigt",
                                "Pseudo-Voigt * Axial divergence asymmetry", "Split pseudo-Voigt",
                                "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry",
                                "Tripled pseudo-Voigt", "T.O.F. pseudo-Voigt * Exponential function",
                                "T.O.F. pseudo-Voigt * D-Spacing"}),
               grid(Shape_Grid, {"Shape_1", "Shape_2", "Shape_3"}),
               dialog_field(Wave_Box, FieldKind::CheckBox, "WAVE"),
               grid(Wave_Grid, {"Lambda1", "Lambda2", "Ratio"}),
               dialog_field(Geom_Box, FieldKind::CheckBox, "GEOM"),
               list(Geom_List, {"Bragg-Bretano (BB)", "Debye-Scherrer (DS)", "Synchroton (BB, DS)",
                                "Flat plate PSD Geometry", "Transmission bisecting Geometry",
                                "Transmission fixed Geometry"}),
               geom_value,
               dialog_field(Cthm_Box, FieldKind::CheckBox, "CTHM"),
               cthm,
               dialog_field(Rkk_Box, FieldKind::CheckBox, "RKK"),
               rkk,
               dialog_field(Asym_Box, FieldKind::CheckBox, "ASYM"),
               grid(Asym_Grid, {"S_L", "D_L"}),
               dialog_field(Thrg_Box, FieldKind::CheckBox, "THRG"),
               grid(Thrg_Grid, {"Th_min", "Step", "Th_max"}),
               dialog_field(Uvw_Box, FieldKind::CheckBox, "UVW"),
               uvw};

  wkit::DialogTable tof;
  tof.resource = Irf_Tof_Page;
  tof.title = "T.O.F.";
  DialogField twoth = dialog_field(Twoth_Field, FieldKind::Real, "", 0, true);
  twoth.value = "0.0000";
  tof.fields = {dialog_field(Jobt_Box, FieldKind::CheckBox, "JOBT"),
                list(Jobt_List, Jobt_Entries),
                dialog_field(Twoth_Box, FieldKind::CheckBox, "TWOTH"),
                twoth,
                dialog_field(Tofrg_Box, FieldKind::CheckBox, "TOFRG"),
                grid(Tofrg_Grid, {"TOF_min", "Step", "TOF_max"}),
                dialog_field(D2tof_Box, FieldKind::CheckBox, "D2TOF"),
                grid(D2tof_Grid, {"Dtt1_i", "Dtt2_i"}),
                dialog_field(Sigma_Box, FieldKind::CheckBox, "SIGMA"),
                grid(Sigma_Grid, {"Sig2_i", "Sig1_i", "Sig0_i"}),
                dialog_field(Gamma_Box, FieldKind::CheckBox, "GAMMA"),
                grid(Gamma_Grid, {"Gamma2_i", "Gamma1_i", "Gamma0_i"}),
                dialog_field(D2tot_Box, FieldKind::CheckBox, "D2TOT"),
                grid(D2tot_Grid, {"Dtt1t_i", "Dtt2t_i", "Xcross_i", "Width"}),
                dialog_field(Alfbe_Box, FieldKind::CheckBox, "ALFBE"),
                grid(Alfbe_Grid, {"Alfa0_i", "Beta0_i", "Alfa1_i", "Beta1_i"}),
                dialog_field(Alfbt_Box, FieldKind::CheckBox, "ALFBT"),
                grid(Alfbt_Grid, {"Alfa0t_i", "Beta0t_i", "Alfa1t_i", "Beta1t_i"})};

  wkit::DialogTable table;
  table.resource = Irf_Table_Page;
  table.title = "Gaussian - Lorentzian Table";
  DialogField n = dialog_field(Points_Field, FieldKind::Spinner, "N. of Points:");
  n.has_range = true;
  n.min = 0;
  n.max = IR::Irf_Max_Points;
  n.value = "0";
  // Each row holds two points side by side, hence the repeated headings; 30 rows give room for 60
  // points.
  DialogField points = grid(Points_Grid, {"N", "2Theta", "HG(2Th)", "HL(2Th)", "N", "2Theta", "HG(2Th)", "HL(2Th)"}, 30);
  points.same_row = false;
  // Columns 1 and 5 show the running number of the point, which Irf_Show writes as a string, so
  // they are text while the other six hold reals.
  points.columns[0].kind = points.columns[4].kind = GridColumnKind::Text;
  points.height = 10;
  table.fields = {n, points};
  return {d, cw, tof, table};
}

// Matches the initial kind of 1: only the constant-wavelength tab stays available. The value
// controls start disabled because their check boxes are still to be ticked.
void Irf_Open_State() {
  wkit::WDialogSelect(Irf_Dialog);
  wkit::WDialogTabState(Tabs, Irf_Tof_Page, FieldState::Disabled);
  wkit::WDialogTabState(Tabs, Irf_Table_Page, FieldState::Disabled);
  wkit::WDialogSelect(Irf_Cw_Page);
  // Listed by hand since Geom_Value is absent from Cw_Rows: its state depends on the geometry
  // entry as well as on the box.
  for (int f : {Jobt_List, Prof_List, Shape_Grid, Wave_Grid, Geom_List, Geom_Value, Thrg_Grid, Cthm_Field, Rkk_Field,
                Asym_Grid, Uvw_Grid})
    state(f, false);
  wkit::WGridLabelRow(Uvw_Grid, 1, "Lambda1");
  wkit::WGridLabelRow(Uvw_Grid, 2, "Lambda2");
  wkit::WDialogSelect(Irf_Tof_Page);
  for (const auto& [box, controls] : Tof_Rows)
    for (int c : controls) state(c, false);
  wkit::WDialogSelect(Irf_Table_Page);
  state(Points_Grid, false);
  wkit::WDialogSelect(Irf_Dialog);
}

// Brings the enabled states in line after one field has changed. The dialog number is needed with
// the field number because JOBT has the same numbers on two pages.
void Irf_Field_Changed(int dialog, int f) {
  if (dialog == Irf_Dialog && f == Kind) {
    int k = 0;
    wkit::WDialogSelect(Irf_Dialog);
    if (!wkit::WDialogGetInteger(Kind, k)) return;
    if (k == 0) Error_Box("Zero value is not permitted");
    else if (k >= -1 && k <= 6) pages_for(k);
  } else if (dialog == Irf_Cw_Page || dialog == Irf_Tof_Page) {
    wkit::WDialogSelect(dialog);
    for (const auto& [box, controls] : dialog == Irf_Cw_Page ? Cw_Rows : Tof_Rows) {
      // A field that is no check box matches no row here; the list fields are dealt with below.
      if (box != f) continue;
      for (int c : controls) state(c, checked(box) != 0);
    }
    if (dialog == Irf_Cw_Page) {
      if (f == Geom_Box || f == Geom_List) geometry_value_state();
      // Comes after the loop, which has just enabled the shape grid along with the profile list.
      // Entry 10, the Thompson-Cox-Hastings profile, takes no shape values, so the grid is closed
      // again.
      if ((f == Prof_List || f == Prof_Box) && checked(Prof_Box)) state(Shape_Grid, entry_of(Prof_List) != 10);
    }
  } else if (dialog == Irf_Table_Page && f == Points_Field) {
    wkit::WDialogSelect(Irf_Table_Page);
    int n = 0;
    wkit::WDialogGetInteger(Points_Field, n);
    points_state(n);
  }
  wkit::WDialogSelect(Irf_Dialog);
}

// Starts from an empty record, so a value whose box is unticked is not carried over from earlier
// contents. False means that the kind or the number of points was not accepted. Kind 0 passes with
// the title alone, and Irf_Save has to catch it.
bool Irf_Collect(IR::Irf_File_Values& v) {
  v = {};
  wkit::WDialogSelect(Irf_Dialog);
  wkit::WDialogGetString(Title, v.Title);
  if (!Get_Integer_Field(Kind, "IRESO", -1, 6, v.Kind)) return false;
  const int k = v.Kind;
  if (k == -1 || (k >= 1 && k <= 3)) {
    wkit::WDialogSelect(Irf_Cw_Page);
    // The assignment inside the condition is intended: it records the Has_ flag and tests it at
    // once. The lines below use the same form.
    if ((v.Has_Jobt = checked(Jobt_Box))) v.Jobt = entry_of(Jobt_List);
    if ((v.Has_Prof = checked(Prof_Box))) {
      const int e = entry_of(Prof_List);
      // List position and profile code differ: entry 1 (Cauchy) gives 1, entry 2 (Gaussian) gives
      // 0 and entry 10 gives 7. A position outside 1 to 13 falls back to 0.
      v.Profile = e >= 1 && e <= 13 ? Profile_Code[e - 1] : 0;
      if (e != 10) get_row(Shape_Grid, v.Shape);
    }
    if ((v.Has_Thrg = checked(Thrg_Box))) get_row(Thrg_Grid, v.Range);
    if ((v.Has_Wave = checked(Wave_Box))) get_row(Wave_Grid, v.Wave);
    if ((v.Has_Geom = checked(Geom_Box))) {
      v.Geom = entry_of(Geom_List);
      if (v.Geom == 3 || v.Geom == 4 || v.Geom == 6) v.Geom_Value = real(Geom_Value);
    }
    if ((v.Has_Cthm = checked(Cthm_Box))) v.Cthm = real(Cthm_Field);
    if ((v.Has_Rkk = checked(Rkk_Box))) v.Rkk = real(Rkk_Field);
    if ((v.Has_Asym = checked(Asym_Box))) get_row(Asym_Grid, v.Asym);
    if ((v.Has_Uvw = checked(Uvw_Box))) {
      for (int c = 1; c <= 6; ++c) v.Uvw[0][static_cast<std::size_t>(c - 1)] = cell(Uvw_Grid, c, 1);
      v.Uvw_Rows = 1;
      double x = 0;
      // The first cell of row 2 decides whether a second wavelength row exists. Plain cell() would
      // not do, as it returns 0 for an empty cell too.
      if (Get_Real_Cell(Uvw_Grid, 1, 2, x)) {
        v.Uvw_Rows = 2;
        for (int c = 1; c <= 6; ++c) {
          // The row is read up to its first empty cell; the values after it keep what the cleared
          // record held.
          if (!Get_Real_Cell(Uvw_Grid, c, 2, x)) break;
          v.Uvw[1][static_cast<std::size_t>(c - 1)] = static_cast<float>(x);
        }
      }
    }
    wkit::take_dialog_error();
  } else if (k == 4) {
    wkit::WDialogSelect(Irf_Table_Page);
    if (!Get_Integer_Field(Points_Field, "N. of Points", 0, IR::Irf_Max_Points, v.N_Points)) return false;
    for (int i = 0; i < v.N_Points; ++i) {
      // Two points share a row, and the number column is skipped: i = 0 reads row 1 from column 2,
      // i = 1 row 1 from column 6, i = 2 row 2 from column 2.
      const int row = i / 2 + 1, c0 = i % 2 == 0 ? 2 : 6;
      v.Points[static_cast<std::size_t>(i)] = {cell(Points_Grid, c0, row), cell(Points_Grid, c0 + 1, row),
                                               cell(Points_Grid, c0 + 2, row)};
    }
    wkit::take_dialog_error();
  } else if (k == 5 || k == 6) {
    wkit::WDialogSelect(Irf_Tof_Page);
    if ((v.Has_Jobt = checked(Jobt_Box))) v.Jobt = entry_of(Jobt_List);
    if ((v.Has_Twoth = checked(Twoth_Box))) v.Two_Theta_Bank = real(Twoth_Field);
    if ((v.Has_Tofrg = checked(Tofrg_Box))) get_row(Tofrg_Grid, v.Range);
    if ((v.Has_D2tof = checked(D2tof_Box))) {
      v.D2tof[0] = cell(D2tof_Grid, 1);
      // The second coefficient belongs to kind 5 only; for kind 6 a number left in that cell is
      // ignored.
      if (k == 5) v.D2tof[1] = cell(D2tof_Grid, 2);
    }
    if ((v.Has_Sigma = checked(Sigma_Box))) get_row(Sigma_Grid, v.Sigma);
    if ((v.Has_Gamma = checked(Gamma_Box))) get_row(Gamma_Grid, v.Gamma);
    if ((v.Has_D2tot = checked(D2tot_Box))) get_row(D2tot_Grid, v.D2tot);
    if ((v.Has_Alfbe = checked(Alfbe_Box))) get_row(Alfbe_Grid, v.Alfbe);
    if ((v.Has_Alfbt = checked(Alfbt_Box))) get_row(Alfbt_Grid, v.Alfbt);
    wkit::take_dialog_error();
  }
  wkit::WDialogSelect(Irf_Dialog);
  return true;
}

// The reverse of Irf_Collect: fills the page of the record's kind, with the boxes set from the
// Has_ flags. It does not switch tabs, so Irf_Load calls pages_for first. With kind 0 only the
// title and the kind are shown.
void Irf_Show(const IR::Irf_File_Values& v) {
  wkit::WDialogSelect(Irf_Dialog);
  wkit::WDialogPutString(Title, v.Title);
  wkit::WDialogPutInteger(Kind, v.Kind);
  const int k = v.Kind;
  // Ticks or clears a box and sets its controls to match, without relying on a change message to
  // do so. The page must already be selected.
  auto row = [](int box, bool on, std::initializer_list<int> controls) {
    wkit::WDialogPutCheckBox(box, on ? 1 : 0);
    for (int c : controls) state(c, on);
  };
  if (k == -1 || (k >= 1 && k <= 3)) {
    wkit::WDialogSelect(Irf_Cw_Page);
    row(Jobt_Box, v.Has_Jobt, {Jobt_List});
    if (v.Has_Jobt && v.Jobt >= 1) wkit::WDialogPutOption(Jobt_List, v.Jobt);
    row(Prof_Box, v.Has_Prof, {Prof_List, Shape_Grid});
    if (v.Has_Prof) {
      // Searches the code table backwards to find the list entry: code 7 selects entry 10. A code
      // missing from the table leaves the list as it was.
      for (int e = 1; e <= 13; ++e)
        if (Profile_Code[e - 1] == v.Profile) wkit::WDialogPutOption(Prof_List, e);
      // Undoes the enabling done by row() a few lines above, for the one profile without shape
      // values.
      if (v.Profile == 7) state(Shape_Grid, false);
      else put_row(Shape_Grid, v.Shape);
    }
    row(Wave_Box, v.Has_Wave, {Wave_Grid});
    if (v.Has_Wave) put_row(Wave_Grid, v.Wave);
    row(Thrg_Box, v.Has_Thrg, {Thrg_Grid});
    if (v.Has_Thrg) put_row(Thrg_Grid, v.Range);
    row(Geom_Box, v.Has_Geom, {Geom_List, Geom_Value});
    if (v.Has_Geom) {
      if (v.Geom >= 1) wkit::WDialogPutOption(Geom_List, v.Geom);
      Put_Real_Field(Geom_Value, v.Geom_Value, "(f10.4)");
    }
    row(Cthm_Box, v.Has_Cthm, {Cthm_Field});
    if (v.Has_Cthm) Put_Real_Field(Cthm_Field, v.Cthm, "(f10.4)");
    row(Rkk_Box, v.Has_Rkk, {Rkk_Field});
    if (v.Has_Rkk) Put_Real_Field(Rkk_Field, v.Rkk, "(f10.4)");
    row(Asym_Box, v.Has_Asym, {Asym_Grid});
    if (v.Has_Asym) put_row(Asym_Grid, v.Asym);
    row(Uvw_Box, v.Has_Uvw, {Uvw_Grid});
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 6; ++c) {
        // Unused rows are cleared, not filled with zeros, because Irf_Collect takes a number in
        // row 2 as a sign that a second row exists.
        if (r <= v.Uvw_Rows)
          Put_Real_Cell(Uvw_Grid, c, r, v.Uvw[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)],
                                 "(f12.5)");
        else wkit::WGridClearCell(Uvw_Grid, c, r);
      }
  } else if (k == 4) {
    wkit::WDialogSelect(Irf_Table_Page);
    wkit::WDialogPutInteger(Points_Field, v.N_Points);
    // Comes before the numbers are put in, as it opens the needed cells and clears those beyond
    // the last point.
    points_state(v.N_Points);
    wkit::WDialogSelect(Irf_Table_Page);
    for (int i = 0; i < v.N_Points; ++i) {
      // The same placing as in Irf_Collect, but starting at the number column: point 3 (i = 2)
      // goes to row 2, with its number in column 1 and its values in columns 2 to 4.
      const int r = i / 2 + 1, c0 = i % 2 == 0 ? 1 : 5;
      const auto& p = v.Points[static_cast<std::size_t>(i)];
      wkit::WGridPutCellString(Points_Grid, c0, r, std::to_string(i + 1));
      for (int j = 0; j < 3; ++j)
        Put_Real_Cell(Points_Grid, c0 + 1 + j, r, p[static_cast<std::size_t>(j)], "(f10.4)");
    }
  } else if (k == 5 || k == 6) {
    wkit::WDialogSelect(Irf_Tof_Page);
    row(Jobt_Box, v.Has_Jobt, {Jobt_List});
    if (v.Has_Jobt && v.Jobt >= 1) wkit::WDialogPutOption(Jobt_List, v.Jobt);
    row(Twoth_Box, v.Has_Twoth, {Twoth_Field});
    if (v.Has_Twoth) Put_Real_Field(Twoth_Field, v.Two_Theta_Bank, "(f10.4)");
    row(Tofrg_Box, v.Has_Tofrg, {Tofrg_Grid});
    if (v.Has_Tofrg) put_row(Tofrg_Grid, v.Range);
    row(D2tof_Box, v.Has_D2tof, {D2tof_Grid});
    if (v.Has_D2tof) put_row(D2tof_Grid, v.D2tof, k == 5 ? 2 : 1);
    // These arrays differ in length, so each entry carries a pointer and a count. The pointers
    // refer to v and are used only within this call.
    const std::array<std::tuple<int, int, bool, const float*, int>, 5> rows = {
        std::tuple{Sigma_Box, Sigma_Grid, v.Has_Sigma, v.Sigma.data(), 3},
        std::tuple{Gamma_Box, Gamma_Grid, v.Has_Gamma, v.Gamma.data(), 3},
        std::tuple{D2tot_Box, D2tot_Grid, v.Has_D2tot, v.D2tot.data(), 4},
        std::tuple{Alfbe_Box, Alfbe_Grid, v.Has_Alfbe, v.Alfbe.data(), 4},
        std::tuple{Alfbt_Box, Alfbt_Grid, v.Has_Alfbt, v.Alfbt.data(), 4}};
    for (const auto& [box, g, on, x, n] : rows) {
      row(box, on, {g});
      if (on)
        for (int c = 1; c <= n; ++c) Put_Real_Cell(g, c, 1, x[c - 1], "(f12.5)");
    }
  }
  wkit::take_dialog_error();
  wkit::WDialogSelect(Irf_Dialog);
}

// Takes the name without extension and adds .irf itself. Each failure is shown in a box here,
// which lets the message loop ignore the result.
bool Irf_Save(const std::string& name) {
  const std::string n = text::rtrim(name);
  if (text::ltrim(n).empty()) return Error_Box("You need introduce the name of the IRF file"), false;
  IR::Irf_File_Values v;
  if (!Irf_Collect(v)) return false;
  // Kind 0 (a file loaded without one) fills no page: saved, the file would
  // keep its title alone and lose its values.
  if (v.Kind == 0) return Error_Box("Zero value is not permitted"), false;
  std::string why;
  if (!IR::Write_Irf_File(n + ".irf", v, why)) return Error_Box(why), false;
  return true;
}

// Everything is read into a local record first, so a file that cannot be read leaves the dialog's
// present values in place.
bool Irf_Load(const std::string& name) {
  const std::string n = text::rtrim(name);
  if (text::ltrim(n).empty()) return Error_Box("You need introduce the name of the IRF file"), false;
  // A file that names no kind shows its title and kind 0, and fills no page.
  const int kind = IR::Get_Irf_Kind(n + ".irf");
  IR::Irf_File_Values v;
  std::string why;
  if (!IR::Read_Irf_File(n + ".irf", kind, v, why)) return Error_Box(why), false;
  // The page is made available before Irf_Show fills it. Kind 0 has no page of its own, so the
  // tabs stay as they were.
  if (kind != 0) pages_for(kind);
  Irf_Show(v);
  return true;
}

// Handles messages until Exit or a close request; values not saved by then are dropped with the
// dialog.
void Dialog_Irf_File() {
  if (!wkit::WDialogLoad(Irf_Dialog)) return;
  Irf_Open_State();
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.kind == wkit::MessageKind::FieldChanged) {
      // In a field message value2 is the dialog or page and value1 the field, the order
      // Irf_Field_Changed expects.
      Irf_Field_Changed(m.value2, m.value1);
      continue;
    }
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != Irf_Dialog) continue;
    wkit::WDialogSelect(Irf_Dialog);
    std::string name;
    if (m.value1 == Exit || m.value1 == 2) break;
    if (m.value1 == Browse) {
      std::string chosen;
      // The name is blanked before the selector opens, so a cancelled choice leaves it empty.
      wkit::WDialogPutString(Name, "");
      // The working folder stays: the control file is saved where it was.
      if (Select_Keeping_Folder("Name of Instrumental Resolution File|*.irf|", "Template Files for Zandrovi", chosen)) {
        // Save and Load append .irf, so the extension is cut here: abc.irf is shown as abc.
        if (const auto dot = chosen.rfind('.'); dot != std::string::npos) chosen.resize(dot);
        wkit::WDialogSelect(Irf_Dialog);
        wkit::WDialogPutString(Name, chosen);
      }
      wkit::clear_error();
    } else if (m.value1 == Save || m.value1 == Load) {
      wkit::WDialogGetString(Name, name);
      if (m.value1 == Save) Irf_Save(name);
      else Irf_Load(name);
    }
    // The handlers may return with a page selected, for instance when Irf_Collect refuses the
    // number of points.
    wkit::WDialogSelect(Irf_Dialog);
  }
  wkit::WDialogUnload(Irf_Dialog);
}

}  // namespace Ovrin
