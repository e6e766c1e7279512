// Menu and dialogs of vesmaran as tables.
#include "kits/wkit/wkit.h"
#include "kits/wkit/front_end_shell.h"
#include "tools/bond-valence/vesmaran_window.h"

namespace Vesmaran {
namespace {

using Front_End::Field;
using Front_End::Menu_Item;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

constexpr int kMaxAtoms = 10000, kMaxRows = 500;

DialogField radio(int id, const std::string& caption, int group, int radio_group, bool first, bool on) {
  DialogField f = Field(id, FieldKind::RadioButton, caption, group, 0, !first);
  f.radio_group = radio_group;
  f.value = on ? "1" : "";
  return f;
}

DialogField spin(int id, const std::string& caption, int group, int max) {
  DialogField f = Field(id, FieldKind::Spinner, caption, group, 6);
  f.has_range = true;
  f.min = 0;
  f.max = max;
  f.value = "0";
  return f;
}

DialogField grid(int id, const std::string& heading, int group, int rows, int max_rows, int lines) {
  DialogField f = Field(id, FieldKind::Grid, "", group);
  f.columns = {GridColumn{GridColumnKind::Text, heading, 92, {}}};
  f.rows = rows;
  f.max_rows = max_rows;
  f.height = lines;
  return f;
}

wkit::DialogTable input_dialog() {
  wkit::DialogTable t;
  t.resource = 101;
  t.title = "Tesvalor GUI-Interface";
  t.groups = {{1018, ""}, {1, "Files"}, {2, "Structure"}, {3, "Distances and restraints"}, {4, "Atoms"},
              {5, "Bond-valence maps"}, {6, "Bond-valence parameters and VESTA commands"}};
  DialogField banner = Field(1024, FieldKind::Picture,
                             "TESVALOR   Bond-valence sums, distances, distortions and maps", 1018);
  banner.width = 760;
  banner.height = 28;
  auto ops = Field(1044, FieldKind::CheckBox, "List of Symmetry Operators", 2, 0, true);
  t.fields = {
      banner,
      Field(1002, FieldKind::String, "Code of files:", 1, 30),
      Field(1022, FieldKind::String, "Working Directory:", 1, 56),
      Field(1023, FieldKind::PushButton, "Browse...", 1, 0, true),
      Field(1041, FieldKind::String, "Restraints File:", 1, 30),
      Field(1004, FieldKind::String, "Title:", 2, 64),
      Field(1006, FieldKind::String, "SpaceGroup (HM or Hall symbol):", 2, 24),
      Field(1045, FieldKind::Label, "or", 2, 0, true),
      ops,
      Field(1043, FieldKind::PushButton, "View List", 2, 0, true),
      Field(1012, FieldKind::String, "Cell parameters: (Sigmas are optional)", 2, 64),
      Field(1009, FieldKind::CheckBox, "Distances Output", 3),
      Field(1011, FieldKind::CheckBox, "Restraints output    D_max, Angl_min:", 3, 0, true),
      Field(1040, FieldKind::String, "", 3, 16, true),
      Field(1014, FieldKind::String, "Dmax (Dist, Angl)", 3, 16),
      Field(1016, FieldKind::String, "Tolerance(%)", 3, 10, true),
      spin(1020, "Number of Atoms:", 4, kMaxAtoms),
      Field(1026, FieldKind::Label,
            "Example of atom string:    Fe-a      Fe+3     0.2311(2)     0.00     0.1234(2)     0.45(1)      0.5", 4),
      grid(1013, "Write as follows: Label  Spec.   x/a    y/b   z/c   Biso   Occ", 4, 3, kMaxAtoms, 5),
      Field(1030, FieldKind::Label,
            "Example for BVS/BVEL Map:   50      50      70      Li+1    8.0/10.0    0.2/2.4", 5),
      radio(1031, "Bond-Valence Map", 5, 1, true, false),
      radio(1028, "BV-Energy-Landscape Map", 5, 1, false, false),
      radio(1032, "No Map", 5, 1, false, true),
      Field(1036, FieldKind::CheckBox, "softBVS", 5, 0, true),
      Field(1029, FieldKind::String, "Number of Divisions along x,y,z, Atom Species, Drmax & delta", 5, 40),
      radio(1037, "No ASCII Map output", 5, 2, true, true),
      radio(1038, "x,y,z,Energy Format", 5, 2, false, false),
      radio(1039, "Tandimor Format", 5, 2, false, false),
      spin(1025, "Number of user-given Bond-Valence parameters", 6, kMaxRows),
      grid(1015, "C-A, d0, B0 in double quotes as: \"FE+3 O-2 1.760 0.37\"", 6, 2, kMaxRows, 2),
      spin(1035, "Number of YKVX/VESTA commands", 6, kMaxRows),
      grid(1033, "Ex: conn Fe O 0.0 2.4", 6, 2, kMaxRows, 2),
      Field(9, FieldKind::PushButton, "Help", 0),
  };
  return t;
}

wkit::DialogTable running_dialog() {
  wkit::DialogTable t;
  t.resource = 105;
  t.title = "Running program Tesvalor";
  t.fields = {Field(1001, FieldKind::Label, "The program   Tesvalor   is running", 0)};
  return t;
}

wkit::DialogTable operators_dialog() {
  wkit::DialogTable t;
  t.resource = 107;
  t.title = "Symmetry Operators";
  DialogField list = Field(1046, FieldKind::TextBox, "List of Symmetry Operators (user-defined Space Group)", 0, 48);
  list.height = 16;
  t.fields = {list, Field(1, FieldKind::PushButton, "OK", 0), Field(2, FieldKind::PushButton, "Cancel", 0)};
  return t;
}

wkit::MenuTable main_menu() {
  using wkit::MenuItem;
  MenuItem file = Menu_Item(0, "File");
  file.children = {Menu_Item(40005, "New", "New Data"),
                   Menu_Item(40006, "Open...", "Open File"),
                   Menu_Item(40013, "Import CIF", "Import a CIF file"),
                   Menu_Item(40008, "Save", "Save data on File"),
                   Menu_Item(40009, "Save as ...", "Save Data File as..."),
                   Menu_Item(40011, "Exit", "Quit of program")};
  MenuItem results = Menu_Item(0, "Results");
  results.children = {Menu_Item(40007, "BVS Files", "View results of Tesvalor calculations"),
                      Menu_Item(40010, "Restraints File"), Menu_Item(40014, "Summary File")};
  return {30001,
          {file, Menu_Item(40002, "Run", "Run Tesvalor program"), Menu_Item(40015, "Run-VESTA"), results,
           Menu_Item(40003, "Help", "Help"), Menu_Item(40004, "Exit", "Quit of program")}};
}

}  // namespace

bool Register_Tables() {
  return wkit::register_menus({main_menu()}) &&
         wkit::register_dialogs({input_dialog(), running_dialog(), operators_dialog()});
}

}  // namespace Vesmaran
