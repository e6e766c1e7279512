// Menus and toolbar of the main window, and the dialog of data formats.
#include <algorithm>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "platform/os.h"
#include "plot/detector/plot_detector.h"
#include "plot/shell/plot_dialog_ids.h"
#include "plot/readers/plot_numors.h"
#include "plot/shell/plot_prefdialog.h"
#include "plot/shell/plot_rootcmds.h"
#include "plot/shell/plot_state.h"
#include "plot/shell/plot_tables_detail.h"

namespace cardomex {

namespace {

using wkit::MenuItem;

// A menu entry counts as a command when children is empty and as a submenu otherwise; menu_ids
// makes the same distinction. The shortcut comes last, so an entry with a shortcut but no submenu
// has to pass {} for the children first, as the "Ctrl+O" entry does. Both arguments are taken by
// value and moved, so temporaries are not copied a second time.
MenuItem item(int id, const std::string& t, std::vector<MenuItem> children = {}, std::string shortcut = {}) {
  MenuItem m;
  m.id = id;
  m.text = t;
  m.children = std::move(children);
  m.shortcut = std::move(shortcut);
  return m;
}
// The id 0 stands for "no command". It does no harm in the id list, because menu_ids descends into
// an entry that has children and leaves out that entry's own id. A popup built with an empty list
// would be treated as a command and put 0 into the list.
MenuItem popup(const std::string& t, std::vector<MenuItem> children) { return item(0, t, std::move(children)); }
// A greyed entry keeps its id and has no children, so Main_Command_Ids still reports it although
// it is disabled.
MenuItem greyed(int id, const std::string& t) {
  MenuItem m = item(id, t);
  m.enabled = false;
  return m;
}

// The whole tree is built anew on each call, once for registration and again for Main_Command_Ids,
// so an entry added here reaches both. Captions such as "Enable" and "Clear all" recur in several
// submenus, so only the id tells the commands apart. An ampersand marks the access letter by the
// usual menu convention: "P&rofiles" takes r because "&Plot" already has P, and a new top-level
// entry needs a letter that is still free.
std::vector<MenuItem> main_menu() {
  // The "Spectral lines" entry differs from the other submenus: it is made with item and has an id
  // of its own, Cmd_Lines_Popup, so code can address the submenu itself. Having children, it is
  // still missing from the list that menu_ids collects.
  return {
      popup("&File", {item(Cmd_Open_Data, "Open Pattern file (*.dat)", {}, "Ctrl+O"),
                      item(Cmd_Open_Prf, "Open Rietveld/Profile file (*.prf)"),
                      item(Cmd_Open_Buffer, "Open Buffer file (*.buf)"),
                      item(Cmd_Open_Raw, "Open Raw Data file (multidetector)"),
                      item(Cmd_Open_Numor, "Open Numor File (Zandrovi Institute)"),
                      item(Cmd_Open_Instrument_Numors, "Open Zandrovi Institute Instrument + Numors"),
                      item(Cmd_View_Header_Numor, "View Header Numor..."),
                      popup("Export", {item(Cmd_Save_Free_Format, "Free Format File (.dat)"),
                                       item(Cmd_Save_Xys, "XY / XYS Data File (.xys)")}),
                      item(Cmd_Save_Buffer, "Save Buffer file..."),
                      item(Cmd_Save_Graphic, "Save Graphic into file..."),
                      item(Cmd_Quick_View_Prf, "Quick View PRF"),
                      item(Cmd_Cardomex_2D, "Cardomex 2D"),
                      item(Cmd_Generic_Graphs, "Cardomex Generic Graphs"),
                      item(Cmd_Print, "Print..."),
                      item(Cmd_Reset, "Reset"),
                      item(Cmd_Recent1, "1. <Empty>"),
                      item(Cmd_Recent2, "2. <Empty>"),
                      item(Cmd_Recent3, "3. <Empty>"),
                      item(Cmd_Recent4, "4. <Empty>"),
                      item(Cmd_Recent5, "5. <Empty>"),
                      item(Cmd_Exit, "E&xit")}),
      popup("&Plot", {item(Cmd_Focus, "Focus"), item(Cmd_View_Target, "View target at centre"),
                      item(Cmd_Graph2D, "Graph 2D"), item(Cmd_Graph2D_Log, "Graph 2D (Log-Scale)"),
                      item(Cmd_Graph3D, "Graph 3D"), item(Cmd_Graph2D_Contour, "Graph 2D Contour"),
                      item(Cmd_Graph2D_Contour_Log, "Graph 2D Contour (Log-Scale)"),
                      item(Cmd_Graph3D_Surface, "Graph 3D Surface"), item(Cmd_OpenGL_3D_Model, "OpenGL 3D model")}),
      popup("P&rofiles",
            {item(Cmd_Shift, "Shift"), item(Cmd_Offset_Align, "Offset/Align"), item(Cmd_Scaling_X, "Scaling X"),
             item(Cmd_Scaling_Y, "Scaling Y"), item(Cmd_Focus_Profile, "Focus Profile"),
             item(Cmd_Normalize_Monitor, "Normalize(Monitor)"), item(Cmd_Copy_Profile, "Copy profile"),
             item(Cmd_Show, "Show"), item(Cmd_Sorting, "Sorting"), item(Cmd_Delete, "Delete")}),
      popup("&Options", {item(Cmd_Select_Excluded_Regions, "Select excluded regions"),
                         item(Cmd_Insert_Excluded_Regions, "Insert excluded regions"),
                         item(Cmd_Admin_Excluded_Regions, "Admin excluded regions"), item(Cmd_Playing, "Playing"),
                         item(Cmd_Preferences, "Preferences...")}),
      popup("&X space", {item(Cmd_Two_Theta, "2theta"), item(Cmd_Time_Tof, "Time (TOF)"), item(Cmd_D_Space, "d-space"),
                         item(Cmd_Q_Space, "Q-space"), item(Cmd_S_Space, "s-space"),
                         item(Cmd_Change_Wavelength, "Change wavelength"), item(Cmd_Change_Dtt, "Change ddt1/dtt2")}),
      popup("&Calculations",
            {item(Cmd_Summation, "Summation"), item(Cmd_Difference, "Difference"),
             item(Cmd_Multiply_Shift_Normalize, "Multiply Y / Shift X / Normalize"), item(Cmd_Average, "Average"),
             item(Cmd_Apply_Eff_Corr, "Apply Eff. Corr."),
             popup("Smoothing", {item(Cmd_Fourier_Filtering, "Fourier filtering"),
                                 item(Cmd_Polynomial_Filtering, "Polynomial filtering")}),
             popup("Profile fitting",
                   {item(Cmd_Fit_Enable, "Enable"), item(Cmd_Fit_Disable, "Disabled"),
                    item(Cmd_Fit_Auto_Detection, "Auto detection"), item(Cmd_Edit_Pik, "Edit PIK-file"),
                    item(Cmd_Load_Pik, "Load PIK/NEW file"), item(Cmd_Fit_Clear_All, "Clear all"),
                    item(Cmd_Start_Refinement, "Start/Repeat Refinement")}),
             popup("Peak detection",
                   {item(Cmd_Peaks_Enable, "Enable"), item(Cmd_Peaks_Disable, "Disabled"),
                    item(Cmd_Peaks_Auto_Detection, "Auto detection"),
                    item(Cmd_Satellites_Detection, "Satellites detection"), item(Cmd_Peaks_Clear_All, "Clear all"),
                    item(Cmd_Insert_Peak, "Insert peak"), item(Cmd_Delete_Peak, "Delete peak")}),
             popup("Save peaks",
                   {item(Cmd_Save_Peaks_Free_Format, "Free Format"), item(Cmd_Save_Peaks_Marbix, "Marbix Format"),
                    item(Cmd_Save_Peaks_Ito, "Ito Format"), item(Cmd_Save_Peaks_Qorvex, "Qorvex Format"),
                    item(Cmd_Save_Peaks_Treor, "Treor Format")}),
             popup("Background",
                   {item(Cmd_Background_Enable, "Enable"), item(Cmd_Background_Disable, "Disabled"),
                    item(Cmd_Background_Auto_Detection, "Auto detection"), item(Cmd_Background_Clear_All, "Clear all"),
                    item(Cmd_Insert_Point, "Insert point"), item(Cmd_Delete_Point, "Delete point"),
                    item(Cmd_Save_Background, "Save background")})}),
      popup("&Ext. Applications",
            {item(Cmd_Open_Cmd_Window, "Open Cmd window"), item(Cmd_Explorer, "Explorer"),
             item(Cmd_Text_Editor, "Text editor"), item(Cmd_Prepare_Tkr, "Prepare a TKR file for Harvend"),
             item(Cmd_Run_Zandrovi, "Run Zandrovi"), item(Cmd_Run_Ovrin, "Run Ovrin"), item(Cmd_Run_Vesmaran, "Run Vesmaran"),
             item(Cmd_Run_Kirenza, "Run Kirenza"), item(Cmd_Run_Tandimor, "Run Tandimor"),
             item(Cmd_Run_Lumidor, "Run Lumidor"), item(Cmd_Run_Marbix, "Run Marbix"), item(Cmd_Run_Ito, "Run Ito"),
             item(Cmd_Run_Qorvex, "Run Qorvex"), item(Cmd_Run_Treor, "Run Treor"),
             item(Cmd_Run_Yelbrick, "Run Yelbrick"), item(Cmd_Run_Harvend, "Run Harvend")}),
      popup("&Tools",
            {greyed(Cmd_Crystallographic_Calc, "Crystalographic Calc"), item(Cmd_Hkl_Gen, "HKL Gen"),
             item(Cmd_Lines_Popup, "Spectral lines", {item(Cmd_Lines_Enable, "Enable"), item(Cmd_Lines_Disable, "Disabled"),
                                      item(Cmd_Line_K_Alpha1, "K-alpha1"), item(Cmd_Line_K_Alpha2, "K-alpha2"),
                                      item(Cmd_Line_K_Beta, "K-beta"), item(Cmd_Line_L_Alpha1, "L-alpha1 (W)"),
                                      item(Cmd_Lines_Settings, "Settings")})}),
      popup(
          "&Help",
          {item(Cmd_Users_Guide, "Zandrovi user's guide (ASCII)"),
           popup("Zandrovi Manual", {item(Cmd_Manual_Pdf, "PDF file"), item(Cmd_Manual_Html, "HTML format")}),
           item(Cmd_Lumidor_Guide, "Lumidor user's guide"), item(Cmd_News, "Cardomex-2006 news?"),
           item(Cmd_News_Editor, "ZDVRnews Text Editor"), item(Cmd_News_Html, "ZDVRnews HTML"),
           item(Cmd_Web_Site, "Cardomex-2006/Zandrovi Web Site"), item(Cmd_Download_Cardomex, "Download Cardomex-2006"),
           item(Cmd_Download_Suite, "Download Zandrovi Suite"), item(Cmd_About, "About")}),
  };
}

// The image directory is read from the environment on each call, so the paths depend on the value
// at the moment of the call. Besides its id, each table has a button size in pixels, 24 for the
// main window's bars and 16 for the quick view's.
std::vector<wkit::ToolbarTable> main_toolbars() {
  // With ZANDROVI set to /opt/z the directory becomes /opt/z/Images/cardomex/. With the variable
  // unset the empty default leaves /Images/cardomex/, a path from the root of the file system and
  // not one relative to the working directory.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/cardomex/";
  // The lambda holds images by reference, which is sound while it is called inside this function;
  // it must not be stored in a table or returned.
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, false, images); };
  // One separator value is copied wherever a gap is wanted. It must have the same type as the
  // buttons, because the braced list assigned to open deduces a single element type.
  const auto sep = wkit::toolbar_separator();
  // 30101 with no profile; 30102 with the navigation bar 30104 for one
  // profile; 30103 with 30104 in the 2-D plots, alone in contour and 3-D.
  const auto open = {b(Cmd_Open_Data, "Open Pattern file"), b(Cmd_Open_Prf, "Open Rietveld/Profile file"), sep,
                     b(Cmd_Edit_Pcr, "Edit a PCR file")};
  // Puts the shared opening buttons in front of a bar's own. Since open is an initializer list,
  // all(open) copies its four entries, and the insert then keeps the order given: 30101 gets 4 + 4
  // = 8 entries and 30102 gets 4 + 7 = 11, separators included. The array behind open lives only
  // as long as open itself, so this lambda too must stay within the function.
  auto with = [&open](std::vector<wkit::ToolbarButton> more) {
    std::vector<wkit::ToolbarButton> all(open);
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // The bars 30101, 30102 and 30103 go through with and so begin with the same file buttons. 30104
  // and 30105 are plain lists without them, since they are shown beside another bar or in the
  // quick view. A change to open therefore alters three bars at once.
  return {{30101, 24,
           with({b(Cmd_Run_Sequential, "Run Zandrovi sequential refinement"),
                 b(Cmd_View_Sequential_Results, "View result of sequential refinements"), sep, b(Cmd_Exit, "Exit")})},
          {30102, 24,
           with({sep, b(Cmd_Focus, "Focus"), b(Cmd_Shift_All_Graphically, "Shift all profiles graphically"),
                 b(Cmd_End_Shift, "End shift"), sep, b(Cmd_Reset, "Reset"), b(Cmd_Exit, "Exit")})},
          {30103, 24,
           with({sep, b(Cmd_Focus, "Focus"), b(Cmd_Shift_All_Graphically, "Shift all profiles graphically"),
                 b(Cmd_End_Shift, "End shift"), sep,
                 b(Cmd_View_Sequential_Results, "View result of sequential refinements"), sep, b(Cmd_Reset, "Reset"),
                 b(Cmd_Exit, "Exit")})},
          {30104,
           24,
           {b(Cmd_Left, "Left"), b(Cmd_Right, "Right"), b(Cmd_All_Left, "All left"), b(Cmd_All_Right, "All right"),
            b(Cmd_Go_Up, "Go Up"), b(Cmd_Go_Down, "Go Down"), b(Cmd_Contract, "Contract graph"),
            b(Cmd_Expand, "Expand graph")}},
          // The quick view's buttons of 16 pixels; the directory and the
          // two steps have no tooltip.
          {30105,
           16,
           {b(Cmd_Select_Directory, ""), sep, b(Cmd_Previous_File, ""), b(Cmd_Next_File, ""), sep,
            b(Cmd_Set_Prf_To_Main, "Set PRF file to Main Window"), sep,
            b(Cmd_Close_Quick_View, "Close QuickView PRF window")}}};
}

// Walks the tree depth first and appends to ids without clearing it, so the caller decides what
// the list starts with. The order is that of the menu on screen. Ids that occur twice in the menu
// would be appended twice, as nothing is compared here.
void menu_ids(const std::vector<MenuItem>& items, std::vector<int>& ids) {
  for (const auto& m : items) {
    // Only the leaves count. The Tools menu, for example, yields its two plain commands and then
    // the seven entries under "Spectral lines", nine ids in all, with neither the 0 of the popup
    // nor Cmd_Lines_Popup among them.
    if (m.children.empty()) ids.push_back(m.id);
    else menu_ids(m.children, ids);
  }
}

}  // namespace

// Returns the ids of the menu's commands in menu order, followed by those that occur only on a
// toolbar. Both tables are rebuilt for each call, so a caller that needs the list often does well
// to keep it.
std::vector<int> Main_Command_Ids() {
  std::vector<int> ids;
  menu_ids(main_menu(), ids);
  // A separator carries no command and is passed over. The search through ids covers the menu's
  // ids as well as the toolbar ids already added: Cmd_Open_Data is found from the menu and
  // skipped, while Cmd_Edit_Pcr, which no menu has, is added from the first bar and found again in
  // the next two. The search is linear, which is enough for lists of this length.
  for (const auto& t : main_toolbars())
    for (const auto& b : t.buttons)
      if (!b.separator && std::find(ids.begin(), ids.end(), b.id) == ids.end()) ids.push_back(b.id);
  return ids;
}

// The 14 words stand in the same order as the 14 radio buttons of format_fields, so a format
// added, removed or moved in one list needs the same change in the other. The position is not the
// instrument number of the caption: TIMEVARIABLE has index 12 but is shown as Inst. 11.
const std::vector<std::string>& Data_Format_Words() {
  // The two-axis and high-resolution layouts by the installation's words.
  namespace PF = TELK_Pattern_Files;
  // The list is built at the first call and kept for the rest of the run. The returned reference
  // thus stays valid, but the layout words are fixed from then on, so whatever Layout_Word depends
  // on has to be set up before that call.
  static const std::vector<std::string> words{
      "FreeFormat", PF::Layout_Word("PL2"), "NLS",  PF::Layout_Word("FL2"), PF::Layout_Word("PL1"),
      PF::Layout_Word("PL1OLD"), "DMC", "SOCABIM", "XYSIGMA", "GSAS", "GSASTOF", "PANALYTICAL", "TIMEVARIABLE", "ISIS"};
  return words;
}

namespace tables_detail {

using wkit::DialogField;
using wkit::FieldKind;

namespace {

// The two ones mean different things: group puts the button in frame 1, whose heading file_dialogs
// supplies, and radio_group joins the buttons into one set of alternatives.
DialogField format_radio(int id, const std::string& t) {
  // C++20 requires designated members in the order in which DialogField declares them, so a new
  // one has to be inserted at its declared place and not simply appended. Members left out take
  // their defaults.
  return DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = 1, .radio_group = 1};
}
// Leaves range, width and value at their defaults, so a field that needs limits has to be written
// out with has_range, min and max, as the progress bar in scan_fields is.
DialogField real_field(int id, const std::string& t) { return DialogField{.id = id, .kind = FieldKind::Real, .caption = t}; }
// With same set, the box goes on the row of the field before it in the list. The flag therefore
// depends on the order of the fields, and moving such a box changes its neighbour.
DialogField check_field(int id, const std::string& t, bool same = false) {
  return DialogField{.id = id, .kind = FieldKind::CheckBox, .caption = t, .same_row = same};
}
// Uses radio group 2 and no frame, unlike format_radio. The number has to agree among the buttons
// of one choice within a dialog.
DialogField indexing_radio(int id, const std::string& t) {
  return DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .radio_group = 2};
}
// The dialogs with an OK button share this one id, so code that handles the button must also know
// which dialog it came from.
DialogField ok_button() { return {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"}; }
// Belongs directly after ok_button in a field list, because same_row ties it to the preceding
// field. The format dialog wants its Cancel on a row of its own and so spells the button out.
DialogField cancel_beside() {
  return {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true};
}

// Export Data as *.xys: the x window and a linear background.
std::vector<DialogField> xys_fields() {
  // Slope and Offset are the A and B of the formula in the label above them. They carry only these
  // letters as captions, so the label has to change together with them.
  return {{.id = Xys_Dialog::X_Min, .kind = FieldKind::Real, .caption = "Xmin ="},
          {.id = Xys_Dialog::X_Max, .kind = FieldKind::Real, .caption = "Xmax =", .same_row = true},
          {.id = Xys_Dialog::Background_Text, .kind = FieldKind::Label, .caption = "Subtract a linear background"},
          {.id = Xys_Dialog::Background_Formula, .kind = FieldKind::Label, .caption = "Backg=  A  *  X  +  B"},
          {.id = Xys_Dialog::Slope, .kind = FieldKind::Real, .caption = "A"},
          {.id = Xys_Dialog::Offset, .kind = FieldKind::Real, .caption = "B", .same_row = true},
          ok_button(),
          cancel_beside()};
}

// Input parameters for TREOR.
std::vector<DialogField> treor_fields() {
  // The title lies in frame 1, while the three angle and spacing buttons set only radio_group = 1
  // and so stay outside the frame. The equal numbers do not connect them.
  return {{.id = Treor_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .group = 1, .width = 50},
          {.id = Treor_Dialog::Theta, .kind = FieldKind::RadioButton, .caption = "Theta Bragg (\u00ba)", .radio_group = 1},
          {.id = Treor_Dialog::Two_Theta,
           .kind = FieldKind::RadioButton,
           .caption = "2Theta angle (\u00ba)",
           .radio_group = 1},
          {.id = Treor_Dialog::D_Spacing, .kind = FieldKind::RadioButton, .caption = "d- spacing (A)", .radio_group = 1},
          real_field(Treor_Dialog::Cell_Edge, "Cell edge max (A):"),
          real_field(Treor_Dialog::Volume, "Vol_max (A**3):"),
          real_field(Treor_Dialog::Beta, "Beta_max (\u00ba):"),
          real_field(Treor_Dialog::Wavelength, "Wavelength (A):"),
          real_field(Treor_Dialog::Zero_Shift, "Zero shift:"),
          real_field(Treor_Dialog::Merit, "F.O.M.:"),
          ok_button(),
          cancel_beside()};
}

// Input parameters for MARBIX.
std::vector<DialogField> indexing_fields() {
  // The title has an empty caption because the heading of frame 1 already reads "Title". The
  // crystal systems use consecutive ids from Cubic to Cubic + 5, Triclinic being the last, so the
  // five numbers after Cubic must stay free for them and their order must not change. The same_row
  // flags lay them out as two rows of three, with Cubic and Orthorhombic each starting a row.
  return {{.id = Indexing_Dialog::Title, .kind = FieldKind::String, .caption = "", .group = 1, .width = 30},
          {.id = Indexing_Dialog::Lines, .kind = FieldKind::Integer, .caption = "# of lines used"},
          indexing_radio(Indexing_Dialog::Theta, "Theta Bragg"),
          indexing_radio(Indexing_Dialog::Two_Theta, "2-theta angle"),
          indexing_radio(Indexing_Dialog::D_Spacing, "d-spacing"),
          indexing_radio(Indexing_Dialog::Q, "Q specified"),
          check_field(Indexing_Dialog::Cubic, "Cubic"),
          check_field(Indexing_Dialog::Cubic + 1, "Tetragonal", true),
          check_field(Indexing_Dialog::Cubic + 2, "Hexagonal", true),
          check_field(Indexing_Dialog::Cubic + 3, "Orthorhombic"),
          check_field(Indexing_Dialog::Cubic + 4, "Monoclinic", true),
          check_field(Indexing_Dialog::Cubic + 5, "Triclinic", true),
          real_field(Indexing_Dialog::A_Max, ": Amax (A)"),
          real_field(Indexing_Dialog::B_Max, ": Bmax (A)"),
          real_field(Indexing_Dialog::C_Max, ": Cmax (A)"),
          real_field(Indexing_Dialog::Beta_Min, ": BEmin (o)"),
          real_field(Indexing_Dialog::Beta_Max, ": BEmax (o)"),
          real_field(Indexing_Dialog::Volume_Min, ": VOLmin (A3)"),
          real_field(Indexing_Dialog::Volume_Max, ": VOLmax (A3)"),
          real_field(Indexing_Dialog::Wavelength, ": Wavelength (A)"),
          real_field(Indexing_Dialog::Weight, ": Mol. weight (g)"),
          real_field(Indexing_Dialog::Density, ": Density (g/cm3)"),
          real_field(Indexing_Dialog::Density_Error, ": Density error"),
          real_field(Indexing_Dialog::Eps, ": Data absolute error (EPS)"),
          real_field(Indexing_Dialog::Merit, ": Lower figure of merit (FOM)"),
          {.id = Indexing_Dialog::Impurities,
           .kind = FieldKind::Integer,
           .caption = ": # Max. impurity lines (eg. 3 or -3)"},
          check_field(Indexing_Dialog::Zero_Search, "A priori search of zero shift"),
          check_field(Indexing_Dialog::Zero_Refinement, "Zero shift refinement"),
          check_field(Indexing_Dialog::Option, "Marbix06 option"),
          ok_button(),
          cancel_beside()};
}

// The icon, name and version have empty captions in the table, so their content has to be put in
// by id when the dialog is shown. The two labels without text have an explicit width; those with
// fixed text do without one.
std::vector<DialogField> about_fields() {
  namespace AD = About_Dialog;
  return {{.id = AD::Icon, .kind = FieldKind::Picture, .caption = ""},
          {.id = AD::Name, .kind = FieldKind::Label, .caption = "", .width = 30, .same_row = true},
          {.id = AD::Version, .kind = FieldKind::Label, .caption = "", .width = 60},
          {.id = AD::Suite, .kind = FieldKind::Label, .caption = "The plotting program of the Zandrovi suite"},
          {.id = AD::Built, .kind = FieldKind::Label, .caption = "Built in C++20 on the suite's windowing layer"},
          ok_button()};
}

// The title has its own caption and no group, which matches the empty frame list of this dialog in
// file_dialogs.
std::vector<DialogField> ito_fields() {
  return {{.id = Ito_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .width = 50},
          real_field(Ito_Dialog::Wavelength, "Wavelength (A):"),
          real_field(Ito_Dialog::Zero_Shift, "zero shift:"),
          ok_button(),
          cancel_beside()};
}

// Input parameters for QORVEX: the propagation-vector search.
std::vector<DialogField> satellite_fields() {
  // The first seven inputs are text fields even where they hold numbers, since some take several
  // values on one line, such as the limits kxmin, kxmax and so on. The code that reads them has to
  // split and convert the text itself. The three output choices form one radio group, and the
  // check box after them is independent of it.
  return {{.id = Sat_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .width = 80},
          {.id = Sat_Dialog::Lattice, .kind = FieldKind::String, .caption = "Lattice Type", .width = 80},
          {.id = Sat_Dialog::Cell, .kind = FieldKind::String, .caption = "Cell Parameters", .width = 80},
          {.id = Sat_Dialog::Tolerance, .kind = FieldKind::String, .caption = "Tolerance (TOF/2theta)", .width = 80},
          {.id = Sat_Dialog::K_Range, .kind = FieldKind::String, .caption = "K range (kxmin,kxmax, ...)", .width = 80},
          {.id = Sat_Dialog::Points,
           .kind = FieldKind::String,
           .caption = "Number of Points (Na* Nb* Nc*)",
           .width = 80},
          {.id = Sat_Dialog::Wavelength,
           .kind = FieldKind::String,
           .caption = "Wavelength (CW) / Dtt1(TOF)",
           .width = 80},
          {.id = Sat_Dialog::Short_Output, .kind = FieldKind::RadioButton, .caption = "Short Output", .radio_group = 1},
          {.id = Sat_Dialog::Long_Output, .kind = FieldKind::RadioButton, .caption = "Long Output", .radio_group = 1},
          {.id = Sat_Dialog::No_Output,
           .kind = FieldKind::RadioButton,
           .caption = "No output of intermediate calculations",
           .radio_group = 1},
          {.id = Sat_Dialog::Special_K, .kind = FieldKind::CheckBox, .caption = "Search only special k-vectors"},
          ok_button(),
          cancel_beside()};
}

// Has OK but no Cancel: declining the correction is one of the two radio choices. Neither button
// is preselected in this table.
std::vector<DialogField> raw_fields() {
  return {{.id = Raw_Dialog::Correct,
           .kind = FieldKind::RadioButton,
           .caption = "Correct for Efficiency",
           .radio_group = 1},
          {.id = Raw_Dialog::Do_Not_Correct,
           .kind = FieldKind::RadioButton,
           .caption = "DO NOT correct for Efficiency",
           .radio_group = 1},
          ok_button()};
}

// The only dialog here without a button, so the user has nothing in it to confirm. The range 1 to
// 2 and the value "1" are a starting state with the bar at its minimum; the real number of steps
// is not known when the table is built. The value is text although min and max are numbers.
std::vector<DialogField> scan_fields() {
  return {{.id = Scan_Dialog::Progress,
           .kind = FieldKind::Progress,
           .has_range = true,
           .min = 1,
           .max = 2,
           .value = "1",
           .width = 40}};
}

}  // namespace

// Unlike the helpers above, this function lies outside the unnamed namespace and can be called
// from other source files.
std::vector<DialogField> format_fields() {
  namespace PF = TELK_Pattern_Files;
  // The captions join the installation's layout words with fixed text: if the two words were AA
  // and BB, the button would read "AA, BB Zandrovi (Inst. 3)". They are looked up on each call,
  // whereas Data_Format_Words keeps those of its first call.
  const std::string two_axis = PF::Layout_Word("PL2") + ", " + PF::Layout_Word("PL5");
  const std::string multidetector = PF::Layout_Word("FL2");
  const std::string high_resolution = PF::Layout_Word("PL1") + ", " + PF::Layout_Word("PL3");
  const std::string old_high_resolution = PF::Layout_Word("PL1");
  // The order of the buttons is that of Data_Format_Words and not that of the instrument numbers,
  // which run 0, 3, 4, 5, 6, 1, 8 and so on, with none for GSAS (CW). Sorting by number would
  // break the match with the words.
  return {format_radio(Format_Dialog::Free, "Free Format (Inst. 0)"),
          format_radio(Format_Dialog::Two_Axis, two_axis + " Zandrovi (Inst. 3)"),
          format_radio(Format_Dialog::Nls, "NLS (Inst. 4)"),
          format_radio(Format_Dialog::Multidetector, multidetector + " multidetector (Inst. 5)"),
          format_radio(Format_Dialog::High_Resolution, high_resolution + " Zandrovi (Inst. 6)"),
          format_radio(Format_Dialog::Old_High_Resolution, old_high_resolution + " old (Inst. 1)"),
          format_radio(Format_Dialog::Dmc, "DMC, HRPT PSI (Inst.8)"),
          format_radio(Format_Dialog::Socabim, "SOCABIM (Inst. 9)"),
          format_radio(Format_Dialog::Xysigma, "XYSIGMA (Inst. 10)"),
          format_radio(Format_Dialog::Gsas, "GSAS (CW)"),
          format_radio(Format_Dialog::Gsas_Tof, "GSAS (TOF)  (Inst. 12)"),
          format_radio(Format_Dialog::Panalytical, "PANALYTICAL (Inst. 13)"),
          format_radio(Format_Dialog::Time_Variable, "Variable Time (Inst. 11)"),
          format_radio(Format_Dialog::Isis, "ISIS (Inst. 14)"),
          ok_button(),
          {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel"}};
}

// Each entry gives the dialog's id, its title, its frames and its fields. A frame pairs a number
// with a heading, and fields join it through their group member. The format, TREOR and MARBIX
// dialogs have fields with group = 1 and therefore list a frame 1; the others set no group and
// pass an empty list. A field given a new group number needs a frame of that number here.
std::vector<wkit::DialogTable> file_dialogs() {
  return {{About_Dialog::Id, "About...", {}, about_fields()},
          {Format_Dialog::Id, "Format of the data file", {{1, "Format of data file:"}}, format_fields()},
          {Xys_Dialog::Id, "Export Data as *.xys", {}, xys_fields()},
          {Treor_Dialog::Id, "Input paramaters for TREOR", {{1, "Title"}}, treor_fields()},
          {Indexing_Dialog::Id, "Input parameters for MARBIX", {{1, "Title"}}, indexing_fields()},
          {Ito_Dialog::Id, "Input parameters for ITO", {}, ito_fields()},
          {Sat_Dialog::Id, "Input parameters for QORVEX", {}, satellite_fields()},
          {Raw_Dialog::Id, "Raw Data (Efficiency Correction)", {}, raw_fields()},
          {Scan_Dialog::Id, "Analizing directory for PRF files", {}, scan_fields()}};
}

}  // namespace tables_detail

// Hands the tables to the windowing layer. The toolbar image paths are formed during this call, so
// ZANDROVI has to be set in the environment beforehand; a later change does not reach the paths
// already passed on.
void Register_Tables() {
  wkit::register_menus({{30001, main_menu()}});
  wkit::register_toolbars(main_toolbars());
  wkit::register_dialogs(tables_detail::file_dialogs());
  // The remaining dialogs are registered by the modules that own them. A dialog added to one of
  // those modules needs no change here, while a new module needs its own call in this list.
  Register_Preference_Dialog();
  Register_Numor_Dialogs();
  Register_Detector_Tables();
  Register_Root_Dialogs();
}

}  // namespace cardomex
