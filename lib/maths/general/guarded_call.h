// The module boundary of the library: a routine's body runs inside
// guarded_call, and a standard exception (out of memory above all) becomes
// the module's error state with the routine's name, since modules never throw.
#pragma once

#include <exception>
#include <new>
#include <string>

namespace telk {

template <class SetError, class F>
void guarded_call(const char* routine, SetError&& set_error, F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    set_error(std::string(" ") + routine + ": not enough memory");
  } catch (const std::exception& ex) {
    set_error(std::string(" ") + routine + ": " + ex.what());
  }
}

}  // namespace telk
