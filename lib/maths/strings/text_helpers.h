// Small text helpers shared by the modules: blanks cut off, ASCII case, words.
// `blanks` names the characters taken as blanks (by default only ' ').
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/maths/strings/string_utilities.h"

namespace text {

inline bool is_blank_of(char c, std::string_view blanks) {
  return blanks.size() == 1 ? c == blanks[0] : blanks.find(c) != std::string_view::npos;
}
// Length without the trailing blanks (0 when all blank).
inline std::size_t len_trim(std::string_view s, std::string_view blanks = " ") {
  std::size_t n = s.size();
  while (n > 0 && is_blank_of(s[n - 1], blanks)) --n;
  return n;
}
// Number of leading blanks.
inline std::size_t len_lead(std::string_view s, std::string_view blanks = " ") {
  std::size_t i = 0;
  while (i < s.size() && is_blank_of(s[i], blanks)) ++i;
  return i;
}
// Trailing blanks removed.
inline std::string rtrim(std::string_view s, std::string_view blanks = " ") {
  return std::string(s.substr(0, len_trim(s, blanks)));
}
// Leading blanks removed (the result is not padded).
inline std::string ltrim(std::string_view s, std::string_view blanks = " ") {
  return std::string(s.substr(len_lead(s, blanks)));
}
// Leading and trailing blanks removed.
inline std::string strip(std::string_view s, std::string_view blanks = " ") {
  s.remove_prefix(len_lead(s, blanks));
  return rtrim(s, blanks);
}
// Cut or padded with blanks to exactly n characters.
inline std::string fit(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}
// Every ' ' removed.
inline std::string remove_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

inline char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upper_char(c);
  return r;
}
inline std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower_char(c);
  return r;
}

// The lines of a text split at LF, a CR before it removed; a final line end
// starts no further line.
inline std::vector<std::string> split_lines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t e = s.find('\n', p);
    if (e == std::string_view::npos) e = s.size();
    std::size_t t = e;
    if (t > p && s[t - 1] == '\r') --t;
    out.emplace_back(s.substr(p, t - p));
    p = e + 1;
  }
  return out;
}

// The words of a line as Getword splits it, all of them.
inline std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> w(line.size() / 2 + 2);
  int n = 0;
  TELK_String_Utilities::Getword(line, w, n);
  w.resize(static_cast<std::size_t>(n));
  return w;
}

// ---- The Latin-1 code page of the plotting programs' files
// Texts inside the programs are UTF-8; their files carry one byte a character.
namespace detail {
// Length of the UTF-8 sequence that starts at s[i], 0 when none starts there.
inline std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  const std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}
}  // namespace detail

// A UTF-8 text in Latin-1: a character up to U+00FF becomes its one byte, any
// other '?'; a byte that starts no UTF-8 sequence is kept (already Latin-1).
inline std::string latin1_from_utf8(std::string_view s) {
  std::string o;
  o.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = detail::utf8_sequence(s, i);
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (n <= 1)
      o += s[i++];
    else {
      o += n == 2 && b <= 0xC3 ? static_cast<char>(((b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F))
                               : '?';
      i += n;
    }
  }
  return o;
}
inline bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = detail::utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}
// A text read from such a file in UTF-8: valid UTF-8 (ASCII, or a file of an
// earlier version) is kept as it is, else every byte is a Latin-1 character.
inline std::string utf8_from_latin1(std::string_view s) {
  if (is_utf8(s)) return std::string(s);
  std::string o;
  o.reserve(s.size() + 8);
  for (char c : s) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
      o += c;
    else {
      o += static_cast<char>(0xC0 | (b >> 6));
      o += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return o;
}

}  // namespace text
