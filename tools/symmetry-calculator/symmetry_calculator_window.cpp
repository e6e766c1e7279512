/*
 * Runs the calculator dialog: field texts go into the command functions and their results come
 * back to the panel, the operator grid and the output box. Calculator_Main opens the window and
 * loops over messages, sending button pushes to On_Push_Button and radio changes straight to
 * Show_Group_Information. One Calculator_State, owned by that loop and passed by reference,
 * carries the current group from one command to the next.
 */
#include "tools/symmetry-calculator/symmetry_calculator_window.h"

#include <algorithm>
#include <iostream>

#include "lib/maths/messages/messages.h"
#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "tools/quantrel/output_box.h"

namespace TELK_Symmetry_Calculator {

namespace {

std::string field(int id, std::size_t width) { return symmetry_dialogs::field_text(id, width); }

// Gives the 1, 2 or 3 that Group_Information takes as its choice of operators. Whatever is not one
// of the two tested buttons, including an untouched 0, falls to 1, the full set.
int radio() {
  int on = 0;
  wkit::WDialogGetRadioButton(Radio_Full, on);
  return on == Radio_Reduced ? 2 : on == Radio_No_Centring ? 3 : 1;
}

void put_box(const std::string& text) { symmetry_dialogs::put_output_box(Box_Output, text); }

}  // namespace

void Show_Group_Information(const Calculator_State& st) {
  const Group_View& g = st.current;
  wkit::WDialogSelect(Dialog_Calculator);
  wkit::WDialogPutInteger(Field_Number, g.number);
  wkit::WDialogPutString(Field_HM, g.hm);
  wkit::WDialogPutString(Field_Hall, g.hall);
  wkit::WDialogPutString(Field_General, g.general);
  wkit::WDialogPutString(Field_System, g.crystal_system);
  wkit::WDialogPutString(Field_Laue, g.laue);
  wkit::WDialogPutString(Field_Point_Group, g.point_group);
  wkit::WDialogPutString(Field_Lattice, g.lattice);
  wkit::WDialogPutInteger(Field_Reduced, g.reduced_ops);
  wkit::WDialogPutInteger(Field_Multiplicity, g.multiplicity);
  wkit::WDialogPutString(Field_Centre, g.centre_text);
  Panel p = Group_Information(g, radio());
  wkit::WGridRows(Grid_Operators, static_cast<int>(p.rows.size()));
  for (std::size_t i = 0; i < p.rows.size(); ++i) {
    // Grid rows count from 1 and the panel's rows from 0, so p.rows[0] lands in row 1.
    const int row = static_cast<int>(i) + 1;
    wkit::WGridLabelRow(Grid_Operators, row, p.rows[i].label);
    wkit::WGridPutCellString(Grid_Operators, 1, row, p.rows[i].text);
    wkit::WGridStateCell(Grid_Operators, 1, row,
                         p.rows[i].enabled ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
  }
  put_box(p.text);
}

bool On_Push_Button(Calculator_State& st, int button) {
  using TELK_Messages::Error_Message;
  wkit::WDialogSelect(Dialog_Calculator);
  // Read before the switch because three commands may rewrite it, for example filling a blank with
  // "a,b,c;0,0,0". The copy lets put_setting write the field only when the text really changed.
  std::string setting = field(Field_Setting, 90);
  const std::string setting_before = setting;
  auto put_setting = [&] {
    if (setting != setting_before) wkit::WDialogPutString(Field_Setting, setting);
  };
  switch (button) {
    case Button_Go: {
      const std::string symbol = field(Field_Group, 40);
      // A blank symbol still returns true, since the button itself was recognised.
      if (symbol.find_first_not_of(' ') == std::string::npos) return true;
      bool built = false;
      std::string m = Go_Command(st, symbol, setting, &built);
      put_setting();
      // Message and group are tested separately because both can arrive together: a refused
      // setting gives a message while the group is kept in its standard setting.
      if (!m.empty()) Error_Message(m);
      // A refused group leaves the panel and the text box as they were.
      if (built) Show_Group_Information(st);
      return true;
    }
    case Button_Generators: {
      bool info = false, built = false;
      std::string m = Generators_Command(st, field(Field_Generators, 512), setting, info, &built);
      // Blank generators bring a hint instead of an error. The command returns before looking at
      // the setting, so a blank setting is filled in here.
      if (info) {
        TELK_Messages::Info_Message(m);
        Standard_Setting(setting);
      } else if (!m.empty()) {
        Error_Message(m);
      }
      put_setting();
      if (info || built) Show_Group_Information(st);
      return true;
    }
    case Button_Metrics: {
      auto r = Metrics_Command(st, field(Field_Axes, 40), field(Field_Angles, 40), setting);
      put_setting();
      if (!r.message.empty()) Error_Message(r.message);
      if (r.reported) put_box(r.text);
      return true;
    }
    case Button_Operators: put_box(List_Symmetry_Operators(st.current, radio())); return true;
    case Button_Wyckoff: put_box(List_Wyckoff_Positions(st)); return true;
    case Button_Extinctions: put_box(List_Extinctions(st)); return true;
    case Button_Orbit: {
      std::string text;
      // The same string holds either the listing or the reason for refusal; the return value tells
      // which.
      if (!List_Orbit(st, field(Field_Point, 90), text)) Error_Message(text);
      else put_box(text);
      return true;
    }
    default: return false;
  }
}

int Calculator_Main() {
  if (!wkit::WInitialise()) {
    std::cerr << "symmetry_calculator: no display\n";
    return 1;
  }
  Register_Calculator_Tables();
  // Registered by address below, so it must outlive every use of the service; static storage also
  // covers the early return when the window does not open.
  static Windowed_Messages::Kit_Messages messages;
  platform::set_message_service(&messages);
  if (!wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton, 20, 125, 0,
                        "Symmetry Calculator", Dialog_Calculator))
    return 1;
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  Calculator_State st;
  // The empty group's panel and grid; the text box starts empty.
  Show_Group_Information(st);
  put_box("");
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::CloseRequest) {
      // The message service sees a close request first and may consume it; otherwise only a
      // request for window 0 ends the loop.
      if (messages.Take_Close_Request(m)) continue;
      if (m.window == 0) break;
    } else if (m.kind == wkit::MessageKind::PushButton) {
      On_Push_Button(st, m.value1);
    } else if (m.kind == wkit::MessageKind::FieldChanged && m.value1 == m.value3 &&
               (m.value1 == Radio_Full || m.value1 == Radio_Reduced || m.value1 == Radio_No_Centring)) {
      // Nothing is rebuilt: st.current holds the operators and the radio choice only decides how
      // many are shown.
      Show_Group_Information(st);
    }
  }
  platform::set_message_service(nullptr);
  wkit::WindowClose();
  return 0;
}

}  // namespace TELK_Symmetry_Calculator
