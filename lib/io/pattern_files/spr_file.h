// TELK_Spr_File: the profile-intensity file (.spr) of a simulated-annealing
// run: for each profile point the observed, calculated and background
// values, the variance, the abscissa and the consecutive reflections that
// contribute to it, with one contribution coefficient per reflection.
//
// Reflection numbers are 1-based as in the file.  The reader never throws;
// it clears and sets Err_Spr / Err_Spr_Mess.
#pragma once

#include <string>
#include <vector>

namespace TELK_Spr_File {

struct Profile_Point_Type {
  float yobs = 0.0f;
  float ycalc = 0.0f;
  float bckg = 0.0f;
  float var = 0.0f;
  float x = 0.0f;        // 2theta (or time of flight) as written
  int nref = 0;          // contributing reflections
  int first = 0;         // first contributing reflection
  int last = 0;          // last contributing reflection (first + nref - 1)
  std::vector<float> contrib;
};

struct Profile_Intensity_Type {
  int Declared_Reflections = 0;  // Neff of the second line
  int Npoints = 0;               // points kept
  double Yobs_Sum = 0.0;         // over the kept points
  float Mean_Variance = 0.0f;    // over the kept points
  std::vector<Profile_Point_Type> Points;
};

extern bool Err_Spr;
extern std::string Err_Spr_Mess;
// Set when the points were cut at the reflection limit: says where and why.
extern std::string Spr_Cut_Mess;

// ".spr" is appended to a name without a ".".  When Selected_Reflections is 0
// it is first set to the declared count; points are kept up to the first
// whose last reflection exceeds the smaller of Selected_Reflections and
// Available_Reflections (the length of the caller's reflection list, 0 for
// no limit), so no kept point reads past the list.
void Read_Spr_File(const std::string& filename, int& Selected_Reflections, Profile_Intensity_Type& P,
                   int Available_Reflections = 0);

}  // namespace TELK_Spr_File
