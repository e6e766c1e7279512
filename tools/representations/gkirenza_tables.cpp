// Menu and dialog of gkirenza as tables.
#include "kits/wkit/wkit.h"
#include "kits/wkit/front_end_shell.h"
#include "tools/representations/gkirenza_window.h"

namespace Gkirenza {
namespace {

using Front_End::Field;
using Front_End::Menu_Item;
using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

// One limit serves both the atom spinner and the rows of the atoms grid, so the count typed cannot
// ask for more rows than the grid may have.
constexpr int kMaxAtoms = 1000;

// Builds the whole input dialog as data. The field numbers are the link to gkirenza_window.cpp,
// which reads and fills the fields by these same numbers; a number changed here has to change
// there too. Each field names its group by number, and Help, with group 0, belongs to none of the
// listed ones.
wkit::DialogTable input_dialog() {
  wkit::DialogTable t;
  t.resource = 101;
  t.title = "Kirenza Gui Interface";
  t.groups = {{1018, ""}, {1, "Files"}, {2, "Group and propagation vector"}, {3, "Atoms"}};
  DialogField banner =
      Field(1024, FieldKind::Picture, "KIRENZA   Irreducible representations and basis functions", 1018);
  banner.width = 640;
  banner.height = 28;
  DialogField k = Field(1007, FieldKind::Grid, "K-vector", 2);
  k.columns = {GridColumn{GridColumnKind::Real, "kx", 10, {}}, GridColumn{GridColumnKind::Real, "ky", 10, {}},
               GridColumn{GridColumnKind::Real, "kz", 10, {}}};
  k.rows = 1;
  k.height = 1;
  // Polar and axial share radio group 1, so choosing one releases the other. The value "1" makes
  // polar the starting choice, in step with polar = 1 in a new Document.
  DialogField polar = Field(1015, FieldKind::RadioButton, "Polar Vector", 2);
  polar.radio_group = 1;
  polar.value = "1";
  DialogField axial = Field(1016, FieldKind::RadioButton, "Axial Vector", 2, 0, true);
  axial.radio_group = 1;
  DialogField count = Field(1020, FieldKind::Spinner, "Number of Atoms:", 3, 6);
  count.has_range = true, count.min = 0, count.max = kMaxAtoms, count.value = "0";
  DialogField atoms = Field(1013, FieldKind::Grid, "", 3);
  atoms.columns = {GridColumn{GridColumnKind::Text, "Symbol", 8, {}}, GridColumn{GridColumnKind::Real, "x/a", 10, {}},
                   GridColumn{GridColumnKind::Real, "y/a", 10, {}}, GridColumn{GridColumnKind::Real, "z/a", 10, {}}};
  // Three rows is also what Size_Atoms_Grid shows when the count is 0; the grid then grows with
  // the spinner up to max_rows.
  atoms.rows = 3;
  atoms.max_rows = kMaxAtoms;
  atoms.height = 6;
  t.fields = {banner,
              Field(1002, FieldKind::String, "Code of files:", 1, 30),
              Field(1022, FieldKind::String, "Working Directory:", 1, 50),
              Field(1023, FieldKind::PushButton, "Browse...", 1, 0, true),
              Field(1004, FieldKind::String, "Title:", 2, 56),
              Field(1006, FieldKind::String, "SpaceGroup (HM/Hall symbols) or generators separated by \";\"", 2, 40),
              k,
              Field(1012, FieldKind::String, "Brillouin Zone Label:", 2, 3),
              polar,
              axial,
              Field(1025, FieldKind::CheckBox, "Full Physically Irreps (PIR)", 2),
              Field(1028, FieldKind::CheckBox, "Extended Little Group (PIR)", 2, 0, true),
              count,
              Field(1017, FieldKind::CheckBox, "Atoms in unit cell", 3),
              Field(1026, FieldKind::CheckBox, "Explicit Sublattices", 3, 0, true),
              atoms,
              Field(1027, FieldKind::CheckBox, "Short Output", 3),
              Field(9, FieldKind::PushButton, "Help", 0)};
  return t;
}

// Builds the menu. Entries with number 0 only open their children; the others carry the command
// number. 40007 and 40010 come back in View::Result_File, which turns them into the file to show.
wkit::MenuTable main_menu() {
  using wkit::MenuItem;
  MenuItem file = Menu_Item(0, "File");
  file.children = {Menu_Item(40005, "New", "New Data"), Menu_Item(40006, "Open...", "Open File"),
                   Menu_Item(40008, "Save", "Save data on File"),
                   Menu_Item(40009, "Save as ...", "Save Data File as..."),
                   Menu_Item(40011, "Exit", "Quit of program")};
  MenuItem results = Menu_Item(0, "Results");
  results.children = {Menu_Item(40007, "BSR Files", "View results of Kirenza calculations"),
                      Menu_Item(40010, "ZDVR Files")};
  return {30001,
          {file, Menu_Item(40002, "Run", "Run Kirenza program"), results, Menu_Item(40003, "Help", "Help"),
           Menu_Item(40004, "Exit", "Quit of program")}};
}

}  // namespace

// The dialogs are registered only when the menus were accepted; Gkirenza_Main ends with 1 if
// either step fails.
bool Register_Tables() { return wkit::register_menus({main_menu()}) && wkit::register_dialogs({input_dialog()}); }

}  // namespace Gkirenza
