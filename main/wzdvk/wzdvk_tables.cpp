#include "main/wzdvk/wzdvk_tables.h"

namespace Wzdvk_Tables {

namespace {

using wkit::DialogField;
using wkit::FieldKind;

DialogField field(int id, FieldKind kind, const char* caption, int group, bool same_row = false, int width = 0) {
  DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  f.same_row = same_row;
  f.width = width;
  return f;
}

DialogField number(int id, const char* caption, int group, bool same_row) {
  DialogField f = field(id, FieldKind::Integer, caption, group, same_row, 8);
  f.value = "0";
  return f;
}

}  // namespace

std::vector<wkit::MenuTable> Menu_Tables() {
  return {wkit::MenuTable{Menu_Main,
                          {{Item_Load, "Load", {}},
                           {Item_Edit, "Edit PCR", {}},
                           {0, "Mode", {{Item_Sequential, "Sequential", {}}, {Item_Normal, "Normal", {}, true}}},
                           {Item_Run, "Run", {}},
                           {Item_Exit, "Exit", {}}}}};
}

std::vector<wkit::DialogTable> Dialog_Tables() {
  enum { Pcr = 1, Data = 2, Options = 3 };
  wkit::DialogTable seq;
  seq.resource = Dialog_Sequential;
  seq.title = "Zandrovi Sequential Options";
  seq.groups = {{Pcr, "Starting PCR File"}, {Data, "Data File Code"}, {Options, "Options"}};
  seq.fields = {field(Field_Pcr_Code, FieldKind::String, "", Pcr, false, 40),
                field(Button_Browse, FieldKind::PushButton, "Browse", Pcr, true),
                field(Field_Data_Code, FieldKind::String, "", Data, false, 40),
                field(Field_Extension, FieldKind::String, "Extension:", Data, false, 8),
                number(Field_First, "First:", Data, false),
                number(Field_Last, "Last:", Data, true),
                field(Check_Prf, FieldKind::CheckBox, "Save PRF files", Options),
                field(Check_Hkl, FieldKind::CheckBox, "Save HKL files of each phase", Options),
                field(Check_Mic, FieldKind::CheckBox, "Save MIC/STR/SIZ files of each phase", Options),
                field(Check_Dis, FieldKind::CheckBox, "Save DIS files of each phase", Options),
                field(Check_Calc, FieldKind::CheckBox, "Save CALC files", Options),
                field(1, FieldKind::PushButton, "OK", 0),
                field(2, FieldKind::PushButton, "Cancel", 0)};
  return {seq};
}

}  // namespace Wzdvk_Tables
