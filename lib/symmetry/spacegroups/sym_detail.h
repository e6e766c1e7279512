// Helpers shared by the source files of TELK_Crystallographic_Symmetry.
#pragma once

#include <string>
#include <string_view>

#include "lib/maths/strings/text_helpers.h"
#include "lib/symmetry/spacegroups/crystallographic_symmetry.h"

namespace TELK_Crystallographic_Symmetry::detail {

// Sets the module error state; the message is cut at 150 characters.
void set_error(std::string_view msg);

// Text without trailing blanks.
using text::rtrim;
// Text without leading and trailing blanks.
inline std::string trim(std::string_view s) { return text::strip(s); }

// Nearest integer, halves away from zero.
int nint(float x);
// Row of Centring_Twelfths equal to u (0-5), or -1.
int centring_row(const IVec3& u);

}  // namespace TELK_Crystallographic_Symmetry::detail
