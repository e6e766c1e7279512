/*
 * Links the environment to the script driver: the named file is read whole and parsed, and
 * set_script is reached only when both succeed.
 */
#include "platform/wkit/script_file.h"

#include <fstream>
#include <sstream>

#include "platform/os.h"
#include "platform/wkit/wkit.h"

namespace wkit {

bool set_script_from_env(const std::string& variable, std::string& why) {
  const auto path = platform::get_env(variable);
  if (!path) return true;
  std::ifstream in(*path);
  std::stringstream body;
  body << in.rdbuf();
  if (!in) {
    why = "cannot read the script " + *path;
    return false;
  }
  Script steps;
  if (!parse_script(body.str(), steps, why)) return false;
  set_script(steps);
  return true;
}

}  // namespace wkit
