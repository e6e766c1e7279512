// Menus, toolbars and dialogs of the viewer.
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.h"
#include "kits/wkit/wkit.h"
#include "viewers/density-viewer/tandimor_shell.h"

namespace Tandimor {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using detail::beside;
using detail::field;
using detail::radio;
using detail::ranged;

// Builds the tables that describe the viewer's dialogs, menu and toolbars and registers them with
// the window kit. Viewer_Main calls Register_Viewer_Tables after the kit is initialised and before
// it opens the window, which names menu 30001. The numbers tie the tables to the rest of the
// viewer: commands arrive as the ids given here, and dialogs are loaded and filled by theirs. An
// id changed here must therefore change in the code that handles it too.
DialogField label(int id, const std::string& text, int group = 0) {
  DialogField f;
  f.id = id;
  f.kind = FieldKind::Label;
  f.caption = text;
  f.group = group;
  return f;
}
DialogField button(int id, const std::string& caption) { return field(id, FieldKind::PushButton, caption); }

// Each table holds a number, a title, its group boxes and its fields. A field's group is the id of
// a box in the same table, or 0 for none, and beside keeps a field on the row of the one before
// it.
std::vector<wkit::DialogTable> graphics_dialogs() {
  std::vector<wkit::DialogTable> t;
  // Built apart from the table because ranged takes no starting value. The upper limit is about
  // the largest single precision number, so in practice only the lower one restricts the radius.
  DialogField radius = ranged(1059, FieldKind::Real, "Visualization radius:", 0.0, 3.4028e38);
  radius.value = "5.00";
  t.push_back({101, "Plane defined by 3 points", {},
               {field(1095, FieldKind::String, "P1 (x/a y/b z/c):"), field(1096, FieldKind::String, "P2 (x/a y/b z/c):"),
                field(1097, FieldKind::String, "P3 (x/a y/b z/c):"), radius, button(1, "OK"),
                button(2, "Cancel")}});
  t.push_back({108, "Adding Layers", {{1174, "Active View Direction"}},
               {ranged(1115, FieldKind::Real, "From:", -1.0, 1.999, 1174), ranged(1173, FieldKind::Real, "To:", -1.0, 1.999, 1174),
                radio(1098, "Sum All", 1), radio(1099, "Sum Positive", 1), radio(1100, "Sum Negative", 1), button(1, "OK"),
                button(2, "Cancel")}});
  // Laid out as a grid: a heading row, then minima 1071 to 1073 and maxima 1074 to 1076 for X, Y
  // and Z. Only the first field of a row carries the caption.
  t.push_back({110, "Limits of Fourier Map", {},
               {label(2001, "X"), beside(label(2002, "Y")), beside(label(2003, "Z")), field(1071, FieldKind::Real, "Minimum:"),
                beside(field(1072, FieldKind::Real, "")), beside(field(1073, FieldKind::Real, "")),
                field(1074, FieldKind::Real, "Maximum:"), beside(field(1075, FieldKind::Real, "")),
                beside(field(1076, FieldKind::Real, "")), button(1, "OK")}});
  {
    wkit::DialogTable d{112, "Levels Colours", {{1, "Set #1"}, {2, "Set #2"}, {3, "Set User"}}, {}};
    d.fields.push_back(radio(1198, "Use Set #1", 1));
    d.fields.push_back(beside(radio(1221, "Use Set #2", 1)));
    d.fields.push_back(beside(radio(1242, "Use Set User", 1)));
    // The built-in sets and the user's: one swatch per level.
    for (int set = 1; set <= 3; ++set)
      for (int k = 1; k <= 20; ++k) {
        DialogField f;
        // Set 1 gets ids 1301 to 1320 and set 2 gets 1321 to 1340. The user's set gets 1222 to
        // 1241, which just fits between the radio buttons 1221 and 1242, so that block cannot
        // grow.
        f.id = set == 3 ? 1222 + k - 1 : 1300 + 20 * (set - 1) + k;
        f.kind = FieldKind::ColourSwatch;
        f.group = set;
        f.width = 18;
        f.height = 18;
        // The first swatch of a set starts a new row and the other 19 follow on it.
        f.same_row = k > 1;
        d.fields.push_back(f);
      }
    d.fields.push_back(button(1, "OK"));
    d.fields.push_back(button(2, "Cancel"));
    t.push_back(d);
  }
  // The limit of 20 levels matches the 20 colours and styles held in Graphics_Settings.
  t.push_back({114, "Level Density", {{1, "Levels"}},
               {ranged(1088, FieldKind::Spinner, "Number of levels:", 1, 20, 1), radio(1179, "Density Values", 1, 1),
                beside(radio(1180, "Sigma Values", 1, 1)), field(1089, FieldKind::Real, "Minimum:", 1),
                field(1090, FieldKind::Real, "Maximum:", 1), field(1183, FieldKind::Real, "Increment:", 1),
                button(1243, "Colours"), button(1244, "Style"), button(1, "OK"), button(2, "Cancel")}});
  // The width limits are those to which Read_Settings clamps the same number.
  t.push_back({117, "Levels Type", {{1, "Line"}},
               {ranged(1246, FieldKind::Spinner, "Level:", 1, 20, 1), ranged(1245, FieldKind::Spinner, "Width:", 1, 5, 1),
                radio(1247, "Solid", 1, 1), beside(radio(1248, "Dots", 1, 1)), beside(radio(1249, "Dashes", 1, 1)),
                beside(radio(1250, "Dot/Dash", 1, 1)), button(1, "OK"), button(1254, "Finish"), button(2, "Cancel")}});
  // No buttons: Run_Engine shows this notice modeless and unloads it itself when the run ends.
  t.push_back({107, "Quendal Program", {}, {label(1001, "Fourier calculations running, please wait...")}});
  // Show_About overwrites fields 1033 and 1058 before showing the dialog, so editing their texts
  // here does not change what the user sees.
  t.push_back({113, "About Tandimor", {{1, "Authors"}},
               {label(1034, "Tandimor Program"), label(1033, "04.06"), label(1058, "March - 2007"),
                label(1035, "The Telkora crystallographic suite", 1), field(1, FieldKind::PushButton, "OK")}});
  t.push_back({120, "IsoSurface Level", {}, {field(1256, FieldKind::Real, "Sigma Level:"), button(1, "OK"), button(2, "Cancel")}});
  // The escapes are the UTF-8 bytes of the angstrom letter. The bracket ends the second one; a
  // hexadecimal digit there would be read as part of it.
  t.push_back({121, "IsoSurface Limits", {{1, "Central Point"}, {2, "Range (\xc3\x85)"}},
               {field(1261, FieldKind::Real, "x/a:", 1), field(1262, FieldKind::Real, "y/b:", 1),
                field(1263, FieldKind::Real, "z/c:", 1), field(1260, FieldKind::Real, "Range:", 2), button(1, "OK"),
                button(2, "Cancel")}});
  return t;
}

}  // namespace

void Register_Viewer_Tables() {
  // Id 0 marks a heading that only holds children; an entry with its own id is a command, even at
  // the top level, as Plot is.
  auto item = [](int id, const std::string& text, std::vector<wkit::MenuItem> children = {}) {
    wkit::MenuItem m;
    m.id = id;
    m.text = text;
    m.children = std::move(children);
    return m;
  };
  // Many ids recur on toolbar 30101, so a menu entry and its button reach the same case in
  // Viewer_Main.
  wkit::register_menus({{30001,
                         {item(0, "&File",
                               {item(40025, "&New"), item(40026, "&Open"), item(40027, "&Save"),
                                item(40028, "Print &File"), item(40007, "E&xit")}),
                          item(0, "&Edit",
                               {item(40010, "&Title"), item(40017, "Data Files"), item(40013, "&Cell Parameters"),
                                item(40014, "&Space Group"), item(40009, "&Atoms"), item(40019, "&List Informations"),
                                item(40015, "&Fourier Procedure"), item(40012, "&Reflections"),
                                item(40020, "Scan &Peaks")}),
                          item(0, "&Calculations", {item(40005, "Quendal Program"), item(40008, "Output Fourier")}),
                          item(40022, "&Plot"), item(0, "&Help", {item(40029, "H&elp"), item(40016, "&About...")}),
                          item(40024, "&Quit")}}});
  // Button images from the suite folder (Images/tandimor/<command>.png); a
  // button without one shows its tip.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/tandimor/";
  auto b = [&images](int id, const std::string& tip, bool checkable = false) {
    return wkit::toolbar_button(id, tip, checkable, images);
  };
  const wkit::ToolbarButton sep = wkit::toolbar_separator();
  // 30101 belongs to the main window; Graphics_Window swaps it for 30102 and 30103 and puts it
  // back on leaving. The checkable buttons are the ones whose tick that function sets on entry.
  wkit::register_toolbars(
      {{30101,
        24,
        {b(40025, "Interactive Input Data"), b(40026, "Open an Input Data File"),
         b(40027, "Save the Current Data in a File"), sep, b(40005, "Fourier Calculations"),
         b(40008, "View the Fourier Calculations Output"), sep, b(40022, "Plot the Fourier Maps"), sep,
         b(40029, "Help File"), sep, b(40024, "Exit of the Graphic Part")}},
       {30102,
        24,
        {b(40072, "Contour 2D", true), b(40074, "Fill Contour 2D", true), b(40075, "Contour 3D", true),
         b(40076, "Isosurface", true), sep, b(40034, "X, Y, Z Perspective"), b(40036, "Actual Layer +1"),
         b(40037, "Actual Layer -1"), b(40048, "Adding layers to one"), b(40004, "Simulation Show"), sep,
         b(40030, "Active the Pointer", true), b(40032, "Active the Atoms Representation", true), sep,
         b(40040, "Print the actual view"), b(40041, "Create a Windows Metafile of the actual vision"),
         b(40042, "Create a Postscript File of the actual vision"),
         b(40043, "Create an ASCII File of the actual vision"), sep, b(40044, "Initialize all graphics parameters"), sep,
         b(40033, "Exit on Graphics part")}},
       {30103,
        24,
        {b(40035, "Limits of the Fourier Map"), b(40038, "Defining a Plane"), b(40047, "Defining Levels on Maps"),
         b(40006, "Defining Perspective of Graphics"), sep, b(40049, "On/OFF Legends", true), sep,
         b(40002, "Background colours"), b(40003, "Foreground Colours")}}});
  // A failure is only reported: the input dialog is still registered and the viewer starts.
  if (!wkit::register_dialogs(graphics_dialogs())) std::cerr << "tandimor: " << wkit::error_text() << "\n";
  Register_Input_Dialog();
}

}  // namespace Tandimor
