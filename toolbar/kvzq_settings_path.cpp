/*
 * Builds the path of kvzq.set from one environment variable, read afresh at each call. An unset
 * ZANDROVI gives the bare name kvzq.set, an unset HOME gives /.qmx/kvzq.set.
 */
#include "toolbar/kvzq_settings_path.h"

#include "lib/maths/strings/text_helpers.h"
#include "platform/os.h"

namespace Kvzq {

std::string Settings_File_Path(bool windows) {
  const char sep = windows ? '\\' : '/';
  if (windows) {
    std::string dir = text::strip(platform::get_env("ZANDROVI").value_or(""));
    if (!dir.empty() && dir.back() != sep) dir += sep;
    return dir + "kvzq.set";
  }
  return platform::get_env("HOME").value_or("") + sep + ".qmx" + sep + "kvzq.set";
}

std::string Settings_File_Path() {
#ifdef _WIN32
  return Settings_File_Path(true);
#else
  return Settings_File_Path(false);
#endif
}

}  // namespace Kvzq
