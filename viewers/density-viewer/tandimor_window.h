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
  std::string Code_File, Input_File, Binary_File;
  Input_Data Input;
  Map_State Map;
  View_State View;
  Level_Settings Levels;
  Graphics_Settings Settings;
  int View_Mode = 1;                    // 1 contour, 2 filled contour, 3 3-D contour
  bool Map_Loaded = false;
  bool Error_Flag = false;
  bool Show_Legends = false;
  int Graphics_Bitmap = 0;
  std::array<float, 2> View_Angles{-90.0f, 22.5f};
};

// The menu and toolbar tables of the program.
void Register_Viewer_Tables();
// The program: args are the command line after the program name.
int Viewer_Main(Viewer_State& S, const std::vector<std::string>& args);
// The export name: the file name's extension (after its last ".") replaced by ext.
std::string Export_Name(const std::string& chosen, const std::string& ext);

}  // namespace Tandimor
