// Reports of the final output in the listing: the inverse normal matrix
// with the last shifts, the strong correlations and the final parameter list.
#pragma once

#include <string>
#include <vector>

namespace Final_Outputs {

// Refined parameters 1..n and the inverse normal matrix (row-major n x n).
struct Refined_Parameters {
  std::vector<std::string> Names;  // 20 characters each
  std::vector<double> Values, Sigmas, Shifts;
  std::vector<double> Inverse;
  int N() const { return static_cast<int>(Names.size()); }
  double C(int i, int j) const { return Inverse[static_cast<std::size_t>((i - 1) * N() + (j - 1))]; }
};

// The matrix (Mat 3) and the correlations above 50 % (Mat nonzero); nothing
// for fewer than two parameters.  Every line is one listing line.
std::vector<std::string> Matrix_And_Correlation_Lines(const Refined_Parameters& p, int mat);
// The header and one line per parameter of the final list.
std::vector<std::string> Final_Parameter_Lines(const Refined_Parameters& p);

}  // namespace Final_Outputs

#include "main/outputs/reflection_pass.h"

namespace Final_Outputs {

// The listing's header of phase ph in pattern p (a blank line first).
std::vector<std::string> Phase_Header_Lines(int p, int ph, const std::string& phase_name);
// The reflection list of a phase's final pass: the listed reflections with
// the column header before entries 1, 61, 121 ...; the columns follow the
// phase's profile code and kind.
std::vector<std::string> Reflection_List_Lines(const Control_File_Model& m, int p, int ph, const Phase_Pass& pass);

}  // namespace Final_Outputs
