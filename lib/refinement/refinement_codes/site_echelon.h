// Reduced row-echelon form of linear forms in (x, y, z), the elimination
// behind the site constraints on a position.
#pragma once

#include <array>
#include <vector>

namespace TELK_Refinement_Codes::detail {

// Entries below this count as zero.
constexpr double kSiteTiny = 1e-6;

// The rows brought to reduced echelon form, pivots searched column by
// column in the order given (largest entry first); pivots[r] is the column
// of the leading 1 of row r, and the rows after the last pivot are zero.
struct Site_Echelon {
  std::vector<std::array<double, 3>> rows;
  std::vector<int> pivots;
};
Site_Echelon site_echelon(std::vector<std::array<double, 3>> rows, const std::array<int, 3>& order);

}  // namespace TELK_Refinement_Codes::detail
