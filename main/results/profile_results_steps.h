// Tables of the profile-parameter blocks that tests reach on their own.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace Cycle_Report::detail {

// A row of the hkl-dependent shift block: its heading and the first of the
// count slots it lists.
struct Shift_Row {
  const char* head;
  int first, count;
};
// The rows of shift model ms (-102, 101..114): none for another model.
std::vector<Shift_Row> Shift_Rows_Of(int ms);

// A row of the S_HKL strain block: the listing's heading (padded to
// list_len when nonzero), the summary's heading, the number of slots and the
// summary's layout.
struct Strain_Row {
  const char* list;
  std::size_t list_len;
  const char* sum;
  int count;
  const char* sum_layout;
};
// The rows of strain model st (-2, 1..14): none for another model.
std::vector<Strain_Row> Strain_Rows_Of(int st);

// The volume terms of a refined cell (a, b, c, alpha, beta, gamma with
// their sigmas): V, V^2 times the sum of (sigma_a/a)^2 over the lengths, and
// the square of sigma_scale.
std::array<float, 3> Cell_Volume_Terms_Of(const float cell[6], const float cell_sig[6], float sigma_scale);

}  // namespace Cycle_Report::detail
