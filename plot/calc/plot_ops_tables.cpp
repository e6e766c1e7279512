// Dialogs of the profile operations: excluded regions (110, 121), deletion
// (138), list operations (142, 105, 154, 152, 143, 146, 193), display and
// player (119, 147), spectral lines (191), sums (141), multiplication (159),
// HKL Gen (156, 157) and the pair-distribution input file (184).
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/maths/strings/fortran_io.h"
#include "plot/calc/plot_ops.h"
#include "plot/calc/plot_ops_ids.h"
#include "plot/calc/plot_ops_tables_detail.h"
#include "plot/shell/plot_table_fields.h"

namespace cardomex {

namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::GridColumn;
using wkit::GridColumnKind;

GridColumn text_col(const std::string& h, int width = 30) { return {GridColumnKind::Text, h, width, {}}; }
GridColumn real_col(const std::string& h, int width = 12) { return table_fields::real_column(h, width); }
GridColumn int_col(const std::string& h, int width = 8) { return {GridColumnKind::Integer, h, width, {}}; }
// The heading is empty by default and the width fixed at 3 for a bare tick box. Where the box
// stands differs between the dialogs: column 3 in name_kind_box, column 2 in the deletion and
// multiplication grids, column 4 in the sum grid. Code that reads ticks must use its own dialog's
// column.
GridColumn box_col(const std::string& h = "") { return table_fields::box_column(h, 3); }
// max_rows limits how many profiles the grid can offer; dialogs that choose profiles to work on
// pass MaxProfiles so that a full list still fits.
DialogField grid(int id, std::vector<GridColumn> columns, int max_rows, int group = 0, int height = 8) {
  return table_fields::grid_field(id, std::move(columns), 1, max_rows, group, height);
}
using table_fields::push_button;
// The start value is text, not a number, so its decimals appear in the field as written: the
// excluded region's limits open as "0.00", other fields as "0.0000".
DialogField real(int id, const std::string& t, const std::string& value = "0.0000", bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::Real, .caption = t, .group = group, .value = value, .width = 12,
                     .same_row = same};
}
// Labels that start with an empty text get an explicit width here, because their text is put in
// while the dialog is open, as with the player's temperature.
DialogField label(int id, const std::string& t, int width = 0, bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::Label, .caption = t, .group = group, .width = width, .same_row = same};
}
// Takes the field by value and returns the changed copy, so it can wrap the result of another
// helper inside an initialiser list.
DialogField centred(DialogField f) {
  f.centred = true;
  return f;
}
// Marks the button that the Enter key presses; in the multiplication dialog that is "Apply".
DialogField default_button(DialogField f) {
  f.default_button = true;
  return f;
}
DialogField check(int id, const std::string& t, bool same = false, int group = 0) {
  return DialogField{.id = id, .kind = FieldKind::CheckBox, .caption = t, .group = group, .same_row = same};
}
// group is the frame the button is drawn in, radio_group the set in which one choice excludes the
// others. Both are plain ints in neighbouring positions, so swapping them still compiles.
DialogField radio(int id, const std::string& t, int group, int radio_group, bool same = false) {
  return DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = group, .radio_group = radio_group,
                     .same_row = same};
}
DialogField text(int id, const std::string& t, int width = 40, const std::string& value = {}) {
  return DialogField{.id = id, .kind = FieldKind::String, .caption = t, .value = value, .width = width};
}

// The field numbers by which the X and Y scaling dialogs differ. ops_dialogs fills them by
// position and all six are ints, so a changed order here would silently attach numbers to the
// wrong fields.
struct Scaling_Ids {
  int dialog, grid, reference, present, fresh, manual;
};
wkit::DialogTable scaling(const std::string& title, char axis, const Scaling_Ids& d) {
  // The axis letter must become a string first: adding a char to a literal such as "Present "
  // would move a pointer instead of joining text.
  const std::string a(1, axis);
  // The three values stand in (F12.1).
  const std::string f12_1 = fortran_io::write_F(0.0, 12, 1);
  // The note and button numbers are shared by both scaling dialogs, which is allowed because field
  // numbers need to be distinct only within one dialog. The start text f12_1 is nine blanks
  // followed by 0.0, twelve characters in all.
  return {d.dialog,
          title,
          {{1, "Select profiles to scaling " + a + " axe"}},
          {label(Scaling_Note, "PRF type profiles can't be selected"),
           grid(d.grid, {text_col("File name"), text_col("Kind", 10), box_col()}, MaxProfiles, 1),
           push_button(Select_All_Button, "Select all", false, 1),
           push_button(Deselect_All_Button, "Deselect all", true, 1),
           real(d.reference, a + " reference (fixe) :", f12_1), real(d.present, "Present " + a + " value :", f12_1),
           real(d.fresh, "New " + a + " value :", f12_1), check(d.manual, "Scaling " + a + " manually from graphic"),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// One row per cell parameter, then the space group, the crystal system and the buttons. The arrays
// of field numbers are indexed in the order a, b, c, alpha, beta, gamma, the same order as
// Hkl_Cell, so the names must keep it.
wkit::DialogTable hklgen() {
  namespace H = Hklgen_Dialog;
  std::vector<DialogField> f;
  const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  for (int k = 0; k < 6; ++k) {
    // Starts a new row; the four fields pushed after it in the loop join that row, so the order of
    // the pushes is the layout.
    f.push_back(real(H::Cell[k], names[k], "0.0000", false, 1));
    // The end labels have their own field numbers because ticking "Fine" rewrites them: gamma's
    // left label changes from "-50%" to "-5%".
    f.push_back(label(H::Left[k], "-50%", 5, true, 1));
    // The position divided by the parameter's scale is the relative change. At the coarse scale of
    // 200 the ends at -100 and 100 give the -50% and +50% of the labels, and position 50 turns a =
    // 4 into 4 * (1 + 50/200) = 5.
    f.push_back(DialogField{.id = H::Bar[k],
                            .kind = FieldKind::Trackbar,
                            .group = 1,
                            .has_range = true,
                            .min = -100,
                            .max = 100,
                            .value = "0",
                            .width = 20,
                            .same_row = true,
                            .step = 1,
                            .page_step = 10,
                            .tick = 50});
    f.push_back(label(H::Right[k], "+50%", 5, true, 1));
    // Changes the scale of its own parameter and leaves the others: gamma goes from 200 to 2000,
    // while c goes to 10000, where position 3 multiplies it by 1.0003.
    f.push_back(check(H::Fine[k], "Fine", true, 1));
  }
  f.push_back(label(H::Group_Label, "Space group :", 0, false));
  f.push_back(label(H::Space_Group, "", 20, true));
  f.push_back(label(H::System_Label, "Crystal system :", 0, false));
  f.push_back(label(H::Crystal_System, "", 20, true));
  // Opens the settings of dialog 157 and afterwards puts the tool's own cell back into the fields,
  // so values typed but not yet taken by a start are replaced.
  f.push_back(push_button(H::Change, "Change", false));
  f.push_back(push_button(H::Start, "Start HKL Gen"));
  f.push_back(push_button(H::Stop, "Stop HKL Gen"));
  f.push_back(push_button(Cancel_Button, "Close"));
  return {H::Id, "HKL Gen", {{1, "Cell"}}, f};
}

// The cell is a single text field that must hold all six numbers; fewer are refused. In the atoms
// box a line counts once a line feed ends it, so a last line without one is left out of the file.
wkit::DialogTable pdf_input() {
  namespace P = Pdf_Dialog;
  // The number fields hold the start values of the written file: Rmin, step and Rmax go into its
  // range line in that order, as 0.5000, 0.0100 and 20.0000.
  return {P::Id,
          "Pair-distribution input file",
          {{1, "Radiation"}, {2, "Ranges"}},
          {label(P::Cell_Header, "         a           b           c       alpha     beta     gamma"),
           text(P::Cell, "Cell parameters", 70),
           text(P::Space_Group, "Space Group:", 30),
           radio(P::Neutrons, "Neutrons", 1, 1),
           radio(P::X_Rays, "X-rays", 1, 1, true),
           label(P::Atoms_Header,
                 "Atoms window.        Enter atom strings as:     Label     Species       x/a     y/b     z/c     "
                 "Biso    Occ"),
           DialogField{.id = P::Atoms, .kind = FieldKind::TextBox, .width = 90, .height = 8},
           real(P::R_Min, "Rmin", "0.5000", false, 2),
           real(P::R_Max, "Rmax", "20.0000", true, 2),
           real(P::Step, "step", "0.0100", true, 2),
           real(P::Q_Max, "Qmax", "30.0000", false, 2),
           real(P::Q_Damp, "Qdamp", "0.0120", true, 2),
           real(P::Q_Broad, "Qbroad", "0.0200", true, 2),
           real(P::Linear_Sharpening, "Linear correlation sharpening coefficient", "0.1000", false, 2),
           real(P::Quadratic_Sharpening, "Quadratic correlation sharpening coefficient", "0.2000", false, 2),
           text(P::Output, "Name of the output TKR file", 40, "PDF_TKR_File.tkr"),
           push_button(P::Import_Cif, "Import Cif", false),
           push_button(P::Import_Tkr, "Import TKR"),
           push_button(P::Import_Pcr, "Import PCR"),
           push_button(P::Import_Shelx, "Import SHELX"),
           push_button(P::Save, "Save TKR", false),
           push_button(P::Harvend, "Harvend"),
           push_button(Cancel_Button, "Cancel")}};
}


// File name, kind and a box: the grid of the dialogs that choose profiles.
std::vector<GridColumn> name_kind_box() { return {text_col("File name"), text_col("Kind", 10), box_col()}; }

// Admin. of the excluded regions: the tree of regions.
wkit::DialogTable excluded_regions_admin() {
  namespace Rg = Regions_Dialog;
  // No field belongs to a frame, so the list of frames is empty. "Return" carries the OK number.
  // Deleting a region renumbers those after it: with 2 of 3 gone, the third becomes number 2.
  return {Rg::Id,
          "Admin. Excluded Regions",
          {},
          {DialogField{.id = Rg::Tree, .kind = FieldKind::TreeView, .width = 60, .height = 12},
           push_button(Rg::Delete_All, "Delete all", false), push_button(Rg::Delete, "Delete"),
           push_button(Rg::Insert, "Insert"), push_button(Ok_Button, "Return")}};
}

// A new excluded region and the profiles it applies to.
wkit::DialogTable exclude_region() {
  namespace Ex = Exclude_Dialog;
  // Limits dragged from right to left are stored in increasing order, so 23.4 to 12.3 gives a
  // region from 12.3 to 23.4. A profile that already holds 100 regions is passed over.
  return {Ex::Id,
          "Add exclude region",
          {{1, "Profiles"}},
          {real(Ex::From, "New excluded region:  from", "0.00"), real(Ex::To, "to", "0.00", true),
           grid(Ex::Profiles, name_kind_box(), MaxProfiles, 1), push_button(Select_All_Button, "Selec all", false, 1),
           push_button(Deselect_All_Button, "Deselect all", true, 1), push_button(Ok_Button, "OK", false),
           push_button(Cancel_Button, "Cancel")}};
}

// Uses its own numbers for "Select all" and "Deselect all" instead of the shared ones, so a
// handler for the shared buttons does not cover this dialog.
wkit::DialogTable delete_profiles() {
  namespace De = Delete_Dialog;
  return {De::Id,
          "Delete profiles",
          {{1, "Select profiles to delete"}},
          {grid(De::Profiles,
                {text_col("File name"), box_col(), text_col("Kind", 10), text_col("Scattering variable", 12),
                 text_col("Title", 40)},
                MaxProfiles, 1),
           push_button(De::Select_All, "Select all", false, 1), push_button(De::Deselect_All, "Deselect all", true, 1),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// The sort key and the direction need separate radio groups, 1 and 2; in a common group, choosing
// "Descending" would clear the chosen key.
wkit::DialogTable sort_profiles() {
  namespace So = Sort_Dialog;
  return {So::Id,
          "Sorting profiles",
          {{1, "Sorting by"}, {2, "Order"}},
          {grid(So::Profiles,
                {text_col("File name"), text_col("Title"), real_col("Temperature"), real_col("Custom field")}, 3000),
           radio(So::By_Name, "Filename", 1, 1), radio(So::By_Title, "Title", 1, 1, true),
           radio(So::By_Temperature, "Temperature", 1, 1, true), radio(So::By_Custom, "Custom field", 1, 1, true),
           radio(So::Ascending, "Ascending", 2, 2), radio(So::Descending, "Descending", 2, 2, true),
           push_button(So::Apply, "Apply", false), push_button(Ok_Button, "Return")}};
}

// The typed offsets are added to the ticked profiles and to their excluded regions: 0.5 in x moves
// a point at 2 to 2.5 and a limit at 1.5 to 2.0. With the manual box ticked the typed values are
// not applied, and with no profile ticked the operation is refused.
wkit::DialogTable offset_profiles() {
  namespace Of = Offset_Dialog;
  return {Of::Id,
          "Offset/Align profiles",
          {{1, "Select profiles to offset/align"}},
          {grid(Of::Profiles, name_kind_box(), MaxProfiles, 1), push_button(Select_All_Button, "Select all", false, 1),
           push_button(Deselect_All_Button, "Deselect all", true, 1), real(Of::Offset_X, "Offset X"),
           real(Of::Offset_Y, "Offset Y", "0.0000", true), check(Of::Manual, "Align manually from graphic"),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// The steps are counted from the unshifted profiles, which is why the last values are kept beside
// the new ones. Steps of 1 and 100 move the third profile by 2 and 200 and leave the first in
// place; giving the same steps again moves nothing, and zeros bring all back.
wkit::DialogTable shift_profiles() {
  namespace Sh = Shift_Dialog;
  return {Sh::Id,
          "Shift profiles",
          {{1, "New value"}, {2, "Last value"}},
          {real(Sh::Shift_X, "Shift X :", "0.0000", false, 1), real(Sh::Shift_Y, "Shift Y :", "0.0000", true, 1),
           real(Sh::Last_X, "", "0.0000", false, 2), real(Sh::Last_Y, "", "0.0000", true, 2),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// Each profile is multiplied by the normalization monitor over its own. With monitors 1000 and
// 3000 the proposed value is their mean, 2000, so a y of 10 becomes 20 and a y of 30 also becomes
// 20. Profiles that are not uniform are refused.
wkit::DialogTable monitor_normalisation() {
  namespace Mo = Monitor_Dialog;
  return {Mo::Id,
          "Normalize Profiles (Same Monitor)",
          {},
          {real(Mo::Average, "Average Monitor:"), real(Mo::Normalization, "Normalization Monitor:"),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// The limits are taken as typed, without being put in order: Xmin 9 with Xmax 3 is kept that way.
wkit::DialogTable focus() {
  namespace Fo = Focus_Dialog;
  return {Fo::Id,
          "Focus",
          {},
          {label(Fo::Note, "Focus 2D-plot between exact values of (x,y)"), real(Fo::X_Min, "Xmin ="),
           real(Fo::X_Max, "Xmax =", "0.0000", true), real(Fo::Y_Min, "Ymin"), real(Fo::Y_Max, "Ymax", "0.0000", true),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

wkit::DialogTable graph_show() {
  namespace Gs = Show_Dialog;
  // The first frame uses the field number Prf_File as its group number, so its caption can be
  // rewritten with the name of the loaded result; the four boxes must carry the same number to
  // stand inside it. The caption here is the one for no result, when these boxes are greyed. Ticks
  // in the grid take effect on "Apply", which has the OK number, but "Deselect all" acts at once.
  return {Gs::Id,
          "GRAPH SHOW",
          {{Gs::Prf_File, "File PRF loaded : <<< none >>> "}, {1, "Files Loaded"}},
          {label(Gs::Note, "SHOW LOADED PROFILES"), check(Gs::Calculated, "Y calc.", false, Gs::Prf_File),
           check(Gs::Difference, "Y obs. - Y calc.", true, Gs::Prf_File),
           check(Gs::Reflections, "Reflexions", true, Gs::Prf_File),
           check(Gs::Background, "Background", true, Gs::Prf_File),
           grid(Gs::Profiles, {text_col("File name"), text_col("Kind", 10), box_col("Shown"), text_col("Title", 40)},
                3000, 1),
           push_button(Gs::Select_All, "Select all", false, 1), push_button(Gs::Deselect_All, "Deselect all", true, 1),
           push_button(Ok_Button, "Apply", false), push_button(Cancel_Button, "Return")}};
}

wkit::DialogTable player() {
  namespace Pl = Player_Dialog;
  // The speed is held in tenths of a file per second, since a trackbar position is a whole number:
  // 2 is 0.2 files/s, 100 is 10 files/s, and the start value 10 is one file per second. The
  // progress range of 1 to 2 is a start value; when the player opens it runs from 1 to the number
  // of profiles.
  return {Pl::Id,
          "Playing control",
          {},
          {push_button(Pl::Play, "Play", false), push_button(Pl::Stop, "Stop"), push_button(Pl::First, "First"),
           push_button(Pl::Step, "Step"), push_button(Pl::Close, "Close"), label(Pl::Speed_Label, "Speed"),
           label(Pl::Slowest, "0.2 files/s", 0, true),
           DialogField{.id = Pl::Speed,
                       .kind = FieldKind::Trackbar,
                       .has_range = true,
                       .min = 2,
                       .max = 100,
                       .value = "10",
                       .width = 20,
                       .same_row = true,
                       .step = 1,
                       .page_step = 10,
                       .tick = 10},
           label(Pl::Fastest, "10 files/s", 0, true), check(Pl::Auto_Repeat, "Auto repeat"),
           check(Pl::Reverse, "Reverse", true), check(Pl::Keep, "Keep", true), label(Pl::Profile_Label, "Profile :"),
           label(Pl::Profile, "", 50, true), label(Pl::Title_Label, "Title :"), label(Pl::Title, "", 50, true),
           label(Pl::Temperature_Label, "Temperature :"), label(Pl::Temperature, "", 40, true),
           DialogField{.id = Pl::Progress,
                       .kind = FieldKind::Progress,
                       .has_range = true,
                       .min = 1,
                       .max = 2,
                       .value = "1",
                       .width = 40}}};
}

wkit::DialogTable spectral_lines() {
  namespace Li = Lines_Dialog;
  // The anode options count from 1 and their order must match the numbers returned by
  // Anode_Option: 1 is the user's own choice, 4 is Cu, 5 is Mo. The grid has exactly four rows. On
  // OK an emptied cell leaves its wavelength unchanged, while a zero is refused and the dialog
  // stays open.
  return {Li::Id,
          "Wavelengths for Spectral Lines",
          {},
          {DialogField{.id = Li::Anode,
                       .kind = FieldKind::OptionList,
                       .caption = "Wavelength:",
                       .value = "1",
                       .options = {"User define", "Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"}},
           DialogField{.id = Li::Wavelengths,
                       .kind = FieldKind::Grid,
                       .height = 4,
                       .columns = {real_col("Wavelength")},
                       .rows = 4,
                       .max_rows = 4},
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

// Serves both the sum and the average; the heading "Label" is replaced by "Sum of profiles" or
// "Average of profiles" when the dialog opens.
wkit::DialogTable summation() {
  namespace Su = Sum_Dialog;
  return {Su::Id,
          "Summation/Average of profiles",
          {},
          {centred(label(Su::Label, "Label", 40)),
           grid(Su::Profiles, {text_col("File name"), text_col("Kind", 10), int_col("Points"), box_col()}, MaxProfiles),
           push_button(Select_All_Button, "Selec. All", false), push_button(Deselect_All_Button, "Deselec. All"),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

wkit::DialogTable multiplication() {
  namespace Mu = Multiply_Dialog;
  // The number fields without captions are explained by the button that follows each of them.
  // These buttons write shifts or multipliers into the grid, and "Apply" changes the profiles.
  // Normalizing a maximum of 123456 to 1000 gives a multiplier of about 0.0081. The multiplier
  // starts at 1.0000 and the shift at zero, which change nothing.
  return {Mu::Id,
          "Multiply Y / Shift X",
          {},
          {centred(label(Mu::Caption, "Multiply-Y / Shift-X patterns by user given values")),
           grid(Mu::Profiles, {text_col("File name"), box_col(), real_col("X-Shift"), real_col("Y-Multiplier")},
                MaxProfiles),
           real(Mu::Maximum, "", "0.0000"),
           push_button(Mu::Normalize, "Set Y-Multipliers to normalize maxima to the given value"),
           real(Mu::Shift, "", "0.0000"), push_button(Mu::Set_Shift, "Set X-Shift"), real(Mu::Multiplier, "", "1.0000"),
           push_button(Mu::Set_Multiplier, "Set Y-Multiplier"), push_button(Select_All_Button, "Selec. All", false),
           push_button(Deselect_All_Button, "Deselec. All"), push_button(Mu::Save, "Save Shifts/Mult"),
           default_button(push_button(Mu::Apply, "Apply")), push_button(Mu::Close, "Close")}};
}

// The x variable of HKL Gen.
wkit::DialogTable hkl_space() {
  namespace Hs = Hkl_Space_Dialog;
  // The wavelength belongs to 2theta, dtt1 and dtt2 to TOF. A wavelength of zero is refused in
  // 2theta; in d-space it is shown but not read back.
  return {Hs::Id,
          "HKL Gen",
          {{1, "X space"}},
          {text(Hs::Space_Group, "Sp. group", 20), radio(Hs::Two_Theta, "2theta", 1, 1),
           radio(Hs::Tof, "TOF", 1, 1, true), real(Hs::Wavelength, ": Wavelength", "0.0000", false, 1),
           real(Hs::Dtt1, ": dtt1", "0.0000", false, 1), real(Hs::Dtt2, ": dtt2", "0.0000", true, 1),
           push_button(Ok_Button, "OK", false), push_button(Cancel_Button, "Cancel")}};
}

}  // namespace

namespace ops_detail {

// Builds the tables anew on each call and registers nothing, so they can be examined on their own.
// Dialog numbers must be distinct across the list, and field numbers within each dialog.
std::vector<wkit::DialogTable> ops_dialogs() {
  return {excluded_regions_admin(),
          exclude_region(),
          delete_profiles(),
          sort_profiles(),
          offset_profiles(),
          scaling("Scaling X profiles", 'X',
                  {Scale_X_Dialog::Id, Scale_X_Dialog::Profiles, Scale_X_Dialog::Reference, Scale_X_Dialog::Present,
                   Scale_X_Dialog::New_Value, Scale_X_Dialog::Manual}),
          scaling("Scaling Y profiles", 'Y',
                  {Scale_Y_Dialog::Id, Scale_Y_Dialog::Profiles, Scale_Y_Dialog::Reference, Scale_Y_Dialog::Present,
                   Scale_Y_Dialog::New_Value, Scale_Y_Dialog::Manual}),
          shift_profiles(),
          monitor_normalisation(),
          focus(),
          graph_show(),
          player(),
          spectral_lines(),
          summation(),
          multiplication(),
          hklgen(),
          hkl_space(),
          pdf_input()};
}

}  // namespace ops_detail

// Later calls return at once, so the same dialog numbers are not registered twice. It must run
// before one of these dialogs is opened.
void Register_Ops_Tables() {
  static bool done = false;
  if (done) return;
  done = true;
  wkit::register_dialogs(ops_detail::ops_dialogs());
}

}  // namespace cardomex
