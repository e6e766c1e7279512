/*
 * Lets the user say how a phase enters each pattern, moving values between the model and one tab
 * page per pattern. Filling writes a page from the model, the change handler only switches
 * controls according to what the page shows, and storing reads the page back and raises E.Changed
 * when a value differs. Small tables translate between control ids or list entries and the model's
 * codes in both directions. The pages share one set of field ids, so the right page must be
 * selected before a field is read or written, and the message loop selects the main dialog again
 * after handling a message.
 */
#include "editor/sections/contribution_dialog.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "editor/app/ovrin_window.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/phases_dialog.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Tabs = 1170, Contributes = 1300, Shape = 1307, Own_Shp = 1286, Global_Shp = 1288, Reflections = 1308,
              Special = 1568, Brind = 1309, RMua = 1313, RMub = 1314, RMuc = 1315, Label_B = 1317, Label_C = 1318;
constexpr int Max_Pages = 7;
// Passed as both limits, it removes the range test and makes the refusal box say "(any value)".
// Get_Real_Field still turns down an infinite number itself.
constexpr double Any = std::numeric_limits<double>::infinity();

// One row of a translation table. For radio buttons id is the control's own id; for the two lists
// it is the entry's position from 1, so those rows must stay in order, because storing looks them
// up by position.
struct Choice {
  int id;
  const char* text;
  int value;
};
constexpr Choice Pattern_Kinds[] = {{1301, "X-Ray", 0},
                                    {1302, "Neutron (Constant Wavelength)", 1},
                                    {1303, "Neutron (T.O.F)", -1},
                                    {1304, "Pattern Calculation (X-Ray)", 2},
                                    {1305, "Pattern Calculation (Neutron - Constant Wavelength)", 3},
                                    {1306, "Pattern Calculation (Neutron - T.O.F.)", -3}};
// List 1307: entry n gives Npr; entry 14 none.
constexpr Choice Shapes[] = {{1, "Cauchy (Lorentzian)", 1},
                             {2, "Gaussian", 0},
                             {3, "Modified 1 Lorentzian", 2},
                             {4, "Modified 2 Lorentzian", 3},
                             {5, "Numerical profile", 8},
                             {6, "Pearson VII", 6},
                             {7, "Pseudo-Voigt", 5},
                             {8, "Pseudo-Voigt * Axial divergence asymmetry", 12},
                             {9, "Split pseudo-Voigt", 11},
                             {10, "Thompson-Cox-Hastings pseudo-Voigt * Axial divergence asymmetry", 7},
                             {11, "Tripled pseudo-Voigt", 4},
                             {12, "T.O.F. p-Voigt * B-t-B exponentials", 9},
                             {13, "T.O.F. p-Voigt * B-t-B exponentials (against d-spacing)", 10},
                             {14, "T.O.F. Ikeda-Carpenter * p-Voigt", -99}};
// List 1308: entry n gives Irf.
constexpr Choice Lists[] = {{1, "Automatically generated from the Space Group symbol", 0},
                            {2, "Satellite reflections are generated automatically from Space group symbol", -1},
                            {3, "H,K,L,Mult (read from CODFILn.HKL)", 1},
                            {4, "H,K,L,Mult,Intensity (read from CODFILn.HKL)", 2},
                            {5, "H,K,L,Mult, Freal, Fimag (read from CODFILn.HKL)", 3},
                            {6, "Integrated Intensities", 4}};
// The controls that follow the contribution tick as a block. The finer rules (numerical profile,
// integrated intensities, special controls) are applied after the block has been switched on, or
// they would be overridden.
constexpr int Page_Fields[] = {1301,    1302,       1303,        1304,  1305, 1306, Shape,
                               Own_Shp, Global_Shp, Reflections, Brind, RMua, RMub, RMuc};

const char* const Plain_B = "Factor for excluding reflections [ < Factor * Sigma(I)]: ";
const char* const Plain_C = "Weights are divide by reduced Chi**2 of precedent cycle: ";

// Pages have consecutive ids: pattern 1 is 216, pattern 7 is 222.
int page_of(int pattern) { return First_Contribution_Page + pattern - 1; }
void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
// Gives the position of the chosen entry from 1; the 0 it starts with matches no row of the
// tables.
int list_entry(int field) {
  int entry = 0;
  std::string text;
  wkit::WDialogGetMenu(field, entry, text);
  return entry;
}
bool ticked(int field) {
  int on = 0;
  wkit::WDialogGetCheckBox(field, on);
  return on != 0;
}
// The sign of Jbt does not matter here: 2 and -2 both count, provided that Jvi is 11.
bool clusters(const Run_Model::Phase_Record& ph) { return ph.Jvi == 11 && std::abs(ph.Jbt) == 2; }
// The labels of 1314 and 1315 for the list entry chosen.
void labels(const Run_Model::Phase_Record& ph, bool intensities) {
  // Integrated intensities take precedence over the cluster wording. When neither case holds, the
  // labels keep the text they already have.
  if (intensities) {
    wkit::WDialogPutString(Label_B, Plain_B);
    wkit::WDialogPutString(Label_C, Plain_C);
  } else if (clusters(ph)) {
    wkit::WDialogPutString(Label_B, " Reflections on same cluster: Condition I");
    wkit::WDialogPutString(Label_C, " Reflections on same cluster: Condition II");
  }
}

}  // namespace

// Leaves the pattern's page selected, so a caller that goes on to the main dialog must select that
// itself. For a phase that does not contribute, only the tick and the enabled states are set, and
// the other controls keep their contents.
void Fill_Contribution_Page(const Editor_State& E, int n, int k) {
  const auto& ph = E.Model.Phase(n);
  const auto& pp = E.Model.In_Pattern(n, k);
  wkit::WDialogSelect(page_of(k));
  if (pp.Phase_Contrib == 0) {
    wkit::WDialogPutCheckBox(Contributes, 0);
    for (int f : Page_Fields) state(f, false);
    return;
  }
  wkit::WDialogPutCheckBox(Contributes, 1);
  for (int f : Page_Fields) state(f, true);
  for (const auto& c : Pattern_Kinds)
    if (c.value == pp.Jtyp) wkit::WDialogPutRadioButton(c.id);
  for (const auto& s : Shapes)
    if (s.value == pp.Npr_Phase) wkit::WDialogPutOption(Shape, s.id);
  // Only the numerical profile, Npr 8, has a .shp file to choose.
  state(Own_Shp, pp.Npr_Phase == 8);
  state(Global_Shp, pp.Npr_Phase == 8);
  // Irf -4 has no entry of its own and is shown as 4, "Integrated Intensities". Storing puts the
  // -4 back as long as that entry remains chosen.
  const int irf = pp.Irf == -4 ? 4 : pp.Irf;
  for (const auto& l : Lists)
    if (l.value == irf) wkit::WDialogPutOption(Reflections, l.id);
  // More belongs to the phase, not to the pattern, so this tick is filled from the same flag on
  // each page.
  if (ph.More == 0) {
    wkit::WDialogPutCheckBox(Special, 0);
    for (int f : {Brind, RMua, RMub, RMuc}) state(f, false);
    return;
  }
  wkit::WDialogPutCheckBox(Special, 1);
  Put_Real_Field(Brind, pp.Brind, "(f7.3)");
  // The global weight applies to integrated intensities only; for any other list its field is
  // switched off and the two labels may take the cluster wording.
  if (irf == 4) {
    Put_Real_Field(RMua, pp.Rmua, "(f7.3)");
  } else {
    state(RMua, false);
    labels(ph, false);
  }
  Put_Real_Field(RMub, pp.Rmub, "(f7.3)");
  Put_Real_Field(RMuc, pp.Rmuc, "(f7.3)");
  wkit::take_dialog_error();
}

// Works in two steps: the numbers are first read into locals, and the model is written only once
// they have been accepted. A refusal therefore leaves the model as it was for this page.
bool Store_Contribution_Page(Editor_State& E, int n, int k) {
  auto& ph = E.Model.Phase(n);
  auto& pp = E.Model.In_Pattern(n, k);
  wkit::WDialogSelect(page_of(k));
  // The tuple holds copies, not references, so it still has the old values when it is compared at
  // the end.
  const auto before =
      std::tuple(pp.Phase_Contrib, pp.Jtyp, pp.Npr_Phase, pp.Irf, ph.More, pp.Brind, pp.Rmua, pp.Rmub, pp.Rmuc);
  // Clearing the tick changes Phase_Contrib alone. The pattern kind, shape, list and numbers stay
  // in the model and show again if the phase is made to contribute later.
  if (!ticked(Contributes)) {
    pp.Phase_Contrib = 0;
  } else {
    const int list = list_entry(Reflections);
    // Entry 6 gives Lists[5], which is Irf 4. With no entry chosen the stored Irf is kept.
    const int irf = list >= 1 && list <= 6 ? Lists[list - 1].value : pp.Irf;
    double brind = pp.Brind, rmua = pp.Rmua, rmub = pp.Rmub, rmuc = pp.Rmuc;
    const bool special = ticked(Special);
    const std::string p = " (pattern " + std::to_string(k) + ")";
    // The tests stop at the first refusal, so the user gets one box at a time. The weight is read
    // only for integrated intensities, since its field is switched off otherwise, and without the
    // special tick no number is read at all.
    if (special &&
        (!Get_Real_Field(Brind, "The Brindley coefficient" + p, -Any, Any, brind) ||
         (irf == 4 && !Get_Real_Field(RMua, "The global weight of the integrated intensities" + p, -Any, Any, rmua)) ||
         !Get_Real_Field(RMub, "The first condition" + p, -Any, Any, rmub) ||
         !Get_Real_Field(RMuc, "The second condition" + p, -Any, Any, rmuc))) {
      // The field reads needed the page selected; the main dialog is selected again before giving
      // up.
      wkit::WDialogSelect(Contribution_Dialog);
      return false;
    }
    pp.Phase_Contrib = 1;
    int id = 0;
    // The first button's id stands for its whole group, and id receives the button that is set. If
    // it matches no row, Jtyp is unchanged.
    wkit::WDialogGetRadioButton(Pattern_Kinds[0].id, id);
    for (const auto& c : Pattern_Kinds)
      if (c.id == id) pp.Jtyp = c.value;
    const int shape = list_entry(Shape);
    // Entry 14 is left out on purpose of the bounds: its table value -99 must not reach the model,
    // so choosing it keeps the former Npr.
    if (shape >= 1 && shape <= 13) pp.Npr_Phase = Shapes[shape - 1].value;
    // A stored -4 stays while the integrated intensities are chosen.
    if (!(irf == 4 && pp.Irf == -4)) pp.Irf = irf;
    // Written to the phase record, so a later page stored for the same phase sets it again.
    ph.More = special ? 1 : 0;
    if (special) {
      pp.Brind = static_cast<float>(brind);
      if (irf == 4) pp.Rmua = static_cast<float>(rmua);
      pp.Rmub = static_cast<float>(rmub);
      pp.Rmuc = static_cast<float>(rmuc);
    }
  }
  // The flag is only ever raised here, so a change recorded earlier is not lost when this page is
  // stored unchanged.
  if (std::tuple(pp.Phase_Contrib, pp.Jtyp, pp.Npr_Phase, pp.Irf, ph.More, pp.Brind, pp.Rmua, pp.Rmub, pp.Rmuc) !=
      before)
    E.Changed = true;
  return true;
}

// Works from what the controls show, not from the model, because the user's choices are not stored
// yet. The phase is needed only for the wording of the labels.
void Contribution_Field_Changed(const Editor_State& E, int n, int k, int field) {
  const auto& ph = E.Model.Phase(n);
  wkit::WDialogSelect(page_of(k));
  const bool integrated = list_entry(Reflections) == 6;
  if (field == Contributes) {
    const bool on = ticked(Contributes);
    // Switches the block on first and narrows it afterwards; in the reverse order the fields ruled
    // out below would come on again.
    for (int f : Page_Fields) state(f, on);
    if (on) {
      // Entry 5 is the numerical profile, the same case as Npr 8 when a page is filled.
      state(Own_Shp, list_entry(Shape) == 5);
      state(Global_Shp, list_entry(Shape) == 5);
      state(RMua, integrated);
      labels(ph, integrated);
      // Must follow the line that sets RMua by the list, since without the special tick that field
      // is off even for integrated intensities.
      if (!ticked(Special))
        for (int f : {Brind, RMua, RMub, RMuc}) state(f, false);
    }
  } else if (field == Shape) {
    state(Own_Shp, list_entry(Shape) == 5);
    state(Global_Shp, list_entry(Shape) == 5);
  } else if (field == Reflections) {
    // The weight needs both conditions: integrated intensities chosen and the special controls
    // ticked.
    state(RMua, integrated && ticked(Special));
    labels(ph, integrated);
  } else if (field == Special) {
    if (ticked(Special)) {
      state(RMua, integrated);
      for (int f : {Brind, RMub, RMuc}) state(f, true);
    } else {
      wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1,
                        "Disabling this option could be affect other options. See the manual", "Information Message");
      // The page is selected again after the message box so that the states below go to its
      // fields.
      wkit::WDialogSelect(page_of(k));
      for (int f : {Brind, RMua, RMub, RMuc}) state(f, false);
    }
  }
  wkit::WDialogSelect(Contribution_Dialog);
}

namespace {

DialogField real(int id, const std::string& caption, int group) {
  DialogField f = dialog_field(id, FieldKind::Real, caption, group);
  f.value = "0.000";
  f.width = 10;
  return f;
}

wkit::DialogTable page_table(int k) {
  wkit::DialogTable t;
  t.resource = page_of(k);
  t.title = "Pattern " + std::to_string(k);
  t.groups = {{1, ""}, {2, "Type of Pattern"}, {3, "Peak Shape"}, {4, "Intensities"}};
  t.fields.push_back(dialog_field(Contributes, FieldKind::CheckBox, "Current Phase contributes to the pattern", 1));
  for (const auto& c : Pattern_Kinds) {
    DialogField r = dialog_field(c.id, FieldKind::RadioButton, c.text, 2);
    r.radio_group = 1;
    t.fields.push_back(r);
  }
  // Index 0 is the contribution check box, so index 1 is the first pattern kind, X-Ray, which
  // starts as the one set. A field inserted before it would shift this.
  t.fields[1].value = "1";
  DialogField shape = dialog_field(Shape, FieldKind::OptionList, "", 3);
  for (const auto& s : Shapes) shape.options.push_back(s.text);
  shape.value = "1";
  DialogField own = dialog_field(Own_Shp, FieldKind::RadioButton, "Codefil.shp", 3);
  own.radio_group = 2;
  own.value = "1";
  DialogField global = dialog_field(Global_Shp, FieldKind::RadioButton, "Global.shp", 3, true);
  global.radio_group = 2;
  DialogField list = dialog_field(Reflections, FieldKind::OptionList, "Reflection list:", 4);
  for (const auto& l : Lists) list.options.push_back(l.text);
  list.value = "1";
  t.fields.insert(
      t.fields.end(),
      {shape, own, global, list,
       dialog_field(Special, FieldKind::CheckBox,
             "Use special control of parameters for peak overlap, rejected reflections for current phase", 4),
       real(Brind, "Brindley coefficient:", 4),
       real(RMua, "Global weight of the integrated intensity data vs profile data:", 4),
       dialog_field(Label_B, FieldKind::Label, "Factor for excluding reflections [  I < Factor * Sigma(I) ]:", 4),
       real(RMub, "", 4),
       dialog_field(Label_C, FieldKind::Label, "Weights are divided by reduced Chi**2 of precedent cycle:", 4),
       real(RMuc, "", 4)});
  // Counted from the end: the last field is RMub's successor RMuc with its label before it, so the
  // third from the end is RMub. Both numbers then stand beside their labels. Adding a field at the
  // end breaks this count.
  t.fields[t.fields.size() - 3].same_row = true;
  t.fields.back().same_row = true;
  return t;
}

// Accepts messages of the main dialog (168) and of its pages (216 to 222); the loop passes over
// the others.
bool dialog_message(int d) { return d == Contribution_Dialog || (d >= page_of(1) && d <= page_of(Max_Pages)); }

}  // namespace

// Does nothing when n is below 1 or the dialog cannot be loaded. Otherwise it runs its own message
// loop until OK succeeds, Cancel is pressed or a close request comes, and leaves the Phases dialog
// selected.
void Dialog_Phase_Contribution(Editor_State& E, int n) {
  auto& m = E.Model;
  if (n < 1 || !wkit::WDialogLoad(Contribution_Dialog)) return;
  wkit::WDialogTitle("Pattern Contribution Information for Phase " + fortran_io::write_I(n, 3));
  // Only the first seven patterns have a page; tabs beyond the model's patterns are disabled.
  const int pages = std::min(m.Npatt, Max_Pages);
  for (int k = pages + 1; k <= Max_Pages; ++k) wkit::WDialogTabState(Tabs, page_of(k), FieldState::Disabled);
  // Every page holds its pattern's values from the start.
  int front = 1;
  // Counting down leaves front at the lowest contributing pattern: if patterns 2 and 3 contribute,
  // it is set to 3, then 2. If none does, page 1 opens.
  for (int k = pages; k >= 1; --k) {
    Fill_Contribution_Page(E, n, k);
    if (m.In_Pattern(n, k).Phase_Contrib != 0) front = k;
  }
  wkit::WDialogSelect(Contribution_Dialog);
  wkit::WDialogSetTab(Tabs, page_of(front));
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  int shown = front;
  for (;;) {
    const wkit::Message msg = wkit::wait_message();
    if (msg.kind == wkit::MessageKind::CloseRequest && msg.window == 0) break;
    if (!dialog_message(msg.value2)) continue;
    if (msg.kind == wkit::MessageKind::TabChanged) {
      int page = 0;
      wkit::WDialogSelect(Contribution_Dialog);
      wkit::WDialogGetTab(Tabs, page);
      const int entered = page - First_Contribution_Page + 1;
      // A report of the page already shown is ignored, so returning to it after a refusal does not
      // store it again.
      if (entered >= 1 && entered <= pages && entered != shown) {
        if (!Store_Contribution_Page(E, n, shown)) {
          wkit::WDialogSelect(Contribution_Dialog);
          wkit::WDialogSetTab(Tabs, page_of(shown));
        } else {
          // Filled afresh because storing the page just left may have changed More, which this
          // page shows too.
          Fill_Contribution_Page(E, n, entered);
          shown = entered;
        }
      }
    } else if (msg.kind == wkit::MessageKind::FieldChanged && msg.value2 >= page_of(1)) {
      Contribution_Field_Changed(E, n, msg.value2 - First_Contribution_Page + 1, msg.value1);
    } else if (msg.kind == wkit::MessageKind::PushButton && msg.value1 == 2) {
      // Cancel stores nothing further, but pages already stored on a change of tab keep their new
      // values in the model.
      break;
    } else if (msg.kind == wkit::MessageKind::PushButton && msg.value1 == 1) {
      bool stored = true;
      // Stops at the first refused page and keeps the dialog open; the pages before it are already
      // stored.
      for (int k = 1; k <= pages && stored; ++k) stored = Store_Contribution_Page(E, n, k);
      if (stored) break;
    }
    wkit::WDialogSelect(Contribution_Dialog);
  }
  wkit::WDialogUnload(Contribution_Dialog);
  wkit::WDialogSelect(Phases_Dialog);
}

// The main dialog comes first, followed by its seven pages, whose ids must be the ones listed in
// the tab control.
std::vector<wkit::DialogTable> Contribution_Tables() {
  wkit::DialogTable d;
  d.resource = Contribution_Dialog;
  d.title = "Pattern Contribution Information";
  d.help = "dialog_phapatcontrib.htm";
  DialogField tabs = dialog_field(Tabs, FieldKind::Tabs, "");
  for (int k = 1; k <= Max_Pages; ++k) tabs.pages.push_back(page_of(k));
  d.fields = {tabs, dialog_field(1, FieldKind::PushButton, "OK"), dialog_field(2, FieldKind::PushButton, "Cancel")};
  std::vector<wkit::DialogTable> out{d};
  for (int k = 1; k <= Max_Pages; ++k) out.push_back(page_table(k));
  return out;
}

}  // namespace Ovrin
