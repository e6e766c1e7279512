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
