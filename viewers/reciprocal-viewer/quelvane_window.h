// quelvane's frame: the main window, its menu and toolbar commands, the
// pointer, the dialogs and the drawing of the plane and three-dimensional
// views on the window kit.  The data live in the core's Viewer_State;
// Frame_State adds what only the frame and the views use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kits/wkit/wkit.h"
#include "viewers/reciprocal-viewer/reciprocal_state.h"

namespace quelvane {

struct Resolution_Circle {
  unsigned colour = 65535;
  float d = -1.0f;
};

// Commands of the menu and the toolbars.
enum Command : int {
  Cmd_About = 40005, Cmd_Help = 40006, Cmd_Open = 40007, Cmd_Export_PS = 40008, Cmd_Export_Metafile = 40009,
  Cmd_Close = 40010, Cmd_Circles = 40012, Cmd_IObs = 40013, Cmd_ICalc = 40014, Cmd_IDiff = 40017,
  Cmd_Edit_Any = 40018, Cmd_Cells = 40019, Cmd_Space_Group = 40020, Cmd_D_Min = 40021, Cmd_List = 40022,
  Cmd_ED_Planes = 40023, Cmd_Dynamic_Cell = 40024, Cmd_XYZ_Limits = 40025, Cmd_Find_Cell = 40027,
  Cmd_View_B = 40101, Cmd_View_C = 40102, Cmd_View_Zone = 40103, Cmd_Layer_Up = 40104, Cmd_Observed = 40105,
  Cmd_Absences = 40106, Cmd_Print = 40107, Cmd_Toolbar_Help = 40108, Cmd_Show_Cell = 40109,
  Cmd_Layer_Down = 40110, Cmd_Show_Circles = 40111, Cmd_3D = 40112, Cmd_Exit = 40113, Cmd_View_A = 40114,
  Cmd_Edit_Input = 40115, Cmd_Rotate_Z = 40116, Cmd_2D = 40117, Cmd_Rotate_XY = 40118, Cmd_Zoom = 40119,
  Cmd_Translate = 40120, Cmd_New_Centre = 40122
};

// Scratch of the 3-D view's points, kept between frames.
struct Depth_Buffers {
  std::vector<int> order, order_tmp;  // indices of the points shown
  std::vector<std::uint32_t> keys, key_tmp;
  std::vector<float> xs, ys;
  std::vector<unsigned> colours;
};

struct Frame_State {
  Viewer_State V;

  // Application.
  std::string settings_path, start_directory, last_directory;
  std::string input_file_name, edit_file_name, export_base_name;
  bool exit_requested = false;
  int plot_window = 0;      // the pane the views are drawn in
  int second_toolbar = 0;   // 30102 in 2-D, 30103 in 3-D, 0 none

  // View choices.
  bool view_2d = false, view_3d = false;
  int view_axis = 0;  // 1 a*, 2 b*, 3 c*, 4 [uvw], 0 before a file
  bool zone_chosen = false;  // "View on User choice" is checked (also when its dialog was cancelled)
  std::array<int, 4> layer{};
  IVec3 zone_uvw{0, 0, 1}, zone_basis1{1, 0, 0}, zone_basis2{0, 1, 0};
  bool show_observed = false, show_absences = false, show_circles = false, show_cell = false;
  std::array<bool, 3> cell_shown{}, cell_moves{true, true, true};
  std::array<std::array<int, 6>, 3> cell_ranges{};  // h0, h1, k0, k1, l0, l1 per cell
  bool cell_dialog_open = false, ed_dialog_open = false, dynamic_dialog_open = false;
  std::vector<Resolution_Circle> circles;
  std::array<unsigned, 10> circle_colours{};

  // 3-D view and pointer.
  bool mouse_rotate_xy = false, mouse_rotate_z = false, mouse_translate = false, mouse_zoom_mode = false;
  bool dragging = false;
  double last_x = 0, last_y = 0;  // pixels
  float last_gx = 0, last_gy = 0;
  float plot_scale = 1.0f, plot_shift_x = 0.0f, plot_shift_y = 0.0f, zoom = 1.0f;
  Mat3 orientation{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, axes_matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  int detail_window = -1;
  int detail_mode = 0;  // of the last profile drawn: 0 contours, 1 surface
  float detail_elevation = 22.5f, detail_azimuth = 0.0f;
  IVec3 picked_hkl{}, hover_hkl{};

  // Dynamic cell dialog.
  std::array<float, 6> dynamic_cell{}, dynamic_cell_reference{}, dynamic_percent{100, 100, 100, 100, 100, 100};
  std::string crystal_system_text;

  // Colours (red + 256 green + 65536 blue).
  unsigned net_colour = 255, point_colour = 16777215, absence_colour = 16711935;
  std::array<unsigned, 20> intensity_colours{};
  std::array<unsigned, 9> cell_colours{};

  std::array<float, 4> limits{};  // x-min, x-max, y-min, y-max of the last fit
  Depth_Buffers depth_buffers;
  std::string title;
};

inline unsigned rgb(unsigned r, unsigned g, unsigned b) { return r + 256u * g + 65536u * b; }

// State.
void Init_Frame(Frame_State& F);         // colours and the start values of everything
void Reset_Viewer_State(Frame_State& F);  // the start values of a Close
bool File_Open(const Frame_State& F);

// Tables of menus, toolbars and dialogs.
void Register_Tables();

// Drawing (kit calls on the plot pane).
void Select_Window_Drawing(Frame_State& F);
void Draw_Start_Screen();
void Clear_To_Black();  // a new picture of the selected window in black
void Fit_Plot_To_Window(Frame_State& F);
void Draw_Plane(Frame_State& F);
void Draw_3D_View(Frame_State& F);
// The indices in b.order sorted by the points' z, far (smallest) first, equal ones kept in order.
void Sort_By_Depth(const std::vector<std::array<float, 5>>& P, Depth_Buffers& b);
void Update_View_Matrix(Frame_State& F);
void Update_Axes_Matrix(Frame_State& F);
// A reflection of the plane within 5 graphics units of (gx, gy), layer index put in.
bool Find_Reflection_At(const Frame_State& F, float gx, float gy, IVec3& hkl);

// Commands.
void Menu_Command(Frame_State& F, int id);
void Sync_Menus(const Frame_State& F);
void Show_Messages(Frame_State& F);
void Error_Message(const std::string& text);
bool Open_File(Frame_State& F, const std::string& name);  // the Open command after its selector
void Close_File_Command(Frame_State& F);
void Recompute_Plane(Frame_State& F);
void Recompute_3D_View(Frame_State& F);
void Repaint_View(Frame_State& F);
void Show_Cell_Status(const Frame_State& F);
void Show_Space_Group_Status(const Frame_State& F);
void Show_HKL_Status(const IVec3& h);

// Pointer and the detector profile.
void Mouse_Button_Down(Frame_State& F, const wkit::Message& m);
void Mouse_Button_Up(Frame_State& F, const wkit::Message& m);
void Mouse_Move(Frame_State& F, const wkit::Message& m);
void Draw_Detector_Profile(Frame_State& F, const IVec3& hkl, int mode = 0);
// Points near a reflection of the view axis: x, y, intensity (at most 1000).
void Collect_Detector_Points(const Frame_State& F, const IVec3& hkl, std::vector<std::array<float, 3>>& pts);

// Dialogs.
void Resolution_Circles_Dialog(Frame_State& F);
int Zone_Axis_Dialog(Frame_State& F);
int D_Min_Dialog(Frame_State& F);
int XYZ_Limits_Dialog(Frame_State& F);
int Unit_Cells_Dialog(Frame_State& F);
int Space_Group_Dialog(Frame_State& F);
void Open_Dynamic_Cell_Dialog(Frame_State& F);
void Set_Dynamic_Cell_Fields(Frame_State& F);
void Apply_Dynamic_Cell(Frame_State& F);
void Show_Cells_Settings(Frame_State& F);
void Read_Cells_Ranges(Frame_State& F);
void Show_ED_Planes_Table(Frame_State& F);
void Apply_ED_Planes_Table(Frame_State& F);
void Dialog_Field_Changed(Frame_State& F, const wkit::Message& m);
void Dialog_Button(Frame_State& F, const wkit::Message& m);

// Settings file and the main routine.
std::string Settings_Folder(const std::string& text);  // the folder of a "lastd" line
void Read_Settings_File(Frame_State& F);
void Write_Settings_File(Frame_State& F);
int Viewer_Main(Frame_State& F, const std::vector<std::string>& args);

}  // namespace quelvane
