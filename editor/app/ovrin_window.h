// The editor's window: main panel, menus, status bar, the message loop and
// the file commands, on the windowing kit.
#pragma once

#include <string>
#include <vector>

#include "editor/app/ovrin_state.h"

namespace Ovrin {

inline constexpr int Main_Panel = 181, Panel_Picture_Field = 1287, About_Dialog = 102;

// The tables of the menu, toolbar and panel; images: a folder ending in its
// separator that holds <id>.png button images (blank: none).
bool Register_Tables(const std::string& images, std::string& why);

// The program: start-up, the message loop until Exit; returns the exit status.
int Editor_Main(Editor_State& E, const std::vector<std::string>& args);
// Its three stages: the window opened and the file of the command line
// loaded (false without a display); the loop until Exit (unsaved changes
// asked about); the settings written and the window closed.
bool Start_Editor(Editor_State& E, const std::vector<std::string>& args);
void Run_Message_Loop(Editor_State& E);
void End_Editor(Editor_State& E);

// Helpers of the loop, also called after the commands.
void Update_Status_Bar(const Editor_State& E);
// The status bar's date "dd/mm/yyyy" and time "hh:mm:ss", zero-padded.
std::string Status_Date_Text(const platform::DateTime& d);
std::string Status_Time_Text(const platform::DateTime& d);
void Set_File_Menu_State(bool enabled);
void Set_Panel_Buttons_State(bool enabled);
void Update_Editor_Menu(const Editor_State& E);
void Build_User_Tools_Menu(Editor_State& E);
void Show_Panel_Picture(Editor_State& E);

// File commands.  Each asks before it writes over or drops unsaved changes;
// a cancelled selector or question writes nothing.
void Load_Current_File(Editor_State& E);
void New_File(Editor_State& E);
void Open_File(Editor_State& E);
void Close_File(Editor_State& E);
bool Save_File(Editor_State& E);
void Save_File_As(Editor_State& E);
void Reload_File(Editor_State& E);
void Check_External_Change(Editor_State& E);
// Before the model is dropped: false when the user cancels.
bool Offer_Saving(Editor_State& E, const std::string& why);

// The library's error box ("Error Message"), information box ("Information
// Message") and question (true for Yes).
void Error_Box(const std::string& text);
void Info_Box(const std::string& text);
bool Question_Box(const std::string& text);
// A program started through its argument vector (waited for or not); one
// that cannot be started is named in an error box, and false.
bool Start_Program(const std::vector<std::string>& argv, bool wait);
// An open selector that leaves the working directory as it was.
bool Select_Keeping_Folder(const std::string& filter, const std::string& title, std::string& chosen);

// Import of a structure file: <Pcr_Code>.cif, or .ins (else .res), into a
// new one-pattern, one-phase model.  False, with why, when the file is
// missing (Pcr_Code then blank) or cannot be read; the model is then as it
// was.  Import_File chooses the file first (unsaved changes offered first).
bool Import_Structure_File(Editor_State& E, bool cif, std::string& message);
void Import_File(Editor_State& E, bool cif);

// Outside programs and viewers.
// Runs the main program on the current file (unsaved changes offered for
// saving first; a data file asked for when a single-pattern refinement has
// none), waits, offers to reload.
void Run_Main_Program(Editor_State& E);
void Start_Suite_Program(const std::string& program);  // not waited for
void View_Job_File(const Editor_State& E, const std::string& ext);
void View_Unsaved_File(Editor_State& E);  // what Save would write; no file left behind
void Print_File();
void Show_About();
void Fill_About_Dialog();  // the version and date of the loaded dialog 102

}  // namespace Ovrin
