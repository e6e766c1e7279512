// Dialogs 102 and 103 of quantrel.
#include "kits/wkit/wkit.h"
#include "tools/quantrel/quantrel_window.h"

namespace TELK_Quantrel {

namespace {

// Builds the table of the calculator's window from top to bottom: the input row with "Go!", the
// general information, the calculations and the output box. It holds layout and starting values
// only; the commands are reached through the field ids.
wkit::DialogTable main_dialog() {
  using wkit::FieldKind;
  // Ids of the three frames. A field joins a frame by naming its id as group, so an id used in a
  // field must also stand in d.groups.
  enum { Info = 1010, Calc = 1003, Output = 1033 };
  wkit::DialogTable d;
  d.resource = Dialog_Main;
  d.title = "Magnetic Symmetry Calculator";
  d.groups = {{Info, "General Information"}, {Calc, "Calculations"}, {Output, "Output Information"}};
  // Text fields of the information frame, all 22 wide; same puts a field beside the one before it.
  auto text = [](int id, const char* caption, bool same = false) {
    return wkit::DialogField{.id = id, .kind = FieldKind::String, .caption = caption, .group = Info, .width = 22,
                             .same_row = same};
  };
  // Unlike text, the frame is a parameter here, since buttons stand in several places; 0 names
  // none of the three frames.
  auto button = [](int id, const char* caption, int group, bool same) {
    return wkit::DialogField{.id = id, .kind = FieldKind::PushButton, .caption = caption, .group = group,
                             .same_row = same};
  };
  // The order of the entries is the layout: a same_row entry continues the row of its predecessor,
  // so moving one also moves its neighbours. The caption of Check_Write spells out the file name
  // held in Quantrel_State::file_path, and the two must be changed together. The starting value of
  // Field_Setting is the text that Full_Info_Command takes as the standard setting.
  d.fields = {
      {.id = Check_Write, .kind = FieldKind::CheckBox, .caption = "Write into File: Pyrvant.txt"},
      button(Button_List, "List Magnetic Groups", 0, true),
      button(Button_Family_BNS, "Family Groups (BNS)", 0, true),
      button(Button_Family_OG, "Family Groups (OG)", 0, true),
      {.id = Field_Group, .kind = FieldKind::String, .caption = "Magnetic Space Group:", .width = 20},
      {.id = Field_Setting, .kind = FieldKind::String, .caption = "(BNS symbol, OG symbol, number)          Setting:",
       .value = "a,b,c;0,0,0", .width = 24, .same_row = true},
      button(Button_Go, "Go!", 0, true),
      {.id = Field_Number, .kind = FieldKind::Integer, .caption = "Number of Group:", .group = Info, .value = "0",
       .width = 6},
      text(Field_BNS, "BNS symbol:", true),
      text(Field_OG, "OG Symbol:"),
      text(Field_Trf, "Trf. to standard:", true),
      text(Field_System, "Crystal System:"),
      text(Field_Point_Group, "Mag. Point Group:", true),
      text(Field_Lattice, "Lattice Type:"),
      {.id = Field_Multiplicity, .kind = FieldKind::Integer, .caption = "General multiplicity:", .group = Info,
       .value = "0", .width = 6, .same_row = true},
      text(Field_Centre, "Centrosymmetry:"),
      text(Field_Axes, "Cell axes"),
      text(Field_Angles, "Cell angles", true),
      button(Button_Exit, "Exit", Info, false),
      button(Button_Operators, "Symbol Operators", Calc, false),
      button(Button_Metrics, "Metrics Data", Calc, true),
      button(Button_Full_Info, "Full Info + Wyckoff", Calc, true),
      // Beside the command that reads it: on the row of "Go!" the dialog is
      // wider than a 1024-pixel screen.
      {.id = Check_Full_OG, .kind = FieldKind::CheckBox, .caption = "Full Info OG", .group = Calc, .same_row = true},
      button(Button_Orbit, "Orbit of an Atom", Calc, true),
      {.id = Field_Point, .kind = FieldKind::String, .caption = "x  y  z    mx  my mz", .group = Calc,
       .value = "Enter coordinates & moments in this field as 6 real numbers", .width = 60},
      {.id = Box_Output, .kind = FieldKind::TextView, .group = Output, .width = 110, .height = 22},
  };
  return d;
}

// Builds the dialog that picks a crystal system and a group type, the two choices
// List_Magnetic_Groups works from.
wkit::DialogTable selection_dialog() {
  using wkit::FieldKind;
  enum { Systems = 1007, Types = 1012 };
  wkit::DialogTable d;
  d.resource = Dialog_Selection;
  d.title = "Selection of Magnetic Groups";
  d.groups = {{Systems, "Selection of the Crystal System"}, {Types, "Selection of the Magnetic Space Group Type"}};
  // radio_group ties together the buttons that exclude one another, and first gives the starting
  // choice, so it should be true for just one button in each set: here Triclinic and All.
  auto radio = [](int id, const char* caption, int group, int radio_group, bool first, bool same) {
    return wkit::DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = caption, .group = group,
                             .radio_group = radio_group, .value = first ? "1" : "", .same_row = same};
  };
  // The buttons stand in the order of the numbers List_Magnetic_Groups expects: systems 1 to 7,
  // then type choices 1 to 5, where "All" is 1 and "Type 3" is 4. The ids have gaps (1029, 1031,
  // 1032, 1034), so a choice cannot be found by subtracting the first id.
  d.fields = {
      radio(1029, "Triclinic", Systems, 1, true, false),
      radio(1031, "Monoclinic", Systems, 1, false, true),
      radio(1032, "Orthorhombic", Systems, 1, false, true),
      radio(1034, "Tetragonal", Systems, 1, false, true),
      radio(1037, "Trigonal", Systems, 1, false, false),
      radio(1038, "Hexagonal", Systems, 1, false, true),
      radio(1039, "Cubic", Systems, 1, false, true),
      radio(1044, "All", Types, 2, true, false),
      radio(1046, "Type 1 (Colorless)", Types, 2, false, false),
      radio(1047, "Type 2 (Paramagnetic)", Types, 2, false, true),
      radio(1052, "Type 3 (Black and White 1)", Types, 2, false, false),
      radio(1053, "Type 4 (Black and White 2)", Types, 2, false, true),
      {.id = 1, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = 2, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true},
  };
  return d;
}

}  // namespace

// Builds both tables anew at each call and hands them to the kit in one list; a further dialog has
// to be added to this list as well.
void Register_Quantrel_Tables() { wkit::register_dialogs({main_dialog(), selection_dialog()}); }

}  // namespace TELK_Quantrel
