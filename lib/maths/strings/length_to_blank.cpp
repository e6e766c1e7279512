/*
 * Only a space ends the count, not a tab; text without one gives its size.
 */
#include "lib/maths/strings/string_utilities.h"

namespace TELK_String_Utilities {

int Length_To_Blank(const std::string& text) {
  const auto p = text.find(' ');
  if (p != std::string::npos) return static_cast<int>(p);
  return static_cast<int>(text.size());
}

}  // namespace TELK_String_Utilities
