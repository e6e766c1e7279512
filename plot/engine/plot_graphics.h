// cardomex-2006: the plots of a series of patterns (the grid check, 3-D
// lines, 3-D surface, 2-D contour maps), the plot range, the reflection
// marks, printing and export, the generic graphics mode and the OpenGL model
// of a series.  Drawing goes through the kit (kits/wkit); the grid and the
// generic graphics state are module data, alive for the whole run.
//
// Conventions: patterns are numbered from 1 as in the profile list; the grid
// holds Grid_Z[i + nx * j], point i of pattern first + j; colours are red +
// 256 green + 65536 blue.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "plot/shell/plot_state.h"

namespace wkit {
struct Message;
enum class TextAlign : int;
}

namespace cardomex {

// The main window's user units, whatever its size in pixels, and the
// plotting area inside them as fractions of the window.
inline constexpr float Win_Width = 1200.0f, Win_Height = 800.0f;
struct Area_Fractions {
  float left, bottom, right, top;
};
inline constexpr Area_Fractions Plot_Area{0.15f, 0.15f, 0.85f, 0.85f};
// The plotting area in window units.
inline constexpr float Area_X0 = Win_Width * Plot_Area.left, Area_X1 = Win_Width * Plot_Area.right;
inline constexpr float Area_Y0 = Win_Height * Plot_Area.bottom, Area_Y1 = Win_Height * Plot_Area.top;

// Sizes in thousandths of the drawing area as the kit's character width
// (n/1000) and height (2n/1000).
float Thousandths_To_Real(int n);
float Thousandths_To_Real_x2(int n);

// ---- Plot range
struct Profiles_Xrange {
  float XminAll = 0, XmaxAll = 0;
};
// The x extent of the loaded profiles (trimmed by the excluded regions at
// their sides when the preference asks for it and the result is not empty).
Profiles_Xrange Get_Profiles_Xrange(const Plot_State& S);
// The extent always trimmed; empty when xmax <= xmin.
void Get_Profiles_Xrange_Excl(const Plot_State& S, float& xmin, float& xmax, bool& empty);
// One profile's [lo, hi] after its side regions (in their stored order).
void Trim_Excluded_Sides(const Diffraction_Pattern& p, const PRF_Reflections& r, float& lo, float& hi);
// "Focus": the y limits fitted to the points strictly inside the x window;
// nothing changes when there are none or all have one value.
void Focus_Plot(Plot_State& S);

// ---- Patterns grid
struct Patterns_Grid_State {
  std::vector<float> Grid_X, Grid_Y, Grid_Z;
  std::string Grid_Y_Title;
  int nx = 0, ny = 0;
  int first = 1, last = 0;  // the patterns of the grid
};
Patterns_Grid_State& Patterns_Grid();
// status 0 and the grid rebuilt, or -1 with the message; option "log" for
// the logarithmic grid (values below 1 raised to 1).
void Check_Patterns_Grid(const Plot_State& S, float xmin, float xmax, int first, int last, int& status,
                         std::string& message, const std::string& option = "");

// ---- Series plots (drawn on the main window; nothing for a window of no size)
// The x range of a contour map is the plot's own (`Plot_State::Shown`),
// shared with the 2-D plot; the patterns are the map's.
struct Series_View {
  float Rotation = 0, Elevation = 22;
  int Plot_FirstProfile = 1, Plot_NProfiles = 0;  // the patterns of the contour map
  // The x range of the 3-D plot: the view's from the menu, the data's
  // once the view is turned; a redraw keeps it.
  bool Lines_Range = false;
  float Lines_X1 = 0, Lines_X2 = 0;
  // Contour zoom band, graphics units.
  bool Band = false;
  float Band_X = 0, Band_Y = 0;
};
Series_View& Series();
void plot_graph3d(Plot_State& S, int n, float xmin, float xmax, float ymin, float ymax, float rotation,
                  float elevation);
void plot_graph3dsurf(Plot_State& S, float rotation, float elevation);
// The four values are stored for the cursor read-out (the x range as the
// plot's); the map is the grid's.
void plot_graph2dcontour(Plot_State& S, float xmin, float xmax, int first, int last);
// The custom-fill corrections of the contour preferences (levels 3 to 50,
// granularity 4 to 20 in steps of 4); stored back.
void Correct_Contour_Preferences(Plot_Preferences& P);
// The labels of the custom-fill colour key.
std::vector<std::string> Contour_Key_Labels(int granularity);
// The map of an nx by ny grid over z1..z2 by the contour type of the
// preferences (1-5; types 3 to 5 filled, 5 with its colour key), into the
// presentation units in force.
void Draw_Contour_Map(Plot_Preferences& P, const std::vector<float>& z, int nx, int ny, float z1, float z2);
// The x and y scales of a contour map in the numbering fonts, then black.
void Draw_Contour_Scales(const Plot_Preferences& P);
// The text styles of the plot preferences: font, style, size and colour;
// a title position 2 left, 4 right, else centred; the y-title code of a
// position (1 none ... 10).
void set_text_style(const Text_Style& t, float factor = 1.0f);
int kit_style(int style);  // the kit's style code of a preference style 1-9
wkit::TextAlign align_of(int position);
std::string y_title_code(int position);
// Redraw of the current series mode; false in the other modes.
bool Refresh_Series_Plot(Plot_State& S);

// ---- Reflection marks
// Tick row of a phase under a profile result (plot units): the same rows the
// 2-D plot draws.
void Tick_Row(const Plot_State& S, int phase, float& top, float& bottom);
// The rows of Refl_NPhases phases in a band of height h.
void Build_Tick_Rows(Plot_State& S, float h);
// The band under a profile result whose y runs from ymin to ymin + r.
void Set_Tick_Band(Plot_State& S, float ymin, float r, int phases);
void Mark_PRF_Reflections(const Plot_State& S, const std::vector<int>& reflections);  // 0-based indices
struct HklGen_Entry {
  float x = 0, top = 0;
};
void Mark_HKLGen_Reflections(const Plot_State& S, const std::vector<HklGen_Entry>& list, const std::vector<int>& which);
// The box of labels at the pointer (graphics units), moved left or down by
// half the window when it would leave it.
struct Label_Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Label_Box Reflection_Label_Box(float x0, float y0, int longest, int n);
void Draw_Reflection_Labels(const std::vector<std::string>& labels, float x0, float y0, int longest);
// The reflections of the active PRF profile whose ticks lie within `dx` of x
// in the tick row under the pointer.
std::vector<int> Search_PRF_Refl(const Plot_State& S, float x, float y, float dx);

// ---- Printing and export
void Print_Plot(Plot_State& S);
void Save_Graphics_File(Plot_State& S);
// The name and version at the bottom right of a drawing: the footer of
// printed and exported plots and of the 3-D model view.
void Draw_Window_Title(const Plot_State& S);

// ---- The commands of these plots; false for any other command.
bool Graphics_Command(Plot_State& S, int command);
// The mouse in the series modes (turning, contour zoom) and the reflection
// marks of the 2-D plot; false when the root handler goes on with it.
bool Graphics_Mouse(Plot_State& S, const wkit::Message& m);
// The contour map's mouse: read-out, zoom by a band, the whole series again.
void MouseMovement_graph2dcontour(Plot_State& S, const wkit::Message& m);
// The 3-D views turn while a button is held.
void MouseMovement_graph3d(Plot_State& S, const wkit::Message& m);
void Register_Graphics_Tables();
void Register_Generic_Tables();
void Register_Model3D_Tables();
// The x-axis legend of the loaded profiles.
std::string Plot_X_Legend(const Plot_State& S);

// ---- Generic graphics (curves, histograms, polar plots, pie charts)
inline constexpr int Max_Gen_Curves = 40;
struct Generic_Graphics_State {
  std::vector<std::string> Gen_Lines;
  int Gen_NLines = 0;
  std::string Gen_File_Name, Gen_Title, Gen_Legend_X, Gen_Legend_Y;
  std::string Gen_Plot_Type = "polyl";
  int Gen_N_Plots = 0;
  std::array<int, Max_Gen_Curves> Gen_N_Points{};
  std::array<std::string, Max_Gen_Curves> Gen_Curve_Name{};
  std::array<bool, Max_Gen_Curves> Gen_Legend{}, Gen_Errbar{}, Gen_Marker{}, Gen_Scatter{};
  int Rows = 0;                            // rows of the value tables
  std::vector<float> Gen_X, Gen_Y, Gen_Err;  // [row + Rows * curve], 0-based
  int Gen_Window = -1;
  float x(int i, int k) const { return Gen_X[static_cast<std::size_t>(i + Rows * k)]; }
  float y(int i, int k) const { return Gen_Y[static_cast<std::size_t>(i + Rows * k)]; }
  float err(int i, int k) const { return Gen_Err[static_cast<std::size_t>(i + Rows * k)]; }
};
Generic_Graphics_State& Generic();
// The state back to empty ("polyl", no options, no curves); the tables stay.
void Init_Generic_Graphics();
// Reads a .gdf file; false with the message (the state keeps what was read).
bool Read_Generic_Data_File(const std::string& file, std::string& message);
// Reads a .seq file anew (reread) or only repeats the dialog; false after a
// failure (message not empty) or a cancel (message empty).
bool Read_Sequential_File(Plot_State& S, const std::string& file, bool reread, std::string& message);
void Draw_Generic_Plot(const Plot_State& S);
void Draw_Generic_Empty_Window(const Plot_State& S);
void Draw_Curves(const Plot_State& S);
void Draw_Histogram(const Plot_State& S);
void Draw_Polar_Plot(const Plot_State& S);
void Draw_Pie_Chart(const Plot_State& S);
// The mode in its own window until it is closed or left by Exit.
void Generic_Graphics_Main(Plot_State& S, int open_now = -1);  // -1 absent, 0 false, 1 true
// One command of the mode's menu or toolbar; finish 1 after a failed or
// cancelled Open or Reload, -1 after Exit, else 0.
void Generic_Graphics_Command(Plot_State& S, int command, int& finish);
// The Open command: a .gdf or .seq file chosen, read and drawn; error after
// a cancel, another extension or a failed read.
void Open_Generic_File(Plot_State& S, bool& error);
// The plot printed, or exported to a file named with "ps" or "emf".
void Print_Generic_Graphics(Plot_State& S);
void Export_Generic_Graphics(Plot_State& S, const std::string& extension);
// The export name: the extension from the file name's last dot on replaced.
std::string Generic_Export_Name(const std::string& name, const std::string& extension);

// ---- The OpenGL model of a series (its own window)
struct Model3D_State {
  int Win_Model3D = -1;
  int Render_Method = 4;
  float Light_Elevation = 45, Light_Rotation = 0, Light_Distance = 12;
  float Observer_Elevation = 22.5f, Observer_Rotation = -45, Observer_Distance = 20;
  float Scale_X = 1, Scale_Y = 1, Scale_Z = 1;
  std::array<float, 3> Light_Position{0, 8.485281f, 8.485281f};
  std::array<float, 3> Observer_Position{-13.065629f, 7.653669f, 13.065629f};
  float Step_Angle = 4;
  int Model_Colour = 160 + 256 * 50 + 65536 * 192, Edge_Colour = 0;
  bool Dragging = false;
  float Previous_X = 0, Previous_Y = 0;
  std::string W3d_File_Name, Ps_File_Name;
};
Model3D_State& Model3D();
std::array<float, 3> Position_Vector(float elevation, float rotation, float distance);
void Set_Observer_Vector();
void Set_Light_Vector();
// Smooths the grid in place: one pass along x, one across the patterns.
void LowPass_Model3D();
void Build_Model3D(const Plot_State& S);
void Redraw_Model3D();
// The model file name: the text after the last dot replaced by "w3d"
// (taken from the file name only), else ".w3d" appended.
std::string W3d_Name(const std::string& name);
// One drag step and one animation step of the observer.
void Model3D_Drag_Step(float x, float y);
void Model3D_Animation_Step();
void Model3D_Main(Plot_State& S);
// The commands of the model window's menu.
void Scale_Model3D(Plot_State& S);
void Info_Model3D();
void About_Model3D(Plot_State& S);
void Save_Model3D_Message(Plot_State& S);
void Save_Model3D_W3d(Plot_State& S);
void Print_Model3D(Plot_State& S);
void Light_Control();
// The position texts and the picture of the light and observer dialogs.
void Draw_Light_Preview();
void Draw_Observer_Preview();
void Observer_Control();

}  // namespace cardomex
