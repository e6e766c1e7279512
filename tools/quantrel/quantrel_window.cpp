/*
 * Runs the main dialog: each button press becomes one command on a shared Quantrel_State, and the
 * Command_Result it gives is shown. Quantrel_Main opens the window, installs the message service,
 * loads the database and enters Dialog_Loop, which passes button presses to On_Push_Button. The
 * commands leave their text in st.output, and finish copies it to the output box. Calls on dialog
 * fields act on the selected dialog, so Dialog_Main is selected again after the modal selection
 * dialog has been used.
 */
#include "tools/quantrel/quantrel_window.h"

#include <algorithm>
#include <iostream>

#include "lib/maths/messages/messages.h"
#include "lib/maths/strings/text_helpers.h"
#include "kits/wkit/windowed_messages.h"
#include "kits/wkit/wkit.h"
#include "tools/quantrel/output_box.h"

namespace TELK_Quantrel {

namespace {

// The order matters, not the id: the position counted from 1 is the system number given to
// List_Groups_Command, so 1029 gives 1 (triclinic) and 1039 gives 7 (cubic).
constexpr int System_Radios[] = {1029, 1031, 1032, 1034, 1037, 1038, 1039};
// Position 1 asks for all types and position n for type n-1, so 1053, the fifth, lists type 4.
constexpr int Type_Radios[] = {1044, 1046, 1047, 1052, 1053};

using symmetry_dialogs::field_text;

void put_box(const std::string& out) { symmetry_dialogs::put_output_box(Box_Output, out); }

void show_fields(const Quantrel_State& st) {
  const General_Fields f = Group_Fields(st.current);
  wkit::WDialogPutInteger(Field_Number, f.number);
  wkit::WDialogPutString(Field_BNS, f.bns);
  wkit::WDialogPutString(Field_OG, f.og);
  wkit::WDialogPutString(Field_System, f.crystal_system);
  wkit::WDialogPutString(Field_Lattice, f.lattice);
  wkit::WDialogPutInteger(Field_Multiplicity, f.multiplicity);
  wkit::WDialogPutString(Field_Centre, f.centre);
}

// The message and the text are independent: a failed command may still have text to show. A file
// error comes last, after the output is already in the box.
void finish(const Quantrel_State& st, const Command_Result& r) {
  wkit::WDialogSelect(Dialog_Main);
  if (!r.message.empty()) TELK_Messages::Error_Message(r.message);
  if (r.shown) put_box(st.output);
  if (!r.file_error.empty()) TELK_Messages::Error_Message(r.file_error);
}

// Position in its group (from 1) of the radio button that is on.
template <std::size_t N>
int radio_position(const int (&ids)[N]) {
  // 0 is not an id of either group, so if no button is reported the search fails and the first
  // position is returned. With 1032 on, the offset is 2 and the result 3.
  int on = 0;
  wkit::WDialogGetRadioButton(ids[0], on);
  const auto* p = std::find(std::begin(ids), std::end(ids), on);
  return p == std::end(ids) ? 1 : static_cast<int>(p - std::begin(ids)) + 1;
}

Command_Result list_by_system(Quantrel_State& st) {
  wkit::WDialogLoad(Dialog_Selection);
  wkit::WDialogShow(-1, -1, wkit::DialogMode::Modal);
  // OK and Cancel alike: the buttons on at that moment.
  const int system = radio_position(System_Radios);
  const int type = radio_position(Type_Radios);
  // Both groups are read before this, while their dialog is still loaded.
  wkit::WDialogUnload(Dialog_Selection);
  wkit::WDialogSelect(Dialog_Main);
  return List_Groups_Command(st, system, type);
}

}  // namespace

bool On_Push_Button(Quantrel_State& st, int button) {
  wkit::WDialogSelect(Dialog_Main);
  Command_Result r;
  switch (button) {
    case Button_Go:
      r = Go_Command(st, field_text(Field_Group, 40), field_text(Field_Setting, 90));
      // A Go that finds no group can also set shown; the fields are then filled again from the
      // group that was kept.
      if (r.shown) show_fields(st);
      break;
    case Button_Operators: r = Symbol_Operators_Command(st); break;
    case Button_Full_Info: {
      int number = 0;
      // An unreadable number becomes 0, which Full_Info_Command refuses as a bad group number.
      if (!wkit::WDialogGetInteger(Field_Number, number)) number = 0;
      wkit::take_dialog_error();
      int og = 0;
      wkit::WDialogGetCheckBox(Check_Full_OG, og);
      r = Full_Info_Command(st, number, og == 1, field_text(Field_Setting, 90));
      break;
    }
    case Button_Orbit: r = Orbit_Command(st, field_text(Field_Point, 90)); break;
    case Button_Metrics: {
      std::string setting = field_text(Field_Setting, 90);
      const std::string before = setting;
      r = Metrics_Command(st, field_text(Field_Axes, 40), field_text(Field_Angles, 40), setting);
      // Metrics_Command may rewrite the setting, for example a blank one to a,b,c;0,0,0. The field
      // is touched only if the text changed.
      if (setting != before) wkit::WDialogPutString(Field_Setting, text::rtrim(setting));
      break;
    }
    case Button_Family_OG: r = Family_Command(st, field_text(Field_Group, 40), true); break;
    case Button_Family_BNS: r = Family_Command(st, field_text(Field_Group, 40), false); break;
    case Button_List: r = list_by_system(st); break;
    case Button_Exit: return false;
    // An unknown id skips finish, so the output box stays as it was.
    default: return true;
  }
  finish(st, r);
  return true;
}

void Dialog_Loop(Quantrel_State& st) {
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    wkit::WDialogSelect(Dialog_Main);
    // The box is read on every message and before the button is handled, so a command already
    // follows the new state. Write_Switch is therefore called repeatedly with the same value and
    // has to bear that.
    int box = -1;
    if (wkit::WDialogGetCheckBox(Check_Write, box)) {
      const std::string e = Write_Switch(st, box);
      if (!e.empty()) TELK_Messages::Error_Message(e);
    }
    if (m.kind == wkit::MessageKind::PushButton) {
      if (!On_Push_Button(st, m.value1)) return;
    } else if (m.kind == wkit::MessageKind::CloseRequest) {
      // The message service is asked first, and a close request that it takes must not end the
      // program. Otherwise only a request for window 0 ends the loop.
      if (auto* k = dynamic_cast<Windowed_Messages::Kit_Messages*>(&platform::message_service());
          k && k->Take_Close_Request(m))
        continue;
      if (m.window == 0) return;
    }
  }
}

bool Open_Main_Window() {
  if (!wkit::WInitialise()) return false;
  Register_Quantrel_Tables();
  if (!wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton, 20, 125, 0,
                        "Magnetic Symmetry Calculator", Dialog_Main))
    return false;
  wkit::WDialogSelect(Dialog_Main);
  for (int id : {Field_BNS, Field_OG, Field_Trf, Field_System, Field_Point_Group, Field_Lattice, Field_Multiplicity,
                 Field_Centre})
    wkit::WDialogFieldState(id, wkit::FieldState::ReadOnly);
  return true;
}

int Quantrel_Main() {
  // Static, because the service is registered by address; each later exit resets it to nullptr
  // before returning.
  static Windowed_Messages::Kit_Messages messages;
  if (!Open_Main_Window()) {
    std::cerr << "quantrel: no display\n";
    return 1;
  }
  // Installed before the database is loaded, so that a load failure can be reported in the window.
  // Before this point only the console is used.
  platform::set_message_service(&messages);
  std::string why;
  if (!Load_Database(why)) {
    TELK_Messages::Error_Message(why);
    platform::set_message_service(nullptr);
    wkit::WindowClose();
    return 1;
  }
  // Dialog_Loop has no branch for field changes, but each such message makes it read Check_Write
  // again.
  wkit::WMessageEnable(wkit::MessageKind::FieldChanged, true);
  Quantrel_State st;
  Dialog_Loop(st);
  platform::set_message_service(nullptr);
  wkit::WindowClose();
  return 0;
}

}  // namespace TELK_Quantrel
