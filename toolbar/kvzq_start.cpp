// Start-up, the main window with its status bar, the message loop and the
// About box of the toolbar.
#include <algorithm>
#include <iostream>

#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"
#include "platform/settings.h"
#include "toolbar/kvzq_state.h"

namespace Kvzq {
namespace {

using text::strip;

// An empty folder stays empty: adding a separator to an unset ZANDROVI would turn it into the
// root, and the paths built from it would point there.
std::string with_separator(const std::string& dir, char sep) {
  const std::string d = strip(dir);
  if (d.empty() || d.back() == sep) return d;
  return d + sep;
}

// The eight parts of the status bar: shares of the window's width out of 9999.
constexpr int Part_Shares[8] = {1200, 4350, 650, 1400, 410, 560, 425, 0};
constexpr int Toolbar_Width = 1024;

}  // namespace

void Info_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, text, "Information Message");
}

void Error_Message(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1, text, "Error Message");
}

// The shortened form is again 75 characters, 5 + 3 + 67. A folder of 80 characters loses the 8
// after its first five.
std::string Directory_Display(const std::string& dir) {
  const std::string d = strip(dir);
  if (d.size() <= 75) return d;
  return d.substr(0, 5) + "..." + d.substr(d.size() - 67);
}

// Works in a fixed order: platform and separator, the suite folder built with them, defaults for
// each setting, then the settings file over the defaults, and last what depends on the result.
void Read_Settings(Toolbar_State& T) {
  // Before a remembered folder becomes the current one.
  T.Start_Directory = platform::current_directory();
  if (wkit::os_kind() == wkit::SystemKind::Windows) T.Platform = "WIND";
  else T.Platform = wkit::os_flavour() == wkit::SystemFlavour::Linux ? "LINU" : "MACO";
  T.Separator = T.Platform == "WIND" ? '\\' : wkit::os_separator();
  T.Suite_Directory = with_separator(platform::get_env("ZANDROVI").value_or(""), T.Separator);
  T.Dimensions_File = T.Suite_Directory + "zandrovi.dim";
  T.Editor_Program.clear();
  T.Vesta_Path.clear();
  T.Pdf_Viewer.clear();
  T.Ps_Viewer.clear();
  T.Last_Directory.clear();
  T.Help_Directory.clear();
  T.Main_Program = "wzdvk";
  T.Toolbar_Behaviour = "Expose";
  T.Console_Prefix.clear();
  // Cleared here because the file can only switch these flags on. The program count matters in the
  // same way: lines read from the file are appended to it.
  T.Run_After_Quendal = T.Run_After_Cardomex_2006 = T.Run_After_Cardomex = false;
  T.Run_After_Lumidor = T.Run_After_Vesta = T.Use_Console_Main_Program = false;
  T.External_Program_Count = 0;
  T.External_Programs = {};
  const std::string sep(1, T.Separator);
  if (T.Platform == "WIND") {
    T.Settings_File = platform::toolbar_settings_path(true);
    T.Browser_Program = "C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe";
    // A console window of its own for console programs and the terminal, with
    // no command interpreter between the toolbar and the program's arguments.
    T.Console_Prefix = "conhost.exe";
    T.Terminal_Program = "conhost.exe";
    T.File_Manager = "explorer.exe";
  } else {
    T.Settings_File = platform::toolbar_settings_path(false);
    if (T.Platform == "LINU") {
      T.Browser_Program = "firefox";
      T.Console_Prefix = "xterm -geometry 140 -bg black -fg green -e";
      T.Terminal_Program = "xterm";
      T.File_Manager = "gnome-open";
    } else {
      T.Editor_Program = "open -e";
      T.Browser_Program = "open";
      T.Console_Prefix = "xterm -geometry 140 -bg white -fg black -e";
    }
  }
  // May change the current folder to the remembered one, as well as replacing the defaults above.
  Read_Settings_File(T);
  T.Help_Directory = T.Suite_Directory + (T.Platform == "WIND" ? "Help" : "Html") + sep;
  T.Docs_Directory = T.Suite_Directory + "Docs" + sep;
  // The kit shows help pages and PDF manuals with the programs of the settings.
  wkit::help_browser(T.Browser_Program);
  if (T.Platform != "WIND" && !T.Pdf_Viewer.empty()) wkit::help_pdf_viewer(T.Pdf_Viewer);
}

// Expects the arguments without the program's own name and uses the first of one or two; with
// none, or more than two, no file is taken. "/data/run/ab.pcr" gives the folder "/data/run/", the
// file "ab.pcr", the code "ab" and the type "pcr". Needs Separator and Start_Directory from
// Read_Settings.
void Read_Command_Line(Toolbar_State& T, const std::vector<std::string>& args) {
  T.Working_Directory.clear();
  T.Current_Code.clear();
  T.Data_File.clear();
  T.Current_Type.clear();
  T.Current_File.clear();
  if (args.size() == 1 || args.size() == 2) {
    T.Current_File = strip(args[0]);
    const auto s = T.Current_File.find_last_of(T.Separator);
    if (s != std::string::npos) {
      // The separator stays with the folder, so a file in the root gives "/" and not an empty
      // text, which would count as no folder.
      T.Working_Directory = T.Current_File.substr(0, s + 1);
      T.Current_File = T.Current_File.substr(s + 1);
    }
  }
  if (T.Working_Directory.empty()) {
    // A file named without a folder is in the folder the toolbar started in,
    // not in the one the settings remember.
    if (!T.Current_File.empty() && !T.Start_Directory.empty()) platform::change_directory(T.Start_Directory);
  } else if (!platform::change_directory(T.Working_Directory)) {
    // The run goes on; the working directory is then taken from whatever folder is current.
    std::cerr << "kvzq: the folder " << T.Working_Directory << " does not exist\n";
  }
  // The status bar shows where programs really run, as a whole path (also
  // for a folder named relative to the start).
  T.Working_Directory = with_separator(platform::current_directory(), T.Separator);
  if (!T.Current_File.empty()) {
    // The name is split at its first dot, and the type keeps at most five characters. Without a
    // dot, substr up to npos makes the whole name the code.
    const auto dot = T.Current_File.find('.');
    T.Current_Code = T.Current_File.substr(0, dot);
    T.Current_Type = dot == std::string::npos ? std::string() : T.Current_File.substr(dot + 1, 5);
  }
}

// Status bar parts are numbered from 1: the odd ones hold the fixed captions, the even ones the
// values.
void Show_Working_Directory(const Toolbar_State& T) {
  wkit::status_bar_text(0, 2, Directory_Display(T.Working_Directory));
}

void Show_Current_File(const Toolbar_State& T) {
  wkit::status_bar_text(0, 4, T.Current_Code);
  wkit::status_bar_text(0, 6, T.Current_Type);
}

// Needs the settings and the command line already read, since it uses the suite folder, the
// behaviour and the current file. Returns false when the kit, the tables or the window fail.
bool Open_Main_Window(Toolbar_State& T) {
  const std::string images = T.Suite_Directory + "Images" + std::string(1, T.Separator) + "kvzq" +
                             std::string(1, T.Separator);
  std::string why;
  // The tables are registered only once the kit has started. If the kit itself fails, why is still
  // empty and the message comes from the kit's own error text. A missing image folder is passed on
  // as an empty name.
  if (!wkit::WInitialise() ||
      !Register_Tables(platform::directory_exists(images) ? images : std::string(), why)) {
    std::cerr << "kvzq: " << (why.empty() ? wkit::error_text() : why) << "\n";
    return false;
  }
  // 1024 pixels wide, less on a screen too narrow for it and its frame.
  const int Window_Width = std::min(Toolbar_Width, wkit::screen_width() > 0 ? wkit::screen_width() - 24 : Toolbar_Width);
  wkit::WindowOption options = wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton;
  if (T.Toolbar_Behaviour == "onTop") options = options | wkit::WindowOption::OnTop;
  if (!wkit::WindowOpen(options, 10, 10, Window_Width, 1, 30001, "Zandrovi Suite ToolBar")) return false;
  wkit::WMenu(30001);
  wkit::WMenuToolbar(30101, 0);
  wkit::clear_error();
  std::vector<int> widths;
  std::vector<int> styles;
  for (int k = 0; k < 8; ++k) {
    // Multiplied before dividing, as the integer share would otherwise be 0: at full width the
    // first part is 1200 * 1023 / 9999 = 122 pixels. The last part gets -1 in place of its share.
    widths.push_back(k == 7 ? -1 : Part_Shares[k] * (Window_Width - 1) / 9999);
    styles.push_back(k % 2 == 0 ? 1 : 0);
  }
  wkit::status_bar_parts_edge_to_edge(0, widths, styles);
  wkit::status_bar_text(0, 1, "Working Directory:");
  wkit::status_bar_text(0, 3, "Code File:");
  wkit::status_bar_text(0, 5, "Type:");
  wkit::status_bar_text(0, 7, "Date:");
  Show_Working_Directory(T);
  Show_Current_File(T);
  // Only as high as the menu bar, the button bar and the status bar.
  wkit::window_resize(0, Window_Width, 400);
  // With the window set to 400, the height left inside tells how much the bars take: 310 left
  // means 90 for the bars, and the window becomes 91 high. The status bar must exist before this
  // is measured.
  const int bars = 400 - wkit::window_height(0);
  if (bars > 0) wkit::window_resize(0, Window_Width, bars + 1);
  const wkit::Date d = wkit::IOsDate();
  using fortran_io::write_I;
  // Day and month are padded to two digits, as in 05/06/2015. The date is written once, so it does
  // not change while the toolbar stays open.
  wkit::status_bar_text(0, 8, write_I(d.day, 2, 2) + "/" + write_I(d.month, 2, 2) + "/" + write_I(d.year, 4));
  return true;
}

// The menu has three fixed items; those beyond the count are disabled and show a placeholder, and
// the submenu is disabled when no program is defined. Must be called again whenever the programs
// change, as apply_settings_dialog does.
void Update_External_Program_Menu(const Toolbar_State& T) {
  for (int i = 0; i < 3; ++i) {
    const int item = External_Program_Items[i];
    const bool defined = i < T.External_Program_Count;
    wkit::WMenuSetState(item, wkit::MenuState::Enabled, defined ? 1 : 0);
    wkit::WMenuSetString(item, defined ? T.External_Programs[i].Label : "---- Not Defined ----");
  }
  wkit::WMenuSetState(External_Program_Submenu, wkit::MenuState::Enabled, T.External_Program_Count >= 1 ? 1 : 0);
}

// Handles messages until a command sets Exit_Requested to 1, which ends the loop without the
// question below, or until the user confirms closing.
void Event_Loop(Toolbar_State& T) {
  T.Exit_Requested = 0;
  Update_File_Type_Menu();
  Update_External_Program_Menu(T);
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    if (m.kind == wkit::MessageKind::Command) {
      Process_Command(T, m.value1);
      if (T.Exit_Requested == 1) break;
    } else if (m.kind == wkit::MessageKind::CloseRequest) {
      if (T.Kit_Editor_Handle > 0 && m.window == T.Kit_Editor_Handle) {
        wkit::WindowCloseChild(T.Kit_Editor_Handle);
        // Marks the editor as gone, so a later close request is not taken for it.
        T.Kit_Editor_Handle = -1;
        continue;
      }
      // A request for some other window that still exists is not meant for the toolbar. Window 0,
      // or a window already gone, leads to the question.
      if (m.window != 0 && wkit::window_exists(m.window)) continue;
      // A failed script cannot answer the question: the run ends.
      if (wkit::script_failed()) break;
      if (wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1,
                            "Do you really want to quit the Zandrovi Suite toolbar ?", "Exit") == 1)
        break;
      // Tested again because the script may have failed while the box was waiting for its answer.
      if (wkit::script_failed()) break;
    }
  }
}

void About_Box() {
  if (!wkit::WDialogLoad(About_Dialog_Id)) return;
  wkit::WDialogPutString(1021, "Toolbar Zandrovi Suite Program (3.00)");
  wkit::WDialogPutString(1022, "Starts the programs of the Zandrovi suite on the current file.");
  wkit::WDialogPutString(1023, "June-2015");
  // Modal, so the call returns when the box is closed and the dialog can be unloaded at once.
  wkit::WDialogShow(wkit::DefaultPosition, wkit::DefaultPosition, wkit::DialogMode::Modal);
  wkit::WDialogUnload(About_Dialog_Id);
}

// The settings come first because the command line is split with their separator and overrides
// their remembered folder. If the window cannot be opened, the result is 1 and the settings file
// is left untouched.
int Toolbar_Main(Toolbar_State& T, const std::vector<std::string>& args) {
  Read_Settings(T);
  Read_Command_Line(T, args);
  if (!Open_Main_Window(T)) return 1;
  Event_Loop(T);
  // Saved while the window is still open, since a failed write is reported in a message box. Such
  // a failure does not change the result of 0.
  Write_Settings(T, "");
  wkit::WindowClose();
  return 0;
}

}  // namespace Kvzq
