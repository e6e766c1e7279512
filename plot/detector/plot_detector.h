// cardomex-2006: the two-dimensional detector window.  Numbered runs
// (numors) of area-detector instruments shown as frame images, projections,
// planes of a reciprocal-space grid, cross sections, omega scans and a 3-D
// zone view, with the detector panel (dialog 165) beside the drawing pane.
//
// Conventions: the module state lives in one record (`Detector()`), alive
// for the whole run.  Images are column-major, Image(a, b) of column a (x,
// 1..nx) and row b (y, 1..ny) at Image[(a - 1) + nx (b - 1)], the kit's grid
// order; pixel p of a frame is (b - 1) Npix_X + a.  The grid is
// Rlu_Grid(h, k, l) at [(h - 1) + nh ((k - 1) + nk (l - 1))].  Zones are
// x1, x2, y1, y2 in plot coordinates (pixels, or r.l.u. in the
// reciprocal-space view).  Everything numbered from 1 stays so here.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "lib/io/instrument_data/instrument_data.h"
#include "plot/shell/plot_state.h"

namespace wkit {
struct Message;
}

namespace cardomex {

// The detector panel (its fields and buttons), the reading progress and the
// UB-matrix dialog.
namespace Detector_Ids {
inline constexpr int Panel = 165, Reading_Dialog = 166, UB_Dialog = 181;
inline constexpr int Instrument_List = 1577, Load_Settings = 1656, Instrument_File = 1657,
                     Browse_Instrument_File = 1658;
inline constexpr int Search_Numor = 1620, Year_List = 1626, Cycle_List = 1627, Search_Button = 1628;
inline constexpr int Data_Directory = 1579, Browse_Data_Directory = 1578, Numor_Initial = 1580, Numor_Final = 1581,
                     Read_From = 1582, Read_To = 1583, Reading_Lamp = 1592, Read_Button = 1584;
inline constexpr int First_Numor_Button = 2023, Previous_Numor_Button = 2017, Display_Numor = 1585,
                     Next_Numor_Button = 2019, Last_Numor_Button = 2021;
inline constexpr int First_Frame_Button = 2022, Previous_Frame_Button = 2016, Display_Frame = 1586,
                     Next_Frame_Button = 2018, Last_Frame_Button = 2020, Strongest_Frame_Button = 2024;
inline constexpr int Header_Field = 1587, Title_Field = 1588, Reflection_Field = 1641, Angles_Field = 1589,
                     Frames_Field = 1596, Wavelength_Field = 1591, Scan_Type_Field = 1590;
inline constexpr int Coordinates_List = 1648, H_View = 1649, K_View = 1650, L_View = 1651, Accept_View = 1652,
                     Projection_Button = 1653, Read_UB_Button = 1654, Preferences_Button = 1597;
inline constexpr int Reading_Progress = 1595, UB_Text = 1655;
}  // namespace Detector_Ids

using TELK_Instrument_Data::SXTAL_Numor_Type;

struct Zone {
  float x1 = 0, x2 = 1, y1 = 0, y2 = 1;
};

// The layout of a plot, from which expose and resize redraw it.
struct Area_Record {
  std::array<float, 4> area{0, 0, 1, 1};        // graphics area x1, y1, x2, y2
  std::array<float, 4> units{0, 0, 1, 1};       // user units
  std::array<float, 2> extra{0, 1};
  std::array<float, 4> pg_area{0, 0, 1, 1};     // presentation area
  std::array<float, 4> pg_units{0, 0, 1, 1};    // presentation units
  float zmin = 0, zmax = 1;
};

struct Detector_State {
  // Windows (-1 closed).  The panel docks at the side of Win_Detector,
  // whose own area is the drawing pane: Win_Panes = {panel, drawing pane}.
  int Win_Detector = -1, Win_Cross = -1, Win_Surface = -1;
  std::array<int, 2> Win_Panes{-1, -1};
  // Modes.
  int View_Mode = 0, Extra_Plot = 0, Intensity_Scale = 0, Select_Mode = 0;
  bool Plot_Drawn = false, Rlu_View = false, Projection_View = false;
  bool H_View = false, K_View = false, L_View = true;
  bool Rlu_Grid_Built = false, Numors_Loaded = false, Load_Instrument_Settings = false, Geometry_Set = false;
  // Detector and numors.
  std::string Instrument_Name;  // 12, blank padded
  int Npix_X = 0, Npix_Y = 0, Npix_Total = 0;
  std::vector<SXTAL_Numor_Type> Numor_List;
  int N_Numors = 0, Current_Numor = 0, Display_Numor = 0;
  std::array<std::array<float, 3>, 3> User_UB{};
  bool User_UB_Given = false;
  int Current_Frame = 1, N_Frames = 0;
  // The directory listing and the range read.
  std::vector<std::string> Numor_Files;
  std::vector<int> Numor_Numbers;
  int N_Dir_Entries = 0, Read_First = 0, Read_Last = 0;
  std::string Instrument_File;
  // Reciprocal-space grid.
  int Grid_N_Along_H = 0, Grid_N_Along_K = 0, Grid_N_Along_L = 0;
  std::vector<float> Grid_H, Grid_K, Grid_L, Rlu_Grid;
  // The map shown and its axes.
  std::vector<float> Image, Pixel_X, Pixel_Y;
  int Image_NX = 0, Image_NY = 0;
  std::vector<float> Omega_Profile;
  Zone Zone_Full, Zone_Plot, Zone_Sel;
  std::array<std::array<float, 2>, 50> Line_Points{};
  std::array<float, 59> Cross_Profile{};
  std::array<Area_Record, 4> Area_Rec{};
  // The rubber band of the mouse (graphics units).
  bool Band = false;
  float Band_X0 = 0, Band_Y0 = 0, Band_X1 = 0, Band_Y1 = 0;
  // The 3-D zone view: the transformation in force before it, the rotation
  // of the drags, the cursor (window pixels) at the last drag step and now.
  std::array<float, 16> Zone3D_Start{}, Zone3D_Rotation{};
  int Drag_X0 = 0, Drag_Y0 = 0, Drag_X1 = 0, Drag_Y1 = 0;
  // The status-bar texts last written (parts 1 to 4).
  std::array<std::string, 4> Status{};
  // Saved plotting-window settings.
  std::array<float, 4> Saved_Units{0, 0, 1200, 800}, Saved_Area{0.15f, 0.15f, 0.85f, 0.85f};
  float Image_At(int a, int b) const {
    return Image[static_cast<std::size_t>((a - 1) + Image_NX * (b - 1))];
  }
};
Detector_State& Detector();
// Graphic-area record 1 to 4: Get_Area_Rec gives it to copy fields out of,
// Set_Area_Rec stores a whole record (Area_Record{} is the reset one).
const Area_Record& Get_Area_Rec(int record);
void Set_Area_Rec(int record, const Area_Record& A);
// Numor_List(Current_Numor), or none while no numor is shown.
const SXTAL_Numor_Type* Current_Numor_Record();

// ---- The window (its loop returns when it is closed)
void Detector2D_Main(Plot_State& S);
bool Detector_Command(Plot_State& S, int command);  // the root window's 40169
void Detector_Expose(Plot_State& S);
void Detector_Resize(Plot_State& S, int window);
bool Inside_Plot_Zone(float x, float y);
void Set_Numor_Fields_State(bool enable);
// Fields of the selected dialog enabled or disabled.
void Set_Field_States(const std::vector<int>& fields, bool enable);
std::vector<std::string> Detector_Year_List(int current_year);
void Register_Detector_Tables();

// ---- Panel handlers
void Detector_Field_Changed(Plot_State& S, const wkit::Message& m);
void Detector2D_PushButton(Plot_State& S, int control);
void Detector_Toolbar_Command(Plot_State& S, int command);
void Detector2D_Mouse(Plot_State& S, const wkit::Message& m);
void List_Numor_Files(bool keep_range);
// "Read": Read_First..Read_Last of the listing into Numor_List; a box says
// why when nothing could be read.
void Read_Numor_Range(Plot_State& S);

// ---- Instrument choices (option 1..8 of list 1577)
void Set_Instrument_Option(int option);

// ---- Images and the grid
void Allocate_Detector_Image();
void Apply_Intensity_Scale(std::vector<float>& v, int scale);
int Frame_Of_Strongest_Pixel(const SXTAL_Numor_Type& numor);
void Build_Frame_Image();
// The six report lines go to `report`.
void Build_Reciprocal_Grid(std::ostream& report);
void Reciprocal_Grid_Image();
// (h, k, l) of pixel (i, j) of frame f of a numor with the current
// orientation and detector geometry; false when the geometry cannot place it.
bool Pixel_Hkl(int i, int j, int frame, const SXTAL_Numor_Type& numor, std::array<float, 3>& hkl);
// The cursor read-out of a point: the four status-bar parts, unchanged
// where the read-out writes nothing.
void Detector_Readout(float x, float y);
void Compute_Cross_Or_Omega();
// Facet vertex lists (from 1) of the zone's surface; empty when too small.
std::vector<std::array<int, 4>> Zone_Surface_Facets(const Zone& zone, int& columns, int& rows);

// ---- Numor information
int Select_Numor(int numor);
void Update_Frame_Fields();
void Show_Numor_Info();
// The orientation of the numor (or User_UB) and the detector geometry of the
// instrument, for the conversions to (h, k, l).
void Set_Numor_Orientation(const SXTAL_Numor_Type& numor);
std::string Frame_Angles_Text(const SXTAL_Numor_Type& numor, int frame);
std::string Reflection_Line(const SXTAL_Numor_Type& numor);
std::string Frame_Title();  // the title of Plot_Frame_Contour
// UB text of dialog 181: three rows of 3F10.6 joined by `line_break`.
std::string UB_Text(const std::array<std::array<float, 3>, 3>& ub, const std::string& line_break);
// Each of the three rows that reads goes into `ub`; false when any fails.
bool Read_UB_Text(const std::string& text, const std::string& line_break, std::array<std::array<float, 3>, 3>& ub);

// ---- Drawing
void Draw_Detector_Image(Plot_State& S, float x1, float x2, float y1, float y2);
void Draw_Cross_Or_Omega();
void Plot_Frame_Contour(Plot_State& S);
void Refresh_Detector_Plots(Plot_State& S);
bool Plot_Zone_Surface();
void Plot_Zone_3D(Plot_State& S);
// The eye (E times the turned z axis, elements 9-11 of the matrix) and the
// target (the centre of the zone as selected) of the 3-D zone view.
std::array<float, 6> Zone3D_Observer(float E, const std::array<float, 16>& rotation, const Zone& zone);
// The starting camera distance: three times the largest value of the image
// (10 for an image with no element).
float Zone3D_Distance(const std::vector<float>& image);
// Sets the view of the 3-D zone window from the camera distance and the
// turned matrix, draws the model and shows it.
void Redraw_Zone_3D(float E, const std::array<float, 16>& rotation);

}  // namespace cardomex
