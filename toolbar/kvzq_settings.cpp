// The settings file kvzq.set (read and written through platform/settings)
// and the settings dialog 108.
#include "kits/wkit/wkit.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {
namespace {

using text::strip;

// The keys recognised by their first five characters, in the order tested.
constexpr const char* Value_Keys[] = {"Prefix",   "Behaviour", "Editor",        "VESTA",        "Browser",
                                      "PDFViewer", "PSViewer",  "LastDirectory", "Tools Defined"};

// Reads one line such as "Tools Defined = /opt/p Text= Plot" into the next free slot, giving Path
// "/opt/p" and Label "Plot". The slot is taken by raising the count, so the lines fill the array
// in file order. A line without "=", or one that comes when three programs are already held, is
// dropped silently.
void add_external_program(Toolbar_State& T, const std::string& text) {
  const auto eq = text.find('=');
  if (T.External_Program_Count >= 3 || eq == std::string::npos) return;
  External_Program& p = T.External_Programs[T.External_Program_Count++];
  const auto label = text.find("Text=");
  if (label != std::string::npos) {
    // The length label - eq - 1 is unsigned and would wrap if "Text=" began before the first "=".
    // That happens when the line has no earlier "=", because the one inside "Text=" is then the
    // first; the path is left empty in that case.
    p.Path = label > eq ? strip(text.substr(eq + 1, label - eq - 1)) : std::string();
    p.Label = strip(text.substr(label + 5)).substr(0, 20);
  } else {
    p.Path = strip(text.substr(eq + 1));
    // Without a "Text=" part the start of the path serves as the menu text.
    p.Label = p.Path.substr(0, 20);
  }
}

// Stores the value of one recognised key. An empty or absent value keeps the default for Prefix,
// Behaviour and Browser, which Read_Settings has filled in, but clears the editor, VESTA, PDF and
// PS programs, where empty means none is set.
void take_value(Toolbar_State& T, const std::string& key, const platform::Settings_Line& l) {
  const std::string v = l.has_value ? l.value : std::string();
  if (key == "Prefix") {
    if (!v.empty()) T.Console_Prefix = v;
  } else if (key == "Behaviour") {
    if (!v.empty()) T.Toolbar_Behaviour = v.substr(0, 10);
  } else if (key == "Editor") {
    T.Editor_Program = v;
  } else if (key == "VESTA") {
    T.Vesta_Path = v;
  } else if (key == "Browser") {
    if (!v.empty()) T.Browser_Program = v;
  } else if (key == "PDFViewer") {
    T.Pdf_Viewer = v;
  } else if (key == "PSViewer") {
    T.Ps_Viewer = v;
  } else if (key == "LastDirectory") {
    T.Last_Directory = v;
    if (!v.empty()) {
      // The lasting effect here is the change of the process's folder: Read_Command_Line later
      // clears Working_Directory and rebuilds it from the current folder. Start_Directory must
      // therefore be recorded before the file is read.
      T.Working_Directory = v.back() == T.Separator ? v : v + T.Separator;
      platform::change_directory(T.Working_Directory);
    }
  } else if (key == "Tools Defined") {
    add_external_program(T, l.text);
  }
}

void take_line(Toolbar_State& T, const platform::Settings_Line& l) {
  auto starts = [&](const char* k) { return platform::settings_key_is(l, k); };
  // r_cdmx2006 has to be tested before r_cdmx, which is its beginning and would otherwise claim
  // the line. These keys can only switch a flag on; a missing line leaves the false set by
  // Read_Settings.
  if (starts("r_quendal")) T.Run_After_Quendal = true;
  else if (starts("r_cdmx2006")) T.Run_After_Cardomex_2006 = true;
  else if (starts("r_cdmx")) T.Run_After_Cardomex = true;
  else if (starts("r_ykvx")) T.Run_After_Lumidor = true;
  else if (starts("r_vesta")) T.Run_After_Vesta = true;
  else if (starts("r_zdvk")) {
    // The flag and the program name go together and are set as a pair, here and in
    // apply_settings_dialog.
    T.Use_Console_Main_Program = true;
    T.Main_Program = "zdvk";
  } else {
    // Five characters are enough to tell these keys apart ("PDFVi" and "PSVie", for instance), and
    // the full name from the table is what take_value compares. A new key must differ from the
    // others within its first five characters. Lines that match nothing are ignored.
    for (const char* key : Value_Keys)
      if (platform::settings_key_is(l, std::string(key).substr(0, 5))) {
        take_value(T, key, l);
        return;
      }
  }
}

// Builds the whole content of the file from the state, in the order it will be written. Nothing is
// carried over from the old file, so a setting missing from this list is lost at the next save.
std::vector<platform::Settings_Item> settings_items(const Toolbar_State& T) {
  using platform::settings_comment;
  // A separating line of the file holds one blank.
  const auto settings_blank = [] { return settings_comment(" "); };
  using platform::settings_key;
  std::vector<platform::Settings_Item> items = {
      settings_comment("! Behaviour of programs after running Zandrovi from the Toolbar")};
  // The flags have no value: the presence of the line is the setting. Each text must begin with
  // the key that take_line looks for, and what follows "!" explains it to a reader of the file.
  const std::pair<bool, const char*> after[] = {
      {T.Run_After_Quendal, "r_quendal     !Run Quendal after Zandrovi"},
      {T.Run_After_Lumidor, "r_ykvx        !Run Lumidor after Zandrovi"},
      {T.Run_After_Cardomex, "r_cdmx        !Run Cardomex after Zandrovi"},
      {T.Run_After_Cardomex_2006, "r_cdmx2006    !Run Cardomex -2006 after Zandrovi"},
      {T.Run_After_Vesta, "r_vesta       !Run VESTA after Zandrovi"},
      {T.Use_Console_Main_Program, "r_zdvk        !Run zdvk (Zandrovi console) instead of wzdvk"}};
  for (const auto& [on, line] : after)
    if (on) items.push_back(settings_comment(line));
  const std::pair<const char*, const std::string*> keys[] = {
      {"! External ASCII Editor for the Toolbar", &T.Editor_Program},
      {"! Executable VESTA program", &T.Vesta_Path},
      {"! Browser program version", &T.Browser_Program},
      {"! PDF Viewer program", &T.Pdf_Viewer},
      {"! PS Viewer program version", &T.Ps_Viewer},
      {"! Behaviour of the toolbar (Always on Top - onTop, or Expose)", &T.Toolbar_Behaviour},
      {"! Prefix for launching console programs", &T.Console_Prefix}};
  // Runs parallel to keys above: entry k names the setting whose heading and value are in keys[k].
  // Both lists must be changed together, since the loop takes its length from keys alone.
  const char* names[] = {"Editor", "VESTA", "Browser", "PDFViewer", "PSViewer", "Behaviour", "Prefix"};
  for (std::size_t k = 0; k < std::size(keys); ++k) {
    items.push_back(settings_blank());
    items.push_back(settings_comment(keys[k].first));
    items.push_back(settings_key(names[k], *keys[k].second));
  }
  items.push_back(settings_blank());
  if (T.External_Program_Count >= 1) {
    items.push_back(settings_comment("! External Programs"));
    // Path and label are joined with " Text= ", the mark at which add_external_program splits them
    // again. A path that itself contained "Text=" would be cut there on reading.
    for (int i = 0; i < T.External_Program_Count; ++i)
      items.push_back(settings_key("Tools Defined",
                                   T.External_Programs[i].Path + " Text= " + T.External_Programs[i].Label));
    items.push_back(settings_blank());
  }
  items.push_back(settings_comment("! Last Working Directory"));
  items.push_back(settings_key("LastDirectory", T.Last_Directory));
  items.push_back(settings_blank());
  return items;
}

// Settings dialog: the fields of each external-program row.
struct Program_Row {
  int path, label, browse;
};
// The row's position is also the slot in External_Programs that the dialog shows in it.
constexpr Program_Row Rows[3] = {{1005, 1019, 1034}, {1020, 1023, 1035}, {1024, 1027, 1036}};

// Reads from the dialog that is selected at the time. Blanks are stripped, so a field holding
// nothing but blanks counts as empty.
std::string field_text(int field) {
  std::string s;
  wkit::WDialogGetString(field, s);
  return strip(s);
}

// Expects the settings dialog to be loaded already. The field numbers must agree with those read
// in apply_settings_dialog and with the table in browse.
void fill_settings_dialog(const Toolbar_State& T) {
  wkit::WDialogPutString(1014, T.Editor_Program);
  wkit::WDialogPutString(1015, T.Browser_Program);
  wkit::WDialogPutString(1053, T.Vesta_Path);
  // On Windows no PDF viewer is configured: the field is disabled here, its Browse button is
  // ignored and apply_settings_dialog stores an empty name.
  if (T.Platform == "WIND") wkit::WDialogFieldState(1001, wkit::FieldState::Disabled);
  else wkit::WDialogPutString(1001, T.Pdf_Viewer);
  wkit::WDialogPutString(1003, T.Ps_Viewer);
  for (int i = 0; i < 3; ++i) {
    wkit::WDialogPutString(Rows[i].path, T.External_Programs[i].Path);
    wkit::WDialogPutString(Rows[i].label, T.External_Programs[i].Label);
  }
  // The box is ticked for the exact text "onTop"; any other behaviour shows as unticked and
  // becomes "Expose" when the dialog is applied.
  wkit::WDialogPutCheckBox(1032, T.Toolbar_Behaviour == "onTop" ? 1 : 0);
  wkit::WDialogPutCheckBox(1011, T.Run_After_Quendal);
  wkit::WDialogPutCheckBox(1012, T.Run_After_Cardomex_2006);
  wkit::WDialogPutCheckBox(1028, T.Run_After_Cardomex);
  wkit::WDialogPutCheckBox(1029, T.Run_After_Lumidor);
  wkit::WDialogPutCheckBox(1031, T.Run_After_Vesta);
  wkit::WDialogPutCheckBox(1030, T.Use_Console_Main_Program);
  wkit::WDialogPutString(1045, T.Console_Prefix);
}

bool checked(int field) {
  int on = 0;
  wkit::WDialogGetCheckBox(field, on);
  return on != 0;
}

// Copies the dialog's fields into the state and passes the new viewer and browser on to the kit.
// It does not write the file; Settings_Dialog does that for button 1033, and Toolbar_Main at the
// end of the run.
void apply_settings_dialog(Toolbar_State& T) {
  T.Editor_Program = field_text(1014);
  T.Browser_Program = field_text(1015);
  T.Vesta_Path = field_text(1053);
  T.Pdf_Viewer = T.Platform == "WIND" ? std::string() : field_text(1001);
  if (!T.Pdf_Viewer.empty()) wkit::help_pdf_viewer(T.Pdf_Viewer);
  wkit::help_browser(T.Browser_Program);
  T.Ps_Viewer = field_text(1003);
  T.External_Program_Count = 0;
  // The programs are collected in a fresh array so that slots no longer used end up empty. Rows
  // without a path are skipped and the rest move up: with the first and third rows filled, they
  // land in slots 0 and 1 and the count is 2. The loops over the programs rely on the defined ones
  // coming first.
  std::array<External_Program, 3> programs{};
  for (const Program_Row& r : Rows) {
    const std::string path = field_text(r.path);
    if (path.empty()) continue;
    programs[T.External_Program_Count++] = {field_text(r.label).substr(0, 20), path};
  }
  T.External_Programs = programs;
  Update_External_Program_Menu(T);
  // The menu update works on the main window's menu, so the dialog is selected again before the
  // remaining fields are read from it.
  wkit::WDialogSelect(Settings_Dialog_Id);
  T.Console_Prefix = field_text(1045);
  T.Toolbar_Behaviour = checked(1032) ? "onTop" : "Expose";
  T.Run_After_Quendal = checked(1011);
  T.Run_After_Cardomex_2006 = checked(1012);
  T.Run_After_Cardomex = checked(1028);
  T.Run_After_Lumidor = checked(1029);
  T.Run_After_Vesta = checked(1031);
  T.Use_Console_Main_Program = checked(1030);
  T.Main_Program = T.Use_Console_Main_Program ? "zdvk" : "wzdvk";
}

// A Browse button: the chosen program becomes the setting at once.
void browse(Toolbar_State& T, int button) {
  struct Browse {
    int button, field;
    const char* title;
  };
  static const Browse table[] = {{1040, 1014, "Select editor program"},
                                 {1041, 1015, "Select browser program"},
                                 {1042, 1001, "Select PDF viewer program"},
                                 {1043, 1003, "Select PostScript viewer program"},
                                 {1054, 1053, "Select VESTA program"},
                                 {1034, 1005, "Select external program #1"},
                                 {1035, 1020, "Select external program #2"},
                                 {1036, 1024, "Select external program #3"}};
  for (const Browse& b : table) {
    if (b.button != button) continue;
    if (button == 1042 && T.Platform == "WIND") return;
    // The three external-program buttons are numbered consecutively, so the difference is the
    // slot: 1035 - 1034 = 1 is the second program. A new button in the table needs its own case
    // here, or it would fall into that last branch and index the array wrongly.
    std::string* setting = button == 1040   ? &T.Editor_Program
                           : button == 1041 ? &T.Browser_Program
                           : button == 1042 ? &T.Pdf_Viewer
                           : button == 1043 ? &T.Ps_Viewer
                           : button == 1054 ? &T.Vesta_Path
                                            : &T.External_Programs[button - 1034].Path;
    wkit::WDialogSelect(Settings_Dialog_Id);
    std::string chosen = *setting;
    // The folder is restored after the selection because the current folder is what Write_Settings
    // saves as the last directory; looking for a program elsewhere must not move it.
    const std::string here = platform::current_directory();
    const bool ok = wkit::WSelectFile("Programs files|*.exe;*|", wkit::SelectOption::MustExist, chosen, b.title);
    platform::change_directory(here);
    wkit::WDialogSelect(Settings_Dialog_Id);
    if (!ok) return;
    *setting = chosen;
    // The field has to show the choice too, since apply_settings_dialog later reads the fields
    // back and would otherwise restore the old text.
    wkit::WDialogPutString(b.field, chosen);
    return;
  }
}

}  // namespace

// Lays the file over the values already in the state, so the defaults must be set first; a missing
// or unreadable file leaves them as they are. When a key with a value occurs twice the later line
// wins, while "Tools Defined" lines add up.
void Read_Settings_File(Toolbar_State& T) {
  if (!platform::file_exists(T.Settings_File)) return;
  std::vector<platform::Settings_Line> lines;
  if (!platform::read_settings_file(T.Settings_File, lines)) return;
  for (const auto& l : lines) take_line(T, l);
}

bool Write_Settings(Toolbar_State& T, const std::string& origin) {
  if (T.Platform != "WIND") {
    const std::string folder = platform::folder_part(T.Settings_File);
    // The result is not tested here: if the folder cannot be made, the write below fails and
    // reports it.
    if (!folder.empty() && !platform::directory_exists(folder)) platform::make_directory(folder);
  }
  T.Last_Directory = strip(platform::current_directory());
  std::string why;
  if (!platform::write_settings_file(T.Settings_File, settings_items(T), &why)) {
    Error_Message("The settings file " + T.Settings_File + " cannot be written: " + why);
    return false;
  }
  // True when origin begins with "dialog_box", as rfind from position 0 can match nowhere else.
  // Toolbar_Main passes an empty origin, so the save at exit is silent unless it fails.
  if (origin.rfind("dialog_box", 0) == 0)
    Info_Message(" Preferences have been saved in " + T.Settings_File + " setting file");
  return true;
}

// Runs its own message loop until the dialog is left. Button 1 applies the fields and closes, 1033
// applies them, writes the file and stays open, and 2 closes without reading the fields. Other
// buttons go to browse, which ignores numbers missing from its table.
void Settings_Dialog(Toolbar_State& T) {
  if (!wkit::WDialogLoad(Settings_Dialog_Id)) return;
  fill_settings_dialog(T);
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::SemiModeless);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // A close request naming another window does not end the loop, except after a failed script,
    // when no further answers can be expected.
    if (m.kind == wkit::MessageKind::CloseRequest && (m.window == 0 || wkit::script_failed())) break;
    if (m.kind != wkit::MessageKind::PushButton || m.value2 != Settings_Dialog_Id) continue;
    if (m.value1 == 1 || m.value1 == 1033) {
      apply_settings_dialog(T);
      if (m.value1 == 1) break;
      Write_Settings(T, "dialog_box");
      // Write_Settings has shown a message box by now, so the dialog is made the selected one
      // again.
      wkit::WDialogSelect(Settings_Dialog_Id);
    } else if (m.value1 == 2) {
      break;
    } else {
      browse(T, m.value1);
    }
  }
  wkit::WDialogUnload(Settings_Dialog_Id);
}

}  // namespace Kvzq
