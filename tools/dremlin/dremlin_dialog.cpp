// Input dialog 102: the program state to the fields and back.
#include <algorithm>
#include <cstdlib>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/text_helpers.h"
#include "kits/wkit/wkit.h"
#include "tools/dremlin/dremlin_window.h"

namespace Dremlin {

namespace {

using wkit::FieldState;

FieldState state_of(int s) { return s == 0 ? FieldState::Disabled : s == 1 ? FieldState::Enabled : FieldState::ReadOnly; }

// The error query: true (after the message) when a read of the group failed.
bool failed(Program_State& S, const char* message) {
  // One query covers a whole group of reads. The readers call take_dialog_error before a group, so
  // that an error left by an earlier field is not charged to this one.
  if (wkit::take_dialog_error() == wkit::DialogError::None) return false;
  TELK_Messages::Error_Message(message);
  S.status = 1;
  return true;
}
// Returns true on purpose, so that a reader can show the message, set the status and leave with
// false in one statement: `return !refuse(...)`.
bool refuse(Program_State& S, const std::string& message) {
  TELK_Messages::Error_Message(message);
  S.status = 1;
  return true;
}

// v is overwritten even when the read fails. The callers here ignore the result and call failed()
// after the group, so v must not be used before that query.
bool get_real(int field, float& v) {
  double d = 0;
  const bool ok = wkit::WDialogGetReal(field, d);
  v = static_cast<float>(d);
  return ok;
}
bool cell_real(int grid, int column, float& v) {
  double d = 0;
  const bool ok = wkit::WGridGetCellReal(grid, column, 1, d);
  v = static_cast<float>(d);
  return ok;
}

// Only the first n rows can be edited. The others, up to `shown`, merely pad the grid: n = 2 with
// shown = 5 enables rows 1 and 2 and makes 3 to 5 read-only. The seven columns are label, symbol,
// x, y, z, Biso and occupancy.
void atom_rows(int n, int shown) {
  wkit::WGridRows(1034, shown);
  for (int r = 1; r <= shown; ++r)
    for (int c = 1; c <= 7; ++c) wkit::WGridStateCell(1034, c, r, r <= n ? FieldState::Enabled : FieldState::ReadOnly);
}

// A field cleared; a grid cleared cell by cell.
void clear_field(int id) {
  // A negative column count marks a field that is not a grid, which is cleared in one call.
  const int columns = wkit::WInfoGrid(id, wkit::GridInfo::Columns);
  if (columns < 0) {
    wkit::WDialogClearField(id);
    return;
  }
  const int rows = wkit::WInfoGrid(id, wkit::GridInfo::Rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) wkit::WGridClearCell(id, c, r);
}

// Steps 1-4: title, space group, cell, supercell and atoms.
bool read_structure(Program_State& S) {
  wkit::take_dialog_error();
  std::string symbol;
  wkit::WDialogGetString(1002, S.conditions.Title);
  S.conditions.Title = text::strip(S.conditions.Title).substr(0, 140);
  wkit::WDialogGetString(1013, symbol);
  // The symmetry module reports through a global flag, so it is reset before the call whose
  // outcome is tested below.
  TELK_Crystallographic_Symmetry::Init_Err_Symm();
  TELK_Crystallographic_Symmetry::Set_SpaceGroup(text::strip(symbol).substr(0, 40), S.space_group);
  if (TELK_Crystallographic_Symmetry::Symm_Error_Flag) return !refuse(S, TELK_Crystallographic_Symmetry::Symm_Error_Text);
  if (text::strip(symbol).empty()) return !refuse(S, "No space group was given!");
  // Errors from the two string reads above are dropped here, or the cell message would be shown
  // for them.
  wkit::take_dialog_error();
  TELK_Atoms::Vec3 len{}, ang{};
  // The grid has one row: columns 1 to 3 hold the lengths and 4 to 6 the angles.
  for (int i = 0; i < 3; ++i) cell_real(1004, i + 1, len[i]), cell_real(1004, i + 4, ang[i]);
  if (failed(S, "Problems reading cell parameters!")) return false;
  TELK_Crystal_Metrics::Init_Err_Crys();
  TELK_Crystal_Metrics::Set_Crystal_Cell(len, ang, S.cell);
  if (TELK_Crystal_Metrics::Crys_Err_Flag) return !refuse(S, TELK_Crystal_Metrics::Crys_Err_Text);
  // Written as !(x > 0) so that a NaN is refused too. The volume is tested besides the ranges
  // because angles can each be in range and still enclose no cell, as 30, 30 and 90 do.
  for (int i = 0; i < 3; ++i)
    if (!(len[i] > 0) || !(ang[i] > 0) || !(ang[i] < 180) || !(S.cell.Cell_Vol > 0))
      return !refuse(S, "The cell parameters are not usable (lengths must be positive, angles between 0 and 180)");
  int on = 0;
  wkit::WDialogGetCheckBox(1037, on);
  S.supercell_flag = on != 0;
  // With the box unchecked the distortion and dimensions are not read and keep their earlier
  // values in the state. The range of the dimensions is left to Condition_Problem, called at the
  // end of read_conditions.
  if (S.supercell_flag) {
    wkit::take_dialog_error();
    get_real(1031, S.random_distortion);
    if (failed(S, "Problem reading Random distortion parameter!")) return false;
    for (int i = 0; i < 3; ++i) wkit::WGridGetCellInteger(1028, i + 1, 1, S.supercell[i]);
    if (failed(S, "Problem reading the Habrinel dimensions!")) return false;
  }
  int n = 0;
  wkit::WDialogGetInteger(1033, n);
  if (n <= 0) return !refuse(S, "No atoms was defined!");
  // The list is allocated anew, so atoms that came from a file are replaced by the grid's rows,
  // and fields the grid lacks, such as anisotropic terms, go back to the allocator's values.
  TELK_Atoms::Allocate_Atom_List(n, S.atoms);
  for (int i = 0; i < n; ++i) {
    wkit::take_dialog_error();
    std::string label, chem;
    TELK_Atoms::Vec3 x{};
    double v[5] = {};
    wkit::WGridGetCellString(1034, 1, i + 1, label);
    wkit::WGridGetCellString(1034, 2, i + 1, chem);
    // Columns 3 to 7 land in v as x, y, z, Biso and occupancy.
    for (int c = 0; c < 5; ++c) wkit::WGridGetCellReal(1034, c + 3, i + 1, v[c]);
    if (failed(S, "Problem reading atoms parameters!")) return false;
    for (int k = 0; k < 3; ++k) x[k] = static_cast<float>(v[k]);
    S.atoms.Atoms[i] = Dialog_Atom(text::strip(label), text::strip(chem), x, static_cast<float>(v[3]), static_cast<float>(v[4]));
  }
  S.atoms.Natoms = n;
  return true;
}

// Steps 5-13: the instrumental values, directory and output file.
bool read_conditions(Program_State& S) {
  auto& C = S.conditions;
  wkit::take_dialog_error();
  get_real(1017, C.Lambda);
  if (failed(S, "Problem reading wavelength value!")) return false;
  int selected = 0;
  wkit::WDialogGetRadioButton(1014, selected);
  // Button 1015 stands for neutrons (Job 1); its partner 1014 gives Job 0, X-rays.
  C.Job = selected == 1015 ? 1 : 0;
  wkit::take_dialog_error();
  cell_real(1018, 1, C.U), cell_real(1018, 2, C.V), cell_real(1018, 3, C.W), cell_real(1018, 4, C.X);
  if (failed(S, "Problem reading UVW, X parameters!")) return false;
  cell_real(1019, 1, C.Thmin), cell_real(1019, 2, C.Step), cell_real(1019, 3, C.Thmax);
  if (failed(S, "Problem reading Thmin, Step, Thmax parameters!")) return false;
  // The test avoids a division by zero. A wavelength that is not positive gets 0 here and is
  // refused by Condition_Problem below.
  C.Stlmax = C.Lambda > 0 ? Stlmax_Of(C.Thmax, C.Lambda) : 0.0f;
  get_real(1023, C.Bkg);
  if (failed(S, "Problem reading Background level!")) return false;
  get_real(1038, C.Ls), get_real(1039, C.Gs);
  if (failed(S, "Problem reading Lorentzian/Gaussian size parameter!")) return false;
  wkit::WDialogGetString(1042, S.work_directory);
  S.work_directory = text::strip(S.work_directory);
  // File names are relative, so this change decides where later files are written. A blank field
  // keeps the current directory.
  if (!S.work_directory.empty()) wkit::IOsDirChange(S.work_directory);
  wkit::clear_error();
  wkit::WDialogGetString(1045, S.output_file);
  S.output_file = text::strip(S.output_file).substr(0, 80);
  // A blank field takes its name from the code: "abc" gives "abc_dremlin", then "abc_dremlin.dat".
  // A name that already contains ".dat" is left as it is.
  if (S.output_file.empty()) S.output_file = S.code + "_dremlin";
  if (S.output_file.find(".dat") == std::string::npos) S.output_file += ".dat";
  int on = 0;
  if (S.supercell_flag) {
    wkit::WDialogGetCheckBox(1036, on);
    S.atom_list_flag = on == 1;
  }
  wkit::WDialogGetCheckBox(1046, on);
  S.reflection_list_flag = on == 1;
  // Checked last, because the test compares values with each other and needs both the structure
  // and the conditions in the state.
  if (const auto problem = Condition_Problem(S)) return !refuse(S, *problem);
  return true;
}

}  // namespace

// The same s drives the menu items and the fields. The distortion, the dimensions and the atom
// grid are disabled whatever s is, since they depend on the supercell box and the atom count;
// Fill_Dialog and Field_Changed enable them afterwards.
void Set_Input_State(Program_State&, int s) {
  for (int id : {Cmd_Close, Cmd_Save, Cmd_Save_As, Cmd_Print, Cmd_Calculate})
    wkit::WMenuSetState(id, wkit::MenuState::Enabled, s);
  wkit::WDialogSelect(Input_Dialog);
  for (int id : {1002, 1013, 1004, 1037, 1033, 1017, 1014, 1015, 1018, 1019, 1023, 1038, 1039, 1042, 1044, 1045, 1036, 1046})
    wkit::WDialogFieldState(id, state_of(s));
  for (int id : {1031, 1028, 1034}) wkit::WDialogFieldState(id, FieldState::Disabled);
}

// The outcome is in S.status. The conditions are read only after the structure was accepted, so
// the user sees one message at a time. After a failure the state may already hold some of the new
// values.
void Read_Dialog(Program_State& S) {
  S.status = 0;
  wkit::WDialogSelect(Input_Dialog);
  if (read_structure(S)) read_conditions(S);
}

void Fill_Dialog(Program_State& S) {
  // Must come first: it sets the general field states, which the supercell and atom settings below
  // then override.
  Set_Input_State(S, 1);
  const auto& C = S.conditions;
  wkit::WDialogPutString(1002, C.Title);
  wkit::WDialogPutString(1013, text::strip(S.space_group.HM_Symbol).substr(0, 20));
  for (int i = 0; i < 3; ++i) {
    wkit::WGridPutCellReal(1004, i + 1, 1, S.cell.Cell_Len[i], "(f14.5)");
    wkit::WGridPutCellReal(1004, i + 4, 1, S.cell.Cell_Ang[i], "(f8.3)");
  }
  const auto super_state = S.supercell_flag ? FieldState::Enabled : FieldState::Disabled;
  wkit::WDialogPutCheckBox(1037, S.supercell_flag ? 1 : 0);
  for (int id : {1031, 1028, 1036}) wkit::WDialogFieldState(id, super_state);
  if (S.supercell_flag) {
    wkit::WDialogPutReal(1031, S.random_distortion, "(f10.2)");
    for (int i = 0; i < 3; ++i) wkit::WGridPutCellInteger(1028, i + 1, 1, S.supercell[i]);
  }
  const int n = S.atoms.Natoms;
  wkit::WDialogPutInteger(1033, n);
  // At least five rows are shown, so three atoms leave two read-only rows beneath them.
  wkit::WGridRows(1034, std::max(5, n));
  if (n > 0) {
    wkit::WDialogFieldState(1034, FieldState::Enabled);
    atom_rows(n, std::max(5, n));
    for (int i = 0; i < n; ++i) {
      const auto& a = S.atoms.Atoms[i];
      wkit::WGridPutCellString(1034, 1, i + 1, text::strip(a.Label));
      wkit::WGridPutCellString(1034, 2, i + 1, text::strip(a.Chem_Symbol));
      for (int k = 0; k < 3; ++k) wkit::WGridPutCellReal(1034, k + 3, i + 1, a.Coord[k], "(f10.4)");
      wkit::WGridPutCellReal(1034, 6, i + 1, a.Biso, "(f12.4)");
      wkit::WGridPutCellReal(1034, 7, i + 1, a.Occ, "(f10.5)");
    }
  } else {
    wkit::WDialogFieldState(1034, FieldState::Disabled);
  }
  wkit::WDialogPutReal(1017, C.Lambda, "(f12.5)");
  wkit::WDialogPutRadioButton(C.Job != 0 ? 1015 : 1014);
  const float uvwx[4] = {C.U, C.V, C.W, C.X};
  for (int i = 0; i < 4; ++i) wkit::WGridPutCellReal(1018, i + 1, 1, uvwx[i], "(f10.5)");
  wkit::WGridPutCellReal(1019, 1, 1, C.Thmin, "(f12.2)");
  wkit::WGridPutCellReal(1019, 2, 1, C.Step, "(f12.4)");
  wkit::WGridPutCellReal(1019, 3, 1, C.Thmax, "(f12.2)");
  wkit::WDialogPutReal(1023, C.Bkg, "(f12.3)");
  wkit::WDialogPutReal(1038, C.Ls, "(f12.3)");
  wkit::WDialogPutReal(1039, C.Gs, "(f12.3)");
  // The field shows the directory the program is really in, whatever the state held before.
  S.work_directory = wkit::IOsDirName();
  wkit::WDialogPutString(1042, S.work_directory);
  if (!text::strip(S.output_file).empty())
    wkit::WDialogPutString(1045, S.output_file);
  else if (!text::strip(S.code).empty())
    wkit::WDialogPutString(1045, S.code + "_dremlin.dat");
  wkit::WDialogPutCheckBox(1036, S.atom_list_flag ? 1 : 0);
  wkit::WDialogPutCheckBox(1046, S.reflection_list_flag ? 1 : 0);
  // Errors raised while filling are discarded so that the next read does not report them.
  wkit::take_dialog_error();
}

void New_Input(Program_State& S) {
  Set_Defaults(S);
  // Set_Defaults leaves the carried lines alone. Without this, lines of the previous file would be
  // written into the new one at the next save.
  S.source_lines.clear();
  S.source_file.clear();
  Set_Input_State(S, 1);
  for (int id : {1002, 1013, 1004}) clear_field(id);
  wkit::WDialogPutCheckBox(1037, 0);
  for (int i = 1; i <= 3; ++i) wkit::WGridPutCellInteger(1028, i, 1, 1);
  clear_field(1031);
  wkit::WDialogPutInteger(1033, 0);
  clear_field(1034);
  wkit::WDialogFieldState(1034, FieldState::Disabled);
  clear_field(1017);
  wkit::WDialogPutRadioButton(1014);
  for (int id : {1018, 1019, 1023, 1038, 1039}) clear_field(id);
  wkit::WDialogPutString(1042, wkit::IOsDirName());
  clear_field(1045);
  wkit::WDialogPutCheckBox(1036, 0);
  wkit::WDialogPutCheckBox(1046, 0);
  wkit::take_dialog_error();
}

// Mainly adjusts which fields can be edited. Only the two list flags go straight into the state;
// the other values wait for Read_Dialog.
void Field_Changed(Program_State& S, int field) {
  wkit::WDialogSelect(Input_Dialog);
  int v = 0;
  switch (field) {
    case 1037:
      wkit::WDialogGetCheckBox(1037, v);
      for (int id : {1031, 1028, 1036}) wkit::WDialogFieldState(id, v != 0 ? FieldState::Enabled : FieldState::Disabled);
      break;
    case 1033:
      wkit::WDialogGetInteger(1033, v);
      if (v != 0) {
        wkit::WDialogFieldState(1034, FieldState::Enabled);
        atom_rows(v, std::max(9, v));
      } else {
        wkit::WDialogFieldState(1034, FieldState::Disabled);
      }
      break;
    case 1036:
      wkit::WDialogGetCheckBox(1036, v);
      S.atom_list_flag = v == 1;
      break;
    case 1046:
      wkit::WDialogGetCheckBox(1046, v);
      S.reflection_list_flag = v == 1;
      break;
    default:
      break;
  }
  wkit::take_dialog_error();
}

void Browse_Work_Dir(Program_State& S) {
  S.work_directory = wkit::IOsDirName();
  std::string dir = S.work_directory;
  // `dir` is a copy, so a cancelled selection leaves the current directory in the state. The
  // chosen one takes effect when read_conditions reads the field.
  if (wkit::WSelectDir(wkit::SelectOption::None, dir, "Selecting Work Directory for Dremlin")) S.work_directory = dir;
  wkit::WDialogSelect(Input_Dialog);
  wkit::WDialogPutString(1042, S.work_directory);
}

}  // namespace Dremlin
