// Menu and dialog of gkirenza as tables.
#include "platform/wkit/wkit.h"
#include "tools/representations/gkirenza_window.h"

namespace Gkirenza {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

constexpr int kMaxAtoms = 1000;

DialogField field(int id, FieldKind kind, const std::string& caption, int group, int width = 0, bool same_row = false) {
  DialogField f;
  f.id = id;
  f.kind = kind;
  f.caption = caption;
  f.group = group;
  f.width = width;
  f.same_row = same_row;
  return f;
}

wkit::DialogTable input_dialog() {
  wkit::DialogTable t;
  t.resource = 101;
  t.title = "Kirenza Gui Interface";
  t.groups = {{1018, ""}, {1, "Files"}, {2, "Group and propagation vector"}, {3, "Atoms"}};
  DialogField banner = field(1024, FieldKind::Picture, "KIRENZA   Irreducible representations and basis functions", 1018);
  banner.width = 640;
  banner.height = 28;
  DialogField k = field(1007, FieldKind::Grid, "K-vector", 2);
  k.columns = {GridColumn{GridColumnKind::Real, "kx", 10, {}}, GridColumn{GridColumnKind::Real, "ky", 10, {}},
               GridColumn{GridColumnKind::Real, "kz", 10, {}}};
  k.rows = 1;
  k.height = 1;
  DialogField polar = field(1015, FieldKind::RadioButton, "Polar Vector", 2);
  polar.radio_group = 1;
  polar.value = "1";
  DialogField axial = field(1016, FieldKind::RadioButton, "Axial Vector", 2, 0, true);
  axial.radio_group = 1;
  DialogField count = field(1020, FieldKind::Spinner, "Number of Atoms:", 3, 6);
  count.has_range = true, count.min = 0, count.max = kMaxAtoms, count.value = "0";
  DialogField atoms = field(1013, FieldKind::Grid, "", 3);
  atoms.columns = {GridColumn{GridColumnKind::Text, "Symbol", 8, {}}, GridColumn{GridColumnKind::Real, "x/a", 10, {}},
                   GridColumn{GridColumnKind::Real, "y/a", 10, {}}, GridColumn{GridColumnKind::Real, "z/a", 10, {}}};
  atoms.rows = 3;
  atoms.max_rows = kMaxAtoms;
  atoms.height = 6;
  t.fields = {banner,
              field(1002, FieldKind::String, "Code of files:", 1, 30),
              field(1022, FieldKind::String, "Working Directory:", 1, 50),
              field(1023, FieldKind::PushButton, "Browse...", 1, 0, true),
              field(1004, FieldKind::String, "Title:", 2, 56),
              field(1006, FieldKind::String, "SpaceGroup (HM/Hall symbols) or generators separated by \";\"", 2, 40),
              k,
              field(1012, FieldKind::String, "Brillouin Zone Label:", 2, 3),
              polar,
              axial,
              field(1025, FieldKind::CheckBox, "Full Physically Irreps (PIR)", 2),
              field(1028, FieldKind::CheckBox, "Extended Little Group (PIR)", 2, 0, true),
              count,
              field(1017, FieldKind::CheckBox, "Atoms in unit cell", 3),
              field(1026, FieldKind::CheckBox, "Explicit Sublattices", 3, 0, true),
              atoms,
              field(1027, FieldKind::CheckBox, "Short Output", 3),
              field(9, FieldKind::PushButton, "Help", 0)};
  return t;
}

wkit::MenuTable main_menu() {
  using wkit::MenuItem;
  auto item = [](int id, const std::string& text, const std::string& prompt = {}) {
    MenuItem m;
    m.id = id;
    m.text = text;
    m.prompt = prompt;
    return m;
  };
  MenuItem file = item(0, "File");
  file.children = {item(40005, "New", "New Data"), item(40006, "Open...", "Open File"),
                   item(40008, "Save", "Save data on File"), item(40009, "Save as ...", "Save Data File as..."),
                   item(40011, "Exit", "Quit of program")};
  MenuItem results = item(0, "Results");
  results.children = {item(40007, "BSR Files", "View results of Kirenza calculations"), item(40010, "ZDVR Files")};
  return {30001,
          {file, item(40002, "Run", "Run Kirenza program"), results, item(40003, "Help", "Help"),
           item(40004, "Exit", "Quit of program")}};
}

}  // namespace

bool Register_Tables() { return wkit::register_menus({main_menu()}) && wkit::register_dialogs({input_dialog()}); }

}  // namespace Gkirenza
