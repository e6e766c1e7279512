// Run_Model: the profile points of a profile-intensity file (.spr) that a
// search measures its configurations against.
#pragma once

#include <vector>

namespace Run_Model {

struct Profile_Point {
  float Yobs = 0.0f, Ycal = 0.0f, Backg = 0.0f, Sigma2 = 0.0f, X = 0.0f;
  int NRef1 = 1;                     // within-phase number of the first contributing reflection
  std::vector<float> Contributions;  // of reflections NRef1, NRef1 + 1, ...
};

struct Profile_Points {
  bool Read = false;
  int Neff = 0;
  double Sum_Obs = 0.0;        // over the points kept
  double Mean_Variance = 0.0;  // the variances read over the file's count of points
  std::vector<Profile_Point> Points;
};

}  // namespace Run_Model
