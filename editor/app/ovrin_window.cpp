// The main window, its message loop and the dispatch of menus and buttons.
#include "editor/app/ovrin_window.h"

#include <array>
#include <cstdio>

#include "editor/app/ovrin_irf.h"
#include "editor/app/ovrin_template.h"
#include "editor/refinement/refinement_dialog.h"
#include "editor/sections/constraints_dialog.h"
#include "editor/sections/general_dialog.h"
#include "editor/sections/output_dialog.h"
#include "editor/sections/patterns_dialog.h"
#include "editor/sections/phases_dialog.h"
#include "editor/sections/restraints_dialog.h"
#include "kits/wkit/wkit.h"
#include "kits/wkit/wkit_3d_os.h"
#include "kits/wkit/wkit_dialogs.h"
#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"

namespace Ovrin {
namespace {

using wkit::MenuState;

// The panel buttons that are switched on and off together; each has its branch in push_button.
constexpr std::array<int, 7> Section_Buttons = {1002, 1004, 1005, 1030, 1457, 1006, 1008};

// Run_Message_Loop tests these ids before it calls menu_command, which therefore never receives
// them.
bool exit_command(int id) { return id == 40012 || id == 40005; }

// The file-viewing commands of the Editor menu and their extensions.
const char* view_extension(int id) {
  // A null result means that the id is no viewing command. The same pairs stand in
  // Update_Editor_Menu, and both lists must change together.
  switch (id) {
    case 40023: return "pcr";
    case 40029: return "dat";
    case 40010: return "irf";
    case 40011: return "shp";
    case 40019: return "cor";
    case 40030: return "mic";
    case 40025: return "out";
    case 40024: return "sum";
    case 40026: return "bac";
    case 40027: return "sub";
    case 40028: return "hkl";
    case 40031: return "int";
    case 40032: return "sym";
    case 40033: return "atm";
    case 40034: return "dis";
    case 40035: return "inp";
    default: return nullptr;
  }
}

// Handles the built-in commands first and then compares the id with every user tool, so a tool
// needs no case that does anything.
void menu_command(Editor_State& E, int id) {
  switch (id) {
    case 40006: New_File(E); break;
    case 40007: Open_File(E); break;
    case 40041: Close_File(E); break;
    case 40008: Save_File(E); break;
    case 40009: Save_File_As(E); break;
    case 40036: Reload_File(E); break;
    case 40038:
    case 40040: Info_Box("Sorry! This option is under construction!"); break;
    case 40043: break;  // a user tool: started by the tool rule
    case 40022: Print_File(); break;
    case 40037: View_Unsaved_File(E); break;
    case 40013: Run_Main_Program(E); break;
    case 40039: Start_Suite_Program("gkirenza"); break;
    case 40102: Start_Suite_Program("tandimor"); break;
    case 40020: wkit::WHelpFile(E.Help_Directory + "index.htm"); wkit::clear_error(); break;
    case 40021: Show_About(); break;
    case 40015:
    case 40017:
    case 40018:
      // The conversions open the template on what they imported (or on the
      // model as it was when the selector was cancelled).
      if (id != 40018) Import_File(E, id == 40015);
      Dialog_Template(E, id == 40015 ? "cif" : id == 40017 ? "shelx" : "");
      wkit::WDialogSelect(Main_Panel);
      // The template may have been cancelled with no model held, so the file commands and section
      // buttons are enabled only when there is at least one pattern and one phase.
      if (E.Have_Model && E.Model.Npatt >= 1 && E.Model.Nph >= 1) {
        Set_File_Menu_State(true);
        Set_Panel_Buttons_State(true);
        Update_Status_Bar(E);
      }
      break;
    case 40045: Dialog_Irf_File(); break;
    default:
      if (const char* ext = view_extension(id)) View_Job_File(E, ext);
  }
  // The ids compared here are given out by Build_User_Tools_Menu.
  for (int i = 0; i < E.Tool_Count; ++i) {
    const auto& t = E.User_Tool[static_cast<std::size_t>(i)];
    if (t.Tool_Id != id) continue;
    // The command line as an argument vector: blanks split, quotes group.
    std::vector<std::string> argv;
    std::string why;
    if (!wkit::split_command_line(t.Tool_Command, argv, why)) {
      Error_Box("The tool " + t.Tool_Text + " cannot be started: " + why);
      continue;
    }
    // Started without waiting, so the message loop goes on while the tool runs.
    Start_Program(argv, false);
    wkit::clear_error();
  }
}

// Opens the section dialog that belongs to a panel button; an unknown id does nothing.
void push_button(Editor_State& E, int id) {
  if (id == 9) {
    wkit::WHelpFile(E.Help_Directory + "dialog_main.htm");
    return;
  }
  if (id == 1002) {
    Dialog_General(E);
    return;
  }
  if (id == 1030) {
    Dialog_Refinement(E);
    return;
  }
  if (id == 1008) {
    Dialog_Output(E);
    return;
  }
  if (id == 1004 || id == 1005) {
    if (id == 1004) Dialog_Patterns(E);
    else Dialog_Phases(E);
    // These two dialogs can change the numbers of patterns and phases that the status bar shows.
    Update_Status_Bar(E);
    return;
  }
  if (id == 1457) {
    Dialog_Constraints(E);
    return;
  }
  if (id == 1006) Dialog_Restraints(E);
}

void Open_Main_Window(Editor_State& E) {
  wkit::WindowOpen(wkit::WindowOption::SystemMenu | wkit::WindowOption::MinButton | wkit::WindowOption::Resizable, 15,
                   15, 30001, "Editor of PCR Files", Main_Panel);
  wkit::WMenuToolbar(30102, 0);
  wkit::clear_error();
  // The five parts must exist before Update_Status_Bar writes to parts 1 to 5.
  wkit::status_bar_parts(0, {400, 90, 90, 90, -1});
  Update_Status_Bar(E);
  Show_Panel_Picture(E);
}

}  // namespace

void Error_Box(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Stop, 1, text, "Error Message");
}

void Info_Box(const std::string& text) {
  wkit::WMessageBox(wkit::BoxButtons::Ok, wkit::BoxIcon::Information, 1, text, "Information Message");
}

bool Question_Box(const std::string& text) {
  // Only the answer 1 counts as yes; any other result gives false.
  return wkit::WMessageBox(wkit::BoxButtons::YesNo, wkit::BoxIcon::Question, 1, text, "Question") == 1;
}

// Shows its own error box, so callers need not report a failure. argv must hold at least the
// program name, which the message reads.
bool Start_Program(const std::vector<std::string>& argv, bool wait) {
  if (wkit::IOsCommand(argv, wait ? wkit::CommandOption::Wait : wkit::CommandOption::None)) return true;
  Error_Box("The program " + argv[0] + " cannot be started: " + wkit::error_text());
  wkit::clear_error();
  return false;
}

// Selects the main window, then writes code, counts, date and time. The time shown is that of the
// last call, as no timer drives it here.
void Update_Status_Bar(const Editor_State& E) {
  using fortran_io::write_I;
  wkit::WindowSelect(0);
  const std::string code = text::strip(E.Pcr_Code);
  wkit::status_bar_text(0, 1, code.empty() ? " " : code);
  // The counts are shown as 0 while no model is held, whatever numbers the model still contains.
  wkit::status_bar_text(0, 2, "Profiles: " + write_I(E.Have_Model ? E.Model.Npatt : 0, 2));
  wkit::status_bar_text(0, 3, "Phases: " + write_I(E.Have_Model ? E.Model.Nph : 0, 2));
  const platform::DateTime d = platform::local_date_time();
  wkit::status_bar_text(0, 4, Status_Date_Text(d));
  wkit::status_bar_text(0, 5, Status_Time_Text(d));
}

std::string Status_Date_Text(const platform::DateTime& d) {
  using fortran_io::write_I;
  // The second 2 asks for leading zeros: day 5 of month 3 gives "05/03/" before the year.
  return write_I(d.day, 2, 2) + "/" + write_I(d.month, 2, 2) + "/" + write_I(d.year, 4);
}

std::string Status_Time_Text(const platform::DateTime& d) {
  using fortran_io::write_I;
  return write_I(d.hour, 2, 2) + ":" + write_I(d.minute, 2, 2) + ":" + write_I(d.second, 2, 2);
}

// Ids 40023 and 40025 are also set by Update_Editor_Menu from the files it finds, so for those two
// the later call decides.
void Set_File_Menu_State(bool enabled) {
  for (int id : {40041, 40008, 40009, 40036, 40022, 40002, 40023, 40025, 40013})
    wkit::WMenuSetState(id, MenuState::Enabled, enabled ? 1 : 0);
}

void Set_Panel_Buttons_State(bool enabled) {
  // The main panel stays selected afterwards; a caller working on another dialog must select that
  // one again.
  wkit::WDialogSelect(Main_Panel);
  for (int b : Section_Buttons) wkit::WDialogFieldState(b, enabled ? wkit::FieldState::Enabled : wkit::FieldState::Disabled);
}

void Update_Editor_Menu(const Editor_State& E) {
  const std::pair<const char*, int> kinds[] = {{"pcr", 40023}, {"dat", 40029}, {"irf", 40010}, {"shp", 40011},
                                               {"cor", 40019}, {"mic", 40030}, {"out", 40025}, {"sym", 40032},
                                               {"bac", 40026}, {"sum", 40024}, {"sub", 40027}, {"hkl", 40028},
                                               {"int", 40031}, {"atm", 40033}, {"dis", 40034}, {"inp", 40035}};
  // With no code no files are searched for and every viewing command is disabled.
  const std::string code = text::strip(E.Pcr_Code);
  for (const auto& [ext, id] : kinds) {
    // <code>*.<ext>: files of other jobs whose names begin with the code count too.
    const bool found = !code.empty() && wkit::IOsDirCount("", code + "*." + ext) > 0;
    wkit::WMenuSetState(id, MenuState::Enabled, found ? 1 : 0);
  }
}

// The menu already holds one entry, 40043, which takes the first tool; the others are inserted
// behind it. Three tools get 40043, 40145 and 40146. With no tools, 40042 is disabled instead.
void Build_User_Tools_Menu(Editor_State& E) {
  if (E.Tool_Count == 0) {
    wkit::WMenuSetState(40042, MenuState::Enabled, 0);
    return;
  }
  auto& first = E.User_Tool[0];
  wkit::WMenuSetString(40043, first.Tool_Text);
  first.Tool_Id = 40043;
  int after = 40043;
  for (int i = 2; i <= E.Tool_Count; ++i) {
    auto& t = E.User_Tool[static_cast<std::size_t>(i - 1)];
    t.Tool_Id = 40143 + i;
    wkit::WMenuItemInsert(after, t.Tool_Id, t.Tool_Text);
    // Moving the anchor along keeps the menu in the order of the tool array.
    after = t.Tool_Id;
  }
}

// Takes the first picture that exists, .png before .bmp. If there is neither, the panel keeps what
// it showed.
void Show_Panel_Picture(Editor_State& E) {
  const std::string code = text::strip(E.Pcr_Code);
  if (code.empty()) return;
  for (const char* ext : {".png", ".bmp"}) {
    const std::string p = code + ext;
    if (!platform::file_exists(p)) continue;
    E.Panel_Picture = p;
    wkit::WDialogSelect(Main_Panel);
    wkit::WDialogPutImage(Panel_Picture_Field, p);
    wkit::clear_error();
    return;
  }
}

// Brings the editor up in a fixed order: arguments, settings, display, dialog tables, window, and
// finally the file. False means that the window was not opened.
bool Start_Editor(Editor_State& E, const std::vector<std::string>& args) {
  Read_Command_Line(E, args);
  Read_Settings(E);
  std::string why;
  const std::string images = E.Suite_Directory.empty() ? std::string() : E.Suite_Directory + "/Docs/ovrin_images/";
  // The tables are registered only once the display is up. If the display fails, why is still
  // empty and "no display" is printed instead.
  if (!wkit::WInitialise() || !Register_Tables(platform::directory_exists(images) ? images : std::string(), why)) {
    std::fprintf(stderr, "ovrin: %s\n", why.empty() ? "no display" : why.c_str());
    return false;
  }
  // The code from the command line is kept across Drop_Model and put back, because the panel
  // picture and Load_Current_File need it.
  const std::string code = E.Pcr_Code;
  Drop_Model(E);
  E.Pcr_Code = code;
  Open_Main_Window(E);
  Build_User_Tools_Menu(E);
  // Everything is switched off before the file is loaded, so that a state set by the loading is
  // not overwritten.
  Set_File_Menu_State(false);
  Set_Panel_Buttons_State(false);
  if (E.Platform_Word == "UNIX" && !text::strip(E.Browser_Command).empty()) wkit::help_browser(text::strip(E.Browser_Command));
  Load_Current_File(E);
  wkit::WDialogSelect(Main_Panel);
  return true;
}

void Run_Message_Loop(Editor_State& E) {
  for (;;) {
    const wkit::Message m = wkit::wait_message();
    // Reset for each message, so an exit that the user turned down at the saving question is
    // forgotten.
    bool leave = false;
    switch (m.kind) {
      case wkit::MessageKind::Command:
        if (exit_command(m.value1)) leave = true;
        else menu_command(E, m.value1);
        break;
      case wkit::MessageKind::PushButton: push_button(E, m.value1); break;
      case wkit::MessageKind::Expose:
      case wkit::MessageKind::Resize:
        Update_Status_Bar(E);
        Show_Panel_Picture(E);
        break;
      // Only a close request for the main window, number 0, ends the editor.
      case wkit::MessageKind::CloseRequest: leave = m.window == 0; break;
      default: break;
    }
    // Leaving with unsaved changes asks first; a failed script leaves at once.
    if (leave && (wkit::script_failed() || !E.Changed || Offer_Saving(E, "The control file has unsaved changes.")))
      return;
    Check_External_Change(E);
    // A handler may leave another dialog selected, so the panel is selected again before the next
    // message.
    wkit::WDialogSelect(Main_Panel);
  }
}

// Settings that cannot be written are reported on stderr only, and the window is closed all the
// same.
void End_Editor(Editor_State& E) {
  std::string why;
  if (!Write_Settings(E, &why))
    std::fprintf(stderr, "ovrin: the settings file %s is not written: %s\n", E.Settings_File.c_str(), why.c_str());
  wkit::WindowClose();
}

int Editor_Main(Editor_State& E, const std::vector<std::string>& args) {
  // A failed start returns 1 without End_Editor, so no settings are written then.
  if (!Start_Editor(E, args)) return 1;
  Run_Message_Loop(E);
  End_Editor(E);
  return 0;
}

}  // namespace Ovrin
