/*
 * Runs a dialog that edits three values of the model: fill copies them into the fields,
 * Dialog_General waits for messages, and store writes them back when button 1 is pressed. Button 2
 * and a close request leave the loop without calling store. The two General_Title functions are a
 * pair, one taking the COMM prefix off for the field and the other putting it back.
 */
#include "editor/sections/general_dialog.h"

#include "editor/app/ovrin_window.h"
#include "editor/sections/sa_options_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_3d_os.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

// The radio buttons and the Cry values, both ways; Cry 2 (Monte Carlo) has none.
constexpr std::pair<int, int> Job_Kinds[] = {{1001, 0}, {1002, 1}, {1003, 3}};
constexpr int SA_Options = 1040, Title_Field = 1023, Opt_Box = 1038;

int chosen_button() {
  int id = 0;
  wkit::WDialogGetRadioButton(1001, id);
  return id;
}

void fill(const Editor_State& E) {
  const auto& m = E.Model;
  wkit::WDialogFieldState(SA_Options, wkit::FieldState::Disabled);
  wkit::WDialogPutString(Title_Field, General_Title_Field(m.Title));
  if (m.Cry == 2) {
    wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, "Option not available in Ovrin",
                      "Information Message");
    wkit::WDialogSelect(General_Dialog);
  }
  for (const auto& [button, cry] : Job_Kinds)
    if (cry == m.Cry) wkit::WDialogPutRadioButton(button);
  if (m.Cry == 3) wkit::WDialogFieldState(SA_Options, wkit::FieldState::Enabled);
  wkit::WDialogPutCheckBox(Opt_Box, m.Opt ? 1 : 0);
}

// OK: the values into the model.  Cry is the button shown: a stored 2, which
// has none, opens on the first and is stored as 0.
void store(Editor_State& E) {
  auto& m = E.Model;
  std::string text;
  wkit::WDialogGetString(Title_Field, text);
  const std::string title = General_Title_From_Field(text, m.Single_Format);
  // Starts from the stored value, so a button id outside the table leaves Cry as it is.
  int cry = m.Cry;
  for (const auto& [button, value] : Job_Kinds)
    if (button == chosen_button()) cry = value;
  int opt = 0;
  wkit::WDialogGetCheckBox(Opt_Box, opt);
  // Compared before the assignments below overwrite the old values. Trailing blanks in the title
  // do not count as a change.
  if (text::rtrim(title) != text::rtrim(m.Title) || cry != m.Cry || (opt != 0) != m.Opt) E.Changed = true;
  m.Title = title;
  m.Cry = cry;
  m.Opt = opt != 0;
}

}  // namespace

std::string General_Title_Field(const std::string& title) {
  // Titles of five characters or fewer with the prefix give an empty field; without the size test,
  // substr(5) on the bare four letters would throw.
  return title.rfind("COMM", 0) == 0 ? (title.size() > 5 ? title.substr(5) : std::string()) : title;
}

std::string General_Title_From_Field(const std::string& text, bool single_pattern_layout) {
  const std::string t = text::rtrim(text).substr(0, 150);
  // Cut a second time because 150 characters of text grow to 155 with the prefix; the last five
  // are then lost.
  return single_pattern_layout ? ("COMM " + t).substr(0, 150) : t;
}

void Dialog_General(Editor_State& E) {
  if (!wkit::WDialogLoad(General_Dialog)) return;
  fill(E);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest && m.window == 0) break;
    if (m.value2 != General_Dialog) continue;
    if (m.kind == wkit::MessageKind::FieldChanged && m.value1 >= 1001 && m.value1 <= 1003) {
      wkit::WDialogFieldState(SA_Options,
                              chosen_button() == 1003 ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
    } else if (m.kind == wkit::MessageKind::PushButton) {
      if (m.value1 == SA_Options) {
        Dialog_SA_Options(E);
      } else if (m.value1 == 1) {
        store(E);
        break;
      } else if (m.value1 == 2) {
        break;
      }
    }
  }
  wkit::WDialogUnload(General_Dialog);
}

}  // namespace Ovrin
