// Operating-system services used by the library and the programs.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Value of an environment variable, or nothing when it is not set.
std::optional<std::string> get_env(const std::string& name);

}  // namespace platform
