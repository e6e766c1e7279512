/*
 * Runs the Patterns dialog, where patterns are stepped through, added, removed and weighted, and
 * the pages of the one on show are opened. Dialog_Patterns loads it, passes its push buttons to
 * Patterns_Steps::Button and unloads it once that returns true or the window is closed. `current`
 * is the pattern on show, 0 when the model has none, and the button states follow it and Npatt. A
 * typed weight stays in its field until keep_weight moves it to the model, so the steps that
 * change `current` call that first. Edits go straight into E.Model as they are made.
 */
#include "editor/sections/patterns_dialog.h"

#include "editor/app/ovrin_window.h"
#include "editor/grids/value_code_grids.h"
#include "editor/sections/background_pages.h"
#include "editor/sections/field_checks.h"
#include "editor/sections/geometry_page.h"
#include "editor/sections/profile_page.h"
#include "editor/sections/scattering_page.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "main/model/pattern_edits.h"
#include "main/model/pcr_defaults.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::FieldState;

constexpr int Label = 1035, Weight = 1132, First = 1136, Previous = 1137, Add = 1138, Delete = 1139, Next = 1140,
              Last = 1141;
// The same five ids are told apart in page() and listed in Patterns_Table; a new page button has
// to go into all three.
constexpr int Page_Buttons[] = {1022, 1133, 1134, 1039, 1129};

void state(int field, bool on) { wkit::WDialogFieldState(field, on ? FieldState::Enabled : FieldState::Disabled); }
void states(std::initializer_list<int> fields, bool on) {
  for (int f : fields) state(f, on);
}

}  // namespace

void Patterns_Steps::write_label() { wkit::WDialogPutString(Label, Pattern_Label(current, E.Model.Npatt)); }
// Needs current >= 1, as it reads that pattern's record.
void Patterns_Steps::show_weight() { Put_Real_Field(Weight, E.Model.Pattern(current).W_PAT, "(f6.4)"); }
// The weight typed for the pattern on show into the model; false (after a
// box naming the range) when it is refused: the pattern is not left.
bool Patterns_Steps::keep_weight() {
  // With no pattern, or with the field disabled as Open leaves it for a single-format file, there
  // is nothing to take over; true lets the caller go on and W_PAT stays as it is.
  if (current < 1 || wkit::dialog_field_state(Weight) != FieldState::Enabled) return true;
  double w = 0;
  if (!Get_Real_Field(Weight, "The weight of pattern " + std::to_string(current), 0, 1, w)) {
    wkit::WDialogSelect(Patterns_Dialog);
    return false;
  }
  // Compared as float, the type the model keeps: 0.3 read as a double differs from 0.3f, and an
  // untouched weight would count as a change.
  if (static_cast<float>(w) != E.Model.Pattern(current).W_PAT) E.Changed = true;
  E.Model.Pattern(current).W_PAT = static_cast<float>(w);
  return true;
}
// Takes a number from 1 to Npatt. The weight field is overwritten here, so Button calls
// keep_weight beforehand.
void Patterns_Steps::go_to(int to) {
  current = to;
  write_label();
  show_weight();
  const bool first = current == 1, last = current == E.Model.Npatt;
  states({First, Previous}, !first);
  states({Next, Last}, !last);
  state(Delete, true);
}

void Patterns_Steps::Open() {
  wkit::WDialogRangeReal(Weight, 0, 1);
  Colour_Navigation_Labels();
  const int n = E.Model.Npatt;
  current = n >= 1 ? 1 : 0;
  write_label();
  // Add is the one step left enabled; it turns the others on again as they come to apply.
  if (n == 0) {
    states({First, Previous, Delete, Next, Last, Weight}, false);
    for (int b : Page_Buttons) state(b, false);
  } else if (n == 1) {
    if (E.Model.Single_Format)
      state(Weight, false);
    else
      show_weight();
    states({First, Previous, Next, Last}, false);
  } else {
    show_weight();
    // Next and Last are not touched here and keep the state the dialog was loaded with.
    states({First, Previous}, false);
  }
  if (E.Model.Cry != 0) state(1133, false);
}

void Patterns_Steps::add() {
  if (E.Model.Npatt >= Editor_Max_Patterns) {
    Error_Box("A control file of the editor holds at most " + std::to_string(Editor_Max_Patterns) + " patterns");
    wkit::WDialogSelect(Patterns_Dialog);
    return;
  }
  // Must come before `current` moves, or the typed weight would be lost when the field is refilled
  // for the new pattern.
  if (!keep_weight()) return;
  const int k = E.Model.Npatt + 1;
  // The new pattern takes its slot as it stands: a slot never used has the
  // settings of a new control file, one used before what was left there.
  if (!Run_Model::Extend_Pattern_Arrays(E.Model, Editor_Max_Patterns)) return;
  if (k > E.Model.Pattern_Count()) E.Model.Pattern(k) = new_pattern();
  // The count is raised before Size_Records, the same order new_pattern uses.
  E.Model.Npatt = k;
  Run_Model::Size_Records(E.Model);
  E.Changed = true;
  current = k;
  write_label();
  // The field may still be disabled from an empty or single-format start. The weight becomes 1
  // even in a slot used before.
  state(Weight, true);
  E.Model.Pattern(k).W_PAT = 1.0f;
  show_weight();
  states({First, Previous}, k != 1);
  state(Delete, true);
  states({Next, Last}, false);
  if (k == 1)
    for (int b : Page_Buttons) state(b, true);
  Info_Box(Added_Pattern_Notice(E, k, 0));
  wkit::WDialogSelect(Patterns_Dialog);
}

std::string Added_Pattern_Notice(const Editor_State& E, int k, int source) {
  const auto& m = E.Model;
  auto name = [&](int p) { return text::strip(m.Pattern(p).Dat_Name) + text::strip(m.Pattern(p).Dat_Ext); };
  auto weight = [&](int p) { return text::strip(fortran_io::write_F(m.Pattern(p).W_PAT, 6, 4)); };
  std::string t = " Pattern " + std::to_string(k) +
                  (source >= 1 ? " is a copy of pattern " + std::to_string(source) : std::string(" is new")) +
                  ", with weight " + weight(k) +
                  ". Before the saved file can run, each pattern needs a data file of its own (named under "
                  "\"Data file/Peak shape\") and its weight in the joint refinement";
  if (m.Keep_Single_Layout)
    t += "; the data file of pattern 1 came from zdvk's command line, and with " + std::to_string(m.Npatt) +
         " patterns the file names each one";
  t += ". Now:";
  for (int p = 1; p <= m.Npatt; ++p) {
    const std::string n = name(p);
    t += "\n  pattern " + std::to_string(p) + ": data file " + (n.empty() ? std::string("none") : "\"" + n + "\"");
    if (!n.empty() && text::strip(m.Pattern(p).Dat_Ext).empty() && text::strip(m.Pattern(p).Dat_Name) == text::strip(E.Pcr_Code))
      t += " (the job's name)";
    // Looks only at earlier patterns and stops at the first match: if three share one file, 2 and
    // 3 are both reported as the same as pattern 1, and 1 itself gets no remark.
    for (int q = 1; q < p; ++q)
      if (!n.empty() && name(q) == n) {
        t += ", the same as pattern " + std::to_string(q);
        break;
      }
    t += ", weight " + weight(p);
  }
  return t;
}

void Patterns_Steps::remove() {
  if (current < 1 || !keep_weight()) return;
  // A reference, so the assignments to n below change the model's count.
  auto& n = E.Model.Npatt;
  // Removing the last pattern only lowers the count; its record stays in the slot, where a later
  // add() finds it.
  if (current == n) {
    n = std::max(n - 1, 0);
    current = n;
  } else {
    // Runs while Npatt still holds the old count. `current` keeps its number: removing 2 of 3
    // leaves the label at 2/2.
    Run_Model::Delete_Pattern(E.Model, current);
    n = std::max(n - 1, 0);
  }
  // The parameters of the pattern gone leave no hole in the numbering.
  Number_Page_Codes(E.Model);
  E.Changed = true;
  write_label();
  if (current >= 1) show_weight();
  // Pattern 1 with others after it matches no branch, and needs none: First and Previous were
  // already off, Next and Last on.
  if (current == 0) {
    states({First, Previous, Delete, Next, Last}, false);
  } else if (current == 1 && current == n) {
    states({First, Previous, Next, Last}, false);
    state(Delete, true);
  } else if (current > 1 && current < n) {
    states({First, Previous, Delete, Next, Last}, true);
  } else if (current == n) {
    states({First, Previous, Delete}, true);
    states({Next, Last}, false);
  }
  if (n == 0) {
    for (int b : Page_Buttons) state(b, false);
    state(Weight, false);
  }
}

// Fills a throwaway one-pattern model with the defaults and returns its record by value, so the
// result outlives `fresh`.
Run_Model::Pattern_Record Patterns_Steps::new_pattern() {
  Run_Model::Control_File_Model fresh;
  fresh.Npatt = 1;
  Run_Model::Size_Records(fresh);
  Run_Model::Set_Pcr_Defaults(fresh);
  return fresh.Pattern(1);
}

// A page button: the page of the current pattern.
void Patterns_Steps::page(int button) {
  if (button == 1022) {
    Page_Profile_Data(E, current);
  } else if (button == 1133) {
    Page_Background(E, current);
  } else if (button == 1134) {
    Page_Excluded_Regions(E, current);
  } else if (button == 1039) {
    Page_Diffraction_Geometry(E, current);
  } else {
    Page_Scattering_Sets(E, current);
  }
  // A page works on a dialog of its own, so this one is selected again before its fields are used.
  wkit::WDialogSelect(Patterns_Dialog);
}

// One push button; true when the dialog ends.
bool Patterns_Steps::Button(int id) {
  switch (id) {
    case First:
      if (keep_weight()) go_to(1);
      break;
    case Previous:
      if (keep_weight() && current > 1) go_to(current - 1);
      break;
    case Next:
      if (keep_weight() && current < E.Model.Npatt) go_to(current + 1);
      break;
    case Last:
      if (keep_weight()) go_to(E.Model.Npatt);
      break;
    case Add: add(); break;
    case Delete: remove(); break;
    case 1:
      if (!keep_weight()) break;
      // The single format is given up for any count other than 1, zero included, and is not set
      // again when the count returns to 1.
      if (E.Model.Npatt != 1 && E.Model.Single_Format) {
        E.Model.Single_Format = false;
        E.Changed = true;
      }
      return true;
    // Ends without keep_weight, so a weight still in the field is dropped; steps already taken
    // have written to the model.
    case 2: return true;
    default:
      for (int b : Page_Buttons)
        if (b == id && current >= 1) page(id);
  }
  return false;
}

// Overwrites the two zeros of the template, at positions 9 and 11, with one digit each: 2 and 3
// give "Pattern: 2/3".
std::string Pattern_Label(int current, int count) {
  std::string t = "Pattern: 0/0";
  t[9] = static_cast<char>('0' + current % 10);
  t[11] = static_cast<char>('0' + count % 10);
  return t;
}

void Dialog_Patterns(Editor_State& E) {
  if (!wkit::WDialogLoad(Patterns_Dialog)) return;
  Patterns_Steps d{E};
  d.Open();
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    // Field changes are passed over, since the weight is read only when a step needs it.
    if (m.value2 != Patterns_Dialog || m.kind != wkit::MessageKind::PushButton) continue;
    if (d.Button(m.value1)) break;
    wkit::WDialogSelect(Patterns_Dialog);
  }
  wkit::WDialogUnload(Patterns_Dialog);
}

wkit::DialogTable Patterns_Table() {
  wkit::DialogTable t;
  t.resource = Patterns_Dialog;
  t.title = "Patterns Information";
  t.help = "dialog_patterns.htm";
  t.groups = {{1050, "Information"}};
  DialogField weight = dialog_field(Weight, FieldKind::Real, "Weight:", 1050);
  weight.value = "1.0000";
  // The range 0 to 1 is also set in Open and checked in keep_weight; the three have to agree.
  weight.has_range = true;
  weight.min = 0;
  weight.max = 1;
  weight.width = 8;
  t.fields = {dialog_field(Label, FieldKind::Label, "Pattern:", 1050), weight};
  const std::pair<int, const char*> pages[] = {{1022, "Data file/Peak shape"},
                                               {1133, "Background Type"},
                                               {1134, "Excluded Regions"},
                                               {1039, "Geometry/IRF"},
                                               {1129, "User Scatt. Factors"}};
  for (const auto& [id, text] : pages) t.fields.push_back(dialog_field(id, FieldKind::PushButton, text, 1050));
  Add_Navigation_Row(t.fields, "Pattern");
  // Button relies on these numbers: 1 stores and ends, 2 just ends.
  t.fields.push_back(dialog_field(1, FieldKind::PushButton, "OK"));
  t.fields.push_back(dialog_field(2, FieldKind::PushButton, "Cancel"));
  return t;
}

}  // namespace Ovrin
