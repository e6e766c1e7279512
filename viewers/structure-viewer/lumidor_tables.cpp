// Menu 30001, toolbars 30101 and 30102, and dialogs 101-120 of lumidor.
#include <string>
#include <vector>

#include "platform/os.h"
#include "viewers/structure-viewer/lumidor_window.h"

namespace lumidor {

namespace {

using wkit::DialogField;
using wkit::FieldKind;

// Headings of the menu bar pass id 0 and carry their entries in `children`; entries pass a command
// id and leave `children` empty. Several headings share the 0, so an id of 0 cannot tell one from
// another.
wkit::MenuItem item(int id, const std::string& text, std::vector<wkit::MenuItem> children = {}) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.children = std::move(children);
  return m;
}

// The id is all that links a button to the code acting on it. Ok_Button and Cancel_Button recur in
// many dialogs under other captions ("Apply", "Close"), so a handler must go by the dialog and the
// id, not by the text.
DialogField button(int id, const std::string& caption) { return dialog_field(id, FieldKind::PushButton, caption); }
// `group_of_radios` ties together the choices that exclude one another, while `box` is the number
// of the titled frame around them. They are independent: radio(By_Symbol_Radio, "Symbol", 1, 1) is
// in radio group 1 and in frame 1, while the panel's Rotate is in group 1 with box 0.
DialogField radio(int id, const std::string& caption, int group_of_radios, int box = 0) {
  DialogField f = dialog_field(id, FieldKind::RadioButton, caption, box);
  f.radio_group = group_of_radios;
  return f;
}
// The limits are stored in every case, but `has_range` says whether they count. real(Cell_A, "a")
// therefore stores 0 and 0 without confining the value to 0; a caller giving limits must also pass
// true.
DialogField real(int id, const std::string& caption, double lo = 0, double hi = 0, bool ranged = false) {
  DialogField f = dialog_field(id, FieldKind::Real, caption);
  f.has_range = ranged, f.min = lo, f.max = hi;
  return f;
}
// Positions run from 0 to `hi`, and the bar starts at 0 whatever the scene holds, so the present
// setting has to be filled in when the dialog opens. Scene colours are reals 0..1, so a position
// on the default 0..100 bar is not a colour component as it stands.
DialogField bar(int id, const std::string& caption, int hi = 100) {
  DialogField f = dialog_field(id, FieldKind::Trackbar, caption);
  f.has_range = true, f.min = 0, f.max = hi;
  f.value = "0";
  f.width = 20;
  return f;
}
// The width is fixed at 24 so that the lists of the different dialogs agree. The calls below all
// pass 0 as height, which leaves its meaning to the toolkit.
DialogField list(int id, int height) {
  DialogField f = dialog_field(id, FieldKind::ListBox);
  f.height = height;
  f.width = 24;
  return f;
}

// Each table is given by position: id, title, numbered frames, fields. A field's box number refers
// to the frames of its own table, and the numbering starts again at 1 in the next one. The inner
// blocks only limit the scope of fields that need more settings than the helpers give, so names
// such as `tabs` can be used again.
std::vector<wkit::DialogTable> dialogs() {
  std::vector<wkit::DialogTable> t;
  {
    // The caption is a single blank, so the width is set here rather than taken from the text.
    DialogField info = dialog_field(Info_Line, FieldKind::Label, " ");
    info.width = 32;
    DialogField check = dialog_field(Continuous_Check, FieldKind::CheckBox, "Continuous reading");
    t.push_back({Main_Panel, "Lumidor", {},
                 {radio(Rotate_Radio, "Rotate", 1), radio(Zoom_Radio, "Zoom", 1), radio(Translate_Radio, "Translate", 1),
                  button(Reset_Translation_Button, "Reset translation"), check, info}});
  }
  {
    // The grid lies in frame 2, " Generators". It opens with one row and may grow to 384, of which
    // `height` concerns only the display.
    DialogField g = dialog_field(Operators_Grid, FieldKind::Grid, {}, 2);
    g.columns = {{wkit::GridColumnKind::Text, "Operator", 40, {}}};
    g.rows = 1, g.max_rows = 384, g.height = 8;
    // P 1 is also the group a scene is given when its file cannot be opened.
    DialogField sym = dialog_field(Symbol_Field, FieldKind::String, "Space group symbol :");
    sym.value = "P 1";
    sym.width = 20;
    // The 2 passed to the Symbol and Generators radios is their radio group, not frame 2; their
    // box stays at the default 0.
    t.push_back({Symmetry_Dialog, "Symmetry...", {{1, " Space group"}, {2, " Generators"}, {3, "Info"}},
                 {dialog_field(Symbol_Label, FieldKind::Label, "Space group symbol :", 1), sym, radio(Symbol_Radio, "Symbol", 2),
                  radio(Generators_Radio, "Generators", 2), g, dialog_field(HM_Field, FieldKind::String, "Herman-Mauguin Symbol :", 3),
                  dialog_field(Hall_Field, FieldKind::String, "Hall Symbol :", 3), dialog_field(System_Field, FieldKind::String, "System :", 3),
                  button(Ok_Button, "OK"), button(Cancel_Button, "Cancel")}});
  }
  // The fields follow the argument order of Set_Box: both x limits, then y, then z. The range
  // tests each field by itself: Xmin 2 with Xmax 1 passes both tests, so the order within a pair
  // is not settled here.
  t.push_back({Box_Dialog, "Box limits...", {},
               {real(Box_Xmin, "Xmin", -50, 50, true), real(Box_Xmax, "Xmax", -50, 50, true), real(Box_Ymin, "Ymin", -50, 50, true),
                real(Box_Ymax, "Ymax", -50, 50, true), real(Box_Zmin, "Zmin", -50, 50, true), real(Box_Zmax, "Zmax", -50, 50, true),
                button(Ok_Button, "OK"), button(Cancel_Button, "Cancel")}});
  // No ranges are given because the six values are valid only together, which Set_Cell decides.
  // Angles of 60, 120 and 60 are each below 180, yet beta = alpha + gamma makes the cell flat and
  // it is refused.
  t.push_back({Cell_Dialog, "Cell parameters...", {},
               {real(Cell_A, "a"), real(Cell_B, "b"), real(Cell_C, "c"), real(Cell_Alpha, "alpha"), real(Cell_Beta, "beta"),
                real(Cell_Gamma, "gamma"), button(Ok_Button, "OK"), button(Cancel_Button, "Cancel")}});
  t.push_back({Axes_Dialog, "Axes...", {},
               {real(Axes_X, "x"), real(Axes_Y, "y"), real(Axes_Z, "z"), dialog_field(Axes_Labels_Check, FieldKind::CheckBox, "Show labels"),
                radio(Axes_Rgb_Radio, "RGB", 1), radio(Axes_Single_Radio, "Single", 1), button(Axes_Change_Button, "Change"), button(Cancel_Button, "Cancel")}});
  {
    // Tabs name their pages by dialog id, and each page is a table of its own. The ids make the
    // link, not the order of the push_back calls: Display stands second here but is pushed last.
    DialogField tabs = dialog_field(Atom_Tabs, FieldKind::Tabs);
    tabs.pages = {Atom_General_Page, Atom_Display_Page, Atom_Thermal_Page};
    t.push_back({Atom_General_Page, "General", {},
                 {dialog_field(Atom_Label, FieldKind::String, "Label"), dialog_field(Atom_Element, FieldKind::String, "Element"), real(Atom_X, "x"),
                  real(Atom_Y, "y"), real(Atom_Z, "z"), dialog_field(Atom_Multiplicity, FieldKind::Integer, "Multiplicity :")}});
    // The tensor is symmetric (U21 = U12 and so on), so six components describe it. They carry no
    // range, since the off-diagonal ones may be negative.
    t.push_back({Atom_Thermal_Page, "Thermal par.", {},
                 {radio(Isotropic_Radio, "Isotropic", 1), radio(Anisotropic_Radio, "Anisotropic", 1), real(U11_Field, "U11"), real(U22_Field, "U22"),
                  real(U33_Field, "U33"), real(U12_Field, "U12"), real(U13_Field, "U13"), real(U23_Field, "U23")}});
    t.push_back({Atom_Display_Page, "Display", {{1, "Color"}},
                 {dialog_field(Atom_Shown, FieldKind::CheckBox, "Show atom"), real(Atom_Radius, "Radius", 0, 100, true),
                  radio(Atom_Table_Radio, "From table", 1, 1), radio(Atom_User_Radio, "User defined", 1, 1), bar(Atom_Red, "Red"),
                  bar(Atom_Green, "Green"), bar(Atom_Blue, "Blue"), bar(Atom_Alpha, "Transparency")}});
    t.push_back({Atoms_Dialog, "Atoms...", {}, {list(Atom_List, 0), button(Atom_Insert_Button, "Insert"), button(Atom_Delete_Button, "Delete"), tabs, button(Cancel_Button, "Close")}});
  }
  {
    DialogField tabs = dialog_field(Bond_Tabs, FieldKind::Tabs);
    tabs.pages = {Bond_General_Page, Bond_Display_Page};
    // The limit of 20 belongs to this dialog alone. The bond search is also bounded by
    // kBond_Reach_Cells: along a cell edge of 3 angstroms, a distance of 20 spans more than six
    // cells.
    t.push_back({Bond_General_Page, "General", {{1, "Connect by ..."}},
                 {radio(By_Symbol_Radio, "Symbol", 1, 1), radio(By_Label_Radio, "Label", 1, 1), dialog_field(Bond_Name1, FieldKind::String, "Atom 1"),
                  dialog_field(Bond_Name2, FieldKind::String, "Atom 2"), real(Bond_Min, "Min distance", 0, 20, true),
                  real(Bond_Max, "Max distance", 0, 20, true)}});
    t.push_back({Bond_Display_Page, "Display", {{1, "Color"}},
                 {dialog_field(Bond_Shown, FieldKind::CheckBox, "Show bond"), real(Bond_Radius, "Radius", 0, 100, true),
                  radio(Bond_Atoms_Radio, "From atoms", 1, 1), radio(Bond_User_Radio, "User defined", 1, 1), bar(Bond_Red, "Red"),
                  bar(Bond_Green, "Green"), bar(Bond_Blue, "Blue"), bar(Bond_Alpha, "Transparency")}});
    t.push_back({Bonds_Dialog, "Bonds...", {}, {list(Bond_List, 0), button(Bond_Insert_Button, "Insert"), button(Bond_Delete_Button, "Delete"), tabs, button(Cancel_Button, "Close")}});
  }
  {
    DialogField lat = dialog_field(Lattice_Choice, FieldKind::OptionList, "Lattice type :");
    // The choice is kept as a number in text, not as the letter, so reordering these options or
    // inserting one changes what a given number selects.
    lat.options = {"P", "A", "B", "C", "I", "R", "F"};
    lat.value = "1";
    t.push_back({K_Dialog, "Magnetic phase...", {},
                 {lat, list(K_List, 0), real(K_X, "kx :"), real(K_Y, "ky :"), real(K_Z, "kz :"), button(K_Insert_Button, "Insert"),
                  button(K_Delete_Button, "Delete"), button(Cancel_Button, "Close")}});
  }
  t.push_back({Mag_Operators_Dialog, "Magnetic symmetry operators ...", {},
               {list(Symm_List, 0), dialog_field(Symm_Field, FieldKind::String, "SYMM"), button(Symm_Add, "Add"), button(Symm_Remove, "Remove"),
                list(Msym_List, 0), dialog_field(Msym_Field, FieldKind::String, "MSYM"), button(Msym_Add, "Add"), button(Msym_Remove, "Remove"),
                button(Cancel_Button, "Close")}});
  {
    DialogField terms = dialog_field(Terms_Grid, FieldKind::Grid, "Terms (SKP)");
    // The columns follow Term_At: vector number, operator set, the three complex components of S,
    // phase. All real parts come before the imaginary ones: Re 2 0 0 and Im 0 1 0 mean S = (2, i,
    // 0), not pairs read in turn.
    terms.columns = {{wkit::GridColumnKind::Integer, "k", 4, {}},        {wkit::GridColumnKind::Integer, "Set", 4, {}},
                     {wkit::GridColumnKind::Real, "Re m(a)", 9, {}},   {wkit::GridColumnKind::Real, "Re m(b)", 9, {}},
                     {wkit::GridColumnKind::Real, "Re m(c)", 9, {}},   {wkit::GridColumnKind::Real, "Im m(a)", 9, {}},
                     {wkit::GridColumnKind::Real, "Im m(b)", 9, {}},   {wkit::GridColumnKind::Real, "Im m(c)", 9, {}},
                     {wkit::GridColumnKind::Real, "Phase", 9, {}}};
    terms.rows = 1, terms.max_rows = 512, terms.height = 6;
    DialogField label = dialog_field(Moment_Label, FieldKind::String, "Label");
    // Widths 10 and 2 match the lengths of Label and Element in the scene's atoms.
    label.width = 10;
    DialogField element = dialog_field(Moment_Element, FieldKind::String, "Element");
    element.width = 2;
    // `same_row` puts a field beside the one before it in the table's list, so the order there
    // matters: the element must follow the label, and `group` must follow "Show moment".
    element.same_row = true;
    DialogField group = dialog_field(Moment_Group, FieldKind::CheckBox, "Sum of the terms");
    group.same_row = true;
    t.push_back({Mag_Atoms_Dialog, "Magnetic atoms...", {},
                 {list(Moment_List, 0), label, element, real(Moment_X, "x"), real(Moment_Y, "y"), real(Moment_Z, "z"), real(Moment_Scale, "Scale"),
                  dialog_field(Moment_Shown, FieldKind::CheckBox, "Show moment"), group, terms, button(Ok_Button, "Apply"),
                  button(Cancel_Button, "Close")}});
  }
  {
    DialogField w = dialog_field(Picture_Width, FieldKind::Integer, "Width (pixels)");
    // The initial size of 600 by 480 repeats the scene's default Win_Width and Win_Height, but is
    // written separately as text; a change of one does not reach the other.
    w.has_range = true, w.min = 16, w.max = 8192, w.value = "600";
    DialogField h = dialog_field(Picture_Height, FieldKind::Integer, "Height (pixels)");
    h.has_range = true, h.min = 16, h.max = 8192, h.value = "480";
    t.push_back({Picture_Size_Dialog, "Picture size...", {}, {w, h, button(Ok_Button, "OK"), button(Cancel_Button, "Cancel")}});
  }
  // 128 is the largest specular exponent OpenGL accepts, so the shininess bar must not go beyond
  // it.
  t.push_back({Graphics_Dialog, "Graphics...", {{1, "Specular color"}},
               {bar(Quality_Bar, "Graphic quality", 60), bar(Shininess_Bar, "Shininess", 128), bar(Specular_Red, "Red"), bar(Specular_Green, "Green"),
                bar(Specular_Blue, "Blue"), button(Cancel_Button, "Close")}});
  // Light_Position has a fourth component that the dialog does not offer; it is 0 by default,
  // which OpenGL takes as a light from a direction rather than from a point. The coordinates may
  // be negative and have no range.
  t.push_back({Lamp_Dialog, "Lamp...", {{1, "Lamp color"}},
               {real(Lamp_X, "X"), real(Lamp_Y, "Y"), real(Lamp_Z, "Z"), bar(Lamp_Red, "Red"), bar(Lamp_Green, "Green"),
                bar(Lamp_Blue, "Blue"), button(Ok_Button, "OK"), button(Cancel_Button, "Close")}});
  // The bars yield whole numbers, whereas the scene keeps these sizes as fractions (0.7, 0.27 and
  // 0.07 by default), so a position needs scaling before it is stored.
  t.push_back({Moment_Dialog, "Magnetic moment...", {},
               {bar(Arrow_Length_Bar, "Arrow length"), bar(Arrow_Width_Bar, "Arrow width"), bar(Moment_Radius_Bar, "Moment radius"), button(Cancel_Button, "Close")}});
  t.push_back({About_Dialog, "About...", {},
               {dialog_field(About_Title, FieldKind::Label, Title), dialog_field(About_Text, FieldKind::Label, "Three-dimensional structure viewer"),
                button(Ok_Button, "OK")}});
  // The splash has no button, so closing it is left to the code that shows it.
  t.push_back({Splash_Dialog, "Lumidor", {}, {dialog_field(Splash_Title, FieldKind::Label, Title)}});
  return t;
}

}  // namespace

// Menus, toolbars and dialogs are found by their numbers, so this has to run before one of them is
// asked for.
void Register_Tables() {
  // An ampersand marks the access key. "S&ave as" takes the a because "&Save" in the same menu
  // already has the S.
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
              {item(Cmd_Panel, "Rotate, zoom and reading panel"), item(Cmd_Graphics, "Graphics"), item(Cmd_Lamp, "Lamp"), item(Cmd_Box, "Box limits"), item(Cmd_Axes, "Axes")}),
         item(0, "&Help", {item(Cmd_Manual, "Manual"), item(Cmd_About, "&About")})}}});
  // With ZANDROVI set to /opt/z the pictures come from /opt/z/Images/lumidor/. When it is unset
  // the empty prefix leaves /Images/lumidor/, counted from the root and not from the working
  // directory.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/lumidor/";
  // `images` is captured by reference, so `b` must not outlive this function; it is called only
  // while the list below is built.
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, false, images); };
  const wkit::ToolbarButton sep = wkit::toolbar_separator();
  // The file buttons use other command names than the menu (Cmd_Open_File beside Cmd_Open), so a
  // change to a command must consider both. Hiding and showing are separate buttons, not one that
  // toggles.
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
  // Tab pages are registered in the same call as the dialogs that refer to them, so no dialog is
  // known without its pages.
  wkit::register_dialogs(dialogs());
}

}  // namespace lumidor
