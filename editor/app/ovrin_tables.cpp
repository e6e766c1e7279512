// Menu 30001, toolbar 30102 and the main panel (dialog 181) of the editor.
#include "editor/app/ovrin_window.h"
#include "editor/app/ovrin_irf.h"
#include "editor/app/ovrin_template.h"
#include "editor/refinement/refinement_dialog.h"
#include "editor/sections/general_dialog.h"
#include "editor/sections/background_pages.h"
#include "editor/sections/constraints_dialog.h"
#include "editor/sections/contribution_dialog.h"
#include "editor/sections/geometry_page.h"
#include "editor/sections/output_dialog.h"
#include "editor/sections/patterns_dialog.h"
#include "editor/sections/phases_dialog.h"
#include "editor/sections/profile_page.h"
#include "editor/sections/restraints_dialog.h"
#include "editor/sections/sa_options_dialog.h"
#include "editor/sections/scattering_page.h"
#include "editor/sections/symmetry_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"

namespace Ovrin {
namespace {

using wkit::DialogField;
using wkit::FieldKind;
using wkit::MenuItem;

// Builds one menu entry. The number identifies the command, and the shortcut stays blank for
// entries that have none.
MenuItem item(int id, const std::string& text, const std::string& prompt, const std::string& shortcut = {}) {
  MenuItem m;
  m.id = id;
  m.text = text;
  m.prompt = prompt;
  m.shortcut = shortcut;
  return m;
}
// Makes the heading like any other entry and then hangs the children on it. A child can itself be
// a popup, as "Conversions" under "Tools" is.
MenuItem popup(int id, const std::string& text, const std::string& prompt, std::vector<MenuItem> children) {
  // Popups are addressed by their own number too (to disable one whole).
  MenuItem m = item(id, text, prompt);
  m.children = std::move(children);
  return m;
}

// The whole menu is one nested value, with entries in the order listed. Exit is there twice under
// different numbers, 40012 in the File menu and 40005 on the bar, so code that acts on leaving has
// to know both. "User Defined" holds just the entry "Empty" here; the tools read from the settings
// file are not part of this table.
wkit::MenuTable main_menu() {
  return {30001,
          {popup(40001, "&File", "File",
                 {item(40006, "&New", "New File", "Ctrl+N"), item(40007, "&Open ...", "Open File", "Ctrl+O"),
                  item(40041, "&Close", "Close file"), item(40008, "&Save", "Save File", "Ctrl+S"),
                  item(40009, "Save &As...", "Save File as..."), item(40036, "&Reload", "Reload actual PCR File"),
                  item(40022, "&Print", "Print PCR File", "Ctrl+P"), item(40012, "E&xit", "Exit")}),
           popup(40002, "&Editor", "Edit or View Files",
                 {item(40023, "Input Control File (.PCR)", "PCR File"), item(40029, "Input Data File (.DAT)", "DAT File"),
                  item(40010, "Instrument Resolution File (.IRF)", "IRF File"),
                  item(40011, "Numerical Profile File (.SHP)", "SHP File"),
                  item(40019, "Intensity Correction File (.COR)", "COR File"),
                  item(40030, "Microstructural File (.MIC)", "MIC File"),
                  item(40037, "Unsaved Input File", "Edit Temporal PCR"),
                  item(40025, "General Output File (.OUT)", "OUT File"),
                  item(40024, "Summary Information File (.SUM)", "SUM File"),
                  item(40026, "Background File (.BAC)", "BAC File"),
                  item(40027, "Profile Output File (.SUB)", "SUB File"),
                  item(40028, "Reflections Output File (.HKL)", "HKL File"),
                  item(40031, "Integrated Intensities File (.INT)", "INT File"),
                  item(40032, "Symmetry Output File (.SYM)", "SYM File"),
                  item(40033, "Atom List File (.ATM)", "ATM File"),
                  item(40034, "Distances/Angles/BVS File (.DIS)", "DIS File"),
                  item(40035, "Fourier Input File (.INP)", "INP File")}),
           popup(40003, "T&ools", "Tools",
                 {item(40038, "Brastel", "Crystallographic Calculator"), item(40039, "Kirenza", "Kirenza Program"),
                  item(40013, "Zandrovi", "Zandrovi Program"), item(40040, "Talveno", "Talveno Program"),
                  popup(40042, "User Defined", "External Programs", {item(40043, "Empty", "External Programs")}),
                  popup(40014, "Conversions", "Conversions",
                        {item(40015, "CIF -> PCR", "Cif to Pcr"), item(40017, "INS -> PCR", "Shelx to Pcr")})}),
           popup(40016, "&Templates", "Simple Calculations Template",
                 {item(40018, "Simple Calculations ...", "Template for Simple Calculations"),
                  item(40045, "Instrumental Resolution File", "Template for IRF Files")}),
           popup(40004, "&Help", "Help", {item(40020, "Manual", "Manual"), item(40021, "About...", "About")}),
           item(40005, "E&xit", "Exit")}};
}

// The buttons reuse the menu's command numbers, so that a button and its menu entry stand for the
// same command: 40008 is Save in both. The exception is 40102, which has no menu entry. A number
// changed in main_menu must be changed here as well.
wkit::ToolbarTable main_toolbar(const std::string& images) {
  wkit::ToolbarTable t;
  t.resource = 30102;
  t.size = 24;
  // A pair with number 0 marks a gap between groups of buttons and carries no tip. The list gives
  // 17 buttons and 5 separators.
  const std::pair<int, const char*> buttons[] = {
      {40006, "New Data"},        {40036, "Reload Data"},          {40007, "Open Data File"},
      {40008, "Save Data"},       {40009, "Save Data as..."},      {0, nullptr},
      {40023, "View PCR file"},   {40025, "View Output file"},     {40022, "Print file"},
      {0, nullptr},               {40013, "Run Zandrovi program"}, {40039, "Run Kirenza profram"},
      {40040, "Run Talveno program"}, {40102, "Tandimor Program"}, {40038, "Run Brastel program"},
      {0, nullptr},               {40015, "Load CIF file"},        {40017, "Load SHELX file"},
      {0, nullptr},               {40020, "Help"},                 {0, nullptr},
      {40005, "Exit of the Ovrin program"}};
  // The test for 0 comes first, so the null tip of a separator never reaches toolbar_button.
  for (const auto& [id, tip] : buttons)
    t.buttons.push_back(id == 0 ? wkit::toolbar_separator() : wkit::toolbar_button(id, tip, false, images));
  return t;
}

// Builds the panel from the picture and seven rows, each a button that names a section with a
// label beside it that says what the section covers. Only the picture's name comes from the
// caller; it may be blank, and the field is there all the same with its fixed size.
wkit::DialogTable main_panel(const std::string& picture) {
  wkit::DialogTable t;
  t.resource = Main_Panel;
  t.title = "Editor of PCR Files";
  t.help = "dialog_main.htm";
  t.groups = {{1, "Information"}};
  DialogField pic = dialog_field(Panel_Picture_Field, FieldKind::Picture, "");
  pic.image = picture;
  pic.width = 242;
  pic.height = 176;
  t.fields.push_back(pic);
  // One entry per row: the button's number, its caption and the text of its label. A new section
  // needs only a new entry here for its row to appear, plus code elsewhere that answers its button
  // number.
  const std::pair<int, std::pair<const char*, const char*>> rows[] = {
      {1002, {"General", "Title, type of job: Rietveld, Integrated Intensities,  Simulated Annealing, ..."}},
      {1004, {"Patterns", "Type of Patterns, profile, background, diffraction geometry, user-given scattering factors ..."}},
      {1005, {"Phases", "Phase name, type of calculations (JBT),  ATZ, contribution to patterns, symmetry, ..."}},
      {1030, {"Refinement", "Number of cycles, relaxation factors, access to patterns and phases (atoms and profile) parameters"}},
      {1457, {"Constraints", "Constraints definitions, adding, deleting, modifying..."}},
      {1006, {"Box/Restraints", "Fixing range of parameters, distances, angles, magnetic moments and linear restraints"}},
      {1008, {"Output", "Output options for patterns and phases:  Reflection lists, Fourier, distances, BVS..."}}};
  // Labels are numbered as they are made, 2001 for "General" up to 2007 for "Output". A row put in
  // the middle moves the numbers of all labels after it, so code should not rely on a fixed label
  // number.
  int label = 2001;
  for (const auto& [id, texts] : rows) {
    DialogField b = dialog_field(id, FieldKind::PushButton, texts.first, 1);
    b.width = 16;
    // The button goes in before its label, which keeps each pair together in the field list.
    t.fields.push_back(b);
    t.fields.push_back(dialog_field(label++, FieldKind::Label, texts.second, 1, true));
  }
  return t;
}

// Labels 1351 and 1312 are left blank on purpose here: Fill_About_Dialog writes their text and
// colour each time the dialog is loaded. Their numbers must agree with the ones used there.
wkit::DialogTable about_dialog(const std::string& picture) {
  wkit::DialogTable t;
  t.resource = About_Dialog;
  t.title = "About...";
  t.groups = {{1, ""}};
  DialogField pic = dialog_field(1289, FieldKind::Picture, "");
  pic.image = picture;
  pic.width = 96;
  pic.height = 96;
  t.fields = {pic,
              dialog_field(1351, FieldKind::Label, "", 1),
              dialog_field(1312, FieldKind::Label, "", 1),
              dialog_field(1313, FieldKind::Label, "Editor of the control files of the Zandrovi program", 1),
              dialog_field(1, FieldKind::PushButton, "OK")};
  return t;
}

// The group argument is the frame the button is drawn in, while radio_group is fixed at 1. All
// buttons made here for one dialog therefore form a single choice, and a dialog with two separate
// choices would need another number. Pass on as true for one button of the set; it gets the value
// "1" and the others a blank.
DialogField radio(int id, const std::string& caption, int group, bool on) {
  DialogField f = dialog_field(id, FieldKind::RadioButton, caption, group);
  f.radio_group = 1;
  f.value = on ? "1" : "";
  return f;
}

// Field numbers count only within their own dialog: 1002 is a radio button here and the "General"
// push button on the main panel. A field has to be addressed with the right dialog selected.
wkit::DialogTable general_dialog() {
  wkit::DialogTable t;
  t.resource = General_Dialog;
  t.title = "General Information";
  t.help = "dialog_general.htm";
  // The first number of each pair is what the fields below give as their group: 1 for the title,
  // 1079 for the three job types and the "S.A. Options" button. The check box, OK and Cancel name
  // no group.
  t.groups = {{1, "Title"}, {1079, "Calculations"}};
  DialogField title = dialog_field(1023, FieldKind::String, "", 1);
  title.width = 80;
  t.fields = {title,
              radio(1001, "Refinement/Calculation of a Powder Diffraction Profile", 1079, true),
              radio(1002, "Refinement on Single Crystal Data / Integrated Intensity Data", 1079, false),
              radio(1003, "Simulated Annealing Optimization (Integrated Intensities)", 1079, false),
              dialog_field(1040, FieldKind::PushButton, "S.A. Options", 1079, true),
              dialog_field(1038, FieldKind::CheckBox, "Optimize calculations according to the particular options used in this Job"),
              dialog_field(1, FieldKind::PushButton, "OK"),
              dialog_field(2, FieldKind::PushButton, "Cancel")};
  return t;
}

}  // namespace

// Registers the menus, then the toolbar, then the dialogs, and stops at the first that is refused,
// with the reason in why. What was registered before the refusal is not taken back. The comma in
// each return first sets why and then yields false.
bool Register_Tables(const std::string& images, std::string& why) {
  if (!wkit::register_menus({main_menu()})) return why = "the menu table does not validate", false;
  if (!wkit::register_toolbars({main_toolbar(images)})) return why = "the toolbar table does not validate", false;
  // The folder is joined to the file name as it stands, so images must end with its separator:
  // "pics/" gives "pics/1287.png". When images is blank the picture name stays blank too, instead
  // of becoming a bare "1287.png".
  std::vector<wkit::DialogTable> tables = {main_panel(images.empty() ? std::string() : images + "1287.png"),
                                           about_dialog(images.empty() ? std::string() : images + "1289.png"),
                                           general_dialog(), SA_Options_Table(), Patterns_Table(),
                                           Phases_Table()};
  // From here on each section supplies a list of tables, which is added to the one list. A section
  // with a single table stands in the initial list above instead.
  for (auto& t : Profile_Page_Tables()) tables.push_back(std::move(t));
  for (auto& t : Background_Page_Tables()) tables.push_back(std::move(t));
  for (auto& t : Geometry_Page_Tables()) tables.push_back(std::move(t));
  for (auto& t : Contribution_Tables()) tables.push_back(std::move(t));
  for (auto& t : Symmetry_Tables()) tables.push_back(std::move(t));
  for (auto& t : Scattering_Page_Tables()) tables.push_back(std::move(t));
  for (auto& t : Constraints_Tables()) tables.push_back(std::move(t));
  for (auto& t : Restraints_Tables()) tables.push_back(std::move(t));
  for (auto& t : Output_Tables()) tables.push_back(std::move(t));
  // Irf_Tables returns its vector by value and the loop keeps it alive to the end, so its tables
  // can be moved out instead of copied.
  for (auto& t : Irf_Tables()) tables.push_back(std::move(t));
  for (auto& t : Template_Tables()) tables.push_back(std::move(t));
  for (auto& t : Refinement_Tables()) tables.push_back(std::move(t));
  // All dialogs go in with one call, after every section has added its tables. The message is the
  // same whichever table was refused, so a new section's table is the first place to look.
  if (!wkit::register_dialogs(tables))
    return why = "the panel table does not validate", false;
  return true;
}

}  // namespace Ovrin
