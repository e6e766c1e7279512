// The simulated pattern file CODE.sim (Dum nonzero, calculated pattern):
// the calculated profile with Poisson counting noise, in a plain layout
// that reads back as observed data.
#pragma once

#include <string>
#include <vector>

#include "main/model/control_model.h"

namespace Final_Outputs {

// Poisson deviates of the values y (their means), drawn afresh; y is kept.
std::vector<int> Poisson_Counts(const std::vector<float>& y, int n);
// The file text of pattern n from the counts.
std::string Sim_File_Text(const Run_Model::Control_File_Model& m, int n, const std::vector<int>& counts);
// Seeds the generator from the clock, draws the counts of Y (the total
// calculated profile) and writes `name`; the run arrays are not changed.
bool Write_Sim_File(const Run_Model::Control_File_Model& m, int n, const std::string& name, std::string& why);

}  // namespace Final_Outputs
