// The profile listing (Ipr 1): x, Yobs, Ycal and the variance of every
// point of a pattern in pages of four columns of 60 points.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs {

// The listing lines of pattern n (YC with the background).
std::vector<std::string> Profile_Listing_Lines(const Run_Model::Control_File_Model& m, int n);

}  // namespace Final_Outputs
