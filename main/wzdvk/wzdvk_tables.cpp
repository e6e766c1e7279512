/*
 * Builds the menu and the sequential dialog as plain data, tying the numbers declared in the
 * header to captions, nesting and layout. Each call returns fresh tables by value and nothing here
 * keeps state, so a caller may alter its copy.
 */
#include "main/wzdvk/wzdvk_tables.h"

namespace Wzdvk_Tables {

using wkit::FieldKind;

std::vector<wkit::MenuTable> Menu_Tables() {
  // Mode has number 0 because it only holds the nested list; the choices under it carry the item
  // numbers. The trailing true is given to Normal alone.
  return {wkit::MenuTable{Menu_Main,
                          {{Item_Load, "Load", {}},
                           {Item_Edit, "Edit PCR", {}},
                           {0, "Mode", {{Item_Sequential, "Sequential", {}}, {Item_Normal, "Normal", {}, true}}},
                           {Item_Run, "Run", {}},
                           {Item_Exit, "Exit", {}}}}};
}

std::vector<wkit::DialogTable> Dialog_Tables() {
  // Group numbers local to this dialog: a field's group must match one listed in seq.groups. OK
  // and Cancel name none.
  enum { Pcr = 1, Data = 2, Options = 3 };
  wkit::DialogTable seq;
  seq.resource = Dialog_Sequential;
  seq.title = "Zandrovi Sequential Options";
  seq.groups = {{Pcr, "Starting PCR File"}, {Data, "Data File Code"}, {Options, "Options"}};
  // Designated initializers must follow the member order of the field struct, so caption stays
  // before group and value before width.
  seq.fields = {
      {.id = Field_Pcr_Code, .kind = FieldKind::String, .group = Pcr, .width = 40},
      {.id = Button_Browse, .kind = FieldKind::PushButton, .caption = "Browse", .group = Pcr, .same_row = true},
      {.id = Field_Data_Code, .kind = FieldKind::String, .group = Data, .width = 40},
      {.id = Field_Extension, .kind = FieldKind::String, .caption = "Extension:", .group = Data, .width = 8},
      {.id = Field_First, .kind = FieldKind::Integer, .caption = "First:", .group = Data, .value = "0", .width = 8},
      {.id = Field_Last, .kind = FieldKind::Integer, .caption = "Last:", .group = Data, .value = "0", .width = 8,
       .same_row = true},
      {.id = Check_Prf, .kind = FieldKind::CheckBox, .caption = "Save PRF files", .group = Options},
      {.id = Check_Hkl, .kind = FieldKind::CheckBox, .caption = "Save HKL files of each phase", .group = Options},
      {.id = Check_Mic, .kind = FieldKind::CheckBox, .caption = "Save MIC/STR/SIZ files of each phase",
       .group = Options},
      {.id = Check_Dis, .kind = FieldKind::CheckBox, .caption = "Save DIS files of each phase", .group = Options},
      {.id = Check_Calc, .kind = FieldKind::CheckBox, .caption = "Save CALC files", .group = Options},
      {.id = 1, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = 2, .kind = FieldKind::PushButton, .caption = "Cancel"}};
  return {seq};
}

}  // namespace Wzdvk_Tables
