// Apparent-size (.siz) and strain (.str) files of a phase: the value, its
// standard deviation and the direction on a one-degree grid of directions,
// computed from the refined size and strain parameters alone, each followed
// by its diagram, a closed surface of the same quantity written as a binary
// density map (.bin), a VTK grid (.vtk) and a VESTA grid of the general kind (.ggrid).
//
// Names: job code, "_size_" or "_strain_", the phase number, the pattern
// suffix (several patterns keep one set of files each).  Directions are
// theta 0..90 and phi 0..360; broadening is centrosymmetric, so a point of
// the diagram below the plane z = 0 takes the value of the opposite
// direction (180 - theta, phi + 180).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs {

using Run_Model::Control_File_Model;

// Grid of directions: value (theta, phi) at theta + 91 phi, whole degrees.
inline constexpr int Grid_Theta = 91, Grid_Phi = 361;
using Direction_Grid = std::vector<float>;

// The files and the diagram; false with why set when a file cannot be written
// (nothing of that file is left behind).  suffix is the pattern suffix.  A
// size above cap is written as cap with sigma cap; cap 0 (no size of the
// .mic file below its limit) caps nothing.
bool Write_Size_File(const Control_File_Model& m, int phase, int pattern, float cap, const std::string& suffix,
                     std::string& why);
bool Write_Strain_File(const Control_File_Model& m, int phase, int pattern, const std::string& suffix,
                       std::string& why);
// kind "size" or "strain"; base is the file name without extension.
bool Write_Broadening_Diagram(const Control_File_Model& m, int phase, const Direction_Grid& grid,
                              const std::string& base, const std::string& kind, std::string& why);

// Base name of the files of a phase: job code, "_size_" or "_strain_",
// phase, suffix.
std::string Broadening_Base_Name(const Control_File_Model& m, int phase, const std::string& kind,
                                 const std::string& suffix);

}  // namespace Final_Outputs
