// quelvane's frame: the main window, its menu commands and the drawing of the
// plane and three-dimensional views on the window kit.  The data live in the
// core's Viewer_State; Frame_State adds what only the views use.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

struct Resolution_Circle {
  unsigned colour = 65535;  // yellow
  float d = 0.0f;
};

struct Frame_State {
  Viewer_State V;
  bool file_open = false;
  int plot_window = 0;  // the pane the views are drawn in
  int view_axis = 0;  // 1 a*, 2 b*, 3 c*, 4 [uvw], 0 before a file
  std::array<int, 4> layer{};
  bool view_2d = false, view_3d = false;
  bool show_cell = true, show_absences = true, show_observed = true, show_circles = true;
  unsigned net_colour = 255, point_colour = 16777215, absence_colour = 16711935;
  std::array<unsigned, 20> intensity_colours{};
  std::vector<Resolution_Circle> circles;
  float plot_scale = 1.0f;
  std::array<float, 4> limits{};  // x-min, x-max, y-min, y-max
  std::string title;
  std::string message_text;  // the output window's lines
};

void Init_Frame(Frame_State& F);

// Drawing (kit calls; the window must be selected).
void Draw_Start_Screen();
void Fit_Plot_To_Window(Frame_State& F);
void Draw_Plane(Frame_State& F);
void Draw_3D(Frame_State& F);

// Commands of the main menu, as the window's loop and the scripts run them.
bool Open_File(Frame_State& F, const std::string& path);
void Close_File(Frame_State& F);
void View_Along(Frame_State& F, int axis);
void View_3D(Frame_State& F);
void Find_Cell(Frame_State& F);
void Redraw(Frame_State& F);

int Viewer_Main(Frame_State& F, const std::vector<std::string>& args);

}  // namespace quelvane
