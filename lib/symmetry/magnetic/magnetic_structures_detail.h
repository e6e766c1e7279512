// Text helpers shared by the magnetic-structure sources.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/fortran_io.h"
#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/magnetic/magnetic_structures.h"

namespace TELK_Magnetic_Symmetry::mstruct_detail {

// The blanks of the lines read (for text::rtrim, text::ltrim, text::strip).
inline constexpr std::string_view blanks = " \t\r\n";
// Left-adjusted, cut to n characters, trailing blanks removed.
inline std::string working_line(std::string_view s, std::size_t n = 132) {
  std::string t = text::ltrim(s, blanks);
  if (t.size() > n) t.resize(n);
  return text::rtrim(t, blanks);
}
inline std::string cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
// 1-based columns first..last of s (inclusive); empty when out of range.
inline std::string cols(std::string_view s, std::size_t first, std::size_t last) {
  if (first < 1) first = 1;
  if (last > s.size()) last = s.size();
  if (first > last) return {};
  return std::string(s.substr(first - 1, last - first + 1));
}
inline bool contains(std::string_view s, std::string_view pat) { return s.find(pat) != std::string_view::npos; }
// 1-based column of pat in s, 0 when absent.
inline std::size_t col_of(std::string_view s, std::string_view pat) {
  std::size_t p = s.find(pat);
  return p == std::string_view::npos ? 0 : p + 1;
}
inline void set_error(const std::string& text) {
  Err_MagSym = true;
  Err_MagSym_Mess = cut(text, 150);
}
// Text before the first blank, and the rest after it left-adjusted.
inline std::string first_word(std::string_view s) {
  std::string t = text::ltrim(s, blanks);
  std::size_t p = t.find(' ');
  return p == std::string::npos ? t : t.substr(0, p);
}
inline std::string after_first_word(std::string_view s) {
  std::string t = text::ltrim(s, blanks);
  std::size_t p = t.find(' ');
  return p == std::string::npos ? std::string() : text::ltrim(t.substr(p + 1), blanks);
}
// Free-format reads: true when every target was read.
inline bool read_ints(std::string_view s, std::vector<int*> v) {
  std::vector<fortran_io::Target> t(v.begin(), v.end());
  if (text::strip(s, blanks).empty()) return false;
  fortran_io::ListReadResult r = fortran_io::read_list(s, t);
  return r.status == 0 && r.count == static_cast<int>(v.size());
}
inline bool read_floats(std::string_view s, std::vector<float*> v) {
  std::vector<fortran_io::Target> t(v.begin(), v.end());
  if (text::strip(s, blanks).empty()) return false;
  fortran_io::ListReadResult r = fortran_io::read_list(s, t);
  return r.status == 0 && r.count == static_cast<int>(v.size());
}

}  // namespace TELK_Magnetic_Symmetry::mstruct_detail
