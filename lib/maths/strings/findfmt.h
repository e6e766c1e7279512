// Fixed-format field reader of TELK_String_Utilities (included by string_utilities.h).
#pragma once

namespace TELK_String_Utilities {
}  // namespace TELK_String_Utilities
