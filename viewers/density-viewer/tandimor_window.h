// Tandimor window: the main window, its menu and the graphics window of a
// loaded map, on wkit.  The logic lives in the core (tandimor_core.h).
#pragma once

#include <string>
#include <vector>

#include "viewers/density-viewer/tandimor_core.h"

namespace Tandimor {

inline const std::string Viewer_Version = "04.06";

// What the window keeps for the whole run.
struct Viewer_State {
  std::string Engine = "quendal";       // the engine started by "Quendal Program"
  std::string Code_File, Input_File, Binary_File, Ascii_File, Work_Dir, Output_File;
  int Input_Kind = 0;                   // 0 control file, 1 binary map, 2 ASCII map, 3 MAP text file
  Input_Data Input;
  Map_State Map;
  View_State View;
  Level_Settings Levels;
  Graphics_Settings Settings;
  int View_Mode = 1;                    // 1 contour, 2 filled contour, 3 3-D contour, 4 isosurface
  bool Map_Loaded = false;
  bool Error_Flag = false, Cancel_Flag = false, Modified_Flag = false, Settings_Changed = false;
  bool Show_Legends = false;
  bool Show_Atoms = false, Show_Peaks = false, Pointer_Active = false;
  bool User_Set_Defined = false;        // the user's colour set was given
  int Graphics_Bitmap = 0;
  int Output_Window = -1;               // the child window of the engine's listing
  std::array<float, 2> View_Angles{-90.0f, 22.5f};
  std::array<float, 2> Drag_Position{};
  int Mouse_Button = 0;
  std::array<std::string, 3> Plane_Points;
  TELK_Atoms::Atom_List_Type Cell_Atoms;
  bool Cell_Atoms_Made = false;
  Iso_State Iso;
  Links_State Links;
  std::array<std::array<float, 3>, 3> View_Frame{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<float, 6> Iso_Box{};
  std::string Last_Note;                // the last modeless note (mesh capacity, skipped links)
};

// The menu and toolbar tables of the program.
void Register_Viewer_Tables();
// The input-data dialog 116 and its eight pages.
void Register_Input_Dialog();
// Dialog 116: page 0 a new input (every page empty), -1 the title, else the
// page shown first.  OK stores every page (a failing page keeps it open).
void Dialog_Input_Data(Viewer_State& S, int page);
// The graphics window of the loaded map; returns when the user leaves it.
void Graphics_Window(Viewer_State& S);
// Open (40026): a control file or map chosen in the load selector; true when
// a map was read (the graphics window follows).  A cancelled selector blanks
// Work_Dir and sets Cancel_Flag.
bool Open_Input_File(Viewer_State& S);
// Save (40027): the control file under the name the save selector gives
// (".inp" added to a name without extension), the reflections file asked
// for when none is set.  A cancelled selector sets Cancel_Flag and clears
// Modified_Flag; a save keeps Modified_Flag as it was.
bool Save_Input(Viewer_State& S);
// "Quendal Program" (40005): the engine run on the control file and its map
// read; true when a map was read (the graphics window follows).  Nothing
// happens while Cancel_Flag is set.
bool Engine_Command(Viewer_State& S);
// New (40025): the input dialog on every page, then the control file saved.
void New_Input(Viewer_State& S);
// The program: args are the command line after the program name.
int Viewer_Main(Viewer_State& S, const std::vector<std::string>& args);
// The export name: everything after the first "." of the file's name replaced by ext.
std::string Export_Name(const std::string& chosen, const std::string& ext);

}  // namespace Tandimor
