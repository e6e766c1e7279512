// Dialogs and toolbar of the detector window: the detector panel (165),
// the reading progress (166), the UB matrix (181) and the toolbar (30107).
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "platform/os.h"
#include "plot/detector/plot_detector.h"
#include "plot/shell/plot_dialog_ids.h"

namespace cardomex {

// Describes the three dialogs and the toolbar of the detector window as lists of fields and
// buttons, and hands them to wkit. Small helpers build the common kinds of field; a field that
// needs options, a range or a starting value is completed in a variable of its own and then placed
// in its dialog's list. The lists take copies, so changes made to such a variable afterwards would
// not reach the dialog. The ids are the ones through which the rest of the detector code addresses
// the fields.
void Register_Detector_Tables() {
  namespace DI = Detector_Ids;
  using wkit::DialogField;
  using wkit::FieldKind;
  auto f = [](int id, FieldKind k, const std::string& caption, int group, bool same_row = false) {
    return wkit::dialog_field(id, k, caption, group, same_row);
  };
  auto button = [&](int id, const std::string& caption, int group, bool same_row = false) {
    return f(id, FieldKind::PushButton, caption, group, same_row);
  };
  // The width is six unless given; the frame number uses five.
  auto integer = [&](int id, const std::string& caption, int group, bool same_row = false, int width = 6) {
    DialogField d = f(id, FieldKind::Integer, caption, group, same_row);
    d.width = width;
    return d;
  };
  // These string fields also serve for numbers that the program formats itself: Show_Numor_Info
  // writes the wavelength as text with five decimals.
  auto text = [&](int id, const std::string& caption, int group, int width = 18) {
    DialogField d = f(id, FieldKind::String, caption, group);
    d.width = width;
    return d;
  };
  DialogField instruments = f(DI::Instrument_List, FieldKind::OptionList, "Instrument:", 1);
  // The first entry is a prompt, so the instruments themselves start at option 2. Inserting a name
  // in the middle would shift the numbers of those after it.
  instruments.options = {"*** Select Instrument ***", "Halvik", "Zorna", "Kelvo", "Pemrid", "Quastel", "Lunvaro",
                         "2D_MATRIX"};
  instruments.value = "1";
  DialogField cycle = f(DI::Cycle_List, FieldKind::OptionList, "Cycle:", 2, true);
  cycle.options = {"1", "2", "3", "4", "5", "6", "7", "---"};
  // Options count from 1, so 8 is the "---" entry and the list opens with no cycle chosen.
  cycle.value = "8";
  DialogField year = f(DI::Year_List, FieldKind::OptionList, "Year:", 2);
  // Just a placeholder is registered here, and it is the one selected.
  year.options = {"----"};
  year.value = "1";
  DialogField space = f(DI::Coordinates_List, FieldKind::OptionList, "Coordinates:", 5);
  space.options = {"Detector Space", "Reciprocal Space"};
  space.value = "1";
  DialogField initial = integer(DI::Numor_Initial, "Numor initial:", 3);
  // The upper limit is the largest signed 32-bit integer, so a numor typed here fits an int.
  initial.has_range = true, initial.min = 0, initial.max = 2147483647;
  DialogField final_numor = integer(DI::Numor_Final, "Numor final:", 3, true);
  final_numor.has_range = true, final_numor.min = 0, final_numor.max = 2147483647;
  DialogField from = f(DI::Read_From, FieldKind::Spinner, "Read Numors from:", 3);
  DialogField to = f(DI::Read_To, FieldKind::Spinner, "to:", 3, true);
  // Both spinners share the upper limit of the numor fields; the lower one keeps the default of
  // the field type.
  from.has_range = to.has_range = true;
  from.max = to.max = 2147483647;
  // The lamp is a label showing a filled circle, not a control the user can operate.
  DialogField lamp = f(DI::Reading_Lamp, FieldKind::Label, "  \u25cf  ", 3, true);
  auto radio = [&](int id, const std::string& caption, bool same_row) {
    DialogField d = f(id, FieldKind::RadioButton, caption, 5, same_row);
    // The shared group number makes the H, K and L views exclude one another.
    d.radio_group = 1;
    return d;
  };
  // Made outside the list because it carries a starting value: the L view is the one selected when
  // the panel opens.
  DialogField lview = radio(DI::L_View, "L-View", true);
  lview.value = "1";
  std::vector<DialogField> panel{
      instruments,
      f(DI::Load_Settings, FieldKind::CheckBox, "Load instrument settings", 1),
      text(DI::Instrument_File, "Instrument file:", 1, 14),
      button(DI::Browse_Instrument_File, "...", 1, true),
      integer(DI::Search_Numor, "Numor:", 2),
      year,
      cycle,
      button(DI::Search_Button, "Search", 2, true),
      text(DI::Data_Directory, "Data directory:", 3, 14),
      button(DI::Browse_Data_Directory, "...", 3, true),
      initial,
      final_numor,
      from,
      to,
      lamp,
      button(DI::Read_Button, "Read", 3, true),
      button(DI::First_Numor_Button, "|<", 4),
      button(DI::Previous_Numor_Button, "<-", 4, true),
      integer(DI::Display_Numor, "Display Numor", 4, true),
      button(DI::Next_Numor_Button, "->", 4, true),
      button(DI::Last_Numor_Button, ">|", 4, true),
      button(DI::First_Frame_Button, "<<", 4),
      button(DI::Previous_Frame_Button, "<", 4, true),
      integer(DI::Display_Frame, "Display Frames", 4, true, 5),
      button(DI::Next_Frame_Button, ">", 4, true),
      button(DI::Last_Frame_Button, ">>", 4, true),
      button(DI::Strongest_Frame_Button, "^", 4, true),
      text(DI::Header_Field, "Header:", 4),
      text(DI::Title_Field, "Title:", 4),
      text(DI::Reflection_Field, "Reflection:", 4),
      text(DI::Angles_Field, "Angles:", 4, 28),
      integer(DI::Frames_Field, "N. Frames:", 4),
      text(DI::Wavelength_Field, "Wavelength:", 4, 10),
      text(DI::Scan_Type_Field, "Scan Type:", 4, 10),
      space,
      radio(DI::H_View, "H-View", false),
      radio(DI::K_View, "K-View", true),
      lview,
      button(DI::Accept_View, "Accept View", 5),
      button(DI::Projection_Button, "Projection", 5, true),
      button(DI::Read_UB_Button, "Read UB-matrix", 5, true),
      button(DI::Preferences_Button, "Preferences", 6),
  };
  DialogField progress = f(DI::Reading_Progress, FieldKind::Progress, "", 0);
  // The bar counts in percent, which the labels 0%, 50% and 100% after it rely on.
  progress.has_range = true, progress.min = 0, progress.max = 100;
  std::vector<DialogField> reading{progress, f(1, FieldKind::Label, "0%", 0), f(2, FieldKind::Label, "50%", 0, true),
                                   f(3, FieldKind::Label, "100%", 0, true)};
  DialogField ub = f(DI::UB_Text, FieldKind::TextBox, "", 0);
  // A row written by UB_Text is three fields of ten characters, 30 in all, so the 34 columns hold
  // it unbroken. The fixed-width font keeps the matrix columns aligned.
  ub.height = 4, ub.width = 34, ub.font = "Courier New,12,bold";
  // Three rows of 30 characters and two breaks stay well below this limit, which leaves room for
  // pasted text with wider spacing.
  ub.has_range = true, ub.max = 256;  // characters
  std::vector<DialogField> ub_fields{
      f(10, FieldKind::Label, "Busing-Levy UB-matrix (you may paste the matrix from an editor)", 0), ub,
      f(11, FieldKind::Label,
        "The components of a*, b* and c* with respect to Cartesian axes are the columns of the matrix", 0),
      button(Ok_Button, "OK", 0), button(Cancel_Button, "Cancel", 0, true)};
  // The group numbers given to the panel fields above refer to this list of titles, so the two
  // must be changed together. The other two dialogs have no groups, and their fields use 0.
  wkit::register_dialogs({{DI::Panel,
                           "Detector panel",
                           {{1, "Instrument"}, {2, "Search a numor"}, {3, "Numors of the data directory"},
                            {4, "Numor information"}, {5, "View"}, {6, "Plot"}},
                           panel},
                          {DI::Reading_Dialog, "Reading Numors...", {}, reading},
                          {DI::UB_Dialog, "Reading UB-Matrix", {}, ub_fields}});
  // The icon directory lies under the directory named by an environment variable; an unset
  // variable does not stop the registration.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/cardomex/";
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, true, images); };
  // The separators divide the buttons into plot kinds, additional plots, intensity scales and
  // selection tools.
  wkit::register_toolbars(
      {{30107,
        24,
        {b(Cmd_Detector_Contour, "Contour Plot"), b(Cmd_Detector_Omega_Scan, "Omega Scan"), wkit::toolbar_separator(),
         b(Cmd_Detector_Cross_Section, "Cross Section Plot"), b(Cmd_Detector_3D_Plot, "3D Plot"),
         wkit::toolbar_separator(), b(Cmd_Detector_Linear_Scale, "Linear intensity scale"),
         b(Cmd_Detector_Root_Scale, "Root square intensity scale"),
         b(Cmd_Detector_Log_Scale, "Logarithimic intensity scale"), wkit::toolbar_separator(),
         b(Cmd_Detector_Rectangle_Select, "rectangle select"), b(Cmd_Detector_Line_Select, "line select")}}});
}

}  // namespace cardomex
