// Internals shared by the source files of TELK_Structure_Files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/io/structure_files/structure_files.h"

namespace TELK_Structure_Files::detail {

inline std::size_t len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r')) --n;
  return n;
}
inline std::string trim(std::string_view s) { return std::string(s.substr(0, len_trim(s))); }
inline bool is_blank(std::string_view s) { return len_trim(s) == 0; }
// Leading blanks removed (the result is not padded).
inline std::string adjustl(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}
// Left-adjusted and trailing blanks removed.
inline std::string strip(std::string_view s) { return trim(adjustl(s)); }
inline std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}
inline std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
inline std::string head(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
// Text from 1-based column col on ("" past the end).
inline std::string from_col(std::string_view s, std::size_t col) {
  return col - 1 < s.size() ? std::string(s.substr(col - 1)) : std::string();
}
// Line i (1-based) of the array, "" outside it.
inline std::string line_at(Lines lines, int i) {
  return (i >= 1 && static_cast<std::size_t>(i) <= lines.size()) ? lines[static_cast<std::size_t>(i - 1)]
                                                                   : std::string();
}
// Last line of a range, never past the array.
inline int last_of(Lines lines, int n_end) {
  return n_end < static_cast<int>(lines.size()) ? n_end : static_cast<int>(lines.size());
}

// Sets the module error state; the message is cut at 150 characters.
void set_error(const std::string& message);

// Number of phases a control file announces (0 when none).
int pcr_phase_count(const std::vector<std::string>& text);

}  // namespace TELK_Structure_Files::detail
