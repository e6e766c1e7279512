// Tof_Irf_File: the refined widths and rates of the time-of-flight patterns
// refined without a resolution file, reflection by reflection, written as a
// look-up table that a later job reads as its resolution file (Res 5,
// profile function 9): TOF_irf_file.irf, one bank per such pattern.  The
// rows of a bank are gathered first, so that its count stands on the
// keyword line and the file reads back as written.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "main/model/control_model.h"
#include "main/outputs/reflection_pass.h"

namespace Tof_Irf_File {

using Run_Model::Control_File_Model;

inline constexpr const char* File_Name = "TOF_irf_file.irf";

// True for a time-of-flight pattern without a resolution file.
bool Flagged(const Control_File_Model& m, int p);

struct Bank {
  int Pattern = 0;
  float Last_d = 0.0f;
  std::vector<std::array<float, 6>> Rows;  // d, sigma^2, gamma, alpha, beta, shift
};

// Adds the listed reflections of one phase's final pass whose d climbs more
// than 0.001 A above the last row.
void Add_Phase(Bank& b, const Control_File_Model& m, int p, int ph, const Final_Outputs::Phase_Pass& pass);

// Writes every bank; false with the reason when the file cannot be written.
bool Write(const Control_File_Model& m, const std::vector<Bank>& banks, const std::string& name, std::string& why);

}  // namespace Tof_Irf_File
