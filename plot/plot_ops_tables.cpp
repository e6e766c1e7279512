// Dialogs of the profile operations: excluded regions (110, 121), deletion
// (138), list operations (142, 105, 154, 152, 143, 146, 193), display and
// player (119, 147), spectral lines (191), sums (141), multiplication (159),
// HKL Gen (156, 157) and the pair-distribution input file (184).
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "plot/plot_ops.h"
#include "plot/plot_table_fields.h"

namespace cardomex {

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

// Describes to wkit the dialogs of the profile operations as plain tables, without any code that
// reacts to them. Short helpers build columns and fields with the usual widths and start values;
// scaling, hklgen and pdf_input use them to assemble whole dialogs that are parameterized,
// repetitive or long. Register_Ops_Tables joins these with the dialogs written out in place and
// hands the complete list to the kit in a single call. A static flag lets that happen once per
// run, however often the function is called.
GridColumn text_col(const std::string& h, int width = 30) { return {GridColumnKind::Text, h, width, {}}; }
GridColumn real_col(const std::string& h, int width = 12) { return table_fields::real_column(h, width); }
GridColumn int_col(const std::string& h, int width = 8) { return {GridColumnKind::Integer, h, width, {}}; }
// The heading is empty by default because the box usually just marks a row as chosen; the Show
// dialog passes "Shown" instead.
GridColumn box_col(const std::string& h = "") { return table_fields::box_column(h, 3); }
// Takes the columns by value so that a temporary list can be moved on, while a shared list such as
// name_kind_box is copied and stays usable for the next grid.
DialogField grid(int id, std::vector<GridColumn> columns, int max_rows, int group = 0, int height = 8) {
  return table_fields::grid_field(id, std::move(columns), 1, max_rows, group, height);
}
using table_fields::push_button;
// The start value is text, so the number of decimals shown is the one written here, as in "0.00"
// or "20.0000". Designated initializers must follow the order in which DialogField declares its
// members, so a member added here has to go in its declared place.
DialogField real(int id, const std::string& t, const std::string& value = "0.0000", bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::Real, .caption = t, .group = group, .value = value, .width = 12,
                     .same_row = same};
}
// Labels created with an empty caption are passed an explicit width, 20 to 50 in this file,
// because their text is not known when the table is built.
DialogField label(int id, const std::string& t, int width = 0, bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::Label, .caption = t, .group = group, .width = width, .same_row = same};
}
DialogField check(int id, const std::string& t, bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::CheckBox, .caption = t, .group = group, .same_row = same};
}
// The argument order differs from real, label and check: the frame and the radio group come before
// the same-row flag. The frame decides where the button is drawn, the radio group which buttons
// exclude one another; in dialog 142 frame 1 holds set 1 and frame 2 holds set 2, so a sort key
// and a direction can be chosen independently.
DialogField radio(int id, const std::string& t, int group, int radio_group, bool same = false) {
  return DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = group, .radio_group = radio_group,
                     .same_row = same};
}
// Offers neither a frame nor a same-row argument, so such a field keeps the DialogField defaults
// for both.
DialogField text(int id, const std::string& t, int width = 40, const std::string& value = {}) {
  return DialogField{.id = id, .kind = FieldKind::String, .caption = t, .value = value, .width = width};
}

// Serves both scaling dialogs, which differ in the axis letter and in the field ids. The five
// trailing ids are all plain int, so two of them swapped would still compile; the manual check box
// comes last although its id is the lowest in the Y dialog, 1411.
wkit::DialogTable scaling(int resource, const std::string& title, char axis, int grid_id, int ref, int present,
                          int fresh, int manual) {
  // The letter is turned into a string first because adding a char to a string literal would move
  // the pointer instead of joining text. With 'X' the captions below read "Present X value :" and
  // "New X value :".
  const std::string a(1, axis);
  return {resource,
          title,
          {{1, "Select profiles to scaling " + a + " axe"}},
          {label(9001, "PRF type profiles can't be selected"),
           grid(grid_id, {text_col("File name"), text_col("Kind", 10), box_col()}, MaxProfiles, 1),
           push_button(1332, "Select all", false, 1), push_button(1333, "Deselect all", true, 1),
           real(ref, a + " reference (fixe) :", "0.0"), real(present, "Present " + a + " value :", "0.0"),
           real(fresh, "New " + a + " value :", "0.0"), check(manual, "Scaling " + a + " manually from graphic"),
           push_button(1, "OK", false), push_button(2, "Cancel")}};
}

// Builds the cell dialog in a loop, since the six cell parameters need the same five controls, and
// then appends the space group lines and the buttons. The result holds 30 cell fields before the
// first label outside the frame.
wkit::DialogTable hklgen() {
  std::vector<DialogField> f;
  // One row per cell parameter, giving the ids of its number, slider, Fine box and the two end
  // labels. The ids follow no common step (the numbers for a and b are 1423 and 1425, those for
  // alpha and beta 1429 and 1432), so they are tabulated and cannot be computed from the row
  // index.
  struct Row {
    const char* name;
    int field, bar, fine, left, right;
  } rows[] = {{"a", 1423, 1426, 1507, 1513, 1524},     {"b", 1425, 1428, 1508, 1514, 1523},
              {"c", 1427, 1430, 1510, 1516, 1522},     {"alpha", 1429, 1431, 1509, 1515, 1521},
              {"beta", 1432, 1434, 1511, 1518, 1520},  {"gamma", 1433, 1436, 1512, 1517, 1519}};
  for (const auto& r : rows) {
    // This is the one field of the row without the same-row flag, so it starts a new line and the
    // four fields after it continue that line.
    f.push_back(real(r.field, r.name, "0.0000", false, 1));
    f.push_back(label(r.left, "-50%", 5, true, 1));
    // The slider runs from -100 to 100 between labels reading -50% and +50%, so by those labels
    // one step is 0.5 percent and a page of 10 is 5 percent. It starts at 0, the middle, and ticks
    // of 50 fall on -100, -50, 0, 50 and 100.
    f.push_back(DialogField{.id = r.bar, .kind = FieldKind::Trackbar, .group = 1, .has_range = true, .min = -100,
                            .max = 100, .value = "0", .width = 20, .same_row = true, .step = 1, .page_step = 10,
                            .tick = 50});
    f.push_back(label(r.right, "+50%", 5, true, 1));
    f.push_back(check(r.fine, "Fine", true, 1));
  }
  // From here on the fields carry no frame number and so lie outside the Cell frame. A fixed
  // caption is followed by an empty label, 1439 or 1440, with room for 20 characters of text set
  // later.
  f.push_back(label(9002, "Space group :", 0, false));
  f.push_back(label(1439, "", 20, true));
  f.push_back(label(9003, "Crystal system :", 0, false));
  f.push_back(label(1440, "", 20, true));
  f.push_back(push_button(1441, "Change", false));
  f.push_back(push_button(1437, "Start HKL Gen"));
  f.push_back(push_button(1438, "Stop HKL Gen"));
  f.push_back(push_button(2, "Close"));
  return {156, "HKL Gen", {{1, "Cell"}}, f};
}

// The numbers start from usable defaults, for example a range of 0.5 to 20 in steps of 0.01, while
// the cell, the space group and the atoms start empty. The two long labels act as column headings
// for free text: the first names the six values expected on the cell line, the second the order of
// the entries in an atom line.
wkit::DialogTable pdf_input() {
  return {184,
          "Pair-distribution input file",
          {{1, "Radiation"}, {2, "Ranges"}},
          {label(9004, "         a           b           c       alpha     beta     gamma"),
           text(1709, "Cell parameters", 70), text(1373, "Space Group:", 30),
           radio(1700, "Neutrons", 1, 1), radio(1701, "X-rays", 1, 1, true),
           label(9005, "Atoms window.        Enter atom strings as:     Label     Species       x/a     y/b     z/c     "
                    "Biso    Occ"),
           DialogField{.id = 1687, .kind = FieldKind::TextBox, .width = 90, .height = 8},
           real(1689, "Rmin", "0.5000", false, 2), real(1691, "Rmax", "20.0000", true, 2),
           real(1693, "step", "0.0100", true, 2), real(1695, "Qmax", "30.0000", false, 2),
           real(1697, "Qdamp", "0.0120", true, 2), real(1699, "Qbroad", "0.0200", true, 2),
           real(1703, "Linear correlation sharpening coefficient", "0.1000", false, 2),
           real(1705, "Quadratic correlation sharpening coefficient", "0.2000", false, 2),
           text(1707, "Name of the output TKR file", 40, "PDF_TKR_File.tkr"),
           push_button(1452, "Import Cif", false), push_button(1681, "Import TKR"), push_button(1685, "Import PCR"),
           push_button(1686, "Import SHELX"), push_button(1706, "Save TKR", false), push_button(1708, "Harvend"),
           push_button(2, "Cancel")}};
}

}  // namespace

void Register_Ops_Tables() {
  // The flag is set before the registration starts, so a call made while the tables are being
  // registered returns at once as well.
  static bool done = false;
  if (done) return;
  done = true;
  // Shared by the grids of dialogs 121 and 105, where the tick box is therefore the third column.
  // Other grids place it elsewhere: second in 138 and 159, fourth in 141. Code that reads the
  // ticks has to use the column of its own dialog.
  const std::vector<GridColumn> name_kind_box{text_col("File name"), text_col("Kind", 10), box_col()};
  // Field ids repeat between dialogs: 1332 and 1333 are select and deselect in several of them,
  // and 1020 is "Filename" in 142 but "2theta" in 157, so an id identifies a field only together
  // with its dialog. The Speed slider of 147 runs from 2 to 100 beside a label of 0.2 to 10
  // files/s, ten units per file per second, so its start value 10 means one file per second. Grids
  // 1290 and 1033 take a literal 3000 rows and do not follow MaxProfiles.
  wkit::register_dialogs(
      {{110, "Admin. Excluded Regions", {},
        {DialogField{.id = 1319, .kind = FieldKind::TreeView, .width = 60, .height = 12},
         push_button(1323, "Delete all", false), push_button(1322, "Delete"), push_button(1324, "Insert"), push_button(1, "Return")}},
       {121, "Add exclude region", {{1, "Profiles"}},
        {real(1225, "New excluded region:  from", "0.00"), real(1224, "to", "0.00", true),
         grid(1228, name_kind_box, MaxProfiles, 1), push_button(1332, "Selec all", false, 1),
         push_button(1333, "Deselect all", true, 1), push_button(1, "OK", false), push_button(2, "Cancel")}},
       {138, "Delete profiles", {{1, "Select profiles to delete"}},
        {grid(1220, {text_col("File name"), box_col(), text_col("Kind", 10), text_col("Scattering variable", 12),
                     text_col("Title", 40)},
              MaxProfiles, 1),
         push_button(1409, "Select all", false, 1), push_button(1410, "Deselect all", true, 1), push_button(1, "OK", false),
         push_button(2, "Cancel")}},
       {142, "Sorting profiles", {{1, "Sorting by"}, {2, "Order"}},
        {grid(1290, {text_col("File name"), text_col("Title"), real_col("Temperature"), real_col("Custom field")}, 3000),
         radio(1020, "Filename", 1, 1), radio(1021, "Title", 1, 1, true), radio(1022, "Temperature", 1, 1, true),
         radio(1023, "Custom field", 1, 1, true), radio(1229, "Ascending", 2, 2), radio(1291, "Descending", 2, 2, true),
         push_button(1320, "Apply", false), push_button(1, "Return")}},
       {105, "Offset/Align profiles", {{1, "Select profiles to offset/align"}},
        {grid(1340, name_kind_box, MaxProfiles, 1), push_button(1332, "Select all", false, 1),
         push_button(1333, "Deselect all", true, 1), real(1341, "Offset X"), real(1342, "Offset Y", "0.0000", true),
         check(1343, "Align manually from graphic"), push_button(1, "OK", false), push_button(2, "Cancel")}},
       scaling(154, "Scaling X profiles", 'X', 1416, 1418, 1419, 1420, 1417),
       scaling(152, "Scaling Y profiles", 'Y', 1412, 1413, 1414, 1415, 1411),
       {143, "Shift profiles", {{1, "New value"}, {2, "Last value"}},
        {real(1334, "Shift X :", "0.0000", false, 1), real(1335, "Shift Y :", "0.0000", true, 1),
         real(1336, "", "0.0000", false, 2), real(1337, "", "0.0000", true, 2), push_button(1, "OK", false),
         push_button(2, "Cancel")}},
       {146, "Normalize Profiles (Same Monitor)", {},
        {real(1345, "Average Monitor:"), real(1346, "Normalization Monitor:"), push_button(1, "OK", false),
         push_button(2, "Cancel")}},
       {193, "Focus", {},
        {label(9006, "Focus 2D-plot between exact values of (x,y)"), real(1716, "Xmin ="), real(1717, "Xmax =", "0.0000", true),
         real(1714, "Ymin"), real(1715, "Ymax", "0.0000", true), push_button(1, "OK", false), push_button(2, "Cancel")}},
       {119, "GRAPH SHOW", {{1, "Files Loaded"}},
        {label(9007, "SHOW LOADED PROFILES"), label(1032, "File PRF loaded : <<< none >>> ", 60),
         check(1040, "Y calc."), check(1042, "Y obs. - Y calc.", true), check(1044, "Reflexions", true),
         check(1739, "Background", true),
         grid(1033, {text_col("File name"), text_col("Kind", 10), box_col("Shown"), text_col("Title", 40)}, 3000, 1),
         push_button(1043, "Select all", false, 1), push_button(1408, "Deselect all", true, 1), push_button(1, "Apply", false),
         push_button(2, "Return")}},
       {147, "Playing control", {},
        {push_button(1348, "Play", false), push_button(1349, "Stop"), push_button(1350, "First"), push_button(1354, "Step"),
         push_button(1351, "Close"),
         DialogField{.id = 1347, .kind = FieldKind::Trackbar, .caption = "Speed", .has_range = true, .min = 2,
                     .max = 100, .value = "10", .width = 20, .step = 1, .page_step = 10, .tick = 10},
         label(9008, "0.2 files/s - 10 files/s", 0, true), check(1353, "Auto repeat"), check(1355, "Reverse", true),
         check(1734, "Keep", true), label(9009, "Profile :"), label(1315, "", 50, true), label(9010, "Title :"),
         label(1352, "", 50, true), label(9011, "Temperature :"), label(1735, "", 40, true),
         DialogField{.id = 1221, .kind = FieldKind::Progress, .has_range = true, .min = 1, .max = 2, .value = "1",
                     .width = 40}}},
       {191, "Wavelengths for Spectral Lines", {},
        {DialogField{.id = 1712, .kind = FieldKind::OptionList, .caption = "Wavelength:", .value = "1",
                     .options = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"}},
         DialogField{.id = 1713, .kind = FieldKind::Grid, .height = 4, .columns = {real_col("Wavelength")}, .rows = 4,
                     .max_rows = 4},
         push_button(1, "OK", false), push_button(2, "Cancel")}},
       {141, "Summation/Average of profiles", {},
        {label(1338, "Label", 40),
         grid(1331, {text_col("File name"), text_col("Kind", 10), int_col("Points"), box_col()}, MaxProfiles),
         push_button(1332, "Selec. All", false), push_button(1333, "Deselec. All"), push_button(1, "OK", false), push_button(2, "Cancel")}},
       {159, "Multiply Y / Shift X", {},
        {label(1008, "Multiply-Y / Shift-X patterns by user given values"),
         grid(1527, {text_col("File name"), box_col(), real_col("X-Shift"), real_col("Y-Multiplier")}, MaxProfiles),
         real(1666, "", "0.0000"), push_button(1665, "Set Y-Multipliers to normalize maxima to the given value"),
         real(1530, "", "0.0000"), push_button(1528, "Set X-Shift"), real(1531, "", "1.0000"),
         push_button(1529, "Set Y-Multiplier"), push_button(1332, "Selec. All", false), push_button(1333, "Deselec. All"),
         push_button(1534, "Save Shifts/Mult"), push_button(1532, "Apply"), push_button(1533, "Close")}},
       hklgen(),
       {157, "HKL Gen", {{1, "X space"}},
        {text(1424, "Sp. group", 20), radio(1020, "2theta", 1, 1), radio(1021, "TOF", 1, 1, true),
         real(1421, ": Wavelength", "0.0000", false, 1), real(1422, ": dtt1", "0.0000", false, 1),
         real(1435, ": dtt2", "0.0000", true, 1), push_button(1, "OK", false), push_button(2, "Cancel")}},
       pdf_input()});
}

}  // namespace cardomex
