// Tandimor core: what the density-map viewer does without a window.  The
// engine's control file written and read back, the engine run and its map
// read, files opened by their extension, the map on the current limits, the
// sections, levels, caption and read-out of the contour views, the isosurface
// mesh, the atoms-and-links file, the settings and what the input pages store.
//
// Conventions of this header:
// - Failures come back as false with a message text (the shell shows it in
//   the "Error Message" box); nothing here shows a window.
// - Arrays are 0-based; (i, j, k) of the text is [i-1 + N1 ((j-1) + N2 (k-1))].
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace Tandimor {

inline constexpr int Max_Input_Atoms = 800;

// The input data of the engine's control file.
struct Input_Data {
  std::string Map_Title, Spgr_Symbol, Atoms_File, Reflection_File, Binary_File;
  std::array<float, 6> Cell_Values{};
  TELK_Atoms::Atom_List_Type Atom_List;
  int Fourier_Type = 1;
  std::array<int, 3> Grid_Divisions{};
  std::array<float, 2> F000_Values{0.0f, 1.0f};
  std::array<float, 2> S_Range{};
  float Sigma_Cut = 0.0f;
  bool Binary_Flag = false;
  std::array<int, 9> Column_Positions{};  // h k l fo fc sigma phase a b
  int List_Code = 0;
  std::array<float, 3> Distance_Limits{};
  int Peak_Count = 0;
  bool Search_Peaks = false;
  std::array<std::array<float, 3>, 3> Transform_Matrix{};
};

// The input data as a new open finds them: file names blank, the viewer's
// title, no peaks, grid, F000, list or columns (cell, group, Fourier type and
// atoms kept).
void Reset_Input_Data(Input_Data& D);

// The "Form" description of the column positions ("h k l fo fc phase" when none).
std::string Column_Description(const std::array<int, 9>& positions);
// The whole control file as the viewer writes it.
std::string Engine_Input_Text(const Input_Data& D);
// Writes it whole (temporary file and rename).
bool Write_Engine_Input(const Input_Data& D, const std::string& file, std::string& message);
// Reads a control file's lines into D; false with a message naming the line
// when a line is malformed (the values read before it stay).
bool Read_Engine_Input(const std::vector<std::string>& lines, Input_Data& D, std::string& message);
bool Read_Engine_Input_File(const std::string& file, Input_Data& D, std::string& message);

// The binary map the engine writes for a control file: the name its "File bin"
// line gives (as the engine takes it, from the folder both run in), else the
// control file's name up to its first "." and ".bin".
std::string Binary_Map_Name(const std::string& input_file, const Input_Data& D);
// The engine's root name of a control file: its folder and its file name up
// to the first "." (run.1.inp gives run).
std::string Engine_Root_Name(const std::string& input_file);

// ---- Map state --------------------------------------------------------------------------------
struct Map_State {
  std::string Map_Title, Map_Version;
  TELK_Crystal_Metrics::Cell_Type Cell;
  TELK_Crystallographic_Symmetry::Space_Group_Type SpaceGroup;
  TELK_Atoms::Atom_List_Type Atoms;
  std::string Input_File, Binary_File, Reflection_File, Atoms_File;
  std::array<int, 9> Column_Positions{};
  int List_Code = 0;
  std::array<float, 3> Distance_Limits{};
  std::array<float, 2> F000_Values{};
  int Fourier_Type = 0;
  std::array<float, 2> S_Range{};
  float Sigma_Cut = 0.0f;
  int Peak_Count = 0;
  std::array<int, 3> Grid_Divisions{};
  float Map_Min = 0.0f, Map_Max = 0.0f, Map_Mean = 0.0f, Map_Sigma = 0.0f;
  std::array<float, 6> Map_Limits{};  // xmin xmax ymin ymax zmin zmax
  std::array<float, 3> Grid_Steps{};
  std::vector<float> Density_Map;  // N1 N2 N3
  std::vector<float> Limits_Map;   // (N1+1) (N2+1) (N3+1)
  std::array<bool, 3> Oblique_Section{};
  float D(int i, int j, int k) const;  // 1-based
  float L(int i, int j, int k) const;  // 1-based
};

// Reads the whole binary map from its bytes; on failure the message names the
// block that could not be read ("Error reading the binary file...(Cell...)").
bool Read_Binary_Map_Bytes(const std::string& bytes, Map_State& M, std::string& message);
bool Read_Binary_Map_File(const std::string& file, Map_State& M, std::string& message);

// Fills Limits_Map on Map_Limits, Map_Min and Map_Max, and the oblique flags.
void Make_Limits_Map(Map_State& M);

// ---- Sections --------------------------------------------------------------------------------
// The part of the graphics state that the sections read and write.
struct View_State {
  int View_Axis = 1;                       // 1 x-y (along z), 2 y-z (along x), 3 z-x (along y)
  std::array<int, 3> Current_Layer{1, 1, 1};  // per cell axis x, y, z
  // Section_Grid: (origin, step) in cell fractions of the horizontal, vertical and stacking axes.
  std::array<std::array<float, 2>, 3> Section_Grid{};
  std::array<float, 4> Plot_Steps{};       // pu, du, pv, dv of an oblique section (angstroms)
  // Corners A (hmin, vmin), B (hmin, vmax), C (hmax, vmax), D (hmax, vmin) of
  // an oblique section on the plot (angstroms), set with Plot_Steps.
  std::array<std::array<float, 2>, 4> Oblique_Corners{};
  bool Plane_Mode = false;
  std::array<float, 4> Plane_Window{};     // umin, umax, vmin, vmax (angstroms)
  float Plane_Offset = 0.0f;
  std::array<float, 2> Plane_Angles{};     // A1, A2 (degrees)
  std::array<float, 3> Plane_Normal{};     // A, B, C
  float Plane_D = 0.0f;
  bool Adding_Layers = false;
  float Add_From = 0.0f, Add_To = 0.0f;
  int Sum_Mode = 0;                        // 0 all values, 1 only >= 0, 2 only < 0
  std::vector<std::array<float, 2>> Layer_Ranges;  // (From, To) cell fractions while adding layers
  std::vector<float> Section_Array;        // S(column, row) at [column-1 + columns (row-1)]
  int Section_Columns = 0, Section_Rows = 0;
};

// Horizontal, vertical and stacking cell axes (0-based) of a view axis, and their grid sizes.
std::array<int, 3> Section_Axes(int view_axis);
// Section_Grid from Map_Limits and Grid_Steps.
void Set_Section_Grid(const Map_State& M, View_State& V);

void Frac_To_Cartesian(const Map_State& M, float x, float y, float z, float& X, float& Y, float& Z);
void Cartesian_To_Frac(const Map_State& M, float X, float Y, float Z, float& x, float& y, float& z);
std::array<float, 3> Rotate_To_Plane(const View_State& V, const std::array<float, 3>& v);
std::array<float, 3> Rotate_From_Plane(const View_State& V, const std::array<float, 3>& w);
std::array<float, 3> Rotate_About_X(const std::array<float, 3>& v, float t);
std::array<float, 3> Rotate_About_Y(const std::array<float, 3>& v, float t);
std::array<float, 3> Rotate_About_Z(const std::array<float, 3>& v, float t);
// Palette index from 95 (d = b1) to 83 (d = b2); 95 when the bounds are equal.
int Depth_Colour(float d, float b1, float b2);

// Sizes Section_Array to columns x rows, all 0.
void Clear_Section(View_State& V, int columns, int rows);
// Adds layer L of the oblique section into Section_Array (2 na + 1 by 2 nb + 1).
void Oblique_Layer(const Map_State& M, View_State& V, int L, int& columns, int& rows);
// Adds the 50 x 50 section on the plane through three points into Section_Array.
void Plane_Section(const Map_State& M, View_State& V);
// Density of Section_Array at (u, v) in the plot's units; false outside the section.
bool Section_Value_At(const Map_State& M, const View_State& V, float u, float v, float& value);

// The section on view as an ASCII table (title, CELL line, h v density lines).
std::string Ascii_Map_Text(const Map_State& M, const View_State& V);
bool Write_Ascii_Map(const Map_State& M, const View_State& V, const std::string& file, std::string& message);

// New limits from the limits dialog: a reversed pair is swapped, an equal pair
// refused (false, message naming the axis); on success the steps are set and
// the map on the limits is made.
bool Apply_Map_Limits(Map_State& M, const std::array<float, 6>& limits, std::string& message);

// The status-bar caption of the section on view (100 characters).
std::string Section_Caption(const Map_State& M, View_State& V);

// ---- The engine ------------------------------------------------------------------------------
// The engine's listing of a control file: its name up to the last "." and
// ".fout", else ".out" when only that exists.
std::string Engine_Listing_Name(const std::string& input_file);
// Runs the engine (argument vector {engine, input_file}, no shell) and, after
// a run that exits 0, reads the binary map the control file names into M.
// On failure nothing is read: the message is "Error executing Fourier
// Calculations" when the engine could not be started, else the listing's
// error lines.
bool Run_Engine_And_Read_Map(const std::string& engine, const std::string& input_file, const Input_Data& D,
                             Map_State& M, std::string& message);

// ---- MAP text files ----------------------------------------------------------------------------
// Converts a MAP text file (structure keywords, a "GRID" line, "DENSITY_MAP"
// and the values) into the binary map binary_file, then reads that map into M.
// D gives the atoms file and the listing choices written with it.
bool Convert_Map_File(const std::string& ascii_file, const std::string& binary_file, const Input_Data& D, Map_State& M,
                      std::string& message);

// ---- Section and levels ------------------------------------------------------------------------
struct Level_Settings {
  int Level_Count = 20;                 // 1 to 20
  bool User_Levels = false, Use_Sigma = false;
  std::array<float, 4> Level_Range{};   // density min, max; sigma min, max (already times Map_Sigma)
};
// Layer of an adding-layers limit t (a cell fraction): nint(t / step)
// clamped to 1..N, so that a range over the whole cell adds each plane once.
int Layer_Of(float t, float step, int n);
// Fills Section_Array with the section on view (one layer, added layers, an
// oblique layer or the plane); sets Section_Grid and, for an oblique axis, Plot_Steps.
void Fill_Section(const Map_State& M, View_State& V);
// Level_Count levels strictly between the range ends, always in density units;
// sigma units only while the map's sigma is not 0.
std::vector<float> Contour_Levels(const Map_State& M, const View_State& V, const Level_Settings& L);
// The range m, M whose inner points the levels are (also the density axis of
// the 3-D contour view).
std::array<float, 2> Level_Range_Of(const Map_State& M, const View_State& V, const Level_Settings& L);

// ---- Atoms-and-links file ----------------------------------------------------------------------
struct Links_State {
  std::vector<std::array<int, 12>> Link_Table;  // atom, link count, up to 10 linked entries (1-based)
  std::vector<std::array<float, 3>> Frac, Cart;  // fractional; Cartesian about Mesh_Centre
  bool Links_File_Loaded = false;
  std::array<float, 3> Mesh_Centre{};
  std::array<float, 4> Plot_Window{};  // umin, umax, vmin, vmax (angstroms)
};
// Reads the .enl file: one entry per non-comment line (atom number, operator
// number, link count, linked entries).  A bad entry is skipped and named in
// notes; a missing file, or one with no entry, leaves L as it was (false).
bool Read_Links_File(const std::string& file, const Map_State& M, Links_State& L, std::string& notes);
// Cartesian positions about their mean and a plot window 20 % wider than
// their extent, at least 1 A on each side of the centre.
void Centre_Links(const Map_State& M, Links_State& L);
// Turns the link atoms and the mesh points (x, y, z, code) into the frame with rows e1, e2, e3.
void Apply_View_Frame(const std::array<std::array<float, 3>, 3>& frame, Links_State& L,
                      std::vector<std::array<float, 4>>& mesh);

// ---- Plane by three points ---------------------------------------------------------------------
// The plane through three points (texts of x y z; any other text is the origin)
// in a square window of radius R: sets the normal, angles, window and offset
// and Plane_Mode, and rebuilds the texts.  False with the message when the
// points define no plane or one that a z section already shows.
bool Plane_From_Points(const Map_State& M, View_State& V, std::array<std::string, 3>& points, float R,
                       std::string& message);

// ---- Opening files -----------------------------------------------------------------------------
// Opens a file by its extension (the three characters after the first ".";
// ".inp" added to a name without one): 0 ".inp" read into D; 1 ".bin", 2
// ".asc" (the binary map of the same name) and 3 ".map" (converted to that
// binary map) read into M.  On failure the message is set and kind is -1,
// except for a control file with a malformed line: kind 0, D holding what was
// read before it.
bool Open_Data_File(const std::string& name, Input_Data& D, Map_State& M, int& kind, std::string& input_file,
                    std::string& binary_file, std::string& message);

// ---- Adding layers -----------------------------------------------------------------------------
// From and To along the stacking axis folded into the cell as one or two
// ranges; sum_mode 0 all, 1 positive, 2 negative.  A range that cannot be
// folded is refused with its message; adding stays on with one range of 0
// to 0 (layer 1) until another command changes the section.
bool Set_Adding_Layers(View_State& V, float from, float to, int sum_mode, std::string& message);

// ---- Isosurface -------------------------------------------------------------------------------
struct Iso_State {
  float Iso_Sigma_Level = 1.5f;
  std::vector<std::array<float, 4>> Iso_Mesh;  // x, y, z (angstroms, about Mesh_Centre), group code
  std::array<float, 3> Mesh_Centre{};
  std::array<float, 4> Plot_Window{};          // umin, umax, vmin, vmax
  bool Iso_Window_Set = false;
};
// The mesh at Iso_Sigma_Level sigma above the mean, inside box (the whole cell
// when absent): Cartesian, centred, with a plot window 20 % wider than the
// mesh and at least 1 A on each side of the centre.  A note tells when the
// mesh stopped at its 500,000 points.
void Compute_Iso_Mesh(const Map_State& M, const Links_State& L, Iso_State& I, std::string& note,
                      const std::array<float, 6>* box = nullptr);
// The filled polygons of the mesh in drawing order: corners (3 or 4) and the depth colour.
struct Iso_Polygon {
  int corners = 0;
  std::array<std::array<float, 2>, 4> xy{};
  int colour = 0;
  // Groups of codes 5 and 6 end in a line from the current drawing position
  // (the last corner of their last polygon) to their last point.
  bool line_after = false;
  std::array<float, 2> line_to{};
};
std::vector<Iso_Polygon> Iso_Polygons(const Iso_State& I);

// ---- Atoms on the section ------------------------------------------------------------------
// The atoms (and, with show_peaks, the peaks "PK...") of the cell that lie in
// the section on view, within a layer step of it (or between the added
// layers, or 0.1 A of the plane), with the lattice translations that the
// limits need; positions in the plot's units, colour 16 on the section, 128
// below it, 192 above.
struct Section_Atom {
  float h = 0, v = 0;
  int colour = 16;
  std::string label;
};
std::vector<Section_Atom> Section_Atoms(const Map_State& M, const View_State& V, const TELK_Atoms::Atom_List_Type& atoms,
                                        bool show_peaks);

// ---- Settings ----------------------------------------------------------------------------------
struct Graphics_Settings {
  int Background_Colour = 0, Foreground_Colour = 0xFFFFFF;  // red + 256 green + 65536 blue
  int Colour_Set = 1;                                       // 1, 2 built in; 3 the user's
  std::array<std::array<int, 3>, 20> Level_Style{};         // palette index, line type, width
  std::array<std::array<int, 3>, 20> User_Colours{};        // red, green, blue
  std::string Browser;
  Graphics_Settings();
};
// The built-in contour colours (red, green, blue) of set 1 or 2.
const std::array<std::array<int, 3>, 20>& Built_In_Colours(int set);
// The colours of the 20 levels in use.
std::array<std::array<int, 3>, 20> Level_Colours(const Graphics_Settings& S);
std::string Settings_Text(const Graphics_Settings& S);
void Read_Settings(const std::vector<std::string>& lines, Graphics_Settings& S);
// $HOME/.qmx/tandimor.set (empty without HOME).
std::string Settings_File_Name();
// The folder of the "LastDirectory = ..." line of the toolbar's kvzq.set (empty when none).
std::string Last_Directory(const std::vector<std::string>& kvzq_lines);
// The settings written to Settings_File_Name(), its folder made when missing;
// false with the error.
bool Write_Settings(const Graphics_Settings& S, std::string& error);
// The working-directory file $HOME/.tandimor_dir and the toolbar's settings
// file $HOME/.qmx/kvzq.set (empty without HOME).
std::string Directory_File_Name();
std::string Toolbar_Settings_Name();
// The folder to start in: the toolbar's last folder when its settings file
// exists (blank when it names none), else the first line of the directory
// file; blank when neither gives one.
std::string Saved_Working_Directory();
// The current folder written as the directory file's one line.
bool Write_Working_Directory(std::string& error);
// The help page Html/quendal.html of the suite folder in the settings' browser,
// as an argument vector for platform::start_program; empty with no browser or page.
std::vector<std::string> Help_Arguments(const Graphics_Settings& S, const std::string& suite_dir);

// ---- Pointer -----------------------------------------------------------------------------------
// The read-out "X: ... Y: ... Z: ... Density: ..." of the point (u, v) of the
// plot (section units, or angstroms for oblique and plane sections); false
// outside the section (the caption then comes back).
bool Pointer_Readout(const Map_State& M, const View_State& V, float u, float v, std::string& text);
// A drag step of the 3-D contour view: angles (turn, elevation) by button 1.
void Drag_Contour_View(std::array<float, 2>& angles, float dx, float dy, int button);
// A drag step of the isosurface view: button 1 turns about y and x, button 3
// about z (horizontal) or scales (vertical) the mesh, the link atoms and the frame.
void Drag_Isosurface(Iso_State& I, Links_State& L, std::array<std::array<float, 3>, 3>& frame, float dx, float dy,
                     int button);

// ---- Input pages -------------------------------------------------------------------------------
// What the atoms, reflections, peaks and output pages store on OK.
struct Atom_Row {
  std::string Label;
  float X = 0, Y = 0, Z = 0, Occ = 0, B = 0;
};
// choice 0 "Not using atoms", 1 "Atoms in a file", 2 "Atoms list"; the
// choice clears the other source.
bool Store_Atoms_Page(Input_Data& D, int choice, const std::string& atoms_file, const std::vector<Atom_Row>& rows,
                      std::string& message);
bool Store_Reflections_Page(Input_Data& D, const std::string& reflection_file, const std::array<int, 9>& columns,
                            const std::array<float, 2>& s_range, float sigma_cut, std::string& message);
void Store_Peaks_Page(Input_Data& D, bool search, int count);
void Store_Output_Page(Input_Data& D, bool atoms_in_cell, bool geometry, const std::array<float, 3>& limits);

// First pages of the input dialog.  The space-group page chooses a setting of
// the library's 612 by its number (1021), or by its list entry (1022, 1023: 1-based).
bool Store_Cell_Page(Input_Data& D, const std::array<float, 6>& cell, std::string& message);
bool Store_Space_Group_Page(Input_Data& D, int choice, int number, int entry, std::string& message);
// The table entry (1-based) and number of the first setting whose symbol is the
// first 12 characters of symbol (upper case); 0 when none ("Space Group undetermined").
int Space_Group_Entry(const std::string& symbol, int& number);
bool Store_Fourier_Page(Input_Data& D, int fourier_type, const std::array<float, 2>& f000, bool user_grid,
                        const std::array<int, 3>& grid, std::string& message);

}  // namespace Tandimor
