// TELK_String_Utilities: fixed-length text, numbers and words in text, keyword
// readers over line lists, the fixed-format field reader, symbolic operators
// and fractions as text, file-name parts and free unit numbers.
#pragma once

#include <string>

namespace TELK_String_Utilities {

// Module error state: set by failing routines, cleared by Init_Err_String.
extern bool Err_String;
extern std::string Err_String_Message;  // at most 150 characters

void Init_Err_String();

}  // namespace TELK_String_Utilities

// The fixed-format field reader lives in its own files of this module.
#include "lib/maths/strings/findfmt.h"
