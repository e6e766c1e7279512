// A kit script named by an environment variable, for the windowed programs'
// scripted runs: read, parsed and set.
#pragma once

#include <string>

namespace wkit {

// When `variable` names a file: its script is set and true returned; when the
// file cannot be read or a line is wrong, false with the reason in `why`.
// An unset variable sets nothing and gives true.
bool set_script_from_env(const std::string& variable, std::string& why);

}  // namespace wkit
