// Helpers of the magnetic-symmetry tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/os.h"

namespace magnetic_test {

// Sets an environment variable for one scope and restores it afterwards.
class Env_Guard {
 public:
  // The old value is taken in the initialiser list, before the body changes the variable. No value
  // means that the variable is removed for the scope.
  Env_Guard(const std::string& name, const std::optional<std::string>& value)
      : name_(name), old_(platform::get_env(name)) {
    if (value) {
      platform::set_env(name, *value);
    } else {
      unsetenv(name.c_str());
    }
  }
  // A variable that did not exist before is removed again, not left behind as an empty one.
  ~Env_Guard() {
    if (old_) {
      platform::set_env(name_, *old_);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

inline std::string suite_dir() { return std::string(TELK_SOURCE_DIR) + "/suite"; }
inline std::string database_text_path() { return suite_dir() + "/Docs/magnetic_data.txt"; }

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace magnetic_test
