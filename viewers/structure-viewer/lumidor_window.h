// lumidor's application: start-up, the main window with its menu, toolbars
// and OpenGL view, the message loop and its dispatch, the file commands,
// picture export, and the option dialogs that edit the scene.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kits/wkit/wkit.h"
#include "viewers/structure-viewer/lumidor_draw.h"
#include "viewers/structure-viewer/lumidor_ids.h"
#include "viewers/structure-viewer/lumidor_scene.h"

namespace lumidor {

enum Command : int {
  Cmd_New = 40002, Cmd_Open = 40003, Cmd_Save = 40004, Cmd_Save_As = 40005, Cmd_Close = 40006, Cmd_Exit = 40007,
  Cmd_About = 40009, Cmd_K_Vectors = 40012, Cmd_Symmetry = 40013, Cmd_Moment = 40014, Cmd_Atoms = 40015,
  Cmd_Bonds = 40016, Cmd_List_Moments = 40017, Cmd_Polyhedra = 40018, Cmd_Mag_Operators = 40019,
  Cmd_Mag_Atoms = 40020, Cmd_Lattice = 40021, Cmd_Axes = 40023, Cmd_Manual = 40024, Cmd_Box = 40025,
  Cmd_Lamp = 40026, Cmd_Export = 40028, Cmd_Graphics = 40029, Cmd_Panel = 40030,
  Cmd_Cell_Colour = 40101, Cmd_Multiple_Cells = 40102, Cmd_Hide_Cell = 40103, Cmd_Single_Cell = 40104,
  Cmd_Show_Axes = 40105, Cmd_Hide_Atoms = 40106, Cmd_Hide_Axes = 40107, Cmd_Background = 40108,
  Cmd_Hide_Bonds = 40109, Cmd_Show_Atoms = 40110, Cmd_Hide_H = 40111, Cmd_Show_Bonds = 40112,
  Cmd_Show_Moments = 40113, Cmd_Hide_Moments = 40114, Cmd_New_File = 40115, Cmd_Show_H = 40116,
  Cmd_Open_File = 40117, Cmd_Reload = 40118, Cmd_Save_File = 40119, Cmd_Save_As_File = 40120, Cmd_Edit = 40121
};

struct Viewer {
  Scene S;
  Gl_Lists G;
  std::string Current_File, Suite_Dir, Platform = "LINU";
  char Path_Sep = '/';
  int Mouse_Mode = 1;
  bool Continuous_Read = false, Editing = false, Dragging = false;
  Vec3 Drag_Start{}, Drag_Point{};
  int Last_X = 0, Last_Y = 0;
  int Text_Window = -1, List_Window = -1;
  int Export_Width = 600, Export_Height = 480;  // pixels of an exported picture
  int Panel_X = -1, Panel_Y = -1;               // where the main panel stands, beside the main window
  bool Running = true;
  bool Gl_Ready = false;
  std::string Kept_Scene;  // the scene text as last read, saved or begun: New asks to save when it changed
};

inline constexpr const char* Title = "Lumidor Ver-2.0";

// The file named by the command-line argument: quotes removed, ".ykvx"
// appended when the name has none of ".YKVX", ".TKR" and ".CIF" in it.
std::string Command_Line_File(const std::string& argument);
void Register_Tables();
int Viewer_Main(Viewer& V, const std::vector<std::string>& args);
// Where the splash dialog stands on a screen of that size (pixels).
std::pair<int, int> Splash_Position(int screen_width, int screen_height);
// One message, then the scene redrawn.
void Dispatch(Viewer& V, const wkit::Message& m);
void Run_Command(Viewer& V, int id);
void Draw(Viewer& V);
// The option dialogs.
void Load_Main_Panel();  // dialog 101, rotation chosen
void Load_Dialogs();
void Refresh_Dialogs(Viewer& V);
void Show_File_Name(const Viewer& V);
void Show_Atom_Page(Viewer& V);
void Show_Bond_Page(Viewer& V);
void Apply_Dialog(Viewer& V, int dialog);
void Field_Changed(Viewer& V, int dialog, int field);
void Push_Button(Viewer& V, int dialog, int button);
// The file the moment listing of `scene_file` goes to.
std::string Moment_List_File(const std::string& scene_file);

}  // namespace lumidor
