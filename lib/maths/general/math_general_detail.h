// Internal helpers shared by the source files of TELK_Math_General.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace TELK_Math_General::detail {

// Sets the module error state; the message is cut at 150 characters.
void set_error(const std::string& message);

// Runs f; a standard exception (out of memory above all) becomes the module
// error state with the routine's name, since the module never throws.
template <class F>
void guarded(const char* routine, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    set_error(std::string(" ") + routine + ": not enough memory");
  } catch (const std::exception& ex) {
    set_error(std::string(" ") + routine + ": " + ex.what());
  }
}

}  // namespace TELK_Math_General::detail
