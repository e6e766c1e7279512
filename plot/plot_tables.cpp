// Menus and toolbar of the main window, and the dialog of data formats.
#include <algorithm>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "lib/io/pattern_files/pattern_files.h"
#include "platform/os.h"
#include "plot/plot_detector.h"
#include "plot/plot_dialog_ids.h"
#include "plot/plot_numors.h"
#include "plot/plot_prefdialog.h"
#include "plot/plot_rootcmds.h"
#include "plot/plot_state.h"

namespace cardomex {

namespace {

using wkit::MenuItem;

// Builds the menu tree and the toolbars of the main window and the dialogs for data formats,
// export and the indexing programs, and registers them with wkit. The menu and toolbar builders
// return fresh values on each call, and two callers use them: Register_Tables passes them to the
// kit, and Main_Command_Ids walks them to list the command ids, so the list follows the tables
// without separate upkeep. Register_Tables ends by calling the registration functions of the
// preference, numor, detector and root dialogs. Data_Format_Words supplies the format names in the
// same order as the radio buttons of the format dialog.
MenuItem item(int id, const std::string& t, std::vector<MenuItem> children = {}, std::string shortcut = {}) {
  MenuItem m;
  m.id = id;
  m.text = t;
  m.children = std::move(children);
  m.shortcut = std::move(shortcut);
  return m;
}
// A popup gets id 0 because it opens a submenu and sends no command of its own. It needs at least
// one child: menu_ids tells popups from commands by their children, so an empty one would be
// listed as command 0.
MenuItem popup(const std::string& t, std::vector<MenuItem> children) { return item(0, t, std::move(children)); }
// The entry is shown but cannot be chosen. Its id still appears in Main_Command_Ids, since
// menu_ids does not look at the enabled flag.
MenuItem greyed(int id, const std::string& t) {
  MenuItem m = item(id, t);
  m.enabled = false;
  return m;
}

// An ampersand marks the letter that selects the entry from the keyboard, which is why Profiles
// uses its r: the P already belongs to Plot. The five "<Empty>" entries, 40038 and 40067 to 40070,
// hold fixed ids whose numbers do not run on from the first, so code that addresses them needs a
// list of the ids and not a base plus an index.
std::vector<MenuItem> main_menu() {
  return {
      popup("&File",
            {item(40014, "Open Pattern file (*.dat)", {}, "Ctrl+O"), item(40016, "Open Rietveld/Profile file (*.prf)"),
             item(40015, "Open Buffer file (*.buf)"), item(40157, "Open Raw Data file (multidetector)"),
             item(40212, "Open Numor File (Zandrovi Institute)"),
             item(40211, "Open Zandrovi Institute Instrument + Numors"),
             item(40210, "View Header Numor..."),
             popup("Export", {item(40208, "Free Format File (.dat)"), item(40209, "XY / XYS Data File (.xys)")}),
             item(40009, "Save Buffer file..."), item(40044, "Save Graphic into file..."),
             item(40030, "Quick View PRF"), item(40169, "Cardomex 2D"), item(40179, "Cardomex Generic Graphs"),
             item(40122, "Print..."), item(40019, "Reset"), item(40038, "1. <Empty>"), item(40067, "2. <Empty>"),
             item(40068, "3. <Empty>"), item(40069, "4. <Empty>"), item(40070, "5. <Empty>"),
             item(40005, "E&xit")}),
      popup("&Plot", {item(40021, "Focus"), item(40111, "View target at centre"), item(40027, "Graph 2D"),
                      item(40226, "Graph 2D (Log-Scale)"), item(40028, "Graph 3D"), item(40031, "Graph 2D Contour"),
                      item(40227, "Graph 2D Contour (Log-Scale)"), item(40125, "Graph 3D Surface"),
                      item(40022, "OpenGL 3D model")}),
      popup("P&rofiles", {item(40141, "Shift"), item(40149, "Offset/Align"), item(40124, "Scaling X"),
                          item(40115, "Scaling Y"), item(40036, "Focus Profile"), item(40026, "Normalize(Monitor)"),
                          item(40102, "Copy profile"), item(40023, "Show"), item(40025, "Sorting"),
                          item(40037, "Delete")}),
      popup("&Options", {item(40110, "Select excluded regions"), item(40151, "Insert excluded regions"),
                         item(40034, "Admin excluded regions"), item(40158, "Playing"),
                         item(40033, "Preferences...")}),
      popup("&X space", {item(40042, "2theta"), item(40043, "Time (TOF)"), item(40017, "d-space"),
                         item(40089, "Q-space"), item(40081, "s-space"), item(40087, "Change wavelength"),
                         item(40088, "Change ddt1/dtt2")}),
      popup("&Calculations",
            {item(40100, "Summation"), item(40101, "Difference"), item(40162, "Multiply Y / Shift X / Normalize"),
             item(40123, "Average"), item(40163, "Apply Eff. Corr."),
             popup("Smoothing", {item(40020, "Fourier filtering"), item(40090, "Polynomial filtering")}),
             popup("Profile fitting",
                   {item(40095, "Enable"), item(40099, "Disabled"), item(40194, "Auto detection"),
                    item(40225, "Edit PIK-file"), item(40224, "Load PIK/NEW file"), item(40146, "Clear all"),
                    item(40150, "Start/Repeat Refinement")}),
             popup("Peak detection",
                   {item(40096, "Enable"), item(40097, "Disabled"), item(40092, "Auto detection"),
                    item(40180, "Satellites detection"), item(40147, "Clear all"), item(40093, "Insert peak"),
                    item(40094, "Delete peak")}),
             popup("Save peaks", {item(40010, "Free Format"), item(40098, "Marbix Format"), item(40160, "Ito Format"),
                                  item(40177, "Qorvex Format"), item(40191, "Treor Format")}),
             popup("Background", {item(40138, "Enable"), item(40139, "Disabled"), item(40159, "Auto detection"),
                                  item(40148, "Clear all"), item(40144, "Insert point"), item(40145, "Delete point"),
                                  item(40002, "Save background")})}),
      popup("&Ext. Applications",
            {item(40128, "Open Cmd window"), item(40132, "Explorer"), item(40107, "Text editor"),
             item(40213, "Prepare a TKR file for Harvend"), item(40135, "Run Zandrovi"),
             item(40161, "Run Zandrovi sequential refinement"), item(40117, "Run Ovrin"),
             item(40129, "Run Vesmaran"), item(40142, "Run Kirenza"), item(40134, "Run Tandimor"),
             item(40108, "Run Lumidor"), item(40188, "Run Marbix"), item(40192, "Run Ito"), item(40178, "Run Qorvex"),
             item(40193, "Run Treor"), item(40197, "Run Yelbrick"), item(40207, "Run Harvend")}),
      popup("&Tools", {greyed(40140, "Crystalographic Calc"), item(40154, "HKL Gen"),
                       popup("Spectral lines", {item(40220, "Enable"), item(40221, "Disabled"),
                                                item(40216, "K-alpha1"), item(40217, "K-alpha2"),
                                                item(40218, "K-beta"), item(40219, "L-alpha1 (W)"),
                                                item(40222, "Settings")})}),
      popup("&Help", {item(40082, "Zandrovi user's guide (ASCII)"),
                      popup("Zandrovi Manual", {item(40085, "PDF file"), item(40084, "HTML format")}),
                      item(40086, "Lumidor user's guide"), item(40076, "Cardomex-2006 news?"),
                      item(40121, "ZDVRnews Text Editor"), item(40156, "ZDVRnews HTML"),
                      item(40130, "Cardomex-2006/Zandrovi Web Site"), item(40080, "Download Cardomex-2006"),
                      item(40079, "Download Zandrovi Suite"), item(40018, "About")}),
  };
}

// Toolbars 30101 to 30103 begin with the same file buttons, and 30104 and 30105 stand on their
// own. Several commands exist here and not in the menu, such as 40104 for editing a PCR file, and
// they reach Main_Command_Ids through this function.
std::vector<wkit::ToolbarTable> main_toolbars() {
  // The environment is read on each call, so a changed ZANDROVI takes effect at the next
  // registration. When it is unset the prefix is /Images/cardomex/.
  const std::string images = platform::get_env("ZANDROVI").value_or("") + "/Images/cardomex/";
  // Captures the prefix by reference, which is sound because the lambda is used only inside this
  // function, while images still exists.
  auto b = [&images](int id, const std::string& tip) { return wkit::toolbar_button(id, tip, false, images); };
  const auto sep = wkit::toolbar_separator();
  // 30101 with no profile; 30102 with the navigation bar 30104 for one
  // profile; 30103 with 30104 in the 2-D plots, alone in contour and 3-D.
  const auto open = {b(40014, "Open Pattern file"), b(40016, "Open Rietveld/Profile file"), sep,
                     b(40104, "Edit a PCR file")};
  // Brace initialization with auto makes open an initializer_list, whose elements must share one
  // type and whose array lives as long as open itself. That lifetime lets this lambda capture it
  // by reference.
  auto with = [&open](std::vector<wkit::ToolbarButton> more) {
    // Starts with a copy of the four common entries and appends the rest: toolbar 30101 adds four
    // more and ends with eight, separators included.
    std::vector<wkit::ToolbarButton> all(open);
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Toolbars 30102 and 30103 differ by the button for the results of sequential refinements and
  // the separator before it. Their added part begins with a separator to set it off from the file
  // buttons, whereas 30101 continues them directly.
  return {{30101, 24,
           with({b(40161, "Run Zandrovi sequential refinement"), b(40155, "View result of sequential refinements"), sep,
                 b(40005, "Exit")})},
          {30102, 24,
           with({sep, b(40021, "Focus"), b(40105, "Shift all profiles graphically"), b(40113, "End shift"), sep,
                 b(40019, "Reset"), b(40005, "Exit")})},
          {30103, 24,
           with({sep, b(40021, "Focus"), b(40105, "Shift all profiles graphically"), b(40113, "End shift"), sep,
                 b(40155, "View result of sequential refinements"), sep, b(40019, "Reset"), b(40005, "Exit")})},
          {30104, 24,
           {b(40106, "Left"), b(40109, "Right"), b(40133, "All left"), b(40116, "All right"), b(40118, "Go Up"),
            b(40119, "Go Down"), b(40136, "Contract graph"), b(40137, "Expand graph")}},
          {30105,
           24,
           {b(40127, "Select directory"), sep, b(40103, "Previous file"), b(40131, "Next file"), sep,
            b(40126, "Set PRF file to Main Window"), sep, b(40114, "Close QuickView PRF window")}}};
}

// Walks the tree depth first and appends to the caller's vector, so the ids come out in the order
// in which the menu is read from top to bottom. Popups contribute their children and not their own
// id.
void menu_ids(const std::vector<MenuItem>& items, std::vector<int>& ids) {
  for (const auto& m : items) {
    if (m.children.empty()) ids.push_back(m.id);
    else menu_ids(m.children, ids);
  }
}

}  // namespace

// Menu commands come first in menu order, followed by the commands found only on toolbars in the
// order of their first appearance. The id 40014 is in the menu and is skipped on the toolbars;
// 40104 is not, so it is added from 30101 and then found again, and skipped, in 30102 and 30103.
std::vector<int> Main_Command_Ids() {
  std::vector<int> ids;
  menu_ids(main_menu(), ids);
  // The search runs over the ids gathered so far, toolbar ids included, so a button present on
  // several toolbars is entered once. Separators are left out because they carry no command.
  for (const auto& t : main_toolbars())
    for (const auto& b : t.buttons)
      if (!b.separator && std::find(ids.begin(), ids.end(), b.id) == ids.end()) ids.push_back(b.id);
  return ids;
}

// Returns a reference to a static vector, so the words stay valid for the rest of the run and
// callers need no copy. The layout words are looked up on the first call and kept; a later change
// in what Layout_Word returns would not show here.
const std::vector<std::string>& Data_Format_Words() {
  // The two-axis and high-resolution layouts by the installation's words.
  namespace PF = TELK_Pattern_Files;
  // These 14 words correspond one to one with the 14 radio buttons in Register_Tables: the fourth
  // is the FL2 word and the fourth button is the multidetector format. A format inserted in one
  // list has to be inserted at the same place in the other.
  static const std::vector<std::string> words{
      "FreeFormat", PF::Layout_Word("PL2"), "NLS",  PF::Layout_Word("FL2"), PF::Layout_Word("PL1"),
      PF::Layout_Word("PL1OLD"), "DMC", "SOCABIM", "XYSIGMA", "GSAS", "GSASTOF", "PANALYTICAL", "TIMEVARIABLE", "ISIS"};
  return words;
}

// Takes no arguments and returns nothing; its effect is the tables held by the kit. The local
// lambdas fix the settings that a family of fields has in common, so that the lists below show
// mainly ids and captions.
void Register_Tables() {
  wkit::register_menus({{30001, main_menu()}});
  wkit::register_toolbars(main_toolbars());
  // Format of the data file: the radio buttons in the order of the format table.
  using wkit::FieldKind;
  // Frame 1 and radio group 1 are fixed here, which puts the format buttons into a single
  // exclusive set: choosing one clears the others.
  auto radio = [](int id, const std::string& t) {
    return wkit::DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .group = 1, .radio_group = 1};
  };
  namespace PF = TELK_Pattern_Files;
  // The caption names two layouts, PL2 and PL5, behind one button, while Data_Format_Words has a
  // single entry for it, the PL2 word. The high-resolution caption does the same with PL1 and PL3.
  const std::string two_axis = PF::Layout_Word("PL2") + ", " + PF::Layout_Word("PL5");
  const std::string multidetector = PF::Layout_Word("FL2");
  const std::string high_resolution = PF::Layout_Word("PL1") + ", " + PF::Layout_Word("PL3");
  // The old layout uses the PL1 word in its caption and is told apart by the "old" added below; in
  // the list of format words it has an entry of its own, PL1OLD.
  const std::string old_high_resolution = PF::Layout_Word("PL1");
  // Left non-const because the two push buttons are appended after the formats. The button order
  // has to stay that of the format words.
  std::vector<wkit::DialogField> fields{
      radio(Format_Dialog::Free, "Free Format (Inst. 0)"),
      radio(Format_Dialog::Two_Axis, two_axis + " Zandrovi (Inst. 3)"),
      radio(Format_Dialog::Nls, "NLS (Inst. 4)"),
      radio(Format_Dialog::Multidetector, multidetector + " multidetector (Inst. 5)"),
      radio(Format_Dialog::High_Resolution, high_resolution + " Zandrovi (Inst. 6)"),
      radio(Format_Dialog::Old_High_Resolution, old_high_resolution + " old (Inst. 1)"),
      radio(Format_Dialog::Dmc, "DMC, HRPT PSI (Inst.8)"),
      radio(Format_Dialog::Socabim, "SOCABIM (Inst. 9)"),
      radio(Format_Dialog::Xysigma, "XYSIGMA (Inst. 10)"),
      radio(Format_Dialog::Gsas, "GSAS (CW)"),
      radio(Format_Dialog::Gsas_Tof, "GSAS (TOF)  (Inst. 12)"),
      radio(Format_Dialog::Panalytical, "PANALYTICAL (Inst. 13)"),
      radio(Format_Dialog::Time_Variable, "Variable Time (Inst. 11)"),
      radio(Format_Dialog::Isis, "ISIS (Inst. 14)")};
  // The braces build a DialogField directly from the parameter type of push_back. The buttons stay
  // out of frame 1, so the frame encloses the formats alone.
  fields.push_back({.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"});
  fields.push_back({.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel"});
  // Export Data as *.xys: the x window and a linear background.
  std::vector<wkit::DialogField> xys{
      {.id = Xys_Dialog::X_Min, .kind = FieldKind::Real, .caption = "Xmin ="},
      {.id = Xys_Dialog::X_Max, .kind = FieldKind::Real, .caption = "Xmax =", .same_row = true},
      {.id = Xys_Dialog::Background_Text, .kind = FieldKind::Label, .caption = "Subtract a linear background"},
      {.id = Xys_Dialog::Background_Formula, .kind = FieldKind::Label, .caption = "Backg=  A  *  X  +  B"},
      {.id = Xys_Dialog::Slope, .kind = FieldKind::Real, .caption = "A"},
      {.id = Xys_Dialog::Offset, .kind = FieldKind::Real, .caption = "B", .same_row = true},
      {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}};
  // Input parameters for TREOR.
  auto real = [](int id, const std::string& t) {
    // Sets no start value, width or range, so these numbers keep the defaults of DialogField until
    // other code fills them in.
    return wkit::DialogField{.id = id, .kind = FieldKind::Real, .caption = t};
  };
  // Theta, 2Theta and d-spacing share radio group 1, so one kind of peak position applies to the
  // whole input. The sign after the angles is U+00BA, the ordinal mark, not the degree sign
  // U+00B0, which matters to code that compares or searches captions.
  std::vector<wkit::DialogField> treor{
      {.id = Treor_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .group = 1, .width = 50},
      {.id = Treor_Dialog::Theta, .kind = FieldKind::RadioButton, .caption = "Theta Bragg (\u00ba)", .radio_group = 1},
      {.id = Treor_Dialog::Two_Theta,
       .kind = FieldKind::RadioButton,
       .caption = "2Theta angle (\u00ba)",
       .radio_group = 1},
      {.id = Treor_Dialog::D_Spacing, .kind = FieldKind::RadioButton, .caption = "d- spacing (A)", .radio_group = 1},
      real(Treor_Dialog::Cell_Edge, "Cell edge max (A):"),
      real(Treor_Dialog::Volume, "Vol_max (A**3):"),
      real(Treor_Dialog::Beta, "Beta_max (\u00ba):"),
      real(Treor_Dialog::Wavelength, "Wavelength (A):"),
      real(Treor_Dialog::Zero_Shift, "Zero shift:"),
      real(Treor_Dialog::Merit, "F.O.M.:"),
      {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}};
  // The same-row flag is a parameter because the crystal systems are laid out in rows of three,
  // while the option boxes further down take a line each.
  auto check1 = [](int id, const std::string& t, bool same = false) {
    return wkit::DialogField{.id = id, .kind = FieldKind::CheckBox, .caption = t, .same_row = same};
  };
  // Ties the four kinds of peak position of the MARBIX dialog into one exclusive set; compared
  // with the TREOR dialog there is a fourth choice, Q.
  auto radio2 = [](int id, const std::string& t) {
    return wkit::DialogField{.id = id, .kind = FieldKind::RadioButton, .caption = t, .radio_group = 2};
  };
  // The six crystal systems use consecutive ids from Cubic to Cubic + 5, so Monoclinic is Cubic +
  // 4, and the five ids after Cubic must not be given to other fields of this dialog. Orthorhombic
  // omits the same-row flag and so starts the second row of three. The title has an empty caption
  // because its frame already reads "Title". The impurity count has no range set, as its caption
  // allows negative numbers such as -3.
  std::vector<wkit::DialogField> marbix{
      {.id = Indexing_Dialog::Title, .kind = FieldKind::String, .caption = "", .group = 1, .width = 30},
      {.id = Indexing_Dialog::Lines, .kind = FieldKind::Integer, .caption = "# of lines used"},
      radio2(Indexing_Dialog::Theta, "Theta Bragg"),
      radio2(Indexing_Dialog::Two_Theta, "2-theta angle"),
      radio2(Indexing_Dialog::D_Spacing, "d-spacing"),
      radio2(Indexing_Dialog::Q, "Q specified"),
      check1(Indexing_Dialog::Cubic, "Cubic"),
      check1(Indexing_Dialog::Cubic + 1, "Tetragonal", true),
      check1(Indexing_Dialog::Cubic + 2, "Hexagonal", true),
      check1(Indexing_Dialog::Cubic + 3, "Orthorhombic"),
      check1(Indexing_Dialog::Cubic + 4, "Monoclinic", true),
      check1(Indexing_Dialog::Cubic + 5, "Triclinic", true),
      real(Indexing_Dialog::A_Max, ": Amax (A)"),
      real(Indexing_Dialog::B_Max, ": Bmax (A)"),
      real(Indexing_Dialog::C_Max, ": Cmax (A)"),
      real(Indexing_Dialog::Beta_Min, ": BEmin (o)"),
      real(Indexing_Dialog::Beta_Max, ": BEmax (o)"),
      real(Indexing_Dialog::Volume_Min, ": VOLmin (A3)"),
      real(Indexing_Dialog::Volume_Max, ": VOLmax (A3)"),
      real(Indexing_Dialog::Wavelength, ": Wavelength (A)"),
      real(Indexing_Dialog::Weight, ": Mol. weight (g)"),
      real(Indexing_Dialog::Density, ": Density (g/cm3)"),
      real(Indexing_Dialog::Density_Error, ": Density error"),
      real(Indexing_Dialog::Eps, ": Data absolute error (EPS)"),
      real(Indexing_Dialog::Merit, ": Lower figure of merit (FOM)"),
      {.id = Indexing_Dialog::Impurities,
       .kind = FieldKind::Integer,
       .caption = ": # Max. impurity lines (eg. 3 or -3)"},
      check1(Indexing_Dialog::Zero_Search, "A priori search of zero shift"),
      check1(Indexing_Dialog::Zero_Refinement, "Zero shift refinement"),
      check1(Indexing_Dialog::Option, "Marbix06 option"),
      {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
      {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}};
  // The lists built above are copied into the table, and the shorter ITO, QORVEX and raw data
  // dialogs are written in place. The QORVEX entries are text, even where they hold numbers,
  // because one line can take several values, such as the three point counts along a*, b* and c*.
  // The raw data dialog has an OK button but no Cancel, so the table offers no button for backing
  // out. Ok_Button and Cancel_Button are shared by several dialogs, so a handler must also know
  // which dialog is open.
  wkit::register_dialogs(
      {{Format_Dialog::Id, "Format of the data file", {{1, "Format of data file:"}}, fields},
       {Xys_Dialog::Id, "Export Data as *.xys", {}, xys},
       {Treor_Dialog::Id, "Input paramaters for TREOR", {{1, "Title"}}, treor},
       {Indexing_Dialog::Id, "Input parameters for MARBIX", {{1, "Title"}}, marbix},
       {Ito_Dialog::Id,
        "Input parameters for ITO",
        {},
        {{.id = Ito_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .width = 50},
         real(Ito_Dialog::Wavelength, "Wavelength (A):"),
         real(Ito_Dialog::Zero_Shift, "zero shift:"),
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
         {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}}},
       {Sat_Dialog::Id,
        "Input parameters for QORVEX",
        {},
        {{.id = Sat_Dialog::Title, .kind = FieldKind::String, .caption = "Title", .width = 80},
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
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"},
         {.id = Cancel_Button, .kind = FieldKind::PushButton, .caption = "Cancel", .same_row = true}}},
       {Raw_Dialog::Id,
        "Raw Data (Efficiency Correction)",
        {},
        {{.id = Raw_Dialog::Correct,
          .kind = FieldKind::RadioButton,
          .caption = "Correct for Efficiency",
          .radio_group = 1},
         {.id = Raw_Dialog::Do_Not_Correct,
          .kind = FieldKind::RadioButton,
          .caption = "DO NOT correct for Efficiency",
          .radio_group = 1},
         {.id = Ok_Button, .kind = FieldKind::PushButton, .caption = "OK"}}}});
  // The remaining dialogs are described next to the code of their own windows and are registered
  // through these calls, which keeps Register_Tables the single entry point for them.
  Register_Preference_Dialog();
  Register_Numor_Dialogs();
  // Adds a further toolbar, 30107, besides its dialogs, so register_toolbars is called a second
  // time here after the main toolbars. Toolbar ids therefore have to be distinct across both
  // files.
  Register_Detector_Tables();
  Register_Root_Dialogs();
}

}  // namespace cardomex
