// Menu 30001, toolbars 30101 and 30102, and dialogs 101-120 of lumidor.
#include <string>
#include <vector>

#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_window.h"

namespace lumidor {

namespace {

using wkit::DialogField;
using wkit::FieldKind;

wkit::MenuItem item(int id, const std::string& text, std::vector<wkit::MenuItem> children = {}) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.children = std::move(children);
  return m;
}

DialogField button(int id, const std::string& caption) { return dialog_field(id, FieldKind::PushButton, caption); }
DialogField radio(int id, const std::string& caption, int group_of_radios, int box = 0) {
  DialogField f = dialog_field(id, FieldKind::RadioButton, caption, box);
  f.radio_group = group_of_radios;
  return f;
}
DialogField real(int id, const std::string& caption, double lo = 0, double hi = 0, bool ranged = false) {
  DialogField f = dialog_field(id, FieldKind::Real, caption);
  f.has_range = ranged, f.min = lo, f.max = hi;
  return f;
}
DialogField bar(int id, const std::string& caption, int hi = 100) {
  DialogField f = dialog_field(id, FieldKind::Trackbar, caption);
  f.has_range = true, f.min = 0, f.max = hi;
  f.value = "0";
  f.width = 20;
  return f;
}
DialogField list(int id, int height) {
  DialogField f = dialog_field(id, FieldKind::ListBox);
  f.height = height;
  f.width = 24;
  return f;
}

std::vector<wkit::DialogTable> dialogs() {
  std::vector<wkit::DialogTable> t;
  {
    DialogField info = dialog_field(1006, FieldKind::Label, " ");
    info.width = 60;
    DialogField check = dialog_field(1208, FieldKind::CheckBox, "Continuous reading");
    check.same_row = true;
    t.push_back({101, "Lumidor", {},
                 {radio(1002, "Rotate", 1), radio(1003, "Zoom", 1), radio(1004, "Translate", 1),
                  button(1005, "Reset translation"), check, info}});
  }
  {
    DialogField g = dialog_field(1012, FieldKind::Grid, {}, 2);
    g.columns = {{wkit::GridColumnKind::Text, "Operator", 40, {}}};
    g.rows = 1, g.max_rows = 384, g.height = 8;
    DialogField sym = dialog_field(1008, FieldKind::String, "Space group symbol :");
    sym.value = "P 1";
    sym.width = 20;
    t.push_back({102, "Symmetry...", {{1, " Space group"}, {2, " Generators"}, {3, "Info"}},
                 {dialog_field(1007, FieldKind::Label, "Space group symbol :", 1), sym, radio(1009, "Symbol", 2),
                  radio(1010, "Generators", 2), g, dialog_field(1061, FieldKind::String, "Herman-Mauguin Symbol :", 3),
                  dialog_field(1057, FieldKind::String, "Hall Symbol :", 3), dialog_field(1059, FieldKind::String, "System :", 3),
                  button(1, "OK"), button(2, "Cancel")}});
  }
  t.push_back({103, "Box limits...", {},
               {real(1015, "Xmin", -50, 50, true), real(1017, "Xmax", -50, 50, true), real(1019, "Ymin", -50, 50, true),
                real(1021, "Ymax", -50, 50, true), real(1023, "Zmin", -50, 50, true), real(1025, "Zmax", -50, 50, true),
                button(1, "OK"), button(2, "Cancel")}});
  t.push_back({105, "Cell parameters...", {},
               {real(1029, "a"), real(1031, "b"), real(1033, "c"), real(1035, "alpha"), real(1037, "beta"),
                real(1039, "gamma"), button(1, "OK"), button(2, "Cancel")}});
  t.push_back({106, "Axes...", {},
               {real(1041, "x"), real(1043, "y"), real(1062, "z"), dialog_field(1064, FieldKind::CheckBox, "Show labels"),
                radio(1066, "RGB", 1), radio(1067, "Single", 1), button(1068, "Change"), button(2, "Cancel")}});
  {
    DialogField tabs = dialog_field(1072, FieldKind::Tabs);
    tabs.pages = {109, 114, 113};
    t.push_back({109, "General", {},
                 {dialog_field(1080, FieldKind::String, "Label"), dialog_field(1081, FieldKind::String, "Element"), real(1082, "x"),
                  real(1083, "y"), real(1084, "z"), dialog_field(1085, FieldKind::Integer, "Multiplicity :")}});
    t.push_back({113, "Thermal par.", {},
                 {radio(1086, "Isotropic", 1), radio(1087, "Anisotropic", 1), real(1090, "U11"), real(1092, "U22"),
                  real(1094, "U33"), real(1096, "U12"), real(1098, "U13"), real(1100, "U23")}});
    t.push_back({114, "Display", {{1, "Color"}},
                 {dialog_field(1101, FieldKind::CheckBox, "Show atom"), real(1103, "Radius", 0, 100, true),
                  radio(1107, "From table", 1, 1), radio(1108, "User defined", 1, 1), bar(1124, "Red"),
                  bar(1125, "Green"), bar(1126, "Blue"), bar(1105, "Transparency")}});
    t.push_back({107, "Atoms...", {}, {list(1069, 0), button(1070, "Insert"), button(1071, "Delete"), tabs, button(2, "Close")}});
  }
  {
    DialogField tabs = dialog_field(1141, FieldKind::Tabs);
    tabs.pages = {115, 116};
    t.push_back({115, "General", {{1, "Connect by ..."}},
                 {radio(1144, "Symbol", 1, 1), radio(1145, "Label", 1, 1), dialog_field(1168, FieldKind::String, "Atom 1"),
                  dialog_field(1169, FieldKind::String, "Atom 2"), real(1149, "Min distance", 0, 20, true),
                  real(1150, "Max distance", 0, 20, true)}});
    t.push_back({116, "Display", {{1, "Color"}},
                 {dialog_field(1154, FieldKind::CheckBox, "Show bond"), real(1156, "Radius", 0, 100, true),
                  radio(1157, "From atoms", 1, 1), radio(1158, "User defined", 1, 1), bar(1163, "Red"),
                  bar(1164, "Green"), bar(1165, "Blue"), bar(1166, "Transparency")}});
    t.push_back({112, "Bonds...", {}, {list(1139, 0), button(1142, "Insert"), button(1140, "Delete"), tabs, button(2, "Close")}});
  }
  {
    DialogField lat = dialog_field(1110, FieldKind::OptionList, "Lattice type :");
    lat.options = {"P", "A", "B", "C", "I", "R", "F"};
    lat.value = "1";
    t.push_back({110, "Magnetic phase...", {},
                 {lat, list(1113, 0), real(1117, "kx :"), real(1118, "ky :"), real(1119, "kz :"), button(1120, "Insert"),
                  button(1112, "Delete"), button(2, "Close")}});
  }
  t.push_back({111, "Magnetic symmetry operators ...", {},
               {list(1127, 0), dialog_field(1130, FieldKind::String, "SYMM"), button(1131, "Add"), button(1132, "Remove"),
                list(1134, 0), dialog_field(1136, FieldKind::String, "MSYM"), button(1137, "Add"), button(1138, "Remove"),
                button(2, "Close")}});
  {
    DialogField terms = dialog_field(1219, FieldKind::Grid, "Terms (SKP)");
    terms.columns = {{wkit::GridColumnKind::Integer, "k", 4, {}},        {wkit::GridColumnKind::Integer, "Set", 4, {}},
                     {wkit::GridColumnKind::Real, "Re m(a)", 9, {}},   {wkit::GridColumnKind::Real, "Re m(b)", 9, {}},
                     {wkit::GridColumnKind::Real, "Re m(c)", 9, {}},   {wkit::GridColumnKind::Real, "Im m(a)", 9, {}},
                     {wkit::GridColumnKind::Real, "Im m(b)", 9, {}},   {wkit::GridColumnKind::Real, "Im m(c)", 9, {}},
                     {wkit::GridColumnKind::Real, "Phase", 9, {}}};
    terms.rows = 1, terms.max_rows = 512, terms.height = 6;
    DialogField label = dialog_field(1211, FieldKind::String, "Label");
    label.width = 10;
    DialogField element = dialog_field(1212, FieldKind::String, "Element");
    element.width = 2;
    element.same_row = true;
    DialogField group = dialog_field(1218, FieldKind::CheckBox, "Sum of the terms");
    group.same_row = true;
    t.push_back({121, "Magnetic atoms...", {},
                 {list(1210, 0), label, element, real(1213, "x"), real(1214, "y"), real(1215, "z"), real(1216, "Scale"),
                  dialog_field(1217, FieldKind::CheckBox, "Show moment"), group, terms, button(1, "Apply"),
                  button(2, "Close")}});
  }
  {
    DialogField w = dialog_field(1221, FieldKind::Integer, "Width (pixels)");
    w.has_range = true, w.min = 16, w.max = 8192, w.value = "600";
    DialogField h = dialog_field(1222, FieldKind::Integer, "Height (pixels)");
    h.has_range = true, h.min = 16, h.max = 8192, h.value = "480";
    t.push_back({122, "Picture size...", {}, {w, h, button(1, "OK"), button(2, "Cancel")}});
  }
  t.push_back({117, "Graphics...", {{1, "Specular color"}},
               {bar(1171, "Graphic quality", 60), bar(1175, "Shininess", 128), bar(1181, "Red"), bar(1182, "Green"),
                bar(1183, "Blue"), button(2, "Close")}});
  t.push_back({118, "Lamp...", {{1, "Lamp color"}},
               {real(1189, "X"), real(1190, "Y"), real(1191, "Z"), bar(1196, "Red"), bar(1197, "Green"),
                bar(1198, "Blue"), button(1, "OK"), button(2, "Close")}});
  t.push_back({120, "Magnetic moment...", {},
               {bar(1202, "Arrow length"), bar(1203, "Arrow width"), bar(1207, "Moment radius"), button(2, "Close")}});
  t.push_back({108, "About...", {},
               {dialog_field(1190, FieldKind::Label, Title), dialog_field(1191, FieldKind::Label, "Three-dimensional structure viewer"),
                button(1, "OK")}});
  t.push_back({119, "Lumidor", {}, {dialog_field(1192, FieldKind::Label, Title)}});
  return t;
}

}  // namespace

void Register_Tables() {
  wkit::register_menus(
      {{30001,
        {item(0, "&File",
              {item(Cmd_New, "&New"), item(Cmd_Open, "&Open"), item(Cmd_Save, "&Save"), item(Cmd_Save_As, "S&ave as"),
               item(Cmd_Close, "&Close"), item(Cmd_Export, "Export Graphics"), item(Cmd_Exit, "E&xit")}),
         item(0, "&Structure",
              {item(Cmd_Symmetry, "Symmetry"), item(Cmd_Lattice, "Lattice parameters"), item(Cmd_Atoms, "Atoms"),
               item(Cmd_Bonds, "Bonds"), item(Cmd_Polyhedra, "Polyhedra")}),
         item(0, "&Magnetic",
              {item(Cmd_K_Vectors, "Lattice and K vectors"), item(Cmd_Mag_Operators, "Magnetic Operators"),
               item(Cmd_Mag_Atoms, "Magnetic atoms"), item(Cmd_Moment, "Magnetic moment"),
               item(Cmd_List_Moments, "List magnetic moments")}),
         item(0, "&Options",
              {item(Cmd_Graphics, "Graphics"), item(Cmd_Lamp, "Lamp"), item(Cmd_Box, "Box limits"), item(Cmd_Axes, "Axes")}),
         item(0, "&Help", {item(Cmd_Manual, "Manual"), item(Cmd_About, "&About")})}}});
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/lumidor/";
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, false, images); };
  const wkit::ToolbarButton sep = wkit::toolbar_separator();
  wkit::register_toolbars(
      {{30102,
        24,
        {b(Cmd_New_File, "New File"), b(Cmd_Open_File, "Open File"), b(Cmd_Reload, "Reload File"),
         b(Cmd_Save_File, "Save File"), b(Cmd_Save_As_File, "Save as ..."), b(Cmd_Edit, "Edit *.ykvx file")}},
       {30101,
        24,
        {b(Cmd_Cell_Colour, "Change cell color"), b(Cmd_Multiple_Cells, "Display multiple cells"),
         b(Cmd_Hide_Cell, "Hide Cell"), b(Cmd_Single_Cell, "Display single cell"), sep, b(Cmd_Show_Axes, "Display axes"),
         b(Cmd_Hide_Axes, "Hide axes"), sep, b(Cmd_Hide_Atoms, "Hide atoms"), b(Cmd_Show_Atoms, "Display atoms"),
         b(Cmd_Hide_H, "Hide H atoms"), b(Cmd_Show_H, "Display H atoms"), sep, b(Cmd_Hide_Bonds, "Hide bonds"),
         b(Cmd_Show_Bonds, "Display bonds"), sep, b(Cmd_Show_Moments, "Display moments"),
         b(Cmd_Hide_Moments, "Hide moments"), sep, b(Cmd_Background, "Background color")}}});
  wkit::register_dialogs(dialogs());
}

}  // namespace lumidor
