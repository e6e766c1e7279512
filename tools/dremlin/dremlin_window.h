// Dremlin's window: the main window holding input dialog 102, its menu and
// toolbar, the event loop and the commands; the dialog's reading and filling.
// The logic of a command lives in dremlin_core.h; this side only moves values
// between the kit's fields and the program state.
#pragma once

#include "tools/dremlin/dremlin_core.h"

namespace Dremlin {

// Menu item, toolbar button and field identifiers.
enum Command : int {
  Cmd_Open = 40002, Cmd_Save = 40003, Cmd_New = 40004, Cmd_Close = 40005, Cmd_Save_As = 40006, Cmd_Print = 40007,
  Cmd_Exit = 40008, Cmd_Calculate = 40009, Cmd_Manual = 40011, Cmd_About = 40012, Cmd_View = 40013, Cmd_Template = 40014,
};
inline constexpr int Input_Dialog = 102;
inline constexpr int Main_Menu = 30001;
inline constexpr int Main_Toolbar = 30101;

void Register_Dremlin_Tables();

// The input dialog: each sets the status as the core does.
void Set_Input_State(Program_State& S, int s);
void Read_Dialog(Program_State& S);
void Fill_Dialog(Program_State& S);
void New_Input(Program_State& S);
void Field_Changed(Program_State& S, int field);
void Browse_Work_Dir(Program_State& S);

// The shell.
int Dremlin_Main(Program_State& S);
void Event_Loop(Program_State& S);
void Do_Command(Program_State& S, int id);
void View_Results(Program_State& S);
void Run_Viewer(Program_State& S);

}  // namespace Dremlin
