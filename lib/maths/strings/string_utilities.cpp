#include "lib/maths/strings/string_utilities.h"

namespace TELK_String_Utilities {

bool Err_String = false;
std::string Err_String_Message;

void Init_Err_String() {
  Err_String = false;
  Err_String_Message.clear();
}

}  // namespace TELK_String_Utilities
