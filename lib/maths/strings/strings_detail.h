// Internals shared by the source files of TELK_String_Utilities.
#pragma once

#include <string>
#include <string_view>

#include "lib/maths/strings/text_helpers.h"

namespace TELK_String_Utilities::detail {

using text::len_trim;  // only ' ' is a blank
using text::lower;
using text::remove_blanks;
using text::upper;
inline bool is_blank(std::string_view s) { return len_trim(s) == 0; }
// Shifted left: leading blanks moved to the end, the size kept.
inline std::string adjustl(std::string_view s) {
  std::string r = text::ltrim(s);
  r.append(s.size() - r.size(), ' ');
  return r;
}
using text::fit;  // padded with blanks or cut to n characters

// Sets the module error (message cut at 150 characters).
void set_error(const std::string& message);

// Single-precision 10**n as Fortran forms a real to an integer power.
float powi10(int n);

// Integrality and negligibility with the general-maths tolerance.
bool zbelong(float x);
bool negligible(float x);

}  // namespace TELK_String_Utilities::detail
