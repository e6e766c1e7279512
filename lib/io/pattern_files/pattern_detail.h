// Internals shared by the source files of TELK_Pattern_Files.
#pragma once

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "lib/io/pattern_files/pattern_files.h"

namespace TELK_Pattern_Files::detail {

inline constexpr float big_real = 3.4028235e38f;

// Sets ERR_Patt and the message (cut to 150 characters).
void fail(const std::string& message);
void clear_error();
// y_min, y_max over the npts points (big_real, -big_real without points).
void set_y_limits(Diffraction_Pattern& pat);
// t_sample, t_setting, spare_value and monitor set to 0.
void zero_conditions(Diffraction_Pattern& pat);
// x(i) = x_min + (i-1) step over the npts points.
void fill_x_grid(Diffraction_Pattern& pat);
// The end of the constant-step readers: the x grid, then the intensity limits.
inline void finish_on_grid(Diffraction_Pattern& pat) {
  fill_x_grid(pat);
  set_y_limits(pat);
}
// Arrays grown (zero filled, status 1) to hold n points; npts unchanged.
void grow(Diffraction_Pattern& pat, int n);
// npts set to n and arrays longer than n cut to it (their room is kept).
void fit_points(Diffraction_Pattern& pat, int n);
// A header's point count bounded by what the file can hold (a value of a
// free-format list takes at least two characters, a line of fixed fields
// gives at most ten, blank ones read as zeros), so that a damaged count does
// not allocate what the file cannot fill; the readers that use it grow as
// they read, or find the file short of the count it gives.
inline int points_the_file_can_hold(const Pattern_Unit& unit, int n) {
  const std::size_t most =
      std::max<std::size_t>(unit.text().size() / 2 + 1, 10 * static_cast<std::size_t>(unit.line_count()) + 10);
  return n < 0 ? n : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), most));
}

// Runs a routine body; a standard-library exception (memory) becomes the
// module's error state.
template <class F>
void guarded(const char* routine, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    fail(std::string(" ") + routine + ": " + e.what());
  }
}

bool contains(std::string_view s, std::string_view key);
bool starts_with(std::string_view s, std::string_view key);
// One real or integer read in free form from a text; false when none.
bool free_real(std::string_view text, float& v);
bool free_int(std::string_view text, int& v);

}  // namespace TELK_Pattern_Files::detail
