// Tandimor core: what the density-map viewer does without a window.  The
// engine's control file written and read back, the binary density map read
// into the map state, and the map resampled on the current limits.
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
// line gives, else the control file's name up to its last "." and ".bin".
std::string Binary_Map_Name(const std::string& input_file, const Input_Data& D);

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

}  // namespace Tandimor
