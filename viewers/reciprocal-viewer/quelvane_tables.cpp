// Menus, toolbars and dialogs of quelvane.
#include <string>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "viewers/reciprocal-viewer/quelvane_window.h"

namespace quelvane {

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

// Builds one menu entry. Entries with children are given id 0 in the tables below, and
// Menu_Command has no case for 0, so only the leaves carry a command. children is taken by value
// and moved in, which lets the nested lists be written inline.
wkit::MenuItem item(int id, const std::string& text, std::vector<wkit::MenuItem> children = {},
                    const std::string& shortcut = {}) {
  wkit::MenuItem m;
  m.id = id;
  m.text = text;
  m.children = std::move(children);
  m.shortcut = shortcut;
  return m;
}

// Takes a field by value, marks it to continue the row of the field before it and hands it back,
// so that it can wrap a dialog_field call inside an initialiser list.
DialogField beside(DialogField f) {
  f.same_row = true;
  return f;
}
DialogField button(int id, const std::string& caption) { return dialog_field(id, FieldKind::PushButton, caption); }
// Sets rows and max_rows to the same count, so the table declares no room for growth. height stays
// 0 unless the caller gives one, as the plane table of dialog 112 does with 12.
DialogField grid(int id, std::vector<GridColumn> columns, int rows, int height = 0) {
  DialogField f = dialog_field(id, FieldKind::Grid);
  f.columns = std::move(columns);
  f.rows = rows;
  f.max_rows = rows;
  f.height = height;
  return f;
}
GridColumn column(GridColumnKind kind, const std::string& heading, int width = 0) { return {kind, heading, width, {}}; }

// Builds all dialog tables in one list. Field ids need to be distinct only within a dialog: 1 (OK)
// and 2 (Cancel or Close) recur throughout, 1037 is the Exit button of both 106 and 112, and 1043
// is a text field in 111 but a grid in 112.
std::vector<wkit::DialogTable> dialogs() {
  using K = GridColumnKind;
  std::vector<wkit::DialogTable> t;
  {
    std::vector<GridColumn> c;
    // The five columns are added twice, giving ten columns side by side. With the 5 rows of grid
    // 1009 that makes 5 x 2 = 10 entries, as many as the circle colours set in Init_Frame. A
    // change of the row count here has to keep in step with that number.
    for (int half = 0; half < 2; ++half)
      for (auto x : {column(K::Text, "N", 3), column(K::CheckBox, "On", 3), column(K::Real, "D", 8),
                     column(K::Text, "Color", 5), column(K::CheckBox, "Pick", 4)})
        c.push_back(x);
    DialogField dmin = dialog_field(1005, FieldKind::Real, "Resolution d_min:");
    t.push_back({103, "Resolution Circles Plot", {}, {dmin, grid(1009, c, 5), button(1, "OK"), button(2, "Cancel")}});
  }
  t.push_back({105, "Zone Axis Direction", {},
               {dialog_field(1034, FieldKind::String, "Direction [uvw]:"), button(1, "OK"), button(2, "Cancel")}});
  {
    std::vector<GridColumn> six, xyz;
    for (int i = 1; i <= 6; ++i) six.push_back(column(K::CheckBox, std::to_string(i), 3));
    for (const char* h : {"X", "Y", "Z"}) xyz.push_back(column(K::Integer, h, 5));
    wkit::DialogTable d{106, "Reciprocal Cells Settings", {{1, "Plotting Units Cells"}, {2, "Movement Selection"}, {3, "Ranges"}}, {}};
    // The first two grids are a single row of six check boxes each; the third has six rows of X, Y
    // and Z integers. The group numbers set next refer to the three headings listed in the
    // DialogTable above, so a heading renumbered there must be renumbered here.
    DialogField g1 = grid(1035, six, 1), g2 = grid(1036, six, 1), g3 = grid(1046, xyz, 6);
    g1.group = 1, g2.group = 2, g3.group = 3;
    d.fields = {g1, g2, g3, button(1037, "Exit")};
    t.push_back(d);
  }
  t.push_back({109, "Space Group", {},
               {dialog_field(1039, FieldKind::String, "Space Group Symbol or number"), button(1, "OK"), button(2, "Cancel")}});
  t.push_back({110, "Resolution and Wavelength", {},
               {dialog_field(1040, FieldKind::Real, "D_Min (Angstroms)"), dialog_field(1065, FieldKind::Real, "D_Max (Angstroms)"),
                dialog_field(1041, FieldKind::Real, "Wavelength"), button(1, "OK"), button(2, "Cancel")}});
  {
    DialogField f1 = dialog_field(1042, FieldKind::String, "Cell Parameters (1)"), f2 = dialog_field(1043, FieldKind::String, "Cell Parameters (2)"),
                f3 = dialog_field(1045, FieldKind::String, "Cell Parameters (3)");
    f1.width = f2.width = f3.width = 60;
    t.push_back({111, "Unit Cell Parameters", {},
                 {f1, f2, f3,
                  dialog_field(1044, FieldKind::CheckBox,
                        "Use multiple unit cells for 3d representations. If not checked only the first cell parameters are read."),
                  button(1, "OK"), button(2, "Cancel")}});
  }
  {
    std::vector<GridColumn> c{column(K::Text, "Label of the Reciprocal Plane", 16), column(K::Text, "Basis Vectors", 22),
                              column(K::CheckBox, "Show", 4), column(K::Real, "Angle", 8),
                              column(K::Text, "Indices of basis vectors", 30), column(K::Text, "Zone Axis", 16)};
    DialogField spin = dialog_field(1049, FieldKind::Spinner);
    // The spinner runs from 1 to Max_ED_Planes, the row count of the grid in this dialog, so every
    // number it offers names an existing row. It counts from 1, not from 0.
    spin.has_range = true, spin.min = 1, spin.max = Max_ED_Planes;
    spin.value = "1";
    spin.same_row = true;
    t.push_back({112, "Angles between ED reciprocal planes", {},
                 {dialog_field(2001, FieldKind::Label, "Check box for visualize the plane. Change the angle at your will."),
                  grid(1043, c, Max_ED_Planes, 12), dialog_field(1047, FieldKind::CheckBox, "Check All"),
                  dialog_field(1048, FieldKind::CheckBox, "UnCheck all except plane #"), spin, button(1066, "Calculate Cell"),
                  button(1037, "Exit")}});
  }
  {
    wkit::DialogTable d{115, "Dynamic Change of Unit Cell", {}, {}};
    d.fields.push_back(dialog_field(1050, FieldKind::String, "Space group:"));
    // a, b, c, alpha, beta, gamma: value, "-range", trackbar, "+range", Fine.
    const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    // These id tables, like lo and names, are indexed by the parameter number p in the order a, b,
    // c, alpha, beta, gamma. The ids do not rise evenly, so they cannot be computed from p as the
    // value and trackbar ids are.
    const int left[6] = {1513, 1514, 1516, 1515, 1518, 1517}, right[6] = {1524, 1523, 1522, 1521, 1520, 1519};
    const int fine[6] = {1507, 1508, 1510, 1509, 1511, 1512};
    const double lo[6] = {0.5, 0.5, 0.00001, 1, 1, 1};
    for (int p = 0; p < 6; ++p) {
      // Value fields take ids 1051 to 1056 and trackbars 1057 to 1062. For alpha, p is 3: value
      // 1054, trackbar 1060, labels 1515 and 1521, Fine box 1509. Shifting either base by one
      // would make the two runs collide or leave a gap.
      DialogField v = dialog_field(1051 + p, FieldKind::Real, names[p]);
      // p below 3 is a cell length with an upper limit of 1000; the rest are angles held between 1
      // and 179, which keeps out the degenerate 0 and 180.
      v.has_range = true, v.min = lo[p], v.max = p < 3 ? 1000 : 179;
      v.width = p < 3 ? 12 : 10;
      DialogField tb = beside(dialog_field(1057 + p, FieldKind::Trackbar));
      // The bar starts in the middle at 0 and ends at -50 and 50, while the labels beside it read
      // -100% and +100%. Its positions are therefore not percentages.
      tb.has_range = true, tb.min = -50, tb.max = 50;
      tb.tick = 10, tb.step = 1, tb.page_step = 5;
      tb.value = "0";
      tb.width = 24;
      // The order of insertion is the layout: v alone is not marked same_row and so opens a new
      // row, and the four fields after it continue that row. This gives one row per cell
      // parameter.
      d.fields.insert(d.fields.end(), {v, beside(dialog_field(left[p], FieldKind::Label, "-100%")), tb,
                                       beside(dialog_field(right[p], FieldKind::Label, "+100%")),
                                       beside(dialog_field(fine[p], FieldKind::CheckBox, "Fine"))});
    }
    d.fields.push_back(button(2, "Close"));
    t.push_back(d);
  }
  {
    DialogField g = grid(1063, {column(K::Real, "Minimum", 10), column(K::Real, "Maximum", 10)}, 3);
    t.push_back({116, "XYZ Limits", {}, {g, dialog_field(1064, FieldKind::CheckBox, "Default Values"), button(1, "OK"), button(2, "Cancel")}});
  }
  // Show_About_Box loads this dialog by its number and writes the texts of 1180 and 1181 again
  // before showing it, so a new version or date text has to be entered in both places.
  t.push_back({122, "About...", {},
               {dialog_field(1178, FieldKind::Label, "Reciprocal Space Visualizer"), dialog_field(1180, FieldKind::Label, "02.00"),
                dialog_field(1181, FieldKind::Label, "June - 2013"),
                dialog_field(1179, FieldKind::Label, "Reciprocal lattices, observed intensities and cell search from spots"),
                button(1, "OK")}});
  return t;
}

}  // namespace

// Viewer_Main calls this after WInitialise and before WindowOpen, which already names menu 30001.
// Toolbar 30101 is shown at start, while Second_Toolbar swaps 30102 and 30103 with the view.
void Register_Tables() {
  wkit::register_menus(
      {{30001,
        {item(0, "&File",
              {item(Cmd_Open, "Open", {}, "Ctrl+O"), item(Cmd_Edit_Input, "Edit input TKR file"),
               item(Cmd_Edit_Any, "Open a file in editor"), item(Cmd_Close, "Close"), item(Cmd_Print, "Print"),
               item(0, "Export Plot", {item(Cmd_Export_PS, "PostScript File"), item(Cmd_Export_Metafile, "Enhanced Windows Metafile")}),
               item(Cmd_Exit, "Exit")}),
         item(0, "&View",
              {item(0, "Direction", {item(Cmd_View_A, "a*"), item(Cmd_View_B, "b*"), item(Cmd_View_C, "c*")}),
               item(0, "Intensities", {item(Cmd_IObs, "I_Obs"), item(Cmd_ICalc, "I_Calc"), item(Cmd_IDiff, "( I_Obs - I_Calc)")}),
               item(Cmd_List, "List Reflections")}),
         item(0, "&Settings",
              {item(Cmd_Circles, "Resolucion circles"), item(Cmd_Cells, "Change Unit Cells"),
               item(Cmd_Dynamic_Cell, "Dynamic Change of Unit Cell"), item(Cmd_Space_Group, "Change Space Group"),
               item(Cmd_D_Min, "Change d_min"), item(Cmd_XYZ_Limits, "Setting Limits in XYZ"),
               item(Cmd_ED_Planes, "Change ED-planes angles")}),
         item(0, "&Calculations", {item(Cmd_Find_Cell, "Determine Unit Cell")}),
         item(0, "&Help", {item(Cmd_About, "About Reciprocal Space Visualizer"),
                           item(Cmd_Help, "Reciprocal Space Visualizer Help", {}, "F1")})}}});
  // Button images from the suite folder (Images/quelvane/<command>.png); a
  // button without one shows its tip.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/quelvane/";
  // Captures the folder by reference, which holds because the lambda is used only inside this
  // function. With ZANDROVI unset the folder becomes "/Images/quelvane/".
  auto b = [&images](int id, const std::string& tip, bool checkable = false) {
    return wkit::toolbar_button(id, tip, checkable, images);
  };
  const wkit::ToolbarButton sep = wkit::toolbar_separator();
  // Cmd_Observed and Cmd_Show_Cell stand in both the 2-D and the 3-D toolbar under the same ids,
  // so one command handler and one call of Set_State serve whichever of the two is shown.
  wkit::register_toolbars(
      {{30101,
        24,
        {b(Cmd_Open, "Open Data File"), b(Cmd_Close, "Close Data File"), sep, b(Cmd_Edit_Input, "Edit input file"), sep,
         b(Cmd_Print, "Print Plot"), sep, b(Cmd_2D, "2D Visualization", true), b(Cmd_3D, "3D Visualization", true), sep,
         b(Cmd_Toolbar_Help, "Help"), sep, b(Cmd_Exit, "Exit of the Quelvane Program")}},
       {30102,
        24,
        {b(Cmd_View_A, "View in a*", true), b(Cmd_View_B, "View in b*", true), b(Cmd_View_C, "View in c*", true), sep,
         b(Cmd_View_Zone, "View on User choice", true), sep, b(Cmd_Layer_Up, "Up direction"),
         b(Cmd_Layer_Down, "Down direction"), sep, b(Cmd_Show_Circles, "Active the resolution circles", true), sep,
         b(Cmd_Observed, "Observed reflections", true), b(Cmd_Absences, "Show the Systematic abscenses", true), sep,
         b(Cmd_Show_Cell, "Plot reciprocal cell", true)}},
       {30103,
        24,
        {b(Cmd_Observed, "Observed reflections", true), b(Cmd_Show_Cell, "Plot reciprocal cell", true), sep,
         b(Cmd_Rotate_XY, "Rotation on X or Y axis", true), b(Cmd_Rotate_Z, "Rotation on Z axis", true), sep,
         b(Cmd_Translate, "Traslation", true), b(Cmd_New_Centre, "Locate new center"), sep,
         b(Cmd_Zoom, "Zoom", true)}}});
  wkit::register_dialogs(dialogs());
}

}  // namespace quelvane
