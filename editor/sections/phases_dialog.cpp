/*
 * Shows the model's phases one at a time and edits them through the steps of Phases_Steps, which
 * Dialog_Phases drives from its message loop. Open fills the dialog, then the loop hands changed
 * fields to Field_Changed and pushed buttons to Button, whose true result ends the dialog. The
 * phase on show is `current`, from 1 to Nph, or 0 when the model has none, and the greying of the
 * navigation buttons follows it. Add and Delete write to the model directly, while the typed
 * fields reach it through store(). The field calls name no dialog, so this one has to be selected
 * again after another box has been open.
 */
#include "editor/sections/phases_dialog.h"

#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/sections/contribution_dialog.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/symmetry_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "main/model/pcr_defaults.h"
#include "main/model/phase_edits.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Name = 1239, Kind = 1270, Coefficient = 1268, Automatic = 1205, By_User = 1206, Contribution = 1283,
              Symmetry = 1232, First = 1136, Previous = 1137, Add = 1138, Delete = 1139, Next = 1140, Last = 1141;

// One entry of the calculation list. Its position in Kinds is its list number less one, so
// reordering the table changes what a chosen entry stores.
struct Phase_Kind {
  const char* text;
  int jbt;
};
// List 1270, entry n (from 1) and Jbt, both ways.
constexpr Phase_Kind Kinds[] = {
    {"Structural Model (Rietveld Method)", 0},
    {"Magnetic Phase (Rietveld Method)", 1},
    {"Magnetic Phase with magnetic moments in spherical mode (Rietveld Method)", -1},
    {"Profile Matching with constant scale factor", 2},
    {"Profile Matching with constant scale factor using CODFILn.HKL external file", -2},
    {"Profile Matching with constant relative intensities", 3},
    {"Profile Matching with constant relative intensities using CODFILn.HKL external file", -3},
    {"Intensities of nuclear reflections are calculated using Rigid Body", 4},
    {"Intensities of magnetic reflections are calculated using conical magnetic structures in real space", 5},
    {"Nuclear and Magnetic phase", 10},
    {"Nuclear and Magnetic phase using spherical components", -10},
    {"Commensurate modulated crystal structure", 15},
    {"Commensurate modulated structure with spherical components for magnetic contribution", -15}};

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
void states(std::initializer_list<int> fields, bool on) {
  for (int f : fields) state(f, on);
}
// Gives the list entry for a Jbt, counted from 1, or 0 when the list lacks it: 2 gives entry 4, -2
// gives entry 5, and 7 gives 0.
int entry_of_kind(int jbt) {
  for (int e = 1; e <= static_cast<int>(std::size(Kinds)); ++e)
    if (Kinds[e - 1].jbt == jbt) return e;
  return 0;
}
int list_entry() {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(Kind, entry, text);
  return entry;
}
// The radio group is asked through one of its buttons and answers with the number of the button
// that is set.
bool automatic() {
  int id = 0;
  wkit::WDialogGetRadioButton(Automatic, id);
  return id == Automatic;
}
// One phase and one pattern: the phase contributes to the pattern.
void lone_contribution(Editor_State& E) {
  // With one phase and one pattern the flag has just one sensible value, so it is forced to 1. The
  // model counts as changed only if the flag held something else.
  auto& m = E.Model;
  if (m.Nph != 1 || m.Npatt != 1) return;
  auto& flag = m.In_Pattern(1, 1).Phase_Contrib;
  if (flag != 1) E.Changed = true;
  flag = 1;
}

}  // namespace

// Puts phase n in the fields but leaves `current`, the radio buttons and the navigation buttons to
// the caller. shown_entry keeps the list entry, and a negative value marks a Jbt the list lacks:
// if the list stayed on entry 4 it becomes -4, and store() then takes entry 4 as no choice made.
void Phases_Steps::show(int n) {
  auto& m = E.Model;
  wkit::WDialogTitle("Phase Information: Phase " + std::to_string(n));
  wkit::WDialogPutString(Name, text::rtrim(m.Phase(n).Phase_Name));
  shown_entry = entry_of_kind(m.Phase(n).Jbt);
  if (shown_entry >= 1)
    wkit::WDialogPutOption(Kind, shown_entry);
  else
    shown_entry = -list_entry();  // a kind the list lacks: what the list kept
  // The mode is read from the radio buttons, not from the phase, so they must be set before this
  // runs.
  if (automatic()) {
    Put_Real_Field(Coefficient, 0, "(f8.2)");
    state(Coefficient, false);
  } else {
    state(Coefficient, true);
    Put_Real_Field(Coefficient, m.Phase(n).ATZ, "(f8.2)");
  }
}

void Phases_Steps::Open() {
  auto& m = E.Model;
  Colour_Navigation_Labels();
  wkit::WDialogRangeReal(Coefficient, 0, 1e15);
  // An empty model leaves Add as the way forward. The fields greyed here are enabled again by
  // add() when it makes phase 1.
  if (m.Nph == 0) {
    current = 0;
    states({First, Previous, Delete, Next, Last, Contribution, Symmetry, Name, Kind}, false);
    wkit::WDialogPutRadioButton(By_User);
    Put_Real_Field(Coefficient, 0, "(f8.2)");
  } else {
    current = 1;
    states({First, Previous}, false);
    if (m.Nph == 1) states({Next, Last}, false);
    // A coefficient within 0.001 of zero, such as 0.0005, counts as automatic. The button is set
    // before show(1), which reads it to decide whether the coefficient can be edited.
    wkit::WDialogPutRadioButton(std::abs(m.Phase(1).ATZ) <= 0.001f ? Automatic : By_User);
    show(1);
  }
  if (m.Npatt == 0) state(Contribution, false);
  lone_contribution(E);
}

// Automatic shows 0 and locks the coefficient. Going back to By_User brings back the model's ATZ,
// not a number typed earlier, and does nothing to the field while there is no phase to read from.
void Phases_Steps::Field_Changed(int field) {
  if (field == Automatic) {
    Put_Real_Field(Coefficient, 0, "(f8.2)");
    state(Coefficient, false);
  } else if (field == By_User && current >= 1) {
    state(Coefficient, true);
    Put_Real_Field(Coefficient, E.Model.Phase(current).ATZ, "(f8.2)");
  }
}

void Phases_Steps::add() {
  auto& m = E.Model;
  if (m.Nph >= Editor_Max_Phases) {
    Error_Box("A control file holds at most " + std::to_string(Editor_Max_Phases) + " phases");
    // The message box may have changed the selected dialog, so this one is selected again before
    // the loop goes on.
    wkit::WDialogSelect(Phases_Dialog);
    return;
  }
  // Behind the last phase, whichever is on show (a number after the one on
  // show would drop the phases behind it).  The slot is taken as it stands:
  // nothing of another phase is copied.
  const int n = m.Nph + 1;
  if (n > m.Phase_Count()) {
    // A slot never used: the phase of a new control file.
    Run_Model::Control_File_Model fresh;
    // At least one pattern is asked for, because In_Pattern(1, 1) of the fresh model is read below
    // even when the model itself has none.
    fresh.Npatt = std::max(m.Npatt, 1);
    Run_Model::Size_Records(fresh);
    Run_Model::Set_Pcr_Defaults(fresh);
    m.Phase(n) = fresh.Phase(1);
    // The new phase gets the same fresh settings for all patterns: with n = 3 and two patterns,
    // In_Pattern(3, 1) and In_Pattern(3, 2) are both filled.
    for (int k = 1; k <= m.Npatt; ++k) m.In_Pattern(n, k) = fresh.In_Pattern(1, 1);
  }
  // The count is raised before Size_Records, which is handed nothing but the model and so must
  // find the new number there.
  m.Nph = n;
  Run_Model::Size_Records(m);
  E.Changed = true;
  current = n;
  show(n);
  // This comes after show(), which would put the slot's own kind back. The model keeps that Jbt
  // until store() runs with this phase on show; entry 1 then stores Jbt 0.
  wkit::WDialogPutOption(Kind, 1);
  shown_entry = 1;  // the kind offered for a new phase is stored by OK
  states({First, Previous}, n != 1);
  state(Delete, true);
  states({Next, Last}, false);
  if (n == 1) states({Contribution, Symmetry, Name, Kind}, true);
}

void Phases_Steps::remove() {
  auto& m = E.Model;
  if (current < 1) return;
  // Taking off the last phase just lowers the count and steps back to the one before it. Its
  // record is not cleared here, so add() may meet the slot again with what it held.
  if (current == m.Nph) {
    m.Nph = std::max(m.Nph - 1, 0);
    current = m.Nph;
  } else {
    // `current` keeps its number here: after deleting phase 2 of 3, phase 2 of 2 is on show, and
    // Next and Last go off below.
    Run_Model::Delete_Phase(m, current);
    m.Nph = std::max(m.Nph - 1, 0);
  }
  // The parameters of the phase gone leave no hole in the numbering.
  Number_Page_Codes(m);
  E.Changed = true;
  if (current >= 1)
    show(current);
  else
    wkit::WDialogPutString(Name, "");
  // Phase 1 with others behind it needs no branch. It can be on show after a deletion only if it
  // was before, so its buttons are already right.
  if (current == 0) {
    states({First, Previous, Delete, Next, Last}, false);
  } else if (current == 1 && m.Nph == 1) {
    states({First, Previous, Next, Last}, false);
    state(Delete, true);
  } else if (current > 1) {
    states({First, Previous, Delete}, true);
    states({Next, Last}, current != m.Nph);
  }
  if (m.Nph == 0) states({Contribution, Symmetry, Name, Kind}, false);
}

// Stores the phase on show and returns false when the coefficient is refused, which keeps the
// dialog open. The number is checked before anything is written, so a refusal leaves the phase
// untouched. In automatic mode atz stays 0 and that is what is stored.
bool Phases_Steps::store() {
  auto& m = E.Model;
  if (current >= 1) {
    double atz = 0;
    if (!automatic() && !Get_Real_Field(Coefficient, "The coefficient for the weight percentage", 0, 1e15, atz)) {
      wkit::WDialogSelect(Phases_Dialog);
      return false;
    }
    auto& ph = m.Phase(current);
    std::string name;
    wkit::WDialogGetString(Name, name);
    const int entry = list_entry();
    // The tuple holds copies, so the writes below do not alter it. ATZ is compared after its
    // conversion to float, and blanks at the end of the name do not count as a change.
    const auto before = std::tuple(text::rtrim(ph.Phase_Name), ph.Jbt, ph.ATZ);
    if (text::rtrim(name) != text::rtrim(ph.Phase_Name)) ph.Phase_Name = name.substr(0, 164);
    // A kind the list lacks stays unless another entry was chosen.
    if (entry >= 1 && entry != -shown_entry) ph.Jbt = Kinds[entry - 1].jbt;
    ph.ATZ = static_cast<float>(atz);
    if (std::tuple(text::rtrim(ph.Phase_Name), ph.Jbt, ph.ATZ) != before) E.Changed = true;
  }
  // Repeated at OK because Add or Delete may have brought the model to a single phase since Open.
  lone_contribution(E);
  return true;
}

// Only OK calls store(); the navigation buttons move on without it, so what was typed for the
// phase being left is dropped. Buttons 1 and 2 are OK and Cancel, and Cancel does not undo an Add
// or Delete.
bool Phases_Steps::Button(int id) {
  auto& m = E.Model;
  switch (id) {
    case 1: return store();
    case 2: return true;
    case First:
      if (current < 1) break;
      current = 1;
      show(1);
      states({First, Previous}, false);
      states({Delete, Next, Last}, true);
      break;
    case Previous:
      if (current < 1) break;
      // Held at 1 here and at Nph under Next, so a push at either end shows the same phase again
      // instead of leaving the range.
      current = std::max(current - 1, 1);
      show(current);
      states({First, Previous}, current != 1);
      states({Delete, Next, Last}, true);
      break;
    case Next:
      if (current < 1) break;
      current = std::min(current + 1, m.Nph);
      show(current);
      states({First, Previous, Delete}, true);
      states({Next, Last}, current != m.Nph);
      break;
    case Last:
      if (current < 1) break;
      current = m.Nph;
      show(current);
      states({First, Previous, Delete}, true);
      states({Next, Last}, false);
      break;
    case Add: add(); break;
    case Delete: remove(); break;
    case Contribution:
      if (current >= 1) Dialog_Phase_Contribution(E, current);
      wkit::WDialogSelect(Phases_Dialog);
      break;
    case Symmetry:
      // The kind chosen in the list at this moment, stored or not.
      if (current >= 1) {
        const int entry = list_entry();
        Dialog_Phase_Symmetry(E, current, entry >= 1 ? Kinds[entry - 1].jbt : m.Phase(current).Jbt);
      }
      wkit::WDialogSelect(Phases_Dialog);
      break;
    default: break;
  }
  return false;
}

void Dialog_Phases(Editor_State& E) {
  if (!wkit::WDialogLoad(Phases_Dialog)) return;
  Phases_Steps d{E};
  d.Open();
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // A close request for window 0 ends the dialog as Cancel does, with nothing stored. It is
    // tested first because the next line skips messages that carry another dialog's number.
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.value2 != Phases_Dialog) continue;
    if (m.kind == wkit::MessageKind::FieldChanged)
      d.Field_Changed(m.value1);
    else if (m.kind == wkit::MessageKind::PushButton && d.Button(m.value1))
      break;
    wkit::WDialogSelect(Phases_Dialog);
  }
  wkit::WDialogUnload(Phases_Dialog);
}

wkit::DialogTable Phases_Table() {
  wkit::DialogTable t;
  t.resource = Phases_Dialog;
  t.title = "Phases Information";
  t.help = "dialog_phases.htm";
  t.groups = {{1050, "General Information on Phases"}, {1, ""}};
  DialogField name = dialog_field(Name, FieldKind::String, "Name of Phase :", 1050);
  name.width = 60;
  DialogField kind = dialog_field(Kind, FieldKind::OptionList, "Calculation:", 1050);
  // The options follow the order of Kinds, which is what lets entry_of_kind() and store() turn an
  // entry into a table index.
  for (const auto& k : Kinds) kind.options.push_back(k.text);
  kind.value = "1";
  DialogField atz =
      dialog_field(Coefficient, FieldKind::Real, "Coefficient to calculate the weight percentage of the Phase:", 1050);
  atz.value = "0.0000";
  // The range 0 to 1e15 also stands in Open() and store(), and the three have to agree.
  atz.has_range = true;
  atz.min = 0;
  atz.max = 1e15;
  atz.width = 12;
  DialogField automatic_button = dialog_field(Automatic, FieldKind::RadioButton, "Calculated automatically", 1050);
  automatic_button.radio_group = 1;
  automatic_button.value = "1";
  DialogField user = dialog_field(By_User, FieldKind::RadioButton, "Provided by user", 1050, true);
  user.radio_group = 1;
  t.fields = {
      name,
      kind,
      atz,
      automatic_button,
      user,
      dialog_field(Contribution, FieldKind::PushButton, "Contribution to Patterns", 1),
      dialog_field(2283, FieldKind::Label, "Contribution to patterns, preferred orientation direction, reflection list, ...",
            1, true),
      dialog_field(Symmetry, FieldKind::PushButton, "Symmetry", 1),
      dialog_field(2232, FieldKind::Label, "Space Group symbol/number, symmetry operators, basis functions, etc", 1, true)};
  Add_Navigation_Row(t.fields, "Phase");
  t.fields.push_back(dialog_field(1, FieldKind::PushButton, "OK"));
  t.fields.push_back(dialog_field(2, FieldKind::PushButton, "Cancel"));
  return t;
}

}  // namespace Ovrin
