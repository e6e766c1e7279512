// Internal helpers shared by the source files of TELK_Math_General.
#pragma once

#include <string>

namespace TELK_Math_General::detail {

// Sets the module error state; the message is cut at 150 characters.
void set_error(const std::string& message);

}  // namespace TELK_Math_General::detail
