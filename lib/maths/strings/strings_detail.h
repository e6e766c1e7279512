// Internals shared by the source files of TELK_String_Utilities.
#pragma once

#include <string>
#include <string_view>

namespace TELK_String_Utilities::detail {

// Position of the last non-blank character (0 when all blank); only ' ' is a blank.
inline std::size_t len_trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}
inline std::string trim(std::string_view s) { return std::string(s.substr(0, len_trim(s))); }
inline bool is_blank(std::string_view s) { return len_trim(s) == 0; }
// Shifted left: leading blanks moved to the end, the size kept.
inline std::string adjustl(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::string r(s.substr(i));
  r.append(i, ' ');
  return r;
}
// Padded with blanks or cut to n characters.
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}
inline std::string remove_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}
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

// Sets the module error (message cut at 150 characters).
void set_error(const std::string& message);

// Single-precision 10**n as Fortran forms a real to an integer power.
float powi10(int n);

// Integrality and negligibility with the general-maths tolerance.
bool zbelong(float x);
bool negligible(float x);

}  // namespace TELK_String_Utilities::detail
