/*
 * Shows the annealing settings of the model in one dialog and writes them back on OK.
 * Dialog_SA_Options loads the dialog, calls SA_Options_Fill once and then passes each field change
 * to SA_Options_Field_Changed and OK to SA_Options_Store. The Ranges table serves both sides,
 * setting the spinner limits when filling and checking the numbers when storing. Every number is
 * checked before the first one is written, so a refused field leaves the model as it was and the
 * dialog open.
 */
#include "editor/sections/sa_options_dialog.h"

#include <string>
#include <tuple>

#include "editor/sections/field_checks.h"
#include "editor/sections/general_dialog.h"
#include "kits/wkit/wkit_dialogs.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Algorithm = 1220, Start_Config = 1223, T_Ini = 1221, Cooling = 1285, Max_Temps = 1224,
              Accept_Field = 1225, Accept_Label = 1009, Cycles = 1226, Excluded_Cycles = 1227, Solutions = 1217,
              Reflections = 1218, Auto_Scale = 1219, Swap_Box = 1228, Swap_Cycles = 1229, Seed = 1029,
              Switch_Count = 1230, Switch_Grid = 1231;
// The model holds twelve switch flags: the count is limited to them.
constexpr int Max_Switches = 12;

// Both texts belong to the same label and threshold field: the first goes with list entry 1, the
// second with the two Corana entries.
const char* const Percentage_Label = "Percentage of accepted configurations for convergence:";
const char* const Step_Label = "Lowest admissible average step for convergence:";

// List 1220 entries and NAlgor, both ways.
constexpr int Algorithm_Of_Entry[] = {2, 0, 1};

// The limits of one spinner and the name handed to Get_Integer_Field with them, kept together so
// that the spinner and the check on OK agree.
struct Integer_Range {
  int field, min, max;
  const char* name;
};
// A spinner added here gets its range and its check without further code, but SA_Options_Store
// must still copy its value into the model.
constexpr Integer_Range Ranges[] = {{Max_Temps, 0, 10000, "Max. number of tested Temperatures"},
                                    {Cycles, 0, 10000, "Number of Montecarlo cycles per Temperature"},
                                    {Excluded_Cycles, 0, 1000, "Number of Montecarlo cycles excluded"},
                                    {Solutions, 1, 1000, "Number of select best solutions"},
                                    {Reflections, 0, 10000, "Number of reflections"},
                                    {Swap_Cycles, 0, 10000, "Interchange of atoms each"},
                                    {Seed, 0, 1000000, "Seed for Random number Generator"},
                                    {Switch_Count, 0, Max_Switches, "Number of coefficients to be switched"}};

// Ticks come from the flags in the model, not from the grid as it stands. count must not exceed
// Max_Switches, since it indexes Real_Imag_Coef directly.
void show_switch_grid(const Editor_State& E, int count) {
  wkit::WGridRows(Switch_Grid, count);
  for (int n = 1; n <= count; ++n) {
    wkit::WGridLabelRow(Switch_Grid, n, "Coefficient #" + std::to_string(n));
    wkit::WGridPutCellCheckBox(Switch_Grid, 1, n, E.Model.Real_Imag_Coef[static_cast<std::size_t>(n - 1)] != 0 ? 1 : 0);
  }
}

}  // namespace

void SA_Options_Fill(const Editor_State& E) {
  const auto& m = E.Model;
  wkit::WDialogColour(Switch_Count, -1, 65535);
  // The ranges are set before any value is put, so that the values below meet the limits of this
  // table.
  for (const auto& r : Ranges) wkit::WDialogRangeInteger(r.field, r.min, r.max);
  // Start from the switched-off state; the interchange cycles are enabled below when the model
  // uses them.
  wkit::WDialogFieldState(Swap_Cycles, FieldState::Disabled);
  wkit::WDialogFieldState(Switch_Grid, FieldState::Disabled);
  // Searches the table backwards from NAlgor to its entry. A value outside 0 to 2 matches nothing
  // and leaves the list at the starting entry of the dialog table.
  for (int e = 1; e <= 3; ++e)
    if (Algorithm_Of_Entry[e - 1] == m.NAlgor) {
      wkit::WDialogPutOption(Algorithm, e);
      if (e != 1) wkit::WDialogPutString(Accept_Label, Step_Label);
    }
  // The list runs opposite to the flag: 0 is entry 2, the random start, and 1 is entry 1, the
  // user's own. Other values leave the list alone.
  if (m.InitConf == 0) wkit::WDialogPutOption(Start_Config, 2);
  if (m.InitConf == 1) wkit::WDialogPutOption(Start_Config, 1);
  // ISwap is a switch and a number in one: 0 means no interchange, any other value is the number
  // of cycles shown next to the ticked box.
  if (m.ISwap != 0) {
    wkit::WDialogPutCheckBox(Swap_Box, 1);
    wkit::WDialogFieldState(Swap_Cycles, FieldState::Enabled);
    wkit::WDialogPutInteger(Swap_Cycles, m.ISwap);
  }
  wkit::WDialogPutInteger(Solutions, m.Nsolu);
  wkit::WDialogPutInteger(Reflections, m.Num_Ref);
  if (m.Nscalef != 0) wkit::WDialogPutCheckBox(Auto_Scale, 1);
  Put_Real_Field(T_Ini, m.T_ini, "(f8.3)");
  Put_Real_Field(Cooling, m.Anneal, "(f8.3)");
  wkit::WDialogPutInteger(Max_Temps, m.NumTemps);
  wkit::WDialogPutInteger(Cycles, m.NCyclM);
  Put_Real_Field(Accept_Field, m.Accept, "(f8.3)");
  wkit::WDialogPutInteger(Excluded_Cycles, m.NumThCyc);
  // A seed of 0 or less is not shown; the spinner then keeps the 0 it starts with.
  if (m.Seed_Random[0] > 0) wkit::WDialogPutInteger(Seed, m.Seed_Random[0]);
  if (m.Var_Real_Imag != 0) {
    wkit::WDialogPutInteger(Switch_Count, m.Var_Real_Imag);
    show_switch_grid(E, m.Var_Real_Imag);
  }
  wkit::take_dialog_error();  // a stored value outside a spinner's range leaves
                              // the spinner's own
}

namespace {

// Gives 0 when the menu reports no entry, which SA_Options_Store takes as leave the model's value
// alone.
int entry_of(int field) {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}

// The fields of the model this dialog edits, to tell a change.
auto edited(const Run_Model::Control_File_Model& m) {
  return std::tuple(m.NAlgor, m.InitConf, m.ISwap, m.Num_Ref, m.Nscalef, m.Nsolu, m.T_ini, m.Anneal, m.NumTemps,
                    m.NCyclM, m.Accept, m.NumThCyc, m.Seed_Random, m.Var_Real_Imag, m.Real_Imag_Coef);
}

}  // namespace

bool SA_Options_Store(Editor_State& E) {
  double t_ini = 0, anneal = 0, accept = 0;
  // The tests stop at the first field refused, so the user deals with one field at a time. The
  // cooling rate must lie between 0 and 1, the other two between 0 and a million.
  if (!Get_Real_Field(T_Ini, "Starting Temperature", 0, 1e6, t_ini) ||
      !Get_Real_Field(Cooling, "Cooling rate", 0, 1, anneal) ||
      !Get_Real_Field(Accept_Field, "The convergence threshold", 0, 1e6, accept))
    return false;
  // Runs parallel to Ranges: v[i] is the number read for Ranges[i].
  int v[std::size(Ranges)] = {};
  for (std::size_t i = 0; i < std::size(Ranges); ++i)
    if (!Get_Integer_Field(Ranges[i].field, Ranges[i].name, Ranges[i].min, Ranges[i].max, v[i])) return false;
  // Finds a number by field id, so the order of Ranges can change without touching the assignments
  // below. An id that is not in the table gives 0.
  const auto value = [&v](int field) {
    for (std::size_t i = 0; i < std::size(Ranges); ++i)
      if (Ranges[i].field == field) return v[i];
    return 0;
  };
  auto& m = E.Model;
  // Must be taken before the first assignment below, as it is what the final comparison is made
  // against.
  const auto before = edited(m);
  const int algorithm = entry_of(Algorithm), start = entry_of(Start_Config);
  if (algorithm >= 1 && algorithm <= 3) m.NAlgor = Algorithm_Of_Entry[algorithm - 1];
  if (start == 1 || start == 2) m.InitConf = start == 1 ? 1 : 0;
  int swap = 0, scale = 0;
  wkit::WDialogGetCheckBox(Swap_Box, swap);
  // Without the tick the spinner's number is ignored and 0 is stored. A ticked box with 0 cycles
  // also stores 0, and so comes back unticked.
  m.ISwap = swap ? value(Swap_Cycles) : 0;
  m.Num_Ref = value(Reflections);
  wkit::WDialogGetCheckBox(Auto_Scale, scale);
  m.Nscalef = scale ? 1 : 0;
  m.Nsolu = value(Solutions);
  m.T_ini = static_cast<float>(t_ini);
  m.Anneal = static_cast<float>(anneal);
  m.NumTemps = value(Max_Temps);
  m.NCyclM = value(Cycles);
  m.Accept = static_cast<float>(accept);
  m.NumThCyc = value(Excluded_Cycles);
  // One number is entered but the model holds several seeds: each gets the same value, and
  // SA_Options_Fill shows the first.
  m.Seed_Random.fill(value(Seed));
  if (const int count = value(Switch_Count); count != 0) {
    m.Var_Real_Imag = count;
    for (int n = 1; n <= count; ++n) {
      int on = 0;
      wkit::WGridGetCellCheckBox(Switch_Grid, 1, n, on);
      m.Real_Imag_Coef[static_cast<std::size_t>(n - 1)] = on ? 1 : 0;
    }
  }
  // An OK that alters nothing leaves the flag as it was, so it does not mark the model as changed.
  if (edited(m) != before) E.Changed = true;
  return true;
}

// Keeps dependent fields in step while the dialog is open and writes nothing to the model; other
// fields need no answer.
void SA_Options_Field_Changed(const Editor_State& E, int field) {
  if (field == Swap_Box) {
    int on = 0;
    wkit::WDialogGetCheckBox(Swap_Box, on);
    wkit::WDialogFieldState(Swap_Cycles, on ? FieldState::Enabled : FieldState::Disabled);
  } else if (field == Algorithm) {
    wkit::WDialogPutString(Accept_Label, entry_of(Algorithm) == 1 ? Percentage_Label : Step_Label);
  } else if (field == Switch_Count) {
    int count = 0;
    wkit::WDialogGetInteger(Switch_Count, count);
    wkit::WDialogFieldState(Switch_Grid, count == 0 ? FieldState::Disabled : FieldState::Enabled);
    // Rows are built for a count above 0 alone; at 0 the grid is merely disabled and keeps its
    // rows.
    if (count > 0) show_switch_grid(E, count);
  }
}

namespace {

// The initial text is what the user sees where SA_Options_Fill puts nothing, as with a seed that
// is not positive.
DialogField spinner(int id, const std::string& caption, int group, const char* initial = "0") {
  DialogField f = dialog_field(id, FieldKind::Spinner, caption, group);
  f.value = initial;
  return f;
}

}  // namespace

void Dialog_SA_Options(Editor_State& E) {
  if (!wkit::WDialogLoad(SA_Options_Dialog)) return;
  SA_Options_Fill(E);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // Closing the window ends the loop like Cancel, with nothing stored. This test comes first
    // because the next line skips messages that do not name this dialog.
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.value2 != SA_Options_Dialog) continue;
    if (m.kind == wkit::MessageKind::FieldChanged) {
      SA_Options_Field_Changed(E, m.value1);
    } else if (m.kind == wkit::MessageKind::PushButton) {
      // Button 2 leaves at once. For button 1 the store runs inside the condition, and its false
      // result keeps the loop going so that the refused field can be corrected.
      if (m.value1 == 2 || (m.value1 == 1 && SA_Options_Store(E))) break;
      wkit::WDialogSelect(SA_Options_Dialog);
    }
  }
  wkit::WDialogUnload(SA_Options_Dialog);
  // The dialog was opened on top of the general one, which must be the selected dialog again for
  // its own field calls to reach it.
  wkit::WDialogSelect(General_Dialog);
}

wkit::DialogTable SA_Options_Table() {
  wkit::DialogTable t;
  t.resource = SA_Options_Dialog;
  t.title = "Simulated Annealing Options";
  t.help = "dialog_simann.htm";
  t.groups = {{1050, "General Conditions for Simulated Annealing"}, {1015, "Magnetic Structures"}};
  DialogField algorithm = dialog_field(Algorithm, FieldKind::OptionList, "Algorithm:", 1050);
  // The order of these texts is fixed by Algorithm_Of_Entry, and the first must stay the one that
  // goes with Percentage_Label.
  algorithm.options = {"Conventional Algorithm with Fixed Steps",
                       "Corana Algorithm using the whole interval as initial "
                       "step (Adaptative Steps)",
                       "Corana Algorithm using the interval given by the user "
                       "as initial step (Adaptative Steps)"};
  algorithm.value = "1";
  DialogField start = dialog_field(Start_Config, FieldKind::OptionList, "Initial Configuration:", 1050);
  // Entry 1 is stored as InitConf 1 and entry 2 as 0, so swapping the texts would reverse the
  // meaning of the setting.
  start.options = {"Initial configuration is given by user", "Random configuration"};
  start.value = "1";
  DialogField t_ini = dialog_field(T_Ini, FieldKind::Real, "Starting Temperature:", 1050);
  t_ini.value = "10.000";
  DialogField cooling = dialog_field(Cooling, FieldKind::Real, "Cooling rate:", 1050);
  cooling.value = "0.90000";
  // Has no caption of its own: the label Accept_Label stands in front of it, because its text
  // changes with the algorithm.
  DialogField accept = dialog_field(Accept_Field, FieldKind::Real, "", 1050, true);
  accept.value = "0.0000";
  DialogField grid = dialog_field(Switch_Grid, FieldKind::Grid, "", 1015);
  grid.columns = {{wkit::GridColumnKind::CheckBox, "Switch", 8, {}}};
  // Starts without rows; show_switch_grid sets them from the count, up to the twelve flags of the
  // model.
  grid.rows = 0;
  grid.max_rows = Max_Switches;
  grid.height = 6;
  t.fields = {algorithm,
              start,
              t_ini,
              cooling,
              spinner(Max_Temps, "Max. number of tested Temperatures:", 1050, "40"),
              dialog_field(Accept_Label, FieldKind::Label, Percentage_Label, 1050),
              accept,
              spinner(Cycles,
                      "Number of Montecarlo cycles per Temperature: (>10-20 times the "
                      "number of free parameters)",
                      1050),
              spinner(Excluded_Cycles, "Number of Montecarlo cycles excluded from average calculations:", 1050),
              spinner(Solutions, "Number of select best solutions (lower R-factor):", 1050, "5"),
              spinner(Reflections, "Number of reflections to be used in the current run:", 1050),
              dialog_field(Auto_Scale, FieldKind::CheckBox, "Scale factor calculated automatically", 1050),
              dialog_field(Swap_Box, FieldKind::CheckBox, "Allow interchange of atoms in S.A. Algorithm each", 1050),
              spinner(Swap_Cycles, "", 1050),
              dialog_field(1232, FieldKind::Label, "Montecarlo cycles", 1050, true),
              spinner(Seed, "Seed for Random number Generator (Optional):", 1050),
              spinner(Switch_Count,
                      "Number of coefficients to be switched between real or pure "
                      "imaginary:",
                      1015),
              dialog_field(1233, FieldKind::Label,
                    "(Useful only when basis functions of Irreducible representations "
                    "are used)",
                    1015),
              grid,
              dialog_field(1, FieldKind::PushButton, "OK", 0),
              dialog_field(2, FieldKind::PushButton, "Cancel", 0)};
  return t;
}

}  // namespace Ovrin
