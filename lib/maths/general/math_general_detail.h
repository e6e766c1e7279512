// Internal helpers shared by the source files of TELK_Math_General.
#pragma once

#include <string>

#include "lib/maths/general/guarded_call.h"

namespace TELK_Math_General::detail {

// Sets the module error state; the message is cut at 150 characters.
void set_error(const std::string& message);

// Runs f; a standard exception (out of memory above all) becomes the module
// error state with the routine's name, since the module never throws.
template <class F>
void guarded(const char* routine, F&& f) {
  telk::guarded_call(routine, [](const std::string& m) { set_error(m); }, f);
}

}  // namespace TELK_Math_General::detail
