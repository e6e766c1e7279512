// quelvane: the reciprocal-space viewer's state and its display-free commands.
// One Viewer_State holds everything the views read (no module variables);
// each command is a function over it, so scripts and tests drive them all.
// Reciprocal vectors are in reciprocal-lattice units; lengths (1/d) come from
// the reciprocal metric of cell 1.  Error_Message boxes are collected in
// `Messages` for the frame to show; listings go to `Out`.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "lib/crystal/atoms/atoms.h"
#include "lib/crystal/cryst_types/crystal_metrics.h"
#include "lib/crystal/reflct_util/reflections_utilities.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace quelvane {

using Vec3 = std::array<float, 3>;
using IVec3 = std::array<int, 3>;
using Mat3 = std::array<std::array<float, 3>, 3>;

struct Obs_Spot_Type {
  Vec3 H{};  // real reciprocal-lattice coordinates
  Vec3 Zero{};
  float Intensity = 0.0f;
};

// Slots 1 gamma, 2 nu, 3 omega, 4 chi, 5 phi, 6-7 detector h, v, 8-10 z.
using Angle_Record_Type = std::array<float, 10>;

struct ED_Plane_Type {
  float u1_module = 0.0f, u2_module = 0.0f, u_angle = 0.0f, ref_angle = 0.0f;
  IVec3 hkl_u1{}, hkl_u2{};
  char cent_type = ' ';
  bool active = false;
  int spot_u1 = 0, spot_u2 = 0;  // 1-based rows of the spot table, 0 none
};
inline constexpr int Max_ED_Planes = 40;

// The position-sensitive detector of the psd_data block.
struct Psd_Type {
  std::string Name = "PSD-Quelvane";
  std::array<float, 4> Offsets{0.0f, 0.0f, 764.0f, 0.0f};  // x offset, z offset, radius, y offset
  float Pixel_H = 2.5f, Pixel_V = 1.5625f;  // millimetres
  int N_H = 640, N_V = 256;
  int Kind = 3;
};

struct Found_Cell_Type {
  std::array<float, 6> Par{};  // a, b, c, alpha, beta, gamma
  Mat3 Mat{};                  // Cartesian reciprocal coordinates to Miller indices
  float R = 0.0f;
  std::string Type;
};

struct Viewer_State {
  int Viewer_Error = 0;
  bool Angles_Mode = false;
  bool Elec_Mode = false;
  std::string Input_File;
  std::array<TELK_Crystal_Metrics::Cell_Type, 3> Cells{};
  TELK_Crystallographic_Symmetry::Space_Group_Type Space_Group{};
  TELK_Atoms::Atom_List_Type Atoms{};
  std::string Title, Laue_Class, Radiation, Rad_Code = "XRA";
  int N_Cells = 0;
  float D_min = 1.0f, D_max = 50.0f;
  std::array<float, 6> Xyz_Limits{-1, -1, -1, 1, 1, 1};  // lower x, y, z, upper x, y, z
  float Wavelength = 1.54056f;
  std::string Hkl_File, Ref_File, Eld_File, Ang_File;
  TELK_Reflections_Utilities::Reflection_List_Type Ref_Obs{};
  bool Ref_Obs_Read = false;  // Ref_Obs came from HKLFIL rather than generated
  std::vector<Obs_Spot_Type> Obs_Spots;
  std::vector<Angle_Record_Type> Angle_Recs;
  int N_Angle_Recs = 0;
  float Det_Distance = 0.0f;
  int Dif_Geom = -1;
  Psd_Type Psd{};  // also written to the library's detector description
  bool Psd_Read = false;

  // Electron-diffraction planes; they survive a Close.
  std::array<ED_Plane_Type, Max_ED_Planes> ED_Planes{};
  int N_ED_Planes = 0;
  std::array<std::string, Max_ED_Planes> ED_Labels{};
  std::array<IVec3, Max_ED_Planes> ED_Uvw{};
  float Camera_Constant = 1.0f, Length_Tolerance = 0.002f, Angular_Tolerance = 0.5f;
  int Max_Unindexed = 0;
  Mat3 View_Rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

  // Points of the views.
  Mat3 Plane_Mat{}, Lattice_Mat{};
  float Spot_Size_Ref = 0.0f;
  TELK_Reflections_Utilities::Reflection_List_Type Ref_Est{};  // S holds d in angstroms
  std::vector<Vec3> Plane_Xyz;
  std::vector<std::array<float, 5>> Spot_Xyz;  // x, y, z, intensity, d
  std::vector<IVec3> Spot_Hkl;
  std::vector<char> Spot_On;
  int N_Spots = 0;
  bool Have_Spots = false;  // the menus learn of spots by this flag
  std::array<std::array<int, 2>, 4> Hkl_Range{};
  std::array<int, 4> Layer_Index{};
  int Int_Choice = 0;  // 0 I_obs, 1 I_calc, 2 I_obs - I_calc
  std::array<Vec3, 2> Plane_Basis{Vec3{1, 0, 0}, Vec3{0, 1, 0}};

  // Cell axes of the 3-D view.
  std::array<std::array<Vec3, 4>, 3> Cell_Axes{}, Cell_Axes_View{};
  Mat3 Lattice_Mat_Inv{};

  std::vector<Found_Cell_Type> Found;  // cells of the last search, best first

  std::vector<std::string> Messages;  // Error_Message boxes, oldest first
  std::ostream* Out = nullptr;        // the viewer's output window
  std::function<void(bool)> Busy;     // the window's busy cursor on (true) and off
};

// The Close command: everything a file set goes back to its start value.
void Close_Viewer(Viewer_State& s);

// Reads s.Input_File; Viewer_Error 0 on success, -1 after a failure (message in Messages).
void Read_Viewer_File(Viewer_State& s);

// m times indices gives Cartesian coordinates with r1 along x, r2 in the xy-plane.
void Plane_Frame_Matrix(Viewer_State& s, const Vec3& r1, const Vec3& r2, const TELK_Crystal_Metrics::Cell_Type& cell,
                        Mat3& m);
void Estimate_Plane_Reflections(Viewer_State& s, const Vec3& r1, const Vec3& r2, float dmin);
void Estimate_Lattice_Points(Viewer_State& s, const std::optional<Mat3>& rot = std::nullopt);
void Set_Index_Ranges(Viewer_State& s);
void Set_Cell_Axes(Viewer_State& s);

// The electron-diffraction file (an empty list first) and its listing.
void Read_ED_File(Viewer_State& s, std::istream& in);
void Write_ED_Planes(const Viewer_State& s, std::ostream& out);
// Spot builders: points of the active ED planes; scattering vectors of the angle records.
void Set_ED_Points(Viewer_State& s, const std::optional<Mat3>& rot = std::nullopt);
void Spots_From_Angles(Viewer_State& s, const std::optional<Mat3>& rot = std::nullopt);

// Finds a cell from the spots; the best one becomes cell 1 and indexes the spots.
bool Determine_Unit_Cell(Viewer_State& s);

// Class 1..n of a value among [vmin, vmax]; equal values all take class 1.
int Intensity_Class(float v, float vmin, float vmax, int n = 18);

// 1/d of real indices in cell 1.
float Inverse_D(const Viewer_State& s, const Vec3& h);

}  // namespace quelvane
