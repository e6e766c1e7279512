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
// Whether the first n points of the pattern lie one step apart.
bool Equally_Spaced(const Run_Model::Pattern_Record& p, int n);
// The file text of pattern n from the counts: first x, step, last x and
// the counts eight a line; points not equally spaced give x, count and
// sigma per line under an XYDATA heading (read back with Ins 10).
std::string Sim_File_Text(const Run_Model::Control_File_Model& m, int n, const std::vector<int>& counts);
// Seeds the generator from the clock, draws the counts of Y (the total
// calculated profile) and writes `name`; once written, the counts replace Y.
bool Write_Sim_File(Run_Model::Control_File_Model& m, int n, const std::string& name, std::string& why);

// The profile of an Ins -11 pattern on the raw-count scale of its data
// file: Y the raw counts, VAR the per-point normalisation values (counting
// times) and YC the calculated profile times VAR over their mean.  False
// with a message (file, line, what) when the file cannot be read, its point
// count is not the pattern's or the mean normalisation is 0.
struct Raw_Count_Profile {
  std::vector<float> Y, VAR, YC;
};
bool Raw_Count_Rescaling(const Run_Model::Control_File_Model& m, int n, Raw_Count_Profile& out, std::string& why);

}  // namespace Final_Outputs
