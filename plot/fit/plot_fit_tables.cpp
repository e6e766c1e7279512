// Dialogs of the peak fit and the detections: 170 (constant-wavelength
// set-up), 178 (time-of-flight set-up), 148 (peak detection conditions),
// 149 (background conditions).
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "plot/fit/plot_fit.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

using table_fields::grid_field;
using table_fields::push_button;
// Short names for the column and field makers, so that the tables below read as lists. A value
// column followed by a box column holds one fit parameter and its refinement flag. Code that reads
// a grid addresses its columns by number from 1, so adding, removing or moving a column here
// shifts the numbers used there.
GridColumn real(const std::string& h, int width = 10) { return table_fields::real_column(h, width); }
GridColumn box(const std::string& h = "") { return table_fields::box_column(h); }
// Gives no group and no range, so the field belongs to no titled frame and the table states no
// limits for what is typed into it.
DialogField real_field(int id, const std::string& t) {
  return DialogField{.id = id, .kind = FieldKind::Real, .caption = t, .width = 10};
}

// Builds dialog 170. Its controls are known elsewhere by their ids alone, which have to be unique
// within a dialog but not between dialogs: 1718, 1719, 1726, 1737, 1738 and 1050 occur in
// tof_setup() as well.
wkit::DialogTable cw_setup() {
  std::vector<GridColumn> glb;
  // The comma joins two appends, so each name gives a value column and, right after it, a box
  // without a caption. Name j, counted from 1, has its value in column 2j-1 and its box in column
  // 2j: Eta, the fifth, gets columns 9 and 10 of 12.
  for (const char* h : {"U", "V", "W", "Z", "Eta", "X"}) glb.push_back(real(h)), glb.push_back(box());
  // One box serves a whole background point in grid 1624, while the peak grid 1625 has a box for
  // each value besides the leading Use box. Lambda1 and Lambda2 have no box, so this dialog offers
  // no flag to vary them. The three file choices share radio_group 1, which makes them
  // alternatives.
  std::vector<DialogField> f{
      {.id = 1612, .kind = FieldKind::Spinner, .caption = "Number of Cycles:", .has_range = true, .min = 0, .max = Max_Fit_Cycles},
      grid_field(1624, {real("Position", 12), real("Intensity", 12), box()}, 2, 120, 1, 6),
      push_button(1718, "Vary all backg. points", false, 1), push_button(1719, "Fix all backg. points", true, 1),
      grid_field(1614, {real("Lambda1", 12), real("Lambda2", 12), real("I (Ka2/Ka1)", 12), box()}, 1, 1, 2, 1),
      grid_field(1615, glb, 1, 1, 3, 1),
      grid_field(1619, {real("S_L"), box(), real("D_L"), box()}, 1, 1, 4, 1),
      grid_field(1625, {box("Use"), real("2Theta-Position", 12), box(), real("Intensity", 12), box(), real("Shift FWHM"), box(),
                  real("Shift ETA"), box()},
           5, 300, 5, 8),
      push_button(1727, "Vary all 2Theta_Positions", false, 5), push_button(1728, "Fix all 2Theta_Positions", true, 5),
      push_button(1729, "Vary all Shift-FWHM", true, 5), push_button(1730, "Fix all Shift-FWHM", true, 5),
      push_button(1731, "Vary all Shift-ETA", false, 5), push_button(1732, "Fix all Shift-ETA", true, 5),
      push_button(1733, "Fix all Shifts", true, 5), push_button(1726, "Nullify all Shifts", true, 5),
      {.id = 1621, .kind = FieldKind::RadioButton, .caption = "None", .group = 6, .radio_group = 1},
      {.id = 1622, .kind = FieldKind::RadioButton, .caption = "Create .IRF File", .group = 6, .radio_group = 1,
       .same_row = true},
      {.id = 1623, .kind = FieldKind::RadioButton, .caption = "Create .IPC File", .group = 6, .radio_group = 1,
       .same_row = true},
      {.id = 1738, .kind = FieldKind::CheckBox, .caption = "Plot Individual Peaks"},
      {.id = 1737, .kind = FieldKind::CheckBox, .caption = "Save Calculated Pattern", .same_row = true},
      push_button(1050, "Load IRF file", false, 7),
      {.id = 1632, .kind = FieldKind::String, .caption = "", .group = 7, .width = 40, .same_row = true},
      push_button(1, "OK/Start Refinement", false), push_button(2, "Cancel")};
  // The pairs tie a group number to the title of its frame, and a field joins a frame by giving
  // that number, as the radio buttons do with group 6. The cycles spinner and the two output boxes
  // give none.
  return {170, "Starting parameters for CWL data profile fitting procedure",
          {{1, "Background Information"}, {2, "Wavelength"}, {3, "General Profile Parameters"},
           {4, "Asymmetry Parameters"}, {5, "Peaks Parameters"}, {6, "IRF / IPC File"}, {7, "IRF  File"}},
          f};
}

// Builds dialog 178, the one Start_TOF_Profile_Fitting() loads. The ids and the column order are
// repeated by hand in the constants and loops of plot_fit_tof.cpp, so a change here needs the
// matching change in fill(), store(), load_irf() and column_button().
wkit::DialogTable tof_setup() {
  std::vector<GridColumn> glb;
  // The order of the names is that of Glb_Par and Glb_Flags: Sig_2, third here, is Glb_Par[2] with
  // its value in column 5 and its box in column 6. load_irf() also counts on the three Sig columns
  // following one another in this order.
  for (const char* h : {"Alpha", "Beta", "Sig_2", "Sig_1", "Sig_0", "Eta"}) glb.push_back(real(h)), glb.push_back(box());
  // The Use box takes column 1, which moves the pairs one place to the right of those in the
  // global grid. Parameter c, counted from 0, has its value in column 2+2c and its box in column
  // 3+2c: Shift Sigma (c = 2) is in 6 and 7, and the last box is column 13.
  std::vector<GridColumn> peaks{box("Use")};
  for (const char* h : {"TOF_Position", "Intensity", "Shift Sigma", "Shift Alpha", "Shift Beta", "Shift Eta"})
    peaks.push_back(real(h, 12)), peaks.push_back(box());
  // The cycles spinner starts at 0, so a run without cycles is an allowed entry. Grids 1052 and
  // 1630 are declared with 2 and 5, the same least row counts that fill() asks for.
  std::vector<DialogField> f{
      {.id = 1051, .kind = FieldKind::Spinner, .caption = "Number of Cycles:", .has_range = true, .min = 0, .max = Max_Fit_Cycles},
      {.id = 1631, .kind = FieldKind::Real, .caption = "d to TOF Coeff:", .width = 14, .same_row = true},
      grid_field(1052, {real("TOF_Position", 12), real("Intensity", 12), box()}, 2, 120, 1, 6),
      push_button(1718, "Vary all backg. points", false, 1), push_button(1719, "Fix all backg. points", true, 1),
      grid_field(1053, glb, 1, 1, 2, 1),
      grid_field(1630, peaks, 5, 300, 3, 8),
      push_button(1723, "Vary all TOF_Positions", false, 3), push_button(1724, "Fix all TOF_Positions", true, 3),
      push_button(1720, "Vary all Shift-Sigma", true, 3), push_button(1721, "Fix all Shift-Sigma", true, 3),
      push_button(1722, "Fix all Shifts", false, 3), push_button(1725, "Fix All Parameters", true, 3),
      push_button(1726, "Nullify all Shifts", true, 3),
      {.id = 1738, .kind = FieldKind::CheckBox, .caption = "Plot Individual Peaks"},
      {.id = 1737, .kind = FieldKind::CheckBox, .caption = "Save Calculated Pattern", .same_row = true},
      push_button(1050, "Load IRF file", false, 4),
      {.id = 1035, .kind = FieldKind::String, .caption = "", .group = 4, .width = 40, .same_row = true},
      push_button(1, "OK/Start Refinement", false), push_button(2, "Cancel")};
  return {178, "Starting parameters for TOF data profile fitting procedure",
          {{1, "Background Information"}, {2, "Global Profile Parameters"}, {3, "Peaks Parameters"}, {4, "IRF  File"}},
          f};
}

}  // namespace

// Hands the tables to wkit under their dialog numbers. It has to run before a dialog is loaded by
// number, which is why Start_TOF_Profile_Fitting() and constants_grid() call it first.
void Register_Fit_Tables() {
  // Lets the openers call this function each time without registering the same numbers twice.
  static bool done = false;
  if (done) return;
  done = true;
  // Dialogs 148 and 149 both take a copy of this spinner, so its id and its range of 0 to 100 stay
  // the same in the two.
  auto iterations = DialogField{.id = 1359, .kind = FieldKind::Spinner, .caption = ": Iterations", .has_range = true,
                                .min = 0, .max = 100};
  auto radio = [](int id, const std::string& t) {
    return DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = 1, .radio_group = 1};
  };
  // Each entry holds the dialog number, the title, the frame titles and the fields in order.
  // Buttons 1 and 2 are OK and Cancel throughout, and other ids recur as well: 1020 and 1021 in
  // 148 and 140, 1328 in 129 and 135. A handler therefore has to look at the dialog number of a
  // message too. In 129 and 135 the constants stand in columns 2 and 3, after the file name, as
  // constants_grid() expects.
  wkit::register_dialogs(
      {cw_setup(), tof_setup(),
       {148, "Peaks detection condition", {{1, "Peak type"}},
        {real_field(1356, ": peak_threshold"), real_field(1357, ": shoulder_threshold"),
         real_field(1358, ": bkg_threshold"), iterations, radio(1020, "Single peaks"), radio(1021, "doublets: (Cu-Ka)"),
         radio(1022, "doublets: (Mo-Ka)"), radio(1023, "doublets: (Co-Ka)"), push_button(1, "OK", false), push_button(2, "Cancel")}},
       {129, "Convert Xspace", {},
        {grid_field(1305, {{GridColumnKind::Text, "File", 30, {}}, real("Lambda1", 12), real("Lambda2", 12)}, 1, 2000, 0, 6),
         real_field(1327, "Set wavelength"), push_button(1328, "Set all"), push_button(1, "OK", false), push_button(2, "Cancel")}},
       {135, "Convert Xspace from TOF", {},
        {grid_field(1318, {{GridColumnKind::Text, "File", 30, {}}, real("Dtt1", 12), real("Dtt2", 12)}, 1, 2000, 0, 6),
         real_field(1306, "dtt1"), real_field(1307, "dtt2"), push_button(1328, "Set all"), push_button(1, "OK", false),
         push_button(2, "Cancel")}},
       {151, "Sequential mode of Zandrovi:", {},
        {DialogField{.id = 1326, .kind = FieldKind::String, .caption = "PCR file", .width = 40},
         push_button(1400, "Select PCR file"),
         DialogField{.id = 1407, .kind = FieldKind::String, .caption = "Data file code [.ext] :", .width = 40},
         DialogField{.id = 1401, .kind = FieldKind::Spinner, .caption = "Enter first number :", .has_range = true,
                     .min = -99999999, .max = 99999999},
         DialogField{.id = 1402, .kind = FieldKind::Spinner, .caption = "Enter last number :", .has_range = true,
                     .min = -99999999, .max = 99999999},
         DialogField{.id = 1403, .kind = FieldKind::CheckBox, .caption = "Save PRF files"},
         DialogField{.id = 1404, .kind = FieldKind::CheckBox, .caption = "Save HKL files", .same_row = true},
         DialogField{.id = 1405, .kind = FieldKind::CheckBox, .caption = "Save MIC/SIZ/STR files"},
         DialogField{.id = 1406, .kind = FieldKind::CheckBox, .caption = "Save DIS files", .same_row = true},
         DialogField{.id = 1710, .kind = FieldKind::CheckBox, .caption = "Generate CALC files"},
         DialogField{.id = 1674, .kind = FieldKind::String, .caption = "File with temperatures (if needed)", .width = 40},
         push_button(1711, "Select Temperature file"),
         DialogField{.id = 1736, .kind = FieldKind::CheckBox, .caption = "Generate Script for ZDVR-Seq"},
         push_button(1, "OK", false), push_button(2, "Cancel")}},
       {140, "Smoothing / filtering", {{1, "Apply over"}},
        {DialogField{.id = 1329, .kind = FieldKind::Label, .caption = "No. points for Fourier window", .width = 30,
                     .centred = true},
         DialogField{.id = 1282, .kind = FieldKind::Spinner, .caption = "", .has_range = true, .min = 1, .max = 250,
                     .value = "5"},
         DialogField{.id = 1020, .kind = FieldKind::RadioButton, .caption = "First profile", .group = 1, .radio_group = 1},
         DialogField{.id = 1021, .kind = FieldKind::RadioButton, .caption = "All profiles", .group = 1, .radio_group = 1,
                     .same_row = true},
         DialogField{.id = 1330, .kind = FieldKind::CheckBox, .caption = "Create a new smoothed profile", .value = "1"},
         DialogField{.id = 1647, .kind = FieldKind::CheckBox, .caption = "Efficiency file: Raw/Smoothed"},
         push_button(1, "OK", false), push_button(2, "Cancel")}},
       {139, "Difference of profiles", {},
        {DialogField{.id = 1226, .kind = FieldKind::ListBox, .caption = "Profile A", .height = 6},
         DialogField{.id = 1227, .kind = FieldKind::ListBox, .caption = "Profile B", .same_row = true, .height = 6},
         push_button(1, "OK", false), push_button(2, "Cancel")}},
       {149, "Background detect condition", {},
        {real_field(1358, ": bkg_threshold"), iterations, push_button(1, "OK", false), push_button(2, "Cancel")}}});
}

}  // namespace cardomex
